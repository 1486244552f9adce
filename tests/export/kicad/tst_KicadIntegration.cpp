#include "export/core/Exporter3DModel.h"
#include "export/core/ExporterFactory.h"
#include "export/core/FootprintIrBuilder.h"
#include "export/core/SymbolIrBuilder.h"
#include "export/kicad/ExporterFootprint.h"
#include "export/kicad/KicadFootprintElements.h"
#include "export/kicad/KicadFormat.h"
#include "import/EasyedaImporter.h"
#include "support/AsciiExportFixtures.h"
#include "support/ExportTestSupport.h"
#include "support/SexprReader.h"
#include "support/TestFiles.h"
#include "support/TestSupport.h"
#include "utils/FileUtils.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QProcess>
#include <QRectF>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QtMath>

#include <algorithm>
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
        processes[i]->setProcessEnvironment(Test::kicadEnvironment());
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

// Symbol points are written to the centimillimetre, so two of them may each lose up to
// 0.005 mm.
constexpr double kTolerance = 0.0201;
// Footprint numbers are written to the nanometre: nothing may move by half a micrometre.
constexpr double kFootprintTolerance = 0.0005;

bool near(double a, double b, double tolerance = kTolerance)
{
    return std::abs(a - b) <= tolerance;
}

QPointF at(const SexprNode &node, const QString &head = QStringLiteral("at"))
{
    const SexprNode *child = node.child(head);
    return child ? QPointF(child->number(1), child->number(2)) : QPointF(qQNaN(), qQNaN());
}

// The model outline EasyEDA draws on the footprint, read from the raw answer: its centre in
// millimetres, and the SVGNODE's z.
bool easyedaModelOutline(const QString &id, QPointF &centre, double &z)
{
    const QJsonArray shapes = loadResult(Test::fixturePath("easyeda/" + id + ".json"))
                                  .value("packageDetail")
                                  .toObject()
                                  .value("dataStr")
                                  .toObject()
                                  .value("shape")
                                  .toArray();
    for (const QJsonValue &shape : shapes) {
        const QString text = shape.toString();
        if (!text.startsWith(QLatin1String("SVGNODE~")))
            continue;
        const QJsonObject node = QJsonDocument::fromJson(text.mid(8).toUtf8()).object();
        const QJsonObject attrs = node.value("attrs").toObject();
        if (attrs.value("c_etype").toString() != QLatin1String("outline3D"))
            continue;
        QList<double> xs;
        QList<double> ys;
        for (const QJsonValue &child : node.value("childNodes").toArray()) {
            const QStringList numbers =
                child.toObject().value("attrs").toObject().value("points").toString().split(
                    ' ', Qt::SkipEmptyParts);
            for (qsizetype i = 0; i + 1 < numbers.size(); i += 2) {
                xs << numbers.at(i).toDouble();
                ys << numbers.at(i + 1).toDouble();
            }
        }
        if (xs.isEmpty())
            return false;
        const auto [minX, maxX] = std::minmax_element(xs.cbegin(), xs.cend());
        const auto [minY, maxY] = std::minmax_element(ys.cbegin(), ys.cend());
        centre = QPointF((*minX + *maxX) / 2 * 0.254, (*minY + *maxY) / 2 * 0.254);
        z = attrs.value("z").toString().toDouble() * 0.254;
        return true;
    }
    return false;
}

// The VRML model is centred on its own origin and KiCad moves it by the offset from the
// footprint's anchor with y up: its centre must land on the centre of EasyEDA's outline,
// and its underside at EasyEDA's z.
void checkModelPlacement(const QString &id, const SexprNode &footprint, const QPointF &origin)
{
    QPointF centre;
    double z = 0.0;
    const QList<const SexprNode *> models = footprint.lists("model");
    if (!easyedaModelOutline(id, centre, z) || models.isEmpty())
        return;
    for (const SexprNode *model : models) {
        if (!model->text(1).endsWith(QLatin1String(".wrl")))
            continue;
        const SexprNode *xyz = model->child("offset")->child("xyz");
        const QPointF placed = QPointF(xyz->number(1), -xyz->number(2)) + origin;
        QVERIFY2(near(placed.x(), centre.x(), 0.05) && near(placed.y(), centre.y(), 0.05),
                 qPrintable(QStringLiteral("%1: model at (%2, %3), EasyEDA's outline centre "
                                           "(%4, %5)")
                                .arg(id)
                                .arg(placed.x())
                                .arg(placed.y())
                                .arg(centre.x())
                                .arg(centre.y())));
        QVERIFY2(near(xyz->number(3), z, 0.001), qPrintable(id));
    }
}

