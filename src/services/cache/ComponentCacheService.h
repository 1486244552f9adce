#pragma once

#include "model/ComponentData.h"
#include "services/cache/CacheInvalidation.h"
#include "services/cache/CacheProcessLock.h"
#include "services/cache/CachedComponentEntry.h"
#include "services/cache/ComponentCacheMemory.h"
#include "utils/RunStop.h"

#include <QAtomicInteger>
#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QSet>
#include <QSharedPointer>
#include <QString>
#include <QStringList>
#include <QWaitCondition>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace Corvane {

struct DownloadDiagnostics;
class StagedCacheFile;

// The process-wide component cache: metadata, raw CAD answers, preview images, datasheets and
// 3D models of components, kept in a directory that the cache claims with ownership markers,
// plus a bounded in-memory index.
//
// Layout of the cache root:
//   .corvane-cache.json            root ownership marker
//   model3d/.corvane-model3d.json  ownership marker of the model folder
//   model3d/<uuid>.<obj|step|wrl>  one file per model
//   model3d/<uuid>.<ext>.digest    its size and SHA-256, written with it (ModelDigestIndex)
//   <PART>/component.json          metadata; its owner stamp makes the folder the cache's own
//   <PART>/cad_data.json           the EasyEDA components answer's "result", compact JSON
//   <PART>/datasheet.pdf|.html     the datasheet (at most one of the two)
//   <PART>/preview_0..2.jpg        preview images
//   .corvane-staging/              new parts a store batch is writing, while it writes them
//
// Every file is read under one rule (CacheFileReader): a regular file of the bound of its kind,
// never through a link; a FIFO or a device in a cache file's place is refused without a wait.
// A record's 3D model reference holds only when the part's CAD answer names that model.
//
// The cache destroys nothing: whatever leaves the directory goes to the system trash, and only
// after it has been proved to be the cache's own. Every write carries the generation its request
// captured; a write whose generation is no longer current, or whose part has been invalidated,
// is dropped (0 means unchecked). While no directory is set every disk operation is refused.
//
// The class is a thin facade: the work is done by small coordinators that receive the service
// by reference. Lock order: m_writeMutex, then m_diskMutex, then m_limitMutex, then
// m_cacheDirMutex; the memory index and the invalidation record lock only themselves. Signals
// are emitted on the thread that ran the operation and never while a cache lock is held.
//
// Everything that changes the disk (entry writes, trims, clears, a whole-root heal, a directory
// change) holds m_writeMutex from its staleness check to its end, so these never overlap; and,
// except the directory change, the lock of every program that shares the root
// (CacheProcessLock, taken after m_writeMutex through ChangeLock), so that no other program's
// trim, clear or store decides on a part's folder meanwhile. Readers
// take m_diskMutex alone, and so do the changes a reader makes (a broken file moved to the
// trash, the heal of an entry on its first read: its metadata repaired, its left-over
// temporary files trashed, an old-layout datasheet renamed), and a writer holds it only while it
// changes what a reader can see (the renames that put new files in place, trims, clears): the slow
// part of a write, syncing the new file and its folder to the disk, runs outside it, so a read
// never waits for a disk sync.
class ComponentCacheService : public QObject
{
    Q_OBJECT

public:
    // The process-wide cache, created on first use in the start directory (below), else in the
    // default directory.
    static ComponentCacheService *instance();
    // The folder the process's cache is first set to, named by the start-up before the first
    // call of instance() (the `--cache-dir` or configured folder): the default folder is then
    // neither made nor marked unless that folder is refused. Without it, or later, the cache
    // starts in ConfigService::defaultCacheDir().
    static void setStartDirectory(const QString &path);

    // A cache of its own without any directory. The program uses instance(); separate caches
    // are for tests and tools.
    explicit ComponentCacheService(QObject *parent = nullptr);
    // Waits for the metadata saves this cache has queued on the global thread pool.
    ~ComponentCacheService() override;

    quint64 cacheGeneration() const;
    QString cacheDirectory() const;
    // Validates, claims, optionally migrates and switches to a new root, then heals it. On
    // failure the text goes to `error` and to cacheMaintenanceWarning, and the old root stays.
    bool setCacheDirectory(const QString &path, bool migrate = false, QString *error = nullptr);

