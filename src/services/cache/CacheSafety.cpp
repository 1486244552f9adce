/*
 * Decides from marker files, metadata stamps and known file names which folders and files belong
 * to the cache, and prepares, lists and trashes them. A root goes through validateCachePath, then
 * its marker is read, and only then are the component or model folder and the file itself looked
 * at. The checks of single files against a root take the root's part from CacheRootResolution,
 * which calls back into this class; the listing methods test the root directly. The root's marker
 * has to stand before ensureModel3DDirectory can succeed, so ensureCacheRoot comes first on a new
 * cache.
 */
#include "services/cache/CacheSafety.h"

#include "core/logging/Logger.h"
#include "model/ComponentId.h"
#include "services/cache/CacheFileReader.h"
#include "services/cache/CacheMetadataStore.h"
#include "services/cache/CacheRootResolution.h"
#include "services/cache/CacheTrash.h"
#include "services/cache/ModelDigestIndex.h"
#include "utils/CheckedFileWrite.h"
#include "utils/FolderListing.h"
#include "utils/FolderMaker.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace Corvane {

namespace {

const char *const kRootKind = "root";
const char *const kModel3DKind = "model3d";

// Gives the source text untranslated: QT_TRANSLATE_NOOP only marks a literal for extraction, so
// the error strings built here carry the source wording with %1 filled in.
QString safetyErrorText(const char *source)
{
    return QString::fromUtf8(source);
}

// Everything a directory holds, hidden entries included, and FIFOs, sockets, devices and
// dangling links too (never "." and ".."): a folder that holds one of those is neither empty
// nor the cache's.
QFileInfoList entriesOf(const QString &directory)
{
    return QDir(directory).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                         QDir::NoDotAndDotDot);
}

// Whether the directory holds an entry whose name is not text (FolderListing), which no
// listing of entriesOf shows: such a folder is neither empty nor the cache's.
bool holdsNameNotText(const QString &directory)
{
    QList<FolderListing::Entry> entries;
    FolderListing::list(QFile::encodeName(directory), &entries);
    return std::any_of(entries.cbegin(), entries.cend(), [](const FolderListing::Entry &entry) {
        return !FolderListing::isTextName(entry.name);
    });
}

// Sub-folders of a directory, sorted by name, without hidden ones.
QFileInfoList sortedDirs(const QString &directory)
{
    // Links to folders are listed too, because QDir::NoSymLinks is not set. Callers therefore pass
    // each entry through a check that refuses links, such as hasOwnerStamp, isLegacyComponentDir
    // or holdsOnlyCacheFiles.
    return QDir(directory).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
}

// QFileInfo::isFile follows links, so a link to a regular file would pass it; the isSymLink test
// is what keeps links out. isPlainDir works the same way for folders.
bool isPlainFile(const QFileInfo &info)
{
    return info.isFile() && !info.isSymLink();
}

// isPlainFile, for a file the cache is about to read: whatever else stands there is noted for
// the user (CacheFileReader::noteStandingInPlace).
bool isPlainFileToRead(const QFileInfo &info)
{
    if (isPlainFile(info))
        return true;
    CacheFileReader::noteStandingInPlace(info.filePath());
    return false;
}

bool isPlainDir(const QFileInfo &info)
{
    return info.isDir() && !info.isSymLink();
}

QString markerFileName(const QString &kind)
{
    // Any kind other than the root kind gets the model folder's marker name, so a third kind would
    // need its own branch here.
    return kind == QLatin1String(kRootKind) ? CacheSafety::rootMarkerFileName()
                                            : CacheSafety::model3dMarkerFileName();
}

// A component folder's "component.json" names the folder's own part number.
bool metadataNamesFolder(const QJsonObject &metadata, const QString &folderName)
{
    // A folder "c123" matches an id of "C123", since case is ignored. A missing id, or one stored
    // as a number, does not match.
    const QJsonValue id = metadata.value(QStringLiteral("lcscId"));
    return id.isString() && id.toString().compare(folderName, Qt::CaseInsensitive) == 0;
}

// The folder that holds a path; a file-system root is its own parent.
QString parentPath(const QString &path)
{
    // Returning the root unchanged gives the upward walks in normalizePath and hasSymlinkComponent
    // their stop condition: they end when a path equals its own parent.
    if (QDir(path).isRoot())
        return path;
    return QFileInfo(path).absolutePath();
}

// The system trash for one entry; false when the entry did not reach the user's trash, with the
// system's words for why in `reason` ("Permission denied", "Operation not permitted" for an
// immutable file, "Not a directory" where the trash is a file).
bool moveToSystemTrash(const QString &path, QString *reason)
{
    return CacheTrash::move(path, reason);
}

QString metadataFile(const QString &componentDir)
{
    return QDir(componentDir).filePath(QStringLiteral("component.json"));
}

} // namespace

