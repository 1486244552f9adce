#include "services/cache/ComponentCacheReadCoordinator.h"

#include "core/logging/Logger.h"
#include "core/network/UrlPolicy.h"
#include "services/cache/CacheMetadataStore.h"
#include "services/cache/CacheSafety.h"
#include "services/cache/CacheValidators.h"
#include "services/cache/ComponentCacheService.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QMutexLocker>

#include <functional>

namespace Corvane {

namespace {

// The folder that holds the file's folder: the cache root of an entry file. Empty when the
// file's folder is the file-system root itself.
QString grandParent(const QString &path)
{
    const QString folder = QFileInfo(path).absolutePath();
    const QString parent = QFileInfo(folder).absolutePath();
    if (folder == QDir::rootPath() || parent == folder)
        return QString();
    return parent;
}

bool readWhole(const QString &path, QByteArray *bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    *bytes = file.readAll();
    return true;
}

// The bytes of a file that `owned` proves to be the cache's own (given the cache root, the
// folder above the file's folder) and that pass `check`; an owned file that fails the check
// goes to the trash.
QByteArray readOwnedFile(const QString &path, bool (*owned)(const QString &, const QString &),
                         const std::function<bool(const QByteArray &)> &check)
{
    if (path.isEmpty() || !QFileInfo::exists(path))
        return {};
    const QString root = grandParent(path);
    if (root.isEmpty() || !owned(root, path))
        return {};
    QByteArray bytes;
    if (!readWhole(path, &bytes))
        return {};
    if (check(bytes))
        return bytes;
    CacheSafety::moveToTrash(path, nullptr);
    return {};
}

QString stringField(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    return value.isString() ? value.toString() : QString();
}

QString datasheetFileFormat(const QString &path)
{
    return path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive) ? QStringLiteral("pdf")
                                                                     : QStringLiteral("html");
}

} // namespace

ComponentCacheReadCoordinator::ComponentCacheReadCoordinator(ComponentCacheService &service)
    : m_service(service)
{}

bool ComponentCacheReadCoordinator::hasSymbolFootprintCache(const QString &lcscId)
{
    QMutexLocker disk(&m_service.m_diskMutex);
    const QString folder = m_service.componentCacheDir(lcscId);
    const QString path =
        folder.isEmpty() ? QString() : QDir(folder).filePath(QStringLiteral("cad_data.json"));
    const bool memoryHit = m_service.m_memoryCache.containsMetadata(lcscId);
    // The same ownership and content checks as loadCadData, so that a yes here is a load
    // there; but only a look: a broken file goes to the trash when it is loaded.
    bool result = false;
    if (!path.isEmpty() && CacheSafety::isOwnedComponentFile(m_service.cacheDirectory(), path)) {
        QByteArray bytes;
        result = readWhole(path, &bytes) && isValidJsonObject(bytes);
    }
    if (memoryHit)
        CORVANE_LOG_DEBUG(Core,
                          QStringLiteral("hasSymbolFootprintCache: memory hit for {}, "
                                         "cad_data.json exists: {}"),
                          lcscId, result);
    else if (result)
        CORVANE_LOG_DEBUG(Core, QStringLiteral("hasSymbolFootprintCache: valid CAD data for {}"),
                          lcscId);
    else
        CORVANE_LOG_DEBUG(Core, QStringLiteral("hasSymbolFootprintCache: no cad_data.json for {}"),
                          lcscId);
    return result;
}

QSharedPointer<ComponentData>
ComponentCacheReadCoordinator::loadComponentData(const QString &lcscId)
{
    QMutexLocker disk(&m_service.m_diskMutex);
    const QString path = m_service.metadataPath(lcscId);
    if (path.isEmpty() || !QFileInfo::exists(path))
        return {};
    QMutexLocker limit(&m_service.m_limitMutex);
    const QJsonObject metadata = CacheMetadataStore::read(path);
    if (metadata.isEmpty())
        return {};
    if (!CacheMetadataStore::validateModel3D(metadata)) {
        CORVANE_LOG_WARN(
            Core, QStringLiteral("Rejected component cache with invalid 3D metadata: {}"), lcscId);
        return {};
    }
    QSharedPointer<ComponentData> data = readCachedComponentMetadata(lcscId, metadata);
    if (data)
        CORVANE_LOG_DEBUG(Core, QStringLiteral("Loaded component data from disk cache: {}"),
                          lcscId);
    return data;
}

