#include "services/export/commit/UnfinishedCommit.h"

#include "services/export/commit/CommitCheckpoints.h"
#include "services/export/commit/CommitPaths.h"
#include "services/export/commit/ContentFingerprint.h"
#include "services/export/commit/FileMoves.h"
#include "services/export/commit/RecoveryReport.h"
#include "services/export/commit/TargetSwap.h"

#include <QDebug>
#include <QFileInfo>
#include <QHash>

namespace Corvane {

namespace {

// One entry of the journal and the paths its commit used on the way.
class EntryFinisher
{
public:
    EntryFinisher(const TransactionEntry &entry, int index, const QString &keepFolder,
                  RecoveryReport *report)
        : m_entry(entry)
        , m_index(index)
        , m_keepFolder(keepFolder)
        , m_report(report)
        , m_partial(entry.finalPath + FileMoves::kPartialSuffix)
        , m_aside(entry.finalPath + FileMoves::kAsideSuffix)
        , m_tempAside(entry.tempPath + FileMoves::kAsideSuffix)
        , m_backupPartial(entry.backupPath + FileMoves::kPartialSuffix)
    {}

    bool run();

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
    // or at the backup path for its exchange with the target. Empty when it is nowhere.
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
    // Removes what the moves of the commit leave on the way: staged copies of the new content
    // and partial copies. Only once the run's content is placed or kept.
    void removeLeftovers();
    // The final path holds the run's content now, put there by this start.
    bool placed();
    bool failed();

    const TransactionEntry &m_entry;
    const int m_index;
    const QString m_keepFolder;
    RecoveryReport *const m_report;
    const QString m_partial;
    const QString m_aside;
    const QString m_tempAside;
    const QString m_backupPartial;
    QHash<QString, QHash<QString, QString>> m_prints;
};

QString EntryFinisher::stagedContent()
{
    for (const QString &candidate :
         {m_partial, m_entry.tempPath, m_tempAside, m_entry.backupPath}) {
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
    if (staged == m_partial || staged == m_entry.backupPath || staged == m_tempAside)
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
    if (staged != m_entry.tempPath) {
        if (FileMoves::occupied(m_entry.tempPath) ||
            !FileMoves::renamePlain(staged, m_entry.tempPath))
            return false;
    }
    QString error;
    return TargetSwap::replace(m_entry, &error);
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
        qWarning() << "UnfinishedCommit: Failed to keep the conversion's version of:"
                   << m_entry.finalPath << FileMoves::lastError();
        return QString();
    }
    return target;
}

void EntryFinisher::removeLeftovers()
{
    // New content waiting at the backup path that is no longer needed there.
    if (holdsNew(m_entry.backupPath) && !holdsOld(m_entry.backupPath))
        FileMoves::removeAny(m_entry.backupPath);
    for (const QString &path : {m_entry.tempPath, m_tempAside, m_partial, m_backupPartial}) {
        if (FileMoves::occupied(path) && !FileMoves::removeAny(path))
            qWarning() << "UnfinishedCommit: Failed to remove a leftover:" << path;
    }
    moved();
}

bool EntryFinisher::placed()
{
    moved();
    const QString previous = previousContent();
    if (!previous.isEmpty())
        m_report->replaced.append(previous);
    removeLeftovers();
    m_report->finished.append(m_entry.finalPath);
    return true;
}

bool EntryFinisher::failed()
{
    qWarning() << "UnfinishedCommit: Failed to finish:" << m_entry.finalPath
               << FileMoves::lastError();
    m_report->failed.append({m_entry.finalPath, keepRunVersion(), previousContent()});
    removeLeftovers();
    return false;
}

bool EntryFinisher::run()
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
    // Written as it was: the target needs nothing, whatever it holds now.
    if (m_entry.existedBefore && m_entry.newFingerprint == m_entry.oldFingerprint) {
        previousContent();
        removeLeftovers();
        return true;
    }
    if (there && holdsNew(finalPath)) {
        previousContent();
        removeLeftovers();
        m_report->inPlace.append(finalPath);
        return true;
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
            return true;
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
    return true;
}

} // namespace

bool UnfinishedCommit::began(const TransactionJournal &journal)
{
    for (const TransactionEntry &entry : journal.entries) {
        if (!FileMoves::occupied(entry.tempPath))
            return true;
    }
    return false;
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

bool UnfinishedCommit::finish(const TransactionJournal &journal, const QString &keepFolder,
                              RecoveryReport *report)
{
    bool ok = true;
    for (int i = 0; i < journal.entries.size(); ++i) {
        const bool changedBefore = report->changedAnything;
        report->changedAnything = false;
        ok = EntryFinisher(journal.entries.at(i), i, keepFolder, report).run() && ok;
        if (report->changedAnything)
            CommitCheckpoints::reach(QStringLiteral("recovered-entry"));
        report->changedAnything = report->changedAnything || changedBefore;
    }
    return ok;
}

} // namespace Corvane
