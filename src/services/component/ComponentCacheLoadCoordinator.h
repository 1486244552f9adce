#pragma once

#include "model/ComponentData.h"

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
};

// Serves a part from the component cache: one task on Qt's global pool reads the record, the
// raw CAD answer (re-importing symbol and footprint), the preview images, the datasheet and,
// with 3D requested, the OBJ model; the completion on the service's thread applies it, or falls
// back to the network when the cache could not give both symbol and footprint.
class ComponentCacheLoadCoordinator
{
public:
    static void load(ComponentService &service, const QString &componentId, bool fetch3DModel,
                     ComponentCacheService *cache);

    // The background part of the load; touches only the cache and the importer. With `park`,
    // the result also says what a batch keeps of the geometry.
    static ComponentCacheLoadResult loadTask(const QString &componentId, bool fetch3DModel,
                                             ComponentCacheService *cache, bool park = false);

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
