#include "support/SmallFileSystem.h"

#include <QByteArray>
#include <QFile>

#include <cerrno>
#include <cstring>

#include <sched.h>
#include <sys/mount.h>
#include <sys/statvfs.h>

namespace Corvane::Test {

namespace {

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace

bool SmallFileSystem::enterPrivateMounts(QString *error)
{
    if (::unshare(CLONE_NEWNS) != 0) {
        *error = QStringLiteral("unshare: ") + systemError();
        return false;
    }
    // Mounts made here stay here.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0)
        return true;
    // Inside a chroot `/` is no mount point and keeps the propagation of the mount it lies in.
    // Where that mount is shared, a small file system shows beside it too, and its unmount,
    // which every SmallFileSystem makes, removes it there as well.
    if (errno == EINVAL)
        return true;
    *error = QStringLiteral("mount --make-rprivate /: ") + systemError();
    return false;
}

SmallFileSystem::SmallFileSystem(int kibibytes)
    : m_kibibytes(kibibytes)
{
    if (!m_folder.isValid()) {
        m_error = QStringLiteral("no temporary folder");
        return;
    }
    const QByteArray options = "size=" + QByteArray::number(kibibytes) + "k,mode=0755";
    if (::mount("tmpfs", QFile::encodeName(m_folder.path()).constData(), "tmpfs", 0,
                options.constData()) != 0) {
        m_error = QStringLiteral("mount tmpfs: ") + systemError();
        return;
    }
    m_mounted = true;
}

SmallFileSystem::~SmallFileSystem()
{
    if (m_mounted)
        ::umount2(QFile::encodeName(m_folder.path()).constData(), MNT_DETACH);
}

bool SmallFileSystem::fill(int leftKibibytes)
{
    QFile filler(filePath(QStringLiteral("filler")));
    if (!filler.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        return false;
    const QByteArray block(1024, 'f');
    for (;;) {
        struct statvfs state
        {
        };
        if (::statvfs(QFile::encodeName(path()).constData(), &state) != 0)
            return false;
        const qint64 free = qint64(state.f_bavail) * qint64(state.f_frsize);
        if (free <= qint64(leftKibibytes) * 1024)
            return true;
        if (filler.write(block) != block.size())
            return free <= qint64(leftKibibytes) * 1024 + block.size();
    }
}

bool SmallFileSystem::empty()
{
    return QFile::remove(filePath(QStringLiteral("filler")));
}

bool SmallFileSystem::setReadOnly(bool readOnly)
{
    const QByteArray options = "size=" + QByteArray::number(m_kibibytes) + "k,mode=0755";
    return ::mount(nullptr, QFile::encodeName(path()).constData(), nullptr,
                   MS_REMOUNT | (readOnly ? MS_RDONLY : 0), options.constData()) == 0;
}

} // namespace Corvane::Test
