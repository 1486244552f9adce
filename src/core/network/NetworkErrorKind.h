#pragma once

namespace Corvane {

// Why an exchange failed, stored as an int in NetworkResult::errorKind. The value 3 is not
// used.
enum class NetworkErrorKind : int {
    None = 0,                 // success
    Timeout = 1,              // the last attempt ran into its time-out, or the transport timed out
    ConnectionRefused = 2,    // the connection was refused
    HostNotFound = 4,         // the host name was not resolved
    SslHandshakeFailed = 5,   // the TLS handshake failed
    RateLimited = 6,          // HTTP 429
    ServerError = 7,          // HTTP 500 or above
    NotFound = 8,             // HTTP 404
    Forbidden = 9,            // HTTP 403
    Cancelled = 10,           // the exchange was cancelled
    DecompressionFailed = 11, // a gzip body failed to decode
    Other = 12, // another status, a body over the size cap, a refused URL or redirect, no manager
};

} // namespace Corvane
