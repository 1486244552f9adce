/*
 * Keeps parsed components in a map under their ids and turns them into indented JSON files on
 * request. Setting the folder, adding a component and writing share one mutex, which a write holds
 * until its last file is done, so a setter called meanwhile waits for the disk. The folder has to
 * be set before any write, the one at destruction included, or nothing reaches the disk.
 */
#include "services/cache/ComponentDataCache.h"
#include "utils/CheckedFileWrite.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutexLocker>
#include <QSaveFile>

namespace Corvane {

ComponentDataCache::ComponentDataCache(QObject *parent)
    : QObject(parent)
{}

ComponentDataCache::~ComponentDataCache()
{
    writeCacheFile(QString());
}

void ComponentDataCache::setCacheDir(const QString &folder)
{
    QMutexLocker locker(&m_mutex);
    m_cacheDir = folder;
}

void ComponentDataCache::setComponent(const QString &componentId,
                                      const QSharedPointer<ComponentData> &data)
{
    QMutexLocker locker(&m_mutex);
    m_components.insert(componentId, data);
}

void ComponentDataCache::writeCacheFile(const QString &componentId)
{
    QMutexLocker locker(&m_mutex);
    if (m_cacheDir.isEmpty()) {
        qWarning() << "ComponentDataCache: Cache dir not set";
        return;
    }
    QStringList ids;
    if (componentId.isEmpty())
        ids = m_components.keys();
    else if (m_components.contains(componentId))
        ids.append(componentId);

    for (const QString &id : std::as_const(ids)) {
        const QSharedPointer<ComponentData> component = m_components.value(id);
        // A null pointer can be held under an id; it is skipped, and a file already there stays as
        // it is.
        if (!component)
            continue;
        QJsonObject object;
        object.insert(QStringLiteral("componentId"), id);
        if (component->symbolData)
            object.insert(QStringLiteral("symbolData"), symbolDataToJson(*component->symbolData));
        if (component->footprintData)
            object.insert(QStringLiteral("footprintData"),
                          footprintDataToJson(*component->footprintData));
        const QString path = m_cacheDir + QLatin1Char('/') + id + QStringLiteral(".json");
        QSaveFile file(path);
        // Without this fallback, open() fails where no temporary file can be made, instead of
        // writing over the old file directly.
        file.setDirectWriteFallback(false);
        if (!file.open(QIODevice::WriteOnly) ||
            !CheckedFileWrite::writeAll(file,
                                        QJsonDocument(object).toJson(QJsonDocument::Indented)) ||
            !CheckedFileWrite::commit(file)) {
            // A failure ends only this file: the loop goes on with the next id.
            file.cancelWriting();
            qWarning() << "ComponentDataCache: Failed to write cache file" << path;
        }
    }
}

} // namespace Corvane