// Checks the path alone, not who owns it, and accepts a folder that does not exist yet.
// `normalized` is written only on success and `error` only on failure, and either may be null. The
// tests run in order, and the first that fails supplies the message.
bool CacheSafety::validateCachePath(const QString &path, QString *normalized, QString *error)
{
    const QString trimmed = path.trimmed();
    auto fail = [error](const QString &text) {
        if (error)
            *error = text;
        return false;
    };
    if (trimmed.isEmpty())
        return fail(safetyErrorText(QT_TRANSLATE_NOOP("CacheDirectoryErrors", "缓存目录不能为空")));
    if (QDir::isRelativePath(trimmed))
        return fail(
            safetyErrorText(QT_TRANSLATE_NOOP("CacheDirectoryErrors", "缓存目录必须使用绝对路径")));
    // This has to look at the path as given: normalizePath resolves links through
    // canonicalFilePath, so afterwards there would be none left to find.
    if (hasSymlinkComponent(trimmed))
        return fail(safetyErrorText(
            QT_TRANSLATE_NOOP("CacheDirectoryErrors", "缓存目录不能包含符号链接路径分量")));
    // The home folder is normalized in the same way before the comparison, so it is still
    // recognised when the system reports it through a link or with a trailing slash.
    const QString candidate = normalizePath(trimmed);
    if (candidate == QDir::cleanPath(QDir::rootPath()) ||
        candidate == normalizePath(QDir::homePath()))
        return fail(safetyErrorText(
            QT_TRANSLATE_NOOP("CacheDirectoryErrors", "不能选择文件系统根目录或用户主目录")));
    const QFileInfo info(candidate);
    if (info.exists() && !info.isDir())
        return fail(
            safetyErrorText(QT_TRANSLATE_NOOP("CacheDirectoryErrors", "缓存路径必须是目录")));
    if (normalized)
        *normalized = candidate;
    return true;
}

// Tells whether a folder could serve as the cache without changing anything on disk. Four cases
// pass: it does not exist, it has a valid root marker, it is empty, or it has the layout of a
// legacy cache. `normalized` is filled as soon as the path itself is valid, so it can be set even
// when the result is false.
bool CacheSafety::validateCacheDirectory(const QString &path, QString *normalized, QString *error)
{
    QString candidate;
    if (!validateCachePath(path, &candidate, error))
        return false;
    if (normalized)
        *normalized = candidate;
    if (!QFileInfo::exists(candidate))
        return true;
    if (hasValidMarker(candidate, QString::fromLatin1(kRootKind)))
        return true;
    if (!isEmptyDirectory(candidate) && !isLegacyCacheDirectory(candidate)) {
        if (error)
            *error = safetyErrorText(QT_TRANSLATE_NOOP(
                "CacheDirectoryErrors", "缓存目录必须为空，或已经包含 Corvane 所有权标记"));
        return false;
    }
    return true;
}

// Makes the folder if needed and puts the root marker in it. A folder that already has a valid
// marker returns early and is left untouched, so repeated calls are cheap. A folder with foreign
// content is refused before anything is written to it.
bool CacheSafety::ensureCacheRoot(const QString &path, QString *error)
{
    QString root;
    if (!validateCachePath(path, &root, error))
        return false;
    QString reason;
    if (!QFileInfo::exists(root) && !FolderMaker::make(root, &reason)) {
        if (error)
            *error = CheckedFileWrite::withReason(
                safetyErrorText(QT_TRANSLATE_NOOP("CacheDirectoryErrors", "无法创建缓存目录：%1"))
                    .arg(root),
                reason);
        return false;
    }
    const QString rootKind = QString::fromLatin1(kRootKind);
    if (hasValidMarker(root, rootKind))
        return true;
    // Both facts are settled before writeMarker runs. Afterwards the folder is no longer empty,
    // and isLegacyCacheDirectory refuses a folder that has a valid root marker, so the upgrade
    // below would never start.
    const bool empty = isEmptyDirectory(root);
    const bool legacy = !empty && isLegacyCacheDirectory(root);
    if (!empty && !legacy) {
        if (error)
            *error = safetyErrorText(QT_TRANSLATE_NOOP("CacheDirectoryErrors",
                                                       "缓存目录不是空目录且无法验证所有权：%1"))
                         .arg(root);
        return false;
    }
    if (!writeMarker(root, rootKind, error))
        return false;
    if (legacy) {
        const QStringList folders = legacyComponentDirs(root);
        for (const QString &folder : folders) {
            if (!upgradeLegacyMetadata(folder)) {
                if (error)
                    *error = safetyErrorText(QT_TRANSLATE_NOOP("CacheDirectoryErrors",
                                                               "无法升级旧缓存元数据：%1"))
                                 .arg(folder);
                return false;
            }
        }
    }
    return true;
}

