#pragma once

#include "model/ComponentData.h"

#include <QMap>
#include <QMutex>
#include <QString>

namespace Corvane {

// The last complete record of each part that ComponentService produced or updated, keyed by
// part number exactly as given (callers pass it upper-cased). What the export preload reads.
//
// Every operation holds the store's mutex for its whole run, so the store may be used from any
// thread. Records are held by value; copies share their symbol, footprint and 3D-model objects,
// which are never written in place: a description edit gives the held record fresh symbol and
// footprint objects, so a copy handed out earlier (an export reading it on a worker thread)
// never sees them change.
class FetchedComponentStore
{
public:
    // Inserts the record or overwrites the whole held record.
    void store(const QString &componentId, const ComponentData &data);
    // Overwrites the held record and returns true; stores nothing and returns false when no
    // record is held.
    bool replace(const QString &componentId, const ComponentData &data);

    // Sets the description in the held record's symbol and footprint info. False when no
    // record is held. On success `updated`, when not null, receives the held record as it is
    // now, so that the caller can hand the same objects to other holders of the part.
    bool updateDescription(const QString &componentId, const QString &description,
                           ComponentData *updated = nullptr);

    // Erases the held record when it is not valid (ComponentData::isValid); a valid one stays.
    void removeUnlessValid(const QString &componentId);

    // A copy of the held record, or a default record when none is held.
    ComponentData value(const QString &componentId) const;
    bool contains(const QString &componentId) const;

    void clear();

private:
    mutable QMutex m_mutex;
    QMap<QString, ComponentData> m_data;
};

} // namespace Corvane
