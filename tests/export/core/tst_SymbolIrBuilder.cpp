/*
 * Feeds hand-made SymbolData and two stored component answers through buildSymbolIr and compares
 * the resulting SymbolIr field by field; buildLibraryExportItem is checked on top of that. Behind
 * the numbers stands one conversion: subtract the chosen origin, multiply by 0.254, and turn y
 * over, so a source point 10 right of and 10 below the origin becomes (2.54, -2.54). Most tests
 * leave the bounding box and head point unset, which keeps the origin at (0, 0) and lets the
 * expected values be worked out from the input alone. Tests share no state, so their order does
 * not matter.
 */
#include "export/core/SymbolIrBuilder.h"
#include "import/EasyedaImporter.h"
#include "import/SvgPathSegmentParser.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QJsonDocument>
#include <QTest>

#include <cmath>

using namespace Corvane;

namespace {

// A file that cannot be opened or parsed gives an empty object instead of an error, so a missing
// fixture shows up only in the caller's later checks.
QJsonObject fixtureResult(const QString &name)
{
    QFile file(Test::fixturePath("easyeda/" + name));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object().value("result").toObject();
}

// The tolerance is absolute, which suits the small millimetre values here: products with 0.254 are
// rarely exact in binary. A NaN on either side compares false, so a coordinate that became NaN
// fails the check.
bool fuzzy(double a, double b)
{
    return std::abs(a - b) < 1e-9;
}

// Coordinates are in source units with y pointing down. The fixed name "IN" is expected again in
// pinDecorationAndLabels; tests that need to tell pins apart overwrite the number.
SymbolPin sourcePin(double x, double y, int rotation = 0)
{
    SymbolPin pin;
    pin.settings.pos_x = x;
    pin.settings.pos_y = y;
    pin.settings.rotation = rotation;
    pin.settings.spice_pin_number = "1";
    pin.name.text = "IN";
    return pin;
}

// Takes the corner with the smallest x and y plus the size, in source units. After the y flip this
// corner holds the largest y of the result.
SymbolRectangle sourceRectangle(double x, double y, double width, double height)
{
    SymbolRectangle rectangle;
    rectangle.pos_x = x;
    rectangle.pos_y = y;
    rectangle.width = width;
    rectangle.height = height;
    return rectangle;
}

// A single-unit symbol in the box (0, 0, 100, 80) with one pin at (60, 30) and one rectangle.
SymbolData boxedSymbol()
{
    SymbolData symbol;
    // Only the size is set; the corner stays at its default (0, 0), on which the expected numbers
    // of the origin rows depend.
    symbol.bbox.width = 100;
    symbol.bbox.height = 80;
    symbol.pins << sourcePin(60, 30);
    symbol.rectangles << sourceRectangle(10, 10, 20, 40);
    return symbol;
}

} // namespace

// Qt Test runs the private slots as tests. A slot named like another one plus "_data" is no test
// itself: it fills the table whose rows the other slot then reads with QFETCH, so both names must
// change together.
class TestSymbolIrBuilder : public QObject
{
    Q_OBJECT

private slots:
    void origin_data();
    void origin();
    void infoAndProperties();
    void pinLength_data();
    void pinLength();
    void pinDirection_data();
    void pinDirection();
    void pinType_data();
    void pinType();
    void pinDecorationAndLabels();
    void rectangleFill_data();
    void rectangleFill();
    void strokeStyle_data();
    void strokeStyle();
    void texts();
    void arcs_data();
    void arcs();
    void paths();
    void multiUnitSymbol();
    void singleUnitEntry_data();
    void singleUnitEntry();
    void libraryExportItem();
    void realMultiUnitSymbol();
};

