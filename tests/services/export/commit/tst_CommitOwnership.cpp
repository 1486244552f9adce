#include "services/export/commit/CommitOwnership.h"

#include "services/export/commit/CommitLock.h"
#include "services/export/commit/FileMoves.h"
#include "services/export/commit/TransactionJournal.h"

#include "support/CacheTestSupport.h"
#include "support/ExportTestSupport.h"
#include "support/TestFiles.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>
#include <thread>

using namespace Corvane;
using Corvane::Test::snapshotTree;

using Change = std::function<bool(const QString &root)>;
Q_DECLARE_METATYPE(Change)

// The one check that every change of a commit, its recovery and a staging area passes: while
// the locks a run holds are its own, its changes go through; once another run took one of them
// over (removed its file and made its own), every change of that run's thread is refused and
// changes nothing, for good.
class TestCommitOwnership : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void changeOfARunTakenOverChangesNothing_data();
    void changeOfARunTakenOverChangesNothing();
    void lostLockStaysLost();
    void everyRunOfTheThreadCounts();
    void otherThreadsAreNotConcerned();

private:
    // Takes the lock of `name` below the folder.
    std::unique_ptr<CommitLock> takeLock(const QString &name);
    // What another run does when it takes a lock it found dead: removes its file, makes its own.
    void takeOver(CommitLock *lock);

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_root;
    std::unique_ptr<CommitLock> m_othersLock;
};

void TestCommitOwnership::init()
{
    m_othersLock.reset();
    m_dir = std::make_unique<QTemporaryDir>();
    m_root = m_dir->filePath(QStringLiteral("out"));
    QVERIFY(Test::writeTree(m_root, {{QStringLiteral("lib/a.kicad_mod"), "a"},
                                     {QStringLiteral("lib/b.kicad_mod"), "b"},
                                     {QStringLiteral("backup"), "kept for three days"},
                                     {QStringLiteral("staged"), "new"}}));
}

std::unique_ptr<CommitLock> TestCommitOwnership::takeLock(const QString &name)
{
    auto lock = std::make_unique<CommitLock>(m_dir->filePath(name));
    return lock->tryLock() ? std::move(lock) : nullptr;
}

void TestCommitOwnership::takeOver(CommitLock *lock)
{
    QVERIFY(QFile::remove(lock->fileName()));
    m_othersLock = std::make_unique<CommitLock>(lock->fileName());
    QVERIFY(m_othersLock->tryLock());
}

void TestCommitOwnership::changeOfARunTakenOverChangesNothing_data()
{
    QTest::addColumn<Change>("change");
    const auto path = [](const QString &root, const char *name) {
        return root + QLatin1Char('/') + QLatin1String(name);
    };
    QTest::addRow("a backup removed")
        << Change([=](const QString &root) { return FileMoves::removeAny(path(root, "backup")); });
    QTest::addRow("a library folder removed")
        << Change([=](const QString &root) { return FileMoves::removeAny(path(root, "lib")); });
    QTest::addRow("a rename") << Change([=](const QString &root) {
        return FileMoves::renamePlain(path(root, "staged"), path(root, "lib/c.kicad_mod"));
    });
    QTest::addRow("an exchange") << Change([=](const QString &root) {
        return FileMoves::exchangePaths(path(root, "staged"), path(root, "backup"));
    });
    QTest::addRow("a copy of a file") << Change([=](const QString &root) {
        return FileMoves::copyAny(path(root, "staged"), path(root, "lib/c.kicad_mod"));
    });
    QTest::addRow("a copy of a folder") << Change([=](const QString &root) {
        return FileMoves::copyAny(path(root, "lib"), path(root, "lib.corvane-partial"));
    });
    QTest::addRow("a move that copies") << Change([=](const QString &root) {
        FileMoves::setForceCopyForTesting(true);
        const bool moved =
            FileMoves::moveDirectory(path(root, "lib"), path(root, "moved"), true, RunStop::make());
        FileMoves::setForceCopyForTesting(false);
        return moved;
    });
    QTest::addRow("a folder made") << Change(
        [=](const QString &root) { return FileMoves::makePath(path(root, "new/folder")); });
    QTest::addRow("a record written") << Change([=](const QString &root) {
        TransactionJournal journal;
        journal.outputRoot = root;
        return journal.save(path(root, "journal.json"));
    });
}

