#include "services/component/CadDataParser.h"

#include "core/network/UrlPolicy.h"
#include "import/EasyedaImporter.h"
#include "services/cache/CacheValidators.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>

namespace Corvane {

namespace {

// The uuid of the first "outline3D" SVGNODE shape of the answer, or empty.
QString outline3DUuid(const QJsonObject &result)
{
    const QJsonArray shapes =
        result.value(QLatin1String("dataStr")).toObject().value(QLatin1String("shape")).toArray();
    for (const QJsonValue &entry : shapes) {
        const QString shape = entry.toString();
        if (!shape.startsWith(QLatin1String("SVGNODE~")))
            continue;
        const int tilde = int(shape.indexOf(QLatin1Char('~')));
        const QJsonObject node = QJsonDocument::fromJson(shape.mid(tilde + 1).toUtf8()).object();
        const QJsonObject attrs = node.value(QLatin1String("attrs")).toObject();
        if (attrs.value(QLatin1String("c_etype")).toString() != QLatin1String("outline3D"))
            continue;
        const QString uuid = attrs.value(QLatin1String("uuid")).toString();
        if (!uuid.isEmpty())
            return uuid;
    }
    return QString();
}

// The first candidate that is a usable model uuid.
QString firstSafeUuid(const QStringList &candidates)
{
    for (const QString &candidate : candidates) {
        if (!candidate.isEmpty() && Model3DData::isValidUuid(candidate))
            return candidate;
    }
    return QString();
}

} // namespace

CadParseResult CadDataParser(const QString &componentId, const QJsonObject &json)
{
    CadParseResult parsed;
    parsed.componentId = componentId;

    const QJsonObject result = json.contains(QLatin1String("result"))
                                   ? json.value(QLatin1String("result")).toObject()
                                   : json;
    if (result.isEmpty()) {
        parsed.errorMessage = QStringLiteral("Empty CAD data");
        return parsed;
    }
    // An answer that names another part is that part's: never converted under this number.
    const QString otherPart = otherPartNumber(result, componentId);
    if (!otherPart.isEmpty()) {
        parsed.errorMessage = QCoreApplication::translate(
                                  "CadDataParser", "请求的是 %1，EasyEDA 返回的却是 %2 的数据")
                                  .arg(componentId.toUpper(), otherPart);
        return parsed;
    }

    ComponentData data;
    data.lcscId = componentId;
    data.name = result.value(QLatin1String("title")).toString();
    data.package = result.value(QLatin1String("package")).toString();
    data.manufacturer = result.value(QLatin1String("manufacturer")).toString();
    data.datasheet = result.value(QLatin1String("datasheet")).toString();

    const QSharedPointer<SymbolData> symbol = EasyedaImporter::importSymbolData(result);
    if (!symbol) {
        parsed.errorMessage = QStringLiteral("Failed to parse Symbol data from EasyEDA JSON");
        return parsed;
    }
    data.symbolData = symbol;
    if (!symbol->info.thumb.isEmpty()) {
        const QString thumb = normalizeAssetUrl(symbol->info.thumb);
        if (!thumb.isEmpty())
            data.previewImages = QStringList{thumb};
    }
    if (data.datasheet.isEmpty() && !symbol->info.datasheet.isEmpty())
        data.datasheet = normalizeAssetUrl(symbol->info.datasheet);

    const QSharedPointer<FootprintData> footprint = EasyedaImporter::importFootprintData(result);
    if (!footprint) {
        parsed.errorMessage = QStringLiteral(
            "Failed to parse Footprint data from EasyEDA JSON (Library might be corrupted)");
        return parsed;
    }
    data.footprintData = footprint;

    const Model3DData reference = footprint->model3D();
    const QString headUuid = result.value(QLatin1String("dataStr"))
                                 .toObject()
                                 .value(QLatin1String("head"))
                                 .toObject()
                                 .value(QLatin1String("uuid_3d"))
                                 .toString();
    const QString uuid = firstSafeUuid({headUuid, reference.uuid, outline3DUuid(result)});
    if (!uuid.isEmpty()) {
        auto model = QSharedPointer<Model3DData>::create();
        model->uuid = uuid;
        model->name = reference.name;
        model->translation = reference.translation;
        model->rotation = reference.rotation;
        data.model3DData = model;
    }

    parsed.cadData = result;
    parsed.data = data;
    parsed.success = true;
    return parsed;
}

} // namespace Corvane
