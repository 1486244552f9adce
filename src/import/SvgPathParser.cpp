/*
 * Turns SVG path data into lists of points, flattening curves and arcs into short straight
 * segments. A path is split into tokens and checked as a whole. One builder then walks the tokens,
 * handing each command letter to a handler that appends points and returns the index where the
 * walk resumes. The handlers share the point list, the current position, the previous command and
 * the last control points, so commands must be processed in path order. The free functions at the
 * end do the geometry for Bezier curves and elliptical arcs and keep no state between calls.
 */
#include "import/SvgPathParser.h"

#include "utils/SvgPathTokenizer.h"
#include "utils/TextUtils.h"

#include <QtDebug>
#include <QtMath>

#include <algorithm>
#include <cmath>
#include <limits>

namespace Corvane {

namespace {

// Number of intervals per Bezier curve, so 17 samples are computed. The first one equals the
// curve's start and is normally dropped by appendDistinct, which leaves up to 16 new points.
constexpr int curveSteps = 16;

// Finite input numbers can still overflow to infinity when relative offsets are added or a curve
// is evaluated, so the finished points are tested and not only the tokens.
bool pathFinite(const QList<QPointF> &points)
{
    for (const QPointF &point : points) {
        if (!std::isfinite(point.x()) || !std::isfinite(point.y()))
            return false;
    }
    return true;
}

// The tokens of a path with the value of each number token (NaN for the others), read once.
struct PathTokens
{
    // The views do not own their characters, so the path string must stay alive and unchanged
    // while they are in use.
    QList<QStringView> tokens;
    // Runs parallel to tokens: values[i] belongs to tokens[i], and both lists have the same
    // length.
    QList<double> values;
};

// The walk of parseSvgPath; one object per call.
class PolylineBuilder
{
public:
    // Keeps references into path, not copies, so the PathTokens must outlive the builder. A
    // temporary is enough when run() or subpaths() is called in the same full expression.
    explicit PolylineBuilder(const PathTokens &path)
        : m_tokens(path.tokens)
        , m_values(path.values)
    {}

    // Appends to the members without resetting them, so it may run only once per object.
    QList<QPointF> run()
    {
        qsizetype i = 0;
        // A handler may return an index past the end when it skips a fixed number of operands; the
        // size test then simply ends the walk.
        while (i < m_tokens.size()) {
            const QStringView token = m_tokens.at(i);
            // Numbers that no handler consumed, such as those following Z, are stepped over until
            // the next letter.
            if (token.isEmpty() || !token.at(0).isLetter()) {
                ++i;
                continue;
            }
            const QChar letter = token.at(0);
            const QChar command = letter.toUpper();
            const bool relative = letter.isLower();
            switch (command.unicode()) {
            case u'M':
            case u'L':
                i = lineTo(i, relative, command);
                break;
            case u'H':
            case u'V':
                i = axisLineTo(i, relative, command);
                break;
            case u'C':
                i = cubic(i, relative);
                break;
            case u'S':
                i = smoothCubic(i, relative);
                break;
            case u'Q':
                i = quadratic(i, relative);
                break;
            case u'T':
                i = smoothQuadratic(i, relative);
                break;
            case u'A':
                i = arc(i, relative);
                break;
            case u'Z':
                // Closing appends the first point of the current subpath again and moves the
                // current position there, so a relative command after Z is measured from that
                // point. With no points yet there is nothing to close.
                if (!m_points.isEmpty()) {
                    const QPointF start = m_points.at(subpathStart());
                    m_points.append(start);
                    m_current = start;
                }
                m_previous = u'Z';
                ++i;
                break;
            default:
                qWarning() << "SVG: Unknown cmd:" << command;
                ++i;
                break;
            }
        }
        // A single non-finite coordinate discards the whole result, because callers get either a
        // fully usable polyline or an empty one.
        return pathFinite(m_points) ? m_points : QList<QPointF>();
    }

