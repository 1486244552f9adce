#include "services/export/TempFileManager.h"

#include "core/i18n/WriterMessages.h"
#include "services/export/commit/CommitLock.h"
#include "services/export/commit/CommitOwnership.h"
#include "services/export/commit/CommitPaths.h"
#include "services/export/commit/CommitTransaction.h"
#include "services/export/commit/FileMoves.h"
#include "services/export/commit/TransactionRecovery.h"
#include "utils/CheckedFileWrite.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMutexLocker>
#include <QRandomGenerator>
#include <QSaveFile>

#include <algorithm>
#include <utility>
#include <vector>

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

constexpr int kLockFolderAttempts = 5;

// What the system says when a file is made in the folder (made first if it is missing); empty
// when it can be written.
QString whyNotWritable(const QString &folder)
{
    if (!FileMoves::makePath(folder))
        return FileMoves::lastError();
    return CheckedFileWrite::whyFolderTakesNoBytes(folder);
}

} // namespace

TempFileManager::TempFileManager(QObject *parent)
    : QObject(parent)
    , m_stagingName(CommitPaths::newStagingName())
{}

TempFileManager::~TempFileManager()
{
    QMutexLocker locker(&m_mutex);
    {
        // What is staged is removed only while the own folder is still this run's.
        const CommitOwnership ownership({m_stagingLock.get()});
        for (const QString &path : std::as_const(m_trackedPaths))
            FileMoves::removeAny(path);
    }
    m_trackedPaths.clear();
    const QString tempDir = m_registeredTempDir;
    releaseTempDir(tempDir);
    m_registeredTempDir.clear();
    releaseStagingFolder();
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
        // The own folder belongs to the old root; paths still tracked there stay tracked.
        if (m_trackedPaths.isEmpty())
            releaseStagingFolder();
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
    const QString tempDir = tempDirOf(m_outputPath, m_tempFolderName);
    return tempDir.isEmpty() ? QString() : tempDir + QLatin1Char('/') + m_stagingName;
}

bool TempFileManager::ensureTempDirectory()
{
    const QString tempDir = tempDirOf(m_outputPath, m_tempFolderName);
    if (tempDir.isEmpty()) {
        qWarning() << "TempFileManager::ensureTempDirectory: tempDir is empty, m_outputPath:"
                   << m_outputPath;
        return false;
    }
    const QString staging = tempDir + QLatin1Char('/') + m_stagingName;
    if (!m_stagingLock) {
        // The lock comes first: while it is there, ".tmp" is not empty, so no other run
        // removes it, and the own folder is never taken for a dead run's.
        auto lock = std::make_unique<CommitLock>(staging + CommitPaths::kStagingLockSuffix);
        bool locked = false;
        for (int attempt = 0; attempt < kLockFolderAttempts && !locked; ++attempt)
            locked = FileMoves::makePath(tempDir) && lock->tryLock();
        if (!locked) {
            qWarning() << "TempFileManager::ensureTempDirectory: Failed to lock staging folder:"
                       << staging << "error:" << int(lock->error());
            QString reason = whyNotWritable(tempDir);
            if (reason.isEmpty())
                reason = CommitMessages::text(
                    QT_TRANSLATE_NOOP("CommitMessages", "它的暂存文件夹正在使用中"));
            m_lastError = CommitMessages::text(
                              QT_TRANSLATE_NOOP("CommitMessages", "无法写入输出文件夹 %1：%2"))
                              .arg(QDir::toNativeSeparators(m_outputPath), reason);
            return false;
        }
        m_stagingLock = std::move(lock);
        // A start of any kind finds this output by the marker, should this run die.
        QSaveFile marker(CommitPaths::stagingMarkerPath(m_stagingName));
        if (FileMoves::ensureParentDir(marker.fileName()) && marker.open(QIODevice::WriteOnly)) {
            marker.write(QDir::cleanPath(QFileInfo(tempDir).absoluteFilePath()).toUtf8());
            marker.commit();
        }
        // Dead runs' transactions into this output are recovered before this one writes, and
        // their staging folders go (but what a commit that waits for a later start still
        // keeps there; this manager's own folder is held by its lock).
        TransactionRecovery::recoverOutputFolder(m_outputPath, nullptr, m_runStop);
    }
    if (QFileInfo(staging).isDir())
        return true;
    const bool created = FileMoves::makePath(staging);
    qDebug() << "TempFileManager::ensureTempDirectory: Created" << staging << "result:" << created;
    if (!created)
        m_lastError =
            CommitMessages::text(QT_TRANSLATE_NOOP("CommitMessages", "无法写入输出文件夹 %1：%2"))
                .arg(QDir::toNativeSeparators(m_outputPath), whyNotWritable(staging));
    return created;
}

