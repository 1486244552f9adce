/*
 * Exports fixture footprints and hand-built ones as PADS decals, reads the text back with
 * PadsReader and compares terminals, pad stacks, drills and slots with KiCad reference pads.
 * Refused footprints must give a reason that fits the part and leave no decal behind. initTestCase
 * loads the parts and adds changed copies, which everyFixture finds by index and slotAxes by id,
 * so it has to finish first. Other tests call buildDecal directly with a fixed time and compare
 * exact text. The rest covers names, messages and failures of the file system.
 */
#include "export/ascii/AsciiText.h"
#include "export/ascii/ExporterPadsFootprint.h"
#include "export/core/ExporterFactory.h"
#include "support/AsciiExportFixtures.h"
#include "support/AsciiGolden.h"
#include "support/PadsReader.h"
#include "support/TestFiles.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <functional>

using namespace Corvane;

// Needed to pass footprints and pads through the columns of refusals_data and padStackLines_data.
Q_DECLARE_METATYPE(Corvane::FootprintIr)
Q_DECLARE_METATYPE(Corvane::IrPad)

// PADS PCB decals: every saved answer is written (or refused with the message the table
// names), read back by a strict reader, and compared pad by pad with our KiCad footprint.

namespace {

constexpr double kTolerance = 0.0101; // KiCad writes centimillimetres, cut

// True when at least one pad passes the test; a footprint without pads gives false.
bool hasPad(const Test::FixturePart &part, const std::function<bool(const IrPad &)> &test)
{
    return std::any_of(part.footprint.pads.cbegin(), part.footprint.pads.cend(), test);
}

// Why the writer may refuse a part ("%1" stands for any text), each with what the part must
// have for that reason: decals carry no arcs, no mounting holes, no vias, no pad drawn by an
// outline or with rounded corners, and no text beyond ASCII. Every other part is written, and
// a part refused must have what its reason names.
const QList<Test::KnownRefusal> &knownRefusals()
{
    // Static because callers keep a reference to the list.
    static const QList<Test::KnownRefusal> reasons{
        {QStringLiteral("PADS: 封装 %1 包含圆弧，当前 Decal 导出尚未实现圆弧图元"),
         [](const Test::FixturePart &part) { return !part.footprint.arcs.isEmpty(); }},
        {QStringLiteral("PADS: 封装 %1 包含独立安装孔，当前 Decal 导出无法保持其机械孔语义"),
         [](const Test::FixturePart &part) { return !part.footprint.holes.isEmpty(); }},
        {QStringLiteral("PADS: 封装 %1 包含过孔，当前 Decal 导出无法保持其过孔语义"),
         [](const Test::FixturePart &part) {
             // A via has no type of its own here: it is a through-hole pad without a number.
             return hasPad(part, [](const IrPad &pad) {
                 return pad.number.isEmpty() && pad.kind == IrPadKind::ThroughHole;
             });
         }},
        {QStringLiteral("PADS: 焊盘 %1 的形状无法由当前 ASCII Pad Stack 语义无损表达"),
         [](const Test::FixturePart &part) {
             return hasPad(part, [](const IrPad &pad) {
                 return pad.shape == IrPadShape::Polygon || pad.shape == IrPadShape::RoundRect ||
                        pad.shape == IrPadShape::Trapezoid;
             });
         }},
        {QStringLiteral("PADS: 文本包含非 ASCII 字符，当前 Decal 文本编码未定义：%1"),
         [](const Test::FixturePart &part) {
             // Hidden texts do not count, so a non-ASCII text that is not visible cannot justify a
             // refusal.
             return std::any_of(
                 part.footprint.texts.cbegin(), part.footprint.texts.cend(),
                 [](const IrText &text) { return text.visible && !isAsciiText(text.text); });
         }},
    };
    return reasons;
}

// How far apart two axes are, in degrees (0 up to 90): an axis has no direction.
double axisDifference(double a, double b)
{
    // 179 and 1 degrees differ by 178, but as axes by only 2, hence the smaller of d and 180 - d.
    // 0 and 180 are the same axis and give 0.
    const double d = std::fmod(std::abs(a - b), 180.0);
    return std::min(d, 180.0 - d);
}

// Brings an angle into the range from 0 up to the period, so that two angles can be subtracted:
// with a period of 180, both -90 and 270 become 90.
double normalized(double degrees, double period)
{
    // fmod keeps the sign of its first argument, so a negative angle needs one period added.
    double a = std::fmod(degrees, period);
    if (a < 0.0)
        a += period;
    // An angle just below the period is the same direction as 0. Without this step, 179.999 and 0
    // would seem almost 180 degrees apart.
    if (period - a < 0.01)
        a = 0.0;
    return a;
}

} // namespace

