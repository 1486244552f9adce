#include "services/cache/ComponentCacheModel3DCoordinator.h"

#include "core/logging/Logger.h"
#include "services/cache/CacheValidators.h"
#include "services/cache/ComponentCacheReadCoordinator.h"
#include "services/cache/ComponentCacheService.h"
#include "services/cache/ModelDigestIndex.h"

#include <QDir>
#include <QFileInfo>
#include <QMutexLocker>

namespace Corvane {

ComponentCacheModel3DCoordinator::ComponentCacheModel3DCoordinator(ComponentCacheService &service)
    : m_service(service)
{}

void ComponentCacheModel3DCoordinator::save(const QString &uuid, const QByteArray &data,
                                            const QString &extension, quint64 generation)
{
    if (!isValidModelData(data, extension))
        return;
    ComponentCacheService &service = m_service;
    // Models are shared by parts, so only the generation decides, never a part's invalidation.
    service.writeEntry(
        [&service, generation] {
            return generation == 0 || generation == service.cacheGeneration();
        },
        [&service, &uuid, &extension, &data] {
            const QString path = service.ensureModel3DDir().isEmpty()
                                     ? QString()
                                     : service.model3DPath(uuid, extension);
            // A model handed back as the cache holds it is not written again.
            return path.isEmpty() || ModelDigestIndex::holds(path, data) ? QString() : path;
        },
        data, QStringLiteral("3D model"),
        [&data](const QString &path) {
            // The file's size and digest go in with it, beside it, so that a reader knows it
            // for this one.
            return std::make_pair(ModelDigestIndex::recordPath(path),
                                  ModelDigestIndex::recordBytes(ModelDigestIndex::recordOf(data)));
        });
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
