#include "services/export/commit/FileMoves.h"

#include "core/i18n/WriterMessages.h"
#include "services/export/commit/CommitCheckpoints.h"
#include "services/export/commit/CommitOwnership.h"
#include "utils/FolderListing.h"
#include "utils/FolderMaker.h"
#include "utils/RunWait.h"

#include <QDebug>
#include <QDir>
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

#ifdef Q_OS_UNIX
using Kind = FolderListing::Kind;

void noteErrno()
{
    lastSystemError = QString::fromLocal8Bit(std::strerror(errno));
}

// The entries of a folder, every name as the system gives it (FolderListing); false, with what
// the system said kept, when it cannot be listed.
bool listFolder(const QByteArray &folder, QList<FolderListing::Entry> *entries)
{
    if (FolderListing::list(folder, entries))
        return true;
    noteErrno();
    return false;
}

bool copyLink(const QByteArray &source, const QByteArray &target)
{
    if (!mayChange())
        return false;
    QByteArray original(PATH_MAX, Qt::Uninitialized);
    const ssize_t length = ::readlink(source.constData(), original.data(), size_t(original.size()));
    if (length < 0) {
        noteErrno();
        return false;
    }
    original.truncate(qsizetype(length));
    if (::symlink(original.constData(), target.constData()) != 0) {
        noteErrno();
        return false;
    }
    return true;
}

// The permission bits of a path itself (a link not followed); -1 when it cannot be read.
// QFileInfo's permissions say what this process may do (all, for root), not the file's mode.
int fileModeOf(const QByteArray &path)
{
    struct stat info;
    if (::lstat(path.constData(), &info) != 0 || S_ISLNK(info.st_mode))
        return -1;
    return int(info.st_mode & 07777);
}

int fileModeOf(const QString &path)
{
    return fileModeOf(QFile::encodeName(path));
}

// The mode every file below `folder` (links aside) shares; -1 when they differ or there are
// none. With a `sample`, only that many files are looked at, the first the folders list, and
// no folder is read further than it takes to find them. A library's files share a mode when
// the first few it lists do: a library of thousands of files is neither walked nor listed
// whole for it.
constexpr int kSampledFiles = 32;

bool sharedFileModeBelow(const QByteArray &folder, int sample, int *looked, int *shared)
{
    bool same = true;
    FolderListing::visit(folder, [&](const FolderListing::Entry &entry) {
        if (sample >= 0 && *looked >= sample)
            return false;
        const QByteArray path = FolderListing::join(folder, entry.name);
        if (entry.kind == Kind::Folder) {
            same = sharedFileModeBelow(path, sample, looked, shared);
            return same && (sample < 0 || *looked < sample);
        }
        if (entry.kind == Kind::Link)
            return true;
        ++*looked;
        const int mode = fileModeOf(path);
        if (*shared >= 0 && mode != *shared) {
            *shared = -1;
            same = false;
            return false;
        }
        *shared = mode;
        // The sample is full: the rest of the folder is not read.
        return sample < 0 || *looked < sample;
    });
    return same;
}

int sharedFileMode(const QString &folder, int sample = kSampledFiles)
{
    int looked = 0;
    int shared = -1;
    return sharedFileModeBelow(QFile::encodeName(folder), sample, &looked, &shared) ? shared : -1;
}

void setFileMode(const QByteArray &path, int mode)
{
    if (mode >= 0 && fileModeOf(path) != mode)
        ::chmod(path.constData(), mode_t(mode));
}

void setFileMode(const QString &path, int mode)
{
    setFileMode(QFile::encodeName(path), mode);
}

// Lets the owner change every folder of a tree that goes whole (links not followed): a copy
// of a library the user made read-only keeps that mode, and nobody but root could remove its
// entries.
void letOwnerEmpty(const QByteArray &folder)
{
    struct stat info;
    if (::lstat(folder.constData(), &info) != 0 || !S_ISDIR(info.st_mode))
        return;
    setFileMode(folder, int(info.st_mode & 07777) | S_IRWXU);
    QList<FolderListing::Entry> entries;
    FolderListing::list(folder, &entries);
    for (const FolderListing::Entry &entry : std::as_const(entries)) {
        if (entry.kind == Kind::Folder)
            letOwnerEmpty(FolderListing::join(folder, entry.name));
    }
}

// Removes the entry at `path` itself, a folder with everything in it. True when nothing is
// there any more.
bool removeTree(const QByteArray &path)
{
    if (::unlink(path.constData()) == 0 || errno == ENOENT)
        return true;
    if (errno != EISDIR && errno != EPERM) {
        noteErrno();
        return false;
    }
    QList<FolderListing::Entry> entries;
    if (!listFolder(path, &entries))
        return errno == ENOENT;
    bool removed = true;
    for (const FolderListing::Entry &entry : std::as_const(entries))
        removed = removeTree(FolderListing::join(path, entry.name)) && removed;
    if (!removed)
        return false;
    if (::rmdir(path.constData()) == 0 || errno == ENOENT)
        return true;
    noteErrno();
    return false;
}

