#include "services/export/TempFileManager.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMutexLocker>
#include <QRandomGenerator>

namespace Corvane {

namespace {

// How many managers count on each temp folder; a folder shared by two stages is removed only
// by the last of them.
QHash<QString, int> tempDirUseCounts;
QMutex tempDirUseMutex;

void releaseTempDir(const QString &tempDir)
{
    if (tempDir.isEmpty())
        return;
    QMutexLocker locker(&tempDirUseMutex);
    auto it = tempDirUseCounts.find(tempDir);
    if (it == tempDirUseCounts.end())
        return;
    if (--it.value() < 1)
        tempDirUseCounts.erase(it);
}

void acquireTempDir(const QString &tempDir)
{
    if (tempDir.isEmpty())
        return;
    QMutexLocker locker(&tempDirUseMutex);
    ++tempDirUseCounts[tempDir];
}

bool isTempDirShared(const QString &tempDir)
{
    QMutexLocker locker(&tempDirUseMutex);
    return tempDirUseCounts.value(tempDir) > 1;
}

int tempDirUseCount(const QString &tempDir)
{
    QMutexLocker locker(&tempDirUseMutex);
    return tempDirUseCounts.value(tempDir);
}

QString tempDirOf(const QString &outputRoot, const QString &folderName)
{
    return outputRoot.isEmpty() ? QString() : QDir(outputRoot).filePath(folderName);
}

// Removes a tracked path: a folder with its contents (a link to a folder as the link only), a
// file or link as itself.
bool removeTracked(const QString &path)
{
    const QFileInfo info(path);
    if (info.isDir() && !info.isSymLink())
        return QDir(path).removeRecursively();
    if (!info.exists() && !info.isSymLink())
        return true;
    return QFile::remove(path);
}

} // namespace

TempFileManager::TempFileManager(QObject *parent)
    : QObject(parent)
{}

TempFileManager::~TempFileManager()
{
    QMutexLocker locker(&m_mutex);
    for (const QString &path : std::as_const(m_trackedPaths))
        removeTracked(path);
    m_trackedPaths.clear();
    const QString tempDir = m_registeredTempDir;
    releaseTempDir(tempDir);
    m_registeredTempDir.clear();
    if (tempDir.isEmpty() || tempDirUseCount(tempDir) > 0)
        return;
    QDir dir(tempDir);
    if (dir.exists() &&
        dir.isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        QDir().rmdir(tempDir);
}

void TempFileManager::setOutputPath(const QString &path)
{
    QMutexLocker locker(&m_mutex);
    const QString tempDir = tempDirOf(path, m_tempFolderName);
    if (tempDir != m_registeredTempDir) {
        releaseTempDir(m_registeredTempDir);
        acquireTempDir(tempDir);
        m_registeredTempDir = tempDir;
    }
    m_outputPath = path;
}

QString TempFileManager::outputPath() const
{
    QMutexLocker locker(&m_mutex);
    return m_outputPath;
}

QString TempFileManager::tempDirectoryPath() const
{
    QMutexLocker locker(&m_mutex);
    return tempDirOf(m_outputPath, m_tempFolderName);
}

bool TempFileManager::ensureTempDirectory()
{
    const QString tempDir = tempDirOf(m_outputPath, m_tempFolderName);
    if (tempDir.isEmpty()) {
        qWarning() << "TempFileManager::ensureTempDirectory: tempDir is empty, m_outputPath:"
                   << m_outputPath;
        return false;
    }
    if (QFileInfo(tempDir).isDir())
        return true;
    const bool created = QDir().mkpath(tempDir);
    qDebug() << "TempFileManager::ensureTempDirectory: Created" << tempDir << "result:" << created;
    return created;
}

QString TempFileManager::makeTrackedPath(const QString &name)
{
    if (!ensureTempDirectory())
        return QString();
    const QString path = tempDirOf(m_outputPath, m_tempFolderName) + QDir::separator() + name;
    m_trackedPaths.insert(path);
    return path;
}

QString TempFileManager::createTempPath(const QString &componentId, const QString &suffix)
{
    QMutexLocker locker(&m_mutex);
    const QString random = QString::number(QRandomGenerator::global()->generate64(), 16);
    const QString path = makeTrackedPath(componentId + QLatin1Char('_') + random + suffix);
    if (!path.isEmpty())
        qDebug() << "TempFileManager: Created temp path:" << path
                 << "for component:" << componentId;
    return path;
}

QString TempFileManager::createSymbolTempPath(const QString &baseName, const QString &suffix)
{
    QMutexLocker locker(&m_mutex);
    const QString path = makeTrackedPath(baseName + suffix);
    if (!path.isEmpty())
        qDebug() << "TempFileManager: Created symbol temp path:" << path;
    return path;
}

QString TempFileManager::createTempDirectoryPath(const QString &name)
{
    QMutexLocker locker(&m_mutex);
    const QString path = makeTrackedPath(name);
    if (!path.isEmpty())
        qDebug() << "TempFileManager: Created temp directory path:" << path;
    return path;
}

void TempFileManager::trackTempPath(const QString &path)
{
    QMutexLocker locker(&m_mutex);
    m_trackedPaths.insert(path);
}

bool TempFileManager::commitFile(const QString &tempPath, const QString &finalPath)
{
    bool result = false;
    {
        QMutexLocker locker(&m_mutex);
        result = commitEntries({CommitEntry{tempPath, finalPath, false}});
    }
    emit commitCompleted(finalPath, result);
    return result;
}

bool TempFileManager::commitDirectory(const QString &tempPath, const QString &finalPath)
{
    bool result = false;
    {
        QMutexLocker locker(&m_mutex);
        result = commitEntries({CommitEntry{tempPath, finalPath, true}});
    }
    emit commitCompleted(finalPath, result);
    return result;
}

bool TempFileManager::commitAll(const QList<CommitEntry> &entries)
{
    if (entries.isEmpty())
        return true;
    bool result = false;
    {
        QMutexLocker locker(&m_mutex);
        result = commitEntries(entries);
    }
    for (const CommitEntry &entry : entries)
        emit commitCompleted(entry.finalPath, result);
    return result;
}

bool TempFileManager::commitAll(const QList<CommitEntry> &entries, quint64 generation)
{
    if (entries.isEmpty())
        return true;
    bool result = false;
    {
        QMutexLocker locker(&m_mutex);
        if (generation != m_generation) {
            qDebug() << "TempFileManager: Refusing a commit that follows a rollback:"
                     << entries.constFirst().finalPath;
            return false;
        }
        result = commitEntries(entries);
    }
    for (const CommitEntry &entry : entries)
        emit commitCompleted(entry.finalPath, result);
    return result;
}

quint64 TempFileManager::generation() const
{
    QMutexLocker locker(&m_mutex);
    return m_generation;
}

void TempFileManager::rollback()
{
    int count = 0;
    {
        QMutexLocker locker(&m_mutex);
        ++m_generation;
        for (const QString &path : std::as_const(m_trackedPaths)) {
            const QFileInfo info(path);
            if (info.isDir() && !info.isSymLink()) {
                if (QDir(path).removeRecursively())
                    ++count;
                else
                    qWarning() << "TempFileManager: Failed to remove temp directory:" << path;
                continue;
            }
            if (!info.exists() && !info.isSymLink()) {
                ++count;
                continue;
            }
            if (QFile::remove(path)) {
                qDebug() << "TempFileManager: Deleted:" << path;
                ++count;
            } else {
                qWarning() << "TempFileManager: Failed to delete:" << path;
            }
        }
        m_trackedPaths.clear();
        removeEmptyTempDir();
    }
    emit cleanupCompleted(count);
    qDebug() << "TempFileManager: Rolled back" << count << "temp files";
}

bool TempFileManager::removeEmptyTempDir()
{
    const QString tempDir = tempDirOf(m_outputPath, m_tempFolderName);
    if (tempDir.isEmpty() || !QFileInfo(tempDir).isDir())
        return true;
    if (isTempDirShared(tempDir))
        return false;
    if (!QDir(tempDir).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System |
                               QDir::NoDotAndDotDot))
        return false;
    if (QDir().rmdir(tempDir)) {
        qDebug() << "TempFileManager: Removed empty temp directory:" << tempDir;
        return true;
    }
    qWarning() << "TempFileManager: Failed to remove empty temp directory:" << tempDir;
    return false;
}

} // namespace Corvane
