/*
 * Checks how characters that leave no trace on screen are told apart, removed from a text or
 * spelled out in it. Two predicates work on single code points: one finds invisible characters,
 * the other marks that are drawn. Two functions work on whole strings: one drops invisible
 * characters, the other replaces them with a <U+XXXX> note and does so for control characters too.
 * Most checks are tables of rows, while two tests walk through the whole Unicode range and compare
 * the predicate with Qt's own character data. Strings are UTF-16, so rows past U+FFFF also check
 * that surrogate pairs are treated as one character.
 */
#include "support/TestSupport.h"
#include "utils/InvisibleCharacters.h"

#include <QChar>
#include <QTest>

using namespace Corvane;

class TestInvisibleCharacters : public QObject
{
    Q_OBJECT

private slots:
    void isInvisibleCharacter_data();
    void isInvisibleCharacter();
    void everyFormatCharacterButTheDrawnOnesIsInvisible();
    void noBlankIsInvisible();
    void isVisibleMark_data();
    void isVisibleMark();
    void withoutInvisibleCharacters_data();
    void withoutInvisibleCharacters();
    void writeOutInvisibleCharacters_data();
    void writeOutInvisibleCharacters();
};

// Each range of Unicode's default-ignorable code points at both of its ends and beside them,
// the braille pattern blank, and the characters near them that are drawn or are blanks.
void TestInvisibleCharacters::isInvisibleCharacter_data()
{
    QTest::addColumn<uint>("codePoint");
    QTest::addColumn<bool>("invisible");

    // The code point leads the row's name, padded to at least four digits, so 'C' gives "U+0043
    // letter C" and a failing row shows at once which value is wrong.
    const auto row = [](uint codePoint, bool invisible, const char *name) {
        QTest::addRow("U+%04X %s", codePoint, name) << codePoint << invisible;
    };
    row('C', false, "letter C");
    row('5', false, "digit");
    row(0x0000, false, "null, a control character");
    row(0x0020, false, "space, a blank");
    row(0x00A0, false, "no-break space, a blank");
    row(0x00AC, false, "not sign");
    row(0x00AD, true, "soft hyphen");
    row(0x00AE, false, "registered sign");
    row(0x0301, false, "combining acute accent, drawn");
    row(0x034E, false, "combining upwards arrow below, drawn");
    // A range of one code point. Both neighbours are combining marks that are drawn, so neither
    // the block nor the character's category can decide the answer.
    row(0x034F, true, "combining grapheme joiner");
    row(0x0350, false, "combining right arrowhead above, drawn");
    row(0x0600, false, "Arabic number sign, a drawn format character");
    row(0x061B, false, "Arabic semicolon");
    row(0x061C, true, "Arabic letter mark");
    row(0x061D, false, "Arabic end of text mark");
    row(0x115E, false, "Hangul choseong before the filler");
    row(0x115F, true, "Hangul choseong filler");
    row(0x1160, true, "Hangul jungseong filler");
    row(0x1161, false, "Hangul jungseong A");
    row(0x17B3, false, "Khmer independent vowel");
    row(0x17B4, true, "Khmer vowel inherent AQ");
    row(0x17B5, true, "Khmer vowel inherent AA");
    row(0x17B6, false, "Khmer vowel sign AA, drawn");
    row(0x180A, false, "Mongolian Nirugu");
    row(0x180B, true, "Mongolian free variation selector one");
    row(0x180E, true, "Mongolian vowel separator");
    // The last of U+180B to U+180F; the digit right after it has to stay visible.
    row(0x180F, true, "Mongolian free variation selector four");
    row(0x1810, false, "Mongolian digit zero");
    row(0x200A, false, "hair space, a blank");
    row(0x200B, true, "zero-width space");
    row(0x200D, true, "zero-width joiner");
    row(0x200F, true, "right-to-left mark");
    row(0x2010, false, "hyphen");
    row(0x2029, false, "paragraph separator, a blank");
    row(0x202A, true, "left-to-right embedding");
    row(0x202E, true, "right-to-left override");
    // This blank directly follows the embedding and override controls U+202A to U+202E, so a range
    // that ran one too far would take out a real gap.
    row(0x202F, false, "narrow no-break space, a blank");
    row(0x205F, false, "medium mathematical space, a blank");
    row(0x2060, true, "word joiner");
    row(0x2064, true, "invisible plus");
    // Unassigned, yet inside the default-ignorable range U+2060 to U+206F, so the range has no
    // hole here.
    row(0x2065, true, "kept for more");
    row(0x2069, true, "pop directional isolate");
    row(0x206F, true, "nominal digit shapes");
    row(0x2070, false, "superscript zero");
    row(0x27FF, false, "long rightwards squiggle arrow");
    // Not default-ignorable in Unicode but counted as invisible here, since the pattern has no
    // dots. It is a single value: U+2801, with one dot, is drawn.
    row(0x2800, true, "braille pattern blank");
    row(0x2801, false, "braille pattern dots-1, drawn");
    row(0x3000, false, "ideographic space, a blank");
    row(0x3163, false, "Hangul letter I");
    row(0x3164, true, "Hangul filler");
    row(0x3165, false, "Hangul letter SSANGNIEUN");
    row(0xFDFF, false, "Arabic ligature");
    row(0xFE00, true, "variation selector-1");
    row(0xFE0F, true, "variation selector-16");
    row(0xFE10, false, "presentation form for vertical comma");
    row(0xFEFE, false, "unassigned");
    row(0xFEFF, true, "byte order mark");
    row(0xFF10, false, "full-width digit zero");
    row(0xFF9F, false, "half-width katakana semi-voiced sound mark");
    row(0xFFA0, true, "half-width Hangul filler");
    row(0xFFA1, false, "half-width Hangul letter KIYEOK");
    row(0xFFEF, false, "unassigned");
    // Being unassigned does not settle the matter: U+FFF0 to U+FFF8 are invisible, while U+FFEF
    // just before them and U+FEFE are not. The range ends before U+FFF9, which is a format
    // character but a drawn one.
    row(0xFFF0, true, "kept for more, first");
    row(0xFFF8, true, "kept for more, last");
    row(0xFFF9, false, "interlinear annotation anchor, a drawn format character");
    row(0xFFFC, false, "object replacement character");
    row(0x13430, false, "Egyptian hieroglyph vertical joiner, a drawn format character");
    row(0x1BC9F, false, "Duployan punctuation");
    row(0x1BCA0, true, "shorthand format letter overlap");
    row(0x1BCA3, true, "shorthand format up step");
    row(0x1BCA4, false, "unassigned");
    row(0x1D172, false, "musical symbol combining flag-5, drawn");
    row(0x1D173, true, "musical symbol begin beam");
    row(0x1D17A, true, "musical symbol end phrase");
    row(0x1D17B, false, "musical symbol combining accent, drawn");
    row(0x1F600, false, "emoji");
    row(0xDFFFF, false, "unassigned before the tags");
    // From here to U+E0FFF everything is one range, assigned or not. The rows inside it are
    // samples, and the ones at U+DFFFF and U+E1000 hold its borders.
    row(0xE0000, true, "kept for more before the tags");
    row(0xE0001, true, "language tag");
    row(0xE0020, true, "tag space");
    row(0xE007F, true, "cancel tag");
    row(0xE0100, true, "variation selector-17");
    row(0xE01EF, true, "variation selector-256");
    row(0xE0FFF, true, "kept for more, last");
    row(0xE1000, false, "past the kept code points");
    row(0x10FFFF, false, "last code point");
}

