// The transaction of TempFileManager: backups, promotion, manifest and start-up recovery.

#include "services/export/LibraryInstallation.h"
#include "services/export/TempFileManager.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QMutexLocker>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QStandardPaths>
#include <QThread>

#include <filesystem>
#include <system_error>

#include <algorithm>

namespace Corvane {

namespace {

const QString kManifestName = QStringLiteral("manifest.json");
const QString kLockName = QStringLiteral("transaction.lock");
// Siblings a move leaves while it runs: the copy being built beside its target, and the
// source renamed aside before it is deleted. Recovery removes them.
const QString kPartialSuffix = QStringLiteral(".corvane-partial");
const QString kAsideSuffix = QStringLiteral(".corvane-aside");
// Where recovery keeps the content of an unfinished transaction that had reached a final path.
const QString kRolledBackPrefix = QStringLiteral("rolledback_");
// Held by a start while it recovers and prunes, so that two starts never prune together.
const QString kRecoveryLockName = QStringLiteral(".recovery.lock");
constexpr int kRecoveryLockWaitMs = 10000;

QMutex testSeamMutex;
QString backupRootOverride;
bool forceCopy = false;
std::function<void(const QString &)> checkpointFunction;

// The checkpoint of the copy that runs now on this thread ("backup-copy", "promotion-copy").
thread_local QString currentCopyCheckpoint;

void checkpoint(const QString &name)
{
    std::function<void(const QString &)> function;
    {
        QMutexLocker locker(&testSeamMutex);
        function = checkpointFunction;
    }
    if (function)
        function(name);
}

bool isForcingCopy()
{
    QMutexLocker locker(&testSeamMutex);
    return forceCopy;
}

std::filesystem::path fsPath(const QString &path)
{
#ifdef Q_OS_WIN
    return std::filesystem::path(path.toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(path).toStdString());
#endif
}

// Whether anything, a dangling link included, is at the path.
bool occupied(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// One rename(2): atomic on one file system, never a copy (QFile::rename would quietly copy
// across file systems). Refuses an occupied target, which rename(2) would replace.
bool renamePlain(const QString &source, const QString &target)
{
    if (occupied(target) || !occupied(source))
        return false;
    std::error_code error;
    std::filesystem::rename(fsPath(source), fsPath(target), error);
    return !error;
}

// Removes whatever is at the path: a folder with its contents, a file or a link as itself.
bool removeAny(const QString &path)
{
    const QFileInfo info(path);
    if (info.isSymLink())
        return QFile::remove(path);
    if (info.isDir())
        return QDir(path).removeRecursively();
    if (!info.exists())
        return true;
    return QFile::remove(path);
}

bool copyLink(const QString &source, const QString &target)
{
    std::error_code error;
    const std::filesystem::path original = std::filesystem::read_symlink(fsPath(source), error);
    if (error)
        return false;
    std::filesystem::create_symlink(original, fsPath(target), error);
    return !error;
}

bool copyFileReplacing(const QString &source, const QString &target)
{
    if (occupied(target) && !QFile::remove(target))
        return false;
    if (!QFile::copy(source, target))
        return false;
    if (!currentCopyCheckpoint.isEmpty())
        checkpoint(currentCopyCheckpoint);
    return true;
}

// Copies a file, link or folder to a free target.
bool copyAny(const QString &source, const QString &target)
{
    const QFileInfo info(source);
    if (info.isSymLink())
        return copyLink(source, target);
    if (info.isDir())
        return TempFileManager::copyRecursively(source, target);
    return copyFileReplacing(source, target);
}

// The move both public moves use once renaming failed: rename the source aside, copy it into
// a sibling of the target, rename that into place, delete the aside copy. At every moment the
// source and the target each are whole or absent.
bool moveByCopy(const QString &source, const QString &target)
{
    const QString aside = source + kAsideSuffix;
    const QString partial = target + kPartialSuffix;
    if ((occupied(aside) && !removeAny(aside)) || (occupied(partial) && !removeAny(partial)))
        return false;
    if (!renamePlain(source, aside))
        return false;
    if (!copyAny(aside, partial) || !renamePlain(partial, target)) {
        removeAny(partial);
        renamePlain(aside, source);
        return false;
    }
    if (!removeAny(aside))
        qWarning() << "TempFileManager: Failed to remove moved source:" << aside;
    return true;
}

bool tryRename(const QString &source, const QString &target)
{
    if (isForcingCopy())
        return false;
    return renamePlain(source, target);
}

QString cleanAbsolute(const QString &path)
{
    if (path.isEmpty())
        return QString();
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

bool isInside(const QString &path, const QString &root)
{
    if (root.isEmpty() || path.isEmpty())
        return false;
    const QString prefix = root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/');
    return path.startsWith(prefix) && path.size() > prefix.size();
}

// No component below root, the path itself included, is a symbolic link.
bool noLinkBelow(const QString &path, const QString &root)
{
    QString current = path;
    while (isInside(current, root)) {
        if (QFileInfo(current).isSymLink())
            return false;
        current = QFileInfo(current).path();
    }
    return true;
}

bool isSafeAbsolute(const QString &path)
{
    return !path.isEmpty() && QDir::isAbsolutePath(path) && QDir::cleanPath(path) == path &&
           !path.split(QLatin1Char('/')).contains(QStringLiteral(".."));
}

// Whether a final path may be replaced by a transaction of the given output root: inside the
// root, or the LibrePCB workspace library that a project at the root installs into.
bool isAllowedFinalPath(const QString &finalPath, const QString &outputRoot, QString *reason)
{
    if (isInside(finalPath, outputRoot)) {
        if (!noLinkBelow(finalPath, outputRoot)) {
            *reason = QStringLiteral("symbolic link on the way to the final path");
            return false;
        }
        return true;
    }
    const QString workspace = findLibrePcbWorkspaceRoot(outputRoot);
    if (!workspace.isEmpty()) {
        const QString libraries =
            QDir::cleanPath(workspace + QStringLiteral("/data/libraries/local"));
        if (QFileInfo(finalPath).path() == libraries && noLinkBelow(finalPath, workspace))
            return true;
    }
    *reason = QStringLiteral("final path outside the output root");
    return false;
}

QString backupName(int index, const QString &finalPath)
{
    return QStringLiteral("%1_%2")
        .arg(index, 4, 10, QLatin1Char('0'))
        .arg(QFileInfo(finalPath).fileName());
}

// Checks one manifest entry before recovery touches anything.
bool isSafeEntry(const TransactionEntry &entry, int index, const QString &setDir,
                 const QString &outputRoot, QString *reason)
{
    for (const QString &path : {entry.finalPath, entry.backupPath, entry.tempPath}) {
        if (!isSafeAbsolute(path)) {
            *reason = QStringLiteral("path not absolute and clean: ") + path;
            return false;
        }
    }
    if (entry.backupPath != setDir + QLatin1Char('/') + backupName(index, entry.finalPath)) {
        *reason = QStringLiteral("unexpected backup path: ") + entry.backupPath;
        return false;
    }
    const QString tempDir = outputRoot + QStringLiteral("/.tmp");
    if (!isInside(entry.tempPath, tempDir) || !noLinkBelow(entry.tempPath, outputRoot)) {
        *reason = QStringLiteral("temp path outside the staging folder: ") + entry.tempPath;
        return false;
    }
    if (!isAllowedFinalPath(entry.finalPath, outputRoot, reason)) {
        *reason += QStringLiteral(": ") + entry.finalPath;
        return false;
    }
    return true;
}

struct Manifest
{
    QString transactionId;
    QString outputRoot;
    bool committed = false;
    bool rolledBack = false;
    QList<TransactionEntry> entries;
};

QJsonObject manifestObject(const QString &transactionId, const QString &outputRoot,
                           const QList<TransactionEntry> &entries, bool committed, bool rolledBack)
{
    QJsonArray array;
    for (const TransactionEntry &entry : entries) {
        array.append(QJsonObject{{QStringLiteral("backupPath"), entry.backupPath},
                                 {QStringLiteral("existedBefore"), entry.existedBefore},
                                 {QStringLiteral("finalPath"), entry.finalPath},
                                 {QStringLiteral("isDirectory"), entry.isDirectory},
                                 {QStringLiteral("tempPath"), entry.tempPath}});
    }
    QJsonObject object{
        {QStringLiteral("appVersion"), QCoreApplication::applicationVersion()},
        {QStringLiteral("committed"), committed},
        {QStringLiteral("createdAt"), QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs)},
        {QStringLiteral("entries"), array},
        {QStringLiteral("outputRoot"), outputRoot},
        {QStringLiteral("transactionId"), transactionId}};
    if (rolledBack)
        object.insert(QStringLiteral("rolledBack"), true);
    return object;
}

bool saveManifest(const QString &path, const QJsonObject &object)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        qWarning() << "TempFileManager: Failed to write manifest:" << path << file.errorString();
        return false;
    }
    const QByteArray bytes = QJsonDocument(object).toJson(QJsonDocument::Indented);
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        qWarning() << "TempFileManager: Failed to write manifest:" << path << file.errorString();
        return false;
    }
    return true;
}

