#include "services/export/commit/CommitOwnership.h"

#include "core/i18n/WriterMessages.h"
#include "services/export/commit/CommitLock.h"

#include <QDebug>
#include <QString>

#include <algorithm>

namespace Corvane {

namespace {

// The innermost object of this thread; each one leads to the one it was made inside.
thread_local CommitOwnership *innermost = nullptr;

} // namespace

CommitOwnership::CommitOwnership(std::initializer_list<const CommitLock *> locks)
    : m_locks(locks)
    , m_outer(innermost)
{
    innermost = this;
}

CommitOwnership::~CommitOwnership()
{
    innermost = m_outer;
}

void CommitOwnership::add(const CommitLock *lock)
{
    m_locks.append(lock);
}

bool CommitOwnership::holds() const
{
    if (m_lost)
        return false;
    // A lock its holder let go of covers nothing any more; one taken over is lost for good.
    m_lost = std::any_of(m_locks.cbegin(), m_locks.cend(), [](const CommitLock *lock) {
        return lock != nullptr && lock->isLocked() && !lock->isStillOwn();
    });
    if (m_lost)
        qInfo() << "CommitOwnership: A lock of this run was taken over by another run; this run "
                   "changes nothing more that it covered";
    return !m_lost;
}

bool CommitOwnership::check()
{
    for (const CommitOwnership *each = innermost; each != nullptr; each = each->m_outer) {
        if (!each->holds())
            return false;
    }
    return true;
}

QString CommitOwnership::refusal()
{
    return CommitMessages::text(
        QT_TRANSLATE_NOOP("CommitMessages", "另一个运行接管了本次运行的锁，以及它所更改的内容"));
}

} // namespace Corvane
