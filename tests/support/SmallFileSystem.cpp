#include "support/SmallFileSystem.h"

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QStringList>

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

SmallFileSystem::SmallFileSystem(int kibibytes, Kind kind)
    : m_kibibytes(kibibytes)
{
    if (!m_folder.isValid()) {
        m_error = QStringLiteral("no temporary folder");
        return;
    }
    if (kind == Kind::Exfat) {
        m_mounted = mountExfat();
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

bool SmallFileSystem::mountExfat()
{
    const QString image = m_image.filePath(QStringLiteral("exfat.img"));
    QFile file(image);
    if (!m_image.isValid() || !file.open(QIODevice::WriteOnly) ||
        !file.resize(qint64(m_kibibytes) * 1024)) {
        m_error = QStringLiteral("no image file");
        return false;
    }
    file.close();
    const auto run = [this](const QString &program, const QStringList &arguments) {
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(program, arguments);
        if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
            process.exitCode() != 0) {
            m_error = program + QStringLiteral(": ") +
                      (process.error() == QProcess::FailedToStart
                           ? QStringLiteral("not installed")
                           : QString::fromLocal8Bit(process.readAll()).trimmed());
            return false;
        }
        return true;
    };
    if (!run(QStringLiteral("mkfs.exfat"), {image}))
        return false;
    // The kernel's driver where there is one, else the FUSE driver; `-o loop` sets up a loop
    // device that goes when the file system is unmounted.
    for (const QString &type : {QStringLiteral("exfat"), QStringLiteral("exfat-fuse")}) {
        if (run(QStringLiteral("mount"), {QStringLiteral("-t"), type, QStringLiteral("-o"),
                                          QStringLiteral("loop"), image, m_folder.path()}))
            return true;
    }
    return false;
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
