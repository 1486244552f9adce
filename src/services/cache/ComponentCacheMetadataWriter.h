#pragma once

#include "model/ComponentData.h"
#include "services/cache/CacheWriteResult.h"

#include <QString>

namespace Corvane {

class ComponentCacheService;

// Merges the metadata of a component into its cache folder's "component.json" and into the
// memory index.
class ComponentCacheMetadataWriter
{
public:
    explicit ComponentCacheMetadataWriter(ComponentCacheService &service);

    // `cadDataFetched`: the data comes straight from a CAD answer, so its 3D reference is the
    // whole truth and a stored one it lacks is removed. A stale write changes nothing and
    // reports `written` false.
    CacheWriteResult write(const QString &lcscId, const ComponentData &data, quint64 generation,
                           bool cadDataFetched);

private:
    ComponentCacheService &m_service;
};

} // namespace Corvane
