/*
 * Tests the Allegro package writer on two levels: the in-memory step that turns a footprint record
 * into pins, padstacks and geometry, and the folder of JSON, STEP and text files written from it.
 * Hand-made records with two pads or pins cover naming, layers, refusals and linking; saved
 * component answers cover real parts. For those, the KiCad footprint made from the same record is
 * the reference for positions and slot angles. The tests share one temporary directory and keep
 * apart by using differently named folders in it. A function ending in _data supplies the rows for
 * the test of the same name.
 */
#include "export/core/ExporterFactory.h"
#include "export/core/FootprintIrBuilder.h"
#include "export/kicad/ExporterFootprint.h"
#include "export/package/AllegroPackageData.h"
#include "export/package/AllegroSymbolData.h"
#include "export/package/ExporterAllegroFootprint.h"
#include "import/EasyedaImporter.h"
#include "support/AsciiExportFixtures.h"
#include "support/FixtureComponents.h"
#include "support/SexprReader.h"
#include "support/TestFiles.h"
#include "support/TestSupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QTest>
#include <QtMath>

#include <cmath>

using namespace Corvane;
using Corvane::Test::SexprNode;

namespace {

// This offset has to vanish from the results: pads at kX and kX + 5 are expected at -2.5 and 2.5,
// so a writer that forgets to subtract the origin is far off and fails.
constexpr double kX = 1016.0; // footprint records are absolute, near EasyEDA's canvas centre
constexpr double kY = 762.0;

// x and y are offsets from (kX, kY). Kind, shape, layer and hole keep the defaults of IrPad, which
// padstackKeyAndName() shows as a plated rectangular "smd" pad without a hole.
IrPad smdPad(const QString &number, double x, double y, double w = 1.0, double h = 1.0)
{
    IrPad pad;
    pad.number = number;
    pad.x = kX + x;
    pad.y = kY + y;
    pad.size = QSizeF(w, h);
    return pad;
}

// Two 1 × 1 pads at x 0 and 5, so their bounds run from -0.5 to 5.5 with the centre at 2.5.
// Several expected numbers rest on these values, and on both pads being equal and so sharing one
// padstack.
FootprintIr twoPads(const QString &name = QStringLiteral("R0603"))
{
    FootprintIr footprint;
    footprint.name = name;
    footprint.pads << smdPad("1", 0, 0) << smdPad("2", 5, 0);
    return footprint;
}

// The designators 1 and 2 match the pad numbers of twoPads(), so a part made from both links
// without a message.
SymbolIr twoPins(const QString &name = QStringLiteral("RES"))
{
    SymbolIr symbol;
    symbol.name = name;
    for (const char *number : {"1", "2"}) {
        IrPin pin;
        pin.name = QString::fromLatin1(number);
        pin.designator = QString::fromLatin1(number);
        symbol.pins << pin;
    }
    return symbol;
}

// The id is what messages and the "component" entry of the manifest name the part by.
LibraryExportItem item(const QString &id, const SymbolIr &symbol, const FootprintIr &footprint)
{
    LibraryExportItem result;
    result.lcscId = id;
    result.symbol = symbol;
    result.footprint = footprint;
    return result;
}

// Text that does not parse as a JSON object gives an empty object, so a bad file shows up as a
// missing value in the caller's comparison and not as a crash.
QJsonObject readJson(const QString &path)
{
    return QJsonDocument::fromJson(Test::readFile(path)).object();
}

// Every file below a folder, by relative path, with its bytes.
QMap<QString, QByteArray> tree(const QString &folder)
{
    // A QMap keeps its keys sorted, so keys() can be compared with a fixed list and two whole
    // trees with one ==. Empty folders leave no entry here; tests that need them ask QDir.
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(QDir(folder).relativeFilePath(path), Test::readFile(path));
    }
    return files;
}

// How far apart two axes lie, in degrees: an axis has no direction.
double axisGap(double a, double b)
{
    // Taking the remainder by 180 makes opposite directions equal: 350 and 170 give 0. The shorter
    // way round then counts: 179.9 and 0.1 differ by 179.8, which becomes 0.2.
    const double d = std::fmod(std::abs(a - b), 180.0);
    return std::min(d, 180.0 - d);
}

bool near(double a, double b)
{
    // A difference of one full hundredth passes. The extra 0.0001 keeps binary rounding from
    // failing a difference that is 0.01 on paper.
    return std::abs(a - b) <= 0.0101; // our KiCad numbers are rounded to the hundredth
}

} // namespace

// Qt Test calls the private slots in the order they are declared, initTestCase() before the
// others, and runs a test once per row of its _data slot. The one field is the temporary
// directory, which lives as long as the object; a test that reuses another's folder name would
// find old files there.
class TestExporterAllegroFootprint : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void names_data();
    void names();
    void padstackKeyAndName();
    void layerMap();
    void oneObjectServesBothSides();
    void fixturesMakeAFullPackage();
    void footprintPackageFiles();
    void placeBoundFallbackAroundThePads();
    void modelsWithoutDataOrEmbedding();
    void viasAreMechanicalPins();
    void elementsWithoutSubclassAreLeftOut();
    void sharedFootprintIsWrittenOnce();
    void refusals_data();
    void refusals();
    void symbolPackage();
    void pinToPadLinks_data();
    void pinToPadLinks();
    void writeBytesFailures();
    void holesAndRotationsFollowTheAnswer_data();
    void holesAndRotationsFollowTheAnswer();
    void slotsLieAlongTheirHolePoints();

private:
    QTemporaryDir m_dir;
};

void TestExporterAllegroFootprint::initTestCase()
{
    // German writes 1,5 where the files need 1.5. Any number formatted through the default locale
    // would therefore break the expected keys and JSON, and this has to be set before the first
    // test runs.
    QLocale::setDefault(QLocale(QLocale::German));
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
    // When initTestCase() fails, Qt Test skips the test functions, so none of them writes into a
    // directory that was not created.
    QVERIFY(m_dir.isValid());
}

// Rows hold the raw name, the name to fall back on and the cleaned result. Cleaned names become
// file names in the package, which is why dots matter here.
void TestExporterAllegroFootprint::names_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("fallback");
    QTest::addColumn<QString>("expected");
    // The outer blanks are trimmed first. Then the inner blank and both brackets become one
    // underscore apiece, with no merging of neighbours: "SOT-23 (3)" turns into "SOT-23__3_".
    // Hyphens stay.
    QTest::addRow("blanks and brackets") << " SOT-23 (3) "
                                         << "f"
                                         << "SOT-23__3_";
    // Two dots in a row become a single underscore, while the lone dot of the next row survives.
    QTest::addRow("double dot") << "a..b"
                                << "f"
                                << "a_b";
    // The pair is replaced from the left and the scan goes on behind it, so the third dot is left
    // over: "a" + "_" + "." + "b".
    QTest::addRow("triple dot") << "a...b"
                                << "f"
                                << "a_.b";
    // As a path, a single dot means the folder itself, so it gives way to the fallback.
    QTest::addRow("dot alone") << "."
                               << "footprint"
                               << "footprint";
    // A result of one underscore counts as no name at all; compare the CJK row, where two
    // underscores are kept.
    QTest::addRow("underscore alone") << "_"
                                      << "Corvane"
                                      << "Corvane";
    QTest::addRow("blank") << "   "
                           << "Corvane"
                           << "Corvane";
    // 130 letters are cut to 120.
    QTest::addRow("long") << QString(130, 'a') << "f" << QString(120, 'a');
    // Two characters outside the permitted set give two underscores, and the fallback is not used.
    // Different names of this kind with equal length therefore clean to the same text.
    QTest::addRow("CJK") << "电阻"
                         << "f"
                         << "__";
}

