#pragma once

#include "services/export/commit/BackupSetOrder.h"
#include "services/export/commit/CommitEntry.h"

#include <QJsonObject>
#include <QList>
#include <QString>

namespace Corvane {

// What a transaction records before it moves anything, and how far it came: the plan of every
// entry, the output root, and whether it finished. It is written twice: "manifest.json" in the
// backup set of the account that runs it, and "journal.json" beside the output
// ("<output root>/.tmp/corvane-backup-<set>", with the set's path), where a run of any account
// into that output finds it. Each folder holds a CommitLock ("transaction.lock") for as long as
// the transaction runs.
//
// The journal beside the output is written, whole and synced, before the first target changes:
// a journal there whose lock nobody holds and that says neither committed nor rolled back is
// a commit that died on its way, and the next start finishes it. A manifest without that
// journal is a commit that died before it changed anything.
struct TransactionJournal
{
    static inline const QString kManifestName = QStringLiteral("manifest.json");
    static inline const QString kJournalName = QStringLiteral("journal.json");
    static inline const QString kLockName = QStringLiteral("transaction.lock");

    QString transactionId;
    QString outputRoot;
    // Every entry is in place: by the run itself, or by the start that finished it (`recovered`).
    bool committed = false;
    // The run undid its own swaps after one failed; nothing of it is in place.
    bool rolledBack = false;
    bool recovered = false;
    // The set in its account's backup root (recorded in the journal beside the output).
    QString setDir;
    // The set's place in the order of making of its backup root (BackupSetOrder); 0: none.
    qint64 number = 0;
    // When the set was made on the machine's running clock (BackupSetOrder, which ages sets by
    // it); not known in the records of earlier versions.
    BackupSetOrder::Uptime madeIn;
    QList<TransactionEntry> entries;
    // What another run's recovery of this transaction found (RecoveryReport::toJson), kept for
    // the account whose run it was until its own start has said it, in that start's language
    // (empty: nothing to say). A record of an older version keeps its notice as text.
    QJsonObject notice;
    QString noticeText;
    // A recovery began to finish this transaction (and may have been killed since): the next
    // one tells the user even when it finds nothing left to do.
    bool recoveryBegun = false;
    // A start of the account whose run it was found the output folder gone, the journal beside
    // it with it (moved, or removed): the commit is left to that journal, wherever it lies now,
    // also once a folder is at that place again.
    bool outputGone = false;
    // A start refused to finish it (a path of it is not one its output folder may have) and
    // said so: it stays, with what it staged, for a later start that can finish it, or for the
    // user to remove; said once.
    bool refusalSaid = false;

    // Whether the transaction has ended, one way or the other.
    bool hasEnded() const { return committed || rolledBack; }
    bool hasNotice() const { return !notice.isEmpty() || !noticeText.isEmpty(); }

    // The JSON object written for the transaction (the time of writing included).
    QJsonObject toJson() const;
    // Writes the journal or manifest whole, and makes it durable with its name; false (logged,
    // the reason in FileMoves::lastError) when it cannot, and when the run of the calling thread
    // was taken over (CommitOwnership).
    bool save(const QString &path) const;
    // Reads a journal or manifest; `readable` false (logged) when it cannot be read as one.
    static TransactionJournal load(const QString &path, bool *readable);
};

} // namespace Corvane
