#include "bom/BomParser.h"
#include "support/InvisibleCharacterTexts.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

#include <utility>

using namespace Corvane;

class TestBomParser : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void splitCsvLine_data();
    void splitCsvLine();
    void extractComponentIds_data();
    void extractComponentIds();
    void parseTextFile_data();
    void parseTextFile();
    void parseMissingFile();
    void unclosedQuoteNamesItsLine_data();
    void unclosedQuoteNamesItsLine();
    void tabSeparatedNamesItsLine_data();
    void tabSeparatedNamesItsLine();
    void parseUnsupportedSuffix_data();
    void parseUnsupportedSuffix();

private:
    QString writeFile(const QString &name, const QByteArray &content);
    QTemporaryDir m_dir;
};

void TestBomParser::init()
{
    QVERIFY(m_dir.isValid());
}

QString TestBomParser::writeFile(const QString &name, const QByteArray &content)
{
    const QString path = m_dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return {};
    file.write(content);
    return path;
}

void TestBomParser::splitCsvLine_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("fields");

    QTest::addRow("plain") << QStringLiteral("C2040,C1234,x") << QStringList{"C2040", "C1234", "x"};
    QTest::addRow("quoted field") << QStringLiteral("C2040,\"C1234\",x")
                                  << QStringList{"C2040", "C1234", "x"};
    QTest::addRow("comma inside quotes") << QStringLiteral("\"a,b\",c") << QStringList{"a,b", "c"};
    QTest::addRow("escaped quote")
        << QStringLiteral("\"say \"\"hi\"\"\",z") << QStringList{"say \"hi\"", "z"};
    QTest::addRow("triple quotes")
        << QStringLiteral("\"\"\"C2040\"\"\"") << QStringList{"\"C2040\""};
    QTest::addRow("empty record") << QString() << QStringList{QString()};
    QTest::addRow("empty fields") << QStringLiteral(",,") << QStringList{"", "", ""};
    QTest::addRow("semicolon is no separator")
        << QStringLiteral("C2040;C1234") << QStringList{"C2040;C1234"};
    QTest::addRow("tab is no separator")
        << QStringLiteral("C2040\tC1234") << QStringList{"C2040\tC1234"};
    QTest::addRow("joined lines") << QStringLiteral("\"a\nb\",c") << QStringList{"a\nb", "c"};
    QTest::addRow("unclosed quote") << QStringLiteral("\"a,b") << QStringList{"a,b"};
    // Only a quote at the start of a field opens one; elsewhere it is text.
    QTest::addRow("inch mark inside a field") << QStringLiteral("H1,Screw 1/4\" long,C8545")
                                              << QStringList{"H1", "Screw 1/4\" long", "C8545"};
    QTest::addRow("quote ending a field")
        << QStringLiteral("12\",C8545") << QStringList{"12\"", "C8545"};
    QTest::addRow("text after the closing quote")
        << QStringLiteral("\"a\"b,c") << QStringList{"ab", "c"};
    QTest::addRow("quoted field after an empty one")
        << QStringLiteral(",\"a,b\"") << QStringList{"", "a,b"};
}

void TestBomParser::splitCsvLine()
{
    QFETCH(QString, line);
    QFETCH(QStringList, fields);
    QCOMPARE(BomParser::splitCsvLine(line), fields);
}

