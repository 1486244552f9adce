/*
 * Fetches one resource for the cache with at most one blocking call to the network client,
 * preferring a valid copy on disk. The service's callbacks carry the work: run() asks for the
 * cached bytes first, then sends the request through get(), has the answer checked, and stores it
 * only if it was accepted. The functions keep no state between calls, so what a service needs to
 * remember lives in its callbacks. An empty array is the one sign of failure to run()'s caller.
 */
#include "services/cache/CacheDownloadRequest.h"

#include "core/logging/Logger.h"
#include "core/network/NetworkClient.h"
#include "core/network/NetworkErrorKind.h"
#include "core/network/UrlPolicy.h"
#include "services/cache/CacheFileReader.h"
#include "services/cache/CacheSafety.h"
#include "services/cache/DownloadDiagnostics.h"
#include "utils/UnshownText.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

namespace Corvane {

NetworkRequestProfile CacheDownloadRequest::profile(ResourceType type, const QString &name,
                                                    int maxTimeoutMs)
{
    // Fields not set below keep the type's own values, such as its limit on response bytes.
    NetworkRequestProfile profile = NetworkRequestProfile::forType(type);
    // get() casts this number back to choose the allow-list, so it must stay the type the address
    // belongs to.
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
    // The acquire load makes visible whatever another thread wrote before a release store of the
    // flag.
    return cancelFlag && cancelFlag->loadAcquire() != 0;
}

NetworkResult CacheDownloadRequest::get(INetworkClient *client, const QString &url,
                                        const NetworkRequestProfile &profile, bool weakNetwork,
                                        const std::function<NetworkWait(const QUrl &)> &wait)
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
    // `wait` must hold a callable, since calling an empty std::function throws; it receives the
    // normalized address, not the raw text.
    return target->getWaiting(address, type, RetryPolicy::fromProfile(profile, weakNetwork),
                              wait(address));
}

QByteArray CacheDownloadRequest::run(const CacheDownloadSteps &steps, INetworkClient *client,
                                     const QString &lcscId, const QString &url,
                                     DownloadDiagnostics *diagnostics, const QAtomicInt *cancelFlag,
                                     bool weakNetwork)
{
    QElapsedTimer timer;
    timer.start();
    // Read before the cancellation test, so a cancelled export still gets a file that is already
    // cached.
    const QByteArray cached = steps.readCached();
    if (!cached.isEmpty()) {
        if (diagnostics)
            *diagnostics = DownloadDiagnostics::fromCache(url, timer.elapsed());
        return cached;
    }
    if (isCancelled(cancelFlag)) {
        CORVANE_LOG_DEBUG(Core, QStringLiteral("{} download cancelled for {} before start"),
                          steps.label, lcscId);
        return {};
    }

    const NetworkResult result = get(client, url, steps.profile, weakNetwork, steps.wait);
    QString error;
    QByteArray bytes;
    // Tested again because the flag can change while the request blocks; cancellation wins even
    // over a finished download, whose bytes are then neither checked nor stored.
    if (isCancelled(cancelFlag) || result.cancelled) {
        error = QStringLiteral("Cancelled");
    } else if (!result.success) {
        error = result.error;
    } else {
        bytes = result.data;
        if (!steps.acceptDownload(bytes)) {
            bytes.clear();
            // The label "Preview image" gives "Invalid preview image data".
            error = CORVANE_FOR_LOG(QStringLiteral("Invalid %1 data")).arg(steps.label.toLower());
        }
    }
    if (diagnostics)
        *diagnostics = DownloadDiagnostics::fromNetwork(url, result, error, timer.elapsed());
    // An accepted but empty body has no error text, so it ends here without a warning and is not
    // stored.
    if (!error.isEmpty() || bytes.isEmpty()) {
        if (!error.isEmpty() && error != QLatin1String("Cancelled"))
            CORVANE_LOG_WARN(Core, QStringLiteral("{} download failed for {}: {}"), steps.label,
                             lcscId, error);
        return {};
    }
    // The callback returns nothing, so the caller gets the bytes whether or not the write
    // succeeded.
    steps.store(bytes);
    return bytes;
}

QByteArray CacheDownloadRequest::readValidFile(const QString &root, const QString &path,
                                               const std::function<bool(const QByteArray &)> &valid)
{
    if (path.isEmpty() || !QFileInfo::exists(path))
        return {};
    QByteArray bytes;
    if (CacheFileReader::readWhole(path, &bytes) && valid(bytes))
        return bytes;
    // Reached when the read fails as well as when `valid` rejects the bytes; a file the cache does
    // not own stays where it is.
    if (CacheSafety::isOwnedComponentFile(root, path))
        CacheSafety::moveToTrashOrLog(path);
    return {};
}

} // namespace Corvane
