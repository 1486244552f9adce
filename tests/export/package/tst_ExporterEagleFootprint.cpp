/*
 * Drives the Eagle exporter with small symbols and footprints built in memory, writes .lbr files
 * into one temporary folder and reads them back as XML elements to compare names, attributes and
 * counts. The builders at the top give a valid base part, and a case changes it in one place so
 * that the expected number or message has one cause. Refusals are judged by the last diagnostic
 * and often also by whether a file was left behind. Two cases start from saved EasyEDA data
 * instead of the builders. Slots ending in _data fill the rows for the slot of the same name.
 */
#include "export/core/ExporterFactory.h"
#include "export/core/SymbolIrBuilder.h"
#include "export/package/EagleFormat.h"
#include "export/package/EagleSymbolWriter.h"
#include "export/package/ExporterEagleFootprint.h"
#include "import/EasyedaImporter.h"
#include "support/FixtureComponents.h"
#include "support/TestFiles.h"
#include "support/TestSupport.h"
#include "support/XmlElements.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QTest>

using namespace Corvane;
using Test::XmlElement;
using Attributes = QMap<QString, QString>;

namespace {

// Pads, elements and symbols as small as the cases need. Footprint records are absolute and
// y down, near EasyEDA's canvas centre, like the builder's.
constexpr double kX = 1016.0;
constexpr double kY = 762.0;

// Takes x and y relative to (kX, kY) and stores them absolute: smdPad("1", -0.8, 0.0) lies at
// (1015.2, 762.0). When the pads lie evenly around that point, a case gets its own numbers back
// from the file, apart from the sign of y. Kind, layer and shape keep the IrPad defaults, which
// come out as an smd on Eagle layer 1.
IrPad smdPad(const QString &number, double x, double y, double w = 1.0, double h = 0.6)
{
    IrPad pad;
    pad.number = number;
    pad.x = kX + x;
    pad.y = kY + y;
    pad.size = QSizeF(w, h);
    return pad;
}

// Starts from smdPad, so the canvas offset is added in one place, and then overrides what makes a
// drilled pad. The hole is round as long as holeLength keeps its default; the slotted row of
// footprintRefusals_data sets that field itself.
IrPad thPad(const QString &number, double x, double y, IrPadShape shape, double w, double h,
            double drill)
{
    IrPad pad = smdPad(number, x, y, w, h);
    pad.kind = IrPadKind::ThroughHole;
    pad.layer = IrLayer::MultiLayer;
    pad.shape = shape;
    pad.holeDiameter = drill;
    return pad;
}

// Pads 1.0 wide at x -0.8 and 0.8 give bounds from -1.3 to 1.3, so the centre is exactly (kX, kY).
// Two calls with one name return equal footprints, which the sharing cases need, and moving a
// single pad is enough to make them differ.
FootprintIr twoPads(const QString &name = QStringLiteral("R0603"))
{
    FootprintIr footprint;
    footprint.name = name;
    footprint.pads << smdPad("1", -0.8, 0.0) << smdPad("2", 0.8, 0.0);
    return footprint;
}

// The pin numbers 1 and 2 match the pads of twoPads, so the two together pass as a full part
// without further work. Unlike the footprints, the symbol is drawn around the origin with no
// canvas offset. Several cases edit pins[1] or rectangles[0] by index, so the order and number of
// these entries matter to them.
SymbolIr resistor(const QString &name = QStringLiteral("RES"))
{
    SymbolIr symbol;
    symbol.name = name;
    symbol.designatorPrefix = "R";
    symbol.pins << Test::irPin("1", "1", -5.08, 0, IrPinDirection::Left)
                << Test::irPin("2", "2", 5.08, 0, IrPinDirection::Right);
    IrSymbolRectangle body;
    body.x0 = -2.54;
    body.y0 = 1.0;
    body.x1 = 2.54;
    body.y1 = -1.0;
    symbol.rectangles << body;
    return symbol;
}

// The id ends up as the name of the device set and is the part named in full library messages, so
// items put into one library need different ids. The 3D model is left empty; fullLibraryStructure
// fills it afterwards.
LibraryExportItem item(const QString &id, const SymbolIr &symbol, const FootprintIr &footprint)
{
    LibraryExportItem result;
    result.lcscId = id;
    result.symbol = symbol;
    result.footprint = footprint;
    return result;
}

} // namespace

// Qt Test runs the private slots in the order they are declared and finds them through the meta
// object, so a new case has to be declared here to run at all. A data slot must carry the exact
// name of its case plus _data.
class TestExporterEagleFootprint : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void numbers_data();
    void numbers();
    void layerTable();
    void oneObjectServesBothSides();
    void packageIsYUpAroundTheCentre();
    void padForms_data();
    void padForms();
    void arcsTurnTheOtherWay();
    void elementsWithoutEagleLayer();
    void footprintRefusals_data();
    void footprintRefusals();
    void viasBecomePadsNoPinUses();
    void fullLibraryStructure();
    void sharedFootprintIsWrittenOnce();
    void differentFootprintsOfOneNameAreRefused();
    void pinsPointAndMeasureLikeKicad_data();
    void pinsPointAndMeasureLikeKicad();
    void repeatedPinNamesKeepTheirPads();
    void partsBecomeGates();
    void symbolArcs_data();
    void symbolArcs();
    void symbolRefusals_data();
    void symbolRefusals();
    void straightPathOfARealSymbol_data();
    void straightPathOfARealSymbol();
    void fullLibraryRefusals_data();
    void fullLibraryRefusals();
    void charactersXmlCannotCarry_data();
    void charactersXmlCannotCarry();
    void packageTextLineBreaksAsRead();
    void appendAndUpdateAreRefused();
    void singleSymbolAndFootprintFiles();
    void rotatedPadsOfARealPart();
    void writeFailuresAreReported_data();
    void writeFailuresAreReported();

private:
    // Shared by all cases and removed with the object. Since files stay here between cases, a
    // check that no file exists is only meaningful with a path nobody has written before; the
    // refusal tables therefore build the name from the row's tag.
    QTemporaryDir m_dir;
};

void TestExporterEagleFootprint::initTestCase()
{
    // German writes 1,27 where XML needs 1.27. With this default set before the other cases, a
    // number formatted through the default locale would show a comma or a thousands separator and
    // fail the comparisons below.
    QLocale::setDefault(QLocale(QLocale::German));
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
    QVERIFY(m_dir.isValid());
}

// The rows fix six decimals after rounding. The value -0.0000001 rounds to zero and must lose its
// minus sign, which plain formatting would keep as -0.000000. The value 0.9999996 goes up to
// 1.000000, where cutting would give 0.999999. The large row is where a locale with digit grouping
// would show.
void TestExporterEagleFootprint::numbers_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::addRow("1.27") << 1.27 << "1.270000";
    QTest::addRow("-0.5") << -0.5 << "-0.500000";
    QTest::addRow("tiny negative is zero") << -0.0000001 << "0.000000";
    QTest::addRow("rounded, not cut") << 0.9999996 << "1.000000";
    QTest::addRow("large") << 1016.254 << "1016.254000";
}

void TestExporterEagleFootprint::numbers()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(eagleNumber(value), text);
    // These two do not depend on the row and simply run again with each one. The flag puts an M in
    // front of the R, and a negative angle is kept as it is: -45 gives MR-45.000000 and is not
    // turned into 315.
    QCOMPARE(eagleRotationText(90, false), QStringLiteral("R90.000000"));
    QCOMPARE(eagleRotationText(-45, true), QStringLiteral("MR-45.000000"));
}

