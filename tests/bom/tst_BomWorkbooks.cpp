#include "bom/BomParser.h"
#include "bom/XlsxDocument.h"
#include "support/BomWorkbooks.h"
#include "support/InvisibleCharacterTexts.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace Corvane;
using namespace Corvane::Test;

namespace {

// How the BOM reader tells the user to store the formulas' results.
const QString kRecalculate =
    QStringLiteral("请在电子表格程序中重新计算全部公式后保存该工作簿 (LibreOffice: 数据 ▸ 计算 ▸ "
                   "无条件重新计算，即 Data ▸ Calculate ▸ Recalculate Hard)");

// The same BOM for either writer: part numbers on two sheets, padded, quoted, in lower case,
// repeated, beside number cells, headings and a package code.
const QByteArray kSheets = "[[\"BOM\", ["
                           "    [\"Designator\", \"Qty\", \"LCSC Part #\", \"Comment\"],"
                           "    [\"R1\", 2, \"C25744\", \"10k\"],"
                           "    [\"U1\", 1, \"  c2040  \", \"RP2040\"],"
                           "    [\"Q1\", 1, \"\\\"C8545\\\"\", 2040],"
                           "    [\"R2\", 3, \"C25744\", \"again\"],"
                           "    [\"C1\", 1, \"C0603\", \"package code\"],"
                           "    [\"U2\", 1, \"LCSC C46749\", \"not alone in its cell\"]]],"
                           " [\"Extra\", ["
                           "    [null, null, null],"
                           "    [null, \"C14663\", 1206],"
                           "    [\"C2040\", null, \"C131337\"]]]]";

} // namespace

// BOM workbooks written by real spreadsheet writers at test time.
class TestBomWorkbooks : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void readsWorkbook_data();
    void readsWorkbook();
    void fileThatIsNoWorkbookSaysWhy_data();
    void fileThatIsNoWorkbookSaysWhy();
    void unresolvedCellReadsNothing_data();
    void unresolvedCellReadsNothing();
    void sheetsOfOneNameAreEachRead();
    void formulaWithoutResultFromOpenpyxlReadsNothing();
    void storedFormulaResultsAreRead();
    void formulasThatGiveNoTextAreLeftOut_data();
    void formulasThatGiveNoTextAreLeftOut();
    void formulaFromXlsxwriterReadsNothing();
    void realWorkbookFormulas_data();
    void realWorkbookFormulas();
    void formulaNamingCells_data();
    void formulaNamingCells();
    void rowHandsOverTheCellsBeforeItsStop();
    void partNumbersBesideInvisibleCharacters_data();
    void partNumbersBesideInvisibleCharacters();
    void formulaJoiningAnInvisibleCharacter_data();
    void formulaJoiningAnInvisibleCharacter();

private:
    QTemporaryDir m_dir;
};

void TestBomWorkbooks::initTestCase()
{
    QVERIFY(m_dir.isValid());
}

void TestBomWorkbooks::readsWorkbook_data()
{
    QTest::addColumn<QString>("writer");
    QTest::addColumn<QString>("stringCells"); // how the writer stores text cells
    QTest::addRow("openpyxl") << QStringLiteral("openpyxl") << QStringLiteral("t=\"inlineStr\"");
    QTest::addRow("xlsxwriter") << QStringLiteral("xlsxwriter") << QStringLiteral("t=\"s\"");
}

void TestBomWorkbooks::readsWorkbook()
{
    QFETCH(QString, writer);
    QFETCH(QString, stringCells);

    const QString path = m_dir.filePath(writer + QStringLiteral(".xlsx"));
    const ChildRun written = writeWorkbook(writer, path, kSheets);
    if (workbookWriterMissing(written) && qEnvironmentVariable("CI") != QLatin1String("true"))
        QSKIP("the Python module is missing: run scripts/setup-debian.sh");
    QVERIFY2(written.finished && written.exitCode == 0, written.standardError.constData());

    // The writer really stored its text the way this case is about.
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"),
                {QStringLiteral("-p"), path, QStringLiteral("xl/worksheets/sheet1.xml")});
    QVERIFY(unzip.waitForFinished(30000));
    QVERIFY(QString::fromUtf8(unzip.readAllStandardOutput()).contains(stringCells));

    BomParser parser;
    QCOMPARE(parser.parse(path), (QStringList{"C25744", "C2040", "C8545", "C14663", "C131337"}));
}

void TestBomWorkbooks::fileThatIsNoWorkbookSaysWhy_data()
{
    // How the file is made: "writer" cuts a real writer's workbook at 60 % of its size, as an
    // interrupted download or copy leaves it; the others write `content` or `entries` as they
    // are. Expected: why it is no workbook, and the reason shown.
    using LoadFault = XlsxDocument::Problem::LoadFault;
    QTest::addColumn<QString>("make");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<LoadFault>("fault");
    QTest::addColumn<QString>("reason");

    const QString cutOff =
        QStringLiteral("文件不完整: 缺少 ZIP 压缩包末尾的目录，文件被截断或末尾已损坏");
    QTest::addRow("xlsxwriter workbook cut off")
        << "writer" << QByteArray() << "xlsx" << LoadFault::ZipCutOff << cutOff;
    QTest::addRow("a ZIP local header and nothing else")
        << "content" << QByteArray("PK\x03\x04 this is no workbook C2040\n") << "xlsx"
        << LoadFault::ZipCutOff << cutOff;
    QTest::addRow("empty file") << "content" << QByteArray() << "xlsx" << LoadFault::Empty
                                << QStringLiteral("文件是空的");
    QTest::addRow("CSV text named .xlsx")
        << "content" << QByteArray("Ref,LCSC\nU1,C2040\n") << "xlsx" << LoadFault::NotZip
        << QStringLiteral("它不是 ZIP 压缩包，而 .xlsx 工作簿都是");
    QTest::addRow("old binary workbook")
        << "content" << QByteArray::fromHex("d0cf11e0a1b11ae10000000000000000") + "C2040"
        << "xls" << LoadFault::LegacyBinary
        << QStringLiteral("它是旧的二进制 Excel 格式 (.xls)，无法读取；请另存为 .xlsx");
    QTest::addRow("ZIP of a text document")
        << "document" << QByteArray() << "xlsx" << LoadFault::NoWorkbookPart
        << QStringLiteral("压缩包中没有 xl/workbook.xml");
    QTest::addRow("workbook part that is no XML")
        << "workbook" << QByteArray("<workbook><sheets><sheet name=\"BOM\" r:id=\"rId1\"") << "xlsx"
        << LoadFault::PartUnreadable << QStringLiteral("xl/workbook.xml 无法读取: ");
    QTest::addRow("damaged relationships")
        << "relationships" << QByteArray("<Relationships><Relationship Id=\"rId1\" Target=")
        << "xlsx" << LoadFault::PartUnreadable
        << QStringLiteral("xl/_rels/workbook.xml.rels 无法读取: ");
}

