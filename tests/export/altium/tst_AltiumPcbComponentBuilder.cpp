/*
 * Checks how a footprint in IR form becomes Altium PCB records, from the small steps for one arc,
 * pad, region or layer number up to the build of a whole component, which also centres the parts
 * and attaches 3D models. Each test makes its own IR objects, passes them to the builder functions
 * and compares the result, so no state passes between tests. Many expected numbers rest on lengths
 * being cut toward zero when millimetres become integer units; a change to rounding would move
 * several of them by one.
 */
#include "export/altium/AltiumPcbComponentBuilder.h"
#include "export/altium/AltiumRecordEncoding.h"
#include "export/kicad/ExporterFootprint.h"
#include "support/TestFiles.h"
#include "support/TestSupport.h"

#include <QTemporaryDir>
#include <QTest>
#include <QtMath>

#include <cmath>

using namespace Corvane;

// From the IR (mm, y down) to the footprint model (1/10000 mil, y up), re-centred.

namespace {

// Sets number, position and size and leaves the other fields at their defaults, so a test states
// just what it is about. The 1.0 x 0.5 mm size is what later checks expect as 393700 x 196850
// units.
IrPad smdPad(const QString &number, double x, double y)
{
    IrPad pad;
    pad.number = number;
    pad.x = x;
    pad.y = y;
    pad.size = QSizeF(1.0, 0.5);
    return pad;
}

} // namespace

// Qt Test runs the private slots as tests. A slot ending in _data runs before its namesake and
// fills a table, and the namesake then runs once a row. Column names and types must match the
// QFETCH calls, or the test fails at run time.
class TestAltiumPcbComponentBuilder : public QObject
{
    Q_OBJECT

private slots:
    void yGrowsUpAndFootprintIsCentred();
    void arcAngles_data();
    void arcAngles();
    void padShapesAndKinds_data();
    void padShapesAndKinds();
    void polygonPadsTakeTheirOutline_data();
    void polygonPadsTakeTheirOutline();
    void slotHoles_data();
    void slotHoles();
    void holesTracksRectanglesAndCircles();
    void regionsAreKeepOutsNotCutouts();
    void layersWithoutCounterpartGiveZero();
    void textsMoveWithOurKicadOrigin();
    void modelsAndBodies();
    void stepFileReplacesTheFootprintModels();
    void boundingBoxAndTranslate();
};

// One millimetre is 393700.787 units, cut to 393700. The pads' x values become 393700 and 1181102,
// their centre is 787401, and subtracting it gives -393701 and 393701. In y the two values are
// already symmetric, so the centre is 0 and the magnitude stays 393700.
void TestAltiumPcbComponentBuilder::yGrowsUpAndFootprintIsCentred()
{
    FootprintIr footprint;
    footprint.name = "F";
    footprint.pads = {smdPad("1", 1.0, -1.0), smdPad("2", 3.0, 1.0)};
    const AltiumPcbComponent c = buildAltiumPcbComponent(footprint);
    QCOMPARE(c.pads.size(), 2);
    // Pad 1 lies above pad 2 on the board (IR y -1 is up): its Altium y is the larger.
    QCOMPARE(c.pads.at(0).x, -393701);
    QCOMPARE(c.pads.at(1).x, 393701);
    QCOMPARE(c.pads.at(0).y, 393700);
    QCOMPARE(c.pads.at(1).y, -393700);
}