// The tests share the part list and the temporary directory. Each test that writes uses file or
// folder names of its own there, so what one leaves behind does not disturb another.
class TestExporterPadsFootprint : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void everyFixture_data();
    void everyFixture();
    void goldenTexts_data();
    void goldenTexts();
    void padStackLines_data();
    void padStackLines();
    void decalLayout();
    void slotAxes_data();
    void slotAxes();
    void refusals_data();
    void refusals();
    void libraryNames();
    void writeFailures();

private:
    QTemporaryDir m_dir;
    // The loaded parts, followed by four copies with changed slots and one with an outlined pad.
    // Rows of everyFixture hold indexes into this list, so its order must not change after
    // initTestCase.
    QList<Test::FixturePart> m_parts;
};

// Besides loading the fixtures, this adds parts for cases that must be covered whatever the saved
// answers contain, and checks that each change took effect before relying on it.
void TestExporterPadsFootprint::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_parts = Test::startFixtureTest();
    QVERIFY2(m_parts.size() >= 10, "the components answers of the fixtures are missing");
    // A real answer with a 3D model whose first pad is drawn by its outline, as land-grid
    // parts have them: refused for that pad, whatever note the model gives, which everyFixture
    // must accept.
    bool first = true;
    const Test::FixturePart outlined = Test::changedFixturePart(
        "C25744", "C25744-outlined", m_dir.path(), [&first](const QString &shape) {
            QStringList fields = shape.split('~');
            if (fields.first() != "PAD" || !first)
                return shape;
            // Captured by reference, the flag limits the change to the first PAD shape; later
            // shapes are returned untouched.
            first = false;
            fields[1] = "POLYGON"; // its outline, field 10, is its rectangle's corners
            return fields.join('~');
        });
    QVERIFY(!outlined.id.isEmpty());
    QCOMPARE(outlined.footprint.pads.first().shape, IrPadShape::Polygon);
    QVERIFY(outlined.footprint.pads.first().polygon.size() >= 4);
    // The part needs a model so that its diagnostics can hold a note about it beside the refusal,
    // and the reason has to be picked out from among them.
    QVERIFY(!outlined.footprint.models.isEmpty());
    // Changed copies of a real answer with slots along y, across a pad and oblique.
    const QList<Test::FixturePart> slotted = Test::slottedPadCopies(m_dir.path());
    // slotAxes looks up four changed copies by their ids, so a missing one is reported here first.
    QCOMPARE(slotted.size(), 4);
    m_parts.append(slotted);
    ExporterPadsFootprint probe;
    // A trial export, made before the part joins the list, shows that the outlined pad is what
    // causes the refusal.
    QVERIFY(!probe.exportFootprintLibrary({outlined.footprint}, outlined.id,
                                          m_dir.filePath("outlined"), false, false, {}, {}, false,
                                          {}));
    QVERIFY2(Test::stageRefusalReason(probe.diagnostics()).contains("形状无法"),
             qPrintable(probe.diagnostics().join('\n')));
    m_parts.append(outlined);
}

void TestExporterPadsFootprint::everyFixture_data()
{
    Test::addFixtureRows(m_parts);
}

