#include "services/export/commit/UnfinishedCommit.h"

#include "services/export/KiCadLibraryTableManager.h"
#include "services/export/LibraryInstallation.h"
#include "services/export/commit/CommitCheckpoints.h"
#include "services/export/commit/CommitOwnership.h"
#include "services/export/commit/CommitPaths.h"
#include "services/export/commit/ContentFingerprint.h"
#include "services/export/commit/FileMoves.h"
#include "services/export/commit/RecoveryReport.h"
#include "services/export/commit/TargetSwap.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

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

    // What the entry is to the library unit it belongs to, seen before anything moves.
    enum class Standing {
        Open,        // it holds, or can take, the run's content
        ChangedRuns, // changed after the run had put it in place: the change is to the run's
        Kept,        // changed or removed before the run put it in place: left as the user had it
        Refused,     // its folder cannot be written: it cannot take the run's content yet
    };
    Standing standing();
    // Gives the entry the run's content where nothing stands in the way.
    EntryOutcome run();
    // Leaves the entry as it was before the run, because another entry of its library unit is
    // left as the user had it (`forGood`, the run's content kept beside the output; `names`:
    // the entry names that one, else it goes with it) or waits: a final path that holds the
    // run's content takes its previous content back.
    EntryOutcome takeBack(bool forGood, bool names);
    // Keeps the run's content waiting beside the output with the unit's entry that waits
    // (`names`: this one names it).
    EntryOutcome waitWithLibrary(bool names);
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
    // A library table changed since it was read: the run's row is added to it as it is now, as
    // a live run adds its own, or, where the table cannot be changed, the user is told to add
    // it by hand.
    EntryOutcome addRow();
    // A LibrePCB project's library changed since the run merged into it (another run merged
    // its own elements): the run's elements, from its content at `staged`, are added to it as
    // it is now, as a live run merges them; where they cannot be, the run's content waits for a
    // later start.
    EntryOutcome addElements(const QString &staged);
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
    // The final path holds what the run wrote: its previous content is kept as a backup, and
    // the entry is in place.
    EntryOutcome heldAsWritten();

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

EntryOutcome EntryFinisher::addRow()
{
    bool changed = false;
    QString cause;
    QString reason;
    const bool added = KiCadLibraryTableManager::addRecordedRow(
        m_entry.finalPath, m_entry.tableRowName, m_entry.tableRow, &changed, &cause, &reason);
    moved();
    const QString previous = previousContent();
    removeLeftovers();
    if (!added) {
        m_report->byHand.append({m_entry.finalPath, m_entry.tableRowName, cause, reason});
        return EntryOutcome::Left;
    }
    // Put in place by the run and changed since: what it held before the run is kept.
    if (!previous.isEmpty())
        m_report->replaced.append(previous);
    if (changed) {
        m_report->changedAnything = true;
        m_report->merged.append(m_entry.finalPath);
    }
    return EntryOutcome::Placed;
}

EntryOutcome EntryFinisher::addElements(const QString &staged)
{
    bool added = false;
    QString reason;
    if (!addLibrePcbElements(staged, m_entry.finalPath, m_entry.mergedElements, &added, &reason)) {
        FileMoves::setLastError(reason);
        return failed();
    }
    moved();
    const QString previous = previousContent();
    removeLeftovers();
    // Put in place by the run and changed since: what it held before the run is kept.
    if (!previous.isEmpty())
        m_report->replaced.append(previous);
    if (added) {
        qInfo() << "UnfinishedCommit: Added the elements of an interrupted conversion to the "
                   "LibrePCB project library as it is now:"
                << m_entry.finalPath;
        m_report->changedAnything = true;
        m_report->mergedLibraries.append(m_entry.finalPath);
    }
    return EntryOutcome::Placed;
}

EntryOutcome EntryFinisher::neverMoved()
{
    removeLeftovers();
    m_report->neverMoved.append(m_entry.finalPath);
    return EntryOutcome::Left;
}

EntryOutcome EntryFinisher::heldAsWritten()
{
    previousContent();
    removeLeftovers();
    m_report->inPlace.append(m_entry.finalPath);
    return EntryOutcome::Placed;
}