// Flipping y mirrors an arc, so its ends swap as well as change sign: the Altium start is minus
// the IR end and the Altium end is minus the IR start, both brought into one turn. For 0 to 90
// that gives -90, which is 270, and 0.
void TestAltiumPcbComponentBuilder::arcAngles_data()
{
    QTest::addColumn<double>("irStart");
    QTest::addColumn<double>("irEnd");
    QTest::addColumn<double>("start");
    QTest::addColumn<double>("end");
    QTest::addRow("quarter below right") << 0.0 << 90.0 << 270.0 << 0.0;
    // The two angles are put in rising order first, so 90 to 0 is the same quarter as 0 to 90 and
    // not the other three quarters.
    QTest::addRow("reversed input") << 90.0 << 0.0 << 270.0 << 0.0;
    QTest::addRow("across zero") << -90.0 << 90.0 << 270.0 << 90.0;
    // The start is -420 plus two turns, 300; the end is -300 plus one turn, 60.
    QTest::addRow("beyond 360") << 300.0 << 420.0 << 300.0 << 60.0;
    // A full circle must keep 360 as its end. Reduced like the other angles, it would become 0 to
    // 0, an arc of no length.
    QTest::addRow("full") << 0.0 << 360.0 << 0.0 << 360.0;
    // The sweep is 390 degrees, so it counts as a full circle and the odd start of 10 is dropped.
    QTest::addRow("more than full") << 10.0 << 400.0 << 0.0 << 360.0;
}

void TestAltiumPcbComponentBuilder::arcAngles()
{
    QFETCH(double, irStart);
    QFETCH(double, irEnd);
    QFETCH(double, start);
    QFETCH(double, end);
    const auto [altiumStart, altiumEnd] = toAltiumArcAngles(irStart, irEnd);
    QCOMPARE(altiumStart, start);
    QCOMPARE(altiumEnd, end);
}

// Shape, kind and IR layer are given as integers and cast to their enums in the test, so the rows
// depend on the enums' numeric values. Renumbering an enum would silently change what a row tests.
void TestAltiumPcbComponentBuilder::padShapesAndKinds_data()
{
    QTest::addColumn<int>("shape");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("irLayer");
    QTest::addColumn<int>("altiumShape");
    QTest::addColumn<int>("corner");
    QTest::addColumn<int>("layer");
    QTest::addColumn<bool>("surface");
    QTest::addRow("rect top") << 0 << 0 << 0 << 2 << 0 << 1 << true;
    QTest::addRow("ellipse bottom") << 1 << 0 << 1 << 1 << 0 << 32 << true;
    QTest::addRow("oval") << 2 << 0 << 0 << 1 << 0 << 1 << true;
    QTest::addRow("round rect") << 3 << 0 << 0 << 9 << 50 << 1 << true;
    // This pad has the polygon shape but no outline points, so it falls back to the rounded shape
    // with a 50 percent corner. Pads that do carry an outline are tested separately below.
    QTest::addRow("polygon") << 4 << 0 << 0 << 9 << 50 << 1 << true;
    QTest::addRow("trapezoid") << 5 << 0 << 0 << 9 << 50 << 1 << true;
    QTest::addRow("through-hole") << 1 << 1 << 16 << 1 << 0 << 74 << false;
}

// Calls buildPcbPad directly, so no centring is involved. The 30 degree turn and the size are the
// same for each row, which shows that shape, kind and layer do not disturb them.
void TestAltiumPcbComponentBuilder::padShapesAndKinds()
{
    QFETCH(int, shape);
    QFETCH(int, kind);
    QFETCH(int, irLayer);
    QFETCH(int, altiumShape);
    QFETCH(int, corner);
    QFETCH(int, layer);
    QFETCH(bool, surface);
    IrPad ir = smdPad("7", 0, 0);
    ir.shape = static_cast<IrPadShape>(shape);
    ir.kind = static_cast<IrPadKind>(kind);
    ir.layer = static_cast<IrLayer>(irLayer);
    ir.holeDiameter = kind == 1 ? 0.3 : 0.0;
    ir.rotation = 30.0;
    const AltiumPcbPad pad = buildPcbPad(ir);
    // One IR shape has to reach the top, middle and bottom of the pad stack alike.
    QCOMPARE(int(pad.topShape), altiumShape);
    QCOMPARE(int(pad.midShape), altiumShape);
    QCOMPARE(int(pad.bottomShape), altiumShape);
    QCOMPARE(int(pad.cornerRadiusPercent), corner);
    QCOMPARE(int(pad.layer), layer);
    QCOMPARE(pad.surfaceMount, surface);
    QCOMPARE(pad.holeSize, kind == 1 ? mmToAltiumUnits(0.3) : 0);
    QCOMPARE(pad.rotation, 30.0); // both frames count counter-clockwise as seen
    QCOMPARE(pad.topXSize, 393700);
    QCOMPARE(pad.bottomYSize, 196850);
}