// A file named as a workbook that is none, or that cannot be read as one, gives no part number
// and says why; it is never taken for a workbook without part numbers.
void TestBomWorkbooks::fileThatIsNoWorkbookSaysWhy()
{
    using LoadFault = XlsxDocument::Problem::LoadFault;
    QFETCH(QString, make);
    QFETCH(QByteArray, content);
    QFETCH(QString, suffix);
    QFETCH(LoadFault, fault);
    QFETCH(QString, reason);

    const QString path =
        m_dir.filePath(QStringLiteral("%1.%2").arg(QTest::currentDataTag(), suffix));
    const QByteArray workbookHead =
        "<workbook xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/"
        "relationships\"><sheets><sheet name=\"BOM\" r:id=\"rId1\"/></sheets></workbook>";
    if (make == QLatin1String("writer")) {
        const ChildRun written = writeWorkbook(QStringLiteral("xlsxwriter"), path, kSheets);
        if (workbookWriterMissing(written) && qEnvironmentVariable("CI") != QLatin1String("true"))
            QSKIP("the Python module is missing: run scripts/setup-debian.sh");
        QVERIFY2(written.finished && written.exitCode == 0, written.standardError.constData());
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.resize(file.size() * 6 / 10));
    } else if (make == QLatin1String("content")) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(content), content.size());
    } else if (make == QLatin1String("document")) {
        QVERIFY(writeZip(path, {{"[Content_Types].xml", "<Types/>"},
                                {"word/document.xml", "<document>C2040</document>"}}));
    } else if (make == QLatin1String("workbook")) {
        QVERIFY(writeZip(path, {{"xl/workbook.xml", content}}));
    } else {
        QVERIFY(
            writeZip(path, {{"xl/workbook.xml", workbookHead},
                            {"xl/_rels/workbook.xml.rels", content},
                            {"xl/worksheets/sheet1.xml", "<worksheet><sheetData/></worksheet>"}}));
    }

    QTest::ignoreMessage(
        QtWarningMsg, QRegularExpression(QStringLiteral("^BomParser: Failed to load Excel file")));
    BomParser parser;
    QVERIFY(parser.parse(path).isEmpty());
    QCOMPARE(parser.problem().kind, BomParser::ReadProblem::Kind::NotWorkbook);
    QCOMPARE(parser.problem().workbook.loadFault, fault);
    const QString text = BomParser::workbookProblemText(parser.problem());
    if (fault == LoadFault::PartUnreadable) {
        // The XML reader's reason follows.
        QVERIFY2(text.startsWith(reason) && text.size() > reason.size(), qPrintable(text));
    } else {
        QCOMPARE(text, reason);
    }
}

