/*
 * Guards a set of component ids with one mutex, which commit holds across the manager's whole file
 * commit, so parts, note and clear wait until a commit in progress has ended.
 */
#include "services/export/PoolCommitRecord.h"

#include "services/export/TempFileManager.h"

#include <QMutexLocker>

namespace Corvane {

bool PoolCommitRecord::commit(TempFileManager &manager, const QList<CommitEntry> &entries,
                              quint64 generation, const QString &componentId)
{
    QMutexLocker locker(&m_mutex);
    if (!manager.commitAll(entries, generation))
        return false;
    // An id already present stays once in the set.
    m_parts.insert(componentId);
    return true;
}

void PoolCommitRecord::note(const QString &componentId)
{
    QMutexLocker locker(&m_mutex);
    m_parts.insert(componentId);
}

QSet<QString> PoolCommitRecord::parts() const
{
    QMutexLocker locker(&m_mutex);
    return m_parts;
}

void PoolCommitRecord::clear()
{
    QMutexLocker locker(&m_mutex);
    m_parts.clear();
}

} // namespace Corvane