void TestExporterAllegroFootprint::names()
{
    QFETCH(QString, name);
    QFETCH(QString, fallback);
    QFETCH(QString, expected);
    QCOMPARE(sanitizeAllegroName(name, fallback), expected);
}

void TestExporterAllegroFootprint::padstackKeyAndName()
{
    IrPad pad = smdPad("1", 0, 0, 1.5, 0.6);
    // The key holds what makes a padstack, in a fixed order with six decimals and a decimal point
    // whatever the locale. The pad's number and position are not in it, so pads that differ in
    // nothing else can share.
    QCOMPARE(allegroPadstackKey(pad),
             QStringLiteral("smd|rect|1.500000|0.600000|0.000000|0.000000|0.000000|0|plated"));
    FootprintIr footprint;
    footprint.pads << pad;
    AllegroPackage package;
    QStringList messages;
    QVERIFY(normalizeAllegroPackage(footprint, package, messages));
    // The record has no name, so the package takes the fallback "footprint".
    QCOMPARE(package.name, QStringLiteral("footprint"));
    // The name is "PS_" and the first 12 hex digits of the key's SHA-256, as the other tests
    // compute it. Written out here, it also fixes the text of the key: a changed field or number
    // format gives another name.
    QCOMPARE(package.padstacks.first().name, QStringLiteral("PS_2e14b6dab95d"));

    // Equal pads share one padstack, turned or not: the pin turns it, the padstack never.
    footprint.pads << smdPad("2", 3, 0, 1.5, 0.6) << smdPad("3", 6, 0, 1.5, 0.6)
                   << smdPad("4", 9, 0, 1.5, 0.6);
    // Index 2 is pad 3, which is only turned. Pad 4 is turned as well but also gets an outline
    // point, and that point enters the key. Pads 1 to 3 thus share the first padstack and pad 4
    // has the second.
    footprint.pads[2].rotation = 90;
    footprint.pads.last().rotation = 90;
    footprint.pads.last().polygon << QPointF(0.5, -0.25);
    QVERIFY(normalizeAllegroPackage(footprint, package, messages));
    QCOMPARE(package.padstacks.size(), 2);
    QCOMPARE(package.pins.at(1).padstack, package.pins.at(0).padstack);
    QCOMPARE(package.pins.at(2).padstack, package.pins.at(0).padstack);
    // The 90 degrees must arrive on the pin, since the shared padstack is expected at 0. Turning
    // both would turn the pad twice.
    QCOMPARE(package.pins.at(2).rotation, 90.0);
    for (const AllegroPadstack &padstack : std::as_const(package.padstacks))
        QCOMPARE(padstack.rotation, 0.0);
    // Outline points stand at the end of the key, as x,y after the plated field, so two outlines
    // with different points get different padstacks.
    QVERIFY(
        package.padstacks.last().canonicalKey.endsWith("|0.000000|0|plated|0.500000,-0.250000"));
}

void TestExporterAllegroFootprint::layerMap()
{
    QCOMPARE(allegroLayerFromIr(IrLayer::TopOverlay).layerSubclass,
             QStringLiteral("SILKSCREEN_TOP"));
    QCOMPARE(allegroLayerFromIr(IrLayer::Mechanical2).layerSubclass,
             QStringLiteral("PLACE_BOUND_BOTTOM"));
    QCOMPARE(allegroLayerFromIr(IrLayer::MultiLayer).layerSubclass, QStringLiteral("THRU_HOLE"));
    // The number of mapped layers is pinned, so giving another layer a subclass, or taking one
    // away, has to change the 16 below. The loop casts plain numbers from 0 to 25, so it also
    // meets values that have no mapping; those report valid as false.
    int valid = 0;
    for (int layer = 0; layer <= 25; ++layer) {
        const AllegroLayerMapping mapping = allegroLayerFromIr(static_cast<IrLayer>(layer));
        if (mapping.valid) {
            ++valid;
            QCOMPARE(mapping.layerClass, QStringLiteral("PACKAGE GEOMETRY"));
        }
    }
    QCOMPARE(valid, 16);
}

void TestExporterAllegroFootprint::oneObjectServesBothSides()
{
    // The two factory functions are called separately. The footprint side is checked for its
    // concrete type, the symbol side through its interface alone.
    const auto footprints = createFootprintExporter(TargetFormat::Allegro);
    const auto symbols = createSymbolExporter(TargetFormat::Allegro);
    QVERIFY(footprints && symbols);
    QVERIFY(dynamic_cast<ExporterAllegroFootprint *>(footprints.get()) != nullptr);
    // The output is a folder and not a file, so this "extension" is a suffix without a dot.
    QCOMPARE(footprints->fileExtension(), QStringLiteral("_Allegro"));
    QCOMPARE(symbols->fileExtension(), QStringLiteral("_Allegro"));
    QVERIFY(footprints->isDirectoryOutput() && symbols->isDirectoryOutput());
}

