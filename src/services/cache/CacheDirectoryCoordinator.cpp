#include "services/cache/CacheDirectoryCoordinator.h"

#include "core/logging/Logger.h"
#include "services/cache/CacheDirectoryMigrator.h"
#include "services/cache/CacheSafety.h"
#include "services/cache/ComponentCacheService.h"
#include "services/cache/ModelDigestIndex.h"

#include <QDir>
#include <QFileInfo>
#include <QMutexLocker>

#include <mutex>

namespace Corvane {

CacheDirectoryCoordinator::CacheDirectoryCoordinator(ComponentCacheService &service)
    : m_service(service)
{}

bool CacheDirectoryCoordinator::setDirectory(const QString &path, bool migrate, QString *error)
{
    QString normalized;
    QString failure;
    if (!CacheSafety::validateCacheDirectory(path, &normalized, &failure) ||
        !CacheSafety::ensureCacheRoot(normalized, &failure))
        return fail(failure, error);

    const QString old = m_service.cacheDirectory();
    const bool changed = normalized != old;

    {
        // Behind another change of this program (which may wait for another program): the
        // window's Stop ends this wait too, and the folder stays as it was.
        if (!m_service.lockWriteMutex(m_service.waitStop(), &failure))
            return fail(failure, error);
        std::unique_lock<QMutex> write(m_service.m_writeMutex, std::adopt_lock);
        QMutexLocker disk(&m_service.m_diskMutex);
        if (changed) {
            m_service.m_generation.fetchAndAddOrdered(1);
            m_service.m_invalidation.reset();
        }
        if (migrate && !old.isEmpty() && changed) {
            if (!CacheSafety::ensureModel3DDirectory(normalized, &failure)) {
                disk.unlock();
                write.unlock();
                return fail(failure, error);
            }
            if (!CacheDirectoryMigrator::migrate(old, normalized, &failure)) {
                if (failure.isEmpty())
                    failure =
                        QString::fromUtf8(QT_TRANSLATE_NOOP("CacheDirectoryErrors",
                                                            "缓存目录迁移失败，源目录已保留：%1"))
                            .arg(old);
                disk.unlock();
                write.unlock();
                return fail(failure, error);
            }
        }
        if (!QFileInfo(normalized).isDir())
            QDir().mkpath(normalized);
        if (!CacheSafety::ensureModel3DDirectory(normalized, &failure)) {
            disk.unlock();
            write.unlock();
            return fail(failure, error);
        }
        // The digest records an earlier version kept in one file go beside their models, once.
        ModelDigestIndex::adoptSharedRecords(
            QDir(normalized).filePath(CacheSafety::model3dFolderName()));
        {
            QMutexLocker directory(&m_service.m_cacheDirMutex);
            m_service.m_cacheDir = normalized;
        }
        // Each entry is healed when it is first read from this root, not all of them now: a
        // run that converts one part of a large cache pays for that part only.
        m_service.forgetHealedEntries();
        if (changed)
            m_service.m_memoryCache.clear();
    }

    if (changed)
        emit m_service.memoryCacheSizeChanged(0);
    CORVANE_LOG_DEBUG(Core, QStringLiteral("Cache directory set to: {}"), normalized);
    return true;
}

bool CacheDirectoryCoordinator::fail(const QString &text, QString *error)
{
    // Emitted with no cache lock held, so a receiver may call back into the cache.
    emit m_service.cacheMaintenanceWarning(text);
    if (error)
        *error = text;
    return false;
}

} // namespace Corvane
