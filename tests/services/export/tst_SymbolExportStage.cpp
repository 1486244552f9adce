#include "export/core/ExporterFactory.h"
#include "export/core/SymbolIrBuilder.h"
#include "services/export/ExporterProvider.h"
#include "services/export/SymbolExportStage.h"
#include "services/export/TempFileManager.h"
#include "services/export/commit/CommitCheckpoints.h"
#include "services/export/commit/CommitPaths.h"
#include "services/export/commit/ContentFingerprint.h"
#include "services/export/commit/TransactionJournal.h"
#include "support/CacheTestSupport.h"
#include "support/ExportTestSupport.h"
#include "support/ServiceTestData.h"
#include "support/TestFiles.h"
#include "support/TestSupport.h"
#include "support/TestWaits.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

using namespace Corvane;
using Corvane::Test::snapshotTree;

namespace {

// A symbol exporter of another target: writes one line per symbol, and the companion files it
// was given; fails or refuses when told to.
class StandInSymbolExporter : public ISymbolExporter
{
public:
    QString extension = QStringLiteral("_PADS.c");
    // Keyed by file name; the value is the file's content.
    QMap<QString, QByteArray> companions;
    // Refuses before anything reaches the disk, unlike refusedName, which leaves a partial file
    // behind.
    bool fail = false;
    // When set, the output path becomes a folder holding one file called "symbols" instead of
    // being a file itself.
    bool directory = false;
    QString refusedName; // a symbol of this name is refused, after a note and a partial write

    QString fileExtension() const override { return extension; }
    bool isDirectoryOutput() const override { return directory; }
    QStringList diagnostics() const override { return m_diagnostics; }
    QMap<QString, QByteArray> takeAuxiliaryFiles() override
    {
        // Hands the companions over once: the map is empty afterwards, so a second call on the
        // same exporter returns nothing.
        return std::exchange(companions, {});
    }
    // Refuses without a diagnostic; writing goes through exportSymbolLibrary alone.
    bool exportSymbol(const SymbolIr &, const QString &) override { return false; }
    bool exportSymbolLibrary(const QList<SymbolIr> &symbols, const QString &,
                             const QString &outputPath, bool, bool, const QString &) override
    {
        if (fail) {
            m_diagnostics << QStringLiteral("stand-in refused");
            return false;
        }
        QByteArray text;
        for (const SymbolIr &symbol : symbols) {
            text += symbol.name.toUtf8() + '\n';
            // Tested after the name was added to the text, so the partial file holds the earlier
            // names, the refused name and "half-written". If that file were taken as a result, the
            // content check in refusedPartFailsAlone would show it.
            if (!refusedName.isEmpty() && symbol.name == refusedName) {
                Test::writeFile(outputPath, text + "half-written");
                // The note comes first and the real reason last, so a test can tell whether the
                // stage reports the reason or just the first message.
                m_diagnostics << QStringLiteral("a note, not a failure")
                              << QStringLiteral("cannot express %1").arg(symbol.name);
                return false;
            }
        }
        if (directory)
            return QDir().mkpath(outputPath) && Test::writeFile(outputPath + "/symbols", text);
        return Test::writeFile(outputPath, text);
    }

private:
    // Grows over the life of one exporter and is not cleared between calls, so messages of an
    // earlier attempt stay visible on the same instance.
    QStringList m_diagnostics;
};

// A stand-in that waits inside the export until the test lets it go.
class BlockingSymbolExporter : public StandInSymbolExporter
{
public:
    // Static because the stage obtains its exporter from the factory, which leaves the test no
    // pointer to the instance it has to wait for.
    static QSemaphore entered;
    static QSemaphore release;
    bool exportSymbolLibrary(const QList<SymbolIr> &symbols, const QString &name,
                             const QString &outputPath, bool append, bool update,
                             const QString &description) override
    {
        // The output is written before the wait, so a cancel during the wait meets an exporter
        // that has already produced its file and is about to report success.
        const bool written = StandInSymbolExporter::exportSymbolLibrary(
            symbols, name, outputPath, append, update, description);
        // Signals first and then blocks. In the opposite order the test would wait for "entered"
        // while this thread waits for "release", and neither would go on.
        entered.release();
        release.acquire();
        return written;
    }
};

// Both start with no permits, so each side blocks until the other has released one.
QSemaphore BlockingSymbolExporter::entered;
QSemaphore BlockingSymbolExporter::release;

// A KiCad library of `count` symbols of about 4 KB each, none of a saved part.
QByteArray largeLibrary(int count)
{
    QByteArray text = "(kicad_symbol_lib\n  (version 20211014)\n  (generator Corvane)\n";
    // One line is 41 bytes with its newline, so 100 repeats give the 4100 bytes that make up
    // nearly the whole of a symbol.
    const QByteArray drawing = "      (polyline (pts (xy 0 0) (xy 1 1)))\n";
    for (int i = 0; i < count; ++i) {
        const QByteArray name = "USER_" + QByteArray::number(i);
        // Two spaces before "(symbol" mark a top-level symbol, and the nested unit below has four.
        // The large-library test finds the first symbol by this indentation.
        text += "  (symbol \"" + name + "\"\n";
        text += "    (property \"Value\" \"" + name + "\" (at 0 0 0))\n";
        text += "    (symbol \"" + name + "_1_1\"\n" + drawing.repeated(100) + "    )\n";
        text += "  )\n";
    }
    return text + ")\n";
}

// How the next stand-in is made; read by the factory the stage calls.
std::function<std::unique_ptr<ISymbolExporter>()> nextStandIn;

} // namespace

