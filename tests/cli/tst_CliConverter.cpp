/*
 * Drives the command line converters inside the test process and checks the options they build,
 * the lines they print, the list files they read and what whole runs leave on disk. Option and
 * printing tests call a converter's methods directly, while whole runs go through
 * CliConverter::run() against a local server whose routes the test sets first. Printed lines are
 * caught in a buffer, and the final error is read from the converter. Tests of failing runs also
 * look at the output folder, since a run that commits nothing must leave it as it was. One server
 * environment and one temporary folder are shared by the tests.
 */
#include "cli/CliConverter.h"

#include "cli/BatchConverter.h"
#include "cli/ComponentConverter.h"
#include "cli/ConsoleSignalWatcher.h"
#include "services/component/ComponentService.h"
#include "services/export/LibraryLock.h"
#include "utils/InvisibleCharacters.h"

#include "support/CacheTestSupport.h"
#include "support/CommandLineArguments.h"
#include "support/ExportTestSupport.h"
#include "support/InvisibleCharacterTexts.h"
#include "support/KicadLibraryLoad.h"
#include "support/ServiceTestData.h"
#include "support/ServiceTestEnvironment.h"
#include "support/SmallFileSystem.h"
#include "support/TestSupport.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

using namespace Corvane;
using namespace Corvane::Test;

namespace {

// A part number the components service does not know (its saved 404 answer is served).
const QString kUnknown = QStringLiteral("C911202");

// The diagnostics are the whole list reported so far for the type, not just the new ones, as the
// converters receive it with each report.
ExportTypeProgress typeProgress(const QString &name, int total, int completed,
                                const QStringList &diagnostics = {})
{
    ExportTypeProgress progress;
    progress.typeName = name;
    progress.totalCount = total;
    progress.completedCount = completed;
    progress.exporterDiagnostics = diagnostics;
    return progress;
}

// Opening with WriteOnly empties an existing file, so rows of one test can reuse a file name. A
// short write counts as failure too.
bool writeText(const QString &path, const QByteArray &text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

// One conversion run in this process, its lines collected.
struct Conversion
{
    explicit Conversion(const QStringList &arguments)
        : commandLine(arguments)
    {
        // The arguments are parsed before the converter is built on the parser. The result of the
        // parse is not checked here, so a mistyped option shows up only through the run.
        commandLine.parser().parse();
        converter = std::make_unique<CliConverter>(commandLine.parser());
        output.open(QIODevice::WriteOnly);
        converter->setOutputDevice(&output);
    }
    QString lines() const { return QString::fromUtf8(output.data()); }

    CommandLineArguments commandLine;
    // Held by pointer so that a test can destroy the converter early and then watch the server for
    // requests that are still open, while the collected output stays readable.
    std::unique_ptr<CliConverter> converter;
    QBuffer output;
};

// A list converter over a command line, its lines collected; nothing runs.
struct ListConverter
{
    // The comma expression parses the arguments before the context receives the parser, and its
    // extra parentheses make the two steps one constructor argument. The list file "list.txt" is
    // just a name here, as run() is not called.
    explicit ListConverter(const QStringList &options)
        : commandLine(QStringList{"convert", "batch", "-i", "list.txt", "-o", "out"} + options)
        , context((commandLine.parser().parse(), &commandLine.parser()))
        , converter(context)
    {
        output.open(QIODevice::WriteOnly);
        converter.printer().setDevice(&output);
    }
    QString lines() const { return QString::fromUtf8(output.data()); }
    // Emptying the array does not move the buffer's write position. Without the seek the next text
    // would be written at the old offset, behind a gap.
    void clear()
    {
        output.buffer().clear();
        output.seek(0);
    }

    // Members are initialised in this order, whatever the order of the initialiser list: the
    // context needs the parsed command line and the converter needs the context. Keep them so.
    CommandLineArguments commandLine;
    CliContext context;
    BatchConverter converter;
    QBuffer output;
};

} // namespace

// Small file systems of the program's own (full and read-only disks): entered before main.
CORVANE_TEST_SMALL_FILE_SYSTEMS()

// The console converters in this process: options, progress lines, list files, and whole runs
// against the loopback server.
class TestCliConverter : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void exportOptionsFollowTheTarget_data();
    void exportOptionsFollowTheTarget();
    void otherOptionsReachTheExport();
    void progressBar_data();
    void progressBar();
    void progressFiguresAndDiagnosticsOnce();
    void diagnosticsOfAGrowingListPrintedAsTheyCome();
    void quietPrintsNothing();
    void listFileReading();
    void listFileKeepsCountsOfWhatItSkips();
    void listLineBesideInvisibleCharacters_data();
    void listLineBesideInvisibleCharacters();
    void listFileErrors_data();
    void listFileErrors();
    void unknownSubcommand();

    void unknownPartNamesItsAnswer();
    void failingPartAmongGoodOnes();
    void allPartsFailingShowThePreloadFigures();
    void fullDiskIsTheReason_data();
    void fullDiskIsTheReason();
    void missingModelIsOneWarningLine_data();
    void missingModelIsOneWarningLine();
    void hangingServerEndsAtTheBatchTimeout();
    void signalBeforeTheCommitWritesNothing_data();
    void signalBeforeTheCommitWritesNothing();
    void lockedLibraryCountsNothingConverted_data();
    void lockedLibraryCountsNothingConverted();

private:
    void servePart(const QString &part);