// The pin sits at (60, 30), so its expected position reveals the origin: x = (60 - originX) *
// 0.254 and y = -(30 - originY) * 0.254. With the head point (50, 40) that is (2.54, 2.54); with
// the centre (35, 30) it is (6.35, 0); with the box corner it is (15.24, -7.62).
void TestSymbolIrBuilder::origin_data()
{
    QTest::addColumn<bool>("hasHead");
    QTest::addColumn<QPointF>("head");
    QTest::addColumn<QPointF>("pin");
    QTest::addColumn<bool>("preserve");
    QTest::addRow("near head point") << true << QPointF(50, 40) << QPointF(2.54, 2.54) << true;
    // Too far from the box: the centre of the pins' and rectangles' extent (10..60, 10..50).
    QTest::addRow("far head point") << true << QPointF(200, 200) << QPointF(6.35, 0) << false;
    // A single NaN coordinate is enough to drop the head point. It is then treated like one that
    // is too far away: the centre of the extent is used and the origin is not marked as one to
    // preserve.
    QTest::addRow("head point not finite")
        << true << QPointF(qQNaN(), 0) << QPointF(6.35, 0) << false;
    // No head point at all: the box corner, even with pins.
    QTest::addRow("no head point") << false << QPointF(50, 40) << QPointF(15.24, -7.62) << false;
}

void TestSymbolIrBuilder::origin()
{
    QFETCH(bool, hasHead);
    QFETCH(QPointF, head);
    QFETCH(QPointF, pin);
    QFETCH(bool, preserve);
    SymbolData symbol = boxedSymbol();
    symbol.bbox.has_head_center = hasHead;
    symbol.bbox.head_x = head.x();
    symbol.bbox.head_y = head.y();
    // Only has_head_center tells whether a head point exists. The "no head point" row sets usable
    // coordinates with the flag off, and they must have no effect.
    const SymbolIr ir = buildSymbolIr(symbol);
    QCOMPARE(ir.preserveLogicalOrigin, preserve);
    QVERIFY2(fuzzy(ir.pins.first().x, pin.x()) && fuzzy(ir.pins.first().y, pin.y()),
             qPrintable(QStringLiteral("%1 %2").arg(ir.pins.first().x).arg(ir.pins.first().y)));
    // These stay 0 in all rows, whichever origin was chosen: the shift is already contained in the
    // pin and graphic coordinates.
    QCOMPARE(ir.originX, 0.0);
    QCOMPARE(ir.originY, 0.0);
    // A symbol without any unit entries still counts as one part.
    QCOMPARE(ir.partCount, 1);
}

void TestSymbolIrBuilder::infoAndProperties()
{
    SymbolData symbol;
    symbol.info.name = "NE555";
    symbol.info.prefix = "U?";
    symbol.info.package = "DIP-8";
    symbol.info.description = "timer";
    symbol.info.aliases = QStringList{"LM555"};
    symbol.info.lcsc_id = "C46749";
    symbol.info.manufacturer = "TI";
    symbol.info.jlcpcb_part_class = "Extended";
    // The symbol has no rectangle at all, yet this entry must come through below: the order list
    // is carried over without being checked against the elements.
    symbol.graphic_order << SymbolGraphicOrderEntry{"R", 0};
    const SymbolIr ir = buildSymbolIr(symbol);
    QCOMPARE(ir.name, QStringLiteral("NE555"));
    QCOMPARE(ir.designatorPrefix, QStringLiteral("U?"));
    QCOMPARE(ir.footprintName, QStringLiteral("DIP-8"));
    // The list form holds the single package name; the end of the test covers the case without
    // one.
    QCOMPARE(ir.footprintNames, QStringList{"DIP-8"});
    QCOMPARE(ir.aliases, QStringList{"LM555"});
    QCOMPARE(ir.description, QStringLiteral("timer"));
    // Only properties with a text are present.
    QCOMPARE(ir.properties.keys(), (QStringList{"jlcpcbPartClass", "lcscId", "manufacturer"}));
    QCOMPARE(ir.graphicOrder.size(), 1);
    QCOMPARE(ir.graphicOrder.first().type, QStringLiteral("R"));
    QCOMPARE(ir.graphicOrder.first().partIndex, 0);
    QVERIFY(ir.pies.isEmpty() && ir.ellipticalArcs.isEmpty() && ir.beziers.isEmpty() &&
            ir.ieeeSymbols.isEmpty() && ir.textFrames.isEmpty() && ir.parameters.isEmpty() &&
            ir.modelAssociations.isEmpty());

    // Without a package the list must be empty, not a list with one empty string that would look
    // like a footprint name.
    symbol.info.package.clear();
    QVERIFY(buildSymbolIr(symbol).footprintNames.isEmpty());
}