void TestInvisibleCharacters::isInvisibleCharacter()
{
    QFETCH(uint, codePoint);
    QFETCH(bool, invisible);
    // The namespace is needed: inside this class the bare name would find the slot itself, which
    // takes no argument. The same holds for the calls in the other test slots that share a name
    // with the function they test.
    QCOMPARE(Corvane::isInvisibleCharacter(codePoint), invisible);
}

// Unicode counts every format character default-ignorable but those that are drawn: the
// prepended concatenation marks, the interlinear annotation characters and the Egyptian
// hieroglyph format controls.
void TestInvisibleCharacters::everyFormatCharacterButTheDrawnOnesIsInvisible()
{
    // The list may hold code points that the Qt in use does not yet class as format characters.
    // They do no harm, because the category check in the loop skips them before drawn() is asked.
    const auto drawn = [](char32_t c) {
        return (c >= 0x0600 && c <= 0x0605) || c == 0x06DD || c == 0x070F ||
               (c >= 0x0890 && c <= 0x0891) || c == 0x08E2 || c == 0x110BD || c == 0x110CD ||
               (c >= 0x13430 && c <= 0x1343F) || (c >= 0xFFF9 && c <= 0xFFFB);
    };
    int formatCharacters = 0;
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        // Control characters such as tab have a category of their own and are passed over here, as
        // are surrogates.
        if (QChar::category(c) != QChar::Other_Format)
            continue;
        ++formatCharacters;
        // The two answers must differ, so the check works both ways. U+200B is invisible and not
        // drawn, U+0600 is drawn and not invisible; a format character that is both or neither
        // fails.
        QVERIFY2(Corvane::isInvisibleCharacter(c) != drawn(c),
                 qPrintable(QStringLiteral("U+%1").arg(uint(c), 4, 16, QLatin1Char('0'))));
    }
    // Guards against a loop that passes because it checked nothing. It is a lower bound and not an
    // exact count, since the number depends on the Unicode version of Qt's tables.
    QVERIFY2(formatCharacters > 150, qPrintable(QString::number(formatCharacters)));
}

