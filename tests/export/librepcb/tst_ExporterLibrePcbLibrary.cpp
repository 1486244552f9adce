/*
 * Runs the LibrePCB library exporter on saved EasyEDA answers and on small hand-built parts, then
 * reads the written files back and checks them against the KiCad text made from the same IR.
 * initTestCase does the shared work: it imports the answers, separates accepted from refused parts
 * and writes three libraries into one temporary folder. The comparisons with KiCad pick a fixture
 * by its index and depend on that setup. The other tests mostly build their own IR, write into
 * folders of their own and cover names, links, notes, refusals and failed writes. Package geometry
 * is compared with y turned over, symbol geometry with a translation alone.
 */
#include "export/core/ExporterFactory.h"
#include "export/core/FootprintIrBuilder.h"
#include "export/core/SymbolIrBuilder.h"
#include "export/kicad/ExporterFootprint.h"
#include "export/kicad/ExporterSymbol.h"
#include "export/kicad/KicadFootprintElements.h"
#include "export/librepcb/ExporterLibrePcbLibrary.h"
#include "export/librepcb/SExpressionWriter.h"
#include "import/EasyedaImporter.h"
#include "model/ComponentData.h"
#include "support/AsciiExportFixtures.h"
#include "support/LibrePcbLibraryChecker.h"
#include "support/LibrePcbRender.h"
#include "support/SexprReader.h"
#include "support/TestFiles.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cmath>

using namespace Corvane;
using Corvane::Test::SexprNode;

// Every saved components answer of tests/fixtures/easyeda is exported as a complete LibrePCB
// library. There is no LibrePCB on Debian, so the library is read by our own strict checker
// (tests/support), and its geometry is compared with our KiCad output of the same parts: pad
// by pad after the y flip, pin by pin after the grid snap. An answer added to the fixtures is
// covered without a change here.

namespace {

// Fixtures the native library still refuses, with the exact reason. A new refusal fails.
const QMap<QString, QString> kExpectedRefusals = {
    {"C2943786", "LibrePCB: 多部件符号当前未实现安全拆分：RK3566"},
    {"C7728", "LibrePCB: 多部件符号当前未实现安全拆分：TPS76815QPWPRQ1"},
};

// One part with its IR and the KiCad text generated from that same IR, so a difference found later
// comes from the writers and not from the import. The slotted copies leave kicadSymbol empty,
// which is why they take part in the package tests only.
struct Fixture
{
    // The answer's file name without its extension, such as C7728. It doubles as the LCSC id, so
    // component and device uuids can be worked out from it again.
    QString id;
    LibraryExportItem item;
    QString kicadFootprint; // our KiCad footprint document of the same IR
    QString kicadSymbol;    // our KiCad symbol block of the same IR
};

QString readText(const QString &path)
{
    return QString::fromUtf8(Test::readFile(path));
}

// Elements lie at library/kind/uuid/file, so a test can find one by deriving its uuid from the
// name or id again. A parse error is printed as a warning and the node is still returned; callers
// notice a bad file through the values they compare.
SexprNode readElement(const QString &library, const QString &kind, const QString &uuid,
                      const QString &file)
{
    QString error;
    SexprNode node = Test::parseSexprDocument(
        readText(QStringLiteral("%1/%2/%3/%4").arg(library, kind, uuid, file)), &error);
    if (!error.isEmpty())
        qWarning() << error;
    return node;
}

// Reads the two numbers after the keyword, as in (position 1.5 -2). A missing node gives NaN
// coordinates, and since comparisons with NaN are false, near() then fails the test instead of the
// code following a null pointer.
QPointF pointOf(const SexprNode *node)
{
    return node ? QPointF(node->number(1), node->number(2)) : QPointF(qQNaN(), qQNaN());
}

// The limit itself still counts as near. The default of 0.02 leaves room for the rounding of both
// writers; callers that need exact grid positions or angles pass a smaller value.
bool near(double a, double b, double tolerance = 0.02)
{
    return std::abs(a - b) <= tolerance;
}

// Brings an angle into the range from 0 up to 360, so that -90 and 270 compare equal. Values above
// 359.9999 become 0, because a rounding error just below a full turn would otherwise look like a
// difference of 360 degrees.
double normalAngle(double degrees)
{
    // fmod keeps the sign of its first argument: -450 gives -90 here, and the step below turns
    // that into 270.
    double angle = std::fmod(degrees, 360.0);
    if (angle < 0.0)
        angle += 360.0;
    return angle > 359.9999 ? 0.0 : angle;
}

// Every file below the directory with the creation times blanked.
QMap<QString, QByteArray> filesWithoutTimes(const QString &dir)
{
    // The pattern expects the value to be followed by a space and the closing bracket. If the
    // writer's spacing changed, the times would stay in and two exports made at different moments
    // would compare as different.
    static const QRegularExpression created(QStringLiteral("\\(created [^ )]+ \\)"));
    QMap<QString, QByteArray> files;
    // Hidden files are asked for because the library's marker file .librepcb-lib starts with a dot
    // and would be left out otherwise.
    QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QByteArray bytes = Test::readFile(path);
        // Creation times are blanked in .lp files alone; model files and the marker file are
        // compared byte for byte.
        if (path.endsWith(QLatin1String(".lp")))
            bytes = QString::fromUtf8(bytes).replace(created, "(created T )").toUtf8();
        // Relative paths as keys let two libraries in different folders be compared directly, and
        // the map keeps them sorted whatever order the iterator delivers.
        files.insert(QDir(dir).relativeFilePath(path), bytes);
    }
    return files;
}

// A pad in the IR's frame, where y grows downward. Fields not given here keep the defaults of
// IrPad, so callers set kind, layer and hole themselves when they want a through-hole pad.
IrPad pad(const QString &number, double x, double y, IrPadShape shape, QSizeF size)
{
    IrPad p;
    p.number = number;
    p.x = x;
    p.y = y;
    p.shape = shape;
    p.size = size;
    return p;
}

// A small part the exporter accepts: pin 1 and pad 1 share their number, so the device can link
// them. The symbol's name is built from the id, for example C1_symbol, so two parts with different
// ids have different symbols and can clash through their footprint names alone.
LibraryExportItem handItem(const QString &id, const QString &footprintName)
{
    LibraryExportItem item;
    item.lcscId = id;
    item.symbol.name = id + "_symbol";
    IrPin pin;
    pin.designator = "1";
    pin.name = "A";
    // Two steps of the 2.54 grid, so snapping leaves this pin where it is.
    pin.x = -5.08;
    pin.length = 2.54;
    pin.direction = IrPinDirection::Left;
    item.symbol.pins.append(pin);
    item.footprint.name = footprintName;
    item.footprint.pads.append(pad("1", 0.0, 0.0, IrPadShape::Rect, QSizeF(1.0, 1.0)));
    return item;
}

} // namespace

// Qt Test runs initTestCase first and then the other slots in the order of their declaration. A
// slot ending in _data fills the table for the slot of the same name and runs before it, by which
// time the fixture lists are already filled.
class TestExporterLibrePcbLibrary : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void fixturesRefusedAreTheKnownOnes();
    void libraryPassesTheChecker();
    void packagesMatchKicad_data();
    void packagesMatchKicad();
    void packageOriginIsKicads_data();
    void packageOriginIsKicads();
    void symbolsMatchKicad_data();
    void symbolsMatchKicad();
    void prefixIsTheOtherTargets_data();
    void prefixIsTheOtherTargets();
    void renderedPackagesKeepTheirSide();
    void exportsAreStable();
    void handBuiltPackageIsNotMirrored();
    void namesBecomeWhatLibrePcbLoads();
    void symbolArcsAreFlattenedOnTheirCircle();
    void emptyFullLibraryHasDescriptorAndCategories();
    void componentAndDeviceLinks();
    void mountingHolesAreDrillPaths_data();
    void mountingHolesAreDrillPaths();
    void packageRefusals_data();
    void packageRefusals();
    void footprintLibraryNotes();
    void outputPathThatIsAFileIsRefused();
    void nameClashAfterCleaningIsRefused();
    void symbolLibraryRefusesAppendAndUpdate_data();
    void symbolLibraryRefusesAppendAndUpdate();
    void unwritableDirectoryIsReported_data();
    void unwritableDirectoryIsReported();
    void failedFileLeavesEarlierFilesWhole();

private:
    // These three libraries are written by initTestCase and afterwards only read. A test that
    // writes or spoils files uses another folder, because later tests still rely on these.
    QString libraryPath() const { return m_dir.filePath("all.lplib"); }
    QString modelLibraryPath() const { return m_dir.filePath("models.lplib"); }
    QString packageLibraryPath() const { return m_dir.filePath("packages.lplib"); }

    // Owns everything written during the run and removes it when the test object is destroyed.
    QTemporaryDir m_dir;
    // Includes the parts refused for their symbol and the slotted copies. The data rows store
    // indexes into this list, so its order must not change after initTestCase.
    QList<Fixture> m_packages;        // every fixture
    // The parts whose symbol, component and device exist in the full library; tests that read
    // those elements iterate over this list and not over m_packages.
    QList<Fixture> m_fixtures;        // every fixture the full library accepted
    QMap<QString, QString> m_refused; // LCSC id -> reason
};

