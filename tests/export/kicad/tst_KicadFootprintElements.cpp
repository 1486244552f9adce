/*
 * Pins down the text that KicadFootprintElements writes for tracks, rectangles, pads, holes,
 * circles, arcs, texts and solid regions, character by character. Most tests are a pair: a _data
 * slot fills a table of input and expected text, and the slot of the same name runs once per row,
 * fetches both columns and compares them with one generator call. The two name-table tests do the
 * same with plain integers. The pad number test instead parses the line back as an S-expression.
 * Rows often reuse one local variable, so a field set for one row stays in force for later rows
 * until it is changed or the variable is rebuilt.
 */
#include "export/kicad/KicadFootprintElements.h"
#include "support/SexprReader.h"
#include "support/TestSupport.h"

#include <QLocale>
#include <QTest>

using namespace Corvane;
using Corvane::Test::SexprNode;

// QTest::addColumn and QFETCH carry these structs through Qt's meta-type system, which has to know
// them before the first use. The macro specialises a Qt template, so these lines must stay outside
// any namespace.
Q_DECLARE_METATYPE(Corvane::IrPad)
Q_DECLARE_METATYPE(Corvane::IrArc)
Q_DECLARE_METATYPE(Corvane::IrText)
Q_DECLARE_METATYPE(Corvane::IrSolidRegion)

// The element lines of the KiCad footprint writer, against their exact text.

namespace {

// Sets only the number, position and size. The other fields keep the defaults of IrPad, and rows
// rely on that: a pad left alone comes out as smd rect on F.Cu, F.Paste and F.Mask.
IrPad makePad(const QString &number, double x, double y, double width, double height)
{
    IrPad pad;
    pad.number = number;
    pad.x = x;
    pad.y = y;
    pad.size = QSizeF(width, height);
    return pad;
}

// Angles are in degrees. The width of 0.15 and the untouched layer show up in the expected text as
// the tail string in arcs_data(), so a change here needs the same change there.
IrArc makeArc(double start, double end, double radius = 1.0)
{
    IrArc arc;
    arc.radius = radius;
    arc.startAngle = start;
    arc.endAngle = end;
    arc.width = 0.15;
    return arc;
}

} // namespace

// Qt Test finds the private slots through the meta-object and runs initTestCase() before the
// others. A slot named like a test with _data added supplies its rows, so both names must be
// changed together.
class TestKicadFootprintElements : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void tracks_data();
    void tracks();
    void rectangle();
    void pads_data();
    void pads();
    void padNumbersStayOneString();
    void mountingHole();
    void circle();
    void arcs_data();
    void arcs();
    void texts_data();
    void texts();
    void solidRegions_data();
    void solidRegions();
    void layerNames_data();
    void layerNames();
    void padShapeNames_data();
    void padShapeNames();
};

void TestKicadFootprintElements::initTestCase()
{
    // A German default locale writes decimal commas. Any number formatted through the default
    // locale would then differ from the expected text, even on a machine set to English.
    QLocale::setDefault(QLocale(QLocale::German));
}

void TestKicadFootprintElements::tracks_data()
{
    QTest::addColumn<QList<QPointF>>("points");
    QTest::addColumn<QString>("lines");
    // tracks() passes the origin (0.5, -0.25), which is subtracted from each point: (0, 0) becomes
    // (-0.50, 0.25). Three points give two lines, each starting where the one before ended.
    QTest::addRow("two segments")
        << QList<QPointF>{{0, 0}, {1, 0}, {1, 1}}
        << "  (fp_line (start -0.50 0.25) (end 0.50 0.25) (layer F.SilkS) (width 0.29))\n"
           "  (fp_line (start 0.50 0.25) (end 0.50 1.25) (layer F.SilkS) (width 0.29))\n";
    // A segment needs two points, so a lone point gives empty text and not a line of zero length.
    QTest::addRow("one point") << QList<QPointF>{{0, 0}} << "";
    // After the origin is taken off, x = 0.50000049 leaves 0.00000049, which rounds to 0.00, while
    // y = 0.2500005 gives 0.5000005, which rounds up to 0.500001. Cutting the digits would have
    // given 0.50 for y.
    QTest::addRow("rounded to the nanometre, not cut")
        << QList<QPointF>{{1.739, -0.251}, {0.50000049, 0.2500005}}
        << "  (fp_line (start 1.239 -0.001) (end 0.00 0.500001) (layer F.SilkS) (width 0.29))\n";
}

