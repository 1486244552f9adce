#include "core/i18n/RetranslatableText.h"
#include "services/export/KiCadLibraryTableManager.h"
#include "services/export/TempFileManager.h"
#include "services/export/commit/BackupSetOrder.h"
#include "services/export/commit/CommitCheckpoints.h"
#include "services/export/commit/CommitLock.h"
#include "services/export/commit/CommitPaths.h"
#include "services/export/commit/ContentFingerprint.h"
#include "services/export/commit/ContentSketch.h"
#include "services/export/commit/FileMoves.h"
#include "services/export/commit/FileSystemClock.h"
#include "services/export/commit/RecoveryReport.h"
#include "services/export/commit/TransactionJournal.h"
#include "services/export/commit/TransactionRecovery.h"
#include "support/CacheTestSupport.h"
#include "support/ChildProcess.h"
#include "support/CommitFixture.h"
#include "support/ExportTestSupport.h"
#include "support/ReadOnlyFolder.h"
#include "support/SmallFileSystem.h"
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
#include <QRegularExpression>
#include <QSemaphore>
#include <QSignalSpy>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>

#include <atomic>
#include <memory>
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

} // namespace

// A read-only folder is a read-only mount under root (ReadOnlyFolder), in a mount namespace
// of the program's own: entered before main.
CORVANE_TEST_SMALL_FILE_SYSTEMS()

class TestTransactionRecovery : public QObject, public Test::CommitFixture
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void interruptedCommitIsFinished_data();
    void interruptedCommitIsFinished();
    void commitThatNeverBeganIsRemoved();
    void successOnceReportedStays();
    void recoveryTouchesNothingForUnsafeSets_data();
    void recoveryTouchesNothingForUnsafeSets();
    void recoveryLeavesALockedSetAlone();
    void recoveryKeepsSetsWithBrokenManifest();
    void anotherAccountFinishesTheCommit_data();
    void anotherAccountFinishesTheCommit();
    void anotherAccountAddsTheRowToATableChangedSince_data();
    void anotherAccountAddsTheRowToATableChangedSince();
    void recoveryRemovesWhatACopyingCommitLeftAside();
    void backupsBesideTheOutputGoInTheOrderTheyWereMade_data();
    void backupsBesideTheOutputGoInTheOrderTheyWereMade();
    void deadRunsLeaveNothingWithoutABackupsFolder();
    void stagingFolderWithoutALockGoes_data();
    void stagingFolderWithoutALockGoes();
    void onlyWhatNoLongerHoldsTheRunsContentIsReplacedSince_data();
    void onlyWhatNoLongerHoldsTheRunsContentIsReplacedSince();
    void whatNamesWaitsForWhatItNames_data();
    void whatNamesWaitsForWhatItNames();
    void libraryUnitIsTheRunsWholeOrTheUsers_data();
    void libraryUnitIsTheRunsWholeOrTheUsers();
    void unitFolderIsJudgedByWhatItHolds_data();
    void unitFolderIsJudgedByWhatItHolds();
    void stagingGoneBeforeTheStart_data();
    void stagingGoneBeforeTheStart();
    void folderGoneIsLeftToItsJournal();
    void linkedTableIsLeftToTheUserAndTheRestGoesIn_data();
    void linkedTableIsLeftToTheUserAndTheRestGoesIn();
    void refusedCommitKeepsItsRecordAndStaging_data();
    void refusedCommitKeepsItsRecordAndStaging();

private:
    QTranslator m_english;
};

void TestTransactionRecovery::initTestCase()
{
    // The notices are checked in English.
    QVERIFY(m_english.load(QStringLiteral(":/i18n/translations_corvane_en.qm")));
    QCoreApplication::installTranslator(&m_english);
}

void TestTransactionRecovery::init()
{
    QVERIFY(setUpRoots());
}

void TestTransactionRecovery::cleanup()
{
    resetCommitHooks();
}

void TestTransactionRecovery::interruptedCommitIsFinished_data()
{
    // The paths of one entry, a library over an existing one, as the run left them when it
    // was killed and as the user left them after: "final", "staged" (the staging folder),
    // "backup" (in the set), "partial" and "aside" (beside the final path); each "old", "new",
    // "mine" (the user's), "old+" (the previous library, one footprint of it saved by the user
    // after the kill) or "-" (nothing). A new library ("new library") had no final path
    // before the run.
    QTest::addColumn<QString>("kind");  // how the run described the libraries: see below
    QTest::addColumn<QString>("state"); // final staged backup partial aside, by spaces
    QTest::addColumn<bool>("newLibrary");
    QTest::addColumn<QString>("expected");   // what the final path holds afterwards
    QTest::addColumn<QString>("runVersion"); // kept beside the output: "new" or "-"
    QTest::addColumn<QString>("notice");     // a part of the notice, or "-" for none

    // Each state with the fingerprints a commit makes of a library copied on its way (by
    // content) and of one that only moves by renames (the new one by its entries, the one it
    // replaces by when it was seen); a copying commit's states only by content.
    struct Row
    {
        const char *name;
        const char *state;
        bool newLibrary;
        const char *expected;
        const char *runVersion;
        const char *notice;
    };
    const Row rows[] = {
        {"killed before the swap", "old new - - -", false, "new", "-", "now hold what it wrote"},
        {"waiting for its exchange", "old - new - -", false, "new", "-", "now hold what it wrote"},
        {"swapped", "new - old - -", false, "new", "-", "Lib.pretty (1 path) hold what it wrote"},
        {"in the one rename that replaces it", "- - old new -", false, "new", "-",
         "now hold what it wrote"},
        {"copying, backed up", "old new old - -", false, "new", "-", "now hold what it wrote"},
        {"copying, the old library aside", "- - - new old", false, "new", "-",
         "now hold what it wrote"},
        {"copying, placed, the old library aside", "new - old - old", false, "new", "-",
         "hold what it wrote"},
        {"the user edited it before the swap", "old+ new - - -", false, "old+", "new",
         "Left as you had them"},
        {"the user saved it after the swap", "mine - old - -", false, "mine", "-",
         "Left as you had them"},
        {"the user saved it before the swap", "mine new - - -", false, "mine", "new",
         "Left as you had them"},
        {"the user deleted it after the swap", "- - old - -", false, "-", "-",
         "Removed after the interruption"},
        {"the user deleted it before the swap", "- new - - -", false, "-", "new",
         "Removed after the interruption"},
        {"new library, not yet in place", "- new - - -", true, "new", "-",
         "now hold what it wrote"},
        {"new library, in place", "new - - - -", true, "new", "-", "hold what it wrote"},
        {"new library, deleted by the user", "- - - - -", true, "-", "-",
         "Removed after the interruption"},
        {"new library, the user saved another", "mine new - - -", true, "mine", "new",
         "Left as you had them"},
    };
    for (const char *kind : {"content", "seen"}) {
        for (const Row &row : rows) {
            if (QByteArray(kind) == "seen" && QByteArray(row.name).startsWith("copying"))
                continue;
            QTest::addRow("%s, %s", row.name, kind)
                << kind << QString(row.state) << row.newLibrary << QString(row.expected)
                << QString(row.runVersion) << QString(row.notice);
        }
    }
}

// A run killed after its journal was complete, in every state its commit passes through, and
// what the user did before the next start: the start finishes the commit, never takes back
// what the run put in place, and leaves what the user changed or removed as the user left it,
// with the run's version kept for the notice to name.
void TestTransactionRecovery::interruptedCommitIsFinished()
{
    QFETCH(QString, kind);
    QFETCH(QString, state);
    QFETCH(bool, newLibrary);
    QFETCH(QString, expected);
    QFETCH(QString, runVersion);
    QFETCH(QString, notice);
    const QMap<QString, QMap<QString, QByteArray>> contents{
        {"old", {{"a.kicad_mod", "old a"}, {"b.kicad_mod", "old b"}}},
        {"new", {{"a.kicad_mod", "new a"}, {"c.kicad_mod", "new c"}}},
        {"mine", {{"a.kicad_mod", "new a"}, {"MY.kicad_mod", "mine"}}},
        {"old+", {{"a.kicad_mod", "old a"}, {"b.kicad_mod", "user's b"}}}};
    const QString root = QDir::cleanPath(m_root);
    const QString setName = setMadeAt(QDateTime::currentDateTimeUtc(), "1");
    const QString set = QDir(m_backups).filePath(setName);
    const QString beside = root + "/.tmp/corvane-backup-" + setName;
    TransactionEntry entry{root + "/Lib.pretty", set + "/0000_Lib.pretty",
                           root + "/.tmp/corvane-run-1/Lib.pretty", true, !newLibrary};
    QVERIFY(Test::writeTree(m_dir->path() + "/new", contents["new"]));
    QVERIFY(Test::writeTree(m_dir->path() + "/old", contents["old"]));
    QVERIFY(Test::writeTree(m_dir->path() + "/mine", contents["mine"]));
    QVERIFY(Test::writeTree(m_dir->path() + "/old+", contents["old+"]));
    entry.newFingerprint = ContentFingerprint::of(m_dir->path() + "/new");
    entry.oldFingerprint = newLibrary ? QString() : ContentFingerprint::of(m_dir->path() + "/old");
    const QStringList parts = state.split(' ');
    const QStringList paths{entry.finalPath, entry.tempPath, entry.backupPath,
                            entry.finalPath + ".corvane-partial",
                            entry.finalPath + ".corvane-aside"};
    // The dead run's staging folder, with the lock its run held.
    QVERIFY(Test::writeTree(root, {{".tmp/corvane-run-1.lock", "999999\n"}}));
    QVERIFY(QDir().mkpath(root + "/.tmp/corvane-run-1"));
    for (int i = 0; i < paths.size(); ++i) {
        if (parts.at(i) != "-")
            QVERIFY(Test::writeTree(paths.at(i),
                                    contents[parts.at(i) == "old+" ? "old" : parts.at(i)]));
    }
    if (kind == "seen") {
        // Described where the run found them: the new library staged, the previous one as it
        // was when the run replaced it.
        const qsizetype newAt = parts.indexOf("new");
        entry.newFingerprint =
            ContentFingerprint::identityOf(newAt < 0 ? m_dir->path() + "/new" : paths.at(newAt));
        qsizetype oldAt = parts.indexOf("old");
        if (oldAt < 0)
            oldAt = parts.indexOf("old+");
        if (!newLibrary)
            entry.oldFingerprint =
                ContentFingerprint::asOfNow(oldAt < 0 ? m_dir->path() + "/old" : paths.at(oldAt),
                                            m_dir->path() + "/mine", RunStop::make());
        QVERIFY(entry.newFingerprint.startsWith("ident:"));
        QVERIFY(newLibrary || entry.oldFingerprint.startsWith("since:"));
    }
    // What the user saved after the kill.
    const qsizetype editedAt = parts.indexOf("old+");
    if (editedAt >= 0)
        QVERIFY(
            Test::writeFile(paths.at(editedAt) + "/b.kicad_mod", contents["old+"]["b.kicad_mod"]));
    QVERIFY(leaveInterruptedCommit(set, root, {entry}, true));

    QStringList notices;
    QVERIFY(TransactionRecovery::recoverTransactions(&notices, RunStop::make()));
    if (expected == "-")
        QVERIFY(!QFileInfo::exists(entry.finalPath));
    else
        QCOMPARE(snapshotTree(entry.finalPath), snapshotTree(m_dir->path() + "/" + expected));
    // The previous library is kept in the set whenever it was moved out of the way.
    if (!newLibrary && (parts.at(2) == "old" || parts.at(4) == "old" || expected == "new"))
        QCOMPARE(snapshotTree(entry.backupPath), snapshotTree(m_dir->path() + "/old"));
    // The run's version of a library left as the user had it goes with the set's backups.
    const QString kept = set + "/run_0000_Lib.pretty";
    if (runVersion == "new")
        QCOMPARE(snapshotTree(kept), snapshotTree(m_dir->path() + "/new"));
    else
        QVERIFY(!QFileInfo::exists(kept));
    if (notice == "-") {
        QVERIFY2(notices.isEmpty(), qPrintable(notices.join('\n')));
    } else {
        QCOMPARE(notices.size(), 1);
        QVERIFY2(notices.first().contains(notice), qPrintable(notices.first()));
        if (runVersion == "new")
            QVERIFY2(notices.first().contains(QDir::toNativeSeparators(kept)),
                     qPrintable(notices.first()));
    }
    // Nothing of the run is left in the output folder; the set says it finished.
    QMap<QString, QByteArray> left = snapshotTree(root);
    for (const QString &key : left.keys()) {
        if (key.startsWith("Lib.pretty/"))
            left.remove(key);
    }
    QVERIFY2(left.isEmpty(), qPrintable(left.keys().join(' ')));
    QVERIFY(!QFileInfo::exists(beside));
    QVERIFY(readJson(set + "/manifest.json").value("committed").toBool());

    // A later start has nothing to do and nothing to say.
    const auto output = snapshotTree(m_root);
    notices.clear();
    QVERIFY(TransactionRecovery::recoverTransactions(&notices, RunStop::make()));
    QVERIFY2(notices.isEmpty(), qPrintable(notices.join('\n')));
    QCOMPARE(snapshotTree(m_root), output);
    // Nor does the next conversion into the folder find anything in its way.
    QVERIFY(TransactionRecovery::unfinishedJournals(root, {entry.finalPath}, RunStop::make())
                .isEmpty());
}

