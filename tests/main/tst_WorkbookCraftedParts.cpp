#include "support/ConsoleProgram.h"
#include "support/TestSupport.h"

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <tuple>

using namespace Corvane;
using namespace Corvane::Test;

namespace {

// The most resident memory a run of the program on a crafted workbook may take: the program
// itself takes tens of megabytes; a few kilobytes of entities took gigabytes. Under a
// sanitizer's runtime the program takes more of everything.
qint64 mostResidentKiB()
{
    return qEnvironmentVariableIsEmpty("CORVANE_TEST_OWN_PRELOAD") ? 150 * 1024 : 600 * 1024;
}

// One part of a package: `head`, then `unit` repeated `repeats` times (written a block at a
// time, never held whole), then `tail`. With `method` set, the directory and the part's header
// say it is packed with that compression method (its data stays deflated).
struct Part
{
    Part(const QString &partName = {}, const QByteArray &partHead = {},
         const QByteArray &repeated = {}, qint64 times = 0, const QByteArray &partTail = {},
         quint16 packedWith = 0)
        : name(partName)
        , head(partHead)
        , unit(repeated)
        , repeats(times)
        , tail(partTail)
        , method(packedWith)
    {}

    QString name;
    QByteArray head;
    QByteArray unit;
    qint64 repeats = 0;
    QByteArray tail;
    quint16 method = 0;
};

const QByteArray kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
const QByteArray kSheetStart =
    "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>";
const QByteArray kSheetEnd = "</sheetData></worksheet>";
const QByteArray kRelationships =
    kDeclaration +
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
    "relationships/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
    "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
    "relationships/sharedStrings\" Target=\"sharedStrings.xml\"/></Relationships>";
// A text of 4,000 characters an entity stands for.
const QByteArray kEntityDeclaration = "<!ENTITY a \"" + QByteArray(4000, 'A') + "\">";

// The workbook part, its prolog and its sheet's name given as they are.
QByteArray workbookPart(const QByteArray &prolog, const QByteArray &sheetName)
{
    return prolog +
           "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
           "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
           "<sheets><sheet name=\"" +
           sheetName + "\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
}

// A sheet whose A1 holds C2040 and whose B2 holds `b2` (a cell's XML as it is).
QByteArray sheetPart(const QByteArray &b2)
{
    return kDeclaration + kSheetStart +
           "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>C2040</t></is></c></row>"
           "<row r=\"2\">" +
           b2 + "</row>" + kSheetEnd;
}

QByteArray sharedStringsPart(const QByteArray &items)
{
    return kDeclaration +
           "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">" + items +
           "</sst>";
}

// `text` in UTF-16, little-endian.
QByteArray utf16(const QByteArray &text)
{
    QByteArray wide;
    for (const char c : text)
        wide.append(c).append('\0');
    return wide;
}

// Sets the compression method of the member `name` to `method`, in its local header and in the
// directory, as an archiver that packs it so writes them.
bool setMethod(QByteArray &archive, const QByteArray &name, quint16 method)
{
    const auto set = [&archive, method](qsizetype at) {
        archive[at] = char(method & 0xFF);
        archive[at + 1] = char(method >> 8);
    };
    int found = 0;
    for (const auto &[signature, methodAt, nameAt] :
         {std::tuple<QByteArray, int, int>{QByteArray("PK\x03\x04"), 8, 30},
          std::tuple<QByteArray, int, int>{QByteArray("PK\x01\x02"), 10, 46}}) {
        for (qsizetype at = archive.indexOf(signature); at >= 0;
             at = archive.indexOf(signature, at + 1)) {
            if (archive.mid(at + nameAt, name.size()) == name) {
                set(at + methodAt);
                ++found;
                break;
            }
        }
    }
    return found == 2;
}

// Writes the package of `parts` at `path`.
bool writeParts(const QString &path, const QList<Part> &parts)
{
    {
        QuaZip zip(path);
        if (!zip.open(QuaZip::mdCreate))
            return false;
        for (const Part &part : parts) {
            QuaZipFile file(&zip);
            if (!file.open(QIODevice::WriteOnly, QuaZipNewInfo(part.name)))
                return false;
            bool ok = file.write(part.head) == part.head.size();
            if (part.repeats > 0) {
                const qint64 perBlock = qMax<qint64>(1, (1 << 20) / part.unit.size());
                const QByteArray block = part.unit.repeated(perBlock);
                for (qint64 left = part.repeats; ok && left > 0; left -= perBlock) {
                    const QByteArray bytes = left >= perBlock ? block : part.unit.repeated(left);
                    ok = file.write(bytes) == bytes.size();
                }
            }
            ok = ok && file.write(part.tail) == part.tail.size();
            file.close();
            if (!ok || file.getZipError() != UNZ_OK)
                return false;
        }
        zip.close();
        if (zip.getZipError() != UNZ_OK)
            return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    QByteArray archive = file.readAll();
    for (const Part &part : parts) {
        if (part.method != 0 && !setMethod(archive, part.name.toUtf8(), part.method))
            return false;
    }
    return file.seek(0) && file.write(archive) == archive.size();
}

// The parts of a workbook whose sheet "BOM" is `sheet`, with `sharedStrings` (its items) when
// not empty.
QList<Part> workbookParts(const Part &sheet, const QByteArray &sharedStrings = "<si><t>x</t></si>")
{
    return {{QStringLiteral("xl/workbook.xml"), workbookPart(kDeclaration, "BOM")},
            {QStringLiteral("xl/_rels/workbook.xml.rels"), kRelationships},
            sheet,
            {QStringLiteral("xl/sharedStrings.xml"), sharedStringsPart(sharedStrings)}};
}

const QString kSheetPath = QStringLiteral("xl/worksheets/sheet1.xml");

} // namespace

// Workbooks of a few kilobytes packed, crafted to cost much (entities, a huge name, a huge cell
// in an encoding other than UTF-8) or to be read as a text the file does not hold (an entity
// that names nothing), or packed with a method the reader does not take. `corvane convert bom`
// refuses each at a fixed cost a byte, in bounded memory, with a short message in the user's
// language that names the file, the part and, where there is one, the cell.
class TestWorkbookCraftedParts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }
    void craftedWorkbookIsRefused_data();
    void craftedWorkbookIsRefused();

