/*
 * Drives ExporterPcadFootprint with Qt Test on two kinds of input: the saved fixture parts and
 * small FootprintIr values built by hand. The library text comes either straight from the static
 * buildPatternLibrary or through an export to a file in a shared temporary directory. It is then
 * parsed into SexprNode trees or searched for exact strings. initTestCase has to fill m_parts
 * first, because the rows of everyFixture are indexes into that list and the KiCad import loops
 * over it. Refusals and notes are judged by the exporter's diagnostics, compared as whole texts
 * or, for the fixtures, against knownRefusals.
 */
#include "export/ascii/ExporterPcadFootprint.h"
#include "export/core/ExporterFactory.h"
#include "support/AsciiExportFixtures.h"
#include "support/AsciiGolden.h"
#include "support/PcadBoardReader.h"
#include "support/SexprReader.h"
#include "support/TestFiles.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cmath>

using namespace Corvane;
using Corvane::Test::SexprNode;

// Makes the type known to Qt's meta-type system, through which refusals_data hands whole
// footprints to refusals as a table column. The macro specialises a template of the global
// namespace, so it has to stand outside the anonymous one below.
Q_DECLARE_METATYPE(Corvane::FootprintIr)

// The P-CAD pattern library: every saved answer is written (or refused with the message the
// table below names), read back by a strict reader of our own, compared pad by pad with our
// KiCad footprint of the same part, and loaded by KiCad's own P-CAD importer.

namespace {

// A cut value can be off by almost a whole step, as when 1.239 becomes 1.23. The bound therefore
// lies just above 0.01 and leaves 0.0001 for the rounding of doubles.
constexpr double kTolerance = 0.0101; // KiCad writes centimillimetres, cut

// Why the writer may refuse a footprint ("%1" stands for a pad or footprint name): custom pad
// shapes, mounting holes and slots have no sound form in a pad style. Every other footprint
// is written.
const QStringList &knownRefusals()
{
    // These patterns have to follow the writer's wording. If a message changes there, a fixture
    // refused with it fails in everyFixture until the pattern here changes too.
    static const QStringList reasons{
        QStringLiteral("P-CAD: 焊盘 %1 的异形几何当前无法无损写入 Pad Style"),
        QStringLiteral("P-CAD: 封装 %1 含独立安装孔，当前 Pattern 输出无法表达无编号机械孔"),
        QStringLiteral("P-CAD: 焊盘 %1 的槽孔当前没有可靠的 ASCII Pad Style 映射"),
    };
    return reasons;
}

// The parser's error goes to the log, not to the caller. Callers get whatever nodes were filled in
// and must check them, as everyFixture does with isEmpty().
QList<SexprNode> parse(const QString &text)
{
    QList<SexprNode> nodes;
    QString error;
    if (!Test::parseSexpr(text, nodes, &error))
        qWarning() << error;
    return nodes;
}

// Looks at the given nodes alone, not at their children, and returns the first list with that
// head, or nullptr if there is none. The pointer leads into the caller's list, so that list must
// outlive it; a temporary passed in would leave it dangling.
const SexprNode *findList(const QList<SexprNode> &nodes, const QString &head)
{
    for (const SexprNode &node : nodes) {
        if (node.isList() && node.head() == head)
            return &node;
    }
    return nullptr;
}

} // namespace

// Qt Test runs the private slots as tests. A slot whose name ends in _data is not a test itself:
// it fills the table of rows for the slot of the same name without the ending. The tests share one
// directory, so each must keep to a file name of its own.
class TestExporterPcadFootprint : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void everyFixture_data();
    void everyFixture();
    void goldenTexts_data();
    void goldenTexts();
    void kicadImportsThePatterns();
    void refusals_data();
    void refusals();
    void nameCollisions();
    void padStylesAreShared();
    void leavesOutUnmappedGraphicsWithANote();
    void arcsAndViasAreWritten();
    void writeFailures();
    void factoryAndSingleFootprint();

