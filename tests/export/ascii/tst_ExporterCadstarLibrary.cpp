/*
 * Exports LCSC fixture parts and hand-built items with the CADSTAR writer, then splits the written
 * text into blocks and follows the names from PART to COMPONENT, PACKAGE and PAD. Pad and pin
 * geometry is compared with KiCad reference data, and a refused export must give a reason that
 * fits the part. initTestCase fills the part list first, because the fixture rows are only indexes
 * into it. The smaller tests build their input in code and compare exact text, names and messages,
 * while the golden test compares whole texts with saved ones. Files go to one temporary directory
 * shared by the tests.
 */
#include "export/ascii/AsciiText.h"
#include "export/ascii/ExporterCadstarLibrary.h"
#include "export/core/ExporterFactory.h"
#include "support/AsciiExportFixtures.h"
#include "support/AsciiGolden.h"
#include "support/TestFiles.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cmath>

using namespace Corvane;

// Lets QTest::addColumn and QFETCH carry an item through QVariant in the refusals table.
Q_DECLARE_METATYPE(Corvane::LibraryExportItem)

// The CADSTAR library: every saved answer goes through the full-library writer (or is refused
// with the message the table names); a reader of our own resolves every PAD, COMPONENT and
// PACKAGE name, and pads and pins are compared with our KiCad output in the file's y-up frame.

namespace {

// One top-level block as readBlocks finds it. The header line is split into kind and name, and the
// closing END line is dropped, so lines holds just what stands between them, including nested PIN
// ... ENDPIN lines.
struct Block
{
    QString kind; // "PAD", "COMPONENT", "PACKAGE", "PART"
    QString name;
    QStringList lines;
};

QString unquote(const QString &text)
{
    QString out = text.trimmed();
    if (out.startsWith('"') && out.endsWith('"'))
        out = out.mid(1, out.size() - 2);
    return out.replace("\\\"", "\"").replace("\\\\", "\\");
}

// Splits the library into its blocks; false when a block is not closed or a line stands
// outside one.
bool readBlocks(const QString &text, QList<Block> &blocks, QString *error)
{
    // Splitting an empty text still gives one empty line, so first() has an element to read and an
    // empty file fails as missing its units.
    const QStringList lines = text.split('\n');
    if (lines.first() != "UNITS MM") {
        *error = "UNITS MM expected";
        return false;
    }
    // Points into blocks while a block is being filled. Appending may move the list's elements,
    // but a block is appended only while this is null, and the pointer is taken again right after.
    Block *open = nullptr;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QString &line = lines.at(i);
        // A description line is skipped only between blocks; inside one it is kept like other
        // content. Empty lines are dropped everywhere, so the fixed line offsets used by
        // everyFixture count non-empty lines.
        if (line.isEmpty() || (open == nullptr && line.startsWith("PROPERTY DESCRIPTION ")))
            continue;
        if (open == nullptr) {
            // The first word is the kind and the rest of the line is the name, which may therefore
            // contain blanks.
            const QString kind = line.section(' ', 0, 0);
            if (!QStringList{"PAD", "COMPONENT", "PACKAGE", "PART"}.contains(kind)) {
                *error = QStringLiteral("line %1 outside a block: %2").arg(i + 1).arg(line);
                return false;
            }
            blocks.append({kind, unquote(line.section(' ', 1)), {}});
            open = &blocks.last();
        } else if (line == "END" + open->kind) {
            // Only END plus the kind of the open block closes it. In a PACKAGE, ENDPIN is
            // therefore ordinary content and ENDPACKAGE is the end.
            open = nullptr;
        } else {
            open->lines.append(line);
        }
    }
    // The text ran out inside a block, as happens when a file is cut short.
    if (open != nullptr) {
        *error = "block not closed: " + open->name;
        return false;
    }
    return true;
}

