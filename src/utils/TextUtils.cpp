#include "utils/TextUtils.h"

#include <QDebug>
#include <QLocale>
#include <QStringList>

#include <charconv>
#include <cmath>
#include <cstdint>

namespace Corvane {

namespace {

constexpr double kMilsPerUnit = 10.0; // one EasyEDA unit is 10 mil
constexpr double kMmPerMil = 0.0254;
constexpr double kReasonableRangeMm = 1000.0;

// Plain decimals ("-3989.626") of at most 15 digits: the digits as a whole number divided by
// a power of ten. Both are exact doubles (below 2^53 and 10^22), so the one division rounds
// the exact quotient once, to the same double a full decimal reader gives. False for every
// other form (signs other than one leading minus, exponents, more digits), which the full
// reader takes.
bool readPlainDecimal(QStringView text, double &value)
{
    static constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                              1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    const QChar *c = text.begin();
    const QChar *const end = text.end();
    const bool negative = c != end && *c == u'-';
    if (negative)
        ++c;
    // The digits before and after the point as one whole number; it may wrap around for
    // long texts, which the count of digits then refuses.
    std::uint64_t digits = 0;
    const auto readDigits = [&c, end, &digits] {
        const QChar *const start = c;
        for (; c != end && *c >= u'0' && *c <= u'9'; ++c)
            digits = digits * 10 + std::uint64_t(c->unicode() - u'0');
        return c - start;
    };
    const qsizetype whole = readDigits();
    qsizetype decimals = 0;
    if (c != end && *c == u'.') {
        ++c;
        decimals = readDigits();
    }
    if (c != end || whole + decimals == 0 || whole + decimals > 15)
        return false;
    const double magnitude = double(digits) / kPowersOfTen[decimals];
    value = negative ? -magnitude : magnitude;
    return true;
}

} // namespace

bool readDecimal(QStringView text, double &value)
{
    // Nearly every number of an answer is a plain decimal, read straight from the text.
    if (readPlainDecimal(text, value))
        return true;
    constexpr qsizetype kLongest = 64;
    text = text.trimmed();
    if (text.isEmpty() || text.size() > kLongest) {
        bool ok = false;
        const double parsed = text.toDouble(&ok); // the rare long text takes the slow road
        if (ok)
            value = parsed;
        return ok;
    }
    char buffer[kLongest];
    qsizetype length = 0;
    for (const QChar c : text) {
        if (c.unicode() > 0x7f)
            return false;
        buffer[length++] = char(c.unicode());
    }
    const char *begin = buffer;
    const char *end = buffer + length;
    // from_chars takes no plus sign; one plus sign before a digit or point is allowed.
    if (*begin == '+' && length > 1 && begin[1] != '-' && begin[1] != '+')
        ++begin;
    double parsed = 0.0;
    const std::from_chars_result result = std::from_chars(begin, end, parsed);
    if (result.ec != std::errc() || result.ptr != end)
        return false;
    value = parsed;
    return true;
}

double convertToMm(double value)
{
    if (std::isnan(value)) {
        qWarning() << "convertToMm: Input is NaN, returning 0.0";
        return 0.0;
    }
    if (std::isinf(value)) {
        qWarning() << "convertToMm: Input is infinite, returning 0.0";
        return 0.0;
    }
    // Two steps on purpose: value × 0.254 rounds differently for some inputs.
    const double mils = value * kMilsPerUnit;
    const double mm = mils * kMmPerMil;
    if (std::fabs(mm) > kReasonableRangeMm) {
        qWarning().noquote() << QStringLiteral("convertToMm: Converted value (%1mm) exceeds "
                                               "reasonable range, original value: %2")
                                    .arg(mm, 0, 'g', QLocale::FloatingPointShortest)
                                    .arg(value, 0, 'g', QLocale::FloatingPointShortest);
    }
    return mm;
}

QString escapeSexprString(const QString &text)
{
    QString escaped;
    escaped.reserve(text.size() + text.size() / 8 + 2);
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '\\':
            escaped += QLatin1String("\\\\");
            break;
        case '"':
            escaped += QLatin1String("\\\"");
            break;
        case '\n':
            escaped += QLatin1String("\\n");
            break;
        case '\r':
            escaped += QLatin1String("\\r");
            break;
        default:
            escaped += c;
            break;
        }
    }
    return escaped;
}

bool isControlOrFormatCharacter(char32_t codePoint)
{
    if (codePoint >= 0x20 && codePoint < 0x7F)
        return false;
    switch (QChar::category(codePoint)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_Surrogate: // a lone half of a pair
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        return false;
    }
}

char32_t codePointAt(QStringView text, qsizetype i, qsizetype *length)
{
    const char32_t unit = text.at(i).unicode();
    if (QChar::isHighSurrogate(unit) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
        *length = 2;
        return QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
    }
    *length = 1;
    return unit;
}

namespace {

// Whether the text holds a character that escapeControlCharacters changes, line feeds left
// aside when `keepLineFeeds` is set.
bool hasEscapedCharacter(QStringView text, bool keepLineFeeds)
{
    qsizetype length = 1;
    for (qsizetype i = 0; i < text.size(); i += length) {
        const char32_t codePoint = codePointAt(text, i, &length);
        if (isControlOrFormatCharacter(codePoint) && !(keepLineFeeds && codePoint == '\n'))
            return true;
    }
    return false;
}

} // namespace

QString escapeControlCharacters(QStringView text)
{
    if (!hasEscapedCharacter(text, false))
        return text.toString();
    QString escaped;
    escaped.reserve(text.size() + 16);
    qsizetype length = 1;
    for (qsizetype i = 0; i < text.size(); i += length) {
        const char32_t codePoint = codePointAt(text, i, &length);
        if (!isControlOrFormatCharacter(codePoint))
            escaped += text.mid(i, length);
        else if (codePoint == '\t')
            escaped += QLatin1String("\\t");
        else if (codePoint == '\n')
            escaped += QLatin1String("\\n");
        else if (codePoint == '\r')
            escaped += QLatin1String("\\r");
        else if (codePoint > 0xFFFF)
            escaped += QLatin1String("\\U") +
                       QString::number(uint(codePoint), 16).toUpper().rightJustified(8, u'0');
        else
            escaped += QLatin1String("\\u") +
                       QString::number(uint(codePoint), 16).toUpper().rightJustified(4, u'0');
    }
    return escaped;
}

QString escapeControlCharactersInLines(QStringView text)
{
    // Most texts have nothing to escape: they are given back without being taken apart.
    if (!hasEscapedCharacter(text, true))
        return text.toString();
    QStringList lines;
    for (const QStringView line : text.split(u'\n'))
        lines << escapeControlCharacters(line);
    return lines.join(QLatin1Char('\n'));
}

QColor colorFromString(const QString &text, const QColor &fallback)
{
    if (text.isEmpty()) {
        return fallback;
    }
    const QColor direct = QColor::fromString(text);
    if (direct.isValid()) {
        return direct;
    }
    if (!text.startsWith(QLatin1Char('#'))) {
        const QColor withHash = QColor::fromString(QLatin1Char('#') + text);
        if (withHash.isValid()) {
            return withHash;
        }
    }
    return fallback;
}

} // namespace Corvane
