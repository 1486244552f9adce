/*
 * Checks the text that the S-expression writer for LibrePCB files makes, and the free functions
 * that prepare its numbers, strings, names and UUIDs. The functions are tested by tables: a slot
 * ending in _data fills rows of input and expected text, and Qt Test runs the slot of the same
 * name once for each row. The writer itself is tested by comparing its text, first with nodes left
 * open, then with a header written twice, then while it discards its output. A comma-decimal
 * default locale is set before any of this runs.
 */
#include "export/librepcb/SExpressionWriter.h"
#include "support/LibrePcbLibraryChecker.h"
#include "support/SexprReader.h"
#include "support/TestSupport.h"

#include <QLocale>
#include <QRegularExpression>
#include <QTest>

using namespace Corvane;

class TestSExpressionWriter : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void numbers_data();
    void numbers();
    void quoting_data();
    void quoting();
    void elementNames_data();
    void elementNames();
    void circuitNames_data();
    void circuitNames();
    void identifiers();
    void fileIsOneLine();
    void elementHeader();
    void discardingWriterKeepsNothing();
};

void TestSExpressionWriter::initTestCase()
{
    // German writes the decimal sign as a comma, so a number formatted through the default locale
    // would come out as 2,54 and fail against 2.54.
    QLocale::setDefault(QLocale(QLocale::German));
}

void TestSExpressionWriter::numbers_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::addRow("2.54") << 2.54 << "2.54";
    QTest::addRow("10") << 10.0 << "10.0";
    QTest::addRow("-1.27") << -1.27 << "-1.27";
    // The sum is 0.30000000000000004 as a double; rounding to six decimals and dropping the
    // trailing zeros leaves 0.3.
    QTest::addRow("0.1 + 0.2") << 0.1 + 0.2 << "0.3";
    // Six decimals give 2.000000, and one digit has to stay after the point when the zeros are
    // dropped.
    QTest::addRow("2.0000004") << 2.0000004 << "2.0";
    QTest::addRow("1e-12") << 1e-12 << "0.0";
    QTest::addRow("0.0000004") << 0.0000004 << "0.0";
    // A negative value that rounds to zero keeps its sign, whereas the exact negative zero of the
    // next row loses it; both forms are fixed here.
    QTest::addRow("-0.0000004") << -0.0000004 << "-0.0";
    QTest::addRow("-0.0") << -0.0 << "0.0";
    QTest::addRow("123.4560001") << 123.4560001 << "123.456";
    // The value lies just above half of the sixth decimal, so it rounds up, while 0.0000004 above
    // rounds down to zero.
    QTest::addRow("rounded up") << 0.0000005000001 << "0.000001";
    QTest::addRow("large") << 123456.789 << "123456.789";
}

void TestSExpressionWriter::numbers()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(formatLibrePcbNumber(value), text);
}

void TestSExpressionWriter::quoting_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("quoted");
    QTest::addRow("empty") << ""
                           << "\"\"";
    // The input is two characters, a backslash and a quote. Each gets a backslash before it, which
    // makes six characters with the outer quotes.
    QTest::addRow("backslash and quote") << "\\\""
                                         << "\"\\\\\\\"\"";
    QTest::addRow("line feed") << "a\nb"
                               << "\"a\\nb\"";
    // Unlike the line feed, a tab and a carriage return go into the file as they are.
    QTest::addRow("tab and CR pass") << "a\tb\r"
                                     << "\"a\tb\r\"";
    QTest::addRow("parentheses and CJK") << "(电阻)"
                                         << "\"(电阻)\"";
}

void TestSExpressionWriter::quoting()
{
    QFETCH(QString, text);
    QFETCH(QString, quoted);
    QCOMPARE(quoteLibrePcbString(text), quoted);
    // The reader gets the text back.
    QList<Test::SexprNode> nodes;
    // This has to succeed before first() is called, because first() needs a list that is not
    // empty.
    QVERIFY(Test::parseSexpr(quoted, nodes));
    QCOMPARE(nodes.first().value, text);
}

void TestSExpressionWriter::elementNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("cleaned");
    // Outer blanks are trimmed and each parenthesis becomes an underscore.
    QTest::addRow("parentheses") << "  R_0603 (1608 Metric) "
                                 << "R_0603 _1608 Metric_";
    QTest::addRow("dots") << "..."
                          << "___";
    // Trimming leaves nothing here, so a fixed name takes its place.
    QTest::addRow("only blanks") << " \t  "
                                 << "Corvane";
    QTest::addRow("blank runs") << "a   b"
                                << "a b";
    QTest::addRow("CJK kept") << "电阻 10k"
                              << "电阻 10k";
    QTest::addRow("200 letters") << QString(200, QLatin1Char('x')) << QString(70, QLatin1Char('x'));
    // The input has 72 characters. The cut at 70 would end in the blank, which goes too, so 69 are
    // left.
    QTest::addRow("cut before a blank")
        << QString(69, QLatin1Char('x')) + " yz" << QString(69, QLatin1Char('x'));
    QTest::addRow("ampersand") << "R&D parts"
                               << "R_D parts";
}

void TestSExpressionWriter::elementNames()
{
    QFETCH(QString, name);
    QFETCH(QString, cleaned);
    QCOMPARE(cleanLibrePcbName(name), cleaned);
}

