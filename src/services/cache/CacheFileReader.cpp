#include "services/cache/CacheFileReader.h"

#include "core/i18n/RetranslatableText.h"
#include "core/logging/Logger.h"
#include "core/network/NetworkRequestProfile.h"
#include "export/core/ExportMessageText.h"
#include "services/cache/ModelDigestIndex.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QMutex>
#include <QMutexLocker>

#include <utility>

#include <sys/stat.h>

namespace Corvane {

namespace {

// What stands where a cache file goes, as the user is told (a source text of the catalogue).
const char *standingKind(const QString &path)
{
    struct stat status = {};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return nullptr;
    if (S_ISFIFO(status.st_mode))
        return QT_TRANSLATE_NOOP("CacheFileReader", "一个 FIFO（命名管道）");
    if (S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode))
        return QT_TRANSLATE_NOOP("CacheFileReader", "一个设备文件");
    if (S_ISDIR(status.st_mode))
        return QT_TRANSLATE_NOOP("CacheFileReader", "一个文件夹");
    if (S_ISSOCK(status.st_mode))
        return QT_TRANSLATE_NOOP("CacheFileReader", "一个套接字");
    if (S_ISLNK(status.st_mode))
        return QT_TRANSLATE_NOOP("CacheFileReader", "一个符号链接");
    return nullptr;
}

const char kRefusalNotice[] = QT_TRANSLATE_NOOP(
    "CacheFileReader", "缓存文件 %1 的位置上是%2，不是普通文件，没有读取它；数据改从网络获取");
const char kRefusedFolderNotice[] =
    QT_TRANSLATE_NOOP("CacheFileReader", "元件 %1 的缓存文件夹 %2 中有不是缓存写入的内容，"
                                         "该元件无法存入缓存：请移走或删除这个文件夹");
// The same folder found by a read: the part is not read from it either.
const char kRefusedReadFolderNotice[] = QT_TRANSLATE_NOOP(
    "CacheFileReader", "元件 %1 的缓存文件夹 %2 中有不是缓存写入的内容，该元件没有从缓存读取，"
                       "也无法存入缓存：请移走或删除这个文件夹");

// A part's failure with its refused folder said after it.
const char kFailureAndRefusedFolder[] = QT_TRANSLATE_NOOP("CacheFileReader", "%1。%2");

// The files of a part the cache holds for the network's answers: its record and CAD answer, its
// previews, its datasheet and 3D models. What the cache writes for its own bookkeeping is not
// fetched again, and not told.
bool isFetchedFile(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    const QString suffix = QFileInfo(name).suffix().toLower();
    return name == QLatin1String("component.json") || name == QLatin1String("cad_data.json") ||
           name.startsWith(QLatin1String("preview_")) ||
           name.startsWith(QLatin1String("datasheet")) || suffix == QLatin1String("obj") ||
           suffix == QLatin1String("step") || suffix == QLatin1String("wrl");
}

// A refused path not yet told: what stood there (a file's place), or the part whose folder it
// is (a refused folder) and whether a read found it.
struct Refusal
{
    QString path;
    const char *kind = nullptr;
    QString part;
    bool read = false;
};

// The refused paths not yet told, in the order they were found.
struct Refusals
{
    QMutex mutex;
    QList<Refusal> found;
};

Refusals &refusals()
{
    static Refusals kept;
    return kept;
}

void keep(const Refusal &refusal)
{
    Refusals &kept = refusals();
    QMutexLocker locker(&kept.mutex);
    if (kept.found.size() >= CacheFileReader::kKeptRefusals)
        return;
    for (const Refusal &known : std::as_const(kept.found)) {
        if (known.path == refusal.path)
            return;
    }
    kept.found.append(refusal);
}

void keepRefusal(const QString &path)
{
    if (!isFetchedFile(path))
        return;
    const char *kind = standingKind(path);
    if (kind == nullptr)
        return;
    keep({path, kind, QString()});
}

qint64 downloadBound(ResourceType type)
{
    return NetworkRequestProfile::forType(type).maxResponseBytes;
}

RegularFileRead logged(const QString &path, RegularFileRead read)
{
    if (!read.ok() && read.outcome != RegularFileRead::Outcome::Missing)
        CORVANE_LOG_WARN(Core, QStringLiteral("Refused to read the cache file {}: {}"), path,
                         read.reason);
    if (read.outcome == RegularFileRead::Outcome::NotRegularFile)
        keepRefusal(path);
    return read;
}

} // namespace

