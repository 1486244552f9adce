#pragma once

#include "services/cache/CacheSafety.h"

#include <QDateTime>
#include <QJsonObject>
#include <QSet>
#include <QString>

namespace Corvane {

// One file seen by a disk-limit trim.
struct CacheFileEntry
{
    QString path; // absolute
    QDateTime modified;
    qint64 size = 0; // bytes
};

// One pass over an owned cache root that repairs or trashes what is damaged, so that readers
// later find either valid files or none; also the disk-limit trim of that root.
//
// Only owned entries are examined. Nothing is deleted: broken files go to the trash (the given
// function, or the system trash when it is empty), and what cannot be repaired or proved stays
// where it is, with a warning. Holds no lock; the caller keeps other cache writers away.
class CacheSelfHealer
{
public:
    explicit CacheSelfHealer(const QString &root, const TrashFunction &trash = TrashFunction());

    // Heals every owned component folder, then the model folder. Returns the number of
    // component folders that were kept as usable.
    int run();
    // What a heal of one component folder reads.
    enum class HealScope {
        Contents,  // every file of the folder, each checked by its content
        FolderOnly // the metadata, the legacy datasheet and left-over temporary files; the CAD
                   // answer, the previews and the datasheet are left to their readers, which
                   // check them (and trash them when broken) whenever they read them
    };

    // Checks and repairs root/name; true when the folder is usable.
    bool healComponentDir(const QString &name);
    // The same given the folder's parsed "component.json" (not empty), which is updated to what
    // the folder holds afterwards; the caller has proved the folder to be the cache's own.
    bool healComponentDir(const QString &name, QJsonObject &metadata, HealScope scope);
    // Trashes empty, unreadable, invalid and left-over temporary files of root/model3d.
    void healModel3DFiles();

    QString metadataPath(const QString &name) const;
    // root/name/datasheet.<format>, "pdf" for an empty format.
    QString datasheetPath(const QString &name, const QString &format) const;

    // Claims root/name again when it is a part's folder without the owner stamp that holds
    // only files the cache writes (CacheSafety::holdsOnlyCacheFiles), left so by a kill, a
    // failed move or another program: its temporary files go to the trash, the folder is
    // stamped anew (part number and time, no data; the files kept are checked by their readers
    // as ever) and what was done is logged. True when the folder is the cache's own afterwards.
    // The caller holds the cache's change lock (ComponentCacheService::ChangeLock).
    bool claimUnstampedDir(const QString &name) const;
    // Writes the bare owner stamp of the folder of part `id`: staged, synced, renamed into
    // place (the point "cache-stamp-staged" of CommitCheckpoints is reached in between); false,
    // with a warning, when it could not be written.
    static bool stampComponentDir(const QString &path, const QString &id);

    // Trashes the oldest owned component files until their total is at most limitBytes (model
    // files neither count nor go); a folder's "component.json" goes only after its other files,
    // and the emptied folder with it. Returns the total left. The folders named in `kept`
    // (upper-case part numbers) count but never go.
    qint64 trimToLimit(qint64 limitBytes, const QSet<QString> &kept = {});

private:
    // Whether the part folder holds its metadata and nothing else, hidden entries included.
    static bool holdsOnlyMetadata(const QString &dir);
    // Moves the entry to the trash; without `error` a failure is logged with its reason.
    bool trash(const QString &path, QString *error) const;
    // Trashes a file that failed its check, with a warning when it has to stay.
    void trashBroken(const QString &path, const char *warning) const;
    // Trashes the temporary files a writer left in dir when it stopped between writing one and
    // renaming it into place (CacheSafety::isCacheTemporaryFileName); recent ones may belong to
    // a writer still at work.
    // `names` lists the folder's entries.
    void trashLeftOverTempFiles(const QString &dir, const QStringList &names) const;

    QString m_root;
    TrashFunction m_trash;
};

} // namespace Corvane
