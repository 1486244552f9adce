/*
 * Fixes the two choices in which footprint and symbol records differ, and turns component names
 * and millimetres into forms the libraries can hold.
 */
#include "export/altium/AltiumRecordEncoding.h"

#include "export/altium/AltiumStorageNames.h"
#include "export/altium/AltiumStreamWriter.h"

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
        // isLetterOrNumber alone would also accept letters such as 'é', so ASCII is tested as
        // well: " R 0.1µF " gives "R_0.1_F".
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
    AltiumStorageNames storageNames;
    QStringList result;
    result.reserve(names.size());
    for (const QString &name : names)
        result.append(storageNames.take(name));
    return result;
}

qint32 mmToAltiumUnits(double millimetres)
{
    const double v = millimetres / 0.0254 * 10000.0;
    if (!std::isfinite(v))
        return 0;
    // The bounds are checked before the cast because converting an out-of-range double to an
    // integer is undefined. They lie near 5454.6 mm either way; -0.5 mm gives -196850.
    if (v >= 2147483647.0)
        return 2147483647;
    if (v <= -2147483648.0)
        return -2147483647 - 1;
    return static_cast<qint32>(std::trunc(v));
}

} // namespace Corvane
