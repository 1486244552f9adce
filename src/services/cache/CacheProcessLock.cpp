#include "services/cache/CacheProcessLock.h"

#include "core/i18n/WriterMessages.h"
#include "core/logging/Logger.h"
#include "services/cache/CacheSafety.h"
#include "services/export/commit/CommitLock.h"
#include "utils/RunWait.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>

#include <algorithm>
#include <cerrno>
#include <cstring>

#if defined(Q_OS_UNIX)
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace Corvane {

namespace {

// The pause between two looks at a lock another program holds: its changes are file
// operations of a moment.
constexpr int kPauseMs = 2;

QMutex &hookMutex()
{
    static QMutex mutex;
    return mutex;
}

CacheProcessLock::Hook &hook()
{
    static CacheProcessLock::Hook function;
    return function;
}

void runHook(const char *event, const QString &root)
{
    CacheProcessLock::Hook function;
    {
        QMutexLocker locker(&hookMutex());
        function = hook();
    }
    if (function)
        function(event, root);
}

QString waitingText(const QString &root)
{
    return CacheMessages::text(
               QT_TRANSLATE_NOOP("CacheMessages", "正在等待另一个程序完成对元件缓存 %1 的更改"))
        .arg(QDir::toNativeSeparators(root));
}

QString stoppedText(const QString &root)
{
    return CacheMessages::text(
               QT_TRANSLATE_NOOP("CacheMessages",
                                 "已停止等待另一个程序对元件缓存 %1 的更改：本次更改没有进行"))
        .arg(QDir::toNativeSeparators(root));
}

#if defined(Q_OS_UNIX)
// Whether errno says that the file system has no locks of the kind asked for.
bool unsupported(int error)
{
    return error == ENOLCK || error == EOPNOTSUPP || error == ENOSYS || error == EINVAL ||
           error == ENOTSUP || error == EBADF;
}
#endif

} // namespace

CacheProcessLock::CacheProcessLock() = default;

CacheProcessLock::~CacheProcessLock()
{
    unlock();
    closeFile();
}

QString CacheProcessLock::fileName()
{
    return QStringLiteral(".corvane-cache.lock");
}

void CacheProcessLock::setHook(const Hook &function)
{
    QMutexLocker locker(&hookMutex());
    hook() = function;
}

void CacheProcessLock::setRoot(const QString &root)
{
    if (root == m_root)
        return;
    unlock();
    closeFile();
    m_root = root;
    m_mode = Mode::Unknown;
}

bool CacheProcessLock::openFile()
{
#if defined(Q_OS_UNIX)
    if (m_fd >= 0)
        return true;
    // The root folder itself carries the lock: nothing is added to the cache for it.
    const QByteArray path = QFile::encodeName(m_root);
    int fd = -1;
    do {
        fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        CORVANE_LOG_WARN(Core, QStringLiteral("Using the cache {} without its lock: {}"), m_root,
                         QString::fromLocal8Bit(std::strerror(errno)));
        m_mode = Mode::None;
        return false;
    }
    m_fd = fd;
    return true;
#else
    m_mode = Mode::None;
    return false;
#endif
}

void CacheProcessLock::closeFile()
{
#if defined(Q_OS_UNIX)
    if (m_fd >= 0)
        ::close(m_fd);
    if (m_recordFd >= 0)
        ::close(m_recordFd);
#endif
    m_fd = -1;
    m_recordFd = -1;
    m_lockFile.reset();
}

int CacheProcessLock::attempt()
{
#if defined(Q_OS_UNIX)
    for (;;) {
        switch (m_mode) {
        case Mode::Unknown:
        case Mode::Flock: {
            if (::flock(m_fd, LOCK_EX | LOCK_NB) == 0) {
                m_mode = Mode::Flock;
                return 1;
            }
            if (errno == EINTR)
                continue;
            if (errno == EWOULDBLOCK)
                return 0;
            if (!unsupported(errno))
                return -1;
            m_mode = Mode::Record;
            continue;
        }
        case Mode::Record: {
            // A record lock needs a file open for writing: the root's marker, which every owned
            // root holds.
            if (m_recordFd < 0) {
                m_recordFd = ::open(
                    QFile::encodeName(QDir(m_root).filePath(CacheSafety::rootMarkerFileName()))
                        .constData(),
                    O_RDWR | O_CLOEXEC | O_NOFOLLOW);
                if (m_recordFd < 0) {
                    m_mode = Mode::LockFile;
                    continue;
                }
            }
            struct flock region = {};
            region.l_type = F_WRLCK;
            region.l_whence = SEEK_SET;
            if (::fcntl(m_recordFd, F_SETLK, &region) == 0)
                return 1;
            if (errno == EINTR)
                continue;
            if (errno == EACCES || errno == EAGAIN)
                return 0;
            if (!unsupported(errno))
                return -1;
            CORVANE_LOG_WARN(Core,
                             QStringLiteral("The file system of the cache {} has no advisory "
                                            "locks: its changes are kept apart by a lock file"),
                             m_root);
            m_mode = Mode::LockFile;
            continue;
        }
        case Mode::LockFile: {
            if (!m_lockFile)
                m_lockFile = std::make_unique<CommitLock>(
                    QDir(m_root).filePath(fileName() + QStringLiteral(".held")));
            if (m_lockFile->tryLock())
                return 1;
            return m_lockFile->error() == CommitLock::Error::Held ? 0 : -1;
        }
        case Mode::None:
            return -1;
        }
    }
#else
    return -1;
#endif
}

bool CacheProcessLock::lock(const RunStop &stop)
{
    if (m_held)
        return true;
    if (m_root.isEmpty() || m_mode == Mode::None || !openFile())
        return true;
    int result = attempt();
    if (result == 0) {
        runHook("waiting", m_root);
        const QString root = m_root;
        RunWait wait(
            stop, [root] { return waitingText(root); }, [root] { return stoppedText(root); });
        const auto taken = [&] {
            result = attempt();
            return result != 0;
        };
        if (wait.until(taken, RunWait::kForever, kPauseMs) == RunWait::Outcome::Stopped) {
            CORVANE_LOG_WARN(Core, QStringLiteral("Stopped waiting for the cache lock of {}"),
                             m_root);
            return false;
        }
    }
    if (result < 0) {
        // The lock cannot be had at all here: the change goes on as it would in a program
        // alone with its cache (the cache's own folders stay claimable whatever is left).
        CORVANE_LOG_WARN(Core, QStringLiteral("Using the cache {} without its lock: {}"), m_root,
                         QString::fromLocal8Bit(std::strerror(errno)));
        m_mode = Mode::None;
        return true;
    }
    m_held = true;
    runHook("taken", m_root);
    return true;
}

void CacheProcessLock::unlock()
{
    if (!m_held)
        return;
    runHook("released", m_root);
    m_held = false;
#if defined(Q_OS_UNIX)
    switch (m_mode) {
    case Mode::Flock:
        ::flock(m_fd, LOCK_UN);
        break;
    case Mode::Record: {
        struct flock region = {};
        region.l_type = F_UNLCK;
        region.l_whence = SEEK_SET;
        ::fcntl(m_recordFd, F_SETLK, &region);
        break;
    }
    case Mode::LockFile:
        if (m_lockFile)
            m_lockFile->unlock();
        break;
    default:
        break;
    }
#endif
}

} // namespace Corvane