private:
    // Deleted with everything in it when the test object goes away, so the tests need not clean up
    // after themselves.
    QTemporaryDir m_dir;
    // Filled once by initTestCase and only read afterwards. Reordering it between
    // everyFixture_data and everyFixture would make the row indexes point at other parts.
    QList<Test::FixturePart> m_parts;
};

// Qt Test runs this slot before the others, and a failure here keeps the test functions from
// running.
void TestExporterPcadFootprint::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_parts = Test::startFixtureTest();
    // Without this lower bound, a missing fixture folder would leave the table of everyFixture
    // empty and the import test with little more than its hand-made via.
    QVERIFY2(m_parts.size() >= 10, "the components answers of the fixtures are missing");
}

void TestExporterPcadFootprint::everyFixture_data()
{
    Test::addFixtureRows(m_parts);
}

// Each row ends in one of two ways. A refused part must give a known reason and leave no file
// behind. A written part is read back, its pads are lined up by index with the reference pads, and
// each pad is followed through its style name to the shape and hole it uses.
void TestExporterPcadFootprint::everyFixture()
{
    QFETCH(int, index);
    const Test::FixturePart &part = m_parts.at(index);
    const QString path = m_dir.filePath(part.id + ".lia");
    ExporterPcadFootprint exporter;
    const bool written = exporter.exportFootprintLibrary(
        {part.footprint}, part.id, path, false, false, QString(), QString(), false, QString());
    if (!written) {
        const QStringList messages = exporter.diagnostics();
        // The refusal is expected as the last message, so notes may come before it. value() is
        // used because it gives an empty string for index -1 when there are no messages, where
        // at() would assert.
        QVERIFY2(Test::isKnownRefusal(messages.value(messages.size() - 1), knownRefusals()),
                 qPrintable(messages.join('\n')));
        QVERIFY(!QFile::exists(path));
        return;
    }
    const QByteArray bytes = Test::readFile(path);
    // Plain char may be signed. A byte such as 0xE7 would then be negative and pass the comparison
    // with 0x80, hence the cast.
    for (const char c : bytes)
        QVERIFY2(static_cast<unsigned char>(c) < 0x80, "the pattern library must be ASCII");

    const QList<SexprNode> nodes = parse(QString::fromUtf8(bytes));
    QVERIFY2(!nodes.isEmpty(), "parentheses or strings do not balance");
    // The file opens with a bare word, not a list, so the format's mark is the first node itself
    // and the lists searched for below come after it.
    QCOMPARE(nodes.at(0).kind, SexprNode::Kind::Atom);
    QCOMPARE(nodes.at(0).value, QStringLiteral("ACCEL_ASCII"));
    QVERIFY(findList(nodes, "asciiHeader"));
    // Index 0 of a list is its head, so text(1) and number(1) read the first value after it. The
    // unit matters because the numbers below are compared with millimetres without any conversion.
    QCOMPARE(findList(nodes, "asciiHeader")->child("fileUnits")->text(1), QStringLiteral("MM"));
    const SexprNode *library = findList(nodes, "library");
    QVERIFY(library);

    // Pads name their style instead of carrying a shape, so the definitions are indexed by name
    // first. For vias just the names are kept, since no more than the reference is checked.
    QHash<QString, const SexprNode *> styles;
    for (const SexprNode *style : library->lists("padStyleDef"))
        styles.insert(style->text(1), style);
    QSet<QString> viaStyles;
    for (const SexprNode *style : library->lists("viaStyleDef"))
        viaStyles.insert(style->text(1));
    const QList<const SexprNode *> patterns = library->lists("patternDef");
    QCOMPARE(patterns.size(), 1);
    const SexprNode *multiLayer = patterns.first()->child("multiLayer");
    QVERIFY(multiLayer);

    // Every pad of the footprint once, in order, where our KiCad footprint has it, y flipped.
    const QList<Test::ReferencePad> reference = Test::kicadReferencePads(part.footprint);
    // Walks the children directly because pads and vias are mixed here, and fetching them by head
    // would lose their common order. Atoms, such as the list's own head, are skipped.
    QList<const SexprNode *> written_;
    for (const SexprNode &child : multiLayer->children) {
        if (child.isList())
            written_.append(&child);
    }
    QCOMPARE(written_.size(), part.footprint.pads.size());
    // The reference also counts the mounting holes. Index i therefore fits both lists as long as
    // the pads come first in the reference.
    QCOMPARE(reference.size(), part.footprint.pads.size() + part.footprint.holes.size());
    for (qsizetype i = 0; i < written_.size(); ++i) {
        const SexprNode *pad = written_.at(i);
        const Test::ReferencePad &expected = reference.at(i);
        const QPointF at(pad->child("pt")->number(1), pad->child("pt")->number(2));
        // Adding the two y values tests the flip: a pad at y = 1.5 in KiCad must stand at -1.5
        // here, and the sum is then 0.
        QVERIFY2(std::abs(at.x() - expected.x) <= kTolerance &&
                     std::abs(at.y() + expected.y) <= kTolerance,
                 qPrintable(QStringLiteral("pad %1 at %2 %3, KiCad %4 %5")
                                .arg(expected.number)
                                .arg(at.x())
                                .arg(at.y())
                                .arg(expected.x)
                                .arg(expected.y)));
        // A pad without number may come out as a via, which carries no number, and its style is
        // looked up among the via styles. The pad checks below do not apply to it.
        if (pad->head() == QLatin1String("via")) {
            QVERIFY(viaStyles.contains(pad->child("viaStyleRef")->text(1)));
            QVERIFY(part.footprint.pads.at(i).number.isEmpty());
            continue;
        }
        QCOMPARE(pad->child("padNum")->text(1), part.footprint.pads.at(i).number);
        const QString styleName = pad->child("padStyleRef")->text(1);
        QVERIFY2(styles.contains(styleName), qPrintable(styleName));
        const SexprNode *style = styles.value(styleName);
        double angle = pad->child("rotation")->number(1);
        // Brings the KiCad angle into the range from 0 up to 360 before comparing: -90 becomes
        // 270, and 360 becomes 0.
        double expectedAngle = std::fmod(expected.angle + 360.0, 360.0);
        QVERIFY2(
            std::abs(angle - expectedAngle) < 0.01,
            qPrintable(
                QStringLiteral("%1: %2 %3").arg(expected.number).arg(angle).arg(expectedAngle)));
        // child() yields one shape, so for a style with two of them the size of just that one is
        // compared.
        const SexprNode *shape = style->child("padShape");
        QVERIFY(shape);
        QVERIFY(std::abs(shape->child("shapeWidth")->number(1) - expected.width) <= kTolerance);
        QVERIFY(std::abs(shape->child("shapeHeight")->number(1) - expected.height) <= kTolerance);
        QVERIFY(std::abs(style->child("holeDiam")->number(1) - expected.drill) <= 2 * kTolerance);
        // A through-hole pad needs two shape entries in its style, any other pad exactly one.
        QCOMPARE(style->lists("padShape").size(),
                 part.footprint.pads.at(i).kind == IrPadKind::ThroughHole ? 2 : 1);
    }
}

