/*
 * Checks the Altium symbol export on small symbols and components built in memory; no library file
 * is written. Some tests pass a whole symbol through ExporterAltiumSymbol::convertSymbol and then
 * read its diagnostics, and others call the free conversion functions for a single pin, arc,
 * polygon, width or colour. The rest fill an AltiumSchComponent by hand and give it to
 * computeSchGeometry, which changes it in place, or to AltiumSchLibWriter::checkSchGraphicOrder.
 * Input records are in millimetres and results in whole internal units, so most expected positions
 * are exact. Each case builds its own exporter or component, so nothing carries over between rows.
 */
#include "export/altium/AltiumSchConversion.h"
#include "export/altium/AltiumSchLibWriter.h"
#include "export/altium/ExporterAltiumSymbol.h"
#include "support/TestSupport.h"

#include <QMap>
#include <QTest>

#include <algorithm>
#include <cmath>

using namespace Corvane;

// The conversion of symbol IR records into Altium schematic components: what is skipped and
// with which note, where pins and arcs land, and which graphic orders drive the writing.

namespace {

// One mil, 0.0254 mm, is 10000 units: a record's 5.08 mm is 200 mil and is expected as 200 * kMil
// = 2000000.
constexpr qint32 kMil = 10000; // internal units

// A valid symbol: one pin and one rectangle, to which each case adds one bad element.
SymbolIr baseSymbol()
{
    // The pin's outer end is at x = -7.62 mm (-300 mil) and its length is 2.54 mm (100 mil), so it
    // meets the body's left edge at -5.08 mm (-200 mil). skippedPrimitives counts on exactly one
    // pin with designator 1 and one rectangle here.
    SymbolIr symbol;
    symbol.name = QStringLiteral("U1");
    IrPin pin;
    pin.name = QStringLiteral("A");
    pin.designator = QStringLiteral("1");
    pin.x = -7.62;
    pin.y = 0.0;
    pin.length = 2.54;
    pin.direction = IrPinDirection::Left;
    symbol.pins.append(pin);
    IrSymbolRectangle body;
    body.x0 = -5.08;
    body.y0 = -2.54;
    body.x1 = 5.08;
    body.y1 = 2.54;
    body.strokeWidth = 0.254;
    symbol.rectangles.append(body);
    return symbol;
}

// The family letter is the row key of skippedPrimitives_data; a letter without a branch returns
// the base symbol unchanged, which yields no note and fails the comparison there. Each branch adds
// its element after the valid ones, so the position within its list is the number that the note
// quotes.
SymbolIr withBadElement(const QString &family)
{
    SymbolIr s = baseSymbol();
    const double nan = qQNaN();
    if (family == QLatin1String("P")) {
        IrSymbolParameter p;
        p.name = QStringLiteral("Tol");
        p.x = nan;
        s.parameters.append(p);
    } else if (family == QLatin1String("N")) {
        // A copy of the good pin in which only the designator and the length differ: the note can
        // then name pin 2, and the test can tell which of the two pins was kept.
        IrPin pin = s.pins.first();
        pin.designator = QStringLiteral("2");
        pin.length = qInf();
        s.pins.append(pin);
    } else if (family == QLatin1String("R")) {
        IrSymbolRectangle r = s.rectangles.first();
        // Equal x values leave the rectangle without width. It is the second in the list, so its
        // note says 1 where the other numbered notes say 0.
        r.x1 = r.x0;
        s.rectangles.append(r);
    } else if (family == QLatin1String("C")) {
        IrSymbolCircle c;
        c.radius = 0.0; // quantises to nothing
        s.circles.append(c);
    } else if (family == QLatin1String("A")) {
        IrSymbolArc a;
        a.endX = 1.0;
        a.strokeWidth = -0.1;
        s.arcs.append(a);
    } else if (family == QLatin1String("G")) {
        IrSymbolPolyline g;
        // Two points enclose no area, so this is too short for a polygon, though it would do for a
        // polyline; the polyline case below therefore has a single point.
        g.points = {QPointF(0, 0), QPointF(1, 0)};
        s.polygons.append(g);
    } else if (family == QLatin1String("L")) {
        IrSymbolPolyline l;
        l.points = {QPointF(0, 0)};
        s.polylines.append(l);
    } else if (family == QLatin1String("B")) {
        IrSymbolBezier b;
        // A cubic Bézier segment takes four control points, so three do not complete one. The note
        // reports this count.
        b.points = {QPointF(0, 0), QPointF(1, 0), QPointF(1, 1)};
        s.beziers.append(b);
    } else if (family == QLatin1String("T")) {
        IrSymbolText t;
        t.text = QStringLiteral("x");
        t.fontSize = nan;
        s.texts.append(t);
    } else if (family == QLatin1String("M")) {
        IrSymbolImage i;
        i.x1 = i.y1 = 1.0;
        // The leading spaces and the capital letters are deliberate parts of the input: the data
        // URL has to be recognised in spite of both.
        i.fileName = QStringLiteral("  DATA:image/png;base64,AAAA");
        s.images.append(i);
    } else if (family == QLatin1String("E")) {
        IrSymbolEllipse e;
        e.radiusX = 1.0;
        e.radiusY = 0.0;
        s.ellipses.append(e);
    } else if (family == QLatin1String("S")) {
        IrSymbolPie p;
        p.radius = 1.0;
        p.endAngle = nan;
        s.pies.append(p);
    } else if (family == QLatin1String("Q")) {
        IrSymbolEllipticalArc q;
        // 0.000001 mm is about 0.39 internal units. The radius is above zero in millimetres, so
        // only a check made after the conversion to whole units can catch it.
        q.radiusX = 0.000001; // passes the check, quantises to 0
        q.radiusY = 1.0;
        s.ellipticalArcs.append(q);
    } else if (family == QLatin1String("X")) {
        IrSymbolText t;
        t.text = QStringLiteral("label");
        t.fontSize = 1.27;
        // The one family whose element is kept: the text is valid and only its anchor is unknown,
        // so it is written with the anchor middle and the note reports the fallback.
        t.anchor = QStringLiteral("center");
        s.texts.append(t);
    }
    return s;
}

} // namespace

