/*
 * Runs FootprintExportStage on a temporary folder with saved component data, using simple writers
 * in place of those for the other targets. A test fills in ExportOptions, run() executes a stage
 * and gathers its signals in a StageRecord, and the test compares the reported errors and
 * snapshots of the output tree from before and after. The writers are made by a factory out of the
 * test's reach, so tests steer them through static switches. initTestCase() installs the factory
 * and the network client once; init() and cleanup() handle the backup root, the Horizon tooling
 * and those switches between tests.
 */
#include "export/core/ExporterFactory.h"
#include "export/core/FootprintIrBuilder.h"
#include "services/export/ExporterProvider.h"
#include "services/export/FootprintExportStage.h"
#include "services/export/FootprintModel3DPreparation.h"
#include "services/export/LibraryInstallation.h"
#include "services/export/SymbolExportStage.h"
#include "services/export/TempFileManager.h"
#include "services/export/commit/CommitPaths.h"
#include "support/CacheTestSupport.h"
#include "support/ExportTestSupport.h"
#include "support/FakeNetworkClient.h"
#include "support/TestFiles.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>

#include <sys/stat.h>

using namespace Corvane;
using Corvane::Test::snapshotTree;

namespace {

// A library writer of another target. Directory output writes "<footprint>.fp" files (and,
// for LibrePCB, element folders and a library file; for Horizon, a "pool.json"); file output
// writes one line per footprint. Also a combined writer (its symbol side writes "symbols").
class StandInExporter : public IFootprintExporter, public ISymbolExporter
{
public:
    // The format number matters only in writeAll(), where 9 and 10 add files of their own. Whether
    // a file or a folder is written depends on `directory`.
    StandInExporter(int format, QString extension, bool directory)
        : m_format(format)
        , m_extension(std::move(extension))
        , m_directory(directory)
    {}

    QString fileExtension() const override { return m_extension; }
    bool isDirectoryOutput() const override { return m_directory; }
    QStringList diagnostics() const override { return m_diagnostics; }
    bool exportFootprint(const FootprintIr &, const QString &, const QString &) override
    {
        // The single-item calls report failure, so a stage that used them in place of the library
        // calls would fail its parts instead of passing unnoticed.
        return false;
    }
    bool exportSymbol(const SymbolIr &, const QString &) override { return false; }
    // With s_checks, the writer checks a part as its write would: s_refused is refused.
    bool canCheckParts() const override { return s_checks; }
    PartCheck checkFootprint(const FootprintIr &footprint, bool, bool, bool,
                             const QString &) const override
    {
        return verdictOn(footprint.name);
    }
    PartCheck checkFullItem(const LibraryExportItem &item, bool, const QString &) const override
    {
        // A full library is judged by part number, a footprint library by footprint name. A test
        // has to set s_refused to the kind of name its export uses.
        return verdictOn(item.lcscId);
    }
    bool exportSymbolLibrary(const QList<SymbolIr> &symbols, const QString &,
                             const QString &outputPath, bool, bool, const QString &) override
    {
        // No names are passed on, so s_refused has no effect on a library that holds symbols
        // alone.
        return write(outputPath, {}, symbols.size());
    }
    bool exportFootprintLibrary(const QList<FootprintIr> &footprints, const QString &,
                                const QString &outputPath, bool, bool, const QString &,
                                const QString &, bool, const QString &) override
    {
        QStringList names;
        for (const FootprintIr &footprint : footprints)
            names << footprint.name;
        // Recorded before the write, so a test can see which names the stage settled on, and in
        // which order.
        s_lastNames = names;
        return write(outputPath, names, 0);
    }
    bool exportFullLibrary(const QList<LibraryExportItem> &items, const QString &,
                           const QString &outputPath, bool, const QString &) override
    {
        QStringList names;
        for (const LibraryExportItem &item : items)
            names << item.lcscId;
        // Each item counts as one symbol here, so a file library ends with the number of its
        // parts.
        return write(outputPath, names, items.size());
    }

    // Static because the stage gets its exporter from the factory and the test never holds the
    // instance. It keeps the names of the latest footprint library written.
    static QStringList s_lastNames;
    // A footprint (or, in a full library, a part number) of this name is refused after the
    // rest is written, with a note and a reason.
    static QString s_refused;
    static bool s_checks;
    static int s_writes; // libraries written (or refused)

private:
    static PartCheck verdictOn(const QString &name)
    {
        if (name != s_refused)
            return PartCheck{true, {}};
        // The harmless note stands before the real reason, so a stage that reported the first
        // diagnostic as the error would be caught by refusedPartFailsAlone().
        return PartCheck{false,
                         {QStringLiteral("a note, not a failure"),
                          QStringLiteral("cannot express %1").arg(s_refused)}};
    }
    bool write(const QString &outputPath, const QStringList &names, qsizetype symbols)
    {
        // Refused writes count too, so writing again without the refused part shows up as a second
        // write.
        ++s_writes;
        if (!s_refused.isEmpty() && names.contains(s_refused)) {
            // The refused part is written along with the others before false is returned, so the
            // output then holds content that must not be committed as it is.
            writeAll(outputPath, names, symbols);
            m_diagnostics << QStringLiteral("a note, not a failure")
                          << QStringLiteral("cannot express %1").arg(s_refused);
            return false;
        }
        return writeAll(outputPath, names, symbols);
    }
    bool writeAll(const QString &outputPath, const QStringList &names, qsizetype symbols)
    {
        // File output is the names, one per line, followed by the symbol count: the names A and B
        // with 2 symbols give three lines, A, B and 2.
        if (!m_directory) {
            return Test::writeFile(outputPath,
                                   names.join('\n').toUtf8() + "\n" + QByteArray::number(symbols));
        }
        QMap<QString, QByteArray> files;
        for (const QString &name : names) {
            // Characters other than ASCII letters, digits and underscores become underscores in
            // the file name, so R-0603 is stored in R_0603.fp. The file's content keeps the true
            // name, which is what tests compare. Names that differ only in replaced characters
            // would share one file.
            const QString safe = QString(name).replace(QRegularExpression("[^A-Za-z0-9_]"), "_");
            files.insert(safe + ".fp", name.toUtf8());
            // The content starts with "new", so after a merge into a project that holds "old"
            // elements a test can tell which side a file came from.
            if (m_format == 9) {
                files.insert("cmp/" + safe + "/component.lp", "new " + name.toUtf8());
                files.insert("pkg/" + safe + "/package.lp", "new " + name.toUtf8());
            }
        }
        if (m_format == 9)
            files.insert("library.lp", "library");
        if (m_format == 10)
            files.insert("pool.json", "{}");
        // Written only for a count above zero, so a plain footprint library has no such entry.
        if (symbols > 0)
            files.insert("symbols", QByteArray::number(symbols));
        return QDir().mkpath(outputPath) && Test::writeTree(outputPath, files);
    }