// A run killed after it wrote its manifest but before its journal beside the output changed
// nothing: its staging goes, and so does its set.
void TestTransactionRecovery::commitThatNeverBeganIsRemoved()
{
    const QString root = QDir::cleanPath(m_root);
    const QString set = QDir(m_backups).filePath(setMadeAt(QDateTime::currentDateTimeUtc(), "2"));
    QVERIFY(Test::writeTree(root, {{"Lib.kicad_sym", "old"},
                                   {".tmp/corvane-run-2/Lib.kicad_sym", "new"},
                                   {".tmp/corvane-run-2.lock", "999999\n"}}));
    QVERIFY(leaveInterruptedCommit(set, root,
                                   {{root + "/Lib.kicad_sym", set + "/0000_Lib.kicad_sym",
                                     root + "/.tmp/corvane-run-2/Lib.kicad_sym", false, true}},
                                   false));
    QStringList notices;
    QVERIFY(TransactionRecovery::recoverTransactions(&notices, RunStop::make()));
    QVERIFY2(notices.isEmpty(), qPrintable(notices.join('\n')));
    const QMap<QString, QByteArray> expected{{"Lib.kicad_sym", "old"}};
    QCOMPARE(snapshotTree(m_root), expected);
    QVERIFY(!QFileInfo::exists(set));
}

// The run put every library in place and reported its success, but the disk was full when it
// marked its manifest finished: the next start takes nothing back, and says nothing.
void TestTransactionRecovery::successOnceReportedStays()
{
    const QString root = QDir::cleanPath(m_root);
    const QString set = QDir(m_backups).filePath(setMadeAt(QDateTime::currentDateTimeUtc(), "4"));
    QVERIFY(Test::writeTree(root, {{"Lib.kicad_sym", "new"}, {"Lib.pretty/a.kicad_mod", "a"}}));
    QVERIFY(Test::writeTree(set, {{"0000_Lib.kicad_sym", "old"}}));
    QVERIFY(Test::writeTree(m_dir->path(), {{"old", "old"}}));
    TransactionEntry symbols{root + "/Lib.kicad_sym", set + "/0000_Lib.kicad_sym",
                             root + "/.tmp/corvane-run-4/Lib.kicad_sym", false, true};
    symbols.newFingerprint = ContentFingerprint::of(symbols.finalPath);
    symbols.oldFingerprint = ContentFingerprint::of(m_dir->path() + "/old");
    TransactionEntry footprints{root + "/Lib.pretty", set + "/0001_Lib.pretty",
                                root + "/.tmp/corvane-run-4/Lib.pretty", true, false};
    footprints.newFingerprint = ContentFingerprint::of(footprints.finalPath);
    QVERIFY(leaveInterruptedCommit(set, root, {symbols, footprints}, false));
    const auto output = snapshotTree(m_root);

    QStringList notices;
    QVERIFY(TransactionRecovery::recoverTransactions(&notices, RunStop::make()));
    QVERIFY2(notices.isEmpty(), qPrintable(notices.join('\n')));
    QCOMPARE(snapshotTree(m_root), output);
    QCOMPARE(Test::readFile(set + "/0000_Lib.kicad_sym"), QByteArray("old"));
    QVERIFY(readJson(set + "/manifest.json").value("committed").toBool());
}

void TestTransactionRecovery::recoveryTouchesNothingForUnsafeSets_data()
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

void TestTransactionRecovery::recoveryTouchesNothingForUnsafeSets()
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
    TransactionEntry entry{absolute(finalPath), set + "/" + backupName, absolute(tempPath), true,
                           true};
    entry.newFingerprint = ContentFingerprint::of(path(".tmp/x"));
    entry.oldFingerprint = QStringLiteral("xxh64:0000000000000000");
    QVERIFY(leaveInterruptedCommit(set, QDir::cleanPath(m_root), {entry}, false));
    const auto paths = [&] {
        auto tree = snapshotTree(base);
        tree.remove("backups/20260101T000000000Z_2/manifest.json");
        tree.remove("backups/.finished-sets");
        tree.remove("backups/.boots");
        return tree;
    };
    const auto before = paths();

    QStringList notices;
    QVERIFY(!TransactionRecovery::recoverTransactions(&notices, RunStop::make()));
    QCOMPARE(paths(), before);
    // Said once, and kept for a later start (or the user) with what it staged.
    QCOMPARE(notices.size(), 1);
    QVERIFY2(notices.first().contains("could not be finished"), qPrintable(notices.first()));
    notices.clear();
    QVERIFY(!TransactionRecovery::recoverTransactions(&notices, RunStop::make()));
    QVERIFY2(notices.isEmpty(), qPrintable(notices.join('\n')));
    QCOMPARE(paths(), before);
    QVERIFY(!readJson(set + "/manifest.json").value("committed").toBool());
}

void TestTransactionRecovery::recoveryLeavesALockedSetAlone()
{
    const QString setName = setMadeAt(QDateTime::currentDateTimeUtc(), "3");
    const QString set = QDir(m_backups).filePath(setName);
    const QString root = QDir::cleanPath(m_root);
    QVERIFY(Test::writeTree(root, {{"Lib.kicad_sym", "old"},
                                   {".tmp/corvane-run-3/Lib.kicad_sym", "new"},
                                   {".tmp/corvane-run-3.lock", "999999\n"}}));
    QVERIFY(leaveInterruptedCommit(set, root,
                                   {{root + "/Lib.kicad_sym", set + "/0000_Lib.kicad_sym",
                                     root + "/.tmp/corvane-run-3/Lib.kicad_sym", false, true}},
                                   true));
    const auto before = snapshotTree(m_dir->path());
    {
        QLockFile lock(set + "/transaction.lock");
        lock.setStaleLockTime(0);
        QVERIFY(lock.tryLock(0));
        QVERIFY(TransactionRecovery::recoverTransactions(nullptr, RunStop::make()));
        auto after = snapshotTree(m_dir->path());
        QVERIFY(after.remove("backups/" + setName + "/transaction.lock") == 1);
        QCOMPARE(after, before);
    }
    // The holder is gone: now it is finished.
    QVERIFY(TransactionRecovery::recoverTransactions(nullptr, RunStop::make()));
    QCOMPARE(Test::readFile(path("Lib.kicad_sym")), QByteArray("new"));
    QCOMPARE(Test::readFile(set + "/0000_Lib.kicad_sym"), QByteArray("old"));
    QVERIFY(!QFileInfo::exists(path(".tmp")));
}

void TestTransactionRecovery::recoveryKeepsSetsWithBrokenManifest()
{
    QVERIFY(Test::writeTree(m_backups, {{"20260101T000000000Z_5/manifest.json", "not json"}}));
    const auto before = snapshotTree(m_backups);
    TransactionRecovery::recoverTransactions(nullptr, RunStop::make());
    TransactionRecovery::recoverTransactions(nullptr, RunStop::make());
    QCOMPARE(snapshotTree(m_backups), before);
}

void TestTransactionRecovery::anotherAccountFinishesTheCommit_data()
{
    QTest::addColumn<QString>("state"); // what is at the final path when recovery runs
    QTest::addColumn<QString>("expected");
    QTest::addRow("the commit's content") << "new"
                                          << "new";
    QTest::addRow("changed since") << "changed"
                                   << "changed";
    QTest::addRow("the previous content, the new one waiting for its exchange") << "old"
                                                                                << "new";
}

