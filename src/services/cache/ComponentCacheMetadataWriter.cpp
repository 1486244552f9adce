#include "services/cache/ComponentCacheMetadataWriter.h"

#include "core/logging/Logger.h"
#include "services/cache/CacheMetadataStore.h"
#include "services/cache/ComponentCacheCadDataWriter.h"
#include "services/cache/ComponentCacheService.h"
#include "services/cache/StagedCacheFile.h"

#include <QMutexLocker>

namespace Corvane {

ComponentCacheMetadataWriter::ComponentCacheMetadataWriter(ComponentCacheService &service)
    : m_service(service)
{}

CacheWriteResult ComponentCacheMetadataWriter::write(const QString &lcscId,
                                                     const ComponentData &data, quint64 generation,
                                                     bool cadDataFetched, const QByteArray &cadJson)
{
    ComponentCacheService::ChangeLock write(m_service);
    if (!write.isHeld())
        return CacheWriteResult();
    if (!isCacheWriteCurrent(m_service.cacheGeneration(), generation, m_service.m_invalidation,
                             lcscId)) {
        CORVANE_LOG_DEBUG(Core, QStringLiteral("Discarded stale metadata write for {}"), lcscId);
        return CacheWriteResult();
    }

    const QJsonObject mergedMetadata = ComponentCacheMetadataWriter::merged(
        CacheMetadataStore::read(m_service.metadataPath(lcscId)), lcscId, data, cadDataFetched);

    // Both files are written and synced before the disk lock is taken; under it they only
    // move into place, the metadata first and the CAD answer only when that succeeded, so a
    // reader sees both new files or neither. Both are written before either is synced, so
    // that one flush of the file system's journal carries the two.
    CacheWriteResult result;
    const std::unique_ptr<StagedCacheFile> metadata =
        m_service.stageMetadataLocked(lcscId, mergedMetadata, false);
    if (!metadata)
        return result;
    std::unique_ptr<StagedCacheFile> cad =
        cadJson.isEmpty()
            ? nullptr
            : ComponentCacheCadDataWriter(m_service).stageLocked(lcscId, cadJson, false);
    if (!metadata->sync()) {
        CORVANE_LOG_WARN(Core, QStringLiteral("Failed to write metadata: {} ({})"),
                         metadata->path(), metadata->failure());
        return result;
    }
    if (cad && !cad->sync()) {
        CORVANE_LOG_WARN(Core, QStringLiteral("Failed to write {}: {} ({})"),
                         ComponentCacheCadDataWriter::label(), cad->path(), cad->failure());
        cad.reset();
    }
    {
        QMutexLocker disk(&m_service.m_diskMutex);
        if (!ComponentCacheService::commitEntryFile(*metadata, QStringLiteral("metadata")))
            return result;
        result.memoryCacheSize = m_service.m_memoryCache.putMetadata(lcscId, mergedMetadata);
        result.written = true;
        if (cad)
            ComponentCacheService::commitEntryFile(*cad, ComponentCacheCadDataWriter::label());
    }
    // One folder holds both files: one sync makes both names durable. It runs outside the
    // write lock, so that the next part is staged meanwhile and the syncs of parts stored at
    // once from several threads share the file system's journal flushes. The caller hears of
    // the part only once the sync is done.
    write.unlock();
    metadata->syncFolder();
    return result;
}

QJsonObject ComponentCacheMetadataWriter::merged(const QJsonObject &existing, const QString &lcscId,
                                                 const ComponentData &data, bool cadDataFetched)
{
    QJsonObject result =
        CacheMetadataStore::merge(existing, CacheMetadataStore::build(lcscId, data));
    if (cadDataFetched && !CacheMetadataStore::hasModel3D(data)) {
        result.remove(QStringLiteral("model3duuid"));
        result.remove(QStringLiteral("model3dName"));
        result.remove(QStringLiteral("model3dTranslation"));
        result.remove(QStringLiteral("model3dRotation"));
    }
    return result;
}

} // namespace Corvane
