/*
 * Checks the KiCad footprint exporter, from the text of a single model block up to whole .pretty
 * folders on disk. Where the exact layout matters, the output of the static generators is compared
 * as a string; elsewhere the document is read back with the S-expression reader and single nodes
 * are looked at. The helpers makePad, makeFootprint and makeModel supply small inputs whose
 * centre, offsets and angles can be worked out by hand. Tests that write files share one temporary
 * folder and use different names or subfolders in it. The German default locale set at the start
 * would turn a decimal point into a comma if a number were formatted through it.
 */
#include "export/kicad/ExporterFootprint.h"
#include "support/SexprReader.h"
#include "support/TestFiles.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>

using namespace Corvane;
using Corvane::Test::SexprNode;

namespace {

// The position is the centre of the pad. The number is "1" for each pad, so a test that needs two
// different ones has to rename the second; kind and shape keep their defaults, which come out as
// "smd rect".
IrPad makePad(double x, double y, double width, double height)
{
    IrPad pad;
    pad.number = "1";
    pad.x = x;
    pad.y = y;
    pad.size = QSizeF(width, height);
    return pad;
}

// The one pad is 2 by 1 around (1, 1), so the bounds are x 0..2 and y 0.5..1.5 and the origin is
// (1, 1).
FootprintIr makeFootprint(const QString &name)
{
    FootprintIr footprint;
    footprint.name = name;
    footprint.pads << makePad(1, 1, 2, 1);
    // Without this flag the exporter draws no courtyard of its own, as the courtyard table shows.
    footprint.hasBoundingBox = true;
    return footprint;
}

// The offsets are the model's centre in source coordinates, where y points down. The step offsets
// are added for STEP files alone. The three angles cover a negative turn, a plain one and one
// beyond 360 degrees; they are written as 360 minus the angle, within one turn, so -90, 90 and 400
// give 90, 270 and 320.
Model3DIr makeModel(const QString &name)
{
    Model3DIr model;
    model.name = name;
    model.offsetX = 10.0;
    model.offsetY = 20.0;
    model.offsetZ = -1.5;
    model.stepOffsetX = 0.1;
    model.stepOffsetY = 0.2;
    model.stepOffsetZ = 0.3;
    model.rotationX = -90;
    model.rotationY = 90;
    model.rotationZ = 400;
    return model;
}

} // namespace

class TestExporterFootprint : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void describesItself();
    void emptyFootprint();
    void wholeDocument();
    void attribute_data();
    void attribute();
    void courtyard_data();
    void courtyard();
    void modelBlocks_data();
    void modelBlocks();
    void modelPaths_data();
    void modelPaths();
    void singleFootprintWithAModelPath();
    void namesCannotBreakTheDocument();
    void libraryKeepsOtherFootprints();
    void fileNamesStayInsideTheLibrary();
    void absoluteModelPathsBesideTheLibrary();
    void aFileThatCannotBeWrittenFailsTheExport();
    void aFolderThatCannotBeMadeFailsTheExport();

private:
    // Shared by the tests that write files; it is deleted together with the test object.
    QTemporaryDir m_dir;
};

void TestExporterFootprint::initTestCase()
{
    QLocale::setDefault(QLocale(QLocale::German));
    QVERIFY(m_dir.isValid());
}

// This exporter handles footprints and nothing else: the calls for symbols and for a full library
// return false.
void TestExporterFootprint::describesItself()
{
    ExporterFootprint exporter;
    QCOMPARE(exporter.fileExtension(), QStringLiteral(".pretty"));
    QVERIFY(exporter.isDirectoryOutput());
    QVERIFY(exporter.diagnostics().isEmpty());
    const QString path = m_dir.filePath("not-written");
    // Both calls get one item, so they are refused for their kind and not because there was
    // nothing to export.
    QVERIFY(!exporter.exportSymbolLibrary({SymbolIr()}, "l", path, false, false, QString()));
    QVERIFY(!exporter.exportFullLibrary({LibraryExportItem()}, "l", path, false, QString()));
    // A refusal must not leave an empty folder or file behind.
    QVERIFY(!QFile::exists(path));
}