// A dead commit's journal found beside the output by a run of another account (whose backup
// root is another): the commit is finished where the final path holds what the commit wrote or
// replaced, and the account whose run it was hears of it at its own start, once.
void TestTransactionRecovery::anotherAccountFinishesTheCommit()
{
    QFETCH(QString, state);
    QFETCH(QString, expected);
    const QString root = QDir::cleanPath(m_root);
    const QString setName = setMadeAt(QDateTime::currentDateTimeUtc(), "6");
    const QString set = QDir(m_backups).filePath(setName);
    QVERIFY(Test::writeTree(root, {{"Lib.kicad_sym", state.toUtf8()}}));
    QVERIFY(Test::writeTree(m_dir->path(), {{"staging/new", "new"}, {"staging/old", "old"}}));
    TransactionEntry entry{root + "/Lib.kicad_sym", set + "/0000_Lib.kicad_sym",
                           root + "/.tmp/corvane-run-6/Lib.kicad_sym", false, true};
    entry.newFingerprint = ContentFingerprint::of(m_dir->path() + "/staging/new");
    entry.oldFingerprint = ContentFingerprint::of(m_dir->path() + "/staging/old");
    // Swapped, or (with the previous content there) waiting at the backup path.
    QVERIFY(Test::writeTree(set, {{"0000_Lib.kicad_sym", state == "old" ? "new" : "old"}}));
    QVERIFY(leaveInterruptedCommit(set, root, {entry}, true));

    // The other account: its own backup root, which knows nothing of the set.
    CommitPaths::setBackupRootForTesting(QDir(m_dir->path()).filePath("other-backups"));
    QStringList notices;
    QVERIFY(TransactionRecovery::recoverOutputFolder(root, &notices, RunStop::make()));
    QCOMPARE(Test::readFile(path("Lib.kicad_sym")), expected.toUtf8());
    QCOMPARE(Test::readFile(set + "/0000_Lib.kicad_sym"), QByteArray("old"));
    QCOMPARE(notices.size(), 1);
    if (state == "changed")
        QVERIFY2(
            notices.first().contains("Left as you had them") &&
                notices.first().contains(QDir::toNativeSeparators(set + "/0000_Lib.kicad_sym")),
            qPrintable(notices.first()));
    // The commit no longer keeps anyone out of the folder.
    QVERIFY(TransactionRecovery::unfinishedJournals(root, {entry.finalPath}, RunStop::make())
                .isEmpty());

    // The account's own start then has nothing to do, and tells its user what the other run
    // did, once.
    CommitPaths::setBackupRootForTesting(m_backups);
    const QStringList told = notices;
    notices.clear();
    const auto output = snapshotTree(m_root);
    QVERIFY(TransactionRecovery::recoverTransactions(&notices, RunStop::make()));
    // Said as the other run's work, which this start did not do.
    QStringList byAnother = told;
    byAnother.first()
        .replace("it was finished at this start",
                 "it was finished by another conversion into the folder")
        .replace("this start could not finish it",
                 "another conversion into the folder could not finish it");
    QCOMPARE(notices, byAnother);
    notices.clear();
    QVERIFY(TransactionRecovery::recoverTransactions(&notices, RunStop::make()));
    QVERIFY2(notices.isEmpty(), qPrintable(notices.join('\n')));
    QCOMPARE(snapshotTree(m_root), output);
    QVERIFY(readJson(set + "/manifest.json").value("committed").toBool());
}

void TestTransactionRecovery::anotherAccountAddsTheRowToATableChangedSince_data()
{
    QTest::addColumn<bool>("unbalanced"); // the table as another run left it, made unbalanced
    QTest::addRow("another run's row added since") << false;
    QTest::addRow("unbalanced since") << true;
}

// A dead commit's library table that another run changed since the dead run read it: a run of
// another account that finishes the commit adds the dead run's row to the table as it is now
// (or, where it cannot, leaves it byte for byte and says which library to add by hand), and the
// account whose run it was hears the same at its own start, once.
void TestTransactionRecovery::anotherAccountAddsTheRowToATableChangedSince()
{
    QFETCH(bool, unbalanced);
    const QString root = QDir::cleanPath(m_root);
    const QString set = QDir(m_backups).filePath(setMadeAt(QDateTime::currentDateTimeUtc(), "7"));
    const QString table = root + "/fp-lib-table";
    const QString row = KiCadLibraryTableManager::buildLibraryRow("A", "${KIPRJMOD}/A.pretty", "A");
    const QByteArray old = "(fp_lib_table\n  (version 7)\n)\n";
    const QByteArray staged = "(fp_lib_table\n  (version 7)\n" + row.toUtf8() + "\n)\n";
    QByteArray now = "(fp_lib_table\n  (version 7)\n  (lib (name \"B\")(type \"KiCad\")"
                     "(uri \"${KIPRJMOD}/B.pretty\")(options \"\")(descr \"\"))\n)\n";
    if (unbalanced)
        now.chop(2);
    QVERIFY(Test::writeTree(root, {{"proj.kicad_pro", "{}\n"},
                                   {"fp-lib-table", now},
                                   {".tmp/corvane-run-7/fp-lib-table", staged}}));
    QVERIFY(Test::writeTree(m_dir->path(), {{"staging/old", old}}));
    TransactionEntry entry{table, set + "/0000_fp-lib-table",
                           root + "/.tmp/corvane-run-7/fp-lib-table", false, true};
    entry.newFingerprint = ContentFingerprint::of(entry.tempPath);
    entry.oldFingerprint = ContentFingerprint::of(m_dir->path() + "/staging/old");
    entry.tableRowName = "A";
    entry.tableRow = row;
    QVERIFY(leaveInterruptedCommit(set, root, {entry}, true));

    CommitPaths::setBackupRootForTesting(QDir(m_dir->path()).filePath("other-backups"));
    QStringList notices;
    if (unbalanced)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("not one balanced list"));
    TransactionRecovery::recoverOutputFolder(root, &notices, RunStop::make());
    const QString byHand = "The library table " + QDir::toNativeSeparators(table) +
                           " was left unchanged: it is not one balanced list. Add the library "
                           "\"A\" to it by hand.";
    if (unbalanced) {
        QCOMPARE(Test::readFile(table), now);
        QCOMPARE(notices.size(), 2);
        QCOMPARE(notices.at(1), byHand);
    } else {
        QCOMPARE(Test::readFile(table), now.left(now.size() - 2) + row.toUtf8() + "\n)\n");
        QCOMPARE(notices.size(), 1);
        QVERIFY2(notices.first().contains(
                     "Its libraries were added to these library tables, which changed after "
                     "the interruption: " +
                     QDir::toNativeSeparators(table)),
                 qPrintable(notices.first()));
    }
    QVERIFY2(!notices.first().contains("Left as you had them"), qPrintable(notices.first()));
    QVERIFY(!QFileInfo::exists(entry.tempPath));
    QVERIFY(TransactionRecovery::unfinishedJournals(root, {entry.finalPath}, RunStop::make())
                .isEmpty());

    CommitPaths::setBackupRootForTesting(m_backups);
    const QStringList told = notices;
    notices.clear();
    QVERIFY(TransactionRecovery::recoverTransactions(&notices, RunStop::make()));
    // Said as the other run's work, which this start did not do.
    QStringList byAnother = told;
    byAnother.first()
        .replace("it was finished at this start",
                 "it was finished by another conversion into the folder")
        .replace("this start could not finish it",
                 "another conversion into the folder could not finish it");
    QCOMPARE(notices, byAnother);
    notices.clear();
    QVERIFY(TransactionRecovery::recoverTransactions(&notices, RunStop::make()));
    QVERIFY2(notices.isEmpty(), qPrintable(notices.join('\n')));
}

// A copying commit renames the old library aside once the new one is ready beside it, and
// deletes it after the new one is in place: killed in that deletion, it leaves part of the old
// library aside, which goes, the previous library being whole in the backup.
void TestTransactionRecovery::recoveryRemovesWhatACopyingCommitLeftAside()
{
    const QMap<QString, QByteArray> oldLibrary{{"a.kicad_mod", "old a"}, {"b.kicad_mod", "old b"}};
    const QMap<QString, QByteArray> newLibrary{{"a.kicad_mod", "new a"}};
    const QString root = QDir::cleanPath(m_root);
    const QString setName = setMadeAt(QDateTime::currentDateTimeUtc(), "7");
    const QString set = QDir(m_backups).filePath(setName);
    QVERIFY(Test::writeTree(path("Lib.pretty"), newLibrary));
    QVERIFY(Test::writeTree(path("Lib.pretty.corvane-aside"), {{"b.kicad_mod", "old b"}}));
    QVERIFY(Test::writeTree(set + "/0000_Lib.pretty", oldLibrary));
    QVERIFY(Test::writeTree(m_dir->path() + "/old", oldLibrary));
    TransactionEntry entry{root + "/Lib.pretty", set + "/0000_Lib.pretty",
                           root + "/.tmp/corvane-run-7/Lib.pretty", true, true};
    entry.newFingerprint = ContentFingerprint::of(path("Lib.pretty"));
    entry.oldFingerprint = ContentFingerprint::of(m_dir->path() + "/old");
    QVERIFY(leaveInterruptedCommit(set, root, {entry}, true));

    QVERIFY(TransactionRecovery::recoverTransactions(nullptr, RunStop::make()));
    QMap<QString, QByteArray> wanted{{"Lib.pretty/", {}}};
    for (auto it = newLibrary.cbegin(); it != newLibrary.cend(); ++it)
        wanted.insert("Lib.pretty/" + it.key(), it.value());
    QCOMPARE(snapshotTree(m_root), wanted);
    QCOMPARE(snapshotTree(set + "/0000_Lib.pretty"), snapshotTree(m_dir->path() + "/old"));
}

void TestTransactionRecovery::backupsBesideTheOutputGoInTheOrderTheyWereMade_data()
{
    // Finished commits that each kept the previous library beside the output, in the order
    // they were made: how many days before now each run's clock said it was.
    QTest::addColumn<QList<int>>("daysAgo");
    QTest::addColumn<QList<bool>>("kept");
    QTest::addRow("a run with its clock four days behind, then one with the right clock")
        << QList<int>{4, 0} << QList<bool>{true, true};
    QTest::addRow("three newer backups of the library")
        << QList<int>{0, 0, 0, 0} << QList<bool>{false, true, true, true};
    QTest::addRow("older than three days, but the newest")
        << QList<int>{5, 4} << QList<bool>{false, true};
}

// Backups kept beside the output are pruned by the rule of the account's own sets: in the order
// the sets were made, never by the clock a set's name carries alone.
void TestTransactionRecovery::backupsBesideTheOutputGoInTheOrderTheyWereMade()
{
    QFETCH(QList<int>, daysAgo);
    QFETCH(QList<bool>, kept);
    const QString root = QDir::cleanPath(m_root);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QStringList besides;
    for (int i = 0; i < daysAgo.size(); ++i) {
        const QString setName = setMadeAt(now.addDays(-daysAgo.at(i)), QString::number(i + 1));
        const QString beside = root + "/.tmp/corvane-backup-" + setName;
        TransactionJournal journal;
        journal.transactionId = setName;
        journal.outputRoot = root;
        journal.setDir = QDir(m_backups).filePath(setName);
        journal.number = i + 1;
        journal.committed = true;
        journal.entries = {{root + "/Lib.pretty", beside + "/0000_Lib.pretty",
                            root + "/.tmp/corvane-run-1/Lib.pretty", true, true}};
        QVERIFY(Test::writeTree(beside, {{"0000_Lib.pretty/a.kicad_mod", "backup"}}));
        QVERIFY(journal.save(beside + "/journal.json"));
        besides.append(beside);
    }
    QVERIFY(TransactionRecovery::recoverOutputFolder(root, nullptr, RunStop::make()));
    for (int i = 0; i < besides.size(); ++i)
        QVERIFY2(QFileInfo::exists(besides.at(i) + "/0000_Lib.pretty") == kept.at(i),
                 qPrintable(QStringLiteral("backup %1").arg(i + 1)));
}

