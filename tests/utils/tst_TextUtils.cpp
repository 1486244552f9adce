#include "support/TestSupport.h"
#include "utils/TextUtils.h"

#include <QLocale>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTest>

#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

using namespace Corvane;

namespace {

// Reads one double-quoted string the way KiCad's S-expression reader does: a backslash
// escapes the next character (\n, \r, \t name control characters), and a raw line break
// inside the quotes is an error. Returns the text and how many characters were consumed.
std::optional<QString> readQuotedString(const QString &source, int *consumed)
{
    // The source must begin at the opening quote. On each failure the result is empty and
    // `consumed` keeps its old value, so a caller may use it only after a success.
    if (!source.startsWith(QLatin1Char('"'))) {
        return std::nullopt;
    }
    QString text;
    for (int i = 1; i < source.size(); ++i) {
        const QChar c = source.at(i);
        // The count takes in both quotes: "Device_R" in quotes gives 10 for its 8 characters. An
        // escaped quote never gets here, as the backslash branch below has already stepped over
        // it.
        if (c == QLatin1Char('"')) {
            *consumed = i + 1;
            return text;
        }
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r')) {
            return std::nullopt;
        }
        if (c == QLatin1Char('\\')) {
            // Steps on to the escaped character. A backslash that ends the source has nothing to
            // escape, and without this check at() would read past the end.
            if (++i == source.size()) {
                return std::nullopt;
            }
            const QChar e = source.at(i);
            if (e == QLatin1Char('n')) {
                text += QLatin1Char('\n');
            } else if (e == QLatin1Char('r')) {
                text += QLatin1Char('\r');
            } else if (e == QLatin1Char('t')) {
                text += QLatin1Char('\t');
            } else {
                // Any other escaped character stands for itself, which is how an escaped quote or
                // backslash comes back as one character.
                text += e;
            }
            continue;
        }
        text += c;
    }
    // The source ran out before a closing quote.
    return std::nullopt;
}

// Exact equality that also tells 0.0 from -0.0, which == alone takes as equal. NaN equals nothing,
// so a NaN result fails against every expected value.
bool sameDouble(double a, double b)
{
    return a == b && std::signbit(a) == std::signbit(b);
}

} // namespace

class TestTextUtils : public QObject
{
    Q_OBJECT

private slots:
    // A comma-decimal locale must not leak into numbers or colours.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); }

    // The fast reader must agree with QString::toDouble on every text, numbers or not.
    void readDecimal_data()
    {
        QTest::addColumn<QString>("text");
        for (const char *text :
             {"1.5",
              "-.5",
              "+2",
              "5.",
              "1e-3",
              "-1E+3",
              " 7 ",
              "3984.7",
              "0",
              "-0",
              "inf",
              "nan",
              "1e999",
              "",
              "-",
              "+",
              "+-1",
              "--1",
              "1-2",
              "1,5",
              "0x10",
              "1.2.3",
              "abc",
              "1e",
              ".",
              "2pt",
              "12345678901234567890123456789012345678901234567890123456789012345"}) {
            // The text goes in as an argument because addRow takes a printf-style format as its
            // first parameter.
            QTest::addRow("%s", text) << QString::fromLatin1(text);
        }
        // Needs fromUtf8: each of these digits takes two bytes, which fromLatin1 would turn into
        // two unrelated characters.
        QTest::addRow("non-Latin digits") << QString::fromUtf8("١٢");
    }

    void readDecimal()
    {
        QFETCH(QString, text);
        bool ok = false;
        const double expected = text.toDouble(&ok);
        // No row reads as 42, so this value shows whether the reader wrote to its output.
        double value = 42.0;
        // The namespace is spelled out because inside this slot the bare name would find the slot
        // itself; the other tests named after their function do the same.
        QCOMPARE(Corvane::readDecimal(text, value), ok);
        // NaN is left out of the value check because it does not equal even itself; for it only
        // the returned flag counts.
        if (ok && !std::isnan(expected))
            QCOMPARE(value, expected);
        else if (!ok)
            QCOMPARE(value, 42.0); // untouched
    }

