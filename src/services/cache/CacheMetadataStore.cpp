/*
 * Turns a component into a JSON record, lays a new record over a stored one, and moves records
 * between memory and disk. An upgrade runs read, stamped and write in turn; build starts from
 * stamped too, so both paths set the same ownership fields. A failed read shows only as an empty
 * object, so a caller cannot tell a missing file from a damaged one. The choice of 3D model sits
 * in effectiveModel3D, which build and hasModel3D share.
 */
#include "services/cache/CacheMetadataStore.h"

#include "core/logging/Logger.h"
#include "core/network/UrlPolicy.h"
#include "services/cache/CacheFileReader.h"
#include "utils/CheckedFileWrite.h"
#include "utils/FolderMaker.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

namespace Corvane {

namespace {

// Decides what merge skips. Numbers, booleans and null do not count as empty, so an incoming null
// replaces a stored value.
bool isEmptyValue(const QJsonValue &value)
{
    if (value.isString())
        return value.toString().isEmpty();
    if (value.isArray())
        return value.toArray().isEmpty();
    if (value.isObject())
        return value.toObject().isEmpty();
    return false;
}

// A vector key that is absent, or an object that Vector3D accepts.
bool isValidVectorKey(const QJsonObject &metadata, const QString &key)
{
    if (!metadata.contains(key))
        return true;
    const QJsonValue value = metadata.value(key);
    if (!value.isObject())
        return false;
    // Parsed only to learn whether fromJson accepts the object; the vector itself is dropped.
    Vector3D vector;
    return vector.fromJson(value.toObject());
}

} // namespace

QJsonObject CacheMetadataStore::stamped(QJsonObject metadata)
{
    metadata.insert(QStringLiteral("cacheOwner"), ownerName());
    metadata.insert(QStringLiteral("cacheEntryVersion"), entryVersion());
    return metadata;
}

bool CacheMetadataStore::upgradeFile(const QString &path, QString *reason)
{
    const QJsonObject metadata = read(path);
    // A file holding an object without keys ends here too, and `reason` is then left untouched.
    if (metadata.isEmpty())
        return false;
    return write(path, QJsonDocument(stamped(metadata)).toJson(QJsonDocument::Indented), reason);
}

QJsonObject CacheMetadataStore::build(const QString &id, const ComponentData &data)
{
    QJsonObject object = stamped(QJsonObject());
    object.insert(QStringLiteral("lcscId"), id);
    object.insert(QStringLiteral("name"), data.name);
    object.insert(QStringLiteral("prefix"), data.prefix);
    object.insert(QStringLiteral("package"), data.package);
    object.insert(QStringLiteral("manufacturer"), data.manufacturer);
    object.insert(QStringLiteral("manufacturerPart"), data.manufacturerPart);
    object.insert(QStringLiteral("datasheet"), data.datasheet);
    object.insert(QStringLiteral("datasheetFormat"), data.datasheetFormat);
    object.insert(QStringLiteral("cachedAt"), currentTimestamp());

    // Duplicates are kept on purpose: the slots of the preview images follow this list.
    QJsonArray previews;
    for (const QString &url : data.previewImages) {
        const QString normalized = normalizeAssetUrl(url);
        // A rejected address leaves no gap: of three with the second rejected, the third lands at
        // index 1.
        if (!normalized.isEmpty())
            previews.append(normalized);
    }
    object.insert(QStringLiteral("previewImages"), previews);

    const Model3DData model = effectiveModel3D(data);
    // Without a uuid the 3D keys are left out altogether, which validateModel3D accepts and which
    // lets merge keep the stored ones.
    if (!model.uuid.isEmpty()) {
        object.insert(QStringLiteral("model3duuid"), model.uuid);
        object.insert(QStringLiteral("model3dName"), model.name);
        object.insert(QStringLiteral("model3dTranslation"), model.translation.toJson());
        object.insert(QStringLiteral("model3dRotation"), model.rotation.toJson());
    }
    return object;
}

QJsonObject CacheMetadataStore::merge(const QJsonObject &existing, const QJsonObject &incoming)
{
    QJsonObject merged = existing;
    for (auto it = incoming.constBegin(); it != incoming.constEnd(); ++it) {
        // With a stored name "A" and an incoming name "", "A" stays. Values are replaced whole, so
        // a non-empty incoming preview list takes the place of the stored list and is not joined
        // to it.
        if (isEmptyValue(it.value()))
            continue;
        merged.insert(it.key(), it.value());
    }
    // Set apart from the loop because an incoming object without this key would otherwise leave
    // the stored time in place.
    const QJsonValue cachedAt = incoming.value(QStringLiteral("cachedAt"));
    merged.insert(QStringLiteral("cachedAt"),
                  cachedAt.isString() ? cachedAt.toString() : currentTimestamp());
    return merged;
}

QJsonObject CacheMetadataStore::read(const QString &path)
{
    if (path.isEmpty())
        return QJsonObject();
    QByteArray bytes;
    if (!CacheFileReader::readWhole(path, &bytes))
        return QJsonObject();
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError) {
        CORVANE_LOG_WARN(Core, QStringLiteral("JSON parse error: {}"), error.errorString());
        return QJsonObject();
    }
    // Valid JSON with an array at the top gives an empty object as well, but without a log line.
    return document.isObject() ? document.object() : QJsonObject();
}

bool CacheMetadataStore::write(const QString &path, const QByteArray &bytes, QString *reason)
{
    if (path.isEmpty())
        return false;
    const QString folder = QFileInfo(path).absolutePath();
    // FolderMaker is called only when the folder is not there yet.
    if (!QFileInfo(folder).isDir() && !FolderMaker::make(folder, reason))
        return false;
    return CheckedFileWrite::replaceWith(path, bytes, reason);
}

bool CacheMetadataStore::validateModel3D(const QJsonObject &metadata)
{
    if (!metadata.contains(QStringLiteral("model3duuid")))
        return true;
    const QJsonValue uuid = metadata.value(QStringLiteral("model3duuid"));
    // Once the uuid key is present it must hold a non-empty string; the name and the two vectors
    // may each be absent.
    if (!uuid.isString() || uuid.toString().isEmpty())
        return false;
    if (metadata.contains(QStringLiteral("model3dName")) &&
        !metadata.value(QStringLiteral("model3dName")).isString())
        return false;
    return isValidVectorKey(metadata, QStringLiteral("model3dTranslation")) &&
           isValidVectorKey(metadata, QStringLiteral("model3dRotation"));
}

Model3DData CacheMetadataStore::effectiveModel3D(const ComponentData &data)
{
    if (data.model3DData && !data.model3DData->uuid.isEmpty())
        return *data.model3DData;
    if (data.footprintData) {
        const Model3DData footprintModel = data.footprintData->model3D();
        if (!footprintModel.uuid.isEmpty())
            return footprintModel;
    }
    // Reached when neither source has a uuid. The component's own model may still carry other
    // fields, so test the uuid to learn whether there is a model, as hasModel3D does.
    return data.model3DData ? *data.model3DData : Model3DData();
}

bool CacheMetadataStore::hasModel3D(const ComponentData &data)
{
    return !effectiveModel3D(data).uuid.isEmpty();
}

QString CacheMetadataStore::currentTimestamp()
{
    return QDateTime::currentDateTime().toString(Qt::ISODate);
}

} // namespace Corvane
