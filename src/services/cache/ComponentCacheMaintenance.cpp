#include "services/cache/ComponentCacheMaintenance.h"

#include "core/logging/Logger.h"
#include "model/ComponentId.h"
#include "services/cache/CacheMetadataStore.h"
#include "services/cache/ComponentCacheService.h"

#include <QDir>
#include <QFileInfo>
#include <QMutexLocker>
#include <QSet>

#include <algorithm>
#include <optional>

namespace Corvane {

ComponentCacheMaintenance::ComponentCacheMaintenance(ComponentCacheService *service,
                                                     const TrashFunction &trash)
    : m_service(service)
    , m_trash(trash)
{}

void ComponentCacheMaintenance::clearAll(const RunStop *stop)
{
    m_service->m_generation.fetchAndAddOrdered(1);
    QStringList warnings;
    {
        std::optional<ComponentCacheService::ChangeLock> write;
        if (stop != nullptr)
            write.emplace(*m_service, *stop);
        else
            write.emplace(*m_service);
        QMutexLocker disk(&m_service->m_diskMutex);
        m_service->m_invalidation.invalidateAll();
        const QString root = m_service->cacheDirectory();
        if (!root.isEmpty() && write->isHeld()) {
            const auto owned = CacheSafety::ownedComponentEntries(root);
            for (const auto &folder : owned) {
                const QString &dir = folder.first;
                // The metadata goes last, so that the folder is the cache's own while any of its
                // other files is still there.
                QStringList files = folder.second;
                std::stable_partition(files.begin(), files.end(), [](const QString &file) {
                    return QFileInfo(file).fileName() != QLatin1String("component.json");
                });
                for (const QString &file : std::as_const(files)) {
                    QString error;
                    if (!CacheSafety::moveToTrash(file, &error, m_trash))
                        warnings.append(error);
                }
                if (files.isEmpty())
                    continue;
                // A folder goes only when nothing is left in it, hidden entries included. One
                // that still holds something (a file that could not be moved, which is told; a
                // store batch's staged files, which it puts in place or drops once the clear is
                // done; a file put there by hand) stays the cache's own, stamped anew without
                // data: without its stamp it would be a stranger's folder, and no later write
                // for the part would ever go into it.
                QString error;
                if (CacheSafety::isEmptyDirectory(dir)) {
                    if (!CacheSafety::moveToTrash(dir, &error, m_trash))
                        warnings.append(error);
                } else if (!CacheSafety::isOwnedComponentDir(root, dir)) {
                    ComponentCacheService::stampComponentDir(dir, QFileInfo(dir).fileName());
                }
            }
            QStringList models = CacheSafety::ownedModelFiles(root);
            // Their records go with them.
            models += CacheSafety::ownedModelRecordFiles(root);
            for (const QString &model : std::as_const(models)) {
                QString error;
                if (!CacheSafety::moveToTrash(model, &error, m_trash))
                    warnings.append(error);
            }
        }
        CORVANE_LOG_DEBUG(Core, QStringLiteral("Moved owned disk cache entries to trash"));
    }

    for (const QString &warning : std::as_const(warnings)) {
        CORVANE_LOG_WARN(Core, QStringLiteral("Kept a cache entry while clearing the cache: {}"),
                         warning);
        emit m_service->cacheMaintenanceWarning(warning);
    }
    m_service->m_memoryCache.clear();
    emit m_service->memoryCacheSizeChanged(0);
    emit m_service->cacheSizeChanged(0);
}

void ComponentCacheMaintenance::clearMemory()
{
    m_service->m_generation.fetchAndAddOrdered(1);
    m_service->m_invalidation.reset();
    m_service->m_memoryCache.clear();
    CORVANE_LOG_DEBUG(Core, QStringLiteral("Cleared memory cache"));
    emit m_service->memoryCacheSizeChanged(0);
}

QStringList ComponentCacheMaintenance::cachedComponentIds()
{
    QMutexLocker disk(&m_service->m_diskMutex);
    const QString root = m_service->cacheDirectory();
    if (root.isEmpty() || !QFileInfo(root).isDir())
        return {};

    // Ownership of every folder, proved in one pass over the root.
    QSet<QString> owned;
    const QStringList ownedDirs = CacheSafety::ownedComponentDirs(root);
    for (const QString &path : ownedDirs)
        owned.insert(QFileInfo(path).fileName());

    QStringList ids;
    QSet<QString> seen;
    const QStringList names = QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &name : names) {
        if (name == CacheSafety::model3dFolderName() || name == CacheSafety::rootMarkerFileName())
            continue;
        // A name that is no part number has no metadata path; skip it without the path
        // operation's warning.
        if (!isValidComponentId(name) || !owned.contains(name))
            continue;
        const QJsonObject metadata = CacheMetadataStore::read(m_service->metadataPath(name));
        const QJsonValue id = metadata.value(QStringLiteral("lcscId"));
        const QString upper = name.toUpper();
        if (id.isString() && id.toString().compare(name, Qt::CaseInsensitive) == 0 &&
            CacheMetadataStore::validateModel3D(metadata) && !seen.contains(upper)) {
            seen.insert(upper);
            ids.append(upper);
        }
    }
    return ids;
}

} // namespace Corvane
