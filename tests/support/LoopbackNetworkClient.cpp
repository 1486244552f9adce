// Included by name from its own folder, so that benchmark programs can compile this file into
// themselves.
#include "LoopbackNetworkClient.h"

#include <QHostAddress>

namespace Corvane::Test {

LoopbackNetworkClient::LoopbackNetworkClient(quint16 port)
    : m_port(port)
{}

QUrl LoopbackNetworkClient::mapped(const QUrl &url) const
{
    // QUrl::port() is -1 when the address names no port. An explicit port wins, so addresses from
    // LoopbackHttpsServer::url pass unchanged.
    if (url.port() != -1)
        return url;
    const QString host = url.host();
    // QHostAddress parses literals only and resolves nothing, so it is null for any host name;
    // "localhost" therefore needs its own comparison below.
    const QHostAddress address(host);
    if (host != QLatin1String("localhost") && !(!address.isNull() && address.isLoopback()))
        return url;
    QUrl target = url;
    target.setPort(m_port);
    return target;
}

NetworkResult LoopbackNetworkClient::get(const QUrl &url, ResourceType type,
                                         const RetryPolicy &policy)
{
    // The qualified call runs the base implementation directly; an unqualified one would dispatch
    // back to this override and recurse without end. The other overrides do the same.
    return NetworkClient::get(mapped(url), type, policy);
}

NetworkResult LoopbackNetworkClient::get(const QUrl &url, const RetryPolicy &policy)
{
    return NetworkClient::get(mapped(url), policy);
}

NetworkResult LoopbackNetworkClient::post(const QUrl &url, const QByteArray &body,
                                          ResourceType type, const RetryPolicy &policy)
{
    return NetworkClient::post(mapped(url), body, type, policy);
}

NetworkResult LoopbackNetworkClient::post(const QUrl &url, const QByteArray &body,
                                          const RetryPolicy &policy)
{
    return NetworkClient::post(mapped(url), body, policy);
}

AsyncNetworkRequest *LoopbackNetworkClient::getAsync(const QUrl &url, ResourceType type,
                                                     const RetryPolicy &policy)
{
    return NetworkClient::getAsync(mapped(url), type, policy);
}

AsyncNetworkRequest *LoopbackNetworkClient::postAsync(const QUrl &url, const QByteArray &body,
                                                      ResourceType type, const RetryPolicy &policy)
{
    return NetworkClient::postAsync(mapped(url), body, type, policy);
}

} // namespace Corvane::Test