void TestBomWorkbooks::unresolvedCellReadsNothing_data()
{
    // A sound first sheet "Parts" (C25744), then "BOM" of three rows whose third text cell, B3,
    // cannot be resolved; `sharedStrings` empty: the workbook has no shared-strings part.
    using CellFault = XlsxDocument::Problem::CellFault;
    QTest::addColumn<QByteArray>("b3");
    QTest::addColumn<QByteArray>("sharedStrings");
    QTest::addColumn<CellFault>("fault");
    QTest::addColumn<QString>("reason");

    const QByteArray twoStrings = "<si><t>C2040</t></si><si><t>C8545</t></si>";
    QTest::addRow("index past the table")
        << QByteArray("<c r=\"B3\" t=\"s\"><v>2</v></c>") << twoStrings << CellFault::IndexPastTable
        << QStringLiteral("共享字符串索引 2 超出共享字符串表 (共 2 项)");
    QTest::addRow("index far past the table")
        << QByteArray("<c r=\"B3\" t=\"s\"><v>99999999999</v></c>") << twoStrings
        << CellFault::IndexPastTable
        << QStringLiteral("共享字符串索引 99999999999 超出共享字符串表 (共 2 项)");
    QTest::addRow("index that is no number")
        << QByteArray("<c r=\"B3\" t=\"s\"><v>x</v></c>") << twoStrings << CellFault::IndexInvalid
        << QStringLiteral("共享字符串索引 \"x\" 不是非负整数");
    QTest::addRow("negative index")
        << QByteArray("<c r=\"B3\" t=\"s\"><v>-1</v></c>") << twoStrings << CellFault::IndexInvalid
        << QStringLiteral("共享字符串索引 \"-1\" 不是非负整数");
    // A right-to-left override would turn the rest of the line around: it is shown escaped.
    QTest::addRow("index with a format character")
        << QByteArray("<c r=\"B3\" t=\"s\"><v>1\xE2\x80\xAE</v></c>") << twoStrings
        << CellFault::IndexInvalid << QStringLiteral("共享字符串索引 \"1\\u202E\" 不是非负整数");
    QTest::addRow("no shared-strings part")
        << QByteArray("<c r=\"B3\" t=\"s\"><v>0</v></c>") << QByteArray()
        << CellFault::NoSharedStrings
        << QStringLiteral("它引用共享字符串，但工作簿中没有共享字符串");
    // The index is digits only: what else it holds would make it name another string, or none.
    QTest::addRow("index with a space inside")
        << QByteArray("<c r=\"B3\" t=\"s\"><v>1 5</v></c>") << twoStrings << CellFault::IndexInvalid
        << QStringLiteral("共享字符串索引 \"1 5\" 不是非负整数");
    QTest::addRow("index with a plus sign")
        << QByteArray("<c r=\"B3\" t=\"s\"><v>+1</v></c>") << twoStrings << CellFault::IndexInvalid
        << QStringLiteral("共享字符串索引 \"+1\" 不是非负整数");
    // Read as the text around it, "1<x>5</x>" would be index 15, or 1 without the element.
    const QString element = QStringLiteral("它的值中含有元素 <x>，而单元格的值只能是文本");
    QTest::addRow("index with an element inside")
        << QByteArray("<c r=\"B3\" t=\"s\"><v>1<x>5</x></v></c>") << twoStrings
        << CellFault::ValueHasElement << element;
    QTest::addRow("index with an empty element inside")
        << QByteArray("<c r=\"B3\" t=\"s\"><v>1<x/></v></c>") << twoStrings
        << CellFault::ValueHasElement << element;
    QTest::addRow("text result with an element inside")
        << QByteArray("<c r=\"B3\" t=\"str\"><f>A1</f><v>C25<x>744</x></v></c>") << twoStrings
        << CellFault::ValueHasElement << element;
    QTest::addRow("inline string with an element inside")
        << QByteArray("<c r=\"B3\" t=\"inlineStr\"><is><t>C25744<x>1</x></t></is></c>")
        << QByteArray() << CellFault::ValueHasElement << element;
    QTest::addRow("number with an element inside")
        << QByteArray("<c r=\"B3\"><v>2<x>5</x></v></c>") << QByteArray()
        << CellFault::ValueHasElement << element;
    // A program that writes formulas without calculating them stores no result: the cell's
    // value is not in the file.
    const QString formula =
        QStringLiteral("它是可能给出元器件编号的公式，但文件中没有保存公式的结果；") + kRecalculate;
    QTest::addRow("formula with an empty value, as openpyxl writes it")
        << QByteArray("<c r=\"B3\"><f>\"C8545\"</f><v></v></c>") << twoStrings
        << CellFault::FormulaWithoutResult << formula;
    QTest::addRow("formula without a value")
        << QByteArray("<c r=\"B3\"><f>\"C8545\"</f></c>") << QByteArray()
        << CellFault::FormulaWithoutResult << formula;
    QTest::addRow("formula of a text result without a value")
        << QByteArray("<c r=\"B3\" t=\"str\"><f>\"C8545\"</f></c>") << twoStrings
        << CellFault::FormulaWithoutResult << formula;
    QTest::addRow("shared formula with a blank value")
        << QByteArray("<c r=\"B3\"><f t=\"shared\" si=\"0\"/><v> </v></c>") << twoStrings
        << CellFault::FormulaWithoutResult << formula;
    // In a workbook that asks to be calculated anew when opened (each row so tagged), a result
    // that is stored may be anything: xlsxwriter stores 0 for every formula it writes.
    const QString untrusted =
        QStringLiteral("它是可能给出元器件编号的公式，而工作簿要求在打开时重新"
                       "计算，因此文件中保存的结果不可信；") +
        kRecalculate;
    QTest::addRow("recalculated: text formula with 0 stored, as xlsxwriter writes it")
        << QByteArray("<c r=\"B3\"><f>\"C8545\"</f><v>0</v></c>") << twoStrings
        << CellFault::FormulaResultUntrusted << untrusted;
    QTest::addRow("recalculated: reference with a text result stored")
        << QByteArray("<c r=\"B3\" t=\"str\"><f>Parts!A1</f><v>C25744</v></c>") << twoStrings
        << CellFault::FormulaResultUntrusted << untrusted;
    QTest::addRow("recalculated: IF that may give a part number")
        << QByteArray("<c r=\"B3\"><f>IF(A3=\"Q1\",\"C8545\",0)</f><v>0</v></c>") << QByteArray()
        << CellFault::FormulaResultUntrusted << untrusted;
    QTest::addRow("recalculated: shared formula of unknown first cell")
        << QByteArray("<c r=\"B3\"><f t=\"shared\" si=\"4\"/><v>0</v></c>") << twoStrings
        << CellFault::FormulaResultUntrusted << untrusted;
    QTest::addRow("recalculated: formula with an empty value keeps its own reason")
        << QByteArray("<c r=\"B3\"><f>\"C8545\"</f><v></v></c>") << twoStrings
        << CellFault::FormulaWithoutResult << formula;
    // Without the mark, a stored result is the formula's own unless the formula cannot give it:
    // a number for a formula that gives only text is what a spreadsheet program that does not
    // calculate on loading keeps of xlsxwriter's 0.
    const auto notItsOwn = [](const char *value) {
        return QStringLiteral("它是可能给出元器件编号的公式，而文件中为它保存的结果 \"%1\" "
                              "不是这个公式能给出的值，不可能是它的结果；")
                   .arg(QLatin1String(value)) +
               kRecalculate;
    };
    QTest::addRow("number stored for a text")
        << QByteArray("<c r=\"B3\"><f>\"C8545\"</f><v>0</v></c>") << twoStrings
        << CellFault::FormulaResultNotItsOwn << notItsOwn("0");
    QTest::addRow("number stored for a joined text")
        << QByteArray("<c r=\"B3\" t=\"n\"><f>\"C\"&amp;8545</f><v>8545</v></c>") << twoStrings
        << CellFault::FormulaResultNotItsOwn << notItsOwn("8545");
    QTest::addRow("truth value stored for a text")
        << QByteArray("<c r=\"B3\" t=\"b\"><f>TRIM(\"C8545\")</f><v>0</v></c>") << twoStrings
        << CellFault::FormulaResultNotItsOwn << notItsOwn("0");
    QTest::addRow("error stored for a text")
        << QByteArray("<c r=\"B3\" t=\"e\"><f>\"C8545\"</f><v>#N/A</v></c>") << twoStrings
        << CellFault::FormulaResultNotItsOwn << notItsOwn("#N/A");
    // A formula that gives one text whatever the workbook holds has that text as its result.
    QTest::addRow("empty text stored for a text")
        << QByteArray("<c r=\"B3\" t=\"str\"><f>\"C8545\"</f><v></v></c>") << twoStrings
        << CellFault::FormulaResultNotItsOwn << notItsOwn("");
    QTest::addRow("another text stored for joined texts")
        << QByteArray("<c r=\"B3\" t=\"str\"><f>\"C\"&amp;\"8545\"</f><v>C2040</v></c>")
        << twoStrings << CellFault::FormulaResultNotItsOwn << notItsOwn("C2040");
    QTest::addRow("number stored for a cell that holds a part number")
        << QByteArray("<c r=\"B3\"><f>B2</f><v>0</v></c>") << twoStrings
        << CellFault::FormulaResultNotItsOwn << notItsOwn("0");
    // A text far longer than any that holds a part number (past XlsxDocument::MaxTextBytes),
    // however it is written: cut as it streams, and its cell named.
    const QString tooLong = QStringLiteral("它的文本长于 1 MiB，远长于任何含有元器件编号的文本");
    const QByteArray long_ = QByteArray(XlsxDocument::MaxTextBytes - 3, 'x') + "C2040";
    const QByteArray half = QByteArray(XlsxDocument::MaxTextBytes / 2 + 1, 'y');
    QTest::addRow("inline string past the bound")
        << "<c r=\"B3\" t=\"inlineStr\"><is><t>" + long_ + "</t></is></c>" << twoStrings
        << CellFault::TextTooLong << tooLong;
    QTest::addRow("shared string past the bound, strings after it read")
        << QByteArray("<c r=\"B3\" t=\"s\"><v>2</v></c>")
        << twoStrings + "<si><t>" + long_ + "</t></si><si><t>C25744</t></si>"
        << CellFault::TextTooLong << tooLong;
    QTest::addRow("runs of a shared string past the bound together")
        << QByteArray("<c r=\"B3\" t=\"s\"><v>2</v></c>")
        << twoStrings + "<si><r><t>" + half + "</t></r><r><t>" + half + "</t></r></si>"
        << CellFault::TextTooLong << tooLong;
    QTest::addRow("text result past the bound, in pieces between comments")
        << "<c r=\"B3\" t=\"str\"><f>A1</f><v>" + half + "<!-- -->" + half + "</v></c>"
        << twoStrings << CellFault::TextTooLong << tooLong;
    QTest::addRow("value in a CDATA section past the bound")
        << "<c r=\"B3\" t=\"str\"><v><![CDATA[" + long_ + "x]]></v></c>" << QByteArray()
        << CellFault::TextTooLong << tooLong;
    QTest::addRow("value past the bound with characters of three bytes")
        << "<c r=\"B3\" t=\"inlineStr\"><is><t>" +
               QString(XlsxDocument::MaxTextBytes / 3 + 2, QChar(0x4E00)).toUtf8() + "</t></is></c>"
        << QByteArray() << CellFault::TextTooLong << tooLong;
}

