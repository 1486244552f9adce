/*
 * Counts file opens in a folder through inotify. A reader thread and opens() both drain the same
 * descriptor through takeReports, under one mutex that also guards the counts.
 */
#include "support/FolderOpenWatch.h"

#include <QFile>
#include <QMutexLocker>

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace Corvane::Test {

FolderOpenWatch::FolderOpenWatch(const QString &folder)
{
    m_descriptor = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_descriptor < 0) {
        m_error = QStringLiteral("inotify_init1: %1").arg(QString::fromLocal8Bit(strerror(errno)));
        return;
    }
    // IN_ONLYDIR makes this fail for a path that is not a folder.
    if (inotify_add_watch(m_descriptor, QFile::encodeName(folder).constData(),
                          IN_OPEN | IN_ONLYDIR) < 0) {
        m_error = QStringLiteral("inotify_add_watch %1: %2")
                      .arg(folder, QString::fromLocal8Bit(strerror(errno)));
        ::close(m_descriptor);
        m_descriptor = -1;
        return;
    }
    m_reader = std::thread([this] {
        while (!m_stop.load()) {
            // The 20 ms limit lets the thread notice m_stop when no reports come.
            pollfd ready{m_descriptor, POLLIN, 0};
            if (::poll(&ready, 1, 20) > 0)
                takeReports();
        }
    });
}

FolderOpenWatch::~FolderOpenWatch()
{
    // The thread must have ended before the descriptor it polls is closed.
    m_stop.store(true);
    if (m_reader.joinable())
        m_reader.join();
    if (m_descriptor >= 0)
        ::close(m_descriptor);
}

void FolderOpenWatch::takeReports()
{
    alignas(inotify_event) char buffer[64 * 1024];
    QMutexLocker locker(&m_mutex);
    for (;;) {
        const ssize_t length = ::read(m_descriptor, buffer, sizeof buffer);
        // The descriptor does not block, so an empty queue ends the loop here.
        if (length <= 0)
            return;
        for (ssize_t at = 0; at < length;) {
            const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
            if ((event->mask & IN_Q_OVERFLOW) != 0)
                m_overflowed = true;
            // The folder's own opens (a listing) carry no name.
            if ((event->mask & IN_OPEN) != 0 && (event->mask & IN_ISDIR) == 0 && event->len > 0)
                ++m_opens[QFile::decodeName(event->name)];
            // Events vary in length: a 16-byte header with a 16-byte name field puts the next one
            // 32 bytes on.
            at += ssize_t(sizeof(inotify_event)) + event->len;
        }
    }
}

QHash<QString, int> FolderOpenWatch::opens(bool *complete)
{
    // Called before locking, since takeReports takes the same mutex.
    if (m_descriptor >= 0)
        takeReports();
    QMutexLocker locker(&m_mutex);
    if (complete != nullptr)
        *complete = !m_overflowed;
    return m_opens;
}

} // namespace Corvane::Test
