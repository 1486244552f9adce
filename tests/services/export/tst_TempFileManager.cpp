/*
 * Exercises the export staging area against a real folder tree: temp paths are handed out below
 * ".tmp" of the output root, filled, and then either moved to their final names by a commit or
 * deleted by a rollback. The checks read the disk, comparing file contents and whether ".tmp" is
 * still there, together with what the manager returns. The roots are set up before each test and
 * the commit hooks reset after it, so the tests don't depend on their order. Two tests need more
 * than one manager on a root, because the managers share ".tmp" but not the folders they stage in.
 */
#include "export/core/ExportMessageText.h"
#include "services/export/TempFileManager.h"
#include "services/export/commit/BackupSetOrder.h"
#include "services/export/commit/CommitCheckpoints.h"
#include "services/export/commit/CommitLock.h"
#include "services/export/commit/CommitPaths.h"
#include "services/export/commit/ContentFingerprint.h"
#include "services/export/commit/FileMoves.h"
#include "services/export/commit/TransactionJournal.h"
#include "services/export/commit/TransactionRecovery.h"
#include "support/CacheTestSupport.h"
#include "support/ChildProcess.h"
#include "support/CommitFixture.h"
#include "support/ExportTestSupport.h"
#include "support/LanguageWords.h"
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
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>

#include <atomic>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

using namespace Corvane;
using Corvane::Test::snapshotTree;

// The fixture base supplies the output root and the path helpers used unqualified below. QObject
// has to stay the first base, because moc takes the first one as the parent for the meta-object.
class TestTempFileManager : public QObject, public Test::CommitFixture
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void emptyOutputRootGivesNoPaths();
    void tempDirCountsAndSharing();
    void tempPathsAreUniqueOrFixed();
    void rollbackCountsAndForgets();
    void rollbackWaitsForACommitAndRefusesLaterOnes();
    void missingTempPathFailsBeforeMoving();
    void managersNeverShareStaging();
    void stagingInUseIsToldInTheLanguage_data();
    void stagingInUseIsToldInTheLanguage();
    void onlyDeadRunsStagingIsRemoved();
};

// A check that fails here makes Qt Test skip the test function, so no test runs without its roots.
void TestTempFileManager::init()
{
    QVERIFY(setUpRoots());
}

// Qt Test calls this after a failed test as well. That matters because the checkpoint callback of
// the threaded test captures locals by reference and must not be called once that test has
// returned.
void TestTempFileManager::cleanup()
{
    resetCommitHooks();
}

void TestTempFileManager::emptyOutputRootGivesNoPaths()
{
    TempFileManager manager;
    // One ignoreMessage swallows one matching message, and the test fails if that message never
    // comes. It is therefore set again before each call, which also proves that each call warns.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("tempDir is empty"));
    QVERIFY(manager.createTempPath("C1", ".step").isEmpty());
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("tempDir is empty"));
    QVERIFY(manager.createSymbolTempPath("Lib", ".kicad_sym").isEmpty());
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("tempDir is empty"));
    QVERIFY(manager.createTempDirectoryPath("Lib.pretty").isEmpty());
}

// The first manager sits on the heap so that it can be destroyed while the second still uses the
// root.
void TestTempFileManager::tempDirCountsAndSharing()
{
    auto first = std::make_unique<TempFileManager>();
    TempFileManager second;
    first->setOutputPath(m_root);
    // Naming the same root again must not hold the folder any longer: ".tmp" still has to vanish
    // at the end, when the second manager lets go.
    first->setOutputPath(m_root);
    second.setOutputPath(m_root);
    const QString staged = stagedFile(*first, "a", "x");
    QVERIFY(!staged.isEmpty());
    QVERIFY(first->commitFile(staged, path("a")));
    // Shared with the second manager: stays although empty.
    QVERIFY(QFileInfo(path(".tmp")).isDir());
    first->rollback();
    QVERIFY(QFileInfo(path(".tmp")).isDir());
    // The rollback has already ended this manager's use of the folder. Destroying it afterwards
    // must not take ".tmp" away from the second manager.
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
    // File paths differ even for the same name and suffix, so two callers never write into one
    // temp file. Directory paths, checked next, repeat for the same name, so that separate calls
    // can fill one folder.
    QVERIFY(manager.createTempPath("C1", ".wrl") != manager.createTempPath("C1", ".wrl"));
    QCOMPARE(manager.createTempDirectoryPath("Lib.pretty"),
             manager.createTempDirectoryPath("Lib.pretty"));
    QVERIFY(manager.createTempDirectoryPath("Lib.pretty").startsWith(path(".tmp")));
}

