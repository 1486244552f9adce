#include "export/altium/AltiumRecordEncoding.h"

#include "export/altium/AltiumStreamWriter.h"

#include <QSet>

#include <algorithm>
#include <cmath>

namespace Corvane {

void encodePcbRecord(AltiumStreamWriter &writer, const AltiumProperties &properties)
{
    properties.write(writer, false);
}

void encodeSchRecord(AltiumStreamWriter &writer, const AltiumProperties &properties)
{
    properties.write(writer, true);
}

QString sanitizeAltiumStorageName(const QString &name)
{
    constexpr qsizetype maxLength = 31;
    const QString trimmed = name.trimmed();
    QString result;
    for (const QChar c : trimmed) {
        if (result.size() >= maxLength)
            break;
        const bool ascii = c.unicode() < 128;
        if ((ascii && c.isLetterOrNumber()) || c == u'_' || c == u'-' || c == u'.')
            result.append(c);
        else
            result.append(u'_');
    }
    return result.isEmpty() ? QStringLiteral("_") : result;
}

QStringList makeUniqueStorageNames(const QStringList &names)
{
    QSet<QString> used;
    QStringList result;
    result.reserve(names.size());
    for (const QString &name : names)
        result.append(makeUniqueStorageName(name, used));
    return result;
}

QString makeUniqueStorageName(const QString &name, QSet<QString> &used)
{
    const QString base = sanitizeAltiumStorageName(name);
    QString candidate = base;
    int k = 2;
    while (used.contains(candidate.toCaseFolded())) {
        const QString suffix = QStringLiteral("_%1").arg(k);
        ++k;
        candidate = base.left(std::max<qsizetype>(31 - suffix.size(), 1)) + suffix;
    }
    used.insert(candidate.toCaseFolded());
    return candidate;
}

qint32 mmToAltiumUnits(double millimetres)
{
    const double v = millimetres / 0.0254 * 10000.0;
    if (!std::isfinite(v))
        return 0;
    if (v >= 2147483647.0)
        return 2147483647;
    if (v <= -2147483648.0)
        return -2147483647 - 1;
    return static_cast<qint32>(std::trunc(v));
}

} // namespace Corvane