Manifest loadManifest(const QString &path, bool *readable)
{
    Manifest manifest;
    QFile file(path);
    *readable = file.open(QIODevice::ReadOnly);
    if (!*readable) {
        qWarning() << "TempFileManager: Failed to read manifest:" << path << file.errorString();
        return manifest;
    }
    const QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();
    manifest.transactionId = object.value(QStringLiteral("transactionId")).toString();
    manifest.outputRoot = object.value(QStringLiteral("outputRoot")).toString();
    manifest.committed = object.value(QStringLiteral("committed")).toBool();
    manifest.rolledBack = object.value(QStringLiteral("rolledBack")).toBool();
    const QJsonArray entries = object.value(QStringLiteral("entries")).toArray();
    for (const QJsonValue &value : entries) {
        const QJsonObject item = value.toObject();
        TransactionEntry entry;
        entry.finalPath = item.value(QStringLiteral("finalPath")).toString();
        entry.backupPath = item.value(QStringLiteral("backupPath")).toString();
        entry.tempPath = item.value(QStringLiteral("tempPath")).toString();
        entry.isDirectory = item.value(QStringLiteral("isDirectory")).toBool();
        entry.existedBefore = item.value(QStringLiteral("existedBefore")).toBool();
        manifest.entries.append(entry);
    }
    return manifest;
}