    // The points of run() cut where a move command starts a new subpath.
    QList<QList<QPointF>> subpaths()
    {
        // run() must come first, since it fills m_subpathStarts. For "M 0 0 L 10 0 M 20 0 L 30 0"
        // the starts are 0 and 2 among four points, giving the ranges 0 to 2 and 2 to 4, each end
        // exclusive.
        const QList<QPointF> points = run();
        QList<QList<QPointF>> pieces;
        for (qsizetype k = 0; k < m_subpathStarts.size(); ++k) {
            const qsizetype begin = m_subpathStarts.at(k);
            const qsizetype end =
                k + 1 < m_subpathStarts.size() ? m_subpathStarts.at(k + 1) : points.size();
            if (end > begin)
                pieces.append(points.mid(begin, end - begin));
        }
        // A path that draws without a complete move command, such as "L 5 5", has no recorded
        // start; its points form one piece.
        if (m_subpathStarts.isEmpty() && !points.isEmpty())
            pieces.append(points);
        return pieces;
    }

private:
    qsizetype subpathStart() const
    {
        return m_subpathStarts.isEmpty() ? 0 : m_subpathStarts.last();
    }

    qsizetype remainingAfter(qsizetype letter) const { return m_tokens.size() - letter - 1; }

    bool number(qsizetype index, double &value) const
    {
        // Fails both past the end and on a command letter, whose value is NaN. This is what stops
        // the operand loops at the next command without a separate letter test.
        if (index >= m_values.size() || std::isnan(m_values.at(index)))
            return false;
        value = m_values.at(index);
        return true;
    }

    // Reads count numbers starting after the letter; false when one is not a number.
    bool numbers(qsizetype letter, int count, double *values) const
    {
        // On failure the leading entries of values may already be overwritten, so callers use the
        // array only after a true result.
        for (int k = 0; k < count; ++k) {
            if (!number(letter + 1 + k, values[k]))
                return false;
        }
        return true;
    }

    void appendDistinct(const QList<QPointF> &points)
    {
        // Sampled curves begin at the point already last in the list, and this removes that
        // repeat. Points with NaN or infinite coordinates never compare equal, so they are kept
        // and the final finite check still sees them.
        for (const QPointF &point : points) {
            if (m_points.isEmpty() || !svgPointsEqual(point, m_points.last()))
                m_points.append(point);
        }
    }

    qsizetype lineTo(qsizetype letter, bool relative, QChar command)
    {
        qsizetype j = letter + 1;
        double x = 0.0;
        double y = 0.0;
        // A start is recorded only when a full pair follows, so a bare M opens no subpath. The
        // values read here are scratch; the loop below reads the same pair again.
        if (command == u'M' && number(j, x) && number(j + 1, y)) {
            // Two move commands in a row leave an empty subpath behind; it is not kept.
            if (!m_subpathStarts.isEmpty() && m_subpathStarts.last() == m_points.size())
                m_subpathStarts.removeLast();
            m_subpathStarts.append(m_points.size());
        }
        // Each further pair adds another point to the same subpath: "M 0 0 10 0 10 10" gives three
        // points and one start. Relative pairs build on the point just added, not on the position
        // before the command.
        while (number(j, x)) {
            if (!number(j + 1, y)) {
                ++j; // an incomplete pair: its first number is dropped
                break;
            }
            QPointF point(x, y);
            if (relative)
                point += m_current;
            m_points.append(point);
            m_current = point;
            j += 2;
        }
        m_previous = command;
        return j;
    }

    qsizetype axisLineTo(qsizetype letter, bool relative, QChar command)
    {
        qsizetype j = letter + 1;
        double value = 0.0;
        // Takes any number of values, each giving one point, with the other coordinate kept from
        // m_current. From x = 2, "h 5 8" gives x = 7 and then x = 15.
        while (number(j, value)) {
            if (command == u'H') {
                const double x = relative ? m_current.x() + value : value;
                m_points.append(QPointF(x, m_current.y()));
                m_current.setX(x);
            } else {
                const double y = relative ? m_current.y() + value : value;
                m_points.append(QPointF(m_current.x(), y));
                m_current.setY(y);
            }
            ++j;
        }
        m_previous = command;
        return j;
    }

