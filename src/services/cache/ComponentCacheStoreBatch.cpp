#include "services/cache/ComponentCacheStoreBatch.h"

#include "core/logging/Logger.h"
#include "model/ComponentId.h"
#include "services/cache/CacheFileReader.h"
#include "services/cache/CacheInvalidation.h"
#include "services/cache/CacheMetadataStore.h"
#include "services/cache/CacheSafety.h"
#include "services/cache/CacheSelfHealer.h"
#include "services/cache/CacheValidators.h"
#include "services/cache/ComponentCacheCadDataWriter.h"
#include "services/cache/ComponentCacheMetadataWriter.h"
#include "services/cache/ComponentCacheService.h"
#include "services/cache/ModelDigestIndex.h"
#include "services/cache/StagedCacheFile.h"
#include "utils/AtomicFileWriter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QMutex>
#include <QMutexLocker>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <utility>

#if defined(Q_OS_UNIX)
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace Corvane {

namespace {

const QString kMetadataName = QStringLiteral("component.json");
const QString kCadName = QStringLiteral("cad_data.json");

QMutex &renameHookMutex()
{
    static QMutex mutex;
    return mutex;
}

ComponentCacheStoreBatch::RenameHook &renameHook()
{
    static ComponentCacheStoreBatch::RenameHook hook;
    return hook;
}

void runRenameHook(const QString &path)
{
    ComponentCacheStoreBatch::RenameHook hook;
    {
        QMutexLocker locker(&renameHookMutex());
        hook = renameHook();
    }
    if (hook)
        hook(path);
}

// One sync of the whole file system that holds `folder`: the content of every file written
// there so far and every rename reach the disk together. False where the system has no such
// call, or when it reports a failure (the caller then syncs file by file, which tells which
// files failed).
bool syncFileSystem(const QString &folder)
{
#if defined(Q_OS_LINUX)
    const int fd =
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const int result = ::syncfs(fd);
    ::close(fd);
    return result == 0;
#else
    Q_UNUSED(folder);
    return false;
#endif
}

// Renames a folder onto a missing or empty one in one step.
bool renameFolder(const QString &from, const QString &to)
{
#if defined(Q_OS_UNIX)
    return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
#else
    return QDir().rename(from, to);
#endif
}

// Writes a file that must not exist yet; false, nothing left behind, on failure.
bool writeNewFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return false;
    const bool written = file.write(bytes) == bytes.size() && file.flush();
    file.close();
    if (written && file.error() == QFileDevice::NoError)
        return true;
    QFile::remove(path);
    return false;
}

// Removes a staging folder: its plain files, then the folder. Anything else inside (a link, a
// folder) keeps it.
void removeStagingFolder(const QString &folder)
{
    const QFileInfo info(folder);
    if (!info.isDir() || info.isSymLink())
        return;
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        if (entry.isFile() && !entry.isSymLink())
            QFile::remove(entry.absoluteFilePath());
    }
    QDir().rmdir(folder);
}

bool processIsGone(qint64 pid)
{
#if defined(Q_OS_UNIX)
    return pid > 0 && ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
#else
    Q_UNUSED(pid);
    return false;
#endif
}

QString modelLabel()
{
    return QStringLiteral("3D model");
}

} // namespace

struct ComponentCacheStoreBatch::StagedPart
{
    QString id;
    quint64 generation = 0;
    QJsonObject metadata;
    QString finalFolder;
    // A new part: the folder that holds its files under their final names, renamed as a whole.
    QString stagingFolder;
    bool hasCad = false;
    // A part whose folder exists: its files staged beside their targets.
    std::unique_ptr<StagedCacheFile> metadataFile;
    std::unique_ptr<StagedCacheFile> cadFile;

    ~StagedPart()
    {
        if (!stagingFolder.isEmpty())
            removeStagingFolder(stagingFolder);
    }
    StagedPart() = default;
    StagedPart(StagedPart &&other) noexcept
        : id(std::move(other.id))
        , generation(other.generation)
        , metadata(std::move(other.metadata))
        , finalFolder(std::move(other.finalFolder))
        , stagingFolder(std::exchange(other.stagingFolder, QString()))
        , hasCad(other.hasCad)
        , metadataFile(std::move(other.metadataFile))
        , cadFile(std::move(other.cadFile))
    {}
    StagedPart &operator=(StagedPart &&) = delete;
    StagedPart(const StagedPart &) = delete;
    StagedPart &operator=(const StagedPart &) = delete;
};

