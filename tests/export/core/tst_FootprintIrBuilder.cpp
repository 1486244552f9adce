/*
 * Checks the step that turns parsed EasyEDA footprint records into the neutral footprint IR in
 * millimetres. The first tests call the small helpers directly (layer ids, shape names, point
 * lists, arc paths, signed angles); the later ones build a FootprintData by hand, run it through
 * buildFootprintIr() and inspect the result. The last test does the same with whole recorded
 * answers read through EasyedaImporter. Lengths and positions are expected to be scaled by 0.254,
 * one EasyEDA unit in millimetres, with y still pointing down.
 */
#include "export/core/FootprintIrBuilder.h"
#include "import/EasyedaImporter.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QJsonDocument>
#include <QTest>

#include <cmath>

using namespace Corvane;

namespace {

// Returns a null pointer when the fixture cannot be opened, so the caller has to test it before
// use. Text that is not JSON does not stop here: it yields an empty object, which is passed on to
// the importer.
QSharedPointer<FootprintData> importFixture(const QString &name)
{
    QFile file(Test::fixturePath("easyeda/" + name));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return EasyedaImporter::importFootprintData(
        QJsonDocument::fromJson(file.readAll()).object().value("result").toObject());
}

// The tolerance is absolute, which suits millimetre values of footprint size. A NaN on either side
// makes the comparison false, so it fails a test instead of slipping through.
bool fuzzy(double a, double b)
{
    return std::abs(a - b) < 1e-9;
}

// A numbered pad in EasyEDA units: centre (100, -50) becomes (25.4, -12.7) mm and size 10 x 20
// becomes 2.54 x 5.08 mm. The caller chooses the kind of pad through the hole: a radius above 0
// gives a through-hole pad, 0 a surface-mount one. Tests below count on these numbers and on the
// rotation of 270.
FootprintPad sourcePad(const QString &shape, double holeRadius, int layer)
{
    FootprintPad pad;
    pad.shape = shape;
    pad.center_x = 100;
    pad.center_y = -50;
    pad.width = 10;
    pad.height = 20;
    pad.hole_radius = holeRadius;
    pad.layer_id = layer;
    pad.number = "1";
    pad.rotation = 270;
    return pad;
}

// A layer record with just the two fields that the mask and paste expansions are looked up by.
FootprintLayer layerEntry(int id, double expansion)
{
    FootprintLayer layer;
    layer.layer_id = id;
    layer.expansion = expansion;
    return layer;
}

} // namespace

class TestFootprintIrBuilder : public QObject
{
    Q_OBJECT

private slots:
    void defaults();
    void layerIds_data();
    void layerIds();
    void padShapes_data();
    void padShapes();
    void pointLists_data();
    void pointLists();
    void arcPaths_data();
    void arcPaths();
    void signedAngles_data();
    void signedAngles();
    void pads();
    void viasBecomeUnnumberedPlatedPads();
    void smdExpansions_data();
    void smdExpansions();
    void slotHolePoints_data();
    void slotHolePoints();
    void polygonPad();
    void otherElements();
    void realFootprints_data();
    void realFootprints();
};

void TestFootprintIrBuilder::defaults()
{
    const FootprintIr footprint;
    QVERIFY(footprint.pads.isEmpty() && footprint.texts.isEmpty() && footprint.models.isEmpty());
    QCOMPARE(footprint.height, 0.0);
    QVERIFY(!footprint.hasBoundingBox);
    QVERIFY(!footprint.hasThroughHolePads());
    const IrPad pad;
    // A pad starts out plated, with mask and paste openings enabled, so code that builds an IrPad
    // by hand has to switch these off where they do not apply.
    QVERIFY(pad.plated && pad.maskEnabled && pad.pasteEnabled);
    QCOMPARE(IrText().layer, IrLayer::TopSilk);
    QVERIFY(IrText().visible);
    QCOMPARE(IrOutline().layer, IrLayer::BoardOutline);
    QCOMPARE(IrArc().layer, IrLayer::TopSilk);
    QCOMPARE(IrRectangle().layer, IrLayer::TopSilk);
}

