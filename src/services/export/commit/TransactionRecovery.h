#pragma once

#include <QString>
#include <QStringList>

namespace Corvane {

// What a start does with the transactions of runs that died: each one whose journal says
// neither committed nor rolled back, and whose lock nobody holds, is put back to its state
// before the transaction, entry by entry; a path changed since (the user's own save, another
// run's commit) stays as it is, and the notice says so. Finished backup sets are pruned
// (BackupSetOrder decides which), and the staging folders and stale locks of dead runs go.
class TransactionRecovery
{
public:
    // Rolls back every transaction of this account's backup root that did not finish (unless
    // its process still holds it) and prunes committed backup sets. True when nothing failed.
    // `notices` gets a line for each transaction rolled back, for the user.
    static bool recoverTransactions(QStringList *notices = nullptr);
    // Recovers the unfinished transactions of dead runs (of any account) whose journal lies in
    // "<outputRoot>/.tmp", prunes the backups kept there with their sets, and removes the
    // staging folders of dead runs and their stale library locks. Run before a run writes
    // into the folder. True when nothing failed.
    static bool recoverOutputFolder(const QString &outputRoot, QStringList *notices = nullptr);
    // The journals in "<outputRoot>/.tmp" of transactions that have not finished and would
    // replace one of `finalPaths`, once those of dead runs are recovered: a run never commits
    // over a transaction it has not accounted for.
    static QStringList unfinishedJournals(const QString &outputRoot, const QStringList &finalPaths);
    // For tests: how long unfinishedJournals waits for a live commit (negative: two minutes).
    static void setLiveCommitWaitForTesting(int ms);
    // Removes the staging folders ("corvane-run-<random>") in `tempDir` of runs that ended
    // without cleaning up, but `ownName` and any that holds a path of `keep` (the staged paths
    // of unfinished journals).
    static void removeDeadStaging(const QString &tempDir, const QString &ownName,
                                  const QStringList &keep);
};

} // namespace Corvane