void TestExporterAllegroFootprint::fixturesMakeAFullPackage()
{
    // Every saved answer, each with STEP bytes of its own, in one full package.
    QList<LibraryExportItem> items;
    // One refused part makes the export of a whole package fail. So the parts are first exported
    // alone, and those the writer turns down are logged and kept out of the common package.
    QStringList refused;
    for (const QString &answer : Test::componentAnswers()) {
        LibraryExportItem part = Test::componentItem(answer);
        // With the part's id in the bytes, a model stored under another part's footprint shows up
        // when the files are compared with stepData below.
        for (Model3DIr &model : part.footprint.models)
            model.stepData = "ISO-10303-21;\n" + part.lcscId.toLatin1() + "\nEND-ISO-10303-21;\n";
        ExporterAllegroFootprint alone;
        if (!alone.exportFullLibrary({part}, "one", m_dir.filePath("alone-" + part.lcscId), true,
                                     QString())) {
            // A refusal has to explain itself: the last diagnostic is the reason and carries the
            // writer's prefix.
            QVERIFY(alone.diagnostics().last().startsWith("Allegro: "));
            refused << part.lcscId + ": " + alone.diagnostics().last();
            continue;
        }
        items << part;
    }
    qInfo().noquote() << "Parts the Allegro writer refuses:\n" + refused.join('\n');
    // Guards against a hollow pass: if nearly all parts were refused, the checks below would have
    // little left to check.
    QVERIFY(items.size() >= 10);

    const QString folder = m_dir.filePath("Fixtures_Allegro");
    ExporterAllegroFootprint exporter;
    QVERIFY2(exporter.exportFullLibrary(items, "Fixtures", folder, true, QString()),
             qPrintable(exporter.diagnostics().join('\n')));

    // Every JSON file parses; every path the manifest names exists.
    const QMap<QString, QByteArray> files = tree(folder);
    // tree() has read the files once; this loop and the later checks work on those bytes.
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        if (!it.key().endsWith(".json"))
            continue;
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(it.value(), &error);
        QVERIFY2(error.error == QJsonParseError::NoError && document.isObject(),
                 qPrintable(it.key()));
        // The form QJsonDocument gives the same document, to the byte.
        QVERIFY2(document.toJson(QJsonDocument::Indented) == it.value(), qPrintable(it.key()));
    }
    const QJsonObject manifest = readJson(QDir(folder).filePath("manifest.json"));
    QCOMPARE(manifest.value("schema").toString(),
             QStringLiteral("corvane.allegro.import-package.v1"));
    QCOMPARE(manifest.value("target").toString(),
             QStringLiteral("Allegro semantic symbol and PCB package"));
    QCOMPARE(manifest.value("symbols").toArray().size(), items.size());
    QCOMPARE(manifest.value("components").toArray().size(), items.size());
    // The paths in the manifest are relative to the package folder and use forward slashes, the
    // same form as the keys of tree(), so they can be looked up directly.
    for (const QJsonValue &entry : manifest.value("packages").toArray())
        QVERIFY(files.contains(entry.toObject().value("normalized_data").toString()));
    for (const QJsonValue &entry : manifest.value("symbols").toArray())
        QVERIFY(files.contains(entry.toObject().value("path").toString()));
    // Required folders may be empty, and tree() lists files alone, so the disk is asked here.
    for (const QJsonValue &folderName : manifest.value("required_directories").toArray())
        QVERIFY(QDir(folder).exists(folderName.toString()));
    QVERIFY(files.contains("generator.il") && files.contains("README_ALLEGRO.md"));

    for (const LibraryExportItem &part : std::as_const(items)) {
        // The component is found by its id and not by its position in the list. If it is absent
        // the lambda returns an empty object, which the next check reports with the id.
        const QJsonObject component = [&] {
            for (const QJsonValue &value : manifest.value("components").toArray()) {
                if (value.toObject().value("component").toString() == part.lcscId)
                    return value.toObject();
            }
            return QJsonObject();
        }();
        QVERIFY2(!component.isEmpty(), qPrintable(part.lcscId));
        // The names in the component entry double as file stems. This is the path an importer
        // would follow: component, then footprint or symbol name, then data file.
        const QJsonObject data = readJson(QDir(folder).filePath(
            "normalized-data/" + component.value("footprint").toString() + ".json"));
        const QJsonObject symbol = readJson(
            QDir(folder).filePath("symbols/" + component.value("symbol").toString() + ".json"));
        // Compared with the name in the symbol's own record, not with the file stem.
        QCOMPARE(symbol.value("name").toString(), part.symbol.name);

        // The pin_to_pad pairs name real pins and pads.
        QSet<QString> pinNumbers;
        // Links hold pin designators without outer blanks, so the designators are trimmed before
        // the lookup. Pad numbers are taken as they are; pinToPadLinks_data() has a row for both
        // cases.
        for (const QJsonValue &pin : symbol.value("pins").toArray())
            pinNumbers.insert(pin.toObject().value("designator").toString().trimmed());
        QSet<QString> padNumbers;
        for (const QJsonValue &pin : data.value("pins").toArray())
            padNumbers.insert(pin.toObject().value("number").toString());
        const QJsonArray pairs = component.value("pin_to_pad").toArray();
        // One pair per symbol pin. Pads without a pin are allowed and appear in no pair.
        QCOMPARE(pairs.size(), part.symbol.pins.size());
        for (const QJsonValue &pair : pairs) {
            QVERIFY(pinNumbers.contains(pair.toObject().value("pin").toString()));
            QVERIFY(padNumbers.contains(pair.toObject().value("pad").toString()));
        }

        // Pins are our KiCad pads, in the same y-down frame about the same origin.
        QString content;
        // The generated text leaves its outermost list open, so a closing bracket is added before
        // parsing. Without it the parser would report an error.
        ExporterFootprint::generateFootprintContent(part.footprint, content);
        QString error;
        const SexprNode kicad = Test::parseSexprDocument(content + ")", &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        const QList<const SexprNode *> kicadPads = kicad.lists("pad");
        const QJsonArray pins = data.value("pins").toArray();
        // One pin per pad, then one mechanical pin per hole of its own.
        QCOMPARE(pins.size(), part.footprint.pads.size() + part.footprint.holes.size());
        // Index i means the same pad in both lists, because both put the record's pads first and
        // then its holes. A change of order in either writer breaks this pairing.
        for (qsizetype i = 0; i < pins.size(); ++i) {
            const QJsonObject pin = pins.at(i).toObject();
            // Items 1 and 2 of the "at" list are x and y. The comparison uses near() because the
            // KiCad side is rounded.
            const SexprNode *at = kicadPads.at(i)->child("at");
            QVERIFY2(near(pin.value("x_mm").toDouble(), at->number(1)) &&
                         near(pin.value("y_mm").toDouble(), at->number(2)),
                     qPrintable(part.lcscId + " pad " + pin.value("number").toString()));
        }

        // STEP files are the input's bytes.
        const QJsonArray models = data.value("step_models").toArray();
        // All models were given bytes above, so none may be dropped here.
        QCOMPARE(models.size(), part.footprint.models.size());
        // The list holds the model's file name without the footprint in front, while the file on
        // disk has it: "body.step" of R0603 lies at models/R0603_body.step.
        for (qsizetype i = 0; i < models.size(); ++i)
            QCOMPARE(files.value("models/" + data.value("name").toString() + '_' +
                                 models.at(i).toString()),
                     part.footprint.models.at(i).stepData);
    }

    // A second export is byte for byte the same.
    const QString again = m_dir.filePath("Again_Allegro");
    QVERIFY(exporter.exportFullLibrary(items, "Fixtures", again, true, QString()));
    QCOMPARE(tree(again), files);
}

void TestExporterAllegroFootprint::footprintPackageFiles()
{
    const QString folder = m_dir.filePath("one_Allegro");
    ExporterAllegroFootprint exporter;
    // The library name is blank on purpose; the manifest is expected to say "Corvane" instead.
    QVERIFY(exporter.exportFootprintLibrary({twoPads()}, "  ", folder, false, true, "desc", "kw",
                                            false, QString()));
    QVERIFY(exporter.diagnostics().isEmpty());
    const QMap<QString, QByteArray> files = tree(folder);
    // The full list of files, in sorted order with capitals first. Both pads are equal, so there
    // is one padstack file, and its name is computed from the pad's key in the same way as the
    // writer does.
    QCOMPARE(
        files.keys(),
        QStringList(
            {"README_ALLEGRO.md", "generator.il", "manifest.json", "normalized-data/R0603.json",
             "padstacks/PS_" +
                 QString::fromLatin1(
                     QCryptographicHash::hash(allegroPadstackKey(twoPads().pads.first()).toUtf8(),
                                              QCryptographicHash::Sha256)
                         .toHex()
                         .left(12)) +
                 ".json"}));
    // Nothing was written into these two folders, yet they must exist.
    QVERIFY(QDir(folder).exists("models") && QDir(folder).exists("shapes"));
    const QJsonObject manifest = readJson(QDir(folder).filePath("manifest.json"));
    // Two fewer than the 14 keys of a full package, which sharedFootprintIsWrittenOnce() lists by
    // name.
    QCOMPARE(manifest.keys().size(), 12);
    QCOMPARE(manifest.value("library_name").toString(), QStringLiteral("Corvane"));
    QCOMPARE(manifest.value("description").toString(), QStringLiteral("desc"));
    const QJsonObject entry = manifest.value("packages").toArray().first().toObject();
    QCOMPARE(entry.value("pin_count").toInt(), 2);
    QCOMPARE(entry.value("padstack_count").toInt(), 1);
    QCOMPARE(entry.value("step_count").toInt(), 0);
    QVERIFY(
        files.value("generator.il").startsWith(";; Corvane Allegro Import Package validator\n"));
    // The generated script needs a backslash followed by an n inside its string, not a real line
    // feed, hence the doubled backslash here.
    QVERIFY(
        files.value("generator.il").contains("printf(\"Corvane package: %s\\n\" manifestPath)"));
    QVERIFY(files.value("README_ALLEGRO.md").contains("y growing downward"));
    // Sorted keys, four spaces, a line feed at the end.
    const QByteArray data = files.value("normalized-data/R0603.json");
    QVERIFY(data.startsWith("{\n    \"description\": \"\",\n    \"geometry\": ["));
    QVERIFY(data.endsWith("}\n"));
    // Pins relative to the centre of the pads' bounds, y down.
    const QJsonArray pins =
        readJson(QDir(folder).filePath("normalized-data/R0603.json")).value("pins").toArray();
    // The pads' bounds run from -0.5 to 5.5 around kX, so the centre is 2.5: pad 1 lands at 0 -
    // 2.5 and pad 2 at 5 - 2.5.
    QCOMPARE(pins.at(0).toObject().value("x_mm").toDouble(), -2.5);
    QCOMPARE(pins.at(1).toObject().value("x_mm").toDouble(), 2.5);
}

