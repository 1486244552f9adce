/*
 * Checks footprint models against the limits of the .PcbLib format before they are written, and
 * refuses the first problem found through the writer's fail with a translated message. A library
 * check starts with the footprint count and output path, then takes the footprints one after
 * another, sharing one set of names so that duplicates show up across the library. Within a
 * footprint, its own fields come first, then the primitives, and last the 3D models, the bodies
 * and the extended records. That tail order matters, because the model check collects the keys
 * that the body check looks up. Values are only tested here, not corrected.
 */
#include "export/altium/AltiumPcbLibValidation.h"

#include "core/i18n/WriterMessages.h"
#include "export/altium/AltiumPcbLibWriter.h"
#include "export/altium/AltiumPcbRecords.h"

#include <QRegularExpression>
#include <QSet>

#include <cmath>

namespace Corvane {

namespace {

// A block header keeps 24 bits of payload length.
constexpr qint64 kMaxBlockPayload = 0xFFFFFF;

// The bar separates parameters in the text records, so a bar inside a value would split it in two.
bool hasSeparatorOrNul(const QString &text)
{
    return text.contains(u'|') || text.contains(QChar(0));
}

bool hasLineBreak(const QString &text)
{
    return text.contains(u'\r') || text.contains(u'\n');
}

// Layer 0, which altiumLayerFromIr gives for IR layers without an Altium counterpart, falls
// outside the range. This is where such elements are refused.
bool validLayer(quint8 layer)
{
    return layer >= 1 && layer <= 74;
}

// A refusal of the catalogue (context AltiumMessages) that names the footprint as %1.
QString withName(const char *pattern, const QString &name)
{
    return AltiumMessages::text(pattern).arg(name);
}

// Tests one pad on its own. Duplicate pad names within a footprint are not looked for, so several
// pads may share a number.
bool validatePad(AltiumPcbLibWriter &w, const QString &name, const AltiumPcbPad &pad)
{
    // size() counts UTF-16 units, not bytes. The two agree for text that passes the Latin-1 check
    // just below, where each character takes one byte: 255 characters pass, 256 do not.
    if (pad.name.size() > 255)
        return w.fail(
            withName(QT_TRANSLATE_NOOP("AltiumMessages",
                                       "Altium PcbLib 封装 %1 的焊盘编号超过 255 字节，已拒绝写入"),
                     name));
    if (!isLatin1Encodable(pad.name))
        return w.fail(withName(
            QT_TRANSLATE_NOOP("AltiumMessages",
                              "Altium PcbLib 封装 %1 的焊盘编号包含无法编码的字符，已拒绝写入"),
            name));
    // The layer is tested for surface-mount pads only; a through-hole pad gets past this line
    // whatever its layer number.
    if (pad.surfaceMount && !validLayer(pad.layer))
        return w.fail(
            withName(QT_TRANSLATE_NOOP("AltiumMessages",
                                       "Altium PcbLib 封装 %1 包含无效焊盘层号，已拒绝写入"),
                     name));
    const auto validShape = [](quint8 s) { return s == 1 || s == 2 || s == 3 || s == 9; };
    if (!validShape(pad.topShape) || !validShape(pad.midShape) || !validShape(pad.bottomShape))
        return w.fail(
            withName(QT_TRANSLATE_NOOP("AltiumMessages",
                                       "Altium PcbLib 封装 %1 包含无效焊盘形状，已拒绝写入"),
                     name));
    // All three size pairs must be positive even on a surface-mount pad, so code that builds pads
    // has to fill the middle and bottom sizes too.
    if (pad.topXSize <= 0 || pad.topYSize <= 0 || pad.midXSize <= 0 || pad.midYSize <= 0 ||
        pad.bottomXSize <= 0 || pad.bottomYSize <= 0)
        return w.fail(
            withName(QT_TRANSLATE_NOOP("AltiumMessages",
                                       "Altium PcbLib 封装 %1 包含非正焊盘尺寸，已拒绝写入"),
                     name));
    // A surface-mount pad may keep a hole size of 0; only a through-hole pad needs a real hole.
    if (!pad.surfaceMount && pad.holeSize <= 0)
        return w.fail(
            withName(QT_TRANSLATE_NOOP("AltiumMessages",
                                       "Altium PcbLib 封装 %1 包含非正通孔尺寸，已拒绝写入"),
                     name));
    // The bounds are inclusive: a corner radius of 100 percent passes and 101 is refused. auxShort
    // is not a range but a choice of two values, so 3 is refused although it lies between them.
    if (pad.cornerRadiusPercent > 100 || pad.auxByte1 > 3 || pad.auxByte2 > 2 ||
        (pad.auxShort != 2 && pad.auxShort != 4) || pad.auxByte3 > 2 || pad.holeShape > 2)
        return w.fail(
            withName(QT_TRANSLATE_NOOP("AltiumMessages",
                                       "Altium PcbLib 封装 %1 包含无效焊盘扩展属性，已拒绝写入"),
                     name));
    // Hole shape 2 is the slot, the one shape that needs a length. With shape 0 or 1, slotLength
    // may stay 0.
    if (pad.holeShape == 2 && pad.slotLength <= 0)
        return w.fail(withName(
            QT_TRANSLATE_NOOP("AltiumMessages", "Altium PcbLib 封装 %1 的槽孔长度非正，已拒绝写入"),
            name));
    return true;
}

// Tests the embedded models and fills keys with one normalized key per model. The caller passes in
// an empty set and hands the filled one to validateBodies.
bool validateModels(AltiumPcbLibWriter &w, const AltiumPcbComponent &c, QSet<QString> &keys)
{
    const QString &name = c.name;
    for (const AltiumPcbEmbeddedModel &model : c.embeddedModels) {
        // The name must have visible content even when an id is present, which also means that the
        // fallback key further down cannot be empty.
        if (model.name.trimmed().isEmpty())
            return w.fail(
                withName(QT_TRANSLATE_NOOP("AltiumMessages",
                                           "Altium PcbLib 封装 %1 的 3D 模型名称为空，已拒绝写入"),
                         name));
        if (hasSeparatorOrNul(model.name) || hasLineBreak(model.name) ||
            hasSeparatorOrNul(model.id) || hasLineBreak(model.id))
            return w.fail(withName(
                QT_TRANSLATE_NOOP(
                    "AltiumMessages",
                    "Altium PcbLib 封装 %1 的 3D 模型元数据包含参数分隔符、换行或 NUL，已拒绝写入"),
                name));
        if (!isLatin1Encodable(model.name))
            return w.fail(
                withName(QT_TRANSLATE_NOOP(
                             "AltiumMessages",
                             "Altium PcbLib 封装 %1 的 3D 模型名称包含无法编码的字符，已拒绝写入"),
                         name));
        if (model.stepData.isEmpty())
            return w.fail(
                withName(QT_TRANSLATE_NOOP("AltiumMessages",
                                           "Altium PcbLib 封装 %1 的 3D 模型数据为空，已拒绝写入"),
                         name));
        // An id is optional. Without one the model is known by its name.
        if (!model.id.isEmpty() && !isLatin1Encodable(model.id))
            return w.fail(
                withName(QT_TRANSLATE_NOOP(
                             "AltiumMessages",
                             "Altium PcbLib 封装 %1 的 3D 模型 ID 包含无法编码的字符，已拒绝写入"),
                         name));
        // Ids and names share one key space. A model without an id, named "Body.step", gets the
        // key "body.step" and would clash with another model whose id is "BODY.STEP".
        const QString key = normalizePcbModelKey(model.id.isEmpty() ? model.name : model.id);
        // Reached by an id made only of white space: it is not empty as given, but trimming leaves
        // nothing to look up.
        if (!model.id.isEmpty() && key.isEmpty())
            return w.fail(withName(
                QT_TRANSLATE_NOOP("AltiumMessages",
                                  "Altium PcbLib 封装 %1 的 3D 模型 ID 规范化后为空，已拒绝写入"),
                name));
        // Two models under one key would leave a body's modelId pointing at both.
        if (keys.contains(key))
            return w.fail(
                withName(QT_TRANSLATE_NOOP("AltiumMessages",
                                           "Altium PcbLib 封装 %1 的 3D 模型 ID 重复，已拒绝写入"),
                         name));
        keys.insert(key);
    }
    return true;
}

// Tests the 3D bodies against the keys gathered by validateModels, which must have run first for
// the same component.
bool validateBodies(AltiumPcbLibWriter &w, const AltiumPcbComponent &c, const QSet<QString> &keys)
{
    const QString &name = c.name;
    // Static, so the pattern is compiled once and reused for later calls.
    static const QRegularExpression mechanical(QStringLiteral("^MECHANICAL(\\d+)"));
    for (const AltiumPcbComponentBody &body : c.bodies) {
        if (!checkPcbTextField(
                w, name, body.v7Layer,
                AltiumMessages::text(QT_TRANSLATE_NOOP("AltiumMessages", "3D 元件体层名称"))) ||
            !checkPcbTextField(
                w, name, body.name,
                AltiumMessages::text(QT_TRANSLATE_NOOP("AltiumMessages", "3D 元件体名称"))) ||
            !checkPcbTextField(
                w, name, body.modelId,
                AltiumMessages::text(QT_TRANSLATE_NOOP("AltiumMessages", "3D 元件体模型 ID"))) ||
            !checkPcbTextField(
                w, name, body.modelName,
                AltiumMessages::text(QT_TRANSLATE_NOOP("AltiumMessages", "3D 元件体模型名称"))) ||
            !checkPcbTextField(
                w, name, body.modelSource,
                AltiumMessages::text(QT_TRANSLATE_NOOP("AltiumMessages", "3D 元件体模型来源"))))
            return false;
        // Trimming and upper-casing come first, so " Mechanical13 " gives 13. Text that does not
        // match gives 0, as does a number too large for int, and the range test below refuses
        // both.
        const QRegularExpressionMatch match = mechanical.match(body.v7Layer.trimmed().toUpper());
        const int k = match.hasMatch() ? match.captured(1).toInt() : 0;
        if (k < 1 || k > 16)
            return w.fail(withName(
                QT_TRANSLATE_NOOP("AltiumMessages",
                                  "Altium PcbLib 封装 %1 包含无效 3D 元件体层名，已拒绝写入"),
                name));
        if (body.kind < 0 || body.kind > 2)
            return w.fail(withName(
                QT_TRANSLATE_NOOP("AltiumMessages",
                                  "Altium PcbLib 封装 %1 包含无效 3D 元件体类型，已拒绝写入"),
                name));
        // The range test covers finite values only, with 0 and 1 both allowed; a NaN or infinite
        // opacity is not refused at this point.
        if (std::isfinite(body.opacity) && (body.opacity < 0.0 || body.opacity > 1.0))
            return w.fail(withName(
                QT_TRANSLATE_NOOP("AltiumMessages",
                                  "Altium PcbLib 封装 %1 包含无效 3D 元件体透明度，已拒绝写入"),
                name));
        if (body.modelType != 1 && body.modelType != 2)
            return w.fail(withName(
                QT_TRANSLATE_NOOP("AltiumMessages",
                                  "Altium PcbLib 封装 %1 包含无效 3D 模型类型，已拒绝写入"),
                name));
        // The link is required only when the footprint embeds models; without them a body may name
        // a model that is not in the component. The lookup uses the same normalization as the
        // model keys, so case and outer spaces do not matter.
        if (!c.embeddedModels.isEmpty()) {
            const QString key = normalizePcbModelKey(body.modelId);
            if (key.isEmpty() || !keys.contains(key))
                return w.fail(
                    withName(QT_TRANSLATE_NOOP(
                                 "AltiumMessages",
                                 "Altium PcbLib 封装 %1 的 3D 元件体未关联有效模型，已拒绝写入"),
                             name));
        }
        // The largest payload that passes is 16,777,215 bytes. One byte more, exactly 16 MiB, no
        // longer fits the 24-bit length.
        if (pcbComponentBodyPayloadSize(body) > kMaxBlockPayload)
            return w.fail(withName(
                QT_TRANSLATE_NOOP("AltiumMessages",
                                  "Altium PcbLib 封装 %1 的 3D 元件体数据超过 16 MiB，已拒绝写入"),
                name));
    }
    return true;
}

// Tests the extended records, each of which refers to a primitive by its index across the whole
// footprint.
bool validateExtended(AltiumPcbLibWriter &w, const AltiumPcbComponent &c)
{
    const QString &name = c.name;
    QSet<qint32> indices;
    const int count = countPcbPrimitives(c);
    for (const AltiumPcbExtendedPrimitive &record : c.extendedPrimitives) {
        // With 2 pads and 3 tracks the count is 5, so indices 0 to 4 pass. In a footprint without
        // primitives no index is valid. Both values go into one arg call, so a "%2" inside the
        // footprint name is not replaced by the index.
        if (record.primitiveIndex < 0 || record.primitiveIndex >= count)
            return w.fail(
                AltiumMessages::text(
                    QT_TRANSLATE_NOOP("AltiumMessages",
                                      "Altium PcbLib 封装 %1 的扩展图元索引无效: %2，已拒绝写入"))
                    .arg(name, QString::number(record.primitiveIndex)));
        if (record.objectId.trimmed().isEmpty())
            return w.fail(withName(
                QT_TRANSLATE_NOOP("AltiumMessages",
                                  "Altium PcbLib 封装 %1 的扩展图元对象名为空，已拒绝写入"),
                name));
        if (!checkPcbTextField(
                w, name, record.objectId,
                AltiumMessages::text(QT_TRANSLATE_NOOP("AltiumMessages", "扩展图元对象名"))))
            return false;
        // A property key must not be blank, but its value may be empty, since checkPcbTextField
        // accepts empty text.
        for (auto it = record.properties.cbegin(); it != record.properties.cend(); ++it) {
            if (it.key().trimmed().isEmpty())
                return w.fail(withName(
                    QT_TRANSLATE_NOOP("AltiumMessages",
                                      "Altium PcbLib 封装 %1 的扩展参数键为空，已拒绝写入"),
                    name));
            if (!checkPcbTextField(
                    w, name, it.key(),
                    AltiumMessages::text(QT_TRANSLATE_NOOP("AltiumMessages", "扩展参数键"))) ||
                !checkPcbTextField(
                    w, name, it.value(),
                    AltiumMessages::text(QT_TRANSLATE_NOOP("AltiumMessages", "扩展参数值"))))
                return false;
        }
        // One primitive can have at most one extended record.
        if (indices.contains(record.primitiveIndex))
            return w.fail(
                AltiumMessages::text(
                    QT_TRANSLATE_NOOP("AltiumMessages",
                                      "Altium PcbLib 封装 %1 的扩展图元索引重复: %2，已拒绝写入"))
                    .arg(name, QString::number(record.primitiveIndex)));
        indices.insert(record.primitiveIndex);
    }
    return true;
}

// Tests one footprint completely. nameKeys carries the names already seen in the library, so the
// same set has to be passed for each footprint of one library.
bool validateComponent(AltiumPcbLibWriter &w, const AltiumPcbComponent &c, QSet<QString> &nameKeys)
{
    const QString &name = c.name;
    // The name is tested first because the later messages quote it.
    if (name.trimmed().isEmpty())
        return w.fail(AltiumMessages::text(
            QT_TRANSLATE_NOOP("AltiumMessages", "Altium PcbLib 封装名称为空，已拒绝写入")));
    // This has to precede the length test: once the text is known to be Latin-1, its character
    // count is also its byte count.
    if (!checkPcbTextField(w, name, name,
                           AltiumMessages::text(QT_TRANSLATE_NOOP("AltiumMessages", "封装名称"))) ||
        !checkPcbTextField(w, name, c.description,
                           AltiumMessages::text(QT_TRANSLATE_NOOP("AltiumMessages", "封装描述"))))
        return false;
    if (name.size() > 255)
        return w.fail(
            withName(QT_TRANSLATE_NOOP("AltiumMessages",
                                       "Altium PcbLib 封装 %1 名称超过 255 字节，已拒绝写入"),
                     name));
    // The finite test is needed separately, because NaN < 0.0 is false and NaN would otherwise
    // pass.
    if (!std::isfinite(c.height) || c.height < 0.0)
        return w.fail(
            withName(QT_TRANSLATE_NOOP("AltiumMessages",
                                       "Altium PcbLib 封装 %1 的高度必须为非负有限值，已拒绝写入"),
                     name));
    // "SOT23" and " sot23 " give the same key and count as duplicates.
    const QString key = name.trimmed().toCaseFolded();
    if (nameKeys.contains(key))
        return w.fail(withName(
            QT_TRANSLATE_NOOP("AltiumMessages",
                              "Altium PcbLib 封装名称重复（不区分大小写）: %1，已拒绝写入"),
            name));
    // The name is recorded before the remaining checks, so it stays in the set even if the
    // footprint is refused further down. Checking the same footprint twice with one set reports a
    // duplicate.
    nameKeys.insert(key);

    for (const AltiumPcbPad &pad : c.pads) {
        if (!validatePad(w, name, pad))
            return false;
    }
    for (const AltiumPcbTrack &track : c.tracks) {
        if (!validLayer(track.layer))
            return w.fail(
                withName(QT_TRANSLATE_NOOP("AltiumMessages",
                                           "Altium PcbLib 封装 %1 包含无效走线层号，已拒绝写入"),
                         name));
        if (track.width <= 0)
            return w.fail(
                withName(QT_TRANSLATE_NOOP("AltiumMessages",
                                           "Altium PcbLib 封装 %1 包含非正走线宽度，已拒绝写入"),
                         name));
    }
    for (const AltiumPcbText &text : c.texts) {
        if (text.text.size() > 255)
            return w.fail(withName(
                QT_TRANSLATE_NOOP("AltiumMessages",
                                  "Altium PcbLib 封装 %1 的文本内容超过 255 字节，已拒绝写入"),
                name));
        if (!isLatin1Encodable(text.text))
            return w.fail(withName(
                QT_TRANSLATE_NOOP("AltiumMessages",
                                  "Altium PcbLib 封装 %1 的文本内容包含无法编码的字符，已拒绝写入"),
                name));
        if (!validLayer(text.layer))
            return w.fail(
                withName(QT_TRANSLATE_NOOP("AltiumMessages",
                                           "Altium PcbLib 封装 %1 包含无效文本层号，已拒绝写入"),
                         name));
        // A stroke width of 0 is allowed, while the height must be positive. Empty text content
        // also passes.
        if (text.height <= 0 || text.strokeWidth < 0)
            return w.fail(
                withName(QT_TRANSLATE_NOOP("AltiumMessages",
                                           "Altium PcbLib 封装 %1 包含无效文本尺寸，已拒绝写入"),
                         name));
    }
    for (const AltiumPcbArc &arc : c.arcs) {
        if (!validLayer(arc.layer))
            return w.fail(
                withName(QT_TRANSLATE_NOOP("AltiumMessages",
                                           "Altium PcbLib 封装 %1 包含无效弧线层号，已拒绝写入"),
                         name));
        if (arc.radius <= 0)
            return w.fail(
                withName(QT_TRANSLATE_NOOP("AltiumMessages",
                                           "Altium PcbLib 封装 %1 包含非正弧线半径，已拒绝写入"),
                         name));
        if (arc.width <= 0)
            return w.fail(
                withName(QT_TRANSLATE_NOOP("AltiumMessages",
                                           "Altium PcbLib 封装 %1 包含非正弧线宽度，已拒绝写入"),
                         name));
    }
    for (const AltiumPcbFill &fill : c.fills) {
        if (!validLayer(fill.layer))
            return w.fail(
                withName(QT_TRANSLATE_NOOP("AltiumMessages",
                                           "Altium PcbLib 封装 %1 包含无效填充层号，已拒绝写入"),
                         name));
    }
    for (const AltiumPcbRegion &region : c.regions) {
        if (!validLayer(region.layer))
            return w.fail(
                withName(QT_TRANSLATE_NOOP("AltiumMessages",
                                           "Altium PcbLib 封装 %1 包含无效区域层号，已拒绝写入"),
                         name));
        // Fewer than three vertices enclose no area.
        if (region.vertices.size() < 3)
            return w.fail(
                withName(QT_TRANSLATE_NOOP("AltiumMessages",
                                           "Altium PcbLib 封装 %1 区域顶点不足，已拒绝写入"),
                         name));
        if (!checkPcbTextField(
                w, name, region.v7LayerName,
                AltiumMessages::text(QT_TRANSLATE_NOOP("AltiumMessages", "区域 V7 层名称"))) ||
            !checkPcbTextField(
                w, name, region.net,
                AltiumMessages::text(QT_TRANSLATE_NOOP("AltiumMessages", "区域网络名称"))) ||
            !checkPcbTextField(
                w, name, region.uniqueId,
                AltiumMessages::text(QT_TRANSLATE_NOOP("AltiumMessages", "区域唯一标识"))) ||
            !checkPcbTextField(
                w, name, region.name,
                AltiumMessages::text(QT_TRANSLATE_NOOP("AltiumMessages", "区域名称"))))
            return false;
        // The size is measured on the whole payload, so a region with very many vertices can be
        // refused although each of its fields is valid.
        if (pcbRegionPayloadSize(region) > kMaxBlockPayload)
            return w.fail(withName(
                QT_TRANSLATE_NOOP("AltiumMessages",
                                  "Altium PcbLib 封装 %1 的区域数据超过 16 MiB，已拒绝写入"),
                name));
    }
    // The set is new for each footprint, so model ids must be unique within a footprint but may
    // recur in another. The && chain runs left to right: bodies are looked up only after the
    // models have filled the set, and a failure skips the rest.
    QSet<QString> modelKeys;
    return validateModels(w, c, modelKeys) && validateBodies(w, c, modelKeys) &&
           validateExtended(w, c);
}

} // namespace

// Converts to Latin-1 and back and compares. A character outside Latin-1 does not survive the
// trip: "é" comes back unchanged, "Ω" does not. Empty text passes.
bool isLatin1Encodable(const QString &text)
{
    return QString::fromLatin1(text.toLatin1()) == text;
}

// Builds the form in which model ids and names are compared; it is a lookup key, not the text to
// write. "Body|1" becomes "body 1".
QString normalizePcbModelKey(const QString &text)
{
    QString key = text;
    for (QChar &c : key) {
        if (c == u'|' || c == QChar(0) || c == u'\r' || c == u'\n')
            c = u' ';
    }
    // Trimming comes after the replacement, so a separator or line break at either end disappears
    // instead of leaving a space.
    return key.trimmed().toCaseFolded();
}

// The size of the index range for extended records. A new kind of primitive has to be added to
// this sum, or records pointing at it would be refused. Embedded models and the extended records
// themselves do not count.
int countPcbPrimitives(const AltiumPcbComponent &c)
{
    return static_cast<int>(c.pads.size() + c.tracks.size() + c.arcs.size() + c.texts.size() +
                            c.fills.size() + c.regions.size() + c.bodies.size());
}

// Tests one text field; label is the translated field name that the message shows beside the
// footprint name. Length and emptiness are left to the caller.
bool checkPcbTextField(AltiumPcbLibWriter &writer, const QString &footprintName,
                       const QString &text, const QString &label)
{
    if (hasSeparatorOrNul(text))
        return writer.fail(
            AltiumMessages::text(
                QT_TRANSLATE_NOOP("AltiumMessages",
                                  "Altium PcbLib 封装 %1 的%2包含参数分隔符或 NUL，已拒绝写入"))
                .arg(footprintName, label));
    if (hasLineBreak(text))
        return writer.fail(
            AltiumMessages::text(
                QT_TRANSLATE_NOOP("AltiumMessages",
                                  "Altium PcbLib 封装 %1 的%2包含换行字符，已拒绝写入"))
                .arg(footprintName, label));
    if (!isLatin1Encodable(text))
        return writer.fail(
            AltiumMessages::text(
                QT_TRANSLATE_NOOP("AltiumMessages",
                                  "Altium PcbLib 封装 %1 的%2包含无法编码的字符，已拒绝写入"))
                .arg(footprintName, label));
    return true;
}

// Looks only at the count and the path text and does not touch the disk. Taking a count instead of
// the list lets a caller use it without holding all components at once.
bool validatePcbLibraryPath(AltiumPcbLibWriter &writer, qsizetype count, const QString &filePath)
{
    if (count == 0)
        return writer.fail(AltiumMessages::text(
            QT_TRANSLATE_NOOP("AltiumMessages", "Altium PcbLib 输入封装为空，已拒绝写入")));
    if (filePath.trimmed().isEmpty())
        return writer.fail(AltiumMessages::text(
            QT_TRANSLATE_NOOP("AltiumMessages", "Altium PcbLib 输出路径为空，已拒绝写入")));
    // Unlike the text fields, the path is not tested for Latin-1, so a folder name in Chinese
    // passes.
    if (hasSeparatorOrNul(filePath) || hasLineBreak(filePath))
        return writer.fail(AltiumMessages::text(QT_TRANSLATE_NOOP(
            "AltiumMessages", "Altium PcbLib 输出路径包含参数分隔符、换行或 NUL，已拒绝写入")));
    return true;
}

// Entry for callers that check footprints one at a time. They own nameKeys, which should start
// empty and be kept until the library is done.
bool validatePcbComponent(AltiumPcbLibWriter &writer, const AltiumPcbComponent &component,
                          QSet<QString> &nameKeys)
{
    return validateComponent(writer, component, nameKeys);
}

// Checks a whole list in one call, with a name set that lasts only for that call. It stops at the
// first refusal, so later footprints are not examined.
bool validatePcbLibrary(AltiumPcbLibWriter &writer, const QList<AltiumPcbComponent> &components,
                        const QString &filePath)
{
    if (!validatePcbLibraryPath(writer, components.size(), filePath))
        return false;
    QSet<QString> nameKeys;
    for (const AltiumPcbComponent &component : components) {
        if (!validateComponent(writer, component, nameKeys))
            return false;
    }
    return true;
}

} // namespace Corvane
