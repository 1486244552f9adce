#include "services/component/ComponentCacheLoadCoordinator.h"

#include "import/EasyedaImporter.h"
#include "services/cache/ComponentCacheService.h"
#include "services/component/ComponentCadFetchCoordinator.h"
#include "services/component/ComponentService.h"
#include "services/component/PartGeometry.h"

#include <QDebug>
#include <QJsonDocument>
#include <QMutexLocker>
#include <QThreadPool>
#include <QTimer>
#include <QtConcurrent>

namespace Corvane {

namespace {

constexpr int kPreviewSlots = 3;

} // namespace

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

ComponentCacheLoadResult ComponentCacheLoadCoordinator::loadTask(const QString &componentId,
                                                                 bool fetch3DModel,
                                                                 ComponentCacheService *cache,
                                                                 bool park)
{
    ComponentCacheLoadResult result;
    result.componentId = componentId;

    const QSharedPointer<ComponentData> record = cache->loadComponentData(componentId);
    if (!record)
        return result;

    const QByteArray cadBytes = cache->loadCadData(componentId);
    if (!cadBytes.isEmpty()) {
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(cadBytes, &error);
        if (error.error == QJsonParseError::NoError && document.isObject()) {
            result.symbolData = EasyedaImporter::importSymbolData(document.object());
            result.footprintData = EasyedaImporter::importFootprintData(document.object());
        }
        if (park && result.symbolData && result.footprintData) {
            ComponentData imported;
            imported.lcscId = componentId;
            imported.symbolData = result.symbolData;
            imported.footprintData = result.footprintData;
            result.parked = PartGeometry::parking(imported, cadBytes);
        }
    }

    const QString metaUuid =
        cache->loadMetadata(componentId).value(QLatin1String("model3duuid")).toString();
    if (!metaUuid.isEmpty() && Model3DData::isValidUuid(metaUuid)) {
        if (record->model3DData) {
            if (record->model3DData->uuid.isEmpty())
                record->model3DData->uuid = metaUuid;
        } else {
            auto model = QSharedPointer<Model3DData>::create();
            model->uuid = metaUuid;
            record->setModel3DData(model);
        }
    }
    applyFootprintModel(*record, result.footprintData);

    if (!result.symbolData || !result.footprintData)
        return result;

    result.data = record;
    result.success = true;
    result.encodedImages = QStringList(kPreviewSlots, QString());
    for (int index = 0; index < kPreviewSlots; ++index) {
        const QByteArray image = cache->loadPreviewImage(componentId, index);
        if (!image.isEmpty())
            result.encodedImages[index] = QString::fromLatin1(image.toBase64());
    }
    result.datasheetData = cache->loadDatasheet(componentId);
    if (fetch3DModel && record->model3DData && !record->model3DData->uuid.isEmpty() &&
        Model3DData::isValidUuid(record->model3DData->uuid)) {
        const QByteArray obj = cache->loadModel3D(record->model3DData->uuid, QStringLiteral("obj"));
        if (!obj.isEmpty())
            record->model3DObjData = obj;
    }
    return result;
}

void ComponentCacheLoadCoordinator::load(ComponentService &service, const QString &componentId,
                                         bool fetch3DModel, ComponentCacheService *cache)
{
    const quint64 token = service.entryToken(componentId);
    if (token == 0) {
        qWarning() << "ComponentCacheLoadCoordinator: No fetching state for" << componentId
                   << ", aborting";
        return;
    }
    ComponentService *owner = &service;
    auto *watcher = new QFutureWatcher<ComponentCacheLoadResult>(owner);
    const QString id = componentId;
    // A batch of thousands of parts keeps each part's geometry on disk, not in memory.
    const bool park = service.isBatchRunning();
    QObject::connect(watcher, &QFutureWatcher<ComponentCacheLoadResult>::finished, owner,
                     [owner, watcher, id, fetch3DModel, token] {
                         handleLoaded(*owner, watcher, id, fetch3DModel, token);
                     });
    watcher->setFuture(
        QtConcurrent::run(QThreadPool::globalInstance(), [id, fetch3DModel, cache, park] {
            return loadTask(id, fetch3DModel, cache, park);
        }));
}

void ComponentCacheLoadCoordinator::handleLoaded(ComponentService &service,
                                                 QFutureWatcher<ComponentCacheLoadResult> *watcher,
                                                 const QString &componentId, bool fetch3DModel,
                                                 quint64 token)
{
    const ComponentCacheLoadResult result = watcher->result();
    watcher->deleteLater();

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
        const ComponentData loaded = record;
        // What the service holds on to; listeners get the whole part.
        ComponentData kept = loaded;
        if (service.isBatchRunning())
            PartGeometry::park(kept, result.parked);
        {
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
        service.updateCache(componentId, kept);
        emit service.cadDataReady(componentId, loaded);
        if (service.isBatchRunning())
            service.onComponentDataCollected(componentId, kept);
        if (!result.encodedImages.isEmpty()) {
            ComponentService *owner = &service;
            const QStringList images = result.encodedImages;
            QTimer::singleShot(0, owner, [owner, componentId, images] {
                emit owner->previewImagesReady(componentId, images);
            });
        }
        if (!result.datasheetData.isEmpty())
            emit service.datasheetReady(componentId, result.datasheetData);
        qDebug() << "ComponentService: Cache loaded successfully for" << componentId;
        return;
    }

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
        it->pendingAsyncDownloads = 0;
        it->generation = ComponentCacheService::instance()->cacheGeneration();
        it->token = ComponentService::nextRequestToken();
        freshToken = it->token;
    }
    ComponentCadFetchCoordinator::startNetworkFetch(service, componentId, freshToken);
}

} // namespace Corvane