// Each test gets its own folder from init, while the component records are loaded once and shared.
// The order is initTestCase, then init, one test and cleanup for each test or data row.
class TestSymbolExportStage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void everySavedPartThroughTheStage();
    void appendKeepsTheUsersSymbols();
    void aPartIntoALargeLibraryReadsItOnce();
    void overwriteKeepsTheOtherSymbols();
    void appendKeepsAndUpdateReplacesASymbol_data();
    void appendKeepsAndUpdateReplacesASymbol();
    void defaultNamesAndFolders();
    void missingDataFailsOnlyThatPart();
    void noSymbolAtAll();
    void refusalsLeaveTheLibraryWhole_data();
    void refusalsLeaveTheLibraryWhole();
    void refusedPartFailsAlone();
    void fileSystemFailuresLeaveEverythingWhole_data();
    void fileSystemFailuresLeaveEverythingWhole();
    void companionFilesCommitTogether();
    void commitFailurePartWayRestoresTheLibrary();
    void debugDumps();
    void cancelWhileTheExporterRuns();

private:
    Test::StageRecord run(const ExportOptions &options, const QStringList &ids);
    QString path(const QString &relative) const { return QDir(m_dir->path()).filePath(relative); }

    // Shared by the whole run: a record replaced here stays replaced for later tests unless the
    // test puts the first one back.
    QMap<QString, QSharedPointer<ComponentData>> m_parts;
    QStringList m_ids;
    // Replaced in init; dropping the earlier object removes its folder. path() dereferences this
    // pointer, so it can be used only once init has run.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestSymbolExportStage::initTestCase()
{
    m_ids = Test::savedComponentIds();
    // The tests pick ids by position, up to the first four, so a short list must stop the run here
    // rather than fail later in odd ways.
    QVERIFY2(m_ids.size() >= 10, "the saved components answers are missing");
    for (const QString &id : std::as_const(m_ids)) {
        auto part = Test::savedComponent(id);
        QVERIFY2(part, qPrintable(id));
        m_parts.insert(id, part);
    }
    ExporterProvider::setFactoriesForTesting({},
                                             [](int format) -> std::unique_ptr<ISymbolExporter> {
                                                 if (format == 0 || !nextStandIn)
                                                     return nullptr;
                                                 return nextStandIn();
                                             });
}

void TestSymbolExportStage::init()
{
    // Has to come before the backup root is set, because path() resolves against this folder.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    CommitPaths::setBackupRootForTesting(path("backups"));
}

// Qt Test calls this after a failed test too, so a hook or factory left by an early return does
// not reach the next test.
void TestSymbolExportStage::cleanup()
{
    nextStandIn = nullptr;
    CommitPaths::setBackupRootForTesting(QString());
    CommitCheckpoints::setForTesting({});
}

// Runs one stage from start to end and returns what it signalled. Options are set on the stage
// before it starts, and the records come from m_parts as it stands at the call, which is why tests
// swap entries there first.
Test::StageRecord TestSymbolExportStage::run(const ExportOptions &options, const QStringList &ids)
{
    Test::StageRecord record;
    {
        SymbolExportStage stage;
        stage.m_options = options;
        Test::runStage(stage, record, ids, m_parts);
    }
    // The stage is already destroyed here; events still pending on this thread are handled while
    // the record they may write to is alive.
    QCoreApplication::processEvents();
    return record;
}