struct ComponentCacheStoreBatch::StagedModel
{
    quint64 generation = 0;
    std::unique_ptr<StagedCacheFile> file;
    // The model's size and digest, staged beside it (ModelDigestIndex).
    std::unique_ptr<StagedCacheFile> record;
};

ComponentCacheStoreBatch::ComponentCacheStoreBatch(ComponentCacheService &cache, int partsPerCommit)
    : m_cache(cache)
    , m_partsPerCommit(std::max(1, partsPerCommit))
    , m_root(cache.cacheDirectory())
{
    removeLeftOverStaging();
}

ComponentCacheStoreBatch::~ComponentCacheStoreBatch()
{
    commit();
}

int ComponentCacheStoreBatch::stagedParts() const
{
    return int(m_parts.size());
}

QString ComponentCacheStoreBatch::stagingFolderName()
{
    return QStringLiteral(".corvane-staging");
}

void ComponentCacheStoreBatch::setRenameHook(const RenameHook &hook)
{
    QMutexLocker locker(&renameHookMutex());
    renameHook() = hook;
}

bool ComponentCacheStoreBatch::saveComponent(const QString &id, const ComponentData &data,
                                             quint64 generation, bool cadDataFetched,
                                             const QByteArray &cadJson)
{
    // The merge reads the stored metadata: a part staged already is committed first.
    if (m_stagedIds.contains(id.toUpper()))
        commit();
    const bool withCad = !cadJson.isEmpty() && isValidJsonObject(cadJson);
    if (!cadJson.isEmpty() && !withCad)
        CORVANE_LOG_WARN(Core, QStringLiteral("Ignored a CAD answer of {} that is no JSON object"),
                         id);

    StagedPart part;
    {
        ComponentCacheService::ChangeLock write(m_cache);
        if (!write.isHeld())
            return false;
        if (m_cache.cacheDirectory() != m_root || m_root.isEmpty() ||
            !isCacheWriteCurrent(m_cache.cacheGeneration(), generation, m_cache.m_invalidation,
                                 id)) {
            CORVANE_LOG_DEBUG(Core, QStringLiteral("Discarded stale metadata write for {}"), id);
            return false;
        }
        QString folder;
        {
            QMutexLocker limit(&m_cache.m_limitMutex);
            folder = folderOf(id);
        }
        if (folder.isEmpty())
            return false;
        const QFileInfo info(folder);
        const bool exists = info.exists() || info.isSymLink();
        // The cache's own folder without its stamp (a kill, a failed move) is claimed again.
        if (exists && info.isDir() && !info.isSymLink() &&
            !CacheSafety::isOwnedComponentDir(m_root, folder))
            CacheSelfHealer(m_root).claimUnstampedDir(info.fileName());
        const bool empty =
            exists && info.isDir() && !info.isSymLink() && CacheSafety::isEmptyDirectory(folder);
        if (exists && !empty &&
            (!info.isDir() || info.isSymLink() ||
             !CacheSafety::isOwnedComponentDir(m_root, folder))) {
            CORVANE_LOG_WARN(
                Core, QStringLiteral("Refused to save metadata of {}: no usable folder"), id);
            CacheFileReader::noteRefusedFolder(folder, id.toUpper());
            return false;
        }
        part.id = id;
        part.generation = generation;
        part.finalFolder = folder;
        part.metadata = ComponentCacheMetadataWriter::merged(
            exists && !empty ? CacheMetadataStore::read(QDir(folder).filePath(kMetadataName))
                             : QJsonObject(),
            id, data, cadDataFetched);
        const QByteArray metadataBytes = QJsonDocument(CacheMetadataStore::stamped(part.metadata))
                                             .toJson(QJsonDocument::Indented);

        if (exists && !empty) {
            part.metadataFile =
                std::make_unique<StagedCacheFile>(QDir(folder).filePath(kMetadataName));
            if (!ComponentCacheService::stageEntryFile(*part.metadataFile, metadataBytes,
                                                       QStringLiteral("metadata"), false))
                return false;
            if (withCad) {
                part.cadFile = std::make_unique<StagedCacheFile>(QDir(folder).filePath(kCadName));
                if (!ComponentCacheService::stageEntryFile(
                        *part.cadFile, cadJson, ComponentCacheCadDataWriter::label(), false))
                    part.cadFile.reset();
            }
        } else {
            // A new part: its folder is built aside with the stamped metadata in it and appears
            // whole, so that no folder of the cache is ever seen without its owner stamp.
            part.stagingFolder = makeStagingFolder(id);
            if (part.stagingFolder.isEmpty()) {
                CORVANE_LOG_WARN(Core, QStringLiteral("Failed to stage the folder of {} in {}"), id,
                                 m_root);
                return false;
            }
            const QDir staging(part.stagingFolder);
            if (!writeNewFile(staging.filePath(kMetadataName), metadataBytes)) {
                CORVANE_LOG_WARN(Core, QStringLiteral("Failed to write metadata: {}"),
                                 staging.filePath(kMetadataName));
                return false;
            }
            part.hasCad = withCad && writeNewFile(staging.filePath(kCadName), cadJson);
            if (withCad && !part.hasCad)
                CORVANE_LOG_WARN(Core, QStringLiteral("Failed to write {}: {}"),
                                 ComponentCacheCadDataWriter::label(), staging.filePath(kCadName));
        }
    }
    m_stagedIds.insert(id.toUpper());
    m_parts.push_back(std::move(part));
    if (int(m_parts.size()) >= m_partsPerCommit)
        commit();
    return true;
}

