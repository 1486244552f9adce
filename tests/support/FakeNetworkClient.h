#pragma once

#include "core/network/INetworkClient.h"

#include <QList>
#include <QMutex>
#include <QUrl>

#include <functional>

namespace Corvane::Test {

// A stand-in behind the INetworkClient seam for code that only needs canned answers: every
// blocking call records the request and returns the next scripted result (the last one
// repeats; a failed result when nothing is scripted). Thread-safe.
class FakeNetworkClient : public INetworkClient
{
public:
    struct Call
    {
        QUrl url;
        ResourceType type = ResourceType::Generic;
        RetryPolicy policy;
    };

    // A successful answer with the body.
    static NetworkResult answer(const QByteArray &body, int status = 200);
    // A failed answer with the error text.
    static NetworkResult failure(const QString &error, int status = 0);

    void script(const QList<NetworkResult> &results);
    // Runs during each request, before the answer is returned (to cancel mid-request, say).
    void onRequest(const std::function<void()> &hook);
    QList<Call> calls() const;
    void clearCalls();

    // Answers at once: nothing of it waits, whatever the stop.
    NetworkResult get(const QUrl &url, ResourceType type, const RetryPolicy &policy,
                      const RunStop &stop) override;
    NetworkResult get(const QUrl &url, const RetryPolicy &policy, const RunStop &stop) override;
    NetworkResult post(const QUrl &url, const QByteArray &body, ResourceType type,
                       const RetryPolicy &policy, const RunStop &stop) override;
    NetworkResult post(const QUrl &url, const QByteArray &body, const RetryPolicy &policy,
                       const RunStop &stop) override;
    AsyncNetworkRequest *getAsync(const QUrl &url, ResourceType type,
                                  const RetryPolicy &policy) override;
    AsyncNetworkRequest *postAsync(const QUrl &url, const QByteArray &body, ResourceType type,
                                   const RetryPolicy &policy) override;
    NetworkRuntimeStats runtimeStats() const override;
    QString runtimeStatsText() const override;

private:
    mutable QMutex m_mutex;
    QList<NetworkResult> m_script;
    QList<Call> m_calls;
    std::function<void()> m_hook;
};

} // namespace Corvane::Test