    int m_format;
    QString m_extension;
    bool m_directory;
    QStringList m_diagnostics;
};

QStringList StandInExporter::s_lastNames;
QString StandInExporter::s_refused;
bool StandInExporter::s_checks = false;
int StandInExporter::s_writes = 0;

// Makes the next KiCad exporter wait inside the export until the test lets it go.
QSemaphore exporterEntered;
// Both semaphores start without permits. The exporter adds one to exporterEntered and then waits
// for one here, so each blocked export needs exactly one release from the test.
QSemaphore exporterRelease;
// Armed for a single exporter: the factory takes it with exchange(false), which reads and clears
// it in one step, so the next exporter is not blocked.
std::atomic<bool> blockNextExport{false};

class BlockingKicadExporter : public StandInExporter
{
public:
    BlockingKicadExporter()
        : StandInExporter(0, ".pretty", true)
    {}
    bool exportFootprintLibrary(const QList<FootprintIr> &footprints, const QString &name,
                                const QString &outputPath, bool wrl, bool step,
                                const QString &description, const QString &keywords, bool absolute,
                                const QString &base) override
    {
        // Writes first and blocks afterwards, so the library is complete when the test cancels.
        // What is under test is that finished output is still thrown away.
        const bool written = StandInExporter::exportFootprintLibrary(
            footprints, name, outputPath, wrl, step, description, keywords, absolute, base);
        exporterEntered.release();
        exporterRelease.acquire();
        return written;
    }
};

struct FormatInfo
{
    const char *extension;
    bool directory;
};

// By format number, the suffix added to the library name and whether the library is a folder. The
// factory and admissionRules() both read this table, so the paths a test expects follow from the
// same entry as the writer. Formats 0 and 8 are absent.
const QMap<int, FormatInfo> kFormats{{1, {".PcbLib", false}}, {2, {"_Footprints.zip", false}},
                                     {3, {"_Allegro", true}}, {4, {"_PADS", true}},
                                     {5, {".lbr", false}},    {6, {".lia", false}},
                                     {7, {".lib", false}},    {9, {".lplib", true}},
                                     {10, {".pool", true}}};

// The first symbol name of a KiCad symbol library.
QString firstSymbolName(const QByteArray &library)
{
    // Matches a symbol indented by exactly two spaces; one nested deeper is passed over. The name
    // may contain escaped quotes and is returned with its escapes, as it stands in the file.
    // Without a match the result is empty.
    const QRegularExpressionMatch match =
        QRegularExpression("\\n  \\(symbol \"((?:[^\"\\\\]|\\\\.)*)\"")
            .match(QString::fromUtf8(library));
    return match.captured(1);
}

} // namespace

class TestFootprintExportStage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void everySavedPartThroughTheStage();
    void appendKeepsEveryEntryOfTheLibrary();
    void overwriteKeepsEveryOtherEntry();
    void filesTheRunDoesNotWriteStayUntouched();
    void symbolicLinkInTheLibrary_data();
    void symbolicLinkInTheLibrary();
    void outputAndStagingBlockedByFiles();
    void emptyOutputPathStagesUnderTheResolvedFolder();
    void missingDataFailsOnlyThatPart();
    void kicadProjectTablesThroughBothStages();
    void admissionRules_data();
    void admissionRules();
    void altiumNamesAreMadeUnique();
    void embeddedModelStatuses();
    void refusedPartFailsAlone_data();
    void refusedPartFailsAlone();
    void librePcbProjectAndWorkspaceCommitTogether();
    void librePcbRefusesWithoutOverwriting();
    void librePcbSymbolicLinkChangesNothing();
    void horizonPoolTooling();
    void horizonKeepsAnExistingPool();
    void cancelWhileTheExporterRuns();

private:
    Test::StageRecord run(const ExportOptions &options, const QStringList &ids,
                          QList<QPair<QString, ExportItemStatus>> *models = nullptr);
    QString path(const QString &relative) const { return QDir(m_dir->path()).filePath(relative); }
    ExportOptions options(int format = 0) const;

    // Loaded once and shared by the tests. A test that inserts parts of its own has to remove them
    // again, or they would reach later tests.
    QMap<QString, QSharedPointer<ComponentData>> m_parts;
    QStringList m_ids;
    // Replaced in init(), so each test starts in an empty folder of its own; the previous one is
    // removed when its QTemporaryDir is destroyed.
    std::unique_ptr<QTemporaryDir> m_dir;
    // FootprintModel3DPreparation is given this object's address, so it has to live as long as
    // stages run.
    Test::FakeNetworkClient m_network;
};

void TestFootprintExportStage::initTestCase()
{
    m_ids = Test::savedComponentIds();
    QVERIFY2(m_ids.size() >= 10, "the saved components answers are missing");
    for (const QString &id : std::as_const(m_ids)) {
        auto part = Test::savedComponent(id);
        QVERIFY2(part, qPrintable(id));
        m_parts.insert(id, part);
    }
    ExporterProvider::setFactoriesForTesting(
        [](int format) -> std::unique_ptr<IFootprintExporter> {
            if (format == 0 && blockNextExport.exchange(false))
                return std::make_unique<BlockingKicadExporter>();
            // Null does not by itself mean failure: KiCad, format 0, has no entry in the table
            // either, and its runs still succeed with the output of the real exporter. For format
            // 8 the run ends with an error, as admissionRules() expects.
            if (!kFormats.contains(format))
                return nullptr;
            return std::make_unique<StandInExporter>(format, kFormats[format].extension,
                                                     kFormats[format].directory);
        },
        {});
    // No model ever comes from the network in these tests.
    m_network.script({Test::FakeNetworkClient::failure("offline", 404)});
    FootprintModel3DPreparation::setNetworkClientForTesting(&m_network);
}

void TestFootprintExportStage::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // Backups go into the temporary folder, where a test can read them and from where they vanish
    // with it.
    CommitPaths::setBackupRootForTesting(path("backups"));
}

void TestFootprintExportStage::cleanup()
{
    // cleanup() runs after a failed test too, which is why the static state is reset here and not
    // at the end of the tests that change it.
    CommitPaths::setBackupRootForTesting(QString());
    setHorizonPoolTooling({});
    StandInExporter::s_refused.clear();
    StandInExporter::s_checks = false;
    StandInExporter::s_writes = 0;
}

