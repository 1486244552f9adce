/*
 * Wraps POSIX calls on byte paths, so that a name reaches the system unchanged. names() is the one
 * place that lists a folder; tree() and removeTree() build their recursion on it. Both look at
 * entries with lstat, so a link is recorded or removed as a link and its target is left alone.
 */
#include "support/RawNameFiles.h"

#include <QFile>

#include <algorithm>

#include <cerrno>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Corvane::Test {

QByteArray RawNameFiles::path(const QString &folder, const QByteArray &name)
{
    return QFile::encodeName(folder) + '/' + name;
}

bool RawNameFiles::makeFolder(const QByteArray &path)
{
    return ::mkdir(path.constData(), 0755) == 0;
}

bool RawNameFiles::writeFile(const QByteArray &path, const QByteArray &content)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    // The content has to go out in a single write; a short count is reported as failure.
    const bool written =
        ::write(fd, content.constData(), size_t(content.size())) == ssize_t(content.size());
    // close() stands first so that the descriptor is closed even when the write failed.
    return ::close(fd) == 0 && written;
}

bool RawNameFiles::makeLink(const QByteArray &target, const QByteArray &path)
{
    return ::symlink(target.constData(), path.constData()) == 0;
}

QByteArray RawNameFiles::readFile(const QByteArray &path)
{
    QByteArray content;
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return content;
    char block[4096];
    for (ssize_t read = 0; (read = ::read(fd, block, sizeof block)) > 0;)
        content.append(block, qsizetype(read));
    ::close(fd);
    return content;
}

bool RawNameFiles::exists(const QByteArray &path)
{
    struct stat info;
    return ::lstat(path.constData(), &info) == 0;
}

QList<QByteArray> RawNameFiles::names(const QByteArray &folder)
{
    QList<QByteArray> found;
    DIR *dir = ::opendir(folder.constData());
    if (dir == nullptr)
        return found;
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        // Without this test the recursive callers would walk into the folder itself and its
        // parent.
        if (name != "." && name != "..")
            found.append(name);
    }
    ::closedir(dir);
    // readdir gives no fixed order, so sorting makes results comparable.
    std::sort(found.begin(), found.end());
    return found;
}

namespace {

// `relative` is empty at the root only. A file c in a folder b yields the key "b" with "<folder>",
// then the call for b yields "b/c" with the content.
void addTree(const QByteArray &folder, const QByteArray &relative,
             QMap<QByteArray, QByteArray> *entries)
{
    for (const QByteArray &name : RawNameFiles::names(folder)) {
        const QByteArray path = folder + '/' + name;
        const QByteArray below = relative.isEmpty() ? name : relative + '/' + name;
        struct stat info;
        if (::lstat(path.constData(), &info) != 0)
            continue;
        if (S_ISLNK(info.st_mode)) {
            QByteArray target(4096, '\0');
            const ssize_t length = ::readlink(path.constData(), target.data(), 4096);
            // readlink adds no terminator and returns the length, or -1 on failure, which becomes
            // an empty target here.
            target.truncate(qsizetype(std::max<ssize_t>(length, 0)));
            entries->insert(below, "<link> " + target);
        } else if (S_ISDIR(info.st_mode)) {
            entries->insert(below, "<folder>");
            addTree(path, below, entries);
        } else if (S_ISREG(info.st_mode)) {
            entries->insert(below, RawNameFiles::readFile(path));
        } else {
            entries->insert(below, "<other>");
        }
    }
}

} // namespace

// A path that is already gone counts as removed. A folder gets mode 0700 before it is listed,
// since its owner could not otherwise empty one without write permission.
bool RawNameFiles::removeTree(const QByteArray &path)
{
    struct stat info;
    if (::lstat(path.constData(), &info) != 0)
        return errno == ENOENT;
    if (!S_ISDIR(info.st_mode))
        return ::unlink(path.constData()) == 0;
    ::chmod(path.constData(), 0700);
    bool removed = true;
    // The recursive call stands before `&& removed`, so the remaining entries are still removed
    // after one has failed.
    for (const QByteArray &name : names(path))
        removed = removeTree(path + '/' + name) && removed;
    return ::rmdir(path.constData()) == 0 && removed;
}

QMap<QByteArray, QByteArray> RawNameFiles::tree(const QByteArray &root)
{
    QMap<QByteArray, QByteArray> entries;
    addTree(root, QByteArray(), &entries);
    return entries;
}

} // namespace Corvane::Test
