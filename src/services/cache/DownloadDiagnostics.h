#pragma once

#include <QString>

namespace Corvane {

struct NetworkResult;

// How one datasheet or preview-image download went, for the export report. Filled by the
// cache's download services: from the cache (status 200, no texts) or from the network answer.
struct DownloadDiagnostics
{
    QString url;
    int statusCode = 0;
    QString error; // empty on success
    QString contentType;
    QString retryAfter;
    QString rateLimitRemaining;
    QString rateLimitReset;
    QString bodySnippet;
    int retryCount = 0;
    qint64 elapsedMs = 0; // since the call began
    bool rateLimited = false;
    bool hasRateLimitHeaders = false;

    // A file served from the cache.
    static DownloadDiagnostics fromCache(const QString &url, qint64 elapsedMs);
    // An answer of the network client, with the failure text the service decided on.
    static DownloadDiagnostics fromNetwork(const QString &url, const NetworkResult &result,
                                           const QString &error, qint64 elapsedMs);
};

} // namespace Corvane
