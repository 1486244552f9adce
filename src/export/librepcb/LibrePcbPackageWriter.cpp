/*
 * Turns one footprint IR into the text of a LibrePCB package plus its model files. build writes in
 * a fixed order: header, model nodes, package pads, then one footprint node holding pads, drawing,
 * holes, texts and fallbacks. Package pads come first because the footprint pads look up their
 * identifiers in the map filled there; the collected model files likewise serve both the package's
 * nodes and the footprint's references. Shapes are measured and flattened in IR axes (y down) and
 * converted as they are written. Notes and refusals share one message list, and a refusal leaves
 * the caller's element unfilled.
 */
#include "export/librepcb/LibrePcbPackageWriter.h"
#include "export/librepcb/LibrePcbMessages.h"

#include "export/core/FootprintAnchor.h"
#include "export/core/RightAngle.h"
#include "export/librepcb/LibrePcbGeometry.h"
#include "export/librepcb/LibrePcbLibraryFiles.h"
#include "export/librepcb/SExpressionWriter.h"

#include <QHash>
#include <QtMath>

#include <algorithm>
#include <cmath>

namespace Corvane {

namespace {

using G = LibrePcbGeometry;

// Kind, raw footprint name and index are all that tells two identifiers apart, so two items of one
// kind need different indexes. The default -1 is for things a package has once, such as its
// footprint node. Renaming a kind or the footprint changes what the identifier is made from.
QString uuid(const char *kind, const FootprintIr &footprint, int index = -1)
{
    return librePcbUuid(QLatin1String(kind), footprint.name, index);
}

// Step "collect": the model files to write and one package-level node per file.
bool collectModels(const FootprintIr &footprint, bool include3D, SExpressionWriter &writer,
                   QList<LibrePcbModelFile> &files, QStringList &messages)
{
    // Leaving the models out is no failure: the file list stays empty, so the footprint later gets
    // its position and rotation nodes but no model reference.
    if (!include3D) {
        if (!footprint.models.isEmpty())
            messages.append(
                LibrePcbMessages::text(
                    QT_TRANSLATE_NOOP(
                        "LibrePcbMessages",
                        "LibrePCB: 已跳过 %1 个三维模型，因为当前导出选项未启用三维数据"))
                    .arg(footprint.models.size()));
        return true;
    }
    for (int i = 0; i < footprint.models.size(); ++i) {
        const Model3DIr &model = footprint.models.at(i);
        LibrePcbModelFile file;
        // This one identifier names the file, heads the package's 3d_model node and is repeated by
        // referenceModels inside the footprint. The three must stay equal for the reference to
        // find its model.
        file.uuid = uuid("package-model", footprint, i);
        file.name = cleanLibrePcbName(model.name);
        // STEP wins when a model has both kinds of data, so each model yields one file; OBJ is the
        // second choice and leaves a note.
        if (model.hasStepData()) {
            file.fileName = file.uuid + QStringLiteral(".step");
            file.data = model.stepData;
        } else if (model.hasObjData()) {
            file.fileName = file.uuid + QStringLiteral(".obj");
            file.data = model.objData().toUtf8();
            messages.append(
                LibrePcbMessages::text(
                    QT_TRANSLATE_NOOP(
                        "LibrePcbMessages",
                        "LibrePCB: 仅复制 OBJ 三维模型，目标环境可能需要转换为 STEP：%1"))
                    .arg(model.name));
        } else {
            messages.append(
                LibrePcbMessages::text(
                    QT_TRANSLATE_NOOP("LibrePcbMessages",
                                      "LibrePCB: 三维模型没有可写入的 STEP/OBJ 数据：%1"))
                    .arg(model.name));
            // One model without data refuses the whole package, even if earlier models were
            // collected: build returns at once and their files go nowhere.
            return false;
        }
        writer.openNode(QStringLiteral("3d_model")).addToken(file.uuid);
        writer.addNameNode(file.name).closeNode();
        files.append(file);
    }
    return true;
}

// Step "reference": placement of the first model and one reference per file.
void referenceModels(const FootprintIr &footprint, const QPointF &origin,
                     const QList<LibrePcbModelFile> &files, SExpressionWriter &writer)
{
    // The footprint has a single placement for all its model files, taken from the first model. It
    // comes from the IR and not from the collected files, so it is written even when 3D data is
    // left out; with no models at all a default Model3DIr supplies the numbers.
    const Model3DIr model = footprint.models.isEmpty() ? Model3DIr() : footprint.models.first();
    // The two offsets are summed in IR axes first, then made relative to the origin with y turned.
    // With origin (1, 2) and a summed offset of (3, 5) the position is (2, -3). The height is not
    // touched by the origin.
    const QPointF position = G::packagePoint(
        QPointF(model.offsetX + model.stepOffsetX, model.offsetY + model.stepOffsetY), origin);
    writer.openNode(QStringLiteral("3d_position"))
        .addNumber(position.x())
        .addNumber(position.y())
        .addNumber(model.offsetZ + model.stepOffsetZ)
        .closeNode();
    writer.openNode(QStringLiteral("3d_rotation"))
        .addNumber(model.rotationX)
        .addNumber(model.rotationY)
        .addNumber(model.rotationZ)
        .closeNode();
    for (const LibrePcbModelFile &file : files)
        writer.addRawNode(QStringLiteral("3d_model"), file.uuid);
}

// The angle a pad is placed at: 0 for a custom pad, whose outline carries its rotation; else
// its own, except that a round pad turns to a slot oblique to it, as in our KiCad footprint.
double padPlacementAngle(const IrPad &pad, bool custom)
{
    return custom ? 0.0 : pad.slotPlacementAngle();
}

// The drill path of a pad hole in the pad's own frame (IR axes, y down): one point for a round
// hole, two for a slot, with the slot length as its overall length, along the slot's axis
// measured from the pad as placed.
QList<QPointF> holePath(const IrPad &pad, double diameter, bool custom)
{
    // Distance between the centres of the slot's two end arcs. A slot 2.0 long with a 0.8 drill
    // has a travel of 1.2, so its ends lie 0.6 either side of the pad centre and the round ends
    // add 0.4 each.
    const double travel = pad.holeLength - diameter;
    // Written as negated comparisons so that NaN also falls to the round hole. A length of 0, or
    // one no greater than the diameter, ends here too, as there is nothing for the drill to
    // travel.
    if (!(pad.holeLength > 0.0) || !(travel > 1e-9))
        return {QPointF(0.0, 0.0)};
    const double half = travel / 2.0;
    // The hole turns with its pad, so the pad's placement angle is taken off: a slot at 90 degrees
    // in a pad placed at 90 runs along the pad's own x axis. A custom pad is placed at 0, so its
    // path carries the full slot angle. This must use the same angle that writeFootprintPad writes
    // as the rotation.
    const double radians =
        qDegreesToRadians(snapToRightAngle(pad.slotAngle() - padPlacementAngle(pad, custom)));
    // Counter-clockwise as seen, on y-down axes; exact on the pad's own axes.
    double dx = half * std::cos(radians);
    double dy = -half * std::sin(radians);
    // The cosine of 90 degrees comes out near 6e-17, not 0. Such a residue would reach the file as
    // a coordinate and would also let its sign decide the order of the ends below. The limit
    // scales with the slot, so a short slot is not flattened by it.
    if (std::abs(dx) < 1e-12 * half)
        dx = 0.0;
    if (std::abs(dy) < 1e-12 * half)
        dy = 0.0;
    // A slot looks the same after a half turn, so both angles should give the same vertices. With
    // half 0.6, an angle of 180 first gives dx -0.6, which is flipped to 0.6, and the result is
    // (-0.6, 0), (0.6, 0) just as for 0.
    if (dx < 0.0 || (dx == 0.0 && dy < 0.0)) { // the end with the smaller x (or y) first
        dx = -dx;
        dy = -dy;
    }
    return {QPointF(-dx, -dy), QPointF(dx, dy)};
}

// LibrePCB refuses to load a pad without a positive size. A custom pad takes the extent of
// its outline where the source gives none; every pad is at least 0.01 mm wide and high, as in
// our KiCad footprints.
QSizeF padSize(const IrPad &pad, bool custom)
{
    double width = pad.size.width();
    double height = pad.size.height();
    // One missing dimension is enough to replace both, so width and height come from the same
    // source and never mix the pad's size with the outline's.
    if (custom && (!(width > 0.0) || !(height > 0.0))) {
        QRectF extent;
        // Uniting rectangles skips one whose width and height are both zero, so a bare point would
        // be lost. The 1e-9 side keeps each point in the extent and adds only that much to the
        // result. An empty polygon leaves the extent at 0 for the minimum below.
        for (const QPointF &point : pad.polygon)
            extent |= QRectF(point, QSizeF(1e-9, 1e-9));
        width = extent.width();
        height = extent.height();
    }
    // The comparison is also false for NaN, so that takes the 0.01 minimum as well.
    return QSizeF(width > 0.01 ? width : 0.01, height > 0.01 ? height : 0.01);
}

// Writes one complete pad node, with its outline and drill nested inside. The pad's position is in
// package coordinates, while outline and drill path are relative to the pad, so they pass through
// packagePoints with a zero origin, which only turns y. The counter serves both the pad and its
// hole; their different kinds keep the identifiers apart.
void writeFootprintPad(SExpressionWriter &writer, const FootprintIr &footprint, const IrPad &pad,
                       int counter, const QString &shape, const QPointF &origin,
                       const QString &packagePad)
{
    const bool throughHole = pad.kind == IrPadKind::ThroughHole;
    const bool custom = shape == QLatin1String("custom");
    const QPointF position = G::packagePoint(QPointF(pad.x, pad.y), origin);
    writer.openNode(QStringLiteral("pad")).addToken(uuid("footprint-pad", footprint, counter));
    // Only bottom copper selects the bottom side; a pad on any other layer, through-hole pads
    // included, is written as top.
    writer.addRawNode(QStringLiteral("side"), pad.layer == IrLayer::BottomCopper
                                                  ? QStringLiteral("bottom")
                                                  : QStringLiteral("top"));
    writer.addRawNode(QStringLiteral("shape"), shape);
    writer.addPointNode(QStringLiteral("position"), position.x(), position.y());
    // holePath subtracts this same angle, so a change to one has to be made in the other or slots
    // turn against their pads.
    writer.addNumberNode(QStringLiteral("rotation"), padPlacementAngle(pad, custom));
    const QSizeF size = padSize(pad, custom);
    writer.addPointNode(QStringLiteral("size"), size.width(), size.height());
    writer.addNumberNode(QStringLiteral("radius"), G::padRadius(pad));
    writer.addRawNode(QStringLiteral("stop_mask"), QStringLiteral("auto"));
    writer.addRawNode(QStringLiteral("solder_paste"),
                      throughHole ? QStringLiteral("off") : QStringLiteral("auto"));
    writer.addRawNode(QStringLiteral("clearance"), QStringLiteral("0"));
    writer.addRawNode(QStringLiteral("function"), QStringLiteral("standard"));
    // An empty identifier means the pad has no number, and so no package pad to join.
    writer.addRawNode(QStringLiteral("package_pad"),
                      packagePad.isEmpty() ? QStringLiteral("none") : packagePad);
    if (custom)
        G::addVertexNodes(writer, G::packagePoints(pad.polygon, QPointF(0.0, 0.0)));
    if (throughHole) {
        // The 0.3 mm stand-by diameter is also what holePath works with, so a slot 1.0 long
        // without a drill size gets a travel of 0.7.
        const double diameter = pad.holeDiameter > 0.0 ? pad.holeDiameter : 0.3;
        writer.openNode(QStringLiteral("hole")).addToken(uuid("pad-hole", footprint, counter));
        writer.addNumberNode(QStringLiteral("diameter"), diameter);
        G::addVertexNodes(writer,
                          G::packagePoints(holePath(pad, diameter, custom), QPointF(0.0, 0.0)));
        writer.closeNode();
    }
    writer.closeNode();
}

// Takes the box in IR axes and returns a closed outline in package coordinates: four corners and
// the first again.
QList<QPointF> boxOutline(const QRectF &box, const QPointF &origin)
{
    return G::packagePoints(G::rectangleOutline(box, 0.0), origin);
}

// The comparison is exact, and hidden texts count too. A footprint that carries a hidden {{NAME}}
// therefore keeps it hidden and gets no fallback name.
bool hasText(const FootprintIr &footprint, const QString &text)
{
    return std::any_of(footprint.texts.cbegin(), footprint.texts.cend(),
                       [&text](const IrText &t) { return t.text == text; });
}

} // namespace

// The element is built fully in memory before the first file is written, so a footprint that is
// refused puts nothing into the library directory.
bool LibrePcbPackageWriter::write(const FootprintIr &footprint, const QString &libraryDir,
                                  bool include3D, QStringList &messages)
{
    LibrePcbElement element;
    return build(footprint, include3D, &element, messages) &&
           LibrePcbLibraryFiles::writeElement(libraryDir, element, messages);
}

// With a null element this is a trial run: the same checks are made and the same messages
// appended, but the writer discards its text. The element is filled only on the last steps, so
// after false it is as the caller passed it. Messages gathered before a refusal stay in the list.
bool LibrePcbPackageWriter::build(const FootprintIr &footprint, bool include3D,
                                  LibrePcbElement *element, QStringList &messages)
{
    const QString &name = footprint.name;
    // The name goes into every identifier made below, so a blank one is refused before the first
    // is needed.
    if (name.trimmed().isEmpty()) {
        messages.append(LibrePcbMessages::text(
            QT_TRANSLATE_NOOP("LibrePcbMessages", "LibrePCB: 封装名称为空")));
        return false;
    }
    if (std::abs(footprint.height) > 1e-12)
        messages.append(
            LibrePcbMessages::text(
                QT_TRANSLATE_NOOP("LibrePcbMessages", "LibrePCB: 封装高度不会写入二维库定义：%1"))
                .arg(name));

    // Used twice: as the token in the element's header and as the name of its directory. It is
    // made from the raw name, while the header shows the cleaned one.
    const QString packageUuid = uuid("package", footprint);
    SExpressionWriter writer;
    // Has to be set before the first node, or a trial run would begin to collect text.
    writer.setDiscarding(element == nullptr);
    writer.writeElementHeader(packageUuid, cleanLibrePcbName(name), footprint.description,
                              QStringLiteral("librepcb_package"), QStringLiteral("Corvane"));
    writer.addRawNode(QStringLiteral("category"), LibrePcbLibraryFiles::packageCategoryUuid());
    writer.addRawNode(QStringLiteral("assembly_type"), footprint.hasThroughHolePads()
                                                           ? QStringLiteral("tht")
                                                           : QStringLiteral("smt"));
    writer.addRawNode(QStringLiteral("grid_interval"), QStringLiteral("0.1"));
    writer.addRawNode(QStringLiteral("min_copper_clearance"), QStringLiteral("0.2"));

    // The bounds stay in IR axes and are not yet relative to the origin; the fallbacks at the end
    // convert them when they draw.
    const G::Bounds bounds = G::footprintBounds(footprint);
    // The origin every target shares, so that a placement file agrees across tools.
    const QPointF origin = footprintAnchor(footprint);
    if (bounds.valid && std::abs(origin.x()) > 1e-12 && std::abs(origin.y()) > 1e-12)
        messages.append(LibrePcbMessages::text(
                            QT_TRANSLATE_NOOP("LibrePcbMessages",
                                              "LibrePCB: 封装 %1 已将绝对坐标归一化到封装原点"))
                            .arg(name));

    QList<LibrePcbModelFile> modelFiles;
    if (!collectModels(footprint, include3D, writer, modelFiles, messages))
        return false;

    // Package pads, one per numbered pad. Numbers are compared trimmed.
    QHash<QString, QString> padMap;
    // The index counts unnumbered pads as well, so a package pad's identifier follows its place in
    // the list: pads numbered 1, blank and 2 use the indexes 0 and 2.
    for (int i = 0; i < footprint.pads.size(); ++i) {
        const IrPad &pad = footprint.pads.at(i);
        const QString number = pad.number.trimmed();
        // A pad without a number (a via, a thermal or mechanical pad) is a footprint pad of
        // its own, joined to no package pad and so to no pin.
        if (number.isEmpty())
            continue;
        // The map holds one package pad per number, so a second pad with the same number is
        // refused and not merged with the first. A trailing space does not tell two numbers apart.
        if (padMap.contains(number)) {
            messages.append(
                LibrePcbMessages::text(
                    QT_TRANSLATE_NOOP("LibrePcbMessages", "LibrePCB: 封装 %1 存在重复焊盘编号 %2"))
                    .arg(name, number));
            return false;
        }
        if (!pad.net.isEmpty())
            messages.append(LibrePcbMessages::text(
                                QT_TRANSLATE_NOOP("LibrePcbMessages",
                                                  "LibrePCB: 封装焊盘网络名称不会写入库定义：%1"))
                                .arg(pad.net));
        if (pad.locked)
            messages.append(LibrePcbMessages::text(
                                QT_TRANSLATE_NOOP("LibrePcbMessages",
                                                  "LibrePCB: 封装焊盘锁定属性不会写入库定义：%1"))
                                .arg(pad.number));
        const QString padUuid = uuid("package-pad", footprint, i);
        // Filled completely before any footprint pad is written, since those look up their package
        // pad by the same trimmed number.
        padMap.insert(number, padUuid);
        writer.openNode(QStringLiteral("pad")).addToken(padUuid);
        writer.addNameNode(cleanLibrePcbCircuitName(number)).closeNode();
    }

    // This node stays open until the end of the function, so everything written from here on is
    // its child. A refusal may return with it open, because the text is taken only after it has
    // been closed.
    writer.openNode(QStringLiteral("footprint")).addToken(uuid("footprint", footprint));
    writer.addNameNode(cleanLibrePcbName(name));
    writer.addDescriptionNode(footprint.description);
    referenceModels(footprint, origin, modelFiles, writer);

    // Runs on through pads, rectangles, outlines and circles without being reset. With two pads
    // and one rectangle, the pads use 0 and 1, the rectangle 2 and the first outline 3, so adding
    // a pad shifts the indexes of all the later ones.
    int counter = 0;
    for (const IrPad &pad : footprint.pads) {
        // padShape has already appended the refusal when it returns an empty shape, which is why
        // none is added here.
        const QString shape = G::padShape(pad, messages, name + QLatin1Char('/') + pad.number);
        if (shape.isEmpty())
            return false;
        // Looking up a number that is not in the map gives an empty string, which the pad writer
        // turns into "none". This is how unnumbered pads pass through.
        writeFootprintPad(writer, footprint, pad, counter, shape, origin,
                          padMap.value(pad.number.trimmed()));
        // Losing the plating is only noted: the pad and its hole have been written like those of a
        // plated one.
        if (pad.kind == IrPadKind::ThroughHole && !pad.plated)
            messages.append(
                LibrePcbMessages::text(
                    QT_TRANSLATE_NOOP("LibrePcbMessages",
                                      "LibrePCB: 封装 %1 的非镀通孔无法在 PadHole 中保留镀层语义"))
                    .arg(name));
        ++counter;
    }

    for (const IrRectangle &rectangle : footprint.rectangles) {
        const QString layer = G::layerName(rectangle.layer);
        if (layer.isEmpty()) {
            messages.append(LibrePcbMessages::text(
                QT_TRANSLATE_NOOP("LibrePcbMessages", "LibrePCB: 矩形使用无法映射的图层")));
            return false;
        }
        if (G::isAssemblyLayer(rectangle.layer))
            messages.append(LibrePcbMessages::text(QT_TRANSLATE_NOOP(
                "LibrePcbMessages", "LibrePCB: 装配层矩形已映射到 Documentation 层")));
        if (rectangle.locked)
            messages.append(LibrePcbMessages::text(
                                QT_TRANSLATE_NOOP("LibrePcbMessages",
                                                  "LibrePCB: 封装矩形锁定属性不会写入库定义：%1"))
                                .arg(name));
        // The corners are turned about the rectangle's centre in IR axes first and converted
        // afterwards, because rectangleOutline keeps to the axes of its input.
        G::addPolygonNode(
            writer, uuid("footprint-rectangle", footprint, counter++), layer,
            G::packagePoints(G::rectangleOutline(rectangle.rect, rectangle.rotation), origin),
            rectangle.strokeWidth, false);
    }

    for (const IrOutline &outline : footprint.outlines) {
        const QString layer = G::layerName(outline.layer);
        // Two points are enough, as an outline may be a plain line. It is drawn unfilled from the
        // points as given, with no closing point added here.
        if (layer.isEmpty() || outline.points.size() < 2) {
            messages.append(LibrePcbMessages::text(
                QT_TRANSLATE_NOOP("LibrePcbMessages", "LibrePCB: 封装轮廓无法映射或顶点不足")));
            return false;
        }
        if (G::isAssemblyLayer(outline.layer))
            messages.append(LibrePcbMessages::text(QT_TRANSLATE_NOOP(
                "LibrePcbMessages", "LibrePCB: 装配层轮廓已映射到 Documentation 层")));
        if (outline.locked)
            messages.append(LibrePcbMessages::text(
                                QT_TRANSLATE_NOOP("LibrePcbMessages",
                                                  "LibrePCB: 封装轮廓锁定属性不会写入库定义：%1"))
                                .arg(name));
        G::addPolygonNode(writer, uuid("footprint-outline", footprint, counter++), layer,
                          G::packagePoints(outline.points, origin), outline.width, false);
    }

    for (const IrCircle &circle : footprint.circles) {
        const QString layer = G::layerName(circle.layer);
        if (layer.isEmpty()) {
            messages.append(LibrePcbMessages::text(
                QT_TRANSLATE_NOOP("LibrePcbMessages", "LibrePCB: 圆形图元使用无法映射的图层")));
            return false;
        }
        if (G::isAssemblyLayer(circle.layer))
            messages.append(LibrePcbMessages::text(QT_TRANSLATE_NOOP(
                "LibrePcbMessages", "LibrePCB: 装配层圆形已映射到 Documentation 层")));
        else if (circle.layer == IrLayer::Document)
            messages.append(
                LibrePcbMessages::text(
                    QT_TRANSLATE_NOOP("LibrePcbMessages",
                                      "LibrePCB: 封装 %1 的用户定义圆形已降级到 Documentation 层"))
                    .arg(name));
        const QPointF centre = G::packagePoint(QPointF(circle.centerX, circle.centerY), origin);
        // A circle has a node of its own, so unlike an arc it is not flattened. The format wants
        // the diameter, so a radius of 0.25 is written as 0.5.
        writer.openNode(QStringLiteral("circle"))
            .addToken(uuid("footprint-circle", footprint, counter++));
        writer.addRawNode(QStringLiteral("layer"), layer);
        writer.addNumberNode(QStringLiteral("width"), circle.width);
        writer.addRawNode(QStringLiteral("fill"), QStringLiteral("false"));
        writer.addRawNode(QStringLiteral("grab_area"), QStringLiteral("false"));
        writer.addNumberNode(QStringLiteral("diameter"), 2.0 * circle.radius);
        writer.addPointNode(QStringLiteral("position"), centre.x(), centre.y());
        writer.closeNode();
    }

    // From here on the items use their position in their own list as the index, not the running
    // counter, so extra pads or outlines leave these identifiers alone.
    for (int i = 0; i < footprint.tracks.size(); ++i) {
        const IrTrack &track = footprint.tracks.at(i);
        const QString layer = G::layerName(track.layer);
        if (layer.isEmpty() || track.points.size() < 2) {
            messages.append(LibrePcbMessages::text(
                                QT_TRANSLATE_NOOP("LibrePcbMessages",
                                                  "LibrePCB: 封装走线无法映射或顶点不足：%1"))
                                .arg(name));
            return false;
        }
        G::addPolygonNode(writer, uuid("footprint-track", footprint, i), layer,
                          G::packagePoints(track.points, origin), track.width, false);
        if (!track.net.isEmpty())
            messages.append(LibrePcbMessages::text(
                                QT_TRANSLATE_NOOP("LibrePcbMessages",
                                                  "LibrePCB: 封装走线网络名称未写入库图元：%1"))
                                .arg(track.net));
        if (track.locked)
            messages.append(LibrePcbMessages::text(
                                QT_TRANSLATE_NOOP("LibrePcbMessages",
                                                  "LibrePCB: 封装走线锁定属性不会写入库定义：%1"))
                                .arg(name));
    }

    for (int i = 0; i < footprint.arcs.size(); ++i) {
        const IrArc &arc = footprint.arcs.at(i);
        const QString layer = G::layerName(arc.layer);
        // The negated comparison refuses a NaN radius together with zero and negative ones.
        if (layer.isEmpty() || !(arc.radius > 0.0)) {
            messages.append(
                LibrePcbMessages::text(
                    QT_TRANSLATE_NOOP("LibrePcbMessages", "LibrePCB: 封装圆弧无法映射：%1"))
                    .arg(name));
            return false;
        }
        // Flattening comes before the conversion because the arc's angles belong to the IR frame.
        // At 32 segments per turn a quarter arc becomes 8 segments, and equal start and end angles
        // give a full circle.
        const QList<QPointF> points = G::arcPoints(QPointF(arc.centerX, arc.centerY), arc.radius,
                                                   arc.startAngle, arc.endAngle);
        G::addPolygonNode(writer, uuid("footprint-arc", footprint, i), layer,
                          G::packagePoints(points, origin), arc.width, false);
        messages.append(
            LibrePcbMessages::text(
                QT_TRANSLATE_NOOP("LibrePcbMessages", "LibrePCB: 封装 %1 的圆弧已离散为折线"))
                .arg(name));
        if (!arc.net.isEmpty())
            messages.append(LibrePcbMessages::text(
                                QT_TRANSLATE_NOOP("LibrePcbMessages",
                                                  "LibrePCB: 封装圆弧网络名称不会写入库图元：%1"))
                                .arg(arc.net));
        if (arc.locked)
            messages.append(LibrePcbMessages::text(
                                QT_TRANSLATE_NOOP("LibrePcbMessages",
                                                  "LibrePCB: 封装圆弧锁定属性不会写入库定义：%1"))
                                .arg(name));
    }

    for (int i = 0; i < footprint.solidRegions.size(); ++i) {
        const IrSolidRegion &region = footprint.solidRegions.at(i);
        QString layer = G::layerName(region.layer);
        // A filled area needs three points, where a line needs two. The layer is checked before
        // the keep-out rule below replaces it, so a keep-out region also needs a layer that has a
        // name.
        if (layer.isEmpty() || region.points.size() < 3) {
            messages.append(LibrePcbMessages::text(
                                QT_TRANSLATE_NOOP("LibrePcbMessages",
                                                  "LibrePCB: 封装区域无法映射或顶点不足：%1"))
                                .arg(name));
            return false;
        }
        // Either the flag or the layer marks a keep-out, and both end on the courtyard layer
        // whatever layer name was found above.
        if (region.keepOut || region.layer == IrLayer::KeepOut) {
            messages.append(
                LibrePcbMessages::text(
                    QT_TRANSLATE_NOOP("LibrePcbMessages",
                                      "LibrePCB: 封装 %1 的 KeepOut/ComponentShape 区域已映射到 "
                                      "Courtyard 层"))
                    .arg(name));
            layer = QStringLiteral("top_courtyard");
        }
        // The fill alone makes the area: a stroke width of 0 keeps the region from growing beyond
        // its points.
        G::addPolygonNode(writer, uuid("footprint-region", footprint, i), layer,
                          G::packagePoints(region.points, origin), 0.0, true);
        if (region.locked)
            messages.append(LibrePcbMessages::text(
                                QT_TRANSLATE_NOOP("LibrePcbMessages",
                                                  "LibrePCB: 封装区域锁定属性不会写入库定义：%1"))
                                .arg(name));
    }

    for (int i = 0; i < footprint.holes.size(); ++i) {
        const IrHole &hole = footprint.holes.at(i);
        if (!(hole.radius > 0.0)) {
            messages.append(
                LibrePcbMessages::text(
                    QT_TRANSLATE_NOOP("LibrePcbMessages", "LibrePCB: 封装 %1 存在非法安装孔尺寸"))
                    .arg(name));
            return false;
        }
        // The library's format describes every hole by its drill path, a mounting hole as a
        // pad's is: one vertex for a round hole. Its stop mask opens as a pad's does.
        const QPointF centre = G::packagePoint(QPointF(hole.x, hole.y), origin);
        // The vertex is the hole's centre in package coordinates, unlike a pad's drill path, which
        // is relative to its pad.
        writer.openNode(QStringLiteral("hole")).addToken(uuid("footprint-hole", footprint, i));
        writer.addNumberNode(QStringLiteral("diameter"), 2.0 * hole.radius);
        writer.addRawNode(QStringLiteral("stop_mask"), QStringLiteral("auto"));
        G::addVertexNodes(writer, {centre});
        writer.closeNode();
        if (hole.locked)
            messages.append(LibrePcbMessages::text(
                                QT_TRANSLATE_NOOP("LibrePcbMessages",
                                                  "LibrePCB: 封装安装孔锁定属性不会写入库定义：%1"))
                                .arg(name));
    }

    for (int i = 0; i < footprint.texts.size(); ++i) {
        const IrText &text = footprint.texts.at(i);
        // Hidden texts are passed over before the layer check, so one on a layer without a name
        // does not refuse the package. They still count in the index, so hiding a text does not
        // change the identifiers of the others.
        if (!text.visible)
            continue;
        const QString layer = G::layerName(text.layer);
        if (layer.isEmpty()) {
            messages.append(LibrePcbMessages::text(
                                QT_TRANSLATE_NOOP("LibrePcbMessages",
                                                  "LibrePCB: 封装文本使用无法映射的图层：%1"))
                                .arg(text.text));
            return false;
        }
        if (!text.strokes.isEmpty())
            messages.append(
                LibrePcbMessages::text(
                    QT_TRANSLATE_NOOP("LibrePcbMessages",
                                      "LibrePCB: 封装文本路径已忽略，使用普通笔画文本：%1"))
                    .arg(text.text));
        // The position is converted but the rotation is passed as it is, since both frames count
        // angles the same way.
        G::addStrokeTextNode(writer, uuid("footprint-text", footprint, i), layer, text.text,
                             G::packagePoint(QPointF(text.x, text.y), origin), text.rotation,
                             text.fontSize, text.strokeWidth, text.mirrored);
    }

    // The fallbacks are all placed from the box, so a footprint without any extent gets none of
    // them.
    if (bounds.valid) {
        const QRectF &box = bounds.box;
        // Only rectangles and outlines on the board outline layer count as a body outline; a
        // track, arc or circle there does not stop the fallback.
        const bool hasOutline =
            std::any_of(footprint.rectangles.cbegin(), footprint.rectangles.cend(),
                        [](const IrRectangle &r) { return r.layer == IrLayer::BoardOutline; }) ||
            std::any_of(footprint.outlines.cbegin(), footprint.outlines.cend(),
                        [](const IrOutline &o) { return o.layer == IrLayer::BoardOutline; });
        if (!hasOutline) {
            G::addPolygonNode(writer, uuid("fallback-outline", footprint),
                              QStringLiteral("top_package_outlines"), boxOutline(box, origin), 0.1,
                              false);
            messages.append(
                LibrePcbMessages::text(
                    QT_TRANSLATE_NOOP(
                        "LibrePcbMessages",
                        "LibrePCB: 封装 %1 缺少可靠外形，已根据 IR 图元生成 Package Outlines 回退"))
                    .arg(name));
        }
        // The margin is 0.25 mm on each side, so a box of 4 by 2 gives a courtyard of 4.5 by 2.5.
        // Growing it evenly in IR axes is the same as growing it after y is turned.
        G::addPolygonNode(writer, uuid("fallback-courtyard", footprint),
                          QStringLiteral("top_courtyard"),
                          boxOutline(box.adjusted(-0.25, -0.25, 0.25, 0.25), origin), 0.05, false);
        messages.append(
            LibrePcbMessages::text(
                QT_TRANSLATE_NOOP("LibrePcbMessages",
                                  "LibrePCB: 封装 %1 缺少 courtyard，已根据 IR 图元生成回退"))
                .arg(name));
        // IR y grows downward: the name goes below the package, the value above it.
        if (!hasText(footprint, QStringLiteral("{{NAME}}")))
            G::addStrokeTextNode(
                writer, uuid("fallback-name", footprint), QStringLiteral("top_names"),
                QStringLiteral("{{NAME}}"),
                G::packagePoint(QPointF(box.center().x(), box.bottom() + 1.0), origin), 0.0, 1.0,
                0.15, false);
        // With the origin at 0 and a box from -2 to 2 in IR y, the value is placed at -3, which
        // becomes 3 in the package, above the body. The name takes 3 and becomes -3, below it.
        if (!hasText(footprint, QStringLiteral("{{VALUE}}")))
            G::addStrokeTextNode(
                writer, uuid("fallback-value", footprint), QStringLiteral("top_values"),
                QStringLiteral("{{VALUE}}"),
                G::packagePoint(QPointF(box.center().x(), box.top() - 1.0), origin), 0.0, 1.0, 0.15,
                false);
    }

    writer.closeNode(); // footprint
    // Reached only when nothing was refused, so the caller never sees a half-filled element. A
    // trial run skips it and still returns true.
    if (element != nullptr) {
        element->kindDir = QStringLiteral("pkg");
        element->fileBase = QStringLiteral("package");
        element->identifier = packageUuid;
        element->text = writer.toText();
        // The files can be moved out because the footprint's references to them have already been
        // written and nothing reads the list afterwards.
        element->files = std::move(modelFiles);
    }
    return true;
}

} // namespace Corvane
