#include "services/cache/DatasheetDownloadService.h"

#include "core/logging/Logger.h"
#include "services/cache/CacheDownloadRequest.h"
#include "services/cache/CacheSafety.h"
#include "services/cache/CacheValidators.h"
#include "services/cache/ComponentCacheService.h"
#include "services/cache/DatasheetCacheFileStore.h"
#include "services/cache/DownloadDiagnostics.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>

namespace Corvane {

DatasheetDownloadService::DatasheetDownloadService(ComponentCacheService &service,
                                                   INetworkClient *client)
    : m_service(service)
    , m_client(client)
{}

NetworkRequestProfile DatasheetDownloadService::requestProfile()
{
    return CacheDownloadRequest::profile(ResourceType::Datasheet, QStringLiteral("Datasheet"),
                                         120000);
}

QByteArray DatasheetDownloadService::download(const QString &lcscId, const QString &url,
                                              QString *format, DownloadDiagnostics *diagnostics,
                                              const QAtomicInt *cancelFlag, bool weakNetwork,
                                              quint64 generation)
{
    if (url.isEmpty())
        return {};
    if (generation == 0)
        generation = m_service.cacheGeneration();
    QElapsedTimer timer;
    timer.start();

    const QString guess = url.toLower().contains(QLatin1String(".html")) ? QStringLiteral("html")
                                                                         : QStringLiteral("pdf");
    if (format)
        *format = guess;

    {
        QMutexLocker disk(&m_service.m_diskMutex);
        const QString path = m_service.datasheetPath(lcscId, guess, false);
        if (!path.isEmpty() && QFileInfo::exists(path)) {
            QFile file(path);
            const QString fileFormat = path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive)
                                           ? QStringLiteral("pdf")
                                           : QStringLiteral("html");
            if (file.open(QIODevice::ReadOnly)) {
                const QByteArray bytes = file.readAll();
                if (isValidDatasheetData(bytes, fileFormat)) {
                    CORVANE_LOG_DEBUG(Core, QStringLiteral("Datasheet loaded from disk cache: {}"),
                                      path);
                    if (diagnostics)
                        *diagnostics = DownloadDiagnostics::fromCache(url, timer.elapsed());
                    if (format)
                        *format = fileFormat;
                    return bytes;
                }
            }
            if (CacheSafety::isOwnedComponentFile(m_service.cacheDirectory(), path))
                CacheSafety::moveToTrash(path, nullptr);
        }
    }

    if (CacheDownloadRequest::isCancelled(cancelFlag)) {
        CORVANE_LOG_DEBUG(Core, QStringLiteral("Datasheet download cancelled for {} before start"),
                          lcscId);
        return {};
    }

    const NetworkResult result =
        CacheDownloadRequest::get(m_client, url, requestProfile(), weakNetwork);

    QString error;
    QByteArray bytes;
    QString kind = guess;
    if (CacheDownloadRequest::isCancelled(cancelFlag) || result.cancelled) {
        error = QStringLiteral("Cancelled");
    } else if (!result.success) {
        error = result.error;
    } else {
        bytes = result.data;
        if (format && guess == QLatin1String("pdf") && bytes.size() >= 5 &&
            !bytes.startsWith("%PDF-")) {
            kind = QStringLiteral("html");
            *format = kind;
        }
        if (!isValidDatasheetData(bytes, kind)) {
            bytes.clear();
            error = QStringLiteral("Invalid datasheet data");
        }
    }

    if (diagnostics)
        *diagnostics = DownloadDiagnostics::fromNetwork(url, result, error, timer.elapsed());

    if (!error.isEmpty() || bytes.isEmpty()) {
        if (!error.isEmpty() && error != QLatin1String("Cancelled"))
            CORVANE_LOG_WARN(Core, QStringLiteral("Datasheet download failed for {}: {}"), lcscId,
                             error);
        return {};
    }
    DatasheetCacheFileStore(m_service).save(lcscId, bytes, kind, generation);
    return bytes;
}

} // namespace Corvane
