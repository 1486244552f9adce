#include "services/cache/ComponentCacheReadCoordinator.h"

#include "core/logging/Logger.h"
#include "core/network/UrlPolicy.h"
#include "import/EasyedaImporter.h"
#include "services/cache/CacheFileReader.h"
#include "services/cache/CacheMetadataStore.h"
#include "services/cache/CacheSafety.h"
#include "services/cache/CacheSelfHealer.h"
#include "services/cache/CacheValidators.h"
#include "services/cache/ComponentCacheService.h"
#include "services/cache/ModelDigestIndex.h"
#include "services/cache/StagedCacheFile.h"
#include "utils/CheckedFileWrite.h"

#include <QDir>
#include <QDirIterator>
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

// Every file is read under the cache's one rule (CacheFileReader): a regular file of at most
// its bound, never through a link; a FIFO or a device in its place is refused at once.
bool readWholeEntry(const QString &path, QByteArray *bytes)
{
    return CacheFileReader::readWhole(path, bytes);
}

// The first and the last bytes of a file, without reading what lies between.
bool readEnds(const QString &path, QByteArray *head, QByteArray *tail)
{
    constexpr qint64 kEndBytes = 64;
    RegularFileRead ends = CacheFileReader::readEnds(path, kEndBytes);
    if (!ends.ok())
        return false;
    *head = std::move(ends.bytes);
    *tail = std::move(ends.tail);
    return true;
}

