#pragma once

#include <QString>

namespace Corvane {

// Readings of the failure texts of the component service's fetchError.

// Whether the text names a failure of the CAD-data fetch (data, envelope, parse, HTTP 403/404,
// time-out, access, cancellation or network words, or the service's not-found answer).
bool isCadDataFetchError(const QString &error);
// Whether asking again cannot help: the part does not exist, or the text is marked
// "[NO_RETRY]".
bool isNonRetryableFetchError(const QString &error);
// Whether the text says the part does not exist: an HTTP 404 status ("HTTP 404", "404 Not
// Found") or the service's own no-result answer ("No result", "元器件不存在（404）" in any
// language of the catalogue). A text that merely holds "not found" is no missing part: "Host
// easyeda.com not found" is a failed name look-up.
bool isNotFoundFetchError(const QString &error);
// Whether the text is a failure to reach the service at all: a name look-up, a refused or
// dropped connection, TLS, a proxy, an unreachable network or a time-out. Such a part may well
// exist; asking again later can help.
bool isNetworkFetchError(const QString &error);

} // namespace Corvane