void TestKicadFootprintElements::tracks()
{
    QFETCH(QList<QPointF>, points);
    QFETCH(QString, lines);
    IrTrack track;
    track.points = points;
    track.width = 0.29; // just below 0.29 in binary: still written 0.29
    track.layer = IrLayer::TopSilk;
    QCOMPARE(KicadFootprintElements::generateTrackLines(track, 0.5, -0.25), lines);
}

void TestKicadFootprintElements::rectangle()
{
    IrRectangle rectangle;
    rectangle.rect = QRectF(0, 0, 2, 1);
    rectangle.strokeWidth = 0.1;
    rectangle.layer = IrLayer::TopAssembly;
    // The order and direction of the sides are part of the expected text: top, right, bottom,
    // left, with the bottom side running left to right and the left side running downwards, so the
    // four lines do not form one continuous path.
    QCOMPARE(KicadFootprintElements::generateRectangleLines(rectangle, 0, 0),
             QStringLiteral(
                 "  (fp_line (start 0.00 0.00) (end 2.00 0.00) (layer F.Fab) (width 0.10))\n"
                 "  (fp_line (start 2.00 0.00) (end 2.00 1.00) (layer F.Fab) (width 0.10))\n"
                 "  (fp_line (start 0.00 1.00) (end 2.00 1.00) (layer F.Fab) (width 0.10))\n"
                 "  (fp_line (start 0.00 0.00) (end 0.00 1.00) (layer F.Fab) (width 0.10))\n"));
}

