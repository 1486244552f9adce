#pragma once

#include "services/export/commit/BackupSetOrder.h"
#include "services/export/commit/FinishedSetSummary.h"
#include "services/export/commit/TransactionJournal.h"

#include <QDateTime>
#include <QFileInfo>
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>

namespace Corvane {

class CommitLock;

// One start's recovery of its account's backup root, in the phases of TransactionRecovery.h.
class BackupRootRecovery
{
public:
    // Its waits (for another start, the counter, a library table another run holds) give up
    // when `stop` is stopped, and are said through it.
    explicit BackupRootRecovery(QStringList *notices, const RunStop &stop);

    bool run();

private:
    // 1: the sets of the root, newest first by the time each was made, and what the last start
    // learned of the finished ones.
    void readSets();
    // 2: a set, counted when finished, else finished; `time` is when it was made.
    void takeSet(const QDateTime &time, const QFileInfo &set);
    // The unfinished transaction of a set whose lock `lock` this start holds.
    void finishUnfinished(const QDateTime &time, const QFileInfo &set, TransactionJournal manifest,
                          CommitLock &lock);
    // Its journal beside the output says a run into that output (of any account) finished it:
    // the manifest takes what it recorded, and the set is counted as finished.
    void countEndedBeside(const QDateTime &time, const QFileInfo &set, TransactionJournal manifest,
                          TransactionJournal journal, CommitLock &lock, CommitLock &besideLock);
    // Its output folder is gone (moved with its journal, or removed): nothing is changed or
    // said, and the set is counted for pruning as what it keeps.
    void leaveGoneOutput(const QDateTime &time, const QFileInfo &set, TransactionJournal manifest,
                         CommitLock &lock);
    // A finished set, counted for pruning and summarised.
    void countFinished(const QDateTime &time, const QFileInfo &set, const QString &setDir,
                       const TransactionJournal &manifest);
    // 3: what dead runs left, found by their markers (with or without a backup root) and by
    // the sets finished here.
    void cleanDeadRuns();
    // 4: a set goes when it is older than three days, or when every target it keeps an old
    // content of has three newer sets; the newest set of a target always stays, and sets are
    // ordered as they were made.
    void prune();

    QStringList *const m_notices;
    const RunStop m_stop;
    const QString m_root;
    bool m_result = true;
    QSet<QString> m_recoveredOutputs;
    // The sets read once more after another run took this start's recovery of them over.
    QSet<QString> m_readAgain;
    QList<QPair<QDateTime, QFileInfo>> m_dated;
    QList<BackupSetOrder::Set> m_finished;
    FinishedSetSummary m_summary;
};

} // namespace Corvane
