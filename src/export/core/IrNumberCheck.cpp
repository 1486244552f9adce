#include "export/core/IrNumberCheck.h"

#include <cmath>
#include <utility>

namespace Corvane {

namespace {

// Walks the numbers of a record in a fixed order and keeps the place of the first one that is
// not finite. Places are built only for that one.
class FiniteWalk
{
public:
    bool done() const { return !m_place.isEmpty(); }
    QString place() const { return m_place; }

    void number(const char *list, qsizetype index, const char *field, double value)
    {
        if (done() || std::isfinite(value))
            return;
        m_place = index < 0 ? QString::fromLatin1(field)
                            : QStringLiteral("%1[%2].%3")
                                  .arg(QLatin1String(list))
                                  .arg(index)
                                  .arg(QLatin1String(field));
    }
    void point(const char *list, qsizetype index, const char *field, const QPointF &value)
    {
        if (done() || (std::isfinite(value.x()) && std::isfinite(value.y())))
            return;
        m_place = QStringLiteral("%1[%2].%3")
                      .arg(QLatin1String(list))
                      .arg(index)
                      .arg(QLatin1String(field));
    }
    void points(const char *list, qsizetype index, const char *field, const QList<QPointF> &values)
    {
        for (qsizetype i = 0; i < values.size() && !done(); ++i) {
            if (!std::isfinite(values.at(i).x()) || !std::isfinite(values.at(i).y()))
                m_place = QStringLiteral("%1[%2].%3[%4]")
                              .arg(QLatin1String(list))
                              .arg(index)
                              .arg(QLatin1String(field))
                              .arg(i);
        }
    }

private:
    QString m_place;
};

void walkModels(FiniteWalk &w, const QList<Model3DIr> &models)
{
    for (qsizetype i = 0; i < models.size(); ++i) {
        const Model3DIr &m = models.at(i);
        for (const auto &[field, value] :
             {std::pair{"offsetX", m.offsetX}, std::pair{"offsetY", m.offsetY},
              std::pair{"offsetZ", m.offsetZ}, std::pair{"rotationX", m.rotationX},
              std::pair{"rotationY", m.rotationY}, std::pair{"rotationZ", m.rotationZ},
              std::pair{"stepOffsetX", m.stepOffsetX}, std::pair{"stepOffsetY", m.stepOffsetY},
              std::pair{"stepOffsetZ", m.stepOffsetZ}})
            w.number("models", i, field, value);
    }
}

// Every element list of a symbol whose records carry a stroke width and a part index.
template<typename T>
void walkStroke(FiniteWalk &w, const char *list, const QList<T> &items)
{
    for (qsizetype i = 0; i < items.size(); ++i)
        w.number(list, i, "strokeWidth", items.at(i).strokeWidth);
}

} // namespace

QString firstNonFiniteValue(const FootprintIr &f)
{
    FiniteWalk w;
    w.number(nullptr, -1, "height", f.height);
    for (qsizetype i = 0; i < f.pads.size(); ++i) {
        const IrPad &p = f.pads.at(i);
        w.number("pads", i, "x", p.x);
        w.number("pads", i, "y", p.y);
        w.number("pads", i, "width", p.size.width());
        w.number("pads", i, "height", p.size.height());
        w.number("pads", i, "rotation", p.rotation);
        w.number("pads", i, "holeDiameter", p.holeDiameter);
        w.number("pads", i, "holeLength", p.holeLength);
        w.number("pads", i, "maskExpansion", p.maskExpansion);
        w.number("pads", i, "pasteExpansion", p.pasteExpansion);
        w.points("pads", i, "polygon", p.polygon);
    }
    for (qsizetype i = 0; i < f.tracks.size(); ++i) {
        w.points("tracks", i, "points", f.tracks.at(i).points);
        w.number("tracks", i, "width", f.tracks.at(i).width);
    }
    for (qsizetype i = 0; i < f.holes.size(); ++i) {
        w.number("holes", i, "x", f.holes.at(i).x);
        w.number("holes", i, "y", f.holes.at(i).y);
        w.number("holes", i, "radius", f.holes.at(i).radius);
    }
    for (qsizetype i = 0; i < f.circles.size(); ++i) {
        const IrCircle &c = f.circles.at(i);
        w.number("circles", i, "centerX", c.centerX);
        w.number("circles", i, "centerY", c.centerY);
        w.number("circles", i, "radius", c.radius);
        w.number("circles", i, "width", c.width);
    }
    for (qsizetype i = 0; i < f.rectangles.size(); ++i) {
        const IrRectangle &r = f.rectangles.at(i);
        w.point("rectangles", i, "rect", r.rect.topLeft());
        w.point("rectangles", i, "rect", QPointF(r.rect.width(), r.rect.height()));
        w.number("rectangles", i, "strokeWidth", r.strokeWidth);
        w.number("rectangles", i, "rotation", r.rotation);
    }
    for (qsizetype i = 0; i < f.arcs.size(); ++i) {
        const IrArc &a = f.arcs.at(i);
        w.number("arcs", i, "centerX", a.centerX);
        w.number("arcs", i, "centerY", a.centerY);
        w.number("arcs", i, "radius", a.radius);
        w.number("arcs", i, "startAngle", a.startAngle);
        w.number("arcs", i, "endAngle", a.endAngle);
        w.number("arcs", i, "width", a.width);
    }
    for (qsizetype i = 0; i < f.texts.size(); ++i) {
        const IrText &t = f.texts.at(i);
        w.number("texts", i, "x", t.x);
        w.number("texts", i, "y", t.y);
        w.number("texts", i, "rotation", t.rotation);
        w.number("texts", i, "strokeWidth", t.strokeWidth);
        w.number("texts", i, "fontSize", t.fontSize);
        for (const QList<QPointF> &stroke : t.strokes)
            w.points("texts", i, "strokes", stroke);
    }
    for (qsizetype i = 0; i < f.solidRegions.size(); ++i)
        w.points("solidRegions", i, "points", f.solidRegions.at(i).points);
    for (qsizetype i = 0; i < f.outlines.size(); ++i) {
        w.points("outlines", i, "points", f.outlines.at(i).points);
        w.number("outlines", i, "width", f.outlines.at(i).width);
    }
    walkModels(w, f.models);
    return w.place();
}

QString firstNonFiniteValue(const SymbolIr &s)
{
    FiniteWalk w;
    w.number(nullptr, -1, "originX", s.originX);
    w.number(nullptr, -1, "originY", s.originY);
    for (qsizetype i = 0; i < s.pins.size(); ++i) {
        const IrPin &p = s.pins.at(i);
        w.number("pins", i, "x", p.x);
        w.number("pins", i, "y", p.y);
        w.number("pins", i, "length", p.length);
        w.number("pins", i, "nameX", p.nameX);
        w.number("pins", i, "nameY", p.nameY);
        w.number("pins", i, "nameRotation", p.nameRotation);
        w.number("pins", i, "nameFontSize", p.nameFontSize);
        w.number("pins", i, "numberX", p.numberX);
        w.number("pins", i, "numberY", p.numberY);
        w.number("pins", i, "numberRotation", p.numberRotation);
        w.number("pins", i, "numberFontSize", p.numberFontSize);
    }
    for (qsizetype i = 0; i < s.rectangles.size(); ++i) {
        const IrSymbolRectangle &r = s.rectangles.at(i);
        w.number("rectangles", i, "x0", r.x0);
        w.number("rectangles", i, "y0", r.y0);
        w.number("rectangles", i, "x1", r.x1);
        w.number("rectangles", i, "y1", r.y1);
        w.number("rectangles", i, "cornerRadiusX", r.cornerRadiusX);
        w.number("rectangles", i, "cornerRadiusY", r.cornerRadiusY);
    }
    walkStroke(w, "rectangles", s.rectangles);
    for (qsizetype i = 0; i < s.circles.size(); ++i) {
        w.number("circles", i, "centerX", s.circles.at(i).centerX);
        w.number("circles", i, "centerY", s.circles.at(i).centerY);
        w.number("circles", i, "radius", s.circles.at(i).radius);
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
        w.point("ellipses", i, "radii", QPointF(e.radiusX, e.radiusY));
    }
    walkStroke(w, "ellipses", s.ellipses);
    for (qsizetype i = 0; i < s.pies.size(); ++i) {
        const IrSymbolPie &p = s.pies.at(i);
        w.point("pies", i, "center", QPointF(p.centerX, p.centerY));
        w.number("pies", i, "radius", p.radius);
        w.number("pies", i, "startAngle", p.startAngle);
        w.number("pies", i, "endAngle", p.endAngle);
    }
    walkStroke(w, "pies", s.pies);
    for (qsizetype i = 0; i < s.ellipticalArcs.size(); ++i) {
        const IrSymbolEllipticalArc &a = s.ellipticalArcs.at(i);
        w.point("ellipticalArcs", i, "center", QPointF(a.centerX, a.centerY));
        w.point("ellipticalArcs", i, "radii", QPointF(a.radiusX, a.radiusY));
        w.number("ellipticalArcs", i, "startAngle", a.startAngle);
        w.number("ellipticalArcs", i, "endAngle", a.endAngle);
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
            w.points("paths", i, "segments",
                     {g.start, g.control1, g.control2, g.arcMid, g.center, g.radii, g.end});
            w.number("paths", i, "segments.startAngle", g.startAngle);
            w.number("paths", i, "segments.endAngle", g.endAngle);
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
        w.number("texts", i, "rotation", t.rotation);
        w.number("texts", i, "fontSize", t.fontSize);
    }
    for (qsizetype i = 0; i < s.textFrames.size(); ++i) {
        const IrTextFrame &t = s.textFrames.at(i);
        w.point("textFrames", i, "corner0", QPointF(t.x0, t.y0));
        w.point("textFrames", i, "corner1", QPointF(t.x1, t.y1));
        w.number("textFrames", i, "strokeWidth", t.strokeWidth);
        w.number("textFrames", i, "textMargin", t.textMargin);
        w.number("textFrames", i, "fontSize", t.fontSize);
    }
    for (qsizetype i = 0; i < s.images.size(); ++i) {
        const IrSymbolImage &m = s.images.at(i);
        w.point("images", i, "corner0", QPointF(m.x0, m.y0));
        w.point("images", i, "corner1", QPointF(m.x1, m.y1));
        w.number("images", i, "rotation", m.rotation);
        w.number("images", i, "strokeWidth", m.strokeWidth);
    }
    return w.place();
}

QString nonFiniteFootprintRefusal(const QString &target, const FootprintIr &footprint)
{
    const QString place = firstNonFiniteValue(footprint);
    if (place.isEmpty())
        return QString();
    return QStringLiteral("%1: 封装 %2 的数值 %3 不是有限数，已拒绝写入该封装")
        .arg(target, footprint.name, place);
}

QString nonFiniteSymbolRefusal(const QString &target, const SymbolIr &symbol)
{
    const QString place = firstNonFiniteValue(symbol);
    if (place.isEmpty())
        return QString();
    return QStringLiteral("%1: 符号 %2 的数值 %3 不是有限数，已拒绝写入该符号")
        .arg(target, symbol.name, place);
}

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
