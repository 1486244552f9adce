/*
 * Checks the geometry helpers of the Horizon export: angles, the footprint frame, layer numbers,
 * arc sampling, and the arcs, lines, junctions and polygon programs written to a package. Tests of
 * written objects collect JSON members in local HorizonJsonText buffers, parse them back with
 * readMembers, and look objects up by the horizonUuid of the key they should have been written
 * under. Lengths go in as millimetre-scale doubles and are expected back as integers a million
 * times larger. Table-driven tests take their rows from the slot of the same name ending in _data.
 */
#include "export/horizon/HorizonGeometry.h"
#include "export/horizon/HorizonPoolConventions.h"
#include "support/TestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QTest>

#include <cmath>

using namespace Corvane;

namespace {

// The object whose members `members` holds, read back.
QJsonObject readMembers(HorizonJsonText &&members)
{
    // The buffer holds bare "key: value" members, so braces are added to make a parsable object.
    // It is taken by rvalue reference and its text moved out, so read a buffer only after the last
    // write to it. Malformed text parses to an empty object, which then shows up as a wrong size
    // or a missing key.
    return QJsonDocument::fromJson('{' + std::move(members).members() + '}').object();
}

} // namespace

// Qt Test finds the private slots through the meta-object, which is why the class needs Q_OBJECT
// and, being defined in a .cpp, the .moc include at the end.
class TestHorizonGeometry : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void placementAngle_data();
    void placementAngle();
    void footprintFrameFlipsY();
    void layers_data();
    void layers();
    void arcSampling_data();
    void arcSampling();
    void circleTurnsCounterClockwise();
    void polylineAndRectangleKeys();
    void polylineSharesJunctions_data();
    void polylineSharesJunctions();
    void polygonProgramLine();
};

void TestHorizonGeometry::initTestCase()
{
    // German writes a decimal comma and groups thousands with dots. Qt Test runs this slot before
    // the others, so a number formatted through the default locale would break the JSON or program
    // text they compare.
    QLocale::setDefault(QLocale(QLocale::German));
}

// A full turn is 65536 units, so units = degrees * 65536 / 360, rounded to nearest: 90 gives
// 16384. The small rows sit on either side of half a unit: 0.0027 is about 0.49 and becomes 0,
// while -0.0028 is about -0.51 and becomes -1. Angles past a turn keep their full value, so 450
// gives 81920.
void TestHorizonGeometry::placementAngle_data()
{
    QTest::addColumn<double>("degrees");
    QTest::addColumn<qint64>("units");
    QTest::addRow("90") << 90.0 << qint64(16384);
    QTest::addRow("-90") << -90.0 << qint64(-16384);
    QTest::addRow("180") << 180.0 << qint64(32768);
    QTest::addRow("360 is not wrapped") << 360.0 << qint64(65536);
    QTest::addRow("450") << 450.0 << qint64(81920);
    QTest::addRow("0.0027 rounds to 0") << 0.0027 << qint64(0);
    QTest::addRow("-0.0028 rounds away") << -0.0028 << qint64(-1);
}

void TestHorizonGeometry::placementAngle()
{
    QFETCH(double, degrees);
    QFETCH(qint64, units);
    QCOMPARE(horizonAngle(degrees), units);
    // The same angle must also survive the placement writer, which has to store it as an integer.
    // The shift is scaled without changing the sign of y: (1.25, -0.5) becomes (1250000, -500000).
    HorizonJsonText json;
    writeHorizonPlacement(json, QPointF(1.25, -0.5), degrees, false);
    const QJsonObject placement =
        QJsonDocument::fromJson(std::move(json).document()).object().value("placement").toObject();
    QCOMPARE(placement.value("angle").toInteger(), units);
    QCOMPARE(placement.value("mirror").toBool(), false);
    QCOMPARE(placement.value("shift").toArray(), (QJsonArray{1250000, -500000}));
}

