#include "services/export/commit/FileSystemClock.h"

#include <QFile>

#include <algorithm>
#include <iterator>

#ifdef Q_OS_LINUX
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <time.h>
#include <unistd.h>
#endif

namespace Corvane {

namespace {

// The file systems whose change times only the kernel sets, from its clock, by statfs type
// (the values of <linux/magic.h>; ZFS and bcachefs are built outside the kernel's tree).
constexpr quint64 kChangeTimesKept[] = {
    0xEF53,     // ext2, ext3, ext4
    0x58465342, // xfs
    0x9123683E, // btrfs
    0x01021994, // tmpfs
    0x858458F6, // ramfs
    0xF2F52010, // f2fs
    0x3153464A, // jfs
    0x52654973, // reiserfs
    0x3434,     // nilfs2
    0xCA451A4E, // bcachefs
    0x2FC12FC2, // zfs
    0x794C7630, // overlay (see the header)
};

#ifdef Q_OS_LINUX
qint64 nanosecondsOfTime(const timespec &time)
{
    return qint64(time.tv_sec) * 1000000000 + time.tv_nsec;
}
#endif

} // namespace

bool FileSystemClock::keepsChangeTimes(quint64 type)
{
    return std::find(std::begin(kChangeTimesKept), std::end(kChangeTimesKept), type) !=
           std::end(kChangeTimesKept);
}

bool FileSystemClock::keepsChangeTimesAt(const QString &path)
{
#ifdef Q_OS_LINUX
    struct statfs info;
    if (path.isEmpty() || ::statfs(QFile::encodeName(path).constData(), &info) != 0)
        return false;
    // f_type is signed on some architectures: the magic numbers are 32-bit.
    return keepsChangeTimes(quint64(quint32(info.f_type)));
#else
    Q_UNUSED(path)
    return false;
#endif
}

bool FileSystemClock::now(const QString &folder, qint64 *nanoseconds)
{
#ifdef Q_OS_LINUX
    const int file =
        ::open(QFile::encodeName(folder).constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (file >= 0) {
        struct stat info;
        const bool read = ::fstat(file, &info) == 0;
        ::close(file);
        if (read) {
            *nanoseconds = nanosecondsOfTime(info.st_ctim);
            return true;
        }
    }
    timespec time;
    if (::clock_gettime(CLOCK_REALTIME, &time) != 0)
        return false;
    *nanoseconds = nanosecondsOfTime(time);
    return true;
#else
    Q_UNUSED(folder)
    Q_UNUSED(nanoseconds)
    return false;
#endif
}

} // namespace Corvane
