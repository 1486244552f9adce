#include "bom/BomParser.h"
#include "bom/XlsxDocument.h"
#include "support/TestSupport.h"

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>

#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace Corvane;

namespace {

using Entries = QMap<QString, QByteArray>;

bool writeZip(const QString &path, const Entries &entries)
{
    QuaZip zip(path);
    if (!zip.open(QuaZip::mdCreate))
        return false;
    for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
        QuaZipFile file(&zip);
        if (!file.open(QIODevice::WriteOnly, QuaZipNewInfo(it.key())))
            return false;
        file.write(it.value());
        file.close();
        if (file.getZipError() != UNZ_OK)
            return false;
    }
    zip.close();
    return zip.getZipError() == UNZ_OK;
}

QByteArray sheetXml(const QByteArray &rows)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
           "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
           "<sheetData>" +
           rows + "</sheetData></worksheet>";
}

// A workbook of three sheets, "Parts", "Empty" and "More", the first two written in the
// package in an order unlike the workbook order.
Entries sampleWorkbook()
{
    Entries entries;
    entries.insert("[Content_Types].xml",
                   "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                   "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                   "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                   "</Types>");
    entries.insert(
        "xl/workbook.xml",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
        "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
        "<sheets>"
        "<sheet name=\"Parts\" sheetId=\"1\" r:id=\"rId2\"/>"
        "<sheet name=\"Empty\" sheetId=\"2\" r:id=\"rId3\"/>"
        "<sheet name=\"More\" sheetId=\"3\" r:id=\"rId1\"/>"
        "</sheets></workbook>");
    entries.insert(
        "xl/_rels/workbook.xml.rels",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" "
        "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
        "Target=\"worksheets/sheet3.xml\"/>"
        "<Relationship Id=\"rId2\" "
        "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
        "Target=\"/xl/worksheets/sheet1.xml\"/>"
        "<Relationship Id=\"rId3\" "
        "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
        "Target=\"worksheets/sheet2.xml\"/>"
        "<Relationship Id=\"rId4\" "
        "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
        "sharedStrings\" Target=\"sharedStrings.xml\"/>"
        "</Relationships>");
    entries.insert(
        "xl/sharedStrings.xml",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
        "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" count=\"4\">"
        "<si><t>LCSC</t></si>"
        "<si><t xml:space=\"preserve\"> C2040 </t></si>"
        "<si><r><rPr><b/></rPr><t>C12</t></r><r><t>34</t></r><rPh><t>x</t></rPh></si>"
        "<si><t>c5000</t></si>"
        "</sst>");
    // Parts: header in row 2, values from column B on; row 4 has cells without references.
    entries.insert("xl/worksheets/sheet1.xml",
                   sheetXml("<row r=\"2\"><c r=\"B2\" t=\"s\"><v>0</v></c>"
                            "<c r=\"C2\" t=\"inlineStr\"><is><t>Qty</t></is></c></row>"
                            "<row r=\"3\"><c r=\"B3\" t=\"s\"><v>1</v></c>"
                            "<c r=\"C3\"><v>10</v></c>"
                            "<c r=\"D3\" t=\"b\"><v>1</v></c></row>"
                            "<row r=\"4\"><c t=\"s\"><v>2</v></c><c t=\"str\"><f>A1</f>"
                            "<v>C7000</v></c></row>"
                            "<row r=\"6\"><c r=\"E6\" t=\"inlineStr\"><is><r><t>C3</t></r>"
                            "<r><t>000</t></r></is></c>"
                            "<c r=\"F6\" t=\"s\"><v>99</v></c></row>"));
    entries.insert("xl/worksheets/sheet2.xml", sheetXml(""));
    entries.insert("xl/worksheets/sheet3.xml",
                   sheetXml("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>3</v></c>"
                            "<c r=\"B1\" t=\"s\"><v>1</v></c></row>"));
    return entries;
}

} // namespace

class TestXlsxDocument : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void readsSheetsAndCells();
    void cellReference_data();
    void cellReference();
    void refusesBrokenFiles_data();
    void refusesBrokenFiles();
    void refusesOversizedEntry();
    void readsASheetAsLargeAsASpreadsheetHolds();
    void readsEveryRowOfALongBom();
    void refusesASheetPastTheBounds_data();
    void refusesASheetPastTheBounds();
    void bomParserReadsWorkbook();
    void bomParserRefusesBinaryWorkbook();

private:
    QString path(const QString &name) const { return m_dir.filePath(name); }
    QTemporaryDir m_dir;
};

void TestXlsxDocument::init()
{
    QVERIFY(m_dir.isValid());
}

