#pragma once

#include <QFileInfoList>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>

namespace Corvane {

// Moves one cache entry out of the way and says whether that worked (with a reason when not).
// An empty function stands for the system trash.
using TrashFunction = std::function<bool(const QString &path, QString *error)>;

// Where the component cache proves that a directory or file is its own, and the only place
// where it removes anything: into the trash, never by deleting.
//
// A cache root carries the marker ".corvane-cache.json"; its "model3d" folder carries
// ".corvane-model3d.json". A component folder is owned when it is a direct child of an owned
// root, is no symbolic link, and its "component.json" names the cache as owner together with
// the folder's own part number. Every test reads the file system afresh; nothing is
// remembered between calls.
//
// Directory listings made to decide whether a folder is empty or what it holds include hidden
// entries (dot-files, a ".git" folder, a stray marker): a folder holding only hidden entries is
// neither empty nor claimable.
//
// Error texts are the Simplified Chinese source texts of the translation context
// "CacheDirectoryErrors", a failure of the file system with the system's reason after them
// ("<text> (<reason>)", CheckedFileWrite::withReason); the user interface translates both when
// it shows them. Nothing here locks, and only moveToTrashOrLog logs; every operation may run on
// any thread.
class CacheSafety
{
public:
    // Whether the path may serve as a cache directory at all: not empty, absolute, without
    // symbolic links on the way, neither the file-system root nor the home folder, and not an
    // existing non-directory. `normalized` receives the normalised path.
    static bool validateCachePath(const QString &path, QString *normalized, QString *error);
    // The path rules, plus: the directory is missing, empty, owned, or a claimable cache of an
    // older version. Writes nothing.
    static bool validateCacheDirectory(const QString &path, QString *normalized, QString *error);
    // Makes the path an owned cache root: created when missing, claimed when empty, claimed
    // and its metadata upgraded when it is a cache of an older version, refused when foreign.
    static bool ensureCacheRoot(const QString &path, QString *error);
    // Makes the root's "model3d" folder exist and carry its marker; the root must be owned.
    static bool ensureModel3DDirectory(const QString &root, QString *error);

    // The absolute, cleaned path with symbolic links of its existing part resolved; missing
    // trailing folders are appended as they were given.
    static QString normalizePath(const QString &path);
    // Whether the path or one of its ancestors exists and is a symbolic link.
    static bool hasSymlinkComponent(const QString &path);

    // Marker kinds: "root" for the cache root, "model3d" for the 3D model folder.
    static bool hasValidMarker(const QString &directory, const QString &kind);
    static bool writeMarker(const QString &directory, const QString &kind, QString *error);
    static QJsonObject markerObject(const QString &kind);
    static QString rootMarkerFileName();
    static QString model3dMarkerFileName();
    static QString model3dFolderName();

    static bool isOwnedCacheRoot(const QString &root);
    static bool isOwnedComponentDir(const QString &root, const QString &path);
    static bool isOwnedComponentFile(const QString &root, const QString &path);
    static bool isOwnedModelFile(const QString &root, const QString &path);
    // The checks of isOwnedComponentFile but the owner stamp: a plain file with a cache file
    // name in a plain folder directly inside the owned root. For a reader that proves the stamp
    // from a "component.json" it has read itself (isOwnerStamp), or that only looks.
    static bool isComponentFileInOwnedRoot(const QString &root, const QString &path);
    // Whether a parsed "component.json" carries this cache's owner stamp for the folder named
    // `folderName`.
    static bool isOwnerStamp(const QJsonObject &metadata, const QString &folderName);