    qsizetype cubic(qsizetype letter, bool relative)
    {
        if (m_points.isEmpty()) {
            qWarning() << "Bezier without origin point";
            return letter + 7;
        }
        // Counts all tokens left in the path, not only this command's operands; a letter among the
        // six is caught by numbers() below. Returning letter + 1 lets the walk resume right after
        // the command letter.
        if (remainingAfter(letter) < 6) {
            qWarning() << "Bezier param length error";
            return letter + 1;
        }
        double v[6];
        if (!numbers(letter, 6, v)) {
            qWarning() << "Bezier param parse error";
            return letter + 7;
        }
        const QPointF last = m_points.last();
        QPointF c1(v[0], v[1]), c2(v[2], v[3]), end(v[4], v[5]);
        // All three points are offset from the curve's start, not from one another.
        if (relative) {
            c1 += last;
            c2 += last;
            end += last;
        }
        appendDistinct(sampleCubicBezier(last, c1, c2, end, curveSteps));
        // Stored in absolute coordinates after the relative offset, because a following S reflects
        // it directly.
        m_lastCubicControl = c2;
        m_current = end;
        m_previous = u'C';
        return letter + 7;
    }

    qsizetype smoothCubic(qsizetype letter, bool relative)
    {
        if (m_points.isEmpty() || remainingAfter(letter) < 4) {
            qWarning() << "Smooth cubic bezier param length error";
            return letter + 1;
        }
        double v[4];
        if (!numbers(letter, 4, v))
            return letter + 5;
        // The first control point is the previous second control point mirrored through the
        // current end, which keeps the tangent continuous. With last (10, 0) and previous control
        // (8, 4) it is (12, -4). After any other command it coincides with last.
        const QPointF last = m_points.last();
        const QPointF c1 =
            (m_previous == u'C' || m_previous == u'S') ? 2.0 * last - m_lastCubicControl : last;
        QPointF c2(v[0], v[1]), end(v[2], v[3]);
        if (relative) {
            c2 += last;
            end += last;
        }
        appendDistinct(sampleCubicBezier(last, c1, c2, end, curveSteps));
        m_lastCubicControl = c2;
        m_current = end;
        m_previous = u'S';
        return letter + 5;
    }

    void appendQuadratic(const QPointF &start, const QPointF &control, const QPointF &end)
    {
        // A quadratic curve is exactly a cubic whose control points lie two thirds of the way from
        // each end to the quadratic control. For start (0, 0), control (3, 6) and end (6, 0) they
        // are (2, 4) and (4, 4).
        appendDistinct(sampleCubicBezier(start, start + 2.0 * (control - start) / 3.0,
                                         end + 2.0 * (control - end) / 3.0, end, curveSteps));
    }

    qsizetype quadratic(qsizetype letter, bool relative)
    {
        if (m_points.isEmpty() || remainingAfter(letter) < 4) {
            qWarning() << "Quadratic bezier param length error";
            return letter + 1;
        }
        double v[4];
        if (!numbers(letter, 4, v)) {
            qWarning() << "Quadratic bezier param parse error";
            return letter + 5;
        }
        const QPointF last = m_points.last();
        QPointF control(v[0], v[1]), end(v[2], v[3]);
        if (relative) {
            control += last;
            end += last;
        }
        appendQuadratic(last, control, end);
        // The original quadratic control is kept, not the derived cubic ones, since T mirrors the
        // quadratic control.
        m_lastQuadraticControl = control;
        m_current = end;
        m_previous = u'Q';
        return letter + 5;
    }