    // Started once in initTestCase(); beginTest() and endTest() then bracket each test function
    // and each of its data rows.
    ServiceTestEnvironment m_env;
    // Shared by all tests and not emptied between them, so each test picks file and folder names
    // of its own. "missing.txt" in particular must not be created by any of them.
    QTemporaryDir m_dir;
};

void TestCliConverter::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QString error;
    QVERIFY2(m_env.start(&error), qPrintable(error));
}

// QTest runs this before each data row as well, so routes are set in the test bodies and not in
// initTestCase().
void TestCliConverter::init()
{
    QString error;
    QVERIFY2(m_env.beginTest(&error), qPrintable(error));
}

void TestCliConverter::cleanup()
{
    m_env.endTest();
}

// The prefix test lets longer numbers count as unknown too: C9112021 starts with C911202 and gets
// the same saved answer, which gives a test two failing parts from one file. Any other part needs
// a saved answer named after it, such as "C2040.json".
void TestCliConverter::servePart(const QString &part)
{
    if (part.startsWith(kUnknown))
        m_env.server().setRoute(componentsPath(part),
                                HttpResponse::json(savedAnswer("not-found-C911202.json")));
    else
        m_env.server().setRoute(componentsPath(part),
                                HttpResponse::json(savedAnswer(part + ".json")));
}

void TestCliConverter::exportOptionsFollowTheTarget_data()
{
    QTest::addColumn<QStringList>("arguments");
    // The plain numbers stored in ExportOptions, so a renumbering of the formats makes these rows
    // fail.
    QTest::addColumn<int>("targetFormat");
    // With the KiCad target, no option gives 1 and "both" gives 3. Other targets may replace the
    // choice, as the rows below show.
    QTest::addColumn<int>("modelFormat");
    QTest::addColumn<bool>("footprints");

    QTest::addRow("default") << QStringList() << 0 << 1 << true;
    QTest::addRow("kicad, both") << QStringList{"--3d-model-format", "both"} << 0 << 3 << true;
    QTest::addRow("KICAD in capitals") << QStringList{"--target-format", "KICAD"} << 0 << 1 << true;
    // The Altium rows expect 2 whatever was asked for: nothing, "step" or "both", with or without
    // --3d-model.
    QTest::addRow("altium, default wrl")
        << QStringList{"--target-format", "altium"} << 1 << 2 << true;
    QTest::addRow("altium, step") << QStringList{"--target-format", "Altium", "--3d-model",
                                                 "--3d-model-format", "step"}
                                  << 1 << 2 << true;
    QTest::addRow("altium, both without 3d")
        << QStringList{"--target-format", "altium", "--3d-model-format", "both"} << 1 << 2 << true;
    // Here --3d-model decides: with it "both" is narrowed to 2, without it the 3 is left as
    // parsed.
    QTest::addRow("allegro, both with 3d")
        << QStringList{"--target-format", "allegro", "--3d-model", "--3d-model-format", "both"} << 3
        << 2 << true;
    QTest::addRow("allegro, both without 3d")
        << QStringList{"--target-format", "allegro", "--3d-model-format", "both"} << 3 << 3 << true;
    // The one row that expects footprints to be off; symbols are on in every row, which the test
    // body checks without a column.
    QTest::addRow("orcad") << QStringList{"--target-format", "orcad"} << 8 << 1 << false;
    QTest::addRow("horizon") << QStringList{"--target-format", "horizon"} << 10 << 1 << true;
}

// Builds the options without running a conversion, so no route has to be served.
void TestCliConverter::exportOptionsFollowTheTarget()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, targetFormat);
    QFETCH(int, modelFormat);
    QFETCH(bool, footprints);

    CommandLineArguments commandLine(
        QStringList{"convert", "component", "-c", "C2040", "-o", m_dir.path()} + arguments);
    QVERIFY(commandLine.parser().parse());
    // Validation must accept the names in any case too, or rows such as "KICAD" and "Altium" would
    // stop here.
    QVERIFY2(commandLine.parser().isValid(), qPrintable(commandLine.parser().validationError()));
    CliContext context(&commandLine.parser());
    ComponentConverter converter(context);
    const ExportOptions options = converter.buildExportOptions();
    QCOMPARE(options.targetFormat, targetFormat);
    QCOMPARE(options.exportModel3DFormat, modelFormat);
    QCOMPARE(options.exportFootprint, footprints);
    QVERIFY(options.exportSymbol);
}

