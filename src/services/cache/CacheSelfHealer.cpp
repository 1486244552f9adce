#include "services/cache/CacheSelfHealer.h"

#include "core/logging/Logger.h"
#include "model/ComponentId.h"
#include "services/cache/CacheFileReader.h"
#include "services/cache/CacheMetadataStore.h"
#include "services/cache/CacheValidators.h"
#include "services/cache/ModelDigestIndex.h"
#include "services/cache/StagedCacheFile.h"
#include "services/export/commit/CommitCheckpoints.h"
#include "utils/UnshownText.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QSet>

#include <algorithm>

namespace Corvane {

namespace {

// How old a hidden temporary file must be before it counts as left over.
constexpr qint64 kLeftOverTempAgeSeconds = 10 * 60;

// Whether a file entry is there to be examined: present and not a folder. Symbolic links are
// included, so that a refused trash move of one is reported.
bool isFileEntry(const QString &path)
{
    const QFileInfo info(path);
    return (info.exists() || info.isSymLink()) && !info.isDir();
}

bool readWhole(const QString &path, QByteArray *bytes)
{
    return CacheFileReader::readWhole(path, bytes);
}

// The stored "datasheetFormat" when it names one of the two datasheet files, else empty: the
// value comes from a file on disk and must never steer a path out of the component folder.
QString usableDatasheetFormat(const QString &stored)
{
    if (stored.compare(QLatin1String("pdf"), Qt::CaseInsensitive) == 0 ||
        stored.compare(QLatin1String("html"), Qt::CaseInsensitive) == 0)
        return stored;
    return QString();
}

} // namespace

CacheSelfHealer::CacheSelfHealer(const QString &root, const TrashFunction &trash)
    : m_root(root)
    , m_trash(trash)
{}

int CacheSelfHealer::run()
{
    // Without a root there is nothing to heal; an empty path would name the working folder.
    if (m_root.isEmpty() || !QFileInfo(m_root).isDir())
        return 0;
    if (!CacheSafety::isOwnedCacheRoot(m_root)) {
        qWarning().noquote() << "Skipped cache self-heal because ownership cannot be verified:"
                             << m_root;
        return 0;
    }

    // Ownership of every folder, proved in one listing of the root.
    QSet<QString> owned;
    const QStringList ownedDirs = CacheSafety::ownedComponentDirs(m_root);
    for (const QString &path : ownedDirs)
        owned.insert(QFileInfo(path).fileName());
    int retained = 0;
    int invalid = 0;
    const QFileInfoList dirs =
        QDir(m_root).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &dir : dirs) {
        const QString name = dir.fileName();
        if (name == CacheSafety::model3dFolderName() || name == CacheSafety::rootMarkerFileName())
            continue;
        const QString path = dir.absoluteFilePath();
        if (!owned.contains(name) && !claimUnstampedDir(name)) {
            qWarning().noquote() << "Preserved cache entry with unverifiable ownership:" << path;
            continue;
        }
        if (healComponentDir(name))
            ++retained;
        else
            ++invalid;
    }

    healModel3DFiles();

    if (retained > 0 || invalid > 0)
        qInfo().noquote() << QStringLiteral("Cache self-heal completed, retained %1 component "
                                            "cache dirs and removed %2 invalid dirs")
                                 .arg(retained)
                                 .arg(invalid);
    return retained;
}

bool CacheSelfHealer::healComponentDir(const QString &name)
{
    const QString dir = QDir(m_root).filePath(name);
    if (!QFileInfo(dir).isDir())
        return false;
    const QString metadataFile = metadataPath(name);
    if (!QFileInfo::exists(metadataFile)) {
        qWarning().noquote() << "Preserved invalid cache dir without verifiable metadata:" << dir;
        return false;
    }

    QJsonObject metadata;
    QByteArray metadataBytes;
    if (readWhole(metadataFile, &metadataBytes)) {
        QJsonParseError parseError;
        const QJsonDocument document = QJsonDocument::fromJson(metadataBytes, &parseError);
        if (parseError.error == QJsonParseError::NoError && document.isObject())
            metadata = document.object();
    }
    if (metadata.isEmpty()) {
        qWarning().noquote() << "Preserved cache dir with unreadable metadata:" << dir;
        return false;
    }
    return healComponentDir(name, metadata, HealScope::Contents);
}

