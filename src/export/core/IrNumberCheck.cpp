/*
 * Finds the first number of a footprint or symbol that a target format cannot hold and turns it
 * into a refusal message. A ValueWalk carries the limit and origin through walkFootprint or
 * walkSymbol and keeps the first bad number with its place. The firstUnwritableValue overloads run
 * a general pass against kIrLengthLimit, then, for a target with a tighter limit, further passes
 * against its entry in the table. unwritableValueReason words the result, and the refusal
 * functions add the target and part name. An empty place or an empty string means that nothing was
 * found, at each of these levels.
 */
#include "export/core/IrNumberCheck.h"

#include "core/i18n/WriterMessages.h"
#include "export/core/FootprintAnchor.h"

#include <cmath>
#include <limits>

namespace Corvane {

namespace {

// Each target's limits, with the unit and integer width they come from. Where the tool's unit
// or width is not published, a safe bound: 1 m lies within a 32-bit integer of any unit down
// to 0.47 nm (the finest unit of the tools below is 2/3 nm), and is several times the size of
// any real footprint or symbol.
const QList<TargetLengthLimit> kTargetLengthLimits = {
    // Boards: 32-bit integers of nanometres (2147483647 nm). Schematics: 32-bit integers of
    // 100 nm, beyond 10 m.
    {TargetFormat::KiCad, "KiCad", 2147.483647, kIrLengthLimit, false},
    // PCB libraries: 32-bit integers of 1/10000 mil (214748.3647 mil = 5454.6086 mm), turned
    // into integers before the origin is subtracted. Schematic libraries: 10-mil integers.
    {TargetFormat::Altium, "Altium", 5454.6, kIrLengthLimit, true},
    // Unit not published: the safe bound.
    {TargetFormat::Xpedition, "Xpedition", 1000.0, 1000.0, false},
    // 32-bit integers of the drawing's own unit and accuracy, set by the user's design: the
    // safe bound.
    {TargetFormat::Allegro, "Allegro", 1000.0, 1000.0, false},
    // 32-bit integers of the basic unit, 1/38100 mil (2/3 nm): 2147483647 / 1500000 mm.
    {TargetFormat::Pads, "PADS", 1431.655, 1431.655, false},
    // A drawing area of 64 x 64 inches about the origin: ±32 inches.
    {TargetFormat::Eagle, "Eagle", 812.8, 812.8, false},
    // A workspace of 60 x 60 inches: a footprint or symbol of ±30 inches about its origin
    // fits it.
    {TargetFormat::Pcad, "P-CAD", 762.0, 762.0, false},
    // Unit not published: the safe bound.
    {TargetFormat::Cadstar, "CADSTAR", 1000.0, 1000.0, false},
    // Symbols only; unit not published: the safe bound.
    {TargetFormat::Orcad, "OrCAD", kIrLengthLimit, 1000.0, false},
    // 64-bit integers of nanometres: beyond 10 m.
    {TargetFormat::LibrePcb, "LibrePCB", kIrLengthLimit, kIrLengthLimit, false},
    // 64-bit integers of nanometres: beyond 10 m.
    {TargetFormat::Horizon, "Horizon", kIrLengthLimit, kIrLengthLimit, false},
};

// Walks the numbers of a record in a fixed order and keeps the first one that cannot be
// written: an angle that is not finite, or a length (coordinate, size, width) that is not
// finite or lies beyond the limit. Positions are measured from the origin (the point a writer
// puts at the record's origin); sizes, widths and offsets as they are. Places are built only
// for the value found.
class ValueWalk
{
public:
    // The defaults give the general check: the limit shared by the whole IR, with positions
    // measured from (0, 0) and so tested as given.
    explicit ValueWalk(double limit = kIrLengthLimit, QPointF origin = QPointF())
        : m_limit(limit)
        , m_origin(origin)
    {}

    // The place doubles as the found flag, so a kept value must have a non-empty place. Once it is
    // set, the checks do nothing more, which is why the walk functions can run on to their end
    // without testing for an early exit.
    bool done() const { return !m_found.place.isEmpty(); }
    UnwritableValue found() const { return m_found; }

