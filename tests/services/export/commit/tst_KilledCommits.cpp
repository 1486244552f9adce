#include "services/export/TempFileManager.h"
#include "services/export/commit/CommitCheckpoints.h"
#include "services/export/commit/CommitLock.h"
#include "services/export/commit/CommitPaths.h"
#include "services/export/commit/FileMoves.h"
#include "services/export/commit/TransactionJournal.h"
#include "services/export/commit/TransactionRecovery.h"
#include "support/CacheTestSupport.h"
#include "support/ChildProcess.h"
#include "support/ExportTestSupport.h"
#include "support/SmallFileSystem.h"
#include "support/TestFiles.h"
#include "support/TestSupport.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <QRegularExpression>

#include <cstdio>

#include <sys/mount.h>
#include <sys/resource.h>

using namespace Corvane;
using Corvane::Test::SmallFileSystem;
using Corvane::Test::snapshotTree;

// A child process commits over an existing library and is killed with SIGKILL at a chosen
// point of the transaction, or at a random moment; a new process (this one) then recovers. The
// output must be the old tree or the new one, byte for byte, never a mix; the new one once the
// commit's journal was complete.

namespace {

constexpr int kLibraryFiles = 2000;

// The kinds of transaction: a ".pretty" folder of kLibraryFiles files over an existing one,
// a two-file transaction (a library and its companion) over existing files, and the
// kFootprintFiles files of a ".pretty" folder over existing ones, one entry each (footprints
// merged into a library one by one).
const QString kFolder = QStringLiteral("folder");
const QString kPair = QStringLiteral("pair");
const QString kFiles = QStringLiteral("files");
constexpr int kFootprintFiles = 20;

QMap<QString, QByteArray> libraryTree(const QString &prefix, const QByteArray &content)
{
    QMap<QString, QByteArray> tree;
    for (int i = 0; i < kLibraryFiles; ++i)
        tree.insert(QStringLiteral("%1/fp%2.kicad_mod").arg(prefix).arg(i),
                    content + QByteArray::number(i));
    return tree;
}

QMap<QString, QByteArray> footprintFiles(const QByteArray &content)
{
    QMap<QString, QByteArray> tree;
    for (int i = 0; i < kFootprintFiles; ++i)
        tree.insert(QStringLiteral("Lib.pretty/fp%1.kicad_mod").arg(i),
                    content + QByteArray::number(i));
    return tree;
}

QMap<QString, QByteArray> oldTree(const QString &kind)
{
    if (kind == kFiles)
        return footprintFiles("old ");
    if (kind == kFolder) {
        auto tree = libraryTree(QStringLiteral("Lib.pretty"), "old ");
        tree.insert(QStringLiteral("Lib.pretty/only-old.txt"), "old only");
        return tree;
    }
    return {{QStringLiteral("Lib_PADS.c"), "old library"},
            {QStringLiteral("Lib_PADS.p"), "old parts"}};
}

QMap<QString, QByteArray> newTree(const QString &kind)
{
    if (kind == kFiles)
        return footprintFiles("new ");
    if (kind == kFolder)
        return libraryTree(QStringLiteral("Lib.pretty"), "new ");
    return {{QStringLiteral("Lib_PADS.c"), "new library"},
            {QStringLiteral("Lib_PADS.p"), "new parts"}};
}

// The tree of a folder as the snapshot gives it, with the folder entries.
QMap<QString, QByteArray> withFolders(const QMap<QString, QByteArray> &files)
{
    QMap<QString, QByteArray> tree = files;
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        QString folder = QFileInfo(it.key()).path();
        while (folder != QLatin1String(".")) {
            tree.insert(folder + QLatin1Char('/'), QByteArray());
            folder = QFileInfo(folder).path();
        }
    }
    return tree;
}

QList<CommitEntry> entriesOf(const QString &kind, const QString &root)
{
    const QDir dir(root);
    if (kind == kFiles) {
        QList<CommitEntry> entries;
        for (int i = 0; i < kFootprintFiles; ++i) {
            const QString name = QStringLiteral("Lib.pretty/fp%1.kicad_mod").arg(i);
            entries.append(
                {dir.filePath(QStringLiteral(".tmp/") + name), dir.filePath(name), false});
        }
        return entries;
    }
    if (kind == kFolder)
        return {{dir.filePath(".tmp/Lib.pretty"), dir.filePath("Lib.pretty"), true}};
    return {{dir.filePath(".tmp/Lib_PADS.c"), dir.filePath("Lib_PADS.c"), false},
            {dir.filePath(".tmp/Lib_PADS.p"), dir.filePath("Lib_PADS.p"), false}};
}