void TestSymbolExportStage::everySavedPartThroughTheStage()
{
    ExportOptions options;
    options.outputPath = path("out");
    options.libName = "Lib";
    const Test::StageRecord record = run(options, m_ids);
    // Completion must be signalled once, not again for each part.
    QCOMPARE(record.completedSignals, 1);
    QCOMPARE(record.success, int(m_ids.size()));
    QCOMPARE(record.failed, 0);
    for (const QString &id : std::as_const(m_ids))
        QCOMPARE(record.lastProgressStatus.value(id), int(ExportItemState::Success));
    QVERIFY(!QFileInfo::exists(path("out/.tmp")));
    QVERIFY(!QFileInfo::exists(path("out/KiCad_IMPORT.md"))); // no description

    // The same bytes as the KiCad writer gives for the same records.
    QList<SymbolIr> symbols;
    // Takes the ids in the order the stage was given them. The files are compared byte by byte, so
    // a stage that reordered the symbols would fail.
    for (const QString &id : std::as_const(m_ids))
        symbols.append(buildSymbolIr(*m_parts.value(id)->symbolData));
    auto exporter = createSymbolExporter(0);
    QVERIFY(exporter->exportSymbolLibrary(symbols, "Lib", path("direct.kicad_sym"), false, false,
                                          QString()));
    QCOMPARE(Test::readFile(path("out/Lib.kicad_sym")), Test::readFile(path("direct.kicad_sym")));

    CORVANE_REQUIRE_KICAD();
    QString output;
    QCOMPARE(
        Test::runKicadCli(
            {"sym", "export", "svg", "--output", path("svg"), path("out/Lib.kicad_sym")}, &output),
        0);
    // At least one drawing for each part; KiCad may write more, so the count is a lower bound.
    QVERIFY2(QDir(path("svg")).entryList({"*.svg"}).size() >= m_ids.size(), qPrintable(output));
}

void TestSymbolExportStage::appendKeepsTheUsersSymbols()
{
    ExportOptions options;
    options.outputPath = path("out");
    options.libName = "Lib";
    // Creates the library with two symbols; the next run, with the same options, has to merge into
    // it instead of replacing it.
    QCOMPARE(run(options, m_ids.mid(0, 2)).success, 2);
    const QByteArray before = Test::readFile(path("out/Lib.kicad_sym"));
    QVERIFY(run(options, m_ids.mid(2, 2)).success == 2);
    const QByteArray after = Test::readFile(path("out/Lib.kicad_sym"));
    // Every block of the earlier symbols is still there, byte for byte.
    const QList<QByteArray> blocks = before.split('\n');
    QByteArray block;
    int checked = 0;
    for (const QByteArray &line : blocks) {
        // Cuts the old library into top-level symbol blocks. Header lines are skipped while block
        // is empty, the first symbol line starts a block, and the second closes it and has it
        // compared. With two symbols that gives one comparison, hence the count of 1 below.
        if (line.startsWith("  (symbol ") && !block.isEmpty()) {
            QVERIFY(after.contains(block));
            ++checked;
            block.clear();
        }
        if (line.startsWith("  (symbol ") || !block.isEmpty())
            block += line + '\n';
    }
    QCOMPARE(checked, 1); // the last block runs into the library's end
    for (const QString &id : m_ids.mid(0, 4))
        QVERIFY2(after.contains(("(symbol \"" + m_parts.value(id)->symbolData->info.name).toUtf8()),
                 qPrintable(id));
}

// One part into an existing library reads the library once: its index, the copy the merge
// goes on from and the fingerprint of what the commit replaces come from that read, and the
// fingerprint of what it writes from the write (the bytes this process reads, /proc/self/io,
// stay within 1.3 times the library's size). The journal still tells what the files hold.
void TestSymbolExportStage::aPartIntoALargeLibraryReadsItOnce()
{
    const QByteArray original = largeLibrary(1000);
    // 1000 symbols with 4100 bytes of polylines each give over 4.1 million bytes, against a bound
    // of 3 << 20 = 3145728.
    QVERIFY(original.size() > (3 << 20)); // several of the pieces it is read in
    QVERIFY(QDir().mkpath(path("out")));
    QVERIFY(Test::writeFile(path("out/Lib.kicad_sym"), original));
    // The user's library was saved before the run, not in the tick the run starts in.
    QTRY_VERIFY(Test::changeTimeHasPassed(path("out/Lib.kicad_sym")));
    ExportOptions options;
    options.outputPath = path("out");
    options.libName = "Lib";
    // Taken after the library is set up and read again before the test opens the merged file, so
    // the difference covers the run and not the test's own reading.
    const qint64 before = Test::bytesReadSoFar();
    QVERIFY(before >= 0);
    QCOMPARE(run(options, {m_ids.first()}).success, 1);
    const qint64 read = Test::bytesReadSoFar() - before;
    QVERIFY2(
        read <= original.size() * 13 / 10,
        qPrintable(
            QStringLiteral("%1 bytes read for a library of %2").arg(read).arg(original.size())));

    const QByteArray merged = Test::readFile(path("out/Lib.kicad_sym"));
    // The first 1000 bytes of the first old symbol must appear unchanged in the merged library.
    QVERIFY(merged.contains(original.mid(original.indexOf("  (symbol "), 1000)));
    QVERIFY(merged.contains(
        ("(symbol \"" + m_parts.value(m_ids.first())->symbolData->info.name).toUtf8()));
    const QStringList sets =
        QDir(path("backups")).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    // The run replaced an existing file, so exactly one backup set is expected.
    QCOMPARE(sets.size(), 1);
    bool readable = false;
    const TransactionJournal journal = TransactionJournal::load(
        path("backups/" + sets.first() + "/" + TransactionJournal::kManifestName), &readable);
    QVERIFY(readable);
    QCOMPARE(journal.entries.size(), 1);
    const TransactionEntry &entry = journal.entries.first();
    // Both fingerprints are worked out again from the files on disk: the new one from the live
    // library, the old one from the backup. A value carried over wrongly from the single read or
    // from the write would differ here.
    QCOMPARE(entry.newFingerprint, ContentFingerprint::of(path("out/Lib.kicad_sym")));
    QCOMPARE(entry.oldFingerprint, ContentFingerprint::of(entry.backupPath));
    QCOMPARE(Test::readFile(entry.backupPath), original);
}

