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
    // Takes the part number out of the queue and the in-flight set; true when it was in flight,
    // so that its place in the window is free again.
    bool cancel(const QString &componentId);
    // Takes the part number out of the in-flight set; true when it was there.
    bool markFinished(const QString &componentId);
    bool isInFlight(const QString &componentId) const { return inFlightIds.contains(componentId); }
    bool hasInFlight() const { return !inFlightIds.isEmpty(); }
    // How many places of the window are taken. The set is the only count: an outcome, a
    // cancellation or a removal frees exactly the place its part number held, once.
    int inFlight() const { return int(inFlightIds.size()); }
    bool isEmpty() const { return queue.isEmpty(); }
    // Forgets everything (the list was cleared).
    void clear();

    QStringList queue;
    QSet<QString> inFlightIds;
};

} // namespace Corvane
