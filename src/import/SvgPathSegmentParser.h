#pragma once

#include <QList>
#include <QPointF>
#include <QString>
#include <QStringList>

namespace Corvane {

// SVG path data to typed drawing segments: lines, quadratic and cubic Bezier curves, circular
// arcs given by three points, and elliptical arcs whose axes are the drawing axes. Elliptical
// arcs with turned axes become cubic pieces of at most 90 degrees. A move starts a new subpath
// without a connecting segment, Z closes to the start of the current subpath, and segments of
// zero length are not made. Coordinates stay in the input's units and axes (y down for
// EasyEDA); angles are degrees in the same axes.

enum class SvgSegmentType : int {
    Line = 0,
    Quadratic = 1,
    Cubic = 2,
    ThreePointArc = 3,
    EllipticalArc = 4,
};

// One segment; every field its type does not use is 0.
struct SvgPathSegment
{
    int type = int(SvgSegmentType::Line); // an SvgSegmentType value
    QPointF start;
    QPointF control1;     // Quadratic: the control point; Cubic: the first control point
    QPointF control2;     // Cubic: the second control point
    QPointF throughPoint; // ThreePointArc: the point at the middle of the sweep
    QPointF center;       // EllipticalArc
    double radiusX = 0.0; // EllipticalArc, after enlarging radii too small for the chord
    double radiusY = 0.0;
    double startAngle = 0.0; // EllipticalArc, degrees, -180 to 180
    double endAngle = 0.0;   // startAngle plus the signed sweep, degrees
    QPointF end;
};

// The centre form of an arc: centre, radii and angles in radians.
struct SvgArcCenter
{
    bool valid = false;
    double centerX = 0.0;
    double centerY = 0.0;
    double radiusX = 0.0;
    double radiusY = 0.0;
    double startAngle = 0.0;
    double sweepAngle = 0.0;
};

// The segments of the path data; empty for empty input and when any number of the result is
// not finite. Faults inside single commands are logged and the command skipped.
QList<SvgPathSegment> parseSvgPathSegments(const QString &pathData);

// Reads count numbers from tokens at index into values. False when too few tokens are left
// (index unchanged) or one is not a number (index already past it).
bool readSvgNumbers(const QStringList &tokens, int &index, int count, QList<double> &values);

// Centre form of an SVG arc; not valid for a zero radius, equal end points or a degenerate
// chord.
SvgArcCenter arcEndpointToCenter(const QPointF &start, double radiusX, double radiusY,
                                 double rotationDegrees, bool largeArc, bool sweep,
                                 const QPointF &end);

// Cubic pieces of at most 90 degrees approximating the arc.
QList<SvgPathSegment> arcToCubicSegments(const SvgArcCenter &arc, double rotationDegrees);

} // namespace Corvane