    // An unmarked, non-empty directory that holds nothing but component folders of an older
    // version of the cache (and a "model3d" folder of model files, and empty folders).
    static bool isLegacyCacheDirectory(const QString &path);
    static bool isLegacyComponentDir(const QString &path);
    static bool containsOnlyLegacyEntries(const QString &root);
    // Model files, the folder's marker and its record of model digests (ModelDigestIndex).
    static bool containsOnlyModelFiles(const QString &directory);
    // Whether path, once normalised, lies directly inside parent (one level, no "..").
    static bool isDirectChild(const QString &parent, const QString &path);
    static bool isKnownCacheFileName(const QString &fileName);
    // Suffix obj, step or wrl, letter case ignored.
    static bool hasModelFileSuffix(const QString &fileName);
    // Whether a directory lists no entry at all, hidden ones included.
    static bool isEmptyDirectory(const QString &path);
    // A name the cache gives a file only while it writes it: a save-file's
    // "<cache file name>.XXXXXX", and a staged "<.cache file name>_<thread>_<time>.tmp".
    static bool isCacheTemporaryFileName(const QString &fileName);
    // Whether `dir` (a real folder, not a link) holds at least one entry and nothing but plain
    // files with names the cache writes (isKnownCacheFileName, isCacheTemporaryFileName),
    // hidden entries included, but no "component.json" (the cache writes it stamped, whole):
    // a part's folder that a kill, a failed move or another program's trim left without its
    // owner stamp. `temporaries` receives the temporary files' paths.
    static bool holdsOnlyCacheFiles(const QString &dir, QStringList *temporaries = nullptr);

    // Absolute paths, sorted by name; empty when the root (or folder) is not owned.
    static QStringList ownedComponentDirs(const QString &root);
    static QStringList ownedComponentFiles(const QString &root, const QString &componentDir);
    static QStringList ownedModelFiles(const QString &root);
    // The digest records of the owned model folder (ModelDigestIndex): each model's own, and the
    // one file of earlier versions.
    static QStringList ownedModelRecordFiles(const QString &root);
    // Every owned component folder of the root with its owned files, the root proved once:
    // what trimming and clearing walk over. `unstamped`, when given, receives the folders named
    // as parts that carry no owner stamp and hold only files the cache writes
    // (holdsOnlyCacheFiles): the cache's own, to be claimed again.
    static QList<QPair<QString, QStringList>>
    ownedComponentEntries(const QString &root, QStringList *unstamped = nullptr);
    // The legacy component folders of a root, whether or not the root is owned.
    static QStringList legacyComponentDirs(const QString &root);

    // Stamps the ownership fields into a legacy folder's "component.json", keeping every other
    // key.
    static bool upgradeLegacyMetadata(const QString &componentDir);

    // Moves a file or folder to the trash (the given function, or the system trash when it is
    // empty). True only when the path is gone afterwards. Missing paths and symbolic links are
    // refused, so whatever a link points to is never touched. Never deletes.
    static bool moveToTrash(const QString &path, QString *error,
                            const TrashFunction &trash = TrashFunction());
    // moveToTrash for a caller that has no one to tell: a failure goes to the log with its text
    // and the system's reason, and the entry stays.
    static bool moveToTrashOrLog(const QString &path, const TrashFunction &trash = TrashFunction());

private:
    friend class CacheRootResolution;
    // The tests below take a root that has already been proved owned and normalised.
    static bool isOwnedComponentDirUnder(const QString &normalizedRoot, const QString &path);
    // A real folder whose "component.json" carries the owner stamp and the folder's name.
    static bool hasOwnerStamp(const QFileInfo &dir);
    // The plain files with cache file names of a folder already proved owned.
    static QStringList ownedFilesOf(const QString &ownedDir);
    static bool isOwnedComponentFileIn(const QString &ownedDir, const QString &path);
    static bool isOwnedModelFileIn(const QString &ownedModelDir, const QString &path);
    // The plain files of the owned model folder whose names `named` accepts, sorted by name.
    static QStringList ownedModelFolderFiles(const QString &root,
                                             const std::function<bool(const QString &)> &named);
    static bool hasOwnedModelDirectory(const QString &normalizedRoot);
    // True when `cleanPath` (absolute and clean) names an existing entry, not a link, directly
    // in `resolvedParent` (a resolved path): such an entry resolves to itself.
    static bool isPlainChildOfResolved(const QString &resolvedParent, const QString &cleanPath);
};

} // namespace Corvane
