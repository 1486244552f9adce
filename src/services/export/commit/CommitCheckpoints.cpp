/*
 * One process-wide hook, replaced by setForTesting and copied by reach under the same mutex.
 */
#include "services/export/commit/CommitCheckpoints.h"

#include <QMutex>
#include <QMutexLocker>

namespace Corvane {

namespace {

QMutex checkpointMutex;
std::function<void(const QString &)> checkpointFunction;

} // namespace

void CommitCheckpoints::reach(const QString &point)
{
    std::function<void(const QString &)> function;
    {
        QMutexLocker locker(&checkpointMutex);
        function = checkpointFunction;
    }
    // Called after the lock is released, so a hook that blocks here stops neither other threads'
    // points nor setForTesting.
    if (function)
        function(point);
}

void CommitCheckpoints::setForTesting(const std::function<void(const QString &)> &function)
{
    QMutexLocker locker(&checkpointMutex);
    // A reach that already copied the old function may still call it after this returns.
    checkpointFunction = function;
}

} // namespace Corvane
