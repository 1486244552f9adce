/*
 * Turns component ids and model uuids into paths under one cache root, and hands loads, saves and
 * downloads to short-lived helper objects that work on this service's state. A change on disk
 * takes a ChangeLock (this program's write mutex, then the lock shared with other programs),
 * stages its bytes, and takes the disk mutex to put them in place and trim; the loads need no
 * change lock. Where several locks are held together the order is change lock, disk, limit, then
 * directory mutex. Metadata saves can also be queued, and one pool job stores them in batches.
 */
#include "services/cache/ComponentCacheService.h"

#include "core/config/ConfigService.h"
#include "core/i18n/WriterMessages.h"
#include "core/logging/Logger.h"
#include "model/ComponentId.h"
#include "services/cache/CacheDirectoryCoordinator.h"
#include "services/cache/CacheFileReader.h"
#include "services/cache/CacheMetadataStore.h"
#include "services/cache/CacheSafety.h"
#include "services/cache/CacheSelfHealer.h"
#include "services/cache/CacheValidators.h"
#include "services/cache/ComponentCacheCadDataWriter.h"
#include "services/cache/ComponentCacheMaintenance.h"
#include "services/cache/ComponentCacheMetadataWriter.h"
#include "services/cache/ComponentCacheModel3DCoordinator.h"
#include "services/cache/ComponentCachePreviewImageWriter.h"
#include "services/cache/ComponentCacheReadCoordinator.h"
#include "services/cache/ComponentCacheStoreBatch.h"
#include "services/cache/DatasheetCacheFileStore.h"
#include "services/cache/DatasheetDownloadService.h"
#include "services/cache/PreviewImageDownloadService.h"
#include "services/cache/StagedCacheFile.h"
#include "utils/RunWait.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QSet>
#include <QThreadPool>

#include <algorithm>
#include <memory>