QByteArray ComponentCacheReadCoordinator::loadDatasheet(const QString &lcscId)
{
    QMutexLocker disk(&m_service.m_diskMutex);
    const QString remembered = stringField(CacheMetadataStore::read(m_service.metadataPath(lcscId)),
                                           QStringLiteral("datasheetFormat"));
    const QString path = m_service.datasheetPath(lcscId, remembered, false);
    if (path.isEmpty() || !QFileInfo::exists(path))
        return {};
    QByteArray bytes;
    if (readWhole(path, &bytes) && isValidDatasheetData(bytes, datasheetFileFormat(path)))
        return bytes;
    if (CacheSafety::isOwnedComponentFile(m_service.cacheDirectory(), path))
        CacheSafety::moveToTrash(path, nullptr);
    return {};
}

QByteArray readCachedComponentFile(const QString &path, CacheContentCheck check)
{
    return readOwnedFile(path, &CacheSafety::isOwnedComponentFile,
                         [check](const QByteArray &bytes) { return check(bytes); });
}

QByteArray readCachedJsonFile(const QString &path)
{
    return readCachedComponentFile(path, &isValidJsonObject);
}

QByteArray readCachedImageFile(const QString &path)
{
    return readCachedComponentFile(path, &isValidImageData);
}

QByteArray readCachedModelFile(const QString &path, const QString &extension)
{
    return readOwnedFile(
        path, &CacheSafety::isOwnedModelFile,
        [&extension](const QByteArray &bytes) { return isValidModelData(bytes, extension); });
}

bool copyCachedModelFile(const QString &sourcePath, const QString &destinationPath,
                         const QString &extension)
{
    if (readCachedModelFile(sourcePath, extension).isEmpty())
        return false;
    const QString folder = QFileInfo(destinationPath).absolutePath();
    if (!QFileInfo(folder).isDir() && !QDir().mkpath(folder))
        return false;
    if (QFileInfo::exists(destinationPath))
        QFile::remove(destinationPath);
    if (QFile::copy(sourcePath, destinationPath) && QFileInfo(destinationPath).size() > 0)
        return true;
    QFile::remove(destinationPath);
    return false;
}

QSharedPointer<ComponentData> readCachedComponentMetadata(const QString &lcscId,
                                                          const QJsonObject &metadata)
{
    auto data = QSharedPointer<ComponentData>::create();
    data->lcscId = lcscId;
    data->name = stringField(metadata, QStringLiteral("name"));
    data->prefix = stringField(metadata, QStringLiteral("prefix"));
    data->package = stringField(metadata, QStringLiteral("package"));
    data->manufacturer = stringField(metadata, QStringLiteral("manufacturer"));
    data->manufacturerPart = stringField(metadata, QStringLiteral("manufacturerPart"));
    data->datasheet = stringField(metadata, QStringLiteral("datasheet"));
    data->datasheetFormat = stringField(metadata, QStringLiteral("datasheetFormat"));

    const QJsonArray previews = metadata.value(QStringLiteral("previewImages")).toArray();
    for (const QJsonValue &preview : previews) {
        const QString url = normalizeAssetUrl(preview.toString());
        if (!url.isEmpty())
            data->previewImages.append(url);
    }

    if (!metadata.contains(QStringLiteral("model3duuid")))
        return data;
    auto model = QSharedPointer<Model3DData>::create();
    model->uuid = stringField(metadata, QStringLiteral("model3duuid"));
    model->name = stringField(metadata, QStringLiteral("model3dName"));
    const QJsonValue translation = metadata.value(QStringLiteral("model3dTranslation"));
    if (translation.isObject() && !model->translation.fromJson(translation.toObject()))
        return {};
    const QJsonValue rotation = metadata.value(QStringLiteral("model3dRotation"));
    if (rotation.isObject() && !model->rotation.fromJson(rotation.toObject()))
        return {};
    data->setModel3DData(model);
    return data;
}

} // namespace Corvane