void TestXlsxDocument::readsSheetsAndCells()
{
    const QString file = path("bom.xlsx");
    QVERIFY(writeZip(file, sampleWorkbook()));

    XlsxDocument document(file);
    QVERIFY(document.isLoadPackage());
    QCOMPARE(document.sheetNames(), (QStringList{"Parts", "Empty", "More"}));

    QVERIFY(document.selectSheet("Parts"));
    const XlsxDocument::CellRange range = document.dimension();
    QVERIFY(range.isValid());
    QCOMPARE(range.firstRow, 2);
    QCOMPARE(range.lastRow, 6);
    QCOMPARE(range.firstColumn, 1);
    QCOMPARE(range.lastColumn, 5);

    QCOMPARE(document.cellAt(2, 2), QVariant(QStringLiteral("LCSC")));
    QCOMPARE(document.cellAt(2, 3), QVariant(QStringLiteral("Qty")));
    QCOMPARE(document.cellAt(3, 2), QVariant(QStringLiteral(" C2040 ")));
    QCOMPARE(document.cellAt(3, 3).toString(), QStringLiteral("10"));
    QCOMPARE(document.cellAt(3, 4), QVariant(true));
    QCOMPARE(document.cellAt(4, 1), QVariant(QStringLiteral("C1234"))); // rich text, no phonetic
    QCOMPARE(document.cellAt(4, 2), QVariant(QStringLiteral("C7000")));
    QCOMPARE(document.cellAt(6, 5), QVariant(QStringLiteral("C3000")));
    QVERIFY(!document.cellAt(6, 6).isValid()); // shared string index out of range
    QVERIFY(!document.cellAt(5, 1).isValid());
    QVERIFY(!document.cellAt(1, 1).isValid());

    QVERIFY(document.selectSheet("Empty"));
    QVERIFY(!document.dimension().isValid());
    QVERIFY(!document.cellAt(2, 2).isValid());

    QVERIFY(document.selectSheet("More"));
    QCOMPARE(document.cellAt(1, 1), QVariant(QStringLiteral("c5000")));
    QVERIFY(!document.selectSheet("Missing"));
}

void TestXlsxDocument::cellReference_data()
{
    QTest::addColumn<QString>("reference");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");

    QTest::addRow("A1") << "A1" << true << 1 << 1;
    QTest::addRow("B12") << "B12" << true << 12 << 2;
    QTest::addRow("AA3") << "AA3" << true << 3 << 27;
    QTest::addRow("XFD1048576") << "XFD1048576" << true << 1048576 << 16384;
    QTest::addRow("lower case") << "c7" << true << 7 << 3;
    QTest::addRow("no row") << "B" << false << 0 << 0;
    QTest::addRow("no column") << "12" << false << 0 << 0;
    QTest::addRow("row zero") << "A0" << false << 0 << 0;
    QTest::addRow("four letters") << "ABCD1" << false << 0 << 0;
    QTest::addRow("huge row") << "A99999999999" << false << 0 << 0;
    QTest::addRow("trailing junk") << "A1x" << false << 0 << 0;
    QTest::addRow("empty") << "" << false << 0 << 0;
}

void TestXlsxDocument::cellReference()
{
    QFETCH(QString, reference);
    QFETCH(bool, valid);
    QFETCH(int, row);
    QFETCH(int, column);

    int r = 0;
    int c = 0;
    QCOMPARE(XlsxDocument::parseCellReference(reference, &r, &c), valid);
    if (valid) {
        QCOMPARE(r, row);
        QCOMPARE(c, column);
    }
}

void TestXlsxDocument::refusesBrokenFiles_data()
{
    QTest::addColumn<QByteArray>("content");

    QByteArray truncated;
    {
        const QString file = path("whole.xlsx");
        if (writeZip(file, sampleWorkbook())) {
            QFile whole(file);
            if (whole.open(QIODevice::ReadOnly))
                truncated = whole.read(whole.size() / 2);
        }
    }
    QTest::addRow("not a zip") << QByteArray("Designator,LCSC\nR1,C2040\n");
    QTest::addRow("empty file") << QByteArray();
    QTest::addRow("truncated zip") << truncated;
    QTest::addRow("old binary workbook")
        << QByteArray::fromHex("d0cf11e0a1b11ae1000000000000000000000000000000003e000300feff");
}

void TestXlsxDocument::refusesBrokenFiles()
{
    QFETCH(QByteArray, content);
    const QString file = path("broken.xlsx");
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write(content);
    out.close();

    XlsxDocument document(file);
    QVERIFY(!document.isLoadPackage());
    QVERIFY(document.sheetNames().isEmpty());
    QVERIFY(!document.dimension().isValid());
}

void TestXlsxDocument::refusesOversizedEntry()
{
    // A well-compressible sheet just over the entry limit is never inflated in full.
    Entries entries = sampleWorkbook();
    entries.insert("xl/workbook.xml", entries.value("xl/workbook.xml") +
                                          QByteArray(int(XlsxDocument::MaxEntrySize), ' '));
    const QString file = path("huge.xlsx");
    QVERIFY(writeZip(file, entries));

    XlsxDocument document(file);
    QVERIFY(!document.isLoadPackage());
}