private:
    // The workbook of `kind`, written once.
    QString workbook(const QString &kind);

    QTemporaryDir m_dir;
};

QString TestWorkbookCraftedParts::workbook(const QString &kind)
{
    const QString path = m_dir.filePath(kind + QStringLiteral(" ü.xlsx"));
    if (QFileInfo::exists(path))
        return path;
    QList<Part> parts;
    if (kind == QLatin1String("cell entities")) {
        // A cell of 300,000 references to a text of 4,000 characters: 1.2 GB expanded.
        parts = workbookParts({kSheetPath,
                               kDeclaration + "<!DOCTYPE worksheet [" + kEntityDeclaration + "]>" +
                                   kSheetStart + "<row r=\"2\"><c r=\"B2\" t=\"inlineStr\"><is><t>",
                               "&a;", 300000, "</t></is></c></row>" + kSheetEnd});
    } else if (kind == QLatin1String("shared string entities")) {
        parts = workbookParts({kSheetPath, sheetPart("<c r=\"B2\" t=\"s\"><v>0</v></c>")});
        parts[3] = {QStringLiteral("xl/sharedStrings.xml"),
                    kDeclaration + "<!DOCTYPE sst [" + kEntityDeclaration +
                        "]><sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/"
                        "main\">",
                    "<si><t>&a;</t></si>", 200000, "</sst>"};
    } else if (kind == QLatin1String("sheet name entities")) {
        parts = workbookParts({kSheetPath, sheetPart({})});
        const QByteArray workbook =
            workbookPart(kDeclaration + "<!DOCTYPE workbook [" + kEntityDeclaration + "]>", "@");
        const qsizetype name = workbook.indexOf('@');
        parts[0] = {QStringLiteral("xl/workbook.xml"), workbook.left(name), "&a;", 30000,
                    workbook.mid(name + 1)};
    } else if (kind == QLatin1String("huge sheet name")) {
        // A name of 60 MiB, in a part inside the bound of its size.
        parts = workbookParts({kSheetPath, sheetPart({})});
        const QByteArray workbook = workbookPart(kDeclaration, "@");
        const qsizetype name = workbook.indexOf('@');
        parts[0] = {QStringLiteral("xl/workbook.xml"), workbook.left(name), "N", qint64(60) << 20,
                    workbook.mid(name + 1)};
    } else if (kind == QLatin1String("long sheet name")) {
        // A name of 900,000 characters, read, and a sheet the package does not hold: the
        // message names the sheet.
        parts = workbookParts({kSheetPath, sheetPart({})});
        const QByteArray workbook = workbookPart(kDeclaration, "@");
        const qsizetype name = workbook.indexOf('@');
        parts[0] = {QStringLiteral("xl/workbook.xml"), workbook.left(name), "N", 900000,
                    workbook.mid(name + 1)};
        parts.removeAt(2);
    } else if (kind == QLatin1String("ISO-8859-1 huge cell")) {
        // 200 MB of no-break spaces (0xA0), each a character of the encoding, and no byte of
        // UTF-8 a reader counting UTF-8 would count.
        const QByteArray whole = sheetPart("<c r=\"B2\" t=\"inlineStr\"><is><t>C8545@</t></is></c>")
                                     .replace(kDeclaration, "<?xml version=\"1.0\" "
                                                            "encoding=\"ISO-8859-1\"?>");
        const qsizetype cell = whole.indexOf('@');
        parts = workbookParts(
            {kSheetPath, whole.left(cell), "\xA0", qint64(200) << 20, whole.mid(cell + 1)});
    } else if (kind == QLatin1String("UTF-16 huge cell")) {
        const QByteArray whole =
            sheetPart("<c r=\"B2\" t=\"inlineStr\"><is><t>C8545@</t></is></c>")
                .replace(kDeclaration, "<?xml version=\"1.0\" encoding=\"UTF-16\"?>");
        const qsizetype cell = whole.indexOf('@');
        parts = workbookParts({kSheetPath, "\xFF\xFE" + utf16(whole.left(cell)), utf16("\xA0"),
                               qint64(100) << 20, utf16(whole.mid(cell + 1))});
    } else if (kind == QLatin1String("unresolvable entity")) {
        parts = workbookParts(
            {kSheetPath, sheetPart("<c r=\"B2\" t=\"inlineStr\"><is><t>C2574&y;4</t></is></c>")});
    } else if (kind == QLatin1String("entity alone")) {
        parts = workbookParts({kSheetPath, sheetPart("<c r=\"B2\"><v>&x;</v></c>")});
    } else if (kind == QLatin1String("malformed tag")) {
        parts = workbookParts(
            {kSheetPath, sheetPart("<c r=\"B2\" t=\"inlineStr\"><is><t>C8545</t></is></c><9/>")});
    } else if (kind == QLatin1String("Deflate64 sheet")) {
        parts = workbookParts({kSheetPath, sheetPart({}), {}, 0, {}, 9});
    } else if (kind == QLatin1String("LZMA sheet")) {
        parts = workbookParts({kSheetPath, sheetPart({}), {}, 0, {}, 14});
    } else if (kind == QLatin1String("bzip2 workbook part")) {
        parts = workbookParts({kSheetPath, sheetPart({})});
        parts[0].method = 12;
    }
    return !parts.isEmpty() && writeParts(path, parts) ? path : QString();
}