bool ComponentCacheStoreBatch::saveModel3D(const QString &uuid, const QByteArray &data,
                                           const QString &extension, quint64 generation)
{
    if (!isValidModelData(data, extension))
        return false;
    ComponentCacheService::ChangeLock write(m_cache);
    if (!write.isHeld())
        return false;
    // Models are shared by parts, so only the generation decides, never a part's invalidation.
    if (m_cache.cacheDirectory() != m_root || m_root.isEmpty() ||
        (generation != 0 && generation != m_cache.cacheGeneration()))
        return false;
    QString path;
    {
        QMutexLocker limit(&m_cache.m_limitMutex);
        path =
            m_cache.ensureModel3DDir().isEmpty() ? QString() : m_cache.model3DPath(uuid, extension);
    }
    if (path.isEmpty())
        return false;
    // The cache holds these very bytes, recorded: nothing to write.
    if (!m_stagedModels.contains(path) && ModelDigestIndex::holds(path, data))
        return true;
    StagedModel model{generation, std::make_unique<StagedCacheFile>(path),
                      std::make_unique<StagedCacheFile>(ModelDigestIndex::recordPath(path))};
    // Without its record the model would be refused when read: both are staged, or neither.
    if (!ComponentCacheService::stageEntryFile(*model.file, data, modelLabel(), false) ||
        !ComponentCacheService::stageEntryFile(
            *model.record, ModelDigestIndex::recordBytes(ModelDigestIndex::recordOf(data)),
            modelLabel(), false))
        return false;
    const auto known = m_stagedModels.constFind(path);
    if (known != m_stagedModels.constEnd()) {
        m_models[std::size_t(*known)] = std::move(model);
        return true;
    }
    m_stagedModels.insert(path, int(m_models.size()));
    m_models.push_back(std::move(model));
    return true;
}