// Takes the first "(x y)" pair of a line: "START (0 -2.54)" gives 0 and -2.54. The pattern admits
// e and + because the writer's numbers may have an exponent, such as 1e-05. A line without a pair
// gives (0, 0), since empty captures convert to 0.
QPointF pointIn(const QString &line)
{
    static const QRegularExpression pattern(QStringLiteral("\\(([-0-9.e+]+) ([-0-9.e+]+)\\)"));
    const QRegularExpressionMatch m = pattern.match(line);
    return QPointF(m.captured(1).toDouble(), m.captured(2).toDouble());
}

QString valueOf(const QStringList &lines, const QString &key)
{
    for (const QString &line : lines) {
        if (line.startsWith(key + ' '))
            return line.mid(key.size() + 1);
    }
    return QString();
}

// Turns a fixture part into the exporter's input. The id is also the name under which everyFixture
// looks up the PART block. The 3D model is left at its default.
LibraryExportItem itemOf(const Test::FixturePart &part)
{
    LibraryExportItem item;
    item.lcscId = part.id;
    item.symbol = part.symbol;
    item.footprint = part.footprint;
    return item;
}

// Whether a pad is drawn turned by an angle a PAD block cannot carry: not a multiple of 90
// degrees (a custom outline carries its own turn).
bool turnedOffTheQuarters(const IrPad &pad)
{
    // Compares the number of quarter turns with the nearest whole number: 270 gives 3 and passes,
    // 342 gives 3.8, which is 0.2 away from 4, and counts as turned off. Angles may be negative or
    // above 360.
    const double quarters = pad.rotation / 90.0;
    return pad.shape != IrPadShape::Polygon && std::abs(quarters - std::round(quarters)) > 1e-6;
}

// Why the writer may refuse a part ("%1" stands for any text), each with what the part must
// have for that reason: this grammar has no symbol curves, no footprint arcs or texts with
// their own font, no mounting holes and no pad turned off the quarter turns. Every other part
// is written, and a part refused must have what its reason names.
const QList<Test::KnownRefusal> &knownRefusals()
{
    // Built once and kept for the whole run, because callers receive a reference to it.
    static const QList<Test::KnownRefusal> reasons{
        {QStringLiteral("CADSTAR: 符号包含当前 ASCII writer 尚未表达的曲线图元：%1"),
         [](const Test::FixturePart &part) {
             const SymbolIr &s = part.symbol;
             return !s.arcs.isEmpty() || !s.ellipses.isEmpty() || !s.paths.isEmpty() ||
                    !s.beziers.isEmpty();
         }},
        {QStringLiteral("CADSTAR: FootprintArc 暂不支持直接写入，已拒绝导出"),
         [](const Test::FixturePart &part) { return !part.footprint.arcs.isEmpty(); }},
        {QStringLiteral("CADSTAR: 封装文本暂不支持独立字体属性，已拒绝导出：%1"),
         [](const Test::FixturePart &part) { return !part.footprint.texts.isEmpty(); }},
        {QStringLiteral("CADSTAR: 封装 %1 含独立安装孔，当前 Package 输出无法表达无编号机械孔"),
         [](const Test::FixturePart &part) { return !part.footprint.holes.isEmpty(); }},
        {QStringLiteral("CADSTAR: 焊盘 %1 的槽孔不沿焊盘长边，HOLE SLOT 无法表达其方向"),
         [](const Test::FixturePart &part) {
             // Asks only for a slotted pad, not for its direction, so this condition is wider than
             // the reason it belongs to. The exact cases are in refusals_data.
             return std::any_of(part.footprint.pads.cbegin(), part.footprint.pads.cend(),
                                [](const IrPad &pad) { return pad.holeLength > 0.0; });
         }},
        {QStringLiteral("CADSTAR: 焊盘 %1 的旋转角度 %1 不是 90 度的整数倍，无法写入"),
         [](const Test::FixturePart &part) {
             return std::any_of(part.footprint.pads.cbegin(), part.footprint.pads.cend(),
                                turnedOffTheQuarters);
         }},
    };
    return reasons;
}

} // namespace

