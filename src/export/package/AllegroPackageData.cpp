#include "export/package/AllegroPackageData.h"

#include "export/core/FootprintAnchor.h"
#include "export/package/LeftOutElements.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSet>

#include <cmath>

namespace Corvane {

namespace {

constexpr int kMaxNameLength = 120;
const QString kGeometryClass = QStringLiteral("PACKAGE GEOMETRY");

QString fixed(double value)
{
    QString text = QString::number(value, 'f', 6);
    if (text == QLatin1String("-0.000000"))
        text.remove(0, 1);
    return text;
}

// Builds the geometry of one footprint in its anchored frame.
class GeometryBuilder
{
public:
    GeometryBuilder(const FootprintIr &footprint, AllegroPackage &package, QStringList &messages)
        : m_anchor(footprintAnchor(footprint))
        , m_package(package)
        , m_messages(messages)
    {}

    QPointF point(double x, double y) const { return QPointF(x, y) - m_anchor; }
    QPointF point(const QPointF &p) const { return p - m_anchor; }
    QList<QPointF> points(const QList<QPointF> &list) const
    {
        QList<QPointF> moved;
        moved.reserve(list.size());
        for (const QPointF &p : list)
            moved << point(p);
        return moved;
    }
    static QRectF square(const QPointF &centre, double radius)
    {
        return QRectF(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
    }

    // Adds the primitive on `layer`; a non-copper layer without subclass leaves it out
    // (counted), a copper one refuses the footprint.
    bool add(IrLayer layer, const QString &kind, const QList<QPointF> &points, const QRectF &bounds,
             const QPointF &center, double radius, double rotation, double width,
             const QString &text = QString())
    {
        const AllegroLayerMapping mapping = allegroLayerFromIr(layer);
        if (!mapping.valid && !LeftOutElements::isCopper(layer)) {
            m_leftOut.add(layer);
            return true;
        }
        return addAllegroGeometry(mapping, kind, points, bounds, center, radius, rotation, width,
                                  text, m_package, m_messages);
    }

    void addNotes() const
    {
        m_messages << m_leftOut.notes(QStringLiteral("Allegro: 封装 %1 中 %2 个位于图层 %3 "
                                                     "的非铜图元没有 Allegro 对应层，已略去"),
                                      m_package.name);
    }

private:
    QPointF m_anchor;
    AllegroPackage &m_package;
    QStringList &m_messages;
    LeftOutElements m_leftOut;
};

} // namespace

QString sanitizeAllegroName(const QString &name, const QString &fallback)
{
    static const QRegularExpression unsafe(QStringLiteral("[^A-Za-z0-9._-]"));
    QString cleaned = name.trimmed();
    cleaned.replace(unsafe, QStringLiteral("_"));
    while (cleaned.contains(QLatin1String("..")))
        cleaned.replace(QLatin1String(".."), QLatin1String("_"));
    if (cleaned.isEmpty() || cleaned == QLatin1String(".") || cleaned == QLatin1String("_"))
        cleaned = fallback;
    return cleaned.left(kMaxNameLength);
}

AllegroLayerMapping allegroLayerFromIr(IrLayer layer)
{
    const auto mapped = [](const char *subclass, const char *source) {
        return AllegroLayerMapping{kGeometryClass, QLatin1String(subclass), QLatin1String(source),
                                   true};
    };
    switch (layer) {
    case IrLayer::TopCopper:
        return mapped("TOP", "TopCopper");
    case IrLayer::BottomCopper:
        return mapped("BOTTOM", "BottomCopper");
    case IrLayer::TopSilk:
    case IrLayer::TopOverlay:
        return mapped("SILKSCREEN_TOP", "TopSilk/TopOverlay");
    case IrLayer::BottomSilk:
    case IrLayer::BottomOverlay:
        return mapped("SILKSCREEN_BOTTOM", "BottomSilk/BottomOverlay");
    case IrLayer::TopPaste:
        return mapped("PASTEMASK_TOP", "TopPaste");
    case IrLayer::BottomPaste:
        return mapped("PASTEMASK_BOTTOM", "BottomPaste");
    case IrLayer::TopMask:
        return mapped("SOLDERMASK_TOP", "TopMask");
    case IrLayer::BottomMask:
        return mapped("SOLDERMASK_BOTTOM", "BottomMask");
    case IrLayer::TopAssembly:
        return mapped("ASSEMBLY_TOP", "TopAssembly");
    case IrLayer::BottomAssembly:
        return mapped("ASSEMBLY_BOTTOM", "BottomAssembly");
    case IrLayer::MultiLayer:
        return mapped("THRU_HOLE", "MultiLayer");
    case IrLayer::KeepOut:
        return mapped("PLACE_BOUND_TOP", "KeepOut");
    case IrLayer::Mechanical1:
        return mapped("PLACE_BOUND_TOP", "Mechanical1");
    case IrLayer::Mechanical2:
        return mapped("PLACE_BOUND_BOTTOM", "Mechanical2");
    default:
        return AllegroLayerMapping{};
    }
}

QString allegroShapeName(IrPadShape shape)
{
    switch (shape) {
    case IrPadShape::Rect:
        return QStringLiteral("rect");
    case IrPadShape::Ellipse:
        return QStringLiteral("ellipse");
    case IrPadShape::Oval:
        return QStringLiteral("oval");
    case IrPadShape::RoundRect:
        return QStringLiteral("roundrect");
    case IrPadShape::Polygon:
        return QStringLiteral("polygon");
    case IrPadShape::Trapezoid:
        return QStringLiteral("trapezoid");
    }
    return QStringLiteral("unknown");
}

QString allegroPadType(IrPadKind kind)
{
    return kind == IrPadKind::ThroughHole ? QStringLiteral("through-hole") : QStringLiteral("smd");
}

QString allegroPadstackKey(const IrPad &pad)
{
    QStringList parts{allegroPadType(pad.kind),
                      allegroShapeName(pad.shape),
                      fixed(pad.size.width()),
                      fixed(pad.size.height()),
                      fixed(pad.holeDiameter),
                      fixed(pad.holeLength),
                      fixed(pad.rotation),
                      QString::number(static_cast<int>(pad.layer)),
                      pad.plated ? QStringLiteral("plated") : QStringLiteral("non-plated")};
    QString key = parts.join(QLatin1Char('|'));
    for (const QPointF &point : pad.polygon)
        key += QLatin1Char('|') + fixed(point.x()) + QLatin1Char(',') + fixed(point.y());
    return key;
}

bool addAllegroGeometry(const AllegroLayerMapping &mapping, const QString &kind,
                        const QList<QPointF> &points, const QRectF &bounds, const QPointF &center,
                        double radius, double rotation, double width, const QString &text,
                        AllegroPackage &package, QStringList &messages)
{
    if (!mapping.valid) {
        messages << QStringLiteral("Allegro: 无法映射图元 %1 的 IR 层，已拒绝静默映射").arg(kind);
        return false;
    }
    package.geometry << AllegroGeometry{kind,
                                        mapping.layerClass,
                                        mapping.layerSubclass,
                                        mapping.sourceLayer,
                                        points,
                                        bounds,
                                        center,
                                        radius,
                                        rotation,
                                        width,
                                        text,
                                        {}};
    return true;
}

bool normalizeAllegroPackage(const FootprintIr &footprint, AllegroPackage &package,
                             QStringList &messages)
{
    package = AllegroPackage{};
    package.name = sanitizeAllegroName(footprint.name, QStringLiteral("footprint"));
    package.description = footprint.description;
    package.height = footprint.height;
    GeometryBuilder frame(footprint, package, messages);

    QSet<QString> numbers;
    QHash<QString, QString> padstackByKey;
    // The padstack of a pad, shared by every pad of the same key; false when refused.
    const auto padstackOf = [&](const IrPad &pad, QString &name) {
        const QString key = allegroPadstackKey(pad);
        name = padstackByKey.value(key);
        if (!name.isEmpty())
            return true;
        name =
            QStringLiteral("PS_") +
            QString::fromLatin1(QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256)
                                    .toHex()
                                    .left(12));
        if (pad.shape == IrPadShape::Polygon && pad.polygon.isEmpty()) {
            messages << QStringLiteral("Allegro: Padstack %1 声明为 Polygon 但没有 Shape 顶点")
                            .arg(name);
            return false;
        }
        AllegroPadstack padstack;
        padstack.name = name;
        padstack.shape = pad.shape;
        padstack.padType = pad.kind;
        padstack.size = pad.size;
        padstack.drill = pad.kind == IrPadKind::ThroughHole
                             ? QSizeF(pad.holeDiameter, pad.holeDiameter)
                             : QSizeF(-1, -1);
        padstack.slotLength = pad.holeLength;
        padstack.rotation = pad.rotation;
        padstack.plated = pad.plated;
        padstack.layer = pad.layer;
        padstack.polygon = pad.polygon;
        padstack.canonicalKey = key;
        package.padstacks << padstack;
        padstackByKey.insert(key, name);
        return true;
    };
    for (const IrPad &pad : footprint.pads) {
        // A pad without any number is a via: a mechanical pin that no symbol pin joins.
        const bool mechanical = pad.number.isEmpty();
        if (!mechanical && pad.number.trimmed().isEmpty()) {
            messages << QStringLiteral("Allegro: 封装 %1 存在空编号焊盘，无法建立 Pin 关联")
                            .arg(package.name);
            return false;
        }
        if (!mechanical && numbers.contains(pad.number)) {
            messages << QStringLiteral("Allegro: 封装 %1 存在重复 Pin 编号 %2")
                            .arg(package.name, pad.number);
            return false;
        }
        numbers.insert(pad.number);
        // Each rotation is applied once, by the pin: padstacks stand unturned, so that turned
        // copies of one pad share theirs. An outline already carries its pad's orientation.
        IrPad unturned = pad;
        unturned.rotation = 0.0;
        const double rotation =
            pad.shape == IrPadShape::Polygon && !pad.polygon.isEmpty() ? 0.0 : pad.rotation;
        QString name;
        if (!padstackOf(unturned, name))
            return false;
        package.pins << AllegroPin{pad.number, name, frame.point(pad.x, pad.y), rotation,
                                   mechanical};
    }
    // A hole of its own is a mechanical pin with a non-plated drill of the hole's size.
    for (const IrHole &hole : footprint.holes) {
        IrPad drill;
        drill.x = hole.x;
        drill.y = hole.y;
        drill.shape = IrPadShape::Ellipse;
        drill.kind = IrPadKind::ThroughHole;
        drill.size = QSizeF(2.0 * hole.radius, 2.0 * hole.radius);
        drill.layer = IrLayer::MultiLayer;
        drill.holeDiameter = 2.0 * hole.radius;
        drill.plated = false;
        QString name;
        if (!padstackOf(drill, name))
            return false;
        package.pins << AllegroPin{QString(), name, frame.point(hole.x, hole.y), 0.0, true};
    }

