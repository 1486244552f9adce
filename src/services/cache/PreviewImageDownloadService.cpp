#include "services/cache/PreviewImageDownloadService.h"

#include "core/logging/Logger.h"
#include "services/cache/CacheDownloadRequest.h"
#include "services/cache/CacheSafety.h"
#include "services/cache/CacheValidators.h"
#include "services/cache/ComponentCachePreviewImageWriter.h"
#include "services/cache/ComponentCacheService.h"
#include "services/cache/DownloadDiagnostics.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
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
                                                 quint64 generation)
{
    if (url.isEmpty() || static_cast<unsigned>(index) > 2u)
        return {};
    if (generation == 0)
        generation = m_service.cacheGeneration();
    QElapsedTimer timer;
    timer.start();

    {
        QMutexLocker disk(&m_service.m_diskMutex);
        const QString path = m_service.previewImagePath(lcscId, index);
        if (!path.isEmpty() && QFileInfo::exists(path)) {
            QFile file(path);
            if (file.open(QIODevice::ReadOnly)) {
                const QByteArray bytes = file.readAll();
                if (isValidImageData(bytes)) {
                    CORVANE_LOG_DEBUG(
                        Core, QStringLiteral("Preview image loaded from disk cache: {}"), path);
                    if (diagnostics)
                        *diagnostics = DownloadDiagnostics::fromCache(url, timer.elapsed());
                    return bytes;
                }
            }
            if (CacheSafety::isOwnedComponentFile(m_service.cacheDirectory(), path))
                CacheSafety::moveToTrash(path, nullptr);
        }
    }

    if (CacheDownloadRequest::isCancelled(cancelFlag)) {
        CORVANE_LOG_DEBUG(
            Core, QStringLiteral("Preview image download cancelled for {} before start"), lcscId);
        return {};
    }

    const NetworkResult result =
        CacheDownloadRequest::get(m_client, url, requestProfile(), weakNetwork);

    QString error;
    QByteArray bytes;
    if (CacheDownloadRequest::isCancelled(cancelFlag) || result.cancelled) {
        error = QStringLiteral("Cancelled");
    } else if (!result.success) {
        error = result.error;
    } else {
        bytes = result.data;
        if (!isValidImageData(bytes)) {
            bytes.clear();
            error = QStringLiteral("Invalid preview image data");
        }
    }

    if (diagnostics)
        *diagnostics = DownloadDiagnostics::fromNetwork(url, result, error, timer.elapsed());

    if (!error.isEmpty() || bytes.isEmpty()) {
        if (!error.isEmpty() && error != QLatin1String("Cancelled"))
            CORVANE_LOG_WARN(Core, QStringLiteral("Preview image download failed for {}: {}"),
                             lcscId, error);
        return {};
    }
    ComponentCachePreviewImageWriter(m_service).write(lcscId, bytes, index, generation);
    return bytes;
}

} // namespace Corvane