// Qt Test runs initTestCase before the data functions, so m_parts is complete when
// everyFixture_data makes its rows. If initTestCase fails, the other tests do not run.
class TestExporterCadstarLibrary : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void everyFixture_data();
    void everyFixture();
    void goldenTexts_data();
    void goldenTexts();
    void padsPerGeometry();
    void quotingAndNumbers();
    void refusals_data();
    void refusals();
    void librariesAndFailures();

private:
    QTemporaryDir m_dir;
    // Test rows refer to these parts by index, so the list must keep its order once initTestCase
    // is done.
    QList<Test::FixturePart> m_parts;
};

void TestExporterCadstarLibrary::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_parts = Test::startFixtureTest();
    // Without this guard, missing fixtures would leave everyFixture with few or no rows and the
    // run could pass having tested almost nothing.
    QVERIFY2(m_parts.size() >= 10, "the components answers of the fixtures are missing");
    // A real answer with its pads turned off the quarter turns, as a resistor network drawn
    // on a circle has them: refused for that, which everyFixture must accept.
    const QStringList turns{"18", "54", "306", "342", "0"};
    // Counts PAD shapes across the calls of the lambda, which therefore captures it by reference.
    // The pads get 18, 54, 306, 342 and 0 degrees in turn, then start again at 18.
    int pad = 0;
    const Test::FixturePart turned = Test::changedFixturePart(
        "C2848306", "C2848306-turned", m_dir.path(), [&](const QString &shape) {
            QStringList fields = shape.split('~');
            if (fields.first() != "PAD")
                return shape;
            // Field 11 of a PAD shape is its rotation; the check of pad 3 below, expecting 342,
            // shows that the change reached the parsed footprint.
            fields[11] = turns.at(pad++ % turns.size());
            return fields.join('~');
        });
    QVERIFY(!turned.id.isEmpty());
    QCOMPARE(turned.footprint.pads.at(3).rotation, 342.0);
    ExporterCadstarLibrary probe;
    QVERIFY(!probe.exportFullLibrary({itemOf(turned)}, turned.id, m_dir.filePath("turned.lib"),
                                     false, {}));
    // The first pad has 18 degrees, so that is the angle reported. The blank after 18 keeps the
    // text from matching 180. This proves that the part is refused for its angle and not for
    // something else in the answer.
    QVERIFY2(Test::stageRefusalReason(probe.diagnostics()).contains("旋转角度 18 "),
             qPrintable(probe.diagnostics().join('\n')));
    m_parts.append(turned);
}

void TestExporterCadstarLibrary::everyFixture_data()
{
    Test::addFixtureRows(m_parts);
}

