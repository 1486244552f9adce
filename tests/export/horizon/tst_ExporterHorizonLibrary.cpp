/*
 * Runs the Horizon exporter on small hand-made components and on the stored fixtures, then reads
 * the written pool folder back as JSON and checks files, names, links and coordinates. Links
 * between files are checked by recomputing the identifiers with horizonUuid from a kind and a path
 * such as "C2040/part/0", so a change to those paths breaks the tests on purpose. A model
 * placement is compared with what the KiCad footprint writer gives for the same model. Most tests
 * write into one shared temporary folder, each under its own pool name, after initTestCase has set
 * the locale. Several reuse one exporter for a number of calls, relying on its diagnostics
 * covering only the latest call.
 */
#include "export/core/ExporterFactory.h"
#include "export/core/FootprintAnchor.h"
#include "export/horizon/ExporterHorizonLibrary.h"
#include "export/horizon/HorizonComponentWriter.h"
#include "export/horizon/HorizonPoolConventions.h"
#include "export/kicad/ExporterFootprint.h"
#include "support/HorizonTestSupport.h"
#include "support/SexprReader.h"
#include "support/TestFiles.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QJsonArray>
#include <QJsonObject>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>

using namespace Corvane;

namespace {

// Sets no kind or layer: the defaults stand for a surface pad, as the "blank SMD pad" row expects.
// The size is in millimetres.
IrPad smdPad(const QString &number, double x, double y)
{
    IrPad pad;
    pad.number = number;
    pad.x = x;
    pad.y = y;
    pad.size = QSizeF(1.0, 0.6);
    return pad;
}

// The pads lie 2 mm apart around (1016, 762), far from zero. A position written without
// subtracting the anchor would therefore be wrong by about a metre and could not pass unnoticed.
FootprintIr twoPadFootprint(const QString &name, const QString &first = "1",
                            const QString &second = "2")
{
    FootprintIr footprint;
    footprint.name = name;
    footprint.pads = {smdPad(first, 1015.0, 762.0), smdPad(second, 1017.0, 762.0)};
    return footprint;
}

// Its pins "1" and "2" match the default pad numbers of twoPadFootprint, so the two together give
// a complete pad map.
SymbolIr twoPinSymbol(const QString &name)
{
    SymbolIr symbol;
    symbol.name = name;
    symbol.designatorPrefix = "R";
    for (const char *number : {"1", "2"}) {
        IrPin pin;
        pin.designator = number;
        pin.electricalType = IrPinElectricalType::Passive;
        pin.x = pin.designator == "1" ? -5.08 : 5.08;
        symbol.pins.append(pin);
    }
    return symbol;
}

// Symbols are called "RES" unless a test says otherwise. Components in one export thus normally
// share a symbol name and differ only by lcscId.
LibraryExportItem item(const QString &lcscId, const FootprintIr &footprint,
                       const QString &symbolName = "RES")
{
    LibraryExportItem component;
    component.lcscId = lcscId;
    component.symbol = twoPinSymbol(symbolName);
    component.footprint = footprint;
    return component;
}

// Paths are relative so that the lists of two pools can be compared directly, and sorted because
// QDirIterator promises no order.
QStringList allFiles(const QString &folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(QDir(folder).relativeFilePath(it.next()));
    files.sort();
    return files;
}

} // namespace

class TestExporterHorizonLibrary : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void factoryGivesOneObjectOnBothSides();
    void refusalsLeaveTheStagingFolderEmpty_data();
    void refusalsLeaveTheStagingFolderEmpty();
    void reExportIsByteIdentical();
    void exportAddsToAnExistingPool();
    void componentFilesAndPadMap();
    void viasAndHolesNeedNoPin();
    void padMapProblemsAreAllReported();
    void symbolsOfTwoComponentsWithOneNameStayApart();
    void multiPartGates();
    void gateSuffix_data();
    void gateSuffix();
    void modelGoesWhereOurKicadFootprintPutsIt();
    void modelsWithoutStepData();
    void dotNamesStayInsideThePool();
    void singleFootprintAndSymbolPools();

private:
    // Removed with its content when the test object goes. Pool names inside it must differ between
    // tests, since an export adds to a pool that is already there.
    QTemporaryDir m_dir;
};

// Qt Test calls this before the other slots. German writes a decimal comma, so a number formatted
// with the default locale would show up as broken output in the tests that follow.
void TestExporterHorizonLibrary::initTestCase()
{
    QLocale::setDefault(QLocale(QLocale::German));
    QVERIFY(m_dir.isValid());
}

