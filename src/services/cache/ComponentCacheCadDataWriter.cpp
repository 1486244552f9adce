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
    std::optional<qint64> trimmed;
    {
        QMutexLocker disk(&m_service.m_diskMutex);
        if (!isCacheWriteCurrent(m_service.cacheGeneration(), generation, m_service.m_invalidation,
                                 lcscId))
            return;
        if (writeLocked(lcscId, json))
            trimmed = m_service.trimDiskCacheLocked(false);
    }
    m_service.reportTrim(trimmed);
}

bool ComponentCacheCadDataWriter::writeLocked(const QString &lcscId, const QByteArray &json)
{
    if (!isValidJsonObject(json))
        return false;
    QString path;
    {
        QMutexLocker limit(&m_service.m_limitMutex);
        const QString folder = m_service.ensureComponentDir(lcscId);
        if (folder.isEmpty())
            return false;
        path = QDir(folder).filePath(QStringLiteral("cad_data.json"));
    }
    if (!CacheMetadataStore::write(path, json)) {
        CORVANE_LOG_WARN(Core, QStringLiteral("Failed to write CAD data JSON: {}"), path);
        return false;
    }
    CORVANE_LOG_DEBUG(Core, QStringLiteral("Saved CAD data JSON to disk: {}"), path);
    return true;
}

} // namespace Corvane
