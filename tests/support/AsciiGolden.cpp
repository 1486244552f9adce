/*
 * Turns a text comparison into a message a test can print: empty on a match, otherwise the reason
 * it failed, and rewrite mode also yields a message.
 */
#include "support/AsciiGolden.h"

#include "support/TestFiles.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace Corvane::Test {

QString compareWithGolden(const QString &relativePath, const QString &actual)
{
    const QString path = fixturePath(QStringLiteral("ascii/") + relativePath);
    if (qEnvironmentVariable("CORVANE_UPDATE_GOLDEN") == QLatin1String("1")) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        writeFile(path, actual.toUtf8());
        return QStringLiteral("golden text rewritten: %1").arg(path);
    }
    const QString expected = QString::fromUtf8(readFile(path));
    // An empty golden text counts as missing, even when the actual text is empty too.
    if (expected.isEmpty())
        return QStringLiteral("golden text missing: %1").arg(path);
    if (expected == actual)
        return QString();
    const QStringList a = expected.split(QLatin1Char('\n'));
    const QStringList b = actual.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < std::max(a.size(), b.size()); ++i) {
        const QString left = i < a.size() ? a.at(i) : QStringLiteral("<end>");
        const QString right = i < b.size() ? b.at(i) : QStringLiteral("<end>");
        // Both texts go into one arg() call, so a "%3" inside the expected line is not taken for a
        // placeholder.
        if (left != right)
            return QStringLiteral("line %1 differs:\n expected: %2\n actual:   %3")
                .arg(i + 1)
                .arg(left, right);
    }
    return QStringLiteral("texts differ");
}

} // namespace Corvane::Test