// The length is the number after the first h or v that has a valid one, without its sign, times
// 0.254. A letter without a number does not end the search; if nothing is found the length is 0.
void TestSymbolIrBuilder::pinLength_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<double>("length");
    // The sign gives only the drawing direction: |-10| * 0.254 = 2.54.
    QTest::addRow("h -10") << "M 360 290 h -10" << 2.54;
    QTest::addRow("V with blank and plus") << "M0 0V +5" << 1.27;
    // The search stops at the v: .5 * 0.254 = 0.127. The longer h 20 behind it is not added and
    // does not win.
    QTest::addRow("first of several") << "M 0 0 v .5 h 20" << 0.127;
    QTest::addRow("no h or v") << "M 0 0 L 10 0" << 0.0;
    QTest::addRow("empty") << "" << 0.0;
    QTest::addRow("h without a number, then v") << "M 0 0 h x v 4" << 1.016;
    // The blank parts the sign from the 2, so this h has no number and the v counts: 3 * 0.254 =
    // 0.762.
    QTest::addRow("a sign alone is no number") << "M0 0 h - 2 v 3" << 0.762;
    QTest::addRow("trailing point") << "M0 0 h 10." << 2.54;
    QTest::addRow("point and digits") << "M0 0 H-.5" << 0.127;
    // The small-capital letter is not an h, so its 5 is passed over and the real h gives 2 * 0.254
    // = 0.508.
    QTest::addRow("non-ASCII path") << QString::fromUtf8("M 0 0 ʜ 5 h 2") << 0.508;
    // These are Arabic-Indic digits. A digit test that accepts all of Unicode would take them for
    // a number here.
    QTest::addRow("non-ASCII digits are no number")
        << QString::fromUtf8("M 0 0 h \u0661\u0662") << 0.0;
}

void TestSymbolIrBuilder::pinLength()
{
    QFETCH(QString, path);
    QFETCH(double, length);
    SymbolData symbol;
    symbol.pins << sourcePin(0, 0);
    symbol.pins.first().pin_path.path = path;
    QVERIFY(fuzzy(buildSymbolIr(symbol).pins.first().length, length));
}

void TestSymbolIrBuilder::pinDirection_data()
{
    QTest::addColumn<int>("rotation");
    // Enum values travel through the tables as int, which QCOMPARE can print when a row fails.
    QTest::addColumn<int>("direction");
    QTest::addRow("0") << 0 << int(IrPinDirection::Right);
    QTest::addRow("90") << 90 << int(IrPinDirection::Up);
    QTest::addRow("180") << 180 << int(IrPinDirection::Left);
    QTest::addRow("270") << 270 << int(IrPinDirection::Down);
    // Full turns are removed first: 450 - 360 = 90, hence Up.
    QTest::addRow("450") << 450 << int(IrPinDirection::Up);
    // A negative angle is not brought to its equal 270, which would give Down. Like 45 in the next
    // row it matches no quarter turn and falls back to Right.
    QTest::addRow("-90") << -90 << int(IrPinDirection::Right);
    QTest::addRow("45") << 45 << int(IrPinDirection::Right);
}