// A cell the reader cannot resolve stops the reading of the whole workbook, naming the sheet,
// the cell and the reason: no part number is taken, not even those of the sound sheet before.
void TestBomWorkbooks::unresolvedCellReadsNothing()
{
    using CellFault = XlsxDocument::Problem::CellFault;
    QFETCH(QByteArray, b3);
    QFETCH(QByteArray, sharedStrings);
    QFETCH(CellFault, fault);
    QFETCH(QString, reason);

    const bool strings = !sharedStrings.isEmpty();
    const auto text = [strings](const QByteArray &reference, int index, const QByteArray &inline_) {
        return strings ? "<c r=\"" + reference + "\" t=\"s\"><v>" + QByteArray::number(index) +
                             "</v></c>"
                       : "<c r=\"" + reference + "\" t=\"inlineStr\"><is><t>" + inline_ +
                             "</t></is></c>";
    };
    const QByteArray rows =
        "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Ref</t></is></c>"
        "<c r=\"B1\" t=\"inlineStr\"><is><t>LCSC</t></is></c></row>"
        "<row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><t>U1</t></is></c>" +
        text("B2", 0, "C2040") +
        "</row><row r=\"3\"><c r=\"A3\" t=\"inlineStr\"><is><t>Q1</t></is></c>" + b3 +
        "</row><row r=\"4\"><c r=\"A4\" t=\"inlineStr\"><is><t>R1</t></is></c>" +
        text("B4", 1, "C8545") + "</row>";
    const QString path = m_dir.filePath(QStringLiteral("unresolved.xlsx"));
    const bool recalculated =
        QString::fromLatin1(QTest::currentDataTag()).startsWith(QLatin1String("recalculated"));
    QVERIFY(writeWorkbookPackage(
        path,
        {{QStringLiteral("Parts"),
          "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>C25744</t></is></c></row>"},
         {QStringLiteral("BOM"), rows}},
        sharedStrings, 0, recalculated));

    BomParser parser;
    QVERIFY(parser.parse(path).isEmpty());
    QCOMPARE(parser.problem().kind, BomParser::ReadProblem::Kind::WorkbookUnreadable);
    const XlsxDocument::Problem &problem = parser.problem().workbook;
    QCOMPARE(problem.kind, XlsxDocument::Problem::Kind::UnresolvedCell);
    QCOMPARE(problem.sheet, QStringLiteral("BOM"));
    QCOMPARE(problem.cell, QStringLiteral("B3"));
    QCOMPARE(problem.place, qint64(3));
    QCOMPARE(problem.cellFault, fault);
    QCOMPARE(BomParser::workbookProblemText(parser.problem()),
             QStringLiteral("工作表 \"BOM\" (xl/worksheets/sheet2.xml) 单元格 B3 无法读取: ") +
                 reason);
}

// Sheets are found through the relationship the workbook gives each, not by name: two sheets
// of one name are both read, each its own. A text cell that keeps its text in <v> is read too.
void TestBomWorkbooks::sheetsOfOneNameAreEachRead()
{
    const QString path = m_dir.filePath(QStringLiteral("same-name.xlsx"));
    QVERIFY(writeWorkbookPackage(
        path,
        {{QStringLiteral("BOM"),
          "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>C2040</t></is></c></row>"},
         {QStringLiteral("BOM"), "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c>"
                                 "<c r=\"B1\" t=\"inlineStr\"><v>C14663</v></c></row>"},
         {QStringLiteral("Extra"),
          "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>C25744</t></is></c></row>"}},
        "<si><t>C8545</t></si>"));

    XlsxDocument document(path);
    QCOMPARE(document.sheetNames(), (QStringList{"BOM", "BOM", "Extra"}));
    BomParser parser;
    QCOMPARE(parser.parse(path), (QStringList{"C2040", "C8545", "C14663", "C25744"}));
    QCOMPARE(parser.problem().kind, BomParser::ReadProblem::Kind::None);
}

