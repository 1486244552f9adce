#pragma once

#include <QColor>
#include <QString>
#include <QStringView>

namespace Corvane {

// A decimal number in the C locale, the whole text but for white space around it ("1.5",
// "-.5", "+2",
// "1e-3", "inf", "nan"), as QString::toDouble reads it but without its allocations: the
// importers read millions of these. False, with value untouched, for anything else.
bool readDecimal(QStringView text, double &value);

// EasyEDA length (units of 10 mil) to millimetres: value × 10 × 0.0254, in that order.
// NaN and infinities give 0.0 with a warning; results beyond ±1000 mm are returned with a
// warning, since no real component is that large. Independent of the locale.
double convertToMm(double value);

// Escapes a text for the inside of a double-quoted KiCad S-expression string: backslash and
// double quote get a backslash in front, a line feed becomes \n and a carriage return \r
// (a raw line break would end the string for KiCad's reader). The quotes around are the
// caller's.
QString escapeSexprString(const QString &text);

// Whether a terminal or a text view would act on the character rather than show it, or show
// nothing for it: a control character (C0, DEL, C1), a format character (Unicode category Cf:
// the marks, embeddings, overrides and isolates that turn text around, zero-width spaces and
// joiners, the byte order mark, the soft hyphen, tags ...), a line or paragraph separator
// (U+2028, U+2029), or half a surrogate pair. The one rule for such characters: the console
// and the window show them escaped (escapeControlCharacters), and no name may hold one
// (FileUtils::forbiddenNameCharacters).
bool isControlOrFormatCharacter(char32_t codePoint);

// The code point at `i` of `text`; `length` receives the UTF-16 units it takes (2 for a
// surrogate pair, else 1, a lone half of a pair included).
char32_t codePointAt(QStringView text, qsizetype i, qsizetype *length);

// The user's input (a path, a list line, an option value, a sheet name) as the console and the
// window show it: every character of isControlOrFormatCharacter, which a terminal would act on
// (ESC starts its escape sequences, CR overwrites the line) or which turns the text around
// (bidi overrides), is written as an escape the way the log writes it: "\t", "\n" and "\r" by name,
// any other as "\u" and four hexadecimal digits ("\u001B"), or "\U" and eight past U+FFFF.
// Everything else, backslashes of paths and CJK text included, stays as it is.
QString escapeControlCharacters(QStringView text);
// The same for text of several lines: each line is escaped, the line ends between them stay.
QString escapeControlCharactersInLines(QStringView text);

// Colour named by the text ("#RRGGBB", "#AARRGGBB", an SVG colour name ...), also when the
// leading "#" is missing ("FF0000"); the fallback when the text is empty or names no colour.
QColor colorFromString(const QString &text, const QColor &fallback);

} // namespace Corvane
