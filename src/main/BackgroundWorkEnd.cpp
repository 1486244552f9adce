#include "main/BackgroundWorkEnd.h"

#include "core/ProcessThreads.h"
#include "core/logging/Logger.h"
#include "core/network/NetworkClient.h"
#include "services/component/ComponentCadFetchCoordinator.h"
#include "services/export/commit/CommitLockRefresher.h"
#include "utils/UnshownText.h"

#include <QThreadPool>

#include <cstdio>

namespace Corvane {

void endBackgroundWork()
{
    endWorkerThreads();
    endLogging();
    waitForStoppedThreads();
}

void endWorkerThreads()
{
    ComponentCadFetchCoordinator::dropQueuedFetches();
    NetworkClient::closeForProcess();
    // A fetch that was blocked on a request has its cancelled result by now, and a new request
    // fails at once: the wait ends without a bound.
    ComponentCadFetchCoordinator::waitForRunningFetches(-1);
    // Qt deletes its global pool with the application object; while that exists the pool does.
    if (QThreadPool *pool = QThreadPool::globalInstance())
        pool->waitForDone();
    // Nothing of ours takes or releases a lock any more: the refresh of a lock still held
    // ends with the process's other threads.
    CommitLockRefresher::stopForProcess();
}

void endLogging()
{
    Logger::restoreQtMessageHandler();
    Logger *logger = Logger::instance();
    logger->flushAll();
    logger->closeAll();
}

void waitForStoppedThreads(int timeoutMs)
{
    QStringList left;
    if (ProcessThreads::waitForDepartures(timeoutMs, &left))
        return;
    // The logger is closed by now.
    std::fprintf(stderr, CORVANE_FOR_LOG("Threads still running at exit: %s\n"),
                 qPrintable(left.join(QStringLiteral(", "))));
}

} // namespace Corvane