void TempFileManager::releaseStagingFolder()
{
    if (!m_stagingLock)
        return;
    const QString staging =
        m_stagingLock->fileName().chopped(CommitPaths::kStagingLockSuffix.size());
    bool own = true;
    {
        const CommitOwnership ownership({m_stagingLock.get()});
        own = CommitOwnership::check();
        const QFileInfo info(staging);
        if (own && info.isDir() && !info.isSymLink())
            FileMoves::removeAny(staging);
    }
    // The lock goes; its file stays when it is no longer this run's (CommitLock::unlock).
    m_stagingLock->unlock();
    m_stagingLock.reset();
    if (!own) {
        // Taken for a dead run's while this run was stopped: the run that took the folder over
        // removed it, or keeps in it what a commit it finishes still needs. It is left to that
        // run and to the next start, which the marker leads to it.
        qWarning() << "TempFileManager: Another run took the staging folder over; it is left "
                      "to it:"
                   << staging;
        return;
    }
    QFile::remove(CommitPaths::stagingMarkerPath(m_stagingName));
    const QString tempDir = QFileInfo(staging).path();
    if (isTempDirShared(tempDir))
        return;
    if (QDir(tempDir).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System |
                              QDir::NoDotAndDotDot) &&
        QDir().rmdir(tempDir))
        qDebug() << "TempFileManager: Removed empty temp directory:" << tempDir;
}

QString TempFileManager::makeTrackedPath(const QString &name)
{
    m_lastError.clear();
    if (!ensureTempDirectory())
        return QString();
    const QString path = tempDirOf(m_outputPath, m_tempFolderName) + QLatin1Char('/') +
                         m_stagingName + QDir::separator() + name;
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
    return result;
}

bool TempFileManager::commitAll(const QList<CommitEntry> &entries, quint64 generation)
{
    if (entries.isEmpty())
        return true;
    bool result = false;
    {
        QMutexLocker locker(&m_mutex);
        // A run stopped by a signal rolls back a moment later, from its event loop: a commit
        // that would begin meanwhile never does.
        if (generation != m_generation || m_runStop.isStopRequested()) {
            qDebug() << "TempFileManager: Refusing a commit that follows a rollback:"
                     << entries.constFirst().finalPath;
            return false;
        }
        result = commitEntries(entries);
    }
    return result;
}

QString TempFileManager::lastError() const
{
    QMutexLocker locker(&m_mutex);
    return m_lastError;
}

quint64 TempFileManager::generation() const
{
    QMutexLocker locker(&m_mutex);
    return m_generation;
}

int TempFileManager::rollback()
{
    QMutexLocker locker(&m_mutex);
    ++m_generation;
    int count = 0;
    {
        // Only while the own folder is still this run's (CommitOwnership).
        const CommitOwnership ownership({m_stagingLock.get()});
        for (const QString &path : std::as_const(m_trackedPaths)) {
            // One that someone else removed counts as removed.
            if (FileMoves::removeAny(path))
                ++count;
            else
                qWarning() << "TempFileManager: Failed to delete:" << path;
        }
    }
    m_trackedPaths.clear();
    removeEmptyTempDir();
    qDebug() << "TempFileManager: Rolled back" << count << "temp files";
    return count;
}

QList<TransactionEntry> TempFileManager::takeReplacedTargets()
{
    QMutexLocker locker(&m_mutex);
    return std::exchange(m_replacedTargets, {});
}

bool TempFileManager::removeEmptyTempDir()
{
    // Everything in the own folder was made by this manager: once nothing is tracked, it goes
    // whole, with whatever a writer left beside its staged path.
    releaseStagingFolder();
    const QString tempDir = tempDirOf(m_outputPath, m_tempFolderName);
    if (tempDir.isEmpty() || !QFileInfo(tempDir).isDir())
        return true;
    if (isTempDirShared(tempDir))
        return false;
    // Never removes anything but an empty folder: files a user keeps in ".tmp" stay.
    if (!QDir(tempDir).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System |
                               QDir::NoDotAndDotDot))
        return false;
    if (QDir().rmdir(tempDir)) {
        qDebug() << "TempFileManager: Removed empty temp directory:" << tempDir;
        return true;
    }
    return false;
}

bool TempFileManager::commitEntries(const QList<CommitEntry> &entries)
{
    m_lastError.clear();
    if (entries.isEmpty())
        return true;
    for (const CommitEntry &entry : entries) {
        if (!entry.tempPath.isEmpty() &&
            !FileMoves::entryExists(entry.tempPath, entry.isDirectory)) {
            qWarning() << "TempFileManager: Temp path does not exist:" << entry.tempPath;
            m_trackedPaths.remove(entry.tempPath);
            m_lastError =
                CommitMessages::text(QT_TRANSLATE_NOOP("CommitMessages", "暂存的文件 %1 不见了"))
                    .arg(QDir::toNativeSeparators(entry.tempPath));
            return false;
        }
    }
    QList<TransactionEntry> replaced;
    bool takenOver = false;
    if (!CommitTransaction::run(entries, CommitPaths::cleanAbsolute(m_outputPath), &replaced,
                                &m_lastError, &takenOver, m_runStop)) {
        if (takenOver)
            forgetTakenOver(entries);
        return false;
    }
    noteCommitted(entries, replaced);
    return true;
}

