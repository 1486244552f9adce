/*
 * Checks how XlsxDocument and BomParser read .xlsx workbooks, using packages that each test builds
 * on disk, with good parts or with one chosen defect. Small packages come from a map of entry
 * names to bytes that a test alters before writing. Large or damaged ones are described as
 * PackageSheet values, with padding, a cut or a missing part. Most tests then take the file
 * through XlsxDocument, where loading comes before selecting or reading sheets, and many pass it
 * to BomParser too. Refusals are judged by the recorded problem as well as by the empty result, so
 * the kind, part and place of a failure are part of the tested contract.
 */
#include "bom/BomParser.h"
#include "bom/XlsxDocument.h"
#include "support/BomWorkbooks.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

using namespace Corvane;
using Corvane::Test::PackageSheet;
using Corvane::Test::writeZip;
using ProblemKind = XlsxDocument::Problem::Kind;

namespace {

using Entries = QMap<QString, QByteArray>;

// The rows are spliced in unescaped, so a caller can pass malformed XML on purpose. An empty
// argument still gives a well-formed sheet with an empty sheetData element.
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
    // Being a QMap, the entries are sorted by name and hold one value per exact name. Tests rely
    // on the second point: inserting an existing name replaces that part and leaves the rest of
    // the workbook as it was.
    Entries entries;
    entries.insert("[Content_Types].xml",
                   "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                   "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                   "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                   "</Types>");
    // A sheet is tied to its part by r:id alone, and the ids deliberately run against the sheet
    // order. "Parts" has rId2, "Empty" rId3 and "More" rId1, so a reader that paired sheets with
    // relationships by position would give "Parts" the cells of "More".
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
    // Both forms of target are present: "/xl/worksheets/sheet1.xml" counts from the package root,
    // while "worksheets/sheet3.xml" counts from the folder of the workbook part, xl/. Both have to
    // resolve to names under xl/worksheets/.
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
    // Cells point here by zero-based index: 0 is "LCSC", 1 is " C2040 " with its blanks kept, 2 is
    // "C1234" joined from two rich text runs, and 3 is "c5000" in lower case. The "x" in the
    // phonetic element must not end up in string 2. Adding a string anywhere but at the end shifts
    // the indexes used by the sheets below.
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
                            "<r><t>000</t></r></is></c></row>"));
    // A sheet without rows can still be selected, but has no valid dimension.
    entries.insert("xl/worksheets/sheet2.xml", sheetXml(""));
    // A1 is shared string 3, "c5000", and B1 is string 1, " C2040 ", which also stands on "Parts".
    // The repeat lets the parser test see that a part number is listed once, at its first place.
    entries.insert("xl/worksheets/sheet3.xml",
                   sheetXml("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>3</v></c>"
                            "<c r=\"B1\" t=\"s\"><v>1</v></c></row>"));
    return entries;
}

// Rows 1 to `count`, a part number in column A of each ("C1001", "C1002", ...); the text of row
// `damaged` (when not 0) holds an unescaped "&".
QByteArray partRows(int count, int damaged = 0)
{
    // Rows count from 1, so the default 0 for the damaged row matches none. A sound row with a
    // one-digit number is exactly 66 bytes long, and the cut offsets in
    // refusesAWorkbookNotReadWhole_data() are worked out from that length, so a change to this
    // markup must be carried over there.
    QByteArray rows;
    for (int row = 1; row <= count; ++row) {
        const QByteArray r = QByteArray::number(row);
        rows += "<row r=\"" + r + "\"><c r=\"A" + r + "\" t=\"inlineStr\"><is><t>" +
                (row == damaged ? "R&D " : "") + "C" + QByteArray::number(1000 + row) +
                "</t></is></c></row>";
    }
    return rows;
}

} // namespace

// Qt Test finds the private slots through the meta-object and runs them in the order declared. A
// slot ending in _data fills the table for the slot of the same name, which then runs once per
// table row.
class TestXlsxDocument : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls init() before each test function, and again for each row of a data table.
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
    void refusesAWorkbookNotReadWhole_data();
    void refusesAWorkbookNotReadWhole();
    void readsPartsPastTheWholeEntryBound_data();
    void readsPartsPastTheWholeEntryBound();
    void bomParserTakesEachSheetRowMajor();
    void refusesASheetThatDoesNotInflate();
    void refusesPartsPastTheWorkbookBoundTogether_data();
    void refusesPartsPastTheWorkbookBoundTogether();
    void stopsAsSoonAsTheReadsPassTheWorkbookBound();
    void findsPartsWhateverTheCaseOfTheirNames();
    void readsPartsInTheEncodingTheyDeclare_data();
    void readsPartsInTheEncodingTheyDeclare();

private:
    // Only joins the name to the directory and creates nothing. The directory lasts as long as the
    // test object, so files written by earlier tests are still there; a test that needs a fresh
    // file must overwrite it or use a name of its own.
    QString path(const QString &name) const { return m_dir.filePath(name); }
    QTemporaryDir m_dir;
};

void TestXlsxDocument::init()
{
    // A failure here makes Qt Test skip the test function that would follow, so no test writes to
    // a path in a directory that was never created.
    QVERIFY(m_dir.isValid());
}