// Imports each answer, builds its IR once and derives the KiCad reference texts from it. Each part
// is first exported alone to learn whether it is accepted, because one refused part would make the
// export of all of them fail. When a check fails here, Qt Test skips the remaining tests.
void TestExporterLibrePcbLibrary::initTestCase()
{
    // A comma-decimal locale: a number written through the locale would show up at once.
    QLocale::setDefault(QLocale(QLocale::German));
    QVERIFY(m_dir.isValid());

    const QStringList answers =
        QDir(Test::fixturePath("easyeda")).entryList({"C*.json"}, QDir::Files, QDir::Name);
    // Without a lower limit an empty or misplaced fixture folder would give tables without rows,
    // and the comparisons would have nothing to fail on.
    QVERIFY2(answers.size() >= 10, "the components answers of the fixtures are missing");
    QList<LibraryExportItem> accepted;
    for (const QString &answer : answers) {
        Fixture fixture;
        fixture.id = QFileInfo(answer).completeBaseName();
        const QJsonObject result = Test::readAnswerResult(Test::fixturePath("easyeda/" + answer));
        QVERIFY2(!result.isEmpty(), qPrintable(answer));
        ComponentData component;
        component.lcscId = fixture.id;
        component.prefix = "U";
        component.datasheet = "https://example.invalid/" + fixture.id + ".pdf";
        component.symbolData = EasyedaImporter::importSymbolData(result);
        component.footprintData = EasyedaImporter::importFootprintData(result);
        // Both halves are needed: the IR item built next takes its symbol and its footprint from
        // them.
        QVERIFY(component.symbolData && component.footprintData);
        fixture.item = buildLibraryExportItem(component);
        // Where the model's OBJ text is saved too, the model travels with the IR as in a run
        // with 3D data.
        QFile obj(Test::fixturePath("easyeda/" + fixture.id + ".obj"));
        // This has to happen before the exports below, since they work on copies of the item. A
        // missing .obj file is no error; the model then stays without data and the part is left
        // out of the models library.
        if (!fixture.item.footprint.models.isEmpty() && obj.open(QIODevice::ReadOnly))
            fixture.item.footprint.models.first().objText = QString::fromUtf8(obj.readAll());
        fixture.kicadFootprint =
            ExporterFootprint::generateFootprintDocument(fixture.item.footprint, {});
        ExporterSymbol kicadSymbols;
        fixture.kicadSymbol = kicadSymbols.generateSymbolContent(fixture.item.symbol, "ref");

        // Alone first, to learn which fixtures the native library refuses.
        ExporterLibrePcbLibrary single;
        const bool ok = single.exportFullLibrary(
            {fixture.item}, fixture.id, m_dir.filePath("single/" + fixture.id), false, QString());
        // Appended before the result is looked at, so a part refused for its symbol still has its
        // package compared with KiCad.
        m_packages.append(fixture);
        if (!ok) {
            // The last diagnostic is taken as the reason. With no diagnostics the index is -1, for
            // which value() returns an empty string, and that would not match the table of known
            // refusals.
            m_refused.insert(fixture.id,
                             single.diagnostics().value(single.diagnostics().size() - 1));
            continue;
        }
        accepted.append(fixture.item);
        m_fixtures.append(fixture);
    }
    // Keeps the symbol tests meaningful: if the exporter began to refuse most parts, their tables
    // would shrink without any row failing.
    QVERIFY2(m_fixtures.size() >= 8, "too few fixtures are accepted");
    // Packages of changed copies of a real answer, with slots along y in round and wide pads
    // and oblique ones.
    const QList<Test::FixturePart> slotted = Test::slottedPadCopies(m_dir.path());
    // The number is fixed so that a lost variant is noticed here and not as a silently missing
    // row.
    QCOMPARE(slotted.size(), 4);
    for (const Test::FixturePart &part : slotted) {
        Fixture fixture;
        fixture.id = part.id;
        fixture.item.lcscId = part.id;
        fixture.item.footprint = part.footprint;
        fixture.item.symbol = part.symbol;
        fixture.kicadFootprint = ExporterFootprint::generateFootprintDocument(part.footprint, {});
        // Added to m_packages alone. These copies have no KiCad symbol text and are not in the
        // full library, so the symbol tests could not read them.
        m_packages.append(fixture);
    }

    // Most answers come without model data: the library of all of them leaves models out, a
    // second one holds the parts whose model is saved, with their model files.
    ExporterLibrePcbLibrary exporter;
    // The models folder is passed although no 3D data is written: the check below expects a note
    // that the folder is not scanned.
    QVERIFY2(exporter.exportFullLibrary(accepted, "Fixtures", libraryPath(), false,
                                        m_dir.filePath("models")),
             qPrintable(exporter.diagnostics().join('\n')));
    QVERIFY(exporter.diagnostics().contains("LibrePCB: 外部三维模型目录不会被扫描，仅导出 IR "
                                            "中的模型数据：" +
                                            m_dir.filePath("models")));
    // Every package, also of the parts refused for their symbol.
    QList<FootprintIr> footprints;
    // as_const keeps the range loop from detaching the implicitly shared Qt list, which would copy
    // it for nothing.
    for (const Fixture &fixture : std::as_const(m_packages))
        footprints.append(fixture.item.footprint);
    QVERIFY2(exporter.exportFootprintLibrary(footprints, "Packages", packageLibraryPath(), false,
                                             false, {}, {}, false, {}),
             qPrintable(exporter.diagnostics().join('\n')));
    QList<LibraryExportItem> withModels;
    for (const LibraryExportItem &item : std::as_const(accepted)) {
        // Models without data have to stay out, because with 3D data switched on a model that has
        // nothing to write is a reason for refusal.
        if (!item.footprint.models.isEmpty() && item.footprint.models.first().hasObjData())
            withModels.append(item);
    }
    // If no fixture had OBJ text, the third library would be empty and the model checks would
    // prove nothing.
    QVERIFY2(!withModels.isEmpty(), "no fixture pairs a components answer with its OBJ model");
    QVERIFY2(exporter.exportFullLibrary(withModels, "Models", modelLibraryPath(), true, QString()),
             qPrintable(exporter.diagnostics().join('\n')));
}

// Compares the whole map, so a new refusal, a refusal that has gone away and a changed reason all
// fail. When a part becomes supported, its entry in the table has to be removed.
void TestExporterLibrePcbLibrary::fixturesRefusedAreTheKnownOnes()
{
    for (auto it = m_refused.cbegin(); it != m_refused.cend(); ++it)
        qInfo("%s refused: %s", qPrintable(it.key()), qPrintable(it.value()));
    QCOMPARE(m_refused, kExpectedRefusals);
}

// Applies the checker to the shared libraries and to each part's own one. Component and device
// uuids are derived from the LCSC id, so each accepted part must have its own folder of both
// kinds, and a missing or overwritten one shows in the count.
void TestExporterLibrePcbLibrary::libraryPassesTheChecker()
{
    const QStringList faults = Test::checkLibrePcbLibrary(libraryPath());
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
    // One element of each kind per accepted fixture (symbols and packages may be shared).
    for (const char *kind : {"cmp", "dev"})
        QCOMPARE(
            QDir(libraryPath() + "/" + kind).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(),
            m_fixtures.size());
    const QStringList packageFaults = Test::checkLibrePcbLibrary(packageLibraryPath());
    QVERIFY2(packageFaults.isEmpty(), qPrintable(packageFaults.join('\n')));
    // Model files lie beside their packages.
    const QStringList modelFaults = Test::checkLibrePcbLibrary(modelLibraryPath());
    QVERIFY2(modelFaults.isEmpty(), qPrintable(modelFaults.join('\n')));
    QDirIterator objFiles(modelLibraryPath() + "/pkg", {"*.obj"}, QDir::Files,
                          QDirIterator::Subdirectories);
    // A library without any model file could pass the checker as well, so at least one written
    // file is asked for.
    QVERIFY(objFiles.hasNext());
    // Every library written alone passes as well.
    for (const Fixture &fixture : std::as_const(m_fixtures)) {
        const QStringList single =
            Test::checkLibrePcbLibrary(m_dir.filePath("single/" + fixture.id));
        QVERIFY2(single.isEmpty(), qPrintable(single.join('\n')));
    }
}

// Rows carry an index and are named after the part, which lets a single part be run by its id from
// the command line.
void TestExporterLibrePcbLibrary::packagesMatchKicad_data()
{
    QTest::addColumn<int>("index");
    for (int i = 0; i < m_packages.size(); ++i)
        QTest::addRow("%s", qPrintable(m_packages.at(i).id)) << i;
}