// The child: commits the staged tree and pauses at the chosen checkpoint, for ever or (with
// CRASH_RESUME) until the file CRASH_RESUME names appears; it then says how its commit ended.
int childScenario(const QString &scenario)
{
    if (scenario != QLatin1String("commit"))
        return 2;
    const QString root = qEnvironmentVariable("CRASH_ROOT");
    const QString marker = qEnvironmentVariable("CRASH_MARKER");
    const QString point = qEnvironmentVariable("CRASH_POINT");
    const QString resume = qEnvironmentVariable("CRASH_RESUME");
    const int count = qEnvironmentVariableIntValue("CRASH_COUNT");
    CommitPaths::setBackupRootForTesting(qEnvironmentVariable("CRASH_BACKUPS"));
    FileMoves::setForceCopyForTesting(qEnvironmentVariable("CRASH_COPY") == "1");
    FileMoves::setExchangeUnavailableForTesting(qEnvironmentVariable("CRASH_NO_EXCHANGE") == "1");
    bool waitSet = false;
    const int liveWaitMs = qEnvironmentVariableIntValue("CRASH_LIVE_WAIT_MS", &waitSet);
    if (waitSet)
        TransactionRecovery::setLiveCommitWaitForTesting(liveWaitMs);
    int seen = 0;
    CommitCheckpoints::setForTesting([&](const QString &name) {
        if (name != point || ++seen != count)
            return;
        Test::writeFile(marker, name.toUtf8());
        while (resume.isEmpty() || !QFileInfo::exists(resume))
            QThread::msleep(resume.isEmpty() ? 10000 : 20);
    });
    TempFileManager manager;
    manager.setOutputPath(root);
    QList<CommitEntry> entries = entriesOf(qEnvironmentVariable("CRASH_KIND"), root);
    for (const CommitEntry &entry : entries)
        manager.trackTempPath(entry.tempPath);
    Test::writeFile(marker + ".ready", "ready");
    if (manager.commitAll(entries))
        return 0;
    std::fprintf(stderr, "%s\n", qPrintable(manager.lastError()));
    return 1;
}

} // namespace

CORVANE_TEST_CHILD_SCENARIOS(childScenario)

// Small file systems of the program's own (full and read-only disks): entered before main.
CORVANE_TEST_SMALL_FILE_SYSTEMS()
// Of its tests, these depend on the account that runs them: an output on a small file system of
// the program's own.
CORVANE_TEST_ACCOUNT_DEPENDENT("killedAtACheckpoint:folder on another file system, after the swap",
                               "killedAtACheckpoint:folder on another file system, backed up",
                               "killedAtACheckpoint:pair on another file system, after the swap",
                               "killedAtACheckpoint:pair on another file system, backed up",
                               "killedAtRandomMoments:folder on another file system, 0",
                               "killedAtRandomMoments:folder on another file system, 1",
                               "killedAtRandomMoments:folder on another file system, 2",
                               "killedAtRandomMoments:folder on another file system, 3",
                               "takenOverWhilePausedChangesNothing:files, own file system, "
                               "in backup copy 14",
                               "takenOverWhilePausedChangesNothing:files, own file system, "
                               "backed up 14",
                               "takenOverWhilePausedChangesNothing:files, own file system, "
                               "in promotion copy 14",
                               "takenOverWhilePausedChangesNothing:files, own file system, "
                               "after the first target");