// Gives many options at once and checks that each reaches its own field, then repeats the check
// with none of them to pin the defaults.
void TestCliConverter::otherOptionsReachTheExport()
{
    CommandLineArguments commandLine({"convert",
                                      "batch",
                                      "-i",
                                      "list.txt",
                                      "-o",
                                      m_dir.path(),
                                      "--lib-name",
                                      "My:Lib/1",
                                      "--3d-model",
                                      "--3d-path-mode",
                                      "ABSOLUTE",
                                      "--preview",
                                      "--datasheet",
                                      "--no-overwrite",
                                      "--weak-network",
                                      "--update-mode",
                                      "--debug",
                                      "--symbol-description",
                                      "Syms",
                                      "--footprint-description",
                                      "Fps"});
    QVERIFY(commandLine.parser().parse());
    CliContext context(&commandLine.parser());
    BatchConverter converter(context);
    const ExportOptions options = converter.buildExportOptions();
    QCOMPARE(options.outputPath, m_dir.path());
    // "My:Lib/1" holds two characters that cannot stand in a file name everywhere. The test
    // demands that they go and that the name still begins with "My", but leaves open what replaces
    // them.
    QVERIFY(!options.libName.contains(QLatin1Char('/')));
    QVERIFY(!options.libName.contains(QLatin1Char(':')));
    QVERIFY(options.libName.startsWith(QStringLiteral("My")));
    QVERIFY(options.exportModel3D);
    // 1 stands for absolute paths, given in capitals above; without the option the value is 0, as
    // checked below.
    QCOMPARE(options.exportModel3DPathMode, 1);
    QVERIFY(options.exportPreviewImages);
    QVERIFY(options.exportDatasheet);
    QVERIFY(!options.overwriteExistingFiles);
    QVERIFY(options.weakNetworkSupport);
    QVERIFY(options.updateMode);
    QVERIFY(options.debugMode);
    // No option above asks for a retry, so the field must keep its default; the same holds for the
    // footprint keywords below.
    QVERIFY(!options.retryMode);
    QCOMPARE(options.symbolLibraryDescription, QStringLiteral("Syms"));
    QCOMPARE(options.footprintLibraryDescription, QStringLiteral("Fps"));
    QVERIFY(options.footprintLibraryKeywords.isEmpty());

    // Without the options: overwrite on, relative paths, the default library name.
    CommandLineArguments plain({"convert", "batch", "-i", "list.txt", "-o", m_dir.path()});
    QVERIFY(plain.parser().parse());
    CliContext plainContext(&plain.parser());
    // The converter is a temporary; the options are returned by value into a local that outlives
    // it.
    const ExportOptions defaults = BatchConverter(plainContext).buildExportOptions();
    QVERIFY(defaults.overwriteExistingFiles);
    QCOMPARE(defaults.exportModel3DPathMode, 0);
    QCOMPARE(defaults.libName, QStringLiteral("Corvane"));
    QVERIFY(!defaults.debugMode);
    QVERIFY(!defaults.exportModel3D);
}

void TestCliConverter::progressBar_data()
{
    QTest::addColumn<int>("percent");
    QTest::addColumn<QString>("bar");
    // Builds the expected text independently of the converter. The bar has 50 cells, so one '='
    // stands for two percent, rounded down, followed by a '>' unless the bar is full. For 99 that
    // is 49 '=' and the '>', with no blank left. The leading "\r" returns to the start of the
    // line, so that a new bar overwrites the last.
    const auto bar = [](int equals, bool head, int percent) {
        QString cells = QString(equals, QLatin1Char('='));
        if (head)
            cells += QLatin1Char('>');
        cells += QString(50 - cells.size(), QLatin1Char(' '));
        return QStringLiteral("\r[") + cells + QStringLiteral("] ") + QString::number(percent) +
               QLatin1Char('%');
    };
    QTest::addRow("0") << 0 << bar(0, true, 0);
    QTest::addRow("1") << 1 << bar(0, true, 1);
    QTest::addRow("2") << 2 << bar(1, true, 2);
    QTest::addRow("50") << 50 << bar(25, true, 50);
    QTest::addRow("99") << 99 << bar(49, true, 99);
    QTest::addRow("100") << 100 << bar(50, false, 100);
}

void TestCliConverter::progressBar()
{
    QFETCH(int, percent);
    QFETCH(QString, bar);
    QCOMPARE(BaseConverter::progressBarText(percent), bar);
    // The fixed part is 55 characters: "\r[" is 2, the cells 50, "] " 2 and "%" 1. Only the digits
    // of the figure change the length.
    QCOMPARE(BaseConverter::progressBarText(percent).size(), 55 + QString::number(percent).size());
}

// Without --progress no bar is printed, so the output holds the diagnostics alone.
void TestCliConverter::diagnosticsOfAGrowingListPrintedAsTheyCome()
{
    ListConverter list({});
    BatchConverter &converter = list.converter;
    ExportOverallProgress progress;
    progress.state = ExportRunState::Exporting;
    QStringList lines{"part 1 note"};
    progress.typeProgress.insert(QStringLiteral("Symbol"), typeProgress("Symbol", 3, 1, lines));
    converter.onProgressChanged(progress);
    // The list now has four entries, of which the first was printed by the report before. Of the
    // three new ones "part 1 note" repeats an old text and must be dropped, leaving two lines to
    // print.
    lines << "part 2 note"
          << "part 1 note"
          << "part 3 note";
    // Inserting under the same key replaces the type's earlier figures, as a later report would.
    progress.typeProgress.insert(QStringLiteral("Symbol"), typeProgress("Symbol", 3, 3, lines));
    converter.onProgressChanged(progress);
    // The same report again has nothing new and must add no line.
    converter.onProgressChanged(progress);
    QCOMPARE(list.lines(), QStringLiteral("导出诊断: part 1 note\n导出诊断: part 2 note\n"
                                          "导出诊断: part 3 note\n"));

    // A shorter list is read again from its start: its new text is printed, the old ones not.
    list.clear();
    // Two entries after four: a position remembered from the longer list would skip both. Reading
    // restarts at the first entry, where "part 2 note" is known already and "other note" is new.
    progress.typeProgress.insert(QStringLiteral("Symbol"),
                                 typeProgress("Symbol", 3, 1, {"part 2 note", "other note"}));
    converter.onProgressChanged(progress);
    QCOMPARE(list.lines(), QStringLiteral("导出诊断: other note\n"));
}