QStringList ComponentCacheStoreBatch::commit()
{
    if (m_parts.empty() && m_models.empty())
        return {};
    std::vector<StagedPart> parts = std::move(m_parts);
    std::vector<StagedModel> models = std::move(m_models);
    m_parts.clear();
    m_models.clear();
    m_stagedIds.clear();
    m_stagedModels.clear();

    QStringList stored;
    qint64 memorySize = -1;
    std::optional<qint64> trimmed;
    {
        ComponentCacheService::ChangeLock write(m_cache);
        // What went stale while it was staged is dropped (its staged files with it); so is
        // everything when the wait for another program's change of the cache was stopped.
        const bool sameRoot = write.isHeld() && m_cache.cacheDirectory() == m_root;
        const quint64 current = m_cache.cacheGeneration();
        std::vector<StagedPart> currentParts;
        for (StagedPart &part : parts) {
            if (sameRoot &&
                isCacheWriteCurrent(current, part.generation, m_cache.m_invalidation, part.id))
                currentParts.push_back(std::move(part));
            else
                CORVANE_LOG_DEBUG(Core, QStringLiteral("Discarded stale metadata write for {}"),
                                  part.id);
        }
        parts = std::move(currentParts);
        std::vector<StagedModel> currentModels;
        for (StagedModel &model : models) {
            if (sameRoot && (model.generation == 0 || model.generation == current))
                currentModels.push_back(std::move(model));
        }
        models = std::move(currentModels);

        // The content reaches the disk before any name does.
        syncStagedContent(parts, models);
        {
            QMutexLocker disk(&m_cache.m_diskMutex);
            // Models first: a part that names a model finds it in place.
            // Each model with its record right after it.
            for (StagedModel &model : models) {
                runRenameHook(model.file->path());
                if (ComponentCacheService::commitEntryFile(*model.file, modelLabel()))
                    ComponentCacheService::commitEntryFile(*model.record, modelLabel());
            }
            for (StagedPart &part : parts) {
                if (!commitPart(part))
                    continue;
                memorySize = m_cache.m_memoryCache.putMetadata(part.id, part.metadata);
                stored << part.id;
            }
            if (write.isHeld())
                trimmed = m_cache.trimDiskCacheLocked(false);
        }
        // The renames are made durable outside the write lock: the next writer goes on
        // meanwhile. The parts are reported only afterwards.
        write.unlock();
        syncRenames(parts, models);
        // The staging area goes once it is empty, so that a cache holds it only while it is in
        // use (or after a kill, until the next batch).
        QDir().rmdir(QDir(m_root).filePath(stagingFolderName()));
    }
    m_cache.reportTrim(trimmed);
    if (memorySize >= 0)
        emit m_cache.memoryCacheSizeChanged(memorySize);
    for (const QString &id : std::as_const(stored)) {
        emit m_cache.cacheSaved(id);
        CORVANE_LOG_DEBUG(Core, QStringLiteral("Saved component metadata to cache: {}"), id);
    }
    return stored;
}

void ComponentCacheStoreBatch::syncStagedContent(std::vector<StagedPart> &parts,
                                                 std::vector<StagedModel> &models)
{
    if (parts.empty() && models.empty())
        return;
    if (syncFileSystem(m_root)) {
        for (StagedPart &part : parts) {
            if (part.metadataFile)
                part.metadataFile->markSynced();
            if (part.cadFile)
                part.cadFile->markSynced();
        }
        for (StagedModel &model : models) {
            model.file->markSynced();
            model.record->markSynced();
        }
        return;
    }
    // File by file: what fails is dropped alone.
    std::vector<StagedPart> synced;
    for (StagedPart &part : parts) {
        bool ok = true;
        QString failure;
        if (!part.stagingFolder.isEmpty()) {
            const QDir staging(part.stagingFolder);
            ok =
                AtomicFileWriter::syncToDisk(staging.filePath(kMetadataName), false) &&
                (!part.hasCad || AtomicFileWriter::syncToDisk(staging.filePath(kCadName), false)) &&
                AtomicFileWriter::syncToDisk(part.stagingFolder, true);
            if (!ok)
                failure = QString::fromLocal8Bit(std::strerror(errno));
        } else {
            ok = part.metadataFile->sync();
            failure = part.metadataFile->failure();
            if (ok && part.cadFile && !part.cadFile->sync())
                part.cadFile.reset();
        }
        if (ok)
            synced.push_back(std::move(part));
        else
            CORVANE_LOG_WARN(Core, QStringLiteral("Failed to sync the staged files of {} ({})"),
                             part.id, failure);
    }
    parts = std::move(synced);
    std::vector<StagedModel> syncedModels;
    for (StagedModel &model : models) {
        if (model.file->sync() && model.record->sync())
            syncedModels.push_back(std::move(model));
        else
            CORVANE_LOG_WARN(Core, QStringLiteral("Failed to write {}: {} ({})"), modelLabel(),
                             model.file->path(),
                             model.file->failure().isEmpty() ? model.record->failure()
                                                             : model.file->failure());
    }
    models = std::move(syncedModels);
}