    // Angles have no range limit: 100000 degrees passes, while a NaN or an infinity is kept.
    void angle(const char *list, qsizetype index, const char *field, double degrees)
    {
        if (!done() && !std::isfinite(degrees))
            keep(place(list, index, field), degrees);
    }
    // A size, a width or an offset.
    void length(const char *list, qsizetype index, const char *field, double mm)
    {
        // done() is tested first so that a later bad value cannot replace the first one, and the
        // place string is built only after a failed test.
        if (!done() && !fits(mm))
            keep(place(list, index, field), mm);
    }
    // The x or the y of a position.
    void x(const char *list, qsizetype index, const char *field, double mm)
    {
        // The distance from the origin is what is tested and later reported, not the coordinate
        // itself. With the origin at x = 1500, a pad at x = 2000 counts as 500. A non-finite
        // coordinate stays non-finite after the subtraction, so it is still caught.
        length(list, index, field, mm - m_origin.x());
    }
    void y(const char *list, qsizetype index, const char *field, double mm)
    {
        length(list, index, field, mm - m_origin.y());
    }
    // A pair of sizes, or a point relative to something else than the origin.
    void extent(const char *list, qsizetype index, const char *field, const QPointF &mm)
    {
        // At most one of the two branches keeps a value, x before y. Both are reported under the
        // same field name, so only the value tells which one failed.
        if (!done() && !fits(mm.x()))
            keep(place(list, index, field), mm.x());
        else if (!done() && !fits(mm.y()))
            keep(place(list, index, field), mm.y());
    }
    void point(const char *list, qsizetype index, const char *field, const QPointF &mm)
    {
        // Shifts both coordinates by the origin and leaves the test to extent, so x is again
        // reported before y.
        extent(list, index, field, mm - m_origin);
    }
    void points(const char *list, qsizetype index, const char *field, const QList<QPointF> &mm,
                bool positions = true)
    {
        // The done() test in the loop condition matters twice: it stops after the first bad point,
        // and it skips the loop when an earlier field has already failed, so that no point index
        // is added to a place that belongs to another field.
        for (qsizetype i = 0; i < mm.size() && !done(); ++i) {
            if (positions)
                point(list, index, field, mm.at(i));
            else
                extent(list, index, field, mm.at(i));
            // The loop body is entered only while nothing is found, so a find here comes from
            // point i. Point 5 of track 2 becomes "tracks[2].points[5]".
            if (done())
                m_found.place += QStringLiteral("[%1]").arg(i);
        }
    }

private:
    // Finite and within the limit. (A NaN fails both tests.)
    bool fits(double mm) const { return std::isfinite(mm) && std::abs(mm) <= m_limit; }
    // A negative index marks a field of the footprint or symbol itself, named without a list; list
    // may then be null, since it is not read. Otherwise the result looks like "pads[3].width".
    static QString place(const char *list, qsizetype index, const char *field)
    {
        return index < 0 ? QString::fromLatin1(field)
                         : QStringLiteral("%1[%2].%3")
                               .arg(QLatin1String(list))
                               .arg(index)
                               .arg(QLatin1String(field));
    }
    // Overwrites without a test, so callers must check done() first. The limit is stored with the
    // value because the message is composed after the walk is gone.
    void keep(const QString &place, double value)
    {
        m_found.place = place;
        m_found.value = value;
        m_found.limit = m_limit;
    }

