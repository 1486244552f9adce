#pragma once

#include <QMutex>
#include <QSet>
#include <QString>

namespace Corvane {

// Which part numbers the component cache no longer accepts writes for: every number while the
// all-invalidated flag is up (after the whole cache was cleared), or single numbers in the set.
// Together with the cache generation it decides whether a write still belongs to the current
// cache. Its mutex is a leaf lock. Safe on any thread.
class CacheInvalidation
{
public:
    CacheInvalidation() = default;
    CacheInvalidation(const CacheInvalidation &) = delete;
    CacheInvalidation &operator=(const CacheInvalidation &) = delete;

    void invalidateAll();
    // Lowers the all-invalidated flag; single numbers stay invalidated.
    void clearInvalidateAll();
    // Marks one number as invalidated. The program itself invalidates only through
    // invalidateAll; this exists for tools and tests that need a single stale number.
    void invalidate(const QString &id);
    // Takes one number out of the set; the all-invalidated flag is not touched.
    void revalidate(const QString &id);
    bool isInvalidated(const QString &id) const;
    // Empties the set and lowers the flag.
    void reset();

private:
    mutable QMutex m_mutex;
    QSet<QString> m_ids; // upper-case part numbers
    bool m_allInvalidated = false;
};

// Whether a write still belongs to the current cache: generation 0 (unchecked) always does;
// any other generation must equal the current one, and the part must not be invalidated.
bool isCacheWriteCurrent(quint64 current, quint64 writeGeneration,
                         const CacheInvalidation &invalidation, const QString &id);

} // namespace Corvane
