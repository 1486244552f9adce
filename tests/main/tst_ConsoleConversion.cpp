#include "bom/XlsxDocument.h"
#include "services/cache/ComponentCacheService.h"
#include "services/component/ComponentService.h"

#include "support/BomWorkbooks.h"
#include "support/CacheTestSupport.h"
#include "support/ConsoleProgram.h"
#include "support/ExportTestSupport.h"
#include "support/KicadLibraryLoad.h"
#include "support/LanguageWords.h"
#include "support/ServiceTestData.h"
#include "support/ServiceTestEnvironment.h"
#include "support/SmallFileSystem.h"
#include "support/TestSupport.h"
#include "support/TranslationCatalogue.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <utility>

using namespace Corvane;
using namespace Corvane::Test;

namespace {

// The parts of the warm cache: saved answers, and C8545 again as kLongNamedPart.
const QString kLongNamedPart = QStringLiteral("C8546");
const QStringList kParts{"C2040", "C8545", "C25744", "C14663", "C15464", kLongNamedPart};

// C8545 as kLongNamedPart, named (its title, its symbol, its part number) longer than an
// Altium library holds a name.
QByteArray longNamedAnswer()
{
    return savedAnswerAs(QStringLiteral("C8545"), kLongNamedPart)
        .replace("\"2N7002\"", "\"2N7002-" + QByteArray(300, 'X') + "\"");
}

// A BOM workbook: part numbers on two sheets, padded, quoted, repeated, beside number cells
// and headings.
const QByteArray kWorkbookSheets = "[[\"BOM\", ["
                                   "    [\"Designator\", \"Qty\", \"LCSC\", \"Value\"],"
                                   "    [\"U1\", 1, \"  c2040  \", 2040],"
                                   "    [\"Q1\", 2, \"\\\"C8545\\\"\", \"2N7002\"],"
                                   "    [\"U2\", 1, \"C2040\", 3.3]]],"
                                   " [\"Passives\", ["
                                   "    [\"Ref\", \"LCSC\"],"
                                   "    [\"R1\", \"C25744\"],"
                                   "    [\"C1\", \"C14663\"]]]]";

// The same parts in a BOM of the shape real writers give one with dates and labels: a Date
// column (TODAY, NOW, EDATE), a Note column of labels, and totals and statistics below, none
// of which can give a part number. Both writers mark the workbook to be calculated anew when
// opened, and store no result of their own.
const QByteArray kDatedWorkbookSheets =
    "[[\"BOM\", ["
    "    [\"Ref\", \"Qty\", \"LCSC\", \"Date\", \"Note\"],"
    "    [\"U1\", 1, \"C2040\", \"=TODAY()\", \"=IF(B2>2,\\\"bulk\\\",\\\"single\\\")\"],"
    "    [\"Q1\", 2, \"C8545\", \"=NOW()\", \"=C3&\\\" x\\\"&B3\"],"
    "    [\"R1\", 4, \"C25744\", \"=EDATE(D2,1)\", \"=TEXT(C1,\\\"0\\\")\"],"
    "    [\"C1\", 1, \"C14663\", \"=EOMONTH(D2,0)\", \"=IF(B5=\\\"\\\",\\\"\\\",B5*2)\"],"
    "    [\"Total\", \"=SUM(B2:B5)\", \"=COUNTIFS(C2:C5,\\\"C*\\\")\", \"=NETWORKDAYS(D2,D4)\","
    "     \"=_xlfn.STDEV.S(B2:B5)\"]]]]";

// A BOM workbook whose part numbers were pasted from a web page: a zero-width space after one,
// a byte order mark before another, a zero-width joiner inside a third.
const QByteArray kInvisibleWorkbookSheets = "[[\"BOM\", ["
                                            "    [\"Ref\", \"LCSC\"],"
                                            "    [\"U1\", \"C8545\\u200B\"],"
                                            "    [\"Q1\", \"\\uFEFFC2040\"],"
                                            "    [\"R1\", \"C25\\u200D744\"]]]]";

// A BOM workbook whose part numbers came with characters that draw nothing though they are no
// format characters: a Hangul filler after one, a braille pattern blank and a variation
// selector around another, a combining grapheme joiner inside a third and a language tag after
// it; and a part number with an accent on its last digit, which is none.
const QByteArray kDrawNothingWorkbookSheets = "[[\"BOM\", ["
                                              "    [\"Ref\", \"LCSC\"],"
                                              "    [\"U1\", \"C8545\\u3164\"],"
                                              "    [\"Q1\", \"\\u2800C2040\\uFE0F\"],"
                                              "    [\"R1\", \"C25\\u034F744\\udb40\\udc01\"],"
                                              "    [\"R2\", \"C14663\\u0301\"]]]]";

bool writeText(const QString &path, const QByteArray &text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

QString readText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The "NetworkRuntimeStats total{...}" lines of a log; each must show no request started.
QStringList networkStatsLines(const QString &logText)
{
    static const QRegularExpression stats(QStringLiteral("NetworkRuntimeStats total\\{[^}]*\\}"));
    QStringList lines;
    for (auto it = stats.globalMatch(logText); it.hasNext();)
        lines << it.next().captured(0);
    return lines;
}

// Bytes of the files in the part folders of a cache (the 3D models are not counted).
qint64 componentFileBytes(const QString &cache)
{
    qint64 total = 0;
    for (const QString &part : QDir(cache).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (part == QLatin1String("model3d"))
            continue;
        QDirIterator files(cache + QLatin1Char('/') + part, QDir::Files | QDir::Hidden,
                           QDirIterator::Subdirectories);
        while (files.hasNext()) {
            files.next();
            total += files.fileInfo().size();
        }
    }
    return total;
}

// Every file below `root` with its size, for comparing a folder before and after a run.
QMap<QString, qint64> fileSizes(const QString &root)
{
    QMap<QString, qint64> sizes;
    QDirIterator files(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        files.next();
        sizes.insert(QDir(root).relativeFilePath(files.filePath()), files.fileInfo().size());
    }
    return sizes;
}

// A console environment in which the network is closed: every request goes to a proxy on a
// loopback port where nothing listens.
QProcessEnvironment closedNetworkEnvironment(const QString &home)
{
    QProcessEnvironment environment = consoleEnvironment(home);
    for (const char *name :
         {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
        environment.insert(QString::fromLatin1(name), QStringLiteral("http://127.0.0.1:9"));
    for (const char *name : {"no_proxy", "NO_PROXY"})
        environment.remove(QString::fromLatin1(name));
    return environment;
}

// A STEP model text that names `uuid`, so that a copy of it is known for whose it is.
QByteArray stepModel(const QString &uuid)
{
    return QStringLiteral("ISO-10303-21;\nHEADER;\nFILE_NAME('%1.step');\nENDSEC;\nDATA;\nENDSEC;"
                          "\nEND-ISO-10303-21;\n")
        .arg(uuid)
        .toUtf8();
}

// The model files the manifest of a KiCad model folder lists for a part, by kind ("wrl",
// "step"), with their folder.
QMap<QString, QString> manifestFiles(const QString &modelFolder, const QString &part)
{
    const QJsonObject manifest =
        QJsonDocument::fromJson(readBytes(modelFolder + QStringLiteral("/manifest.json"))).object();
    QMap<QString, QString> files;
    for (const QJsonValue &entry : manifest.value(QStringLiteral("components")).toArray()) {
        const QJsonObject component = entry.toObject();
        if (component.value(QStringLiteral("componentId")).toString() != part)
            continue;
        const QJsonObject named = component.value(QStringLiteral("files")).toObject();
        for (auto it = named.constBegin(); it != named.constEnd(); ++it)
            files.insert(it.key(), modelFolder + QLatin1Char('/') + it.value().toString());
    }
    return files;
}

bool copyFolder(const QString &from, const QString &to)
{
    ProgramRun copy;
    copy.program = QStringLiteral("cp");
    copy.arguments = {QStringLiteral("-a"), from, to};
    const ChildRun run = runProgram(copy);
    return run.finished && run.exitCode == 0;
}

} // namespace

// Small file systems of the program's own (full and read-only disks): entered before main.
CORVANE_TEST_SMALL_FILE_SYSTEMS()
// Of its tests, these depend on the account that runs them (full, read-only and forbidden
// output folders).
CORVANE_TEST_ACCOUNT_DEPENDENT("fullDiskIsSaidInTheChosenLanguage",
                               "everyFailureSaysWhyInTheChosenLanguage");

// Conversions by the real `corvane` executable, run as a script runs it: no display, a home of
// its own, and a component cache warmed beforehand through the component service from the
// saved answers on the loopback server, so that the program never reaches the network.
class TestConsoleConversion : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void convertsToKicad_data();
    void convertsToKicad();
    void quietWritesNoConverterLine();
    void englishOnRequest();
    void fullDiskIsSaidInTheChosenLanguage_data();
    void fullDiskIsSaidInTheChosenLanguage();
    void everyFailureSaysWhyInTheChosenLanguage_data();
    void everyFailureSaysWhyInTheChosenLanguage();
    void everyWriterTextInTheChosenLanguage_data();
    void everyWriterTextInTheChosenLanguage();
    void failuresBeforeTheExport_data();
    void failuresBeforeTheExport();
    void readmeSampleCommand();
    void relativeCacheDirIsTakenFromTheWorkingFolder();
    void cacheDirLeavesTheDefaultCacheAlone();
    void refusedCacheDirStopsTheRun_data();
    void refusedCacheDirStopsTheRun();
    void inputThatIsNoList_data();
    void inputThatIsNoList();
    void skippedListLinesFailTheRun();
    void workbookNotReadWholeConvertsNothing_data();
    void workbookNotReadWholeConvertsNothing();
    void workbookPastTheWholeEntryBoundIsConverted();
    void fileThatIsNoWorkbookConvertsNothing_data();
    void fileThatIsNoWorkbookConvertsNothing();
    void sheetsOfOneNameAreBothConverted();
    void echoedInputShowsControlCharactersEscaped_data();
    void echoedInputShowsControlCharactersEscaped();
    void quietSampleRunPrintsNothing();
    void smallCacheLimitKeepsTheRunsParts();
    void previewNotWrittenFailsThePart();
    void noPartLeftAfterThePreloadIsSaidInTheLanguage_data();
    void noPartLeftAfterThePreloadIsSaidInTheLanguage();
    void modelNotDownloadedIsSaidInTheLanguage_data();
    void modelNotDownloadedIsSaidInTheLanguage();
    void otherPartsAnswerInTheCacheFailsOffline_data();
    void otherPartsAnswerInTheCacheFailsOffline();
    void cacheFileTakenByAnotherKindIsToldOffline_data();
    void cacheFileTakenByAnotherKindIsToldOffline();
    void refusedCacheFolderIsToldOffline_data();
    void refusedCacheFolderIsToldOffline();
    void otherPartsModelInTheRecordIsNeverThePartsOffline_data();
    void otherPartsModelInTheRecordIsNeverThePartsOffline();
    void answerWithoutSupplierPartKeepsTheLcscField();

private:
    ChildRun convert(const QStringList &arguments, const QString &output,
                     const QString &logFile = QString());
    // `corvane` with `arguments` into `output` from the cache `cache`, the network closed.
    ChildRun convertOffline(const QStringList &arguments, const QString &output,
                            const QString &cache);
    QString home() const { return m_root.filePath(QStringLiteral("home")); }

    ServiceTestEnvironment m_env;
    QTemporaryDir m_root;
    QString m_cache;
};

void TestConsoleConversion::initTestCase()
{
    QVERIFY(m_root.isValid());
    QVERIFY(QFile::exists(corvaneExecutable()));
    QString error;
    QVERIFY2(m_env.start(&error), qPrintable(error));
    QVERIFY2(m_env.beginTest(&error), qPrintable(error));

    // Warm the cache: the component service fetches every part from the loopback server and
    // writes it into the cache.
    for (const QString &part : kParts)
        m_env.server().setRoute(
            componentsPath(part),
            HttpResponse::json(part == kLongNamedPart
                                   ? longNamedAnswer()
                                   : savedAnswer(part + QStringLiteral(".json"))));
    {
        ComponentService components;
        QSignalSpy collected(&components, &ComponentService::allComponentsDataCollectedWithErrors);
        components.fetchMultipleComponentsData(kParts, false, RunStop::make());
        QVERIFY(collected.wait(120000));
        const auto failures = collected.first().at(1).value<QMap<QString, QString>>();
        QVERIFY2(failures.isEmpty(), "a part did not load");
    }
    m_env.endTest(); // lets the cache's background writes finish
    // The folder stays until the environment goes, with the test object.
    m_cache = ComponentCacheService::instance()->cacheDirectory();
    QCOMPARE(ComponentCacheService::instance()->cachedComponentIds().size(), kParts.size());

    // A saved configuration, so that no first-run notice mixes with the expected lines.
    const QString configDir = home() + QStringLiteral("/.config/Corvane/Corvane");
    QVERIFY(QDir().mkpath(configDir));
    QVERIFY(writeText(configDir + QStringLiteral("/config.json"), "{}"));
}

void TestConsoleConversion::cleanupTestCase()
{
    m_env.endTest();
}

ChildRun TestConsoleConversion::convert(const QStringList &arguments, const QString &output,
                                        const QString &logFile)
{
    QStringList all = arguments;
    all << QStringLiteral("-o") << output << QStringLiteral("--cache-dir") << m_cache;
    if (!logFile.isEmpty())
        all << QStringLiteral("--log-file") << logFile;
    return runCorvane(all, home());
}

ChildRun TestConsoleConversion::convertOffline(const QStringList &arguments, const QString &output,
                                               const QString &cache)
{
    ProgramRun program;
    program.program = corvaneExecutable();
    program.arguments = arguments + QStringList{"-o", output, "--cache-dir", cache};
    program.environment = closedNetworkEnvironment(home());
    return runProgram(program);
}

void TestConsoleConversion::convertsToKicad_data()
{
    QTest::addColumn<QStringList>("arguments"); // "<input>" stands for the input file
    QTest::addColumn<QString>("inputName");
    // "openpyxl:" or "xlsxwriter:" writes the workbook (with ":dates", the dated one; with
    // ":invisible", the one with invisible characters; with ":drawnothing", the one with
    // characters that draw nothing)
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QString>("lines");
    QTest::addColumn<int>("footprints");

    const QString listLines =
        QStringLiteral("找到 %1 个元器件\n预加载完成: 成功 %2, 失败 0\n"
                       "预加载完成，开始导出...\n\n转换完成: 成功 %2, 失败 0\n");
    QTest::addRow("component") << QStringList{"convert", "component", "-c", "C2040"} << QString()
                               << QByteArray()
                               << QStringLiteral(
                                      "开始转换单个元器件...\n元器件编号: C2040\n"
                                      "预加载完成，开始导出...\n转换完成: 成功 1, 失败 0\n")
                               << 1;
    // Options may stand between convert and its subcommand: only positional words name them.
    QTest::addRow("component, options before the subcommand")
        << QStringList{"convert", "--target-format", "kicad", "Component", "-c", "C2040"}
        << QString() << QByteArray()
        << QStringLiteral("开始转换单个元器件...\n元器件编号: C2040\n"
                          "预加载完成，开始导出...\n转换完成: 成功 1, 失败 0\n")
        << 1;
    // The count line counts the repeated line; the export service loads the part once.
    // The repeated line is converted once, and the count line counts what is converted.
    QTest::addRow("batch") << QStringList{"convert", "batch", "-i", "<input>"}
                           << QStringLiteral("parts.txt")
                           << QByteArray("C2040\nc8545\n\nC2040\n  C25744  \nC14663\n")
                           << QStringLiteral("开始批量转换...\n1 行重复的元器件编号只转换一次\n") +
                                  listLines.arg(4).arg(4)
                           << 4;
    QTest::addRow("bom csv") << QStringList{"convert", "bom", "-i", "<input>"}
                             << QStringLiteral("bom.csv")
                             << QByteArray("Ref,Qty,LCSC\nU1,1,C2040\nQ1,2,\"C8545\"\nR1,4,C25744\n"
                                           "U2,1, c2040 \n")
                             << QStringLiteral("开始转换 BOM 表...\n") + listLines.arg(3).arg(3)
                             << 3;
    // Saved by an older Mac spreadsheet program: every row is a record.
    QTest::addRow("bom csv with CR line ends")
        << QStringList{"convert", "bom", "-i", "<input>"} << QStringLiteral("bom.csv")
        << QByteArray("Ref,Qty,LCSC\rU1,1,C2040\rQ1,2,\"C8545\"\rR1,4,C25744\rU2,1, c2040 \r")
        << QStringLiteral("开始转换 BOM 表...\n") + listLines.arg(3).arg(3) << 3;
    QTest::addRow("batch with CR line ends")
        << QStringList{"convert", "batch", "-i", "<input>"} << QStringLiteral("parts.txt")
        << QByteArray("C2040\rc8545\r\rC25744\r\nC14663")
        << QStringLiteral("开始批量转换...\n") + listLines.arg(4).arg(4) << 4;
    QTest::addRow("bom txt") << QStringList{"convert", "bom", "-i", "<input>"}
                             << QStringLiteral("bom.txt") << QByteArray("C14663\nC25744,resistor\n")
                             << QStringLiteral("开始转换 BOM 表...\n") + listLines.arg(2).arg(2)
                             << 2;
    // Saved as "Unicode" by Windows Notepad: UTF-16 with a byte order mark.
    QStringEncoder littleEndian(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
    QTest::addRow("batch in UTF-16 LE")
        << QStringList{"convert", "batch", "-i", "<input>"} << QStringLiteral("parts.txt")
        << QByteArray(littleEndian(QStringLiteral("C2040\r\nc8545\r\n\r\nC25744\r\nC14663\r\n")))
        << QStringLiteral("开始批量转换...\n") + listLines.arg(4).arg(4) << 4;
    QStringEncoder bigEndian(QStringConverter::Utf16BE, QStringConverter::Flag::WriteBom);
    QTest::addRow("bom csv in UTF-16 BE")
        << QStringList{"convert", "bom", "-i", "<input>"} << QStringLiteral("bom.csv")
        << QByteArray(
               bigEndian(QStringLiteral("位号,数量,LCSC\r\nU1,1,C2040\r\nQ1,2,\"C8545\"\r\n")))
        << QStringLiteral("开始转换 BOM 表...\n") + listLines.arg(2).arg(2) << 2;
    // Part numbers pasted from a web page or a chat, with invisible characters beside, around or
    // inside them, are converted like any other.
    QTest::addRow("bom csv with invisible characters")
        << QStringList{"convert", "bom", "-i", "<input>"} << QStringLiteral("bom.csv")
        << QStringLiteral("Ref,LCSC,Other\nU1,C8545\u200B,C2040\nQ1,\u200EC25744\u00A0,x\n"
                          "R1,\uFEFFC146\u206063,x\n")
               .toUtf8()
        << QStringLiteral("开始转换 BOM 表...\n") + listLines.arg(4).arg(4) << 4;
    QTest::addRow("bom xlsx with invisible characters")
        << QStringList{"convert", "bom", "-i", "<input>"} << QStringLiteral("bom.xlsx")
        << QByteArray("openpyxl:invisible")
        << QStringLiteral("开始转换 BOM 表...\n") + listLines.arg(3).arg(3) << 3;
    QTest::addRow("batch with invisible characters")
        << QStringList{"convert", "batch", "-i", "<input>"} << QStringLiteral("parts.txt")
        << QStringLiteral("C8545\u200B\n\u200E\u200B\n\u00A0C2040\uFEFF\n").toUtf8()
        << QStringLiteral("开始批量转换...\n") + listLines.arg(2).arg(2) << 2;
    // Characters that draw nothing though they are no format characters (Hangul fillers, the
    // braille pattern blank, variation selectors, the combining grapheme joiner, controls past
    // U+FFFF) are taken out as well; an accent on the last digit is seen.
    QTest::addRow("bom csv with characters that draw nothing")
        << QStringList{"convert", "bom", "-i", "<input>"} << QStringLiteral("bom.csv")
        << QStringLiteral("Ref,LCSC,Other\nU1,C8545\u3164,x\nQ1,\u2800C2040\uFE0F,x\n"
                          "R1,C25\u034F744\u115F,x\nC1,C14663\U000E0001,C15464\u0301\n")
               .toUtf8()
        << QStringLiteral("开始转换 BOM 表...\n") + listLines.arg(4).arg(4) << 4;
    QTest::addRow("bom txt with characters that draw nothing")
        << QStringList{"convert", "bom", "-i", "<input>"} << QStringLiteral("bom.txt")
        << QStringLiteral("C8545\u3164\n\u2800C2040\U0001D173\nC25744\u0301\n").toUtf8()
        << QStringLiteral("开始转换 BOM 表...\n") + listLines.arg(2).arg(2) << 2;
    for (const char *suffix : {"xlsx", "xls"}) {
        QTest::addRow("bom %s with characters that draw nothing", suffix)
            << QStringList{"convert", "bom", "-i", "<input>"}
            << QStringLiteral("bom.") + QLatin1String(suffix) << QByteArray("openpyxl:drawnothing")
            << QStringLiteral("开始转换 BOM 表...\n") + listLines.arg(3).arg(3) << 3;
    }
    QTest::addRow("batch with characters that draw nothing")
        << QStringList{"convert", "batch", "-i", "<input>"} << QStringLiteral("parts.txt")
        << QStringLiteral("C8545\u3164\n\u3164\u2800\uFE0F\n\u2800C2040\uFE0F\n"
                          "C25\u034F744\u115F\U000E0001\n")
               .toUtf8()
        << QStringLiteral("开始批量转换...\n") + listLines.arg(3).arg(3) << 3;
    QTest::addRow("component with a Hangul filler")
        << QStringList{"convert", "component", "-c", QStringLiteral("C2040\u3164")} << QString()
        << QByteArray()
        << QStringLiteral("开始转换单个元器件...\n元器件编号: C2040\n"
                          "预加载完成，开始导出...\n转换完成: 成功 1, 失败 0\n")
        << 1;
    QTest::addRow("component with invisible characters")
        << QStringList{"convert", "component", "-c", QStringLiteral("\u200EC2040\u200B")}
        << QString() << QByteArray()
        << QStringLiteral("开始转换单个元器件...\n元器件编号: C2040\n"
                          "预加载完成，开始导出...\n转换完成: 成功 1, 失败 0\n")
        << 1;
    for (const char *writer : {"openpyxl", "xlsxwriter"}) {
        QTest::addRow("bom xlsx by %s", writer)
            << QStringList{"convert", "bom", "-i", "<input>"} << QStringLiteral("bom.xlsx")
            << QByteArray(writer) + ':'
            << QStringLiteral("开始转换 BOM 表...\n") + listLines.arg(4).arg(4) << 4;
        // Formulas that cannot give a part number do not stop the BOM.
        QTest::addRow("bom xlsx with dates and labels by %s", writer)
            << QStringList{"convert", "bom", "-i", "<input>"} << QStringLiteral("bom.xlsx")
            << QByteArray(writer) + ":dates"
            << QStringLiteral("开始转换 BOM 表...\n") + listLines.arg(4).arg(4) << 4;
    }
}

void TestConsoleConversion::convertsToKicad()
{
    CORVANE_REQUIRE_KICAD();
    QFETCH(QStringList, arguments);
    QFETCH(QString, inputName);
    QFETCH(QByteArray, input);
    QFETCH(QString, lines);
    QFETCH(int, footprints);

    QTemporaryDir work;
    QVERIFY(work.isValid());
    if (!inputName.isEmpty()) {
        const QString path = work.filePath(inputName);
        if (input.startsWith("openpyxl:") || input.startsWith("xlsxwriter:")) {
            const ChildRun written =
                writeWorkbook(QString::fromLatin1(input.left(input.indexOf(':'))), path,
                              input.endsWith(":dates")         ? kDatedWorkbookSheets
                              : input.endsWith(":invisible")   ? kInvisibleWorkbookSheets
                              : input.endsWith(":drawnothing") ? kDrawNothingWorkbookSheets
                                                               : kWorkbookSheets);
            if (workbookWriterMissing(written) &&
                qEnvironmentVariable("CI") != QLatin1String("true"))
                QSKIP("the Python module is missing: run scripts/setup-debian.sh");
            QVERIFY2(written.exitCode == 0, written.standardError.constData());
        } else {
            QVERIFY(writeText(path, input));
        }
        arguments.replaceInStrings(QStringLiteral("<input>"), path);
    }

    const QString output = work.filePath(QStringLiteral("libs"));
    const QString log = work.filePath(QStringLiteral("run.log"));
    const ChildRun run = convert(arguments, output, log);
    QVERIFY(run.finished);
    QCOMPARE(run.exitStatus, QProcess::NormalExit);
    QVERIFY2(run.exitCode == 0, run.standardError.constData());
    QCOMPARE(converterLines(run.standardOutput), lines);
    QVERIFY2(!run.standardError.contains("错误"), run.standardError.constData());

    // Every part came from the cache: no request was even started.
    const QString logText = readText(log);
    static const QRegularExpression stats(QStringLiteral("NetworkRuntimeStats total\\{[^}]*\\}"));
    int statsLines = 0;
    for (auto it = stats.globalMatch(logText); it.hasNext();) {
        const QString line = it.next().captured(0);
        QVERIFY2(line.contains(QStringLiteral(" started=0 ")), qPrintable(line));
        ++statsLines;
    }
    QVERIFY2(statsLines >= 2, qPrintable(logText.left(2000)));

    // KiCad loads both libraries.
    QCOMPARE(QDir(output + QStringLiteral("/Corvane.pretty"))
                 .entryList({QStringLiteral("*.kicad_mod")}, QDir::Files)
                 .size(),
             footprints);
    QString kicadLog;
    QVERIFY2(kicadLibrarySvgCount(output, QStringLiteral("Corvane"), &kicadLog) >= 2 * footprints,
             qPrintable(kicadLog));
}

void TestConsoleConversion::quietWritesNoConverterLine()
{
    QTemporaryDir work;
    const QString list = work.filePath(QStringLiteral("parts.txt"));
    QVERIFY(writeText(list, "C2040\nC8545\n"));
    const QString output = work.filePath(QStringLiteral("libs"));
    const ChildRun run = convert({"convert", "batch", "-i", list, "--quiet", "--progress"}, output);
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(converterLines(run.standardOutput), QString());
    QVERIFY(QFile::exists(output + QStringLiteral("/Corvane.kicad_sym")));

    // A failure still shows its error line.
    const ChildRun failed = convert(
        {"convert", "batch", "-i", work.filePath(QStringLiteral("none.txt")), "-q"}, output);
    QCOMPARE(failed.exitCode, 1);
    QCOMPARE(converterLines(failed.standardOutput), QString());
    QVERIFY(failed.standardError.contains("错误: 输入文件不存在: "));
}

void TestConsoleConversion::englishOnRequest()
{
    QTemporaryDir work;
    const ChildRun run = convert({"convert", "component", "-c", "C8545", "--language", "en"},
                                 work.filePath(QStringLiteral("libs")));
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(converterLines(run.standardOutput),
             QStringLiteral("Starting single component conversion...\nComponent ID: C8545\n"
                            "Preload completed, starting export...\n"
                            "Conversion completed: 1 succeeded, 0 failed\n"));

    const ChildRun failed =
        convert({"convert", "batch", "-i", "/nonexistent/list.txt", "--language", "en"},
                work.filePath(QStringLiteral("libs")));
    QCOMPARE(failed.exitCode, 1);
    QVERIFY2(
        failed.standardError.contains("Error: Input file does not exist: /nonexistent/list.txt\n"),
        failed.standardError.constData());

    // A refused part number shows the characters that draw nothing written out.
    const ChildRun refused =
        convert({"convert", "component", "-c", QStringLiteral("C0603\u3164"), "--language", "en"},
                work.filePath(QStringLiteral("libs")));
    QCOMPARE(refused.exitCode, 1);
    QVERIFY2(refused.standardError.contains("Error: Invalid component ID format: C0603<U+3164>\n"),
             refused.standardError.constData());
}

void TestConsoleConversion::fullDiskIsSaidInTheChosenLanguage_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QByteArray>("parts");
    QTest::addColumn<int>("leftKibibytes");
    // The parts PADS takes (it refuses the arcs of C14663's footprint).
    const QByteArray padsParts("C2040\nC8545\nC25744\n");
    QTest::addRow("PADS, full before the run") << "pads" << padsParts << 0;
    QTest::addRow("PADS, filling up while the decals are written") << "pads" << padsParts << 12;
    QTest::addRow("PADS, filling up while the symbols are written") << "pads" << padsParts << 24;
    QTest::addRow("PADS, filling up later in the run") << "pads" << padsParts << 40;
    // Each of the other writers, on a full disk and on one that fills up during the run (Eagle
    // refuses the filled polygons of C8545's symbol).
    for (const char *target : {"eagle", "librepcb", "horizon", "allegro", "altium", "kicad"}) {
        const QByteArray parts(qstrcmp(target, "eagle") == 0 ? "C2040\nC25744\n"
                                                             : "C2040\nC8545\n");
        QTest::addRow("%s, full before the run", target) << target << parts << 0;
        QTest::addRow("%s, filling up during the run", target) << target << parts << 24;
    }
}

// A writer into a folder whose disk fills up, in English: every failed part gives the system's
// reason, and nothing of what the run says is Chinese.
void TestConsoleConversion::fullDiskIsSaidInTheChosenLanguage()
{
    QFETCH(QString, target);
    QFETCH(QByteArray, parts);
    QFETCH(int, leftKibibytes);
    QTemporaryDir work;
    const QString list = work.filePath(QStringLiteral("parts.txt"));
    QVERIFY(writeText(list, parts));
    CORVANE_SKIP_WITHOUT_SMALL_FILE_SYSTEMS();
    SmallFileSystem disk(256);
    QVERIFY2(disk.isMounted(), qPrintable(disk.error()));
    QVERIFY(disk.fill(leftKibibytes));

    const ChildRun run =
        convert({"convert", "batch", "-i", list, "--target-format", target, "--language", "en"},
                disk.filePath(QStringLiteral("out")));
    QVERIFY(run.finished);
    QCOMPARE(run.exitCode, 1);
    const QString error = QString::fromUtf8(run.standardError);
    const QMap<QString, QString> failed = failedLines(error);
    QVERIFY2(!failed.isEmpty(), qPrintable(error));
    for (auto it = failed.cbegin(); it != failed.cend(); ++it)
        QVERIFY2(it.value().contains(QStringLiteral("No space left on device")),
                 qPrintable(it.key() + QStringLiteral(": ") + it.value()));
    // What it says of the failure, the failed parts' lines and the lines that tell of the full
    // disk while it runs, is English.
    static const QRegularExpression chinese(
        QStringLiteral("[\\x{3000}-\\x{9fff}\\x{ff00}-\\x{ffef}]"));
    QStringList said = failed.values();
    const QStringList lines = converterLines(run.standardOutput).split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        if (line.contains(QStringLiteral("No space left on device")))
            said << line;
    }
    for (const QString &line : std::as_const(said))
        QVERIFY2(!line.contains(chinese), qPrintable(line));
}

void TestConsoleConversion::everyFailureSaysWhyInTheChosenLanguage_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QStringList>("options");
    // "below a file": the output folder lies below a file; "file at <path>": a file stands
    // where the run makes the folder <path> in the output folder; "read-only", "full": the
    // output folder's disk; "no permission": an existing folder nobody may write into;
    // "system in Chinese": below a file, the system's own messages in Chinese.
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("reason");    // the system's reason, in the chosen language
    QTest::addColumn<bool>("modelWarning"); // said as a warning of converted parts
    struct Cause
    {
        const char *name;
        const char *target;
        QStringList options;
        const char *setup;
        const char *chinese;
        const char *english;
        bool warning;
    };
    const Cause causes[] = {
        {"folder not made", "kicad", {}, "below a file", "不是目录", "Not a directory", false},
        {"folder not made, PADS", "pads", {}, "below a file", "不是目录", "Not a directory", false},
        {"read-only disk",
         "kicad",
         {},
         "read-only",
         "只读文件系统",
         "Read-only file system",
         false},
        {"full disk", "kicad", {}, "full", "设备上没有空间", "No space left on device", false},
        {"no permission", "kicad", {}, "no permission", "权限不够", "Permission denied", false},
        {"model folder",
         "kicad",
         {"--3d-model"},
         "file at Corvane.3dmodels",
         "不是目录",
         "Not a directory",
         true},
        {"preview folder",
         "kicad",
         {"--preview"},
         "file at Corvane.preview",
         "不是目录",
         "Not a directory",
         false},
        {"datasheet folder",
         "kicad",
         {"--datasheet"},
         "file at Corvane.datasheet",
         "不是目录",
         "Not a directory",
         false},
        // A file in an existing pool where the writer makes a folder of the pool.
        {"writer's folder, Horizon",
         "horizon",
         {"--no-overwrite"},
         "file at Corvane.pool/packages",
         "不是目录",
         "Not a directory",
         false},
        {"system in Chinese",
         "kicad",
         {},
         "system in Chinese",
         "不是目录",
         "Not a directory",
         false},
    };
    for (const Cause &cause : causes) {
        for (const char *language : {"zh_CN", "en"})
            QTest::addRow("%s, %s", cause.name, language)
                << QString::fromLatin1(language) << QString::fromLatin1(cause.target)
                << cause.options << QString::fromLatin1(cause.setup)
                << QString::fromUtf8(qstrcmp(language, "en") == 0 ? cause.english : cause.chinese)
                << cause.warning;
    }
}