// Compares one package with the KiCad footprint element by element. Pads are matched by their
// position in the list, arcs by uuid and mounting holes by their place after KiCad's pads. A
// common shift is removed first, so this test judges the arrangement while packageOriginIsKicads
// judges the absolute position.
void TestExporterLibrePcbLibrary::packagesMatchKicad()
{
    QFETCH(int, index);
    const Fixture &fixture = m_packages.at(index);
    const FootprintIr &ir = fixture.item.footprint;
    const SexprNode package =
        readElement(packageLibraryPath(), "pkg", librePcbUuid("package", ir.name), "package.lp");
    // readElement only warns about a bad file, so the head is checked before children are taken
    // from the node.
    QCOMPARE(package.head(), QStringLiteral("librepcb_package"));
    QString error;
    const SexprNode kicad = Test::parseSexprDocument(fixture.kicadFootprint, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));

    // Both writers keep the IR's pad order; KiCad adds the mounting holes after the pads.
    const QList<const SexprNode *> pads = package.child("footprint")->lists("pad");
    const QList<const SexprNode *> kicadPads = kicad.lists("pad");
    QCOMPARE(pads.size(), ir.pads.size());
    QVERIFY(kicadPads.size() >= pads.size());
    // With no pads there is nothing to fit the shift on, and the mean below would divide by zero.
    if (pads.isEmpty())
        return;
    // A footprint pad does not hold its number: its package_pad gives the uuid of a pad at package
    // level, and the name is found there. This map resolves that link.
    QHash<QString, QString> packagePadNames;
    for (const SexprNode *packagePad : package.lists("pad"))
        packagePadNames.insert(packagePad->text(1), packagePad->child("name")->text(1));

    // One translation, fitted on the pads: LibrePCB (x, y) = KiCad (x, -y) + shift.
    QPointF shift;
    // Sums the differences and divides by the pad count, so rounding of single pads averages out.
    // For example, KiCad (1, 2) and LibrePCB (1.5, -2.5) contribute (0.5, -0.5).
    for (qsizetype i = 0; i < pads.size(); ++i) {
        const QPointF k = pointOf(kicadPads.at(i)->child("at"));
        shift += pointOf(pads.at(i)->child("position")) - QPointF(k.x(), -k.y());
    }
    shift /= double(pads.size());

    for (qsizetype i = 0; i < pads.size(); ++i) {
        const SexprNode &lp = *pads.at(i);
        const SexprNode &kp = *kicadPads.at(i);
        const IrPad &irPad = ir.pads.at(i);
        const QString label = fixture.id + " pad " + irPad.number;
        // Equally numbered.
        QCOMPARE(kp.text(1), KicadFootprintElements::padNumber(irPad.number));
        // Each format cleans pad numbers by its own rules, so each side is compared with its own
        // cleaned form of the IR number. A blank number must link to none, as for a via that
        // belongs to no pin.
        const QString packagePad = lp.child("package_pad")->text(1);
        if (irPad.number.trimmed().isEmpty())
            QCOMPARE(packagePad, QStringLiteral("none"));
        else
            QCOMPARE(packagePadNames.value(packagePad),
                     cleanLibrePcbCircuitName(irPad.number.trimmed()));

        const QPointF k = pointOf(kp.child("at"));
        // After removing the shift, x must agree and y must be the negative of KiCad's.
        const QPointF l = pointOf(lp.child("position")) - shift;
        QVERIFY2(near(l.x(), k.x()) && near(l.y(), -k.y()),
                 qPrintable(QStringLiteral("%1 at (%2, %3), KiCad flipped (%4, %5)")
                                .arg(label)
                                .arg(l.x())
                                .arg(l.y())
                                .arg(k.x())
                                .arg(-k.y())));
        // Counting the keyword, a KiCad position without rotation has three children and one with
        // rotation has four; a missing angle means 0.
        const double kicadRotation =
            kp.child("at")->children.size() > 3 ? kp.child("at")->number(3) : 0.0;
        // Angles are compared without changing the sign: both formats count them counterclockwise
        // as seen, so turning the y axis over leaves the value alone.
        QVERIFY2(
            near(normalAngle(lp.child("rotation")->number(1)), normalAngle(kicadRotation), 1e-6),
            qPrintable(label));
        // In a KiCad pad the values after the keyword are number, type and shape, so text(3) is
        // the shape.
        if (kp.text(3) == QLatin1String("custom")) {
            QCOMPARE(lp.child("shape")->text(1), QStringLiteral("custom"));
            const QList<const SexprNode *> xy = kp.descendants("xy");
            const QList<const SexprNode *> vertices = lp.lists("vertex");
            QCOMPARE(vertices.size(), xy.size());
            // Outline points are relative to the pad, so they get the y flip but not the shift.
            // They are compared by index, which also requires both writers to keep the same order
            // of points.
            for (qsizetype v = 0; v < xy.size(); ++v) {
                const QPointF kv = pointOf(xy.at(v));
                const QPointF lv = pointOf(vertices.at(v)->child("position"));
                QVERIFY2(near(lv.x(), kv.x()) && near(lv.y(), -kv.y()), qPrintable(label));
            }
        } else {
            const QPointF kSize = pointOf(kp.child("size"));
            const QPointF lSize = pointOf(lp.child("size"));
            // Sizes are measured in the pad's own frame before rotation, so width and height are
            // neither swapped nor negated.
            QVERIFY2(near(lSize.x(), kSize.x()) && near(lSize.y(), kSize.y()), qPrintable(label));
            // Round and obround pads are fully rounded, rectangles square-cornered.
            const QString kShape = kp.text(3);
            // The radius is a share of the largest possible rounding and not a length: 1.0 turns a
            // 2 by 1 pad into an obround, 0.0 leaves the corners square.
            const double radius = lp.child("radius")->number(1);
            QCOMPARE(radius, kShape == QLatin1String("rect") ? 0.0 : 1.0);
        }
        // A drill must exist on both sides or on neither; a surface pad with a hole is caught by
        // the last branch.
        if (const SexprNode *drill = kp.child("drill")) {
            const SexprNode *hole = lp.child("hole");
            QVERIFY2(hole != nullptr, qPrintable(label));
            // LibrePCB stores a slot as the path of the drill's centre plus its diameter, KiCad as
            // overall width and height. With a diameter of 0.6 and vertices at y 0.7 and -0.7 the
            // extents are 0 + 0.6 across and 1.4 + 0.6 = 2.0 along.
            const double diameter = hole->child("diameter")->number(1);
            const QList<const SexprNode *> path = hole->lists("vertex");
            if (drill->text(1) == QLatin1String("oval")) {
                // Overall slot extents in the pad's frame equal KiCad's oval drill.
                const QPointF a = pointOf(path.first()->child("position"));
                const QPointF b = pointOf(path.last()->child("position"));
                QVERIFY2(near(std::abs(b.x() - a.x()) + diameter, drill->number(2)) &&
                             near(std::abs(b.y() - a.y()) + diameter, drill->number(3)),
                         qPrintable(label));
            } else {
                QVERIFY2(near(diameter, drill->number(1)), qPrintable(label));
                QCOMPARE(path.size(), 1);
            }
        } else {
            QVERIFY2(lp.child("hole") == nullptr, qPrintable(label));
        }
        // Anything not on the bottom copper layer counts as top, through-hole pads on MultiLayer
        // included.
        QCOMPARE(lp.child("side")->text(1), irPad.layer == IrLayer::BottomCopper
                                                ? QStringLiteral("bottom")
                                                : QStringLiteral("top"));
    }

    // Arcs: the ends where KiCad's pieces start and end, turned over, and the length of the
    // arc itself (not of the rest of its circle).
    const QList<const SexprNode *> kicadArcs = kicad.lists("fp_arc");
    const QList<const SexprNode *> polygons = package.child("footprint")->lists("polygon");
    // Index of the next unused KiCad arc. One IR arc may take up several of them, so it advances
    // separately from i.
    qsizetype piece = 0;
    for (int i = 0; i < ir.arcs.size(); ++i) {
        const IrArc &arc = ir.arcs.at(i);
        const double sweep = std::abs(arc.endAngle - arc.startAngle);
        // Such arcs have no piece in the KiCad text, which the count after the loop confirms.
        // Written with negations, the test also skips an arc whose radius or sweep is NaN.
        if (!(arc.radius > 0.0) || !(sweep > 0.1))
            continue;
        // KiCad gets one piece per half circle begun. The 0.1 degree allowance keeps a sweep of
        // exactly 180 in one piece: 90 and 180 give 1, 270 and 360 give 2.
        const qsizetype pieces = qsizetype(std::ceil((sweep - 0.1) / 180.0));
        // Checked before the list is indexed, so too few KiCad arcs end in a failed test and not
        // in access beyond the end.
        QVERIFY(piece + pieces <= kicadArcs.size());
        const QPointF kStart = pointOf(kicadArcs.at(piece)->child("start"));
        const QPointF kEnd = pointOf(kicadArcs.at(piece + pieces - 1)->child("end"));
        piece += pieces;
        // The uuid is built from the index in ir.arcs, counting skipped arcs too, so i has to be
        // used and not a count of written arcs. Searching by uuid is needed because the polygon
        // list also holds the package's other line work.
        const QString uuid = librePcbUuid("footprint-arc", ir.name, i);
        const auto polygon =
            std::find_if(polygons.cbegin(), polygons.cend(),
                         [&uuid](const SexprNode *p) { return p->text(1) == uuid; });
        QVERIFY(polygon != polygons.cend());
        QList<QPointF> points;
        for (const SexprNode *vertex : (*polygon)->lists("vertex"))
            points.append(pointOf(vertex->child("position")) - shift);
        const QPointF a = QPointF(kStart.x(), -kStart.y());
        const QPointF b = QPointF(kEnd.x(), -kEnd.y());
        const auto same = [](const QPointF &p, const QPointF &q) {
            return near(p.x(), q.x(), 0.03) && near(p.y(), q.y(), 0.03);
        };
        // Either order of the ends is accepted, since both describe the same drawn line.
        QVERIFY2((same(points.first(), a) && same(points.last(), b)) ||
                     (same(points.first(), b) && same(points.last(), a)),
                 qPrintable(QStringLiteral("%1 arc %2").arg(fixture.id).arg(i)));
        // The ends alone cannot tell an arc from the rest of its circle. With radius 1 and a sweep
        // of 90 degrees the length must be about 1.57, while the other way round would be 4.71.
        // The tolerance allows for chords being slightly shorter than the arc.
        double length = 0.0;
        for (qsizetype v = 1; v < points.size(); ++v)
            length += std::hypot(points.at(v).x() - points.at(v - 1).x(),
                                 points.at(v).y() - points.at(v - 1).y());
        QVERIFY(near(length, arc.radius * qDegreesToRadians(sweep), 0.02 * length + 0.01));
    }
    // Every KiCad piece must have been used, so an arc that one side drops or splits differently
    // is found even when the ends compared so far agree.
    QCOMPARE(piece, kicadArcs.size());

    // Mounting holes: the same shift.
    const QList<const SexprNode *> holes = package.child("footprint")->lists("hole");
    QCOMPARE(holes.size(), ir.holes.size());
    for (qsizetype i = 0; i < holes.size(); ++i) {
        // KiCad writes a mounting hole as a further pad, so hole i is found behind all the real
        // pads.
        const SexprNode &kp = *kicadPads.at(pads.size() + i);
        const QPointF k = pointOf(kp.child("at"));
        // A round hole is one vertex of the drill path, as a pad's.
        const QList<const SexprNode *> path = holes.at(i)->lists("vertex");
        QCOMPARE(path.size(), 1);
        const QPointF l = pointOf(path.first()->child("position")) - shift;
        QVERIFY(near(l.x(), k.x()) && near(l.y(), -k.y()));
        QVERIFY(near(holes.at(i)->child("diameter")->number(1), kp.child("drill")->number(1)));
    }
}

