#pragma once

#include <QString>

namespace Corvane {

// The one place where the KiCad writers turn numbers and texts into S-expression tokens.
// Numbers never depend on the user's locale: a point as decimal separator, no grouping, a
// minus sign only for values that are not zero once written ("-0.00" is written "0.00").
// A value that is not finite is written as 0, since KiCad cannot read "nan" or "inf".
class KicadFormat
{
public:
    // The value rounded to the given number of decimals: fixed(1.005, 2) is "1.00" or "1.01"
    // as the binary value says, fixed(-0.004, 2) is "0.00", fixed(89.6, 0) is "90".
    static QString fixed(double value, int decimals);

    // A length in millimetres rounded to the nearest nanometre, KiCad's own resolution, with
    // at least two decimals and no further trailing zeros: 1 gives "1.00", 0.99999 "0.99999",
    // 2.4999996 "2.5", 1.0000004 "1.00". EasyEDA's numbers (10 mil units with up to four
    // decimals) are kept to well under a micrometre.
    static QString length(double value);

    // The value rounded to the nearest nanometre, the number behind length().
    static double lengthValue(double value);

    // General notation with at most six significant digits, trailing zeros dropped, exponent
    // form only for decimal exponents below -4 or from 6 on: 1.016, -2.016, 0.5, 1e-05.
    static QString general(double value);

    // The text as a double-quoted S-expression string: quotes, backslashes and line breaks
    // are escaped, so no text can end the string early or add an element.
    static QString quoted(const QString &text);

    // The texts of length(), fixed() and quoted(), appended to `out`: the writers build a
    // line in one string rather than joining a temporary string per number.
    static void appendLength(QString &out, double value);
    static void appendFixed(QString &out, double value, int decimals);
    static void appendQuoted(QString &out, const QString &text);
    // "x y": the two numbers and the blank between them in one append, as points are written.
    static void appendLengthPair(QString &out, double x, double y);
    static void appendFixedPair(QString &out, double x, double y, int decimals);

    // A symbol name KiCad accepts as a library item name: control characters and the
    // characters ':', '"', '\', '<' and '>' (which KiCad refuses there) become '_'.
    static QString symbolName(const QString &name);

    // A name as KiCad tells library items apart: a symbol's as symbolName() writes it, a
    // footprint's as its file is named, both without regard to case.
    static QString symbolNameKey(const QString &name);
    static QString footprintNameKey(const QString &name);
};

} // namespace Corvane
