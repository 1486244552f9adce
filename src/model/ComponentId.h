#pragma once

#include <QString>
#include <QStringView>

namespace Corvane {

// Whether a text is an LCSC part number: "C" or "c" followed by at least four ASCII digits,
// the whole text and nothing else (no trimming). The package codes C0402, C0603, C0805 and
// C1206 look like part numbers but are not. Safe on any thread; no side effect.
bool isValidComponentId(const QString &id);

// The part number a user's text holds, the one rule by which every input is read (a cell of a
// BOM, a line of a list, `-c` on the command line, what is typed, pasted or imported in the
// window): the text without the characters that draw nothing wherever they stand (Unicode's
// default-ignorable code points, such as U+200B, U+200E, U+FEFF, U+00AD, U+034F, U+FE0F and the
// Hangul fillers U+115F and U+3164, and the braille pattern blank U+2800, which come with text
// copied from web pages and chat; withoutInvisibleCharacters) and without the blanks around it
// (white space of any kind: tabs, line ends, U+00A0 and the other Unicode spaces), upper case,
// when it is a part number by isValidComponentId; an empty text for anything else. So a part
// number is read as it looks, and a visible character beside or inside it ("C2040 x",
// "C20 40", a full-width digit, a combining accent on a digit) still makes the text no part
// number.
QString componentIdOfText(QStringView text);

} // namespace Corvane
