/*
 * Turns footprint elements given in millimetres into the text of KiCad footprint entries: pads,
 * holes, lines, circles, arcs, texts and polygons. Each generator returns finished text for its
 * own element and reads nothing but its arguments, so the calls can come in any order. The origin
 * passed in is subtracted from every board position, so the elements of one footprint have to be
 * given the same origin. Tracks, keep-out outlines and texts drawn from strokes all end up as
 * fp_line segments through appendLine(). Pads are the involved case: angle, slot and copper are
 * settled first, and only then is the text put together. Input with nothing to draw mostly gives
 * an empty string, while unknown layers fall back to a default with a warning in the log.
 */
#include "export/kicad/KicadFootprintElements.h"

#include "export/core/RightAngle.h"
#include "export/kicad/KicadFormat.h"
#include "utils/UnshownText.h"

#include <QDebug>
#include <QtMath>

#include <algorithm>
#include <cmath>

namespace Corvane {

namespace {

// Coordinate form: relative to the origin, to the nanometre.
QString coordinate(double value, double origin)
{
    return KicadFormat::length(value - origin);
}

// Lengths, sizes and angles, to the nanometre.
QString mm(double value)
{
    return KicadFormat::length(value);
}

// "x y" relative to the origin.
void appendPoint(QString &out, double x, double y, double originX, double originY)
{
    KicadFormat::appendLengthPair(out, x - originX, y - originY);
}

// The frequent elements (lines, points, pads, circles, arcs) are appended piece by piece
// rather than joined with arg() or QStringBuilder: they are written by the hundred thousand,
// and each joined piece was a string of its own.
void appendLine(QString &out, const QPointF &from, const QPointF &to, double originX,
                double originY, const QString &layer, const QString &width)
{
    // Layer and width arrive as finished text, so a caller with a long run of segments formats
    // them once and not per segment.
    out += QLatin1String("  (fp_line (start ");
    appendPoint(out, from.x(), from.y(), originX, originY);
    out += QLatin1String(") (end ");
    appendPoint(out, to.x(), to.y(), originX, originY);
    out += QLatin1String(") (layer ");
    out += layer;
    out += QLatin1String(") (width ");
    out += width;
    out += QLatin1String("))\n");
}

// Equal up to a relative tolerance of 1e-12, or an absolute one when either value is 0.
bool nearlyEqual(double a, double b)
{
    // A relative tolerance shrinks to nothing next to 0, so a value of 1e-15 would never match 0
    // without this absolute test.
    if (a == 0.0 || b == 0.0)
        return std::abs(a - b) <= 1e-12;
    // Scaled by the smaller magnitude: around 10 mm, values up to 1e-11 mm apart count as equal.
    return std::abs(a - b) <= 1e-12 * std::min(std::abs(a), std::abs(b));
}

// Decides whether an outline is already closed. Rounding noise passes as the same point, while a
// gap of a nanometre at ordinary footprint coordinates does not.
bool samePoint(const QPointF &a, const QPointF &b)
{
    return nearlyEqual(a.x(), b.x()) && nearlyEqual(a.y(), b.y());
}

// The layer set of a pad, which unlike kicadLayerName() names several layers: a copper pad needs
// its paste and mask openings along with the copper. Silk, assembly and document pads get their
// one drawing layer.
QString padLayers(IrLayer layer)
{
    switch (layer) {
    case IrLayer::TopCopper:
        return QStringLiteral("F.Cu F.Paste F.Mask");
    case IrLayer::BottomCopper:
        return QStringLiteral("B.Cu B.Paste B.Mask");
    case IrLayer::TopSilk:
        return QStringLiteral("F.SilkS");
    case IrLayer::BottomSilk:
        return QStringLiteral("B.SilkS");
    case IrLayer::TopAssembly:
        return QStringLiteral("F.Fab");
    case IrLayer::BottomAssembly:
        return QStringLiteral("B.Fab");
    case IrLayer::Document:
        return QStringLiteral("Dwgs.User");
    // A pad through all layers opens the mask on both sides but gets no paste.
    case IrLayer::MultiLayer:
        return QStringLiteral("*.Cu *.Mask");
    // Layers without a case of their own, inner copper among them, are written like a multi-layer
    // pad, with a warning.
    default:
        qWarning() << "Unknown pad layer type, using default thru-hole configuration";
        return QStringLiteral("*.Cu *.Mask");
    }
}

// `point` (mm, y down) turned about the origin by `degrees` counter-clockwise as seen.
QPointF turnedAsSeen(const QPointF &point, double degrees)
{
    if (degrees == 0.0)
        return point;
    const double radians = qDegreesToRadians(degrees);
    const double c = std::cos(radians);
    const double s = std::sin(radians);
    // With y growing downwards the signs of the sine terms are swapped against the textbook form:
    // (1, 0) turned by 90 becomes (0, -1), which is up on the screen.
    return QPointF(point.x() * c + point.y() * s, -point.x() * s + point.y() * c);
}

// Appends one filled polygon of a custom pad. The points are relative to the pad's own position,
// so no origin is subtracted, and they are written in the given order without repeating the first
// one at the end.
void appendPolygonPrimitive(QString &out, const QList<QPointF> &points, double turn, double width)
{
    out += QLatin1String("      (gr_poly\n"
                         "        (pts ");
    for (const QPointF &point : points) {
        const QPointF turned = turnedAsSeen(point, turn);
        out += QLatin1String("(xy ");
        appendPoint(out, turned.x(), turned.y(), 0.0, 0.0);
        out += QLatin1String(") ");
    }
    out += QLatin1String(")\n"
                         "        (width ");
    // A positive width grows the polygon by half of it on every side; anything else is written as
    // a plain 0, which leaves the outline as it is.
    if (width > 0.0)
        KicadFormat::appendLength(out, width);
    else
        out += QLatin1Char('0');
    out += CORVANE_FOR_DATA(QLatin1String(")\n"
                                          "        (fill yes)\n"
                                          "      )\n"));
}

// The copper of a pad of `w` by `h` mm as the primitives of a custom pad turned by `turn`
// degrees (counter-clockwise as seen) from the copper's own frame: its outline, or the shape
// the pad's own KiCad shape draws. KiCad grows a primitive by half its width on every side,
// so an outline has width 0, an oval is a segment as wide as the oval, and a rounded
// rectangle (corners of a quarter of the shorter side, as KiCad draws one without a ratio)
// is its inner rectangle grown by the corner radius.
QString padCopperPrimitive(const IrPad &pad, double w, double h, double turn)
{
    QString out;
    switch (pad.shape) {
    case IrPadShape::Polygon:
        appendPolygonPrimitive(out, pad.polygon, turn, 0.0);
        break;
    case IrPadShape::Ellipse:
    case IrPadShape::Oval: {
        // The segment ends where the round caps begin. For 2 x 1 mm the reach is 0.5, so it runs
        // from (-0.5, 0) to (0.5, 0) with width 1 and measures 2 mm from tip to tip.
        const double reach = std::abs(w - h) / 2.0;
        const QPointF half = w >= h ? QPointF(reach, 0.0) : QPointF(0.0, reach);
        const QPointF start = turnedAsSeen(-half, turn);
        const QPointF end = turnedAsSeen(half, turn);
        out += QLatin1String("      (gr_line (start ");
        appendPoint(out, start.x(), start.y(), 0.0, 0.0);
        out += QLatin1String(") (end ");
        appendPoint(out, end.x(), end.y(), 0.0, 0.0);
        out += QLatin1String(") (width ");
        KicadFormat::appendLength(out, std::min(w, h));
        out += QLatin1String("))\n");
        break;
    }
    case IrPadShape::RoundRect:
    case IrPadShape::Rect:
    case IrPadShape::Trapezoid: {
        // For a rounded 4 x 2 mm pad the radius is 0.5, the inner rectangle reaches 1.5 and 0.5
        // from the centre, and the width of 1 grows it by 0.5 on each side back to 4 x 2. The
        // other shapes have radius 0 and give the full rectangle with width 0.
        const double radius = pad.shape == IrPadShape::RoundRect ? std::min(w, h) / 4.0 : 0.0;
        const double x = w / 2.0 - radius;
        const double y = h / 2.0 - radius;
        appendPolygonPrimitive(out, {{-x, -y}, {x, -y}, {x, y}, {-x, y}}, turn, 2.0 * radius);
        break;
    }
    }
    return out;
}

// True when a UTF-16 unit lies above 127; generateText() then prefers the strokes of the text, if
// it has any.
bool hasNonAscii(const QString &text)
{
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() > 127; });
}

} // namespace

