/*
 * Keeps JSON bytes in a QCache behind one mutex. The metadata methods only build the key and the
 * bytes, then go through the general ones, which do the locking. The mutex is not recursive, so a
 * method that holds it must not call another that locks.
 */
#include "services/cache/ComponentCacheMemory.h"

#include <QJsonDocument>
#include <QMutexLocker>

namespace Corvane {

ComponentCacheMemory::ComponentCacheMemory(qint64 maxCost)
    : m_cache(maxCost)
{}

qint64 ComponentCacheMemory::put(const QString &key, const QByteArray &bytes)
{
    QMutexLocker locker(&m_mutex);
    // QCache takes ownership and deletes the copy itself when the cost is too high.
    m_cache.insert(key, new QByteArray(bytes), bytes.size());
    // Read under the same lock as the insert, so no other thread's change slips in between.
    return m_cache.totalCost();
}

bool ComponentCacheMemory::contains(const QString &key) const
{
    QMutexLocker locker(&m_mutex);
    return m_cache.contains(key);
}

void ComponentCacheMemory::clear()
{
    QMutexLocker locker(&m_mutex);
    m_cache.clear();
}

qint64 ComponentCacheMemory::totalCost() const
{
    QMutexLocker locker(&m_mutex);
    return m_cache.totalCost();
}

qint64 ComponentCacheMemory::putMetadata(const QString &id, const QJsonObject &metadata)
{
    // The cost is the compact text's length: {"a":1} counts 7.
    return put(metadataKey(id), QJsonDocument(metadata).toJson(QJsonDocument::Compact));
}

bool ComponentCacheMemory::containsMetadata(const QString &id) const
{
    return contains(metadataKey(id));
}

QString ComponentCacheMemory::metadataKey(const QString &id)
{
    return id.toUpper() + QStringLiteral(":metadata");
}

} // namespace Corvane
