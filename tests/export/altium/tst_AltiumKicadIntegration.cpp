#include "export/altium/ExporterAltiumFootprint.h"
#include "export/core/FootprintIrBuilder.h"
#include "export/kicad/ExporterFootprint.h"
#include "export/kicad/KicadFootprintElements.h"
#include "import/EasyedaImporter.h"
#include "support/AsciiExportFixtures.h"
#include "support/ExportTestSupport.h"
#include "support/SexprReader.h"
#include "support/TestFiles.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QtMath>

#include <cmath>

using namespace Corvane;
using Corvane::Test::SexprNode;

// Every saved components answer below tests/fixtures/easyeda, plus a hand-built footprint,
// goes into one .PcbLib; KiCad 9 imports it (kicad-cli fp upgrade) and every footprint it
// gives back is compared, pad by pad, line by line and arc by arc, with our own KiCad output
// of the same footprint. KiCad's board and the IR are both y-down, so a mirrored or turned
// footprint cannot pass. An answer added to the fixtures later is covered without a change.

namespace {

// Our KiCad writer cuts to 0.01 mm, the Altium unit to 0.0000254 mm.
constexpr double kTolerance = 0.0201;
// Between the IR and KiCad's reading of the .PcbLib, where our KiCad file plays no part.
constexpr double kExact = 0.001;
constexpr double kTwoPi = 6.283185307179586;

bool near(double a, double b, double tolerance = kTolerance)
{
    return std::abs(a - b) <= tolerance;
}

bool near(QPointF a, QPointF b, double tolerance = kTolerance)
{
    return near(a.x(), b.x(), tolerance) && near(a.y(), b.y(), tolerance);
}

QString pointText(QPointF p)
{
    return QStringLiteral("(%1, %2)").arg(p.x(), 0, 'f', 4).arg(p.y(), 0, 'f', 4);
}

QPointF point(const SexprNode &node, const QString &head)
{
    const SexprNode *child = node.child(head);
    return child ? QPointF(child->number(1), child->number(2)) : QPointF(qQNaN(), qQNaN());
}

struct Pad
{
    QString number;
    QString type;  // smd, thru_hole, np_thru_hole
    QString shape; // rect, circle, oval, roundrect, custom, trapezoid
    QPointF centre;
    double rotation = 0.0;
    QSizeF size;
    double drill = 0.0;
    QString side; // "F", "B" or "*" (all copper)
};

QList<Pad> readPads(const SexprNode &footprint)
{
    QList<Pad> pads;
    for (const SexprNode *node : footprint.lists(QStringLiteral("pad"))) {
        Pad pad;
        pad.number = node->text(1);
        pad.type = node->text(2);
        pad.shape = node->text(3);
        const SexprNode *at = node->child(QStringLiteral("at"));
        pad.centre = QPointF(at->number(1), at->number(2));
        pad.rotation = std::isnan(at->number(3)) ? 0.0 : at->number(3);
        const SexprNode *size = node->child(QStringLiteral("size"));
        pad.size = QSizeF(size->number(1), size->number(2));
        if (const SexprNode *drill = node->child(QStringLiteral("drill")))
            pad.drill = std::isnan(drill->number(1)) ? drill->number(2) : drill->number(1);
        const SexprNode *layers = node->child(QStringLiteral("layers"));
        for (int i = 1; layers && !layers->text(i).isEmpty(); ++i) {
            const QString layer = layers->text(i);
            if (layer.endsWith(QLatin1String(".Cu")))
                pad.side = layer.left(layer.indexOf(u'.'));
        }
        pads.append(pad);
    }
    return pads;
}

struct Segment
{
    QPointF start;
    QPointF end;
};

QList<Segment> readLines(const SexprNode &footprint, const QStringList &skipLayers = {})
{
    QList<Segment> lines;
    for (const SexprNode *node : footprint.lists(QStringLiteral("fp_line"))) {
        const SexprNode *layer = node->child(QStringLiteral("layer"));
        if (layer && skipLayers.contains(layer->text(1)))
            continue;
        lines.append({point(*node, QStringLiteral("start")), point(*node, QStringLiteral("end"))});
    }
    return lines;
}

// A circle or an arc: centre, radius and, for an arc, its three points.
struct Curve
{
    QPointF centre;
    double radius = 0.0;
    bool full = true;
    QPointF start;
    QPointF mid;
    QPointF end;
};

bool circumcircle(QPointF a, QPointF b, QPointF c, QPointF &centre, double &radius)
{
    const double d =
        2 * (a.x() * (b.y() - c.y()) + b.x() * (c.y() - a.y()) + c.x() * (a.y() - b.y()));
    if (std::abs(d) < 1e-12)
        return false;
    const double a2 = a.x() * a.x() + a.y() * a.y();
    const double b2 = b.x() * b.x() + b.y() * b.y();
    const double c2 = c.x() * c.x() + c.y() * c.y();
    centre = QPointF((a2 * (b.y() - c.y()) + b2 * (c.y() - a.y()) + c2 * (a.y() - b.y())) / d,
                     (a2 * (c.x() - b.x()) + b2 * (a.x() - c.x()) + c2 * (b.x() - a.x())) / d);
    radius = std::hypot(a.x() - centre.x(), a.y() - centre.y());
    return true;
}

QList<Curve> readCurves(const SexprNode &footprint)
{
    QList<Curve> curves;
    for (const SexprNode *node : footprint.lists(QStringLiteral("fp_circle"))) {
        Curve curve;
        curve.centre = point(*node, QStringLiteral("center"));
        const QPointF end = point(*node, QStringLiteral("end"));
        curve.radius = std::hypot(end.x() - curve.centre.x(), end.y() - curve.centre.y());
        curves.append(curve);
    }
    for (const SexprNode *node : footprint.lists(QStringLiteral("fp_arc"))) {
        Curve curve;
        curve.full = false;
        curve.start = point(*node, QStringLiteral("start"));
        curve.mid = point(*node, QStringLiteral("mid"));
        curve.end = point(*node, QStringLiteral("end"));
        if (circumcircle(curve.start, curve.mid, curve.end, curve.centre, curve.radius))
            curves.append(curve);
    }
    return curves;
}

double angleOf(QPointF centre, QPointF p)
{
    return std::atan2(p.y() - centre.y(), p.x() - centre.x());
}

// Whether point p (on the circle) lies on the swept side of the arc start -> mid -> end.
bool onSweptSide(const Curve &arc, QPointF p)
{
    if (arc.full)
        return true;
    const auto sweep = [&](QPointF to) {
        double a = angleOf(arc.centre, to) - angleOf(arc.centre, arc.start);
        while (a < 0)
            a += kTwoPi;
        return a;
    };
    const double toMid = sweep(arc.mid);
    const double toEnd = sweep(arc.end);
    const double toP = sweep(p);
    const double slack = 0.02 / std::max(arc.radius, 0.01);
    // The arc runs from the start through the mid point to the end, in one direction.
    if (toMid <= toEnd)
        return toP <= toEnd + slack || toP >= kTwoPi - slack;
    return toP >= toEnd - slack || toP <= slack;
}

// The rectangle of an outline's extent in the frame of a pad turned by `degrees`
// (counter-clockwise as seen on the y-down board): its size, and its centre on the board
// relative to the outline's own origin.
struct OutlineExtent
{
    QPointF centre;
    QSizeF size;
};

OutlineExtent outlineExtent(const QList<QPointF> &outline, double degrees)
{
    const double a = degrees * kTwoPi / 360.0;
    double minU = qInf(), minV = qInf(), maxU = -qInf(), maxV = -qInf();
    for (const QPointF &p : outline) {
        const double u = p.x() * std::cos(a) - p.y() * std::sin(a);
        const double v = p.x() * std::sin(a) + p.y() * std::cos(a);
        minU = std::min(minU, u);
        maxU = std::max(maxU, u);
        minV = std::min(minV, v);
        maxV = std::max(maxV, v);
    }
    const double u = (minU + maxU) / 2.0;
    const double v = (minV + maxV) / 2.0;
    return {QPointF(u * std::cos(a) + v * std::sin(a), -u * std::sin(a) + v * std::cos(a)),
            QSizeF(maxU - minU, maxV - minV)};
}

// The corners of a pad's rectangle on the y-down board.
QList<QPointF> padCorners(const Pad &pad)
{
    const double a = pad.rotation * kTwoPi / 360.0;
    QList<QPointF> corners;
    for (const auto &[su, sv] : {std::pair{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}) {
        const double u = su * pad.size.width() / 2.0;
        const double v = sv * pad.size.height() / 2.0;
        corners.append(pad.centre + QPointF(u * std::cos(a) + v * std::sin(a),
                                            -u * std::sin(a) + v * std::cos(a)));
    }
    return corners;
}

QRectF boundsOf(const QList<QPointF> &points)
{
    double minX = qInf(), minY = qInf(), maxX = -qInf(), maxY = -qInf();
    for (const QPointF &p : points) {
        minX = std::min(minX, p.x());
        maxX = std::max(maxX, p.x());
        minY = std::min(minY, p.y());
        maxY = std::max(maxY, p.y());
    }
    return QRectF(QPointF(minX, minY), QPointF(maxX, maxY));
}

SexprNode readFootprint(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read ") + path;
        return {};
    }
    return Test::parseSexprDocument(QString::fromUtf8(file.readAll()), error);
}

// An outline turned by `degrees`, counter-clockwise as seen on the y-down board.
QList<QPointF> turnedOutline(QList<QPointF> outline, double degrees)
{
    const double a = degrees * kTwoPi / 360.0;
    for (QPointF &p : outline)
        p = QPointF(p.x() * std::cos(a) + p.y() * std::sin(a),
                    -p.x() * std::sin(a) + p.y() * std::cos(a));
    return outline;
}

// A footprint whose pad 1 sits top-left (y down) with a quarter arc from 0 to 90 degrees:
// a mirror, a turn or a swapped sweep of any of it shows.
FootprintIr handBuiltFootprint()
{
    FootprintIr footprint;
    footprint.name = QStringLiteral("HAND-ASYM");
    const auto pad = [](const char *number, double x, double y, QSizeF size) {
        IrPad p;
        p.number = QString::fromLatin1(number);
        p.x = x;
        p.y = y;
        p.size = size;
        p.shape = IrPadShape::Rect;
        return p;
    };
    footprint.pads = {pad("1", -1.1, -0.95, {0.6, 0.9}), pad("2", 1.1, -0.95, {0.6, 0.7}),
                      pad("3", 0.0, 0.95, {1.2, 0.5})};
    footprint.pads[1].rotation = 30.0;
    IrPad hole = pad("4", 2.5, 1.5, {1.6, 1.6});
    hole.kind = IrPadKind::ThroughHole;
    hole.shape = IrPadShape::Ellipse;
    hole.layer = IrLayer::MultiLayer;
    hole.holeDiameter = 0.8;
    footprint.pads.append(hole);
    IrArc arc;
    arc.centerX = -1.5;
    arc.centerY = 1.0;
    arc.radius = 0.5;
    arc.startAngle = 0.0;
    arc.endAngle = 90.0;
    arc.width = 0.12;
    arc.layer = IrLayer::TopSilk;
    footprint.arcs.append(arc);
    IrTrack track;
    track.points = {QPointF(-2.0, -1.6), QPointF(0.5, -1.6), QPointF(0.5, -1.2)};
    track.width = 0.15;
    track.layer = IrLayer::TopSilk;
    footprint.tracks.append(track);
    // A model placed over pad 1 (IR model offsets are absolute, like the pads).
    Model3DIr model;
    model.name = QStringLiteral("hand-model");
    model.offsetX = -1.1;
    model.offsetY = -0.95;
    model.rotationZ = 90.0;
    model.stepData = "ISO-10303-21;\nHEADER;\nENDSEC;\nDATA;\nENDSEC;\nEND-ISO-10303-21;\n";
    footprint.models.append(model);
    return footprint;
}

// Pads of a land-grid part at 0.4 mm pitch as EasyEDA draws them: outlines 0.2 mm wide with
// pin 1's corner chamfered, whose stated size (0.224 mm) is not the outline's; one turned a
// quarter, one an eighth of a turn.
FootprintIr outlinePadFootprint()
{
    FootprintIr footprint;
    footprint.name = QStringLiteral("HAND-LGA");
    const auto turned = turnedOutline;
    const QList<QPointF> chamfered{
        {-0.05, -0.25}, {0.1, -0.25}, {0.1, 0.25}, {-0.1, 0.25}, {-0.1, -0.2}};
    const QList<QPointF> plain{{-0.1, -0.25}, {0.1, -0.25}, {0.1, 0.25}, {-0.1, 0.25}};
    const auto pad = [](const char *number, double x, double rotation, QList<QPointF> outline) {
        IrPad p;
        p.number = QString::fromLatin1(number);
        p.x = x;
        p.shape = IrPadShape::Polygon;
        p.size = QSizeF(0.224, 0.524);
        p.rotation = rotation;
        p.polygon = outline;
        return p;
    };
    footprint.pads = {pad("1", 0.0, 0.0, chamfered), pad("2", 0.4, 0.0, plain),
                      pad("3", 0.8, 90.0, turned(chamfered, 90.0)),
                      pad("4", 1.4, 45.0, turned(plain, 45.0))};
    return footprint;
}

// Polygon pads whose outline is not centred on the pad's anchor (mm, y down, relative to the
// anchor), as a footprint drawn by hand in EasyEDA may have them. The land-grid rows: a pad
// whose stated size is 0.224 x 0.505 mm and whose chamfered outline is 0.212 mm wide, flush
// with one side of the stated rectangle, so 0.006 mm off its anchor.
struct OffCentrePad
{
    const char *name;
    double rotation;
    QList<QPointF> outline;
};

QList<OffCentrePad> offCentrePads()
{
    const QList<QPointF> landGrid{
        {-0.012, -0.2525}, {0.1, -0.2525}, {0.1, 0.2525}, {-0.112, 0.2525}, {-0.112, -0.1525}};
    QList<QPointF> closed = landGrid;
    closed.append(landGrid.first());
    const QList<QPointF> bothCorners{{-0.05, -0.2525}, {0.112, -0.2525}, {0.112, 0.2525},
                                     {-0.05, 0.2525},  {-0.1, 0.2025},   {-0.1, -0.2025}};
    QList<QPointF> beside;
    for (const QPointF &p : QList<QPointF>{{-0.5, -0.25}, {0.5, -0.25}, {0.5, 0.25}, {-0.5, 0.25}})
        beside.append(p + QPointF(1.0, 0.5));
    return {
        {"rectangle to the right of its anchor", 0.0, {{0, -0.5}, {2, -0.5}, {2, 0.5}, {0, 0.5}}},
        {"land-grid pad, chamfered, flush with its stated size", 0.0, landGrid},
        {"land-grid pad, a quarter turn", 90.0, turnedOutline(landGrid, 90.0)},
        {"land-grid pad, a half turn", 180.0, turnedOutline(landGrid, 180.0)},
        {"land-grid pad, three quarters", 270.0, turnedOutline(landGrid, 270.0)},
        {"land-grid pad, closed by its first point again", 0.0, closed},
        {"chamfered on both corners of one side", 0.0, bothCorners},
        {"rectangle an eighth of a turn, beside its anchor", 45.0, turnedOutline(beside, 45.0)},
        {"right triangle above its anchor", 0.0, {{0, -1}, {1, -1}, {0, -0.2}}},
    };
}

FootprintIr offCentrePadFootprint()
{
    FootprintIr footprint;
    footprint.name = QStringLiteral("HAND-OFFCENTRE");
    const QList<OffCentrePad> cases = offCentrePads();
    for (qsizetype i = 0; i < cases.size(); ++i) {
        IrPad pad;
        pad.number = QString::number(i + 1);
        pad.x = 4.0 * double(i);
        pad.shape = IrPadShape::Polygon;
        pad.size = QSizeF(0.224, 0.505);
        pad.rotation = cases.at(i).rotation;
        pad.polygon = cases.at(i).outline;
        footprint.pads.append(pad);
    }
    return footprint;
}

} // namespace