// openpyxl stores a formula without calculating it: half the part numbers of this BOM are
// formulas whose results are not in the file. None of the BOM is taken, and the first such
// cell is named.
void TestBomWorkbooks::formulaWithoutResultFromOpenpyxlReadsNothing()
{
    const QString path = m_dir.filePath(QStringLiteral("formulas.xlsx"));
    const ChildRun written = writeWorkbook(QStringLiteral("openpyxl"), path,
                                           "[[\"BOM\", [[\"Ref\", \"LCSC\"], [\"R1\", \"C25744\"], "
                                           "[\"U1\", \"=\\\"C8545\\\"\"], [\"U2\", \"C2040\"], "
                                           "[\"Q1\", \"=\\\"C14663\\\"\"]]]]");
    if (workbookWriterMissing(written) && qEnvironmentVariable("CI") != QLatin1String("true"))
        QSKIP("the Python module is missing: run scripts/setup-debian.sh");
    QVERIFY2(written.finished && written.exitCode == 0, written.standardError.constData());

    BomParser parser;
    QVERIFY(parser.parse(path).isEmpty());
    QCOMPARE(parser.problem().kind, BomParser::ReadProblem::Kind::WorkbookUnreadable);
    QCOMPARE(parser.problem().workbook.cellFault,
             XlsxDocument::Problem::CellFault::FormulaWithoutResult);
    QCOMPARE(parser.problem().workbook.cell, QStringLiteral("B3"));
}

// A formula whose result is stored is read as its result, an empty text result included, and
// a shared-string index may stand between blanks.
void TestBomWorkbooks::storedFormulaResultsAreRead()
{
    const QString path = m_dir.filePath(QStringLiteral("results.xlsx"));
    QVERIFY(
        writeWorkbookPackage(path,
                             {{QStringLiteral("BOM"),
                               "<row r=\"1\"><c r=\"A1\" t=\"str\"><f>\"C8545\"</f><v>C8545</v></c>"
                               "<c r=\"B1\" t=\"str\"><f>IF(A1=\"\",\"\",\"\")</f><v></v></c>"
                               "<c r=\"C1\" t=\"str\"><f>\"\"</f><v/></c>"
                               "<c r=\"D1\"><f>1+1</f><v>2</v></c>"
                               "<c r=\"E1\" t=\"s\"><f t=\"shared\" si=\"0\"/><v> 0 </v></c>"
                               "<c r=\"F1\" t=\"e\"><f>NA()</f><v>#N/A</v></c></row>"}},
                             "<si><t>C2040</t></si>"));
    BomParser parser;
    QCOMPARE(parser.parse(path), (QStringList{"C8545", "C2040"}));
    QCOMPARE(parser.problem().kind, BomParser::ReadProblem::Kind::None);
}

void TestBomWorkbooks::formulasThatGiveNoTextAreLeftOut_data()
{
    QTest::addColumn<bool>("recalculated");
    QTest::addColumn<QStringList>("parts");
    // Stored results of a workbook that does not ask to be calculated anew are read: the
    // stored C2040 of the text formula in D2 is a part (in the other workbook, D2 would stop
    // the reading).
    QTest::addRow("results stored") << false << QStringList{"C25744", "C2040", "C8545"};
    QTest::addRow("results to be recalculated") << true << QStringList{"C25744", "C8545"};
}

// A BOM of xlsxwriter's shape, hand-written: text in shared strings, every formula stored with
// the result 0. Formulas that certainly give no text (a quantity total, a line price, a check)
// cannot hold a part number: with results missing or not to be trusted they hold no value, and
// the BOM is read.
void TestBomWorkbooks::formulasThatGiveNoTextAreLeftOut()
{
    QFETCH(bool, recalculated);
    QFETCH(QStringList, parts);

    // Shared strings: 0 Ref, 1 Qty, 2 LCSC, 3 R1, 4 C25744, 5 U1, 6 C8545, 7 Total
    const QByteArray strings = "<si><t>Ref</t></si><si><t>Qty</t></si><si><t>LCSC</t></si>"
                               "<si><t>R1</t></si><si><t>C25744</t></si><si><t>U1</t></si>"
                               "<si><t>C8545</t></si><si><t>Total</t></si>";
    const QByteArray rows =
        "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c>"
        "<c r=\"C1\" t=\"s\"><v>2</v></c></row>"
        "<row r=\"2\"><c r=\"A2\" t=\"s\"><v>3</v></c><c r=\"B2\"><v>2</v></c>"
        "<c r=\"C2\" t=\"s\"><v>4</v></c>" +
        QByteArray(
            recalculated
                ? ""
                : "<c r=\"D2\" t=\"str\"><f>IF(B2&gt;1,C2,C3)&amp;\"\"</f><v>C2040</v></c>") +
        "<c r=\"E2\"><f t=\"shared\" ref=\"E2:E3\" si=\"0\">B2*0.05</f><v>0</v></c></row>"
        "<row r=\"3\"><c r=\"A3\" t=\"s\"><v>5</v></c><c r=\"B3\"><v>1</v></c>"
        "<c r=\"C3\" t=\"s\"><v>6</v></c>"
        "<c r=\"E3\"><f t=\"shared\" si=\"0\"/><v>0</v></c></row>"
        "<row r=\"4\"><c r=\"A4\" t=\"s\"><v>7</v></c><c r=\"B4\"><f>SUM(B2:B3)</f><v>0</v></c>"
        "<c r=\"C4\"><f>COUNTIF(C2:C3,\"C*\")</f><v>0</v></c>"
        "<c r=\"D4\" t=\"b\"><f>AND(B4&gt;0,ISTEXT(C2))</f><v>0</v></c>"
        "<c r=\"E4\"><f>_xlfn.IFERROR(ROUND(SUM(E2:E3),2),0)</f><v></v></c></row>";
    const QString path = m_dir.filePath(QStringLiteral("totals.xlsx"));
    QVERIFY(writeWorkbookPackage(path, {{QStringLiteral("BOM"), rows}}, strings, 0, recalculated));

    BomParser parser;
    QCOMPARE(parser.parse(path), parts);
    QCOMPARE(parser.problem().kind, BomParser::ReadProblem::Kind::None);
    if (!recalculated)
        return;
    // No result of a formula is handed over: each may be stale.
    XlsxDocument document(path);
    QVERIFY(document.selectSheet(QStringLiteral("BOM")));
    QVERIFY(!document.cellAt(4, 2).isValid());
    QVERIFY(!document.cellAt(3, 5).isValid());
    QCOMPARE(document.cellAt(2, 2), QVariant(2.0));
}