void TestExporterPcadFootprint::goldenTexts_data()
{
    // The row is named after the package, while the value is the fixture id, which also names the
    // golden file: C8545 is compared with pcad/C8545.lia.
    QTest::addColumn<QString>("id");
    QTest::newRow("SOT-23") << "C8545";
    QTest::newRow("DIP-8") << "C46749";
}

// Works on the text in memory and loads its part by id, so it depends neither on the file writing
// nor on the order of m_parts.
void TestExporterPcadFootprint::goldenTexts()
{
    QFETCH(QString, id);
    const Test::FixturePart part = Test::loadFixturePart(id);
    QVERIFY(!part.id.isEmpty());
    QStringList messages;
    const QString text =
        ExporterPcadFootprint::buildPatternLibrary({part.footprint}, "Corvane", messages);
    // A refusal is reported as a null string, which is why isNull() is asked and not isEmpty().
    // The messages then tell the reason.
    QVERIFY2(!text.isNull(), qPrintable(messages.join('\n')));
    const QString difference = Test::compareWithGolden("pcad/" + id + ".lia", text);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

// Gathers the writable parts into one library, so that KiCad's importer has to cope with many
// patterns and shared styles at once. The lists footprints, references and names run in parallel:
// index i must mean the same footprint in each, and the import shows it as U1 for i = 0, U2 for i
// = 1 and so on.
void TestExporterPcadFootprint::kicadImportsThePatterns()
{
    CORVANE_REQUIRE_PCBNEW();
    QList<FootprintIr> footprints;
    QList<QList<Test::ReferencePad>> references;
    QStringList names;
    for (const Test::FixturePart &part : std::as_const(m_parts)) {
        QStringList refusal;
        // Each part is tried on its own first. A refused one is left out of both lists, which
        // keeps their indexes in step.
        if (ExporterPcadFootprint::buildPatternLibrary({part.footprint}, "Corvane", refusal)
                .isNull())
            continue; // refused for its own reason (everyFixture checks which)
        footprints.append(part.footprint);
        references.append(Test::kicadReferencePads(part.footprint));
    }
    // A via (a pad without number) comes back as an unnumbered plated hole.
    FootprintIr withVia;
    // The pad is turned by 90° and is not square, so a lost rotation would show. The via sits off
    // the pad's centre in x and y, so a swapped or mirrored axis would show as well.
    withVia.name = "VIA";
    IrPad pad;
    pad.number = "1";
    pad.size = QSizeF(2.0, 1.0);
    pad.rotation = 90.0;
    IrPad via;
    via.kind = IrPadKind::ThroughHole;
    via.layer = IrLayer::MultiLayer;
    via.shape = IrPadShape::Ellipse;
    via.size = QSizeF(0.6, 0.6);
    via.holeDiameter = 0.3;
    via.x = 1.0;
    via.y = 0.5;
    withVia.pads = {pad, via};
    footprints.append(withVia);
    references.append(Test::kicadReferencePads(withVia));
    QStringList messages;
    const QString library =
        ExporterPcadFootprint::buildPatternLibrary(footprints, "Corvane", messages);
    QVERIFY2(!library.isNull(), qPrintable(messages.join('\n')));
    const QList<SexprNode> nodes = parse(library);
    // The names are read from the library instead of the footprints because the writer may clean
    // them, and the reader has to ask for the patterns as they are written.
    for (const SexprNode *pattern : findList(nodes, "library")->lists("patternDef"))
        names.append(pattern->text(1));
    Test::PcadBoardReader reader;
    QVERIFY2(reader.read(library, names, m_dir.filePath("board.pcb")), qPrintable(reader.error()));
    const QHash<QString, QStringList> &imported = reader.pads();
    QCOMPARE(imported.size(), footprints.size());
    for (qsizetype i = 0; i < footprints.size(); ++i) {
        // KiCad names the pads after their style, so the pads compare as a multiset.
        QStringList expected;
        // Six fields separated by blanks: x, y, angle, width, height and drill. The comparison
        // below goes by these positions, with 2 for the angle and 5 for the drill. Here y is not
        // flipped, since both sides are in KiCad's coordinates again.
        for (const Test::ReferencePad &pad : references.at(i)) {
            expected.append(QStringLiteral("%1 %2 %3 %4 %5 %6")
                                .arg(pad.x, 0, 'f', 3)
                                .arg(pad.y, 0, 'f', 3)
                                .arg(std::fmod(pad.angle + 360.0, 360.0), 0, 'f', 1)
                                .arg(pad.width, 0, 'f', 3)
                                .arg(pad.height, 0, 'f', 3)
                                .arg(pad.drill, 0, 'f', 3));
        }
        QStringList actual = imported.value(QStringLiteral("U%1").arg(i + 1));
        QCOMPARE(actual.size(), expected.size());
        // Compare with the centimillimetre KiCad writes, by nearest match.
        for (const QString &want : std::as_const(expected)) {
            const QStringList w = want.split(' ');
            // Takes the first imported pad that agrees in all six fields within the tolerance.
            const auto match = std::find_if(actual.begin(), actual.end(), [&w](const QString &got) {
                const QStringList g = got.split(' ');
                for (int k = 0; k < 6; ++k) {
                    double a = w.at(k).toDouble();
                    double b = g.at(k).toDouble();
                    if (k == 2) {
                        // For example 270 and 90 both become 90.
                        a = std::fmod(a, 180.0); // a pad turned by half a turn is the same
                        b = std::fmod(b, 180.0);
                    }
                    // KiCad cuts the drill radius to the centimillimetre, then doubles it.
                    if (std::abs(a - b) > (k == 5 ? 0.021 : 0.011))
                        return false;
                }
                return true;
            });
            QVERIFY2(match != actual.end(),
                     qPrintable(QStringLiteral("%1: pad %2 not among\n%3")
                                    .arg(names.at(i), want, actual.join('\n'))));
            // Taking the matched pad out keeps it from answering for a second one. Since both
            // lists have the same length, this makes the match one to one, and two equal pads need
            // two imported ones.
            actual.erase(match);
        }
    }
}

// The base footprint has one plain numbered pad. Each row starts from a fresh copy and spoils it
// in one respect, so that the expected message can have just that cause. A row that kept the
// change of the row before could be refused for the wrong reason.
void TestExporterPcadFootprint::refusals_data()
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
    f.name = "电阻";
    QTest::newRow("non-ASCII name") << f << "P-CAD: 封装名称必须是 ASCII，无法安全编码：电阻";
    f = base;
    f.holes.append(IrHole{0.0, 0.0, 0.5, false});
    QTest::newRow("mounting hole")
        << f << "P-CAD: 封装 R0603 含独立安装孔，当前 Pattern 输出无法表达无编号机械孔";
    f = base;
    // The number is required here because the pad is surface-mounted. A through-hole pad without
    // one is written as a via, see arcsAndViasAreWritten.
    f.pads[0].number.clear();
    QTest::newRow("empty SMD pad number") << f << "P-CAD: 焊盘编号必须为非空 ASCII 文本：";
    f = base;
    // The message names the field with its index, so the check has to report where the bad number
    // stands and not just that there is one.
    f.pads[0].x = qQNaN();
    QTest::newRow("NaN") << f << "P-CAD: 封装 R0603 的数值 pads[0].x 不是有限数，已拒绝写入该封装";
    f = base;
    f.pads[0].kind = IrPadKind::ThroughHole;
    f.pads[0].holeDiameter = 0.5;
    // A hole length of 1.0 with a diameter of 0.5 makes the hole oblong.
    f.pads[0].holeLength = 1.0;
    QTest::newRow("slot") << f << "P-CAD: 焊盘 1 的槽孔当前没有可靠的 ASCII Pad Style 映射";
    f = base;
    f.pads[0].layer = IrLayer::InnerCopper1;
    QTest::newRow("inner SMD") << f << "P-CAD: SMD 焊盘 1 使用无法映射的铜层";
    f = base;
    f.pads[0].shape = IrPadShape::Trapezoid;
    QTest::newRow("trapezoid") << f << "P-CAD: 焊盘 1 的异形几何当前无法无损写入 Pad Style";
    f = base;
    // The cast brings in a number that the writer does not know as a shape, which must end in a
    // refusal and not in some default shape.
    f.pads[0].shape = static_cast<IrPadShape>(9);
    QTest::newRow("unknown shape") << f << "P-CAD: 焊盘 1 使用未知形状";
    f = base;
    f.texts.append(IrText{});
    f.texts.last().text = "µ";
    QTest::newRow("text") << f << "P-CAD: 文本必须是 ASCII，无法安全编码：µ";
    f = base;
    // Copper on a layer without a counterpart refuses the whole footprint. Other graphics on such
    // layers are dropped with a note, see leavesOutUnmappedGraphicsWithANote.
    f.tracks.append(IrTrack{{QPointF(0, 0), QPointF(1, 0)}, 0.1, IrLayer::InnerCopper2, {}, false});
    QTest::newRow("inner copper track") << f << "P-CAD: 图元使用无法映射的 IR 图层";
    f = base;
    f.name = "///";
    f.name.clear();
    QTest::newRow("empty name") << f << "P-CAD: 封装名称清洗后为空";
}

