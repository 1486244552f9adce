/*
 * Turns millimetre geometry into the JSON members and program lines from which Horizon packages,
 * padstacks and symbols are put together. Lines and arcs hold no coordinates: their ends are first
 * written as junctions, and the line or arc then names the junction identifiers. Polygons carry
 * their points directly, and curves can be flattened into the point lists that the polyline and
 * polygon builders take. Identifiers come from the caller's key plus a suffix, so a key must not
 * be used twice for the same kind of element. The builders keep no state of their own and append
 * to the texts and lists handed in.
 */
#include "export/horizon/HorizonGeometry.h"

#include "core/i18n/WriterMessages.h"
#include "export/core/FootprintAnchor.h"
#include "export/horizon/HorizonPoolConventions.h"

#include <QSizeF>

#include <cmath>

namespace Corvane {

namespace {

// Pi / 180, because std::sin and std::cos take radians.
constexpr double kRadiansPerDegree = 0.017453292519943295;

} // namespace

// The anchor is worked out once, so points mapped by one frame shift by the same amount. With the
// anchor at (100, 50), the canvas point (103, 48) becomes (3, 2).
HorizonFootprintFrame::HorizonFootprintFrame(const FootprintIr &footprint)
    : m_anchor(footprintAnchor(footprint))
{}

qint64 horizonAngle(double degrees)
{
    // A quarter turn of 90 degrees gives 16384, and 360 degrees gives 65536, not 0.
    double angle = degrees * 65536.0 / 360.0;
    // Moving half a unit away from zero before the truncation below rounds both signs alike: 1
    // degree is 182.04 units, becomes 182.54 and ends as 182, and -1 degree ends as -182.
    angle = angle >= 0.0 ? angle + 0.5 : angle - 0.5;
    // Converting a NaN or a value outside the range of qint64 is undefined behaviour in C++, so
    // both are caught first. The limit of 9.0e18 lies just below 2^63, about 9.22e18.
    return std::isfinite(angle) && std::abs(angle) < 9.0e18 ? static_cast<qint64>(std::trunc(angle))
                                                            : 0;
}

void writeHorizonPlacement(HorizonJsonText &json, const QPointF &shiftMm, double angleDegrees,
                           bool mirror)
{
    // Adds a member to the object that is open in the text, so the caller must have begun one.
    json.beginObject(QStringLiteral("placement"));
    json.integer(QStringLiteral("angle"), horizonAngle(angleDegrees));
    json.boolean(QStringLiteral("mirror"), mirror);
    writeHorizonCoordinate(json, QStringLiteral("shift"), shiftMm.x(), shiftMm.y());
    json.end();
}

QPointF rotateAroundCentre(const QPointF &point, const QPointF &centre, double angleDegrees)
{
    // With no rotation the point comes back unchanged; subtracting and adding the centre could
    // alter its last digits.
    if (angleDegrees == 0.0)
        return point;
    // The usual rotation matrix applied to the offset from the centre: (1, 0) turned by 90 degrees
    // about the origin gives (0, 1), up to rounding.
    const double a = angleDegrees * kRadiansPerDegree;
    const double dx = point.x() - centre.x();
    const double dy = point.y() - centre.y();
    return {centre.x() + dx * std::cos(a) - dy * std::sin(a),
            centre.y() + dx * std::sin(a) + dy * std::cos(a)};
}

int horizonLayerFor(IrLayer layer, QStringList &messages, const QString &context)
{
    // The numbers come in pairs that add up to -100: cases 0, 6, 8, 10 and 14 return 0, 20, 30, 10
    // and 50, while 1, 7, 9, 11 and 15 return -100, -120, -130, -110 and -150. A change to one
    // side usually needs the same change to the other.
    switch (static_cast<int>(layer)) {
    case 0:
    case 16:
        return 0;
    case 1:
        return -100;
    case 2:
    case 3:
    case 4:
    case 5:
        // Counts downward from the top: 2 becomes -1 and 5 becomes -4.
        return 1 - static_cast<int>(layer);
    case 6:
    case 12:
        return 20;
    case 7:
    case 13:
        return -120;
    case 8:
        return 30;
    case 9:
        return -130;
    case 10:
        return 10;
    case 11:
        return -110;
    case 14:
        return 50;
    case 15:
        return -150;
    case 18:
        return 100;
    // The returned value is a marker and not a layer, so callers have to compare with
    // kHorizonRefusedLayer before they write the number.
    case 17:
        messages.append(HorizonMessages::text(
                            QT_TRANSLATE_NOOP(
                                "HorizonMessages",
                                "Horizon: KeepOut 图元不能映射为普通封装图层；仅支持区域图元的原生 "
                                "keepouts：%1"))
                            .arg(context));
        return kHorizonRefusedLayer;
    // Unlike the refusal above, this lets the export go on: the element is kept on layer 40 and
    // the message records the change.
    default:
        messages.append(
            HorizonMessages::text(
                QT_TRANSLATE_NOOP("HorizonMessages", "Horizon: 不支持的层降级为 top package：%1"))
                .arg(context));
        return 40;
    }
}

void setHorizonNanometres(HorizonJsonText &json, const QString &member, double mm)
{
    json.integer(member, toHorizonNanometres(mm));
}

namespace {

// Members below are written in key order, which the text keeps as it is.

QString junctionAt(HorizonJsonText &junctions, const QString &key, const QPointF &position)
{
    // The identifier depends on the key alone and not on the position. Two points at the same
    // place under different keys are two junctions; elements are joined only by reusing the
    // returned identifier.
    const QString id = horizonUuid(QStringLiteral("junction"), key);
    junctions.beginObject(id);
    writeHorizonCoordinate(junctions, QStringLiteral("position"), position.x(), position.y());
    junctions.end();
    return id;
}

// Takes junction identifiers instead of points so that callers can let several lines share an end.
// The junctions must go into the same package or symbol as the line.
void addLineBetween(HorizonJsonText &lines, const QString &key, const QString &fromId,
                    const QString &toId, int layer, double widthMm)
{
    lines.beginObject(horizonUuid(QStringLiteral("line"), key));
    lines.string(QStringLiteral("from"), fromId);
    lines.integer(QStringLiteral("layer"), layer);
    lines.string(QStringLiteral("to"), toId);
    setHorizonNanometres(lines, QStringLiteral("width"), widthMm);
    lines.end();
}

// The order of the ends matters: swapping them selects the other part of the circle, which
// addHorizonCircle uses for its second half.
void addArcBetween(HorizonJsonText &arcs, const QString &key, const QString &fromId,
                   const QString &toId, const QString &centreId, int layer, double widthMm)
{
    arcs.beginObject(horizonUuid(QStringLiteral("arc"), key));
    arcs.string(QStringLiteral("center"), centreId);
    arcs.string(QStringLiteral("from"), fromId);
    arcs.integer(QStringLiteral("layer"), layer);
    arcs.string(QStringLiteral("to"), toId);
    setHorizonNanometres(arcs, QStringLiteral("width"), widthMm);
    arcs.end();
}

} // namespace

// Makes two junctions of its own on each call, so lines added one by one are not joined even where
// they touch. Use addHorizonPolyline for connected segments.
void addHorizonLine(HorizonJsonText &lines, HorizonJsonText &junctions, const QString &key,
                    const QPointF &from, const QPointF &to, int layer, double widthMm)
{
    addLineBetween(lines, key, junctionAt(junctions, key + QStringLiteral("/from"), from),
                   junctionAt(junctions, key + QStringLiteral("/to"), to), layer, widthMm);
}

// No radius is passed: it follows from the three points, which are written as given. The caller
// has to supply ends that are equally far from the centre.
void addHorizonArc(HorizonJsonText &arcs, HorizonJsonText &junctions, const QString &key,
                   const QPointF &from, const QPointF &to, const QPointF &centre, int layer,
                   double widthMm)
{
    addArcBetween(arcs, key, junctionAt(junctions, key + QStringLiteral("/from"), from),
                  junctionAt(junctions, key + QStringLiteral("/to"), to),
                  junctionAt(junctions, key + QStringLiteral("/center"), centre), layer, widthMm);
}

void addHorizonCircle(HorizonJsonText &arcs, HorizonJsonText &junctions, const QString &key,
                      const QPointF &centre, double radiusMm, int layer, double widthMm)
{
    // Both ends lie on the centre's horizontal, so each half turns exactly 180 degrees.
    const QString east =
        junctionAt(junctions, key + QStringLiteral("/east"), {centre.x() + radiusMm, centre.y()});
    // For a centre of (10, 5) and a radius of 2, east is (12, 5) and west is (8, 5).
    const QString west =
        junctionAt(junctions, key + QStringLiteral("/west"), {centre.x() - radiusMm, centre.y()});
    const QString middle = junctionAt(junctions, key + QStringLiteral("/center"), centre);
    // Counter-clockwise with y up, the first arc runs from east over the top to west and the
    // second returns underneath.
    addArcBetween(arcs, key + QStringLiteral("/0"), east, west, middle, layer, widthMm);
    addArcBetween(arcs, key + QStringLiteral("/1"), west, east, middle, layer, widthMm);
}

void addHorizonPolyline(HorizonJsonText &lines, HorizonJsonText &junctions, const QString &key,
                        const QList<QPointF> &points, int layer, double widthMm)
{
    // A single point makes no line, so not even its junction is written.
    if (points.size() < 2)
        return;
    // Two equal points do not count as closed and give one line between two junctions. QPointF
    // compares approximately, so a last point that misses the first by a rounding error still
    // closes the line.
    const bool closed = points.size() > 2 && points.first() == points.last();
    const qsizetype distinct = closed ? points.size() - 1 : points.size();
    QStringList ids;
    ids.reserve(distinct);
    for (qsizetype k = 0; k < distinct; ++k) {
        ids.append(junctionAt(junctions, key + QStringLiteral("/point/") + QString::number(k),
                              points.at(k)));
    }
    // For the points A, B, C, A there are 3 junctions and 3 lines; the last has i = 3, and 3 % 3 =
    // 0 leads it back to A. In an open polyline i stays below distinct, so the remainder changes
    // nothing.
    for (qsizetype i = 1; i < points.size(); ++i) {
        addLineBetween(lines, key + QLatin1Char('/') + QString::number(i), ids.at(i - 1),
                       ids.at(i % distinct), layer, widthMm);
    }
}

void writeHorizonPolygonVertices(HorizonJsonText &json, const QList<QPointF> &points)
{
    json.beginArray(QStringLiteral("vertices"));
    for (const QPointF &point : points) {
        // The arc members hold fixed values because these vertices are straight; curves have to be
        // flattened into points beforehand.
        json.beginObject();
        writeHorizonCoordinate(json, QStringLiteral("arc_center"), 0.0, 0.0);
        json.boolean(QStringLiteral("arc_reverse"), false);
        writeHorizonCoordinate(json, QStringLiteral("position"), point.x(), point.y());
        json.string(QStringLiteral("type"), u"line");
        json.end();
    }
    json.end();
}

// The points are written as given, in their order and without a minimum number: an empty list
// yields an empty "vertices".
void addHorizonPolygon(HorizonJsonText &polygons, const QString &key, const QList<QPointF> &points,
                       int layer)
{
    polygons.beginObject(horizonUuid(QStringLiteral("polygon"), key));
    polygons.integer(QStringLiteral("layer"), layer);
    writeHorizonPolygonVertices(polygons, points);
    polygons.end();
}

void HorizonRectangleLines::operator()(const QString &kind, double x0, double y0, double x1,
                                       double y1, int index) const
{
    // With the base key "R", part 0, the kind "body" and index 2 this is "R/part/0/body2". Kind
    // and index together must differ between the rectangles of a part.
    const QString key = baseKey + QStringLiteral("/part/") + QString::number(part) +
                        QLatin1Char('/') + kind + QString::number(index);
    // The corners go round the rectangle, so neighbours in the array share a side. Lines reuse the
    // suffixes "/a" to "/d" without a clash, because junction and line identifiers are made from
    // different kinds.
    const QString corners[4] = {junctionAt(junctions, key + QStringLiteral("/a"), {x0, y0}),
                                junctionAt(junctions, key + QStringLiteral("/b"), {x1, y0}),
                                junctionAt(junctions, key + QStringLiteral("/c"), {x1, y1}),
                                junctionAt(junctions, key + QStringLiteral("/d"), {x0, y1})};
    static const char *const kSides[4] = {"/a", "/b", "/c", "/d"};
    // The last side, k = 3, runs from d back to a, since (3 + 1) % 4 is 0.
    for (int k = 0; k < 4; ++k) {
        addLineBetween(lines, key + QLatin1String(kSides[k]), corners[k], corners[(k + 1) % 4], 0,
                       0.0);
    }
}

QList<QPointF> flattenEllipticalArc(const QPointF &centre, double radiusX, double radiusY,
                                    double startAngle, double endAngle, int segmentsPerTurn)
{
    // The sign is kept for the direction: an end angle below the start angle walks the arc
    // backwards. Only the number of segments uses the absolute value.
    const double sweep = endAngle - startAngle;
    // A sweep of 90 degrees at 32 segments per turn needs 8 segments, hence 9 points.
    const double wanted = std::ceil(std::abs(sweep) / 360.0 * segmentsPerTurn);
    // A sweep that is not a number, or absurdly long, still gives a bounded point list.
    int n = std::isfinite(wanted) && wanted < 100000.0 ? static_cast<int>(wanted) : 2;
    // A sweep of zero also ends up here and gives three points at the same place, not an empty
    // list.
    if (n < 2)
        n = 2;
    QList<QPointF> points;
    points.reserve(n + 1);
    for (int i = 0; i <= n; ++i) {
        // Each angle is worked out from i, not by adding a step to the previous one, so rounding
        // errors do not build up along the arc.
        const double angle = (startAngle + i * sweep / n) * kRadiansPerDegree;
        points.append(
            {centre.x() + radiusX * std::cos(angle), centre.y() + radiusY * std::sin(angle)});
    }
    return points;
}

QList<QPointF> flattenCubicBezier(const QList<QPointF> &controlPoints, int segments)
{
    // Also keeps a segment count of zero out of the division below.
    if (controlPoints.size() < 4 || segments < 1)
        return {};
    const QPointF p0 = controlPoints.at(0);
    const QPointF p1 = controlPoints.at(1);
    const QPointF p2 = controlPoints.at(2);
    const QPointF p3 = controlPoints.at(3);
    QList<QPointF> points;
    points.reserve(segments + 1);
    // Both limits are included, so the curve starts on p0 at t = 0 and ends on p3 at t = 1. At t =
    // 0.5 the weights are 1/8, 3/8, 3/8 and 1/8.
    for (int i = 0; i <= segments; ++i) {
        const double t = static_cast<double>(i) / segments;
        const double u = 1.0 - t;
        points.append(u * u * u * p0 + 3.0 * u * u * t * p1 + 3.0 * u * t * t * p2 +
                      t * t * t * p3);
    }
    return points;
}

void PadstackShapeAdder::operator()(const QString &keySuffix, int layer) const
{
    // One adder can be called for several layers with the same form and parameters; the suffix is
    // then what keeps the identifiers apart.
    shapes.beginObject(horizonUuid(QStringLiteral("padstack-shape"), keyPrefix + keySuffix));
    shapes.string(QStringLiteral("form"), form);
    shapes.integer(QStringLiteral("layer"), layer);
    shapes.string(QStringLiteral("parameter_class"), parameterClass);
    shapes.beginArray(QStringLiteral("params"));
    for (const qint64 param : params)
        shapes.integer(param);
    shapes.end();
    writeHorizonPlacement(shapes, QPointF(0.0, 0.0), 0.0, false);
    shapes.end();
}

void PadstackPolygonAdder::operator()(const QString &keySuffix, int layer,
                                      const QString &parameterClass) const
{
    // The same outline can be added on several layers, provided that each call brings its own
    // suffix.
    polygons.beginObject(horizonUuid(QStringLiteral("padstack-polygon"), keyPrefix + keySuffix));
    polygons.integer(QStringLiteral("layer"), layer);
    if (!parameterClass.isEmpty())
        polygons.string(QStringLiteral("parameter_class"), parameterClass);
    writeHorizonPolygonVertices(polygons, points);
    polygons.end();
}

void ExpandedShapeProgram::operator()(const QString &shapeTag, const QString &parameter,
                                      bool shrink) const
{
    // A circle needs one number, its diameter, which is taken from the width; the height is
    // ignored.
    const bool circle = form == QLatin1String("circle");
    if (circle) {
        lines.append(horizonLengthText(size.width()));
        // The program is postfix: the size is on the stack, the parameter is pushed and doubled,
        // and the sum or difference replaces them. The doubling is there because the margin
        // applies at both ends of a diameter: 1 mm with a margin of 0.05 mm becomes 1.1 mm.
        lines.append(QStringLiteral("get-parameter [ ") + parameter +
                     (shrink ? QStringLiteral(" ] 2 * -") : QStringLiteral(" ] 2 * +")));
        lines.append(QStringLiteral("set-shape [ ") + shapeTag + QStringLiteral(" circle ]"));
    } else {
        lines.append(horizonLengthText(size.width()) + QLatin1Char(' ') +
                     horizonLengthText(size.height()));
        // Here two sizes are on the stack, and the xy operators apply the doubled parameter to
        // both.
        lines.append(QStringLiteral("get-parameter [ ") + parameter +
                     (shrink ? QStringLiteral(" ] 2 * -xy") : QStringLiteral(" ] 2 * +xy")));
        lines.append(QStringLiteral("set-shape [ ") + shapeTag + QLatin1Char(' ') + form +
                     QStringLiteral(" ]"));
    }
}

void appendExpandedPolygonProgram(QStringList &lines, const QString &shapeTag,
                                  const QString &parameter, bool shrink,
                                  const QList<QPointF> &points)
{
    // The parameter is used once and not doubled, as it is an offset of the outline and not a
    // change of the full width. Shrinking subtracts it from 0 to get a negative offset.
    lines.append(shrink ? QStringLiteral("0 get-parameter [ ") + parameter + QStringLiteral(" ] -")
                        : QStringLiteral("get-parameter [ ") + parameter + QStringLiteral(" ]"));
    QString line = QStringLiteral("expand-polygon [ ") + shapeTag;
    // The unexpanded outline follows as x y pairs in whole nanometres: (0.5, -0.25) adds " 500000
    // -250000".
    for (const QPointF &point : points) {
        line += QLatin1Char(' ') + QString::number(toHorizonNanometres(point.x())) +
                QLatin1Char(' ') + QString::number(toHorizonNanometres(point.y()));
    }
    lines.append(line + QStringLiteral(" ]"));
}

// The result is false whatever the input, so a check can report and refuse in one return
// statement. The index is zero-based and shown from 1.
bool KeepOutReporter::operator()(const QString &kind, qsizetype index) const
{
    messages.append(HorizonMessages::text(
                        QT_TRANSLATE_NOOP("HorizonMessages",
                                          "Horizon: 封装 %1 的第 %2 个 %3 使用 KeepOut "
                                          "层；该图元没有等价的原生 keepout 表达，已拒绝导出"))
                        .arg(footprintName, QString::number(index + 1), kind));
    return false;
}

// Writes one message per kind with its number of elements, not one per element. A count of zero
// stays silent, so callers can pass the result of countPartElements without testing it.
void SymbolPrimitiveReporter::skipped(const QString &kind, qsizetype count) const
{
    if (count <= 0)
        return;
    messages.append(
        HorizonMessages::text(
            QT_TRANSLATE_NOOP("HorizonMessages",
                              "Horizon: 符号 %1 Part %2 的 %3 个 %4 图元暂不支持，已跳过"))
            .arg(symbolName, QString::number(part + 1), QString::number(count), kind));
}

// For elements that do reach the output, though as polylines or polygons; skipped() is for those
// left out.
void SymbolPrimitiveReporter::approximated(const QString &kind, qsizetype count) const
{
    if (count <= 0)
        return;
    messages.append(
        HorizonMessages::text(
            QT_TRANSLATE_NOOP("HorizonMessages",
                              "Horizon: 符号 %1 Part %2 的 %3 个 %4 图元使用折线/多边形近似"))
            .arg(symbolName, QString::number(part + 1), QString::number(count), kind));
}

} // namespace Corvane
