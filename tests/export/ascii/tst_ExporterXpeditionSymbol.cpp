/*
 * Exports symbols to Xpedition symbol files, one per part, and checks the pins read back from
 * them. pinsOf turns a file's text into pins in millimetres; everyFixture gathers them over the
 * parts of a symbol and passes them to the KiCad comparison. It depends on initTestCase having
 * filled m_parts, and on pins being written in record order, since a hidden pin number cannot be
 * read back. The other tests compare stored texts and use hand-made symbols for common pins,
 * hidden numbers, renaming and failures.
 */
#include "export/ascii/ExporterXpeditionSymbol.h"
#include "export/ascii/XpeditionHkp.h"
#include "export/core/ExporterFactory.h"
#include "support/AsciiExportFixtures.h"
#include "support/AsciiGolden.h"
#include "support/TestFiles.h"
#include "support/TestSupport.h"
#include "support/ZipTestSupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

using namespace Corvane;

// Xpedition symbol archives: every saved answer is packed, read back by Python's zipfile,
// and its pins compared with our KiCad symbol, part by part, in the file's y-up frame.

namespace {

// A pin as its P line gives it. The number comes from a later attribute line and stays empty when
// the symbol hides it.
struct SymbolPin
{
    int index = 0;
    QPointF at;    // mm, y up
    QPointF other; // the pin's other end
    QString number;
};

// A P line opens a pin and the attribute lines after it belong to that pin, so the order of lines
// matters. Coordinates are thousandths of an inch: -100 becomes -2.54 mm.
QList<SymbolPin> pinsOf(const QString &file)
{
    QList<SymbolPin> pins;
    for (const QString &line : file.split('\n')) {
        const QStringList f = line.split(' ');
        // Nine fields are the full form of a pin line: letter, index, two points and three more
        // values. An empty line is harmless, as split still returns one empty field.
        if (f.first() == "P" && f.size() == 9) {
            SymbolPin pin;
            pin.index = f.at(1).toInt();
            pin.at = QPointF(f.at(2).toDouble() * 0.0254, f.at(3).toDouble() * 0.0254);
            pin.other = QPointF(f.at(4).toDouble() * 0.0254, f.at(5).toDouble() * 0.0254);
            pins.append(pin);
        } else if (line.startsWith("A ") && line.contains(" 8 0 3 3 #=") && !pins.isEmpty()) {
            // Everything after the first "#=" is the number. The check for an existing pin keeps
            // last() from being called on an empty list.
            pins.last().number = line.section("#=", 1);
        }
    }
    return pins;
}

} // namespace

class TestExporterXpeditionSymbol : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void everyFixture_data();
    void everyFixture();
    void goldenTexts_data();
    void goldenTexts();
    void partsAndPins();
    void refusalsAndFailures();

private:
    QTemporaryDir m_dir;
    // Filled once by initTestCase; the rows hold indexes into it.
    QList<Test::FixturePart> m_parts;
};

void TestExporterXpeditionSymbol::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_parts = Test::startFixtureTest();
    QVERIFY2(m_parts.size() >= 10, "the components answers of the fixtures are missing");
}

void TestExporterXpeditionSymbol::everyFixture_data()
{
    Test::addFixtureRows(m_parts);
}

