#include "services/export/commit/UnfinishedCommit.h"

#include "services/export/commit/CommitCheckpoints.h"
#include "services/export/commit/CommitPaths.h"
#include "services/export/commit/ContentFingerprint.h"
#include "services/export/commit/FileMoves.h"
#include "services/export/commit/RecoveryReport.h"
#include "services/export/commit/TargetSwap.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <limits>
#include <numeric>
#include <optional>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <unistd.h>
#endif

namespace Corvane {

namespace {

// Why nothing can be written into the folder of `path` (a read-only file system, no
// permission), in the system's words; empty when it can be. It says more than the move that
// failed: a rename into a read-only mount of the same file system fails as a cross-device one.
QString folderRefusal(const QString &path)
{
#ifdef Q_OS_UNIX
    if (::access(QFile::encodeName(QFileInfo(path).path()).constData(), W_OK) != 0 &&
        errno != ENOENT)
        return QString::fromLocal8Bit(std::strerror(errno));
#else
    Q_UNUSED(path)
#endif
    return QString();
}

// Whether the paths of an entry show a step its commit took: its backup (the previous content
// moved out of the way, or the new content waiting for its exchange), a copy on its way beside
// the target or the staged path, or the staged path gone from a staging folder that is still
// there. With `byContent` also, read from the final path, that it holds what the run wrote
// where it held something else before: the only step a path that was new shows once its
// staging folder is gone.
bool showsAStep(const TransactionEntry &entry, bool byContent)
{
    for (const QString &path :
         {entry.backupPath, entry.backupPath + FileMoves::kPartialSuffix,
          entry.finalPath + FileMoves::kPartialSuffix, entry.finalPath + FileMoves::kAsideSuffix,
          entry.tempPath + FileMoves::kAsideSuffix}) {
        if (FileMoves::occupied(path))
            return true;
    }
    if (!FileMoves::occupied(entry.tempPath) && QFileInfo(QFileInfo(entry.tempPath).path()).isDir())
        return true;
    if (!byContent || (entry.existedBefore && entry.newFingerprint == entry.oldFingerprint))
        return false;
    return ContentFingerprint::holds(entry.finalPath, entry.newFingerprint);
}

// The position in `order` (the order the commit moved its entries in) of the last entry that
// shows a step of the commit, -1 when none does: every entry before it was moved by the run.
// What the final paths hold is read only for the entries after the last one that shows a
// step without it.
qsizetype lastStep(const TransactionJournal &journal, const QList<qsizetype> &order)
{
    qsizetype last = -1;
    for (qsizetype at = order.size() - 1; at >= 0 && last < 0; --at) {
        if (showsAStep(journal.entries.at(order.at(at)), false))
            last = at;
    }
    for (qsizetype at = order.size() - 1; at > last; --at) {
        if (showsAStep(journal.entries.at(order.at(at)), true))
            return at;
    }
    return last;
}

// One entry of the journal and the paths its commit used on the way.
class EntryFinisher
{
public:
    // `movedLater` tells whether the commit moved an entry after this one, in its order.
    EntryFinisher(const TransactionEntry &entry, int index, const QString &keepFolder,
                  RecoveryReport *report, const std::function<bool()> &movedLater)
        : m_entry(entry)
        , m_index(index)
        , m_keepFolder(keepFolder)
        , m_report(report)
        , m_movedLater(movedLater)
        , m_partial(entry.finalPath + FileMoves::kPartialSuffix)
        , m_aside(entry.finalPath + FileMoves::kAsideSuffix)
        , m_tempAside(entry.tempPath + FileMoves::kAsideSuffix)
        , m_backupPartial(entry.backupPath + FileMoves::kPartialSuffix)
        , m_waiting(keepFolder + QLatin1Char('/') + CommitPaths::kWaitingPrefix +
                    CommitPaths::backupName(index, entry.finalPath))
    {}

