#pragma once

#include "core/network/NetworkRequestProfile.h"
#include "core/network/NetworkResult.h"

#include <QAtomicInt>
#include <QString>

namespace Corvane {

class INetworkClient;

// What the cache's two download services share: their request profile, the cancellation test
// and the one blocking request they send.
class CacheDownloadRequest
{
public:
    // The row of the resource type with the downloads' own timing: 20000 ms time-out (the
    // larger `maxTimeoutMs` wins), 2 retries (3 on a weak network, which also doubles the
    // time-out), back-off from 2000 ms by a factor of 2, jitter 0.3.
    static NetworkRequestProfile profile(ResourceType type, const QString &name, int maxTimeoutMs);
    // Whether the caller's flag (may be null) says the export was cancelled.
    static bool isCancelled(const QAtomicInt *cancelFlag);
    // One blocking GET through the client, or through the process-wide one when it is null.
    static NetworkResult get(INetworkClient *client, const QString &url,
                             const NetworkRequestProfile &profile, bool weakNetwork);
};

} // namespace Corvane
