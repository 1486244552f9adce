#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

namespace Corvane {

// The validation fetch window of the component list: part numbers waiting for a place, oldest
// first, and those whose fetch the window started and whose outcome has not arrived.
class ValidationFetchQueue
{
public:
    // Refuses (false) an empty part number and one already queued or in flight.
    bool enqueue(const QString &componentId);
    // The oldest queued part number, now in flight; empty when nothing waits.
    QString dequeue();
    // Takes the part number out of the queue and the in-flight set.
    void cancel(const QString &componentId);
    void markFinished(const QString &componentId);
    bool isInFlight(const QString &componentId) const { return inFlightIds.contains(componentId); }
    bool hasInFlight() const { return !inFlightIds.isEmpty(); }
    bool isEmpty() const { return queue.isEmpty(); }
    // Forgets everything, in-flight count included (the list was cleared).
    void clear();

    QStringList queue;
    QSet<QString> inFlightIds;
    int inFlightCount = 0;
};

} // namespace Corvane