void TestAltiumPcbComponentBuilder::polygonPadsTakeTheirOutline_data()
{
    // Outlines 0.2 x 0.5 mm whose stated size (0.224 x 0.524) is not theirs; turned
    // counter-clockwise as seen on the y-down board.
    QTest::addColumn<QList<QPointF>>("outline");
    QTest::addColumn<double>("rotation");
    QTest::addColumn<int>("altiumShape");
    QTest::addColumn<double>("turn");
    QTest::addColumn<int>("corner");
    QTest::addColumn<QPointF>("centre"); // of the outline's extent, mm, y down
    // With y down, this matrix turns counter-clockwise as seen: at 90 degrees the point (1, 0)
    // goes to (0, -1), which is up on the board.
    const auto turned = [](QList<QPointF> outline, double degrees) {
        const double a = qDegreesToRadians(degrees);
        for (QPointF &p : outline)
            p = QPointF(p.x() * std::cos(a) + p.y() * std::sin(a),
                        -p.x() * std::sin(a) + p.y() * std::cos(a));
        return outline;
    };
    const QList<QPointF> plain{{-0.1, -0.25}, {0.1, -0.25}, {0.1, 0.25}, {-0.1, 0.25}};
    // One corner cut by 0.05 mm: 0.00125 mm^2 left out, a corner radius of 0.038 mm.
    const QList<QPointF> chamfered{
        {-0.05, -0.25}, {0.1, -0.25}, {0.1, 0.25}, {-0.1, 0.25}, {-0.1, -0.2}};
    // The same outline moved off the pad's anchor, to check that the pad's position follows the
    // outline and not the anchor alone.
    QList<QPointF> beside = chamfered;
    for (QPointF &p : beside)
        p += QPointF(1.0, -0.5);
    const QPointF none;
    QTest::addRow("rectangle") << plain << 0.0 << 2 << 0.0 << 0 << none;
    // Four rounded corners leave out (4 - pi) r^2. Setting that to 0.00125 gives r = 0.038 mm,
    // which is 38 percent of half the 0.2 mm short side, hence the corner of 38.
    QTest::addRow("chamfered") << chamfered << 0.0 << 9 << 0.0 << 38 << none;
    QTest::addRow("chamfered, a quarter turn")
        << turned(chamfered, 90.0) << 90.0 << 9 << 90.0 << 38 << none;
    QTest::addRow("rectangle, an eighth turn")
        << turned(plain, 45.0) << 45.0 << 2 << 45.0 << 0 << none;
    // The outline lies at -30 degrees although the pad states 30. The outline decides, so the
    // result is 330.
    QTest::addRow("rectangle, turned back")
        << turned(plain, -30.0) << 30.0 << 2 << 330.0 << 0 << none;
    QTest::addRow("chamfered, beside its anchor")
        << beside << 0.0 << 9 << 0.0 << 38 << QPointF(1.0, -0.5);
    // The quarter turn carries the centre (1, -0.5) to (-0.5, -1), by the same formula as the
    // outline's points.
    QTest::addRow("chamfered, beside its anchor, a quarter turn")
        << turned(beside, 90.0) << 90.0 << 9 << 90.0 << 38 << QPointF(-0.5, -1.0);
}