class TestKilledCommits : public QObject
{
    Q_OBJECT

private slots:
    void killedAtACheckpoint_data();
    void killedAtACheckpoint();
    void killedBeforeItsOutputJournal_data();
    void killedBeforeItsOutputJournal();
    void killedAtRandomMoments_data();
    void killedAtRandomMoments();
    void killedWithoutAnExchange_data();
    void killedWithoutAnExchange();
    void takenOverWhilePausedChangesNothing_data();
    void takenOverWhilePausedChangesNothing();
    void takenOverRunThatStopsWaitingLeavesItsStaging();

private:
    // Prepares the old library and the staged new one below a fresh folder; with `otherFs`
    // the output is on a tmpfs of the process's own, the backups where the test's files are.
    bool prepare(const QString &kind, bool otherFs = false);
    // Whether every target path holds a whole library, old or new, while the child pauses.
    void checkTargetsWhole(const QString &kind);
    // Starts the child; it writes the marker when it pauses.
    void startChild(QProcess &process, const QString &kind, const QString &point, int count,
                    bool forceCopy, const QString &resume = QString());
    // Recovers and checks that the output is the old or the new tree, with an empty staging
    // folder, and that a second recovery changes nothing. Sets `isNew`.
    void recoverAndCheck(const QString &kind, bool *isNew);

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<SmallFileSystem> m_otherFs;
    QString m_root;
    QString m_backups;
    QString m_marker;
    bool m_noExchange = false; // the child's system has no atomic exchange
    int m_liveWaitMs = -1;     // how long the child waits for a run that took its commit over
};

bool TestKilledCommits::prepare(const QString &kind, bool otherFs)
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_otherFs.reset();
    m_root = QDir(m_dir->path()).filePath("out");
    if (otherFs) {
        m_otherFs = std::make_unique<SmallFileSystem>(64 * 1024);
        if (!m_otherFs->isMounted())
            return false;
        m_root = QDir(m_otherFs->path()).filePath("out");
    }
    m_backups = QDir(m_dir->path()).filePath("backups");
    m_marker = QDir(m_dir->path()).filePath("marker");
    QMap<QString, QByteArray> staged;
    const auto fresh = newTree(kind);
    for (auto it = fresh.cbegin(); it != fresh.cend(); ++it)
        staged.insert(QStringLiteral(".tmp/") + it.key(), it.value());
    return Test::writeTree(m_root, oldTree(kind)) && Test::writeTree(m_root, staged);
}

void TestKilledCommits::startChild(QProcess &process, const QString &kind, const QString &point,
                                   int count, bool forceCopy, const QString &resume)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(Test::childScenarioVariable), "commit");
    environment.insert("CRASH_ROOT", m_root);
    environment.insert("CRASH_BACKUPS", m_backups);
    environment.insert("CRASH_MARKER", m_marker);
    environment.insert("CRASH_KIND", kind);
    environment.insert("CRASH_POINT", point);
    environment.insert("CRASH_COUNT", QString::number(count));
    environment.insert("CRASH_COPY", forceCopy ? "1" : "0");
    environment.insert("CRASH_NO_EXCHANGE", m_noExchange ? "1" : "0");
    environment.insert("CRASH_RESUME", resume);
    if (m_liveWaitMs >= 0)
        environment.insert("CRASH_LIVE_WAIT_MS", QString::number(m_liveWaitMs));
    Test::keepSanitizerPreload(environment);
    process.setProcessEnvironment(environment);
    process.setProgram(Test::ownExecutable());
    process.setChildProcessModifier([] {
        const rlimit noCore{0, 0};
        ::setrlimit(RLIMIT_CORE, &noCore);
    });
    process.start();
    QVERIFY2(process.waitForStarted(30000), qPrintable(process.errorString()));
}