// A blank is seen as a gap: it is trimmed around a part number and keeps one inside it from
// being one, never taken out.
void TestInvisibleCharacters::noBlankIsInvisible()
{
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        // isSpace() covers tab and line ends as well as the Unicode spaces. The zero-width space
        // and the braille pattern blank are not spaces to Qt, so this does not clash with the rows
        // that call them invisible.
        if (QChar::isSpace(c))
            QVERIFY2(!Corvane::isInvisibleCharacter(c),
                     qPrintable(QStringLiteral("U+%1").arg(uint(c), 4, 16, QLatin1Char('0'))));
    }
}

void TestInvisibleCharacters::isVisibleMark_data()
{
    QTest::addColumn<uint>("codePoint");
    QTest::addColumn<bool>("visible");

    // The u suffix and the uint() casts below matter: a row's values must have exactly the type of
    // their column, and a plain 0x0301 would be an int. The first four rows cover the three mark
    // categories of Unicode: nonspacing, spacing and enclosing.
    QTest::addRow("combining acute accent") << 0x0301u << true;
    QTest::addRow("combining diaeresis") << 0x0308u << true;
    QTest::addRow("Devanagari sign visarga, a spacing mark") << 0x0903u << true;
    QTest::addRow("combining enclosing circle") << 0x20DDu << true;
    QTest::addRow("combining enclosing keycap") << 0x20E3u << true;
    QTest::addRow("musical symbol combining stem, past U+FFFF") << 0x1D165u << true;
    // This row and the next four are nonspacing marks by category too, but nothing is drawn for
    // them. A test of the category alone would call them visible.
    QTest::addRow("combining grapheme joiner") << 0x034Fu << false;
    QTest::addRow("Khmer vowel inherent AQ") << 0x17B4u << false;
    QTest::addRow("Mongolian free variation selector") << 0x180Bu << false;
    QTest::addRow("variation selector-16") << 0xFE0Fu << false;
    QTest::addRow("variation selector-17") << 0xE0100u << false;
    QTest::addRow("zero-width space") << 0x200Bu << false;
    QTest::addRow("letter C") << uint('C') << false;
    QTest::addRow("digit") << uint('0') << false;
    // A symbol that stands by itself, unlike U+0301, which is drawn on the character before it.
    QTest::addRow("acute accent, a spacing symbol") << 0x00B4u << false;
}

void TestInvisibleCharacters::isVisibleMark()
{
    QFETCH(uint, codePoint);
    QFETCH(bool, visible);
    QCOMPARE(Corvane::isVisibleMark(codePoint), visible);
}

void TestInvisibleCharacters::withoutInvisibleCharacters_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");

    QTest::addRow("plain") << "C2040"
                           << "C2040";
    QTest::addRow("empty") << ""
                           << "";
    QTest::addRow("zero-width space, marks, joiners, soft hyphen, byte order mark")
        << QStringLiteral("\u200Ba\u200Eb\u200Fc\u2060d\u200De\u00ADf\uFEFF") << "abcdef";
    QTest::addRow("isolates and overrides") << QStringLiteral("\u2066a\u202Eb\u2069") << "ab";
    // The result may be empty; no character has to be left over.
    QTest::addRow("nothing but format characters") << QStringLiteral("\u200B\uFEFF") << "";
    // In UTF-16, U+E0001 is the pair DB40 DC01. Both units have to go: dropping one would leave a
    // lone surrogate in the text.
    QTest::addRow("tag characters past U+FFFF") << QStringLiteral("a\U000E0001b\U000E0020") << "ab";
    QTest::addRow("Hangul fillers") << QStringLiteral("\u3164a\u115Fb\u1160c\uFFA0") << "abc";
    QTest::addRow("braille pattern blank") << QStringLiteral("a\u2800b\u2800") << "ab";
    QTest::addRow("variation selectors and the combining grapheme joiner")
        << QStringLiteral("a\uFE0Fb\u034Fc\U000E0100d\u180B") << "abcd";
    QTest::addRow("musical and shorthand controls past U+FFFF")
        << QStringLiteral("\U0001D173a\U0001D17Ab\U0001BCA0") << "ab";
    // Eight invisible characters in a row, single units and pairs mixed. A removal that stepped
    // over the character after each one it took out would leave some of them behind.
    QTest::addRow("one after another, each kind")
        << QStringLiteral("C\u3164\u2800\uFE0F\u034F\u115F\U000E0001\U0001D173\u200B8545")
        << "C8545";
    // Blanks and control characters are seen or acted on: they stay.
    QTest::addRow("blanks and control characters stay")
        << QStringLiteral(" \u00A0a\tb\u3000\x1B\u2028")
        << QStringLiteral(" \u00A0a\tb\u3000\x1B\u2028");
    // Marks drawn on a character, and format characters that are drawn, are seen.
    QTest::addRow("combining accents stay")
        << QStringLiteral("C90030600\u0301\u200B\u20DD") << QStringLiteral("C90030600\u0301\u20DD");
    QTest::addRow("drawn format characters stay")
        << QStringLiteral("\u0600C2040\uFFF9") << QStringLiteral("\u0600C2040\uFFF9");
    QTest::addRow("braille pattern with dots stays") << QStringLiteral("\u2801") << "\u2801";
    QTest::addRow("lone surrogate stays")
        << QString(QStringLiteral("a") + QChar(0xD800) + QChar(0x200B) + "b")
        << QString(QStringLiteral("a") + QChar(0xD800) + "b");
    // The emoji is a surrogate pair as well, and has to come through whole while the characters
    // around the text are removed.
    QTest::addRow("emoji and CJK stay")
        << QStringLiteral("\u200B电阻 😀\u200B") << QStringLiteral("电阻 😀");
}

