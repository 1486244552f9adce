#include "services/export/LibraryLock.h"

#include "services/export/commit/CommitLock.h"
#include "services/export/commit/CommitPaths.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QSysInfo>

#include <filesystem>
#include <system_error>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace Corvane {

namespace {

// What the system says when this account reads the lock file; empty when it can.
QString whyUnreadable(const QString &path)
{
    QFile file(path);
    if (!file.exists() || file.open(QIODevice::ReadOnly))
        return QString();
    return file.errorString();
}

} // namespace

LibraryLock::LibraryLock() = default;

LibraryLock::~LibraryLock()
{
    release();
}

QString LibraryLock::lockPath(const QString &outputDirectory, const QString &libraryName)
{
    return QDir(outputDirectory)
        .filePath(QLatin1Char('.') + libraryName + QStringLiteral(".corvane-lock"));
}

bool LibraryLock::acquire(const QString &outputDirectory, const QString &libraryName,
                          QString *error)
{
    const QString path =
        QDir::cleanPath(QFileInfo(lockPath(outputDirectory, libraryName)).absoluteFilePath());
    if (m_lock && path == m_path)
        return true;
    release();
    if (!QDir().mkpath(outputDirectory)) {
        qWarning() << "LibraryLock: Cannot create the output folder for the lock:"
                   << outputDirectory;
        return true;
    }
    auto lock = std::make_unique<QLockFile>(path);
    // Never stale by age: a long run keeps its lock. A lock whose process has ended is stale.
    lock->setStaleLockTime(0);
    bool locked = lock->tryLock(0);
    // QLockFile never takes over a file it cannot read: one that names no process is taken
    // over here once no run can still be writing it.
    QString removalError;
    if (!locked && lock->error() == QLockFile::LockFailedError &&
        removeAbandonedLock(path, &removalError)) {
        qInfo() << "LibraryLock: Removed a lock file that named no conversion:" << path;
        locked = lock->tryLock(0);
    }
    // Nor one that names an ended run when it cannot write it, nor one whose process id was
    // reused by a live process of the same name: removed here when nobody holds it.
    QString endedRunError;
    if (!locked && lock->error() == QLockFile::LockFailedError &&
        removeEndedRunsLock(path, &endedRunError)) {
        qInfo() << "LibraryLock: Removed the lock file of a conversion that has ended:" << path;
        locked = lock->tryLock(0);
    }
    if (locked) {
        qDebug() << "LibraryLock: Locked" << path;
        m_lock = std::move(lock);
        m_path = path;
        // A start of any kind finds this lock by the marker, should this run be killed.
        m_markerPath = CommitPaths::stagingMarkersFolder() + QLatin1Char('/') + kMarkerPrefix +
                       QString::number(QRandomGenerator::global()->generate64(), 16);
        QSaveFile marker(m_markerPath);
        if (QDir().mkpath(QFileInfo(m_markerPath).path()) && marker.open(QIODevice::WriteOnly)) {
            marker.write(path.toUtf8());
            if (!marker.commit())
                m_markerPath.clear();
        } else {
            m_markerPath.clear();
        }
        return true;
    }
    if (lock->error() != QLockFile::LockFailedError) {
        qWarning() << "LibraryLock: Cannot create the lock file, going on without it:" << path
                   << "error:" << int(lock->error());
        return true;
    }
    qint64 pid = 0;
    QString host;
    QString application;
    const bool known = lock->getLockInfo(&pid, &host, &application);
    const QString library = QDir::toNativeSeparators(QDir(outputDirectory).absolutePath());
    const QString file = QDir::toNativeSeparators(path);
    const QString unreadable = known ? QString() : whyUnreadable(path);
    QString text;
    if (!unreadable.isEmpty()) {
        const QString owner = QFileInfo(path).owner();
        text = QStringLiteral("Library \"%1\" in %2 is locked by %3, a lock file this account "
                              "cannot read (%4); nothing was changed. If no conversion is "
                              "running, delete that file (%5) and run again.")
                   .arg(libraryName, library, file, unreadable,
                        owner.isEmpty()
                            ? QStringLiteral("an administrator can")
                            : QStringLiteral("it belongs to the account \"%1\": that account or "
                                             "an administrator can")
                                  .arg(owner));
    } else if (!known && !removalError.isEmpty()) {
        text = QStringLiteral("Library \"%1\" in %2 is locked by %3, a lock file that names no "
                              "conversion and cannot be removed (%4); nothing was changed. "
                              "Delete that file and run again.")
                   .arg(libraryName, library, file, removalError);
    } else if (!known) {
        // Just made by a run that has not written its content yet.
        text = QStringLiteral("Library \"%1\" in %2 is being written by another conversion "
                              "(lock file %3); nothing was changed. Run again when it has "
                              "finished.")
                   .arg(libraryName, library, file);
    } else if (!endedRunError.isEmpty()) {
        const QString owner = QFileInfo(path).owner();
        text = QStringLiteral("Library \"%1\" in %2 is locked by %3, the lock file of a conversion "
                              "that has ended (process %4 holds it no longer), and it cannot be "
                              "removed: %5. Nothing was changed. Delete that file (%6) and run "
                              "again.")
                   .arg(libraryName, library, file, QString::number(pid), endedRunError,
                        owner.isEmpty()
                            ? QStringLiteral("an administrator can")
                            : QStringLiteral("it belongs to the account \"%1\": that account or "
                                             "an administrator can")
                                  .arg(owner));
    } else if (!host.isEmpty() && host != QSysInfo::machineHostName()) {
        text = QStringLiteral("Library \"%1\" in %2 is locked by process %3 on host \"%4\" (lock "
                              "file %5); nothing was changed. This computer cannot tell whether "
                              "that process still runs: if no conversion is running on %4, "
                              "delete the lock file and run again.")
                   .arg(libraryName, library, QString::number(pid), host, file);
    } else {
        text = QStringLiteral("Library \"%1\" in %2 is being written by another conversion "
                              "(process %3); nothing was changed. Run again when it has finished.")
                   .arg(libraryName, library, QString::number(pid));
    }
    qWarning().noquote() << "LibraryLock:" << text;
    if (error != nullptr)
        *error = text;
    return false;
}