void TestExporterEagleFootprint::layerTable()
{
    // The expected half of the mapping, written out by hand so that a change in eagleLayerFromIr
    // has to be repeated here on purpose. Layers missing from this list are expected to have no
    // Eagle number.
    const QList<QPair<IrLayer, int>> mapped{
        {IrLayer::TopCopper, 1},       {IrLayer::BottomCopper, 16}, {IrLayer::TopSilk, 21},
        {IrLayer::BottomSilk, 22},     {IrLayer::TopPaste, 31},     {IrLayer::BottomPaste, 32},
        {IrLayer::TopMask, 29},        {IrLayer::BottomMask, 30},   {IrLayer::TopAssembly, 51},
        {IrLayer::BottomAssembly, 52}, {IrLayer::KeepOut, 39},      {IrLayer::BoardOutline, 46}};
    int count = 0;
    // Walks the enum by number from 0 to 24 so that unmapped layers are tested too: for them both
    // sides of the first comparison must be false. A layer added beyond 24 would not be visited
    // until this bound is raised.
    for (int layer = 0; layer <= 24; ++layer) {
        const std::optional<int> eagle = eagleLayerFromIr(static_cast<IrLayer>(layer));
        const auto row = std::find_if(mapped.cbegin(), mapped.cend(), [layer](const auto &r) {
            return static_cast<int>(r.first) == layer;
        });
        // QCOMPARE leaves the function on failure. Past this line a value in eagle therefore means
        // that row is a real entry, which makes reading row->second below valid.
        QCOMPARE(eagle.has_value(), row != mapped.cend());
        if (eagle) {
            QCOMPARE(*eagle, row->second);
            ++count;
        }
    }
    // Guards against a row of the list that the loop never met, for instance if an enum value
    // moved out of the range 0 to 24. Without the count such a row would go untested in silence.
    QCOMPARE(count, 12);

    // Every file declares the same 15 layers.
    ExporterEagleFootprint exporter;
    const QString path = m_dir.filePath("layers.lbr");
    QVERIFY(
        exporter.exportFootprintLibrary({twoPads()}, "L", path, false, false, "d", "", false, ""));
    const QList<XmlElement> layers = Test::xmlElementsAt(Test::readXmlFile(path), "layers/layer");
    QCOMPARE(layers.size(), 15);
    // The order of attributes is compared as well as their values, which a QMap alone could not
    // show because it sorts its keys. The position of Symbols, thirteenth of the fifteen, pins the
    // order of the layer entries in the same way.
    QCOMPARE(layers.first().attributeOrder,
             QList<QString>({"number", "name", "color", "fill", "visible", "active"}));
    QCOMPARE(layers.at(12).attributes.value("name"), QStringLiteral("Symbols"));
}

void TestExporterEagleFootprint::oneObjectServesBothSides()
{
    const auto footprints = createFootprintExporter(TargetFormat::Eagle);
    const auto symbols = createSymbolExporter(TargetFormat::Eagle);
    QVERIFY(footprints && symbols);
    QCOMPARE(footprints->fileExtension(), QStringLiteral(".lbr"));
    QCOMPARE(symbols->fileExtension(), QStringLiteral(".lbr"));
    QVERIFY(!footprints->isDirectoryOutput() && !symbols->isDirectoryOutput());
    // The factory hands out an interface pointer, and the cast has to cross to the concrete class
    // to show that the same object is also a symbol exporter. The diagnostics call then goes
    // through the symbol interface, and a fresh object must report nothing.
    auto *combined = dynamic_cast<ExporterEagleFootprint *>(footprints.get());
    QVERIFY(combined != nullptr);
    QCOMPARE(static_cast<ISymbolExporter *>(combined)->diagnostics(), QStringList());
}

void TestExporterEagleFootprint::packageIsYUpAroundTheCentre()
{
    // Pad 1 at the top left of the board view (y down): in Eagle (y up) it is at the top left
    // too, relative to the centre of the pads' bounds.
    FootprintIr footprint;
    footprint.name = "SOT";
    footprint.pads << smdPad("1", -1.0, -2.0) << smdPad("2", 1.0, -2.0) << smdPad("3", 0.0, 2.0);
    // The angle reaches the file as R30.000000 with its sign unchanged, although y is flipped. The
    // expected x of -1.0 also shows that the bounds use the unturned pad size: turned by 30°, pad
    // 1 would reach 0.583 to each side instead of 0.5 and move the centre.
    footprint.pads[0].rotation = 30;
    // The hole stores a radius and Eagle takes a drill diameter, so 0.5 becomes 1.000000. Its y of
    // +1.0 below the centre becomes -1.000000.
    IrHole hole;
    hole.x = kX;
    hole.y = kY + 1.0;
    hole.radius = 0.5;
    footprint.holes << hole;
    // The stroke is 0.2 wide and its upper edge lies at -2.4, outside the pads. If it counted
    // towards the bounds, the centre would move by 0.05 and pad 1 would be written at y 1.95
    // instead of 2.0, so the numbers below also fix that only the pads set the frame here.
    IrTrack track;
    track.layer = IrLayer::TopSilk;
    track.width = 0.2;
    track.points << QPointF(kX - 1.0, kY - 2.3) << QPointF(kX + 1.0, kY - 2.3);
    footprint.tracks << track;
    ExporterEagleFootprint exporter;
    const QString path = m_dir.filePath("frame.lbr");
    QVERIFY(
        exporter.exportFootprintLibrary({footprint}, "L", path, false, false, "", "", false, ""));
    const QList<XmlElement> elements = Test::readXmlFile(path);
    const QList<XmlElement> smds = Test::xmlElementsAt(elements, "package/smd");
    QCOMPARE(smds.size(), 3);
    // Bounds: pads from x -1.5 to 1.5, y -2.3 to 2.3 (pad heights 0.6): centre (0, 0).
    QCOMPARE(smds.at(0).attributes.value("x"), QStringLiteral("-1.000000"));
    QCOMPARE(smds.at(0).attributes.value("y"), QStringLiteral("2.000000"));
    QCOMPARE(smds.at(0).attributes.value("rot"), QStringLiteral("R30.000000"));
    QCOMPARE(smds.at(2).attributes.value("y"), QStringLiteral("-2.000000"));
    const XmlElement drilled = Test::xmlElementsAt(elements, "package/hole").first();
    QCOMPARE(drilled.attributes.value("y"), QStringLiteral("-1.000000"));
    QCOMPARE(drilled.attributes.value("drill"), QStringLiteral("1.000000"));
    const XmlElement wire = Test::xmlElementsAt(elements, "package/wire").first();
    QCOMPARE(wire.attributeOrder, QList<QString>({"x1", "y1", "x2", "y2", "width", "layer"}));
    QCOMPARE(wire.attributes.value("y1"), QStringLiteral("2.300000"));
    QCOMPARE(wire.attributes.value("layer"), QStringLiteral("21"));
}

// Each row lists just the attributes that matter for its form, and the others in the file are not
// compared. An oval smd is written as a rectangle with roundness 100, and the 1.6 by 1.2 rectangle
// with a hole takes its longer side as the diameter.
void TestExporterEagleFootprint::padForms_data()
{
    QTest::addColumn<IrPad>("pad");
    QTest::addColumn<QString>("element");
    QTest::addColumn<Attributes>("attributes");
    QTest::addRow("round through-hole")
        << thPad("1", 0, 0, IrPadShape::Ellipse, 1.6, 1.6, 0.8) << "pad"
        << QMap<QString, QString>{
               {"drill", "0.800000"}, {"diameter", "1.600000"}, {"shape", "round"}};
    QTest::addRow("square through-hole")
        << thPad("1", 0, 0, IrPadShape::Rect, 1.6, 1.2, 0.8) << "pad"
        << QMap<QString, QString>{{"diameter", "1.600000"}, {"shape", "square"}};
    IrPad bottom = smdPad("1", 0, 0);
    bottom.layer = IrLayer::BottomCopper;
    QTest::addRow("rect smd on the bottom")
        << bottom << "smd"
        << QMap<QString, QString>{{"layer", "16"}, {"dx", "1.000000"}, {"dy", "0.600000"}};
    IrPad oval = smdPad("1", 0, 0);
    oval.shape = IrPadShape::Oval;
    QTest::addRow("oval smd") << oval << "smd"
                              << QMap<QString, QString>{{"layer", "1"}, {"roundness", "100"}};
}

void TestExporterEagleFootprint::padForms()
{
    QFETCH(IrPad, pad);
    QFETCH(QString, element);
    // QFETCH is a macro, and the comma inside QMap<QString, QString> would split the type into two
    // arguments. The alias Attributes at the top of the file exists to keep it in one piece.
    QFETCH(Attributes, attributes);
    FootprintIr footprint;
    footprint.name = "P";
    footprint.pads << pad;
    ExporterEagleFootprint exporter;
    const QString path = m_dir.filePath("pad.lbr");
    QVERIFY(
        exporter.exportFootprintLibrary({footprint}, "L", path, false, false, "", "", false, ""));
    const QList<XmlElement> written =
        Test::xmlElementsAt(Test::readXmlFile(path), "package/" + element);
    QCOMPARE(written.size(), 1);
    for (auto it = attributes.cbegin(); it != attributes.cend(); ++it)
        QCOMPARE(written.first().attributes.value(it.key()), it.value());
    // An absent attribute cannot be asked for in the row, since value() gives an empty string for
    // a missing key, so a plain rectangle is checked here for having no roundness at all.
    if (pad.shape == IrPadShape::Rect && element == "smd")
        QVERIFY(!written.first().attributes.contains("roundness"));
    // The one approximation: an oblong through-hole rectangle grows to a square, with a note.
    const bool squared =
        element == "pad" && pad.shape == IrPadShape::Rect && pad.size.width() != pad.size.height();
    // The whole list is compared, so the three other forms must pass without any note. Only the
    // 1.6 by 1.2 rectangle meets all parts of the condition; a through-hole rectangle with equal
    // sides would need no note.
    QCOMPARE(exporter.diagnostics(),
             squared ? QStringList({"Eagle: 封装 P 的矩形通孔焊盘 1 已按较长边写为正方形焊盘"})
                     : QStringList());
}