// Qt Test runs each private slot as a test and pairs it with the slot of the same name ending in
// _data, once for each row added there. QFETCH finds a column by name and type, so a renamed or
// retyped column must change in both functions.
class TestExporterAltiumSymbol : public QObject
{
    Q_OBJECT

private slots:
    void skippedPrimitives_data();
    void skippedPrimitives();
    void pinLocationIsTheBodyEnd();
    void arcSweepsThroughItsMidPoint_data();
    void arcSweepsThroughItsMidPoint();
    void multiPartPinsArrangedPerPart();
    void pinsKeepTheirPlaces_data();
    void pinsKeepTheirPlaces();
    void graphicOrder_data();
    void graphicOrder();
    void lineWidthIndex_data();
    void lineWidthIndex();
    void colourEncoding_data();
    void colourEncoding();
    void exporterBasics();
};

// The notes are compared character for character, so a change to the exporter's wording has to be
// made here too. They identify a pin by its designator, a parameter by its name and the other
// elements by their index.
void TestExporterAltiumSymbol::skippedPrimitives_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<QString>("note");
    QTest::addRow("P") << "P"
                       << "符号 U1 参数 Tol 的位置、旋转角度或名称无效，已跳过";
    QTest::addRow("N") << "N"
                       << "符号 U1 引脚 2 的位置或长度无效，已跳过";
    QTest::addRow("R") << "R"
                       << "符号 U1 矩形图元 1 的边界无效，已跳过";
    QTest::addRow("C") << "C"
                       << "符号 U1 圆图元 0 半径量化后无效，已跳过";
    QTest::addRow("A") << "A"
                       << "符号 U1 圆弧图元 0 的点列或线宽无效，已跳过";
    QTest::addRow("G") << "G"
                       << "符号 U1 多边形图元 0 的点列无效，已跳过";
    QTest::addRow("L") << "L"
                       << "符号 U1 折线图元 0 的点列无效，已跳过";
    QTest::addRow("B") << "B"
                       << "符号 U1 Bézier 图元 0 的控制点参数无效（数量为 3），已跳过";
    QTest::addRow("T") << "T"
                       << "符号 U1 文本图元 0 的内容或几何参数无效，已跳过";
    QTest::addRow("M") << "M"
                       << "符号 U1 图片图元 0 包含未解析的 data URL，已跳过";
    QTest::addRow("E") << "E"
                       << "符号 U1 椭圆图元 0 的几何参数无效，已跳过";
    QTest::addRow("S") << "S"
                       << "符号 U1 扇形图元 0 的几何参数无效，已跳过";
    QTest::addRow("Q") << "Q"
                       << "符号 U1 椭圆弧图元 0 半径量化后无效，已跳过";
    QTest::addRow("X") << "X"
                       << "符号 U1 文本图元 0 的对齐锚点无效: center，已回退为 middle";
}