void TestAltiumPcbComponentBuilder::polygonPadsTakeTheirOutline()
{
    QFETCH(QList<QPointF>, outline);
    QFETCH(double, rotation);
    QFETCH(int, altiumShape);
    QFETCH(double, turn);
    QFETCH(int, corner);
    QFETCH(QPointF, centre);
    IrPad ir = smdPad("1", 0, 0);
    ir.shape = IrPadShape::Polygon;
    // Deliberately larger than the outline, so the size checks below fail if the stated size is
    // used in its place.
    ir.size = QSizeF(0.224, 0.524);
    ir.rotation = rotation;
    ir.polygon = outline;
    const AltiumPcbPad pad = buildPcbPad(ir);
    QCOMPARE(int(pad.topShape), altiumShape);
    QCOMPARE(int(pad.cornerRadiusPercent), corner);
    QVERIFY2(std::abs(pad.rotation - turn) < 1e-9, qPrintable(QString::number(pad.rotation)));
    // One unit of slack is needed because turned points pass through sine and cosine before the
    // cut to integers, and a tiny error can tip a value over to the next unit.
    QVERIFY(std::abs(pad.topXSize - mmToAltiumUnits(0.2)) <= 1);
    QVERIFY(std::abs(pad.topYSize - mmToAltiumUnits(0.5)) <= 1);
    QCOMPARE(pad.bottomXSize, pad.topXSize);
    QCOMPARE(pad.midYSize, pad.topYSize);
    // The rectangle sits on the outline (Altium's y runs up).
    QVERIFY2(std::abs(pad.x - mmToAltiumUnits(centre.x())) <= 1 &&
                 std::abs(pad.y - mmToAltiumUnits(-centre.y())) <= 1,
             qPrintable(QStringLiteral("pad at (%1, %2)").arg(pad.x).arg(pad.y)));
}

// Without hole points the slot runs along the pad's longer side; with them, their line gives the
// direction. The hole is 1.0 mm wide in each row.
void TestAltiumPcbComponentBuilder::slotHoles_data()
{
    QTest::addColumn<double>("length");
    QTest::addColumn<QSizeF>("size");
    QTest::addColumn<int>("holeShape");
    QTest::addColumn<double>("holeRotation");
    QTest::addColumn<double>("rotation");           // of the pad
    QTest::addColumn<QList<QPointF>>("holePoints"); // mm, y down
    const QList<QPointF> none;
    // The length exceeds the 1.0 mm diameter by just 0.0005 mm, which still counts as round, while
    // the 0.002 mm excess in the next rows makes a slot.
    QTest::addRow("round") << 1.0005 << QSizeF(2, 3) << 0 << 0.0 << 0.0 << none;
    QTest::addRow("slot, wide") << 1.002 << QSizeF(3, 2) << 2 << 0.0 << 0.0 << none;
    QTest::addRow("slot, tall") << 1.002 << QSizeF(2, 3) << 2 << 90.0 << 0.0 << none;
    // The hole points say where the slot lies; its rotation is measured from the pad.
    const QList<QPointF> alongY{{0.0, 0.5}, {0.0, -0.5}};
    // The points lie 1.0 mm apart, which with the 1.0 mm diameter makes the length of 2.0. They
    // run along y, so the angle is 90 although the pad is wider than tall.
    QTest::addRow("slot along y, wide") << 2.0 << QSizeF(3, 2) << 2 << 90.0 << 0.0 << alongY;
    // The slot stands at 90 degrees on the board and so does the pad, which leaves 0 between them.
    QTest::addRow("slot along y, turned pad") << 2.0 << QSizeF(3, 2) << 2 << 0.0 << 90.0 << alongY;
    const QList<QPointF> oblique{{-0.5 * std::cos(M_PI / 5), -0.5 * std::sin(M_PI / 5)},
                                 {0.5 * std::cos(M_PI / 5), 0.5 * std::sin(M_PI / 5)}};
    // The line falls 36 degrees to the right, which is -36 counter-clockwise. A slot looks the
    // same after half a turn, so this is given as 144.
    QTest::addRow("slot at 36 degrees down") << 2.0 << QSizeF(2, 2) << 2 << 144.0 << 0.0 << oblique;
}

