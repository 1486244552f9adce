/*
 * Takes write access from a folder in one of two ways, chosen by the effective user, and gives it
 * back in release(). An ordinary user's folder loses its write bits, while root gets a read-only
 * bind mount. m_mode and m_mounted record which change is in force, so release() undoes just that
 * one.
 */
#include "support/ReadOnlyFolder.h"

#include "support/SmallFileSystem.h"

#include <QByteArray>
#include <QFile>

#include <cerrno>
#include <cstring>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Corvane::Test {

namespace {

QString systemError(const char *what)
{
    return QString::fromLatin1(what) + QStringLiteral(": ") +
           QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace

ReadOnlyFolder::ReadOnlyFolder(const QString &folder)
    : m_folder(folder)
{
    const QByteArray path = QFile::encodeName(folder);
    if (::geteuid() != 0) {
        struct stat info;
        if (::stat(path.constData(), &info) != 0) {
            m_error = systemError("stat");
            return;
        }
        m_mode = int(info.st_mode & 07777);
        // Clears the write bits for owner, group and others: 0755 becomes 0555.
        if (::chmod(path.constData(), mode_t(m_mode & ~0222)) != 0) {
            m_error = systemError("chmod");
            // The mode was not changed, so release() must have nothing to restore.
            m_mode = -1;
            return;
        }
        m_readOnly = true;
        return;
    }
    // Never outside the program's own mount namespace: there the mount would be everyone's.
    if (!SmallFileSystem::available()) {
        m_error = SmallFileSystem::unavailableReason();
        return;
    }
    if (::mount(path.constData(), path.constData(), nullptr, MS_BIND, nullptr) != 0) {
        m_error = systemError("mount --bind");
        return;
    }
    m_mounted = true;
    // A bind mount takes its own flags only when mounted again.
    if (::mount(nullptr, path.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) !=
        0) {
        // The message is built before release(), whose system calls may change errno.
        m_error = systemError("mount -o remount,bind,ro");
        release();
        return;
    }
    m_readOnly = true;
}

ReadOnlyFolder::~ReadOnlyFolder()
{
    release();
}

// Each record is reset only after its step has succeeded, so a call that returned false can be
// repeated. With nothing to undo it returns true.
bool ReadOnlyFolder::release()
{
    const QByteArray path = QFile::encodeName(m_folder);
    if (m_mounted) {
        if (::umount2(path.constData(), MNT_DETACH) != 0)
            return false;
        m_mounted = false;
    }
    if (m_mode >= 0) {
        if (::chmod(path.constData(), mode_t(m_mode)) != 0)
            return false;
        m_mode = -1;
    }
    m_readOnly = false;
    return true;
}

} // namespace Corvane::Test
