/*
 * Keeps one flag and a set of upper-cased part numbers under a single mutex, and judges from them
 * and two generation numbers whether a cache write is still wanted.
 */
#include "services/cache/CacheInvalidation.h"

#include <QMutexLocker>

namespace Corvane {

void CacheInvalidation::invalidateAll()
{
    QMutexLocker locker(&m_mutex);
    m_allInvalidated = true;
}

void CacheInvalidation::clearInvalidateAll()
{
    QMutexLocker locker(&m_mutex);
    m_allInvalidated = false;
}

void CacheInvalidation::invalidate(const QString &id)
{
    QMutexLocker locker(&m_mutex);
    m_ids.insert(id.toUpper());
}

void CacheInvalidation::revalidate(const QString &id)
{
    QMutexLocker locker(&m_mutex);
    m_ids.remove(id.toUpper());
}

bool CacheInvalidation::isInvalidated(const QString &id) const
{
    QMutexLocker locker(&m_mutex);
    return m_allInvalidated || m_ids.contains(id.toUpper());
}

void CacheInvalidation::reset()
{
    QMutexLocker locker(&m_mutex);
    m_ids.clear();
    m_allInvalidated = false;
}

bool isCacheWriteCurrent(quint64 current, quint64 writeGeneration,
                         const CacheInvalidation &invalidation, const QString &id)
{
    // Returns before the invalidation is asked, so an unchecked write passes even while the flag
    // is up.
    if (writeGeneration == 0)
        return true;
    // With current 5, a write of generation 4 fails on the comparison alone.
    return writeGeneration == current && !invalidation.isInvalidated(id);
}

} // namespace Corvane