// Takes what stands between the first opening and the first closing bracket: "A(12)" gives "12",
// and "()" gives an empty number. Without such a pair, or with the closing bracket first, the
// number is returned unchanged.
QString KicadFootprintElements::padNumber(const QString &number)
{
    const qsizetype open = number.indexOf(QLatin1Char('('));
    const qsizetype close = number.indexOf(QLatin1Char(')'));
    if (open >= 0 && close > open)
        return number.mid(open + 1, close - open - 1);
    return number;
}

// Writes one line per pair of neighbouring points, so n points give n - 1 lines, and a track of no
// points or a single one gives an empty string.
QString KicadFootprintElements::generateTrackLines(const IrTrack &track, double originX,
                                                   double originY)
{
    QString out;
    const QString layer = kicadLayerName(static_cast<int>(track.layer));
    const QString width = mm(track.width);
    out.reserve(96 * track.points.size());
    for (qsizetype i = 1; i < track.points.size(); ++i)
        appendLine(out, track.points.at(i - 1), track.points.at(i), originX, originY, layer, width);
    return out;
}

// Draws the outline as four separate lines. The corner and the size are rounded on their own and
// the far edges are their sum, so both the written position and the written size stay on the
// rounding grid, and sides that meet use the same corner values.
QString KicadFootprintElements::generateRectangleLines(const IrRectangle &rectangle, double originX,
                                                       double originY)
{
    const double x1 = KicadFormat::lengthValue(rectangle.rect.left() - originX);
    const double y1 = KicadFormat::lengthValue(rectangle.rect.top() - originY);
    const double x2 = x1 + KicadFormat::lengthValue(rectangle.rect.width());
    const double y2 = y1 + KicadFormat::lengthValue(rectangle.rect.height());
    const QString layer = kicadLayerName(static_cast<int>(rectangle.layer));
    const QString width = mm(rectangle.strokeWidth);
    const auto horizontal = [&](double xa, double ya, double xb) {
        return QStringLiteral("  (fp_line (start %1 %2) (end %3 %2) (layer %4) (width %5))\n")
            .arg(mm(xa), mm(ya), mm(xb), layer, width);
    };
    const auto vertical = [&](double xa, double ya, double yb) {
        return QStringLiteral("  (fp_line (start %1 %2) (end %1 %3) (layer %4) (width %5))\n")
            .arg(mm(xa), mm(ya), mm(yb), layer, width);
    };
    // Top, right, bottom and left side, in this order.
    return horizontal(x1, y1, x2) + vertical(x2, y1, y2) + horizontal(x1, y2, x2) +
           vertical(x1, y1, y2);
}