// Needs a root that already has its marker, and fails otherwise. The model folder is created if it
// is absent, and a valid marker in it ends the work. Without one, the folder is adopted only when
// containsOnlyModelFiles finds nothing foreign, so models stored before the marker existed are
// kept.
bool CacheSafety::ensureModel3DDirectory(const QString &root, QString *error)
{
    auto fail = [error](const QString &text) {
        if (error)
            *error = text;
        return false;
    };
    if (!isOwnedCacheRoot(root))
        return fail(safetyErrorText(
            QT_TRANSLATE_NOOP("CacheDirectoryErrors", "缓存根目录没有有效所有权标记")));
    const QString folder = QDir(root).filePath(model3dFolderName());
    const QFileInfo info(folder);
    if (info.exists() && info.isSymLink())
        return fail(safetyErrorText(QT_TRANSLATE_NOOP("CacheDirectoryErrors",
                                                      "三维模型缓存目录不能是符号链接：%1"))
                        .arg(folder));
    QString reason;
    if (!info.isDir() && !FolderMaker::make(folder, &reason))
        return fail(CheckedFileWrite::withReason(
            safetyErrorText(
                QT_TRANSLATE_NOOP("CacheDirectoryErrors", "无法创建三维模型缓存目录：%1"))
                .arg(folder),
            reason));
    const QString kind = QString::fromLatin1(kModel3DKind);
    if (hasValidMarker(folder, kind))
        return true;
    if (isEmptyDirectory(folder) || containsOnlyModelFiles(folder))
        return writeMarker(folder, kind, error);
    return fail(safetyErrorText(QT_TRANSLATE_NOOP("CacheDirectoryErrors",
                                                  "三维模型缓存目录不是空目录且无法验证所有权：%1"))
                    .arg(folder));
}

// Resolves links even for a path that does not exist yet: it climbs to the nearest existing
// ancestor, takes that one's canonical path, and puts the missing names back. For "/data/a/b"
// where only "/data" exists and leads to "/mnt/d", `missing` becomes "a", "b" and the result is
// "/mnt/d/a/b".
QString CacheSafety::normalizePath(const QString &path)
{
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    QStringList missing;
    QString current = absolute;
    while (!QFileInfo::exists(current)) {
        const QString parent = parentPath(current);
        if (parent == current)
            return absolute; // nothing up to the file-system root exists
        // The walk goes upwards, so each name is prepended to leave the list in top-down order for
        // the loop that appends it again.
        missing.prepend(QFileInfo(current).fileName());
        current = parent;
    }
    const QFileInfo existing(current);
    QString result = existing.canonicalFilePath();
    // canonicalFilePath returns an empty string for an entry that does not exist, which can happen
    // if it disappears after the loop tested it. The absolute path then stands in, so the result
    // does not shrink to the missing names alone.
    if (result.isEmpty())
        result = existing.absoluteFilePath();
    for (const QString &name : std::as_const(missing))
        result += QLatin1Char('/') + name;
    // When the existing ancestor is the root itself, the append gives "//a" on Unix; cleaning
    // turns it back into "/a", so later string comparisons hold.
    return QDir::cleanPath(result);
}

// Tests the path itself and then each parent up to the root. Levels that do not exist are passed
// over, so a folder still to be created is judged by the ancestors it already has.
bool CacheSafety::hasSymlinkComponent(const QString &path)
{
    QString current = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    for (;;) {
        const QFileInfo info(current);
        if (info.exists() && info.isSymLink())
            return true;
        const QString parent = parentPath(current);
        if (parent == current)
            return false;
        current = parent;
    }
}

// A marker counts only if it can be read, parses as JSON and has the expected kind, owner and
// version. If the JSON is an array, object() is empty and the comparisons fail. Because the kind
// is compared as well, a root marker copied under the model marker's name is refused. Other keys
// are ignored. Whether `directory` is a link is not tested here.
bool CacheSafety::hasValidMarker(const QString &directory, const QString &kind)
{
    const QString path = QDir(directory).filePath(markerFileName(kind));
    QByteArray bytes;
    if (!CacheFileReader::readWhole(path, &bytes))
        return false;
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return false;
    const QJsonObject marker = document.object();
    return marker.value(QStringLiteral("format")).toString() == kind &&
           marker.value(QStringLiteral("owner")).toString() == CacheMetadataStore::ownerName() &&
           marker.value(QStringLiteral("version")).toInt(0) == 1;
}

bool CacheSafety::writeMarker(const QString &directory, const QString &kind, QString *error)
{
    const QString path = QDir(directory).filePath(markerFileName(kind));
    const QByteArray bytes = QJsonDocument(markerObject(kind)).toJson(QJsonDocument::Compact);
    QString reason;
    const bool ok = CheckedFileWrite::replaceWith(path, bytes, &reason);
    if (!ok && error)
        *error = CheckedFileWrite::withReason(
            safetyErrorText(QT_TRANSLATE_NOOP("CacheDirectoryErrors", "无法写入缓存所有权标记：%1"))
                .arg(path),
            reason);
    return ok;
}

