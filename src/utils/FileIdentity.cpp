#include "utils/FileIdentity.h"

#include <QFile>

#include <sys/stat.h>
#include <time.h>

namespace Corvane {

namespace {

qint64 nanoseconds(const timespec &time)
{
    return qint64(time.tv_sec) * 1000000000 + time.tv_nsec;
}

} // namespace

FileIdentity FileIdentity::fromStat(const struct stat &info)
{
    FileIdentity identity;
    identity.m_valid = true;
    identity.m_device = quint64(info.st_dev);
    identity.m_inode = quint64(info.st_ino);
    identity.m_size = qint64(info.st_size);
    identity.m_modifiedNs = nanoseconds(info.st_mtim);
    identity.m_changedNs = nanoseconds(info.st_ctim);
    return identity;
}

FileIdentity FileIdentity::of(const QString &path)
{
    FileIdentity identity;
    struct stat info
    {
    };
    if (path.isEmpty() || ::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return identity;
    return fromStat(info);
}

FileIdentity FileIdentity::beforeReading(int descriptor)
{
    FileIdentity identity;
    // The clock the file system stamps changes with, read before the file's figures: a change
    // stamped earlier than this tick is followed by any later one with a later stamp.
    timespec now{};
    struct stat info
    {
    };
    if (::clock_gettime(CLOCK_REALTIME_COARSE, &now) != 0 || ::fstat(descriptor, &info) != 0 ||
        !S_ISREG(info.st_mode))
        return identity;
    const qint64 changed = nanoseconds(info.st_ctim);
    // A file system that keeps whole seconds (no nanoseconds in either time) stamps every change
    // of one second alike.
    const bool wholeSeconds = info.st_ctim.tv_nsec == 0 && info.st_mtim.tv_nsec == 0;
    const bool settled =
        wholeSeconds ? info.st_ctim.tv_sec < now.tv_sec : changed < nanoseconds(now);
    if (!settled)
        return identity;
    return fromStat(info);
}

} // namespace Corvane
