#include "services/cache/CacheDownloadRequest.h"

#include "core/network/NetworkClient.h"
#include "core/network/NetworkErrorKind.h"
#include "core/network/UrlPolicy.h"

#include <QDebug>
#include <QUrl>

namespace Corvane {

NetworkRequestProfile CacheDownloadRequest::profile(ResourceType type, const QString &name,
                                                    int maxTimeoutMs)
{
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
    return cancelFlag && cancelFlag->loadAcquire() != 0;
}

NetworkResult CacheDownloadRequest::get(INetworkClient *client, const QString &url,
                                        const NetworkRequestProfile &profile, bool weakNetwork)
{
    // Catalogue addresses come scheme-relative, without a scheme or as bare paths: make them
    // absolute https first, and fetch only what the kind's allow-list accepts.
    const ResourceType type = static_cast<ResourceType>(profile.resourceType);
    const QUrl address(normalizeAssetUrl(url));
    QString reason;
    if (!UrlPolicy::validateUrl(address, type, &reason)) {
        qWarning() << "CacheDownloadRequest: Refusing download address:" << url << reason;
        NetworkResult refused;
        refused.url = address.toString();
        refused.host = address.host(QUrl::FullyDecoded);
        refused.resourceType = profile.resourceType;
        refused.resourceTypeName = profile.name;
        refused.error = reason;
        refused.errorMessage = reason;
        refused.errorKind = int(NetworkErrorKind::Other);
        return refused;
    }
    INetworkClient *target = client ? client : NetworkClient::instance();
    return target->get(address, type, RetryPolicy::fromProfile(profile, weakNetwork));
}

} // namespace Corvane