// hasValidMarker compares these three values one by one, the version against its own literal 1. A
// change here needs the matching change there, or a marker just written would not be recognised,
// nor would folders marked earlier.
QJsonObject CacheSafety::markerObject(const QString &kind)
{
    // QJsonObject keeps its keys sorted, which is the order the marker is written in:
    // format, owner, version.
    QJsonObject marker;
    marker.insert(QStringLiteral("format"), kind);
    marker.insert(QStringLiteral("owner"), CacheMetadataStore::ownerName());
    marker.insert(QStringLiteral("version"), 1);
    return marker;
}

QString CacheSafety::rootMarkerFileName()
{
    return QStringLiteral(".corvane-cache.json");
}

QString CacheSafety::model3dMarkerFileName()
{
    return QStringLiteral(".corvane-model3d.json");
}

// This name is reserved below the root: the component listings skip it, and the legacy check
// applies the model file rules to it instead of the component rules.
QString CacheSafety::model3dFolderName()
{
    return QStringLiteral("model3d");
}

// Asks the disk directly, without CacheRootResolution, so a marker that ensureCacheRoot has just
// written is seen even when a run keeps an older answer.
bool CacheSafety::isOwnedCacheRoot(const QString &root)
{
    QString normalized;
    return validateCachePath(root, &normalized, nullptr) &&
           hasValidMarker(normalized, QString::fromLatin1(kRootKind));
}

bool CacheSafety::isOwnedComponentDir(const QString &root, const QString &path)
{
    QString normalized;
    if (!validateCachePath(root, &normalized, nullptr) ||
        !hasValidMarker(normalized, QString::fromLatin1(kRootKind)))
        return false;
    return isOwnedComponentDirUnder(normalized, path);
}

// Expects a root that was already validated and found to have its marker; neither is tested again.
// The folder must sit directly below it, so "/cache/C1/sub" is refused for "/cache" whatever
// metadata it holds.
bool CacheSafety::isOwnedComponentDirUnder(const QString &normalizedRoot, const QString &path)
{
    return isDirectChild(normalizedRoot, path) && hasOwnerStamp(QFileInfo(path));
}

bool CacheSafety::hasOwnerStamp(const QFileInfo &dir)
{
    if (!isPlainDir(dir))
        return false;
    const QString path = dir.absoluteFilePath();
    // The folder name is taken from the cleaned path, because QFileInfo gives an empty file name
    // for a path that ends in a slash, and an empty name would not match the id in the metadata.
    return isOwnerStamp(CacheMetadataStore::read(metadataFile(path)),
                        QFileInfo(QDir::cleanPath(path)).fileName());
}

// Works on metadata already read, without touching the disk. The entry version must be exactly the
// current one, so entries of an older or a newer version are both refused, and a missing version
// reads as 0. The id must also match the folder, so a stamped folder copied under another part's
// name does not count.
bool CacheSafety::isOwnerStamp(const QJsonObject &metadata, const QString &folderName)
{
    return !metadata.isEmpty() &&
           metadata.value(QStringLiteral("cacheOwner")).toString() ==
               CacheMetadataStore::ownerName() &&
           metadata.value(QStringLiteral("cacheEntryVersion")).toInt(0) ==
               CacheMetadataStore::entryVersion() &&
           metadataNamesFolder(metadata, folderName);
}

// A weaker check than isOwnedComponentFile: the root must be the cache's and the file must be
// plain, have a known name and sit in a plain folder directly below the root, but the folder's
// metadata is not read. A file in a folder without an owner stamp can therefore pass.
bool CacheSafety::isComponentFileInOwnedRoot(const QString &root, const QString &path)
{
    const CacheRootResolution::Answer resolved = CacheRootResolution::resolve(root);
    if (!resolved.valid || !resolved.rootOwned)
        return false;
    const QFileInfo info(path);
    if (!isPlainFileToRead(info) || !isKnownCacheFileName(info.fileName()))
        return false;
    const QString cleanFolder = QDir::cleanPath(info.absolutePath());
    if (isPlainChildOfResolved(resolved.normalized, cleanFolder))
        return isPlainChildOfResolved(cleanFolder, QDir::cleanPath(info.absoluteFilePath()));
    // Reached when the folder's spelling does not match the resolved root, for instance when the
    // path goes through a link higher up. isDirectChild normalizes both sides before comparing,
    // which costs a walk up the tree for each.
    return isDirectChild(resolved.normalized, cleanFolder) && isPlainDir(QFileInfo(cleanFolder)) &&
           isDirectChild(cleanFolder, path);
}

