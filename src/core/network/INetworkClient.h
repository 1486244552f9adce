#pragma once

#include "core/network/NetworkResult.h"
#include "core/network/NetworkRuntimeStats.h"
#include "core/network/NetworkWait.h"
#include "core/network/ResourceType.h"
#include "core/network/RetryPolicy.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

namespace Corvane {

class AsyncNetworkRequest;

// What the rest of the program sees of the HTTP client. NetworkClient implements it; code that
// fetches takes an INetworkClient so that tests can hand it a replacement.
//
// Rules every implementation keeps:
// - The verb follows the body: a non-empty body is sent as a POST (form-encoded when it holds
//   both '=' and '&', else as JSON), an empty one as a GET, whichever operation was called.
// - Only https URLs on the allow-list of the request's ResourceType are fetched (UrlPolicy);
//   any other URL gives a failed result without a network exchange.
// - Failures come back inside the NetworkResult, never as exceptions.
// - The blocking operations are for worker threads. Called on the network thread or on the
//   thread that owns the client they fail at once instead of waiting forever.
// - An asynchronous request belongs to the caller, who connects to its `finished` signal right
//   after the call and deletes it (deleteLater) once it has delivered; it delivers exactly one
//   result, never before the next event-loop turn. A replacement client can hand out
//   AsyncNetworkRequest::makeCompletedRequest(result) to deliver a prepared result.
class INetworkClient
{
public:
    virtual ~INetworkClient() = default;

    // Blocking GET; waits until the request has delivered after all its retries, or until
    // `stop` (of the run, window or start that asks) is stopped: the exchange is then cancelled
    // and gives a cancelled result.
    virtual NetworkResult get(const QUrl &url, ResourceType type, const RetryPolicy &policy,
                              const RunStop &stop) = 0;
    // The same with ResourceType::Generic.
    virtual NetworkResult get(const QUrl &url, const RetryPolicy &policy, const RunStop &stop) = 0;
    // Blocking GET of a run: it waits as `wait` says, and at the run's stop it cancels the
    // exchange and gives a cancelled result. A client that cannot wait so just gets.
    virtual NetworkResult getWaiting(const QUrl &url, ResourceType type, const RetryPolicy &policy,
                                     const NetworkWait &wait)
    {
        return get(url, type, policy, wait.stop);
    }

    // Blocking exchange that sends the body (as a GET when it is empty); it waits as get() does.
    virtual NetworkResult post(const QUrl &url, const QByteArray &body, ResourceType type,
                               const RetryPolicy &policy, const RunStop &stop) = 0;
    // The same with ResourceType::Generic.
    virtual NetworkResult post(const QUrl &url, const QByteArray &body, const RetryPolicy &policy,
                               const RunStop &stop) = 0;

    // Asynchronous GET. Null only when the client cannot make requests at all.
    virtual AsyncNetworkRequest *getAsync(const QUrl &url,
                                          ResourceType type = ResourceType::Generic,
                                          const RetryPolicy &policy = RetryPolicy()) = 0;
    // Asynchronous exchange that sends the body (as a GET when it is empty).
    virtual AsyncNetworkRequest *postAsync(const QUrl &url, const QByteArray &body,
                                           ResourceType type = ResourceType::Generic,
                                           const RetryPolicy &policy = RetryPolicy()) = 0;

    // Snapshot of the per-type queue and outcome statistics.
    virtual NetworkRuntimeStats runtimeStats() const = 0;
    // The same as text: a total line, then one line per resource type.
    virtual QString runtimeStatsText() const = 0;
};

} // namespace Corvane
