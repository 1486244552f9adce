/*
 * Builds the settings of a cache download, reads a cancel flag and sends one GET. get() takes the
 * resource type and the retry policy from the profile it is given; it does not look at the cancel
 * flag, so callers ask isCancelled() themselves.
 */
#include "services/CacheDownloadRequest.h"

#include "core/network/NetworkClient.h"

#include <QUrl>

namespace Corvane {

NetworkRequestProfile CacheDownloadRequest::profile(ResourceType type, const QString &name,
                                                    int maxTimeoutMs)
{
    // Must come first: the assignments below override the type's own settings.
    NetworkRequestProfile profile = NetworkRequestProfile::forType(type);
    profile.resourceType = static_cast<int>(type);
    profile.name = name;
    profile.timeoutMs = 20000;
    profile.maxTimeoutMs = maxTimeoutMs;
    profile.maxRetries = 2;
    profile.baseDelayMs = 2000.0;
    profile.backoffMultiplier = 2.0;
    profile.jitter = 0.3;
    profile.weakNetworkRetries = 3;
    profile.weakNetworkTimeoutFactor = 2;
    return profile;
}

bool CacheDownloadRequest::isCancelled(const QAtomicInt *cancelFlag)
{
    // Without a flag the request counts as not cancelled.
    return cancelFlag && cancelFlag->loadAcquire() != 0;
}

NetworkResult CacheDownloadRequest::get(INetworkClient *client, const QString &url,
                                        const NetworkRequestProfile &profile, bool weakNetwork)
{
    INetworkClient *target = client ? client : NetworkClient::instance();
    return target->get(QUrl(url), static_cast<ResourceType>(profile.resourceType),
                       RetryPolicy::fromProfile(profile, weakNetwork));
}

} // namespace Corvane