// The copper of every pad as KiCad's own pcbnew module loads it from the libraries: the
// bounds of the pad's effective polygon on its copper side (custom outlines included), its
// position and drill, in millimetres, y down. One JSON object per footprint.
const char *kPcbnewPadsScript = R"(
import sys, json, pcbnew
out = []
for lib in sys.argv[1:]:
    for name in pcbnew.FootprintEnumerate(lib):
        fp = pcbnew.FootprintLoad(lib, name)
        pads = []
        for pad in fp.Pads():
            layer = pcbnew.F_Cu if pad.IsOnLayer(pcbnew.F_Cu) else pcbnew.B_Cu
            box = pad.GetEffectivePolygon(layer, pcbnew.ERROR_INSIDE).BBox()
            p = pad.GetPosition()
            d = pad.GetDrillSize()
            pads.append({"number": pad.GetNumber(), "x": pcbnew.ToMM(p.x), "y": pcbnew.ToMM(p.y),
                         "left": pcbnew.ToMM(box.GetLeft()), "top": pcbnew.ToMM(box.GetTop()),
                         "right": pcbnew.ToMM(box.GetRight()),
                         "bottom": pcbnew.ToMM(box.GetBottom()),
                         "drill": pcbnew.ToMM(min(d.x, d.y))})
        out.append({"library": lib, "pads": pads})
print(json.dumps(out))
)";

// Every slotted pad as pcbnew loads it: its number, its angle (degrees counter-clockwise as
// seen), its drill's sides along the pad's own x and y, whether the drill is oblong, and the
// bounds of its copper on the top layer (its hole left out).
const char *kPcbnewSlotsScript = R"(
import sys, json, pcbnew
out = []
for lib in sys.argv[1:]:
    for name in pcbnew.FootprintEnumerate(lib):
        fp = pcbnew.FootprintLoad(lib, name)
        for pad in fp.Pads():
            d = pad.GetDrillSize()
            box = pad.GetEffectivePolygon(pcbnew.F_Cu).BBox()
            out.append({"library": lib, "number": pad.GetNumber(),
                        "angle": pad.GetOrientation().AsDegrees(),
                        "oblong": pad.GetDrillShape() == pcbnew.PAD_DRILL_SHAPE_OBLONG,
                        "drillX": pcbnew.ToMM(d.x), "drillY": pcbnew.ToMM(d.y),
                        "copperWidth": pcbnew.ToMM(box.GetWidth()),
                        "copperHeight": pcbnew.ToMM(box.GetHeight())})
print(json.dumps(out))
)";

QString systemPython()
{
    return QStringLiteral("/usr/bin/python3");
}