void TestSymbolExportStage::overwriteKeepsTheOtherSymbols()
{
    // KiCad libraries are extended by every run: overwriting replaces the symbols the run
    // writes and keeps every other one.
    ExportOptions options;
    options.outputPath = path("out");
    options.libName = "Lib";
    QCOMPARE(run(options, m_ids.mid(0, 2)).success, 2);
    // The same options object goes on with overwriting turned on, so the third part meets a
    // library that already holds two others.
    options.overwriteExistingFiles = true;
    QCOMPARE(run(options, m_ids.mid(2, 1)).success, 1);
    const QByteArray library = Test::readFile(path("out/Lib.kicad_sym"));
    for (const QString &id : m_ids.mid(0, 3))
        QVERIFY2(
            library.contains(("(symbol \"" + m_parts.value(id)->symbolData->info.name).toUtf8()),
            qPrintable(id));
}

void TestSymbolExportStage::appendKeepsAndUpdateReplacesASymbol_data()
{
    QTest::addColumn<bool>("overwrite");
    QTest::addColumn<bool>("update");
    QTest::addColumn<bool>("retry");
    QTest::addColumn<bool>("keepsOld");
    QTest::addColumn<bool>("keepsOther");
    // Plain append is the one row that keeps the old version of the symbol. The other part's
    // symbol has to survive in each row, overwriting included.
    QTest::addRow("append") << false << false << false << true << true;
    QTest::addRow("update") << false << true << false << false << true;
    QTest::addRow("overwrite and update") << true << true << false << false << true;
    QTest::addRow("overwrite and retry") << true << false << true << false << true;
    QTest::addRow("overwrite") << true << false << false << false << true;
}

void TestSymbolExportStage::appendKeepsAndUpdateReplacesASymbol()
{
    QFETCH(bool, overwrite);
    QFETCH(bool, update);
    QFETCH(bool, retry);
    QFETCH(bool, keepsOld);
    QFETCH(bool, keepsOther);

    // The library holds an older version of one part's symbol (another designator prefix) and
    // the symbol of another part.
    const QString id = m_ids.at(0);
    const QString other = m_ids.at(1);
    auto older = QSharedPointer<ComponentData>::create(*m_parts.value(id));
    // Copying the component copies just the pointer to its symbol data, so the symbol needs a copy
    // of its own. Without it the changed prefix would show up in the shared record as well.
    auto symbol = QSharedPointer<SymbolData>::create(*older->symbolData);
    symbol->info.prefix = "ZZOLD";
    older->symbolData = symbol;
    ExportOptions options;
    options.outputPath = path("out");
    options.libName = "Lib";
    // The other part goes in first, and the changed one is then appended, so the library holds
    // both before the mode under test runs.
    QCOMPARE(run(options, {other}).success, 1);
    const auto original = m_parts.value(id);
    m_parts.insert(id, older);
    QCOMPARE(run(options, {id}).success, 1);
    // The real record is put back before the run under test; otherwise that run would write
    // "ZZOLD" again and the replacing rows could not pass.
    m_parts.insert(id, original);
    // Makes sure the marker is there at the start. Without this check, the rows that expect it to
    // be gone would pass on a library that never held it.
    QVERIFY(Test::readFile(path("out/Lib.kicad_sym")).contains("\"ZZOLD"));

    options.overwriteExistingFiles = overwrite;
    options.updateMode = update;
    options.retryMode = retry;
    QCOMPARE(run(options, {id}).success, 1);
    const QByteArray library = Test::readFile(path("out/Lib.kicad_sym"));
    QCOMPARE(library.contains("\"ZZOLD"), keepsOld);
    QCOMPARE(
        library.contains(("(symbol \"" + m_parts.value(other)->symbolData->info.name).toUtf8()),
        keepsOther);
}