// Writes one part as a library of its own. A refusal ends the test early, but only when
// checkRefusal finds nothing wrong with the reason; otherwise the file is read back and each pad
// and pin is compared with the KiCad data.
void TestExporterCadstarLibrary::everyFixture()
{
    QFETCH(int, index);
    const Test::FixturePart &part = m_parts.at(index);
    const QString path = m_dir.filePath(part.id + ".lib");
    ExporterCadstarLibrary exporter;
    const bool written = exporter.exportFullLibrary({itemOf(part)}, part.id, path, false, {});
    if (!written) {
        const QString fault = Test::checkRefusal(part, exporter.diagnostics(), knownRefusals());
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        return;
    }
    QList<Block> blocks;
    QString error;
    QVERIFY2(readBlocks(QString::fromUtf8(Test::readFile(path)), blocks, &error),
             qPrintable(error));
    // One map per kind, in the order of kinds. The pointers refer to elements of blocks, so that
    // list must not change while they are in use.
    QHash<QString, const Block *> byKind[4];
    const QStringList kinds{"PAD", "COMPONENT", "PACKAGE", "PART"};
    for (const Block &block : std::as_const(blocks)) {
        // References go by name, so two blocks of one kind with the same name would make them
        // ambiguous. insert would also silently replace the first one.
        QVERIFY2(!byKind[kinds.indexOf(block.kind)].contains(block.name), qPrintable(block.name));
        byKind[kinds.indexOf(block.kind)].insert(block.name, &block);
    }
    QCOMPARE(byKind[3].size(), 1);
    const Block *partBlock = byKind[3].value(part.id);
    QVERIFY(partBlock);
    // Follows the names written in the PART block. A name that leads nowhere gives a null pointer,
    // which the check below catches.
    const Block *component = byKind[1].value(unquote(valueOf(partBlock->lines, "COMPONENT")));
    const Block *package = byKind[2].value(unquote(valueOf(partBlock->lines, "PACKAGE")));
    QVERIFY(component && package);

    // Pads: every one once, where our KiCad footprint has it with y up, at its turned size.
    const QList<Test::ReferencePad> reference = Test::kicadReferencePads(part.footprint);
    // Index of the current pad. PIN entries are expected in the order of the footprint's pads,
    // which is how they are paired with the reference, and not by number, since numbers may
    // repeat.
    int pin = 0;
    for (qsizetype l = 0; l < package->lines.size(); ++l) {
        if (!package->lines.at(l).startsWith("PIN "))
            continue;
        const Test::ReferencePad &k = reference.at(pin);
        // Inside a PIN entry the POSITION line comes next and the PAD line after it; mid(4) cuts
        // off the keyword and its blank.
        const QPointF at = pointIn(package->lines.at(l + 1));
        const Block *pad = byKind[0].value(unquote(package->lines.at(l + 2).mid(4)));
        QVERIFY(pad);
        const QString what = QStringLiteral("pad %1 at %2 %3, KiCad %4 %5")
                                 .arg(k.number)
                                 .arg(at.x())
                                 .arg(at.y())
                                 .arg(k.x)
                                 .arg(k.y);
        // The library has y up and KiCad y down, so the two y values must cancel out: -1.27 here
        // and 1.27 in KiCad add up to 0.
        QVERIFY2(std::abs(at.x() - k.x) <= 0.0101 && std::abs(at.y() + k.y) <= 0.0101,
                 qPrintable(what));
        // True for an odd number of quarter turns: 90 and 270 both leave 90 after the division by
        // 180, while 0 and 180 leave 0. A PAD block has no angle, so for such a pad its width must
        // be KiCad's height and the other way round.
        const bool turned = std::abs(std::fmod(std::abs(k.angle), 180.0) - 90.0) < 0.01;
        const QString shape = valueOf(pad->lines, "SHAPE");
        if (shape != "CUSTOM") {
            // A ROUND pad states a single DIAMETER, which is used for both sides. A CUSTOM pad has
            // no size lines to compare, so only its position is checked.
            const double w = shape == "ROUND" ? valueOf(pad->lines, "DIAMETER").toDouble()
                                              : valueOf(pad->lines, "WIDTH").toDouble();
            const double h = shape == "ROUND" ? w : valueOf(pad->lines, "HEIGHT").toDouble();
            QVERIFY2(std::abs(w - (turned ? k.height : k.width)) <= 0.0101 &&
                         std::abs(h - (turned ? k.width : k.height)) <= 0.0101,
                     qPrintable(what + QStringLiteral(" size %1x%2").arg(w).arg(h)));
        }
        ++pin;
    }
    // The loop alone would accept a PACKAGE that lacks its last pads.
    QCOMPARE(pin, part.footprint.pads.size());

    // Symbol pins: their connection points as in our KiCad symbol (vectors from the first).
    QHash<QString, QList<QPointF>> kicad;
    // For each pin number, the vector from the connection point to the other end of the pin's
    // line. Being relative, it needs no common origin. Both maps hold lists because several pins
    // may have the same number.
    QHash<QString, QList<QPointF>> kicadInner;
    for (const Test::ReferencePin &p : Test::kicadReferencePins(part.symbol)) {
        kicad[p.number].append(QPointF(p.x, p.y));
        kicadInner[p.number].append(p.inner - QPointF(p.x, p.y));
    }
    // The first pin met becomes the origin on both sides, because the two symbols may be placed
    // differently. If ours end at (5, 0) and (5, 2.54) and KiCad's at (-5, 0) and (-5, 2.54), both
    // second vectors are (0, 2.54).
    bool haveBase = false;
    QPointF base;
    QPointF kicadBase;
    int pins = 0;
    for (qsizetype l = 0; l < component->lines.size(); ++l) {
        if (!component->lines.at(l).startsWith("PIN "))
            continue;
        const QString number = unquote(component->lines.at(l).mid(4));
        // START is the line after PIN and END the one after that; END is the connection point.
        const QPointF end = pointIn(component->lines.at(l + 2));
        QVERIFY2(kicad.contains(number), qPrintable(number));
        if (!haveBase) {
            base = end;
            kicadBase = kicad.value(number).first();
            haveBase = true;
        }
        // Unlike the pads, the pin vectors are compared without turning y round.
        const QPointF ours = end - base;
        const bool found = std::any_of(kicad.value(number).cbegin(), kicad.value(number).cend(),
                                       [&](const QPointF &p) {
                                           const QPointF theirs = p - kicadBase;
                                           return std::abs(ours.x() - theirs.x()) < 0.011 &&
                                                  std::abs(ours.y() - theirs.y()) < 0.011;
                                       });
        QVERIFY2(found, qPrintable(number));
        // The pin's other end (START) lies where KiCad's pin line ends.
        const QPointF line = pointIn(component->lines.at(l + 1)) - end;
        // Comparing the whole vector checks the direction and the length of the pin together.
        const bool sameLine = std::any_of(kicadInner.value(number).cbegin(),
                                          kicadInner.value(number).cend(), [&](const QPointF &p) {
                                              return std::abs(line.x() - p.x()) < 0.011 &&
                                                     std::abs(line.y() - p.y()) < 0.011;
                                          });
        QVERIFY2(sameLine,
                 qPrintable(
                     QStringLiteral("pin %1 runs %2 %3").arg(number).arg(line.x()).arg(line.y())));
        ++pins;
    }
    QCOMPARE(pins, part.symbol.pins.size());
}