void TestExporterEagleFootprint::arcsTurnTheOtherWay()
{
    // A quarter from 0° to 90° about (1, 2) mm turns clockwise on the y-down board; in Eagle it
    // runs from (1, 0) to (0, -1) relative to the centre of its circle's bounds, curve -90.
    FootprintIr footprint;
    footprint.name = "A";
    IrArc arc;
    // There are no pads in this footprint, so the frame comes from the arcs alone and the absolute
    // position can be small. On the y-down board the start is (2, 2) and the end (1, 3); less the
    // centre (1, 2) and with y flipped they become (1, 0) and (0, -1).
    arc.centerX = 1;
    arc.centerY = 2;
    arc.radius = 1;
    arc.endAngle = 90;
    arc.width = 0.1;
    footprint.arcs << arc;
    // The list holds its own copy of the first arc, so the same variable can be changed and added
    // again. From 0 to 360 is a full circle and comes out as one wire with curve -360, not as
    // nothing.
    arc.endAngle = 360;
    footprint.arcs << arc;
    ExporterEagleFootprint exporter;
    const QString path = m_dir.filePath("arc.lbr");
    QVERIFY(
        exporter.exportFootprintLibrary({footprint}, "L", path, false, false, "", "", false, ""));
    const QList<XmlElement> wires = Test::xmlElementsAt(Test::readXmlFile(path), "package/wire");
    QCOMPARE(wires.size(), 2);
    const QMap<QString, QString> first = wires.first().attributes;
    QCOMPARE(first.value("x1"), QStringLiteral("1.000000"));
    QCOMPARE(first.value("y1"), QStringLiteral("0.000000"));
    QCOMPARE(first.value("x2"), QStringLiteral("0.000000"));
    QCOMPARE(first.value("y2"), QStringLiteral("-1.000000"));
    QCOMPARE(first.value("curve"), QStringLiteral("-90.000000"));
    QCOMPARE(wires.first().attributeOrder.last(), QStringLiteral("curve"));
    QCOMPARE(wires.at(1).attributes.value("curve"), QStringLiteral("-360.000000"));
}

void TestExporterEagleFootprint::elementsWithoutEagleLayer()
{
    // The pin-1 ring every EasyEDA footprint has on its layer 101 and document drawings have no
    // Eagle layer: left out, one note per layer. Copper without an Eagle layer is refused.
    FootprintIr footprint = twoPads("MARKED");
    IrCircle ring;
    ring.centerX = kX;
    ring.centerY = kY;
    ring.radius = 0.3;
    ring.layer = IrLayer::Unknown;
    // Two rings and one track, so the notes must count 2 for Unknown and 1 for Document. Leaving
    // them out is no failure: the export returns true and the file has neither a circle nor a
    // wire.
    footprint.circles << ring << ring;
    IrTrack drawing;
    drawing.layer = IrLayer::Document;
    drawing.points << QPointF(kX, kY) << QPointF(kX + 1, kY);
    footprint.tracks << drawing;
    ExporterEagleFootprint exporter;
    const QString path = m_dir.filePath("leftout.lbr");
    QVERIFY(
        exporter.exportFootprintLibrary({footprint}, "L", path, false, false, "", "", false, ""));
    QCOMPARE(exporter.diagnostics(),
             QStringList({"Eagle: 封装 MARKED 中 1 个位于图层 Document 的非铜图元没有 Eagle "
                          "对应图层，已略去",
                          "Eagle: 封装 MARKED 中 2 个位于图层 Unknown 的非铜图元没有 Eagle "
                          "对应图层，已略去"}));
    const QList<XmlElement> elements = Test::readXmlFile(path);
    QVERIFY(Test::xmlElementsAt(elements, "package/circle").isEmpty());
    QVERIFY(Test::xmlElementsAt(elements, "package/wire").isEmpty());

    // The second ring and the drawing still have no Eagle layer, yet the single message is about
    // the copper ring. The two notes of the first call are gone as well, so diagnostics() speaks
    // of the last export only.
    footprint.circles.first().layer = IrLayer::InnerCopper1;
    QVERIFY(
        !exporter.exportFootprintLibrary({footprint}, "L", path, false, false, "", "", false, ""));
    QCOMPARE(exporter.diagnostics(), QStringList({"Eagle: 圆形图元使用无法映射的图层"}));
}

// Each row starts from the valid twoPads and breaks it in one way. The tag is also used as a file
// name, so it must be unique in this table and usable on disk. The messages are compared in full,
// so a change of wording in the exporter has to be made here too.
void TestExporterEagleFootprint::footprintRefusals_data()
{
    QTest::addColumn<QList<FootprintIr>>("footprints");
    QTest::addColumn<QString>("message");

    QTest::addRow("no footprint") << QList<FootprintIr>() << "Eagle: 没有可导出的封装";
    // The blank is cleaned to an underscore, so both names become R_0603. Pad 2 of the second
    // footprint is moved by 1 mm to make the two really different, because equal footprints of one
    // name are merged and not refused, as sharedFootprintIsWrittenOnce shows.
    QTest::addRow("names clash after cleaning")
        << QList<FootprintIr>({twoPads("R 0603"),
                               [] {
                                   FootprintIr other = twoPads("R_0603");
                                   other.pads[1].x += 1;
                                   return other;
                               }()})
        << "Eagle: 封装名称清洗后冲突或为空：R_0603";
    QTest::addRow("empty name") << QList<FootprintIr>({twoPads("")})
                                << "Eagle: 封装名称清洗后冲突或为空：";
    // The message gives the path of the field with an index from zero, so pads[1] is pad 2.
    // Infinity is refused in the same way further down, for the rotation of a rectangle.
    FootprintIr nan = twoPads();
    nan.pads[1].size = QSizeF(qQNaN(), 1);
    QTest::addRow("pad size not finite")
        << QList<FootprintIr>({nan})
        << "Eagle: 封装 R0603 的数值 pads[1].width 不是有限数，已拒绝写入该封装";
    FootprintIr polygon = twoPads();
    polygon.pads[0].shape = IrPadShape::Polygon;
    QTest::addRow("polygon pad") << QList<FootprintIr>({polygon})
                                 << "Eagle: 焊盘 1 的异形或槽孔语义当前无法无损表达";
    // Pad 2 has the same sizes as the round through-hole that padForms accepts, so holeLength is
    // the only thing left to refuse.
    FootprintIr slot = twoPads();
    slot.pads[1] = thPad("2", 0.8, 0, IrPadShape::Ellipse, 1.6, 1.6, 0.8);
    slot.pads[1].holeLength = 1.2;
    QTest::addRow("slotted round pad")
        << QList<FootprintIr>({slot}) << "Eagle: 焊盘 2 的异形或槽孔语义当前无法无损表达";
    FootprintIr inner = twoPads();
    inner.pads[0].layer = IrLayer::TopSilk;
    QTest::addRow("smd off copper")
        << QList<FootprintIr>({inner}) << "Eagle: SMD 焊盘 1 使用无法映射到 Eagle 铜层的图层";
    // An ellipse of 1.6 by 1.2 is refused, while a rectangle of the same size is accepted in
    // padForms and grown to a square. The rounded rectangle after it has equal sides and is
    // refused for its shape alone.
    FootprintIr oblong = twoPads();
    oblong.pads[0] = thPad("1", 0, 0, IrPadShape::Ellipse, 1.6, 1.2, 0.8);
    QTest::addRow("oblong through-hole")
        << QList<FootprintIr>({oblong})
        << "Eagle: 通孔焊盘 1 的非圆形孔盘无法由 Eagle pad 无损表达";
    FootprintIr rounded = twoPads();
    rounded.pads[0] = thPad("1", 0, 0, IrPadShape::RoundRect, 1.6, 1.6, 0.8);
    QTest::addRow("rounded through-hole")
        << QList<FootprintIr>({rounded}) << "Eagle: 通孔焊盘 1 的形状无法无损表达";
    FootprintIr innerTrack = twoPads();
    IrTrack track;
    track.layer = IrLayer::InnerCopper2;
    track.points << QPointF(kX, kY) << QPointF(kX + 1, kY);
    innerTrack.tracks << track;
    QTest::addRow("track on inner copper")
        << QList<FootprintIr>({innerTrack}) << "Eagle: 走线使用无法映射的图层";
    // The track is used again with other values; innerTrack keeps the version it was given.
    // Dropping a line of one point without a word would lose data, so it is an error and not a
    // note.
    FootprintIr lonePoint = twoPads();
    track.layer = IrLayer::TopSilk;
    track.points = {QPointF(kX, kY)};
    lonePoint.tracks << track;
    QTest::addRow("track of one point")
        << QList<FootprintIr>({lonePoint}) << "Eagle: 走线至少需要两个点，不能静默丢弃";
    // This footprint is edited from row to row, and each row stores a copy taken at that moment.
    // The edits build on each other: the radius has to be repaired first so that the angles are
    // reached, and the angles before the layer can be the reason.
    FootprintIr badArc = twoPads();
    IrArc arc;
    arc.radius = 0;
    badArc.arcs << arc;
    QTest::addRow("arc without radius")
        << QList<FootprintIr>({badArc}) << "Eagle: 圆弧包含非法圆心、半径、角度或线宽";
    badArc.arcs.first().radius = 1;
    badArc.arcs.first().startAngle = 10;
    badArc.arcs.first().endAngle = 10;
    QTest::addRow("arc without sweep")
        << QList<FootprintIr>({badArc}) << "Eagle: 圆弧起止角度相同，无法区分零弧和整圆";
    // From 10 to -350 is a sweep of -360, which ends on the starting angle, so it gets the same
    // answer as 10 to 10. The span from 0 to 360 is accepted in arcsTurnTheOtherWay. The next row
    // uses 10 to 90, a plain sweep of 80°, and leaves the layer as the only objection.
    badArc.arcs.first().endAngle = -350;
    QTest::addRow("arc of minus a full turn")
        << QList<FootprintIr>({badArc}) << "Eagle: 圆弧起止角度相同，无法区分零弧和整圆";
    badArc.arcs.first().endAngle = 90;
    badArc.arcs.first().layer = IrLayer::InnerCopper3;
    QTest::addRow("arc on inner copper")
        << QList<FootprintIr>({badArc}) << "Eagle: 圆弧使用无法映射的图层";
    FootprintIr turned = twoPads();
    IrRectangle rectangle;
    rectangle.rotation = qInf();
    turned.rectangles << rectangle;
    QTest::addRow("rectangle turned by infinity")
        << QList<FootprintIr>({turned})
        << "Eagle: 封装 R0603 的数值 rectangles[0].rotation 不是有限数，已拒绝写入该封装";
    FootprintIr thin = twoPads();
    IrSolidRegion region;
    region.layer = IrLayer::TopSilk;
    region.points << QPointF(kX, kY) << QPointF(kX + 1, kY);
    thin.solidRegions << region;
    QTest::addRow("region of two points")
        << QList<FootprintIr>({thin}) << "Eagle: 区域至少需要三个顶点，不能静默丢弃";
    FootprintIr copperRegion = twoPads();
    // The third point turns the region of the row before into a valid triangle, so here the layer
    // is what gets refused. The earlier row holds its own copy and still has two points.
    region.points << QPointF(kX, kY + 1);
    region.layer = IrLayer::MultiLayer;
    copperRegion.solidRegions << region;
    QTest::addRow("region on all copper")
        << QList<FootprintIr>({copperRegion}) << "Eagle: 区域使用无法映射的图层";
    FootprintIr copperText = twoPads();
    IrText text;
    text.text = "X";
    text.layer = IrLayer::MultiLayer;
    copperText.texts << text;
    QTest::addRow("text on all copper")
        << QList<FootprintIr>({copperText}) << "Eagle: 文本使用无法映射的图层";
}

