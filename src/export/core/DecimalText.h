#pragma once

#include <QByteArray>
#include <QString>

namespace Corvane {

// The decimal texts of the writers' numbers, made fast: a library of a thousand parts holds
// millions of them. Each form is the text Qt's own formatting gives (QString::number,
// QByteArray::number), to the byte; it is worked out from the value scaled to whole units of
// the last digit where that decides the digits, and left to Qt's general code for the few
// values where it does not (a value within a millionth of a half of the last decimal, where
// the rounding depends on the exact binary value; a very large one; one that is not finite).
// Always in the C locale.
class DecimalText
{
public:
    // Room for the text writeRounded writes.
    static constexpr qsizetype kRoundedSize = 32;

    // `value` rounded to `decimals` (0 to 6) decimals, as QString::number(value, 'f',
    // decimals) writes it but with no sign on a zero ("0.00", never "-0.00"), into `buffer`
    // (kRoundedSize characters); its length. -1, with nothing written, where the scaled value
    // cannot decide: `value` not finite, its scaled value 1e9 or more, or within 1e-6 of a half.
    // The caller rounds those (Qt's way, or another).
    static qsizetype writeRounded(double value, int decimals, char *buffer);

    // QString::number(value, 'f', decimals), with no sign on a zero ("-0.000" is "0.000").
    static QString fixed(double value, int decimals);
    static void appendFixed(QString &out, double value, int decimals);

    // Room for the text writeShortest writes.
    static constexpr qsizetype kShortestSize = 32;

    // QByteArray::number(value, 'g', QLocale::FloatingPointShortest) into `buffer`
    // (kShortestSize characters), and its length: the shortest digits that read back as the
    // same value, in decimal form ("0.00015", "1200000") unless the exponent form is shorter
    // ("1e-05", "1.2e+07").
    static qsizetype writeShortest(double value, char *buffer);
    // The same text appended to `out`.
    static void appendShortest(QByteArray &out, double value);
};

} // namespace Corvane