void TestExporterPcadFootprint::refusals()
{
    QFETCH(FootprintIr, footprint);
    QFETCH(QString, message);
    const QString path = m_dir.filePath("refused.lia");
    // The rows share this path. Removing the file first makes the last check prove that this call
    // did not create one.
    QFile::remove(path);
    ExporterPcadFootprint exporter;
    QVERIFY(
        !exporter.exportFootprintLibrary({footprint}, "L", path, false, false, {}, {}, false, {}));
    QCOMPARE(exporter.diagnostics().last(), message);
    QVERIFY(!QFile::exists(path)); // refused before the file is opened
}

// Cleaning turns the slash into an underscore, so "R/0603" and "R_0603" end up as the same pattern
// name. "r_0603" differs in case and may stand beside them; the symbol writer is stricter and
// ignores case.
void TestExporterPcadFootprint::nameCollisions()
{
    FootprintIr a;
    a.name = "R/0603";
    FootprintIr b;
    b.name = "R_0603";
    FootprintIr c;
    c.name = "r_0603";
    ExporterPcadFootprint exporter;
    const QString path = m_dir.filePath("names.lia");
    QVERIFY(exporter.exportFootprintLibrary({a, c}, "L", path, false, false, {}, {}, false, {}));
    QVERIFY(!exporter.exportFootprintLibrary({a, b}, "L", path, false, false, {}, {}, false, {}));
    // One exporter serves the calls in a row, and the list holds just the newest message: each
    // export starts its diagnostics afresh.
    QCOMPARE(exporter.diagnostics(), QStringList{"P-CAD: 封装名称清洗后冲突：R_0603"});
    QVERIFY(!exporter.exportFootprintLibrary({}, "L", path, false, false, {}, {}, false, {}));
    QCOMPARE(exporter.diagnostics(), QStringList{"P-CAD: 没有可导出的封装"});
}