    // Stores max(1, mb) MiB and, with `trimNow`, trims at once.
    void setDiskCacheLimit(int mb, bool trimNow = true);
    int diskCacheLimit() const;
    // Trims the owned component files to the disk limit: when forced, or when the trim
    // interval has passed since the last trim.
    void trimDiskCache(bool force);
    // The same for an action the user asked for (the window's disk limit, its start's trim):
    // a wait for another program's hold of the cache waits with `stop`, is said through it and
    // gives up when it is stopped (the trim is then not made).
    void trimDiskCache(bool force, const RunStop &stop);
    // Minimum time between two unforced trims; 3000 ms unless changed. A trim pass reads every
    // folder of the cache, so unforced passes are also kept 50 times as long apart as the last
    // pass took: however large the cache, they take at most a fiftieth of a writer's time. With
    // 0 every write trims.
    void setTrimInterval(int milliseconds);
    // Parts a running conversion needs: the trim never removes their files, however small the
    // limit (they still count toward the total). Counted: each retain is undone by one release.
    void retainComponents(const QStringList &ids);
    void releaseComponents(const QStringList &ids);

    Q_INVOKABLE void clearAllCache();
    // The same, its wait for another program's hold waiting with `stop` (see trimDiskCache).
    void clearAllCache(const RunStop &stop);
    void clearMemoryCache();
    void clearInvalidateAll();
    void revalidateComponent(const QString &id);
    bool isComponentInvalidated(const QString &id) const;

    // Paths; empty for an invalid part number, model uuid or extension, and while no
    // directory is set.
    QString componentCacheDir(const QString &id) const;
    // The part's folder, created (and stamped as the cache's own) when missing or empty; empty
    // when a folder of that name holds something and the cache cannot prove it to be its own.
    QString ensureComponentDir(const QString &id);
    QString ensureModel3DDir();
    QString metadataPath(const QString &id) const;
    QString model3DPath(const QString &uuid, const QString &ext) const;
    QString previewImagePath(const QString &id, int index) const;
    QString datasheetPath(const QString &id, const QString &format, bool exactFormat) const;

    QStringList cachedComponentIds();
    int diskCacheEntryCount();

    bool hasSymbolFootprintCache(const QString &id);
    // The part's CAD answer; empty when missing, not a JSON object or naming another part (an
    // owned file of that kind goes to the trash).
    QByteArray loadCadData(const QString &id);
    QSharedPointer<ComponentData> loadComponentData(const QString &id);
    // Everything a conversion reads of a part in one load: see ComponentCacheReadCoordinator.
    CachedComponentEntry loadEntry(const QString &id, const CachedEntryRequest &request);
    QJsonObject loadMetadata(const QString &id);
    QByteArray loadDatasheet(const QString &id);
    QByteArray loadPreviewImage(const QString &id, int index);
    QByteArray loadModel3D(const QString &uuid, const QString &ext);
    bool copyModel3DToFile(const QString &uuid, const QString &ext, const QString &destination);

    void saveCadData(const QString &id, const QByteArray &json, quint64 generation);
    // Queues what saveComponentMetadata stores, for Qt's global thread pool; generation 0
    // becomes the current generation. The caller does not wait. Saves queued while others are
    // being stored go together through one store batch (ComponentCacheStoreBatch), sharing its
    // disk syncs: a part is durable once the cache reports it stored (cacheSaved).
    void saveComponentMetadataAsync(const QString &id, const ComponentData &data,
                                    quint64 generation, bool cadDataFetched,
                                    const QByteArray &cadJson = QByteArray());
    // Merges the part's metadata into its "component.json" and the memory index; with
    // `cadJson` (the CAD answer's "result" object) also writes "cad_data.json" in the same
    // locked step, after the metadata and only when that was written, so that the two land
    // together. False, with nothing emitted, when the write was stale or failed.
    bool saveComponentMetadata(const QString &id, const ComponentData &data, quint64 generation,
                               bool cadDataFetched, const QByteArray &cadJson = QByteArray());
    // Writes the object, stamped as the cache's own, as the part's "component.json"; false
    // when the folder was refused or the write failed.
    bool saveMetadata(const QString &id, const QJsonObject &metadata);
    void saveDatasheet(const QString &id, const QByteArray &data, const QString &format,
                       quint64 generation);
    void savePreviewImage(const QString &id, const QByteArray &data, int index, quint64 generation);
    // A model is written with its digest record, unless the cache holds these very bytes
    // under this name already (ModelDigestIndex::holds).
    void saveModel3D(const QString &uuid, const QByteArray &data, const QString &ext,
                     quint64 generation);

