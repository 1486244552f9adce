/*
 * Serves scripted network results to tests and logs the requests made. Every request method,
 * asynchronous or not, ends in the `get` that takes a resource type, so a post is logged like a
 * get, without its body. The script, the log and the hook share one mutex, which lets tests set
 * them up while other threads send requests.
 */
#include "support/FakeNetworkClient.h"

#include "core/network/AsyncNetworkRequest.h"

#include <QMutexLocker>

namespace Corvane::Test {

NetworkResult FakeNetworkClient::answer(const QByteArray &body, int status)
{
    NetworkResult result;
    result.success = true;
    result.data = body;
    result.statusCode = status;
    result.httpStatus = status;
    return result;
}

NetworkResult FakeNetworkClient::failure(const QString &error, int status)
{
    NetworkResult result;
    result.success = false;
    // The text goes into both error fields, and the status into both status fields, so code under
    // test may read either.
    result.error = error;
    result.errorMessage = error;
    result.statusCode = status;
    result.httpStatus = status;
    return result;
}

void FakeNetworkClient::script(const QList<NetworkResult> &results)
{
    QMutexLocker locker(&m_mutex);
    // Replaces whatever was left of the previous script; the call log stays.
    m_script = results;
}

void FakeNetworkClient::onRequest(const std::function<void()> &hook)
{
    QMutexLocker locker(&m_mutex);
    m_hook = hook;
}

QList<FakeNetworkClient::Call> FakeNetworkClient::calls() const
{
    QMutexLocker locker(&m_mutex);
    return m_calls;
}

void FakeNetworkClient::clearCalls()
{
    QMutexLocker locker(&m_mutex);
    m_calls.clear();
}

NetworkResult FakeNetworkClient::get(const QUrl &url, ResourceType type, const RetryPolicy &policy,
                                     const RunStop &)
{
    std::function<void()> hook;
    NetworkResult result = failure(QStringLiteral("nothing scripted"));
    {
        QMutexLocker locker(&m_mutex);
        m_calls.append({url, type, policy});
        // The last result is never removed: a script of A and B answers A, B, B and so on.
        if (!m_script.isEmpty())
            result = m_script.size() > 1 ? m_script.takeFirst() : m_script.first();
        hook = m_hook;
    }
    // Called on a copy and after the lock is released, because the mutex is not recursive and a
    // hook may call script() or calls(). This request's result is already chosen, so a new script
    // applies from the next one.
    if (hook)
        hook();
    // Overwrites what the scripted result held, so that each answer names the request it belongs
    // to.
    result.url = url.toString();
    result.resourceType = int(type);
    return result;
}

NetworkResult FakeNetworkClient::get(const QUrl &url, const RetryPolicy &policy,
                                     const RunStop &stop)
{
    return get(url, ResourceType::Generic, policy, stop);
}

NetworkResult FakeNetworkClient::post(const QUrl &url, const QByteArray &, ResourceType type,
                                      const RetryPolicy &policy, const RunStop &stop)
{
    return get(url, type, policy, stop);
}

NetworkResult FakeNetworkClient::post(const QUrl &url, const QByteArray &body,
                                      const RetryPolicy &policy, const RunStop &stop)
{
    return post(url, body, ResourceType::Generic, policy, stop);
}

AsyncNetworkRequest *FakeNetworkClient::getAsync(const QUrl &url, ResourceType type,
                                                 const RetryPolicy &policy)
{
    // The scripted answer is had at once: no stop is asked.
    return AsyncNetworkRequest::makeCompletedRequest(get(url, type, policy, RunStop::make()));
}

AsyncNetworkRequest *FakeNetworkClient::postAsync(const QUrl &url, const QByteArray &,
                                                  ResourceType type, const RetryPolicy &policy)
{
    return getAsync(url, type, policy);
}

NetworkRuntimeStats FakeNetworkClient::runtimeStats() const
{
    return NetworkRuntimeStats();
}

QString FakeNetworkClient::runtimeStatsText() const
{
    return QString();
}

} // namespace Corvane::Test
