/*
 * Turns an answer object into a component record in a fixed order: the refusals for an empty
 * answer or another part come first, then the catalogue fields, the symbol, the footprint and the
 * 3D reference. The record is built in a local and copied into the result at the very end, so an
 * early return carries only the part number and an error text. Symbol and footprint are required;
 * thumbnail, datasheet and 3D model may be absent without failing the parse.
 */
#include "services/component/CadDataParser.h"

#include "core/i18n/RetranslatableText.h"
#include "core/i18n/WriterMessages.h"
#include "core/network/UrlPolicy.h"
#include "import/EasyedaImporter.h"
#include "services/cache/CacheValidators.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>

namespace Corvane {

CadParseResult CadDataParser(const QString &componentId, const QJsonObject &json)
{
    CadParseResult parsed;
    parsed.componentId = componentId;

    // Accepts an envelope or a bare result. When "result" is there but is no object, toObject()
    // gives an empty one, which is refused just below.
    const QJsonObject result = json.contains(QLatin1String("result"))
                                   ? json.value(QLatin1String("result")).toObject()
                                   : json;
    if (result.isEmpty()) {
        parsed.errorMessage =
            CacheMessages::text(QT_TRANSLATE_NOOP("CacheMessages", "CAD 数据为空"));
        return parsed;
    }
    // An answer that names another part is that part's: never converted under this number.
    const QString otherPart = otherPartNumber(result, componentId);
    if (!otherPart.isEmpty()) {
        // The lambda holds its own copies of both numbers, so the text can be made again after
        // this call has returned.
        parsed.errorMessage =
            RetranslatableText::made([requested = componentId.toUpper(), otherPart] {
                return QCoreApplication::translate("CadDataParser",
                                                   "请求的是 %1，EasyEDA 返回的却是 %2 的数据")
                    .arg(requested, otherPart);
            });
        return parsed;
    }

    ComponentData data;
    data.lcscId = componentId;
    // A missing key, or a value that is not a string, reads as an empty string here, so these
    // fields never fail the parse.
    data.name = result.value(QLatin1String("title")).toString();
    data.package = result.value(QLatin1String("package")).toString();
    data.manufacturer = result.value(QLatin1String("manufacturer")).toString();
    data.datasheet = result.value(QLatin1String("datasheet")).toString();

    const QSharedPointer<SymbolData> symbol =
        EasyedaImporter::importSymbolData(result, componentId);
    if (!symbol) {
        parsed.errorMessage = CacheMessages::text(
            QT_TRANSLATE_NOOP("CacheMessages", "无法从 EasyEDA JSON 中解析符号数据"));
        return parsed;
    }
    data.symbolData = symbol;
    if (!symbol->info.thumb.isEmpty()) {
        const QString thumb = normalizeAssetUrl(symbol->info.thumb);
        if (!thumb.isEmpty())
            data.previewImages = QStringList{thumb};
    }
    // The answer's own datasheet wins; the symbol's address fills in only when that one is empty.
    if (data.datasheet.isEmpty() && !symbol->info.datasheet.isEmpty())
        data.datasheet = normalizeAssetUrl(symbol->info.datasheet);

    const QSharedPointer<FootprintData> footprint = EasyedaImporter::importFootprintData(result);
    if (!footprint) {
        parsed.errorMessage = CacheMessages::text(QT_TRANSLATE_NOOP(
            "CacheMessages", "无法从 EasyEDA JSON 中解析封装数据（库可能已损坏）"));
        return parsed;
    }
    data.footprintData = footprint;

    const Model3DData reference = footprint->model3D();
    // The uuid comes from the answer as a whole, while name, translation and rotation come from
    // the footprint. value(0) of an empty list is an empty string, which leaves the record without
    // a model.
    const QString uuid = EasyedaImporter::answerModelUuids(result).value(0);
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
