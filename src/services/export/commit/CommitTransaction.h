#pragma once

#include "services/export/commit/CommitEntry.h"

#include <QList>
#include <QString>

namespace Corvane {

// One commit of staged paths below an output root, all old or all new after any kill:
// 1. plan every entry (fingerprints of what it writes and replaces, its backup path) and write
//    the plan as the manifest of a new backup set and as the journal beside the output, each
//    under a CommitLock held to the end;
// 2. put each entry in place (TargetSwap), the previous content going into the backup;
// 3. record the commit in the manifest and journal.
// A failure undoes what was done; a process that dies leaves the journal that start-up
// recovery (TransactionRecovery) reads.
class CommitTransaction
{
public:
    // Commits the entries as one transaction below the output root; `replaced` gets the entries
    // whose previous content the set keeps. False with the reason in `error`; what was done is
    // undone (or left for recovery at the next start when even that fails).
    static bool run(const QList<CommitEntry> &entries, const QString &outputRoot,
                    QList<TransactionEntry> *replaced, QString *error);
    // "yyyyMMddTHHmmsszzzZ_<random hex>", in UTC.
    static QString newTransactionId();
};

} // namespace Corvane
