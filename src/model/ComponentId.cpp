#include "model/ComponentId.h"

#include "utils/InvisibleCharacters.h"

#include <QRegularExpression>
#include <QSet>

namespace Corvane {

bool isValidComponentId(const QString &id)
{
    // Anchored on the whole text: a plain "$" would also accept a trailing line feed.
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("[Cc]\\d{4,}")));
    static const QSet<QString> packageCodes{QStringLiteral("C0402"), QStringLiteral("C0603"),
                                            QStringLiteral("C0805"), QStringLiteral("C1206")};
    if (!pattern.match(id).hasMatch())
        return false;
    return !packageCodes.contains(id.toUpper());
}

QString componentIdOfText(QStringView text)
{
    const QString seen = withoutInvisibleCharacters(text).trimmed();
    return isValidComponentId(seen) ? seen.toUpper() : QString();
}

} // namespace Corvane