void TestExporterAllegroFootprint::placeBoundFallbackAroundThePads()
{
    FootprintIr footprint = twoPads();
    // The record claims a bounding box but holds no shape for one. That is what brings on the
    // fallback: the same two pads without this flag export with no message in
    // footprintPackageFiles().
    footprint.hasBoundingBox = true;
    AllegroPackage package;
    QStringList messages;
    QVERIFY(normalizeAllegroPackage(footprint, package, messages));
    // The message says that R0603 has no reliable place bound and that the box around its pads is
    // used. It is a notice, not a refusal: the call above returned true.
    QCOMPARE(messages,
             QStringList({"Allegro: 封装 R0603 没有可靠 Place Bound，已按焊盘包围盒回退"}));
    QVERIFY(package.placeBoundFallback);
    // The fallback is added behind the other geometry, so it is the last entry.
    const AllegroGeometry bound = package.geometry.last();
    QCOMPARE(bound.primitive, QStringLiteral("place-bound-fallback"));
    QCOMPARE(bound.layerSubclass, QStringLiteral("PLACE_BOUND_TOP"));
    // Pads of 1 × 1 at x 0 and 5 about their centre 2.5: x from -3.25, 6.5 wide.
    QCOMPARE(bound.bounds, QRectF(-3.25, -0.75, 6.5, 1.5));
    QCOMPARE(bound.center, QPointF(0, 0));
    QCOMPARE(bound.width, 0.05);

    // Without pads there is nothing to draw a box around: the call still succeeds, adds no
    // fallback and says nothing about it.
    FootprintIr empty;
    empty.hasBoundingBox = true;
    messages.clear();
    // The package still holds the result of the first call, where the fallback flag was true.
    // Finding it false afterwards shows that the call resets what it is given.
    QVERIFY(normalizeAllegroPackage(empty, package, messages));
    QVERIFY(!package.placeBoundFallback && messages.isEmpty());
}

void TestExporterAllegroFootprint::modelsWithoutDataOrEmbedding()
{
    FootprintIr footprint = twoPads();
    Model3DIr model;
    model.name = "body.step";
    model.stepData = "STEP-A";
    Model3DIr empty;
    empty.name = "ghost";
    // Two models with the same file name and different bytes, and between them one without bytes.
    // This covers skipping and the clash of names in one export.
    footprint.models << model << empty << model;
    footprint.models.last().stepData = "STEP-B";
    const QString folder = m_dir.filePath("models_Allegro");
    ExporterAllegroFootprint exporter;
    QVERIFY(
        exporter.exportFootprintLibrary({footprint}, "L", folder, false, true, "", "", false, ""));
    // A model without data costs a message and not the export.
    QCOMPARE(exporter.diagnostics(),
             QStringList({"Allegro: 封装 R0603 的 STEP 模型 ghost 缺少数据，未写入"}));
    QCOMPARE(Test::readFile(QDir(folder).filePath("models/R0603_body.step")), QByteArray("STEP-A"));
    // The second "body.step" gets its number in front of the extension, so it does not overwrite
    // the first.
    QCOMPARE(Test::readFile(QDir(folder).filePath("models/R0603_body_2.step")),
             QByteArray("STEP-B"));
    const QJsonObject data = readJson(QDir(folder).filePath("normalized-data/R0603.json"));
    // The transforms follow the models that were written: two, with no gap for the skipped one.
    QCOMPARE(data.value("step_transforms").toArray().size(), 2);
    QCOMPARE(data.value("step_transforms").toArray().first().toObject().value("coordinate_system"),
             QJsonValue("IR-mm, Allegro import mapping required"));

    // The same footprint again with embedding switched off: the STEP bytes are there but must not
    // be used.
    const QString plain = m_dir.filePath("nomodels_Allegro");
    QVERIFY(
        exporter.exportFootprintLibrary({footprint}, "L", plain, false, false, "", "", false, ""));
    // Files at the top level alone are counted: the README, generator.il and the manifest.
    QVERIFY(QDir(plain).entryList({"*"}, QDir::Files, QDir::Name).size() == 3);
    QVERIFY(QDir(plain + "/models").isEmpty());
    QVERIFY(readJson(QDir(plain).filePath("normalized-data/R0603.json"))
                .value("step_models")
                .toArray()
                .isEmpty());
}

void TestExporterAllegroFootprint::viasAreMechanicalPins()
{
    FootprintIr footprint = twoPads();
    // A plated hole with an empty number. refusals_data() expects a surface pad with a blank
    // number to be turned down, so this record checks the case that has to get through.
    IrPad via = smdPad("", 2.5, 1, 0.6, 0.6);
    via.kind = IrPadKind::ThroughHole;
    via.layer = IrLayer::MultiLayer;
    via.shape = IrPadShape::Ellipse;
    via.holeDiameter = 0.3;
    // Added twice, so that two empty numbers in one footprint are not taken for a repeated pin
    // number.
    footprint.pads << via << via;
    AllegroPackage package;
    QStringList messages;
    QVERIFY2(normalizeAllegroPackage(footprint, package, messages),
             qPrintable(messages.join('\n')));
    QCOMPARE(package.pins.size(), 4);
    QVERIFY(package.pins.at(2).mechanical && package.pins.at(3).mechanical);
    QCOMPARE(package.pins.at(2).number, QString());
    // No symbol pin can join them.
    QList<AllegroComponentLink> components;
    // A blank designator trims to the empty text, which equals the number of the vias. The link
    // must fail and not join the two.
    SymbolIr symbol = twoPins();
    symbol.pins[0].designator = " ";
    QVERIFY(!buildAllegroPinToPad({item("C9", symbol, footprint)}, components, messages));
}

void TestExporterAllegroFootprint::elementsWithoutSubclassAreLeftOut()
{
    FootprintIr footprint = twoPads();
    IrCircle ring;
    // Unknown has no Allegro subclass, so the ring cannot be placed. The outline below goes
    // without a layer of its own choosing and is reported under BoardOutline.
    ring.layer = IrLayer::Unknown;
    ring.centerX = kX;
    ring.centerY = kY;
    ring.radius = 0.2;
    footprint.circles << ring;
    IrOutline outline;
    outline.points << QPointF(kX, kY) << QPointF(kX + 1, kY);
    footprint.outlines << outline;
    AllegroPackage package;
    QStringList messages;
    QVERIFY(normalizeAllegroPackage(footprint, package, messages));
    // Elements are counted per layer, with one message per layer saying that they were left out.
    // That goes for non-copper elements; a copper track on a layer without a mapping is refused,
    // as the last row of refusals_data() shows.
    QCOMPARE(messages,
             QStringList({"Allegro: 封装 R0603 中 1 个位于图层 BoardOutline 的非铜图元没有 "
                          "Allegro 对应层，已略去",
                          "Allegro: 封装 R0603 中 1 个位于图层 Unknown 的非铜图元没有 Allegro "
                          "对应层，已略去"}));
    QVERIFY(package.geometry.isEmpty());
}

