/*
 * Tests the number texts of DecimalText twice over: tables with the exact text for chosen edge
 * cases, then thousands of generated values compared with what Qt writes for them. Both run under
 * a German default locale, set before the first test, so a decimal comma or a grouping mark would
 * show at once. Two helpers at the top give the comparison its two sides: Qt's text without the
 * sign of a zero, and the shortest text as the code under test appends it.
 */
#include "export/core/DecimalText.h"

#include <QLocale>
#include <QRandomGenerator>
#include <QTest>

#include <cmath>
#include <cstring>
#include <limits>

using namespace Corvane;

// Qt's own text of a fixed number, less the sign of a zero: what DecimalText::fixed stands for.
static QString qtFixed(double value, int decimals)
{
    QString text = QString::number(value, 'f', decimals);
    // The minus goes only when nothing but zeros and the point follow it: "-0.000" becomes
    // "0.000", while "-0.01" and "-inf" keep theirs.
    if (text.startsWith(QLatin1Char('-')) &&
        std::all_of(text.cbegin() + 1, text.cend(),
                    [](QChar c) { return c == QLatin1Char('0') || c == QLatin1Char('.'); }))
        text.remove(0, 1);
    return text;
}

static QByteArray shortest(double value)
{
    // The leading "x" shows that the number is appended: if the call replaced the text, cutting
    // off one character would take a digit from the result.
    QByteArray text("x");
    DecimalText::appendShortest(text, value);
    return text.mid(1);
}

class TestDecimalText : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void fixed_data();
    void fixed();
    void shortest_data();
    void shortest();
    void agreesWithQt();
};

void TestDecimalText::initTestCase()
{
    // Numbers must not follow the user's locale: a German one writes decimal commas.
    QLocale::setDefault(QLocale(QLocale::German));
}

void TestDecimalText::fixed_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("text");
    QTest::addRow("four decimals") << 1.23456 << 4 << "1.2346";
    QTest::addRow("negative") << -12.5 << 2 << "-12.50";
    QTest::addRow("tiny negative is zero") << -0.0000001 << 6 << "0.000000";
    QTest::addRow("negative zero") << -0.0 << 3 << "0.000";
    QTest::addRow("no decimals") << 269.6 << 0 << "270";
    // Exact halves go away from zero, as Qt rounds them.
    QTest::addRow("exact half up") << 0.125 << 2 << "0.13";
    QTest::addRow("exact half of a whole") << 2.5 << 0 << "3";
    QTest::addRow("exact negative half") << -0.375 << 2 << "-0.38";
    // The double nearest to 1.005 lies slightly below it, so this is no exact half and rounds
    // down.
    QTest::addRow("below a half in binary") << 1.005 << 2 << "1.00";
    QTest::addRow("mils to mm") << 0.254 * 3.937 << 6 << "0.999998";
    QTest::addRow("large, no grouping") << 1234567890.125 << 2 << "1234567890.13";
    QTest::addRow("not a number") << std::numeric_limits<double>::quiet_NaN() << 4 << "nan";
    QTest::addRow("infinite") << -std::numeric_limits<double>::infinity() << 6 << "-inf";
    QTest::addRow("more decimals than the short road") << 0.123456789 << 8 << "0.12345679";
}

void TestDecimalText::fixed()
{
    QFETCH(double, value);
    QFETCH(int, decimals);
    QFETCH(QString, text);
    QCOMPARE(DecimalText::fixed(value, decimals), text);
    // appendFixed must give the same digits as fixed and leave what already stands in the string.
    QString appended = QStringLiteral("(");
    DecimalText::appendFixed(appended, value, decimals);
    QCOMPARE(appended, QLatin1Char('(') + text);
}

void TestDecimalText::shortest_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QByteArray>("text");
    QTest::addRow("whole") << 120000.0 << QByteArray("120000");
    // "1e+05" has five characters and "100000" six. At equal length the decimal form wins:
    // "1200000" and "1.2e+06" both have seven.
    QTest::addRow("exponent shorter") << 100000.0 << QByteArray("1e+05");
    QTest::addRow("same length: decimal") << 1200000.0 << QByteArray("1200000");
    QTest::addRow("fraction") << -0.635 << QByteArray("-0.635");
    QTest::addRow("small, decimal") << 0.00015 << QByteArray("0.00015");
    QTest::addRow("small, exponent") << 0.0001 << QByteArray("1e-04");
    QTest::addRow("thousandth") << 0.001 << QByteArray("0.001");
    QTest::addRow("three exponent digits") << 1.5e-300 << QByteArray("1.5e-300");
    QTest::addRow("seventeen digits") << 1.0 / 3.0 << QByteArray("0.3333333333333333");
    QTest::addRow("zero") << 0.0 << QByteArray("0");
    QTest::addRow("negative zero") << -0.0 << QByteArray("0");
}

void TestDecimalText::shortest()
{
    QFETCH(double, value);
    QFETCH(QByteArray, text);
    // The leading colons choose the helper of this file; without them the name would mean the test
    // slot itself.
    QCOMPARE(::shortest(value), text);
}

void TestDecimalText::agreesWithQt()
{
    // The short road must give Qt's text for every value: numbers of every size, bit
    // patterns of every kind, values on, next to and between the halves of the last decimal.
    QRandomGenerator random(20261216);
    // The seed above is fixed, so a failing value comes back in the next run. The four kinds of
    // value take turns.
    for (int i = 0; i < 12000; ++i) {
        double value = 0;
        switch (i % 4) {
        case 0: {
            const quint64 bits = random.generate64();
            std::memcpy(&value, &bits, sizeof value);
            // Raw bits can also be an infinity or not a number; those are left to the table above.
            if (!std::isfinite(value))
                continue;
            break;
        }
        case 1:
            // From -0.5 to 0.5, times a power of ten from 1e-14 to 1e25.
            value = (random.generateDouble() - 0.5) * std::pow(10.0, int(random.bounded(40)) - 14);
            break;
        case 2: // a length in mm from EasyEDA's 10 mil units with four decimals
            value = (double(random.bounded(20000000)) - 10000000.0) * 0.254 / 1e4;
            break;
        default: {
            // A half of the last decimal: 12.5 / 10^2 = 0.125 is one at two decimals. Half of
            // these values then move to the next double towards zero, where rounding may go the
            // other way.
            const double half = (double(random.bounded(2000000)) - 1000000.0 + 0.5) /
                                std::pow(10.0, int(random.bounded(7)));
            value = random.bounded(2) == 0 ? half : std::nextafter(half, 0.0);
        }
        }
        for (int decimals = 0; decimals <= 6; ++decimals)
            QVERIFY2(DecimalText::fixed(value, decimals) == qtFixed(value, decimals),
                     qPrintable(QString::number(value, 'g', 17) + QLatin1Char(' ') +
                                QString::number(decimals)));
        QVERIFY2(::shortest(value) ==
                     QByteArray::number(value, 'g', QLocale::FloatingPointShortest),
                 qPrintable(QString::number(value, 'g', 17)));
    }
}

QTEST_APPLESS_MAIN(TestDecimalText)
#include "tst_DecimalText.moc"
