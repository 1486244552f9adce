// The transaction of TempFileManager: backups, promotion, manifest and start-up recovery.

#include "services/export/BackupSetOrder.h"
#include "services/export/KiCadLibraryTableManager.h"
#include "services/export/LibraryInstallation.h"
#include "services/export/LibraryLock.h"
#include "services/export/TempFileManager.h"
#include "utils/CheckedFileWrite.h"

#include <QCoreApplication>
#include <QCryptographicHash>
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
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QThread>

#include <filesystem>
#include <system_error>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#ifdef Q_OS_UNIX
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#endif

namespace Corvane {

namespace {

const QString kManifestName = QStringLiteral("manifest.json");
const QString kLockName = QStringLiteral("transaction.lock");
// Siblings a move leaves while it runs: the copy being built beside its target, and the
// source renamed aside before it is deleted. Recovery removes them.
const QString kPartialSuffix = QStringLiteral(".corvane-partial");
const QString kAsideSuffix = QStringLiteral(".corvane-aside");
// The folder beside the output that keeps the backups of a transaction whose backup root is on
// another file system than its targets: "<output root>/.tmp/corvane-backup-<transaction id>".
const QString kBesidePrefix = QStringLiteral("corvane-backup-");
// Where recovery keeps the content of an unfinished transaction that had reached a final path.
const QString kRolledBackPrefix = QStringLiteral("rolledback_");
// Held by a start while it recovers and prunes, so that two starts never prune together.
const QString kRecoveryLockName = QStringLiteral(".recovery.lock");
// The copy of a transaction's manifest in its folder beside the output ("corvane-backup-<set>"),
// where any run into that output, of any account, finds it; the folder's own lock is held for
// as long as the transaction runs.
const QString kJournalName = QStringLiteral("journal.json");
// Where recovery puts a final path's content for the one rename that puts the previous content
// back, where no exchange exists.
const QString kUndoSuffix = QStringLiteral(".corvane-undo");
// Beside the backup root: one file per staging folder in use ("corvane-run-<random>", holding
// the path of its ".tmp"), so that a start of any kind finds the output folders of dead runs.
const QString kStagingMarkers = QStringLiteral("staging");
constexpr int kRecoveryLockWaitMs = 10000;

QMutex testSeamMutex;
QString backupRootOverride;
bool forceCopy = false;
bool exchangeUnavailable = false;
std::function<void(const QString &)> checkpointFunction;

// The checkpoint of the copy that runs now on this thread ("backup-copy", "promotion-copy").
thread_local QString currentCopyCheckpoint;
// What the system said of the last file operation of this thread that failed.
thread_local QString lastSystemError;

void noteError(const std::error_code &error)
{
    lastSystemError = QString::fromLocal8Bit(error.message().c_str());
}

// Notes why a file cannot be written in the folder (a full disk still makes empty files, so
// the probe writes bytes); nothing when it can.
void noteWhyNotWritable(const QString &folder)
{
    QTemporaryFile probe(folder + QStringLiteral("/probe-XXXXXX"));
    if (!probe.open() || probe.write(QByteArray(512, '\0')) != 512 || !probe.flush())
        lastSystemError = probe.errorString();
}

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
    if (occupied(target) || !occupied(source)) {
        lastSystemError = occupied(target)
                              ? QDir::toNativeSeparators(target) + QStringLiteral(" is in the way")
                              : QDir::toNativeSeparators(source) + QStringLiteral(" is missing");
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
bool exchangePaths(const QString &first, const QString &second)
{
#if defined(Q_OS_LINUX) && defined(RENAME_EXCHANGE)
    if (isForcingCopy())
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
quint64 inodeOf(const QString &path)
{
#ifdef Q_OS_UNIX
    struct stat info;
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return 0;
    return quint64(info.st_ino);
#else
    Q_UNUSED(path)
    return 0;
#endif
}

// Whether two existing paths are on one file system (a rename between them does not copy).
bool sameFileSystem(const QString &first, const QString &second)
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

// mkpath that keeps what the system said when it fails.
bool makePath(const QString &path)
{
    if (QFileInfo(path).isDir())
        return true;
    std::error_code error;
    std::filesystem::create_directories(fsPath(path), error);
    if (error && !QFileInfo(path).isDir()) {
        noteError(error);
        return false;
    }
    return true;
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

void setFileMode(const QString &path, int mode)
{
    if (mode >= 0 && fileModeOf(path) != mode)
        ::chmod(QFile::encodeName(path).constData(), mode_t(mode));
}
#endif

bool copyFileReplacing(const QString &source, const QString &target)
{
    if (occupied(target) && !QFile::remove(target))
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

// One line per entry of a tree for its fingerprint: kind, path below the root, and for a file
// its size and content hash, for a link its target. False when a file cannot be read.
bool describeTreeEntry(const QString &path, const QString &relative, QStringList *lines)
{
    const QFileInfo info(path);
    if (info.isSymLink()) {
        std::error_code error;
        const std::filesystem::path target = std::filesystem::read_symlink(fsPath(path), error);
        lines->append(QStringLiteral("l ") + relative + QLatin1Char(' ') +
                      QString::fromStdString(target.string()));
        return !error;
    }
    if (info.isDir()) {
        lines->append(QStringLiteral("d ") + relative);
        bool ok = true;
        const QStringList names = QDir(path).entryList(
            QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
        for (const QString &name : names) {
            const QString below = relative.isEmpty() ? name : relative + QLatin1Char('/') + name;
            ok = describeTreeEntry(path + QLatin1Char('/') + name, below, lines) && ok;
        }
        return ok;
    }
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file))
        return false;
    lines->append(QStringLiteral("f %1 %2 %3")
                      .arg(relative)
                      .arg(file.size())
                      .arg(QString::fromLatin1(hash.result().toHex())));
    return true;
}

// Whether `path` holds exactly the content of `fingerprint` (never for an empty one).
bool holdsContent(const QString &path, const QString &fingerprint)
{
    return !fingerprint.isEmpty() && TempFileManager::fingerprint(path) == fingerprint;
}

// Gives the staged content the file modes of the content it replaces: a file those of the old
// file, a folder's files those of the file of the same name (a new file those that every old
// file shares), each folder those of its old counterpart. A read-only library stays read-only.
void keepFileModes(const QString &previous, const QString &staged)
{
#ifdef Q_OS_UNIX
    const QFileInfo old(previous);
    const QFileInfo now(staged);
    if (old.isSymLink() || now.isSymLink() || !old.exists() || old.isDir() != now.isDir())
        return;
    if (!old.isDir()) {
        setFileMode(staged, fileModeOf(previous));
        return;
    }
    QSet<int> fileModes;
    QDirIterator oldFiles(previous, QDir::Files | QDir::Hidden | QDir::System,
                          QDirIterator::Subdirectories);
    while (oldFiles.hasNext()) {
        const QString file = oldFiles.next();
        if (!oldFiles.fileInfo().isSymLink())
            fileModes.insert(fileModeOf(file));
    }
    const int sharedMode = fileModes.size() == 1 ? *fileModes.cbegin() : -1;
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
        setFileMode(entry.filePath(), counterpartInfo.isFile() && !counterpartInfo.isSymLink()
                                          ? fileModeOf(counterpart)
                                          : sharedMode);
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
// root, the library table of the KiCad project the root belongs to, or the LibrePCB workspace
// library that a project at the root installs into.
bool isAllowedFinalPath(const QString &finalPath, const QString &outputRoot, QString *reason)
{
    const QFileInfo final(finalPath);
    if (KiCadLibraryTableManager::isTableFileName(final.fileName()) && !final.isSymLink() &&
        !final.isDir()) {
        const QString project = KiCadLibraryTableManager::findProjectDirectory(outputRoot);
        if (!project.isEmpty() && QDir::cleanPath(project) == final.path() &&
            (final.path() == outputRoot || isInside(outputRoot, final.path())))
            return true;
    }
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

// "<output root>/.tmp/corvane-backup-<set name>": where the backups of the set go that are
// kept beside their targets.
QString besideFolder(const QString &outputRoot, const QString &setDir)
{
    return outputRoot + QStringLiteral("/.tmp/") + kBesidePrefix + QFileInfo(setDir).fileName();
}

// Removes the folder beside the output that kept the backups of a set, if there is one:
// `folder`, when it is "<output root>/.tmp/corvane-backup-<name>" and nothing on its way is a
// link.
bool removeBesideFolder(const QString &folder, const QString &outputRoot)
{
    if (!isSafeAbsolute(outputRoot) || outputRoot == QLatin1String("/") ||
        !isSafeAbsolute(folder) ||
        QFileInfo(folder).path() != outputRoot + QStringLiteral("/.tmp") ||
        !QFileInfo(folder).fileName().startsWith(kBesidePrefix))
        return true;
    const QString beside = folder;
    const QFileInfo info(beside);
    if (info.isSymLink())
        return QFile::remove(beside);
    if (!info.isDir() || !noLinkBelow(beside, outputRoot))
        return true;
    if (!QDir(beside).removeRecursively())
        return false;
    // ".tmp" goes with it when nothing else is in it.
    QDir().rmdir(QFileInfo(beside).path());
    return true;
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
    const QString name = backupName(index, entry.finalPath);
    const QString beside = besideFolder(outputRoot, setDir);
    const bool inSet = entry.backupPath == setDir + QLatin1Char('/') + name;
    const bool besideTarget = entry.backupPath == beside + QLatin1Char('/') + name &&
                              noLinkBelow(entry.backupPath, outputRoot);
    if (!inSet && !besideTarget) {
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
    // The set in its account's backup root (recorded in the journal beside the output).
    QString setDir;
    QList<TransactionEntry> entries;
};

QJsonObject manifestObject(const QString &transactionId, const QString &outputRoot,
                           const QList<TransactionEntry> &entries, bool committed, bool rolledBack)
{
    QJsonArray array;
    for (const TransactionEntry &entry : entries) {
        QJsonObject item{{QStringLiteral("backupPath"), entry.backupPath},
                         {QStringLiteral("existedBefore"), entry.existedBefore},
                         {QStringLiteral("finalPath"), entry.finalPath},
                         {QStringLiteral("isDirectory"), entry.isDirectory},
                         {QStringLiteral("stagedInode"), QString::number(entry.stagedInode)},
                         {QStringLiteral("tempPath"), entry.tempPath}};
        if (!entry.newFingerprint.isEmpty())
            item.insert(QStringLiteral("newFingerprint"), entry.newFingerprint);
        if (!entry.oldFingerprint.isEmpty())
            item.insert(QStringLiteral("oldFingerprint"), entry.oldFingerprint);
        array.append(item);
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
    QString reason;
    bool written = CheckedFileWrite::writeAll(file, bytes);
    if (!written) {
        reason = CheckedFileWrite::reasonOf(file);
        file.cancelWriting();
        file.commit();
    } else {
        written = CheckedFileWrite::commit(file, &reason);
    }
    if (!written) {
        qWarning() << "TempFileManager: Failed to write manifest:" << path << reason;
        lastSystemError = reason;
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
    manifest.setDir = object.value(QStringLiteral("setDir")).toString();
    const QJsonArray entries = object.value(QStringLiteral("entries")).toArray();
    for (const QJsonValue &value : entries) {
        const QJsonObject item = value.toObject();
        TransactionEntry entry;
        entry.finalPath = item.value(QStringLiteral("finalPath")).toString();
        entry.backupPath = item.value(QStringLiteral("backupPath")).toString();
        entry.tempPath = item.value(QStringLiteral("tempPath")).toString();
        entry.isDirectory = item.value(QStringLiteral("isDirectory")).toBool();
        entry.existedBefore = item.value(QStringLiteral("existedBefore")).toBool();
        entry.stagedInode = item.value(QStringLiteral("stagedInode")).toString().toULongLong();
        entry.newFingerprint = item.value(QStringLiteral("newFingerprint")).toString();
        entry.oldFingerprint = item.value(QStringLiteral("oldFingerprint")).toString();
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

// Where the content a final path had before the transaction is now, or empty when the final
// path still holds it: the backup once it is complete; else the target renamed aside; else,
// after the staged path and the target swapped places, the staged path, or the staged path set
// aside while it was being moved into the backup (an inode other than the staged one is the old
// content there).
QString previousContent(const TransactionEntry &entry)
{
    const QString finalAside = entry.finalPath + kAsideSuffix;
    if (occupied(entry.backupPath))
        return entry.backupPath;
    if (occupied(finalAside))
        return finalAside;
    if (entry.stagedInode == 0)
        return QString();
    for (const QString &candidate : {entry.tempPath, entry.tempPath + kAsideSuffix}) {
        if (occupied(candidate) && inodeOf(candidate) != entry.stagedInode)
            return candidate;
    }
    return QString();
}

// Puts one entry of an unfinished transaction back to its state before the transaction.
// Safe to repeat: every step looks at what is there first. The new content is kept in the
// set: nothing is deleted on a guess.
bool rollBackEntry(const TransactionEntry &entry, int index, const QString &setDir)
{
    bool ok = true;
    const QString finalAside = entry.finalPath + kAsideSuffix;
    const QString tempAside = entry.tempPath + kAsideSuffix;
    // The promotion of this entry had begun when its staged path is gone or set aside.
    const bool promotionBegun = !occupied(entry.tempPath) || occupied(tempAside);
    const auto takeAwayNew = [&] {
        return keepInSet(entry.finalPath, setDir, index, entry.isDirectory);
    };

    if (entry.existedBefore) {
        const QString old = previousContent(entry);
        if (!old.isEmpty()) {
            // Each step leaves a state this function can start from again.
            if (occupied(entry.finalPath) && !takeAwayNew())
                ok = false;
            if (ok && !TempFileManager::moveDirectory(old, entry.finalPath, entry.isDirectory)) {
                qWarning() << "TempFileManager: Failed to restore backup during recovery:" << old
                           << "to" << entry.finalPath;
                ok = false;
            }
        }
    } else if (promotionBegun && occupied(entry.finalPath)) {
        if (!takeAwayNew())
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

QString native(const QString &path);
QString systemReason();

// What recovery did with the entries of one transaction, for the user's notice.
struct RecoveryReport
{
    QStringList undone;                  // final paths that are as before the transaction
    QList<QPair<QString, QString>> kept; // final paths left as they are, with where the
                                         // previous content is (empty: it had none)
    QStringList failed;                  // final paths that could not be put back
    bool changedAnything = false;        // whether recovery moved or removed anything
};

// Puts back one entry of a transaction whose journal records what it wrote (fingerprints).
// A final path is changed only while it holds exactly the staged content, or while it is empty
// in the middle of the one rename that replaces it; any other content (the user's footprint
// saved into the library, another run's commit) stays, and the previous content stays in the
// backup. Every step is one rename, exchange or removal of content the transaction made, so a
// recovery that is killed leaves a state the next one reads the same way. Nothing is copied.
bool recoverEntry(const TransactionEntry &entry, RecoveryReport *report)
{
    const QString &finalPath = entry.finalPath;
    const QString &backupPath = entry.backupPath;
    const QString finalAside = finalPath + kAsideSuffix;
    const QString undo = finalPath + kUndoSuffix;
    // Paths the transaction's moves use for the new content (or a copy in progress): never the
    // user's, never the previous content.
    const QStringList transient{entry.tempPath, entry.tempPath + kAsideSuffix,
                                finalPath + kPartialSuffix, undo, backupPath + kPartialSuffix};
    const auto removeTransient = [&] {
        bool ok = true;
        QStringList leftovers = transient;
        // The target renamed aside is the previous content, which a copying commit deletes
        // once the new content is in place: a commit killed while it deletes it leaves a part
        // of it, matching no fingerprint. Whatever is there goes once the previous content is
        // whole at the target or in the backup; else it stays, the last trace of that content.
        if (entry.existedBefore && occupied(finalAside) &&
            (holdsContent(finalPath, entry.oldFingerprint) ||
             holdsContent(backupPath, entry.oldFingerprint)))
            leftovers.append(finalAside);
        for (const QString &path : std::as_const(leftovers)) {
            if (!occupied(path))
                continue;
            report->changedAnything = true;
            if (!removeAny(path)) {
                qWarning() << "TempFileManager: Failed to remove a leftover during recovery:"
                           << path;
                ok = false;
            }
        }
        return ok;
    };
    const QString now = TempFileManager::fingerprint(finalPath);
    const bool newContentLeft = std::any_of(transient.cbegin(), transient.cend(),
                                            [&](const QString &path) {
                                                return holdsContent(path, entry.newFingerprint);
                                            }) ||
                                holdsContent(backupPath, entry.newFingerprint);
    // Where the previous content is: the backup, or the target renamed aside.
    QString previous;
    if (entry.existedBefore) {
        for (const QString &candidate : {backupPath, finalAside}) {
            if (holdsContent(candidate, entry.oldFingerprint)) {
                previous = candidate;
                break;
            }
        }
    }
    // Copies of the previous content beside a target that holds it again are not needed.
    const auto dropCopiesOfPrevious = [&] {
        for (const QString &copy : {backupPath, finalAside}) {
            if (occupied(copy) && holdsContent(copy, entry.oldFingerprint) &&
                holdsContent(finalPath, entry.oldFingerprint)) {
                report->changedAnything = true;
                removeAny(copy);
            }
        }
    };
    // Puts the previous content back at the empty target path.
    const auto renamePreviousBack = [&] {
        report->changedAnything = true;
        if (renamePlain(previous, finalPath))
            return true;
        report->failed.append(finalPath);
        return false;
    };
    // A commit that wrote what was there already: only a target that is gone comes back.
    if (entry.existedBefore && entry.newFingerprint == entry.oldFingerprint) {
        if (now.isEmpty() && !previous.isEmpty() && !renamePreviousBack())
            return false;
        dropCopiesOfPrevious();
        report->undone.append(finalPath);
        return removeTransient();
    }
    // The new content waiting at the backup path for its exchange never reached the target.
    if (holdsContent(backupPath, entry.newFingerprint)) {
        report->changedAnything = true;
        if (!removeAny(backupPath))
            return false;
    }

    if (!now.isEmpty() && now == entry.newFingerprint) {
        if (!entry.existedBefore) {
            report->changedAnything = true;
            if (!removeAny(finalPath)) {
                report->failed.append(finalPath);
                return false;
            }
        } else if (previous.isEmpty()) {
            qWarning() << "TempFileManager: The previous content is gone; kept:" << finalPath;
            report->failed.append(finalPath);
            removeTransient();
            return false;
        } else {
            report->changedAnything = true;
            bool restored = false;
            if (exchangePaths(previous, finalPath)) {
                // `previous` holds what the transaction wrote now.
                restored = true;
                if (!removeAny(previous))
                    qWarning() << "TempFileManager: Failed to remove rolled back content:"
                               << previous;
            } else {
                restored = (!occupied(undo) || removeAny(undo)) && renamePlain(finalPath, undo) &&
                           renamePlain(previous, finalPath);
                if (!restored && !occupied(finalPath) && occupied(undo))
                    renamePlain(undo, finalPath);
            }
            if (!restored) {
                qWarning() << "TempFileManager: Failed to restore backup during recovery:"
                           << previous << "to" << finalPath << systemReason();
                report->failed.append(finalPath);
                return false;
            }
            dropCopiesOfPrevious();
        }
        report->undone.append(finalPath);
    } else if (now.isEmpty()) {
        if (entry.existedBefore && !previous.isEmpty() && newContentLeft) {
            // Killed in the one rename that replaces the target.
            if (!renamePreviousBack())
                return false;
            dropCopiesOfPrevious();
            report->undone.append(finalPath);
        } else if (entry.existedBefore && !previous.isEmpty()) {
            // Removed by someone after the commit put it there: left so.
            report->kept.append({finalPath, previous});
        } else {
            report->undone.append(finalPath);
        }
    } else if (entry.existedBefore && now == entry.oldFingerprint) {
        // Never replaced, or already put back.
        dropCopiesOfPrevious();
        report->undone.append(finalPath);
    } else {
        // Changed since the transaction put its content there: the user's or another run's.
        if (previous == finalAside && !occupied(backupPath) && renamePlain(finalAside, backupPath))
            previous = backupPath;
        report->kept.append({finalPath, previous});
    }
    return removeTransient();
}

// Recovers the transaction of a set: entries whose journal records fingerprints as above, older
// ones by putting their backup back. Fills `report`; false when something stays undone.
// `besideLock`, the lock of the folder beside the output held by the caller, is released
// before that folder goes.
bool recoverSet(const QString &setDir, const Manifest &manifest, RecoveryReport *report,
                QLockFile *besideLock)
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
    for (int i = int(manifest.entries.size()) - 1; i >= 0; --i) {
        const TransactionEntry &entry = manifest.entries.at(i);
        if (!entry.newFingerprint.isEmpty()) {
            const bool changedBefore = report->changedAnything;
            report->changedAnything = false;
            ok = recoverEntry(entry, report) && ok;
            if (report->changedAnything)
                checkpoint(QStringLiteral("recovered-entry"));
            report->changedAnything = report->changedAnything || changedBefore;
            continue;
        }
        const bool done = rollBackEntry(entry, i, setDir);
        report->changedAnything = true;
        (done ? report->undone : report->failed).append(entry.finalPath);
        ok = done && ok;
    }
    if (!ok)
        return false;
    qInfo() << "TempFileManager: Recovered interrupted transaction:" << setDir;
    // The folder beside the output goes unless it keeps a previous content the notice names.
    const QString beside = besideFolder(outputRoot, setDir);
    if (QFileInfo(beside).isDir() && !QFileInfo(beside).isSymLink()) {
        const QStringList names = QDir(beside).entryList(QDir::AllEntries | QDir::Hidden |
                                                         QDir::System | QDir::NoDotAndDotDot);
        const bool keepsContent = std::any_of(names.cbegin(), names.cend(), [](const QString &n) {
            return !n.startsWith(kLockName) && !n.startsWith(kJournalName);
        });
        if (keepsContent) {
            saveManifest(
                beside + QLatin1Char('/') + kJournalName,
                manifestObject(manifest.transactionId, outputRoot, manifest.entries, false, true));
        } else {
            besideLock->unlock();
            removeBesideFolder(beside, outputRoot);
        }
    }
    return true;
}

// The user's notice of a recovered transaction: the libraries (the entries directly below the
// output root, or the files outside it) with the number of paths, and what was kept where.
QString recoveryNotice(const QString &outputRoot, const RecoveryReport &report)
{
    const auto libraryOf = [&outputRoot](const QString &path) {
        if (!isInside(path, outputRoot))
            return native(path);
        const QString below = path.mid(outputRoot.size() + 1);
        return native(outputRoot + QLatin1Char('/') + below.section(QLatin1Char('/'), 0, 0));
    };
    const auto summary = [&](const QStringList &paths) {
        QStringList libraries;
        for (const QString &path : paths) {
            const QString library = libraryOf(path);
            if (!libraries.contains(library))
                libraries.append(library);
        }
        return QStringLiteral("%1 (%2 %3)")
            .arg(libraries.join(QStringLiteral(", ")))
            .arg(paths.size())
            .arg(paths.size() == 1 ? QStringLiteral("path") : QStringLiteral("paths"));
    };
    QString text;
    if (report.kept.isEmpty()) {
        text = QStringLiteral("A conversion into %1 was interrupted; it was undone and its "
                              "libraries are as they were before it: %2")
                   .arg(native(outputRoot), summary(report.undone));
    } else {
        text = QStringLiteral("A conversion into %1 was interrupted; it was undone where nothing "
                              "changed since")
                   .arg(native(outputRoot));
        if (!report.undone.isEmpty())
            text += QStringLiteral(": %1 are as they were before it").arg(summary(report.undone));
        QStringList kept;
        for (const auto &[path, previous] : report.kept) {
            kept.append(previous.isEmpty()
                            ? native(path)
                            : QStringLiteral("%1 (its content from before the conversion is "
                                             "kept for three days in %2)")
                                  .arg(native(path), native(previous)));
        }
        text += QStringLiteral(". Kept as they are, because they changed after the "
                               "interruption: %1")
                    .arg(kept.join(QStringLiteral("; ")));
    }
    if (!report.failed.isEmpty())
        text += QStringLiteral(". Could not be put back: %1").arg(summary(report.failed));
    return text;
}

// Whether a set folder holds nothing but its lock and what the lock and the manifest writer
// leave beside it.
bool onlyLockFiles(const QString &setDir)
{
    const QStringList names = QDir(setDir).entryList(QDir::AllEntries | QDir::Hidden |
                                                     QDir::System | QDir::NoDotAndDotDot);
    return std::all_of(names.cbegin(), names.cend(), [](const QString &name) {
        return name.startsWith(kLockName) || name.startsWith(kManifestName) ||
               name == BackupSetOrder::numberFileName();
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
    // The backups kept beside the output go first: the set is what leads to them.
    bool readable = false;
    const QString manifestPath = setDir + QLatin1Char('/') + kManifestName;
    if (QFileInfo::exists(manifestPath)) {
        const Manifest manifest = loadManifest(manifestPath, &readable);
        QSet<QString> folders;
        for (const TransactionEntry &entry : manifest.entries) {
            const QString folder = QFileInfo(entry.backupPath).path();
            if (folder != setDir)
                folders.insert(folder);
        }
        for (const QString &folder : std::as_const(folders)) {
            if (!removeBesideFolder(folder, manifest.outputRoot)) {
                qWarning() << "TempFileManager: Failed to prune backups kept beside the output:"
                           << folder;
                return false;
            }
        }
    }
    if (!QDir(setDir).removeRecursively()) {
        qWarning() << "TempFileManager: Failed to prune committed backup set:" << setDir;
        return false;
    }
    return true;
}

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// What the system said last on this thread, or a plain word when it said nothing.
QString systemReason()
{
    return lastSystemError.isEmpty() ? QStringLiteral("unknown error") : lastSystemError;
}

// Puts the staged content at `slot`, a free path on the file system of the final path: one
// rename, or a copy into "<slot>.corvane-partial" renamed into place (the staged path then goes).
bool placeStaged(const QString &tempPath, const QString &slot)
{
    if (tryRename(tempPath, slot))
        return true;
    const QString partial = slot + kPartialSuffix;
    currentCopyCheckpoint = QStringLiteral("promotion-copy");
    const bool copied = !occupied(slot) && (!occupied(partial) || removeAny(partial)) &&
                        copyAny(tempPath, partial) && renamePlain(partial, slot);
    currentCopyCheckpoint.clear();
    if (!copied) {
        removeAny(partial);
        return false;
    }
    if (!removeAny(tempPath))
        qWarning() << "TempFileManager: Failed to remove the staged copy:" << tempPath;
    return true;
}

// The staged content takes the place of an existing target whose old content goes into the
// backup. The previous content is never parked anywhere but at the backup path or beside the
// target, where no other run cleans up, and the target's path is never empty longer than one
// rename:
// - backup on the target's file system: the staged content goes to the backup path, and one
//   exchange (renameat2 RENAME_EXCHANGE) swaps it with the target; where the system has no
//   exchange, the staged content waits beside the target, which is renamed into the backup and
//   replaced by one rename;
// - backup on another file system (or every move forced to copy): the backup is a copy made
//   while the target stays, and the new content is put beside the target before two renames
//   put it in place.
// A failure puts back what this entry changed.
bool replaceEntry(const TransactionEntry &entry, QString *error)
{
    const QString &finalPath = entry.finalPath;
    const QString &tempPath = entry.tempPath;
    const QString &backupPath = entry.backupPath;
    const QString finalFolder = QFileInfo(finalPath).path();
    const bool backupBeside = sameFileSystem(finalFolder, QFileInfo(backupPath).path());
    const auto backupFailed = [&](const QString &reason) {
        *error = QStringLiteral("Cannot keep a backup of %1 in %2: %3")
                     .arg(native(finalPath), native(QFileInfo(backupPath).path()), reason);
        qWarning() << "TempFileManager: Failed to back up existing target:" << finalPath << "to"
                   << backupPath << reason;
        return false;
    };
    const auto promotionFailed = [&](const QString &reason) {
        qWarning() << "TempFileManager: Failed to promote temp path:" << tempPath << "to"
                   << finalPath << reason;
        *error =
            QStringLiteral("Cannot put the new %1 in place: %2").arg(native(finalPath), reason);
        return false;
    };
    const QString partial = finalPath + kPartialSuffix;
    const QString aside = finalPath + kAsideSuffix;

    if (backupBeside && !isForcingCopy()) {
        if (occupied(backupPath))
            return backupFailed(QStringLiteral("the backup path is taken"));
        if (!placeStaged(tempPath, backupPath))
            return promotionFailed(systemReason());
        if (exchangePaths(backupPath, finalPath)) {
            checkpoint(QStringLiteral("exchanged"));
            checkpoint(QStringLiteral("backed-up"));
            checkpoint(QStringLiteral("promoted"));
            return true;
        }
        // No exchange on this file system.
        const bool waiting =
            (!occupied(partial) || removeAny(partial)) && renamePlain(backupPath, partial);
        if (!waiting) {
            const QString reason = systemReason();
            removeAny(backupPath);
            return promotionFailed(reason);
        }
        if (!renamePlain(finalPath, backupPath)) {
            const QString reason = systemReason();
            removeAny(partial);
            return backupFailed(reason);
        }
        // The one rename during which the final path is empty.
        checkpoint(QStringLiteral("replacing"));
        if (!renamePlain(partial, finalPath)) {
            const QString reason = systemReason();
            if (!renamePlain(backupPath, finalPath))
                qWarning() << "TempFileManager: Failed to restore backup:" << backupPath << "to"
                           << finalPath;
            removeAny(partial);
            return promotionFailed(reason);
        }
        checkpoint(QStringLiteral("backed-up"));
        checkpoint(QStringLiteral("promoted"));
        return true;
    }

    const QString backupPartial = backupPath + kPartialSuffix;
    currentCopyCheckpoint = QStringLiteral("backup-copy");
    const bool copied = !occupied(backupPath) &&
                        (!occupied(backupPartial) || removeAny(backupPartial)) &&
                        copyAny(finalPath, backupPartial) && renamePlain(backupPartial, backupPath);
    currentCopyCheckpoint.clear();
    if (!copied) {
        const QString reason =
            occupied(backupPath) ? QStringLiteral("the backup path is taken") : systemReason();
        removeAny(backupPartial);
        return backupFailed(reason);
    }
    checkpoint(QStringLiteral("backed-up"));

    currentCopyCheckpoint = QStringLiteral("promotion-copy");
    const bool staged = (!occupied(partial) || removeAny(partial)) &&
                        (tryRename(tempPath, partial) || copyAny(tempPath, partial));
    currentCopyCheckpoint.clear();
    const bool promoted = staged && (!occupied(aside) || removeAny(aside)) &&
                          renamePlain(finalPath, aside) && renamePlain(partial, finalPath);
    if (promoted) {
        if (!removeAny(aside) || (occupied(tempPath) && !removeAny(tempPath)))
            qWarning() << "TempFileManager: Failed to remove the replaced content:" << aside;
        checkpoint(QStringLiteral("promoted"));
        return true;
    }
    const QString reason = systemReason();
    // Back as it was: the old content at the target, no backup of this entry.
    if (!occupied(finalPath) && occupied(aside))
        renamePlain(aside, finalPath);
    if (occupied(tempPath) || !occupied(partial) || !tryRename(partial, tempPath))
        removeAny(partial);
    removeAny(backupPath);
    return promotionFailed(reason);
}

// Undoes the whole entries of a commit that failed at a later one, newest first: the new
// content goes, the backup takes its place again. False when something stays for recovery.
bool undoDone(const QList<TransactionEntry> &done)
{
    bool ok = true;
    for (auto it = done.crbegin(); it != done.crend(); ++it) {
        const TransactionEntry &entry = *it;
        if (!entry.existedBefore) {
            ok = removeAny(entry.finalPath) && ok;
            continue;
        }
        if (!occupied(entry.backupPath))
            continue;
        const QString aside = entry.finalPath + kAsideSuffix;
        const bool restored =
            (!occupied(entry.finalPath) || renamePlain(entry.finalPath, aside)) &&
            TempFileManager::moveDirectory(entry.backupPath, entry.finalPath, entry.isDirectory);
        if (!restored) {
            qWarning() << "TempFileManager: Failed to restore backup:" << entry.backupPath << "to"
                       << entry.finalPath;
            if (!occupied(entry.finalPath) && occupied(aside))
                renamePlain(aside, entry.finalPath);
            ok = false;
            continue;
        }
        removeAny(aside);
    }
    return ok;
}

// Commits the entries as one transaction below the output root; `replaced` gets the entries
// whose previous content the set keeps. False with the reason in `error`; what was done is
// undone (or left for recovery at the next start when even that fails).
bool runTransaction(const QList<CommitEntry> &entries, const QString &outputRoot,
                    QList<TransactionEntry> *replaced, QString *error)
{
    lastSystemError.clear();
    const QString root = TempFileManager::backupRoot();
    // The set is made and locked at once; a start that prunes sets at the same moment may
    // take a fresh folder away before its lock exists, so that is tried again under a new id.
    QString transactionId;
    QString setDir;
    std::unique_ptr<QLockFile> lock;
    for (int attempt = 0; attempt < 3 && !lock; ++attempt) {
        transactionId = TempFileManager::newTransactionId();
        setDir = cleanAbsolute(QDir(root).filePath(transactionId));
        if (!makePath(setDir))
            continue;
        // Held for the whole transaction: recovery in another process leaves a locked set
        // alone.
        auto candidate = std::make_unique<QLockFile>(setDir + QLatin1Char('/') + kLockName);
        candidate->setStaleLockTime(0);
        if (candidate->tryLock(0)) {
            lock = std::move(candidate);
        } else {
            noteWhyNotWritable(setDir);
        }
    }
    if (!lock) {
        qWarning() << "TempFileManager: Failed to create backup transaction directory:" << setDir
                   << lastSystemError;
        *error = QStringLiteral("Cannot make a backup in the backup folder %1: %2")
                     .arg(native(root), systemReason());
        return false;
    }
    // The journal beside the output, with its own lock: any run into that output finds it.
    std::unique_ptr<QLockFile> besideLock;
    // Until its manifest is written the set holds nothing worth keeping.
    const auto abandonSet = [&lock, &besideLock, &setDir, &outputRoot] {
        if (besideLock)
            besideLock->unlock();
        lock->unlock();
        QDir(setDir).removeRecursively();
        removeBesideFolder(besideFolder(outputRoot, setDir), outputRoot);
        return false;
    };

    const QString beside = besideFolder(outputRoot, setDir);
    const bool backupRootIsOutputs =
        QFileInfo(outputRoot).isDir() && sameFileSystem(outputRoot, setDir);
    QList<TransactionEntry> plan;
    bool anyBeside = false;
    for (int i = 0; i < entries.size(); ++i) {
        const CommitEntry &entry = entries.at(i);
        if (entry.tempPath.isEmpty() || entry.finalPath.isEmpty()) {
            qWarning() << "TempFileManager: Cannot commit empty temp/final path";
            *error = QStringLiteral("Nothing to commit");
            return abandonSet();
        }
        TransactionEntry planned;
        planned.finalPath = cleanAbsolute(entry.finalPath);
        planned.tempPath = cleanAbsolute(entry.tempPath);
        planned.isDirectory = entry.isDirectory;
        planned.stagedInode = inodeOf(planned.tempPath);
        if (!TempFileManager::ensureParentDir(planned.finalPath)) {
            makePath(QFileInfo(planned.finalPath).path());
            qWarning() << "TempFileManager: Failed to create final parent directory:"
                       << planned.finalPath;
            *error = QStringLiteral("Cannot create the folder %1: %2")
                         .arg(native(QFileInfo(planned.finalPath).path()), systemReason());
            return abandonSet();
        }
        planned.existedBefore =
            TempFileManager::entryExists(planned.finalPath, planned.isDirectory);
        // What the transaction writes and what it replaces, so that recovery changes a final
        // path only while it holds exactly what this transaction put there.
        if (planned.existedBefore) {
            keepFileModes(planned.finalPath, planned.tempPath);
            planned.oldFingerprint = TempFileManager::fingerprint(planned.finalPath);
        }
        planned.newFingerprint = TempFileManager::fingerprint(planned.tempPath);
        // A backup on another file system than its target would be a copy, and a huge library
        // would be copied whole: it is kept beside the output instead, where it is a rename.
        const QString name = backupName(i, planned.finalPath);
        const QString finalFolder = QFileInfo(planned.finalPath).path();
        const bool keepBeside = planned.existedBefore && !backupRootIsOutputs &&
                                !sameFileSystem(finalFolder, setDir) &&
                                sameFileSystem(finalFolder, outputRoot);
        planned.backupPath = (keepBeside ? beside : setDir) + QLatin1Char('/') + name;
        anyBeside = anyBeside || keepBeside;
        // Only what recovery could repair is committed.
        QString reason;
        if (!isSafeEntry(planned, i, setDir, outputRoot, &reason)) {
            qWarning() << "TempFileManager: Refusing to commit:" << reason;
            *error = QStringLiteral("Refusing to write: ") + reason;
            return abandonSet();
        }
        if (!planned.existedBefore && occupied(planned.finalPath)) {
            qWarning() << "TempFileManager: Final path is taken by an entry of another kind:"
                       << planned.finalPath;
            *error = QStringLiteral("%1 is taken by an entry of another kind")
                         .arg(native(planned.finalPath));
            return abandonSet();
        }
        plan.append(planned);
    }

    // A set that keeps something gets its place in the order of making: starts prune sets in
    // that order, which the clock may not tell.
    if (std::any_of(plan.cbegin(), plan.cend(),
                    [](const TransactionEntry &entry) { return entry.existedBefore; }))
        BackupSetOrder::numberNewSet(root, setDir);
    const QString manifestPath = setDir + QLatin1Char('/') + kManifestName;
    if (!saveManifest(manifestPath,
                      manifestObject(transactionId, outputRoot, plan, false, false))) {
        *error = QStringLiteral("Cannot write into the backup folder %1: %2")
                     .arg(native(setDir), systemReason());
        return abandonSet();
    }
    // Made once the manifest names it: recovery removes it when the commit dies. It holds the
    // journal for runs of other accounts, whose starts never see this account's backup root.
    const QString journalPath = beside + QLatin1Char('/') + kJournalName;
    const auto journal = [&](bool committed, bool rolledBack) {
        QJsonObject object = manifestObject(transactionId, outputRoot, plan, committed, rolledBack);
        object.insert(QStringLiteral("setDir"), setDir);
        return saveManifest(journalPath, object);
    };
    if (!makePath(beside)) {
        *error =
            QStringLiteral("Cannot make a backup in %1: %2").arg(native(beside), systemReason());
        return abandonSet();
    }
    besideLock = std::make_unique<QLockFile>(beside + QLatin1Char('/') + kLockName);
    besideLock->setStaleLockTime(0);
    const bool besideLocked = besideLock->tryLock(0);
    if (!besideLocked)
        noteWhyNotWritable(beside);
    if (!besideLocked || !journal(false, false)) {
        *error = QStringLiteral("Cannot write into the output folder %1: %2")
                     .arg(native(outputRoot), systemReason());
        return abandonSet();
    }
    checkpoint(QStringLiteral("manifest-written"));

    for (int i = 0; i < plan.size(); ++i) {
        const TransactionEntry &entry = plan.at(i);
        bool done = false;
        if (entry.existedBefore) {
            done = replaceEntry(entry, error);
        } else {
            currentCopyCheckpoint = QStringLiteral("promotion-copy");
            done =
                TempFileManager::moveDirectory(entry.tempPath, entry.finalPath, entry.isDirectory);
            currentCopyCheckpoint.clear();
            if (done) {
                checkpoint(QStringLiteral("promoted"));
            } else {
                *error = QStringLiteral("Cannot put the new %1 in place: %2")
                             .arg(native(entry.finalPath), systemReason());
                qWarning() << "TempFileManager: Failed to promote temp path:" << entry.tempPath
                           << "to" << entry.finalPath << systemReason();
                removeAny(entry.finalPath + kPartialSuffix);
            }
        }
        if (done)
            continue;
        // Undone newest first; what cannot be undone now is left for the next start.
        if (!undoDone(plan.mid(0, i))) {
            qWarning() << "TempFileManager: Failed to undo a commit; the next start recovers it:"
                       << setDir;
            return false;
        }
        // Recorded as undone: the next start has nothing to recover, and prunes the set.
        saveManifest(manifestPath, manifestObject(transactionId, outputRoot, plan, false, true));
        besideLock->unlock();
        removeBesideFolder(beside, outputRoot);
        return false;
    }

    checkpoint(QStringLiteral("before-final-manifest"));
    const bool finalized =
        saveManifest(manifestPath, manifestObject(transactionId, outputRoot, plan, true, false));
    if (!finalized)
        qWarning() << "TempFileManager: Commit succeeded but manifest could not be finalized:"
                   << manifestPath;
    // The backups kept beside the output stay with their journal, which any run into the output
    // prunes with the set; else the folder goes.
    if (anyBeside)
        journal(true, false);
    besideLock->unlock();
    if (!anyBeside)
        removeBesideFolder(beside, outputRoot);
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
            replaced->append(entry);
    }
    return true;
}

// When a set was made: the time its name begins with ("yyyyMMddTHHmmsszzzZ_..."), else the
// one its manifest records, else its folder's.
QDateTime setCreationTime(const QFileInfo &set)
{
    QDateTime time =
        QDateTime::fromString(set.fileName().left(18), QStringLiteral("yyyyMMddTHHmmsszzz"));
    if (time.isValid() && set.fileName().mid(18, 1) == QLatin1String("Z")) {
        time.setTimeSpec(Qt::UTC);
        return time;
    }
    QFile file(set.filePath() + QLatin1Char('/') + kManifestName);
    if (file.open(QIODevice::ReadOnly)) {
        time = QDateTime::fromString(QJsonDocument::fromJson(file.readAll())
                                         .object()
                                         .value(QStringLiteral("createdAt"))
                                         .toString(),
                                     Qt::ISODateWithMs);
        if (time.isValid())
            return time.toUTC();
    }
    return set.lastModified().toUTC();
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
#ifdef Q_OS_UNIX
    setFileMode(target, fileModeOf(source));
#endif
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

void TempFileManager::setExchangeUnavailableForTesting(bool unavailable)
{
    QMutexLocker locker(&testSeamMutex);
    exchangeUnavailable = unavailable;
}

void TempFileManager::setCheckpointForTesting(const std::function<void(const QString &)> &function)
{
    QMutexLocker locker(&testSeamMutex);
    checkpointFunction = function;
}

bool TempFileManager::commitEntries(const QList<CommitEntry> &entries)
{
    m_lastError.clear();
    if (entries.isEmpty())
        return true;
    for (const CommitEntry &entry : entries) {
        if (!entry.tempPath.isEmpty() && !entryExists(entry.tempPath, entry.isDirectory)) {
            qWarning() << "TempFileManager: Temp path does not exist:" << entry.tempPath;
            m_trackedPaths.remove(entry.tempPath);
            m_lastError = QStringLiteral("The staged file %1 is missing")
                              .arg(QDir::toNativeSeparators(entry.tempPath));
            return false;
        }
    }
    QList<TransactionEntry> replaced;
    if (!runTransaction(entries, cleanAbsolute(m_outputPath), &replaced, &m_lastError))
        return false;
    noteCommitted(entries, replaced);
    return true;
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
        if (manager->m_generation != generations.value(i)) {
            *error = QStringLiteral("The run was cancelled before its libraries were committed");
            return false;
        }
        // A manager with nothing to commit (a stage that wrote nothing) stages nowhere.
        const QString managerRoot = cleanAbsolute(manager->m_outputPath);
        if (!entries.value(i).isEmpty()) {
            if (root.isEmpty())
                root = managerRoot;
            oneRoot = oneRoot && managerRoot == root;
        }
        for (const CommitEntry &entry : entries.value(i)) {
            if (!entry.tempPath.isEmpty() && !entryExists(entry.tempPath, entry.isDirectory)) {
                *error = QStringLiteral("The staged file %1 is missing")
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
    if (!runTransaction(all, root, &replaced, error))
        return false;
    for (int i = 0; i < managers.size(); ++i) {
        QList<TransactionEntry> own;
        for (const TransactionEntry &entry : std::as_const(replaced)) {
            for (const CommitEntry &mine : entries.value(i)) {
                if (cleanAbsolute(mine.finalPath) == entry.finalPath)
                    own.append(entry);
            }
        }
        managers.at(i)->noteCommitted(entries.value(i), own);
    }
    return true;
}

bool TempFileManager::recoverTransactions(QStringList *notices)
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

    // Newest first by the time each set was made (its name, else its manifest): the folders'
    // own times change whenever something is done inside them (this scan's lock files too).
    QList<QPair<QDateTime, QFileInfo>> dated;
    for (const QFileInfo &set :
         QDir(root).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden))
        dated.append({setCreationTime(set), set});
    std::sort(dated.begin(), dated.end(), [](const auto &a, const auto &b) {
        if (a.first != b.first)
            return a.first > b.first;
        return a.second.fileName() > b.second.fileName();
    });
    // Finished sets, newest first, each with the targets whose previous content it keeps.
    QList<QPair<QFileInfo, QStringList>> finished;
    QHash<QString, QDateTime> madeAt;
    QSet<QString> recoveredOutputs;
    for (const auto &[time, set] : std::as_const(dated)) {
        madeAt.insert(set.filePath(), time);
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
                finished.append({set, {}});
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
            finished.append({set, targets});
            continue;
        }
        // A run into the same output (of any account) may have recovered it already, or be
        // doing so now: the journal beside the output says which.
        const QString beside = besideFolder(manifest.outputRoot, setDir);
        QLockFile besideLock(beside + QLatin1Char('/') + kLockName);
        besideLock.setStaleLockTime(0);
        const QString journalPath = beside + QLatin1Char('/') + kJournalName;
        if (QFileInfo::exists(journalPath)) {
            if (!besideLock.tryLock(0))
                continue;
            bool journalReadable = false;
            const Manifest journal = loadManifest(journalPath, &journalReadable);
            if (journalReadable && (journal.committed || journal.rolledBack)) {
                saveManifest(manifestPath, manifestObject(manifest.transactionId,
                                                          manifest.outputRoot, manifest.entries,
                                                          journal.committed, journal.rolledBack));
                QStringList targets;
                for (const TransactionEntry &entry : manifest.entries)
                    targets.append(entry.finalPath);
                finished.append({set, targets.isEmpty() ? QStringList{setDir} : targets});
                continue;
            }
        }
        RecoveryReport report;
        const bool recovered = recoverSet(setDir, manifest, &report, &besideLock);
        besideLock.unlock();
        if (!recovered) {
            result = false;
            if (notices != nullptr)
                notices->append(QStringLiteral("A conversion into %1 was interrupted and could "
                                               "not be undone; its backups are kept in %2")
                                    .arg(native(manifest.outputRoot), native(setDir)));
            continue;
        }
        saveManifest(manifestPath, manifestObject(manifest.transactionId, manifest.outputRoot,
                                                  manifest.entries, false, true));
        recoveredOutputs.insert(manifest.outputRoot);
        if (!report.changedAnything && report.kept.isEmpty())
            qInfo() << "TempFileManager: Nothing was left to recover of:" << setDir;
        else if (notices != nullptr)
            notices->append(recoveryNotice(manifest.outputRoot, report));
    }

    // The output folders of dead runs, known by their staging markers or by a recovered set:
    // their staging folders, stale locks and journals are cleaned now, not at the next
    // conversion into them.
    const QString markers = QFileInfo(root).path() + QLatin1Char('/') + kStagingMarkers;
    for (const QFileInfo &marker :
         QDir(markers).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot)) {
        QFile file(marker.filePath());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QString tempDir = QString::fromUtf8(file.readAll()).trimmed();
        file.close();
        const QString lockPath =
            tempDir + QLatin1Char('/') + marker.fileName() + QStringLiteral(".lock");
        if (isSafeAbsolute(tempDir) && QFileInfo(tempDir).fileName() == QLatin1String(".tmp"))
            recoveredOutputs.insert(QFileInfo(tempDir).path());
        // A live run keeps its staging and its marker.
        if (QFileInfo::exists(lockPath)) {
            QLockFile probe(lockPath);
            probe.setStaleLockTime(0);
            if (!probe.tryLock(0))
                continue;
            probe.unlock();
            // Its staging folder now has no lock: removed below as a dead run's.
            const QString staging = lockPath.chopped(5);
            if (QFileInfo(staging).isDir() && !QFileInfo(staging).isSymLink())
                QDir(staging).removeRecursively();
        }
        QFile::remove(marker.filePath());
    }
    for (const QString &output : std::as_const(recoveredOutputs)) {
        if (!isSafeAbsolute(output) || output == QLatin1String("/") || !QFileInfo(output).isDir())
            continue;
        if (!TempFileManager::recoverOutputFolder(output, notices))
            result = false;
    }

    // A set goes when it is older than three days, or when every target it keeps an old
    // content of has three newer sets: a run that replaces many small files (3D models, one
    // commit each) does not push the backup of a library replaced just before it out. The
    // newest set of a target always stays, and sets are ordered as they were made.
    QList<BackupSetOrder::Set> sets;
    for (const auto &[set, targets] : std::as_const(finished))
        sets.append({set.filePath(), BackupSetOrder::numberOf(set.filePath()),
                     madeAt.value(set.filePath()), targets});
    for (const QString &setDir :
         BackupSetOrder::setsToPrune(sets, QDateTime::currentDateTimeUtc())) {
        if (!pruneSet(cleanAbsolute(setDir)))
            result = false;
    }
    return result;
}

QString TempFileManager::fingerprint(const QString &path)
{
    if (path.isEmpty() || !occupied(path))
        return QString();
    QStringList lines;
    if (!describeTreeEntry(path, QString(), &lines)) {
        // Unreadable content is never taken for any other.
        return QStringLiteral("unreadable:") +
               QString::number(QRandomGenerator::global()->generate64(), 16);
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const QString &line : std::as_const(lines)) {
        hash.addData(line.toUtf8());
        hash.addData(QByteArrayView("\n"));
    }
    return QStringLiteral("sha256:") + QString::fromLatin1(hash.result().toHex());
}

bool TempFileManager::recoverOutputFolder(const QString &outputRoot, QStringList *notices)
{
    const QString root = cleanAbsolute(outputRoot);
    if (!isSafeAbsolute(root) || root == QLatin1String("/"))
        return true;
    const QString tempDir = root + QStringLiteral("/.tmp");
    bool result = true;
    QStringList unfinishedTemps;
    // Committed journals, newest first, with the targets whose previous content they keep.
    QList<std::pair<QDateTime, QPair<QString, QStringList>>> kept;
    const QFileInfoList folders = QDir(tempDir).entryInfoList(
        {kBesidePrefix + QStringLiteral("*")}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QFileInfo &folder : folders) {
        if (folder.isSymLink())
            continue;
        const QString beside = folder.filePath();
        const QString journalPath = beside + QLatin1Char('/') + kJournalName;
        if (!QFileInfo::exists(journalPath))
            continue;
        QLockFile lock(beside + QLatin1Char('/') + kLockName);
        lock.setStaleLockTime(0);
        bool readable = false;
        if (!lock.tryLock(0)) {
            // A live transaction, or one another run recovers right now: its staging stays.
            for (const TransactionEntry &entry : loadManifest(journalPath, &readable).entries)
                unfinishedTemps.append(entry.tempPath);
            continue;
        }
        const Manifest journal = loadManifest(journalPath, &readable);
        if (!readable || journal.outputRoot != root) {
            result = result && readable;
            continue;
        }
        if (journal.committed || journal.rolledBack) {
            QStringList targets;
            for (const TransactionEntry &entry : journal.entries)
                targets.append(entry.finalPath);
            kept.append({setCreationTime(QFileInfo(journal.setDir)), {beside, targets}});
            continue;
        }
        // A dead run's transaction: recovered here, before this run writes, whichever account
        // made it. Its account's own start, if it runs now, waits for nothing: the set's lock
        // is taken where it can be.
        QLockFile setLock(journal.setDir + QLatin1Char('/') + kLockName);
        setLock.setStaleLockTime(0);
        if (!setLock.tryLock(0) && setLock.error() == QLockFile::LockFailedError) {
            for (const TransactionEntry &entry : journal.entries)
                unfinishedTemps.append(entry.tempPath);
            continue;
        }
        RecoveryReport report;
        if (!isSafeAbsolute(journal.setDir) ||
            QFileInfo(beside).fileName() != kBesidePrefix + QFileInfo(journal.setDir).fileName() ||
            !recoverSet(journal.setDir, journal, &report, &lock)) {
            result = false;
            for (const TransactionEntry &entry : journal.entries)
                unfinishedTemps.append(entry.tempPath);
            if (notices != nullptr)
                notices->append(QStringLiteral("A conversion into %1 was interrupted and could "
                                               "not be undone; its journal is kept in %2")
                                    .arg(native(root), native(beside)));
            continue;
        }
        // Its account's start has nothing left to do (when this account may tell it).
        const QString manifestPath = journal.setDir + QLatin1Char('/') + kManifestName;
        if (QFileInfo::exists(manifestPath))
            saveManifest(manifestPath, manifestObject(journal.transactionId, journal.outputRoot,
                                                      journal.entries, false, true));
        const QString text = recoveryNotice(root, report);
        qWarning().noquote() << "TempFileManager:" << text;
        if (notices != nullptr && (report.changedAnything || !report.kept.isEmpty()))
            notices->append(text);
    }

    // The previous libraries kept beside the output go with their sets: after three days, or
    // once every target they keep has three newer backups here.
    std::sort(kept.begin(), kept.end(),
              [](const auto &a, const auto &b) { return a.first > b.first; });
    const QDateTime cutOff = QDateTime::currentDateTimeUtc().addDays(-3);
    QHash<QString, int> newer;
    for (const auto &[time, folderAndTargets] : std::as_const(kept)) {
        const QStringList &targets = folderAndTargets.second;
        const bool needed = std::any_of(targets.cbegin(), targets.cend(),
                                        [&](const QString &t) { return newer.value(t) < 3; });
        for (const QString &target : targets)
            ++newer[target];
        if ((time.isValid() && time < cutOff) || !needed) {
            qInfo() << "TempFileManager: Pruning backups kept beside the output:"
                    << folderAndTargets.first;
            if (!removeBesideFolder(folderAndTargets.first, root))
                result = false;
        }
    }

    sweepDeadStaging(tempDir, QString(), unfinishedTemps);
    LibraryLock::removeStaleLocks(root);
    return result;
}

QString TempFileManager::stagingMarkerPath(const QString &stagingName)
{
    return QFileInfo(backupRoot()).path() + QLatin1Char('/') + kStagingMarkers + QLatin1Char('/') +
           stagingName;
}

} // namespace Corvane