void TestAltiumPcbComponentBuilder::slotHoles()
{
    QFETCH(double, length);
    QFETCH(QSizeF, size);
    QFETCH(int, holeShape);
    QFETCH(double, holeRotation);
    QFETCH(double, rotation);
    QFETCH(QList<QPointF>, holePoints);
    IrPad ir = smdPad("1", 0, 0);
    ir.rotation = rotation;
    ir.holePoints = holePoints;
    ir.kind = IrPadKind::ThroughHole;
    ir.size = size;
    ir.holeDiameter = 1.0;
    ir.holeLength = length;
    const AltiumPcbPad pad = buildPcbPad(ir);
    QCOMPARE(int(pad.holeShape), holeShape);
    QVERIFY2(std::abs(pad.holeRotation - holeRotation) < 1e-9,
             qPrintable(QString::number(pad.holeRotation)));
    // The slot length is the overall length, not the distance between the hole points, and it
    // stays 0 for a round hole.
    QCOMPARE(pad.slotLength, holeShape == 2 ? mmToAltiumUnits(length) : 0);
}

// Builds one component from several kinds of shape, since holes become pads, rectangles become
// tracks and circles become arcs. The indexes into the tracks below rely on IR tracks coming
// before rectangles.
void TestAltiumPcbComponentBuilder::holesTracksRectanglesAndCircles()
{
    FootprintIr footprint;
    footprint.name = "F";
    IrHole hole;
    hole.radius = 0.5;
    footprint.holes = {hole};
    IrTrack track;
    track.points = {QPointF(0, 0), QPointF(1, 0), QPointF(1, 1)};
    track.width = 0.2;
    track.layer = IrLayer::TopSilk;
    IrTrack dot;
    // A track needs two points to make a segment, so this one must vanish without leaving a track
    // of zero length.
    dot.points = {QPointF(5, 5)};
    dot.width = 0.2;
    footprint.tracks = {track, dot};
    IrRectangle outline;
    outline.rect = QRectF(-1, -1, 2, 2);
    outline.strokeWidth = 0.1;
    IrRectangle bare = outline;
    bare.strokeWidth = 0.0;
    footprint.rectangles = {outline, bare};
    IrCircle circle;
    circle.radius = 0.5;
    circle.width = 0.1;
    circle.layer = IrLayer::TopSilk;
    footprint.circles = {circle};
    const AltiumPcbComponent c = buildAltiumPcbComponent(footprint);

    QCOMPARE(c.pads.size(), 1);
    const AltiumPcbPad &pad = c.pads.first();
    QVERIFY(pad.name.isEmpty());
    QVERIFY(!pad.plated);
    QVERIFY(!pad.surfaceMount);
    QCOMPARE(int(pad.layer), 74);
    // The radius of 0.5 mm becomes a diameter of 1 mm. The pad is as large as its hole, so no ring
    // of copper is left around it.
    QCOMPARE(pad.holeSize, 393700);
    QCOMPARE(pad.topXSize, 393700);
    QCOMPARE(pad.auxShort, qint16(4));

    // 2 segments of the track, none of the single point, 4 + 4 rectangle edges.
    QCOMPARE(c.tracks.size(), 10);
    QCOMPARE(c.fills.size(), 0);
    // Tracks 0 and 1 come from the IR track, 2 to 5 from the stroked rectangle and 6 to 9 from the
    // one without a stroke.
    QCOMPARE(c.tracks.at(2).width, mmToAltiumUnits(0.1));
    QCOMPARE(c.tracks.at(6).width, mmToAltiumUnits(0.254)); // no stroke: EasyEDA's line width
    QCOMPARE(int(c.tracks.at(2).layer), 33);
    // A circle has no record of its own here: it is one arc from 0 to 360 degrees.
    QCOMPARE(c.arcs.size(), 1);
    QCOMPARE(c.arcs.first().startAngle, 0.0);
    QCOMPARE(c.arcs.first().endAngle, 360.0);
}

