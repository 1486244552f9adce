#include "services/export/TempFileManager.h"
#include "services/export/commit/BackupSetOrder.h"
#include "services/export/commit/CommitCheckpoints.h"
#include "services/export/commit/CommitPaths.h"
#include "services/export/commit/CommitTransaction.h"
#include "services/export/commit/ContentFingerprint.h"
#include "services/export/commit/FileMoves.h"
#include "services/export/commit/TransactionJournal.h"
#include "services/export/commit/TransactionRecovery.h"
#include "support/CacheTestSupport.h"
#include "support/ChildProcess.h"
#include "support/CommitFixture.h"
#include "support/ExportTestSupport.h"
#include "support/SmallFileSystem.h"
#include "support/TestFiles.h"
#include "support/TestSupport.h"
#include "utils/FileIdentity.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QMutex>
#include <QMutexLocker>
#include <QSemaphore>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <thread>
#include <tuple>

#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

using namespace Corvane;
using Corvane::Test::SmallFileSystem;
using Corvane::Test::snapshotTree;

namespace {

// The tmpfs of the output on another file system than the backups: the process's own, in a
// mount namespace of its own.
constexpr int kTmpfsKibibytes = 16 * 1024;

QJsonObject readJson(const QString &path)
{
    return QJsonDocument::fromJson(Test::readFile(path)).object();
}

// The permission bits of a file (QFileInfo says what this process may do: all, for root).
int modeOf(const QString &path)
{
    struct stat info;
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

} // namespace

// Small file systems of the program's own (full and read-only disks): entered before main.
CORVANE_TEST_SMALL_FILE_SYSTEMS()

class TestCommitTransaction : public QObject, public Test::CommitFixture
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void commitOntoExistingFileKeepsABackup();
    void commitOntoFreePath();
    void sameFileNamesGetDistinctBackups();
    void promotionFailureRestoresEveryTarget();
    void backupFailureRestoresEarlierTargets();
    void forcedCopyCommitsWholeTrees();
    void folderMovedByRenamesIsDescribedByItsEntries_data();
    void folderMovedByRenamesIsDescribedByItsEntries();
    void backupStaysBesideAnOutputOnAnotherFileSystem();
    void failuresSayWhatTheSystemSaid();
    void refusesFinalPathsOutsideTheRoot();
    void commitsTheTablesOfTheProjectAboveTheRoot();
    void copyRecursivelyKeepsLinksAsLinks();
    void commitKeepsTheFileModesOfWhatItReplaces_data();
    void commitKeepsTheFileModesOfWhatItReplaces();
    void fingerprintSeesContentNotTimes_data();
    void fingerprintSeesContentNotTimes();
    void fingerprintsHashedEarlierStandWhileTheFilesDo_data();
    void fingerprintsHashedEarlierStandWhileTheFilesDo();
    void liveCommitOfTheSamePathsIsWaitedFor_data();
    void liveCommitOfTheSamePathsIsWaitedFor();
    void whatNamesGoesInAfterWhatItNames();
    void mergedEntryFollowsWhatItWasMergedFrom_data();
    void mergedEntryFollowsWhatItWasMergedFrom();
};

void TestCommitTransaction::init()
{
    QVERIFY(setUpRoots());
}

void TestCommitTransaction::cleanup()
{
    resetCommitHooks();
}