// Every failure a stage can give on the console, for each cause, in the language chosen: each
// failed part's line (or the warning of a part converted without its 3D model) gives the
// system's reason in that language, and no word of the other one.
void TestConsoleConversion::everyFailureSaysWhyInTheChosenLanguage()
{
    QFETCH(QString, language);
    QFETCH(QString, target);
    QFETCH(QStringList, options);
    QFETCH(QString, setup);
    QFETCH(QString, reason);
    QFETCH(bool, modelWarning);
    QTemporaryDir work;
    const QString list = work.filePath(QStringLiteral("parts.txt"));
    QVERIFY(writeText(list, "C2040\nC8545\n"));
    QString output = work.filePath(QStringLiteral("libs"));
    std::unique_ptr<SmallFileSystem> disk;
    ProgramRun program;
    program.program = corvaneExecutable();
    program.environment = consoleEnvironment(home());
    if (setup == QLatin1String("below a file") || setup == QLatin1String("system in Chinese")) {
        QVERIFY(writeText(work.filePath(QStringLiteral("f")), "a file"));
        output = work.filePath(QStringLiteral("f/libs"));
    } else if (setup.startsWith(QLatin1String("file at "))) {
        const QString file = output + QLatin1Char('/') + setup.mid(8);
        QVERIFY(QDir().mkpath(QFileInfo(file).path()));
        QVERIFY(writeText(file, "a file"));
    } else if (setup == QLatin1String("read-only") || setup == QLatin1String("full")) {
        CORVANE_SKIP_WITHOUT_SMALL_FILE_SYSTEMS();
        disk = std::make_unique<SmallFileSystem>(256);
        QVERIFY2(disk->isMounted(), qPrintable(disk->error()));
        QVERIFY(setup == QLatin1String("full") ? disk->fill(0) : disk->setReadOnly(true));
        output = disk->filePath(QStringLiteral("out"));
    } else if (setup == QLatin1String("no permission")) {
        QVERIFY(QDir().mkpath(output));
        QVERIFY(QFile::setPermissions(output, QFileDevice::ReadOwner | QFileDevice::ExeOwner |
                                                  QFileDevice::ReadOther | QFileDevice::ExeOther));
        output += QStringLiteral("/out");
        // Root may write anywhere: the program runs without that right.
        if (::geteuid() == 0) {
            program.program = QStringLiteral("setpriv");
            program.arguments = {QStringLiteral("--bounding-set"),
                                 QStringLiteral("-dac_override,-dac_read_search"),
                                 corvaneExecutable()};
        }
    }
    if (setup == QLatin1String("system in Chinese")) {
        // The C library says its reasons in Chinese; the console still speaks the chosen
        // language.
        program.environment.insert(QStringLiteral("LANGUAGE"), QStringLiteral("zh_CN"));
        program.environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    }
    program.arguments << QStringList{QStringLiteral("convert"),
                                     QStringLiteral("batch"),
                                     QStringLiteral("-i"),
                                     list,
                                     QStringLiteral("--target-format"),
                                     target,
                                     QStringLiteral("--language"),
                                     language}
                      << options
                      << QStringList{QStringLiteral("-o"), output, QStringLiteral("--cache-dir"),
                                     m_cache};
    const ChildRun run = runProgram(program);
    QVERIFY(run.finished);
    const QString printed =
        converterLines(run.standardOutput) + QString::fromUtf8(run.standardError);
    QStringList said;
    if (modelWarning) {
        QCOMPARE(run.exitCode, 0);
        const QString warning = language == QLatin1String("en") ? QStringLiteral("Warning: ")
                                                                : QStringLiteral("警告: ");
        for (const QString &line : printed.split(QLatin1Char('\n'))) {
            if (line.startsWith(warning))
                said << line;
        }
    } else {
        QCOMPARE(run.exitCode, 1);
        said = failedLines(printed).values();
    }
    QVERIFY2(said.size() == 2, qPrintable(printed));
    for (const QString &line : std::as_const(said)) {
        QVERIFY2(line.contains(reason), qPrintable(line));
        const QStringList other = otherLanguageWordsOf(line, language);
        QVERIFY2(other.isEmpty(), qPrintable(line + QStringLiteral(" | ") + other.join(u' ')));
    }
}