void TestCliConverter::progressFiguresAndDiagnosticsOnce()
{
    ListConverter list({"--progress"});
    BatchConverter &converter = list.converter;

    ExportOverallProgress progress;
    progress.state = ExportRunState::Preloading;
    progress.preload.total = 3;
    progress.preload.completed = 1;
    converter.onProgressChanged(progress);
    // 1 of 3 parts is 33.3 percent, cut to 33.
    QCOMPARE(list.lines(), BaseConverter::progressBarText(33));

    // Exporting: the completed share over all types; a text reported by two types, and again
    // in a later report, is printed once.
    list.clear();
    progress.state = ExportRunState::Exporting;
    progress.typeProgress.insert(QStringLiteral("Symbol"),
                                 typeProgress("Symbol", 4, 3, {"shared note", "symbol note"}));
    progress.typeProgress.insert(QStringLiteral("Footprint"),
                                 typeProgress("Footprint", 4, 0, {"shared note"}));
    converter.onProgressChanged(progress);
    converter.onProgressChanged(progress);
    // 3 of 4 symbols and 0 of 4 footprints make 3 of 8, or 37.5 percent, cut to 37. The second
    // report prints its bar again but no diagnostic. The two notes come in this order whichever
    // type is read first, because "shared note" leads both lists.
    QCOMPARE(list.lines(), BaseConverter::progressBarText(37) +
                               QStringLiteral("导出诊断: shared note\n导出诊断: symbol note\n") +
                               BaseConverter::progressBarText(37));

    list.clear();
    // A finished run shows 100 and a cancelled one 0, even with no type listed.
    progress.state = ExportRunState::Completed;
    progress.typeProgress.clear();
    converter.onProgressChanged(progress);
    progress.state = ExportRunState::Cancelled;
    converter.onProgressChanged(progress);
    // With no type the total is zero, so the share cannot be computed by division and must come
    // out as 0.
    progress.state = ExportRunState::Exporting; // no type yet
    converter.onProgressChanged(progress);
    QCOMPARE(list.lines(), BaseConverter::progressBarText(100) + BaseConverter::progressBarText(0) +
                               BaseConverter::progressBarText(0));
}

// -q wins over --progress. The calls cover the bar with a diagnostic, the preload summary and a
// plain line, none of which may reach the device.
void TestCliConverter::quietPrintsNothing()
{
    ListConverter list({"--progress", "-q"});
    BatchConverter &converter = list.converter;
    ExportOverallProgress progress;
    progress.state = ExportRunState::Completed;
    progress.typeProgress.insert(QStringLiteral("Symbol"), typeProgress("Symbol", 1, 1, {"note"}));
    converter.onProgressChanged(progress);
    converter.onPreloadCompleted(1, 0);
    converter.printLine(QStringLiteral("line"));
    QVERIFY(list.lines().isEmpty());
}

void TestCliConverter::listFileReading()
{
    const QString path = m_dir.filePath(QStringLiteral("list.txt"));
    QVERIFY(writeText(path, "C2040\n  c8545  \n\nC2040\nC2040 C8545\n# parts\nC0603\nC25744\r\n"
                            "\xEF\xBC\xA3"
                            "2040\n"));
    // QTest fails the test when an expected message does not come, so this also proves one warning
    // for each of the four lines, C0603 among them.
    for (const char *line : {"C2040 C8545", "# parts", "C0603",
                             "\xEF\xBC\xA3"
                             "2040"})
        QTest::ignoreMessage(QtWarningMsg,
                             QStringLiteral("FileReader: skipping invalid component ID: \"%1\"")
                                 .arg(QString::fromUtf8(line))
                                 .toUtf8()
                                 .constData());
    QString error;
    const BatchConverter::ComponentList list = BatchConverter::readComponentListFile(path, &error);
    QVERIFY(error.isEmpty());
    QCOMPARE(list.ids, (QStringList{"C2040", "C8545", "C25744"}));
    QCOMPARE(list.repeatedLines, qint64(1));
    QCOMPARE(list.skippedLines, qint64(4));
    // Line numbers count from 1 and include empty lines, which is why the first skipped line is
    // the fifth.
    QCOMPARE(list.firstSkipped,
             (QStringList{"第 5 行: C2040 C8545", "第 6 行: # parts", "第 7 行: C0603",
                          QStringLiteral("第 9 行: \uFF23"
                                         "2040")}));
}

void TestCliConverter::listFileKeepsCountsOfWhatItSkips()
{
    // Tens of thousands of lines that are no part number: the first are named, the rest only
    // counted, and each repeated part number is kept once.
    const QString path = m_dir.filePath(QStringLiteral("many.txt"));
    QByteArray content;
    // Each round writes three lines: a bad one, a part number and an empty one. Round i puts its
    // bad line at 3 * i + 1.
    for (int i = 0; i < 50000; ++i)
        content += "not a part " + QByteArray::number(i) + "\nC2040\n\n";
    QVERIFY(writeText(path, content));
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression("^FileReader: skipping invalid component ID: "));
    // Starts at 1 because the first warning is already expected above; together they are
    // SkippedLinesShown warnings, followed by a single one with the total.
    for (int i = 1; i < BatchConverter::SkippedLinesShown; ++i)
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("^FileReader: skipping invalid component ID: "));
    QTest::ignoreMessage(QtWarningMsg, "FileReader: skipped 50000 lines that are no component ID");
    QString error;
    const BatchConverter::ComponentList list = BatchConverter::readComponentListFile(path, &error);
    QVERIFY(error.isEmpty());
    QCOMPARE(list.ids, QStringList{"C2040"});
    // The first of the 50000 C2040 lines is kept and the other 49999 are repeats.
    QCOMPARE(list.repeatedLines, qint64(49999));
    QCOMPARE(list.skippedLines, qint64(50000));
    QCOMPARE(list.firstSkipped.size(), BatchConverter::SkippedLinesShown);
    // The last line named is from round 19, at 3 * 19 + 1 = 58, so this holds only while
    // SkippedLinesShown is 20. Changing the constant means changing this text.
    QCOMPARE(list.firstSkipped.last(), QStringLiteral("第 58 行: not a part 19"));
}

