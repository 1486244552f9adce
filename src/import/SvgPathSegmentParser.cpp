/*
 * Turns path text into typed drawing segments in two stages: the text is split into tokens, then a
 * builder walks them with one index and keeps the current point, the subpath start and the last
 * control points between commands. Each command handler receives the index after its letter and
 * returns the index of the first token it did not use, so the order of tokens is the order of
 * segments. Straight pieces go through one helper that drops steps of no length, while curves are
 * appended directly. Arcs take one of several forms depending on their radii and rotation, with
 * plain lines as the fallback. A final check throws away the whole result if one number in it is
 * not finite.
 */
#include "import/SvgPathSegmentParser.h"

#include "import/SvgPathParser.h"

#include <QtDebug>
#include <QtMath>

#include <cmath>

namespace Corvane {

namespace {

// Tests every numeric field whatever the segment type; this works because fields a type does not
// use stay 0 and so pass.
bool segmentFinite(const SvgPathSegment &segment)
{
    const double numbers[] = {
        segment.start.x(),        segment.start.y(),        segment.control1.x(),
        segment.control1.y(),     segment.control2.x(),     segment.control2.y(),
        segment.throughPoint.x(), segment.throughPoint.y(), segment.center.x(),
        segment.center.y(),       segment.radiusX,          segment.radiusY,
        segment.startAngle,       segment.endAngle,         segment.end.x(),
        segment.end.y()};
    for (const double value : numbers) {
        if (!std::isfinite(value))
            return false;
    }
    return true;
}

// The walk of parseSvgPathSegments; one object per call.
class SegmentBuilder
{
public:
    explicit SegmentBuilder(const QStringList &tokens)
        : m_tokens(tokens)
    {}

    QList<SvgPathSegment> run()
    {
        int i = 0;
        while (i < m_tokens.size()) {
            const QString &token = m_tokens.at(i);
            // Numbers that a handler left over are skipped here. In "L 1 2 3" the pair 1, 2 makes
            // the line and the single 3 ends up in this branch. The empty test must come first
            // because at(0) needs a character.
            if (token.isEmpty() || token.at(0).isDigit() || token.at(0) == u'.' ||
                token.at(0) == u'+' || token.at(0) == u'-') {
                ++i;
                continue;
            }
            const QChar letter = token.at(0);
            const QChar command = letter.toUpper();
            const bool relative = letter.isLower();
            switch (command.unicode()) {
            // Handlers start at i + 1 and never return less than they were given, so each pass
            // moves forward and the loop ends.
            case u'M':
                i = move(i + 1, relative);
                break;
            case u'L':
                i = line(i + 1, relative);
                break;
            case u'H':
            case u'V':
                i = axisLine(i + 1, relative, command);
                break;
            case u'Z':
                // After closing, the current point is back at the subpath start, so a relative
                // command that follows Z is measured from there.
                if (m_hasCurrent)
                    lineTo(m_subpathStart);
                m_previous = u'Z';
                ++i;
                break;
            case u'A':
            case u'C':
            case u'Q':
            case u'S':
            case u'T':
                i = groups(i + 1, relative, command);
                break;
            default:
                qWarning() << "SVG: Unknown segment command:" << command;
                ++i;
                break;
            }
        }
        // Checked once at the end, since a coordinate that overflows also spoils the relative
        // commands after it; the caller gets nothing rather than part of a drawing.
        for (const SvgPathSegment &segment : m_segments) {
            if (!segmentFinite(segment))
                return {};
        }
        return m_segments;
    }

private:
    // The bounds test comes first so that at() is not reached past the end; this lets callers ask
    // for j + 1 without checking. A negative index is not tested.
    bool number(int index, double &value) const
    {
        return index < m_tokens.size() && isSvgNumber(m_tokens.at(index), &value);
    }

    void lineTo(const QPointF &target)
    {
        if (m_hasCurrent) {
            // A target equal to the current point makes no segment and leaves m_current as it was,
            // so the next segment starts exactly where the last one ended.
            if (svgPointsEqual(target, m_current))
                return;
            SvgPathSegment segment;
            segment.type = int(SvgSegmentType::Line);
            segment.start = m_current;
            segment.end = target;
            m_segments.append(segment);
        }
        m_current = target;
    }