void TestXlsxDocument::readsSheetsAndCells()
{
    const QString file = path("bom.xlsx");
    QVERIFY(writeZip(file, sampleWorkbook()));

    XlsxDocument document(file);
    QVERIFY(document.isLoadPackage());
    QCOMPARE(document.sheetNames(), (QStringList{"Parts", "Empty", "More"}));

    // The range is the box around the cells found, not a count of rows. Row 1 has no cells, so it
    // starts at row 2. Column 1 comes only from row 4, whose first cell has no reference and is
    // placed in column A, and column 5 comes from E6.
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
    // Compared as text, which leaves open which numeric type the variant holds. The boolean in D3,
    // by contrast, must arrive as a real bool and not as the number 1.
    QCOMPARE(document.cellAt(3, 3).toString(), QStringLiteral("10"));
    QCOMPARE(document.cellAt(3, 4), QVariant(true));
    QCOMPARE(document.cellAt(4, 1), QVariant(QStringLiteral("C1234"))); // rich text, no phonetic
    QCOMPARE(document.cellAt(4, 2), QVariant(QStringLiteral("C7000")));
    QCOMPARE(document.cellAt(6, 5), QVariant(QStringLiteral("C3000")));
    QCOMPARE(document.problem().kind, ProblemKind::None);
    // Row 5 lies inside the range but is absent from the XML, and row 1 lies outside it. Both give
    // an invalid variant, so a caller can't tell a gap from a cell beyond the range.
    QVERIFY(!document.cellAt(5, 1).isValid());
    QVERIFY(!document.cellAt(1, 1).isValid());

    // Selecting another sheet replaces the cells of the one before: (2, 2) held "LCSC" on "Parts"
    // and must be invalid now.
    QVERIFY(document.selectSheet("Empty"));
    QVERIFY(!document.dimension().isValid());
    QVERIFY(!document.cellAt(2, 2).isValid());

    QVERIFY(document.selectSheet("More"));
    // The document returns the text as stored, in lower case. Turning it into "C5000" is left to
    // BomParser, as bomParserReadsWorkbook() shows.
    QCOMPARE(document.cellAt(1, 1), QVariant(QStringLiteral("c5000")));
    // An unknown name is answered with false.
    QVERIFY(!document.selectSheet("Missing"));
}

void TestXlsxDocument::cellReference_data()
{
    QTest::addColumn<QString>("reference");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");

    // Column letters are digits in base 26 with A as 1. AA is 1*26 + 1 = 27, and XFD is 24*676 +
    // 6*26 + 4 = 16384. Lower case counts the same, so "c7" is row 7, column 3.
    QTest::addRow("A1") << "A1" << true << 1 << 1;
    QTest::addRow("B12") << "B12" << true << 12 << 2;
    QTest::addRow("AA3") << "AA3" << true << 3 << 27;
    QTest::addRow("XFD1048576") << "XFD1048576" << true << 1048576 << 16384;
    QTest::addRow("lower case") << "c7" << true << 7 << 3;
    // From here on the references must be refused. They cover a missing half, a row below 1, a
    // fourth letter, a row number too big for an int, and characters left over after a valid
    // start. The zeros merely fill the columns and are not compared.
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
    // The outputs are checked only after success, so the test promises nothing about their values
    // when the parse returns false.
    QCOMPARE(XlsxDocument::parseCellReference(reference, &r, &c), valid);
    if (valid) {
        QCOMPARE(r, row);
        QCOMPARE(c, column);
    }
}

void TestXlsxDocument::refusesBrokenFiles_data()
{
    using LoadFault = XlsxDocument::Problem::LoadFault;
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<LoadFault>("fault");

    // Half of a valid archive keeps the signature at its start but loses the central directory,
    // which a zip stores at its end. If the sample can't be written or opened, the bytes stay
    // empty and the "truncated zip" row fails, since empty content is expected to give another
    // fault.
    QByteArray truncated;
    {
        const QString file = path("whole.xlsx");
        if (writeZip(file, sampleWorkbook())) {
            QFile whole(file);
            if (whole.open(QIODevice::ReadOnly))
                truncated = whole.read(whole.size() / 2);
        }
    }
    QTest::addRow("not a zip") << QByteArray("Designator,LCSC\nR1,C2040\n") << LoadFault::NotZip;
    QTest::addRow("empty file") << QByteArray() << LoadFault::Empty;
    QTest::addRow("truncated zip") << truncated << LoadFault::ZipCutOff;
    QTest::addRow("old binary workbook")
        << QByteArray::fromHex("d0cf11e0a1b11ae1000000000000000000000000000000003e000300feff")
        << LoadFault::LegacyBinary;
}

void TestXlsxDocument::refusesBrokenFiles()
{
    QFETCH(QByteArray, content);
    QFETCH(XlsxDocument::Problem::LoadFault, fault);
    const QString file = path("broken.xlsx");
    QFile out(file);
    // Truncate matters because each table row writes the same file name, and a longer content from
    // an earlier row would otherwise leave its tail behind.
    QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write(content);
    // Closing flushes the buffered bytes, so the document opened next sees the whole content.
    out.close();

    XlsxDocument document(file);
    // After a failed load the object can still be queried: it has no sheet names and no valid
    // dimension, and the kind is NotAWorkbook for all four inputs. Only loadFault tells them
    // apart.
    QVERIFY(!document.isLoadPackage());
    QVERIFY(document.sheetNames().isEmpty());
    QVERIFY(!document.dimension().isValid());
    QCOMPARE(document.problem().kind, ProblemKind::NotAWorkbook);
    QCOMPARE(document.problem().loadFault, fault);
}

