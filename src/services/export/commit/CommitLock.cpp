#include "services/export/commit/CommitLock.h"

#include "core/i18n/WriterMessages.h"
#include "export/core/NotRegularFileText.h"
#include "services/export/commit/CommitLockRefresher.h"
#include "utils/RegularFileRead.h"
#include "utils/RunWait.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSysInfo>
#include <QThread>

#include <algorithm>
#include <atomic>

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

std::atomic<int> refreshInterval{CommitLock::kDefaultRefreshIntervalMs};
std::atomic<int> staleRecordAge{CommitLock::kDefaultStaleRecordAgeMs};

// How a holder keeps its lock alive, as its lock file says.
const QByteArray kKeptByFlock = QByteArrayLiteral("flock");
const QByteArray kKeptByRefresh = QByteArrayLiteral("refresh");

// The inode of the first process namespace of every Linux kernel (PROC_PID_INIT_INO): a process
// id recorded in it is the one its host's own tools show.
const QByteArray kInitialPidNamespace = QByteArrayLiteral("4026531836");

#ifdef Q_OS_UNIX

// The process namespace of this process: the inode of /proc/self/ns/pid; empty where /proc
// does not tell it.
QByteArray ownPidNamespace()
{
    struct stat info;
    if (::stat("/proc/self/ns/pid", &info) != 0)
        return QByteArray();
    return QByteArray::number(quint64(info.st_ino));
}

// Taken once: a process does not change its namespace, nor its machine its boot.
const QByteArray &thisPidNamespace()
{
    static const QByteArray pidNamespace = ownPidNamespace();
    return pidNamespace;
}

// The boot id of this kernel (/proc/sys/kernel/random/boot_id, as QLockFile reads it).
const QByteArray &thisBoot()
{
    static const QByteArray boot = QSysInfo::bootUniqueId();
    return boot;
}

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

QByteArray recordText(bool refreshed)
{
    return QByteArray::number(QCoreApplication::applicationPid()) + '\n' +
           QCoreApplication::applicationName().toUtf8() + '\n' +
           QSysInfo::machineHostName().toUtf8() + '\n' + QSysInfo::machineUniqueId() + '\n' +
           thisBoot() + '\n' + thisPidNamespace() + '\n' +
           (refreshed ? kKeptByRefresh : kKeptByFlock) + '\n';
}

bool parseRecord(const QByteArray &text, CommitLock::Record *record)
{
    const QList<QByteArray> lines = text.split('\n');
    bool ok = false;
    record->pid = lines.value(0).trimmed().toLongLong(&ok);
    if (!ok || record->pid <= 0)
        return false;
    record->application = QString::fromUtf8(lines.value(1).trimmed());
    record->host = QString::fromUtf8(lines.value(2).trimmed());
    record->bootId = lines.value(4).trimmed();
    record->pidNamespace = lines.value(5).trimmed();
    record->refreshed = lines.value(6).trimmed() == kKeptByRefresh;
    record->thisHost = record->host.isEmpty() || record->host == QSysInfo::machineHostName();
    record->thisKernel = !record->bootId.isEmpty() && record->bootId == thisBoot();
    if (record->bootId.isEmpty() && record->pidNamespace.isEmpty())
        // An older version's: taken for one of this namespace when it names this host.
        record->thisNamespace = record->thisHost;
    else
        record->thisNamespace = record->thisKernel && !record->pidNamespace.isEmpty() &&
                                record->pidNamespace == thisPidNamespace();
    return true;
}

bool readRecordAt(int fd, CommitLock::Record *record)
{
    char buffer[1024];
    const ssize_t size = ::pread(fd, buffer, sizeof(buffer), 0);
    if (size <= 0)
        return false;
    return parseRecord(QByteArray(buffer, int(size)), record);
}

