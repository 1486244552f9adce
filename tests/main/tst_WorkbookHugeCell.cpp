#include "support/BomWorkbooks.h"
#include "support/ConsoleProgram.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

using namespace Corvane;
using namespace Corvane::Test;

namespace {

// The text of the huge cell: spaces, which pack to almost nothing.
constexpr qint64 kCellBytes = qint64(200) << 20;

// The most resident memory a run of the program on such a workbook may take: the program
// itself takes tens of megabytes; the cell held once, 200 MB (it took 1.6 GB). Under a
// sanitizer's runtime the program takes more of everything.
qint64 mostResidentKiB()
{
    return qEnvironmentVariableIsEmpty("CORVANE_TEST_OWN_PRELOAD") ? 150 * 1024 : 600 * 1024;
}

} // namespace

// A workbook of a few hundred kilobytes whose sheet "BOM" holds in B2 one cell of 200 MB, inside
// the bound of a part: an inline string, or a shared string the cell names. `corvane convert bom`
// reads it at a fixed cost a byte, never holding the cell, and refuses it as it streams, naming
// the file, the sheet and the cell, in the user's language.
class TestWorkbookHugeCell : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }
    void hugeCellIsRefusedNamingIt_data();
    void hugeCellIsRefusedNamingIt();

private:
    // The workbook of `kind` ("inline" or "shared"), written once.
    QString workbook(const QString &kind);

    QTemporaryDir m_dir;
};

QString TestWorkbookHugeCell::workbook(const QString &kind)
{
    const QString path = m_dir.filePath(kind + QStringLiteral(" cell.xlsx"));
    if (QFileInfo::exists(path))
        return path;
    const QByteArray first =
        "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>C2040</t></is></c></row>";
    bool written = false;
    if (kind == QLatin1String("inline")) {
        PackageSheet sheet(QStringLiteral("BOM"),
                           first + "<row r=\"2\"><c r=\"B2\" t=\"inlineStr\"><is><t>C8545",
                           kCellBytes);
        sheet.rowsAfterPadding = "</t></is></c></row>";
        written = writeWorkbookPackage(path, {sheet});
    } else {
        written = writeWorkbookPackage(
            path,
            {PackageSheet(QStringLiteral("BOM"),
                          first + "<row r=\"2\"><c r=\"B2\" t=\"s\"><v>1</v></c></row>")},
            "<si><t>C25744</t></si><si><t>C8545", kCellBytes, false, "</t></si>");
    }
    return written ? path : QString();
}

void TestWorkbookHugeCell::hugeCellIsRefusedNamingIt_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("error"); // "%1" stands for the workbook's path
    const QString english = QStringLiteral(
        "Error: The BOM cannot be read whole (sheet \"BOM\" (xl/worksheets/sheet1.xml) cannot be "
        "read at cell B2: its text is longer than 1 MiB, far longer than any text that holds a "
        "part number); no part number was read: %1\n");
    const QString chinese = QStringLiteral(
        "错误: BOM 表无法完整读取 (工作表 \"BOM\" (xl/worksheets/sheet1.xml) 单元格 B2 无法读取: "
        "它的文本长于 1 MiB，远长于任何含有元器件编号的文本)，未读取任何元器件: %1\n");
    for (const char *kind : {"inline", "shared"}) {
        QTest::addRow("%s string, English", kind) << QString::fromLatin1(kind) << "en" << english;
        QTest::addRow("%s string, Chinese", kind)
            << QString::fromLatin1(kind) << "zh_CN" << chinese;
    }
}

void TestWorkbookHugeCell::hugeCellIsRefusedNamingIt()
{
    QFETCH(QString, kind);
    QFETCH(QString, language);
    QFETCH(QString, error);
    const QString path = workbook(kind);
    QVERIFY(!path.isEmpty());
    QVERIFY2(QFileInfo(path).size() < (1 << 20),
             qPrintable(QString::number(QFileInfo(path).size())));
    const ChildRun run = runBomConversion(path, m_dir.filePath(QStringLiteral("libs")),
                                          m_dir.filePath(QStringLiteral("home")), language);
    QVERIFY(run.finished);
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(QString::fromUtf8(run.standardError).endsWith(error.arg(path)),
             run.standardError.constData());
    QVERIFY(!QFileInfo::exists(m_dir.filePath(QStringLiteral("libs"))));
    const qint64 peak = childrensPeakKiB();
    qInfo("peak of the program's runs so far: %lld KiB", peak);
    QVERIFY2(peak < mostResidentKiB(), qPrintable(QString::number(peak)));
}

CORVANE_TEST_GUILESS_MAIN(TestWorkbookHugeCell)

#include "tst_WorkbookHugeCell.moc"
