/*
 * Puts an entry's staged content at its final path while the content it replaces is kept at the
 * backup path, and takes such replacements back. replace() picks one of two ways: on one file
 * system the contents change places by renames, otherwise the old one is first copied to the
 * backup. Both work on a Swap, which holds the entry's paths, words the failures and returns
 * staged content after one. New content reaches the final path by a rename or an exchange, not by
 * a copy written there. undo() relies on the backups that replace() left.
 */
#include "services/export/commit/TargetSwap.h"

#include "core/i18n/WriterMessages.h"
#include "services/export/commit/CommitCheckpoints.h"
#include "services/export/commit/CommitPaths.h"
#include "services/export/commit/FileMoves.h"

#include <QDebug>
#include <QFileInfo>

namespace Corvane {

bool TargetSwap::placeStaged(const QString &tempPath, const QString &slot)
{
    if (FileMoves::tryRename(tempPath, slot))
        return true;
    const QString partial = slot + FileMoves::kPartialSuffix;
    FileMoves::setCopyCheckpoint(QStringLiteral("promotion-copy"));
    // The copy is made under a side name and renamed only when whole, so the slot never holds part
    // of it. An occupied slot ends the chain before anything is removed or copied, and a partial
    // left from before is cleared first.
    const bool copied = !FileMoves::occupied(slot) &&
                        (!FileMoves::occupied(partial) || FileMoves::removeAny(partial)) &&
                        FileMoves::copyAny(tempPath, partial) &&
                        FileMoves::renamePlain(partial, slot);
    FileMoves::setCopyCheckpoint(QString());
    if (!copied) {
        FileMoves::removeAny(partial);
        return false;
    }
    if (!FileMoves::removeAny(tempPath))
        qWarning() << "TargetSwap: Failed to remove the staged copy:" << tempPath;
    return true;
}

namespace {

// What the entry's paths are, and the failures of its replace, each with its reason in
// `error`: false.
struct Swap
{
    // The first three members refer to strings of the entry, which must outlive the Swap; the two
    // side names are strings of its own.
    explicit Swap(const TransactionEntry &entry)
        : finalPath(entry.finalPath)
        , tempPath(entry.tempPath)
        , backupPath(entry.backupPath)
        , partial(entry.finalPath + FileMoves::kPartialSuffix)
        , aside(entry.finalPath + FileMoves::kAsideSuffix)
    {}

    // Writes through `error` without a test, so it must not be null, and returns false so that a
    // failed step can return the call itself.
    bool backupFailed(const QString &reason, QString *error) const
    {
        *error = CommitMessages::text(
                     QT_TRANSLATE_NOOP("CommitMessages", "无法在 %2 中保留 %1 的备份：%3"))
                     .arg(CommitPaths::native(finalPath),
                          CommitPaths::native(QFileInfo(backupPath).path()), reason);
        // Logged only: the caller reports the failure (a run's error, a start's notice).
        qInfo() << "TargetSwap: Failed to back up existing target:" << finalPath << "to"
                << backupPath << reason;
        return false;
    }
    bool promotionFailed(const QString &reason, QString *error) const
    {
        qInfo() << "TargetSwap: Failed to promote temp path:" << tempPath << "to" << finalPath
                << reason;
        *error =
            CommitMessages::text(QT_TRANSLATE_NOOP("CommitMessages", "无法将新的 %1 放到位：%2"))
                .arg(CommitPaths::native(finalPath), reason);
        return false;
    }
    // After a failure the staged content goes back where it was staged, never lost: the run
    // rolls it back, and a start that finishes a commit keeps it for a later one.
    void backToStaging(const QString &from) const
    {
        // Where tempPath is still occupied, the content was copied from it and not renamed, so the
        // copy at `from` is removed.
        if (!FileMoves::occupied(from) ||
            (!FileMoves::occupied(tempPath) && FileMoves::renamePlain(from, tempPath)))
            return;
        FileMoves::removeAny(from);
    }

