#pragma once

#include "model/ComponentData.h"
#include "services/cache/CacheWriteResult.h"

#include <QByteArray>
#include <QJsonObject>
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
    // whole truth and a stored one it lacks is removed. `cadJson`, when given, is that answer's
    // "result" object, written as "cad_data.json" in the same locked step after the metadata,
    // so that the CAD file never lands without the name and package beside it. A stale or
    // failed write reports `written` false and leaves the memory index as it was.
    CacheWriteResult write(const QString &lcscId, const ComponentData &data, quint64 generation,
                           bool cadDataFetched, const QByteArray &cadJson = QByteArray());

    // The metadata `write` stores: the part's stored metadata `existing` with the new data
    // merged in, and a stored 3D reference removed when `cadDataFetched` and the data has none.
    static QJsonObject merged(const QJsonObject &existing, const QString &lcscId,
                              const ComponentData &data, bool cadDataFetched);

private:
    ComponentCacheService &m_service;
};

} // namespace Corvane
