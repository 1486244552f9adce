#include "services/export/commit/FileMoves.h"

#include "export/core/WriterMessages.h"
#include "services/export/commit/CommitCheckpoints.h"
#include "services/export/commit/CommitOwnership.h"
#include "utils/FolderMaker.h"

#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QThread>

#include <filesystem>
#include <system_error>

#include <cerrno>
#include <cstring>

#ifdef Q_OS_UNIX
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace Corvane {

namespace {

QMutex testSeamMutex;
bool forceCopy = false;
bool exchangeUnavailable = false;

// The checkpoint of the copy that runs now on this thread ("backup-copy", "promotion-copy").
thread_local QString currentCopyCheckpoint;
// What the system said of the last file operation of this thread that failed.
thread_local QString lastSystemError;

void noteError(const std::error_code &error)
{
    lastSystemError = QString::fromLocal8Bit(error.message().c_str());
}

// The check every change of the file system below passes first (CommitOwnership): a run that
// another took over changes nothing more. False, with the reason kept for lastError, when the
// change is refused.
bool mayChange()
{
    if (CommitOwnership::check())
        return true;
    lastSystemError = CommitOwnership::refusal();
    return false;
}

bool copyLink(const QString &source, const QString &target)
{
    if (!mayChange())
        return false;
    std::error_code error;
    const std::filesystem::path original =
        std::filesystem::read_symlink(FileMoves::fsPath(source), error);
    if (error)
        return false;
    std::filesystem::create_symlink(original, FileMoves::fsPath(target), error);
    return !error;
}

#ifdef Q_OS_UNIX
// The permission bits of a path itself (a link not followed); -1 when it cannot be read.
// QFileInfo's permissions say what this process may do (all, for root), not the file's mode.
int fileModeOf(const QString &path)
{
    struct stat info;
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0 || S_ISLNK(info.st_mode))
        return -1;
    return int(info.st_mode & 07777);
}

// The mode every file below `folder` (links aside) shares; -1 when they differ or there are
// none. With a `sample`, only that many files are looked at, the first the folder lists.
// A library's files share a mode when the first few it lists do: a library of thousands of
// files is not walked for it.
constexpr int kSampledFiles = 32;

int sharedFileMode(const QString &folder, int sample = kSampledFiles)
{
    int shared = -1;
    int looked = 0;
    QDirIterator files(folder, QDir::Files | QDir::Hidden | QDir::System,
                       QDirIterator::Subdirectories);
    while (files.hasNext() && (sample < 0 || looked++ < sample)) {
        const QString file = files.next();
        if (files.fileInfo().isSymLink())
            continue;
        const int mode = fileModeOf(file);
        if (shared >= 0 && mode != shared)
            return -1;
        shared = mode;
    }
    return shared;
}

void setFileMode(const QString &path, int mode)
{
    if (mode >= 0 && fileModeOf(path) != mode)
        ::chmod(QFile::encodeName(path).constData(), mode_t(mode));
}

// Lets the owner change every folder of a tree that goes whole (links not followed): a copy
// of a library the user made read-only keeps that mode, and nobody but root could remove its
// entries.
void letOwnerEmpty(const QString &folder)
{
    const int mode = fileModeOf(folder);
    if (mode < 0 || !QFileInfo(folder).isDir())
        return;
    setFileMode(folder, mode | S_IRWXU);
    const QFileInfoList entries = QDir(folder).entryInfoList(
        QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::NoSort);
    for (const QFileInfo &entry : entries) {
        if (!entry.isSymLink())
            letOwnerEmpty(entry.filePath());
    }
}
#endif

bool copyFileReplacing(const QString &source, const QString &target)
{
    // Checked before each file: a copy of a large library stops at the next file.
    if (!mayChange())
        return false;
    if (FileMoves::occupied(target) && !QFile::remove(target))
        return false;
    // Copied block by block, so that a failure gives what the system said (a full disk).
    QFile from(source);
    QFile to(target);
    if (!from.open(QIODevice::ReadOnly)) {
        lastSystemError = from.errorString();
        return false;
    }
    if (!to.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered)) {
        lastSystemError = to.errorString();
        return false;
    }
    constexpr qint64 kBlock = 1 << 20;
    while (!from.atEnd()) {
        const QByteArray block = from.read(kBlock);
        errno = 0;
        if ((block.isEmpty() && from.error() != QFileDevice::NoError) ||
            to.write(block) != block.size()) {
            const int code = errno;
            lastSystemError = code != 0         ? QString::fromLocal8Bit(std::strerror(code))
                              : block.isEmpty() ? from.errorString()
                                                : to.errorString();
            to.close();
            QFile::remove(target);
            return false;
        }
    }
    if (!to.flush()) {
        lastSystemError = to.errorString();
        to.close();
        QFile::remove(target);
        return false;
    }
    to.close();
#ifdef Q_OS_UNIX
    setFileMode(target, fileModeOf(source));
#else
    to.setPermissions(from.permissions());
#endif
    if (!currentCopyCheckpoint.isEmpty())
        CommitCheckpoints::reach(currentCopyCheckpoint);
    return true;
}

