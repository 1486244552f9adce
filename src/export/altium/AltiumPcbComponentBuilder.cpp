#include "export/altium/AltiumPcbComponentBuilder.h"

#include "core/i18n/WriterMessages.h"
#include "export/altium/AltiumPcbBoardRecord.h"
#include "export/altium/AltiumRecordEncoding.h"
#include "export/core/FootprintAnchor.h"
#include "export/core/RightAngle.h"
#include "utils/RegularFileRead.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <limits>

namespace Corvane {

namespace {

// Line width of an outline that brings none: one EasyEDA unit (10 mil).
constexpr double kDefaultOutlineWidthMm = 0.254;

qint32 units(double mm)
{
    return mmToAltiumUnits(mm);
}

quint8 layerOf(IrLayer layer)
{
    return static_cast<quint8>(altiumLayerFromIr(static_cast<int>(layer)));
}

double wrapDegrees(double angle)
{
    double wrapped = std::fmod(angle, 360.0);
    if (wrapped < 0.0)
        wrapped += 360.0;
    return wrapped == 0.0 ? 0.0 : wrapped; // no negative zero
}

void appendSegments(QList<AltiumPcbTrack> &tracks, const QList<QPointF> &points, double width,
                    IrLayer layer)
{
    for (qsizetype i = 1; i < points.size(); ++i) {
        AltiumPcbTrack track;
        track.x1 = toAltiumX(points.at(i - 1).x());
        track.y1 = toAltiumY(points.at(i - 1).y());
        track.x2 = toAltiumX(points.at(i).x());
        track.y2 = toAltiumY(points.at(i).y());
        track.width = units(width);
        track.layer = layerOf(layer);
        track.trailer = -1;
        tracks.append(track);
    }
}

// The rounded rectangle that stands for a polygon pad, whose outline Altium's pad record
// cannot hold: in the frame of the pad's turn (either sense, or none) that fits the outline
// tightest, the rectangle of the outline's extent, its corners rounded to leave out as much
// copper as the outline leaves out of that rectangle. The rectangle is centred on the
// outline, not on the pad's anchor: an outline drawn to one side of its anchor keeps its
// copper where it is drawn instead of growing a mirror image on the other side. A
// rectangular outline gives its own rectangle, a chamfered one its exact width and height.
struct PolygonPadShape
{
    QSizeF size;
    double rotation = 0.0;
    int cornerRadiusPercent = 0; // of half the shorter side
    QPointF centre;              // of the rectangle, mm from the anchor, y down
};

PolygonPadShape polygonPadShape(const QList<QPointF> &outline, double rotation)
{
    PolygonPadShape best;
    double bestArea = std::numeric_limits<double>::infinity();
    constexpr double kRadians = 3.14159265358979323846 / 180.0;
    for (const double turn : {rotation, -rotation, 0.0}) {
        const double c = std::cos(turn * kRadians);
        const double s = std::sin(turn * kRadians);
        double minU = std::numeric_limits<double>::infinity();
        double minV = minU;
        double maxU = -minU;
        double maxV = -minU;
        for (const QPointF &p : outline) {
            // Undo a counter-clockwise turn as seen on the y-down board.
            const double u = p.x() * c - p.y() * s;
            const double v = p.x() * s + p.y() * c;
            minU = std::min(minU, u);
            maxU = std::max(maxU, u);
            minV = std::min(minV, v);
            maxV = std::max(maxV, v);
        }
        const double area = (maxU - minU) * (maxV - minV);
        if (area < bestArea - 1e-12) {
            bestArea = area;
            best.size = QSizeF(maxU - minU, maxV - minV);
            best.rotation = turn;
            // The middle of the extent, turned back onto the board.
            const double u = (minU + maxU) / 2.0;
            const double v = (minV + maxV) / 2.0;
            best.centre = QPointF(u * c + v * s, -u * s + v * c);
        }
    }
    double twiceArea = 0.0;
    for (qsizetype i = 0; i < outline.size(); ++i) {
        const QPointF &a = outline.at(i);
        const QPointF &b = outline.at((i + 1) % outline.size());
        twiceArea += a.x() * b.y() - b.x() * a.y();
    }
    const double missing = std::max(0.0, bestArea - std::abs(twiceArea) / 2.0);
    const double shorter = std::min(best.size.width(), best.size.height());
    if (shorter > 0.0) {
        // A corner of radius r leaves out (4 - pi) r^2 / 4 of copper.
        const double radius = std::sqrt(missing / (4.0 - 3.14159265358979323846));
        best.cornerRadiusPercent =
            std::clamp(static_cast<int>(std::lround(radius / (shorter / 2.0) * 100.0)), 0, 100);
    }
    return best;
}

} // namespace

qint32 toAltiumX(double xMm)
{
    return units(xMm);
}

qint32 toAltiumY(double yMm)
{
    return units(-yMm);
}

std::pair<double, double> toAltiumArcAngles(double irStartAngle, double irEndAngle)
{
    const double low = std::min(irStartAngle, irEndAngle);
    const double high = std::max(irStartAngle, irEndAngle);
    if (high - low >= 360.0)
        return {0.0, 360.0};
    return {wrapDegrees(-high), wrapDegrees(-low)};
}

int altiumLayerFromIr(int irLayer)
{
    switch (static_cast<IrLayer>(irLayer)) {
    case IrLayer::TopCopper:
        return 1;
    case IrLayer::BottomCopper:
        return 32;
    case IrLayer::TopSilk:
        return 33;
    case IrLayer::BottomSilk:
        return 34;
    case IrLayer::TopPaste:
        return 35;
    case IrLayer::BottomPaste:
        return 36;
    case IrLayer::TopMask:
        return 37;
    case IrLayer::BottomMask:
        return 38;
    case IrLayer::TopAssembly:
    case IrLayer::BoardOutline:
    case IrLayer::Document:
        return 57;
    case IrLayer::BottomAssembly:
        return 58;
    case IrLayer::MultiLayer:
        return 74;
    case IrLayer::KeepOut:
        return 56;
    default:
        return 0;
    }
}

AltiumPcbPad buildPcbPad(const IrPad &irPad)
{
    AltiumPcbPad pad;
    pad.name = irPad.number;
    pad.x = toAltiumX(irPad.x);
    pad.y = toAltiumY(irPad.y);
    qint32 w = units(irPad.size.width());
    qint32 h = units(irPad.size.height());
    // A round pad turns to a slot oblique to it (its copper is the same), so that its hole
    // stands along the pad, as every reader of a hole rotation takes it.
    pad.rotation = irPad.slotPlacementAngle();
    pad.plated = irPad.plated;
    pad.locked = irPad.locked;
    pad.surfaceMount = irPad.kind == IrPadKind::Smd;
    if (irPad.kind == IrPadKind::ThroughHole) {
        pad.layer = 74;
        pad.holeSize = units(irPad.holeDiameter);
        if (irPad.holeLength - irPad.holeDiameter > 0.001) {
            pad.holeShape = 2;
            pad.slotLength = units(irPad.holeLength);
        }
    } else {
        pad.layer = layerOf(irPad.layer);
    }
    quint8 shape = 1;
    switch (irPad.shape) {
    case IrPadShape::Rect:
        shape = 2;
        break;
    case IrPadShape::RoundRect:
    case IrPadShape::Polygon:
    case IrPadShape::Trapezoid:
        shape = 9;
        pad.cornerRadiusPercent = 50;
        break;
    default:
        shape = 1;
        break;
    }
    if (irPad.shape == IrPadShape::Polygon && irPad.polygon.size() >= 3) {
        const PolygonPadShape outline = polygonPadShape(irPad.polygon, irPad.rotation);
        pad.x = toAltiumX(irPad.x + outline.centre.x());
        pad.y = toAltiumY(irPad.y + outline.centre.y());
        w = units(outline.size.width());
        h = units(outline.size.height());
        pad.rotation = wrapDegrees(snapToRightAngle(outline.rotation));
        pad.cornerRadiusPercent = static_cast<quint8>(outline.cornerRadiusPercent);
        shape = outline.cornerRadiusPercent == 0 ? 2 : 9;
    }
    // The slot's axis on the board, measured from the pad as placed; a right angle when
    // within rounding noise of one, which is all that readers take as a slot along a side.
    if (pad.holeShape == 2) {
        double turn = std::fmod(snapToRightAngle(irPad.slotAngle() - pad.rotation), 180.0);
        if (turn < 0.0)
            turn += 180.0;
        pad.holeRotation = 180.0 - turn < 1e-9 ? 0.0 : turn;
    }
    pad.topShape = pad.midShape = pad.bottomShape = shape;
    pad.topXSize = pad.midXSize = pad.bottomXSize = w;
    pad.topYSize = pad.midYSize = pad.bottomYSize = h;
    return pad;
}

QString throughHoleOutlineRefusal(const FootprintIr &footprint)
{
    // Farther off than the Altium unit and the source's own rounding explain.
    constexpr double kOffCentreMm = 0.001;
    for (const IrPad &pad : footprint.pads) {
        if (pad.kind != IrPadKind::ThroughHole || pad.shape != IrPadShape::Polygon ||
            pad.polygon.size() < 3)
            continue;
        const QPointF offset = polygonPadShape(pad.polygon, pad.rotation).centre;
        if (std::abs(offset.x()) <= kOffCentreMm && std::abs(offset.y()) <= kOffCentreMm)
            continue;
        return AltiumMessages::text(
                   QT_TRANSLATE_NOOP(
                       "AltiumMessages",
                       "Altium: 封装 %1 的通孔焊盘 %2 的多边形外形偏离其孔 (%3, %4) mm，"
                       "Altium 焊盘无法表示，已拒绝写入该封装"))
            .arg(footprint.name, pad.number)
            .arg(offset.x(), 0, 'f', 3)
            .arg(offset.y(), 0, 'f', 3);
    }
    return QString();
}

AltiumPcbRegion buildPcbRegion(const IrSolidRegion &irRegion)
{
    AltiumPcbRegion region;
    for (const QPointF &point : irRegion.points)
        region.vertices.append(QPointF(toAltiumX(point.x()), toAltiumY(point.y())));
    region.layer = layerOf(irRegion.layer);
    // The keep-out flag does not make a board cutout: ISBOARDCUTOUT cuts a hole in the board,
    // while the IR marks every component-shape region with it. It makes a keep-out object:
    // without that flag a region on the keep-out layer reads as copper on every layer.
    region.boardCutout = false;
    region.keepOut = irRegion.keepOut;
    region.kind = 0;
    region.v7LayerName = altiumLayerName(region.layer);
    return region;
}

QString pcbBodyModelId(const QString &footprintName, int index)
{
    const QString text = index == 0 ? footprintName + QStringLiteral("|body")
                                    : footprintName + QStringLiteral("|body|%1").arg(index);
    quint64 hash = 0xcbf29ce484222325ull;
    for (const char byte : text.toUtf8()) {
        hash ^= static_cast<quint8>(byte);
        hash *= 0x100000001b3ull;
    }
    const quint64 complement = ~hash;
    const auto hex = [](quint64 value, int digits) {
        return QStringLiteral("%1").arg(value, digits, 16, QLatin1Char('0'));
    };
    return QStringLiteral("{%1-%2-%3-%4-%5}")
        .arg(hex(hash >> 32, 8), hex((hash >> 16) & 0xFFFF, 4), hex(hash & 0xFFFF, 4),
             hex(complement >> 48, 4), hex(complement & 0xFFFFFFFFFFFFull, 12))
        .toUpper();
}

void buildPcbComponentBodies(AltiumPcbComponent &component)
{
    if (component.embeddedModels.isEmpty())
        return;
    const PcbBoundingBox box = component.boundingBox(true);
    if (!box.valid)
        return;
    for (qsizetype i = 0; i < component.embeddedModels.size(); ++i) {
        AltiumPcbEmbeddedModel &model = component.embeddedModels[i];
        model.id = pcbBodyModelId(component.name, static_cast<int>(i));
        AltiumPcbComponentBody body;
        body.overallHeight = units(std::max(0.2, component.height));
        body.modelId = model.id;
        body.modelEmbedded = true;
        body.model2dX = model.offsetX;
        body.model2dY = model.offsetY;
        body.model3dRotX = model.rotationX;
        body.model3dRotY = model.rotationY;
        body.model3dRotZ = model.rotationZ;
        body.model3dDz = units(model.offsetZ);
        body.modelName = model.name;
        body.outline = {QPointF(box.minX, box.minY), QPointF(box.maxX, box.minY),
                        QPointF(box.maxX, box.maxY), QPointF(box.minX, box.maxY)};
        component.bodies.append(body);
    }
}

AltiumPcbComponent buildAltiumPcbComponent(const FootprintIr &footprint, const QString &stepPath)
{
    AltiumPcbComponent component;
    component.name = footprint.name;
    component.description = footprint.description;
    component.height = footprint.height;

    for (const IrPad &pad : footprint.pads)
        component.pads.append(buildPcbPad(pad));

    for (const IrTrack &track : footprint.tracks)
        appendSegments(component.tracks, track.points, track.width, track.layer);

    // Free holes: unnumbered, non-plated round pads; the IR gives the radius.
    for (const IrHole &hole : footprint.holes) {
        AltiumPcbPad pad;
        pad.x = toAltiumX(hole.x);
        pad.y = toAltiumY(hole.y);
        const qint32 diameter = units(2.0 * hole.radius);
        pad.topXSize = pad.topYSize = pad.midXSize = pad.midYSize = diameter;
        pad.bottomXSize = pad.bottomYSize = pad.holeSize = diameter;
        pad.plated = false;
        pad.layer = 74;
        pad.surfaceMount = false;
        pad.locked = hole.locked;
        component.pads.append(pad);
    }

    for (const IrCircle &circle : footprint.circles) {
        AltiumPcbArc arc;
        arc.x = toAltiumX(circle.centerX);
        arc.y = toAltiumY(circle.centerY);
        arc.radius = units(circle.radius);
        arc.startAngle = 0.0;
        arc.endAngle = 360.0;
        arc.width = units(circle.width);
        arc.layer = layerOf(circle.layer);
        component.arcs.append(arc);
    }
    for (const IrArc &irArc : footprint.arcs) {
        AltiumPcbArc arc;
        arc.x = toAltiumX(irArc.centerX);
        arc.y = toAltiumY(irArc.centerY);
        arc.radius = units(irArc.radius);
        std::tie(arc.startAngle, arc.endAngle) =
            toAltiumArcAngles(irArc.startAngle, irArc.endAngle);
        arc.width = units(irArc.width);
        arc.layer = layerOf(irArc.layer);
        component.arcs.append(arc);
    }

    // IR rectangles are outlines (the IR has no fill), drawn as four edges as the KiCad writer
    // draws them. Altium refuses tracks without width, so a rectangle without a stroke width
    // gets EasyEDA's usual line width.
    for (const IrRectangle &rectangle : footprint.rectangles) {
        const QRectF &r = rectangle.rect;
        const QList<QPointF> edges = {r.topLeft(), r.topRight(), r.bottomRight(), r.bottomLeft(),
                                      r.topLeft()};
        const double width =
            rectangle.strokeWidth > 0.0 ? rectangle.strokeWidth : kDefaultOutlineWidthMm;
        appendSegments(component.tracks, edges, width, rectangle.layer);
    }

    for (const IrText &irText : footprint.texts) {
        AltiumPcbText text;
        text.x = toAltiumX(irText.x);
        text.y = toAltiumY(irText.y);
        text.text = irText.text;
        text.rotation = irText.rotation;
        text.height = units(irText.fontSize);
        text.strokeWidth = units(irText.strokeWidth);
        text.mirrored = irText.mirrored;
        text.layer = layerOf(irText.layer);
        component.texts.append(text);
    }

    for (const IrSolidRegion &region : footprint.solidRegions)
        component.regions.append(buildPcbRegion(region));

    for (const IrOutline &outline : footprint.outlines)
        appendSegments(component.tracks, outline.points, outline.width, outline.layer);

    if (stepPath.isEmpty()) {
        for (const Model3DIr &irModel : footprint.models) {
            if (!irModel.hasStepData())
                continue;
            AltiumPcbEmbeddedModel model;
            model.name = irModel.name;
            model.stepData = irModel.stepData;
            model.rotationX = irModel.rotationX;
            model.rotationY = irModel.rotationY;
            model.rotationZ = irModel.rotationZ;
            model.offsetX = toAltiumX(irModel.stepOffsetX + irModel.offsetX);
            model.offsetY = toAltiumY(irModel.stepOffsetY + irModel.offsetY);
            model.offsetZ = irModel.stepOffsetZ + irModel.offsetZ;
            component.embeddedModels.append(model);
        }
    } else {
        // Read without a wait: a FIFO or a device there is not read.
        const RegularFileRead file = RegularFileRead::whole(
            stepPath, std::numeric_limits<qint64>::max(), RegularFileRead::Links::Follow);
        const QByteArray bytes = file.bytes;
        if (!file.ok())
            qWarning().noquote() << "ExporterAltiumFootprint: Failed to open STEP file:"
                                 << stepPath;
        if (!bytes.isEmpty()) {
            AltiumPcbEmbeddedModel model;
            model.name = QFileInfo(stepPath).fileName();
            model.stepData = bytes;
            component.embeddedModels.append(model);
        }
    }

    // The origin every target shares, so that a placement file agrees across tools.
    const QPointF anchor = footprintAnchor(footprint);
    component.translate(toAltiumX(anchor.x()), toAltiumY(anchor.y()));

    buildPcbComponentBodies(component);
    return component;
}

} // namespace Corvane