bool LibraryLock::isAbandoned(const QString &path) const
{
    const QFileInfo info(path);
    if (!info.exists() || info.isDir())
        return false;
    qint64 pid = 0;
    QString host;
    QString application;
    if (QLockFile(path).getLockInfo(&pid, &host, &application))
        return false;
    // A time ahead of now (a clock set back, a host whose clock runs ahead) counts as well.
    const qint64 age = info.lastModified().msecsTo(QDateTime::currentDateTime());
    return qAbs(age) >= m_unreadableLockAge.count();
}

bool LibraryLock::removeAbandonedLock(const QString &path, QString *why) const
{
    if (!isAbandoned(path))
        return false;
    // Two runs may find it at once: only the one that holds the remover's lock (the one
    // QLockFile uses for its own stale files) removes it, after looking again.
    QLockFile remover(path + QStringLiteral(".rmlock"));
    if (!remover.tryLock(0))
        return false;
    if (!isAbandoned(path))
        return !QFileInfo::exists(path);
    QFile file(path);
    if (file.remove() || !QFileInfo::exists(path))
        return true;
    qWarning() << "LibraryLock: Cannot remove a lock file that names no conversion:" << path
               << file.errorString();
    if (why != nullptr)
        *why = file.errorString();
    return false;
}

bool LibraryLock::isEndedRunsLock(const QString &path)
{
    qint64 pid = 0;
    QString host;
    QString application;
    if (!QLockFile(path).getLockInfo(&pid, &host, &application))
        return false;
    if (!host.isEmpty() && host != QSysInfo::machineHostName())
        return false;
    // Alive only while its holder holds it, by the rule of every lock of the commit.
    return CommitLock::holderOf(path) == CommitLock::Holder::Nobody;
}

bool LibraryLock::removeEndedRunsLock(const QString &path, QString *why)
{
    if (!isEndedRunsLock(path))
        return false;
    // As for an abandoned lock: one run removes it, after looking again. In a folder where
    // nothing can be made no run can take the lock either: the removal is tried alone, for the
    // system's reason.
    QLockFile remover(path + QStringLiteral(".rmlock"));
    const bool alone = remover.tryLock(0);
    if (!alone && remover.error() == QLockFile::LockFailedError)
        return false;
    if (alone && !isEndedRunsLock(path))
        return !QFileInfo::exists(path);
    std::error_code error;
#ifdef Q_OS_WIN
    std::filesystem::remove(std::filesystem::path(path.toStdWString()), error);
#else
    std::filesystem::remove(std::filesystem::path(QFile::encodeName(path).toStdString()), error);
#endif
    if (!error)
        return true;
    const QString reason = QString::fromLocal8Bit(error.message().c_str());
    qWarning() << "LibraryLock: Cannot remove the lock file of a conversion that has ended:" << path
               << reason;
    if (why != nullptr)
        *why = reason;
    return false;
}

void LibraryLock::removeStaleLocks(const QString &outputDirectory)
{
    const QDir dir(outputDirectory);
    const QStringList names = dir.entryList({QStringLiteral(".*.corvane-lock")},
                                            QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names) {
        // Removed only when no live run of this host holds it; another host's lock stays.
        if (removeEndedRunsLock(dir.filePath(name), nullptr))
            qInfo() << "LibraryLock: Removed the lock of a conversion that ended:"
                    << dir.filePath(name);
    }
}

void LibraryLock::release()
{
    if (!m_lock)
        return;
    m_lock->unlock();
    qDebug() << "LibraryLock: Released" << m_path;
    if (!m_markerPath.isEmpty())
        QFile::remove(m_markerPath);
    m_markerPath.clear();
    m_lock.reset();
    m_path.clear();
}

bool LibraryLock::isHeld() const
{
    return m_lock != nullptr;
}

} // namespace Corvane
