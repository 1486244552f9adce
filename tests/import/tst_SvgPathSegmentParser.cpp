/*
 * Tests the parser that turns an SVG path into typed segments, and the helpers for the arc centre
 * form, the split of arcs into cubics and the reading of numbers. The main table writes each
 * segment list as text through describe() and compares strings, so a row shows a whole result at
 * once. What that text leaves out or rounds away, such as unused fields, joints between pieces and
 * finite values, is checked on the segments themselves. The centre form counts angles in radians,
 * the segments in degrees.
 */
#include "import/SvgPathSegmentParser.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QTest>

#include <cmath>

using namespace Corvane;

namespace {

constexpr int Line = int(SvgSegmentType::Line);
constexpr int Quadratic = int(SvgSegmentType::Quadratic);
constexpr int Cubic = int(SvgSegmentType::Cubic);
constexpr int ThreePointArc = int(SvgSegmentType::ThreePointArc);
constexpr int EllipticalArc = int(SvgSegmentType::EllipticalArc);

bool near(const QPointF &a, const QPointF &b, double tolerance = 1e-9)
{
    return std::abs(a.x() - b.x()) <= tolerance && std::abs(a.y() - b.y()) <= tolerance;
}

// A compact text form of segments, with coordinates rounded to 1e-6, for table comparison.
QString describe(const QList<SvgPathSegment> &segments)
{
    // Rounding hides noise from the trigonometry. A value such as -1e-17 rounds to negative zero,
    // which would print as -0, hence the replacement by 0.0.
    const auto num = [](double v) {
        const double rounded = std::round(v * 1e6) / 1e6;
        return QString::number(rounded == 0.0 ? 0.0 : rounded, 'g', 12);
    };
    const auto pt = [&num](const QPointF &p) {
        return QStringLiteral("%1,%2").arg(num(p.x()), num(p.y()));
    };
    QStringList parts;
    for (const SvgPathSegment &s : segments) {
        switch (s.type) {
        case Line:
            parts << QStringLiteral("L %1 %2").arg(pt(s.start), pt(s.end));
            break;
        case Quadratic:
            parts << QStringLiteral("Q %1 %2 %3").arg(pt(s.start), pt(s.control1), pt(s.end));
            break;
        case Cubic:
            parts << QStringLiteral("C %1 %2 %3 %4")
                         .arg(pt(s.start), pt(s.control1), pt(s.control2), pt(s.end));
            break;
        // T stands for a three-point arc here, not for the path command T, whose result is printed
        // as Q.
        case ThreePointArc:
            parts << QStringLiteral("T %1 %2 %3").arg(pt(s.start), pt(s.throughPoint), pt(s.end));
            break;
        // Elliptical arcs end up here, and so would an unexpected type, which then shows as E in
        // the failed comparison.
        default:
            parts << QStringLiteral("E %1 c%2 r%3,%4 a%5..%6 %7")
                         .arg(pt(s.start), pt(s.center), num(s.radiusX), num(s.radiusY),
                              num(s.startAngle), num(s.endAngle), pt(s.end));
            break;
        }
    }
    return parts.join(QStringLiteral(" | "));
}

} // namespace