void TestConsoleConversion::everyWriterTextInTheChosenLanguage_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("part");
    QTest::addColumn<bool>("refused"); // the writer refuses the part, else it takes note
    struct Writer
    {
        const char *target;
        const char *part;
        bool refused;
    };
    // A part each writer refuses, or, where it refuses none of the saved parts, one it writes
    // with a note.
    const Writer writers[] = {
        {"pads", "C14663", true},       // arcs
        {"pcad", "C2040", true},        // symbol shapes
        {"cadstar", "C14663", true},    // arcs
        {"orcad", "C8545", true},       // a filled polygon
        {"eagle", "C15464", true},      // a pad's shape
        {"altium", "C8546", true},      // a name longer than the library holds
        {"xpedition", "C25744", false}, // no courtyard
        {"allegro", "C25744", false},   // no place bound
        {"horizon", "C8545", false},    // pin types
    };
    for (const Writer &writer : writers) {
        for (const char *language : {"zh_CN", "en"})
            QTest::addRow("%s, %s", writer.target, language)
                << QString::fromLatin1(language) << QString::fromLatin1(writer.target)
                << QString::fromLatin1(writer.part) << writer.refused;
    }
}

// Each writer's notes and refusals on the console are in the language chosen: no Chinese in
// English, no English in Chinese but names, numbers, paths and the names of the target's own
// concepts that the Chinese texts keep.
void TestConsoleConversion::everyWriterTextInTheChosenLanguage()
{
    QFETCH(QString, language);
    QFETCH(QString, target);
    QFETCH(QString, part);
    QFETCH(bool, refused);
    QTemporaryDir work;
    const QString list = work.filePath(QStringLiteral("parts.txt"));
    QVERIFY(writeText(list, part.toUtf8() + '\n'));
    const ChildRun run =
        convert({"convert", "batch", "-i", list, "--target-format", target, "--language", language},
                work.filePath(QStringLiteral("libs")));
    QVERIFY(run.finished);
    const QString printed =
        converterLines(run.standardOutput) + QString::fromUtf8(run.standardError);
    QCOMPARE(run.exitCode, refused ? 1 : 0);
    const bool english = language == QLatin1String("en");
    QStringList said = printed.split(QLatin1Char('\n'))
                           .filter(english ? QStringLiteral("Export diagnostics: ")
                                           : QStringLiteral("导出诊断: "));
    if (refused)
        said << failedLines(printed).values();
    QVERIFY2(!said.isEmpty(), qPrintable(printed));
    // Names (with a digit, "-", "_", "." or "/" in them) and the words of the target's
    // concepts are the same in both languages.
    static const QRegularExpression name(
        QStringLiteral("[A-Za-z0-9_.\\-/\\[\\]]*[0-9_\\-/\\[][A-Za-z0-9_.\\-/\\[\\]]*"));
    const QSet<QString> concepts = writerConceptWords();
    for (const QString &line : std::as_const(said)) {
        QStringList other = otherLanguageWordsOf(QString(line).remove(name), language);
        if (!english)
            other.removeIf([&concepts](const QString &word) { return concepts.contains(word); });
        QVERIFY2(other.isEmpty(), qPrintable(line + QStringLiteral(" | ") + other.join(u' ')));
    }
}