void TestKilledCommits::recoverAndCheck(const QString &kind, bool *isNew)
{
    CommitPaths::setBackupRootForTesting(m_backups);
    // A child killed before its commit wrote a manifest left no transaction: its staged files
    // are still as this test wrote them, for the next run to replace.
    QDirIterator manifests(m_backups, {"manifest.json"}, QDir::Files, QDirIterator::Subdirectories);
    const bool begun = manifests.hasNext();
    TransactionRecovery::recoverTransactions(nullptr, RunStop::make());
    auto tree = snapshotTree(m_root);
    // A finished commit keeps the backups of an output on another file system beside it.
    QMap<QString, QByteArray> beside;
    for (const QString &key : tree.keys()) {
        if (key.startsWith(".tmp/corvane-backup-"))
            beside.insert(key, tree.take(key));
    }
    QVERIFY2(tree.remove(".tmp/") <= 1, "the staging folder must be empty");
    for (const QString &key : tree.keys()) {
        if (!begun && key.startsWith(".tmp/")) {
            tree.remove(key);
            continue;
        }
        QVERIFY2(!key.startsWith(".tmp/"), qPrintable("left in staging: " + key));
    }
    const auto oldOne = withFolders(oldTree(kind));
    const auto newOne = withFolders(newTree(kind));
    *isNew = tree == newOne;
    QVERIFY2(tree == oldOne || tree == newOne,
             qPrintable(QStringLiteral("mixed tree of %1 entries").arg(tree.size())));
    if (!beside.isEmpty() && !*isNew) {
        // Killed while it wrote its lock beside the output, a commit leaves that lock
        // unwritten: no start can tell it from one being written until it is older than a
        // lock takes to write. Nothing else of it may stay, and once that age has passed the
        // next run into the output takes the folder away.
        const QString lockName = TransactionJournal::kLockName;
        for (auto it = beside.cbegin(); it != beside.cend(); ++it)
            QVERIFY2(it.key().endsWith(QLatin1Char('/')) ||
                         (it.key().endsWith(QLatin1Char('/') + lockName) && it.value().isEmpty()),
                     qPrintable("a backup beside the output of an undone commit: " + it.key()));
        for (auto it = beside.cbegin(); it != beside.cend(); ++it) {
            if (it.key().endsWith(QLatin1Char('/')))
                continue;
            QFile lock(m_root + QLatin1Char('/') + it.key());
            QVERIFY(lock.open(QIODevice::ReadWrite));
            QVERIFY(lock.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-60),
                                     QFileDevice::FileModificationTime));
        }
        QVERIFY(TransactionRecovery::recoverOutputFolder(m_root, nullptr, RunStop::make()));
        QCOMPARE(snapshotTree(m_root), withFolders(oldTree(kind)));
    }

    const auto output = snapshotTree(m_root);
    const auto backups = snapshotTree(m_backups);
    TransactionRecovery::recoverTransactions(nullptr, RunStop::make());
    QCOMPARE(snapshotTree(m_root), output);
    QCOMPARE(snapshotTree(m_backups).keys(), backups.keys());
    CommitPaths::setBackupRootForTesting(QString());
}

void TestKilledCommits::checkTargetsWhole(const QString &kind)
{
    // What a move leaves beside a target while it runs is not the target.
    auto tree = snapshotTree(m_root);
    for (const QString &key : tree.keys()) {
        if (key.startsWith(".tmp/") || key.section('/', 0, 0).contains(".corvane-"))
            tree.remove(key);
    }
    const auto oldOne = withFolders(oldTree(kind));
    const auto newOne = withFolders(newTree(kind));
    if (kind == kFolder) {
        QVERIFY2(
            tree == oldOne || tree == newOne,
            qPrintable(QStringLiteral("the library is not whole: %1 entries").arg(tree.size())));
        return;
    }
    QCOMPARE(tree.keys(), oldOne.keys());
    for (auto it = tree.cbegin(); it != tree.cend(); ++it)
        QVERIFY2(it.value() == oldOne.value(it.key()) || it.value() == newOne.value(it.key()),
                 qPrintable(it.key()));
}

void TestKilledCommits::killedAtACheckpoint_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("point");
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("forceCopy");
    QTest::addColumn<bool>("otherFs");

    for (const QString &kind : {kFolder, kPair}) {
        const QByteArray k = kind.toLatin1();
        QTest::addRow("%s after the first manifest write", k.data())
            << kind << "manifest-written" << 1 << false << false;
        QTest::addRow("%s during a backup copy", k.data())
            << kind << "backup-copy" << (kind == kFolder ? 700 : 1) << true << false;
        QTest::addRow("%s between backup and promotion", k.data())
            << kind << "backed-up" << (kind == kFolder ? 1 : 2) << false << false;
        QTest::addRow("%s during a promotion copy", k.data())
            << kind << "promotion-copy" << (kind == kFolder ? 1300 : 1) << true << false;
        QTest::addRow("%s before the final manifest write", k.data())
            << kind << "before-final-manifest" << 1 << true << false;
        QTest::addRow("%s after the swap of staged and old", k.data())
            << kind << "exchanged" << 1 << false << false;
        QTest::addRow("%s on another file system, after the swap", k.data())
            << kind << "exchanged" << 1 << false << true;
        QTest::addRow("%s on another file system, backed up", k.data())
            << kind << "backed-up" << 1 << false << true;
    }
    QTest::addRow("pair after the first of two promotions")
        << kPair << "promoted" << 1 << false << false;
    QTest::addRow("pair after the first promotion, copying")
        << kPair << "promoted" << 1 << true << false;
}