    for (const IrTrack &track : footprint.tracks) {
        if (!frame.add(track.layer, QStringLiteral("track"), frame.points(track.points), QRectF(),
                       QPointF(), 0, 0, track.width))
            return false;
    }
    for (const IrCircle &circle : footprint.circles) {
        const QPointF centre = frame.point(circle.centerX, circle.centerY);
        if (!frame.add(circle.layer, QStringLiteral("circle"), {},
                       GeometryBuilder::square(centre, circle.radius), centre, circle.radius, 0,
                       circle.width))
            return false;
    }
    for (const IrRectangle &rectangle : footprint.rectangles) {
        const QRectF moved = rectangle.rect.translated(frame.point(0, 0));
        if (!frame.add(rectangle.layer, QStringLiteral("rotated-rectangle"), {}, moved,
                       moved.center(), 0, rectangle.rotation, rectangle.strokeWidth))
            return false;
    }
    for (const IrArc &arc : footprint.arcs) {
        const QPointF centre = frame.point(arc.centerX, arc.centerY);
        if (!frame.add(arc.layer, QStringLiteral("arc"), {},
                       GeometryBuilder::square(centre, arc.radius), centre, arc.radius,
                       arc.startAngle, arc.width))
            return false;
    }
    for (const IrText &text : footprint.texts) {
        const qsizetype before = package.geometry.size();
        if (!frame.add(text.layer, QStringLiteral("text"), {}, QRectF(),
                       frame.point(text.x, text.y), 0, text.rotation, text.strokeWidth, text.text))
            return false;
        if (package.geometry.size() > before) {
            for (const QList<QPointF> &stroke : text.strokes)
                package.geometry.last().strokes << frame.points(stroke);
        }
    }
    for (const IrSolidRegion &region : footprint.solidRegions) {
        const bool keepOut = region.keepOut;
        if (!frame.add(keepOut ? IrLayer::KeepOut : region.layer,
                       keepOut ? QStringLiteral("keep-out") : QStringLiteral("region"),
                       frame.points(region.points), QRectF(), QPointF(), 0, 0, 0))
            return false;
    }
    for (const IrOutline &outline : footprint.outlines) {
        if (!frame.add(outline.layer, QStringLiteral("outline"), frame.points(outline.points),
                       QRectF(), QPointF(), 0, 0, outline.width))
            return false;
    }