void TestExporterEagleFootprint::footprintRefusals()
{
    QFETCH(QList<FootprintIr>, footprints);
    QFETCH(QString, message);
    ExporterEagleFootprint exporter;
    // One file name per row. With a shared name, a file left by another row would make the check
    // at the end fail for the wrong reason.
    const QString path = m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()) + ".lbr");
    QVERIFY(
        !exporter.exportFootprintLibrary(footprints, "L", path, false, false, "", "", false, ""));
    QCOMPARE(exporter.diagnostics().last(), message);
    // Every footprint is checked before the file is opened.
    QVERIFY(!QFile::exists(path));
}

// Pads without a number are written under generated names, and these must not collide with names
// in use. VIA1 is taken by an smd here, so the two vias get VIA2 and VIA3, and the pin on VIA1
// must still reach the original pad.
void TestExporterEagleFootprint::viasBecomePadsNoPinUses()
{
    FootprintIr footprint = twoPads("EP");
    IrPad via = thPad("", 0, 0.5, IrPadShape::Ellipse, 0.6, 0.6, 0.3);
    // Both entries are copies of one via, and the last is then moved down by 0.5 so that they do
    // not lie on top of each other.
    footprint.pads << via << via;
    footprint.pads.last().y += 0.5;
    footprint.pads.first().number = "VIA1"; // a real pad already holds the first name
    SymbolIr symbol = resistor();
    symbol.pins[0].designator = "VIA1";
    ExporterEagleFootprint exporter;
    const QString path = m_dir.filePath("vias.lbr");
    QVERIFY2(exporter.exportFullLibrary({item("C1", symbol, footprint)}, "L", path, false, ""),
             qPrintable(exporter.diagnostics().join('\n')));
    const QList<XmlElement> elements = Test::readXmlFile(path);
    const QList<XmlElement> pads = Test::xmlElementsAt(elements, "package/pad");
    // Only the through-hole vias are pad elements; the two numbered pads of the footprint are
    // written as smd and are not counted here.
    QCOMPARE(pads.size(), 2);
    QCOMPARE(pads.at(0).attributes.value("name"), QStringLiteral("VIA2"));
    QCOMPARE(pads.at(1).attributes.value("name"), QStringLiteral("VIA3"));
    QCOMPARE(exporter.diagnostics(),
             QStringList({"Eagle: 封装 EP 的无编号焊盘（过孔）已写为不连接任何引脚的焊盘 VIA2, "
                          "VIA3"}));
    // Two pins give two connects, to VIA1 and 2. The generated names must be missing from this
    // list, as a connect to one of them would join a via to a pin.
    QStringList connected;
    for (const XmlElement &connect : Test::xmlElementsAt(elements, "connects/connect"))
        connected << connect.attributes.value("pad");
    QCOMPARE(connected, QStringList({"VIA1", "2"}));
}

void TestExporterEagleFootprint::fullLibraryStructure()
{
    FootprintIr footprint = twoPads();
    // The footprint carries a model link and the part carries STEP data. The two are reported
    // separately, the first as a count of skipped models and the second under the part's id, and
    // neither stops the export.
    Model3DIr model;
    model.name = "body";
    footprint.models << model;
    LibraryExportItem part = item("C25744", resistor(), footprint);
    part.model3D.stepData = "STEP";
    ExporterEagleFootprint exporter;
    const QString path = m_dir.filePath("full.lbr");
    QVERIFY(exporter.exportFullLibrary({part}, "MyLib", path, true, "/models"));
    QCOMPARE(exporter.diagnostics(),
             QStringList({"Eagle: package XML 不包含三维模型关联，已跳过 1 个模型",
                          "Eagle: 组件 C25744 的 3D 文件由独立 Model3D 阶段输出，未写入受管 "
                          "package3d 关联"}));
    // The raw bytes are needed for the declaration and the indentation of four spaces, since the
    // element list read further down does not keep them.
    const QByteArray bytes = Test::readFile(path);
    QVERIFY(
        bytes.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<eagle version=\"9.6.2\">"));
    QVERIFY(bytes.contains("\n    <drawing>\n        <settings>\n"));
    const QList<XmlElement> elements = Test::readXmlFile(path);
    QStringList libraryChildren;
    for (const XmlElement &element : elements) {
        // Three slashes mean a direct child of the library: eagle/drawing/library/packages
        // qualifies, while a package inside it has four. The order of the children is part of the
        // check.
        if (element.path.count('/') == 3 && element.path.startsWith("eagle/drawing/library/"))
            libraryChildren << element.name;
    }
    QCOMPARE(libraryChildren, QStringList({"description", "packages", "symbols", "devicesets"}));
    QCOMPARE(Test::xmlElementsAt(elements, "library/description").first().text,
             QStringLiteral("MyLib"));
    // The device set takes the part id as its name and the designator prefix R from the symbol.
    // Its device has an empty name and points to the package by the footprint's name.
    const XmlElement deviceSet = Test::xmlElementsAt(elements, "devicesets/deviceset").first();
    QCOMPARE(deviceSet.attributes.value("name"), QStringLiteral("C25744"));
    QCOMPARE(deviceSet.attributes.value("prefix"), QStringLiteral("R"));
    const XmlElement device = Test::xmlElementsAt(elements, "devices/device").first();
    QCOMPARE(device.attributes.value("name"), QString());
    QCOMPARE(device.attributes.value("package"), QStringLiteral("R0603"));
    QCOMPARE(Test::xmlElementsAt(elements, "technologies/technology").size(), 1);

    // The same exporter is used again after a success. An empty list is refused, and the notes of
    // the run before are no longer in the list.
    QVERIFY(!exporter.exportFullLibrary({}, "MyLib", path, true, ""));
    QCOMPARE(exporter.diagnostics(), QStringList({"Eagle: 没有可导出的完整组件"}));
}