ExportOptions TestFootprintExportStage::options(int format) const
{
    // Starts from the ExportOptions defaults, so symbols stay switched on. Tests that want the
    // plain footprint export of a combined format switch exportSymbol off themselves.
    ExportOptions result;
    result.outputPath = path("out");
    result.libName = "Lib";
    result.targetFormat = format;
    return result;
}

// Runs a fresh stage over `ids` and returns what it reported. Ids without an entry in m_parts are
// allowed and come back as failed items. With `models` null the signal for embedded models stays
// unconnected.
Test::StageRecord TestFootprintExportStage::run(const ExportOptions &options,
                                                const QStringList &ids,
                                                QList<QPair<QString, ExportItemStatus>> *models)
{
    Test::StageRecord record;
    {
        FootprintExportStage stage;
        stage.m_options = options;
        if (models != nullptr)
            connect(&stage, &FootprintExportStage::embeddedModel3DStatusChanged, this,
                    [models](const QString &id, const ExportItemStatus &status) {
                        models->append({id, status});
                    });
        Test::runStage(stage, record, ids, m_parts);
    }
    // The stage is gone by now. Events still in the queue are delivered here and not in the middle
    // of the next run.
    QCoreApplication::processEvents();
    return record;
}

void TestFootprintExportStage::everySavedPartThroughTheStage()
{
    const Test::StageRecord record = run(options(), m_ids);
    QCOMPARE(record.completedSignals, 1);
    QCOMPARE(record.success, int(m_ids.size()));
    // The stage prepares its output under `.tmp` in the output folder, and a finished run has to
    // take that folder away again.
    QVERIFY(!QFileInfo::exists(path("out/.tmp")));
    QVERIFY(!QFileInfo::exists(path("out/KiCad_IMPORT.md")));

    // The expected library is made by calling the KiCad exporter directly with the same parts; the
    // stage's library must match it entry for entry.
    QList<FootprintIr> footprints;
    for (const QString &id : std::as_const(m_ids))
        footprints.append(buildFootprintIr(*m_parts.value(id)->footprintData));
    auto exporter = createFootprintExporter(0);
    QVERIFY(exporter->exportFootprintLibrary(footprints, "Lib", path("direct.pretty"), true, false,
                                             QString(), QString(), false, path("out")));
    QCOMPARE(snapshotTree(path("out/Lib.pretty")), snapshotTree(path("direct.pretty")));

    // KiCad is needed only from here on, so the comparison above is made first and does not depend
    // on an installation.
    CORVANE_REQUIRE_KICAD();
    QString output;
    QCOMPARE(Test::runKicadCli(
                 {"fp", "export", "svg", "--output", path("svg"), path("out/Lib.pretty")}, &output),
             0);
    QVERIFY2(QDir(path("svg")).entryList({"*.svg"}).size() >= m_ids.size(), qPrintable(output));
}

void TestFootprintExportStage::appendKeepsEveryEntryOfTheLibrary()
{
    QVERIFY(Test::writeTree(path("out/Lib.pretty"), {{"Users_Own.kicad_mod", "(footprint mine)"},
                                                     {"notes.txt", "my notes"},
                                                     {"models/m.step", "step"}}));
    const auto users = snapshotTree(path("out/Lib.pretty"));
    for (const bool update : {false, true}) {
        ExportOptions settings = options();
        settings.overwriteExistingFiles = update; // with update on, overwriting keeps them too
        settings.updateMode = update;
        QCOMPARE(run(settings, m_ids.mid(0, 3)).success, 3);
        const auto after = snapshotTree(path("out/Lib.pretty"));
        for (auto it = users.cbegin(); it != users.cend(); ++it)
            QCOMPARE(after.value(it.key()), it.value());
        // The second pass exports the same three parts into the library the first one filled. The
        // size stays at the user's entries plus 3, because those footprints are replaced and not
        // added again.
        QCOMPARE(after.size(), users.size() + 3);
    }
}

void TestFootprintExportStage::overwriteKeepsEveryOtherEntry()
{
    // KiCad libraries are extended by every run: overwriting replaces the footprints the run
    // writes and keeps every other entry.
    QVERIFY(Test::writeTree(path("out/Lib.pretty"), {{"Users_Own.kicad_mod", "(footprint mine)"}}));
    ExportOptions settings = options();
    settings.overwriteExistingFiles = true;
    QCOMPARE(run(settings, m_ids.mid(0, 2)).success, 2);
    // Three files: the two this run wrote and the user's own.
    QCOMPARE(QDir(path("out/Lib.pretty")).entryList(QDir::Files).size(), 3);
    QCOMPARE(Test::readFile(path("out/Lib.pretty/Users_Own.kicad_mod")),
             QByteArray("(footprint mine)"));
}

// A run into a library puts in its own files and nothing else: every other file stays the very
// file it was (not a copy), a replaced file keeps its mode, a new one takes the mode the
// library's files share, and the library's previous version of the replaced file is kept.
void TestFootprintExportStage::filesTheRunDoesNotWriteStayUntouched()
{
    const QString pretty = path("out/Lib.pretty");
    // The first run supplies the footprint that the second run will replace; the user's file is
    // then put beside it.
    QCOMPARE(run(options(), m_ids.mid(0, 1)).success, 1);
    QVERIFY(Test::writeFile(pretty + "/Users_Own.kicad_mod", "(footprint mine)"));
    const QStringList first = QDir(pretty).entryList({"*.kicad_mod"}, QDir::Files);
    QCOMPARE(first.size(), 2);
    // Zero stands for a failed stat(). The inode number tells a file left in place from a copy
    // with the same bytes, which comparing contents could not do.
    const auto inode = [](const QString &file) {
        struct stat info;
        return ::stat(QFile::encodeName(file).constData(), &info) == 0 ? quint64(info.st_ino)
                                                                       : quint64(0);
    };
    QMap<QString, quint64> inodes;
    for (const QString &name : first) {
        // Both files get the same mode, 0640, so the footprint added by the next run can show that
        // it takes over the mode the library's files share.
        QVERIFY(::chmod(QFile::encodeName(pretty + '/' + name).constData(), 0640) == 0);
        inodes.insert(name, inode(pretty + '/' + name));
    }

    ExportOptions settings = options();
    settings.overwriteExistingFiles = true;
    // The first id is replaced and the second is new; with the user's file that makes three
    // footprints.
    QCOMPARE(run(settings, m_ids.mid(0, 2)).success, 2);
    const QStringList now = QDir(pretty).entryList({"*.kicad_mod"}, QDir::Files);
    QCOMPARE(now.size(), 3);
    QCOMPARE(inode(pretty + "/Users_Own.kicad_mod"), inodes.value("Users_Own.kicad_mod"));
    QCOMPARE(Test::readFile(pretty + "/Users_Own.kicad_mod"), QByteArray("(footprint mine)"));
    for (const QString &name : now) {
        struct stat info;
        QVERIFY(::stat(QFile::encodeName(pretty + '/' + name).constData(), &info) == 0);
        // The mask drops the file type bits of st_mode and keeps the permission bits, including
        // setuid, setgid and sticky.
        QVERIFY2((info.st_mode & 07777) == 0640, qPrintable(name));
    }
    // The replaced footprint is a new file; the previous one is in a backup set.
    const QString replaced = first.at(0) == "Users_Own.kicad_mod" ? first.at(1) : first.at(0);
    // While the old file is kept, its inode number is not given out again, so a different number
    // shows that a new file was put in its place.
    QVERIFY(inode(pretty + '/' + replaced) != inodes.value(replaced));
    QVERIFY(!QFileInfo::exists(path("out/.tmp")));
}

