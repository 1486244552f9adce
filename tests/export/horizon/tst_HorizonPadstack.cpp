/*
 * Writes padstacks from small hand-made pads and a mounting hole, parses the JSON back and checks
 * the values in it. Lengths go in as millimetres and come out of the shapes, holes and vertices as
 * whole nanometres. A pad's turn is shared between the padstack and horizonPadPlacementAngle(), so
 * the tests that set a rotation check both. Pad problems are reported through a message list owned
 * by the caller.
 */
#include "export/horizon/HorizonPadstack.h"
#include "export/horizon/HorizonPoolConventions.h"
#include "support/TestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QSet>
#include <QTest>

#include <cmath>

using namespace Corvane;

namespace {

// Fields not set here keep the IrPad defaults. The tests rely on those giving a top side pad with
// copper, mask and paste, and override what they vary.
IrPad smdPad(IrPadShape shape, double width, double height)
{
    IrPad pad;
    pad.number = "1";
    pad.shape = shape;
    pad.size = QSizeF(width, height);
    return pad;
}

// A written padstack document as an object.
QJsonObject readPadstack(const QByteArray &document)
{
    // Text that does not parse gives an empty object, so a broken document shows up as failed
    // comparisons on missing values.
    return QJsonDocument::fromJson(document).object();
}

// Flattens an object of objects into a list in key order, dropping the keys. An absent member
// gives an empty list, so callers check the count before using first().
QList<QJsonObject> members(const QJsonObject &padstack, const char *member)
{
    QList<QJsonObject> objects;
    const QJsonObject all = padstack.value(member).toObject();
    for (auto it = all.begin(); it != all.end(); ++it)
        objects.append(it.value().toObject());
    return objects;
}

} // namespace

class TestHorizonPadstack : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void programLines_data();
    void programLines();
    void rotationStaysInThePackage();
    void throughHolePads_data();
    void throughHolePads();
    void outlinePadIsFlippedNotTurned();
    void bottomPad();
    void keepOutPadIsRefused();
    void mountingHole();
};

// Runs once before the tests. German writes a decimal comma, so a number formatted through the
// default locale would give 1,200000mm and fail the program comparison.
void TestHorizonPadstack::initTestCase()
{
    QLocale::setDefault(QLocale(QLocale::German));
}

void TestHorizonPadstack::programLines_data()
{
    QTest::addColumn<int>("shape");
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("height");
    QTest::addColumn<bool>("paste");
    QTest::addColumn<QString>("program");
    // A circle has one size, so one number and a plain +; shapes with width and height take two
    // numbers and +xy. The expansion is doubled because it applies on both sides.
    QTest::addRow("1.2 mm circle, mask only") << int(IrPadShape::Ellipse) << 1.2 << 1.2 << false
                                              << "1.200000mm\n"
                                                 "get-parameter [ solder_mask_expansion ] 2 * +\n"
                                                 "set-shape [ mask circle ]";
    QTest::addRow("1.2 x 0.6 mm rectangle") << int(IrPadShape::Rect) << 1.2 << 0.6 << true
                                            << "1.200000mm 0.600000mm\n"
                                               "get-parameter [ solder_mask_expansion ] 2 * +xy\n"
                                               "set-shape [ mask rectangle ]\n"
                                               "1.200000mm 0.600000mm\n"
                                               "get-parameter [ paste_mask_contraction ] 2 * -xy\n"
                                               "set-shape [ paste rectangle ]";
    QTest::addRow("oval") << int(IrPadShape::Oval) << 1.0 << 0.5 << false
                          << "1.000000mm 0.500000mm\n"
                             "get-parameter [ solder_mask_expansion ] 2 * +xy\n"
                             "set-shape [ mask obround ]";
}

void TestHorizonPadstack::programLines()
{
    QFETCH(int, shape);
    QFETCH(double, width);
    QFETCH(double, height);
    QFETCH(bool, paste);
    QFETCH(QString, program);
    IrPad pad = smdPad(static_cast<IrPadShape>(shape), width, height);
    pad.pasteEnabled = paste;
    // Neither amount appears in the program, which names the parameters instead; the values belong
    // in parameter_set, 0.05 mm as 50000.
    pad.maskExpansion = 0.05;
    pad.pasteExpansion = -0.02;
    QStringList messages;
    const QJsonObject padstack =
        readPadstack(writeHorizonPadstack(pad, horizonUuid("padstack", "F/1"), "Pad 1", messages));
    QCOMPARE(padstack.value("parameter_program").toString(), program);
    QCOMPARE(padstack.value("parameter_set").toObject().value("solder_mask_expansion").toInteger(),
             50000);
    QCOMPARE(padstack.value("parameter_set").toObject().contains("paste_mask_contraction"), paste);
    QCOMPARE(padstack.value("padstack_type").toString(), QStringLiteral("top"));
    QVERIFY(messages.isEmpty());
}