// The same rows as packagesMatchKicad: every package, the refused parts and slotted copies
// included.
void TestExporterLibrePcbLibrary::packageOriginIsKicads_data()
{
    packagesMatchKicad_data();
}

// The package's origin is our KiCad footprint's: every pad lies where KiCad has it, y turned
// up, with no shift between the two (a placement file made in either tool agrees).
void TestExporterLibrePcbLibrary::packageOriginIsKicads()
{
    QFETCH(int, index);
    const Fixture &fixture = m_packages.at(index);
    const SexprNode package =
        readElement(packageLibraryPath(), "pkg",
                    librePcbUuid("package", fixture.item.footprint.name), "package.lp");
    const SexprNode kicad = Test::parseSexprDocument(fixture.kicadFootprint);
    const QList<const SexprNode *> pads = package.child("footprint")->lists("pad");
    const QList<const SexprNode *> kicadPads = kicad.lists("pad");
    QVERIFY(kicadPads.size() >= pads.size());
    for (qsizetype i = 0; i < pads.size(); ++i) {
        const QPointF k = pointOf(kicadPads.at(i)->child("at"));
        const QPointF l = pointOf(pads.at(i)->child("position"));
        // With y turned over the two y values must cancel, so their sum is the error: 1.5 and -1.5
        // give 0.
        QVERIFY2(std::abs(l.x() - k.x()) <= 0.0101 && std::abs(l.y() + k.y()) <= 0.0101,
                 qPrintable(QStringLiteral("pad %1 at (%2, %3), KiCad (%4, %5)")
                                .arg(i)
                                .arg(l.x())
                                .arg(l.y())
                                .arg(k.x())
                                .arg(-k.y())));
    }
}

// Rows cover the accepted parts alone, because a refused part has no symbol in the full library.
void TestExporterLibrePcbLibrary::symbolsMatchKicad_data()
{
    QTest::addColumn<int>("index");
    for (int i = 0; i < m_fixtures.size(); ++i)
        QTest::addRow("%s", qPrintable(m_fixtures.at(i).id)) << i;
}

// Finds the translation between the two drawings, then checks each pin against it. Pins cannot be
// compared directly, since LibrePCB pins are moved to the grid; a moved pin has to be lengthened
// by as much as it moved away from the body.
void TestExporterLibrePcbLibrary::symbolsMatchKicad()
{
    QFETCH(int, index);
    const Fixture &fixture = m_fixtures.at(index);
    const SymbolIr &ir = fixture.item.symbol;
    const SexprNode symbol =
        readElement(libraryPath(), "sym", librePcbUuid("symbol", ir.name), "symbol.lp");
    QCOMPARE(symbol.head(), QStringLiteral("librepcb_symbol"));
    QString error;
    const SexprNode kicad = Test::parseSexprDocument(fixture.kicadSymbol, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));

    const QList<const SexprNode *> pins = symbol.lists("pin");
    // Searched at any depth, because KiCad nests the pins in a unit symbol inside the symbol
    // itself.
    const QList<const SexprNode *> kicadPins = kicad.descendants("pin");
    QCOMPARE(pins.size(), ir.pins.size());
    QCOMPARE(kicadPins.size(), pins.size());

    // The translation is fitted on the drawing: the extent of the rectangles, polygons and
    // polylines, which both writers take over unchanged (LibrePCB writes them first, in this
    // order; KiCad writes polygons and polylines as "polyline", and paths as well, so without a
    // path the lists match).
    const qsizetype lines = ir.polygons.size() + ir.polylines.size();
    // The lines serve the fit only when both sides can be paired. With a path in the IR, KiCad has
    // polylines that do not belong to these lists, and the fit then rests on the rectangles.
    const bool withLines = ir.paths.isEmpty() && kicad.descendants("polyline").size() == lines;
    QRectF kicadDrawing;
    // A point is added as a tiny rectangle because QRectF treats one of zero width and height as
    // null and leaves it out of a union, so the extent would never grow.
    const auto addKicad = [&kicadDrawing](const QPointF &p) {
        kicadDrawing |= QRectF(p, QSizeF(1e-9, 1e-9));
    };
    for (const SexprNode *rectangle : kicad.descendants("rectangle")) {
        addKicad(pointOf(rectangle->child("start")));
        addKicad(pointOf(rectangle->child("end")));
    }
    for (const SexprNode *polyline :
         withLines ? kicad.descendants("polyline") : QList<const SexprNode *>()) {
        for (const SexprNode *xy : polyline->descendants("xy"))
            addKicad(pointOf(xy));
    }
    QRectF drawing;
    const QList<const SexprNode *> polygons = symbol.lists("polygon");
    // The number of leading LibrePCB polygons used for the fit. One rectangle and two polylines
    // give 3, but the same symbol with a path gives 1.
    const qsizetype fitted = ir.rectangles.size() + (withLines ? lines : 0);
    for (qsizetype i = 0; i < fitted; ++i) {
        for (const SexprNode *vertex : polygons.at(i)->lists("vertex"))
            drawing |= QRectF(pointOf(vertex->child("position")), QSizeF(1e-9, 1e-9));
    }
    QPointF shift;
    if (fitted > 0) {
        // Both symbol formats have y pointing up, so the difference of the two smallest corners is
        // the whole translation and no flip is needed.
        shift = drawing.topLeft() - kicadDrawing.topLeft();
    } else {
        // A symbol of pins alone: LibrePCB keeps the IR's frame (its pins only snap to the
        // grid), so the translation is the one from KiCad's pins to the IR's.
        QVERIFY2(!ir.pins.isEmpty(), "nothing to fit the translation on");
        for (qsizetype i = 0; i < ir.pins.size(); ++i)
            shift +=
                QPointF(ir.pins.at(i).x, ir.pins.at(i).y) - pointOf(kicadPins.at(i)->child("at"));
        shift /= double(ir.pins.size());
    }

    for (qsizetype i = 0; i < pins.size(); ++i) {
        const SexprNode &lp = *pins.at(i);
        const SexprNode &kp = *kicadPins.at(i);
        const QString label = fixture.id + " pin " + ir.pins.at(i).designator;
        // KiCad pin numbers are written without spaces, so they are removed from the IR's
        // designator before comparing.
        QCOMPARE(kp.child("number")->text(1), QString(ir.pins.at(i).designator).remove(' '));
        const double angle = kp.child("at")->number(3);
        QCOMPARE(normalAngle(lp.child("rotation")->number(1)), normalAngle(angle));
        // From the connection point towards the body, and outward the other way.
        const QPointF towardsBody(std::cos(qDegreesToRadians(angle)),
                                  std::sin(qDegreesToRadians(angle)));
        // d is how far snapping moved the connection point. Its part along the pin is called
        // outward when it points away from the body, the rest is across. With angle 0 and a move
        // from x -5.00 to -5.08, d is (-0.08, 0), so outward is 0.08 and across is 0.
        const QPointF d = pointOf(lp.child("position")) - shift - pointOf(kp.child("at"));
        const double outward = -(d.x() * towardsBody.x() + d.y() * towardsBody.y());
        const double across = d.x() * towardsBody.y() - d.y() * towardsBody.x();
        {
            // A pin may move outward by up to 1.27, half a step of the 2.54 grid, but not towards
            // the body beyond the tolerance, as it would then reach into the drawing.
            QVERIFY2(outward >= -0.02 && outward <= 1.2701 + 0.02,
                     qPrintable(QStringLiteral("%1 moved %2 outward").arg(label).arg(outward)));
            // Sideways the nearest grid line may lie on either side, so only the size of the move
            // is limited.
            QVERIFY2(std::abs(across) <= 1.2701 + 0.02,
                     qPrintable(QStringLiteral("%1 moved %2 across").arg(label).arg(across)));
            // The inner end stays where KiCad has it.
            QVERIFY2(near(lp.child("length")->number(1) - outward, kp.child("length")->number(1)),
                     qPrintable(label));
        }
        // On the grid.
        const QPointF p = pointOf(lp.child("position"));
        // remainder() gives the signed distance to the nearest multiple, so 2.53 yields -0.01
        // where fmod would yield 2.53. The position is taken as it stands in the file, without the
        // shift, because the grid belongs to the file's own frame.
        QVERIFY(near(std::remainder(p.x(), 2.54), 0.0, 1e-6));
        QVERIFY(near(std::remainder(p.y(), 2.54), 0.0, 1e-6));
    }
}

void TestExporterLibrePcbLibrary::prefixIsTheOtherTargets_data()
{
    QTest::addColumn<int>("index");
    for (int i = 0; i < m_fixtures.size(); ++i)
        QTest::addRow("%s", qPrintable(m_fixtures.at(i).id)) << i;
}

