/*
 * Builds the record of one download by plain copying, with one maker for cached files and one for
 * network answers. Fields a maker does not set keep the defaults of the struct.
 */
#include "services/cache/DownloadDiagnostics.h"

#include "core/network/NetworkResult.h"

namespace Corvane {

DownloadDiagnostics DownloadDiagnostics::fromCache(const QString &url, qint64 elapsedMs)
{
    DownloadDiagnostics diagnostics;
    diagnostics.url = url;
    // No request stands behind this status; it lets a cache hit read like a successful answer.
    diagnostics.statusCode = 200;
    diagnostics.elapsedMs = elapsedMs;
    return diagnostics;
}

DownloadDiagnostics DownloadDiagnostics::fromNetwork(const QString &url,
                                                     const NetworkResult &result,
                                                     const QString &error, qint64 elapsedMs)
{
    DownloadDiagnostics diagnostics;
    diagnostics.url = url;
    diagnostics.statusCode = result.statusCode;
    // Comes from the caller, not from `result`, so an answer with status 200 can still carry a
    // failure text.
    diagnostics.error = error;
    diagnostics.contentType = result.contentType;
    diagnostics.retryAfter = result.retryAfter;
    diagnostics.rateLimitRemaining = result.rateLimitRemaining;
    diagnostics.rateLimitReset = result.rateLimitReset;
    diagnostics.bodySnippet = result.bodySnippet;
    diagnostics.retryCount = result.retryCount;
    diagnostics.elapsedMs = elapsedMs;
    diagnostics.rateLimited = result.rateLimited;
    diagnostics.hasRateLimitHeaders = result.hasRateLimitHeaders;
    return diagnostics;
}

} // namespace Corvane
