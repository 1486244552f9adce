/*
 * Moves CAD requests and parsing off the service's thread and brings the outcome back to it. Both
 * ways in, a network fetch or data already at hand, start a task under a watcher owned by the
 * service and end in the service's applyCadParseResult, with the token under which the work began.
 * Fetches use a pool of their own, which the remaining methods size, empty and wait on; parsing of
 * handed-in data uses Qt's global pool.
 */
#include "services/component/ComponentCadFetchCoordinator.h"

#include "services/component/CadDataParser.h"
#include "services/component/CadResponseParser.h"
#include "services/component/ComponentService.h"

#include <QDebug>
#include <QFutureWatcher>
#include <QThreadPool>
#include <QtConcurrent>

namespace Corvane {

QThreadPool *ComponentCadFetchCoordinator::fetchPool()
{
    // Built on the first call and shared by the whole process from then on.
    static QThreadPool pool;
    return &pool;
}

void ComponentCadFetchCoordinator::dropQueuedFetches()
{
    // Removes tasks not yet started; running ones go on, so a full stop also needs
    // waitForRunningFetches.
    fetchPool()->clear();
}

bool ComponentCadFetchCoordinator::waitForRunningFetches(int milliseconds)
{
    // False means that the time ran out with tasks still running.
    return fetchPool()->waitForDone(milliseconds);
}

void ComponentCadFetchCoordinator::setPoolSize(int threads)
{
    if (threads > 0 && fetchPool()->maxThreadCount() != threads)
        fetchPool()->setMaxThreadCount(threads);
}

void ComponentCadFetchCoordinator::startNetworkFetch(ComponentService &service,
                                                     const QString &componentId, quint64 token)
{
    ComponentService *owner = &service;
    auto *watcher = new QFutureWatcher<CadFetchTaskResult>(owner);
    // Connected before setFuture, so that even a task that ends at once is noticed. With the
    // service as context, the lambda runs on its thread and is dropped if the service is
    // destroyed.
    QObject::connect(watcher, &QFutureWatcher<CadFetchTaskResult>::finished, owner,
                     [owner, watcher, token] {
                         const CadFetchTaskResult result = watcher->result();
                         watcher->deleteLater();
                         owner->applyCadParseResult(result, token);
                     });
    const QString id = componentId;
    // A fetch of a run's batch waits as the run's stop says.
    const RunStop stop = service.batchStop();
    // The task holds copies only and never touches the service, which may be gone before the
    // request ends.
    watcher->setFuture(QtConcurrent::run(
        fetchPool(), [id, stop] { return CadResponseParser(id, nullptr, stop); }));
}

void ComponentCadFetchCoordinator::handleDataFetched(ComponentService &service,
                                                     const QString &componentId,
                                                     const QJsonObject &data)
{
    const quint64 token = service.entryToken(componentId.toUpper());
    // Zero stands for no open request, so there is nothing to apply the data to.
    if (token == 0) {
        qDebug() << "handleCadDataFetched: No FetchingComponent for" << componentId
                 << ", discarding stale callback";
        return;
    }
    ComponentService *owner = &service;
    auto *watcher = new QFutureWatcher<CadParseResult>(owner);
    QObject::connect(watcher, &QFutureWatcher<CadParseResult>::finished, owner,
                     [owner, watcher, token] {
                         const CadParseResult parsed = watcher->result();
                         watcher->deleteLater();
                         CadFetchTaskResult result;
                         result.componentId = parsed.componentId;
                         result.cadData = parsed.cadData;
                         result.data = parsed.data;
                         result.errorMessage = parsed.errorMessage;
                         result.success = parsed.success;
                         owner->applyCadParseResult(result, token);
                     });
    const QString id = componentId;
    watcher->setFuture(QtConcurrent::run(QThreadPool::globalInstance(),
                                         [id, data] { return CadDataParser(id, data); }));
}

} // namespace Corvane
