#pragma once

#include <QtGlobal>

namespace Corvane {

// What the component cache's metadata writer reports back to the service.
struct CacheWriteResult
{
    qint64 memoryCacheSize = 0; // total cost of the memory index after the write
    bool written = false;       // false when the write was stale and dropped
};

} // namespace Corvane
