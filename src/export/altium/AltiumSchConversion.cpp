/*
 * Turns the source symbol model, measured in millimetres, into Altium schematic records: pins,
 * shapes, texts, parameters, path segments and model links. The single-item converters return one
 * record, while convertSchPath appends to the component's lists. Points and radii become whole
 * units of 1/10000 mil, whereas vertex lists use a unit of 1/10 mil, so the two meet through a
 * factor of 1000. computeSchGeometry belongs last, on a component whose lists are already filled:
 * it measures the extent, shifts everything so that pins meet the grid, then places pin numbers
 * and free texts. Path segments and pin texts with unusable numbers are skipped with a diagnostic,
 * and the rest of the symbol is still converted.
 */
#include "export/altium/AltiumSchConversion.h"

#include "core/i18n/WriterMessages.h"
#include "export/altium/AltiumRecordEncoding.h"

#include <QMap>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <limits>

namespace Corvane {

namespace {

// Sets the scale of point coordinates: 10 mil are 100000 units, so 1 mil is 10000 units and a
// 100-mil grid step is 1000000. The literal distances in computeSchGeometry use the same units.
constexpr qint32 kUnitsPer10Mil = 100000;
// Used when the source length is zero, negative or NaN; in these units it is 10 mil.
constexpr qint32 kDefaultPinLength = 100000;
constexpr qint32 kNoColour = 6830091; // what Altium shows for a colour it cannot store

// Each axis is converted on its own, without shift or flip; centring has to wait until
// computeSchGeometry knows the whole extent.
QPoint toSchPoint(double x, double y)
{
    return QPoint(mmToAltiumUnits(x), mmToAltiumUnits(y));
}

// The result is in units 1000 times larger than those of toSchPoint. It is whole at this stage,
// because mmToSchVertexUnits truncates, but may gain a fraction when shiftVertices moves it.
QPointF toSchVertex(QPointF p)
{
    return QPointF(mmToSchVertexUnits(p.x()), mmToSchVertexUnits(p.y()));
}

// Keeps the number and order of the points. A coordinate that is not finite turns into 0 here
// without notice, which is why convertSchPath tests its points before they get this far.
QList<QPointF> toSchVertices(const QList<QPointF> &points)
{
    QList<QPointF> vertices;
    vertices.reserve(points.size());
    for (const QPointF &p : points)
        vertices.append(toSchVertex(p));
    return vertices;
}

// Zero, negative, NaN and infinite lengths all give 0, so a caller needs just one test, as
// convertSchPath does with its radius checks.
qint32 positiveUnits(double millimetres)
{
    return std::isfinite(millimetres) && millimetres > 0.0 ? mmToAltiumUnits(millimetres) : 0;
}

// The fill colour is read only for a filled shape. The marker for an unfilled one is a parameter
// because closed shapes pass kSchNoFill while text frames and images pass 0.
qint32 fillColour(bool filled, const QColor &fill, qint32 unfilled)
{
    return filled ? toAltiumColor(fill) : unfilled;
}

// Remainder with the sign of the dividend, folded into 0..3.
qint32 quarterTurns(qint64 value)
{
    // In C++ -1 % 4 is -1, so the added 4 and second remainder are needed: -1 gives 3, 5 gives 1
    // and -4 gives 0.
    return static_cast<qint32>(((value % 4) + 4) % 4);
}

// Rounds to a multiple of step, with halves going away from zero. For a step of 100000, 150000
// gives 200000, 149999 gives 100000 and -150000 gives -200000; the two branches are needed because
// integer division truncates towards zero.
qint64 roundHalfAway(qint64 value, qint64 step)
{
    return value >= 0 ? (value + step / 2) / step * step : (value - step / 2) / step * step;
}

// Callers add and subtract in 64 bits and narrow here, so a coordinate near the limit sticks to it
// instead of wrapping to the opposite side.
qint32 clampToInt32(qint64 value)
{
    return static_cast<qint32>(std::clamp<qint64>(value, std::numeric_limits<qint32>::min(),
                                                  std::numeric_limits<qint32>::max()));
}

// The set is built once, on the first call. Entries have to be upper case without surrounding
// blanks, because promotePowerPinType brings the pin name into that form before the lookup.
const QSet<QString> &supplyPinNames()
{
    static const QSet<QString> names = {
        "GND",      "AGND",    "DGND",     "PGND",      "SGND",  "CGND", "GNDP", "GNDN", "VCC",
        "VDD",      "AVCC",    "AVDD",     "DVDD",      "IOVDD", "PVDD", "SVDD", "VDDA", "VDDIO",
        "VDDS",     "VDDP",    "VBUS",     "VSYS",      "VIN",   "5V",   "3V3",  "1V8",  "USB_VDD",
        "ADC_AVDD", "VREG_IN", "VREG_OUT", "VREG_VOUT", "VEE",   "VSS",  "VSSA",
    };
    return names;
}

// One row of the decoration table: a source code, the SchPin member it sets and the value stored
// there. The pointer to member lets one loop write to any of the symbol fields.
struct PinSymbolCode
{
    int code;
    quint8 SchPin::*field;
    quint8 value;
};

// Code 3 has no row because it sets two fields, which a row cannot express; applyPinSymbolCode
// handles it apart. Codes have to stay unique, since the search stops at the first match.
constexpr PinSymbolCode kPinSymbolCodes[] = {
    {1, &SchPin::symbolOuterEdge, 1},   {2, &SchPin::symbolInnerEdge, 3},
    {4, &SchPin::symbolOuterEdge, 4},   {5, &SchPin::symbolInside, 8},
    {6, &SchPin::symbolInside, 9},      {7, &SchPin::symbolInside, 23},
    {8, &SchPin::symbolInside, 10},     {9, &SchPin::symbolInside, 30},
    {10, &SchPin::symbolOutside, 5},    {11, &SchPin::symbolOutside, 6},
    {12, &SchPin::symbolInside, 12},    {13, &SchPin::symbolOutside, 15},
    {14, &SchPin::symbolOutside, 33},   {15, &SchPin::symbolOutside, 2},
    {16, &SchPin::symbolInside, 7},     {17, &SchPin::symbolInside, 11},
    {18, &SchPin::symbolInside, 13},    {19, &SchPin::symbolInside, 14},
    {20, &SchPin::symbolOuterEdge, 17}, {21, &SchPin::symbolInside, 22},
    {22, &SchPin::symbolInside, 24},    {23, &SchPin::symbolOutside, 25},
    {24, &SchPin::symbolOutside, 16},   {25, &SchPin::symbolOutside, 31},
    {26, &SchPin::symbolInside, 32},    {27, &SchPin::symbolOutside, 18},
    {28, &SchPin::symbolOutside, 19},   {29, &SchPin::symbolOutside, 20},
    {30, &SchPin::symbolOutside, 21},   {31, &SchPin::symbolOutside, 26},
    {32, &SchPin::symbolOutside, 27},   {33, &SchPin::symbolOutside, 28},
    {34, &SchPin::symbolOutside, 29},   {35, &SchPin::symbolOutside, 34},
};

// Changes just the fields that the code stands for and leaves the others as the caller set them.
// An unknown code, 0 included, changes nothing.
void applyPinSymbolCode(SchPin &pin, int code)
{
    // The combination of codes 1 and 2: it stores the outer-edge value of the one and the
    // inner-edge value of the other.
    if (code == 3) {
        pin.symbolInnerEdge = 3;
        pin.symbolOuterEdge = 1;
        return;
    }
    for (const PinSymbolCode &entry : kPinSymbolCodes) {
        if (entry.code == code) {
            pin.*entry.field = entry.value;
            return;
        }
    }
}

// Shared by pin names and pin numbers, so both get the same font slot and part handling. The
// description is used in the diagnostic that schTextAnchor may add, and an invalid anchor does not
// stop the label from being made.
SchLabel makeSchPinLabel(const QString &text, double x, double y, double fontSize, double rotation,
                         const QString &anchor, const QString &symbolName,
                         const QString &description, const IrPin &pin, QStringList *diagnostics)
{
    SchLabel label;
    label.location = toSchPoint(x, y);
    label.text = text;
    label.fontId = 1;
    label.fontSize = fontSize;
    label.anchor = schTextAnchor(anchor, symbolName, description, diagnostics);
    label.orientation = schOrientation(rotation);
    // A pin common to all parts is owned by -1; otherwise the zero-based part index becomes a
    // one-based owner, so part 0 gives 1.
    label.ownerPartId = pin.commonToAllParts ? -1 : schOwnerPartId(pin.partIndex);
    // Keeps computeSchGeometry from moving this label into the column of free texts.
    label.isPinText = true;
    // Unlike ownerPartId, this stays zero-based, so the two differ by one for an ordinary pin.
    label.orderPart = pin.commonToAllParts ? -1 : pin.partIndex;
    return label;
}

// Taking a point by value lets this serve directly as the predicate of std::all_of in
// convertSchPath.
bool finite(QPointF p)
{
    return std::isfinite(p.x()) && std::isfinite(p.y());
}

// Extent accumulator over 64-bit coordinates.
struct SchBounds
{
    // The limits start out reversed, so the first point replaces all four and no flag for the
    // first call is needed.
    qint64 minX = std::numeric_limits<qint64>::max();
    qint64 minY = std::numeric_limits<qint64>::max();
    qint64 maxX = std::numeric_limits<qint64>::min();
    qint64 maxY = std::numeric_limits<qint64>::min();

