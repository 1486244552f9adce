/*
 * Gives a resource type its time-outs, retries, back-off, priority and caps by building a fresh
 * value on each call. forType picks the case and makeRow copies that case's literals into the
 * struct, so callers share no state and need no lock. A value without a case of its own leaves the
 * switch and gets the row of the last return.
 */
#include "core/network/NetworkRequestProfile.h"

namespace Corvane {

namespace {

constexpr qint64 kMiB = 1024 * 1024;

// The numbers are matched by position alone, and neighbouring ints such as timeoutMs and
// maxTimeoutMs can be swapped without a compile error, so check a new row against this order.
NetworkRequestProfile makeRow(ResourceType type, const char *name, int timeoutMs, int maxTimeoutMs,
                              int maxRetries, double baseDelayMs, double backoffMultiplier,
                              double jitter, int weakNetworkRetries, int priority,
                              int maxConcurrent, qint64 maxResponseBytes)
{
    NetworkRequestProfile row;
    row.resourceType = static_cast<int>(type);
    row.name = QString::fromLatin1(name);
    row.timeoutMs = timeoutMs;
    row.maxTimeoutMs = maxTimeoutMs;
    row.maxRetries = maxRetries;
    row.baseDelayMs = baseDelayMs;
    row.backoffMultiplier = backoffMultiplier;
    row.jitter = jitter;
    row.weakNetworkRetries = weakNetworkRetries;
    row.weakNetworkTimeoutFactor = 2; // every row doubles its time-out on a weak network
    row.priority = priority;
    row.maxConcurrent = maxConcurrent;
    row.maxResponseBytes = maxResponseBytes;
    return row;
}

} // namespace

NetworkRequestProfile NetworkRequestProfile::forType(ResourceType type)
{
    // Computed rather than looked up: the client asks for a profile on every queue event.
    using T = ResourceType;
    switch (type) {
    case T::CadData:
        return makeRow(T::CadData, "CadData", 15000, 45000, 3, 1000, 2.0, 0.2, 5, 10, 10,
                       20 * kMiB);
    case T::ProductSearch:
        return makeRow(T::ProductSearch, "ProductSearch", 15000, 30000, 3, 1000, 2.0, 0.2, 5, 20, 5,
                       20 * kMiB);
    case T::PreviewImage:
        return makeRow(T::PreviewImage, "PreviewImage", 20000, 40000, 2, 2000, 2.0, 0.3, 3, 50, 5,
                       10 * kMiB);
    case T::Datasheet:
        return makeRow(T::Datasheet, "Datasheet", 20000, 120000, 2, 2000, 2.0, 0.3, 3, 60, 3,
                       200 * kMiB);
    case T::Model3DObj:
        return makeRow(T::Model3DObj, "Model3DObj", 20000, 120000, 2, 2000, 2.0, 0.3, 3, 40, 3,
                       200 * kMiB);
    // A lower priority value starts first, so STEP models (30) go ahead of OBJ models (40),
    // preview images (50) and datasheets (60).
    case T::Model3DStep:
        return makeRow(T::Model3DStep, "Model3DStep", 20000, 120000, 2, 2000, 2.0, 0.3, 3, 30, 3,
                       200 * kMiB);
    case T::UpdateCheck:
        return makeRow(T::UpdateCheck, "UpdateCheck", 10000, 15000, 2, 1500, 2.0, 0.2, 3, 80, 2,
                       5 * kMiB);
    case T::WorkerRequest:
        return makeRow(T::WorkerRequest, "WorkerRequest", 30000, 45000, 3, 3000, 1.7, 0.2, 5, 20, 5,
                       50 * kMiB);
    // Named instead of covered by a default label, which lets a compiler warn when a new type has
    // no case.
    case T::ComponentInfo:
    case T::Generic:
        break;
    }
    // The row says ComponentInfo (0) even when Generic (9) was asked for, so a caller that needs
    // the requested type must keep it itself.
    return makeRow(T::ComponentInfo, "ComponentInfo", 15000, 30000, 3, 1000, 2.0, 0.2, 5, 10, 10,
                   20 * kMiB);
}

} // namespace Corvane
