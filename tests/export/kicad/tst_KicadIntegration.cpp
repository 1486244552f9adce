#include "export/core/Exporter3DModel.h"
#include "export/core/ExporterFactory.h"
#include "export/core/FootprintIrBuilder.h"
#include "export/core/SymbolIrBuilder.h"
#include "export/kicad/ExporterFootprint.h"
#include "export/kicad/KicadFootprintElements.h"
#include "export/kicad/KicadFormat.h"
#include "import/EasyedaImporter.h"
#include "support/SexprReader.h"
#include "support/TestFiles.h"
#include "support/TestSupport.h"
#include "utils/FileUtils.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <memory>

using namespace Corvane;
using Corvane::Test::SexprNode;

// Every saved components answer below tests/fixtures/easyeda goes through the importer, the
// IR builders and both KiCad writers; KiCad 9 itself must then load every symbol and every
// footprint library, and the written files are read back and compared with the answer.
// An answer added to the fixtures later is covered without a change here.

namespace {

struct Converted
{
    QString id; // "C2040"
    QSharedPointer<SymbolData> symbol;
    QSharedPointer<FootprintData> footprint;
    QString symbolLibrary;   // path of the .kicad_sym
    QString footprintFolder; // path of the .pretty folder
    QString modelFile;       // the VRML model written beside the library; "" without a saved OBJ
};

QJsonObject loadResult(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object().value("result").toObject();
}

QString readText(const QString &path)
{
    return QString::fromUtf8(Test::readFile(path));
}

// Where KiCad's command-line tool is; "" when it is not installed.
QString kicadCli()
{
    return QStandardPaths::findExecutable(QStringLiteral("kicad-cli"));
}

struct KicadRun
{
    QString library;
    QStringList arguments;
    int exitCode = -1;
    QString output;
};

KicadRun kicadRun(const QString &library, const QStringList &arguments)
{
    KicadRun run;
    run.library = library;
    run.arguments = arguments;
    return run;
}

// Runs the calls, a few at a time, and fills in their exit codes and output.
void runAll(QList<KicadRun> &runs, const QString &program)
{
    constexpr int parallel = 4;
    std::vector<std::unique_ptr<QProcess>> processes(runs.size());
    qsizetype next = 0;
    qsizetype done = 0;
    QList<qsizetype> running;
    const auto start = [&](qsizetype i) {
        processes[i] = std::make_unique<QProcess>();
        processes[i]->setProcessChannelMode(QProcess::MergedChannels);
        processes[i]->start(program, runs.at(i).arguments);
        running.append(i);
    };
    while (done < runs.size()) {
        while (next < runs.size() && running.size() < parallel)
            start(next++);
        const qsizetype i = running.takeFirst();
        QProcess &process = *processes[i];
        // Generous: the first start of KiCad sets up its configuration.
        process.waitForFinished(180000);
        runs[i].exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        runs[i].output = QString::fromLocal8Bit(process.readAll());
        ++done;
    }
}

// The points compared are written cut to the centimillimetre, so two of them may each lose
// up to 0.01 mm.
constexpr double kTolerance = 0.0201;

bool near(double a, double b, double tolerance = kTolerance)
{
    return std::abs(a - b) <= tolerance;
}

QPointF at(const SexprNode &node, const QString &head = QStringLiteral("at"))
{
    const SexprNode *child = node.child(head);
    return child ? QPointF(child->number(1), child->number(2)) : QPointF(qQNaN(), qQNaN());
}

} // namespace

// KiCad is part of the set-up: without it the test is skipped on a developer's machine, but
// fails in CI, where a skipped check would pass unnoticed.
#define REQUIRE_KICAD()                                                                            \
    do {                                                                                           \
        if (kicadCli().isEmpty()) {                                                                \
            if (qEnvironmentVariable("CI") == QLatin1String("true"))                               \
                QFAIL("kicad-cli is missing; scripts/setup-debian.sh installs it");                \
            QSKIP("kicad-cli is not installed (scripts/setup-debian.sh installs it)");             \
        }                                                                                          \
    } while (false)

class TestKicadIntegration : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void kicadLoadsEveryLibrary();
    void kicadLoadsAMergedLibraryItSavedItself();
    void footprintsReadBack_data();
    void footprintsReadBack();
    void modelReferencesFindTheirFiles();
    void symbolsReadBack_data();
    void symbolsReadBack();

private:
    QTemporaryDir m_dir;
    QList<Converted> m_converted;
};

