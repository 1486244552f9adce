#include "services/export/commit/TransactionRecovery.h"

#include "export/core/WriterMessages.h"
#include "services/export/LibraryLock.h"
#include "services/export/commit/BackupPruning.h"
#include "services/export/commit/BackupSetOrder.h"
#include "services/export/commit/CommitCheckpoints.h"
#include "services/export/commit/CommitLock.h"
#include "services/export/commit/CommitOwnership.h"
#include "services/export/commit/CommitPaths.h"
#include "services/export/commit/DeadRunCleanup.h"
#include "services/export/commit/FileMoves.h"
#include "services/export/commit/FinishedSetSummary.h"
#include "services/export/commit/RecoveryReport.h"
#include "services/export/commit/TransactionJournal.h"
#include "services/export/commit/UnfinishedCommit.h"
#include "utils/FolderListing.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <utility>

namespace Corvane {

namespace {

// Held by a start while it recovers and prunes, so that two starts never prune together.
const QString kRecoveryLockName = QStringLiteral(".recovery.lock");
constexpr int kRecoveryLockWaitMs = 10000;
// How long a commit waits for another run's commit of the same paths to end.
constexpr int kLiveCommitWaitMs = 120000;
std::atomic<int> liveCommitWaitMs{kLiveCommitWaitMs};
// What a journal that cannot be read is renamed to once a start has said so: it names nothing
// any more, and keeps no later conversion out.
const QString kUnreadableJournalName = QStringLiteral("journal.unreadable.json");

// What a finished set keeps the previous content of, as its pruning counts it: each library it
// replaced something of (a library committed file by file counts once, as its folder). A path
// that was new has no previous content to keep.
QStringList keptTargets(const QList<TransactionEntry> &entries)
{
    QStringList targets;
    QSet<QString> seen;
    for (const TransactionEntry &entry : entries) {
        if (!entry.existedBefore)
            continue;
        const QString target = entry.libraryPath();
        if (!seen.contains(target)) {
            seen.insert(target);
            targets.append(target);
        }
    }
    return targets;
}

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

// Whether a folder beside the output holds nothing but its journal and lock: no backup, no
// version of the run kept for the user.
bool keepsNothing(const QString &beside)
{
    // Every name counts, whatever its bytes (FolderListing).
    QList<FolderListing::Entry> entries;
    FolderListing::list(QFile::encodeName(beside), &entries);
    return std::all_of(entries.cbegin(), entries.cend(), [](const FolderListing::Entry &entry) {
        return entry.name.startsWith(QFile::encodeName(TransactionJournal::kLockName)) ||
               entry.name.startsWith(QFile::encodeName(TransactionJournal::kJournalName));
    });
}

// Whether the set lies in this account's own backup root.
bool isOwnSet(const QString &setDir)
{
    return QFileInfo(setDir).path() == CommitPaths::cleanAbsolute(CommitPaths::backupRoot());
}

// Why a journal may not be acted on (empty: it may): every path it names must be one that a
// commit into its output root could have used.
QString whyUntouchable(const QString &setDir, const TransactionJournal &journal)
{
    const QString &outputRoot = journal.outputRoot;
    if (!CommitPaths::isSafeAbsolute(outputRoot) || outputRoot == QLatin1String("/"))
        return CommitMessages::text(QT_TRANSLATE_NOOP("CommitMessages", "输出文件夹不安全：%1"))
            .arg(outputRoot);
    if (!CommitPaths::isSafeAbsolute(setDir))
        return CommitMessages::text(QT_TRANSLATE_NOOP("CommitMessages", "备份集不安全：%1"))
            .arg(setDir);
    for (int i = 0; i < journal.entries.size(); ++i) {
        QString reason;
        if (!CommitPaths::isSafeEntry(journal.entries.at(i), i, setDir, outputRoot, &reason))
            return reason;
    }
    return QString();
}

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

// Says a notice another account's start left in a record for this account, in this start's
// language, and forgets it.
void sayLeftNotice(TransactionJournal *record, QStringList *notices)
{
    if (!record->hasNotice())
        return;
    QStringList lines{record->noticeText};
    if (!record->notice.isEmpty()) {
        const RecoveryReport report = RecoveryReport::fromJson(record->notice);
        lines = QStringList{report.notice(record->outputRoot)} + report.byHandNotices();
    }
    for (const QString &text : std::as_const(lines)) {
        if (notices != nullptr)
            notices->append(text);
        else
            qWarning().noquote() << "TransactionRecovery:" << text;
    }
    record->notice = QJsonObject();
    record->noticeText.clear();
}

// Records what a start made of a dead run's transaction: each entry's outcome, and that it
// ended unless something waits for a later start; the notice for the account whose run it was,
// when that is another, in its manifest where this account may write it, else in the journal
// beside the output. The folder beside the output goes once the transaction ended and nothing
// in it is needed.
void recordRecovery(const QString &setDir, TransactionJournal journal, const RecoveryReport &report,
                    CommitLock *besideLock)
{
    const QString root = journal.outputRoot;
    const QString beside = CommitPaths::besideFolder(root, setDir);
    const QString journalPath = beside + QLatin1Char('/') + TransactionJournal::kJournalName;
    const QString manifestPath = setDir + QLatin1Char('/') + TransactionJournal::kManifestName;
    const bool ended = !report.anyWaiting();
    journal.committed = ended;
    journal.recovered = ended;
    const bool tellOwner = report.worthANotice() && !isOwnSet(setDir);
    TransactionJournal manifest = journal;
    if (tellOwner)
        manifest.notice = report.toJson();
    const bool manifestThere = QFileInfo::exists(manifestPath);
    const bool ownerTold = !tellOwner || (manifestThere && manifest.save(manifestPath));
    if (!tellOwner && manifestThere)
        manifest.save(manifestPath);
    if (!QFileInfo(beside).isDir() || QFileInfo(beside).isSymLink())
        return;
    if (ended && ownerTold && keepsNothing(beside)) {
        // The journal goes before its lock: an unfinished journal without a holder reads as a
        // run that died.
        FileMoves::removeAny(journalPath);
        besideLock->unlock();
        BackupPruning::removeBesideFolder(beside, root);
        return;
    }
    if (!ownerTold)
        journal.notice = report.toJson();
    journal.save(journalPath);
}

// Finishes the transaction of a dead run, recorded in the set `setDir` and (where there is one)
// in the journal beside its output, whose lock `besideLock` holds; the caller holds the
// transaction's locks with a CommitOwnership, whose check every change passes. Then records it
// (recordRecovery): retired, or, when some entries wait (a folder that cannot be written yet), kept
// with each entry's outcome for a later start; `waitingTemps` then gets the staged paths that still
// hold content of it. Fills `notices`; false when something could not be finished.
bool finishDeadTransaction(const QString &setDir, TransactionJournal journal,
                           CommitLock *besideLock, QStringList *notices,
                           QStringList *waitingTemps = nullptr)
{
    const QString root = journal.outputRoot;
    const QString beside = CommitPaths::besideFolder(root, setDir);
    const QString journalPath = beside + QLatin1Char('/') + TransactionJournal::kJournalName;
    const QString manifestPath = setDir + QLatin1Char('/') + TransactionJournal::kManifestName;
    journal.setDir = setDir;
    const QString untouchable = whyUntouchable(setDir, journal);
    if (!untouchable.isEmpty()) {
        qWarning() << "TransactionRecovery: Refusing to finish a transaction:" << setDir
                   << untouchable;
        const QString record = QFileInfo::exists(journalPath) ? journalPath : manifestPath;
        const QString text = RecoveryReport::untouchedNotice(
            CommitPaths::isSafeAbsolute(root) ? root : setDir, record, untouchable);
        if (notices != nullptr)
            notices->append(text);
        // Retired as it is: nothing of it is touched, and it keeps nobody out.
        journal.committed = true;
        journal.recovered = true;
        if (QFileInfo::exists(journalPath))
            journal.save(journalPath);
        if (QFileInfo::exists(manifestPath))
            journal.save(manifestPath);
        return false;
    }
    // Recorded before anything changes: a start killed once it had finished everything leaves
    // the next one nothing to do, and that one still tells the user. A journal an earlier start
    // left waiting is told of again only where an outcome changes.
    RecoveryReport report;
    report.retried =
        std::any_of(journal.entries.cbegin(), journal.entries.cend(),
                    [](const TransactionEntry &e) { return e.outcome != EntryOutcome::Open; });
    report.changedAnything = journal.recoveryBegun && !report.retried;
    report.diedInCommit = QFileInfo::exists(journalPath) && !report.retried;
    if (!journal.recoveryBegun) {
        journal.recoveryBegun = true;
        for (const QString &record : {manifestPath, journalPath}) {
            if (QFileInfo::exists(record))
                journal.save(record);
        }
    }
    const bool finished = UnfinishedCommit::finish(journal, beside, &report);
    // Taken over by a start that took this one for dead: that one finishes it and says so.
    if (report.lostLocks)
        return false;
    // Its staging went before it moved anything: it changed nothing, and nothing is said. Went
    // once it had moved some paths (its journal gone with it, or not): it died in the middle of
    // its commit, and the user hears what it put in place and what it could not.
    if (report.neverMoved.size() == journal.entries.size())
        report.diedInCommit = false;
    else if (!report.neverMoved.isEmpty() && !report.retried)
        report.diedInCommit = true;
    if (!report.worthANotice())
        qInfo() << "TransactionRecovery: Nothing new to say of:" << setDir;
    else if (notices != nullptr)
        *notices << report.notice(root) << report.byHandNotices(); // the caller says it, once
    else
        qWarning().noquote()
            << "TransactionRecovery:"
            << (QStringList{report.notice(root)} + report.byHandNotices()).join(QLatin1Char('\n'));
    recordRecovery(setDir, journal, report, besideLock);
    for (const TransactionEntry &entry : std::as_const(journal.entries)) {
        if (waitingTemps != nullptr && entry.outcome == EntryOutcome::Waiting &&
            FileMoves::occupied(entry.tempPath))
            waitingTemps->append(entry.tempPath);
    }
    return finished;
}

// One start's recovery of its account's backup root, in the phases of TransactionRecovery.h.
class BackupRootRecovery
{
public:
    explicit BackupRootRecovery(QStringList *notices)
        : m_notices(notices)
        , m_root(CommitPaths::backupRoot())
    {}