// Copies the content of a file block by block, so that a failure gives what the system said (a
// full disk), to a target that must not exist yet; the target takes the file's mode.
bool copyFileContent(const QByteArray &source, const QByteArray &target)
{
    // Opened without a wait: a FIFO or a device put in the file's place since it was listed has
    // no content to copy (EINVAL).
    const int from = ::open(source.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (from < 0) {
        noteErrno();
        return false;
    }
    struct stat info;
    int to = -1;
    if (::fstat(from, &info) == 0) {
        if (S_ISREG(info.st_mode))
            to = ::open(target.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        else
            errno = EINVAL;
    }
    if (to < 0) {
        noteErrno();
        ::close(from);
        return false;
    }
    // One buffer a thread, for the many small files of a library as for a large one.
    constexpr size_t kBlock = 1 << 20;
    thread_local QByteArray block(qsizetype(kBlock), Qt::Uninitialized);
    bool copied = true;
    for (;;) {
        const ssize_t read = ::read(from, block.data(), kBlock);
        if (read < 0 && errno == EINTR)
            continue;
        if (read <= 0) {
            copied = read == 0;
            break;
        }
        for (ssize_t written = 0; written < read && copied;) {
            const ssize_t step = ::write(to, block.constData() + written, size_t(read - written));
            if (step < 0 && errno == EINTR)
                continue;
            copied = step > 0;
            written += std::max<ssize_t>(step, 0);
        }
        if (!copied)
            break;
    }
    if (!copied)
        noteErrno();
    ::close(from);
    // A mode this account may not give (set-group-id of another group) is left as it is.
    if (copied && ::fchmod(to, info.st_mode & 07777) != 0)
        errno = 0;
    if (::close(to) != 0 && copied) {
        noteErrno();
        copied = false;
    }
    if (!copied)
        ::unlink(target.constData());
    return copied;
}

bool copyFileReplacing(const QByteArray &source, const QByteArray &target)
{
    // Checked before each file: a copy of a large library stops at the next file.
    if (!mayChange())
        return false;
    if (::unlink(target.constData()) != 0 && errno != ENOENT) {
        noteErrno();
        return false;
    }
    if (!copyFileContent(source, target))
        return false;
    if (!currentCopyCheckpoint.isEmpty())
        CommitCheckpoints::reach(currentCopyCheckpoint);
    return true;
}

// Copies the folder `source` with everything in it to `target`, which may exist; links are
// copied as links, never followed.
bool copyTree(const QByteArray &source, const QByteArray &target)
{
    if (!mayChange())
        return false;
    if (::mkdir(target.constData(), 0700) != 0 && errno != EEXIST) {
        noteErrno();
        return false;
    }
    QList<FolderListing::Entry> entries;
    if (!listFolder(source, &entries))
        return false;
    for (const FolderListing::Entry &entry : std::as_const(entries)) {
        const QByteArray from = FolderListing::join(source, entry.name);
        const QByteArray to = FolderListing::join(target, entry.name);
        bool copied = false;
        switch (entry.kind) {
        case Kind::Link:
            copied = mayChange() && removeTree(to) && copyLink(from, to);
            break;
        case Kind::Folder:
            copied = copyTree(from, to);
            break;
        case Kind::File:
            copied = copyFileReplacing(from, to);
            break;
        case Kind::Other:
            // A pipe, socket or device has no content to copy (and reading a pipe would wait
            // for a writer).
            lastSystemError =
                CommitMessages::text(
                    QT_TRANSLATE_NOOP("CommitMessages", "%1 不是文件、文件夹或链接，无法复制"))
                    .arg(QDir::toNativeSeparators(QFile::decodeName(source) + QLatin1Char('/') +
                                                  FolderListing::readableName(entry.name)));
            break;
        }
        if (!copied)
            return false;
    }
    setFileMode(target, fileModeOf(source));
    return true;
}

// Gives every entry below the staged folder `staged` the mode of its counterpart below
// `previous` (the folders after what they hold); a file without one takes the mode the files
// of `previousRoot` share (`sharedMode`, judged once, -2 until then).
void keepModesBelow(const QByteArray &previous, const QByteArray &staged,
                    const QString &previousRoot, int *sharedMode)
{
    QList<FolderListing::Entry> entries;
    FolderListing::list(staged, &entries);
    for (const FolderListing::Entry &entry : std::as_const(entries)) {
        if (entry.kind == Kind::Link)
            continue;
        const QByteArray path = FolderListing::join(staged, entry.name);
        const QByteArray counterpart = FolderListing::join(previous, entry.name);
        Kind counterpartKind = Kind::Other;
        const bool counterpartExists = FolderListing::kindOf(counterpart, &counterpartKind);
        if (entry.kind == Kind::Folder) {
            keepModesBelow(counterpart, path, previousRoot, sharedMode);
            if (counterpartExists && counterpartKind == Kind::Folder)
                setFileMode(path, fileModeOf(counterpart));
            continue;
        }
        if (counterpartExists && counterpartKind == Kind::File) {
            setFileMode(path, fileModeOf(counterpart));
            continue;
        }
        if (*sharedMode == -2)
            *sharedMode = sharedFileMode(previousRoot);
        setFileMode(path, *sharedMode);
    }
}
#else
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

bool copyFileReplacing(const QString &source, const QString &target)
{
    if (!mayChange())
        return false;
    if (FileMoves::occupied(target) && !QFile::remove(target))
        return false;
    std::error_code error;
    std::filesystem::copy_file(FileMoves::fsPath(source), FileMoves::fsPath(target), error);
    if (error) {
        noteError(error);
        return false;
    }
    if (!currentCopyCheckpoint.isEmpty())
        CommitCheckpoints::reach(currentCopyCheckpoint);
    return true;
}
#endif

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
#ifdef Q_OS_UNIX
    const QByteArray from = QFile::encodeName(source);
    Kind kind = Kind::Other;
    if (!FolderListing::kindOf(from, &kind)) {
        noteErrno();
        return false;
    }
    if (kind == Kind::Link)
        return copyLink(from, QFile::encodeName(target));
    if (kind == Kind::Folder)
        return copyRecursively(source, target);
    return copyFileReplacing(from, QFile::encodeName(target));
#else
    const QFileInfo info(source);
    if (info.isSymLink())
        return copyLink(source, target);
    if (info.isDir())
        return FileMoves::copyRecursively(source, target);
    return copyFileReplacing(source, target);
#endif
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

bool FileMoves::makeFolder(const QByteArray &path)
{
    if (!mayChange())
        return false;
#ifdef Q_OS_UNIX
    struct stat info;
    if (::mkdir(path.constData(), 0777) == 0 ||
        (errno == EEXIST && ::lstat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode)))
        return true;
    noteErrno();
    return false;
#else
    return makePath(QFile::decodeName(path));
#endif
}

// Removes whatever is at the path: a folder with its contents, a file or a link as itself.
bool FileMoves::removeAny(const QString &path)
{
    if (!mayChange())
        return false;
#ifdef Q_OS_UNIX
    // Every entry below goes, whatever bytes its name holds.
    const QByteArray native = QFile::encodeName(path);
    if (removeTree(native))
        return true;
    letOwnerEmpty(native);
    return removeTree(native);
#else
    const QFileInfo info(path);
    if (info.isSymLink())
        return QFile::remove(path);
    if (info.isDir())
        return QDir(path).removeRecursively();
    if (!info.exists())
        return true;
    return QFile::remove(path);
#endif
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
    keepModesBelow(QFile::encodeName(previous), QFile::encodeName(staged), previous, &sharedMode);
    setFileMode(staged, fileModeOf(previous));
#else
    Q_UNUSED(previous)
    Q_UNUSED(staged)
#endif
}

bool FileMoves::ensureParentDir(const QString &path)
{
    return makePath(QFileInfo(path).absolutePath());
}

bool FileMoves::moveWithRetry(const QString &source, const QString &target, const RunStop &stop)
{
    if (!ensureParentDir(target))
        return false;
    if (occupied(target))
        return false;
    for (int attempt = 0; attempt < 3; ++attempt) {
        // A moment for whatever held the entry (a scanner, an indexer) to let it go: nothing
        // of another run, and never long enough to hold a user; none once the run stopped.
        if (attempt > 0 && !isForcingCopy())
            RunWait(stop).pause(attempt == 1 ? 50 : 100);
        if (tryRename(source, target))
            return true;
    }
    return moveByCopy(source, target);
}

bool FileMoves::moveDirectory(const QString &source, const QString &target, bool isDirectory,
                              const RunStop &stop)
{
    if (!isDirectory)
        return moveWithRetry(source, target, stop);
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
#ifdef Q_OS_UNIX
    // Listed as the system names the entries: none is left out for its name's bytes.
    return copyTree(QFile::encodeName(source), QFile::encodeName(target));
#else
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
    return true;
#endif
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
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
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
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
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