void TestFootprintExportStage::symbolicLinkInTheLibrary_data()
{
    QTest::addColumn<bool>("readOnly");
    QTest::addRow("library taking files one by one") << false;
    QTest::addRow("read-only library, replaced whole") << true;
}

// A link among the library's entries: the run that puts its files into the library leaves it
// as it is; the run that must copy the whole library stops before anything changes, for it
// cannot copy the link safely.
void TestFootprintExportStage::symbolicLinkInTheLibrary()
{
    QFETCH(bool, readOnly);
    const QString pretty = path("out/Lib.pretty");
    QVERIFY(Test::writeTree(pretty, {{"a.kicad_mod", "a"}}));
    // The link leads to the folder that holds the library, so code that followed it would come
    // back to the library again and again.
    QVERIFY(QFile::link(path("out"), pretty + "/loop"));
    // Everyone may list and enter the folder but nobody may write to it, so no file can be put
    // into the library and the stage has to replace it as a whole.
    const QFile::Permissions listable = QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup |
                                        QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
    if (readOnly)
        QVERIFY(QFile::setPermissions(pretty, listable));
    const auto before = snapshotTree(path("out"));
    const Test::StageRecord record = run(options(), m_ids.mid(0, 2));
    // Write permission comes back before any check can end the test, because QTemporaryDir cannot
    // empty a folder it may not write to.
    QFile::setPermissions(pretty, listable | QFile::WriteOwner);
    const auto after = snapshotTree(path("out"));
    if (readOnly) {
        QCOMPARE(record.success, 0);
        QCOMPARE(record.failed, 2);
        QVERIFY(record.itemErrors.value(m_ids.at(0))
                    .startsWith("Existing footprint library cannot "
                                "be copied safely"));
        QCOMPARE(after, before);
        return;
    }
    QCOMPARE(record.success, 2);
    QCOMPARE(after.value("Lib.pretty/loop"), before.value("Lib.pretty/loop"));
    QCOMPARE(after.value("Lib.pretty/a.kicad_mod"), QByteArray("a"));
    // The two footprints of the run and a.kicad_mod.
    QCOMPARE(QDir(pretty).entryList({"*.kicad_mod"}, QDir::Files).size(), 3);
}

void TestFootprintExportStage::outputAndStagingBlockedByFiles()
{
    QVERIFY(Test::writeFile(path("blocker"), "in the way"));
    QVERIFY(
        Test::writeTree(path("out"), {{".tmp", "in the way"}, {"Lib.pretty/a.kicad_mod", "a"}}));
    const auto before = snapshotTree(m_dir->path());
    ExportOptions settings = options();
    // Two obstacles are tried in turn: first a plain file where a parent of the output folder
    // should be, then a plain file at `.tmp`, where the staging folder goes. The error names the
    // folder concerned and the system's reason.
    settings.outputPath = path("blocker/out");
    Test::StageRecord record = run(settings, m_ids.mid(0, 1));
    QCOMPARE(record.itemErrors.value(m_ids.at(0)),
             "Cannot create the folder " + path("blocker/out") + ": Not a directory");
    record = run(options(), m_ids.mid(0, 1));
    QCOMPARE(record.itemErrors.value(m_ids.at(0)),
             "Cannot write into the output folder " + path("out") + ": Not a directory");
    // The whole temporary folder is compared, so a half-made folder or a changed library would
    // show up anywhere in it.
    QCOMPARE(snapshotTree(m_dir->path()), before);
}

void TestFootprintExportStage::emptyOutputPathStagesUnderTheResolvedFolder()
{
    const QString previous = QDir::currentPath();
    // An empty output path becomes `export` under the current folder and an empty library name
    // becomes Corvane. The current folder belongs to the whole process, so it is put back before
    // the checks, which could leave the function early.
    QVERIFY(QDir::setCurrent(m_dir->path()));
    ExportOptions settings; // empty output path and library name
    const Test::StageRecord record = run(settings, m_ids.mid(0, 1));
    QDir::setCurrent(previous);
    QCOMPARE(record.success, 1);
    QVERIFY(QFileInfo(path("export/Corvane.pretty")).isDir());
    QVERIFY(!QFileInfo::exists(path("export/.tmp")));
}

void TestFootprintExportStage::missingDataFailsOnlyThatPart()
{
    // A copy of the component, so that dropping its footprint leaves the shared part intact for
    // the other tests.
    auto noFootprint = QSharedPointer<ComponentData>::create(*m_parts.value(m_ids.at(1)));
    noFootprint->footprintData.reset();
    m_parts.insert("C999999", noFootprint);
    // One complete part, one that is known but has no footprint, and one that m_parts does not
    // hold. The two failures must not stop the first part, and each has a text of its own.
    const Test::StageRecord record = run(options(), {m_ids.at(0), "C999999", "C404404"});
    m_parts.remove("C999999");
    QCOMPARE(record.success, 1);
    QCOMPARE(record.failed, 2);
    QCOMPARE(record.itemErrors.value("C999999"), QString("No footprint data"));
    QCOMPARE(record.itemErrors.value("C404404"), QString("No component data"));

    // With no usable part at all the stage warns, and that warning has to be announced before the
    // run.
    QTest::ignoreMessage(QtWarningMsg, "FootprintExportStage: No valid library data to export");
    const Test::StageRecord none = run(options(), {"C1", "C2"});
    QCOMPARE(none.failed, 2);
}

