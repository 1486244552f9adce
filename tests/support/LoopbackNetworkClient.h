#pragma once

#include "core/network/NetworkClient.h"

#include <QUrl>

namespace Corvane::Test {

// The real network client, for code that builds its addresses from the service host table.
//
// With the host table pointed at the loopback names (LoopbackHttpsServer::loopbackHosts), such
// code asks for "https://localhost/..." on the default port. This client sends every request
// for a loopback name without an explicit port to the test server's port instead, and is
// otherwise the unchanged NetworkClient: queues, caps, retries, allow-lists and TLS included.
// Install it with NetworkClient::setInstanceForTesting.
class LoopbackNetworkClient : public NetworkClient
{
public:
    explicit LoopbackNetworkClient(quint16 port);

    NetworkResult get(const QUrl &url, ResourceType type, const RetryPolicy &policy) override;
    NetworkResult get(const QUrl &url, const RetryPolicy &policy) override;
    NetworkResult post(const QUrl &url, const QByteArray &body, ResourceType type,
                       const RetryPolicy &policy) override;
    NetworkResult post(const QUrl &url, const QByteArray &body, const RetryPolicy &policy) override;
    AsyncNetworkRequest *getAsync(const QUrl &url, ResourceType type,
                                  const RetryPolicy &policy) override;
    AsyncNetworkRequest *postAsync(const QUrl &url, const QByteArray &body, ResourceType type,
                                   const RetryPolicy &policy) override;

    // The address the request really goes to.
    QUrl mapped(const QUrl &url) const;

private:
    quint16 m_port;
};

} // namespace Corvane::Test