void TestCommitTransaction::commitOntoExistingFileKeepsABackup()
{
    QVERIFY(Test::writeFile(path("Lib.kicad_sym"), "old"));
    TempFileManager manager;
    manager.setOutputPath(m_root);
    const QString staged = stagedFile(manager, "Lib", "new");
    QVERIFY(manager.commitFile(staged, path("Lib.kicad_sym")));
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

void TestCommitTransaction::commitOntoFreePath()
{
    TempFileManager manager;
    manager.setOutputPath(m_root);
    const QString staged = manager.createTempDirectoryPath("Lib.pretty");
    QVERIFY(Test::writeTree(staged, {{"a.kicad_mod", "a"}}));
    QVERIFY(manager.commitAll({CommitEntry{staged, path("sub/Lib.pretty"), true}}));
    QCOMPARE(Test::readFile(path("sub/Lib.pretty/a.kicad_mod")), QByteArray("a"));
    // Nothing was replaced, so nothing is kept to restore: the set is gone once committed
    // (a run committing part by part would otherwise leave one set per part).
    QVERIFY(backupSets(m_backups).isEmpty());
}

void TestCommitTransaction::sameFileNamesGetDistinctBackups()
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

void TestCommitTransaction::promotionFailureRestoresEveryTarget()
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
    CommitCheckpoints::setForTesting([&](const QString &point) {
        if (point == "promoted" && ++promoted == 1)
            QDir().mkpath(path("two.txt"));
    });
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Failed to promote temp path"));
    QVERIFY(!manager.commitAll({{one, path("one.txt"), false},
                                {two, path("two.txt"), false},
                                {three, path("three.pretty"), true}}));
    CommitCheckpoints::setForTesting({});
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

void TestCommitTransaction::backupFailureRestoresEarlierTargets()
{
    QVERIFY(Test::writeTree(m_root, {{"one.txt", "old one"}, {"two.txt", "old two"}}));
    const auto before = snapshotTree(m_root);
    TempFileManager manager;
    manager.setOutputPath(m_root);
    const QString one = stagedFile(manager, "one", "new one");
    const QString two = stagedFile(manager, "two", "new two");
    // After the first back-up, something takes the second backup's place.
    CommitCheckpoints::setForTesting([&](const QString &point) {
        if (point == "backed-up") {
            const QString set = QDir(m_backups).filePath(backupSets(m_backups).first());
            QDir().mkpath(set + "/0001_two.txt");
        }
    });
    QTest::ignoreMessage(QtInfoMsg, QRegularExpression("Failed to back up existing target"));
    QVERIFY(!manager.commitAll({{one, path("one.txt"), false}, {two, path("two.txt"), false}}));
    auto after = snapshotTree(m_root);
    after.removeIf([](const auto &entry) { return entry.key().startsWith(".tmp/"); });
    QCOMPARE(after, before);
}

void TestCommitTransaction::backupStaysBesideAnOutputOnAnotherFileSystem()
{
    // The output on a tmpfs, the backup root where the test's files are.
    CORVANE_SKIP_WITHOUT_SMALL_FILE_SYSTEMS();
    SmallFileSystem shm(kTmpfsKibibytes);
    QVERIFY2(shm.isMounted(), qPrintable(shm.error()));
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
    CommitCheckpoints::setForTesting([&](const QString &) {
        alwaysThere =
            alwaysThere && QFileInfo(QDir(root).filePath("Lib.pretty/fp0.kicad_mod")).isFile();
    });
    QVERIFY(manager.commitAll({CommitEntry{staged, QDir(root).filePath("Lib.pretty"), true}}));
    CommitCheckpoints::setForTesting({});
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
    QVERIFY(manager.commitAll({CommitEntry{staged2, QDir(root).filePath("Lib.pretty"), true}}));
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
    QVERIFY(TransactionRecovery::recoverTransactions(nullptr, RunStop::make()));
    QCOMPARE(backupSets(m_backups), QStringList{aged.last()});
    QVERIFY(!QFileInfo::exists(backup));
    QCOMPARE(Test::readFile(newer.first().backupPath + "/fp0.kicad_mod"), QByteArray("new 0"));
    QCOMPARE(QDir(root).entryList({".tmp"}, QDir::Dirs | QDir::Hidden), QStringList{".tmp"});
    QCOMPARE(QDir(QDir(root).filePath(".tmp"))
                 .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{newerBeside});
}

void TestCommitTransaction::failuresSayWhatTheSystemSaid()
{
    // A folder this account may not write (root writes through permissions).
    if (::geteuid() != 0) {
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

    // A read-only file system says no to everyone.
    CORVANE_SKIP_WITHOUT_SMALL_FILE_SYSTEMS();
    {
        SmallFileSystem readOnly(1024);
        QVERIFY2(readOnly.isMounted(), qPrintable(readOnly.error()));
        QVERIFY(readOnly.setReadOnly(true));
        TempFileManager manager;
        manager.setOutputPath(readOnly.filePath("out"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Failed to lock staging folder"));
        QVERIFY(manager.createTempPath("C1", ".bin").isEmpty());
        QVERIFY2(manager.lastError().contains("Read-only file system") &&
                     manager.lastError().contains(readOnly.path()),
                 qPrintable(manager.lastError()));
    }

    // A backup folder without room: the commit says so, with the folder, and changes nothing.
    SmallFileSystem full(96);
    QVERIFY2(full.isMounted(), qPrintable(full.error()));
    const QString root = full.filePath("out");
    const QByteArray library(48 * 1024, 'x');
    bool committed = true;
    QString error;
    {
        // Written in place: a file saved through a temporary copy would need twice the room.
        QVERIFY(QDir().mkpath(root));
        QFile file(root + "/Lib.SchLib");
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(library) == library.size());
        file.close();
        CommitPaths::setBackupRootForTesting(full.filePath("backups"));
        // Copied, as into a backup folder on another disk.
        FileMoves::setForceCopyForTesting(true);
        TempFileManager manager;
        manager.setOutputPath(root);
        const QString staged = stagedFile(manager, "Lib", "new");
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression("Failed to back up existing target"));
        committed = manager.commitFile(staged, root + "/Lib.SchLib");
        error = manager.lastError();
        QCOMPARE(Test::readFile(root + "/Lib.SchLib"), library);
    }
    CommitPaths::setBackupRootForTesting(m_backups);
    QVERIFY(!committed);
    QVERIFY2(error.contains("No space left on device") && error.contains(full.filePath("backups")),
             qPrintable(error));
}

void TestCommitTransaction::forcedCopyCommitsWholeTrees()
{
    QVERIFY(Test::writeTree(m_root, {{"Lib.pretty/old.kicad_mod", "old"}}));
    FileMoves::setForceCopyForTesting(true);
    TempFileManager manager;
    manager.setOutputPath(m_root);
    const QString staged = manager.createTempDirectoryPath("Lib.pretty");
    QVERIFY(Test::writeTree(staged, {{"a.kicad_mod", "a"}, {"sub/b.txt", "b"}}));
    QVERIFY(manager.commitAll({CommitEntry{staged, path("Lib.pretty"), true}}));
    const QMap<QString, QByteArray> expected{{"Lib.pretty/", {}},
                                             {"Lib.pretty/a.kicad_mod", "a"},
                                             {"Lib.pretty/sub/", {}},
                                             {"Lib.pretty/sub/b.txt", "b"}};
    QCOMPARE(snapshotTree(m_root), expected);
    const QString set = QDir(m_backups).filePath(backupSets(m_backups).first());
    QCOMPARE(Test::readFile(set + "/0000_Lib.pretty/old.kicad_mod"), QByteArray("old"));
}

void TestCommitTransaction::folderMovedByRenamesIsDescribedByItsEntries_data()
{
    QTest::addColumn<bool>("copying");
    QTest::addColumn<QString>("writtenKind");
    QTest::addColumn<QString>("replacedKind");
    QTest::addRow("renames") << false << "ident:"
                             << "since:";
    QTest::addRow("copies") << true << "xxh64:"
                            << "xxh64:";
}

// A library folder that only moves by renames is recorded by its entries' identities, which
// costs no read of its files, and the folder it replaces by when it was seen, which costs not
// even a walk of it; one that is copied, by its content.
void TestCommitTransaction::folderMovedByRenamesIsDescribedByItsEntries()
{
    QFETCH(bool, copying);
    QFETCH(QString, writtenKind);
    QFETCH(QString, replacedKind);
    QVERIFY(Test::writeTree(m_root, {{"Lib.pretty/old.kicad_mod", "old"}}));
    FileMoves::setForceCopyForTesting(copying);
    TempFileManager manager;
    manager.setOutputPath(m_root);
    const QString staged = manager.createTempDirectoryPath("Lib.pretty");
    QVERIFY(Test::writeTree(staged, {{"a.kicad_mod", "a"}}));
    QVERIFY(manager.commitAll({CommitEntry{staged, path("Lib.pretty"), true}}));
    const QString set = QDir(m_backups).filePath(backupSets(m_backups).first());
    const QJsonObject entry =
        readJson(set + "/manifest.json").value("entries").toArray().first().toObject();
    const QString written = entry.value("newFingerprint").toString();
    const QString replaced = entry.value("oldFingerprint").toString();
    QVERIFY2(written.startsWith(writtenKind), qPrintable(written));
    QVERIFY2(replaced.startsWith(replacedKind), qPrintable(replaced));
    // What they describe is where the commit left it.
    QVERIFY(ContentFingerprint::holds(path("Lib.pretty"), written));
    QVERIFY(ContentFingerprint::holds(set + "/0000_Lib.pretty", replaced));
}

void TestCommitTransaction::refusesFinalPathsOutsideTheRoot()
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
void TestCommitTransaction::commitsTheTablesOfTheProjectAboveTheRoot()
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

    // Interrupted before the table was replaced, the commit is finished at the next start.
    const QString set = QDir(m_backups).filePath(setMadeAt(QDateTime::currentDateTimeUtc(), "9"));
    const QString root = QDir::cleanPath(m_root);
    QVERIFY(Test::writeTree(root, {{".tmp/corvane-run-9/fp-lib-table", "(fp_lib_table newer)\n"}}));
    QVERIFY(leaveInterruptedCommit(set, root,
                                   {{QDir::cleanPath(above), set + "/0000_fp-lib-table",
                                     root + "/.tmp/corvane-run-9/fp-lib-table", false, true}},
                                   true));
    QStringList notices;
    QVERIFY(TransactionRecovery::recoverTransactions(&notices, RunStop::make()));
    QCOMPARE(Test::readFile(above), QByteArray("(fp_lib_table newer)\n"));
    QCOMPARE(Test::readFile(set + "/0000_fp-lib-table"), QByteArray("(fp_lib_table new)\n"));
    QCOMPARE(notices.size(), 1);
}

void TestCommitTransaction::copyRecursivelyKeepsLinksAsLinks()
{
    QVERIFY(Test::writeTree(m_root, {{"tree/a.txt", "a"}}));
    QVERIFY(QFile::link("..", path("tree/loop")));
    QVERIFY(FileMoves::copyRecursively(path("tree"), path("copy")));
    QVERIFY(QFileInfo(path("copy/loop")).isSymLink());
    QCOMPARE(QFile::symLinkTarget(path("copy/loop")),
             QFileInfo(path("copy/..")).canonicalFilePath());
    QCOMPARE(Test::readFile(path("copy/a.txt")), QByteArray("a"));
}

void TestCommitTransaction::commitKeepsTheFileModesOfWhatItReplaces_data()
{
    QTest::addColumn<bool>("forceCopy");
    QTest::addRow("renaming") << false;
    QTest::addRow("copying") << true;
}

// A read-only library (files 0444, folder 0555) stays read-only; a file new in the folder
// takes the mode every old file shares.
void TestCommitTransaction::commitKeepsTheFileModesOfWhatItReplaces()
{
    QFETCH(bool, forceCopy);
    FileMoves::setForceCopyForTesting(forceCopy);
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
    if (::geteuid() != 0 && !forceCopy) {
        // An account other than root cannot move a folder it made read-only into another
        // folder (its ".." entry would change): the commit is refused with the system's reason
        // and changes nothing. Root's modes do not bind it.
        const auto before = snapshotTree(m_root);
        QVERIFY(!manager.commitAll(
            {{folder, path("Lib.pretty"), true}, {file, path("Lib.kicad_sym"), false}}));
        QVERIFY2(manager.lastError().contains("Permission denied"),
                 qPrintable(manager.lastError()));
        auto after = snapshotTree(m_root);
        after.removeIf([](const auto &entry) { return entry.key().startsWith(".tmp/"); });
        auto unchanged = before;
        unchanged.removeIf([](const auto &entry) { return entry.key().startsWith(".tmp/"); });
        QCOMPARE(after, unchanged);
        QFile::setPermissions(path("Lib.pretty"), listable | QFile::WriteOwner | QFile::WriteUser);
        return;
    }
    QVERIFY(manager.commitAll(
        {{folder, path("Lib.pretty"), true}, {file, path("Lib.kicad_sym"), false}}));

    QCOMPARE(Test::readFile(path("Lib.pretty/c.kicad_mod")), QByteArray("new c"));
    QCOMPARE(modeOf(path("Lib.pretty")), 0555);
    for (const char *name : {"Lib.pretty/a.kicad_mod", "Lib.pretty/b.kicad_mod",
                             "Lib.pretty/c.kicad_mod", "Lib.kicad_sym"})
        QCOMPARE(modeOf(path(name)), 0444);
    // Nothing is left beside the library; its backup is what the user had, modes and all, and
    // goes when its set is pruned.
    QCOMPARE(QDir(m_root).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             (QStringList{"Lib.kicad_sym", "Lib.pretty"}));
    const QStringList sets = backupSets(m_backups);
    QCOMPARE(sets.size(), 1);
    const QString set = QDir(m_backups).filePath(sets.first());
    const QStringList backups = QDir(set).entryList({"*_Lib.pretty"}, QDir::Dirs);
    QCOMPARE(backups.size(), 1);
    const QString backup = set + '/' + backups.first();
    QCOMPARE(modeOf(backup), 0555);
    QCOMPARE(Test::readFile(backup + "/a.kicad_mod"), QByteArray("old a"));
    QVERIFY(FileMoves::removeAny(set));
    QVERIFY(!QFileInfo::exists(set));
    QFile::setPermissions(path("Lib.pretty"), listable | QFile::WriteOwner | QFile::WriteUser);
}

void TestCommitTransaction::fingerprintSeesContentNotTimes_data()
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

void TestCommitTransaction::fingerprintSeesContentNotTimes()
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
    const QString first = ContentFingerprint::of(path("one.pretty"));
    QVERIFY(!first.isEmpty());
    QCOMPARE(ContentFingerprint::of(two) == first, same);
    QVERIFY(ContentFingerprint::of(path("missing")).isEmpty());
}

