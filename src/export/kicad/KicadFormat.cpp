#include "export/kicad/KicadFormat.h"

#include "export/core/DecimalText.h"

#include "utils/FileUtils.h"
#include "utils/TextUtils.h"

#include <algorithm>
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

// Room for the largest double with six decimals (309 digits before the point).
constexpr qsizetype kBufferSize = 400;

// Writes `value` (finite) rounded to `decimals` (0 to 6) decimals into `buffer`
// (kBufferSize characters) and returns the length: the exactly rounded decimal form of the
// binary value, with no sign when it is written as zero.
qsizetype writeFixed(double value, int decimals, char *buffer)
{
    // The close calls (and the exact halves, which go to the even digit) take to_chars.
    const qsizetype rounded = DecimalText::writeRounded(value, decimals, buffer);
    if (rounded >= 0)
        return rounded;
    // std::to_chars writes the exactly rounded decimal form.
    const std::to_chars_result result =
        std::to_chars(buffer, buffer + kBufferSize, value, std::chars_format::fixed, decimals);
    qsizetype length = qsizetype(result.ptr - buffer);
    const bool zero =
        std::all_of(buffer + 1, buffer + length, [](char c) { return c == '0' || c == '.'; });
    if (buffer[0] == '-' && zero) {
        std::copy(buffer + 1, buffer + length, buffer);
        --length;
    }
    return length;
}

// Trailing zeros go, down to two decimals: the length form of six decimals.
qsizetype trimmedLength(const char *buffer, qsizetype size)
{
    const qsizetype point = std::find(buffer, buffer + size, '.') - buffer;
    while (size > point + 3 && buffer[size - 1] == '0')
        --size;
    return size;
}

} // namespace

QString KicadFormat::fixed(double value, int decimals)
{
    QString text;
    appendFixed(text, value, decimals);
    return text;
}

void KicadFormat::appendFixed(QString &out, double value, int decimals)
{
    // The writers format hundreds of thousands of numbers: no string until the digits stand.
    if (decimals < 0 || decimals > 6) {
        out += withoutNegativeZero(QString::number(finiteOrZero(value), 'f', decimals));
        return;
    }
    char buffer[kBufferSize];
    out += QLatin1String(buffer, writeFixed(finiteOrZero(value), decimals, buffer));
}

double KicadFormat::lengthValue(double value)
{
    return std::round(finiteOrZero(value) * 1e6) / 1e6;
}

QString KicadFormat::length(double value)
{
    QString text;
    appendLength(text, value);
    return text;
}

void KicadFormat::appendLength(QString &out, double value)
{
    char buffer[kBufferSize];
    const qsizetype size = writeFixed(lengthValue(value), 6, buffer);
    out += QLatin1String(buffer, trimmedLength(buffer, size));
}

void KicadFormat::appendLengthPair(QString &out, double x, double y)
{
    char buffer[2 * kBufferSize + 1];
    qsizetype size = trimmedLength(buffer, writeFixed(lengthValue(x), 6, buffer));
    buffer[size++] = ' ';
    char *second = buffer + size;
    size += trimmedLength(second, writeFixed(lengthValue(y), 6, second));
    out += QLatin1String(buffer, size);
}

void KicadFormat::appendFixedPair(QString &out, double x, double y, int decimals)
{
    if (decimals < 0 || decimals > 6) {
        appendFixed(out, x, decimals);
        out += QLatin1Char(' ');
        appendFixed(out, y, decimals);
        return;
    }
    char buffer[2 * kBufferSize + 1];
    qsizetype size = writeFixed(finiteOrZero(x), decimals, buffer);
    buffer[size++] = ' ';
    size += writeFixed(finiteOrZero(y), decimals, buffer + size);
    out += QLatin1String(buffer, size);
}

QString KicadFormat::general(double value)
{
    return withoutNegativeZero(QString::number(finiteOrZero(value), 'g', 6));
}

QString KicadFormat::quoted(const QString &text)
{
    QString result;
    appendQuoted(result, text);
    return result;
}

void KicadFormat::appendQuoted(QString &out, const QString &text)
{
    const bool plain = std::none_of(text.cbegin(), text.cend(), [](QChar c) {
        return c == QLatin1Char('\\') || c == QLatin1Char('"') || c == QLatin1Char('\n') ||
               c == QLatin1Char('\r');
    });
    out += QLatin1Char('"');
    out += plain ? text : escapeSexprString(text);
    out += QLatin1Char('"');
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

QString KicadFormat::symbolNameKey(const QString &name)
{
    return symbolName(name).toCaseFolded();
}

QString KicadFormat::footprintNameKey(const QString &name)
{
    return FileUtils::sanitizeFileName(name).toCaseFolded();
}

} // namespace Corvane
