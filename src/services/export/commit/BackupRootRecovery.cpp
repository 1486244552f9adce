#include "services/export/commit/BackupRootRecovery.h"

#include "core/i18n/WriterMessages.h"
#include "services/export/commit/BackupPruning.h"
#include "services/export/commit/CommitLock.h"
#include "services/export/commit/CommitOwnership.h"
#include "services/export/commit/CommitPaths.h"
#include "services/export/commit/DeadRunCleanup.h"
#include "services/export/commit/DeadTransaction.h"
#include "services/export/commit/FileMoves.h"
#include "services/export/commit/TransactionRecovery.h"
#include "services/export/commit/UnfinishedCommit.h"

#include <QDebug>
#include <QDir>

#include <algorithm>

namespace Corvane {

namespace {

// Held by a start while it recovers and prunes, so that two starts never prune together.
const QString kRecoveryLockName = QStringLiteral(".recovery.lock");
constexpr int kRecoveryLockWaitMs = 10000;

} // namespace

BackupRootRecovery::BackupRootRecovery(QStringList *notices, const RunStop &stop)
    : m_notices(notices)
    , m_stop(stop)
    , m_root(CommitPaths::backupRoot())
{}

bool BackupRootRecovery::run()
{
    // Two starts at the same moment (the window and a console run, two scripts): the second
    // waits for the first, whose recovery and pruning it would otherwise cross.
    CommitLock startLock(QDir(m_root).filePath(kRecoveryLockName));
    const bool ownSets = QFileInfo(m_root).isDir();
    const CommitLock::Wait wait = CommitLock::waitFor(
        m_stop,
        CommitMessages::text(
            QT_TRANSLATE_NOOP("CommitMessages", "正在等待另一个启动（%2）完成对 %1 中备份的恢复")),
        CommitMessages::text(QT_TRANSLATE_NOOP(
            "CommitMessages", "已停止等待另一个启动（%2）恢复 %1 中的备份：这次启动没有恢复它们")),
        CommitPaths::native(m_root));
    if (ownSets && !startLock.tryLock(kRecoveryLockWaitMs, wait)) {
        qInfo() << "TransactionRecovery: Another start is recovering transactions; skipped:"
                << m_root;
        return true;
    }
    // A start taken for a dead one by another start, which recovers and prunes in its place,
    // changes nothing more.
    CommitOwnership ownership({&startLock});
    if (ownSets)
        readSets();
    for (const auto &[time, set] : std::as_const(m_dated))
        takeSet(time, set);
    cleanDeadRuns();
    if (ownSets)
        prune();
    return m_result;
}

void BackupRootRecovery::readSets()
{
    // The folders' own times change whenever something is done inside them: a set's time is
    // its name's, else its manifest's.
    for (const QFileInfo &set : QDir(m_root).entryInfoList(
             QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Unsorted))
        m_dated.append({BackupPruning::setCreationTime(set), set});
    std::sort(m_dated.begin(), m_dated.end(), [](const auto &a, const auto &b) {
        if (a.first != b.first)
            return a.first > b.first;
        return a.second.fileName() > b.second.fileName();
    });
    m_summary = FinishedSetSummary::load(m_root);
}

void BackupRootRecovery::countFinished(const QDateTime &time, const QFileInfo &set,
                                       const QString &setDir, const TransactionJournal &manifest)
{
    // A finished set is held by nobody: a lock that a run killed just past its commit left in
    // it goes, the first time the set is read.
    const QString lockPath = setDir + QLatin1Char('/') + TransactionJournal::kLockName;
    if (QFileInfo::exists(lockPath))
        CommitLock::removeIfDead(lockPath);
    const FinishedSetSummary::Entry entry{BackupSetOrder::numberOf(setDir),
                                          BackupPruning::keptTargets(manifest.entries),
                                          manifest.madeIn};
    m_summary.insert(set.fileName(), entry);
    m_finished.append({set.filePath(), entry.number, time, entry.targets, entry.made});
}

void BackupRootRecovery::takeSet(const QDateTime &time, const QFileInfo &set)
{
    if (set.isSymLink())
        return;
    const QString setDir = CommitPaths::cleanAbsolute(set.filePath());
    if (const FinishedSetSummary::Entry *known = m_summary.find(set.fileName())) {
        m_finished.append({set.filePath(), known->number, time, known->targets, known->made});
        return;
    }
    const QString manifestPath = setDir + QLatin1Char('/') + TransactionJournal::kManifestName;
    // A finished set is only read: a start's work grows with the unfinished ones.
    if (QFileInfo::exists(manifestPath)) {
        bool readable = false;
        TransactionJournal manifest = TransactionJournal::load(manifestPath, &readable);
        if (readable && manifest.hasEnded()) {
            // Another run finished it and left the notice for this account.
            if (manifest.hasNotice()) {
                DeadTransaction::sayLeftNotice(&manifest, m_notices);
                manifest.save(manifestPath);
            }
            countFinished(time, set, setDir, manifest);
            return;
        }
    }
    CommitLock lock(setDir + QLatin1Char('/') + TransactionJournal::kLockName);
    if (!lock.tryLock()) {
        // Held by a running process, or gone with another start's prune.
        if (QFileInfo(setDir).isDir())
            qInfo() << "TransactionRecovery: Skipping transaction held by a running process:"
                    << setDir;
        return;
    }
    if (!QFileInfo::exists(manifestPath)) {
        // A commit that failed before its manifest was written: nothing was moved into the
        // set. One that holds nothing else goes at once; one with content of unknown origin is
        // kept like a finished set, for as long.
        if (BackupPruning::onlyLockFiles(setDir)) {
            lock.unlock();
            if (!BackupPruning::pruneSet(setDir))
                m_result = false;
        } else {
            m_finished.append({set.filePath(), BackupSetOrder::numberOf(setDir), time, {}, {}});
        }
        return;
    }
    bool readable = false;
    const TransactionJournal manifest = TransactionJournal::load(manifestPath, &readable);
    if (!readable) {
        // Left as it is: it says nothing that could be finished, nor what it keeps.
        m_result = false;
        return;
    }
    if (manifest.hasEnded()) {
        lock.unlock();
        countFinished(time, set, setDir, manifest);
        return;
    }
    finishUnfinished(time, set, manifest, lock);
}

void BackupRootRecovery::finishUnfinished(const QDateTime &time, const QFileInfo &set,
                                          TransactionJournal manifest, CommitLock &lock)
{
    const QString setDir = CommitPaths::cleanAbsolute(set.filePath());
    const QString manifestPath = setDir + QLatin1Char('/') + TransactionJournal::kManifestName;
    // A run into the same output (of any account) may have finished it already, or be doing so
    // now: the journal beside the output says which.
    const QString beside = CommitPaths::besideFolder(manifest.outputRoot, setDir);
    CommitLock besideLock(beside + QLatin1Char('/') + TransactionJournal::kLockName);
    const QString journalPath = beside + QLatin1Char('/') + TransactionJournal::kJournalName;
    TransactionJournal record = manifest;
    if (QFileInfo::exists(journalPath)) {
        if (!besideLock.tryLock())
            return;
        bool journalReadable = false;
        TransactionJournal journal = TransactionJournal::load(journalPath, &journalReadable);
        if (journalReadable && journal.hasEnded()) {
            countEndedBeside(time, set, manifest, journal, lock, besideLock);
            return;
        }
        if (journalReadable)
            record = journal;
    } else if (DeadTransaction::whyUntouchable(setDir, manifest).isEmpty() &&
               (manifest.outputGone || !QFileInfo(manifest.outputRoot).isDir())) {
        leaveGoneOutput(time, set, manifest, lock);
        return;
    } else if (DeadTransaction::whyUntouchable(setDir, manifest).isEmpty() &&
               !UnfinishedCommit::began(manifest)) {
        // Died before its journal was complete, or its staging went before it moved anything
        // (the user's `rm -rf .tmp`, or another run's clean-up of a dead run's staging): it
        // changed nothing, nothing is said, and what is left of it goes.
        UnfinishedCommit::discard(manifest);
        qInfo() << "TransactionRecovery: Removed a commit that never began:" << setDir;
        m_recoveredOutputs.insert(manifest.outputRoot);
        lock.unlock();
        if (!BackupPruning::pruneSet(setDir))
            m_result = false;
        return;
    }
    // Left waiting by a start of another account, which left the notice for this one.
    if (manifest.hasNotice() || record.hasNotice()) {
        DeadTransaction::sayLeftNotice(&manifest, m_notices);
        DeadTransaction::sayLeftNotice(&record, m_notices);
    }
    bool lost = false;
    {
        CommitOwnership ownership({&lock, &besideLock});
        if (!DeadTransaction::finish(setDir, record, &besideLock, m_notices, nullptr, m_stop))
            m_result = false;
        lost = !ownership.holds();
    }
    besideLock.unlock();
    m_recoveredOutputs.insert(manifest.outputRoot);
    if (lost) {
        // Stopped for longer than its locks last, this start was taken for a dead one by a run
        // that finishes the commit now, and changed nothing since. The set is not counted as
        // finished: it is read again as the next start reads it, so that what that run made
        // of the commit, and the notice it left for this account, is said once it is done
        // with it (here, or by the next start).
        lock.unlock();
        if (!m_readAgain.contains(setDir)) {
            m_readAgain.insert(setDir);
            takeSet(time, set);
        }
        return;
    }
    bool stillReadable = false;
    const TransactionJournal now = TransactionJournal::load(manifestPath, &stillReadable);
    // One that waits is not finished: it is neither summarised nor pruned.
    if (stillReadable && !now.hasEnded())
        return;
    lock.unlock();
    countFinished(time, set, setDir, now);
}

void BackupRootRecovery::countEndedBeside(const QDateTime &time, const QFileInfo &set,
                                          TransactionJournal manifest, TransactionJournal journal,
                                          CommitLock &lock, CommitLock &besideLock)
{
    const QString setDir = CommitPaths::cleanAbsolute(set.filePath());
    const QString manifestPath = setDir + QLatin1Char('/') + TransactionJournal::kManifestName;
    const QString beside = CommitPaths::besideFolder(manifest.outputRoot, setDir);
    const QString journalPath = beside + QLatin1Char('/') + TransactionJournal::kJournalName;
    const CommitOwnership ownership({&lock, &besideLock});
    manifest.committed = journal.committed;
    manifest.rolledBack = journal.rolledBack;
    manifest.recovered = journal.recovered;
    manifest.entries =
        journal.entries.size() == manifest.entries.size() ? journal.entries : manifest.entries;
    manifest.save(manifestPath);
    // Finished by a run of another account, which left the notice here.
    if (journal.hasNotice()) {
        DeadTransaction::sayLeftNotice(&journal, m_notices);
        if (BackupPruning::keepsNothing(beside)) {
            FileMoves::removeAny(journalPath);
            besideLock.unlock();
            BackupPruning::removeBesideFolder(beside, manifest.outputRoot);
        } else {
            journal.save(journalPath);
        }
    }
    lock.unlock();
    countFinished(time, set, setDir, manifest);
}

void BackupRootRecovery::leaveGoneOutput(const QDateTime &time, const QFileInfo &set,
                                         TransactionJournal manifest, CommitLock &lock)
{
    const QString setDir = CommitPaths::cleanAbsolute(set.filePath());
    const QString manifestPath = setDir + QLatin1Char('/') + TransactionJournal::kManifestName;
    // The output folder is gone: moved, with its journal (the next conversion into it
    // finishes the commit where it is now, and names that place), or removed. This start
    // cannot tell which: it changes nothing and says nothing, now or once a folder is at
    // that place again. The set is pruned like a finished one, but stays unfinished and is
    // read again by each start, which says what a run of another account that finished it
    // where it lies now left to say.
    if (!manifest.outputGone) {
        qInfo() << "TransactionRecovery: The output folder of an unfinished commit is gone:"
                << manifest.outputRoot << setDir;
        manifest.outputGone = true;
        manifest.save(manifestPath);
    }
    lock.unlock();
    // It keeps the previous content of what its run had moved out of the way.
    QList<TransactionEntry> backedUp;
    for (const TransactionEntry &entry : std::as_const(manifest.entries)) {
        if (FileMoves::occupied(entry.backupPath))
            backedUp.append(entry);
    }
    m_finished.append({set.filePath(), BackupSetOrder::numberOf(setDir), time,
                       BackupPruning::keptTargets(backedUp), manifest.madeIn});
}

void BackupRootRecovery::cleanDeadRuns()
{
    QStringList markers;
    DeadRunCleanup::removeDeadMarkers(&m_recoveredOutputs, &markers);
    for (const QString &output : std::as_const(m_recoveredOutputs)) {
        if (!CommitPaths::isSafeAbsolute(output) || output == QLatin1String("/") ||
            !QFileInfo(output).isDir())
            continue;
        if (!TransactionRecovery::recoverOutputFolder(output, m_notices, m_stop))
            m_result = false;
    }
    // Once their outputs were cleaned: the markers that lead a later start to them.
    DeadRunCleanup::removeMarkers(markers);
}

void BackupRootRecovery::prune()
{
    // A start that finds finished sets records how long this boot ran: the age of sets across
    // boots.
    const QStringList pruned = BackupSetOrder::setsToPrune(
        m_finished, m_finished.isEmpty() ? BackupSetOrder::clockOf(m_root)
                                         : BackupSetOrder::witness(m_root, m_stop));
    for (const QString &setDir : pruned) {
        if (!BackupPruning::pruneSet(CommitPaths::cleanAbsolute(setDir)))
            m_result = false;
    }
    // The summary names the finished sets that are left (one whose pruning failed is read
    // again), and not one whose manifest still holds a notice to say.
    QStringList left;
    const QSet<QString> gone(pruned.cbegin(), pruned.cend());
    for (const BackupSetOrder::Set &set : std::as_const(m_finished)) {
        if (!gone.contains(set.path))
            left.append(QFileInfo(set.path).fileName());
    }
    m_summary.keepOnly(left);
    m_summary.saveIfChanged(m_root);
}

} // namespace Corvane