    int move(int j, bool relative)
    {
        bool first = true;
        double x = 0.0;
        double y = 0.0;
        // Both numbers of a pair must be present before j moves, so an incomplete pair is left for
        // run to skip.
        while (number(j, x) && number(j + 1, y)) {
            QPointF point(x, y);
            // With no current point yet, a relative move counts as absolute. For "m 5 5 10 0" the
            // first point is (5, 5) and the second pair, now relative to it, gives a line to (15,
            // 5).
            if (relative && m_hasCurrent)
                point += m_current;
            // Only the first pair moves the pen and starts the subpath; further pairs after the
            // same letter are lines.
            if (first) {
                m_current = point;
                m_subpathStart = point;
                m_hasCurrent = true;
                first = false;
            } else {
                lineTo(point);
            }
            j += 2;
        }
        m_previous = u'M';
        return j;
    }

    int line(int j, bool relative)
    {
        double x = 0.0;
        double y = 0.0;
        while (number(j, x) && number(j + 1, y)) {
            QPointF point(x, y);
            // m_current changes with each pair, so "l 5 0 5 0" from the origin reaches (5, 0) and
            // then (10, 0).
            if (relative)
                point += m_current;
            lineTo(point);
            j += 2;
        }
        m_previous = u'L';
        return j;
    }

    int axisLine(int j, bool relative, QChar command)
    {
        double value = 0.0;
        // Each value is a line of its own along one axis; the other coordinate is taken from the
        // current point.
        while (number(j, value)) {
            if (command == u'H')
                lineTo(QPointF(relative ? m_current.x() + value : value, m_current.y()));
            else
                lineTo(QPointF(m_current.x(), relative ? m_current.y() + value : value));
            ++j;
        }
        // Recording a command that is not a curve stops a later S or T from reflecting an old
        // control point.
        m_previous = command;
        return j;
    }

    // Reads whole parameter groups until the next token is not a number. The group size must cover
    // the highest index addGroup reads, v[6] for an arc, and must be above 0 or j would not
    // advance.
    int groups(int j, bool relative, QChar command)
    {
        const int count = svgCommandGroupSize(command);
        QList<double> values;
        double probe = 0.0;
        // probe only tells whether another group begins; readSvgNumbers reads that same token
        // again and moves j.
        while (number(j, probe)) {
            if (!readSvgNumbers(m_tokens, j, count, values)) {
                qWarning() << "SVG: Invalid segment parameters for command:" << command;
                return j;
            }
            // The group has already been consumed here, so continuing drops it and goes on to the
            // next one.
            if (!m_hasCurrent) {
                qWarning() << "SVG: Segment command without origin point:" << command;
                continue;
            }
            addGroup(command, relative, values);
            // Set after addGroup, which needs the command before this group. From the second group
            // of one S or T onwards it sees its own letter and reflects again.
            m_previous = command;
        }
        return j;
    }

    void addGroup(QChar command, bool relative, const QList<double> &v)
    {
        const QPointF p = m_current;
        // All points of a group are relative to the point where the group starts, not to each
        // other.
        const QPointF offset = relative ? p : QPointF();
        SvgPathSegment segment;
        switch (command.unicode()) {
        case u'C': {
            segment.type = int(SvgSegmentType::Cubic);
            segment.start = p;
            segment.control1 = QPointF(v[0], v[1]) + offset;
            segment.control2 = QPointF(v[2], v[3]) + offset;
            segment.end = QPointF(v[4], v[5]) + offset;
            m_lastCubicControl = segment.control2;
            break;
        }
        case u'S': {
            segment.type = int(SvgSegmentType::Cubic);
            segment.start = p;
            // Mirrors the last control point through the current point for a smooth join: at (10,
            // 0) with the last control at (8, 4) the result is (12, -4). After any other command
            // the control point is the current point itself.
            segment.control1 =
                (m_previous == u'C' || m_previous == u'S') ? 2.0 * p - m_lastCubicControl : p;
            segment.control2 = QPointF(v[0], v[1]) + offset;
            segment.end = QPointF(v[2], v[3]) + offset;
            m_lastCubicControl = segment.control2;
            break;
        }
        case u'Q': {
            segment.type = int(SvgSegmentType::Quadratic);
            segment.start = p;
            segment.control1 = QPointF(v[0], v[1]) + offset;
            segment.end = QPointF(v[2], v[3]) + offset;
            m_lastQuadraticControl = segment.control1;
            break;
        }
        case u'T': {
            segment.type = int(SvgSegmentType::Quadratic);
            segment.start = p;
            segment.control1 =
                (m_previous == u'Q' || m_previous == u'T') ? 2.0 * p - m_lastQuadraticControl : p;
            segment.end = QPointF(v[0], v[1]) + offset;
            // The computed control point is stored so that a chain of T keeps alternating: Q with
            // control (5, 5) ending at (10, 0), then T to (20, 0), gives (15, -5), and a T to (30,
            // 0) gives (25, 5).
            m_lastQuadraticControl = segment.control1;
            break;
        }
        default:
            // Only A gets here. addArc appends its own segments and moves the current point, so
            // the shared code below must not run.
            addArc(v[0], v[1], v[2], v[3] != 0.0, v[4] != 0.0, QPointF(v[5], v[6]) + offset);
            return;
        }
        m_segments.append(segment);
        m_current = segment.end;
    }

