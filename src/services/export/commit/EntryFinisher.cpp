#include "services/export/commit/EntryFinisher.h"

#include "services/export/KiCadLibraryTableManager.h"
#include "services/export/LibraryInstallation.h"
#include "services/export/commit/CommitPaths.h"
#include "services/export/commit/ContentFingerprint.h"
#include "services/export/commit/ContentSketch.h"
#include "services/export/commit/FileMoves.h"
#include "services/export/commit/RecoveryReport.h"
#include "services/export/commit/TargetSwap.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>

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

} // namespace

EntryFinisher::EntryFinisher(const TransactionEntry &entry, int index, const QString &keepFolder,
                             RecoveryReport *report, const RunStop &stop,
                             const std::function<bool()> &movedLater)
    : m_entry(entry)
    , m_index(index)
    , m_keepFolder(keepFolder)
    , m_report(report)
    , m_stop(stop)
    , m_movedLater(movedLater)
    , m_partial(entry.finalPath + FileMoves::kPartialSuffix)
    , m_aside(entry.finalPath + FileMoves::kAsideSuffix)
    , m_tempAside(entry.tempPath + FileMoves::kAsideSuffix)
    , m_backupPartial(entry.backupPath + FileMoves::kPartialSuffix)
    , m_waiting(keepFolder + QLatin1Char('/') + CommitPaths::kWaitingPrefix +
                CommitPaths::backupName(index, entry.finalPath))
{}

bool EntryFinisher::showsAStep(const TransactionEntry &entry, bool byContent)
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

bool EntryFinisher::holdsPrint(const QString &path, const QString &fingerprint)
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
    return FileMoves::moveDirectory(staged, m_entry.finalPath, m_entry.isDirectory, m_stop);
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
        !FileMoves::moveDirectory(staged, target, m_entry.isDirectory, m_stop)) {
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
        FileMoves::moveDirectory(staged, m_waiting, m_entry.isDirectory, m_stop))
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
    noteStagingGone();
    removeLeftovers();
    return EntryOutcome::Left;
}

EntryOutcome EntryFinisher::addRow()
{
    bool changed = false;
    QString cause;
    QString reason;
    const bool added = KiCadLibraryTableManager::addRecordedRow(
        m_entry.finalPath, m_entry.tableRowName, m_entry.tableRow, &changed, &cause, &reason,
        m_stop);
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
    noteStagingGone();
    return EntryOutcome::Left;
}

void EntryFinisher::noteStagingGone()
{
    const QString staging = QFileInfo(m_entry.tempPath).path();
    if (!m_entry.tempPath.isEmpty() && !m_report->stagingGone.contains(staging))
        m_report->stagingGone.append(staging);
}

void EntryFinisher::notePrevious(const QString &previous)
{
    if (!previous.isEmpty())
        m_report->replaced.append(previous);
    else if (m_entry.existedBefore && m_entry.newFingerprint != m_entry.oldFingerprint)
        // Backed up, as the commit backs up every target it replaces, and gone since.
        m_report->previousGone.append({m_entry.finalPath, QString(), m_entry.backupPath});
}

EntryOutcome EntryFinisher::heldAsWritten()
{
    // Where what it held before is kept, as the commit that put it there would have said.
    notePrevious(previousContent());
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
        noteStagingGone();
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
    // The run's content is nowhere, and the path holds what it held before the run: its staging
    // went (the user's `rm -rf .tmp`), or the run's content went after it was put in place.
    if (there && staged.isEmpty() && !asWritten && holdsOld(finalPath))
        return Standing::Lost;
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
    // the user changed then was the run's, unless the user put something else there (what it
    // held before the run, an older copy).
    return there && staged.isEmpty() && editsRuns() ? Standing::ChangedRuns : Standing::Kept;
}

QString EntryFinisher::previousInPlace()
{
    if (holdsOld(m_entry.backupPath))
        return m_entry.backupPath;
    return holdsOld(m_aside) ? m_aside : QString();
}

bool EntryFinisher::editsRuns()
{
    const QString previous = previousInPlace();
    if (previous.isEmpty())
        return true;
    // A copy of what it held before (its old fingerprint may tell only the tree it was, not
    // what that held).
    const QString &finalPath = m_entry.finalPath;
    if (ContentFingerprint::of(finalPath) == ContentFingerprint::of(previous))
        return false;
    if (m_entry.newSketch.isEmpty())
        return true;
    if (ContentSketch::isSketch(m_entry.newSketch)) {
        // The sketch of the run's content alone (what it replaced could not be read, or was far
        // larger; or a journal of an earlier version).
        const QString users = ContentSketch::like(finalPath, m_entry.newSketch);
        const double likeRuns = ContentSketch::resemblance(users, m_entry.newSketch);
        const double likeBefore =
            ContentSketch::resemblance(users, ContentSketch::like(previous, m_entry.newSketch));
        qInfo() << "UnfinishedCommit: What the user left at" << finalPath
                << "is like the run's content" << likeRuns << "and like what it held before"
                << likeBefore;
        return likeRuns > likeBefore;
    }
    // By what the run's content gained and lost against what it replaced: a run that adds a
    // part to a large library changes a few of its lines, and only those tell the two apart.
    const ContentSketch::Nearer nearer = ContentSketch::nearer(finalPath, m_entry.newSketch);
    qInfo() << "UnfinishedCommit: What the user left at" << finalPath << "is nearer"
            << (nearer == ContentSketch::Nearer::First    ? "the run's content"
                : nearer == ContentSketch::Nearer::Second ? "what it held before"
                                                          : "neither");
    return nearer == ContentSketch::Nearer::First;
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
        // What it held before is gone: the run's content stays, and the user hears so (once,
        // where a unit broken on the way is taken back after the entry was placed).
        removeLeftovers();
        if (!m_report->inPlace.contains(finalPath) && !m_report->finished.contains(finalPath)) {
            notePrevious(previous);
            m_report->inPlace.append(finalPath);
        }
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
        noteStagingGone();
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
    // A library table the user made a link since (CommitPaths::isLinkedProjectTable): never
    // written through nor over; the run's row is the user's to add, unless the table it leads
    // to lists the library already.
    if (QFileInfo(finalPath).isSymLink() && !m_entry.isDirectory &&
        KiCadLibraryTableManager::isTableRow(m_entry.tableRowName, m_entry.tableRow))
        return addRow();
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

} // namespace Corvane