// A keep-out region must carry the keep-out flag and layer without being marked as a board cutout,
// which would be a different thing on the board.
void TestAltiumPcbComponentBuilder::regionsAreKeepOutsNotCutouts()
{
    IrSolidRegion region;
    region.points = {QPointF(0, 0), QPointF(1, 0), QPointF(1, 2)};
    region.layer = IrLayer::KeepOut;
    region.keepOut = true;
    const AltiumPcbRegion built = buildPcbRegion(region);
    QVERIFY(!built.boardCutout);
    QVERIFY(built.keepOut);
    QCOMPARE(int(built.layer), 56);
    QCOMPARE(built.v7LayerName, QStringLiteral("KEEPOUT"));
    // The point (1, 2) mm has its y negated and both values cut: 787401.57 becomes 787401. Nothing
    // is centred, as the region is built alone.
    QCOMPARE(built.vertices.at(2), QPointF(393700, -787401));
    region.layer = IrLayer::TopCopper;
    region.keepOut = false;
    QVERIFY(!buildPcbRegion(region).keepOut);
}

// Pins the layer table by raw number. Several IR layers share an Altium layer (14, 18 and 23 all
// give 57), so the mapping cannot be reversed.
void TestAltiumPcbComponentBuilder::layersWithoutCounterpartGiveZero()
{
    QCOMPARE(altiumLayerFromIr(0), 1);
    QCOMPARE(altiumLayerFromIr(1), 32);
    QCOMPARE(altiumLayerFromIr(6), 33);
    QCOMPARE(altiumLayerFromIr(11), 38);
    QCOMPARE(altiumLayerFromIr(14), 57);
    QCOMPARE(altiumLayerFromIr(15), 58);
    QCOMPARE(altiumLayerFromIr(16), 74);
    QCOMPARE(altiumLayerFromIr(17), 56);
    QCOMPARE(altiumLayerFromIr(18), 57);
    QCOMPARE(altiumLayerFromIr(23), 57);
    // Zero stands for no counterpart. It covers numbers between the mapped ones as well as 99, far
    // above them.
    for (int layer : {2, 5, 12, 13, 19, 22, 24, 99})
        QCOMPARE(altiumLayerFromIr(layer), 0);
}

void TestAltiumPcbComponentBuilder::textsMoveWithOurKicadOrigin()
{
    FootprintIr footprint;
    footprint.name = "F";
    IrText text;
    text.text = "U1";
    text.x = 10.0;
    text.y = 10.0;
    text.fontSize = 1.0;
    text.strokeWidth = 0.15;
    footprint.texts = {text};
    Model3DIr model;
    model.name = "m";
    model.stepData = "ISO-10303-21;";
    footprint.models = {model};
    // The origin is our KiCad footprint's, texts included: a text alone sits on it, no body.
    AltiumPcbComponent c = buildAltiumPcbComponent(footprint);
    QCOMPARE(c.texts.first().x, 0);
    QCOMPARE(c.texts.first().y, 0);
    QCOMPARE(c.embeddedModels.size(), 1);
    QVERIFY(c.bodies.isEmpty());
    // With pads the text keeps its place about KiCad's origin.
    footprint.pads = {smdPad("1", 1.0, 0.0), smdPad("2", 3.0, 0.0)};
    c = buildAltiumPcbComponent(footprint);
    QString kicad;
    // The KiCad exporter is run for the origin it returns; the generated text is not used. Taking
    // the origin from there makes this test fail if the two exporters come to disagree on it.
    const QPointF origin = ExporterFootprint::generateFootprintContent(footprint, kicad);
    // Both terms are cut to units before the subtraction. Converting the difference in millimetres
    // instead could be off by one.
    QCOMPARE(c.texts.first().x, toAltiumX(10.0) - toAltiumX(origin.x()));
    QCOMPARE(c.texts.first().y, toAltiumY(10.0) - toAltiumY(origin.y()));
    QCOMPARE(c.pads.first().x, toAltiumX(1.0) - toAltiumX(origin.x()));
    QCOMPARE(c.texts.first().height, 393700);
    QCOMPARE(c.texts.first().strokeWidth, 59055);
}

