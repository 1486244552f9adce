#include "bom/BomParser.h"
#include "support/BomWorkbooks.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace Corvane;
using namespace Corvane::Test;

namespace {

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
    void corruptWorkbookGivesNothing();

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

void TestBomWorkbooks::corruptWorkbookGivesNothing()
{
    const QString path = m_dir.filePath(QStringLiteral("corrupt.xlsx"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("PK\x03\x04 this is no workbook C2040\n");
    file.close();
    QTest::ignoreMessage(
        QtWarningMsg, QRegularExpression(QStringLiteral("BomParser: Failed to load Excel file")));
    BomParser parser;
    QVERIFY(parser.parse(path).isEmpty());
}

CORVANE_TEST_GUILESS_MAIN(TestBomWorkbooks)
#include "tst_BomWorkbooks.moc"