// xlsxwriter stores 0 as the result of every formula, and marks the workbook to be calculated
// when opened: the part number a formula gives is not in the file. None of the BOM is taken;
// the quantity total below does not stop it, the formula of a part does.
void TestBomWorkbooks::formulaFromXlsxwriterReadsNothing()
{
    const QString path = m_dir.filePath(QStringLiteral("xlsxwriter-formulas.xlsx"));
    const ChildRun written =
        writeWorkbook(QStringLiteral("xlsxwriter"), path,
                      "[[\"BOM\", [[\"Ref\", \"Qty\", \"LCSC\"], [\"R1\", 2, \"C25744\"], "
                      "[\"Total\", \"=SUM(B2:B2)\", null], [\"U1\", 1, \"=\\\"C8545\\\"\"]]]]");
    if (workbookWriterMissing(written) && qEnvironmentVariable("CI") != QLatin1String("true"))
        QSKIP("the Python module is missing: run scripts/setup-debian.sh");
    QVERIFY2(written.finished && written.exitCode == 0, written.standardError.constData());

    BomParser parser;
    QVERIFY(parser.parse(path).isEmpty());
    QCOMPARE(parser.problem().kind, BomParser::ReadProblem::Kind::WorkbookUnreadable);
    QCOMPARE(parser.problem().workbook.cellFault,
             XlsxDocument::Problem::CellFault::FormulaResultUntrusted);
    QCOMPARE(parser.problem().workbook.cell, QStringLiteral("C4"));
}

void TestBomWorkbooks::realWorkbookFormulas_data()
{
    // A BOM of four parts with a Date column (TODAY, NOW, DATE, EDATE) and below it, in a Note
    // column (E6 on), the formulas of one kind, written by a real writer. `savedAgain`: then
    // saved again without calculating, as LibreOffice with its default settings keeps the
    // results xlsxwriter stored (0) and drops the mark "calculate anew when opened". Expected:
    // the four parts, or the cell that stops the import and why.
    using CellFault = XlsxDocument::Problem::CellFault;
    QTest::addColumn<QString>("writer");
    QTest::addColumn<QStringList>("formulas");
    QTest::addColumn<bool>("savedAgain");
    QTest::addColumn<CellFault>("fault");

    const QStringList dates{"YEAR(D2)",
                            "MONTH(D2)",
                            "DAY(D2)",
                            "HOUR(D3)",
                            "WEEKDAY(D2,2)",
                            "EOMONTH(D2,0)",
                            "TIME(8,30,0)",
                            "_xlfn.DAYS(D3,D2)",
                            "NETWORKDAYS(D2,D5)",
                            "DATEVALUE(\"2024-05-31\")",
                            "TODAY()-D5"};
    const QStringList statistics{"_xlfn.STDEV.S(B2:B5)",
                                 "_xlfn.STDEV.P(B2:B5)",
                                 "_xlfn.VAR.S(B2:B5)",
                                 "_xlfn.MODE.SNGL(B2:B5)",
                                 "_xlfn.PERCENTILE.INC(B2:B5,0.9)",
                                 "_xlfn.RANK.EQ(B2,B2:B5)",
                                 "MEDIAN(B2:B5)",
                                 "NA()"};
    const QStringList totals{"SUM(B2:B5)",
                             "SUBTOTAL(109,B2:B5)",
                             "COUNTIFS(C2:C5,\"C*\",B2:B5,\">1\")",
                             "ROUND(AVERAGE(B2:B5),1)",
                             "SUMPRODUCT(B2:B5,B2:B5)",
                             "{=SUM(B2:B5*B2:B5)}",
                             "MATCH(\"C2040\",C2:C5,0)"};
    // Texts that cannot be a part number, whatever the cells they name hold.
    const QStringList labels{"IF(B2=\"\",\"\",B2*2)",
                             "IF(B2>2,\"bulk\",\"single\")",
                             "C2&\" x\"&B2",
                             "CONCATENATE(C3,\" x\",B3)",
                             "TEXT(C1,\"0\")",
                             "TEXT(B4,\"0\")",
                             "TEXT(D2,\"yyyy-mm-dd\")",
                             "\"Qty \"&B5"};
    const QStringList part{"\"C131337\""};
    for (const char *writer : {"xlsxwriter", "openpyxl"}) {
        const QString name = QString::fromLatin1(writer);
        QTest::addRow("%s: dates", writer) << name << dates << false << CellFault::None;
        QTest::addRow("%s: statistics and errors", writer)
            << name << statistics << false << CellFault::None;
        QTest::addRow("%s: totals and a numeric array", writer)
            << name << totals << false << CellFault::None;
        QTest::addRow("%s: labels", writer) << name << labels << false << CellFault::None;
        QTest::addRow("%s: a part number by formula", writer)
            << name << part << false
            << (name == QLatin1String("openpyxl") ? CellFault::FormulaWithoutResult
                                                  : CellFault::FormulaResultUntrusted);
    }
    QTest::addRow("xlsxwriter saved again: dates and labels")
        << "xlsxwriter" << dates + labels << true << CellFault::None;
    QTest::addRow("xlsxwriter saved again: a part number by formula")
        << "xlsxwriter" << labels.mid(0, 2) + part << true << CellFault::FormulaResultNotItsOwn;
}

