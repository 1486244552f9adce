#include "services/cache/ComponentCacheModel3DCoordinator.h"

#include "core/logging/Logger.h"
#include "services/cache/CacheMetadataStore.h"
#include "services/cache/CacheValidators.h"
#include "services/cache/ComponentCacheReadCoordinator.h"
#include "services/cache/ComponentCacheService.h"

#include <QMutexLocker>

namespace Corvane {

namespace {

bool writeCachedModelFile(const QString &path, const QByteArray &data, const QString &extension)
{
    return isValidModelData(data, extension) && CacheMetadataStore::write(path, data);
}

} // namespace

ComponentCacheModel3DCoordinator::ComponentCacheModel3DCoordinator(ComponentCacheService &service)
    : m_service(service)
{}

void ComponentCacheModel3DCoordinator::save(const QString &uuid, const QByteArray &data,
                                            const QString &extension, quint64 generation)
{
    if (!isValidModelData(data, extension))
        return;
    std::optional<qint64> trimmed;
    {
        QMutexLocker disk(&m_service.m_diskMutex);
        if (generation != 0 && generation != m_service.cacheGeneration())
            return;
        QString path;
        {
            QMutexLocker limit(&m_service.m_limitMutex);
            if (m_service.ensureModel3DDir().isEmpty())
                return;
            path = m_service.model3DPath(uuid, extension);
            if (path.isEmpty())
                return;
        }
        if (writeCachedModelFile(path, data, extension)) {
            CORVANE_LOG_DEBUG(Core, QStringLiteral("Saved 3D model to disk: {}"), path);
            trimmed = m_service.trimDiskCacheLocked(false);
        } else {
            CORVANE_LOG_WARN(Core, QStringLiteral("Failed to write 3D model: {}"), path);
        }
    }
    m_service.reportTrim(trimmed);
}

bool ComponentCacheModel3DCoordinator::copyToFile(const QString &uuid, const QString &extension,
                                                  const QString &destination)
{
    if (uuid.isEmpty() || extension.isEmpty() || destination.isEmpty())
        return false;
    QMutexLocker disk(&m_service.m_diskMutex);
    const QString source = m_service.model3DPath(uuid, extension);
    if (source.isEmpty()) {
        CORVANE_LOG_WARN(Core, QStringLiteral("copyModel3DToFile: Source file does not exist: {}"),
                         source);
        return false;
    }
    if (copyCachedModelFile(source, destination, extension)) {
        CORVANE_LOG_DEBUG(Core, QStringLiteral("Copied 3D model from cache to: {}"), destination);
        return true;
    }
    CORVANE_LOG_WARN(Core, QStringLiteral("copyModel3DToFile: Failed to copy {} -> {}"), source,
                     destination);
    return false;
}

} // namespace Corvane