    // True until the first add. A single point already counts as an extent, with minX equal to
    // maxX.
    bool isEmpty() const { return minX > maxX; }
    void add(qint64 x, qint64 y)
    {
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
    }
    void add(QPoint p) { add(p.x(), p.y()); }
    // The centre is widened to 64 bits by the radii, so a large radius cannot overflow the sums.
    void addBox(QPoint centre, qint64 rx, qint64 ry)
    {
        add(centre.x() - rx, centre.y() - ry);
        add(centre.x() + rx, centre.y() + ry);
    }
    void addVertices(const QList<QPointF> &vertices)
    {
        // Brings vertices to the units of the other points: a vertex value of 25, which is 2.5
        // mil, becomes 25000.
        for (const QPointF &v : vertices)
            add(std::llround(v.x() * 1000.0), std::llround(v.y() * 1000.0));
    }
};

// Every record of the drawing proper: no pins, labels, text frames or parameters.
void addDrawing(SchBounds &bounds, const AltiumSchComponent &c)
{
    for (const SchRectangle &r : c.rectangles) {
        bounds.add(r.location);
        bounds.add(r.corner);
    }
    for (const SchRoundRectangle &r : c.roundRectangles) {
        bounds.add(r.location);
        bounds.add(r.corner);
    }
    for (const SchLine &l : c.lines) {
        bounds.add(l.location);
        bounds.add(l.corner);
    }
    // An arc counts with its full circle, so a short arc can widen the extent beyond what is
    // visibly drawn. Pies and elliptical arcs are treated the same way.
    for (const SchArc &a : c.arcs)
        bounds.addBox(a.location, a.radius, a.radius);
    for (const SchPie &p : c.pies)
        bounds.addBox(p.location, p.radius, p.radius);
    for (const SchEllipse &e : c.ellipses)
        bounds.addBox(e.location, e.radius, e.secondaryRadius);
    for (const SchEllipticalArc &e : c.ellipticalArcs)
        bounds.addBox(e.location, e.radius, e.secondaryRadius);
    for (const SchPolygon &p : c.polygons)
        bounds.addVertices(p.vertices);
    for (const SchPolyline &p : c.polylines)
        bounds.addVertices(p.vertices);
    for (const SchPathPolyline &p : c.pathPolylines)
        bounds.addVertices(p.vertices);
    for (const SchBezier &b : c.beziers)
        bounds.addVertices(b.controlPoints);
    // A symbol counts as a single point; its scale does not widen the extent.
    for (const SchIeeeSymbol &s : c.ieeeSymbols)
        bounds.add(s.location);
    for (const SchImage &i : c.images) {
        bounds.add(i.location);
        bounds.add(i.corner);
    }
}

// Both ends are needed: the stored location is the end at the body, and the connection point has
// to be derived from orientation and length.
void addPins(SchBounds &bounds, const QList<SchPin> &pins)
{
    for (const SchPin &pin : pins) {
        bounds.add(pin.location);
        bounds.add(schPinOuterEnd(pin));
    }
}

// Subtracts the shift, so the caller passes the position that is to become the origin.
void shiftPoint(QPoint &p, qint64 dx, qint64 dy)
{
    p = QPoint(clampToInt32(p.x() - dx), clampToInt32(p.y() - dy));
}

// The shift has to be given in vertex units already; shiftComponent does the division.
void shiftVertices(QList<QPointF> &vertices, double dx, double dy)
{
    for (QPointF &v : vertices)
        v -= QPointF(dx, dy);
}

// Has to cover every list that counts towards the extent in computeSchGeometry. A new kind of
// record that is measured but not moved here would be left behind when the symbol is centred.
void shiftComponent(AltiumSchComponent &c, qint64 dx, qint64 dy)
{
    // Dividing as double keeps the part of the shift below one vertex unit: 1250500 becomes
    // 1250.5, so polygons stay aligned with rectangles and pins moved by the exact amount.
    const double vx = double(dx) / 1000.0;
    const double vy = double(dy) / 1000.0;
    for (SchPin &p : c.pins)
        shiftPoint(p.location, dx, dy);
    for (SchRectangle &r : c.rectangles) {
        shiftPoint(r.location, dx, dy);
        shiftPoint(r.corner, dx, dy);
    }
    for (SchRoundRectangle &r : c.roundRectangles) {
        shiftPoint(r.location, dx, dy);
        shiftPoint(r.corner, dx, dy);
    }
    for (SchLine &l : c.lines) {
        shiftPoint(l.location, dx, dy);
        shiftPoint(l.corner, dx, dy);
    }
    for (SchArc &a : c.arcs)
        shiftPoint(a.location, dx, dy);
    for (SchPie &p : c.pies)
        shiftPoint(p.location, dx, dy);
    for (SchEllipse &e : c.ellipses)
        shiftPoint(e.location, dx, dy);
    for (SchEllipticalArc &e : c.ellipticalArcs)
        shiftPoint(e.location, dx, dy);
    for (SchPolygon &p : c.polygons)
        shiftVertices(p.vertices, vx, vy);
    for (SchPolyline &p : c.polylines)
        shiftVertices(p.vertices, vx, vy);
    for (SchPathPolyline &p : c.pathPolylines)
        shiftVertices(p.vertices, vx, vy);
    for (SchBezier &b : c.beziers)
        shiftVertices(b.controlPoints, vx, vy);
    for (SchIeeeSymbol &s : c.ieeeSymbols)
        shiftPoint(s.location, dx, dy);
    for (SchLabel &l : c.labels)
        shiftPoint(l.location, dx, dy);
    for (SchTextFrame &f : c.textFrames) {
        shiftPoint(f.location, dx, dy);
        shiftPoint(f.corner, dx, dy);
    }
    for (SchImage &i : c.images) {
        shiftPoint(i.location, dx, dy);
        shiftPoint(i.corner, dx, dy);
    }
    for (SchParameter &p : c.parameters)
        shiftPoint(p.location, dx, dy);
}

// The shift that centres the extent [low, high] on `target`, along one axis. Without pins, a
// whole number of 10-mil steps. With pins, as near as whole 100-mil steps allow from the place
// that puts the connection points of most pins on the 100-mil grid: pins that lie on a 50-mil
// grid relative to each other land on the 50-mil grid, where a wire drawn at the usual snap
// meets them, and every pin keeps its exact place relative to the others.
qint64 centreOnGrid(qint64 low, qint64 high, qint64 target, const QList<qint64> &pinEnds)
{
    // The shift that would centre the extent exactly; the rest of the function looks for the
    // nearest one that suits the grid.
    const qint64 wanted = (low + high) / 2 - target;
    // For example, an extent from 0 to 430000 with target 0 wants 215000 and gets 200000, leaving
    // the centre 1.5 mil off target.
    if (pinEnds.isEmpty())
        return roundHalfAway(wanted, kUnitsPer10Mil);
    constexpr qint64 k50Mil = 5 * kUnitsPer10Mil;
    constexpr qint64 k100Mil = 10 * kUnitsPer10Mil;
    // Places that differ by less than this (a thousandth of a mil) count as one: the pins
    // come from millimetres.
    constexpr qint64 kSlack = 10;
    // Folds negative coordinates into 0..step-1, so pins on both sides of the origin fall into the
    // same class.
    const auto residue = [](qint64 value, qint64 step) { return ((value % step) + step) % step; };
    // The second residue matters near the end of a step: 499996 rounds to 500000, which must count
    // as 0 rather than as a class of its own.
    const auto bucket = [&](qint64 value, qint64 step) {
        return residue(roundHalfAway(residue(value, step), kSlack), step);
    };
    // The residue class modulo 50 mil that most pins share (the smaller one on a tie), then,
    // within it, modulo 100 mil.
    const auto mostCommon = [](const QMap<qint64, int> &counts) {
        // Reading firstKey requires a map with entries. That holds for by50 because pinEnds is not
        // empty here, and for by100 because the winning class has at least one pin.
        qint64 best = counts.firstKey();
        for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
            // Keys run in ascending order and the comparison is strict, so the smaller residue
            // wins a tie and the result does not depend on the order of the pins.
            if (it.value() > counts.value(best))
                best = it.key();
        }
        return best;
    };
    QMap<qint64, int> by50;
    for (const qint64 end : pinEnds)
        ++by50[bucket(end, k50Mil)];
    const qint64 class50 = mostCommon(by50);
    QMap<qint64, int> by100;
    for (const qint64 end : pinEnds) {
        // Pins outside the winning 50-mil class have no vote, otherwise they could pick a 100-mil
        // class that the majority does not use.
        if (bucket(end, k50Mil) == class50)
            ++by100[bucket(end, k100Mil)];
    }
    const qint64 class100 = mostCommon(by100);
    // The search cannot fail: class100 was counted from a pin that satisfies both conditions, so
    // the iterator can be dereferenced below.
    const auto representative = std::find_if(pinEnds.cbegin(), pinEnds.cend(), [&](qint64 end) {
        return bucket(end, k50Mil) == class50 && bucket(end, k100Mil) == class100;
    });
    // Taken from the real coordinate of a pin and not from its rounded bucket, so that this pin
    // lands exactly on the grid.
    const qint64 offset = residue(*representative, k100Mil);
    // With pin ends 250000, 750000 and 1250000, the offset is 250000. An extent over the same
    // range with target 0 wants 750000; the remaining 500000 rounds to 1000000, so the shift is
    // 1250000. The pins land on -1000000, -500000 and 0: two on the 100-mil grid, one on the
    // 50-mil grid.
    return offset + roundHalfAway(wanted - offset, k100Mil);
}

} // namespace

