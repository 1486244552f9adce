/*
 * Blocks a commit at a checkpoint on a semaphore that the test releases.
 */
#include "support/HeldCommit.h"

#include "services/export/TempFileManager.h"
#include "services/export/commit/CommitCheckpoints.h"

#include <QThread>

#include <thread>

namespace Corvane::Test {

HeldCommit::HeldCommit(const QString &point)
{
    CommitCheckpoints::setForTesting([this, point](const QString &reached) {
        // The exchange admits only the first arrival; later ones pass. The wait gives up after two
        // minutes, and m_released is set then too.
        if (reached == point && !m_held.exchange(true)) {
            m_gate.tryAcquire(1, 120000);
            m_released = true;
        }
    });
}

HeldCommit::~HeldCommit()
{
    m_gate.release(1);
    CommitCheckpoints::setForTesting({});
}

void HeldCommit::releaseDuring(const std::function<void()> &action)
{
    std::thread releaser([this] {
        QThread::msleep(100);
        m_gate.release(1);
    });
    action();
    releaser.join();
}

} // namespace Corvane::Test
