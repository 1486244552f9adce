/*
 * Pins down two functions that decide what counts as a part number, using tables of texts and
 * expected results. isValidComponentId() judges a text exactly as it stands and answers yes or no.
 * componentIdOfText() is more lenient: it looks past surrounding blanks and characters that draw
 * nothing, then returns the id with a capital C, or an empty string. The second table therefore
 * accepts some texts that the first refuses.
 */
#include "model/ComponentId.h"
#include "support/InvisibleCharacterTexts.h"
#include "support/TestSupport.h"

#include <QTest>

using namespace Corvane;

class TestComponentId : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs a test with the slot of the same name ending in _data and runs it once for
    // each row added there.
    void isValidComponentId_data();
    void isValidComponentId();
    void componentIdOfText_data();
    void componentIdOfText();
};

void TestComponentId::isValidComponentId_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<bool>("valid");

    QTest::addRow("four digits") << QStringLiteral("C2040") << true;
    QTest::addRow("lower-case c") << QStringLiteral("c2040") << true;
    QTest::addRow("many digits") << QStringLiteral("C2848306") << true;
    // Leading zeros alone do not make an id a package code.
    QTest::addRow("leading zeros") << QStringLiteral("C0001") << true;
    QTest::addRow("three digits") << QStringLiteral("C204") << false;
    QTest::addRow("empty") << QString() << false;
    QTest::addRow("bare C") << QStringLiteral("C") << false;
    // Nothing is trimmed here, so a blank or newline at either end refuses the text;
    // componentIdOfText() accepts the same padding.
    QTest::addRow("leading blank") << QStringLiteral(" C2040") << false;
    QTest::addRow("trailing blank") << QStringLiteral("C2040 ") << false;
    QTest::addRow("trailing newline") << QStringLiteral("C2040\n") << false;
    QTest::addRow("other letter") << QStringLiteral("D2040") << false;
    QTest::addRow("letter inside") << QStringLiteral("C20A40") << false;
    QTest::addRow("path step") << QStringLiteral("C2040/..") << false;
    QTest::addRow("two part numbers") << QStringLiteral("C2040C2041") << false;
    // Package sizes have the shape of an id and are refused by their exact digits, in either case
    // of the letter. One more digit, as in C04020, makes an ordinary id again.
    QTest::addRow("package C0402") << QStringLiteral("C0402") << false;
    QTest::addRow("package C0603") << QStringLiteral("C0603") << false;
    QTest::addRow("package c0805 lower") << QStringLiteral("c0805") << false;
    QTest::addRow("package C1206") << QStringLiteral("C1206") << false;
    QTest::addRow("package with more digits") << QStringLiteral("C04020") << true;
    // Only ASCII digits count; other digits must never end up in a folder name.
    QTest::addRow("full-width digits") << QStringLiteral("C２０４０") << false;
}

void TestComponentId::isValidComponentId()
{
    QFETCH(QString, id);
    QFETCH(bool, valid);
    // The namespace is needed: inside the class the bare name would find the test slot, which
    // hides the function.
    QCOMPARE(Corvane::isValidComponentId(id), valid);
}

void TestComponentId::componentIdOfText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("id"); // empty: no part number

    QTest::addRow("part number") << QStringLiteral("C2040") << QStringLiteral("C2040");
    QTest::addRow("lower case, blanks around")
        << QStringLiteral(" \tc2040\r\n") << QStringLiteral("C2040");
    QTest::addRow("empty") << QString() << QString();
    QTest::addRow("package code") << QStringLiteral(" C0805 ") << QString();
    QTest::addRow("blank inside") << QStringLiteral("C 2040") << QString();
    // The literal is split because a hex escape takes in every hex digit that follows, and C2040
    // consists of nothing else.
    QTest::addRow("control character before") << QStringLiteral("\x07"
                                                                "C2040")
                                              << QString();
    QTest::addRow("line separator after")
        << QStringLiteral("C2040\u2028") << QStringLiteral("C2040");
    // Ignoring the mark still leaves a blank between two ids, and neither is picked over the
    // other.
    QTest::addRow("two part numbers, a mark between")
        << QStringLiteral("C2040\u200B C8545") << QString();
    for (const Test::InvisibleCharacterText &text : Test::invisibleCharacterTexts())
        QTest::addRow("%s", text.name) << text.text << text.partNumber;
    // Each character that draws nothing, after the part number and between its C and digits.
    for (const char32_t invisible :
         {0x00AD,  0x034F,  0x061C,  0x115F,  0x1160,  0x17B4, 0x180E, 0x200B,
          0x202E,  0x2064,  0x2800,  0x3164,  0xFE0F,  0xFEFF, 0xFFA0, 0xFFF0,
          0x1BCA0, 0x1D173, 0x1D17A, 0xE0001, 0xE0100, 0xE0FFF}) {
        // Codes above U+FFFF, such as U+1BCA0, become two UTF-16 units, so these rows also catch a
        // check that looks at single QChars.
        const QString character = QString::fromUcs4(&invisible, 1);
        QTest::addRow("U+%04X after", uint(invisible))
            << QStringLiteral("C8545") + character << QStringLiteral("C8545");
        QTest::addRow("U+%04X inside", uint(invisible))
            << QStringLiteral("c") + character + QStringLiteral("8545 ") << QStringLiteral("C8545");
    }
    // A mark drawn on a character, and a format character that is drawn, are seen.
    for (const char32_t drawn :
         {0x0301, 0x0308, 0x0903, 0x20DD, 0x20E3, 0x1D165, 0x0600, 0xFFF9, 0x2801}) {
        // Without the mark C90030600 would be a valid id, so the mark alone causes the refusal.
        // U+2801 shows one dot, while its neighbour U+2800 in the list above is blank.
        const QString character = QString::fromUcs4(&drawn, 1);
        QTest::addRow("U+%04X after, drawn", uint(drawn))
            << QStringLiteral("C90030600") + character << QString();
        QTest::addRow("U+%04X inside, drawn", uint(drawn))
            << QStringLiteral("C9003") + character + QStringLiteral("0600") << QString();
    }
    // Invisible characters in between must not hide the accent from the check.
    QTest::addRow("combining accent past a variation selector and a zero-width space")
        << QStringLiteral("C90030600\uFE0F\u200B\u0301") << QString();
    // The package rule applies to what is left once the invisible characters are gone.
    QTest::addRow("package code with a Hangul filler and a braille pattern blank")
        << QStringLiteral("\u2800C1206\u3164") << QString();
    // Dropping the filler leaves "C85 45", and a visible blank inside still refuses the text.
    QTest::addRow("blank inside beside a Hangul filler")
        << QStringLiteral("C85\u3164 45") << QString();
}

void TestComponentId::componentIdOfText()
{
    QFETCH(QString, text);
    QFETCH(QString, id);
    // QString treats null and empty as equal, so the rows do not tell which of the two is
    // returned.
    QCOMPARE(Corvane::componentIdOfText(text), id);
}

CORVANE_TEST_GUILESS_MAIN(TestComponentId)
#include "tst_ComponentId.moc"