bool CacheSelfHealer::healComponentDir(const QString &name, QJsonObject &metadata, HealScope scope)
{
    const QString dir = QDir(m_root).filePath(name);
    const QString metadataFile = metadataPath(name);
    const bool contents = scope == HealScope::Contents;
    // One listing of the folder answers which of its files are there; only those are looked at.
    const QStringList listed = QDir(dir).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::NoSort);
    QSet<QString> present(listed.cbegin(), listed.cend());
    const auto fileEntryExists = [&present](const QString &path) {
        return present.contains(QFileInfo(path).fileName()) && isFileEntry(path);
    };
    const QString idKey = QStringLiteral("lcscId");
    if (metadata.contains(idKey)) {
        const QJsonValue id = metadata.value(idKey);
        if (!id.isString() ||
            (!id.toString().isEmpty() && id.toString().compare(name, Qt::CaseInsensitive) != 0)) {
            qWarning().noquote() << "Preserved cache dir with mismatched component ID:" << dir;
            return false;
        }
    }
    if (!CacheMetadataStore::validateModel3D(metadata)) {
        qWarning().noquote() << "Preserved cache dir with invalid 3D metadata:" << dir;
        return false;
    }

    bool changed = false;
    if (metadata.value(idKey).toString().isEmpty()) {
        metadata.insert(idKey, name);
        changed = true;
    }
    if (!metadata.contains(QStringLiteral("cachedAt"))) {
        metadata.insert(QStringLiteral("cachedAt"), CacheMetadataStore::currentTimestamp());
        changed = true;
    }

    // The raw CAD answer.
    bool cadValid = false;
    const QString cadPath = QDir(dir).filePath(QStringLiteral("cad_data.json"));
    if (fileEntryExists(cadPath) && !contents) {
        cadValid = true; // checked by its reader when read
    } else if (fileEntryExists(cadPath)) {
        QByteArray bytes;
        cadValid = readWhole(cadPath, &bytes) && isValidJsonObject(bytes);
        if (!cadValid)
            trashBroken(cadPath, CORVANE_FOR_LOG("Preserved broken cad_data.json:"));
    }

    // Preview images.
    for (int slot = 0; contents && slot <= 2; ++slot) {
        const QString previewPath = QDir(dir).filePath(QStringLiteral("preview_%1.jpg").arg(slot));
        if (!fileEntryExists(previewPath))
            continue;
        QByteArray bytes;
        if (!readWhole(previewPath, &bytes) || !isValidImageData(bytes))
            trashBroken(previewPath, CORVANE_FOR_LOG("Preserved invalid preview cache file:"));
    }

    // A datasheet of the older layout, stored without extension.
    const QString legacyPath = QDir(dir).filePath(QStringLiteral("datasheet"));
    if (fileEntryExists(legacyPath)) {
        QByteArray bytes;
        if (!readWhole(legacyPath, &bytes)) {
            qWarning().noquote() << "Preserved unreadable legacy datasheet cache file:"
                                 << legacyPath;
        } else {
            const QString format =
                bytes.startsWith("%PDF-") ? QStringLiteral("pdf") : QStringLiteral("html");
            if (!isValidDatasheetData(bytes, format)) {
                trashBroken(legacyPath,
                            CORVANE_FOR_LOG("Preserved invalid legacy datasheet cache file:"));
            } else {
                const QString target = datasheetPath(name, format);
                if (QFileInfo::exists(target) || QFileInfo(target).isSymLink()) {
                    qWarning().noquote()
                        << "Preserved legacy datasheet because target already exists:" << target;
                } else if (QFile::rename(legacyPath, target)) {
                    present.insert(QFileInfo(target).fileName());
                    metadata.insert(QStringLiteral("datasheetFormat"), format);
                    changed = true;
                    qInfo().noquote() << "Migrated legacy datasheet cache file:" << target;
                } else {
                    qWarning().noquote()
                        << "Preserved legacy datasheet that could not be migrated:" << legacyPath;
                }
            }
        }
    }

    // The datasheet of the remembered format.
    const QString stored = metadata.value(QStringLiteral("datasheetFormat")).toString();
    const QString datasheetFile = datasheetPath(name, usableDatasheetFormat(stored));
    if (fileEntryExists(datasheetFile)) {
        const QString check = datasheetFile.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive)
                                  ? QStringLiteral("pdf")
                                  : QStringLiteral("html");
        QByteArray bytes;
        const bool valid =
            QFileInfo(datasheetFile).size() >= 1 &&
            (!contents || (readWhole(datasheetFile, &bytes) && isValidDatasheetData(bytes, check)));
        if (!valid) {
            trashBroken(datasheetFile, CORVANE_FOR_LOG("Preserved invalid datasheet cache file:"));
        } else if (stored.isEmpty()) {
            metadata.insert(QStringLiteral("datasheetFormat"),
                            datasheetFile.endsWith(QLatin1String(".html")) ? QStringLiteral("html")
                                                                           : QStringLiteral("pdf"));
            changed = true;
        }
    }

    trashLeftOverTempFiles(dir, listed);

    const bool unusable = !cadValid &&
                          metadata.value(QStringLiteral("name")).toString().isEmpty() &&
                          metadata.value(QStringLiteral("previewImages")).toArray().isEmpty() &&
                          metadata.value(QStringLiteral("datasheet")).toString().isEmpty() &&
                          metadata.value(QStringLiteral("model3duuid")).toString().isEmpty();
    if (unusable) {
        qWarning().noquote()
            << "Preserved unusable cache dir because recursive deletion is disabled:" << dir;
        return false;
    }

    // Rewritten through the save-file writer like every other cache file, never in place.
    if (changed)
        CacheMetadataStore::write(metadataFile,
                                  QJsonDocument(metadata).toJson(QJsonDocument::Compact));
    return true;
}