void TestXlsxDocument::refusesOversizedEntry()
{
    // A well-compressible sheet just over the entry limit is never inflated in full.
    Entries entries = sampleWorkbook();
    // Blanks after the root element are legal XML, so the part is still a well-formed workbook and
    // only its length can be the cause of the refusal. The length is MaxEntrySize plus the
    // original text, hence past the limit. The old value is read before insert() replaces it.
    entries.insert("xl/workbook.xml", entries.value("xl/workbook.xml") +
                                          QByteArray(int(XlsxDocument::MaxEntrySize), ' '));
    const QString file = path("huge.xlsx");
    QVERIFY(writeZip(file, entries));

    XlsxDocument document(file);
    QVERIFY(!document.isLoadPackage());
    QCOMPARE(document.problem().loadFault, XlsxDocument::Problem::LoadFault::PartUnreadable);
    QCOMPARE(document.problem().entry, QStringLiteral("xl/workbook.xml"));
    // The limit appears here as literal text, so changing MaxEntrySize or the wording of the
    // reason means changing this line as well.
    QCOMPARE(document.problem().reason, QStringLiteral("大于 64 MiB"));
}

void TestXlsxDocument::readsASheetAsLargeAsASpreadsheetHolds()
{
    // The last column (XFD) and the last row a spreadsheet program has are read.
    Entries entries = sampleWorkbook();
    const QByteArray lastRow = QByteArray::number(XlsxDocument::MaxRows);
    // Just three cells, placed at the far corners of the sheet.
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
    // The range spans MaxRows by MaxColumns, yet the sheet isn't cut. What counts towards the cell
    // bound is the cells present, not the area they enclose.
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
    // The last row differs in both column and part number. If reading stopped early, C131337 would
    // be missing from the result, while the repeated C25744 would look the same after 10 rows as
    // after 120,000.
    rows += "<row r=\"120001\"><c r=\"B120001\" t=\"inlineStr\"><is><t>C131337</t></is></c></row>";
    Entries entries = sampleWorkbook();
    entries.insert("xl/worksheets/sheet3.xml", sheetXml(rows));
    const QString file = path("long.xlsx");
    QVERIFY(writeZip(file, entries));

    BomParser parser;
    // "More" was replaced, so the sample's C5000 is gone. The 120,000 copies of C25744 collapse
    // into a single entry, placed after the four numbers from "Parts".
    QCOMPARE(parser.parse(file),
             (QStringList{"C2040", "C1234", "C7000", "C3000", "C25744", "C131337"}));
    QCOMPARE(parser.problem().kind, BomParser::ReadProblem::Kind::None);
}

void TestXlsxDocument::refusesASheetPastTheBounds_data()
{
    QTest::addColumn<QByteArray>("rows");
    const QByteArray pastRow = QByteArray::number(XlsxDocument::MaxRows + 1);
    // Just two cells, so the row number alone puts this sheet past the bounds.
    QTest::addRow("past the last row")
        << QByteArray("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>3</v></c></row><row r=\"" + pastRow +
                      "\"><c r=\"A" + pastRow + "\" t=\"s\"><v>1</v></c></row>");
    QByteArray many;
    // Four cells per row, and one row more than the division gives, always exceeds the bound, even
    // when it isn't a multiple of four. With a bound of 10 that would be 10 / 4 + 1 = 3 rows and
    // 12 cells. The cells carry no references, so they take columns 1 to 4 by position.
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
    // Selecting succeeds although cells were left out, so the return value alone doesn't show that
    // the sheet is complete; a caller has to ask sheetCut() too. The flag belongs to the selected
    // sheet and is clear again once "Parts" is selected.
    QVERIFY(document.selectSheet("More"));
    QVERIFY(document.sheetCut());
    QVERIFY(document.selectSheet("Parts"));
    QVERIFY(!document.sheetCut());

    // Must be set before the parse that logs the warning. Qt Test also fails the test if the
    // announced message never arrives, so this line checks the warning as well as hiding it.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^BomParser: Sheet \"More\" of .* is "
                                                          "past the reader's bounds"));
    BomParser parser;
    // "Parts" comes first and holds four good part numbers, yet none is returned: one oversized
    // sheet empties the result for the whole file.
    QVERIFY(parser.parse(file).isEmpty());
    QCOMPARE(parser.problem().kind, BomParser::ReadProblem::Kind::SheetTooLarge);
    QCOMPARE(parser.problem().sheet, QStringLiteral("More"));
}

void TestXlsxDocument::bomParserReadsWorkbook()
{
    // The extension in capitals checks that the parser recognises a workbook whatever the case of
    // its suffix.
    const QString file = path("BOM.XLSX");
    QVERIFY(writeZip(file, sampleWorkbook()));

    // Row-major within each sheet, sheets in workbook order; "C2040" on the last sheet again
    // keeps its first place.
    BomParser parser;
    // The headers, the number 10 and the boolean yield nothing. " C2040 " loses its blanks and
    // "c5000" is raised to capitals.
    QCOMPARE(parser.parse(file), (QStringList{"C2040", "C1234", "C7000", "C3000", "C5000"}));
}