void TestExporterAltiumSymbol::skippedPrimitives()
{
    QFETCH(QString, family);
    QFETCH(QString, note);
    ExporterAltiumSymbol exporter;
    const AltiumSchComponent c = exporter.convertSymbol(withBadElement(family));
    // The whole list is compared, so a second note about the same element, or one about the valid
    // pin or rectangle, fails the case as well.
    QCOMPARE(exporter.diagnostics(), QStringList{note});
    // The rest of the symbol is intact.
    QCOMPARE(c.pins.size(), 1);
    QCOMPARE(c.rectangles.size(), 1);
    QCOMPARE(c.pins.first().designator, QStringLiteral("1"));
    // The sum covers families of which the base symbol has none, so anything above 0 is the bad
    // element getting through. Pins, rectangles and labels have expected counts of their own and
    // are checked apart.
    const qsizetype drawn = c.ellipses.size() + c.arcs.size() + c.polygons.size() +
                            c.polylines.size() + c.beziers.size() + c.images.size() +
                            c.pies.size() + c.ellipticalArcs.size() + c.parameters.size();
    QCOMPARE(drawn, 0);
    // Only the anchor note keeps its text; the pin's number label is the one other label.
    QCOMPARE(c.labels.size(), family == QLatin1String("X") ? 2 : 1);
}

void TestExporterAltiumSymbol::pinLocationIsTheBodyEnd()
{
    // Altium's pin location is the end at the body; the wire connects one length further
    // out, where the IR puts the pin.
    IrPin pin;
    pin.x = 5.08;
    pin.y = 2.54;
    pin.length = 2.54;
    struct Case
    {
        IrPinDirection direction;
        quint8 orientation;
        QPoint location;
    };
    // The outer end is the same point, (200, 100) mil, in all four cases, and the location lies
    // 100 mil back from it against the pin's direction. A pin to the right starts at x = 200 - 100
    // = 100, and one to the left at 200 + 100 = 300.
    const Case cases[] = {
        {IrPinDirection::Right, 0, QPoint(100 * kMil, 100 * kMil)},
        {IrPinDirection::Up, 1, QPoint(200 * kMil, 0)},
        {IrPinDirection::Left, 2, QPoint(300 * kMil, 100 * kMil)},
        {IrPinDirection::Down, 3, QPoint(200 * kMil, 200 * kMil)},
    };
    for (const Case &c : cases) {
        pin.direction = c.direction;
        const SchPin converted = convertSchPin(pin);
        QCOMPARE(converted.orientation, c.orientation);
        QCOMPARE(converted.location, c.location);
        QCOMPARE(schPinOuterEnd(converted), QPoint(200 * kMil, 100 * kMil));
    }
}

void TestExporterAltiumSymbol::arcSweepsThroughItsMidPoint_data()
{
    // The rows use the unit circle around the origin, so a point's angle can be read from its
    // coordinates: (0, 1) is 90 and (0, -1) is 270. The left half already runs counter-clockwise
    // from 90 through 180 to 270 and keeps its ends; the right half does not and becomes 270 to
    // 90.
    QTest::addColumn<QPointF>("start");
    QTest::addColumn<QPointF>("mid");
    QTest::addColumn<QPointF>("end");
    QTest::addColumn<double>("startAngle");
    QTest::addColumn<double>("endAngle");
    // Clockwise through (1, 0): Altium draws counter-clockwise, so the ends swap.
    // Angles run from 0 to 360, as Altium's own.
    QTest::addRow("right half") << QPointF(0, 1) << QPointF(1, 0) << QPointF(0, -1) << 270.0
                                << 90.0;
    QTest::addRow("left half") << QPointF(0, 1) << QPointF(-1, 0) << QPointF(0, -1) << 90.0
                               << 270.0;
    QTest::addRow("lower quarter, clockwise")
        << QPointF(0, -1) << QPointF(-std::sqrt(0.5), -std::sqrt(0.5)) << QPointF(-1, 0) << 180.0
        << 270.0;
    QTest::addRow("upper quarter")
        << QPointF(1, 0) << QPointF(std::sqrt(0.5), std::sqrt(0.5)) << QPointF(0, 1) << 0.0 << 90.0;
    QTest::addRow("the long way") << QPointF(1, 0) << QPointF(-std::sqrt(0.5), -std::sqrt(0.5))
                                  << QPointF(0, 1) << 0.0 << 90.0;
}