// Six pads in two patterns need no more than two styles. Pads 1 and 2 differ in place and
// rotation, which are written with the pad, so they share a style. Pad 3 lies on the bottom and
// needs its own. The copy g adds none.
void TestExporterPcadFootprint::padStylesAreShared()
{
    FootprintIr f;
    f.name = "TWO";
    IrPad pad;
    pad.number = "1";
    pad.size = QSizeF(1.0, 0.5);
    IrPad turned = pad;
    turned.number = "2";
    turned.rotation = 90.0;
    turned.x = 2.0;
    IrPad bottom = pad;
    bottom.number = "3";
    bottom.layer = IrLayer::BottomCopper;
    f.pads = {pad, turned, bottom};
    FootprintIr g = f;
    g.name = "THREE";
    QStringList messages;
    // The library name is left empty on purpose: the header must then fall back to "Corvane".
    const QString text = ExporterPcadFootprint::buildPatternLibrary({f, g}, QString(), messages);
    QVERIFY(text.startsWith("ACCEL_ASCII \"Corvane\"\n"));
    const QList<SexprNode> nodes = parse(text);
    const SexprNode *library = findList(nodes, "library");
    QVERIFY(library);
    const QList<const SexprNode *> styles = library->lists("padStyleDef");
    QCOMPARE(styles.size(), 2);
    QCOMPARE(styles.at(0)->text(1), QStringLiteral("CV_1"));
    QCOMPARE(styles.at(1)->child("padShape")->child("layerNumRef")->text(1), QStringLiteral("2"));
    // Pad 2 stands at x = 2.0 in the input and at 1.0 in the text, because the origin is moved to
    // the middle, here halfway between the pads at 0 and 2.
    QVERIFY(text.contains("(pad (padNum \"2\") (padStyleRef \"CV_1\") (pt 1.000000 0.000000) "
                          "(rotation 90.000))"));
}