void TestFootprintExportStage::kicadProjectTablesThroughBothStages()
{
    CORVANE_REQUIRE_KICAD();
    const QString project = path("proj");
    const QString id = "C2040";
    QVERIFY(m_parts.contains(id));
    QVERIFY(Test::writeTree(project, {{"proj.kicad_pro", Test::kicadProjectFile("proj")}}));

    ExportOptions settings = options();
    // The output lies two folders below the project file, so the stage has to find the project
    // above it and write table paths that lead back down through a/b.
    settings.outputPath = project + "/a/b";
    // The quotes and the line break have to be escaped wherever the descriptions are written, or
    // KiCad could not read those files in the checks below.
    settings.symbolLibraryDescription = "Symbols \"of\" Corvane\nsecond line";
    settings.footprintLibraryDescription = "Footprints \"of\" Corvane\nsecond line";
    {
        // run() handles footprints only, so the symbol stage is driven by hand, with the same
        // options and into the same folder.
        Test::StageRecord symbols;
        SymbolExportStage stage;
        stage.m_options = settings;
        Test::recordStage(stage, symbols);
        stage.start({id}, m_parts);
        QTRY_VERIFY_WITH_TIMEOUT(symbols.done, 120000);
        QCOMPARE(symbols.success, 1);
    }
    QCOMPARE(run(settings, {id}).success, 1);
    QVERIFY(!QFileInfo::exists(settings.outputPath + "/KiCad_IMPORT.md"));

    const QString symbol = firstSymbolName(Test::readFile(settings.outputPath + "/Lib.kicad_sym"));
    const QString footprint =
        QFileInfo(QDir(settings.outputPath + "/Lib.pretty").entryList({"*.kicad_mod"}).value(0))
            .completeBaseName();
    QVERIFY(!symbol.isEmpty() && !footprint.isEmpty());
    // The schematic and the board refer to the exported items by library nickname, as Lib:name.
    // KiCad reports lib_symbol_issues or lib_footprint_issues when it cannot resolve such a name,
    // so the absence of both shows that the project's library tables lead to the new libraries.
    QVERIFY(Test::writeTree(project,
                            {{"proj.kicad_sch", Test::kicadSchematicPlacing("Lib:" + symbol)},
                             {"proj.kicad_pcb", Test::kicadBoardPlacing("Lib:" + footprint)}}));
    QString error;
    const QStringList erc = Test::kicadViolationTypes(project + "/proj.kicad_sch", &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QVERIFY2(!erc.contains("lib_symbol_issues"), qPrintable(erc.join(", ")));
    const QStringList drc = Test::kicadViolationTypes(project + "/proj.kicad_pcb", &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QVERIFY2(!drc.contains("lib_footprint_issues"), qPrintable(drc.join(", ")));
    // KIPRJMOD is KiCad's variable for the project folder. With it in the path, the project can be
    // moved together with its libraries.
    QVERIFY(QString::fromUtf8(Test::readFile(project + "/fp-lib-table"))
                .contains("(uri \"${KIPRJMOD}/a/b/Lib.pretty\")"));
}

void TestFootprintExportStage::admissionRules_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("existing"); // "none", "file" or "dir" at the final path
    QTest::addColumn<bool>("overwrite");
    QTest::addColumn<bool>("update");
    QTest::addColumn<bool>("retry");
    QTest::addColumn<QString>("text"); // empty: the run succeeds

    // In the expected texts %1 stands for the library's final path, which the test fills in.
    QTest::addRow("Altium exists") << 1 << "file" << false << false << false
                                   << "Altium PcbLib 暂不支持在已有库上追加或更新，已拒绝覆盖: %1";
    // Altium refuses update mode even with overwriting on, whereas the retry in the next row may
    // replace the file.
    QTest::addRow("Altium update") << 1 << "file" << true << true << false
                                   << "Altium PcbLib 暂不支持在已有库上追加或更新，已拒绝覆盖: %1";
    QTest::addRow("Altium retry replaces") << 1 << "file" << true << false << true << "";
    const QList<QPair<int, QString>> updateTexts{
        {2, "Xpedition 封装 ZIP 暂不支持更新或重试模式，请选择覆盖导出"},
        {3, "Allegro Import Package 不支持更新或重试模式，请选择完整覆盖导出"},
        {4, "PADS ASCII 封装库不支持更新或重试模式，请选择完整覆盖导出"},
        {5, "Eagle XML 封装库不支持更新或重试模式，请选择完整覆盖导出"},
        {6, "P-CAD ASCII 封装库不支持更新或重试模式，请选择完整覆盖导出"},
        {7, "CADSTAR ASCII 库不支持更新或重试模式，请选择完整覆盖导出"},
        {9, "LibrePCB 原生库暂不支持更新或重试模式，请选择完整覆盖导出"}};
    // Nothing stands at the final path and overwriting is on, so the refusal can come only from
    // the update or retry mode.
    for (const auto &[format, text] : updateTexts) {
        QTest::addRow("%d update, nothing there", format)
            << format << "none" << true << true << false << text;
        QTest::addRow("%d retry", format) << format << "none" << true << false << true << text;
    }
    const QList<QPair<int, QString>> existsTexts{
        {2, "Xpedition 封装 ZIP 已存在且当前禁止覆盖: %1"},
        {3, "Allegro Import Package 已存在且当前禁止覆盖: %1"},
        {4, "PADS ASCII 封装库已存在且当前禁止覆盖: %1"},
        {5, "Eagle XML 封装库已存在且当前禁止覆盖: %1"},
        {6, "P-CAD ASCII 封装库已存在且当前禁止覆盖: %1"},
        {7, "CADSTAR ASCII 库已存在且当前禁止覆盖: %1"},
        {9, "LibrePCB 原生库已存在且当前禁止覆盖: %1"}};
    for (const auto &[format, text] : existsTexts) {
        // What is already there must be of the kind the format writes: a folder for format 4, a
        // file for format 5. The opposite case has a row of its own below.
        const QString kind = kFormats[format].directory ? "dir" : "file";
        QTest::addRow("%d exists", format) << format << kind << false << false << false << text;
        QTest::addRow("%d overwrite", format) << format << kind << true << false << false << "";
    }
    // A plain file where a folder library goes is not a library: not refused, but never
    // replaced by the commit either.
    QTest::addRow("PADS file in the way")
        << 4 << "file" << false << false << false << "%1 is taken by an entry of another kind";
    // The factory has no writer for format 8, so the run fails before there is any library to
    // judge.
    QTest::addRow("OrCAD") << 8 << "none" << true << false << false
                           << "Failed to create footprint exporter for target format";
}

void TestFootprintExportStage::admissionRules()
{
    QFETCH(int, format);
    QFETCH(QString, existing);
    QFETCH(bool, overwrite);
    QFETCH(bool, update);
    QFETCH(bool, retry);
    QFETCH(QString, text);

    // Format 8 has no suffix in the table, so its path is the bare name; its row puts nothing
    // there.
    const QString finalPath =
        path("out/Lib") + (kFormats.contains(format) ? kFormats[format].extension : "");
    QVERIFY(QDir().mkpath(path("out")));
    if (existing == "file")
        QVERIFY(Test::writeFile(finalPath, "the user's library"));
    else if (existing == "dir")
        QVERIFY(Test::writeTree(finalPath, {{"old.fp", "the user's footprint"}}));
    QVERIFY(QDir().mkpath(path("out")));
    const auto before = snapshotTree(path("out"));

    ExportOptions settings = options(format);
    settings.exportSymbol = false; // footprints only: the plain footprint export
    settings.overwriteExistingFiles = overwrite;
    settings.updateMode = update;
    settings.retryMode = retry;
    const Test::StageRecord record = run(settings, m_ids.mid(0, 2));
    // Checked before the two outcomes part: refused or not, a run must not leave its staging
    // folder behind.
    QVERIFY(!QFileInfo::exists(path("out/.tmp")));
    if (text.isEmpty()) {
        QCOMPARE(record.success, 2);
        QVERIFY(snapshotTree(path("out")) != before);
        return;
    }
    // QString::arg() prints a warning when the text has no place marker, so it is called only for
    // texts that have one.
    const QString expected = text.contains("%1") ? text.arg(finalPath) : text;
    QCOMPARE(record.success, 0);
    QCOMPARE(record.itemErrors.value(m_ids.at(0)), expected);
    // The reason must appear both at the item and among the diagnostics of the whole stage.
    QVERIFY(record.exporterDiagnostics.contains(expected));
    QCOMPARE(snapshotTree(path("out")), before);
}

void TestFootprintExportStage::altiumNamesAreMadeUnique()
{
    // Without case and outer blanks, parts 1, 2 and 5 all have the name r0603. Part 3 already
    // bears R0603_C2, the name part 2 would get by adding its part number C2.
    const QStringList names{"R0603", " r0603 ", "R0603_C2", "r0603_c5", "r0603"};
    QStringList ids;
    for (int i = 0; i < names.size(); ++i) {
        // Component and footprint are both copied, because the renaming and the wider pad would
        // otherwise change the shared part.
        auto part = QSharedPointer<ComponentData>::create(*m_parts.value(m_ids.at(0)));
        auto footprint = QSharedPointer<FootprintData>::create(*part->footprintData);
        footprint->info.name = names.at(i);
        if (i == 1) // another geometry under a name the first part already has
            footprint->pads[0].width *= 2.0;
        part->footprintData = footprint;
        const QString id = QStringLiteral("C%1").arg(i + 1);
        part->lcscId = id;
        m_parts.insert(id, part);
        ids << id;
    }
    ExportOptions settings = options(1);
    settings.exportSymbol = false;
    const Test::StageRecord record = run(settings, ids);
    // Taken out before the first check, so that a failing check cannot leave them in m_parts.
    for (const QString &id : ids)
        m_parts.remove(id);
    // Five parts succeed with only four footprints written, since C5 uses the footprint of C1.
    QCOMPARE(record.success, 5);
    // Names compare without case or outer blanks. The last part has the first one's geometry
    // and shares its footprint; the second gets its part number, and a counter because another
    // part brings that name; names of their own stay.
    QCOMPARE(StandInExporter::s_lastNames,
             QStringList({"R0603", "r0603_C2_2", "R0603_C2", "r0603_c5"}));
}

void TestFootprintExportStage::embeddedModelStatuses()
{
    // Altium embeds the STEP models; none can be found here (the network is a stand-in that
    // answers 404), so every part is written without its model.
    ExportOptions settings = options(1);
    settings.exportSymbol = false;
    settings.exportModel3D = true;
    QList<QPair<QString, ExportItemStatus>> models;
    const Test::StageRecord record = run(settings, {m_ids.at(0), "C404404"}, &models);
    QCOMPARE(record.success, 1);
    QCOMPARE(models.size(), 2);
    QCOMPARE(models.at(0).first, m_ids.at(0));
    // The model's status is separate from the part's: this part counts as the run's one success
    // although its model is reported as failed.
    QCOMPARE(models.at(0).second.status, int(ExportItemState::Failed));
    QCOMPARE(models.at(0).second.errorMessage, QString("STEP 3D model was not embedded in PcbLib"));
    QCOMPARE(models.at(1).first, QString("C404404"));
    // A part without any data gives that as the reason here too, rather than a text about the
    // model.
    QCOMPARE(models.at(1).second.errorMessage, QString("No component data"));
}

void TestFootprintExportStage::refusedPartFailsAlone_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<bool>("symbols"); // a combined library of symbols and footprints
    QTest::addColumn<bool>("overwrite");
    QTest::addColumn<QString>("library");
    QTest::addColumn<bool>("checks"); // the writer checks parts without writing them
    QTest::addRow("PADS footprints") << 4 << false << true << "Lib_PADS" << false;
    QTest::addRow("Eagle combined file") << 5 << true << true << "Lib.lbr" << false;
    QTest::addRow("Horizon pool kept") << 10 << true << false << "Lib.pool" << false;
    QTest::addRow("PADS footprints, checked") << 4 << false << true << "Lib_PADS" << true;
    QTest::addRow("Eagle combined file, checked") << 5 << true << true << "Lib.lbr" << true;
}

