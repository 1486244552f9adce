#include "services/export/Model3DFolder.h"

#include "export/core/Exporter3DModel.h"
#include "export/core/FootprintIrBuilder.h"
#include "export/core/TargetFormat.h"
#include "export/kicad/KicadFormat.h"
#include "model/FootprintData.h"
#include "services/cache/ComponentCacheService.h"
#include "services/export/ExportPaths.h"
#include "utils/FileUtils.h"
#include "utils/FolderListing.h"
#include "utils/RegularFileRead.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <algorithm>
#include <utility>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace Corvane {

namespace {

// The most of a manifest or model file read: far more than any library's.
constexpr qint64 kLargestFolderFileBytes = qint64(1) << 30;

// The content of a file of the model folder; empty when it cannot be read, or is no regular file
// (a FIFO there is refused without a wait).
QByteArray modelFolderFileBytes(const QString &path)
{
    RegularFileRead file =
        RegularFileRead::whole(path, kLargestFolderFileBytes, RegularFileRead::Links::Follow);
    if (!file.ok() && file.outcome != RegularFileRead::Outcome::Missing)
        qWarning().noquote() << "Model3DFolder:" << path << "is not read:" << file.reason;
    return file.bytes;
}

// The content of a file at a path as the system names it; empty when it cannot be read.
QByteArray footprintFileBytes(const QByteArray &path)
{
    QByteArray bytes;
#ifdef Q_OS_UNIX
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    struct stat info;
    QFile file;
    if (fd >= 0 && ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
        file.open(fd, QIODevice::ReadOnly))
        bytes = file.readAll();
    file.close();
    if (fd >= 0)
        ::close(fd);
#else
    bytes = modelFolderFileBytes(QFile::decodeName(path));
#endif
    return bytes;
}

// The footprint files (".kicad_mod", a link to one included, hidden ones aside) of a KiCad
// library folder, every one whatever bytes its name holds, in the order of their names' bytes.
QList<QByteArray> footprintFilesIn(const QString &folder)
{
    QList<FolderListing::Entry> entries;
    FolderListing::listSorted(QFile::encodeName(folder), &entries);
    QList<QByteArray> names;
    for (const FolderListing::Entry &entry : std::as_const(entries)) {
        if (entry.name.endsWith(".kicad_mod") && !entry.name.startsWith('.') &&
            entry.kind != FolderListing::Kind::Folder)
            names.append(entry.name);
    }
    return names;
}

const QString &footprintOwnerPrefix()
{
    static const QString prefix = QStringLiteral("footprint:");
    return prefix;
}

// Owners and models of a file are few: a list that takes each once.
void addOnce(QStringList &list, const QString &value)
{
    if (!list.contains(value))
        list.append(value);
}

} // namespace

Model3DData Model3DFolder::partModel(const ComponentData &data)
{
    if (data.model3DData && !data.model3DData->uuid.isEmpty())
        return *data.model3DData;
    if (data.footprintData && !data.footprintData->model3D().uuid.isEmpty())
        return data.footprintData->model3D();
    return data.model3DData ? *data.model3DData : Model3DData();
}