// Real workbooks with formulas that cannot give a part number are read whole; one that may
// give a part number without its own result stored stops the import, naming its cell.
void TestBomWorkbooks::realWorkbookFormulas()
{
    using CellFault = XlsxDocument::Problem::CellFault;
    QFETCH(QString, writer);
    QFETCH(QStringList, formulas);
    QFETCH(bool, savedAgain);
    QFETCH(CellFault, fault);

    QByteArray sheet = "[[\"BOM\", [[\"Ref\", \"Qty\", \"LCSC\", \"Date\", \"Note\"],"
                       " [\"R1\", 2, \"C25744\", \"=TODAY()\", null],"
                       " [\"U1\", 1, \"C2040\", \"=NOW()\", null],"
                       " [\"Q1\", 3, \"C8545\", \"=DATE(2024,5,31)\", null],"
                       " [\"C1\", 4, \"C14663\", \"=EDATE(D4,1)\", null]";
    for (const QString &formula : std::as_const(formulas)) {
        const QString written =
            formula.startsWith(QLatin1Char('{')) ? formula : QStringLiteral("=") + formula;
        sheet += ", [null, null, null, null, \"" +
                 written.toUtf8().replace("\\", "\\\\").replace("\"", "\\\"") + "\"]";
    }
    sheet += "]]]";
    const QString path = m_dir.filePath(QStringLiteral("formulas-%1.xlsx").arg(writer));
    QFile::remove(path);
    const ChildRun written = writeWorkbook(writer, path, sheet);
    if (workbookWriterMissing(written) && qEnvironmentVariable("CI") != QLatin1String("true"))
        QSKIP("the Python module is missing: run scripts/setup-debian.sh");
    QVERIFY2(written.finished && written.exitCode == 0, written.standardError.constData());
    if (savedAgain)
        QVERIFY(dropRecalculationMark(path));

    BomParser parser;
    const QStringList parts = parser.parse(path);
    QCOMPARE(parser.problem().workbook.cellFault, fault);
    if (fault == CellFault::None) {
        QCOMPARE(parts, (QStringList{"C25744", "C2040", "C8545", "C14663"}));
        QCOMPARE(parser.problem().kind, BomParser::ReadProblem::Kind::None);
        return;
    }
    QVERIFY(parts.isEmpty());
    QCOMPARE(parser.problem().kind, BomParser::ReadProblem::Kind::WorkbookUnreadable);
    QCOMPARE(parser.problem().workbook.sheet, QStringLiteral("BOM"));
    QCOMPARE(parser.problem().workbook.cell,
             QStringLiteral("E%1").arg(6 + formulas.indexOf(QStringLiteral("\"C131337\""))));
}

void TestBomWorkbooks::formulaNamingCells_data()
{
    // Rows 2 and on of sheet "BOM" (row 1 holds C25744), in a workbook marked to be calculated
    // anew when opened, so that every formula's result is to be decided from its formula and
    // the cells it names. Expected: the parts read, or the cell that stops the import.
    QTest::addColumn<QByteArray>("rows");
    QTest::addColumn<QStringList>("parts");
    QTest::addColumn<QString>("stop");

    const auto text = [](const char *cell, const char *value) {
        return "<c r=\"" + QByteArray(cell) + "\" t=\"inlineStr\"><is><t>" + value +
               "</t></is></c>";
    };
    const auto number = [](const char *cell, const char *value) {
        return "<c r=\"" + QByteArray(cell) + "\"><v>" + value + "</v></c>";
    };
    const auto formula = [](const char *cell, const char *value) {
        return "<c r=\"" + QByteArray(cell) + "\"><f>" + value + "</f><v>0</v></c>";
    };
    const auto row = [](int r, const QByteArray &cells) {
        return "<row r=\"" + QByteArray::number(r) + "\">" + cells + "</row>";
    };
    QTest::addRow("TEXT of a number to the left")
        << row(2, text("A2", "C2040") + number("B2", "5") + formula("C2", "TEXT(B2,&quot;0&quot;)"))
        << QStringList{"C25744", "C2040"} << QString();
    QTest::addRow("TEXT of a number to the right")
        << row(2, formula("A2", "TEXT(C2,&quot;0&quot;)") + text("B2", "C2040") + number("C2", "5"))
        << QStringList{"C25744", "C2040"} << QString();
    QTest::addRow("TEXT of a part number to the right")
        << row(2,
               formula("A2", "TEXT(C2,&quot;0&quot;)") + text("B2", "C2040") + text("C2", "C8545"))
        << QStringList() << "A2";
    QTest::addRow("a part number cell above")
        << row(2, text("A2", "C2040")) + row(3, formula("A3", "A2")) << QStringList() << "A3";
    // A cell further down is not read yet: it may hold anything.
    QTest::addRow("a cell further down")
        << row(2, formula("A2", "TRIM(A3)")) + row(3, number("A3", "5")) << QStringList() << "A2";
    QTest::addRow("a label of a later formula in the row")
        << row(2, formula("A2", "TRIM(B2)") + formula("B2", "&quot;bulk &quot;&amp;C2") +
                      text("C2", "C2040"))
        << QStringList{"C25744", "C2040"} << QString();
    QTest::addRow("formulas naming each other")
        << row(2, formula("A2", "B2") + formula("B2", "A2")) << QStringList() << "A2";
    QTest::addRow("own sheet by name")
        << row(2, number("B2", "5") + formula("C2", "TEXT(BOM!B2,&quot;0&quot;)"))
        << QStringList{"C25744"} << QString();
    QTest::addRow("another sheet")
        << row(2, formula("C2", "TEXT(Parts!B2,&quot;0&quot;)")) << QStringList() << "C2";
    // A shared formula's cells move its relative references with them.
    QTest::addRow("shared formula moved onto a part number")
        << row(2, number("B2", "5") +
                      "<c r=\"C2\"><f t=\"shared\" ref=\"C2:C3\" si=\"0\">TEXT(B2,&quot;0&quot;)"
                      "</f><v>0</v></c>") +
               row(3, text("B3", "C8545") + "<c r=\"C3\"><f t=\"shared\" si=\"0\"/><v>0</v></c>")
        << QStringList() << "C3";
    QTest::addRow("shared formula over numbers")
        << row(2, number("B2", "5") +
                      "<c r=\"C2\"><f t=\"shared\" ref=\"C2:C3\" si=\"0\">TEXT(B2,&quot;0&quot;)"
                      "</f><v>0</v></c>") +
               row(3, number("B3", "6") + "<c r=\"C3\"><f t=\"shared\" si=\"0\"/><v>0</v></c>")
        << QStringList{"C25744"} << QString();
    // A total needs no stored result: one that names no string it could be is passed over, and
    // the rows after it are read.
    QTest::addRow("a total whose stored result names no string")
        << row(2, "<c r=\"B2\" t=\"s\"><f>SUM(B3:B9)</f><v>x</v></c>") + row(3, text("A3", "C2040"))
        << QStringList{"C25744", "C2040"} << QString();
    // Once the rows come out of order, what came before a cell is not known.
    QTest::addRow("rows out of order")
        << row(3, number("B3", "5")) + row(2, formula("C2", "TEXT(B1,&quot;0&quot;)"))
        << QStringList() << "C2";
}

