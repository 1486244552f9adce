/*
 * Turns footprint primitives into binary records: a type byte, for pads some strings, then blocks
 * of data. Most blocks have a fixed layout in which fields are found by offset, so a change in the
 * width of one moves those behind it. Regions and bodies carry property text and a vertex list
 * instead, and their length can be computed ahead of writing from the same property builders.
 * Floating-point values pass through the writer's normalizeDouble, which replaces and notes those
 * that are not finite, and texts refer to the writer's wide-string table by index.
 */
#include "export/altium/AltiumPcbRecords.h"

#include "core/i18n/WriterMessages.h"
#include "export/altium/AltiumPcbBoardRecord.h"
#include "export/altium/AltiumPcbLibWriter.h"
#include "export/altium/AltiumStreamWriter.h"

#include <cmath>

namespace Corvane {

namespace {

// These values are written as the single byte ahead of a record's data, outside the block that
// follows, and so do not count toward its length.
enum RecordType : quint8 {
    ArcRecord = 1,
    PadRecord = 2,
    TrackRecord = 4,
    TextRecord = 5,
    FillRecord = 6,
    RegionRecord = 11,
    ComponentBodyRecord = 12,
};

// The same value as pcbPrimitiveFlags gives for an unlocked primitive with no other flag: 0x0008
// plus 0x0004.
constexpr quint16 kPlainFlags = 0x000C; // arcs, tracks, regions, bodies
constexpr quint16 kFixedFlags = 0x0008; // fills, texts

// Fixed notation in the C locale, without a negative zero.
QString fixed(double value, int decimals)
{
    QString text = QString::number(value, 'f', decimals);
    // The sign and the decimal point are the two characters that are not zeros, so "-0.0000", with
    // 7 characters and 5 zeros, loses its sign and "-0.0001" keeps it. The test needs at least one
    // decimal; the callers here ask for 3 or 4.
    if (text.startsWith(u'-') && text.count(u'0') == text.size() - 2)
        text.remove(0, 1);
    return text;
}

// Internal units as mils with four decimals: 5000 gives "0.5000mil".
QString mils(double units)
{
    return fixed(units / 10000.0, 4) + QStringLiteral("mil");
}

QString boolText(bool value)
{
    return value ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
}

// Region and body blocks: head, uint32 0, byte 0, the property text, the vertices.
void writeShapeBlock(AltiumStreamWriter &stream, quint8 layer, quint16 flags,
                     const AltiumProperties &properties, const QList<QPointF> &vertices)
{
    // Any change to the fields of this block must be repeated in shapePayloadSize, which adds up
    // the same parts.
    stream.beginBlock(0);
    writePcbPrimitiveHeader(stream, layer, flags);
    stream.writeUInt32(0);
    stream.writeByte(0);
    encodePcbRecord(stream, properties);
    stream.writeUInt32(static_cast<quint32>(vertices.size()));
    for (const QPointF &vertex : vertices) {
        stream.writeDouble(vertex.x());
        stream.writeDouble(vertex.y());
    }
    stream.endBlock();
}

// Adds up what writeShapeBlock puts into its block: 13 bytes of head, 4 and 1 of zeros, the
// encoded properties, 4 for the vertex count and 16 per vertex. A 100-byte record with 4 vertices
// gives 186. The 64-bit sum lets an oversized shape be measured before it is written.
qint64 shapePayloadSize(const AltiumProperties &properties, qsizetype vertexCount)
{
    QByteArray record;
    AltiumStreamWriter scratch(record);
    // The properties are encoded into a scratch buffer because their size includes whatever
    // encodePcbRecord adds around the text.
    encodePcbRecord(scratch, properties);
    return 13 + 4 + 1 + record.size() + 4 + qint64(vertexCount) * 16;
}

} // namespace

// The common head of 13 bytes: 1 for the layer, 2 for the flags and 10 of 0xFF. The offsets in the
// blocks below count from its first byte.
void writePcbPrimitiveHeader(AltiumStreamWriter &stream, quint8 layer, quint16 flags)
{
    stream.writeByte(layer);
    stream.writeUInt16(flags);
    stream.writeRepeatedByte(0xFF, 10);
}

// Locking is stored inverted: bit 0x0004 is set while the primitive is not locked. No argument set
// gives 0x000C, and a locked one with flag512 gives 0x0208.
quint16 pcbPrimitiveFlags(bool locked, bool flag32, bool flag64, bool flag512)
{
    quint16 flags = 0x0008;
    if (!locked)
        flags |= 0x0004;
    if (flag32)
        flags |= 0x0020;
    if (flag64)
        flags |= 0x0040;
    if (flag512)
        flags |= 0x0200;
    return flags;
}

// Returns the position of the text, adding it at the end if it is new. Positions do not shift, so
// an index already written stays valid until the table is cleared. The comparison is exact,
// including case.
int internWideString(QStringList &table, const QString &text)
{
    const qsizetype index = table.indexOf(text);
    if (index >= 0)
        return static_cast<int>(index);
    table.append(text);
    return static_cast<int>(table.size() - 1);
}

// If both angles are not finite, the fallbacks of 0 and 360 make the arc a full circle.
void writePcbArc(AltiumPcbLibWriter &writer, AltiumStreamWriter &stream, const AltiumPcbArc &arc)
{
    const double start = writer.normalizeDouble(
        arc.startAngle, 0.0, QT_TRANSLATE_NOOP("AltiumMessages", "PCB 弧线起始角度"));
    const double end = writer.normalizeDouble(
        arc.endAngle, 360.0, QT_TRANSLATE_NOOP("AltiumMessages", "PCB 弧线结束角度"));
    stream.writeByte(ArcRecord);
    stream.beginBlock(0);
    writePcbPrimitiveHeader(stream, arc.layer, kPlainFlags);
    stream.writeInt32(arc.x);
    stream.writeInt32(arc.y);
    stream.writeInt32(arc.radius);
    stream.writeDouble(start);
    stream.writeDouble(end);
    stream.writeInt32(arc.width);
    // The 60-byte form Altium itself writes (readers refuse arcs below 47 bytes): seven zero
    // bytes, the V7 layer id at offset 52, four zero bytes.
    stream.writeZeros(7);
    // The offset follows from the fields before it: 13 of head, 12 for centre and radius, 16 for
    // the angles, 4 for the width and 7 zeros make 52.
    stream.writeUInt32(altiumV7LayerId(arc.layer));
    stream.writeZeros(4);
    stream.endBlock();
}

// The block is 36 bytes long: 13 of head, 20 for the ends and the width, 2 for the trailer, which
// is copied as given, and a closing zero. Unlike arcs and fills, it has no V7 layer id.
void writePcbTrack(AltiumStreamWriter &stream, const AltiumPcbTrack &track)
{
    stream.writeByte(TrackRecord);
    stream.beginBlock(0);
    writePcbPrimitiveHeader(stream, track.layer, kPlainFlags);
    stream.writeInt32(track.x1);
    stream.writeInt32(track.y1);
    stream.writeInt32(track.x2);
    stream.writeInt32(track.y2);
    stream.writeInt32(track.width);
    stream.writeInt16(track.trailer);
    stream.writeByte(0);
    stream.endBlock();
}

// A pad is three strings and three blocks: one block with a single zero byte, the geometry of 114
// bytes, and the size-and-shape block from writePcbPadShapeBlock. The strings and the one-byte
// block are written even where they carry nothing of the pad, since what follows is found by its
// order.
void writePcbPad(AltiumPcbLibWriter &writer, AltiumStreamWriter &stream, const AltiumPcbPad &pad)
{
    const double rotation = writer.normalizeDouble(
        pad.rotation, 0.0, QT_TRANSLATE_NOOP("AltiumMessages", "焊盘旋转角度"));
    stream.writeByte(PadRecord);
    stream.writeSizedPascalString(pad.name);
    stream.writeSizedPascalString(QString());
    stream.writeSizedPascalString(QStringLiteral("|&|0"));
    stream.beginBlock(0);
    stream.writeByte(0);
    stream.endBlock();

    // Readers take the geometry block's shape as the pad's shape and look for the rounded
    // rectangle (9) only among the alternative shapes of the size-and-shape block: there a
    // rounded rectangle is written as 1.
    const auto geometryShape = [](quint8 shape) { return shape == 9 ? quint8(1) : shape; };
    stream.beginBlock(0);
    // Only a surface-mount pad keeps its own layer; for the others 74 is written, whatever
    // pad.layer holds.
    writePcbPrimitiveHeader(stream, pad.surfaceMount ? pad.layer : quint8(74),
                            pcbPrimitiveFlags(pad.locked, pad.flag32, pad.flag64, pad.flag512));
    stream.writeInt32(pad.x);
    stream.writeInt32(pad.y);
    stream.writeInt32(pad.topXSize);
    stream.writeInt32(pad.topYSize);
    stream.writeInt32(pad.midXSize);
    stream.writeInt32(pad.midYSize);
    stream.writeInt32(pad.bottomXSize);
    stream.writeInt32(pad.bottomYSize);
    stream.writeInt32(pad.holeSize);
    stream.writeByte(geometryShape(pad.topShape));
    stream.writeByte(geometryShape(pad.midShape));
    stream.writeByte(geometryShape(pad.bottomShape));
    stream.writeDouble(rotation);
    stream.writeByte(pad.plated ? 1 : 0);
    stream.writeByte(0);
    stream.writeByte(pad.auxByte1);
    stream.writeByte(pad.auxByte2);
    stream.writeInt32(pad.auxInt1);
    stream.writeInt32(pad.auxInt2);
    stream.writeInt16(pad.auxShort);
    stream.writeInt32(pad.auxInt3);
    stream.writeInt32(pad.auxInt4);
    stream.writeInt32(0);
    stream.writeInt32(pad.expansionA);
    stream.writeInt32(pad.expansionB);
    stream.writeZeros(7);
    // These two bytes are derived from the expansions written above. A value other than 0 gives 2
    // for either, but zero gives 0 for the first and 1 for the second.
    stream.writeByte(pad.expansionA != 0 ? 2 : 0);
    stream.writeByte(pad.expansionB != 0 ? 2 : 1);
    stream.writeByte(pad.auxByte3);
    stream.writeZeros(2 + 4 + 2 + 2);
    stream.endBlock();

    writePcbPadShapeBlock(writer, stream, pad);
}

// Writes 596 bytes that spell the pad out layer by layer. The sizes and first shapes cover 29
// inner layers with the middle values; the later shapes cover 32 entries, top, 30 times middle and
// bottom, followed by 32 equal corner radii.
void writePcbPadShapeBlock(AltiumPcbLibWriter &writer, AltiumStreamWriter &stream,
                           const AltiumPcbPad &pad)
{
    const double holeRotation = writer.normalizeDouble(
        pad.holeRotation, 0.0, QT_TRANSLATE_NOOP("AltiumMessages", "焊盘孔旋转角度"));
    stream.beginBlock(0);
    stream.writeRepeatedInt32(pad.midXSize, 29);
    stream.writeRepeatedInt32(pad.midYSize, 29);
    stream.writeRepeatedByte(pad.midShape, 29);
    stream.writeByte(0);
    stream.writeByte(pad.holeShape);
    stream.writeInt32(pad.slotLength);
    stream.writeDouble(holeRotation);
    stream.writeZeros(256);
    // One rounded layer is enough to set this byte. The shapes after it keep the value 9, which
    // the geometry block has replaced by 1.
    const bool rounded = pad.topShape == 9 || pad.midShape == 9 || pad.bottomShape == 9;
    stream.writeByte(rounded ? 1 : 0);
    stream.writeByte(pad.topShape);
    stream.writeRepeatedByte(pad.midShape, 30);
    stream.writeByte(pad.bottomShape);
    stream.writeRepeatedByte(pad.cornerRadiusPercent, 32);
    stream.endBlock();
}

void writePcbText(AltiumPcbLibWriter &writer, AltiumStreamWriter &stream, const AltiumPcbText &text)
{
    const double rotation = writer.normalizeDouble(
        text.rotation, 0.0, QT_TRANSLATE_NOOP("AltiumMessages", "PCB 文本旋转角度"));
    // writePcbWideStrings has already entered the texts of this footprint, so this lookup finds an
    // index and the table does not grow after its stream was made.
    const int wideIndex = internWideString(writer.wideStrings(), text.text);
    stream.writeByte(TextRecord);
    stream.beginBlock(0);
    writePcbPrimitiveHeader(stream, text.layer, kFixedFlags);
    stream.writeInt32(text.x);
    stream.writeInt32(text.y);
    stream.writeInt32(text.height);
    stream.writeZeros(2);
    stream.writeDouble(rotation);
    stream.writeByte(text.mirrored ? 1 : 0);
    stream.writeInt32(text.strokeWidth);
    stream.writeZeros(4);
    // 208 bytes, zero but for the wide-string index at 115 and the V7 layer id at 226.
    stream.writeZeros(115 - 44);
    // The 44 bytes so far are 13 of head, 12 for position and height, 2 zeros, 8 for the rotation,
    // 1 for mirroring, 4 for the stroke and 4 zeros; 71 more reach 115. The gaps are written as
    // differences of offsets, so a field added before them needs the 44 adjusted too.
    stream.writeInt32(wideIndex);
    stream.writeZeros(226 - 119);
    stream.writeUInt32(altiumV7LayerId(text.layer));
    stream.writeZeros(252 - 230);
    stream.endBlock();
    // The text also follows the block as a plain string, beside the index into the wide-string
    // table.
    stream.writeSizedPascalString(text.text);
}

// The block is 50 bytes long, with the V7 layer id at offset 42: 13 of head, 16 for the corners, 8
// for the rotation and 5 zeros come before it.
void writePcbFill(AltiumPcbLibWriter &writer, AltiumStreamWriter &stream, const AltiumPcbFill &fill)
{
    const double rotation = writer.normalizeDouble(
        fill.rotation, 0.0, QT_TRANSLATE_NOOP("AltiumMessages", "PCB 填充旋转角度"));
    stream.writeByte(FillRecord);
    stream.beginBlock(0);
    writePcbPrimitiveHeader(stream, fill.layer, kFixedFlags);
    stream.writeInt32(fill.x1);
    stream.writeInt32(fill.y1);
    stream.writeInt32(fill.x2);
    stream.writeInt32(fill.y2);
    stream.writeDouble(rotation);
    stream.writeInt32(0);
    stream.writeByte(0);
    stream.writeUInt32(altiumV7LayerId(fill.layer));
    stream.writeZeros(4);
    stream.endBlock();
}

// Used both for writing a region and for measuring it, so the two agree. Empty name, net and
// unique id leave their keys out, and a missing V7 layer name is derived from the layer number.
AltiumProperties pcbRegionProperties(const AltiumPcbRegion &region)
{
    AltiumProperties properties;
    properties.insert("ARCRESOLUTION", "0mil");
    if (region.boardCutout)
        properties.insert("ISBOARDCUTOUT", "TRUE");
    properties.insert("KIND", qint64(region.kind));
    if (!region.name.isEmpty())
        properties.insert("NAME", region.name);
    if (!region.net.isEmpty())
        properties.insert("NET", region.net);
    properties.insert("SUBPOLYINDEX", "0");
    properties.insert("UNIONINDEX", "0");
    if (!region.uniqueId.isEmpty())
        properties.insert("UNIQUEID", region.uniqueId);
    properties.insert("V7_LAYER", region.v7LayerName.isEmpty() ? altiumLayerName(region.layer)
                                                               : region.v7LayerName);
    return properties;
}

void writePcbRegion(AltiumPcbLibWriter &writer, AltiumStreamWriter &stream,
                    const AltiumPcbRegion &region)
{
    QList<QPointF> vertices;
    vertices.reserve(region.vertices.size());
    // A coordinate that is not finite becomes 0 and its vertex stays, so the number of vertices is
    // the one pcbRegionPayloadSize counts.
    for (const QPointF &vertex : region.vertices) {
        vertices.append(
            QPointF(writer.normalizeDouble(vertex.x(), 0.0,
                                           QT_TRANSLATE_NOOP("AltiumMessages", "PCB 区域 X 坐标")),
                    writer.normalizeDouble(
                        vertex.y(), 0.0, QT_TRANSLATE_NOOP("AltiumMessages", "PCB 区域 Y 坐标"))));
    }
    stream.writeByte(RegionRecord);
    // A keep-out region gets 0x020C, another region 0x000C.
    writeShapeBlock(stream, region.layer, pcbPrimitiveFlags(false, false, false, region.keepOut),
                    pcbRegionProperties(region), vertices);
}

// Maps MECHANICAL1 to MECHANICAL16, in any case and with blanks around the name, to 57 to 72;
// MECHANICAL13 gives 69. Any other name, such as MECHANICAL17, falls back to 57, the layer of
// MECHANICAL1.
quint8 pcbBodyLayer(const QString &layerName)
{
    const QString name = layerName.trimmed().toUpper();
    const QString prefix = QStringLiteral("MECHANICAL");
    if (name.startsWith(prefix)) {
        bool ok = false;
        const int k = name.mid(prefix.size()).toInt(&ok);
        // toInt also accepts a leading blank or plus sign, so the first character is tested as
        // well: "MECHANICAL 5" is not taken as 5. An empty rest fails toInt, so at(0) is not
        // reached.
        if (ok && k >= 1 && k <= 16 && name.mid(prefix.size()).at(0).isDigit())
            return static_cast<quint8>(56 + k);
    }
    return 57;
}

// Takes the normaliser as a parameter so that the same text can be built with warnings when
// writing and without them when measuring. Lengths are written in mils with four decimals, and
// rotations and opacity with three.
AltiumProperties pcbComponentBodyProperties(const AltiumPcbComponentBody &body,
                                            const PcbDoubleNormalizer &normalize)
{
    const double opacity =
        normalize(body.opacity, 1.0, QT_TRANSLATE_NOOP("AltiumMessages", "3D 元件体不透明度"));
    const double rotation2d = normalize(body.model2dRotation, 0.0,
                                        QT_TRANSLATE_NOOP("AltiumMessages", "3D 元件体二维旋转"));
    const double rotX =
        normalize(body.model3dRotX, 0.0, QT_TRANSLATE_NOOP("AltiumMessages", "3D 元件体 X 旋转"));
    const double rotY =
        normalize(body.model3dRotY, 0.0, QT_TRANSLATE_NOOP("AltiumMessages", "3D 元件体 Y 旋转"));
    const double rotZ =
        normalize(body.model3dRotZ, 0.0, QT_TRANSLATE_NOOP("AltiumMessages", "3D 元件体 Z 旋转"));

    AltiumProperties p;
    p.insert("ARCRESOLUTION", mils(body.arcResolution));
    p.insert("BODYCOLOR3D", qint64(body.color));
    p.insert("BODYOPACITY3D", fixed(opacity, 3));
    p.insert("BODYPROJECTION", qint64(body.projection));
    p.insert("CAVITYHEIGHT", mils(body.cavityHeight));
    p.insert("IDENTIFIER", QString());
    p.insert("ISSHAPEBASED", boolText(body.shapeBased));
    p.insert("KIND", qint64(body.kind));
    p.insert("MODEL.2D.ROTATION", fixed(rotation2d, 3));
    p.insert("MODEL.2D.X", mils(body.model2dX));
    p.insert("MODEL.2D.Y", mils(body.model2dY));
    p.insert("MODEL.3D.DZ", mils(body.model3dDz));
    p.insert("MODEL.3D.ROTX", fixed(rotX, 3));
    p.insert("MODEL.3D.ROTY", fixed(rotY, 3));
    p.insert("MODEL.3D.ROTZ", fixed(rotZ, 3));
    p.insert("MODEL.CHECKSUM", qint64(body.modelChecksum));
    p.insert("MODEL.EMBED", boolText(body.modelEmbedded));
    p.insert("MODEL.MODELSOURCE", body.modelSource);
    p.insert("MODEL.MODELTYPE", qint64(body.modelType));
    p.insert("MODEL.NAME", body.modelName);
    p.insert("MODELID", body.modelId);
    p.insert("NAME", body.name);
    p.insert("OVERALLHEIGHT", mils(body.overallHeight));
    p.insert("STANDOFFHEIGHT", mils(body.standoffHeight));
    p.insert("SUBPOLYINDEX", qint64(body.subPolyIndex));
    p.insert("TEXTURE", QString());
    p.insert("TEXTURECENTERX", "0mil");
    p.insert("TEXTURECENTERY", "0mil");
    p.insert("TEXTUREROTATION", "0.000000");
    p.insert("TEXTURESIZEX", "0mil");
    p.insert("TEXTURESIZEY", "0mil");
    p.insert("UNIONINDEX", qint64(body.unionIndex));
    // Trimmed and upper-cased in the same way as in pcbBodyLayer, which derives the layer byte in
    // the head from the same field.
    p.insert("V7_LAYER", body.v7Layer.trimmed().toUpper());
    return p;
}

// Builds the properties before the outline, so notes about opacity and rotations come ahead of
// those about vertices. A coordinate that is not finite becomes 0 and keeps its vertex.
void writePcbComponentBody(AltiumPcbLibWriter &writer, AltiumStreamWriter &stream,
                           const AltiumPcbComponentBody &body)
{
    const PcbDoubleNormalizer normalize = [&writer](double value, double fallback,
                                                    const char *label) {
        return writer.normalizeDouble(value, fallback, label);
    };
    const AltiumProperties properties = pcbComponentBodyProperties(body, normalize);
    QList<QPointF> outline;
    outline.reserve(body.outline.size());
    for (const QPointF &vertex : body.outline) {
        outline.append(QPointF(
            writer.normalizeDouble(vertex.x(), 0.0,
                                   QT_TRANSLATE_NOOP("AltiumMessages", "3D 元件体轮廓 X 坐标")),
            writer.normalizeDouble(vertex.y(), 0.0,
                                   QT_TRANSLATE_NOOP("AltiumMessages", "3D 元件体轮廓 Y 坐标"))));
    }
    stream.writeByte(ComponentBodyRecord);
    writeShapeBlock(stream, pcbBodyLayer(body.v7Layer), kPlainFlags, properties, outline);
}

// The vertex values need no normalising here, since each vertex takes 16 bytes whatever it holds.
qint64 pcbRegionPayloadSize(const AltiumPcbRegion &region)
{
    return shapePayloadSize(pcbRegionProperties(region), region.vertices.size());
}

qint64 pcbComponentBodyPayloadSize(const AltiumPcbComponentBody &body)
{
    // Falls back as normalizeDouble does but notes nothing, so measuring a body adds no warning
    // and still gives the text length that writing will produce.
    const PcbDoubleNormalizer keep = [](double value, double fallback, const char *) {
        return std::isfinite(value) ? value : fallback;
    };
    return shapePayloadSize(pcbComponentBodyProperties(body, keep), body.outline.size());
}

} // namespace Corvane