void TestExporterPcadFootprint::leavesOutUnmappedGraphicsWithANote()
{
    FootprintIr f;
    f.name = "NOTE";
    IrPad pad;
    pad.number = "1";
    pad.size = QSizeF(1.0, 1.0);
    f.pads = {pad};
    // One graphic on the keep-out layer, two on an unknown layer and one on the top silkscreen.
    // The first two kinds must each give a single note with a count, and just the last circle may
    // reach the file.
    f.solidRegions.append(IrSolidRegion{
        {QPointF(0, 0), QPointF(1, 0), QPointF(1, 1)}, IrLayer::KeepOut, true, false});
    f.circles.append(IrCircle{0.0, 0.0, 0.2, 0.1, IrLayer::Unknown, false});
    f.circles.append(IrCircle{0.0, 0.0, 0.3, 0.1, IrLayer::Unknown, false});
    f.circles.append(IrCircle{0.0, 0.0, 0.3, 0.1, IrLayer::TopSilk, false});
    ExporterPcadFootprint exporter;
    const QString path = m_dir.filePath("note.lia");
    // Leaving out such graphics is no failure: the export succeeds, and the notes tell what is
    // missing.
    QVERIFY(exporter.exportFootprintLibrary({f}, "L", path, false, false, {}, {}, false, {}));
    QCOMPARE(exporter.diagnostics(),
             QStringList({"P-CAD: 封装 NOTE 中 IR 图层 17 上的 1 个非铜图元没有对应的 P-CAD "
                          "图层，已略去",
                          "P-CAD: 封装 NOTE 中 IR 图层 24 上的 2 个非铜图元没有对应的 P-CAD "
                          "图层，已略去"}));
    const QString text = QString::fromUtf8(Test::readFile(path));
    QCOMPARE(text.count("(layerContents"), 1);
    // The circle's centre 0, 0 is written as -0.25, 0.25. This fits an origin in the middle of the
    // box around pad and region: both axes run from -0.5 to 1, so the middle is 0.25, and y
    // changes its sign after the shift.
    QVERIFY(text.contains("(layerContents (layerNumRef 6)\n        (circle (pt -0.250000 0.250000) "
                          "(radius 0.300000)"));
}