// A formula's result is decided from the cells of its own sheet it names: a cell to its right
// in its row, or above it, as what it holds says; a cell below it, or of another sheet, may
// hold anything.
void TestBomWorkbooks::formulaNamingCells()
{
    QFETCH(QByteArray, rows);
    QFETCH(QStringList, parts);
    QFETCH(QString, stop);

    const QString path = m_dir.filePath(QStringLiteral("naming.xlsx"));
    QFile::remove(path);
    QVERIFY(writeWorkbookPackage(
        path,
        {{QStringLiteral("BOM"),
          "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>C25744</t></is></c></row>" + rows},
         {QStringLiteral("Parts"), QByteArray()}},
        {}, 0, true));
    BomParser parser;
    QCOMPARE(parser.parse(path), parts);
    QCOMPARE(parser.problem().workbook.cell, stop);
    if (!stop.isEmpty())
        QCOMPARE(parser.problem().workbook.cellFault,
                 XlsxDocument::Problem::CellFault::FormulaResultUntrusted);
}

// The cells of a row are handed over up to the formula that stops the reading, not past it,
// although the row is read to its end to decide its formulas.
void TestBomWorkbooks::rowHandsOverTheCellsBeforeItsStop()
{
    const QString path = m_dir.filePath(QStringLiteral("held.xlsx"));
    QVERIFY(writeWorkbookPackage(
        path,
        {{QStringLiteral("BOM"),
          "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>C25744</t></is></c></row>"
          "<row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><t>C2040</t></is></c>"
          "<c r=\"B2\"><f>TRIM(D2)</f><v>0</v></c><c r=\"C2\"><v>7</v></c>"
          "<c r=\"D2\" t=\"inlineStr\"><is><t>C8545</t></is></c></row>"}},
        {}, 0, true));
    XlsxDocument document(path);
    QVERIFY(document.selectSheet(QStringLiteral("BOM")));
    QCOMPARE(document.problem().kind, XlsxDocument::Problem::Kind::UnresolvedCell);
    QCOMPARE(document.problem().cell, QStringLiteral("B2"));
    QCOMPARE(document.problem().place, qint64(2));
    QCOMPARE(document.cellAt(1, 1), QVariant(QStringLiteral("C25744")));
    QCOMPARE(document.cellAt(2, 1), QVariant(QStringLiteral("C2040")));
    QVERIFY(!document.cellAt(2, 2).isValid());
    QVERIFY(!document.cellAt(2, 3).isValid());
    QVERIFY(!document.cellAt(2, 4).isValid());
}

// A cell with a part number beside, around or inside invisible format characters and blanks,
// as text pasted from a web page or a chat holds it, is read as that part number, whichever way
// the writer stores its text.
void TestBomWorkbooks::partNumbersBesideInvisibleCharacters_data()
{
    QTest::addColumn<QString>("writer");
    QTest::addColumn<QString>("suffix");
    QTest::addRow("openpyxl") << QStringLiteral("openpyxl") << QStringLiteral("xlsx");
    QTest::addRow("xlsxwriter") << QStringLiteral("xlsxwriter") << QStringLiteral("xlsx");
    // A workbook saved under the older suffix is read as the same workbook.
    QTest::addRow("openpyxl, named .xls") << QStringLiteral("openpyxl") << QStringLiteral("xls");
}

void TestBomWorkbooks::partNumbersBesideInvisibleCharacters()
{
    QFETCH(QString, writer);
    QFETCH(QString, suffix);

    QJsonArray rows{QJsonArray{"Case", "LCSC"}};
    for (const InvisibleCharacterText &text : invisibleCharacterTexts())
        rows.append(QJsonArray{QString::fromLatin1(text.name), text.text});
    const QString path = m_dir.filePath(writer + QStringLiteral("-invisible.") + suffix);
    const ChildRun written =
        writeWorkbook(writer, path, QJsonDocument(QJsonArray{QJsonArray{"BOM", rows}}).toJson());
    if (workbookWriterMissing(written) && qEnvironmentVariable("CI") != QLatin1String("true"))
        QSKIP("the Python module is missing: run scripts/setup-debian.sh");
    QVERIFY2(written.finished && written.exitCode == 0, written.standardError.constData());

    BomParser parser;
    QCOMPARE(parser.parse(path), partNumbersOfInvisibleCharacterTexts());
    QCOMPARE(parser.problem().kind, BomParser::ReadProblem::Kind::None);
}

// A formula that joins a part number and an invisible character may give a part number: its
// stored result is read where it can be trusted, and where the workbook asks to be calculated
// anew the BOM is refused naming the cell, not read without it.
void TestBomWorkbooks::formulaJoiningAnInvisibleCharacter_data()
{
    QTest::addColumn<bool>("recalculated");
    QTest::addRow("results kept") << false;
    QTest::addRow("calculated anew when opened") << true;
}

void TestBomWorkbooks::formulaJoiningAnInvisibleCharacter()
{
    QFETCH(bool, recalculated);

    const QString path = m_dir.filePath(QStringLiteral("joined-invisible.xlsx"));
    QVERIFY(writeWorkbookPackage(
        path,
        {{QStringLiteral("BOM"),
          QStringLiteral("<row r=\"1\"><c r=\"A1\" t=\"str\"><f>\"C8545\"&amp;\"\u200B\"</f>"
                         "<v>C8545\u200B</v></c><c r=\"B1\" t=\"inlineStr\"><is><t>C2040</t></is>"
                         "</c></row>")
              .toUtf8()}},
        {}, 0, recalculated));

    BomParser parser;
    if (!recalculated) {
        QCOMPARE(parser.parse(path), (QStringList{"C8545", "C2040"}));
        QCOMPARE(parser.problem().kind, BomParser::ReadProblem::Kind::None);
        return;
    }
    QVERIFY(parser.parse(path).isEmpty());
    QCOMPARE(parser.problem().kind, BomParser::ReadProblem::Kind::WorkbookUnreadable);
    QCOMPARE(parser.problem().workbook.cellFault,
             XlsxDocument::Problem::CellFault::FormulaResultUntrusted);
    QCOMPARE(parser.problem().workbook.cell, QStringLiteral("A1"));
}

CORVANE_TEST_GUILESS_MAIN(TestBomWorkbooks)
#include "tst_BomWorkbooks.moc"
