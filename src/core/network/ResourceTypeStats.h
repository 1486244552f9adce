#pragma once

#include <QString>

namespace Corvane {

// Queue, outcome and timing figures of one resource type, as the network client keeps them.
struct ResourceTypeStats
{
    int resourceType = 9;
    QString name;             // the profile name of the type
    int queued = 0;           // requests waiting in the queue now
    int active = 0;           // requests started and not yet finished now
    int peakQueued = 0;       // highest `queued` seen
    int peakActive = 0;       // highest `active` seen
    int maxConcurrent = 0;    // the type's cap
    quint64 backpressure = 0; // requests created while the type was at its cap
    quint64 started = 0;
    quint64 completed = 0; // results handled by the client
    quint64 ok = 0;
    quint64 fail = 0;            // failed results that were not cancelled
    quint64 cancelled = 0;       // cancelled or aborted results
    quint64 timeout = 0;         // results of kind Timeout
    quint64 rateLimited = 0;     // results with rateLimited set or status 429
    quint64 retries = 0;         // sum of retryCount
    qint64 queueDelayLastMs = 0; // queueing to start, last started request
    qint64 queueDelayAvgMs = 0;  // mean over all started requests
    qint64 queueDelayMaxMs = 0;
    qint64 latencyLastMs = 0; // latencyMs of the last result
    qint64 latencyAvgMs = 0;  // mean over all handled results
    qint64 latencyMaxMs = 0;
};

} // namespace Corvane