void TestExporterFootprint::emptyFootprint()
{
    FootprintIr footprint;
    footprint.name = "E";
    footprint.hasBoundingBox = true; // no element: the bounds are not valid, no courtyard
    QString content;
    const QPointF origin = ExporterFootprint::generateFootprintContent(footprint, content);
    // With no element to measure, the origin comes out as (0.5, 0.5); the two labels still stand
    // 1.016 above and below the centre.
    QCOMPARE(origin, QPointF(0.5, 0.5));
    QCOMPARE(ExporterFootprint::generateFootprintDocument(footprint, {}),
             QStringLiteral("(footprint \"corvane:E\"\n"
                            "  (version 20221018)\n"
                            "  (attr smd)\n"
                            "  (fp_text reference REF** (at 0 -1.016) (layer F.SilkS)\n"
                            "    (effects (font (size 1 1) (thickness 0.15)))\n"
                            "  )\n"
                            "  (fp_text value \"E\" (at 0 1.016) (layer F.Fab)\n"
                            "    (effects (font (size 1 1) (thickness 0.15)))\n"
                            "  )\n"
                            ")\n"));
}

// One document with each optional part in it, so the order of the parts and the number of decimals
// are fixed as well. The labels stand at 2.016, which is 1.016 beyond the pad centres at -1 and 1.
// The courtyard runs along the pad bounds of 2 by 3 with no margin added, hence the corners at
// 1.00 and 1.50.
void TestExporterFootprint::wholeDocument()
{
    FootprintIr footprint = makeFootprint("SOT-23");
    // The outer spaces must not reach the descr line.
    footprint.description = "  small outline  ";
    footprint.pads << makePad(1, 3, 1, 1);
    // makePad calls each pad "1".
    footprint.pads.last().number = "2";
    footprint.models << makeModel("SOT-23");
    // Less the origin (1, 2) this leaves 0.5 and 0.5, written as 0.500 and -0.500. The STEP block
    // adds 0.1, 0.2 and 0.3 to that and to the height of -1.5, which gives 0.600, -0.300 and
    // -1.200.
    footprint.models.last().offsetX = 1.5;
    footprint.models.last().offsetY = 2.5;
    // One model with two paths gives two model blocks, in the order of the list. The last argument
    // ends up in the tags line.
    const QString document = ExporterFootprint::generateFootprintDocument(
        footprint, {"../L.3dmodels/SOT-23.wrl", "../L.3dmodels/SOT-23.step"}, "a b");
    // Bounds x 0..2, y 0.5..3.5: origin (1, 2); the model's centre lies 0.5 mm right of it
    // and 0.5 mm below it, which is -0.5 in KiCad's y-up model offset.
    QCOMPARE(document,
             QStringLiteral("(footprint \"corvane:SOT-23\"\n"
                            "  (version 20221018)\n"
                            "  (descr \"small outline\")\n"
                            "  (tags \"a b\")\n"
                            "  (attr smd)\n"
                            "  (fp_text reference REF** (at 0 -2.016) (layer F.SilkS)\n"
                            "    (effects (font (size 1 1) (thickness 0.15)))\n"
                            "  )\n"
                            "  (fp_text value \"SOT-23\" (at 0 2.016) (layer F.Fab)\n"
                            "    (effects (font (size 1 1) (thickness 0.15)))\n"
                            "  )\n"
                            "  (pad \"1\" smd rect (at 0.00 -1.00 0.00) (size 2.00 1.00) (layers "
                            "F.Cu F.Paste F.Mask))\n"
                            "  (pad \"2\" smd rect (at 0.00 1.00 0.00) (size 1.00 1.00) (layers "
                            "F.Cu F.Paste F.Mask))\n"
                            "  (fp_line (start -1.00 -1.50) (end 1.00 -1.50) (layer F.CrtYd) "
                            "(width 0.05))\n"
                            "  (fp_line (start 1.00 -1.50) (end 1.00 1.50) (layer F.CrtYd) (width "
                            "0.05))\n"
                            "  (fp_line (start 1.00 1.50) (end -1.00 1.50) (layer F.CrtYd) (width "
                            "0.05))\n"
                            "  (fp_line (start -1.00 1.50) (end -1.00 -1.50) (layer F.CrtYd) "
                            "(width 0.05))\n"
                            "  (model \"../L.3dmodels/SOT-23.wrl\"\n"
                            "    (offset (xyz 0.500 -0.500 -1.500))\n"
                            "    (scale (xyz 1 1 1))\n"
                            "    (rotate (xyz 90 270 320))\n"
                            "  )\n"
                            "  (model \"../L.3dmodels/SOT-23.step\"\n"
                            "    (offset (xyz 0.600 -0.300 -1.200))\n"
                            "    (scale (xyz 1 1 1))\n"
                            "    (rotate (xyz 90 270 320))\n"
                            "  )\n"
                            ")\n"));
}