// Whether the process `pid` of this namespace has ended and waits to be reaped (a zombie, state
// "Z" of /proc/<pid>/stat, or "X" as it goes): it holds nothing any more.
bool isZombie(qint64 pid)
{
    const QByteArray path = "/proc/" + QByteArray::number(pid) + "/stat";
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return false;
    // "pid (name) S ...": the name holds at most 16 bytes, but may hold ')' itself.
    char buffer[256];
    const ssize_t size = ::read(fd, buffer, sizeof(buffer));
    ::close(fd);
    if (size <= 0)
        return false;
    const QByteArray stat(buffer, int(size));
    const int closing = stat.lastIndexOf(')');
    if (closing < 0 || closing + 2 >= stat.size())
        return false;
    const char state = stat.at(closing + 2);
    return state == 'Z' || state == 'X';
}

bool processRuns(qint64 pid)
{
    if (::kill(pid_t(pid), 0) != 0 && errno != EPERM)
        return false;
    return !isZombie(pid);
}

// How old the record of a holder of this namespace is when it is a dead holder's whatever
// process has its id: many times the period of its refresh, and never less than a record of
// another namespace lasts (a holder paused in a debugger, a loaded machine).
constexpr int kDeadRecordPeriods = 10;

qint64 deadRecordAgeMs()
{
    return std::max<qint64>(CommitLock::staleRecordAgeMs(),
                            qint64(kDeadRecordPeriods) * CommitLock::refreshIntervalMs());
}

// How long ago the file open at `fd` was last written or refreshed; a time ahead of now (a
// clock set back, a server whose clock runs ahead) counts as an age as well.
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