void TestFootprintIrBuilder::layerIds_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<int>("layer");
    // Several ids share one IR layer, so the mapping cannot be reversed: 0, 3 and 101 all end as
    // TopSilk. Ids in gaps of the table and beyond its ends must give Unknown. Id 11 is the board
    // outline here, while a pad on layer 11 is treated separately and becomes MultiLayer, as
    // pads() checks.
    const QList<QPair<QList<int>, IrLayer>> table{
        {{1, 9}, IrLayer::TopCopper},      {{2}, IrLayer::BottomCopper},
        {{0, 3, 101}, IrLayer::TopSilk},   {{4, 103}, IrLayer::BottomSilk},
        {{5}, IrLayer::TopPaste},          {{6}, IrLayer::BottomPaste},
        {{7}, IrLayer::TopMask},           {{8}, IrLayer::BottomMask},
        {{10, 11}, IrLayer::BoardOutline}, {{12, 15, 20, 21, 22}, IrLayer::Document},
        {{13, 100}, IrLayer::TopAssembly}, {{14, 102}, IrLayer::BottomAssembly},
        {{99}, IrLayer::KeepOut},          {{-1, 16, 19, 23, 98, 104}, IrLayer::Unknown},
    };
    for (const auto &row : table) {
        // The id is also the row's name, so an id listed twice in the table would give two rows
        // that cannot be told apart.
        for (int id : row.first)
            QTest::addRow("%d", id) << id << int(row.second);
    }
}

void TestFootprintIrBuilder::layerIds()
{
    QFETCH(int, id);
    QFETCH(int, layer);
    QCOMPARE(int(irLayerFromEasyeda(id)), layer);
}

// Names are matched whole and without regard to case. Whatever is not recognised ends as Rect, so
// a new source shape shows up as a rectangle and not as an error.
void TestFootprintIrBuilder::padShapes_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("shape");
    QTest::addRow("ellipse") << "ELLIPSE" << int(IrPadShape::Ellipse);
    QTest::addRow("circle, lower case") << "circle" << int(IrPadShape::Ellipse);
    QTest::addRow("round") << "Round" << int(IrPadShape::Ellipse);
    QTest::addRow("rect") << "RECT" << int(IrPadShape::Rect);
    QTest::addRow("rectangle") << "rectangle" << int(IrPadShape::Rect);
    QTest::addRow("oval") << "OVAL" << int(IrPadShape::Oval);
    QTest::addRow("rounded rect") << "RoundedRect" << int(IrPadShape::RoundRect);
    QTest::addRow("rounded rectangle") << "ROUNDEDRECTANGLE" << int(IrPadShape::RoundRect);
    QTest::addRow("polygon") << "POLYGON" << int(IrPadShape::Polygon);
    QTest::addRow("octagon") << "octagon" << int(IrPadShape::Polygon);
    QTest::addRow("trapezoid") << "Trapezoid" << int(IrPadShape::Trapezoid);
    // One leading blank is enough to miss the match, and the pad falls back to Rect.
    QTest::addRow("not trimmed") << " OVAL" << int(IrPadShape::Rect);
    QTest::addRow("empty") << "" << int(IrPadShape::Rect);
    QTest::addRow("unknown") << "STAR" << int(IrPadShape::Rect);
}

void TestFootprintIrBuilder::padShapes()
{
    QFETCH(QString, name);
    QFETCH(int, shape);
    QCOMPARE(int(padShapeFromName(name)), shape);
}

void TestFootprintIrBuilder::pointLists_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("scale");
    QTest::addColumn<QList<QPointF>>("points");
    // Pairs are formed by position before they are checked: (1, 2) is kept, (x, 4) is skipped as a
    // whole and 5 has no partner. A bad token therefore does not shift the numbers after it into
    // wrong pairs.
    QTest::addRow("bad pair skipped, odd part left")
        << "1 2 x 4 5" << 1.0 << QList<QPointF>{{1, 2}};
    QTest::addRow("scaled, blanks")
        << "  10  10\t20 -10 " << 0.254 << QList<QPointF>{{2.54, 2.54}, {5.08, -2.54}};
    QTest::addRow("empty") << "" << 0.254 << QList<QPointF>{};
    // Splitting at blanks gives "1,2", "3" and "4". The first pair fails because "1,2" is not a
    // number, and 4 is left over, so nothing remains.
    QTest::addRow("commas are not separators") << "1,2 3 4" << 1.0 << QList<QPointF>{};
}

