/*
 * Checks ExporterPcadSymbol in the same two ways, with fixture parts and with small symbols built
 * by the helper pin(). A symbol becomes one symbolDef for each of its parts plus a compDef that
 * ties them together, and the tests follow the names and pin numbers linking the two. initTestCase
 * loads m_parts, which the rows of everyFixture index. Hand-made symbols cover what the fixtures
 * cannot be relied on to contain: several parts, colliding names, refused fields and failing
 * writes.
 */
#include "export/ascii/ExporterPcadSymbol.h"
#include "export/core/ExporterFactory.h"
#include "support/AsciiExportFixtures.h"
#include "support/AsciiGolden.h"
#include "support/SexprReader.h"
#include "support/TestFiles.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

using namespace Corvane;
using Corvane::Test::SexprNode;

// Needed for the QList<SymbolIr> column of refusals_data: Qt derives the meta type of the list
// from that of its element.
Q_DECLARE_METATYPE(Corvane::SymbolIr)

// The P-CAD schematic library: every saved answer is written (or refused with the message
// the table names), read back by a strict reader, and its pins compared with our KiCad symbol.

namespace {

// Why the writer may refuse a symbol ("%1" stands for its name): the format as written here
// carries no texts, circles, arcs or rounded corners, which most real symbols have. Every
// other symbol is written.
const QStringList &knownRefusals()
{
    // Holds just the reasons accepted for real parts. refusals_data covers more of them, but a
    // fixture refused for one of those fails everyFixture.
    static const QStringList reasons{
        QStringLiteral("P-CAD: 符号 %1 含当前 ASCII writer 无法无损表达的图元"),
        QStringLiteral("P-CAD: 符号 %1 的矩形包含无法无损写入的值"),
    };
    return reasons;
}

// Returns a pointer into the given list, valid as long as that list lives, or nullptr if no
// top-level list has this head.
const SexprNode *findList(const QList<SexprNode> &nodes, const QString &head)
{
    for (const SexprNode &node : nodes) {
        if (node.isList() && node.head() == head)
            return &node;
    }
    return nullptr;
}

// Gives a pin with a valid length and a name made from its number, so "8" is called "P8". The part
// counts from 0 here, while the written partNum counts from 1.
IrPin pin(const QString &number, double x, double y, int part = 0)
{
    IrPin p;
    p.designator = number;
    p.name = "P" + number;
    p.x = x;
    p.y = y;
    p.length = 2.54;
    p.partIndex = part;
    return p;
}

} // namespace

// As before, the slots share the temporary directory and the loaded parts, so each test writes to
// a name of its own.
class TestExporterPcadSymbol : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void everyFixture_data();
    void everyFixture();
    void goldenTexts_data();
    void goldenTexts();
    void multiPartSymbol();
    void refusals_data();
    void refusals();
    void derivedNamesDoNotCollide();
    void writeFailures();
    void factoryAndSingleSymbol();

private:
    QTemporaryDir m_dir;
    // Must stay as initTestCase left it, since the test rows refer to its entries by index.
    QList<Test::FixturePart> m_parts;
};

void TestExporterPcadSymbol::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_parts = Test::startFixtureTest();
    // Guards against a run that passes simply because there was nothing to test.
    QVERIFY2(m_parts.size() >= 10, "the components answers of the fixtures are missing");
}

void TestExporterPcadSymbol::everyFixture_data()
{
    Test::addFixtureRows(m_parts);
}