void TestExporterPcadFootprint::arcsAndViasAreWritten()
{
    FootprintIr f;
    f.name = "ARC";
    IrPad pad;
    pad.number = "1";
    pad.size = QSizeF(2.0, 2.0);
    IrPad via;
    via.kind = IrPadKind::ThroughHole;
    via.layer = IrLayer::MultiLayer;
    via.shape = IrPadShape::Ellipse;
    via.size = QSizeF(0.6, 0.6);
    via.holeDiameter = 0.3;
    via.y = 0.5;
    f.pads = {pad, via};
    // A quarter from 0° to 90° on the y-down board: from +x to +y down, that is from 270° to
    // 360° with y up.
    f.arcs.append(IrArc{0.0, 0.0, 1.0, 0.0, 90.0, 0.2, IrLayer::TopSilk, {}, false});
    // The same quarter with start and end exchanged. It has to give the same text, which is why
    // the arc is expected twice.
    f.arcs.append(IrArc{0.0, 0.0, 1.0, 90.0, 0.0, 0.2, IrLayer::TopSilk, {}, false});
    QStringList messages;
    const QString text = ExporterPcadFootprint::buildPatternLibrary({f}, "L", messages);
    QVERIFY2(!text.isNull(), qPrintable(messages.join('\n')));
    // Flipping y turns an angle a into 360 - a, so 0° becomes 360° and 90° becomes 270°. The arc
    // thus starts at 270° and sweeps 90°.
    QCOMPARE(text.count("(arc (pt 0.000000 0.000000) (radius 1.000000) (startAngle 270.000) "
                        "(sweepAngle 90.000) (width 0.200000))"),
             2);
    // Via styles have their own series of names, apart from the CV_1 of the pad styles.
    QVERIFY(text.contains("(via (viaStyleRef \"CV_V1\") (pt 0.000000 -0.500000))"));
    QVERIFY(text.contains("(viaStyleDef \"CV_V1\"\n      (holeDiam 0.300000)"));
}