void TestXlsxDocument::bomParserRefusesBinaryWorkbook()
{
    const QString file = path("bom.xls");
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly));
    // A text that looks like a part number follows the binary signature. A parser that fell back
    // to scanning the raw bytes would return C2040, so the empty result below means something.
    out.write(QByteArray::fromHex("d0cf11e0a1b11ae1") + "C2040");
    out.close();

    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression("^BomParser: Failed to load Excel file .*bom\\.xls"));
    BomParser parser;
    QVERIFY(parser.parse(file).isEmpty());
    QCOMPARE(parser.problem().kind, BomParser::ReadProblem::Kind::NotWorkbook);
    QCOMPARE(parser.problem().workbook.loadFault, XlsxDocument::Problem::LoadFault::LegacyBinary);
}

void TestXlsxDocument::refusesAWorkbookNotReadWhole_data()
{
    // The workbook's first sheet "Parts" is sound; the second, "BOM", or the shared strings are
    // not. Expected: the problem's kind, sheet (empty: the shared strings), entry and place.
    QTest::addColumn<QByteArray>("rows");
    // The padding columns are sizes in bytes. A cutAt of -1 leaves the sheet whole, and any other
    // value is the byte offset where it ends. The place is a row number for a sheet and a position
    // counted from 1 for a shared string, with 0 where no such place applies.
    QTest::addColumn<qint64>("padding");
    QTest::addColumn<qint64>("cutAt");
    QTest::addColumn<bool>("missing");
    QTest::addColumn<QByteArray>("sharedStrings");
    QTest::addColumn<qint64>("sharedStringsPadding");
    QTest::addColumn<ProblemKind>("kind");
    QTest::addColumn<QString>("sheet");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<qint64>("place");

    const QString sheet2 = QStringLiteral("xl/worksheets/sheet2.xml");
    const QString strings = QStringLiteral("xl/sharedStrings.xml");
    const QByteArray sound = "<si><t>C2000</t></si>";
    QTest::addRow("unescaped & in row 3 of 5")
        << partRows(5, 3) << qint64(0) << qint64(-1) << false << sound << qint64(0)
        << ProblemKind::Damaged << "BOM" << sheet2 << qint64(3);
    // The sheet's head is 126 bytes, each row 66: cut inside the fourth row.
    QTest::addRow("sheet cut off in row 4")
        << partRows(5) << qint64(0) << qint64(126 + 3 * 66 + 40) << false << sound << qint64(0)
        << ProblemKind::Damaged << "BOM" << sheet2 << qint64(4);
    // Byte 100 lies inside the 126-byte head, so no row has begun and the place is 0.
    QTest::addRow("sheet cut off before its first row")
        << partRows(5) << qint64(0) << qint64(100) << false << sound << qint64(0)
        << ProblemKind::Damaged << "BOM" << sheet2 << qint64(0);
    QTest::addRow("sheet listed but missing")
        << partRows(5) << qint64(0) << qint64(-1) << true << sound << qint64(0)
        << ProblemKind::Missing << "BOM" << sheet2 << qint64(0);
    // The padding alone is as long as the bound, so the XML around it takes the part past it. The
    // shared strings row at the end works the same way.
    QTest::addRow("sheet past the streamed bound")
        << partRows(5) << XlsxDocument::MaxStreamedEntrySize << qint64(-1) << false << sound
        << qint64(0) << ProblemKind::TooLarge << "BOM" << sheet2 << qint64(0);
    // The first string is sound and the second breaks, so the place is 2, counted from 1, although
    // cells would refer to that string by index 1.
    QTest::addRow("malformed second shared string")
        << partRows(5) << qint64(0) << qint64(-1) << false
        << QByteArray("<si><t>C2000</t></si><si><t>R&D</t></si><si><t>C3000</t></si>") << qint64(0)
        << ProblemKind::Damaged << "" << strings << qint64(2);
    // Read as the text around it, the second string would be C3000 or C30001.
    QTest::addRow("element inside the second shared string")
        << partRows(5) << qint64(0) << qint64(-1) << false
        << QByteArray("<si><t>C2000</t></si><si><t>C3000<x>1</x></t></si><si><t>C4000</t></si>")
        << qint64(0) << ProblemKind::Damaged << "" << strings << qint64(2);
    QTest::addRow("shared strings past the streamed bound")
        << partRows(5) << qint64(0) << qint64(-1) << false << sound
        << XlsxDocument::MaxStreamedEntrySize << ProblemKind::TooLarge << "" << strings
        << qint64(0);
}

