#include "main/ProcessThreads.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QFile>

#include <chrono>
#include <thread>

#if defined(Q_OS_LINUX)
#include <dirent.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace Corvane {

namespace {

#if defined(Q_OS_LINUX)
// A thread's name as the kernel keeps it (at most 15 bytes); empty once the thread is gone.
QByteArray threadName(const QByteArray &taskFolder)
{
    QFile comm(QString::fromLatin1(taskFolder + "/comm"));
    if (!comm.open(QIODevice::ReadOnly))
        return QByteArray();
    return comm.readAll().trimmed();
}

// Threads that system libraries start and keep until the process ends.
bool isLongLived(const QByteArray &name, const QByteArray &processName)
{
    static const QList<QByteArray> kNames{"gmain", "gdbus", "dconf worker", "pool-spawner",
                                          "QDBusConnection"};
    // A thread started outside Qt keeps the name of the thread that started it: the worker
    // threads of OpenMP and a sanitizer's background thread carry the program's name.
    return name == processName || kNames.contains(name) || name.startsWith("pool-");
}
#endif

} // namespace

QStringList ProcessThreads::endingThreads()
{
    QStringList names;
#if defined(Q_OS_LINUX)
    const QByteArray processName = threadName("/proc/self");
    const long self = syscall(SYS_gettid);
    DIR *tasks = opendir("/proc/self/task");
    if (!tasks)
        return names;
    while (const dirent *entry = readdir(tasks)) {
        bool number = false;
        const long tid = QByteArray(entry->d_name).toLong(&number);
        if (!number || tid == self)
            continue;
        const QByteArray name = threadName(QByteArray("/proc/self/task/") + entry->d_name);
        // A thread that left between the listing and the read has no name to read.
        if (!name.isEmpty() && !isLongLived(name, processName))
            names << QString::fromLocal8Bit(name);
    }
    closedir(tasks);
    names.sort();
#endif
    return names;
}

bool ProcessThreads::waitForEndingThreads(int timeoutMs, QStringList *left)
{
    const QDeadlineTimer deadline(timeoutMs < 0 ? QDeadlineTimer::Forever
                                                : QDeadlineTimer(qint64(timeoutMs)));
    // A thread that has finished its run needs only a little processor time to leave; the pause
    // between looks keeps this loop from taking it on a busy machine.
    for (;;) {
        const QStringList ending = endingThreads();
        if (ending.isEmpty())
            return true;
        if (deadline.hasExpired()) {
            if (left)
                *left = ending;
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

} // namespace Corvane