// A run killed while it staged, before this account had a backups folder: the next start of
// any kind removes its staging folder, its locks, its markers and the ".tmp" left empty.
void TestTransactionRecovery::deadRunsLeaveNothingWithoutABackupsFolder()
{
    QVERIFY(!QFileInfo::exists(m_backups));
    const QString root = QDir::cleanPath(m_root);
    const QByteArray deadLock = "999999\ncorvane\n" + QSysInfo::machineHostName().toUtf8() + "\n";
    QVERIFY(Test::writeTree(root, {{".tmp/corvane-run-5/Lib.kicad_sym", "half"},
                                   {".tmp/corvane-run-5.lock", deadLock},
                                   {".M.corvane-lock", deadLock},
                                   {"M.kicad_sym", "the user's"}}));
    const QString markers = CommitPaths::stagingMarkersFolder();
    QVERIFY(Test::writeTree(markers, {{"corvane-run-5", (root + "/.tmp").toUtf8()},
                                      {"lock-1", (root + "/.M.corvane-lock").toUtf8()}}));

    QVERIFY(TransactionRecovery::recoverTransactions(nullptr, RunStop::make()));
    const QMap<QString, QByteArray> expected{{"M.kicad_sym", "the user's"}};
    QCOMPARE(snapshotTree(m_root), expected);
    QVERIFY(QDir(markers).isEmpty());
}

void TestTransactionRecovery::stagingFolderWithoutALockGoes_data()
{
    QTest::addColumn<bool>("byAStart"); // found by a start through its marker, else by a
                                        // conversion into the folder
    QTest::addRow("by a start") << true;
    QTest::addRow("by a conversion into the folder") << false;
}

// A clean-up killed between removing a dead run's staging lock and making its own leaves the
// run's staging folder without a lock. It has no live holder (a run makes its lock before its
// folder and removes it after), and the next start (led to it by the run's marker) or
// conversion into the folder removes it, as one with a dead lock. A folder whose lock a live
// run holds stays, with its lock.
void TestTransactionRecovery::stagingFolderWithoutALockGoes()
{
    QFETCH(bool, byAStart);
    const QString root = QDir::cleanPath(m_root);
    QVERIFY(Test::writeTree(root, {{".tmp/corvane-run-a1/Lib.kicad_sym", "half"},
                                   {".tmp/corvane-run-b2/Lib.kicad_sym", "a live run's"},
                                   {"Lib.kicad_sym", "the user's"}}));
    CommitLock live(root + "/.tmp/corvane-run-b2.lock");
    QVERIFY(live.tryLock());
    const QString markers = CommitPaths::stagingMarkersFolder();
    QVERIFY(Test::writeTree(markers, {{"corvane-run-a1", (root + "/.tmp").toUtf8()}}));
    if (byAStart)
        QVERIFY(TransactionRecovery::recoverTransactions(nullptr, RunStop::make()));
    else
        QVERIFY(TransactionRecovery::recoverOutputFolder(root, nullptr, RunStop::make()));
    QVERIFY(!QFileInfo::exists(root + "/.tmp/corvane-run-a1"));
    QVERIFY(!QFileInfo::exists(root + "/.tmp/corvane-run-a1.lock"));
    QCOMPARE(Test::readFile(root + "/.tmp/corvane-run-b2/Lib.kicad_sym"), "a live run's");
    QVERIFY(live.isStillOwn());
    QCOMPARE(Test::readFile(root + "/Lib.kicad_sym"), "the user's");
    if (byAStart)
        QVERIFY(QDir(markers).isEmpty());
    live.unlock();
}

void TestTransactionRecovery::onlyWhatNoLongerHoldsTheRunsContentIsReplacedSince_data()
{
    QTest::addColumn<QString>("kind");  // "table", "project library", "file"
    QTest::addColumn<QString>("since"); // what another run did to it after the commit
    QTest::addColumn<bool>("replaced"); // said to be replaced since
    QTest::addRow("a table another run added its row to") << "table"
                                                          << "added a row" << false;
    QTest::addRow("a table rewritten without the run's row") << "table"
                                                             << "rewrote it" << true;
    QTest::addRow("a project library another run added elements to") << "project library"
                                                                     << "added elements" << false;
    QTest::addRow("a project library that lost an element of the run")
        << "project library"
        << "removed an element" << true;
    QTest::addRow("a library file another run replaced") << "file"
                                                         << "rewrote it" << true;
}

// What another run made of a killed run's commit is told to the account whose run it was: a
// path that no longer holds what the run wrote is said to be replaced since, but not a library
// table another run only added its row to, nor a LibrePCB project library another run only
// added its elements to: the run's row and elements are there.
void TestTransactionRecovery::onlyWhatNoLongerHoldsTheRunsContentIsReplacedSince()
{
    QFETCH(QString, kind);
    QFETCH(QString, since);
    QFETCH(bool, replaced);
    const QString root = QDir::cleanPath(m_root);
    TransactionEntry entry;
    const QString row = KiCadLibraryTableManager::buildLibraryRow(
        QStringLiteral("A"), QStringLiteral("${KIPRJMOD}/A.kicad_sym"), QStringLiteral("A"));
    if (kind == "table") {
        entry.finalPath = root + "/sym-lib-table";
        entry.tableRowName = "A";
        entry.tableRow = row;
        QVERIFY(Test::writeFile(entry.finalPath,
                                "(sym_lib_table\n  (version 7)\n" + row.toUtf8() + "\n)\n"));
    } else if (kind == "project library") {
        entry.finalPath = root + "/library/A.lplib";
        entry.isDirectory = true;
        entry.mergedElements = {"cmp/1", "dev/2"};
        QVERIFY(Test::writeTree(entry.finalPath,
                                {{"cmp/1/component.lp", "a"}, {"dev/2/device.lp", "a"}}));
    } else {
        entry.finalPath = root + "/A.kicad_sym";
        QVERIFY(Test::writeFile(entry.finalPath, "the run's"));
    }
    entry.newFingerprint = ContentFingerprint::of(entry.finalPath);
    if (since == "added a row")
        QVERIFY(
            Test::writeFile(entry.finalPath, "(sym_lib_table\n  (version 7)\n" + row.toUtf8() +
                                                 "\n  (lib (name \"B\")(type \"KiCad\"))\n)\n"));
    else if (since == "added elements")
        QVERIFY(Test::writeTree(entry.finalPath, {{"dev/3/device.lp", "b"}}));
    else if (since == "removed an element")
        QVERIFY(QDir(entry.finalPath + "/dev/2").removeRecursively());
    else
        QVERIFY(Test::writeFile(entry.finalPath, "another run's"));
    QVERIFY(!ContentFingerprint::holds(entry.finalPath, entry.newFingerprint));

    RecoveryReport report;
    report.inPlace = {entry.finalPath};
    report.byAnother = true;
    report.noteReplacedSince({entry});
    QCOMPARE(report.replacedSince, replaced ? QStringList{entry.finalPath} : QStringList());
    QCOMPARE(report.inPlace, replaced ? QStringList() : QStringList{entry.finalPath});
    const QString notice = report.notice(root);
    QCOMPARE(notice.contains("replaced since"), replaced);
}

void TestTransactionRecovery::whatNamesWaitsForWhatItNames_data()
{
    // What the user did between the kill (nothing of the commit had moved) and the next start,
    // and what the model file, the footprint and the symbol library then hold ("old", "new",
    // "mine", "-" for nothing).
    QTest::addColumn<QString>("userDid");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QStringList>("notice"); // parts of the notice
    QTest::newRow("nothing") << "nothing" << QStringList{"new", "new", "new"}
                             << QStringList{"it was finished at this start"};
    QTest::newRow("edited the footprint")
        << "edited the footprint" << QStringList{"new", "mine", "old"}
        << QStringList{"Left as you had them, because they changed after the interruption: ",
                       "Left as they were, because they name what was not put in place: "};
    QTest::newRow("removed the model")
        << "removed the model" << QStringList{"-", "old", "old"}
        << QStringList{"Removed after the interruption, and left so: ",
                       "Left as they were, because they name what was not put in place: "};
    QTest::newRow("made the footprints read-only")
        << "made the footprints read-only" << QStringList{"new", "old", "old"}
        << QStringList{"this start could finish only part of it", "Not put in place yet (",
                       "Left as they were until then, because they name those: "};
}