void TestExporterEagleFootprint::sharedFootprintIsWrittenOnce()
{
    // Passives share footprints: one package, both device sets linked to it.
    ExporterEagleFootprint exporter;
    const QString path = m_dir.filePath("shared.lbr");
    // The two symbols need different names, since a repeated symbol name is refused even when the
    // symbols are equal, as the row "same symbol twice" shows. Merging applies to footprints only.
    QVERIFY2(exporter.exportFullLibrary({item("C1", resistor("RES_A"), twoPads()),
                                         item("C2", resistor("RES_B"), twoPads())},
                                        "L", path, false, ""),
             qPrintable(exporter.diagnostics().join('\n')));
    const QList<XmlElement> elements = Test::readXmlFile(path);
    QCOMPARE(Test::xmlElementsAt(elements, "packages/package").size(), 1);
    const QList<XmlElement> devices = Test::xmlElementsAt(elements, "devices/device");
    QCOMPARE(devices.size(), 2);
    QCOMPARE(devices.at(0).attributes.value("package"), QStringLiteral("R0603"));
    QCOMPARE(devices.at(1).attributes.value("package"), QStringLiteral("R0603"));

    // The same in a package library.
    QVERIFY(exporter.exportFootprintLibrary({twoPads(), twoPads()}, "L", path, false, false, "", "",
                                            false, ""));
    QCOMPARE(Test::xmlElementsAt(Test::readXmlFile(path), "packages/package").size(), 1);
}

void TestExporterEagleFootprint::differentFootprintsOfOneNameAreRefused()
{
    // Half a millimetre on one pad is enough. Merging by name alone would give the second part the
    // wrong pads, so the library is refused, the message names the second part C2, and no file is
    // created for C1 either.
    FootprintIr wider = twoPads();
    wider.pads[1].x += 0.5;
    ExporterEagleFootprint exporter;
    const QString path = m_dir.filePath("clash.lbr");
    QVERIFY(!exporter.exportFullLibrary(
        {item("C1", resistor("RES_A"), twoPads()), item("C2", resistor("RES_B"), wider)}, "L", path,
        false, ""));
    QCOMPARE(exporter.diagnostics(), QStringList({"Eagle: 符号或封装名称为空或清洗后冲突：C2"}));
    QVERIFY(!QFile::exists(path));
}

// The direction is passed as a number and cast, so the rows rely on the enum running right, left,
// up, down from 0. The lengths 2.54, 5.08 and 7.62 map to short, middle and long without loss;
// others go to the nearest keyword with one note, so 3.0 becomes short and 0.5 becomes point.
void TestExporterEagleFootprint::pinsPointAndMeasureLikeKicad_data()
{
    QTest::addColumn<int>("direction");
    QTest::addColumn<double>("length");
    QTest::addColumn<QString>("rot");
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<bool>("noted");
    // KiCad draws a right-pointing pin at 180°; Eagle's R0 pin runs from its point to +x.
    QTest::addRow("right") << 0 << 2.54 << "R180"
                           << "short" << false;
    QTest::addRow("left") << 1 << 5.08 << "R0"
                          << "middle" << false;
    QTest::addRow("up") << 2 << 7.62 << "R270"
                        << "long" << false;
    QTest::addRow("down") << 3 << 2.54 << "R90"
                          << "short" << false;
    // A length of zero counts as not given: it becomes short and brings no note, although 0.5
    // becomes point with one. It has to be written 0.0, because Qt Test checks the type of a value
    // against its column and an int would not fit.
    QTest::addRow("no length") << 0 << 0.0 << "R180"
                               << "short" << false;
    QTest::addRow("between short and middle") << 0 << 3.0 << "R180"
                                              << "short" << true;
    QTest::addRow("beyond long") << 0 << 12.0 << "R180"
                                 << "long" << true;
    QTest::addRow("nearly a point") << 0 << 0.5 << "R180"
                                    << "point" << true;
}

void TestExporterEagleFootprint::pinsPointAndMeasureLikeKicad()
{
    QFETCH(int, direction);
    QFETCH(double, length);
    QFETCH(QString, rot);
    QFETCH(QString, keyword);
    QFETCH(bool, noted);
    SymbolIr symbol;
    symbol.name = "P";
    symbol.pins << Test::irPin("A", "1", 1.27, -2.54, static_cast<IrPinDirection>(direction),
                               length);
    ExporterEagleFootprint exporter;
    const QString path = m_dir.filePath("pin.lbr");
    QVERIFY(exporter.exportSymbolLibrary({symbol}, "L", path, false, false, ""));
    const XmlElement written = Test::xmlElementsAt(Test::readXmlFile(path), "symbol/pin").first();
    QCOMPARE(written.attributes.value("rot"), rot);
    QCOMPARE(written.attributes.value("length"), keyword);
    // The position is unchanged, including the sign of y. Symbols are already y up around their
    // own origin, so the flip and shift used for packages do not apply here.
    QCOMPARE(written.attributes.value("x"), QStringLiteral("1.270000"));
    QCOMPARE(written.attributes.value("y"), QStringLiteral("-2.540000"));
    QCOMPARE(exporter.diagnostics().size(), noted ? 1 : 0);
}

void TestExporterEagleFootprint::repeatedPinNamesKeepTheirPads()
{
    // Two GND pins on pads 2 and 5: both survive as GND@1 and GND@2.
    SymbolIr symbol = resistor("REG");
    symbol.pins << Test::irPin("GND", "2", 0, -5.08, IrPinDirection::Down)
                << Test::irPin("VIN", "3", -5.08, 2.54, IrPinDirection::Left)
                << Test::irPin("GND", "5", 2.54, -5.08, IrPinDirection::Down);
    // Takes out the resistor's own pin 2, which would otherwise share pad 2 with the first GND
    // pin. What remains in order is 1, GND, VIN, GND.
    symbol.pins.removeAt(1);
    FootprintIr footprint = twoPads("SOT");
    footprint.pads << smdPad("3", 0, 1) << smdPad("5", 0, 2);
    ExporterEagleFootprint exporter;
    const QString path = m_dir.filePath("gnd.lbr");
    QVERIFY2(exporter.exportFullLibrary({item("C6186", symbol, footprint)}, "L", path, false, ""),
             qPrintable(exporter.diagnostics().join('\n')));
    const QList<XmlElement> elements = Test::readXmlFile(path);
    QStringList pins;
    for (const XmlElement &written : Test::xmlElementsAt(elements, "symbol/pin"))
        pins << written.attributes.value("name");
    // The suffix counts the pins of one name, so VIN between the two does not disturb it, and
    // names that occur once get none. The connects below must use the same changed names, or they
    // would point to pins the symbol does not have.
    QCOMPARE(pins, QStringList({"1", "GND@1", "VIN", "GND@2"}));
    QStringList connects;
    for (const XmlElement &connect : Test::xmlElementsAt(elements, "connects/connect"))
        connects << connect.attributes.value("pin") + "=" + connect.attributes.value("pad");
    QCOMPARE(connects, QStringList({"1=1", "GND@1=2", "VIN=3", "GND@2=5"}));
}