bool hasPcbnew()
{
    if (!QFile::exists(systemPython()))
        return false;
    QProcess process;
    process.start(systemPython(), {QStringLiteral("-c"), QStringLiteral("import pcbnew")});
    return process.waitForFinished(120000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

// The answer's copper of one pad, in millimetres with y down: the bounds of its outline
// (polygon pads) or of its shape turned by its angle. Rectangles, ovals and round pads are
// symmetric, so the sense of the turn does not change their bounds.
QRectF answerCopper(const FootprintPad &pad)
{
    if (pad.shape.compare(QLatin1String("POLYGON"), Qt::CaseInsensitive) == 0) {
        const QStringList numbers = pad.points.split(' ', Qt::SkipEmptyParts);
        double left = qInf();
        double top = qInf();
        double right = -qInf();
        double bottom = -qInf();
        for (qsizetype i = 0; i + 1 < numbers.size(); i += 2) {
            const double x = numbers.at(i).toDouble() * 0.254;
            const double y = numbers.at(i + 1).toDouble() * 0.254;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
        return QRectF(QPointF(left, top), QPointF(right, bottom));
    }
    const double w = std::max(0.01, pad.width * 0.254);
    const double h = std::max(0.01, pad.height * 0.254);
    const double angle = qDegreesToRadians(pad.rotation);
    double halfX = 0.0;
    double halfY = 0.0;
    if (pad.shape.compare(QLatin1String("RECT"), Qt::CaseInsensitive) == 0) {
        halfX = std::abs(w / 2 * std::cos(angle)) + std::abs(h / 2 * std::sin(angle));
        halfY = std::abs(w / 2 * std::sin(angle)) + std::abs(h / 2 * std::cos(angle));
    } else {
        // Round ends: a straight middle of length |w - h| along the longer side.
        const double reach = std::abs(w - h) / 2;
        const double radius = std::min(w, h) / 2;
        const double axis = w >= h ? angle : angle + M_PI / 2;
        halfX = reach * std::abs(std::cos(axis)) + radius;
        halfY = reach * std::abs(std::sin(axis)) + radius;
    }
    const QPointF centre(pad.center_x * 0.254, pad.center_y * 0.254);
    return QRectF(centre.x() - halfX, centre.y() - halfY, 2 * halfX, 2 * halfY);
}

} // namespace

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
    void padCopperReadByPcbnewIsTheAnswers();
    void slotsReadByPcbnewFollowTheHolePoints();

private:
    QTemporaryDir m_dir;
    QList<Converted> m_converted;
};

void TestKicadIntegration::initTestCase()
{
    // A comma-decimal locale: a number written through the locale would show up at once.
    QLocale::setDefault(QLocale(QLocale::German));
    QVERIFY(m_dir.isValid());
    // To look at what KiCad drew: CORVANE_KEEP_TEST_OUTPUT=1 keeps the folder.
    if (qEnvironmentVariableIsSet("CORVANE_KEEP_TEST_OUTPUT")) {
        m_dir.setAutoRemove(false);
        qInfo("output kept in %s", qPrintable(m_dir.path()));
    }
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
    CORVANE_REQUIRE_KICAD();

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
    runAll(first, Test::kicadCli());
    runAll(runs, Test::kicadCli());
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
    CORVANE_REQUIRE_KICAD();

    // KiCad re-saves one written library in its own current format; new symbols are then
    // merged into that file, which KiCad must still load, with the old symbols kept.
    const Converted &base = m_converted.first();
    const QString saved = m_dir.filePath("saved-by-kicad.kicad_sym");
    QList<KicadRun> upgrade{
        kicadRun(base.symbolLibrary, {"sym", "upgrade", "--output", saved, base.symbolLibrary})};
    runAll(upgrade, Test::kicadCli());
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
    runAll(load, Test::kicadCli());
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

    // Pads: one per source pad in source order, one per via, then one per mounting hole.
    // Their positions, taken relative to the first pad, are the source's in millimetres (y
    // down on both).
    const QList<const SexprNode *> pads = footprint.lists("pad");
    QCOMPARE(pads.size(), source.pads.size() + source.vias.size() + source.holes.size());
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
        QVERIFY2(near(offset.x(), expected.x(), kFootprintTolerance) &&
                     near(offset.y(), expected.y(), kFootprintTolerance),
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
            QVERIFY(near(size->number(1), std::max(0.01, pad.width * 0.254), kFootprintTolerance));
            QVERIFY(near(size->number(2), std::max(0.01, pad.height * 0.254), kFootprintTolerance));
        } else {
            QVERIFY2(written.descendants("gr_poly").size() == 1, qPrintable(pad.number));
        }
        if (pad.hole_radius > 0) {
            const SexprNode *drill = written.child("drill");
            QVERIFY2(drill != nullptr, qPrintable(pad.number));
            const double diameter = pad.hole_radius * 2 * 0.254;
            // A slot names its width and length; the narrower one is the hole's diameter.
            const double written1 = drill->text(1) == QLatin1String("oval")
                                        ? std::min(drill->number(2), drill->number(3))
                                        : drill->number(1);
            QVERIFY2(near(written1, diameter, kFootprintTolerance),
                     qPrintable(QStringLiteral("%1 pad %2 drill %3, expected %4")
                                    .arg(converted.id, pad.number)
                                    .arg(written1)
                                    .arg(diameter)));
        }
    }
    // Each via is an unnumbered plated through-hole pad of its diameter and drill, and each
    // hole of its own a non-plated one.
    const auto checkHole = [&](const SexprNode &written, double x, double y, double drill,
                               const QString &type) {
        QCOMPARE(written.text(1), QString());
        QCOMPARE(written.text(2), type);
        const QPointF offset = at(written) - firstFile;
        QVERIFY(near(offset.x(), x * 0.254 - firstSource.x(), kFootprintTolerance));
        QVERIFY(near(offset.y(), y * 0.254 - firstSource.y(), kFootprintTolerance));
        QVERIFY(near(written.child("drill")->number(1), drill * 0.254, kFootprintTolerance));
    };
    for (qsizetype i = 0; i < source.vias.size(); ++i) {
        const FootprintVia &via = source.vias.at(i);
        const SexprNode &written = *pads.at(source.pads.size() + i);
        checkHole(written, via.center_x, via.center_y, via.radius * 2, "thru_hole");
        QVERIFY(near(written.child("size")->number(1), via.diameter * 0.254, kFootprintTolerance));
    }
    for (qsizetype i = 0; i < source.holes.size(); ++i) {
        const FootprintHole &hole = source.holes.at(i);
        checkHole(*pads.at(source.pads.size() + source.vias.size() + i), hole.center_x,
                  hole.center_y, hole.radius * 2, "np_thru_hole");
    }

    // Every text EasyEDA shows is shown; only "none" hides one. Texts in other scripts
    // become strokes, which are drawn lines, not texts.
    QStringList shownTexts;
    for (const FootprintText &text : source.texts) {
        const bool ascii = std::all_of(text.text.cbegin(), text.text.cend(),
                                       [](QChar c) { return c.unicode() < 128; });
        if (text.is_displayed && ascii)
            shownTexts << text.text;
    }
    QStringList writtenShown;
    for (const SexprNode *text : footprint.lists("fp_text")) {
        const SexprNode *effects = text->child("effects");
        if (text->text(1) == QLatin1String("user") && !text->hasAtom("hide") &&
            !(effects && effects->hasAtom("hide")))
            writtenShown << text->text(2);
    }
    QCOMPARE(writtenShown, shownTexts);

    // Arcs: every written piece lies on the circle of its source arc.
    const QPointF origin = firstSource - firstFile; // file position + origin = source position
    checkModelPlacement(converted.id, footprint, origin);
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

    // Each pin name is drawn once, by KiCad's pin name: no free text repeats one.
    QSet<QString> pinNames;
    for (const SexprNode *pin : symbol.descendants("pin")) {
        const QString pinName = pin->child("name")->text(1);
        if (!pinName.isEmpty() && pinName != QLatin1String("~"))
            pinNames.insert(pinName);
    }
    for (const SexprNode *text : symbol.descendants("text"))
        QVERIFY2(!pinNames.contains(text->text(1)),
                 qPrintable(converted.id + ": pin name drawn again: " + text->text(1)));
    // Names EasyEDA hides on every pin are hidden for the symbol.
    bool anyNameShown = false;
    for (const Unit &unit : units) {
        for (const SymbolPin &pin : *unit.pins)
            anyNameShown = anyNameShown || pin.name.is_displayed;
    }
    if (!anyNameShown && pinCount > 0)
        QVERIFY2(symbol.child("pin_names")->hasAtom("hide"), qPrintable(converted.id));

    // Reference and Value stand clear of the drawing: the Reference's 1.27 mm text box above
    // its top, the Value's below its bottom.
    double top = -qInf();
    double bottom = qInf();
    const auto cover = [&top, &bottom](double y) {
        top = std::max(top, y);
        bottom = std::min(bottom, y);
    };
    for (const char *shape : {"rectangle", "polyline", "arc", "circle"}) {
        for (const SexprNode *node : symbol.descendants(shape)) {
            for (const char *point : {"start", "mid", "end", "center"}) {
                if (const SexprNode *child = node->child(point))
                    cover(child->number(2));
            }
            if (const SexprNode *radius = node->child("radius")) {
                cover(node->child("center")->number(2) + radius->number(1));
                cover(node->child("center")->number(2) - radius->number(1));
            }
            if (const SexprNode *pts = node->child("pts")) {
                for (const SexprNode *xy : pts->lists("xy"))
                    cover(xy->number(2));
            }
        }
    }
    for (const SexprNode *pin : symbol.descendants("pin")) {
        const SexprNode *position = pin->child("at");
        const double angle = qDegreesToRadians(position->number(3));
        cover(position->number(2));
        cover(position->number(2) + std::sin(angle) * pin->child("length")->number(1));
    }
    QMap<QString, double> propertyY;
    for (const SexprNode *property : symbol.lists("property"))
        propertyY.insert(property->text(1), property->child("at")->number(2));
    QVERIFY2(propertyY.value("Reference") - 0.635 > top,
             qPrintable(QStringLiteral("%1: Reference at %2, drawing up to %3")
                            .arg(converted.id)
                            .arg(propertyY.value("Reference"))
                            .arg(top)));
    QVERIFY2(propertyY.value("Value") + 0.635 < bottom,
             qPrintable(QStringLiteral("%1: Value at %2, drawing down to %3")
                            .arg(converted.id)
                            .arg(propertyY.value("Value"))
                            .arg(bottom)));

    // Free texts keep their blanks and their size in points.
    const QList<SymbolText> &texts = source.parts.size() == 1 && source.texts.isEmpty()
                                         ? source.parts.first().texts
                                         : source.texts;
    const QList<const SexprNode *> writtenTexts = symbol.descendants("text");
    if (source.parts.size() < 2) {
        QCOMPARE(writtenTexts.size(), texts.size());
        for (qsizetype i = 0; i < texts.size(); ++i) {
            QCOMPARE(writtenTexts.at(i)->text(1), texts.at(i).text);
            if (texts.at(i).text_size > 0) {
                const SexprNode *size =
                    writtenTexts.at(i)->child("effects")->child("font")->child("size");
                QVERIFY(near(size->number(1), texts.at(i).text_size * 25.4 / 72));
            }
        }
    }
}