Model3DFolder Model3DFolder::read(const ExportOptions &options,
                                  const QHash<QString, QStringList> &footprintOwners)
{
    Model3DFolder folder;
    const QString libraryName = resolveLibraryName(options);
    folder.m_folderName = libraryName + QStringLiteral(".3dmodels");
    folder.m_path = resolveOutputDirectory(options) + QDir::separator() + folder.m_folderName;
    folder.m_wrl = (options.exportModel3DFormat & 1) != 0;
    folder.m_step = (options.exportModel3DFormat & 2) != 0;
    const QDir dir(folder.m_path);
    const QStringList files =
        dir.entryList({QStringLiteral("*.wrl"), QStringLiteral("*.step")}, QDir::Files);
    if (files.isEmpty())
        return folder;
    folder.m_files = QSet<QString>(files.cbegin(), files.cend());

    // The manifest of the last run that wrote the folder.
    const QJsonObject manifest =
        QJsonDocument::fromJson(modelFolderFileBytes(dir.filePath(QStringLiteral("manifest.json"))))
            .object();
    for (const QJsonValue value : manifest.value(QStringLiteral("components")).toArray()) {
        const QJsonObject entry = value.toObject();
        const QString owner = entry.value(QStringLiteral("componentId")).toString().toUpper();
        const QString uuid = entry.value(QStringLiteral("model"))
                                 .toObject()
                                 .value(QStringLiteral("uuid"))
                                 .toString();
        const QJsonObject named = entry.value(QStringLiteral("files")).toObject();
        for (auto it = named.constBegin(); it != named.constEnd(); ++it) {
            const QString file = it.value().toString();
            if (file.isEmpty() || file.contains(QLatin1Char('/')) ||
                file.contains(QLatin1Char('\\')))
                continue;
            if (!owner.isEmpty())
                addOnce(folder.m_owners[file], owner);
            if (!uuid.isEmpty())
                addOnce(folder.m_uuids[file], uuid);
        }
    }

    // A KiCad library's footprints, and the parts whose symbols link to them: read when needed.
    if (options.targetFormat != int(TargetFormat::KiCad))
        return folder;
    folder.m_footprintPath = resolveOutputDirectory(options) + QDir::separator() + libraryName +
                             QStringLiteral(".pretty");
    folder.m_footprintOwners = footprintOwners;
    folder.m_links = std::make_shared<FootprintLinks>();
    return folder;
}

QHash<QString, QStringList> Model3DFolder::footprintLinkOwners() const
{
    if (!m_links)
        return {};
    QMutexLocker locker(&m_links->mutex);
    if (m_links->read)
        return m_links->owners;
    m_links->read = true;
    // A footprint whose name is not text owns what it links as much as any other.
    const QByteArray pretty = QFile::encodeName(m_footprintPath);
    const QList<QByteArray> footprints = footprintFilesIn(m_footprintPath);
    qInfo().noquote() << QStringLiteral("Model3DFolder: reading the %1 footprints of %2 for the "
                                        "owners of their model files")
                             .arg(footprints.size())
                             .arg(QDir::toNativeSeparators(m_footprintPath));
    for (const QByteArray &fileName : footprints) {
        const QString document =
            QString::fromUtf8(footprintFileBytes(FolderListing::join(pretty, fileName)));
        // A name that is not text is no part's footprint name: the user's footprint owns it.
        const QString key = FolderListing::isTextName(fileName)
                                ? KicadFormat::footprintNameKey(
                                      QFileInfo(QString::fromUtf8(fileName)).completeBaseName())
                                : FolderListing::readableName(fileName);
        QStringList owners = m_footprintOwners.value(key);
        if (owners.isEmpty())
            owners.append(footprintOwnerPrefix() + key);
        for (const QString &file : linkedFiles(document)) {
            for (const QString &owner : std::as_const(owners))
                addOnce(m_links->owners[file], owner);
        }
    }
    return m_links->owners;
}

QStringList Model3DFolder::linkedFiles(const QString &footprintDocument) const
{
    QStringList files;
    static const QRegularExpression model(QStringLiteral("\\(model\\s+\"((?:[^\"\\\\]|\\\\.)*)\""));
    for (auto it = model.globalMatch(footprintDocument); it.hasNext();) {
        const QString path = QDir::fromNativeSeparators(it.next().captured(1));
        const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
        const QString folder = path.left(std::max<qsizetype>(slash, 0));
        if (slash < 0 ||
            !(folder == m_folderName || folder.endsWith(QLatin1Char('/') + m_folderName)))
            continue;
        files.append(path.mid(slash + 1));
    }
    return files;
}

QStringList Model3DFolder::shownFiles(const QString &footprintDocument) const
{
    QStringList present = linkedFiles(footprintDocument);
    present.removeIf([this](const QString &file) { return !m_files.contains(file); });
    QStringList wanted = present;
    wanted.removeIf([this](const QString &file) {
        return !(m_wrl && file.endsWith(QLatin1String(".wrl"))) &&
               !(m_step && file.endsWith(QLatin1String(".step")));
    });
    return wanted.isEmpty() ? present : wanted;
}