void TestConsoleConversion::failuresBeforeTheExport_data()
{
    QTest::addColumn<QStringList>("arguments"); // "<input>" stands for the input file
    QTest::addColumn<QString>("inputName");     // empty: the input does not exist
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QString>("startLine");
    QTest::addColumn<QString>("error"); // "%1" stands for the input path

    const QStringList bom{"convert", "bom", "-i", "<input>"};
    const QStringList batch{"convert", "batch", "-i", "<input>"};
    const QString bomStart = QStringLiteral("开始转换 BOM 表...\n");
    const QString batchStart = QStringLiteral("开始批量转换...\n");
    const QString noIds = QStringLiteral("BOM 表中没有找到有效的元器件编号: %1");
    QTest::addRow("missing BOM") << bom << QString() << QByteArray() << bomStart
                                 << QStringLiteral("输入文件不存在: %1");
    QTest::addRow("missing list") << batch << QString() << QByteArray() << batchStart
                                  << QStringLiteral("输入文件不存在: %1");
    // The lines it skipped are named, before the error and in it.
    const QString skipped = QStringLiteral("列表文件中有 3 行不是元器件编号，已跳过:\n"
                                           "  第 1 行: # parts\n  第 2 行: C2040 C8545\n"
                                           "  第 3 行: C0603");
    QTest::addRow("list without part numbers")
        << batch << QStringLiteral("list.txt") << QByteArray("# parts\nC2040 C8545\nC0603\n\n")
        << batchStart + skipped + QLatin1Char('\n')
        << QStringLiteral("元器件列表文件为空\n") + skipped;
    QTest::addRow("empty list") << batch << QStringLiteral("empty.txt") << QByteArray()
                                << batchStart << QStringLiteral("元器件列表文件为空");
    QTest::addRow("BOM without part numbers")
        << bom << QStringLiteral("bom.csv") << QByteArray("Ref,Value\nR1,10k\nC1,C0603\n")
        << bomStart << noIds;
    // A file that is no readable workbook does not pass for one without part numbers.
    QTest::addRow("corrupt workbook")
        << bom << QStringLiteral("bom.xlsx") << QByteArray("PK\x03\x04 no workbook C2040\n")
        << bomStart
        << QStringLiteral("BOM 表不是可读取的工作簿 (文件不完整: 缺少 ZIP 压缩包末尾的目录，"
                          "文件被截断或末尾已损坏)，未读取任何元器件: %1");
    // Which rows after an unclosed quote were meant as rows cannot be known: nothing is taken,
    // and the line that opened it is named.
    QTest::addRow("BOM with a quote never closed")
        << bom << QStringLiteral("bom.csv")
        << QByteArray("Ref,Note,LCSC\nR1,x,C25744\nH1,\"Screw,C8545\nU1,MCU,C2040\n") << bomStart
        << QStringLiteral("BOM 表第 3 行的引号没有闭合，其后各行无法分开，未读取任何元器件: %1");
    // Broken UTF-16 says so, rather than passing for a file without part numbers.
    QStringEncoder utf16(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
    QTest::addRow("UTF-16 list cut off")
        << batch << QStringLiteral("list.txt")
        << QByteArray(utf16(QStringLiteral("C2040\r\nC8545\r\n"))).chopped(1) << batchStart
        << QStringLiteral("输入文件以 UTF-16 字节顺序标记开头，但字节数为奇数，文件不完整: %1");
    QTest::addRow("UTF-16 BOM with half a surrogate pair")
        << bom << QStringLiteral("bom.csv")
        << QByteArray("\xFF\xFE"
                      "C\x00"
                      "1\x00,\x00x\x00\n\x00"
                      "\x3D\xD8,\x00"
                      "C\x002\x000\x004\x000\x00\n\x00",
                      28)
        << bomStart
        << QStringLiteral("输入文件第 2 行不是有效的 UTF-16 文本（有不成对的代理项）: %1");
    // Saved by a spreadsheet program as "Unicode text": tabs separate nothing, and the file
    // does not pass for one without part numbers.
    QStringEncoder unicodeText(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
    QTest::addRow("BOM in Unicode text")
        << bom << QStringLiteral("bom.txt")
        << QByteArray(unicodeText(QStringLiteral("位号\t数量\tLCSC\r\nU1\t1\tC2040\r\n")))
        << bomStart
        << QStringLiteral("BOM 表第 2 行的字段以制表符分隔，而 CSV 或文本 BOM 只以逗号分隔字段，"
                          "未读取任何元器件 (请另存为以逗号分隔的 CSV): %1");
    QTest::addRow("unsupported suffix")
        << bom << QStringLiteral("bom.pdf") << QByteArray("C2040\n") << bomStart << noIds;
    QTest::addRow("bad part number")
        << QStringList{"convert", "component", "-c", "C0603"} << QString() << QByteArray()
        << QStringLiteral("开始转换单个元器件...\n") << QStringLiteral("元器件编号格式无效: C0603");
    // What is refused is shown with the characters that draw nothing written out, so that a
    // text that looks like a part number shows why it is none; an accent is seen as it is.
    QTest::addRow("package code with a Hangul filler")
        << QStringList{"convert", "component", "-c", QStringLiteral("C0603\u3164")} << QString()
        << QByteArray() << QStringLiteral("开始转换单个元器件...\n")
        << QStringLiteral("元器件编号格式无效: C0603<U+3164>");
    QTest::addRow("part number with an accent on its last digit")
        << QStringList{"convert", "component", "-c", QStringLiteral("C90030600\u0301")} << QString()
        << QByteArray() << QStringLiteral("开始转换单个元器件...\n")
        << QStringLiteral("元器件编号格式无效: C90030600\u0301");
    const QString skippedDrawnNothing =
        QStringLiteral("列表文件中有 3 行不是元器件编号，已跳过:\n"
                       "  第 1 行: C8545<U+3164>x\n  第 3 行: C90030600\u0301\n"
                       "  第 4 行: <U+2800>C204<U+E0001>");
    QTest::addRow("list of texts with characters that draw nothing")
        << batch << QStringLiteral("list.txt")
        << QStringLiteral("C8545\u3164x\n\u3164\u2800\n C90030600\u0301\n\u2800C204\U000E0001\n")
               .toUtf8()
        << batchStart + skippedDrawnNothing + QLatin1Char('\n')
        << QStringLiteral("元器件列表文件为空\n") + skippedDrawnNothing;
}

void TestConsoleConversion::failuresBeforeTheExport()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, inputName);
    QFETCH(QByteArray, input);
    QFETCH(QString, startLine);
    QFETCH(QString, error);

    QTemporaryDir work;
    const QString path =
        work.filePath(inputName.isEmpty() ? QStringLiteral("missing.csv") : inputName);
    if (!inputName.isEmpty())
        QVERIFY(writeText(path, input));
    arguments.replaceInStrings(QStringLiteral("<input>"), path);
    const QString output = work.filePath(QStringLiteral("libs"));

    const ChildRun run = convert(arguments, output);
    QVERIFY(run.finished);
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(converterLines(run.standardOutput), startLine);
    const QString expected = QStringLiteral("错误: ") +
                             (error.contains(QStringLiteral("%1")) ? error.arg(path) : error) +
                             QLatin1Char('\n');
    QVERIFY2(QString::fromUtf8(run.standardError).endsWith(expected),
             run.standardError.constData());
    QVERIFY(!QFileInfo::exists(output));
}

void TestConsoleConversion::readmeSampleCommand()
{
    CORVANE_REQUIRE_KICAD();
    // The README's first command is this one.
    const QString readme = readText(QStringLiteral(CORVANE_SOURCE_DIR "/README.md"));
    const qsizetype block = readme.indexOf(QStringLiteral("```sh\n"));
    QVERIFY(block >= 0);
    QCOMPARE(readme.mid(block + 6, readme.indexOf(QLatin1Char('\n'), block + 6) - block - 6),
             QStringLiteral("bash scripts/run.sh"));

    // Run with the program already built: converts the sample parts offline from a copy of the
    // sample cache.
    QTemporaryDir work;
    const QString output = work.filePath(QStringLiteral("sample-output"));
    ProgramRun run;
    run.program = QStringLiteral("bash");
    run.arguments = {QStringLiteral(CORVANE_SOURCE_DIR "/scripts/run.sh")};
    run.environment = consoleEnvironment(home());
    run.environment.insert(QStringLiteral("CORVANE_EXECUTABLE"), corvaneExecutable());
    run.environment.insert(QStringLiteral("CORVANE_SAMPLE_OUTPUT"), output);
    run.workingDirectory = work.path();
    const ChildRun result = runProgram(run);
    QVERIFY(result.finished);
    QVERIFY2(result.exitCode == 0, result.standardError.constData());
    QVERIFY2(result.standardOutput.contains(
                 QStringLiteral("KiCad library written to: %1\n").arg(output).toUtf8()),
             result.standardOutput.constData());
    QVERIFY(
        converterLines(result.standardOutput).contains(QStringLiteral("转换完成: 成功 6, 失败 0")));

    // Every part of the list is in the library, and KiCad loads it.
    const QStringList parts = readText(QStringLiteral(CORVANE_SOURCE_DIR "/samples/parts.txt"))
                                  .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(QDir(output + QStringLiteral("/Corvane.pretty"))
                 .entryList({QStringLiteral("*.kicad_mod")}, QDir::Files)
                 .size(),
             parts.size());
    QString log;
    QVERIFY2(kicadLibrarySvgCount(output, QStringLiteral("Corvane"), &log) >= 2 * parts.size(),
             qPrintable(log));
    const QString symbols = readText(output + QStringLiteral("/Corvane.kicad_sym"));
    for (const QString &part : parts)
        QVERIFY2(symbols.contains(part.trimmed()), qPrintable(part));

    // The sample cache itself is left as it is in the repository.
    QVERIFY(!QFileInfo::exists(QStringLiteral(CORVANE_SOURCE_DIR "/samples/cache/.tmp")));
}

void TestConsoleConversion::relativeCacheDirIsTakenFromTheWorkingFolder()
{
    // `--cache-dir` relative to the folder the program starts in, as `-o` is.
    const QFileInfo cache(m_cache);
    const QString folder = cache.absolutePath();
    const QString relative = cache.fileName();
    QTemporaryDir work;
    const QString output = work.filePath(QStringLiteral("libs"));
    const QString log = work.filePath(QStringLiteral("run.log"));
    const ChildRun run = runCorvane({"convert", "component", "-c", "C8545", "-o", output,
                                     "--cache-dir", relative, "--log-file", log},
                                    home(), folder);
    QVERIFY(run.finished);
    QVERIFY2(run.exitCode == 0, run.standardError.constData());
    const QStringList stats = networkStatsLines(readText(log));
    QVERIFY2(!stats.isEmpty(), qPrintable(readText(log).left(2000)));
    for (const QString &line : stats)
        QVERIFY2(line.contains(QStringLiteral(" started=0 ")), qPrintable(line));
    QVERIFY(QFile::exists(output + QStringLiteral("/Corvane.pretty/") +
                          QDir(output + QStringLiteral("/Corvane.pretty"))
                              .entryList({QStringLiteral("*.kicad_mod")}, QDir::Files)
                              .value(0)));

    // The completion call-back lists the parts of that cache.
    const ChildRun listed =
        runCorvane({"--complete", "lcsc-id", "--cache-dir", relative}, home(), folder);
    QCOMPARE(listed.exitCode, 0);
    QStringList ids = QString::fromUtf8(listed.standardOutput).split('\n', Qt::SkipEmptyParts);
    ids.sort();
    QStringList expected = kParts;
    expected.sort();
    QCOMPARE(ids, expected);
}

void TestConsoleConversion::cacheDirLeavesTheDefaultCacheAlone()
{
    // A home of its own: nothing else has made its default cache.
    QTemporaryDir ownHome;
    const QString defaultCache = ownHome.filePath(QStringLiteral(".local/share"));
    const auto cacheFolders = [&defaultCache] {
        QStringList found;
        QDirIterator it(defaultCache, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (QFileInfo(path).fileName() == QLatin1String("cache"))
                found << path;
        }
        return found;
    };
    QTemporaryDir work;
    const QString output = work.filePath(QStringLiteral("libs"));
    const ChildRun run = runCorvane(
        {"convert", "component", "-c", "C8545", "-o", output, "--cache-dir", m_cache, "-q"},
        ownHome.path());
    QVERIFY(run.finished);
    QVERIFY2(run.exitCode == 0, run.standardError.constData());
    QCOMPARE(cacheFolders(), QStringList());
    const ChildRun listed =
        runCorvane({"--complete", "lcsc-id", "--cache-dir", m_cache}, ownHome.path());
    QCOMPARE(listed.exitCode, 0);
    QVERIFY(!listed.standardOutput.isEmpty());
    QCOMPARE(cacheFolders(), QStringList());

    // Without the option, the default cache is the one used, and made.
    const ChildRun plain = runCorvane({"--complete", "lcsc-id"}, ownHome.path());
    QCOMPARE(plain.exitCode, 0);
    QCOMPARE(cacheFolders().size(), 1);
}

void TestConsoleConversion::refusedCacheDirStopsTheRun_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addRow("a link to the cache") << QStringLiteral("link");
    QTest::addRow("a folder of other files") << QStringLiteral("foreign");
    QTest::addRow("a file") << QStringLiteral("file");
}

void TestConsoleConversion::refusedCacheDirStopsTheRun()
{
    QFETCH(QString, kind);
    QTemporaryDir work;
    const QString refused = work.filePath(QStringLiteral("cache"));
    if (kind == QLatin1String("link")) {
        QVERIFY(QFile::link(m_cache, refused));
    } else if (kind == QLatin1String("foreign")) {
        QVERIFY(QDir().mkpath(refused + QStringLiteral("/thesis")));
        QVERIFY(writeText(refused + QStringLiteral("/thesis/chapter1.txt"), "my own words\n"));
        QVERIFY(writeText(refused + QStringLiteral("/notes.txt"), "keep me\n"));
    } else {
        QVERIFY(writeText(refused, "not a folder\n"));
    }
    const QMap<QString, qint64> before = fileSizes(work.path());
    const QString output = work.filePath(QStringLiteral("libs"));

    const ChildRun run = runCorvane(
        {"convert", "component", "-c", "C2040", "-o", output, "--cache-dir", refused}, home());
    QVERIFY(run.finished);
    QCOMPARE(run.exitCode, 1);
    const QString error = QString::fromUtf8(run.standardError);
    QVERIFY2(error.startsWith(QStringLiteral("错误: 无法使用缓存目录 %1: ").arg(refused)) &&
                 error.trimmed().size() >
                     QStringLiteral("错误: 无法使用缓存目录 %1: ").arg(refused).trimmed().size(),
             qPrintable(error));
    // Nothing was converted, and nothing of the refused folder changed.
    QCOMPARE(converterLines(run.standardOutput), QString());
    QVERIFY(!QFileInfo::exists(output));
    QCOMPARE(fileSizes(work.path()), before);

    // Nor does the completion call-back list the parts of another cache.
    const ChildRun listed = runCorvane({"--complete", "lcsc-id", "--cache-dir", refused}, home());
    QCOMPARE(listed.exitCode, 1);
    QCOMPARE(listed.standardOutput, QByteArray());
    QVERIFY2(listed.standardError.contains(refused.toUtf8()), listed.standardError.constData());
}