void TestKilledCommits::killedAtACheckpoint()
{
    QFETCH(QString, kind);
    QFETCH(QString, point);
    QFETCH(int, count);
    QFETCH(bool, forceCopy);
    QFETCH(bool, otherFs);

    if (otherFs)
        CORVANE_SKIP_WITHOUT_SMALL_FILE_SYSTEMS();
    QVERIFY(prepare(kind, otherFs));
    QProcess child;
    startChild(child, kind, point, count, forceCopy);
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(m_marker) || child.state() == QProcess::NotRunning,
                             120000);
    QVERIFY2(QFileInfo::exists(m_marker), child.readAllStandardError().constData());
    // At every point of the commit the user's paths hold a whole library.
    checkTargetsWhole(kind);

    // While the child lives, its transaction is left alone.
    CommitPaths::setBackupRootForTesting(m_backups);
    const auto paused = snapshotTree(m_root);
    TransactionRecovery::recoverTransactions(nullptr, RunStop::make());
    QCOMPARE(snapshotTree(m_root), paused);
    CommitPaths::setBackupRootForTesting(QString());

    child.kill();
    QVERIFY(child.waitForFinished(30000));
    bool isNew = true;
    recoverAndCheck(kind, &isNew);
    QVERIFY2(isNew, "a commit killed once its journal was complete is finished");
}

void TestKilledCommits::killedBeforeItsOutputJournal_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("lockUnwritten"); // killed before it wrote its lock's record
    for (const QString &kind : {kFolder, kPair}) {
        QTest::addRow("%s", qPrintable(kind)) << kind << false;
        QTest::addRow("%s, its lock unwritten", qPrintable(kind)) << kind << true;
    }
}

// Killed once it had made and locked the folder beside the output for its journal, before that
// journal was written: the commit never began, and the next start leaves the output as it was,
// that folder included.
void TestKilledCommits::killedBeforeItsOutputJournal()
{
    QFETCH(QString, kind);
    QFETCH(bool, lockUnwritten);
    QVERIFY(prepare(kind));
    QProcess child;
    startChild(child, kind, QStringLiteral("output-journal-locked"), 1, false);
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(m_marker) || child.state() == QProcess::NotRunning,
                             120000);
    QVERIFY2(QFileInfo::exists(m_marker), child.readAllStandardError().constData());
    const QStringList beside =
        QDir(m_root + QStringLiteral("/.tmp"))
            .entryList({QStringLiteral("corvane-backup-*")}, QDir::Dirs | QDir::Hidden);
    QCOMPARE(beside.size(), 1);
    child.kill();
    QVERIFY(child.waitForFinished(30000));
    if (lockUnwritten) {
        // As a kill between the lock file's making and its record's writing leaves it.
        QFile lock(m_root + QStringLiteral("/.tmp/") + beside.constFirst() + QLatin1Char('/') +
                   TransactionJournal::kLockName);
        QVERIFY(lock.open(QIODevice::ReadWrite | QIODevice::Truncate));
    }
    bool isNew = true;
    recoverAndCheck(kind, &isNew);
    QVERIFY2(!isNew, "a commit killed before its journal was complete changed the output");
}

void TestKilledCommits::killedAtRandomMoments_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("forceCopy");
    QTest::addColumn<bool>("otherFs");
    for (int i = 0; i < 4; ++i) {
        QTest::addRow("folder, copying, %d", i) << kFolder << true << false;
        QTest::addRow("pair, %d", i) << kPair << (i % 2 == 0) << false;
        QTest::addRow("folder on another file system, %d", i) << kFolder << false << true;
    }
    QTest::addRow("folder, renaming") << kFolder << false << false;
}

void TestKilledCommits::killedAtRandomMoments()
{
    QFETCH(QString, kind);
    QFETCH(bool, forceCopy);
    QFETCH(bool, otherFs);

    if (otherFs)
        CORVANE_SKIP_WITHOUT_SMALL_FILE_SYSTEMS();
    QVERIFY(prepare(kind, otherFs));
    QProcess child;
    startChild(child, kind, QString(), 0, forceCopy);
    QTRY_VERIFY_WITH_TIMEOUT(
        QFileInfo::exists(m_marker + ".ready") || child.state() == QProcess::NotRunning, 120000);
    QThread::msleep(QRandomGenerator::global()->bounded(forceCopy ? 1500 : 20));
    child.kill();
    // A child that finished its commit first is not running any more.
    QVERIFY(child.state() == QProcess::NotRunning || child.waitForFinished(30000));
    bool isNew = false;
    recoverAndCheck(kind, &isNew);
    qInfo() << "recovered to the" << (isNew ? "new" : "old") << "tree";
}

