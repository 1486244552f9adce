/*
 * Loads a part from the disk cache on a pool thread and delivers it through the service, or starts
 * a network fetch when the cache cannot give both symbol and footprint. load() gathers what the
 * task needs to know of the service, loadTask() reads and imports without touching the service,
 * and handleLoaded() takes the result back in the service's thread. The token of the part's
 * fetching entry ties the three together: a result whose token no longer matches is dropped. Entry
 * changes here are made under m_fetchingMutex, and signals are emitted after it is released.
 */
#include "services/component/ComponentCacheLoadCoordinator.h"

#include "import/EasyedaImporter.h"
#include "services/cache/ComponentCacheService.h"
#include "services/component/ComponentCadFetchCoordinator.h"
#include "services/component/ComponentService.h"
#include "services/component/PartGeometry.h"

#include <QDebug>
#include <QMetaMethod>
#include <QMutexLocker>
#include <QThreadPool>
#include <QTimer>
#include <QtConcurrent>

namespace Corvane {

namespace {

constexpr int kPreviewSlots = 3;

} // namespace

// Gives the record the footprint's 3D reference, but only when the record has no uuid of its own.
// A second call therefore changes nothing, which lets both loadTask() and handleLoaded() call it.
void ComponentCacheLoadCoordinator::applyFootprintModel(
    ComponentData &record, const QSharedPointer<FootprintData> &footprint)
{
    if (!footprint)
        return;
    const Model3DData reference = footprint->model3D();
    if (reference.uuid.isEmpty() || !Model3DData::isValidUuid(reference.uuid))
        return;
    if (record.model3DData && !record.model3DData->uuid.isEmpty())
        return;
    auto model = QSharedPointer<Model3DData>::create();
    model->uuid = reference.uuid;
    model->name = reference.name;
    model->translation = reference.translation;
    model->rotation = reference.rotation;
    record.setModel3DData(model);
}

ComponentCacheLoadResult
ComponentCacheLoadCoordinator::loadTask(const QString &componentId, bool fetch3DModel,
                                        ComponentCacheService *cache, bool park,
                                        const CachedEntryRequest &extras, bool wholeWanted)
{
    ComponentCacheLoadResult result;
    result.componentId = componentId;

    // One read of the entry: the record's metadata (with its 3D reference) and the CAD answer
    // parsed once each, previews and datasheet only when asked for.
    const CachedComponentEntry entry = cache->loadEntry(componentId, extras);
    const QSharedPointer<ComponentData> record = entry.record;
    // Copied before the first return, so that a failed load still tells handleLoaded() about it
    // for the fetching entry.
    result.otherPart = entry.otherPart;
    if (!record)
        return result;
    if (entry.hasCadData) {
        result.symbolData = EasyedaImporter::importSymbolData(entry.cadObject, componentId);
        result.footprintData = EasyedaImporter::importFootprintData(entry.cadObject);
        // Parking needs both halves. When one failed to import, nothing is parked and the load
        // fails a few lines below.
        if (park && result.symbolData && result.footprintData) {
            ComponentData imported;
            imported.lcscId = componentId;
            imported.symbolData = result.symbolData;
            imported.footprintData = result.footprintData;
            result.parked = PartGeometry::parking(imported, entry.cadJson);
        }
    }
    // Done before the footprint may be hollowed and before the OBJ read at the end, which uses the
    // uuid this call may add.
    applyFootprintModel(*record, result.footprintData);

    // Success stays false here, although a record was found: handleLoaded() then falls back to the
    // network.
    if (!result.symbolData || !result.footprintData)
        return result;
    // The geometry is dropped only when it was parked and no listener wants it whole; a part that
    // was not parked keeps its geometry.
    if (result.parked && !wholeWanted) {
        result.symbolData = PartGeometry::hollowSymbol(*result.symbolData);
        result.footprintData = PartGeometry::hollowFootprint(*result.footprintData);
        result.hollow = true;
    }

    result.data = record;
    result.success = true;
    // The list has one place for each slot, so that position tells the slot: with images in slots
    // 0 and 2 only, it holds text, an empty string, text.
    result.encodedImages = QStringList(kPreviewSlots, QString());
    // Both bounds matter: a shorter list, such as the one left when previews were not asked for,
    // leaves the remaining places empty.
    for (int index = 0; index < kPreviewSlots && index < entry.previewImages.size(); ++index) {
        if (!entry.previewImages.at(index).isEmpty())
            result.encodedImages[index] =
                QString::fromLatin1(entry.previewImages.at(index).toBase64());
    }
    result.datasheetData = entry.datasheet;
    if (fetch3DModel && record->model3DData && !record->model3DData->uuid.isEmpty() &&
        Model3DData::isValidUuid(record->model3DData->uuid)) {
        const QByteArray obj = cache->loadModel3D(record->model3DData->uuid, QStringLiteral("obj"));
        // A model missing from the cache is no failure: the part still loads, only without its OBJ
        // data.
        if (!obj.isEmpty())
            record->model3DObjData = obj;
    }
    return result;
}

void ComponentCacheLoadCoordinator::load(ComponentService &service, const QString &componentId,
                                         bool fetch3DModel, ComponentCacheService *cache)
{
    // Token 0 means the service has no fetching entry for the part, so there would be nothing to
    // deliver the result to. The token is read before the task starts, so that a newer request
    // made meanwhile can be told apart.
    const quint64 token = service.entryToken(componentId);
    if (token == 0) {
        qWarning() << "ComponentCacheLoadCoordinator: No fetching state for" << componentId
                   << ", aborting";
        return;
    }
    ComponentService *owner = &service;
    auto *watcher = new QFutureWatcher<ComponentCacheLoadResult>(owner);
    const QString id = componentId;
    // Previews and the datasheet are only passed on in signals: read them when someone listens.
    CachedEntryRequest extras;
    extras.previewImages =
        service.isSignalConnected(QMetaMethod::fromSignal(&ComponentService::previewImagesReady));
    extras.datasheet =
        service.isSignalConnected(QMetaMethod::fromSignal(&ComponentService::datasheetReady));
    // A batch of thousands of parts keeps each part's geometry on disk, not in memory; when
    // no one listens for whole parts, it is dropped as soon as it is imported.
    const bool park = service.isBatchRunning();
    const bool wholeWanted =
        service.isSignalConnected(QMetaMethod::fromSignal(&ComponentService::cadDataReady));
    // Connected before setFuture(), since a task that finishes quickly could otherwise signal
    // before anyone listens. With the service as context the handler runs in its thread and is
    // disconnected when it is destroyed.
    QObject::connect(watcher, &QFutureWatcher<ComponentCacheLoadResult>::finished, owner,
                     [owner, watcher, id, fetch3DModel, token] {
                         handleLoaded(*owner, watcher, id, fetch3DModel, token);
                     });
    // The task gets copies of its arguments, apart from `cache`, which is a bare pointer: the
    // cache must outlive the task.
    watcher->setFuture(QtConcurrent::run(
        QThreadPool::globalInstance(), [id, fetch3DModel, cache, park, extras, wholeWanted] {
            return loadTask(id, fetch3DModel, cache, park, extras, wholeWanted);
        }));
}

void ComponentCacheLoadCoordinator::handleLoaded(ComponentService &service,
                                                 QFutureWatcher<ComponentCacheLoadResult> *watcher,
                                                 const QString &componentId, bool fetch3DModel,
                                                 quint64 token)
{
    const ComponentCacheLoadResult result = watcher->result();
    watcher->deleteLater();

    // An early way out for a result that a newer request has overtaken. The check under the mutex
    // further down is the one that decides.
    if (service.entryToken(componentId) != token) {
        qDebug() << "ComponentService: Discarding stale cache result for" << componentId;
        return;
    }

    if (result.success && result.data) {
        ComponentData &record = *result.data;
        if (result.symbolData)
            record.symbolData = result.symbolData;
        if (result.footprintData)
            record.footprintData = result.footprintData;
        applyFootprintModel(record, result.footprintData);
        // Two copies part ways here: `kept` goes into the service's entry and cache, `loaded` goes
        // out with the signal.
        ComponentData loaded = record;
        // What the service holds on to; listeners get the whole part.
        ComponentData kept = loaded;
        // The batch state is asked again and may differ from what load() saw: if a batch began
        // meanwhile, the task parked nothing and result.parked still has its default value.
        if (service.isBatchRunning() || result.hollow)
            PartGeometry::park(kept, result.parked);
        // A part parked by the task goes out parked, so that it can be read back whole.
        if (result.hollow)
            loaded = kept;
        {
            // Lookup, token check and update share one lock, so the entry cannot be removed or
            // given to another request between them. The lock ends before the signals, so a slot
            // that calls back into the service does not meet a mutex held here.
            QMutexLocker locker(&service.m_fetchingMutex);
            auto it = service.m_fetchingComponents.find(componentId);
            if (it == service.m_fetchingComponents.end() || it->token != token) {
                qDebug() << "ComponentService: Discarding stale cached component for"
                         << componentId;
                return;
            }
            it->componentId = componentId;
            it->data = kept;
            it->fetch3DModel = fetch3DModel;
            it->cadDataReady = loaded.symbolData && loaded.footprintData;
            it->isFetching = false;
        }
        qDebug() << "ComponentService: Emitting cadDataReady for" << componentId
                 << "with symbolData:" << bool(loaded.symbolData)
                 << "footprintData:" << bool(loaded.footprintData);
        // The service's own cache is updated before the signal, so it is up to date when slots
        // run.
        service.updateCache(componentId, kept);
        emit service.cadDataReady(componentId, loaded);
        if (service.isBatchRunning())
            service.onComponentDataCollected(componentId, kept);
        if (!result.encodedImages.isEmpty()) {
            ComponentService *owner = &service;
            const QStringList images = result.encodedImages;
            // Sent from the event loop after this function has returned, hence after the datasheet
            // signal emitted below. A successful load has a list of three places, so this goes out
            // even when all of them are empty. The service as context cancels it if the service is
            // destroyed first.
            QTimer::singleShot(0, owner, [owner, componentId, images] {
                emit owner->previewImagesReady(componentId, images);
            });
        }
        if (!result.datasheetData.isEmpty())
            emit service.datasheetReady(componentId, result.datasheetData);
        qDebug() << "ComponentService: Cache loaded successfully for" << componentId;
        return;
    }

    // Reached when the entry has no record, or when its symbol or footprint is missing or could
    // not be imported.
    qWarning() << "ComponentService: Failed to load cache for" << componentId
               << ", falling back to network fetch";
    quint64 freshToken = 0;
    {
        QMutexLocker locker(&service.m_fetchingMutex);
        auto it = service.m_fetchingComponents.find(componentId);
        if (it == service.m_fetchingComponents.end() || it->token != token) {
            qDebug() << "ComponentService: Discarding stale cache retry for" << componentId;
            return;
        }
        it->componentId = componentId;
        it->fetch3DModel = fetch3DModel;
        it->isFetching = true;
        it->cadDataReady = false;
        // The entry is reused for the network fetch, so the progress of the cache attempt is reset
        // and the generation is read anew.
        it->pendingAsyncDownloads = 0;
        it->generation = ComponentCacheService::instance()->cacheGeneration();
        // From here on the old token is stale, so whatever still carries it no longer matches this
        // entry.
        it->token = ComponentService::nextRequestToken();
        it->cachedOtherPart = result.otherPart;
        // Copied out under the lock, because the iterator must not be used once other threads can
        // change the container.
        freshToken = it->token;
    }
    // Started after the lock is released, with the new token, so that the fetch matches the entry
    // just reset.
    ComponentCadFetchCoordinator::startNetworkFetch(service, componentId, freshToken);
}

} // namespace Corvane
