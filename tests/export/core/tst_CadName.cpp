/*
 * Compares sanitizeCadName with a table of names and their cleaned forms. The rows pin down which
 * characters turn into underscores, that the length stays the same up to 64 code units, and that
 * no name but the empty one becomes empty.
 */
#include "export/core/CadName.h"

#include <QTest>

using namespace Corvane;

class TestCadName : public QObject
{
    Q_OBJECT

private slots:
    void cleans_data();
    void cleans();
};

void TestCadName::cleans_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");

    // The hyphen stays, while each dot becomes an underscore.
    QTest::addRow("kept as it is") << "SOIC-8_3.9x4.9"
                                   << "SOIC-8_3_9x4_9";
    QTest::addRow("blanks and punctuation") << "R 0603 (1%)"
                                            << "R_0603__1__";
    QTest::addRow("case is kept") << "AbC"
                                  << "AbC";
    QTest::addRow("empty stays empty") << ""
                                       << "";
    QTest::addRow("only symbols never become empty") << "//"
                                                     << "__";
    QTest::addRow("Chinese") << QString::fromUtf8("电阻R") << "__R";
    QTest::addRow("outside the basic plane is two code units")
        << QString::fromUtf8("\xF0\x9F\x98\x80") << "__";
    QTest::addRow("cut to 64") << QString(70, QLatin1Char('a')) << QString(64, QLatin1Char('a'));
    // 63 letters and a pair of code units make 65; the cut leaves one half of the pair, which
    // gives one underscore.
    QTest::addRow("cut counts code units before cleaning")
        << QString(63, QLatin1Char('a')) + QString::fromUtf8("\xF0\x9F\x98\x80")
        << QString(63, QLatin1Char('a')) + QLatin1Char('_');
}

void TestCadName::cleans()
{
    QFETCH(QString, name);
    QFETCH(QString, expected);
    QCOMPARE(sanitizeCadName(name), expected);
}

QTEST_APPLESS_MAIN(TestCadName)
#include "tst_CadName.moc"