void TestExporterAltiumSymbol::arcSweepsThroughItsMidPoint()
{
    QFETCH(QPointF, start);
    QFETCH(QPointF, mid);
    QFETCH(QPointF, end);
    QFETCH(double, startAngle);
    QFETCH(double, endAngle);
    const SchArc arc = convertSchArc(start, mid, end);
    // The centre is computed from three points, two of them with rounded square roots in some
    // rows, so it may miss the origin by one internal unit on each axis.
    QVERIFY(std::abs(arc.location.x()) <= 1 && std::abs(arc.location.y()) <= 1);
    // A radius of 1 mm is 393700.787 internal units; the expected value is that number without its
    // fraction, not rounded up to 393701.
    QCOMPARE(arc.radius, 393700);
    // The start at 0, the mid point at 225 and the end at 90 make a clockwise arc, so its ends
    // swap too, and the end is expected as 0, not 360. The row is picked out by its tag, so
    // renaming it there without renaming it here changes what is compared.
    if (QByteArray(QTest::currentDataTag()) == "the long way") {
        // The mid point lies on the 270-degree sweep from 90 to 0.
        QVERIFY(std::abs(arc.startAngle - 90.0) < 1e-9);
        QVERIFY(std::abs(arc.endAngle - 0.0) < 1e-9);
        return;
    }
    QVERIFY2(std::abs(arc.startAngle - startAngle) < 1e-9,
             qPrintable(QString::number(arc.startAngle)));
    QVERIFY2(std::abs(arc.endAngle - endAngle) < 1e-9, qPrintable(QString::number(arc.endAngle)));
}

void TestExporterAltiumSymbol::multiPartPinsArrangedPerPart()
{
    // Two parts drawn in the same frame: their pins at the same height are not pushed apart.
    AltiumSchComponent c;
    c.partCount = 2;
    for (qint32 part = 1; part <= 2; ++part) {
        SchRectangle body;
        body.corner = QPoint(100 * kMil, 100 * kMil);
        body.ownerPartId = part;
        c.rectangles.append(body);
        SchPin pin;
        pin.location = QPoint(100 * kMil, 50 * kMil);
        pin.ownerPartId = part;
        c.pins.append(pin);
    }
    // The pins are compared with each other and not with where they started, so a shift of the
    // whole drawing is allowed; only a shift that separates the parts fails.
    computeSchGeometry(c);
    QCOMPARE(c.pins.at(0).location, c.pins.at(1).location);
}