void TempFileManager::forgetTakenOver(const QList<CommitEntry> &entries)
{
    for (const CommitEntry &entry : entries) {
        if (m_trackedPaths.remove(entry.tempPath))
            qDebug() << "TempFileManager: Left to the run that took its commit over:"
                     << entry.tempPath;
    }
}

void TempFileManager::noteCommitted(const QList<CommitEntry> &entries,
                                    const QList<TransactionEntry> &replaced)
{
    m_replacedTargets.append(replaced);
    for (int i = 0; i < entries.size(); ++i) {
        m_trackedPaths.remove(entries.at(i).tempPath);
        qDebug() << "TempFileManager: Committed with backup:" << entries.at(i).tempPath << "->"
                 << entries.at(i).finalPath;
    }
    // Paths still handed out are written later (by other workers of the stage): their folder
    // stays until they are committed or rolled back.
    if (m_trackedPaths.isEmpty())
        removeEmptyTempDir();
}

bool TempFileManager::commitTogether(const QList<TempFileManager *> &managers,
                                     const QList<QList<CommitEntry>> &entries,
                                     const QList<quint64> &generations, QString *error)
{
    // Every manager held at once, in one order, so that no rollback runs in the middle.
    QList<TempFileManager *> ordered = managers;
    std::sort(ordered.begin(), ordered.end());
    ordered.erase(std::unique(ordered.begin(), ordered.end()), ordered.end());
    std::vector<std::unique_ptr<QMutexLocker<QMutex>>> held;
    for (TempFileManager *manager : std::as_const(ordered))
        held.push_back(std::make_unique<QMutexLocker<QMutex>>(&manager->m_mutex));

    QString root;
    bool oneRoot = true;
    QList<CommitEntry> all;
    for (int i = 0; i < managers.size(); ++i) {
        TempFileManager *manager = managers.at(i);
        if (manager->m_generation != generations.value(i) || manager->m_runStop.isStopRequested()) {
            *error =
                CommitMessages::text(QT_TRANSLATE_NOOP("CommitMessages", "转换在提交库之前已取消"));
            return false;
        }
        // A manager with nothing to commit (a stage that wrote nothing) stages nowhere.
        const QString managerRoot = CommitPaths::cleanAbsolute(manager->m_outputPath);
        if (!entries.value(i).isEmpty()) {
            if (root.isEmpty())
                root = managerRoot;
            oneRoot = oneRoot && managerRoot == root;
        }
        for (const CommitEntry &entry : entries.value(i)) {
            if (!entry.tempPath.isEmpty() &&
                !FileMoves::entryExists(entry.tempPath, entry.isDirectory)) {
                *error = CommitMessages::text(
                             QT_TRANSLATE_NOOP("CommitMessages", "暂存的文件 %1 不见了"))
                             .arg(QDir::toNativeSeparators(entry.tempPath));
                return false;
            }
            all.append(entry);
        }
    }
    if (!oneRoot) {
        // Libraries staged below different roots: each is its own transaction. The stages of
        // one run never do that (the one stage of a LibrePCB run commits the project's library
        // and the workspace's in one transaction below the project).
        for (int i = 0; i < managers.size(); ++i) {
            if (!managers.at(i)->commitEntries(entries.value(i))) {
                *error = managers.at(i)->m_lastError;
                return false;
            }
        }
        return true;
    }
    if (all.isEmpty())
        return true;
    QList<TransactionEntry> replaced;
    bool takenOver = false;
    if (!CommitTransaction::run(all, root, &replaced, error, &takenOver,
                                managers.first()->runStop())) {
        if (takenOver) {
            for (int i = 0; i < managers.size(); ++i)
                managers.at(i)->forgetTakenOver(entries.value(i));
        }
        return false;
    }
    for (int i = 0; i < managers.size(); ++i) {
        QList<TransactionEntry> own;
        for (const TransactionEntry &entry : std::as_const(replaced)) {
            for (const CommitEntry &mine : entries.value(i)) {
                if (CommitPaths::cleanAbsolute(mine.finalPath) == entry.finalPath)
                    own.append(entry);
            }
        }
        managers.at(i)->noteCommitted(entries.value(i), own);
    }
    return true;
}

} // namespace Corvane