void TestKilledCommits::killedWithoutAnExchange_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("point");
    QTest::addColumn<int>("count");
    for (const QString &kind : {kFolder, kPair}) {
        const QByteArray k = kind.toLatin1();
        QTest::addRow("%s in the rename that replaces the first target", k.data())
            << kind << "replacing" << 1;
        QTest::addRow("%s after the first target is replaced", k.data()) << kind << "promoted" << 1;
        QTest::addRow("%s before the final manifest write", k.data())
            << kind << "before-final-manifest" << 1;
    }
    QTest::addRow("pair in the rename that replaces the second target")
        << kPair << "replacing" << 2;
}

// Where the system cannot exchange two paths, the new content waits beside its target, and the
// target's path is empty only during the one rename that replaces it; a kill at any point is
// finished whole.
void TestKilledCommits::killedWithoutAnExchange()
{
    QFETCH(QString, kind);
    QFETCH(QString, point);
    QFETCH(int, count);

    QVERIFY(prepare(kind));
    m_noExchange = true;
    QProcess child;
    startChild(child, kind, point, count, false);
    m_noExchange = false;
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(m_marker) || child.state() == QProcess::NotRunning,
                             120000);
    QVERIFY2(QFileInfo::exists(m_marker), child.readAllStandardError().constData());
    if (point != QLatin1String("replacing"))
        checkTargetsWhole(kind);
    child.kill();
    QVERIFY(child.waitForFinished(30000));
    bool isNew = true;
    recoverAndCheck(kind, &isNew);
    QVERIFY2(isNew, "a commit killed once its journal was complete is finished");
}

void TestKilledCommits::takenOverWhilePausedChangesNothing_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("move"); // how the child's system moves: its file system
    QTest::addColumn<QString>("point");
    QTest::addColumn<int>("count");

    const QString exchange = QStringLiteral("exchange");
    const QString plain = QStringLiteral("plain move");
    const QString copy = QStringLiteral("copy");
    for (const QString &move : {exchange, plain, copy}) {
        const QByteArray m = move.toLatin1();
        QTest::addRow("pair, %s, before anything moved", m.data())
            << kPair << move << "manifest-written" << 1;
        QTest::addRow("pair, %s, after the first target", m.data())
            << kPair << move << "promoted" << 1;
        QTest::addRow("pair, %s, before the final manifest", m.data())
            << kPair << move << "before-final-manifest" << 1;
    }
    QTest::addRow("pair, exchange, after the first swap") << kPair << exchange << "exchanged" << 1;
    QTest::addRow("pair, plain move, in the rename that replaces the first target")
        << kPair << plain << "replacing" << 1;
    QTest::addRow("pair, plain move, in the rename that replaces the second target")
        << kPair << plain << "replacing" << 2;
    // The copy of the old content into the backup, then of the new one beside the target.
    for (const int count : {1, 2}) {
        QTest::addRow("pair, copy, in backup copy %d", count)
            << kPair << copy << "backup-copy" << count;
        QTest::addRow("pair, copy, backed up %d", count) << kPair << copy << "backed-up" << count;
        QTest::addRow("pair, copy, in promotion copy %d", count)
            << kPair << copy << "promotion-copy" << count;
    }
    QTest::addRow("folder, copy, in the backup copy") << kFolder << copy << "backup-copy" << 700;
    QTest::addRow("folder, copy, backed up") << kFolder << copy << "backed-up" << 1;
    QTest::addRow("folder, copy, in the promotion copy")
        << kFolder << copy << "promotion-copy" << 1300;
    QTest::addRow("folder, exchange, after the swap") << kFolder << exchange << "exchanged" << 1;
    // Footprints merged one by one into a folder on a file system of its own: every move into
    // it or out of it copies, whatever the system could rename.
    const QString ownFs = QStringLiteral("own file system");
    QTest::addRow("files, own file system, in backup copy 14")
        << kFiles << ownFs << "backup-copy" << 14;
    QTest::addRow("files, own file system, backed up 14") << kFiles << ownFs << "backed-up" << 14;
    QTest::addRow("files, own file system, in promotion copy 14")
        << kFiles << ownFs << "promotion-copy" << 14;
    QTest::addRow("files, own file system, after the first target")
        << kFiles << ownFs << "promoted" << 1;
}