void TestSymbolExportStage::defaultNamesAndFolders()
{
    // The working directory belongs to the whole process, so it is restored right after the run,
    // before the result checks that could leave the function early.
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_dir->path()));
    ExportOptions options; // empty output path and library name
    options.debugMode = false;
    const Test::StageRecord record = run(options, m_ids.mid(0, 1));
    QDir::setCurrent(previous);
    QCOMPARE(record.success, 1);
    // With both settings empty, the library lands in "export" below the working directory under
    // the name "Corvane".
    QVERIFY(QFileInfo(path("export/Corvane.kicad_sym")).isFile());
    QVERIFY(!QFileInfo::exists(path("export/.tmp")));

    // A library name is a file-name stem, never a path.
    options.outputPath = path("out");
    options.libName = "../../escape/Lib";
    QCOMPARE(run(options, m_ids.mid(0, 1)).success, 1);
    // Each slash becomes an underscore and the dots stay: "../../escape/Lib" turns into
    // ".._.._escape_Lib", one file inside the output folder.
    QVERIFY(QFileInfo(path("out/.._.._escape_Lib.kicad_sym")).isFile());
}

void TestSymbolExportStage::missingDataFailsOnlyThatPart()
{
    ExportOptions options;
    options.outputPath = path("out");
    auto noSymbol = QSharedPointer<ComponentData>::create(*m_parts.value(m_ids.at(1)));
    // Clears the pointer in the copy only; the shared record of the second part keeps its symbol.
    noSymbol->symbolData.reset();
    m_parts.insert("C999999", noSymbol);
    // One good part, one with a record but no symbol, and one with no record at all. The two
    // failures must carry different reasons and must not stop the good part.
    const Test::StageRecord record = run(options, {m_ids.at(0), "C999999", "C404404"});
    m_parts.remove("C999999");
    QCOMPARE(record.success, 1);
    QCOMPARE(record.failed, 2);
    QCOMPARE(record.itemErrors.value("C999999"), QString("No symbol data"));
    QCOMPARE(record.itemErrors.value("C404404"), QString("No component data"));
    QCOMPARE(record.lastProgressStatus.value(m_ids.at(0)), int(ExportItemState::Success));
    QCOMPARE(record.lastProgressStatus.value("C404404"), int(ExportItemState::Failed));
}

void TestSymbolExportStage::noSymbolAtAll()
{
    ExportOptions options;
    options.outputPath = path("out");
    // Has to be registered before the run, and Qt Test fails the test if the warning does not
    // appear.
    QTest::ignoreMessage(QtWarningMsg, "SymbolExportStage: No valid symbols to export");
    const Test::StageRecord record = run(options, {"C1", "C2"});
    QCOMPARE(record.success, 0);
    QCOMPARE(record.failed, 2);
    // With nothing to write, not even the output folder may be created.
    QVERIFY(!QFileInfo::exists(path("out")));

    SymbolExportStage stage;
    Test::StageRecord empty;
    Test::recordStage(stage, empty);
    // An empty id list must still finish, with all counts at zero; a stage that waited for a first
    // item would never signal completion.
    stage.start({}, {});
    QTRY_VERIFY(empty.done);
    QCOMPARE(empty.success + empty.failed + empty.skipped, 0);
}

void TestSymbolExportStage::refusalsLeaveTheLibraryWhole_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("extension");
    QTest::addColumn<bool>("overwrite");
    QTest::addColumn<bool>("update");
    QTest::addColumn<bool>("retry");
    QTest::addColumn<QString>("mode"); // "refuse", "fail", "companion", "companion-name"
    QTest::addColumn<QString>("text");

    // Overwriting is allowed in this row and the next, so the refusal comes from the update or
    // retry mode and not from the file that exists.
    QTest::addRow("Xpedition update")
        << 2 << "_Symbols.zip" << true << true << false << "refuse"
        << "Xpedition 符号 ZIP 暂不支持更新或重试模式，请选择覆盖导出";
    QTest::addRow("Xpedition retry") << 2 << "_Symbols.zip" << true << false << true << "refuse"
                                     << "Xpedition 符号 ZIP 暂不支持更新或重试模式，请选择覆盖导出";
    QTest::addRow("Xpedition exists") << 2 << "_Symbols.zip" << false << false << false << "refuse"
                                      << "Xpedition 符号 ZIP 已存在且当前禁止覆盖: %1";
    // A writer that refuses every part alone: each part fails with the writer's reason.
    QTest::addRow("exporter fails") << 4 << "_PADS.c" << true << false << false << "fail"
                                    << "stand-in refused";
    QTest::addRow("no exporter") << 42 << ".SchLib" << true << false << false << "none"
                                 << "Failed to create symbol exporter for target format";
    QTest::addRow("companion with a folder")
        << 4 << "_PADS.c" << true << false << false << "companion-name"
        << "Invalid symbol companion file name: sub/x.p";
    // The companion's name equals "Lib" plus the extension, so both files would claim the same
    // path in the output folder.
    QTest::addRow("companion named as the library")
        << 4 << "_PADS.c" << true << false << false << "companion-self"
        << "Invalid symbol companion file name: Lib_PADS.c";
}