void TestFootprintExportStage::refusedPartFailsAlone()
{
    // The writer refuses one part after writing the others into the staging: that part fails
    // with its own reason, and the library holds exactly the others and what was there. A
    // writer that checks parts writes that library at once, the refused part left out.
    QFETCH(int, format);
    QFETCH(bool, symbols);
    QFETCH(bool, overwrite);
    QFETCH(QString, library);
    QFETCH(bool, checks);
    StandInExporter::s_checks = checks;
    // Both tooling steps succeed, so in the Horizon row the refusal is the only thing that can
    // make a part fail.
    setHorizonPoolTooling({[](const QString &, QStringList &) { return true; },
                           [](const QString &, QStringList &) { return true; }});
    const QStringList ids = m_ids.mid(0, 4);
    const QString refusedId = ids.at(2);
    // buildFootprintIr() yields the name the writer gets to see, which may differ from the part's
    // id, and s_refused is compared with exactly that.
    const QString refusedName =
        symbols ? refusedId : buildFootprintIr(*m_parts.value(refusedId)->footprintData).name;
    StandInExporter::s_refused = refusedName;
    // The pool exists before the run and its row has overwriting off, so kept.fp must still be
    // there afterwards.
    if (format == 10)
        QVERIFY(Test::writeTree(path("out/" + library), {{"pool.json", "{}"}, {"kept.fp", "k"}}));
    ExportOptions settings = options(format);
    settings.exportSymbol = symbols;
    settings.overwriteExistingFiles = overwrite;
    const Test::StageRecord record = run(settings, ids);
    QCOMPARE(record.success, 3);
    QCOMPARE(record.failed, 1);
    QCOMPARE(record.itemErrors.value(refusedId), "cannot express " + refusedName);
    // The last published progress copy has to agree with the item's own signal, so a view fed by
    // either one shows the failure.
    QCOMPARE(record.lastProgressStatus.value(refusedId), int(ExportItemState::Failed));
    QStringList expected;
    for (const QString &id : ids) {
        // Both sides are true for the three accepted parts and false for the refused one, so one
        // line checks the successes and the single failure.
        QCOMPARE(record.itemStatus.value(id) == int(ExportItemState::Success), id != refusedId);
        if (id != refusedId)
            expected << (symbols ? id : buildFootprintIr(*m_parts.value(id)->footprintData).name);
    }
    const QString written = path("out/" + library);
    if (QFileInfo(written).isDir()) {
        QStringList names;
        const auto tree = snapshotTree(written);
        for (auto it = tree.cbegin(); it != tree.cend(); ++it) {
            // The names are read from the contents, because the file names have special characters
            // replaced. kept.fp is the user's entry and not part of the expected list.
            if (it.key().endsWith(".fp") && it.key() != "kept.fp")
                names << QString::fromUtf8(it.value());
        }
        // The tree is ordered by file name and the expected list by part, so both are sorted
        // before they are compared.
        names.sort();
        expected.sort();
        QCOMPARE(names, expected);
        QCOMPARE(tree.contains("kept.fp"), format == 10);
    } else {
        // In a file library the order counts as well: the accepted names follow the order of the
        // ids, and the last line is the symbol count, 3 for the combined library because one of
        // four parts was refused.
        QCOMPARE(Test::readFile(written),
                 expected.join('\n').toUtf8() + "\n" + QByteArray::number(symbols ? 3 : 0));
    }
    // An empty staging folder is accepted here, but no staged entries may remain in it.
    QVERIFY(!QFileInfo::exists(path("out/.tmp")) || QDir(path("out/.tmp")).isEmpty());
    // With checks the refused part is left out beforehand and a single write is enough. Without
    // them the number is left open, since the first write is refused.
    if (checks)
        QCOMPARE(StandInExporter::s_writes, 1);
}