// A workbook with a part that cannot be read whole gives no part number at all, and says which
// part, where and why.
void TestXlsxDocument::refusesAWorkbookNotReadWhole()
{
    QFETCH(QByteArray, rows);
    QFETCH(qint64, padding);
    QFETCH(qint64, cutAt);
    QFETCH(bool, missing);
    QFETCH(QByteArray, sharedStrings);
    QFETCH(qint64, sharedStringsPadding);
    QFETCH(ProblemKind, kind);
    QFETCH(QString, sheet);
    QFETCH(QString, entry);
    QFETCH(qint64, place);

    // A1 refers to shared string 0, which is C2000 in every table row. This sheet therefore does
    // hold a part number, and the empty parser result further down shows that it was withheld, not
    // that there was nothing to find.
    PackageSheet parts{QStringLiteral("Parts"),
                       "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>"
                       "<row r=\"2\"><c r=\"A2\"><v>7</v></c></row>"};
    PackageSheet bom{QStringLiteral("BOM"), rows, padding};
    bom.cutAt = cutAt;
    bom.missing = missing;
    const QString file = path("damaged.xlsx");
    QVERIFY(Test::writeWorkbookPackage(file, {parts, bom}, sharedStrings, sharedStringsPadding));

    XlsxDocument document(file);
    QVERIFY(document.isLoadPackage());
    // Broken shared strings don't make the load fail, but the problem is already set before any
    // sheet is read. A damaged sheet, by contrast, shows only when that sheet is read.
    if (sheet.isEmpty()) {
        // Every sheet reads its text cells from the shared strings: none of them is read.
        QCOMPARE(document.problem().kind, kind);
        QVERIFY(!document.readSheet("Parts", [](int, int, const QVariant &) {}));
    } else {
        QList<int> rowsRead;
        QVERIFY(document.readSheet("Parts", [](int, int, const QVariant &) {}));
        // Cells are passed to the callback while the sheet is being read, so a false result can
        // come after some cells were already delivered. A caller must hold its results back until
        // readSheet() returns true.
        QVERIFY(!document.readSheet(
            "BOM", [&rowsRead](int row, int, const QVariant &) { rowsRead << row; }));
        // The rows before the damage were handed over, nothing of or after it.
        for (const int row : std::as_const(rowsRead))
            QVERIFY(place == 0 || row < place);
    }
    // Taken after the failing read, so it describes "BOM" and not the successful read of "Parts"
    // before it.
    const XlsxDocument::Problem problem = document.problem();
    QCOMPARE(problem.kind, kind);
    QCOMPARE(problem.sheet, sheet);
    QCOMPARE(problem.entry, entry);
    QCOMPARE(problem.place, place);
    // The bound is filled in for TooLarge only and is 0 otherwise. The reason is filled in for
    // Damaged only, so a Missing part carries neither.
    QCOMPARE(problem.bound, kind == ProblemKind::TooLarge ? XlsxDocument::MaxStreamedEntrySize : 0);
    QCOMPARE(problem.reason.isEmpty(), kind != ProblemKind::Damaged);

    // The BOM gives nothing, not even the parts of the sound sheet before it.
    BomParser parser;
    QVERIFY(parser.parse(file).isEmpty());
    QCOMPARE(parser.problem().kind, BomParser::ReadProblem::Kind::WorkbookUnreadable);
    QCOMPARE(parser.problem().workbook.kind, kind);
    QCOMPARE(parser.problem().workbook.place, place);
    // The message shown to users must name the archive entry, the sheet in quotes when there is
    // one, and then the reason or the limit, depending on the kind.
    const QString text = BomParser::workbookProblemText(parser.problem());
    QVERIFY2(text.contains(entry), qPrintable(text));
    if (!sheet.isEmpty())
        QVERIFY2(text.contains(QStringLiteral("\"%1\"").arg(sheet)), qPrintable(text));
    // The reason in the language of the moment, never the XML reader's own English words.
    if (kind == ProblemKind::Damaged)
        QVERIFY2(text.contains(XlsxDocument::reasonText(problem)), qPrintable(text));
    if (kind == ProblemKind::TooLarge)
        QVERIFY2(text.contains(QStringLiteral("256 MiB")), qPrintable(text));
}

void TestXlsxDocument::readsPartsPastTheWholeEntryBound_data()
{
    QTest::addColumn<bool>("inSharedStrings");
    QTest::addRow("sheet") << false;
    QTest::addRow("shared strings") << true;
}

// A sheet or shared strings larger than the parts read whole are streamed to their end: the
// part behind 80 MiB of XML is read.
void TestXlsxDocument::readsPartsPastTheWholeEntryBound()
{
    QFETCH(bool, inSharedStrings);
    const qint64 padding = 80 * 1024 * 1024;
    // Guards the premise of the test. If MaxEntrySize were raised to 80 MiB or more, the test
    // would fail here instead of passing without exercising the streamed path.
    QVERIFY(padding > XlsxDocument::MaxEntrySize);
    PackageSheet sheet{QStringLiteral("BOM"),
                       "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>"};
    // Only one of the two parts is padded per table row, so a failure points to the reader of that
    // part.
    sheet.paddingBytes = inSharedStrings ? 0 : padding;
    // A2 needs shared string 1 and A3 carries its own text, so the rows behind the padding depend
    // on both parts being read to the end.
    sheet.rowsAfterPadding = "<row r=\"2\"><c r=\"A2\" t=\"s\"><v>1</v></c></row>"
                             "<row r=\"3\"><c r=\"A3\" t=\"inlineStr\"><is><t>C3000</t></is>"
                             "</c></row>";
    const QString file = path("large.xlsx");
    QVERIFY(Test::writeWorkbookPackage(
        file, {sheet},
        "<si><t>C1000</t></si>" + QByteArray(inSharedStrings ? " " : "") + "<si><t>C2000</t></si>",
        inSharedStrings ? padding : 0));
    BomParser parser;
    QCOMPARE(parser.parse(file), (QStringList{"C1000", "C2000", "C3000"}));
    QCOMPARE(parser.problem().kind, BomParser::ReadProblem::Kind::None);
}

void TestXlsxDocument::bomParserTakesEachSheetRowMajor()
{
    // Cells out of order in the XML: the part numbers still come row by row, left to right.
    PackageSheet sheet{QStringLiteral("BOM"),
                       "<row r=\"2\"><c r=\"B2\"><v>0</v></c><c r=\"A2\" t=\"inlineStr\">"
                       "<is><t>C3000</t></is></c></row>"
                       "<row r=\"1\"><c r=\"C1\" t=\"inlineStr\"><is><t>C2000</t></is></c>"
                       "<c r=\"A1\" t=\"inlineStr\"><is><t>C1000</t></is></c></row>"};
    const QString file = path("order.xlsx");
    QVERIFY(Test::writeWorkbookPackage(file, {sheet}));
    BomParser parser;
    // The XML order is B2, A2, C1, A1. Sorted by row and then column it becomes A1, C1, A2, B2,
    // which gives C1000, C2000, C3000.
    QCOMPARE(parser.parse(file), (QStringList{"C1000", "C2000", "C3000"}));
}