// A commit of a model file, a footprint that names it and a symbol library that names the
// footprint, killed before anything moved. The next start puts each in place only while what it
// names holds the run's content: what the user changed or removed leaves what names it as it
// was, named in the notice with where the run's version is kept; what cannot be moved yet
// leaves it waiting, and a later start that can finish it finishes the rest.
void TestTransactionRecovery::whatNamesWaitsForWhatItNames()
{
    QFETCH(QString, userDid);
    // Under root a read-only folder is a read-only mount, in the program's own mount namespace.
    if (userDid == "made the footprints read-only" && ::geteuid() == 0)
        CORVANE_SKIP_WITHOUT_SMALL_FILE_SYSTEMS();
    QFETCH(QStringList, expected);
    QFETCH(QStringList, notice);
    const QString root = QDir::cleanPath(m_root);
    const QString setName = setMadeAt(QDateTime::currentDateTimeUtc(), "5");
    const QString set = QDir(m_backups).filePath(setName);
    const QString beside = root + "/.tmp/corvane-backup-" + setName;
    const QStringList files{"M.3dmodels/a.wrl", "M.pretty/a.kicad_mod", "M.kicad_sym"};
    const CommitRank ranks[] = {CommitRank::Model, CommitRank::Footprint, CommitRank::Symbol};
    QList<TransactionEntry> entries;
    QVERIFY(Test::writeTree(root, {{".tmp/corvane-run-5.lock", "999999\n"}}));
    for (int i = 0; i < files.size(); ++i) {
        const QString &file = files.at(i);
        QVERIFY(Test::writeTree(root, {{file, "old " + file.toUtf8()},
                                       {".tmp/corvane-run-5/" + file, "new " + file.toUtf8()}}));
        TransactionEntry entry{root + '/' + file, set + '/' + CommitPaths::backupName(i, file),
                               root + "/.tmp/corvane-run-5/" + file, false, true};
        entry.rank = ranks[i];
        if (i == 1)
            entry.library = root + "/M.pretty";
        entries.append(entry);
    }
    QVERIFY(leaveInterruptedCommit(set, root, entries, true));
    std::unique_ptr<Test::ReadOnlyFolder> readOnly;
    if (userDid == "edited the footprint")
        QVERIFY(Test::writeFile(root + "/M.pretty/a.kicad_mod", "mine"));
    else if (userDid == "removed the model")
        QVERIFY(QFile::remove(root + "/M.3dmodels/a.wrl"));
    else if (userDid == "made the footprints read-only")
        readOnly = std::make_unique<Test::ReadOnlyFolder>(root + "/M.pretty");
    QVERIFY(!readOnly || readOnly->isReadOnly());
    const auto holds = [&](int i) {
        const QString path = root + '/' + files.at(i);
        if (!QFileInfo::exists(path))
            return QStringLiteral("-");
        const QByteArray content = Test::readFile(path);
        return content.contains("mine")
                   ? QStringLiteral("mine")
                   : QString::fromUtf8(content).section(QLatin1Char(' '), 0, 0);
    };

    QStringList notices;
    TransactionRecovery::recoverTransactions(&notices, RunStop::make());
    QCOMPARE(notices.size(), 1);
    for (const QString &part : notice)
        QVERIFY2(notices.first().contains(part), qPrintable(notices.first()));
    QCOMPARE((QStringList{holds(0), holds(1), holds(2)}), expected);
    // The run's version of what was left as it was is where the notice says.
    // A path may hold blanks (a temporary folder below "My Files", say): it ends where its
    // sentence, bracket or list goes on.
    static const QRegularExpression kept(R"(kept for three days in (/.+?)(?=\)|;|, /|\. |\.$|$))");
    for (auto it = kept.globalMatch(notices.first()); it.hasNext();) {
        QString path = it.next().captured(1);
        // The end of its sentence.
        if (path.endsWith(QLatin1Char('.')))
            path.chop(1);
        QVERIFY2(QFileInfo::exists(path), qPrintable(path));
    }
    if (readOnly) {
        // The commit waits: its journal stays, with the run's versions beside it.
        QVERIFY(QFileInfo::exists(beside + "/journal.json"));
        QVERIFY(!readJson(set + "/manifest.json").value("committed").toBool());
        QVERIFY(QFileInfo::exists(beside + "/waiting_0001_a.kicad_mod"));
        QVERIFY(QFileInfo::exists(beside + "/waiting_0002_M.kicad_sym"));
        // While nothing changes, a later start says nothing.
        notices.clear();
        TransactionRecovery::recoverTransactions(&notices, RunStop::make());
        QVERIFY2(notices.isEmpty(), qPrintable(notices.join('\n')));
        QCOMPARE((QStringList{holds(0), holds(1), holds(2)}), expected);
        // Writable again: the next start finishes the rest.
        QVERIFY(readOnly->release());
        notices.clear();
        QVERIFY(TransactionRecovery::recoverTransactions(&notices, RunStop::make()));
        QCOMPARE(notices.size(), 1);
        QVERIFY2(notices.first().contains("it was finished at this start: "),
                 qPrintable(notices.first()));
        QCOMPARE((QStringList{holds(0), holds(1), holds(2)}), (QStringList{"new", "new", "new"}));
    }
    QVERIFY(!QFileInfo::exists(beside));
    QVERIFY(readJson(set + "/manifest.json").value("committed").toBool());
    QVERIFY(!QFileInfo::exists(root + "/.tmp"));
    notices.clear();
    TransactionRecovery::recoverTransactions(&notices, RunStop::make());
    QVERIFY2(notices.isEmpty(), qPrintable(notices.join('\n')));
}

void TestTransactionRecovery::libraryUnitIsTheRunsWholeOrTheUsers_data()
{
    // How many of the unit's files (the decals, the CAE decals, the part types, in rank order)
    // the killed run had put in place, what the user did then, and what the three files hold
    // after the next start ("old", "new", "mine", "-" for nothing).
    QTest::addColumn<int>("placed");
    QTest::addColumn<QString>("userDid");
    QTest::addColumn<bool>("unitRecorded"); // false: a journal of a version without units
    QTest::addColumn<bool>("exchange");     // false: a file system without an exchange
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QStringList>("notice"); // parts of the notice
    const QString finished = "it was finished at this start";
    const QString changed = "Left as you had them, because they changed after the interruption: ";
    const QString names = "Left as they were, because they name what was not put in place: ";
    const QString withLibrary = "Left as they were before the conversion, to go with the files "
                                "of their library that were left as they were: ";
    QTest::newRow("nothing moved, nothing done")
        << 0 << "nothing" << true << true << QStringList{"new", "new", "new"}
        << QStringList{finished};
    QTest::newRow("nothing moved, the part types edited")
        << 0 << "edited the part types" << true << true << QStringList{"old", "old", "mine"}
        << QStringList{changed, withLibrary};
    QTest::newRow("nothing moved, the decals edited")
        << 0 << "edited the decals" << true << true << QStringList{"mine", "old", "old"}
        << QStringList{changed, names};
    QTest::newRow("decals in place, the part types edited")
        << 1 << "edited the part types" << true << true << QStringList{"old", "old", "mine"}
        << QStringList{changed, withLibrary};
    QTest::newRow("decals in place, the part types edited, no exchange")
        << 1 << "edited the part types" << true << false << QStringList{"old", "old", "mine"}
        << QStringList{changed, withLibrary};
    QTest::newRow("decals and CAE decals in place, the part types edited")
        << 2 << "edited the part types" << true << true << QStringList{"old", "old", "mine"}
        << QStringList{changed, withLibrary};
    QTest::newRow("decals in place, the CAE decals removed")
        << 1 << "removed the CAE decals" << true << true << QStringList{"old", "-", "old"}
        << QStringList{"Removed after the interruption, and left so: ", withLibrary, names};
    // The user worked on the run's library: the rest of it goes in.
    QTest::newRow("decals in place, the new decals edited")
        << 1 << "added a line to the new decals" << true << true
        << QStringList{"mine", "new", "new"} << QStringList{changed, "now hold what it wrote"};
    // What the user put there is no edit of the run's content: the library is the user's.
    QTest::newRow("decals in place, other decals put there")
        << 1 << "edited the decals" << true << true << QStringList{"mine", "old", "old"}
        << QStringList{changed, names};
    QTest::newRow("decals in place, an older copy of the decals put back")
        << 1 << "put back an older copy of the decals" << true << true
        << QStringList{"older", "old", "old"} << QStringList{changed, names};
    QTest::newRow("decals and CAE decals in place, an older copy of the CAE decals put back")
        << 2 << "put back an older copy of the CAE decals" << true << true
        << QStringList{"old", "older", "old"} << QStringList{changed, withLibrary, names};
    QTest::newRow("decals in place, the decals saved before put back")
        << 1 << "put back the decals saved before" << true << true
        << QStringList{"old", "old", "old"} << QStringList{names};
    // The run cannot finish the library: what of it went in goes back.
    QTest::newRow("decals in place, the staging removed")
        << 1 << "removed the staging" << true << true << QStringList{"old", "old", "old"}
        << QStringList{"Could not be finished: ", withLibrary};
    QTest::newRow("decals and CAE decals in place, the staging removed")
        << 2 << "removed the staging" << true << true << QStringList{"old", "old", "old"}
        << QStringList{"Could not be finished: ", withLibrary};
    QTest::newRow("decals in place, the staging removed, no exchange")
        << 1 << "removed the staging" << true << false << QStringList{"old", "old", "old"}
        << QStringList{"Could not be finished: ", withLibrary};
    // A move that fails on the way (the part types' backup path taken by another file) once
    // the decals and CAE decals went in: they go back, and wait with the part types.
    QTest::newRow("nothing moved, the part types' backup path taken")
        << 0 << "took the part types' backup path" << true << true
        << QStringList{"old", "old", "old"}
        << QStringList{"this start could finish only part of it", "Not put in place yet ("};
    // A move that nothing foresaw fails on the way (the part types' staged file lost): what
    // of the library went in goes back.
    QTest::newRow("nothing moved, the part types' staged file lost")
        << 0 << "lost the part types' staged file" << true << true
        << QStringList{"old", "old", "old"} << QStringList{"Could not be finished: ", withLibrary};
    QTest::newRow("decals in place, the part types edited, an older journal")
        << 1 << "edited the part types" << false << true << QStringList{"new", "new", "mine"}
        << QStringList{changed};
}