void TestExporterCadstarLibrary::goldenTexts_data()
{
    QTest::addColumn<QString>("id");
    QTest::newRow("SOT-23") << "C8545";
    QTest::newRow("DIP-8") << "C46749";
}

// Builds the library text without writing a file and compares it with the saved one. The part is
// loaded by its id, so changes to m_parts have no effect here.
void TestExporterCadstarLibrary::goldenTexts()
{
    QFETCH(QString, id);
    const Test::FixturePart part = Test::loadFixturePart(id);
    QVERIFY(!part.id.isEmpty());
    QStringList messages;
    const QString text =
        ExporterCadstarLibrary::buildFullLibrary({itemOf(part)}, "Corvane", false, messages);
    // A null text means that the writer refused, which is accepted only for a known reason that
    // fits the part; the golden text is then not compared.
    if (text.isNull()) {
        const QString fault = Test::checkRefusal(part, messages, knownRefusals());
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        return;
    }
    const QString difference = Test::compareWithGolden("cadstar/" + id + ".lib", text);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

// Pad names are made from the cleaned footprint name and the pad number, and both footprints clean
// to SOT_23. Pads that would share a name must share one PAD block when their geometry is equal
// and get a suffix when it is not.
void TestExporterCadstarLibrary::padsPerGeometry()
{
    FootprintIr a;
    a.name = "SOT-23";
    IrPad pad;
    pad.number = "1";
    pad.size = QSizeF(1.0, 0.6);
    IrPad turned = pad;
    turned.number = "2";
    // Three quarter turns swap the sides, so the 1 x 0.6 pad is written as 0.6 wide and 1 high.
    turned.rotation = 270.0;
    a.pads = {pad, turned};
    FootprintIr b = a;
    b.name = "SOT_23";
    // Only pad 1 differs between the footprints. It becomes SOT_23_PAD_1_2, and the PIN of the
    // second footprint must refer to that name, while pad 2 is shared.
    b.pads[0].size = QSizeF(2.0, 0.6);
    QStringList messages;
    const QString text = ExporterCadstarLibrary::buildFootprintLibrary({a, b}, "d", messages);
    QVERIFY2(!text.isNull(), qPrintable(messages.join('\n')));
    QVERIFY(text.startsWith("UNITS MM\nPROPERTY DESCRIPTION \"d\"\n"));
    QVERIFY(text.contains("PAD \"SOT_23_PAD_1\"\nSHAPE RECTANGLE\nWIDTH 1\nHEIGHT 0.6\nENDPAD\n"));
    QVERIFY(text.contains("PAD \"SOT_23_PAD_2\"\nSHAPE RECTANGLE\nWIDTH 0.6\nHEIGHT 1\nENDPAD\n"));
    QVERIFY(
        text.contains("PAD \"SOT_23_PAD_1_2\"\nSHAPE RECTANGLE\nWIDTH 2\nHEIGHT 0.6\nENDPAD\n"));
    QCOMPARE(text.count("PAD \"SOT_23_PAD_2\"\nSHAPE"), 1); // same geometry: shared
    QVERIFY(text.contains("PIN \"1\"\nPOSITION (0 0)\nPAD \"SOT_23_PAD_1_2\"\nENDPIN\n"));
    turned.rotation = 45.0;
    a.pads = {turned};
    messages.clear();
    QVERIFY(ExporterCadstarLibrary::buildFootprintLibrary({a}, "", messages).isNull());
    QCOMPARE(
        messages.last(),
        QStringLiteral("CADSTAR: 焊盘 SOT_23_PAD_2 的旋转角度 45 不是 90 度的整数倍，无法写入"));
}

void TestExporterCadstarLibrary::quotingAndNumbers()
{
    QCOMPARE(quoteCadString("a\"b\\c"), QStringLiteral("\"a\\\"b\\\\c\""));
    // Carriage return and line feed each become a blank, so the two characters leave two blanks.
    QCOMPARE(quoteCadString("a\r\nb"), QStringLiteral("\"a  b\"")); // line-oriented file
    QCOMPARE(quoteCadString(""), QStringLiteral("\"\""));
    QCOMPARE(ExporterCadstarLibrary::number(1.27), QStringLiteral("1.27"));
    QCOMPARE(ExporterCadstarLibrary::number(0.00001), QStringLiteral("1e-05"));
    // Negative zero loses its sign, so equal coordinates are written alike.
    QCOMPARE(ExporterCadstarLibrary::number(-0.0), QStringLiteral("0"));
    // Outer blanks are trimmed and hyphens become underscores. As the next cases show, a run of
    // them leaves one underscore, and the fallback is used only when nothing is left.
    QCOMPARE(ExporterCadstarLibrary::sanitizeName(" SOT-23-3 ", "P"), QStringLiteral("SOT_23_3"));
    QCOMPARE(ExporterCadstarLibrary::sanitizeName("--", "P"), QStringLiteral("_"));
    QCOMPARE(ExporterCadstarLibrary::sanitizeName(" ", "P"), QStringLiteral("P"));
    SymbolIr s;
    s.name = "S";
    IrPin up;
    up.designator = "1";
    up.length = 2.54;
    up.direction = IrPinDirection::Up;
    s.pins = {up};
    QStringList messages;
    const QString text = ExporterCadstarLibrary::buildSymbolLibrary({s}, "", messages);
    // With an empty description the PROPERTY line is left out and the first block follows the
    // units directly.
    QVERIFY(text.startsWith("UNITS MM\nCOMPONENT \"S\"\n"));
    // A pin pointing up runs from below its connection point, where the body is.
    QVERIFY(text.contains("START (0 -2.54)\nEND (0 0)\nPINTYPE PASSIVE\n"));
}

// Rows start from a small item whose pin 1 matches its pad 1 and change what their message is
// about. Expected pad names such as F_PAD_1 consist of the footprint name and the pad number.
void TestExporterCadstarLibrary::refusals_data()
{
    QTest::addColumn<LibraryExportItem>("item");
    QTest::addColumn<QString>("message");
    LibraryExportItem base;
    base.lcscId = "C1";
    base.symbol.name = "R";
    base.footprint.name = "F";
    IrPad pad;
    pad.number = "1";
    pad.size = QSizeF(1, 1);
    base.footprint.pads = {pad};
    IrPin pin;
    pin.designator = "1";
    base.symbol.pins = {pin};

    LibraryExportItem i = base;
    i.footprint.holes.append(IrHole{});
    QTest::newRow("hole") << i
                          << "CADSTAR: 封装 F 含独立安装孔，当前 Package 输出无法表达无编号机械孔";
    i = base;
    i.symbol.pins[0].designator = "3";
    QTest::newRow("pin without pad") << i << "CADSTAR: 组件 C1 的符号引脚 3 找不到对应封装焊盘";
    i = base;
    i.footprint.arcs.append(IrArc{});
    QTest::newRow("arc") << i << "CADSTAR: FootprintArc 暂不支持直接写入，已拒绝导出";
    i = base;
    i.footprint.texts.append(IrText{});
    i.footprint.texts.last().text = "REF";
    QTest::newRow("text") << i << "CADSTAR: 封装文本暂不支持独立字体属性，已拒绝导出：REF";
    i = base;
    i.footprint.pads[0].shape = IrPadShape::RoundRect;
    QTest::newRow("roundrect") << i << "CADSTAR: 不支持的焊盘形状，禁止静默降级：F_PAD_1";
    i = base;
    i.footprint.pads[0].kind = IrPadKind::ThroughHole;
    QTest::newRow("no drill") << i << "CADSTAR: 通孔焊盘缺少孔径：F_PAD_1";
    // HOLE SLOT has no angle: a slot lies along the longer side of its pad, or is refused.
    i = base;
    i.footprint.pads[0].kind = IrPadKind::ThroughHole;
    i.footprint.pads[0].shape = IrPadShape::Oval;
    i.footprint.pads[0].size = QSizeF(2.0, 1.0);
    i.footprint.pads[0].holeDiameter = 0.6;
    i.footprint.pads[0].holeLength = 1.4;
    // The slot runs along y, but the pad is longer along x. The points are 0.8 apart, and with the
    // diameter of 0.6 that makes the hole length of 1.4.
    i.footprint.pads[0].holePoints = {{0.0, 0.4}, {0.0, -0.4}};
    QTest::newRow("slot across its pad")
        << i << "CADSTAR: 焊盘 F_PAD_1 的槽孔不沿焊盘长边，HOLE SLOT 无法表达其方向";
    // Goes on from the row above without a reset, so the slot stays. A 2 x 2 pad has no longer
    // side for it to follow.
    i.footprint.pads[0].shape = IrPadShape::Ellipse;
    i.footprint.pads[0].size = QSizeF(2.0, 2.0);
    QTest::newRow("slot in a round pad")
        << i << "CADSTAR: 焊盘 F_PAD_1 的槽孔不沿焊盘长边，HOLE SLOT 无法表达其方向";
    i = base;
    i.symbol.name.clear();
    QTest::newRow("no symbol name") << i << "CADSTAR: 符号名称为空";
    i = base;
    i.symbol.ellipses.append(IrSymbolEllipse{});
    QTest::newRow("ellipse") << i << "CADSTAR: 符号包含当前 ASCII writer 尚未表达的曲线图元：R";
}

void TestExporterCadstarLibrary::refusals()
{
    QFETCH(LibraryExportItem, item);
    QFETCH(QString, message);
    const QString path = m_dir.filePath("refused.lib");
    // The rows share one path, so a file left there would make the check for its absence fail for
    // the wrong reason.
    QFile::remove(path);
    ExporterCadstarLibrary exporter;
    QVERIFY(!exporter.exportFullLibrary({item}, "L", path, false, {}));
    QCOMPARE(exporter.diagnostics().last(), message);
    QVERIFY(!QFile::exists(path)); // checked before the file is opened
}

// Uses the exporters as the factory returns them. Most checks compare the whole diagnostics list,
// so messages of an earlier call on the same exporter must be gone by the next one.
void TestExporterCadstarLibrary::librariesAndFailures()
{
    auto footprints = createFootprintExporter(TargetFormat::Cadstar);
    auto symbols = createSymbolExporter(TargetFormat::Cadstar);
    QVERIFY(dynamic_cast<ExporterCadstarLibrary *>(footprints.get()));
    QVERIFY(dynamic_cast<ExporterCadstarLibrary *>(symbols.get()));
    QCOMPARE(symbols->fileExtension(), QStringLiteral(".lib"));
    SymbolIr s;
    s.name = "S";
    QVERIFY(!symbols->exportSymbolLibrary({s}, "L", m_dir.filePath("s.lib"), true, false, {}));
    QCOMPARE(symbols->diagnostics(), QStringList{"CADSTAR ASCII 符号库暂不支持追加或更新模式"});
    QVERIFY(!symbols->exportSymbolLibrary({s, s}, "L", m_dir.filePath("s.lib"), false, false, {}));
    QCOMPARE(symbols->diagnostics(), QStringList{"CADSTAR: 符号名称为空或重复：S"});
    QVERIFY(!footprints->exportFullLibrary({}, "L", m_dir.filePath("e.lib"), false, {}));
    QCOMPARE(footprints->diagnostics(), QStringList{"CADSTAR: 没有可导出的完整组件"});
    // On Linux this device opens normally but refuses the data with "no space left", which reaches
    // the error path of writing and not that of opening. Systems without it skip the check.
    if (QFile::exists("/dev/full")) {
        QVERIFY(!symbols->exportSymbol(s, "/dev/full"));
        QCOMPARE(
            symbols->diagnostics(),
            QStringList{"CADSTAR: 写入文件时发生 I/O 错误：/dev/full (No space left on device)"});
    }
    // A directory in place of the target file makes the opening itself fail.
    const QString folder = m_dir.filePath("folder.lib");
    QVERIFY(QDir().mkpath(folder));
    FootprintIr f;
    f.name = "F";
    QVERIFY(!footprints->exportFootprint(f, folder, {}));
    QCOMPARE(footprints->diagnostics(),
             QStringList{"CADSTAR: 无法写入 ASCII 库：" + folder + " (Is a directory)"});

    // Two components on one footprint: one PACKAGE, two PARTs, and a note per 3D model.
    LibraryExportItem a;
    a.lcscId = "C1";
    a.symbol.name = "A";
    a.footprint.name = "F";
    a.model3D.objText = "o";
    LibraryExportItem b = a;
    b.lcscId = "C2";
    b.symbol.name = "B";
    const QString path = m_dir.filePath("two.lib");
    QVERIFY(footprints->exportFullLibrary({a, b}, "L", path, true, {}));
    const QString text = QString::fromUtf8(Test::readFile(path));
    QCOMPARE(text.count("\nENDPACKAGE\n"), 1);
    QCOMPARE(text.count("\nENDPART\n"), 2);
    QCOMPARE(footprints->diagnostics().size(), 2);
    // A footprint used twice is merged into one PACKAGE, but a symbol name used twice is refused,
    // even though the two symbols are now equal.
    b.symbol.name = "A";
    QVERIFY(!footprints->exportFullLibrary({a, b}, "L", path, false, {}));
    QCOMPARE(footprints->diagnostics().last(), QStringLiteral("CADSTAR: 符号名称冲突：A"));
}

// The test class is declared in this source file, so its moc output has to be included here as
// well.
CORVANE_TEST_GUILESS_MAIN(TestExporterCadstarLibrary)
#include "tst_ExporterCadstarLibrary.moc"
