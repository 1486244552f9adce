#pragma once

#include "services/export/commit/BackupSetOrder.h"

#include <QHash>
#include <QString>
#include <QStringList>

namespace Corvane {

// What a start learned of the finished backup sets of a backup root, kept in the root
// (".finished-sets") so that the next start reads one small file instead of the manifest
// and the number of every set: a start's work then grows with the sets made since the last one,
// not with all the sets of the last three days.
//
// A finished set (committed or rolled back) never changes again; it only goes. So an entry holds
// for as long as a set of its name is there, and sets the summary does not name are read from
// their own files. The summary is only ever a shortcut: it is written without waiting for the
// disk, and one that cannot be read is read as empty. Only a start writes it, under the backup
// root's start lock.
class FinishedSetSummary
{
public:
    static const QString kFileName;

    // One finished set: its number and when it was made on the running clock (BackupSetOrder),
    // and the targets it keeps the previous content of.
    struct Entry
    {
        qint64 number = 0;
        QStringList targets;
        BackupSetOrder::Uptime made;
    };

    // The summary of `backupRoot` as the last start left it; empty when there is none or it
    // cannot be read.
    static FinishedSetSummary load(const QString &backupRoot);

    // The entry of the set named `setName`; null when the summary does not know it.
    const Entry *find(const QString &setName) const;
    void insert(const QString &setName, const Entry &entry);
    // Keeps only the sets named in `setNames`: the others are gone.
    void keepOnly(const QStringList &setNames);

    // Writes the summary into `backupRoot` when it differs from what was loaded. False (logged)
    // when it could not be written; the next start then reads the sets again.
    bool saveIfChanged(const QString &backupRoot);

private:
    QHash<QString, Entry> m_entries;
    bool m_changed = false;
};

} // namespace Corvane