// KiCad's pcbnew loads every footprint; each pad's copper (custom outlines grown by nothing),
// each via's land and each hole's drill is the answer's to a hundredth of a millimetre. The
// footprint's own origin is taken from its first pad, so only the copper is compared here.
void TestKicadIntegration::padCopperReadByPcbnewIsTheAnswers()
{
    if (!hasPcbnew()) {
        if (qEnvironmentVariable("CI") == QLatin1String("true"))
            QFAIL("KiCad's pcbnew module is missing; scripts/setup-debian.sh installs it");
        QSKIP("KiCad's pcbnew module is not installed (scripts/setup-debian.sh installs it)");
    }
    QStringList arguments{QStringLiteral("-c"), QString::fromUtf8(kPcbnewPadsScript)};
    for (const Converted &converted : std::as_const(m_converted))
        arguments << converted.footprintFolder;
    QProcess process;
    process.start(systemPython(), arguments);
    QVERIFY(process.waitForFinished(600000));
    const QByteArray output = process.readAllStandardOutput();
    QVERIFY2(process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0,
             qPrintable(QString::fromLocal8Bit(process.readAllStandardError())));
    QHash<QString, QJsonArray> padsByLibrary;
    for (const QJsonValue &footprint : QJsonDocument::fromJson(output).array())
        padsByLibrary.insert(footprint.toObject().value("library").toString(),
                             footprint.toObject().value("pads").toArray());

    constexpr double tolerance = 0.01;
    QStringList wrong;
    int compared = 0;
    for (const Converted &converted : std::as_const(m_converted)) {
        const FootprintData &source = *converted.footprint;
        QVERIFY2(padsByLibrary.contains(converted.footprintFolder), qPrintable(converted.id));
        const QJsonArray pads = padsByLibrary.value(converted.footprintFolder);
        QCOMPARE(pads.size(), source.pads.size() + source.vias.size() + source.holes.size());
        QVERIFY(!source.pads.isEmpty());
        // Answer millimetres to the footprint's: moved by where the first pad went.
        const QJsonObject first = pads.at(0).toObject();
        const QPointF shift =
            QPointF(first.value("x").toDouble(), first.value("y").toDouble()) -
            QPointF(source.pads.first().center_x * 0.254, source.pads.first().center_y * 0.254);
        const auto check = [&](const QJsonObject &read, const QRectF &expected,
                               const QString &what) {
            const QRectF want = expected.translated(shift);
            const double left = read.value("left").toDouble();
            const double top = read.value("top").toDouble();
            const double right = read.value("right").toDouble();
            const double bottom = read.value("bottom").toDouble();
            ++compared;
            if (std::abs(left - want.left()) > tolerance ||
                std::abs(top - want.top()) > tolerance ||
                std::abs(right - want.right()) > tolerance ||
                std::abs(bottom - want.bottom()) > tolerance)
                wrong << QStringLiteral("%1 %2: KiCad's copper %3 x %4 at (%5, %6), the "
                                        "answer's %7 x %8 at (%9, %10)")
                             .arg(converted.id, what)
                             .arg(right - left, 0, 'f', 3)
                             .arg(bottom - top, 0, 'f', 3)
                             .arg(left, 0, 'f', 3)
                             .arg(top, 0, 'f', 3)
                             .arg(want.width(), 0, 'f', 3)
                             .arg(want.height(), 0, 'f', 3)
                             .arg(want.left(), 0, 'f', 3)
                             .arg(want.top(), 0, 'f', 3);
        };
        for (qsizetype i = 0; i < source.pads.size(); ++i) {
            const QJsonObject read = pads.at(i).toObject();
            const FootprintPad &pad = source.pads.at(i);
            QCOMPARE(read.value("number").toString(),
                     KicadFootprintElements::padNumber(pad.number));
            check(read, answerCopper(pad),
                  QStringLiteral("pad %1 (%2)").arg(pad.number, pad.shape));
        }
        for (qsizetype i = 0; i < source.vias.size(); ++i) {
            const FootprintVia &via = source.vias.at(i);
            const double radius = via.diameter * 0.254 / 2;
            check(pads.at(source.pads.size() + i).toObject(),
                  QRectF(via.center_x * 0.254 - radius, via.center_y * 0.254 - radius, 2 * radius,
                         2 * radius),
                  QStringLiteral("via %1").arg(i));
        }
        for (qsizetype i = 0; i < source.holes.size(); ++i) {
            const FootprintHole &hole = source.holes.at(i);
            const QJsonObject read =
                pads.at(source.pads.size() + source.vias.size() + i).toObject();
            const double radius = hole.radius * 0.254;
            check(read,
                  QRectF(hole.center_x * 0.254 - radius, hole.center_y * 0.254 - radius, 2 * radius,
                         2 * radius),
                  QStringLiteral("hole %1").arg(i));
            if (std::abs(read.value("drill").toDouble() - 2 * radius) > tolerance)
                wrong << QStringLiteral("%1 hole %2: drill %3, the answer's %4")
                             .arg(converted.id)
                             .arg(i)
                             .arg(read.value("drill").toDouble())
                             .arg(2 * radius);
        }
    }
    QVERIFY(compared > 0);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join('\n')));
}