// The component's designator prefix is the symbol's, as our KiCad symbol's Reference (and
// every other target) has it: "R" for a resistor, "C" for a capacitor ... The parts are built
// with the part-level prefix "U", which must not win over the symbol's.
void TestExporterLibrePcbLibrary::prefixIsTheOtherTargets()
{
    QFETCH(int, index);
    const Fixture &fixture = m_fixtures.at(index);
    QString error;
    const SexprNode kicad = Test::parseSexprDocument(fixture.kicadSymbol, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QString reference;
    for (const SexprNode *property : kicad.descendants("property")) {
        // A property holds its name at index 1 and its value at index 2.
        if (property->text(1) == QLatin1String("Reference"))
            reference = property->text(2);
    }
    const SexprNode component =
        readElement(libraryPath(), "cmp", librePcbUuid("component", fixture.id), "component.lp");
    QCOMPARE(component.head(), QStringLiteral("librepcb_component"));
    // The part-level prefix is the fallback for a symbol that has none.
    QCOMPARE(component.child("prefix")->text(1),
             reference.isEmpty() ? QStringLiteral("U") : reference);
}

void TestExporterLibrePcbLibrary::renderedPackagesKeepTheirSide()
{
    // Pictures to look at: CORVANE_RENDER_DIR keeps them, otherwise they go with the
    // temporary folder.
    const QString target = qEnvironmentVariable("CORVANE_RENDER_DIR", m_dir.filePath("render"));
    // mkpath also succeeds when the folder exists, so a kept render folder can be used again and
    // its pictures are replaced.
    QVERIFY(QDir().mkpath(target));
    int drawn = 0;
    for (const Fixture &fixture : std::as_const(m_packages)) {
        const QString text = readText(
            QStringLiteral("%1/pkg/%2/package.lp")
                .arg(packageLibraryPath(), librePcbUuid("package", fixture.item.footprint.name)));
        const QImage image = Test::renderLibrePcbPackage(text);
        QVERIFY2(!image.isNull(), qPrintable(fixture.id));
        QVERIFY(image.save(QDir(target).filePath(fixture.id + ".png")));
        // Our KiCad footprint of the same part beside it, for kicad-cli to draw.
        QVERIFY(QDir(target).mkpath("kicad.pretty"));
        // A folder ending in .pretty is how KiCad recognises a footprint library, with one
        // .kicad_mod file per footprint.
        QVERIFY(Test::writeFile(QDir(target).filePath("kicad.pretty/" + fixture.id + ".kicad_mod"),
                                fixture.kicadFootprint.toUtf8()));
        ++drawn;
    }
    QVERIFY(drawn > 0);

    // A package with pad 1 at the top left (IR y small) shows it in the top left quarter.
    ExporterLibrePcbLibrary exporter;
    // Pads fill three corners and leave the lower left one free, so that each mirror image looks
    // different. Turned upside down, pad 1 would leave the top left; mirrored sideways, pad 3
    // would land at the lower left. Both colour checks are therefore needed.
    FootprintIr footprint;
    footprint.name = "side";
    footprint.pads = {pad("1", 0.0, 0.0, IrPadShape::Rect, QSizeF(1, 1)),
                      pad("2", 4.0, 0.0, IrPadShape::Rect, QSizeF(1, 1)),
                      pad("3", 4.0, 4.0, IrPadShape::Rect, QSizeF(1, 1))};
    const QString dir = m_dir.filePath("side.lplib");
    QVERIFY(
        exporter.exportFootprintLibrary({footprint}, "side", dir, false, false, {}, {}, false, {}));
    const QImage image = Test::renderLibrePcbPackage(
        readText(QStringLiteral("%1/pkg/%2/package.lp").arg(dir, librePcbUuid("package", "side"))),
        20);
    QVERIFY(!image.isNull());
    const QColor topLeft = image.pixelColor(int(image.width() * 0.3), int(image.height() * 0.3));
    const QColor bottomLeft = image.pixelColor(int(image.width() * 0.3), int(image.height() * 0.7));
    QCOMPARE(topLeft, QColor(230, 30, 30));
    QVERIFY(bottomLeft != QColor(230, 30, 30) && bottomLeft != QColor(230, 140, 30));
}

// Exports the accepted parts a second time and expects the same files with the same content apart
// from creation times. A random uuid or an order that depends on hashing would show here.
void TestExporterLibrePcbLibrary::exportsAreStable()
{
    QList<LibraryExportItem> items;
    for (const Fixture &fixture : std::as_const(m_fixtures))
        items.append(fixture.item);
    ExporterLibrePcbLibrary exporter;
    const QString again = m_dir.filePath("again.lplib");
    // The library name has to be the one used in initTestCase, since the library's uuid is derived
    // from it; only the folder differs.
    QVERIFY(exporter.exportFullLibrary(items, "Fixtures", again, false, QString()));
    QMap<QString, QByteArray> first = filesWithoutTimes(libraryPath());
    QMap<QString, QByteArray> second = filesWithoutTimes(again);
    // The file names are compared first, because value() on a missing key returns empty bytes and
    // would hide which side lacks the file.
    QCOMPARE(first.keys(), second.keys());
    for (auto it = first.cbegin(); it != first.cend(); ++it)
        QVERIFY2(it.value() == second.value(it.key()), qPrintable(it.key()));
    // With model files too.
    const QString models = m_dir.filePath("models-again.lplib");
    QList<LibraryExportItem> withModels;
    // The same selection in the same order as for the models library in initTestCase, so the two
    // exports have equal input.
    for (const LibraryExportItem &item : std::as_const(items)) {
        if (!item.footprint.models.isEmpty() && item.footprint.models.first().hasObjData())
            withModels.append(item);
    }
    QVERIFY(exporter.exportFullLibrary(withModels, "Models", models, true, QString()));
    first = filesWithoutTimes(modelLibraryPath());
    second = filesWithoutTimes(models);
    QCOMPARE(first, second);
}

// Checks the written coordinates against fixed numbers worked out by hand. Unlike the comparison
// with KiCad, this also finds an error that both writers might share.
void TestExporterLibrePcbLibrary::handBuiltPackageIsNotMirrored()
{
    FootprintIr footprint;
    footprint.name = "hand";
    // IR y grows downward: pad 1 lies above pad 2 as seen.
    footprint.pads.append(pad("1", 0.0, -1.0, IrPadShape::Rect, QSizeF(1.0, 0.5)));
    // Expected unchanged in the file, which shows that the y flip does not negate rotations.
    footprint.pads.last().rotation = 30.0;
    footprint.pads.append(pad("2", 0.0, 1.0, IrPadShape::Oval, QSizeF(2.0, 1.0)));
    footprint.pads.append(pad("3", 2.0, 1.0, IrPadShape::Ellipse, QSizeF(1.0, 1.0)));
    // No size from the source: the outline's extent stands for it.
    IrPad custom = pad("4", 2.0, -1.0, IrPadShape::Polygon, QSizeF(0.0, 0.0));
    custom.rotation = 270.0; // already applied to the outline
    // The outline is relative to the pad's centre and spans 0.5 by 0.25, the size expected further
    // down although the IR gives none.
    custom.polygon = {QPointF(0.0, 0.0), QPointF(0.5, 0.0), QPointF(0.0, 0.25)};
    footprint.pads.append(custom);
    // The pad is taller than wide, so its slot must run along y. The hole length of 2.0 is the
    // overall length, round ends included.
    IrPad slot = pad("5", -2.0, 0.0, IrPadShape::Oval, QSizeF(1.0, 3.0));
    slot.kind = IrPadKind::ThroughHole;
    slot.layer = IrLayer::MultiLayer;
    slot.holeDiameter = 0.6;
    slot.holeLength = 2.0;
    footprint.pads.append(slot);
    // A pad without a number stands for a via: it is drilled like the slot but must not turn up
    // among the package or device pads.
    IrPad via = pad("", 0.0, 0.0, IrPadShape::Ellipse, QSizeF(0.6, 0.6));
    via.kind = IrPadKind::ThroughHole;
    via.layer = IrLayer::MultiLayer;
    via.holeDiameter = 0.3;
    footprint.pads.append(via);
    IrText label;
    label.text = "top";
    label.y = -1.5; // inside the pads' bounds: the origin stays at their centre
    label.rotation = 90.0;
    footprint.texts.append(label);
    Model3DIr model;
    model.name = "body";
    model.offsetY = 0.5;
    model.stepData = "ISO-10303-21;";
    footprint.models.append(model);

    LibraryExportItem item;
    item.lcscId = "C1";
    item.symbol.name = "hand symbol";
    for (const char *number : {"1", "2", "3", "4", "5"}) {
        IrPin pin;
        pin.designator = QLatin1String(number);
        // Multiples of 2.54, so the pins are on the grid already and get the numbers of pads 1 to
        // 5.
        pin.x = 2.54 * QByteArray(number).toInt();
        item.symbol.pins.append(pin);
    }
    // The footprint is copied here; anything set on the local one after this line would not reach
    // the export.
    item.footprint = footprint;
    ExporterLibrePcbLibrary exporter;
    const QString dir = m_dir.filePath("hand.lplib");
    QVERIFY2(exporter.exportFullLibrary({item}, "hand", dir, true, QString()),
             qPrintable(exporter.diagnostics().join('\n')));
    const QStringList faults = Test::checkLibrePcbLibrary(dir);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));

    const SexprNode package =
        readElement(dir, "pkg", librePcbUuid("package", "hand"), "package.lp");
    const SexprNode *fp = package.child("footprint");
    // The bounds come from the outermost pads: pad 5 reaches x -2.0 - 0.5, pad 3 reaches 2.0 +
    // 0.5, and the slot pad's height of 3.0 gives y -1.5 to 1.5. Their centre is already (0, 0),
    // so the expected values show the y flip alone.
    const QList<const SexprNode *> pads = fp->lists("pad");
    QCOMPARE(pads.size(), 6);
    // Bounds: x -2.5 to 2.5, y -1.5 to 1.5: the origin is (0, 0) and y turns over.
    QCOMPARE(pointOf(pads.at(0)->child("position")), QPointF(0.0, 1.0));
    QCOMPARE(pads.at(0)->child("rotation")->number(1), 30.0);
    QCOMPARE(pads.at(0)->child("radius")->number(1), 0.0);
    QCOMPARE(pointOf(pads.at(1)->child("position")), QPointF(0.0, -1.0));
    QCOMPARE(pads.at(1)->child("shape")->text(1), QStringLiteral("roundrect"));
    QCOMPARE(pads.at(1)->child("radius")->number(1), 1.0);
    QCOMPARE(pads.at(2)->child("radius")->number(1), 1.0);
    // The custom outline already holds its rotation and turns over with the package.
    QCOMPARE(pads.at(3)->child("rotation")->number(1), 0.0);
    const QList<const SexprNode *> vertices = pads.at(3)->lists("vertex");
    QCOMPARE(vertices.size(), 3);
    // The third outline point (0, 0.25) turned over; a second rotation by 270 degrees would have
    // moved it onto the x axis.
    QCOMPARE(pointOf(vertices.at(2)->child("position")), QPointF(0.0, -0.25));
    QCOMPARE(pointOf(pads.at(3)->child("size")), QPointF(0.5, 0.25));
    // A slot of overall length 2 along the pad's longer side (y).
    const QList<const SexprNode *> slotPath = pads.at(4)->child("hole")->lists("vertex");
    // The path joins the centres of the round ends: (2.0 - 0.6) / 2 = 0.7 on each side of the
    // pad's centre.
    QCOMPARE(slotPath.size(), 2);
    QCOMPARE(pointOf(slotPath.at(0)->child("position")), QPointF(0.0, 0.7));
    QCOMPARE(pointOf(slotPath.at(1)->child("position")), QPointF(0.0, -0.7));
    QCOMPARE(pads.at(4)->child("solder_paste")->text(1), QStringLiteral("off"));
    // The via: a plated pad joined to nothing, and no package pad of its own.
    QCOMPARE(pads.at(5)->child("package_pad")->text(1), QStringLiteral("none"));
    QCOMPARE(pads.at(5)->child("hole")->child("diameter")->number(1), 0.3);
    // Five numbered pads against six in the footprint: the via has no entry here.
    QCOMPARE(package.lists("pad").size(), 5);
    // Texts and the model placement turn over too; rotations keep their values.
    const SexprNode *text = fp->child("stroke_text");
    QCOMPARE(pointOf(text->child("position")), QPointF(0.0, 1.5));
    QCOMPARE(text->child("rotation")->number(1), 90.0);
    // Index 2 is the y of the position, turned over from the offset of 0.5.
    QCOMPARE(fp->child("3d_position")->number(2), -0.5);
    // The fallback name sits below the package as seen, the value above.
    for (const SexprNode *t : fp->lists("stroke_text")) {
        if (t->child("value")->text(1) == QLatin1String("{{NAME}}"))
            QCOMPARE(pointOf(t->child("position")).y(), -2.5);
        if (t->child("value")->text(1) == QLatin1String("{{VALUE}}"))
            QCOMPARE(pointOf(t->child("position")).y(), 2.5);
    }
    // The device lists the five numbered pads only.
    const SexprNode device = readElement(dir, "dev", librePcbUuid("device", "C1"), "device.lp");
    QCOMPARE(device.lists("pad").size(), 5);
    // The model file is named by a uuid derived from the package's name and the model's index, so
    // a package can hold several models.
    QVERIFY(QFileInfo::exists(
        QStringLiteral("%1/pkg/%2/%3.step")
            .arg(dir, librePcbUuid("package", "hand"), librePcbUuid("package-model", "hand", 0))));
}