// Works in a fixed order: the pad's angle, then the slot, which may override that angle, then the
// copper drawn from the real size, and last the text. Only the drawing of the copper needs the
// real size of a custom pad, since w and h are replaced by those of the anchor right after it.
QString KicadFootprintElements::generatePad(const IrPad &pad, double originX, double originY)
{
    const QString number = padNumber(pad.number);
    double w = KicadFormat::lengthValue(pad.size.width());
    double h = KicadFormat::lengthValue(pad.size.height());

    const bool outlined = pad.shape == IrPadShape::Polygon && !pad.polygon.isEmpty();
    // An outline already carries the pad's orientation: such a pad stands at 0.
    const double padAngle = outlined ? 0.0 : snapToRightAngle(pad.rotation);
    // The angle that will be written. It departs from padAngle only for an oblique slot, and
    // padAngle is kept to work out how far the copper has to be turned back.
    double rotation = padAngle;
    // A drill oval lies along the pad's own x or y axis. A slot oblique to them turns the pad
    // to the slot: a round pad as it is, any other with its copper drawn turned back, so that
    // copper and slot both stay where the source has them.
    const bool slotted = pad.kind == IrPadKind::ThroughHole && pad.holeLength > 0.0;
    // The slot's angle measured from the pad's own x axis. An outlined pad stands at 0, so there
    // the slot's own angle serves directly.
    double slotInPad = outlined ? pad.slotAngle() : pad.slotAngleInPad();
    bool drawnCopper = outlined;
    if (slotted && !isRightAngleMultiple(slotInPad)) {
        // The pad takes over the slot's direction, so within the pad the slot now lies along x,
        // which is angle 0.
        rotation = pad.slotAngle();
        slotInPad = 0.0;
        // KiCad draws an ellipse pad as a circle of its width, which turns into itself.
        const bool round = pad.shape == IrPadShape::Ellipse ||
                           (pad.shape == IrPadShape::Oval && nearlyEqual(w, h));
        // An outlined polygon is already marked as drawn, and a polygon without points has no
        // copper to draw.
        if (!round && pad.shape != IrPadShape::Polygon)
            drawnCopper = true;
    }
    // What the copper must turn within the pad to end up where it was. A pad at 90 with a slot at
    // 30 is written at 30 and its copper turned by 60, which adds up to 90 again. An outlined pad
    // with that slot gets -30, which adds up to 0. Without an oblique slot this is 0 and the
    // points pass through unchanged.
    const double copperTurn = padAngle - rotation; // degrees counter-clockwise as seen
    // Brings angles above 180 below it by one full turn: 270 is written as -90, while 180 itself
    // stays.
    if (rotation > 180.0)
        rotation -= 360.0;
    // By now the slot lies at a right-angle multiple or at 0, so the wide band only has to tell
    // the y axis at about 90 from the x axis, and small deviations do no harm.
    const bool slotAlongY = slotInPad > 45.0 && slotInPad < 135.0;
    if (pad.shape == IrPadShape::Polygon && !outlined)
        qWarning() << "Pad" << number << "is a custom polygon, but has no points defined";
    // Has to come before w and h are overwritten below, because the primitive is built from the
    // pad's real size.
    const QString copper = drawnCopper ? padCopperPrimitive(pad, w, h, copperTurn) : QString();
    if (drawnCopper) {
        // The copper is the drawn primitive; the anchor is a tiny pad inside it.
        w = 0.005;
        h = 0.005;
    } else if (pad.shape != IrPadShape::Polygon) {
        // Keeps a pad with a side of 0 from being written without an extent: each side is at least
        // 0.01 mm.
        w = std::max(w, 0.01);
        h = std::max(h, 0.01);
    }

    // Appended piece by piece, never through arg(): a pad number such as "A%1" must stay as
    // it is.
    const bool throughHole = pad.kind == IrPadKind::ThroughHole;
    QString out;
    out.reserve(160 + copper.size());
    out += QLatin1String("  (pad ");
    KicadFormat::appendQuoted(out, number);
    // Every kind other than ThroughHole is written as a surface pad, and such a pad gets no drill
    // entry even if it carries hole sizes.
    out += throughHole ? QLatin1String(" thru_hole ") : QLatin1String(" smd ");
    // Drawn copper makes the pad "custom" whatever its shape was, since KiCad reads primitives for
    // that shape only.
    out += drawnCopper ? QStringLiteral("custom") : kicadPadShapeName(static_cast<int>(pad.shape));
    out += QLatin1String(" (at ");
    appendPoint(out, pad.x, pad.y, originX, originY);
    out += QLatin1Char(' ');
    KicadFormat::appendLength(out, rotation);
    out += QLatin1String(") (size ");
    KicadFormat::appendLengthPair(out, w, h);
    out += QLatin1String(") (layers ");
    out += padLayers(pad.layer);
    out += QLatin1Char(')');
    if (throughHole) {
        // The diameter is tested after rounding, so one that rounds to 0 writes no drill, just as
        // a missing one does.
        const double diameter = KicadFormat::lengthValue(pad.holeDiameter);
        if (diameter > 0.0) {
            if (pad.holeLength > 0.0) {
                const double length = KicadFormat::lengthValue(pad.holeLength);
                out += CORVANE_FOR_DATA(QLatin1String(" (drill oval "));
                // KiCad expects the extent along the pad's x axis first. A slot 2 mm long and 1 mm
                // wide gives "2 1" when it lies along x and "1 2" when it lies along y.
                KicadFormat::appendLength(out, slotAlongY ? diameter : length);
                out += QLatin1Char(' ');
                KicadFormat::appendLength(out, slotAlongY ? length : diameter);
                out += QLatin1Char(')');
            } else {
                out += QLatin1String(" (drill ");
                KicadFormat::appendLength(out, diameter);
                out += QLatin1Char(')');
            }
        }
    }
    // The primitives belong inside the pad's brackets, so they go in before the closing bracket
    // that every pad shares.
    if (drawnCopper) {
        out += QLatin1String("\n"
                             "    (primitives\n");
        out += copper;
        out += QLatin1String("    )\n"
                             "  ");
    }
    out += QLatin1String(")\n");
    return out;
}

