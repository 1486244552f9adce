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

void ValidationFetchQueue::cancel(const QString &componentId)
{
    queue.removeAll(componentId);
    inFlightIds.remove(componentId);
}

void ValidationFetchQueue::markFinished(const QString &componentId)
{
    inFlightIds.remove(componentId);
}

void ValidationFetchQueue::clear()
{
    queue.clear();
    inFlightIds.clear();
    inFlightCount = 0;
}

} // namespace Corvane
