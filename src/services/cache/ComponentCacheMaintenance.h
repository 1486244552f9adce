#pragma once

#include "services/cache/CacheSafety.h"
#include "utils/RunStop.h"

#include <QStringList>

namespace Corvane {

class ComponentCacheService;

// Whole-cache operations of the component cache: clearing the disk cache and the memory
// index, and listing the parts that have a usable entry. Built for one call.
class ComponentCacheMaintenance
{
public:
    // An empty trash function selects the system trash.
    explicit ComponentCacheMaintenance(ComponentCacheService *service,
                                       const TrashFunction &trash = TrashFunction());

    // Ends every write under way, invalidates every part until the next request starts, moves
    // every owned component file and folder and every owned model file to the trash, and
    // clears the memory index. The markers and the "model3d" folder stay; each entry that
    // cannot be moved stays too and is reported through cacheMaintenanceWarning.
    // With `stop`, the wait for another program's hold of the cache waits with it instead of
    // the cache's own stop.
    void clearAll(const RunStop *stop = nullptr);
    // Ends every write under way, resets the invalidation record and clears the memory index;
    // the disk is not touched.
    void clearMemory();
    // Upper-case part numbers of the owned component folders with well-formed metadata, in the
    // order the root lists them.
    QStringList cachedComponentIds();

private:
    ComponentCacheService *m_service;
    TrashFunction m_trash;
};

} // namespace Corvane