// For root "/cache" and "/cache/C123/symbol.json", the folder "/cache/C123" is matched by name
// against the resolved root, its component.json must have the stamp and name C123, and then the
// file is matched against the folder and the list of known names. A folder that cannot be matched
// by name takes the slower route at the end.
bool CacheSafety::isOwnedComponentFile(const QString &root, const QString &path)
{
    // The root is resolved and its marker read once for the file and its folder (and once for
    // a whole export run): every cached read comes here, and resolving a path walks up to the
    // file-system root. The file and its folder are checked every time.
    const CacheRootResolution::Answer resolved = CacheRootResolution::resolve(root);
    if (!resolved.valid || !resolved.rootOwned)
        return false;
    const QFileInfo info(path);
    if (!isPlainFileToRead(info))
        return false;
    const QString folder = info.absolutePath();
    // A plain folder named directly below the resolved root resolves to itself, and so does a
    // plain file named directly in it: no need to resolve either again.
    const QString cleanFolder = QDir::cleanPath(folder);
    if (isPlainChildOfResolved(resolved.normalized, cleanFolder))
        return hasOwnerStamp(QFileInfo(cleanFolder)) &&
               isPlainChildOfResolved(cleanFolder, QDir::cleanPath(info.absoluteFilePath())) &&
               isKnownCacheFileName(info.fileName());
    return isOwnedComponentDirUnder(resolved.normalized, folder) &&
           isOwnedComponentFileIn(folder, path);
}

// Expects `ownedDir` to have passed the owner check already and tests only the file. It uses the
// silent isPlainFile, since isOwnedComponentFile has by then noted anything else standing in the
// file's place.
bool CacheSafety::isOwnedComponentFileIn(const QString &ownedDir, const QString &path)
{
    const QFileInfo info(path);
    return isPlainFile(info) && isDirectChild(ownedDir, path) &&
           isKnownCacheFileName(info.fileName());
}

// Says nothing about the root's own marker; compute and ownedModelFolderFiles both test that
// first. The plain folder test comes before the marker is read, so a link to another cache's model
// folder is refused.
bool CacheSafety::hasOwnedModelDirectory(const QString &normalizedRoot)
{
    const QString folder = QDir(normalizedRoot).filePath(model3dFolderName());
    return isPlainDir(QFileInfo(folder)) &&
           hasValidMarker(folder, QString::fromLatin1(kModel3DKind));
}

bool CacheSafety::isOwnedModelFile(const QString &root, const QString &path)
{
    const CacheRootResolution::Answer resolved = CacheRootResolution::resolve(root);
    if (!resolved.valid || !resolved.rootOwned || !resolved.modelsOwned)
        return false;
    const QString models = QDir(resolved.normalized).filePath(model3dFolderName());
    const QFileInfo info(path);
    // isPlainChildOfResolved accepts folders as well as files, so the plain file test is still
    // needed after it.
    if (isPlainChildOfResolved(models, QDir::cleanPath(info.absoluteFilePath())))
        return isPlainFileToRead(info) && hasModelFileSuffix(info.fileName());
    return isOwnedModelFileIn(models, path);
}

bool CacheSafety::isOwnedModelFileIn(const QString &ownedModelDir, const QString &path)
{
    const QFileInfo info(path);
    return isPlainFileToRead(info) && isDirectChild(ownedModelDir, path) &&
           hasModelFileSuffix(info.fileName());
}

// True only for a folder that has content, no valid root marker, and nothing but entries of the
// old layout. An empty folder is not legacy, which lets ensureCacheRoot tell the two cases apart.
bool CacheSafety::isLegacyCacheDirectory(const QString &path)
{
    QString normalized;
    if (!validateCachePath(path, &normalized, nullptr))
        return false;
    return QFileInfo(normalized).isDir() &&
           !hasValidMarker(normalized, QString::fromLatin1(kRootKind)) &&
           !isEmptyDirectory(normalized) && containsOnlyLegacyEntries(normalized);
}

// The owner stamp is not asked for here: a valid component id as the folder name and a
// component.json that names the same id are enough. That is the evidence available before
// upgradeLegacyMetadata has run.
bool CacheSafety::isLegacyComponentDir(const QString &path)
{
    const QFileInfo info(path);
    if (!isPlainDir(info))
        return false;
    const QString name = QFileInfo(QDir::cleanPath(path)).fileName();
    if (!isValidComponentId(name))
        return false;
    return metadataNamesFolder(CacheMetadataStore::read(metadataFile(path)), name);
}

// One foreign entry is enough to refuse the whole root, because a true result lets ensureCacheRoot
// mark the folder as the cache's own. A loose file beside the component folders, a hidden entry,
// or a "notes.txt" inside one of them all lead to false.
bool CacheSafety::containsOnlyLegacyEntries(const QString &root)
{
    if (holdsNameNotText(root))
        return false;
    const QFileInfoList entries = entriesOf(root);
    for (const QFileInfo &entry : entries) {
        if (!isPlainDir(entry))
            return false;
        const QString path = entry.absoluteFilePath();
        if (entry.fileName() == model3dFolderName()) {
            if (!containsOnlyModelFiles(path))
                return false;
            continue;
        }
        // An empty folder passes under any name, as there is nothing in it that could belong to
        // someone else. It has no metadata either, so isLegacyComponentDir would refuse it.
        if (isEmptyDirectory(path))
            continue;
        if (!isLegacyComponentDir(path) || holdsNameNotText(path))
            return false;
        const QFileInfoList files = entriesOf(path);
        for (const QFileInfo &file : files) {
            if (!isPlainFile(file) || !isKnownCacheFileName(file.fileName()))
                return false;
        }
    }
    return true;
}

