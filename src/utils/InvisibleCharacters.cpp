#include "utils/InvisibleCharacters.h"

#include "utils/TextUtils.h"

#include <QChar>

namespace Corvane {

namespace {

struct CodePointRange
{
    char32_t first;
    char32_t last;
};

// Default_Ignorable_Code_Point as Unicode's DerivedCoreProperties.txt lists it (the format
// characters of category Cf but the prepended concatenation marks, the interlinear annotation
// characters and the Egyptian hieroglyph format controls, which are drawn; the variation
// selectors; the other default-ignorable characters; and the code points kept for more), in
// order, with the braille pattern blank among them.
constexpr CodePointRange kInvisibleRanges[] = {
    {0x00AD, 0x00AD},   // soft hyphen
    {0x034F, 0x034F},   // combining grapheme joiner
    {0x061C, 0x061C},   // Arabic letter mark
    {0x115F, 0x1160},   // Hangul choseong and jungseong fillers
    {0x17B4, 0x17B5},   // Khmer inherent vowels
    {0x180B, 0x180F},   // Mongolian free variation selectors, vowel separator
    {0x200B, 0x200F},   // zero-width space, non-joiner, joiner; direction marks
    {0x202A, 0x202E},   // direction embeddings and overrides
    {0x2060, 0x206F},   // word joiner, invisible operators, isolates, deprecated controls
    {0x2800, 0x2800},   // braille pattern blank: looks like a blank, is none
    {0x3164, 0x3164},   // Hangul filler
    {0xFE00, 0xFE0F},   // variation selectors
    {0xFEFF, 0xFEFF},   // zero-width no-break space, the byte order mark
    {0xFFA0, 0xFFA0},   // half-width Hangul filler
    {0xFFF0, 0xFFF8},   // kept for more
    {0x1BCA0, 0x1BCA3}, // shorthand format controls
    {0x1D173, 0x1D17A}, // musical beam and phrase controls
    {0xE0000, 0xE0FFF}, // tags, variation selectors supplement, kept for more
};

} // namespace

bool isInvisibleCharacter(char32_t codePoint)
{
    if (codePoint < kInvisibleRanges[0].first)
        return false;
    for (const CodePointRange &range : kInvisibleRanges) {
        if (codePoint < range.first)
            return false;
        if (codePoint <= range.last)
            return true;
    }
    return false;
}

bool isVisibleMark(char32_t codePoint)
{
    switch (QChar::category(codePoint)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
        return !isInvisibleCharacter(codePoint);
    default:
        return false;
    }
}

QString withoutInvisibleCharacters(QStringView text)
{
    QString kept;
    bool found = false; // an invisible character was seen; `kept` holds what came before it
    qsizetype length = 1;
    for (qsizetype i = 0; i < text.size(); i += length) {
        const char32_t codePoint = codePointAt(text, i, &length);
        if (!isInvisibleCharacter(codePoint)) {
            if (found)
                kept += text.mid(i, length);
        } else if (!found) {
            found = true;
            kept.reserve(text.size());
            kept += text.left(i);
        }
    }
    // Nearly every text has none and is given back as it is.
    return found ? kept : text.toString();
}

QString writeOutInvisibleCharacters(QStringView text)
{
    QString shown;
    shown.reserve(text.size());
    qsizetype length = 1;
    for (qsizetype i = 0; i < text.size(); i += length) {
        const char32_t codePoint = codePointAt(text, i, &length);
        if (isInvisibleCharacter(codePoint) || isControlOrFormatCharacter(codePoint))
            shown += QLatin1String("<U+") +
                     QString::number(uint(codePoint), 16).toUpper().rightJustified(4, u'0') +
                     QLatin1Char('>');
        else
            shown += text.mid(i, length);
    }
    return shown;
}

} // namespace Corvane