void TestWorkbookCraftedParts::craftedWorkbookIsRefused_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("error"); // "%1" stands for the workbook's path

    const auto add = [](const char *kind, const QString &english, const QString &chinese) {
        QTest::addRow("%s, English", kind) << QString::fromLatin1(kind) << "en" << english;
        QTest::addRow("%s, Chinese", kind) << QString::fromLatin1(kind) << "zh_CN" << chinese;
    };
    const QString englishSheet =
        QStringLiteral("Error: The BOM cannot be read whole (sheet \"BOM\" "
                       "(xl/worksheets/sheet1.xml) cannot be read");
    const QString chineseSheet =
        QStringLiteral("错误: BOM 表无法完整读取 (工作表 \"BOM\" (xl/worksheets/sheet1.xml) ");
    const QString englishEnd = QStringLiteral("); no part number was read: %1\n");
    const QString chineseEnd = QStringLiteral(")，未读取任何元器件: %1\n");
    const QString englishDtd = QStringLiteral(
        "it holds a document type declaration (DTD), which no part of a workbook holds");
    const QString chineseDtd =
        QStringLiteral("其中含有文档类型声明 (DTD)，而工作簿的各部分都不含 DTD");
    const QString englishNoWorkbook = QStringLiteral(
        "Error: The BOM is not a readable workbook (xl/workbook.xml cannot be read: ");
    const QString chineseNoWorkbook =
        QStringLiteral("错误: BOM 表不是可读取的工作簿 (xl/workbook.xml 无法读取: ");

    add("cell entities", englishSheet + QStringLiteral(": ") + englishDtd + englishEnd,
        chineseSheet + QStringLiteral("无法读取: ") + chineseDtd + chineseEnd);
    add("shared string entities",
        QStringLiteral("Error: The BOM cannot be read whole (the shared strings "
                       "(xl/sharedStrings.xml) cannot be read: ") +
            englishDtd + englishEnd,
        QStringLiteral("错误: BOM 表无法完整读取 (共享字符串 (xl/sharedStrings.xml) 无法读取: ") +
            chineseDtd + chineseEnd);
    add("sheet name entities", englishNoWorkbook + englishDtd + englishEnd,
        chineseNoWorkbook + chineseDtd + chineseEnd);
    add("huge sheet name",
        englishNoWorkbook +
            QStringLiteral("a piece of its XML (a tag, a comment or a CDATA section) is longer "
                           "than 1 MiB") +
            englishEnd,
        chineseNoWorkbook + QStringLiteral("其中一段 XML (标记、注释或 CDATA 段) 长于 1 MiB") +
            chineseEnd);
    const QString shownName = QString(80, QLatin1Char('N')) + QStringLiteral("…");
    add("long sheet name",
        QStringLiteral("Error: The BOM cannot be read whole (sheet \"%2\" "
                       "(xl/worksheets/sheet1.xml) is missing from the file")
                .arg(shownName) +
            englishEnd,
        QStringLiteral("错误: BOM 表无法完整读取 (工作表 \"%2\" (xl/worksheets/sheet1.xml) "
                       "不在文件中")
                .arg(shownName) +
            chineseEnd);
    const QString englishLong = englishSheet +
                                QStringLiteral(" at cell B2: its text is longer than 1 MiB, "
                                               "far longer than any text that holds a part "
                                               "number") +
                                englishEnd;
    const QString chineseLong =
        chineseSheet +
        QStringLiteral("单元格 B2 无法读取: 它的文本长于 1 MiB，远长于任何含有元器件编号的文本") +
        chineseEnd;
    add("ISO-8859-1 huge cell", englishLong, chineseLong);
    add("UTF-16 huge cell", englishLong, chineseLong);
    const auto entity = [&](const char *kind, const char *name) {
        add(kind,
            englishSheet +
                QStringLiteral(" at cell B2: its text holds a reference to an entity &%1; that "
                               "cannot be read (the file declares it nowhere): without it, the "
                               "text would not be the one the file holds")
                    .arg(QLatin1String(name)) +
                englishEnd,
            chineseSheet +
                QStringLiteral("单元格 B2 无法读取: 它的文本中含有无法读取的实体引用 &%1; "
                               "(文件中没有声明它)，读取时缺了它的文本就不是文件中的文本")
                    .arg(QLatin1String(name)) +
                chineseEnd);
    };
    entity("unresolvable entity", "y");
    entity("entity alone", "x");
    add("malformed tag",
        englishSheet +
            QStringLiteral(
                " at row 2: the XML is not well-formed (line 1, column #### of the XML)") +
            englishEnd,
        chineseSheet + QStringLiteral("第 2 行无法读取: XML 格式不正确 (XML 第 1 行第 #### 列)") +
            chineseEnd);
    const auto packed = [&](const char *kind, int method, const char *name) {
        add(kind,
            englishSheet +
                QStringLiteral(": packed with compression method %1 (%2), which this program "
                               "does not unpack")
                    .arg(QString::number(method), QLatin1String(name)) +
                englishEnd,
            chineseSheet +
                QStringLiteral("无法读取: 以压缩方法 %1 (%2) 打包，本程序无法解压这种方法")
                    .arg(QString::number(method), QLatin1String(name)) +
                chineseEnd);
    };
    packed("Deflate64 sheet", 9, "Deflate64");
    packed("LZMA sheet", 14, "LZMA");
    add("bzip2 workbook part",
        englishNoWorkbook +
            QStringLiteral("packed with compression method 12 (bzip2), which this program does "
                           "not unpack") +
            englishEnd,
        chineseNoWorkbook + QStringLiteral("以压缩方法 12 (bzip2) 打包，本程序无法解压这种方法") +
            chineseEnd);
}