void TestHorizonGeometry::footprintFrameFlipsY()
{
    // Horizon's y points up: a point below the anchor on the y-down canvas lies below it in
    // the package too, at negative y.
    FootprintIr footprint;
    // Two equal pads at (1015, 761) and (1017, 763) put the anchor midway, at (1016, 762). A
    // canvas point then maps to (x - 1016, 762 - y), so (1017.25, 762.5) gives (1.25, -0.5).
    IrPad left;
    left.x = 1015.0;
    left.y = 761.0;
    left.size = QSizeF(1.0, 1.0);
    IrPad right = left;
    right.x = 1017.0;
    right.y = 763.0;
    footprint.pads = {left, right};
    const HorizonFootprintFrame frame(footprint);
    QCOMPARE(frame.map(1016.0, 762.0), QPointF(0.0, 0.0));
    QCOMPARE(frame.map(1017.25, 762.5), QPointF(1.25, -0.5));
    QCOMPARE(frame.map(1015.0, 761.0), QPointF(-1.0, 1.0));
    // A relative offset has no anchor to subtract; only its y changes sign.
    QCOMPARE(HorizonFootprintFrame::mapRelative(QPointF(0.3, 0.2)), QPointF(0.3, -0.2));
    // An empty footprint keeps the KiCad writer's (0.5, 0.5) anchor.
    QCOMPARE(HorizonFootprintFrame(FootprintIr()).map(0.5, 0.5), QPointF(0.0, 0.0));
}

// Both inner rows follow 1 - layer: 2 gives -1 and 5 gives -4. Layers without a counterpart, such
// as 23 and 99, fall back to 40 and leave one note, while the keep-out layer returns
// kHorizonRefusedLayer, also with a note.
void TestHorizonGeometry::layers_data()
{
    QTest::addColumn<int>("layer");
    QTest::addColumn<int>("horizon");
    QTest::addColumn<int>("notes");
    QTest::addRow("top copper") << 0 << 0 << 0;
    QTest::addRow("multi layer") << 16 << 0 << 0;
    QTest::addRow("bottom copper") << 1 << -100 << 0;
    QTest::addRow("inner 1") << 2 << -1 << 0;
    QTest::addRow("inner 4") << 5 << -4 << 0;
    QTest::addRow("top silk") << 6 << 20 << 0;
    QTest::addRow("second bottom silk") << 13 << -120 << 0;
    QTest::addRow("top paste") << 8 << 30 << 0;
    QTest::addRow("bottom mask") << 11 << -110 << 0;
    QTest::addRow("bottom assembly") << 15 << -150 << 0;
    QTest::addRow("board outline") << 18 << 100 << 0;
    QTest::addRow("document") << 23 << 40 << 1;
    QTest::addRow("outside the list") << 99 << 40 << 1;
    QTest::addRow("keep-out") << 17 << kHorizonRefusedLayer << 1;
}

void TestHorizonGeometry::layers()
{
    QFETCH(int, layer);
    QFETCH(int, horizon);
    QFETCH(int, notes);
    QStringList messages;
    QCOMPARE(horizonLayerFor(static_cast<IrLayer>(layer), messages, "SOT-23"), horizon);
    QCOMPARE(messages.size(), notes);
    // A note must carry the name passed in, here SOT-23, after a full-width colon, so that a
    // reader can tell which part it concerns.
    for (const QString &message : std::as_const(messages))
        QVERIFY(message.startsWith("Horizon: ") && message.endsWith("：SOT-23"));
}

// The point count is the number of segments plus one, with segments in proportion to the sweep's
// size: 90 degrees at 24 per turn is 6 segments and 7 points. Short sweeps keep at least two
// segments: 10 degrees would be under one, yet yields 3 points. A sweep that is not a number gets
// the same minimum.
void TestHorizonGeometry::arcSampling_data()
{
    QTest::addColumn<double>("sweep");
    QTest::addColumn<int>("perTurn");
    QTest::addColumn<int>("points");
    QTest::addRow("no sweep") << 0.0 << 24 << 3;
    QTest::addRow("one degree") << 1.0 << 24 << 3;
    QTest::addRow("10 degrees") << 10.0 << 24 << 3;
    QTest::addRow("quarter") << 90.0 << 24 << 7;
    QTest::addRow("negative quarter") << -90.0 << 24 << 7;
    QTest::addRow("full turn") << 360.0 << 32 << 33;
    QTest::addRow("not a number") << std::nan("") << 24 << 3;
}

