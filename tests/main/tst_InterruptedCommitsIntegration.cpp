#include "services/export/LibraryLock.h"
#include "services/export/commit/FileSystemClock.h"

#include "support/CacheTestSupport.h"
#include "support/ChildProcess.h"
#include "support/CompoundFileReader.h"
#include "support/ConsoleProgram.h"
#include "support/ExportTestSupport.h"
#include "support/InterruptedRunFixture.h"
#include "support/KicadLibraryLoad.h"
#include "support/LibraryUnitLinks.h"
#include "support/LibrePcbLibraryChecker.h"
#include "support/ReadOnlyFolder.h"
#include "support/SmallFileSystem.h"
#include "support/TestFiles.h"
#include "support/TestSupport.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <memory>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

using namespace Corvane;
using namespace Corvane::Test;

namespace {

// A part whose 3D model the cache holds (its saved OBJ model beside its answer).
const QString kModelPart = QStringLiteral("C6186");

// The footprints the symbols of the library "M" link to that its ".pretty" lacks.
QStringList danglingFootprints(const QString &output)
{
    static const QRegularExpression link(
        QStringLiteral("\\(property \"Footprint\" \"([^\":]+):([^\"]+)\""));
    QStringList missing;
    const QString text = QString::fromUtf8(readBytes(output + QStringLiteral("/M.kicad_sym")));
    for (auto it = link.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        if (!QFileInfo::exists(output + QLatin1Char('/') + match.captured(1) +
                               QStringLiteral(".pretty/") + match.captured(2) +
                               QStringLiteral(".kicad_mod")))
            missing << match.captured(1) + QLatin1Char(':') + match.captured(2);
    }
    return missing;
}

// The 3D models the footprints of the library "M" name that its ".3dmodels" lacks, each as
// "<footprint file>: <model file>".
QStringList missingModels(const QString &output)
{
    static const QRegularExpression model(
        QStringLiteral("\\(model \"[^\"]*M\\.3dmodels/([^\"]+)\""));
    QStringList missing;
    const QString pretty = output + QStringLiteral("/M.pretty");
    for (const QString &name :
         QDir(pretty).entryList({QStringLiteral("*.kicad_mod")}, QDir::Files)) {
        const QString text = QString::fromUtf8(readBytes(pretty + QLatin1Char('/') + name));
        for (auto it = model.globalMatch(text); it.hasNext();) {
            const QString file = it.next().captured(1);
            if (!QFileInfo::exists(output + QStringLiteral("/M.3dmodels/") + file))
                missing << name + QStringLiteral(": ") + file;
        }
    }
    return missing;
}

// What runs leave in the output folder only while they run or after a kill: staging folders,
// journals and backups kept beside, library locks.
QStringList leftovers(const QString &output)
{
    QStringList found = QDir(output + QStringLiteral("/.tmp"))
                            .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    found << QDir(output).entryList({QStringLiteral(".*.corvane-lock*")},
                                    QDir::Files | QDir::Hidden | QDir::System);
    return found;
}

// How many entries the unfinished commits recorded beside the output name: the paths their
// recovery puts back, one checkpoint each.
int unfinishedEntries(const QString &output)
{
    int count = 0;
    const QStringList beside =
        QDir(output + QStringLiteral("/.tmp"))
            .entryList({QStringLiteral("corvane-backup-*")}, QDir::Dirs | QDir::Hidden);
    for (const QString &folder : beside) {
        const QJsonObject journal =
            QJsonDocument::fromJson(readBytes(output + QStringLiteral("/.tmp/") + folder +
                                              QStringLiteral("/journal.json")))
                .object();
        if (!journal.value(QStringLiteral("committed")).toBool())
            count += int(journal.value(QStringLiteral("entries")).toArray().size());
    }
    return count;
}

// The sets of the backup root below the home `home`, by name.
QStringList backupSetsOf(const QString &home)
{
    return QDir(home + QStringLiteral("/.local/share/Corvane/Corvane/backups"))
        .entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
}

// The versions of "M.lplib" that recoveries kept of killed runs, below the folders beside
// `output` and the backup sets below the home `home`.
QStringList keptRunVersions(const QString &output, const QString &home)
{
    QStringList kept;
    const QStringList roots{output + QStringLiteral("/.tmp"),
                            home + QStringLiteral("/.local/share/Corvane/Corvane/backups")};
    for (const QString &root : roots) {
        for (const QFileInfo &set : QDir(root).entryInfoList(
                 QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name)) {
            for (const QFileInfo &version :
                 QDir(set.filePath())
                     .entryInfoList({QStringLiteral("run_*M.lplib")}, QDir::Dirs | QDir::Hidden))
                kept.append(version.filePath());
        }
    }
    return kept;
}

// Runs a program of the system (cp, touch, mv); a test failure when it fails.
void runTool(const QString &program, const QStringList &arguments)
{
    ProgramRun tool;
    tool.program = program;
    tool.arguments = arguments;
    const ChildRun ran = runProgram(tool);
    QVERIFY2(ran.exitCode == 0, qPrintable(program + QStringLiteral(": ") +
                                           QString::fromLocal8Bit(ran.standardError)));
}

// The modification time of `path` as `touch -d` takes it ("@<seconds>.<nanoseconds>").
QString touchTimeOf(const QString &path)
{
    struct stat info;
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return QString();
    return QStringLiteral("@%1.%2")
        .arg(qint64(info.st_mtim.tv_sec))
        .arg(qint64(info.st_mtim.tv_nsec), 9, 10, QLatin1Char('0'));
}

// Moves the time that the "since:" descriptions of the unfinished commits beside `output`
// (and of their manifests) record `seconds` ahead, as a file system's clock set back by that
// much after the kill reads it. The number of descriptions moved.
int moveSinceTimesAhead(const QString &output, qint64 seconds)
{
    int moved = 0;
    const QFileInfoList beside =
        QDir(output + QStringLiteral("/.tmp"))
            .entryInfoList({QStringLiteral("corvane-backup-*")}, QDir::Dirs | QDir::Hidden);
    for (const QFileInfo &folder : beside) {
        const QString journalPath = folder.filePath() + QStringLiteral("/journal.json");
        const QString setDir =
            QJsonDocument::fromJson(readBytes(journalPath)).object().value("setDir").toString();
        for (const QString &record : {journalPath, setDir + QStringLiteral("/manifest.json")}) {
            QJsonObject object = QJsonDocument::fromJson(readBytes(record)).object();
            QJsonArray entries = object.value(QStringLiteral("entries")).toArray();
            for (qsizetype i = 0; i < entries.size(); ++i) {
                QJsonObject entry = entries.at(i).toObject();
                const QString print = entry.value(QStringLiteral("oldFingerprint")).toString();
                if (!print.startsWith(QLatin1String("since:")))
                    continue;
                QStringList parts = print.mid(6).split(QLatin1Char('.'));
                parts[1] = QString::number(parts.at(1).toLongLong() + seconds * 1000000000);
                entry.insert(QStringLiteral("oldFingerprint"),
                             QStringLiteral("since:") + parts.join(QLatin1Char('.')));
                entries[i] = entry;
                ++moved;
            }
            object.insert(QStringLiteral("entries"), entries);
            if (!writeBytes(record, QJsonDocument(object).toJson()))
                return -1;
        }
    }
    return moved;
}

// The lines a program wrote to its standard error, without empty ones.
QStringList errorLines(const QByteArray &standardError)
{
    return QString::fromUtf8(standardError).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// The lines of what a program wrote that contain `text`.
QStringList linesWith(const QByteArray &written, const QByteArray &text)
{
    QStringList found;
    for (const QString &line : QString::fromUtf8(written).split(QLatin1Char('\n'))) {
        if (line.contains(QString::fromUtf8(text)))
            found << line;
    }
    return found;
}

// Every file of an output folder but what runs leave in ".tmp".
QMap<QString, QByteArray> outputFiles(const QString &output)
{
    QMap<QString, QByteArray> files;
    const QMap<QString, QByteArray> tree = snapshotTree(output);
    for (auto it = tree.cbegin(); it != tree.cend(); ++it) {
        if (!it.key().startsWith(QStringLiteral(".tmp/")) && !it.key().endsWith(QLatin1Char('/')))
            files.insert(it.key(), it.value());
    }
    return files;
}

// The names of the devices of the LibrePCB library `library`, sorted; a test failure where a
// device names a component or package the library does not hold.
QStringList projectLibraryDevices(const QString &library)
{
    static const QRegularExpression device(
        QStringLiteral("\\(name \"([^\"]+)\" \\).*\\(component ([0-9a-f-]+) \\) "
                       "\\(package ([0-9a-f-]+) \\)"));
    QStringList devices;
    for (const QString &folder :
         QDir(library + QStringLiteral("/dev")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QRegularExpressionMatch match = device.match(QString::fromUtf8(
            readBytes(library + QStringLiteral("/dev/") + folder + QStringLiteral("/device.lp"))));
        if (!match.hasMatch() ||
            !QFileInfo::exists(library + QStringLiteral("/cmp/") + match.captured(2) +
                               QStringLiteral("/component.lp")) ||
            !QFileInfo::exists(library + QStringLiteral("/pkg/") + match.captured(3) +
                               QStringLiteral("/package.lp"))) {
            QTest::qFail(qPrintable(QStringLiteral("device %1 names what is missing").arg(folder)),
                         __FILE__, __LINE__);
            return {};
        }
        devices << match.captured(1);
    }
    devices.sort();
    return devices;
}

QStringList sortedParts(QStringList parts)
{
    parts.sort();
    return parts;
}

// The lock files left in the backup sets of `home`.
QStringList setLocks(const QString &home)
{
    QStringList locks;
    QDirIterator it(home + QStringLiteral("/.local/share"), {QStringLiteral("transaction.lock")},
                    QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        locks << it.next();
    return locks;
}

// Opens the FIFO `resume` for writing once the run `paused` waits at its point (the FIFO has
// a reader then, and opens without waiting); -1 when the run ended first or never got there.
// Closing it lets the run go on.
int openWhenPaused(const QString &resume, const QProcess &paused)
{
    int writer = -1;
    QDeadlineTimer reached(180000);
    while ((writer = ::open(QFile::encodeName(resume).constData(), O_WRONLY | O_NONBLOCK)) < 0 &&
           paused.state() != QProcess::NotRunning && !reached.hasExpired())
        QTest::qWait(20);
    return writer;
}

} // namespace

// Small file systems of the program's own (full and read-only disks): entered before main.
CORVANE_TEST_SMALL_FILE_SYSTEMS()
// Of its tests, these depend on the account that runs them: a full disk, runs in a process
// namespace of their own, a folder made read-only.
CORVANE_TEST_ACCOUNT_DEPENDENT(
    "killedRunThenWhatTheUserDid:promoted:1, other namespace",
    "killedRunThenWhatTheUserDid:promoted:1, other namespace, no flock",
    "killedRunThenWhatTheUserDid:before-final-manifest, other namespace",
    "killedRunThenWhatTheUserDid:before-final-manifest, other namespace, no flock",
    "successOnceReportedIsNeverTakenBack", "laterRunInItsOwnProcessNamespaceKeepsItsWork",
    "readOnlyFolderAtTheRecoveringStart", "stoppedHolderWithoutFlockIsTakenOverThenResumed",
    "takeoverIsToldToTheOwnerAtTheNextStart");

// Console conversions killed inside their commit (SIGKILL at a commit point), followed by what
// users and their machines do before the next start: a later run numbered from 1 in its own
// process namespace (a container or sandbox), a file system without advisory locks, the user's
// own tool saving the symbol library. Each result is read back with kicad-cli, and every
// symbol's footprint must exist.
class TestInterruptedCommitsIntegration : public QObject, public InterruptedRunFixture
{
    Q_OBJECT

private slots:
    void initTestCase();
    void killedRunThenWhatTheUserDid_data();
    void killedRunThenWhatTheUserDid();
    void successOnceReportedIsNeverTakenBack();
    void laterRunInItsOwnProcessNamespaceKeepsItsWork();
    void killedCommitIsFinishedWithoutAdvisoryLocks();
    void userToolSavesTheSymbolLibraryBeforeTheNextStart_data();
    void userToolSavesTheSymbolLibraryBeforeTheNextStart();
    void killedRecoveryIsStillReported();
    void userToolSavesTheFootprintLibraryBeforeTheNextStart_data();
    void userToolSavesTheFootprintLibraryBeforeTheNextStart();
    void userChangeToAReplacedFolderLibraryWins_data();
    void userChangeToAReplacedFolderLibraryWins();
    void startWithAWrongClockKeepsNewBackups_data();
    void startWithAWrongClockKeepsNewBackups();
    void readOnlyFolderAtTheRecoveringStart_data();
    void readOnlyFolderAtTheRecoveringStart();
    void userChangesOneFileOfAFolderLibrary_data();
    void userChangesOneFileOfAFolderLibrary();
    void libraryOfSeveralFilesIsTheRunsOrTheUsers_data();
    void libraryOfSeveralFilesIsTheRunsOrTheUsers();
    void stoppedHolderWithoutFlockIsTakenOverThenResumed_data();
    void stoppedHolderWithoutFlockIsTakenOverThenResumed();
    void takeoverIsToldToTheOwnerAtTheNextStart_data();
    void takeoverIsToldToTheOwnerAtTheNextStart();
    void movedFolderIsFinishedByTheNextConversionIntoIt();
    void movedFolderNoticeNamesWhereItWasFinished_data();
    void movedFolderNoticeNamesWhereItWasFinished();
    void stagingRemovedBeforeTheJournal_data();
    void stagingRemovedBeforeTheJournal();
    void killedAfterReleasingItsJournalLeavesNoLock();
    void stagingFolderLeftWithoutItsLockGoes_data();
    void stagingFolderLeftWithoutItsLockGoes();
    void sharedFileKeepsTheRowOfAKilledRunOfAnotherLibrary_data();
    void sharedFileKeepsTheRowOfAKilledRunOfAnotherLibrary();
    void tableReplacedByAStartBeforeItsSwapStopsTheCommit();
    void tablesKeepTheRowsOfAKilledRunOfAnotherAccount_data();
    void tablesKeepTheRowsOfAKilledRunOfAnotherAccount();
    void projectLibraryKeepsTheElementsOfAKilledRunOfAnotherAccount_data();
    void projectLibraryKeepsTheElementsOfAKilledRunOfAnotherAccount();

private:
    // The console batch conversion of `list` into the LibrePCB library "M" in `output`.
    QStringList librePcbArguments(const QString &list, const QString &output) const
    {
        return arguments(list, output)
               << QStringLiteral("--target-format") << QStringLiteral("librepcb");
    }
    // Runs the second conversion into `output` until it reaches `point` of its commit, and
    // kills it there; in a process namespace of its own with `ownNamespace`.
    void killSecondRunAt(const QString &work, const QString &output, const QString &point,
                         const QProcessEnvironment &environment, bool ownNamespace);
    // Checks that the library "M" in `output` is whole: kicad-cli reads it, and every symbol's
    // footprint is there.
    void checkWhole(const QString &output);
    // Checks that no file of the library "M" in `output` names what is missing: every footprint
    // a symbol names and every model a footprint names (KiCad; but `modelsNamedBefore`, those
    // that footprints made without models name), every decal a part type names (PADS).
    void checkLinks(const QString &output, bool pads,
                    const QStringList &modelsNamedBefore = QStringList());
    // Runs kicad-cli with `arguments`, as the user's tool saving a library; a test failure when
    // it fails.
    void saveWithKicad(const QString &work, const QStringList &arguments);

    QString otherHome() const { return m_root.filePath(QStringLiteral("other-home")); }
    // Copies the library the first run made into `output`.
    bool copyMadeLibrary(const QString &output) const;

    // The library "M" of `target` a first run makes, made once.
    QString madeLibraryOf(const QString &target);

    // The library "M" after a first run, and what a second run, uninterrupted, makes of it.
    QTemporaryDir m_made;
    // The libraries of other targets a first run made, by target.
    QMap<QString, std::shared_ptr<QTemporaryDir>> m_madeOf;
    QMap<QString, QByteArray> m_expected;
};

void TestInterruptedCommitsIntegration::initTestCase()
{
    // The libraries the runs of a file system without locks and of a wrong clock are given.
    for (const QString &preload : {preloadable(QStringLiteral(CORVANE_NO_ADVISORY_LOCKS)),
                                   preloadable(QStringLiteral(CORVANE_WRONG_CLOCK))}) {
        const QString refusal = preloadRefusal(preload);
        QVERIFY2(refusal.isEmpty(), qPrintable(refusal));
    }
    prepareCache({kModelPart});
    makeLibraries(m_made.path(), m_made.filePath(QStringLiteral("lib")), &m_expected);
}

bool TestInterruptedCommitsIntegration::copyMadeLibrary(const QString &output) const
{
    const QMap<QString, QByteArray> made = snapshotTree(m_made.filePath(QStringLiteral("lib")));
    for (auto it = made.cbegin(); it != made.cend(); ++it) {
        if (!it.key().endsWith(QLatin1Char('/')) &&
            !writeBytes(output + QLatin1Char('/') + it.key(), it.value()))
            return false;
    }
    return true;
}

void TestInterruptedCommitsIntegration::saveWithKicad(const QString &work,
                                                      const QStringList &arguments)
{
    ProgramRun save;
    save.program = QStringLiteral("kicad-cli");
    save.arguments = arguments;
    save.environment =
        Test::kicadCliEnvironment(consoleEnvironment(work + QStringLiteral("/kicad-home")));
    const ChildRun saved = runProgram(save);
    QVERIFY2(saved.exitCode == 0, saved.standardError.constData());
}

void TestInterruptedCommitsIntegration::killedRunThenWhatTheUserDid_data()
{
    QTest::addColumn<QString>("point");     // where the second run is killed; "random": any moment
    QTest::addColumn<QString>("action");    // what happens before the next start
    QTest::addColumn<QString>("nextStart"); // "version", or "convert" into the same library
    const QStringList points{"manifest-written", "promoted:1", "exchanged:1",
                             "before-final-manifest"};
    for (const QString &point : points) {
        for (const QString &start : {QStringLiteral("version"), QStringLiteral("convert")})
            QTest::addRow("%s, nothing, %s", qPrintable(point), qPrintable(start))
                << point << "nothing" << start;
    }
    const QStringList actions{"save symbols",    "save footprints", "edit footprint",
                              "save as",         "delete library",  "delete folder",
                              "another account", "other namespace", "other namespace, no flock"};
    for (const QString &point :
         {QStringLiteral("promoted:1"), QStringLiteral("before-final-manifest")}) {
        for (const QString &action : actions)
            QTest::addRow("%s, %s", qPrintable(point), qPrintable(action))
                << point << action << "version";
    }
    for (const QString &action : {QStringLiteral("nothing"), QStringLiteral("save footprints"),
                                  QStringLiteral("delete library")})
        QTest::addRow("random, %s", qPrintable(action)) << "random" << action << "convert";
}

// A second run into the library is killed in its commit (or at a random moment); then the user
// or another run does something to the folder before the next start. Every row ends the same
// way: no symbol links to a footprint that is gone, every change the user made is kept, the
// killed run is finished where nothing stands in its way, the next conversion into the folder
// succeeds and nothing is left in ".tmp". kicad-cli reads the library.
void TestInterruptedCommitsIntegration::killedRunThenWhatTheUserDid()
{
    QFETCH(QString, point);
    QFETCH(QString, action);
    QFETCH(QString, nextStart);
    if (action.startsWith(QLatin1String("other namespace")))
        CORVANE_SKIP_WITHOUT_PROCESS_NAMESPACES();
    QTemporaryDir work;
    const QString output = work.filePath(QStringLiteral("lib"));
    QVERIFY(copyMadeLibrary(output));
    const QStringList second = arguments(m_made.filePath(QStringLiteral("second.txt")), output);
    QProcessEnvironment environment = consoleEnvironment(home());
    // Without advisory locks below the output (NFS without a lock manager), for every run: a
    // lock is then alive while its record is fresh, which a dead run's is not for long.
    const bool noFlock = action.endsWith(QLatin1String("no flock"));
    constexpr int kStaleMs = 1500;
    if (noFlock) {
        environment.insert(QStringLiteral("LD_PRELOAD"),
                           preloadable(QStringLiteral(CORVANE_NO_ADVISORY_LOCKS)));
        environment.insert(QStringLiteral("CORVANE_TEST_NO_FLOCK_BELOW"),
                           QFileInfo(output).absoluteFilePath());
        environment.insert(QStringLiteral("CORVANE_TEST_LOCK_STALE_MS"), QString::number(kStaleMs));
    }

    if (point == QLatin1String("random")) {
        // Replayed with the delay a failure logged.
        const int delay = qEnvironmentVariableIsSet("CORVANE_TEST_KILL_DELAY_MS")
                              ? qEnvironmentVariableIntValue("CORVANE_TEST_KILL_DELAY_MS")
                              : int(QRandomGenerator::global()->bounded(1500));
        qInfo("killing the second run %d ms after its start (CORVANE_TEST_KILL_DELAY_MS)", delay);
        QProcess child;
        child.setProcessEnvironment(environment);
        child.start(corvaneExecutable(), second);
        QVERIFY(child.waitForStarted(30000));
        if (!child.waitForFinished(delay))
            child.kill();
        QVERIFY(child.state() == QProcess::NotRunning || child.waitForFinished(60000));
    } else {
        killRunAt(work.path(), second, point, environment, false);
    }
    if (QTest::currentTestFailed())
        return;

    // What the user did, and the files that must stay as the user left them.
    QMap<QString, QByteArray> kept;
    QStringList removed;
    const QString pretty = output + QStringLiteral("/M.pretty");
    const QStringList firstFootprints =
        QDir(m_made.filePath(QStringLiteral("lib/M.pretty"))).entryList({"*.kicad_mod"});
    QVERIFY(!firstFootprints.isEmpty());
    if (action == QLatin1String("save symbols")) {
        saveWithKicad(work.path(),
                      {QStringLiteral("sym"), QStringLiteral("upgrade"), QStringLiteral("--force"),
                       output + QStringLiteral("/M.kicad_sym")});
        kept.insert(QStringLiteral("M.kicad_sym"),
                    readBytes(output + QStringLiteral("/M.kicad_sym")));
    } else if (action == QLatin1String("save footprints")) {
        saveWithKicad(work.path(), {QStringLiteral("fp"), QStringLiteral("upgrade"),
                                    QStringLiteral("--force"), pretty});
        for (const QString &name : QDir(pretty).entryList({"*.kicad_mod"}))
            kept.insert(QStringLiteral("M.pretty/") + name, readBytes(pretty + '/' + name));
    } else if (action == QLatin1String("edit footprint") || action == QLatin1String("save as")) {
        const QString name = firstFootprints.first();
        QByteArray text = readBytes(pretty + '/' + name);
        const qsizetype value = text.indexOf("(fp_text value ");
        QVERIFY(value >= 0);
        const qsizetype at = value + 15;
        text.insert(text.at(at) == '"' ? at + 1 : at, "MINE_");
        const QString target = action == QLatin1String("save as")
                                   ? QStringLiteral("M.pretty/MY_COPY.kicad_mod")
                                   : QStringLiteral("M.pretty/") + name;
        QVERIFY(writeBytes(output + '/' + target, text));
        kept.insert(target, text);
    } else if (action == QLatin1String("delete library")) {
        QVERIFY(QFile::remove(output + QStringLiteral("/M.kicad_sym")) ||
                !QFileInfo::exists(output + QStringLiteral("/M.kicad_sym")));
        QVERIFY(QDir(pretty).removeRecursively());
        removed << QStringLiteral("M.kicad_sym") << QStringLiteral("M.pretty");
    } else if (action == QLatin1String("delete folder")) {
        QVERIFY(QDir(output).removeRecursively());
        removed << QString();
    } else if (action == QLatin1String("another account")) {
        const QString configDir = otherHome() + QStringLiteral("/.config/Corvane/Corvane");
        QVERIFY(QDir().mkpath(configDir));
        QVERIFY(writeBytes(configDir + QStringLiteral("/config.json"), "{}"));
        const ChildRun other = runCorvane(
            arguments(m_made.filePath(QStringLiteral("first.txt")), output), otherHome());
        QVERIFY2(other.exitCode == 0, other.standardError.constData());
    } else if (action.startsWith(QLatin1String("other namespace"))) {
        // The dead run's lock records are no longer refreshed: once they are stale, a run that
        // cannot ask for the dead run's process takes them over.
        if (noFlock) {
            const QString lock = output + QStringLiteral("/.M.corvane-lock");
            QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(lock) ||
                                         QFileInfo(lock).lastModified().msecsTo(
                                             QDateTime::currentDateTime()) > 2 * kStaleMs,
                                     60000);
        }
        QProcess later;
        later.setProcessEnvironment(environment);
        later.start(QStringLiteral("unshare"),
                    ownProcessNamespace(corvaneExecutable()) +
                        arguments(m_made.filePath(QStringLiteral("first.txt")), output));
        QVERIFY(later.waitForFinished(300000));
        QVERIFY2(later.exitStatus() == QProcess::NormalExit && later.exitCode() == 0,
                 later.readAllStandardError().constData());
    }

    const ChildRun next = nextStart == QLatin1String("convert")
                              ? runCorvane(second, home())
                              : runCorvane(kEnglishVersionStart, home());
    QVERIFY2(next.exitCode == 0, next.standardError.constData());
    QVERIFY2(!next.standardError.contains("could not be"), next.standardError.constData());
    if (nextStart == QLatin1String("version")) {
        for (auto it = kept.cbegin(); it != kept.cend(); ++it)
            QVERIFY2(readBytes(output + '/' + it.key()) == it.value(),
                     qPrintable(it.key() + QStringLiteral(" is not as the user left it")));
        for (const QString &path : removed)
            QVERIFY2(!QFileInfo::exists(output + '/' + path),
                     qPrintable(path + QStringLiteral(" came back")));
        // Killed once its journal was complete, with nothing in its way: it was finished.
        if (action == QLatin1String("nothing"))
            QCOMPARE(libraries(output), m_expected);
    }
    if (QFileInfo::exists(output + QStringLiteral("/M.kicad_sym")))
        QVERIFY2(danglingFootprints(output).isEmpty(),
                 qPrintable(danglingFootprints(output).join(' ')));

    // The next conversion into the folder goes through, and leaves the library whole.
    const ChildRun again = runCorvane(second, home());
    QVERIFY2(again.exitCode == 0, again.standardError.constData());
    checkWhole(output);
    QCOMPARE(leftovers(output), QStringList());
    QVERIFY(!QFileInfo::exists(output + QStringLiteral("/.tmp")));
}

// The disk that holds the backups fills while the run marks its commit finished: the run has
// put every library in place and says so (exit 0). The next start takes nothing back and calls
// nothing interrupted.
void TestInterruptedCommitsIntegration::successOnceReportedIsNeverTakenBack()
{
    QTemporaryDir work;
    const QString output = work.filePath(QStringLiteral("lib"));
    QVERIFY(copyMadeLibrary(output));
    CORVANE_SKIP_WITHOUT_SMALL_FILE_SYSTEMS();
    SmallFileSystem disk(1024);
    QVERIFY2(disk.isMounted(), qPrintable(disk.error()));
    const QString smallHome = disk.filePath(QStringLiteral("home"));
    const QString configDir = smallHome + QStringLiteral("/.config/Corvane/Corvane");
    QVERIFY(QDir().mkpath(configDir));
    QVERIFY(writeBytes(configDir + QStringLiteral("/config.json"), "{}"));

    const QString marker = work.filePath(QStringLiteral("paused"));
    const QString resume = work.filePath(QStringLiteral("resume"));
    QCOMPARE(::mkfifo(QFile::encodeName(resume).constData(), 0600), 0);
    QProcessEnvironment environment = consoleEnvironment(smallHome);
    environment.insert(QStringLiteral("CORVANE_TEST_PAUSE_AT"),
                       QStringLiteral("before-final-manifest"));
    environment.insert(QStringLiteral("CORVANE_TEST_PAUSE_MARKER"), marker);
    environment.insert(QStringLiteral("CORVANE_TEST_PAUSE_RESUME"), resume);
    QProcess child;
    child.setProcessEnvironment(environment);
    child.start(corvaneExecutable(),
                arguments(m_made.filePath(QStringLiteral("second.txt")), output));
    QVERIFY(child.waitForStarted(30000));
    QTRY_VERIFY2_WITH_TIMEOUT(QFileInfo::exists(marker) || child.state() == QProcess::NotRunning,
                              "never reached the end of its commit", 180000);
    QVERIFY2(QFileInfo::exists(marker), child.readAllStandardError().constData());
    // The disk is full now; the run goes on.
    QVERIFY(disk.fill());
    {
        QFile fifo(resume);
        QVERIFY(fifo.open(QIODevice::WriteOnly));
    }
    QVERIFY(child.waitForFinished(180000));
    const QByteArray said = child.readAllStandardOutput();
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QVERIFY2(child.exitCode() == 0, child.readAllStandardError().constData());
    QVERIFY2(said.contains("2 succeeded, 0 failed"), said.constData());
    QCOMPARE(libraries(output), m_expected);

    QVERIFY(disk.empty());
    const ChildRun next = runCorvane(kEnglishVersionStart, smallHome);
    QCOMPARE(next.exitCode, 0);
    QVERIFY2(!next.standardError.contains("interrupted"), next.standardError.constData());
    QCOMPARE(libraries(output), m_expected);
    const ChildRun again =
        runCorvane(arguments(m_made.filePath(QStringLiteral("second.txt")), output), smallHome);
    QVERIFY2(again.exitCode == 0, again.standardError.constData());
    QCOMPARE(libraries(output), m_expected);
    // Nothing of the runs is left but the backups kept beside the output (the backups folder
    // is on another file system), which go in three days.
    QStringList left = leftovers(output);
    left = left.filter(QRegularExpression(QStringLiteral("^(?!corvane-backup-)")));
    QCOMPARE(left, QStringList());
}

void TestInterruptedCommitsIntegration::killSecondRunAt(const QString &work, const QString &output,
                                                        const QString &point,
                                                        const QProcessEnvironment &environment,
                                                        bool ownNamespace)
{
    killRunAt(work, arguments(work + QStringLiteral("/second.txt"), output), point, environment,
              ownNamespace);
}

void TestInterruptedCommitsIntegration::checkWhole(const QString &output)
{
    QVERIFY2(danglingFootprints(output).isEmpty(),
             qPrintable(danglingFootprints(output).join(' ')));
    QString log;
    QVERIFY2(kicadLibrarySvgCount(output, QStringLiteral("M"), &log) > 0, qPrintable(log));
}

// Run A is killed after its first library went in; run B, numbered from 1 in its own process
// namespace as A was, converts the same parts. A's process id is B's own: B must still see that
// A is dead, finish it first, and commit; the next start must leave B's libraries alone.
void TestInterruptedCommitsIntegration::laterRunInItsOwnProcessNamespaceKeepsItsWork()
{
    CORVANE_SKIP_WITHOUT_PROCESS_NAMESPACES();
    QTemporaryDir work;
    const QString output = work.filePath(QStringLiteral("lib"));
    QMap<QString, QByteArray> expected;
    makeLibraries(work.path(), output, &expected);
    if (QTest::currentTestFailed())
        return;
    const QProcessEnvironment environment = consoleEnvironment(home());
    killSecondRunAt(work.path(), output, QStringLiteral("promoted:1"), environment, true);
    if (QTest::currentTestFailed())
        return;

    QProcess later;
    later.setProcessEnvironment(environment);
    later.start(QStringLiteral("unshare"),
                ownProcessNamespace(corvaneExecutable()) +
                    arguments(work.filePath(QStringLiteral("second.txt")), output));
    QVERIFY(later.waitForFinished(300000));
    const QByteArray laterErr = later.readAllStandardError();
    QCOMPARE(later.exitStatus(), QProcess::NormalExit);
    QVERIFY2(later.exitCode() == 0, laterErr.constData());
    QCOMPARE(libraries(output), expected);

    const ChildRun next = runCorvane(kEnglishVersionStart, home());
    QCOMPARE(next.exitCode, 0);
    QVERIFY2(!next.standardError.contains("could not be undone"), next.standardError.constData());
    QCOMPARE(libraries(output), expected);
    QCOMPARE(leftovers(output), QStringList());
    checkWhole(output);
}

// Where flock fails below the output folder (as on NFS without a lock manager), a killed
// commit is still found dead, finished and reported by the next start of any kind, which
// leaves nothing of it; the next conversion then goes through.
void TestInterruptedCommitsIntegration::killedCommitIsFinishedWithoutAdvisoryLocks()
{
    QTemporaryDir work;
    const QString output = work.filePath(QStringLiteral("lib"));
    QMap<QString, QByteArray> expected;
    makeLibraries(work.path(), output, &expected);
    if (QTest::currentTestFailed())
        return;
    const QMap<QString, QByteArray> before = libraries(output);
    QProcessEnvironment environment = consoleEnvironment(home());
    environment.insert(QStringLiteral("LD_PRELOAD"),
                       preloadable(QStringLiteral(CORVANE_NO_ADVISORY_LOCKS)));
    environment.insert(QStringLiteral("CORVANE_TEST_NO_FLOCK_BELOW"),
                       QFileInfo(output).absoluteFilePath());
    killSecondRunAt(work.path(), output, QStringLiteral("promoted:1"), environment, false);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(libraries(output) != before);

    ProgramRun start;
    start.program = corvaneExecutable();
    start.arguments = kEnglishVersionStart;
    start.environment = environment;
    const ChildRun next = runProgram(start);
    QCOMPARE(next.exitCode, 0);
    QVERIFY2(next.standardError.contains("was interrupted; it was finished"),
             next.standardError.constData());
    QCOMPARE(libraries(output), expected);
    QCOMPARE(leftovers(output), QStringList());

    ProgramRun again = start;
    again.arguments = arguments(work.filePath(QStringLiteral("second.txt")), output);
    const ChildRun converted = runProgram(again);
    QVERIFY2(converted.exitCode == 0, converted.standardError.constData());
    QCOMPARE(libraries(output), expected);
    QCOMPARE(leftovers(output), QStringList());
    checkWhole(output);
}

void TestInterruptedCommitsIntegration::userToolSavesTheSymbolLibraryBeforeTheNextStart_data()
{
    QTest::addColumn<QString>("point");
    QTest::addRow("before anything moved") << "manifest-written";
    QTest::addRow("after the first library went in") << "promoted:1";
    QTest::addRow("after the second library went in") << "promoted:2";
    QTest::addRow("before the commit was recorded") << "before-final-manifest";
}

// The user's tool saves the symbol library between the kill and the next start (kicad-cli
// re-saves it without an edit): the next start keeps that file, and must not leave a symbol
// naming a footprint that no library holds, nor say that the libraries are as before.
void TestInterruptedCommitsIntegration::userToolSavesTheSymbolLibraryBeforeTheNextStart()
{
    QFETCH(QString, point);
    QTemporaryDir work;
    const QString output = work.filePath(QStringLiteral("lib"));
    QMap<QString, QByteArray> expected;
    makeLibraries(work.path(), output, &expected);
    if (QTest::currentTestFailed())
        return;
    killSecondRunAt(work.path(), output, point, consoleEnvironment(home()), false);
    if (QTest::currentTestFailed())
        return;

    ProgramRun save;
    save.program = QStringLiteral("kicad-cli");
    save.arguments = {QStringLiteral("sym"), QStringLiteral("upgrade"), QStringLiteral("--force"),
                      output + QStringLiteral("/M.kicad_sym")};
    save.environment =
        Test::kicadCliEnvironment(consoleEnvironment(work.filePath(QStringLiteral("kicad-home"))));
    const ChildRun saved = runProgram(save);
    QVERIFY2(saved.exitCode == 0, saved.standardError.constData());
    const QByteArray savedSymbols = readBytes(output + QStringLiteral("/M.kicad_sym"));

    const ChildRun next = runCorvane(kEnglishVersionStart, home());
    QCOMPARE(next.exitCode, 0);
    // The user's file is kept as the tool saved it.
    QCOMPARE(readBytes(output + QStringLiteral("/M.kicad_sym")), savedSymbols);
    QVERIFY2(!next.standardError.contains("could not be"), next.standardError.constData());
    checkWhole(output);
    QCOMPARE(leftovers(output), QStringList());
    // A later start has nothing more to say.
    const ChildRun quiet = runCorvane(kEnglishVersionStart, home());
    QVERIFY2(!quiet.standardError.contains("interrupted"), quiet.standardError.constData());
}

// A start that finishes a killed commit is itself killed on its way: the next start finishes
// the rest, and tells the user what happened, once.
void TestInterruptedCommitsIntegration::killedRecoveryIsStillReported()
{
    QTemporaryDir work;
    const QString output = work.filePath(QStringLiteral("lib"));
    QMap<QString, QByteArray> expected;
    makeLibraries(work.path(), output, &expected);
    if (QTest::currentTestFailed())
        return;
    const QProcessEnvironment environment = consoleEnvironment(home());
    killSecondRunAt(work.path(), output, QStringLiteral("promoted:1"), environment, false);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(unfinishedEntries(output) >= 2);
    // The start that finishes the run is killed once it has finished one entry.
    killRunAt(work.path(), {QStringLiteral("--version")}, QStringLiteral("recovered-entry:1"),
              environment, false);
    if (QTest::currentTestFailed())
        return;

    const ChildRun next = runCorvane(kEnglishVersionStart, home());
    QCOMPARE(next.exitCode, 0);
    QVERIFY2(next.standardError.contains("was interrupted; it was finished"),
             next.standardError.constData());
    QCOMPARE(libraries(output), expected);
    QCOMPARE(leftovers(output), QStringList());
    const ChildRun quiet = runCorvane(kEnglishVersionStart, home());
    QVERIFY2(!quiet.standardError.contains("interrupted"), quiet.standardError.constData());
    checkWhole(output);
}

void TestInterruptedCommitsIntegration::userToolSavesTheFootprintLibraryBeforeTheNextStart_data()
{
    QTest::addColumn<QString>("point");
    QTest::addRow("after the first library went in") << "promoted:1";
    QTest::addRow("after the second library went in") << "promoted:2";
    QTest::addRow("before the commit was recorded") << "before-final-manifest";
}

// The same with 3D models: a run that adds a part with its model is killed in its commit, and
// the user's tool saves the footprint library before the next start. No footprint may name a
// model that recovery removed, and no symbol a footprint.
void TestInterruptedCommitsIntegration::userToolSavesTheFootprintLibraryBeforeTheNextStart()
{
    QFETCH(QString, point);
    QTemporaryDir work;
    const QString output = work.filePath(QStringLiteral("lib"));
    QVERIFY(writeList(work.filePath(QStringLiteral("first.txt")), kFirstParts));
    const ChildRun first =
        runCorvane(arguments(work.filePath(QStringLiteral("first.txt")), output), home());
    QVERIFY2(first.exitCode == 0, first.standardError.constData());
    // The first run was made without models: its footprints name models it never wrote.
    const QStringList namedBefore = missingModels(output);
    QVERIFY(writeList(work.filePath(QStringLiteral("model.txt")), {kModelPart}));
    killRunAt(work.path(),
              arguments(work.filePath(QStringLiteral("model.txt")), output)
                  << QStringLiteral("--3d-model"),
              point, consoleEnvironment(home()), false);
    if (QTest::currentTestFailed())
        return;

    ProgramRun save;
    save.program = QStringLiteral("kicad-cli");
    save.arguments = {QStringLiteral("fp"), QStringLiteral("upgrade"), QStringLiteral("--force"),
                      output + QStringLiteral("/M.pretty")};
    save.environment =
        Test::kicadCliEnvironment(consoleEnvironment(work.filePath(QStringLiteral("kicad-home"))));
    const ChildRun saved = runProgram(save);
    QVERIFY2(saved.exitCode == 0, saved.standardError.constData());

    const ChildRun next = runCorvane(kEnglishVersionStart, home());
    QCOMPARE(next.exitCode, 0);
    QVERIFY2(!next.standardError.contains("could not be"), next.standardError.constData());
    QStringList missing = missingModels(output);
    for (const QString &before : namedBefore)
        missing.removeAll(before);
    QVERIFY2(missing.isEmpty(), qPrintable(missing.join(' ')));
    checkWhole(output);
    QCOMPARE(leftovers(output), QStringList());
}

void TestInterruptedCommitsIntegration::userChangeToAReplacedFolderLibraryWins_data()
{
    QTest::addColumn<QString>("fileSystem"); // of the output: "exfat", or "disk" (the test's)
    QTest::addColumn<QString>("action");     // what the user did after the kill
    // On exFAT a file's change time is its modification time, which these set back.
    QTest::addRow("exFAT, a package file restored with cp -p") << "exfat"
                                                               << "cp -p";
    QTest::addRow("exFAT, a package file edited, then touch -d") << "exfat"
                                                                 << "touch -d";
    QTest::addRow("exFAT, a package folder moved in") << "exfat"
                                                      << "move in";
    // On any file system: the clock was set back an hour after the kill, then the user edited.
    QTest::addRow("disk, the clock set back, then an edit") << "disk"
                                                            << "clock back";
}

// A LibrePCB library (a folder the run replaces whole) whose run is killed once its journal is
// written; then the user changes the old library in a way that leaves its times as they were,
// or that the file system stamps with times from before the kill. The next start leaves the
// user's library as they left it and names it, keeping the run's version; the library stays
// sound, the next conversion goes through.
void TestInterruptedCommitsIntegration::userChangeToAReplacedFolderLibraryWins()
{
    QFETCH(QString, fileSystem);
    QFETCH(QString, action);
    QTemporaryDir work;
    QString output = work.filePath(QStringLiteral("lib"));
    std::unique_ptr<SmallFileSystem> exfat;
    if (fileSystem == QLatin1String("exfat")) {
        if (::geteuid() != 0)
            QSKIP("an exFAT file system is mounted only by root, in the test's own namespace");
        exfat = std::make_unique<SmallFileSystem>(16384, SmallFileSystem::Kind::Exfat);
        if (!exfat->isMounted())
            CORVANE_SKIP_OUTSIDE_CI(QStringLiteral("no exFAT file system here: ") + exfat->error());
        output = exfat->filePath(QStringLiteral("lib"));
    } else if (!FileSystemClock::keepsChangeTimesAt(work.path())) {
        QSKIP("the test's folder is on a file system whose change times can be set");
    }
    const QString firstList = work.filePath(QStringLiteral("first.txt"));
    const QString secondList = work.filePath(QStringLiteral("second.txt"));
    QVERIFY(writeList(firstList, kFirstParts));
    QVERIFY(writeList(secondList, kSecondParts));
    const ChildRun first = runCorvane(librePcbArguments(firstList, output), home());
    QVERIFY2(first.exitCode == 0, first.standardError.constData());
    const QString library = output + QStringLiteral("/M.lplib");
    const QStringList packages =
        QDir(library + QStringLiteral("/pkg")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    QVERIFY(!packages.isEmpty());
    const QString package =
        library + QStringLiteral("/pkg/") + packages.first() + QStringLiteral("/package.lp");
    // Another library of the user's on the same file system, made before the kill (any later
    // start finishes the run).
    const QString other = QFileInfo(output).path() + QStringLiteral("/other");
    if (action == QLatin1String("move in")) {
        const ChildRun made = runCorvane(librePcbArguments(secondList, other), home());
        QVERIFY2(made.exitCode == 0, made.standardError.constData());
    }
    killRunAt(work.path(), librePcbArguments(secondList, output),
              QStringLiteral("manifest-written"), consoleEnvironment(home()), false);
    if (QTest::currentTestFailed())
        return;

    const auto edited = [&package](const char *description) {
        QByteArray text = readBytes(package);
        text.replace("(description \"\" )", "(description \"" + QByteArray(description) + "\" )");
        return text;
    };
    if (action == QLatin1String("cp -p")) {
        // The user's own copy of the file from before, with its time.
        const QString saved = work.filePath(QStringLiteral("package.lp"));
        QVERIFY(writeBytes(saved, edited("restored")));
        runTool(QStringLiteral("touch"), {QStringLiteral("-d"), touchTimeOf(package), saved});
        runTool(QStringLiteral("cp"), {QStringLiteral("-p"), saved, package});
    } else if (action == QLatin1String("touch -d")) {
        const QString before = touchTimeOf(package);
        QVERIFY(writeBytes(package, edited("mine")));
        runTool(QStringLiteral("touch"), {QStringLiteral("-d"), before, package});
    } else if (action == QLatin1String("move in")) {
        // A package of another library of the user's, moved in (a rename: it keeps its times,
        // and exFAT leaves the time of the folder it goes into as it was).
        const QString otherPackages = other + QStringLiteral("/M.lplib/pkg");
        const QStringList theirs = QDir(otherPackages).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        QVERIFY(!theirs.isEmpty());
        QVERIFY(!packages.contains(theirs.first()));
        runTool(QStringLiteral("mv"),
                {otherPackages + '/' + theirs.first(), library + QStringLiteral("/pkg/")});
    } else if (action == QLatin1String("clock back")) {
        QVERIFY(moveSinceTimesAhead(output, 3600) > 0);
        QVERIFY(writeBytes(package, edited("mine")));
    }
    const QMap<QString, QByteArray> users = snapshotTree(library);

    const ChildRun next = runCorvane(kEnglishVersionStart, home());
    QCOMPARE(next.exitCode, 0);
    QCOMPARE(snapshotTree(library), users);
    QVERIFY2(next.standardError.contains(QDir::toNativeSeparators(library).toUtf8()),
             next.standardError.constData());
    QVERIFY2(!next.standardError.contains("could not be"), next.standardError.constData());
    // The run's version is kept (beside the output where the backups folder is on another file
    // system), whole.
    const QStringList kept = keptRunVersions(output, home());
    QCOMPARE(kept.size(), 1);
    QVERIFY2(next.standardError.contains(QDir::toNativeSeparators(kept.first()).toUtf8()),
             next.standardError.constData());
    QVERIFY(snapshotTree(kept.first()) != users);
    QVERIFY2(checkLibrePcbLibrary(kept.first()).isEmpty(), qPrintable(kept.first()));
    const QStringList faults = checkLibrePcbLibrary(library);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
    const ChildRun quiet = runCorvane(kEnglishVersionStart, home());
    QVERIFY2(!quiet.standardError.contains(QDir::toNativeSeparators(library).toUtf8()),
             quiet.standardError.constData());
    QCOMPARE(snapshotTree(library), users);

    // The next conversion into the folder goes through and leaves a sound library.
    const ChildRun again = runCorvane(librePcbArguments(secondList, output), home());
    QVERIFY2(again.exitCode == 0, again.standardError.constData());
    const QStringList after = checkLibrePcbLibrary(library);
    QVERIFY2(after.isEmpty(), qPrintable(after.join('\n')));
}

void TestInterruptedCommitsIntegration::startWithAWrongClockKeepsNewBackups_data()
{
    QTest::addColumn<int>("days"); // how far the pruning start's clock is off (ahead > 0)
    QTest::addRow("the start's clock 10 days ahead") << 10;
    QTest::addRow("the start's clock 10 days behind") << -10;
}

// Three conversions a minute apart each replace the LibrePCB library, so three backup sets keep
// its earlier versions. A start whose clock is wrong prunes none of them: they were made minutes
// before it, whatever its clock reads. Sets still go once three newer ones of the library exist.
void TestInterruptedCommitsIntegration::startWithAWrongClockKeepsNewBackups()
{
    QFETCH(int, days);
    QTemporaryDir work;
    const QString output = work.filePath(QStringLiteral("lib"));
    const QString ownHome = work.filePath(QStringLiteral("home"));
    QVERIFY(QDir().mkpath(ownHome + QStringLiteral("/.config/Corvane/Corvane")));
    QVERIFY(writeBytes(ownHome + QStringLiteral("/.config/Corvane/Corvane/config.json"), "{}"));
    const QString list = work.filePath(QStringLiteral("first.txt"));
    QVERIFY(writeList(list, kFirstParts));
    const auto convert = [&] {
        const ChildRun run = runCorvane(librePcbArguments(list, output), ownHome);
        QVERIFY2(run.exitCode == 0, run.standardError.constData());
    };
    for (int i = 0; i < 4; ++i) {
        convert();
        if (QTest::currentTestFailed())
            return;
    }
    const QStringList sets = backupSetsOf(ownHome);
    QCOMPARE(sets.size(), 3);

    ProgramRun start;
    start.program = corvaneExecutable();
    start.arguments = {QStringLiteral("--version")};
    start.environment = consoleEnvironment(ownHome);
    start.environment.insert(QStringLiteral("LD_PRELOAD"),
                             preloadable(QStringLiteral(CORVANE_WRONG_CLOCK)));
    start.environment.insert(QStringLiteral("CORVANE_TEST_CLOCK_OFFSET_S"),
                             QString::number(qint64(days) * 24 * 3600));
    const ChildRun wrong = runProgram(start);
    QCOMPARE(wrong.exitCode, 0);
    QCOMPARE(backupSetsOf(ownHome), sets);

    // One more: the oldest set has three newer ones of the library now, and goes.
    convert();
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(backupSetsOf(ownHome).size(), 4);
    const ChildRun pruning = runProgram(start);
    QCOMPARE(pruning.exitCode, 0);
    const QStringList left = backupSetsOf(ownHome);
    QCOMPARE(left.size(), 3);
    QVERIFY(!left.contains(sets.first()));
    QVERIFY(left.contains(sets.at(1)) && left.contains(sets.at(2)));
}

void TestInterruptedCommitsIntegration::checkLinks(const QString &output, bool pads,
                                                   const QStringList &modelsNamedBefore)
{
    if (pads) {
        // A library without its part types or its decals names nothing: each is there.
        const QStringList missing = LibraryUnitLinks::missingFiles(QStringLiteral("pads"), output);
        QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("not there: ") + missing.join(' ')));
        QVERIFY2(LibraryUnitLinks::danglingDecals(output).isEmpty(),
                 qPrintable(LibraryUnitLinks::danglingDecals(output).join(' ')));
        return;
    }
    QVERIFY2(danglingFootprints(output).isEmpty(),
             qPrintable(danglingFootprints(output).join(' ')));
    QStringList missing = missingModels(output);
    for (const QString &before : modelsNamedBefore)
        missing.removeAll(before);
    QVERIFY2(missing.isEmpty(), qPrintable(missing.join(' ')));
}

void TestInterruptedCommitsIntegration::readOnlyFolderAtTheRecoveringStart_data()
{
    QTest::addColumn<bool>("pads"); // PADS, else KiCad with the parts' 3D models
    QTest::addColumn<QString>("point");
    QTest::addRow("KiCad and 3D, before anything moved") << false << "manifest-written";
    QTest::addRow("KiCad and 3D, after the model went in") << false << "promoted:1";
    QTest::addRow("KiCad and 3D, after the symbol library's swap") << false << "exchanged:1";
    QTest::addRow("PADS, before anything moved") << true << "manifest-written";
}

// A run that adds a part is killed in its commit; at the next start its footprint folder (KiCad,
// a part with its 3D model) or decal folder (PADS) is read-only (a read-only mount). The start
// puts in place what it can, leaves everything that names what waits as it was, and says so
// once, in the default language, with no log line beside it; no file names what is missing.
// Once the folder can be written again, the next start finishes the rest: the libraries are
// what the run, uninterrupted, makes.
void TestInterruptedCommitsIntegration::readOnlyFolderAtTheRecoveringStart()
{
    QFETCH(bool, pads);
    QFETCH(QString, point);
    // Under root a read-only folder is a read-only mount, in the program's own mount namespace.
    if (::geteuid() == 0)
        CORVANE_SKIP_WITHOUT_SMALL_FILE_SYSTEMS();
    QTemporaryDir work;
    const QString output = work.filePath(QStringLiteral("lib"));
    const QString reference = work.filePath(QStringLiteral("reference"));
    const QStringList target =
        pads ? QStringList{QStringLiteral("--target-format"), QStringLiteral("pads")}
             : QStringList();
    const QStringList firstParts = pads ? QStringList{kFirstParts.first()} : kFirstParts;
    // PADS writes the part whose footprint it can; the KiCad run adds a part with its model.
    const QStringList secondParts =
        pads ? QStringList{kSecondParts.first()} : QStringList{kModelPart};
    const QStringList secondMore = pads ? target : QStringList{QStringLiteral("--3d-model")};
    for (const QString &folder : {output, reference}) {
        const ChildRun first = runCorvane(
            conversion(work.path(), QStringLiteral("first"), firstParts, folder, target), home());
        QVERIFY2(first.exitCode == 0, first.standardError.constData());
    }
    const ChildRun uninterrupted = runCorvane(
        conversion(work.path(), QStringLiteral("second"), secondParts, reference, secondMore),
        home());
    QVERIFY2(uninterrupted.exitCode == 0, uninterrupted.standardError.constData());
    killRunAt(work.path(),
              conversion(work.path(), QStringLiteral("second"), secondParts, output, secondMore),
              point, consoleEnvironment(home()), false);
    if (QTest::currentTestFailed())
        return;
    const QString symbols =
        output + (pads ? QStringLiteral("/M_PADS.p") : QStringLiteral("/M.kicad_sym"));
    const bool waits = point != QLatin1String("exchanged:1");
    // The first run was made without models: its footprints name models it never wrote.
    const QStringList namedBefore = missingModels(reference);
    {
        ReadOnlyFolder readOnly(output +
                                (pads ? QStringLiteral("/M_PADS") : QStringLiteral("/M.pretty")));
        QVERIFY2(readOnly.isReadOnly(), qPrintable(readOnly.error()));
        const ChildRun start = runCorvane({QStringLiteral("--version")}, home());
        QCOMPARE(start.exitCode, 0);
        // One line, in Chinese, the default language; no log line beside it.
        const QStringList said = errorLines(start.standardError);
        QVERIFY2(said.size() == 1 && said.first().startsWith(QStringLiteral("转换到 ")),
                 start.standardError.constData());
        if (waits) {
            QVERIFY2(said.first().contains(QStringLiteral("暂时无法放入")) &&
                         said.first().contains(QDir::toNativeSeparators(symbols)),
                     start.standardError.constData());
        }
        checkLinks(output, pads, namedBefore);
        // While the folder stays read-only, a later start has nothing new to say.
        const ChildRun quiet = runCorvane({QStringLiteral("--version")}, home());
        QCOMPARE(quiet.exitCode, 0);
        QVERIFY2(errorLines(quiet.standardError).isEmpty(), quiet.standardError.constData());
        checkLinks(output, pads, namedBefore);
    }

    // Writable again: the next start finishes the rest, and says so.
    const ChildRun finishing = runCorvane(kEnglishVersionStart, home());
    QCOMPARE(finishing.exitCode, 0);
    QVERIFY2(waits == finishing.standardError.contains("was interrupted; it was finished"),
             finishing.standardError.constData());
    checkLinks(output, pads, namedBefore);
    if (pads) {
        // Its files carry the time they were written: the same files, each naming the same.
        QCOMPARE(outputFiles(output).keys(), outputFiles(reference).keys());
        QCOMPARE(LibraryUnitLinks::danglingDecals(reference), QStringList());
    } else {
        QCOMPARE(outputFiles(output), outputFiles(reference));
        checkWhole(output);
    }
    QCOMPARE(leftovers(output), QStringList());
    const ChildRun quiet = runCorvane(kEnglishVersionStart, home());
    QVERIFY2(!quiet.standardError.contains("interrupted"), quiet.standardError.constData());
}

void TestInterruptedCommitsIntegration::userChangesOneFileOfAFolderLibrary_data()
{
    QTest::addColumn<bool>("pads");
    QTest::addRow("KiCad, a footprint the run wrote again unchanged") << false;
    QTest::addRow("PADS, one decal") << true;
}

// A run is killed before anything of its commit moved, and the user saves one file of a
// footprint library it writes: a footprint of the ".pretty" that the run wrote again unchanged
// (KiCad), or one decal of the decal folder the run replaces (PADS). The next start keeps the
// user's file, names it, and leaves the symbol library (the part types) that names the
// footprints as it was, naming it and where the run's version is kept: no file names what is
// missing.
void TestInterruptedCommitsIntegration::userChangesOneFileOfAFolderLibrary()
{
    QFETCH(bool, pads);
    QTemporaryDir work;
    const QString output = work.filePath(QStringLiteral("lib"));
    const QStringList target =
        pads ? QStringList{QStringLiteral("--target-format"), QStringLiteral("pads")}
             : QStringList();
    const ChildRun first = runCorvane(
        conversion(work.path(), QStringLiteral("first"), kFirstParts, output, target), home());
    QVERIFY2(first.exitCode == 0, first.standardError.constData());
    // KiCad: the same parts again and one more; PADS rewrites its library whole.
    const QStringList secondParts =
        pads ? QStringList{kSecondParts.first()} : kFirstParts + QStringList{kSecondParts.first()};
    const QString naming =
        output + (pads ? QStringLiteral("/M_PADS.p") : QStringLiteral("/M.kicad_sym"));
    const QByteArray namingBefore = readBytes(naming);
    killRunAt(work.path(),
              conversion(work.path(), QStringLiteral("second"), secondParts, output, target),
              QStringLiteral("manifest-written"), consoleEnvironment(home()), false);
    if (QTest::currentTestFailed())
        return;

    const QString folder =
        output + (pads ? QStringLiteral("/M_PADS") : QStringLiteral("/M.pretty"));
    const QString edited =
        folder + QLatin1Char('/') +
        QDir(folder)
            .entryList({pads ? QStringLiteral("*.d") : QStringLiteral("*.kicad_mod")}, QDir::Files,
                       QDir::Name)
            .first();
    // The user's edit: the footprint's value, the decal's time stamp.
    QByteArray text = readBytes(edited);
    const QByteArray before = text;
    if (pads) {
        static const QRegularExpression stamp(QStringLiteral("TIMESTAMP [0-9.]+"));
        text = QString::fromUtf8(text)
                   .replace(stamp, QStringLiteral("TIMESTAMP 2001.01.01.00.00.00"))
                   .toUtf8();
    } else {
        text.replace("(fp_text value \"", "(fp_text value \"MINE_");
    }
    QVERIFY(text != before);
    QVERIFY(writeBytes(edited, text));

    const ChildRun next = runCorvane(kEnglishVersionStart, home());
    QCOMPARE(next.exitCode, 0);
    const QString said = QString::fromUtf8(next.standardError);
    QCOMPARE(readBytes(edited), text);
    QCOMPARE(readBytes(naming), namingBefore);
    const QString changed = QDir::toNativeSeparators(pads ? folder : edited);
    QVERIFY2(said.contains(QStringLiteral("Left as you had them, because they changed after the "
                                          "interruption: ") +
                           changed),
             qPrintable(said));
    const QString withheld =
        QStringLiteral("because they name what was not put in place: ") +
        QDir::toNativeSeparators(pads ? output + QStringLiteral("/M_PADS.c") : naming);
    QVERIFY2(said.contains(withheld), qPrintable(said));
    // The run's version of what was left is kept where the notice says.
    static const QRegularExpression kept(
        QStringLiteral(R"(kept for three days in (/.+?)(?=\)|;|, /|\. |\.$|$))"));
    for (auto it = kept.globalMatch(said); it.hasNext();) {
        QString path = it.next().captured(1);
        // The end of its sentence.
        if (path.endsWith(QLatin1Char('.')))
            path.chop(1);
        QVERIFY2(QFileInfo::exists(path), qPrintable(path));
    }
    checkLinks(output, pads, missingModels(output)); // no 3D model in this run
    if (!pads)
        checkWhole(output);
    QCOMPARE(leftovers(output), QStringList());
    const ChildRun quiet = runCorvane(kEnglishVersionStart, home());
    QVERIFY2(!quiet.standardError.contains("interrupted"), quiet.standardError.constData());
}

QString TestInterruptedCommitsIntegration::madeLibraryOf(const QString &target)
{
    std::shared_ptr<QTemporaryDir> &made = m_madeOf[target];
    if (!made) {
        made = std::make_shared<QTemporaryDir>();
        // A P-CAD symbol cannot hold the shapes of the first part's.
        const QStringList parts =
            target == QLatin1String("pcad") ? QStringList{kFirstParts.at(1)} : kFirstParts;
        const ChildRun first = runCorvane(conversion(made->path(), QStringLiteral("first"), parts,
                                                     made->filePath(QStringLiteral("lib")),
                                                     {QStringLiteral("--target-format"), target}),
                                          home());
        if (first.exitCode != 0) {
            qWarning("%s", first.standardError.constData());
            made.reset();
            return QString();
        }
    }
    return made->filePath(QStringLiteral("lib"));
}

void TestInterruptedCommitsIntegration::libraryOfSeveralFilesIsTheRunsOrTheUsers_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QStringList>("files"); // of the library, what names the others last
    QTest::addColumn<int>("changed");       // the file the user changes
    QTest::addColumn<QString>("point");     // where the run is killed
    QTest::addColumn<bool>("exfat");        // the output on exFAT (no exchange), else the disk
    const QList<std::pair<QString, QStringList>> targets{
        {"pads", {"M_PADS", "M_PADS.c", "M_PADS.p"}},
        {"altium", {"M.PcbLib", "M.SchLib"}},
        {"pcad", {"M.lia", "M_PCAD_SCH.lia"}},
        {"xpedition", {"M_Footprints.zip", "M_Symbols.zip"}}};
    for (const auto &[target, files] : targets) {
        for (int i = 0; i < files.size(); ++i) {
            // Before anything moved; once the first file (the footprints) was exchanged; once
            // it was moved in by renames, on a file system without an exchange.
            for (const auto &[point, exfat] : {std::pair{QStringLiteral("manifest-written"), false},
                                               std::pair{QStringLiteral("exchanged:1"), false},
                                               std::pair{QStringLiteral("promoted:1"), true}}) {
                QTest::addRow("%s, %s changed, %s%s", qPrintable(target), qPrintable(files.at(i)),
                              qPrintable(point), exfat ? ", exFAT" : "")
                    << target << files << i << point << exfat;
            }
        }
    }
}

