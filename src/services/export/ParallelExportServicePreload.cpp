// The preload of ParallelExportService: the component data of every part number of a run,
// from the component service or, without one, from the component cache.
#include "services/export/ParallelExportService.h"

#include "import/EasyedaImporter.h"
#include "model/ComponentId.h"
#include "services/cache/CacheRootResolution.h"
#include "services/cache/CachedComponentEntry.h"
#include "services/cache/ComponentCacheService.h"
#include "services/component/ComponentService.h"
#include "services/component/PartGeometry.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutexLocker>
#include <QTimer>

namespace Corvane {

namespace {

// How many parts one turn of the event loop reads from the cache in processNextPreloadBatch. The
// reads run on the service's own thread, so a larger value means longer stretches in which no
// cancel or other event is handled.
constexpr int kFallbackBatchSize = 8;

const QString &invalidPartNumberText()
{
    static const QString text = QStringLiteral("Invalid part number");
    return text;
}

} // namespace

// The test both preload paths use to count a part as a success. Symbol and footprint must both be
// present: a part with a symbol but no footprint counts as failed and never enters
// m_componentData.
bool ParallelExportService::isUsable(const ComponentData &data)
{
    return !data.lcscId.isEmpty() && data.isValid() && data.symbolData && data.footprintData;
}

// Resets the state of the previous run, then takes one of two paths. With a component service, one
// batch fetch is started and handlePreloadResult ends the preload; without one,
// processNextPreloadBatch reads the cache in slices. A call during a running preload, or while an
// export still waits for another run's commit, is refused with a warning and changes nothing.
void ParallelExportService::startPreload(const QStringList &componentIds)
{
    {
        QMutexLocker locker(&m_mutex);
        if (m_progress.state == ExportRunState::Preloading || m_commitWait != nullptr) {
            locker.unlock();
            qWarning() << "ParallelExportService: Preload already in progress";
            return;
        }
    }
    // Drops connections left by an earlier preload, so an answer that was meant for it can't
    // arrive while the state below is being rebuilt.
    if (m_componentService != nullptr) {
        disconnect(m_componentService, &ComponentService::allComponentsDataCollected, this,
                   nullptr);
        disconnect(m_componentService, &ComponentService::allComponentsDataCollectedWithErrors,
                   this, nullptr);
    }
    // Normalises the list while keeping its order: trimmed, upper case, blanks and repeats
    // dropped. For example " c123 ", "C123" and "" give the single entry "C123". The later
    // comparisons and map keys rely on this upper-case form.
    QStringList ids;
    QSet<QString> seen;
    for (const QString &raw : componentIds) {
        const QString id = raw.trimmed().toUpper();
        if (!id.isEmpty() && !seen.contains(id)) {
            seen.insert(id);
            ids.append(id);
        }
    }
    // A small disk limit never trims away what this run is about to read.
    ComponentCacheService::instance()->releaseComponents(m_retainedIds);
    // Overwritten only after the release above, because this field is the only record here of
    // which parts the previous run had retained.
    m_retainedIds = ids;
    ComponentCacheService::instance()->retainComponents(m_retainedIds);
    retireAllStages();
    m_activeStageCount = 0;
    ++m_runGeneration;
    // Must be cleared before any work starts: handlePreloadResult and processNextPreloadBatch both
    // give up while it is set, so a flag left from a cancelled run would end this one without a
    // result.
    m_cancelled = false;
    // The preload is the start of a run: its fetches wait as the run's own stop says, which
    // cancelExport and the program's stop end.
    m_runStop = m_stopSource.child();
    ComponentCacheService::instance()->clearInvalidateAll();
    // Every part of the preload reads below the same cache root: resolve it once for the run.
    CacheRootResolution::beginRun();
    qDebug() << "ParallelExportService: Starting preload for" << ids.size() << "components";

    // Part numbers become file and folder names: a malformed one is failed here and never
    // reaches the component service or a stage.
    m_rejectedIds.clear();
    QStringList valid;
    for (const QString &id : std::as_const(ids)) {
        if (isValidComponentId(id)) {
            valid.append(id);
        } else {
            qWarning() << "ParallelExportService: Invalid part number:" << id;
            m_rejectedIds.insert(id, invalidPartNumberText());
        }
    }
    // Holds the valid part numbers only, since answersPreload compares a batch result with exactly
    // this set and the service is never asked for the malformed ones.
    m_requestedIds = QSet<QString>(valid.cbegin(), valid.cend());

    m_componentIds = ids;
    {
        QMutexLocker locker(&m_mutex);
        m_progress.state = ExportRunState::Preloading;
        // Both totals count the malformed part numbers too. With five parts of which one is
        // malformed, the total is 5 although four are requested; the rejected one is added to the
        // failures later, so the completed count still reaches 5.
        m_progress.totalComponents = int(ids.size());
        m_progress.startTime = QDateTime::currentDateTime();
        m_progress.endTime = QDateTime();
        m_progress.preload = PreloadProgress();
        m_progress.preload.total = int(ids.size());
        m_progress.preload.currentComponentId.clear();
        m_progress.preload.inProgressCount = 0;
    }
    m_componentData.clear();
    m_preloadCompleted = false;
    m_preloadCursor = 0;

    // An empty list still ends like a normal preload, with the state back at Idle and
    // preloadCompleted(0, 0), so a listener waiting for the end gets it. The early return has to
    // close the cache root resolution begun above.
    if (ids.isEmpty()) {
        CacheRootResolution::endRun();
        {
            QMutexLocker locker(&m_mutex);
            m_progress.state = ExportRunState::Idle;
            m_progress.endTime = QDateTime::currentDateTime();
        }
        m_preloadCompleted = true;
        PreloadProgress preload;
        {
            QMutexLocker locker(&m_mutex);
            preload = m_progress.preload;
        }
        emit preloadProgressChanged(preload);
        emitProgress();
        emit preloadCompleted(0, 0);
        return;
    }
    // The progress is copied under the lock and emitted after it is released. A directly connected
    // slot may call back into this service, and taking the non-recursive m_mutex again on the same
    // thread would deadlock.
    PreloadProgress preload;
    {
        QMutexLocker locker(&m_mutex);
        preload = m_progress.preload;
    }
    emit preloadProgressChanged(preload);
    emitProgress();
    logNetworkRuntimeStats(QStringLiteral("preload-start"));

    if (m_componentService != nullptr) {
        // When every part number was malformed there is nothing to fetch. The empty result goes
        // straight to handlePreloadResult, which reports the parts in m_rejectedIds as the
        // failures.
        if (valid.isEmpty()) {
            handlePreloadResult({}, {});
            return;
        }
        // Connected before the fetch starts, so that an answer emitted from within the call below
        // is not missed.
        connect(m_componentService, &ComponentService::allComponentsDataCollectedWithErrors, this,
                &ParallelExportService::onAllComponentDataCollectedWithErrors,
                Qt::UniqueConnection);
        // The 3D model option is read at this moment, so the options have to be set before the
        // preload for the fetch to follow them.
        m_componentService->fetchMultipleComponentsData(valid, m_options.exportModel3D, m_runStop);
        qDebug() << "ParallelExportService: Started parallel fetch for" << valid.size()
                 << "components";
        return;
    }
    qWarning() << "ParallelExportService: ComponentService not set, using sync cache fallback";
    processNextPreloadBatch();
}

// Compares sets, so order and repeats don't matter but the match must be exact. If C1 and C2 were
// requested, data for C1 plus a failure for C2 answers the preload; data for C1 alone, or an extra
// C3, does not.
bool ParallelExportService::answersPreload(const QList<ComponentData> &componentDataList,
                                           const QMap<QString, QString> &failedComponents) const
{
    QSet<QString> answered;
    for (const ComponentData &data : componentDataList)
        answered.insert(data.lcscId.toUpper());
    for (auto it = failedComponents.cbegin(); it != failedComponents.cend(); ++it)
        answered.insert(it.key().toUpper());
    return answered == m_requestedIds;
}

void ParallelExportService::onAllComponentDataCollected(
    const QList<ComponentData> &componentDataList)
{
    // Without a failure list, the data must cover every requested part by itself to pass the check
    // in answersPreload.
    onAllComponentDataCollectedWithErrors(componentDataList, {});
}

void ParallelExportService::onAllComponentDataCollectedWithErrors(
    const QList<ComponentData> &componentDataList, const QMap<QString, QString> &failedComponents)
{
    // The component service answers every caller on the same signals (a refused batch of
    // someone else included): only the answer to this preload's own part numbers ends it.
    if (!answersPreload(componentDataList, failedComponents)) {
        qWarning() << "ParallelExportService: Ignoring a batch result for other part numbers";
        return;
    }
    handlePreloadResult(componentDataList, failedComponents);
}

// Ends a preload that used the component service: sorts the parts into usable and failed,
// publishes the counts in one locked step and then signals.
void ParallelExportService::handlePreloadResult(const QList<ComponentData> &componentDataList,
                                                const QMap<QString, QString> &failedComponents)
{
    // The connection serves one answer only. Removing it first keeps later batches of other
    // callers from reaching a preload that is already over.
    if (m_componentService != nullptr)
        disconnect(m_componentService, &ComponentService::allComponentsDataCollectedWithErrors,
                   this, nullptr);
    {
        QMutexLocker locker(&m_mutex);
        // After a cancel the state and signals were already settled by cancelPreload, so the
        // result is dropped without touching the progress.
        if (m_cancelled) {
            locker.unlock();
            CacheRootResolution::endRun();
            qDebug() << "ParallelExportService: Ignoring late callback after cancel requested";
            return;
        }
    }
    CacheRootResolution::endRun();
    // Starts from the parts rejected before the fetch, so the counts cover the whole run. With one
    // rejected, one failed fetch and three records of which one is unusable, failedCount starts at
    // 2 and ends at 3, success is 2 and completed is 5.
    QMap<QString, QString> failures = m_rejectedIds;
    for (auto it = failedComponents.cbegin(); it != failedComponents.cend(); ++it)
        failures.insert(it.key().toUpper(), it.value());
    int success = 0;
    int failedCount = int(failures.size());
    for (const ComponentData &data : componentDataList) {
        if (data.lcscId.isEmpty()) {
            ++failedCount;
        } else if (isUsable(data)) {
            m_componentData.insert(data.lcscId, QSharedPointer<ComponentData>::create(data));
            ++success;
            qDebug() << "ParallelExportService: Cached data for" << data.lcscId;
        } else {
            ++failedCount;
            failures.insert(data.lcscId, QStringLiteral("No valid data found"));
            qWarning() << "ParallelExportService: No valid data for component:" << data.lcscId;
        }
    }
    PreloadProgress preload;
    {
        QMutexLocker locker(&m_mutex);
        m_progress.preload.failures.insert(failures);
        m_progress.preload.successCount = success;
        m_progress.preload.failedCount = failedCount;
        m_progress.preload.completed = success + failedCount;
        m_progress.preload.inProgressCount = 0;
        m_progress.preload.currentComponentId.clear();
        m_progress.state = ExportRunState::Idle;
        m_progress.endTime = QDateTime::currentDateTime();
        preload = m_progress.preload;
    }
    qDebug() << "ParallelExportService: Parallel preload completed. Success:" << success
             << "Failed:" << failedCount;
    logNetworkRuntimeStats(QStringLiteral("preload-completed"));
    writeReport(QStringLiteral("preload-completed"));
    // Set before the signals, as is the Idle state above, so a slot of preloadCompleted already
    // sees a finished preload.
    m_preloadCompleted = true;
    emit preloadProgressChanged(preload);
    emit preloadCompleted(success, failedCount);
}

// Reads the parts in slices and queues itself again until the cursor reaches the end. Twenty parts
// take three turns of 8, 8 and 4, and cancels and other events get handled in between.
void ParallelExportService::processNextPreloadBatch()
{
    {
        QMutexLocker locker(&m_mutex);
        // Ends the chain for a turn that was still queued when the preload was cancelled or
        // finished.
        if (m_cancelled || m_progress.state != ExportRunState::Preloading)
            return;
    }
    for (int n = 0; n < kFallbackBatchSize && m_preloadCursor < m_componentIds.size(); ++n) {
        if (m_cancelled)
            break;
        const QString id = m_componentIds.at(m_preloadCursor++);
        {
            QMutexLocker locker(&m_mutex);
            m_progress.preload.currentComponentId = id;
            m_progress.preload.inProgressCount = 1;
        }
        QSharedPointer<ComponentData> record;
        if (!m_rejectedIds.contains(id)) {
            if (m_componentService != nullptr) {
                ComponentData held = m_componentService->getComponentData(id);
                mergeCachedComponentData(held, loadPreloadDataFromCache(id, m_options));
                record = QSharedPointer<ComponentData>::create(held);
            } else {
                record = loadPreloadDataFromCache(id, m_options);
            }
        }
        // Locked only after the cache read, so that others who need the progress don't wait for
        // the disk.
        QMutexLocker locker(&m_mutex);
        if (record && isUsable(*record)) {
            m_componentData.insert(id, QSharedPointer<ComponentData>::create(*record));
            ++m_progress.preload.successCount;
            qDebug() << "ParallelExportService: Loaded data for" << id;
        } else {
            ++m_progress.preload.failedCount;
            // A malformed part keeps the text it was rejected with; for the others the default
            // text applies.
            m_progress.preload.failures.insert(
                id, m_rejectedIds.value(id, QStringLiteral("Incomplete component data")));
            qWarning() << "ParallelExportService: No valid data found for component:" << id;
        }
        ++m_progress.preload.completed;
        m_progress.preload.inProgressCount = 0;
    }
    // Checked after the slice rather than at the start of the next, so 16 parts finish with the
    // second turn and no empty third one follows.
    const bool done = m_preloadCursor >= m_componentIds.size();
    PreloadProgress preload;
    {
        QMutexLocker locker(&m_mutex);
        if (done) {
            m_progress.preload.currentComponentId.clear();
            m_progress.state = ExportRunState::Idle;
            m_progress.endTime = QDateTime::currentDateTime();
        }
        preload = m_progress.preload;
    }
    if (done) {
        CacheRootResolution::endRun();
        m_preloadCompleted = true;
    }
    qDebug() << "ParallelExportService: Preload batch completed. Success:" << preload.successCount
             << "Failed:" << preload.failedCount;
    emit preloadProgressChanged(preload);
    emitProgress();
    if (!done)
        QTimer::singleShot(0, this, &ParallelExportService::processNextPreloadBatch);
    else
        emit preloadCompleted(preload.successCount, preload.failedCount);
}

// Books the result of a single part and ends the preload once the completed count reaches the
// total. The decision is made under the same lock as the counting, and the signals follow from a
// copy.
void ParallelExportService::onPreloadItemCompleted(const QString &componentId, bool success,
                                                   const QString &error)
{
    PreloadProgress preload;
    bool done = false;
    {
        QMutexLocker locker(&m_mutex);
        --m_progress.preload.inProgressCount;
        if (success) {
            ++m_progress.preload.successCount;
        } else {
            ++m_progress.preload.failedCount;
            m_progress.preload.failures.insert(componentId, error);
        }
        ++m_progress.preload.completed;
        done = m_progress.preload.completed >= m_progress.preload.total;
        if (done)
            m_progress.state = ExportRunState::Idle;
        preload = m_progress.preload;
    }
    emit preloadProgressChanged(preload);
    if (done) {
        m_preloadCompleted = true;
        emit preloadCompleted(preload.successCount, preload.failedCount);
    }
}

// Builds a part's record from one cache entry, or returns null when the entry has no record. A
// returned record may still lack a symbol or footprint, so callers test it with isUsable.
QSharedPointer<ComponentData>
ParallelExportService::loadPreloadDataFromCache(const QString &componentId,
                                                const ExportOptions &options)
{
    ComponentCacheService *cache = ComponentCacheService::instance();
    // One read of the entry; the datasheet only when the run writes datasheets.
    CachedEntryRequest request;
    request.datasheet = options.exportDatasheet;
    const CachedComponentEntry entry = cache->loadEntry(componentId, request);
    const QSharedPointer<ComponentData> data = entry.record;
    if (!data)
        return {};
    if (entry.hasCadData) {
        data->symbolData = EasyedaImporter::importSymbolData(entry.cadObject, componentId);
        data->footprintData = EasyedaImporter::importFootprintData(entry.cadObject);
    }
    // Needs the footprint imported just above and can supply the model uuid that the OBJ lookup
    // below depends on, so it has to stay between the two.
    ensureModel3DFromFootprint(*data);
    // The geometry stays on disk until a stage writes the part.
    PartGeometry::park(*data, entry.cadJson);
    // The CAD text is kept in memory only if parking did not take place; otherwise the record
    // would carry the bulk that parking is meant to leave on disk.
    if (!PartGeometry::isParked(*data))
        data->cadDataJson = entry.cadJson;
    if (options.exportModel3D && data->model3DData && !data->model3DData->uuid.isEmpty()) {
        const QByteArray obj = cache->loadModel3D(data->model3DData->uuid, QStringLiteral("obj"));
        if (!obj.isEmpty())
            data->model3DObjData = obj;
    }
    if (!entry.datasheet.isEmpty())
        data->datasheetData = entry.datasheet;
    return data;
}

// Fills in a missing 3D model reference from the one named in the footprint. A model that already
// has a uuid is left alone, and nothing happens when the footprint names none. The data goes into
// a new object, so the footprint's own copy stays unchanged.
void ParallelExportService::ensureModel3DFromFootprint(ComponentData &data)
{
    if (data.model3DData && !data.model3DData->uuid.isEmpty())
        return;
    if (!data.footprintData || data.footprintData->model_3d.uuid.isEmpty())
        return;
    const Model3DData &source = data.footprintData->model_3d;
    auto model = QSharedPointer<Model3DData>::create();
    model->name = source.name;
    model->uuid = source.uuid;
    model->translation = source.translation;
    model->rotation = source.rotation;
    data.model3DData = model;
}

// Fills the gaps of a held record from the cached one; values already held win. A held record
// without a part number counts as absent and is replaced as a whole.
void ParallelExportService::mergeCachedComponentData(ComponentData &held,
                                                     const QSharedPointer<ComponentData> &cached)
{
    if (!cached)
        return;
    if (held.lcscId.isEmpty()) {
        held = *cached;
        return;
    }
    // Generic over the field type, so strings, byte arrays and lists share one rule: only an empty
    // field is overwritten.
    const auto fill = [](auto &field, const auto &value) {
        if (field.isEmpty())
            field = value;
    };
    fill(held.name, cached->name);
    fill(held.prefix, cached->prefix);
    fill(held.package, cached->package);
    fill(held.manufacturer, cached->manufacturer);
    fill(held.manufacturerPart, cached->manufacturerPart);
    fill(held.datasheet, cached->datasheet);
    fill(held.datasheetFormat, cached->datasheetFormat);
    fill(held.datasheetData, cached->datasheetData);
    fill(held.previewImages, cached->previewImages);
    fill(held.previewImageData, cached->previewImageData);
    fill(held.cadDataJson, cached->cadDataJson);
    fill(held.model3DObjData, cached->model3DObjData);
    // If either half is missing, both are taken from the cache together with their parking data. A
    // symbol already held is replaced as well when only the footprint was missing, so that the two
    // halves and the parked file belong together.
    if ((!held.symbolData || !held.footprintData) && PartGeometry::isParked(*cached)) {
        // Parked geometry comes as a pair, read back from one file.
        held.symbolData = cached->symbolData;
        held.footprintData = cached->footprintData;
        held.parkedGeometry = cached->parkedGeometry;
    } else {
        if (!held.symbolData)
            held.symbolData = cached->symbolData;
        if (!held.footprintData)
            held.footprintData = cached->footprintData;
    }
    if (cached->model3DData && (!held.model3DData || held.model3DData->uuid.isEmpty()))
        held.model3DData = cached->model3DData;
}

// Abandons a running preload and reports the run as cancelled. Parts loaded so far stay in
// m_componentData until the next startPreload clears them.
void ParallelExportService::cancelPreload()
{
    qDebug() << "ParallelExportService: Cancelling preload";
    ++m_runGeneration;
    // Set, and the signals disconnected, before the batch is aborted: whatever the service reports
    // during the abort then finds no receiver, and a direct late result is dropped by
    // handlePreloadResult.
    m_cancelled = true;
    // Moves the cursor to the end so that no part is left for the cache path to read.
    m_preloadCursor = int(m_componentIds.size());
    CacheRootResolution::endRun();
    if (m_componentService != nullptr) {
        disconnect(m_componentService, &ComponentService::allComponentsDataCollected, this,
                   nullptr);
        disconnect(m_componentService, &ComponentService::allComponentsDataCollectedWithErrors,
                   this, nullptr);
        m_componentService->abortBatchFetch();
    }
    {
        QMutexLocker locker(&m_mutex);
        m_progress.preload.inProgressCount = 0;
        m_progress.preload.currentComponentId.clear();
        // Any state other than Preloading stops a queued processNextPreloadBatch and lets a new
        // startPreload pass its check.
        m_progress.state = ExportRunState::Cancelled;
        m_progress.endTime = QDateTime::currentDateTime();
    }
    emitProgress();
    emit cancelled();
    logNetworkRuntimeStats(QStringLiteral("preload-cancelled"));
    writeReport(QStringLiteral("preload-cancelled"));
}

} // namespace Corvane