// Also true for an empty folder. The marker is matched by name only, so a folder whose marker is
// damaged still passes and ensureModel3DDirectory can write a new one. The digest index's files
// are allowed for the same reason as the models: the cache keeps them there.
bool CacheSafety::containsOnlyModelFiles(const QString &directory)
{
    if (holdsNameNotText(directory))
        return false;
    const QFileInfoList entries = entriesOf(directory);
    for (const QFileInfo &entry : entries) {
        if (!isPlainFile(entry))
            return false;
        if (entry.fileName() != model3dMarkerFileName() &&
            entry.fileName() != ModelDigestIndex::sharedFileName() &&
            !ModelDigestIndex::isRecordFileName(entry.fileName()) &&
            !hasModelFileSuffix(entry.fileName()))
            return false;
    }
    return true;
}

// Normalizes both paths, then looks at the relative one. From "/cache", "/cache/C1" gives "C1" and
// passes, "/cache/C1/x" gives "C1/x" and fails on the slash, and "/other" gives "../other" and
// fails too. The last test also refuses a child whose own name starts with two dots.
bool CacheSafety::isDirectChild(const QString &parent, const QString &path)
{
    const QString normalizedParent = normalizePath(parent);
    const QString normalizedPath = normalizePath(path);
    if (normalizedParent == normalizedPath)
        return false;
    const QString relative = QDir(normalizedParent).relativeFilePath(normalizedPath);
    return !relative.isEmpty() && !relative.contains(QLatin1Char('/')) &&
           !relative.contains(QLatin1Char('\\')) && relative != QLatin1String("..") &&
           !relative.startsWith(QLatin1String(".."));
}

// The cheap counterpart of isDirectChild: it compares strings and looks at the last entry only. It
// relies on `resolvedParent` being free of links and `cleanPath` being cleaned. False can simply
// mean that the path is spelled differently, so callers that get it for the first level below the
// root go on to isDirectChild.
bool CacheSafety::isPlainChildOfResolved(const QString &resolvedParent, const QString &cleanPath)
{
    const QFileInfo info(cleanPath);
    const QString name = info.fileName();
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           parentPath(cleanPath) == resolvedParent && info.exists() && !info.isSymLink();
}

// Names match exactly, case included. Ownership checks, listings, the legacy test and the
// recognition of temporary files all rest on this set, so a new kind of component file has to be
// added here or it will be neither read nor listed as the cache's.
bool CacheSafety::isKnownCacheFileName(const QString &fileName)
{
    static const QSet<QString> names{
        QStringLiteral("component.json"), QStringLiteral("symbol.json"),
        QStringLiteral("footprint.json"), QStringLiteral("cad_data.json"),
        QStringLiteral("datasheet"),      QStringLiteral("datasheet.pdf"),
        QStringLiteral("datasheet.html"), QStringLiteral("preview_0.jpg"),
        QStringLiteral("preview_1.jpg"),  QStringLiteral("preview_2.jpg")};
    return names.contains(fileName);
}

// Only the text after the last dot counts, in any case: "part.STEP" passes, while "part.step.tmp"
// and a name without a dot do not. A leading dot is no obstacle, so ".x.obj" passes as well.
bool CacheSafety::hasModelFileSuffix(const QString &fileName)
{
    const int dot = fileName.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return false;
    const QString suffix = fileName.mid(dot + 1).toLower();
    return suffix == QLatin1String("obj") || suffix == QLatin1String("step") ||
           suffix == QLatin1String("wrl");
}

bool CacheSafety::isEmptyDirectory(const QString &path)
{
    // Every name counts, whatever its bytes.
    QList<FolderListing::Entry> entries;
    FolderListing::list(QFile::encodeName(path), &entries);
    return entries.isEmpty();
}