void TestFootprintIrBuilder::pointLists()
{
    QFETCH(QString, text);
    QFETCH(double, scale);
    QFETCH(QList<QPointF>, points);
    const QList<QPointF> parsed = parseScaledPointList(text, scale);
    // The sizes must agree first, since the loop indexes both lists with the same counter.
    QCOMPARE(parsed.size(), points.size());
    for (qsizetype i = 0; i < parsed.size(); ++i)
        QVERIFY(fuzzy(parsed.at(i).x(), points.at(i).x()) &&
                fuzzy(parsed.at(i).y(), points.at(i).y()));
}

void TestFootprintIrBuilder::arcPaths_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QList<double>>("arc"); // centre x, centre y, radius, start, end
    // From (0, 0) to (20, 0) with radius 10 the centre is (10, 0), that is 2.54 mm. The start lies
    // to its left, at 180 degrees, and sweep 1 adds 180, so the end is written as 360 and not
    // folded back to 0.
    QTest::addRow("half circle, sweep 1")
        << "M 0 0 A 10 10 0 0 1 20 0" << QList<double>{2.54, 0, 2.54, 180, 360};
    QTest::addRow("compact syntax")
        << "M0,0A10,10,0,0,1,20,0" << QList<double>{2.54, 0, 2.54, 180, 360};
    // Starting from the origin, a relative and an absolute end point would be the same; the row
    // shows that lower-case letters are accepted.
    QTest::addRow("relative commands read as absolute")
        << "m 0 0 a 10 10 0 0 1 20 0" << QList<double>{2.54, 0, 2.54, 180, 360};
    // The same chord swept the other way: 180 - 180 = 0. Whether the end angle lies above or below
    // the start angle is what carries the direction of the arc.
    QTest::addRow("sweep 0") << "M 0 0 A 10 10 0 0 0 20 0" << QList<double>{2.54, 0, 2.54, 180, 0};
    // A minus sign starts a new number even without a blank: the path runs from (-10, -10) to (10,
    // -10), so the centre is (0, -10), or y = -2.54 mm.
    QTest::addRow("minus signs separate")
        << "M-10-10A10 10 0 0 1 10-10" << QList<double>{0, -2.54, 2.54, 180, 360};
    // Start (10, 0) is at 0 degrees and end (0, 10) at 90 around the origin, because angles grow
    // towards positive y, which points down.
    QTest::addRow("quarter, large radius kept")
        << "M 10 0 A 10 10 0 0 1 0 10" << QList<double>{0, 0, 2.54, 0, 90};
    // From here on the path cannot be used: a zero radius, no start point, or six arc numbers
    // where seven are needed. Each gives a geometry of zeros, so a radius of 0 tells the caller
    // that there is no arc.
    QTest::addRow("zero radius") << "M 0 0 A 0 10 0 0 1 20 0" << QList<double>{0, 0, 0, 0, 0};
    QTest::addRow("no move") << "A 10 10 0 0 1 20 0" << QList<double>{0, 0, 0, 0, 0};
    QTest::addRow("too few arc numbers")
        << "M 0 0 A 10 10 0 0 1 20" << QList<double>{0, 0, 0, 0, 0};
    QTest::addRow("empty") << "" << QList<double>{0, 0, 0, 0, 0};
}

void TestFootprintIrBuilder::arcPaths()
{
    QFETCH(QString, path);
    QFETCH(QList<double>, arc);
    const ArcGeometry geometry = parseArcPath(path, 0.254);
    const QList<double> actual{geometry.centerX, geometry.centerY, geometry.radius,
                               geometry.startAngle, geometry.endAngle};
    // The message carries the index of the wrong value in the order centre x, centre y, radius,
    // start, end, since a plain failure would not say which of the five differs.
    for (int i = 0; i < 5; ++i)
        QVERIFY2(std::abs(actual.at(i) - arc.at(i)) < 1e-6,
                 qPrintable(QStringLiteral("value %1: %2, expected %3")
                                .arg(i)
                                .arg(actual.at(i))
                                .arg(arc.at(i))));
}