void TestExporterAltiumSymbol::pinsKeepTheirPlaces_data()
{
    // Pins beside a body 100 mil wide and 305 mil tall (its centre off the 10-mil grid), in
    // internal units from the body's lower left corner: where each pin is drawn, its length
    // and its orientation. Each keeps its place and length exactly against the body.
    QTest::addColumn<QList<QPoint>>("locations");
    QTest::addColumn<QList<int>>("lengths");
    QTest::addColumn<QList<int>>("orientations");
    // Orientation 0 for all five pins of the first row: they leave the body to the right, as the 0
    // case of pinLocationIsTheBodyEnd does.
    const QList<int> right{0, 0, 0, 0, 0};
    QTest::addRow("on the grid, around an off-grid centre")
        << QList<QPoint>{{100 * kMil, 0},
                         {100 * kMil, 100 * kMil},
                         {100 * kMil, 150 * kMil},
                         {100 * kMil, 200 * kMil},
                         {100 * kMil, 300 * kMil}}
        << QList<int>{100 * kMil, 100 * kMil, 100 * kMil, 100 * kMil, 100 * kMil} << right;
    QTest::addRow("stacked pins stay stacked")
        << QList<QPoint>{{100 * kMil, 100 * kMil}, {100 * kMil, 100 * kMil}}
        << QList<int>{100 * kMil, 100 * kMil} << QList<int>{0, 0};
    QTest::addRow("same height, other length")
        << QList<QPoint>{{100 * kMil, 100 * kMil}, {100 * kMil, 100 * kMil}}
        << QList<int>{100 * kMil, 200 * kMil} << QList<int>{0, 0};
    QTest::addRow("3 mil apart, not joined")
        << QList<QPoint>{{100 * kMil, 100 * kMil}, {100 * kMil, 103 * kMil}}
        << QList<int>{100 * kMil, 100 * kMil} << QList<int>{0, 0};
    QTest::addRow("5 mil off the body, not drawn onto it")
        << QList<QPoint>{{105 * kMil, 50 * kMil}} << QList<int>{100 * kMil} << QList<int>{0};
    // One pin for each side, with orientations 0 to 3 in the order right, top, left, bottom. The
    // odd units, such as 3937 beyond the edge, would be lost if a location were rounded to any
    // grid.
    QTest::addRow("between grid points, on every side")
        << QList<QPoint>{{100 * kMil + 3937, 51 * kMil + 1},
                         {33 * kMil - 7, 305 * kMil + 12345},
                         {-3 * kMil - 5000, 247 * kMil + 9999},
                         {71 * kMil + 1, -kMil / 2}}
        << QList<int>{100 * kMil, 100 * kMil, 100 * kMil, 100 * kMil} << QList<int>{0, 1, 2, 3};
    // Here the locations are whole mils and the lengths are not, down to a pin one unit long. An
    // arrangement that stretched or cut pins to bring their ends onto the grid would change these
    // lengths.
    QTest::addRow("lengths off the grid")
        << QList<QPoint>{{100 * kMil, 20 * kMil},
                         {50 * kMil, 305 * kMil},
                         {0, 120 * kMil},
                         {30 * kMil, 0}}
        << QList<int>{78 * kMil + 7402, 1, 150 * kMil - 1, 43 * kMil + 3} << QList<int>{0, 1, 2, 3};
}

void TestExporterAltiumSymbol::pinsKeepTheirPlaces()
{
    QFETCH(QList<QPoint>, locations);
    QFETCH(QList<int>, lengths);
    QFETCH(QList<int>, orientations);
    AltiumSchComponent c;
    SchRectangle body;
    body.corner = QPoint(100 * kMil, 305 * kMil);
    c.rectangles.append(body);
    for (qsizetype i = 0; i < locations.size(); ++i) {
        SchPin pin;
        pin.location = locations.at(i);
        pin.length = lengths.at(i);
        pin.orientation = quint8(orientations.at(i));
        c.pins.append(pin);
    }
    // Taken before computeSchGeometry, which moves the drawing in place: the grid expected
    // afterwards follows from where the ends lay at first.
    QList<QPoint> endsBefore;
    for (const SchPin &pin : std::as_const(c.pins))
        endsBefore.append(schPinOuterEnd(pin));
    computeSchGeometry(c);
    const QPoint corner = c.rectangles.first().location;
    // Pins whose connection points share the 50-mil grid with most pins' end on it, along
    // each axis; a drawing whose pins end on its 10-mil grid stays on the 10-mil grid.
    const auto residue = [](qint64 v, qint64 step) { return ((v % step) + step) % step; };
    // Each axis is judged by itself, since the drawing may need a different shift in x than in y.
    // The two member pointers have one type, so the same code reads either coordinate.
    for (const auto axis : {&QPoint::x, &QPoint::y}) {
        QMap<qint64, int> classes;
        bool onTenMil = true;
        for (const QPoint &end : std::as_const(endsBefore)) {
            // Ends can be negative: the left pin of the last row ends at x = -(150 * kMil - 1) =
            // -1499999, whose C++ remainder by 500000 is -499999. Adding the step gives 1, so ends
            // on either side of the origin share the same classes.
            ++classes[residue((end.*axis)(), 50 * kMil)];
            onTenMil = onTenMil && residue((end.*axis)(), 10 * kMil) == 0;
        }
        // Dereferencing a QMap iterator gives the value, so this compares the counts and key()
        // then gives the residue. On a tie the first maximum wins, which is the smallest residue:
        // heights of 100 and 103 mil make classes 0 and 3 mil with one pin each, and the pin at
        // 100 must end on the grid. A row needs at least one pin, or there is no class to name.
        const auto largest = std::max_element(classes.cbegin(), classes.cend());
        for (qsizetype i = 0; i < endsBefore.size(); ++i) {
            // The pins keep their places relative to one another, so a single shift can bring only
            // one class onto the 50-mil grid; pins of the others are not held to it.
            if (residue((endsBefore.at(i).*axis)(), 50 * kMil) != largest.key())
                continue;
            const qint64 after = (schPinOuterEnd(c.pins.at(i)).*axis)();
            QVERIFY2(residue(after, 50 * kMil) == 0,
                     qPrintable(QStringLiteral("pin %1 ends at %2").arg(i).arg(after)));
        }
        if (onTenMil)
            QCOMPARE(residue((corner.*axis)(), 10 * kMil), 0);
    }
    for (qsizetype i = 0; i < locations.size(); ++i) {
        const SchPin &pin = c.pins.at(i);
        // The rows give places from the body's lower left corner, so subtracting the corner's new
        // place removes the shift of the drawing. What is left must match to the unit.
        const QPoint at = pin.location - corner;
        QVERIFY2(at == locations.at(i),
                 qPrintable(QStringLiteral("pin %1 at (%2, %3)").arg(i).arg(at.x()).arg(at.y())));
        QCOMPARE(pin.length, lengths.at(i));
    }
}

