#include "services/export/commit/BackupPruning.h"

#include "services/export/commit/BackupSetOrder.h"
#include "services/export/commit/CommitLock.h"
#include "services/export/commit/CommitPaths.h"
#include "services/export/commit/TransactionJournal.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QSet>

#include <algorithm>

namespace Corvane {

bool BackupPruning::onlyLockFiles(const QString &setDir)
{
    const QStringList names = QDir(setDir).entryList(QDir::AllEntries | QDir::Hidden |
                                                     QDir::System | QDir::NoDotAndDotDot);
    return std::all_of(names.cbegin(), names.cend(), [](const QString &name) {
        return name.startsWith(TransactionJournal::kLockName) ||
               name.startsWith(TransactionJournal::kManifestName) ||
               name == BackupSetOrder::numberFileName();
    });
}

// Removes a backup set unless a running process holds it (starts never prune at the same
// time: recoverTransactions runs under the backup root's own lock).
bool BackupPruning::pruneSet(const QString &setDir)
{
    {
        CommitLock lock(setDir + QLatin1Char('/') + TransactionJournal::kLockName);
        if (!lock.tryLock())
            return true; // in use
    }
    // The backups kept beside the output go first: the set is what leads to them.
    bool readable = false;
    const QString manifestPath = setDir + QLatin1Char('/') + TransactionJournal::kManifestName;
    if (QFileInfo::exists(manifestPath)) {
        const TransactionJournal manifest = TransactionJournal::load(manifestPath, &readable);
        QSet<QString> folders;
        for (const TransactionEntry &entry : manifest.entries) {
            const QString folder = QFileInfo(entry.backupPath).path();
            if (folder != setDir)
                folders.insert(folder);
        }
        for (const QString &folder : std::as_const(folders)) {
            if (!removeBesideFolder(folder, manifest.outputRoot)) {
                qWarning() << "BackupPruning: Failed to prune backups kept beside the output:"
                           << folder;
                return false;
            }
        }
    }
    if (!QDir(setDir).removeRecursively()) {
        qWarning() << "BackupPruning: Failed to prune committed backup set:" << setDir;
        return false;
    }
    return true;
}

bool BackupPruning::removeBesideFolder(const QString &folder, const QString &outputRoot)
{
    if (!CommitPaths::isSafeAbsolute(outputRoot) || outputRoot == QLatin1String("/") ||
        !CommitPaths::isSafeAbsolute(folder) ||
        QFileInfo(folder).path() != outputRoot + QStringLiteral("/.tmp") ||
        !QFileInfo(folder).fileName().startsWith(CommitPaths::kBesidePrefix))
        return true;
    const QString beside = folder;
    const QFileInfo info(beside);
    if (info.isSymLink())
        return QFile::remove(beside);
    if (!info.isDir() || !CommitPaths::noLinkBelow(beside, outputRoot))
        return true;
    if (!QDir(beside).removeRecursively())
        return false;
    // ".tmp" goes with it when nothing else is in it.
    QDir().rmdir(QFileInfo(beside).path());
    return true;
}

QDateTime BackupPruning::setCreationTime(const QFileInfo &set)
{
    QDateTime time =
        QDateTime::fromString(set.fileName().left(18), QStringLiteral("yyyyMMddTHHmmsszzz"));
    if (time.isValid() && set.fileName().mid(18, 1) == QLatin1String("Z")) {
        time.setTimeSpec(Qt::UTC);
        return time;
    }
    QFile file(set.filePath() + QLatin1Char('/') + TransactionJournal::kManifestName);
    if (file.open(QIODevice::ReadOnly)) {
        time = QDateTime::fromString(QJsonDocument::fromJson(file.readAll())
                                         .object()
                                         .value(QStringLiteral("createdAt"))
                                         .toString(),
                                     Qt::ISODateWithMs);
        if (time.isValid())
            return time.toUTC();
    }
    return set.lastModified().toUTC();
}

} // namespace Corvane