void TestSymbolIrBuilder::pinDirection()
{
    QFETCH(int, rotation);
    QFETCH(int, direction);
    SymbolData symbol;
    symbol.pins << sourcePin(0, 0, rotation);
    QCOMPARE(int(buildSymbolIr(symbol).pins.first().direction), direction);
}

void TestSymbolIrBuilder::pinType_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("electrical");
    QTest::addRow("1") << 1 << int(IrPinElectricalType::Input);
    QTest::addRow("2") << 2 << int(IrPinElectricalType::Output);
    QTest::addRow("3") << 3 << int(IrPinElectricalType::Bidirectional);
    QTest::addRow("4") << 4 << int(IrPinElectricalType::Power);
    // 5 lies just past the known range 1 to 4 and 0 just before it; both must end as Unspecified
    // rather than as a neighbouring type.
    QTest::addRow("5") << 5 << int(IrPinElectricalType::Unspecified);
    QTest::addRow("0") << 0 << int(IrPinElectricalType::Unspecified);
}

void TestSymbolIrBuilder::pinType()
{
    QFETCH(int, type);
    QFETCH(int, electrical);
    SymbolData symbol;
    symbol.pins << sourcePin(0, 0);
    symbol.pins.first().settings.type = type;
    QCOMPARE(int(buildSymbolIr(symbol).pins.first().electricalType), electrical);
}

// Gives one pin every decoration and label setting at once, then takes the decorations away one by
// one to see their separate values.
void TestSymbolIrBuilder::pinDecorationAndLabels()
{
    SymbolData symbol;
    SymbolPin pin = sourcePin(10, 20);
    pin.dot.is_displayed = true;
    pin.clock.is_displayed = true;
    pin.settings.is_displayed = false;
    pin.settings.spice_pin_number = "7";
    pin.number.text = "seven";
    pin.name.is_displayed = true;
    pin.name.pos_x = 20;
    pin.name.pos_y = 10;
    pin.name.rotation = 90;
    pin.name.text_anchor = "end";
    pin.name.font_size = 10;
    pin.number.is_displayed = true; // its text is not empty, but its position is not finite
    pin.number.pos_x = qInf();
    symbol.pins << pin;
    const IrPin ir = buildSymbolIr(symbol).pins.first();
    QVERIFY(ir.inverted && ir.clock && ir.sourceDot && ir.sourceClock);
    // The decoration is a sum of flags: 1 for the dot and 2 for the clock, so both together give
    // 3. The end of the test checks 2 and 1 alone.
    QCOMPARE(ir.decoration, 3);
    QVERIFY(!ir.showDesignator && !ir.sourcePinVisible && ir.showName && ir.sourceNameVisible);
    QCOMPARE(ir.designator, QStringLiteral("7")); // the pin's number, not the label's text
    QCOMPARE(ir.name, QStringLiteral("IN"));
    QVERIFY(ir.hasNamePosition);
    // Without a head point the origin is the box corner (0, 0).
    QVERIFY(fuzzy(ir.nameX, 5.08) && fuzzy(ir.nameY, -2.54));
    // The pin at (10, 20) gives 10 * 0.254 = 2.54 and -20 * 0.254 = -5.08. Its name, placed at
    // (20, 10), is converted with the same origin.
    QVERIFY(fuzzy(ir.x, 2.54) && fuzzy(ir.y, -5.08));
    QCOMPARE(ir.nameRotation, 90.0);
    QCOMPARE(ir.nameAnchor, QStringLiteral("end"));
    // A pin label's size scales like a length, 10 * 0.254 = 2.54, unlike the size of a free text,
    // which texts() expects as 3.52778 for the same 10.
    QVERIFY(fuzzy(ir.nameFontSize, 2.54));
    // The infinite x makes the whole label position unusable, so the number falls back to the
    // pin's own converted position instead of carrying infinity into the output.
    QVERIFY(!ir.hasNumberPosition);
    QCOMPARE(ir.numberX, ir.x);
    QCOMPARE(ir.numberY, ir.y);
    QVERIFY(!ir.commonToAllParts);
    QCOMPARE(ir.partIndex, 0);

    symbol.pins.first().dot.is_displayed = false;
    QCOMPARE(buildSymbolIr(symbol).pins.first().decoration, 2);
    symbol.pins.first().dot.is_displayed = true;
    symbol.pins.first().clock.is_displayed = false;
    QCOMPARE(buildSymbolIr(symbol).pins.first().decoration, 1);
}

