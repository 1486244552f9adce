#pragma once

#include <QSemaphore>

namespace Corvane::Test {

// Keeps every thread of the global pool busy until release(), so that work queued meanwhile
// waits its turn. Does not go before its own tasks have returned.
class PoolBlocker
{
public:
    PoolBlocker();
    ~PoolBlocker();
    PoolBlocker(const PoolBlocker &) = delete;
    PoolBlocker &operator=(const PoolBlocker &) = delete;
    void release();

private:
    int m_count;
    bool m_released = false;
    QSemaphore m_started;
    QSemaphore m_gate;
    QSemaphore m_finished;
};

} // namespace Corvane::Test