qint64 CacheFileReader::boundOf(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    const QString suffix = QFileInfo(name).suffix().toLower();
    if (name == ModelDigestIndex::sharedFileName())
        return kSharedDigestRecordBytes;
    if (ModelDigestIndex::isRecordFileName(name))
        return kRecordBytes;
    if (name == QLatin1String("cad_data.json") || name == QLatin1String("symbol.json") ||
        name == QLatin1String("footprint.json"))
        return downloadBound(ResourceType::CadData);
    if (name.startsWith(QLatin1String("preview_")))
        return downloadBound(ResourceType::PreviewImage);
    if (name.startsWith(QLatin1String("datasheet")))
        return downloadBound(ResourceType::Datasheet);
    if (suffix == QLatin1String("obj"))
        return downloadBound(ResourceType::Model3DObj);
    if (suffix == QLatin1String("step"))
        return downloadBound(ResourceType::Model3DStep);
    // Written by the cache from a downloaded OBJ model: a text of the same geometry.
    if (suffix == QLatin1String("wrl"))
        return 2 * downloadBound(ResourceType::Model3DObj);
    // "component.json", the ownership markers, and whatever else the cache writes itself.
    return kRecordBytes;
}

RegularFileRead CacheFileReader::read(const QString &path)
{
    return logged(path, RegularFileRead::whole(path, boundOf(path)));
}

bool CacheFileReader::readWhole(const QString &path, QByteArray *bytes)
{
    RegularFileRead file = read(path);
    if (!file.ok())
        return false;
    *bytes = std::move(file.bytes);
    return true;
}

void CacheFileReader::noteStandingInPlace(const QString &path)
{
    keepRefusal(path);
}

void CacheFileReader::noteRefusedFolder(const QString &folder, const QString &id)
{
    keep({folder, nullptr, id, false});
}

void CacheFileReader::noteRefusedReadFolder(const QString &folder, const QString &id)
{
    keep({folder, nullptr, id, true});
}

QStringList CacheFileReader::takeRefusalNotices()
{
    QList<Refusal> found;
    {
        Refusals &kept = refusals();
        QMutexLocker locker(&kept.mutex);
        found.swap(kept.found);
    }
    QStringList notices;
    // Each said again in the language of the moment where it is shown.
    for (const Refusal &refusal : std::as_const(found)) {
        if (!refusal.part.isEmpty()) {
            notices << RetranslatableText::made([refusal] {
                return QCoreApplication::translate("CacheFileReader", refusal.read
                                                                          ? kRefusedReadFolderNotice
                                                                          : kRefusedFolderNotice)
                    .arg(refusal.part, QDir::toNativeSeparators(refusal.path));
            });
            continue;
        }
        notices << RetranslatableText::made([refusal] {
            return QCoreApplication::translate("CacheFileReader", kRefusalNotice)
                .arg(QDir::toNativeSeparators(refusal.path),
                     QCoreApplication::translate("CacheFileReader", refusal.kind));
        });
    }
    return notices;
}

QString CacheFileReader::withRefusedReadFolder(const QString &failure, const QString &folder,
                                               const QString &id)
{
    return RetranslatableText::made([failure, folder, id] {
        return QCoreApplication::translate("CacheFileReader", kFailureAndRefusedFolder)
            .arg(exportMessageText(failure),
                 QCoreApplication::translate("CacheFileReader", kRefusedReadFolderNotice)
                     .arg(id, QDir::toNativeSeparators(folder)));
    });
}

RegularFileRead CacheFileReader::readEnds(const QString &path, qint64 count)
{
    return logged(path, RegularFileRead::ends(path, boundOf(path), count));
}

} // namespace Corvane