void TestConsoleConversion::inputThatIsNoList_data()
{
    QTest::addColumn<QStringList>("arguments"); // "<input>" stands for the input file
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("error"); // "%1" stands for the input path

    const QStringList bom{"convert", "bom", "-i", "<input>"};
    const QStringList batch{"convert", "batch", "-i", "<input>"};
    const QString notFile = QStringLiteral("输入文件不是普通文件: %1");
    const QString tooLarge = QStringLiteral("输入文件过大: %1 (上限 33554432 字节)");
    const QString longLine = QStringLiteral("输入文件第 2 行过长: %1 (上限 65536 个字符)");
    for (const auto &[name, command] : {std::pair{"bom", bom}, std::pair{"batch", batch}}) {
        QTest::addRow("%s: a link to /dev/zero", name) << command << "device" << notFile;
        QTest::addRow("%s: a FIFO", name) << command << "fifo" << notFile;
        QTest::addRow("%s: a folder", name) << command << "folder" << notFile;
        QTest::addRow("%s: a sparse file of 1 GiB", name) << command << "sparse" << tooLarge;
        QTest::addRow("%s: a line of 100000 characters", name) << command << "line" << longLine;
    }
}

void TestConsoleConversion::inputThatIsNoList()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, kind);
    QFETCH(QString, error);

    QTemporaryDir work;
    const QString path =
        work.filePath(arguments.at(1) == QLatin1String("bom") ? QStringLiteral("bom.csv")
                                                              : QStringLiteral("parts.txt"));
    if (kind == QLatin1String("device")) {
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
    } else if (kind == QLatin1String("fifo")) {
        QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
    } else if (kind == QLatin1String("folder")) {
        QVERIFY(QDir().mkpath(path));
    } else if (kind == QLatin1String("sparse")) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.write("C2040\n") == 6);
        QVERIFY(file.resize(qint64(1) << 30));
    } else {
        QVERIFY(writeText(path, "C2040\n" + QByteArray(100000, 'x') + "\nC8545\n"));
    }
    arguments.replaceInStrings(QStringLiteral("<input>"), path);
    const QString output = work.filePath(QStringLiteral("libs"));

    const ChildRun run = convert(arguments, output);
    QVERIFY2(run.finished, "the program did not end");
    QCOMPARE(run.exitStatus, QProcess::NormalExit);
    QCOMPARE(run.exitCode, 1);
    const QString expected = QStringLiteral("错误: ") + error.arg(path) + QLatin1Char('\n');
    QVERIFY2(QString::fromUtf8(run.standardError).endsWith(expected),
             run.standardError.constData());
    QVERIFY(!QFileInfo::exists(output));
}

void TestConsoleConversion::skippedListLinesFailTheRun()
{
    QTemporaryDir work;
    const QString list = work.filePath(QStringLiteral("parts.txt"));
    QVERIFY(writeText(list, "C2040\nR1 C25744\nc8545\n\nC2040\nhello world\n"));
    const QString output = work.filePath(QStringLiteral("libs"));
    const ChildRun run = convert({"convert", "batch", "-i", list}, output);
    QVERIFY(run.finished);
    // The parts that are part numbers are converted, the run says which lines it left out and
    // why, and it ends as failed.
    QCOMPARE(run.exitCode, 1);
    const QString skipped = QStringLiteral("列表文件中有 2 行不是元器件编号，已跳过:\n"
                                           "  第 2 行: R1 C25744\n  第 6 行: hello world\n");
    QCOMPARE(converterLines(run.standardOutput),
             QStringLiteral("开始批量转换...\n") + skipped +
                 QStringLiteral("1 行重复的元器件编号只转换一次\n找到 2 个元器件\n"
                                "预加载完成: 成功 2, 失败 0\n预加载完成，开始导出...\n\n"
                                "转换完成: 成功 2, 失败 0\n"));
    QVERIFY2(QString::fromUtf8(run.standardError).endsWith(QStringLiteral("错误: ") + skipped),
             run.standardError.constData());
    QCOMPARE(QDir(output + QStringLiteral("/Corvane.pretty"))
                 .entryList({QStringLiteral("*.kicad_mod")}, QDir::Files)
                 .size(),
             2);
}

void TestConsoleConversion::workbookNotReadWholeConvertsNothing_data()
{
    // The workbook's first sheet, "Parts", holds C2040 and is sound; its second, "BOM", holds
    // C8545 and C25744 and is not, or the shared strings are not.
    QTest::addColumn<QString>("damage");
    QTest::addColumn<bool>("quiet");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("error"); // a pattern; "%1" stands for the input path

    const QString prefix = QStringLiteral("BOM 表无法完整读取 \\(");
    const QString suffix = QStringLiteral("\\)，未读取任何元器件: %1");
    const QString sheet = QStringLiteral("工作表 \"BOM\" \\(xl/worksheets/sheet2\\.xml\\) ");
    QTest::addRow("unescaped & in row 3")
        << "ampersand" << false << "zh_CN"
        << prefix + sheet + QStringLiteral("第 3 行无法读取: .+") + suffix;
    QTest::addRow("unescaped & in row 3, quiet")
        << "ampersand" << true << "zh_CN"
        << prefix + sheet + QStringLiteral("第 3 行无法读取: .+") + suffix;
    QTest::addRow("unescaped & in row 3, in English")
        << "ampersand" << false << "en"
        << QStringLiteral("The BOM cannot be read whole \\(sheet \"BOM\" "
                          "\\(xl/worksheets/sheet2\\.xml\\) cannot be read at row 3: .+\\); "
                          "no part number was read: %1");
    QTest::addRow("sheet cut off in row 3")
        << "cut" << false << "zh_CN"
        << prefix + sheet + QStringLiteral("第 3 行无法读取: .+") + suffix;
    QTest::addRow("sheet listed but missing")
        << "missing" << false << "zh_CN" << prefix + sheet + QStringLiteral("不在文件中") + suffix;
    QTest::addRow("malformed shared string")
        << "strings" << false << "zh_CN"
        << prefix + QStringLiteral("共享字符串 \\(xl/sharedStrings\\.xml\\) 第 2 项无法读取: .+") +
               suffix;
    QTest::addRow("sheet past the streamed bound")
        << "large" << false << "zh_CN" << prefix + sheet + QStringLiteral("超过 256 MiB") + suffix;
    // A text cell whose text cannot be found: the reader names the cell and says why.
    QTest::addRow("shared-string index past the table")
        << "past table" << false << "zh_CN"
        << prefix + sheet +
               QStringLiteral(
                   "单元格 B3 无法读取: 共享字符串索引 1 超出共享字符串表 \\(共 1 项\\)") +
               suffix;
    QTest::addRow("shared-string index past the table, in English")
        << "past table" << false << "en"
        << QStringLiteral("The BOM cannot be read whole \\(sheet \"BOM\" "
                          "\\(xl/worksheets/sheet2\\.xml\\) cannot be read at cell B3: its "
                          "shared-string index 1 is past the end of the shared strings \\(1 "
                          "in all\\)\\); no part number was read: %1");
    QTest::addRow("shared-string index that is no number, quiet")
        << "no number" << true << "zh_CN"
        << prefix + sheet +
               QStringLiteral("单元格 B3 无法读取: 共享字符串索引 \"x\" 不是非负整数") + suffix;
    QTest::addRow("shared-string cell without shared strings")
        << "no strings" << false << "zh_CN"
        << prefix + sheet +
               QStringLiteral("单元格 B1 无法读取: 它引用共享字符串，但工作簿中没有共享字符串") +
               suffix;
    QTest::addRow("shared-string cell without shared strings, in English")
        << "no strings" << false << "en"
        << QStringLiteral("The BOM cannot be read whole \\(sheet \"BOM\" "
                          "\\(xl/worksheets/sheet2\\.xml\\) cannot be read at cell B1: it "
                          "refers to the shared strings, which the workbook does not have\\); no "
                          "part number was read: %1");
    // A formula written without its result (as openpyxl writes one): the part it gives is not
    // in the file, and the user is told how to store it.
    const QString recalculateZh = QStringLiteral(
        "请在电子表格程序中重新计算全部公式后保存该工作簿 \\(LibreOffice: 数据 ▸ 计算 ▸ "
        "无条件重新计算，即 Data ▸ Calculate ▸ Recalculate Hard\\)");
    const QString recalculateEn =
        QStringLiteral("recalculate all formulas in a spreadsheet program, then save the workbook "
                       "\\(in LibreOffice: Data ▸ Calculate ▸ Recalculate Hard\\)");
    QTest::addRow("formula without a stored result")
        << "formula" << false << "zh_CN"
        << prefix + sheet +
               QStringLiteral("单元格 B3 无法读取: 它是可能给出元器件编号的公式，但文件中没有保存"
                              "公式的结果；") +
               recalculateZh + suffix;
    QTest::addRow("formula without a stored result, in English")
        << "formula" << false << "en"
        << QStringLiteral("The BOM cannot be read whole \\(sheet \"BOM\" "
                          "\\(xl/worksheets/sheet2\\.xml\\) cannot be read at cell B3: it holds "
                          "a formula that may give a part number, but its result is not stored in "
                          "the file; ") +
               recalculateEn + QStringLiteral("\\); no part number was read: %1");
    // A workbook that asks to be calculated anew when opened, with the result 0 stored for a
    // formula that gives a part number (as xlsxwriter writes it).
    QTest::addRow("formula result not to be trusted")
        << "untrusted" << false << "zh_CN"
        << prefix + sheet +
               QStringLiteral("单元格 B3 无法读取: 它是可能给出元器件编号的公式，而工作簿要求在打开"
                              "时重新计算，因此文件中保存的结果不可信；") +
               recalculateZh + suffix;
    QTest::addRow("formula result not to be trusted, in English")
        << "untrusted" << false << "en"
        << QStringLiteral("The BOM cannot be read whole \\(sheet \"BOM\" "
                          "\\(xl/worksheets/sheet2\\.xml\\) cannot be read at cell B3: it holds "
                          "a formula that may give a part number, and the workbook asks to be "
                          "recalculated when opened, so the result stored in the file cannot be "
                          "trusted; ") +
               recalculateEn + QStringLiteral("\\); no part number was read: %1");
    // A real xlsxwriter workbook saved again without calculating, as LibreOffice with its
    // default settings does: xlsxwriter's 0 stays the stored result of ="C25744", and the mark
    // "calculate anew when opened" is gone.
    QTest::addRow("xlsxwriter's 0 saved again as the result of a text")
        << "saved again" << false << "zh_CN"
        << prefix + sheet +
               QStringLiteral("单元格 B3 无法读取: 它是可能给出元器件编号的公式，而文件中为它保存"
                              "的结果 \"0\" 不是这个公式能给出的值，不可能是它的结果；") +
               recalculateZh + suffix;
    QTest::addRow("xlsxwriter's 0 saved again as the result of a text, in English")
        << "saved again" << false << "en"
        << QStringLiteral("The BOM cannot be read whole \\(sheet \"BOM\" "
                          "\\(xl/worksheets/sheet2\\.xml\\) cannot be read at cell B3: it holds "
                          "a formula that may give a part number, but the result stored for it, "
                          "\"0\", is not one this formula can give, so it is not its own; ") +
               recalculateEn + QStringLiteral("\\); no part number was read: %1");
    QTest::addRow("shared-string index with an element inside")
        << "element" << false << "zh_CN"
        << prefix + sheet +
               QStringLiteral("单元格 B3 无法读取: 它的值中含有元素 <x>，而单元格的值只能是文本") +
               suffix;
    QTest::addRow("shared string with an element inside, in English")
        << "string element" << false << "en"
        << QStringLiteral("The BOM cannot be read whole \\(the shared strings "
                          "\\(xl/sharedStrings\\.xml\\) cannot be read at string 2: its text "
                          "holds an element <x>\\); no part number was read: %1");
    // Sheets that each name one part of 200 MiB, inside the bound of a part: read once for
    // each, it would inflate 600 MiB.
    QTest::addRow("parts past the workbook's bound together")
        << "together" << false << "zh_CN"
        << prefix + QStringLiteral("工作簿各部分解压后合计超过 512 MiB") + suffix;
    QTest::addRow("parts past the workbook's bound together, in English")
        << "together" << false << "en"
        << QStringLiteral("The BOM cannot be read whole \\(the parts of the workbook together "
                          "are larger than 512 MiB unpacked\\); no part number was read: %1");
}