// The keys of "component.json" that name the part's 3D model.
const QStringList &modelReferenceKeys()
{
    static const QStringList keys{QStringLiteral("model3duuid"), QStringLiteral("model3dName"),
                                  QStringLiteral("model3dTranslation"),
                                  QStringLiteral("model3dRotation")};
    return keys;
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
    if (!readWholeEntry(path, &bytes))
        return {};
    if (check(bytes))
        return bytes;
    CacheSafety::moveToTrashOrLog(path);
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
    // A look, never a parse: the files a load reads are there, in place, and the CAD answer is
    // whole (a writer puts it in place complete, so a cut or foreign file shows at its ends).
    // The load checks ownership and content itself, trashes a broken file and then falls back to
    // the network; a broken file is never moved here.
    bool result = false;
    if (!path.isEmpty() &&
        CacheSafety::isComponentFileInOwnedRoot(m_service.cacheDirectory(), path)) {
        const QString metadata = QDir(folder).filePath(QStringLiteral("component.json"));
        QByteArray head;
        QByteArray tail;
        // (The check of what stands there first: a FIFO in the record's place, which has no
        // size, is told to the user.)
        result = CacheSafety::isComponentFileInOwnedRoot(m_service.cacheDirectory(), metadata) &&
                 QFileInfo(metadata).size() > 0 && readEnds(path, &head, &tail) &&
                 looksLikeJsonObject(head, tail);
    }
    // A folder that is not the cache's own is fetched for from the network, unread: the user
    // learns which one stops the part.
    if (!result && !folder.isEmpty())
        noteIfRefused(folder, lcscId);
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

CachedComponentEntry ComponentCacheReadCoordinator::loadEntry(const QString &lcscId,
                                                              const CachedEntryRequest &request)
{
    CachedComponentEntry entry;
    const QString root = m_service.cacheDirectory();
    // The first read of an entry since the root was set heals it.
    const bool heal = m_service.needsHealing(lcscId);
    QMutexLocker disk(&m_service.m_diskMutex);
    const QString folder = m_service.componentCacheDir(lcscId);
    if (folder.isEmpty())
        return entry;
    QJsonObject metadata;
    bool owned = false;
    const bool metadataRead = readEntryMetadata(folder, heal, &metadata, &owned);
    if (!owned)
        noteIfRefused(folder, lcscId);
    if (!metadataRead)
        return entry;
    if (!CacheMetadataStore::validateModel3D(metadata)) {
        CORVANE_LOG_WARN(
            Core, QStringLiteral("Rejected component cache with invalid 3D metadata: {}"), lcscId);
        return entry;
    }
    entry.record = readCachedComponentMetadata(lcscId, metadata);
    if (!entry.record || !owned)
        return entry;

    // The bytes of every wanted file under this one hold of the lock, so that they belong
    // together; the checks and parses run after it is released.
    const auto readOwned = [&](const QString &path, QByteArray *bytes) {
        return CacheSafety::isComponentFileInOwnedRoot(root, path) && readWholeEntry(path, bytes);
    };
    const QDir dir(folder);
    const QString cadPath = dir.filePath(QStringLiteral("cad_data.json"));
    const bool cadRead = readOwned(cadPath, &entry.cadJson);
    QStringList previewPaths;
    if (request.previewImages) {
        entry.previewImages = QList<QByteArray>(3);
        for (int index = 0; index < 3; ++index) {
            const QString path = dir.filePath(QStringLiteral("preview_%1.jpg").arg(index));
            previewPaths.append(readOwned(path, &entry.previewImages[index]) ? path : QString());
        }
    }
    QString datasheetPath;
    if (request.datasheet) {
        const QString path = m_service.datasheetPath(
            lcscId, stringField(metadata, QStringLiteral("datasheetFormat")), false);
        if (!path.isEmpty() && readOwned(path, &entry.datasheet))
            datasheetPath = path;
    }
    disk.unlock();

    if (cadRead) {
        entry.hasCadData = parseJsonObject(entry.cadJson, &entry.cadObject);
        if (entry.hasCadData)
            entry.otherPart = otherPartNumber(entry.cadObject, lcscId);
        if (!entry.otherPart.isEmpty()) {
            // Another part's answer under this part's number: converting it would write that
            // part under this one's name.
            CORVANE_LOG_WARN(Core, QStringLiteral("Set aside cached CAD data of {} naming {}: {}"),
                             lcscId, entry.otherPart, cadPath);
            entry.hasCadData = false;
            entry.cadObject = QJsonObject();
        }
        if (!entry.hasCadData) {
            trashIfUnchanged(cadPath, entry.cadJson);
            entry.cadJson.clear();
        }
    }
    if (entry.hasCadData)
        entry.foreignModel = setAsideForeignModel(lcscId, *entry.record, &entry.cadObject);
    for (int index = 0; index < previewPaths.size(); ++index) {
        QByteArray &image = entry.previewImages[index];
        if (!previewPaths.at(index).isEmpty() && !isValidImageData(image)) {
            trashIfUnchanged(previewPaths.at(index), image);
            image.clear();
        }
    }
    if (!datasheetPath.isEmpty() &&
        !isValidDatasheetData(entry.datasheet, datasheetFileFormat(datasheetPath))) {
        trashIfUnchanged(datasheetPath, entry.datasheet);
        entry.datasheet.clear();
    }
    return entry;
}

bool ComponentCacheReadCoordinator::readEntryMetadata(const QString &folder, bool heal,
                                                      QJsonObject *metadata, bool *owned)
{
    const QString path = QDir(folder).filePath(QStringLiteral("component.json"));
    QByteArray bytes;
    if (!QFileInfo::exists(path) || !readWholeEntry(path, &bytes))
        return false;
    if (!parseJsonObject(bytes, metadata)) {
        CORVANE_LOG_WARN(Core, QStringLiteral("Unreadable component cache metadata: {}"), path);
        return false;
    }
    const QString name = QFileInfo(folder).fileName();
    *owned = CacheSafety::isOwnerStamp(*metadata, name) &&
             CacheSafety::isComponentFileInOwnedRoot(m_service.cacheDirectory(), path);
    if (heal && *owned && m_service.claimHealing(name))
        CacheSelfHealer(m_service.cacheDirectory())
            .healComponentDir(name, *metadata, CacheSelfHealer::HealScope::FolderOnly);
    return !metadata->isEmpty();
}

bool ComponentCacheReadCoordinator::isRefusedFolder(const QString &root, const QString &folder)
{
    if (folder.isEmpty())
        return false;
    const QFileInfo info(folder);
    if (!info.exists() && !info.isSymLink())
        return false;
    // A file or a link where the part's folder goes is the user's.
    if (!info.isDir() || info.isSymLink())
        return true;
    if (CacheSafety::isOwnedComponentDir(root, folder))
        return false;
    // A folder without the stamp that holds an entry of a name the cache never writes: what
    // stands in the place of one of the cache's own files is told as such (CacheFileReader),
    // and a folder of the cache's own files alone is claimed again by the next store. The look
    // ends at the first such entry.
    QDirIterator entries(folder,
                         QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    while (entries.hasNext()) {
        entries.next();
        const QString name = entries.fileName();
        if (!CacheSafety::isKnownCacheFileName(name) &&
            !CacheSafety::isCacheTemporaryFileName(name))
            return true;
    }
    return false;
}

void ComponentCacheReadCoordinator::noteIfRefused(const QString &folder, const QString &lcscId)
{
    if (!isRefusedFolder(m_service.cacheDirectory(), folder))
        return;
    CORVANE_LOG_WARN(Core,
                     QStringLiteral("Not read from the cache: the folder of {} holds something "
                                    "the cache did not write: {}"),
                     lcscId, folder);
    CacheFileReader::noteRefusedReadFolder(folder, lcscId.toUpper());
}

QString ComponentCacheReadCoordinator::setAsideForeignModel(const QString &lcscId,
                                                            ComponentData &record,
                                                            const QJsonObject *answer)
{
    const QString uuid = record.model3DData ? record.model3DData->uuid : QString();
    if (uuid.isEmpty())
        return QString();
    const QStringList named =
        answer != nullptr ? EasyedaImporter::answerModelUuids(*answer) : QStringList();
    if (named.contains(uuid))
        return QString();
    // Another part's model (or one no answer vouches for) under this part's number: its body
    // would be written as this part's. The answer's own model is taken instead.
    record.setModel3DData(QSharedPointer<Model3DData>());
    if (answer == nullptr)
        return uuid;
    CORVANE_LOG_WARN(Core,
                     QStringLiteral("Set aside the 3D model {} that the cached record of {} "
                                    "names: its CAD answer names {}"),
                     uuid, lcscId,
                     named.isEmpty() ? QStringLiteral("no model")
                                     : named.join(QStringLiteral(", ")));
    repairModelReference(lcscId, uuid);
    return uuid;
}

void ComponentCacheReadCoordinator::repairModelReference(const QString &lcscId,
                                                         const QString &foreignUuid)
{
    ComponentCacheService::ChangeLock write(m_service);
    if (!write.isHeld())
        return;
    QJsonObject metadata;
    {
        QMutexLocker disk(&m_service.m_diskMutex);
        const QString path = m_service.metadataPath(lcscId);
        QByteArray bytes;
        // Only a record that still names that model, and is still the cache's own: a writer
        // may have stored a fresh one meanwhile.
        if (path.isEmpty() ||
            !CacheSafety::isOwnedComponentFile(m_service.cacheDirectory(), path) ||
            !readWholeEntry(path, &bytes) || !parseJsonObject(bytes, &metadata) ||
            metadata.value(QStringLiteral("model3duuid")).toString() != foreignUuid)
            return;
    }
    for (const QString &key : modelReferenceKeys())
        metadata.remove(key);
    const std::unique_ptr<StagedCacheFile> staged = m_service.stageMetadataLocked(lcscId, metadata);
    if (!staged)
        return;
    {
        QMutexLocker disk(&m_service.m_diskMutex);
        if (!ComponentCacheService::commitEntryFile(*staged, QStringLiteral("metadata")))
            return;
    }
    staged->syncFolder();
}

void ComponentCacheReadCoordinator::healOnRead(const QString &lcscId)
{
    if (!m_service.needsHealing(lcscId))
        return;
    QMutexLocker disk(&m_service.m_diskMutex);
    const QString folder = m_service.componentCacheDir(lcscId);
    QJsonObject metadata;
    bool owned = false;
    if (!folder.isEmpty())
        readEntryMetadata(folder, true, &metadata, &owned);
}

void ComponentCacheReadCoordinator::trashIfUnchanged(const QString &path, const QByteArray &bytes)
{
    // Between the read and the check a writer may have put a good file in its place: only the
    // file that failed goes.
    QMutexLocker disk(&m_service.m_diskMutex);
    QByteArray current;
    if (CacheSafety::isOwnedComponentFile(m_service.cacheDirectory(), path) &&
        readWholeEntry(path, &current) && current == bytes)
        CacheSafety::moveToTrashOrLog(path);
}

QSharedPointer<ComponentData>
ComponentCacheReadCoordinator::loadComponentData(const QString &lcscId)
{
    healOnRead(lcscId);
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
    if (!data)
        return data;
    if (data->model3DData && !data->model3DData->uuid.isEmpty()) {
        // The record's model reference holds only when the part's own answer names that model.
        const QString cadPath =
            QDir(QFileInfo(path).absolutePath()).filePath(QStringLiteral("cad_data.json"));
        QByteArray cadBytes;
        QJsonObject answer;
        const bool answered =
            CacheSafety::isOwnedComponentFile(m_service.cacheDirectory(), cadPath) &&
            readWholeEntry(cadPath, &cadBytes) && parseJsonObject(cadBytes, &answer) &&
            otherPartNumber(answer, lcscId).isEmpty();
        limit.unlock();
        disk.unlock();
        setAsideForeignModel(lcscId, *data, answered ? &answer : nullptr);
    }
    CORVANE_LOG_DEBUG(Core, QStringLiteral("Loaded component data from disk cache: {}"), lcscId);
    return data;
}

QByteArray ComponentCacheReadCoordinator::loadDatasheet(const QString &lcscId)
{
    healOnRead(lcscId);
    QMutexLocker disk(&m_service.m_diskMutex);
    const QString remembered = stringField(CacheMetadataStore::read(m_service.metadataPath(lcscId)),
                                           QStringLiteral("datasheetFormat"));
    const QString path = m_service.datasheetPath(lcscId, remembered, false);
    if (path.isEmpty() || !QFileInfo::exists(path))
        return {};
    QByteArray bytes;
    if (readWholeEntry(path, &bytes) && isValidDatasheetData(bytes, datasheetFileFormat(path)))
        return bytes;
    if (CacheSafety::isOwnedComponentFile(m_service.cacheDirectory(), path))
        CacheSafety::moveToTrashOrLog(path);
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

QByteArray readCachedCadFile(const QString &path, const QString &lcscId)
{
    return readOwnedFile(
        path, &CacheSafety::isOwnedComponentFile, [&lcscId](const QByteArray &bytes) {
            QJsonObject answer;
            return parseJsonObject(bytes, &answer) && otherPartNumber(answer, lcscId).isEmpty();
        });
}

QByteArray readCachedImageFile(const QString &path)
{
    return readCachedComponentFile(path, &isValidImageData);
}

QByteArray readCachedModelFile(const QString &path, const QString &extension)
{
    return readOwnedFile(
        path, &CacheSafety::isOwnedModelFile, [&path, &extension](const QByteArray &bytes) {
            if (!isValidModelData(bytes, extension))
                return false;
            // A valid model, but not the one the cache wrote under this name. Asked twice: another
            // process may have been between putting a new model and its record in place.
            if (ModelDigestIndex::check(path, bytes) != ModelDigestIndex::Verdict::Differs ||
                ModelDigestIndex::check(path, bytes) != ModelDigestIndex::Verdict::Differs)
                return true;
            CORVANE_LOG_WARN(Core,
                             QStringLiteral("Set aside cached 3D model whose "
                                            "size or digest is not the one "
                                            "written: {}"),
                             path);
            return false;
        });
}

bool copyCachedModelFile(const QString &sourcePath, const QString &destinationPath,
                         const QString &extension)
{
    // The bytes checked are the bytes written: the file is not opened a second time, so
    // nothing put in its place meanwhile is copied.
    const QByteArray bytes = readCachedModelFile(sourcePath, extension);
    if (bytes.isEmpty())
        return false;
    const QString folder = QFileInfo(destinationPath).absolutePath();
    if (!QFileInfo(folder).isDir() && !QDir().mkpath(folder))
        return false;
    if (QFileInfo::exists(destinationPath) || QFileInfo(destinationPath).isSymLink())
        QFile::remove(destinationPath);
    QFile destination(destinationPath);
    if (destination.open(QIODevice::WriteOnly | QIODevice::NewOnly) &&
        CheckedFileWrite::writeAll(destination, bytes) && destination.flush()) {
        destination.close();
        if (destination.error() == QFileDevice::NoError)
            return true;
    }
    destination.close();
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