void TestXlsxDocument::refusesASheetThatDoesNotInflate()
{
    // The compressed data of the second sheet is damaged in its middle: whether the inflater
    // stops, the checksum fails or the XML breaks, the workbook gives nothing.
    QByteArray rows;
    // The values are spread by a multiplication and a remainder (row 1 gives 7919, row 13 gives
    // 102947 % 100003 = 2944). Such varied digits compress poorly, which keeps the compressed data
    // long enough for the damage at bytes 200 to 259. The largest product, 2000 * 7919, still fits
    // an int.
    for (int row = 1; row <= 2000; ++row)
        rows += "<row r=\"" + QByteArray::number(row) + "\"><c r=\"A" + QByteArray::number(row) +
                "\"><v>" + QByteArray::number(row * 7919 % 100003) + "</v></c></row>";
    const QString file = path("inflate.xlsx");
    QVERIFY(Test::writeWorkbookPackage(
        file, {PackageSheet(QStringLiteral("Parts"),
                            "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>C2040</t></is>"
                            "</c></row>"),
               PackageSheet(QStringLiteral("BOM"), rows)}));
    QFile zip(file);
    QVERIFY(zip.open(QIODevice::ReadWrite));
    QByteArray bytes = zip.readAll();
    const QByteArray name = "xl/worksheets/sheet2.xml";
    // The local header: 30 bytes, the name, the extra field (its length at offset 28).
    qsizetype entry = -1;
    // Central directory records start with another signature, so only local headers can match
    // here. Comparing the name that follows picks out the header of the second sheet.
    for (qsizetype at = bytes.indexOf("PK\x03\x04"); at >= 0;
         at = bytes.indexOf("PK\x03\x04", at + 4)) {
        if (bytes.mid(at + 30, name.size()) == name) {
            entry = at;
            break;
        }
    }
    QVERIFY(entry >= 0);
    // The length is stored low byte first. The casts to uchar keep a byte of 0x80 or more from
    // turning negative and setting the upper bits of the sum.
    const int extra = uchar(bytes.at(entry + 28)) | uchar(bytes.at(entry + 29)) << 8;
    // The name is 24 bytes long, so with no extra field the data would begin 54 bytes after the
    // header.
    const qsizetype data = entry + 30 + name.size() + extra;
    // XOR with a value other than zero changes each of the 60 bytes but keeps the length. All
    // offsets in the archive stay right, so the package still loads and the damage shows only when
    // the sheet is inflated.
    for (qsizetype i = data + 200; i < data + 260; ++i)
        bytes[i] = char(bytes.at(i) ^ 0x5A);
    // readAll() left the position at the end of the file. Without the seek the changed copy would
    // be appended and the original bytes would remain.
    QVERIFY(zip.seek(0));
    QCOMPARE(zip.write(bytes), bytes.size());
    zip.close();

    XlsxDocument document(file);
    QVERIFY(document.isLoadPackage());
    QVERIFY(!document.readSheet("BOM", [](int, int, const QVariant &) {}));
    // The three ways the read can break share one kind, so the test fixes neither the place nor
    // the wording of the reason, only that a reason is given.
    QCOMPARE(document.problem().kind, ProblemKind::Damaged);
    QVERIFY(!document.problem().reason.isEmpty());
    BomParser parser;
    QVERIFY(parser.parse(file).isEmpty());
    QCOMPARE(parser.problem().workbook.kind, ProblemKind::Damaged);
    QCOMPARE(parser.problem().workbook.sheet, QStringLiteral("BOM"));
}

void TestXlsxDocument::refusesPartsPastTheWorkbookBoundTogether_data()
{
    // After a small sound sheet "Parts", `sheets` sheets of `padding` bytes each (or, with
    // `onePart`, all naming the part of the first of them), and shared strings of
    // `stringsPadding` bytes: every part inside its own bound, all of them together not.
    QTest::addColumn<int>("sheets");
    QTest::addColumn<bool>("onePart");
    QTest::addColumn<qint64>("padding");
    QTest::addColumn<qint64>("stringsPadding");

    const qint64 mebibyte = 1024 * 1024;
    // 3 * 180 = 540 MiB, past the 512 MiB for the whole workbook, while 180 MiB is within the 256
    // MiB for one part. The next row reaches the same 540 MiB with the shared strings as the third
    // part.
    QTest::addRow("three sheets of 180 MiB") << 3 << false << 180 * mebibyte << qint64(0);
    QTest::addRow("two sheets and the shared strings, 180 MiB each")
        << 2 << false << 180 * mebibyte << 180 * mebibyte;
    // The archive holds these 200 MiB once, but three sheets would inflate them three times. The
    // part counts for each sheet that names it, which makes 600 MiB.
    QTest::addRow("one part of 200 MiB named by three sheets")
        << 3 << true << 200 * mebibyte << qint64(0);
}