void TestExporterHorizonLibrary::factoryGivesOneObjectOnBothSides()
{
    auto footprints = createFootprintExporter(TargetFormat::Horizon);
    auto symbols = createSymbolExporter(TargetFormat::Horizon);
    // dynamic_cast gives null for any other exporter class, so this checks the concrete type
    // behind the two interfaces.
    QVERIFY(dynamic_cast<ExporterHorizonLibrary *>(footprints.get()));
    QVERIFY(dynamic_cast<ExporterHorizonLibrary *>(symbols.get()));
    QCOMPARE(footprints->fileExtension(), QStringLiteral(".pool"));
    QCOMPARE(symbols->fileExtension(), QStringLiteral(".pool"));
    // A pool is a folder, not a single file, although it has an extension.
    QVERIFY(footprints->isDirectoryOutput() && symbols->isDirectoryOutput());
    QVERIFY(footprints->diagnostics().isEmpty());
}

// Each row holds components that cannot be exported and the exact message expected. Many of them
// are clashes that appear only once names are made fit for file names, when '/' turns into '_'.
void TestExporterHorizonLibrary::refusalsLeaveTheStagingFolderEmpty_data()
{
    QTest::addColumn<QList<LibraryExportItem>>("items");
    QTest::addColumn<QString>("message");

    FootprintIr keepOut = twoPadFootprint("SOT");
    // Only the third track is on the keep-out layer, so the message has to name number 3:
    // positions are counted from 1.
    keepOut.tracks = {IrTrack{}, IrTrack{}, IrTrack{}};
    keepOut.tracks[2].layer = IrLayer::KeepOut;
    QTest::addRow("KeepOut track") << QList<LibraryExportItem>{item("C1", keepOut)}
                                   << "Horizon: 封装 SOT 的第 3 个 Track 使用 KeepOut 层；"
                                      "该图元没有等价的原生 keepout 表达，已拒绝导出";
    // Both names become R_0603 and would write the same package folder. The message gives the
    // cleaned name first, then the two originals.
    QTest::addRow("R/0603 and R_0603")
        << QList<LibraryExportItem>{item("C1", twoPadFootprint("R/0603")),
                                    item("C2", twoPadFootprint("R_0603"))}
        << "Horizon: 封装 名称清洗后输出路径冲突：R_0603（R/0603 与 R_0603）";
    QTest::addRow("duplicate pads")
        << QList<LibraryExportItem>{item("C1", twoPadFootprint("F", "1", "1"))}
        << "Horizon: 封装 F 存在重复焊盘编号 1";
    // A number made of a blank counts as empty, and a surface pad must have one. Unnumbered
    // through-hole pads are accepted in viasAndHolesNeedNoPin.
    QTest::addRow("blank SMD pad")
        << QList<LibraryExportItem>{item("C1", twoPadFootprint("F", "1", " "))}
        << "Horizon: 封装 F 存在空焊盘编号";
    // Padstack files are called footprint-pad, so pads "1/2" and "1_2" of F would both end as
    // F-1_2.
    QTest::addRow("1/2 and 1_2") << QList<LibraryExportItem>{item(
                                        "C1", twoPadFootprint("F", "1/2", "1_2"))}
                                 << "Horizon: 焊盘 名称清洗后输出路径冲突：F-1_2（F/1/2 与 F/1_2）";
    // Two footprints whose padstack files would be one: the first is named from its own
    // footprint, read again once the second comes.
    QTest::addRow("F/1-2 and F-1/2")
        << QList<LibraryExportItem>{item("C1", twoPadFootprint("F", "1-2", "3")),
                                    item("C2", twoPadFootprint("G", "1", "2")),
                                    item("C3", twoPadFootprint("F-1", "2", "4"))}
        << "Horizon: 焊盘 名称清洗后输出路径冲突：F-1-2（F/1-2 与 F-1/2）";
    // Mounting holes get the names MH1, MH2 and so on for their padstacks, so a pad that is really
    // numbered MH1 wants the same file F-MH1.
    FootprintIr holeName = twoPadFootprint("F", "MH1", "2");
    holeName.holes = {IrHole{1016.0, 763.0, 0.5, false}};
    QTest::addRow("pad named like a mounting hole")
        << QList<LibraryExportItem>{item("C1", holeName)}
        << "Horizon: 焊盘 名称清洗后输出路径冲突：F-MH1（F/MH1 与 F/MH1（安装孔））";
    // Despite the variable's name the pad stays in place; only its width changes, from 1.0 to 2.0.
    // That is enough to make it a different geometry under the same name.
    FootprintIr moved = twoPadFootprint("F");
    moved.pads[1].size = QSizeF(2.0, 0.6);
    QTest::addRow("one name, two geometries")
        << QList<LibraryExportItem>{item("C1", twoPadFootprint("F")), item("C2", moved)}
        << "Horizon: 封装 F 在 C1 与 C2 中的焊盘不同；同名封装只能有一种几何";
    // The first of a name is read again only once its name comes back; a later different
    // one is still named against the first.
    QTest::addRow("third of a name differs")
        << QList<LibraryExportItem>{item("C1", twoPadFootprint("F")),
                                    item("C2", twoPadFootprint("G")),
                                    item("C3", twoPadFootprint("F")), item("C4", moved)}
        << "Horizon: 封装 F 在 C1 与 C4 中的焊盘不同；同名封装只能有一种几何";
    // The footprint F occurs twice here but is identical, which is allowed. Only the component
    // keys clash, both becoming C1_2.
    QTest::addRow("component keys clash")
        << QList<LibraryExportItem>{item("C1/2", twoPadFootprint("F")),
                                    item("C1_2", twoPadFootprint("F"))}
        << "Horizon: 组件 名称清洗后输出路径冲突：C1_2（C1/2 与 C1_2）";
}