// A library of three files that name each other and are replaced whole (decals, CAE decals
// that the part types name with the decals), killed in its commit, then changed by the user.
// The next start leaves the library the run's whole or the user's whole: a file the user
// changed before the run put it in place keeps every other file as it was, and one the run
// had put in place goes back to what it held, its run's version kept where the notice says; a
// change to what the run had put in place takes the rest of the run's library with it. A
// journal of a version that recorded no units is finished as it was.
void TestTransactionRecovery::libraryUnitIsTheRunsWholeOrTheUsers()
{
    QFETCH(int, placed);
    QFETCH(QString, userDid);
    QFETCH(bool, unitRecorded);
    QFETCH(bool, exchange);
    QFETCH(QStringList, expected);
    QFETCH(QStringList, notice);
    FileMoves::setExchangeUnavailableForTesting(!exchange);
    const QString root = QDir::cleanPath(m_root);
    const QString setName = setMadeAt(QDateTime::currentDateTimeUtc(), "6");
    const QString set = QDir(m_backups).filePath(setName);
    const QString beside = root + "/.tmp/corvane-backup-" + setName;
    const QStringList files{"M_PADS.d", "M_PADS.c", "M_PADS.p"};
    const CommitRank ranks[] = {CommitRank::Footprint, CommitRank::Symbol, CommitRank::Part};
    QList<TransactionEntry> entries;
    QVERIFY(Test::writeTree(root, {{".tmp/corvane-run-6.lock", "999999\n"}}));
    for (int i = 0; i < files.size(); ++i) {
        const QString &file = files.at(i);
        QVERIFY(Test::writeTree(root, {{file, "old " + file.toUtf8()},
                                       {".tmp/corvane-run-6/" + file, "new " + file.toUtf8()}}));
        TransactionEntry entry{root + '/' + file, set + '/' + CommitPaths::backupName(i, file),
                               root + "/.tmp/corvane-run-6/" + file, false, true};
        entry.rank = ranks[i];
        if (unitRecorded) {
            entry.unit = "4:" + root + "/M";
            entry.newSketch = ContentSketch::of(entry.tempPath);
        }
        entries.append(entry);
    }
    QVERIFY(leaveInterruptedCommit(set, root, entries, true));
    // What the run had put in place: the old content backed up, the new one at the target.
    for (int i = 0; i < placed; ++i) {
        QVERIFY(QFile::rename(entries.at(i).finalPath, entries.at(i).backupPath));
        QVERIFY(QFile::rename(entries.at(i).tempPath, entries.at(i).finalPath));
    }
    if (userDid == "edited the part types")
        QVERIFY(Test::writeFile(root + "/M_PADS.p", "mine"));
    else if (userDid == "edited the decals")
        QVERIFY(Test::writeFile(root + "/M_PADS.d", "mine"));
    else if (userDid == "added a line to the new decals")
        QVERIFY(Test::writeFile(root + "/M_PADS.d", "new M_PADS.d\nmine"));
    else if (userDid == "put back an older copy of the decals")
        QVERIFY(Test::writeFile(root + "/M_PADS.d", "older M_PADS.d"));
    else if (userDid == "put back an older copy of the CAE decals")
        QVERIFY(Test::writeFile(root + "/M_PADS.c", "older M_PADS.c"));
    else if (userDid == "put back the decals saved before")
        QVERIFY(Test::writeFile(root + "/M_PADS.d", "old M_PADS.d"));
    else if (userDid == "removed the staging")
        QVERIFY(QDir(root + "/.tmp/corvane-run-6").removeRecursively());
    else if (userDid == "removed the CAE decals")
        QVERIFY(QFile::remove(root + "/M_PADS.c"));
    else if (userDid == "lost the part types' staged file")
        QVERIFY(QFile::remove(entries.at(2).tempPath));
    else if (userDid == "took the part types' backup path")
        QVERIFY(Test::writeFile(entries.at(2).backupPath, "someone's"));
    const auto holds = [&](int i) {
        const QString path = root + '/' + files.at(i);
        if (!QFileInfo::exists(path))
            return QStringLiteral("-");
        const QByteArray content = Test::readFile(path);
        return content.contains("mine")
                   ? QStringLiteral("mine")
                   : QString::fromUtf8(content).section(QLatin1Char(' '), 0, 0);
    };

    QStringList notices;
    TransactionRecovery::recoverTransactions(&notices, RunStop::make());
    QVERIFY2(notices.size() == 1, qPrintable(notices.join("\n----\n")));
    for (const QString &part : notice)
        QVERIFY2(notices.first().contains(part), qPrintable(notices.first()));
    QCOMPARE((QStringList{holds(0), holds(1), holds(2)}), expected);
    if (userDid == "removed the staging") {
        // Nothing of the run went in: the notice never says that the start finished it, in
        // English nor, said again after a switch, in Chinese.
        const QString place = QDir::toNativeSeparators(root);
        QVERIFY2(notices.first().startsWith("A conversion into " + place +
                                            " was interrupted; this start could not finish it. "
                                            "Could not be finished: "),
                 qPrintable(notices.first()));
        QVERIFY(QCoreApplication::removeTranslator(&m_english));
        const QString chinese = RetranslatableText::retranslated(notices.first()).value_or("");
        QVERIFY(QCoreApplication::installTranslator(&m_english));
        QVERIFY2(chinese.startsWith("转换到 " + place +
                                    " 的过程曾被中断，本次启动无法完成它。无法完成："),
                 qPrintable(chinese));
    }
    // The notice names each file left as it was, and the run's version of it is where it says,
    // whole.
    for (int i = 0; i < files.size(); ++i) {
        if (expected.at(i) != "new")
            QVERIFY2(notices.first().contains(QDir::toNativeSeparators(root + '/' + files.at(i))),
                     qPrintable(notices.first()));
    }
    if (userDid == "took the part types' backup path") {
        // The commit waits, whole: its journal stays; once the path is free, the next start
        // puts the whole library in.
        QVERIFY(QFileInfo::exists(beside + "/journal.json"));
        QVERIFY(!readJson(set + "/manifest.json").value("committed").toBool());
        QVERIFY(QFile::remove(entries.at(2).backupPath));
        notices.clear();
        QVERIFY(TransactionRecovery::recoverTransactions(&notices, RunStop::make()));
        QCOMPARE(notices.size(), 1);
        QVERIFY2(notices.first().contains("it was finished at this start: "),
                 qPrintable(notices.first()));
        expected = QStringList{"new", "new", "new"};
        QCOMPARE((QStringList{holds(0), holds(1), holds(2)}), expected);
    }
    // A path may hold blanks (a temporary folder below "My Files", say): it ends where its
    // sentence, bracket or list goes on.
    static const QRegularExpression kept(R"(kept for three days in (/.+?)(?=\)|;|, /|\. |\.$|$))");
    QStringList runVersions;
    for (auto it = kept.globalMatch(notices.first()); it.hasNext();) {
        QString path = it.next().captured(1);
        if (path.endsWith(QLatin1Char('.')))
            path.chop(1);
        if (path.contains("/run_"))
            runVersions.append(Test::readFile(path));
    }
    for (int i = 0; i < files.size(); ++i) {
        // Nowhere: lost with its staging, or replaced by the user once the run had put it in
        // place.
        const bool lost = (i == 2 && userDid == "lost the part types' staged file") ||
                          (i >= placed && userDid == "removed the staging") ||
                          (i == 0 && userDid == "put back the decals saved before");
        if (!lost && (expected.at(i) == "old" || (expected.at(i) == "mine" && i >= placed)))
            QVERIFY2(runVersions.contains("new " + files.at(i)), qPrintable(notices.first()));
    }
    QVERIFY(!QFileInfo::exists(beside));
    QVERIFY(readJson(set + "/manifest.json").value("committed").toBool());
    notices.clear();
    TransactionRecovery::recoverTransactions(&notices, RunStop::make());
    QVERIFY2(notices.isEmpty(), qPrintable(notices.join('\n')));
    QCOMPARE((QStringList{holds(0), holds(1), holds(2)}), expected);
}

void TestTransactionRecovery::unitFolderIsJudgedByWhatItHolds_data()
{
    // What the user did to the decal folder the killed run had put in place, and what the
    // folder, the CAE decals and the part types hold after the next start.
    QTest::addColumn<QString>("userDid");
    QTest::addColumn<bool>("large");          // a library of 200 decals the run added one to
    QTest::addColumn<bool>("earlierJournal"); // the journal of an earlier version
    QTest::addColumn<QStringList>("expected");
    for (const bool large : {false, true}) {
        const char *library = large ? "200 decals, one added" : "other decals";
        QTest::addRow("%s: put back the copy saved before the run", library)
            << "restored" << large << false << QStringList{"old", "old", "old"};
        QTest::addRow("%s: put back an older copy", library)
            << "older" << large << false << QStringList{"older", "old", "old"};
        QTest::addRow("%s: a decal of the run's edited", library)
            << "edited" << large << false << QStringList{"edited", "new", "new"};
        QTest::addRow("%s: the run's decals touched", library)
            << "touched" << large << false << QStringList{"new", "new", "new"};
    }
    QTest::addRow("other decals: a decal of the run's edited, a journal of an earlier version")
        << "edited" << false << true << QStringList{"edited", "new", "new"};
    QTest::addRow("other decals: put back the copy saved before, a journal of an earlier version")
        << "restored" << false << true << QStringList{"old", "old", "old"};
}

// The decal folder of a library unit, which the run described by when it was seen (what it
// replaced) and by its entries' identities (what it wrote), as it does where no one can set a
// change time: the user's copy of it is another tree by those descriptions. The next start
// tells what the user put there by what it holds: a copy of the folder saved before the run,
// or an older one, keeps the whole library as it was before the run; an edit of the run's
// decals (or the run's decals, touched) takes the rest of the run's library.
void TestTransactionRecovery::unitFolderIsJudgedByWhatItHolds()
{
    QFETCH(QString, userDid);
    QFETCH(bool, large);
    QFETCH(bool, earlierJournal);
    QFETCH(QStringList, expected);
    const QString root = QDir::cleanPath(m_root);
    if (!FileSystemClock::keepsChangeTimesAt(root))
        QSKIP("the test's folder is on a file system whose change times can be set");
    const QString setName = setMadeAt(QDateTime::currentDateTimeUtc(), "7");
    const QString set = QDir(m_backups).filePath(setName);
    const QString staging = root + "/.tmp/corvane-run-7";
    QMap<QString, QByteArray> before{{"a.d", "old a\nline\n"}, {"b.d", "old b\nline\n"}};
    QMap<QString, QByteArray> older{{"a.d", "older a\nline\n"}};
    QMap<QString, QByteArray> runs{{"c.d", "new c\nline\n"}, {"d.d", "new d\nline\n"}};
    if (large) {
        // The run wrote the library again with one decal more: all but that one are the same.
        before.clear();
        older.clear();
        for (int i = 0; i < 200; ++i) {
            const QByteArray decal = "DECAL D" + QByteArray::number(i) + "\nLINE 0 0 10 10\n";
            before.insert(QString::asprintf("p%03d.d", i), decal);
            if (i < 100)
                older.insert(QString::asprintf("p%03d.d", i), decal);
        }
        runs = before;
        runs.insert("c.d", "new c\nline\n");
    }
    QVERIFY(Test::writeTree(root + "/M_PADS", before));
    QVERIFY(Test::writeTree(staging + "/M_PADS", runs));
    QVERIFY(Test::writeTree(root, {{".tmp/corvane-run-7.lock", "999999\n"},
                                   {"M_PADS.c", "old M_PADS.c"},
                                   {"M_PADS.p", "old M_PADS.p"},
                                   {".tmp/corvane-run-7/M_PADS.c", "new M_PADS.c"},
                                   {".tmp/corvane-run-7/M_PADS.p", "new M_PADS.p"}}));
    const QStringList files{"M_PADS", "M_PADS.c", "M_PADS.p"};
    const CommitRank ranks[] = {CommitRank::Footprint, CommitRank::Symbol, CommitRank::Part};
    QList<TransactionEntry> entries;
    for (int i = 0; i < files.size(); ++i) {
        TransactionEntry entry{root + '/' + files.at(i),
                               set + '/' + CommitPaths::backupName(i, files.at(i)),
                               staging + '/' + files.at(i), i == 0, true};
        entry.rank = ranks[i];
        entry.unit = "4:" + root + "/M";
        // As the commit describes what the run's content gained and lost against what it
        // replaces (an earlier version: the run's content alone).
        entry.newSketch = earlierJournal
                              ? ContentSketch::of(entry.tempPath)
                              : ContentSketch::differences(entry.tempPath, entry.finalPath);
        if (i == 0) {
            // As the commit describes a folder that moves by renames.
            entry.oldFingerprint =
                ContentFingerprint::asOfNow(entry.finalPath, staging + ".lock", RunStop::make());
            entry.newFingerprint = ContentFingerprint::identityOf(entry.tempPath);
            QVERIFY(entry.oldFingerprint.startsWith("since:"));
        }
        entries.append(entry);
    }
    QVERIFY(leaveInterruptedCommit(set, root, entries, true));
    // The run put the decal folder in place.
    QVERIFY(QDir().mkpath(set));
    QVERIFY(QFile::rename(entries.at(0).finalPath, entries.at(0).backupPath));
    QVERIFY(QFile::rename(entries.at(0).tempPath, entries.at(0).finalPath));
    const QString decals = root + "/M_PADS";
    QMap<QString, QByteArray> users = runs;
    if (userDid == "restored" || userDid == "older") {
        users = userDid == "restored" ? before : older;
        QVERIFY(QDir(decals).removeRecursively());
        QVERIFY(Test::writeTree(decals, users));
    } else if (userDid == "edited") {
        users["c.d"] = "new c\nline\nmine\n";
        QVERIFY(Test::writeFile(decals + "/c.d", users.value("c.d")));
    } else {
        // Touched once the file system's clock has moved past what the run wrote: the same
        // bytes, written later, make another tree by its entries' identities.
        for (auto it = runs.cbegin(); it != runs.cend(); ++it)
            QTRY_VERIFY(Test::changeTimeHasPassed(decals + '/' + it.key()));
        for (auto it = runs.cbegin(); it != runs.cend(); ++it)
            QVERIFY(Test::writeFile(decals + '/' + it.key(), it.value()));
        QVERIFY(!ContentFingerprint::holds(decals, entries.at(0).newFingerprint));
    }

    QStringList notices;
    TransactionRecovery::recoverTransactions(&notices, RunStop::make());
    QCOMPARE(notices.size(), 1);
    // The user's folder is as the user left it.
    QCOMPARE(snapshotTree(decals), users);
    const QString decalsHold = users == before  ? QStringLiteral("old")
                               : users == older ? QStringLiteral("older")
                               : users == runs  ? QStringLiteral("new")
                                                : QStringLiteral("edited");
    const auto holds = [&](const QString &file) {
        return QString::fromUtf8(Test::readFile(root + '/' + file)).section(QLatin1Char(' '), 0, 0);
    };
    QCOMPARE((QStringList{decalsHold, holds("M_PADS.c"), holds("M_PADS.p")}), expected);
    if (expected.at(1) == "old") {
        // The run's versions of the files left as they were are kept where the notice says.
        QVERIFY2(notices.first().contains(QDir::toNativeSeparators(root + "/M_PADS.p")),
                 qPrintable(notices.first()));
        QVERIFY(QFileInfo::exists(set + "/run_0002_M_PADS.p"));
    }
    notices.clear();
    TransactionRecovery::recoverTransactions(&notices, RunStop::make());
    QVERIFY2(notices.isEmpty(), qPrintable(notices.join('\n')));
}

