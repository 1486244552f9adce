#pragma once

#include "services/export/commit/CommitEntry.h"

#include <QDateTime>
#include <QFileInfo>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace Corvane {

// How backups go once no one needs them: a backup set of the backup root with the backups it
// keeps beside the output, and the folders beside an output. Which sets go is BackupSetOrder's
// decision; this removes them.
class BackupPruning
{
public:
    // Removes a backup set unless a running process holds it, with the backups it keeps beside
    // the output. False (logged) when something stays.
    static bool pruneSet(const QString &setDir);
    // Removes `folder` when it is "<output root>/.tmp/corvane-backup-<name>" and nothing on its
    // way is a link (anything else stays: true), and ".tmp" with it when nothing else is in it.
    static bool removeBesideFolder(const QString &folder, const QString &outputRoot);
    // Whether a set folder holds nothing but its lock and what the lock and the manifest writer
    // leave beside it.
    static bool onlyLockFiles(const QString &setDir);
    // When a set was made: the time its name begins with ("yyyyMMddTHHmmsszzzZ_..."), else the
    // one its manifest records, else its folder's.
    static QDateTime setCreationTime(const QFileInfo &set);
    // The time a set's name begins with ("yyyyMMddTHHmmsszzzZ", UTC); invalid when it does not.
    static QDateTime timeOfSetName(QStringView name);
    // What a finished set keeps the previous content of, as its pruning counts it: each library
    // it replaced something of (a library committed file by file counts once, as its folder). A
    // path that was new has no previous content to keep.
    static QStringList keptTargets(const QList<TransactionEntry> &entries);
    // Whether a folder beside the output holds nothing but its journal and lock: no backup, no
    // version of the run kept for the user.
    static bool keepsNothing(const QString &beside);
};

} // namespace Corvane