class TestSvgPathSegmentParser : public QObject
{
    Q_OBJECT

private slots:
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral(".*"))); }

    void segments_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("warning");
        QTest::addColumn<QString>("segments");

        QTest::addRow("empty") << ""
                               << ""
                               << "";
        QTest::addRow("moves start subpaths") << "M 0 0 L 10 0 M 20 0 L 30 0"
                                              << ""
                                              << "L 0,0 10,0 | L 20,0 30,0";
        QTest::addRow("close") << "M 0 0 L 10 0 L 10 10 Z"
                               << ""
                               << "L 0,0 10,0 | L 10,0 10,10 | L 10,10 0,0";
        QTest::addRow("after Z the subpath start is current")
            << "M 0 0 L 10 0 Z m 5 5 l 1 0"
            << ""
            << "L 0,0 10,0 | L 10,0 0,0 | L 5,5 6,5";
        QTest::addRow("compact syntax")
            << "M4000,3000L4010,3000h-5v5"
            << ""
            << "L 4000,3000 4010,3000 | L 4010,3000 4005,3000 | L 4005,3000 4005,3005";
        // Only this L is lost, without a warning, and the current point stays at (0, 0), where the
        // next line starts. parseSvgPath() returns no points at all for such a number.
        QTest::addRow("malformed number ends the line") << "M 0 0 L 1.5.5 2 L 3 3"
                                                        << ""
                                                        << "L 0,0 3,3";
        QTest::addRow("zero length line") << "M 0 0 L 0 0"
                                          << ""
                                          << "";
        QTest::addRow("zero length close") << "M 0 0 Z"
                                           << ""
                                           << "";
        // The first L does not set a current point either, or the second would draw from (10, 10)
        // to (20, 20). Lines are skipped silently; the curve row below expects a warning.
        QTest::addRow("no origin") << "L 10 10 L 20 20"
                                   << ""
                                   << "";
        QTest::addRow("extra move pairs draw") << "M 0 0 5 0 5 5"
                                               << ""
                                               << "L 0,0 5,0 | L 5,0 5,5";
        QTest::addRow("curve without origin") << "L 10 10 C 1 1 2 2 3 3"
                                              << "SVG: Segment command without origin point: 'C'"
                                              << "";
        QTest::addRow("curve with too few numbers")
            << "M 0 0 C 1 2 3"
            << "SVG: Invalid segment parameters for command: 'C'"
            << "";
        // The first control of S mirrors (10, 10) at the joint (10, 0): 2 * 10 - 10 = 10 and 0 -
        // 10 = -10.
        QTest::addRow("smooth cubic") << "M 0 0 C 0 10 10 10 10 0 S 20 -10 20 0"
                                      << ""
                                      << "C 0,0 0,10 10,10 10,0 | C 10,0 10,-10 20,-10 20,0";
        // With no cubic before it, the first control falls on the current point.
        QTest::addRow("smooth cubic alone reflects nothing") << "M 0 0 S 20 -10 20 0"
                                                             << ""
                                                             << "C 0,0 0,0 20,-10 20,0";
        QTest::addRow("smooth quadratic") << "M 0 0 Q 5 10 10 0 T 20 0"
                                          << ""
                                          << "Q 0,0 5,10 10,0 | Q 10,0 15,-10 20,0";
        QTest::addRow("relative quadratic") << "M 1 1 q 1 2 3 0"
                                            << ""
                                            << "Q 1,1 2,3 4,1";
        // Equal radii give a three-point arc whose through point is halfway along it: centre (5,
        // 0), radius 5, hence (5, -5).
        QTest::addRow("circular arc") << "M 0 0 A 5 5 0 0 1 10 0"
                                      << ""
                                      << "T 0,0 5,-5 10,0";
        // From the centre (0, 5), -90 degrees gives (0, 5 - 5) = (0, 0) and 0 degrees gives (0 +
        // 10, 5).
        QTest::addRow("elliptical arc") << "M 0 0 A 10 5 0 0 1 10 5"
                                        << ""
                                        << "E 0,0 c0,5 r10,5 a-90..0 10,5";
        // Half a turn maps an ellipse onto itself, so the arc needs no cubics and the angles match
        // the row above.
        QTest::addRow("elliptical arc turned half a turn") << "M 0 0 A 10 5 180 0 1 10 5"
                                                           << ""
                                                           << "E 0,0 c0,5 r10,5 a-90..0 10,5";
        QTest::addRow("zero radius") << "M 0 0 A 0 5 0 0 1 10 0"
                                     << ""
                                     << "L 0,0 10,0";
        // The parser gives the chord for negative radii, although arcEndpointToCenter() takes
        // their absolute values, as centreForm_data() shows.
        QTest::addRow("negative radii") << "M 0 0 A -5 -5 0 0 1 10 0"
                                        << ""
                                        << "L 0,0 10,0";
        QTest::addRow("arc to its start") << "M 3 3 A 5 5 0 0 1 3 3"
                                          << ""
                                          << "";
        QTest::addRow("unknown command") << "M 0 0 X 1 L 5 5"
                                         << "SVG: Unknown segment command: 'X'"
                                         << "L 0,0 5,5";
    }

    void segments()
    {
        QFETCH(QString, path);
        QFETCH(QString, warning);
        QFETCH(QString, segments);
        // An empty warning column means that the path must parse silently, since init() fails the
        // row on any message. The announcement must precede the parse.
        if (!warning.isEmpty())
            QTest::ignoreMessage(QtWarningMsg, qPrintable(warning));
        QCOMPARE(describe(parseSvgPathSegments(path)), segments);
    }

    void unusedFieldsAreZero()
    {
        const QList<SvgPathSegment> result =
            parseSvgPathSegments(QStringLiteral("M 0 0 L 5 0 A 5 5 0 0 1 15 0"));
        QCOMPARE(result.size(), 2);
        // describe() prints just the fields a type uses, so stale values in the others would pass
        // the table above. They are read directly here.
        const SvgPathSegment &line = result.at(0);
        QCOMPARE(line.type, Line);
        QCOMPARE(line.control1, QPointF());
        QCOMPARE(line.throughPoint, QPointF());
        QCOMPARE(line.radiusX, 0.0);
        const SvgPathSegment &arc = result.at(1);
        QCOMPARE(arc.type, ThreePointArc);
        // The centre is not filled in for a three-point arc, although the arc has one at (10, 0).
        QCOMPARE(arc.center, QPointF());
        QCOMPARE(arc.startAngle, 0.0);
        QCOMPARE(arc.endAngle, 0.0);
    }

    void turnedEllipseBecomesCubics_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("pieces");
        // The two arcs have the same radii and end points, and their sweeps add up to a full turn:
        // about 292 and 68 degrees. That fits one cubic for each started quarter turn, 4 and 1.
        QTest::addRow("large sweep") << "M 0 0 A 10 5 30 1 1 10 5" << 4;
        QTest::addRow("small sweep") << "M 0 0 A 10 5 30 0 1 10 5" << 1;
    }

    void turnedEllipseBecomesCubics()
    {
        QFETCH(QString, path);
        QFETCH(int, pieces);
        const QList<SvgPathSegment> result = parseSvgPathSegments(path);
        QCOMPARE(result.size(), pieces);
        QVERIFY(near(result.first().start, {0, 0}, 1e-9));
        QVERIFY(near(result.last().end, {10, 5}, 1e-9));
        for (int i = 0; i < result.size(); ++i) {
            QCOMPARE(result.at(i).type, Cubic);
            if (i > 0)
                QCOMPARE(result.at(i).start, result.at(i - 1).end);
        }
    }

    void cubicPiecesFollowTheEllipse()
    {
        // A turned ellipse: every piece's mid point lies on the ellipse within 1e-3 of its
        // radius, which a wrong control point would break.
        const SvgArcCenter arc = arcEndpointToCenter({0, 0}, 10, 5, 30, true, true, {10, 5});
        QVERIFY(arc.valid);
        const QList<SvgPathSegment> pieces = arcToCubicSegments(arc, 30);
        const double phi = 30.0 * M_PI / 180.0;
        for (const SvgPathSegment &s : pieces) {
            // The cubic at t = 0.5, with the weights 1/8, 3/8, 3/8 and 1/8.
            const QPointF mid =
                0.125 * s.start + 0.375 * s.control1 + 0.375 * s.control2 + 0.125 * s.end;
            const QPointF d = mid - QPointF(arc.centerX, arc.centerY);
            // Turning by -phi brings the offset into the ellipse's own axes, where level is 1 for
            // a point on the curve. As level is a square, being off by 0.05 percent of the radius
            // already changes it by about 0.001.
            const double u = std::cos(phi) * d.x() + std::sin(phi) * d.y();
            const double v = -std::sin(phi) * d.x() + std::cos(phi) * d.y();
            const double level =
                (u * u) / (arc.radiusX * arc.radiusX) + (v * v) / (arc.radiusY * arc.radiusY);
            QVERIFY2(std::abs(level - 1.0) < 1e-3, qPrintable(QString::number(level)));
        }
    }

    void centreForm_data()
    {
        QTest::addColumn<double>("rx");
        QTest::addColumn<double>("ry");
        QTest::addColumn<QPointF>("end");
        QTest::addColumn<bool>("valid");
        QTest::addRow("regular") << 10.0 << 5.0 << QPointF(10, 5) << true;
        QTest::addRow("negative radii are taken as absolute")
            << -10.0 << -5.0 << QPointF(10, 5) << true;
        QTest::addRow("zero x radius") << 0.0 << 5.0 << QPointF(10, 5) << false;
        QTest::addRow("zero y radius") << 10.0 << 0.0 << QPointF(10, 5) << false;
        QTest::addRow("equal end points") << 10.0 << 5.0 << QPointF(0, 0) << false;
    }

    void centreForm()
    {
        QFETCH(double, rx);
        QFETCH(double, ry);
        QFETCH(QPointF, end);
        QFETCH(bool, valid);
        const SvgArcCenter arc = arcEndpointToCenter({0, 0}, rx, ry, 0, false, true, end);
        QCOMPARE(arc.valid, valid);
        if (valid) {
            QVERIFY(near({arc.centerX, arc.centerY}, {0, 5}));
            QCOMPARE(arc.radiusX, 10.0);
            QCOMPARE(arc.radiusY, 5.0);
            // Start -pi/2 and sweep pi/2 are the -90..0 degrees of the elliptical arc row above.
            // The sweep is relative to the start, so the end angle is their sum, 0.
            QVERIFY(std::abs(arc.startAngle + M_PI / 2) < 1e-12);
            QVERIFY(std::abs(arc.sweepAngle - M_PI / 2) < 1e-12);
        }
    }

    void readNumbers()
    {
        const QStringList tokens{"1", "2", "x", "4"};
        // The 9 shows that a successful read replaces the old content instead of adding to it.
        QList<double> values{9};
        int index = 0;
        QVERIFY(readSvgNumbers(tokens, index, 2, values));
        QCOMPARE(index, 2);
        QCOMPARE(values, (QList<double>{1, 2}));
        // The x at index 2 is consumed as well, so the caller goes on behind it instead of meeting
        // it again.
        QVERIFY(!readSvgNumbers(tokens, index, 2, values));
        QCOMPARE(index, 3); // past the token that is no number
        index = 3;
        // One token is left where two are wanted, so nothing is consumed. A caller that simply
        // tried again after false would never get further.
        QVERIFY(!readSvgNumbers(tokens, index, 2, values));
        QCOMPARE(index, 3); // too few tokens: unchanged
    }

    void extremeNumbers_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("empty");
        // Each number is finite, but the relative move overflows.
        QTest::addRow("overflowing sum") << "M 1e308 0 l 1e308 0" << true;
        // 1e-300 squared underflows to 0 and 1e300 squared overflows, so a direct centre formula
        // would break down here.
        QTest::addRow("tiny radii, huge chord")
            << "M 0 0 A 1e-300 1e-300 0 0 1 1e300 1e300" << false;
        QTest::addRow("huge radii") << "M 0 0 A 1e308 1e308 45 1 1 -1e308 1e308" << false;
        QTest::addRow("huge turned ellipse") << "M 0 0 A 1e308 1e300 30 1 0 1e308 -1e308" << false;
    }

    void extremeNumbers()
    {
        QFETCH(QString, path);
        QFETCH(bool, empty);
        const QList<SvgPathSegment> result = parseSvgPathSegments(path);
        // A false in the column does not demand a segment; whatever comes out must be finite.
        if (empty)
            QVERIFY(result.isEmpty());
        for (const SvgPathSegment &s : result) {
            for (const double v :
                 {s.start.x(), s.start.y(), s.control1.x(), s.control2.y(), s.throughPoint.x(),
                  s.center.y(), s.radiusX, s.startAngle, s.endAngle, s.end.x(), s.end.y()})
                QVERIFY(std::isfinite(v));
        }
    }
};

CORVANE_TEST_GUILESS_MAIN(TestSvgPathSegmentParser)
#include "tst_SvgPathSegmentParser.moc"
