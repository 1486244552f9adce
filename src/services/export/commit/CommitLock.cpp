#include "services/export/commit/CommitLock.h"

#include <QLockFile>

namespace Corvane {

CommitLock::CommitLock(const QString &path)
    : m_path(path)
    , m_lock(std::make_unique<QLockFile>(path))
{
    m_lock->setStaleLockTime(0);
}

CommitLock::~CommitLock() = default;

bool CommitLock::tryLock(int timeoutMs)
{
    if (m_lock->tryLock(timeoutMs)) {
        m_error = Error::None;
        return true;
    }
    m_error = m_lock->error() == QLockFile::LockFailedError ? Error::Held : Error::Unwritable;
    return false;
}

void CommitLock::unlock()
{
    m_lock->unlock();
}

bool CommitLock::isLocked() const
{
    return m_lock->isLocked();
}

} // namespace Corvane
