#include "services/export/BackupSetOrder.h"
#include "services/export/TempFileManager.h"
#include "support/CacheTestSupport.h"
#include "support/ChildProcess.h"
#include "support/ExportTestSupport.h"
#include "support/TestFiles.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QProcess>
#include <QSemaphore>
#include <QSignalSpy>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

using namespace Corvane;
using Corvane::Test::snapshotTree;

namespace {

QJsonObject readJson(const QString &path)
{
    return QJsonDocument::fromJson(Test::readFile(path)).object();
}

// The backup sets below the root, newest first.
QStringList backupSets(const QString &root)
{
    return QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Time);
}

bool setModificationTime(const QString &path, const QDateTime &time)
{
    utimbuf times;
    times.actime = time.toSecsSinceEpoch();
    times.modtime = time.toSecsSinceEpoch();
    return ::utime(QFile::encodeName(path).constData(), &times) == 0;
}

// The name of a backup set made at `time` (sets are aged by it).
QString setMadeAt(const QDateTime &time, const QString &suffix)
{
    return time.toUTC().toString("yyyyMMddTHHmmsszzz") + "Z_" + suffix;
}

// Renames the set `name` below `root` as if it had been made at `time`; its new name.
QString ageSet(const QString &root, const QString &name, const QDateTime &time)
{
    const QString aged = setMadeAt(time, name.mid(20));
    return QDir(root).rename(name, aged) ? aged : QString();
}

// A staged file with content, made through the manager.
QString stagedFile(TempFileManager &manager, const QString &name, const QByteArray &content)
{
    const QString path = manager.createSymbolTempPath(name, QString());
    if (path.isEmpty() || !Test::writeFile(path, content))
        return QString();
    return path;
}

// The permission bits of a file (QFileInfo says what this process may do: all, for root).
int modeOf(const QString &path)
{
    struct stat info;
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

// The content of a lock file whose process has ended.
} // namespace

class TestTempFileManager : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void emptyOutputRootGivesNoPaths();
    void tempDirCountsAndSharing();
    void tempPathsAreUniqueOrFixed();
    void rollbackCountsAndForgets();
    void commitOntoExistingFileKeepsABackup();
    void commitOntoFreePath();
    void rollbackWaitsForACommitAndRefusesLaterOnes();
    void sameFileNamesGetDistinctBackups();
    void missingTempPathFailsBeforeMoving();
    void promotionFailureRestoresEveryTarget();
    void backupFailureRestoresEarlierTargets();
    void forcedCopyCommitsWholeTrees();
    void backupStaysBesideAnOutputOnAnotherFileSystem();
    void failuresSayWhatTheSystemSaid();
    void refusesFinalPathsOutsideTheRoot();
    void commitsTheTablesOfTheProjectAboveTheRoot();
    void copyRecursivelyKeepsLinksAsLinks();
    void recoveryRollsBackAnInterruptedCommit();
    void recoveryTouchesNothingForUnsafeSets_data();
    void recoveryTouchesNothingForUnsafeSets();
    void recoveryLeavesALockedSetAlone();
    void recoveryKeepsSetsWithBrokenManifest();
    void setsWithoutManifestArePruned();
    void pruningKeepsThreeNewestOfThreeDays();
    void libraryBackupOutlivesNewerSetsOfOtherTargets();
    void twoStartsPruneTogether();
    void managersNeverShareStaging();
    void onlyDeadRunsStagingIsRemoved();
    void commitKeepsTheFileModesOfWhatItReplaces_data();
    void commitKeepsTheFileModesOfWhatItReplaces();
    void fingerprintSeesContentNotTimes_data();
    void fingerprintSeesContentNotTimes();
    void recoveryKeepsAPathChangedSinceTheCommit_data();
    void recoveryKeepsAPathChangedSinceTheCommit();
    void recoveryRemovesWhatACopyingCommitLeftAside_data();
    void recoveryRemovesWhatACopyingCommitLeftAside();

private:
    QString path(const QString &relative) const { return QDir(m_root).filePath(relative); }

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_root;    // the output root
    QString m_backups; // the backup root
};

void TestTempFileManager::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_root = QDir(m_dir->path()).filePath("out");
    m_backups = QDir(m_dir->path()).filePath("backups");
    QVERIFY(QDir().mkpath(m_root));
    TempFileManager::setBackupRootForTesting(m_backups);
}

void TestTempFileManager::cleanup()
{
    TempFileManager::setBackupRootForTesting(QString());
    TempFileManager::setForceCopyForTesting(false);
    TempFileManager::setCheckpointForTesting({});
}

void TestTempFileManager::emptyOutputRootGivesNoPaths()
{
    TempFileManager manager;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("tempDir is empty"));
    QVERIFY(manager.createTempPath("C1", ".step").isEmpty());
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("tempDir is empty"));
    QVERIFY(manager.createSymbolTempPath("Lib", ".kicad_sym").isEmpty());
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("tempDir is empty"));
    QVERIFY(manager.createTempDirectoryPath("Lib.pretty").isEmpty());
}

void TestTempFileManager::tempDirCountsAndSharing()
{
    auto first = std::make_unique<TempFileManager>();
    TempFileManager second;
    first->setOutputPath(m_root);
    first->setOutputPath(m_root);
    second.setOutputPath(m_root);
    const QString staged = stagedFile(*first, "a", "x");
    QVERIFY(!staged.isEmpty());
    QVERIFY(first->commitFile(staged, path("a")));
    // Shared with the second manager: stays although empty.
    QVERIFY(QFileInfo(path(".tmp")).isDir());
    first->rollback();
    QVERIFY(QFileInfo(path(".tmp")).isDir());
    first.reset();
    QVERIFY(QFileInfo(path(".tmp")).isDir());
    // The last manager removes it.
    second.rollback();
    QVERIFY(!QFileInfo::exists(path(".tmp")));
}

void TestTempFileManager::tempPathsAreUniqueOrFixed()
{
    TempFileManager manager;
    manager.setOutputPath(m_root);
    QVERIFY(manager.createTempPath("C1", ".wrl") != manager.createTempPath("C1", ".wrl"));
    QCOMPARE(manager.createTempDirectoryPath("Lib.pretty"),
             manager.createTempDirectoryPath("Lib.pretty"));
    QVERIFY(manager.createTempDirectoryPath("Lib.pretty").startsWith(path(".tmp")));
}

void TestTempFileManager::rollbackCountsAndForgets()
{
    TempFileManager manager;
    manager.setOutputPath(m_root);
    QSignalSpy cleaned(&manager, &TempFileManager::cleanupCompleted);
    manager.rollback();
    QCOMPARE(cleaned.takeFirst().first().toInt(), 0);

    const QString gone = stagedFile(manager, "gone", "1");
    const QString folder = manager.createTempDirectoryPath("Lib.pretty");
    QVERIFY(QDir().mkpath(folder + "/sub"));
    QVERIFY(QFile::remove(gone)); // someone else removed it: counts as deleted
    const QString companion = path(".tmp/Lib.p");
    QVERIFY(Test::writeFile(companion, "p"));
    manager.trackTempPath(companion);
    QVERIFY(manager.commitAll({{companion, path("Lib.p"), false}}));
    manager.rollback();
    QCOMPARE(cleaned.takeFirst().first().toInt(), 2);
    QVERIFY(!QFileInfo::exists(folder));
    QCOMPARE(Test::readFile(path("Lib.p")), QByteArray("p")); // committed: left alone
    QVERIFY(!QFileInfo::exists(path(".tmp")));
}

