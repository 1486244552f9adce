#include "services/export/commit/CommitLock.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSysInfo>
#include <QThread>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace Corvane {

namespace {

#ifdef Q_OS_UNIX

enum class Advisory {
    Taken,      // the advisory lock is ours now
    Busy,       // another process holds it
    Unsupported // the file system gives no answer
};

Advisory takeAdvisory(int fd)
{
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
        return Advisory::Taken;
    return errno == EWOULDBLOCK ? Advisory::Busy : Advisory::Unsupported;
}

// What a lock file says of its holder ("<pid>\n<application>\n<host>\n", as QLockFile writes).
struct Named
{
    qint64 pid = 0;
    QString host;
};

bool readNamed(int fd, Named *named)
{
    char buffer[512];
    const ssize_t size = ::pread(fd, buffer, sizeof(buffer) - 1, 0);
    if (size <= 0)
        return false;
    const QList<QByteArray> lines = QByteArray(buffer, int(size)).split('\n');
    bool ok = false;
    named->pid = lines.value(0).trimmed().toLongLong(&ok);
    named->host = QString::fromUtf8(lines.value(2).trimmed());
    return ok && named->pid > 0;
}

bool processRuns(qint64 pid)
{
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

qint64 ageMs(int fd)
{
    struct stat info;
    if (::fstat(fd, &info) != 0)
        return 0;
    const qint64 modified = qint64(info.st_mtim.tv_sec) * 1000 + info.st_mtim.tv_nsec / 1000000;
    return qAbs(QDateTime::currentMSecsSinceEpoch() - modified);
}

// Whether `fd` is still the file at `path` (not removed or replaced since it was opened).
bool isStillAt(int fd, const QByteArray &path)
{
    struct stat open;
    struct stat there;
    return ::fstat(fd, &open) == 0 && ::lstat(path.constData(), &there) == 0 &&
           open.st_dev == there.st_dev && open.st_ino == there.st_ino;
}

// Judges the lock file open at `fd`; with `remove`, unlinks it when its holder has ended. True
// when it is dead (and, with `remove`, gone).
bool judgeDead(int fd, const QByteArray &path, bool remove, QString *why)
{
    const Advisory advisory = takeAdvisory(fd);
    if (advisory == Advisory::Busy)
        return false;
    Named named;
    if (!readNamed(fd, &named)) {
        // Made just now, its holder about to write it; or left so by one that died at once.
        if (ageMs(fd) < CommitLock::kUnwrittenLockAgeMs)
            return false;
    } else if (!named.host.isEmpty() && named.host != QSysInfo::machineHostName()) {
        return false;
    } else if (advisory == Advisory::Unsupported && processRuns(named.pid)) {
        return false;
    }
    if (!remove)
        return true;
    // Removed while the advisory lock (where there is one) is held: no new holder can have
    // taken this file in the meantime, and a file made since is another one.
    if (!isStillAt(fd, path))
        return true;
    if (::unlink(path.constData()) == 0 || errno == ENOENT)
        return true;
    if (why != nullptr)
        *why = QString::fromLocal8Bit(std::strerror(errno));
    return false;
}

#endif

} // namespace

CommitLock::CommitLock(const QString &path)
    : m_path(path)
{}

CommitLock::~CommitLock()
{
    unlock();
}

bool CommitLock::tryLock(int timeoutMs)
{
#ifdef Q_OS_UNIX
    if (isLocked())
        return true;
    const QByteArray path = QFile::encodeName(m_path);
    const QByteArray content = QByteArray::number(QCoreApplication::applicationPid()) + '\n' +
                               QCoreApplication::applicationName().toUtf8() + '\n' +
                               QSysInfo::machineHostName().toUtf8() + '\n';
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        const int fd =
            ::open(path.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
        if (fd >= 0) {
            // A prober may hold the advisory lock for a moment; it finds the file unwritten and
            // new, and lets go.
            Advisory advisory = takeAdvisory(fd);
            for (int attempt = 0; advisory == Advisory::Busy && attempt < 1000; ++attempt) {
                QThread::usleep(500);
                advisory = takeAdvisory(fd);
            }
            if (advisory == Advisory::Busy ||
                ::write(fd, content.constData(), content.size()) != ssize_t(content.size())) {
                m_errorString = QString::fromLocal8Bit(std::strerror(errno));
                ::unlink(path.constData());
                ::close(fd);
                m_error = Error::Unwritable;
                return false;
            }
            m_fd = fd;
            m_advisory = advisory == Advisory::Taken;
            m_error = Error::None;
            m_errorString.clear();
            return true;
        }
        if (errno != EEXIST) {
            m_errorString = QString::fromLocal8Bit(std::strerror(errno));
            m_error = Error::Unwritable;
            return false;
        }
        QString why;
        if (removeIfDead(m_path, &why))
            continue;
        if (!why.isEmpty()) {
            // A dead lock that cannot be removed (another account's, in a folder with the
            // sticky bit) holds the lock for ever: the caller hears why.
            m_errorString = why;
            m_error = Error::Unwritable;
            return false;
        }
        if (deadline.hasExpired()) {
            m_error = Error::Held;
            return false;
        }
        // Short random pauses: holders that wait together do not wake together.
        QThread::msleep(QRandomGenerator::global()->bounded(5, 25));
    }
#else
    Q_UNUSED(timeoutMs)
    m_error = Error::Unwritable;
    return false;
#endif
}

void CommitLock::unlock()
{
#ifdef Q_OS_UNIX
    if (m_fd < 0)
        return;
    // The file goes while its advisory lock is still held, so that it is never seen unheld.
    const QByteArray path = QFile::encodeName(m_path);
    if (isStillAt(m_fd, path))
        ::unlink(path.constData());
    ::close(m_fd);
    m_fd = -1;
    m_advisory = false;
#endif
}

CommitLock::Holder CommitLock::holderOf(const QString &path)
{
#ifdef Q_OS_UNIX
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return errno == ENOENT ? Holder::Nobody : Holder::Alive;
    const bool dead = judgeDead(fd, QFile::encodeName(path), false, nullptr);
    ::close(fd);
    return dead ? Holder::Nobody : Holder::Alive;
#else
    return QFileInfo::exists(path) ? Holder::Alive : Holder::Nobody;
#endif
}

bool CommitLock::removeIfDead(const QString &path, QString *why)
{
#ifdef Q_OS_UNIX
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return errno == ENOENT;
    const bool gone = judgeDead(fd, name, true, why);
    ::close(fd);
    return gone;
#else
    Q_UNUSED(why)
    return !QFileInfo::exists(path);
#endif
}

} // namespace Corvane