// Gives tenths of a mil as a whole number held in a double, limited to the range of a 32-bit
// integer.
double mmToSchVertexUnits(double millimetres)
{
    const double v = millimetres / 0.0254 * 10.0;
    // NaN has to be caught first, because it fails both range comparisons and would otherwise be
    // returned.
    if (!std::isfinite(v))
        return 0.0;
    if (v >= 2147483647.0)
        return 2147483647.0;
    if (v <= -2147483648.0)
        return -2147483648.0;
    // Cuts towards zero instead of rounding: 0.3 mm is 118.11 tenths of a mil and gives 118, and
    // -0.3 mm gives -118.
    return std::trunc(v);
}

// The limits lie halfway between neighbouring widths, and a value on a limit takes the wider line:
// 15 mil gives 2. NaN and infinity both give the thinnest line.
qint32 schWidthIndexOfMils(double mil)
{
    // Altium draws its four widths at about 1, 10, 20 and 30 mil: take the nearest, so that
    // a 10-mil source line stays 10 mil wide.
    if (!std::isfinite(mil) || mil < 5.0)
        return 0;
    if (mil < 15.0)
        return 1;
    if (mil < 25.0)
        return 2;
    return 3;
}

qint32 schLineWidthIndex(double millimetres)
{
    return schWidthIndexOfMils(millimetres / 0.0254);
}

// Packs a colour with blue in the high byte and red in the low one, the reverse of the usual RGB
// order. Partial transparency is dropped.
qint32 toAltiumColor(const QColor &color)
{
    // An invalid or fully transparent colour has no channels worth storing, so it takes the
    // fallback.
    if (!color.isValid() || color.alpha() == 0)
        return kNoColour;
    const QColor rgb = color.toRgb();
    // Opaque black would pack to 0 and is given the fallback instead. Black with partial alpha
    // does not match this test and does pack to 0.
    if (rgb.alpha() == 255 && rgb.red() == 0 && rgb.green() == 0 && rgb.blue() == 0)
        return kNoColour;
    // For red 10, green 20 and blue 30 this is 1966080 + 5120 + 10 = 1971210.
    return rgb.blue() * 65536 + rgb.green() * 256 + rgb.red();
}

// The switch has no default label, so compilers that check enum switches can point out a style
// added later; until it gets a case it is drawn solid.
qint32 schLineStyle(IrStrokeStyle style)
{
    switch (style) {
    case IrStrokeStyle::Dash:
        return 1;
    case IrStrokeStyle::Dot:
        return 2;
    case IrStrokeStyle::Solid:
        break;
    }
    return 0;
}

// Moves from zero-based source parts to one-based owners: 0 gives 1. Negative values pass through
// unchanged, which keeps -1 as the mark for no particular part.
qint32 schOwnerPartId(int partIndex)
{
    if (partIndex <= -1)
        return partIndex;
    // Owners stop at 32768, and testing before adding 1 also avoids overflow for the largest int.
    if (partIndex >= 32767)
        return 32768;
    return partIndex + 1;
}

// Rounds to the nearest quarter turn: 44 degrees gives 0, 45 gives 1, 450 gives 1 and -90 gives 3.
qint32 schOrientation(double degrees)
{
    if (!std::isfinite(degrees))
        return 0;
    const double q = degrees / 90.0;
    const double n = q >= 0.0 ? std::trunc(q + 0.5) : std::trunc(q - 0.5);
    // The remainder is taken while the value is still a double, because converting a huge double
    // to an integer would be undefined.
    return quarterTurns(static_cast<qint64>(std::fmod(n, 4.0)));
}