// A run stopped in its commit for longer than its locks last is taken for dead by another run
// (here: its lock files are gone, as a run that takes them over removes them), which finishes
// its commit and names the backups of what it replaced, kept for three days. Resumed, the
// stopped run moves, copies and removes nothing, whatever it was doing (a backup copied, the
// new content copied beside the target, a rename), and says that its libraries are in place:
// the library is what the other run finished, and every backup it named is there, whole.
void TestKilledCommits::takenOverWhilePausedChangesNothing()
{
    QFETCH(QString, kind);
    QFETCH(QString, move);
    QFETCH(QString, point);
    QFETCH(int, count);

    QVERIFY(prepare(kind));
    const bool copying = move == QLatin1String("copy");
    m_noExchange = move == QLatin1String("plain move");
    // The footprint folder on a file system of its own, bound where the folder was.
    std::unique_ptr<SmallFileSystem> ownFs;
    const QString pretty = m_root + QStringLiteral("/Lib.pretty");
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
    if (move == QLatin1String("own file system")) {
        CORVANE_SKIP_WITHOUT_SMALL_FILE_SYSTEMS();
        ownFs = std::make_unique<SmallFileSystem>(8 * 1024);
        QVERIFY2(ownFs->isMounted(), qPrintable(ownFs->error()));
        QVERIFY(QDir(pretty).removeRecursively() && QDir().mkpath(pretty));
        QCOMPARE(::mount(QFile::encodeName(ownFs->path()).constData(),
                         QFile::encodeName(pretty).constData(), nullptr, MS_BIND, nullptr),
                 0);
        binding.target = pretty;
        QVERIFY(Test::writeTree(m_root, oldTree(kind)));
        QVERIFY(!FileMoves::sameFileSystem(pretty, m_root));
    }
    const QString resume = QDir(m_dir->path()).filePath("resume");
    QProcess child;
    startChild(child, kind, point, count, copying, resume);
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(m_marker) || child.state() == QProcess::NotRunning,
                             120000);
    QVERIFY2(QFileInfo::exists(m_marker), child.readAllStandardError().constData());

    // Its locks are taken from it: the commit's set's, and its journal's beside the output.
    QStringList locks;
    for (const QString &root : {m_backups, m_root + QStringLiteral("/.tmp")}) {
        QDirIterator found(root, {TransactionJournal::kLockName}, QDir::Files | QDir::Hidden,
                           QDirIterator::Subdirectories);
        while (found.hasNext())
            locks << found.next();
    }
    QCOMPARE(locks.size(), 2);
    for (const QString &lock : std::as_const(locks))
        QVERIFY(QFile::remove(lock));
    // The other run, on the same file system, finishes the commit.
    FileMoves::setForceCopyForTesting(copying);
    FileMoves::setExchangeUnavailableForTesting(m_noExchange);
    CommitPaths::setBackupRootForTesting(m_backups);
    QStringList notices;
    TransactionRecovery::recoverOutputFolder(m_root, &notices, RunStop::make());
    FileMoves::setForceCopyForTesting(false);
    FileMoves::setExchangeUnavailableForTesting(false);
    m_noExchange = false;
    QCOMPARE(notices.size(), 1);
    const auto finished = snapshotTree(m_root);
    const auto backups = snapshotTree(m_backups);
    QMap<QString, QByteArray> library = finished;
    for (const QString &key : finished.keys()) {
        if (key.startsWith(QStringLiteral(".tmp/")))
            library.remove(key);
    }
    QCOMPARE(library, withFolders(newTree(kind)));

    // Resumed: it touches nothing, and its parts are in the library.
    QVERIFY(Test::writeFile(resume, "go"));
    QVERIFY(child.waitForFinished(180000));
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
             child.readAllStandardError().constData());
    QCOMPARE(snapshotTree(m_root), finished);
    QCOMPARE(snapshotTree(m_backups), backups);

    // Every backup of the commit holds the content it replaced, whole, and every one the
    // notice names is one of them.
    QDirIterator manifests(m_backups, {TransactionJournal::kManifestName}, QDir::Files,
                           QDirIterator::Subdirectories);
    QVERIFY(manifests.hasNext());
    bool readable = false;
    const TransactionJournal manifest = TransactionJournal::load(manifests.next(), &readable);
    QVERIFY(readable);
    QVERIFY(manifest.hasEnded());
    const QMap<QString, QByteArray> old = oldTree(kind);
    QStringList kept;
    for (const TransactionEntry &entry : manifest.entries) {
        QVERIFY(entry.existedBefore);
        kept << entry.backupPath;
        if (kind == kFolder) {
            QMap<QString, QByteArray> files;
            const auto tree = snapshotTree(entry.backupPath);
            for (auto file = tree.cbegin(); file != tree.cend(); ++file) {
                if (!file.key().endsWith(QLatin1Char('/')))
                    files.insert(QStringLiteral("Lib.pretty/") + file.key(), file.value());
            }
            QVERIFY2(files == old, qPrintable(QStringLiteral("not whole: ") + entry.backupPath));
        } else {
            QCOMPARE(Test::readBytes(entry.backupPath),
                     old.value(QDir(m_root).relativeFilePath(entry.finalPath)));
        }
    }
    const QRegularExpression named(
        QStringLiteral("%1/[^、；。（）]+").arg(QRegularExpression::escape(m_backups)));
    for (auto it = named.globalMatch(notices.constFirst()); it.hasNext();) {
        const QString path = it.next().captured(0);
        QVERIFY2(kept.contains(path), qPrintable(QStringLiteral("named, not kept: ") + path));
    }

    // A later start finds nothing to do.
    QStringList later;
    TransactionRecovery::recoverTransactions(&later, RunStop::make());
    QCOMPARE(later, QStringList());
    QCOMPARE(snapshotTree(m_root), finished);
    CommitPaths::setBackupRootForTesting(QString());
}

