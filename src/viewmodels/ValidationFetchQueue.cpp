/*
 * Moves part numbers from a waiting list into an in-flight set and, once finished or cancelled,
 * out of it. The methods keep a part number in at most one of the two. No limit is checked here:
 * the caller compares inFlight() with its window size before it dequeues.
 */
#include "viewmodels/ValidationFetchQueue.h"

namespace Corvane {

bool ValidationFetchQueue::enqueue(const QString &componentId)
{
    if (componentId.isEmpty() || queue.contains(componentId) || inFlightIds.contains(componentId))
        return false;
    queue.append(componentId);
    return true;
}

QString ValidationFetchQueue::dequeue()
{
    if (queue.isEmpty())
        return QString();
    const QString componentId = queue.takeFirst();
    inFlightIds.insert(componentId);
    return componentId;
}

bool ValidationFetchQueue::cancel(const QString &componentId)
{
    queue.removeAll(componentId);
    // One that was only waiting gives false, since it held no place in the window.
    return inFlightIds.remove(componentId);
}

bool ValidationFetchQueue::markFinished(const QString &componentId)
{
    return inFlightIds.remove(componentId);
}

void ValidationFetchQueue::clear()
{
    queue.clear();
    inFlightIds.clear();
}

} // namespace Corvane