// A run replaces a library of several files that name each other (PADS decals, CAE decals and
// part types; Altium footprints and symbols; P-CAD patterns and components; Xpedition cells and
// symbols) and is killed in its commit; then the user changes one of its files. The next start
// leaves the library the run's whole or the user's whole: a change to a file the run had not
// put in place yet keeps every file as it was before the run (one the run had put in place
// goes back), a change to one the run had put in place takes the rest of the run's library.
// The user's change is kept, the notice names each file left as it was and where the run's
// version of it is kept, and no file names what the library beside it lacks.
void TestInterruptedCommitsIntegration::libraryOfSeveralFilesIsTheRunsOrTheUsers()
{
    QFETCH(QString, target);
    QFETCH(QStringList, files);
    QFETCH(int, changed);
    QFETCH(QString, point);
    QFETCH(bool, exfat);
    if (target == QLatin1String("altium"))
        REQUIRE_COMPOUND_READERS();
    QTemporaryDir work;
    QString output = work.filePath(QStringLiteral("lib"));
    std::unique_ptr<SmallFileSystem> small;
    if (exfat) {
        if (::geteuid() != 0)
            QSKIP("an exFAT file system is mounted only by root, in the test's own namespace");
        small = std::make_unique<SmallFileSystem>(65536, SmallFileSystem::Kind::Exfat);
        if (!small->isMounted())
            CORVANE_SKIP_OUTSIDE_CI(QStringLiteral("no exFAT file system here: ") + small->error());
        output = small->filePath(QStringLiteral("lib"));
    }
    const QString made = madeLibraryOf(target);
    QVERIFY2(!made.isEmpty(), "the first conversion failed");
    const QMap<QString, QByteArray> first = snapshotTree(made);
    for (auto it = first.cbegin(); it != first.cend(); ++it) {
        if (!it.key().endsWith(QLatin1Char('/')))
            QVERIFY(writeBytes(output + QLatin1Char('/') + it.key(), it.value()));
    }
    const auto contentOf = [&output](const QString &file) {
        const QString path = output + QLatin1Char('/') + file;
        return QFileInfo(path).isDir() ? snapshotTree(path)
                                       : QMap<QString, QByteArray>{{file, readBytes(path)}};
    };
    QMap<QString, QMap<QString, QByteArray>> before;
    for (const QString &file : files)
        before.insert(file, contentOf(file));
    // Other parts: the run's library lacks the footprints the old one's symbols name.
    killRunAt(work.path(),
              conversion(work.path(), QStringLiteral("second"), {kSecondParts.first()}, output,
                         {QStringLiteral("--target-format"), target}),
              point, consoleEnvironment(home()), false);
    if (QTest::currentTestFailed())
        return;

    // The user's change: a decal's time stamp (a decal folder), a line added (a text file), a
    // byte added (an archive).
    const QString changedFile = files.at(changed);
    const QString changedPath = output + QLatin1Char('/') + changedFile;
    QString edited = changedPath;
    if (QFileInfo(changedPath).isDir()) {
        edited +=
            QLatin1Char('/') +
            QDir(changedPath).entryList({QStringLiteral("*.d")}, QDir::Files, QDir::Name).first();
        static const QRegularExpression stamp(QStringLiteral("TIMESTAMP [0-9.]+"));
        QVERIFY(
            writeBytes(edited, QString::fromUtf8(readBytes(edited))
                                   .replace(stamp, QStringLiteral("TIMESTAMP 2001.01.01.00.00.00"))
                                   .toUtf8()));
    } else {
        QVERIFY(writeBytes(edited, readBytes(edited) + "\n"));
    }
    const QMap<QString, QByteArray> users = contentOf(changedFile);
    // The run had put the changed file in place: the user worked on the run's library.
    const bool runs = changed == 0 && point != QLatin1String("manifest-written");

    const ChildRun next = runCorvane(kEnglishVersionStart, home());
    QCOMPARE(next.exitCode, 0);
    const QString said = QString::fromUtf8(next.standardError);
    QCOMPARE(contentOf(changedFile), users);
    // No file names what the library beside it lacks, and none is missing (one that is not
    // there names nothing).
    const QStringList missing = LibraryUnitLinks::missingFiles(target, output);
    QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("not there: ") + missing.join(' ')));
    if (target == QLatin1String("pads"))
        QVERIFY2(LibraryUnitLinks::danglingDecals(output).isEmpty(),
                 qPrintable(LibraryUnitLinks::danglingDecals(output).join(' ')));
    else if (target == QLatin1String("altium"))
        QVERIFY2(LibraryUnitLinks::danglingAltiumFootprints(output).isEmpty(),
                 qPrintable(LibraryUnitLinks::danglingAltiumFootprints(output).join(' ')));
    else if (target == QLatin1String("pcad"))
        QVERIFY2(LibraryUnitLinks::danglingPatterns(output).isEmpty(),
                 qPrintable(LibraryUnitLinks::danglingPatterns(output).join(' ')));
    QVERIFY2(said.contains(QStringLiteral("Left as you had them, because they changed after the "
                                          "interruption: ") +
                           QDir::toNativeSeparators(changedPath)),
             qPrintable(said));
    for (const QString &file : files) {
        if (file == changedFile)
            continue;
        if (runs) {
            QVERIFY2(contentOf(file) != before.value(file), qPrintable(file));
        } else {
            QVERIFY2(contentOf(file) == before.value(file), qPrintable(file));
            QVERIFY2(said.contains(QDir::toNativeSeparators(output + QLatin1Char('/') + file)),
                     qPrintable(said));
        }
    }
    // The run's version of what was left is kept where the notice says.
    static const QRegularExpression kept(
        QStringLiteral(R"(kept for three days in (/.+?)(?=\)|;|, /|\. |\.$|$))"));
    int keptVersions = 0;
    for (auto it = kept.globalMatch(said); it.hasNext();) {
        QString path = it.next().captured(1);
        if (path.endsWith(QLatin1Char('.')))
            path.chop(1);
        QVERIFY2(QFileInfo::exists(path), qPrintable(path));
        ++keptVersions;
    }
    QVERIFY2(keptVersions >= (runs ? 1 : int(files.size())), qPrintable(said));
    // Nothing of the run is left to finish; on exFAT, whose backups folder is on another file
    // system, the backups are kept beside the output, as the notice says.
    QCOMPARE(unfinishedEntries(output), 0);
    QStringList left = leftovers(output);
    if (exfat)
        left = left.filter(QRegularExpression(QStringLiteral("^(?!corvane-backup-)")));
    QCOMPARE(left, QStringList());
    const ChildRun quiet = runCorvane(kEnglishVersionStart, home());
    QVERIFY2(!quiet.standardError.contains("interrupted"), quiet.standardError.constData());
}