// Feeds in names that LibrePCB would not take and checks both the cleaned form and that links
// between elements still hold afterwards. Uuids are looked up with the uncleaned names, since they
// are derived from those.
void TestExporterLibrePcbLibrary::namesBecomeWhatLibrePcbLoads()
{
    // A hundred characters, of which the written package name keeps the first 70.
    LibraryExportItem item = handItem("C14877", QString(100, QLatin1Char('P')));
    item.symbol.pins.first().name = "(PCINT19/OC2B/INT1)PD3";
    IrPin second = item.symbol.pins.first();
    second.designator = " 2 ";
    // Nothing but full-width brackets, so cleaning leaves an empty name and the pin takes its
    // number instead.
    second.name = "（）";
    second.y = 2.54;
    item.symbol.pins.append(second);
    // No pin has this number, so the pad is renamed to A_1 and its device entry stays without a
    // signal.
    item.footprint.pads.first().number = "A 1";
    item.footprint.pads.append(pad("2", 2.0, 0.0, IrPadShape::Rect, QSizeF(1, 1)));
    ExporterLibrePcbLibrary exporter;
    const QString dir = m_dir.filePath("names.lplib");
    QVERIFY2(exporter.exportFullLibrary({item}, "names", dir, false, QString()),
             qPrintable(exporter.diagnostics().join('\n')));
    const QStringList faults = Test::checkLibrePcbLibrary(dir);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));

    const SexprNode symbol =
        readElement(dir, "sym", librePcbUuid("symbol", item.symbol.name), "symbol.lp");
    QCOMPARE(symbol.lists("pin").at(0)->child("name")->text(1),
             QStringLiteral("PCINT19/OC2B/INT1PD3"));
    // Nothing left of the name: the trimmed number.
    QCOMPARE(symbol.lists("pin").at(1)->child("name")->text(1), QStringLiteral("2"));
    const SexprNode package =
        readElement(dir, "pkg", librePcbUuid("package", item.footprint.name), "package.lp");
    QCOMPARE(package.lists("pad").first()->child("name")->text(1), QStringLiteral("A_1"));
    QCOMPARE(package.child("name")->text(1), QString(70, QLatin1Char('P')));
    // Pad 2 still finds pin " 2 " by its trimmed number.
    const SexprNode component =
        readElement(dir, "cmp", librePcbUuid("component", "C14877"), "component.lp");
    const SexprNode device = readElement(dir, "dev", librePcbUuid("device", "C14877"), "device.lp");
    // Signals are linked by uuid: the device pad must name the uuid of the component's second
    // signal, the one made from pin 2.
    QCOMPARE(device.lists("pad").at(1)->child("signal")->text(1),
             component.lists("signal").at(1)->text(1));
    QCOMPARE(device.lists("pad").at(0)->child("signal")->text(1), QStringLiteral("none"));
}

// LibrePCB polygons get the arc as short chords. The arc runs around (0, 0) with radius 2 from (2,
// 0) over (0, -2) to (-2, 0), so points on the upper half would mean that the wrong side was
// drawn.
void TestExporterLibrePcbLibrary::symbolArcsAreFlattenedOnTheirCircle()
{
    SymbolIr symbol;
    symbol.name = "arc";
    IrSymbolArc arc;
    arc.startX = 2.0;
    arc.midX = 0.0;
    arc.midY = -2.0; // the lower half, clockwise from start to end
    arc.endX = -2.0;
    symbol.arcs.append(arc);
    ExporterLibrePcbLibrary exporter;
    const QString dir = m_dir.filePath("arc.lplib");
    QVERIFY(exporter.exportSymbolLibrary({symbol}, "arc", dir, false, false, QString()));
    const SexprNode written = readElement(dir, "sym", librePcbUuid("symbol", "arc"), "symbol.lp");
    const QList<const SexprNode *> vertices = written.lists("polygon").first()->lists("vertex");
    // Sixteen chords for a half circle, which is 11.25 degrees each, and one more vertex than
    // chords.
    QCOMPARE(vertices.size(), 17);
    for (const SexprNode *vertex : vertices) {
        const QPointF p = pointOf(vertex->child("position"));
        // Every vertex has to lie on the circle itself; the tight tolerance would reveal points
        // placed on a straight line between the ends.
        QVERIFY(near(std::hypot(p.x(), p.y()), 2.0, 1e-5));
        QVERIFY(p.y() <= 1e-6);
    }
    // Beside the shape the direction is kept: the first vertex is the IR's start and the last its
    // end.
    QCOMPARE(pointOf(vertices.first()->child("position")), QPointF(2.0, 0.0));
    QCOMPARE(pointOf(vertices.last()->child("position")), QPointF(-2.0, 0.0));
}

// An empty list of parts is not an error: the library still gets its descriptor, its marker file
// and the two category folders, but no folders for element kinds that have no element.
void TestExporterLibrePcbLibrary::emptyFullLibraryHasDescriptorAndCategories()
{
    ExporterLibrePcbLibrary exporter;
    const QString dir = m_dir.filePath("empty.lplib");
    QVERIFY(exporter.exportFullLibrary({}, "R&D parts", dir, true, QString()));
    QVERIFY(Test::checkLibrePcbLibrary(dir).isEmpty());
    const SexprNode library = Test::parseSexprDocument(readText(dir + "/library.lp"));
    // The uuid comes from the name as given, while the name written to the file is cleaned, so R&D
    // parts appears as R_D parts.
    QCOMPARE(library.text(1), librePcbUuid("library", "R&D parts"));
    QCOMPARE(library.child("name")->text(1), QStringLiteral("R_D parts"));
    QCOMPARE(QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList({".librepcb-lib", "cmpcat", "library.lp", "pkgcat"}));
}