// Checks each part's file on its own, then all written pins together against KiCad, which covers
// positions and both ends.
void TestExporterXpeditionSymbol::everyFixture()
{
    QFETCH(int, index);
    const Test::FixturePart &part = m_parts.at(index);
    const QString path = m_dir.filePath(part.id + "_Symbols.zip");
    ExporterXpeditionSymbol exporter;
    QVERIFY2(exporter.exportSymbolLibrary({part.symbol}, part.id, path, false, false, {}),
             qPrintable(exporter.diagnostics().join('\n')));
    QStringList names;
    QMap<QString, QByteArray> entries;
    QString error;
    QVERIFY2(Test::readZipWithPython(path, names, entries, &error), qPrintable(error));
    // A symbol may state 0 parts and still gets one file, ending in ".1".
    const int parts = std::max(part.symbol.partCount, 1);
    QCOMPARE(names.size(), parts);

    QList<Test::WrittenPin> written;
    for (int k = 0; k < parts; ++k) {
        const QString name =
            XpeditionHkp::sanitizeName(part.symbol.name) + "." + QString::number(k + 1);
        QCOMPARE(names.at(k), name);
        const QString file = QString::fromUtf8(entries.value(name));
        QVERIFY(file.startsWith("V 50\nK 1000000000 "));
        QVERIFY(file.endsWith("\nE\n"));
        const QList<SymbolPin> pins = pinsOf(file);
        // The P lines list the part's pins (its own and the common ones) in record order.
        QStringList numbers;
        // The numbers expected in this file, in the order of the symbol's list. A common pin is
        // expected in every part, whatever its partIndex.
        for (const IrPin &pin : part.symbol.pins) {
            if (pin.commonToAllParts || pin.partIndex == k)
                numbers.append(pin.designator);
        }
        QCOMPARE(pins.size(), numbers.size());
        for (qsizetype n = 0; n < pins.size(); ++n) {
            QCOMPARE(pins.at(n).index, int(n) + 1);
            if (!pins.at(n).number.isEmpty())
                QCOMPARE(pins.at(n).number, numbers.at(n));
            // The expected number is passed on, not the one read, because the file has none for a
            // pin with a hidden number.
            written.append({numbers.at(n), k, pins.at(n).at, true, pins.at(n).other});
        }
    }
    // More pins can be written than the symbol has, as common ones repeat: with two parts, one pin
    // each and one common pin, 3 records become 4.
    QVERIFY(written.size() >= part.symbol.pins.size());
    const QString difference = Test::compareWithKicadPins(part.symbol, written);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

void TestExporterXpeditionSymbol::goldenTexts_data()
{
    QTest::addColumn<QString>("id");
    QTest::newRow("SOT-23") << "C8545";
    QTest::newRow("DIP-8") << "C46749";
}

// Part index 0 belongs to the file name ending in ".1". An empty difference means that the texts
// agree.
void TestExporterXpeditionSymbol::goldenTexts()
{
    QFETCH(QString, id);
    const Test::FixturePart part = Test::loadFixturePart(id);
    QVERIFY(!part.id.isEmpty());
    const QString name = XpeditionHkp::sanitizeName(part.symbol.name);
    const QString difference = Test::compareWithGolden(
        "xpedition/" + id + ".1",
        QString::fromUtf8(ExporterXpeditionSymbol::buildSymbolFile(part.symbol, name, 0)));
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

// A two-part symbol with a pin for each part and one common pin; first the texts are checked, then
// the names in an archive.
void TestExporterXpeditionSymbol::partsAndPins()
{
    SymbolIr s;
    s.name = "LM358";
    s.designatorPrefix = "U";
    s.partCount = 2;
    IrPin a;
    a.designator = "1";
    a.name = "OUT";
    a.length = 2.54;
    a.electricalType = IrPinElectricalType::Passive;
    IrPin b = a;
    b.designator = "2";
    b.partIndex = 1;
    b.electricalType = IrPinElectricalType::Unspecified;
    b.showDesignator = false;
    IrPin common = a;
    common.designator = "8";
    common.commonToAllParts = true;
    common.partIndex = -1;
    common.direction = IrPinDirection::Up;
    s.pins = {a, b, common};
    IrSymbolRectangle r;
    r.x1 = 2.54;
    r.y1 = 1.27;
    s.rectangles = {r};
    s.texts.append(IrSymbolText{});
    const QString first =
        QString::fromUtf8(ExporterXpeditionSymbol::buildSymbolFile(s, "LM358", 0));
    // The length 2.54 mm is 100 thousandths, so the other end lies at x = -100. The common pin,
    // turned up, has it at y = -100 and takes index 2, since pin 2 of the other part is not
    // counted.
    QVERIFY(first.contains("\nP 1 0.0000 0.0000 -100.0000 0.0000 0 2 0\n"));
    QVERIFY(first.contains("\nA 0.0000 0.0000 10 0 2 0 PINTYPE=PASSIVE\n"));
    QVERIFY(first.contains("\nP 2 0.0000 0.0000 0.0000 -100.0000 0 0 0\n"));
    QCOMPARE(first.count("|GRPHSTL -1 0 0 1"), 4);
    const QString second =
        QString::fromUtf8(ExporterXpeditionSymbol::buildSymbolFile(s, "LM358", 1));
    QVERIFY(!second.contains("#=2")); // its number is hidden
    // The part's own pin is Unspecified and gets no type, so at most the common pin adds a PINTYPE
    // line.
    QVERIFY(!second.contains("PINTYPE=", Qt::CaseSensitive) || second.count("PINTYPE=") == 1);
    QVERIFY(!second.contains("l 2 "));

    ExporterXpeditionSymbol exporter;
    const QString path = m_dir.filePath("parts_Symbols.zip");
    SymbolIr twin = s;
    // The trailing space is lost in sanitizing, so both symbols want the name LM358 and the second
    // becomes LM358_2. The message below keeps the space, hence its two blanks before the arrow.
    twin.name = "LM358 ";
    twin.partCount = 0;
    QVERIFY(exporter.exportSymbolLibrary({s, twin}, "L", path, false, false, {}));
    QStringList names;
    QMap<QString, QByteArray> entries;
    QString error;
    QVERIFY2(Test::readZipWithPython(path, names, entries, &error), qPrintable(error));
    QCOMPARE(names, QStringList({"LM358.1", "LM358.2", "LM358_2.1"}));
    QVERIFY(exporter.diagnostics().contains("Xpedition 符号 LM358 包含当前未写入的 IR 图元"));
    QVERIFY(exporter.diagnostics().contains("Xpedition 符号名称重复，已重命名：LM358  -> LM358_2"));
}

// Covers the refused mode, a failing write and a skipped symbol, with one exporter whose
// diagnostics start afresh on each call.
void TestExporterXpeditionSymbol::refusalsAndFailures()
{
    auto exporter = createSymbolExporter(TargetFormat::Xpedition);
    QVERIFY(dynamic_cast<ExporterXpeditionSymbol *>(exporter.get()));
    QCOMPARE(exporter->fileExtension(), QStringLiteral("_Symbols.zip"));
    SymbolIr s;
    s.name = "S";
    const QString path = m_dir.filePath("kept_Symbols.zip");
    QVERIFY(!exporter->exportSymbolLibrary({s}, "L", path, true, false, {}));
    QCOMPARE(exporter->diagnostics(), QStringList{"Xpedition 符号 ZIP 暂不支持追加或更新模式"});
    // Has to come before the last export below, which writes to this same path.
    QVERIFY(!QFile::exists(path));
    // Writing to this Linux device fails for lack of space, so the error message can be tested
    // without a full disk.
    if (QFile::exists("/dev/full")) {
        QVERIFY(!exporter->exportSymbolLibrary({s}, "L", "/dev/full", false, false, {}));
        QCOMPARE(exporter->diagnostics(),
                 QStringList{"无法写入 Xpedition 符号 ZIP：full (No space left on device)"});
    }
    SymbolIr blank;
    blank.name = " ";
    QVERIFY(exporter->exportSymbol(blank, path));
    QCOMPARE(exporter->diagnostics(), QStringList{"跳过名称为空的 Xpedition 符号"});
    // The size of a ZIP archive without entries: skipping the nameless symbol counts as success
    // and still writes a file.
    QCOMPARE(Test::readFile(path).size(), 22);
}

CORVANE_TEST_GUILESS_MAIN(TestExporterXpeditionSymbol)
#include "tst_ExporterXpeditionSymbol.moc"