void TestSExpressionWriter::circuitNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("fallback");
    QTest::addColumn<QString>("cleaned");
    // Here parentheses are dropped, not replaced by underscores as in element names.
    QTest::addRow("parentheses") << "(PCINT19/OC2B/INT1)PD3"
                                 << ""
                                 << "PCINT19/OC2B/INT1PD3";
    QTest::addRow("blanks") << " A 1 "
                            << ""
                            << "A_1";
    // The circled digit is reduced to a plain 1; the micro sign has no ASCII form and is dropped.
    QTest::addRow("decomposed") << "µA①"
                                << ""
                                << "A1";
    // The fullwidth parentheses leave no allowed character, so the fallback is used, and it is
    // cleaned in the same way: " 7 " becomes 7.
    QTest::addRow("nothing left") << "（）"
                                  << " 7 "
                                  << "7";
    // When the fallback is cleaned away as well, a single underscore keeps the name from being
    // empty.
    QTest::addRow("nothing at all") << "~"
                                    << "~"
                                    << "_";
    QTest::addRow("long") << QString(40, QLatin1Char('n')) << "" << QString(32, QLatin1Char('n'));
    QTest::addRow("allowed signs") << "-_+/!?@#$"
                                   << ""
                                   << "-_+/!?@#$";
}

void TestSExpressionWriter::circuitNames()
{
    QFETCH(QString, name);
    QFETCH(QString, fallback);
    QFETCH(QString, cleaned);
    QCOMPARE(cleanLibrePcbCircuitName(name, fallback), cleaned);
}

void TestSExpressionWriter::identifiers()
{
    // A fixed result pins the derivation: any change in how kind and key are turned into a UUID
    // fails here, even if the new ids were still well formed.
    QCOMPARE(librePcbUuid("library", "abc"),
             QStringLiteral("aba0ed9e-9a8f-48cc-8d9b-02f1a70d15b1"));
    QVERIFY(librePcbUuid("pad", "x", 0) != librePcbUuid("pad", "x", -1));
    QCOMPARE(librePcbUuid("pad", "x", 3), librePcbUuid("pad", "x", 3));
    for (int i = 0; i < 200; ++i)
        QVERIFY(Test::isLibrePcbUuid(librePcbUuid("kind", QString::number(i * 7919), i)));
}

void TestSExpressionWriter::fileIsOneLine()
{
    QCOMPARE(SExpressionWriter("root").toText(), QStringLiteral("(root)\n"));
    SExpressionWriter writer("root");
    writer.closeNode(); // nothing open: nothing added
    writer.openNode("a").addToken("1").openNode("b").addString("x");
    // Nodes a and b are left open on purpose. toText() closes them, each with a blank before its
    // parenthesis, then closes the root without one and adds the line feed.
    QCOMPARE(writer.toText(), QStringLiteral("(root (a 1 (b \"x\" ) ))\n"));
    QCOMPARE(writer.openNodes(), 0);
}

void TestSExpressionWriter::elementHeader()
{
    SExpressionWriter writer;
    // The second header has to replace the first: the pattern below is anchored at both ends and
    // has no room for id1.
    writer.writeElementHeader("id1", "first", "d", "one", "Corvane");
    writer.writeElementHeader("id2", "name", "desc", "librepcb_symbol", QString());
    const QString text = writer.toText();
    // The creation time differs in each run, so only its form is matched. The null author of the
    // second call is expected as "Corvane".
    static const QRegularExpression header(QStringLiteral(
        "^\\(librepcb_symbol id2 \\(name \"name\" \\) \\(description \"desc\" \\) \\(keywords "
        "\"\" \\) \\(author \"Corvane\" \\) \\(version \"0.1\" \\) \\(created "
        "\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}Z \\) \\(deprecated false \\)\\)\\n$"));
    QVERIFY2(header.match(text).hasMatch(), qPrintable(text));
}

// A build asked only for its verdict follows the structure and makes no text; the writer it
// uses stays usable for structure (open nodes) and gives an empty file.
void TestSExpressionWriter::discardingWriterKeepsNothing()
{
    SExpressionWriter writer(QStringLiteral("root"));
    writer.setDiscarding(true);
    writer.writeElementHeader("id", "name", "desc", "librepcb_symbol", "Corvane");
    writer.openNode("a").addToken("1").addNumber(2.54).openNode("b").addString("x");
    // The root is not counted, so a and b make two, and the count is kept although no text is
    // made.
    QCOMPARE(writer.openNodes(), 2);
    writer.closeNode();
    QCOMPARE(writer.openNodes(), 1);
    QVERIFY(writer.toText().isEmpty());
    // toText() closes the node that was still open, even with no text to return.
    QCOMPARE(writer.openNodes(), 0);
    // The same calls on a writer that keeps its text give the whole file.
    writer.setDiscarding(false);
    // The header starts the document again with root as its head. Only the end of the text is
    // compared, which leaves out the creation time.
    writer.writeElementHeader("id", "name", "desc", "root", QString());
    writer.openNode("a").addToken("1").closeNode();
    QVERIFY(writer.toText().endsWith(QStringLiteral(" (deprecated false ) (a 1 ))\n")));
}

CORVANE_TEST_GUILESS_MAIN(TestSExpressionWriter)
#include "tst_SExpressionWriter.moc"
