/*
 * Converts a parsed EasyEDA footprint from 10-mil units to millimetres, one element list after
 * another. buildFootprintIr drives the work: it joins pads and vias into one pad list, sends
 * coordinate lists, SVG paths and arcs through their own parsers, and holds the model's outline
 * back from the drawn outlines so that its centre can place the 3D model. Layer ids and shape
 * names go through lookups that have a default for whatever they do not know. Conversion carries
 * on past text it cannot read, leaving zeros, skipped points or empty lists in its place.
 */
#include "export/core/FootprintIrBuilder.h"

#include "import/SvgPathParser.h"
#include "utils/TextUtils.h"

#include <QRegularExpression>
#include <QStringList>
#include <QtMath>

#include <algorithm>
#include <cmath>
#include <limits>

namespace Corvane {

namespace {

// One EasyEDA unit (10 mil) in millimetres.
constexpr double kFootprintMmPerUnit = 0.254;

// EasyEDA layer ids of the layer table that carry the pads' expansions.
constexpr int kTopPasteLayerId = 5;
constexpr int kBottomPasteLayerId = 6;
constexpr int kTopMaskLayerId = 7;
constexpr int kBottomMaskLayerId = 8;
// Outlines on this layer are the projection of the 3D model: they place the model and are kept out
// of the IR's outlines.
constexpr int kModelOutlineLayerId = 19;
// A pad on this layer has copper on every layer (elsewhere 11 is the board outline).
constexpr int kAllCopperPadLayerId = 11;
constexpr int kKeepOutLayerId = 99;

QPointF scaled(double x, double y)
{
    return QPointF(x * kFootprintMmPerUnit, y * kFootprintMmPerUnit);
}

QList<QPointF> scaledPoints(const QList<QPointF> &points)
{
    QList<QPointF> result;
    result.reserve(points.size());
    for (const QPointF &point : points)
        result.append(point * kFootprintMmPerUnit);
    return result;
}

// The expansion of the first layer-table entry with the id; 0 when none matches.
double layerExpansion(const QList<FootprintLayer> &layers, int layerId)
{
    for (const FootprintLayer &layer : layers) {
        if (layer.layer_id == layerId)
            return layer.expansion;
    }
    return 0.0;
}

// Scales the lengths but copies the rotation and the expansions as they are. The order matters:
// the layer must be set before the expansion lookup reads it, and kind and hole length before the
// slot's ends are considered.
IrPad buildPad(const FootprintPad &source, const QList<FootprintLayer> &layers)
{
    IrPad pad;
    pad.number = source.number;
    pad.x = source.center_x * kFootprintMmPerUnit;
    pad.y = source.center_y * kFootprintMmPerUnit;
    pad.shape = padShapeFromName(source.shape);
    pad.size = QSizeF(source.width * kFootprintMmPerUnit, source.height * kFootprintMmPerUnit);
    // The pad meaning of 11 has to be tested first, because the general mapping turns 11 into
    // BoardOutline.
    pad.layer = source.layer_id == kAllCopperPadLayerId ? IrLayer::MultiLayer
                                                        : irLayerFromEasyeda(source.layer_id);
    pad.rotation = source.rotation;
    // The source gives a radius: 1.5 units become 1.5 * 2 * 0.254 = 0.762 mm.
    pad.holeDiameter = source.hole_radius * 2.0 * kFootprintMmPerUnit;
    pad.holeLength = source.hole_length * kFootprintMmPerUnit;
    pad.net = source.net;
    pad.plated = source.is_plated;
    pad.locked = source.is_locked;
    // NaN is not greater than 0 either.
    pad.kind = source.hole_radius > 0.0 ? IrPadKind::ThroughHole : IrPadKind::Smd;
    if (pad.kind == IrPadKind::Smd) {
        // Only BottomCopper selects the bottom entries; an SMD pad on any other layer, MultiLayer
        // included, reads the top ones.
        const bool bottom = pad.layer == IrLayer::BottomCopper;
        pad.maskExpansion = layerExpansion(layers, bottom ? kBottomMaskLayerId : kTopMaskLayerId);
        pad.pasteExpansion =
            layerExpansion(layers, bottom ? kBottomPasteLayerId : kTopPasteLayerId);
    }
    // A slot's axis is where its two hole points lie; anything else is no axis.
    if (pad.kind == IrPadKind::ThroughHole && pad.holeLength > 0.0) {
        const QList<QPointF> ends = parseScaledPointList(source.hole_point, kFootprintMmPerUnit);
        const bool finite = std::all_of(ends.cbegin(), ends.cend(), [](const QPointF &point) {
            return std::isfinite(point.x()) && std::isfinite(point.y());
        });
        // The count is taken after unreadable pairs were skipped. A non-finite end would spoil the
        // direction that slotAngle computes; with the list left empty, slotAngle falls back to the
        // pad's longer side.
        if (ends.size() == 2 && finite)
            pad.holePoints = ends;
    }
    if (pad.shape == IrPadShape::Polygon && !source.points.isEmpty()) {
        // The source's points are absolute while IrPad::polygon is relative to the centre: a
        // vertex at x = 4010 on a pad centred at 4000 becomes 10 * 0.254 = 2.54 mm.
        const QPointF centre(pad.x, pad.y);
        for (const QPointF &point : parseScaledPointList(source.points, kFootprintMmPerUnit))
            pad.polygon.append(point - centre);
    }
    return pad;
}

// The number stays empty, which is what makes hasThroughHolePads pass over vias. The land comes as
// a diameter and the drill as a radius, so only the drill is doubled.
IrPad buildVia(const FootprintVia &source)
{
    IrPad pad;
    pad.x = source.center_x * kFootprintMmPerUnit;
    pad.y = source.center_y * kFootprintMmPerUnit;
    pad.shape = IrPadShape::Ellipse;
    pad.kind = IrPadKind::ThroughHole;
    pad.size = QSizeF(source.diameter * kFootprintMmPerUnit, source.diameter * kFootprintMmPerUnit);
    pad.layer = IrLayer::MultiLayer;
    pad.holeDiameter = source.radius * 2.0 * kFootprintMmPerUnit;
    pad.net = source.net;
    pad.plated = true;
    pad.locked = source.is_locked;
    return pad;
}

IrArc buildArc(const FootprintArc &source)
{
    IrArc arc;
    // parseArcPath applies the scale itself, so its lengths must not be scaled again; only the
    // fallback below needs scaledPoints. A radius of 0 is its sign that the path gave no usable
    // arc.
    const ArcGeometry geometry = parseArcPath(source.path, kFootprintMmPerUnit);
    if (geometry.radius > 0.0) {
        arc.centerX = geometry.centerX;
        arc.centerY = geometry.centerY;
        arc.radius = geometry.radius;
        arc.startAngle = geometry.startAngle;
        arc.endAngle = geometry.endAngle;
    } else {
        // Not an arc command the centre form can use: fall back to the flattened path, with
        // the third point as the centre.
        const QList<QPointF> points = scaledPoints(parseSvgPath(source.path));
        // The radius is the distance from the first point to the third, so with fewer than three
        // points centre and radius stay 0.
        if (points.size() >= 3) {
            arc.centerX = points.at(2).x();
            arc.centerY = points.at(2).y();
            arc.radius = std::hypot(points.at(0).x() - points.at(2).x(),
                                    points.at(0).y() - points.at(2).y());
        }
    }
    arc.width = source.stroke_width * kFootprintMmPerUnit;
    arc.layer = irLayerFromEasyeda(source.layer_id);
    arc.net = source.net;
    arc.locked = source.is_locked;
    return arc;
}

IrText buildText(const FootprintText &source)
{
    IrText text;
    text.text = source.text;
    text.x = source.center_x * kFootprintMmPerUnit;
    text.y = source.center_y * kFootprintMmPerUnit;
    text.rotation = double(source.rotation);
    // The source flag is text: "1", or "true" in any letter case, mirrors; every other value
    // leaves the text unmirrored.
    text.mirrored =
        source.mirror == QLatin1String("1") || source.mirror.toLower() == QLatin1String("true");
    text.strokeWidth = source.stroke_width * kFootprintMmPerUnit;
    text.fontSize = source.font_size * kFootprintMmPerUnit;
    text.layer = irLayerFromEasyeda(source.layer_id);
    text.visible = source.is_displayed;
    text.isNameText = source.type == QLatin1String("N");
    text.locked = source.is_locked;
    if (!source.text_path.isEmpty())
        for (const QList<QPointF> &stroke : parseSvgSubpaths(source.text_path)) {
            // A single point draws no line and is dropped. Each remaining subpath keeps its own
            // list, so the gaps between strokes survive.
            if (stroke.size() >= 2)
                text.strokes.append(scaledPoints(stroke));
        }
    return text;
}

// The outline's path is SVG path data or, as a 3D outline's "points" attribute, a bare list of
// numbers; the second form has no commands, which the path parser rejects.
QList<QPointF> outlinePoints(const QString &path)
{
    // The letter e does not count as a command because it also occurs in numbers such as 1.5e3.
    const bool hasCommand = std::any_of(path.cbegin(), path.cend(), [](QChar c) {
        return c.isLetter() && c != QLatin1Char('e') && c != QLatin1Char('E');
    });
    if (!hasCommand)
        return parseScaledPointList(path, kFootprintMmPerUnit);
    QList<QPointF> points = parseSvgPath(path);
    // Text with letters may still give the SVG parser nothing. It then gets a second try as a bare
    // list, where pairs with an unreadable part are skipped.
    if (points.isEmpty() && !path.trimmed().isEmpty())
        return parseScaledPointList(path, kFootprintMmPerUnit);
    return scaledPoints(points);
}

// Where EasyEDA shows the 3D model: the centre of the model's outline that it draws on the
// footprint (the projection of the placed model), in millimetres. The SVGNODE's c_origin is
// the same point for most parts, but it keeps the value from when the model was attached
// and goes stale when the footprint is moved afterwards (C6186 holds 3984.7,2988.5 with its
// outline centred on 4000,3000), so the outline wins when there is one.
bool modelOutlineCentre(const FootprintData &footprint, QPointF &centre)
{
    // With the minima starting at the largest double and the maxima at the lowest, the first
    // ordinary point replaces all four. If no point turns up, the maxima stay below the minima,
    // which the test after the loops takes as "no outline".
    double minX = std::numeric_limits<double>::max();
    double minY = std::numeric_limits<double>::max();
    double maxX = std::numeric_limits<double>::lowest();
    double maxY = std::numeric_limits<double>::lowest();
    for (const FootprintOutline &outline : footprint.outlines) {
        if (outline.layer_id != kModelOutlineLayerId)
            continue;
        for (const QPointF &point : outlinePoints(outline.path)) {
            minX = std::min(minX, point.x());
            minY = std::min(minY, point.y());
            maxX = std::max(maxX, point.x());
            maxY = std::max(maxY, point.y());
        }
    }
    if (!(maxX >= minX && maxY >= minY))
        return false;
    // The middle of the bounding box, not the mean of the points, so a side with many points does
    // not pull it. Outlines from x = 3980 to 4020 units span 1010.92 to 1021.08 mm and give 1016
    // mm. The caller's centre is written only here, on success.
    centre = QPointF((minX + maxX) / 2.0, (minY + maxY) / 2.0);
    return true;
}

} // namespace

FootprintIr buildFootprintIr(const FootprintData &footprint)
{
    FootprintIr ir;
    ir.name = footprint.info.name;
    ir.description = footprint.info.description;
    // value(0) gives an empty string when the list is empty, where at(0) would be out of range;
    // the empty string is the IR's mark for "none".
    ir.unreadableNumber = footprint.unreadable_numbers.value(0);

    // Vias follow all the pads, so the first entries still match the source pads index by index.
    // Reserving the exact total leaves no spare room from growth.
    ir.pads.reserve(footprint.pads.size() + footprint.vias.size());
    for (const FootprintPad &pad : footprint.pads)
        ir.pads.append(buildPad(pad, footprint.layers));
    for (const FootprintVia &via : footprint.vias)
        ir.pads.append(buildVia(via));

    for (const FootprintTrack &source : footprint.tracks) {
        IrTrack track;
        track.points = parseScaledPointList(source.points, kFootprintMmPerUnit);
        track.width = source.stroke_width * kFootprintMmPerUnit;
        track.layer = irLayerFromEasyeda(source.layer_id);
        track.net = source.net;
        track.locked = source.is_locked;
        ir.tracks.append(track);
    }

    for (const FootprintHole &source : footprint.holes) {
        IrHole hole;
        hole.x = source.center_x * kFootprintMmPerUnit;
        hole.y = source.center_y * kFootprintMmPerUnit;
        hole.radius = source.radius * kFootprintMmPerUnit;
        hole.locked = source.is_locked;
        ir.holes.append(hole);
    }

    for (const FootprintCircle &source : footprint.circles) {
        IrCircle circle;
        circle.centerX = source.cx * kFootprintMmPerUnit;
        circle.centerY = source.cy * kFootprintMmPerUnit;
        circle.radius = source.radius * kFootprintMmPerUnit;
        circle.width = source.stroke_width * kFootprintMmPerUnit;
        circle.layer = irLayerFromEasyeda(source.layer_id);
        circle.locked = source.is_locked;
        ir.circles.append(circle);
    }

    for (const FootprintRectangle &source : footprint.rectangles) {
        IrRectangle rectangle;
        const QPointF topLeft = scaled(source.x, source.y);
        rectangle.rect = QRectF(topLeft.x(), topLeft.y(), source.width * kFootprintMmPerUnit,
                                source.height * kFootprintMmPerUnit);
        rectangle.strokeWidth = source.stroke_width * kFootprintMmPerUnit;
        rectangle.layer = irLayerFromEasyeda(source.layer_id);
        rectangle.rotation = 0.0;
        rectangle.locked = source.is_locked;
        ir.rectangles.append(rectangle);
    }

    for (const FootprintArc &arc : footprint.arcs)
        ir.arcs.append(buildArc(arc));

    for (const FootprintText &text : footprint.texts)
        ir.texts.append(buildText(text));

    for (const FootprintSolidRegion &source : footprint.solid_regions) {
        IrSolidRegion region;
        region.points = scaledPoints(parseSvgPath(source.path));
        region.layer = irLayerFromEasyeda(source.layer_id);
        // Either sign is enough: the source's own flag, or the layer the region lies on.
        region.keepOut = source.is_keep_out || source.layer_id == kKeepOutLayerId;
        region.locked = source.is_locked;
        ir.solidRegions.append(region);
    }

    for (const FootprintOutline &source : footprint.outlines) {
        // The model's projection is not drawn as an outline; modelOutlineCentre reads it from the
        // source data instead.
        if (source.layer_id == kModelOutlineLayerId)
            continue;
        IrOutline outline;
        outline.points = outlinePoints(source.path);
        outline.width = source.stroke_width * kFootprintMmPerUnit;
        outline.layer = irLayerFromEasyeda(source.layer_id);
        outline.locked = source.is_locked;
        ir.outlines.append(outline);
    }

    if (footprint.model_3d.hasModel()) {
        // The translation fills all three offsets first, then the outline's centre, already in
        // millimetres, replaces x and y only. Height, rotations and STEP offset stay as converted,
        // and without an outline the translation stands.
        Model3DIr model = buildModel3DIr(footprint.model_3d);
        QPointF centre;
        if (modelOutlineCentre(footprint, centre)) {
            model.offsetX = centre.x();
            model.offsetY = centre.y();
        }
        ir.models.append(model);
    }

    // Both sides must be positive; a zero, negative or NaN size leaves the flag false.
    ir.hasBoundingBox = footprint.bbox.width > 0.0 && footprint.bbox.height > 0.0;
    // Lists built by appending keep spare room; a held IR gives it back.
    for (IrTrack &track : ir.tracks)
        track.points.squeeze();
    ir.tracks.squeeze();
    ir.circles.squeeze();
    ir.rectangles.squeeze();
    ir.arcs.squeeze();
    ir.texts.squeeze();
    ir.solidRegions.squeeze();
    ir.outlines.squeeze();
    return ir;
}

// Only the translation is in EasyEDA units. The STEP offset is already in millimetres, and scaling
// it too would shrink it to about a quarter.
Model3DIr buildModel3DIr(const Model3DData &model)
{
    Model3DIr ir;
    ir.name = model.name;
    ir.offsetX = model.translation.x * kFootprintMmPerUnit;
    ir.offsetY = model.translation.y * kFootprintMmPerUnit;
    ir.offsetZ = model.translation.z * kFootprintMmPerUnit;
    ir.rotationX = model.rotation.x;
    ir.rotationY = model.rotation.y;
    ir.rotationZ = model.rotation.z;
    ir.stepOffsetX = model.step_offset_mm.x;
    ir.stepOffsetY = model.step_offset_mm.y;
    ir.stepOffsetZ = model.step_offset_mm.z;
    ir.objText = model.raw_obj;
    ir.stepData = model.step;
    return ir;
}

// Several ids share one result (1 and 9 both give TopCopper), so the source id cannot be recovered
// from the IR layer. Code that treats an id specially, as buildPad does with 11 and the outline
// loop with 19, has to test the source id itself.
IrLayer irLayerFromEasyeda(int layerId)
{
    switch (layerId) {
    case 1:
    case 9:
        return IrLayer::TopCopper;
    case 2:
        return IrLayer::BottomCopper;
    case 0:
    case 3:
    case 101:
        return IrLayer::TopSilk;
    case 4:
    case 103:
        return IrLayer::BottomSilk;
    case 5:
        return IrLayer::TopPaste;
    case 6:
        return IrLayer::BottomPaste;
    case 7:
        return IrLayer::TopMask;
    case 8:
        return IrLayer::BottomMask;
    case 10:
    case 11:
        return IrLayer::BoardOutline;
    case 12:
    case 15:
    case 20:
    case 21:
    case 22:
        return IrLayer::Document;
    case 13:
    case 100:
        return IrLayer::TopAssembly;
    case 14:
    case 102:
        return IrLayer::BottomAssembly;
    case 99:
        return IrLayer::KeepOut;
    default:
        return IrLayer::Unknown;
    }
}

IrPadShape padShapeFromName(const QString &name)
{
    const QString upper = name.toUpper();
    if (upper == QLatin1String("ELLIPSE") || upper == QLatin1String("CIRCLE") ||
        upper == QLatin1String("ROUND"))
        return IrPadShape::Ellipse;
    if (upper == QLatin1String("OVAL"))
        return IrPadShape::Oval;
    if (upper == QLatin1String("ROUNDEDRECT") || upper == QLatin1String("ROUNDEDRECTANGLE"))
        return IrPadShape::RoundRect;
    // For these shapes buildPad takes the outline from the source's points; when the source has
    // none, the pad's polygon stays empty.
    if (upper == QLatin1String("POLYGON") || upper == QLatin1String("OCTAGON"))
        return IrPadShape::Polygon;
    if (upper == QLatin1String("TRAPEZOID"))
        return IrPadShape::Trapezoid;
    return IrPadShape::Rect; // also "RECT", "RECTANGLE" and every unknown name
}

// Fills two slots in turn and closes a pair at every second token. Only white space separates
// tokens; a comma stays part of the token it touches.
QList<QPointF> parseScaledPointList(const QString &text, double scale)
{
    // Read in place: 3D outlines hold thousands of numbers, and a list of pieces would cost
    // more than the numbers themselves.
    const QStringView view(text);
    const qsizetype size = view.size();
    QList<QPointF> points;
    double values[2] = {0.0, 0.0};
    bool valid[2] = {false, false};
    int filled = 0;
    qsizetype i = 0;
    while (i < size) {
        while (i < size && view.at(i).isSpace())
            ++i;
        const qsizetype start = i;
        while (i < size && !view.at(i).isSpace())
            ++i;
        // Only trailing white space leads here without a token.
        if (start == i)
            break;
        // An unreadable token still takes its slot, so later pairs keep x and y in step: with
        // scale 1, "1 2 ? 4 5 6" gives (1, 2) and (5, 6).
        valid[filled] = readDecimal(view.mid(start, i - start), values[filled]);
        if (++filled == 2) {
            if (valid[0] && valid[1])
                points.append(QPointF(values[0] * scale, values[1] * scale));
            filled = 0;
        }
    }
    return points;
}

namespace {

// Splits an arc path into command letters and number texts: a letter or a minus sign ends
// the pending number, a minus sign starts the next one; commas and white space separate.
QStringList tokenizeArcPath(const QString &path)
{
    QStringList tokens;
    QString pending;
    const auto flush = [&tokens, &pending] {
        // Nothing is added when no number is pending, so a run of separators makes no empty
        // tokens, which would shift the fixed operand positions that parseArcPath reads.
        const QString token = pending.trimmed();
        if (!token.isEmpty())
            tokens.append(token);
        pending.clear();
    };
    for (const QChar c : path) {
        if (c.isLetter()) {
            flush();
            tokens.append(QString(c));
        } else if (c == QLatin1Char('-')) {
            // The minus ends one number and begins the next: "10-5" gives "10" and "-5".
            flush();
            pending = QStringLiteral("-");
        } else if (c == QLatin1Char(',') || c.isSpace()) {
            flush();
        } else {
            pending.append(c);
        }
    }
    // The last number has no separator after it and would be lost without this.
    flush();
    return tokens;
}

// An unreadable token counts as 0 and does not reject the arc. The index must be within the list;
// parseArcPath checks that before it reads a command's operands.
double tokenNumber(const QStringList &tokens, qsizetype index)
{
    bool ok = false;
    const double value = tokens.at(index).toDouble(&ok);
    return ok ? value : 0.0;
}

// toInt takes whole numbers only, so a flag written "1.0" reads as 0.
int tokenInteger(const QStringList &tokens, qsizetype index)
{
    bool ok = false;
    const int value = tokens.at(index).toInt(&ok);
    return ok ? value : 0;
}

} // namespace

// Reads the start point, the radii, the flags and the end point from the tokens, solves for the
// centre in the ellipse's own axes, then measures the start angle and the signed turn around it.
// Work is done in source units; the scale is applied only when the result is filled.
ArcGeometry parseArcPath(const QString &path, double scale)
{
    if (path.isEmpty())
        return {};

    const QStringList tokens = tokenizeArcPath(path);
    bool hasMove = false;
    bool hasArc = false;
    double x1 = 0.0, y1 = 0.0, x2 = 0.0, y2 = 0.0;
    double rx = 0.0, ry = 0.0, rotation = 0.0;
    int largeArc = 0, sweep = 0;
    // Tokens that do not begin a complete M or A command are stepped over. A later command
    // overwrites an earlier one, so the last M and the last A count, and both letters are taken in
    // either case.
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        const QString command = tokens.at(i).left(1).toUpper();
        if (command == QLatin1String("M") && i + 2 < tokens.size()) {
            x1 = tokenNumber(tokens, i + 1);
            y1 = tokenNumber(tokens, i + 2);
            hasMove = true;
            i += 2;
        } else if (command == QLatin1String("A") && i + 7 < tokens.size()) {
            rx = tokenNumber(tokens, i + 1);
            ry = tokenNumber(tokens, i + 2);
            rotation = tokenNumber(tokens, i + 3);
            largeArc = tokenInteger(tokens, i + 4);
            sweep = tokenInteger(tokens, i + 5);
            x2 = tokenNumber(tokens, i + 6);
            y2 = tokenNumber(tokens, i + 7);
            hasArc = true;
            // Skips the seven operands; the loop's own increment then passes the command letter.
            i += 7;
        }
    }
    // The negated comparisons also turn away NaN. Both radii are divisors further down, so neither
    // may be zero.
    if (!hasMove || !hasArc || !(rx > 0.0) || !(ry > 0.0))
        return {};