// Whether the holder the lock file open at `fd` names has ended, by the rule of CommitLock.h;
// `advisory` is what the advisory lock on it answered.
bool holderEnded(int fd, Advisory advisory, int unwrittenAgeMs)
{
    // A FIFO, a socket or a device in a lock file's place (opened without a wait) names no
    // holder that could have ended: it stays.
    if (struct stat info; ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    if (advisory == Advisory::Busy)
        return false;
    CommitLock::Record record;
    if (!readRecordAt(fd, &record)) {
        // Made just now, its holder about to write it; or left so by one that died at once.
        return ageMs(fd) >= unwrittenAgeMs;
    }
    if (record.refreshed) {
        if (!record.thisNamespace)
            return ageMs(fd) >= CommitLock::staleRecordAgeMs();
        // A record its holder has not refreshed for many times its period is a dead holder's,
        // whatever process has its id now (a reused one, the first process of the namespace).
        return ageMs(fd) >= deadRecordAgeMs() || !processRuns(record.pid);
    }
    // Its holder held the advisory lock. Where this kernel's advisory lock answers, it is
    // the answer; another host's cannot be asked from here.
    const bool older = record.bootId.isEmpty();
    if (!record.thisKernel && !record.thisHost)
        return false;
    if (!older && !record.thisKernel)
        return true; // an earlier boot of this host
    if (advisory == Advisory::Taken)
        return true;
    // A holder of this kernel saw advisory locks where this process sees none (another mount
    // of the folder): its process is asked where its id means something here.
    return record.thisNamespace && !processRuns(record.pid);
}

// Judges the lock file open at `fd`; with `remove`, unlinks it when its holder has ended. True
// when it is dead (and, with `remove`, gone).
bool judgeDead(int fd, const QByteArray &path, bool remove, int unwrittenAgeMs, QString *why)
{
    if (!holderEnded(fd, takeAdvisory(fd), unwrittenAgeMs))
        return false;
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

bool removeIfDeadAt(const QString &path, int unwrittenAgeMs, QString *why)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return errno == ENOENT;
    const bool gone = judgeDead(fd, name, true, unwrittenAgeMs, why);
    ::close(fd);
    return gone;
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

bool CommitLock::tryLock()
{
#ifdef Q_OS_UNIX
    if (isLocked())
        return true;
    const Attempt last = attempt();
    if (last == Attempt::Held)
        m_error = Error::Held;
    return last == Attempt::Taken;
#else
    m_error = Error::Unwritable;
    return false;
#endif
}

bool CommitLock::tryLock(int timeoutMs, const Wait &wait)
{
#ifdef Q_OS_UNIX
    if (isLocked())
        return true;
    const auto holderSaid = [this](const std::function<QString(const QString &)> &message) {
        return message ? RunWait::Line([this, message] { return message(describeHolder(m_path)); })
                       : RunWait::Line();
    };
    RunWait waiting(wait.stop, holderSaid(wait.waiting), holderSaid(wait.leftAsItWas));
    Attempt last = Attempt::Held;
    // Short random pauses: holders that wait together do not wake together.
    const RunWait::Outcome outcome = waiting.until(
        [this, &last] {
            last = attempt();
            return last != Attempt::Held;
        },
        timeoutMs, QRandomGenerator::global()->bounded(5, 25));
    if (outcome == RunWait::Outcome::Ready)
        return last == Attempt::Taken;
    m_error = outcome == RunWait::Outcome::Stopped ? Error::Stopped : Error::Held;
    return false;
#else
    Q_UNUSED(timeoutMs)
    Q_UNUSED(wait)
    m_error = Error::Unwritable;
    return false;
#endif
}

CommitLock::Attempt CommitLock::attempt()
{
#ifdef Q_OS_UNIX
    const QByteArray path = QFile::encodeName(m_path);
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
            const QByteArray content = recordText(advisory == Advisory::Unsupported);
            if (advisory == Advisory::Busy ||
                ::write(fd, content.constData(), content.size()) != ssize_t(content.size())) {
                m_errorString = QString::fromLocal8Bit(std::strerror(errno));
                ::unlink(path.constData());
                ::close(fd);
                m_error = Error::Unwritable;
                return Attempt::Failed;
            }
            m_fd = fd;
            m_record = content;
            m_refreshed = advisory == Advisory::Unsupported;
            if (m_refreshed)
                CommitLockRefresher::instance().add(m_fd);
            m_error = Error::None;
            m_errorString.clear();
            return Attempt::Taken;
        }
        if (errno != EEXIST) {
            m_errorString = QString::fromLocal8Bit(std::strerror(errno));
            m_error = Error::Unwritable;
            return Attempt::Failed;
        }
        // A link, a folder, a FIFO, a socket or a device at its name names no holder that could
        // end: refused at once, never waited on.
        if (const RegularFileRead::Kind kind =
                RegularFileRead::kindAt(path, RegularFileRead::Links::Refuse);
            kind != RegularFileRead::Kind::None) {
            m_errorString =
                CommitMessages::text(
                    QT_TRANSLATE_NOOP("CommitMessages", "%1 是%2，不是锁文件：请将它移走后重试"))
                    .arg(QDir::toNativeSeparators(m_path), NotRegularFileText::kindText(kind));
            m_error = Error::NotRegularFile;
            return Attempt::Failed;
        }
        QString why;
        if (removeIfDeadAt(m_path, m_unwrittenLockAgeMs, &why))
            continue;
        if (!why.isEmpty()) {
            // A dead lock that cannot be removed (another account's, in a folder with the
            // sticky bit) holds the lock for ever: the caller hears why.
            m_errorString = why;
            m_error = Error::Undeletable;
            return Attempt::Failed;
        }
        return Attempt::Held;
    }
#else
    m_error = Error::Unwritable;
    return Attempt::Failed;
#endif
}

void CommitLock::unlock()
{
#ifdef Q_OS_UNIX
    if (m_fd < 0)
        return;
    // No refresh touches the file once it goes, nor a descriptor of that number after close.
    if (m_refreshed)
        CommitLockRefresher::instance().remove(m_fd);
    // The file goes while its advisory lock is still held, so that it is never seen unheld.
    const QByteArray path = QFile::encodeName(m_path);
    if (isStillAt(m_fd, path))
        ::unlink(path.constData());
    ::close(m_fd);
    m_fd = -1;
    m_refreshed = false;
#endif
}

