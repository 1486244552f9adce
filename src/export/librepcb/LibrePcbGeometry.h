#pragma once

#include "export/core/FootprintIr.h"
#include "export/core/SymbolIr.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>

namespace Corvane {

class SExpressionWriter;

// Geometry, layer and pad-shape routines shared by the LibrePCB package and symbol writers.
// They keep the units (mm, degrees) and the axes of their input; the one change of axis, from
// the footprint IR (y down) to a LibrePCB package (y up), is packagePoint's alone.
class LibrePcbGeometry
{
public:
    // Footprint IR point to package point: relative to the package origin, y turned upward.
    // Rotations keep their values: both frames count them counter-clockwise as seen.
    static QPointF packagePoint(const QPointF &irPoint, const QPointF &origin);
    static QList<QPointF> packagePoints(const QList<QPointF> &irPoints, const QPointF &origin);

    // LibrePCB layer of an IR layer; empty when the layer has none.
    static QString layerName(IrLayer layer);
    static bool isAssemblyLayer(IrLayer layer);
    // Pin rotation in degrees: from the connection point towards the body.
    static double pinRotation(IrPinDirection direction);

    // "roundrect" (rectangles, round pads, obrounds) or "custom" (polygons, trapezoids); empty
    // after appending the refusal for a shape LibrePCB cannot draw. label names the pad.
    static QString padShape(const IrPad &pad, QStringList &messages, const QString &label);
    // The corner radius of a roundrect pad, relative to half its shorter side: 1.0 for round
    // and obround pads, 0 for rectangles and custom pads.
    static double padRadius(const IrPad &pad);

    static bool isOnGrid(double value);

    struct PinSnap
    {
        bool ok = false;
        QPointF point; // connection point on the 2.54 mm grid
        double length = 0.0;
    };
    // Moves the connection point outward onto the grid (at most 1.270001 mm) and across to the
    // nearest grid line; the length grows by the outward move, so the inner end stays.
    static PinSnap snapPin(const IrPin &pin);
    // The pin's length, 2.54 mm when the IR has none (0 or less).
    static double pinLength(const IrPin &pin);

    struct Bounds
    {
        QRectF box; // left, top, width, height in the input's axes
        bool valid = false;
    };
    // Pads (unrotated), rectangles, circles, outlines, tracks, flattened arcs, regions and holes.
    static Bounds footprintBounds(const FootprintIr &footprint);
    // Rectangles, polygons, polylines, pin points, circles and ellipses; (-5, -5, 10, 10)
    // without any of them.
    static QRectF symbolBounds(const SymbolIr &symbol);

    // The four corners from top-left clockwise in the input's axes, each turned by rotation
    // about the centre, and the first again.
    static QList<QPointF> rectangleOutline(const QRectF &box, double rotation);
    // 32 segments per full turn (at least 2); equal angles make a full circle.
    static QList<QPointF> arcPoints(const QPointF &centre, double radius, double startAngle,
                                    double endAngle);
    // 48 segments per full turn.
    static QList<QPointF> ellipseArcPoints(const QPointF &centre, double radiusX, double radiusY,
                                           double startAngle, double endAngle);
    // The arc through three points, flattened with arcPoints on the side of the middle point;
    // the three points themselves when they lie on a line.
    static QList<QPointF> threePointArcPoints(const QPointF &start, const QPointF &mid,
                                              const QPointF &end);
    // Exactly four control points become 25 curve points; any other list stays as it is.
    static QList<QPointF> flattenCubicBezier(const QList<QPointF> &points);
    // Offset of the pin's name from its connection point, in the pin's own frame.
    static QPointF pinNameOffset(const IrPin &pin, double length, double rotation);

    static void addVertexNodes(SExpressionWriter &writer, const QList<QPointF> &points);
    static SExpressionWriter &addPolygonNode(SExpressionWriter &writer, const QString &identifier,
                                             const QString &layer, const QList<QPointF> &points,
                                             double width, bool fill);
    static SExpressionWriter &addStrokeTextNode(SExpressionWriter &writer,
                                                const QString &identifier, const QString &layer,
                                                const QString &text, const QPointF &position,
                                                double rotation, double height, double strokeWidth,
                                                bool mirror);
    // A centred symbol text at (0, y) whose identifier takes the running index, which grows.
    static SExpressionWriter &addSymbolDefaultText(SExpressionWriter &writer, int &index,
                                                   const QString &symbolName, const QString &layer,
                                                   const QString &text, double y);
};

} // namespace Corvane