// Writes a hole as a pad with an empty number whose size equals its drill, so that no copper ring
// is left around it.
QString KicadFootprintElements::generateMountingHole(const IrHole &hole, double originX,
                                                     double originY)
{
    // A hole of its own is never plated.
    const QString diameter = mm(KicadFormat::lengthValue(2.0 * hole.radius));
    return QStringLiteral("  (pad \"\" np_thru_hole circle (at %1 %2) (size %3 %3) (drill %3) "
                          "(layers *.Cu *.Mask))\n")
        .arg(coordinate(hole.x, originX), coordinate(hole.y, originY), diameter);
}

// KiCad defines a circle by its centre and a point on it. The centre and the radius are rounded
// first and the point is taken from the rounded values, so their distance is the rounded radius: a
// centre at x 3 with origin 1 and radius 0.5 gives 2 and 2.5.
QString KicadFootprintElements::generateCircle(const IrCircle &circle, double originX,
                                               double originY)
{
    const double centerX = KicadFormat::lengthValue(circle.centerX - originX);
    const double centerY = KicadFormat::lengthValue(circle.centerY - originY);
    const double endX = centerX + KicadFormat::lengthValue(circle.radius);
    QString out;
    out.reserve(128);
    out += QLatin1String("  (fp_circle (center ");
    // The origin is already taken off above, hence the zeros here and for the end point.
    appendPoint(out, centerX, centerY, 0.0, 0.0);
    out += QLatin1String(") (end ");
    appendPoint(out, endX, centerY, 0.0, 0.0);
    out += QLatin1String(") (layer ");
    out += kicadLayerName(static_cast<int>(circle.layer));
    out += QLatin1String(") (width ");
    KicadFormat::appendLength(out, circle.width);
    out += QLatin1String("))\n");
    return out;
}

