#include "services/cache/CacheDirectoryMigrator.h"

#include "core/logging/Logger.h"
#include "services/cache/CacheFileReader.h"
#include "services/cache/CacheMetadataStore.h"
#include "services/cache/CacheSafety.h"
#include "services/cache/ModelDigestIndex.h"
#include "utils/AtomicFileWriter.h"
#include "utils/CheckedFileWrite.h"
#include "utils/FolderListing.h"
#include "utils/FolderMaker.h"
#include "utils/RegularFileRead.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QList>
#include <QPair>
#include <QStringList>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>

#include <unistd.h>

namespace Corvane {

namespace {

using MigrationMove = QPair<QString, QString>;     // source file, destination file
using MetadataBackup = QPair<QString, QByteArray>; // "component.json" path, its bytes

QString errorText(const char *source)
{
    return QString::fromUtf8(source);
}

void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

QFileInfoList allEntries(const QString &directory)
{
    return QDir(directory).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

bool pathTaken(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

QString systemWords(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

// A file of the old cache copied to another file system: with its mode and its time (the
// trimming of the cache goes by it), on the disk before the old file goes. Empty when it moved;
// else the system's words for what failed, and nothing is left behind. A short write is tried
// again so that a full disk says "No space left on device" (std::filesystem::copy_file calls it
// an input/output error).
QString copyAcrossFileSystems(const QString &source, const QString &target)
{
    // Opened without a wait: a FIFO or a device in the old cache is no file to carry over.
    QFile from;
    if (const RegularFileRead opened = RegularFileRead::open(
            source, std::numeric_limits<qint64>::max(), &from, RegularFileRead::Links::Follow);
        !opened.ok())
        return opened.reason.isEmpty() ? qt_error_string(ENOENT) : opened.reason;
    QFile to(target);
    // NewOnly: never write through a name that something else has put there.
    if (!to.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return CheckedFileWrite::whyNotOpened(to);
    constexpr qint64 kChunkBytes = 1024 * 1024;
    QString reason;
    while (reason.isEmpty() && !from.atEnd()) {
        const QByteArray chunk = from.read(kChunkBytes);
        if (chunk.isEmpty() && from.error() != QFileDevice::NoError)
            reason = CheckedFileWrite::reasonOf(from);
        else if (!CheckedFileWrite::writeAll(to, chunk) || !to.flush())
            reason = CheckedFileWrite::reasonOf(to);
    }
    if (reason.isEmpty()) {
        // Kept where the disk can hold them (FAT refuses some modes, which loses nothing).
        to.setPermissions(from.permissions());
        to.setFileTime(from.fileTime(QFileDevice::FileModificationTime),
                       QFileDevice::FileModificationTime);
        to.close();
        // The copy and its name are on the disk before the old file goes: a crash in between
        // leaves the file in both caches, never in neither.
        errno = 0;
        if (!AtomicFileWriter::syncToDisk(target, false) ||
            !AtomicFileWriter::syncToDisk(QFileInfo(target).path(), true))
            reason = systemWords(errno != 0 ? errno : EIO);
        else if (::unlink(QFile::encodeName(source).constData()) != 0)
            reason = systemWords(errno);
    }
    if (!reason.isEmpty()) {
        to.close();
        QFile::remove(target);
    }
    return reason;
}

// Moves one file of the cache to its place and says why it could not in the system's words
// ("Permission denied", "Operation not permitted", "No space left on device"): a rename on one
// file system, a copy across two (the new cache on another disk). Never replaces a file.
bool moveCacheFile(const QString &source, const QString &target, QString *reason)
{
    if (pathTaken(target)) {
        *reason = systemWords(EEXIST);
        return false;
    }
    if (std::rename(QFile::encodeName(source).constData(), QFile::encodeName(target).constData()) ==
        0)
        return true;
    *reason = errno == EXDEV ? copyAcrossFileSystems(source, target) : systemWords(errno);
    return reason->isEmpty();
}

} // namespace

// The file names a component folder may hold: the cache's own names.
bool CacheDirectoryMigrator::isLegacyCacheFileName(const QString &name)
{
    return CacheSafety::isKnownCacheFileName(name);
}

bool CacheDirectoryMigrator::isModelFileEntry(const QFileInfo &info)
{
    return info.isFile() && !info.isSymLink() && CacheSafety::hasModelFileSuffix(info.fileName());
}

bool CacheDirectoryMigrator::collectComponentMoves(const QString &sourceDir,
                                                   const QString &targetDir,
                                                   QList<MigrationMove> &plan, QString *error)
{
    // A name that is not text is no cache file and shows in no listing of QDir: it keeps the
    // folder where it is.
    QList<FolderListing::Entry> named;
    FolderListing::list(QFile::encodeName(sourceDir), &named);
    for (const FolderListing::Entry &entry : std::as_const(named)) {
        if (!FolderListing::isTextName(entry.name)) {
            setError(error,
                     errorText(QT_TRANSLATE_NOOP("CacheDirectoryErrors",
                                                 "缓存迁移遇到无法验证的组件内容：%1"))
                         .arg(QDir(sourceDir).filePath(FolderListing::readableName(entry.name))));
            return false;
        }
    }
    const QFileInfoList entries = allEntries(sourceDir);
    for (const QFileInfo &entry : entries) {
        if (!entry.isFile() || entry.isSymLink() || !isLegacyCacheFileName(entry.fileName())) {
            setError(error, errorText(QT_TRANSLATE_NOOP("CacheDirectoryErrors",
                                                        "缓存迁移遇到无法验证的组件内容：%1"))
                                .arg(entry.absoluteFilePath()));
            return false;
        }
        const QString destination = QDir(targetDir).filePath(entry.fileName());
        if (pathTaken(destination)) {
            setError(error, errorText(QT_TRANSLATE_NOOP("CacheDirectoryErrors",
                                                        "缓存迁移目标已存在同名文件：%1"))
                                .arg(destination));
            return false;
        }
        plan.append({entry.absoluteFilePath(), destination});
    }
    return true;
}

bool CacheDirectoryMigrator::collectModelMoves(const QStringList &modelFiles,
                                               const QString &targetRoot,
                                               QList<MigrationMove> &plan, QString *error)
{
    const QDir targetModels(QDir(targetRoot).filePath(CacheSafety::model3dFolderName()));
    for (const QString &source : modelFiles) {
        const QString destination = targetModels.filePath(QFileInfo(source).fileName());
        if (pathTaken(destination)) {
            setError(error, errorText(QT_TRANSLATE_NOOP("CacheDirectoryErrors",
                                                        "缓存迁移目标已存在同名三维模型：%1"))
                                .arg(destination));
            return false;
        }
        plan.append({source, destination});
        // The model's size and digest go with it; a model whose record cannot go with it is
        // unverified there, as a model of an earlier version is.
        const QString record = ModelDigestIndex::recordPath(source);
        const QString recordDestination = ModelDigestIndex::recordPath(destination);
        const QFileInfo recordInfo(record);
        if (recordInfo.isFile() && !recordInfo.isSymLink() && !pathTaken(recordDestination))
            plan.append({record, recordDestination});
    }
    // The records an earlier version kept in one file go too, unless the target keeps such a
    // file of its own; the target adopts them when it is taken (ModelDigestIndex).
    if (!modelFiles.isEmpty()) {
        const QString digests = QDir(QFileInfo(modelFiles.first()).absolutePath())
                                    .filePath(ModelDigestIndex::sharedFileName());
        const QString destination = targetModels.filePath(ModelDigestIndex::sharedFileName());
        const QFileInfo info(digests);
        if (info.isFile() && !info.isSymLink() && !pathTaken(destination))
            plan.append({digests, destination});
    }
    return true;
}

bool CacheDirectoryMigrator::backupMetadata(const QStringList &paths,
                                            QList<MetadataBackup> &backups, QString *error)
{
    for (const QString &path : paths) {
        const RegularFileRead read = CacheFileReader::read(path);
        if (!read.ok()) {
            // Only the system's own words are a reason the window can say in its language; a
            // refusal of what is there (a FIFO, a file too large) is in the log already.
            const QString reason = read.outcome == RegularFileRead::Outcome::Unreadable
                                       ? read.reason
                                   : read.outcome == RegularFileRead::Outcome::Missing
                                       ? QString::fromLocal8Bit(std::strerror(ENOENT))
                                       : QString();
            setError(error, CheckedFileWrite::withReason(
                                errorText(QT_TRANSLATE_NOOP("CacheDirectoryErrors",
                                                            "无法读取旧缓存元数据：%1"))
                                    .arg(path),
                                reason));
            return false;
        }
        backups.append({path, read.bytes});
    }
    return true;
}

bool CacheDirectoryMigrator::restoreMetadata(const QList<MetadataBackup> &backups)
{
    bool allWritten = true;
    for (const MetadataBackup &backup : backups) {
        QString reason;
        if (!CacheMetadataStore::write(backup.first, backup.second, &reason)) {
            CORVANE_LOG_ERROR(Core,
                              QStringLiteral("Failed to restore cache metadata after migration "
                                             "failure: {} ({})"),
                              backup.first, reason);
            allWritten = false;
        }
    }
    return allWritten;
}

bool CacheDirectoryMigrator::moveEntriesTransactional(const QList<MigrationMove> &plan,
                                                      QString *error)
{
    QList<MigrationMove> completed;
    bool failed = false;
    for (const MigrationMove &move : plan) {
        const QString folder = QFileInfo(move.second).absolutePath();
        QString reason;
        if (!FolderMaker::make(folder, &reason)) {
            CORVANE_LOG_WARN(
                Core, QStringLiteral("Failed to create cache migration parent directory: {} ({})"),
                folder, reason);
            setError(error, CheckedFileWrite::withReason(
                                errorText(QT_TRANSLATE_NOOP("CacheDirectoryErrors",
                                                            "无法创建缓存迁移目录：%1"))
                                    .arg(folder),
                                reason));
            failed = true;
            break;
        }
        if (!moveCacheFile(move.first, move.second, &reason)) {
            CORVANE_LOG_WARN(Core, QStringLiteral("Failed to migrate cache file: {} -> {} ({})"),
                             move.first, move.second, reason);
            setError(error, CheckedFileWrite::withReason(
                                errorText(QT_TRANSLATE_NOOP("CacheDirectoryErrors",
                                                            "无法迁移缓存文件：%1"))
                                    .arg(move.first),
                                reason));
            failed = true;
            break;
        }
        completed.append(move);
    }
    if (!failed)
        return true;
    for (auto it = completed.crbegin(); it != completed.crend(); ++it) {
        QString reason;
        if (!moveCacheFile(it->second, it->first, &reason))
            CORVANE_LOG_ERROR(
                Core, QStringLiteral("Failed to roll back cache migration entry: {} -> {} ({})"),
                it->second, it->first, reason);
    }
    return false;
}

bool CacheDirectoryMigrator::migrate(const QString &source, const QString &target, QString *error)
{
    if (source.isEmpty() || target.isEmpty() || source == target)
        return true;
    if (!QFileInfo(source).isDir())
        return true;

    const bool ownedSource = CacheSafety::isOwnedCacheRoot(source);
    if (!ownedSource && !CacheSafety::isLegacyCacheDirectory(source) &&
        !CacheSafety::isEmptyDirectory(source)) {
        setError(error,
                 errorText(QT_TRANSLATE_NOOP("CacheDirectoryErrors",
                                             "旧缓存目录包含无法验证归属的数据，源目录已保留：%1"))
                     .arg(source));
        CORVANE_LOG_WARN(
            Core,
            QStringLiteral("Skipped legacy cache migration because source ownership is "
                           "ambiguous: {}"),
            source);
        return false;
    }
    if (!CacheSafety::isOwnedCacheRoot(target)) {
        setError(error, errorText(QT_TRANSLATE_NOOP("CacheDirectoryErrors",
                                                    "缓存迁移目标没有有效所有权标记：%1"))
                            .arg(target));
        CORVANE_LOG_WARN(
            Core,
            QStringLiteral("Skipped cache migration because target ownership cannot be "
                           "verified: {}"),
            target);
        return false;
    }
    QString reason;
    if (!FolderMaker::make(target, &reason)) {
        setError(error, CheckedFileWrite::withReason(
                            errorText(QT_TRANSLATE_NOOP("CacheDirectoryErrors",
                                                        "无法创建缓存迁移目标目录：%1"))
                                .arg(target),
                            reason));
        CORVANE_LOG_WARN(Core,
                         QStringLiteral("Failed to create cache migration target directory: {} "
                                        "({})"),
                         target, reason);
        return false;
    }

    const QStringList componentDirs = ownedSource ? CacheSafety::ownedComponentDirs(source)
                                                  : CacheSafety::legacyComponentDirs(source);
    QList<MigrationMove> plan;
    for (const QString &sourceDir : componentDirs) {
        const QString targetDir = QDir(target).filePath(QFileInfo(sourceDir).fileName());
        if (QFileInfo::exists(targetDir) && !CacheSafety::isOwnedComponentDir(target, targetDir) &&
            !CacheSafety::isEmptyDirectory(targetDir)) {
            setError(error, errorText(QT_TRANSLATE_NOOP("CacheDirectoryErrors",
                                                        "缓存迁移目标包含未托管目录：%1"))
                                .arg(targetDir));
            CORVANE_LOG_WARN(
                Core,
                QStringLiteral("Refusing cache migration into an unowned target directory: {}"),
                targetDir);
            return false;
        }
        QString planError;
        if (!collectComponentMoves(sourceDir, targetDir, plan, &planError)) {
            setError(error, planError);
            CORVANE_LOG_WARN(
                Core,
                QStringLiteral("Refusing cache migration because source contains unknown data: "
                               "{} ({})"),
                sourceDir, planError);
            return false;
        }
    }

    QStringList modelFiles;
    if (ownedSource) {
        modelFiles = CacheSafety::ownedModelFiles(source);
    } else {
        const QString models = QDir(source).filePath(CacheSafety::model3dFolderName());
        const QFileInfoList files =
            QDir(models).entryInfoList(QDir::Files | QDir::Hidden, QDir::Name);
        for (const QFileInfo &file : files) {
            if (isModelFileEntry(file))
                modelFiles.append(file.absoluteFilePath());
        }
    }
    QString modelError;
    if (!collectModelMoves(modelFiles, target, plan, &modelError)) {
        setError(error, modelError);
        CORVANE_LOG_WARN(Core, QStringLiteral("{}"), modelError);
        return false;
    }

    QList<MetadataBackup> backups;
    if (!ownedSource) {
        QStringList metadataFiles;
        for (const QString &dir : componentDirs)
            metadataFiles.append(QDir(dir).filePath(QStringLiteral("component.json")));
        if (!backupMetadata(metadataFiles, backups, error))
            return false;
        for (const QString &path : std::as_const(metadataFiles)) {
            QString reason;
            if (!CacheMetadataStore::upgradeFile(path, &reason)) {
                setError(error, CheckedFileWrite::withReason(
                                    errorText(QT_TRANSLATE_NOOP("CacheDirectoryErrors",
                                                                "无法升级旧缓存元数据：%1"))
                                        .arg(path),
                                    reason));
                CORVANE_LOG_WARN(
                    Core,
                    QStringLiteral("Refusing cache migration because metadata cannot be "
                                   "upgraded: {} ({})"),
                    path, reason.isEmpty() ? QStringLiteral("no JSON object") : reason);
                restoreMetadata(backups);
                return false;
            }
        }
    }

    if (!moveEntriesTransactional(plan, error)) {
        restoreMetadata(backups);
        return false;
    }

    for (const QString &dir : componentDirs)
        QDir().rmdir(dir);

    CORVANE_LOG_DEBUG(Core, QStringLiteral("Migrated owned cache entries from {} to {}"), source,
                      target);
    return true;
}

} // namespace Corvane