// Moves a path that recovery takes away from a final place into the set, so that nothing is
// deleted on a guess.
bool keepInSet(const QString &path, const QString &setDir, int index, bool isDirectory)
{
    QString target = setDir + QLatin1Char('/') + kRolledBackPrefix + backupName(index, path);
    for (int n = 2; occupied(target); ++n)
        target = setDir + QLatin1Char('/') + kRolledBackPrefix + backupName(index, path) +
                 QLatin1Char('_') + QString::number(n);
    return TempFileManager::moveDirectory(path, target, isDirectory);
}

// Puts one entry of an unfinished transaction back to its state before the transaction.
// Safe to repeat: every step looks at what is there first.
bool rollBackEntry(const TransactionEntry &entry, int index, const QString &setDir)
{
    bool ok = true;
    const QString finalAside = entry.finalPath + kAsideSuffix;
    const QString tempAside = entry.tempPath + kAsideSuffix;
    // The promotion of this entry had begun when its staged path is gone or set aside.
    const bool promotionBegun = !occupied(entry.tempPath) || occupied(tempAside);

    if (entry.existedBefore) {
        // The old content: the backup when it is complete, else the target renamed aside by an
        // interrupted back-up, else still the final path.
        QString old;
        if (occupied(entry.backupPath))
            old = entry.backupPath;
        else if (occupied(finalAside))
            old = finalAside;
        if (!old.isEmpty()) {
            if (occupied(entry.finalPath) &&
                !keepInSet(entry.finalPath, setDir, index, entry.isDirectory))
                ok = false;
            if (ok && !TempFileManager::moveDirectory(old, entry.finalPath, entry.isDirectory)) {
                qWarning() << "TempFileManager: Failed to restore backup during recovery:" << old
                           << "to" << entry.finalPath;
                ok = false;
            }
        }
    } else if (promotionBegun && occupied(entry.finalPath)) {
        if (!keepInSet(entry.finalPath, setDir, index, entry.isDirectory))
            ok = false;
    }
    if (!ok)
        return false;

    for (const QString &leftover :
         {entry.tempPath, tempAside, finalAside, entry.finalPath + kPartialSuffix,
          entry.backupPath + kPartialSuffix}) {
        if (occupied(leftover) && !removeAny(leftover)) {
            qWarning() << "TempFileManager: Failed to remove orphaned temp path during recovery:"
                       << leftover;
            ok = false;
        }
    }
    return ok;
}

