/*
 * Checks the text helpers behind the KiCad writers: numbers with fixed decimals, lengths, general
 * numbers, quoted strings and symbol names. Tables fix the expected text for chosen values. The
 * number code is also compared with std::to_chars on many generated values, and the functions that
 * append a pair are compared with the ones that write a single number. Quoted text is checked by
 * parsing it back, so what counts there is the value read and not the exact escapes.
 */
#include "export/kicad/KicadFormat.h"
#include "support/SexprReader.h"
#include "support/TestSupport.h"

#include <QLocale>
#include <QRandomGenerator>
#include <QTest>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

using namespace Corvane;

// fixed() is tested from two sides: the table covers signs, NaN and infinity, and
// fixedAgreesWithToChars() covers rounding. The pair test takes its expected text from fixed() and
// length(), so it relies on their own tests.
class TestKicadFormat : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void fixed_data();
    void fixed();
    void fixedAgreesWithToChars();
    void pairs();
    void length_data();
    void length();
    void general_data();
    void general();
    void quotedReadsBackUnchanged_data();
    void quotedReadsBackUnchanged();
    void symbolName_data();
    void symbolName();
};

void TestKicadFormat::initTestCase()
{
    // Numbers must not follow the user's locale: a German one writes decimal commas.
    QLocale::setDefault(QLocale(QLocale::German));
}

void TestKicadFormat::fixed_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("text");
    QTest::addRow("two decimals") << 1.234 << 2 << "1.23";
    QTest::addRow("rounded up") << 2.5678 << 2 << "2.57";
    QTest::addRow("negative") << -12.5 << 2 << "-12.50";
    // A value that rounds to zero loses its minus sign, so -0.0000001, -0.0 and -0.004 all read
    // "0.00".
    QTest::addRow("tiny negative is zero") << -0.0000001 << 2 << "0.00";
    QTest::addRow("negative zero") << -0.0 << 2 << "0.00";
    QTest::addRow("rounds to negative zero") << -0.004 << 2 << "0.00";
    QTest::addRow("three decimals") << 0.254 << 3 << "0.254";
    QTest::addRow("angle") << 269.6 << 0 << "270";
    QTest::addRow("negative angle to zero") << -0.4 << 0 << "0";
    QTest::addRow("large, no grouping") << 123456.789 << 2 << "123456.79";
    // Values that are not finite are written as zero with the requested number of decimals, so the
    // output stays a readable number.
    QTest::addRow("not a number") << std::numeric_limits<double>::quiet_NaN() << 2 << "0.00";
    QTest::addRow("infinite") << std::numeric_limits<double>::infinity() << 3 << "0.000";
}

void TestKicadFormat::fixed()
{
    QFETCH(double, value);
    QFETCH(int, decimals);
    QFETCH(QString, text);
    QCOMPARE(KicadFormat::fixed(value, decimals), text);
}

void TestKicadFormat::fixedAgreesWithToChars()
{
    // Numbers take a short road unless they lie close to a half; every one must still read
    // as std::to_chars writes it, exact halves to the even digit (less the sign of a zero).
    QRandomGenerator random(20261212);
    for (int i = 0; i < 100000; ++i) {
        // Gives 0 to 6 decimals. The step is one unit of the last decimal, for example 0.01 for
        // two decimals.
        const int decimals = int(random.bounded(7));
        const double step = std::pow(10.0, -decimals);
        // Values on, near and between the halves of the last decimal.
        const double half = (double(random.bounded(2000000)) - 1000000.0 + 0.5) * step;
        // About a third of the values are a half, a third are its next double towards zero, and a
        // third are spread over ranges that grow with i up to 5e11 either side of zero. With two
        // decimals and a drawn 1000002, the half is (2 + 0.5) * 0.01 = 0.025.
        const double value = random.bounded(3) == 0 ? half
                             : random.bounded(2) == 0
                                 ? std::nextafter(half, 0.0)
                                 : (random.generateDouble() - 0.5) * std::pow(10.0, 1 + i % 12);
        // The longest text here has a sign, 12 digits, a point and 6 decimals, 20 characters in
        // all, so 64 are plenty. std::to_chars writes no terminating zero, which is why the length
        // is taken from result.ptr.
        char buffer[64];
        const std::to_chars_result result = std::to_chars(buffer, buffer + sizeof buffer, value,
                                                          std::chars_format::fixed, decimals);
        QString expected = QString::fromLatin1(buffer, result.ptr - buffer);
        // std::to_chars keeps the sign of a negative value that rounds to zero, as in "-0.00". The
        // sign is removed only when nothing but zeros and the point follow, so "-0.01" keeps it.
        if (expected.startsWith(QLatin1Char('-')) &&
            std::all_of(expected.cbegin() + 1, expected.cend(),
                        [](QChar c) { return c == QLatin1Char('0') || c == QLatin1Char('.'); }))
            expected.remove(0, 1);
        // Seventeen significant digits identify a double exactly, so the failure message is enough
        // to rebuild the value.
        QVERIFY2(KicadFormat::fixed(value, decimals) == expected,
                 qPrintable(QString::number(value, 'g', 17) + QLatin1Char(' ') +
                            QString::number(decimals)));
    }
}

