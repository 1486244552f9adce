#pragma once

#include <QByteArray>
#include <QMetaType>
#include <QString>

namespace Corvane {

// The outcome of one HTTP exchange (or of a request the client refused before any exchange).
//
// A plain value that travels through queued signals from the network thread to the callers.
// On success `data` holds the body (gzip already decoded) and `errorKind` is 0; on failure
// `error` and `errorMessage` hold the same text and `errorKind` a NetworkErrorKind. The four
// header fields and `bodySnippet` are filled for failed replies only, to help explain them.
struct NetworkResult
{
    QByteArray data;      // body of a successful exchange, after gzip decoding; empty otherwise
    int statusCode = 0;   // HTTP status of the last reply; 0 when no reply carried one
    QString error;        // failure text; empty on success
    int retryCount = 0;   // on success the index of the attempt that succeeded; else 0
    qint64 latencyMs = 0; // milliseconds from the start of the first attempt to delivery
    bool success = false;
    bool cancelled = false;
    QString url;                // the request URL as text
    QString host;               // the host of the URL, fully decoded
    int resourceType = 9;       // the request's ResourceType
    QString resourceTypeName;   // the profile name of resourceType ("ComponentInfo" for Generic)
    int httpStatus = 0;         // the same as statusCode
    int errorKind = 0;          // a NetworkErrorKind
    QString errorMessage;       // the failure text again; empty on success
    QString contentType;        // "Content-Type" of a failed reply
    QString retryAfter;         // "Retry-After" of a failed reply
    QString rateLimitRemaining; // "X-RateLimit-Remaining" of a failed reply
    QString rateLimitReset;     // "X-RateLimit-Reset" of a failed reply
    QString bodySnippet;        // start of a textual error body, at most 512 characters
    int attempt = 0;            // index of the attempt that produced the result (0 = first)
    bool rateLimited = false;   // the reply was HTTP 429
    bool hasRateLimitHeaders = false; // a rate-limit header was present with a value
    bool aborted = false; // the exchange was aborted (cancelled, or the transport cancelled it)
};

} // namespace Corvane

Q_DECLARE_METATYPE(Corvane::NetworkResult)
