/*
 * Touches a list of open descriptors at an interval, from one background thread. add() and
 * remove() change the list under m_mutex, and start or join the thread under m_control, which is
 * taken first. run() lets go of m_mutex only while it waits, so a descriptor joins or leaves the
 * list between two rounds of touches.
 */
#include "services/export/commit/CommitLockRefresher.h"

#include "services/export/commit/CommitLock.h"

#include <QtGlobal>

#include <algorithm>
#include <chrono>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace Corvane {

CommitLockRefresher &CommitLockRefresher::instance()
{
    static CommitLockRefresher refresher;
    return refresher;
}

void CommitLockRefresher::stopForProcess()
{
    instance().stop();
}

CommitLockRefresher::~CommitLockRefresher()
{
    stop();
}

void CommitLockRefresher::add(int fd)
{
    std::lock_guard<std::mutex> control(m_control);
    {
        std::lock_guard<std::mutex> locker(m_mutex);
        m_fds.push_back(fd);
        m_stopping = false;
    }
    // A joined thread is not joinable, so this also starts a new one after a stop.
    if (!m_thread.joinable())
        m_thread = std::thread([this] { run(); });
}

void CommitLockRefresher::remove(int fd)
{
    std::lock_guard<std::mutex> control(m_control);
    bool last = false;
    {
        std::lock_guard<std::mutex> locker(m_mutex);
        m_fds.erase(std::remove(m_fds.begin(), m_fds.end(), fd), m_fds.end());
        last = m_fds.empty();
        if (last)
            m_stopping = true;
    }
    if (!last)
        return;
    // m_mutex is free by now: run() needs it to wake and leave, so a join with it held would never
    // return.
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void CommitLockRefresher::stop()
{
    std::lock_guard<std::mutex> control(m_control);
    {
        std::lock_guard<std::mutex> locker(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void CommitLockRefresher::run()
{
    std::unique_lock<std::mutex> locker(m_mutex);
    while (!m_stopping) {
        const auto interval = std::chrono::milliseconds(CommitLock::refreshIntervalMs());
        // True means m_stopping is set; a timeout gives false and goes on to the touches.
        if (m_wake.wait_for(locker, interval, [this] { return m_stopping; }))
            break;
#ifdef Q_OS_UNIX
        // Now, as the file system's clock tells it (on a network file system, the server's).
        for (const int fd : m_fds)
            ::futimens(fd, nullptr);
#endif
    }
}

} // namespace Corvane
