#include "services/export/commit/DeadRunCleanup.h"

#include "services/export/LibraryLock.h"
#include "services/export/commit/CommitLock.h"
#include "services/export/commit/CommitOwnership.h"
#include "services/export/commit/CommitPaths.h"
#include "services/export/commit/FileMoves.h"
#include "utils/RegularFileRead.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace Corvane {

void DeadRunCleanup::removeDeadStaging(const QString &tempDir, const QString &ownName,
                                       const QStringList &keep)
{
    const QString &lockSuffix = CommitPaths::kStagingLockSuffix;
    const QDir dir(tempDir);
    const QStringList folders = dir.entryList({CommitPaths::kStagingPrefix + QStringLiteral("*")},
                                              QDir::AllEntries | QDir::Hidden | QDir::System);
    for (const QString &name : folders) {
        if (!CommitPaths::isStagingName(name) || name == ownName)
            continue;
        const QString folder = dir.filePath(name);
        // A staged path a live commit names stays.
        if (std::any_of(keep.cbegin(), keep.cend(), [&folder](const QString &path) {
                return path == folder || path.startsWith(folder + QLatin1Char('/'));
            }))
            continue;
        // A live run holds its lock; one whose process is gone left a stale lock, which
        // the lock takes over. Only then is the folder a dead run's. A run makes its lock
        // before its folder and removes it after, so a folder without a lock has no live run:
        // a clean-up killed between removing a dead run's lock and making its own left it so.
        // Its lock is made here, as any taker makes it, so two that clean up never both go on.
        const QString lockPath = folder + lockSuffix;
        CommitLock lock(lockPath);
        if (!lock.tryLock())
            continue;
        const CommitOwnership ownership({&lock});
        const QFileInfo info(folder);
        if (info.isSymLink())
            FileMoves::removeAny(folder);
        else if (!info.isDir() || FileMoves::removeAny(folder))
            qInfo() << "DeadRunCleanup: Removed staging folder of a run that ended:" << folder;
        else
            qWarning() << "DeadRunCleanup: Failed to remove staging folder of a run that ended:"
                       << folder;
        lock.unlock();
    }
    // Locks left without their folder.
    const QStringList locks =
        dir.entryList({CommitPaths::kStagingPrefix + QStringLiteral("*") + lockSuffix},
                      QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : locks) {
        const QString folder = dir.filePath(name.chopped(lockSuffix.size()));
        if (!CommitPaths::isStagingName(QFileInfo(folder).fileName()) ||
            QFileInfo(folder).fileName() == ownName || QFileInfo::exists(folder))
            continue;
        CommitLock::removeIfDead(dir.filePath(name));
    }
}

void DeadRunCleanup::removeDeadMarkers(QSet<QString> *outputs, QStringList *cleanedFirst)
{
    const QString markers = CommitPaths::stagingMarkersFolder();
    for (const QFileInfo &marker :
         QDir(markers).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot)) {
        QFile file;
        if (!RegularFileRead::open(marker.filePath(), 65536, &file, RegularFileRead::Links::Follow)
                 .ok())
            continue;
        const QString named = QString::fromUtf8(file.readAll()).trimmed();
        file.close();
        if (marker.fileName().startsWith(LibraryLock::kMarkerPrefix)) {
            // The library lock of a run: once its run has ended, its lock goes, with what the
            // run left in that output folder.
            if (CommitPaths::isSafeAbsolute(named)) {
                if (CommitLock::holderOf(named) == CommitLock::Holder::Alive)
                    continue;
                LibraryLock::removeStaleLocks(QFileInfo(named).path());
                outputs->insert(QFileInfo(named).path());
            }
            QFile::remove(marker.filePath());
            continue;
        }
        // The staging folder of a run: "<output>/.tmp/<marker name>", locked while it runs.
        const QString tempDir = named;
        const bool safe = CommitPaths::isSafeAbsolute(tempDir) &&
                          QFileInfo(tempDir).fileName() == QLatin1String(".tmp");
        if (safe) {
            const QString lockPath =
                tempDir + QLatin1Char('/') + marker.fileName() + CommitPaths::kStagingLockSuffix;
            if (CommitLock::holderOf(lockPath) == CommitLock::Holder::Alive)
                continue;
            outputs->insert(QFileInfo(tempDir).path());
            cleanedFirst->append(marker.filePath());
            continue;
        }
        QFile::remove(marker.filePath());
    }
}

void DeadRunCleanup::removeMarkers(const QStringList &markers)
{
    for (const QString &marker : markers)
        QFile::remove(marker);
}

void DeadRunCleanup::removeEmptyTempFolder(const QString &outputRoot)
{
    const QString tempDir = outputRoot + QStringLiteral("/.tmp");
    const QFileInfo info(tempDir);
    if (info.isDir() && !info.isSymLink())
        QDir().rmdir(tempDir);
}

} // namespace Corvane
