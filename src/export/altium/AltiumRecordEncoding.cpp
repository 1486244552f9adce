#include "export/altium/AltiumRecordEncoding.h"

#include "export/altium/AltiumStreamWriter.h"

#include <QSet>

#include <algorithm>
#include <cmath>

namespace Corvane {

namespace {

QString escapeValue(QString value)
{
    value.replace(u'|', u' ');
    value.replace(QChar(0), u' ');
    return value;
}

} // namespace

QStringList altiumRecordKeyOrder(const AltiumProperties &properties)
{
    static const QStringList priority = {
        QStringLiteral("HEADER"),       QStringLiteral("RECORD"),
        QStringLiteral("PATTERN"),      QStringLiteral("ISNOTACCESIBLE"),
        QStringLiteral("IndexInSheet"), QStringLiteral("OWNERPARTID"),
        QStringLiteral("OwnerPartId"),
    };
    QStringList keys;
    for (const QString &key : priority) {
        if (properties.contains(key))
            keys.append(key);
    }
    for (auto it = properties.cbegin(); it != properties.cend(); ++it) {
        if (!priority.contains(it.key()))
            keys.append(it.key());
    }
    return keys;
}

void encodePcbRecord(AltiumStreamWriter &writer, const AltiumProperties &properties)
{
    QString text;
    for (const QString &key : altiumRecordKeyOrder(properties))
        text += u'|' + key + u'=' + escapeValue(properties.value(key));
    text += u'|';
    writer.writeTextRecord(text.toLatin1());
}

void encodeSchRecord(AltiumStreamWriter &writer, const AltiumProperties &properties)
{
    QByteArray bytes;
    for (const QString &key : altiumRecordKeyOrder(properties)) {
        const QString value = escapeValue(properties.value(key));
        bytes.append('|').append(key.toLatin1()).append('=').append(value.toLatin1());
        // Characters past Latin-1 became '?' above: the whole text follows in UTF-8.
        const bool wide =
            std::any_of(value.cbegin(), value.cend(), [](QChar c) { return c.unicode() > 0xFF; });
        if (wide)
            bytes.append("|%UTF8%").append(key.toUtf8()).append('=').append(value.toUtf8());
    }
    bytes.append('|');
    writer.writeTextRecord(bytes);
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
    for (const QString &name : names) {
        const QString base = sanitizeAltiumStorageName(name);
        QString candidate = base;
        int k = 2;
        while (used.contains(candidate.toCaseFolded())) {
            const QString suffix = QStringLiteral("_%1").arg(k);
            ++k;
            candidate = base.left(std::max<qsizetype>(31 - suffix.size(), 1)) + suffix;
        }
        used.insert(candidate.toCaseFolded());
        result.append(candidate);
    }
    return result;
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