// Corners are passed on as given, without sorting them into lower left and upper right. Code that
// needs the true extent has to look at both, as addDrawing does.
SchRectangle convertSchRectangle(const IrSymbolRectangle &r)
{
    SchRectangle result;
    result.location = toSchPoint(r.x0, r.y0);
    result.corner = toSchPoint(r.x1, r.y1);
    result.lineWidth = schLineWidthIndex(r.strokeWidth);
    result.lineStyle = schLineStyle(r.strokeStyle);
    result.color = toAltiumColor(r.strokeColor);
    result.areaColor = fillColour(r.filled, r.fillColor, kSchNoFill);
    result.isSolid = r.filled;
    result.ownerPartId = schOwnerPartId(r.partIndex);
    return result;
}

// Goes through convertSchRectangle so that colours, line and part follow the same rules for both
// kinds of rectangle; just the two corner radii are added, with an unusable one becoming 0.
SchRoundRectangle convertSchRoundRectangle(const IrSymbolRectangle &r)
{
    const SchRectangle square = convertSchRectangle(r);
    SchRoundRectangle result;
    result.location = square.location;
    result.corner = square.corner;
    result.cornerXRadius = positiveUnits(r.cornerRadiusX);
    result.cornerYRadius = positiveUnits(r.cornerRadiusY);
    result.lineWidth = square.lineWidth;
    result.lineStyle = square.lineStyle;
    result.color = square.color;
    result.areaColor = square.areaColor;
    result.isSolid = square.isSolid;
    result.ownerPartId = square.ownerPartId;
    return result;
}

// Altium gets a circle as an ellipse with equal radii, so both are set from one conversion and
// cannot differ.
SchEllipse convertSchCircle(const IrSymbolCircle &c)
{
    SchEllipse result;
    result.location = toSchPoint(c.centerX, c.centerY);
    result.radius = result.secondaryRadius = positiveUnits(c.radius);
    result.lineWidth = schLineWidthIndex(c.strokeWidth);
    result.lineStyle = schLineStyle(c.strokeStyle);
    result.color = toAltiumColor(c.strokeColor);
    result.areaColor = fillColour(c.filled, c.fillColor, kSchNoFill);
    result.isSolid = c.filled;
    result.ownerPartId = schOwnerPartId(c.partIndex);
    return result;
}

SchEllipse convertSchEllipse(const IrSymbolEllipse &e)
{
    SchEllipse result;
    result.location = toSchPoint(e.centerX, e.centerY);
    result.radius = mmToAltiumUnits(e.radiusX);
    result.secondaryRadius = mmToAltiumUnits(e.radiusY);
    result.lineWidth = schLineWidthIndex(e.strokeWidth);
    result.lineStyle = schLineStyle(e.strokeStyle);
    result.color = toAltiumColor(e.strokeColor);
    result.areaColor = fillColour(e.filled, e.fillColor, kSchNoFill);
    result.isSolid = e.filled;
    result.ownerPartId = schOwnerPartId(e.partIndex);
    return result;
}

// Finds the circle through three points and stores it as centre, radius and two angles. Works in
// millimetres throughout and converts at the end, so rounding does not disturb the centre. Stroke
// and part are left to the caller.
SchArc convertSchArc(QPointF start, QPointF mid, QPointF end)
{
    const double x0 = start.x(), y0 = start.y(), x1 = mid.x(), y1 = mid.y();
    const double x2 = end.x(), y2 = end.y();
    // Proportional to the signed area of the triangle formed by the points; it is zero when they
    // lie on one line or when two of them coincide.
    const double d = 2.0 * ((y2 - y0) * x1 + (y1 - y2) * x0 + (y0 - y1) * x2);
    // Fallback centre for points without a circle: the middle of the chord, which makes the arc a
    // half circle. If start and end coincide, the radius becomes 0.
    double cx = (x0 + x2) / 2.0;
    double cy = (y0 + y2) / 2.0;
    const bool circle = std::abs(d) > 1e-12;
    if (circle) {
        // Squared distances from the origin, the terms of the circumcentre formula. For (1,0),
        // (0,1) and (-1,0) they are all 1, d is 4 and the centre comes out at (0,0).
        const double s0 = x0 * x0 + y0 * y0;
        const double s1 = x1 * x1 + y1 * y1;
        const double s2 = x2 * x2 + y2 * y2;
        cx = (s1 * (y2 - y0) + s0 * (y1 - y2) + s2 * (y0 - y1)) / d;
        cy = (s1 * (x0 - x2) + s0 * (x2 - x1) + s2 * (x1 - x0)) / d;
    }
    SchArc arc;
    arc.location = toSchPoint(cx, cy);
    arc.radius = mmToAltiumUnits(std::hypot(x0 - cx, y0 - cy));
    constexpr double kDegrees = 180.0 / 3.14159265358979323846;
    arc.startAngle = std::atan2(y0 - cy, x0 - cx) * kDegrees;
    arc.endAngle = std::atan2(y2 - cy, x2 - cx) * kDegrees;
    if (circle) {
        // Altium sweeps counter-clockwise from start to end: when the mid point is not on
        // that sweep the source arc runs clockwise, which is the same arc from end to start.
        const double midAngle = std::atan2(y1 - cy, x1 - cx) * kDegrees;
        // The counter-clockwise way from one angle to another, as a value from 0 up to 360,
        // regardless of where atan2 jumps from 180 to -180.
        const auto ccw = [](double from, double to) {
            const double sweep = std::fmod(to - from, 360.0);
            return sweep < 0.0 ? sweep + 360.0 : sweep;
        };
        // With start at 0, end at 180 and the mid point at 90, 90 is below 180 and nothing
        // changes. With the mid point at -90 the way to it is 270, so the ends swap to 180 and 0.
        if (ccw(arc.startAngle, midAngle) > ccw(arc.startAngle, arc.endAngle))
            std::swap(arc.startAngle, arc.endAngle);
    }
    // Altium's angles run from 0 to 360: a negative one (below the centre) turns the sweep
    // the other way round for its readers.
    const auto positive = [](double degrees) {
        // A tiny negative angle plus 360 can round to exactly 360, which is outside the range, so
        // that case gives 0. An ordinary -90 gives 270.
        const double a = std::fmod(degrees, 360.0);
        return a < 0.0 ? (a + 360.0 >= 360.0 ? 0.0 : a + 360.0) : a;
    };
    arc.startAngle = positive(arc.startAngle);
    arc.endAngle = positive(arc.endAngle);
    return arc;
}

// The geometry comes from the three-point overload, which convertSchPath calls directly with its
// own stroke values.
SchArc convertSchArc(const IrSymbolArc &a)
{
    SchArc arc = convertSchArc(QPointF(a.startX, a.startY), QPointF(a.midX, a.midY),
                               QPointF(a.endX, a.endY));
    arc.lineWidth = schLineWidthIndex(a.strokeWidth);
    arc.lineStyle = schLineStyle(a.strokeStyle);
    arc.color = toAltiumColor(a.strokeColor);
    arc.ownerPartId = schOwnerPartId(a.partIndex);
    return arc;
}

// Angles are copied as they are, without the swap and folding that convertSchArc applies. A radius
// of 0 marks an unusable size, which convertSchPath tests for after the call.
SchEllipticalArc convertSchEllipticalArc(const IrSymbolEllipticalArc &a)
{
    SchEllipticalArc result;
    result.location = toSchPoint(a.centerX, a.centerY);
    result.radius = positiveUnits(a.radiusX);
    result.secondaryRadius = positiveUnits(a.radiusY);
    result.startAngle = a.startAngle;
    result.endAngle = a.endAngle;
    result.lineWidth = schLineWidthIndex(a.strokeWidth);
    result.lineStyle = schLineStyle(a.strokeStyle);
    result.color = toAltiumColor(a.strokeColor);
    result.areaColor = fillColour(a.filled, a.fillColor, kSchNoFill);
    result.ownerPartId = schOwnerPartId(a.partIndex);
    return result;
}