// Writes an arc as three-point pieces laid end to end. The angles are in degrees and grow
// clockwise as seen, since y points down. An arc across 0 degrees has to be given with an end
// above 360, such as 350 to 370: with 350 to 10 the ends are swapped and the long way of 340
// degrees is drawn.
QString KicadFootprintElements::generateArc(const IrArc &arc, double originX, double originY)
{
    // Written as a negated comparison so that a radius that is not a number is skipped too, along
    // with zero and negative ones.
    if (!(arc.radius > 0.0)) {
        qWarning() << "Warning: Arc has zero radius, skipping";
        return QString();
    }
    double start = arc.startAngle;
    double sweep = arc.endAngle - arc.startAngle;
    // A falling arc covers the same points as the rising one from its other end: 90 to 0 becomes
    // start 0 with sweep 90. The loop below relies on a sweep that is not negative.
    if (sweep < 0.0) {
        start = arc.endAngle;
        sweep = -sweep;
    }
    const QString layer = kicadLayerName(static_cast<int>(arc.layer));
    const QString width = mm(arc.width);
    QString out;
    out.reserve(2 * 160); // pieces of at most half a turn: mostly one or two
    const auto appendArcPoint = [&out, &arc, originX, originY](double degrees) {
        const double radians = degrees * M_PI / 180.0;
        appendPoint(out, arc.centerX + arc.radius * std::cos(radians),
                    arc.centerY + arc.radius * std::sin(radians), originX, originY);
    };
    // KiCad's three-point arcs are ambiguous beyond half a turn: pieces of at most 180°.
    while (sweep > 0.1) {
        // A sweep of 270 from 0 gives one piece through 0, 90 and 180 and a second through 180,
        // 225 and 270. The loop stops at a rest of 0.1 degrees or less, so rounding leftovers add
        // no tiny piece, and an arc that short as a whole draws nothing.
        const double piece = std::min(180.0, sweep);
        out += QLatin1String("  (fp_arc (start ");
        appendArcPoint(start);
        out += QLatin1String(") (mid ");
        appendArcPoint(start + piece / 2.0);
        out += QLatin1String(") (end ");
        appendArcPoint(start + piece);
        out += QLatin1String(") (stroke (width ");
        out += width;
        out += CORVANE_FOR_DATA(QLatin1String(") (type default)) (layer "));
        out += layer;
        out += QLatin1String("))\n");
        // The next piece starts exactly where this one ended, which keeps the arc without gaps.
        sweep -= piece;
        start += piece;
    }
    return out;
}

