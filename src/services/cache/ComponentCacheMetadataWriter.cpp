#include "services/cache/ComponentCacheMetadataWriter.h"

#include "core/logging/Logger.h"
#include "services/cache/CacheMetadataStore.h"
#include "services/cache/ComponentCacheCadDataWriter.h"
#include "services/cache/ComponentCacheService.h"

#include <QMutexLocker>

namespace Corvane {

ComponentCacheMetadataWriter::ComponentCacheMetadataWriter(ComponentCacheService &service)
    : m_service(service)
{}

CacheWriteResult ComponentCacheMetadataWriter::write(const QString &lcscId,
                                                     const ComponentData &data, quint64 generation,
                                                     bool cadDataFetched, const QByteArray &cadJson)
{
    const QJsonObject incoming = CacheMetadataStore::build(lcscId, data);

    QMutexLocker disk(&m_service.m_diskMutex);
    if (!isCacheWriteCurrent(m_service.cacheGeneration(), generation, m_service.m_invalidation,
                             lcscId)) {
        CORVANE_LOG_DEBUG(Core, QStringLiteral("Discarded stale metadata write for {}"), lcscId);
        return CacheWriteResult();
    }

    const QJsonObject existing = CacheMetadataStore::read(m_service.metadataPath(lcscId));
    QJsonObject merged = CacheMetadataStore::merge(existing, incoming);
    if (cadDataFetched && !CacheMetadataStore::hasModel3D(data)) {
        merged.remove(QStringLiteral("model3duuid"));
        merged.remove(QStringLiteral("model3dName"));
        merged.remove(QStringLiteral("model3dTranslation"));
        merged.remove(QStringLiteral("model3dRotation"));
    }

    CacheWriteResult result;
    if (!m_service.saveMetadataLocked(lcscId, merged))
        return result;
    result.memoryCacheSize = m_service.m_memoryCache.putMetadata(lcscId, merged);
    result.written = true;
    if (!cadJson.isEmpty())
        ComponentCacheCadDataWriter(m_service).writeLocked(lcscId, cadJson);
    return result;
}

} // namespace Corvane