bool ComponentCacheStoreBatch::commitPart(StagedPart &part)
{
    if (part.stagingFolder.isEmpty()) {
        runRenameHook(part.metadataFile->path());
        if (!ComponentCacheService::commitEntryFile(*part.metadataFile, QStringLiteral("metadata")))
            return false;
        if (part.cadFile) {
            runRenameHook(part.cadFile->path());
            ComponentCacheService::commitEntryFile(*part.cadFile,
                                                   ComponentCacheCadDataWriter::label());
        }
        return true;
    }
    runRenameHook(part.finalFolder);
    if (renameFolder(part.stagingFolder, part.finalFolder)) {
        part.stagingFolder.clear();
        return true;
    }
    // The folder appeared meanwhile (a single-part write of the same part, or another program's):
    // when it is the cache's own, the files move in one by one, the metadata first. One left
    // without its stamp holding only the cache's files is claimed again first.
    if (!CacheSafety::isOwnedComponentDir(m_root, part.finalFolder) &&
        !CacheSelfHealer(m_root).claimUnstampedDir(QFileInfo(part.finalFolder).fileName()) &&
        !(CacheSafety::isEmptyDirectory(part.finalFolder) &&
          ComponentCacheService::stampComponentDir(part.finalFolder, part.id))) {
        CORVANE_LOG_WARN(Core, QStringLiteral("Refused to save metadata of {}: no usable folder"),
                         part.id);
        CacheFileReader::noteRefusedFolder(part.finalFolder, part.id.toUpper());
        return false;
    }
    const QDir staging(part.stagingFolder);
    const QDir target(part.finalFolder);
    QString error;
    runRenameHook(target.filePath(kMetadataName));
    if (!AtomicFileWriter::replaceFile(staging.filePath(kMetadataName),
                                       target.filePath(kMetadataName), &error)) {
        CORVANE_LOG_WARN(Core, QStringLiteral("Failed to move {} into place: {}"),
                         target.filePath(kMetadataName), error);
        return false;
    }
    if (part.hasCad) {
        runRenameHook(target.filePath(kCadName));
        if (!AtomicFileWriter::replaceFile(staging.filePath(kCadName), target.filePath(kCadName),
                                           &error))
            CORVANE_LOG_WARN(Core, QStringLiteral("Failed to move {} into place: {}"),
                             target.filePath(kCadName), error);
    }
    return true;
}

void ComponentCacheStoreBatch::syncRenames(const std::vector<StagedPart> &parts,
                                           const std::vector<StagedModel> &models)
{
    if ((parts.empty() && models.empty()) || syncFileSystem(m_root))
        return;
    QSet<QString> folders;
    for (const StagedPart &part : parts) {
        folders.insert(part.finalFolder);
        folders.insert(QFileInfo(part.finalFolder).absolutePath());
    }
    for (const StagedModel &model : models)
        folders.insert(QFileInfo(model.file->path()).absolutePath());
    for (const QString &folder : std::as_const(folders)) {
        if (!AtomicFileWriter::syncToDisk(folder, true))
            CORVANE_LOG_WARN(Core, QStringLiteral("Failed to sync the folder: {}"), folder);
    }
}

QString ComponentCacheStoreBatch::folderOf(const QString &id)
{
    if (!isValidComponentId(id)) {
        CORVANE_LOG_WARN(Core, QStringLiteral("Refused to save a part of invalid number: {}"), id);
        return QString();
    }
    // As the cache names a part's folder, from the part's own names alone: a store costs the
    // same however many parts the root holds.
    return ComponentCacheService::componentDirIn(m_root, id);
}

QString ComponentCacheStoreBatch::makeStagingFolder(const QString &id)
{
    const QString area = QDir(m_root).filePath(stagingFolderName());
    // "<process id>-<part>-<counter>": the process id tells a later batch whose it was.
    for (int attempt = 0; attempt < 100; ++attempt) {
        // Made again when another batch removed it, empty, meanwhile; never through a link.
        const QFileInfo info(area);
        if (info.isSymLink() || (info.exists() && !info.isDir()))
            return QString();
        if (!info.exists() && !QDir().mkpath(area))
            continue;
        const QString folder = QDir(area).filePath(QStringLiteral("%1-%2-%3")
                                                       .arg(QCoreApplication::applicationPid())
                                                       .arg(id.toUpper())
                                                       .arg(++m_stagingCounter));
        if (QDir().mkdir(folder))
            return folder;
    }
    return QString();
}

void ComponentCacheStoreBatch::removeLeftOverStaging() const
{
    if (m_root.isEmpty())
        return;
    const QString area = QDir(m_root).filePath(stagingFolderName());
    const QFileInfo info(area);
    if (!info.isDir() || info.isSymLink())
        return;
    const QFileInfoList entries =
        QDir(area).entryInfoList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        bool isNumber = false;
        const qint64 pid = entry.fileName().section(QLatin1Char('-'), 0, 0).toLongLong(&isNumber);
        if (isNumber && processIsGone(pid))
            removeStagingFolder(entry.absoluteFilePath());
    }
    QDir().rmdir(area);
}

} // namespace Corvane