void TestExporterAltiumSymbol::graphicOrder_data()
{
    // The component under test has one rectangle and one pin, and an order is accepted when it
    // names each of them exactly once. The rejected rows leave the pin out, name one that does not
    // exist, repeat an element or use an unknown kind.
    QTest::addColumn<QStringList>("entries"); // kind:index:part
    QTest::addColumn<bool>("commonPin");
    QTest::addColumn<bool>("accepted");
    QTest::addRow("rectangle and pin") << QStringList{"R:0:0", "P:0:0"} << false << true;
    QTest::addRow("pin not named") << QStringList{"R:0:0"} << false << false;
    QTest::addRow("pin key names nothing") << QStringList{"R:0:0", "P:1:0"} << false << false;
    QTest::addRow("common pin") << QStringList{"R:0:0", "P:0:-1"} << true << true;
    // A pin common to all parts is one element: naming it once under -1 and again under part 0
    // counts as a repeat, although the two entries differ.
    QTest::addRow("common pin twice") << QStringList{"R:0:0", "P:0:-1", "P:0:0"} << true << false;
    QTest::addRow("entry twice") << QStringList{"R:0:0", "P:0:0", "R:0:0"} << false << false;
    QTest::addRow("unknown kind") << QStringList{"R:0:0", "P:0:0", "Z:0:0"} << false << false;
}

void TestExporterAltiumSymbol::graphicOrder()
{
    QFETCH(QStringList, entries);
    QFETCH(bool, commonPin);
    QFETCH(bool, accepted);
    AltiumSchComponent c;
    SchRectangle r;
    r.orderIndex = 0;
    r.corner = QPoint(kMil, kMil);
    c.rectangles.append(r);
    SchPin pin;
    // Owner ids count parts from 1 while the entries count them from 0, so the pin of part 1
    // appears as P:0:0. A common pin has -1 in both.
    pin.ownerPartId = commonPin ? -1 : 1;
    c.pins.append(pin);
    for (const QString &entry : entries) {
        const QStringList parts = entry.split(u':');
        c.graphicOrder.append({parts.at(0), parts.at(1).toInt(), parts.at(2).toInt()});
    }
    QCOMPARE(AltiumSchLibWriter::checkSchGraphicOrder(c), accepted);
}