// A list line with a part number beside, around or inside characters that draw nothing and
// blanks is that part number; one that looks empty is an empty line; any other is named, its
// invisible characters written out ("C8545<U+3164>x").
void TestCliConverter::listLineBesideInvisibleCharacters_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("ids");
    QTest::addColumn<QStringList>("skipped");
    QTest::addColumn<qint64>("repeated"); // the last line, and the line itself when it is C2040
    // The cases come from a shared table, and the expected ids, skipped lines and counts are
    // worked out from each entry's part number and its looksEmpty flag.
    for (const InvisibleCharacterText &text : invisibleCharacterTexts()) {
        QStringList ids{"C2040"};
        // When the text is C2040 itself it adds no id, since the first line of the file already
        // gave it; it adds to the repeats instead.
        if (!text.partNumber.isEmpty() && !ids.contains(text.partNumber))
            ids << text.partNumber;
        QStringList skipped;
        // A line without a part number is named only if something visible is left in it. It is
        // always the second line of the file.
        if (text.partNumber.isEmpty() && !text.looksEmpty)
            skipped << QStringLiteral("第 2 行: ") +
                           writeOutInvisibleCharacters(QStringView(text.text).trimmed());
        QTest::addRow("%s", text.name)
            << text.text << ids << skipped << qint64(text.partNumber == "C2040" ? 2 : 1);
    }
}

void TestCliConverter::listLineBesideInvisibleCharacters()
{
    QFETCH(QString, line);
    QFETCH(QStringList, ids);
    QFETCH(QStringList, skipped);
    QFETCH(qint64, repeated);

    const QString path = m_dir.filePath(QStringLiteral("invisible.txt"));
    // The tested line stands between two good ones, so a reader that stopped at it would miss the
    // last repeat. The lower-case "c2040" must count as the same part.
    QVERIFY(writeText(path, "C2040\n" + line.toUtf8() + "\nc2040\n"));
    if (!skipped.isEmpty())
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("^FileReader: skipping invalid component ID: "));
    QString error;
    const BatchConverter::ComponentList list = BatchConverter::readComponentListFile(path, &error);
    QVERIFY(error.isEmpty());
    QCOMPARE(list.ids, ids);
    QCOMPARE(list.firstSkipped, skipped);
    // At most one line can be skipped here, so the list of named lines and the count must agree.
    QCOMPARE(list.skippedLines, qint64(skipped.size()));
    QCOMPARE(list.repeatedLines, repeated);
}

void TestCliConverter::listFileErrors_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("error"); // "%1" stands for the path
    QTest::addRow("missing") << QStringLiteral("missing.txt")
                             << QStringLiteral("输入文件不存在: %1");
    QTest::addRow("a folder") << QStringLiteral("folder.txt")
                              << QStringLiteral("输入文件不是普通文件: %1");
}

void TestCliConverter::listFileErrors()
{
    QFETCH(QString, name);
    QFETCH(QString, error);
    // Makes a folder whose name looks like a list file. It runs for both rows, and mkpath() also
    // succeeds when the folder is there from the row before.
    QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("folder.txt")));
    const QString path = m_dir.filePath(name);
    QString text;
    QVERIFY(BatchConverter::readComponentListFile(path, &text).ids.isEmpty());
    QCOMPARE(text, error.arg(path));
}

// The command line names no conversion at all. Before run() the error is the general text,
// afterwards the specific one. Both are expected in Chinese although "--language en" is parsed, as
// parsing alone does not switch the texts.
void TestCliConverter::unknownSubcommand()
{
    CommandLineArguments commandLine({"--language", "en"});
    QVERIFY(commandLine.parser().parse());
    CliConverter converter(commandLine.parser());
    QCOMPARE(converter.errorMessage(), QStringLiteral("未知错误"));
    QVERIFY(!converter.run());
    QCOMPARE(converter.errorMessage(), QStringLiteral("未知的 CLI 模式"));
}

void TestCliConverter::unknownPartNamesItsAnswer()
{
    servePart(kUnknown);
    const QString output = m_dir.filePath(QStringLiteral("unknown"));
    Conversion run({"convert", "component", "-c", kUnknown, "-o", output});
    QVERIFY(!run.converter->run());

    // The preload's counts stand; the export refuses at once and the error names the part with
    // the service's answer.
    QCOMPARE(
        run.lines(),
        QStringLiteral("开始转换单个元器件...\n元器件编号: C911202\n"
                       "预加载完成，开始导出...\n转换完成: 成功 0, 失败 1\n没有写入任何文件\n"));
    const QString error = run.converter->errorMessage();
    QVERIFY2(error.startsWith(QStringLiteral("预加载后没有可导出的元器件\n")), qPrintable(error));
    QVERIFY2(error.contains(QStringLiteral("1 个元器件转换失败:\n  C911202: ")), qPrintable(error));
    QVERIFY2(error.contains(QStringLiteral("404")), qPrintable(error));
    // "Corvane" is the default library name, so this is the file a successful run would have
    // written.
    QVERIFY(!QFileInfo::exists(output + QStringLiteral("/Corvane.kicad_sym")));
}