    // Plain decimals take a short road of their own; it must give the very same double as
    // the full reader, also where the last bit is a close call.
    void readDecimal_sameBits()
    {
        // The fixed seed gives the same texts in each run, so a failure can be repeated.
        QRandomGenerator random(20261212);
        // 9007199254740993 is 2^53 + 1, halfway between two neighbouring doubles, so it tests the
        // rounding of ties. -0 tests that the sign of zero survives.
        QStringList texts = {QStringLiteral("0.1"),
                             QStringLiteral("0.3"),
                             QStringLiteral("3989.626"),
                             QStringLiteral("-2985.976"),
                             QStringLiteral("999999999999999"),
                             QStringLiteral("0.000000000000001"),
                             QStringLiteral("9007199254740993"),
                             QStringLiteral("-0")};
        for (int i = 0; i < 20000; ++i) {
            QString text = random.bounded(4) == 0 ? QStringLiteral("-") : QString();
            const int digits = 1 + int(random.bounded(17));
            // Ranges from 0 to `digits`. With three digits, 0 gives a form like .407, 1 gives
            // 4.07, and 3 is never reached by the loop, so the text stays a whole number.
            const int point = int(random.bounded(digits + 1));
            for (int d = 0; d < digits; ++d) {
                if (d == point)
                    text += QLatin1Char('.');
                text += QLatin1Char(char('0' + random.bounded(10)));
            }
            texts.append(text);
        }
        for (const QString &text : std::as_const(texts)) {
            bool ok = false;
            const double expected = text.toDouble(&ok);
            double value = 42.0;
            QVERIFY2(Corvane::readDecimal(text, value) && ok, qPrintable(text));
            // Compares the bytes, since QCOMPARE allows doubles a small relative difference and
            // would let a wrong last bit pass.
            QVERIFY2(std::memcmp(&value, &expected, sizeof value) == 0, qPrintable(text));
        }
    }

    void convertToMm_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("expected");
        QTest::addColumn<QString>("warning");