void TestExporterFootprint::attribute_data()
{
    QTest::addColumn<QList<int>>("kinds");
    QTest::addColumn<QString>("attribute");
    // A footprint with no pads counts as surface mount.
    QTest::addRow("no pads") << QList<int>{} << "  (attr smd)\n";
    QTest::addRow("smd only") << QList<int>{0, 0} << "  (attr smd)\n";
    // A single pad with a hole is enough to change the attribute of the whole footprint.
    QTest::addRow("one through-hole") << QList<int>{0, 1} << "  (attr through_hole)\n";
}

void TestExporterFootprint::attribute()
{
    QFETCH(QList<int>, kinds);
    QFETCH(QString, attribute);
    FootprintIr footprint;
    for (int kind : kinds) {
        IrPad pad = makePad(0, 0, 1, 1);
        pad.kind = static_cast<IrPadKind>(kind);
        footprint.pads << pad;
    }
    // The expected text includes the indent and the line break, so a match means a complete line
    // of the document.
    QVERIFY(ExporterFootprint::generateFootprintDocument(footprint, {}).contains(attribute));
}

void TestExporterFootprint::courtyard_data()
{
    QTest::addColumn<bool>("hasBoundingBox");
    QTest::addColumn<int>("regionLayer"); // -1: none
    QTest::addColumn<int>("trackLayer");  // -1: none
    QTest::addColumn<int>("courtyardLines");
    // The generated courtyard is a rectangle made of four separate lines.
    QTest::addRow("generated") << true << -1 << -1 << 4;
    QTest::addRow("no source bounding box") << false << -1 << -1 << 0;
    // A region on the courtyard layer replaces the generated rectangle. It is a triangle, so three
    // lines remain, the closing one included.
    QTest::addRow("own courtyard region") << true << int(IrLayer::KeepOut) << -1 << 3;
    // The single segment of the track comes on top of the four generated lines.
    QTest::addRow("a track on the courtyard layer does not count")
        << true << -1 << int(IrLayer::KeepOut) << 4 + 1;
    QTest::addRow("a region on another layer does not count")
        << true << int(IrLayer::TopSilk) << -1 << 4;
}

void TestExporterFootprint::courtyard()
{
    QFETCH(bool, hasBoundingBox);
    QFETCH(int, regionLayer);
    QFETCH(int, trackLayer);
    QFETCH(int, courtyardLines);
    FootprintIr footprint = makeFootprint("C");
    footprint.hasBoundingBox = hasBoundingBox;
    if (regionLayer >= 0) {
        IrSolidRegion region;
        region.layer = static_cast<IrLayer>(regionLayer);
        // The first point is not repeated at the end; the exporter has to draw the side from the
        // last point back to the first.
        region.points = {{0, 0}, {3, 0}, {3, 3}};
        footprint.solidRegions << region;
    }
    if (trackLayer >= 0) {
        IrTrack track;
        track.layer = static_cast<IrLayer>(trackLayer);
        track.points = {{0, 0}, {1, 0}};
        footprint.tracks << track;
    }
    const SexprNode document =
        Test::parseSexprDocument(ExporterFootprint::generateFootprintDocument(footprint, {}));
    int lines = 0;
    // Other layers may hold lines too, so they are told apart by the name that follows the layer
    // keyword.
    for (const SexprNode *line : document.lists("fp_line")) {
        if (line->child("layer")->text(1) == QLatin1String("F.CrtYd"))
            ++lines;
    }
    QCOMPARE(lines, courtyardLines);
}

