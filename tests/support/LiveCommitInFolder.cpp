/*
 * Stages one file, then commits it on a separate thread that a checkpoint handler stops at
 * "manifest-written". Two semaphores carry the exchange: m_held tells the test that the commit has
 * stopped, m_letGo lets it continue. The handler is set before the thread starts, so the
 * checkpoint cannot be missed.
 */
#include "support/LiveCommitInFolder.h"

#include "services/export/TempFileManager.h"
#include "services/export/commit/CommitCheckpoints.h"
#include "services/export/commit/CommitEntry.h"
#include "support/CommitFixture.h"

#include <QDir>
#include <QMutexLocker>

namespace Corvane::Test {

LiveCommitInFolder::LiveCommitInFolder(const QString &outputRoot, const QString &fileName,
                                       const QByteArray &content)
    : m_finalPath(QDir(outputRoot).filePath(fileName))
    , m_manager(std::make_unique<TempFileManager>())
{
    CommitCheckpoints::setForTesting([this](const QString &point) {
        bool ours = false;
        {
            // The handler is shared by the process, so the thread id singles out this object's
            // commit.
            QMutexLocker locker(&m_mutex);
            ours = m_running && std::this_thread::get_id() == m_threadId;
        }
        if (point == QLatin1String("manifest-written") && ours) {
            m_holding = true;
            m_held.release();
            m_letGo.tryAcquire(1, 120000);
            m_holding = false;
        } else if (point == QLatin1String("waiting-for-live-commit")) {
            ++m_waits;
        }
    });
    m_manager->setOutputPath(outputRoot);
    const CommitEntry entry{CommitFixture::stagedFile(*m_manager, fileName, content), m_finalPath,
                            false};
    // Without a staged file no thread starts; waitUntilHeld() and finish() then return false.
    if (entry.tempPath.isEmpty())
        return;
    m_thread = std::thread([this, entry] {
        {
            QMutexLocker locker(&m_mutex);
            m_threadId = std::this_thread::get_id();
            m_running = true;
        }
        m_committed = m_manager->commitAll({entry});
        // A later thread (a stage's) may be given the same id.
        QMutexLocker locker(&m_mutex);
        m_running = false;
    });
}

LiveCommitInFolder::~LiveCommitInFolder()
{
    finish();
    CommitCheckpoints::setForTesting({});
}

// Success uses up the permit, so this answers true once per hold.
bool LiveCommitInFolder::waitUntilHeld(int ms)
{
    return m_thread.joinable() && m_held.tryAcquire(1, ms);
}

bool LiveCommitInFolder::finish()
{
    if (m_thread.joinable()) {
        // Released before the hold is reached, the permit stays and the commit passes straight
        // through.
        m_letGo.release();
        m_thread.join();
    }
    return m_committed;
}

} // namespace Corvane::Test