// Parts that are each inside their bound but together inflate past the workbook's bound are
// refused from the sizes the archive gives, before any of them is inflated: no sheet is read,
// not even the small sound one before them.
void TestXlsxDocument::refusesPartsPastTheWorkbookBoundTogether()
{
    QFETCH(int, sheets);
    QFETCH(bool, onePart);
    QFETCH(qint64, padding);
    QFETCH(qint64, stringsPadding);
    // Without these two checks a lowered bound for single parts could cause the refusal by itself,
    // and the test would no longer be about the sum.
    QVERIFY(padding < XlsxDocument::MaxStreamedEntrySize);
    QVERIFY(stringsPadding < XlsxDocument::MaxStreamedEntrySize);

    QList<PackageSheet> list{
        PackageSheet(QStringLiteral("Parts"),
                     "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>C2040</t></is></c></row>")};
    for (int i = 0; i < sheets; ++i) {
        PackageSheet sheet{QStringLiteral("BOM %1").arg(i + 1),
                           "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>", padding};
        // The 1 is a position in the list: 0 is "Parts" and 1 is the first large sheet, which
        // keeps a part of its own.
        if (onePart && i > 0)
            sheet.partOf = 1;
        list.append(sheet);
    }
    const QString file = path("together.xlsx");
    QVERIFY(Test::writeWorkbookPackage(file, list, "<si><t>C8545</t></si>", stringsPadding));

    XlsxDocument document(file);
    // The load itself succeeds and all the sheets are listed. The refusal is found in problem(),
    // so a caller who checks only isLoadPackage() would miss it.
    QVERIFY(document.isLoadPackage());
    QCOMPARE(document.sheetCount(), qsizetype(sheets + 1));
    QCOMPARE(document.problem().kind, ProblemKind::WorkbookTooLarge);
    QCOMPARE(document.problem().bound, XlsxDocument::MaxInflatedWorkbookSize);
    // No single part is at fault, so no entry is named, unlike the case where a running read
    // passes the bound.
    QVERIFY(document.problem().entry.isEmpty());
    int cells = 0;
    const auto count = [&cells](int, int, const QVariant &) { ++cells; };
    // Reads by index here, where other tests read by name. Each refused read must leave the
    // callback uncalled and the problem as it was.
    for (qsizetype sheet = 0; sheet < document.sheetCount(); ++sheet)
        QVERIFY(!document.readSheet(sheet, count));
    QCOMPARE(cells, 0);
    QCOMPARE(document.problem().kind, ProblemKind::WorkbookTooLarge);

    BomParser parser;
    QVERIFY(parser.parse(file).isEmpty());
    QCOMPARE(parser.problem().kind, BomParser::ReadProblem::Kind::WorkbookUnreadable);
    QCOMPARE(BomParser::workbookProblemText(parser.problem()),
             QStringLiteral("工作簿各部分解压后合计超过 512 MiB"));
}

// What is inflated is counted as well, whatever the archive says: a sheet of 200 MiB read again
// and again is stopped in its third reading, as soon as the bytes inflated from the workbook
// pass its bound, and no sheet is read after that.
void TestXlsxDocument::stopsAsSoonAsTheReadsPassTheWorkbookBound()
{
    const qint64 padding = 200 * 1024 * 1024;
    PackageSheet bom{QStringLiteral("BOM"),
                     "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>C2040</t></is></c></row>",
                     padding};
    // Rows stand on both sides of the padding, so the rows delivered show how far a reading got.
    bom.rowsAfterPadding = "<row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><t>C8545</t></is>"
                           "</c></row>";
    const PackageSheet small{
        QStringLiteral("Small"),
        "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>C25744</t></is></c></row>"};
    const QString file = path("again.xlsx");
    QVERIFY(Test::writeWorkbookPackage(file, {bom, small}));

    XlsxDocument document(file);
    QVERIFY(document.isLoadPackage());
    // By the archive's sizes the workbook is about 200 MiB, within the bound, so nothing is
    // refused up front and only the running count can stop the reads.
    QCOMPARE(document.problem().kind, ProblemKind::None);
    QList<int> rows;
    const auto take = [&rows](int row, int, const QVariant &) { rows << row; };
    // Two readings use about 400 MiB of the 512. The third has some 112 MiB left, which ends
    // inside its 200 MiB of padding, after row 1 and before row 2.
    QVERIFY(document.readSheet("BOM", take));
    QVERIFY(document.readSheet("BOM", take));
    QCOMPARE(rows, (QList<int>{1, 2, 1, 2}));
    QVERIFY(!document.readSheet("BOM", take));
    // The third reading handed over its first row only: the bound lies in the padding.
    QCOMPARE(rows, (QList<int>{1, 2, 1, 2, 1}));
    XlsxDocument::Problem problem = document.problem();
    QCOMPARE(problem.kind, ProblemKind::WorkbookTooLarge);
    QCOMPARE(problem.bound, XlsxDocument::MaxInflatedWorkbookSize);
    // This time the sheet and entry being read are named, because the bound was passed during a
    // particular read.
    QCOMPARE(problem.sheet, QStringLiteral("BOM"));
    QCOMPARE(problem.entry, QStringLiteral("xl/worksheets/sheet1.xml"));
    // "Small" would need only a few bytes, but once the bound is passed the document stays
    // refused. The count of rows is still 5, so its callback never ran.
    QVERIFY(!document.readSheet("Small", take));
    QCOMPARE(rows.size(), 5);
    QCOMPARE(document.problem().kind, ProblemKind::WorkbookTooLarge);
}