    // Endpoint to centre parameterisation of the SVG implementation notes (radii kept).
    const double phi = qDegreesToRadians(rotation);
    const double cosPhi = std::cos(phi);
    const double sinPhi = std::sin(phi);
    // Half the chord from end to start. Turning it by -phi gives the start point in the ellipse's
    // own axes, with the chord's midpoint as origin.
    const double hx = (x1 - x2) / 2.0;
    const double hy = (y1 - y2) / 2.0;
    const double x1p = cosPhi * hx + sinPhi * hy;
    const double y1p = -sinPhi * hx + cosPhi * hy;
    const double rx2 = rx * rx;
    const double ry2 = ry * ry;
    const double denominator = rx2 * y1p * y1p + ry2 * x1p * x1p;
    double q =
        denominator != 0.0 ? (rx2 * ry2 - rx2 * y1p * y1p - ry2 * x1p * x1p) / denominator : 0.0;
    // q is negative when the radii are too short to span the end points: radii of 3 with ends 10
    // apart on the x axis give (81 - 225) / 225 = -0.64. Taking 0 puts the centre on the chord's
    // midpoint and avoids the root of a negative number. The negated test catches NaN as well.
    if (!(q > 0.0))
        q = 0.0;
    // Two centres generally fit the same ends and radii; the flags pick one of them, equal flags
    // taking the negative sign.
    const double sign = largeArc == sweep ? -1.0 : 1.0;
    const double root = std::sqrt(q);
    const double cxp = sign * root * rx * y1p / ry;
    const double cyp = -sign * root * ry * x1p / rx;
    const double cx = cosPhi * cxp - sinPhi * cyp + (x1 + x2) / 2.0;
    const double cy = sinPhi * cxp + cosPhi * cyp + (y1 + y2) / 2.0;