void TestExporterAllegroFootprint::sharedFootprintIsWrittenOnce()
{
    const QString folder = m_dir.filePath("shared_Allegro");
    ExporterAllegroFootprint exporter;
    // Both parts carry the same footprint under the same name, so one package serves both and each
    // component entry points to it. A different footprint under that name would be a clash
    // instead.
    QVERIFY2(exporter.exportFullLibrary(
                 {item("C1", twoPins("A"), twoPads()), item("C2", twoPins("B"), twoPads())}, "L",
                 folder, false, QString()),
             qPrintable(exporter.diagnostics().join('\n')));
    const QJsonObject manifest = readJson(QDir(folder).filePath("manifest.json"));
    QCOMPARE(manifest.value("packages").toArray().size(), 1);
    const QJsonArray components = manifest.value("components").toArray();
    QCOMPARE(components.size(), 2);
    QCOMPARE(components.at(1).toObject().value("footprint").toString(), QStringLiteral("R0603"));
    // A full export has no parameter for a description, yet the key must still be present, with
    // empty text.
    QCOMPARE(manifest.value("description").toString(), QString());
    QCOMPARE(manifest.keys(),
             QStringList({"allegro_version", "components", "description", "entrypoint",
                          "generation_mode", "keywords", "library_name",
                          "native_database_generated", "native_outputs", "packages",
                          "required_directories", "schema", "symbols", "target"}));
}

// In the expected message %1 stands for the package folder and %2 for a name that is not compared.
// The bracketed ends are the operating system's own error texts. Obstacles come as "file:path" or
// "dir:path" relative to the package folder.
void TestExporterAllegroFootprint::refusals_data()
{
    QTest::addColumn<QList<LibraryExportItem>>("items");
    QTest::addColumn<QString>("obstacle"); // a file or folder put in the way first
    QTest::addColumn<QString>("message");

    // Wraps a footprint as a one-part list, with a symbol whose pins fit the unchanged pads.
    const auto one = [](const FootprintIr &footprint) {
        return QList<LibraryExportItem>({item("C1", twoPins(), footprint)});
    };
    QTest::addRow("no footprint") << QList<LibraryExportItem>() << ""
                                  << "Allegro: 没有可导出的封装";
    // The target lies below something that is a plain file, so not even the top folder can be
    // made.
    QTest::addRow("package folder under a file")
        << one(twoPads()) << "file:."
        << "Allegro: 无法创建 Import Package 目录 %1 (Not a directory)";
    QTest::addRow("sub-folder is a file")
        << one(twoPads()) << "file:shapes"
        << "Allegro: 无法创建 Import Package 子目录 %1/shapes (Not a directory)";
    // "R 0603" cleans to "R_0603", the name of the first part's footprint, but its pad 2 sits at 6
    // and not at 5. Same name with different content has to be refused, or one footprint would
    // replace the other.
    FootprintIr wider = twoPads("R 0603");
    wider.pads[1].x += 1;
    QTest::addRow("names clash after cleaning")
        << QList<LibraryExportItem>(
               {item("C1", twoPins(), twoPads("R_0603")), item("C2", twoPins(), wider)})
        << ""
        << "Allegro: 封装名称冲突，清理后仍为 R_0603";
    // A folder under the file's name cannot be opened for writing. This works for any user,
    // whereas a read-only file would not stop the superuser.
    QTest::addRow("package file is a folder")
        << one(twoPads()) << "dir:normalized-data/R0603.json"
        << "Allegro: 无法写入规范化封装数据 %1/normalized-data/R0603.json (Is a directory)";
    // The obstacle must stand in place before the export runs, so the padstack's file name is
    // worked out here from the pad's key. Both pads are equal, so the first one is enough.
    const QString padstack =
        "PS_" + QString::fromLatin1(
                    QCryptographicHash::hash(allegroPadstackKey(twoPads().pads.first()).toUtf8(),
                                             QCryptographicHash::Sha256)
                        .toHex()
                        .left(12));
    QTest::addRow("padstack file is a folder")
        << one(twoPads()) << "dir:padstacks/" + padstack + ".json"
        << "Allegro: 无法写入 Padstack " + padstack + " (Is a directory)";
    // A round-cornered pad needs a file in shapes as well, stored under the padstack's name; plain
    // rectangles leave that folder empty. Both pads are changed so that they still share one
    // padstack.
    FootprintIr rounded = twoPads();
    rounded.pads[0].shape = IrPadShape::RoundRect;
    rounded.pads[1].shape = IrPadShape::RoundRect;
    const QString roundedStack =
        "PS_" + QString::fromLatin1(
                    QCryptographicHash::hash(allegroPadstackKey(rounded.pads.first()).toUtf8(),
                                             QCryptographicHash::Sha256)
                        .toHex()
                        .left(12));
    QTest::addRow("shape file is a folder")
        << one(rounded) << "dir:shapes/" + roundedStack + ".json"
        << "Allegro: 无法写入 Shape 依赖 " + roundedStack + " (Is a directory)";
    FootprintIr modelled = twoPads();
    Model3DIr model;
    model.name = "body.step";
    model.stepData = "STEP";
    modelled.models << model;
    QTest::addRow("STEP file is a folder")
        << one(modelled) << "dir:models/R0603_body.step"
        << "Allegro: 无法写入 STEP 模型 %1/models/R0603_body.step (Is a directory)";
    // By the time the manifest is written, the data files have gone through, so this row and the
    // next reach the late steps of the export.
    QTest::addRow("manifest is a folder") << one(twoPads()) << "dir:manifest.json"
                                          << "Allegro: 无法写入 manifest.json (Is a directory)";
    QTest::addRow("README is a folder")
        << one(twoPads()) << "dir:README_ALLEGRO.md"
        << "Allegro: 无法写入 Import Package 使用说明 (Is a directory)";
    FootprintIr blank = twoPads();
    // Blanks alone count as an empty number. Without a number no symbol pin could be joined to the
    // pad.
    blank.pads[0].number = "  ";
    QTest::addRow("blank pad number") << one(blank) << ""
                                      << "Allegro: 封装 R0603 存在空编号焊盘，无法建立 Pin 关联";
    FootprintIr twice = twoPads();
    twice.pads[1].number = "1";
    QTest::addRow("pad number twice") << one(twice) << ""
                                      << "Allegro: 封装 R0603 存在重复 Pin 编号 1";
    // The shape says polygon but the outline is empty. The padstack's hash is left open through
    // %2, so the row does not depend on the key of such a pad.
    FootprintIr outline = twoPads();
    outline.pads[0].shape = IrPadShape::Polygon;
    QTest::addRow("polygon without points")
        << one(outline) << ""
        << "Allegro: Padstack PS_%2 声明为 Polygon 但没有 Shape 顶点";
    // Copper that cannot be mapped stops the export, because leaving it out would change the
    // circuit. Non-copper elements in the same position are dropped with a message.
    FootprintIr inner = twoPads();
    IrTrack track;
    track.layer = IrLayer::InnerCopper1;
    inner.tracks << track;
    QTest::addRow("track on inner copper")
        << one(inner) << ""
        << "Allegro: 无法映射图元 track 的 IR 层，已拒绝静默映射";
}

