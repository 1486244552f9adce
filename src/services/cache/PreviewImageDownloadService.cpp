/*
 * Fetches one preview image by filling a set of callbacks and running them through
 * CacheDownloadRequest::run: one reads the cached file, one judges downloaded bytes, one stores
 * them and one supplies the wait. download() does this on the calling thread and keeps nothing
 * between calls beyond the cache service and client it was built with. The callbacks capture some
 * arguments by reference, so they must not outlive the call.
 */
#include "services/cache/PreviewImageDownloadService.h"

#include "core/logging/Logger.h"
#include "core/network/NetworkWaitLines.h"
#include "services/cache/CacheDownloadRequest.h"
#include "services/cache/CacheValidators.h"
#include "services/cache/ComponentCachePreviewImageWriter.h"
#include "services/cache/ComponentCacheService.h"
#include "utils/UnshownText.h"

#include <QMutexLocker>

namespace Corvane {

PreviewImageDownloadService::PreviewImageDownloadService(ComponentCacheService &service,
                                                         INetworkClient *client)
    : m_service(service)
    , m_client(client)
{}

NetworkRequestProfile PreviewImageDownloadService::requestProfile()
{
    return CacheDownloadRequest::profile(ResourceType::PreviewImage, QStringLiteral("PreviewImage"),
                                         40000);
}

QByteArray PreviewImageDownloadService::download(const QString &lcscId, const QString &url,
                                                 int index, DownloadDiagnostics *diagnostics,
                                                 const QAtomicInt *cancelFlag, bool weakNetwork,
                                                 quint64 generation, const RunStop &stop)
{
    // The cast turns a negative index into a huge number, so one comparison refuses both ends: -1
    // becomes 4294967295 and fails, as 3 does, while 0, 1 and 2 pass.
    if (url.isEmpty() || static_cast<unsigned>(index) > 2u)
        return {};
    // Settled before the request starts, so the store step carries the generation the download
    // began under, not one read after a long wait.
    if (generation == 0)
        generation = m_service.cacheGeneration();
    ComponentCacheService &service = m_service;
    CacheDownloadSteps steps;
    steps.label = CORVANE_FOR_LOG(QStringLiteral("Preview image"));
    steps.profile = requestProfile();
    steps.readCached = [&service, &lcscId, index] {
        // The disk lock lives only as long as this callback, so it is not held while the request
        // waits on the network.
        QMutexLocker disk(&service.m_diskMutex);
        const QString path = service.previewImagePath(lcscId, index);
        const QByteArray bytes =
            CacheDownloadRequest::readValidFile(service.cacheDirectory(), path, &isValidImageData);
        if (!bytes.isEmpty())
            CORVANE_LOG_DEBUG(Core, QStringLiteral("Preview image loaded from disk cache: {}"),
                              path);
        return bytes;
    };
    steps.acceptDownload = &isValidImageData;
    steps.store = [&service, &lcscId, index, generation](const QByteArray &bytes) {
        ComponentCachePreviewImageWriter(service).write(lcscId, bytes, index, generation);
    };
    steps.wait = [&stop, &lcscId, index](const QUrl &address) {
        return NetworkWaitLines::previewImage(stop, lcscId, index, address);
    };
    return CacheDownloadRequest::run(steps, m_client, lcscId, url, diagnostics, cancelFlag,
                                     weakNetwork);
}

} // namespace Corvane