// A workbook that cannot be read whole stops the run before anything is converted, and the
// error names the part, the place and the reason; also with --quiet.
void TestConsoleConversion::workbookNotReadWholeConvertsNothing()
{
    QFETCH(QString, damage);
    QFETCH(bool, quiet);
    QFETCH(QString, language);
    QFETCH(QString, error);

    QTemporaryDir work;
    const QString path = work.filePath(QStringLiteral("bom.xlsx"));
    const QByteArray head = "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Ref</t></is></c>"
                            "<c r=\"B1\" t=\"s\"><v>0</v></c></row>"
                            "<row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><t>Q1</t></is></c>"
                            "<c r=\"B2\" t=\"inlineStr\"><is><t>C8545</t></is></c></row>";
    QByteArray b3 = "<c r=\"B3\" t=\"inlineStr\"><is><t>C25744</t></is></c>";
    if (damage == QLatin1String("past table"))
        b3 = "<c r=\"B3\" t=\"s\"><v>1</v></c>";
    else if (damage == QLatin1String("no number"))
        b3 = "<c r=\"B3\" t=\"s\"><v>x</v></c>";
    else if (damage == QLatin1String("formula"))
        b3 = "<c r=\"B3\"><f>\"C25744\"</f><v></v></c>";
    else if (damage == QLatin1String("untrusted"))
        b3 = "<c r=\"B3\"><f>\"C25744\"</f><v>0</v></c>";
    else if (damage == QLatin1String("element"))
        b3 = "<c r=\"B3\" t=\"s\"><v>0<x>0</x></v></c>";
    const QByteArray row3 = "<row r=\"3\"><c r=\"A3\" t=\"inlineStr\"><is><t>" +
                            QByteArray(damage == QLatin1String("ampersand") ? "R&D" : "R1") +
                            "</t></is></c>" + b3 + "</row>";
    Test::PackageSheet bom{QStringLiteral("BOM"), head + row3};
    if (damage == QLatin1String("cut"))
        bom.cutAt = 126 + head.size() + 40; // inside row 3
    bom.missing = damage == QLatin1String("missing");
    if (damage == QLatin1String("large"))
        bom.paddingBytes = XlsxDocument::MaxStreamedEntrySize;
    QList<Test::PackageSheet> sheets{
        {QStringLiteral("Parts"),
         "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>C2040</t></is></c></row>"},
        bom};
    if (damage == QLatin1String("together")) {
        sheets[1].paddingBytes = 200 * 1024 * 1024;
        for (const QString &name : {QStringLiteral("BOM 2"), QStringLiteral("BOM 3")}) {
            Test::PackageSheet again{name};
            again.partOf = 1;
            sheets.append(again);
        }
    }
    QByteArray strings = damage == QLatin1String("strings")
                             ? QByteArray("<si><t>LCSC</t></si><si><t>A&B</t></si>")
                             : QByteArray("<si><t>LCSC</t></si>");
    if (damage == QLatin1String("string element"))
        strings = "<si><t>LCSC</t></si><si><t>C85<x>4</x>45</t></si>";
    if (damage == QLatin1String("no strings"))
        strings.clear(); // no shared-strings part, nor a relationship naming one
    if (damage == QLatin1String("saved again")) {
        const ChildRun written = Test::writeWorkbook(
            QStringLiteral("xlsxwriter"), path,
            "[[\"Parts\", [[\"C2040\"]]], [\"BOM\", [[\"Ref\", \"LCSC\"], [\"Q1\", \"C8545\"], "
            "[\"R1\", \"=\\\"C25744\\\"\"]]]]");
        if (Test::workbookWriterMissing(written) &&
            qEnvironmentVariable("CI") != QLatin1String("true"))
            QSKIP("the Python module is missing: run scripts/setup-debian.sh");
        QVERIFY2(written.exitCode == 0, written.standardError.constData());
        QVERIFY(Test::dropRecalculationMark(path));
    } else {
        QVERIFY(Test::writeWorkbookPackage(path, sheets, strings, 0,
                                           damage == QLatin1String("untrusted")));
    }

    const QString output = work.filePath(QStringLiteral("libs"));
    QStringList arguments{"convert", "bom", "-i", path, "--language", language};
    if (quiet)
        arguments << QStringLiteral("-q");
    const ChildRun run = convert(arguments, output);
    QVERIFY(run.finished);
    QCOMPARE(run.exitStatus, QProcess::NormalExit);
    QCOMPARE(run.exitCode, 1);
    // Nothing was converted: no count line, no library.
    QCOMPARE(converterLines(run.standardOutput),
             quiet                             ? QString()
             : language == QLatin1String("en") ? QStringLiteral("Starting BOM conversion...\n")
                                               : QStringLiteral("开始转换 BOM 表...\n"));
    const QRegularExpression expected(
        (language == QLatin1String("en") ? QStringLiteral("Error: ") : QStringLiteral("错误: ")) +
        error.arg(QRegularExpression::escape(path)) + QStringLiteral("\n$"));
    QVERIFY2(expected.match(QString::fromUtf8(run.standardError)).hasMatch(),
             run.standardError.constData());
    QVERIFY(!QFileInfo::exists(output));
}

// A sheet larger than the parts read whole is streamed to its end: the part on its last row,
// behind 80 MiB of XML, is converted with the others.
void TestConsoleConversion::workbookPastTheWholeEntryBoundIsConverted()
{
    QTemporaryDir work;
    const QString path = work.filePath(QStringLiteral("bom.xlsx"));
    Test::PackageSheet bom{QStringLiteral("BOM"),
                           "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>"};
    bom.paddingBytes = 80 * 1024 * 1024;
    bom.rowsAfterPadding = "<row r=\"200000\"><c r=\"A200000\" t=\"inlineStr\"><is><t>C8545</t>"
                           "</is></c></row>";
    QVERIFY(Test::writeWorkbookPackage(path, {bom}, "<si><t>C2040</t></si>"));

    const QString output = work.filePath(QStringLiteral("libs"));
    const ChildRun run = convert({"convert", "bom", "-i", path}, output);
    QVERIFY(run.finished);
    QVERIFY2(run.exitCode == 0, run.standardError.constData());
    QVERIFY2(converterLines(run.standardOutput)
                 .startsWith(QStringLiteral("开始转换 BOM 表...\n找到 2 个元器件\n")),
             run.standardOutput.constData());
    QCOMPARE(QDir(output + QStringLiteral("/Corvane.pretty"))
                 .entryList({QStringLiteral("*.kicad_mod")}, QDir::Files)
                 .size(),
             2);
}

void TestConsoleConversion::fileThatIsNoWorkbookConvertsNothing_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<bool>("quiet");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("error"); // "%1" stands for the input path

    const QString cutOff = QStringLiteral(
        "BOM 表不是可读取的工作簿 (文件不完整: 缺少 ZIP 压缩包末尾的目录，文件被截断或末尾已损坏)，"
        "未读取任何元器件: %1");
    QTest::addRow("workbook cut off") << "cut"
                                      << "xlsx" << false << "zh_CN" << cutOff;
    QTest::addRow("workbook cut off, quiet") << "cut"
                                             << "xlsx" << true << "zh_CN" << cutOff;
    QTest::addRow("workbook cut off, in English")
        << "cut"
        << "xlsx" << false << "en"
        << QStringLiteral(
               "The BOM is not a readable workbook (the file is incomplete: the "
               "directory at the end of its ZIP archive is missing, so it was cut off or "
               "damaged at its end); no part number was read: %1");
    QTest::addRow("empty file, in English")
        << "empty"
        << "xlsx" << false << "en"
        << QStringLiteral("The BOM is not a readable workbook (the file is empty); no part number "
                          "was read: %1");
    QTest::addRow("old binary workbook")
        << "binary"
        << "xls" << false << "zh_CN"
        << QStringLiteral(
               "BOM 表不是可读取的工作簿 (它是旧的二进制 Excel 格式 (.xls)，无法读取；请另存为 "
               ".xlsx)，未读取任何元器件: %1");
}

// A file named as a workbook that cannot be read as one (cut off by an interrupted download, of
// another kind) stops the run with why, instead of passing for a workbook without part numbers.
void TestConsoleConversion::fileThatIsNoWorkbookConvertsNothing()
{
    QFETCH(QString, kind);
    QFETCH(QString, suffix);
    QFETCH(bool, quiet);
    QFETCH(QString, language);
    QFETCH(QString, error);

    QTemporaryDir work;
    const QString path = work.filePath(QStringLiteral("bom.") + suffix);
    if (kind == QLatin1String("cut")) {
        QVERIFY(Test::writeWorkbookPackage(
            path,
            {{QStringLiteral("BOM"),
              "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>C2040</t></is></c>"
              "<c r=\"B1\" t=\"s\"><v>0</v></c></row>"}},
            "<si><t>C8545</t></si>"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.resize(file.size() * 6 / 10));
    } else if (kind == QLatin1String("empty")) {
        QVERIFY(writeText(path, QByteArray()));
    } else {
        QVERIFY(writeText(path, QByteArray::fromHex("d0cf11e0a1b11ae10000000000000000") + "C2040"));
    }

    const QString output = work.filePath(QStringLiteral("libs"));
    QStringList arguments{"convert", "bom", "-i", path, "--language", language};
    if (quiet)
        arguments << QStringLiteral("-q");
    const ChildRun run = convert(arguments, output);
    QVERIFY(run.finished);
    QCOMPARE(run.exitStatus, QProcess::NormalExit);
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(converterLines(run.standardOutput),
             quiet                             ? QString()
             : language == QLatin1String("en") ? QStringLiteral("Starting BOM conversion...\n")
                                               : QStringLiteral("开始转换 BOM 表...\n"));
    const QString expected =
        (language == QLatin1String("en") ? QStringLiteral("Error: ") : QStringLiteral("错误: ")) +
        error.arg(path) + QLatin1Char('\n');
    QVERIFY2(QString::fromUtf8(run.standardError).endsWith(expected),
             run.standardError.constData());
    QVERIFY(!QFileInfo::exists(output));
}

// Two sheets of one name are two sheets: the parts of both are converted.
void TestConsoleConversion::sheetsOfOneNameAreBothConverted()
{
    QTemporaryDir work;
    const QString path = work.filePath(QStringLiteral("bom.xlsx"));
    QVERIFY(Test::writeWorkbookPackage(
        path,
        {{QStringLiteral("BOM"),
          "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>C2040</t></is></c></row>"},
         {QStringLiteral("BOM"), "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>"
                                 "<row r=\"2\"><c r=\"A2\" t=\"s\"><v>1</v></c></row>"}},
        "<si><t>C8545</t></si><si><t>C25744</t></si>"));

    const QString output = work.filePath(QStringLiteral("libs"));
    const ChildRun run = convert({"convert", "bom", "-i", path}, output);
    QVERIFY(run.finished);
    QVERIFY2(run.exitCode == 0, run.standardError.constData());
    QVERIFY2(converterLines(run.standardOutput)
                 .startsWith(QStringLiteral("开始转换 BOM 表...\n找到 3 个元器件\n")),
             run.standardOutput.constData());
    QCOMPARE(QDir(output + QStringLiteral("/Corvane.pretty"))
                 .entryList({QStringLiteral("*.kicad_mod")}, QDir::Files)
                 .size(),
             3);
}

void TestConsoleConversion::echoedInputShowsControlCharactersEscaped_data()
{
    // "<input>" stands for a list file holding `input`, "<missing>" for a path that does not
    // exist and holds the terminal escapes.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("shown"); // on standard output or standard error

    // Retitles the terminal and clears its screen when printed as it is.
    const QString escapes = QStringLiteral("\x1B]0;title\x07\x1B[2J");
    const QString shown = QStringLiteral("\\u001B]0;title\\u0007\\u001B[2J");
    // A text refused as a part number shows them as the characters that draw nothing, by their
    // code points.
    const QString shownCodePoints = QStringLiteral("<U+001B>]0;title<U+0007><U+001B>[2J");
    QTest::addRow("skipped list line")
        << QStringList{"convert", "batch", "-i", "<input>"}
        << QByteArray("C2040\n\x1B]0;title\x07\x1B[2J\nC8545\n") << 1
        << QStringLiteral("  第 2 行: ") + shownCodePoints + QLatin1Char('\n');
    QTest::addRow("list line that moves the cursor")
        << QStringList{"convert", "batch", "-i", "<input>"}
        << QByteArray("C2040\nC8545\x1B[1A\x1B[2K\n") << 1
        << QStringLiteral("  第 2 行: C8545<U+001B>[1A<U+001B>[2K\n");
    QTest::addRow("missing BOM path")
        << QStringList{"convert", "bom", "-i", "<missing>"} << QByteArray() << 1
        << QStringLiteral("/bom") + shown + QStringLiteral(".csv");
    QTest::addRow("part number") << QStringList{"convert", "component", "-c",
                                                QStringLiteral("C2040") + escapes}
                                 << QByteArray() << 1
                                 << QStringLiteral("元器件编号格式无效: C2040") + shownCodePoints;
    QTest::addRow("option value") << QStringList{"convert", "component",       "-c",
                                                 "C2040",   "--target-format", escapes}
                                  << QByteArray()
                                  << 1
                                  // the value is read in lower case
                                  << QStringLiteral("无效的目标格式: ") + shown.chopped(1) +
                                         QLatin1Char('j');
    QTest::addRow("unknown option")
        << QStringList{"convert", "component", "-c", "C2040", QStringLiteral("--x") + escapes}
        << QByteArray() << 1 << shown;
    // The services' reasons name the output folder; it lies below a file here.
    QTest::addRow("output folder in a reason")
        << QStringList{"convert", "component", "-c", "C2040", "<blocked output>"} << QByteArray()
        << 1 << QStringLiteral("无法创建文件夹 ");
    // Paths named with a carriage return and a backspace as well ("<work>" stands for the
    // test's folder): the refused cache folder (standard error, also with -q), the log line of
    // a CSV BOM whose quote is never closed, and the log line naming the log file.
    const QString shownPath = shown + QStringLiteral("\\r\\u0008");
    QTest::addRow("refused cache folder")
        << QStringList{"convert", "component", "-c", "C2040", "--cache-dir", "<refused cache>"}
        << QByteArray() << 1
        << QStringLiteral("错误: 无法使用缓存目录 <work>/cache") + shownPath + QStringLiteral(": ");
    QTest::addRow("refused cache folder, quiet")
        << QStringList{"convert",     "component",      "-c", "C2040", "-q",
                       "--cache-dir", "<refused cache>"}
        << QByteArray() << 1
        << QStringLiteral("错误: 无法使用缓存目录 <work>/cache") + shownPath + QStringLiteral(": ");
    QTest::addRow("CSV BOM with an unclosed quote")
        << QStringList{"convert", "bom", "-i", "<quoted bom>"}
        << QByteArray("Ref,LCSC\nH1,\"Screw,C8545\n") << 1
        << QStringLiteral("BomParser: Unclosed quote opened on line 2 of <work>/bom") + shownPath +
               QStringLiteral(".csv; no part number of the file was taken\n");
    QTest::addRow("log file") << QStringList{"convert", "component", "-c", "C2040", "<log file>"}
                              << QByteArray() << 0
                              << QStringLiteral("日志文件: <work>/log") + shownPath +
                                     QStringLiteral(".txt\n");
}

// Whatever the user's input holds, the console never sends a control character of it to the
// terminal: each is shown as an escape.
void TestConsoleConversion::echoedInputShowsControlCharactersEscaped()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, input);
    QFETCH(int, exitCode);
    QFETCH(QString, shown);

    QTemporaryDir work;
    const QString list = work.filePath(QStringLiteral("parts.txt"));
    QVERIFY(writeText(list, input));
    arguments.replaceInStrings(QStringLiteral("<input>"), list);
    arguments.replaceInStrings(QStringLiteral("<missing>"),
                               work.filePath(QStringLiteral("bom\x1B]0;title\x07\x1B[2J.csv")));
    shown.replace(QStringLiteral("<work>"), work.path());
    const QString pathEscapes = QStringLiteral("\x1B]0;title\x07\x1B[2J\r\b");
    if (arguments.contains(QStringLiteral("<quoted bom>"))) {
        const QString bom =
            work.filePath(QStringLiteral("bom") + pathEscapes + QStringLiteral(".csv"));
        QVERIFY(writeText(bom, input));
        arguments.replaceInStrings(QStringLiteral("<quoted bom>"), bom);
    }
    QString output = work.filePath(QStringLiteral("libs"));
    if (arguments.removeAll(QStringLiteral("<blocked output>")) > 0) {
        const QString blocker = work.filePath(QStringLiteral("f\x1B]0;title\x07\x1B[2J"));
        QVERIFY(writeText(blocker, "a file"));
        output = blocker + QStringLiteral("/libs");
        shown += QDir::toNativeSeparators(
            work.filePath(QStringLiteral("f\\u001B]0;title\\u0007\\u001B[2J/libs")));
    }
    QString logFile;
    if (arguments.removeAll(QStringLiteral("<log file>")) > 0)
        logFile = work.filePath(QStringLiteral("log") + pathEscapes + QStringLiteral(".txt"));
    ChildRun run;
    if (arguments.contains(QStringLiteral("<refused cache>"))) {
        // A file where the cache folder should be.
        const QString refused = work.filePath(QStringLiteral("cache") + pathEscapes);
        QVERIFY(writeText(refused, "not a folder\n"));
        arguments.replaceInStrings(QStringLiteral("<refused cache>"), refused);
        run = runCorvane(arguments + QStringList{QStringLiteral("-o"), output}, home());
    } else {
        run = convert(arguments, output, logFile);
    }
    QVERIFY(run.finished);
    QCOMPARE(run.exitCode, exitCode);
    const QString everything =
        QString::fromUtf8(run.standardOutput) + QString::fromUtf8(run.standardError);
    QVERIFY2(everything.contains(shown), qPrintable(everything));
    // No control character but the line feed reaches the terminal.
    for (const QByteArray &stream : {run.standardOutput, run.standardError}) {
        for (const char c : stream)
            QVERIFY2((uchar(c) >= 0x20 && uchar(c) != 0x7F) || c == '\n', qPrintable(everything));
    }
}