void TestSymbolExportStage::refusalsLeaveTheLibraryWhole()
{
    QFETCH(int, format);
    QFETCH(QString, extension);
    QFETCH(bool, overwrite);
    QFETCH(bool, update);
    QFETCH(bool, retry);
    QFETCH(QString, mode);
    QFETCH(QString, text);

    const QString library = "out/Lib" + extension;
    // The library exists beforehand with text no exporter would write, next to an unrelated file,
    // so the snapshot shows a change to either one.
    QVERIFY(Test::writeTree(m_dir->path(), {{library, "the user's library"}, {"out/other", "o"}}));
    const auto before = snapshotTree(path("out"));
    // In mode "none" the factory stays empty and returns null, which stands for a format without
    // an exporter.
    if (mode != "none") {
        nextStandIn = [=] {
            auto exporter = std::make_unique<StandInSymbolExporter>();
            exporter->extension = extension;
            exporter->fail = mode == "fail";
            if (mode == "companion-name")
                exporter->companions.insert("sub/x.p", "x");
            if (mode == "companion-self")
                exporter->companions.insert("Lib" + extension, "x");
            return exporter;
        };
    }
    ExportOptions options;
    options.outputPath = path("out");
    options.libName = "Lib";
    options.targetFormat = format;
    options.overwriteExistingFiles = overwrite;
    options.updateMode = update;
    options.retryMode = retry;
    const Test::StageRecord record = run(options, m_ids.mid(0, 2));
    // The path is filled in only where the text has a marker; QString::arg prints a warning when
    // there is none to replace.
    const QString expected = text.contains("%1") ? text.arg(path(library)) : text;
    QCOMPARE(record.success, 0);
    QCOMPARE(record.failed, 2);
    QVERIFY2(record.exporterDiagnostics.contains(expected),
             qPrintable(record.exporterDiagnostics.join(" | ")));
    // The reason is checked on the part as well as in the run's diagnostics, so a user sees it in
    // both places.
    QCOMPARE(record.itemErrors.value(m_ids.at(0)), expected);
    QCOMPARE(snapshotTree(path("out")), before);
}

void TestSymbolExportStage::refusedPartFailsAlone()
{
    // The writer refuses one part of the library after writing part of it: that part fails
    // with its own reason and the library holds exactly the others.
    const QStringList ids = m_ids.mid(0, 4);
    const QString refused = m_parts.value(ids.at(1))->symbolData->info.name;
    QVERIFY(!refused.isEmpty());
    nextStandIn = [refused] {
        auto exporter = std::make_unique<StandInSymbolExporter>();
        // The lambda owns a copy of the name, so each exporter the stage asks for, on a retry too,
        // refuses the same part.
        exporter->refusedName = refused;
        return exporter;
    };
    ExportOptions options;
    options.outputPath = path("out");
    options.libName = "Lib";
    options.targetFormat = 4;
    options.overwriteExistingFiles = true;
    const Test::StageRecord record = run(options, ids);
    QCOMPARE(record.success, 3);
    QCOMPARE(record.failed, 1);
    QCOMPARE(record.itemStatus.value(ids.at(1)), int(ExportItemState::Failed));
    // The message reported is the writer's last one; "a note, not a failure" must not be shown as
    // the cause.
    QCOMPARE(record.itemErrors.value(ids.at(1)), "cannot express " + refused);
    QCOMPARE(record.lastProgressStatus.value(ids.at(1)), int(ExportItemState::Failed));
    QByteArray expected;
    for (const QString &id : ids) {
        // Checks both directions at once: the refused id must not be a success, and each of the
        // other three must be.
        QCOMPARE(record.itemStatus.value(id) == int(ExportItemState::Success), id != ids.at(1));
        if (id != ids.at(1))
            expected += m_parts.value(id)->symbolData->info.name.toUtf8() + '\n';
    }
    // The expected text is the first, third and fourth names, one per line in the order of the
    // ids. Neither the refused name nor "half-written" may be left from the failed attempt.
    QCOMPARE(Test::readFile(path("out/Lib_PADS.c")), expected);
    QCOMPARE(QDir(path("out")).entryList(QDir::Files), QStringList{"Lib_PADS.c"});
}

void TestSymbolExportStage::fileSystemFailuresLeaveEverythingWhole_data()
{
    QTest::addColumn<QString>("output"); // below the test folder
    QTest::addColumn<QByteArrayList>(
        "setup"); // entries made first: "name" a file, "name/" a folder
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("text"); // %1: the final library, %2: the output folder

    // "blocker" is a plain file, so no folder can be made below it.
    QTest::addRow("output folder below a file") << "blocker/out" << QByteArrayList{"blocker"} << 0
                                                << "Cannot create the folder %2: Not a directory";
    // The folder has a file inside, so the snapshot also shows whether its content survived.
    QTest::addRow("a folder where the library file goes")
        << "out" << QByteArrayList{"out/Lib.kicad_sym/", "out/Lib.kicad_sym/inside"} << 0
        << "Failed to open existing symbol library for reading: %1 (file to open is a directory)";
    QTest::addRow("a file where the staging folder goes")
        << "out" << QByteArrayList{"out/", "out/.tmp"} << 0
        << "Cannot write into the output folder %2: Not a directory";
    QTest::addRow("companion of a folder library")
        << "out" << QByteArrayList{"out/"} << 4 << "目录型符号库不支持伴随文件: Lib_PADS.p";
}