bool Model3DFolder::holdsStem(const QString &stem) const
{
    return (m_wrl && m_files.contains(stem + QStringLiteral(".wrl"))) ||
           (m_step && m_files.contains(stem + QStringLiteral(".step")));
}

bool Model3DFolder::holdsModel(const QString &fileName,
                               const QSharedPointer<ComponentData> &data) const
{
    if (!data || !m_files.contains(fileName))
        return false;
    const Model3DData model = partModel(*data);
    if (model.uuid.isEmpty())
        return false;
    if (m_uuids.value(fileName).contains(model.uuid))
        return true;
    if (!Model3DData::isValidUuid(model.uuid))
        return false;
    // The bytes this program writes for the model, where the run or the cache has them.
    const QByteArray present = modelFolderFileBytes(m_path + QDir::separator() + fileName);
    if (present.isEmpty())
        return false;
    ComponentCacheService *cache = ComponentCacheService::instance();
    if (fileName.endsWith(QLatin1String(".step"))) {
        QByteArray step = model.step;
        if (step.isEmpty())
            step = cache->loadModel3D(model.uuid, QStringLiteral("step"));
        return !step.isEmpty() && step == present;
    }
    QByteArray obj = data->model3DObjData;
    if (obj.isEmpty())
        obj = cache->loadModel3D(model.uuid, QStringLiteral("obj"));
    if (!obj.isEmpty() && Exporter3DModel::isValidObjData(obj)) {
        Model3DData source = model;
        source.raw_obj = QString::fromUtf8(obj);
        return Exporter3DModel::generateWrlContent(buildModel3DIr(source), obj).toUtf8() == present;
    }
    const QByteArray wrl = cache->loadModel3D(model.uuid, QStringLiteral("wrl"));
    return !wrl.isEmpty() && wrl == present;
}

QStringList Model3DFolder::filesOfNoPart(const QString &stem,
                                         const QSharedPointer<ComponentData> &data) const
{
    QStringList files;
    for (const auto &[wanted, suffix] :
         {std::pair{m_wrl, QStringLiteral(".wrl")}, std::pair{m_step, QStringLiteral(".step")}}) {
        const QString file = stem + suffix;
        if (!wanted || !m_files.contains(file) || !m_owners.value(file).isEmpty() ||
            holdsModel(file, data) || !footprintLinkOwners().value(file).isEmpty())
            continue;
        files << file;
    }
    return files;
}

bool Model3DFolder::keepsStem(const QString &stem, const QString &componentId,
                              const QSharedPointer<ComponentData> &data) const
{
    QStringList present;
    if (m_wrl && m_files.contains(stem + QStringLiteral(".wrl")))
        present << stem + QStringLiteral(".wrl");
    if (m_step && m_files.contains(stem + QStringLiteral(".step")))
        present << stem + QStringLiteral(".step");
    if (present.isEmpty())
        return false;
    // The same model is shared.
    if (std::all_of(present.cbegin(), present.cend(),
                    [&](const QString &file) { return holdsModel(file, data); }))
        return false;
    // The part's own footprint as imported stands for the part where no symbol names it.
    const QString ownFootprint =
        data && data->footprintData
            ? footprintOwnerPrefix() + KicadFormat::footprintNameKey(data->footprintData->info.name)
            : QString();
    // A file of no known part is the part's to replace (or, without overwriting, to use) as
    // any file of its name is.
    const QString self = componentId.toUpper();
    const auto another = [&](const QStringList &owners) {
        return std::any_of(owners.cbegin(), owners.cend(), [&](const QString &owner) {
            return owner != self && owner != ownFootprint;
        });
    };
    // The manifest first: the footprints are read only where it names no other part.
    for (const QString &file : std::as_const(present)) {
        if (another(m_owners.value(file)))
            return true;
    }
    const QHash<QString, QStringList> linked = footprintLinkOwners();
    return std::any_of(present.cbegin(), present.cend(),
                       [&](const QString &file) { return another(linked.value(file)); });
}

} // namespace Corvane