// The move both public moves use once renaming failed: rename the source aside, copy it into
// a sibling of the target, rename that into place, delete the aside copy. At every moment the
// source and the target each are whole or absent.
bool moveByCopy(const QString &source, const QString &target)
{
    const QString aside = source + FileMoves::kAsideSuffix;
    const QString partial = target + FileMoves::kPartialSuffix;
    if ((FileMoves::occupied(aside) && !FileMoves::removeAny(aside)) ||
        (FileMoves::occupied(partial) && !FileMoves::removeAny(partial)))
        return false;
    if (!FileMoves::renamePlain(source, aside))
        return false;
    if (!FileMoves::copyAny(aside, partial) || !FileMoves::renamePlain(partial, target)) {
        FileMoves::removeAny(partial);
        FileMoves::renamePlain(aside, source);
        return false;
    }
    if (!FileMoves::removeAny(aside))
        qWarning() << "FileMoves: Failed to remove moved source:" << aside;
    return true;
}

} // namespace

std::filesystem::path FileMoves::fsPath(const QString &path)
{
#ifdef Q_OS_WIN
    return std::filesystem::path(path.toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(path).toStdString());
#endif
}

bool FileMoves::copyAny(const QString &source, const QString &target)
{
    const QFileInfo info(source);
    if (info.isSymLink())
        return copyLink(source, target);
    if (info.isDir())
        return FileMoves::copyRecursively(source, target);
    return copyFileReplacing(source, target);
}

