#pragma once

#include "utils/SvgPathTokenizer.h"

#include <QList>
#include <QPointF>
#include <QString>
#include <QStringList>

namespace Corvane {

// SVG path data (M, L, H, V, C, S, Q, T, A, Z and their relative forms) to a polyline.
// Works in the units and axes of its input; keeps no state; safe on any thread.

// Every point of the path in order, curves sampled with 16 steps and arcs with 32. Empty for
// empty input, for a token that is neither a command nor a number, and when any coordinate of
// the result is not finite. Faults inside single commands are logged and the command skipped.
QList<QPointF> parseSvgPath(const QString &pathData);

// The points of parseSvgPath, one list per subpath (each move command starts one), so that
// separate strokes are not joined. A Z closes its own subpath.
QList<QList<QPointF>> parseSvgSubpaths(const QString &pathData);

// Qt's fuzzy point comparison.
bool svgPointsEqual(const QPointF &a, const QPointF &b);

// count + 1 points of the cubic Bezier curve p0, p1, p2, p3; none for a negative count.
QList<QPointF> sampleCubicBezier(const QPointF &p0, const QPointF &p1, const QPointF &p2,
                                 const QPointF &p3, int count);

// Points of an SVG arc: the start alone when start equals end, start and end when a radius is
// 0 or less, otherwise 33 points from start to end.
QList<QPointF> sampleSvgArc(const QPointF &start, double radiusX, double radiusY,
                            double rotationDegrees, bool largeArc, bool sweep, const QPointF &end);

// Centre form of an SVG arc from its end points (the endpoint-to-centre conversion of the SVG
// implementation notes), for radii greater than 0. The radii are enlarged when they are too
// small for the chord; startAngle is as atan2 gives it (-pi to pi) and sweepAngle is signed,
// both in radians. denominator is the rx²y1² + ry²x1² of the conversion, 0 when start and end
// coincide.
struct SvgArcEndpointGeometry
{
    QPointF center;
    double radiusX = 0.0;
    double radiusY = 0.0;
    double startAngle = 0.0;
    double sweepAngle = 0.0;
    double denominator = 0.0;
};
SvgArcEndpointGeometry svgArcEndpointGeometry(const QPointF &start, double radiusX, double radiusY,
                                              double rotationDegrees, bool largeArc, bool sweep,
                                              const QPointF &end);

// 33 points of an elliptical arc from the start angle over the sweep, in steps of a 32nd.
QList<QPointF> sampleEllipticalArc(double centerX, double centerY, double radiusX, double radiusY,
                                   double startAngleDegrees, double sweepAngleDegrees,
                                   double rotationDegrees);

} // namespace Corvane