void TestSymbolIrBuilder::rectangleFill_data()
{
    QTest::addColumn<QString>("fill");
    QTest::addColumn<bool>("filled");
    QTest::addColumn<QColor>("color");
    QTest::addRow("none") << "none" << false << QColor(Qt::transparent);
    QTest::addRow("NONE") << "NONE" << false << QColor(Qt::transparent);
    QTest::addRow("empty") << "" << false << QColor(Qt::transparent);
    QTest::addRow("white") << "#FFFFFF" << true << QColor(Qt::white);
    // QColor does not read bare hex digits as a colour, so the builder has to supply the missing
    // '#'.
    QTest::addRow("no hash") << "FF0000" << true << QColor(Qt::red);
}

void TestSymbolIrBuilder::rectangleFill()
{
    QFETCH(QString, fill);
    QFETCH(bool, filled);
    QFETCH(QColor, color);
    SymbolData symbol;
    symbol.rectangles << sourceRectangle(0, 0, 10, 10);
    symbol.rectangles.first().fill_color = fill;
    const IrSymbolRectangle rectangle = buildSymbolIr(symbol).rectangles.first();
    QCOMPARE(rectangle.filled, filled);
    // QColor equality includes alpha and validity: neither an invalid colour nor opaque black
    // would pass for the transparent one.
    QCOMPARE(rectangle.fillColor, color);
}

// Blanks around the word and its case do not matter. "dash-dot" has no style of its own here and
// becomes Dash; empty or unknown text means Solid.
void TestSymbolIrBuilder::strokeStyle_data()
{
    QTest::addColumn<QString>("style");
    QTest::addColumn<int>("expected");
    QTest::addRow("dotted, blanks") << " Dotted " << int(IrStrokeStyle::Dot);
    QTest::addRow("dash-dot") << "dash-dot" << int(IrStrokeStyle::Dash);
    QTest::addRow("empty") << "" << int(IrStrokeStyle::Solid);
    QTest::addRow("number") << "0" << int(IrStrokeStyle::Solid);
}

void TestSymbolIrBuilder::strokeStyle()
{
    QFETCH(QString, style);
    QFETCH(int, expected);
    SymbolData symbol;
    SymbolCircle circle;
    circle.stroke_style = style;
    circle.stroke_color = "#00FF00";
    circle.stroke_width = 2;
    symbol.circles << circle;
    const IrSymbolCircle ir = buildSymbolIr(symbol).circles.first();
    QCOMPARE(int(ir.strokeStyle), expected);
    QCOMPARE(ir.strokeColor, QColor(Qt::green));
    QVERIFY(fuzzy(ir.strokeWidth, 0.508));
}

void TestSymbolIrBuilder::texts()
{
    SymbolData symbol;
    SymbolText text;
    text.text = "U1";
    text.pos_x = 10;
    text.pos_y = 10;
    text.text_size = 10;
    text.italic = "italic";
    text.visible = true;
    text.color = "nonsense";
    symbol.texts << text;
    // The second text is the first one with only these two fields changed, so differences in the
    // result come from them. Only the word "italic" makes a text italic; "oblique" does not.
    text.italic = "oblique";
    text.anchor = " end ";
    symbol.texts << text;
    const SymbolIr ir = buildSymbolIr(symbol);
    // The factor is 0.352778. The exact point size 25.4 / 72 would give 3.5277777..., which misses
    // by about 2e-6 and so fails the 1e-9 tolerance.
    QVERIFY(fuzzy(ir.texts.at(0).fontSize, 3.52778));
    // No anchor was set on this text, and "middle" is what it gets.
    QCOMPARE(ir.texts.at(0).anchor, QStringLiteral("middle"));
    QVERIFY(ir.texts.at(0).italic);
    QCOMPARE(ir.texts.at(0).color, QColor(Qt::black));
    QVERIFY(fuzzy(ir.texts.at(0).x, 2.54) && fuzzy(ir.texts.at(0).y, -2.54));
    QVERIFY(!ir.texts.at(1).italic);
    QCOMPARE(ir.texts.at(1).anchor, QStringLiteral("end"));
}

