/*
 * Makes a folder read-only in two mounts, first binding it to itself and then remounting that bind
 * read-only. A failed constructor leaves isMounted() false once the bind is undone, with the
 * reason in error().
 */
#include "support/ReadOnlyBind.h"

#include <QByteArray>
#include <QFile>

#include <cerrno>
#include <cstring>

#include <sys/mount.h>

namespace Corvane::Test {

ReadOnlyBind::ReadOnlyBind(const QString &folder)
    : m_folder(folder)
{
    const QByteArray path = QFile::encodeName(folder);
    if (::mount(path.constData(), path.constData(), nullptr, MS_BIND, nullptr) != 0) {
        m_error = QStringLiteral("mount --bind: ") + QString::fromLocal8Bit(std::strerror(errno));
        return;
    }
    // Set before the remount, because release() does nothing without it.
    m_mounted = true;
    // A bind mount takes its own flags only when mounted again.
    if (::mount(nullptr, path.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) !=
        0) {
        m_error = QStringLiteral("mount -o remount,bind,ro: ") +
                  QString::fromLocal8Bit(std::strerror(errno));
        release();
    }
}

ReadOnlyBind::~ReadOnlyBind()
{
    release();
}

bool ReadOnlyBind::release()
{
    if (!m_mounted)
        return true;
    // MNT_DETACH takes the mount away even while files in it are open. After a failure m_mounted
    // stays true, so a later call tries again.
    if (::umount2(QFile::encodeName(m_folder).constData(), MNT_DETACH) != 0)
        return false;
    m_mounted = false;
    return true;
}

} // namespace Corvane::Test