void TestFootprintIrBuilder::signedAngles_data()
{
    QTest::addColumn<QList<double>>("vectors");
    QTest::addColumn<double>("angle");
    // The vectors column holds x1, y1, x2, y2, and the result is in radians, unlike the degrees of
    // the arc geometry above.
    QTest::addRow("counter-clockwise") << QList<double>{1, 0, 0, 1} << M_PI / 2;
    QTest::addRow("clockwise") << QList<double>{1, 0, 0, -1} << -M_PI / 2;
    // For opposite vectors both signs describe the same turn; the expected one is +pi.
    QTest::addRow("opposite") << QList<double>{1, 0, -2, 0} << M_PI;
    // A vector of length zero has no direction, and the answer has to be 0 and not a NaN.
    QTest::addRow("zero vector") << QList<double>{0, 0, 1, 0} << 0.0;
}

void TestFootprintIrBuilder::signedAngles()
{
    QFETCH(QList<double>, vectors);
    QFETCH(double, angle);
    QVERIFY(fuzzy(signedAngleBetween(vectors[0], vectors[1], vectors[2], vectors[3]), angle));
}

void TestFootprintIrBuilder::viasBecomeUnnumberedPlatedPads()
{
    FootprintData source;
    // An ordinary pad goes in first to show that vias are appended behind the source's own pads:
    // the via is expected at index 1.
    source.pads << sourcePad("RECT", 0, 1);
    // The record gives a diameter of 2.4 and a hole radius of 0.6. The pad is thus 2.4 * 0.254 =
    // 0.6096 mm across, and the hole diameter is 2 * 0.6 * 0.254 = 0.3048 mm.
    source.vias << EasyedaImporter::importViaData("VIA~3994.095~2998.032~2.4~GND~0.6~gge1102~0");
    const FootprintIr footprint = buildFootprintIr(source);
    QCOMPARE(footprint.pads.size(), 2);
    const IrPad &via = footprint.pads.at(1);
    QVERIFY(via.number.isEmpty());
    QCOMPARE(via.kind, IrPadKind::ThroughHole);
    QCOMPARE(via.layer, IrLayer::MultiLayer);
    QCOMPARE(via.shape, IrPadShape::Ellipse);
    QVERIFY(via.plated);
    QVERIFY(fuzzy(via.x, 3994.095 * 0.254) && fuzzy(via.y, 2998.032 * 0.254));
    QVERIFY(fuzzy(via.size.width(), 0.6096) && fuzzy(via.size.height(), 0.6096));
    QVERIFY(fuzzy(via.holeDiameter, 0.3048));
    QCOMPARE(via.net, QStringLiteral("GND"));
    // Vias alone do not make a surface-mount part a through-hole one.
    QVERIFY(!footprint.hasThroughHolePads());
}

void TestFootprintIrBuilder::pads()
{
    FootprintData source;
    // One pad with a hole and one without, so that both kinds come out of the same build and their
    // order can be checked.
    source.pads << sourcePad("OVAL", 0.3, 11) << sourcePad("RECT", 0, 1);
    source.pads.first().hole_length = 40;
    source.pads.first().net = "GND";
    source.pads.first().is_plated = true;
    const FootprintIr footprint = buildFootprintIr(source);
    QCOMPARE(footprint.pads.size(), 2);
    const IrPad &through = footprint.pads.at(0);
    QCOMPARE(through.kind, IrPadKind::ThroughHole);
    // The source has a radius and the IR a diameter: 2 * 0.3 * 0.254 = 0.1524. The slot length
    // below is a full length already and is only scaled: 40 * 0.254 = 10.16.
    QVERIFY(fuzzy(through.holeDiameter, 0.1524));
    QVERIFY(fuzzy(through.holeLength, 10.16));
    QVERIFY(fuzzy(through.x, 25.4) && fuzzy(through.y, -12.7));
    QVERIFY(fuzzy(through.size.width(), 2.54) && fuzzy(through.size.height(), 5.08));
    QCOMPARE(through.rotation, 270.0);
    QCOMPARE(through.layer, IrLayer::MultiLayer); // layer 11 of a pad: every copper layer
    QCOMPARE(through.net, QStringLiteral("GND"));
    QCOMPARE(through.shape, IrPadShape::Oval);
    const IrPad &smd = footprint.pads.at(1);
    QCOMPARE(smd.kind, IrPadKind::Smd);
    QCOMPARE(smd.holeDiameter, 0.0);
    QVERIFY(footprint.hasThroughHolePads());
}