    // Blocking: the cached file when it is valid, else one download through the network
    // client, checked and written back; the download waits with `stop`. Never call them on the
    // network thread.
    QByteArray downloadDatasheet(const QString &id, const QString &url, QString *format,
                                 DownloadDiagnostics *diagnostics, const QAtomicInt *cancelFlag,
                                 bool weakNetwork, quint64 generation, const RunStop &stop);
    QByteArray downloadPreviewImage(const QString &id, const QString &url, int index,
                                    DownloadDiagnostics *diagnostics, const QAtomicInt *cancelFlag,
                                    bool weakNetwork, quint64 generation, const RunStop &stop);

    static bool isValidDatasheetData(const QByteArray &data, const QString &format);
    static bool isValidImageData(const QByteArray &data);

    // Heals every entry of the root and its model folder at once. Setting the root does not:
    // each entry is healed by the first load that reads it after the root was set, so that the
    // cost of a run follows the parts it reads, not the size of the cache.
    void runSelfHealing();

    // Blocks until every metadata save queued so far has finished.
    void waitForPendingSaves();

    // The stop of the program's runs (Ctrl-C, SIGTERM, Stop): a change that waits for another
    // program's hold of the cache gives up when it is stopped, and is not made.
    void setStop(const RunStop &stop);
    // Ends the waits of the changes under way (the window's Stop of a run): for another
    // program's hold, and behind another change of this program (queued for the write mutex).
    // Each gives up, says so through the stop's reporter, and its change is not made. A change
    // asked for afterwards waits as before, until the program's stop.
    void stopWaits();

    // Held by every change of the disk: m_writeMutex, then the lock that programs sharing the
    // root take (CacheProcessLock). Both waits (for another change of this program, for
    // another program) go through RunWait with the stop the change was asked with. When either
    // was stopped, isHeld() is false and nothing is held: the change must not be made.
    class ChangeLock
    {
    public:
        explicit ChangeLock(ComponentCacheService &service);
        // Waits for another program's hold with `stop` instead of the cache's own stop.
        ChangeLock(ComponentCacheService &service, const RunStop &stop);
        ~ChangeLock();
        ChangeLock(const ChangeLock &) = delete;
        ChangeLock &operator=(const ChangeLock &) = delete;
        bool isHeld() const { return m_held; }
        // Lets go early; nothing when not held.
        void unlock();

    private:
        void lock(const RunStop &stop);

        ComponentCacheService &m_service;
        bool m_held = false;
    };

signals:
    void cacheLoaded(QString lcscId);
    void cacheSaved(QString lcscId);
    void cacheSizeChanged(qint64 newSize);
    void memoryCacheSizeChanged(qint64 newSize);
    void cacheMaintenanceWarning(QString message);

private:
    friend class CacheDirectoryCoordinator;
    friend class ComponentCacheCadDataWriter;
    friend class ComponentCacheMetadataWriter;
    friend class ComponentCachePreviewImageWriter;
    friend class ComponentCacheModel3DCoordinator;
    friend class ComponentCacheReadCoordinator;
    friend class ComponentCacheStoreBatch;
    friend class ComponentCacheMaintenance;
    friend class DatasheetCacheFileStore;
    friend class DatasheetDownloadService;
    friend class PreviewImageDownloadService;