void TestKicadFormat::pairs()
{
    // A point is written in one go; it must read as its two numbers with a blank between.
    const double values[] = {0.0,      -0.0,       1.0,        -1.239, 2.4999996,
                             0.000254, -0.0000004, 123456.789, 1e300,  qQNaN()};
    for (const double x : values) {
        for (const double y : values) {
            // The opening bracket shows that the function appends to the string and does not
            // replace what is already there.
            QString lengths = QStringLiteral("(");
            KicadFormat::appendLengthPair(lengths, x, y);
            QCOMPARE(lengths, QLatin1Char('(') + KicadFormat::length(x) + QLatin1Char(' ') +
                                  KicadFormat::length(y));
            QString fixed;
            KicadFormat::appendFixedPair(fixed, x, y, 2);
            QCOMPARE(fixed, KicadFormat::fixed(x, 2) + QLatin1Char(' ') + KicadFormat::fixed(y, 2));
        }
    }
}

void TestKicadFormat::length_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    // A length has at least two decimals and at most six. Zeros after the second decimal are
    // dropped, so 2.4999996 rounds to 2.500000 and reads "2.50", while 2.49999 keeps all its
    // digits.
    QTest::addRow("exact") << 2.0 << "2.00";
    // 3.937 units are 0.999998 mm: written as they are, not cut to 0.99.
    QTest::addRow("a 1.00 mm drill from a 1.9685 unit radius") << 2 * 1.9685 * 0.254 << "0.999998";
    QTest::addRow("rounded, not cut") << 2.49999 << "2.49999";
    QTest::addRow("to the nanometre") << 2.4999996 << "2.50";
    QTest::addRow("binary 0.29") << 0.29 << "0.29";
    QTest::addRow("binary 0.57") << 0.57 << "0.57";
    QTest::addRow("a 0.001 unit step") << 0.001 * 0.254 << "0.000254";
    QTest::addRow("negative") << -1.239 << "-1.239";
    QTest::addRow("negative exact") << -1.5 << "-1.50";
    QTest::addRow("negative zero") << -0.0 << "0.00";
    QTest::addRow("below half a nanometre") << -0.0000004 << "0.00";
    QTest::addRow("not finite") << qQNaN() << "0.00";
}

void TestKicadFormat::length()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(KicadFormat::length(value), text);
}

void TestKicadFormat::general_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::addRow("reference offset") << -2.016 << "-2.016";
    QTest::addRow("value offset") << 1.016 << "1.016";
    QTest::addRow("half") << 0.5 << "0.5";
    // Six significant digits, not six decimals: 1.23456789 becomes 1.23457. Very small and very
    // large values switch to an exponent of at least two digits, and trailing zeros go, so 3.0
    // reads "3".
    QTest::addRow("six digits") << 1.23456789 << "1.23457";
    QTest::addRow("small exponent") << 0.00001 << "1e-05";
    QTest::addRow("large exponent") << 1234567.0 << "1.23457e+06";
    QTest::addRow("negative zero") << -0.0 << "0";
    QTest::addRow("integer") << 3.0 << "3";
}

void TestKicadFormat::general()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(KicadFormat::general(value), text);
}

void TestKicadFormat::quotedReadsBackUnchanged_data()
{
    QTest::addColumn<QString>("text");
    QTest::addRow("plain") << "SOT-23";
    QTest::addRow("blank") << "A B";
    QTest::addRow("double quote") << "say \"hi\"";
    QTest::addRow("backslash") << "C:\\parts\\";
    // Left unescaped, the last backslash would escape the closing quote and the string would run
    // on into the text behind it.
    QTest::addRow("trailing backslash") << "end\\";
    QTest::addRow("parentheses") << "X) (pad \"1\" smd rect";
    QTest::addRow("line feed") << "first\nsecond";
    QTest::addRow("carriage return") << "a\r\nb";
    QTest::addRow("colon") << "lib:name";
    QTest::addRow("CJK") << QString::fromUtf8("电阻 10kΩ");
    QTest::addRow("empty") << "";
}

// A quoted text stays one string element when a KiCad-style reader reads it, with the
// original characters.
void TestKicadFormat::quotedReadsBackUnchanged()
{
    QFETCH(QString, text);
    // The (id 1) behind the quoted text shows whether the string ended in the right place: if it
    // ran on or stopped early, the child count or the id would be wrong.
    const QString document = "(property " + KicadFormat::quoted(text) + " (id 1))";
    QString error;
    const Test::SexprNode node = Test::parseSexprDocument(document, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(node.children.size(), 3);
    QCOMPARE(node.children.at(1).kind, Test::SexprNode::Kind::String);
    QCOMPARE(node.text(1), text);
    QCOMPARE(node.child("id")->text(1), QStringLiteral("1"));
    // The reader giving back the line feed is not enough: the written form must also stay on one
    // line, so a line feed has to be escaped.
    QVERIFY(!KicadFormat::quoted(text).contains('\n'));
}

void TestKicadFormat::symbolName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("legal");
    // Slashes, blanks, parentheses and CJK characters are kept. Colons, quotes, backslashes, angle
    // brackets and control characters each become one underscore, so different names can end up
    // the same: "a:b" and "a<b" would both give "a_b".
    QTest::addRow("unchanged") << "LM358(DR)/A B"
                               << "LM358(DR)/A B";
    QTest::addRow("colon") << "lib:part"
                           << "lib_part";
    QTest::addRow("quote and backslash") << "a\"b\\c"
                                         << "a_b_c";
    QTest::addRow("angle brackets") << "<x>"
                                    << "_x_";
    QTest::addRow("control characters") << "a\tb\nc"
                                        << "a_b_c";
    QTest::addRow("CJK") << QString::fromUtf8("稳压器") << QString::fromUtf8("稳压器");
}

void TestKicadFormat::symbolName()
{
    QFETCH(QString, name);
    QFETCH(QString, legal);
    QCOMPARE(KicadFormat::symbolName(name), legal);
}

CORVANE_TEST_GUILESS_MAIN(TestKicadFormat)
#include "tst_KicadFormat.moc"