void TestBomParser::extractComponentIds_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("ids");

    QTest::addRow("inside words, duplicates, package code")
        << QStringLiteral("ABC12345 then c2040 and C2040, also C0603")
        << QStringList{"C12345", "C2040"};
    QTest::addRow("all package codes any case")
        << QStringLiteral("C0402 c0603 C0805 c1206") << QStringList{};
    QTest::addRow("longer than a package code")
        << QStringLiteral("C04021") << QStringList{"C04021"};
    QTest::addRow("greedy digits") << QStringLiteral("C2040123x") << QStringList{"C2040123"};
    QTest::addRow("too short") << QStringLiteral("C204 C-2040") << QStringList{};
    QTest::addRow("order of first appearance")
        << QStringLiteral("C3000\nC1000;c3000\tC2000") << QStringList{"C3000", "C1000", "C2000"};
    QTest::addRow("full-width digits") << QStringLiteral("C２０４０") << QStringList{};
    QTest::addRow("empty") << QString() << QStringList{};
    // Free text is searched as it looks: an invisible character does not cut a part number.
    QTest::addRow("invisible characters inside and beside")
        << QStringLiteral("need C85\u200B45, \u200Ec2\u2060040\u200F and C\uFEFF25744\u200B")
        << QStringList{"C8545", "C2040", "C25744"};
    QTest::addRow("characters that draw nothing inside and beside")
        << QStringLiteral("R1 C85\u316445\u2800, U2 \uFE0Fc2\u034F040\u115F; "
                          "Q3 C25744\U000E0001\U0001D173")
        << QStringList{"C8545", "C2040", "C25744"};
    // A mark drawn on the last digit makes what is seen no part number, whatever stands between.
    QTest::addRow("combining accent on the last digit")
        << QStringLiteral("C90030600\u0301 C2040") << QStringList{"C2040"};
    QTest::addRow("combining marks past invisible characters")
        << QStringLiteral("C8545\u200B\u0308, C25744\uFE0F\u20E3, C14663\U0001D165, C2040")
        << QStringList{"C2040"};
    QTest::addRow("combining accent on the C or a digit inside")
        << QStringLiteral("C\u03012040 C85\u030145") << QStringList{};
    QTest::addRow("invisible marks after the last digit")
        << QStringLiteral("C8545\u034F C2040\uFE0F C25744\U000E0100")
        << QStringList{"C8545", "C2040", "C25744"};
}

void TestBomParser::extractComponentIds()
{
    QFETCH(QString, text);
    QFETCH(QStringList, ids);
    QCOMPARE(BomParser::extractComponentIds(text), ids);
}