void TestSymbolIrBuilder::arcs_data()
{
    QTest::addColumn<QList<QPointF>>("points");
    QTest::addColumn<QList<double>>("arc"); // start, mid, end
    // Start and end are the first and last point, and the mid point is the one in the middle of
    // the list: index 5 / 2 = 2, x = 10, so 2.54. The points at index 1 and 3 are not used.
    QTest::addRow("five points") << QList<QPointF>{{0, 0}, {1, 0}, {10, 0}, {3, 0}, {20, 0}}
                                 << QList<double>{0, 0, 2.54, 0, 5.08, 0};
    // Two points have none between them, so the mid point is calculated: (5, 5) becomes (1.27,
    // -1.27).
    QTest::addRow("two points") << QList<QPointF>{{0, 0}, {10, 10}}
                                << QList<double>{0, 0, 1.27, -1.27, 2.54, -2.54};
    // One point gives no arc. All values stay 0, although (10, 10) itself would convert to (2.54,
    // -2.54).
    QTest::addRow("one point") << QList<QPointF>{{10, 10}} << QList<double>{0, 0, 0, 0, 0, 0};
}

void TestSymbolIrBuilder::arcs()
{
    QFETCH(QList<QPointF>, points);
    QFETCH(QList<double>, arc);
    SymbolData symbol;
    SymbolArc source;
    for (const QPointF &point : points)
        source.path << SymbolPoint{point.x(), point.y()};
    symbol.arcs << source;
    const SymbolIr ir = buildSymbolIr(symbol);
    QCOMPARE(ir.arcs.size(), 1); // kept even when unusable
    const IrSymbolArc &a = ir.arcs.first();
    const QList<double> actual{a.startX, a.startY, a.midX, a.midY, a.endX, a.endY};
    for (int i = 0; i < 6; ++i)
        QVERIFY2(fuzzy(actual.at(i), arc.at(i)), qPrintable(QString::number(i)));
}

// The head point in the middle of the box makes (50, 50) the origin, which is also where the path
// starts.
void TestSymbolIrBuilder::paths()
{
    SymbolData symbol;
    symbol.bbox.has_head_center = true;
    symbol.bbox.width = 100;
    symbol.bbox.height = 100;
    symbol.bbox.head_x = 50;
    symbol.bbox.head_y = 50;
    SymbolPolyline path;
    path.points = "M 50 50 L 60 50 A 10 5 0 0 1 80 50 Z";
    path.fill_color = true;
    symbol.paths << path;
    const IrSymbolPath ir = buildSymbolIr(symbol).paths.first();
    QVERIFY(ir.filled);
    // Closed: the last point is the first again.
    QVERIFY(ir.points.size() >= 3);
    QCOMPARE(ir.points.first(), ir.points.last());
    QVERIFY(fuzzy(ir.points.at(1).x(), 2.54) && fuzzy(ir.points.at(1).y(), 0));

    // Parsing the same text here gives the unconverted segments, so the loop below checks shift,
    // scale and flip only, independently of how the parser splits the path.
    const QList<SvgPathSegment> source = parseSvgPathSegments(path.points);
    QCOMPARE(ir.segments.size(), source.size());
    bool sawEllipticalArc = false;
    for (qsizetype i = 0; i < source.size(); ++i) {
        const IrPathSegment &segment = ir.segments.at(i);
        QVERIFY(fuzzy(segment.start.x(), (source.at(i).start.x() - 50) * 0.254));
        QVERIFY(fuzzy(segment.end.y(), -(source.at(i).end.y() - 50) * 0.254));
        if (segment.kind == IrPathSegmentKind::EllipticalArc) {
            sawEllipticalArc = true;
            // Radii are lengths: they are scaled (10 to 2.54, 5 to 1.27) but neither shifted by
            // the origin nor negated.
            QVERIFY(fuzzy(segment.radii.x(), 2.54) && fuzzy(segment.radii.y(), 1.27));
            // Turning y over mirrors the arc, so its angles change sign.
            QCOMPARE(segment.startAngle, -source.at(i).startAngle);
            QCOMPARE(segment.endAngle, -source.at(i).endAngle);
            QVERIFY(fuzzy(segment.center.x(), (source.at(i).center.x() - 50) * 0.254));
        }
    }
    // Without this the arc checks in the loop could be skipped altogether and the test would still
    // pass.
    QVERIFY(sawEllipticalArc);
}

