#pragma once

#include "services/export/commit/CommitEntry.h"
#include "utils/RunStop.h"

#include <QList>
#include <QString>

namespace Corvane {

// How one entry of a transaction takes its place. The previous content is never parked
// anywhere but at the backup path or beside the target, where no other run cleans up, and the
// target's path is never empty longer than one rename:
// - backup on the target's file system: the staged content goes to the backup path, and one
//   exchange (renameat2 RENAME_EXCHANGE) swaps it with the target; where the system has no
//   exchange, the staged content waits beside the target, which is renamed into the backup and
//   replaced by one rename;
// - backup on another file system (or every move forced to copy): the backup is a copy made
//   while the target stays, and the new content is put beside the target before two renames
//   put it in place.
class TargetSwap
{
public:
    // The staged content takes the place of an existing target whose old content goes into the
    // backup. A failure puts back what this entry changed; false with the reason in `error`.
    static bool replace(const TransactionEntry &entry, QString *error);
    // Puts the staged content at `slot`, a free path on the file system of the final path: one
    // rename, or a copy into "<slot>.corvane-partial" renamed into place (the staged path then
    // goes).
    static bool placeStaged(const QString &tempPath, const QString &slot);
    // Undoes the whole entries of a commit that failed at a later one, newest first: the new
    // content goes, the backup takes its place again. False when something stays for recovery.
    // The moves' retry pauses end at `stop`.
    static bool undo(const QList<TransactionEntry> &done, const RunStop &stop);
};

} // namespace Corvane