// Writes a text either as a KiCad text or, when it holds characters beyond ASCII and comes with
// strokes, as plain lines. Non-ASCII text without strokes still goes out as a KiCad text.
QString KicadFootprintElements::generateText(const IrText &text, double originX, double originY)
{
    QString layer = kicadLayerName(static_cast<int>(text.layer));
    // Name texts move from silkscreen to the fabrication layer of the same side, F.SilkS to F.Fab;
    // on other layers they stay where they are.
    if (text.isNameText)
        layer.replace(QLatin1String(".SilkS"), QLatin1String(".Fab"));

    if (hasNonAscii(text.text) && !text.strokes.isEmpty()) {
        qWarning() << "Warning: Converting non-ASCII text to polygon:" << text.text;
        // Drawn strokes are thinned to 80 percent of the text's stroke width: 0.2 mm becomes 0.16.
        const QString width = mm(KicadFormat::lengthValue(text.strokeWidth) * 0.8);
        QString out;
        // The stroke points must be in the same coordinates as the other elements, since the
        // text's own position and rotation are not applied to them. Separate strokes are not
        // joined to each other.
        for (const QList<QPointF> &stroke : text.strokes) {
            for (qsizetype i = 1; i < stroke.size(); ++i)
                appendLine(out, stroke.at(i - 1), stroke.at(i), originX, originY, layer, width);
        }
        return out;
    }

    // Of the names kicadLayerName() returns, just those of the back side begin with B, so the
    // first letter is enough to tell that the text must be mirrored to read correctly from behind.
    const QString mirror =
        layer.startsWith(QLatin1Char('B')) ? QStringLiteral(" mirror") : QString();
    const QString hidden = text.visible ? QString() : QStringLiteral(" hide");
    // Lower limits for what is written: a font of at least 1 mm and a line of at least 0.01 mm,
    // also when the source gives 0.
    const double fontSize = std::max(KicadFormat::lengthValue(text.fontSize), 1.0);
    const double thickness = std::max(KicadFormat::lengthValue(text.strokeWidth), 0.01);
    QString out;
    // All values go into a single arg() call, which replaces the markers in one pass. With chained
    // calls a "%2" inside the user's text would be taken for a marker.
    out += QStringLiteral("  (fp_text user %1 (at %2 %3 %4) (layer %5)%6\n")
               .arg(KicadFormat::quoted(text.text), coordinate(text.x, originX),
                    coordinate(text.y, originY), mm(text.rotation), layer, hidden);
    out +=
        CORVANE_FOR_DATA(
            QStringLiteral("    (effects (font (size %1 %2) (thickness %3)) (justify left%4))\n"))
            .arg(mm(fontSize), mm(fontSize), mm(thickness), mirror);
    out += QStringLiteral("  )\n");
    return out;
}

