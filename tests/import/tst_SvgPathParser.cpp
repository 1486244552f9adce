/*
 * Runs table-driven Qt tests over the SVG path tokenizer, the parser that turns a path into a flat
 * list of points, and the sampling and point-equality helpers. A slot ending in _data fills a
 * table, and the slot it is named after runs once per row. Straight commands are compared point by
 * point, curves by count and three chosen points, and faulty commands by their warning plus the
 * points that survive. Because init() makes an unannounced warning fail, a row without one also
 * checks that its path parses silently.
 */
#include "import/SvgPathParser.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QTest>

#include <cmath>

using namespace Corvane;

using PointList = QList<QPointF>;

namespace {

bool near(const QPointF &a, const QPointF &b, double tolerance = 1e-9)
{
    return std::abs(a.x() - b.x()) <= tolerance && std::abs(a.y() - b.y()) <= tolerance;
}

// Used for failure messages. Numbers are printed with six significant digits, so two points that
// differ by 1e-9 can look the same in the output.
QString describe(const PointList &points)
{
    QStringList parts;
    for (const QPointF &p : points)
        parts << QStringLiteral("(%1, %2)").arg(p.x()).arg(p.y());
    return parts.join(QLatin1Char(' '));
}

} // namespace

class TestSvgPathParser : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // Every warning a case produces must be announced with ignoreMessage.
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
    }

    void tokenize_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QStringList>("tokens");

        QTest::addRow("compact syntax")
            << "M10,10L20-5" << QStringList{"M", "10", "10", "L", "20", "-5"};
        // Six numbers complete a cubic, so the letter is inserted again before the seventh and
        // each group carries its own command.
        QTest::addRow("relative cubic repeated")
            << "c1 2 3 4 5 6 7 8 9 10 11 12"
            << QStringList{"c", "1", "2", "3", "4", "5", "6", "c", "7", "8", "9", "10", "11", "12"};
        // The letter is repeated as soon as a seventh number follows, even though five are
        // missing; counting them is left to the parser.
        QTest::addRow("incomplete repetition keeps its letter")
            << "C1 2 3 4 5 6 7" << QStringList{"C", "1", "2", "3", "4", "5", "6", "C", "7"};
        QTest::addRow("exponent keeps its sign")
            << "M1e-5 2E+3" << QStringList{"M", "1e-5", "2E+3"};
        QTest::addRow("sign after decimal point") << "L1.-2" << QStringList{"L", "1.", "-2"};
        QTest::addRow("lines get no repetition")
            << "L1 2 3 4" << QStringList{"L", "1", "2", "3", "4"};
        QTest::addRow("arc repeated") << "a1 1 0 0 1 5 5 1 1 0 0 1 9 9"
                                      << QStringList{"a", "1", "1", "0", "0", "1", "5", "5",
                                                     "a", "1", "1", "0", "0", "1", "9", "9"};
        // The second decimal point does not split the token. exactPoints_data() shows the effect:
        // 1.5.5 is no number, and the path yields no points.
        QTest::addRow("packed numbers stay one token")
            << "M 1.5.5 0" << QStringList{"M", "1.5.5", "0"};
        QTest::addRow("empty") << "" << QStringList{};
    }

    void tokenize()
    {
        QFETCH(QString, path);
        QFETCH(QStringList, tokens);
        QCOMPARE(tokenizeSvgPath(path), tokens);
    }

    void exactPoints_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<PointList>("points");

        QTest::addRow("empty") << "" << PointList{};
        // One bad token empties the whole result; even the valid point from M 0 0 is not returned.
        QTest::addRow("token that is no number") << "M 0 0 L 1.5.5 2" << PointList{};
        QTest::addRow("foreign character") << "M 0 0 # 1" << PointList{};
        QTest::addRow("non-finite number") << "M 0 0 L 1e999 0" << PointList{};
        QTest::addRow("closed") << "M 0 0 L 10 0 Z" << PointList{{0, 0}, {10, 0}, {0, 0}};
        QTest::addRow("compact move") << "M10-5" << PointList{{10, -5}};
        QTest::addRow("compact syntax") << "M4000,3000L4010,3000L4010,3010"
                                        << PointList{{4000, 3000}, {4010, 3000}, {4010, 3010}};
        QTest::addRow("relative move pairs") << "m 1 1 2 2" << PointList{{1, 1}, {3, 3}};
        // Z moves the current point back to (0, 0), so m 5 5 lands on (5, 5) and not on (15, 5).
        QTest::addRow("after Z the current point is the first point")
            << "M 0 0 L 10 0 Z m 5 5" << PointList{{0, 0}, {10, 0}, {0, 0}, {5, 5}};
        // Unlike curve samples, points of straight commands stay even when they repeat the one
        // before.
        QTest::addRow("lines keep duplicates") << "M 0 0 L 0 0" << PointList{{0, 0}, {0, 0}};
        QTest::addRow("horizontal and vertical")
            << "M 1 1 H 5 v 3 h -2 V 0" << PointList{{1, 1}, {5, 1}, {5, 4}, {3, 4}, {3, 0}};
        // The 7 has no partner, so it is dropped without a warning and Z is still carried out.
        QTest::addRow("incomplete pair drops its number")
            << "M 0 0 L 5 5 7 Z" << PointList{{0, 0}, {5, 5}, {0, 0}};
        QTest::addRow("zero radius arc is a line")
            << "M 0 0 A 0 5 0 0 1 10 0" << PointList{{0, 0}, {10, 0}};
        QTest::addRow("arc to its own start adds nothing")
            << "M 3 3 A 5 5 0 0 1 3 3" << PointList{{3, 3}};
    }

    void exactPoints()
    {
        QFETCH(QString, path);
        QFETCH(PointList, points);
        const PointList result = parseSvgPath(path);
        // The sizes must agree first, because at(i) in the loop needs an element for each expected
        // point.
        QVERIFY2(result.size() == points.size(), qPrintable(describe(result)));
        for (int i = 0; i < points.size(); ++i)
            QVERIFY2(near(result.at(i), points.at(i)), qPrintable(describe(result)));
    }

    void sampledCurves_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("count");
        QTest::addColumn<QPointF>("first");
        QTest::addColumn<QPointF>("middle"); // the point at index count / 2
        QTest::addColumn<QPointF>("last");

        // 17 samples, the first equal to the move point and dropped as a duplicate.
        QTest::addRow("cubic") << "M 0 0 C 0 10 10 10 10 0" << 17 << QPointF(0, 0)
                               << QPointF(5, 7.5) << QPointF(10, 0);
        QTest::addRow("quadratic as cubic")
            << "M 0 0 Q 5 10 10 0" << 17 << QPointF(0, 0) << QPointF(5, 5) << QPointF(10, 0);
        // The control (5, 10) mirrored at (10, 0) is (15, -10). The 33 points are the move point
        // and 16 new ones per curve, as the shared joint is kept once.
        QTest::addRow("smooth quadratic mirrors the control")
            << "M 0 0 Q 5 10 10 0 T 20 0" << 33 << QPointF(0, 0) << QPointF(10, 0)
            << QPointF(20, 0);
        // The centre is (5, 0). Sweep flag 1 means growing angles, here from 180 over 270 to 360
        // degrees, and 270 gives (5, -5).
        QTest::addRow("half circle")
            << "M 0 0 A 5 5 0 0 1 10 0" << 33 << QPointF(0, 0) << QPointF(5, -5) << QPointF(10, 0);
        // A radius of 1 cannot span a chord of 10, so both radii grow to 5, half the chord.
        QTest::addRow("radii too small grow to the chord")
            << "M 0 0 A 1 1 0 0 1 10 0" << 33 << QPointF(0, 0) << QPointF(5, -5) << QPointF(10, 0);
        QTest::addRow("counter-clockwise half circle")
            << "M 0 0 A 5 5 0 0 0 10 0" << 33 << QPointF(0, 0) << QPointF(5, 5) << QPointF(10, 0);
        QTest::addRow("relative curves chain") << "M 0 0 c 1 1 2 2 3 3 1 1 2 2 3 3" << 33
                                               << QPointF(0, 0) << QPointF(3, 3) << QPointF(6, 6);
        QTest::addRow("smooth cubic") << "M 0 0 C 0 10 10 10 10 0 S 20 -10 20 0" << 33
                                      << QPointF(0, 0) << QPointF(10, 0) << QPointF(20, 0);
    }

    void sampledCurves()
    {
        QFETCH(QString, path);
        QFETCH(int, count);
        QFETCH(QPointF, first);
        QFETCH(QPointF, middle);
        QFETCH(QPointF, last);
        const PointList result = parseSvgPath(path);
        QCOMPARE(result.size(), count);
        QVERIFY2(near(result.first(), first, 1e-9), qPrintable(describe(result)));
        // With 17 points this is index 8, the curve at t = 0.5. For the cubic row x is (0 + 0 + 30
        // + 10) / 8 = 5 and y is (0 + 30 + 30 + 0) / 8 = 7.5. In rows of two curves, index 16 is
        // the joint.
        QVERIFY2(near(result.at(count / 2), middle, 1e-9), qPrintable(describe(result)));
        QVERIFY2(near(result.last(), last, 1e-9), qPrintable(describe(result)));
        for (int i = 1; i < result.size(); ++i)
            QVERIFY(!svgPointsEqual(result.at(i), result.at(i - 1)));
    }

    void commandFaults_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("warning");
        QTest::addColumn<PointList>("points");

        QTest::addRow("curve before any point") << "C 1 2 3 4 5 6"
                                                << "Bezier without origin point" << PointList{};
        QTest::addRow("curve with too few numbers")
            << "M 0 0 C 1 1 2 2 3"
            << "Bezier param length error" << PointList{{0, 0}};
        // A flag must read as an integer, so 1.0 is refused and the whole arc is dropped, while
        // the move point stays.
        QTest::addRow("arc flag is no integer") << "M 0 0 A 5 5 0 1.0 1 10 0"
                                                << "Arc param parse error" << PointList{{0, 0}};
        QTest::addRow("arc before any point") << "A 5 5 0 0 1 10 0 M 1 1"
                                              << "Arc without origin point" << PointList{{1, 1}};
        QTest::addRow("arc with too few numbers") << "M 0 0 A 5 5 0 0 1"
                                                  << "Arc param length error" << PointList{{0, 0}};
        QTest::addRow("unknown command") << "M 0 0 X 1"
                                         << "SVG: Unknown cmd: 'X'" << PointList{{0, 0}};
        // The warning names the letter in upper case although the path has x. Its number is
        // skipped too, and L 5 5 is read as usual.
        QTest::addRow("unknown command, the rest is still read")
            << "M 0 0 x 1 L 5 5"
            << "SVG: Unknown cmd: 'X'" << PointList{{0, 0}, {5, 5}};
        QTest::addRow("smooth cubic without points")
            << "S 1 1 2 2"
            << "Smooth cubic bezier param length error" << PointList{};
        QTest::addRow("quadratic with too few numbers")
            << "M 0 0 Q 1 1"
            << "Quadratic bezier param length error" << PointList{{0, 0}};
        QTest::addRow("smooth quadratic with too few numbers")
            << "M 0 0 T 1"
            << "Smooth quadratic bezier param length error" << PointList{{0, 0}};
    }

    void commandFaults()
    {
        QFETCH(QString, path);
        QFETCH(QString, warning);
        QFETCH(PointList, points);
        // This must come before the parse. It accepts one matching warning and fails the row if
        // none arrives; a second warning would be caught by the rule set in init().
        QTest::ignoreMessage(QtWarningMsg, qPrintable(warning));
        const PointList result = parseSvgPath(path);
        QVERIFY2(result.size() == points.size(), qPrintable(describe(result)));
        for (int i = 0; i < points.size(); ++i)
            QVERIFY(near(result.at(i), points.at(i)));
    }

    void arcSampling()
    {
        QCOMPARE(sampleSvgArc({3, 3}, 5, 5, 0, false, true, {3, 3}), PointList{QPointF(3, 3)});
        // Negative radii are not turned positive here; the result is the bare chord.
        QCOMPARE(sampleSvgArc({0, 0}, -5, -5, 0, false, true, {10, 0}),
                 (PointList{QPointF(0, 0), QPointF(10, 0)}));
        const PointList arc = sampleSvgArc({0, 0}, 5, 5, 0, false, true, {10, 0});
        QCOMPARE(arc.size(), 33);
        QVERIFY(near(arc.first(), {0, 0}));
        QVERIFY(near(arc.last(), {10, 0}));
        // The rotation turns an ellipse: a quarter of an ellipse with radii 10 and 5, turned
        // by 90 degrees, reaches from (0, 0) to (5, 10) around the centre (0, 10).
        const PointList turned = sampleSvgArc({0, 0}, 10, 5, 90, false, true, {5, 10});
        QCOMPARE(turned.size(), 33);
        QVERIFY(near(turned.last(), {5, 10}));
        // After the turn the radius of 10 lies along y and the one of 5 along x. The end point has
        // d = (5, 0), so 0 + 25 / 25 = 1.
        for (const QPointF &p : turned) {
            const QPointF d = p - QPointF(0, 10);
            QVERIFY(std::abs((d.y() * d.y()) / 100.0 + (d.x() * d.x()) / 25.0 - 1.0) < 1e-9);
        }
    }

    void ellipticalSampling()
    {
        // Centre (1, 2), radii 4 and 2, angles in degrees from 0 to 90: the first point is (1 + 4,
        // 2), the last (1, 2 + 2). Index 16 lies at 45 degrees, halfway through the angle.
        const PointList points = sampleEllipticalArc(1, 2, 4, 2, 0, 90, 0);
        QCOMPARE(points.size(), 33);
        QVERIFY(near(points.first(), {5, 2}));
        QVERIFY(near(points.at(16), {1 + 4 * std::cos(M_PI / 4), 2 + 2 * std::sin(M_PI / 4)}));
        QVERIFY(near(points.last(), {1, 4}));
    }

    void cubicSampling()
    {
        // A negative step count gives an empty list; 4 steps give 5 points, since both ends are
        // included.
        QVERIFY(sampleCubicBezier({0, 0}, {1, 1}, {2, 2}, {3, 3}, -1).isEmpty());
        const PointList points = sampleCubicBezier({0, 0}, {0, 10}, {10, 10}, {10, 0}, 4);
        QCOMPARE(points.size(), 5);
        QVERIFY(near(points.at(2), {5, 7.5}));
        QVERIFY(near(points.last(), {10, 0}));
    }

    void pointEquality_data()
    {
        QTest::addColumn<QPointF>("a");
        QTest::addColumn<QPointF>("b");
        QTest::addColumn<bool>("equal");
        QTest::addRow("same") << QPointF(1, 2) << QPointF(1, 2) << true;
        // A gap of 1e-7 at 1e6 is 1e-13 in relation to the value and counts as equal, while the
        // smaller gap of 1e-11 at zero, two rows below, does not: large values are compared
        // relatively, values near zero absolutely.
        QTest::addRow("relative rounding") << QPointF(1e6, 2) << QPointF(1e6 + 1e-7, 2) << true;
        QTest::addRow("near zero") << QPointF(0, 0) << QPointF(1e-13, 0) << true;
        QTest::addRow("beyond zero tolerance") << QPointF(0, 0) << QPointF(1e-11, 0) << false;
        QTest::addRow("different") << QPointF(1, 2) << QPointF(1, 2.001) << false;
    }

    void pointEquality()
    {
        QFETCH(QPointF, a);
        QFETCH(QPointF, b);
        QFETCH(bool, equal);
        QCOMPARE(svgPointsEqual(a, b), equal);
    }
};

CORVANE_TEST_GUILESS_MAIN(TestSvgPathParser)
#include "tst_SvgPathParser.moc"