void TestConsoleConversion::quietSampleRunPrintsNothing()
{
    // The sample parts, from a copy of the sample cache, with --quiet: not a byte on either
    // stream, not even a log line.
    QTemporaryDir work;
    const QString cache = work.filePath(QStringLiteral("cache"));
    QVERIFY(copyFolder(QStringLiteral(CORVANE_SOURCE_DIR "/samples/cache"), cache));
    const QString output = work.filePath(QStringLiteral("libs"));
    const ChildRun run = runCorvane({"convert", "batch", "-i",
                                     QStringLiteral(CORVANE_SOURCE_DIR "/samples/parts.txt"),
                                     "--cache-dir", cache, "-o", output, "-q"},
                                    home());
    QVERIFY(run.finished);
    QVERIFY2(run.exitCode == 0, run.standardError.constData());
    QCOMPARE(QString::fromUtf8(run.standardOutput), QString());
    QCOMPARE(QString::fromUtf8(run.standardError), QString());
    QVERIFY(QFile::exists(output + QStringLiteral("/Corvane.kicad_sym")));

    // A failure still shows its error line, and only that.
    const ChildRun failed = runCorvane(
        {"convert", "component", "-c", "C0603", "--cache-dir", cache, "-o", output, "-q"}, home());
    QCOMPARE(failed.exitCode, 1);
    QCOMPARE(QString::fromUtf8(failed.standardOutput), QString());
    QCOMPARE(QString::fromUtf8(failed.standardError),
             QStringLiteral("错误: 元器件编号格式无效: C0603\n"));
}

void TestConsoleConversion::smallCacheLimitKeepsTheRunsParts()
{
    // A cache of every saved answer, far above a limit of 1 MiB.
    QTemporaryDir work;
    const QString cache = work.filePath(QStringLiteral("cache"));
    QVERIFY(makeCache(QStringLiteral(CORVANE_SOURCE_DIR "/tests/fixtures/easyeda"), cache));
    QStringList parts = QDir(cache).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    parts.removeAll(QStringLiteral("model3d"));
    QVERIFY(parts.size() >= 2);
    // Each part also keeps a datasheet of 100 KiB, newer than the rest of its files.
    QByteArray datasheet = "%PDF-1.4\n";
    while (datasheet.size() < 100 * 1024)
        datasheet += "% padding of a large datasheet\n";
    datasheet += "%%EOF\n";
    for (const QString &part : std::as_const(parts))
        QVERIFY(writeText(cache + QLatin1Char('/') + part + QStringLiteral("/datasheet.pdf"),
                          datasheet));
    QVERIFY2(componentFileBytes(cache) > 1024 * 1024,
             qPrintable(QString::number(componentFileBytes(cache))));
    const QMap<QString, qint64> before = fileSizes(cache);

    const QString list = work.filePath(QStringLiteral("parts.txt"));
    QVERIFY(writeText(list, parts.join(QLatin1Char('\n')).toUtf8() + '\n'));
    const QString output = work.filePath(QStringLiteral("libs"));
    const QString log = work.filePath(QStringLiteral("run.log"));
    const ChildRun run = runCorvane({"convert", "batch", "-i", list, "--cache-dir", cache,
                                     "--cache-size-mb", "1", "-o", output, "--log-file", log},
                                    home());
    QVERIFY(run.finished);
    QVERIFY2(run.exitCode == 0, run.standardError.constData());

    // Every part came from the cache, and the cache still holds every file the run read.
    const QStringList stats = networkStatsLines(readText(log));
    QVERIFY2(!stats.isEmpty(), qPrintable(readText(log).left(2000)));
    for (const QString &line : stats)
        QVERIFY2(line.contains(QStringLiteral(" started=0 ")), qPrintable(line));
    const QMap<QString, qint64> after = fileSizes(cache);
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        QVERIFY2(after.contains(it.key()), qPrintable(it.key()));
}

void TestConsoleConversion::previewNotWrittenFailsThePart()
{
    // No preview picture is cached and the network is closed (every request goes to a proxy
    // on a loopback port where nothing listens).
    QTemporaryDir work;
    const QString output = work.filePath(QStringLiteral("libs"));
    ProgramRun program;
    program.program = corvaneExecutable();
    program.arguments = {"convert", "component", "-c",          "C2040", "--preview",
                         "-o",      output,      "--cache-dir", m_cache};
    program.environment = closedNetworkEnvironment(home());
    const ChildRun run = runProgram(program);
    QVERIFY(run.finished);
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(
        converterLines(run.standardOutput).contains(QStringLiteral("转换完成: 成功 0, 失败 1")),
        run.standardOutput.constData());
    QVERIFY2(run.standardError.contains("C2040") &&
                 QString::fromUtf8(run.standardError).contains(QStringLiteral("预览图: ")),
             run.standardError.constData());
    // The libraries are written; no empty preview folder is left behind.
    QVERIFY(QFile::exists(output + QStringLiteral("/Corvane.kicad_sym")));
    QVERIFY(!QFileInfo::exists(output + QStringLiteral("/Corvane.preview")));
}

void TestConsoleConversion::noPartLeftAfterThePreloadIsSaidInTheLanguage_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("error"); // the first line of standard error
    QTest::addColumn<QString>("part");  // the start of the part's line, the fetch's words after it

    const QStringList component{"convert", "component", "-c", "C2040"};
    QTest::addRow("default") << component << "zh_CN"
                             << QStringLiteral("错误: 预加载后没有可导出的元器件")
                             << QStringLiteral(
                                    "  C2040: 网络错误，无法连接到服务，请检查网络后重试：");
    QTest::addRow("English") << component + QStringList{"--language", "en"} << "en"
                             << QStringLiteral("Error: No exportable components after the preload")
                             << QStringLiteral("  C2040: Network error, the service cannot be "
                                               "reached; check the connection and retry: ");
}

// A run whose every part fails its preload (an empty cache, the network closed) is refused by
// the export service, and the console says so in the language of the run.
void TestConsoleConversion::noPartLeftAfterThePreloadIsSaidInTheLanguage()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, language);
    QFETCH(QString, error);
    QFETCH(QString, part);

    QTemporaryDir work;
    const QString cache = work.filePath(QStringLiteral("cache"));
    QVERIFY(QDir().mkpath(cache));
    const QString output = work.filePath(QStringLiteral("libs"));
    const ChildRun run = convertOffline(arguments, output, cache);
    QVERIFY(run.finished);
    QCOMPARE(run.exitCode, 1);
    const QStringList lines = QString::fromUtf8(run.standardError).split(QLatin1Char('\n'));
    QCOMPARE(lines.constFirst(), error);
    QCOMPARE(otherLanguageWordsOf(lines.constFirst(), language), QStringList());
    // The part's own line follows the count of failed parts, said as the window says a part it
    // could not fetch: the network's own words (Qt's, English) after the text of the run's
    // language. Nothing was written.
    QVERIFY2(lines.value(2).startsWith(part), run.standardError.constData());
    QCOMPARE(otherLanguageWordsOf(part, language), QStringList());
    QVERIFY(!QFileInfo::exists(output + QStringLiteral("/Corvane.kicad_sym")));
}

void TestConsoleConversion::modelNotDownloadedIsSaidInTheLanguage_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("warning"); // a pattern of the whole line, the network's words last

    QTest::addRow("default") << "zh_CN"
                             << QStringLiteral(
                                    "警告: C2040 的 3D 模型未写入，元器件其余部分已转换: "
                                    "无法下载 3D 模型 [0-9a-f]+（OBJ）：网络错误，无法连接"
                                    "到服务，请检查网络后重试：(.+)");
    QTest::addRow("English")
        << "en"
        << QStringLiteral("Warning: the 3D model of C2040 was not written; the rest of the part is "
                          "converted: Download failed for [0-9a-f]+ \\(OBJ\\): Network error, the "
                          "service cannot be reached; check the connection and retry: (.+)");
}

// A part whose 3D model is not in the cache, the network closed: the part is converted and its
// model's warning says why in the run's language, the network's own words (Qt's) last, as the
// window's row and badge say them.
void TestConsoleConversion::modelNotDownloadedIsSaidInTheLanguage()
{
    QFETCH(QString, language);
    QFETCH(QString, warning);

    QTemporaryDir work;
    const QString cache = work.filePath(QStringLiteral("cache"));
    QVERIFY(copyFolder(m_cache, cache));
    const QString output = work.filePath(QStringLiteral("libs"));
    const ChildRun run = convertOffline(
        {"convert", "component", "-c", "C2040", "--3d-model", "--language", language}, output,
        cache);
    QVERIFY(run.finished);
    QVERIFY2(run.exitCode == 0, run.standardError.constData());
    const QStringList warnings = converterLines(run.standardOutput)
                                     .split(QLatin1Char('\n'))
                                     .filter(QRegularExpression(QStringLiteral("^(警告|Warning)")));
    QCOMPARE(warnings.size(), 1);
    const QRegularExpressionMatch line =
        QRegularExpression(QRegularExpression::anchoredPattern(warning)).match(warnings.first());
    QVERIFY2(line.hasMatch(), qPrintable(warnings.first()));
    QVERIFY2(line.captured(1).contains(QStringLiteral("refused"), Qt::CaseInsensitive),
             qPrintable(warnings.first()));
    QString words = warnings.first();
    words.remove(line.capturedStart(1), line.capturedLength(1));
    words.remove(QRegularExpression(QStringLiteral("\\b(?:OBJ|C2040|3D)\\b|[0-9a-f]{32}")));
    QCOMPARE(otherLanguageWordsOf(words, language), QStringList());
    QVERIFY(QFile::exists(output + QStringLiteral("/Corvane.kicad_sym")));
}

void TestConsoleConversion::otherPartsAnswerInTheCacheFailsOffline_data()
{
    QTest::addColumn<QStringList>("arguments"); // "<list>" stands for the list of three parts
    QTest::addColumn<QString>("completed");     // the count line; empty: none is printed
    QTest::addColumn<QString>("failure");       // the start of C2040's failure line
    QTest::addColumn<QString>("library");       // the symbol library written

    const QString zhFailure =
        QStringLiteral("缓存中 C2040 的 CAD 数据属于另一个元器件 C14663，未使用；重新获取失败: ");
    const QString kicad = QStringLiteral("Corvane.kicad_sym");
    QTest::addRow("one part") << QStringList{"convert", "component", "-c", "C2040"}
                              << QStringLiteral("转换完成: 成功 0, 失败 1") << zhFailure << "";
    QTest::addRow("batch of three")
        << QStringList{"convert", "batch", "-i", "<list>"}
        << QStringLiteral("转换完成: 成功 2, 失败 1") << zhFailure << kicad;
    QTest::addRow("batch of three, quiet")
        << QStringList{"convert", "batch", "-i", "<list>", "-q"} << QString() << zhFailure << kicad;
    QTest::addRow("batch of three, in English")
        << QStringList{"convert", "batch", "-i", "<list>", "--language", "en"}
        << QStringLiteral("Conversion completed: 2 succeeded, 1 failed")
        << QStringLiteral("The cached CAD data of C2040 belongs to another part, C14663, and was "
                          "not used; fetching it again failed: ")
        << kicad;
    QTest::addRow("batch of three, Altium")
        << QStringList{"convert", "batch", "-i", "<list>", "--target-format", "altium"}
        << QStringLiteral("转换完成: 成功 2, 失败 1") << zhFailure
        << QStringLiteral("Corvane.SchLib");
}

void TestConsoleConversion::otherPartsAnswerInTheCacheFailsOffline()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, completed);
    QFETCH(QString, failure);
    QFETCH(QString, library);

    // The cache's entry of C2040 (an RP2040) holds the answer of C14663 (a 100 nF capacitor),
    // and the network is closed.
    QTemporaryDir work;
    const QString cache = work.filePath(QStringLiteral("cache"));
    QVERIFY(copyFolder(m_cache, cache));
    const QString entry = cache + QStringLiteral("/C2040/cad_data.json");
    QFile::remove(entry);
    QVERIFY(QFile::copy(cache + QStringLiteral("/C14663/cad_data.json"), entry));
    const QString list = work.filePath(QStringLiteral("parts.txt"));
    QVERIFY(writeText(list, "C2040\nC8545\nC25744\n"));
    arguments.replaceInStrings(QStringLiteral("<list>"), list);
    const QString output = work.filePath(QStringLiteral("libs"));

    const ChildRun run = convertOffline(arguments, output, cache);
    QVERIFY(run.finished);
    QCOMPARE(run.exitCode, 1);
    const QString lines = converterLines(run.standardOutput);
    if (completed.isEmpty())
        QCOMPARE(lines, QString());
    else
        QVERIFY2(lines.contains(completed), qPrintable(lines));
    // One line for the part, naming both numbers; no other part failed.
    const QMap<QString, QString> failed =
        failedLines(QString::fromUtf8(run.standardOutput + run.standardError));
    QCOMPARE(failed.keys(), QStringList{QStringLiteral("C2040")});
    QVERIFY2(failed.value(QStringLiteral("C2040")).startsWith(failure),
             qPrintable(failed.value(QStringLiteral("C2040"))));

    // The capacitor was written under no number: the library holds the two other parts only.
    const QString capacitor = QJsonDocument::fromJson(savedAnswer(QStringLiteral("C14663.json")))
                                  .object()
                                  .value(QStringLiteral("result"))
                                  .toObject()
                                  .value(QStringLiteral("title"))
                                  .toString();
    QVERIFY(!capacitor.isEmpty());
    if (library.isEmpty()) {
        QVERIFY(!QFileInfo::exists(output + QStringLiteral("/Corvane.kicad_sym")));
    } else {
        const QByteArray written = readBytes(output + QLatin1Char('/') + library);
        QVERIFY(written.contains("C8545") && written.contains("C25744"));
        QVERIFY(!written.contains(capacitor.toUtf8()));
        QVERIFY(!written.contains("C2040"));
    }
    // The entry's other answer went to the trash; the cache has no answer for C2040 now.
    QVERIFY(!QFileInfo::exists(entry));
}