void TestHorizonGeometry::arcSampling()
{
    QFETCH(double, sweep);
    QFETCH(int, perTurn);
    QFETCH(int, points);
    const QList<QPointF> sampled =
        flattenEllipticalArc(QPointF(1.0, 2.0), 1.0, 1.0, 30.0, 30.0 + sweep, perTurn);
    QCOMPARE(sampled.size(), points);
    // With a NaN sweep only the count is defined; comparisons against NaN coordinates would always
    // fail.
    if (std::isnan(sweep))
        return;
    const auto atAngle = [](double degrees) {
        const double a = degrees * M_PI / 180.0;
        return QPointF(1.0 + std::cos(a), 2.0 + std::sin(a));
    };
    // Both ends must land on the exact angles, within rounding, so that a sampled arc meets its
    // neighbours.
    QVERIFY(std::abs(sampled.first().x() - atAngle(30.0).x()) < 1e-12);
    QVERIFY(std::abs(sampled.last().y() - atAngle(30.0 + sweep).y()) < 1e-12);
}

void TestHorizonGeometry::circleTurnsCounterClockwise()
{
    HorizonJsonText arcMembers(1);
    HorizonJsonText junctionMembers(1);
    addHorizonCircle(arcMembers, junctionMembers, "F/circle/0", QPointF(0.0, 0.0), 1.0, 20, 0.1);
    const QJsonObject arcs = readMembers(std::move(arcMembers));
    const QJsonObject junctions = readMembers(std::move(junctionMembers));
    // Two halves joined at both ends, around one centre.
    QCOMPARE(arcs.size(), 2);
    // Three junctions serve both arcs: the two ends at (1, 0) and (-1, 0), and the shared centre.
    QCOMPARE(junctions.size(), 3);
    const auto position = [&](const QString &id) {
        return junctions.value(id).toObject().value("position").toArray();
    };
    const QJsonObject first = arcs.value(horizonUuid("arc", "F/circle/0/0")).toObject();
    QCOMPARE(position(first.value("from").toString()), (QJsonArray{1000000, 0}));
    QCOMPARE(position(first.value("to").toString()), (QJsonArray{-1000000, 0}));
    QCOMPARE(position(first.value("center").toString()), (QJsonArray{0, 0}));
    QCOMPARE(first.value("layer").toInt(), 20);
    QCOMPARE(first.value("width").toInteger(), 100000);
    const QJsonObject last = arcs.value(horizonUuid("arc", "F/circle/0/1")).toObject();
    // The second half starts where the first ends and returns to its start, using the same
    // junction ids and not merely equal positions.
    QCOMPARE(last.value("from").toString(), first.value("to").toString());
    QCOMPARE(last.value("to").toString(), first.value("from").toString());
    QCOMPARE(last.value("center").toString(), first.value("center").toString());
}

void TestHorizonGeometry::polylineAndRectangleKeys()
{
    HorizonJsonText lineMembers(1);
    HorizonJsonText junctionMembers(1);
    // A single point has no segment, so neither a line nor a stray junction may be written.
    addHorizonPolyline(lineMembers, junctionMembers, "K", {QPointF(0, 0)}, 0, 0.1);
    QVERIFY(lineMembers.isEmpty());
    QVERIFY(junctionMembers.isEmpty());
    addHorizonPolyline(lineMembers, junctionMembers, "K", {QPointF(0, 0), QPointF(1, 0)}, 0, 0.1);
    // Lines are numbered by their end point, so the first segment of K is K/1.
    QVERIFY(readMembers(std::move(lineMembers)).contains(horizonUuid("line", "K/1")));
    // Segment 12 of element 1 and segment 2 of element 11 stay apart.
    QVERIFY(horizonUuid("line", "F/outline/1/12") != horizonUuid("line", "F/outline/11/2"));

    HorizonJsonText rectangleMembers(1);
    const HorizonRectangleLines rectangle{rectangleMembers, junctionMembers, "U1", 2};
    // The corners are (2, 0) and (0, 1), given with x descending. Side a must still start at the
    // first corner as passed, (2000000, 0). The key is built from the part name, part number,
    // prefix, index and side letter: U1/part/2/rectangle/3/a.
    rectangle("rectangle/", 2.0, 0.0, 0.0, 1.0, 3);
    const QJsonObject rectangleLines = readMembers(std::move(rectangleMembers));
    const QJsonObject junctions = readMembers(std::move(junctionMembers));
    QCOMPARE(rectangleLines.size(), 4);
    QCOMPARE(junctions.size(), 2 + 4); // the two of K, one at each corner
    const QJsonObject a =
        rectangleLines.value(horizonUuid("line", "U1/part/2/rectangle/3/a")).toObject();
    QCOMPARE(junctions.value(a.value("from").toString()).toObject().value("position").toArray(),
             (QJsonArray{2000000, 0}));
    QCOMPARE(a.value("width").toInteger(), 0);
    const QJsonObject d =
        rectangleLines.value(horizonUuid("line", "U1/part/2/rectangle/3/d")).toObject();
    // Side d ends on the junction where a begins, which closes the loop with four junctions
    // instead of eight.
    QCOMPARE(d.value("to").toString(), a.value("from").toString());
}