    if (footprint.hasBoundingBox) {
        QRectF united;
        for (const IrPad &pad : footprint.pads) {
            const QPointF centre = frame.point(pad.x, pad.y);
            united = united.united(QRectF(centre.x() - pad.size.width() / 2,
                                          centre.y() - pad.size.height() / 2, pad.size.width(),
                                          pad.size.height()));
        }
        if (!united.isNull()) {
            const QRectF grown = united.adjusted(-0.25, -0.25, 0.25, 0.25);
            package.placeBoundFallback = true;
            messages << QStringLiteral("Allegro: 封装 %1 没有可靠 Place Bound，已按焊盘包围盒回退")
                            .arg(package.name);
            addAllegroGeometry(allegroLayerFromIr(IrLayer::Mechanical1),
                               QStringLiteral("place-bound-fallback"), {}, grown, grown.center(), 0,
                               0, 0.05, QString(), package, messages);
        }
    }

    for (const Model3DIr &model : footprint.models) {
        if (model.stepData.isEmpty()) {
            messages << QStringLiteral("Allegro: 封装 %1 的 STEP 模型 %2 缺少数据，未写入")
                            .arg(package.name, model.name);
            continue;
        }
        QString name = sanitizeAllegroName(
            model.name, QStringLiteral("model_%1.step").arg(package.stepModels.size()));
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        if (dot < 0 || dot == name.size() - 1)
            name += dot < 0 ? QStringLiteral(".step") : QStringLiteral("step");
        const qsizetype suffix = name.lastIndexOf(QLatin1Char('.'));
        const QString base = name.left(suffix);
        const QString extension = name.mid(suffix);
        QString unique = name;
        for (int counter = 2; package.stepModels.contains(unique); ++counter)
            unique = QStringLiteral("%1_%2%3").arg(base).arg(counter).arg(extension);
        package.stepModels << unique;
        package.stepTransforms.append(QJsonObject{
            {QStringLiteral("coordinate_system"),
             QStringLiteral("IR-mm, Allegro import mapping required")},
            {QStringLiteral("rotation_deg"),
             QJsonObject{{"x", model.rotationX}, {"y", model.rotationY}, {"z", model.rotationZ}}},
            {QStringLiteral("step_offset_mm"), QJsonObject{{"x", model.stepOffsetX},
                                                           {"y", model.stepOffsetY},
                                                           {"z", model.stepOffsetZ}}},
            {QStringLiteral("translation_mm"),
             QJsonObject{{"x", model.offsetX}, {"y", model.offsetY}, {"z", model.offsetZ}}}});
    }
    frame.addNotes();
    return true;
}

QJsonObject allegroXyJson(double x, double y)
{
    return QJsonObject{{QStringLiteral("x"), x}, {QStringLiteral("y"), y}};
}

QJsonArray allegroPointsJson(const QList<QPointF> &points)
{
    QJsonArray array;
    for (const QPointF &point : points)
        array.append(
            QJsonObject{{QStringLiteral("x_mm"), point.x()}, {QStringLiteral("y_mm"), point.y()}});
    return array;
}

QJsonObject allegroLayerJson(const AllegroLayerMapping &mapping)
{
    return QJsonObject{{QStringLiteral("class"), mapping.layerClass},
                       {QStringLiteral("source_semantic"), mapping.sourceLayer},
                       {QStringLiteral("subclass"), mapping.layerSubclass}};
}

QJsonObject allegroGeometryJson(const AllegroGeometry &geometry)
{
    const QRectF &b = geometry.bounds;
    QJsonArray strokes;
    for (const QList<QPointF> &stroke : geometry.strokes)
        strokes.append(allegroPointsJson(stroke));
    return QJsonObject{
        {QStringLiteral("bounds_mm"),
         QJsonObject{{"height", b.height()}, {"width", b.width()}, {"x", b.x()}, {"y", b.y()}}},
        {QStringLiteral("center_mm"), allegroXyJson(geometry.center.x(), geometry.center.y())},
        {QStringLiteral("layer"),
         allegroLayerJson(AllegroLayerMapping{geometry.layerClass, geometry.layerSubclass,
                                              geometry.sourceLayer, true})},
        {QStringLiteral("points_mm"), allegroPointsJson(geometry.points)},
        {QStringLiteral("primitive"), geometry.primitive},
        {QStringLiteral("radius_mm"), geometry.radius},
        {QStringLiteral("rotation_deg"), geometry.rotation},
        {QStringLiteral("strokes_mm"), strokes},
        {QStringLiteral("text"), geometry.text},
        {QStringLiteral("width_mm"), geometry.width}};
}

QJsonObject allegroPadstackJson(const AllegroPadstack &padstack)
{
    return QJsonObject{
        {QStringLiteral("canonical_key"), padstack.canonicalKey},
        {QStringLiteral("drill_mm"),
         allegroXyJson(padstack.drill.width(), padstack.drill.height())},
        {QStringLiteral("layer"), static_cast<int>(padstack.layer)},
        {QStringLiteral("name"), padstack.name},
        {QStringLiteral("pad_type"), allegroPadType(padstack.padType)},
        {QStringLiteral("plated"), padstack.plated},
        {QStringLiteral("polygon_mm"), allegroPointsJson(padstack.polygon)},
        {QStringLiteral("rotation_deg"), padstack.rotation},
        {QStringLiteral("shape"), allegroShapeName(padstack.shape)},
        {QStringLiteral("size_mm"), allegroXyJson(padstack.size.width(), padstack.size.height())},
        {QStringLiteral("slot_length_mm"), padstack.slotLength}};
}

QJsonObject allegroPackageJson(const AllegroPackage &package)
{
    QJsonArray geometry;
    for (const AllegroGeometry &primitive : package.geometry)
        geometry.append(allegroGeometryJson(primitive));
    QJsonArray padstacks;
    for (const AllegroPadstack &padstack : package.padstacks)
        padstacks.append(allegroPadstackJson(padstack));
    QJsonArray pins;
    for (const AllegroPin &pin : package.pins)
        pins.append(QJsonObject{{QStringLiteral("mechanical"), pin.mechanical},
                                {QStringLiteral("number"), pin.number},
                                {QStringLiteral("padstack"), pin.padstack},
                                {QStringLiteral("rotation_deg"), pin.rotation},
                                {QStringLiteral("x_mm"), pin.position.x()},
                                {QStringLiteral("y_mm"), pin.position.y()}});
    return QJsonObject{
        {QStringLiteral("description"), package.description},
        {QStringLiteral("geometry"), geometry},
        {QStringLiteral("height_mm"), package.height},
        {QStringLiteral("mask_paste_semantics"),
         QStringLiteral("IR 当前未提供独立阻焊/锡膏扩展，需在 Allegro 导入环境按工艺规则补充")},
        {QStringLiteral("name"), package.name},
        {QStringLiteral("padstacks"), padstacks},
        {QStringLiteral("pins"), pins},
        {QStringLiteral("place_bound_fallback"), package.placeBoundFallback},
        {QStringLiteral("step_models"), QJsonArray::fromStringList(package.stepModels)},
        {QStringLiteral("step_transforms"), package.stepTransforms}};
}

bool writeBytesToFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // A buffered write fails only when it reaches the disk: flush, close and look.
    const bool written = file.write(bytes) == bytes.size() && file.flush();
    file.close();
    return written && file.error() == QFileDevice::NoError;
}

bool writeJsonFile(const QString &path, const QJsonObject &object)
{
    return writeBytesToFile(path, QJsonDocument(object).toJson(QJsonDocument::Indented));
}

} // namespace Corvane