bool FileMoves::occupied(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// One rename(2): atomic on one file system, never a copy (QFile::rename would quietly copy
// across file systems). Refuses an occupied target, which rename(2) would replace.
bool FileMoves::renamePlain(const QString &source, const QString &target)
{
    if (!mayChange())
        return false;
    if (occupied(target) || !occupied(source)) {
        lastSystemError =
            occupied(target)
                ? CommitMessages::text(QT_TRANSLATE_NOOP("CommitMessages", "%1 挡住了去路"))
                      .arg(QDir::toNativeSeparators(target))
                : CommitMessages::text(QT_TRANSLATE_NOOP("CommitMessages", "%1 不见了"))
                      .arg(QDir::toNativeSeparators(source));
        return false;
    }
    std::error_code error;
    std::filesystem::rename(fsPath(source), fsPath(target), error);
    if (error)
        noteError(error);
    return !error;
}

// Swaps two paths in one step (renameat2 with RENAME_EXCHANGE): a folder or file takes the
// place of another without the path ever being empty. False where the system or the file
// system cannot, and when every move is to copy.
bool FileMoves::exchangePaths(const QString &first, const QString &second)
{
#if defined(Q_OS_LINUX) && defined(RENAME_EXCHANGE)
    if (isForcingCopy() || !mayChange())
        return false;
    {
        QMutexLocker locker(&testSeamMutex);
        if (exchangeUnavailable) {
            lastSystemError = QStringLiteral("Invalid argument");
            return false;
        }
    }
    const QByteArray a = QFile::encodeName(first);
    const QByteArray b = QFile::encodeName(second);
    if (::renameat2(AT_FDCWD, a.constData(), AT_FDCWD, b.constData(), RENAME_EXCHANGE) == 0)
        return true;
    noteError(std::error_code(errno, std::generic_category()));
    return false;
#else
    Q_UNUSED(first)
    Q_UNUSED(second)
    return false;
#endif
}

// The inode of a path itself (a link not followed); 0 when it cannot be read.
// Whether two existing paths are on one file system (a rename between them does not copy).
bool FileMoves::sameFileSystem(const QString &first, const QString &second)
{
#ifdef Q_OS_UNIX
    struct stat a;
    struct stat b;
    if (::stat(QFile::encodeName(first).constData(), &a) != 0 ||
        ::stat(QFile::encodeName(second).constData(), &b) != 0)
        return false;
    return a.st_dev == b.st_dev;
#else
    return QFileInfo(first).absoluteDir().rootPath() == QFileInfo(second).absoluteDir().rootPath();
#endif
}

bool FileMoves::makePath(const QString &path)
{
    if (!mayChange())
        return false;
    QString reason;
    if (FolderMaker::make(path, &reason))
        return true;
    lastSystemError = reason;
    return false;
}

// Removes whatever is at the path: a folder with its contents, a file or a link as itself.
bool FileMoves::removeAny(const QString &path)
{
    if (!mayChange())
        return false;
    const QFileInfo info(path);
    if (info.isSymLink())
        return QFile::remove(path);
    if (info.isDir()) {
        if (QDir(path).removeRecursively())
            return true;
#ifdef Q_OS_UNIX
        letOwnerEmpty(path);
#endif
        return QDir(path).removeRecursively();
    }
    if (!info.exists())
        return true;
    return QFile::remove(path);
}

bool FileMoves::tryRename(const QString &source, const QString &target)
{
    if (isForcingCopy())
        return false;
    return renamePlain(source, target);
}

void FileMoves::takeSharedFileMode(const QString &folder, const QStringList &newFiles)
{
#ifdef Q_OS_UNIX
    if (newFiles.isEmpty() || !mayChange())
        return;
    // A few of the library's files tell its mode: a run that adds one file to a large library
    // does not look at all of them.
    const int mode = sharedFileMode(folder);
    for (const QString &file : newFiles)
        setFileMode(file, mode);
#else
    Q_UNUSED(folder)
    Q_UNUSED(newFiles)
#endif
}

bool FileMoves::takesNewEntries(const QString &folder)
{
#ifdef Q_OS_UNIX
    struct stat info;
    const QByteArray path = QFile::encodeName(folder);
    return ::lstat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode) &&
           (info.st_mode & 0222) != 0 && ::access(path.constData(), W_OK | X_OK) == 0;
#else
    const QFileInfo info(folder);
    return info.isDir() && !info.isSymLink() && info.isWritable();
#endif
}

void FileMoves::keepFileModes(const QString &previous, const QString &staged)
{
#ifdef Q_OS_UNIX
    const QFileInfo old(previous);
    const QFileInfo now(staged);
    if (!mayChange() || old.isSymLink() || now.isSymLink() || !old.exists() ||
        old.isDir() != now.isDir())
        return;
    if (!old.isDir()) {
        setFileMode(staged, fileModeOf(previous));
        return;
    }
    // Judged only when a staged file has no counterpart.
    int sharedMode = -2;
    const QDir stagedDir(staged);
    QStringList folders;
    QDirIterator entries(staged,
                         QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                         QDirIterator::Subdirectories);
    while (entries.hasNext()) {
        entries.next();
        const QFileInfo entry = entries.fileInfo();
        if (entry.isSymLink())
            continue;
        const QString relative = stagedDir.relativeFilePath(entry.filePath());
        if (entry.isDir()) {
            folders.prepend(relative); // the deepest first, before their parents
            continue;
        }
        const QString counterpart = previous + QLatin1Char('/') + relative;
        const QFileInfo counterpartInfo(counterpart);
        if (counterpartInfo.isFile() && !counterpartInfo.isSymLink()) {
            setFileMode(entry.filePath(), fileModeOf(counterpart));
            continue;
        }
        if (sharedMode == -2)
            sharedMode = sharedFileMode(previous);
        setFileMode(entry.filePath(), sharedMode);
    }
    folders.append(QString());
    for (const QString &relative : std::as_const(folders)) {
        const QString counterpart =
            relative.isEmpty() ? previous : previous + QLatin1Char('/') + relative;
        if (QFileInfo(counterpart).isDir())
            setFileMode(relative.isEmpty() ? staged : staged + QLatin1Char('/') + relative,
                        fileModeOf(counterpart));
    }
#else
    Q_UNUSED(previous)
    Q_UNUSED(staged)
#endif
}

