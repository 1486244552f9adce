/*
 * Checks the PADS schematic symbol exporter from both sides: what it writes and what it refuses.
 * Fixture symbols go through the exporter to a decal file plus an in-memory part type companion,
 * and both are parsed back and matched gate by gate and pin by pin. Hand-built symbols then cover
 * naming, exact refusal messages and file errors. The fixture list is loaded once before the data
 * functions turn it into rows, and the tests that write files share one temporary directory.
 */
#include "export/ascii/ExporterPadsFootprint.h"
#include "export/ascii/ExporterPadsSymbol.h"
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

#include <cmath>

using namespace Corvane;

// Lets SymbolIr be a test data column; addColumn and QFETCH in the refusals test need the
// metatype.
Q_DECLARE_METATYPE(Corvane::SymbolIr)

// PADS schematic decals and part types: every saved answer is written (or refused with the
// message the table names), read back by a strict reader; the n-th terminal of each gate's
// decal is the n-th pin of that gate, each part type names the PCB decal written for the
// same part, and pins lie where our KiCad symbol has them.

namespace {

// Why the writer may refuse a symbol ("%1" stands for its name): arcs, ellipses and rounded
// corners, which most real symbols have, are not carried. Every other symbol is written.
const QStringList &knownRefusals()
{
    // Compared with the exporter's last diagnostic, so rewording a message in the writer means
    // changing it here too. A fixture refused for a reason outside this list fails its row.
    static const QStringList reasons{
        QStringLiteral("PADS: 符号 %1 含当前 Schematic Decal writer 无法无损表达的图元"),
        QStringLiteral("PADS: 符号 %1 的矩形包含非法值或圆角，无法无损写入"),
    };
    return reasons;
}

// The name is derived from the number, so pin "8" is called "P8" and both can be recognised in the
// written text. Part indexes count from 0.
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

// Gives each gate one pin, numbered from 1 and raised by one unit per gate: with parts = 3, pins
// 1, 2 and 3 lie at y = 0, 1 and 2 in parts 0, 1 and 2. The footprint name is set because a symbol
// without one is refused.
SymbolIr symbolNamed(const QString &name, int parts = 1)
{
    SymbolIr s;
    s.name = name;
    s.partCount = parts;
    s.footprintName = "F";
    for (int part = 0; part < parts; ++part)
        s.pins.append(pin(QString::number(part + 1), 0, part, part));
    return s;
}

} // namespace

class TestExporterPadsSymbol : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void everyFixture_data();
    void everyFixture();
    void goldenTexts_data();
    void goldenTexts();
    void gatesAndNames();
    void refusals_data();
    void refusals();
    void writeFailures();

private:
    QTemporaryDir m_dir;
    // Filled in initTestCase and not changed afterwards; the fixture rows carry an index into it.
    QList<Test::FixturePart> m_parts;
};

void TestExporterPadsSymbol::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_parts = Test::startFixtureTest();
    // With too few fixtures the per-fixture test would pass while checking little or nothing. A
    // failure here makes Qt Test skip the remaining tests.
    QVERIFY2(m_parts.size() >= 10, "the components answers of the fixtures are missing");
}

void TestExporterPadsSymbol::everyFixture_data()
{
    Test::addFixtureRows(m_parts);
}