void TestTempFileManager::rollbackCountsAndForgets()
{
    TempFileManager manager;
    manager.setOutputPath(m_root);
    QCOMPARE(manager.rollback(), 0);

    const QString gone = stagedFile(manager, "gone", "1");
    const QString folder = manager.createTempDirectoryPath("Lib.pretty");
    // The nested folder shows that a tracked directory is deleted with its contents, not only when
    // it is empty.
    QVERIFY(QDir().mkpath(folder + "/sub"));
    QVERIFY(QFile::remove(gone)); // someone else removed it: counts as deleted
    // This file lies directly in ".tmp", not under a path the manager handed out, so the manager
    // learns of it only through trackTempPath.
    const QString companion = path(".tmp/Lib.p");
    QVERIFY(Test::writeFile(companion, "p"));
    manager.trackTempPath(companion);
    QVERIFY(manager.commitAll({{companion, path("Lib.p"), false}}));
    // The count is 2: the file already gone and the folder. The companion was committed, which
    // ended its tracking, so it is neither counted nor deleted.
    QCOMPARE(manager.rollback(), 2);
    QVERIFY(!QFileInfo::exists(folder));
    QCOMPARE(Test::readFile(path("Lib.p")), QByteArray("p")); // committed: left alone
    QVERIFY(!QFileInfo::exists(path(".tmp")));
}

void TestTempFileManager::rollbackWaitsForACommitAndRefusesLaterOnes()
{
    QVERIFY(Test::writeFile(path("a.wrl"), "old a"));
    QVERIFY(Test::writeFile(path("b.wrl"), "old b"));
    TempFileManager manager;
    manager.setOutputPath(m_root);
    // Taken before anything is staged, as a worker would do at its start. The rollback below moves
    // the manager on to another generation, which makes this value outdated.
    const quint64 generation = manager.generation();
    const QString stagedA = stagedFile(manager, "a", "new a");
    const QString stagedB = stagedFile(manager, "b", "new b");
    QVERIFY(!stagedA.isEmpty() && !stagedB.isEmpty());

    // A commit on another thread, stopped once its old file is in the backup: the rollback
    // asked for meanwhile waits for it, so the file ends new, never missing.
    std::atomic<bool> held{false};
    QSemaphore gate;
    // The callback runs on the committing thread while this thread polls the flag, hence the
    // atomic. The exchange lets only the first arrival wait, and the timeout of 60 seconds ends
    // the wait if the gate is never opened.
    CommitCheckpoints::setForTesting([&](const QString &point) {
        if (point == QLatin1String("backed-up") && !held.exchange(true))
            gate.tryAcquire(1, 60000);
    });
    // A plain bool is enough here, because it is read only after join, which orders the write
    // before the read.
    bool committed = false;
    std::thread committer([&] {
        committed = manager.commitAll({CommitEntry{stagedA, path("a.wrl"), false}}, generation);
    });
    QTRY_VERIFY_WITH_TIMEOUT(held, 60000);
    // The new file took the old one's place in one step.
    QCOMPARE(Test::readFile(path("a.wrl")), QByteArray("new a"));
    // The rollback blocks this thread until the commit ends, so another thread has to open the
    // gate. The 100 ms give the rollback time to start waiting first.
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
    // The rollback removed the staging folder too, so it is made again to stand for a worker that
    // writes after the rollback.
    QVERIFY(QDir().mkpath(QFileInfo(stagedB).absolutePath()));
    QVERIFY(Test::writeFile(stagedB, "late b"));
    QVERIFY(!manager.commitAll({CommitEntry{stagedB, path("b.wrl"), false}}, generation));
    QCOMPARE(Test::readFile(path("b.wrl")), QByteArray("old b"));
    // The refused commit leaves the late file where it was, so removing it here succeeds.
    QVERIFY(QFile::remove(stagedB));
    // A commit of the next generation goes through.
    const QString stagedC = stagedFile(manager, "b", "next b");
    QVERIFY(manager.commitAll({CommitEntry{stagedC, path("b.wrl"), false}}, manager.generation()));
    QCOMPARE(Test::readFile(path("b.wrl")), QByteArray("next b"));
}

void TestTempFileManager::missingTempPathFailsBeforeMoving()
{
    QVERIFY(Test::writeFile(path("one"), "old"));
    TempFileManager manager;
    manager.setOutputPath(m_root);
    const QString present = stagedFile(manager, "one", "new");
    const QString missing = manager.createTempPath("C2", ".bin");
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Temp path does not exist"));
    // The entry that exists comes first in the list. A commit that checked each entry only when
    // its turn came would already have replaced "one" before finding the second missing.
    QVERIFY(!manager.commitAll({{present, path("one"), false}, {missing, path("two"), false}}));
    QCOMPARE(Test::readFile(path("one")), QByteArray("old"));
    QVERIFY(!QFileInfo::exists(path("two")));
    manager.rollback();
    QVERIFY(!QFileInfo::exists(present)); // still tracked, so rolled back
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
    // The separator is part of the prefix, so a sibling folder whose name merely begins the same
    // way would not pass.
    QVERIFY(a.startsWith(first->tempDirectoryPath() + QDir::separator()));
    first->rollback();
    first.reset();
    QVERIFY(!QFileInfo::exists(a));
    QCOMPARE(Test::readFile(b), QByteArray("second"));
    QVERIFY(second.commitFile(b, path("Lib.kicad_sym")));
    QCOMPARE(Test::readFile(path("Lib.kicad_sym")), QByteArray("second"));
    // No rollback of the second manager is needed: the first is gone and nothing is staged any
    // more, so the commit itself clears ".tmp".
    QVERIFY(!QFileInfo::exists(path(".tmp")));
}

