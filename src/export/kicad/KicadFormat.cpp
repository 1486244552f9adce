#include "export/kicad/KicadFormat.h"

#include "utils/TextUtils.h"

#include <charconv>
#include <cmath>

namespace Corvane {

namespace {

// "-0", "-0.00" and the like lose their sign: a value written as zero is zero.
QString withoutNegativeZero(QString text)
{
    if (!text.startsWith(QLatin1Char('-')))
        return text;
    for (qsizetype i = 1; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('0') && c != QLatin1Char('.'))
            return text;
    }
    return text.mid(1);
}

double finiteOrZero(double value)
{
    return std::isfinite(value) ? value : 0.0;
}

} // namespace

QString KicadFormat::fixed(double value, int decimals)
{
    // std::to_chars writes the exactly rounded decimal form, as QString::number does, at a
    // fraction of its cost; the writers format hundreds of thousands of numbers.
    char buffer[64];
    const std::to_chars_result result = std::to_chars(
        buffer, buffer + sizeof buffer, finiteOrZero(value), std::chars_format::fixed, decimals);
    if (result.ec != std::errc())
        return withoutNegativeZero(QString::number(finiteOrZero(value), 'f', decimals));
    return withoutNegativeZero(QString::fromLatin1(buffer, qsizetype(result.ptr - buffer)));
}

double KicadFormat::lengthValue(double value)
{
    return std::round(finiteOrZero(value) * 1e6) / 1e6;
}

QString KicadFormat::length(double value)
{
    QString text = fixed(lengthValue(value), 6);
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    qsizetype end = text.size();
    while (end > point + 3 && text.at(end - 1) == QLatin1Char('0'))
        --end;
    text.truncate(end);
    return text;
}

QString KicadFormat::general(double value)
{
    return withoutNegativeZero(QString::number(finiteOrZero(value), 'g', 6));
}

QString KicadFormat::quoted(const QString &text)
{
    return QLatin1Char('"') + escapeSexprString(text) + QLatin1Char('"');
}

QString KicadFormat::symbolName(const QString &name)
{
    QString legal = name;
    for (QChar &c : legal) {
        if (c.unicode() < 0x20 || c == QLatin1Char(':') || c == QLatin1Char('"') ||
            c == QLatin1Char('\\') || c == QLatin1Char('<') || c == QLatin1Char('>'))
            c = QLatin1Char('_');
    }
    return legal;
}

} // namespace Corvane
