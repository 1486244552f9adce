#pragma once

#include <QJsonObject>
#include <QString>
#include <QtGlobal>

class QThreadPool;

namespace Corvane {

class ComponentService;

// The network step of a part's request: the blocking components request and its parse run as
// one task on the CAD fetch pool, and the outcome comes back to the service's thread through a
// future watcher. Also parses component data handed in by the EasyEDA API object.
//
// The CAD fetch pool is the process's pool for these blocking requests, kept apart from Qt's
// global pool (whose size is the number of cores) so that the fetch cap, not the machine,
// limits how many requests run, and so that cache loads and metadata saves never wait behind
// network exchanges. Its size is the fetch cap (10, or 5 with weak-network support).
class ComponentCadFetchCoordinator
{
public:
    static void startNetworkFetch(ComponentService &service, const QString &componentId,
                                  quint64 token);
    static void handleDataFetched(ComponentService &service, const QString &componentId,
                                  const QJsonObject &data);

    static QThreadPool *fetchPool();
    // For the end of the process, once every component service is gone: drops the fetches
    // still queued, so that none starts a request after the process's network has closed.
    // Fetches already running end when it closes (their requests fail).
    static void dropQueuedFetches();
    // Waits up to `milliseconds` (-1: without a limit) for the running fetches to end.
    static bool waitForRunningFetches(int milliseconds);
    static void setPoolSize(int threads);
};

} // namespace Corvane