void TestSymbolIrBuilder::multiUnitSymbol()
{
    SymbolData symbol;
    for (int i = 0; i < 3; ++i) {
        SymbolPart unit;
        unit.unit_number = i;
        unit.origin_x = 100 * i;
        unit.origin_y = 10;
        // The middle unit is the common one, so the numbering has to close the gap it leaves.
        unit.common_to_all_parts = i == 1;
        unit.pins << sourcePin(100 * i + 10, 10);
        unit.rectangles << sourceRectangle(100 * i, 10, 10, 10);
        unit.graphic_order << SymbolGraphicOrderEntry{"R", 0};
        symbol.parts << unit;
    }
    const SymbolIr ir = buildSymbolIr(symbol);
    // The common unit is not a part of its own: three entries give two parts. It gets index -1,
    // and the third entry moves up to index 1.
    QCOMPARE(ir.partCount, 2);
    QVERIFY(!ir.preserveLogicalOrigin);
    QCOMPARE(ir.pins.size(), 3);
    const QList<int> indices{ir.pins.at(0).partIndex, ir.pins.at(1).partIndex,
                             ir.pins.at(2).partIndex};
    QCOMPARE(indices, (QList<int>{0, -1, 1}));
    QVERIFY(ir.pins.at(1).commonToAllParts && !ir.pins.at(0).commonToAllParts);
    QCOMPARE(ir.rectangles.at(1).partIndex, -1);
    QCOMPARE(ir.graphicOrder.at(2).partIndex, 1);
    // Pins and graphics of each unit share the unit's origin, so they stay together.
    for (qsizetype i = 0; i < 3; ++i) {
        // Each unit is shifted by its own origin: for i = 2 the pin at x = 210 gives (210 - 200) *
        // 0.254 = 2.54, the same as in the first unit.
        QVERIFY(fuzzy(ir.pins.at(i).x, 2.54) && fuzzy(ir.pins.at(i).y, 0));
        QVERIFY(fuzzy(ir.rectangles.at(i).x0, 0) && fuzzy(ir.rectangles.at(i).y1, -2.54));
    }
}

void TestSymbolIrBuilder::singleUnitEntry_data()
{
    QTest::addColumn<bool>("topLevelElements");
    QTest::addColumn<QString>("pinNumber");
    QTest::addRow("own lists") << true << "top";
    // The importer leaves the symbol's own lists empty and puts the drawing into the entry.
    QTest::addRow("drawing only in the entry") << false << "unit";
}