void TestExporterEagleFootprint::partsBecomeGates()
{
    // Three parts with one pin each for the first two and none for the third. The supply pin has
    // part index -1 and the common flag, and gives the third gate its only pin.
    SymbolIr symbol;
    symbol.name = "OPAMP";
    symbol.partCount = 3;
    symbol.pins << Test::irPin("OUT", "1", 5.08, 0) << Test::irPin("OUT", "7", 5.08, 0)
                << Test::irPin("V+", "8", 0, 5.08, IrPinDirection::Up);
    symbol.pins[1].partIndex = 1;
    symbol.pins[2].partIndex = -1;
    symbol.pins[2].commonToAllParts = true;
    FootprintIr footprint = twoPads("SO8");
    footprint.pads << smdPad("7", 0, 1) << smdPad("8", 0, 2);
    ExporterEagleFootprint exporter;
    const QString path = m_dir.filePath("opamp.lbr");
    QVERIFY2(exporter.exportFullLibrary({item("C7", symbol, footprint)}, "L", path, false, ""),
             qPrintable(exporter.diagnostics().join('\n')));
    const QList<XmlElement> elements = Test::readXmlFile(path);
    QStringList symbols;
    for (const XmlElement &written : Test::xmlElementsAt(elements, "symbols/symbol"))
        symbols << written.attributes.value("name");
    // The first part keeps the plain name and later ones get _P2 and _P3. A separate symbol may
    // already hold such a name, which the row "part name taken" in symbolRefusals_data covers.
    QCOMPARE(symbols, QStringList({"OPAMP", "OPAMP_P2", "OPAMP_P3"}));
    const QList<XmlElement> gates = Test::xmlElementsAt(elements, "gates/gate");
    QCOMPARE(gates.size(), 3);
    QCOMPARE(
        gates.at(2).attributes,
        (QMap<QString, QString>{{"name", "G$3"}, {"symbol", "OPAMP_P3"}, {"x", "0"}, {"y", "0"}}));
    QStringList connects;
    for (const XmlElement &connect : Test::xmlElementsAt(elements, "connects/connect"))
        connects << connect.attributes.value("gate") + ":" + connect.attributes.value("pin") + "=" +
                        connect.attributes.value("pad");
    // The common supply pin is in every gate.
    QCOMPARE(connects, QStringList({"G$1:OUT=1", "G$1:V+=8", "G$2:OUT=7", "G$2:V+=8", "G$3:V+=8"}));
}

// The arc runs from (1, 0) to (-1, 0), and the middle point decides on which side. Through (0, 1)
// it is +180, through (0, -1) it is -180. The last row puts the point at 45°, not halfway, and the
// sweep must still be 180: the point only has to lie on the arc.
void TestExporterEagleFootprint::symbolArcs_data()
{
    QTest::addColumn<QPointF>("mid");
    QTest::addColumn<QString>("curve");
    QTest::addRow("counter-clockwise") << QPointF(0, 1) << "180.000000";
    QTest::addRow("clockwise") << QPointF(0, -1) << "-180.000000";
    QTest::addRow("short way round")
        << QPointF(0.7071067811865476, 0.7071067811865476) << "180.000000";
}

void TestExporterEagleFootprint::symbolArcs()
{
    QFETCH(QPointF, mid);
    QFETCH(QString, curve);
    SymbolIr symbol;
    symbol.name = "ARC";
    IrSymbolArc arc;
    arc.startX = 1;
    arc.midX = mid.x();
    arc.midY = mid.y();
    arc.endX = -1;
    arc.strokeWidth = 0.15;
    symbol.arcs << arc;
    ExporterEagleFootprint exporter;
    const QString path = m_dir.filePath("symarc.lbr");
    QVERIFY(exporter.exportSymbolLibrary({symbol}, "L", path, false, false, ""));
    const XmlElement wire = Test::xmlElementsAt(Test::readXmlFile(path), "symbol/wire").first();
    QCOMPARE(wire.attributes.value("curve"), curve);
    QCOMPARE(wire.attributes.value("layer"), QStringLiteral("94"));
    QCOMPARE(wire.attributes.value("x1"), QStringLiteral("1.000000"));
}

void TestExporterEagleFootprint::symbolRefusals_data()
{
    QTest::addColumn<QList<SymbolIr>>("symbols");
    QTest::addColumn<QString>("message");
    // Names and part counts are checked before the file is opened, while shapes and pins are
    // checked as they are written. In the second group the file already exists when the refusal
    // comes, and the column records which group a row belongs to.
    QTest::addColumn<bool>("fileLeft"); // the refusal comes while writing

    QTest::addRow("no symbol") << QList<SymbolIr>() << "Eagle: 没有可导出的符号" << false;
    QTest::addRow("names clash after cleaning")
        << QList<SymbolIr>({resistor("U 1"), resistor("U_1")})
        << "Eagle: 符号名称为空、清洗后冲突或部件数非法：U_1" << false;
    // Symbol A with two parts would produce A and A_P2, and the second name is already taken by
    // another symbol of the library.
    SymbolIr twoParts = resistor("A");
    twoParts.partCount = 2;
    QTest::addRow("part name taken") << QList<SymbolIr>({twoParts, resistor("A_P2")})
                                     << "Eagle: 符号部件名称冲突：A_P2" << false;
    SymbolIr noParts = resistor();
    noParts.partCount = 0;
    QTest::addRow("no parts") << QList<SymbolIr>({noParts})
                              << "Eagle: 符号名称为空、清洗后冲突或部件数非法：RES" << false;
    SymbolIr filled = resistor();
    filled.rectangles[0].filled = true;
    QTest::addRow("filled rectangle")
        << QList<SymbolIr>({filled}) << "Eagle: 符号矩形的填充或非实线样式无法由 XML wire 无损表达"
        << true;
    SymbolIr dashed = resistor();
    IrSymbolCircle circle;
    circle.strokeStyle = IrStrokeStyle::Dash;
    dashed.circles << circle;
    QTest::addRow("dashed circle")
        << QList<SymbolIr>({dashed})
        << "Eagle: 符号圆形的填充或非实线样式无法由 XML circle 无损表达" << true;
    // With a single point there is no wire to draw, yet the fill is still refused, so the style
    // check must come before points are counted. The same line then gets two more points and
    // serves as the polygon of the next row.
    SymbolIr polyline = resistor();
    IrSymbolPolyline line;
    line.points << QPointF(0, 0);
    line.filled = true;
    polyline.polylines << line;
    QTest::addRow("filled polyline of one point")
        << QList<SymbolIr>({polyline})
        << "Eagle: 符号折线的填充或非实线样式无法由 XML wire 无损表达" << true;
    SymbolIr polygon = resistor();
    line.points << QPointF(1, 0) << QPointF(1, 1);
    polygon.polygons << line;
    QTest::addRow("filled polygon")
        << QList<SymbolIr>({polygon})
        << "Eagle: 符号多边形的填充或非实线样式无法由 XML wire 无损表达" << true;
    // The start and end would make a fine straight line; the kind of the segment is what causes
    // the refusal. In the dotted row below the segments are cleared first, so the curve cannot be
    // the reason there.
    SymbolIr curved = resistor();
    IrSymbolPath path;
    path.points << QPointF(0, 0) << QPointF(1, 1);
    IrPathSegment bend;
    bend.kind = IrPathSegmentKind::CubicBezier;
    bend.end = QPointF(1, 1);
    bend.control1 = QPointF(0, 1);
    bend.control2 = QPointF(1, 0);
    path.segments << bend;
    curved.paths << path;
    QTest::addRow("curved path") << QList<SymbolIr>({curved})
                                 << "Eagle: 符号 RES 含路径曲线，当前 XML writer 无法无损表达"
                                 << true;
    SymbolIr dotted = resistor();
    path.segments.clear();
    path.strokeStyle = IrStrokeStyle::Dot;
    dotted.paths << path;
    QTest::addRow("dotted path") << QList<SymbolIr>({dotted})
                                 << "Eagle: 符号路径的填充或非实线样式无法由 XML wire 无损表达"
                                 << true;
    // The points (0, 0), (1, 0) and (2, 0) lie on one line, so no circle passes through them and
    // no curve angle can be worked out.
    SymbolIr straight = resistor();
    IrSymbolArc arc;
    arc.midX = 1;
    arc.endX = 2;
    straight.arcs << arc;
    QTest::addRow("collinear arc")
        << QList<SymbolIr>({straight}) << "Eagle: 符号圆弧三点共线或包含非法线宽" << true;
    // The arc is still the collinear one, but the message is about the fill, which fixes that
    // style is checked before geometry.
    SymbolIr filledArc = resistor();
    arc.filled = true;
    filledArc.arcs << arc;
    QTest::addRow("filled arc") << QList<SymbolIr>({filledArc})
                                << "Eagle: 符号圆弧的填充或非实线样式无法由 XML wire 无损表达"
                                << true;
    SymbolIr unnamed = resistor();
    unnamed.pins[1].name.clear();
    QTest::addRow("pin without name")
        << QList<SymbolIr>({unnamed}) << "Eagle: 符号 RES 存在空引脚名称或编号" << true;
}

void TestExporterEagleFootprint::symbolRefusals()
{
    QFETCH(QList<SymbolIr>, symbols);
    QFETCH(QString, message);
    QFETCH(bool, fileLeft);
    ExporterEagleFootprint exporter;
    // The suffix keeps these files apart from those of the other refusal tables, which share tags
    // such as "names clash after cleaning". That matters because some rows here do leave a file.
    const QString path = m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()) + "-s.lbr");
    QVERIFY(!exporter.exportSymbolLibrary(symbols, "L", path, false, false, ""));
    QCOMPARE(exporter.diagnostics().last(), message);
    QCOMPARE(QFile::exists(path), fileLeft);
}