// The parts are found by their names in any case, the first entry of a name when the archive
// holds two, also among many other entries.
void TestXlsxDocument::findsPartsWhateverTheCaseOfTheirNames()
{
    Entries entries = sampleWorkbook();
    // take() removes the lower-case entry as it returns the content, so only the renamed part is
    // left. Without that, an exact match would still succeed and the test would prove nothing.
    entries.insert("XL/WORKBOOK.XML", entries.take("xl/workbook.xml"));
    entries.insert("xl/SharedStrings.xml", entries.take("xl/sharedStrings.xml"));
    // Written in the order of their names: the upper-case one comes first.
    entries.insert("XL/Worksheets/Sheet3.XML",
                   sheetXml("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>3</v></c></row>"));
    // Replaces the sample's sheet of that name. The relationship spells its target exactly like
    // this, so a reader that preferred an exact match would return C9999.
    entries.insert("xl/worksheets/sheet3.xml",
                   sheetXml("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>C9999</t></is>"
                            "</c></row>"));
    for (int i = 0; i < 2000; ++i)
        entries.insert(QStringLiteral("xl/media/image%1.png").arg(i), "x");
    const QString file = path("cases.xlsx");
    QVERIFY(writeZip(file, entries));

    XlsxDocument document(file);
    QVERIFY(document.isLoadPackage());
    QCOMPARE(document.sheetNames(), (QStringList{"Parts", "Empty", "More"}));
    QVERIFY(document.selectSheet("More"));
    // "c5000" can come only from the upper-case entry, with its index resolved through the renamed
    // shared strings. B1 must be invalid because neither version of the sheet has it.
    QCOMPARE(document.cellAt(1, 1), QVariant(QStringLiteral("c5000")));
    QVERIFY(!document.cellAt(1, 2).isValid());
    QVERIFY(document.selectSheet("Parts"));
    QCOMPARE(document.cellAt(3, 2), QVariant(QStringLiteral(" C2040 ")));
    QCOMPARE(document.problem().kind, ProblemKind::None);
}

void TestXlsxDocument::readsPartsInTheEncodingTheyDeclare_data()
{
    QTest::addColumn<QString>("encoding"); // as the declaration names it
    QTest::addColumn<QByteArray>("mark");  // a byte order mark before the declaration
    QTest::addColumn<QString>("encoder");  // the encoding written in
    QTest::addRow("ISO-8859-1") << "ISO-8859-1" << QByteArray() << "ISO-8859-1";
    QTest::addRow("windows-1252") << "windows-1252" << QByteArray() << "windows-1252";
    QTest::addRow("UTF-8 with its mark") << "UTF-8" << QByteArray("\xEF\xBB\xBF") << "UTF-8";
    // The declaration says just "UTF-16", without a byte order, so the mark has to settle it. The
    // encoder is named with its byte order, and the mark comes from its own column.
    QTest::addRow("UTF-16LE with its mark") << "UTF-16" << QByteArray("\xFF\xFE") << "UTF-16LE";
    QTest::addRow("UTF-16BE with its mark") << "UTF-16" << QByteArray("\xFE\xFF") << "UTF-16BE";
}

// The workbook part and a sheet written in another encoding than UTF-8 read as the texts they
// hold, as a spreadsheet program reads them.
void TestXlsxDocument::readsPartsInTheEncodingTheyDeclare()
{
    QFETCH(QString, encoding);
    QFETCH(QByteArray, mark);
    QFETCH(QString, encoder);
    // Mark and declaration go before the text, and the declaration is encoded together with it, as
    // it would be in a real file. The encoder isn't asked to write a mark, so there is exactly one
    // or none.
    const auto encoded = [&](const QString &xml) {
        QStringEncoder encode(encoder.toLatin1().constData());
        return mark +
               QByteArray(encode(
                   QStringLiteral("<?xml version=\"1.0\" encoding=\"%1\"?>").arg(encoding) + xml));
    };
    Entries entries = sampleWorkbook();
    // Only these two parts are re-encoded; the relationships and shared strings stay in UTF-8, so
    // encodings are mixed within one package. The "ü" is a single byte in ISO-8859-1 that is not
    // valid UTF-8 in this position, so ignoring the declaration couldn't yield this sheet name.
    entries["xl/workbook.xml"] = encoded(QStringLiteral(
        "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
        "<sheets><sheet name=\"St\u00fcckliste\" sheetId=\"1\" r:id=\"rId2\"/></sheets>"
        "</workbook>"));
    entries["xl/worksheets/sheet1.xml"] = encoded(QStringLiteral(
        "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
        "<sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>C2040 \u00e9</t></is></c>"
        "</row></sheetData></worksheet>"));
    const QString file = path("encoded.xlsx");
    QVERIFY(writeZip(file, entries));
    XlsxDocument document(file);
    QVERIFY(document.isLoadPackage());
    QCOMPARE(document.sheetNames(), QStringList{QStringLiteral("St\u00fcckliste")});
    QVERIFY(document.selectSheet(QStringLiteral("St\u00fcckliste")));
    QCOMPARE(document.problem().kind, ProblemKind::None);
    QCOMPARE(document.cellAt(1, 1).toString(), QStringLiteral("C2040 \u00e9"));
}

// The class is declared in a .cpp file, so the generated .moc has to be included after it; without
// it the meta-object that Qt Test uses to find the slots would not be linked.
CORVANE_TEST_GUILESS_MAIN(TestXlsxDocument)
#include "tst_XlsxDocument.moc"
