#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace Corvane::Test {

// A text a user hands over as a part number (a BOM cell, a list line, `-c`, what is typed or
// pasted in the window) with characters that draw nothing (format characters, Hangul fillers,
// the braille pattern blank, variation selectors ...) and blanks beside, around or inside it, as
// text copied from web pages and chat holds them, and texts that are no part number for all that
// (a visible character or a combining accent beside it). Every reader of part numbers reads each
// the same.
struct InvisibleCharacterText
{
    const char *name;
    QString text;
    // The part number it reads as; empty for none. Each text that is one has a part number of
    // its own, one of the saved answers, so that a file of all of them is read in order.
    QString partNumber;
    // Nothing but blanks and invisible characters: an empty line of a list.
    bool looksEmpty = false;
};

const QList<InvisibleCharacterText> &invisibleCharacterTexts();

// The part numbers of the texts that are one, in order.
QStringList partNumbersOfInvisibleCharacterTexts();

} // namespace Corvane::Test