void TestFootprintIrBuilder::smdExpansions_data()
{
    QTest::addColumn<int>("layer");
    QTest::addColumn<double>("hole");
    QTest::addColumn<double>("mask");
    QTest::addColumn<double>("paste");
    QTest::addRow("top copper: ids 7 and 5, first entry") << 1 << 0.0 << 0.7 << 0.5;
    QTest::addRow("bottom copper: ids 8 and 6") << 2 << 0.0 << 0.8 << 0.6;
    // The pad sits on layer 1, for which entries exist, yet the hole alone sets both expansions to
    // 0.
    QTest::addRow("through-hole: none") << 1 << 1.0 << 0.0 << 0.0;
}

void TestFootprintIrBuilder::smdExpansions()
{
    QFETCH(int, layer);
    QFETCH(double, hole);
    QFETCH(double, mask);
    QFETCH(double, paste);
    FootprintData source;
    source.pads << sourcePad("RECT", hole, layer);
    // Each entry has its own value, so a lookup under the wrong id shows at once. Id 7 appears
    // twice, and the first one has to win: 0.7, not 9.9.
    source.layers << layerEntry(5, 0.5) << layerEntry(6, 0.6) << layerEntry(7, 0.7)
                  << layerEntry(7, 9.9) << layerEntry(8, 0.8);
    const IrPad pad = buildFootprintIr(source).pads.first();
    // The expansions are compared unscaled: they pass into the IR as they are, without the factor
    // 0.254.
    QCOMPARE(pad.maskExpansion, mask);
    QCOMPARE(pad.pasteExpansion, paste);
}

void TestFootprintIrBuilder::slotHolePoints_data()
{
    QTest::addColumn<double>("holeLength");
    QTest::addColumn<QString>("holePoint");
    QTest::addColumn<QList<QPointF>>("points"); // mm, y down
    // The y values -54 and -46 lie 4 units either side of the pad's centre at -50. The points stay
    // in footprint coordinates and are not made relative to the pad.
    const QList<QPointF> ends{{100 * 0.254, -54 * 0.254}, {100 * 0.254, -46 * 0.254}};
    QTest::addRow("slot") << 12.0 << "100 -54 100 -46" << ends;
    // Points are kept only for a slot: with a hole length of 0 the same valid text is ignored.
    QTest::addRow("round hole") << 0.0 << "100 -54 100 -46" << QList<QPointF>{};
    QTest::addRow("no points") << 12.0 << "" << QList<QPointF>{};
    // An axis needs exactly two points. With one or three the list comes out empty, and is not
    // padded or cut to two.
    QTest::addRow("one point") << 12.0 << "100 -54" << QList<QPointF>{};
    QTest::addRow("three points") << 12.0 << "100 -54 100 -46 100 -40" << QList<QPointF>{};
    // Qt's conversion from text to double accepts "nan", so a successful parse is not enough; one
    // such coordinate costs the slot both points.
    QTest::addRow("not a number") << 12.0 << "100 -54 nan -46" << QList<QPointF>{};
}

void TestFootprintIrBuilder::slotHolePoints()
{
    QFETCH(double, holeLength);
    QFETCH(QString, holePoint);
    QFETCH(QList<QPointF>, points);
    FootprintData data;
    FootprintPad pad = sourcePad("OVAL", 2.0, 11);
    pad.hole_length = holeLength;
    pad.hole_point = holePoint;
    data.pads.append(pad);
    const FootprintIr ir = buildFootprintIr(data);
    QCOMPARE(ir.pads.size(), 1);
    const QList<QPointF> &kept = ir.pads.first().holePoints;
    QCOMPARE(kept.size(), points.size());
    for (qsizetype i = 0; i < points.size(); ++i)
        QVERIFY(fuzzy(kept.at(i).x(), points.at(i).x()) && fuzzy(kept.at(i).y(), points.at(i).y()));
}

