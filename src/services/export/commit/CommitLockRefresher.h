#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace Corvane {

// Keeps the lock files that this process holds without advisory locks alive: every
// CommitLock::refreshIntervalMs() a small thread sets each one's modification time to now, which
// is what a reader of another process namespace, boot or host judges them by (CommitLock.h).
//
// The thread runs only while such a lock is held: the first lock starts it, and the release of
// the last one stops and joins it. The end of the program stops it too (endBackgroundWork), with
// any lock still held: such a lock is refreshed no more, and goes stale with the process.
class CommitLockRefresher
{
public:
    // The one of the process.
    static CommitLockRefresher &instance();
    // Stops the thread of the process's refresher, if it runs, and waits for it to end.
    static void stopForProcess();

    ~CommitLockRefresher();
    CommitLockRefresher(const CommitLockRefresher &) = delete;
    CommitLockRefresher &operator=(const CommitLockRefresher &) = delete;

    // Refreshes the lock file open at `fd` from now on.
    void add(int fd);
    // Refreshes the lock file open at `fd` no more; once this returns no refresh touches it, so
    // that the file may go and the descriptor be closed.
    void remove(int fd);
    // Stops the thread and waits for it; a lock added later starts it again.
    void stop();

private:
    CommitLockRefresher() = default;
    void run();

    // Serialises the start and the end of the thread.
    std::mutex m_control;
    // Guards what follows; held while the files are touched, so that remove() waits for a
    // touch under way.
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::vector<int> m_fds;
    bool m_stopping = false;
    std::thread m_thread;
};

} // namespace Corvane
