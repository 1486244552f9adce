#include "services/cache/ComponentCachePreviewImageWriter.h"

#include "core/logging/Logger.h"
#include "services/cache/CacheMetadataStore.h"
#include "services/cache/CacheValidators.h"
#include "services/cache/ComponentCacheService.h"

#include <QMutexLocker>

namespace Corvane {

ComponentCachePreviewImageWriter::ComponentCachePreviewImageWriter(ComponentCacheService &service)
    : m_service(service)
{}

void ComponentCachePreviewImageWriter::write(const QString &lcscId, const QByteArray &data,
                                             int index, quint64 generation)
{
    if (static_cast<unsigned>(index) > 2u || !isValidImageData(data))
        return;
    std::optional<qint64> trimmed;
    {
        QMutexLocker disk(&m_service.m_diskMutex);
        if (!isCacheWriteCurrent(m_service.cacheGeneration(), generation, m_service.m_invalidation,
                                 lcscId))
            return;
        QString path;
        {
            QMutexLocker limit(&m_service.m_limitMutex);
            if (m_service.ensureComponentDir(lcscId).isEmpty())
                return;
            path = m_service.previewImagePath(lcscId, index);
        }
        if (CacheMetadataStore::write(path, data)) {
            CORVANE_LOG_DEBUG(Core, QStringLiteral("Saved preview image to disk: {}"), path);
            trimmed = m_service.trimDiskCacheLocked(false);
        } else {
            CORVANE_LOG_WARN(Core, QStringLiteral("Failed to write preview image: {}"), path);
        }
    }
    m_service.reportTrim(trimmed);
}

} // namespace Corvane