void TestXlsxDocument::readsASheetAsLargeAsASpreadsheetHolds()
{
    // The last column (XFD) and the last row a spreadsheet program has are read.
    Entries entries = sampleWorkbook();
    const QByteArray lastRow = QByteArray::number(XlsxDocument::MaxRows);
    entries.insert("xl/worksheets/sheet3.xml",
                   sheetXml("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>3</v></c>"
                            "<c r=\"XFD1\" t=\"s\"><v>1</v></c></row>"
                            "<row r=\"" +
                            lastRow + "\"><c r=\"A" + lastRow + "\" t=\"s\"><v>1</v></c></row>"));
    const QString file = path("wide.xlsx");
    QVERIFY(writeZip(file, entries));

    XlsxDocument document(file);
    QVERIFY(document.isLoadPackage());
    QVERIFY(document.selectSheet("More"));
    QVERIFY(!document.sheetCut());
    const XlsxDocument::CellRange range = document.dimension();
    QCOMPARE(range.lastRow, XlsxDocument::MaxRows);
    QCOMPARE(range.lastColumn, XlsxDocument::MaxColumns);
}

void TestXlsxDocument::readsEveryRowOfALongBom()
{
    // 120,001 rows, a part in each and another part on the last: all of them are read.
    QByteArray rows;
    rows.reserve(120001 * 48);
    for (int row = 1; row <= 120000; ++row) {
        const QByteArray r = QByteArray::number(row);
        rows += "<row r=\"" + r + "\"><c r=\"A" + r +
                "\" t=\"inlineStr\"><is><t>C25744</t></is></c></row>";
    }
    rows += "<row r=\"120001\"><c r=\"B120001\" t=\"inlineStr\"><is><t>C131337</t></is></c></row>";
    Entries entries = sampleWorkbook();
    entries.insert("xl/worksheets/sheet3.xml", sheetXml(rows));
    const QString file = path("long.xlsx");
    QVERIFY(writeZip(file, entries));

    BomParser parser;
    QCOMPARE(parser.parse(file),
             (QStringList{"C2040", "C1234", "C7000", "C3000", "C25744", "C131337"}));
    QCOMPARE(parser.problem().kind, BomParser::ReadProblem::Kind::None);
}

void TestXlsxDocument::refusesASheetPastTheBounds_data()
{
    QTest::addColumn<QByteArray>("rows");
    const QByteArray pastRow = QByteArray::number(XlsxDocument::MaxRows + 1);
    QTest::addRow("past the last row")
        << QByteArray("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>3</v></c></row><row r=\"" + pastRow +
                      "\"><c r=\"A" + pastRow + "\" t=\"s\"><v>1</v></c></row>");
    QByteArray many;
    for (int row = 1; row <= XlsxDocument::MaxCellsPerSheet / 4 + 1; ++row) {
        const QByteArray r = QByteArray::number(row);
        many += "<row r=\"" + r +
                "\"><c><v>1</v></c><c><v>2</v></c><c><v>3</v></c><c><v>4</v></c>"
                "</row>";
    }
    QTest::addRow("more cells than kept") << many;
}

void TestXlsxDocument::refusesASheetPastTheBounds()
{
    // Cells past the bounds are never dropped in silence: the BOM gives nothing and says which
    // sheet was too large.
    QFETCH(QByteArray, rows);
    Entries entries = sampleWorkbook();
    entries.insert("xl/worksheets/sheet3.xml", sheetXml(rows));
    const QString file = path("past.xlsx");
    QVERIFY(writeZip(file, entries));

    XlsxDocument document(file);
    QVERIFY(document.selectSheet("More"));
    QVERIFY(document.sheetCut());
    QVERIFY(document.selectSheet("Parts"));
    QVERIFY(!document.sheetCut());

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^BomParser: Sheet \"More\" of .* is "
                                                          "past the reader's bounds"));
    BomParser parser;
    QVERIFY(parser.parse(file).isEmpty());
    QCOMPARE(parser.problem().kind, BomParser::ReadProblem::Kind::SheetTooLarge);
    QCOMPARE(parser.problem().sheet, QStringLiteral("More"));
}

void TestXlsxDocument::bomParserReadsWorkbook()
{
    const QString file = path("BOM.XLSX");
    QVERIFY(writeZip(file, sampleWorkbook()));

    // Row-major within each sheet, sheets in workbook order; "C2040" on the last sheet again
    // keeps its first place.
    BomParser parser;
    QCOMPARE(parser.parse(file), (QStringList{"C2040", "C1234", "C7000", "C3000", "C5000"}));
}

void TestXlsxDocument::bomParserRefusesBinaryWorkbook()
{
    const QString file = path("bom.xls");
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(QByteArray::fromHex("d0cf11e0a1b11ae1") + "C2040");
    out.close();

    QTest::ignoreMessage(QtWarningMsg, "BomParser: Failed to load Excel file");
    BomParser parser;
    QVERIFY(parser.parse(file).isEmpty());
}

CORVANE_TEST_GUILESS_MAIN(TestXlsxDocument)
#include "tst_XlsxDocument.moc"