void TestBomParser::parseTextFile_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("ids");

    QTest::addRow("csv with header")
        << "bom.csv"
        << QByteArray("Designator,Value,LCSC\nR1,10k,C25744\nC1,100n,\"c1525\"\nU1,MCU,C2040\n")
        << QStringList{"C25744", "C1525", "C2040"};
    QTest::addRow("upper-case suffix")
        << "BOM.CSV" << QByteArray("C2040,C1234,x\n") << QStringList{"C2040", "C1234"};
    QTest::addRow("txt one per line with blanks")
        << "list.txt" << QByteArray("  C2040  \n\nc1234\r\nC2040\n")
        << QStringList{"C2040", "C1234"};
    // A tab beside a part number is blank around it; one inside a field beside other words
    // separates nothing.
    QTest::addRow("tab after a part number")
        << "bom.csv" << QByteArray("C2040\t\nR1,\tC8545\t,x\n") << QStringList{"C2040", "C8545"};
    QTest::addRow("tab inside a description")
        << "bom.csv" << QByteArray("R1,Cap\t100n,C1525\n") << QStringList{"C1525"};
    QTest::addRow("semicolons and free words")
        << "bom.csv" << QByteArray("C2040;C1234\nLCSC C2040\nC0603\n") << QStringList{};
    QTest::addRow("quoted field over two lines")
        << "bom.csv" << QByteArray("R1,\"first\nsecond\",C2040\nR2,x,C1234\n")
        << QStringList{"C2040", "C1234"};
    QTest::addRow("part number in a multi-line field stays in its field")
        << "bom.csv" << QByteArray("\"C2040\nC1234\",C5000\n") << QStringList{"C5000"};
    QTest::addRow("triple quotes")
        << "bom.csv" << QByteArray("\"\"\"C2040\"\"\",x\n") << QStringList{"C2040"};
    // A quote inside an unquoted field opens nothing, so no later row is lost.
    QTest::addRow("inch marks among parts")
        << "bom.csv"
        << QByteArray("Ref,Desc,LCSC\nR1,10k,C25744\nH1,Screw 1/4\" long,C8545\n"
                      "H2,Spacer 3\",C14663\nU1,MCU,C2040\n")
        << QStringList{"C25744", "C8545", "C14663", "C2040"};
    QTest::addRow("utf-8 text around") << "bom.csv"
                                       << QByteArray("\xEF\xBB\xBF"
                                                     "C2040,电阻\n")
                                       << QStringList{"C2040"};
    QTest::addRow("empty file") << "empty.csv" << QByteArray() << QStringList{};
    // A BOM saved with CR line ends is as many records as it has rows, also in a quoted field
    // that goes on over a line end.
    QTest::addRow("csv with CR line ends")
        << "bom.csv" << QByteArray("Ref,LCSC\rR1,C25744\rR2,\"first\rsecond\",C8545\rU1,C2040\r")
        << QStringList{"C25744", "C8545", "C2040"};
    QTest::addRow("txt with CR line ends") << "list.txt" << QByteArray("C2040\rc1234\r\rC14663")
                                           << QStringList{"C2040", "C1234", "C14663"};
    QTest::addRow("csv with mixed line ends")
        << "bom.csv" << QByteArray("C1000,x\r\nC2000,y\rC3000,z\nC4000")
        << QStringList{"C1000", "C2000", "C3000", "C4000"};
    // Saved as "Unicode" by Windows programs: UTF-16 with a byte order mark, either byte order.
    const QString csv =
        QStringLiteral("位号,描述,LCSC\r\nR1,\"电阻\r\n10k\",C25744\r\nU1,MCU,c2040\r\n");
    for (const auto &[name, encoding] :
         {std::pair{"LE", QStringConverter::Utf16LE}, std::pair{"BE", QStringConverter::Utf16BE}}) {
        QStringEncoder encoder(encoding, QStringConverter::Flag::WriteBom);
        QTest::addRow("csv in UTF-16 %s", name)
            << "bom.csv" << QByteArray(encoder(csv)) << QStringList{"C25744", "C2040"};
        QStringEncoder listEncoder(encoding, QStringConverter::Flag::WriteBom);
        QTest::addRow("txt list in UTF-16 %s", name)
            << "list.txt" << QByteArray(listEncoder(QStringLiteral("C2040\r\nC8545\r\n")))
            << QStringList{"C2040", "C8545"};
    }
    // A cell or line with a part number beside, around or inside invisible format characters
    // and blanks is read as that part number, next to the plain one beside it; a quoted field
    // too, and a cell whose text has quotes around it. A file of them all in UTF-16 as well.
    QString allCells;
    for (const Test::InvisibleCharacterText &text : Test::invisibleCharacterTexts()) {
        QStringList read{"C2040"};
        if (!text.partNumber.isEmpty() && !read.contains(text.partNumber))
            read.prepend(text.partNumber);
        QTest::addRow("csv: %s", text.name)
            << "bom.csv" << QStringLiteral("Ref,LCSC,Other\nU1,%1,C2040\n").arg(text.text).toUtf8()
            << read;
        QTest::addRow("csv, quoted field: %s", text.name)
            << "bom.csv"
            << QStringLiteral("Ref,LCSC,Other\nU1,\"%1\",C2040\n").arg(text.text).toUtf8() << read;
        QTest::addRow("csv, quotes in the cell: %s", text.name)
            << "bom.csv"
            << QStringLiteral("Ref,LCSC,Other\nU1,\"\"\"%1\"\"\",C2040\n").arg(text.text).toUtf8()
            << read;
        QTest::addRow("txt: %s", text.name)
            << "list.txt" << QStringLiteral("%1\nC2040\n").arg(text.text).toUtf8() << read;
        allCells += QStringLiteral("%1,x\r\n").arg(text.text);
    }
    QStringEncoder utf16(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
    QTest::addRow("csv in UTF-16 LE: every text")
        << "bom.csv" << QByteArray(utf16(allCells)) << Test::partNumbersOfInvisibleCharacterTexts();
}

void TestBomParser::parseTextFile()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(QStringList, ids);

    const QString path = writeFile(name, content);
    QVERIFY(!path.isEmpty());
    BomParser parser;
    QCOMPARE(parser.parse(path), ids);
}

