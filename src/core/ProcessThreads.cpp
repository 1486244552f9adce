#include "core/ProcessThreads.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>

#include <chrono>
#include <thread>

#if defined(Q_OS_LINUX)
#include <dirent.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace Corvane {

namespace {

// The kernel keeps this many bytes of a thread's name.
constexpr int kKernelNameBytes = 15;

struct WaitedNames
{
    QMutex mutex;
    QList<QByteArray> names; // as the kernel shows them
};

WaitedNames &waitedNames()
{
    static WaitedNames names;
    return names;
}

#if defined(Q_OS_LINUX)
// A thread's name; empty once the thread is gone.
QByteArray threadName(const char *tid)
{
    QFile comm(QStringLiteral("/proc/self/task/%1/comm").arg(QLatin1String(tid)));
    if (!comm.open(QIODevice::ReadOnly))
        return QByteArray();
    return comm.readAll().trimmed();
}
#endif

} // namespace

void ProcessThreads::waitAtExitFor(const QString &threadName)
{
    const QByteArray name = threadName.toUtf8().left(kKernelNameBytes);
    WaitedNames &waited = waitedNames();
    QMutexLocker locker(&waited.mutex);
    if (!waited.names.contains(name))
        waited.names << name;
}

QStringList ProcessThreads::departingThreads()
{
    QStringList names;
#if defined(Q_OS_LINUX)
    QList<QByteArray> waited;
    {
        WaitedNames &registered = waitedNames();
        QMutexLocker locker(&registered.mutex);
        waited = registered.names;
    }
    if (waited.isEmpty())
        return names;
    const long self = syscall(SYS_gettid);
    DIR *tasks = opendir("/proc/self/task");
    if (!tasks)
        return names;
    while (const dirent *entry = readdir(tasks)) {
        bool number = false;
        const long tid = QByteArray(entry->d_name).toLong(&number);
        if (!number || tid == self)
            continue;
        // A thread that left between the listing and the read has no name to read.
        const QByteArray name = threadName(entry->d_name);
        if (!name.isEmpty() && waited.contains(name))
            names << QString::fromUtf8(name);
    }
    closedir(tasks);
    names.sort();
#endif
    return names;
}

bool ProcessThreads::waitForDepartures(int timeoutMs, QStringList *left)
{
    const QDeadlineTimer deadline(timeoutMs < 0 ? QDeadlineTimer::Forever
                                                : QDeadlineTimer(qint64(timeoutMs)));
    // A stopped thread needs only a little processor time to leave; the pause between looks
    // keeps this loop from taking it on a busy machine.
    for (;;) {
        const QStringList departing = departingThreads();
        if (departing.isEmpty())
            return true;
        if (deadline.hasExpired()) {
            if (left)
                *left = departing;
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

} // namespace Corvane