void TestFootprintIrBuilder::polygonPad()
{
    FootprintData source;
    FootprintPad pad = sourcePad("octagon", 0, 1);
    pad.center_x = 15;
    pad.center_y = 15;
    // Corners are absolute in the source and relative to the pad's centre in the IR: (10 - 15) *
    // 0.254 = -1.27. The 270 degrees of sourcePad() are not applied to them, as the expected
    // corners keep their unrotated order and signs.
    pad.points = "10 10 20 10 20 20";
    source.pads << pad;
    const IrPad result = buildFootprintIr(source).pads.first();
    QCOMPARE(result.shape, IrPadShape::Polygon);
    const QList<QPointF> expected{{-1.27, -1.27}, {1.27, -1.27}, {1.27, 1.27}};
    QCOMPARE(result.polygon.size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i)
        QVERIFY(fuzzy(result.polygon.at(i).x(), expected.at(i).x()) &&
                fuzzy(result.polygon.at(i).y(), expected.at(i).y()));
}

void TestFootprintIrBuilder::otherElements()
{
    FootprintData source;
    source.info.name = "PKG";
    source.info.description = "desc";
    source.bbox.width = 0; // no courtyard may be drawn from it
    source.bbox.height = 10;
    FootprintArc fallback;
    // Three arcs for three outcomes: a path of lines with enough points for the fallback, one with
    // a single point that leaves nothing to compute, and a real arc command.
    fallback.path = "M 0 0 L 10 0 L 20 0";
    FootprintArc empty;
    empty.path = "M 0 0";
    FootprintArc real;
    real.path = "M 0 0 A 10 10 0 0 1 20 0";
    real.stroke_width = 1;
    real.layer_id = 3;
    source.arcs << fallback << empty << real;
    FootprintOutline modelOutline;
    // Layer 19 carries the outline of the 3D model. It adds no board outline, but its centre,
    // (0.5, 0.5) here, decides where the model is placed.
    modelOutline.layer_id = 19;
    modelOutline.path = "M 0 0 L 1 1";
    FootprintOutline board;
    board.layer_id = 11;
    board.path = "0 0 10 0";
    source.outlines << modelOutline << board;
    FootprintSolidRegion keepOut;
    keepOut.layer_id = 99;
    keepOut.path = "M 0 0 L 10 0 L 10 10 Z";
    source.solid_regions << keepOut;
    FootprintHole hole;
    hole.center_x = 10;
    hole.radius = 2;
    source.holes << hole;
    FootprintText text;
    text.type = "N";
    text.mirror = "TRUE";
    text.rotation = 90;
    text.font_size = 10;
    text.is_displayed = true;
    source.texts << text;
    source.model_3d.name = "Body";
    source.model_3d.translation = Vector3D{10, 20, 30};
    source.model_3d.rotation = Vector3D{0, 0, 180};
    source.model_3d.step_offset_mm = Vector3D{1, 2, 3};
    source.model_3d.raw_obj = "v 0 0 0";

    const FootprintIr footprint = buildFootprintIr(source);
    QCOMPARE(footprint.name, QStringLiteral("PKG"));
    QCOMPARE(footprint.description, QStringLiteral("desc"));
    QVERIFY(!footprint.hasBoundingBox);
    QCOMPARE(footprint.height, 0.0);

    // Every arc is kept; an unusable path falls back to its flattened points.
    QCOMPARE(footprint.arcs.size(), 3);
    // Third point as centre, its distance to the first as radius.
    QVERIFY(fuzzy(footprint.arcs.at(0).centerX, 5.08) && fuzzy(footprint.arcs.at(0).radius, 5.08));
    QCOMPARE(footprint.arcs.at(0).startAngle, 0.0);
    QCOMPARE(footprint.arcs.at(1).radius, 0.0);
    QVERIFY(fuzzy(footprint.arcs.at(2).radius, 2.54));
    QVERIFY(fuzzy(footprint.arcs.at(2).width, 0.254));
    QCOMPARE(footprint.arcs.at(2).layer, IrLayer::TopSilk);

    // The model's own outline is dropped; a bare number list reads as points.
    QCOMPARE(footprint.outlines.size(), 1);
    QCOMPARE(footprint.outlines.first().layer, IrLayer::BoardOutline);
    QCOMPARE(footprint.outlines.first().points.size(), 2);
    QVERIFY(fuzzy(footprint.outlines.first().points.at(1).x(), 2.54));

    QCOMPARE(footprint.solidRegions.first().layer, IrLayer::KeepOut);
    QVERIFY(footprint.solidRegions.first().keepOut);
    // Three corners are given, so a fourth point can only come from the closing Z.
    QVERIFY(footprint.solidRegions.first().points.size() >= 4);

    QVERIFY(fuzzy(footprint.holes.first().radius, 0.508)); // a radius, not a diameter
    QVERIFY(fuzzy(footprint.holes.first().x, 2.54));

    const IrText &irText = footprint.texts.first();
    QVERIFY(irText.isNameText && irText.mirrored && irText.visible);
    QCOMPARE(irText.rotation, 90.0);
    QVERIFY(fuzzy(irText.fontSize, 2.54));

    QCOMPARE(footprint.models.size(), 1);
    const Model3DIr &model = footprint.models.first();
    QCOMPARE(model.name, QStringLiteral("Body"));
    // Placed on the centre of the model outline EasyEDA draws ((0.5, 0.5) units), not on the
    // SVGNODE origin; the height is EasyEDA's z.
    QVERIFY(fuzzy(model.offsetX, 0.127) && fuzzy(model.offsetY, 0.127) &&
            fuzzy(model.offsetZ, 7.62));
    QCOMPARE(model.rotationZ, 180.0);
    // The STEP offset is in millimetres already and must not be scaled again, unlike the
    // translation, where 30 * 0.254 gives 7.62.
    QCOMPARE(model.stepOffsetY, 2.0);
    QCOMPARE(model.objText, QStringLiteral("v 0 0 0"));
    QVERIFY(model.hasObjData() && !model.hasStepData());
}