void TestExporterFootprint::modelBlocks_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<double>("rotation");
    QTest::addColumn<QString>("block");
    // The model's centre (10, 20) lies 1 mm right of and 2 mm below the anchor (9, 18);
    // KiCad's y points up, and a negative lift sinks the model.
    QTest::addRow("vrml, no turn")
        << "m.wrl" << 0.0
        << "  (model \"m.wrl\"\n    (offset (xyz 1.000 -2.000 -1.500))\n    (scale (xyz 1 1 1))\n"
           "    (rotate (xyz 0 0 0))\n  )\n";
    // The file suffix is compared without regard to case. As a STEP file it gets the extra
    // offsets: 1 + 0.1, -2 + 0.2 and -1.5 + 0.3.
    QTest::addRow("STP in capitals is STEP")
        << "m.STP" << 90.0
        << "  (model \"m.STP\"\n    (offset (xyz 1.100 -1.800 -1.200))\n    (scale (xyz 1 1 1))\n"
           "    (rotate (xyz 270 270 270))\n  )\n";
    // A bare name has no STEP suffix, so the step offsets are left out. The turn of -90 comes out
    // as 90, never as a negative angle.
    QTest::addRow("no path: the model's name")
        << "" << -90.0
        << "  (model \"Body\"\n    (offset (xyz 1.000 -2.000 -1.500))\n    (scale (xyz 1 1 1))\n"
           "    (rotate (xyz 90 90 90))\n  )\n";
    // 400 is one full turn and 40 degrees; 360 - 40 gives 320.
    QTest::addRow("beyond a turn")
        << "m.step" << 400.0
        << "  (model \"m.step\"\n    (offset (xyz 1.100 -1.800 -1.200))\n    (scale (xyz 1 1 1))\n"
           "    (rotate (xyz 320 320 320))\n  )\n";
}

void TestExporterFootprint::modelBlocks()
{
    QFETCH(QString, path);
    QFETCH(double, rotation);
    QFETCH(QString, block);
    Model3DIr model = makeModel("Body");
    // The same angle on the three axes lets one column of the table check each of them.
    model.rotationX = model.rotationY = model.rotationZ = rotation;
    QCOMPARE(ExporterFootprint::generateModelBlock(model, path, QPointF(9.0, 18.0)), block);
}

void TestExporterFootprint::modelPaths_data()
{
    QTest::addColumn<bool>("absolute");
    QTest::addColumn<QString>("baseDir");
    QTest::addColumn<QString>("path");
    // The footprint lies in L.pretty and the models in its sibling L.3dmodels, so the path climbs
    // one level. The base folder plays no part in a relative path.
    QTest::addRow("relative") << false << "/ignored"
                              << "../L.3dmodels/SOT-23.wrl";
    QTest::addRow("absolute") << true << "/out"
                              << "/out/L.3dmodels/SOT-23.wrl";
    // The base folder may hold steps such as "sub/.."; they are resolved before the path goes into
    // the document.
    QTest::addRow("absolute, cleaned") << true << "/out/sub/../"
                                       << "/out/L.3dmodels/SOT-23.wrl";
}

void TestExporterFootprint::modelPaths()
{
    QFETCH(bool, absolute);
    QFETCH(QString, baseDir);
    QFETCH(QString, path);
    QCOMPARE(ExporterFootprint::modelPath("L", "SOT-23", "wrl", absolute, baseDir), path);
}

