#include "services/export/commit/TransactionRecovery.h"

#include "core/i18n/WriterMessages.h"
#include "services/export/commit/BackupRootRecovery.h"
#include "services/export/commit/CommitCheckpoints.h"
#include "services/export/commit/CommitLock.h"
#include "services/export/commit/CommitPaths.h"
#include "services/export/commit/OutputFolderRecovery.h"
#include "services/export/commit/TransactionJournal.h"
#include "utils/RunWait.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <atomic>

namespace Corvane {

namespace {

// How long a commit waits for another run's commit of the same paths to end.
constexpr int kLiveCommitWaitMs = 120000;
std::atomic<int> liveCommitWaitMs{kLiveCommitWaitMs};

// Whether two sets of final paths touch one path: the same path, or one inside a folder of the
// other (a library committed whole and one file of it).
bool anyPathShared(const QSet<QString> &first, const QList<TransactionEntry> &second)
{
    const auto withinFirst = [&first](QString path) {
        for (;;) {
            if (first.contains(path))
                return true;
            const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
            if (slash <= 0)
                return false;
            path.truncate(slash);
        }
    };
    QSet<QString> secondPaths;
    for (const TransactionEntry &entry : second) {
        if (withinFirst(entry.finalPath))
            return true;
        secondPaths.insert(entry.finalPath);
    }
    for (QString path : first) {
        for (qsizetype slash = path.lastIndexOf(QLatin1Char('/')); slash > 0;
             slash = path.lastIndexOf(QLatin1Char('/'))) {
            path.truncate(slash);
            if (secondPaths.contains(path))
                return true;
        }
    }
    return false;
}

} // namespace

bool TransactionRecovery::recoverTransactions(QStringList *notices, const RunStop &stop)
{
    return BackupRootRecovery(notices, stop).run();
}

bool TransactionRecovery::recoverOutputFolder(const QString &outputRoot, QStringList *notices,
                                              const RunStop &stop)
{
    return OutputFolderRecovery(outputRoot, notices, stop).run();
}

namespace {

// A commit recorded in "<root>/.tmp" that has not ended, and whether its run still holds it.
struct OpenCommitInFolder
{
    QString journalPath;
    TransactionJournal journal;
    bool alive = false;
};

QList<OpenCommitInFolder> openCommitsIn(const QString &root)
{
    QList<OpenCommitInFolder> unfinished;
    const QFileInfoList folders =
        QDir(root + QStringLiteral("/.tmp"))
            .entryInfoList({CommitPaths::kBesidePrefix + "*"},
                           QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QFileInfo &folder : folders) {
        const QString journalPath =
            folder.filePath() + QLatin1Char('/') + TransactionJournal::kJournalName;
        if (folder.isSymLink() || !QFileInfo::exists(journalPath))
            continue;
        bool readable = false;
        const TransactionJournal journal = TransactionJournal::load(journalPath, &readable);
        if (readable && journal.hasEnded())
            continue;
        const bool alive =
            CommitLock::holderOf(folder.filePath() + QLatin1Char('/') +
                                 TransactionJournal::kLockName) == CommitLock::Holder::Alive;
        unfinished.append({journalPath, journal, alive});
    }
    return unfinished;
}

bool anyDeadOpenCommit(const QList<OpenCommitInFolder> &all)
{
    return std::any_of(all.cbegin(), all.cend(),
                       [](const OpenCommitInFolder &each) { return !each.alive; });
}

// How a wait for the commit of another run into `root` is said and stopped.
CommitLock::Wait commitWait(const QString &root, const RunStop &stop)
{
    return CommitLock::waitFor(
        stop,
        CommitMessages::text(
            QT_TRANSLATE_NOOP("CommitMessages", "正在等待转换到 %1 的运行（%2）完成其提交")),
        CommitMessages::text(QT_TRANSLATE_NOOP(
            "CommitMessages",
            "已停止等待转换到 %1 的运行（%2）：它的提交保持原样，由那个转换或之后的启动完成")),
        CommitPaths::native(root));
}

// Waits, as long as for any live commit, until the run of each journal has let its lock go or
// counts as dead; false when `stop` was stopped first.
bool awaitOpenCommits(const QString &root, const QStringList &journalPaths, const RunStop &stop)
{
    const CommitLock::Wait said = commitWait(root, stop);
    for (const QString &journalPath : journalPaths) {
        CommitLock wait(QFileInfo(journalPath).path() + QLatin1Char('/') +
                        TransactionJournal::kLockName);
        CommitCheckpoints::reach(QStringLiteral("waiting-for-live-commit"));
        if (wait.tryLock(liveCommitWaitMs.load(), said))
            wait.unlock();
        else if (wait.error() == CommitLock::Error::Stopped)
            return false;
    }
    return true;
}

} // namespace

bool TransactionRecovery::recoverOutputFolderBeforeReading(const QString &outputRoot,
                                                           QStringList *notices,
                                                           const RunStop &stop)
{
    const QString root = CommitPaths::cleanAbsolute(outputRoot);
    bool result = recoverOutputFolder(root, notices, stop);
    // A run whose library lock was just taken over may still look alive by its commit's own
    // lock, whose record it refreshed a moment later. Its commit is finished before this run
    // reads the libraries it merges into, or this run's libraries would be made from what was
    // there before that commit, and put that commit's parts out again once it is finished.
    QStringList live;
    for (const OpenCommitInFolder &each : openCommitsIn(root)) {
        if (each.alive)
            live.append(each.journalPath);
    }
    if (live.isEmpty())
        return result;
    if (!awaitOpenCommits(root, live, stop))
        return false;
    if (anyDeadOpenCommit(openCommitsIn(root)))
        result = recoverOutputFolder(root, notices, stop) && result;
    return result;
}

bool TransactionRecovery::hasLiveCommit(const QString &outputRoot)
{
    const QList<OpenCommitInFolder> open = openCommitsIn(CommitPaths::cleanAbsolute(outputRoot));
    return std::any_of(open.cbegin(), open.cend(),
                       [](const OpenCommitInFolder &each) { return each.alive; });
}

QStringList TransactionRecovery::unfinishedJournals(const QString &outputRoot,
                                                    const QStringList &finalPaths,
                                                    const RunStop &stop)
{
    const QString root = CommitPaths::cleanAbsolute(outputRoot);
    const QSet<QString> ownPaths(finalPaths.cbegin(), finalPaths.cend());
    // The live commits that write one of these paths.
    const auto liveOverlapping = [&ownPaths](const QList<OpenCommitInFolder> &all) {
        QStringList found;
        for (const OpenCommitInFolder &each : all) {
            if (each.alive &&
                (each.journal.entries.isEmpty() || anyPathShared(ownPaths, each.journal.entries)))
                found.append(each.journalPath);
        }
        return found;
    };
    QList<OpenCommitInFolder> found = openCommitsIn(root);
    if (found.isEmpty())
        return {};
    if (anyDeadOpenCommit(found))
        recoverOutputFolder(root, nullptr, stop);
    // A live commit of the same paths (two runs that share a library table) ends first.
    const QStringList live = liveOverlapping(openCommitsIn(root));
    if (live.isEmpty())
        return {};
    if (!awaitOpenCommits(root, live, stop))
        return live;
    found = openCommitsIn(root);
    if (anyDeadOpenCommit(found)) {
        recoverOutputFolder(root, nullptr, stop);
        found = openCommitsIn(root);
    }
    return liveOverlapping(found);
}

bool TransactionRecovery::awaitTakenOverCommit(const QString &manifestPath,
                                               const QString &journalPath,
                                               TransactionJournal *outcome, const RunStop &stop)
{
    const auto lockOf = [](const QString &record) {
        return QFileInfo(record).path() + QLatin1Char('/') + TransactionJournal::kLockName;
    };
    // The run that took the commit over works in the folder the journal lies in, below ".tmp".
    const CommitLock::Wait said =
        commitWait(CommitPaths::cleanAbsolute(QFileInfo(QFileInfo(journalPath).path()).path() +
                                              QStringLiteral("/..")),
                   stop);
    const auto holderSaid = [&](const std::function<QString(const QString &)> &message) {
        return [message, lock = lockOf(journalPath)] {
            return message(CommitLock::describeHolder(lock));
        };
    };
    RunWait wait(stop, holderSaid(said.waiting), holderSaid(said.leftAsItWas));
    const auto ended = [&] {
        const bool held = CommitLock::holderOf(lockOf(manifestPath)) == CommitLock::Holder::Alive ||
                          CommitLock::holderOf(lockOf(journalPath)) == CommitLock::Holder::Alive;
        for (const QString &record : {journalPath, manifestPath}) {
            if (!QFileInfo::exists(record))
                continue;
            bool readable = false;
            const TransactionJournal read = TransactionJournal::load(record, &readable);
            // Ended, or left waiting by a start that is done with it.
            if (readable && (read.hasEnded() || (read.recoveryBegun && !held))) {
                *outcome = read;
                return true;
            }
        }
        return false;
    };
    return wait.until(ended, liveCommitWaitMs.load(), 20) == RunWait::Outcome::Ready;
}

void TransactionRecovery::setLiveCommitWaitForTesting(int ms)
{
    liveCommitWaitMs = ms < 0 ? kLiveCommitWaitMs : ms;
}

} // namespace Corvane