void TestFootprintIrBuilder::realFootprints_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addRow("USB-C: polygon pads, holes, slots") << "C165948.json";
    QTest::addRow("SOT-223 with its 3D model") << "C6186.json";
    QTest::addRow("QFN with an arc") << "C15464.json";
}

// Every source element reaches the IR in millimetres, in source order.
void TestFootprintIrBuilder::realFootprints()
{
    QFETCH(QString, fixture);
    const QSharedPointer<FootprintData> source = importFixture(fixture);
    QVERIFY(source);
    const FootprintIr footprint = buildFootprintIr(*source);
    // buildFootprintIr() appends vias to the pads, so this equality holds only for fixtures
    // without vias; a new fixture with some has to count them too. Outlines are left out of the
    // comparison because the model's own outline is dropped on the way.
    QCOMPARE(footprint.pads.size(), source->pads.size());
    QCOMPARE(footprint.holes.size(), source->holes.size());
    QCOMPARE(footprint.tracks.size(), source->tracks.size());
    QCOMPARE(footprint.arcs.size(), source->arcs.size());
    QCOMPARE(footprint.texts.size(), source->texts.size());
    QCOMPARE(footprint.solidRegions.size(), source->solid_regions.size());
    for (qsizetype i = 0; i < footprint.pads.size(); ++i) {
        const FootprintPad &pad = source->pads.at(i);
        QVERIFY(fuzzy(footprint.pads.at(i).x, pad.center_x * 0.254));
        QVERIFY(fuzzy(footprint.pads.at(i).y, pad.center_y * 0.254));
        // The hole radius alone decides the kind, whatever layer the pad is on.
        QCOMPARE(footprint.pads.at(i).kind == IrPadKind::ThroughHole, pad.hole_radius > 0);
        if (footprint.pads.at(i).shape == IrPadShape::Polygon)
            QVERIFY(!footprint.pads.at(i).polygon.isEmpty());
    }
    // A radius of 0 would mean that neither the path nor its fallback points gave an arc.
    for (const IrArc &arc : footprint.arcs)
        QVERIFY(arc.radius > 0);
    QCOMPARE(footprint.models.size(), source->model_3d.hasModel() ? 1 : 0);
    QVERIFY(footprint.hasBoundingBox);
}

CORVANE_TEST_GUILESS_MAIN(TestFootprintIrBuilder)
#include "tst_FootprintIrBuilder.moc"