void TestExporterAllegroFootprint::refusals()
{
    QFETCH(QList<LibraryExportItem>, items);
    QFETCH(QString, obstacle);
    QFETCH(QString, message);
    // The row's name, with underscores for blanks, becomes the folder, so the obstacles of one row
    // do not get in the way of another.
    const QString folder =
        m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_'));
    QString target = folder;
    // Here the folder's own path becomes a file and the package is aimed one level below it. In
    // the other cases the package folder exists already and the obstacle lies inside it.
    if (obstacle == "file:.") {
        QVERIFY(Test::writeFile(folder, "a file"));
        target = folder + "/package";
    } else if (obstacle.startsWith("file:")) {
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(Test::writeFile(folder + '/' + obstacle.mid(5), "a file"));
    } else if (obstacle.startsWith("dir:")) {
        QVERIFY(QDir().mkpath(folder + '/' + obstacle.mid(4)));
    }
    // Only the footprints are handed over, since these refusals come from the footprint side.
    // Links between pins and pads have their own test.
    QList<FootprintIr> footprints;
    for (const LibraryExportItem &part : std::as_const(items))
        footprints << part.footprint;
    ExporterAllegroFootprint exporter;
    QVERIFY(
        !exporter.exportFootprintLibrary(footprints, "L", target, false, true, "", "", false, ""));
    const QString last = exporter.diagnostics().last();
    // For %2 the text before and after the placeholder is compared. Otherwise arg() fills in the
    // folder, but only where a %1 exists, because Qt warns about an argument without a place.
    if (message.contains("%2"))
        QVERIFY2(last.startsWith(message.section("%2", 0, 0)) &&
                     last.endsWith(message.section("%2", 1)),
                 qPrintable(last));
    else
        QCOMPARE(last, message.contains("%1") ? message.arg(target) : message);
    // A refusal found in the records writes no manifest.
    QVERIFY(obstacle == "dir:manifest.json" || obstacle == "dir:README_ALLEGRO.md" ||
            !QFileInfo(target + "/manifest.json").isFile());
}

void TestExporterAllegroFootprint::symbolPackage()
{
    const QString folder = m_dir.filePath("symbols_Allegro");
    ExporterAllegroFootprint exporter;
    // The symbol calls go through the interface, the way a caller that got the object from the
    // factory would make them.
    ISymbolExporter &symbols = exporter;
    // The first flag asks for appending, which the writer refuses. The refusal comes before any
    // folder is made, as the check on the missing folder shows.
    QVERIFY(!symbols.exportSymbolLibrary({twoPins()}, "L", folder, true, false, ""));
    QCOMPARE(symbols.diagnostics(),
             QStringList({"Allegro 符号 Import Package 暂不支持追加或更新模式"}));
    QVERIFY(!QFileInfo::exists(folder));

    // The name needs cleaning, and the image and the ellipse are elements that the data keeps as
    // counts only. The writer must say so in a message while the export succeeds.
    SymbolIr imaged = twoPins("R 1");
    imaged.images << IrSymbolImage();
    imaged.ellipses << IrSymbolEllipse();
    // A pin common to all parts is marked by index -1 together with the flag. Both have to reach
    // the file unchanged.
    imaged.pins[1].partIndex = -1;
    imaged.pins[1].commonToAllParts = true;
    // The second symbol is wholly empty. It is still accepted and is stored under the fallback
    // name "symbol".
    QVERIFY(symbols.exportSymbolLibrary({imaged, SymbolIr()}, "L", folder, false, false, ""));
    // Exactly one message, although the refused call before left one too: the list starts afresh
    // with each of these calls.
    QCOMPARE(symbols.diagnostics(),
             QStringList({"Allegro: 符号 R_1 的部分高级图元仅保留图元计数，需在导入环境复核"}));
    const QJsonObject data = readJson(folder + "/symbols/R_1.json");
    // The numbers of keys here and below pin the form of the data, so a new field has to change
    // them as well.
    QCOMPARE(data.keys().size(), 17);
    QCOMPARE(data.value("graphics_counts").toObject().value("ellipses").toInt(), 1);
    QCOMPARE(data.value("graphics_counts").toObject().keys().size(), 15);
    const QJsonObject pin = data.value("pins").toArray().at(1).toObject();
    QCOMPARE(pin.keys().size(), 16);
    QCOMPARE(pin.value("part_index").toInt(), -1);
    QCOMPARE(pin.value("common_to_all_parts").toBool(), true);
    QVERIFY(QFileInfo::exists(folder + "/symbols/symbol.json"));
    const QJsonObject manifest = readJson(folder + "/manifest.json");
    QCOMPARE(manifest.value("target").toString(),
             QStringLiteral("Allegro semantic symbol package"));
    QCOMPARE(manifest.value("symbols").toArray().size(), 2);
    QCOMPARE(Test::readFile(folder + "/generator.il"),
             QByteArray(";; Symbol data is normalized for a target Allegro workflow.\n"));

    // Both names clean to "R_1". Equal pins do not excuse the clash: it is refused, unlike two
    // equal footprints, which are merged.
    QVERIFY(!symbols.exportSymbolLibrary({twoPins("R 1"), twoPins("R_1")}, "L", folder, false,
                                         false, ""));
    QCOMPARE(symbols.diagnostics().last(), QStringLiteral("Allegro: 符号名称清洗后冲突：R_1"));
    QVERIFY(!symbols.exportSymbolLibrary({}, "L", folder, false, false, ""));
    QCOMPARE(symbols.diagnostics(), QStringList({"Allegro: 没有可导出的符号"}));
    // The file from the successful export above is replaced by a folder of the same name, so
    // opening it for writing fails.
    QVERIFY(QFile::remove(folder + "/symbols/R_1.json"));
    QVERIFY(QDir().mkpath(folder + "/symbols/R_1.json"));
    QVERIFY(!symbols.exportSymbolLibrary({twoPins("R_1")}, "L", folder, false, false, ""));
    QCOMPARE(symbols.diagnostics().last(),
             QStringLiteral("Allegro: 无法写入符号规范化数据：R_1 (Is a directory)"));

    // A full package whose component lacks its footprint writes nothing.
    const QString full = m_dir.filePath("missing_Allegro");
    // The symbol is fine but the footprint is empty. This is found before anything is written, so
    // the target folder must not appear.
    QVERIFY(
        !exporter.exportFullLibrary({item("C5", twoPins(), FootprintIr())}, "L", full, true, ""));
    QCOMPARE(exporter.diagnostics(),
             QStringList({"Allegro: 组件 C5 缺少符号或封装，无法建立完整关联"}));
    QVERIFY(!QFileInfo::exists(full));
}

void TestExporterAllegroFootprint::pinToPadLinks_data()
{
    QTest::addColumn<QStringList>("pins");
    QTest::addColumn<QStringList>("pads");
    QTest::addColumn<QString>("message"); // empty: linked
    // The designator "1 " is trimmed before it is looked up, so it finds pad 1.
    QTest::addRow("pin number with a blank")
        << QStringList({"1 ", "2"}) << QStringList({"1", "2"}) << "";
    // Pads 3 and 4 have no pin, and that is no reason to refuse.
    QTest::addRow("more pads than pins")
        << QStringList({"1", "2"}) << QStringList({"1", "2", "3", "4"}) << "";
    // Trimming applies to the pin and not to the pad: "1" does not match " 1". The message says
    // that pin 1 has no pad.
    QTest::addRow("pad with a blank") << QStringList({"1"}) << QStringList({" 1"})
                                      << "Allegro: 组件 C3 的符号引脚 1 找不到对应封装焊盘";
    // The repeat is refused although pad 3 exists and both pins would find it.
    QTest::addRow("repeated pin") << QStringList({"3", "3"}) << QStringList({"3"})
                                  << "Allegro: 组件 C3 存在重复符号引脚编号 3";
    QTest::addRow("empty pin") << QStringList({" "}) << QStringList({"1"})
                               << "Allegro: 组件 C3 存在空符号引脚编号，无法建立 Pin-Pad 关联";
}