void TestKicadFootprintElements::pads_data()
{
    QTest::addColumn<IrPad>("pad");
    QTest::addColumn<QString>("line");

    // A width of 0 is raised to 0.01, while the height of 0.3 is kept. The rotation of 270 is
    // written as the equal angle -90.
    IrPad pad = makePad("1", 1.239, -0.001, 0, 0.3);
    pad.rotation = 270;
    QTest::addRow("smd, rotated 270, tiny width")
        << pad
        << "  (pad \"1\" smd rect (at 1.239 -0.001 -90.00) (size 0.01 0.30) (layers F.Cu F.Paste "
           "F.Mask))\n";

    // Only the text between the parentheses survives as the pad number, so "1(GND)" becomes "GND".
    // An angle of 180 stays positive, and a bottom pad gets the B. copper, paste and mask layers.
    pad = makePad("1(GND)", 0, 0, 1, 1);
    pad.rotation = 180;
    pad.layer = IrLayer::BottomCopper;
    pad.shape = IrPadShape::RoundRect;
    QTest::addRow("number in parentheses, bottom")
        << pad
        << "  (pad \"GND\" smd roundrect (at 0.00 0.00 180.00) (size 1.00 1.00) (layers B.Cu "
           "B.Paste B.Mask))\n";

    // A plated hole pad on MultiLayer spans all copper and mask layers and has no paste layer.
    // With no hole length set, the drill is a single diameter.
    pad = makePad("A1", 0, 0, 1.6, 1.6);
    pad.kind = IrPadKind::ThroughHole;
    pad.shape = IrPadShape::Ellipse;
    pad.layer = IrLayer::MultiLayer;
    pad.holeDiameter = 1.0;
    QTest::addRow("round hole")
        << pad
        << "  (pad \"A1\" thru_hole circle (at 0.00 0.00 0.00) (size 1.60 1.60) (layers *.Cu "
           "*.Mask) (drill 1.00))\n";

    // A hole length turns the drill into an oval with an x and a y size. Without hole points the
    // slot follows the longer side of the pad: 0.80 by 2.00 in this tall pad, 2.00 by 0.80 once
    // the next row makes the pad wide.
    pad = makePad("2", 0, 0, 1.2, 2.5);
    pad.kind = IrPadKind::ThroughHole;
    pad.shape = IrPadShape::Oval;
    pad.layer = IrLayer::MultiLayer;
    pad.holeDiameter = 0.8;
    pad.holeLength = 2.0;
    QTest::addRow("slot in a tall pad")
        << pad
        << "  (pad \"2\" thru_hole oval (at 0.00 0.00 0.00) (size 1.20 2.50) (layers *.Cu "
           "*.Mask) (drill oval 0.80 2.00))\n";
    pad.size = QSizeF(2.5, 1.2);
    QTest::addRow("slot in a wide pad")
        << pad
        << "  (pad \"2\" thru_hole oval (at 0.00 0.00 0.00) (size 2.50 1.20) (layers *.Cu "
           "*.Mask) (drill oval 2.00 0.80))\n";

    // The hole points of the answer say where the slot lies, whatever the pad's shape.
    pad.holePoints = {{0.0, 0.6}, {0.0, -0.6}};
    // The points differ only in y, so the slot runs along y and the drill is 0.80 by 2.00,
    // although the longer side of the pad is x. The points stay set for the rows that follow.
    QTest::addRow("slot along y in a wide pad")
        << pad
        << "  (pad \"2\" thru_hole oval (at 0.00 0.00 0.00) (size 2.50 1.20) (layers *.Cu "
           "*.Mask) (drill oval 0.80 2.00))\n";
    pad.size = QSizeF(1.6, 1.6);
    pad.shape = IrPadShape::Ellipse;
    QTest::addRow("slot along y in a round pad")
        << pad
        << "  (pad \"2\" thru_hole circle (at 0.00 0.00 0.00) (size 1.60 1.60) (layers *.Cu "
           "*.Mask) (drill oval 0.80 2.00))\n";
    // The drill size is given in the pad's own axes, the hole points are not. A slot along x in a
    // pad turned by 90 therefore lies along the pad's y axis, giving 0.80 by 2.00.
    pad.holePoints = {{-0.6, 0.0}, {0.6, 0.0}};
    pad.rotation = 90;
    QTest::addRow("slot along x in a round pad turned")
        << pad
        << "  (pad \"2\" thru_hole circle (at 0.00 0.00 90.00) (size 1.60 1.60) (layers *.Cu "
           "*.Mask) (drill oval 0.80 2.00))\n";
    // 36 degrees on the IR's y-down axes is 144 counter-clockwise: a round pad turns to it.
    pad.rotation = 0;
    // M_PI / 5 is 36 degrees, and each point lies 0.6 from the centre. An oval drill can only
    // follow the pad's own axes, so the oblique angle has to go into the pad angle: 180 - 36 =
    // 144, with the long drill side on x.
    pad.holePoints = {{-0.6 * std::cos(M_PI / 5), -0.6 * std::sin(M_PI / 5)},
                      {0.6 * std::cos(M_PI / 5), 0.6 * std::sin(M_PI / 5)}};
    QTest::addRow("oblique slot in a round pad")
        << pad
        << "  (pad \"2\" thru_hole circle (at 0.00 0.00 144.00) (size 1.60 1.60) (layers *.Cu "
           "*.Mask) (drill oval 2.00 0.80))\n";
    // Here the pad angle must not be replaced. The long side is the pad's y axis, which points to
    // 54 + 90 = 144 degrees, the direction of the slot, so the angle stays 54 and the drill is
    // 0.80 by 2.00.
    pad.shape = IrPadShape::Oval;
    pad.size = QSizeF(1.2, 2.5);
    pad.rotation = 54;
    QTest::addRow("tall pad turned along its oblique slot")
        << pad
        << "  (pad \"2\" thru_hole oval (at 0.00 0.00 54.00) (size 1.20 2.50) (layers *.Cu "
           "*.Mask) (drill oval 0.80 2.00))\n";

    // The pad is rebuilt to drop the slot length and hole points of the earlier rows. The diameter
    // would round to 0.00, and the whole drill element is left out instead, while the pad stays
    // thru_hole.
    pad = makePad("3", 0, 0, 1, 1);
    pad.kind = IrPadKind::ThroughHole;
    pad.layer = IrLayer::MultiLayer;
    pad.holeDiameter = 0.0000004; // below half a nanometre: no drill
    QTest::addRow("hole too small to write")
        << pad
        << "  (pad \"3\" thru_hole rect (at 0.00 0.00 0.00) (size 1.00 1.00) (layers *.Cu "
           "*.Mask))\n";

    // The points are written as they are, relative to the pad centre, and the ring is not closed
    // by repeating the first one. Neither the rotation of 90 nor the size of 2 by 2 reaches the
    // text: the angle is 0.00 and the size is a tiny 0.005 anchor.
    pad = makePad("EP", 1, 1, 2, 2);
    pad.shape = IrPadShape::Polygon;
    pad.rotation = 90;
    pad.polygon = {{-1.27, -1.27}, {1.27, -1.27}, {1.27, 1.27}};
    QTest::addRow("polygon")
        << pad
        << "  (pad \"EP\" smd custom (at 1.00 1.00 0.00) (size 0.005 0.005) (layers F.Cu F.Paste "
           "F.Mask)\n"
           "    (primitives\n"
           "      (gr_poly\n"
           "        (pts (xy -1.27 -1.27) (xy 1.27 -1.27) (xy 1.27 1.27) )\n"
           "        (width 0)\n"
           "        (fill yes)\n"
           "      )\n"
           "    )\n"
           "  )\n";

    // Without points there is no primitives block and the pad closes on one line. The size of 0 is
    // written as 0.00 here, not raised to the 0.01 that the first row gets.
    pad = makePad("4", 0, 0, 0, 0);
    pad.shape = IrPadShape::Polygon;
    QTest::addRow("polygon without points")
        << pad
        << "  (pad \"4\" smd custom (at 0.00 0.00 0.00) (size 0.00 0.00) (layers F.Cu F.Paste "
           "F.Mask))\n";

    // A surface pad on an unknown layer falls back to all copper and mask layers, the same list
    // that the through-hole rows get.
    pad = makePad("5", 0, 0, 1, 1);
    pad.layer = IrLayer::Unknown;
    QTest::addRow("unknown layer")
        << pad
        << "  (pad \"5\" smd rect (at 0.00 0.00 0.00) (size 1.00 1.00) (layers *.Cu *.Mask))\n";
}