void TestSymbolExportStage::fileSystemFailuresLeaveEverythingWhole()
{
    QFETCH(QString, output);
    QFETCH(QByteArrayList, setup);
    QFETCH(int, format);
    QFETCH(QString, text);

    // A trailing slash asks for a folder, anything else for a file. Entries are made in list
    // order, so a folder comes before what goes into it.
    for (const QByteArray &entry : setup)
        QVERIFY(entry.endsWith('/') ? QDir().mkpath(path(entry))
                                    : Test::writeFile(path(entry), "in the way"));
    nextStandIn = [] {
        auto exporter = std::make_unique<StandInSymbolExporter>();
        exporter->directory = true;
        exporter->extension = "_Dir";
        exporter->companions.insert("Lib_PADS.p", "x");
        return exporter;
    };
    const auto before = snapshotTree(m_dir->path());
    ExportOptions options;
    options.outputPath = path(output);
    options.libName = "Lib";
    options.targetFormat = format;
    const Test::StageRecord record = run(options, m_ids.mid(0, 2));
    // Uses replace rather than arg because some rows contain only %2, and arg would fill the
    // lowest marker it finds, putting the library path where the folder belongs.
    const QString expected =
        QString(text).replace("%1", path(output + "/Lib.kicad_sym")).replace("%2", path(output));
    QCOMPARE(record.success, 0);
    QCOMPARE(record.itemErrors.value(m_ids.at(0)), expected);
    // The program's own records (backups, the note of its staging folders) live beside the
    // output here; only the output counts.
    auto after = snapshotTree(m_dir->path());
    // keys() returns a list of its own, so entries can be removed from the map during the loop.
    for (const QString &key : after.keys()) {
        if (key.startsWith("backups/") || key.startsWith("staging/"))
            after.remove(key);
    }
    QCOMPARE(after, before);
}

