#pragma once

#include "model/ComponentData.h"
#include "services/cache/CachedComponentEntry.h"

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

    // Whether the part's "component.json" and "cad_data.json" are in place in the owned root
    // and the CAD answer shows the ends of a JSON object: a look at two ends of one file, never
    // a parse, so that a yes is a load in the ordinary case. Nothing is moved.
    bool hasSymbolFootprintCache(const QString &lcscId);
    // Null when there is no usable "component.json". Its 3D model reference is kept only when
    // the part's CAD answer names that model (see loadEntry).
    QSharedPointer<ComponentData> loadComponentData(const QString &lcscId);
    QByteArray loadDatasheet(const QString &lcscId);
    // The record, the CAD answer (bytes and object) and what `request` asks for, each file
    // read and parsed once; files are read only from a folder whose "component.json" carries
    // the owner stamp. A file that fails its check goes to the trash, as with the single loads.
    // A record whose 3D model is not one the answer names loses that reference (foreignModel):
    // the model is the part's own, the one its answer names, or none.
    CachedComponentEntry loadEntry(const QString &lcscId, const CachedEntryRequest &request);

    // Whether the part folder `folder` of the cache root `root` is one no read or store of the
    // cache uses because it holds something the cache did not write: it lacks the cache's stamp
    // and holds an entry of a name the cache never writes, or a file or link stands in its
    // place. Not a missing folder, nor the cache's own. Takes no lock of the cache: a look at one
    // folder, ending at the first such entry.
    static bool isRefusedFolder(const QString &root, const QString &folder);

private:
    // Reads and parses the folder's "component.json" and says whether it proves the folder to
    // be the cache's own; with `heal`, the first such read of the entry since the root was set
    // heals the folder. The caller holds the disk lock. False when unreadable.
    bool readEntryMetadata(const QString &folder, bool heal, QJsonObject *metadata, bool *owned);
    // Notes for the user (CacheFileReader) that the part's folder, which the read found not to
    // be the cache's own, holds something the cache did not write and so stops the part from
    // being read or stored; nothing for a missing folder, an empty one or one the cache claims
    // again. The caller holds the disk lock.
    void noteIfRefused(const QString &folder, const QString &lcscId);
    // The record's 3D model reference holds only when the part's CAD answer (`answer`; null when
    // there is none to read) names that model: otherwise it is dropped from `record`, and, with
    // an answer, the stored metadata loses it too (logged). The uuid dropped, or empty. Takes
    // the cache's locks: the caller holds none.
    QString setAsideForeignModel(const QString &lcscId, ComponentData &record,
                                 const QJsonObject *answer);
    // Removes the model reference from the part's "component.json" when it still names
    // `foreignUuid`.
    void repairModelReference(const QString &lcscId, const QString &foreignUuid);
    // Heals the entry when this is its first read since the root was set.
    void healOnRead(const QString &lcscId);
    // Trashes an owned file that still holds the bytes that failed their check.
    void trashIfUnchanged(const QString &path, const QByteArray &bytes);

    ComponentCacheService &m_service;
};

// Helpers of the cache readers. Each returns the bytes of an owned cache file that passes its
// check; an owned file that fails the check is moved to the trash. Files the cache cannot
// prove to be its own are left alone and give empty bytes.
using CacheContentCheck = bool (*)(const QByteArray &bytes);
QByteArray readCachedComponentFile(const QString &path, CacheContentCheck check);
QByteArray readCachedJsonFile(const QString &path);
// A part's "cad_data.json": a JSON object that names no other part (otherPartNumber).
QByteArray readCachedCadFile(const QString &path, const QString &lcscId);
QByteArray readCachedImageFile(const QString &path);
// A model file passes its content check and, when the cache recorded its size and digest
// (ModelDigestIndex), matches them.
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