void TestExporterAllegroFootprint::pinToPadLinks()
{
    QFETCH(QStringList, pins);
    QFETCH(QStringList, pads);
    QFETCH(QString, message);
    SymbolIr symbol;
    // The symbol and the footprint get no name, so the link must show the fallbacks "symbol" and
    // "footprint", the names their files would have.
    for (const QString &number : pins) {
        IrPin pin;
        pin.designator = number;
        symbol.pins << pin;
    }
    FootprintIr footprint;
    // All pads lie on one spot; the linking goes by number, not by place.
    for (const QString &number : pads)
        footprint.pads << smdPad(number, 0, 0);
    QList<AllegroComponentLink> components;
    QStringList messages;
    const bool linked = buildAllegroPinToPad({item("C3", symbol, footprint)}, components, messages);
    QCOMPARE(linked, message.isEmpty());
    if (!linked) {
        // One message and no more, naming the reason for the refusal.
        QCOMPARE(messages, QStringList({message}));
        return;
    }
    const AllegroComponentLink &component = components.first();
    QCOMPARE(component.component, QStringLiteral("C3"));
    QCOMPARE(component.symbol, QStringLiteral("symbol"));
    QCOMPARE(component.footprint, QStringLiteral("footprint"));
    QCOMPARE(component.pins.size(), pins.size());
    QCOMPARE(component.pins.first(), QStringLiteral("1"));
}

void TestExporterAllegroFootprint::writeBytesFailures()
{
    // The writer does not create missing parent folders, not even the first of them. Whoever calls
    // it has to make the folder before.
    QVERIFY(!writeBytesToFile(m_dir.filePath("no/such/folder/file"), "x"));
    QVERIFY(!QFileInfo::exists(m_dir.filePath("no")));
    QVERIFY(!writeBytesToFile(m_dir.path(), "x")); // a folder
    // On Linux this device opens normally and then reports a full disk on writing. With buffered
    // output the error may come only at the flush, so a writer that looks at nothing but the
    // result of opening would claim success. Systems without the device skip the check.
    if (QFile::exists("/dev/full"))
        QVERIFY(!writeBytesToFile("/dev/full", "bytes that do not fit"));
    QVERIFY(writeBytesToFile(m_dir.filePath("ok"), "x"));
}

void TestExporterAllegroFootprint::holesAndRotationsFollowTheAnswer_data()
{
    QTest::addColumn<QString>("answer");
    // One row per saved answer. The name goes through "%s" because addRow() takes a printf format,
    // in which a percent sign of its own would be read as a directive.
    for (const QString &answer : Test::componentAnswers())
        QTest::addRow("%s", qPrintable(QFileInfo(answer).completeBaseName())) << answer;
}

// Every pad and hole of the answer, as the Allegro data places it: at our KiCad footprint's
// pad about the same origin, turned once by the answer's angle, and every hole of its own a
// mechanical pin with a non-plated drill of the hole's size.
void TestExporterAllegroFootprint::holesAndRotationsFollowTheAnswer()
{
    QFETCH(QString, answer);
    const QJsonObject result =
        readJson(Test::fixturePath("easyeda/" + answer)).value("result").toObject();
    // The imported record keeps the answer's own units and angles. The checks below compare
    // against it and not against the converted footprint, so a mistake made in the conversion
    // shows up too.
    const QSharedPointer<FootprintData> source = EasyedaImporter::importFootprintData(result);
    QVERIFY(source);
    const FootprintIr footprint = buildFootprintIr(*source);
    AllegroPackage package;
    QStringList messages;
    if (!normalizeAllegroPackage(footprint, package, messages)) {
        // A refusal is the writer's own, with its reason; no pin data to compare.
        QVERIFY(!messages.isEmpty() && messages.last().startsWith("Allegro: "));
        return;
    }
    // Pins refer to their padstack by name.
    QHash<QString, AllegroPadstack> padstacks;
    for (const AllegroPadstack &padstack : std::as_const(package.padstacks))
        padstacks.insert(padstack.name, padstack);

    QString content;
    ExporterFootprint::generateFootprintContent(footprint, content);
    const SexprNode kicad = Test::parseSexprDocument(content + ")");
    const QList<const SexprNode *> kicadPads = kicad.lists("pad");
    // The pins come in three runs: the answer's pads, its vias, then its holes. The loop tells
    // them apart by index alone.
    const qsizetype padCount = source->pads.size() + source->vias.size();
    QCOMPARE(package.pins.size(), padCount + source->holes.size());
    QCOMPARE(kicadPads.size(), package.pins.size());
    // Brings angles into 0 to 360: -90 becomes 270. Values just short of a full turn count as 0,
    // or 359.999 and 0 would look almost 360 degrees apart.
    const auto normalized = [](double angle) {
        const double turned = std::fmod(std::fmod(angle, 360.0) + 360.0, 360.0);
        return turned > 359.995 ? 0.0 : turned;
    };
    for (qsizetype i = 0; i < package.pins.size(); ++i) {
        const AllegroPin &pin = package.pins.at(i);
        const QString what = QStringLiteral("%1 pin %2 (%3)").arg(answer).arg(i).arg(pin.number);
        // The origin is our KiCad footprint's: every pin lies on its KiCad pad.
        const SexprNode *at = kicadPads.at(i)->child("at");
        QVERIFY2(near(pin.position.x(), at->number(1)) && near(pin.position.y(), at->number(2)),
                 qPrintable(what));
        QVERIFY2(padstacks.contains(pin.padstack), qPrintable(what));
        const AllegroPadstack &padstack = padstacks.value(pin.padstack);
        // One rotation in all: the padstack stands unturned.
        QCOMPARE(padstack.rotation, 0.0);
        // Vias fall between the two branches: they are checked for place and padstack, but not for
        // number or angle.
        if (i < source->pads.size()) {
            const FootprintPad &pad = source->pads.at(i);
            QVERIFY2(!pin.mechanical, qPrintable(what));
            QCOMPARE(pin.number, pad.number);
            if (padstack.shape == IrPadShape::Polygon) {
                // The outline is the answer's own corners about the pad's centre: it is
                // already turned, so the pin is not.
                QCOMPARE(pin.rotation, 0.0);
                // The points are one text of alternating x and y, separated by blanks, so the
                // number of corners is half the number of values.
                const QStringList numbers = pad.points.split(' ', Qt::SkipEmptyParts);
                QCOMPARE(padstack.polygon.size(), numbers.size() / 2);
                for (qsizetype k = 0; k < padstack.polygon.size(); ++k) {
                    // Corners are taken relative to the pad's centre and scaled by 0.254 mm per
                    // unit: a corner 10 units to the right gives 2.54. The sign of y stays, as
                    // both sides count downwards.
                    const QPointF corner((numbers.at(2 * k).toDouble() - pad.center_x) * 0.254,
                                         (numbers.at(2 * k + 1).toDouble() - pad.center_y) * 0.254);
                    QVERIFY2(std::abs(padstack.polygon.at(k).x() - corner.x()) < 1e-6 &&
                                 std::abs(padstack.polygon.at(k).y() - corner.y()) < 1e-6,
                             qPrintable(what));
                }
            } else {
                QVERIFY2(std::abs(normalized(pin.rotation) - normalized(pad.rotation)) < 0.01,
                         qPrintable(QStringLiteral("%1: turned %2, the answer %3")
                                        .arg(what)
                                        .arg(pin.rotation)
                                        .arg(pad.rotation)));
            }
        } else if (i >= padCount) {
            // The answer gives a radius in its own units, so a radius of 5 stands for a drill of 5
            // × 2 × 0.254 = 2.54 mm. The index restarts at 0 behind the pads and vias.
            const FootprintHole &hole = source->holes.at(i - padCount);
            QVERIFY2(pin.mechanical && pin.number.isEmpty(), qPrintable(what));
            QCOMPARE(padstack.padType, IrPadKind::ThroughHole);
            QVERIFY2(!padstack.plated, qPrintable(what));
            QVERIFY2(std::abs(padstack.drill.width() - hole.radius * 2 * 0.254) < 1e-6,
                     qPrintable(what));
            // KiCad's hole is the same non-plated drill.
            QCOMPARE(kicadPads.at(i)->text(2), QStringLiteral("np_thru_hole"));
            QVERIFY2(near(kicadPads.at(i)->child("drill")->number(1), padstack.drill.width()),
                     qPrintable(what));
        }
    }
    // No hole is left to a drawing on a place-bound layer.
    for (const AllegroGeometry &geometry : std::as_const(package.geometry))
        QVERIFY2(geometry.primitive != QLatin1String("mounting-hole"), qPrintable(answer));
}