bool recoverSet(const QString &setDir, const Manifest &manifest)
{
    const QString outputRoot = manifest.outputRoot;
    if (!isSafeAbsolute(outputRoot) || outputRoot == QLatin1String("/")) {
        qWarning() << "TempFileManager: Refusing to recover transaction with unsafe output root:"
                   << setDir << outputRoot;
        return false;
    }
    for (int i = 0; i < manifest.entries.size(); ++i) {
        QString reason;
        if (!isSafeEntry(manifest.entries.at(i), i, setDir, outputRoot, &reason)) {
            qWarning() << "TempFileManager: Refusing to recover transaction with unsafe entry:"
                       << setDir << reason;
            return false;
        }
    }
    bool ok = true;
    for (int i = int(manifest.entries.size()) - 1; i >= 0; --i)
        ok = rollBackEntry(manifest.entries.at(i), i, setDir) && ok;
    if (!ok)
        return false;
    qInfo() << "TempFileManager: Rolled back interrupted transaction:" << setDir;
    return saveManifest(
        setDir + QLatin1Char('/') + kManifestName,
        manifestObject(manifest.transactionId, outputRoot, manifest.entries, false, true));
}

// Whether a set folder holds nothing but its lock and what the lock and the manifest writer
// leave beside it.
bool onlyLockFiles(const QString &setDir)
{
    const QStringList names = QDir(setDir).entryList(QDir::AllEntries | QDir::Hidden |
                                                     QDir::System | QDir::NoDotAndDotDot);
    return std::all_of(names.cbegin(), names.cend(), [](const QString &name) {
        return name.startsWith(kLockName) || name.startsWith(kManifestName);
    });
}

// Removes a backup set unless a running process holds it (starts never prune at the same
// time: recoverTransactions runs under the backup root's own lock).
bool pruneSet(const QString &setDir)
{
    {
        QLockFile lock(setDir + QLatin1Char('/') + kLockName);
        lock.setStaleLockTime(0);
        if (!lock.tryLock(0))
            return true; // in use
    }
    if (!QDir(setDir).removeRecursively()) {
        qWarning() << "TempFileManager: Failed to prune committed backup set:" << setDir;
        return false;
    }
    return true;
}

} // namespace

QString TempFileManager::backupRoot()
{
    {
        QMutexLocker locker(&testSeamMutex);
        if (!backupRootOverride.isEmpty())
            return backupRootOverride;
    }
    QString base = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (base.isEmpty())
        base = QDir::homePath() + QDir::separator() + QStringLiteral(".corvane");
    return QDir(base).filePath(QStringLiteral("backups"));
}

QString TempFileManager::newTransactionId()
{
    return QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddTHHmmsszzzZ")) +
           QLatin1Char('_') + QString::number(QRandomGenerator::global()->generate64(), 16);
}

bool TempFileManager::ensureParentDir(const QString &path)
{
    const QString parent = QFileInfo(path).absolutePath();
    return QFileInfo(parent).isDir() || QDir().mkpath(parent);
}

bool TempFileManager::moveWithRetry(const QString &source, const QString &target)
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