void TestExporterFootprint::singleFootprintWithAModelPath()
{
    const QString path = m_dir.filePath("single.kicad_mod");
    ExporterFootprint exporter;
    // The footprint has no model of its own. The given path still yields a block, with zero
    // offsets and angles because there is no placement to take them from.
    QVERIFY(exporter.exportFootprint(makeFootprint("S"), path, "x/y.wrl"));
    const QByteArray bytes = Test::readFile(path);
    QVERIFY(bytes.contains("  (model \"x/y.wrl\"\n    (offset (xyz 0.000 0.000 0.000))\n"
                           "    (scale (xyz 1 1 1))\n    (rotate (xyz 0 0 0))\n  )\n)\n"));

    // Neither VRML nor STEP asked for, but the footprint has a model: its name is the path.
    FootprintIr withModel = makeFootprint("S");
    withModel.models << makeModel("X");
    // Writes to the same file again, so the single model found below also shows that the first
    // document was replaced.
    QVERIFY(exporter.exportFootprint(withModel, path, QString()));
    const SexprNode document = Test::parseSexprDocument(QString::fromUtf8(Test::readFile(path)));
    QCOMPARE(document.lists("model").size(), 1);
    QCOMPARE(document.child("model")->text(1), QStringLiteral("X"));
}

void TestExporterFootprint::namesCannotBreakTheDocument()
{
    // Unescaped, the quote would end the string early, the rest would read as a second pad, and
    // the backslash at the end would swallow the closing quote.
    const QString nasty = QStringLiteral("SOT \"23\")\n(pad \"9\" smd rect\\");
    FootprintIr footprint = makeFootprint(nasty);
    footprint.description = nasty;
    footprint.models << makeModel(nasty);
    QString error;
    const SexprNode document = Test::parseSexprDocument(
        ExporterFootprint::generateFootprintDocument(footprint, {nasty + ".wrl"}, nasty), &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(document.text(1), "corvane:" + nasty);
    QCOMPARE(document.child("descr")->text(1), nasty.trimmed());
    QCOMPARE(document.child("tags")->text(1), nasty);
    // The second fp_text is the value label: its first item is the word "value" and the name comes
    // after it.
    QCOMPARE(document.lists("fp_text").at(1)->text(2), nasty);
    QCOMPARE(document.child("model")->text(1), nasty + ".wrl");
    // One pad, the real one; the planted one stayed part of a string.
    QCOMPARE(document.lists("pad").size(), 1);
}

// Exporting into an existing library replaces the footprints of the same name, adds the new ones
// and leaves the rest as they are.
void TestExporterFootprint::libraryKeepsOtherFootprints()
{
    const QString library = m_dir.filePath("keep/L.pretty");
    QVERIFY(QDir().mkpath(library));
    QVERIFY(Test::writeFile(library + "/A.kicad_mod", "old A"));
    QVERIFY(Test::writeFile(library + "/B.kicad_mod", "old B"));
    ExporterFootprint exporter;
    QVERIFY(exporter.exportFootprintLibrary({makeFootprint("A"), makeFootprint("C")}, "L", library,
                                            false, false, QString(), QString(), false, QString()));
    QVERIFY(exporter.diagnostics().isEmpty());
    QCOMPARE(Test::readFile(library + "/B.kicad_mod"), QByteArray("old B"));
    QVERIFY(Test::readFile(library + "/A.kicad_mod").startsWith("(footprint \"corvane:A\""));
    QVERIFY(Test::readFile(library + "/C.kicad_mod").startsWith("(footprint \"corvane:C\""));
    // Hidden files are listed too, so a temporary file left over from saving would show up here.
    QCOMPARE(QDir(library).entryList(QDir::Files | QDir::Hidden),
             (QStringList{"A.kicad_mod", "B.kicad_mod", "C.kicad_mod"}));
}

// Names come from outside and end up in paths. The library name, the footprint names and the model
// name each try to climb out of the folder or to open a subfolder.
void TestExporterFootprint::fileNamesStayInsideTheLibrary()
{
    const QString root = m_dir.filePath("inside");
    const QString library = root + "/L.pretty";
    ExporterFootprint exporter;
    QList<FootprintIr> footprints;
    for (const QString &name : {QStringLiteral("../../escape"), QStringLiteral("a/b"),
                                QStringLiteral("C:\\x"), QStringLiteral(".."), QString()}) {
        FootprintIr footprint = makeFootprint(name);
        footprint.models << makeModel("../../model");
        footprints << footprint;
    }
    QVERIFY(exporter.exportFootprintLibrary(footprints, "../lib", library, true, false, QString(),
                                            QString(), false, QString()));
    // Nothing but the library itself may lie beside or above it. No model folder appears either,
    // because the footprint writes references to models and not the model files.
    QCOMPARE(QDir(root).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{"L.pretty"});
    QStringList files = QDir(library).entryList(QDir::Files | QDir::Hidden);
    // The folder listing ignores case in its order. Sorting again goes by character code, which
    // puts the capital C in front of the small letters.
    files.sort();
    // ".." and the empty name both become the sanitiser's placeholder name.
    QCOMPARE(files, (QStringList{".._.._escape.kicad_mod", "C__x.kicad_mod", "a_b.kicad_mod",
                                 "unnamed_component.kicad_mod"}));
    // The model reference stays below the sibling model folder.
    const SexprNode document =
        Test::parseSexprDocument(QString::fromUtf8(Test::readFile(library + "/a_b.kicad_mod")));
    // The leading "../" is the one real step and leads to the sibling folder. The slashes inside
    // "../lib" and "../../model" have become underscores, so they cannot climb any further.
    QCOMPARE(document.child("model")->text(1),
             QStringLiteral("../.._lib.3dmodels/.._.._model.wrl"));
}

void TestExporterFootprint::absoluteModelPathsBesideTheLibrary()
{
    const QString library = m_dir.filePath("abs/L.pretty");
    FootprintIr footprint = makeFootprint("F");
    footprint.models << makeModel("M");
    ExporterFootprint exporter;
    // The first two flags ask for VRML and STEP, the later one for absolute paths, so the one
    // model must give two blocks.
    QVERIFY(exporter.exportFootprintLibrary({footprint}, "L", library, true, true, QString(),
                                            QString(), true, QString()));
    const SexprNode document =
        Test::parseSexprDocument(QString::fromUtf8(Test::readFile(library + "/F.kicad_mod")));
    const QList<const SexprNode *> models = document.lists("model");
    QCOMPARE(models.size(), 2);
    // The VRML reference comes first, and the model folder lies beside L.pretty, not inside it.
    QCOMPARE(models.at(0)->text(1), QDir(m_dir.path()).absoluteFilePath("abs/L.3dmodels/M.wrl"));
    QCOMPARE(models.at(1)->text(1), QDir(m_dir.path()).absoluteFilePath("abs/L.3dmodels/M.step"));
}

void TestExporterFootprint::aFileThatCannotBeWrittenFailsTheExport()
{
    const QString library = m_dir.filePath("blocked/L.pretty");
    // A folder in the way of the file of footprint A.
    QVERIFY(QDir().mkpath(library + "/A.kicad_mod"));
    ExporterFootprint exporter;
    // A folder in the place of the file blocks the write whatever rights the user has, so the test
    // also holds for root.
    QVERIFY(!exporter.exportFootprintLibrary({makeFootprint("A"), makeFootprint("B")}, "L", library,
                                             false, false, QString(), QString(), false, QString()));
    // One entry for two footprints: the failure names the blocked file and the success of B adds
    // nothing.
    QCOMPARE(exporter.diagnostics().size(), 1);
    QVERIFY(exporter.diagnostics().first().contains("A.kicad_mod"));
    // The others are still written.
    QVERIFY(Test::readFile(library + "/B.kicad_mod").startsWith("(footprint"));
}

void TestExporterFootprint::aFolderThatCannotBeMadeFailsTheExport()
{
    const QString file = m_dir.filePath("plain-file");
    QVERIFY(Test::writeFile(file, "x"));
    ExporterFootprint exporter;
    // The parent of the library is a plain file, so the folder cannot be made. The export stops
    // with the reason in its diagnostics.
    QVERIFY(!exporter.exportFootprintLibrary({makeFootprint("A")}, "L", file + "/L.pretty", false,
                                             false, QString(), QString(), false, QString()));
    QVERIFY(exporter.diagnostics().first().startsWith("Failed to create footprint library"));
}

CORVANE_TEST_GUILESS_MAIN(TestExporterFootprint)
#include "tst_ExporterFootprint.moc"
