#include "services/export/LibraryLock.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>

namespace Corvane {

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
    if (lock->tryLock(0)) {
        qDebug() << "LibraryLock: Locked" << path;
        m_lock = std::move(lock);
        m_path = path;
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
    QString text = QStringLiteral("Library \"%1\" in %2 is being written by another conversion")
                       .arg(libraryName, library);
    if (known)
        text += QStringLiteral(" (process %1)").arg(pid);
    text += QStringLiteral("; nothing was changed. Run again when it has finished.");
    qWarning().noquote() << "LibraryLock:" << text;
    if (error != nullptr)
        *error = text;
    return false;
}

void LibraryLock::release()
{
    if (!m_lock)
        return;
    m_lock->unlock();
    qDebug() << "LibraryLock: Released" << m_path;
    m_lock.reset();
    m_path.clear();
}

bool LibraryLock::isHeld() const
{
    return m_lock != nullptr;
}

} // namespace Corvane