void TestKicadFootprintElements::pads()
{
    QFETCH(IrPad, pad);
    QFETCH(QString, line);
    QCOMPARE(KicadFootprintElements::generatePad(pad, 0, 0), line);
}

void TestKicadFootprintElements::padNumbersStayOneString()
{
    // A number holding "(" before ")" would be cut to the text between them: these do not.
    for (const QString &number : {QStringLiteral("A\") (drill 9"), QStringLiteral("%1 %2"),
                                  QStringLiteral("a\nb"), QStringLiteral("x\\")}) {
        // Each number attacks the text in its own way: a quote that could end the string early,
        // place markers that a later QString::arg() would fill in, a raw line break, and a
        // backslash that could escape the closing quote.
        const QString line = KicadFootprintElements::generatePad(makePad(number, 0, 0, 1, 1), 0, 0);
        QString error;
        const SexprNode pad = Test::parseSexprDocument(line, &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(pad.text(1), number);
        // If part of the number leaked out of its string, it would show up as extra children, such
        // as a drill element.
        QCOMPARE(pad.children.size(), 7); // pad, number, type, shape, at, size, layers
    }
}

void TestKicadFootprintElements::mountingHole()
{
    IrHole hole;
    hole.x = 1;
    hole.y = 2;
    hole.radius = 0.5;
    // The origin equals the hole's position, so it lands on 0.00 0.00. Size and drill are both
    // twice the radius: 2 * 0.5 = 1.00. Unlike the pad lines, this one has no angle and puts the
    // drill before the layers.
    QCOMPARE(KicadFootprintElements::generateMountingHole(hole, 1, 2),
             QStringLiteral("  (pad \"\" np_thru_hole circle (at 0.00 0.00) (size 1.00 1.00) "
                            "(drill 1.00) (layers *.Cu *.Mask))\n"));
}

void TestKicadFootprintElements::circle()
{
    IrCircle circle;
    circle.centerX = 1.005;
    circle.centerY = -0.5;
    circle.radius = 0.759;
    circle.width = 0.125;
    circle.layer = IrLayer::BottomSilk;
    // KiCad describes a circle by its centre and a point on its rim. That point lies one radius
    // along x: 1.005 + 0.759 = 1.764, with y unchanged.
    QCOMPARE(KicadFootprintElements::generateCircle(circle, 0, 0),
             QStringLiteral("  (fp_circle (center 1.005 -0.50) (end 1.764 -0.50) (layer B.SilkS) "
                            "(width 0.125))\n"));
}

void TestKicadFootprintElements::arcs_data()
{
    QTest::addColumn<IrArc>("arc");
    QTest::addColumn<QString>("lines");
    const QString head = QStringLiteral("  (fp_arc ");
    const QString tail = QStringLiteral(" (stroke (width 0.15) (type default)) (layer F.SilkS))\n");
    // The middle point lies at half the sweep: 90 degrees on a radius of 1 is (0, 1).
    QTest::addRow("half turn") << makeArc(0, 180)
                               << head + "(start 1.00 0.00) (mid 0.00 1.00) (end -1.00 0.00)" +
                                      tail;
    // A sweep above 180 degrees is split. The second arc starts where the first one ends and
    // covers 180 to 190, so its middle point is at 185 degrees: cos 185 = -0.996195 and sin 185 =
    // -0.087156.
    QTest::addRow("190 degrees: 180 and 10")
        << makeArc(0, 190)
        << head + "(start 1.00 0.00) (mid 0.00 1.00) (end -1.00 0.00)" + tail + head +
               "(start -1.00 0.00) (mid -0.996195 -0.087156) (end -0.984808 -0.173648)" + tail;
    QTest::addRow("backwards: drawn from the smaller angle")
        << makeArc(180, 0) << head + "(start 1.00 0.00) (mid 0.00 1.00) (end -1.00 0.00)" + tail;
    // A sweep this small and a radius of zero both give empty text, not a degenerate arc.
    QTest::addRow("0.05 degrees") << makeArc(10, 10.05) << "";
    QTest::addRow("zero radius") << makeArc(0, 90, 0) << "";
}

void TestKicadFootprintElements::arcs()
{
    QFETCH(IrArc, arc);
    QFETCH(QString, lines);
    QCOMPARE(KicadFootprintElements::generateArc(arc, 0, 0), lines);
}

void TestKicadFootprintElements::texts_data()
{
    QTest::addColumn<IrText>("text");
    QTest::addColumn<QString>("lines");

    // The font size of 0.8 is raised to 1.00 and the stroke width of 0 to 0.01. The bottom layer
    // adds "mirror" to the justification.
    IrText text;
    text.text = "R1";
    text.x = 1;
    text.y = 2;
    text.rotation = 90;
    text.fontSize = 0.8;
    text.strokeWidth = 0;
    text.layer = IrLayer::BottomSilk;
    QTest::addRow("bottom: mirrored, minimum size and thickness")
        << text
        << "  (fp_text user \"R1\" (at 1.00 2.00 90.00) (layer B.SilkS)\n"
           "    (effects (font (size 1.00 1.00) (thickness 0.01)) (justify left mirror))\n"
           "  )\n";
    // The text is set on TopSilk but comes out on F.Fab with the word hide. Quotes inside it are
    // escaped with a backslash, and parentheses need no escape within a string.
    text.visible = false;
    text.layer = IrLayer::TopSilk;
    text.fontSize = 1.5;
    text.strokeWidth = 0.15;
    text.isNameText = true;
    text.text = "a \"b\" (c)";
    QTest::addRow("hidden name text goes to the fabrication layer")
        << text
        << "  (fp_text user \"a \\\"b\\\" (c)\" (at 1.00 2.00 90.00) (layer F.Fab) hide\n"
           "    (effects (font (size 1.50 1.50) (thickness 0.15)) (justify left))\n"
           "  )\n";
    // Starting from a fresh IrText clears the hidden and name flags. With strokes present, this
    // text is drawn as fp_line segments and no fp_text is written. The stroke width of 0.25 comes
    // out as 0.20 on these lines.
    text = IrText();
    text.text = QString::fromUtf8("电阻");
    text.strokeWidth = 0.25;
    text.strokes = {{{0, 0}, {1, 0}, {1, 1}}};
    QTest::addRow("non-ASCII with strokes")
        << text
        << "  (fp_line (start 0.00 0.00) (end 1.00 0.00) (layer F.SilkS) (width 0.20))\n"
           "  (fp_line (start 1.00 0.00) (end 1.00 1.00) (layer F.SilkS) (width 0.20))\n";
    text.strokes = {{{0, 0}, {1, 0}}, {{3, 0}, {3, 1}}};
    QTest::addRow("separate strokes are not joined")
        << text
        << "  (fp_line (start 0.00 0.00) (end 1.00 0.00) (layer F.SilkS) (width 0.20))\n"
           "  (fp_line (start 3.00 0.00) (end 3.00 1.00) (layer F.SilkS) (width 0.20))\n";
    // A stroke list that holds a single point gives nothing at all. The fall back to fp_text comes
    // only when the list is empty, as the next row shows, and there the thickness keeps its full
    // 0.25.
    text.strokes = {{{0, 0}}};
    QTest::addRow("non-ASCII with one stroke point") << text << "";
    text.strokes.clear();
    QTest::addRow("non-ASCII without strokes")
        << text
        << QString::fromUtf8("  (fp_text user \"电阻\" (at 0.00 0.00 0.00) (layer F.SilkS)\n"
                             "    (effects (font (size 1.00 1.00) (thickness 0.25)) (justify "
                             "left))\n"
                             "  )\n");
}

void TestKicadFootprintElements::texts()
{
    QFETCH(IrText, text);
    QFETCH(QString, lines);
    QCOMPARE(KicadFootprintElements::generateText(text, 0, 0), lines);
}

void TestKicadFootprintElements::solidRegions_data()
{
    QTest::addColumn<IrSolidRegion>("region");
    QTest::addColumn<QString>("lines");
    IrSolidRegion region;
    // Three points leave the ring open, so the first point is written again at the end of the
    // polygon.
    region.points = {{0, 0}, {1, 0}, {1, 1}};
    region.layer = IrLayer::TopSilk;
    QTest::addRow("open ring closes")
        << region
        << "  (fp_poly\n    (pts (xy 0.00 0.00) (xy 1.00 0.00) (xy 1.00 1.00) (xy 0.00 0.00))\n"
           "    (layer F.SilkS)\n    (width 0)\n    (fill solid)\n  )\n";
    // The flag turns the filled polygon into an outline of 0.05 wide lines on the region's own
    // layer. The third line is the one that closes the ring.
    region.keepOut = true;
    QTest::addRow("keep-out outline")
        << region
        << "  (fp_line (start 0.00 0.00) (end 1.00 0.00) (layer F.SilkS) (width 0.05))\n"
           "  (fp_line (start 1.00 0.00) (end 1.00 1.00) (layer F.SilkS) (width 0.05))\n"
           "  (fp_line (start 1.00 1.00) (end 0.00 0.00) (layer F.SilkS) (width 0.05))\n";
    // The KeepOut layer gives an outline even without the flag. The last point already equals the
    // first, so two lines are written and no third one of zero length.
    region.keepOut = false;
    region.layer = IrLayer::KeepOut;
    region.points = {{0, 0}, {1, 0}, {0, 0}};
    QTest::addRow("courtyard outline, already closed")
        << region
        << "  (fp_line (start 0.00 0.00) (end 1.00 0.00) (layer F.CrtYd) (width 0.05))\n"
           "  (fp_line (start 1.00 0.00) (end 0.00 0.00) (layer F.CrtYd) (width 0.05))\n";
    region.points = {{1, 1}};
    QTest::addRow("one point") << region << "";
}

void TestKicadFootprintElements::solidRegions()
{
    QFETCH(IrSolidRegion, region);
    QFETCH(QString, lines);
    QCOMPARE(KicadFootprintElements::generateSolidRegion(region, 0, 0), lines);
}

void TestKicadFootprintElements::layerNames_data()
{
    QTest::addColumn<int>("layer");
    QTest::addColumn<QString>("name");
    // The position in this list is the layer number handed to kicadLayerName(), from 0 to 24, so
    // an entry added in the middle shifts all later rows. Several numbers share a name, so a name
    // cannot be turned back into one layer.
    const QStringList names{"F.Cu",      "B.Cu",      "In1.Cu",    "In2.Cu",    "In3.Cu",
                            "In4.Cu",    "F.SilkS",   "B.SilkS",   "F.Paste",   "B.Paste",
                            "F.Mask",    "B.Mask",    "F.SilkS",   "B.SilkS",   "F.Fab",
                            "B.Fab",     "F.Cu",      "F.CrtYd",   "Edge.Cuts", "Dwgs.User",
                            "Dwgs.User", "Eco1.User", "Eco2.User", "Dwgs.User", "F.Fab"};
    for (int layer = 0; layer < names.size(); ++layer)
        QTest::addRow("%d", layer) << layer << names.at(layer);
    // Numbers outside the table, below or above it, give F.Fab.
    QTest::addRow("-1") << -1 << "F.Fab";
    QTest::addRow("99") << 99 << "F.Fab";
}

void TestKicadFootprintElements::layerNames()
{
    QFETCH(int, layer);
    QFETCH(QString, name);
    QCOMPARE(KicadFootprintElements::kicadLayerName(layer), name);
}

void TestKicadFootprintElements::padShapeNames_data()
{
    QTest::addColumn<int>("shape");
    QTest::addColumn<QString>("name");
    // As with the layers, the position is the shape number. "rect" stands at both 0 and 6, and it
    // is also the answer for -1.
    const QStringList names{"rect", "circle", "oval", "roundrect", "custom", "trapezoid", "rect"};
    for (int shape = 0; shape < names.size(); ++shape)
        QTest::addRow("%d", shape) << shape << names.at(shape);
    QTest::addRow("-1") << -1 << "rect";
}

void TestKicadFootprintElements::padShapeNames()
{
    QFETCH(int, shape);
    QFETCH(QString, name);
    QCOMPARE(KicadFootprintElements::kicadPadShapeName(shape), name);
}

// The class is declared in this .cpp, so the moc output for its Q_OBJECT macro has to be included
// here, after the class.
CORVANE_TEST_GUILESS_MAIN(TestKicadFootprintElements)
#include "tst_KicadFootprintElements.moc"
