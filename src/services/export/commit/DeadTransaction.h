#pragma once

#include "services/export/commit/TransactionJournal.h"
#include "utils/RunStop.h"

#include <QString>
#include <QStringList>

namespace Corvane {

class CommitLock;
class RecoveryReport;

// What a start does with the transaction of one run that died, found in a backup set or beside
// an output (TransactionRecovery): finished (UnfinishedCommit), said, and recorded.
class DeadTransaction
{
public:
    // Finishes the transaction of a dead run, recorded in the set `setDir` and (where there is
    // one) in the journal beside its output, whose lock `besideLock` holds; the caller holds the
    // transaction's locks with a CommitOwnership, whose check every change passes. Then records
    // it: retired, or, when some entries wait (a folder that cannot be written yet), kept with
    // each entry's outcome for a later start; `waitingTemps` then gets the staged paths that
    // still hold content of it (all of them where the start may not finish it: keepRefused).
    // Fills `notices`; false when something could not be finished.
    // A wait of a step gives up when `stop` is stopped.
    static bool finish(const QString &setDir, TransactionJournal journal, CommitLock *besideLock,
                       QStringList *notices, QStringList *waitingTemps, const RunStop &stop);
    // Why a journal may not be acted on (empty: it may): every path it names must be one that a
    // commit into its output root could have used, but for a library table of the project that
    // the user made a link (CommitPaths::isLinkedProjectTable), whose row the run recorded: the
    // start never writes it, and gives its by-hand line.
    static QString whyUntouchable(const QString &setDir, const TransactionJournal &journal);
    // Says a notice another account's start left in a record for this account, in this start's
    // language, as that run's work, and forgets it: a path since replaced (by that run's own
    // conversion, or anyone) is not said to hold what the killed run wrote.
    static void sayLeftNotice(TransactionJournal *record, QStringList *notices);

private:
    // A transaction the start may not finish (`reason`, whyUntouchable): nothing of it is
    // touched. It stays, with what it staged (added to `waitingTemps`), for a later start that
    // can finish it, or for the user, who removes it, and keeps nobody out: a later conversion
    // into the folder waits only for a live commit. The refusal is said once, in the start's
    // language, and says that nothing of it was changed only where the run moved nothing.
    static void keepRefused(const QString &setDir, TransactionJournal journal,
                            const QString &reason, QStringList *notices, QStringList *waitingTemps);
    // Records what a start made of a dead run's transaction: each entry's outcome, and that it
    // ended unless something waits for a later start; the notice for the account whose run it
    // was, when that is another, in its manifest where this account may write it, else in the
    // journal beside the output. The folder beside the output goes once the transaction ended
    // and nothing in it is needed.
    static void record(const QString &setDir, TransactionJournal journal,
                       const RecoveryReport &report, CommitLock *besideLock);
};

} // namespace Corvane
