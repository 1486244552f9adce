/*
 * Replaces a file by writing a temporary one beside it and renaming that over the target. Two
 * fields carry the state between steps: m_tempPath is non-empty while a temporary file exists, and
 * m_synced says whether commit() may use it. The order is writeOnly(), then sync() or
 * markSynced(), then commit(), then syncFolder(). A step that fails after the temporary file was
 * made removes it through discard(), so the object can be staged again.
 */
#include "services/cache/StagedCacheFile.h"

#include "core/logging/Logger.h"
#include "utils/AtomicFileWriter.h"
#include "utils/CheckedFileWrite.h"

#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>

#include <cerrno>
#include <cstring>

namespace Corvane {

namespace {

QMutex &syncHookMutex()
{
    static QMutex mutex;
    return mutex;
}

StagedCacheFile::SyncHook &syncHook()
{
    static StagedCacheFile::SyncHook hook;
    return hook;
}

// Copies the hook under the mutex and calls it after the release, so a hook that blocks, or that
// calls setSyncHook(), does not hold up other threads or deadlock on itself.
void runSyncHook(const QString &path)
{
    StagedCacheFile::SyncHook hook;
    {
        QMutexLocker locker(&syncHookMutex());
        hook = syncHook();
    }
    if (hook)
        hook(path);
}

} // namespace

StagedCacheFile::StagedCacheFile(const QString &path)
    : m_path(path)
{}

StagedCacheFile::~StagedCacheFile()
{
    discard();
}

bool StagedCacheFile::stage(const QByteArray &bytes)
{
    return writeOnly(bytes) && sync();
}

bool StagedCacheFile::writeOnly(const QByteArray &bytes)
{
    // A second call drops the file staged before it, whose name would otherwise be lost and the
    // file left in the folder.
    discard();
    if (m_path.isEmpty())
        return false;
    const QFileInfo target(m_path);
    // The temporary file is made in the target's own folder because a rename is atomic only within
    // one file system.
    const QString temp = AtomicFileWriter::makeTempPath(
        target.absolutePath(), QLatin1Char('.') + target.fileName(), QStringLiteral(".tmp"));
    QFile file(temp);
    // NewOnly: never write through a name that something else has put there.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        m_failure = CheckedFileWrite::whyNotOpened(file);
        return false;
    }
    // Recorded only once the open succeeded: had the name already been taken, discard() would
    // otherwise delete a file that belongs to someone else.
    m_tempPath = temp;
    m_synced = false;
    const bool written = CheckedFileWrite::writeAll(file, bytes) && file.flush();
    if (!written)
        m_failure = CheckedFileWrite::reasonOf(file);
    file.close();
    // Closing can bring up an error after a good write. The reason is read here only in that case,
    // so that of a failed write is kept.
    if (!written || file.error() != QFileDevice::NoError) {
        if (written)
            m_failure = CheckedFileWrite::reasonOf(file);
        discard();
        return false;
    }
    return true;
}

bool StagedCacheFile::sync()
{
    if (m_tempPath.isEmpty())
        return false;
    // The content reaches the disk before the name does.
    runSyncHook(m_path);
    if (!AtomicFileWriter::syncToDisk(m_tempPath, false)) {
        // errno is read before discard(), whose file removal could overwrite it.
        m_failure = QString::fromLocal8Bit(std::strerror(errno));
        discard();
        return false;
    }
    m_synced = true;
    return true;
}

void StagedCacheFile::markSynced()
{
    // With nothing staged the flag stays false, so commit() still refuses.
    m_synced = !m_tempPath.isEmpty();
}

bool StagedCacheFile::commit()
{
    if (m_tempPath.isEmpty() || !m_synced)
        return false;
    const QFileInfo target(m_path);
    // The rename brings the temporary file's permissions along, so those of an existing target are
    // copied first; a new target keeps the ones the temporary file was created with.
    if (target.isFile())
        QFile::setPermissions(m_tempPath, QFile::permissions(m_path));
    QString error;
    if (!AtomicFileWriter::replaceFile(m_tempPath, m_path, &error)) {
        CORVANE_LOG_WARN(Core, QStringLiteral("Failed to move {} into place: {}"), m_path, error);
        m_failure = error;
        discard();
        return false;
    }
    // The temporary name no longer exists after the rename. Clearing it leaves the destructor
    // nothing to remove and makes a second commit() return false.
    m_tempPath.clear();
    return true;
}

void StagedCacheFile::syncFolder() const
{
    const QString folder = QFileInfo(m_path).absolutePath();
    if (!AtomicFileWriter::syncToDisk(folder, true))
        CORVANE_LOG_WARN(Core, QStringLiteral("Failed to sync the folder: {}"), folder);
}

void StagedCacheFile::setSyncHook(const SyncHook &hook)
{
    QMutexLocker locker(&syncHookMutex());
    syncHook() = hook;
}

void StagedCacheFile::discard()
{
    if (m_tempPath.isEmpty())
        return;
    QFile::remove(m_tempPath);
    m_tempPath.clear();
}

} // namespace Corvane