void TestInterruptedCommitsIntegration::stoppedHolderWithoutFlockIsTakenOverThenResumed_data()
{
    QTest::addColumn<QString>("point");
    // The lock of its commit beside the output was refreshed after its library lock: the other
    // run takes the library over while that commit still looks live.
    QTest::addColumn<bool>("commitLockLast");
    // The footprint folder is on a file system of its own: every move into or out of it copies.
    QTest::addColumn<bool>("ownFileSystem");
    QTest::addRow("before anything moved") << "manifest-written" << false << false;
    QTest::addRow("after the first footprint went in") << "promoted:1" << false << false;
    QTest::addRow("after the first footprint went in, its commit's lock refreshed last")
        << "promoted:1" << true << false;
    QTest::addRow("footprints on their own file system, after the 14th backup")
        << "backed-up:14" << false << true;
    QTest::addRow("footprints on their own file system, after the first footprint went in")
        << "promoted:1" << false << true;
}

// Without advisory locks (home and output on NFS without a lock manager), a run is stopped
// (Ctrl+Z) in its commit for longer than its lock records last; a run in another process
// namespace takes its locks for a dead run's, finishes its commit and converts its own parts.
// The stopped run, resumed, moves and undoes nothing, and reports what is true: its parts are
// in the library. No symbol names a footprint that is missing, every backup a run names as kept
// is there, and every footprint the library held before is in it or in such a backup, whole.
void TestInterruptedCommitsIntegration::stoppedHolderWithoutFlockIsTakenOverThenResumed()
{
    QFETCH(QString, point);
    QFETCH(bool, commitLockLast);
    QFETCH(bool, ownFileSystem);
    CORVANE_SKIP_WITHOUT_PROCESS_NAMESPACES();
    QTemporaryDir work;
    const QString output = work.filePath(QStringLiteral("lib"));
    const QString ownHome = work.filePath(QStringLiteral("home"));
    QVERIFY(makeHome(ownHome));
    // The footprint folder on a file system of its own, bound where the folder is before the
    // first run, in the test's mount namespace, which every run shares.
    std::unique_ptr<SmallFileSystem> footprints;
    // Unbound at the end, before the file system and the folder go.
    struct Binding
    {
        QString target;
        ~Binding()
        {
            if (!target.isEmpty())
                ::umount2(QFile::encodeName(target).constData(), MNT_DETACH);
        }
    } binding;
    if (ownFileSystem) {
        CORVANE_SKIP_WITHOUT_SMALL_FILE_SYSTEMS();
        footprints = std::make_unique<SmallFileSystem>(16 * 1024);
        QVERIFY2(footprints->isMounted(), qPrintable(footprints->error()));
        const QString pretty = output + QStringLiteral("/M.pretty");
        QVERIFY(QDir().mkpath(pretty));
        QCOMPARE(::mount(QFile::encodeName(footprints->path()).constData(),
                         QFile::encodeName(pretty).constData(), nullptr, MS_BIND, nullptr),
                 0);
        binding.target = pretty;
    }
    // With the footprints on a file system of their own, the library holds the footprints of
    // every part of the fixtures, and the stopped run converts them all again: it replaces
    // every one of them, each backed up by a copy.
    QStringList firstParts = kFirstParts;
    QStringList secondParts = kSecondParts;
    QString wideCache;
    if (ownFileSystem) {
        const QString answers = work.filePath(QStringLiteral("answers"));
        QVERIFY(QDir().mkpath(answers));
        firstParts.clear();
        const QDir fixtures(fixturePath(QStringLiteral("easyeda")));
        for (const QString &name : fixtures.entryList({QStringLiteral("C*.json")}, QDir::Files)) {
            QVERIFY(QFile::copy(fixtures.filePath(name), answers + QLatin1Char('/') + name));
            firstParts << QFileInfo(name).completeBaseName();
        }
        QVERIFY(firstParts.size() > 14);
        secondParts = firstParts;
        wideCache = work.filePath(QStringLiteral("cache"));
        QVERIFY(makeCache(answers, wideCache));
    }
    const auto convert = [&](const QString &name, const QStringList &parts) {
        QStringList arguments = conversion(work.path(), name, parts, output);
        const qsizetype cache = arguments.indexOf(QStringLiteral("--cache-dir"));
        if (!wideCache.isEmpty() && cache >= 0 && cache + 1 < arguments.size())
            arguments[cache + 1] = wideCache;
        return arguments;
    };
    const ChildRun first = runCorvane(convert(QStringLiteral("first"), firstParts), ownHome);
    QVERIFY2(first.exitCode == 0, first.standardError.constData());
    if (ownFileSystem) {
        // The user describes each footprint: what the runs replace is the user's own.
        const QDir pretty(output + QStringLiteral("/M.pretty"));
        for (const QString &name : pretty.entryList({QStringLiteral("*.kicad_mod")}, QDir::Files)) {
            QByteArray text = readBytes(pretty.filePath(name));
            const qsizetype head = text.indexOf('\n');
            QVERIFY(head > 0);
            text.insert(head + 1, "  (descr \"the user's own\")\n");
            QVERIFY(writeBytes(pretty.filePath(name), text));
        }
    }
    const QMap<QString, QByteArray> earlier = libraries(output);

    constexpr int kStaleMs = 1500;
    QProcessEnvironment environment = consoleEnvironment(ownHome);
    environment.insert(QStringLiteral("LD_PRELOAD"),
                       preloadable(QStringLiteral(CORVANE_NO_ADVISORY_LOCKS)));
    environment.insert(QStringLiteral("CORVANE_TEST_NO_FLOCK_BELOW"),
                       QFileInfo(work.path()).absoluteFilePath());
    environment.insert(QStringLiteral("CORVANE_TEST_LOCK_STALE_MS"), QString::number(kStaleMs));
    const QString resume = work.filePath(QStringLiteral("resume"));
    QCOMPARE(::mkfifo(QFile::encodeName(resume).constData(), 0600), 0);
    QProcessEnvironment paused = environment;
    paused.insert(QStringLiteral("CORVANE_TEST_PAUSE_AT"), point);
    paused.insert(QStringLiteral("CORVANE_TEST_PAUSE_MARKER"),
                  work.filePath(QStringLiteral("paused")));
    paused.insert(QStringLiteral("CORVANE_TEST_PAUSE_RESUME"), resume);
    QProcess stopped;
    stopped.setProcessEnvironment(paused);
    stopped.start(corvaneExecutable(), convert(QStringLiteral("second"), secondParts));
    QVERIFY(stopped.waitForStarted(30000));
    const int writer = openWhenPaused(resume, stopped);
    QVERIFY2(writer >= 0, stopped.readAllStandardError().constData());
    QCOMPARE(::kill(pid_t(stopped.processId()), SIGSTOP), 0);
    // Its lock records are refreshed no more: once they are stale, a run that cannot ask for
    // its process takes them for a dead run's.
    const QString lock = output + QStringLiteral("/.M.corvane-lock");
    QTRY_VERIFY_WITH_TIMEOUT(
        QFileInfo(lock).lastModified().msecsTo(QDateTime::currentDateTime()) > kStaleMs, 60000);
    if (commitLockLast) {
        const QFileInfoList commits =
            QDir(output + QStringLiteral("/.tmp"))
                .entryInfoList({QStringLiteral("corvane-backup-*")},
                               QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
        QCOMPARE(commits.size(), 1);
        const QString commitLock = commits.first().filePath() + QStringLiteral("/transaction.lock");
        QVERIFY(QFileInfo::exists(commitLock));
        QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(commitLock).constData(), nullptr, 0), 0);
    }
    QProcess other;
    other.setProcessEnvironment(environment);
    other.start(QStringLiteral("unshare"),
                ownProcessNamespace(corvaneExecutable()) +
                    conversion(work.path(), QStringLiteral("other"), {kModelPart}, output));
    QVERIFY(other.waitForFinished(300000));
    const QByteArray otherSaid = other.readAllStandardOutput() + other.readAllStandardError();
    QVERIFY2(other.exitStatus() == QProcess::NormalExit && other.exitCode() == 0,
             otherSaid.constData());
    const QMap<QString, QByteArray> afterOther = libraries(output);
    checkWhole(output);

    // Resumed: it finds its locks taken, and moves nothing more.
    ::close(writer);
    QCOMPARE(::kill(pid_t(stopped.processId()), SIGCONT), 0);
    QVERIFY(stopped.waitForFinished(180000));
    const QByteArray out = stopped.readAllStandardOutput();
    const QByteArray err = stopped.readAllStandardError();
    QCOMPARE(stopped.exitStatus(), QProcess::NormalExit);
    QVERIFY2(stopped.exitCode() == 0, err.constData());
    QVERIFY2(
        out.contains(QStringLiteral("%1 succeeded, 0 failed").arg(secondParts.size()).toUtf8()),
        out.constData());
    QCOMPARE(libraries(output), afterOther);
    const QString symbolsText =
        QString::fromUtf8(readBytes(output + QStringLiteral("/M.kicad_sym")));
    for (const QString &part : firstParts + secondParts + QStringList{kModelPart})
        QVERIFY2(symbolsText.contains(QStringLiteral("\"%1\"").arg(part)), qPrintable(part));
    checkWhole(output);

    // Every backup either run names as kept is there; every footprint of before is in the
    // library or, as it was, in a backup of the commit (the run that took it over names those
    // it made itself).
    const QString said = QString::fromUtf8(otherSaid + out + err);
    static const QRegularExpression kept(
        QStringLiteral(R"(kept for three days in (/.+?)(?=\)|;|, /|\. |\.$|\n|$))"));
    QMap<QString, QByteArray> keptFiles;
    for (auto it = kept.globalMatch(said); it.hasNext();) {
        QString path = it.next().captured(1);
        if (path.endsWith(QLatin1Char('.')))
            path.chop(1);
        QVERIFY2(QFileInfo::exists(path), qPrintable(QStringLiteral("named, gone: ") + path));
        if (QFileInfo(path).isDir()) {
            const QMap<QString, QByteArray> set = snapshotTree(path);
            for (auto file = set.cbegin(); file != set.cend(); ++file)
                keptFiles.insert(path + QLatin1Char('/') + file.key(), file.value());
        } else {
            keptFiles.insert(path, readBytes(path));
        }
    }
    QVERIFY2(!ownFileSystem || !keptFiles.isEmpty(), qPrintable(said));
    const QString backups = ownHome + QStringLiteral("/.local/share/Corvane/Corvane/backups/");
    for (const QString &set : backupSetsOf(ownHome)) {
        const QMap<QString, QByteArray> files = snapshotTree(backups + set);
        for (auto file = files.cbegin(); file != files.cend(); ++file)
            keptFiles.insert(backups + set + QLatin1Char('/') + file.key(), file.value());
    }
    qsizetype replaced = 0;
    for (auto footprint = earlier.cbegin(); footprint != earlier.cend(); ++footprint) {
        if (!footprint.key().endsWith(QStringLiteral(".kicad_mod")) ||
            afterOther.value(footprint.key()) == footprint.value())
            continue;
        ++replaced;
        bool found = false;
        // A backup is named by its entry's number and the file's name ("0031_R0402.kicad_mod").
        for (auto file = keptFiles.cbegin(); file != keptFiles.cend() && !found; ++file) {
            const QString name = QFileInfo(file.key()).fileName();
            found = name.mid(name.indexOf(QLatin1Char('_')) + 1) == footprint.key() &&
                    file.value() == footprint.value();
        }
        QVERIFY2(found, qPrintable(QStringLiteral("replaced, kept nowhere: ") + footprint.key()));
    }
    // Each of the user's footprints was replaced, past the point the run was stopped at.
    QVERIFY(!ownFileSystem || replaced > 14);
    const ChildRun next = runCorvane(kEnglishVersionStart, ownHome);
    QVERIFY2(!next.standardError.contains("interrupted"), next.standardError.constData());
    QCOMPARE(leftovers(output), QStringList());
}