    // Gives the entry the run's content where nothing stands in the way.
    EntryOutcome run();
    // Leaves the entry as it was, because a path it names is not in place: for good (`forGood`,
    // the run's content kept beside the output), or until a later start.
    EntryOutcome withhold(bool forGood);

private:
    // What a path holds by the kind of `fingerprint`, read once until something moves (the
    // old and the new content may be described in two kinds).
    bool holdsPrint(const QString &path, const QString &fingerprint)
    {
        if (fingerprint.isEmpty() || !FileMoves::occupied(path))
            return false;
        const QString kind = fingerprint.section(QLatin1Char(':'), 0, 0);
        QHash<QString, QString> &prints = m_prints[kind];
        auto known = prints.constFind(path);
        if (known == prints.cend())
            known = prints.insert(path, ContentFingerprint::ofKind(path, fingerprint));
        return *known == fingerprint;
    }
    bool holdsNew(const QString &path) { return holdsPrint(path, m_entry.newFingerprint); }
    bool holdsOld(const QString &path)
    {
        return m_entry.existedBefore && holdsPrint(path, m_entry.oldFingerprint);
    }
    // After a move, what any path holds is read again.
    void moved() { m_prints.clear(); }
    // Where the run's content waits for its place: staged, or staged aside by a copying move,
    // or at the backup path for its exchange with the target, or where an earlier start left it
    // waiting. Empty when it is nowhere.
    QString stagedContent();
    // Where the previous content is, once it left the target: the backup, or the target renamed
    // aside by a copying commit (moved into the backup when that is free).
    QString previousContent();
    // Gives the target the staged content (the target holds the previous content).
    bool replaceTarget();
    // Puts the staged content at the free final path.
    bool placeAtFreePath(const QString &staged);
    // Moves the run's content into the folder beside the output; where it is then (empty: it
    // was nowhere, or could not be kept).
    QString keepRunVersion();
    // Keeps the run's content for a later start: out of the dead run's staging folder, which
    // goes, into the folder beside the output. Where it waits (empty: it is nowhere).
    QString park();
    // Killed in the one rename that replaces the target (the new content beside it, the old
    // one in the backup or aside): the target takes its previous content back.
    void restorePrevious();
    // Removes what the moves of the commit leave on the way: staged copies of the new content
    // and partial copies. Only once the run's content is placed or kept.
    void removeLeftovers();
    // The final path holds the run's content now, put there by this start.
    EntryOutcome placed();
    // A move failed: the entry waits when the run's content is still there, else it is lost.
    EntryOutcome failed();
    // Whether the run's content is nowhere and the run never moved the entry: its staging
    // went before this start (the user's `rm`, or another run's clean-up of a dead run's
    // staging), and the path holds what it held before the run, or what someone else put there.
    // Called once the final path is known not to hold what the run wrote.
    bool goneBeforeItMoved()
    {
        return stagedContent().isEmpty() && !showsAStep(m_entry, false) && !m_movedLater();
    }
    // Such an entry is left as it is, and not said to be changed or left by anyone: the run
    // changed nothing of it.
    EntryOutcome neverMoved();

