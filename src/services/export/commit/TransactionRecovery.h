#pragma once

#include "services/export/commit/TransactionJournal.h"
#include "utils/RunStop.h"

#include <QString>
#include <QStringList>

namespace Corvane {

// What a start does with the transactions of runs that died, and with what they left:
// 1. read the sets: the finished backup sets of this account, and the unfinished ones;
// 2. finish the unfinished: a transaction whose journal beside the output is complete is only
//    ever finished (UnfinishedCommit), never undone, so no success once reported is taken back;
//    one that died before its journal was complete, or whose staging went before it moved
//    anything, changed nothing: what is left of it goes, and nothing is said. What cannot be
//    finished is said once; a path the run never moved is never said to be changed or left. A
//    journal with paths that wait for a later start (a folder that cannot be written yet)
//    stays, and each start tries them again; any other is retired. No journal keeps a later
//    conversion out of its folder, and one that lies in a folder moved since is finished there,
//    and named there: the start of the account whose run it was leaves a commit whose folder
//    is gone as it is, and says nothing of the place it was in;
// 3. clean: the staging folders, markers, locks and empty folders of dead runs;
// 4. prune: finished sets, and the backups kept beside outputs, in the order they were made
//    (BackupSetOrder).
class TransactionRecovery
{
public:
    // Finishes every transaction of this account's backup root whose run died (unless its
    // process still holds it), cleans what dead runs left, and prunes finished backup sets. True
    // when nothing failed. `notices` gets a line for each transaction the start finished or left
    // as it found it, for the user.
    // Its waits give up when `stop` is stopped, and are said through it.
    static bool recoverTransactions(QStringList *notices, const RunStop &stop);
    // Finishes the transactions of dead runs (of any account) whose journal lies in
    // "<outputRoot>/.tmp", prunes the backups kept there with their sets, and removes the
    // staging folders of dead runs and their stale library locks. Run before a run writes
    // into the folder. True when nothing failed.
    static bool recoverOutputFolder(const QString &outputRoot, QStringList *notices,
                                    const RunStop &stop);
    // The same for a run that has just taken the folder's library lock and is about to read the
    // libraries it merges into: a commit that still looks live (its run stopped, its lock not
    // yet judged dead) is waited for as long as unfinishedJournals waits, then finished too.
    // A wait for another run gives up when `stop` is stopped, and leaves that run's commit as it
    // is (for it, or a later start, to finish); it is said through `stop` once it has lasted a
    // second, and when it gives up.
    static bool recoverOutputFolderBeforeReading(const QString &outputRoot, QStringList *notices,
                                                 const RunStop &stop);
    // Whether a commit recorded in "<outputRoot>/.tmp" has not ended and its run still holds it
    // (what recoverOutputFolderBeforeReading would wait for): a look at the folder, no wait.
    static bool hasLiveCommit(const QString &outputRoot);
    // The journals in "<outputRoot>/.tmp" of live transactions that would replace one of
    // `finalPaths` and have not ended after a wait: a run never commits over a transaction it
    // has not accounted for. Dead runs' transactions are finished first.
    // The wait gives up when `stop` is stopped, as above.
    static QStringList unfinishedJournals(const QString &outputRoot, const QStringList &finalPaths,
                                          const RunStop &stop);
    // For a run that lost the locks of its commit to another run (CommitTransaction): waits,
    // as long as for a live commit, until that run is done with the commit recorded in
    // `manifestPath` and `journalPath`, and gives what it recorded (each entry's outcome). False
    // when it is not done after the wait, or `stop` was stopped first.
    static bool awaitTakenOverCommit(const QString &manifestPath, const QString &journalPath,
                                     TransactionJournal *outcome, const RunStop &stop);
    // For tests: how long unfinishedJournals waits for a live commit (negative: two minutes).
    static void setLiveCommitWaitForTesting(int ms);
};

} // namespace Corvane