void TestHorizonPadstack::rotationStaysInThePackage()
{
    // Horizon composes the package pad's angle with the padstack's: shapes stay at 0, the
    // package pad carries the 90 degrees (else a 90-degree pad would come out at 180).
    IrPad pad = smdPad(IrPadShape::Rect, 1.2, 0.6);
    pad.rotation = 90.0;
    QStringList messages;
    const QJsonObject padstack =
        readPadstack(writeHorizonPadstack(pad, horizonUuid("padstack", "F/1"), "Pad 1", messages));
    const QList<QJsonObject> shapes = members(padstack, "shapes");
    QCOMPARE(shapes.size(), 3); // copper, mask, paste
    for (const QJsonObject &shape : shapes) {
        QCOMPARE(shape.value("placement").toObject().value("angle").toInteger(), 0);
        QCOMPARE(shape.value("params").toArray(), (QJsonArray{1200000, 600000}));
    }
    QCOMPARE(horizonPadPlacementAngle(pad), 90.0);
}

void TestHorizonPadstack::throughHolePads_data()
{
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("height");
    QTest::addColumn<double>("drill");
    QTest::addColumn<double>("slot");
    QTest::addColumn<QString>("shape");
    QTest::addColumn<qint64>("length");
    QTest::addColumn<qint64>("angle");
    QTest::addColumn<QList<QPointF>>("holePoints"); // mm, y down, about the pad's centre
    QTest::addColumn<double>("placement");          // of the pad in the package
    const QList<QPointF> none;
    QTest::addRow("round") << 1.6 << 1.6 << 0.8 << 0.0 << "round" << qint64(800000) << qint64(0)
                           << none << 270.0;
    // A slot no longer than the drill is wide has no direction and counts as round.
    QTest::addRow("slot as long as wide")
        << 1.6 << 1.6 << 0.8 << 0.8 << "round" << qint64(800000) << qint64(0) << none << 270.0;
    // Without hole points the slot lies along the pad's longer side: x here, angle 0, and y in the
    // next row, a quarter turn given as 16384.
    QTest::addRow("wide pad, slot along x")
        << 2.0 << 1.0 << 0.6 << 1.4 << "slot" << qint64(1400000) << qint64(0) << none << 270.0;
    QTest::addRow("tall pad, slot along y")
        << 1.0 << 2.0 << 0.6 << 1.4 << "slot" << qint64(1400000) << qint64(16384) << none << 270.0;
    // The pad stands at 270 degrees: hole points along the board's x run along its own y.
    const QList<QPointF> alongX{{-0.4, 0.0}, {0.4, 0.0}};
    // The points are 0.8 mm apart and the 0.6 mm drill adds half its width at both ends, which
    // makes 1.4. They outrank the longer side: at 270 degrees the pad's 2.0 mm width runs along
    // the board's y.
    QTest::addRow("wide pad, hole points across it")
        << 2.0 << 1.0 << 0.6 << 1.4 << "slot" << qint64(1400000) << qint64(16384) << alongX
        << 270.0;
    // Equal sides give no direction, so the points alone decide. They lie along one of the pad's
    // own axes, so the pad keeps its 270 degrees.
    QTest::addRow("round pad, hole points along the board's x")
        << 1.6 << 1.6 << 0.6 << 1.4 << "slot" << qint64(1400000) << qint64(16384) << alongX
        << 270.0;
    // A round pad turns to an oblique slot: 36 degrees on y-down axes, 144 as seen.
    const QList<QPointF> oblique{{-0.4 * std::cos(M_PI / 5), -0.4 * std::sin(M_PI / 5)},
                                 {0.4 * std::cos(M_PI / 5), 0.4 * std::sin(M_PI / 5)}};
    // The slot stays at angle 0 in the padstack and the pad takes the turn. 36 degrees on y-down
    // axes is -36 as seen, and a slot looks the same after half a turn: -36 + 180 = 144.
    QTest::addRow("round pad, oblique hole points")
        << 1.6 << 1.6 << 0.6 << 1.4 << "slot" << qint64(1400000) << qint64(0) << oblique << 144.0;
}

void TestHorizonPadstack::throughHolePads()
{
    QFETCH(double, width);
    QFETCH(double, height);
    QFETCH(double, drill);
    QFETCH(double, slot);
    QFETCH(QString, shape);
    QFETCH(qint64, length);
    QFETCH(qint64, angle);
    QFETCH(QList<QPointF>, holePoints);
    QFETCH(double, placement);
    IrPad pad = smdPad(IrPadShape::Oval, width, height);
    pad.holePoints = holePoints;
    pad.kind = IrPadKind::ThroughHole;
    pad.layer = IrLayer::MultiLayer;
    pad.holeDiameter = drill;
    pad.holeLength = slot;
    pad.rotation = 270.0;
    QStringList messages;
    const QJsonObject padstack =
        readPadstack(writeHorizonPadstack(pad, horizonUuid("padstack", "F/1"), "Pad 1", messages));
    QCOMPARE(padstack.value("padstack_type").toString(), QStringLiteral("through"));
    int copper = 0;
    int mask = 0;
    for (const QJsonObject &member : members(padstack, "shapes")) {
        const QString cls = member.value("parameter_class").toString();
        copper += cls == QLatin1String("copper");
        mask += cls == QLatin1String("mask");
        // Paste must stay off a through-hole pad even though nothing here switches pasteEnabled
        // off.
        QVERIFY(cls != QLatin1String("paste"));
    }
    QCOMPARE(copper, 6);
    QCOMPARE(mask, 2);
    const QList<QJsonObject> holes = members(padstack, "holes");
    QCOMPARE(holes.size(), 1);
    QCOMPARE(holes.first().value("shape").toString(), shape);
    QCOMPARE(holes.first().value("diameter").toInteger(), toHorizonNanometres(drill));
    QCOMPARE(holes.first().value("length").toInteger(), length);
    QCOMPARE(holes.first().value("placement").toObject().value("angle").toInteger(), angle);
    QCOMPARE(holes.first().value("plated").toBool(), true);
    // The oblique points come from cosines and sines, so the angle may carry rounding and is held
    // to 1e-9 degrees.
    QVERIFY2(std::abs(horizonPadPlacementAngle(pad) - placement) < 1e-9,
             qPrintable(QString::number(horizonPadPlacementAngle(pad))));
}