// The fill text goes straight into the shape string and into the file name, so the two rows write
// to different files.
void TestExporterEagleFootprint::straightPathOfARealSymbol_data()
{
    QTest::addColumn<QString>("fill");
    QTest::addColumn<QString>("refusal"); // empty: written
    QTest::addRow("open") << "none" << QString();
    QTest::addRow("filled") << "#880000"
                            << "Eagle: 符号路径的填充或非实线样式无法由 XML wire 无损表达";
}

// A real symbol with a path of three straight segments (an arrow head, "M 5 -6 L -5 0 L 5 6
// Z") added as EasyEDA saves one: no curve, so drawn as the three wires of its outline when
// open, and refused for its fill (the one thing wires cannot show) when filled.
void TestExporterEagleFootprint::straightPathOfARealSymbol()
{
    QFETCH(QString, fill);
    QFETCH(QString, refusal);
    QJsonObject answer =
        QJsonDocument::fromJson(Test::readFile(Test::fixturePath("easyeda/C25744.json"))).object();
    // QJson hands out copies at each level, so the longer shape list has to be put back into data
    // and data into result. The importer is given result, so the outer answer needs no update.
    QJsonObject result = answer.value("result").toObject();
    QJsonObject data = result.value("dataStr").toObject();
    QJsonArray shapes = data.value("shape").toArray();
    QVERIFY(!shapes.isEmpty());
    shapes.append("PT~M 5 -6 L -5 0 L 5 6 Z~#880000~1~0~" + fill + "~gge90001~0");
    data.insert("shape", shapes);
    result.insert("dataStr", data);
    const auto source = EasyedaImporter::importSymbolData(result);
    QVERIFY(source);
    const SymbolIr symbol = buildSymbolIr(*source);
    QCOMPARE(symbol.paths.size(), 1);
    // The closing Z counts as a segment of its own: two lines and the return to the start make
    // three, and the start is repeated as the fourth point.
    QCOMPARE(symbol.paths.first().segments.size(), 3);

    ExporterEagleFootprint exporter;
    const QString path = m_dir.filePath("path-" + fill + ".lbr");
    const bool written = exporter.exportSymbolLibrary({symbol}, "L", path, false, false, "");
    if (!refusal.isEmpty()) {
        QVERIFY(!written);
        QCOMPARE(exporter.diagnostics().last(), refusal);
        return;
    }
    QVERIFY2(written, qPrintable(exporter.diagnostics().join('\n')));
    // The outline closes on its first point: three wires, each the next side of the triangle.
    const QList<QPointF> &points = symbol.paths.first().points;
    QCOMPARE(points.size(), 4);
    QCOMPARE(points.last(), points.first());
    int sides = 0;
    // The resistor's own outline is also made of wires, so each one is compared with the three
    // sides and only exact matches count. Comparing through eagleNumber applies the same rounding
    // as the file. Start and end must match in order, so a side drawn backwards would not count.
    for (const XmlElement &wire : Test::xmlElementsAt(Test::readXmlFile(path), "symbol/wire")) {
        for (qsizetype i = 1; i < points.size(); ++i) {
            if (wire.attributes.value("x1") == eagleNumber(points.at(i - 1).x()) &&
                wire.attributes.value("y1") == eagleNumber(points.at(i - 1).y()) &&
                wire.attributes.value("x2") == eagleNumber(points.at(i).x()) &&
                wire.attributes.value("y2") == eagleNumber(points.at(i).y()))
                ++sides;
        }
    }
    QCOMPARE(sides, 3);
}

// Ids, symbol names and footprint names share one message, so each row leaves just one of them
// wrong. "same part twice" uses symbols A and B to make the id the only clash, and "same symbol
// twice" uses C1 and C2 to make it the symbol name.
void TestExporterEagleFootprint::fullLibraryRefusals_data()
{
    QTest::addColumn<QList<LibraryExportItem>>("items");
    QTest::addColumn<QString>("message");
    QTest::addRow("same part twice")
        << QList<LibraryExportItem>(
               {item("C1", resistor("A"), twoPads()), item("C1", resistor("B"), twoPads())})
        << "Eagle: 符号或封装名称为空或清洗后冲突：C1";
    QTest::addRow("symbol without name")
        << QList<LibraryExportItem>({item("C1", resistor(""), twoPads())})
        << "Eagle: 符号或封装名称为空或清洗后冲突：C1";
    SymbolIr noParts = resistor();
    noParts.partCount = 0;
    QTest::addRow("no parts") << QList<LibraryExportItem>({item("C1", noParts, twoPads())})
                              << "Eagle: 组件 C1 的符号部件数非法";
    QTest::addRow("same symbol twice")
        << QList<LibraryExportItem>(
               {item("C1", resistor(), twoPads()), item("C2", resistor(), twoPads())})
        << "Eagle: 符号名称冲突：RES";
    // Pad numbers are compared as text. The footprint has a pad 1, but a pin numbered 01 must not
    // be joined to it.
    SymbolIr padless = resistor();
    padless.pins[1].designator = "01";
    QTest::addRow("pin without pad") << QList<LibraryExportItem>({item("C1", padless, twoPads())})
                                     << "Eagle: 组件 C1 的引脚 01 找不到对应焊盘";
    QTest::addRow("no footprint") << QList<LibraryExportItem>(
                                         {item("C1", resistor(), FootprintIr())})
                                  << "Eagle: 符号或封装名称为空或清洗后冲突：C1";
}

void TestExporterEagleFootprint::fullLibraryRefusals()
{
    QFETCH(QList<LibraryExportItem>, items);
    QFETCH(QString, message);
    ExporterEagleFootprint exporter;
    const QString path = m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()) + "-f.lbr");
    QVERIFY(!exporter.exportFullLibrary(items, "L", path, false, ""));
    QCOMPARE(exporter.diagnostics().last(), message);
    // Every part is checked before the file is opened, a missing pad included: a refused
    // library leaves no file behind.
    QVERIFY(!QFile::exists(path));
}

void TestExporterEagleFootprint::charactersXmlCannotCarry_data()
{
    QTest::addColumn<LibraryExportItem>("part");
    QTest::addColumn<QString>("message");
    // Pad and pin get the same altered number, so the pin does find its pad and the character
    // itself is all that can be refused. XML 1.0 allows no control characters below U+0020 except
    // tab, line feed and carriage return.
    FootprintIr controlPad = twoPads();
    controlPad.pads[1].number = QStringLiteral("2\x01");
    SymbolIr controlPin = resistor();
    controlPin.pins[1].designator = QStringLiteral("2\x01");
    QTest::addRow("control character in a pad number")
        << item("C1", controlPin, controlPad)
        << "Eagle: 封装 R0603 的焊盘名称或文本含有 XML 无法表示的字符";
    FootprintIr controlText = twoPads();
    IrText text;
    text.text = QStringLiteral("A\x0b");
    text.layer = IrLayer::TopSilk;
    controlText.texts << text;
    QTest::addRow("control character in a package text")
        << item("C1", resistor(), controlText)
        << "Eagle: 封装 R0603 的焊盘名称或文本含有 XML 无法表示的字符";
    SymbolIr pinName = resistor();
    pinName.pins[0].name = QStringLiteral("IN\x02");
    QTest::addRow("control character in a pin name")
        << item("C1", pinName, twoPads())
        << "Eagle: 符号 RES 的描述、引脚名称或文本含有 XML 无法表示的字符";
    // 0xd800 is the first half of a surrogate pair with no second half, so the string has no valid
    // UTF-8 form.
    SymbolIr surrogate = resistor();
    surrogate.description = QString(QChar(char16_t(0xd800)));
    QTest::addRow("broken UTF-16 in a description")
        << item("C1", surrogate, twoPads())
        << "Eagle: 符号 RES 的描述、引脚名称或文本含有 XML 无法表示的字符";
    // The prefix goes into the device set and not into the symbol, so the message names the part
    // C1 instead of the symbol RES.
    SymbolIr prefix = resistor();
    prefix.designatorPrefix = QStringLiteral("R\x1f");
    QTest::addRow("control character in the prefix")
        << item("C1", prefix, twoPads())
        << "Eagle: 组件 C1 的前缀、引脚名称或编号含有 XML 无法表示的字符";
}