void TestWorkbookCraftedParts::craftedWorkbookIsRefused()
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
    // The refusal is the last line, whole; "####" stands for a number the XML reader gives.
    const QString standardError = QString::fromUtf8(run.standardError);
    const QRegularExpression refusal(
        QRegularExpression::escape(error.arg(path))
            .replace(QStringLiteral("\\#\\#\\#\\#"), QStringLiteral("[0-9]+")) +
        QStringLiteral("$"));
    QVERIFY2(refusal.match(standardError).hasMatch(), run.standardError.constData());
    // Short: no name or text of the file is printed at length, on either stream (the log's
    // lines included).
    QVERIFY2(run.standardOutput.size() + run.standardError.size() < 4096,
             qPrintable(QString::number(run.standardOutput.size() + run.standardError.size())));
    // No English reason of the XML reader in a Chinese run.
    if (language == QLatin1String("zh_CN")) {
        const qsizetype lastLine = standardError.lastIndexOf(QLatin1Char('\n'), -2);
        const QString refused = standardError.mid(lastLine).remove(path);
        for (const char *english : {"Expected", "Unexpected", "declared", "Entity", "entity"})
            QVERIFY2(!refused.contains(QLatin1String(english)), run.standardError.constData());
    }
    QVERIFY(!QFileInfo::exists(m_dir.filePath(QStringLiteral("libs"))));
    const qint64 peak = childrensPeakKiB();
    qInfo("peak of the program's runs so far: %lld KiB", peak);
    QVERIFY2(peak < mostResidentKiB(), qPrintable(QString::number(peak)));
}

CORVANE_TEST_GUILESS_MAIN(TestWorkbookCraftedParts)

#include "tst_WorkbookCraftedParts.moc"