void TestTempFileManager::commitOntoExistingFileKeepsABackup()
{
    QVERIFY(Test::writeFile(path("Lib.kicad_sym"), "old"));
    TempFileManager manager;
    manager.setOutputPath(m_root);
    QSignalSpy commits(&manager, &TempFileManager::commitCompleted);
    const QString staged = stagedFile(manager, "Lib", "new");
    QVERIFY(manager.commitFile(staged, path("Lib.kicad_sym")));
    QCOMPARE(commits.size(), 1);
    QCOMPARE(Test::readFile(path("Lib.kicad_sym")), QByteArray("new"));
    QVERIFY(!QFileInfo::exists(path(".tmp")));

    const QStringList sets = backupSets(m_backups);
    QCOMPARE(sets.size(), 1);
    QVERIFY(QRegularExpression("^\\d{8}T\\d{9}Z_[0-9a-f]{1,16}$").match(sets.first()).hasMatch());
    const QString set = QDir(m_backups).filePath(sets.first());
    QCOMPARE(Test::readFile(set + "/0000_Lib.kicad_sym"), QByteArray("old"));
    const QJsonObject manifest = readJson(set + "/manifest.json");
    QCOMPARE(manifest.value("committed").toBool(), true);
    QCOMPARE(manifest.value("transactionId").toString(), sets.first());
    QCOMPARE(manifest.value("outputRoot").toString(), QDir::cleanPath(m_root));
    const QJsonObject entry = manifest.value("entries").toArray().first().toObject();
    QCOMPARE(entry.value("existedBefore").toBool(), true);
    QCOMPARE(entry.value("backupPath").toString(), set + "/0000_Lib.kicad_sym");
    QVERIFY(!QFileInfo::exists(set + "/transaction.lock"));
}

void TestTempFileManager::commitOntoFreePath()
{
    TempFileManager manager;
    manager.setOutputPath(m_root);
    const QString staged = manager.createTempDirectoryPath("Lib.pretty");
    QVERIFY(Test::writeTree(staged, {{"a.kicad_mod", "a"}}));
    QVERIFY(manager.commitDirectory(staged, path("sub/Lib.pretty")));
    QCOMPARE(Test::readFile(path("sub/Lib.pretty/a.kicad_mod")), QByteArray("a"));
    // Nothing was replaced, so nothing is kept to restore: the set is gone once committed
    // (a run committing part by part would otherwise leave one set per part).
    QVERIFY(backupSets(m_backups).isEmpty());
}

void TestTempFileManager::rollbackWaitsForACommitAndRefusesLaterOnes()
{
    QVERIFY(Test::writeFile(path("a.wrl"), "old a"));
    QVERIFY(Test::writeFile(path("b.wrl"), "old b"));
    TempFileManager manager;
    manager.setOutputPath(m_root);
    const quint64 generation = manager.generation();
    const QString stagedA = stagedFile(manager, "a", "new a");
    const QString stagedB = stagedFile(manager, "b", "new b");
    QVERIFY(!stagedA.isEmpty() && !stagedB.isEmpty());

    // A commit on another thread, stopped once its old file is in the backup: the rollback
    // asked for meanwhile waits for it, so the file ends new, never missing.
    std::atomic<bool> held{false};
    QSemaphore gate;
    TempFileManager::setCheckpointForTesting([&](const QString &point) {
        if (point == QLatin1String("backed-up") && !held.exchange(true))
            gate.tryAcquire(1, 60000);
    });
    bool committed = false;
    std::thread committer([&] {
        committed = manager.commitAll({CommitEntry{stagedA, path("a.wrl"), false}}, generation);
    });
    QTRY_VERIFY_WITH_TIMEOUT(held, 60000);
    // The new file took the old one's place in one step.
    QCOMPARE(Test::readFile(path("a.wrl")), QByteArray("new a"));
    std::thread releaser([&gate] {
        QThread::msleep(100);
        gate.release(1);
    });
    manager.rollback();
    releaser.join();
    committer.join();
    QVERIFY(committed);
    QCOMPARE(Test::readFile(path("a.wrl")), QByteArray("new a"));

    // After the rollback a late worker's file is not committed under the old generation.
    QVERIFY(!QFileInfo::exists(stagedB));
    QVERIFY(QDir().mkpath(QFileInfo(stagedB).absolutePath()));
    QVERIFY(Test::writeFile(stagedB, "late b"));
    QVERIFY(!manager.commitAll({CommitEntry{stagedB, path("b.wrl"), false}}, generation));
    QCOMPARE(Test::readFile(path("b.wrl")), QByteArray("old b"));
    QVERIFY(QFile::remove(stagedB));
    // A commit of the next generation goes through.
    const QString stagedC = stagedFile(manager, "b", "next b");
    QVERIFY(manager.commitAll({CommitEntry{stagedC, path("b.wrl"), false}}, manager.generation()));
    QCOMPARE(Test::readFile(path("b.wrl")), QByteArray("next b"));
}

void TestTempFileManager::sameFileNamesGetDistinctBackups()
{
    QVERIFY(Test::writeTree(m_root, {{"a/x.txt", "old a"}, {"b/x.txt", "old b"}}));
    TempFileManager manager;
    manager.setOutputPath(m_root);
    const QString first = manager.createTempPath("C1", ".txt");
    const QString second = manager.createTempPath("C1", ".txt");
    QVERIFY(Test::writeFile(first, "new a") && Test::writeFile(second, "new b"));
    QVERIFY(manager.commitAll({{first, path("a/x.txt"), false}, {second, path("b/x.txt"), false}}));
    const QString set = QDir(m_backups).filePath(backupSets(m_backups).first());
    QCOMPARE(Test::readFile(set + "/0000_x.txt"), QByteArray("old a"));
    QCOMPARE(Test::readFile(set + "/0001_x.txt"), QByteArray("old b"));
    QCOMPARE(Test::readFile(path("b/x.txt")), QByteArray("new b"));
}

void TestTempFileManager::missingTempPathFailsBeforeMoving()
{
    QVERIFY(Test::writeFile(path("one"), "old"));
    TempFileManager manager;
    manager.setOutputPath(m_root);
    const QString present = stagedFile(manager, "one", "new");
    const QString missing = manager.createTempPath("C2", ".bin");
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Temp path does not exist"));
    QVERIFY(!manager.commitAll({{present, path("one"), false}, {missing, path("two"), false}}));
    QCOMPARE(Test::readFile(path("one")), QByteArray("old"));
    QVERIFY(!QFileInfo::exists(path("two")));
    manager.rollback();
    QVERIFY(!QFileInfo::exists(present)); // still tracked, so rolled back
}