class TestAltiumKicadIntegration : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void kicadImportsEveryFootprint();
    void footprintsMatchOurKicadOutput_data();
    void footprintsMatchOurKicadOutput();
    void originsAreOurKicads();
    void polygonPadCopperStaysOnItsOutline_data();
    void polygonPadCopperStaysOnItsOutline();
    void slotsComeBackAsSlots();

private:
    QTemporaryDir m_dir;
    QList<FootprintIr> m_footprints;
    QMap<QString, QString> m_imported; // footprint name -> imported .kicad_mod
    bool m_importRan = false;
};

void TestAltiumKicadIntegration::initTestCase()
{
    QLocale::setDefault(QLocale(QLocale::German));
    QVERIFY(m_dir.isValid());
    // Set to look at the written and imported libraries after the run.
    if (qEnvironmentVariableIsSet("CORVANE_KEEP_TEST_OUTPUT")) {
        m_dir.setAutoRemove(false);
        qInfo().noquote() << "Output kept in" << m_dir.path();
    }
    const QStringList answers =
        QDir(Test::fixturePath("easyeda")).entryList({"C*.json"}, QDir::Files, QDir::Name);
    QVERIFY2(answers.size() >= 10, "the components answers of the fixtures are missing");
    for (const QString &answer : answers) {
        QFile file(Test::fixturePath("easyeda/" + answer));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QJsonObject result =
            QJsonDocument::fromJson(file.readAll()).object().value("result").toObject();
        const auto data = EasyedaImporter::importFootprintData(result);
        QVERIFY2(data, qPrintable(answer));
        FootprintIr footprint = buildFootprintIr(*data);
        // One library holds them all: names must be unique without regard to case.
        footprint.name = QFileInfo(answer).completeBaseName() + u'_' + footprint.name;
        m_footprints.append(footprint);
    }
    m_footprints.append(handBuiltFootprint());
    m_footprints.append(outlinePadFootprint());
    m_footprints.append(offCentrePadFootprint());

    ExporterFootprint kicad;
    QVERIFY2(kicad.exportFootprintLibrary(m_footprints, "reference",
                                          m_dir.filePath("reference.pretty"), false, false,
                                          QString(), QString(), false, QString()),
             qPrintable(kicad.diagnostics().join('\n')));
    ExporterAltiumFootprint altium;
    QVERIFY2(altium.exportFootprintLibrary(m_footprints, "all", m_dir.filePath("all.PcbLib"), false,
                                           false, QString(), QString(), false, QString()),
             qPrintable(altium.diagnostics().join('\n')));
}