bool FileMoves::ensureParentDir(const QString &path)
{
    return makePath(QFileInfo(path).absolutePath());
}

bool FileMoves::moveWithRetry(const QString &source, const QString &target)
{
    if (!ensureParentDir(target))
        return false;
    if (occupied(target))
        return false;
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (attempt > 0 && !isForcingCopy())
            QThread::msleep(attempt == 1 ? 50 : 100);
        if (tryRename(source, target))
            return true;
    }
    return moveByCopy(source, target);
}

bool FileMoves::moveDirectory(const QString &source, const QString &target, bool isDirectory)
{
    if (!isDirectory)
        return moveWithRetry(source, target);
    if (!ensureParentDir(target) || occupied(target))
        return false;
    if (tryRename(source, target))
        return true;
    return moveByCopy(source, target);
}

bool FileMoves::copyRecursively(const QString &source, const QString &target)
{
    const QFileInfo sourceInfo(source);
    if (!sourceInfo.isDir() || sourceInfo.isSymLink())
        return false;
    if (!makePath(target))
        return false;
    const QFileInfoList entries = QDir(source).entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::NoSort);
    for (const QFileInfo &info : entries) {
        const QString to = QDir(target).filePath(info.fileName());
        if (info.isSymLink()) {
            if ((occupied(to) && !removeAny(to)) || !copyLink(info.filePath(), to))
                return false;
        } else if (info.isDir()) {
            if (!copyRecursively(info.filePath(), to))
                return false;
        } else if (!copyFileReplacing(info.filePath(), to)) {
            return false;
        }
    }
#ifdef Q_OS_UNIX
    setFileMode(target, fileModeOf(source));
#endif
    return true;
}

bool FileMoves::entryExists(const QString &path, bool isDirectory)
{
    if (isDirectory)
        return QFileInfo(path).isDir();
    return QFile::exists(path);
}

bool FileMoves::syncFileSystemOf(const QString &path)
{
#ifdef Q_OS_LINUX
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::syncfs(fd) == 0;
    if (!synced)
        noteError(std::error_code(errno, std::generic_category()));
    ::close(fd);
    return synced;
#else
    Q_UNUSED(path)
    return true;
#endif
}

bool FileMoves::syncFile(const QString &path)
{
#ifdef Q_OS_UNIX
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return !occupied(path) || QFileInfo(path).isSymLink();
    const bool synced = ::fdatasync(fd) == 0 || errno == EINVAL;
    if (!synced)
        noteError(std::error_code(errno, std::generic_category()));
    ::close(fd);
    return synced;
#else
    Q_UNUSED(path)
    return true;
#endif
}

bool FileMoves::syncFolder(const QString &path)
{
#ifdef Q_OS_UNIX
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        noteError(std::error_code(errno, std::generic_category()));
        return false;
    }
    const bool synced = ::fsync(fd) == 0 || errno == EINVAL;
    if (!synced)
        noteError(std::error_code(errno, std::generic_category()));
    ::close(fd);
    return synced;
#else
    Q_UNUSED(path)
    return true;
#endif
}

QString FileMoves::lastError()
{
    return lastSystemError.isEmpty() ? QStringLiteral("unknown error") : lastSystemError;
}

void FileMoves::clearLastError()
{
    lastSystemError.clear();
}

void FileMoves::setLastError(const QString &text)
{
    lastSystemError = text;
}

void FileMoves::setCopyCheckpoint(const QString &point)
{
    currentCopyCheckpoint = point;
}

bool FileMoves::isForcingCopy()
{
    QMutexLocker locker(&testSeamMutex);
    return forceCopy;
}

void FileMoves::setForceCopyForTesting(bool force)
{
    QMutexLocker locker(&testSeamMutex);
    forceCopy = force;
}

void FileMoves::setExchangeUnavailableForTesting(bool unavailable)
{
    QMutexLocker locker(&testSeamMutex);
    exchangeUnavailable = unavailable;
}

} // namespace Corvane
