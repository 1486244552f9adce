/*
 * Fills the global thread pool with tasks that wait at a semaphore; the constructor returns once
 * all of them are running.
 */
#include "support/PoolBlocker.h"

#include <QThreadPool>

namespace Corvane::Test {

PoolBlocker::PoolBlocker()
    : m_count(QThreadPool::globalInstance()->maxThreadCount())
{
    for (int i = 0; i < m_count; ++i) {
        QThreadPool::globalInstance()->start([this] {
            m_started.release();
            m_gate.acquire();
            m_finished.release();
        });
    }
    m_started.acquire(m_count);
}

PoolBlocker::~PoolBlocker()
{
    release();
    // The tasks use this object's semaphores, so it must outlive them.
    m_finished.acquire(m_count);
}

void PoolBlocker::release()
{
    if (!m_released)
        m_gate.release(m_count);
    m_released = true;
}

} // namespace Corvane::Test