void TestCliConverter::failingPartAmongGoodOnes()
{
    // KiCad itself loads the written library further down.
    CORVANE_REQUIRE_KICAD();
    for (const QString &part : {QStringLiteral("C2040"), kUnknown, QStringLiteral("C8545")})
        servePart(part);
    const QString list = m_dir.filePath(QStringLiteral("mixed.txt"));
    QVERIFY(writeText(list, "C2040\nC911202\nC8545\n"));
    const QString output = m_dir.filePath(QStringLiteral("mixed"));
    Conversion run({"convert", "batch", "-i", list, "-o", output});
    // One failed part is enough for run() to report failure, though the libraries of the other two
    // are still written.
    QVERIFY(!run.converter->run());

    QCOMPARE(run.lines(),
             QStringLiteral("开始批量转换...\n找到 3 个元器件\n预加载完成: 成功 2, 失败 1\n"
                            "预加载完成，开始导出...\n\n转换完成: 成功 2, 失败 1\n"));
    const QString error = run.converter->errorMessage();
    QVERIFY2(error.startsWith(QStringLiteral("1 个元器件转换失败:\n  C911202: ")),
             qPrintable(error));
    QVERIFY2(error.contains(QStringLiteral("404")), qPrintable(error));
    // The error must list failed parts only, so a good part's number may not appear anywhere in
    // it.
    QVERIFY(!error.contains(QStringLiteral("C2040")));

    // The good parts are in a library KiCad loads.
    QString log;
    QVERIFY2(kicadLibrarySvgCount(output, QStringLiteral("Corvane"), &log) >= 4, qPrintable(log));
    // One footprint file for each good part, and none for the part that failed.
    QCOMPARE(QDir(output + "/Corvane.pretty").entryList({"*.kicad_mod"}).size(), 2);
}

void TestCliConverter::allPartsFailingShowThePreloadFigures()
{
    // The second number is C9112021, which servePart() also answers as unknown.
    const QStringList parts{kUnknown, kUnknown + QStringLiteral("1")};
    for (const QString &part : parts)
        servePart(part);
    const QString bom = m_dir.filePath(QStringLiteral("failing.csv"));
    QVERIFY(writeText(bom, "Part,LCSC\nU1,C911202\nU2,C9112021\n"));
    Conversion run({"convert", "bom", "-i", bom, "-o", m_dir.filePath(QStringLiteral("none"))});
    QVERIFY(!run.converter->run());
    QVERIFY2(run.lines().endsWith(QStringLiteral("\n转换完成: 成功 0, 失败 2\n没有写入任何文件\n")),
             qPrintable(run.lines()));
    const QString error = run.converter->errorMessage();
    // The ": " after the number matters: C911202 is also the beginning of C9112021, so the bare
    // number would match either part.
    QVERIFY2(error.contains(QStringLiteral("2 个元器件转换失败:\n  C911202: ")), qPrintable(error));
    QVERIFY2(error.contains(QStringLiteral("\n  C9112021: ")), qPrintable(error));
}

void TestCliConverter::fullDiskIsTheReason_data()
{
    // The room left on the disk when the run starts. Which stage hits the limit depends on how
    // much is written for C2040, so a change in the size of the output may call for other figures.
    QTest::addColumn<int>("leftKibibytes");
    QTest::addRow("full before the run") << 0;
    QTest::addRow("filling up while the libraries are written") << 24;
    QTest::addRow("filling up while the run commits") << 60;
}

