#pragma once

#include "services/export/commit/BackupSetOrder.h"
#include "services/export/commit/TransactionJournal.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace Corvane {

class CommitLock;
class CommitOwnership;

// A run's recovery of the output folder it is about to write into (TransactionRecovery::
// recoverOutputFolder), in steps: each folder beside the output in "<output>/.tmp" is taken in
// turn (a dead run's transaction finished, whichever account made it; a finished one counted),
// the backups kept there pruned with their sets, and what dead runs left cleaned.
class OutputFolderRecovery
{
public:
    // A wait of a commit it finishes gives up when `stop` is stopped.
    OutputFolderRecovery(const QString &outputRoot, QStringList *notices, const RunStop &stop);

    // True when nothing failed.
    bool run();

private:
    // 1: the folder beside the output of one commit.
    void takeFolder(const QString &beside);
    // The transaction of a dead run recorded there, whose lock `lock` this run holds.
    void finishDead(const QString &beside, const TransactionJournal &journal, CommitLock &lock,
                    CommitOwnership &ownership);
    // 2: the backups kept beside the output, by the order of their sets.
    void pruneKept();

    QStringList *const m_notices;
    const RunStop m_stop;
    const QString m_root;
    const QString m_tempDir;
    bool m_result = true;
    // The staged paths of live commits, and of entries that wait: they stay.
    QStringList m_liveTemps;
    // The finished journals here, by the backup root of their sets: each root numbers its sets.
    QHash<QString, QList<BackupSetOrder::Set>> m_kept;
};

} // namespace Corvane
