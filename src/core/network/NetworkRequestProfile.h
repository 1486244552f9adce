#pragma once

#include "core/network/ResourceType.h"

#include <QString>

namespace Corvane {

// How requests of one ResourceType are carried out: per-attempt time-outs, retries and
// back-off (normal and weak network), queue priority, concurrency cap and response size cap.
//
// Callers turn a profile into a RetryPolicy (RetryPolicy::fromProfile) and pass that to the
// network client; the client itself reads the profile of a request's type for its priority,
// cap and name, and each request reads it for the size cap. A plain value, safe on any thread.
struct NetworkRequestProfile
{
    int resourceType = 9;           // the ResourceType the row describes
    QString name;                   // the type's name, copied into results and statistics
    int timeoutMs = 30000;          // base per-attempt time-out, milliseconds
    int maxTimeoutMs = 30000;       // upper per-attempt time-out, milliseconds
    int maxRetries = 3;             // retries after the first attempt on a normal network
    double baseDelayMs = 1000.0;    // delay before the first retry, milliseconds
    double backoffMultiplier = 2.0; // factor from one retry delay to the next
    double jitter = 0.2;        // relative spread of each retry delay (d moves by up to d*jitter)
    int weakNetworkRetries = 5; // retries with weak-network support on
    int weakNetworkTimeoutFactor = 2;   // time-out multiplier with weak-network support on
    int priority = 100;                 // queue priority: a lower value starts first
    int maxConcurrent = 5;              // at most this many requests of the type run at once
    qint64 maxResponseBytes = 52428800; // largest accepted body in bytes; 0 or less: no cap

    // The row of the given type. Types 1 to 8 have rows of their own; every other value,
    // ComponentInfo and Generic included, gives the ComponentInfo row unchanged.
    static NetworkRequestProfile forType(ResourceType type);

    // Shorthands for the rows the component service uses.
    static NetworkRequestProfile cadData() { return forType(ResourceType::CadData); }
    static NetworkRequestProfile productSearch() { return forType(ResourceType::ProductSearch); }
};

} // namespace Corvane