// The output folder's disk fills up: each failed part says so in the system's words, and the
// run writes nothing.
void TestCliConverter::fullDiskIsTheReason()
{
    QFETCH(int, leftKibibytes);
    servePart(QStringLiteral("C2040"));
    CORVANE_SKIP_WITHOUT_SMALL_FILE_SYSTEMS();
    SmallFileSystem disk(256);
    QVERIFY2(disk.isMounted(), qPrintable(disk.error()));
    // Done before the run, so that the run meets a disk with just this much room.
    QVERIFY(disk.fill(leftKibibytes));
    Conversion run({"convert", "component", "-c", "C2040", "-o", disk.filePath("lib")});
    QVERIFY(!run.converter->run());
    const QString error = run.converter->errorMessage();
    QVERIFY2(error.startsWith(QStringLiteral("1 个元器件转换失败:\n  C2040: ")), qPrintable(error));
    // In the program's language (the catalogue's own, Chinese, in this process), cause first.
    QVERIFY2(error.contains(QStringLiteral("磁盘已满（设备上没有空间）")), qPrintable(error));
    // Neither the system's English text nor a guess at another cause may show through beside the
    // real reason.
    for (const char *misleading : {"Unknown error", "unknown error", "in use", "No space left"})
        QVERIFY2(!error.contains(QLatin1String(misleading)), qPrintable(error));
    // Each library of the part names the full disk, or, when another of its libraries failed
    // first and named it, says it was left out for that; the type is named in the program's
    // language, so a word is one of any script.
    static const QRegularExpression leftOut(
        QStringLiteral("^\\w+: 未写入：它的(封装|符号)未能写入$"),
        QRegularExpression::UseUnicodePropertiesOption);
    // Takes what follows the first "C2040: " and splits it into one clause for each library, so
    // that each can be checked by itself.
    const QStringList clauses =
        error.section(QStringLiteral("C2040: "), 1).trimmed().split(QStringLiteral("; "));
    for (const QString &clause : clauses)
        QVERIFY2(clause.contains(QStringLiteral("磁盘已满（设备上没有空间）：")) ||
                     leftOut.match(clause).hasMatch(),
                 qPrintable(clause));
    QStringList files;
    // Hidden files and subfolders are included so that a temporary file left behind by the run
    // would be found.
    for (QDirIterator it(disk.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
         it.hasNext();)
        files << QDir(disk.path()).relativeFilePath(it.next());
    // The filler is the file that used up the space; anything beside it would have been written by
    // the run.
    QCOMPARE(files, QStringList{"filler"});
}

void TestCliConverter::missingModelIsOneWarningLine_data()
{
    QTest::addColumn<QString>("target");
    QTest::addRow("kicad") << "kicad";
    QTest::addRow("altium") << "altium";
    QTest::addRow("librepcb") << "librepcb";
}

void TestCliConverter::missingModelIsOneWarningLine()
{
    // The server has the parts but not their 3D models: every part is converted, and each
    // part with a model gets one warning line that names it.
    QFETCH(QString, target);
    // Only this row needs KiCad; the others must run without it.
    if (target == QLatin1String("kicad"))
        CORVANE_REQUIRE_KICAD();
    const QStringList parts{"C2040", "C8545"};
    QStringList withModel;
    for (const QString &part : parts) {
        servePart(part);
        const QSharedPointer<ComponentData> saved = savedComponent(part);
        // The parts expected to warn are read from the saved data and not written down here, so
        // the test follows a change in that data.
        if (saved->model3DData && !saved->model3DData->uuid.isEmpty())
            withModel << part;
    }
    // Without a single part that has a model, the loop below would pass without having seen a
    // warning.
    QVERIFY(!withModel.isEmpty());
    const QString list = m_dir.filePath(QStringLiteral("models.txt"));
    QVERIFY(writeText(list, "C2040\nC8545\n"));
    const QString output = m_dir.filePath(QStringLiteral("models-") + target);
    Conversion run(
        {"convert", "batch", "-i", list, "-o", output, "--3d-model", "--target-format", target});
    // A missing model does not fail the part: run() succeeds and both parts count as converted.
    QVERIFY2(run.converter->run(), qPrintable(run.converter->errorMessage()));
    QVERIFY2(run.lines().endsWith(QStringLiteral("\n转换完成: 成功 2, 失败 0\n")),
             qPrintable(run.lines()));
    for (const QString &part : parts) {
        // Counting the line, instead of just looking for it, catches a warning printed twice for
        // one part.
        const qsizetype warnings =
            run.lines().count(QStringLiteral("警告: %1 的 3D 模型未写入").arg(part));
        QCOMPARE(warnings, withModel.contains(part) ? 1 : 0);
    }
    // Targets lay out their output differently, so any file or folder that begins with the library
    // name will do.
    QVERIFY(!QDir(output).entryList({"Corvane*"}, QDir::AllEntries).isEmpty());
}

void TestCliConverter::hangingServerEndsAtTheBatchTimeout()
{
    // The server accepts the request and does not answer it, so nothing but a timeout can end the
    // fetch.
    m_env.server().setRoute(componentsPath(QStringLiteral("C2040")), HttpResponse::hangForever());
    Conversion run(
        {"convert", "component", "-c", "C2040", "-o", m_dir.filePath(QStringLiteral("hang"))});
    // Shortened to 1.5 seconds before the run starts, so the test does not wait for the usual
    // limit.
    run.converter->context().componentService->setBatchTimeoutMs(1500);
    QVERIFY(!run.converter->run());
    QVERIFY2(run.lines().endsWith(QStringLiteral("转换完成: 成功 0, 失败 1\n没有写入任何文件\n")),
             qPrintable(run.lines()));
    const QString error = run.converter->errorMessage();
    QVERIFY2(error.contains(QStringLiteral("\n  C2040: ")), qPrintable(error));
    // The conversion is over; nothing waits on the server any longer once it is destroyed.
    run.converter.reset();
    // Closing the request reaches the server through the event loop, so the count is polled. The
    // 60 seconds are an upper limit; the wait ends as soon as the count is 0.
    QTRY_COMPARE_WITH_TIMEOUT(m_env.server().inFlight(componentsPath(QStringLiteral("C2040"))), 0,
                              60000);
}

void TestCliConverter::signalBeforeTheCommitWritesNothing_data()
{
    QTest::addColumn<int>("signalNumber");
    // "%1" stands for the output folder, filled in by the test in the platform's own notation.
    QTest::addColumn<QString>("said"); // the last line
    QTest::addColumn<QString>("error");

    QTest::addRow("Ctrl+C") << int(SIGINT)
                            << "转换已被 SIGINT 中断：库尚未提交，%1 中的库保持原样\n"
                            << "转换已被 SIGINT 中断，没有提交任何库";
    QTest::addRow("SIGTERM") << int(SIGTERM)
                             << "转换已被 SIGTERM 中断：库尚未提交，%1 中的库保持原样\n"
                             << "转换已被 SIGTERM 中断，没有提交任何库";
}

// A signal while the parts are still being fetched stops the run before anything is
// committed: the library stays as it was, and the run says so and fails.
void TestCliConverter::signalBeforeTheCommitWritesNothing()
{
    QFETCH(int, signalNumber);
    QFETCH(QString, said);
    QFETCH(QString, error);
    servePart(QStringLiteral("C2040"));
    // C8545 is held back for good, so the run cannot leave the fetching stage, while C2040 can
    // load. That keeps the signal ahead of the commit.
    m_env.server().setRoute(componentsPath(QStringLiteral("C8545")), HttpResponse::hangForever());
    const QString list = m_dir.filePath(QStringLiteral("interrupted.txt"));
    QVERIFY(writeText(list, "C2040\nC8545\n"));
    // A folder of its own, so that the snapshots hold nothing from other tests.
    QTemporaryDir output;
    // Stands where the run would put its symbol library, so an early write would change it and
    // show in the snapshot.
    QVERIFY(writeText(output.filePath(QStringLiteral("Corvane.kicad_sym")), "the user's own\n"));
    const auto before = snapshotTree(output.path());

    Conversion run({"convert", "batch", "-i", list, "-o", output.path()});
    ConsoleSignalWatcher watcher;
    // Must hold before a signal is raised: with no handler in place, the default action of SIGINT
    // or SIGTERM would end the test process.
    QVERIFY(watcher.isActive());
    connect(&watcher, &ConsoleSignalWatcher::received, run.converter.get(),
            &CliConverter::interrupt);
    // The signal comes once the run waits for the part the server holds back.
    QTimer poll;
    // run() does not return until the conversion ends, so the signal has to come from inside it.
    // The timer fires from the event loop that turns during the run.
    connect(&poll, &QTimer::timeout, this, [this, &poll, signalNumber] {
        if (m_env.server().inFlight(componentsPath(QStringLiteral("C8545"))) > 0) {
            // Stopped first, so that the signal is raised once and not again at the next tick.
            poll.stop();
            std::raise(signalNumber);
        }
    });
    poll.start(10);
    QVERIFY(!run.converter->run());
    // The converter keeps the number of the signal that stopped it, so that its caller can tell an
    // interrupt from a plain failure.
    QCOMPARE(run.converter->interruptSignal(), signalNumber);
    const QString lines = run.lines();
    QVERIFY2(lines.endsWith(said.arg(QDir::toNativeSeparators(output.path()))), qPrintable(lines));
    QCOMPARE(run.converter->errorMessage(), error);
    QCOMPARE(snapshotTree(output.path()), before);
    run.converter.reset();
    // With the converter destroyed, the request for the held-back part must be dropped as well.
    QTRY_COMPARE_WITH_TIMEOUT(m_env.server().inFlight(componentsPath(QStringLiteral("C8545"))), 0,
                              60000);
}

void TestCliConverter::lockedLibraryCountsNothingConverted_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("lines"); // the last ones

    QTest::addRow("component")
        << QStringList{"convert", "component", "-c", "C2040"}
        << "预加载完成，开始导出...\n转换完成: 成功 0, 失败 1\n没有写入任何文件\n";
    // "LIST" is a placeholder for the list file's path, put in by the test once the file is
    // written. Unlike a single component, a batch prints its preload counts and an empty line
    // before the result.
    QTest::addRow("batch") << QStringList{"convert", "batch", "-i", "LIST"}
                           << "预加载完成: 成功 2, 失败 0\n预加载完成，开始导出...\n"
                              "\n转换完成: 成功 0, 失败 2\n没有写入任何文件\n";
}