void CacheSelfHealer::healModel3DFiles()
{
    if (m_root.isEmpty())
        return;
    const QString folder = QDir(m_root).filePath(CacheSafety::model3dFolderName());
    const QFileInfo info(folder);
    if (!info.exists() && !info.isSymLink())
        return;
    if (info.isSymLink() || !CacheSafety::isOwnedCacheRoot(m_root) ||
        !CacheSafety::hasValidMarker(folder, QStringLiteral("model3d"))) {
        qWarning().noquote() << "Skipped 3D cache self-heal because ownership cannot be verified:"
                             << folder;
        return;
    }
    const QStringList files = CacheSafety::ownedModelFiles(m_root);
    for (const QString &path : files) {
        const QFileInfo file(path);
        QByteArray bytes;
        const bool broken =
            file.size() == 0 || !readWhole(path, &bytes) ||
            !isValidModelData(bytes, file.suffix().toLower()) ||
            ModelDigestIndex::check(path, bytes) == ModelDigestIndex::Verdict::Differs ||
            file.fileName().startsWith(QLatin1String(".tmp"));
        if (broken)
            trashBroken(path, CORVANE_FOR_LOG("Preserved broken 3D cache file:"));
    }
}

bool CacheSelfHealer::claimUnstampedDir(const QString &name) const
{
    const QString dir = QDir(m_root).filePath(name);
    QStringList temporaries;
    if (!isValidComponentId(name) || !CacheSafety::holdsOnlyCacheFiles(dir, &temporaries))
        return false;
    // No writer is at work in it: a writer works only in a stamped folder, and every change
    // of the cache holds the lock the caller holds.
    QStringList removed;
    for (const QString &path : std::as_const(temporaries)) {
        if (trash(path, nullptr))
            removed.append(QFileInfo(path).fileName());
    }
    if (!stampComponentDir(dir, name))
        return false;
    const QStringList kept = QDir(dir).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    qInfo().noquote() << QStringLiteral("Claimed the cache's own folder left without its owner "
                                        "stamp: %1 (temporary files trashed: %2; it holds: %3)")
                             .arg(dir,
                                  removed.isEmpty() ? QStringLiteral("none") : removed.join(u", "),
                                  kept.join(u", "));
    return true;
}

bool CacheSelfHealer::stampComponentDir(const QString &path, const QString &id)
{
    // The folder is ours from birth: stamped before anything else goes in. Otherwise the first
    // file written into it (often the CAD answer, before the queued metadata save has run)
    // would make it a non-empty folder without owner, and every later write for the part would
    // be refused.
    QJsonObject stamp = CacheMetadataStore::stamped(QJsonObject());
    stamp.insert(QStringLiteral("lcscId"), id.toUpper());
    stamp.insert(QStringLiteral("cachedAt"), CacheMetadataStore::currentTimestamp());
    StagedCacheFile file(QDir(path).filePath(QStringLiteral("component.json")));
    if (file.stage(QJsonDocument(stamp).toJson(QJsonDocument::Indented))) {
        CommitCheckpoints::reach(QStringLiteral("cache-stamp-staged"));
        if (file.commit())
            return true;
    }
    CORVANE_LOG_WARN(Core, QStringLiteral("Failed to write metadata: {} ({})"), file.path(),
                     file.failure());
    return false;
}

QString CacheSelfHealer::metadataPath(const QString &name) const
{
    return m_root + QLatin1Char('/') + name + QStringLiteral("/component.json");
}

QString CacheSelfHealer::datasheetPath(const QString &name, const QString &format) const
{
    return m_root + QLatin1Char('/') + name + QStringLiteral("/datasheet.") +
           (format.isEmpty() ? QStringLiteral("pdf") : format);
}

