#include "services/cache/DatasheetCacheFileStore.h"

#include "core/logging/Logger.h"
#include "services/cache/CacheMetadataStore.h"
#include "services/cache/CacheSafety.h"
#include "services/cache/CacheValidators.h"
#include "services/cache/ComponentCacheService.h"

#include <QFileInfo>
#include <QMutexLocker>

namespace Corvane {

DatasheetCacheFileStore::DatasheetCacheFileStore(ComponentCacheService &service)
    : m_service(service)
{}

void DatasheetCacheFileStore::save(const QString &lcscId, const QByteArray &data,
                                   const QString &format, quint64 generation)
{
    QString kind = format.toLower();
    if (kind != QLatin1String("pdf") && kind != QLatin1String("html"))
        return;
    if (kind == QLatin1String("pdf") && !data.startsWith("%PDF-"))
        kind = QStringLiteral("html");
    if (!isValidDatasheetData(data, kind))
        return;

    std::optional<qint64> trimmed;
    {
        QMutexLocker disk(&m_service.m_diskMutex);
        if (generation != 0 &&
            (generation != m_service.cacheGeneration() || m_service.isComponentInvalidated(lcscId)))
            return;
        QString target;
        {
            QMutexLocker limit(&m_service.m_limitMutex);
            if (m_service.ensureComponentDir(lcscId).isEmpty())
                return;
            target = m_service.datasheetPath(lcscId, kind, true);
            const QString otherFormat = target.endsWith(QLatin1String(".pdf"))
                                            ? QStringLiteral("html")
                                            : QStringLiteral("pdf");
            const QString other = m_service.datasheetPath(lcscId, otherFormat, true);
            if (other != target && QFileInfo::exists(other) &&
                CacheSafety::isOwnedComponentFile(m_service.cacheDirectory(), other))
                CacheSafety::moveToTrash(other, nullptr);
        }
        if (CacheMetadataStore::write(target, data)) {
            CORVANE_LOG_DEBUG(Core, QStringLiteral("Saved datasheet to disk: {}"), target);
            trimmed = m_service.trimDiskCacheLocked(false);
        } else {
            CORVANE_LOG_WARN(Core, QStringLiteral("Failed to write datasheet: {}"), target);
        }
    }
    m_service.reportTrim(trimmed);
}

} // namespace Corvane
