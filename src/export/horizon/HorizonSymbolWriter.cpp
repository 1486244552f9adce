/*
 * Turns one part of a symbol into two JSON documents for a Horizon pool: a unit, which lists the
 * part's pins with their electrical direction, and a symbol, which draws them with the graphics.
 * The two meet through the unit UUID the caller passes to both writers and through pin UUIDs that
 * both derive from key, part and designator, so key and part must be the same in both calls.
 * Curves are flattened to points and end as lines or polygons. Losses are told in the caller's
 * message list, and object members are written in alphabetical key order.
 */
#include "export/horizon/HorizonSymbolWriter.h"

#include "core/i18n/WriterMessages.h"
#include "export/horizon/HorizonGeometry.h"
#include "export/horizon/HorizonPoolConventions.h"
#include "utils/UnshownText.h"

#include <algorithm>

namespace Corvane {

namespace {

// Handed to flattenEllipticalArc for every round shape below; at 32 per turn one step is 360 / 32
// = 11.25 degrees.
constexpr int kSymbolArcSegmentsPerTurn = 32;
// Shared by cubic and quadratic curves, so both kinds are drawn equally fine.
constexpr int kBezierSegments = 16;
// Used for a text or text frame whose own font size is not above zero.
constexpr double kSymbolTextSize = 1.5; // mm

// `part` counts from zero. A pin common to all parts passes for each of them, so it is written
// again in every part's unit and symbol, whatever its own partIndex says.
bool pinInPart(const IrPin &pin, int part)
{
    return pin.commonToAllParts || pin.partIndex == part;
}

// Right has no case of its own: it and any value outside the other three come out as "right".
QString orientationName(IrPinDirection direction)
{
    switch (direction) {
    case IrPinDirection::Left:
        return QStringLiteral("left");
    case IrPinDirection::Up:
        return QStringLiteral("up");
    case IrPinDirection::Down:
        return QStringLiteral("down");
    default:
        return QStringLiteral("right");
    }
}

// Merges two sources for the driver, the electrical type and the decoration number. Types 6 and 7
// are the ones horizonPinDirection calls open_collector and open_emitter.
void writePinDecoration(HorizonJsonText &json, const IrPin &pin)
{
    const int type = static_cast<int>(pin.electricalType);
    const int decoration = pin.decoration;
    QString driver = QStringLiteral("default");
    // The order of the tests decides mixed input, as the collector branch comes first. Type 6 with
    // decoration 22 gives "open_collector", because 22 is looked at only once that branch has
    // failed; type 7 with 22 gives "open_emitter_pulldown", and type 7 with 21 gives
    // "open_collector_pullup".
    if (type == 6 || decoration == 6 || decoration == 21)
        driver = decoration == 21 ? QStringLiteral("open_collector_pullup")
                                  : QStringLiteral("open_collector");
    else if (type == 7 || decoration == 7)
        driver = decoration == 22 ? QStringLiteral("open_emitter_pulldown")
                                  : QStringLiteral("open_emitter");
    else if (decoration == 22)
        driver = QStringLiteral("open_emitter_pulldown");
    json.beginObject(QStringLiteral("decoration"));
    // Either flag is enough to show the mark; the same goes for the dot.
    json.boolean(QStringLiteral("clock"), pin.clock || pin.sourceClock);
    json.boolean(QStringLiteral("dot"), pin.inverted || pin.sourceDot);
    json.string(QStringLiteral("driver"), driver);
    // Independent of the driver above: a pin of type 6 with decoration 18 is written as
    // open_collector and schmitt at once.
    json.boolean(QStringLiteral("schmitt"), decoration == 18);
    json.end();
}

// Adds one text object under `uuid` to the writer that collects the texts. `size` and `width` are
// in mm. writeHorizonPlacement sits between "origin" and "size" to keep the key order.
void addSymbolText(HorizonJsonText &texts, const QString &uuid, const QString &text,
                   const QPointF &position, double rotation, double size, double width)
{
    texts.beginObject(uuid);
    texts.string(QStringLiteral("font"), u"simplex");
    texts.integer(QStringLiteral("layer"), 0);
    texts.string(QStringLiteral("origin"), u"center");
    writeHorizonPlacement(texts, position, rotation, false);
    setHorizonNanometres(texts, QStringLiteral("size"), size);
    texts.string(QStringLiteral("text"), text);
    setHorizonNanometres(texts, QStringLiteral("width"), width);
    texts.end();
}

// Evaluates the curve at 17 evenly spaced values of t, both ends included, so neighbouring
// segments still meet. With start (0,0), control (1,2) and end (2,0), step 8 has t = 0.5 and gives
// 0.25 * start + 0.5 * control + 0.25 * end = (1,1).
QList<QPointF> quadraticPoints(const IrPathSegment &segment)
{
    QList<QPointF> points;
    for (int i = 0; i <= kBezierSegments; ++i) {
        const double t = static_cast<double>(i) / kBezierSegments;
        const double u = 1.0 - t;
        points.append(u * u * segment.start + 2.0 * u * t * segment.control1 + t * t * segment.end);
    }
    return points;
}

// Gives the points of one path segment, to be joined by straight lines.
QList<QPointF> segmentPoints(const IrPathSegment &segment)
{
    switch (segment.kind) {
    case IrPathSegmentKind::CubicBezier:
        return flattenCubicBezier({segment.start, segment.control1, segment.control2, segment.end},
                                  kBezierSegments);
    case IrPathSegmentKind::QuadraticBezier:
        return quadraticPoints(segment);
    case IrPathSegmentKind::ThreePointArc:
        // A three-point arc carries no centre: drawn through its middle point.
        return {segment.start, segment.arcMid, segment.end};
    case IrPathSegmentKind::EllipticalArc: {
        // A radius that is not above zero is replaced by the offset from centre to end along its
        // axis, each axis on its own: centre x 10 and end x 14 give rx = 4.
        const double rx =
            segment.radii.x() > 0.0 ? segment.radii.x() : segment.end.x() - segment.center.x();
        const double ry =
            segment.radii.y() > 0.0 ? segment.radii.y() : segment.end.y() - segment.center.y();
        return flattenEllipticalArc(segment.center, rx, ry, segment.startAngle, segment.endAngle,
                                    kSymbolArcSegmentsPerTurn);
    }
    // Straight lines, and any kind without a case above, keep just their two ends.
    default:
        return {segment.start, segment.end};
    }
}

} // namespace

// At least 1, so a symbol whose partCount is zero or negative still counts as one part, numbered
// 0.
int horizonPartCount(const SymbolIr &symbol)
{
    return std::max(1, symbol.partCount);
}

// The suffix appears from two parts on and counts from 1 while `part` counts from 0: part 1 of "X"
// is "X_Part2". Unit and symbol of a part carry the same name.
QString horizonUnitName(const SymbolIr &symbol, int part)
{
    if (symbol.partCount >= 2)
        return symbol.name + QStringLiteral("_Part") + QString::number(part + 1);
    return symbol.name;
}

// The link between a pin in the unit and its drawing in the symbol: both writers call this, and a
// change to the text hashed here changes the identity of every pin. Key "K", part 0, pin "3" give
// "K/part/0/designator/3". As the part is included, a pin common to all parts has a different UUID
// in each.
QString horizonUnitPinUuid(const QString &key, int part, const QString &pinNumber)
{
    return horizonUuid(QStringLiteral("unit-pin"), key + QStringLiteral("/part/") +
                                                       QString::number(part) +
                                                       QStringLiteral("/designator/") + pinNumber);
}

// Maps the electrical type number to Horizon's direction word. Types 0 and 5 and unknown numbers
// also append a message with `label`, so calling this twice for a pin reports it twice; only the
// unit writer calls it here.
QString horizonPinDirection(int electricalType, QStringList &messages, const QString &label)
{
    switch (electricalType) {
    case 0:
        messages.append(
            HorizonMessages::text(
                QT_TRANSLATE_NOOP("HorizonMessages",
                                  "Horizon: 未直接表达的引脚电气类型降级为 passive：%1"))
                .arg(label));
        return QStringLiteral("passive");
    case 1:
        return QStringLiteral("input");
    case 2:
        return QStringLiteral("output");
    case 3:
        return QStringLiteral("bidirectional");
    // The same word as for type 0, but here nothing is lost and so no message is added.
    case 4:
        return QStringLiteral("passive");
    case 5:
        messages.append(
            HorizonMessages::text(
                QT_TRANSLATE_NOOP("HorizonMessages", "Horizon: Power 引脚降级为 power_input：%1"))
                .arg(label));
        return QStringLiteral("power_input");
    case 6:
        return QStringLiteral("open_collector");
    case 7:
        return QStringLiteral("open_emitter");
    default:
        messages.append(HorizonMessages::text(
                            QT_TRANSLATE_NOOP("HorizonMessages", "Horizon: 未知引脚电气类型：%1"))
                            .arg(label));
        return QStringLiteral("passive");
    }
}

// Writes the electrical side of one part. `part` counts from zero, and `unitUuid` has to be the
// one later given to writeHorizonSymbol.
QByteArray writeHorizonUnit(const SymbolIr &symbol, const QString &key, int part,
                            const QString &unitUuid, QStringList &messages)
{
    HorizonJsonText pins(1);
    for (const IrPin &pin : symbol.pins) {
        // The designator is what tells pins apart in horizonUnitPinUuid, so a pin with a blank one
        // is reported and left out of the unit.
        if (pin.designator.trimmed().isEmpty()) {
            messages.append(
                HorizonMessages::text(
                    QT_TRANSLATE_NOOP("HorizonMessages", "Horizon: 符号 %1 Part %2 存在空引脚编号"))
                    .arg(symbol.name, QString::number(part + 1)));
            continue;
        }
        if (!pinInPart(pin, part))
            continue;
        const QString label = symbol.name + QLatin1Char('/') + pin.designator;
        pins.beginObject(horizonUnitPinUuid(key, part, pin.designator));
        pins.string(QStringLiteral("direction"),
                    horizonPinDirection(static_cast<int>(pin.electricalType), messages, label));
        pins.beginArray(QStringLiteral("names"));
        pins.end();
        // A pin with a blank name is called by its designator, so the primary name is not left
        // blank.
        pins.string(QStringLiteral("primary_name"),
                    pin.name.trimmed().isEmpty() ? pin.designator : pin.name);
        pins.integer(QStringLiteral("swap_group"), 0);
        pins.end();
    }
    HorizonJsonText unit;
    unit.string(QStringLiteral("manufacturer"), QString());
    unit.string(QStringLiteral("name"), horizonUnitName(symbol, part));
    // The pins were gathered in a writer of their own and are moved in at their place in the key
    // order; `pins` must not be used after this.
    unit.object(QStringLiteral("pins"), std::move(pins));
    unit.string(QStringLiteral("type"), u"unit");
    unit.string(QStringLiteral("uuid"), unitUuid);
    // document() is called on an rvalue: the writer is given up here and can't be added to
    // afterwards.
    return std::move(unit).document();
}

// Writes the drawing of one part. It first reports what is approximated or skipped, then gathers
// pins, graphics and texts in separate writers, and at the end moves these into the document.
QByteArray writeHorizonSymbol(const SymbolIr &symbol, const QString &key, int part,
                              const QString &unitUuid, QStringList &messages)
{
    const QString &name = symbol.name;
    const SymbolPrimitiveReporter report{messages, name, part};
    // The counts cover this part only. Rectangles, polylines and polygons are not reported, since
    // their points are passed on without flattening.
    report.approximated(QStringLiteral("circle"), countPartElements(symbol.circles, part));
    report.approximated(QStringLiteral("arc"), countPartElements(symbol.arcs, part));
    report.approximated(QStringLiteral("ellipse"), countPartElements(symbol.ellipses, part));
    report.approximated(QStringLiteral("pie"), countPartElements(symbol.pies, part));
    report.approximated(CORVANE_FOR_DATA(QStringLiteral("elliptical arc")),
                        countPartElements(symbol.ellipticalArcs, part));
    report.approximated(QStringLiteral("path"), countPartElements(symbol.paths, part));
    report.approximated(QStringLiteral("Bezier"), countPartElements(symbol.beziers, part));
    report.approximated(CORVANE_FOR_DATA(QStringLiteral("text frame")),
                        countPartElements(symbol.textFrames, part));
    // These two kinds are only counted: nothing below draws them, so the message is all that is
    // left of them.
    report.skipped(QStringLiteral("IEEE"), countPartElements(symbol.ieeeSymbols, part));
    report.skipped(QStringLiteral("image"), countPartElements(symbol.images, part));

    // The members of the symbol's objects, gathered apart as the elements come.
    HorizonJsonText pins(1);
    for (const IrPin &pin : symbol.pins) {
        if (!pinInPart(pin, part))
            continue;
        // Has to be built from the same key, part and designator as in writeHorizonUnit, or the
        // drawn pin would refer to no pin of the unit.
        pins.beginObject(horizonUnitPinUuid(key, part, pin.designator));
        writePinDecoration(pins, pin);
        setHorizonNanometres(pins, QStringLiteral("length"), pin.length);
        // Both flags must agree before the name is shown; the designator follows the same rule in
        // "pad_visible".
        pins.boolean(QStringLiteral("name_visible"), pin.showName && pin.sourceNameVisible);
        pins.string(QStringLiteral("orientation"), orientationName(pin.direction));
        pins.boolean(QStringLiteral("pad_visible"), pin.showDesignator && pin.sourcePinVisible);
        writeHorizonCoordinate(pins, QStringLiteral("position"), pin.x, pin.y);
        pins.end();
    }

    HorizonJsonText junctions(1);
    HorizonJsonText lines(1);
    HorizonJsonText polygons(1);
    HorizonJsonText texts(1);
    const QString partText = QString::number(part);
    // Graphics are keyed by K like the symbol itself (K is the name in a symbol-only export).
    const auto elementKey = [&key](const char *kind, qsizetype i) {
        return key + QLatin1Char('/') + QLatin1String(kind) + QLatin1Char('/') + QString::number(i);
    };
    // Draws into `lines` and `junctions`, so its last call, for the text frames, must come before
    // those two are moved into the document. The prefix passed with each call keeps rectangle 0
    // and text frame 0 apart.
    const HorizonRectangleLines rectangleLines{lines, junctions, key, part};

    for (qsizetype i = 0; i < symbol.rectangles.size(); ++i) {
        const IrSymbolRectangle &r = symbol.rectangles.at(i);
        if (r.partIndex == part)
            rectangleLines(QStringLiteral("rectangle/"), r.x0, r.y0, r.x1, r.y1,
                           static_cast<int>(i));
    }
    for (qsizetype i = 0; i < symbol.polylines.size(); ++i) {
        const IrSymbolPolyline &p = symbol.polylines.at(i);
        // Fewer than two points make no line, so such a polyline is dropped without a message.
        if (p.partIndex == part && p.points.size() >= 2)
            addHorizonPolyline(lines, junctions, elementKey("polyline", i), p.points, 0,
                               p.strokeWidth);
    }
    for (qsizetype i = 0; i < symbol.polygons.size(); ++i) {
        const IrSymbolPolyline &p = symbol.polygons.at(i);
        if (p.partIndex == part)
            addHorizonPolygon(polygons, elementKey("polygon", i), p.points, 0);
    }
    for (qsizetype i = 0; i < symbol.paths.size(); ++i) {
        const IrSymbolPath &path = symbol.paths.at(i);
        if (path.partIndex != part)
            continue;
        // Ready points win over segments: when a path has both, its segments are ignored, which
        // keeps it from being drawn twice.
        if (!path.points.isEmpty()) {
            addHorizonPolyline(lines, junctions, elementKey("path", i), path.points, 0,
                               path.strokeWidth);
            continue;
        }
        // Each segment becomes a polyline of its own, so its index joins the key: segment 1 of
        // path 2 is "K/path/2/1".
        for (qsizetype s = 0; s < path.segments.size(); ++s) {
            addHorizonPolyline(lines, junctions,
                               elementKey("path", i) + QLatin1Char('/') + QString::number(s),
                               segmentPoints(path.segments.at(s)), 0, path.strokeWidth);
        }
    }
    for (qsizetype i = 0; i < symbol.beziers.size(); ++i) {
        const IrSymbolBezier &b = symbol.beziers.at(i);
        if (b.partIndex == part)
            addHorizonPolyline(lines, junctions, elementKey("bezier", i),
                               flattenCubicBezier(b.points, kBezierSegments), 0, b.strokeWidth);
    }
    // Circles and ellipses become polygons around a full turn; angles are in degrees.
    for (qsizetype i = 0; i < symbol.circles.size(); ++i) {
        const IrSymbolCircle &c = symbol.circles.at(i);
        if (c.partIndex == part)
            addHorizonPolygon(polygons, elementKey("circle", i),
                              flattenEllipticalArc({c.centerX, c.centerY}, c.radius, c.radius, 0.0,
                                                   360.0, kSymbolArcSegmentsPerTurn),
                              0);
    }
    for (qsizetype i = 0; i < symbol.ellipses.size(); ++i) {
        const IrSymbolEllipse &e = symbol.ellipses.at(i);
        if (e.partIndex == part)
            addHorizonPolygon(polygons, elementKey("ellipse", i),
                              flattenEllipticalArc({e.centerX, e.centerY}, e.radiusX, e.radiusY,
                                                   0.0, 360.0, kSymbolArcSegmentsPerTurn),
                              0);
    }
    // Drawn as two straight lines through the middle point, like the three-point arcs of paths: a
    // half circle from (1,0) over (0,1) to (-1,0) becomes a roof with its tip at (0,1).
    for (qsizetype i = 0; i < symbol.arcs.size(); ++i) {
        const IrSymbolArc &a = symbol.arcs.at(i);
        if (a.partIndex == part)
            addHorizonPolyline(lines, junctions, elementKey("arc", i),
                               {{a.startX, a.startY}, {a.midX, a.midY}, {a.endX, a.endY}}, 0,
                               a.strokeWidth);
    }
    for (qsizetype i = 0; i < symbol.pies.size(); ++i) {
        const IrSymbolPie &p = symbol.pies.at(i);
        if (p.partIndex != part)
            continue;
        QList<QPointF> points =
            flattenEllipticalArc({p.centerX, p.centerY}, p.radius, p.radius, p.startAngle,
                                 p.endAngle, kSymbolArcSegmentsPerTurn);
        // With the centre put first, the outline runs from the centre to the start of the arc,
        // along it, and back from its end; without it the polygon would be the segment cut off by
        // the chord.
        points.prepend({p.centerX, p.centerY});
        addHorizonPolygon(polygons, elementKey("pie", i), points, 0);
    }
    for (qsizetype i = 0; i < symbol.ellipticalArcs.size(); ++i) {
        const IrSymbolEllipticalArc &a = symbol.ellipticalArcs.at(i);
        if (a.partIndex == part)
            addHorizonPolyline(lines, junctions, elementKey("elliptical-arc", i),
                               flattenEllipticalArc({a.centerX, a.centerY}, a.radiusX, a.radiusY,
                                                    a.startAngle, a.endAngle,
                                                    kSymbolArcSegmentsPerTurn),
                               0, a.strokeWidth);
    }

    for (qsizetype i = 0; i < symbol.texts.size(); ++i) {
        const IrSymbolText &t = symbol.texts.at(i);
        // Hidden texts are left out without a message.
        if (t.partIndex != part || !t.visible)
            continue;
        // A given font size also sets the stroke, at a tenth of it: size 2.0 is drawn 0.2 wide.
        // Without one the text gets 1.5 mm and width 0.
        const bool sized = t.fontSize > 0.0;
        addSymbolText(
            texts, horizonUuid(QStringLiteral("symbol-text"), key + partText + QString::number(i)),
            t.text, {t.x, t.y}, t.rotation, sized ? t.fontSize : kSymbolTextSize,
            sized ? t.fontSize / 10.0 : 0.0);
    }
    for (qsizetype i = 0; i < symbol.textFrames.size(); ++i) {
        const IrTextFrame &f = symbol.textFrames.at(i);
        if (f.partIndex != part)
            continue;
        // The frame is drawn even when it holds no text.
        rectangleLines(QStringLiteral("text-frame/"), f.x0, f.y0, f.x1, f.y1, static_cast<int>(i));
        if (!f.text.isEmpty()) {
            // The text is placed at the middle of the frame, unrotated: corners (0,0) and (10,4)
            // put it at (5,2). Its width is the stroke width of the frame, not a tenth of the font
            // size as for plain texts.
            addSymbolText(texts,
                          horizonUuid(QStringLiteral("symbol-text-frame"),
                                      key + partText + QString::number(i)),
                          f.text, {(f.x0 + f.x1) / 2.0, (f.y0 + f.y1) / 2.0}, 0.0,
                          f.fontSize > 0.0 ? f.fontSize : kSymbolTextSize, f.strokeWidth);
        }
    }

    // In key order.
    HorizonJsonText document;
    // Stays empty because arcs have been written as lines or polygons above.
    document.beginObject(QStringLiteral("arcs"));
    document.end();
    document.boolean(QStringLiteral("can_expand"), false);
    // From here on the gathered writers are moved from one by one, so anything still to be drawn
    // has to be added before this point.
    document.object(QStringLiteral("junctions"), std::move(junctions));
    document.object(QStringLiteral("lines"), std::move(lines));
    document.string(QStringLiteral("name"), horizonUnitName(symbol, part));
    document.object(QStringLiteral("pins"), std::move(pins));
    document.object(QStringLiteral("polygons"), std::move(polygons));
    document.beginObject(QStringLiteral("text_placements"));
    document.end();
    document.object(QStringLiteral("texts"), std::move(texts));
    document.string(QStringLiteral("type"), u"symbol");
    // Ties the drawing to the unit document written with the same UUID.
    document.string(QStringLiteral("unit"), unitUuid);
    // Derived here from key and part rather than passed in, so each part's symbol has its own
    // identity: "K/part/0" for the first, whose name ends in "_Part1" when there are several.
    document.string(QStringLiteral("uuid"), horizonUuid(QStringLiteral("symbol"),
                                                        key + QStringLiteral("/part/") + partText));
    return std::move(document).document();
}

} // namespace Corvane