void TestExporterEagleFootprint::charactersXmlCannotCarry()
{
    // A text the XML writer cannot write would leave a broken file or a refusal without a
    // reason: the part is refused with its own, before anything is written, and the check
    // of the part says the same.
    QFETCH(LibraryExportItem, part);
    QFETCH(QString, message);
    ExporterEagleFootprint exporter;
    const QString path = m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()) + "-x.lbr");
    // A good part goes first, so the refusal also has to hold back what could have been written.
    // No file may exist afterwards, not even one with C0 in it.
    QVERIFY(!exporter.exportFullLibrary({item("C0", resistor("OK"), twoPads("OK")), part}, "L",
                                        path, false, ""));
    QCOMPARE(exporter.diagnostics().last(), message);
    QVERIFY(!QFile::exists(path));
    // Asks about the part alone, with no file involved. Its last note must equal the diagnostic of
    // the real export, so that a part turned down in advance and one turned down on export give
    // the user the same reason.
    const PartCheck checked = exporter.checkFullItem(part, false, QString());
    QVERIFY(!checked.accepted);
    QCOMPARE(checked.notes.last(), message);
}

void TestExporterEagleFootprint::packageTextLineBreaksAsRead()
{
    // A package text is written with the line breaks a reader of the file gets.
    FootprintIr footprint = twoPads();
    IrText text;
    // An XML reader turns both CR LF and a lone CR into LF. Writing LF in the first place makes
    // the file's bytes agree with what is read, so "A\r\nB\rC" is stored as three lines.
    text.text = QStringLiteral("A\r\nB\rC");
    text.layer = IrLayer::TopSilk;
    footprint.texts << text;
    ExporterEagleFootprint exporter;
    const QString path = m_dir.filePath("breaks.lbr");
    QVERIFY(
        exporter.exportFootprintLibrary({footprint}, "L", path, false, false, "", "", false, ""));
    // Read as raw bytes on purpose: an XML reader would convert the line breaks itself and hide a
    // CR left in the file.
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QVERIFY(bytes.contains(">A\nB\nC</text>"));
    QVERIFY(!bytes.contains('\r'));
}

void TestExporterEagleFootprint::appendAndUpdateAreRefused()
{
    ExporterEagleFootprint exporter;
    // Goes through the interface, as a caller holding only an ISymbolExporter would. The fourth
    // argument asks to append and the fifth to update; either one alone is refused with a single
    // message, and the file is not touched.
    ISymbolExporter &symbols = exporter;
    const QString path = m_dir.filePath("append.lbr");
    QVERIFY(!symbols.exportSymbolLibrary({resistor()}, "L", path, true, false, ""));
    QCOMPARE(symbols.diagnostics(), QStringList({"Eagle XML 符号库暂不支持追加或更新模式"}));
    QVERIFY(!symbols.exportSymbolLibrary({resistor()}, "L", path, false, true, ""));
    QCOMPARE(symbols.diagnostics().size(), 1);
    QVERIFY(!QFile::exists(path));
}

void TestExporterEagleFootprint::singleSymbolAndFootprintFiles()
{
    ExporterEagleFootprint exporter;
    const QString symbolPath = m_dir.filePath("one-symbol.lbr");
    QVERIFY(exporter.exportSymbol(resistor("MY RES"), symbolPath));
    QList<XmlElement> elements = Test::readXmlFile(symbolPath);
    // The description keeps the name as given, blank included, while the symbol name is cleaned to
    // MY_RES. Sections with no content are left out completely and not written as empty elements.
    QCOMPARE(Test::xmlElementsAt(elements, "library/description").first().text,
             QStringLiteral("MY RES"));
    QCOMPARE(Test::xmlElementsAt(elements, "symbols/symbol").first().attributes.value("name"),
             QStringLiteral("MY_RES"));
    QVERIFY(Test::xmlElementsAt(elements, "packages").isEmpty());
    QVERIFY(Test::xmlElementsAt(elements, "devicesets").isEmpty());

    FootprintIr footprint = twoPads();
    footprint.description = "0603 resistor";
    const QString footprintPath = m_dir.filePath("one-footprint.lbr");
    QVERIFY(exporter.exportFootprint(footprint, footprintPath, "/ignored.step"));
    elements = Test::readXmlFile(footprintPath);
    // A single footprint lends its own description to the library, where a single symbol lent its
    // name.
    QCOMPARE(Test::xmlElementsAt(elements, "library/description").first().text,
             QStringLiteral("0603 resistor"));
    footprint.name = "***";
    footprint.name.clear();
    QVERIFY(!exporter.exportFootprint(footprint, footprintPath, ""));
    QCOMPARE(exporter.diagnostics(), QStringList({"Eagle: 封装名称清洗后为空"}));
}

void TestExporterEagleFootprint::rotatedPadsOfARealPart()
{
    // C2040: pads turned by 90°, pin names used up to six times (IOVDD).
    const LibraryExportItem part = Test::componentItem("C2040.json");
    // Checks the fixture before the exporter. If the saved part had no turned pads, the comparison
    // of rotations below would pass without testing anything.
    QVERIFY(std::any_of(part.footprint.pads.cbegin(), part.footprint.pads.cend(),
                        [](const IrPad &pad) { return pad.rotation != 0.0; }));
    ExporterEagleFootprint exporter;
    const QString path = m_dir.filePath("C2040.lbr");
    QVERIFY2(exporter.exportFullLibrary({part}, "L", path, false, ""),
             qPrintable(exporter.diagnostics().join('\n')));
    const QList<XmlElement> elements = Test::readXmlFile(path);
    const QList<XmlElement> smds = Test::xmlElementsAt(elements, "package/smd");
    // The equal counts show that no pad became another kind of element, which is what lets the
    // loop compare by index. It relies on the file keeping the order of the pads.
    QCOMPARE(smds.size(), part.footprint.pads.size());
    for (qsizetype i = 0; i < smds.size(); ++i)
        QCOMPARE(smds.at(i).attributes.value("rot"),
                 eagleRotationText(part.footprint.pads.at(i).rotation, false));
    QStringList iovdd;
    for (const XmlElement &connect : Test::xmlElementsAt(elements, "connects/connect")) {
        if (connect.attributes.value("pin").startsWith("IOVDD"))
            iovdd << connect.attributes.value("pin");
    }
    QCOMPARE(iovdd,
             QStringList({"IOVDD@1", "IOVDD@2", "IOVDD@3", "IOVDD@4", "IOVDD@5", "IOVDD@6"}));
    // One connect for each pin of the symbol, so no pin with a repeated name has replaced another.
    QCOMPARE(Test::xmlElementsAt(elements, "connects/connect").size(), part.symbol.pins.size());
}

void TestExporterEagleFootprint::writeFailuresAreReported_data()
{
    QTest::addColumn<int>("flow");
    QTest::addColumn<QString>("message");
    QTest::addRow("packages") << 0 << "Eagle: 无法写入文件 %1";
    QTest::addRow("symbols") << 1 << "Eagle: 无法写入符号库：%1";
    QTest::addRow("full") << 2 << "Eagle: 无法写入完整库：%1";
}

void TestExporterEagleFootprint::writeFailuresAreReported()
{
    QFETCH(int, flow);
    QFETCH(QString, message);
    // A device that takes no byte (the write fails when the buffer is flushed), and a folder
    // where the file should be (the open fails): each says the system's reason.
    QList<std::pair<QString, QString>> targets{{m_dir.filePath("folder.lbr"), "Is a directory"}};
    QVERIFY(QDir().mkpath(targets.first().first));
    if (QFile::exists("/dev/full"))
        targets.append({QStringLiteral("/dev/full"), QStringLiteral("No space left on device")});
    for (const auto &[target, reason] : std::as_const(targets)) {
        ExporterEagleFootprint exporter;
        // Starts as true, so a flow passes only if its export call really returned false. Flows 0,
        // 1 and 2 stand for packages, symbols and full library, whose messages differ in wording
        // but all end with the reason.
        bool written = true;
        if (flow == 0)
            written = exporter.exportFootprintLibrary({twoPads()}, "L", target, false, false, "",
                                                      "", false, "");
        else if (flow == 1)
            written = exporter.exportSymbolLibrary({resistor()}, "L", target, false, false, "");
        else
            written = exporter.exportFullLibrary({item("C1", resistor(), twoPads())}, "L", target,
                                                 false, "");
        QVERIFY2(!written, qPrintable(target));
        // The two %1 are filled separately and then joined. Joining first would make a single
        // arg() call replace both with the path.
        QCOMPARE(exporter.diagnostics().last(),
                 message.arg(target) + QStringLiteral(" (%1)").arg(reason));
    }
}

// The class with Q_OBJECT is defined in this .cpp file, so the output of moc has to be included
// below it. The name of that include follows the name of this file and must change with it.
CORVANE_TEST_GUILESS_MAIN(TestExporterEagleFootprint)
#include "tst_ExporterEagleFootprint.moc"