// Follows one STEP model into its two records, the embedded data and the body that places it. Both
// must carry the same id and planar offsets, since the body refers to its model by that id.
void TestAltiumPcbComponentBuilder::modelsAndBodies()
{
    // The id is computed from the footprint's name and the model's index, so equal input gives an
    // equal id on each run, and two models of one footprint do not collide.
    QCOMPARE(pcbBodyModelId("abc", 0), QStringLiteral("{0C6B7392-22BE-6D45-F394-8C6DDD4192BA}"));
    QVERIFY(pcbBodyModelId("abc", 1) != pcbBodyModelId("abc", 0));

    FootprintIr footprint;
    footprint.name = "abc";
    footprint.pads = {smdPad("1", 1.0, 1.0), smdPad("2", 3.0, 3.0)};
    Model3DIr model;
    model.name = "body";
    model.offsetX = 2.0;
    model.offsetY = 1.0; // y down: 1 mm below the origin
    model.stepOffsetY = 0.5;
    model.offsetZ = 0.1;
    model.rotationZ = 90.0;
    model.stepData = "ISO-10303-21;";
    Model3DIr objOnly;
    objOnly.name = "obj";
    objOnly.objText = "v 0 0 0";
    footprint.models = {model, objOnly};
    const AltiumPcbComponent c = buildAltiumPcbComponent(footprint);
    QCOMPARE(c.embeddedModels.size(), 1); // OBJ-only models are not embedded
    const AltiumPcbEmbeddedModel &embedded = c.embeddedModels.first();
    // Model offsets are moved into the pads' frame, y flipped: centre (2, -2) mm.
    QCOMPARE(embedded.offsetX, double(mmToAltiumUnits(2.0) - 787401));
    // The two y offsets add up to 1.5 mm down, which is -590551 units. The pads' centre at -787401
    // is taken off, leaving 196850, about half a millimetre above the centre.
    QCOMPARE(embedded.offsetY, double(mmToAltiumUnits(-1.5) + 787401));
    // The embedded model keeps its height offset in millimetres, while the body below has the same
    // 0.1 converted to units.
    QCOMPARE(embedded.offsetZ, 0.1);
    QCOMPARE(embedded.id, pcbBodyModelId("abc", 0));
    QCOMPARE(c.bodies.size(), 1);
    const AltiumPcbComponentBody &body = c.bodies.first();
    QCOMPARE(body.modelId, embedded.id);
    QCOMPARE(body.model2dX, embedded.offsetX);
    QCOMPARE(body.model2dY, embedded.offsetY);
    QCOMPARE(body.model3dRotZ, 90.0);
    QCOMPARE(body.model3dDz, mmToAltiumUnits(0.1));
    QCOMPARE(body.overallHeight, 78740);
    QCOMPARE(body.v7Layer, QStringLiteral("MECHANICAL1"));
    QCOMPARE(body.outline.size(), 4);
    // The outline is the box of the pad centres, which lie 1 mm to each side of the middle. The
    // pads' own width and height do not enlarge it.
    QCOMPARE(body.outline.at(0), QPointF(-393701, -393701));
    QCOMPARE(body.outline.at(2), QPointF(393701, 393701));
}

