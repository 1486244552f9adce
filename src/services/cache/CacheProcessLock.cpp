#include "services/cache/CacheProcessLock.h"

#include "core/i18n/WriterMessages.h"
#include "core/logging/Logger.h"
#include "export/core/NotRegularFileText.h"
#include "services/cache/CacheSafety.h"
#include "services/export/commit/CommitCheckpoints.h"
#include "services/export/commit/CommitLock.h"
#include "utils/RegularFileRead.h"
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

QString refusalText(const QString &path, RegularFileRead::Kind kind, const QString &root)
{
    return CacheMessages::text(QT_TRANSLATE_NOOP("CacheMessages",
                                                 "%1 是%2，不是锁文件：无法锁定元件缓存 "
                                                 "%3，本次更改没有进行。请将它移走后重试。"))
        .arg(QDir::toNativeSeparators(path), NotRegularFileText::kindText(kind),
             QDir::toNativeSeparators(root));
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
    return QStringLiteral(".corvane-cache.lock.held");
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
    m_refusalSaid = false;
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
    if (m_markerFd >= 0)
        ::close(m_markerFd);
#endif
    m_fd = -1;
    m_markerFd = -1;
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
            m_mode = Mode::Description;
            continue;
        }
        case Mode::Description: {
            // A lock of the open file description on the root's marker, which every owned root
            // holds: unlike a POSIX record lock, which any close of the file by its process
            // drops (each read of the marker closes it), it goes only with this descriptor.
            if (m_markerFd < 0) {
                m_markerFd = ::open(
                    QFile::encodeName(QDir(m_root).filePath(CacheSafety::rootMarkerFileName()))
                        .constData(),
                    O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
                if (m_markerFd < 0) {
                    // A root not yet marked: this change, which marks it, holds the lock file;
                    // the next one looks for the marker again.
                    if (errno == ENOENT)
                        return attemptLockFile();
                    m_mode = Mode::LockFile;
                    continue;
                }
            }
            struct flock region = {};
            region.l_type = F_WRLCK;
            region.l_whence = SEEK_SET;
            if (::fcntl(m_markerFd, F_OFD_SETLK, &region) == 0) {
                // A holder of the lock file that marked the root meanwhile still has it.
                if (!lockFileHeld())
                    return 1;
                region.l_type = F_UNLCK;
                ::fcntl(m_markerFd, F_OFD_SETLK, &region);
                return 0;
            }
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
        case Mode::LockFile:
            return attemptLockFile();
        case Mode::None:
            return -1;
        }
    }
#else
    return -1;
#endif
}

int CacheProcessLock::attemptLockFile()
{
    const QString path = QDir(m_root).filePath(fileName());
    // Whatever stands at its name and is no regular file (a link, a folder, a FIFO, a socket,
    // a device) is no holder's record: refused, never waited on, never opened.
    m_refused = RegularFileRead::kindAt(QFile::encodeName(path), RegularFileRead::Links::Refuse);
    if (m_refused != RegularFileRead::Kind::None)
        return kRefused;
    if (!m_lockFile)
        m_lockFile = std::make_unique<CommitLock>(path);
    if (m_lockFile->tryLock()) {
        m_lockFileHeld = true;
        return 1;
    }
    switch (m_lockFile->error()) {
    case CommitLock::Error::Held:
        return 0;
    case CommitLock::Error::NotRegularFile:
        // Put there since the look.
        m_refused =
            RegularFileRead::kindAt(QFile::encodeName(path), RegularFileRead::Links::Refuse);
        return m_refused == RegularFileRead::Kind::None ? 0 : kRefused;
    default:
        return -1;
    }
}

bool CacheProcessLock::lockFileHeld() const
{
    const QString path = QDir(m_root).filePath(fileName());
    // Only a regular file records a holder; what else stands there is refused to those that
    // take the lock file, and holds nothing.
    return RegularFileRead::kindAt(QFile::encodeName(path), RegularFileRead::Links::Refuse) ==
               RegularFileRead::Kind::None &&
           CommitLock::holderOf(path) == CommitLock::Holder::Alive;
}

bool CacheProcessLock::lock(const RunStop &stop)
{
    if (m_held)
        return true;
    if (m_root.isEmpty() || m_mode == Mode::None || !openFile())
        return true;
    int result = attempt();
    if (result == kRefused)
        return refuse(stop);
    if (result == 0) {
        runHook("waiting", m_root);
        CommitCheckpoints::reach(QStringLiteral("cache-lock-waiting"));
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
        if (result == kRefused)
            return refuse(stop);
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
    m_refusalSaid = false;
    runHook("taken", m_root);
    return true;
}

bool CacheProcessLock::refuse(const RunStop &stop)
{
    const QString path = QDir(m_root).filePath(fileName());
    const QString text = refusalText(path, m_refused, m_root);
    // Said once while it stands there; each change it keeps from being made goes to the log.
    if (!m_refusalSaid)
        stop.report(text);
    else
        CORVANE_LOG_WARN(Core, QStringLiteral("{}"), text);
    m_refusalSaid = true;
    return false;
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
    case Mode::Description: {
        if (m_lockFileHeld)
            break;
        struct flock region = {};
        region.l_type = F_UNLCK;
        region.l_whence = SEEK_SET;
        ::fcntl(m_markerFd, F_OFD_SETLK, &region);
        break;
    }
    default:
        break;
    }
    if (m_lockFileHeld && m_lockFile)
        m_lockFile->unlock();
    m_lockFileHeld = false;
#endif
}

} // namespace Corvane