// Exports one part into a folder of its own, where the decal is named after the cleaned footprint
// name. After a refusal the reason is checked and the file must not exist; otherwise the decal is
// read back and its pads compared one by one.
void TestExporterPadsFootprint::everyFixture()
{
    QFETCH(int, index);
    const Test::FixturePart &part = m_parts.at(index);
    const QString folder = m_dir.filePath(part.id + "_PADS");
    ExporterPadsFootprint exporter;
    const bool written = exporter.exportFootprintLibrary({part.footprint}, part.id, folder, false,
                                                         false, {}, {}, false, {});
    const QString decalName = ExporterPadsFootprint::sanitizeName(part.footprint.name);
    const QString path = QDir(folder).filePath(decalName + ".d");
    if (!written) {
        const QString fault = Test::checkRefusal(part, exporter.diagnostics(), knownRefusals());
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        QVERIFY(!QFile::exists(path));
        return;
    }
    const QByteArray bytes = Test::readFile(path);
    // Looks at the raw bytes before they are decoded. The cast matters where char is signed: a
    // byte of 0x80 or more would be negative there and pass the comparison.
    for (const char c : bytes)
        QVERIFY2(static_cast<unsigned char>(c) < 0x80, "decals must be ASCII");
    Test::PadsDecal decal;
    QString error;
    QVERIFY2(Test::readPadsDecal(QString::fromUtf8(bytes), decal, &error), qPrintable(error));
    QCOMPARE(decal.name, decalName);

    const QList<Test::ReferencePad> reference = Test::kicadReferencePads(part.footprint);
    // Checked before the loop, because terminals, stacks and the pads of the footprint and of
    // KiCad are all addressed by the same index.
    QCOMPARE(decal.terminals.size(), part.footprint.pads.size());
    for (qsizetype i = 0; i < decal.terminals.size(); ++i) {
        const Test::PadsTerminal &t = decal.terminals.at(i);
        // The reader gives one stack per terminal, also when terminals share a written one, so the
        // index of the terminal fits.
        const Test::PadsStack &s = decal.stacks.at(i);
        const Test::ReferencePad &k = reference.at(i);
        const QString what = QStringLiteral("pad %1: ours %2 %3 %4x%5 %6°, KiCad %7 %8 %9x%10 %11°")
                                 .arg(t.number)
                                 .arg(t.x)
                                 .arg(t.y)
                                 .arg(s.width)
                                 .arg(s.length)
                                 .arg(s.orientation)
                                 .arg(k.x)
                                 .arg(k.y)
                                 .arg(k.width)
                                 .arg(k.height)
                                 .arg(k.angle);
        QCOMPARE(t.number, part.footprint.pads.at(i).number);
        // The decal has y up and KiCad y down, so matching y values add up to zero.
        QVERIFY2(std::abs(t.x - k.x) <= kTolerance && std::abs(t.y + k.y) <= kTolerance,
                 qPrintable(what));
        // RF and OF are fingers: width is the short side, length the long one and orientation the
        // direction of the long side. A KiCad pad of 1 x 2 at 0 degrees must therefore appear with
        // width 1, length 2 and 90 degrees, which is why a tall pad adds a quarter turn.
        if (s.shape == "RF" || s.shape == "OF") {
            const bool tall = k.height > k.width;
            QVERIFY2(std::abs(s.width - std::min(k.width, k.height)) <= kTolerance &&
                         std::abs(s.length - std::max(k.width, k.height)) <= kTolerance,
                     qPrintable(what));
            // A finger turned by half a turn is the same pad.
            QVERIFY2(std::abs(normalized(s.orientation, 180.0) -
                              normalized(k.angle + (tall ? 90.0 : 0.0), 180.0)) < 0.01,
                     qPrintable(what));
        } else {
            // The other shapes, such as R and S, state a single size and no orientation, so there
            // is only the width to compare.
            QVERIFY2(std::abs(s.width - k.width) <= kTolerance, qPrintable(what));
        }
        QVERIFY2(std::abs(s.drill - k.drill) <= 2 * kTolerance, qPrintable(what));
        // A slot lies where KiCad's oval drill has it: along the pad's x or y as turned by the
        // pad.
        const IrPad &pad = part.footprint.pads.at(i);
        if (pad.kind == IrPadKind::ThroughHole && pad.holeLength > 0.0) {
            QVERIFY2(k.drillWidth > 0.0, qPrintable(what + " has no oval drill in KiCad"));
            // KiCad gives the slot as a drill width and height on the pad's own axes. A taller
            // drill adds 90 to the pad's angle: at 90 degrees that makes 180, the same axis as 0,
            // which axisDifference takes into account.
            const double kicadSlot = k.angle + (k.drillHeight > k.drillWidth ? 90.0 : 0.0);
            const QString slot = QStringLiteral("%1: slot %2 mm at %3°, KiCad %4 x %5 at %6°")
                                     .arg(what)
                                     .arg(s.slotLength)
                                     .arg(s.slotOrientation)
                                     .arg(k.drillWidth)
                                     .arg(k.drillHeight)
                                     .arg(kicadSlot);
            QVERIFY2(axisDifference(s.slotOrientation, kicadSlot) < 0.01, qPrintable(slot));
            QVERIFY2(std::abs(s.slotLength - std::max(k.drillWidth, k.drillHeight)) <= kTolerance,
                     qPrintable(slot));
        } else {
            // A pad that is not slotted must not gain a slot in the decal.
            QCOMPARE(s.slotLength, 0.0);
        }
        // A through-hole pad has copper on three levels: the mounted side, the inner layers and
        // the opposite side. Other pads have one level.
        QCOMPARE(s.levels.size(), part.footprint.pads.at(i).kind == IrPadKind::ThroughHole ? 3 : 1);
        // Pads without a through hole are expected to read as plated whatever their own flag says;
        // the flag matters only for through-hole pads.
        QCOMPARE(s.plated, part.footprint.pads.at(i).kind != IrPadKind::ThroughHole ||
                               part.footprint.pads.at(i).plated);
    }
}