bool CacheSafety::isCacheTemporaryFileName(const QString &fileName)
{
    // QSaveFile's "<name>.XXXXXX" (where the file system has no unnamed temporary files).
    const qsizetype dot = fileName.size() - 7;
    // For "symbol.json.aB3xYz", 18 characters long, `dot` is 11 and the part before it is
    // "symbol.json". The test for a positive index comes first because a name of fewer than 7
    // characters would give a negative one, which at() must not receive.
    if (dot > 0 && fileName.at(dot) == QLatin1Char('.') &&
        isKnownCacheFileName(fileName.left(dot))) {
        bool letters = true;
        for (qsizetype i = dot + 1; i < fileName.size(); ++i) {
            const QChar c = fileName.at(i);
            // isLetterOrNumber accepts letters of any script, so the limit of 128 narrows it to
            // ASCII.
            letters = letters && c.unicode() < 128 && c.isLetterOrNumber();
        }
        if (letters)
            return true;
    }
    // StagedCacheFile's ".<name>_<thread>_<hex time>.tmp" (AtomicFileWriter::makeTempPath).
    static const QRegularExpression staged(QRegularExpression::anchoredPattern(
        QStringLiteral("\\.([A-Za-z0-9_.]+)_[0-9]+_[0-9a-f]+\\.tmp")));
    // ".preview_0.jpg_42_1a2f.tmp" yields "preview_0.jpg": the name may itself contain
    // underscores, and the pattern leaves the last two to separate the digits and the lower-case
    // hex part. The captured name must still be a known one.
    const QRegularExpressionMatch match = staged.match(fileName);
    return match.hasMatch() && isKnownCacheFileName(match.captured(1));
}

// Recognises a component folder that has lost its metadata: it must hold at least one entry, and
// each must be a plain file with a known name or a temporary name. `temporaries` may be null and
// is replaced only when the result is true, so after false it keeps its earlier content.
bool CacheSafety::holdsOnlyCacheFiles(const QString &dir, QStringList *temporaries)
{
    const QFileInfo folder(dir);
    if (!folder.isDir() || folder.isSymLink())
        return false;
    const QFileInfoList entries = QDir(dir).entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    if (entries.isEmpty())
        return false;
    QStringList found;
    for (const QFileInfo &entry : entries) {
        if (!isPlainFile(entry))
            return false;
        // The cache writes its metadata with the stamp in it, whole: one without the stamp is
        // not of its writing (an older version's, or another program's).
        if (isCacheTemporaryFileName(entry.fileName()))
            found.append(entry.absoluteFilePath());
        else if (!isKnownCacheFileName(entry.fileName()) ||
                 entry.fileName() == QLatin1String("component.json"))
            return false;
    }
    if (temporaries != nullptr)
        *temporaries = found;
    return true;
}

// An empty list means either that the root is not the cache's or that it holds no stamped folders;
// callers that must tell these apart need isOwnedCacheRoot.
QStringList CacheSafety::ownedComponentDirs(const QString &root)
{
    QString normalized;
    if (!validateCachePath(root, &normalized, nullptr) ||
        !hasValidMarker(normalized, QString::fromLatin1(kRootKind)))
        return {};
    // Entries of a listing of the normalised root are its direct children by construction.
    QStringList result;
    const QFileInfoList dirs = sortedDirs(normalized);
    for (const QFileInfo &dir : dirs) {
        if (dir.fileName() != model3dFolderName() && hasOwnerStamp(dir))
            result.append(dir.absoluteFilePath());
    }
    return result;
}

QStringList CacheSafety::ownedComponentFiles(const QString &root, const QString &componentDir)
{
    if (!isOwnedComponentDir(root, componentDir))
        return {};
    return ownedFilesOf(componentDir);
}

// Pairs each stamped folder with its files. When `unstamped` is given, folders named like a
// component id that hold only cache files are appended to it, without clearing it first. Folders
// that fit neither case are left out of both lists. With a null pointer the extra look into
// unstamped folders is skipped.
QList<QPair<QString, QStringList>> CacheSafety::ownedComponentEntries(const QString &root,
                                                                      QStringList *unstamped)
{
    QList<QPair<QString, QStringList>> entries;
    QString normalized;
    if (!validateCachePath(root, &normalized, nullptr) ||
        !hasValidMarker(normalized, QString::fromLatin1(kRootKind)))
        return entries;
    // One listing of the root: the owned folders, and the cache's own that lost their stamp.
    const QFileInfoList dirs = sortedDirs(normalized);
    for (const QFileInfo &dir : dirs) {
        if (dir.fileName() == model3dFolderName())
            continue;
        if (hasOwnerStamp(dir))
            entries.append({dir.absoluteFilePath(), ownedFilesOf(dir.absoluteFilePath())});
        else if (unstamped != nullptr && isValidComponentId(dir.fileName()) &&
                 holdsOnlyCacheFiles(dir.absoluteFilePath()))
            unstamped->append(dir.absoluteFilePath());
    }
    return entries;
}

// Expects a folder whose ownership is already established. QDir::Files includes links to files,
// hence the isPlainFile test. Temporary files are not in the result, because their names are not
// in the known set.
QStringList CacheSafety::ownedFilesOf(const QString &ownedDir)
{
    // Plain files of a listing of the folder are its direct children by construction.
    QStringList result;
    const QFileInfoList files =
        QDir(ownedDir).entryInfoList(QDir::Files | QDir::Hidden, QDir::Name);
    for (const QFileInfo &file : files) {
        if (isPlainFile(file) && isKnownCacheFileName(file.fileName()))
            result.append(file.absoluteFilePath());
    }
    return result;
}