void TestHorizonPadstack::outlinePadIsFlippedNotTurned()
{
    IrPad pad = smdPad(IrPadShape::Polygon, 0.005, 0.005);
    pad.rotation = 270.0; // already in the outline, as our KiCad footprint writes it
    pad.polygon = {QPointF(0.0, 0.0), QPointF(1.0, 0.0), QPointF(0.0, 0.5)};
    QStringList messages;
    const QJsonObject padstack =
        readPadstack(writeHorizonPadstack(pad, horizonUuid("padstack", "F/1"), "Pad 1", messages));
    QVERIFY(members(padstack, "shapes").isEmpty());
    const QList<QJsonObject> polygons = members(padstack, "polygons");
    QCOMPARE(polygons.size(), 3); // copper, mask, paste
    for (const QJsonObject &polygon : polygons) {
        const QJsonArray vertices = polygon.value("vertices").toArray();
        // A flip of y keeps vertex 1 at (1000000, 0) and takes vertex 2 from 0.5 mm to -500000. A
        // 270 degree turn would move both off their axes; vertex 0 is the origin and would show
        // neither.
        QCOMPARE(vertices.at(1).toObject().value("position").toArray(), (QJsonArray{1000000, 0}));
        QCOMPARE(vertices.at(2).toObject().value("position").toArray(), (QJsonArray{0, -500000}));
    }
    // The outline already holds the turn, so passing 270 on would apply it twice.
    QCOMPARE(horizonPadPlacementAngle(pad), 0.0);
    QVERIFY(padstack.value("parameter_program")
                .toString()
                .contains("expand-polygon [ mask 0 0 1000000 0 0 -500000 ]"));
}

void TestHorizonPadstack::bottomPad()
{
    IrPad pad = smdPad(IrPadShape::Rect, 1.0, 1.0);
    pad.layer = IrLayer::BottomCopper;
    QStringList messages;
    const QJsonObject padstack =
        readPadstack(writeHorizonPadstack(pad, horizonUuid("padstack", "F/1"), "Pad 1", messages));
    QCOMPARE(padstack.value("padstack_type").toString(), QStringLiteral("bottom"));
    // Collected as a set because the shapes come in key order. Equality also fails if a layer of
    // the top side slips in.
    QSet<int> layers;
    for (const QJsonObject &shape : members(padstack, "shapes"))
        layers.insert(shape.value("layer").toInt());
    QCOMPARE(layers, (QSet<int>{-100, -110, -130}));
}

void TestHorizonPadstack::keepOutPadIsRefused()
{
    IrPad pad = smdPad(IrPadShape::Rect, 1.0, 1.0);
    pad.layer = IrLayer::KeepOut;
    QStringList messages;
    // Refusal means an empty document and exactly one message appended to the caller's list.
    QVERIFY(writeHorizonPadstack(pad, horizonUuid("padstack", "F/1"), "Pad 1", messages).isEmpty());
    QCOMPARE(messages.size(), 1);
}

void TestHorizonPadstack::mountingHole()
{
    IrHole hole;
    // The hole is given by radius and the padstack by diameter: 0.5 mm becomes 1000000 nanometres.
    hole.radius = 0.5;
    const QJsonObject padstack =
        readPadstack(writeHorizonHolePadstack(hole, horizonUuid("hole-padstack", "F/MH1")));
    QCOMPARE(padstack.value("padstack_type").toString(), QStringLiteral("mechanical"));
    const QList<QJsonObject> holes = members(padstack, "holes");
    QCOMPARE(holes.size(), 1);
    QCOMPARE(holes.first().value("diameter").toInteger(), 1000000);
    QCOMPARE(holes.first().value("plated").toBool(), false);
    const QList<QJsonObject> shapes = members(padstack, "shapes");
    QCOMPARE(shapes.size(), 2);
    // The single size equals the hole's diameter, so the expected shapes are no larger than the
    // hole.
    for (const QJsonObject &shape : shapes)
        QCOMPARE(shape.value("params").toArray(), QJsonArray{1000000});
}

CORVANE_TEST_GUILESS_MAIN(TestHorizonPadstack)

#include "tst_HorizonPadstack.moc"
