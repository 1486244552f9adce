/*
 * Converts a symbol from source units with y down into the millimetre, y-up records of SymbolIr,
 * and bundles the result with the footprint and 3D model of a component for library writers.
 * buildSymbolIr copies the names and properties, settles the origin, then runs the pin converter
 * and the graphic converters over the symbol or over each of its units. The converters append to
 * the same SymbolIr, so the elements of several units collect in shared lists and are told apart
 * by partIndex. A symbol with fewer than two units gets one origin worked out here, while each
 * unit of a larger symbol brings its own. Origins are passed along in source units, and each
 * transform scales them itself.
 */
#include "export/core/SymbolIrBuilder.h"

#include "export/core/FootprintIrBuilder.h"
#include "import/SvgPathParser.h"
#include "import/SvgPathSegmentParser.h"
#include "utils/TextUtils.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <limits>

namespace Corvane {

namespace {

// One EasyEDA unit (10 mil) in millimetres.
constexpr double kSymbolMmPerUnit = 0.254;
// One typographic point in millimetres (symbol text sizes are points).
constexpr double kMmPerPoint = 0.352778;

// The symbol-frame transform of one source point: millimetres, relative to the origin, y up.
QPointF toSymbol(double x, double y, double ox, double oy)
{
    // The origin is subtracted before scaling, and the negative factor turns y up: with the origin
    // at (400, 300), the source point (410, 290) becomes (2.54, 2.54).
    return QPointF((x - ox) * kSymbolMmPerUnit, (y - oy) * -kSymbolMmPerUnit);
}

// The transform of a point that is already scaled to millimetres (point lists and paths).
QPointF scaledToSymbol(const QPointF &scaledPoint, double ox, double oy)
{
    // Only the origin is still in source units here, so it alone is scaled: x = 101.6 mm with ox =
    // 390 gives 101.6 - 99.06 = 2.54. Calling toSymbol instead would scale the point twice.
    return QPointF(scaledPoint.x() - ox * kSymbolMmPerUnit,
                   -(scaledPoint.y() - oy * kSymbolMmPerUnit));
}

// For points of the SVG path parsers, which arrive in source units: they are scaled first, so that
// paths and point lists share one transform.
QPointF pathPointToSymbol(const QPointF &sourcePoint, double ox, double oy)
{
    return scaledToSymbol(sourcePoint * kSymbolMmPerUnit, ox, oy);
}

// The two corners of a boxed element (its position, and its position plus its size).
template<typename Record, typename Source>
void setCorners(Record &record, const Source &source, double ox, double oy)
{
    // The y flip puts the second corner below the first when the height is positive, so y0 is then
    // greater than y1. With the origin at (400, 300), a box at (390, 280) of 20 by 40 gives
    // (-2.54, 5.08) and (2.54, -5.08). The corners are not sorted.
    const QPointF first = toSymbol(source.pos_x, source.pos_y, ox, oy);
    const QPointF second =
        toSymbol(source.pos_x + source.width, source.pos_y + source.height, ox, oy);
    record.x0 = first.x();
    record.y0 = first.y();
    record.x1 = second.x();
    record.y1 = second.y();
}

// Finds the style by a word within the text, whatever its case. Dash is tested before dot, so a
// text holding both, such as "dashdot", gives Dash; an empty or unknown text gives Solid.
IrStrokeStyle strokeStyleFromText(const QString &style)
{
    const QString normalized = style.trimmed().toLower();
    if (normalized.contains(QLatin1String("dash")))
        return IrStrokeStyle::Dash;
    if (normalized.contains(QLatin1String("dot")))
        return IrStrokeStyle::Dot;
    return IrStrokeStyle::Solid;
}

// The stroke block every filled-shape record shares.
template<typename Record>
void applyStroke(Record &record, const QString &color, double width, const QString &style)
{
    record.strokeColor = colorFromString(color, QColor(Qt::black));
    // Widths are source units like coordinates, so a width of 1 becomes 0.254 mm.
    record.strokeWidth = width * kSymbolMmPerUnit;
    record.strokeStyle = strokeStyleFromText(style);
}

// Whether the shape is filled and, when the source names a colour, in which: a fill given as
// a mere flag leaves the colour unset.
template<typename Record, typename Source>
void applyFill(Record &record, const Source &source)
{
    record.filled = source.fill_color;
    // The record's present colour is handed over as the default, which is transparent for a new
    // record; a writer therefore has to look at the filled flag as well as the colour.
    if (record.filled)
        record.fillColor = colorFromString(source.fill_text, record.fillColor);
}

const QRegularExpression &pinLengthExpression()
{
    // Initialised once, thread-safely, on first use, and compiled at once, so that the worker
    // threads sharing it afterwards only read it.
    static const QRegularExpression expression = [] {
        // Group 1 is the number with its sign, in the forms "10", "10.5", "10." or ".5". An
        // exponent is not part of it. The hand scan in pinLength follows the same grammar, so a
        // change to one has to be made in the other.
        QRegularExpression compiled(QStringLiteral("[hHvV]\\s*([-+]?(?:\\d+\\.?\\d*|\\.\\d+))"));
        compiled.optimize();
        return compiled;
    }();
    return expression;
}

// Takes the ASCII digits only, where QChar::isDigit would also accept the decimal digits of other
// scripts.
bool isDesignatorDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// The length of a pin from its path ("M 360 290 h -10"): the number of the first h or v
// command (either case) that has one, read as pinLengthExpression() reads it. ASCII paths,
// all real ones, are scanned by hand, a regular expression costing far more than the pin.
double pinLength(const QString &path)
{
    // One character beyond ASCII anywhere in the path sends the whole of it to the regular
    // expression.
    const bool ascii =
        std::all_of(path.cbegin(), path.cend(), [](QChar c) { return c.unicode() < 0x80; });
    QStringView number;
    if (!ascii) {
        const QRegularExpressionMatch match = pinLengthExpression().match(path);
        if (!match.hasMatch())
            return 0.0;
        number = match.capturedView(1);
    }
    // A size of 0 skips the scan when the regular expression has already given the number.
    // Otherwise the loop ends at the first command that yields one.
    const qsizetype size = ascii ? path.size() : 0;
    for (qsizetype i = 0; i < size && number.isEmpty(); ++i) {
        const QChar command = path.at(i);
        if (command != u'h' && command != u'H' && command != u'v' && command != u'V')
            continue;
        // Blanks between the command and its number are passed over, and start then marks the sign
        // or first digit, so the sign stays in the number.
        qsizetype start = i + 1;
        while (start < size && path.at(start).isSpace())
            ++start;
        qsizetype end = start;
        if (end < size && (path.at(end) == u'-' || path.at(end) == u'+'))
            ++end;
        const qsizetype digits = end;
        while (end < size && isDesignatorDigit(path.at(end)))
            ++end;
        // Digits before the point make a number by themselves, so "5" and "5." both count. Without
        // them a point must be followed by a digit, as in ".5"; a lone sign or point is no number,
        // and the search goes on after that command letter.
        const bool whole = end > digits;
        if (!whole &&
            !(end + 1 < size && path.at(end) == u'.' && isDesignatorDigit(path.at(end + 1))))
            continue; // no number after this command
        if (end < size && path.at(end) == u'.') {
            ++end;
            while (end < size && isDesignatorDigit(path.at(end)))
                ++end;
        }
        number = QStringView(path).sliced(start, end - start);
    }
    // The sign only tells which way the line is drawn, so it is dropped: "M 360 290 h -10" gives
    // "-10", then 10 * 0.254 = 2.54 mm. When no number can be read the length is 0, which stands
    // for unknown in IrPin.
    double value = 0.0;
    return readDecimal(number, value) ? std::abs(value) * kSymbolMmPerUnit : 0.0;
}

// The angle is reduced by whole turns first, so 450 counts as 90 and gives Up. Angles that are not
// one of the listed quarter turns give Right.
IrPinDirection directionFromRotation(int rotation)
{
    switch (rotation % 360) { // the sign of the rotation is kept: -90 is not Down
    case 180:
        return IrPinDirection::Left;
    case 90:
        return IrPinDirection::Up;
    case 270:
        return IrPinDirection::Down;
    default:
        return IrPinDirection::Right;
    }
}

// The source's codes are not the enum's values: 4 means Power here, while 4 in IrPinElectricalType
// is Passive and Power is 5. The cases therefore cannot be replaced by a cast.
IrPinElectricalType electricalTypeFromSource(int type)
{
    switch (type) {
    case 1:
        return IrPinElectricalType::Input;
    case 2:
        return IrPinElectricalType::Output;
    case 3:
        return IrPinElectricalType::Bidirectional;
    case 4:
        return IrPinElectricalType::Power;
    default:
        return IrPinElectricalType::Unspecified;
    }
}

// Label position of a pin: the label's own when it is shown, has text and a finite
// position; otherwise the pin position.
bool labelPosition(const SymbolPinLabel &label, double ox, double oy, QPointF &position)
{
    // When this returns false, the position is left as it was; the caller puts the pin position
    // there beforehand and so gets its fallback.
    if (!label.is_displayed || label.text.isEmpty() || !std::isfinite(label.pos_x) ||
        !std::isfinite(label.pos_y))
        return false;
    position = toSymbol(label.pos_x, label.pos_y, ox, oy);
    return true;
}

QList<QPointF> symbolPointList(const QString &text, double ox, double oy)
{
    // The parser is given the scale and returns millimetres, which leaves only the origin and the
    // y flip to apply.
    QList<QPointF> points = parseScaledPointList(text, kSymbolMmPerUnit);
    for (QPointF &point : points)
        point = scaledToSymbol(point, ox, oy);
    return points;
}

// Shared by open polylines and closed polygons. The record does not say which it is: only the list
// it lands in does, and no closing point is added here.
void buildIrPolylineList(QList<IrSymbolPolyline> &target, const QList<SymbolPolyline> &sources,
                         double ox, double oy, int unitIndex)
{
    for (const SymbolPolyline &source : sources) {
        IrSymbolPolyline polyline;
        polyline.points = symbolPointList(source.points, ox, oy);
        applyStroke(polyline, source.stroke_color, source.stroke_width, source.stroke_style);
        applyFill(polyline, source);
        polyline.partIndex = unitIndex;
        target.append(polyline);
    }
}

// Looks at pins and graphics only; a drawing order without elements does not count as a drawing. A
// new element list has to be added here too, or a symbol holding nothing else would be taken for
// empty by buildSymbolIr.
template<typename Owner>
bool hasElements(const Owner &owner)
{
    return !owner.pins.isEmpty() || !owner.rectangles.isEmpty() || !owner.circles.isEmpty() ||
           !owner.arcs.isEmpty() || !owner.ellipses.isEmpty() || !owner.polylines.isEmpty() ||
           !owner.polygons.isEmpty() || !owner.paths.isEmpty() || !owner.images.isEmpty() ||
           !owner.texts.isEmpty();
}

// The nine graphic converters over one element owner (the symbol or one of its units).
template<typename Owner>
void buildGraphics(SymbolIr &ir, const Owner &owner, double ox, double oy, int unitIndex)
{
    // Each kind goes to its own list, so the order of these calls does not record which element
    // lies on top; that is left to the entries of appendGraphicOrder.
    buildIrRectangles(ir, owner.rectangles, ox, oy, unitIndex);
    buildIrCircles(ir, owner.circles, ox, oy, unitIndex);
    buildIrArcs(ir, owner.arcs, ox, oy, unitIndex);
    buildIrEllipses(ir, owner.ellipses, ox, oy, unitIndex);
    buildIrPolylines(ir, owner.polylines, ox, oy, unitIndex);
    buildIrPolygons(ir, owner.polygons, ox, oy, unitIndex);
    buildIrPaths(ir, owner.paths, ox, oy, unitIndex);
    buildIrImages(ir, owner.images, ox, oy, unitIndex);
    buildIrTexts(ir, owner.texts, ox, oy, unitIndex);
}

template<typename Owner>
void appendGraphicOrder(SymbolIr &ir, const Owner &owner, int unitIndex)
{
    // The index is copied as it stands, even when earlier units have already put elements into the
    // same lists of the IR. It is therefore not a position in those lists for a later unit and has
    // to be read together with partIndex.
    for (const SymbolGraphicOrderEntry &entry : owner.graphic_order)
        ir.graphicOrder.append(IrGraphicOrderEntry{entry.type, entry.index, unitIndex});
}

// Origin of a single-unit symbol: the head point when it is usable and near the bounding
// box, else the centre of the pins' and rectangles' extent, else the box corner.
template<typename Owner>
QPointF singleUnitOrigin(const SymbolBoundingBox &box, const Owner &owner, bool &preserve)
{
    preserve = false;
    const QPointF corner(box.x, box.y);
    // Without a head point the corner is used at once; the extent of the pins and rectangles is
    // only a replacement for a head point that cannot be used.
    if (!box.has_head_center)
        return corner;

    const bool finiteHead = std::isfinite(box.head_x) && std::isfinite(box.head_y);
    // The head point must lie within three quarters of the longer box side from the box centre.
    // For a box of 100 by 40 at (0, 0) the centre is (50, 20) and the limit 75: a head at (120,
    // 20) is 70 away and is kept, one at (130, 20) is 80 away and is not. A box without width or
    // height gives no measure, so its head point is passed over.
    if (finiteHead && box.width > 0.0 && box.height > 0.0) {
        const double distance = std::hypot(box.head_x - (box.x + box.width / 2.0),
                                           box.head_y - (box.y + box.height / 2.0));
        if (distance <= 0.75 * std::max(box.width, box.height)) {
            // Set only on this way out, so that a writer keeps the symbol where its own anchor
            // puts it; the other origins are computed and leave the flag false.
            preserve = true;
            return QPointF(box.head_x, box.head_y);
        }
    }

    // The limits start the wrong way round, so that the first point sets all four, and a minimum
    // still above its maximum afterwards means that no usable point was seen.
    double minX = std::numeric_limits<double>::max();
    double minY = std::numeric_limits<double>::max();
    double maxX = std::numeric_limits<double>::lowest();
    double maxY = std::numeric_limits<double>::lowest();
    const auto include = [&](double x, double y) {
        // With the running value as the first argument, std::min and std::max keep it when the new
        // coordinate is NaN, so an unreadable position does not spoil the extent.
        minX = std::min(minX, x);
        minY = std::min(minY, y);
        maxX = std::max(maxX, x);
        maxY = std::max(maxY, y);
    };
    // Pins count by their connection points alone, without their lines or labels. Other graphics
    // such as circles and paths have no part in the extent.
    for (const SymbolPin &pin : owner.pins)
        include(pin.settings.pos_x, pin.settings.pos_y);
    for (const SymbolRectangle &rectangle : owner.rectangles) {
        include(rectangle.pos_x, rectangle.pos_y);
        include(rectangle.pos_x + rectangle.width, rectangle.pos_y + rectangle.height);
    }
    if (minX > maxX || minY > maxY)
        return corner;
    return QPointF((minX + maxX) / 2.0, (minY + maxY) / 2.0);
}

void putProperty(SymbolIr &ir, const char *key, const QString &value)
{
    if (!value.isEmpty())
        ir.properties.insert(QString::fromLatin1(key), value);
}

// One copy of each usual anchor word for every pin: a library of thousands of parts holds
// hundreds of thousands of pins, and each would otherwise keep its own copy of "start".
QString sharedAnchor(const QString &anchor)
{
    // Copies of a QString share their text until one is written to, so returning one of these
    // words costs no new allocation. The comparison is case-sensitive, and another spelling is
    // returned as given.
    static const QString words[] = {QStringLiteral("start"), QStringLiteral("middle"),
                                    QStringLiteral("end")};
    for (const QString &word : words) {
        if (anchor == word)
            return word;
    }
    return anchor;
}

// Lists built by appending keep spare room; a held IR gives it back.
template<typename... Lists>
void squeezeAll(Lists &...lists)
{
    (lists.squeeze(), ...);
}

// Covers the lists that the converters here fill; a converter for a further list has to add it.
// Only these outer lists are squeezed, not the point and segment lists within their records.
void compact(SymbolIr &ir)
{
    squeezeAll(ir.pins, ir.rectangles, ir.circles, ir.arcs, ir.ellipses, ir.polylines, ir.polygons,
               ir.paths, ir.texts, ir.images, ir.graphicOrder);
}

} // namespace

// Appends one IrPin for each source pin, in source order, so that calls for several units add up
// in the same list.
void buildIrPins(SymbolIr &ir, const QList<SymbolPin> &pins, double ox, double oy, int unitIndex,
                 bool commonToAllParts)
{
    ir.pins.reserve(ir.pins.size() + pins.size());
    for (const SymbolPin &source : pins) {
        IrPin pin;
        pin.name = source.name.text;
        pin.designator = source.settings.spice_pin_number;
        const QPointF position = toSymbol(source.settings.pos_x, source.settings.pos_y, ox, oy);
        pin.x = position.x();
        pin.y = position.y();

        // Preset to the pin position, which labelPosition leaves in place when the name has no
        // position of its own.
        QPointF label = position;
        pin.hasNamePosition = labelPosition(source.name, ox, oy, label);
        pin.nameX = label.x();
        pin.nameY = label.y();
        pin.nameRotation = source.name.rotation;
        pin.nameAnchor = sharedAnchor(source.name.text_anchor);
        // Label sizes of pins are taken as source units, unlike the free texts of buildIrTexts,
        // which are points: a size of 7 is 1.778 mm here and about 2.47 mm there.
        pin.nameFontSize = source.name.font_size * kSymbolMmPerUnit;

        // Set back to the pin position, or a number without a position of its own would land on
        // the name label.
        label = position;
        pin.hasNumberPosition = labelPosition(source.number, ox, oy, label);
        pin.numberX = label.x();
        pin.numberY = label.y();
        pin.numberRotation = source.number.rotation;
        pin.numberAnchor = sharedAnchor(source.number.text_anchor);
        pin.numberFontSize = source.number.font_size * kSymbolMmPerUnit;

        pin.length = pinLength(source.pin_path.path);
        pin.direction = directionFromRotation(source.settings.rotation);
        pin.electricalType = electricalTypeFromSource(source.settings.type);
        pin.inverted = source.dot.is_displayed;
        pin.clock = source.clock.is_displayed;
        // Works as two bits, 1 for the dot and 2 for the clock, so a pin with both gets 3, the
        // inverted clock.
        pin.decoration = (pin.inverted ? 1 : 0) + (pin.clock ? 2 : 0);
        pin.activeLow = false;
        pin.showName = source.name.is_displayed;
        // Whether the number is shown comes from the pin's settings, but its position depends on
        // the number label's own flag. A shown number may therefore have hasNumberPosition false
        // and sit at the pin position.
        pin.showDesignator = source.settings.is_displayed;
        pin.sourceNameVisible = pin.showName;
        pin.sourcePinVisible = pin.showDesignator;
        pin.sourceDot = pin.inverted;
        pin.sourceClock = pin.clock;
        // Common pins get -1 whatever index was passed, so partIndex and commonToAllParts agree.
        pin.partIndex = commonToAllParts ? -1 : unitIndex;
        pin.commonToAllParts = commonToAllParts;
        ir.pins.append(pin);
    }
}

void buildIrRectangles(SymbolIr &ir, const QList<SymbolRectangle> &rectangles, double ox, double oy,
                       int unitIndex)
{
    for (const SymbolRectangle &source : rectangles) {
        IrSymbolRectangle rectangle;
        setCorners(rectangle, source, ox, oy);
        // Corner radii are lengths, not positions: they are scaled, but neither moved by the
        // origin nor flipped.
        rectangle.cornerRadiusX = source.rx * kSymbolMmPerUnit;
        rectangle.cornerRadiusY = source.ry * kSymbolMmPerUnit;
        applyStroke(rectangle, source.stroke_color, source.stroke_width, source.stroke_style);
        // The rectangle is the one element whose fill is a colour text; EasyEDA writes "none"
        // in either case ("NONE" in many answers).
        rectangle.filled =
            !source.fill_color.isEmpty() &&
            source.fill_color.compare(QLatin1String("none"), Qt::CaseInsensitive) != 0;
        if (rectangle.filled)
            rectangle.fillColor = colorFromString(source.fill_color, QColor(Qt::black));
        rectangle.partIndex = unitIndex;
        ir.rectangles.append(rectangle);
    }
}

void buildIrCircles(SymbolIr &ir, const QList<SymbolCircle> &circles, double ox, double oy,
                    int unitIndex)
{
    for (const SymbolCircle &source : circles) {
        IrSymbolCircle circle;
        const QPointF centre = toSymbol(source.center_x, source.center_y, ox, oy);
        circle.centerX = centre.x();
        circle.centerY = centre.y();
        // The radius takes the positive factor; the negative one that toSymbol uses for y would
        // make it negative.
        circle.radius = source.radius * kSymbolMmPerUnit;
        applyStroke(circle, source.stroke_color, source.stroke_width, source.stroke_style);
        applyFill(circle, source);
        circle.partIndex = unitIndex;
        ir.circles.append(circle);
    }
}

// Reduces the point list of each arc to start, a point between, and end. An arc with fewer than
// two points is still appended, with all coordinates 0, so the list keeps one record for each
// source arc.
void buildIrArcs(SymbolIr &ir, const QList<SymbolArc> &arcs, double ox, double oy, int unitIndex)
{
    for (const SymbolArc &source : arcs) {
        IrSymbolArc arc;
        const QList<SymbolPoint> &points = source.path;
        const qsizetype n = points.size();
        if (n >= 2) {
            const SymbolPoint &first = points.first();
            const SymbolPoint &last = points.last();
            const QPointF start = toSymbol(first.x, first.y, ox, oy);
            const QPointF end = toSymbol(last.x, last.y, ox, oy);
            // With three or more points the middle entry is taken, such as index 1 of 3 or 2 of 5.
            // Two points have nothing between them, so the middle of the chord is used, which
            // makes the arc a straight line: (0, 0) and (10, 0) give (5, 0).
            const QPointF mid =
                n > 2 ? toSymbol(points.at(n / 2).x, points.at(n / 2).y, ox, oy)
                      : toSymbol((first.x + last.x) / 2.0, (first.y + last.y) / 2.0, ox, oy);
            arc.startX = start.x();
            arc.startY = start.y();
            arc.midX = mid.x();
            arc.midY = mid.y();
            arc.endX = end.x();
            arc.endY = end.y();
        }
        applyStroke(arc, source.stroke_color, source.stroke_width, source.stroke_style);
        applyFill(arc, source);
        arc.partIndex = unitIndex;
        ir.arcs.append(arc);
    }
}

void buildIrEllipses(SymbolIr &ir, const QList<SymbolEllipse> &ellipses, double ox, double oy,
                     int unitIndex)
{
    for (const SymbolEllipse &source : ellipses) {
        IrSymbolEllipse ellipse;
        const QPointF centre = toSymbol(source.center_x, source.center_y, ox, oy);
        ellipse.centerX = centre.x();
        ellipse.centerY = centre.y();
        // Each radius keeps its axis, since turning y over leaves an ellipse parallel to the axes
        // unchanged.
        ellipse.radiusX = source.radius_x * kSymbolMmPerUnit;
        ellipse.radiusY = source.radius_y * kSymbolMmPerUnit;
        applyStroke(ellipse, source.stroke_color, source.stroke_width, source.stroke_style);
        applyFill(ellipse, source);
        ellipse.partIndex = unitIndex;
        ir.ellipses.append(ellipse);
    }
}

void buildIrPolylines(SymbolIr &ir, const QList<SymbolPolyline> &polylines, double ox, double oy,
                      int unitIndex)
{
    buildIrPolylineList(ir.polylines, polylines, ox, oy, unitIndex);
}

void buildIrPolygons(SymbolIr &ir, const QList<SymbolPolyline> &polygons, double ox, double oy,
                     int unitIndex)
{
    buildIrPolylineList(ir.polygons, polygons, ox, oy, unitIndex);
}

void buildIrPaths(SymbolIr &ir, const QList<SymbolPolyline> &paths, double ox, double oy,
                  int unitIndex)
{
    for (const SymbolPolyline &source : paths) {
        // For a path, the record's point text holds the SVG path data.
        const QString &data = source.points;
        IrSymbolPath path;
        for (const QPointF &point : parseSvgPath(data))
            path.points.append(pathPointToSymbol(point, ox, oy));
        // A close command in either case counts wherever it stands in the data. The first point is
        // then repeated at the end, unless the two already agree, so that a writer using only the
        // points still draws a closed outline.
        const bool closes = data.contains(QLatin1Char('Z')) || data.contains(QLatin1Char('z'));
        if (closes && path.points.size() >= 2 &&
            !svgPointsEqual(path.points.last(), path.points.first()))
            path.points.append(path.points.first());

        // The same data is read again as separate pieces, so a writer can choose between real
        // curves and the flattened points. The closing point added above goes into the points
        // only.
        for (const SvgPathSegment &piece : parseSvgPathSegments(data)) {
            IrPathSegment segment;
            // The cast relies on the parser's types 1 to 4 having the values of IrPathSegmentKind,
            // so renumbering either side would mix up the curves. Any other type is kept as a
            // straight line from start to end.
            segment.kind = piece.type >= 1 && piece.type <= 4
                               ? static_cast<IrPathSegmentKind>(piece.type)
                               : IrPathSegmentKind::Line;
            segment.start = pathPointToSymbol(piece.start, ox, oy);
            segment.end = pathPointToSymbol(piece.end, ox, oy);
            switch (segment.kind) {
            case IrPathSegmentKind::CubicBezier:
                // A cubic curve sets its second control point here and falls through for the
                // first, which it shares with the quadratic case.
                segment.control2 = pathPointToSymbol(piece.control2, ox, oy);
                Q_FALLTHROUGH();
            case IrPathSegmentKind::QuadraticBezier:
                segment.control1 = pathPointToSymbol(piece.control1, ox, oy);
                break;
            case IrPathSegmentKind::ThreePointArc:
                segment.arcMid = pathPointToSymbol(piece.throughPoint, ox, oy);
                break;
            case IrPathSegmentKind::EllipticalArc:
                segment.center = pathPointToSymbol(piece.center, ox, oy);
                // Radii are lengths held in a point, so they are only scaled; pathPointToSymbol
                // would shift them by the origin and turn the y radius negative.
                segment.radii =
                    QPointF(piece.radiusX * kSymbolMmPerUnit, piece.radiusY * kSymbolMmPerUnit);
                // The y axis flips, so angles change their sense.
                segment.startAngle = -piece.startAngle;
                // Both ends have to change sign together: a sweep from 0 to 90 becomes 0 to -90,
                // the same quarter seen with y up.
                segment.endAngle = -piece.endAngle;
                break;
            case IrPathSegmentKind::Line:
                break;
            }
            path.segments.append(segment);
        }

        applyStroke(path, source.stroke_color, source.stroke_width, source.stroke_style);
        applyFill(path, source);
        path.partIndex = unitIndex;
        ir.paths.append(path);
    }
}

void buildIrImages(SymbolIr &ir, const QList<SymbolImage> &images, double ox, double oy,
                   int unitIndex)
{
    for (const SymbolImage &source : images) {
        IrSymbolImage image;
        setCorners(image, source, ox, oy);
        image.rotation = source.rotation;
        // With image bytes at hand the file name is kept to go with them; without them the source
        // reference is the only way left to find the picture.
        image.fileName = source.data.isEmpty() ? source.source : source.file_name;
        image.data = source.data;
        image.partIndex = unitIndex;
        ir.images.append(image);
    }
}

void buildIrTexts(SymbolIr &ir, const QList<SymbolText> &texts, double ox, double oy, int unitIndex)
{
    for (const SymbolText &source : texts) {
        IrSymbolText text;
        text.text = source.text;
        const QPointF anchor = toSymbol(source.pos_x, source.pos_y, ox, oy);
        text.x = anchor.x();
        text.y = anchor.y();
        text.rotation = source.rotation;
        text.color = colorFromString(source.color, QColor(Qt::black));
        text.fontFamily = source.font;
        // A text of 10 points becomes about 3.53 mm.
        text.fontSize = source.text_size * kMmPerPoint;
        text.bold = source.bold;
        // The source gives italics as text, and just these three spellings count; another value
        // leaves the text upright.
        text.italic = source.italic == QLatin1String("1") ||
                      source.italic == QLatin1String("Italic") ||
                      source.italic == QLatin1String("italic");
        text.visible = source.visible;
        // Blanks are trimmed first, so an anchor made only of blanks counts as missing and becomes
        // "middle", the record's default.
        const QString anchorText = source.anchor.trimmed();
        text.anchor = anchorText.isEmpty() ? QStringLiteral("middle") : sharedAnchor(anchorText);
        text.partIndex = unitIndex;
        ir.texts.append(text);
    }
}

SymbolIr buildSymbolIr(const SymbolData &symbol)
{
    SymbolIr ir;
    const SymbolInfo &info = symbol.info;
    ir.name = info.name;
    ir.description = info.description;
    ir.designatorPrefix = info.prefix;
    ir.aliases = info.aliases;
    ir.footprintName = info.package;
    if (!info.package.isEmpty())
        ir.footprintNames.append(info.package);
    // QList::value returns an empty string when the list has no entry, which is how the IR says
    // that every length could be read; first() would require a list that is not empty.
    ir.unreadableNumber = symbol.unreadable_numbers.value(0);

    putProperty(ir, "lcscId", info.lcsc_id);
    putProperty(ir, "manufacturer", info.manufacturer);
    putProperty(ir, "datasheet", info.datasheet);
    putProperty(ir, "jlcId", info.jlc_id);
    putProperty(ir, "uuid", info.uuid);
    putProperty(ir, "docType", info.doc_type);
    putProperty(ir, "datastrid", info.datastrid);
    putProperty(ir, "supplierPart", info.supplier_part);
    putProperty(ir, "supplier", info.supplier);
    putProperty(ir, "manufacturerPart", info.manufacturer_part);
    putProperty(ir, "jlcpcbPartClass", info.jlcpcb_part_class);

    if (symbol.parts.size() < 2) {
        // One unit. The importer puts the drawing of a symbol with a single unit entry into
        // that entry and leaves the symbol's own lists empty; the unit is used then, so the
        // drawing is not lost.
        const bool fromUnit = symbol.parts.size() == 1 && !hasElements(symbol);
        // A generic lambda, since the symbol and a unit are different types with the same list
        // names. In both cases the origin is worked out from the symbol's box, and everything gets
        // unit 0, even if the single unit is marked as common.
        const auto convert = [&ir, &symbol](const auto &owner) {
            bool preserve = false;
            const QPointF origin = singleUnitOrigin(symbol.bbox, owner, preserve);
            ir.preserveLogicalOrigin = preserve;
            buildIrPins(ir, owner.pins, origin.x(), origin.y(), 0, false);
            buildGraphics(ir, owner, origin.x(), origin.y(), 0);
            appendGraphicOrder(ir, owner, 0);
        };
        if (fromUnit)
            convert(symbol.parts.first());
        else
            convert(symbol);
        compact(ir);
        return ir;
    }

    // From here on the symbol has at least two units, and only their elements are converted, not
    // those of the symbol's own lists.
    int nonCommonUnits = 0;
    int unitCounter = 0;
    for (const SymbolPart &unit : symbol.parts) {
        const bool common = unit.common_to_all_parts;
        // Only units that are not common use up a number, which leaves no gaps: a unit, a common
        // one and another unit get 0, -1 and 1, with a partCount of 2.
        const int unitIndex = common ? -1 : unitCounter++;
        if (!common)
            ++nonCommonUnits;
        // Pins are placed against the unit's own origin, like its graphics, so that every
        // unit is drawn as one piece.
        buildIrPins(ir, unit.pins, unit.origin_x, unit.origin_y, unitIndex, common);
        buildGraphics(ir, unit, unit.origin_x, unit.origin_y, unitIndex);
        appendGraphicOrder(ir, unit, unitIndex);
    }
    // A symbol whose units are all common would count 0 units, so it is raised to 1.
    ir.partCount = std::max(1, nonCommonUnits);
    ir.preserveLogicalOrigin = false;
    compact(ir);
    return ir;
}

// Gathers one component for the writers of combined libraries. A record the component lacks leaves
// its member default-constructed, so its pointer is tested before it is followed.
LibraryExportItem buildLibraryExportItem(const ComponentData &component)
{
    LibraryExportItem item;
    item.lcscId = component.lcscId.toUpper();
    item.name = component.name;
    item.prefix = component.prefix;
    item.package = component.package;
    item.manufacturer = component.manufacturer;
    item.manufacturerPart = component.manufacturerPart;
    item.datasheet = component.datasheet;
    if (component.symbolData) {
        // The description comes from the symbol's info, so a component without a symbol has none,
        // even if it has a footprint.
        item.description = component.symbolData->info.description;
        item.symbol = buildSymbolIr(*component.symbolData);
    }
    if (component.footprintData)
        item.footprint = buildFootprintIr(*component.footprintData);
    if (component.model3DData)
        item.model3D = buildModel3DIr(*component.model3DData);
    return item;
}

} // namespace Corvane