QStringList CacheSafety::ownedModelFiles(const QString &root)
{
    return ownedModelFolderFiles(root,
                                 [](const QString &name) { return hasModelFileSuffix(name); });
}

QStringList CacheSafety::ownedModelRecordFiles(const QString &root)
{
    return ownedModelFolderFiles(root, [](const QString &name) {
        return ModelDigestIndex::isRecordFileName(name) ||
               name == ModelDigestIndex::sharedFileName();
    });
}

// Common part of the two model folder listings, which differ only in the `named` test applied to
// the bare file name. The root's marker and the model folder's marker must both be valid,
// otherwise the list is empty.
QStringList CacheSafety::ownedModelFolderFiles(const QString &root,
                                               const std::function<bool(const QString &)> &named)
{
    QString normalized;
    if (!validateCachePath(root, &normalized, nullptr) ||
        !hasValidMarker(normalized, QString::fromLatin1(kRootKind)) ||
        !hasOwnedModelDirectory(normalized))
        return {};
    const QString folder = QDir(normalized).filePath(model3dFolderName());
    QStringList result;
    // Hidden files count: a model file left by an interrupted write starts with a dot.
    const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden, QDir::Name);
    for (const QFileInfo &file : files) {
        if (isPlainFile(file) && named(file.fileName()))
            result.append(file.absoluteFilePath());
    }
    return result;
}

// Tests only that the root is a folder and leaves the judgement of the whole layout to
// isLegacyCacheDirectory. It does not look at the root marker, so ensureCacheRoot can call it
// after writing one. Empty folders have no metadata and are left out, so no upgrade is tried on
// them.
QStringList CacheSafety::legacyComponentDirs(const QString &root)
{
    if (!QFileInfo(root).isDir())
        return {};
    QStringList result;
    const QFileInfoList dirs = sortedDirs(root);
    for (const QFileInfo &dir : dirs) {
        if (dir.fileName() == model3dFolderName())
            continue;
        if (isLegacyComponentDir(dir.absoluteFilePath()))
            result.append(dir.absoluteFilePath());
    }
    return result;
}

bool CacheSafety::upgradeLegacyMetadata(const QString &componentDir)
{
    return CacheMetadataStore::upgradeFile(metadataFile(componentDir));
}

// Ownership is not tested here and has to be settled before the call. A given `trash` function
// replaces the system trash, and its own error text is passed on unchanged; for the system trash
// the message is built here with the reason appended.
bool CacheSafety::moveToTrash(const QString &path, QString *error, const TrashFunction &trash)
{
    const QFileInfo info(path);
    // The file-system root is never an entry of the cache, whatever a caller computed.
    const bool isFileSystemRoot =
        !path.isEmpty() && QDir::cleanPath(info.absoluteFilePath()) == QDir::rootPath();
    if (path.isEmpty() || !info.exists() || info.isSymLink() || isFileSystemRoot) {
        if (error)
            *error = safetyErrorText(QT_TRANSLATE_NOOP("CacheDirectoryErrors",
                                                       "拒绝处理不存在或符号链接条目：%1"))
                         .arg(path);
        return false;
    }
    QString trashError;
    bool moved = false;
    if (trash) {
        moved = trash(path, &trashError);
    } else {
        QString reason;
        moved = moveToSystemTrash(path, &reason);
        if (!moved)
            trashError = CheckedFileWrite::withReason(
                safetyErrorText(
                    QT_TRANSLATE_NOOP("CacheDirectoryErrors", "无法将缓存条目移入系统回收站：%1"))
                    .arg(path),
                reason);
    }
    if (!moved) {
        if (error)
            *error = trashError;
        return false;
    }
    // A reported success is not enough: the path is looked at again through a new QFileInfo, since
    // the first one may hold cached results. isSymLink is asked as well because exists() follows
    // links and is false for a dangling one.
    const QFileInfo after(path);
    if (after.exists() || after.isSymLink()) {
        if (error)
            *error = safetyErrorText(
                         QT_TRANSLATE_NOOP("CacheDirectoryErrors", "回收站操作未移除原路径：%1"))
                         .arg(path);
        return false;
    }
    return true;
}

// For callers that carry on when an entry stays in place: the error goes to the log as a warning,
// and false tells them the entry is still to be counted as not trashed.
bool CacheSafety::moveToTrashOrLog(const QString &path, const TrashFunction &trash)
{
    QString error;
    if (moveToTrash(path, &error, trash))
        return true;
    CORVANE_LOG_WARN(Core, QStringLiteral("Kept a cache entry that could not go to the trash: {}"),
                     error);
    return false;
}

} // namespace Corvane