void TestCommitTransaction::fingerprintsHashedEarlierStandWhileTheFilesDo_data()
{
    QTest::addColumn<QString>("change"); // what happens to the files after they were hashed
    QTest::addColumn<bool>("oldTaken");
    QTest::addColumn<bool>("newTaken");
    QTest::addRow("nothing") << "" << true << true;
    QTest::addRow("the library replaced by a file of the same size")
        << "replace final" << false << true;
    QTest::addRow("the library grown") << "grow final" << false << true;
    QTest::addRow("the staged file replaced") << "replace staged" << true << false;
    QTest::addRow("no identity noted") << "forget" << false << false;
}

// A fingerprint hashed as the file was read or written is recorded while the file still has
// the identity noted with it; otherwise the file is read, so the journal always tells what the
// files hold.
void TestCommitTransaction::fingerprintsHashedEarlierStandWhileTheFilesDo()
{
    QFETCH(QString, change);
    QFETCH(bool, oldTaken);
    QFETCH(bool, newTaken);
    const QString final = path("Lib.kicad_sym");
    QVERIFY(Test::writeFile(final, "old library"));
    TempFileManager manager;
    manager.setOutputPath(m_root);
    const QString staged = stagedFile(manager, "Lib", "new library");
    // Stand-ins that no file holds: recorded only when taken as they are.
    CommitEntry entry{staged, final, false};
    entry.oldFingerprint = QStringLiteral("xxh64:00000000000000aa");
    entry.oldIdentity = FileIdentity::of(final);
    entry.newFingerprint = QStringLiteral("xxh64:00000000000000bb");
    entry.newIdentity = FileIdentity::of(staged);
    QVERIFY(entry.oldIdentity.isValid() && entry.newIdentity.isValid());
    if (change == "replace final") {
        QVERIFY(Test::writeFile(path("other"), "OLD LIBRARY"));
        QVERIFY(QFile::remove(final) && QFile::rename(path("other"), final));
    } else if (change == "grow final") {
        QFile file(final);
        QVERIFY(file.open(QIODevice::Append) && file.write("!") == 1);
    } else if (change == "replace staged") {
        QVERIFY(Test::writeFile(path("other"), "NEW LIBRARY"));
        QVERIFY(QFile::remove(staged) && QFile::rename(path("other"), staged));
    } else if (change == "forget") {
        entry.oldIdentity = FileIdentity();
        entry.newIdentity = FileIdentity();
    }
    const QString oldContent = ContentFingerprint::of(final);
    const QString newContent = ContentFingerprint::of(staged);

    QList<TransactionEntry> replaced;
    QString error;
    QVERIFY2(CommitTransaction::run({entry}, m_root, &replaced, &error, nullptr, RunStop::make()),
             qPrintable(error));
    const QStringList sets = backupSets(m_backups);
    QCOMPARE(sets.size(), 1);
    const QJsonObject recorded = readJson(QDir(m_backups).filePath(sets.first() + "/manifest.json"))
                                     .value("entries")
                                     .toArray()
                                     .first()
                                     .toObject();
    QCOMPARE(recorded.value("oldFingerprint").toString(),
             oldTaken ? entry.oldFingerprint : oldContent);
    QCOMPARE(recorded.value("newFingerprint").toString(),
             newTaken ? entry.newFingerprint : newContent);
}

