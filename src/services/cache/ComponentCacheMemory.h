#pragma once

#include <QByteArray>
#include <QCache>
#include <QJsonObject>
#include <QMutex>
#include <QString>

namespace Corvane {

// The component cache's bounded in-memory index: JSON bytes keyed by "<PART>:<kind>", evicted
// least-recently-inserted first once the total byte cost would pass the maximum.
//
// It is only ever filled, tested and cleared; no operation hands a stored value back. Its one
// visible output is the total cost, which the cache reports to the user interface. Every
// operation takes the index's own mutex, which is a leaf lock: nothing else is locked while
// it is held. Safe on any thread.
class ComponentCacheMemory
{
public:
    explicit ComponentCacheMemory(qint64 maxCost);

    ComponentCacheMemory(const ComponentCacheMemory &) = delete;
    ComponentCacheMemory &operator=(const ComponentCacheMemory &) = delete;

    // Stores a copy of the bytes with their size as cost and returns the total cost
    // afterwards. A value larger than the maximum cost is not kept, and an older value under
    // the same key is dropped.
    qint64 put(const QString &key, const QByteArray &bytes);
    bool contains(const QString &key) const;
    void clear();
    qint64 totalCost() const;

    // The compact JSON of a part's merged metadata under its "metadata" key.
    qint64 putMetadata(const QString &id, const QJsonObject &metadata);
    bool containsMetadata(const QString &id) const;

    // "C2040:metadata" for c2040.
    static QString metadataKey(const QString &id);

private:
    mutable QMutex m_mutex;
    QCache<QString, QByteArray> m_cache;
};

} // namespace Corvane