void TestExporterPadsSymbol::everyFixture()
{
    QFETCH(int, index);
    const Test::FixturePart &part = m_parts.at(index);
    const QString path = m_dir.filePath(part.id + "_PADS.c");
    ExporterPadsSymbol exporter;
    const bool written =
        exporter.exportSymbolLibrary({part.symbol}, part.id, path, false, false, QString());
    if (!written) {
        const QStringList messages = exporter.diagnostics();
        // value() gives an empty string when there are no messages, where last() would assert, so
        // a silent refusal ends as a normal test failure that prints the messages.
        QVERIFY2(Test::isKnownRefusal(messages.value(messages.size() - 1), knownRefusals()),
                 qPrintable(messages.join('\n')));
        // A refusal must leave nothing behind, neither a decal file nor a part type companion.
        QVERIFY(!QFile::exists(path));
        QVERIFY(exporter.takeAuxiliaryFiles().isEmpty());
        return;
    }
    // The part types are handed over in memory, keyed by file name, while the decals are already
    // on disk at path.
    const QMap<QString, QByteArray> companions = exporter.takeAuxiliaryFiles();
    QCOMPARE(companions.keys(), QStringList{part.id + "_PADS.p"});
    QList<Test::PadsSchematicDecal> decals;
    QList<Test::PadsPartType> partTypes;
    QString error;
    QVERIFY2(Test::readPadsSchematicDecals(QString::fromUtf8(Test::readFile(path)), decals, &error),
             qPrintable(error));
    QVERIFY2(Test::readPadsPartTypes(QString::fromUtf8(companions.first()), partTypes, &error),
             qPrintable(error));
    // One decal is expected per gate, but a single part type ties all gates of the symbol
    // together.
    QCOMPARE(decals.size(), part.symbol.partCount);
    QCOMPARE(partTypes.size(), 1);
    const Test::PadsPartType &partType = partTypes.first();
    // The part type names the decal the footprint writer gives the same part's footprint.
    QCOMPARE(partType.pcbDecal, ExporterPadsFootprint::sanitizeName(part.footprint.name));
    // This check, like the terminal count check below, also keeps the at() calls in range, since
    // QCOMPARE leaves the function on a mismatch.
    QCOMPARE(partType.gates.size(), decals.size());

    QList<Test::WrittenPin> pins;
    for (qsizetype g = 0; g < decals.size(); ++g) {
        const Test::PadsGate &gate = partType.gates.at(g);
        QCOMPARE(gate.decal, decals.at(g).name);
        // The n-th terminal of a gate's decal is the n-th pin of the gate.
        QCOMPARE(gate.pins.size(), decals.at(g).terminals.size());
        for (qsizetype n = 0; n < gate.pins.size(); ++n) {
            const Test::PadsTerminal &t = decals.at(g).terminals.at(n);
            pins.append({gate.pins.at(n), int(g), QPointF(t.x, t.y), false, {}});
        }
    }
    // More pins than in the symbol are allowed because a pin common to all parts is written once
    // per gate: with three gates, one shared pin shows up three times.
    QVERIFY(pins.size() >= part.symbol.pins.size());
    const QString difference = Test::compareWithKicadPins(part.symbol, pins);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

void TestExporterPadsSymbol::goldenTexts_data()
{
    QTest::addColumn<QString>("id");
    QTest::newRow("SOT-23") << "C8545";
    // DIP-8 (C46749) is refused: see knownRefusals.
}

void TestExporterPadsSymbol::goldenTexts()
{
    QFETCH(QString, id);
    const Test::FixturePart part = Test::loadFixturePart(id);
    QVERIFY(!part.id.isEmpty());
    QStringList messages;
    // The timestamp is fixed, and in UTC, so the generated text can be compared with a stored file
    // on any day and in any time zone.
    const ExporterPadsSymbol::Texts texts = ExporterPadsSymbol::buildLibrary(
        {part.symbol}, QDateTime(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC), messages);
    QVERIFY2(!texts.decals.isNull(), qPrintable(messages.join('\n')));
    // Both texts are compared before either result is checked, so a mismatch in the decals does
    // not keep the part types from being compared.
    const QString decals = Test::compareWithGolden("pads/" + id + "_PADS.c", texts.decals);
    const QString partTypes = Test::compareWithGolden("pads/" + id + "_PADS.p", texts.partTypes);
    QVERIFY2(decals.isEmpty(), qPrintable(decals));
    QVERIFY2(partTypes.isEmpty(), qPrintable(partTypes));
}

void TestExporterPadsSymbol::gatesAndNames()
{
    SymbolIr three = symbolNamed("LM358", 3);
    three.pins.append(pin("8", 1, 1, -1));
    // Part index -1 ties pin 8 to no single gate; with this flag set it has to appear in all
    // three.
    three.pins.last().commonToAllParts = true;
    three.pins.last().electricalType = IrPinElectricalType::Power;
    three.pins.first().electricalType = IrPinElectricalType::Input;
    const SymbolIr lower = symbolNamed("lm358");
    const SymbolIr again = symbolNamed("LM358");
    const SymbolIr clash = symbolNamed("lm358_p2"); // the second gate of the first
    const SymbolIr longName = symbolNamed(QString(45, 'A'), 2);
    const SymbolIr longTwin = symbolNamed(QString(44, 'A'), 2);
    QStringList messages;
    const ExporterPadsSymbol::Texts texts = ExporterPadsSymbol::buildLibrary(
        {three, lower, again, clash, longName, longTwin}, QDateTime(), messages);
    QVERIFY2(!texts.decals.isNull(), qPrintable(messages.join('\n')));
    QList<Test::PadsSchematicDecal> decals;
    QList<Test::PadsPartType> partTypes;
    QString error;
    QVERIFY2(Test::readPadsSchematicDecals(texts.decals, decals, &error), qPrintable(error));
    QVERIFY2(Test::readPadsPartTypes(texts.partTypes, partTypes, &error), qPrintable(error));
    QStringList names;
    for (const Test::PadsSchematicDecal &decal : decals)
        names.append(decal.name);
    // Names are cut so that the longest gate suffix still fits in 40 characters. 45 letters become
    // 37, as 37 + "_P2" is 40. The 44-letter twin shortens to the same 37, so it also needs "_2"
    // and keeps 35: 35 + 2 + 3 = 40.
    const QString a37 = QString(37, 'A'); // 40 with "_P2"
    const QString a35 = QString(35, 'A');
    // Clashes ignore case but the spelling is kept: "lm358" collides with "LM358" and becomes
    // "lm358_2", and the next "LM358" gets "_3". Gate names count as taken too, so "lm358_p2"
    // turns into "lm358_p2_2".
    QCOMPARE(names, QStringList({"LM358", "LM358_P2", "LM358_P3", "lm358_2", "LM358_3",
                                 "lm358_p2_2", a37, a37 + "_P2", a35 + "_2", a35 + "_2_P2"}));
    for (const QString &name : std::as_const(names))
        QVERIFY(name.size() <= 40);
    QCOMPARE(partTypes.first().gates.size(), 3);
    for (const Test::PadsGate &gate : partTypes.first().gates)
        QVERIFY(gate.pins.contains("8")); // common to every gate
    // Electrical types show up as letters: the Input pin 1 is written with L and the Power pin 8
    // with P.
    QVERIFY(texts.partTypes.contains("\n1 0 L P1\n"));
    QVERIFY(texts.partTypes.contains("\n8 0 P P8\n"));
    QVERIFY(texts.partTypes.contains("LM358 F I STD 0 3 0 0 0\n"));
    // y stays up: the pin of gate 2 one millimetre above the origin.
    QVERIFY(texts.decals.contains("\nT0.000000 39.370079 0 0 0 0 0 12 0 0 0 12 PIN\n"));
}

void TestExporterPadsSymbol::refusals_data()
{
    QTest::addColumn<SymbolIr>("symbol");
    QTest::addColumn<QString>("message");
    // Each row starts again from a valid one-pin symbol and breaks one thing, so the expected
    // message can come from that defect alone.
    SymbolIr s = symbolNamed("U");
    s.name = "";
    QTest::newRow("empty name") << s << "PADS: 名称清洗后为空: ";
    s = symbolNamed("U");
    s.arcs.append(IrSymbolArc{});
    QTest::newRow("arc") << s << "PADS: 符号 U 含当前 Schematic Decal writer 无法无损表达的图元";
    s = symbolNamed("U");
    s.pins[0].designator = "1 2";
    QTest::newRow("pin number") << s << "PADS: 符号 U 的引脚编号、坐标或长度无效: 1 2";
    s = symbolNamed("U");
    s.pins[0].name = "A B";
    QTest::newRow("pin name") << s << "PADS: 符号 U 的引脚名称不能包含空格或引号: A B";
    s = symbolNamed("U");
    s.rectangles.append(IrSymbolRectangle{});
    s.rectangles.last().cornerRadiusY = 1.0;
    QTest::newRow("rounded") << s << "PADS: 符号 U 的矩形包含非法值或圆角，无法无损写入";
    s = symbolNamed("U");
    s.circles.append(IrSymbolCircle{});
    QTest::newRow("circle") << s << "PADS: 符号 U 的圆图元无效";
    s = symbolNamed("U");
    s.polylines.append(IrSymbolPolyline{});
    s.polylines.last().points = {QPointF(0, 0)};
    QTest::newRow("polyline") << s << "PADS: 符号 U 的折线图元无效";
    s = symbolNamed("U");
    s.footprintName.clear();
    QTest::newRow("no footprint") << s << "PADS: 符号 U 缺少有效封装关联，无法生成 Part Type";
    s = symbolNamed("U");
    // Has no space, so it passes the pin number check of the earlier row and is refused for its
    // eight characters when the part type is built.
    s.pins[0].designator = "ABCDEFGH";
    QTest::newRow("long pin") << s << "PADS: 符号 U 的 Part Type 引脚编号无效: ABCDEFGH";
    s = symbolNamed("U");
    // Pin numbers are compared without regard to case, so "A1" repeats "a1". The message names the
    // later pin and counts parts from 1, hence part 1 for index 0.
    s.pins.append(pin("a1", 0, 1));
    s.pins.append(pin("A1", 0, 2));
    QTest::newRow("duplicate") << s << "PADS: 符号 U 的部件 1 存在重复引脚编号: A1";
}

void TestExporterPadsSymbol::refusals()
{
    QFETCH(SymbolIr, symbol);
    QFETCH(QString, message);
    const QString path = m_dir.filePath("refused_PADS.c");
    // All rows use the same path; a file left by an earlier row would make the last check fail for
    // the wrong reason.
    QFile::remove(path);
    ExporterPadsSymbol exporter;
    QVERIFY(!exporter.exportSymbolLibrary({symbol}, "L", path, false, false, QString()));
    QCOMPARE(exporter.diagnostics().last(), message);
    QVERIFY(exporter.takeAuxiliaryFiles().isEmpty());
    QVERIFY(!QFile::exists(path)); // everything is checked before the file is opened
}

void TestExporterPadsSymbol::writeFailures()
{
    // One exporter serves all the calls below. Comparing the whole diagnostics list each time also
    // shows that messages of an earlier call do not pile up.
    auto exporter = createSymbolExporter(TargetFormat::Pads);
    QVERIFY(dynamic_cast<ExporterPadsSymbol *>(exporter.get()));
    QCOMPARE(exporter->fileExtension(), QStringLiteral("_PADS.c"));
    const SymbolIr s = symbolNamed("S");
    // The first flag asks for something other than a full rewrite, which is refused before a file
    // is created.
    QVERIFY(!exporter->exportSymbolLibrary({s}, "L", m_dir.filePath("x_PADS.c"), true, false, {}));
    QCOMPARE(exporter->diagnostics(),
             QStringList{"PADS Schematic Decal 当前只支持完整重写，不支持追加或更新模式"});
    QVERIFY(!QFile::exists(m_dir.filePath("x_PADS.c")));
    QVERIFY(!exporter->exportSymbolLibrary({}, "L", m_dir.filePath("x_PADS.c"), false, false, {}));
    QCOMPARE(exporter->diagnostics(), QStringList{"PADS: 没有可导出的符号"});
    // On Linux this device opens normally but fails writes with "no space left", which reaches the
    // error path after a successful open. The companion must be withheld as well, or part types
    // would refer to decals that were not saved.
    if (QFile::exists("/dev/full")) {
        QVERIFY(!exporter->exportSymbolLibrary({s}, "L", "/dev/full", false, false, {}));
        QCOMPARE(exporter->diagnostics(),
                 QStringList{"PADS: 写入符号库时发生 I/O 错误 (No space left on device)"});
        QVERIFY(exporter->takeAuxiliaryFiles().isEmpty());
    }
    // A directory in the place of the output file makes the open itself fail, unlike the write
    // failure above.
    const QString folder = m_dir.filePath("folder_PADS.c");
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(!exporter->exportSymbolLibrary({s}, "L", folder, false, false, {}));
    QCOMPARE(exporter->diagnostics(),
             QStringList{"PADS: 无法写入符号库 " + folder + " (Is a directory)"});
    // No library name is passed here, so the companion's name follows the output file: one_PADS.c
    // gives one_PADS.p, without the directory. It also shows that the exporter still works after
    // the failures.
    QVERIFY(exporter->exportSymbol(s, m_dir.filePath("one_PADS.c")));
    QCOMPARE(exporter->takeAuxiliaryFiles().keys(), QStringList{"one_PADS.p"});
}

// The test class is declared in a .cpp file, so the moc output has to be included below, after the
// class definition.
CORVANE_TEST_GUILESS_MAIN(TestExporterPadsSymbol)
#include "tst_ExporterPadsSymbol.moc"