void TestTempFileManager::promotionFailureRestoresEveryTarget()
{
    QVERIFY(Test::writeTree(m_root, {{"one.txt", "old one"},
                                     {"three.pretty/a.kicad_mod", "old a"},
                                     {"three.pretty/notes.txt", "keep"}}));
    const auto before = snapshotTree(m_root);
    TempFileManager manager;
    manager.setOutputPath(m_root);
    const QString one = stagedFile(manager, "one", "new one");
    const QString two = stagedFile(manager, "two", "new two");
    const QString three = manager.createTempDirectoryPath("three.pretty");
    QVERIFY(Test::writeTree(three, {{"b.kicad_mod", "new b"}}));

    // Once the first entry is promoted, a folder appears where the second file goes.
    int promoted = 0;
    TempFileManager::setCheckpointForTesting([&](const QString &point) {
        if (point == "promoted" && ++promoted == 1)
            QDir().mkpath(path("two.txt"));
    });
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Failed to promote temp path"));
    QVERIFY(!manager.commitAll({{one, path("one.txt"), false},
                                {two, path("two.txt"), false},
                                {three, path("three.pretty"), true}}));
    TempFileManager::setCheckpointForTesting({});
    QVERIFY(QDir().rmdir(path("two.txt")));

    auto after = snapshotTree(m_root);
    for (auto it = after.begin(); it != after.end();) {
        it = it.key().startsWith(".tmp") ? after.erase(it) : std::next(it);
    }
    QCOMPARE(after, before);
    manager.rollback();
    QVERIFY(!QFileInfo::exists(path(".tmp")));
    const QString set = QDir(m_backups).filePath(backupSets(m_backups).first());
    QCOMPARE(readJson(set + "/manifest.json").value("committed").toBool(), false);
}

void TestTempFileManager::backupFailureRestoresEarlierTargets()
{
    QVERIFY(Test::writeTree(m_root, {{"one.txt", "old one"}, {"two.txt", "old two"}}));
    const auto before = snapshotTree(m_root);
    TempFileManager manager;
    manager.setOutputPath(m_root);
    const QString one = stagedFile(manager, "one", "new one");
    const QString two = stagedFile(manager, "two", "new two");
    // After the first back-up, something takes the second backup's place.
    TempFileManager::setCheckpointForTesting([&](const QString &point) {
        if (point == "backed-up") {
            const QString set = QDir(m_backups).filePath(backupSets(m_backups).first());
            QDir().mkpath(set + "/0001_two.txt");
        }
    });
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Failed to back up existing target"));
    QVERIFY(!manager.commitAll({{one, path("one.txt"), false}, {two, path("two.txt"), false}}));
    auto after = snapshotTree(m_root);
    after.removeIf([](const auto &entry) { return entry.key().startsWith(".tmp/"); });
    QCOMPARE(after, before);
}

void TestTempFileManager::backupStaysBesideAnOutputOnAnotherFileSystem()
{
    // The output on a tmpfs, the backup root where the test's files are.
    QTemporaryDir shm(QStringLiteral("/dev/shm/corvane-XXXXXX"));
    QVERIFY(shm.isValid());
    const QString root = QDir(shm.path()).filePath("out");
    QMap<QString, QByteArray> old;
    for (int i = 0; i < 300; ++i)
        old.insert(QStringLiteral("Lib.pretty/fp%1.kicad_mod").arg(i),
                   "old " + QByteArray::number(i));
    QVERIFY(Test::writeTree(root, old));
    TempFileManager manager;
    manager.setOutputPath(root);
    const QString staged = manager.createTempDirectoryPath("Lib.pretty");
    QVERIFY(Test::writeTree(staged, {{"fp0.kicad_mod", "new 0"}}));
    const auto before = snapshotTree(QDir(root).filePath("Lib.pretty"));

    // Never a moment without the library at its path.
    bool alwaysThere = true;
    TempFileManager::setCheckpointForTesting([&](const QString &) {
        alwaysThere =
            alwaysThere && QFileInfo(QDir(root).filePath("Lib.pretty/fp0.kicad_mod")).isFile();
    });
    QVERIFY(manager.commitDirectory(staged, QDir(root).filePath("Lib.pretty")));
    TempFileManager::setCheckpointForTesting({});
    QVERIFY(alwaysThere);
    QCOMPARE(Test::readFile(QDir(root).filePath("Lib.pretty/fp0.kicad_mod")), QByteArray("new 0"));

    // The previous library was renamed beside the output, not copied into the backup root.
    const QList<TransactionEntry> replaced = manager.takeReplacedTargets();
    QCOMPARE(replaced.size(), 1);
    const QString backup = replaced.first().backupPath;
    QVERIFY2(backup.startsWith(QDir(root).filePath(".tmp/corvane-backup-")), qPrintable(backup));
    QCOMPARE(snapshotTree(backup), before);
    const auto backups = snapshotTree(m_backups);
    for (auto it = backups.cbegin(); it != backups.cend(); ++it)
        QVERIFY2(!it.key().contains(".kicad_mod"), qPrintable(it.key()));

    // A set goes with its backups beside the output once it is old, unless it keeps the newest
    // backup of the library, which always stays: a second commit makes a newer one.
    const QString staged2 = manager.createTempDirectoryPath("Lib.pretty");
    QVERIFY(Test::writeTree(staged2, {{"fp0.kicad_mod", "newer 0"}}));
    QVERIFY(manager.commitDirectory(staged2, QDir(root).filePath("Lib.pretty")));
    const QList<TransactionEntry> newer = manager.takeReplacedTargets();
    QCOMPARE(newer.size(), 1);
    const QString besidePrefix = QStringLiteral("corvane-backup-");
    const QString firstSet =
        QFileInfo(QFileInfo(backup).path()).fileName().mid(besidePrefix.size());
    const QString newerBeside = QFileInfo(QFileInfo(newer.first().backupPath).path()).fileName();
    const QString secondSet = newerBeside.mid(besidePrefix.size());
    QCOMPARE(backupSets(m_backups).size(), 2);
    QStringList aged;
    for (const QString &set : {firstSet, secondSet})
        aged << ageSet(m_backups, set,
                       QDateTime::currentDateTimeUtc().addDays(aged.isEmpty() ? -5 : -4));
    QVERIFY(!aged.contains(QString()));
    QVERIFY(TempFileManager::recoverTransactions());
    QCOMPARE(backupSets(m_backups), QStringList{aged.last()});
    QVERIFY(!QFileInfo::exists(backup));
    QCOMPARE(Test::readFile(newer.first().backupPath + "/fp0.kicad_mod"), QByteArray("new 0"));
    QCOMPARE(QDir(root).entryList({".tmp"}, QDir::Dirs | QDir::Hidden), QStringList{".tmp"});
    QCOMPARE(QDir(QDir(root).filePath(".tmp"))
                 .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{newerBeside});
}