    qsizetype smoothQuadratic(qsizetype letter, bool relative)
    {
        if (m_points.isEmpty() || remainingAfter(letter) < 2) {
            qWarning() << "Smooth quadratic bezier param length error";
            return letter + 1;
        }
        double v[2];
        if (!numbers(letter, 2, v))
            return letter + 3;
        const QPointF last = m_points.last();
        const QPointF control =
            (m_previous == u'Q' || m_previous == u'T') ? 2.0 * last - m_lastQuadraticControl : last;
        QPointF end(v[0], v[1]);
        if (relative)
            end += last;
        appendQuadratic(last, control, end);
        // The mirrored control is saved in turn, so a chain of T commands keeps reflecting from
        // one to the next.
        m_lastQuadraticControl = control;
        m_current = end;
        m_previous = u'T';
        return letter + 3;
    }

    qsizetype arc(qsizetype letter, bool relative)
    {
        if (m_points.isEmpty()) {
            qWarning() << "Arc without origin point";
            return letter + 1;
        }
        // Must precede the flag reads below: m_tokens.at() needs a valid index, while number()
        // checks its own.
        if (remainingAfter(letter) < 7) {
            qWarning() << "Arc param length error";
            return letter + 1;
        }
        double radiusX = 0.0, radiusY = 0.0, rotation = 0.0, x = 0.0, y = 0.0;
        bool largeOk = false, sweepOk = false;
        // The flags are parsed from the token text as whole decimal integers, so "1.0" is rejected
        // although it is a number. Any nonzero integer counts as set.
        const int large = m_tokens.at(letter + 4).toInt(&largeOk, 10);
        const int sweep = m_tokens.at(letter + 5).toInt(&sweepOk, 10);
        if (!number(letter + 1, radiusX) || !number(letter + 2, radiusY) ||
            !number(letter + 3, rotation) || !largeOk || !sweepOk || !number(letter + 6, x) ||
            !number(letter + 7, y)) {
            qWarning() << "Arc param parse error";
            return letter + 8;
        }
        const QPointF last = m_points.last();
        QPointF end(x, y);
        if (relative)
            end += last;
        appendDistinct(sampleSvgArc(last, radiusX, radiusY, rotation, large != 0, sweep != 0, end));
        // The last sampled point comes from sines and cosines and may differ from end by rounding;
        // the current position takes the exact value.
        m_current = end;
        m_previous = u'A';
        return letter + 8;
    }

