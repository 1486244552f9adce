#include "services/export/commit/TargetSwap.h"

#include "export/core/WriterMessages.h"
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

bool TargetSwap::replace(const TransactionEntry &entry, QString *error)
{
    const QString &finalPath = entry.finalPath;
    const QString &tempPath = entry.tempPath;
    const QString &backupPath = entry.backupPath;
    const QString finalFolder = QFileInfo(finalPath).path();
    const bool backupBeside = FileMoves::sameFileSystem(finalFolder, QFileInfo(backupPath).path());
    const auto backupFailed = [&](const QString &reason) {
        *error = CommitMessages::text(
                     QT_TRANSLATE_NOOP("CommitMessages", "无法在 %2 中保留 %1 的备份：%3"))
                     .arg(CommitPaths::native(finalPath),
                          CommitPaths::native(QFileInfo(backupPath).path()), reason);
        // Logged only: the caller reports the failure (a run's error, a start's notice).
        qInfo() << "TargetSwap: Failed to back up existing target:" << finalPath << "to"
                << backupPath << reason;
        return false;
    };
    const auto promotionFailed = [&](const QString &reason) {
        qInfo() << "TargetSwap: Failed to promote temp path:" << tempPath << "to" << finalPath
                << reason;
        *error =
            CommitMessages::text(QT_TRANSLATE_NOOP("CommitMessages", "无法将新的 %1 放到位：%2"))
                .arg(CommitPaths::native(finalPath), reason);
        return false;
    };
    const QString partial = finalPath + FileMoves::kPartialSuffix;
    const QString aside = finalPath + FileMoves::kAsideSuffix;
    // After a failure the staged content goes back where it was staged, never lost: the run
    // rolls it back, and a start that finishes a commit keeps it for a later one.
    const auto backToStaging = [&tempPath](const QString &from) {
        if (!FileMoves::occupied(from) ||
            (!FileMoves::occupied(tempPath) && FileMoves::renamePlain(from, tempPath)))
            return;
        FileMoves::removeAny(from);
    };

    if (backupBeside && !FileMoves::isForcingCopy()) {
        if (FileMoves::occupied(backupPath))
            return backupFailed(
                CommitMessages::text(QT_TRANSLATE_NOOP("CommitMessages", "备份路径已被占用")));
        if (!placeStaged(tempPath, backupPath))
            return promotionFailed(FileMoves::lastError());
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
            backToStaging(backupPath);
            return promotionFailed(reason);
        }
        if (!FileMoves::renamePlain(finalPath, backupPath)) {
            const QString reason = FileMoves::lastError();
            backToStaging(partial);
            return backupFailed(reason);
        }
        // The one rename during which the final path is empty.
        CommitCheckpoints::reach(QStringLiteral("replacing"));
        if (!FileMoves::renamePlain(partial, finalPath)) {
            const QString reason = FileMoves::lastError();
            if (!FileMoves::renamePlain(backupPath, finalPath))
                qWarning() << "TargetSwap: Failed to restore backup:" << backupPath << "to"
                           << finalPath;
            backToStaging(partial);
            return promotionFailed(reason);
        }
        CommitCheckpoints::reach(QStringLiteral("backed-up"));
        CommitCheckpoints::reach(QStringLiteral("promoted"));
        return true;
    }

    const QString backupPartial = backupPath + FileMoves::kPartialSuffix;
    FileMoves::setCopyCheckpoint(QStringLiteral("backup-copy"));
    const bool copied =
        !FileMoves::occupied(backupPath) &&
        (!FileMoves::occupied(backupPartial) || FileMoves::removeAny(backupPartial)) &&
        FileMoves::copyAny(finalPath, backupPartial) &&
        FileMoves::renamePlain(backupPartial, backupPath);
    FileMoves::setCopyCheckpoint(QString());
    if (!copied) {
        const QString reason =
            FileMoves::occupied(backupPath)
                ? CommitMessages::text(QT_TRANSLATE_NOOP("CommitMessages", "备份路径已被占用"))
                : FileMoves::lastError();
        FileMoves::removeAny(backupPartial);
        return backupFailed(reason);
    }
    CommitCheckpoints::reach(QStringLiteral("backed-up"));

    FileMoves::setCopyCheckpoint(QStringLiteral("promotion-copy"));
    const bool staged =
        (!FileMoves::occupied(partial) || FileMoves::removeAny(partial)) &&
        (FileMoves::tryRename(tempPath, partial) || FileMoves::copyAny(tempPath, partial));
    FileMoves::setCopyCheckpoint(QString());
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
    backToStaging(partial);
    FileMoves::removeAny(backupPath);
    return promotionFailed(reason);
}

bool TargetSwap::undo(const QList<TransactionEntry> &done)
{
    bool ok = true;
    for (auto it = done.crbegin(); it != done.crend(); ++it) {
        const TransactionEntry &entry = *it;
        if (!entry.existedBefore) {
            ok = FileMoves::removeAny(entry.finalPath) && ok;
            continue;
        }
        if (!FileMoves::occupied(entry.backupPath))
            continue;
        const QString aside = entry.finalPath + FileMoves::kAsideSuffix;
        const bool restored =
            (!FileMoves::occupied(entry.finalPath) ||
             FileMoves::renamePlain(entry.finalPath, aside)) &&
            FileMoves::moveDirectory(entry.backupPath, entry.finalPath, entry.isDirectory);
        if (!restored) {
            qWarning() << "TargetSwap: Failed to restore backup:" << entry.backupPath << "to"
                       << entry.finalPath;
            if (!FileMoves::occupied(entry.finalPath) && FileMoves::occupied(aside))
                FileMoves::renamePlain(aside, entry.finalPath);
            ok = false;
            continue;
        }
        FileMoves::removeAny(aside);
    }
    return ok;
}

} // namespace Corvane