void TestSymbolExportStage::companionFilesCommitTogether()
{
    nextStandIn = [] {
        auto exporter = std::make_unique<StandInSymbolExporter>();
        exporter->companions.insert("Lib_PADS.p", "part types");
        return exporter;
    };
    ExportOptions options;
    options.outputPath = path("out");
    options.libName = "Lib";
    options.targetFormat = 4;
    QCOMPARE(run(options, m_ids.mid(0, 2)).success, 2);
    QCOMPARE(Test::readFile(path("out/Lib_PADS.p")), QByteArray("part types"));
    QVERIFY(QFileInfo(path("out/Lib_PADS.c")).isFile());
    // Nothing was replaced: no backup set is kept.
    QVERIFY(QDir(path("backups")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
    // Replacing both: one transaction backs up both files.
    ExportOptions overwrite = options;
    overwrite.overwriteExistingFiles = true;
    QCOMPARE(run(overwrite, m_ids.mid(0, 2)).success, 2);
    const QStringList sets = QDir(path("backups")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    QCOMPARE(sets.size(), 1);
    QCOMPARE(QDir(path("backups/" + sets.first())).entryList(QDir::Files).size(),
             3); // 2 + manifest

    // A new library whose part-type file already exists, without overwriting: nothing moves.
    QVERIFY(QFile::remove(path("out/Lib_PADS.c")));
    QVERIFY(Test::writeFile(path("out/Lib_PADS.p"), "the user's part types"));
    const auto before = snapshotTree(path("out"));
    const Test::StageRecord refused = run(options, m_ids.mid(0, 2));
    QCOMPARE(refused.success, 0);
    QVERIFY(refused.exporterDiagnostics.contains(
        "Symbol companion file already exists and overwrite is disabled: " +
        path("out/Lib_PADS.p")));
    QCOMPARE(snapshotTree(path("out")), before);
}

void TestSymbolExportStage::commitFailurePartWayRestoresTheLibrary()
{
    QVERIFY(
        Test::writeTree(path("out"), {{"Lib_PADS.c", "old library"}, {"Lib_PADS.p", "old parts"}}));
    const auto before = snapshotTree(path("out"));
    nextStandIn = [] {
        auto exporter = std::make_unique<StandInSymbolExporter>();
        exporter->companions.insert("Lib_PADS.p", "new parts");
        return exporter;
    };
    // Once the library is promoted, a folder takes the place of the part-type file's backup.
    const QString backups = path("backups");
    QString blocker;
    CommitCheckpoints::setForTesting([backups, &blocker](const QString &point) {
        // Acts once, at the first "promoted" point; by then the library is already in place and
        // the commit has something to undo.
        if (point != "promoted" || !blocker.isEmpty())
            return;
        const QStringList sets = QDir(backups).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        // Exactly one set means it belongs to the running transaction, so there is no doubt about
        // where to put the folder.
        if (sets.size() == 1) {
            // This must be the very path the commit uses for the second file's backup. With
            // another name the folder would block nothing and the run would succeed.
            blocker = QDir(backups).filePath(sets.first() + "/0001_Lib_PADS.p");
            QDir().mkpath(blocker);
        }
    });
    ExportOptions options;
    options.outputPath = path("out");
    options.libName = "Lib";
    options.targetFormat = 4;
    options.overwriteExistingFiles = true;
    const Test::StageRecord record = run(options, m_ids.mid(0, 2));
    // The hook holds a reference to the local blocker, so it is removed as soon as the run is
    // over.
    CommitCheckpoints::setForTesting({});
    QCOMPARE(record.success, 0);
    // The reason names the file the backup could not be made of.
    const QString reason =
        record.exporterDiagnostics.filter("Failed to commit symbol library files: ").value(0);
    QVERIFY2(reason.contains("Cannot keep a backup of " + path("out/Lib_PADS.p")),
             qPrintable(record.exporterDiagnostics.join('\n')));
    // Shows that the hook really acted, so the failure above is the one this test set up.
    QVERIFY(!blocker.isEmpty());
    // Both files are back as they were.
    QCOMPARE(snapshotTree(path("out")), before);
}

void TestSymbolExportStage::debugDumps()
{
    const QString id = "C6186";
    QVERIFY(m_parts.contains(id));
    auto part = QSharedPointer<ComponentData>::create(*m_parts.value(id));
    // The 3D data is added to a copy of the record, so that the dump has a raw model to write.
    part->model3DObjData = Test::savedAnswer("C6186.obj");
    m_parts.insert(id, part);
    ExportOptions options;
    options.outputPath = path("out");
    options.debugMode = true;
    QCOMPARE(run(options, {id}).success, 1);
    // Waits for tasks on the global thread pool, so that a dump still being written there is not
    // missed when the folder is listed.
    QThreadPool::globalInstance()->waitForDone();
    const QStringList files = QDir(path("out/debug/" + id)).entryList(QDir::Files, QDir::Name);
    // The listing is sorted by name, so the expected names have to stay in alphabetical order.
    QCOMPARE(files, QStringList({"cad_raw.json", "component_info.json", "footprint.json",
                                 "model3d_raw.obj", "symbol.json"}));
    QCOMPARE(Test::readFile(path("out/debug/" + id + "/model3d_raw.obj")),
             Test::savedAnswer("C6186.obj"));

    // Uses another folder, so dumps of the first run cannot be mistaken for output of the run
    // without debug mode.
    options.outputPath = path("quiet");
    options.debugMode = false;
    QCOMPARE(run(options, {id}).success, 1);
    QThreadPool::globalInstance()->waitForDone();
    QVERIFY(!QFileInfo::exists(path("quiet/debug")));
}

void TestSymbolExportStage::cancelWhileTheExporterRuns()
{
    // Works without the run() helper, because the cancel has to fall between the start and the end
    // of the stage.
    nextStandIn = [] { return std::make_unique<BlockingSymbolExporter>(); };
    ExportOptions options;
    options.outputPath = path("out");
    options.targetFormat = 4;
    Test::StageRecord record;
    {
        SymbolExportStage stage;
        stage.m_options = options;
        Test::recordStage(stage, record);
        stage.start(m_ids.mid(0, 3), m_parts);
        // This blocks the test thread until the exporter has written its output, for at most 60000
        // ms. It relies on the exporter running on another thread.
        QVERIFY(BlockingSymbolExporter::entered.tryAcquire(1, 60000));
        // The cancel comes before the release, so it is already in force when the exporter returns
        // true; the other order would leave the outcome to timing.
        stage.cancel();
        BlockingSymbolExporter::release.release();
        QTRY_VERIFY_WITH_TIMEOUT(record.done, 60000);
    }
    QCOMPARE(record.success, 0);
    // The exporter itself reported success, yet the three parts count as failed because nothing
    // was committed.
    QCOMPARE(record.failed, 3);
    // With no library name set, the default "Corvane" applies; neither that file nor the staging
    // folder may be left behind.
    QVERIFY(!QFileInfo::exists(path("out/Corvane_PADS.c")));
    QVERIFY(!QFileInfo::exists(path("out/.tmp")));
}

CORVANE_TEST_GUILESS_MAIN(TestSymbolExportStage)

#include "tst_SymbolExportStage.moc"
