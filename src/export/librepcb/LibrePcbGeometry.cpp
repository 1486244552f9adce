/*
 * Converts IR geometry into what LibrePCB elements can hold and writes the nodes they have in
 * common. Footprint points are moved to an origin and mirrored in y, layers and pad shapes are
 * mapped to LibrePCB's names, and pins are pulled onto its grid. Arcs, ellipses and Bezier curves
 * become point lists, because the vertices written here carry no curvature. The functions keep no
 * state; where something has no counterpart they return an empty name or a result marked as not
 * ok, which the caller must test before writing.
 */
#include "export/librepcb/LibrePcbGeometry.h"
#include "export/librepcb/LibrePcbMessages.h"

#include "export/librepcb/SExpressionWriter.h"

#include <QtMath>

#include <algorithm>
#include <cmath>

namespace Corvane {

namespace {

constexpr double kGrid = 2.54;
// Half a grid step, 1.27, plus a small allowance, so that a pin exactly midway between two lines
// is not refused because of rounding.
constexpr double kMaxPinMove = 1.270001;
constexpr double kLibrePcbPinLength = 2.54;

// Halves away from zero, as LibrePCB's own grid mapping.
double roundHalfAway(double value)
{
    // Truncation drops the fraction towards zero, so the half is added with the sign of the value:
    // 2.5 becomes 3 and -2.5 becomes -3.
    return std::trunc(value + (value < 0.0 ? -0.5 : 0.5));
}

// For example 3.9 / 2.54 is about 1.54, which rounds to 2 and gives 5.08.
double nearestGridLine(double value)
{
    return roundHalfAway(value / kGrid) * kGrid;
}

// A relative comparison, measured against the smaller value. Two zeros are equal, but zero and any
// other number are not, however small that number is.
bool sameSize(double a, double b)
{
    return std::abs(a - b) * 1e12 <= std::min(std::abs(a), std::abs(b));
}

// The flag marks the first point, which must replace the empty box and not be joined to it;
// otherwise the origin would always be inside. QRectF's own union is no help, as it ignores
// rectangles without width and height, such as a single point.
void grow(QRectF &box, bool &valid, const QPointF &point)
{
    if (!valid) {
        box = QRectF(point, QSizeF(0.0, 0.0));
        valid = true;
        return;
    }
    const double left = std::min(box.left(), point.x());
    const double top = std::min(box.top(), point.y());
    const double right = std::max(box.right(), point.x());
    const double bottom = std::max(box.bottom(), point.y());
    box = QRectF(QPointF(left, top), QPointF(right, bottom));
}

// Points along an elliptical arc with both ends included, in the direction given by the sign of
// the sweep. Equal angles mean a full turn, so an empty arc cannot be expressed; 0 to 360 gives
// the same turn.
QList<QPointF> sweepPoints(const QPointF &centre, double radiusX, double radiusY, double startAngle,
                           double endAngle, int segmentsPerTurn)
{
    double sweep = endAngle - startAngle;
    if (std::abs(sweep) <= 1e-12)
        sweep = 360.0;
    // At 32 segments per turn a sweep of 90 degrees gives 8 segments and 9 points. Very short arcs
    // get two segments, so that a point between the ends keeps some of the bend.
    int count = int(std::ceil(std::abs(sweep) / 360.0 * segmentsPerTurn));
    if (count < 3)
        count = 2;
    QList<QPointF> points;
    points.reserve(count + 1);
    for (int i = 0; i <= count; ++i) {
        const double angle = qDegreesToRadians(startAngle + i * sweep / count);
        points.append(QPointF(centre.x() + radiusX * std::cos(angle),
                              centre.y() + radiusY * std::sin(angle)));
    }
    return points;
}

} // namespace

// With the origin at (10, 5) the point (12, 8) becomes (2, -3). Mirroring one axis also reverses
// the sense of rotation, so a list of points that ran clockwise runs counter-clockwise afterwards.
QPointF LibrePcbGeometry::packagePoint(const QPointF &irPoint, const QPointF &origin)
{
    // The footprint IR grows y downward, a LibrePCB package upward.
    return QPointF(irPoint.x() - origin.x(), -(irPoint.y() - origin.y()));
}

QList<QPointF> LibrePcbGeometry::packagePoints(const QList<QPointF> &irPoints,
                                               const QPointF &origin)
{
    QList<QPointF> points;
    points.reserve(irPoints.size());
    for (const QPointF &point : irPoints)
        points.append(packagePoint(point, origin));
    return points;
}

// Several IR layers may share one LibrePCB layer, so the mapping cannot be undone. An empty result
// means the layer has no counterpart here.
QString LibrePcbGeometry::layerName(IrLayer layer)
{
    switch (layer) {
    case IrLayer::TopCopper:
        return QStringLiteral("top_cu");
    case IrLayer::BottomCopper:
        return QStringLiteral("bot_cu");
    case IrLayer::TopSilk:
    case IrLayer::TopOverlay:
        return QStringLiteral("top_legend");
    case IrLayer::BottomSilk:
    case IrLayer::BottomOverlay:
        return QStringLiteral("bot_legend");
    case IrLayer::TopPaste:
        return QStringLiteral("top_solder_paste");
    case IrLayer::BottomPaste:
        return QStringLiteral("bot_solder_paste");
    case IrLayer::TopMask:
        return QStringLiteral("top_stop_mask");
    case IrLayer::BottomMask:
        return QStringLiteral("bot_stop_mask");
    case IrLayer::TopAssembly:
    case IrLayer::Document:
        return QStringLiteral("top_documentation");
    case IrLayer::BottomAssembly:
        return QStringLiteral("bot_documentation");
    case IrLayer::KeepOut:
        return QStringLiteral("top_courtyard");
    case IrLayer::BoardOutline:
        return QStringLiteral("top_package_outlines");
    // These are listed one by one instead of under a default, so that compilers which warn about
    // unhandled enum values point here when a layer is added.
    case IrLayer::InnerCopper1:
    case IrLayer::InnerCopper2:
    case IrLayer::InnerCopper3:
    case IrLayer::InnerCopper4:
    case IrLayer::MultiLayer:
    case IrLayer::Mechanical1:
    case IrLayer::Mechanical2:
    case IrLayer::User1:
    case IrLayer::User2:
    case IrLayer::Unknown:
        break;
    }
    return QString();
}

// Document is not included, although layerName puts it on the same layer as TopAssembly.
bool LibrePcbGeometry::isAssemblyLayer(IrLayer layer)
{
    return layer == IrLayer::TopAssembly || layer == IrLayer::BottomAssembly;
}

// An IR pin points outward to its connection end, whereas a LibrePCB pin line runs from that end
// inward, to the right at 0 degrees. A pin on the right side therefore needs 180.
double LibrePcbGeometry::pinRotation(IrPinDirection direction)
{
    switch (direction) {
    case IrPinDirection::Right:
        return 180.0;
    case IrPinDirection::Left:
        return 0.0;
    case IrPinDirection::Up:
        return 270.0;
    case IrPinDirection::Down:
        return 90.0;
    }
    return 0.0;
}

// An empty result refuses the pad, and the reason has then been added to the messages with the
// label. "roundrect" is only half the answer: padRadius tells square corners from fully rounded
// ones.
QString LibrePcbGeometry::padShape(const IrPad &pad, QStringList &messages, const QString &label)
{
    switch (pad.shape) {
    case IrPadShape::Rect:
        return QStringLiteral("roundrect");
    case IrPadShape::Ellipse:
        // A circle is a square with fully rounded corners, so 1.6 by 1.6 passes; 1.6 by 1.5 would
        // turn into an obround and is refused.
        if (sameSize(pad.size.width(), pad.size.height()))
            return QStringLiteral("roundrect");
        messages.append(
            LibrePcbMessages::text(
                QT_TRANSLATE_NOOP("LibrePcbMessages", "LibrePCB: 非圆椭圆焊盘无法准确表达：%1"))
                .arg(label));
        return QString();
    case IrPadShape::Oval:
        // An obround: LibrePCB draws it as a fully rounded rectangle.
        return QStringLiteral("roundrect");
    case IrPadShape::RoundRect:
        messages.append(
            LibrePcbMessages::text(
                QT_TRANSLATE_NOOP(
                    "LibrePcbMessages",
                    "LibrePCB: 当前 IR 未保存圆角半径，拒绝将圆角矩形静默降级为矩形：%1"))
                .arg(label));
        return QString();
    case IrPadShape::Polygon:
        // Fewer than three points enclose no area. The same holds for the trapezoid below, which
        // is drawn from its polygon and not from the pad size.
        if (pad.polygon.size() > 2)
            return QStringLiteral("custom");
        messages.append(
            LibrePcbMessages::text(
                QT_TRANSLATE_NOOP("LibrePcbMessages", "LibrePCB: 多边形焊盘缺少有效顶点：%1"))
                .arg(label));
        return QString();
    case IrPadShape::Trapezoid:
        if (pad.polygon.size() > 2)
            return QStringLiteral("custom");
        messages.append(LibrePcbMessages::text(
                            QT_TRANSLATE_NOOP("LibrePcbMessages",
                                              "LibrePCB: 梯形焊盘缺少有效顶点，无法保留形状：%1"))
                            .arg(label));
        return QString();
    }
    // Reached only by a value outside the cases above, since each of them returns.
    messages.append(
        LibrePcbMessages::text(
            QT_TRANSLATE_NOOP("LibrePcbMessages", "LibrePCB: 未知焊盘形状，拒绝导出：%1"))
            .arg(label));
    return QString();
}

// A ratio, not a length: 1 rounds the corners fully, 0 leaves them square. It does not look at the
// size, so an ellipse must have passed padShape's test for equal sides first.
double LibrePcbGeometry::padRadius(const IrPad &pad)
{
    return pad.shape == IrPadShape::Ellipse || pad.shape == IrPadShape::Oval ? 1.0 : 0.0;
}

// The tolerance absorbs rounding: 5.0800005 counts as on the grid, 5.081 does not. A value that is
// not a number gives false.
bool LibrePcbGeometry::isOnGrid(double value)
{
    return std::abs(value - nearestGridLine(value)) < 1e-6;
}

// A zero or negative length is replaced by one grid step.
double LibrePcbGeometry::pinLength(const IrPin &pin)
{
    return pin.length > 0.0 ? pin.length : kLibrePcbPinLength;
}

// Moves the connection end outward along the pin to the next grid line, and sideways to the
// nearest one. The length grows by the outward move, so the inner end keeps its place along the
// pin. A Right pin at x 4.5 with length 2.54 goes to 5.08 and becomes 3.12 long; its inner end
// stays at 1.96.
LibrePcbGeometry::PinSnap LibrePcbGeometry::snapPin(const IrPin &pin)
{
    PinSnap snap;
    const double x = pin.x;
    const double y = pin.y;
    const double gx = nearestGridLine(x);
    const double gy = nearestGridLine(y);
    // Also false for a coordinate that is not a number.
    if (!(std::abs(gx - x) <= kMaxPinMove) || !(std::abs(gy - y) <= kMaxPinMove))
        return snap;
    double moved = 0.0;
    switch (pin.direction) {
    case IrPinDirection::Right: {
        // The small term keeps a coordinate that lies on a line, apart from rounding noise, from
        // being pushed a whole step further. Without it a quotient of 2.0000000001 would go up to
        // 3.
        const double nx = std::ceil(x / kGrid - 1e-9) * kGrid;
        moved = nx - x;
        snap.point = QPointF(nx, gy);
        break;
    }
    case IrPinDirection::Left: {
        const double nx = std::floor(x / kGrid + 1e-9) * kGrid;
        moved = x - nx;
        snap.point = QPointF(nx, gy);
        break;
    }
    case IrPinDirection::Up: {
        const double ny = std::ceil(y / kGrid - 1e-9) * kGrid;
        moved = ny - y;
        snap.point = QPointF(gx, ny);
        break;
    }
    case IrPinDirection::Down: {
        const double ny = std::floor(y / kGrid + 1e-9) * kGrid;
        moved = y - ny;
        snap.point = QPointF(gx, ny);
        break;
    }
    // Without a known direction there is no outward side, so the nearest grid point is taken and
    // the length is not changed.
    default:
        snap.point = QPointF(gx, gy);
        break;
    }
    // Moving outward can take almost a full step, more than the nearest-line test above allows
    // for. A Right pin at 3.0 is 0.46 from its nearest line but would have to move 2.08 to reach
    // 5.08, so it is refused. The point is already filled in by then, so ok has to be read first.
    if (moved > kMaxPinMove)
        return snap;
    snap.ok = true;
    snap.length = pinLength(pin) + moved;
    return snap;
}

// The box stays in IR coordinates, with y down, and is not valid when nothing was added. It
// encloses outlines and centre lines without stroke widths, and texts do not count.
LibrePcbGeometry::Bounds LibrePcbGeometry::footprintBounds(const FootprintIr &footprint)
{
    Bounds bounds;
    const auto add = [&bounds](const QPointF &point) { grow(bounds.box, bounds.valid, point); };
    for (const IrPad &pad : footprint.pads) {
        const double w = pad.size.width() / 2.0;
        const double h = pad.size.height() / 2.0;
        add(QPointF(pad.x - w, pad.y - h));
        add(QPointF(pad.x + w, pad.y + h));
    }
    // The turned corners are used, because a rotated rectangle reaches beyond its unrotated box.
    for (const IrRectangle &rectangle : footprint.rectangles) {
        for (const QPointF &point : rectangleOutline(rectangle.rect, rectangle.rotation))
            add(point);
    }
    for (const IrCircle &circle : footprint.circles) {
        add(QPointF(circle.centerX - circle.radius, circle.centerY - circle.radius));
        add(QPointF(circle.centerX + circle.radius, circle.centerY + circle.radius));
    }
    for (const IrOutline &outline : footprint.outlines) {
        for (const QPointF &point : outline.points)
            add(point);
    }
    for (const IrTrack &track : footprint.tracks) {
        for (const QPointF &point : track.points)
            add(point);
    }
    for (const IrSolidRegion &region : footprint.solidRegions) {
        for (const QPointF &point : region.points)
            add(point);
    }
    // Sampled points are used so that a quarter arc counts only for the part it covers, not for
    // its whole circle.
    for (const IrArc &arc : footprint.arcs) {
        for (const QPointF &point :
             arcPoints(QPointF(arc.centerX, arc.centerY), arc.radius, arc.startAngle, arc.endAngle))
            add(point);
    }
    for (const IrHole &hole : footprint.holes) {
        add(QPointF(hole.x - hole.radius, hole.y - hole.radius));
        add(QPointF(hole.x + hole.radius, hole.y + hole.radius));
    }
    return bounds;
}

// Pins count with their connection point only, and arcs, paths and texts not at all. When nothing
// was added the result is a 10 by 10 box around the origin, so the caller always gets an area to
// work with.
QRectF LibrePcbGeometry::symbolBounds(const SymbolIr &symbol)
{
    QRectF box;
    bool valid = false;
    const auto add = [&box, &valid](double x, double y) { grow(box, valid, QPointF(x, y)); };
    for (const IrSymbolRectangle &rectangle : symbol.rectangles) {
        add(rectangle.x0, rectangle.y0);
        add(rectangle.x1, rectangle.y1);
    }
    for (const QList<IrSymbolPolyline> *list : {&symbol.polygons, &symbol.polylines}) {
        for (const IrSymbolPolyline &line : *list) {
            for (const QPointF &point : line.points)
                add(point.x(), point.y());
        }
    }
    for (const IrPin &pin : symbol.pins)
        add(pin.x, pin.y);
    for (const IrSymbolCircle &circle : symbol.circles) {
        add(circle.centerX - circle.radius, circle.centerY - circle.radius);
        add(circle.centerX + circle.radius, circle.centerY + circle.radius);
    }
    for (const IrSymbolEllipse &ellipse : symbol.ellipses) {
        add(ellipse.centerX - ellipse.radiusX, ellipse.centerY - ellipse.radiusY);
        add(ellipse.centerX + ellipse.radiusX, ellipse.centerY + ellipse.radiusY);
    }
    return valid ? box : QRectF(-5.0, -5.0, 10.0, 10.0);
}

// Turns the corners about the centre of the box and repeats the first at the end, so the five
// points form a closed outline. For a box 4 wide and 2 high around the origin, 90 degrees takes
// the corner (-2, -1) to (1, -2).
QList<QPointF> LibrePcbGeometry::rectangleOutline(const QRectF &box, double rotation)
{
    const QPointF centre = box.center();
    const double angle = qDegreesToRadians(rotation);
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    QList<QPointF> points;
    for (const QPointF &corner :
         {box.topLeft(), box.topRight(), box.bottomRight(), box.bottomLeft()}) {
        const QPointF d = corner - centre;
        points.append(
            QPointF(centre.x() + d.x() * c - d.y() * s, centre.y() + d.x() * s + d.y() * c));
    }
    points.append(points.first());
    return points;
}

QList<QPointF> LibrePcbGeometry::arcPoints(const QPointF &centre, double radius, double startAngle,
                                           double endAngle)
{
    return sweepPoints(centre, radius, radius, startAngle, endAngle, 32);
}

// Finer than a circular arc, 7.5 degrees a step. With unequal radii the angles are parameters of
// the ellipse, not the directions in which the points are seen from the centre.
QList<QPointF> LibrePcbGeometry::ellipseArcPoints(const QPointF &centre, double radiusX,
                                                  double radiusY, double startAngle,
                                                  double endAngle)
{
    return sweepPoints(centre, radiusX, radiusY, startAngle, endAngle, 48);
}

// Finds the circle through the three points, then samples it from start to end by way of the
// middle point.
QList<QPointF> LibrePcbGeometry::threePointArcPoints(const QPointF &start, const QPointF &mid,
                                                     const QPointF &end)
{
    const double ax = start.x(), ay = start.y();
    const double bx = mid.x(), by = mid.y();
    const double cx = end.x(), cy = end.y();
    // Four times the signed area of the triangle; it is zero when the points lie on one line, and
    // the centre below is divided by it.
    const double d = 2.0 * (ax * (by - cy) + bx * (cy - ay) + cx * (ay - by));
    const double scale = std::max({std::abs(ax - bx), std::abs(ay - by), std::abs(cx - bx),
                                   std::abs(cy - by), std::abs(ax - cx), std::abs(ay - cy)});
    // The limit grows with the square of the size, like the area, so small and large arcs are
    // judged alike. Points in a line, or with equal start and end, have no single circle and are
    // returned unchanged.
    if (!(std::abs(d) > 1e-9 * std::max(scale * scale, 1e-12)))
        return {start, mid, end};
    const double a2 = ax * ax + ay * ay;
    const double b2 = bx * bx + by * by;
    const double c2 = cx * cx + cy * cy;
    const QPointF centre((a2 * (by - cy) + b2 * (cy - ay) + c2 * (ay - by)) / d,
                         (a2 * (cx - bx) + b2 * (ax - cx) + c2 * (bx - ax)) / d);
    const auto angleOf = [&centre](const QPointF &point) {
        return qRadiansToDegrees(std::atan2(point.y() - centre.y(), point.x() - centre.x()));
    };
    const auto positive = [](double angle) {
        angle = std::fmod(angle, 360.0);
        return angle < 0.0 ? angle + 360.0 : angle;
    };
    const double a0 = angleOf(start);
    // Both angles are measured counter-clockwise from the start, in the range 0 to 360. With the
    // start at 0, the end at 90 and the middle at 180 degrees, the middle comes after the end, so
    // the sweep is -270 and passes through 180.
    const double toEnd = positive(angleOf(end) - a0);
    const double toMid = positive(angleOf(mid) - a0);
    // Counter-clockwise when the middle point comes first that way round, else clockwise.
    const double sweep = toMid < toEnd ? toEnd : toEnd - 360.0;
    const double radius = std::hypot(ax - centre.x(), ay - centre.y());
    QList<QPointF> points = arcPoints(centre, radius, a0, a0 + sweep);
    // The ends exactly where the source has them.
    points.first() = start;
    points.last() = end;
    return points;
}

// Samples one cubic segment at 25 evenly spaced parameters, both end points included. A list that
// does not have exactly four points is returned as it is and so becomes a plain polyline.
QList<QPointF> LibrePcbGeometry::flattenCubicBezier(const QList<QPointF> &points)
{
    if (points.size() != 4)
        return points;
    QList<QPointF> curve;
    for (int i = 0; i <= 24; ++i) {
        const double t = i / 24.0;
        const double u = 1.0 - t;
        curve.append(u * u * u * points[0] + 3.0 * u * u * t * points[1] +
                     3.0 * u * t * t * points[2] + t * t * t * points[3]);
    }
    return curve;
}

// The name position relative to the pin, in the pin's own unrotated frame, hence the turn by minus
// the rotation. For a pin at (10, 0) rotated by 180 degrees, a name at (6, 0) gives (4, 0).
// Without a position the name goes 1.27 beyond the inner end, so the length matters only then.
QPointF LibrePcbGeometry::pinNameOffset(const IrPin &pin, double length, double rotation)
{
    if (!pin.hasNamePosition)
        return QPointF(length + 1.27, 0.0);
    const double vx = pin.nameX - pin.x;
    const double vy = pin.nameY - pin.y;
    const double angle = qDegreesToRadians(rotation);
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    return QPointF(vx * c + vy * s, -vx * s + vy * c);
}

// Angle 0 makes each edge straight, so curves must have been flattened before. The outline is not
// closed here: a caller that wants the last edge repeats the first point.
void LibrePcbGeometry::addVertexNodes(SExpressionWriter &writer, const QList<QPointF> &points)
{
    for (const QPointF &point : points) {
        writer.openNode(QStringLiteral("vertex"));
        writer.addPointNode(QStringLiteral("position"), point.x(), point.y());
        writer.addRawNode(QStringLiteral("angle"), QStringLiteral("0"));
        writer.closeNode();
    }
}

// Points are written as given, so they must already be in the target's coordinates. The identifier
// has to be unique within the element.
SExpressionWriter &LibrePcbGeometry::addPolygonNode(SExpressionWriter &writer,
                                                    const QString &identifier, const QString &layer,
                                                    const QList<QPointF> &points, double width,
                                                    bool fill)
{
    writer.openNode(QStringLiteral("polygon")).addToken(identifier);
    writer.addRawNode(QStringLiteral("layer"), layer);
    writer.addNumberNode(QStringLiteral("width"), width);
    writer.addRawNode(QStringLiteral("fill"), formatLibrePcbBool(fill));
    writer.addRawNode(QStringLiteral("grab_area"), QStringLiteral("false"));
    addVertexNodes(writer, points);
    return writer.closeNode();
}

// The position is the centre of the text, because both alignments are fixed to center. A height or
// stroke width that is not positive is replaced, by 1.0 and 0.15.
SExpressionWriter &LibrePcbGeometry::addStrokeTextNode(
    SExpressionWriter &writer, const QString &identifier, const QString &layer, const QString &text,
    const QPointF &position, double rotation, double height, double strokeWidth, bool mirror)
{
    writer.openNode(QStringLiteral("stroke_text")).addToken(identifier);
    writer.addRawNode(QStringLiteral("layer"), layer);
    writer.addNumberNode(QStringLiteral("height"), height > 0.0 ? height : 1.0);
    writer.addNumberNode(QStringLiteral("stroke_width"), strokeWidth > 0.0 ? strokeWidth : 0.15);
    writer.addRawNode(QStringLiteral("letter_spacing"), QStringLiteral("auto"));
    writer.addRawNode(QStringLiteral("line_spacing"), QStringLiteral("auto"));
    writer.openNode(QStringLiteral("align"))
        .addToken(QStringLiteral("center"))
        .addToken(QStringLiteral("center"))
        .closeNode();
    writer.addPointNode(QStringLiteral("position"), position.x(), position.y());
    writer.addNumberNode(QStringLiteral("rotation"), rotation);
    writer.addRawNode(QStringLiteral("auto_rotate"), QStringLiteral("true"));
    writer.addRawNode(QStringLiteral("mirror"), formatLibrePcbBool(mirror));
    writer.addRawNode(QStringLiteral("lock"), QStringLiteral("false"));
    writer.addStringNode(QStringLiteral("value"), text);
    return writer.closeNode();
}

SExpressionWriter &LibrePcbGeometry::addSymbolDefaultText(SExpressionWriter &writer, int &index,
                                                          const QString &symbolName,
                                                          const QString &layer, const QString &text,
                                                          double y)
{
    writer.openNode(QStringLiteral("text"))
        .addToken(librePcbUuid(QStringLiteral("symbol-default-text"), symbolName, index));
    // The index is part of the identifier just written, so it must advance for the next text of
    // this symbol to get another one. Starting from the same value in each export reproduces the
    // identifiers.
    ++index;
    writer.addRawNode(QStringLiteral("layer"), layer);
    writer.addRawNode(QStringLiteral("height"), QStringLiteral("1.5"));
    writer.openNode(QStringLiteral("align"))
        .addToken(QStringLiteral("center"))
        .addToken(QStringLiteral("center"))
        .closeNode();
    writer.openNode(QStringLiteral("position"))
        .addToken(QStringLiteral("0"))
        .addNumber(y)
        .closeNode();
    writer.addRawNode(QStringLiteral("rotation"), QStringLiteral("0"));
    writer.addRawNode(QStringLiteral("lock"), QStringLiteral("false"));
    writer.addStringNode(QStringLiteral("value"), text);
    return writer.closeNode();
}

} // namespace Corvane