// Every slot of the real slotted answers and of changed copies of them (pins at 0, 90, 180,
// 270 and oblique angles; slots along their pads and oblique to them), as the written package
// places it: its padstack's slot angle, turned once by its pin, lies along the answer's hole
// points and along our KiCad footprint's drill oval, with the answer's length and width.
void TestExporterAllegroFootprint::slotsLieAlongTheirHolePoints()
{
    const QString folder = m_dir.filePath("slots");
    QVERIFY(QDir().mkpath(folder));
    QList<Test::FixturePart> parts;
    for (const char *id : {"C2961147", "C309274", "C165948"})
        parts << Test::loadFixturePart(QString::fromLatin1(id));
    parts << Test::slottedPadCopies(folder) << Test::turnedSlotCopies(folder);
    // Three real answers, four copies with changed slots and six turned ones. A fixture that goes
    // missing would otherwise just reduce what is tested.
    QCOMPARE(parts.size(), 3 + 4 + 6);
    int slotCount = 0;
    QSet<QString> pinAngles;
    // Mismatches are collected and reported together at the end, so one run shows all the slots
    // that are wrong and not just the first.
    QStringList wrong;
    for (const Test::FixturePart &part : std::as_const(parts)) {
        QVERIFY2(!part.id.isEmpty(), "a slotted answer is missing");
        const QString out = QDir(folder).filePath(part.id + "_Allegro");
        ExporterAllegroFootprint exporter;
        QVERIFY2(exporter.exportFootprintLibrary({part.footprint}, "slots", out, false, true,
                                                 QString(), QString(), false, QString()),
                 qPrintable(part.id + ": " + exporter.diagnostics().join('\n')));
        // The data file is stored under the cleaned footprint name, so the same cleaning is needed
        // to find it.
        const QString package = sanitizeAllegroName(part.footprint.name, "footprint");
        const QJsonArray pins = readJson(QDir(out).filePath("normalized-data/" + package + ".json"))
                                    .value("pins")
                                    .toArray();
        const QList<Test::ReferencePad> kicad = Test::kicadReferencePads(part.footprint);
        QVERIFY(kicad.size() >= part.footprint.pads.size()); // pads first, then holes
        for (qsizetype i = 0; i < part.footprint.pads.size(); ++i) {
            const IrPad &pad = part.footprint.pads.at(i);
            // A hole is a slot when its length exceeds its diameter; round holes and pads without
            // a hole are passed over.
            if (!(pad.holeLength > pad.holeDiameter))
                continue;
            ++slotCount;
            const QJsonObject pin = pins.at(i).toObject();
            QCOMPARE(pin.value("number").toString(), pad.number);
            // The padstack is read back from the file that the pin names, so the test sees what an
            // importer would see.
            const QJsonObject padstack = readJson(
                QDir(out).filePath("padstacks/" + pin.value("padstack").toString() + ".json"));
            const double pinAngle = pin.value("rotation_deg").toDouble();
            // What counts on the board is the sum of the two angles. If the padstack's slot angle
            // already included the pin's turn, the sum would hold it twice.
            const double onBoard = pinAngle + padstack.value("slot_rotation_deg").toDouble();
            QCOMPARE(pad.holePoints.size(), 2);
            const QPointF along = pad.holePoints.at(1) - pad.holePoints.at(0);
            // y grows downwards while angles count anticlockwise, so y changes sign: a slot from
            // (0, 0) to (1, -1) gives atan2(1, 1), which is 45 degrees.
            const double answer = qRadiansToDegrees(std::atan2(-along.y(), along.x()));
            const Test::ReferencePad &reference = kicad.at(i);
            // KiCad describes the slot by an oval's width and height. If it is taller than wide,
            // its long axis stands across the pad's own x axis, hence the extra 90 degrees.
            const double kicadAxis =
                reference.angle + (reference.drillHeight > reference.drillWidth ? 90.0 : 0.0);
            // First into 0 to 360, then sorted into quarter turns and the rest. Rounding followed
            // by % 360 lets a value a hair below 360 count as "0" and not as "360".
            const double turn = std::fmod(std::fmod(pinAngle, 360.0) + 360.0, 360.0);
            pinAngles.insert(std::abs(std::remainder(turn, 90.0)) < 1e-9
                                 ? QString::number(std::lround(turn) % 360)
                                 : QStringLiteral("oblique"));
            // Angles are compared as axes, because a slot at 0 and one at 180 are the same slot.
            // The drill's x holds the slot's width, which the record calls holeDiameter, and the
            // length has a field of its own.
            if (axisGap(onBoard, answer) > 0.01 || axisGap(onBoard, kicadAxis) > 0.01 ||
                std::abs(padstack.value("slot_length_mm").toDouble() - pad.holeLength) > 1e-9 ||
                std::abs(padstack.value("drill_mm").toObject().value("x").toDouble() -
                         pad.holeDiameter) > 1e-9)
                wrong << QStringLiteral("%1 pad %2: the pin at %3° with its slot at %4° lies at "
                                        "%5°; the answer's hole points at %6°, KiCad's at %7°")
                             .arg(part.id, pad.number)
                             .arg(pinAngle)
                             .arg(padstack.value("slot_rotation_deg").toDouble())
                             .arg(onBoard)
                             .arg(answer)
                             .arg(kicadAxis);
        }
    }
    // 13 real slots, 12 in the copies of the DC jack's pad 2, 25 in the turned copies.
    QCOMPARE(slotCount, 13 + 12 + 25);
    // The quarter turns and at least one oblique angle must all have occurred among the pins. A
    // mistake in adding the angles can stay hidden at 0, so passing there alone would prove
    // little.
    for (const char *angle : {"0", "90", "180", "270", "oblique"})
        QVERIFY2(pinAngles.contains(QLatin1String(angle)), angle);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join('\n')));
}

// The moc file is included below because the class with Q_OBJECT is declared in this source file
// and not in a header.
CORVANE_TEST_GUILESS_MAIN(TestExporterAllegroFootprint)
#include "tst_ExporterAllegroFootprint.moc"