    // The first sample is the current point, which lineTo drops, so start and end alone give one
    // line and a lone start gives none.
    void linesThrough(const QList<QPointF> &samples)
    {
        for (const QPointF &sample : samples)
            lineTo(sample);
    }

    void addArc(double rx, double ry, double rotation, bool largeArc, bool sweep,
                const QPointF &end)
    {
        const QPointF p = m_current;
        const QList<QPointF> samples = sampleSvgArc(p, rx, ry, rotation, largeArc, sweep, end);

        // Equal radii describe a circle, where rotation has no effect on the shape. The comparison
        // is relative, so radii differing only by rounding also count.
        if (rx > 0.0 && qFuzzyCompare(rx, ry)) {
            if (samples.size() < 3 || svgPointsEqual(p, end)) {
                linesThrough(samples);
                return;
            }
            SvgPathSegment segment;
            segment.type = int(SvgSegmentType::ThreePointArc);
            segment.start = p;
            // Of 33 samples this is index 16, half way along the sweep; being on the curve, it
            // carries both the large-arc and the sweep choice.
            segment.throughPoint = samples.at(samples.size() / 2);
            segment.end = end;
            m_segments.append(segment);
            m_current = end;
            return;
        }

        if (rx > 0.0 && ry > 0.0) {
            const SvgArcCenter arc = arcEndpointToCenter(p, rx, ry, rotation, largeArc, sweep, end);
            if (!arc.valid) {
                linesThrough(samples);
                return;
            }
            const double phi = qDegreesToRadians(rotation);
            // True for rotations by multiples of 180 degrees, with room for rounding since the
            // sine of a computed pi is not exactly 0. A rotation of 90 degrees goes to the cubic
            // pieces.
            if (std::abs(std::sin(phi)) <= 1e-12) {
                SvgPathSegment segment;
                segment.type = int(SvgSegmentType::EllipticalArc);
                segment.start = p;
                segment.center = QPointF(arc.centerX, arc.centerY);
                segment.radiusX = arc.radiusX;
                segment.radiusY = arc.radiusY;
                double startAngle = qRadiansToDegrees(arc.startAngle);
                if (std::cos(phi) < 0.0) {
                    // The ellipse's own axes point opposite to the drawing axes: turn the
                    // angles half a turn so that they are measured in the drawing axes.
                    startAngle += 180.0;
                    // Brings the start back into range: 90 becomes 270 and then -90.
                    if (startAngle > 180.0)
                        startAngle -= 360.0;
                }
                segment.startAngle = startAngle;
                // Not wrapped, so the sign and size of the sweep survive: a start of 170 with a
                // sweep of 60 ends at 230.
                segment.endAngle = startAngle + qRadiansToDegrees(arc.sweepAngle);
                segment.end = end;
                m_segments.append(segment);
            } else {
                m_segments.append(arcToCubicSegments(arc, rotation));
            }
            // Takes the end given in the path, not the computed end of the last piece, so rounding
            // does not carry into later commands.
            m_current = end;
            return;
        }

        // Reached when a radius is 0 or less; the samples are then just start and end, which makes
        // a straight line.
        linesThrough(samples);
    }

