#include "services/cache/CacheTrash.h"

#include "utils/FolderMaker.h"
#include "utils/UnshownText.h"

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QStorageInfo>

#include <cerrno>
#include <cstring>

#if defined(Q_OS_UNIX)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace Corvane {

namespace {

// A name's longest part kept before the suffix: the whole stays within a file name's 255
// bytes, ".trashinfo" included.
constexpr int kNameBytes = 200;

QString trashSystemWords(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

#if defined(Q_OS_UNIX)

// The user's trash in the home; made when missing.
bool homeTrash(QByteArray *trash, QString *reason)
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                           QStringLiteral("/Trash");
    if (!FolderMaker::make(folder + QStringLiteral("/files"), reason) ||
        !FolderMaker::make(folder + QStringLiteral("/info"), reason))
        return false;
    *trash = QFile::encodeName(folder);
    return true;
}

// A folder of the trash at the top of a file system: a real folder (no link) of this account.
bool isOwnTrashFolder(const QByteArray &path)
{
    struct stat info;
    return ::lstat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode) &&
           info.st_uid == ::getuid();
}

bool makeTrashFolder(const QByteArray &path)
{
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    if (!isOwnTrashFolder(path))
        return false;
    for (const char *inside : {"/files", "/info"}) {
        const QByteArray folder = path + inside;
        if (::mkdir(folder.constData(), 0700) != 0 && errno != EEXIST)
            return false;
        if (!isOwnTrashFolder(folder))
            return false;
    }
    return true;
}

// The trash at the top of the file system of `path`, found anew; false where there is none.
bool findTopTrash(const QString &path, QByteArray *trash)
{
    const QStorageInfo storage(QFileInfo(path).absolutePath());
    if (!storage.isValid() || storage.rootPath().isEmpty())
        return false;
    const QByteArray top = QFile::encodeName(storage.rootPath());
    const QByteArray base = top.endsWith('/') ? top : top + '/';
    const QByteArray uid = QByteArray::number(qulonglong(::getuid()));
    // ".Trash" made by an administrator: a real folder with the sticky bit, each account's
    // trash a folder of it.
    struct stat shared;
    if (::lstat((base + ".Trash").constData(), &shared) == 0 && S_ISDIR(shared.st_mode) &&
        (shared.st_mode & S_ISVTX) != 0 && makeTrashFolder(base + ".Trash/" + uid)) {
        *trash = base + ".Trash/" + uid;
        return true;
    }
    if (makeTrashFolder(base + ".Trash-" + uid)) {
        *trash = base + ".Trash-" + uid;
        return true;
    }
    return false;
}

// The trash at the top of the file system `device` of `path`. Found once for each file system
// (the mount table is read for it), and looked at again only when it has gone since.
bool topTrash(const QString &path, dev_t device, QByteArray *trash)
{
    static QMutex mutex;
    static QHash<dev_t, QByteArray> found;
    const QMutexLocker locker(&mutex);
    const auto known = found.constFind(device);
    struct stat files;
    if (known != found.constEnd() && isOwnTrashFolder(*known + "/info") &&
        ::lstat((*known + "/files").constData(), &files) == 0 && S_ISDIR(files.st_mode) &&
        files.st_dev == device) {
        *trash = *known;
        return true;
    }
    if (!findTopTrash(path, trash))
        return false;
    found.insert(device, *trash);
    return true;
}

// The name the entry `name` of the folder `folder` goes under: both, and a random suffix.
QByteArray uniqueName(const QByteArray &folder, const QByteArray &name)
{
    QByteArray stem = folder.isEmpty() ? name : folder + '-' + name;
    if (stem.size() > kNameBytes)
        stem.truncate(kNameBytes);
    return stem + '.' +
           QByteArray::number(QRandomGenerator::system()->generate64(), 16).rightJustified(16, '0');
}

// Moves `path` into `trash` (a folder holding "files" and "info"); the errno of the failed
// step, 0 when moved.
int moveInto(const QByteArray &trash, const QString &path)
{
    const QFileInfo entry(path);
    const QByteArray source = QFile::encodeName(entry.absoluteFilePath());
    const QByteArray folder = QFile::encodeName(entry.absoluteDir().dirName());
    const QByteArray name = QFile::encodeName(entry.fileName());
    const QByteArray record =
        CORVANE_FOR_DATA("[Trash Info]\nPath=") + source.toPercentEncoding("/") +
        "\nDeletionDate=" +
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toLatin1() +
        '\n';
    // The info file, made exclusively, reserves the name; a random one is taken by no earlier
    // entry but by chance, and then another is drawn.
    for (int draw = 0; draw < 8; ++draw) {
        const QByteArray unique = uniqueName(folder, name);
        const QByteArray info = trash + "/info/" + unique + ".trashinfo";
        const int fd =
            ::open(info.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return errno;
        }
        const bool written =
            ::write(fd, record.constData(), size_t(record.size())) == ssize_t(record.size());
        int error = errno;
        if (::close(fd) != 0 && written)
            error = errno;
        else if (written)
            error = 0;
        if (error == 0 &&
            ::rename(source.constData(), (trash + "/files/" + unique).constData()) == 0)
            return 0;
        if (error == 0)
            error = errno;
        ::unlink(info.constData());
        return error;
    }
    return EEXIST;
}

#endif

} // namespace

bool CacheTrash::move(const QString &path, QString *reason)
{
#if defined(Q_OS_UNIX)
    const QByteArray source = QFile::encodeName(QFileInfo(path).absoluteFilePath());
    struct stat entry;
    if (::lstat(source.constData(), &entry) != 0) {
        *reason = trashSystemWords(errno);
        return false;
    }
    QByteArray home;
    if (!homeTrash(&home, reason))
        return false;
    struct stat homeInfo;
    const bool onHome = ::stat(QFile::encodeName(QDir::homePath()).constData(), &homeInfo) == 0 &&
                        homeInfo.st_dev == entry.st_dev;
    QByteArray top;
    int error = 0;
    if (!onHome && topTrash(path, entry.st_dev, &top)) {
        error = moveInto(top, path);
        if (error == 0)
            return true;
    }
    // The home's trash; also where the top of another file system has none.
    if (top.isEmpty() || error == EXDEV) {
        error = moveInto(home, path);
        if (error == EXDEV && onHome && topTrash(path, entry.st_dev, &top))
            error = moveInto(top, path); // another mount of the home's file system
        if (error == 0)
            return true;
    }
    *reason = trashSystemWords(error);
    return false;
#else
    QFile entry(path);
    if (entry.moveToTrash())
        return true;
    *reason = entry.errorString();
    return false;
#endif
}

} // namespace Corvane