    const QString &finalPath;
    const QString &tempPath;
    const QString &backupPath;
    const QString partial;
    const QString aside;
};

// The backup on the target's file system: the staged content goes to the backup path and is
// exchanged with the target, or waits beside it for one rename.
bool replaceBeside(const Swap &swap, QString *error)
{
    const QString &finalPath = swap.finalPath;
    const QString &tempPath = swap.tempPath;
    const QString &backupPath = swap.backupPath;
    const QString &partial = swap.partial;
    // Checked before anything moves, as the staged content is about to take this very path.
    if (FileMoves::occupied(backupPath))
        return swap.backupFailed(
            CommitMessages::text(QT_TRANSLATE_NOOP("CommitMessages", "备份路径已被占用")), error);
    if (!TargetSwap::placeStaged(tempPath, backupPath))
        return swap.promotionFailed(FileMoves::lastError(), error);
    // One call leaves the new content at finalPath and the old at backupPath, so target and backup
    // are done together and the three checkpoints follow at once.
    if (FileMoves::exchangePaths(backupPath, finalPath)) {
        CommitCheckpoints::reach(QStringLiteral("exchanged"));
        CommitCheckpoints::reach(QStringLiteral("backed-up"));
        CommitCheckpoints::reach(QStringLiteral("promoted"));
        return true;
    }
    // No exchange on this file system.
    const bool waiting = (!FileMoves::occupied(partial) || FileMoves::removeAny(partial)) &&
                         FileMoves::renamePlain(backupPath, partial);
    if (!waiting) {
        const QString reason = FileMoves::lastError();
        swap.backToStaging(backupPath);
        return swap.promotionFailed(reason, error);
    }
    // backupPath is free again, since the staged content has moved on to partial, and now takes
    // the old content.
    if (!FileMoves::renamePlain(finalPath, backupPath)) {
        // Read before the clean-up, whose own file operations could change the last error.
        const QString reason = FileMoves::lastError();
        swap.backToStaging(partial);
        return swap.backupFailed(reason, error);
    }
    // The one rename during which the final path is empty.
    CommitCheckpoints::reach(QStringLiteral("replacing"));
    if (!FileMoves::renamePlain(partial, finalPath)) {
        const QString reason = FileMoves::lastError();
        // The old content returns to the target; should that fail too, it stays at backupPath and
        // the warning names both places.
        if (!FileMoves::renamePlain(backupPath, finalPath))
            qWarning() << "TargetSwap: Failed to restore backup:" << backupPath << "to"
                       << finalPath;
        swap.backToStaging(partial);
        return swap.promotionFailed(reason, error);
    }
    CommitCheckpoints::reach(QStringLiteral("backed-up"));
    CommitCheckpoints::reach(QStringLiteral("promoted"));
    return true;
}

// The backup on another file system (or every move forced to copy): a copy of the target,
// which stays while the new content is put beside it, then two renames.
bool replaceByCopy(const Swap &swap, QString *error)
{
    const QString &finalPath = swap.finalPath;
    const QString &tempPath = swap.tempPath;
    const QString &backupPath = swap.backupPath;
    const QString &partial = swap.partial;
    const QString &aside = swap.aside;
    const QString backupPartial = backupPath + FileMoves::kPartialSuffix;
    FileMoves::setCopyCheckpoint(QStringLiteral("backup-copy"));
    // Each step runs only if the one before it worked. The backup gets its name by the last
    // rename, so what this puts at backupPath is a whole copy, and finalPath is only read.
    const bool copied =
        !FileMoves::occupied(backupPath) &&
        (!FileMoves::occupied(backupPartial) || FileMoves::removeAny(backupPartial)) &&
        FileMoves::copyAny(finalPath, backupPartial) &&
        FileMoves::renamePlain(backupPartial, backupPath);
    FileMoves::setCopyCheckpoint(QString());
    if (!copied) {
        // An occupied backup path stops the chain before any move or copy is tried, so lastError()
        // would not tell of it; hence its own text.
        const QString reason =
            FileMoves::occupied(backupPath)
                ? CommitMessages::text(QT_TRANSLATE_NOOP("CommitMessages", "备份路径已被占用"))
                : FileMoves::lastError();
        FileMoves::removeAny(backupPartial);
        return swap.backupFailed(reason, error);
    }
    CommitCheckpoints::reach(QStringLiteral("backed-up"));

    FileMoves::setCopyCheckpoint(QStringLiteral("promotion-copy"));
    // The staged content may be moved or copied here; after a copy tempPath still holds it, which
    // is why success removes it further down.
    const bool staged =
        (!FileMoves::occupied(partial) || FileMoves::removeAny(partial)) &&
        (FileMoves::tryRename(tempPath, partial) || FileMoves::copyAny(tempPath, partial));
    FileMoves::setCopyCheckpoint(QString());
    // The target is empty between the two renames, while its old content stands at aside and in
    // the backup.
    const bool promoted = staged && (!FileMoves::occupied(aside) || FileMoves::removeAny(aside)) &&
                          FileMoves::renamePlain(finalPath, aside) &&
                          FileMoves::renamePlain(partial, finalPath);
    if (promoted) {
        if (!FileMoves::removeAny(aside) ||
            (FileMoves::occupied(tempPath) && !FileMoves::removeAny(tempPath)))
            qWarning() << "TargetSwap: Failed to remove the replaced content:" << aside;
        CommitCheckpoints::reach(QStringLiteral("promoted"));
        return true;
    }
    const QString reason = FileMoves::lastError();
    // Back as it was: the old content at the target, no backup of this entry.
    if (!FileMoves::occupied(finalPath) && FileMoves::occupied(aside))
        FileMoves::renamePlain(aside, finalPath);
    swap.backToStaging(partial);
    // A backup left here would make a later replace() to the same backup path stop as occupied.
    FileMoves::removeAny(backupPath);
    return swap.promotionFailed(reason, error);
}

} // namespace

bool TargetSwap::replace(const TransactionEntry &entry, QString *error)
{
    const Swap swap(entry);
    // The parent folders are compared, as nothing is expected at the backup path itself yet.
    const bool backupBeside = FileMoves::sameFileSystem(QFileInfo(entry.finalPath).path(),
                                                        QFileInfo(entry.backupPath).path());
    if (backupBeside && !FileMoves::isForcingCopy())
        return replaceBeside(swap, error);
    return replaceByCopy(swap, error);
}

bool TargetSwap::undo(const QList<TransactionEntry> &done, const RunStop &stop)
{
    bool ok = true;
    // The last replacement is taken back first, so that each entry meets the paths as its own
    // replacement left them.
    for (auto it = done.crbegin(); it != done.crend(); ++it) {
        const TransactionEntry &entry = *it;
        if (!entry.existedBefore) {
            ok = FileMoves::removeAny(entry.finalPath) && ok;
            continue;
        }
        // Without a backup there is nothing to restore from: the target stays as it is, and this
        // does not count as a failure.
        if (!FileMoves::occupied(entry.backupPath))
            continue;
        const QString aside = entry.finalPath + FileMoves::kAsideSuffix;
        // The present content waits at aside until the backup is in place, so that a failed move
        // can be answered by putting it back.
        const bool restored =
            (!FileMoves::occupied(entry.finalPath) ||
             FileMoves::renamePlain(entry.finalPath, aside)) &&
            FileMoves::moveDirectory(entry.backupPath, entry.finalPath, entry.isDirectory, stop);
        if (!restored) {
            qWarning() << "TargetSwap: Failed to restore backup:" << entry.backupPath << "to"
                       << entry.finalPath;
            // Done only where the failed move left the target empty; content standing there is not
            // overwritten.
            if (!FileMoves::occupied(entry.finalPath) && FileMoves::occupied(aside))
                FileMoves::renamePlain(aside, entry.finalPath);
            // The remaining entries are still undone; the result tells only that at least one
            // failed.
            ok = false;
            continue;
        }
        FileMoves::removeAny(aside);
    }
    return ok;
}

} // namespace Corvane
