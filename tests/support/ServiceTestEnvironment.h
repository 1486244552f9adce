#pragma once

#include "LoopbackHttpsServer.h"

#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace Corvane {
class ComponentCacheService;
class NetworkClient;
} // namespace Corvane

namespace Corvane::Test {

// What the component service's tests and benchmark run against: a loopback HTTPS server that
// stands in for every EasyEDA and catalogue host (the host table points at it, port included),
// the real network client installed as the process's client, and a fresh folder for the
// process's component cache.
class ServiceTestEnvironment
{
public:
    ServiceTestEnvironment();
    // Puts the real host table back and uninstalls the client.
    ~ServiceTestEnvironment();
    ServiceTestEnvironment(const ServiceTestEnvironment &) = delete;
    ServiceTestEnvironment &operator=(const ServiceTestEnvironment &) = delete;

    // Once per program: trusts the test authority, starts the server, points the hosts at it.
    bool start(QString *error);
    // Before each test: forgets the server's scripts and counters, installs a new network
    // client and gives the component cache a new empty folder.
    bool beginTest(QString *error);
    // After each test: cancels whatever still waits on the server and lets the background work
    // of the request road and the cache finish.
    void endTest();

    LoopbackHttpsServer &server() { return m_server; }
    ComponentCacheService *cache() const { return m_cache; }
    // "https://<primary loopback host>:<port>", for addresses the server must answer under their
    // real paths.
    QString origin() const;

private:
    LoopbackHttpsServer m_server;
    std::unique_ptr<NetworkClient> m_client;
    std::unique_ptr<QTemporaryDir> m_cacheDir;
    ComponentCacheService *m_cache = nullptr;
};

} // namespace Corvane::Test