// An open run of n points has n junctions and n - 1 lines. When the last point repeats the first,
// the end reuses the first junction: the square has 5 points, 4 lines and 4 junctions.
void TestHorizonGeometry::polylineSharesJunctions_data()
{
    QTest::addColumn<QList<QPointF>>("points");
    QTest::addColumn<int>("lines");
    QTest::addColumn<int>("junctions");
    QTest::addColumn<bool>("closed");
    QTest::addRow("open, three segments")
        << QList<QPointF>{{0, 0}, {1, 0}, {1, 1}, {0, 1}} << 3 << 4 << false;
    QTest::addRow("closed square")
        << QList<QPointF>{{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}} << 4 << 4 << true;
    QTest::addRow("there and back") << QList<QPointF>{{0, 0}, {1, 0}, {0, 0}} << 2 << 2 << true;
    // Two points on one place are a zero-length segment, not a closed outline.
    QTest::addRow("one point twice") << QList<QPointF>{{0, 0}, {0, 0}} << 1 << 2 << false;
}

void TestHorizonGeometry::polylineSharesJunctions()
{
    QFETCH(QList<QPointF>, points);
    QFETCH(int, lines);
    QFETCH(int, junctions);
    QFETCH(bool, closed);
    HorizonJsonText lineMembers(1);
    HorizonJsonText junctionMembers(1);
    addHorizonPolyline(lineMembers, junctionMembers, "P", points, 20, 0.1);
    const QJsonObject lineObjects = readMembers(std::move(lineMembers));
    const QJsonObject junctionObjects = readMembers(std::move(junctionMembers));
    QCOMPARE(lineObjects.size(), lines);
    QCOMPARE(junctionObjects.size(), junctions);
    // Looks a junction up by id and scales its position back to the units of the input points.
    const auto at = [&](const QString &id) {
        const QJsonArray p = junctionObjects.value(id).toObject().value("position").toArray();
        return QPointF(p.at(0).toDouble() / 1e6, p.at(1).toDouble() / 1e6);
    };
    // Each segment runs between its own two points, and follows on from the one before.
    QString previousEnd;
    for (qsizetype i = 1; i < points.size(); ++i) {
        const QJsonObject line =
            lineObjects.value(horizonUuid("line", "P/" + QString::number(i))).toObject();
        QCOMPARE(at(line.value("from").toString()), points.at(i - 1));
        QCOMPARE(at(line.value("to").toString()), points.at(i));
        if (!previousEnd.isEmpty())
            QCOMPARE(line.value("from").toString(), previousEnd);
        previousEnd = line.value("to").toString();
    }
    const QJsonObject first = lineObjects.value(horizonUuid("line", "P/1")).toObject();
    // Closure is judged by junction id, not position: for one point given twice the positions
    // match, but the ids must differ.
    QCOMPARE(previousEnd == first.value("from").toString(), closed);
}

// Each call appends two lines, one that pushes the expansion and one that expands the named
// polygon by it. The flag negates the parameter by subtracting it from 0, turning a contraction
// into a negative expansion. Vertices are written as scaled x y pairs, so (-0.5, 0.25) becomes
// -500000 250000.
void TestHorizonGeometry::polygonProgramLine()
{
    QStringList lines;
    appendExpandedPolygonProgram(lines, "mask", "solder_mask_expansion", false,
                                 {QPointF(0, 0), QPointF(1, 0), QPointF(0, 1)});
    appendExpandedPolygonProgram(lines, "paste", "paste_mask_contraction", true,
                                 {QPointF(-0.5, 0.25)});
    QCOMPARE(lines, (QStringList{"get-parameter [ solder_mask_expansion ]",
                                 "expand-polygon [ mask 0 0 1000000 0 0 1000000 ]",
                                 "0 get-parameter [ paste_mask_contraction ] -",
                                 "expand-polygon [ paste -500000 250000 ]"}));
}

CORVANE_TEST_GUILESS_MAIN(TestHorizonGeometry)

#include "tst_HorizonGeometry.moc"