void TestExporterAltiumSymbol::lineWidthIndex_data()
{
    QTest::addColumn<double>("millimetres");
    QTest::addColumn<int>("index");
    // The nearest of Altium's widths (about 1, 10, 20 and 30 mil).
    QTest::addRow("1 mil") << 0.0254 << 0;
    // 4.9 mil is 3.9 away from the 1 mil width and 5.1 from the 10 mil one, so it still goes to
    // index 0; the row sits just below the middle between them, at about 5.5.
    QTest::addRow("4.9 mil") << 0.12446 << 0;
    QTest::addRow("10 mil") << 0.254 << 1;
    QTest::addRow("20 mil") << 0.508 << 2;
    QTest::addRow("30 mil") << 0.762 << 3;
    // A width that makes no sense still has to give a usable index, and it gets that of the
    // thinnest line. NaN needs its own row because it compares false with every number.
    QTest::addRow("negative") << -1.0 << 0;
    QTest::addRow("NaN") << qQNaN() << 0;
}

void TestExporterAltiumSymbol::lineWidthIndex()
{
    QFETCH(double, millimetres);
    QFETCH(int, index);
    QCOMPARE(schLineWidthIndex(millimetres), index);
}

void TestExporterAltiumSymbol::colourEncoding_data()
{
    // Altium keeps a colour as blue * 65536 + green * 256 + red; 6830091 stands for none.
    QTest::addColumn<QString>("colour");
    QTest::addColumn<int>("encoded");
    QTest::addRow("near white (arrow heads)") << "#FEFEFE" << 0xFEFEFE;
    QTest::addRow("dark red (body lines)") << "#880000" << 0x000088;
    QTest::addRow("blue (pin texts)") << "#0000FF" << 0xFF0000;
    // Three different bytes show a swapped order that the grey rows cannot: red 0x12, green 0x34
    // and blue 0x56 give 0x56 * 65536 + 0x34 * 256 + 0x12 = 0x563412.
    QTest::addRow("every byte apart") << "#123456" << 0x563412;
    QTest::addRow("white") << "#FFFFFF" << 0xFFFFFF;
    // By the formula black would be 0, but it is expected to share the value for none. The two
    // rows below reach that value differently: transparent is a valid QColor with alpha 0, while
    // none is no colour name and gives an invalid QColor.
    QTest::addRow("opaque black, which it cannot hold") << "#000000" << 6830091;
    QTest::addRow("transparent") << "transparent" << 6830091;
    QTest::addRow("not a colour") << "none" << 6830091;
}

void TestExporterAltiumSymbol::colourEncoding()
{
    QFETCH(QString, colour);
    QFETCH(int, encoded);
    QCOMPARE(toAltiumColor(QColor::fromString(colour)), encoded);
    // A polygon filled in that colour carries it as its area colour.
    IrSymbolPolyline polygon;
    // Three points, so that the polygon is a proper one, and filled is set so that the fill colour
    // counts. The expected value is the one toAltiumColor gave, which holds the two functions to
    // the same encoding, none included.
    polygon.points = {QPointF(0, 0), QPointF(1, 0), QPointF(0, 1)};
    polygon.filled = true;
    polygon.fillColor = QColor::fromString(colour);
    QCOMPARE(convertSchPolygon(polygon).areaColor, encoded);
}

void TestExporterAltiumSymbol::exporterBasics()
{
    ExporterAltiumSymbol exporter;
    QCOMPARE(exporter.fileExtension(), QStringLiteral(".SchLib"));
    QVERIFY(!exporter.isDirectoryOutput());
    QVERIFY(exporter.takeAuxiliaryFiles().isEmpty());
    // The conversion keeps the identity and turns a supply pin into a power pin.
    SymbolIr symbol = baseSymbol();
    // The spaces and the small letters are part of the case: the supply name has to be recognised
    // despite them for the pin to get electrical type 7, the power type.
    symbol.pins.first().name = QStringLiteral(" gnd ");
    symbol.designatorPrefix = QStringLiteral("U");
    symbol.partCount = 1;
    const AltiumSchComponent c = exporter.convertSymbol(symbol);
    QCOMPARE(c.name, QStringLiteral("U1"));
    QCOMPARE(c.designator, QStringLiteral("U"));
    QCOMPARE(c.pins.first().electricalType, quint8(7));
    // A valid symbol converts without any note. skippedPrimitives relies on this when it puts its
    // single note down to the added element.
    QVERIFY(exporter.diagnostics().isEmpty());
}

// The class with Q_OBJECT is declared in this source file and not in a header, so moc's output for
// it has to be included here, after the class definition.
CORVANE_TEST_GUILESS_MAIN(TestExporterAltiumSymbol)
#include "tst_ExporterAltiumSymbol.moc"
