#pragma once

#include "model/ComponentData.h"

#include <QString>
#include <QtGlobal>

namespace Corvane {

// The request state of one part inside ComponentService, keyed by its upper-case part number.
//
// `generation` is the component cache's generation when the request began. Every background
// step compares it with the value it captured, and the callbacks of the catalogue and image
// service compare it with the cache's current one; a mismatch, or a missing entry, makes a
// result stale. 0 is never a valid generation.
struct FetchingComponent
{
    QString componentId;       // the key, repeated
    ComponentData data;        // the part's data once loaded or fetched
    bool cadDataReady = false; // symbol and footprint are in `data`
    bool fetch3DModel = false; // the 3D flag the request was made with
    bool isFetching = false;   // a cache load or network request is under way
    int pendingAsyncDownloads = 0;
    quint64 generation = 0;
};

} // namespace Corvane