bool TempFileManager::moveDirectory(const QString &source, const QString &target, bool isDirectory)
{
    if (!isDirectory)
        return moveWithRetry(source, target);
    if (!ensureParentDir(target) || occupied(target))
        return false;
    if (tryRename(source, target))
        return true;
    return moveByCopy(source, target);
}

bool TempFileManager::copyRecursively(const QString &source, const QString &target)
{
    const QFileInfo sourceInfo(source);
    if (!sourceInfo.isDir() || sourceInfo.isSymLink())
        return false;
    if (!QDir().mkpath(target))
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
    return true;
}

bool TempFileManager::entryExists(const QString &path, bool isDirectory)
{
    if (isDirectory)
        return QFileInfo(path).isDir();
    return QFile::exists(path);
}

bool TempFileManager::removePath(const QString &path, bool isDirectory)
{
    if (path.isEmpty())
        return true;
    const QFileInfo info(path);
    if (isDirectory && info.isDir() && !info.isSymLink())
        return QDir(path).removeRecursively();
    if (!occupied(path))
        return true;
    return removeAny(path);
}

bool TempFileManager::writeManifest(const QString &path, const QString &transactionId,
                                    const QString &outputRoot,
                                    const QList<TransactionEntry> &entries, bool committed)
{
    return saveManifest(path, manifestObject(transactionId, outputRoot, entries, committed, false));
}

QList<TransactionEntry> TempFileManager::readManifest(const QString &path, bool *committed)
{
    bool readable = false;
    const Manifest manifest = loadManifest(path, &readable);
    if (readable && committed != nullptr)
        *committed = manifest.committed;
    return manifest.entries;
}

void TempFileManager::setBackupRootForTesting(const QString &path)
{
    QMutexLocker locker(&testSeamMutex);
    backupRootOverride = path;
}

void TempFileManager::setForceCopyForTesting(bool force)
{
    QMutexLocker locker(&testSeamMutex);
    forceCopy = force;
}

void TempFileManager::setCheckpointForTesting(const std::function<void(const QString &)> &function)
{
    QMutexLocker locker(&testSeamMutex);
    checkpointFunction = function;
}

