#pragma once

#include <QString>

namespace Corvane {

// Readings of the failure texts of the component service's fetchError.

// Whether the text names a failure of the CAD-data fetch (data, envelope, parse, HTTP 403/404,
// time-out, access, cancellation or network words, or a not-found text).
bool isCadDataFetchError(const QString &error);
// Whether asking again cannot help: the part does not exist, or the text is marked
// "[NO_RETRY]".
bool isNonRetryableFetchError(const QString &error);
// Whether the text says the part does not exist ("No result", "not found", or 404 as a number
// of its own, not as digits of an address).
bool isNotFoundFetchError(const QString &error);

} // namespace Corvane
