#pragma once

#include "model/ComponentData.h"

#include <QByteArray>
#include <QJsonObject>
#include <QSharedPointer>
#include <QString>

namespace Corvane {

class ComponentCacheService;

// Reads a part's cache entry back: whether its CAD answer is cached, the component rebuilt from
// its "component.json", and its datasheet. A cached file that fails its content check and is
// owned by the cache goes to the trash, so that the next fetch stores a good copy.
class ComponentCacheReadCoordinator
{
public:
    explicit ComponentCacheReadCoordinator(ComponentCacheService &service);

    // Whether "cad_data.json" holds a JSON object; the file is only looked at, never moved.
    bool hasSymbolFootprintCache(const QString &lcscId);
    // Null when there is no usable "component.json".
    QSharedPointer<ComponentData> loadComponentData(const QString &lcscId);
    QByteArray loadDatasheet(const QString &lcscId);

private:
    ComponentCacheService &m_service;
};

// Helpers of the cache readers. Each returns the bytes of an owned cache file that passes its
// check; an owned file that fails the check is moved to the trash. Files the cache cannot
// prove to be its own are left alone and give empty bytes.
using CacheContentCheck = bool (*)(const QByteArray &bytes);
QByteArray readCachedComponentFile(const QString &path, CacheContentCheck check);
QByteArray readCachedJsonFile(const QString &path);
QByteArray readCachedImageFile(const QString &path);
QByteArray readCachedModelFile(const QString &path, const QString &extension);
// Copies a valid cached model file to the destination, replacing a file there; leaves no
// partial destination behind on failure.
bool copyCachedModelFile(const QString &sourcePath, const QString &destinationPath,
                         const QString &extension);
// The component that a "component.json" object describes (catalogue fields, preview
// addresses, 3D reference); null when a 3D vector is not made of finite numbers.
QSharedPointer<ComponentData> readCachedComponentMetadata(const QString &lcscId,
                                                          const QJsonObject &metadata);

} // namespace Corvane
