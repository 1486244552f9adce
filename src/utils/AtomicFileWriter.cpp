#include "utils/AtomicFileWriter.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHashFunctions>
#include <QLockFile>
#include <QThread>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <system_error>

#if defined(Q_OS_UNIX)
#include <fcntl.h>
#include <unistd.h>
#endif
#if defined(Q_OS_LINUX)
#include <sys/syscall.h>
#endif

namespace Corvane {

namespace {

constexpr int kDefaultLockTimeoutMs = 30000;
// The longest file name, in bytes, that the usual file systems accept.
constexpr int kMaxFileNameBytes = 255;

std::atomic<int> &lockTimeoutMs()
{
    static std::atomic<int> timeout{kDefaultLockTimeoutMs};
    return timeout;
}

// The kernel's id of the calling thread: unique among the live threads of every process, so
// two writers never pick the same temporary name in the same millisecond.
quint64 currentThreadNumber()
{
#if defined(Q_OS_LINUX)
    return static_cast<quint64>(::syscall(SYS_gettid));
#else
    return static_cast<quint64>(reinterpret_cast<quintptr>(QThread::currentThreadId()));
#endif
}

std::filesystem::path toFsPath(const QString &path)
{
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

bool writeBytes(const QString &path, const QByteArray &data)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return false;
    }
    const qint64 written = file.write(data);
    file.close();
    return written == data.size() && file.error() == QFileDevice::NoError;
}

} // namespace

bool AtomicFileWriter::writeAtomically(const QString &tempDir, const QString &finalPath,
                                       const QString &suffix, const QByteArray &data,
                                       const RunStop &stop)
{
    return writeAtomically(
        tempDir, finalPath, suffix,
        [&data](const QString &tempPath) { return writeBytes(tempPath, data); }, stop);
}

bool AtomicFileWriter::writeAtomically(const QString &tempDir, const QString &finalPath,
                                       const QString &suffix, const WriteFunction &writeFunc,
                                       const RunStop &stop)
{
    RunWait lockWait{stop};
    return writeWith(tempDir, finalPath, suffix, writeFunc, lockWait, nullptr);
}

bool AtomicFileWriter::writeAtomically(const QString &tempDir, const QString &finalPath,
                                       const QString &suffix, const QByteArray &data,
                                       RunWait &lockWait, Failure *failure)
{
    return writeWith(
        tempDir, finalPath, suffix,
        [&data](const QString &tempPath) { return writeBytes(tempPath, data); }, lockWait, failure);
}

bool AtomicFileWriter::writeWith(const QString &tempDir, const QString &finalPath,
                                 const QString &suffix, const WriteFunction &writeFunc,
                                 RunWait &lockWait, Failure *failure)
{
    if (failure != nullptr)
        *failure = Failure::Failed;
    if (tempDir.isEmpty() || finalPath.isEmpty()) {
        qWarning() << "AtomicFileWriter: tempDir or finalPath is empty";
        return false;
    }

    // The temporary file lives beside the target: a rename within one folder is atomic and
    // never turns into a copy across file systems.
    const QFileInfo finalInfo(finalPath);
    const QString targetDir = finalInfo.absolutePath();
    if (!ensureDirectory(targetDir)) {
        qWarning() << "AtomicFileWriter: Failed to create temp directory:" << targetDir;
        return false;
    }

    const QString tempPath =
        makeTempPath(targetDir, QLatin1Char('.') + finalInfo.fileName(), suffix);
    if (!writeFunc || !writeFunc(tempPath)) {
        qWarning() << "AtomicFileWriter: writeFunc failed for:" << tempPath;
        QFile::remove(tempPath);
        return false;
    }
    if (!QFileInfo::exists(tempPath)) {
        qWarning() << "AtomicFileWriter: Temp file not found after write:" << tempPath;
        return false;
    }
    // The content reaches the disk before the name does: after a crash the target holds the
    // old content or the new, never an empty or partial file.
    if (!syncToDisk(tempPath, false)) {
        qWarning() << "AtomicFileWriter: Failed to sync:" << tempPath;
        QFile::remove(tempPath);
        return false;
    }

    QLockFile lock(lockPath(finalPath));
    lock.setStaleLockTime(0); // stale only when its owner died, never by age
    const RunWait::Outcome locked =
        lockWait.until([&lock] { return lock.tryLock(0); }, lockTimeout());
    if (locked != RunWait::Outcome::Ready) {
        qWarning() << "AtomicFileWriter: Failed to acquire lock for:" << finalPath;
        QFile::remove(tempPath);
        if (failure != nullptr)
            *failure = locked == RunWait::Outcome::Stopped ? Failure::Stopped : Failure::Locked;
        return false;
    }

    // Carry the old file's permissions over to its replacement.
    if (finalInfo.exists() && finalInfo.isFile()) {
        QFile::setPermissions(tempPath, QFile::permissions(finalPath));
    }

    QString error;
    if (!replaceFile(tempPath, finalPath, &error)) {
        qWarning() << "AtomicFileWriter: Failed to rename:" << tempPath << "to" << finalPath
                   << error;
        QFile::remove(tempPath);
        lock.unlock();
        return false;
    }
    lock.unlock();
    // Makes the rename itself durable. The new file is in place either way, so a failure here
    // is only worth a warning.
    if (!syncToDisk(targetDir, true))
        qWarning() << "AtomicFileWriter: Failed to sync the folder:" << targetDir;

    if (!QFileInfo::exists(finalPath)) {
        qWarning() << "AtomicFileWriter: Final file not found after rename:" << finalPath;
        return false;
    }
    qDebug() << "AtomicFileWriter: File written atomically:" << finalPath;
    if (failure != nullptr)
        *failure = Failure::None;
    return true;
}

