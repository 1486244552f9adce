#include "services/cache/ComponentCacheCadDataWriter.h"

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
    ComponentCacheService &service = m_service;
    service.writeEntry(
        [&service, &lcscId, generation] {
            return isCacheWriteCurrent(service.cacheGeneration(), generation,
                                       service.m_invalidation, lcscId);
        },
        [this, &lcscId] { return path(lcscId); }, json, label());
}

bool ComponentCacheCadDataWriter::writeLocked(const QString &lcscId, const QByteArray &json)
{
    if (!isValidJsonObject(json))
        return false;
    QString target;
    {
        QMutexLocker limit(&m_service.m_limitMutex);
        target = path(lcscId);
    }
    return !target.isEmpty() && ComponentCacheService::writeEntryFile(target, json, label());
}

QString ComponentCacheCadDataWriter::path(const QString &lcscId) const
{
    const QString folder = m_service.ensureComponentDir(lcscId);
    return folder.isEmpty() ? QString() : QDir(folder).filePath(QStringLiteral("cad_data.json"));
}

QString ComponentCacheCadDataWriter::label()
{
    return QStringLiteral("CAD data JSON");
}

} // namespace Corvane