void TestTempFileManager::stagingInUseIsToldInTheLanguage_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("said"); // %1 the output folder
    QTest::addRow("en") << "en"
                        << "Cannot write into the output folder %1: its staging folder is in use";
    QTest::addRow("zh_CN") << "zh_CN"
                           << "无法写入输出文件夹 %1：它的暂存文件夹正在使用中";
}

// A staging folder whose lock another holds is never used: the stage fails, and says why in the
// language of the window or the console.
void TestTempFileManager::stagingInUseIsToldInTheLanguage()
{
    QFETCH(QString, language);
    QFETCH(QString, said);
    TempFileManager manager;
    manager.setOutputPath(m_root);
    // Asking for the path only names the folder. The next lines create its parent alone, and the
    // folder must still not exist after the refused call.
    const QString staging = manager.tempDirectoryPath();
    QVERIFY(!staging.isEmpty());
    QVERIFY(QDir().mkpath(QFileInfo(staging).path()));
    // The lock file's name is the staging path plus a suffix, so it lies beside the folder. It has
    // to be taken before the manager first creates a temp path.
    CommitLock holder(staging + CommitPaths::kStagingLockSuffix);
    QVERIFY(holder.tryLock());
    QVERIFY(
        manager.createTempPath(QStringLiteral("C2040"), QStringLiteral(".kicad_mod")).isEmpty());
    QVERIFY(!QFileInfo::exists(staging));

    // The translator is installed only after the failure. The stored error is therefore turned
    // into text when it is shown, not when it arises.
    QTranslator translator;
    QVERIFY(translator.load(QStringLiteral(":/i18n/translations_corvane_%1.qm").arg(language)));
    QVERIFY(QCoreApplication::installTranslator(&translator));
    const QString shown = exportMessageText(manager.lastError());
    QCoreApplication::removeTranslator(&translator);
    QCOMPARE(shown, said.arg(QDir::toNativeSeparators(m_root)));
    QVERIFY2(Test::otherLanguageWordsOf(shown, language).isEmpty(), qPrintable(shown));
}

void TestTempFileManager::onlyDeadRunsStagingIsRemoved()
{
    // In ".tmp": the staging of a run whose process has ended (its lock is stale), one without
    // a lock (a run makes its lock before its folder and removes the folder first, so no run
    // holds it), the staging of a live run (its lock held here), and files of the user's.
    const QByteArray staleLock = Test::deadProcessLock();
    QVERIFY(Test::writeTree(m_root, {{".tmp/corvane-run-dead0/Lib.pretty/a.kicad_mod", "half"},
                                     {".tmp/corvane-run-dead0.lock", staleLock},
                                     {".tmp/corvane-run-2a/Lib.kicad_sym", "live"},
                                     {".tmp/corvane-run-3b/left", "no lock: no live run"},
                                     {".tmp/Lib.kicad_sym", "the user's"},
                                     {".tmp/Lib.pretty/mine.kicad_mod", "the user's"}}));
    QLockFile live(path(".tmp/corvane-run-2a.lock"));
    // With 0, this lock object never judges a lock stale by its age.
    live.setStaleLockTime(0);
    QVERIFY(live.tryLock());

    // Taken once the live lock exists, so that its file appears in both snapshots.
    auto before = snapshotTree(m_root);
    {
        // The inner scope destroys the manager before the second snapshot, so its own staging must
        // have left no trace by then.
        TempFileManager manager;
        manager.setOutputPath(m_root);
        const QString staged = stagedFile(manager, "Lib.kicad_sym", "new");
        QVERIFY(manager.commitFile(staged, path("Lib.kicad_sym")));
    }
    auto after = snapshotTree(m_root);
    // The committed file is the only addition. Its key is in the root and is not the user's file
    // of the same name in ".tmp".
    QVERIFY(after.remove("Lib.kicad_sym") == 1);
    // The loop runs over a copy of the keys, so entries can be removed on the way. The first
    // prefix also covers the dead run's lock file. What remains, the live staging with its lock
    // and the user's files, has to match exactly.
    for (const QString &key : before.keys()) {
        if (key.startsWith(".tmp/corvane-run-dead0") || key.startsWith(".tmp/corvane-run-3b"))
            QVERIFY(before.remove(key) == 1);
    }
    QCOMPARE(after, before);
}

// Q_OBJECT in a source file needs its moc output included in that same file, after the class.
CORVANE_TEST_GUILESS_MAIN(TestTempFileManager)

#include "tst_TempFileManager.moc"