    // Vectors from the centre to the start (u) and the end (v), each axis divided by its radius,
    // so that the angles are measured on a unit circle.
    const double ux = (x1p - cxp) / rx;
    const double uy = (y1p - cyp) / ry;
    const double vx = (-x1p - cxp) / rx;
    const double vy = (-y1p - cyp) / ry;
    double theta1 = signedAngleBetween(1.0, 0.0, ux, uy);
    // Brings the start into [0, 360) degrees. The end is start plus turn and is not wrapped, so
    // the direction of the arc can be read from the two angles.
    while (theta1 < 0.0)
        theta1 += 2.0 * M_PI;
    while (theta1 >= 2.0 * M_PI)
        theta1 -= 2.0 * M_PI;
    double delta = signedAngleBetween(ux, uy, vx, vy);
    // signedAngleBetween gives the shorter turn; a turn against the sweep flag is replaced by the
    // one the other way round. With sweep set, -90 degrees becomes 270.
    if (sweep != 0 && delta < 0.0)
        delta += 2.0 * M_PI;
    else if (sweep == 0 && delta > 0.0)
        delta -= 2.0 * M_PI;

    ArcGeometry arc;
    if (!std::isfinite(cx) || !std::isfinite(cy) || !std::isfinite(rx * scale) ||
        !std::isfinite(theta1 + delta))
        return arc; // a number of the path was not finite: no usable arc
    // "M 0 0 A 10 10 0 0 1 10 10" has q = 1 and its centre at (0, 10). The start angle of -90
    // wraps to 270 and the turn is +90, so scale 0.254 gives centre (0, 2.54), radius 2.54 and
    // angles 270 to 360.
    arc.centerX = cx * scale;
    arc.centerY = cy * scale;
    // The result is a circle of radius rx; ry has entered only the centre and the angles.
    arc.radius = rx * scale;
    arc.startAngle = qRadiansToDegrees(theta1);
    arc.endAngle = qRadiansToDegrees(theta1 + delta);
    return arc;
}

double signedAngleBetween(double ux, double uy, double vx, double vy)
{
    const double lengths = std::hypot(ux, uy) * std::hypot(vx, vy);
    // The negated form also returns 0 for NaN lengths, and the limit keeps the division below away
    // from zero.
    if (!(lengths >= 1e-12))
        return 0.0;
    // Rounding can push the quotient just past 1 or -1, where acos would give NaN.
    const double cosine = std::clamp((ux * vx + uy * vy) / lengths, -1.0, 1.0);
    const double angle = std::acos(cosine);
    // acos gives only the size of the angle; the sign of the cross product gives its direction,
    // positive being clockwise as seen with y down. From (1, 0) to (0, -1) the product is -1 and
    // the result -pi/2. Exactly opposite vectors have a product of 0 and give +pi.
    return ux * vy - uy * vx < 0.0 ? -angle : angle;
}

} // namespace Corvane
