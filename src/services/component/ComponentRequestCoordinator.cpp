/*
 * Decides how a part's request is served. Under m_fetchingMutex it looks at the part's entry and
 * picks a step: reuse the held data, skip, or register a new entry with a fresh token. The step is
 * carried out after the lock is released, because the service methods it leads to take the same
 * mutex. A registered request goes to the component cache when symbol and footprint are there,
 * otherwise to the network.
 */
#include "services/component/ComponentRequestCoordinator.h"

#include "core/config/ConfigService.h"
#include "core/network/EasyedaApi.h"
#include "services/cache/ComponentCacheService.h"
#include "services/component/ComponentCacheLoadCoordinator.h"
#include "services/component/ComponentCadFetchCoordinator.h"
#include "services/component/ComponentService.h"

#include <QDebug>
#include <QMutexLocker>
#include <QTimer>

namespace Corvane {

namespace {

// A parked entry is not handed out: its geometry is on disk (see PartGeometry), and the
// request reads the part again.
bool isReusable(const FetchingComponent &entry)
{
    // Either half is enough: an entry with a footprint but no symbol still counts, provided it has
    // a part number.
    return !entry.data.lcscId.isEmpty() && !entry.data.parkedGeometry &&
           (entry.cadDataReady || entry.data.symbolData || entry.data.footprintData);
}

} // namespace

void ComponentRequestCoordinator::start(ComponentService &service, const QString &componentId,
                                        bool fetch3DModel)
{
    const QString id = componentId.toUpper();
    ComponentCacheService *cache = ComponentCacheService::instance();

    enum class Step { Reuse, Skip, Request };
    Step step = Step::Request;
    ComponentData held;
    quint64 token = 0;
    {
        QMutexLocker locker(&service.m_fetchingMutex);
        auto it = service.m_fetchingComponents.find(id);
        if (it != service.m_fetchingComponents.end()) {
            if (isReusable(*it)) {
                held = it->data;
                step = Step::Reuse;
            } else if (!service.isBatchRunning() && it->isFetching) {
                step = Step::Skip;
            } else {
                // A running entry is replaced only during a batch. Its old token then no longer
                // matches, so a late result of the earlier fetch is dropped by
                // applyCadParseResult().
                qDebug() << "ComponentService: Removing stale fetching state for" << id
                         << "before retry";
                service.m_fetchingComponents.erase(it);
            }
        }
        if (step == Step::Request) {
            FetchingComponent entry;
            entry.componentId = id;
            entry.fetch3DModel = fetch3DModel;
            entry.isFetching = true;
            entry.generation = cache->cacheGeneration();
            entry.token = ComponentService::nextRequestToken();
            token = entry.token;
            service.m_fetchingComponents.insert(id, entry);
            // Lifts what a full cache clear left invalidated, so that the cache accepts the
            // writes of this request.
            cache->revalidateComponent(id);
            cache->clearInvalidateAll();
        }
    }

    if (step == Step::Reuse) {
        qDebug() << "ComponentService: Reusing existing fetched data for:" << id;
        // Stored again because the fetched data may have been cleared while the entry stayed.
        service.updateCache(id, held);
        emit service.cadDataReady(id, held);
        if (service.isBatchRunning())
            service.onComponentDataCollected(id, held);
        return;
    }
    if (step == Step::Skip) {
        qDebug() << "ComponentService: Already fetching for" << id
                 << ", skipping duplicate request";
        return;
    }

    if (service.m_easyedaApi)
        service.m_easyedaApi->setWeakNetworkSupport(
            ConfigService::instance()->getWeakNetworkSupport());

    if (cache->hasSymbolFootprintCache(id)) {
        qDebug() << "ComponentService: Symbol/Footprint cache hit for" << id
                 << ", loading from cache (component exists)";
        ComponentService *owner = &service;
        // Loading waits for the event loop, so a hand-out by the queue returns before the part is
        // read. With the service as context object, the call is dropped if the service is
        // destroyed first.
        QTimer::singleShot(0, owner, [owner, id, fetch3DModel, cache] {
            ComponentCacheLoadCoordinator::load(*owner, id, fetch3DModel, cache);
        });
        return;
    }
    ComponentCadFetchCoordinator::startNetworkFetch(service, id, token);
}

} // namespace Corvane