// As with elliptical arcs, the angles go through unchanged; a radius that is not positive and
// finite becomes 0.
SchPie convertSchPie(const IrSymbolPie &p)
{
    SchPie result;
    result.location = toSchPoint(p.centerX, p.centerY);
    result.radius = positiveUnits(p.radius);
    result.startAngle = p.startAngle;
    result.endAngle = p.endAngle;
    result.lineWidth = schLineWidthIndex(p.strokeWidth);
    result.lineStyle = schLineStyle(p.strokeStyle);
    result.color = toAltiumColor(p.strokeColor);
    result.areaColor = fillColour(p.filled, p.fillColor, kSchNoFill);
    result.isSolid = p.filled;
    result.ownerPartId = schOwnerPartId(p.partIndex);
    return result;
}

// The points are not closed by repeating the first one, and their number is not checked here.
SchPolygon convertSchPolygon(const IrSymbolPolyline &p)
{
    SchPolygon result;
    result.vertices = toSchVertices(p.points);
    result.lineWidth = schLineWidthIndex(p.strokeWidth);
    result.lineStyle = schLineStyle(p.strokeStyle);
    result.color = toAltiumColor(p.strokeColor);
    result.areaColor = fillColour(p.filled, p.fillColor, kSchNoFill);
    result.isSolid = p.filled;
    result.ownerPartId = schOwnerPartId(p.partIndex);
    return result;
}

// Takes the same source type as convertSchPolygon but carries no fill, so the caller's choice
// between the two decides whether a fill survives.
SchPolyline convertSchPolyline(const IrSymbolPolyline &p)
{
    SchPolyline result;
    result.vertices = toSchVertices(p.points);
    result.lineWidth = schLineWidthIndex(p.strokeWidth);
    result.lineStyle = schLineStyle(p.strokeStyle);
    result.color = toAltiumColor(p.strokeColor);
    result.ownerPartId = schOwnerPartId(p.partIndex);
    return result;
}

// Control points keep their order, and no line style is passed on. The number of points is not
// checked here.
SchBezier convertSchBezier(const IrSymbolBezier &b)
{
    SchBezier result;
    result.controlPoints = toSchVertices(b.points);
    result.lineWidth = schLineWidthIndex(b.strokeWidth);
    result.color = toAltiumColor(b.strokeColor);
    result.ownerPartId = schOwnerPartId(b.partIndex);
    return result;
}

SchIeeeSymbol convertSchIeeeSymbol(const IrIeeeSymbol &s)
{
    SchIeeeSymbol result;
    // Keeps the symbol number within 0..34; a negative one becomes 0 and a larger one 34.
    result.symbol = std::clamp(s.symbol, 0, 34);
    result.location = toSchPoint(s.x, s.y);
    // A scale below 2, zero and negatives included, becomes 1, so the symbol cannot vanish or turn
    // over.
    result.scaleFactor = s.scaleFactor < 2 ? 1 : s.scaleFactor;
    // The source value is already a count of quarter turns, not degrees, so it is folded and does
    // not go through schOrientation.
    result.orientation = quarterTurns(s.orientation);
    result.isMirrored = s.mirror;
    result.color = toAltiumColor(s.color);
    result.ownerPartId = schOwnerPartId(s.partIndex);
    return result;
}

// Orientation arrives as quarter turns. Font id and alignment below 1 become 0, and a negative
// text margin becomes 0.
SchTextFrame convertSchTextFrame(const IrTextFrame &f)
{
    SchTextFrame result;
    result.location = toSchPoint(f.x0, f.y0);
    result.corner = toSchPoint(f.x1, f.y1);
    result.lineWidth = schLineWidthIndex(f.strokeWidth);
    result.lineStyle = schLineStyle(f.strokeStyle);
    result.color = toAltiumColor(f.color);
    // A frame that is not solid stores 0 here, not the kSchNoFill of the drawn shapes; isSolid
    // tells whether the colour counts.
    result.areaColor = fillColour(f.isSolid, f.areaColor, 0);
    result.textColor = toAltiumColor(f.textColor);
    result.text = f.text;
    result.fontName = f.fontName;
    result.fontSize = f.fontSize;
    result.isBold = f.bold;
    result.isItalic = f.italic;
    result.fontId = f.fontId < 1 ? 0 : f.fontId;
    result.orientation = quarterTurns(f.orientation);
    result.alignment = f.alignment < 1 ? 0 : f.alignment;
    result.textMargin = mmToAltiumUnits(std::max(f.textMargin, 0.0));
    result.isSolid = f.isSolid;
    result.showBorder = f.showBorder;
    result.wordWrap = f.wordWrap;
    result.clipToRect = f.clipToRect;
    result.isTransparent = f.transparent;
    result.ownerPartId = schOwnerPartId(f.partIndex);
    return result;
}

SchImage convertSchImage(const IrSymbolImage &i)
{
    SchImage result;
    result.location = toSchPoint(i.x0, i.y0);
    result.corner = toSchPoint(i.x1, i.y1);
    result.rotation = i.rotation;
    result.lineWidth = schLineWidthIndex(i.strokeWidth);
    result.lineStyle = schLineStyle(i.strokeStyle);
    result.color = toAltiumColor(i.color);
    result.areaColor = fillColour(i.isSolid, i.areaColor, 0);
    result.fileName = i.fileName;
    result.data = i.data;
    result.isSolid = i.isSolid;
    result.showBorder = i.showBorder;
    result.keepAspect = i.keepAspect;
    result.isTransparent = i.transparent;
    // Derived from the bytes at hand: with no data the record keeps just the file name and is not
    // marked as embedded.
    result.embedImage = !i.data.isEmpty();
    result.ownerPartId = schOwnerPartId(i.partIndex);
    return result;
}