void TestBomParser::parseMissingFile()
{
    const QString path = m_dir.filePath(QStringLiteral("absent.csv"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^BomParser: File does not exist: "));
    BomParser parser;
    QVERIFY(parser.parse(path).isEmpty());
}

void TestBomParser::unclosedQuoteNamesItsLine_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("line");

    QTest::addRow("quote opened on line 2") << QByteArray("C1000\n\"x,C2000\nC3000\n") << 2;
    QTest::addRow("after blank lines") << QByteArray("C1000\n\n\nR1,\"C2000\n") << 4;
    // A record that closes its first quoted field and opens another on its second line.
    QTest::addRow("reopened inside a record") << QByteArray("C1000\nR1,\"a\nb\",\"x\nC3000\n") << 3;
    QTest::addRow("escaped quotes do not count")
        << QByteArray("\"say \"\"hi\"\"\",C1000\nC2000,\"\n") << 2;
    QTest::addRow("CR line ends") << QByteArray("C1000\rC2000\r\"x,C3000\rC4000\r") << 3;
}

// A field that no quote closes makes every later row part of it: the file gives nothing, and
// the parser names the line the quote opened on.
void TestBomParser::unclosedQuoteNamesItsLine()
{
    QFETCH(QByteArray, content);
    QFETCH(int, line);

    const QString path = writeFile(QStringLiteral("quote.csv"), content);
    QVERIFY(!path.isEmpty());
    QTest::ignoreMessage(
        QtWarningMsg,
        QRegularExpression(QStringLiteral("^BomParser: Unclosed quote opened on line %1 of .*quote"
                                          "\\.csv; no part number of the file was taken$")
                               .arg(line)));
    BomParser parser;
    QCOMPARE(parser.parse(path), QStringList());
    QCOMPARE(parser.problem().kind, BomParser::ReadProblem::Kind::UnclosedQuote);
    QCOMPARE(parser.problem().line, qint64(line));

    // The next parse starts afresh.
    QCOMPARE(parser.parse(writeFile(QStringLiteral("good.csv"), "C2040\n")), QStringList{"C2040"});
    QCOMPARE(parser.problem().kind, BomParser::ReadProblem::Kind::None);
}

void TestBomParser::tabSeparatedNamesItsLine_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("line");

    // What a spreadsheet program saves as "Unicode text": UTF-16 with tabs between fields.
    QStringEncoder utf16(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
    QTest::addRow("Unicode text") << "bom.txt"
                                  << QByteArray(utf16(QStringLiteral(
                                         "位号\t数量\tLCSC\r\nR1\t2\tC25744\r\nU1\t1\tC2040\r\n")))
                                  << 2;
    QTest::addRow("tab-delimited CSV")
        << "bom.csv" << QByteArray("Ref\tLCSC\nR1\tC25744\nU1\tC2040\n") << 2;
    // The parts standing alone are not taken either: the file is read whole or not at all.
    QTest::addRow("after a part number alone")
        << "bom.txt" << QByteArray("C8545\nU1\tC2040\t1\n") << 2;
    QTest::addRow("quoted first field") << "bom.txt" << QByteArray("\"R1\"\t2\tC25744\n") << 1;
}

// Tabs do not separate fields: a file that holds part numbers between tabs gives none, and the
// first line that holds one is named, rather than the file passing for one without parts.
void TestBomParser::tabSeparatedNamesItsLine()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(int, line);

    const QString path = writeFile(name, content);
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("^BomParser: Line %1 of .* holds a part "
                                                           "number between tabs")
                                                .arg(line)));
    BomParser parser;
    QVERIFY(parser.parse(path).isEmpty());
    QCOMPARE(parser.problem().kind, BomParser::ReadProblem::Kind::TabSeparated);
    QCOMPARE(parser.problem().line, qint64(line));
}

void TestBomParser::parseUnsupportedSuffix_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("suffix");

    QTest::addRow("tsv") << "bom.tsv"
                         << "tsv";
    QTest::addRow("no suffix") << "bom"
                               << "";
    QTest::addRow("upper-case json") << "BOM.JSON"
                                     << "json";
}

void TestBomParser::parseUnsupportedSuffix()
{
    QFETCH(QString, name);
    QFETCH(QString, suffix);

    const QString path = writeFile(name, "C2040\n");
    QVERIFY(!path.isEmpty());
    QTest::ignoreMessage(
        QtWarningMsg,
        qPrintable(QStringLiteral("BomParser: Unsupported file format: \"%1\"").arg(suffix)));
    BomParser parser;
    QVERIFY(parser.parse(path).isEmpty());
}

CORVANE_TEST_GUILESS_MAIN(TestBomParser)
#include "tst_BomParser.moc"