// Another run writes the library: the parts loaded, but none was converted, and the run says
// that it wrote nothing.
void TestCliConverter::lockedLibraryCountsNothingConverted()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, lines);
    for (const QString &part : {QStringLiteral("C2040"), QStringLiteral("C8545")})
        servePart(part);
    const QString list = m_dir.filePath(QStringLiteral("locked.txt"));
    QVERIFY(writeText(list, "C2040\nC8545\n"));
    // Replaces the text inside every argument, so no other argument may contain "LIST" in
    // capitals.
    arguments.replaceInStrings(QStringLiteral("LIST"), list);
    QTemporaryDir output;
    LibraryLock other;
    QString error;
    // Locks the default library name, which the run below uses because it gets no --lib-name.
    QVERIFY(other.acquire(output.path(), QStringLiteral("Corvane"), &error));
    // Taken after the lock is held, so that whatever the lock itself puts in the folder is in both
    // snapshots.
    const auto before = snapshotTree(output.path());

    Conversion run(arguments + QStringList{"-o", output.path()});
    QVERIFY(!run.converter->run());
    // The parts did load, as the batch row's preload line says, yet the final count must report
    // them as failed because nothing was written.
    QVERIFY2(run.lines().endsWith(lines), qPrintable(run.lines()));
    // Said in the program's language (the catalogue's own, Chinese, in this process).
    QVERIFY2(
        run.converter->errorMessage().contains(QStringLiteral("正在被另一个转换写入（进程 %1）")
                                                   .arg(QCoreApplication::applicationPid())),
        qPrintable(run.converter->errorMessage()));
    // The refused run must neither add files of its own nor disturb the lock the other holder
    // still has.
    QCOMPARE(snapshotTree(output.path()), before);
}

CORVANE_TEST_GUILESS_MAIN(TestCliConverter)
#include "tst_CliConverter.moc"
