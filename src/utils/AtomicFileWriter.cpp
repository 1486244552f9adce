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
#include <filesystem>
#include <system_error>

#if defined(Q_OS_LINUX)
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace Corvane {

namespace {

constexpr int kDefaultLockTimeoutMs = 30000;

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

QString lockFilePath(const QString &finalPath)
{
    const QString folder = QFileInfo(finalPath).absolutePath();
    const quint64 hash = static_cast<quint64>(qHash(finalPath, 0));
    return folder + QStringLiteral("/.%1.lock").arg(QString::number(hash, 16));
}

std::filesystem::path toFsPath(const QString &path)
{
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

// Replaces the target in one step (rename(2) semantics: an existing file is swapped out
// atomically, a directory is never replaced).
bool replaceFile(const QString &from, const QString &to, QString *error)
{
    std::error_code code;
    std::filesystem::rename(toFsPath(from), toFsPath(to), code);
    if (code) {
        *error = QString::fromStdString(code.message());
        return false;
    }
    return true;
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
                                       const QString &suffix, const QByteArray &data)
{
    return writeAtomically(tempDir, finalPath, suffix,
                           [&data](const QString &tempPath) { return writeBytes(tempPath, data); });
}

bool AtomicFileWriter::writeAtomically(const QString &tempDir, const QString &finalPath,
                                       const QString &suffix, const WriteFunction &writeFunc)
{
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

    QLockFile lock(lockFilePath(finalPath));
    lock.setStaleLockTime(0); // stale only when its owner died, never by age
    if (!lock.tryLock(lockTimeout())) {
        qWarning() << "AtomicFileWriter: Failed to acquire lock for:" << finalPath;
        QFile::remove(tempPath);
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

    if (!QFileInfo::exists(finalPath)) {
        qWarning() << "AtomicFileWriter: Final file not found after rename:" << finalPath;
        return false;
    }
    qDebug() << "AtomicFileWriter: File written atomically:" << finalPath;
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
    return QStringLiteral("%1/%2_%3_%4%5")
        .arg(dir, baseName, QString::number(currentThreadNumber()),
             QString::number(QDateTime::currentMSecsSinceEpoch(), 16), suffix);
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