    // A reference, so the token list must outlive the builder.
    const QStringList &m_tokens;
    QList<SvgPathSegment> m_segments;
    QPointF m_current;
    // Set only by move. Until then lineTo changes the position without making a segment, and curve
    // groups are dropped.
    bool m_hasCurrent = false;
    QPointF m_subpathStart;
    // Null at first, so an S or T with no curve before it does not reflect.
    QChar m_previous;
    QPointF m_lastCubicControl;
    QPointF m_lastQuadraticControl;
};

} // namespace

bool readSvgNumbers(const QStringList &tokens, int &index, int count, QList<double> &values)
{
    // The sum is made in qsizetype so that a large index plus count cannot overflow int. On this
    // return values keeps its old contents; on a later failure it holds the numbers read so far.
    if (index < 0 || count < 0 || tokens.size() < qsizetype(index) + count)
        return false;
    values.clear();
    for (int k = 0; k < count; ++k) {
        const QString &token = tokens.at(index);
        ++index;
        double value = 0.0;
        if (!isSvgNumber(token, &value))
            return false;
        values.append(value);
    }
    return true;
}

SvgArcCenter arcEndpointToCenter(const QPointF &start, double radiusX, double radiusY,
                                 double rotationDegrees, bool largeArc, bool sweep,
                                 const QPointF &end)
{
    SvgArcCenter arc;
    // The geometry function needs radii above 0, so signs are dropped before the zero test.
    const double rx = std::abs(radiusX);
    const double ry = std::abs(radiusY);
    if (rx == 0.0 || ry == 0.0 || svgPointsEqual(start, end))
        return arc;
    const SvgArcEndpointGeometry geometry =
        svgArcEndpointGeometry(start, rx, ry, rotationDegrees, largeArc, sweep, end);
    // Written as a negated comparison so that NaN is rejected too.
    if (!(std::abs(geometry.denominator) > 1e-12))
        return arc;
    arc.valid = true;
    arc.centerX = geometry.center.x();
    arc.centerY = geometry.center.y();
    arc.radiusX = geometry.radiusX;
    arc.radiusY = geometry.radiusY;
    arc.startAngle = geometry.startAngle;
    arc.sweepAngle = geometry.sweepAngle;
    return arc;
}

QList<SvgPathSegment> arcToCubicSegments(const SvgArcCenter &arc, double rotationDegrees)
{
    QList<SvgPathSegment> segments;
    const double phi = qDegreesToRadians(rotationDegrees);
    const double sweep = arc.sweepAngle;
    // NaN would fail both comparisons used for n and reach the cast to int, so it has to be
    // stopped here.
    if (!std::isfinite(sweep) || !std::isfinite(arc.startAngle) || !std::isfinite(phi))
        return segments;
    // A sweep of 200 degrees gives 2.22 quarters, hence 3 pieces of about 66.7 degrees; a sweep of
    // 0 still gives one piece.
    const double quarters = std::ceil(std::abs(sweep) / (M_PI / 2.0));
    // A sweep is at most a full turn, so at most four pieces; the bound guards the cast.
    const int n = quarters < 1.0 ? 1 : (quarters > 4.0 ? 4 : int(quarters));

    const double cosPhi = std::cos(phi);
    const double sinPhi = std::sin(phi);
    // theta is the ellipse's parameter angle: the point is scaled by the radii, turned by phi and
    // then moved to the centre.
    const auto pointAt = [&](double theta) {
        return QPointF(arc.centerX + arc.radiusX * cosPhi * std::cos(theta) -
                           arc.radiusY * sinPhi * std::sin(theta),
                       arc.centerY + arc.radiusX * sinPhi * std::cos(theta) +
                           arc.radiusY * cosPhi * std::sin(theta));
    };
    const auto derivativeAt = [&](double theta) {
        return QPointF(
            -arc.radiusX * cosPhi * std::sin(theta) - arc.radiusY * sinPhi * std::cos(theta),
            -arc.radiusX * sinPhi * std::sin(theta) + arc.radiusY * cosPhi * std::cos(theta));
    };

    QPointF start = pointAt(arc.startAngle);
    for (int i = 0; i < n; ++i) {
        const double thetaA = arc.startAngle + i * sweep / n;
        const double thetaB = arc.startAngle + (i + 1) * sweep / n;
        // Length of the control handles as a factor of the derivative, about 0.5523 for a quarter
        // turn. A negative sweep makes k negative, which turns the handles into the direction of
        // travel.
        const double k = 4.0 / 3.0 * std::tan((thetaB - thetaA) / 4.0);
        SvgPathSegment segment;
        segment.type = int(SvgSegmentType::Cubic);
        segment.start = start;
        segment.control1 = pointAt(thetaA) + k * derivativeAt(thetaA);
        segment.control2 = pointAt(thetaB) - k * derivativeAt(thetaB);
        segment.end = (i == n - 1) ? pointAt(arc.startAngle + sweep) : pointAt(thetaB);
        segments.append(segment);
        // Reusing the end as the next start makes neighbouring pieces meet exactly.
        start = segment.end;
    }
    return segments;
}

QList<SvgPathSegment> parseSvgPathSegments(const QString &pathData)
{
    if (pathData.isEmpty())
        return {};
    // Building and running stay in one expression because the builder only refers to the token
    // list, and a temporary lives until the full expression ends.
    return SegmentBuilder(tokenizeSvgPath(pathData)).run();
}

} // namespace Corvane
