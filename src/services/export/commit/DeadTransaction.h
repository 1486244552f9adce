#pragma once

#include "services/export/commit/TransactionJournal.h"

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
    // still hold content of it. Fills `notices`; false when something could not be finished.
    static bool finish(const QString &setDir, TransactionJournal journal, CommitLock *besideLock,
                       QStringList *notices, QStringList *waitingTemps = nullptr);
    // Why a journal may not be acted on (empty: it may): every path it names must be one that a
    // commit into its output root could have used.
    static QString whyUntouchable(const QString &setDir, const TransactionJournal &journal);
    // Says a notice another account's start left in a record for this account, in this start's
    // language, and forgets it.
    static void sayLeftNotice(TransactionJournal *record, QStringList *notices);

private:
    // Records what a start made of a dead run's transaction: each entry's outcome, and that it
    // ended unless something waits for a later start; the notice for the account whose run it
    // was, when that is another, in its manifest where this account may write it, else in the
    // journal beside the output. The folder beside the output goes once the transaction ended
    // and nothing in it is needed.
    static void record(const QString &setDir, TransactionJournal journal,
                       const RecoveryReport &report, CommitLock *besideLock);
};

} // namespace Corvane