    double m_limit;
    QPointF m_origin;
    // Holds the first find; its empty place is the state of a walk that has found nothing so far.
    UnwritableValue m_found;
};

// Model offsets are tested as plain lengths, without subtracting the origin. The walk is reached
// only from the general pass, so a target's tighter limit is not applied to them.
void walkModels(ValueWalk &w, const QList<Model3DIr> &models)
{
    for (qsizetype i = 0; i < models.size(); ++i) {
        const Model3DIr &m = models.at(i);
        w.length("models", i, "offsetX", m.offsetX);
        w.length("models", i, "offsetY", m.offsetY);
        w.length("models", i, "offsetZ", m.offsetZ);
        w.angle("models", i, "rotationX", m.rotationX);
        w.angle("models", i, "rotationY", m.rotationY);
        w.angle("models", i, "rotationZ", m.rotationZ);
        w.length("models", i, "stepOffsetX", m.stepOffsetX);
        w.length("models", i, "stepOffsetY", m.stepOffsetY);
        w.length("models", i, "stepOffsetZ", m.stepOffsetZ);
    }
}

// Every element list of a symbol whose records carry a stroke width and a part index.
template<typename T>
void walkStroke(ValueWalk &w, const char *list, const QList<T> &items)
{
    // Runs as a second loop after the geometry of the same list, so a bad coordinate in the last
    // record is reported before a bad stroke width in the first.
    for (qsizetype i = 0; i < items.size(); ++i)
        w.length(list, i, "strokeWidth", items.at(i).strokeWidth);
}

// The numbers of a footprint; its 3D models only with `models`.
void walkFootprint(ValueWalk &w, const FootprintIr &f, bool models)
{
    // The order of the calls from here on decides which of several bad numbers is reported. Each
    // call must also pick the right kind: x, y and point for positions, which move with the
    // origin, length and extent for sizes and offsets, which do not.
    w.length(nullptr, -1, "height", f.height);
    for (qsizetype i = 0; i < f.pads.size(); ++i) {
        const IrPad &p = f.pads.at(i);
        w.x("pads", i, "x", p.x);
        w.y("pads", i, "y", p.y);
        w.length("pads", i, "width", p.size.width());
        w.length("pads", i, "height", p.size.height());
        w.angle("pads", i, "rotation", p.rotation);
        w.length("pads", i, "holeDiameter", p.holeDiameter);
        w.length("pads", i, "holeLength", p.holeLength);
        w.length("pads", i, "maskExpansion", p.maskExpansion);
        w.length("pads", i, "pasteExpansion", p.pasteExpansion);
        w.points("pads", i, "polygon", p.polygon, false); // relative to the pad
    }
    for (qsizetype i = 0; i < f.tracks.size(); ++i) {
        // Points go through as positions, the default of points(), whereas the width is tested
        // unshifted.
        w.points("tracks", i, "points", f.tracks.at(i).points);
        w.length("tracks", i, "width", f.tracks.at(i).width);
    }
    for (qsizetype i = 0; i < f.holes.size(); ++i) {
        w.x("holes", i, "x", f.holes.at(i).x);
        w.y("holes", i, "y", f.holes.at(i).y);
        w.length("holes", i, "radius", f.holes.at(i).radius);
    }
    for (qsizetype i = 0; i < f.circles.size(); ++i) {
        const IrCircle &c = f.circles.at(i);
        w.x("circles", i, "centerX", c.centerX);
        w.y("circles", i, "centerY", c.centerY);
        w.length("circles", i, "radius", c.radius);
        w.length("circles", i, "width", c.width);
    }
    for (qsizetype i = 0; i < f.rectangles.size(); ++i) {
        const IrRectangle &r = f.rectangles.at(i);
        // Only the top left corner is a position. The width and height go through extent, because
        // subtracting the origin from them would falsify the size. Both finds are reported as
        // "rect".
        w.point("rectangles", i, "rect", r.rect.topLeft());
        w.extent("rectangles", i, "rect", QPointF(r.rect.width(), r.rect.height()));
        w.length("rectangles", i, "strokeWidth", r.strokeWidth);
        w.angle("rectangles", i, "rotation", r.rotation);
    }
    for (qsizetype i = 0; i < f.arcs.size(); ++i) {
        const IrArc &a = f.arcs.at(i);
        w.x("arcs", i, "centerX", a.centerX);
        w.y("arcs", i, "centerY", a.centerY);
        w.length("arcs", i, "radius", a.radius);
        w.angle("arcs", i, "startAngle", a.startAngle);
        w.angle("arcs", i, "endAngle", a.endAngle);
        w.length("arcs", i, "width", a.width);
    }
    for (qsizetype i = 0; i < f.texts.size(); ++i) {
        const IrText &t = f.texts.at(i);
        w.x("texts", i, "x", t.x);
        w.y("texts", i, "y", t.y);
        w.angle("texts", i, "rotation", t.rotation);
        w.length("texts", i, "strokeWidth", t.strokeWidth);
        w.length("texts", i, "fontSize", t.fontSize);
        // The bracketed number in the place is the point's index within its own stroke; which
        // stroke it was is not recorded. After a find, the calls for the remaining strokes do
        // nothing.
        for (const QList<QPointF> &stroke : t.strokes)
            w.points("texts", i, "strokes", stroke);
    }
    for (qsizetype i = 0; i < f.solidRegions.size(); ++i)
        w.points("solidRegions", i, "points", f.solidRegions.at(i).points);
    for (qsizetype i = 0; i < f.outlines.size(); ++i) {
        w.points("outlines", i, "points", f.outlines.at(i).points);
        w.length("outlines", i, "width", f.outlines.at(i).width);
    }
    // The target passes leave the models out; the general pass has already checked them.
    if (models)
        walkModels(w, f.models);
}

// The walks made for symbols keep the origin at (0, 0), so length and point test a coordinate
// alike, and radii may go through point as well. A symbol walk with another origin would need x, y
// or point for each position, and length or extent for each size.
void walkSymbol(ValueWalk &w, const SymbolIr &s)
{
    w.length(nullptr, -1, "originX", s.originX);
    w.length(nullptr, -1, "originY", s.originY);
    for (qsizetype i = 0; i < s.pins.size(); ++i) {
        const IrPin &p = s.pins.at(i);
        w.length("pins", i, "x", p.x);
        w.length("pins", i, "y", p.y);
        w.length("pins", i, "length", p.length);
        w.length("pins", i, "nameX", p.nameX);
        w.length("pins", i, "nameY", p.nameY);
        w.angle("pins", i, "nameRotation", p.nameRotation);
        w.length("pins", i, "nameFontSize", p.nameFontSize);
        w.length("pins", i, "numberX", p.numberX);
        w.length("pins", i, "numberY", p.numberY);
        w.angle("pins", i, "numberRotation", p.numberRotation);
        w.length("pins", i, "numberFontSize", p.numberFontSize);
    }
    for (qsizetype i = 0; i < s.rectangles.size(); ++i) {
        const IrSymbolRectangle &r = s.rectangles.at(i);
        w.length("rectangles", i, "x0", r.x0);
        w.length("rectangles", i, "y0", r.y0);
        w.length("rectangles", i, "x1", r.x1);
        w.length("rectangles", i, "y1", r.y1);
        w.length("rectangles", i, "cornerRadiusX", r.cornerRadiusX);
        w.length("rectangles", i, "cornerRadiusY", r.cornerRadiusY);
    }
    walkStroke(w, "rectangles", s.rectangles);
    for (qsizetype i = 0; i < s.circles.size(); ++i) {
        w.length("circles", i, "centerX", s.circles.at(i).centerX);
        w.length("circles", i, "centerY", s.circles.at(i).centerY);
        w.length("circles", i, "radius", s.circles.at(i).radius);
    }
    walkStroke(w, "circles", s.circles);
    for (qsizetype i = 0; i < s.arcs.size(); ++i) {
        const IrSymbolArc &a = s.arcs.at(i);
        w.point("arcs", i, "start", QPointF(a.startX, a.startY));
        w.point("arcs", i, "mid", QPointF(a.midX, a.midY));
        w.point("arcs", i, "end", QPointF(a.endX, a.endY));
    }
    walkStroke(w, "arcs", s.arcs);
    for (qsizetype i = 0; i < s.ellipses.size(); ++i) {
        const IrSymbolEllipse &e = s.ellipses.at(i);
        w.point("ellipses", i, "center", QPointF(e.centerX, e.centerY));
        // Radii are sizes, but with the zero origin point leaves them unchanged.
        w.point("ellipses", i, "radii", QPointF(e.radiusX, e.radiusY));
    }
    walkStroke(w, "ellipses", s.ellipses);
    for (qsizetype i = 0; i < s.pies.size(); ++i) {
        const IrSymbolPie &p = s.pies.at(i);
        w.point("pies", i, "center", QPointF(p.centerX, p.centerY));
        w.length("pies", i, "radius", p.radius);
        w.angle("pies", i, "startAngle", p.startAngle);
        w.angle("pies", i, "endAngle", p.endAngle);
    }
    walkStroke(w, "pies", s.pies);
    for (qsizetype i = 0; i < s.ellipticalArcs.size(); ++i) {
        const IrSymbolEllipticalArc &a = s.ellipticalArcs.at(i);
        w.point("ellipticalArcs", i, "center", QPointF(a.centerX, a.centerY));
        w.point("ellipticalArcs", i, "radii", QPointF(a.radiusX, a.radiusY));
        w.angle("ellipticalArcs", i, "startAngle", a.startAngle);
        w.angle("ellipticalArcs", i, "endAngle", a.endAngle);
    }
    walkStroke(w, "ellipticalArcs", s.ellipticalArcs);
    for (qsizetype i = 0; i < s.polylines.size(); ++i)
        w.points("polylines", i, "points", s.polylines.at(i).points);
    walkStroke(w, "polylines", s.polylines);
    for (qsizetype i = 0; i < s.polygons.size(); ++i)
        w.points("polygons", i, "points", s.polygons.at(i).points);
    walkStroke(w, "polygons", s.polygons);
    for (qsizetype i = 0; i < s.paths.size(); ++i) {
        const IrSymbolPath &p = s.paths.at(i);
        w.points("paths", i, "points", p.points);
        for (const IrPathSegment &g : p.segments) {
            // The index in the place counts within this list, not the path's segments:
            // "paths[0].segments[4]" is the center of some segment of path 0, and [6] is an end
            // point. Reordering the list changes what the reported index means.
            w.points("paths", i, "segments",
                     {g.start, g.control1, g.control2, g.arcMid, g.center, g.radii, g.end});
            // Angles are checked apart from the points, since they are held to being finite and
            // not to the length limit.
            w.angle("paths", i, "segments.startAngle", g.startAngle);
            w.angle("paths", i, "segments.endAngle", g.endAngle);
        }
    }
    walkStroke(w, "paths", s.paths);
    for (qsizetype i = 0; i < s.beziers.size(); ++i)
        w.points("beziers", i, "points", s.beziers.at(i).points);
    walkStroke(w, "beziers", s.beziers);
    for (qsizetype i = 0; i < s.ieeeSymbols.size(); ++i)
        w.point("ieeeSymbols", i, "position",
                QPointF(s.ieeeSymbols.at(i).x, s.ieeeSymbols.at(i).y));
    for (qsizetype i = 0; i < s.texts.size(); ++i) {
        const IrSymbolText &t = s.texts.at(i);
        w.point("texts", i, "position", QPointF(t.x, t.y));
        w.angle("texts", i, "rotation", t.rotation);
        w.length("texts", i, "fontSize", t.fontSize);
    }
    for (qsizetype i = 0; i < s.textFrames.size(); ++i) {
        const IrTextFrame &t = s.textFrames.at(i);
        // The two corners are tested one by one as positions; the width and height between them
        // are not tested.
        w.point("textFrames", i, "corner0", QPointF(t.x0, t.y0));
        w.point("textFrames", i, "corner1", QPointF(t.x1, t.y1));
        w.length("textFrames", i, "strokeWidth", t.strokeWidth);
        w.length("textFrames", i, "textMargin", t.textMargin);
        w.length("textFrames", i, "fontSize", t.fontSize);
    }
    for (qsizetype i = 0; i < s.images.size(); ++i) {
        const IrSymbolImage &m = s.images.at(i);
        w.point("images", i, "corner0", QPointF(m.x0, m.y0));
        w.point("images", i, "corner1", QPointF(m.x1, m.y1));
        w.angle("images", i, "rotation", m.rotation);
        w.length("images", i, "strokeWidth", m.strokeWidth);
    }
}

// Wraps a place recorded as unreadable in the same type as a walked value. The NaN makes
// unwritableValueReason take its "not finite" branch, so the limit, left at its default here, is
// not printed.
UnwritableValue unreadableValue(const QString &place)
{
    UnwritableValue found;
    found.place = place;
    found.value = std::numeric_limits<double>::quiet_NaN();
    return found;
}

} // namespace

// Hands out the file's constant table by reference, without a copy.
const QList<TargetLengthLimit> &targetLengthLimits()
{
    return kTargetLengthLimits;
}

TargetLengthLimit targetLengthLimit(const QString &target)
{
    // The comparison is exact and case-sensitive: "PADS" finds its entry, "Pads" does not.
    for (const TargetLengthLimit &limit : kTargetLengthLimits) {
        if (target == QLatin1String(limit.name))
            return limit;
    }
    // An unknown target gets the general limit for both kinds, so the target passes are skipped
    // and only the general check applies. The format is just a filler for the field; KiCad's own
    // limits are not used, and the empty name tells this entry from a table entry.
    return TargetLengthLimit{TargetFormat::KiCad, "", kIrLengthLimit, kIrLengthLimit, false};
}

UnwritableValue firstUnwritableValue(const FootprintIr &f)
{
    // A number recorded as unreadable takes precedence over all the numbers that can be walked.
    if (!f.unreadableNumber.isEmpty())
        return unreadableValue(f.unreadableNumber);
    ValueWalk w;
    walkFootprint(w, f, true);
    return w.found();
}

UnwritableValue firstUnwritableValue(const SymbolIr &s)
{
    if (!s.unreadableNumber.isEmpty())
        return unreadableValue(s.unreadableNumber);
    ValueWalk w;
    walkSymbol(w, s);
    return w.found();
}

UnwritableValue firstUnwritableValue(const FootprintIr &f, const TargetLengthLimit &limit)
{
    // The general pass comes first: it covers the models and the unreadable number, and it ensures
    // that footprintAnchor below is given a footprint whose walked numbers are finite.
    UnwritableValue found = firstUnwritableValue(f);
    // A limit no tighter than the general one needs no further pass; by the table this is so for
    // OrCAD, LibrePCB and Horizon.
    if (!found.place.isEmpty() || limit.footprintMm >= kIrLengthLimit)
        return found;
    // Measures positions from the anchor, as they will stand in the written record. A footprint
    // drawn far from zero can therefore pass if it is compact: under a limit of 2147.483647, an
    // anchor at x = 3000 and a pad at x = 4000 give 1000.
    ValueWalk written(limit.footprintMm, footprintAnchor(f));
    walkFootprint(written, f, false);
    // Returns the find, or an empty result when the target needs no second measure.
    if (written.done() || !limit.positionsAsGivenToo)
        return written.found();
    // For a target that converts coordinates before it subtracts the origin, the unshifted
    // positions must fit too. With Altium's 5454.6 mm, an anchor at x = 3000 and a pad at x = 6000
    // pass the walk above with 3000, but are caught here with 6000.
    ValueWalk given(limit.footprintMm);
    walkFootprint(given, f, false);
    return given.found();
}

UnwritableValue firstUnwritableValue(const SymbolIr &s, const TargetLengthLimit &limit)
{
    UnwritableValue found = firstUnwritableValue(s);
    // For symbols this ends the check for KiCad, Altium, LibrePCB and Horizon.
    if (!found.place.isEmpty() || limit.symbolMm >= kIrLengthLimit)
        return found;
    // One pass is enough, since symbol positions are measured from (0, 0) only.
    ValueWalk w(limit.symbolMm);
    walkSymbol(w, s);
    return w.found();
}

// Returns the place alone, or an empty string. It also names a finite length that lies beyond
// kIrLengthLimit, because the general pass tests both.
QString firstNonFiniteValue(const FootprintIr &footprint)
{
    return firstUnwritableValue(footprint).place;
}

QString firstNonFiniteValue(const SymbolIr &symbol)
{
    return firstUnwritableValue(symbol).place;
}

// Gives an empty string for an empty place; the refusal functions rely on this to tell that the
// part can be written.
QString unwritableValueReason(const UnwritableValue &value)
{
    if (value.place.isEmpty())
        return QString();
    // Comes before the limit text because a bad angle or an unreadable number has no limit worth
    // naming.
    if (!std::isfinite(value.value))
        return SharedWriterMessages::text(QT_TRANSLATE_NOOP("WriterMessages", "%1 不是有限数"))
            .arg(value.place);
    // Whole metres in metres ("±10 m"), any other limit in millimetres ("±2147.483647 mm").
    const bool metres = value.limit >= 1000.0 && std::fmod(value.limit, 1000.0) == 0.0;
    // Ten significant digits are needed to print 2147.483647 in full; 1000 becomes "1 m" and 812.8
    // becomes "812.8 mm".
    const QString limit =
        metres ? QString::number(value.limit / 1000.0, 'g', 10) + QStringLiteral(" m")
               : QString::number(value.limit, 'g', 10) + QStringLiteral(" mm");
    // A KiCad pad 3000 mm from the anchor reads "pads[0].x = 3000", followed by the limit
    // ±2147.483647 mm.
    return SharedWriterMessages::text(QT_TRANSLATE_NOOP("WriterMessages", "%1 = %2 超出 ±%3"))
        .arg(value.place, QString::number(value.value, 'g', 6), limit);
}

// An empty result means that the footprint may be written. An unknown target name is not an error:
// the general limit is applied and the name is still printed.
QString nonFiniteFootprintRefusal(const QString &target, const FootprintIr &footprint)
{
    const QString reason =
        unwritableValueReason(firstUnwritableValue(footprint, targetLengthLimit(target)));
    if (reason.isEmpty())
        return QString();
    // The three strings are passed in one arg call, which replaces the markers in a single pass.
    // With chained calls, a part name containing "%3" would itself be filled in.
    return SharedWriterMessages::text(
               QT_TRANSLATE_NOOP("WriterMessages", "%1: 封装 %2 的数值 %3，已拒绝写入该封装"))
        .arg(target, footprint.name, reason);
}

QString nonFiniteSymbolRefusal(const QString &target, const SymbolIr &symbol)
{
    const QString reason =
        unwritableValueReason(firstUnwritableValue(symbol, targetLengthLimit(target)));
    if (reason.isEmpty())
        return QString();
    return SharedWriterMessages::text(
               QT_TRANSLATE_NOOP("WriterMessages", "%1: 符号 %2 的数值 %3，已拒绝写入该符号"))
        .arg(target, symbol.name, reason);
}

// Stops at the first footprint refused, so one message stands for the whole list. An empty list
// gives no refusal.
QString nonFiniteFootprintRefusal(const QString &target, const QList<FootprintIr> &footprints)
{
    for (const FootprintIr &footprint : footprints) {
        const QString refusal = nonFiniteFootprintRefusal(target, footprint);
        if (!refusal.isEmpty())
            return refusal;
    }
    return QString();
}

QString nonFiniteSymbolRefusal(const QString &target, const QList<SymbolIr> &symbols)
{
    for (const SymbolIr &symbol : symbols) {
        const QString refusal = nonFiniteSymbolRefusal(target, symbol);
        if (!refusal.isEmpty())
            return refusal;
    }
    return QString();
}

// Checks item by item, the symbol before its footprint. When both are bad only the symbol is
// reported, and a bad footprint in item 0 is reported before a bad symbol in item 1.
QString nonFiniteItemRefusal(const QString &target, const QList<LibraryExportItem> &items)
{
    for (const LibraryExportItem &item : items) {
        QString refusal = nonFiniteSymbolRefusal(target, item.symbol);
        if (refusal.isEmpty())
            refusal = nonFiniteFootprintRefusal(target, item.footprint);
        if (!refusal.isEmpty())
            return refusal;
    }
    return QString();
}

} // namespace Corvane
