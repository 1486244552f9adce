/*
 * Settles which format the bytes really have, then hands the write to the cache service with two
 * callbacks: one tells whether the write is still current, the other prepares the part's folder
 * and names the target file. Both capture locals of save() by reference, so they must not be kept
 * beyond the call.
 */
#include "services/cache/DatasheetCacheFileStore.h"

#include "services/cache/CacheSafety.h"
#include "services/cache/CacheValidators.h"
#include "services/cache/ComponentCacheService.h"

#include <QFileInfo>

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
    // Bytes starting with "<html" that were announced as "PDF" become "html" here, so the check
    // below judges them as a page.
    if (kind == QLatin1String("pdf") && !data.startsWith("%PDF-"))
        kind = QStringLiteral("html");
    if (!isValidDatasheetData(data, kind))
        return;

    ComponentCacheService &service = m_service;
    service.writeEntry(
        [&service, &lcscId, generation] {
            return isCacheWriteCurrent(service.cacheGeneration(), generation,
                                       service.m_invalidation, lcscId);
        },
        [&service, &lcscId, &kind] {
            if (service.ensureComponentDir(lcscId).isEmpty())
                return QString();
            // At most one datasheet per part: the file of the other format goes.
            const QString target = service.datasheetPath(lcscId, kind, true);
            // Taken from the target's own ending, so it is the opposite of the path returned; the
            // comparison below keeps the target itself from being trashed.
            const QString otherFormat = target.endsWith(QLatin1String(".pdf"))
                                            ? QStringLiteral("html")
                                            : QStringLiteral("pdf");
            const QString other = service.datasheetPath(lcscId, otherFormat, true);
            if (other != target && QFileInfo::exists(other) &&
                CacheSafety::isOwnedComponentFile(service.cacheDirectory(), other))
                CacheSafety::moveToTrashOrLog(other);
            return target;
        },
        data, QStringLiteral("datasheet"));
}

} // namespace Corvane
