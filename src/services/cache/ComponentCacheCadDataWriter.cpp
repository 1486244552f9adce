#include "services/cache/ComponentCacheCadDataWriter.h"

#include "core/logging/Logger.h"
#include "services/cache/CacheMetadataStore.h"
#include "services/cache/CacheValidators.h"
#include "services/cache/ComponentCacheService.h"

#include <QDir>
#include <QMutexLocker>

namespace Corvane {

ComponentCacheCadDataWriter::ComponentCacheCadDataWriter(ComponentCacheService &service)
    : m_service(service)
{}

void ComponentCacheCadDataWriter::writeCadFile(const QString &lcscId, const QByteArray &json,
                                               quint64 generation)
{
    if (!isValidJsonObject(json))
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
            const QString folder = m_service.ensureComponentDir(lcscId);
            if (folder.isEmpty())
                return;
            path = QDir(folder).filePath(QStringLiteral("cad_data.json"));
        }
        const QString label = QStringLiteral("CAD data JSON");
        if (CacheMetadataStore::write(path, json)) {
            CORVANE_LOG_DEBUG(Core, QStringLiteral("Saved {} to disk: {}"), label, path);
            trimmed = m_service.trimDiskCacheLocked(false);
        } else {
            CORVANE_LOG_WARN(Core, QStringLiteral("Failed to write {}: {}"), label, path);
        }
    }
    m_service.reportTrim(trimmed);
}

} // namespace Corvane