void TestAltiumKicadIntegration::kicadImportsEveryFootprint()
{
    CORVANE_REQUIRE_KICAD();
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setProcessEnvironment(Test::kicadEnvironment());
    process.start(Test::kicadCli(), {"fp", "upgrade", "--output", m_dir.filePath("imported.pretty"),
                                     m_dir.filePath("all.PcbLib")});
    QVERIFY(process.waitForFinished(280000));
    const QString output = QString::fromLocal8Bit(process.readAll());
    QVERIFY2(process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0,
             qPrintable(output));
    m_importRan = true;

    const QDir imported(m_dir.filePath("imported.pretty"));
    for (const QString &name : imported.entryList({"*.kicad_mod"}, QDir::Files)) {
        QString error;
        const SexprNode footprint = readFootprint(imported.filePath(name), &error);
        QVERIFY2(error.isEmpty(), qPrintable(name + ": " + error));
        m_imported.insert(footprint.text(1), imported.filePath(name));
    }
    QStringList missing;
    for (const FootprintIr &footprint : std::as_const(m_footprints)) {
        if (!m_imported.contains(footprint.name))
            missing << footprint.name;
    }
    QVERIFY2(missing.isEmpty(),
             qPrintable("KiCad did not import: " + missing.join(", ") +
                        "\nit gave: " + m_imported.keys().join(", ") + "\n" + output));
}