void TestKicadIntegration::initTestCase()
{
    // A comma-decimal locale: a number written through the locale would show up at once.
    QLocale::setDefault(QLocale(QLocale::German));
    QVERIFY(m_dir.isValid());
    QVERIFY(QDir(m_dir.path()).mkpath("svg"));

    const QStringList answers =
        QDir(Test::fixturePath("easyeda")).entryList({"C*.json"}, QDir::Files, QDir::Name);
    QVERIFY2(answers.size() >= 10, "the components answers of the fixtures are missing");
    for (const QString &answer : answers) {
        Converted converted;
        converted.id = QFileInfo(answer).completeBaseName();
        const QJsonObject result = loadResult(Test::fixturePath("easyeda/" + answer));
        QVERIFY2(!result.isEmpty(), qPrintable(answer));
        converted.symbol = EasyedaImporter::importSymbolData(result);
        converted.footprint = EasyedaImporter::importFootprintData(result);
        QVERIFY(converted.symbol && converted.footprint);

        converted.symbolLibrary = m_dir.filePath(converted.id + ".kicad_sym");
        converted.footprintFolder = m_dir.filePath(converted.id + ".pretty");
        auto symbols = createSymbolExporter(TargetFormat::KiCad);
        auto footprints = createFootprintExporter(TargetFormat::KiCad);
        QVERIFY(symbols && footprints);
        QVERIFY2(symbols->exportSymbolLibrary({buildSymbolIr(*converted.symbol)}, converted.id,
                                              converted.symbolLibrary, false, false, QString()),
                 qPrintable(symbols->diagnostics().join('\n')));
        const FootprintIr footprint = buildFootprintIr(*converted.footprint);
        QVERIFY2(footprints->exportFootprintLibrary({footprint}, converted.id,
                                                    converted.footprintFolder, true, true,
                                                    QString(), "easyeda lcsc", false, QString()),
                 qPrintable(footprints->diagnostics().join('\n')));

        // Where the model's OBJ text is saved too, the VRML model goes where the footprint
        // refers to it.
        QFile obj(Test::fixturePath("easyeda/" + converted.id + ".obj"));
        if (!footprint.models.isEmpty() && obj.open(QIODevice::ReadOnly)) {
            Model3DIr model = footprint.models.first();
            model.objText = QString::fromUtf8(obj.readAll());
            const QString folder = m_dir.filePath(converted.id + ".3dmodels");
            QVERIFY(QDir().mkpath(folder));
            converted.modelFile =
                QDir(folder).filePath(FileUtils::sanitizeFileName(model.name) + ".wrl");
            Exporter3DModel models;
            QVERIFY(models.exportToWrl(model, converted.modelFile));
        }
        m_converted.append(converted);
    }
}

void TestKicadIntegration::kicadLoadsEveryLibrary()
{
    REQUIRE_KICAD();

    QList<KicadRun> runs;
    for (const Converted &converted : std::as_const(m_converted)) {
        runs.append(kicadRun(converted.symbolLibrary,
                             {"sym", "export", "svg", "--output",
                              m_dir.filePath("svg/" + converted.id), converted.symbolLibrary}));
        runs.append(kicadRun(converted.footprintFolder,
                             {"fp", "export", "svg", "--output",
                              m_dir.filePath("svg/" + converted.id), converted.footprintFolder}));
    }
    // One call alone first, so that KiCad sets up its configuration only once.
    QList<KicadRun> first{runs.takeFirst()};
    runAll(first, kicadCli());
    runAll(runs, kicadCli());
    runs.prepend(first.first());

    QStringList refused;
    for (const KicadRun &run : std::as_const(runs)) {
        if (run.exitCode != 0)
            refused << QStringLiteral("%1 (exit %2): %3")
                           .arg(run.library)
                           .arg(run.exitCode)
                           .arg(run.output.trimmed());
    }
    QVERIFY2(refused.isEmpty(), qPrintable("KiCad refused:\n" + refused.join('\n')));
    // Every symbol and footprint was drawn.
    for (const Converted &converted : std::as_const(m_converted)) {
        const QStringList svgs =
            QDir(m_dir.filePath("svg/" + converted.id)).entryList({"*.svg"}, QDir::Files);
        QVERIFY2(svgs.size() >= 2, qPrintable(converted.id));
    }
}

