/*
 * Makes a Unix socket or a character device at a path, and describes the entries of a folder as
 * text, so that two maps taken at different times can be compared directly. The makers close what
 * they open and report failure by their result alone. The listing reads each entry's status
 * without opening it, so a FIFO cannot block it.
 */
#include "support/SpecialFiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

namespace Corvane::Test {

bool makeSocket(const QString &path)
{
    QTemporaryDir beside(QFileInfo(path).absolutePath() + QStringLiteral("/s-XXXXXX"));
    QTemporaryDir elsewhere;
    sockaddr_un address{};
    QByteArray name = QFile::encodeName(beside.filePath(QStringLiteral("s")));
    // On Linux `sun_path` holds 108 bytes: a name of 107 fits with its closing zero, one of 108
    // moves to the other folder.
    if (size_t(name.size()) >= sizeof address.sun_path)
        name = QFile::encodeName(elsewhere.filePath(QStringLiteral("s")));
    if (size_t(name.size()) >= sizeof address.sun_path)
        return false;
    address.sun_family = AF_UNIX;
    std::copy(name.cbegin(), name.cend(), address.sun_path);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    ::close(fd);
    // The socket must leave its temporary folder before the return, which removes that folder.
    return bound && ::rename(name.constData(), QFile::encodeName(path).constData()) == 0;
}

bool makeDevice(const QString &path)
{
    return ::mknod(QFile::encodeName(path).constData(), S_IFCHR | 0600, makedev(1, 3)) == 0;
}

QMap<QString, QString> entriesBelow(const QString &root)
{
    QMap<QString, QString> found;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        struct stat status = {};
        if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
            continue;
        // The mode carries the file type too: a plain file of 0644 reads 100644.
        found.insert(QDir(root).relativeFilePath(path),
                     QStringLiteral("mode %1, %2 bytes, changed %3.%4")
                         .arg(status.st_mode, 0, 8)
                         .arg(status.st_size)
                         .arg(status.st_mtim.tv_sec)
                         .arg(status.st_mtim.tv_nsec));
    }
    return found;
}

} // namespace Corvane::Test