bool TempFileManager::commitEntries(const QList<CommitEntry> &entries)
{
    if (entries.isEmpty())
        return true;

    // The set is made and locked at once; a start that prunes sets at the same moment may
    // take a fresh folder away before its lock exists, so that is tried again under a new id.
    QString transactionId;
    QString setDir;
    std::unique_ptr<QLockFile> lock;
    for (int attempt = 0; attempt < 3 && !lock; ++attempt) {
        transactionId = newTransactionId();
        setDir = cleanAbsolute(QDir(backupRoot()).filePath(transactionId));
        if (!QDir().mkpath(setDir))
            continue;
        // Held for the whole transaction: recovery in another process leaves a locked set
        // alone.
        auto candidate = std::make_unique<QLockFile>(setDir + QLatin1Char('/') + kLockName);
        candidate->setStaleLockTime(0);
        if (candidate->tryLock(0))
            lock = std::move(candidate);
    }
    if (!lock) {
        qWarning() << "TempFileManager: Failed to create backup transaction directory:" << setDir;
        return false;
    }
    // Until its manifest is written the set holds nothing worth keeping.
    const auto abandonSet = [&lock, &setDir] {
        lock->unlock();
        QDir(setDir).removeRecursively();
        return false;
    };

    const QString outputRoot = cleanAbsolute(m_outputPath);
    QList<TransactionEntry> plan;
    for (int i = 0; i < entries.size(); ++i) {
        const CommitEntry &entry = entries.at(i);
        if (entry.tempPath.isEmpty() || entry.finalPath.isEmpty()) {
            qWarning() << "TempFileManager: Cannot commit empty temp/final path";
            return abandonSet();
        }
        if (!entryExists(entry.tempPath, entry.isDirectory)) {
            qWarning() << "TempFileManager: Temp path does not exist:" << entry.tempPath;
            m_trackedPaths.remove(entry.tempPath);
            return abandonSet();
        }
        TransactionEntry planned;
        planned.finalPath = cleanAbsolute(entry.finalPath);
        planned.tempPath = cleanAbsolute(entry.tempPath);
        planned.backupPath = setDir + QLatin1Char('/') + backupName(i, planned.finalPath);
        planned.isDirectory = entry.isDirectory;
        // Only what recovery could repair is committed.
        QString reason;
        if (!isSafeEntry(planned, i, setDir, outputRoot, &reason)) {
            qWarning() << "TempFileManager: Refusing to commit:" << reason;
            return abandonSet();
        }
        if (!ensureParentDir(planned.finalPath)) {
            qWarning() << "TempFileManager: Failed to create final parent directory:"
                       << planned.finalPath;
            return abandonSet();
        }
        planned.existedBefore = entryExists(planned.finalPath, planned.isDirectory);
        if (!planned.existedBefore && occupied(planned.finalPath)) {
            qWarning() << "TempFileManager: Final path is taken by an entry of another kind:"
                       << planned.finalPath;
            return abandonSet();
        }
        plan.append(planned);
    }

    const QString manifestPath = setDir + QLatin1Char('/') + kManifestName;
    if (!writeManifest(manifestPath, transactionId, outputRoot, plan, false))
        return abandonSet();
    checkpoint(QStringLiteral("manifest-written"));

    // Back-up phase.
    for (int i = 0; i < plan.size(); ++i) {
        const TransactionEntry &entry = plan.at(i);
        if (!entry.existedBefore)
            continue;
        currentCopyCheckpoint = QStringLiteral("backup-copy");
        const bool moved = moveDirectory(entry.finalPath, entry.backupPath, entry.isDirectory);
        currentCopyCheckpoint.clear();
        if (!moved) {
            qWarning() << "TempFileManager: Failed to back up existing target:" << entry.finalPath
                       << "to" << entry.backupPath;
            for (int j = i - 1; j >= 0; --j) {
                const TransactionEntry &done = plan.at(j);
                if (done.existedBefore && occupied(done.backupPath) && !occupied(done.finalPath))
                    moveDirectory(done.backupPath, done.finalPath, done.isDirectory);
            }
            return false;
        }
        checkpoint(QStringLiteral("backed-up"));
    }

    // Promotion phase.
    for (int i = 0; i < plan.size(); ++i) {
        const TransactionEntry &entry = plan.at(i);
        currentCopyCheckpoint = QStringLiteral("promotion-copy");
        const bool moved = moveDirectory(entry.tempPath, entry.finalPath, entry.isDirectory);
        currentCopyCheckpoint.clear();
        if (moved) {
            checkpoint(QStringLiteral("promoted"));
            continue;
        }
        qWarning() << "TempFileManager: Failed to promote temp path:" << entry.tempPath << "to"
                   << entry.finalPath;
        removeAny(entry.finalPath + kPartialSuffix);
        for (int j = i - 1; j >= 0; --j)
            removeAny(plan.at(j).finalPath);
        for (int j = int(plan.size()) - 1; j >= 0; --j) {
            const TransactionEntry &undo = plan.at(j);
            if (!undo.existedBefore || !occupied(undo.backupPath))
                continue;
            if (!moveDirectory(undo.backupPath, undo.finalPath, undo.isDirectory))
                qWarning() << "TempFileManager: Failed to restore backup:" << undo.backupPath
                           << "to" << undo.finalPath;
        }
        return false;
    }

    checkpoint(QStringLiteral("before-final-manifest"));
    const bool finalized = writeManifest(manifestPath, transactionId, outputRoot, plan, true);
    if (!finalized)
        qWarning() << "TempFileManager: Commit succeeded but manifest could not be finalized:"
                   << manifestPath;
    // A commit that replaced nothing leaves no backup to keep: its set goes at once, so runs
    // that commit part by part (previews, datasheets) do not leave thousands of sets for the
    // next start to walk through.
    const bool replacedAny =
        std::any_of(plan.cbegin(), plan.cend(),
                    [](const TransactionEntry &entry) { return entry.existedBefore; });
    if (finalized && !replacedAny) {
        lock->unlock();
        if (!QDir(setDir).removeRecursively())
            qWarning() << "TempFileManager: Failed to remove an empty backup set:" << setDir;
    }

    for (const TransactionEntry &entry : std::as_const(plan)) {
        if (entry.existedBefore)
            m_replacedTargets.append(entry);
    }
    for (int i = 0; i < entries.size(); ++i) {
        m_trackedPaths.remove(entries.at(i).tempPath);
        qDebug() << "TempFileManager: Committed with backup:" << entries.at(i).tempPath << "->"
                 << entries.at(i).finalPath;
    }
    // Paths still handed out are written later (by other workers of the stage): their folder
    // stays until they are committed or rolled back.
    if (m_trackedPaths.isEmpty())
        removeEmptyTempDir();
    return true;
}

