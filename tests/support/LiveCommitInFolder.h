#pragma once

#include <QMutex>
#include <QSemaphore>
#include <QString>

#include <atomic>
#include <memory>
#include <thread>

namespace Corvane {
class TempFileManager;
} // namespace Corvane

namespace Corvane::Test {

// Another run's commit into an output folder that has not ended, as a run stopped mid-commit
// leaves it: one file, committed on a thread of its own, held once its journal and its lock lie
// in the folder until the test lets it go. Counts the waits for a live commit meanwhile. The
// destructor lets it go, joins its thread and clears the commit checkpoints.
class LiveCommitInFolder
{
public:
    // Commits `content` as `fileName` into `outputRoot`.
    LiveCommitInFolder(const QString &outputRoot, const QString &fileName,
                       const QByteArray &content);
    ~LiveCommitInFolder();
    LiveCommitInFolder(const LiveCommitInFolder &) = delete;
    LiveCommitInFolder &operator=(const LiveCommitInFolder &) = delete;

    // Whether the commit was held within `ms`.
    bool waitUntilHeld(int ms = 120000);
    // Whether the commit is held now.
    bool isHeld() const { return m_holding; }
    // How many waits for another run's live commit have begun since it was made.
    int waits() const { return m_waits; }
    // Lets the commit go on and waits for its end; whether it committed.
    bool finish();
    QString finalPath() const { return m_finalPath; }

private:
    QString m_finalPath;
    std::unique_ptr<TempFileManager> m_manager;
    std::thread m_thread;
    std::thread::id m_threadId;
    bool m_running = false; // guarded by m_mutex, with m_threadId
    mutable QMutex m_mutex;
    QSemaphore m_held;
    QSemaphore m_letGo;
    std::atomic<bool> m_holding{false};
    std::atomic<int> m_waits{0};
    std::atomic<bool> m_committed{false};
};

} // namespace Corvane::Test