// The run that took a stopped commit over has not finished it when the stopped run, resumed,
// stops waiting for it: the stopped run fails, and leaves what it staged to that run, which
// then finishes the commit from it.
void TestKilledCommits::takenOverRunThatStopsWaitingLeavesItsStaging()
{
    QVERIFY(prepare(kPair));
    const QString resume = QDir(m_dir->path()).filePath("resume");
    m_liveWaitMs = 300;
    QProcess child;
    startChild(child, kPair, QStringLiteral("backed-up"), 1, true, resume);
    m_liveWaitMs = -1;
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(m_marker) || child.state() == QProcess::NotRunning,
                             120000);
    QVERIFY2(QFileInfo::exists(m_marker), child.readAllStandardError().constData());

    // Another run takes its locks, and holds them while the stopped one waits.
    QStringList lockPaths;
    for (const QString &root : {m_backups, m_root + QStringLiteral("/.tmp")}) {
        QDirIterator found(root, {TransactionJournal::kLockName}, QDir::Files | QDir::Hidden,
                           QDirIterator::Subdirectories);
        while (found.hasNext())
            lockPaths << found.next();
    }
    QCOMPARE(lockPaths.size(), 2);
    std::vector<std::unique_ptr<CommitLock>> taken;
    for (const QString &path : std::as_const(lockPaths)) {
        QVERIFY(QFile::remove(path));
        taken.push_back(std::make_unique<CommitLock>(path));
        QVERIFY(taken.back()->tryLock());
    }
    const auto paused = snapshotTree(m_root);
    QVERIFY(Test::writeFile(resume, "go"));
    QVERIFY(child.waitForFinished(180000));
    const QByteArray said = child.readAllStandardError();
    QCOMPARE(child.exitCode(), 1);
    QVERIFY2(said.contains("has not finished it yet"), said.constData());
    QCOMPARE(snapshotTree(m_root), paused);

    // That run finishes the commit from what the stopped one staged.
    taken.clear();
    FileMoves::setForceCopyForTesting(true);
    CommitPaths::setBackupRootForTesting(m_backups);
    QStringList notices;
    TransactionRecovery::recoverOutputFolder(m_root, &notices, RunStop::make());
    FileMoves::setForceCopyForTesting(false);
    CommitPaths::setBackupRootForTesting(QString());
    QCOMPARE(notices.size(), 1);
    QMap<QString, QByteArray> library = snapshotTree(m_root);
    for (const QString &key : library.keys()) {
        if (key.startsWith(QStringLiteral(".tmp/")))
            library.remove(key);
    }
    QCOMPARE(library, withFolders(newTree(kPair)));
}

CORVANE_TEST_GUILESS_MAIN(TestKilledCommits)

#include "tst_KilledCommits.moc"