void TestAltiumKicadIntegration::footprintsMatchOurKicadOutput_data()
{
    QTest::addColumn<int>("index");
    for (int i = 0; i < m_footprints.size(); ++i)
        QTest::addRow("%s", qPrintable(m_footprints.at(i).name)) << i;
}

void TestAltiumKicadIntegration::footprintsMatchOurKicadOutput()
{
    CORVANE_REQUIRE_KICAD();
    QVERIFY2(m_importRan, "the KiCad import did not run");
    QFETCH(int, index);
    const FootprintIr &ir = m_footprints.at(index);
    QVERIFY2(m_imported.contains(ir.name), "not imported");

    QString error;
    const SexprNode reference =
        readFootprint(QDir(m_dir.filePath("reference.pretty"))
                          .filePath(ExporterFootprint::fileStem(ir) + ".kicad_mod"),
                      &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    const SexprNode imported = readFootprint(m_imported.value(ir.name), &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));

    // Pads, at their absolute places: every target has our KiCad footprint's origin, so no
    // translation is fitted. Every pad of ours is in KiCad's import with the same number (a
    // via, unnumbered in the IR, may carry any: KiCad's Altium import numbers a via after the
    // pad it stands in), at the same place, with the same size, drill, rotation (modulo 180
    // degrees), type and copper side. Pads that share a number are told apart by place, then
    // by type and size. What is left of the import is one custom pad per copper region of the
    // IR (KiCad reads a copper region of a .PcbLib as a custom pad; our KiCad output keeps it
    // a filled shape), and nothing else.
    const QList<Pad> ours = readPads(reference);
    QList<Pad> theirs = readPads(imported);
    for (Pad &pad : theirs)
        pad.number = KicadFootprintElements::padNumber(pad.number);
    QString content;
    const QPointF origin = ExporterFootprint::generateFootprintContent(ir, content);

    QList<bool> used(theirs.size(), false);
    for (const Pad &pad : ours) {
        const QString where =
            QStringLiteral("pad '%1' at %2").arg(pad.number, pointText(pad.centre));
        const bool custom = pad.shape == QLatin1String("custom");
        // A polygon pad is written as the rounded rectangle of its outline's extent in the
        // pad's frame, centred on the outline: where the outline is, not at its anchor.
        const IrPad *source = nullptr;
        if (custom) {
            const auto it = std::find_if(ir.pads.cbegin(), ir.pads.cend(), [&](const IrPad &p) {
                return p.shape == IrPadShape::Polygon && p.polygon.size() >= 3 &&
                       KicadFootprintElements::padNumber(p.number) == pad.number &&
                       near(QPointF(p.x, p.y) - origin, pad.centre);
            });
            QVERIFY2(it != ir.pads.cend(), qPrintable(where + ": no outline"));
            source = &*it;
        }
        // The place and size KiCad's pad should have; a polygon pad's from the IR, exactly.
        const double tolerance = source ? kExact : kTolerance;
        const auto expected = [&](const Pad &other) -> std::pair<QPointF, QSizeF> {
            if (!source)
                return {pad.centre, pad.size};
            const OutlineExtent extent = outlineExtent(source->polygon, other.rotation);
            return {QPointF(source->x, source->y) - origin + extent.centre, extent.size};
        };
        qsizetype found = -1;
        double bestScore = qInf();
        for (qsizetype i = 0; i < theirs.size(); ++i) {
            const Pad &other = theirs.at(i);
            if (used.at(i) || (other.number != pad.number && !pad.number.isEmpty()))
                continue;
            const auto [centre, size] = expected(other);
            if (!near(other.centre, centre, tolerance))
                continue;
            const double score =
                (other.type == pad.type ? 0.0 : 100.0) +
                std::abs(other.size.width() - size.width()) +
                std::abs(other.size.height() - size.height()) +
                std::hypot(other.centre.x() - centre.x(), other.centre.y() - centre.y());
            if (score < bestScore) {
                bestScore = score;
                found = i;
            }
        }
        QVERIFY2(found >= 0, qPrintable(where + ": no counterpart"));
        used[found] = true;
        const Pad &other = theirs.at(found);
        QVERIFY2(other.side == pad.side,
                 qPrintable(where + ": side " + other.side + " vs " + pad.side));
        QVERIFY2(near(other.drill, pad.drill), qPrintable(where + ": drill"));
        QVERIFY2((other.type == QLatin1String("smd")) == (pad.type == QLatin1String("smd")),
                 qPrintable(where + ": type " + other.type + " vs " + pad.type));
        if (pad.shape == QLatin1String("trapezoid"))
            continue; // written as a rounded rectangle of its size: centre only
        const QSizeF size = expected(other).second;
        QVERIFY2(near(other.size.width(), size.width(), tolerance) &&
                     near(other.size.height(), size.height(), tolerance),
                 qPrintable(where + QStringLiteral(": size %1 x %2 vs %3 x %4")
                                        .arg(other.size.width())
                                        .arg(other.size.height())
                                        .arg(size.width())
                                        .arg(size.height())));
        if (custom)
            continue; // the rectangle's frame is the one that fits the outline best
        const double turn = std::fmod(std::abs(other.rotation - pad.rotation), 180.0);
        QVERIFY2(turn < 0.01 || turn > 179.99,
                 qPrintable(
                     where +
                     QStringLiteral(": rotation %1 vs %2").arg(other.rotation).arg(pad.rotation)));
        const auto shapeClass = [](const Pad &p) {
            if (p.shape == QLatin1String("oval") && near(p.size.width(), p.size.height(), 1e-6))
                return QStringLiteral("circle");
            return p.shape;
        };
        QVERIFY2(shapeClass(other) == shapeClass(pad),
                 qPrintable(where + ": shape " + other.shape + " vs " + pad.shape));
    }
    const auto copperRegions = std::count_if(
        ir.solidRegions.cbegin(), ir.solidRegions.cend(), [](const IrSolidRegion &region) {
            return !region.keepOut && region.layer >= IrLayer::TopCopper &&
                   region.layer <= IrLayer::InnerCopper4;
        });
    QStringList left;
    qsizetype regionPads = 0;
    for (qsizetype i = 0; i < theirs.size(); ++i) {
        if (used.at(i))
            continue;
        const Pad &other = theirs.at(i);
        left << QStringLiteral("'%1' %2 at %3")
                    .arg(other.number, other.shape, pointText(other.centre));
        if (other.shape == QLatin1String("custom"))
            ++regionPads;
    }
    QVERIFY2(regionPads == copperRegions && left.size() == regionPads,
             qPrintable(QStringLiteral("%1 copper regions; KiCad has besides our pads: %2")
                            .arg(copperRegions)
                            .arg(left.join(", "))));

    // Lines: every line of ours (our own courtyard aside) is a line of KiCad's import.
    const QList<Segment> theirLines = readLines(imported);
    for (const Segment &line : readLines(reference, {QStringLiteral("F.CrtYd")})) {
        const bool found = std::any_of(theirLines.begin(), theirLines.end(), [&](const Segment &s) {
            const QPointF a = s.start;
            const QPointF b = s.end;
            return (near(a, line.start) && near(b, line.end)) ||
                   (near(a, line.end) && near(b, line.start));
        });
        QVERIFY2(found, qPrintable(QStringLiteral("line %1 - %2 missing")
                                       .arg(pointText(line.start), pointText(line.end))));
    }

    // Texts drawn by the footprint: same content, angle and anchor point. KiCad moves an
    // imported Altium text down by about an eighth of its height (Altium's stroke font sits
    // above its anchor): across its baseline, so that much is allowed across it, whatever
    // the text's angle, and nothing along it.
    const QList<const SexprNode *> theirTexts = imported.lists(QStringLiteral("fp_text"));
    for (const SexprNode *text : reference.lists(QStringLiteral("fp_text"))) {
        if (text->text(1) != QLatin1String("user"))
            continue; // reference and value are KiCad's own
        const SexprNode *at = text->child(QStringLiteral("at"));
        const QPointF anchor(at->number(1), at->number(2));
        const SexprNode *font = text->descendants(QStringLiteral("size")).value(0);
        const double height = font ? font->number(2) : 1.0;
        const bool found =
            std::any_of(theirTexts.begin(), theirTexts.end(), [&](const SexprNode *t) {
                const SexprNode *theirAt = t->child(QStringLiteral("at"));
                const double turn = std::fmod(std::abs(theirAt->number(3) - at->number(3)), 360.0);
                const QPointF theirs = QPointF(theirAt->number(1), theirAt->number(2));
                // The baseline runs along (cos a, -sin a) on the y-down board.
                const double angle =
                    (std::isnan(at->number(3)) ? 0.0 : at->number(3)) * kTwoPi / 360.0;
                const QPointF d = theirs - anchor;
                const double along = d.x() * std::cos(angle) - d.y() * std::sin(angle);
                const double across = d.x() * std::sin(angle) + d.y() * std::cos(angle);
                return t->text(2) == text->text(2) && near(along, 0.0) &&
                       near(across, 0.0, kTolerance + 0.15 * height) &&
                       (turn < 0.01 || turn > 359.99);
            });
        QVERIFY2(
            found,
            qPrintable(
                QStringLiteral("text '%1' at %2 missing").arg(text->text(2), pointText(anchor))));
    }

    // An embedded model lands where the IR puts it (KiCad's model offsets grow upward).
    for (const Model3DIr &model : ir.models) {
        if (!model.hasStepData())
            continue;
        const SexprNode *placed = imported.child(QStringLiteral("model"));
        QVERIFY2(placed, "the embedded model was not imported");
        const SexprNode *offset =
            placed->child(QStringLiteral("offset"))->child(QStringLiteral("xyz"));
        const QPointF onBoard(offset->number(1), -offset->number(2));
        const QPointF expected =
            QPointF(model.offsetX + model.stepOffsetX, model.offsetY + model.stepOffsetY) - origin;
        QVERIFY2(near(onBoard, expected),
                 qPrintable(QStringLiteral("model at %1, expected %2")
                                .arg(pointText(onBoard), pointText(expected))));
    }

    // Arcs and circles, taken from the IR in the frame of our KiCad output (its origin is the
    // writer's own; our file cuts the points, too coarse to fit a small arc's centre on):
    // same centre and radius, and the mid point of the IR's sweep lies on the swept side of
    // KiCad's arc.
    const QList<Curve> theirCurves = readCurves(imported);
    QList<Curve> expected;
    for (const IrCircle &circle : ir.circles) {
        Curve curve;
        curve.centre = QPointF(circle.centerX, circle.centerY) - origin;
        curve.radius = circle.radius;
        expected.append(curve);
    }
    for (const IrArc &arc : ir.arcs) {
        Curve curve;
        curve.centre = QPointF(arc.centerX, arc.centerY) - origin;
        curve.radius = arc.radius;
        curve.full = std::abs(arc.endAngle - arc.startAngle) >= 360.0;
        const double mid = (arc.startAngle + arc.endAngle) / 2 * kTwoPi / 360.0;
        curve.mid = curve.centre + QPointF(std::cos(mid), std::sin(mid)) * arc.radius;
        expected.append(curve);
    }
    QCOMPARE(theirCurves.size(), expected.size());
    for (const Curve &curve : std::as_const(expected)) {
        const bool found = std::any_of(theirCurves.begin(), theirCurves.end(), [&](const Curve &c) {
            if (!near(c.centre, curve.centre) || !near(c.radius, curve.radius))
                return false;
            if (curve.full)
                return c.full;
            return !c.full && onSweptSide(c, curve.mid);
        });
        QVERIFY2(found, qPrintable(QStringLiteral("%1 at %2 radius %3 (mid %4) missing")
                                       .arg(curve.full ? "circle" : "arc", pointText(curve.centre))
                                       .arg(curve.radius)
                                       .arg(pointText(curve.mid))));
    }
}