        const double inf = std::numeric_limits<double>::infinity();
        QTest::addRow("100") << 100.0 << 25.4 << "";
        QTest::addRow("0.5") << 0.5 << 0.127 << "";
        QTest::addRow("zero") << 0.0 << 0.0 << "";
        QTest::addRow("negative") << -0.5 << -0.127 << "";
        // value × 0.254 would give 0.025400000000000002 here.
        QTest::addRow("0.1 in two steps") << 0.1 << 0.0254 << "";
        // 3935 × 0.254 is 999.49 and passes silently, while 3938 gives 1000.252 and warns. The
        // rows that warn about the range still expect the converted value, not a clamped one.
        QTest::addRow("just inside the range") << 3935.0 << 999.49 << "";
        QTest::addRow("3938") << 3938.0 << 1000.252
                              << "convertToMm: Converted value (1000.252mm) exceeds reasonable "
                                 "range, original value: 3938";
        QTest::addRow("-3938") << -3938.0 << -1000.252
                               << "convertToMm: Converted value (-1000.252mm) exceeds reasonable "
                                  "range, original value: -3938";
        // Expected is computed in the same two steps as the conversion, because the comparison is
        // exact and a rounded literal could differ in the last bit.
        QTest::addRow("huge") << 1e300 << 1e300 * 10 * 0.0254
                              << "convertToMm: Converted value (2.54e+299mm) exceeds reasonable "
                                 "range, original value: 1e+300";
        QTest::addRow("NaN") << std::numeric_limits<double>::quiet_NaN() << 0.0
                             << "convertToMm: Input is NaN, returning 0.0";
        QTest::addRow("infinity") << inf << 0.0 << "convertToMm: Input is infinite, returning 0.0";
        // The result is plain 0.0 here too: sameDouble would refuse -0.0.
        QTest::addRow("minus infinity")
            << -inf << 0.0 << "convertToMm: Input is infinite, returning 0.0";
    }

    void convertToMm()
    {
        QFETCH(double, value);
        QFETCH(double, expected);
        QFETCH(QString, warning);

        // Both calls must come before the conversion. The first fails the row on any convertToMm
        // warning; the second fails it if the exact message never arrives.
        if (warning.isEmpty()) {
            QTest::failOnWarning(QRegularExpression(QStringLiteral("convertToMm")));
        } else {
            QTest::ignoreMessage(QtWarningMsg, qPrintable(warning));
        }
        const double result = Corvane::convertToMm(value);
        // Seventeen significant digits tell any two doubles apart, so the message shows even a
        // difference in the last bit.
        QVERIFY2(sameDouble(result, expected), qPrintable(QStringLiteral("%1 gave %2, expected %3")
                                                              .arg(value, 0, 'g', 17)
                                                              .arg(result, 0, 'g', 17)
                                                              .arg(expected, 0, 'g', 17)));
    }

    void escapeSexprString_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");

        QTest::addRow("plain") << "Device_R"
                               << "Device_R";
        QTest::addRow("empty") << ""
                               << "";
        QTest::addRow("quote") << "3.3\" display"
                               << "3.3\\\" display";
        QTest::addRow("backslash") << "C:\\libs\\a"
                                   << "C:\\\\libs\\\\a";
        // Guards the order of escaping. If quotes were escaped first and backslashes doubled
        // afterwards, the quote would end up behind four backslashes, unescaped, and would close
        // the string early.
        QTest::addRow("backslash before quote") << "a\\\"b"
                                                << "a\\\\\\\"b";
        // Left single, this backslash would escape the closing quote and the string would run on
        // into the rest of the entry.
        QTest::addRow("trailing backslash") << "dir\\"
                                            << "dir\\\\";
        QTest::addRow("line feed") << "line 1\nline 2"
                                   << "line 1\\nline 2";
        QTest::addRow("carriage return and line feed") << "a\r\nb"
                                                       << "a\\r\\nb";
        QTest::addRow("tab stays") << "a\tb"
                                   << "a\tb";
        QTest::addRow("brackets and colon stay") << "lib:(x) ${KIPRJMOD}/a.pretty"
                                                 << "lib:(x) ${KIPRJMOD}/a.pretty";
        QTest::addRow("CJK stays")
            << QStringLiteral("电阻 \"10k\"") << QStringLiteral("电阻 \\\"10k\\\"");
    }

    void escapeSexprString()
    {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        const QString escaped = Corvane::escapeSexprString(input);
        QCOMPARE(escaped, expected);

        // Read back inside a library-table entry: the string ends where it should and
        // gives the original text.
        const QString entry = QStringLiteral("(lib (name \"%1\")(type \"KiCad\"))").arg(escaped);
        // The first quote in the entry is the one that opens the name, as nothing before it holds
        // a quote.
        const int start = entry.indexOf(QLatin1Char('"'));
        int consumed = 0;
        const std::optional<QString> read = readQuotedString(entry.mid(start), &consumed);
        QVERIFY2(read.has_value(), qPrintable(entry));
        QCOMPARE(*read, input);
        // What follows the consumed part must be the untouched rest of the entry; a string that
        // ended too early or too late would shift it.
        QCOMPARE(entry.mid(start + consumed), QStringLiteral(")(type \"KiCad\"))"));
    }

    void escapeControlCharacters_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");

        QTest::addRow("plain") << "C2040"
                               << "C2040";
        QTest::addRow("empty") << ""
                               << "";
        // A terminal title and a screen clear, as a hostile list line may hold them.
        QTest::addRow("terminal escapes") << QStringLiteral("\x1B]0;title\x07\x1B[2J")
                                          << QStringLiteral("\\u001B]0;title\\u0007\\u001B[2J");
        QTest::addRow("tab, line feed, carriage return by name") << "a\tb\nc\rd"
                                                                 << "a\\tb\\nc\\rd";
        // The NUL is appended as a QChar, since a plain C string would end there.
        QTest::addRow("NUL and DEL")
            << QString(QStringLiteral("a") + QChar(0) + QChar(0x7F)) << "a\\u0000\\u007F";
        QTest::addRow("C1 control sequence introducer")
            << QString(QChar(0x9B) + QStringLiteral("2J")) << "\\u009B2J";
        QTest::addRow("bidi override")
            << QString(QStringLiteral("cod") + QChar(0x202E) + "fdp.exe") << "cod\\u202Efdp.exe";
        QTest::addRow("line separator")
            << QString(QStringLiteral("a") + QChar(0x2028) + "b") << "a\\u2028b";
        // The two surrogates form one code point, U+E0001, which is written as a single escape
        // with eight digits rather than as two with four.
        QTest::addRow("tag character past U+FFFF")
            << QString(QStringLiteral("a") + QChar(0xDB40) + QChar(0xDC01)) << "a\\U000E0001";
        QTest::addRow("lone surrogate")
            << QString(QStringLiteral("a") + QChar(0xD800) + "b") << "a\\uD800b";
        // Backslashes are not doubled, so the output cannot be turned back into the input for
        // certain: this text looks just like an escaped ESC.
        QTest::addRow("backslashes of a path stay") << "C:\\BOM\\u001B.csv"
                                                    << "C:\\BOM\\u001B.csv";
        // The emoji is a surrogate pair as well, so a pair has to be judged by its whole code
        // point and not escaped merely for being one.
        QTest::addRow("CJK and emoji stay")
            << QStringLiteral("电阻 表 😀") << QStringLiteral("电阻 表 😀");
    }

    void escapeControlCharacters()
    {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QCOMPARE(Corvane::escapeControlCharacters(input), expected);
    }

    void escapeControlCharactersInLines_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");

        QTest::addRow("line ends stay") << "a\nb\n"
                                        << "a\nb\n";
        // Only the line feed is spared here; tab and carriage return are still escaped by name,
        // even at the end of a line.
        QTest::addRow("escapes in each line") << QStringLiteral("\nout\x1B[2J: 1\n\tC2040\r")
                                              << QStringLiteral("\nout\\u001B[2J: 1\n\\tC2040\\r");
        // Text that was escaped before can therefore pass through again without change.
        QTest::addRow("escaped text stays as it is") << "\\u001B[2J"
                                                     << "\\u001B[2J";
    }

    void escapeControlCharactersInLines()
    {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QCOMPARE(Corvane::escapeControlCharactersInLines(input), expected);
    }

    void colorFromString_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QColor>("expected");

        // Must equal the fallback in the test slot below, which passes its own copy to the
        // function.
        const QColor fallback(0x12, 0x34, 0x56);
        QTest::addRow("hex with hash") << "#00FF00" << QColor(0, 255, 0);
        QTest::addRow("hex without hash") << "FF0000" << QColor(255, 0, 0);
        QTest::addRow("lower-case hex without hash") << "880000" << QColor(0x88, 0, 0);
        QTest::addRow("short hex without hash") << "F00" << QColor(255, 0, 0);
        // With eight digits the first two are the alpha, so 80 is the opacity and FF0000 the
        // colour.
        QTest::addRow("alpha hex without hash") << "80FF0000" << QColor(255, 0, 0, 0x80);
        QTest::addRow("colour name") << "red" << QColor(255, 0, 0);
        QTest::addRow("colour name in mixed case") << "Navy" << QColor(0, 0, 128);
        QTest::addRow("empty") << "" << fallback;
        QTest::addRow("no colour") << "none" << fallback;
        QTest::addRow("bad hex with hash") << "#GG0000" << fallback;
        QTest::addRow("hash only") << "#" << fallback;
        QTest::addRow("blank") << " " << fallback;
    }

    void colorFromString()
    {
        QFETCH(QString, text);
        QFETCH(QColor, expected);
        const QColor fallback(0x12, 0x34, 0x56);
        const QColor result = Corvane::colorFromString(text, fallback);
        // Checked separately because an invalid QColor still returns a value from rgba().
        QVERIFY(result.isValid());
        // Comparing rgba takes in the alpha, without which the eight-digit row would look the same
        // as plain red.
        QCOMPARE(result.rgba(), expected.rgba());
    }
};

// The .moc include has to follow the class, because a Q_OBJECT class defined in a source file gets
// its meta-object code from there.
CORVANE_TEST_GUILESS_MAIN(TestTextUtils)
#include "tst_TextUtils.moc"
