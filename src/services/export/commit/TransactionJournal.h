#pragma once

#include "services/export/commit/CommitEntry.h"

#include <QJsonObject>
#include <QList>
#include <QString>

namespace Corvane {

// What a transaction records before it moves anything, and how far it came: the plan of every
// entry, the output root, and whether it committed or was rolled back. It is written twice:
// "manifest.json" in the backup set of the account that runs it, and "journal.json" beside the
// output ("<output root>/.tmp/corvane-backup-<set>", with the set's path), where a run of any
// account into that output finds it. Each folder holds a CommitLock ("transaction.lock") for as
// long as the transaction runs; a journal whose lock nobody holds and that says neither
// committed nor rolled back is a dead run's, which recovery undoes.
struct TransactionJournal
{
    static inline const QString kManifestName = QStringLiteral("manifest.json");
    static inline const QString kJournalName = QStringLiteral("journal.json");
    static inline const QString kLockName = QStringLiteral("transaction.lock");

    QString transactionId;
    QString outputRoot;
    bool committed = false;
    bool rolledBack = false;
    // The set in its account's backup root (recorded in the journal beside the output).
    QString setDir;
    QList<TransactionEntry> entries;

    // The JSON object written for a transaction (the time of writing included).
    static QJsonObject toJson(const QString &transactionId, const QString &outputRoot,
                              const QList<TransactionEntry> &entries, bool committed,
                              bool rolledBack);
    // Writes the object atomically; false (logged) when it cannot.
    static bool save(const QString &path, const QJsonObject &object);
    // Reads a journal or manifest; `readable` false (logged) when it cannot be read.
    static TransactionJournal load(const QString &path, bool *readable);

    static bool writeManifest(const QString &path, const QString &transactionId,
                              const QString &outputRoot, const QList<TransactionEntry> &entries,
                              bool committed);
    static QList<TransactionEntry> readManifest(const QString &path, bool *committed);
};

} // namespace Corvane