    bool run();

private:
    // 1: the sets of the root, newest first by the time each was made, and what the last start
    // learned of the finished ones.
    void readSets();
    // 2: a set, counted when finished, else finished; `time` is when it was made.
    void takeSet(const QDateTime &time, const QFileInfo &set);
    // The unfinished transaction of a set whose lock `lock` this start holds.
    void finishUnfinished(const QDateTime &time, const QFileInfo &set, TransactionJournal manifest,
                          CommitLock &lock);
    // A finished set, counted for pruning and summarised.
    void countFinished(const QDateTime &time, const QFileInfo &set, const QString &setDir,
                       const TransactionJournal &manifest);
    // 3: what dead runs left, found by their markers (with or without a backup root) and by
    // the sets finished here.
    void cleanDeadRuns();
    // 4: a set goes when it is older than three days, or when every target it keeps an old
    // content of has three newer sets; the newest set of a target always stays, and sets are
    // ordered as they were made.
    void prune();

    QStringList *const m_notices;
    const QString m_root;
    bool m_result = true;
    QSet<QString> m_recoveredOutputs;
    // The sets read once more after another run took this start's recovery of them over.
    QSet<QString> m_readAgain;
    QList<QPair<QDateTime, QFileInfo>> m_dated;
    QList<BackupSetOrder::Set> m_finished;
    FinishedSetSummary m_summary;
};

bool BackupRootRecovery::run()
{
    // Two starts at the same moment (the window and a console run, two scripts): the second
    // waits for the first, whose recovery and pruning it would otherwise cross.
    CommitLock startLock(QDir(m_root).filePath(kRecoveryLockName));
    const bool ownSets = QFileInfo(m_root).isDir();
    if (ownSets && !startLock.tryLock(kRecoveryLockWaitMs)) {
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
                                          keptTargets(manifest.entries), manifest.madeIn};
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
                sayLeftNotice(&manifest, m_notices);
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
            const CommitOwnership ownership({&lock, &besideLock});
            manifest.committed = journal.committed;
            manifest.rolledBack = journal.rolledBack;
            manifest.recovered = journal.recovered;
            manifest.entries = journal.entries.size() == manifest.entries.size() ? journal.entries
                                                                                 : manifest.entries;
            manifest.save(manifestPath);
            // Finished by a run of another account, which left the notice here.
            if (journal.hasNotice()) {
                sayLeftNotice(&journal, m_notices);
                if (keepsNothing(beside)) {
                    FileMoves::removeAny(journalPath);
                    besideLock.unlock();
                    BackupPruning::removeBesideFolder(beside, manifest.outputRoot);
                } else {
                    journal.save(journalPath);
                }
            }
            lock.unlock();
            countFinished(time, set, setDir, manifest);
            return;
        }
        if (journalReadable)
            record = journal;
    } else if (whyUntouchable(setDir, manifest).isEmpty() &&
               (manifest.outputGone || !QFileInfo(manifest.outputRoot).isDir())) {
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
                           keptTargets(backedUp), manifest.madeIn});
        return;
    } else if (whyUntouchable(setDir, manifest).isEmpty() && !UnfinishedCommit::began(manifest)) {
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
        sayLeftNotice(&manifest, m_notices);
        sayLeftNotice(&record, m_notices);
    }
    bool lost = false;
    {
        CommitOwnership ownership({&lock, &besideLock});
        if (!finishDeadTransaction(setDir, record, &besideLock, m_notices))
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

void BackupRootRecovery::cleanDeadRuns()
{
    DeadRunCleanup::removeDeadMarkers(&m_recoveredOutputs);
    for (const QString &output : std::as_const(m_recoveredOutputs)) {
        if (!CommitPaths::isSafeAbsolute(output) || output == QLatin1String("/") ||
            !QFileInfo(output).isDir())
            continue;
        if (!TransactionRecovery::recoverOutputFolder(output, m_notices))
            m_result = false;
    }
}

void BackupRootRecovery::prune()
{
    // A start that finds finished sets records how long this boot ran: the age of sets across
    // boots.
    const QStringList pruned = BackupSetOrder::setsToPrune(
        m_finished,
        m_finished.isEmpty() ? BackupSetOrder::clockOf(m_root) : BackupSetOrder::witness(m_root));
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

} // namespace

bool TransactionRecovery::recoverTransactions(QStringList *notices)
{
    return BackupRootRecovery(notices).run();
}

bool TransactionRecovery::recoverOutputFolder(const QString &outputRoot, QStringList *notices)
{
    const QString root = CommitPaths::cleanAbsolute(outputRoot);
    if (!CommitPaths::isSafeAbsolute(root) || root == QLatin1String("/"))
        return true;
    const QString tempDir = root + QStringLiteral("/.tmp");
    bool result = true;
    QStringList liveTemps;
    // The finished journals here, by the backup root of their sets: each root numbers its sets.
    QHash<QString, QList<BackupSetOrder::Set>> kept;
    const QFileInfoList folders =
        QDir(tempDir).entryInfoList({CommitPaths::kBesidePrefix + QStringLiteral("*")},
                                    QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QFileInfo &folder : folders) {
        if (folder.isSymLink())
            continue;
        const QString beside = folder.filePath();
        const QString journalPath = beside + QLatin1Char('/') + TransactionJournal::kJournalName;
        CommitLock lock(beside + QLatin1Char('/') + TransactionJournal::kLockName);
        // What this run changes of the commit, once it holds its lock (and its set's).
        CommitOwnership ownership({&lock});
        bool readable = false;
        if (!QFileInfo::exists(journalPath)) {
            // Made by a commit that died before its journal was written (a live one holds its
            // lock): nothing in it is needed unless it keeps something.
            if (lock.tryLock() && keepsNothing(beside)) {
                lock.unlock();
                BackupPruning::removeBesideFolder(beside, root);
            }
            continue;
        }
        if (!lock.tryLock()) {
            // A live transaction, or one another run finishes right now: its staging stays.
            for (const TransactionEntry &entry :
                 TransactionJournal::load(journalPath, &readable).entries)
                liveTemps.append(entry.tempPath);
            continue;
        }
        TransactionJournal journal = TransactionJournal::load(journalPath, &readable);
        if (!readable) {
            // Said once, and retired: it keeps no later conversion out.
            const QString retired = beside + QLatin1Char('/') + kUnreadableJournalName;
            FileMoves::removeAny(retired);
            FileMoves::renamePlain(journalPath, retired);
            if (notices != nullptr)
                notices->append(RecoveryReport::untouchedNotice(
                    root, retired,
                    CommitMessages::text(QT_TRANSLATE_NOOP("CommitMessages", "它的记录无法读取"))));
            result = false;
            continue;
        }
        // A folder moved (or copied) since its run died: the journal is of the folder it lies
        // in, and its commit is finished there.
        if (journal.outputRoot != root) {
            qInfo() << "TransactionRecovery: A journal of" << journal.outputRoot
                    << "lies in the moved folder" << root;
            journal = movedTo(journal, root);
        }
        if (journal.hasEnded()) {
            // A run killed just past its commit left the folder with nothing in it to keep.
            if (!journal.hasNotice() && keepsNothing(beside)) {
                FileMoves::removeAny(journalPath);
                lock.unlock();
                BackupPruning::removeBesideFolder(beside, root);
                continue;
            }
            const QString setDir = CommitPaths::cleanAbsolute(journal.setDir);
            kept[QFileInfo(setDir).path()].append(
                {beside, journal.number, BackupPruning::timeOfSetName(QFileInfo(setDir).fileName()),
                 keptTargets(journal.entries), journal.madeIn});
            continue;
        }
        // A dead run's transaction: finished here, before this run writes, whichever account
        // made it. Its account's own start, if it runs now, waits for nothing: the set's lock
        // is taken where it can be.
        const QString setDir = CommitPaths::cleanAbsolute(journal.setDir);
        CommitLock setLock(setDir + QLatin1Char('/') + TransactionJournal::kLockName);
        if (!setLock.tryLock() && setLock.error() == CommitLock::Error::Held) {
            for (const TransactionEntry &entry : journal.entries)
                liveTemps.append(entry.tempPath);
            continue;
        }
        if (QFileInfo(beside).fileName() !=
            CommitPaths::kBesidePrefix + QFileInfo(setDir).fileName())
            continue;
        // What waits for a later start stays where it is.
        ownership.add(&setLock);
        if (!finishDeadTransaction(setDir, journal, &lock, notices, &liveTemps))
            result = false;
    }

    // The backups kept beside the output go with their sets, in the order the sets were made,
    // by the rule of the account's own sets.
    const BackupSetOrder::Clock clock = BackupSetOrder::clockOf(CommitPaths::backupRoot());
    for (auto it = kept.cbegin(); it != kept.cend(); ++it) {
        for (const QString &beside : BackupSetOrder::setsToPrune(it.value(), clock)) {
            qInfo() << "TransactionRecovery: Pruning backups kept beside the output:" << beside;
            CommitLock lock(beside + QLatin1Char('/') + TransactionJournal::kLockName);
            if (!lock.tryLock())
                continue;
            const CommitOwnership ownership({&lock});
            FileMoves::removeAny(beside + QLatin1Char('/') + TransactionJournal::kJournalName);
            lock.unlock();
            if (!BackupPruning::removeBesideFolder(beside, root))
                result = false;
        }
    }

    DeadRunCleanup::removeDeadStaging(tempDir, QString(), liveTemps);
    LibraryLock::removeStaleLocks(root);
    DeadRunCleanup::removeEmptyTempFolder(root);
    return result;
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

// Waits, as long as for any live commit, until the run of each journal has let its lock go or
// counts as dead.
void awaitOpenCommits(const QStringList &journalPaths)
{
    for (const QString &journalPath : journalPaths) {
        CommitLock wait(QFileInfo(journalPath).path() + QLatin1Char('/') +
                        TransactionJournal::kLockName);
        CommitCheckpoints::reach(QStringLiteral("waiting-for-live-commit"));
        if (wait.tryLock(liveCommitWaitMs.load()))
            wait.unlock();
    }
}

} // namespace

bool TransactionRecovery::recoverOutputFolderBeforeReading(const QString &outputRoot,
                                                           QStringList *notices)
{
    const QString root = CommitPaths::cleanAbsolute(outputRoot);
    bool result = recoverOutputFolder(root, notices);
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
    awaitOpenCommits(live);
    if (anyDeadOpenCommit(openCommitsIn(root)))
        result = recoverOutputFolder(root, notices) && result;
    return result;
}

QStringList TransactionRecovery::unfinishedJournals(const QString &outputRoot,
                                                    const QStringList &finalPaths)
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
        recoverOutputFolder(root);
    // A live commit of the same paths (two runs that share a library table) ends first.
    const QStringList live = liveOverlapping(openCommitsIn(root));
    if (live.isEmpty())
        return {};
    awaitOpenCommits(live);
    found = openCommitsIn(root);
    if (anyDeadOpenCommit(found)) {
        recoverOutputFolder(root);
        found = openCommitsIn(root);
    }
    return liveOverlapping(found);
}

bool TransactionRecovery::awaitTakenOverCommit(const QString &manifestPath,
                                               const QString &journalPath,
                                               TransactionJournal *outcome)
{
    const auto lockOf = [](const QString &record) {
        return QFileInfo(record).path() + QLatin1Char('/') + TransactionJournal::kLockName;
    };
    QDeadlineTimer deadline(liveCommitWaitMs.load());
    for (;;) {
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
        if (deadline.hasExpired())
            return false;
        QThread::msleep(20);
    }
}

void TransactionRecovery::setLiveCommitWaitForTesting(int ms)
{
    liveCommitWaitMs = ms < 0 ? kLiveCommitWaitMs : ms;
}

} // namespace Corvane