void TestCommitOwnership::changeOfARunTakenOverChangesNothing()
{
    QFETCH(Change, change);
    const auto before = snapshotTree(m_root);
    std::unique_ptr<CommitLock> lock = takeLock(QStringLiteral("transaction.lock"));
    QVERIFY(lock);
    {
        const CommitOwnership ownership({lock.get()});
        QVERIFY(CommitOwnership::check());
        takeOver(lock.get());
        QVERIFY(!change(m_root));
        QCOMPARE(FileMoves::lastError(), CommitOwnership::refusal());
        QVERIFY(!CommitOwnership::check());
    }
    QCOMPARE(snapshotTree(m_root), before);
    // Held, the same change goes through.
    std::unique_ptr<CommitLock> own = takeLock(QStringLiteral("own.lock"));
    QVERIFY(own);
    const CommitOwnership ownership({own.get()});
    QVERIFY(change(m_root));
    QVERIFY(snapshotTree(m_root) != before);
}

// Once lost, a lock leaves its run refused even after the run lets it go; a lock let go without
// being lost covers nothing any more.
void TestCommitOwnership::lostLockStaysLost()
{
    std::unique_ptr<CommitLock> kept = takeLock(QStringLiteral("kept.lock"));
    std::unique_ptr<CommitLock> released = takeLock(QStringLiteral("released.lock"));
    QVERIFY(kept && released);
    const CommitOwnership ownership({kept.get(), released.get()});
    released->unlock();
    QVERIFY(CommitOwnership::check());
    takeOver(kept.get());
    QVERIFY(!ownership.holds());
    kept->unlock();
    QVERIFY(!ownership.holds());
    QVERIFY(!FileMoves::removeAny(m_root + QStringLiteral("/backup")));
    QVERIFY(QFileInfo::exists(m_root + QStringLiteral("/backup")));
}

// A run inside another (a commit's recovery inside a start): the check holds while both hold.
void TestCommitOwnership::everyRunOfTheThreadCounts()
{
    std::unique_ptr<CommitLock> start = takeLock(QStringLiteral("recovery.lock"));
    QVERIFY(start);
    const CommitOwnership outer({start.get()});
    {
        std::unique_ptr<CommitLock> commit = takeLock(QStringLiteral("transaction.lock"));
        QVERIFY(commit);
        const CommitOwnership inner({commit.get()});
        QVERIFY(CommitOwnership::check());
        takeOver(commit.get());
        QVERIFY(!CommitOwnership::check());
    }
    // The inner run is done; the outer one still holds its lock.
    QVERIFY(CommitOwnership::check());
    {
        std::unique_ptr<CommitLock> commit = takeLock(QStringLiteral("next.lock"));
        QVERIFY(commit);
        const CommitOwnership inner({commit.get()});
        takeOver(start.get());
        QVERIFY(!CommitOwnership::check());
    }
    QVERIFY(!CommitOwnership::check());
}

void TestCommitOwnership::otherThreadsAreNotConcerned()
{
    std::unique_ptr<CommitLock> lock = takeLock(QStringLiteral("transaction.lock"));
    QVERIFY(lock);
    const CommitOwnership ownership({lock.get()});
    takeOver(lock.get());
    QVERIFY(!CommitOwnership::check());
    bool elsewhere = false;
    bool removed = false;
    std::thread other([&] {
        elsewhere = CommitOwnership::check();
        removed = FileMoves::removeAny(m_root + QStringLiteral("/staged"));
    });
    other.join();
    QVERIFY(elsewhere);
    QVERIFY(removed);
}

CORVANE_TEST_GUILESS_MAIN(TestCommitOwnership)

#include "tst_CommitOwnership.moc"
