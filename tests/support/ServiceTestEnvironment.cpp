// Included by name from its own folder, so that benchmark programs can compile this file into
// themselves.
#include "ServiceTestEnvironment.h"

#include "core/network/NetworkClient.h"
#include "core/network/UrlPolicy.h"
#include "services/cache/ComponentCacheService.h"
#include "services/component/ComponentCadFetchCoordinator.h"

#include <QThreadPool>

namespace Corvane::Test {

ServiceTestEnvironment::ServiceTestEnvironment() = default;

ServiceTestEnvironment::~ServiceTestEnvironment()
{
    if (m_client)
        endTest();
    UrlPolicy::resetServiceHosts();
}

bool ServiceTestEnvironment::start(QString *error)
{
    if (!LoopbackHttpsServer::trustTestCa(error) || !m_server.start(error))
        return false;
    ServiceHosts hosts = LoopbackHttpsServer::loopbackHosts();
    hosts.port = m_server.port();
    UrlPolicy::setServiceHostsForTesting(hosts);
    m_cache = ComponentCacheService::instance();
    return true;
}

bool ServiceTestEnvironment::beginTest(QString *error)
{
    m_server.reset();
    m_client = std::make_unique<NetworkClient>();
    NetworkClient::setInstanceForTesting(m_client.get());
    m_cacheDir = std::make_unique<QTemporaryDir>();
    return m_cache->setCacheDirectory(m_cacheDir->path(), false, error);
}

void ServiceTestEnvironment::endTest()
{
    if (!m_client)
        return;
    // The cancelled requests wake the fetches blocked on them; a fetch that goes on to a next
    // request has that one cancelled on the next round. Every task that may still use the
    // client ends before it goes, however long a busy machine takes.
    for (;;) {
        m_client->cancelAll();
        if (ComponentCadFetchCoordinator::fetchPool()->waitForDone(200) &&
            QThreadPool::globalInstance()->waitForDone(200))
            break;
    }
    NetworkClient::setInstanceForTesting(nullptr);
    m_client.reset();
}

QString ServiceTestEnvironment::origin() const
{
    return QStringLiteral("https://%1:%2")
        .arg(LoopbackHttpsServer::primaryHost())
        .arg(m_server.port());
}

} // namespace Corvane::Test