bool CommitLock::isStillOwn() const
{
#ifdef Q_OS_UNIX
    if (m_fd < 0 || !isStillAt(m_fd, QFile::encodeName(m_path)))
        return false;
    QByteArray written(m_record.size() + 1, Qt::Uninitialized);
    if (::pread(m_fd, written.data(), written.size(), 0) != ssize_t(m_record.size()) ||
        written.left(m_record.size()) != m_record)
        return false;
    if (m_refreshed)
        ::futimens(m_fd, nullptr);
    return true;
#else
    return isLocked();
#endif
}

CommitLock::Holder CommitLock::holderOf(const QString &path)
{
#ifdef Q_OS_UNIX
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return errno == ENOENT ? Holder::Nobody : Holder::Alive;
    const bool dead = judgeDead(fd, QFile::encodeName(path), false, kUnwrittenLockAgeMs, nullptr);
    ::close(fd);
    return dead ? Holder::Nobody : Holder::Alive;
#else
    return QFileInfo::exists(path) ? Holder::Alive : Holder::Nobody;
#endif
}

bool CommitLock::removeIfDead(const QString &path, QString *why)
{
#ifdef Q_OS_UNIX
    return removeIfDeadAt(path, kUnwrittenLockAgeMs, why);
#else
    Q_UNUSED(why)
    return !QFileInfo::exists(path);
#endif
}

bool CommitLock::readRecord(const QString &path, Record *record)
{
#ifdef Q_OS_UNIX
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return false;
    const bool named = readRecordAt(fd, record);
    ::close(fd);
    return named;
#else
    Q_UNUSED(path)
    Q_UNUSED(record)
    return false;
#endif
}

QString CommitLock::describeHolder(const QString &path)
{
    Record record;
    if (!readRecord(path, &record))
        return QString();
    const QString pid = QString::number(record.pid);
    if (record.thisNamespace && record.thisHost)
        return CommitMessages::text(QT_TRANSLATE_NOOP("CommitMessages", "进程 %1")).arg(pid);
    if (record.thisNamespace)
        return CommitMessages::text(QT_TRANSLATE_NOOP("CommitMessages", "主机“%2”上的进程 %1"))
            .arg(pid, record.host);
    if (record.thisKernel && record.thisHost)
        return CommitMessages::text(
            QT_TRANSLATE_NOOP("CommitMessages", "本机另一个进程命名空间中的转换"));
    if (record.thisKernel)
        return CommitMessages::text(QT_TRANSLATE_NOOP("CommitMessages",
                                                      "本机另一个进程命名空间中的转换（主机“%1”）"))
            .arg(record.host);
    // Another machine, or an earlier boot of this one: its process id means something there
    // only in the first namespace of its kernel (or when its lock file does not say).
    if (record.pidNamespace.isEmpty() || record.pidNamespace == kInitialPidNamespace)
        return CommitMessages::text(QT_TRANSLATE_NOOP("CommitMessages", "主机“%2”上的进程 %1"))
            .arg(pid, record.host);
    return CommitMessages::text(
               QT_TRANSLATE_NOOP("CommitMessages", "主机“%1”上位于独立进程命名空间中的转换"))
        .arg(record.host);
}

CommitLock::Wait CommitLock::waitFor(const RunStop &stop, const QString &waiting,
                                     const QString &leftAsItWas, const QString &subject)
{
    const auto said = [subject](const QString &message) {
        return [message, subject](const QString &holder) {
            return message.arg(subject, holder.isEmpty() ? CommitMessages::text(QT_TRANSLATE_NOOP(
                                                               "CommitMessages", "进程未知"))
                                                         : holder);
        };
    };
    return Wait{stop, said(waiting), said(leftAsItWas)};
}

int CommitLock::refreshIntervalMs()
{
    return refreshInterval.load();
}

void CommitLock::setRefreshIntervalMs(int intervalMs)
{
    refreshInterval.store(intervalMs);
}

int CommitLock::staleRecordAgeMs()
{
    return staleRecordAge.load();
}

void CommitLock::setStaleRecordAgeMs(int ageMs)
{
    staleRecordAge.store(ageMs);
}

} // namespace Corvane