void TestInvisibleCharacters::withoutInvisibleCharacters()
{
    QFETCH(QString, input);
    QFETCH(QString, expected);
    QCOMPARE(Corvane::withoutInvisibleCharacters(input), expected);
}

// More is written out here than withoutInvisibleCharacters() removes: control characters, the line
// separator and lone surrogates get a note as well, though the other function keeps them. Nothing
// is lost from the text, as each character replaced is named by its code point.
void TestInvisibleCharacters::writeOutInvisibleCharacters_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");

    QTest::addRow("part number") << "C2040"
                                 << "C2040";
    QTest::addRow("empty") << ""
                           << "";
    QTest::addRow("Hangul filler after") << QStringLiteral("C8545\u3164") << "C8545<U+3164>";
    QTest::addRow("braille pattern blank and variation selector around")
        << QStringLiteral("\u2800C8545\uFE0F") << "<U+2800>C8545<U+FE0F>";
    QTest::addRow("grapheme joiner inside, choseong filler after")
        << QStringLiteral("C85\u034F45\u115F") << "C85<U+034F>45<U+115F>";
    // Neighbours get a note each and are not merged into one.
    QTest::addRow("zero-width space and soft hyphen")
        << QStringLiteral("C0805\u200B\u00AD") << "C0805<U+200B><U+00AD>";
    // The pair becomes a single note with the full code point, five digits here. Going unit by
    // unit would give two notes naming surrogates.
    QTest::addRow("language tag past U+FFFF")
        << QStringLiteral("C8545\U000E0001") << "C8545<U+E0001>";
    QTest::addRow("musical control past U+FFFF")
        << QStringLiteral("\U0001D173C8545x") << "<U+1D173>C8545x";
    // Only the escape character is replaced. The "[2J" after it is ordinary text, and without the
    // escape a terminal prints it where it would otherwise clear the screen.
    QTest::addRow("terminal escape") << QStringLiteral("C2040\x1B[2J") << "C2040<U+001B>[2J";
    QTest::addRow("tab and line end")
        << QStringLiteral("C2040\tx\r\n") << "C2040<U+0009>x<U+000D><U+000A>";
    // A blank to Qt, yet written out, while the space and the no-break space in the last row stay
    // as they are.
    QTest::addRow("line separator") << QStringLiteral("C2040\u2028") << "C2040<U+2028>";
    // The '2' after it cannot complete a pair, so the surrogate is noted by its own value and the
    // digit is kept.
    QTest::addRow("lone surrogate")
        << QString(QStringLiteral("C") + QChar(0xD800) + "2040") << "C<U+D800>2040";
    // The end of this text is a backslash followed by the plain characters u001B, not an escape
    // character, so it must pass through unchanged.
    QTest::addRow("drawn characters stay")
        << QStringLiteral("C90030600\u0301 \u00A0电阻 😀\u2801 C:\\u001B")
        << QStringLiteral("C90030600\u0301 \u00A0电阻 😀\u2801 C:\\u001B");
}

void TestInvisibleCharacters::writeOutInvisibleCharacters()
{
    QFETCH(QString, input);
    QFETCH(QString, expected);
    QCOMPARE(Corvane::writeOutInvisibleCharacters(input), expected);
}

CORVANE_TEST_GUILESS_MAIN(TestInvisibleCharacters)
#include "tst_InvisibleCharacters.moc"