// Follows the links from device pads to component signals where there is nothing to link, then
// exports a part without a footprint and a repaired one into the same folder.
void TestExporterLibrePcbLibrary::componentAndDeviceLinks()
{
    LibraryExportItem item = handItem("C5", "links");
    item.symbol.pins.clear(); // a symbol without pins
    // Blanks alone count as no manufacturer part, so the device must not get a part entry.
    item.manufacturerPart = "   ";
    item.datasheet = "https://example.invalid/c5.pdf";
    // A second pad without a pin. As the symbol has no pins at all, both pads must end up linked
    // to none.
    item.footprint.pads.append(pad("7", 2.0, 0.0, IrPadShape::Rect, QSizeF(1, 1)));
    ExporterLibrePcbLibrary exporter;
    const QString dir = m_dir.filePath("links.lplib");
    QVERIFY(exporter.exportFullLibrary({item}, "links", dir, false, QString()));
    QVERIFY(exporter.diagnostics().contains(
        "LibrePCB: 组件数据手册地址未写入器件属性：https://example.invalid/c5.pdf"));
    QVERIFY(Test::checkLibrePcbLibrary(dir).isEmpty());
    const SexprNode component =
        readElement(dir, "cmp", librePcbUuid("component", "C5"), "component.lp");
    QCOMPARE(component.lists("signal").size(), 0);
    QCOMPARE(component.child("prefix")->text(1), QStringLiteral("U"));
    const SexprNode device = readElement(dir, "dev", librePcbUuid("device", "C5"), "device.lp");
    QVERIFY(device.child("part") == nullptr);
    for (const SexprNode *devicePad : device.lists("pad"))
        QCOMPARE(devicePad->child("signal")->text(1), QStringLiteral("none"));

    // Without a footprint the component cannot be linked; symbol written, nothing more.
    LibraryExportItem bare = handItem("C6", "unused");
    bare.footprint = FootprintIr();
    // Uses the folder of the earlier, successful export, so the refusal concerns the part and not
    // the output path.
    QVERIFY(!exporter.exportFullLibrary({bare}, "links", dir, false, QString()));
    QCOMPARE(exporter.diagnostics().last(), QStringLiteral("LibrePCB: 封装名称为空"));
    bare.footprint.pads.append(pad("1", 0, 0, IrPadShape::Rect, QSizeF(1, 1)));
    bare.footprint.name = "bare";
    bare.symbol = SymbolIr();
    bare.symbol.name = "bare symbol";
    bare.symbol.pins = handItem("C6", "x").symbol.pins;
    // Given a name and a pad, the same part is accepted, and exporting into an existing library
    // folder is allowed.
    QVERIFY(exporter.exportFullLibrary({bare}, "links", dir, false, QString()));
}

void TestExporterLibrePcbLibrary::mountingHolesAreDrillPaths_data()
{
    // How the written hole is spoilt before the checker reads it again; "" leaves it.
    QTest::addColumn<QString>("spoilt");
    // The other rows hold replacement text for the stop mask and vertex of the hole. In it \1
    // stands for the coordinates the exporter wrote, so the form is wrong while the position stays
    // right.
    QTest::addRow("as written") << QString();
    QTest::addRow("position instead of a vertex") << "(position \\1)";
    QTest::addRow("no stop mask") << "(vertex (position \\1) (angle 0))";
    QTest::addRow("vertex without angle") << "(stop_mask auto) (vertex (position \\1))";
}