void TestCommitTransaction::liveCommitOfTheSamePathsIsWaitedFor_data()
{
    // What each of two runs commits into one library: the library whole ("") or one file of it.
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<bool>("firstEnds"); // while the second waits; else the second's wait ends
    QTest::addRow("library, then a file of it; the first ends") << ""
                                                                << "a.kicad_mod" << true;
    QTest::addRow("library, then a file of it; the first goes on") << ""
                                                                   << "a.kicad_mod" << false;
    QTest::addRow("a file, then its library; the first ends") << "a.kicad_mod"
                                                              << "" << true;
    QTest::addRow("a file, then its library; the first goes on") << "a.kicad_mod"
                                                                 << "" << false;
    QTest::addRow("a file twice; the first goes on") << "a.kicad_mod"
                                                     << "a.kicad_mod" << false;
    QTest::addRow("two files of the library") << "a.kicad_mod"
                                              << "b.kicad_mod" << false;
}

// A commit whose paths another run's unfinished commit also writes (a library committed whole
// and one file of it, or one file) waits for it, and commits only once it has ended; when it
// does not end in time, the second commit changes nothing and says why. Commits of different
// files of one library do not wait for each other.
void TestCommitTransaction::liveCommitOfTheSamePathsIsWaitedFor()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(bool, firstEnds);
    const bool overlapping = first.isEmpty() || second.isEmpty() || first == second;
    QVERIFY(Test::writeTree(
        m_root, {{"Lib.pretty/a.kicad_mod", "old a"}, {"Lib.pretty/b.kicad_mod", "old b"}}));
    const QString library = path("Lib.pretty");
    const auto entry = [&](TempFileManager &manager, const QString &file, const QByteArray &run) {
        if (!file.isEmpty()) {
            return CommitEntry{stagedFile(manager, file, run + " " + file.toUtf8()),
                               library + "/" + file, false, library};
        }
        const QString staged = manager.createTempDirectoryPath("Lib.pretty");
        Test::writeTree(staged, {{"a.kicad_mod", run + " a"}, {"b.kicad_mod", run + " b"}});
        return CommitEntry{staged, library, true, QString()};
    };
    TempFileManager firstRun;
    firstRun.setOutputPath(m_root);
    TempFileManager secondRun;
    secondRun.setOutputPath(m_root);
    const CommitEntry firstEntry = entry(firstRun, first, "first");
    const CommitEntry secondEntry = entry(secondRun, second, "second");

    // The first commit stops once its journal is written, until it is let go; and once more
    // when it has let its journal go, until the second has ended: what it leaves then must not
    // read as a commit that died.
    QSemaphore firstHeld;
    QSemaphore letFirstGo;
    QSemaphore secondEnded;
    std::atomic<bool> secondWaited{false};
    std::thread::id firstThread;
    QMutex threadMutex;
    CommitCheckpoints::setForTesting([&](const QString &point) {
        std::thread::id firstId;
        {
            QMutexLocker locker(&threadMutex);
            firstId = firstThread;
        }
        const bool inFirst = std::this_thread::get_id() == firstId;
        if (point == "manifest-written" && inFirst) {
            firstHeld.release();
            letFirstGo.acquire();
        } else if (point == "output-journal-released" && inFirst) {
            secondEnded.acquire();
        } else if (point == "waiting-for-live-commit") {
            secondWaited = true;
            if (firstEnds)
                letFirstGo.release();
        }
    });
    TransactionRecovery::setLiveCommitWaitForTesting(firstEnds ? 30 * 60 * 1000 : 0);
    bool firstCommitted = false;
    std::thread firstCommit([&] {
        {
            QMutexLocker locker(&threadMutex);
            firstThread = std::this_thread::get_id();
        }
        firstCommitted = firstRun.commitAll({firstEntry});
    });
    firstHeld.acquire();
    const bool secondCommitted = secondRun.commitAll({secondEntry});
    const QString secondError = secondRun.lastError();
    secondEnded.release();
    if (!firstEnds)
        letFirstGo.release();
    firstCommit.join();

    QVERIFY(firstCommitted);
    QCOMPARE(secondWaited.load(), overlapping);
    QCOMPARE(secondCommitted, !overlapping || firstEnds);
    // Each file holds what the last run that committed it wrote; a refused run wrote nothing.
    QMap<QString, QByteArray> expected{{"a.kicad_mod", "old a"}, {"b.kicad_mod", "old b"}};
    for (const auto &[file, run, committed] :
         {std::make_tuple(first, QByteArray("first"), true),
          std::make_tuple(second, QByteArray("second"), secondCommitted)}) {
        if (!committed)
            continue;
        for (const QString &name : expected.keys()) {
            if (file.isEmpty() || file == name)
                expected[name] =
                    run + " " + (file.isEmpty() ? name.left(1).toUtf8() : name.toUtf8());
        }
    }
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        QCOMPARE(Test::readFile(library + "/" + it.key()), it.value());
    if (!secondCommitted) {
        QVERIFY2(secondError.contains("has not finished and writes the same libraries"),
                 qPrintable(secondError));
    }
    // Nothing of either commit is left unfinished.
    QVERIFY(TransactionRecovery::unfinishedJournals(m_root, {library}, RunStop::make()).isEmpty());
}