// A STEP file given by path takes the place of the footprint's models: name and bytes come from
// the file, and the old model's 5 mm offset is not carried over.
void TestAltiumPcbComponentBuilder::stepFileReplacesTheFootprintModels()
{
    QTemporaryDir dir;
    const QString step = dir.filePath("part.step");
    QVERIFY(Test::writeFile(step, "ISO-10303-21; file"));
    FootprintIr footprint;
    footprint.name = "F";
    footprint.pads = {smdPad("1", 0, 0)};
    Model3DIr own;
    own.name = "own";
    own.offsetX = 5;
    own.stepData = "own bytes";
    footprint.models = {own};
    AltiumPcbComponent c = buildAltiumPcbComponent(footprint, step);
    QCOMPARE(c.embeddedModels.size(), 1);
    QCOMPARE(c.embeddedModels.first().name, QStringLiteral("part.step"));
    QCOMPARE(c.embeddedModels.first().stepData, QByteArray("ISO-10303-21; file"));
    QCOMPARE(c.embeddedModels.first().offsetX, 0.0);
    // A path that cannot be read gives no model at all. The builder does not fall back to the
    // footprint's own model, although one is present.
    c = buildAltiumPcbComponent(footprint, dir.filePath("missing.step"));
    QVERIFY(c.embeddedModels.isEmpty());
    QVERIFY(c.bodies.isEmpty());
}

// Covers the box, the shift and the centring on hand-made records with small numbers, where an
// error of one unit shows.
void TestAltiumPcbComponentBuilder::boundingBoxAndTranslate()
{
    AltiumPcbComponent c;
    QVERIFY(!c.boundingBox(false).valid);
    AltiumPcbPad pad;
    pad.x = 393700;
    pad.topXSize = 787400;
    c.pads = {pad};
    PcbBoundingBox box = c.boundingBox(false);
    QVERIFY(box.valid);
    QCOMPARE(box.minX, 393700);
    QCOMPARE(box.maxX, 393700); // sizes do not widen the box
    AltiumPcbArc arc;
    arc.x = 0;
    arc.radius = 100;
    // A quarter arc from 0 to 90 degrees does not itself reach below or left of its centre, so the
    // -100 values below can come only from the whole circle.
    arc.startAngle = 0;
    arc.endAngle = 90;
    c.arcs = {arc};
    box = c.boundingBox(false);
    QCOMPARE(box.minX, -100);
    QCOMPARE(box.minY, -100); // the full circle counts
    AltiumPcbRegion region;
    region.vertices = {QPointF(1e30, 0)};
    c.regions = {region};
    // A value too large for an integer is held at the limit and does not wrap. The flag selects
    // which limit: 64-bit when true, 32-bit when false.
    QCOMPARE(c.boundingBox(true).maxX, std::numeric_limits<qint64>::max());
    QCOMPARE(c.boundingBox(false).maxX, std::numeric_limits<qint32>::max());
    c.regions.clear();
    AltiumPcbEmbeddedModel model;
    model.offsetX = 10;
    c.embeddedModels = {model};
    AltiumPcbComponentBody body;
    body.model2dX = 10;
    c.bodies = {body};
    // The arguments are subtracted, as a centre would be: 393700 - 4 is 393696 and 0 - (-6) is 6.
    c.translate(4, -6);
    QCOMPARE(c.pads.first().x, 393696);
    QCOMPARE(c.pads.first().y, 6);
    QCOMPARE(c.embeddedModels.first().offsetX, 6.0);
    QCOMPARE(c.bodies.first().model2dX, 10.0); // bodies stay

    // The centre of a box from -3 to 0 is -1 (cut toward zero).
    FootprintIr footprint;
    footprint.name = "F";
    IrTrack track;
    track.width = 0.1;
    // One unit is 0.0254 / 10000 mm, so this x is -3.5 units and is cut to -3.
    track.points = {QPointF(-3.5 * 0.0254 / 10000, 0), QPointF(0, 0)}; // -3 units
    footprint.tracks = {track};
    const AltiumPcbComponent centred = buildAltiumPcbComponent(footprint);
    // The expected value is -2. Rounding the centre down to -2 would give -1 here, so this pins
    // the direction of the division.
    QCOMPARE(centred.tracks.first().x1, -3 - (-1));
}

// The class uses Q_OBJECT inside a .cpp file, so the moc output has to be included after the
// class, under this file's own base name.
CORVANE_TEST_GUILESS_MAIN(TestAltiumPcbComponentBuilder)
#include "tst_AltiumPcbComponentBuilder.moc"
