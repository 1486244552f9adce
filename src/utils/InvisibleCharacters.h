#pragma once

#include <QString>
#include <QStringView>

namespace Corvane {

// Characters that draw nothing, the one rule by which a part number is read as it looks
// (componentIdOfText): Unicode's default-ignorable code points (the property
// Default_Ignorable_Code_Point, which Qt has no function for: direction marks and embeddings,
// zero-width spaces and joiners, word joiners and the invisible operators, the byte order mark,
// the soft hyphen, the combining grapheme joiner, variation selectors, the Hangul fillers U+115F,
// U+1160, U+3164 and U+FFA0, the Mongolian and Khmer invisible signs, the musical beam and
// phrase controls, the tag characters and the code points Unicode keeps for more of them) and
// the braille pattern blank U+2800, which looks like a blank but is none. Text copied from web
// pages, chat and spreadsheets comes with them, and no user sees them. Blanks (white space of
// any kind) are not among them: they are seen as gaps.
bool isInvisibleCharacter(char32_t codePoint);

// Whether the character is a mark drawn on the one before it (Unicode categories Mn, Mc and
// Me: a combining accent, a vowel sign, an enclosing circle) and not an invisible character:
// a text with one on a digit shows that digit changed.
bool isVisibleMark(char32_t codePoint);

// The text without its invisible characters (isInvisibleCharacter), wherever they stand: the
// text as it looks. Every other character, control characters and half surrogate pairs
// included, stays.
QString withoutInvisibleCharacters(QStringView text);

// The user's text as a message shows what was refused as a part number: each invisible
// character (isInvisibleCharacter), and each one a terminal would act on or a view would not
// show (isControlOrFormatCharacter of TextUtils), written out as "<U+" and its hexadecimal code
// point, four digits or more ("C8545<U+3164>", "<U+E0001>"), so that the message shows why the
// text that looks like a part number is none. Everything else stays as it is.
QString writeOutInvisibleCharacters(QStringView text);

} // namespace Corvane
