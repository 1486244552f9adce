#pragma once

#include "model/ComponentData.h"

#include <QString>
#include <QtGlobal>

namespace Corvane {

// The request state of one part inside ComponentService, keyed by its upper-case part number.
//
// `token` is the request's own number, unique in the process: every background step of the
// request captures it, and a result whose entry no longer carries it (the request was cancelled,
// replaced or made again) is stale. `generation` is the component cache's generation when the
// request began: the cache writes of the request carry it, and the callbacks of the catalogue
// and image service compare it with the cache's current one. 0 is never a valid token or
// generation.
struct FetchingComponent
{
    QString componentId;       // the key, repeated
    ComponentData data;        // the part's data once loaded or fetched
    bool cadDataReady = false; // symbol and footprint are in `data`
    bool fetch3DModel = false; // the 3D flag the request was made with
    bool isFetching = false;   // a cache load or network request is under way
    int pendingAsyncDownloads = 0;
    // The part named by the CAD answer that the cache held for this one, set aside before the
    // network fetch: a failure of that fetch names both numbers.
    QString cachedOtherPart;
    quint64 generation = 0;
    quint64 token = 0;
};

} // namespace Corvane