    const TransactionEntry &m_entry;
    const int m_index;
    const QString m_keepFolder;
    RecoveryReport *const m_report;
    const std::function<bool()> m_movedLater;
    const QString m_partial;
    const QString m_aside;
    const QString m_tempAside;
    const QString m_backupPartial;
    const QString m_waiting;
    QHash<QString, QHash<QString, QString>> m_prints;
};

QString EntryFinisher::stagedContent()
{
    for (const QString &candidate :
         {m_partial, m_entry.tempPath, m_tempAside, m_entry.backupPath, m_waiting}) {
        if (holdsNew(candidate))
            return candidate;
    }
    return QString();
}

QString EntryFinisher::previousContent()
{
    if (!m_entry.existedBefore)
        return QString();
    if (holdsOld(m_aside)) {
        moved();
        if (!FileMoves::occupied(m_entry.backupPath) &&
            FileMoves::renamePlain(m_aside, m_entry.backupPath))
            return m_entry.backupPath;
        if (holdsOld(m_entry.backupPath))
            FileMoves::removeAny(m_aside);
        else
            return m_aside;
    }
    if (!holdsOld(m_entry.backupPath))
        return QString();
    // Part of the previous content, left aside by a copying commit killed while it deleted it:
    // the backup holds it whole.
    if (FileMoves::occupied(m_aside)) {
        FileMoves::removeAny(m_aside);
        moved();
    }
    return m_entry.backupPath;
}

bool EntryFinisher::placeAtFreePath(const QString &staged)
{
    moved();
    if (staged == m_partial || staged == m_entry.backupPath || staged == m_tempAside ||
        staged == m_waiting)
        return FileMoves::renamePlain(staged, m_entry.finalPath);
    return FileMoves::moveDirectory(staged, m_entry.finalPath, m_entry.isDirectory);
}

bool EntryFinisher::replaceTarget()
{
    const QString &finalPath = m_entry.finalPath;
    const QString &backupPath = m_entry.backupPath;
    // Waiting at the backup path for its exchange with the target.
    if (holdsNew(backupPath)) {
        moved();
        if (FileMoves::exchangePaths(backupPath, finalPath))
            return true;
        // No exchange here: as the commit does it, the target's path empty for one rename.
        return (!FileMoves::occupied(m_partial) || FileMoves::removeAny(m_partial)) &&
               FileMoves::renamePlain(backupPath, m_partial) &&
               FileMoves::renamePlain(finalPath, backupPath) &&
               FileMoves::renamePlain(m_partial, finalPath);
    }
    const QString staged = stagedContent();
    if (staged.isEmpty())
        return false;
    moved();
    // A copying commit had backed the target up: the new content goes beside the target, the
    // target aside, the new content in its place.
    if (holdsOld(backupPath)) {
        if (staged != m_partial &&
            !((!FileMoves::occupied(m_partial) || FileMoves::removeAny(m_partial)) &&
              (FileMoves::tryRename(staged, m_partial) || FileMoves::copyAny(staged, m_partial))))
            return false;
        const bool placed = (!FileMoves::occupied(m_aside) || FileMoves::removeAny(m_aside)) &&
                            FileMoves::renamePlain(finalPath, m_aside) &&
                            FileMoves::renamePlain(m_partial, finalPath);
        if (placed)
            FileMoves::removeAny(m_aside);
        return placed;
    }
    // Nothing of the target was backed up yet: the commit's own swap.
    if (FileMoves::occupied(backupPath) || FileMoves::occupied(m_backupPartial))
        FileMoves::removeAny(m_backupPartial);
    if (FileMoves::occupied(backupPath))
        return false;
    // From where the content is; one beside the target first goes where the run staged it.
    TransactionEntry from = m_entry;
    from.tempPath = staged;
    if (staged == m_partial) {
        if (FileMoves::occupied(m_entry.tempPath) ||
            !FileMoves::renamePlain(staged, m_entry.tempPath))
            return false;
        from.tempPath = m_entry.tempPath;
    }
    QString error;
    return TargetSwap::replace(from, &error);
}

QString EntryFinisher::keepRunVersion()
{
    const QString staged = stagedContent();
    if (staged.isEmpty() || staged == m_entry.finalPath)
        return QString();
    moved();
    // Kept with the backups of the set where that is a rename, else in the folder beside the
    // output, which is on the staged content's file system.
    const QString name =
        CommitPaths::kRunVersionPrefix + CommitPaths::backupName(m_index, m_entry.finalPath);
    const QString setFolder = QFileInfo(m_entry.backupPath).path();
    const QString stagedFolder = QFileInfo(staged).path();
    QString folder = m_keepFolder;
    if (setFolder != m_keepFolder && QFileInfo(setFolder).isDir() &&
        FileMoves::takesNewEntries(setFolder) && FileMoves::sameFileSystem(setFolder, stagedFolder))
        folder = setFolder;
    QString target = folder + QLatin1Char('/') + name;
    for (int n = 2; FileMoves::occupied(target); ++n)
        target = folder + QLatin1Char('/') + name + QLatin1Char('_') + QString::number(n);
    if (!FileMoves::makePath(folder) ||
        !FileMoves::moveDirectory(staged, target, m_entry.isDirectory)) {
        qInfo() << "UnfinishedCommit: Failed to keep the conversion's version of:"
                << m_entry.finalPath << FileMoves::lastError();
        return QString();
    }
    return target;
}

QString EntryFinisher::park()
{
    const QString staged = stagedContent();
    // At the backup path nothing removes it while the commit is unfinished; in the staging
    // folder of the dead run the next run would, and beside the target it is in the way.
    if (staged.isEmpty() || staged == m_entry.backupPath || staged == m_waiting)
        return staged;
    moved();
    const QFileInfo folder(m_keepFolder);
    if ((folder.isDir() || FileMoves::makePath(m_keepFolder)) && !folder.isSymLink() &&
        !FileMoves::occupied(m_waiting) &&
        FileMoves::moveDirectory(staged, m_waiting, m_entry.isDirectory))
        return m_waiting;
    qInfo() << "UnfinishedCommit: The conversion's version waits in its staging folder:" << staged
            << FileMoves::lastError();
    return staged;
}

void EntryFinisher::restorePrevious()
{
    if (FileMoves::occupied(m_entry.finalPath) || !holdsNew(m_partial))
        return;
    const QString previous = previousContent();
    moved();
    if (!previous.isEmpty() && !FileMoves::renamePlain(previous, m_entry.finalPath))
        qInfo() << "UnfinishedCommit: Failed to put back the previous content of:"
                << m_entry.finalPath << FileMoves::lastError();
}

void EntryFinisher::removeLeftovers()
{
    // New content waiting at the backup path that is no longer needed there.
    if (holdsNew(m_entry.backupPath) && !holdsOld(m_entry.backupPath))
        FileMoves::removeAny(m_entry.backupPath);
    for (const QString &path :
         {m_entry.tempPath, m_tempAside, m_partial, m_backupPartial, m_waiting}) {
        if (FileMoves::occupied(path) && !FileMoves::removeAny(path))
            qInfo() << "UnfinishedCommit: Failed to remove a leftover:" << path;
    }
    moved();
}

EntryOutcome EntryFinisher::placed()
{
    moved();
    const QString previous = previousContent();
    if (!previous.isEmpty())
        m_report->replaced.append(previous);
    removeLeftovers();
    m_report->finished.append(m_entry.finalPath);
    return EntryOutcome::Placed;
}

EntryOutcome EntryFinisher::failed()
{
    const QString refusal = folderRefusal(m_entry.finalPath);
    const QString reason = refusal.isEmpty() ? FileMoves::lastError() : refusal;
    // Logged only: the notice names the path, and why.
    qInfo() << "UnfinishedCommit: Cannot finish yet:" << m_entry.finalPath << reason;
    moved();
    restorePrevious();
    const QString waiting = park();
    if (!waiting.isEmpty()) {
        if (m_report->waitingReason.isEmpty())
            m_report->waitingReason = reason;
        m_report->waiting.append({m_entry.finalPath, waiting, QString()});
        return EntryOutcome::Waiting;
    }
    m_report->failed.append({m_entry.finalPath, QString(), previousContent()});
    removeLeftovers();
    return EntryOutcome::Left;
}

EntryOutcome EntryFinisher::neverMoved()
{
    removeLeftovers();
    m_report->neverMoved.append(m_entry.finalPath);
    return EntryOutcome::Left;
}

EntryOutcome EntryFinisher::withhold(bool forGood)
{
    const QString &finalPath = m_entry.finalPath;
    // Put in place before what it names was changed: the run's, and left so.
    if (holdsNew(finalPath)) {
        previousContent();
        removeLeftovers();
        m_report->inPlace.append(finalPath);
        return EntryOutcome::Placed;
    }
    if (goneBeforeItMoved())
        return neverMoved();
    m_report->changedAnything = true;
    restorePrevious();
    if (forGood) {
        m_report->withheld.append({finalPath, keepRunVersion(), QString()});
        removeLeftovers();
        return EntryOutcome::Left;
    }
    const QString waiting = park();
    if (waiting.isEmpty()) {
        m_report->failed.append({finalPath, QString(), QString()});
        removeLeftovers();
        return EntryOutcome::Left;
    }
    m_report->waitingWith.append({finalPath, waiting, QString()});
    return EntryOutcome::Waiting;
}

EntryOutcome EntryFinisher::run()
{
    const QString &finalPath = m_entry.finalPath;
    const bool there = FileMoves::occupied(finalPath);
    // Killed in the one rename that puts the new content at an empty target: the user never
    // saw a target there, so the content goes in.
    if (!there && holdsNew(m_partial)) {
        m_report->changedAnything = true;
        if (!FileMoves::renamePlain(m_partial, finalPath))
            return failed();
        return placed();
    }
    if (there && holdsNew(finalPath)) {
        previousContent();
        removeLeftovers();
        m_report->inPlace.append(finalPath);
        return EntryOutcome::Placed;
    }
    if (goneBeforeItMoved())
        return neverMoved();
    // Written as it was: the target needed nothing, and holds something else now (the user's
    // edit), or nothing.
    if (m_entry.existedBefore && m_entry.newFingerprint == m_entry.oldFingerprint) {
        (there ? m_report->changed : m_report->removed)
            .append({finalPath, keepRunVersion(), previousContent()});
        removeLeftovers();
        return EntryOutcome::Left;
    }
    if (!there) {
        // A target that was there at the interruption, or one the run had put there (its
        // staged content is gone), or one whose folder is gone, was removed since.
        const QString staged = stagedContent();
        const bool folderGone = !QFileInfo(QFileInfo(finalPath).path()).isDir();
        if (m_entry.existedBefore || folderGone || staged.isEmpty() ||
            FileMoves::occupied(m_tempAside)) {
            m_report->removed.append({finalPath, keepRunVersion(), previousContent()});
            removeLeftovers();
            return EntryOutcome::Left;
        }
        m_report->changedAnything = true;
        if (!placeAtFreePath(staged))
            return failed();
        return placed();
    }
    if (holdsOld(finalPath)) {
        m_report->changedAnything = true;
        if (!replaceTarget() || !holdsNew(finalPath))
            return failed();
        return placed();
    }
    // Neither what the run wrote nor what it replaced: the user's, or another run's.
    m_report->changed.append({finalPath, keepRunVersion(), previousContent()});
    removeLeftovers();
    return EntryOutcome::Left;
}

} // namespace

bool UnfinishedCommit::began(const TransactionJournal &journal)
{
    // Every staged path still there: nothing left its staging, and no final path is read.
    if (std::all_of(
            journal.entries.cbegin(), journal.entries.cend(),
            [](const TransactionEntry &entry) { return FileMoves::occupied(entry.tempPath); }))
        return false;
    QList<qsizetype> order(journal.entries.size());
    std::iota(order.begin(), order.end(), 0);
    return lastStep(journal, order) >= 0;
}

void UnfinishedCommit::discard(const TransactionJournal &journal)
{
    for (const TransactionEntry &entry : journal.entries) {
        for (const QString &path : {entry.tempPath, entry.backupPath + FileMoves::kPartialSuffix}) {
            if (FileMoves::occupied(path) && !FileMoves::removeAny(path))
                qWarning() << "UnfinishedCommit: Failed to remove staged content:" << path;
        }
    }
}

bool UnfinishedCommit::finish(TransactionJournal &journal, const QString &keepFolder,
                              RecoveryReport *report, const std::function<bool()> &stillOwn)
{
    // By rank, and in the journal's order within one.
    QList<qsizetype> order(journal.entries.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&journal](qsizetype a, qsizetype b) {
        return journal.entries.at(a).rank < journal.entries.at(b).rank;
    });
    // The lowest rank of an entry left for good, and of one that waits.
    constexpr int kNone = std::numeric_limits<int>::max();
    int leftRank = kNone;
    int waitingRank = kNone;
    bool ok = true;
    // Where the last step of the commit shows, found once an entry's content is nowhere: read
    // before this start moves anything after that entry.
    std::optional<qsizetype> last;
    for (qsizetype at = 0; at < order.size(); ++at) {
        const qsizetype i = order.at(at);
        const auto movedLater = [&journal, &order, &last, at] {
            if (!last)
                last = lastStep(journal, order);
            return *last > at;
        };
        TransactionEntry &entry = journal.entries[i];
        const int rank = int(entry.rank);
        const EntryOutcome before = entry.outcome;
        // Settled by an earlier start.
        if (before == EntryOutcome::Placed || before == EntryOutcome::Left) {
            if (before == EntryOutcome::Left)
                leftRank = qMin(leftRank, rank);
            continue;
        }
        if (stillOwn && !stillOwn()) {
            qInfo() << "UnfinishedCommit: Another start took this recovery over; it finishes it:"
                    << journal.setDir;
            report->lostLocks = true;
            return false;
        }
        const bool changedBefore = report->changedAnything;
        report->changedAnything = false;
        EntryFinisher finisher(entry, int(i), keepFolder, report, movedLater);
        if (leftRank < rank)
            entry.outcome = finisher.withhold(true);
        else if (waitingRank < rank)
            entry.outcome = finisher.withhold(false);
        else
            entry.outcome = finisher.run();
        if (entry.outcome == EntryOutcome::Left)
            leftRank = qMin(leftRank, rank);
        else if (entry.outcome == EntryOutcome::Waiting)
            waitingRank = qMin(waitingRank, rank);
        report->outcomeChanged = report->outcomeChanged || entry.outcome != before;
        ok = ok && entry.outcome != EntryOutcome::Waiting;
        if (report->changedAnything)
            CommitCheckpoints::reach(QStringLiteral("recovered-entry"));
        report->changedAnything = report->changedAnything || changedBefore;
    }
    return ok && report->failed.isEmpty();
}

} // namespace Corvane