void TestFootprintExportStage::librePcbProjectAndWorkspaceCommitTogether()
{
    const QString workspace = path("ws");
    const QString project = workspace + "/projects/p";
    // A workspace with a project inside it. The run has to serve two places: the project's own
    // library folder, which already holds elements, and data/libraries/local, where the library is
    // installed for the workspace.
    QVERIFY(Test::writeTree(workspace, {{"data/libraries/local/", {}},
                                        {"projects/p/.librepcb-project", "1"},
                                        {"projects/p/library/cmp/old/component.lp", "old"},
                                        {"projects/p/library/sym/keep/symbol.lp", "keep"}}));
    ExportOptions settings = options(9);
    // Here the output path is the project's library folder itself; the next two tests give the
    // project folder instead and end up at the same library.
    settings.outputPath = project + "/library";
    settings.overwriteExistingFiles = true;
    const QStringList ids{m_ids.at(0)};
    const Test::StageRecord record = run(settings, ids);
    QCOMPARE(record.success, 1);
    const auto library = snapshotTree(project + "/library");
    // Overwriting is on, yet elements the run does not write stay: the project library is merged
    // with the new elements, not replaced by them.
    QCOMPARE(library.value("cmp/old/component.lp"), QByteArray("old"));
    QCOMPARE(library.value("sym/keep/symbol.lp"), QByteArray("keep"));
    // The element carries the part number and not a footprint name, because symbols are on by
    // default and the combined writer is used.
    QCOMPARE(library.value("cmp/" + m_ids.at(0) + "/component.lp"), "new " + m_ids.at(0).toUtf8());
    // library.lp describes a library of its own, so it goes to the installed copy and is kept out
    // of the project's folder.
    QVERIFY(!library.contains("library.lp"));
    const auto installed = snapshotTree(workspace + "/data/libraries/local/Lib.lplib");
    QCOMPARE(installed.value("library.lp"), QByteArray("library"));
    QVERIFY(!QFileInfo::exists(project + "/.tmp"));
    // One transaction holds both places.
    const QStringList sets = QDir(path("backups")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    QCOMPARE(sets.size(), 1);
    const QJsonObject manifest =
        QJsonDocument::fromJson(Test::readFile(path("backups/" + sets.first() + "/manifest.json")))
            .object();
    // One entry for the project library and one for the installed library, so a single backup set
    // covers both.
    QCOMPARE(manifest.value("entries").toArray().size(), 2);
    QCOMPARE(manifest.value("committed").toBool(), true);
}

void TestFootprintExportStage::librePcbRefusesWithoutOverwriting()
{
    // Into a project without overwriting: the project library is there (it is made before the
    // rules are applied), so the run is refused with its path, and nothing else changes.
    const QString workspace = path("ws");
    QVERIFY(Test::writeTree(workspace, {{"data/libraries/local/Lib.lplib/library.lp", "mine"},
                                        {"projects/p/.librepcb-project", "1"}}));
    const auto before = snapshotTree(workspace);
    ExportOptions settings = options(9);
    settings.outputPath = workspace + "/projects/p";
    const Test::StageRecord record = run(settings, m_ids.mid(0, 1));
    QCOMPARE(record.itemErrors.value(m_ids.at(0)),
             "LibrePCB 原生库已存在且当前禁止覆盖: " + workspace + "/projects/p/library");
    auto after = snapshotTree(workspace);
    // The empty library folder is the one difference allowed. remove() returns the number of keys
    // it took out, so comparing with 1 also proves that the folder was made; folders have a
    // trailing slash in the snapshot.
    QVERIFY(after.remove("projects/p/library/") == 1);
    QCOMPARE(after, before);
}

void TestFootprintExportStage::librePcbSymbolicLinkChangesNothing()
{
    const QString workspace = path("ws");
    QVERIFY(Test::writeTree(workspace, {{"data/libraries/local/", {}},
                                        {"projects/p/.librepcb-project", "1"},
                                        {"projects/p/library/cmp/old/component.lp", "old"}}));
    // The link sits below the top folder of the project library, so looking at the first level
    // alone would miss it.
    QVERIFY(QFile::link(workspace, workspace + "/projects/p/library/cmp/link"));
    const auto before = snapshotTree(workspace);
    ExportOptions settings = options(9);
    settings.outputPath = workspace + "/projects/p";
    settings.overwriteExistingFiles = true;
    const Test::StageRecord record = run(settings, m_ids.mid(0, 1));
    QCOMPARE(record.success, 0);
    QCOMPARE(record.itemErrors.value(m_ids.at(0)),
             "LibrePCB 项目库合并失败，已保留原项目库: " + workspace +
                 "/projects/p/library (it holds a symbolic link)");
    // The snapshot covers the workspace as well, so it also shows that no library was installed
    // there when the project merge failed.
    QCOMPARE(snapshotTree(workspace), before);
}

void TestFootprintExportStage::horizonPoolTooling()
{
    QVERIFY(Test::writeTree(path("out/Lib.pool"), {{"pool.json", "{\"old\": true}"}}));
    const auto before = snapshotTree(path("out"));
    ExportOptions settings = options(10);
    settings.exportSymbol = false;
    settings.overwriteExistingFiles = true;

    // Without the Horizon tooling nothing is committed.
    Test::StageRecord record = run(settings, m_ids.mid(0, 1));
    QCOMPARE(record.success, 0);
    QVERIFY(record.itemErrors.value(m_ids.at(0))
                .startsWith("Horizon Pool 官方更新失败，原有库未修改："));
    QCOMPARE(snapshotTree(path("out")), before);

    // The update rebuilds the index in the staged pool; registration adds a note.
    QString updated;
    QString registered;
    // The first callback updates the pool and the second registers it; each returns false for
    // failure and can add notes. They capture local variables by reference, so they must not be
    // called once this test is over; they are replaced further down and cleared in cleanup().
    setHorizonPoolTooling({[&](const QString &pool, QStringList &) {
                               updated = pool;
                               return Test::writeFile(pool + "/pool.db", "index");
                           },
                           [&](const QString &pool, QStringList &notes) {
                               registered = pool;
                               notes << "Horizon: registered";
                               return true;
                           }});
    record = run(settings, m_ids.mid(0, 1));
    QCOMPARE(record.success, 1);
    // The update works on the staged copy, so a failing update cannot damage the user's pool.
    // Registration gets the final path, because it comes after the commit.
    QVERIFY(updated.contains("/.tmp/"));
    QCOMPARE(registered, path("out/Lib.pool"));
    QCOMPARE(Test::readFile(path("out/Lib.pool/pool.db")), QByteArray("index"));
    QVERIFY(record.exporterDiagnostics.contains("Horizon: registered"));

    // A failed registration reports the run failed, with the pool in place.
    setHorizonPoolTooling({[](const QString &pool, QStringList &) {
                               return Test::writeFile(pool + "/pool.db", "index 2");
                           },
                           [](const QString &, QStringList &notes) {
                               notes << "no pool manager";
                               return false;
                           }});
    record = run(settings, m_ids.mid(0, 1));
    // Registration runs after the commit and its failure does not undo it: the part is reported as
    // failed while the new index stays in the pool. The text therefore says that the pool was
    // made, and adds the callback's note.
    QCOMPARE(record.success, 0);
    QCOMPARE(record.itemErrors.value(m_ids.at(0)),
             QString("Horizon Pool 已生成，但官方注册失败：no pool manager"));
    QCOMPARE(Test::readFile(path("out/Lib.pool/pool.db")), QByteArray("index 2"));
}

void TestFootprintExportStage::horizonKeepsAnExistingPool()
{
    setHorizonPoolTooling({[](const QString &pool, QStringList &) {
                               return Test::writeFile(pool + "/pool.db", "index");
                           },
                           [](const QString &, QStringList &) { return true; }});
    QVERIFY(
        Test::writeTree(path("out/Lib.pool"), {{"pool.json", "{}"}, {"packages/old.json", "old"}}));
    // Overwriting stays off. For a target such as PADS an existing library would then be refused,
    // whereas a Horizon pool is extended and keeps its other files.
    ExportOptions settings = options(10);
    settings.exportSymbol = false;
    QCOMPARE(run(settings, m_ids.mid(0, 1)).success, 1);
    const auto pool = snapshotTree(path("out/Lib.pool"));
    QCOMPARE(pool.value("packages/old.json"), QByteArray("old"));
    QVERIFY(pool.contains("pool.db"));

    // A symbolic link in the pool stops the run before anything changes.
    QVERIFY(QFile::link(path("out"), path("out/Lib.pool/packages/link")));
    const auto before = snapshotTree(path("out"));
    const Test::StageRecord record = run(settings, m_ids.mid(0, 1));
    QCOMPARE(record.itemErrors.value(m_ids.at(0)),
             "Horizon Pool 现有内容无法安全复制到临时目录，已保留原库: " + path("out/Lib.pool") +
                 " (it holds a symbolic link)");
    QCOMPARE(snapshotTree(path("out")), before);
}

void TestFootprintExportStage::cancelWhileTheExporterRuns()
{
    QVERIFY(Test::writeTree(path("out/Lib.pretty"), {{"old.kicad_mod", "old"}}));
    const auto before = snapshotTree(path("out"));
    // Set before start(), because the factory reads it at the moment the stage asks for its
    // exporter.
    blockNextExport = true;
    Test::StageRecord record;
    {
        FootprintExportStage stage;
        stage.m_options = options();
        Test::recordStage(stage, record);
        stage.start(m_ids.mid(0, 3), m_parts);
        // Once this permit arrives, the exporter has written its library and is waiting, so the
        // cancellation below falls between the write and the commit.
        QVERIFY(exporterEntered.tryAcquire(1, 60000));
        // Cancelled before the exporter is let go. The other way round, the stage could already be
        // committing when the cancellation comes.
        stage.cancel();
        exporterRelease.release();
        QTRY_VERIFY_WITH_TIMEOUT(record.done, 60000);
    }
    QCOMPARE(record.success, 0);
    // All three parts fail although their library was written: a run cancelled before the commit
    // is dropped as a whole, and the existing library stays as it was.
    QCOMPARE(record.failed, 3);
    QCOMPARE(record.itemErrors.value(m_ids.at(0)), QString("Export cancelled"));
    QCOMPARE(snapshotTree(path("out")), before);
}

CORVANE_TEST_GUILESS_MAIN(TestFootprintExportStage)

#include "tst_FootprintExportStage.moc"