// The footprint's origin is our KiCad footprint's: every uniquely numbered pad (polygon pads
// aside) lies where KiCad has it, with no shift between the two (a placement file made in
// either tool agrees).
void TestAltiumKicadIntegration::originsAreOurKicads()
{
    CORVANE_REQUIRE_KICAD();
    QVERIFY2(m_importRan, "the KiCad import did not run");
    QStringList moved;
    int compared = 0;
    for (const FootprintIr &ir : std::as_const(m_footprints)) {
        QString error;
        const SexprNode reference =
            readFootprint(QDir(m_dir.filePath("reference.pretty"))
                              .filePath(ExporterFootprint::fileStem(ir) + ".kicad_mod"),
                          &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        const SexprNode imported = readFootprint(m_imported.value(ir.name), &error);
        QVERIFY2(error.isEmpty(), qPrintable(ir.name + ": " + error));
        const QList<Pad> ours = readPads(reference);
        QList<Pad> theirs = readPads(imported);
        QMap<QString, int> counts;
        for (Pad &pad : theirs) {
            pad.number = KicadFootprintElements::padNumber(pad.number);
            ++counts[pad.number];
        }
        for (const Pad &pad : ours) {
            // A polygon pad sits on its outline rather than on its anchor (compared above).
            if (pad.number.isEmpty() || counts.value(pad.number) != 1 ||
                pad.shape == QLatin1String("custom"))
                continue;
            const auto match = std::find_if(theirs.cbegin(), theirs.cend(),
                                            [&](const Pad &p) { return p.number == pad.number; });
            ++compared;
            if (!near(match->centre, pad.centre))
                moved << QStringLiteral("%1 pad %2: Altium %3, KiCad %4")
                             .arg(ir.name, pad.number, pointText(match->centre),
                                  pointText(pad.centre));
        }
    }
    QVERIFY(compared > 0);
    QVERIFY2(moved.isEmpty(), qPrintable(moved.join('\n')));
}

void TestAltiumKicadIntegration::polygonPadCopperStaysOnItsOutline_data()
{
    QTest::addColumn<int>("row");
    const QList<OffCentrePad> cases = offCentrePads();
    for (int i = 0; i < cases.size(); ++i)
        QTest::addRow("%s", cases.at(i).name) << i;
}

// A polygon pad, as KiCad reads it from the .PcbLib, keeps its number and covers the extent
// of its outline on the board and nothing beyond it, wherever the outline lies relative to
// the pad's anchor: no copper grows where EasyEDA has none.
void TestAltiumKicadIntegration::polygonPadCopperStaysOnItsOutline()
{
    CORVANE_REQUIRE_KICAD();
    QVERIFY2(m_importRan, "the KiCad import did not run");
    QFETCH(int, row);
    const FootprintIr ir = offCentrePadFootprint();
    QVERIFY2(m_imported.contains(ir.name), "not imported");
    QString error;
    const SexprNode imported = readFootprint(m_imported.value(ir.name), &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QString content;
    const QPointF origin = ExporterFootprint::generateFootprintContent(ir, content);
    const IrPad &source = ir.pads.at(row);
    const QList<Pad> pads = readPads(imported);
    const auto pad = std::find_if(pads.cbegin(), pads.cend(),
                                  [&](const Pad &p) { return p.number == source.number; });
    QVERIFY2(pad != pads.cend(), "the pad's number is lost");

    QList<QPointF> outline;
    for (const QPointF &p : source.polygon)
        outline.append(p + QPointF(source.x, source.y) - origin);
    const QRectF drawn = boundsOf(outline);
    const QRectF copper = boundsOf(padCorners(*pad));
    const auto text = [](const QRectF &r) {
        return QStringLiteral("x %1..%2, y %3..%4")
            .arg(r.left(), 0, 'f', 4)
            .arg(r.right(), 0, 'f', 4)
            .arg(r.top(), 0, 'f', 4)
            .arg(r.bottom(), 0, 'f', 4);
    };
    QVERIFY2(near(copper.topLeft(), drawn.topLeft(), kExact) &&
                 near(copper.bottomRight(), drawn.bottomRight(), kExact),
             qPrintable(QStringLiteral("copper %1 (%2 x %3 mm), outline %4")
                            .arg(text(copper))
                            .arg(pad->size.width())
                            .arg(pad->size.height())
                            .arg(text(drawn))));
}

// Every slot along its pad comes back from KiCad's Altium reader as a slot along the
// answer's hole points, as long and as wide as the answer's: on the real slotted parts, on
// copies with slots along y in round and wide pads, along a pad at 54 degrees and in a round
// pad at 108, and on the real parts with their pads turned with their slots (pins at 0 to
// 270 and at 30, 36, 72, 108, 144, 200 and 317 degrees). KiCad's reader takes a hole as a slot
// only when its rotation on the pad is an exact multiple of 90; hole points stored to four
// decimals put a slot along its pad some ten-thousandths of a degree off.
void TestAltiumKicadIntegration::slotsComeBackAsSlots()
{
    CORVANE_REQUIRE_KICAD();
    const QString folder = m_dir.filePath("slots");
    QVERIFY(QDir().mkpath(folder));
    QList<Test::FixturePart> parts;
    for (const char *id : {"C2961147", "C309274", "C165948"})
        parts << Test::loadFixturePart(QString::fromLatin1(id));
    parts << Test::slottedPadCopies(folder);
    for (const Test::FixturePart &part : Test::turnedSlotCopies(folder)) {
        if (!part.id.endsWith(QLatin1String("-across")))
            parts << part; // a slot across an oval pad has no KiCad drill to come back as
    }
    QCOMPARE(parts.size(), 3 + 4 + 3);
    QList<FootprintIr> footprints;
    for (const Test::FixturePart &part : std::as_const(parts)) {
        QVERIFY2(!part.id.isEmpty(), "a slotted answer is missing");
        FootprintIr footprint = part.footprint;
        footprint.name = part.id + u'_' + footprint.name;
        footprints << footprint;
    }
    ExporterAltiumFootprint altium;
    const QString library = QDir(folder).filePath("slots.PcbLib");
    QVERIFY2(altium.exportFootprintLibrary(footprints, "slots", library, false, false, QString(),
                                           QString(), false, QString()),
             qPrintable(altium.diagnostics().join('\n')));
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setProcessEnvironment(Test::kicadEnvironment());
    process.start(Test::kicadCli(),
                  {"fp", "upgrade", "--output", QDir(folder).filePath("slots.pretty"), library});
    QVERIFY(process.waitForFinished(280000));
    QVERIFY2(process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0,
             qPrintable(QString::fromLocal8Bit(process.readAll())));
    QHash<QString, SexprNode> imported;
    const QDir pretty(QDir(folder).filePath("slots.pretty"));
    for (const QString &name : pretty.entryList({"*.kicad_mod"}, QDir::Files)) {
        QString error;
        const SexprNode footprint = readFootprint(pretty.filePath(name), &error);
        QVERIFY2(error.isEmpty(), qPrintable(name + ": " + error));
        imported.insert(footprint.text(1), footprint);
    }

    int slotCount = 0;
    QStringList wrong;
    for (const FootprintIr &footprint : std::as_const(footprints)) {
        QVERIFY2(imported.contains(footprint.name), qPrintable(footprint.name));
        const QList<const SexprNode *> pads = imported.value(footprint.name).lists("pad");
        QString content;
        const QPointF origin = ExporterFootprint::generateFootprintContent(footprint, content);
        for (const IrPad &pad : footprint.pads) {
            if (!(pad.holeLength > pad.holeDiameter))
                continue;
            ++slotCount;
            const QString where = footprint.name + " pad " + pad.number;
            const auto it = std::find_if(pads.cbegin(), pads.cend(), [&](const SexprNode *node) {
                const SexprNode *at = node->child(QStringLiteral("at"));
                return node->text(1) == pad.number &&
                       near(QPointF(at->number(1), at->number(2)), QPointF(pad.x, pad.y) - origin);
            });
            QVERIFY2(it != pads.cend(), qPrintable(where + ": not imported"));
            const SexprNode *at = (*it)->child(QStringLiteral("at"));
            const SexprNode *drill = (*it)->child(QStringLiteral("drill"));
            if (!drill || drill->text(1) != QLatin1String("oval")) {
                wrong << where + ": a round hole";
                continue;
            }
            const double x = drill->number(2);
            const double y = drill->number(3);
            const double angle = std::isnan(at->number(3)) ? 0.0 : at->number(3);
            const QPointF along = pad.holePoints.value(1) - pad.holePoints.value(0);
            const double answer = qRadiansToDegrees(std::atan2(-along.y(), along.x()));
            double off = std::fmod(std::abs(angle + (y > x ? 90.0 : 0.0) - answer), 180.0);
            off = std::min(off, 180.0 - off);
            if (off > 0.01 || !near(std::max(x, y), pad.holeLength, kExact) ||
                !near(std::min(x, y), pad.holeDiameter, kExact))
                wrong << QStringLiteral("%1: KiCad's slot %2 x %3 at %4°, the answer's at %5°")
                             .arg(where)
                             .arg(std::max(x, y))
                             .arg(std::min(x, y))
                             .arg(angle + (y > x ? 90.0 : 0.0))
                             .arg(answer);
        }
    }
    // 13 real slots, 12 in the copies of pad 2, 3 + 3 + 6 in the turned copies.
    QCOMPARE(slotCount, 13 + 12 + 12);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join('\n')));
}

CORVANE_TEST_GUILESS_MAIN(TestAltiumKicadIntegration)
#include "tst_AltiumKicadIntegration.moc"