void TestInterruptedCommitsIntegration::takeoverIsToldToTheOwnerAtTheNextStart_data()
{
    QTest::addColumn<bool>("recoveringStart"); // a start finishing a killed run's, else a run
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("told"); // how the owner's notice begins
    const QString english = QStringLiteral("A conversion into %1 was interrupted; it was finished");
    const QString chinese =
        QStringLiteral("转换到 %1 的过程曾被中断，已由另一个转换到该文件夹的运行完成");
    QTest::addRow("a stopped run, English") << false << "en" << english;
    QTest::addRow("a stopped run, Chinese") << false << "zh_CN" << chinese;
    QTest::addRow("a stopped recovering start, English") << true << "en" << english;
    QTest::addRow("a stopped recovering start, Chinese") << true << "zh_CN" << chinese;
}

// Without advisory locks, the owner's conversion (or the owner's start that finishes a killed
// conversion) is stopped in the middle of a commit for longer than its locks last, and another
// account's conversion into the folder, in a process namespace of its own, takes the commit
// over and finishes it. The owner is told what that conversion made of it, in the owner's
// language, once: at the owner's next start (the resumed start itself, when the other one is
// done by then). The library is whole, with the parts of every run.
void TestInterruptedCommitsIntegration::takeoverIsToldToTheOwnerAtTheNextStart()
{
    QFETCH(bool, recoveringStart);
    QFETCH(QString, language);
    QFETCH(QString, told);
    CORVANE_SKIP_WITHOUT_PROCESS_NAMESPACES();
    QTemporaryDir work;
    const QString output = work.filePath(QStringLiteral("lib"));
    const QString ownHome = work.filePath(QStringLiteral("home"));
    const QString anotherHome = work.filePath(QStringLiteral("another-home"));
    QVERIFY(makeHome(ownHome));
    QVERIFY(makeHome(anotherHome));
    QVERIFY(copyMadeLibrary(output));
    const QStringList second =
        arguments(m_made.filePath(QStringLiteral("second.txt")), output, language);
    const QStringList ownStart{QStringLiteral("--version"), QStringLiteral("--language"), language};
    constexpr int kStaleMs = 1500;
    const auto withoutFlock = [&work](const QString &home) {
        QProcessEnvironment environment = consoleEnvironment(home);
        environment.insert(QStringLiteral("LD_PRELOAD"),
                           preloadable(QStringLiteral(CORVANE_NO_ADVISORY_LOCKS)));
        environment.insert(QStringLiteral("CORVANE_TEST_NO_FLOCK_BELOW"),
                           QFileInfo(work.path()).absoluteFilePath());
        environment.insert(QStringLiteral("CORVANE_TEST_LOCK_STALE_MS"), QString::number(kStaleMs));
        return environment;
    };
    if (recoveringStart) {
        killRunAt(work.path(), second, QStringLiteral("promoted:1"), withoutFlock(ownHome), false);
        if (QTest::currentTestFailed())
            return;
    }
    const QString resume = work.filePath(QStringLiteral("resume"));
    QCOMPARE(::mkfifo(QFile::encodeName(resume).constData(), 0600), 0);
    QProcessEnvironment paused = withoutFlock(ownHome);
    // A run stops after its first path went in; a start after the first path it put in place.
    paused.insert(QStringLiteral("CORVANE_TEST_PAUSE_AT"),
                  recoveringStart ? QStringLiteral("recovered-entry") : QStringLiteral("promoted"));
    paused.insert(QStringLiteral("CORVANE_TEST_PAUSE_MARKER"),
                  work.filePath(QStringLiteral("paused")));
    paused.insert(QStringLiteral("CORVANE_TEST_PAUSE_RESUME"), resume);
    QProcess stopped;
    stopped.setProcessEnvironment(paused);
    stopped.start(corvaneExecutable(), recoveringStart ? ownStart : second);
    QVERIFY(stopped.waitForStarted(30000));
    const int writer = openWhenPaused(resume, stopped);
    QVERIFY2(writer >= 0, stopped.readAllStandardError().constData());
    QCOMPARE(::kill(pid_t(stopped.processId()), SIGSTOP), 0);
    // The records of the commit's locks beside the output are refreshed no more.
    const QFileInfoList commits =
        QDir(output + QStringLiteral("/.tmp"))
            .entryInfoList({QStringLiteral("corvane-backup-*")},
                           QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    QCOMPARE(commits.size(), 1);
    const QString commitLock = commits.first().filePath() + QStringLiteral("/transaction.lock");
    QTRY_VERIFY_WITH_TIMEOUT(
        QFileInfo(commitLock).lastModified().msecsTo(QDateTime::currentDateTime()) > 2 * kStaleMs,
        60000);

    QProcess other;
    other.setProcessEnvironment(withoutFlock(anotherHome));
    other.start(QStringLiteral("unshare"),
                ownProcessNamespace(corvaneExecutable()) +
                    conversion(work.path(), QStringLiteral("other"), {kModelPart}, output));
    QVERIFY(other.waitForFinished(300000));
    QVERIFY2(other.exitStatus() == QProcess::NormalExit && other.exitCode() == 0,
             other.readAllStandardError().constData());
    checkWhole(output);

    // Resumed: it changes nothing more, and ends.
    ::close(writer);
    QCOMPARE(::kill(pid_t(stopped.processId()), SIGCONT), 0);
    QVERIFY(stopped.waitForFinished(180000));
    const QString resumedSaid = QString::fromUtf8(stopped.readAllStandardError());
    QCOMPARE(stopped.exitStatus(), QProcess::NormalExit);
    QVERIFY2(stopped.exitCode() == 0, qPrintable(resumedSaid));

    // Told once: by the resumed start, or else by the next one; the one after says nothing.
    const QString notice = told.arg(QDir::toNativeSeparators(output));
    const ChildRun next = runCorvane(ownStart, ownHome);
    QCOMPARE(next.exitCode, 0);
    const QString nextSaid = QString::fromUtf8(next.standardError);
    QVERIFY2((recoveringStart ? resumedSaid + nextSaid : nextSaid).count(notice) == 1,
             qPrintable(resumedSaid + QStringLiteral("\n---\n") + nextSaid));
    const ChildRun after = runCorvane(ownStart, ownHome);
    QVERIFY2(!QString::fromUtf8(after.standardError).contains(notice),
             after.standardError.constData());
    const QString symbolsText =
        QString::fromUtf8(readBytes(output + QStringLiteral("/M.kicad_sym")));
    for (const QString &part : kFirstParts + kSecondParts + QStringList{kModelPart})
        QVERIFY2(symbolsText.contains(QStringLiteral("\"%1\"").arg(part)), qPrintable(part));
    checkWhole(output);
    QCOMPARE(leftovers(output), QStringList());
}

// A run is killed in its commit, and the user moves the output folder elsewhere before the
// next conversion into it: that conversion finishes the killed run's commit where the folder
// is now, says so, and goes through; nothing of the killed run is left.
void TestInterruptedCommitsIntegration::movedFolderIsFinishedByTheNextConversionIntoIt()
{
    QTemporaryDir work;
    const QString output = work.filePath(QStringLiteral("lib"));
    const QString moved = work.filePath(QStringLiteral("moved"));
    QVERIFY(copyMadeLibrary(output));
    const QStringList second = arguments(m_made.filePath(QStringLiteral("second.txt")), output);
    killRunAt(work.path(), second, QStringLiteral("promoted:1"), consoleEnvironment(home()), false);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(QDir().rename(output, moved));

    const ChildRun next =
        runCorvane(arguments(m_made.filePath(QStringLiteral("second.txt")), moved), home());
    QVERIFY2(next.exitCode == 0, next.standardError.constData());
    // Said with the conversion's notices.
    QVERIFY2(next.standardOutput.contains(
                 QStringLiteral("A conversion into %1 was interrupted; it was finished")
                     .arg(QDir::toNativeSeparators(moved))
                     .toUtf8()),
             next.standardOutput.constData());
    QCOMPARE(libraries(moved), m_expected);
    QCOMPARE(leftovers(moved), QStringList());
    checkWhole(moved);
}

void TestInterruptedCommitsIntegration::movedFolderNoticeNamesWhereItWasFinished_data()
{
    QTest::addColumn<QString>("language");  // of every run and start after the kill
    QTest::addColumn<bool>("startFirst");   // a start of the program before the conversion
    QTest::addColumn<bool>("otherAccount"); // the conversion is another account's
    for (const QString &language : {QStringLiteral("en"), QStringLiteral("zh_CN")}) {
        for (const bool startFirst : {false, true}) {
            for (const bool otherAccount : {false, true})
                QTest::addRow("%s, %s%s", qPrintable(language), startFirst ? "a start, then " : "",
                              otherAccount ? "another account's conversion" : "the next conversion")
                    << language << startFirst << otherAccount;
        }
    }
}

// A run is killed in its commit, and the user moves the output folder elsewhere. A start that
// comes first cannot finish the commit where the folder was, and says nothing of it; the next
// conversion into the folder finishes it where the folder is now. The notice, in the language
// asked for, names that place and never the old one: with the conversion's own notices, and,
// when the conversion was another account's, at the next start of the account whose run it
// was too.
void TestInterruptedCommitsIntegration::movedFolderNoticeNamesWhereItWasFinished()
{
    QFETCH(QString, language);
    QFETCH(bool, startFirst);
    QFETCH(bool, otherAccount);
    QTemporaryDir work;
    const QString output = work.filePath(QStringLiteral("lib"));
    const QString moved = work.filePath(QStringLiteral("moved"));
    const QString ownHome = work.filePath(QStringLiteral("home"));
    const QString anotherHome = work.filePath(QStringLiteral("another-home"));
    QVERIFY(makeHome(ownHome) && makeHome(anotherHome));
    QVERIFY(copyMadeLibrary(output));
    killRunAt(work.path(), arguments(m_made.filePath(QStringLiteral("second.txt")), output),
              QStringLiteral("promoted:1"), consoleEnvironment(ownHome), false);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(QDir().rename(output, moved));
    const QStringList start{QStringLiteral("--version"), QStringLiteral("--language"), language};
    const QByteArray oldPlace = QDir::toNativeSeparators(output).toUtf8();
    const QByteArray interrupted =
        language == QLatin1String("en") ? QByteArray("was interrupted") : QByteArray("中断");
    // Said by the conversion that finished it, and as that conversion's work by the owner's
    // start.
    const bool english = language == QLatin1String("en");
    const QStringList noticesOfMoved{
        QDir::toNativeSeparators(moved) +
            (english ? QStringLiteral(" was interrupted; it was finished at this start")
                     : QStringLiteral(" 的过程曾被中断，已在本次启动时完成")),
        QDir::toNativeSeparators(moved) +
            (english ? QStringLiteral(" was interrupted; it was finished by another conversion")
                     : QStringLiteral(" 的过程曾被中断，已由另一个转换到该文件夹的运行完成"))};

    if (startFirst) {
        const ChildRun first = runCorvane(start, ownHome);
        QCOMPARE(first.exitCode, 0);
        QVERIFY2(errorLines(first.standardError).isEmpty(), first.standardError.constData());
        QVERIFY(!QFileInfo::exists(output));
    }
    const ChildRun next =
        runCorvane(arguments(m_made.filePath(QStringLiteral("second.txt")), moved, language),
                   otherAccount ? anotherHome : ownHome);
    QVERIFY2(next.exitCode == 0, next.standardError.constData());
    // One notice, of the place where the commit was finished: with the conversion's own, and
    // when the conversion was another account's, also at the next start of the account whose
    // run it was.
    QList<QByteArray> said{next.standardOutput + next.standardError};
    if (otherAccount) {
        const ChildRun told = runCorvane(start, ownHome);
        QCOMPARE(told.exitCode, 0);
        said.append(told.standardError);
    }
    for (qsizetype i = 0; i < said.size(); ++i) {
        const QByteArray &each = said.at(i);
        const QStringList notices = linesWith(each, interrupted);
        QVERIFY2(notices.size() == 1, qPrintable(notices.join(QLatin1Char('\n'))));
        QVERIFY2(notices.first().contains(noticesOfMoved.at(i)), qPrintable(notices.first()));
        QVERIFY2(!each.contains(oldPlace + '/') && !each.contains(oldPlace + ' '),
                 each.constData());
    }
    QCOMPARE(libraries(moved), m_expected);
    QCOMPARE(leftovers(moved), QStringList());
    QVERIFY(!QFileInfo::exists(output));
    checkWhole(moved);
    // Nothing is left to say.
    const ChildRun quiet = runCorvane(start, ownHome);
    QVERIFY2(errorLines(quiet.standardError).isEmpty(), quiet.standardError.constData());
}

void TestInterruptedCommitsIntegration::stagingRemovedBeforeTheJournal_data()
{
    QTest::addColumn<QString>("target");   // "kicad" (with the part's 3D model), "pads", "altium"
    QTest::addColumn<QString>("removal");  // how the dead run's staging went: see below
    QTest::addColumn<QString>("language"); // of the start after it
    const QStringList removals{
        "rm .tmp",          // the user's `rm -rf .tmp`
        "another account",  // a conversion into the folder by another account
        "another run first" // the same, and then a conversion of this account
    };
    for (const QString &target :
         {QStringLiteral("kicad"), QStringLiteral("pads"), QStringLiteral("altium")}) {
        for (const QString &removal : removals) {
            for (const QString &language : {QStringLiteral("en"), QStringLiteral("zh_CN")})
                QTest::addRow("%s, %s, %s", qPrintable(target), qPrintable(removal),
                              qPrintable(language))
                    << target << removal << language;
        }
    }
}

// A run is killed once it has recorded its commit in its backup set and locked the folder for
// its journal beside the output, before that journal exists: it has moved nothing. Its staging
// goes before the next start (the user removes ".tmp", or a conversion into the folder by
// another account cleans what dead runs left). That start, or this account's next conversion,
// says nothing of it, in either language: the libraries are as they were, the run's backup set
// and leftovers are gone.
void TestInterruptedCommitsIntegration::stagingRemovedBeforeTheJournal()
{
    QFETCH(QString, target);
    QFETCH(QString, removal);
    QFETCH(QString, language);
    QTemporaryDir work;
    const QString output = work.filePath(QStringLiteral("lib"));
    const QString ownHome = work.filePath(QStringLiteral("home"));
    QVERIFY(makeHome(ownHome));
    const bool kicad = target == QLatin1String("kicad");
    const QStringList format =
        kicad ? QStringList() : QStringList{QStringLiteral("--target-format"), target};
    const QStringList firstParts = kicad ? kFirstParts : QStringList{kFirstParts.first()};
    // The KiCad run adds a part with its 3D model; the others a part whose footprint they write.
    const QStringList secondParts =
        kicad ? QStringList{kModelPart} : QStringList{kSecondParts.first()};
    const QStringList secondMore = kicad ? QStringList{QStringLiteral("--3d-model")} : format;
    const QStringList first =
        conversion(work.path(), QStringLiteral("first"), firstParts, output, format);
    const ChildRun made = runCorvane(first, ownHome);
    QVERIFY2(made.exitCode == 0, made.standardError.constData());
    const QStringList setsBefore = backupSetsOf(ownHome);
    // The first run was made without models: its footprints name models it never wrote.
    const QStringList namedBefore = missingModels(output);
    killRunAt(work.path(),
              conversion(work.path(), QStringLiteral("second"), secondParts, output, secondMore),
              QStringLiteral("output-journal-locked"), consoleEnvironment(ownHome), false);
    if (QTest::currentTestFailed())
        return;
    // Its set is recorded; beside the output, only the lock of its journal.
    QStringList killedSet = backupSetsOf(ownHome);
    for (const QString &set : setsBefore)
        killedSet.removeAll(set);
    QCOMPARE(killedSet.size(), 1);
    const QStringList beside =
        QDir(output + QStringLiteral("/.tmp"))
            .entryList({QStringLiteral("corvane-backup-*")}, QDir::Dirs | QDir::Hidden);
    QCOMPARE(beside.size(), 1);
    QVERIFY(!QFileInfo::exists(output + QStringLiteral("/.tmp/") + beside.first() +
                               QStringLiteral("/journal.json")));

    if (removal == QLatin1String("rm .tmp")) {
        runTool(QStringLiteral("rm"), {QStringLiteral("-rf"), output + QStringLiteral("/.tmp")});
    } else {
        QVERIFY(makeHome(otherHome()));
        const ChildRun other = runCorvane(first, otherHome());
        QVERIFY2(other.exitCode == 0, other.standardError.constData());
        const QStringList noticed =
            linesWith(other.standardOutput + other.standardError, "interrupted");
        QVERIFY2(noticed.isEmpty(), qPrintable(noticed.join(QLatin1Char('\n'))));
        QCOMPARE(leftovers(output), QStringList());
    }
    if (QTest::currentTestFailed())
        return;
    // The libraries, without the library lock the dead run left (the next run's to remove).
    const auto librariesOf = [](const QString &folder) {
        QMap<QString, QByteArray> files = outputFiles(folder);
        files.removeIf([](const auto &file) { return file.key().contains(".corvane-lock"); });
        return files;
    };
    const QMap<QString, QByteArray> libraries = librariesOf(output);
    const QByteArray interrupted =
        language == QLatin1String("en") ? QByteArray("interrupted") : QByteArray("中断");

    if (removal == QLatin1String("another run first")) {
        // This account's next conversion adds the part, and says nothing of the dead run.
        const ChildRun next = runCorvane(
            arguments(work.filePath(QStringLiteral("second.txt")), output, language) + secondMore,
            ownHome);
        QVERIFY2(next.exitCode == 0, next.standardError.constData());
        const QStringList noticed =
            linesWith(next.standardOutput + next.standardError, interrupted);
        QVERIFY2(noticed.isEmpty(), qPrintable(noticed.join(QLatin1Char('\n'))));
    } else {
        const ChildRun start = runCorvane(
            {QStringLiteral("--version"), QStringLiteral("--language"), language}, ownHome);
        QCOMPARE(start.exitCode, 0);
        // No notice at all, and no log line.
        QVERIFY2(errorLines(start.standardError).isEmpty(), start.standardError.constData());
        QVERIFY2(linesWith(start.standardOutput, interrupted).isEmpty(),
                 start.standardOutput.constData());
        QCOMPARE(librariesOf(output), libraries);
    }
    QVERIFY(!backupSetsOf(ownHome).contains(killedSet.first()));
    QCOMPARE(leftovers(output), QStringList());
    if (target != QLatin1String("altium"))
        checkLinks(output, target == QLatin1String("pads"), namedBefore);
    // Nor has a later start anything to say.
    const ChildRun quiet =
        runCorvane({QStringLiteral("--version"), QStringLiteral("--language"), language}, ownHome);
    QVERIFY2(errorLines(quiet.standardError).isEmpty(), quiet.standardError.constData());
}

// A run killed just past its commit, once it let its journal beside the output go, leaves a
// finished backup set without a lock in it; the next start says nothing, and the libraries are
// the run's.
void TestInterruptedCommitsIntegration::killedAfterReleasingItsJournalLeavesNoLock()
{
    QTemporaryDir work;
    const QString output = work.filePath(QStringLiteral("lib"));
    const QString ownHome = work.filePath(QStringLiteral("home"));
    QVERIFY(makeHome(ownHome));
    QVERIFY(copyMadeLibrary(output));
    killRunAt(work.path(), arguments(m_made.filePath(QStringLiteral("second.txt")), output),
              QStringLiteral("output-journal-released"), consoleEnvironment(ownHome), false);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(setLocks(ownHome), QStringList());
    const ChildRun next = runCorvane(kEnglishVersionStart, ownHome);
    QVERIFY2(!next.standardError.contains("interrupted"), next.standardError.constData());
    QCOMPARE(setLocks(ownHome), QStringList());
    QCOMPARE(libraries(output), m_expected);
    QCOMPARE(leftovers(output), QStringList());
}

void TestInterruptedCommitsIntegration::stagingFolderLeftWithoutItsLockGoes_data()
{
    QTest::addColumn<QString>("next"); // "start", or "convert" into the folder
    QTest::addRow("the next start") << "start";
    QTest::addRow("the next conversion into the folder, its marker gone") << "convert";
}

// A run is killed in its commit, and a start that cleans up after it is killed between
// removing the dead run's staging lock and making its own: the staging folder is left without
// a lock (and, once that start had gone through the markers, without its marker). The next
// start, or else the next conversion into the folder, finishes the commit and removes the
// folder: nothing is left in ".tmp" or beside the backups, and the library is whole.
void TestInterruptedCommitsIntegration::stagingFolderLeftWithoutItsLockGoes()
{
    QFETCH(QString, next);
    QTemporaryDir work;
    const QString output = work.filePath(QStringLiteral("lib"));
    const QString ownHome = work.filePath(QStringLiteral("home"));
    QVERIFY(makeHome(ownHome));
    QVERIFY(copyMadeLibrary(output));
    const QStringList second = arguments(m_made.filePath(QStringLiteral("second.txt")), output);
    killRunAt(work.path(), second, QStringLiteral("manifest-written"), consoleEnvironment(ownHome),
              false);
    if (QTest::currentTestFailed())
        return;
    // The staging folders of its stages, each left without its lock.
    const QString tempDir = output + QStringLiteral("/.tmp");
    const QStringList staging =
        QDir(tempDir).entryList({QStringLiteral("corvane-run-*")}, QDir::Dirs | QDir::Hidden);
    QVERIFY(!staging.isEmpty());
    const QString markers = ownHome + QStringLiteral("/.local/share/Corvane/Corvane/staging/");
    const bool convert = next == QLatin1String("convert");
    for (const QString &folder : staging) {
        QVERIFY(QFile::remove(tempDir + QLatin1Char('/') + folder + QStringLiteral(".lock")));
        QVERIFY2(QFileInfo::exists(markers + folder), qPrintable(markers + folder));
        if (convert)
            QVERIFY(QFile::remove(markers + folder));
    }

    const ChildRun run = runCorvane(convert ? second : kEnglishVersionStart, ownHome);
    QVERIFY2(run.exitCode == 0, run.standardError.constData());
    QCOMPARE(libraries(output), m_expected);
    QCOMPARE(leftovers(output), QStringList());
    QVERIFY(!QFileInfo::exists(tempDir));
    for (const QString &folder : staging)
        QVERIFY(!QFileInfo::exists(markers + folder));
}

void TestInterruptedCommitsIntegration::sharedFileKeepsTheRowOfAKilledRunOfAnotherLibrary_data()
{
    QTest::addColumn<bool>("librePcb"); // LibrePCB's project library, else KiCad's tables
    QTest::addColumn<bool>("noFlock");
    QTest::addRow("KiCad tables") << false << false;
    QTest::addRow("KiCad tables, no flock") << false << true;
    QTest::addRow("LibrePCB project library") << true << false;
}

// Two libraries of one project share a file that each run merges its own part into: KiCad's
// library tables, LibrePCB's project library. Run B has started (what its start finishes is
// done) and is about to read that file when run A, of the other library, is killed in its
// commit. B finishes A's commit before it commits its own: what B puts in place must hold A's
// part too, and the project must link both libraries, as KiCad reads them.
void TestInterruptedCommitsIntegration::sharedFileKeepsTheRowOfAKilledRunOfAnotherLibrary()
{
    QFETCH(bool, librePcb);
    QFETCH(bool, noFlock);
    if (!librePcb)
        CORVANE_REQUIRE_KICAD();
    QTemporaryDir work;
    const QString project = work.filePath(QStringLiteral("proj"));
    QVERIFY(librePcb ? writeBytes(project + QStringLiteral("/.librepcb-project"), QByteArray())
                     : writeBytes(project + QStringLiteral("/proj.kicad_pro"),
                                  kicadProjectFile(QStringLiteral("proj"))));
    const auto convert = [&](const QString &library, const QStringList &parts) {
        return projectConversion(work.path(), library, parts, project, librePcb);
    };
    QProcessEnvironment environment = consoleEnvironment(home());
    if (noFlock) {
        environment.insert(QStringLiteral("LD_PRELOAD"),
                           preloadable(QStringLiteral(CORVANE_NO_ADVISORY_LOCKS)));
        environment.insert(QStringLiteral("CORVANE_TEST_NO_FLOCK_BELOW"),
                           QFileInfo(work.path()).absoluteFilePath());
        environment.insert(QStringLiteral("CORVANE_TEST_LOCK_STALE_MS"), QStringLiteral("1500"));
    }

    // B waits where it is about to read the shared file.
    const QString resume = work.filePath(QStringLiteral("resume"));
    QCOMPARE(::mkfifo(QFile::encodeName(resume).constData(), 0600), 0);
    QProcessEnvironment paused = environment;
    paused.insert(QStringLiteral("CORVANE_TEST_PAUSE_AT"), QStringLiteral("shared-file-read"));
    paused.insert(QStringLiteral("CORVANE_TEST_PAUSE_MARKER"), work.filePath(QStringLiteral("b")));
    paused.insert(QStringLiteral("CORVANE_TEST_PAUSE_RESUME"), resume);
    QProcess runB;
    runB.setProcessEnvironment(paused);
    runB.start(corvaneExecutable(), convert(QStringLiteral("B"), kSecondParts));
    QVERIFY(runB.waitForStarted(30000));
    const int writer = openWhenPaused(resume, runB);
    QVERIFY2(writer >= 0, runB.readAllStandardError().constData());

    // A is killed once its commit is recorded, before anything of it moved.
    killRunAt(work.path(), convert(QStringLiteral("A"), kFirstParts),
              QStringLiteral("manifest-written"), environment, false);
    if (QTest::currentTestFailed()) {
        ::close(writer);
        return;
    }
    ::close(writer);
    QVERIFY(runB.waitForFinished(180000));
    const QByteArray out = runB.readAllStandardOutput();
    QVERIFY2(runB.exitCode() == 0, runB.readAllStandardError().constData());
    QVERIFY2(out.contains("A conversion into"), out.constData());

    if (librePcb) {
        QCOMPARE(projectLibraryDevices(project + QStringLiteral("/library")),
                 sortedParts(kFirstParts + kSecondParts));
        return;
    }
    checkLinkedByTables(project, project, {QStringLiteral("A"), QStringLiteral("B")});
}

// Runs of different libraries into two folders of one KiCad project share its tables, and
// are of two accounts (a start of one does not finish the other's commits). Run A is killed in
// its commit; run B has read the tables without A's rows, and put its first library in place,
// when a start of A's account finishes A's commit. B must not put its tables in place over
// A's: it fails and takes back what it moved; run again, it adds its rows beside A's.
void TestInterruptedCommitsIntegration::tableReplacedByAStartBeforeItsSwapStopsTheCommit()
{
    CORVANE_REQUIRE_KICAD();
    QTemporaryDir work;
    const QString project = work.filePath(QStringLiteral("proj"));
    const QString outputA = project + QStringLiteral("/a");
    const QString outputB = project + QStringLiteral("/b");
    QVERIFY(writeBytes(project + QStringLiteral("/proj.kicad_pro"),
                       kicadProjectFile(QStringLiteral("proj"))));
    // The project's tables have a row of the user's own.
    for (const QString &table : {QStringLiteral("sym"), QStringLiteral("fp")})
        QVERIFY(writeBytes(project + QLatin1Char('/') + table + QStringLiteral("-lib-table"),
                           QStringLiteral("(%1_lib_table\n  (version 7)\n  (lib (name \"Mine\")"
                                          "(type \"KiCad\")(uri \"${KIPRJMOD}/Mine\")(options "
                                          "\"\")(descr \"\"))\n)\n")
                               .arg(table)
                               .toUtf8()));
    QVERIFY(makeHome(otherHome()));
    const QProcessEnvironment environment = consoleEnvironment(home());
    killRunAt(work.path(),
              projectConversion(work.path(), QStringLiteral("A"), kFirstParts, outputA, false),
              QStringLiteral("manifest-written"), environment, false);
    if (QTest::currentTestFailed())
        return;

    const QStringList convertB =
        projectConversion(work.path(), QStringLiteral("B"), kSecondParts, outputB, false);
    const QString resume = work.filePath(QStringLiteral("resume"));
    QCOMPARE(::mkfifo(QFile::encodeName(resume).constData(), 0600), 0);
    QProcessEnvironment paused = consoleEnvironment(otherHome());
    paused.insert(QStringLiteral("CORVANE_TEST_PAUSE_AT"), QStringLiteral("promoted:1"));
    paused.insert(QStringLiteral("CORVANE_TEST_PAUSE_MARKER"), work.filePath(QStringLiteral("b")));
    paused.insert(QStringLiteral("CORVANE_TEST_PAUSE_RESUME"), resume);
    QProcess runB;
    runB.setProcessEnvironment(paused);
    runB.start(corvaneExecutable(), convertB);
    QVERIFY(runB.waitForStarted(30000));
    const int writer = openWhenPaused(resume, runB);
    QVERIFY2(writer >= 0, runB.readAllStandardError().constData());
    const QByteArray before = readBytes(project + QStringLiteral("/sym-lib-table"));

    // B goes on once A's tables are in place.
    const ChildRun start = runCorvane(kEnglishVersionStart, home());
    const QByteArray finished = readBytes(project + QStringLiteral("/sym-lib-table"));
    ::close(writer);
    QVERIFY2(start.exitCode == 0 && start.standardError.contains("it was finished"),
             start.standardError.constData());
    QVERIFY2(finished.contains("(name \"A\")"), finished.constData());
    QVERIFY(runB.waitForFinished(180000));
    const QByteArray out = runB.readAllStandardOutput();
    QVERIFY2(runB.exitCode() != 0, out.constData());
    QVERIFY2(out.contains("which another conversion changed while this one ran"), out.constData());
    QCOMPARE(readBytes(project + QStringLiteral("/sym-lib-table")), finished);
    QVERIFY(before != finished);
    QVERIFY(!QFileInfo::exists(outputB + QStringLiteral("/B.kicad_sym")));

    const ChildRun again = runCorvane(convertB, otherHome());
    QVERIFY2(again.exitCode == 0, again.standardError.constData());
    checkLinkedByTables(project, outputA, {QStringLiteral("A")});
    checkLinkedByTables(project, outputB, {QStringLiteral("B")});
    for (const QString &table : {QStringLiteral("sym-lib-table"), QStringLiteral("fp-lib-table")})
        QVERIFY(readBytes(project + QLatin1Char('/') + table).contains("(name \"Mine\")"));
}

void TestInterruptedCommitsIntegration::tablesKeepTheRowsOfAKilledRunOfAnotherAccount_data()
{
    QTest::addColumn<QString>("point");    // where A is killed
    QTest::addColumn<bool>("unbalanced");  // the tables made unbalanced before A's next start
    QTest::addColumn<QString>("language"); // of A's next start
    const QString before = QStringLiteral("manifest-written");
    QTest::addRow("the tables as B left them, en") << before << false << "en";
    QTest::addRow("the tables as B left them, zh_CN") << before << false << "zh_CN";
    QTest::addRow("the tables unbalanced, en") << before << true << "en";
    QTest::addRow("the tables unbalanced, zh_CN") << before << true << "zh_CN";
    QTest::addRow("after the first library went in, the tables as B left them, en")
        << "promoted:1" << false << "en";
    // A's tables were in place before B read them: B's hold A's rows already.
    QTest::addRow("before the commit was recorded, the tables as B left them, en")
        << "before-final-manifest" << false << "en";
}

// Runs of different libraries into two folders of one KiCad project, of two accounts (homes):
// A is killed in its commit (before anything moved, or further on); B, whose start does not see
// A's commit, adds its rows to the tables and ends. A's next start finishes A's commit and adds
// A's rows to the tables as B left them: KiCad finds both libraries through them. Where a table
// cannot take the row, it stays byte for byte, and the start says once, in its language, which
// library to add to it by hand.
void TestInterruptedCommitsIntegration::tablesKeepTheRowsOfAKilledRunOfAnotherAccount()
{
    QFETCH(QString, point);
    QFETCH(bool, unbalanced);
    QFETCH(QString, language);
    CORVANE_REQUIRE_KICAD();
    const bool tablesPlaced = point == QLatin1String("before-final-manifest");
    QTemporaryDir work;
    const QString project = work.filePath(QStringLiteral("proj"));
    const QString outputA = project + QStringLiteral("/a");
    const QString outputB = project + QStringLiteral("/b");
    const QStringList tables{QStringLiteral("sym-lib-table"), QStringLiteral("fp-lib-table")};
    QVERIFY(writeBytes(project + QStringLiteral("/proj.kicad_pro"),
                       kicadProjectFile(QStringLiteral("proj"))));
    QVERIFY(makeHome(otherHome()));
    killRunAt(work.path(),
              projectConversion(work.path(), QStringLiteral("A"), kFirstParts, outputA, false),
              point, consoleEnvironment(home()), false);
    if (QTest::currentTestFailed())
        return;
    const ChildRun runB = runCorvane(
        projectConversion(work.path(), QStringLiteral("B"), kSecondParts, outputB, false),
        otherHome());
    QVERIFY2(runB.exitCode == 0, runB.standardError.constData());
    QMap<QString, QByteArray> left; // each table as it is before A's next start
    for (const QString &table : tables) {
        const QString path = project + QLatin1Char('/') + table;
        QByteArray bytes = readBytes(path);
        QVERIFY2(bytes.contains("(name \"B\")") && bytes.contains("(name \"A\")") == tablesPlaced,
                 bytes.constData());
        if (unbalanced) {
            bytes.chop(2); // without its closing parenthesis
            QVERIFY(writeBytes(path, bytes));
        }
        left.insert(table, bytes);
    }

    const ChildRun start =
        runCorvane({QStringLiteral("--version"), QStringLiteral("--language"), language}, home());
    QVERIFY2(start.exitCode == 0, start.standardError.constData());
    const QString said = QString::fromUtf8(start.standardOutput + start.standardError);
    const bool english = language == QLatin1String("en");
    QVERIFY2(said.contains(english ? QStringLiteral("A conversion into")
                                   : QStringLiteral("的过程曾被中断")),
             qPrintable(said));
    // The tables are not among the paths left as someone had them, and no log line of them is
    // said beside the user's own.
    QVERIFY2(!said.contains(english ? QStringLiteral("Left as you had them")
                                    : QStringLiteral("已保持您的版本")),
             qPrintable(said));
    static const QRegularExpression warnedTable(QStringLiteral("\\[WARN\\][^\\n]*lib-table"));
    QVERIFY2(!said.contains(warnedTable) &&
                 !said.contains(QStringLiteral("KiCadLibraryTableManager")),
             qPrintable(said));
    QVERIFY(QFileInfo(outputA + QStringLiteral("/A.kicad_sym")).isFile());
    for (const QString &table : tables) {
        const QString path = project + QLatin1Char('/') + table;
        const QString line =
            english ? QStringLiteral("The library table %1 was left unchanged: it is not one "
                                     "balanced list. Add the library \"A\" to it by hand.")
                          .arg(QDir::toNativeSeparators(path))
                    : QStringLiteral("未修改库表 %1：它不是一个完整的列表。请手动将库“A”添加到"
                                     "该表中。")
                          .arg(QDir::toNativeSeparators(path));
        if (unbalanced) {
            QCOMPARE(readBytes(path), left.value(table));
            QCOMPARE(said.count(line), 1);
        } else {
            QVERIFY2(!said.contains(line), qPrintable(said));
            const QByteArray now = readBytes(path);
            QVERIFY2(now.contains("(name \"A\")") && now.contains("(name \"B\")"), now.constData());
        }
    }
    if (!unbalanced && !tablesPlaced) {
        QVERIFY2(said.contains(english ? QStringLiteral("Its libraries were added to these "
                                                        "library tables")
                                       : QStringLiteral("已将它的库添加到其中")),
                 qPrintable(said));
    }
    if (!unbalanced) {
        checkLinkedByTables(project, outputA, {QStringLiteral("A")});
        checkLinkedByTables(project, outputB, {QStringLiteral("B")});
    }

    // Said once: the next start has nothing to say of it.
    const ChildRun quiet = runCorvane(kEnglishVersionStart, home());
    QVERIFY2(!quiet.standardError.contains("A conversion into") &&
                 !quiet.standardError.contains("by hand"),
             quiet.standardError.constData());
}

void TestInterruptedCommitsIntegration::
    projectLibraryKeepsTheElementsOfAKilledRunOfAnotherAccount_data()
{
    QTest::addColumn<QString>("point");      // where A is killed
    QTest::addColumn<bool>("libraryBefore"); // the project had its library folder before A
    QTest::addColumn<QString>("language");   // of B's run and A's next start
    const QString before = QStringLiteral("manifest-written");
    QTest::addRow("a new project library, en") << before << false << "en";
    QTest::addRow("a new project library, zh_CN") << before << false << "zh_CN";
    QTest::addRow("the project's library, en") << before << true << "en";
    // A's project library was in place before B merged into it: B's holds A's elements.
    QTest::addRow("before the commit was recorded, en") << "before-final-manifest" << false << "en";
}

// Runs of different libraries into one LibrePCB project, of two accounts (homes): A, into the
// project folder, is killed in its commit; B, into the project's "library" folder, merges its
// elements into the project's library. Whichever start finishes A's commit (B's, which finds A
// dead, or A's own next start) adds A's elements to the project library as it is then: both
// libraries' devices are there, each naming what it needs, the library is not said to be left
// as the user had it (no one but the program changed it) nor to have been replaced since (B
// only added to it), and the interruption is told once.
void TestInterruptedCommitsIntegration::projectLibraryKeepsTheElementsOfAKilledRunOfAnotherAccount()
{
    QFETCH(QString, point);
    QFETCH(bool, libraryBefore);
    QFETCH(QString, language);
    QTemporaryDir work;
    const QString project = work.filePath(QStringLiteral("proj"));
    const QString library = project + QStringLiteral("/library");
    QVERIFY(writeBytes(project + QStringLiteral("/.librepcb-project"), QByteArray()));
    if (libraryBefore)
        QVERIFY(QDir().mkpath(library));
    QVERIFY(makeHome(otherHome()));
    killRunAt(work.path(),
              projectConversion(work.path(), QStringLiteral("A"), kFirstParts, project, true),
              point, consoleEnvironment(home()), false);
    if (QTest::currentTestFailed())
        return;
    QStringList convertB =
        projectConversion(work.path(), QStringLiteral("B"), kSecondParts, library, true);
    convertB[convertB.indexOf(QStringLiteral("--language")) + 1] = language;
    const ChildRun runB = runCorvane(convertB, otherHome());
    QVERIFY2(runB.exitCode == 0, runB.standardError.constData());
    const ChildRun start =
        runCorvane({QStringLiteral("--version"), QStringLiteral("--language"), language}, home());
    QVERIFY2(start.exitCode == 0, start.standardError.constData());

    const QString said = QString::fromUtf8(runB.standardOutput + runB.standardError +
                                           start.standardOutput + start.standardError);
    const bool english = language == QLatin1String("en");
    static const QRegularExpression interrupted(
        QStringLiteral("(A conversion into [^\\n]*proj was interrupted|转换到 [^\\n]*proj "
                       "的过程曾被中断)"));
    // Told once, beside the log lines of it.
    static const QRegularExpression logLine(QStringLiteral("^\\[[^\\n]*\\n"),
                                            QRegularExpression::MultilineOption);
    QCOMPARE(QString(said).remove(logLine).count(interrupted), 1);
    QVERIFY2(!said.contains(english ? QStringLiteral("Left as you had them")
                                    : QStringLiteral("已保持您的版本")),
             qPrintable(said));
    // B only added its elements to what A's commit put there: A's are all there, and the
    // library is not said to have been replaced since.
    QVERIFY2(
        !said.contains(english ? QStringLiteral("replaced since") : QStringLiteral("此后已被替换")),
        qPrintable(said));
    QCOMPARE(projectLibraryDevices(library), sortedParts(kFirstParts + kSecondParts));

    // Said once: the next start has nothing to say of it, and the library stays whole.
    const ChildRun quiet = runCorvane(kEnglishVersionStart, home());
    QVERIFY2(!quiet.standardError.contains("A conversion into"), quiet.standardError.constData());
    QCOMPARE(projectLibraryDevices(library), sortedParts(kFirstParts + kSecondParts));
}

CORVANE_TEST_GUILESS_MAIN(TestInterruptedCommitsIntegration)

#include "tst_InterruptedCommitsIntegration.moc"
