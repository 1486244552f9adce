#include "services/export/commit/OutputFolderRecovery.h"

#include "core/i18n/WriterMessages.h"
#include "services/export/LibraryLock.h"
#include "services/export/commit/BackupPruning.h"
#include "services/export/commit/BackupSetOrder.h"
#include "services/export/commit/CommitLock.h"
#include "services/export/commit/CommitOwnership.h"
#include "services/export/commit/CommitPaths.h"
#include "services/export/commit/DeadRunCleanup.h"
#include "services/export/commit/DeadTransaction.h"
#include "services/export/commit/FileMoves.h"
#include "services/export/commit/RecoveryReport.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>

namespace Corvane {

namespace {

// What a journal that cannot be read is renamed to once a start has said so: it names nothing
// any more, and keeps no later conversion out.
const QString kUnreadableJournalName = QStringLiteral("journal.unreadable.json");

// The journal of a commit into an output folder that was moved (or copied) since the run
// died: its paths below the folder's old place are taken below `root`, where the journal lies.
// Paths outside the folder stay as they are (and keep the journal untouched where they are no
// longer allowed).
TransactionJournal movedTo(TransactionJournal journal, const QString &root)
{
    const QString old = journal.outputRoot;
    const auto rebase = [&old, &root](QString &path) {
        if (path == old || CommitPaths::isInside(path, old))
            path = root + path.mid(old.size());
    };
    for (TransactionEntry &entry : journal.entries) {
        rebase(entry.finalPath);
        rebase(entry.tempPath);
        rebase(entry.backupPath);
        rebase(entry.library);
    }
    journal.outputRoot = root;
    return journal;
}

} // namespace

OutputFolderRecovery::OutputFolderRecovery(const QString &outputRoot, QStringList *notices,
                                           const RunStop &stop)
    : m_notices(notices)
    , m_stop(stop)
    , m_root(CommitPaths::cleanAbsolute(outputRoot))
    , m_tempDir(m_root + QStringLiteral("/.tmp"))
{}

bool OutputFolderRecovery::run()
{
    if (!CommitPaths::isSafeAbsolute(m_root) || m_root == QLatin1String("/"))
        return true;
    const QFileInfoList folders =
        QDir(m_tempDir).entryInfoList({CommitPaths::kBesidePrefix + QStringLiteral("*")},
                                      QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QFileInfo &folder : folders) {
        if (!folder.isSymLink())
            takeFolder(folder.filePath());
    }
    pruneKept();
    DeadRunCleanup::removeDeadStaging(m_tempDir, QString(), m_liveTemps);
    LibraryLock::removeStaleLocks(m_root);
    DeadRunCleanup::removeEmptyTempFolder(m_root);
    return m_result;
}

void OutputFolderRecovery::takeFolder(const QString &beside)
{
    const QString journalPath = beside + QLatin1Char('/') + TransactionJournal::kJournalName;
    CommitLock lock(beside + QLatin1Char('/') + TransactionJournal::kLockName);
    // What this run changes of the commit, once it holds its lock (and its set's).
    CommitOwnership ownership({&lock});
    bool readable = false;
    if (!QFileInfo::exists(journalPath)) {
        // Made by a commit that died before its journal was written (a live one holds its
        // lock): nothing in it is needed unless it keeps something.
        if (lock.tryLock() && BackupPruning::keepsNothing(beside)) {
            lock.unlock();
            BackupPruning::removeBesideFolder(beside, m_root);
        }
        return;
    }
    if (!lock.tryLock()) {
        // A live transaction, or one another run finishes right now: its staging stays.
        for (const TransactionEntry &entry :
             TransactionJournal::load(journalPath, &readable).entries)
            m_liveTemps.append(entry.tempPath);
        return;
    }
    TransactionJournal journal = TransactionJournal::load(journalPath, &readable);
    if (!readable) {
        // Said once, and retired: it keeps no later conversion out.
        const QString retired = beside + QLatin1Char('/') + kUnreadableJournalName;
        FileMoves::removeAny(retired);
        FileMoves::renamePlain(journalPath, retired);
        if (m_notices != nullptr)
            m_notices->append(RecoveryReport::untouchedNotice(
                m_root, retired,
                CommitMessages::text(QT_TRANSLATE_NOOP("CommitMessages", "它的记录无法读取"))));
        m_result = false;
        return;
    }
    // A folder moved (or copied) since its run died: the journal is of the folder it lies
    // in, and its commit is finished there.
    if (journal.outputRoot != m_root) {
        qInfo() << "TransactionRecovery: A journal of" << journal.outputRoot
                << "lies in the moved folder" << m_root;
        journal = movedTo(journal, m_root);
    }
    if (journal.hasEnded()) {
        // A run killed just past its commit left the folder with nothing in it to keep.
        if (!journal.hasNotice() && BackupPruning::keepsNothing(beside)) {
            FileMoves::removeAny(journalPath);
            lock.unlock();
            BackupPruning::removeBesideFolder(beside, m_root);
            return;
        }
        const QString setDir = CommitPaths::cleanAbsolute(journal.setDir);
        m_kept[QFileInfo(setDir).path()].append(
            {beside, journal.number, BackupPruning::timeOfSetName(QFileInfo(setDir).fileName()),
             BackupPruning::keptTargets(journal.entries), journal.madeIn});
        return;
    }
    finishDead(beside, journal, lock, ownership);
}

void OutputFolderRecovery::finishDead(const QString &beside, const TransactionJournal &journal,
                                      CommitLock &lock, CommitOwnership &ownership)
{
    // A dead run's transaction: finished here, before this run writes, whichever account
    // made it. Its account's own start, if it runs now, waits for nothing: the set's lock
    // is taken where it can be.
    const QString setDir = CommitPaths::cleanAbsolute(journal.setDir);
    CommitLock setLock(setDir + QLatin1Char('/') + TransactionJournal::kLockName);
    // What stands at the lock's name and is no lock file may still be a live set's: kept too.
    if (!setLock.tryLock() && (setLock.error() == CommitLock::Error::Held ||
                               setLock.error() == CommitLock::Error::NotRegularFile)) {
        for (const TransactionEntry &entry : journal.entries)
            m_liveTemps.append(entry.tempPath);
        return;
    }
    if (QFileInfo(beside).fileName() != CommitPaths::kBesidePrefix + QFileInfo(setDir).fileName())
        return;
    // What waits for a later start stays where it is.
    ownership.add(&setLock);
    if (!DeadTransaction::finish(setDir, journal, &lock, m_notices, &m_liveTemps, m_stop))
        m_result = false;
}

void OutputFolderRecovery::pruneKept()
{
    // The backups kept beside the output go with their sets, in the order the sets were made,
    // by the rule of the account's own sets.
    const BackupSetOrder::Clock clock = BackupSetOrder::clockOf(CommitPaths::backupRoot());
    for (auto it = m_kept.cbegin(); it != m_kept.cend(); ++it) {
        for (const QString &beside : BackupSetOrder::setsToPrune(it.value(), clock)) {
            qInfo() << "TransactionRecovery: Pruning backups kept beside the output:" << beside;
            CommitLock lock(beside + QLatin1Char('/') + TransactionJournal::kLockName);
            if (!lock.tryLock())
                continue;
            const CommitOwnership ownership({&lock});
            FileMoves::removeAny(beside + QLatin1Char('/') + TransactionJournal::kJournalName);
            lock.unlock();
            if (!BackupPruning::removeBesideFolder(beside, m_root))
                m_result = false;
        }
    }
}

} // namespace Corvane