// Writes a region as a filled polygon, or as a closed outline when it is a keep-out.
QString KicadFootprintElements::generateSolidRegion(const IrSolidRegion &region, double originX,
                                                    double originY)
{
    // A copy, because the first point may be appended to close the outline. An empty region stays
    // empty, and a single point equals itself and is not repeated, so both fall under the size
    // check and give no text.
    QList<QPointF> points = region.points;
    if (!points.isEmpty() && !samePoint(points.last(), points.first()))
        points.append(points.first());
    if (points.size() < 2)
        return QString();

    const QString layer = kicadLayerName(static_cast<int>(region.layer));
    QString out;
    // Either the layer or the flag makes a region a keep-out. With the flag alone the outline
    // stays on the region's own layer, while the KeepOut layer maps to the front courtyard.
    if (region.layer != IrLayer::KeepOut && !region.keepOut) {
        out.reserve(80 + points.size() * 28);
        out += QLatin1String("  (fp_poly\n"
                             "    (pts");
        for (const QPointF &point : points) {
            out += QLatin1String(" (xy ");
            appendPoint(out, point.x(), point.y(), originX, originY);
            out += QLatin1Char(')');
        }
        out += QLatin1String(")\n"
                             "    (layer ");
        out += layer;
        out += CORVANE_FOR_DATA(QLatin1String(")\n"
                                              "    (width 0)\n"
                                              "    (fill solid)\n"
                                              "  )\n"));
        return out;
    }
    // Courtyards and keep-outs are outlines, not copper-like fills.
    const QString width = QStringLiteral("0.05");
    out.reserve(96 * points.size());
    // The closing point is part of the list, so a triangle has four points here and gives three
    // lines that meet.
    for (qsizetype i = 1; i < points.size(); ++i)
        appendLine(out, points.at(i - 1), points.at(i), originX, originY, layer, width);
    return out;
}

// Maps a layer number to the one KiCad layer an element is drawn on. Several source layers share a
// target, so the mapping cannot be reversed. Numbers that match no case leave the switch and end
// at F.Fab with a warning, like Unknown.
QString KicadFootprintElements::kicadLayerName(int layerId)
{
    switch (static_cast<IrLayer>(layerId)) {
    case IrLayer::TopCopper:
    // A line or text can stand on one layer only, so multi-layer elements go to the front copper;
    // pads get their full set from padLayers().
    case IrLayer::MultiLayer:
        return QStringLiteral("F.Cu");
    case IrLayer::BottomCopper:
        return QStringLiteral("B.Cu");
    case IrLayer::InnerCopper1:
        return QStringLiteral("In1.Cu");
    case IrLayer::InnerCopper2:
        return QStringLiteral("In2.Cu");
    case IrLayer::InnerCopper3:
        return QStringLiteral("In3.Cu");
    case IrLayer::InnerCopper4:
        return QStringLiteral("In4.Cu");
    case IrLayer::TopSilk:
    case IrLayer::TopOverlay:
        return QStringLiteral("F.SilkS");
    case IrLayer::BottomSilk:
    case IrLayer::BottomOverlay:
        return QStringLiteral("B.SilkS");
    case IrLayer::TopPaste:
        return QStringLiteral("F.Paste");
    case IrLayer::BottomPaste:
        return QStringLiteral("B.Paste");
    case IrLayer::TopMask:
        return QStringLiteral("F.Mask");
    case IrLayer::BottomMask:
        return QStringLiteral("B.Mask");
    case IrLayer::TopAssembly:
        return QStringLiteral("F.Fab");
    case IrLayer::BottomAssembly:
        return QStringLiteral("B.Fab");
    case IrLayer::KeepOut:
        return QStringLiteral("F.CrtYd");
    case IrLayer::BoardOutline:
        return QStringLiteral("Edge.Cuts");
    case IrLayer::Mechanical1:
    case IrLayer::Mechanical2:
    case IrLayer::Document:
        return QStringLiteral("Dwgs.User");
    case IrLayer::User1:
        return QStringLiteral("Eco1.User");
    case IrLayer::User2:
        return QStringLiteral("Eco2.User");
    case IrLayer::Unknown:
        break;
    }
    qWarning() << "Unknown layer type, defaulting to F.Fab";
    return QStringLiteral("F.Fab");
}

// Maps a shape number to KiCad's name for it. Values outside the known shapes become "rect" like a
// rectangle does, without a warning. A pad with drawn copper does not pass through here, as
// generatePad() names it "custom" itself.
QString KicadFootprintElements::kicadPadShapeName(int shape)
{
    switch (static_cast<IrPadShape>(shape)) {
    case IrPadShape::Ellipse:
        return QStringLiteral("circle");
    case IrPadShape::Oval:
        return QStringLiteral("oval");
    case IrPadShape::RoundRect:
        return QStringLiteral("roundrect");
    case IrPadShape::Polygon:
        return QStringLiteral("custom");
    case IrPadShape::Trapezoid:
        return QStringLiteral("trapezoid");
    case IrPadShape::Rect:
        break;
    }
    return QStringLiteral("rect");
}

} // namespace Corvane
