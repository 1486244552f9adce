#include "services/cache/CacheFileReader.h"

#include "core/logging/Logger.h"
#include "core/network/NetworkRequestProfile.h"
#include "services/cache/ModelDigestIndex.h"

#include <QFileInfo>

namespace Corvane {

namespace {

qint64 downloadBound(ResourceType type)
{
    return NetworkRequestProfile::forType(type).maxResponseBytes;
}

RegularFileRead logged(const QString &path, RegularFileRead read)
{
    if (!read.ok() && read.outcome != RegularFileRead::Outcome::Missing)
        CORVANE_LOG_WARN(Core, QStringLiteral("Refused to read the cache file {}: {}"), path,
                         read.reason);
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

RegularFileRead CacheFileReader::readEnds(const QString &path, qint64 count)
{
    return logged(path, RegularFileRead::ends(path, boundOf(path), count));
}

} // namespace Corvane
