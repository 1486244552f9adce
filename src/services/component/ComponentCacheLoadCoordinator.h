#pragma once

#include "model/ComponentData.h"
#include "services/cache/CachedComponentEntry.h"

#include <QByteArray>
#include <QFutureWatcher>
#include <QSharedPointer>
#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace Corvane {

class ComponentCacheService;
class ComponentService;

// What the background load of a cached part produced.
struct ComponentCacheLoadResult
{
    QString componentId;                         // upper-case part number
    bool success = false;                        // record, symbol and footprint obtained
    QSharedPointer<ComponentData> data;          // the record from component.json; on success
    QSharedPointer<SymbolData> symbolData;       // re-imported from cad_data.json
    QSharedPointer<FootprintData> footprintData; // likewise
    QStringList encodedImages; // on success three Base64 texts, empty if not cached
    QByteArray datasheetData;  // the cached datasheet, empty when none
    // With parking asked for: what a batch keeps of the geometry (see PartGeometry).
    QSharedPointer<const ParkedGeometry> parked;
    // The geometry was parked by the task itself: symbolData and footprintData are hollow.
    bool hollow = false;
    // The part whose CAD answer the entry held instead of this one's (set aside, not used).
    QString otherPart;
};

// Serves a part from the component cache: one task on Qt's global pool reads the record, the
// raw CAD answer (re-importing symbol and footprint), the preview images and the datasheet
// (when the service's signals for them have a receiver) and, with 3D requested, the OBJ model; the
// completion on the service's thread applies it, or falls back to the network when the cache could
// not give both symbol and footprint.
class ComponentCacheLoadCoordinator
{
public:
    static void load(ComponentService &service, const QString &componentId, bool fetch3DModel,
                     ComponentCacheService *cache);

    // The background part of the load; touches only the cache and the importer. With `park`,
    // the result also says what a batch keeps of the geometry, and without `wholeWanted` (no
    // one takes the whole part) the element lists are dropped here, on the thread that made
    // them, rather than on the service's. Previews and the datasheet are read only when
    // `extras` asks for them.
    static ComponentCacheLoadResult loadTask(const QString &componentId, bool fetch3DModel,
                                             ComponentCacheService *cache, bool park = false,
                                             const CachedEntryRequest &extras = {true, true},
                                             bool wholeWanted = true);

    // Gives the record a 3D model reference from the footprint when it has none (or one without
    // uuid) and the footprint names a model with a safe uuid.
    static void applyFootprintModel(ComponentData &record,
                                    const QSharedPointer<FootprintData> &footprint);

private:
    static void handleLoaded(ComponentService &service,
                             QFutureWatcher<ComponentCacheLoadResult> *watcher,
                             const QString &componentId, bool fetch3DModel, quint64 token);
};

} // namespace Corvane
