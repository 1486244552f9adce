#include "export/core/DecimalText.h"

#include <QLocale>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace Corvane {

namespace {

// "00" to "99": two digits per division.
constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233"
    "34353637383940414243444546474849505152535455565758596061626364656667"
    "6869707172737475767778798081828384858687888990919293949596979899";

// Writes `whole` / 10^decimals with that many decimals and returns the length.
qsizetype writeScaled(std::int64_t whole, int decimals, char *buffer)
{
    std::uint64_t magnitude = whole < 0 ? std::uint64_t(-whole) : std::uint64_t(whole);
    char digits[24]; // last digit first
    int count = 0;
    while (magnitude >= 100) {
        const char *pair = kDigitPairs + 2 * (magnitude % 100);
        magnitude /= 100;
        digits[count++] = pair[1];
        digits[count++] = pair[0];
    }
    digits[count++] = char('0' + magnitude % 10);
    if (magnitude >= 10)
        digits[count++] = char('0' + magnitude / 10);
    while (count <= decimals) // a zero before the point, and after it as needed
        digits[count++] = '0';
    qsizetype length = 0;
    if (whole < 0)
        buffer[length++] = '-';
    while (count > 0) {
        if (count == decimals)
            buffer[length++] = '.';
        buffer[length++] = digits[--count];
    }
    return length;
}

// "-0", "-0.00" and the like lose their sign: a value written as zero is zero.
void dropSignOfZero(QString &text)
{
    if (!text.startsWith(QLatin1Char('-')))
        return;
    for (qsizetype i = 1; i < text.size(); ++i) {
        if (text.at(i) != QLatin1Char('0') && text.at(i) != QLatin1Char('.'))
            return;
    }
    text.remove(0, 1);
}

} // namespace

qsizetype DecimalText::writeRounded(double value, int decimals, char *buffer)
{
    static constexpr double kScales[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6};
    if (decimals < 0 || decimals > 6 || !std::isfinite(value))
        return -1;
    // The scaled value is off the exact one by less than 1e-7 below 1e9, so wherever it is
    // not within 1e-6 of a half, rounding it rounds the exact value the same way.
    const double scaled = value * kScales[decimals];
    if (!(std::abs(scaled) < 1e9))
        return -1;
    const auto truncated = static_cast<std::int64_t>(scaled);     // towards zero
    const double fraction = std::abs(scaled - double(truncated)); // exact
    if (std::abs(fraction - 0.5) <= 1e-6)
        return -1;
    const std::int64_t whole = fraction < 0.5 ? truncated : truncated + (scaled < 0.0 ? -1 : 1);
    return writeScaled(whole, decimals, buffer);
}

QString DecimalText::fixed(double value, int decimals)
{
    QString text;
    appendFixed(text, value, decimals);
    return text;
}

void DecimalText::appendFixed(QString &out, double value, int decimals)
{
    char buffer[kRoundedSize];
    const qsizetype length = writeRounded(value, decimals, buffer);
    if (length >= 0) {
        out += QLatin1String(buffer, length);
        return;
    }
    // Qt's own rounding of the exact value (a half away from zero).
    QString text = QString::number(value, 'f', decimals);
    dropSignOfZero(text);
    out += text;
}

qsizetype DecimalText::writeShortest(double value, char *buffer)
{
    if (!std::isfinite(value) || value == 0.0) {
        // "0", "nan", "inf", "-inf"
        const QByteArray text = QByteArray::number(value, 'g', QLocale::FloatingPointShortest);
        std::memcpy(buffer, text.constData(), size_t(text.size()));
        return text.size();
    }
    // The shortest digits that read back as the value (of several, the nearest), as Qt finds
    // them: "[-]d[.ddd]e(+|-)xx".
    char scientific[40];
    const std::to_chars_result written = std::to_chars(scientific, scientific + sizeof scientific,
                                                       value, std::chars_format::scientific);
    const char *at = scientific;
    const bool negative = *at == '-';
    if (negative)
        ++at;
    char digits[20];
    int count = 0;
    for (; *at != 'e'; ++at) {
        if (*at != '.')
            digits[count++] = *at;
    }
    ++at; // the exponent's sign
    int exponent = 0;
    std::from_chars(at + 1, written.ptr, exponent);
    if (*at == '-')
        exponent = -exponent;
    // The place of the point after the first digit: 0 for 0.5, 1 for 5, -2 for 0.005.
    const int point = exponent + 1;
    const int decimalLength = point <= 0 ? 2 - point + count : point < count ? count + 1 : point;
    const int exponentDigits = std::abs(exponent) >= 100 ? 3 : 2;
    const int exponentLength = count + (count > 1 ? 1 : 0) + 2 + exponentDigits;
    char *const text = buffer;
    qsizetype length = 0;
    if (negative)
        text[length++] = '-';
    if (decimalLength <= exponentLength) {
        if (point <= 0) {
            text[length++] = '0';
            text[length++] = '.';
            for (int i = point; i < 0; ++i)
                text[length++] = '0';
            std::memcpy(text + length, digits, size_t(count));
            length += count;
        } else if (point < count) {
            std::memcpy(text + length, digits, size_t(point));
            length += point;
            text[length++] = '.';
            std::memcpy(text + length, digits + point, size_t(count - point));
            length += count - point;
        } else {
            std::memcpy(text + length, digits, size_t(count));
            length += count;
            for (int i = count; i < point; ++i)
                text[length++] = '0';
        }
    } else {
        text[length++] = digits[0];
        if (count > 1) {
            text[length++] = '.';
            std::memcpy(text + length, digits + 1, size_t(count - 1));
            length += count - 1;
        }
        text[length++] = 'e';
        text[length++] = exponent < 0 ? '-' : '+';
        const int magnitude = std::abs(exponent);
        if (exponentDigits == 3)
            text[length++] = char('0' + magnitude / 100);
        text[length++] = char('0' + magnitude / 10 % 10);
        text[length++] = char('0' + magnitude % 10);
    }
    return length;
}

void DecimalText::appendShortest(QByteArray &out, double value)
{
    char buffer[kShortestSize];
    out.append(buffer, writeShortest(value, buffer));
}

} // namespace Corvane
