/*
 * Writes a part's CAD answer in one of two ways, both of which refuse bytes that are no JSON
 * object before any folder is made. One hands the service a currency check and a path callback and
 * lets it do the write. The other stages the file and returns it uncommitted to a caller that
 * already holds the write lock.
 */
#include "services/cache/ComponentCacheCadDataWriter.h"

#include "services/cache/CacheValidators.h"
#include "services/cache/ComponentCacheService.h"
#include "services/cache/StagedCacheFile.h"
#include "utils/UnshownText.h"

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
    // Both callbacks refer to the caller's lcscId, so they must not run after that string is gone.
    service.writeEntry(
        [&service, &lcscId, generation] {
            return isCacheWriteCurrent(service.cacheGeneration(), generation,
                                       service.m_invalidation, lcscId);
        },
        [this, &lcscId] { return path(lcscId); }, json, label());
}

std::unique_ptr<StagedCacheFile>
ComponentCacheCadDataWriter::stageLocked(const QString &lcscId, const QByteArray &json, bool sync)
{
    if (!isValidJsonObject(json))
        return nullptr;
    QString target;
    {
        // Held only while the folder is made and the path built; the file is staged after its
        // release.
        QMutexLocker limit(&m_service.m_limitMutex);
        target = path(lcscId);
    }
    if (target.isEmpty())
        return nullptr;
    auto staged = std::make_unique<StagedCacheFile>(target);
    if (!ComponentCacheService::stageEntryFile(*staged, json, label(), sync))
        return nullptr;
    return staged;
}

QString ComponentCacheCadDataWriter::path(const QString &lcscId) const
{
    const QString folder = m_service.ensureComponentDir(lcscId);
    // An empty folder must not reach QDir, which would take it as the working directory.
    return folder.isEmpty() ? QString() : QDir(folder).filePath(QStringLiteral("cad_data.json"));
}

QString ComponentCacheCadDataWriter::label()
{
    return CORVANE_FOR_LOG(QStringLiteral("CAD data JSON"));
}

} // namespace Corvane