void TestExporterPcadFootprint::writeFailures()
{
    FootprintIr f;
    f.name = "F";
    ExporterPcadFootprint exporter;
    // On Linux this device can be opened but fails each write with "no space left", which reaches
    // the error path after opening. Other systems may lack it, hence the test for its existence.
    if (QFile::exists("/dev/full")) {
        QVERIFY(!exporter.exportFootprintLibrary({f}, "L", "/dev/full", false, false, {}, {}, false,
                                                 {}));
        QCOMPARE(
            exporter.diagnostics(),
            QStringList{"P-CAD: 写入文件时发生 I/O 错误：/dev/full (No space left on device)"});
    }
    // A folder at the target path makes the opening itself fail, which has a message of its own.
    const QString folder = m_dir.filePath("a-folder.lia");
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(!exporter.exportFootprintLibrary({f}, "L", folder, false, false, {}, {}, false, {}));
    QCOMPARE(exporter.diagnostics(),
             QStringList{"P-CAD: 无法写入文件：" + folder + " (Is a directory)"});
}

// Goes through the base interface as the application would get it from the factory. The
// dynamic_cast gives null if the factory hands out another exporter.
void TestExporterPcadFootprint::factoryAndSingleFootprint()
{
    auto exporter = createFootprintExporter(TargetFormat::Pcad);
    QVERIFY(dynamic_cast<ExporterPcadFootprint *>(exporter.get()));
    QCOMPARE(exporter->fileExtension(), QStringLiteral(".lia"));
    QVERIFY(!exporter->isDirectoryOutput());
    FootprintIr f;
    // The same name is treated in two ways: the header keeps it and escapes the quotes, while the
    // pattern name gets an underscore for the blank and for each quote, which makes ONE__x_.
    f.name = "ONE \"x\"";
    // The format takes no 3D model, so the model must lead to a note and not to a refusal.
    f.models.append(Model3DIr{});
    const QString path = m_dir.filePath("one.lia");
    QVERIFY(exporter->exportFootprint(f, path, "ignored.step"));
    QCOMPARE(exporter->diagnostics(),
             QStringList{"P-CAD: Pattern ASCII 不包含三维模型关联，将由独立三维阶段输出 1 个模型"});
    const QString text = QString::fromUtf8(Test::readFile(path));
    QVERIFY(text.startsWith("ACCEL_ASCII \"ONE \\\"x\\\"\"\n"));
    QVERIFY(text.contains("(patternDef \"ONE__x_\""));
}

// The class with Q_OBJECT is defined in a .cpp file, so the code moc generates for it has to be
// included here, after the class.
CORVANE_TEST_GUILESS_MAIN(TestExporterPcadFootprint)
#include "tst_ExporterPcadFootprint.moc"
