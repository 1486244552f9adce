#include "services/cache/ComponentCacheService.h"
#include "services/component/ComponentService.h"

#include "support/BomWorkbooks.h"
#include "support/ConsoleProgram.h"
#include "support/ExportTestSupport.h"
#include "support/KicadLibraryLoad.h"
#include "support/ServiceTestData.h"
#include "support/ServiceTestEnvironment.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace Corvane;
using namespace Corvane::Test;

namespace {

// The parts of the warm cache.
const QStringList kParts{"C2040", "C8545", "C25744", "C14663"};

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

bool writeText(const QString &path, const QByteArray &text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

// Standard output without the log lines the console appender writes beside the converter's
// own lines (timestamped lines and the continuation lines of the network statistics).
QString converterLines(const QByteArray &standardOutput)
{
    static const QRegularExpression logLine(
        QStringLiteral("^(\\[\\d{4}-\\d\\d-\\d\\d [^\\n]*|NetworkRuntimeStats[^\\n]*|  \\[[^\\n]*)"
                       "\\n"),
        QRegularExpression::MultilineOption);
    return QString::fromUtf8(standardOutput).remove(logLine);
}

QString readText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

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
    void failuresBeforeTheExport_data();
    void failuresBeforeTheExport();
    void readmeSampleCommand();

private:
    ChildRun convert(const QStringList &arguments, const QString &output,
                     const QString &logFile = QString());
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
        m_env.server().setRoute(componentsPath(part),
                                HttpResponse::json(savedAnswer(part + QStringLiteral(".json"))));
    {
        ComponentService components;
        QSignalSpy collected(&components, &ComponentService::allComponentsDataCollectedWithErrors);
        components.fetchMultipleComponentsData(kParts, false);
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

void TestConsoleConversion::convertsToKicad_data()
{
    QTest::addColumn<QStringList>("arguments"); // "<input>" stands for the input file
    QTest::addColumn<QString>("inputName");
    QTest::addColumn<QByteArray>("input"); // "openpyxl:" or "xlsxwriter:" writes the workbook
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
    // The count line counts the repeated line; the export service loads the part once.
    QTest::addRow("batch") << QStringList{"convert", "batch", "-i", "<input>"}
                           << QStringLiteral("parts.txt")
                           << QByteArray("C2040\nc8545\n\nC2040\n  C25744  \nC14663\n")
                           << QStringLiteral("开始批量转换...\n") + listLines.arg(5).arg(4) << 4;
    QTest::addRow("bom csv") << QStringList{"convert", "bom", "-i", "<input>"}
                             << QStringLiteral("bom.csv")
                             << QByteArray("Ref,Qty,LCSC\nU1,1,C2040\nQ1,2,\"C8545\"\nR1,4,C25744\n"
                                           "U2,1, c2040 \n")
                             << QStringLiteral("开始转换 BOM 表...\n") + listLines.arg(3).arg(3)
                             << 3;
    QTest::addRow("bom txt") << QStringList{"convert", "bom", "-i", "<input>"}
                             << QStringLiteral("bom.txt") << QByteArray("C14663\nC25744,resistor\n")
                             << QStringLiteral("开始转换 BOM 表...\n") + listLines.arg(2).arg(2)
                             << 2;
    for (const char *writer : {"openpyxl", "xlsxwriter"})
        QTest::addRow("bom xlsx by %s", writer)
            << QStringList{"convert", "bom", "-i", "<input>"} << QStringLiteral("bom.xlsx")
            << QByteArray(writer) + ':'
            << QStringLiteral("开始转换 BOM 表...\n") + listLines.arg(4).arg(4) << 4;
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
        if (input.endsWith(':')) {
            const ChildRun written =
                writeWorkbook(QString::fromLatin1(input.chopped(1)), path, kWorkbookSheets);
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
    const QString noIds = QStringLiteral("BOM 表中没有找到有效的元器件编号");
    QTest::addRow("missing BOM") << bom << QString() << QByteArray() << bomStart
                                 << QStringLiteral("输入文件不存在: %1");
    QTest::addRow("missing list") << batch << QString() << QByteArray() << batchStart
                                  << QStringLiteral("输入文件不存在: %1");
    QTest::addRow("list without part numbers")
        << batch << QStringLiteral("list.txt") << QByteArray("# parts\nC2040 C8545\nC0603\n\n")
        << batchStart << QStringLiteral("元器件列表文件为空");
    QTest::addRow("empty list") << batch << QStringLiteral("empty.txt") << QByteArray()
                                << batchStart << QStringLiteral("元器件列表文件为空");
    QTest::addRow("BOM without part numbers")
        << bom << QStringLiteral("bom.csv") << QByteArray("Ref,Value\nR1,10k\nC1,C0603\n")
        << bomStart << noIds;
    QTest::addRow("corrupt workbook")
        << bom << QStringLiteral("bom.xlsx") << QByteArray("PK\x03\x04 no workbook C2040\n")
        << bomStart << noIds;
    QTest::addRow("unsupported suffix")
        << bom << QStringLiteral("bom.pdf") << QByteArray("C2040\n") << bomStart << noIds;
    QTest::addRow("bad part number")
        << QStringList{"convert", "component", "-c", "C0603"} << QString() << QByteArray()
        << QStringLiteral("开始转换单个元器件...\n") << QStringLiteral("元器件编号格式无效: C0603");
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

CORVANE_TEST_GUILESS_MAIN(TestConsoleConversion)
#include "tst_ConsoleConversion.moc"