// Builds the pin in stages, and the order counts: orientation and length fix the location, and
// later symbol assignments replace earlier ones that use the same field. Visible pin numbers come
// as separate labels from buildSchPinTexts.
SchPin convertSchPin(const IrPin &pin)
{
    SchPin result;
    result.name = pin.name;
    result.designator = pin.designator;
    // The comparison is also false for NaN, so that takes the default length too.
    result.length = pin.length > 0.0 ? mmToAltiumUnits(pin.length) : kDefaultPinLength;
    // IR electrical type (0 unspecified ... 7 open emitter) to Altium's; anything else is
    // passive. IR direction (right, left, up, down) to quarter turns.
    constexpr quint8 kElectricalTypes[] = {4, 0, 2, 1, 4, 7, 3, 6};
    constexpr quint8 kOrientations[] = {0, 2, 1, 3};
    const auto type = static_cast<qsizetype>(pin.electricalType);
    // The limits 8 here and 4 below match the sizes of the two tables; a table that grows needs
    // its limit changed as well.
    result.electricalType = type >= 0 && type < 8 ? kElectricalTypes[type] : 4;
    const auto direction = static_cast<qsizetype>(pin.direction);
    result.orientation = direction >= 0 && direction < 4 ? kOrientations[direction] : 0;
    // The IR gives the connection point; Altium's location is the other end, at the body.
    const QPoint connection = toSchPoint(pin.x, pin.y);
    // Widened to 64 bits so that the subtraction or addition below cannot overflow before
    // clampToInt32.
    const qint64 length = result.length;
    qint64 x = connection.x();
    qint64 y = connection.y();
    // Steps back from the connection point by the pin length, against the direction of the pin. A
    // right-pointing pin of length 200000 that connects at x = 500000 is stored at x = 300000, and
    // schPinOuterEnd gives 500000 again.
    switch (result.orientation) {
    case 0:
        x -= length;
        break;
    case 1:
        y -= length;
        break;
    case 2:
        x += length;
        break;
    default:
        y += length;
        break;
    }
    result.location = QPoint(clampToInt32(x), clampToInt32(y));
    // A name with its own position is drawn by the label from buildSchPinTexts, so showing it on
    // the pin as well would print it twice. Otherwise either flag shows it, and without a flag it
    // shows unless it is blank.
    if (pin.hasNamePosition)
        result.showName = false;
    else if (pin.showName || pin.sourceNameVisible)
        result.showName = true;
    else
        result.showName = !pin.name.trimmed().isEmpty();
    // The number is drawn by the label from buildSchPinTexts, whether or not the source gives it a
    // position.
    result.showDesignator = false;
    // A hidden Altium pin is not drawn at all: the pin stays visible, only its name is left
    // to the separate label.
    result.isHidden = false;
    result.color = kNoColour;
    result.ownerPartId = pin.commonToAllParts ? -1 : schOwnerPartId(pin.partIndex);
    result.orderPart = pin.partIndex;
    // Has to follow the assignment of electricalType, which it may replace by 7 on the strength of
    // the name.
    promotePowerPinType(pin.name, result);

    if (pin.inverted || pin.sourceDot)
        result.symbolOuterEdge = 1;
    // Writes the same field as the inverted mark above, so active low wins when both are set.
    if (pin.activeLow)
        result.symbolOuterEdge = 4;
    if (pin.clock || pin.sourceClock)
        result.symbolInnerEdge = 3;
    // Runs after the flags, so a decoration that uses the same edge replaces what they set.
    applyPinSymbolCode(result, pin.decoration);
    // Comes last so that the open-collector or open-emitter mark wins over a decoration stored
    // inside the body. The values are those of codes 6 and 7 in kPinSymbolCodes.
    if (pin.electricalType == IrPinElectricalType::OpenCollector)
        result.symbolInside = 9;
    else if (pin.electricalType == IrPinElectricalType::OpenEmitter)
        result.symbolInside = 23;
    return result;
}

// The whole name has to match, ignoring case and surrounding blanks: " gnd " is promoted, VDD1 is
// not. Any type other than 7 is replaced, not just the passive one.
void promotePowerPinType(const QString &name, SchPin &pin)
{
    if (pin.electricalType != 7 && supplyPinNames().contains(name.toUpper().trimmed()))
        pin.electricalType = 7;
}

// Returns up to two labels, the name first and then the number. Unusable numbers drop the label
// concerned and leave the other one alone; diagnostics may be null, in which case this happens
// silently.
QList<SchLabel> buildSchPinTexts(const IrPin &pin, const QString &symbolName,
                                 QStringList *diagnostics)
{
    QList<SchLabel> labels;
    // Mirrors the choice in convertSchPin: just a name with its own position gets a label, since
    // the pin shows the others itself.
    if (pin.hasNamePosition && !pin.name.isEmpty()) {
        if (!std::isfinite(pin.nameFontSize) || pin.nameFontSize < 0.0 ||
            !std::isfinite(pin.nameRotation) || !finite(QPointF(pin.nameX, pin.nameY))) {
            if (diagnostics)
                diagnostics->append(
                    AltiumMessages::text(
                        QT_TRANSLATE_NOOP("AltiumMessages",
                                          "符号 %1 引脚 %2 名称文本参数无效，已跳过"))
                        .arg(symbolName, pin.designator));
        } else {
            labels.append(makeSchPinLabel(
                pin.name, pin.nameX, pin.nameY, pin.nameFontSize, pin.nameRotation, pin.nameAnchor,
                symbolName,
                AltiumMessages::text(QT_TRANSLATE_NOOP("AltiumMessages", "引脚 %1 名称文本"))
                    .arg(pin.designator),
                pin, diagnostics));
        }
    }
    if ((pin.showDesignator || pin.sourcePinVisible) && !pin.designator.isEmpty()) {
        // Without a position of its own the number starts at the connection point, which is a
        // stand-by place until computeSchGeometry moves it.
        const double x = pin.hasNumberPosition ? pin.numberX : pin.x;
        const double y = pin.hasNumberPosition ? pin.numberY : pin.y;
        if (!std::isfinite(pin.numberFontSize) || pin.numberFontSize < 0.0 ||
            !finite(QPointF(x, y))) {
            if (diagnostics)
                diagnostics->append(
                    AltiumMessages::text(
                        QT_TRANSLATE_NOOP("AltiumMessages",
                                          "符号 %1 引脚 %2 编号文本参数无效，已跳过"))
                        .arg(symbolName, pin.designator));
        } else {
            SchLabel label = makeSchPinLabel(
                pin.designator, x, y, pin.numberFontSize, 0.0, pin.numberAnchor, symbolName,
                AltiumMessages::text(QT_TRANSLATE_NOOP("AltiumMessages", "引脚 %1 编号文本"))
                    .arg(pin.designator),
                pin, diagnostics);
            // Asks computeSchGeometry to put the label at the body end of its pin. That takes
            // effect only if pinIndex is a valid index into the component's pins by then.
            label.followsPin = !pin.hasNumberPosition;
            labels.append(label);
        }
    }
    return labels;
}

// Returns start, middle or end in lower case, so " End " gives end. An empty anchor quietly
// becomes middle; any other text becomes middle too, but is reported in its original spelling.
QString schTextAnchor(const QString &anchor, const QString &symbolName, const QString &label,
                      QStringList *diagnostics)
{
    const QString a = anchor.trimmed().toLower();
    if (a.isEmpty())
        return QStringLiteral("middle");
    if (a == QLatin1String("start") || a == QLatin1String("middle") || a == QLatin1String("end"))
        return a;
    if (diagnostics)
        diagnostics->append(AltiumMessages::text(
                                QT_TRANSLATE_NOOP("AltiumMessages",
                                                  "符号 %1 %2 的对齐锚点无效: %3，已回退为 middle"))
                                .arg(symbolName, label, anchor));
    return QStringLiteral("middle");
}

// Unlike pin texts, free labels carry their own font family and style. Visible ones lose their
// position and orientation later, when computeSchGeometry stacks them under the drawing.
SchLabel convertSchLabel(const IrSymbolText &t)
{
    SchLabel label;
    label.location = toSchPoint(t.x, t.y);
    label.text = t.text;
    label.fontId = 0;
    label.fontSize = t.fontSize;
    label.fontName = t.fontFamily;
    label.isBold = t.bold;
    label.isItalic = t.italic;
    const QString anchor = t.anchor.trimmed();
    label.anchor = anchor.isEmpty() ? QStringLiteral("middle") : anchor;
    label.color = toAltiumColor(t.color);
    label.isVisible = true;
    // Source visibility is carried by isHidden alone; computeSchGeometry tests both flags before
    // it moves a label.
    label.isHidden = !t.visible;
    label.orientation = schOrientation(t.rotation);
    label.ownerPartId = schOwnerPartId(t.partIndex);
    return label;
}

