/*
 * Fetches a part's datasheet by describing the work as steps (read the cached file, judge an
 * answer, store it, word the wait) that CacheDownloadRequest::run carries out. The steps share the
 * local `kind`: it begins as the format guessed from the address, judging an answer may turn it
 * into HTML, and storing uses what it holds by then. An answer must therefore be judged before it
 * is stored, and no step may outlive download(), whose locals they capture by reference.
 */
#include "services/cache/DatasheetDownloadService.h"

#include "core/logging/Logger.h"
#include "core/network/NetworkWaitLines.h"
#include "services/cache/CacheDownloadRequest.h"
#include "services/cache/CacheValidators.h"
#include "services/cache/ComponentCacheService.h"
#include "services/cache/DatasheetCacheFileStore.h"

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
                                              quint64 generation, const RunStop &stop)
{
    if (url.isEmpty())
        return {};
    // Zero means the generation current now. It is fixed before the request starts, so the store
    // step can tell whether the cache moved on during the download.
    if (generation == 0)
        generation = m_service.cacheGeneration();
    // Looks for ".html" anywhere in the address: "a/b.HTML?x=1" gives "html", while "a/b" without
    // an ending gives "pdf".
    const QString guess = url.toLower().contains(QLatin1String(".html")) ? QStringLiteral("html")
                                                                         : QStringLiteral("pdf");
    if (format)
        *format = guess;

    ComponentCacheService &service = m_service;
    QString kind = guess;
    CacheDownloadSteps steps;
    steps.label = QStringLiteral("Datasheet");
    steps.profile = requestProfile();
    steps.readCached = [&service, &lcscId, &guess, format] {
        // Held from the path lookup to the end of the read, so code taking the same mutex cannot
        // exchange the file in between.
        QMutexLocker disk(&service.m_diskMutex);
        const QString path = service.datasheetPath(lcscId, guess, false);
        // The ending of the path found decides, not the guess, so the bytes are checked and
        // reported as the kind of file they came from.
        const QString fileFormat = path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive)
                                       ? QStringLiteral("pdf")
                                       : QStringLiteral("html");
        const QByteArray bytes = CacheDownloadRequest::readValidFile(
            service.cacheDirectory(), path, [&fileFormat](const QByteArray &data) {
                return isValidDatasheetData(data, fileFormat);
            });
        if (!bytes.isEmpty()) {
            CORVANE_LOG_DEBUG(Core, QStringLiteral("Datasheet loaded from disk cache: {}"), path);
            if (format)
                *format = fileFormat;
        }
        return bytes;
    };
    steps.acceptDownload = [&kind, &guess, format](const QByteArray &bytes) {
        // An answer to a ".pdf" address that is no PDF is kept as the HTML page it is.
        if (format && guess == QLatin1String("pdf") && bytes.size() >= 5 &&
            !bytes.startsWith("%PDF-")) {
            // Changes the shared `kind`, so both the check below and the store step treat the
            // bytes as HTML.
            kind = QStringLiteral("html");
            *format = kind;
        }
        return isValidDatasheetData(bytes, kind);
    };
    steps.store = [&service, &lcscId, &kind, generation](const QByteArray &bytes) {
        DatasheetCacheFileStore(service).save(lcscId, bytes, kind, generation);
    };
    steps.wait = [&stop, &lcscId](const QUrl &address) {
        return NetworkWaitLines::datasheet(stop, lcscId, address);
    };
    return CacheDownloadRequest::run(steps, m_client, lcscId, url, diagnostics, cancelFlag,
                                     weakNetwork);
}

} // namespace Corvane