// Each slot as pcbnew loads it lies along the hole points of the answer, is as long as the
// answer's slot and as wide as its hole, and its pad's copper is the answer's: on the real
// parts with slots, on changed copies with slots along y in round and wide pads and slots at
// 36 and 72 degrees, and on the real parts with their pads turned (pins at oblique angles,
// and slots oblique to their oval pads).
void TestKicadIntegration::slotsReadByPcbnewFollowTheHolePoints()
{
    if (!hasPcbnew()) {
        if (qEnvironmentVariable("CI") == QLatin1String("true"))
            QFAIL("KiCad's pcbnew module is missing; scripts/setup-debian.sh installs it");
        QSKIP("KiCad's pcbnew module is not installed (scripts/setup-debian.sh installs it)");
    }
    const QString folder = m_dir.filePath("slots");
    QVERIFY(QDir().mkpath(folder));
    QStringList answers;
    for (const char *id : {"C2961147", "C165948", "C309274"})
        answers << Test::fixturePath("easyeda/" + QString(id) + ".json");
    QCOMPARE(Test::slottedPadCopies(folder).size(), 4);
    QCOMPARE(Test::turnedSlotCopies(folder).size(), 6);
    for (const QString &copy : QDir(folder).entryList({"C*.json"}, QDir::Files, QDir::Name))
        answers << QDir(folder).filePath(copy);

    QStringList arguments{QStringLiteral("-c"), QString::fromUtf8(kPcbnewSlotsScript)};
    QHash<QString, QSharedPointer<FootprintData>> sources; // by library
    for (const QString &answer : std::as_const(answers)) {
        const QSharedPointer<FootprintData> source =
            EasyedaImporter::importFootprintData(loadResult(answer));
        QVERIFY2(source, qPrintable(answer));
        const QString library =
            QDir(folder).filePath(QFileInfo(answer).completeBaseName() + QStringLiteral(".pretty"));
        auto footprints = createFootprintExporter(TargetFormat::KiCad);
        QVERIFY2(footprints->exportFootprintLibrary({buildFootprintIr(*source)}, "slots", library,
                                                    false, false, QString(), QString(), false,
                                                    QString()),
                 qPrintable(answer));
        sources.insert(library, source);
        arguments << library;
    }
    QProcess process;
    process.start(systemPython(), arguments);
    QVERIFY(process.waitForFinished(600000));
    QVERIFY2(process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0,
             qPrintable(QString::fromLocal8Bit(process.readAllStandardError())));
    const QJsonArray read = QJsonDocument::fromJson(process.readAllStandardOutput()).array();

    int slotted = 0;
    QStringList wrong;
    // pcbnew reads the pads in the file's order: the answer's pads first.
    QHash<QString, qsizetype> next;
    for (const QJsonValue &value : read) {
        const QJsonObject pad = value.toObject();
        const QString library = pad.value("library").toString();
        const QSharedPointer<FootprintData> source = sources.value(library);
        QVERIFY(source);
        const qsizetype index = next[library]++;
        if (index >= source->pads.size())
            continue; // a via or mounting hole
        const auto found = source->pads.cbegin() + index;
        QCOMPARE(pad.value("number").toString(), KicadFootprintElements::padNumber(found->number));
        if (!(found->hole_length > 0.0))
            continue;
        ++slotted;
        const QStringList ends = found->hole_point.split(' ', Qt::SkipEmptyParts);
        QCOMPARE(ends.size(), 4);
        // The answer's slot axis, counter-clockwise as seen (its y grows downward).
        const double answerAxis =
            qRadiansToDegrees(std::atan2(-(ends.at(3).toDouble() - ends.at(1).toDouble()),
                                         ends.at(2).toDouble() - ends.at(0).toDouble()));
        const double x = pad.value("drillX").toDouble();
        const double y = pad.value("drillY").toDouble();
        const double kicadAxis = pad.value("angle").toDouble() + (y > x ? 90.0 : 0.0);
        double off = std::fmod(std::abs(kicadAxis - answerAxis), 180.0);
        off = std::min(off, 180.0 - off);
        const QString what = QStringLiteral("%1 pad %2: KiCad's slot %3 x %4 at %5°, the "
                                            "answer's %6 x %7 at %8°")
                                 .arg(pad.value("library").toString(), found->number)
                                 .arg(std::max(x, y))
                                 .arg(std::min(x, y))
                                 .arg(kicadAxis)
                                 .arg(found->hole_length * 0.254)
                                 .arg(found->hole_radius * 2 * 0.254)
                                 .arg(answerAxis);
        // The copper is the answer's pad, turned as the answer turns it, whether KiCad's pad
        // stands at the answer's angle or at the slot's with its copper drawn turned back.
        const QRectF copper = answerCopper(*found);
        if (!pad.value("oblong").toBool() || off > 0.01 ||
            std::abs(std::max(x, y) - found->hole_length * 0.254) > 0.01 ||
            std::abs(std::min(x, y) - found->hole_radius * 2 * 0.254) > 0.01 ||
            std::abs(pad.value("copperWidth").toDouble() - copper.width()) > 0.02 ||
            std::abs(pad.value("copperHeight").toDouble() - copper.height()) > 0.02)
            wrong << what + QStringLiteral("; copper %1 x %2, the answer's %3 x %4")
                                .arg(pad.value("copperWidth").toDouble())
                                .arg(pad.value("copperHeight").toDouble())
                                .arg(copper.width())
                                .arg(copper.height());
    }
    // The three answers, the four copies of the DC jack's pad 2, then the six turned copies.
    QCOMPARE(slotted, 3 + 4 + 6 + 4 * 3 + 3 + 3 + 6 + 3 + 6 + 4);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join('\n')));
}

CORVANE_TEST_GUILESS_MAIN(TestKicadIntegration)
#include "tst_KicadIntegration.moc"