// The converted place and rotation last just for hidden parameters, apart from the centring shift;
// visible ones are placed anew by computeSchGeometry.
SchParameter convertSchParameter(const IrSymbolParameter &p)
{
    SchParameter result;
    result.name = p.name;
    result.text = p.value;
    result.location = toSchPoint(p.x, p.y);
    result.fontId = 1;
    result.fontSize = p.fontSize;
    result.color = toAltiumColor(p.color);
    result.isHidden = !p.visible;
    result.isReadOnly = false; // the IR has no read-only parameters
    result.orientation = schOrientation(p.rotation);
    result.ownerPartId = schOwnerPartId(p.partIndex);
    return result;
}

// Splits each path into records and appends them to the component's lists by shape. Since those
// lists lose the drawing order, every record carries orderIndex, pathSegment and orderPart, from
// which path and segment can be told again.
void convertSchPath(const SymbolIr &symbol, AltiumSchComponent &component, QStringList &diagnostics)
{
    for (qsizetype p = 0; p < symbol.paths.size(); ++p) {
        const IrSymbolPath &path = symbol.paths.at(p);
        if (!std::isfinite(path.strokeWidth) || path.strokeWidth < 0.0) {
            diagnostics.append(
                AltiumMessages::text(
                    QT_TRANSLATE_NOOP("AltiumMessages", "符号 %1 路径图元 %2 的线宽无效，已跳过"))
                    .arg(symbol.name)
                    .arg(p));
            continue;
        }
        // Numbers paths within their part, so parts 0, 1, 0 give the indices 0, 0, 1. Skipped
        // paths are counted as well, which keeps the numbers tied to the source list.
        qint32 orderIndex = 0;
        for (qsizetype q = 0; q < p; ++q) {
            if (symbol.paths.at(q).partIndex == path.partIndex)
                ++orderIndex;
        }
        const qint32 width = schLineWidthIndex(path.strokeWidth);
        const qint32 style = schLineStyle(path.strokeStyle);
        const qint32 colour = toAltiumColor(path.strokeColor);
        const qint32 owner = schOwnerPartId(path.partIndex);
        // Shared by whole paths and single lines; segment is -1 when the record stands for the
        // whole path.
        const auto polyline = [&](const QList<QPointF> &points, qint32 segment) {
            SchPathPolyline record;
            record.vertices = toSchVertices(points);
            record.lineWidth = width;
            record.lineStyle = style;
            record.color = colour;
            record.ownerPartId = owner;
            record.orderIndex = orderIndex;
            record.pathSegment = segment;
            record.orderPart = path.partIndex;
            component.pathPolylines.append(record);
        };

        // A filled path is taken from its point list even if it has segments, because separate
        // segment records would not form one closed outline.
        if (path.filled || path.segments.isEmpty()) {
            // An outline needs three points to enclose an area, an open line two.
            const bool enough = path.points.size() >= (path.filled ? 3 : 2);
            if (!enough || !std::all_of(path.points.begin(), path.points.end(), finite)) {
                diagnostics.append(AltiumMessages::text(
                                       QT_TRANSLATE_NOOP("AltiumMessages",
                                                         "符号 %1 路径图元 %2 的点列无效，已跳过"))
                                       .arg(symbol.name)
                                       .arg(p));
                continue;
            }
            polyline(path.points, -1);
            continue;
        }

        for (qsizetype s = 0; s < path.segments.size(); ++s) {
            const IrPathSegment &segment = path.segments.at(s);
            // Start and end are required for every kind, even for elliptical arcs, whose geometry
            // below comes from centre, radii and angles.
            bool good = finite(segment.start) && finite(segment.end);
            switch (segment.kind) {
            case IrPathSegmentKind::QuadraticBezier:
                good = good && finite(segment.control1);
                break;
            case IrPathSegmentKind::CubicBezier:
                good = good && finite(segment.control1) && finite(segment.control2);
                break;
            case IrPathSegmentKind::ThreePointArc:
                good = good && finite(segment.arcMid);
                break;
            case IrPathSegmentKind::EllipticalArc:
                good = good && finite(segment.center) && finite(segment.radii) &&
                       segment.radii.x() > 0.0 && segment.radii.y() > 0.0 &&
                       std::isfinite(segment.startAngle) && std::isfinite(segment.endAngle);
                break;
            case IrPathSegmentKind::Line:
                break;
            }
            if (!good) {
                diagnostics.append(
                    AltiumMessages::text(
                        QT_TRANSLATE_NOOP("AltiumMessages",
                                          "符号 %1 路径图元 %2 的段 %3 参数无效，已跳过"))
                        .arg(symbol.name, QString::number(p), QString::number(s)));
                // Gives up just this segment; the others keep their own numbers because s is the
                // source index.
                continue;
            }
            // Sets the order fields that convertSchBezier does not know about. The stroke style is
            // not passed on for curves.
            const auto bezier = [&](const QList<QPointF> &points) {
                SchBezier record;
                record.controlPoints = toSchVertices(points);
                record.lineWidth = width;
                record.color = colour;
                record.ownerPartId = owner;
                record.orderKind = QStringLiteral("PT");
                record.orderIndex = orderIndex;
                record.pathSegment = static_cast<qint32>(s);
                record.orderPart = path.partIndex;
                component.beziers.append(record);
            };
            switch (segment.kind) {
            case IrPathSegmentKind::Line:
                polyline({segment.start, segment.end}, static_cast<qint32>(s));
                break;
            case IrPathSegmentKind::QuadraticBezier: {
                constexpr double kTwoThirds = 0.6666666666666666;
                const QPointF p0 = segment.start;
                const QPointF p1 = segment.end;
                const QPointF q = segment.control1;
                // Raises the quadratic curve to an equal cubic one by moving each end two thirds
                // of the way to the control point. From (0,0) over (3,3) to (6,0) the inner points
                // are (2,2) and (4,2).
                bezier({p0, p0 + (q - p0) * kTwoThirds, p1 + (q - p1) * kTwoThirds, p1});
                break;
            }
            case IrPathSegmentKind::CubicBezier:
                bezier({segment.start, segment.control1, segment.control2, segment.end});
                break;
            case IrPathSegmentKind::ThreePointArc: {
                SchArc arc = convertSchArc(segment.start, segment.arcMid, segment.end);
                // Happens when start and end coincide or when the radius is too small for one
                // whole unit.
                if (arc.radius <= 0) {
                    diagnostics.append(
                        AltiumMessages::text(
                            QT_TRANSLATE_NOOP(
                                "AltiumMessages",
                                "符号 %1 路径图元 %2 的段 %3 圆弧半径量化后无效，已跳过"))
                            .arg(symbol.name, QString::number(p), QString::number(s)));
                    // Leaves the switch only, so the loop goes on with the next segment.
                    break;
                }
                arc.lineWidth = width;
                arc.lineStyle = style;
                arc.color = colour;
                arc.ownerPartId = owner;
                arc.orderKind = QStringLiteral("PT");
                arc.orderIndex = orderIndex;
                arc.pathSegment = static_cast<qint32>(s);
                arc.orderPart = path.partIndex;
                component.arcs.append(arc);
                break;
            }
            case IrPathSegmentKind::EllipticalArc: {
                // Wraps the segment as a stand-alone arc so that convertSchEllipticalArc applies
                // its usual rules for radius, stroke and part.
                IrSymbolEllipticalArc source;
                source.centerX = segment.center.x();
                source.centerY = segment.center.y();
                source.radiusX = segment.radii.x();
                source.radiusY = segment.radii.y();
                source.startAngle = segment.startAngle;
                source.endAngle = segment.endAngle;
                source.strokeColor = path.strokeColor;
                source.strokeWidth = path.strokeWidth;
                source.strokeStyle = path.strokeStyle;
                source.partIndex = path.partIndex;
                SchEllipticalArc arc = convertSchEllipticalArc(source);
                // The radii were positive in millimetres, but a tiny one can still become 0 whole
                // units.
                if (arc.radius <= 0 || arc.secondaryRadius <= 0) {
                    diagnostics.append(
                        AltiumMessages::text(
                            QT_TRANSLATE_NOOP(
                                "AltiumMessages",
                                "符号 %1 路径图元 %2 的段 %3 椭圆弧半径量化后无效，已跳过"))
                            .arg(symbol.name, QString::number(p), QString::number(s)));
                    break;
                }
                arc.orderKind = QStringLiteral("PT");
                arc.orderIndex = orderIndex;
                arc.pathSegment = static_cast<qint32>(s);
                arc.orderPart = path.partIndex;
                component.ellipticalArcs.append(arc);
                break;
            }
            }
        }
    }
}