bool TempFileManager::recoverTransactions()
{
    bool result = true;
    const QString root = backupRoot();
    if (!QFileInfo(root).isDir())
        return true;

    // Two starts at the same moment (the window and a console run, two scripts): the second
    // waits for the first, whose recovery and pruning it would otherwise cross.
    QLockFile startLock(QDir(root).filePath(kRecoveryLockName));
    startLock.setStaleLockTime(0);
    if (!startLock.tryLock(kRecoveryLockWaitMs)) {
        qInfo() << "TempFileManager: Another start is recovering transactions; skipped:" << root;
        return true;
    }

    const QFileInfoList sets =
        QDir(root).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Time);
    // Finished sets, newest first, each with the targets whose previous content it keeps.
    QList<QPair<QFileInfo, QStringList>> finished;
    for (const QFileInfo &set : sets) {
        if (set.isSymLink())
            continue;
        const QString setDir = cleanAbsolute(set.filePath());
        const QString manifestPath = setDir + QLatin1Char('/') + kManifestName;
        QLockFile lock(setDir + QLatin1Char('/') + kLockName);
        lock.setStaleLockTime(0);
        if (!lock.tryLock(0)) {
            // Held by a running process, or gone with another start's prune.
            if (QFileInfo(setDir).isDir())
                qInfo() << "TempFileManager: Skipping transaction held by a running process:"
                        << setDir;
            continue;
        }
        if (!QFileInfo::exists(manifestPath)) {
            // A commit that failed before its manifest was written: nothing was moved into
            // the set. One that holds nothing else goes at once; one with content of unknown
            // origin is kept like a finished set, for as long.
            if (onlyLockFiles(setDir)) {
                lock.unlock();
                if (!pruneSet(setDir))
                    result = false;
            } else {
                finished.append({set, {setDir}});
            }
            continue;
        }
        bool readable = false;
        const Manifest manifest = loadManifest(manifestPath, &readable);
        if (!readable) {
            result = false;
            continue;
        }
        if (manifest.committed || manifest.rolledBack) {
            QStringList targets;
            for (const TransactionEntry &entry : manifest.entries)
                targets.append(entry.finalPath);
            if (targets.isEmpty())
                targets.append(setDir);
            finished.append({set, targets});
            continue;
        }
        if (!recoverSet(setDir, manifest))
            result = false;
    }

    // A set goes when it is older than three days, or when every target it keeps an old
    // content of has three newer sets: a run that replaces many small files (3D models, one
    // commit each) does not push the backup of a library replaced just before it out.
    const QDateTime cutOff = QDateTime::currentDateTimeUtc().addDays(-3);
    QHash<QString, int> newerSets;
    for (const auto &[set, targets] : std::as_const(finished)) {
        const bool young = set.lastModified().toUTC() >= cutOff;
        const bool needed = std::any_of(targets.cbegin(), targets.cend(),
                                        [&](const QString &t) { return newerSets.value(t) < 3; });
        for (const QString &target : targets)
            ++newerSets[target];
        if (young && needed)
            continue;
        if (!pruneSet(cleanAbsolute(set.filePath())))
            result = false;
    }
    return result;
}

} // namespace Corvane