void TestTempFileManager::failuresSayWhatTheSystemSaid()
{
    if (::geteuid() == 0) {
        // Root writes through permissions: a read-only file system says no to everyone.
        QTemporaryDir mountPoint;
        QVERIFY(mountPoint.isValid());
        if (QProcess::execute("mount",
                              {"-t", "tmpfs", "-o", "ro,size=1m", "tmpfs", mountPoint.path()}) != 0)
            QSKIP("no tmpfs can be mounted here");
        TempFileManager manager;
        manager.setOutputPath(QDir(mountPoint.path()).filePath("out"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Failed to lock staging folder"));
        QVERIFY(manager.createTempPath("C1", ".bin").isEmpty());
        const QString error = manager.lastError();
        QProcess::execute("umount", {mountPoint.path()});
        QVERIFY2(error.contains("Read-only file system") && error.contains(mountPoint.path()),
                 qPrintable(error));
    } else {
        QVERIFY(QFile::setPermissions(m_root, QFile::ReadOwner | QFile::ExeOwner));
        TempFileManager manager;
        manager.setOutputPath(m_root);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Failed to lock staging folder"));
        QVERIFY(manager.createTempPath("C1", ".bin").isEmpty());
        QVERIFY(
            QFile::setPermissions(m_root, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QVERIFY2(manager.lastError().contains("Permission denied"),
                 qPrintable(manager.lastError()));
    }

    // A backup folder without room: the commit says so, with the folder, and changes nothing.
    QTemporaryDir full;
    QVERIFY(full.isValid());
    if (::geteuid() != 0 ||
        QProcess::execute("mount", {"-t", "tmpfs", "-o", "size=96k", "tmpfs", full.path()}) != 0)
        return;
    const QString root = QDir(full.path()).filePath("out");
    const QByteArray library(48 * 1024, 'x');
    bool committed = true;
    QString error;
    {
        // Written in place: a file saved through a temporary copy would need twice the room.
        QVERIFY(QDir().mkpath(root));
        QFile file(root + "/Lib.SchLib");
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(library) == library.size());
        file.close();
        TempFileManager::setBackupRootForTesting(QDir(full.path()).filePath("backups"));
        // Copied, as into a backup folder on another disk.
        TempFileManager::setForceCopyForTesting(true);
        TempFileManager manager;
        manager.setOutputPath(root);
        const QString staged = stagedFile(manager, "Lib", "new");
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Failed to back up existing target"));
        committed = manager.commitFile(staged, root + "/Lib.SchLib");
        error = manager.lastError();
        QCOMPARE(Test::readFile(root + "/Lib.SchLib"), library);
    }
    TempFileManager::setBackupRootForTesting(m_backups);
    QProcess::execute("umount", {full.path()});
    QVERIFY(!committed);
    QVERIFY2(error.contains("No space left on device") &&
                 error.contains(QDir(full.path()).filePath("backups")),
             qPrintable(error));
}

void TestTempFileManager::forcedCopyCommitsWholeTrees()
{
    QVERIFY(Test::writeTree(m_root, {{"Lib.pretty/old.kicad_mod", "old"}}));
    TempFileManager::setForceCopyForTesting(true);
    TempFileManager manager;
    manager.setOutputPath(m_root);
    const QString staged = manager.createTempDirectoryPath("Lib.pretty");
    QVERIFY(Test::writeTree(staged, {{"a.kicad_mod", "a"}, {"sub/b.txt", "b"}}));
    QVERIFY(manager.commitDirectory(staged, path("Lib.pretty")));
    const QMap<QString, QByteArray> expected{{"Lib.pretty/", {}},
                                             {"Lib.pretty/a.kicad_mod", "a"},
                                             {"Lib.pretty/sub/", {}},
                                             {"Lib.pretty/sub/b.txt", "b"}};
    QCOMPARE(snapshotTree(m_root), expected);
    const QString set = QDir(m_backups).filePath(backupSets(m_backups).first());
    QCOMPARE(Test::readFile(set + "/0000_Lib.pretty/old.kicad_mod"), QByteArray("old"));
}

void TestTempFileManager::refusesFinalPathsOutsideTheRoot()
{
    QTemporaryDir elsewhere;
    QVERIFY(QFile::link(elsewhere.path(), path("link")));
    TempFileManager manager;
    manager.setOutputPath(m_root);
    for (const QString &target :
         {QDir(m_dir->path()).filePath("sibling.txt"), path("link/through.txt")}) {
        const QString staged = stagedFile(manager, "x", "x");
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Refusing to commit"));
        QVERIFY(!manager.commitFile(staged, target));
        QVERIFY(!QFileInfo::exists(target));
    }
    QVERIFY(QDir(elsewhere.path()).isEmpty());
}

// A KiCad project's library tables may be above the output folder: a commit replaces them,
// and recovery restores them, only when that folder is the project the output belongs to.
void TestTempFileManager::commitsTheTablesOfTheProjectAboveTheRoot()
{
    const QString above = QDir(m_dir->path()).filePath("fp-lib-table");
    QVERIFY(Test::writeFile(above, "(fp_lib_table)\n"));
    TempFileManager manager;
    manager.setOutputPath(m_root);
    QString staged = stagedFile(manager, "fp-lib-table", "(fp_lib_table new)\n");
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Refusing to commit"));
    QVERIFY(!manager.commitFile(staged, above));
    QCOMPARE(Test::readFile(above), QByteArray("(fp_lib_table)\n"));

    QVERIFY(Test::writeFile(QDir(m_dir->path()).filePath("board.kicad_pro"), "{}"));
    staged = stagedFile(manager, "fp-lib-table", "(fp_lib_table new)\n");
    QVERIFY(manager.commitFile(staged, above));
    QCOMPARE(Test::readFile(above), QByteArray("(fp_lib_table new)\n"));
    // Any other file of the project stays out of reach.
    staged = stagedFile(manager, "board.kicad_pro", "{\"x\": 1}");
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Refusing to commit"));
    QVERIFY(!manager.commitFile(staged, QDir(m_dir->path()).filePath("board.kicad_pro")));

    // Interrupted after the table was replaced, the commit is undone at the next start.
    const QString set = QDir(m_backups).filePath(setMadeAt(QDateTime::currentDateTimeUtc(), "9"));
    QVERIFY(Test::writeTree(set, {{"0000_fp-lib-table", "(fp_lib_table)\n"}}));
    const QList<TransactionEntry> entries{{QDir::cleanPath(above), set + "/0000_fp-lib-table",
                                           QDir::cleanPath(m_root) + "/.tmp/fp-lib-table", false,
                                           true}};
    QVERIFY(TempFileManager::writeManifest(set + "/manifest.json", "x", QDir::cleanPath(m_root),
                                           entries, false));
    QStringList notices;
    QVERIFY(TempFileManager::recoverTransactions(&notices));
    QCOMPARE(Test::readFile(above), QByteArray("(fp_lib_table)\n"));
    QCOMPARE(notices.size(), 1);
}

void TestTempFileManager::copyRecursivelyKeepsLinksAsLinks()
{
    QVERIFY(Test::writeTree(m_root, {{"tree/a.txt", "a"}}));
    QVERIFY(QFile::link("..", path("tree/loop")));
    QVERIFY(TempFileManager::copyRecursively(path("tree"), path("copy")));
    QVERIFY(QFileInfo(path("copy/loop")).isSymLink());
    QCOMPARE(QFile::symLinkTarget(path("copy/loop")),
             QFileInfo(path("copy/..")).canonicalFilePath());
    QCOMPARE(Test::readFile(path("copy/a.txt")), QByteArray("a"));
}

void TestTempFileManager::recoveryRollsBackAnInterruptedCommit()
{
    // The state a process leaves when it dies after promoting the first of two entries: the
    // old library in the backup set, the new one in place, the second entry still staged.
    const QString setName = setMadeAt(QDateTime::currentDateTimeUtc(), "1");
    const QString set = QDir(m_backups).filePath(setName);
    QVERIFY(Test::writeTree(m_root, {{"Lib.pretty/new.kicad_mod", "new"},
                                     {".tmp/Lib_PADS.c", "staged"},
                                     {"Lib_PADS.c.corvane-partial", "half"}}));
    QVERIFY(Test::writeTree(
        set, {{"0000_Lib.pretty/old.kicad_mod", "old"}, {"0001_Lib_PADS.c", "old c"}}));
    const QString root = QDir::cleanPath(m_root);
    QList<TransactionEntry> entries{
        {root + "/Lib.pretty", set + "/0000_Lib.pretty", root + "/.tmp/Lib.pretty", true, true},
        {root + "/Lib_PADS.c", set + "/0001_Lib_PADS.c", root + "/.tmp/Lib_PADS.c", false, true}};
    QVERIFY(TempFileManager::writeManifest(set + "/manifest.json", setName, root, entries, false));

    QVERIFY(TempFileManager::recoverTransactions());
    const QMap<QString, QByteArray> expected{{".tmp/", {}},
                                             {"Lib.pretty/", {}},
                                             {"Lib.pretty/old.kicad_mod", "old"},
                                             {"Lib_PADS.c", "old c"}};
    QCOMPARE(snapshotTree(m_root), expected);
    // The new library was kept in the set, not deleted; the set is marked done.
    QCOMPARE(Test::readFile(set + "/rolledback_0000_Lib.pretty/new.kicad_mod"), QByteArray("new"));
    QVERIFY(readJson(set + "/manifest.json").value("rolledBack").toBool());
    const auto setBefore = snapshotTree(set);
    QVERIFY(TempFileManager::recoverTransactions());
    QCOMPARE(snapshotTree(m_root), expected);
    auto setAfter = snapshotTree(set);
    QCOMPARE(setAfter.keys(), setBefore.keys());
}

void TestTempFileManager::recoveryTouchesNothingForUnsafeSets_data()
{
    QTest::addColumn<QString>("finalPath"); // relative to the test folder; "/" as is
    QTest::addColumn<QString>("backupName");
    QTest::addColumn<QString>("tempPath"); // relative to the test folder

    QTest::addRow("root") << "/"
                          << "0000_"
                          << "out/.tmp/x";
    QTest::addRow("sibling of the output") << "victim"
                                           << "0000_victim"
                                           << "out/.tmp/x";
    QTest::addRow("through a symlink") << "out/link/victim"
                                       << "0000_victim"
                                       << "out/.tmp/x";
    QTest::addRow("dot dot") << "out/../victim"
                             << "0000_victim"
                             << "out/.tmp/x";
    QTest::addRow("backup elsewhere") << "out/Lib"
                                      << "../../victim"
                                      << "out/.tmp/x";
    QTest::addRow("temp outside staging") << "out/Lib"
                                          << "0000_Lib"
                                          << "victim";
    // A library table beside the output, where no KiCad project is.
    QTest::addRow("table of no project") << "sym-lib-table"
                                         << "0000_sym-lib-table"
                                         << "out/.tmp/x";
}

void TestTempFileManager::recoveryTouchesNothingForUnsafeSets()
{
    QFETCH(QString, finalPath);
    QFETCH(QString, backupName);
    QFETCH(QString, tempPath);

    const QString base = m_dir->path();
    QVERIFY(Test::writeTree(base, {{"victim/file", "precious"}, {"other/file", "x"}}));
    QVERIFY(Test::writeTree(m_root, {{"Lib/file", "lib"}, {".tmp/x", "staged"}}));
    QVERIFY(QFile::link(QDir(base).filePath("other"), path("link")));
    const QString set = QDir(m_backups).filePath("20260101T000000000Z_2");
    QVERIFY(Test::writeTree(set, {{"0000_Lib/file", "backup"}}));
    const auto absolute = [&](const QString &relative) {
        return relative.startsWith('/') ? relative : base + "/" + relative;
    };
    const QString final = absolute(finalPath);
    QList<TransactionEntry> entries{
        {final, set + "/" + backupName, absolute(tempPath), true, true}};
    QVERIFY(TempFileManager::writeManifest(set + "/manifest.json", "x", QDir::cleanPath(m_root),
                                           entries, false));
    const auto before = snapshotTree(base);

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Refusing to recover"));
    QVERIFY(!TempFileManager::recoverTransactions());
    QCOMPARE(snapshotTree(base), before);
}

void TestTempFileManager::recoveryLeavesALockedSetAlone()
{
    const QString set = QDir(m_backups).filePath("20260101T000000000Z_3");
    QVERIFY(Test::writeTree(m_root, {{".tmp/Lib.kicad_sym", "new"}}));
    QVERIFY(Test::writeTree(set, {{"0000_Lib.kicad_sym", "old"}}));
    const QString root = QDir::cleanPath(m_root);
    QVERIFY(TempFileManager::writeManifest(set + "/manifest.json", "t", root,
                                           {{root + "/Lib.kicad_sym", set + "/0000_Lib.kicad_sym",
                                             root + "/.tmp/Lib.kicad_sym", false, true}},
                                           false));
    const auto before = snapshotTree(m_dir->path());
    {
        QLockFile lock(set + "/transaction.lock");
        lock.setStaleLockTime(0);
        QVERIFY(lock.tryLock(0));
        QVERIFY(TempFileManager::recoverTransactions());
        auto after = snapshotTree(m_dir->path());
        QVERIFY(after.remove("backups/20260101T000000000Z_3/transaction.lock") == 1);
        QCOMPARE(after, before);
    }
    // The holder is gone: now it is repaired.
    QVERIFY(TempFileManager::recoverTransactions());
    QCOMPARE(Test::readFile(path("Lib.kicad_sym")), QByteArray("old"));
    QVERIFY(!QFileInfo::exists(path(".tmp/Lib.kicad_sym")));
}

void TestTempFileManager::recoveryKeepsSetsWithBrokenManifest()
{
    QVERIFY(Test::writeTree(m_backups, {{"20260101T000000000Z_5/manifest.json", "not json"}}));
    const auto before = snapshotTree(m_backups);
    TempFileManager::recoverTransactions();
    TempFileManager::recoverTransactions();
    QCOMPARE(snapshotTree(m_backups), before);
}

void TestTempFileManager::setsWithoutManifestArePruned()
{
    // A commit that failed before its manifest leaves its lock at most: gone at once. A set
    // that lost its manifest but holds something is kept like a finished set, for as long.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QString kept = setMadeAt(now, "6");
    QVERIFY(Test::writeTree(
        m_backups, {{setMadeAt(now.addDays(-30), "4") + "/0000_x", "x"},
                    {kept + "/0000_y", "y"},
                    {setMadeAt(now, "7") + "/transaction.lock", Test::deadProcessLock()}}));
    QVERIFY(QDir(m_backups).mkpath(setMadeAt(now, "8")));
    QVERIFY(TempFileManager::recoverTransactions());
    QCOMPARE(backupSets(m_backups), QStringList{kept});

    // A failed commit leaves no set behind.
    TempFileManager manager;
    manager.setOutputPath(m_root);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Temp path does not exist"));
    QVERIFY(!manager.commitFile(path(".tmp/missing"), path("Lib.kicad_sym")));
    QCOMPARE(backupSets(m_backups), QStringList{kept});
}

void TestTempFileManager::pruningKeepsThreeNewestOfThreeDays()
{
    // Each commit replaces the file, so each keeps a set with its backup.
    QVERIFY(Test::writeFile(path("f.txt"), "first"));
    TempFileManager manager;
    manager.setOutputPath(m_root);
    for (int i = 0; i < 5; ++i) {
        const QString staged = stagedFile(manager, "f", QByteArray::number(i));
        QVERIFY(manager.commitFile(staged, path("f.txt")));
    }
    QStringList sets = backupSets(m_backups);
    QCOMPARE(sets.size(), 5);
    sets.sort();
    // A set is as old as its name says (the time it was made): made 4 days and 4, 3, 2 and 1
    // hours ago. The folders' own times say the opposite, newest first, and count for nothing.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QList<QDateTime> made{now.addDays(-4), now.addSecs(-4 * 3600), now.addSecs(-3 * 3600),
                                now.addSecs(-2 * 3600), now.addSecs(-3600)};
    const auto renamed = [&](const QString &set, const QDateTime &time) {
        const QString name = time.toString("yyyyMMddTHHmmsszzz") + "Z" + set.mid(19);
        return QDir(m_backups).rename(set, name) ? name : QString();
    };
    for (int i = 0; i < 5; ++i) {
        sets[i] = renamed(sets.at(i), made.at(i));
        QVERIFY(!sets.at(i).isEmpty());
        QVERIFY(setModificationTime(QDir(m_backups).filePath(sets.at(i)), now.addDays(-9 + i)));
    }
    QVERIFY(TempFileManager::recoverTransactions());
    QStringList kept = backupSets(m_backups);
    kept.sort();
    QCOMPARE(kept, sets.mid(2));

    // Sets among the three newest that were made more than three days ago go too, but for the
    // newest, which keeps the last backup of the file and always stays. (A set's age counts
    // from the newest time that it or a later set carries: a set made after it is no older.)
    QStringList old;
    for (int i = 2; i < 5; ++i) {
        old << renamed(sets.at(i), now.addDays(-9 + i));
        QVERIFY(!old.last().isEmpty());
        QVERIFY(setModificationTime(QDir(m_backups).filePath(old.last()), now));
    }
    QVERIFY(TempFileManager::recoverTransactions());
    QCOMPARE(backupSets(m_backups), QStringList{old.last()});
}

void TestTempFileManager::libraryBackupOutlivesNewerSetsOfOtherTargets()
{
    // A library replaced, then a run that replaces five model files one commit each: the
    // library's previous content is still kept after the next start.
    QVERIFY(Test::writeTree(m_root, {{"Lib.SchLib", "old library"},
                                     {"m/0.wrl", "0"},
                                     {"m/1.wrl", "1"},
                                     {"m/2.wrl", "2"},
                                     {"m/3.wrl", "3"},
                                     {"m/4.wrl", "4"}}));
    TempFileManager manager;
    manager.setOutputPath(m_root);
    QVERIFY(manager.commitFile(stagedFile(manager, "Lib", "new"), path("Lib.SchLib")));
    const QList<TransactionEntry> replaced = manager.takeReplacedTargets();
    QCOMPARE(replaced.size(), 1);
    QCOMPARE(Test::readFile(replaced.first().backupPath), QByteArray("old library"));
    QVERIFY(manager.takeReplacedTargets().isEmpty());
    QStringList sets = backupSets(m_backups);
    QCOMPARE(sets.size(), 1);
    const QString librarySet = sets.first();
    for (int i = 0; i < 5; ++i) {
        QVERIFY(setModificationTime(QDir(m_backups).filePath(librarySet),
                                    QDateTime::currentDateTimeUtc().addSecs(-3600)));
        QVERIFY(manager.commitFile(stagedFile(manager, QString::number(i), "new"),
                                   path(QStringLiteral("m/%1.wrl").arg(i))));
    }
    QCOMPARE(backupSets(m_backups).size(), 6);
    QVERIFY(TempFileManager::recoverTransactions());
    QCOMPARE(backupSets(m_backups).size(), 6);
    QCOMPARE(Test::readFile(replaced.first().backupPath), QByteArray("old library"));
}

void TestTempFileManager::twoStartsPruneTogether()
{
    // Old committed sets, pruned by two starts at the same moment: none is left, not even an
    // empty folder.
    constexpr int kSets = 60;
    QVERIFY(Test::writeFile(path("f.txt"), "first"));
    {
        TempFileManager manager;
        manager.setOutputPath(m_root);
        for (int i = 0; i < kSets; ++i)
            QVERIFY(
                manager.commitFile(stagedFile(manager, "f", QByteArray::number(i)), path("f.txt")));
    }
    const QStringList sets = backupSets(m_backups);
    QCOMPARE(sets.size(), kSets);
    for (const QString &set : sets)
        QVERIFY(!ageSet(m_backups, set, QDateTime::currentDateTimeUtc().addDays(-10)).isEmpty());
    QSemaphore ready;
    QSemaphore go;
    std::atomic<int> failures{0};
    std::vector<std::thread> starts;
    for (int i = 0; i < 2; ++i) {
        starts.emplace_back([&] {
            ready.release();
            go.acquire();
            if (!TempFileManager::recoverTransactions())
                ++failures;
        });
    }
    ready.acquire(2);
    go.release(2);
    for (std::thread &start : starts)
        start.join();
    QCOMPARE(failures.load(), 0);
    // Only the newest set is left, since it keeps the last backup of the file, beside the
    // counter that numbers the sets: not even an empty folder.
    const QStringList left = backupSets(m_backups);
    QCOMPARE(left.size(), 1);
    QCOMPARE(BackupSetOrder::numberOf(QDir(m_backups).filePath(left.first())), qint64(kSets));
    QCOMPARE(QDir(m_backups).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList({QStringLiteral(".sequence"), left.first()}));
}

void TestTempFileManager::managersNeverShareStaging()
{
    // Two stages of two runs into one folder: each stages under names of its own, and the
    // rollback of one leaves the other's staging whole.
    auto first = std::make_unique<TempFileManager>();
    TempFileManager second;
    first->setOutputPath(m_root);
    second.setOutputPath(m_root);
    const QString a = stagedFile(*first, "Lib.kicad_sym", "first");
    const QString b = stagedFile(second, "Lib.kicad_sym", "second");
    QVERIFY(!a.isEmpty() && !b.isEmpty());
    QVERIFY(a != b);
    QVERIFY(first->tempDirectoryPath() != second.tempDirectoryPath());
    QVERIFY(a.startsWith(first->tempDirectoryPath() + QDir::separator()));
    first->rollback();
    first.reset();
    QVERIFY(!QFileInfo::exists(a));
    QCOMPARE(Test::readFile(b), QByteArray("second"));
    QVERIFY(second.commitFile(b, path("Lib.kicad_sym")));
    QCOMPARE(Test::readFile(path("Lib.kicad_sym")), QByteArray("second"));
    QVERIFY(!QFileInfo::exists(path(".tmp")));
}

void TestTempFileManager::onlyDeadRunsStagingIsRemoved()
{
    // In ".tmp": the staging of a run whose process has ended (its lock is stale), the
    // staging of a live run (its lock held here), and files of the user's.
    const QByteArray staleLock = Test::deadProcessLock();
    QVERIFY(Test::writeTree(m_root, {{".tmp/corvane-run-dead0/Lib.pretty/a.kicad_mod", "half"},
                                     {".tmp/corvane-run-dead0.lock", staleLock},
                                     {".tmp/corvane-run-2a/Lib.kicad_sym", "live"},
                                     {".tmp/corvane-run-3b/kept", "no lock: not provably dead"},
                                     {".tmp/Lib.kicad_sym", "the user's"},
                                     {".tmp/Lib.pretty/mine.kicad_mod", "the user's"}}));
    QLockFile live(path(".tmp/corvane-run-2a.lock"));
    live.setStaleLockTime(0);
    QVERIFY(live.tryLock(0));

    auto before = snapshotTree(m_root);
    {
        TempFileManager manager;
        manager.setOutputPath(m_root);
        const QString staged = stagedFile(manager, "Lib.kicad_sym", "new");
        QVERIFY(manager.commitFile(staged, path("Lib.kicad_sym")));
    }
    auto after = snapshotTree(m_root);
    QVERIFY(after.remove("Lib.kicad_sym") == 1);
    for (const QString &key : before.keys()) {
        if (key.startsWith(".tmp/corvane-run-dead0"))
            QVERIFY(before.remove(key) == 1);
    }
    QCOMPARE(after, before);
}

void TestTempFileManager::commitKeepsTheFileModesOfWhatItReplaces_data()
{
    QTest::addColumn<bool>("forceCopy");
    QTest::addRow("renaming") << false;
    QTest::addRow("copying") << true;
}

// A read-only library (files 0444, folder 0555) stays read-only; a file new in the folder
// takes the mode every old file shares.
void TestTempFileManager::commitKeepsTheFileModesOfWhatItReplaces()
{
    QFETCH(bool, forceCopy);
    TempFileManager::setForceCopyForTesting(forceCopy);
    const QFile::Permissions readOnly =
        QFile::ReadOwner | QFile::ReadUser | QFile::ReadGroup | QFile::ReadOther;
    const QFile::Permissions listable =
        readOnly | QFile::ExeOwner | QFile::ExeUser | QFile::ExeGroup | QFile::ExeOther;
    QVERIFY(Test::writeTree(m_root, {{"Lib.pretty/a.kicad_mod", "old a"},
                                     {"Lib.pretty/b.kicad_mod", "old b"},
                                     {"Lib.kicad_sym", "old"}}));
    for (const char *name : {"Lib.pretty/a.kicad_mod", "Lib.pretty/b.kicad_mod", "Lib.kicad_sym"})
        QVERIFY(QFile::setPermissions(path(name), readOnly));
    QVERIFY(QFile::setPermissions(path("Lib.pretty"), listable));

    TempFileManager manager;
    manager.setOutputPath(m_root);
    const QString folder = manager.createTempDirectoryPath("Lib.pretty");
    QVERIFY(Test::writeTree(
        folder, {{"a.kicad_mod", "new a"}, {"b.kicad_mod", "old b"}, {"c.kicad_mod", "new c"}}));
    const QString file = stagedFile(manager, "Lib.kicad_sym", "new");
    QVERIFY(manager.commitAll(
        {{folder, path("Lib.pretty"), true}, {file, path("Lib.kicad_sym"), false}}));

    QCOMPARE(Test::readFile(path("Lib.pretty/c.kicad_mod")), QByteArray("new c"));
    QCOMPARE(modeOf(path("Lib.pretty")), 0555);
    for (const char *name : {"Lib.pretty/a.kicad_mod", "Lib.pretty/b.kicad_mod",
                             "Lib.pretty/c.kicad_mod", "Lib.kicad_sym"})
        QCOMPARE(modeOf(path(name)), 0444);
    QFile::setPermissions(path("Lib.pretty"), listable | QFile::WriteOwner | QFile::WriteUser);
}

void TestTempFileManager::fingerprintSeesContentNotTimes_data()
{
    QTest::addColumn<QString>("change"); // what is done to a copy of the library
    QTest::addColumn<bool>("same");
    QTest::addRow("nothing") << "" << true;
    QTest::addRow("newer times") << "touch" << true;
    QTest::addRow("other modes") << "chmod" << true;
    QTest::addRow("a file added (a footprint saved into the library)") << "add" << false;
    QTest::addRow("one byte changed") << "byte" << false;
    QTest::addRow("a file renamed") << "rename" << false;
    QTest::addRow("a file removed") << "remove" << false;
    QTest::addRow("an empty folder added") << "folder" << false;
}

void TestTempFileManager::fingerprintSeesContentNotTimes()
{
    QFETCH(QString, change);
    QFETCH(bool, same);
    const QMap<QString, QByteArray> tree{
        {"a.kicad_mod", "(footprint a)"}, {"b.kicad_mod", "(footprint b)"}, {"sub/c.wrl", "model"}};
    QVERIFY(Test::writeTree(path("one.pretty"), tree));
    QVERIFY(Test::writeTree(path("two.pretty"), tree));
    const QString two = path("two.pretty");
    if (change == "touch")
        QVERIFY(setModificationTime(two + "/a.kicad_mod", QDateTime::currentDateTime().addDays(1)));
    else if (change == "chmod")
        QVERIFY(QFile::setPermissions(two + "/a.kicad_mod", QFile::ReadOwner));
    else if (change == "add")
        QVERIFY(Test::writeFile(two + "/MY_PAD.kicad_mod", "(footprint mine)"));
    else if (change == "byte")
        QVERIFY(Test::writeFile(two + "/b.kicad_mod", "(footprint c)"));
    else if (change == "rename")
        QVERIFY(QFile::rename(two + "/b.kicad_mod", two + "/d.kicad_mod"));
    else if (change == "remove")
        QVERIFY(QFile::remove(two + "/sub/c.wrl"));
    else if (change == "folder")
        QVERIFY(QDir().mkpath(two + "/empty"));
    const QString first = TempFileManager::fingerprint(path("one.pretty"));
    QVERIFY(!first.isEmpty());
    QCOMPARE(TempFileManager::fingerprint(two) == first, same);
    QVERIFY(TempFileManager::fingerprint(path("missing")).isEmpty());
}

void TestTempFileManager::recoveryKeepsAPathChangedSinceTheCommit_data()
{
    QTest::addColumn<QString>("state"); // what is at the final path when recovery runs
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("backupStays");
    QTest::addRow("the commit's content") << "new"
                                          << "old" << false;
    QTest::addRow("changed since") << "changed"
                                   << "changed" << true;
    QTest::addRow("the previous content") << "old"
                                          << "old" << false;
}

// A dead commit's journal found beside the output by a run of another account (whose backup
// root is another): the final path is put back only while it holds what the commit wrote.
void TestTempFileManager::recoveryKeepsAPathChangedSinceTheCommit()
{
    QFETCH(QString, state);
    QFETCH(QString, expected);
    QFETCH(bool, backupStays);
    const QString root = QDir::cleanPath(m_root);
    const QString setName = setMadeAt(QDateTime::currentDateTimeUtc(), "6");
    const QString set = QDir(m_backups).filePath(setName);
    const QString beside = root + "/.tmp/corvane-backup-" + setName;
    QVERIFY(Test::writeTree(root, {{"Lib.kicad_sym", state.toUtf8()}}));
    QVERIFY(Test::writeTree(set, {{"0000_Lib.kicad_sym", "old"}}));
    QVERIFY(Test::writeTree(root, {{"staging/new", "new"}, {"staging/old", "old"}}));
    TransactionEntry entry{root + "/Lib.kicad_sym", set + "/0000_Lib.kicad_sym",
                           root + "/.tmp/corvane-run-6/Lib.kicad_sym", false, true};
    entry.newFingerprint = TempFileManager::fingerprint(path("staging/new"));
    entry.oldFingerprint = TempFileManager::fingerprint(path("staging/old"));
    QVERIFY(QDir(path("staging")).removeRecursively());
    QVERIFY(TempFileManager::writeManifest(set + "/manifest.json", setName, root, {entry}, false));
    QVERIFY(QDir().mkpath(beside));
    QJsonObject journal = readJson(set + "/manifest.json");
    journal.insert("setDir", set);
    QVERIFY(Test::writeFile(beside + "/journal.json", QJsonDocument(journal).toJson()));

    // The other account: its own backup root, which knows nothing of the set.
    TempFileManager::setBackupRootForTesting(QDir(m_dir->path()).filePath("other-backups"));
    QStringList notices;
    QVERIFY(TempFileManager::recoverOutputFolder(root, &notices));
    QCOMPARE(Test::readFile(path("Lib.kicad_sym")), expected.toUtf8());
    QCOMPARE(QFileInfo::exists(set + "/0000_Lib.kicad_sym"), backupStays);
    if (state == "changed") {
        QCOMPARE(notices.size(), 1);
        QVERIFY2(
            notices.first().contains("Kept as they are") &&
                notices.first().contains(QDir::toNativeSeparators(set + "/0000_Lib.kicad_sym")),
            qPrintable(notices.first()));
    }
    QVERIFY(!QFileInfo::exists(beside + "/journal.json") || backupStays);

    // The account's own start then has nothing to do and says nothing.
    TempFileManager::setBackupRootForTesting(m_backups);
    notices.clear();
    const auto output = snapshotTree(m_root);
    QVERIFY(TempFileManager::recoverTransactions(&notices));
    QVERIFY2(notices.isEmpty(), qPrintable(notices.join('\n')));
    QCOMPARE(snapshotTree(m_root), output);
    QVERIFY(readJson(set + "/manifest.json").value("rolledBack").toBool());
}

void TestTempFileManager::recoveryRemovesWhatACopyingCommitLeftAside_data()
{
    QTest::addColumn<QString>("state"); // what is at the final path when recovery runs
    QTest::addColumn<bool>("backedUp"); // whether the backup holds the previous library
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("asideStays");
    QTest::addRow("the commit's library") << "new" << true << "old" << false;
    QTest::addRow("changed since") << "changed" << true << "changed" << false;
    QTest::addRow("no backup left") << "new" << false << "new" << true;
}

// A copying commit renames the old library aside once the new one is ready beside it, and
// deletes it after the new one is in place: killed in that deletion, it leaves part of the old
// library aside. That part goes once the previous library is whole elsewhere; when it is the
// last trace of it, it stays.
void TestTempFileManager::recoveryRemovesWhatACopyingCommitLeftAside()
{
    QFETCH(QString, state);
    QFETCH(bool, backedUp);
    QFETCH(QString, expected);
    QFETCH(bool, asideStays);
    const QMap<QString, QByteArray> libraries[] = {
        {{"a.kicad_mod", "old a"}, {"b.kicad_mod", "old b"}},
        {{"a.kicad_mod", "new a"}, {"b.kicad_mod", "old b"}},
        {{"a.kicad_mod", "new a"}, {"b.kicad_mod", "old b"}, {"MY_PAD.kicad_mod", "mine"}}};
    const auto library = [&](const QString &name) {
        return libraries[name == "old" ? 0 : name == "new" ? 1 : 2];
    };
    const QString root = QDir::cleanPath(m_root);
    const QString setName = setMadeAt(QDateTime::currentDateTimeUtc(), "7");
    const QString set = QDir(m_backups).filePath(setName);
    QVERIFY(Test::writeTree(path("Lib.pretty"), library(state)));
    QVERIFY(Test::writeTree(path("Lib.pretty.corvane-aside"), {{"b.kicad_mod", "old b"}}));
    if (backedUp)
        QVERIFY(Test::writeTree(set + "/0000_Lib.pretty", library("old")));
    else
        QVERIFY(QDir().mkpath(set));
    QVERIFY(Test::writeTree(m_dir->path() + "/new", library("new")));
    QVERIFY(Test::writeTree(m_dir->path() + "/old", library("old")));
    TransactionEntry entry{root + "/Lib.pretty", set + "/0000_Lib.pretty",
                           root + "/.tmp/corvane-run-7/Lib.pretty", true, true};
    entry.newFingerprint = TempFileManager::fingerprint(m_dir->path() + "/new");
    entry.oldFingerprint = TempFileManager::fingerprint(m_dir->path() + "/old");
    QVERIFY(TempFileManager::writeManifest(set + "/manifest.json", setName, root, {entry}, false));

    QCOMPARE(TempFileManager::recoverTransactions(), backedUp);
    auto tree = snapshotTree(m_root);
    tree.remove(".tmp/");
    QMap<QString, QByteArray> wanted;
    const auto content = library(expected);
    for (auto it = content.cbegin(); it != content.cend(); ++it)
        wanted.insert("Lib.pretty/" + it.key(), it.value());
    wanted.insert("Lib.pretty/", {});
    if (asideStays) {
        wanted.insert("Lib.pretty.corvane-aside/", {});
        wanted.insert("Lib.pretty.corvane-aside/b.kicad_mod", "old b");
    }
    QCOMPARE(tree, wanted);
    // The previous library stays in the backup while the target holds other work.
    QCOMPARE(QFileInfo::exists(set + "/0000_Lib.pretty/a.kicad_mod"), state == "changed");
}

CORVANE_TEST_GUILESS_MAIN(TestTempFileManager)

#include "tst_TempFileManager.moc"