void TestSymbolIrBuilder::singleUnitEntry()
{
    QFETCH(bool, topLevelElements);
    QFETCH(QString, pinNumber);
    SymbolData symbol;
    SymbolPart unit;
    unit.pins << sourcePin(0, 0);
    unit.pins.first().settings.spice_pin_number = "unit";
    unit.rectangles << sourceRectangle(0, 0, 10, 10);
    symbol.parts << unit;
    if (topLevelElements) {
        symbol.pins << sourcePin(0, 0);
        symbol.pins.first().settings.spice_pin_number = "top";
    }
    const SymbolIr ir = buildSymbolIr(symbol);
    QCOMPARE(ir.partCount, 1);
    QCOMPARE(ir.pins.size(), 1);
    QCOMPARE(ir.pins.first().designator, pinNumber);
    QCOMPARE(ir.pins.first().partIndex, 0);
    // The symbol's own lists and the entry are never mixed. With a pin of its own the entry is
    // ignored as a whole, and its rectangle with it.
    QCOMPARE(ir.rectangles.size(), topLevelElements ? 0 : 1);
}

void TestSymbolIrBuilder::libraryExportItem()
{
    ComponentData component;
    component.lcscId = "C6186";
    component.name = "AMS1117-3.3";
    component.prefix = "U";
    component.package = "SOT-223";
    component.manufacturer = "AMS";
    component.manufacturerPart = "AMS1117-3.3";
    component.datasheet = "https://example.invalid/ds.pdf";
    // Symbol, footprint and model data are still unset here. The item must then carry empty parts,
    // not fail on the null pointers.
    LibraryExportItem item = buildLibraryExportItem(component);
    QCOMPARE(item.name, QStringLiteral("AMS1117-3.3"));
    QCOMPARE(item.package, QStringLiteral("SOT-223"));
    QVERIFY(item.description.isEmpty());
    QVERIFY(item.symbol.name.isEmpty() && item.symbol.pins.isEmpty());
    QVERIFY(item.footprint.pads.isEmpty());
    QVERIFY(!item.model3D.hasModelData());

    const QJsonObject result = fixtureResult("C6186.json");
    component.symbolData = EasyedaImporter::importSymbolData(result);
    component.footprintData = EasyedaImporter::importFootprintData(result);
    component.model3DData = QSharedPointer<Model3DData>::create(component.footprintData->model3D());
    item = buildLibraryExportItem(component);
    // The description comes from the symbol data, which is why it was empty in the first half of
    // the test.
    QCOMPARE(item.description, component.symbolData->info.description);
    QCOMPARE(item.symbol.pins.size(), component.symbolData->pins.size());
    QCOMPARE(item.footprint.pads.size(), component.footprintData->pads.size());
    QCOMPARE(item.model3D.name, component.footprintData->model_3d.name);
}

void TestSymbolIrBuilder::realMultiUnitSymbol()
{
    const QSharedPointer<SymbolData> symbol =
        EasyedaImporter::importSymbolData(fixtureResult("C2943786.json"));
    // Tests the pointer too, since it is dereferenced next, and insists on at least two entries so
    // that the multi-unit path is really taken.
    QVERIFY(symbol && symbol->parts.size() >= 2);
    const SymbolIr ir = buildSymbolIr(*symbol);
    int units = 0;
    qsizetype pins = 0;
    for (const SymbolPart &part : symbol->parts) {
        units += part.common_to_all_parts ? 0 : 1;
        pins += part.pins.size();
    }
    // Even a symbol made of common units alone has one part, hence the lower limit of 1.
    QCOMPARE(ir.partCount, std::max(1, units));
    QCOMPARE(ir.pins.size(), pins);
    for (const IrPin &pin : ir.pins)
        QVERIFY(pin.partIndex >= -1 && pin.partIndex < ir.partCount);
}

// The .moc include below is needed because the Q_OBJECT class is declared in a .cpp file; without
// it the meta-object code is missing and linking fails.
CORVANE_TEST_GUILESS_MAIN(TestSymbolIrBuilder)
#include "tst_SymbolIrBuilder.moc"