// The stages offer their entries in whatever order their threads reach the commit: the commit
// puts them in place in one order, what names after what it names (model files, footprints,
// the symbol library, the table), so that at no moment a file names what is not there yet.
void TestCommitTransaction::whatNamesGoesInAfterWhatItNames()
{
    QVERIFY(Test::writeTree(m_root, {{"M.kicad_sym", "old symbols"}, {"sym-lib-table", "old"}}));
    TempFileManager manager;
    manager.setOutputPath(m_root);
    const auto entry = [&](const QString &name, const QString &finalPath, CommitRank rank) {
        CommitEntry made{stagedFile(manager, name, "new " + name.toUtf8()), path(finalPath), false};
        made.rank = rank;
        return made;
    };
    const QList<CommitEntry> entries{entry("table", "sym-lib-table", CommitRank::Listing),
                                     entry("symbols", "M.kicad_sym", CommitRank::Symbol),
                                     entry("b", "M.pretty/b.kicad_mod", CommitRank::Footprint),
                                     entry("a", "M.pretty/a.kicad_mod", CommitRank::Footprint),
                                     entry("model", "M.3dmodels/a.wrl", CommitRank::Model)};
    // Each time an entry is in place, which one it is.
    QStringList placed;
    CommitCheckpoints::setForTesting([&](const QString &point) {
        if (point != "promoted")
            return;
        for (const CommitEntry &each : entries) {
            const QString name = QFileInfo(each.tempPath).fileName();
            if (!placed.contains(name) && Test::readFile(each.finalPath) == "new " + name.toUtf8())
                placed.append(name);
        }
    });
    QVERIFY(manager.commitAll(entries));
    CommitCheckpoints::setForTesting({});
    QCOMPARE(placed, QStringList({"model", "a", "b", "symbols", "table"}));
}