namespace Corvane {

namespace {

const qint64 kMemoryCacheMaxCost = 52428800; // 50 MiB
const qint64 kBytesPerMiB = 1048576;
// Unforced trim passes are at least this many times as long apart as the last pass took.
const qint64 kTrimGapPerPassTime = 50;

} // namespace

namespace {

// Kept inside a function so that the string is built at its first use, whichever static
// initialiser asks for it first.
QString &startDirectory()
{
    static QString path;
    return path;
}

} // namespace

// Has an effect only before the first instance() call, which reads the path once while it builds
// the service; later moves go through setCacheDirectory().
void ComponentCacheService::setStartDirectory(const QString &path)
{
    startDirectory() = path;
}

ComponentCacheService *ComponentCacheService::instance()
{
    // The static initialiser runs once even when several threads call first; the others wait until
    // the root has been set, so no caller gets the service before that.
    static const std::unique_ptr<ComponentCacheService> owner = [] {
        auto service = std::make_unique<ComponentCacheService>();
        // The coordinator is given the new service directly: calling instance() here would enter
        // this same static's initialisation again.
        CacheDirectoryCoordinator coordinator(*service);
        const QString start = startDirectory();
        // The default folder is used in two cases: no start directory was given, or setDirectory()
        // refused the one given.
        if (start.isEmpty() || !coordinator.setDirectory(start, false, nullptr))
            coordinator.setDirectory(ConfigService::defaultCacheDir(), false, nullptr);
        return service;
    }();
    return owner.get();
}

ComponentCacheService::ComponentCacheService(QObject *parent)
    : QObject(parent)
    , m_waitStop(m_stop.child())
    , m_memoryCache(kMemoryCacheMaxCost)
{
    // trimDiskCacheLocked() measures the gap to the last pass with this timer, so it has to run
    // from the start. The first unforced pass therefore also waits out the interval.
    m_trimTimer.start();
}

ComponentCacheService::~ComponentCacheService()
{
    // Queued saves hold a pointer to this object; they must be done before it goes.
    waitForPendingSaves();
}

// A caller reads this before a slow fetch and passes it on with the result;
// saveComponentMetadata() refuses the save when the number has changed since. Zero stands for "no
// particular generation" in the save methods here.
quint64 ComponentCacheService::cacheGeneration() const
{
    return m_generation.loadAcquire();
}

QString ComponentCacheService::cacheDirectory() const
{
    QMutexLocker locker(&m_cacheDirMutex);
    return m_cacheDir;
}

bool ComponentCacheService::setCacheDirectory(const QString &path, bool migrate, QString *error)
{
    return CacheDirectoryCoordinator(*this).setDirectory(path, migrate, error);
}

// The limit is held at 1 MiB or more, so 0 or a negative value gives the smallest cache rather
// than an unlimited one.
void ComponentCacheService::setDiskCacheLimit(int mb, bool trimNow)
{
    {
        QMutexLocker limit(&m_limitMutex);
        m_diskCacheLimitMB = std::max(1, mb);
    }
    // The limit mutex is released by now; the trim takes it again itself, after the change lock
    // and the disk mutex.
    if (trimNow)
        trimDiskCache(true);
    CORVANE_LOG_DEBUG(Core, QStringLiteral("Disk cache limit set to: {} MB"), mb);
}

int ComponentCacheService::diskCacheLimit() const
{
    QMutexLocker limit(&m_limitMutex);
    return m_diskCacheLimitMB;
}

void ComponentCacheService::trimDiskCache(bool force)
{
    std::optional<qint64> remaining;
    {
        // When the wait for the lock is stopped, the trim is skipped without a signal; the next
        // pass that runs does its work.
        ChangeLock write(*this);
        if (!write.isHeld())
            return;
        QMutexLocker disk(&m_diskMutex);
        remaining = trimDiskCacheLocked(force);
    }
    // Emitted after both locks are released, so that a directly connected slot can call back into
    // the cache without waiting on a lock its own thread holds.
    reportTrim(remaining);
}

// Same pass as the overload above, but the wait for the change lock ends with the caller's own
// stop instead of the service's current one.
void ComponentCacheService::trimDiskCache(bool force, const RunStop &stop)
{
    std::optional<qint64> remaining;
    {
        ChangeLock write(*this, stop);
        if (!write.isHeld())
            return;
        QMutexLocker disk(&m_diskMutex);
        remaining = trimDiskCacheLocked(force);
    }
    reportTrim(remaining);
}

// Zero or less removes the gap between unforced passes altogether, including the part that grows
// with the length of the last pass.
void ComponentCacheService::setTrimInterval(int milliseconds)
{
    QMutexLocker limit(&m_limitMutex);
    m_trimIntervalMs = milliseconds;
}

// Counts holders per part instead of keeping a flag: two runs that retain C123 must both release
// it before a trim may remove it. Ids are upper-cased here and in releaseComponents(), so "c123"
// and "C123" share one count.
void ComponentCacheService::retainComponents(const QStringList &ids)
{
    QMutexLocker limit(&m_limitMutex);
    for (const QString &id : ids)
        ++m_retained[id.toUpper()];
}

void ComponentCacheService::releaseComponents(const QStringList &ids)
{
    QMutexLocker limit(&m_limitMutex);
    for (const QString &id : ids) {
        const auto it = m_retained.find(id.toUpper());
        // An id that is not retained is ignored, and an entry goes when its count reaches zero,
        // because the trim keeps every id still in the map whatever its count.
        if (it != m_retained.end() && --it.value() <= 0)
            m_retained.erase(it);
    }
}

// The caller holds the change lock and the disk mutex. Gives the bytes left after the pass, or
// nothing when no pass ran, which reportTrim() takes as "send no signal".
std::optional<qint64> ComponentCacheService::trimDiskCacheLocked(bool force)
{
    QMutexLocker limit(&m_limitMutex);
    // The gap grows with the cost of the last pass, so that trimming stays a small share of the
    // time. With an interval of 1000 ms and a last pass of 200 ms, the gap is max(1000, 50 * 200)
    // = 10000 ms; after a 5 ms pass it is the plain 1000 ms.
    const qint64 gap =
        m_trimIntervalMs <= 0
            ? 0
            : std::max<qint64>(m_trimIntervalMs, kTrimGapPerPassTime * m_lastTrimPassMs);
    if (!force && m_trimTimer.elapsed() < gap)
        return std::nullopt;
    const QString root = cacheDirectory();
    // Widened before the multiplication: a limit of 4096 MiB is 4294967296 bytes, which a 32-bit
    // int cannot hold.
    const qint64 limitBytes = qint64(m_diskCacheLimitMB) * kBytesPerMiB;
    m_trimTimer.restart();
    // The pass works on a copy of the retained ids, so that the limit mutex can be released before
    // the slow walk over the disk and retainComponents() or a settings call need not wait for it.
    QSet<QString> kept;
    for (auto it = m_retained.cbegin(); it != m_retained.cend(); ++it)
        kept.insert(it.key());
    limit.unlock();
    if (limitBytes <= 0 || root.isEmpty())
        return std::nullopt;
    QElapsedTimer pass;
    pass.start();
    const qint64 remaining = CacheSelfHealer(root).trimToLimit(limitBytes, kept);
    // The mutex is taken again because the duration is shared state that the next gap is computed
    // from.
    limit.relock();
    m_lastTrimPassMs = pass.elapsed();
    return remaining;
}

void ComponentCacheService::reportTrim(const std::optional<qint64> &remaining)
{
    if (remaining)
        emit cacheSizeChanged(*remaining);
}

void ComponentCacheService::clearAllCache()
{
    ComponentCacheMaintenance(this).clearAll();
}

void ComponentCacheService::clearAllCache(const RunStop &stop)
{
    ComponentCacheMaintenance(this).clearAll(&stop);
}

void ComponentCacheService::clearMemoryCache()
{
    ComponentCacheMaintenance(this).clearMemory();
}

void ComponentCacheService::clearInvalidateAll()
{
    m_invalidation.clearInvalidateAll();
}

void ComponentCacheService::revalidateComponent(const QString &id)
{
    m_invalidation.revalidate(id);
}

bool ComponentCacheService::isComponentInvalidated(const QString &id) const
{
    return m_invalidation.isInvalidated(id);
}

// An empty result means an invalid id or no root set. Callers must test for it before joining a
// file name, since QDir("") would give a path relative to the working directory.
QString ComponentCacheService::componentCacheDir(const QString &id) const
{
    if (!isValidComponentId(id)) {
        qWarning() << "componentCacheDir: invalid lcscId, rejecting:" << id;
        return QString();
    }
    QMutexLocker locker(&m_cacheDirMutex);
    return componentDirIn(m_cacheDir, id);
}

// Finds the folder of a part under any root, with the upper-case name preferred. For "c123" it
// looks at "C123", then at "c123", and falls back to "C123", so a folder that does not exist yet
// gets the upper-case name.
QString ComponentCacheService::componentDirIn(const QString &root, const QString &id)
{
    if (root.isEmpty() || !isValidComponentId(id))
        return QString();
    const QString upper = id.toUpper();
    const QString candidate = QDir::cleanPath(root + QLatin1Char('/') + upper);
    const QFileInfo info(candidate);
    // The link test is separate because exists() follows links and says no for a dangling one;
    // such a link still occupies the name, and ensureComponentDir() has to see it to refuse it.
    if (info.exists() || info.isSymLink())
        return candidate;
    // A part number is one letter and ASCII digits, so the one other name that differs only in
    // letter case starts with a lower-case "c": two look-ups, however many folders the root
    // holds (it never has to be listed).
    const QString lower = QDir::cleanPath(root + QLatin1Char('/') + upper.toLower());
    if (QFileInfo(lower).isDir())
        return lower;
    return candidate;
}

// Gives the part's folder ready for writing and stamped as the cache's own, or an empty string
// when it cannot be had. The tests go from the cheapest claim to the widest: already owned, empty,
// then holding only the cache's own files. Anything else is left untouched and noted for the user.
QString ComponentCacheService::ensureComponentDir(const QString &id)
{
    const QString path = componentCacheDir(id);
    if (path.isEmpty())
        return QString();
    const QFileInfo info(path);
    if (info.exists() || info.isSymLink()) {
        // Only a real folder inside the root is reused: never a link to somewhere else.
        if (info.isDir() && !info.isSymLink()) {
            if (CacheSafety::isOwnedComponentDir(cacheDirectory(), path))
                return path;
            // An empty folder (left by a kill, say) is claimed as a new one is.
            if (CacheSafety::isEmptyDirectory(path))
                return stampComponentDir(path, id) ? path : QString();
            // So is one that holds nothing but files the cache writes, without its stamp.
            if (CacheSelfHealer(cacheDirectory()).claimUnstampedDir(info.fileName()))
                return path;
        }
        qWarning() << "ensureComponentDir: refusing to reuse non-empty unowned directory:" << path;
        CacheFileReader::noteRefusedFolder(path, id.toUpper());
        return QString();
    }
    if (!QDir().mkpath(path))
        return QString();
    // A folder that could not be stamped is reported as unusable, since later reads and stores
    // would not recognise it as the cache's own.
    return stampComponentDir(path, id) ? path : QString();
}

bool ComponentCacheService::stampComponentDir(const QString &path, const QString &id)
{
    return CacheSelfHealer::stampComponentDir(path, id);
}

QString ComponentCacheService::ensureModel3DDir()
{
    const QString root = cacheDirectory();
    if (root.isEmpty() || !CacheSafety::ensureModel3DDirectory(root, nullptr))
        return QString();
    return QDir(root).filePath(CacheSafety::model3dFolderName());
}

QString ComponentCacheService::metadataPath(const QString &id) const
{
    const QString folder = componentCacheDir(id);
    return folder.isEmpty() ? QString() : QDir(folder).filePath(QStringLiteral("component.json"));
}

// Builds "<root>/<model folder>/<uuid>.<ext>" with the extension in lower case, so "STEP" and
// "step" name one file. The patterns admit no slash or dot, so neither argument can lead the path
// out of the model folder.
QString ComponentCacheService::model3DPath(const QString &uuid, const QString &ext) const
{
    // Anchored on the whole text: a plain "$" would also accept a trailing line feed.
    static const QRegularExpression uuidPattern(
        QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9_-]+")));
    static const QRegularExpression extensionPattern(
        QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9]+")));
    const QString extension = ext.toLower();
    if (uuid.isEmpty() || !uuidPattern.match(uuid).hasMatch() || extension.isEmpty() ||
        !extensionPattern.match(extension).hasMatch()) {
        qWarning() << "model3DPath: invalid uuid or extension, rejecting:" << uuid << ext;
        return QString();
    }
    const QString root = cacheDirectory();
    if (root.isEmpty())
        return QString();
    return QDir(root).filePath(CacheSafety::model3dFolderName() + QLatin1Char('/') + uuid +
                               QLatin1Char('.') + extension);
}

QString ComponentCacheService::previewImagePath(const QString &id, int index) const
{
    const QString folder = componentCacheDir(id);
    return folder.isEmpty() ? QString()
                            : QDir(folder).filePath(QStringLiteral("preview_%1.jpg").arg(index));
}

QString ComponentCacheService::datasheetPath(const QString &id, const QString &format,
                                             bool exactFormat) const
{
    const QString folder = componentCacheDir(id);
    if (folder.isEmpty())
        return QString(); // never a bare ".pdf"
    const QString stem = QDir(folder).filePath(QStringLiteral("datasheet"));
    const QString pdf = stem + QStringLiteral(".pdf");
    const QString html = stem + QStringLiteral(".html");
    const QString kind = format.toLower();
    if (kind.contains(QLatin1String("pdf")))
        return !exactFormat && !QFileInfo::exists(pdf) && QFileInfo::exists(html) ? html : pdf;
    if (kind.contains(QLatin1String("html")))
        return !exactFormat && !QFileInfo::exists(html) && QFileInfo::exists(pdf) ? pdf : html;
    // An unknown or empty format means pdf, except when html is the only one present and the
    // caller did not ask for an exact path.
    return exactFormat || QFileInfo::exists(pdf) || !QFileInfo::exists(html) ? pdf : html;
}

QStringList ComponentCacheService::cachedComponentIds()
{
    return ComponentCacheMaintenance(this).cachedComponentIds();
}

int ComponentCacheService::diskCacheEntryCount()
{
    QMutexLocker disk(&m_diskMutex);
    const QString root = cacheDirectory();
    if (root.isEmpty())
        return 0;
    // Part folders and model files count alike: 3 owned folders and 2 owned models give 5.
    return int(CacheSafety::ownedComponentDirs(root).size() +
               CacheSafety::ownedModelFiles(root).size());
}

bool ComponentCacheService::hasSymbolFootprintCache(const QString &id)
{
    return ComponentCacheReadCoordinator(*this).hasSymbolFootprintCache(id);
}

QByteArray ComponentCacheService::loadCadData(const QString &id)
{
    // Held over the whole read, because a file that fails its check is moved to the trash, and no
    // commit may replace it between the check and the move.
    QMutexLocker disk(&m_diskMutex);
    const QString folder = componentCacheDir(id);
    if (folder.isEmpty())
        return QByteArray();
    return readCachedCadFile(QDir(folder).filePath(QStringLiteral("cad_data.json")), id);
}

QSharedPointer<ComponentData> ComponentCacheService::loadComponentData(const QString &id)
{
    return ComponentCacheReadCoordinator(*this).loadComponentData(id);
}

CachedComponentEntry ComponentCacheService::loadEntry(const QString &id,
                                                      const CachedEntryRequest &request)
{
    return ComponentCacheReadCoordinator(*this).loadEntry(id, request);
}

QJsonObject ComponentCacheService::loadMetadata(const QString &id)
{
    QMutexLocker disk(&m_diskMutex);
    return CacheMetadataStore::read(metadataPath(id));
}

QByteArray ComponentCacheService::loadDatasheet(const QString &id)
{
    return ComponentCacheReadCoordinator(*this).loadDatasheet(id);
}

QByteArray ComponentCacheService::loadPreviewImage(const QString &id, int index)
{
    // The cast covers both ends in one test: -1 becomes a very large unsigned number and is
    // refused like 3, which leaves 0, 1 and 2.
    if (static_cast<unsigned>(index) > 2u)
        return QByteArray();
    QMutexLocker disk(&m_diskMutex);
    QString path;
    {
        // Taken after the disk mutex, in the same order as the trim, so the two cannot block each
        // other.
        QMutexLocker limit(&m_limitMutex);
        path = previewImagePath(id, index);
    }
    return readCachedImageFile(path);
}

QByteArray ComponentCacheService::loadModel3D(const QString &uuid, const QString &ext)
{
    QMutexLocker disk(&m_diskMutex);
    QMutexLocker limit(&m_limitMutex);
    const QString path = model3DPath(uuid, ext);
    if (path.isEmpty() || !QFileInfo::exists(path))
        return QByteArray();
    return readCachedModelFile(path, ext);
}

bool ComponentCacheService::copyModel3DToFile(const QString &uuid, const QString &ext,
                                              const QString &destination)
{
    return ComponentCacheModel3DCoordinator(*this).copyToFile(uuid, ext, destination);
}

void ComponentCacheService::saveCadData(const QString &id, const QByteArray &json,
                                        quint64 generation)
{
    ComponentCacheCadDataWriter(*this).writeCadFile(id, json, generation);
}

// Returns at once; storeQueuedSaves() does the writing on a pool thread. At most one such job runs
// at a time, and saves that arrive while it works are left in the queue for its next round.
void ComponentCacheService::saveComponentMetadataAsync(const QString &id, const ComponentData &data,
                                                       quint64 generation, bool cadDataFetched,
                                                       const QByteArray &cadJson)
{
    // Fixed at the time of the call: resolved later, a save queued before a change of generation
    // would pass as belonging to the new one.
    if (generation == 0)
        generation = cacheGeneration();
    QMutexLocker pending(&m_pendingSavesMutex);
    // Counts saves until they are stored, not just until they leave the queue, so
    // waitForPendingSaves() also covers the batch in progress.
    ++m_pendingSaves;
    m_queuedSaves.append({id, data, generation, cadDataFetched, cadJson});
    if (m_storingQueuedSaves)
        return;
    m_storingQueuedSaves = true;
    pending.unlock();
    QThreadPool::globalInstance()->start([this] { storeQueuedSaves(); });
}

// Empties the queue in rounds: if five saves arrive while one batch is being written, the next
// round stores all five together. The job ends only when it finds the queue empty.
void ComponentCacheService::storeQueuedSaves()
{
    QList<QueuedSave> saves;
    {
        QMutexLocker pending(&m_pendingSavesMutex);
        saves.swap(m_queuedSaves);
    }
    for (;;) {
        {
            // Everything queued meanwhile goes in one batch: one set of disk syncs for all.
            ComponentCacheStoreBatch batch(*this);
            for (const QueuedSave &save : std::as_const(saves))
                batch.saveComponent(save.id, save.data, save.generation, save.cadDataFetched,
                                    save.cadJson);
        }
        QMutexLocker pending(&m_pendingSavesMutex);
        // Lowered after the batch object is gone, so that a waiter does not wake while the batch
        // still uses this service.
        m_pendingSaves -= int(saves.size());
        saves.clear();
        if (m_queuedSaves.isEmpty()) {
            // Nothing of this object is touched once the waiters are woken: the destructor
            // may run as soon as the lock is released.
            m_storingQueuedSaves = false;
            // The flag is cleared under the same lock that showed the queue empty: a save appended
            // afterwards sees it cleared and starts a new job, so none is left without one.
            if (m_pendingSaves == 0)
                m_pendingSavesDone.wakeAll();
            return;
        }
        saves.swap(m_queuedSaves);
    }
}

// Stores one part at once and announces it. False means nothing was announced: the generation had
// moved on, or the writer did not write. The trim comes after the writer has returned, because it
// takes the change lock itself.
bool ComponentCacheService::saveComponentMetadata(const QString &id, const ComponentData &data,
                                                  quint64 generation, bool cadDataFetched,
                                                  const QByteArray &cadJson)
{
    if (generation != 0 && cacheGeneration() != generation)
        return false;
    const CacheWriteResult result =
        ComponentCacheMetadataWriter(*this).write(id, data, generation, cadDataFetched, cadJson);
    if (!result.written)
        return false;
    trimDiskCache(false);
    emit memoryCacheSizeChanged(result.memoryCacheSize);
    emit cacheSaved(id);
    CORVANE_LOG_DEBUG(Core, QStringLiteral("Saved component metadata to cache: {}"), id);
    return true;
}

// Stages first and takes the disk mutex only for the commit, so readers are held up just for the
// moment the file is put in place. The folder sync follows outside that mutex but still under the
// change lock.
bool ComponentCacheService::saveMetadata(const QString &id, const QJsonObject &metadata)
{
    ChangeLock write(*this);
    if (!write.isHeld())
        return false;
    const std::unique_ptr<StagedCacheFile> staged = stageMetadataLocked(id, metadata);
    if (!staged)
        return false;
    {
        QMutexLocker disk(&m_diskMutex);
        if (!commitEntryFile(*staged, QStringLiteral("metadata")))
            return false;
    }
    staged->syncFolder();
    return true;
}

// The caller holds the change lock, since this may create or claim the part's folder. The result
// is not yet visible to readers: the caller must commit it under the disk mutex. Null on failure,
// already logged.
std::unique_ptr<StagedCacheFile>
ComponentCacheService::stageMetadataLocked(const QString &id, const QJsonObject &metadata,
                                           bool sync)
{
    if (ensureComponentDir(id).isEmpty()) {
        CORVANE_LOG_WARN(Core, QStringLiteral("Refused to save metadata of {}: no usable folder"),
                         id);
        return nullptr;
    }
    auto staged = std::make_unique<StagedCacheFile>(metadataPath(id));
    const QJsonObject stamped = CacheMetadataStore::stamped(metadata);
    const QByteArray bytes = QJsonDocument(stamped).toJson(QJsonDocument::Indented);
    if (!(sync ? staged->stage(bytes) : staged->writeOnly(bytes))) {
        CORVANE_LOG_WARN(Core, QStringLiteral("Failed to write metadata: {} ({})"), staged->path(),
                         staged->failure());
        return nullptr;
    }
    return staged;
}

// The common path for storing an entry file: check, prepare, stage, commit, trim, sync. `prepare`
// gives the target path, and an empty one ends the write; `companion` may name a second file to be
// stored with the first.
bool ComponentCacheService::writeEntry(const std::function<bool()> &isCurrent,
                                       const std::function<QString()> &prepare,
                                       const QByteArray &bytes, const QString &label,
                                       const CompanionFile &companion)
{
    std::optional<qint64> trimmed;
    {
        ChangeLock write(*this);
        // Asked after the lock is held, not before: the wait may be long, and the cache may have
        // been cleared or moved in that time.
        if (!write.isHeld() || !isCurrent())
            return false;
        QString path;
        {
            // Released again before the disk mutex is taken below; the trim then takes it inside
            // the disk mutex, so the two are never requested in the opposite order here.
            QMutexLocker limit(&m_limitMutex);
            path = prepare();
        }
        if (path.isEmpty())
            return false;
        // The slow part, outside the disk lock: readers go on meanwhile.
        StagedCacheFile file(path);
        if (!stageEntryFile(file, bytes, label))
            return false;
        // Built under the write lock, which every writer of it holds: the second file cannot
        // change before it is put in place.
        const std::pair<QString, QByteArray> second =
            companion ? companion(path) : std::pair<QString, QByteArray>();
        std::optional<StagedCacheFile> secondFile;
        // Both files are staged before either is committed, so a second file that cannot be
        // written leaves the first one's old content in place as well.
        if (!second.first.isEmpty()) {
            secondFile.emplace(second.first);
            if (!stageEntryFile(*secondFile, second.second, label))
                return false;
        }
        {
            QMutexLocker disk(&m_diskMutex);
            if (!commitEntryFile(file, label))
                return false;
            // The result of the write rests on the first file; a failed commit of the second is
            // logged only.
            if (secondFile)
                commitEntryFile(*secondFile, label);
            // Uses the locks already held: trimDiskCache() would ask for the change lock again and
            // wait for itself.
            trimmed = trimDiskCacheLocked(false);
        }
        file.syncFolder();
    }
    reportTrim(trimmed);
    return true;
}

bool ComponentCacheService::stageEntryFile(StagedCacheFile &file, const QByteArray &bytes,
                                           const QString &label, bool sync)
{
    if (sync ? file.stage(bytes) : file.writeOnly(bytes))
        return true;
    CORVANE_LOG_WARN(Core, QStringLiteral("Failed to write {}: {} ({})"), label, file.path(),
                     file.failure());
    return false;
}

// Puts staged bytes in place. The callers here hold the disk mutex, so a reader that holds it
// meets either the old file or the new one.
bool ComponentCacheService::commitEntryFile(StagedCacheFile &file, const QString &label)
{
    if (!file.commit()) {
        CORVANE_LOG_WARN(Core, QStringLiteral("Failed to write {}: {} ({})"), label, file.path(),
                         file.failure());
        return false;
    }
    CORVANE_LOG_DEBUG(Core, QStringLiteral("Saved {} to disk: {}"), label, file.path());
    return true;
}

void ComponentCacheService::saveDatasheet(const QString &id, const QByteArray &data,
                                          const QString &format, quint64 generation)
{
    DatasheetCacheFileStore(*this).save(id, data, format, generation);
}

void ComponentCacheService::savePreviewImage(const QString &id, const QByteArray &data, int index,
                                             quint64 generation)
{
    ComponentCachePreviewImageWriter(*this).write(id, data, index, generation);
}

void ComponentCacheService::saveModel3D(const QString &uuid, const QByteArray &data,
                                        const QString &ext, quint64 generation)
{
    ComponentCacheModel3DCoordinator(*this).save(uuid, data, ext, generation);
}

QByteArray ComponentCacheService::downloadDatasheet(const QString &id, const QString &url,
                                                    QString *format,
                                                    DownloadDiagnostics *diagnostics,
                                                    const QAtomicInt *cancelFlag, bool weakNetwork,
                                                    quint64 generation, const RunStop &stop)
{
    return DatasheetDownloadService(*this).download(id, url, format, diagnostics, cancelFlag,
                                                    weakNetwork, generation, stop);
}

QByteArray ComponentCacheService::downloadPreviewImage(const QString &id, const QString &url,
                                                       int index, DownloadDiagnostics *diagnostics,
                                                       const QAtomicInt *cancelFlag,
                                                       bool weakNetwork, quint64 generation,
                                                       const RunStop &stop)
{
    return PreviewImageDownloadService(*this).download(id, url, index, diagnostics, cancelFlag,
                                                       weakNetwork, generation, stop);
}

bool ComponentCacheService::isValidDatasheetData(const QByteArray &data, const QString &format)
{
    // The namespace must be spelled out: the bare name would find this member first and call
    // itself without end.
    return Corvane::isValidDatasheetData(data, format);
}

bool ComponentCacheService::isValidImageData(const QByteArray &data)
{
    return Corvane::isValidImageData(data);
}

void ComponentCacheService::runSelfHealing()
{
    // The pass takes both locks, so no entry write works on a folder while it is healed.
    ChangeLock write(*this);
    if (!write.isHeld())
        return;
    QMutexLocker disk(&m_diskMutex);
    CacheSelfHealer(cacheDirectory()).run();
}

// Only a look, whose answer may be out of date at once; claimHealing() decides who heals.
bool ComponentCacheService::needsHealing(const QString &id) const
{
    QMutexLocker heal(&m_healMutex);
    return !m_healedEntries.contains(id.toUpper());
}

// Test and insert share one lock, so of two readers of the same entry exactly one gets true. Names
// are upper-cased: after "c123" is claimed, "C123" gives false until forgetHealedEntries() empties
// the set.
bool ComponentCacheService::claimHealing(const QString &folderName)
{
    QMutexLocker heal(&m_healMutex);
    const QString name = folderName.toUpper();
    if (m_healedEntries.contains(name))
        return false;
    m_healedEntries.insert(name);
    return true;
}

void ComponentCacheService::forgetHealedEntries()
{
    QMutexLocker heal(&m_healMutex);
    m_healedEntries.clear();
}

void ComponentCacheService::setStop(const RunStop &stop)
{
    QMutexLocker locker(&m_stopMutex);
    m_stop = stop;
    m_waitStop = stop.child();
}

// Ends the waits that run now without ending later ones. The fresh child is put in place before
// the old one is stopped, so a change that starts after that takes a stop that has not been
// requested.
void ComponentCacheService::stopWaits()
{
    const RunStop ended = waitStop();
    {
        QMutexLocker locker(&m_stopMutex);
        m_waitStop = m_stop.child();
    }
    ended.requestStop();
}

RunStop ComponentCacheService::waitStop() const
{
    QMutexLocker locker(&m_stopMutex);
    return m_waitStop;
}

// Gets the write mutex or gives up when `stop` is requested. A free mutex is taken straight away,
// without building any message; otherwise the wait is shown through RunWait. On giving up,
// `stopped`, if given, receives the text for the user.
bool ComponentCacheService::lockWriteMutex(const RunStop &stop, QString *stopped)
{
    if (m_writeMutex.tryLock())
        return true;
    const QString root = QDir::toNativeSeparators(cacheDirectory());
    const QString left =
        CacheMessages::text(QT_TRANSLATE_NOOP("CacheMessages",
                                              "已停止等待本程序对元件缓存 %1 的另一项更改："
                                              "本次更改没有进行"))
            .arg(root);
    RunWait queued(
        stop,
        [root] {
            return CacheMessages::text(
                       QT_TRANSLATE_NOOP("CacheMessages",
                                         "正在等待本程序对元件缓存 %1 的另一项更改完成"))
                .arg(root);
        },
        [left] { return left; });
    // Taken only while the change still counts: a change that the stop ended is not made,
    // whoever lets go of the mutex first.
    QMutex &write = m_writeMutex;
    const RunWait::Outcome outcome = queued.until(
        [&write, &stop] {
            // Waits in short steps, since a plain lock() could not notice a stop. The stop is
            // looked at again once the mutex is held, and the mutex handed back if it came
            // meanwhile; otherwise it would stay locked with no owner to release it.
            if (stop.isStopRequested() || !write.tryLock(RunWait::kStepMs))
                return false;
            if (!stop.isStopRequested())
                return true;
            write.unlock();
            return false;
        },
        RunWait::kForever);
    if (outcome == RunWait::Outcome::Ready)
        return true;
    CORVANE_LOG_WARN(Core,
                     QStringLiteral("Stopped waiting for another change of the cache {} in "
                                    "this program"),
                     root);
    if (stopped)
        *stopped = left;
    return false;
}

ComponentCacheService::ChangeLock::ChangeLock(ComponentCacheService &service)
    : m_service(service)
{
    lock(m_service.waitStop());
}

ComponentCacheService::ChangeLock::ChangeLock(ComponentCacheService &service, const RunStop &stop)
    : m_service(service)
{
    lock(stop);
}

// Takes the two locks in a fixed order, and m_held is true only when both are held. The
// constructor does not report failure, so each user must ask isHeld() before changing anything.
void ComponentCacheService::ChangeLock::lock(const RunStop &stop)
{
    // The stop as the change is asked for: a Stop while it is queued behind another change of
    // this program (which may itself wait for another program, or trim a large cache) ends it
    // too, and it is not made.
    if (!m_service.lockWriteMutex(stop))
        return;
    // The process lock is one object shared by all changes, so its root may be set only under the
    // write mutex. Reading the directory here, after the wait, picks up a move made by the change
    // that was ahead.
    m_service.m_processLock.setRoot(m_service.cacheDirectory());
    m_held = m_service.m_processLock.lock(stop);
    // Without this, a failed process lock would leave the write mutex taken, as unlock() does
    // nothing while m_held is false.
    if (!m_held)
        m_service.m_writeMutex.unlock();
}

ComponentCacheService::ChangeLock::~ChangeLock()
{
    unlock();
}

// Can be called early; the destructor's second call then finds m_held cleared and does nothing.
// The locks go in reverse order, so the next change in this program finds the process lock already
// released.
void ComponentCacheService::ChangeLock::unlock()
{
    if (!m_held)
        return;
    m_held = false;
    m_service.m_processLock.unlock();
    m_service.m_writeMutex.unlock();
}

void ComponentCacheService::waitForPendingSaves()
{
    QMutexLocker pending(&m_pendingSavesMutex);
    // A loop, because a wait condition can wake without cause and new saves may have been queued
    // by then. wait() releases the mutex while it sleeps, which lets the storing job lower the
    // count.
    while (m_pendingSaves > 0)
        m_pendingSavesDone.wait(&m_pendingSavesMutex);
}

} // namespace Corvane