// Accepts a known refusal, or else checks the written library from three sides: the links between
// component and symbols, the pin count, and the pin positions against the KiCad symbol.
void TestExporterPcadSymbol::everyFixture()
{
    QFETCH(int, index);
    const Test::FixturePart &part = m_parts.at(index);
    const QString path = m_dir.filePath(part.id + "_PCAD_SCH.lia");
    ExporterPcadSymbol exporter;
    const bool written =
        exporter.exportSymbolLibrary({part.symbol}, part.id, path, false, false, QString());
    if (!written) {
        const QStringList messages = exporter.diagnostics();
        QVERIFY2(Test::isKnownRefusal(messages.value(messages.size() - 1), knownRefusals()),
                 qPrintable(messages.join('\n')));
        return;
    }
    const QByteArray bytes = Test::readFile(path);
    // The cast keeps bytes from 0x80 up from turning negative where char is signed, which would
    // let them pass.
    for (const char c : bytes)
        QVERIFY2(static_cast<unsigned char>(c) < 0x80, "the symbol library must be ASCII");
    QList<SexprNode> nodes;
    QString error;
    QVERIFY2(Test::parseSexpr(QString::fromUtf8(bytes), nodes, &error), qPrintable(error));
    const SexprNode *library = findList(nodes, "library");
    QVERIFY(library);

    const QList<const SexprNode *> definitions = library->lists("symbolDef");
    // One drawing for each part of the symbol, but one component for them together.
    QCOMPARE(definitions.size(), part.symbol.partCount);
    const SexprNode *component = library->child("compDef");
    QVERIFY(component);
    // The header counts a pin once, even if it is drawn in several parts.
    QCOMPARE(component->child("compHeader")->child("numPins")->number(1),
             double(part.symbol.pins.size()));
    // Every attached symbol resolves; every component pin's part holds that pin.
    QHash<QString, const SexprNode *> byName;
    for (const SexprNode *definition : definitions)
        byName.insert(definition->text(1), definition);
    const QList<const SexprNode *> attached = component->lists("attachedSymbol");
    QCOMPARE(attached.size(), part.symbol.partCount);
    for (const SexprNode *a : attached)
        QVERIFY(byName.contains(a->child("symbolName")->text(1)));
    // The link to a footprint is expected just for symbols that name one; without a name the
    // writer leaves it out, see factoryAndSingleSymbol.
    if (!part.symbol.footprintName.isEmpty())
        QVERIFY(component->child("attachedPattern"));

    // Pin connection points as our KiCad symbol has them, y up in both.
    QList<Test::WrittenPin> pins;
    // The position of a definition in the file serves as the part index of its pins, so the
    // definitions have to come in part order.
    for (qsizetype d = 0; d < definitions.size(); ++d) {
        for (const SexprNode *p : definitions.at(d)->lists("pin")) {
            const QPointF at(p->child("pt")->number(1), p->child("pt")->number(2));
            pins.append({p->text(1), int(d), at, false, {}});
        }
    }
    // More pins than in the symbol are allowed, because a pin common to all parts is drawn again
    // in each. In multiPartSymbol three pins give four drawings.
    QVERIFY(pins.size() >= part.symbol.pins.size());
    const QString difference = Test::compareWithKicadPins(part.symbol, pins);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

void TestExporterPcadSymbol::goldenTexts_data()
{
    QTest::addColumn<QString>("id");
    QTest::newRow("SOT-23") << "C8545"; // DIP-8 (C46749) is refused: see knownRefusals
}

void TestExporterPcadSymbol::goldenTexts()
{
    QFETCH(QString, id);
    const Test::FixturePart part = Test::loadFixturePart(id);
    QVERIFY(!part.id.isEmpty());
    QStringList messages;
    const QString text = ExporterPcadSymbol::buildSymbolLibrary({part.symbol}, "Corvane", messages);
    QVERIFY2(!text.isNull(), qPrintable(messages.join('\n')));
    // The longer ending keeps this golden file apart from pcad/C8545.lia, which belongs to the
    // footprint of the same part.
    const QString difference = Test::compareWithGolden("pcad/" + id + "_PCAD_SCH.lia", text);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

// Two parts with one pin each, and pin 8 shared by both, as for a supply pin. The texts looked for
// show how a part index maps to names and numbers: index 0 becomes OPAMP_P1 with partNum 1, index
// 1 becomes OPAMP_P2 with partNum 2.
void TestExporterPcadSymbol::multiPartSymbol()
{
    SymbolIr symbol;
    symbol.name = "OPAMP";
    symbol.partCount = 2;
    symbol.footprintName = "SOIC 8";
    symbol.pins = {pin("1", 0, 0, 0), pin("2", 0, 2.54, 1), pin("8", 5.08, 0, -1)};
    // With this flag and the part index -1 the pin belongs to no single part. It must be drawn in
    // both symbols but listed in the component with partNum 0.
    symbol.pins[2].commonToAllParts = true;
    symbol.pins[1].direction = IrPinDirection::Up;
    symbol.pins[0].electricalType = IrPinElectricalType::Input;
    symbol.rectangles.append(IrSymbolRectangle{});
    symbol.rectangles.last().x1 = 2.0;
    symbol.rectangles.last().y1 = 1.0;
    QStringList messages;
    const QString text = ExporterPcadSymbol::buildSymbolLibrary({symbol}, "L", messages);
    QVERIFY2(!text.isNull(), qPrintable(messages.join('\n')));
    QVERIFY(text.contains("(symbolDef \"OPAMP_P1\""));
    QVERIFY(text.contains("(symbolDef \"OPAMP_P2\""));
    QCOMPARE(text.count("(pin \"8\""), 2);
    // With several parts the component is marked heterogeneous; a symbol with a single part is
    // marked homogeneous, see factoryAndSingleSymbol.
    QVERIFY(text.contains("(numParts 2) (composition Heterogeneous) (refDesPrefix \"U\")"));
    QVERIFY(text.contains("(compPin \"8\" \"P8\" (partNum 0) (symPinNum \"8\") (gateEq 0) "
                          "(pinEq 0) (pinType Passive))"));
    QVERIFY(text.contains("(compPin \"1\" \"P1\" (partNum 1)"));
    QVERIFY(text.contains("(pinType Input)"));
    QVERIFY(text.contains("(attachedSymbol (partNum 2) (altType Normal) (symbolName "
                          "\"OPAMP_P2\"))"));
    // The blank in "SOIC 8" becomes an underscore, as the footprint writer does with pattern
    // names, so the link can find its pattern.
    QVERIFY(text.contains("(attachedPattern (patternNum 1) (patternName \"SOIC_8\"))"));
    // y stays up: a pin 2.54 mm above the origin is written at +2.54, turned by 90°.
    QVERIFY(text.contains("(pin \"2\"\n        (pt 0.000000 2.540000)\n        (rotation 90.000)"));
    // The rectangle's corner keeps the sign of its y as well.
    QVERIFY(text.contains("          (pt 2.000000 1.000000)\n"));
}

// The column holds lists, not single symbols, since an empty list and a clash between two symbols
// are refused too. Apart from the first row, each one changes a copy of the valid base, so the
// message has a single cause.
void TestExporterPcadSymbol::refusals_data()
{
    QTest::addColumn<QList<SymbolIr>>("symbols");
    QTest::addColumn<QString>("message");
    SymbolIr base;
    base.name = "Ab";
    base.footprintName = "F";
    base.pins = {pin("1", 0, 0)};

    SymbolIr s = base;
    QTest::newRow("empty") << QList<SymbolIr>{} << "P-CAD: 没有可导出的符号";
    s.name = "ÄÖ";
    QTest::newRow("non-ASCII") << QList<SymbolIr>{s} << "P-CAD: 符号名称和位号前缀必须是 ASCII：ÄÖ";
    s = base;
    s.partCount = 0;
    QTest::newRow("parts") << QList<SymbolIr>{s} << "P-CAD: 符号 Ab 的部件数量无效";
    s = base;
    s.texts.append(IrSymbolText{});
    QTest::newRow("text") << QList<SymbolIr>{s}
                          << "P-CAD: 符号 Ab 含当前 ASCII writer 无法无损表达的图元";
    s = base;
    // Pin numbers are compared without regard to case, so A1 and a1 clash. The message names the
    // one that comes later.
    s.pins.append(pin("A1", 1, 1));
    s.pins.append(pin("a1", 2, 2));
    QTest::newRow("duplicate pins") << QList<SymbolIr>{s} << "P-CAD: 符号 Ab 存在重复引脚编号：a1";
    s = base;
    s.pins[0].length = -1.0;
    QTest::newRow("pin") << QList<SymbolIr>{s} << "P-CAD: 符号 Ab 的引脚字段无效：1";
    s = base;
    s.rectangles.append(IrSymbolRectangle{});
    // A radius on one axis alone is enough for the refusal, because the format is written with
    // square corners.
    s.rectangles.last().cornerRadiusX = 0.5;
    QTest::newRow("rounded") << QList<SymbolIr>{s} << "P-CAD: 符号 Ab 的矩形包含无法无损写入的值";
    s = base;
    s.polylines.append(IrSymbolPolyline{});
    // One point makes no line, and the two points of the polygon below enclose no area. Each has
    // its own message.
    s.polylines.last().points = {QPointF(0, 0)};
    QTest::newRow("polyline") << QList<SymbolIr>{s} << "P-CAD: 符号 Ab 的折线点数不足";
    s = base;
    s.polygons.append(IrSymbolPolyline{});
    s.polygons.last().points = {QPointF(0, 0), QPointF(1, 1)};
    QTest::newRow("polygon") << QList<SymbolIr>{s} << "P-CAD: 符号 Ab 的多边形点数不足";
    s = base;
    s.name = "aB";
    // "Ab" and "aB" differ in case alone, which is still a clash here, unlike with footprint
    // names.
    QTest::newRow("case") << QList<SymbolIr>{base, s} << "P-CAD: 符号名称清洗后冲突：aB";
}

void TestExporterPcadSymbol::refusals()
{
    QFETCH(QList<SymbolIr>, symbols);
    QFETCH(QString, message);
    const QString path = m_dir.filePath("refused_PCAD_SCH.lia");
    // A file left by an earlier row would spoil the last check, so the path is cleared first.
    QFile::remove(path);
    ExporterPcadSymbol exporter;
    QVERIFY(!exporter.exportSymbolLibrary(symbols, "L", path, false, false, QString()));
    QCOMPARE(exporter.diagnostics().last(), message);
    QVERIFY(!QFile::exists(path));
}

// A symbol with two parts takes up the derived names X_P1 and X_P2 besides its own. A symbol
// called "x_p2" clashes with the second of these once case is ignored. Both orders are tried,
// because the names already taken depend on which symbol comes first, and the message names the
// later symbol, not the derived name.
void TestExporterPcadSymbol::derivedNamesDoNotCollide()
{
    SymbolIr two;
    two.name = "X";
    two.partCount = 2;
    two.pins = {pin("1", 0, 0, 0), pin("2", 0, 0, 1)};
    SymbolIr clash;
    clash.name = "x_p2";
    clash.pins = {pin("1", 0, 0)};
    QStringList messages;
    QVERIFY(ExporterPcadSymbol::buildSymbolLibrary({two, clash}, "L", messages).isNull());
    QCOMPARE(messages.last(), QStringLiteral("P-CAD: 符号名称清洗后冲突：x_p2"));
    // Emptied so that last() cannot return the message of the first call.
    messages.clear();
    QVERIFY(ExporterPcadSymbol::buildSymbolLibrary({clash, two}, "L", messages).isNull());
    QCOMPARE(messages.last(), QStringLiteral("P-CAD: 符号名称清洗后冲突：X"));
}

void TestExporterPcadSymbol::writeFailures()
{
    SymbolIr s;
    s.name = "S";
    s.footprintName = "F";
    ExporterPcadSymbol exporter;
    const QString path = m_dir.filePath("kept_PCAD_SCH.lia");
    // The file must exist beforehand: the two refused modes below have to leave its content as it
    // is.
    QVERIFY(Test::writeFile(path, "user data"));
    // The two flags ask for appending and for updating. The library can only be written as a
    // whole, so each flag alone leads to a refusal.
    QVERIFY(!exporter.exportSymbolLibrary({s}, "L", path, true, false, QString()));
    QCOMPARE(exporter.diagnostics(),
             QStringList{"P-CAD 原理图库当前只支持完整重写，不支持追加或更新模式"});
    QVERIFY(!exporter.exportSymbolLibrary({s}, "L", path, false, true, QString()));
    QCOMPARE(Test::readFile(path), QByteArray("user data"));
    if (QFile::exists("/dev/full")) {
        // Opening succeeds on this device and writing fails, so the message is the one for I/O
        // errors, not the one for opening.
        QVERIFY(!exporter.exportSymbolLibrary({s}, "L", "/dev/full", false, false, QString()));
        QCOMPARE(exporter.diagnostics(),
                 QStringList{"P-CAD: 写入符号库时发生 I/O 错误 (No space left on device)"});
    }
    const QString folder = m_dir.filePath("folder_PCAD_SCH.lia");
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(!exporter.exportSymbolLibrary({s}, "L", folder, false, false, QString()));
    QCOMPARE(exporter.diagnostics(),
             QStringList{"P-CAD: 无法写入符号库：" + folder + " (Is a directory)"});
}

// A symbol without pins or footprint name is still written. The missing link gives a note, and a
// second note sums up what was written.
void TestExporterPcadSymbol::factoryAndSingleSymbol()
{
    auto exporter = createSymbolExporter(TargetFormat::Pcad);
    QVERIFY(dynamic_cast<ExporterPcadSymbol *>(exporter.get()));
    QCOMPARE(exporter->fileExtension(), QStringLiteral("_PCAD_SCH.lia"));
    QVERIFY(exporter->takeAuxiliaryFiles().isEmpty());
    SymbolIr s;
    s.name = "LONE";
    s.designatorPrefix = "R";
    const QString path = m_dir.filePath("lone.lia");
    QVERIFY(exporter->exportSymbol(s, path));
    QCOMPARE(exporter->diagnostics(),
             QStringList({"P-CAD: 符号 LONE 没有封装关联，已输出独立符号",
                          "P-CAD: 已输出 1 个符号及其器件关联；封装和 3D 文件由独立阶段生成"}));
    const QString text = QString::fromUtf8(Test::readFile(path));
    // With a single symbol there is no library name to pass, so the symbol's own name goes into
    // the header.
    QVERIFY(text.startsWith("ACCEL_ASCII \"LONE\"\n"));
    QVERIFY(text.contains("(composition Homogeneous) (refDesPrefix \"R\")"));
    QVERIFY(!text.contains("attachedPattern"));
}

CORVANE_TEST_GUILESS_MAIN(TestExporterPcadSymbol)
#include "tst_ExporterPcadSymbol.moc"