qint64 CacheSelfHealer::trimToLimit(qint64 limitBytes, const QSet<QString> &kept)
{
    // A part's folder is trimmed as a unit, in the order its files grew old: its
    // "component.json" proves the folder to be the cache's own, so it goes only after every
    // other file of the folder has gone, and the emptied folder follows it. A folder that lost
    // its metadata but kept a file would count as a stranger's: never counted, trimmed or
    // cleared again, and never written to again.
    struct Folder
    {
        QString dir;
        int remaining = 0; // files other than the metadata still in the folder
    };
    struct Entry
    {
        CacheFileEntry file;
        int folder = 0;
        bool metadata = false;
    };
    QList<Folder> folders;
    QList<Entry> entries;
    qint64 total = 0;
    // The cache's own folders that lost their stamp (a kill, a failed move) are claimed again
    // first: never left for ever without an owner.
    QStringList unstamped;
    auto owned = CacheSafety::ownedComponentEntries(m_root, &unstamped);
    bool claimed = false;
    for (const QString &dir : std::as_const(unstamped))
        claimed = claimUnstampedDir(QFileInfo(dir).fileName()) || claimed;
    if (claimed)
        owned = CacheSafety::ownedComponentEntries(m_root);
    // Tests stop a trim here: the root's marker has been read, the lock is held.
    CommitCheckpoints::reach(QStringLiteral("cache-trim-listed"));
    for (const auto &owner : owned) {
        Folder folder{owner.first, 0};
        const bool keep = kept.contains(QFileInfo(owner.first).fileName().toUpper());
        QDateTime newest;
        const qsizetype first = entries.size();
        for (const QString &path : owner.second) {
            const QFileInfo info(path);
            const bool metadata = info.fileName() == QLatin1String("component.json");
            entries.append(
                {{path, info.lastModified(), info.size()}, int(folders.size()), metadata});
            total += info.size();
            if (keep) {
                entries.removeLast(); // counted, never trashed
                continue;
            }
            if (!metadata)
                ++folder.remaining;
            if (!newest.isValid() || info.lastModified() > newest)
                newest = info.lastModified();
        }
        // The metadata sorts with the newest file of its folder.
        for (qsizetype i = first; i < entries.size(); ++i) {
            if (entries[i].metadata)
                entries[i].file.modified = newest;
        }
        folders.append(folder);
    }
    if (total <= limitBytes)
        return total;

    std::stable_sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) {
        if (a.file.modified != b.file.modified)
            return a.file.modified < b.file.modified;
        return !a.metadata && b.metadata; // the metadata after the files of the same age
    });

    for (const Entry &entry : std::as_const(entries)) {
        if (total <= limitBytes)
            break;
        Folder &folder = folders[entry.folder];
        if (entry.metadata) {
            // Every other file of the folder came first; one that could not go keeps the
            // metadata with it, as does anything else the folder holds (a store batch's staged
            // files, put in place or dropped once the trim is done).
            if (folder.remaining == 0 && holdsOnlyMetadata(folder.dir) &&
                trash(entry.file.path, nullptr)) {
                total -= entry.file.size;
                if (CacheSafety::isEmptyDirectory(folder.dir))
                    trash(folder.dir, nullptr);
            }
            continue;
        }
        if (trash(entry.file.path, nullptr)) {
            total -= entry.file.size;
            --folder.remaining;
        }
    }
    return total;
}

bool CacheSelfHealer::holdsOnlyMetadata(const QString &dir)
{
    const QStringList names = QDir(dir).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::NoSort);
    return names == QStringList{QStringLiteral("component.json")};
}

bool CacheSelfHealer::trash(const QString &path, QString *error) const
{
    // Without a caller to tell, the failure goes to the log with its reason.
    if (error == nullptr)
        return CacheSafety::moveToTrashOrLog(path, m_trash);
    return CacheSafety::moveToTrash(path, error, m_trash);
}

void CacheSelfHealer::trashBroken(const QString &path, const char *warning) const
{
    // A FIFO, device or link set aside in a file's place is told to the user as well.
    CacheFileReader::noteStandingInPlace(path);
    QString error;
    if (!trash(path, &error))
        qWarning().noquote() << warning << path << error;
}

void CacheSelfHealer::trashLeftOverTempFiles(const QString &dir, const QStringList &names) const
{
    // A writer stages ".<name>_<thread>_<time>.tmp" (or a save-file "<name>.XXXXXX") and
    // renames it within moments, so one this old was left by a crash, a kill or a power cut
    // between the two steps.
    const QDateTime cutoff = QDateTime::currentDateTimeUtc().addSecs(-kLeftOverTempAgeSeconds);
    for (const QString &name : names) {
        if (!CacheSafety::isCacheTemporaryFileName(name))
            continue;
        const QFileInfo entry(QDir(dir).filePath(name));
        if (!entry.isFile() || entry.isSymLink() || entry.lastModified().toUTC() >= cutoff)
            continue;
        QString error;
        if (trash(entry.absoluteFilePath(), &error))
            qInfo().noquote() << "Removed left-over temporary cache file:"
                              << entry.absoluteFilePath();
        else
            qWarning().noquote() << "Preserved left-over temporary cache file:"
                                 << entry.absoluteFilePath() << error;
    }
}

} // namespace Corvane