void TestKicadIntegration::kicadLoadsAMergedLibraryItSavedItself()
{
    REQUIRE_KICAD();

    // KiCad re-saves one written library in its own current format; new symbols are then
    // merged into that file, which KiCad must still load, with the old symbols kept.
    const Converted &base = m_converted.first();
    const QString saved = m_dir.filePath("saved-by-kicad.kicad_sym");
    QList<KicadRun> upgrade{
        kicadRun(base.symbolLibrary, {"sym", "upgrade", "--output", saved, base.symbolLibrary})};
    runAll(upgrade, kicadCli());
    QVERIFY2(upgrade.first().exitCode == 0, qPrintable(upgrade.first().output));
    const QString before = readText(saved);

    QList<SymbolIr> more;
    for (qsizetype i = 1; i < m_converted.size(); ++i)
        more.append(buildSymbolIr(*m_converted.at(i).symbol));
    auto exporter = createSymbolExporter(TargetFormat::KiCad);
    QVERIFY(exporter->exportSymbolLibrary(more, "merged", saved, true, false, QString()));

    const QString merged = readText(saved);
    QString error;
    const SexprNode library = Test::parseSexprDocument(merged, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(library.lists("symbol").size(), m_converted.size());
    // The symbol KiCad wrote is carried over exactly as KiCad wrote it.
    const qsizetype start = before.indexOf("\t(symbol ");
    const QString keptBlock = before.mid(start, before.lastIndexOf(')') - start).trimmed();
    QVERIFY(merged.contains(keptBlock));

    QList<KicadRun> load{
        kicadRun(saved, {"sym", "export", "svg", "--output", m_dir.filePath("svg/merged"), saved})};
    runAll(load, kicadCli());
    QVERIFY2(load.first().exitCode == 0, qPrintable(load.first().output));
}

void TestKicadIntegration::footprintsReadBack_data()
{
    QTest::addColumn<int>("index");
    for (int i = 0; i < m_converted.size(); ++i)
        QTest::addRow("%s", qPrintable(m_converted.at(i).id)) << i;
}

void TestKicadIntegration::footprintsReadBack()
{
    QFETCH(int, index);
    const Converted &converted = m_converted.at(index);
    const FootprintData &source = *converted.footprint;
    const QString path =
        QDir(converted.footprintFolder)
            .filePath(FileUtils::sanitizeFileName(source.info.name) + ".kicad_mod");
    QString error;
    const SexprNode footprint = Test::parseSexprDocument(readText(path), &error);
    QVERIFY2(error.isEmpty(), qPrintable(path + ": " + error));
    QCOMPARE(footprint.head(), QStringLiteral("footprint"));
    QCOMPARE(footprint.text(1), "corvane:" + source.info.name);
    QCOMPARE(footprint.child("version")->text(1), QStringLiteral("20221018"));
    QCOMPARE(footprint.child("tags")->text(1), QStringLiteral("easyeda lcsc"));

    // Pads: one per source pad in source order, then one per mounting hole. Their positions,
    // taken relative to the first pad, are the source's in millimetres (y down on both).
    const QList<const SexprNode *> pads = footprint.lists("pad");
    QCOMPARE(pads.size(), source.pads.size() + source.holes.size());
    QVERIFY(!source.pads.isEmpty());
    const QPointF firstFile = at(*pads.first());
    const QPointF firstSource(source.pads.first().center_x * 0.254,
                              source.pads.first().center_y * 0.254);
    for (qsizetype i = 0; i < source.pads.size(); ++i) {
        const FootprintPad &pad = source.pads.at(i);
        const SexprNode &written = *pads.at(i);
        QCOMPARE(written.text(1), KicadFootprintElements::padNumber(pad.number));
        const QPointF offset = at(written) - firstFile;
        const QPointF expected = QPointF(pad.center_x * 0.254, pad.center_y * 0.254) - firstSource;
        QVERIFY2(near(offset.x(), expected.x()) && near(offset.y(), expected.y()),
                 qPrintable(QStringLiteral("pad %1 at (%2, %3), expected (%4, %5)")
                                .arg(pad.number)
                                .arg(offset.x())
                                .arg(offset.y())
                                .arg(expected.x())
                                .arg(expected.y())));
        QCOMPARE(written.text(2),
                 pad.hole_radius > 0 ? QStringLiteral("thru_hole") : QStringLiteral("smd"));
        if (written.text(3) != QLatin1String("custom")) {
            const SexprNode *size = written.child("size");
            QVERIFY(near(size->number(1), std::max(0.01, pad.width * 0.254), 0.0101));
            QVERIFY(near(size->number(2), std::max(0.01, pad.height * 0.254), 0.0101));
        } else {
            QVERIFY2(written.descendants("gr_poly").size() == 1, qPrintable(pad.number));
        }
        if (pad.hole_radius > 0)
            QVERIFY2(written.child("drill") != nullptr, qPrintable(pad.number));
    }
    for (qsizetype i = 0; i < source.holes.size(); ++i) {
        const FootprintHole &hole = source.holes.at(i);
        const SexprNode &written = *pads.at(source.pads.size() + i);
        const QPointF offset = at(written) - firstFile;
        QVERIFY(near(offset.x(), hole.center_x * 0.254 - firstSource.x()));
        QVERIFY(near(offset.y(), hole.center_y * 0.254 - firstSource.y()));
        QVERIFY(near(written.child("drill")->number(1), hole.radius * 2 * 0.254, 0.0201));
    }

    // Arcs: every written piece lies on the circle of its source arc.
    const QPointF origin = firstSource - firstFile; // file position + origin = source position
    QList<const SexprNode *> arcs = footprint.lists("fp_arc");
    int arcPiece = 0;
    for (const IrArc &arc : buildFootprintIr(source).arcs) {
        if (!(arc.radius > 0))
            continue;
        const double sweep = std::abs(arc.endAngle - arc.startAngle);
        const int pieces = int(std::ceil((sweep - 0.1) / 180.0));
        for (int p = 0; p < pieces; ++p, ++arcPiece) {
            QVERIFY(arcPiece < arcs.size());
            for (const char *point : {"start", "mid", "end"}) {
                const QPointF onArc = at(*arcs.at(arcPiece), point) + origin;
                QVERIFY2(near(std::hypot(onArc.x() - arc.centerX, onArc.y() - arc.centerY),
                              arc.radius, 0.03),
                         qPrintable(converted.id));
            }
        }
    }
    QCOMPARE(arcPiece, arcs.size());

    // Every layer named is one of KiCad's.
    const QStringList layers{"F.Cu",    "B.Cu",      "F.SilkS",   "B.SilkS",   "F.Paste",
                             "B.Paste", "F.Mask",    "B.Mask",    "F.Fab",     "B.Fab",
                             "F.CrtYd", "Edge.Cuts", "Dwgs.User", "Eco1.User", "Eco2.User"};
    for (const SexprNode *layer : footprint.descendants("layer"))
        QVERIFY2(layers.contains(layer->text(1)), qPrintable(layer->text(1)));

    // The 3D model of the answer is referred to twice: VRML, then STEP.
    const QList<const SexprNode *> models = footprint.lists("model");
    if (source.model_3d.hasModel() && !source.model_3d.name.isEmpty()) {
        QCOMPARE(models.size(), 2);
        const QString stem = FileUtils::sanitizeFileName(source.model_3d.name);
        QCOMPARE(models.at(0)->text(1),
                 QStringLiteral("../%1.3dmodels/%2.wrl").arg(converted.id, stem));
        QCOMPARE(models.at(1)->text(1),
                 QStringLiteral("../%1.3dmodels/%2.step").arg(converted.id, stem));
    } else {
        QCOMPARE(models.size(), 0);
    }
}

void TestKicadIntegration::modelReferencesFindTheirFiles()
{
    int checked = 0;
    for (const Converted &converted : std::as_const(m_converted)) {
        if (converted.modelFile.isEmpty())
            continue;
        const QDir library(converted.footprintFolder);
        const QString file = library.filePath(
            FileUtils::sanitizeFileName(converted.footprint->info.name) + ".kicad_mod");
        const SexprNode footprint = Test::parseSexprDocument(readText(file));
        const SexprNode *model = footprint.child("model");
        QVERIFY2(model != nullptr, qPrintable(converted.id));
        // KiCad resolves the relative reference against the footprint library's folder.
        const QString target = QDir::cleanPath(library.filePath(model->text(1)));
        QCOMPARE(target, QDir::cleanPath(converted.modelFile));
        QFile wrl(target);
        QVERIFY(wrl.open(QIODevice::ReadOnly));
        QVERIFY(Exporter3DModel::isValidWrlData(wrl.readAll()));
        ++checked;
    }
    QVERIFY2(checked > 0, "no fixture pairs a components answer with its OBJ model");
}

void TestKicadIntegration::symbolsReadBack_data()
{
    footprintsReadBack_data();
}

void TestKicadIntegration::symbolsReadBack()
{
    QFETCH(int, index);
    const Converted &converted = m_converted.at(index);
    const SymbolData &source = *converted.symbol;
    QString error;
    const SexprNode library = Test::parseSexprDocument(readText(converted.symbolLibrary), &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(library.head(), QStringLiteral("kicad_symbol_lib"));
    QCOMPARE(library.child("version")->text(1), QStringLiteral("20211014"));
    const QList<const SexprNode *> symbols = library.lists("symbol");
    QCOMPARE(symbols.size(), 1);
    const SexprNode &symbol = *symbols.first();
    const QString name = KicadFormat::symbolName(source.info.name);
    QCOMPARE(symbol.text(1), name);

    QMap<QString, QString> properties;
    for (const SexprNode *property : symbol.lists("property"))
        properties.insert(property->text(1), property->text(2));
    QCOMPARE(properties.value("Value"), source.info.name);
    QCOMPARE(properties.value("Reference"), QString(source.info.prefix).remove('?'));
    if (!source.info.package.isEmpty())
        QCOMPARE(properties.value("Footprint"),
                 converted.id + ':' + FileUtils::sanitizeFileName(source.info.package));
    if (!source.info.lcsc_id.isEmpty())
        QCOMPARE(properties.value("LCSC Part"), source.info.lcsc_id);

    // The drawing of each unit: its pins and rectangles relative to its first pin are where
    // the answer put them, in millimetres with y turned upwards.
    struct Unit
    {
        const SexprNode *node;
        const QList<SymbolPin> *pins;
        const QList<SymbolRectangle> *rectangles;
    };
    QList<Unit> units;
    const QList<const SexprNode *> subSymbols = symbol.lists("symbol");
    if (source.parts.size() < 2) {
        QCOMPARE(subSymbols.size(), 0);
        const bool fromUnit = source.parts.size() == 1 && source.pins.isEmpty();
        const auto &owner = fromUnit ? source.parts.first().pins : source.pins;
        const auto &rectangles = fromUnit ? source.parts.first().rectangles : source.rectangles;
        units.append({&symbol, &owner, &rectangles});
    } else {
        int unitNumber = 0;
        for (const SymbolPart &part : source.parts) {
            const QString unitName = part.common_to_all_parts
                                         ? name + "_0_1"
                                         : QStringLiteral("%1_%2_1").arg(name).arg(++unitNumber);
            const SexprNode *node = nullptr;
            for (const SexprNode *candidate : subSymbols) {
                if (candidate->text(1) == unitName)
                    node = candidate;
            }
            QVERIFY2(node != nullptr, qPrintable(unitName));
            units.append({node, &part.pins, &part.rectangles});
        }
    }

    int pinCount = 0;
    for (const Unit &unit : units) {
        const QList<const SexprNode *> pins = unit.node->lists("pin");
        QCOMPARE(pins.size(), unit.pins->size());
        pinCount += int(pins.size());
        if (pins.isEmpty())
            continue;
        const SymbolPinSettings &first = unit.pins->first().settings;
        const QPointF firstFile = at(*pins.first());
        const auto expect = [&first](double x, double y) {
            return QPointF((x - first.pos_x) * 0.254, -(y - first.pos_y) * 0.254);
        };
        for (qsizetype i = 0; i < pins.size(); ++i) {
            const SymbolPinSettings &pin = unit.pins->at(i).settings;
            QCOMPARE(pins.at(i)->child("number")->text(1),
                     QString(pin.spice_pin_number).remove(' '));
            const QPointF offset = at(*pins.at(i)) - firstFile;
            const QPointF expected = expect(pin.pos_x, pin.pos_y);
            QVERIFY2(
                near(offset.x(), expected.x()) && near(offset.y(), expected.y()),
                qPrintable(QStringLiteral("%1 pin %2").arg(converted.id, pin.spice_pin_number)));
        }
        const QList<const SexprNode *> rectangles = unit.node->lists("rectangle");
        QCOMPARE(rectangles.size(), unit.rectangles->size());
        for (qsizetype i = 0; i < rectangles.size(); ++i) {
            const SymbolRectangle &rectangle = unit.rectangles->at(i);
            const QPointF start = at(*rectangles.at(i), "start") - firstFile;
            const QPointF end = at(*rectangles.at(i), "end") - firstFile;
            const QPointF expectedStart = expect(rectangle.pos_x, rectangle.pos_y);
            const QPointF expectedEnd =
                expect(rectangle.pos_x + rectangle.width, rectangle.pos_y + rectangle.height);
            QVERIFY(near(start.x(), expectedStart.x()) && near(start.y(), expectedStart.y()));
            QVERIFY(near(end.x(), expectedEnd.x()) && near(end.y(), expectedEnd.y()));
        }
    }
    QCOMPARE(pinCount, int(symbol.descendants("pin").size()));
}

CORVANE_TEST_GUILESS_MAIN(TestKicadIntegration)
#include "tst_KicadIntegration.moc"