EntryOutcome EntryFinisher::withhold(bool forGood)
{
    const QString &finalPath = m_entry.finalPath;
    // Put in place before what it names was changed: the run's, and left so.
    if (holdsNew(finalPath))
        return heldAsWritten();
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

EntryFinisher::Standing EntryFinisher::standing()
{
    const QString &finalPath = m_entry.finalPath;
    const bool there = FileMoves::occupied(finalPath);
    if ((there && holdsNew(finalPath)) || (!there && holdsNew(m_partial)))
        return Standing::Open;
    const bool asWritten =
        m_entry.existedBefore && m_entry.newFingerprint == m_entry.oldFingerprint;
    const QString staged = stagedContent();
    bool takes = false;
    if (there)
        takes = !asWritten && holdsOld(finalPath);
    else
        takes = !asWritten && !m_entry.existedBefore && !staged.isEmpty() &&
                QFileInfo(QFileInfo(finalPath).path()).isDir() && !FileMoves::occupied(m_tempAside);
    // Something else at the backup path, where the previous content goes.
    const bool backupTaken = there && FileMoves::occupied(m_entry.backupPath) &&
                             !holdsNew(m_entry.backupPath) && !holdsOld(m_entry.backupPath);
    if (takes)
        return folderRefusal(finalPath).isEmpty() && !backupTaken ? Standing::Open
                                                                  : Standing::Refused;
    // The run's content is nowhere but at the final path once the run had put it there: what
    // the user changed then was the run's.
    return there && staged.isEmpty() ? Standing::ChangedRuns : Standing::Kept;
}

EntryOutcome EntryFinisher::takeBack(bool forGood, bool names)
{
    const QString &finalPath = m_entry.finalPath;
    m_report->changedAnything = true;
    if (!holdsNew(finalPath)) {
        restorePrevious();
        if (!forGood)
            return waitWithLibrary(names);
        (names ? m_report->withheld : m_report->withLibrary)
            .append({finalPath, keepRunVersion(), QString()});
        removeLeftovers();
        return EntryOutcome::Left;
    }
    const QString previous = previousContent();
    if (m_entry.existedBefore && previous.isEmpty()) {
        // What it held before is gone: the run's content stays.
        removeLeftovers();
        m_report->inPlace.append(finalPath);
        return EntryOutcome::Placed;
    }
    moved();
    // The run's content leaves the final path as the commit put it there, backwards: exchanged
    // with the backup, or beside the target for one rename (where a start killed then finds it
    // and puts the previous content back, restorePrevious).
    bool back =
        previous == m_entry.backupPath && FileMoves::exchangePaths(m_entry.backupPath, finalPath);
    if (!back) {
        back = (!FileMoves::occupied(m_partial) || FileMoves::removeAny(m_partial)) &&
               FileMoves::renamePlain(finalPath, m_partial) &&
               (previous.isEmpty() || FileMoves::renamePlain(previous, finalPath));
    }
    moved();
    if (!back) {
        qInfo() << "UnfinishedCommit: Failed to put back the previous content of:" << finalPath
                << FileMoves::lastError();
        restorePrevious();
        if (holdsNew(finalPath)) {
            removeLeftovers();
            m_report->inPlace.append(finalPath);
            return EntryOutcome::Placed;
        }
    }
    if (forGood) {
        (names ? m_report->withheld : m_report->withLibrary)
            .append({finalPath, keepRunVersion(), QString()});
        removeLeftovers();
        return EntryOutcome::Left;
    }
    return waitWithLibrary(names);
}

EntryOutcome EntryFinisher::waitWithLibrary(bool names)
{
    const QString waiting = park();
    if (waiting.isEmpty()) {
        m_report->failed.append({m_entry.finalPath, QString(), QString()});
        removeLeftovers();
        return EntryOutcome::Left;
    }
    (names ? m_report->waitingWith : m_report->waitingWithLibrary)
        .append({m_entry.finalPath, waiting, QString()});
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
    if (there && holdsNew(finalPath))
        return heldAsWritten();
    // A library table that changed since the run read it (another run added its row, or the
    // user changed it): the run's row goes into it as it is now, unless it holds the run's
    // content or what the run replaced.
    if (there && !holdsOld(finalPath) && !m_entry.isDirectory &&
        KiCadLibraryTableManager::isTableRow(m_entry.tableRowName, m_entry.tableRow))
        return addRow();
    if (there && !holdsOld(finalPath) && m_entry.isDirectory && !m_entry.mergedElements.isEmpty()) {
        const QString staged = stagedContent();
        if (!staged.isEmpty())
            return addElements(staged);
        // Put in place by the run, and merged into since by another run: the run's elements
        // are there.
        if (holdsLibrePcbElements(finalPath, m_entry.mergedElements))
            return heldAsWritten();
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
                              RecoveryReport *report)
{
    const auto takenOver = [&journal, report] {
        qInfo() << "UnfinishedCommit: Another start took this recovery over; it finishes it:"
                << journal.setDir;
        report->lostLocks = true;
        return false;
    };
    // By rank, and in the journal's order within one.
    QList<qsizetype> order(journal.entries.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&journal](qsizetype a, qsizetype b) {
        return journal.entries.at(a).rank < journal.entries.at(b).rank;
    });
    constexpr int kNone = std::numeric_limits<int>::max();
    // Each library unit (LibraryUnit) is the run's whole or the user's whole: seen before
    // anything moves, an entry of it left as the user had it (changed or removed before the
    // run put it in place, or settled so by an earlier start that placed none of it) keeps
    // every other entry as it was before the run; one whose folder cannot be written keeps
    // them waiting with it. An entry the user changed after the run had put it in place keeps
    // the change, and the others take the run's content: the user worked on the run's library.
    struct Unit
    {
        bool users = false;
        bool waits = false;
        bool settledLeft = false;
        bool settledPlaced = false;
        int keptRank = kNone;    // the lowest rank of an entry kept as the user had it
        int refusedRank = kNone; // and of one that cannot take its content yet
    };
    QHash<QString, Unit> units;
    QHash<qsizetype, EntryFinisher::Standing> standings;
    for (const qsizetype i : std::as_const(order)) {
        const TransactionEntry &entry = journal.entries.at(i);
        if (entry.unit.isEmpty())
            continue;
        Unit &unit = units[entry.unit];
        if (entry.outcome == EntryOutcome::Left) {
            unit.settledLeft = true;
            unit.keptRank = qMin(unit.keptRank, int(entry.rank));
            continue;
        }
        if (entry.outcome == EntryOutcome::Placed) {
            unit.settledPlaced = true;
            continue;
        }
        // Where an entry stands does not ask what the commit moved after it.
        const EntryFinisher::Standing standing =
            EntryFinisher(entry, int(i), keepFolder, report, [] { return false; }).standing();
        standings.insert(i, standing);
        if (standing == EntryFinisher::Standing::Kept) {
            unit.users = true;
            unit.keptRank = qMin(unit.keptRank, int(entry.rank));
        } else if (standing == EntryFinisher::Standing::Refused) {
            unit.waits = true;
            unit.refusedRank = qMin(unit.refusedRank, int(entry.rank));
        }
    }
    for (Unit &unit : units) {
        unit.users = unit.users || (unit.settledLeft && !unit.settledPlaced);
        unit.waits = unit.waits && !unit.users;
    }
    const bool outcomeChangedBefore = report->outcomeChanged;
    // What earlier starts had settled.
    QHash<qsizetype, EntryOutcome> before;
    for (qsizetype i = 0; i < journal.entries.size(); ++i)
        before.insert(i, journal.entries.at(i).outcome);
    // The lowest rank of an entry left for good, and of one that waits.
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
        const EntryOutcome settled = entry.outcome;
        const EntryFinisher::Standing standing = standings.value(i, EntryFinisher::Standing::Open);
        // The user's change of what the run had put in place: what names it finds it there.
        const bool changedRuns =
            standing == EntryFinisher::Standing::ChangedRuns && !units.value(entry.unit).users;
        // Settled by an earlier start.
        if (settled == EntryOutcome::Placed || settled == EntryOutcome::Left) {
            if (settled == EntryOutcome::Left && !units.value(entry.unit).settledPlaced)
                leftRank = qMin(leftRank, rank);
            continue;
        }
        if (!CommitOwnership::check())
            return takenOver();
        const bool changedBefore = report->changedAnything;
        report->changedAnything = false;
        EntryFinisher finisher(entry, int(i), keepFolder, report, movedLater);
        const Unit unit = units.value(entry.unit);
        const bool asUserHadIt = standing == EntryFinisher::Standing::Kept ||
                                 standing == EntryFinisher::Standing::ChangedRuns;
        if (unit.users)
            entry.outcome =
                asUserHadIt ? finisher.run() : finisher.takeBack(true, unit.keptRank < rank);
        else if (unit.waits)
            entry.outcome = standing == EntryFinisher::Standing::Refused
                                ? finisher.run()
                                : finisher.takeBack(false, unit.refusedRank < rank);
        else if (leftRank < rank)
            entry.outcome = finisher.withhold(true);
        else if (waitingRank < rank)
            entry.outcome = finisher.withhold(false);
        else
            entry.outcome = finisher.run();
        if (entry.outcome == EntryOutcome::Left && !changedRuns)
            leftRank = qMin(leftRank, rank);
        else if (entry.outcome == EntryOutcome::Waiting)
            waitingRank = qMin(waitingRank, rank);
        ok = ok && entry.outcome != EntryOutcome::Waiting;
        if (report->changedAnything)
            CommitCheckpoints::reach(QStringLiteral("recovered-entry"));
        report->changedAnything = report->changedAnything || changedBefore;
    }
    // Taken over during the last entry: what this start made of it is not what happened.
    if (!CommitOwnership::check())
        return takenOver();
    // A move that failed on the way, which nothing above foresaw, leaves a unit mixed: what of
    // it was put in place goes back, and waits with the rest, or stays out for good when the
    // rest is lost. Not where the user changed what the run had put in place: that unit is
    // the run's.
    QSet<QString> runs;
    for (auto it = standings.cbegin(); it != standings.cend(); ++it) {
        if (it.value() == EntryFinisher::Standing::ChangedRuns)
            runs.insert(journal.entries.at(it.key()).unit);
    }
    QHash<QString, bool> broken; // by unit: for good
    for (const qsizetype i : std::as_const(order)) {
        const TransactionEntry &entry = journal.entries.at(i);
        const Unit unit = units.value(entry.unit);
        if (entry.unit.isEmpty() || unit.users || unit.waits || runs.contains(entry.unit))
            continue;
        const bool lost = entry.outcome == EntryOutcome::Left &&
                          std::any_of(report->failed.cbegin(), report->failed.cend(),
                                      [&entry](const RecoveryReport::Left &left) {
                                          return left.path == entry.finalPath;
                                      });
        if (entry.outcome == EntryOutcome::Waiting || lost)
            broken[entry.unit] = broken.value(entry.unit) || lost;
    }
    for (const qsizetype i : std::as_const(order)) {
        TransactionEntry &entry = journal.entries[i];
        if (!broken.contains(entry.unit) || entry.outcome != EntryOutcome::Placed ||
            before.value(i) == EntryOutcome::Placed)
            continue;
        const QString placedFrom = entry.backupPath;
        // It was put in place: the commit had moved it.
        EntryFinisher finisher(entry, int(i), keepFolder, report, [] { return true; });
        entry.outcome = finisher.takeBack(broken.value(entry.unit), false);
        if (entry.outcome == EntryOutcome::Placed)
            continue;
        report->finished.removeAll(entry.finalPath);
        report->inPlace.removeAll(entry.finalPath);
        report->replaced.removeAll(placedFrom);
        report->replaced.removeAll(entry.finalPath + FileMoves::kAsideSuffix);
        ok = ok && entry.outcome != EntryOutcome::Waiting;
    }
    report->outcomeChanged = outcomeChangedBefore;
    for (qsizetype i = 0; i < journal.entries.size(); ++i)
        report->outcomeChanged =
            report->outcomeChanged || journal.entries.at(i).outcome != before.value(i);
    // Or while a unit was taken back.
    if (!CommitOwnership::check())
        return takenOver();
    return ok && report->failed.isEmpty();
}

} // namespace Corvane