void TestConsoleConversion::cacheFileTakenByAnotherKindIsToldOffline_data()
{
    QTest::addColumn<QString>("file");  // below C2040's folder of the cache
    QTest::addColumn<QString>("shape"); // "fifo" or "folder"
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("line"); // %1: the file's path

    const QString zh =
        QStringLiteral("缓存文件 %1 的位置上是%2，不是普通文件，没有读取它；数据改从网络获取");
    const QString en = QStringLiteral("%2 stands where the cache file %1 goes, not a regular "
                                      "file; it was not read, and the data is fetched from the "
                                      "network instead");
    const QString fifo = QStringLiteral("一个 FIFO（命名管道）");
    const QString folder = QStringLiteral("一个文件夹");
    QTest::addRow("FIFO at the CAD answer") << "cad_data.json"
                                            << "fifo"
                                            << "zh_CN" << zh.arg("%1", fifo);
    QTest::addRow("folder at the CAD answer, English") << "cad_data.json"
                                                       << "folder"
                                                       << "en" << en.arg("%1", "A folder");
    QTest::addRow("FIFO at the record, English") << "component.json"
                                                 << "fifo"
                                                 << "en" << en.arg("%1", "A FIFO (named pipe)");
    QTest::addRow("folder at the record") << "component.json"
                                          << "folder"
                                          << "zh_CN" << zh.arg("%1", folder);
}

// A FIFO or a folder where the cache keeps a part's file is never waited on nor read, and the
// user is told what stands where, in the language asked for, besides the failure of the fetch
// that follows with the network closed.
void TestConsoleConversion::cacheFileTakenByAnotherKindIsToldOffline()
{
    QFETCH(QString, file);
    QFETCH(QString, shape);
    QFETCH(QString, language);
    QFETCH(QString, line);

    QTemporaryDir work;
    const QString cache = work.filePath(QStringLiteral("cache"));
    QVERIFY(copyFolder(m_cache, cache));
    const QString path = cache + QStringLiteral("/C2040/") + file;
    QVERIFY(putInPlaceOf(path, shape, 0, QByteArray()));
    const QString list = work.filePath(QStringLiteral("parts.txt"));
    QVERIFY(writeText(list, "C2040\nC8545\nC25744\n"));
    const QString output = work.filePath(QStringLiteral("libs"));

    const ChildRun run =
        convertOffline({"convert", "batch", "-i", list, "--language", language}, output, cache);
    QVERIFY(run.finished);
    QCOMPARE(run.exitCode, 1);
    const QString shown = QString::fromUtf8(run.standardOutput + run.standardError);
    QVERIFY2(shown.contains(line.arg(path) + QLatin1Char('\n')), qPrintable(shown));
    const QMap<QString, QString> failed = failedLines(shown);
    QCOMPARE(failed.keys(), QStringList{QStringLiteral("C2040")});
    // What stands there is the user's: it is left as it was.
    QCOMPARE(QFileInfo(path).isDir(), shape == QLatin1String("folder"));
    QVERIFY(QFileInfo(path).exists());
}

void TestConsoleConversion::refusedCacheFolderIsToldOffline_data()
{
    QTest::addColumn<QStringList>("arguments"); // "<list>" stands for a list of C2040 and C8545
    QTest::addColumn<bool>("stampedRecord");    // C2040's record is left beside the user's file
    QTest::addColumn<QString>("line");          // %1: the folder

    const QString zh =
        QStringLiteral("元件 C2040 的缓存文件夹 %1 中有不是缓存写入的内容，"
                       "该元件没有从缓存读取，也无法存入缓存：请移走或删除这个文件夹");
    const QString en = QStringLiteral("The cache folder %1 of part C2040 holds something the cache "
                                      "did not write, so the part was not read from the cache "
                                      "and cannot be cached: move that folder away or delete it");
    QTest::addRow("one part, the user's file beside a record without the stamp, English")
        << QStringList{"convert", "component", "-c", "C2040", "--language", "en"} << true << en;
    QTest::addRow("one part, only the user's file, Chinese")
        << QStringList{"convert", "component", "-c", "C2040", "--language", "zh_CN"} << false << zh;
    QTest::addRow("a list, the user's file beside a record without the stamp, Chinese")
        << QStringList{"convert", "batch", "-i", "<list>", "--language", "zh_CN"} << true << zh;
    QTest::addRow("a list, only the user's file, English")
        << QStringList{"convert", "batch", "-i", "<list>", "--language", "en"} << false << en;
}

// A part whose cache folder holds a file of the user's and no owner stamp is neither read from
// the cache nor stored in it: with the network closed the part fails on the network's words, and
// the run says beside them, in its language, which folder stops the part and what to do. The
// user's file is left as it was.
void TestConsoleConversion::refusedCacheFolderIsToldOffline()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, stampedRecord);
    QFETCH(QString, line);

    QTemporaryDir work;
    const QString cache = work.filePath(QStringLiteral("cache"));
    QVERIFY(copyFolder(m_cache, cache));
    const QString folder = cache + QStringLiteral("/C2040");
    const QString record = folder + QStringLiteral("/component.json");
    if (stampedRecord) {
        QJsonObject metadata = QJsonDocument::fromJson(readBytes(record)).object();
        QVERIFY(metadata.contains(QStringLiteral("cacheOwner")));
        metadata.remove(QStringLiteral("cacheOwner"));
        QVERIFY(writeText(record, QJsonDocument(metadata).toJson()));
    } else {
        QVERIFY(QDir(folder).removeRecursively());
        QVERIFY(QDir().mkpath(folder));
    }
    const QString own = folder + QStringLiteral("/notes.txt");
    QVERIFY(writeText(own, "my own notes\n"));
    const QString list = work.filePath(QStringLiteral("parts.txt"));
    QVERIFY(writeText(list, "C2040\nC8545\n"));
    arguments.replaceInStrings(QStringLiteral("<list>"), list);
    const QString output = work.filePath(QStringLiteral("libs"));

    const ChildRun run = convertOffline(arguments, output, cache);
    QVERIFY(run.finished);
    QCOMPARE(run.exitCode, 1);
    const QString shown = QString::fromUtf8(run.standardOutput + run.standardError);
    QVERIFY2(shown.contains(line.arg(QDir::toNativeSeparators(folder)) + QLatin1Char('\n')),
             qPrintable(shown));
    // The part fails on the network's words, said beside it.
    const QMap<QString, QString> failed = failedLines(shown);
    QCOMPARE(failed.keys(), QStringList{QStringLiteral("C2040")});
    const bool english = arguments.contains(QStringLiteral("en"));
    QVERIFY2(failed.value(QStringLiteral("C2040"))
                 .contains(english ? QStringLiteral("Network error") : QStringLiteral("网络错误")),
             qPrintable(shown));
    // The folder is the user's: left as it was.
    QCOMPARE(readBytes(own), QByteArray("my own notes\n"));
    QCOMPARE(QFileInfo::exists(record), stampedRecord);
}

void TestConsoleConversion::otherPartsModelInTheRecordIsNeverThePartsOffline_data()
{
    QTest::addColumn<QStringList>("arguments"); // "<list>" stands for the list of parts
    QTest::addColumn<bool>("ownCached");        // C2040's own model is in the cache

    QTest::addRow("batch, own model cached")
        << QStringList{"convert",           "batch", "-i", "<list>", "--3d-model",
                       "--3d-model-format", "both"}
        << true;
    QTest::addRow("batch, own model nowhere")
        << QStringList{"convert",           "batch", "-i", "<list>", "--3d-model",
                       "--3d-model-format", "both"}
        << false;
    QTest::addRow("one part, own model cached, in English")
        << QStringList{"convert",           "component", "-c",         "C2040", "--3d-model",
                       "--3d-model-format", "step",      "--language", "en"}
        << true;
}

void TestConsoleConversion::otherPartsModelInTheRecordIsNeverThePartsOffline()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, ownCached);
    // The issue's case: the record of C2040 (an RP2040) names the 3D model of C8545 (a
    // transistor), whose model is in the cache; the network is closed.
    const QString own = QStringLiteral("76b360a9d4c54384a4e47d7e5af156df");
    const QString foreign = QStringLiteral("d777607a152f4f3aac9bb0d0c14ed6fd");
    QTemporaryDir work;
    const QString cache = work.filePath(QStringLiteral("cache"));
    QVERIFY(copyFolder(m_cache, cache));
    {
        ComponentCacheService models;
        QVERIFY(models.setCacheDirectory(cache));
        models.saveModel3D(foreign, savedAnswer(QStringLiteral("C3116.obj")), "obj", 0);
        models.saveModel3D(foreign, stepModel(foreign), "step", 0);
        if (ownCached) {
            models.saveModel3D(own, savedAnswer(QStringLiteral("C1027.obj")), "obj", 0);
            models.saveModel3D(own, stepModel(own), "step", 0);
        }
    }
    const QString record = cache + QStringLiteral("/C2040/component.json");
    QJsonObject metadata = QJsonDocument::fromJson(readBytes(record)).object();
    QCOMPARE(metadata.value(QStringLiteral("model3duuid")).toString(), own);
    metadata.insert(QStringLiteral("model3duuid"), foreign);
    QVERIFY(writeText(record, QJsonDocument(metadata).toJson()));
    const QString list = work.filePath(QStringLiteral("parts.txt"));
    QVERIFY(writeText(list, "C2040\nC8545\n"));
    arguments.replaceInStrings(QStringLiteral("<list>"), list);
    const QString output = work.filePath(QStringLiteral("libs"));

    const ChildRun run = convertOffline(arguments, output, cache);
    QVERIFY(run.finished);
    // Every part converted; a model that cannot be had is one warning line of its part.
    QVERIFY2(run.exitCode == 0, run.standardError.constData());
    const QString lines = converterLines(run.standardOutput);
    const QStringList warnings = lines.split(QLatin1Char('\n'))
                                     .filter(QRegularExpression(QStringLiteral("^(警告|Warning)")));
    if (ownCached)
        QVERIFY2(warnings.isEmpty(), qPrintable(lines));
    else
        QVERIFY2(warnings.size() == 1 && warnings.first().contains(QStringLiteral("C2040")),
                 qPrintable(lines));

    // C2040's model files are its own, or there are none; C8545's are its own.
    const QString models = output + QStringLiteral("/Corvane.3dmodels");
    const QMap<QString, QString> ownFiles = manifestFiles(models, QStringLiteral("C2040"));
    QCOMPARE(ownFiles.isEmpty(), !ownCached);
    if (ownFiles.contains(QStringLiteral("step")))
        QCOMPARE(readBytes(ownFiles.value(QStringLiteral("step"))), stepModel(own));
    for (const QString &file : ownFiles)
        QVERIFY2(!readBytes(file).contains(foreign.toUtf8()), qPrintable(file));
    if (!manifestFiles(models, QStringLiteral("C8545")).isEmpty())
        QCOMPARE(readBytes(manifestFiles(models, QStringLiteral("C8545")).value("step")),
                 stepModel(foreign));
    // The record names no other part's model any more.
    QVERIFY(!QJsonDocument::fromJson(readBytes(record)).object().contains("model3duuid"));
}

void TestConsoleConversion::answerWithoutSupplierPartKeepsTheLcscField()
{
    // C25744's cached answer without the "Supplier Part" of its symbol (the catalogue entry
    // still names the part): the symbol is written with its LCSC number all the same.
    QTemporaryDir work;
    const QString cache = work.filePath(QStringLiteral("cache"));
    QVERIFY(copyFolder(m_cache, cache));
    const QString answerPath = cache + QStringLiteral("/C25744/cad_data.json");
    QJsonObject answer = QJsonDocument::fromJson(readBytes(answerPath)).object();
    QJsonObject dataStr = answer.value(QStringLiteral("dataStr")).toObject();
    QJsonObject head = dataStr.value(QStringLiteral("head")).toObject();
    QJsonObject para = head.value(QStringLiteral("c_para")).toObject();
    QVERIFY(para.contains(QStringLiteral("Supplier Part")));
    para.remove(QStringLiteral("Supplier Part"));
    head.insert(QStringLiteral("c_para"), para);
    dataStr.insert(QStringLiteral("head"), head);
    answer.insert(QStringLiteral("dataStr"), dataStr);
    QVERIFY(writeText(answerPath, QJsonDocument(answer).toJson(QJsonDocument::Compact)));

    const QString output = work.filePath(QStringLiteral("libs"));
    const ChildRun run = convertOffline({"convert", "component", "-c", "C25744"}, output, cache);
    QVERIFY(run.finished);
    QVERIFY2(run.exitCode == 0, run.standardError.constData());
    const QString symbols =
        QString::fromUtf8(readBytes(output + QStringLiteral("/Corvane.kicad_sym")));
    static const QRegularExpression lcsc(
        QStringLiteral("\\(property\\s+\"LCSC Part\"\\s+\"C25744\""));
    QVERIFY2(lcsc.match(symbols).hasMatch(), qPrintable(symbols.left(3000)));
}

CORVANE_TEST_GUILESS_MAIN(TestConsoleConversion)
#include "tst_ConsoleConversion.moc"