void TestExporterHorizonLibrary::refusalsLeaveTheStagingFolderEmpty()
{
    QFETCH(QList<LibraryExportItem>, items);
    QFETCH(QString, message);
    QTemporaryDir staging;
    ExporterHorizonLibrary exporter;
    QVERIFY(!exporter.exportFullLibrary(items, "lib", staging.path(), true, QString()));
    QVERIFY2(exporter.diagnostics().contains(message),
             qPrintable(exporter.diagnostics().join('\n')));
    // Hidden entries count as well. Refusal has to come before anything is written, or half a pool
    // would be left behind.
    QVERIFY(QDir(staging.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));

    // The footprint side refuses the same footprints the same way.
    QList<FootprintIr> footprints;
    for (const LibraryExportItem &component : items)
        footprints.append(component.footprint);
    // A clash of component keys does not exist for footprints alone: the same footprints would
    // export without complaint, so this row ends here.
    if (message.contains(QStringLiteral("组件")))
        return;
    // The same exporter is used again on purpose: the refusal before must leave nothing behind
    // that changes this call.
    QVERIFY(!exporter.exportFootprintLibrary(footprints, "lib", staging.path(), false, true,
                                             QString(), QString(), false, QString()));
    QVERIFY(QDir(staging.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
}

// Identifiers, key order and numbers must depend on the input alone. A random identifier, a time
// stamp or an unordered container in the output would make the files differ.
void TestExporterHorizonLibrary::reExportIsByteIdentical()
{
    QList<LibraryExportItem> items;
    for (const Test::FixtureComponent &component : Test::loadFixtureComponents())
        items.append(component.item);
    // Guards against passing with few or no fixtures loaded, when there would be hardly anything
    // to compare.
    QVERIFY(items.size() >= 10);
    const QString first = m_dir.filePath("first.pool");
    const QString second = m_dir.filePath("second.pool");
    ExporterHorizonLibrary exporter;
    QVERIFY2(exporter.exportFullLibrary(items, "lib", first, true, QString()),
             qPrintable(exporter.diagnostics().join('\n')));
    // Runs on the exporter that has just written the first pool, so state kept from one run to the
    // next would show up as a difference.
    QVERIFY(exporter.exportFullLibrary(items, "lib", second, true, QString()));
    const QStringList files = allFiles(first);
    QCOMPARE(allFiles(second), files);
    for (const QString &file : files)
        QVERIFY2(Test::readFile(first + '/' + file) == Test::readFile(second + '/' + file),
                 qPrintable(file));
    // Over itself: the same files, unchanged.
    QVERIFY(exporter.exportFullLibrary(items, "lib", first, true, QString()));
    // The list is compared as well as the contents: writing over a pool must neither add files nor
    // lose any.
    QCOMPARE(allFiles(first), files);
    for (const QString &file : files)
        QVERIFY(Test::readFile(first + '/' + file) == Test::readFile(second + '/' + file));
    // pool.json of a pool named "abc".
    QVERIFY(exporter.exportFullLibrary(items.mid(0, 1), "abc", m_dir.filePath("abc.pool"), false,
                                       QString()));
    // The expected identifier follows from the pool name "abc" alone. If it changes, an existing
    // pool that is exported again gets a new identity.
    QCOMPARE(Test::readJsonObject(m_dir.filePath("abc.pool/pool.json")).value("uuid").toString(),
             QStringLiteral("e04323f7-188e-51f0-b0fe-ac249418151a"));
}

void TestExporterHorizonLibrary::exportAddsToAnExistingPool()
{
    const QString pool = m_dir.filePath("existing.pool");
    QVERIFY(QDir().mkpath(pool + "/parts"));
    // Stands for a part that the user already has in the pool and that this export knows nothing
    // about.
    QVERIFY(Test::writeFile(pool + "/parts/other.json", "{}"));
    ExporterHorizonLibrary exporter;
    QVERIFY(exporter.exportFullLibrary({item("C1", twoPadFootprint("F"))}, "lib", pool, true,
                                       QString()));
    QCOMPARE(Test::readFile(pool + "/parts/other.json"), QByteArray("{}"));
    QVERIFY(QFileInfo::exists(pool + "/parts/C1.json"));
    // Appending and updating change nothing for a pool.
    QVERIFY(exporter.exportSymbolLibrary({twoPinSymbol("S")}, "lib", pool, true, true, "d"));
    // Without a component there is no lcscId, so the files are named after the symbol: S-1 is the
    // first part of "S".
    QVERIFY(QFileInfo::exists(pool + "/units/S-1.json"));
}

// Follows one component through all its files. The component key C2040 names unit, symbol, entity
// and part, while package and padstacks go by the footprint name SOD.
void TestExporterHorizonLibrary::componentFilesAndPadMap()
{
    const QString pool = m_dir.filePath("component.pool");
    LibraryExportItem component = item("C2040", twoPadFootprint("SOD"));
    component.manufacturerPart = "MPN-1";
    ExporterHorizonLibrary exporter;
    QVERIFY2(exporter.exportFullLibrary({component}, "lib", pool, true, QString()),
             qPrintable(exporter.diagnostics().join('\n')));
    for (const char *file :
         {"units/C2040-1.json", "symbols/C2040-1.json", "entities/C2040.json", "parts/C2040.json",
          "packages/SOD/package.json", "padstacks/SOD-1.json", "padstacks/default-via.json"})
        QVERIFY2(QFileInfo::exists(pool + '/' + file), file);
    // The two pads are alike: they share one padstack, written where pad 1's would be.
    QVERIFY(!QFileInfo::exists(pool + "/padstacks/SOD-2.json"));
    const QJsonObject entity = Test::readJsonObject(pool + "/entities/C2040.json");
    const QJsonObject gate = entity.value("gates").toObject().begin().value().toObject();
    // A component with a single part has one gate called "Main" without a suffix; multiPartGates
    // shows the names used for more parts.
    QCOMPARE(gate.value("name").toString(), QStringLiteral("Main"));
    QCOMPARE(gate.value("suffix").toString(), QString());
    QCOMPARE(gate.value("unit").toString(), horizonUuid("unit", "C2040/part/0"));
    QCOMPARE(entity.value("prefix").toString(), QStringLiteral("R")); // from the symbol
    const QJsonObject part = Test::readJsonObject(pool + "/parts/C2040.json");
    QCOMPARE(part.value("MPN").toArray(), (QJsonArray{false, "MPN-1"}));
    // The value falls back to the component key here, since the item has no name of its own; the
    // symbol's name "RES" is not used.
    QCOMPARE(part.value("value").toArray(), (QJsonArray{false, "C2040"}));
    const QJsonObject padMap = part.value("pad_map").toObject();
    QCOMPARE(padMap.size(), 2);
    // The map is keyed by the identifier of the package pad, and its entry names a gate and a pin.
    // Pin identifiers are built from the designator, so they survive a change in pin order.
    const QJsonObject pad1 = padMap.value(horizonUuid("package-pad", "SOD/1")).toObject();
    QCOMPARE(pad1.value("gate").toString(), horizonUuid("gate", "C2040/part/0"));
    QCOMPARE(pad1.value("pin").toString(), horizonUuid("unit-pin", "C2040/part/0/designator/1"));
    // Pad 1 lies left of the anchor at the same height: x -1 mm, y 0.
    const QJsonObject package = Test::readJsonObject(pool + "/packages/SOD/package.json");
    const QJsonObject placement = package.value("pads")
                                      .toObject()
                                      .value(horizonUuid("package-pad", "SOD/1"))
                                      .toObject()
                                      .value("placement")
                                      .toObject();
    // Lengths are whole nanometres: (1015 - 1016) mm = -1 mm = -1000000.
    QCOMPARE(placement.value("shift").toArray(), (QJsonArray{-1000000, 0}));
    const QJsonObject padstack = Test::readJsonObject(pool + "/padstacks/SOD-1.json");
    QCOMPARE(padstack.value("name").toString(), QStringLiteral("Pad 1 and 1 more"));
    // Both pads must point to the one shared padstack. A reference to the file SOD-2 that was
    // never written would leave pad 2 without a shape.
    for (const char *pad : {"SOD/1", "SOD/2"})
        QCOMPARE(package.value("pads")
                     .toObject()
                     .value(horizonUuid("package-pad", pad))
                     .toObject()
                     .value("padstack")
                     .toString(),
                 padstack.value("uuid").toString());
    // The all-zero identifier is written when the package has no model.
    QCOMPARE(package.value("default_model").toString(),
             QStringLiteral("00000000-0000-0000-0000-000000000000"));
}

// The footprint has five things that become package pads, but only two of them carry a number. The
// others must neither be refused nor appear in the pad map.
void TestExporterHorizonLibrary::viasAndHolesNeedNoPin()
{
    FootprintIr footprint = twoPadFootprint("F");
    IrPad via;
    via.kind = IrPadKind::ThroughHole;
    via.shape = IrPadShape::Ellipse;
    via.size = QSizeF(0.6, 0.6);
    via.holeDiameter = 0.3;
    via.layer = IrLayer::MultiLayer;
    via.x = 1016.0;
    via.y = 762.0;
    // Differs from the via only in its plating, which alone decides between the VIA and NPTH names
    // below.
    IrPad hole = via;
    hole.plated = false;
    footprint.pads << via << hole;
    footprint.holes = {IrHole{1016.0, 764.0, 0.5, false}};
    const QString pool = m_dir.filePath("vias.pool");
    ExporterHorizonLibrary exporter;
    QVERIFY2(exporter.exportFullLibrary({item("C9", footprint)}, "lib", pool, false, QString()),
             qPrintable(exporter.diagnostics().join('\n')));
    // The number is the position in the pad list counted from 1: the via is the third pad and the
    // unplated hole the fourth. Entries of the separate holes list are counted on their own, hence
    // MH1.
    QVERIFY(QFileInfo::exists(pool + "/padstacks/F-VIA3.json"));
    QVERIFY(QFileInfo::exists(pool + "/padstacks/F-NPTH4.json"));
    QVERIFY(QFileInfo::exists(pool + "/padstacks/F-MH1.json"));
    const QJsonObject package = Test::readJsonObject(pool + "/packages/F/package.json");
    // Two surface pads, the via, the unplated pad and the mounting hole: 2 + 1 + 1 + 1 = 5.
    QCOMPARE(package.value("pads").toObject().size(), 5);
    const QJsonObject part = Test::readJsonObject(pool + "/parts/C9.json");
    // Only pads 1 and 2 belong to symbol pins.
    QCOMPARE(part.value("pad_map").toObject().size(), 2);
    QVERIFY(Test::readJsonObject(pool + "/padstacks/F-VIA3.json")
                .value("holes")
                .toObject()
                .begin()
                .value()
                .toObject()
                .value("plated")
                .toBool());
}

void TestExporterHorizonLibrary::padMapProblemsAreAllReported()
{
    // Pads 1 and 3 meet pins 1, 2 and, after the next line, a second 1. That gives one problem of
    // each kind: a pin number used twice, a pad without a pin and a pin without a pad.
    LibraryExportItem component = item("C5", twoPadFootprint("F", "1", "3"));
    component.symbol.pins.append(component.symbol.pins.first()); // pin 1 twice
    ExporterHorizonLibrary exporter;
    const QString pool = m_dir.filePath("badmap.pool");
    QVERIFY(!exporter.exportFullLibrary({component}, "lib", pool, false, QString()));
    // One run has to report all three, so that a user can correct the component in one go instead
    // of meeting the next message after each attempt.
    const QStringList messages = exporter.diagnostics();
    QVERIFY(messages.contains("Horizon: 组件 C5 的符号引脚编号 1 重复，无法建立唯一 pad_map"));
    QVERIFY(messages.contains("Horizon: 组件 C5 的焊盘 3 找不到符号引脚"));
    QVERIFY(messages.contains("Horizon: 组件 C5 的符号引脚 2 找不到对应焊盘"));
    QVERIFY(!QFileInfo::exists(pool + "/parts/C5.json"));
}

void TestExporterHorizonLibrary::symbolsOfTwoComponentsWithOneNameStayApart()
{
    const QString pool = m_dir.filePath("twins.pool");
    ExporterHorizonLibrary exporter;
    QVERIFY(exporter.exportFullLibrary(
        {item("C1", twoPadFootprint("F")), item("C2", twoPadFootprint("F"))}, "lib", pool, false,
        QString()));
    const QString first =
        Test::readJsonObject(pool + "/symbols/C1-1.json").value("uuid").toString();
    const QString second =
        Test::readJsonObject(pool + "/symbols/C2-1.json").value("uuid").toString();
    // The identifier is built from the component key and the part, not from the symbol name "RES"
    // that both share; otherwise the second symbol would replace the first.
    QCOMPARE(first, horizonUuid("symbol", "C1/part/0"));
    QVERIFY(first != second);
    // Both parts share the one package.
    QCOMPARE(Test::readJsonObject(pool + "/parts/C1.json").value("package"),
             Test::readJsonObject(pool + "/parts/C2.json").value("package"));
}

// Exports the same three-part symbol twice, once inside a component and once alone, because the
// gates get suffixes only in the full export.
void TestExporterHorizonLibrary::multiPartGates()
{
    LibraryExportItem component = item("C3", FootprintIr());
    component.symbol.partCount = 3;
    component.footprint = twoPadFootprint("F", "1", "2");
    // Valid indices are 0 to 2, so 5 is brought down to 2.
    component.symbol.pins[0].partIndex = 5; // beyond the last part: the last gate
    // A pad can be mapped to one gate only. For a pin common to all parts that is the first gate,
    // as the last check of this test shows.
    component.symbol.pins[1].commonToAllParts = true;
    const QString full = m_dir.filePath("gates-full.pool");
    const QString symbols = m_dir.filePath("gates-symbols.pool");
    ExporterHorizonLibrary exporter;
    QVERIFY2(exporter.exportFullLibrary({component}, "lib", full, false, QString()),
             qPrintable(exporter.diagnostics().join('\n')));
    QVERIFY(exporter.exportSymbolLibrary({component.symbol}, "lib", symbols, false, false, ""));
    for (int k = 0; k < 3; ++k) {
        const QString gateUuid = horizonUuid("gate", QStringLiteral("C3/part/%1").arg(k));
        const QJsonObject gate = Test::readJsonObject(full + "/entities/C3.json")
                                     .value("gates")
                                     .toObject()
                                     .value(gateUuid)
                                     .toObject();
        QCOMPARE(gate.value("name").toString(), QStringLiteral("Part %1").arg(k + 1));
        // Parts 0, 1 and 2 get A, B and C. gateSuffix covers what comes after Z.
        QCOMPARE(gate.value("suffix").toString(), QString(QChar(u'A' + k)));
        QVERIFY(QFileInfo::exists(full + QStringLiteral("/units/C3-%1.json").arg(k + 1)));
        // The unit's name comes from the symbol, RES, while its file name uses the component key
        // C3.
        QCOMPARE(Test::readJsonObject(full + QStringLiteral("/units/C3-%1.json").arg(k + 1))
                     .value("name")
                     .toString(),
                 QStringLiteral("RES_Part%1").arg(k + 1));
    }
    const QJsonObject symbolGates =
        Test::readJsonObject(symbols + "/entities/RES.json").value("gates").toObject();
    QCOMPARE(symbolGates.size(), 3);
    // Exported on their own, the three gates still exist but have no suffix.
    for (const QJsonValue &gate : symbolGates)
        QCOMPARE(gate.toObject().value("suffix").toString(), QString());
    const QJsonObject padMap =
        Test::readJsonObject(full + "/parts/C3.json").value("pad_map").toObject();
    QCOMPARE(padMap.value(horizonUuid("package-pad", "F/1")).toObject().value("gate").toString(),
             horizonUuid("gate", "C3/part/2"));
    QCOMPARE(padMap.value(horizonUuid("package-pad", "F/2")).toObject().value("gate").toString(),
             horizonUuid("gate", "C3/part/0"));
}

// Counts like spreadsheet columns: there is no zero digit, so AA follows Z directly. One letter
// covers indices 0 to 25 and two letters the next 26 * 26 = 676, up to 701; 702 is the first with
// three.
void TestExporterHorizonLibrary::gateSuffix_data()
{
    QTest::addColumn<int>("part");
    QTest::addColumn<QString>("suffix");
    QTest::addRow("first") << 0 << "A";
    QTest::addRow("26th") << 25 << "Z";
    QTest::addRow("27th") << 26 << "AA";
    QTest::addRow("28th") << 27 << "AB";
    QTest::addRow("702nd") << 701 << "ZZ";
    QTest::addRow("703rd") << 702 << "AAA";
}

void TestExporterHorizonLibrary::gateSuffix()
{
    QFETCH(int, part);
    QFETCH(QString, suffix);
    QCOMPARE(horizonGateSuffix(part), suffix);
}

void TestExporterHorizonLibrary::modelGoesWhereOurKicadFootprintPutsIt()
{
    FootprintIr footprint = twoPadFootprint("SOD"); // anchor (1016, 762)
    Model3DIr model;
    model.name = "body";
    // Chosen so that each axis is off the anchor by a different amount, which makes swapped axes
    // or a wrong sign visible.
    model.offsetX = 1016.5;
    model.offsetY = 761.0;
    model.offsetZ = 0.2;
    model.stepOffsetX = 0.1;
    model.stepOffsetY = 0.2;
    model.stepOffsetZ = 0.1;
    model.rotationX = 90.0;
    model.rotationZ = -45.5;
    model.stepData = "ISO-10303-21;";
    footprint.models = {model};
    const QString pool = m_dir.filePath("model.pool");
    ExporterHorizonLibrary exporter;
    QVERIFY2(exporter.exportFootprintLibrary({footprint}, "lib", pool, false, true, QString(),
                                             QString(), false, QString()),
             qPrintable(exporter.diagnostics().join('\n')));
    const QJsonObject package = Test::readJsonObject(pool + "/packages/SOD/package.json");
    const QJsonObject models = package.value("models").toObject();
    QCOMPARE(models.size(), 1);
    // The identifier is the key of the model's entry and also names the file; the model's own name
    // "body" does not appear in the path.
    const QString uuid = models.begin().key();
    QCOMPARE(package.value("default_model").toString(), uuid);
    const QJsonObject written = models.begin().value().toObject();
    QCOMPARE(written.value("filename").toString(), "3d_models/" + uuid + ".step");
    // The STEP data must arrive in the pool byte for byte.
    QCOMPARE(Test::readFile(pool + '/' + written.value("filename").toString()),
             QByteArray("ISO-10303-21;"));

    // Our KiCad footprint's STEP model block, read back.
    const QString block = ExporterFootprint::generateModelBlock(model, "lib.3dmodels/body.step",
                                                                footprintAnchor(footprint));
    QString error;
    const Test::SexprNode kicad = Test::parseSexprDocument(block, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // The numbers start at index 1 because element 0 of the node is the word "xyz" itself.
    const Test::SexprNode *offset = kicad.child("offset")->child("xyz");
    // KiCad's offset is in millimetres and Horizon's in nanometres, hence the factor 1e6.
    QCOMPARE(written.value("x").toInteger(), qRound64(offset->number(1) * 1e6));
    QCOMPARE(written.value("y").toInteger(), qRound64(offset->number(2) * 1e6));
    QCOMPARE(written.value("z").toInteger(), qRound64(offset->number(3) * 1e6));
    // A fixed number besides the comparison, so that an error shared by both writers is caught:
    // the model is 762 - 761 = 1 mm above the anchor, plus the STEP offset 0.2, which gives 1.2
    // mm.
    QCOMPARE(written.value("y").toInteger(), 1200000); // above the anchor: y up
    // Rotations turn as KiCad's, in Horizon's 1/65536 of a turn.
    const Test::SexprNode *rotate = kicad.child("rotate")->child("xyz");
    // A full turn has 65536 steps, so 90 degrees are 16384 of them.
    QCOMPARE(written.value("roll").toInteger(), qRound64(rotate->number(1) * 65536 / 360));
    QCOMPARE(written.value("pitch").toInteger(), 0);
    // 45.5 * 65536 / 360 = 8283.02, rounded to 8283. The model's rotationZ is -45.5, so the sign
    // is reversed on the way.
    QCOMPARE(written.value("yaw").toInteger(), 8283); // 45.5 degrees
}

void TestExporterHorizonLibrary::modelsWithoutStepData()
{
    FootprintIr footprint = twoPadFootprint("SOD");
    Model3DIr reference;
    // Only a name, with neither STEP nor OBJ data: the model is known but its content was never
    // fetched. This does not stop the export.
    reference.name = "not loaded";
    footprint.models = {reference};
    ExporterHorizonLibrary exporter;
    // A model that was never loaded is left out with a note; the package has none.
    QVERIFY(exporter.exportFootprintLibrary({footprint}, "lib", m_dir.filePath("ref.pool"), false,
                                            true, QString(), QString(), false, QString()));
    QCOMPARE(exporter.diagnostics(),
             QStringList{"Horizon: 封装 SOD 的 3D 模型 not loaded 没有已加载的数据，未写入"});
    QVERIFY(Test::readJsonObject(m_dir.filePath("ref.pool/packages/SOD/package.json"))
                .value("models")
                .toObject()
                .isEmpty());
    // OBJ text alone cannot go into a pool: refused.
    footprint.models.first().objText = "v 0 0 0";
    // The refusal differs from the note above in that data does exist here, but in a form the pool
    // cannot hold.
    QVERIFY(!exporter.exportFootprintLibrary({footprint}, "lib", m_dir.filePath("obj.pool"), false,
                                             true, QString(), QString(), false, QString()));
    // The earlier note must be gone: the whole list is compared, and it holds this call's message
    // alone.
    QCOMPARE(exporter.diagnostics(),
             QStringList{"Horizon: 第 1 个 3D 模型只有 OBJ 数据；当前 Horizon 仅支持 STEP 模型"});
}

void TestExporterHorizonLibrary::dotNamesStayInsideThePool()
{
    // Has a root folder of its own instead of m_dir, so that anything written beside the pool can
    // be seen in the listing below.
    QTemporaryDir root;
    const QString pool = root.filePath("dots.pool");
    ExporterHorizonLibrary exporter;
    // Both the component key and the footprint name are "..", which as a path step would lead out
    // of the folder it is used in. Each is replaced by "unnamed".
    QVERIFY(exporter.exportFullLibrary({item("..", twoPadFootprint(".."))}, "lib", pool, false,
                                       QString()));
    QVERIFY(QFileInfo::exists(pool + "/packages/unnamed/package.json"));
    QVERIFY(QFileInfo::exists(pool + "/parts/unnamed.json"));
    QVERIFY(QFileInfo::exists(pool + "/padstacks/unnamed-1.json"));
    QCOMPARE(QDir(root.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList{"dots.pool"});
    // This is where packages/../package.json would have ended up: still inside the pool, so the
    // listing of the root alone would not show it.
    QVERIFY(!QFileInfo::exists(pool + "/package.json"));
}

void TestExporterHorizonLibrary::singleFootprintAndSymbolPools()
{
    ExporterHorizonLibrary exporter;
    const QString footprintPool = m_dir.filePath("one-footprint.pool");
    // The single export is given a path but no library name, so the pool takes the name of the
    // footprint, not that of the folder.
    QVERIFY(exporter.exportFootprint(twoPadFootprint("SOT-23"), footprintPool, "ignored.step"));
    QCOMPARE(Test::readJsonObject(footprintPool + "/pool.json").value("name").toString(),
             QStringLiteral("SOT-23"));
    QVERIFY(QFileInfo::exists(footprintPool + "/packages/SOT-23/package.json"));

    const QString symbolPool = m_dir.filePath("one-symbol.pool");
    QVERIFY(exporter.exportSymbol(twoPinSymbol("LED"), symbolPool));
    QCOMPARE(Test::readJsonObject(symbolPool + "/pool.json").value("name").toString(),
             QStringLiteral("LED"));
    QVERIFY(QFileInfo::exists(symbolPool + "/entities/LED.json"));
    // The pool already exists from the export before, yet an empty list is still refused instead
    // of passing as an export with nothing to do.
    QVERIFY(!exporter.exportSymbolLibrary({}, "lib", symbolPool, false, false, ""));
    QCOMPARE(exporter.diagnostics(), QStringList{"Horizon: 没有可导出的符号"});
    // A name made of a blank counts as empty, just like a pad number.
    QVERIFY(
        !exporter.exportSymbolLibrary({twoPinSymbol(" ")}, "lib", symbolPool, false, false, ""));
    QCOMPARE(exporter.diagnostics(), QStringList{"Horizon: 符号名称为空"});
    QVERIFY(!exporter.exportFullLibrary({}, "lib", symbolPool, false, ""));
    // The full export words its message differently from the symbol export, and again only the
    // latest call's message is present.
    QCOMPARE(exporter.diagnostics(), QStringList{"Horizon: 没有可导出的完整组件"});
}

CORVANE_TEST_GUILESS_MAIN(TestExporterHorizonLibrary)

#include "tst_ExporterHorizonLibrary.moc"