void TestTransactionRecovery::stagingGoneBeforeTheStart_data()
{
    // How far the run came: whether its journal beside the output was written, and how many
    // of its entries (a new model file, a new footprint that names it, the symbol library it
    // replaces, in the order it moves them) it had moved. Then its staging went (the user's
    // `rm -rf`, or another run's clean-up); with "userRemovedModel", the model file it had put
    // in place went too.
    QTest::addColumn<bool>("journal");
    QTest::addColumn<int>("moved");
    QTest::addColumn<bool>("userRemovedModel");
    // The backups went with the staging: kept beside the output (the backups folder on another
    // file system), they were in the ".tmp" the user removed.
    QTest::addColumn<bool>("backupsGone");
    QTest::addColumn<QStringList>("expected"); // what the three paths hold afterwards
    // Parts of the notice, "%1" the output and "%set" the backup set; empty: none.
    QTest::addColumn<QStringList>("notice");
    QTest::addColumn<QStringList>("never"); // what the notice never says

    const QStringList neverClaimed{"Removed after the interruption", "Left as",
                                   "it was finished at this start"};
    const QString stagingGone = "The conversion's versions of those are no longer where it "
                                "staged them, in %1/.tmp/corvane-run-6";
    QTest::newRow("before its journal")
        << false << 0 << false << false << QStringList{"-", "-", "old"} << QStringList()
        << QStringList();
    QTest::newRow("its journal written, nothing moved")
        << true << 0 << false << false << QStringList{"-", "-", "old"} << QStringList()
        << QStringList();
    QTest::newRow("the model moved")
        << true << 1 << false << false << QStringList{"new", "-", "old"}
        << QStringList{"was interrupted; this start could finish only part of it",
                       "M.3dmodels (1 path) hold what it wrote",
                       "Could not be finished: %1/M.pretty/a.kicad_mod; %1/M.kicad_sym",
                       stagingGone}
        << neverClaimed;
    QTest::newRow("the model moved, its journal gone")
        << false << 1 << false << false << QStringList{"new", "-", "old"}
        << QStringList{"was interrupted; this start could finish only part of it",
                       "M.3dmodels (1 path) hold what it wrote",
                       "Could not be finished: %1/M.pretty/a.kicad_mod; %1/M.kicad_sym",
                       stagingGone}
        << neverClaimed;
    // The symbol library's backup shows that the run moved what comes before it too. Where
    // its previous content is kept is said, as the run would have said it.
    QTest::newRow("everything moved, then the user removed the model")
        << true << 3 << true << false << QStringList{"-", "new", "new"}
        << QStringList{"was interrupted",
                       "Removed after the interruption, and left so: %1/M.3dmodels/a.wrl",
                       "What they held before is kept for three days in %set/0002_M.kicad_sym"}
        << QStringList{"Could not be finished", "Left as", "is gone"};
    // Its previous content is nowhere: the notice says so, and where its only copy was.
    QTest::newRow("everything moved, the backups gone with the staging")
        << true << 3 << false << true << QStringList{"new", "new", "new"}
        << QStringList{"was interrupted", "hold what it wrote",
                       "What these held before the conversion is gone, and cannot be put back: "
                       "%1/M.kicad_sym (its only copy was in %set/0002_M.kicad_sym)"}
        << QStringList{"Could not be finished", "Left as", "kept for three days"};
}

// A run's staging goes before the next start (removed by the user, or by another run's
// clean-up of dead runs' staging). A notice names only what the run moved, or could not
// finish once it had moved something: a path it never moved is never said to have been
// removed or left as it was, and a run that moved nothing gets no notice at all.
void TestTransactionRecovery::stagingGoneBeforeTheStart()
{
    QFETCH(bool, journal);
    QFETCH(int, moved);
    QFETCH(bool, userRemovedModel);
    QFETCH(bool, backupsGone);
    QFETCH(QStringList, expected);
    QFETCH(QStringList, notice);
    QFETCH(QStringList, never);
    const QString root = QDir::cleanPath(m_root);
    const QString setName = setMadeAt(QDateTime::currentDateTimeUtc(), "6");
    const QString set = QDir(m_backups).filePath(setName);
    const QString staging = root + "/.tmp/corvane-run-6";
    const QStringList files{"M.3dmodels/a.wrl", "M.pretty/a.kicad_mod", "M.kicad_sym"};
    const CommitRank ranks[] = {CommitRank::Model, CommitRank::Footprint, CommitRank::Symbol};
    QVERIFY(Test::writeTree(
        root, {{"M.kicad_sym", "old M.kicad_sym"}, {".tmp/corvane-run-6.lock", "999999\n"}}));
    QList<TransactionEntry> entries;
    for (int i = 0; i < files.size(); ++i) {
        const QString &file = files.at(i);
        QVERIFY(Test::writeTree(staging, {{file, "new " + file.toUtf8()}}));
        TransactionEntry entry{root + '/' + file, set + '/' + CommitPaths::backupName(i, file),
                               staging + '/' + file, false, file == "M.kicad_sym"};
        entry.rank = ranks[i];
        entries.append(entry);
    }
    QVERIFY(leaveInterruptedCommit(set, root, entries, journal));
    // What the run moved, as its commit moves it.
    for (int i = 0; i < moved; ++i) {
        const TransactionEntry &entry = entries.at(i);
        QVERIFY(QDir().mkpath(QFileInfo(entry.finalPath).path()));
        if (entry.existedBefore)
            QVERIFY(QFile::rename(entry.finalPath, entry.backupPath));
        QVERIFY(QFile::rename(entry.tempPath, entry.finalPath));
    }
    QVERIFY(QDir(staging).removeRecursively());
    QVERIFY(QFile::remove(staging + ".lock"));
    if (userRemovedModel)
        QVERIFY(QFile::remove(root + "/M.3dmodels/a.wrl"));
    if (backupsGone)
        QVERIFY(QFile::remove(entries.at(2).backupPath));
    const auto holds = [&](int i) {
        const QString path = root + '/' + files.at(i);
        return QFileInfo::exists(path)
                   ? QString::fromUtf8(Test::readFile(path)).section(QLatin1Char(' '), 0, 0)
                   : QStringLiteral("-");
    };

    QStringList notices;
    TransactionRecovery::recoverTransactions(&notices, RunStop::make());
    QCOMPARE((QStringList{holds(0), holds(1), holds(2)}), expected);
    if (notice.isEmpty()) {
        QVERIFY2(notices.isEmpty(), qPrintable(notices.join('\n')));
        // It changed nothing: its set goes with the rest of it.
        if (!journal)
            QVERIFY(!QFileInfo::exists(set));
    } else {
        QCOMPARE(notices.size(), 1);
        for (const QString &part : notice)
            QVERIFY2(notices.first().contains(QString(part)
                                                  .replace("%set", QDir::toNativeSeparators(set))
                                                  .arg(QDir::toNativeSeparators(root))),
                     qPrintable(notices.first()));
        for (const QString &part : never)
            QVERIFY2(!notices.first().contains(part), qPrintable(notices.first()));
    }
    if (backupsGone) {
        // Said again in Chinese, after a switch: the same facts.
        QVERIFY(QCoreApplication::removeTranslator(&m_english));
        const QString chinese = RetranslatableText::retranslated(notices.first()).value_or("");
        QVERIFY(QCoreApplication::installTranslator(&m_english));
        QVERIFY2(chinese.contains("。以下路径在转换之前的内容已不存在，无法恢复：" +
                                  QDir::toNativeSeparators(root + "/M.kicad_sym") +
                                  "（它唯一的副本曾位于 " +
                                  QDir::toNativeSeparators(entries.at(2).backupPath) + "）"),
                 qPrintable(chinese));
    }
    // The symbol library's previous content is kept while the run's is in place.
    if (moved == 3 && !backupsGone)
        QCOMPARE(Test::readFile(entries.at(2).backupPath), QByteArray("old M.kicad_sym"));
    QVERIFY(!QFileInfo::exists(root + "/.tmp"));
    // Nothing is left to say.
    notices.clear();
    TransactionRecovery::recoverTransactions(&notices, RunStop::make());
    QVERIFY2(notices.isEmpty(), qPrintable(notices.join('\n')));
}

