#pragma once

#include "core/network/ResourceTypeStats.h"

#include <QList>

namespace Corvane {

// A snapshot of the network client's statistics: one record per resource type used so far
// (in ascending type order) and the sums over all of them.
struct NetworkRuntimeStats
{
    QList<ResourceTypeStats> perType;
    quint64 started = 0;
    quint64 completed = 0;
    quint64 ok = 0;
    quint64 fail = 0;
    quint64 cancelled = 0;
    quint64 timeout = 0;
    quint64 rateLimited = 0;
    quint64 retries = 0;
    quint64 backpressure = 0;
    int queued = 0;
    int active = 0;
};

} // namespace Corvane
