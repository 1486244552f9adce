/*
 * Keeps one fixed table of texts in which part numbers are mixed with characters that draw
 * nothing, each with the result expected of a reader. A row either names the part number it reads
 * as, or has an empty one because what remains is not acceptable, or is also marked as looking
 * empty because nothing visible remains. The list of expected part numbers is filtered from the
 * same table, so it follows the rows and their order without being kept separately.
 */
#include "support/InvisibleCharacterTexts.h"

namespace Corvane::Test {

const QList<InvisibleCharacterText> &invisibleCharacterTexts()
{
    static const QList<InvisibleCharacterText> texts{
        {"zero-width space after", QStringLiteral("C8545\u200B"), QStringLiteral("C8545")},
        {"left-to-right mark before", QStringLiteral("\u200EC2040"), QStringLiteral("C2040")},
        {"right-to-left mark after", QStringLiteral("C25744\u200F"), QStringLiteral("C25744")},
        {"word joiners around", QStringLiteral("\u2060C14663\u2060"), QStringLiteral("C14663")},
        {"byte order mark before", QStringLiteral("\uFEFFC15464"), QStringLiteral("C15464")},
        {"soft hyphen after", QStringLiteral("C46749\u00AD"), QStringLiteral("C46749")},
        {"no-break spaces and a zero-width space", QStringLiteral("\u00A0\u200BC6186\u00A0"),
         QStringLiteral("C6186")},
        {"ideographic and narrow spaces with marks",
         QStringLiteral("\u3000\u200E\u200FC12084 \u202F"), QStringLiteral("C12084")},
        {"tag character after, past U+FFFF", QStringLiteral("C131337\U000E0020"),
         QStringLiteral("C131337")},
        {"zero-width space inside the digits", QStringLiteral("C136\u200B720"),
         QStringLiteral("C136720")},
        {"zero-width joiner between C and its digits", QStringLiteral("C\u200D14877"),
         QStringLiteral("C14877")},
        {"lower case between direction marks", QStringLiteral("\u200Ec165948\u200F"),
         QStringLiteral("C165948")},
        {"tab and zero-width spaces around", QStringLiteral("\t\u200BC2848306\u200B "),
         QStringLiteral("C2848306")},
        // Characters that draw nothing though they are no format characters: Hangul fillers,
        // the braille pattern blank, variation selectors, the combining grapheme joiner, and
        // the controls past U+FFFF.
        {"Hangul filler after", QStringLiteral("C309274\u3164"), QStringLiteral("C309274")},
        {"braille pattern blank before, variation selector after",
         QStringLiteral("\u2800C2943786\uFE0F"), QStringLiteral("C2943786")},
        {"grapheme joiner inside, choseong filler, beam control and language tag after",
         QStringLiteral("C29\u034F61147\u115F\U0001D173\U000E0001"), QStringLiteral("C2961147")},
        {"visible letter after the mark", QStringLiteral("C2943786\u200Bx"), QString()},
        {"visible letter after a Hangul filler", QStringLiteral("C8545\u3164x"), QString()},
        // A mark drawn on the last digit changes what is seen.
        {"combining accent on the last digit", QStringLiteral("C90030600\u0301"), QString()},
        {"combining accent after a zero-width space", QStringLiteral("C8545\u200B\u0301"),
         QString()},
        {"enclosing keycap after a variation selector", QStringLiteral("C2040\uFE0F\u20E3"),
         QString()},
        {"package code with a Hangul filler", QStringLiteral("C0805\u3164"), QString()},
        {"blank inside beside a mark", QStringLiteral("C2961\u200B 147"), QString()},
        {"package code with a mark", QStringLiteral("C0603\u200B"), QString()},
        {"full-width digits with a mark", QStringLiteral("\u200BC\uFF13\uFF10\uFF19\uFF12\uFF17"),
         QString()},
        {"marks alone", QStringLiteral("\u200B\u200E\uFEFF"), QString(), true},
        {"no-break spaces and a word joiner alone", QStringLiteral("\u00A0\u2060\u00A0"), QString(),
         true},
        {"Hangul fillers, a braille pattern blank and a variation selector alone",
         QStringLiteral("\u3164\u2800\u115F\uFE0F"), QString(), true},
    };
    return texts;
}

QStringList partNumbersOfInvisibleCharacterTexts()
{
    QStringList partNumbers;
    for (const InvisibleCharacterText &text : invisibleCharacterTexts()) {
        // Skips both the texts that are no part number and those that look empty. The result
        // starts with C8545, C2040, C25744, as the first three rows do.
        if (!text.partNumber.isEmpty())
            partNumbers << text.partNumber;
    }
    return partNumbers;
}

} // namespace Corvane::Test
