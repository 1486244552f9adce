#pragma once

#include "export/core/FootprintIr.h"
#include "export/core/SymbolIr.h"
#include "export/horizon/HorizonJsonText.h"

#include <QList>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace Corvane {

// Builders shared by the Horizon package, padstack and symbol writers. They add members to
// the JSON text of objects the caller owns; none writes a file.
//
// Horizon's frame: x to the right, y UP, lengths in nanometres, placement angles in 1/65536
// of a turn, counter-clockwise. Points given to these builders are already in that frame
// (millimetres); footprint points get there through HorizonFootprintFrame only.

// The one place where IR footprint coordinates (mm, y down, absolute EasyEDA canvas values)
// become package coordinates (mm, y up, relative to the anchor our KiCad footprint uses).
// Angles keep their value: KiCad's y-down rotation and Horizon's y-up rotation both turn
// counter-clockwise on screen.
class HorizonFootprintFrame
{
public:
    explicit HorizonFootprintFrame(const FootprintIr &footprint);
    explicit HorizonFootprintFrame(const QPointF &anchor)
        : m_anchor(anchor)
    {}

    QPointF map(double x, double y) const { return {x - m_anchor.x(), m_anchor.y() - y}; }
    QPointF map(const QPointF &point) const { return map(point.x(), point.y()); }
    // A vector relative to a pad centre (a pad outline point): only y is negated.
    static QPointF mapRelative(const QPointF &vector) { return {vector.x(), -vector.y()}; }

private:
    QPointF m_anchor;
};

// The value horizonLayerFor returns for a refused layer (KeepOut).
inline constexpr int kHorizonRefusedLayer = -2147483647 - 1;

// An angle in degrees in Horizon's units: × 65536 / 360 rounded half away from zero, not
// wrapped; 0 for an angle that is not finite or does not fit.
qint64 horizonAngle(double degrees);

// The member "placement": {"angle" (horizonAngle), "mirror", "shift"}.
void writeHorizonPlacement(HorizonJsonText &json, const QPointF &shiftMm, double angleDegrees,
                           bool mirror);

// The point turned about the centre by the angle (degrees, counter-clockwise in a y-up frame).
QPointF rotateAroundCentre(const QPointF &point, const QPointF &centre, double angleDegrees);

// IR layer to Horizon layer number; KeepOut is refused (kHorizonRefusedLayer, with a note),
// a layer without a counterpart goes to top package (40) with a note.
int horizonLayerFor(IrLayer layer, QStringList &messages, const QString &context);

void setHorizonNanometres(HorizonJsonText &json, const QString &member, double mm);

// The graphics below add members (keyed by identifiers) to the members of the "lines", "arcs",
// "junctions" and "polygons" objects of a package or symbol.
void addHorizonLine(HorizonJsonText &lines, HorizonJsonText &junctions, const QString &key,
                    const QPointF &from, const QPointF &to, int layer, double widthMm);
void addHorizonArc(HorizonJsonText &arcs, HorizonJsonText &junctions, const QString &key,
                   const QPointF &from, const QPointF &to, const QPointF &centre, int layer,
                   double widthMm);
// Two counter-clockwise half arcs, (cx + r, cy) to (cx - r, cy) and back, sharing their two
// end junctions and the centre.
void addHorizonCircle(HorizonJsonText &arcs, HorizonJsonText &junctions, const QString &key,
                      const QPointF &centre, double radiusMm, int layer, double widthMm);
// One line per segment ("<key>/<i>" from point i - 1 to point i); neighbouring segments share
// the junction of their common point, as in a polyline drawn in Horizon, and a closed one
// (last point on the first) ends on the junction it starts from.
void addHorizonPolyline(HorizonJsonText &lines, HorizonJsonText &junctions, const QString &key,
                        const QList<QPointF> &points, int layer, double widthMm);
void addHorizonPolygon(HorizonJsonText &polygons, const QString &key, const QList<QPointF> &points,
                       int layer);
// The member "vertices" of a polygon: a straight vertex at each point.
void writeHorizonPolygonVertices(HorizonJsonText &json, const QList<QPointF> &points);

// The four width-0 lines of a symbol rectangle outline, keyed "<base>/part/<k>/<kind><i>",
// joined at their corners.
struct HorizonRectangleLines
{
    HorizonJsonText &lines;
    HorizonJsonText &junctions;
    QString baseKey;
    int part = 0;

    void operator()(const QString &kind, double x0, double y0, double x1, double y1,
                    int index) const;
};

// n + 1 points with n = max(2, ceil(|sweep| / 360 × segmentsPerTurn)); angles in degrees,
// point = (cx + rx cos a, cy + ry sin a) in the frame of the centre.
QList<QPointF> flattenEllipticalArc(const QPointF &centre, double radiusX, double radiusY,
                                    double startAngle, double endAngle, int segmentsPerTurn);
// n + 1 points of the cubic through the first four control points; empty with fewer.
QList<QPointF> flattenCubicBezier(const QList<QPointF> &controlPoints, int segments);

// A padstack shape at the padstack origin, angle 0 (the package pad carries the rotation),
// added to the members of the padstack's "shapes".
struct PadstackShapeAdder
{
    HorizonJsonText &shapes;
    QString keyPrefix;
    QString form;
    QString parameterClass;
    QList<qint64> params; // nm

    void operator()(const QString &keySuffix, int layer) const;
};

// A padstack polygon, added to the members of the padstack's "polygons".
struct PadstackPolygonAdder
{
    HorizonJsonText &polygons;
    QList<QPointF> points; // mm, in Horizon's frame
    QString keyPrefix;

    // parameterClass empty: a copper polygon without the member.
    void operator()(const QString &keySuffix, int layer,
                    const QString &parameterClass = QString()) const;
};

// Three program lines that grow (or shrink) a shape of the pad's form by twice a parameter.
struct ExpandedShapeProgram
{
    QStringList &lines;
    QSizeF size; // mm
    QString form;

    void operator()(const QString &shapeTag, const QString &parameter, bool shrink) const;
};

void appendExpandedPolygonProgram(QStringList &lines, const QString &shapeTag,
                                  const QString &parameter, bool shrink,
                                  const QList<QPointF> &points);

struct KeepOutReporter
{
    QStringList &messages;
    QString footprintName;

    bool operator()(const QString &kind, qsizetype index) const;
};

struct SymbolPrimitiveReporter
{
    QStringList &messages;
    QString symbolName;
    int part = 0;

    void skipped(const QString &kind, qsizetype count) const;
    void approximated(const QString &kind, qsizetype count) const;
};

// How many elements of a symbol list belong to one part.
template<typename Element>
qsizetype countPartElements(const QList<Element> &elements, int part)
{
    qsizetype count = 0;
    for (const Element &element : elements) {
        if (element.partIndex == part)
            ++count;
    }
    return count;
}

} // namespace Corvane