// Collects model links in a fixed order: footprints, then explicit associations, then those found
// in the symbol's properties. Duplicates are dropped among the footprints, not between the groups.
QList<SchImplementation> buildSchImplementations(const SymbolIr &symbol)
{
    QList<SchImplementation> result;
    QStringList footprints = symbol.footprintNames;
    // The single name is a fallback and is ignored as soon as the list has an entry, even a blank
    // one.
    if (footprints.isEmpty() && !symbol.footprintName.isEmpty())
        footprints.append(symbol.footprintName);
    QSet<QString> used;
    for (const QString &name : std::as_const(footprints)) {
        // Names are compared after trimming and with regard to case, so "R0603 " repeats "R0603"
        // but "r0603" does not. The first occurrence sets the order.
        const QString trimmed = name.trimmed();
        if (trimmed.isEmpty() || used.contains(trimmed))
            continue;
        used.insert(trimmed);
        SchImplementation footprint;
        footprint.modelName = trimmed;
        footprint.modelType = QStringLiteral("PCBLIB");
        footprint.modelDataKind = QStringLiteral("PCBLib");
        result.append(footprint);
    }
    for (const IrModelAssociation &model : symbol.modelAssociations) {
        const QString name = model.name.trimmed();
        if (name.isEmpty())
            continue;
        SchImplementation link;
        link.modelName = name;
        // An association without a kind counts as a simulation model.
        link.modelType =
            model.kind.trimmed().isEmpty() ? QStringLiteral("SIM") : model.kind.trimmed();
        link.dataFileEntity = model.source.trimmed();
        link.modelParameters = model.parameters;
        link.pinMap = model.pinMapping;
        result.append(link);
    }
    // Both spellings of the 3D key are looked up, and a symbol that has both gets two links.
    static const std::pair<const char *, const char *> kModelKeys[] = {
        {"model3D", "STEP"},
        {"model3d", "STEP"},
        {"simulationModel", "SIM"},
        {"spiceModel", "SPICE"},
    };
    for (const auto &[key, type] : kModelKeys) {
        const QString k = QString::fromLatin1(key);
        const QString value = symbol.properties.value(k).trimmed();
        if (value.isEmpty())
            continue;
        SchImplementation model;
        model.modelName = value;
        model.modelType = QString::fromLatin1(type);
        // Companion properties are named after the key itself: for spiceModel they are
        // spiceModelFileKind and spiceModelFile. If one is not set, its field stays empty.
        model.modelDataKind = symbol.properties.value(k + QStringLiteral("FileKind")).trimmed();
        model.dataFileEntity = symbol.properties.value(k + QStringLiteral("File")).trimmed();
        result.append(model);
    }
    return result;
}

// Gives the connection point, the reverse of the step back in convertSchPin; the two have to agree
// on what each orientation means. The result matches the source point unless a coordinate was
// clamped.
QPoint schPinOuterEnd(const SchPin &pin)
{
    const qint64 x = pin.location.x();
    const qint64 y = pin.location.y();
    switch (pin.orientation) {
    case 0:
        return QPoint(clampToInt32(x + pin.length), clampToInt32(y));
    case 1:
        return QPoint(clampToInt32(x), clampToInt32(y + pin.length));
    case 2:
        return QPoint(clampToInt32(x - pin.length), clampToInt32(y));
    case 3:
        return QPoint(clampToInt32(x), clampToInt32(y - pin.length));
    default:
        break;
    }
    // An orientation outside 0..3 has no direction, so the pin counts as a single point.
    return pin.location;
}

// Works in place, and its steps depend on each other: the shift needs the full extent, pin numbers
// need the shifted pins, and the text column needs the shifted drawing.
void computeSchGeometry(AltiumSchComponent &c)
{
    // 1. Extent of everything that has a place.
    SchBounds extent;
    addPins(extent, c.pins);
    addDrawing(extent, c);
    for (const SchTextFrame &f : c.textFrames) {
        extent.add(f.location);
        extent.add(f.corner);
    }
    for (const SchLabel &l : c.labels)
        extent.add(l.location);
    for (const SchParameter &p : c.parameters) {
        // A parameter at (0, 0) is taken to have no place, so it does not pull the extent towards
        // the origin.
        if (!p.location.isNull())
            extent.add(p.location);
    }
    if (extent.isEmpty())
        return;

    // 2. Centre the extent on (0, 100 mil), the pins' connection points on the grid.
    QList<qint64> endsX;
    QList<qint64> endsY;
    // Connection points are collected before the shift, in the same coordinates as the extent that
    // centreOnGrid compares them with.
    for (const SchPin &pin : std::as_const(c.pins)) {
        const QPoint end = schPinOuterEnd(pin);
        endsX.append(end.x());
        endsY.append(end.y());
    }
    // The axes are solved apart, so the winning grid class may come from different pins in x and
    // in y.
    const qint64 cx = centreOnGrid(extent.minX, extent.maxX, 0, endsX);
    const qint64 cy = centreOnGrid(extent.minY, extent.maxY, 10 * kUnitsPer10Mil, endsY);
    shiftComponent(c, cx, cy);

    // Pins stay where they were drawn, on the grid or between its points: the library
    // writer keeps the fractions of their places and lengths.

    // 3. Pin numbers that follow their pin.
    for (SchLabel &label : c.labels) {
        // Uses the body end, not the connection point where the label was first put. The index
        // test protects against labels not tied to a pin of this component.
        if (label.followsPin && label.pinIndex >= 0 && label.pinIndex < c.pins.size())
            label.location = c.pins.at(label.pinIndex).location;
    }

    // 4. Free texts, then visible parameters, in a column under the drawing.
    SchBounds drawing;
    // Measured afresh because the first extent is from before the shift and also includes texts
    // and pins, which should not push the column down.
    addDrawing(drawing, c);
    if (drawing.isEmpty())
        addPins(drawing, c.pins);
    // With neither shapes nor pins there is nothing to stand under, so the texts keep their
    // shifted places.
    if (drawing.isEmpty())
        return;
    const qint32 x = clampToInt32((drawing.minX + drawing.maxX) / 2);
    // The first text sits 30 mil below the lowest point, and each further one 200 mil lower. y
    // carries on from labels to parameters, so the two groups do not overlap.
    qint64 y = drawing.minY - 300000;
    for (SchLabel &label : c.labels) {
        // Pin texts belong at their pins, and a hidden text would leave an empty row in the
        // column.
        if (label.isPinText || !label.isVisible || label.isHidden)
            continue;
        label.location = QPoint(x, clampToInt32(y));
        label.orientation = 0;
        y -= 2000000;
    }
    for (SchParameter &parameter : c.parameters) {
        if (parameter.isHidden)
            continue;
        parameter.location = QPoint(x, clampToInt32(y));
        parameter.orientation = 0;
        y -= 2000000;
    }
}

} // namespace Corvane