void TestExporterPadsFootprint::goldenTexts_data()
{
    QTest::addColumn<QString>("id");
    QTest::newRow("SOT-23") << "C8545";
    // DIP-8 (C46749) has arcs, which decals do not carry: see knownRefusals.
}

// Compares the whole decal text with a saved one. The part is loaded afresh by its id, and a
// refusal counts as a failure here.
void TestExporterPadsFootprint::goldenTexts()
{
    QFETCH(QString, id);
    const Test::FixturePart part = Test::loadFixturePart(id);
    QVERIFY(!part.id.isEmpty());
    QStringList messages;
    // The time is passed in and fixed, because it is written into the TIMESTAMP line and would
    // otherwise change the text on each run.
    const QString text = ExporterPadsFootprint::buildDecal(
        part.footprint, ExporterPadsFootprint::sanitizeName(part.footprint.name),
        QDateTime(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC), messages);
    QVERIFY2(!text.isNull(), qPrintable(messages.join('\n')));
    const QString difference = Test::compareWithGolden("pads/" + id + ".d", text);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

// Sizes are written in mils: 1 mm is 39.370079 and 2 mm is 78.740157. The pads are mostly copies
// of one another with a few fields changed, so a change to an early one carries over into later
// rows, including its rotation.
void TestExporterPadsFootprint::padStackLines_data()
{
    QTest::addColumn<IrPad>("pad");
    QTest::addColumn<QString>("lines"); // the PAD line and the stack lines
    // A 2 x 1 pad at 90 degrees: the short side is the width, the long side the length, and the
    // long side already follows the pad's angle.
    IrPad wide;
    wide.number = "1";
    wide.size = QSizeF(2.0, 1.0);
    wide.rotation = 90.0;
    // A rectangular finger: width, orientation, length and offset; square corners.
    QTest::newRow("rectangular finger") << wide
                                        << "PAD 0 1\n"
                                           "-2 39.370079 RF 90.000 78.740157 0\n";
    // The same copper described the other way, 1 x 2 and not turned, must give the same line: the
    // long side is y, so the orientation becomes 0 + 90.
    IrPad tall = wide;
    tall.size = QSizeF(1.0, 2.0);
    tall.rotation = 0.0;
    QTest::newRow("tall rectangular finger") << tall
                                             << "PAD 0 1\n"
                                                "-2 39.370079 RF 90.000 78.740157 0\n";
    IrPad oval = wide;
    oval.shape = IrPadShape::Oval;
    oval.rotation = 30.0;
    // An oval finger has no corner field: width, orientation, length, offset.
    QTest::newRow("oval finger") << oval
                                 << "PAD 0 1\n"
                                    "-2 39.370079 OF 30.000 78.740157 0\n";
    // An ellipse with unequal sides is written as an oval finger; only with equal sides does it
    // become a round pad, as in the drill rows below.
    IrPad ellipse = tall;
    ellipse.shape = IrPadShape::Ellipse;
    QTest::newRow("tall ellipse") << ellipse
                                  << "PAD 0 1\n"
                                     "-2 39.370079 OF 90.000 78.740157 0\n";
    // Still turned by 90 degrees, as copied from the first pad, which makes no difference to a
    // square.
    IrPad square = wide;
    square.size = QSizeF(1.0, 1.0);
    QTest::newRow("square") << square << "PAD 0 1\n-2 39.370079 S 0\n";
    // A source stores angles to a few decimals: a square meant upright is still a square.
    IrPad nearlyUpright = square;
    // This is 0.00052 degrees short of a right angle, so the test for an upright square must allow
    // a small deviation and not compare exactly.
    nearlyUpright.rotation = 89.99948;
    QTest::newRow("square a rounding off 90 degrees")
        << nearlyUpright << "PAD 0 1\n-2 39.370079 S 0\n";
    // A square has no orientation of its own: turned off the axes it is a finger.
    IrPad turned = square;
    turned.rotation = 45.0;
    QTest::newRow("square at 45 degrees") << turned
                                          << "PAD 0 1\n"
                                             "-2 39.370079 RF 45.000 39.370079 0\n";

    // Through-hole pads: copper on the mounted side, the inner layers and the opposite side,
    // and on every line the drill, its plating and the slot.
    IrPad hole = square;
    // Equal sides make this ellipse round. The drill of 0.8 mm is 31.496063 mils, and P marks it
    // as plated.
    hole.shape = IrPadShape::Ellipse;
    hole.kind = IrPadKind::ThroughHole;
    hole.holeDiameter = 0.8;
    QTest::newRow("round drill") << hole
                                 << "PAD 0 3\n"
                                    "-2 39.370079 R 31.496063 P\n"
                                    "-1 39.370079 R 31.496063 P\n"
                                    "0 39.370079 R 31.496063 P\n";
    // Copied before the slot is added below, so it has a round drill. N stands in place of P, and
    // the corner field of the square comes before the drill.
    IrPad unplated = hole;
    unplated.shape = IrPadShape::Rect;
    unplated.plated = false;
    QTest::newRow("unplated square") << unplated
                                     << "PAD 0 3\n"
                                        "-2 39.370079 S 0 31.496063 N\n"
                                        "-1 39.370079 S 0 31.496063 N\n"
                                        "0 39.370079 S 0 31.496063 N\n";
    // Changes the pad that the next rows go on using. The slot adds three fields after the
    // plating: orientation, length and offset. The pad is still turned by 90 degrees, so a slot
    // along its x lies at 90.
    hole.holeLength = 2.0;
    // Without hole points a slot runs along the longer side, the pad's x when neither is.
    QTest::newRow("slot without points") << hole
                                         << "PAD 0 3\n"
                                            "-2 39.370079 R 31.496063 P 90.000 78.740157 0\n"
                                            "-1 39.370079 R 31.496063 P 90.000 78.740157 0\n"
                                            "0 39.370079 R 31.496063 P 90.000 78.740157 0\n";
    // With the pad no longer turned, an orientation of 90 can come only from the points.
    hole.rotation = 0.0;
    // The points are 1.2 mm apart, and with the diameter of 0.8 that equals the hole length of
    // 2.0.
    hole.holePoints = {QPointF(0.0, 0.6), QPointF(0.0, -0.6)};
    QTest::newRow("round pad, slot along y") << hole
                                             << "PAD 0 3\n"
                                                "-2 39.370079 R 31.496063 P 90.000 78.740157 0\n"
                                                "-1 39.370079 R 31.496063 P 90.000 78.740157 0\n"
                                                "0 39.370079 R 31.496063 P 90.000 78.740157 0\n";
    // 36 degrees on the y-down axes of the IR is 144 counter-clockwise in the decal.
    hole.holePoints = {QPointF(-std::cos(M_PI / 5), -std::sin(M_PI / 5)),
                       QPointF(std::cos(M_PI / 5), std::sin(M_PI / 5))};
    // These points are 2 mm apart, which with the drill would make 2.8 mm, yet the line still has
    // 78.740157, the 2.0 mm of holeLength. The points decide the direction of the slot and not its
    // length.
    QTest::newRow("slot at 36 degrees") << hole
                                        << "PAD 0 3\n"
                                           "-2 39.370079 R 31.496063 P 144.000 78.740157 0\n"
                                           "-1 39.370079 R 31.496063 P 144.000 78.740157 0\n"
                                           "0 39.370079 R 31.496063 P 144.000 78.740157 0\n";
    IrPad finger = hole;
    finger.shape = IrPadShape::Oval;
    finger.size = QSizeF(1.2, 2.5);
    // The long side is y, so the finger lies at 54 + 90 = 144 degrees. The slot also stays at 144,
    // as in the row before with an unturned pad: the hole points already stand in the footprint's
    // axes and are not turned again by the pad's rotation.
    finger.rotation = 54.0;
    QTest::newRow("tall oval turned along its slot")
        << finger
        << "PAD 0 3\n"
           "-2 47.244094 OF 144.000 98.425197 0 31.496063 P 144.000 78.740157 0\n"
           "-1 47.244094 OF 144.000 98.425197 0 31.496063 P 144.000 78.740157 0\n"
           "0 47.244094 OF 144.000 98.425197 0 31.496063 P 144.000 78.740157 0\n";
}

// Wraps the pad into a footprint of its own, placed at the origin, and compares the complete text,
// so that an extra or missing line anywhere fails as well.
void TestExporterPadsFootprint::padStackLines()
{
    QFETCH(IrPad, pad);
    QFETCH(QString, lines);
    FootprintIr f;
    f.name = "STACKS";
    f.pads = {pad};
    QStringList messages;
    const QString text = ExporterPadsFootprint::buildDecal(
        f, "STACKS", QDateTime(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC), messages);
    QVERIFY2(!text.isNull(), qPrintable(messages.join('\n')));
    // A decal library of one decal, its header first and *END* last; the one stack is the
    // default of every terminal.
    QCOMPARE(text, "*PADS-LIBRARY-PCB-DECALS-V9*\n"
                   "STACKS I 0 0 0 0 0 0 1 1 0\n"
                   "TIMESTAMP 2024.01.01.00.00.00\n"
                   "T0.000000 0.000000 0.000000 0.000000 1\n" +
                       lines + "*END*\n");
    // Exact text alone would also accept lines that a reader cannot take, so each row is parsed
    // too.
    Test::PadsDecal decal;
    QString error;
    QVERIFY2(Test::readPadsDecal(text, decal, &error), qPrintable(error));
}

// The order in which readers take a decal: its texts in three lines, every terminal, then the
// stacks, the default one first and every other one labelled by its terminal's index.
void TestExporterPadsFootprint::decalLayout()
{
    FootprintIr f;
    f.name = "LAYOUT";
    IrPad pad;
    pad.number = "1";
    pad.size = QSizeF(1.0, 0.5);
    pad.x = -2.0;
    IrPad square = pad;
    square.number = "A2";
    square.size = QSizeF(1.0, 1.0);
    square.x = 0.0;
    // Has the size and shape of the first pad, so it must use the default stack and get no PAD
    // entry of its own.
    IrPad last = pad;
    last.number = "3";
    last.x = 2.0;
    f.pads = {pad, square, last};
    // Only the text and its rotation are set. The size of 39.370079 and the line width of 5.905512
    // mils below, 1 mm and 0.15 mm, come from defaults.
    IrText text;
    text.text = "U1";
    text.rotation = 90.0;
    f.texts = {text};
    QStringList messages;
    const QString written = ExporterPadsFootprint::buildDecal(
        f, "LAYOUT", QDateTime(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC), messages);
    // The numbers before the last 0 of the header line are 1 text, 3 terminals and 2 stacks. PAD 0
    // is the default stack, used here by terminals 1 and 3, and PAD 2 belongs to the second
    // terminal, A2: the label is a position counted from 1 and not the pad's number.
    QCOMPARE(written, "*PADS-LIBRARY-PCB-DECALS-V9*\n"
                      "LAYOUT I 0 0 0 0 0 1 3 2 0\n"
                      "TIMESTAMP 2024.01.01.00.00.00\n"
                      "0.000000 0.000000 90.000 0 39.370079 5.905512 N LEFT CENTER\n"
                      "Regular <Romansim Stroke Font>\n"
                      "U1\n"
                      "T-78.740157 0.000000 -78.740157 0.000000 1\n"
                      "T0.000000 0.000000 0.000000 0.000000 A2\n"
                      "T78.740157 0.000000 78.740157 0.000000 3\n"
                      "PAD 0 1\n"
                      "-2 19.685039 RF 0.000 39.370079 0\n"
                      "PAD 2 1\n"
                      "-2 39.370079 S 0\n"
                      "*END*\n");
    Test::PadsDecal decal;
    QString error;
    QVERIFY2(Test::readPadsDecal(written, decal, &error), qPrintable(error));
    // The header counts the two stacks that are written, while the reader's list has three, one
    // for each terminal. The third has label 0 because it takes the default.
    QCOMPARE(decal.stackCount, 2);
    QCOMPARE(decal.stacks.size(), 3);
    QCOMPARE(decal.stacks.at(0).label, 0);
    QCOMPARE(decal.stacks.at(1).label, 2);
    QCOMPARE(decal.stacks.at(1).number, QStringLiteral("A2"));
    QCOMPARE(decal.stacks.at(1).shape, QStringLiteral("S"));
    QCOMPARE(decal.stacks.at(2).label, 0);
    QCOMPARE(decal.stacks.at(2).shape, QStringLiteral("RF"));
    QCOMPARE(decal.texts.size(), 1);
    QCOMPARE(decal.texts.first().text, QStringLiteral("U1"));
}

// Angles are those in the decal, where y points up. A slot at 36 degrees in the y-down axes of the
// IR is therefore expected at 180 - 36 = 144, and one at 72 degrees at 108. Ids with a suffix are
// the changed copies added by initTestCase.
void TestExporterPadsFootprint::slotAxes_data()
{
    QTest::addColumn<QString>("part");
    QTest::addColumn<QString>("pad");
    QTest::addColumn<double>("orientation"); // of the slot in the decal
    // The real jack: pad 2 is tall with its slot along y, pad 3 turned by 90 degrees.
    QTest::newRow("C2961147 pad 1") << "C2961147"
                                    << "1" << 90.0;
    QTest::newRow("C2961147 pad 2") << "C2961147"
                                    << "2" << 90.0;
    QTest::newRow("C2961147 pad 3") << "C2961147"
                                    << "3" << 0.0;
    QTest::newRow("C309274 pad 2") << "C309274"
                                   << "2" << 0.0;
    QTest::newRow("round pad, points along y") << "C2961147-round-y"
                                               << "2" << 90.0;
    QTest::newRow("wide pad, points along y") << "C2961147-wide-y"
                                              << "2" << 90.0;
    QTest::newRow("tall pad at 36 degrees") << "C2961147-slot36"
                                            << "2" << 144.0;
    QTest::newRow("round pad at 72 degrees") << "C2961147-slot72"
                                             << "2" << 108.0;
}

// Checks slot directions against angles written down by hand, so that an error shared by the
// exporter and the KiCad reference cannot hide.
void TestExporterPadsFootprint::slotAxes()
{
    QFETCH(QString, part);
    QFETCH(QString, pad);
    QFETCH(double, orientation);
    // Searches by id, so the rows do not depend on how many fixtures come before the copies.
    const auto found = std::find_if(m_parts.cbegin(), m_parts.cend(),
                                    [&part](const Test::FixturePart &p) { return p.id == part; });
    QVERIFY(found != m_parts.cend());
    QStringList messages;
    const QString text = ExporterPadsFootprint::buildDecal(
        found->footprint, ExporterPadsFootprint::sanitizeName(found->footprint.name),
        QDateTime(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC), messages);
    QVERIFY2(!text.isNull(), qPrintable(messages.join('\n')));
    Test::PadsDecal decal;
    QString error;
    QVERIFY2(Test::readPadsDecal(text, decal, &error), qPrintable(error));
    for (const Test::PadsStack &stack : std::as_const(decal.stacks)) {
        if (stack.number != pad)
            continue;
        // Without a slot the orientation would mean nothing, so its length is checked first.
        QVERIFY(stack.slotLength > 0.0);
        // Compared as axes: a slot written at 270 degrees is as right as one at 90.
        QVERIFY2(axisDifference(stack.slotOrientation, orientation) < 0.01,
                 qPrintable(QString::number(stack.slotOrientation)));
        // The first stack with the pad's number decides. The failure below is reached only when no
        // stack has it.
        return;
    }
    QFAIL("no such pad");
}

// Starts from a footprint with one plain pad. Some rows go on changing the same copy and replace
// just the pad's number or shape; the others begin again from base.
void TestExporterPadsFootprint::refusals_data()
{
    QTest::addColumn<FootprintIr>("footprint");
    QTest::addColumn<QString>("message");
    FootprintIr base;
    base.name = "R0603";
    IrPad pad;
    pad.number = "1";
    pad.size = QSizeF(1.0, 0.8);
    base.pads = {pad};

    FootprintIr f = base;
    f.pads[0].number = "1 2";
    QTest::newRow("blank in number") << f << "PADS: 焊盘编号不能包含空白或引号：1 2";
    f.pads[0].number = "A\"";
    QTest::newRow("quote in number") << f << "PADS: 焊盘编号不能包含空白或引号：A\"";
    // An empty number counts as not being ASCII text, and since the message ends with the number,
    // nothing follows the colon.
    f.pads[0].number = "";
    QTest::newRow("via") << f << "PADS: 焊盘编号必须为非空 ASCII 文本：";
    f.pads[0].number = "脚";
    QTest::newRow("non-ASCII number") << f << "PADS: 焊盘编号必须为非空 ASCII 文本：脚";
    f = base;
    // Infinity is caught before anything is written, and the message names the value by its place
    // in the footprint, pads[0].width.
    f.pads[0].size = QSizeF(qInf(), 1.0);
    QTest::newRow("size") << f
                          << "PADS: 封装 R0603 的数值 pads[0].width 不是有限数，已拒绝写入该封装";
    f = base;
    f.pads[0].shape = IrPadShape::RoundRect;
    QTest::newRow("roundrect") << f << "PADS: 焊盘 1 的形状无法由当前 ASCII Pad Stack 语义无损表达";
    // A number converted to the enum and expected to match no known shape. The writer has to
    // report it and not fall back to some default pad.
    f.pads[0].shape = static_cast<IrPadShape>(7);
    QTest::newRow("unknown") << f << "PADS: 焊盘 1 使用未知形状";
    f = base;
    f.texts.append(IrText{});
    f.texts.last().text = "é";
    QTest::newRow("text") << f << "PADS: 文本包含非 ASCII 字符，当前 Decal 文本编码未定义：é";
    f = base;
    f.arcs.append(IrArc{});
    QTest::newRow("arc") << f << "PADS: 封装 R0603 包含圆弧，当前 Decal 导出尚未实现圆弧图元";
    f = base;
    f.holes.append(IrHole{});
    QTest::newRow("hole") << f
                          << "PADS: 封装 R0603 包含独立安装孔，当前 Decal 导出无法保持其机械孔语义";
}

void TestExporterPadsFootprint::refusals()
{
    QFETCH(FootprintIr, footprint);
    QFETCH(QString, message);
    const QString folder = m_dir.filePath("refused_PADS");
    ExporterPadsFootprint exporter;
    QVERIFY(!exporter.exportFootprintLibrary({footprint}, "L", folder, false, false, {}, {}, false,
                                             {}));
    // Compares the last message, since notes may come before the refusal.
    QCOMPARE(exporter.diagnostics().last(), message);
    // Looks for files and not for the folder itself: an empty folder is accepted, and a folder
    // that does not exist also gives an empty list.
    QVERIFY(QDir(folder).entryList(QDir::Files).isEmpty());
}

// The cleaned name becomes the file name of the decal, so two footprints whose names clean to the
// same text would overwrite each other. "R 0603" and "R_0603" both give R_0603 and are refused
// together.
void TestExporterPadsFootprint::libraryNames()
{
    auto exporter = createFootprintExporter(TargetFormat::Pads);
    QVERIFY(dynamic_cast<ExporterPadsFootprint *>(exporter.get()));
    QCOMPARE(exporter->fileExtension(), QStringLiteral("_PADS"));
    QVERIFY(exporter->isDirectoryOutput());
    FootprintIr a;
    a.name = "R 0603";
    FootprintIr b;
    b.name = "R_0603";
    const QString folder = m_dir.filePath("names_PADS");
    QVERIFY(!exporter->exportFootprintLibrary({}, "L", folder, false, false, {}, {}, false, {}));
    QCOMPARE(exporter->diagnostics(), QStringList{"PADS: 没有可导出的封装"});
    // An empty list is refused before the output folder is created.
    QVERIFY(!QFile::exists(folder));
    QVERIFY(
        !exporter->exportFootprintLibrary({a, b}, "L", folder, false, false, {}, {}, false, {}));
    QCOMPARE(exporter->diagnostics(), QStringList{"PADS: 封装名称清洗后冲突或为空：R_0603"});
    // Names are cut to 40 characters. Each character outside ASCII becomes an underscore of its
    // own, so two of them leave two.
    QCOMPARE(ExporterPadsFootprint::sanitizeName(QString(50, 'x')).size(), 40);
    QCOMPARE(ExporterPadsFootprint::sanitizeName("电阻"), QStringLiteral("__"));
    FootprintIr empty;
    QVERIFY(!exporter->exportFootprint(empty, m_dir.filePath("e.d"), {}));
    QCOMPARE(exporter->diagnostics(), QStringList{"PADS: 封装名称清洗后为空"});
    // A 3D model does not stop the export. The call succeeds and still leaves a message, so
    // diagnostics that are not empty do not mean failure.
    a.models.append(Model3DIr{});
    QVERIFY(exporter->exportFootprint(a, m_dir.filePath("a.d"), {}));
    QCOMPARE(exporter->diagnostics(),
             QStringList{"PADS: PCB Decal 不包含三维模型关联，将由独立三维阶段输出 1 个模型"});
}

// Covers three stages that can fail: writing the data, creating the folder and opening the file.
// The messages contain the path and the system's reason, and the whole list is compared, so a
// message left from the previous call would fail the test.
void TestExporterPadsFootprint::writeFailures()
{
    FootprintIr f;
    f.name = "F";
    ExporterPadsFootprint exporter;
    // On Linux this device can be opened but takes no data, so the error shows up only while
    // writing or closing.
    if (QFile::exists("/dev/full")) {
        QVERIFY(!exporter.exportFootprint(f, "/dev/full", {}));
        QCOMPARE(exporter.diagnostics(),
                 QStringList{"PADS: 写入文件时发生 I/O 错误 /dev/full (No space left on device)"});
    }
    // An ordinary file stands where a parent folder is needed, so the folder cannot be created.
    const QString file = m_dir.filePath("a-file");
    QVERIFY(Test::writeFile(file, "x"));
    QVERIFY(
        !exporter.exportFootprintLibrary({f}, "L", file + "/sub", false, false, {}, {}, false, {}));
    QCOMPARE(exporter.diagnostics(),
             QStringList{"PADS: 无法创建输出目录 " + file + "/sub (Not a directory)"});
    const QString folder = m_dir.filePath("blocked_PADS");
    // A directory with the decal's own file name lets the output folder be used but blocks the
    // opening of F.d.
    QVERIFY(QDir().mkpath(folder + "/F.d"));
    QVERIFY(!exporter.exportFootprintLibrary({f}, "L", folder, false, false, {}, {}, false, {}));
    QCOMPARE(exporter.diagnostics(),
             QStringList{"PADS: 无法写入文件 " + folder + "/F.d (Is a directory)"});
}

// The moc output is included at the end because the Q_OBJECT class is declared in this source file
// and not in a header.
CORVANE_TEST_GUILESS_MAIN(TestExporterPadsFootprint)
#include "tst_ExporterPadsFootprint.moc"