// A footprint's own hole is written in the form of the file format, as a pad's hole is: its
// drill path of one vertex, with the stop mask setting a footprint hole carries. The checker
// reads every hole by that form alone: a hole in any other form is a fault.
void TestExporterLibrePcbLibrary::mountingHolesAreDrillPaths()
{
    QFETCH(QString, spoilt);
    LibraryExportItem item = handItem("C7", "holes");
    item.footprint.holes.append(IrHole{2.0, 1.0, 0.55, false});
    // Each row has its own folder, since the file is changed after the export and must not be seen
    // by another row.
    const QString dir =
        m_dir.filePath(QStringLiteral("holes-%1.lplib").arg(QTest::currentDataTag()));
    ExporterLibrePcbLibrary exporter;
    QVERIFY2(exporter.exportFullLibrary({item}, "holes", dir, false, QString()),
             qPrintable(exporter.diagnostics().join('\n')));
    const QString file = QStringLiteral("%1/pkg/%2/package.lp")
                             .arg(dir, librePcbUuid("package", item.footprint.name));
    if (spoilt.isEmpty()) {
        const QStringList faults = Test::checkLibrePcbLibrary(dir);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
        QString error;
        const SexprNode package = Test::parseSexprDocument(readText(file), &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        const SexprNode *footprint = package.child("footprint");
        QVERIFY(footprint);
        const QList<const SexprNode *> holes = footprint->lists("hole");
        QCOMPARE(holes.size(), 1);
        // The IR holds the radius 0.55, the file the diameter.
        QCOMPARE(holes.first()->child("diameter")->number(1), 1.1);
        QCOMPARE(holes.first()->child("stop_mask")->text(1), QStringLiteral("auto"));
        QVERIFY(holes.first()->child("position") == nullptr);
        const QList<const SexprNode *> path = holes.first()->lists("vertex");
        QCOMPARE(path.size(), 1);
        QCOMPARE(path.first()->child("angle")->number(1), 0.0);
        // Where the IR has it from the pad: 2 mm to the right, 1 mm down (y up in the file).
        const QPointF pad = pointOf(footprint->child("pad")->child("position"));
        // Measured from the pad, because the exporter may move the origin; the difference stays
        // the same whatever origin it picks.
        const QPointF hole = pointOf(path.first()->child("position"));
        QVERIFY(near(hole.x() - pad.x(), 2.0) && near(hole.y() - pad.y(), -1.0));
        return;
    }
    // Allows any white space between the parts but fixes their order, so it matches the hole as a
    // whole and captures its coordinates.
    static const QRegularExpression written(
        QStringLiteral("\\(stop_mask auto\\s*\\)\\s*\\(vertex\\s*\\(position ([^()]*)\\)\\s*"
                       "\\(angle 0\\s*\\)\\s*\\)"));
    QString text = readText(file);
    // Exactly one match proves that the hole will really be spoilt. If the writer's form changed,
    // the replacement would do nothing, and the row must fail here with a clear cause.
    QCOMPARE(text.count(written), 1);
    text.replace(written, spoilt);
    QFile out(file);
    // Truncation is needed because the spoilt text can be shorter than the original, whose end
    // would otherwise remain in the file.
    QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QVERIFY(out.write(text.toUtf8()) > 0);
    // Closing flushes the buffer; the checker opens the file by its path and has to see the whole
    // text.
    out.close();
    const QStringList faults = Test::checkLibrePcbLibrary(dir);
    // One defect must give one fault, and that fault has to speak of the hole and not of some
    // later consequence.
    QVERIFY2(faults.size() == 1 && faults.first().contains(" hole "),
             qPrintable(faults.join('\n')));
}

// The number selects the change made by the switch in packageRefusals, so rows and cases have to
// be kept in step.
void TestExporterLibrePcbLibrary::packageRefusals_data()
{
    QTest::addColumn<int>("fault");
    QTest::addColumn<QString>("message");
    QTest::addRow("duplicate pad number") << 0 << "LibrePCB: 封装 F 存在重复焊盘编号 1";
    QTest::addRow("rounded rectangle pad")
        << 1 << "LibrePCB: 当前 IR 未保存圆角半径，拒绝将圆角矩形静默降级为矩形：F/1";
    QTest::addRow("rectangle on inner copper") << 2 << "LibrePCB: 矩形使用无法映射的图层";
    QTest::addRow("arc without radius") << 3 << "LibrePCB: 封装圆弧无法映射：F";
    QTest::addRow("region of two points") << 4 << "LibrePCB: 封装区域无法映射或顶点不足：F";
    QTest::addRow("hole without size") << 5 << "LibrePCB: 封装 F 存在非法安装孔尺寸";
    QTest::addRow("model without data") << 6 << "LibrePCB: 三维模型没有可写入的 STEP/OBJ 数据：m";
    QTest::addRow("blank name") << 7 << "LibrePCB: 封装名称为空";
}

// Starts from a footprint that would be accepted and spoils it in one way per row, so the message
// can come from that change alone.
void TestExporterLibrePcbLibrary::packageRefusals()
{
    QFETCH(int, fault);
    QFETCH(QString, message);
    FootprintIr footprint;
    footprint.name = "F";
    footprint.pads.append(pad("1", 0.0, 0.0, IrPadShape::Rect, QSizeF(1, 1)));
    switch (fault) {
    case 0:
        // The number equals 1 once it is trimmed, which makes it a duplicate although the two
        // strings differ.
        footprint.pads.append(pad(" 1 ", 2.0, 0.0, IrPadShape::Rect, QSizeF(1, 1)));
        break;
    case 1:
        footprint.pads.first().shape = IrPadShape::RoundRect;
        break;
    case 2:
        footprint.rectangles.append(IrRectangle());
        footprint.rectangles.last().layer = IrLayer::InnerCopper2;
        break;
    case 3:
        footprint.arcs.append(IrArc());
        break;
    case 4:
        footprint.solidRegions.append(IrSolidRegion());
        // Two points enclose no area, so they cannot be written as a filled region.
        footprint.solidRegions.last().points = {QPointF(0, 0), QPointF(1, 1)};
        break;
    case 5:
        footprint.holes.append(IrHole());
        break;
    case 6:
        footprint.models.append(Model3DIr());
        // It has a name, which the message repeats, but neither STEP nor OBJ data.
        footprint.models.last().name = "m";
        break;
    case 7:
        footprint.name = " \t";
        break;
    }
    ExporterLibrePcbLibrary exporter;
    const QString dir = m_dir.filePath(QStringLiteral("refused-%1.lplib").arg(fault));
    // One of the two model flags is set because the model row depends on it: with both false,
    // models are skipped and counted in a note, as footprintLibraryNotes shows.
    QVERIFY(
        !exporter.exportFootprintLibrary({footprint}, "r", dir, false, true, {}, {}, false, {}));
    QCOMPARE(exporter.diagnostics().last(), message);
    // Refused before anything of the package was written.
    QVERIFY(!QFileInfo::exists(dir + "/pkg"));
}

// Gives the exporter options and data that the format cannot hold and expects each to be reported
// while the export still succeeds. The second run, without 3D data, checks that models are then
// counted and not written.
void TestExporterLibrePcbLibrary::footprintLibraryNotes()
{
    FootprintIr footprint;
    footprint.name = "N";
    // A single pad away from the origin: the package's centre is (3, 2), so the exporter has to
    // move it and say so.
    footprint.pads.append(pad("1", 3.0, 2.0, IrPadShape::Rect, QSizeF(1, 1)));
    footprint.pads.first().net = "GND";
    for (const char *name : {"a", "b"}) {
        Model3DIr model;
        model.name = QLatin1String(name);
        model.offsetX = 1.0;
        model.stepData = "x";
        footprint.models.append(model);
    }
    IrArc arc;
    arc.radius = 1.0;
    arc.endAngle = 90.0;
    // Two equal arcs show that the note about flattening comes once per arc and not once per
    // package.
    footprint.arcs = {arc, arc};
    // Created through the factory, so the assignment of this exporter to the target format is
    // tested as well.
    const auto exporter = createFootprintExporter(TargetFormat::LibrePcb);
    const QString dir = m_dir.filePath("notes.lplib");
    QVERIFY(exporter->exportFootprintLibrary({footprint}, "notes", dir, true, false, "d", "k", true,
                                             "/models"));
    const QStringList notes = exporter->diagnostics();
    // Notes about the options come first and in this order, ahead of those about single packages.
    QCOMPARE(notes.mid(0, 2),
             QStringList({"LibrePCB: 优先 VRML 选项不适用于原生库导出，使用 IR 中的模型数据",
                          "LibrePCB: 外部三维模型路径选项不会改变原生库中的内嵌模型路径"}));
    QVERIFY(notes.contains("LibrePCB: 封装焊盘网络名称不会写入库定义：GND"));
    QCOMPARE(notes.count("LibrePCB: 封装 N 的圆弧已离散为折线"), 2);
    QVERIFY(notes.contains("LibrePCB: 封装 N 已将绝对坐标归一化到封装原点"));
    QVERIFY(Test::checkLibrePcbLibrary(dir).isEmpty());
    const QString packageDir = dir + "/pkg/" + librePcbUuid("package", "N");
    // Two models with their own files; the placement comes from the first.
    QCOMPARE(QDir(packageDir).entryList({"*.step"}).size(), 2);
    const SexprNode package = readElement(dir, "pkg", librePcbUuid("package", "N"), "package.lp");
    QCOMPARE(package.lists("3d_model").size(), 2);
    QCOMPARE(package.child("footprint")->lists("3d_model").size(), 2);

    // Without 3D data: no files, one note with the count.
    const QString without = m_dir.filePath("notes-without.lplib");
    QVERIFY(exporter->exportFootprintLibrary({footprint}, "notes", without, false, false, {}, {},
                                             false, {}));
    QVERIFY(exporter->diagnostics().contains(
        "LibrePCB: 已跳过 2 个三维模型，因为当前导出选项未启用三维数据"));
    QCOMPARE(QDir(without + "/pkg/" + librePcbUuid("package", "N")).entryList({"*.step"}).size(),
             0);
    const auto symbols = createSymbolExporter(TargetFormat::LibrePcb);
    QCOMPARE(symbols->fileExtension(), QStringLiteral(".lplib"));
    QVERIFY(symbols->isDirectoryOutput());
}

// A file at the output path must be neither replaced nor changed. The list of diagnostics is
// compared whole, so the export has to stop at this check without reporting anything further.
void TestExporterLibrePcbLibrary::outputPathThatIsAFileIsRefused()
{
    const QString path = m_dir.filePath("a-file.lplib");
    QVERIFY(Test::writeFile(path, "keep me"));
    ExporterLibrePcbLibrary exporter;
    QVERIFY(!exporter.exportFullLibrary({handItem("C1", "F")}, "x", path, false, QString()));
    QCOMPARE(exporter.diagnostics(), QStringList{"LibrePCB: 输出路径不是目录：" + path});
    QCOMPARE(Test::readFile(path), QByteArray("keep me"));
}

void TestExporterLibrePcbLibrary::nameClashAfterCleaningIsRefused()
{
    ExporterLibrePcbLibrary exporter;
    const QString dir = m_dir.filePath("clash.lplib");
    // The two footprint names differ, but the dot and the underscore give the same name once
    // cleaned. The second part is the one reported, since the first has already taken the name.
    QVERIFY(
        !exporter.exportFullLibrary({handItem("C100", "SOT-23.3"), handItem("C200", "SOT-23_3")},
                                    "clash", dir, false, QString()));
    QCOMPARE(exporter.diagnostics().last(),
             QStringLiteral("LibrePCB: 名称清理后发生库元素冲突：C200"));
    // A refused library leaves nothing behind, not even the part written before the clash.
    QVERIFY(!QFileInfo::exists(dir));
}

void TestExporterLibrePcbLibrary::symbolLibraryRefusesAppendAndUpdate_data()
{
    QTest::addColumn<bool>("append");
    QTest::addColumn<bool>("update");
    QTest::addRow("append") << true << false;
    QTest::addRow("update") << false << true;
}

void TestExporterLibrePcbLibrary::symbolLibraryRefusesAppendAndUpdate()
{
    QFETCH(bool, append);
    QFETCH(bool, update);
    const auto exporter = createSymbolExporter(TargetFormat::LibrePcb);
    QVERIFY(exporter);
    // The flag prints as 1 or 0, which gives each row its own folder.
    const QString dir = m_dir.filePath(QStringLiteral("mode-%1.lplib").arg(append));
    QVERIFY(!exporter->exportSymbolLibrary({handItem("C1", "F").symbol}, "x", dir, append, update,
                                           QString()));
    // The mode is refused before any work on the output path, so this is the only message and no
    // folder appears.
    QCOMPARE(exporter->diagnostics(),
             QStringList{"LibrePCB: 原生 .lplib 导出暂不支持追加或更新模式"});
    QVERIFY(!QFileInfo::exists(dir));
}

// Puts an ordinary file where the exporter needs a folder, once at each level: above the library,
// at an element kind and at a category. The messages name the exact path that could not be
// created, so the derived uuids belong to the expected text.
void TestExporterLibrePcbLibrary::unwritableDirectoryIsReported_data()
{
    QTest::addColumn<QString>("blocker"); // made a file, relative to the test folder
    QTest::addColumn<QString>("library"); // relative to the test folder
    QTest::addColumn<QString>("message"); // %1: the test folder; with the system's reason
    QTest::addRow("parent is a file") << "blocked-parent"
                                      << "blocked-parent/lib.lplib"
                                      << "LibrePCB: 创建库目录失败：%1/blocked-parent/lib.lplib";
    QTest::addRow("kind folder is a file")
        << "blocked-kind.lplib/sym"
        << "blocked-kind.lplib"
        << "LibrePCB: 创建元素目录失败：%1/blocked-kind.lplib/sym/" +
               librePcbUuid("symbol", "C1_symbol");
    QTest::addRow("category folder is a file")
        << "blocked-cat.lplib/cmpcat"
        << "blocked-cat.lplib"
        << "LibrePCB: 创建分类目录失败：%1/blocked-cat.lplib/cmpcat/" +
               librePcbUuid("component-category", "Corvane");
}

void TestExporterLibrePcbLibrary::unwritableDirectoryIsReported()
{
    QFETCH(QString, blocker);
    QFETCH(QString, library);
    QFETCH(QString, message);
    const QString blockerPath = m_dir.filePath(blocker);
    // Creates the folders above the blocker but not the blocker itself. For blocked-kind.lplib/sym
    // that is the library folder, so the failure comes at the element folder.
    QVERIFY(QDir().mkpath(QFileInfo(blockerPath).path()));
    QVERIFY(Test::writeFile(blockerPath, "x"));
    ExporterLibrePcbLibrary exporter;
    QVERIFY(!exporter.exportFullLibrary({handItem("C1", "F")}, "x", m_dir.filePath(library), false,
                                        QString()));
    // The reason in brackets is the system's own wording for a path that runs through a file, so
    // the comparison needs untranslated system messages.
    QCOMPARE(exporter.diagnostics().last(),
             message.arg(m_dir.path()) + QStringLiteral(" (Not a directory)"));
    // The blocking file must survive the failed export unchanged.
    QCOMPARE(Test::readFile(blockerPath), QByteArray("x"));
}

// Exports a part twice into one folder, the second time with one file made impossible to write.
// Files written before the failure must be whole, and no half-written or temporary file may stay
// behind.
void TestExporterLibrePcbLibrary::failedFileLeavesEarlierFilesWhole()
{
    const QString dir = m_dir.filePath("failing.lplib");
    ExporterLibrePcbLibrary exporter;
    const LibraryExportItem item = handItem("C1", "F");
    QVERIFY(exporter.exportFullLibrary({item}, "x", dir, false, QString()));
    const QMap<QString, QByteArray> before = filesWithoutTimes(dir);

    // The device file's place is taken by a folder: writing it fails, nothing else changes.
    const QString deviceDir = QStringLiteral("%1/dev/%2").arg(dir, librePcbUuid("device", "C1"));
    // The file has to go first, since a folder cannot be created under a name that is taken.
    QVERIFY(QFile::remove(deviceDir + "/device.lp"));
    QVERIFY(QDir().mkpath(deviceDir + "/device.lp"));
    QVERIFY(!exporter.exportFullLibrary({item}, "x", dir, false, QString()));
    QCOMPARE(
        exporter.diagnostics().last(),
        QStringLiteral("LibrePCB: 写入文件失败：%1/device.lp (Is a directory)").arg(deviceDir));
    QMap<QString, QByteArray> after = filesWithoutTimes(dir);
    QMap<QString, QByteArray> expected = before;
    // filesWithoutTimes lists files and not folders, so the device file's entry is missing from
    // the second listing and has to be taken out of the expected one.
    expected.remove(QDir(dir).relativeFilePath(deviceDir + "/device.lp"));
    QCOMPARE(after.keys(), expected.keys()); // no partial or temporary file
    // Creation times may differ when a file was written again, which the blanking hides; any other
    // difference names the file.
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        QVERIFY2(after.value(it.key()) == it.value(), qPrintable(it.key()));
}

// The include that follows brings in the code generated by moc. A Q_OBJECT class defined in a
// source file needs it, as its meta object, through which Qt Test finds the slots, would otherwise
// be missing when linking.
CORVANE_TEST_GUILESS_MAIN(TestExporterLibrePcbLibrary)
#include "tst_ExporterLibrePcbLibrary.moc"