// A run is killed in its commit, and its output folder is moved away (its journal with it). The
// start of its account leaves the commit alone and says nothing, also once a folder is made at
// the old place again; the next conversion into the moved folder finishes it there, and its
// notice names that place and not the old one. Then the set is finished.
void TestTransactionRecovery::folderGoneIsLeftToItsJournal()
{
    const QString root = QDir::cleanPath(m_root);
    const QString moved = QDir::cleanPath(m_dir->path() + "/moved");
    const QString set = QDir(m_backups).filePath(setMadeAt(QDateTime::currentDateTimeUtc(), "7"));
    QVERIFY(Test::writeTree(root, {{"Lib.kicad_sym", "old"},
                                   {".tmp/corvane-run-7/Lib.kicad_sym", "new"},
                                   {".tmp/corvane-run-7.lock", "999999\n"}}));
    QVERIFY(leaveInterruptedCommit(set, root,
                                   {{root + "/Lib.kicad_sym", set + "/0000_Lib.kicad_sym",
                                     root + "/.tmp/corvane-run-7/Lib.kicad_sym", false, true}},
                                   true));
    QVERIFY(QDir().rename(root, moved));

    QStringList notices;
    TransactionRecovery::recoverTransactions(&notices, RunStop::make());
    QVERIFY2(notices.isEmpty(), qPrintable(notices.join('\n')));
    QVERIFY(readJson(set + "/manifest.json").value("outputGone").toBool());
    QVERIFY(!readJson(set + "/manifest.json").value("committed").toBool());
    // A folder made at the old place again is not the one the commit was into.
    QVERIFY(Test::writeTree(root, {{"Lib.kicad_sym", "another library"}}));
    TransactionRecovery::recoverTransactions(&notices, RunStop::make());
    QVERIFY2(notices.isEmpty(), qPrintable(notices.join('\n')));
    QCOMPARE(Test::readFile(root + "/Lib.kicad_sym"), QByteArray("another library"));

    QVERIFY(TransactionRecovery::recoverOutputFolder(moved, &notices, RunStop::make()));
    QCOMPARE(notices.size(), 1);
    QVERIFY2(notices.first().contains("A conversion into " + QDir::toNativeSeparators(moved) +
                                      " was interrupted; it was finished"),
             qPrintable(notices.first()));
    QVERIFY2(!notices.first().contains(QDir::toNativeSeparators(root) + '/') &&
                 !notices.first().contains(QDir::toNativeSeparators(root) + ' '),
             qPrintable(notices.first()));
    QCOMPARE(Test::readFile(moved + "/Lib.kicad_sym"), QByteArray("new"));
    QCOMPARE(Test::readFile(set + "/0000_Lib.kicad_sym"), QByteArray("old"));
    QVERIFY(!QFileInfo::exists(moved + "/.tmp"));
    QVERIFY(readJson(set + "/manifest.json").value("committed").toBool());
    notices.clear();
    TransactionRecovery::recoverTransactions(&notices, RunStop::make());
    QVERIFY2(notices.isEmpty(), qPrintable(notices.join('\n')));
    QCOMPARE(Test::readFile(root + "/Lib.kicad_sym"), QByteArray("another library"));
}

void TestTransactionRecovery::linkedTableIsLeftToTheUserAndTheRestGoesIn_data()
{
    QTest::addColumn<bool>("rowThere"); // the table the link leads to holds the run's row
    QTest::addRow("a table without the row") << false;
    QTest::addRow("the table the run had put in place") << true;
}

// A killed commit into a KiCad project: a new symbol library and the project's symbol table,
// which the user has made a link since. The start puts the library in, never writes through or
// over the link, and says once which library to add to the table by hand, unless the table it
// leads to holds the row already. The commit is over: nothing of it is left.
void TestTransactionRecovery::linkedTableIsLeftToTheUserAndTheRestGoesIn()
{
    QFETCH(bool, rowThere);
    const QString root = QDir::cleanPath(m_root);
    const QString set = QDir(m_backups).filePath(setMadeAt(QDateTime::currentDateTimeUtc(), "7"));
    const QString table = root + "/sym-lib-table";
    const QString row =
        KiCadLibraryTableManager::buildLibraryRow("A", "${KIPRJMOD}/A.kicad_sym", "A");
    const QByteArray old = "(sym_lib_table\n  (version 7)\n)\n";
    const QByteArray staged = "(sym_lib_table\n  (version 7)\n" + row.toUtf8() + "\n)\n";
    QVERIFY(Test::writeTree(root, {{"proj.kicad_pro", "{}\n"},
                                   {"sym-lib-table", old},
                                   {".tmp/corvane-run-7/A.kicad_sym", "symbols"},
                                   {".tmp/corvane-run-7/sym-lib-table", staged}}));
    TransactionEntry symbols{root + "/A.kicad_sym", set + "/0000_A.kicad_sym",
                             root + "/.tmp/corvane-run-7/A.kicad_sym", false, false};
    symbols.rank = CommitRank::Symbol;
    TransactionEntry listing{table, set + "/0001_sym-lib-table",
                             root + "/.tmp/corvane-run-7/sym-lib-table", false, true};
    listing.tableRowName = "A";
    listing.tableRow = row;
    QVERIFY(leaveInterruptedCommit(set, root, {symbols, listing}, true));
    // The user's link, to a file beside the table.
    QVERIFY(QFile::rename(table, table + ".mine"));
    if (rowThere)
        QVERIFY(Test::writeTree(root, {{"sym-lib-table.mine", staged}}));
    QVERIFY(QFile::link("sym-lib-table.mine", table));
    const QByteArray linked = Test::readFile(table + ".mine");

    QStringList notices;
    if (!rowThere)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("it is a link"));
    QVERIFY(TransactionRecovery::recoverTransactions(&notices, RunStop::make()));
    QCOMPARE(Test::readFile(root + "/A.kicad_sym"), QByteArray("symbols"));
    QVERIFY(QFileInfo(table).isSymLink());
    QCOMPARE(Test::readFile(table + ".mine"), linked);
    const QString byHand = "The library table " + QDir::toNativeSeparators(table) +
                           " was left unchanged: it is a link. Add the library \"A\" to it by "
                           "hand.";
    QCOMPARE(notices.size(), rowThere ? 1 : 2);
    QVERIFY2(notices.first().startsWith("A conversion into " + QDir::toNativeSeparators(root) +
                                        " was interrupted; it was finished"),
             qPrintable(notices.first()));
    QVERIFY2(!rowThere || !notices.first().contains("sym-lib-table"), qPrintable(notices.first()));
    if (!rowThere)
        QCOMPARE(notices.at(1), byHand);
    QVERIFY(!QFileInfo::exists(symbols.tempPath) && !QFileInfo::exists(listing.tempPath));
    QVERIFY(!QFileInfo::exists(CommitPaths::besideFolder(root, set) + "/journal.json"));
    notices.clear();
    QVERIFY(TransactionRecovery::recoverTransactions(&notices, RunStop::make()));
    QVERIFY2(notices.isEmpty(), qPrintable(notices.join('\n')));
}

void TestTransactionRecovery::refusedCommitKeepsItsRecordAndStaging_data()
{
    QTest::addColumn<bool>("firstInPlace"); // the run had put its first path in place
    QTest::addRow("nothing moved") << false;
    QTest::addRow("the first path in place") << true;
}

// A killed commit with a path a commit into its folder may not have (beside the output, as a
// journal changed by hand names it) is refused whole: nothing is written. Its record and what
// it staged stay for a later start, or for the user to remove, also through a conversion into
// the folder, which removes dead runs' staging; the refusal is said once, saying nothing of it
// was changed only where the run had moved nothing.
void TestTransactionRecovery::refusedCommitKeepsItsRecordAndStaging()
{
    QFETCH(bool, firstInPlace);
    const QString root = QDir::cleanPath(m_root);
    const QString set = QDir(m_backups).filePath(setMadeAt(QDateTime::currentDateTimeUtc(), "8"));
    const QString staging = root + "/.tmp/corvane-run-8";
    QVERIFY(Test::writeTree(root, {{".tmp/corvane-run-8/Lib", "library"},
                                   {".tmp/corvane-run-8/victim", "staged"},
                                   {".tmp/corvane-run-8.lock", ""}}));
    QVERIFY(Test::writeTree(m_dir->path(), {{"victim", "precious"}}));
    TransactionEntry library{root + "/Lib", set + "/0000_Lib", staging + "/Lib", false, false};
    library.rank = CommitRank::Footprint;
    TransactionEntry outside{m_dir->path() + "/victim", set + "/0001_victim", staging + "/victim",
                             false, true};
    outside.newFingerprint = ContentFingerprint::of(staging + "/victim");
    outside.oldFingerprint = ContentFingerprint::of(m_dir->path() + "/victim");
    QVERIFY(leaveInterruptedCommit(set, root, {library, outside}, true));
    if (firstInPlace)
        QVERIFY(QFile::rename(staging + "/Lib", root + "/Lib"));
    const auto paths = [&] {
        auto tree = snapshotTree(m_dir->path());
        for (const QString &record :
             {QString("backups/" + QFileInfo(set).fileName() + "/manifest.json"),
              QString("out/.tmp/" + QFileInfo(CommitPaths::besideFolder(root, set)).fileName() +
                      "/journal.json"),
              QString("backups/.finished-sets"), QString("backups/.boots")})
            tree.remove(record);
        return tree;
    };
    const auto before = paths();

    QStringList notices;
    QVERIFY(!TransactionRecovery::recoverTransactions(&notices, RunStop::make()));
    QCOMPARE(paths(), before);
    QCOMPARE(notices.size(), 1);
    QVERIFY2(notices.first().contains("could not be finished") &&
                 notices.first().contains(firstInPlace ? "what it had put in place stays as it is"
                                                       : "nothing of it was changed") &&
                 notices.first().contains("until a later start can finish it or you remove them"),
             qPrintable(notices.first()));
    const QString journal = CommitPaths::besideFolder(root, set) + "/journal.json";
    QVERIFY2(notices.first().contains(QDir::toNativeSeparators(journal)),
             qPrintable(notices.first()));
    // Neither a later start nor a conversion into the folder says it again or removes it.
    notices.clear();
    QVERIFY(!TransactionRecovery::recoverTransactions(&notices, RunStop::make()));
    QVERIFY(!TransactionRecovery::recoverOutputFolder(root, &notices, RunStop::make()));
    QVERIFY2(notices.isEmpty(), qPrintable(notices.join('\n')));
    QCOMPARE(paths(), before);
    QVERIFY(QFileInfo::exists(journal));
    QVERIFY(!readJson(journal).value("committed").toBool());
    QVERIFY(!readJson(set + "/manifest.json").value("committed").toBool());
}

CORVANE_TEST_GUILESS_MAIN(TestTransactionRecovery)

#include "tst_TransactionRecovery.moc"