    // The folder of a part under a root: the upper-case name, or an existing folder whose name
    // differs only in letter case. Empty without a root or for an invalid part number.
    static QString componentDirIn(const QString &root, const QString &id);
    // Writes the owner stamp of a new or empty part folder, or of one whose files a clear has
    // taken; false, with a warning, when it could not be written.
    static bool stampComponentDir(const QString &path, const QString &id);
    // The trim for a caller that already holds m_writeMutex and m_diskMutex. Returns the
    // remaining total when the trim ran; the caller emits cacheSizeChanged once it has released
    // its locks.
    std::optional<qint64> trimDiskCacheLocked(bool force);
    // The heal on first read. needsHealing: whether the part's entry has not been healed since
    // the root was set. claimHealing: marks the folder (its name) as healed, true when this
    // caller is the one to heal it. forgetHealedEntries: every entry is healed again.
    bool needsHealing(const QString &id) const;
    bool claimHealing(const QString &folderName);
    void forgetHealedEntries();
    void reportTrim(const std::optional<qint64> &remaining);
    // For a caller that holds m_writeMutex: proves or makes the part's folder and stages the
    // stamped metadata as its "component.json"; null, with a warning, when the folder was
    // refused or the file could not be written. Without `sync` the file is only written: the
    // caller syncs it (StagedCacheFile::sync) before it commits it.
    std::unique_ptr<StagedCacheFile>
    stageMetadataLocked(const QString &id, const QJsonObject &metadata, bool sync = true);
    // How every entry writer puts one file on disk, under m_writeMutex: when `isCurrent` says
    // the write still counts, `prepare` (run under m_limitMutex as well) makes or proves the
    // folder and names the file (empty: nothing is written); the bytes are staged and synced,
    // then put in place and an unforced trim runs under m_diskMutex; the folder is synced and
    // the trim's size reported once m_diskMutex is released. `label` names the file kind in the
    // log. `companion`, when given, names a second file (its path and bytes, from the entry's
    // path) that is staged with the entry and put in place right after it, under the same hold
    // of m_diskMutex; when it cannot be staged, nothing is written. True when the file was
    // written.
    using CompanionFile = std::function<std::pair<QString, QByteArray>(const QString &path)>;
    bool writeEntry(const std::function<bool()> &isCurrent, const std::function<QString()> &prepare,
                    const QByteArray &bytes, const QString &label,
                    const CompanionFile &companion = CompanionFile());
    // The two halves of an entry write with their log lines: staging (no lock needed beyond
    // m_writeMutex) and the rename (under m_diskMutex). False when that half failed.
    static bool stageEntryFile(StagedCacheFile &file, const QByteArray &bytes, const QString &label,
                               bool sync = true);
    static bool commitEntryFile(StagedCacheFile &file, const QString &label);

    // Serialises every change of the disk; see the class comment.
    QMutex m_writeMutex;
    CacheProcessLock m_processLock; // under m_writeMutex
    // The stop the changes asked for now wait with.
    RunStop waitStop() const;
    // Takes m_writeMutex, waiting behind another change of this program through RunWait with
    // `stop` (said after a second, and at the stop); false when the stop came first, with the
    // stop's line in `stopped` (when given): nothing is held then, and the change is not made.
    bool lockWriteMutex(const RunStop &stop, QString *stopped = nullptr);
    // The program's stop (a stop of the cache's own until setStop() gives it), and the one the
    // waits under way look at: a child of it that stopWaits() replaces. Under m_stopMutex,
    // which a waiting change does not hold.
    mutable QMutex m_stopMutex;
    RunStop m_stop = RunStop::make();
    RunStop m_waitStop = m_stop.child();
    mutable QMutex m_limitMutex;
    mutable QMutex m_cacheDirMutex;
    mutable QMutex m_diskMutex;
    QString m_cacheDir;
    int m_diskCacheLimitMB = 5120;
    QElapsedTimer m_trimTimer;
    ComponentCacheMemory m_memoryCache;
    QAtomicInteger<quint64> m_generation{1};
    CacheInvalidation m_invalidation;

    int m_trimIntervalMs = 3000;    // guarded by m_limitMutex
    qint64 m_lastTrimPassMs = 0;    // how long the last trim pass took; m_limitMutex
    QHash<QString, int> m_retained; // upper-case part number -> retain count; m_limitMutex

    // Upper-case names of the folders healed since the root was set. A lock of its own, taken
    // with no other held or as the last one.
    mutable QMutex m_healMutex;
    QSet<QString> m_healedEntries;

    // Stores the queued metadata saves, batch after batch, until the queue is empty.
    void storeQueuedSaves();

    struct QueuedSave
    {
        QString id;
        ComponentData data;
        quint64 generation = 0;
        bool cadDataFetched = false;
        QByteArray cadJson;
    };

    // Metadata saves queued and not finished yet; all under m_pendingSavesMutex.
    QMutex m_pendingSavesMutex;
    QWaitCondition m_pendingSavesDone;
    int m_pendingSaves = 0;
    QList<QueuedSave> m_queuedSaves;
    bool m_storingQueuedSaves = false; // a pool task runs storeQueuedSaves
};

} // namespace Corvane