void TestCommitTransaction::mergedEntryFollowsWhatItWasMergedFrom_data()
{
    QTest::addColumn<QString>("remerge");   // "same", "again" or "refused"
    QTest::addColumn<bool>("changedLater"); // the table changes once the library is in place
    QTest::addColumn<bool>("committed");
    QTest::addColumn<QByteArray>("table"); // the table at the end
    QTest::addRow("what it was merged from") << "same" << false << true << QByteArray("old+mine");
    QTest::addRow("merged again") << "again" << false << true << QByteArray("theirs+mine");
    QTest::addRow("cannot be merged again") << "refused" << false << false << QByteArray("theirs");
    QTest::addRow("changed before its swap") << "same" << true << false << QByteArray("theirs");
}

// A table merged from its final path: merged again when that changed before the commit began,
// and never put in place over a change made after the commit planned it; what the run moved
// before is taken back then.
void TestCommitTransaction::mergedEntryFollowsWhatItWasMergedFrom()
{
    QFETCH(QString, remerge);
    QFETCH(bool, changedLater);
    QFETCH(bool, committed);
    QFETCH(QByteArray, table);
    // What the table was merged from ("old"), or another run's table put in place since.
    QVERIFY(Test::writeFile(path("table"), changedLater || remerge == "same" ? "old" : "theirs"));
    TempFileManager manager;
    manager.setOutputPath(m_root);
    CommitEntry library{stagedFile(manager, "Lib", "lib"), path("Lib.kicad_sym"), false};
    library.rank = CommitRank::Symbol;
    CommitEntry merged{stagedFile(manager, "table", "old+mine"), path("table"), false};
    int calls = 0;
    merged.remerge = [&, staged = merged.tempPath](QString *reason) {
        ++calls;
        if (remerge == QLatin1String("refused")) {
            *reason = QStringLiteral("the library table is not one balanced list");
            return false;
        }
        return remerge == QLatin1String("same") ||
               Test::writeFile(staged, Test::readFile(path("table")) + "+mine");
    };
    // Another run's commit, finished by a start, puts its table in place once this run's
    // library is in place.
    CommitCheckpoints::setForTesting([&](const QString &point) {
        if (changedLater && point == QLatin1String("promoted"))
            Test::writeFile(path("table"), "theirs");
    });
    QString error;
    QList<TransactionEntry> replaced;
    if (!committed)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("another conversion changed"));
    QCOMPARE(CommitTransaction::run({merged, library}, m_root, &replaced, &error, nullptr,
                                    RunStop::make()),
             committed);
    CommitCheckpoints::setForTesting({});
    QCOMPARE(calls, 1);
    QCOMPARE(Test::readFile(path("table")), table);
    QCOMPARE(QFileInfo::exists(path("Lib.kicad_sym")), committed);
    if (committed)
        return;
    QVERIFY2(error.startsWith("Cannot add to " + QDir::toNativeSeparators(path("table")) +
                              ", which another conversion changed while this one ran"),
             qPrintable(error));
    QVERIFY2(error.endsWith("nothing was changed"), qPrintable(error));
    if (remerge == QLatin1String("refused"))
        QVERIFY2(error.contains("not one balanced list"), qPrintable(error));
}

CORVANE_TEST_GUILESS_MAIN(TestCommitTransaction)

#include "tst_CommitTransaction.moc"