bool AtomicFileWriter::syncToDisk(const QString &path, bool folder)
{
#if defined(Q_OS_UNIX)
    const int fd = ::open(QFile::encodeName(path).constData(),
                          (folder ? O_RDONLY | O_DIRECTORY : O_RDONLY) | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    int result = ::fsync(fd);
    if (result != 0 && folder && (errno == EINVAL || errno == EROFS))
        result = 0;
    ::close(fd);
    return result == 0;
#else
    Q_UNUSED(path);
    Q_UNUSED(folder);
    return true;
#endif
}

bool AtomicFileWriter::syncFileSystem(const QString &path)
{
#if defined(Q_OS_LINUX)
    // Without a wait on a FIFO put in the file's place.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    const int result = ::syncfs(fd);
    ::close(fd);
    return result == 0;
#elif defined(Q_OS_UNIX)
    if (!QFileInfo::exists(path))
        return false;
    ::sync();
    return true;
#else
    Q_UNUSED(path);
    return true;
#endif
}

bool AtomicFileWriter::replaceFile(const QString &from, const QString &to, QString *error)
{
    std::error_code code;
    std::filesystem::rename(toFsPath(from), toFsPath(to), code);
    if (code) {
        *error = QString::fromStdString(code.message());
        return false;
    }
    return true;
}

bool AtomicFileWriter::ensureDirectory(const QString &dirPath)
{
    QDir current;
    if (current.exists(dirPath)) {
        return true;
    }
    return current.mkpath(dirPath);
}

QString AtomicFileWriter::makeTempPath(const QString &dir, const QString &baseName,
                                       const QString &suffix)
{
    const QString tail = QStringLiteral("_%1_%2%3")
                             .arg(QString::number(currentThreadNumber()),
                                  QString::number(QDateTime::currentMSecsSinceEpoch(), 16), suffix);
    // The base name is cut (never inside a surrogate pair) so that the whole name stays within
    // the file system's limit even for a target whose own name is near it.
    QString base = baseName;
    const int room = kMaxFileNameBytes - int(QFile::encodeName(tail).size());
    while (!base.isEmpty() && int(QFile::encodeName(base).size()) > room) {
        base.chop(1);
        if (!base.isEmpty() && base.back().isHighSurrogate())
            base.chop(1);
    }
    return dir + QLatin1Char('/') + base + tail;
}

QString AtomicFileWriter::lockPath(const QString &finalPath)
{
    // Keyed on the cleaned absolute path, so that "a//b", "a/./b" and "a/b" share one lock.
    const QString target = QDir::cleanPath(QFileInfo(finalPath).absoluteFilePath());
    const QString folder = QFileInfo(target).absolutePath();
    const quint64 hash = static_cast<quint64>(qHash(target, 0));
    return folder + QStringLiteral("/.%1.lock").arg(QString::number(hash, 16));
}

void AtomicFileWriter::setLockTimeout(int milliseconds)
{
    lockTimeoutMs().store(milliseconds);
}

int AtomicFileWriter::lockTimeout()
{
    return lockTimeoutMs().load();
}

} // namespace Corvane