    const QList<QStringView> &m_tokens;
    const QList<double> &m_values;
    QList<QPointF> m_points;
    // Ascending; the last entry is also the point that Z returns to.
    QList<qsizetype> m_subpathStarts; // index in m_points of each subpath's first point
    // Origin for relative line commands. It starts at (0, 0), so a leading "m 5 5" acts like "M 5
    // 5".
    QPointF m_current;
    // Always the upper-case letter, so S and T need not tell relative from absolute commands.
    QChar m_previous;
    QPointF m_lastCubicControl;
    QPointF m_lastQuadraticControl;
};

} // namespace

bool svgPointsEqual(const QPointF &a, const QPointF &b)
{
    // The tolerance is relative to the smaller magnitude: 1000 and 1000 + 5e-10 match, since 500
    // <= 1000. Against zero that tolerance would shrink to nothing, so an absolute limit of 1e-12
    // applies there instead.
    const auto equal = [](double p, double q) {
        if (p == 0.0 || q == 0.0)
            return std::abs(p - q) <= 1e-12;
        return std::abs(p - q) * 1e12 <= std::min(std::abs(p), std::abs(q));
    };
    return equal(a.x(), b.x()) && equal(a.y(), b.y());
}

namespace {

// The tokens of the path and their numbers, or none when one is neither a command nor a
// number. A token that starts with a letter is never a number.
PathTokens checkedTokens(const QString &pathData)
{
    if (pathData.isEmpty())
        return {};
    PathTokens path{svgPathTokenViews(pathData), {}};
    path.values.reserve(path.tokens.size());
    for (const QStringView token : std::as_const(path.tokens)) {
        double value = std::numeric_limits<double>::quiet_NaN();
        // One malformed token rejects the whole path, so the builder then sees no tokens and
        // returns no points. Letters keep NaN, the marker that number() relies on.
        if (!token.isEmpty() && !token.at(0).isLetter() && !isSvgNumber(token, &value))
            return {};
        path.values.append(value);
    }
    return path;
}

} // namespace

QList<QPointF> parseSvgPath(const QString &pathData)
{
    return PolylineBuilder(checkedTokens(pathData)).run();
}

QList<QList<QPointF>> parseSvgSubpaths(const QString &pathData)
{
    return PolylineBuilder(checkedTokens(pathData)).subpaths();
}

// Evaluates the cubic at count + 1 evenly spaced parameters, both ends included. A negative count
// gives no points, and zero gives just p0.
QList<QPointF> sampleCubicBezier(const QPointF &p0, const QPointF &p1, const QPointF &p2,
                                 const QPointF &p3, int count)
{
    QList<QPointF> points;
    if (count < 0)
        return points;
    points.reserve(count + 1);
    for (int i = 0; i <= count; ++i) {
        // The zero case avoids 0 / 0. At i = 8 of 16, t is 0.5 and the four points weigh 1/8, 3/8,
        // 3/8 and 1/8.
        const double t = count == 0 ? 0.0 : double(i) / double(count);
        const double u = 1.0 - t;
        points.append(u * u * u * p0 + 3.0 * u * u * t * p1 + 3.0 * u * t * t * p2 +
                      t * t * t * p3);
    }
    return points;
}

// Converts the endpoint form of an SVG arc to centre, radii and angles in radians. The radii must
// be nonzero and the ends distinct, or the divisions below have zero divisors; sampleSvgArc checks
// both before calling.
SvgArcEndpointGeometry svgArcEndpointGeometry(const QPointF &start, double radiusX, double radiusY,
                                              double rotationDegrees, bool largeArc, bool sweep,
                                              const QPointF &end)
{
    SvgArcEndpointGeometry arc;
    const double phi = qDegreesToRadians(rotationDegrees);
    const double cosPhi = std::cos(phi);
    const double sinPhi = std::sin(phi);
    double rx = radiusX;
    double ry = radiusY;

    const double dx = (start.x() - end.x()) / 2.0;
    const double dy = (start.y() - end.y()) / 2.0;
    // Half the chord, rotated into the ellipse's own axes so that the rest can treat the ellipse
    // as unrotated.
    const double x1 = cosPhi * dx + sinPhi * dy;
    const double y1 = -sinPhi * dx + cosPhi * dy;

    // Above 1 the ellipse is too small to reach both ends, and both radii grow by the same factor.
    // For ends (0, 0) and (10, 0) with radii 3, lambda is 25/9, the scale 5/3 and the radii become
    // 5.
    const double lambda = (x1 * x1) / (rx * rx) + (y1 * y1) / (ry * ry);
    if (lambda > 1.0) {
        const double scale = std::sqrt(lambda);
        rx *= scale;
        ry *= scale;
    }

    const double denominator = rx * rx * y1 * y1 + ry * ry * x1 * x1;
    double radicand = (rx * rx * ry * ry - rx * rx * y1 * y1 - ry * ry * x1 * x1) / denominator;
    // After scaling, the exact value is zero, but rounding can push it slightly below, and the
    // square root would then be NaN.
    if (radicand < 0.0)
        radicand = 0.0;
    // Two centres fit the same ends and radii; the flags choose by sign. From (5, 0) to (0, 5)
    // with radii 5 and sweep set, s is 1 and the centre (0, 0) for the small arc, while for the
    // large arc s is -1 and the centre (5, 5).
    double s = std::sqrt(radicand);
    if (largeArc == sweep)
        s = -s;

    const double cx1 = s * rx * y1 / ry;
    const double cy1 = -s * ry * x1 / rx;
    arc.center = QPointF(cosPhi * cx1 - sinPhi * cy1 + (start.x() + end.x()) / 2.0,
                         sinPhi * cx1 + cosPhi * cy1 + (start.y() + end.y()) / 2.0);

    const double ux = (x1 - cx1) / rx;
    const double uy = (y1 - cy1) / ry;
    const double vx = (-x1 - cx1) / rx;
    const double vy = (-y1 - cy1) / ry;
    // atan2 gives the shorter signed turn, so a full turn is added or removed when its sign
    // disagrees with the sweep flag. In the large-arc case above, -90 degrees becomes 270.
    double sweepAngle = std::atan2(ux * vy - uy * vx, ux * vx + uy * vy);
    if (sweep && sweepAngle < 0.0)
        sweepAngle += 2.0 * M_PI;
    else if (!sweep && sweepAngle > 0.0)
        sweepAngle -= 2.0 * M_PI;

    arc.radiusX = rx;
    arc.radiusY = ry;
    arc.startAngle = std::atan2(uy, ux);
    arc.sweepAngle = sweepAngle;
    arc.denominator = denominator;
    return arc;
}

QList<QPointF> sampleSvgArc(const QPointF &start, double radiusX, double radiusY,
                            double rotationDegrees, bool largeArc, bool sweep, const QPointF &end)
{
    // Coinciding ends would make the centre computation divide by zero. The single point returned
    // is dropped again by appendDistinct when called from the path walk.
    if (svgPointsEqual(start, end))
        return {start};
    // Without positive radii the arc becomes a straight segment, which also keeps zero divisors
    // out of the geometry below.
    if (radiusX <= 0.0 || radiusY <= 0.0)
        return {start, end};

    const SvgArcEndpointGeometry arc =
        svgArcEndpointGeometry(start, radiusX, radiusY, rotationDegrees, largeArc, sweep, end);
    double startAngle = arc.startAngle;
    if (startAngle < 0.0)
        startAngle += 2.0 * M_PI;
    // Adding a full turn to a tiny negative angle can round to exactly 2 * pi; this brings it back
    // to zero, so the start stays below a full turn.
    if (startAngle >= 2.0 * M_PI)
        startAngle -= 2.0 * M_PI;
    return sampleEllipticalArc(arc.center.x(), arc.center.y(), arc.radiusX, arc.radiusY,
                               qRadiansToDegrees(startAngle), qRadiansToDegrees(arc.sweepAngle),
                               rotationDegrees);
}

QList<QPointF> sampleEllipticalArc(double centerX, double centerY, double radiusX, double radiusY,
                                   double startAngleDegrees, double sweepAngleDegrees,
                                   double rotationDegrees)
{
    const double psi = qDegreesToRadians(rotationDegrees);
    const double cosPsi = std::cos(psi);
    const double sinPsi = std::sin(psi);
    QList<QPointF> points;
    points.reserve(33);
    // The factor 0.03125 is 1/32, so the 33 points include both ends and a sweep of 90 degrees
    // advances 2.8125 degrees per step. A negative sweep walks the other way.
    for (int i = 0; i <= 32; ++i) {
        const double a = qDegreesToRadians(startAngleDegrees + sweepAngleDegrees * 0.03125 * i);
        const double cosA = std::cos(a);
        const double sinA = std::sin(a);
        // The point is taken on the unrotated ellipse, turned by psi and then shifted to the
        // centre; shifting first would rotate the centre as well.
        points.append(QPointF(centerX + cosPsi * radiusX * cosA - sinPsi * radiusY * sinA,
                              centerY + sinPsi * radiusX * cosA + cosPsi * radiusY * sinA));
    }
    return points;
}

} // namespace Corvane
