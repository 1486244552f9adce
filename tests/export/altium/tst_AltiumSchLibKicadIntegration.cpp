#include "export/altium/ExporterAltiumSymbol.h"
#include "export/core/SymbolIrBuilder.h"
#include "export/kicad/ExporterSymbol.h"
#include "import/EasyedaImporter.h"
#include "support/ExportTestSupport.h"
#include "support/SexprReader.h"
#include "support/TestFiles.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

using namespace Corvane;
using Corvane::Test::SexprNode;

// Every saved components answer below tests/fixtures/easyeda goes into one .SchLib; KiCad 9
// imports it (kicad-cli sym upgrade) and every symbol it gives back is compared, unit by
// unit, with our own KiCad output of the same symbol IR: pins (number, name, connection
// point, direction, length), rectangles, polyline vertices and the side arcs bulge to. Both
// formats put y upward, so a mirrored or shifted symbol cannot pass. The import exits 0 even
// when it drops everything, so the content is what is checked.

namespace {

// Pins come back exactly; our KiCad symbol prints each pin and each anchor of the origin fit
// to 0.01 mm.
constexpr double kPinTolerance = 0.0101;
constexpr double kDrawingTolerance = 0.02; // graphics keep their fractions

bool near(QPointF a, QPointF b, double tolerance)
{
    return std::abs(a.x() - b.x()) <= tolerance && std::abs(a.y() - b.y()) <= tolerance;
}

QString pointText(QPointF p)
{
    return QStringLiteral("(%1, %2)").arg(p.x(), 0, 'f', 4).arg(p.y(), 0, 'f', 4);
}

QPointF xy(const SexprNode *node)
{
    return node ? QPointF(node->number(1), node->number(2)) : QPointF(qQNaN(), qQNaN());
}

struct Pin
{
    int unit = 0;
    QString number;
    QString name;
    QPointF at;
    int angle = 0;
    double length = 0.0;
    bool hidden = false;
};

struct Arc
{
    int unit = 0;
    QPointF start, mid, end;
};

// What one symbol draws, unit by unit (unit 0: every unit).
struct Drawing
{
    QList<Pin> pins;
    QList<QPair<int, QRectF>> rectangles;
    QList<double> rectangleWidths;
    QList<QPair<int, QList<QPointF>>> polylines;
    QList<Arc> arcs;
    QList<QPointF> anchors; // rectangle corners and polyline vertices: the fit's points
};

Drawing readDrawing(const SexprNode &symbol)
{
    Drawing d;
    static const QRegularExpression unitName(QStringLiteral("_(\\d+)_(\\d+)$"));
    // A single-unit symbol of ours draws in the symbol itself; KiCad's import uses units.
    QList<const SexprNode *> units{&symbol};
    units += symbol.lists(QStringLiteral("symbol"));
    for (const SexprNode *unitNode : std::as_const(units)) {
        const auto match = unitName.match(unitNode->text(1));
        const int unit = match.hasMatch() && unitNode != &symbol ? match.captured(1).toInt() : 0;
        for (const SexprNode *node : unitNode->lists(QStringLiteral("pin"))) {
            Pin pin;
            pin.unit = unit;
            const SexprNode *at = node->child(QStringLiteral("at"));
            pin.at = xy(at);
            pin.angle = at ? qRound(at->number(3)) : -1;
            const SexprNode *length = node->child(QStringLiteral("length"));
            pin.length = length ? length->number(1) : qQNaN();
            const SexprNode *name = node->child(QStringLiteral("name"));
            pin.name = name ? name->text(1) : QString();
            const SexprNode *number = node->child(QStringLiteral("number"));
            pin.number = number ? number->text(1) : QString();
            const SexprNode *hide = node->child(QStringLiteral("hide"));
            pin.hidden = node->hasAtom(QStringLiteral("hide")) ||
                         (hide && hide->text(1) == QLatin1String("yes"));
            d.pins.append(pin);
        }
        for (const SexprNode *node : unitNode->lists(QStringLiteral("rectangle"))) {
            const QPointF a = xy(node->child(QStringLiteral("start")));
            const QPointF b = xy(node->child(QStringLiteral("end")));
            d.rectangles.append({unit, QRectF(a, b).normalized()});
            const SexprNode *stroke = node->child(QStringLiteral("stroke"));
            const SexprNode *width = stroke ? stroke->child(QStringLiteral("width")) : nullptr;
            d.rectangleWidths.append(width ? width->number(1) : qQNaN());
            d.anchors << a << b;
        }
        for (const SexprNode *node : unitNode->lists(QStringLiteral("polyline"))) {
            QList<QPointF> points;
            if (const SexprNode *pts = node->child(QStringLiteral("pts"))) {
                for (const SexprNode *p : pts->lists(QStringLiteral("xy")))
                    points.append(xy(p));
            }
            d.polylines.append({unit, points});
            d.anchors << points;
        }
        for (const SexprNode *node : unitNode->lists(QStringLiteral("arc"))) {
            d.arcs.append({unit, xy(node->child(QStringLiteral("start"))),
                           xy(node->child(QStringLiteral("mid"))),
                           xy(node->child(QStringLiteral("end")))});
        }
    }
    return d;
}

QPointF centre(const QList<QPointF> &points)
{
    double minX = qInf(), minY = qInf(), maxX = -qInf(), maxY = -qInf();
    for (const QPointF &p : points) {
        minX = std::min(minX, p.x());
        maxX = std::max(maxX, p.x());
        minY = std::min(minY, p.y());
        maxY = std::max(maxY, p.y());
    }
    return QPointF((minX + maxX) / 2.0, (minY + maxY) / 2.0);
}

// Whether `point` lies on the arc from `a.start` through `a.mid` to `a.end`: on its circle
// and on the side of the chord that the arc bulges to. A writer may choose any point of the
// arc as its mid point, so mid points are not compared.
bool onArc(const Arc &a, QPointF point, double tolerance)
{
    const double x0 = a.start.x(), y0 = a.start.y(), x1 = a.mid.x(), y1 = a.mid.y();
    const double x2 = a.end.x(), y2 = a.end.y();
    const double d = 2.0 * ((y2 - y0) * x1 + (y1 - y2) * x0 + (y0 - y1) * x2);
    if (std::abs(d) < 1e-12)
        return false;
    const double s0 = x0 * x0 + y0 * y0, s1 = x1 * x1 + y1 * y1, s2 = x2 * x2 + y2 * y2;
    const QPointF centre((s1 * (y2 - y0) + s0 * (y1 - y2) + s2 * (y0 - y1)) / d,
                         (s1 * (x0 - x2) + s0 * (x2 - x1) + s2 * (x1 - x0)) / d);
    const double radius = std::hypot(x0 - centre.x(), y0 - centre.y());
    const double distance = std::hypot(point.x() - centre.x(), point.y() - centre.y());
    const auto side = [&a](QPointF p) {
        const QPointF chord = a.end - a.start;
        const QPointF v = p - a.start;
        return chord.x() * v.y() - chord.y() * v.x();
    };
    return std::abs(distance - radius) <= tolerance && side(a.mid) * side(point) > 0.0;
}

bool sameUnit(int ours, int theirs)
{
    return ours == theirs || ours == 0 || theirs == 0;
}

// KiCad's import turns what a symbol name may not hold into '_' ("(LF)" gives "_LF_") and
// names a symbol after its storage in the library, whose name holds 31 characters at most.
QString comparableName(QString name)
{
    static const QRegularExpression other(QStringLiteral("[^A-Za-z0-9]"));
    return name.replace(other, QStringLiteral("_")).left(31);
}

// The symbols of a .kicad_sym by comparable name.
QMap<QString, SexprNode> readSymbols(const QString &path, QString *error)
{
    QMap<QString, SexprNode> symbols;
    const SexprNode library =
        Test::parseSexprDocument(QString::fromUtf8(Test::readFile(path)), error);
    for (const SexprNode *symbol : library.lists(QStringLiteral("symbol")))
        symbols.insert(comparableName(symbol->text(1)), *symbol);
    return symbols;
}

// Arcs of every sweep and direction, each given by three points (mm, y up, as the IR has
// them), side by side in one symbol: the arc of row i is centred at (kArcSpacing * i, 0).
struct ArcCase
{
    const char *name;
    QPointF start, mid, end;
};

constexpr double kArcSpacing = 5.0;
constexpr double kArcRadius = 1.5;

QList<ArcCase> arcCases()
{
    const auto onCircle = [](int row, double degrees) {
        const double a = degrees * 3.14159265358979323846 / 180.0;
        return QPointF(kArcSpacing * row + kArcRadius * std::cos(a), kArcRadius * std::sin(a));
    };
    struct Sweep
    {
        const char *name;
        double from, sweep; // degrees, counter-clockwise when positive
    };
    constexpr Sweep sweeps[] = {
        {"quarter, counter-clockwise", 0.0, 90.0},
        {"quarter, clockwise", 90.0, -90.0},
        {"quarter below the centre", 200.0, 90.0},
        {"quarter below, clockwise", 290.0, -90.0},
        {"half, counter-clockwise", 90.0, 180.0},
        {"half, clockwise", 90.0, -180.0},
        {"three quarters, counter-clockwise", 45.0, 270.0},
        {"three quarters, clockwise", 45.0, -270.0},
        {"crossing 0, counter-clockwise", 300.0, 120.0},
        {"crossing 0, clockwise", 30.0, -90.0},
        {"crossing 180, clockwise", 200.0, -60.0},
    };
    QList<ArcCase> cases;
    int row = 0;
    for (const Sweep &sweep : sweeps) {
        cases.append({sweep.name, onCircle(row, sweep.from),
                      onCircle(row, sweep.from + sweep.sweep / 2.0),
                      onCircle(row, sweep.from + sweep.sweep)});
        ++row;
    }
    // A real connector symbol's arc (its three points moved into this row).
    const QPointF at(kArcSpacing * row + 11.752, 2.821);
    cases.append({"connector arc", QPointF(-12.65, -2.42) + at, QPointF(-12.54, -3.41) + at,
                  QPointF(-11.85, -3.80) + at});
    return cases;
}

// The symbol that carries the arcs, with a frame around them to fit the origins on.
SymbolIr arcSymbol()
{
    SymbolIr symbol;
    symbol.name = QStringLiteral("ARCS");
    const QList<ArcCase> cases = arcCases();
    for (const ArcCase &c : cases) {
        IrSymbolArc arc;
        arc.startX = c.start.x();
        arc.startY = c.start.y();
        arc.midX = c.mid.x();
        arc.midY = c.mid.y();
        arc.endX = c.end.x();
        arc.endY = c.end.y();
        arc.strokeWidth = 0.254;
        symbol.arcs.append(arc);
    }
    IrSymbolRectangle frame;
    frame.x0 = -2.5;
    frame.y0 = -2.5;
    frame.x1 = kArcSpacing * double(cases.size() - 1) + 2.5;
    frame.y1 = 2.5;
    frame.strokeWidth = 0.254;
    symbol.rectangles.append(frame);
    return symbol;
}

// Pins drawn between the 10-mil grid points (mm, y up: the connection point, the direction
// and the length), around a frame on the grid that fits the two origins on each other.
struct OffGridPin
{
    const char *name;
    QPointF at;
    IrPinDirection direction;
    double length;
};

QList<OffGridPin> offGridPins()
{
    using D = IrPinDirection;
    return {
        {"right, 0.1 mm above and beyond the grid", {12.8, 5.18}, D::Right, 2.54},
        {"right, 0.05 mm short, length off the grid", {12.65, 2.49}, D::Right, 2.6},
        {"right, on the grid, length off the grid", {12.7, -5.08}, D::Right, 2.0},
        {"left, half a grid step off", {-12.573, 2.667}, D::Left, 2.54},
        {"left, 0.001 mm off, below the centre", {-12.701, -2.539}, D::Left, 3.0},
        {"left, 0.2539 mm off", {-12.9539, -7.8739}, D::Left, 1.111},
        {"up, off the grid both ways", {1.234, 12.345}, D::Up, 2.345},
        {"up, left of the centre", {-3.3, 12.9}, D::Up, 2.54},
        {"down, 0.001 mm off the grid", {2.001, -12.7}, D::Down, 1.281},
        {"down, left of and below the grid", {-5.0, -13.0}, D::Down, 3.0},
        {"down, a grid step and a hair", {7.6201, -10.1599}, D::Down, 0.2541},
    };
}

// The symbol that carries the off-grid pins.
SymbolIr offGridSymbol()
{
    SymbolIr symbol;
    symbol.name = QStringLiteral("OFFGRID_PINS");
    const QList<OffGridPin> pins = offGridPins();
    for (qsizetype i = 0; i < pins.size(); ++i) {
        IrPin pin;
        pin.designator = QString::number(i + 1);
        pin.name = QStringLiteral("P%1").arg(i + 1);
        pin.x = pins.at(i).at.x();
        pin.y = pins.at(i).at.y();
        pin.direction = pins.at(i).direction;
        pin.length = pins.at(i).length;
        symbol.pins.append(pin);
    }
    IrSymbolRectangle frame;
    frame.x0 = -7.62;
    frame.y0 = -7.62;
    frame.x1 = 7.62;
    frame.y1 = 7.62;
    frame.strokeWidth = 0.254;
    symbol.rectangles.append(frame);
    // Drawn in the middle of the pins: a pin's place among the pins differs from its place
    // among all records.
    for (int i = 0; i < pins.size(); ++i) {
        if (i == pins.size() / 2)
            symbol.graphicOrder.append({QStringLiteral("R"), 0, 0});
        symbol.graphicOrder.append({QStringLiteral("P"), i, 0});
    }
    return symbol;
}

} // namespace

class TestAltiumSchLibKicadIntegration : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void kicadImportsEverySymbol();
    void symbolsMatchOurKicadOutput_data();
    void symbolsMatchOurKicadOutput();
    void arcsComeBackFromKicad_data();
    void arcsComeBackFromKicad();
    void offGridPinsComeBackExact_data();
    void offGridPinsComeBackExact();
    void pinsLieOnTheGrid_data();
    void pinsLieOnTheGrid();

private:
    QTemporaryDir m_dir;
    QList<SymbolIr> m_symbols;
    QMap<QString, SexprNode> m_reference;
    QMap<QString, SexprNode> m_imported;
    bool m_importRan = false;
};

void TestAltiumSchLibKicadIntegration::initTestCase()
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
        const QJsonObject result = Test::readAnswerResult(Test::fixturePath("easyeda/" + answer));
        const auto data = EasyedaImporter::importSymbolData(result);
        QVERIFY2(data, qPrintable(answer));
        SymbolIr symbol = buildSymbolIr(*data);
        // One library holds them all: names must be unique without regard to case.
        symbol.name = QFileInfo(answer).completeBaseName() + u'_' + symbol.name;
        m_symbols.append(symbol);
    }
    m_symbols.append(arcSymbol());
    m_symbols.append(offGridSymbol());

    ExporterSymbol kicad;
    const QString reference = m_dir.filePath("reference.kicad_sym");
    QVERIFY2(kicad.exportSymbolLibrary(m_symbols, "reference", reference, false, false, QString()),
             qPrintable(kicad.diagnostics().join('\n')));
    QString error;
    m_reference = readSymbols(reference, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    ExporterAltiumSymbol altium;
    QVERIFY2(altium.exportSymbolLibrary(m_symbols, "all", m_dir.filePath("all.SchLib"), false,
                                        false, QString()),
             qPrintable(altium.diagnostics().join('\n')));
}

void TestAltiumSchLibKicadIntegration::kicadImportsEverySymbol()
{
    CORVANE_REQUIRE_KICAD();
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setProcessEnvironment(Test::kicadEnvironment());
    process.start(Test::kicadCli(), {"sym", "upgrade", "-o", m_dir.filePath("imported.kicad_sym"),
                                     m_dir.filePath("all.SchLib")});
    QVERIFY(process.waitForFinished(280000));
    const QString output = QString::fromLocal8Bit(process.readAll());
    QVERIFY2(process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0,
             qPrintable(output));
    QString error;
    m_imported = readSymbols(m_dir.filePath("imported.kicad_sym"), &error);
    QVERIFY2(error.isEmpty(), qPrintable(error + "\n" + output));
    m_importRan = true;
    QStringList missing;
    for (const SymbolIr &symbol : std::as_const(m_symbols)) {
        if (!m_imported.contains(comparableName(symbol.name)))
            missing << symbol.name;
    }
    QVERIFY2(missing.isEmpty(), qPrintable("KiCad did not import: " + missing.join(", ") +
                                           "\nit gave: " + m_imported.keys().join(", ")));
}

void TestAltiumSchLibKicadIntegration::symbolsMatchOurKicadOutput_data()
{
    QTest::addColumn<int>("index");
    for (int i = 0; i < m_symbols.size(); ++i)
        QTest::addRow("%s", qPrintable(m_symbols.at(i).name)) << i;
}

void TestAltiumSchLibKicadIntegration::symbolsMatchOurKicadOutput()
{
    CORVANE_REQUIRE_KICAD();
    QVERIFY2(m_importRan, "the KiCad import did not run");
    QFETCH(int, index);
    const SymbolIr &ir = m_symbols.at(index);
    const QString name = comparableName(ir.name);
    QVERIFY2(m_imported.contains(name), "not imported");
    QVERIFY2(m_reference.contains(name), "not in our KiCad library");
    const Drawing ours = readDrawing(m_reference.value(name));
    const Drawing theirs = readDrawing(m_imported.value(name));

    // Pins: same count, and an empty import is the fault this test exists for.
    QCOMPARE(theirs.pins.size(), ours.pins.size());
    QVERIFY2(!ours.pins.isEmpty() || !ours.anchors.isEmpty(), "nothing to compare");

    // The one translation between the two origins, fitted on the drawing.
    QPointF shift;
    if (!ours.anchors.isEmpty() && !theirs.anchors.isEmpty()) {
        shift = centre(ours.anchors) - centre(theirs.anchors);
    } else {
        QList<QPointF> a, b;
        for (const Pin &p : ours.pins)
            a << p.at;
        for (const Pin &p : theirs.pins)
            b << p.at;
        shift = centre(a) - centre(b);
    }

    QList<bool> used(theirs.pins.size(), false);
    for (const Pin &pin : ours.pins) {
        qsizetype found = -1;
        for (qsizetype i = 0; i < theirs.pins.size() && found < 0; ++i) {
            const Pin &other = theirs.pins.at(i);
            if (!used.at(i) && other.number == pin.number && sameUnit(pin.unit, other.unit) &&
                near(other.at + shift, pin.at, kPinTolerance))
                found = i;
        }
        QVERIFY2(found >= 0, qPrintable(QStringLiteral("pin '%1' (unit %2) at %3 has no "
                                                       "counterpart")
                                            .arg(pin.number)
                                            .arg(pin.unit)
                                            .arg(pointText(pin.at - shift))));
        used[found] = true;
        const Pin &other = theirs.pins.at(found);
        const QString where = QStringLiteral("pin '%1' at %2").arg(pin.number, pointText(pin.at));
        QVERIFY2(other.name == pin.name, qPrintable(where + ": name " + other.name));
        QVERIFY2(other.hidden == pin.hidden, qPrintable(where + ": hidden"));
        QVERIFY2(
            other.angle == pin.angle,
            qPrintable(where + QStringLiteral(": angle %1 vs %2").arg(other.angle).arg(pin.angle)));
        QVERIFY2(std::abs(other.length - pin.length) <= kPinTolerance,
                 qPrintable(where +
                            QStringLiteral(": length %1 vs %2").arg(other.length).arg(pin.length)));
    }

    QCOMPARE(theirs.rectangles.size(), ours.rectangles.size());
    for (const auto &[unit, rect] : ours.rectangles) {
        const bool found =
            std::any_of(theirs.rectangles.begin(), theirs.rectangles.end(), [&](const auto &other) {
                return sameUnit(unit, other.first) &&
                       near(other.second.topLeft() + shift, rect.topLeft(), kDrawingTolerance) &&
                       near(other.second.bottomRight() + shift, rect.bottomRight(),
                            kDrawingTolerance);
            });
        QVERIFY2(found, qPrintable("rectangle " + pointText(rect.topLeft()) + " " +
                                   pointText(rect.bottomRight()) + " has no counterpart"));
    }

    // Line widths: Altium has four. A 10-mil body outline is Altium's "small" line, which
    // KiCad reads as its default width (0); it must not come back as a thick one.
    for (qsizetype i = 0; i < theirs.rectangleWidths.size() && i < ours.rectangleWidths.size();
         ++i) {
        const double wanted = ours.rectangleWidths.at(i);
        if (wanted >= 0.2 && wanted <= 0.3) {
            QVERIFY2(theirs.rectangleWidths.at(i) <= wanted + kDrawingTolerance,
                     qPrintable(QStringLiteral("rectangle width %1 vs %2")
                                    .arg(theirs.rectangleWidths.at(i))
                                    .arg(wanted)));
        }
    }

    // Every vertex KiCad imported lies on a vertex of ours (our paths may be flattened more
    // finely than the import's pieces, so the other way round is not required).
    QList<QPointF> ourVertices;
    for (const auto &polyline : ours.polylines)
        ourVertices << polyline.second;
    for (const auto &polyline : theirs.polylines) {
        for (const QPointF &v : polyline.second) {
            const bool found = std::any_of(ourVertices.begin(), ourVertices.end(), [&](QPointF p) {
                return near(v + shift, p, kDrawingTolerance);
            });
            QVERIFY2(found, qPrintable("vertex " + pointText(v + shift) + " has no counterpart"));
        }
    }

    // Arcs: same end points, and the imported arc passes through our arc's mid point.
    for (const Arc &arc : ours.arcs) {
        const bool found = std::any_of(theirs.arcs.begin(), theirs.arcs.end(), [&](Arc other) {
            other.start += shift;
            other.mid += shift;
            other.end += shift;
            const bool ends = (near(other.start, arc.start, kDrawingTolerance) &&
                               near(other.end, arc.end, kDrawingTolerance)) ||
                              (near(other.start, arc.end, kDrawingTolerance) &&
                               near(other.end, arc.start, kDrawingTolerance));
            return sameUnit(arc.unit, other.unit) && ends &&
                   onArc(other, arc.mid, 2 * kDrawingTolerance);
        });
        QVERIFY2(found, qPrintable("arc " + pointText(arc.start) + " " + pointText(arc.mid) + " " +
                                   pointText(arc.end) + " has no counterpart"));
    }
}

void TestAltiumSchLibKicadIntegration::arcsComeBackFromKicad_data()
{
    QTest::addColumn<int>("row");
    const QList<ArcCase> cases = arcCases();
    for (int i = 0; i < cases.size(); ++i)
        QTest::addRow("%s", cases.at(i).name) << i;
}

// Each arc, as KiCad reads it from the .SchLib, runs between the same ends through the same
// mid point as the IR's (brought into KiCad's frame by the frame rectangle).
void TestAltiumSchLibKicadIntegration::arcsComeBackFromKicad()
{
    CORVANE_REQUIRE_KICAD();
    QVERIFY2(m_importRan, "the KiCad import did not run");
    QFETCH(int, row);
    const ArcCase c = arcCases().at(row);
    const QString name = comparableName(arcSymbol().name);
    QVERIFY2(m_imported.contains(name), "not imported");
    const Drawing theirs = readDrawing(m_imported.value(name));
    QCOMPARE(theirs.rectangles.size(), 1);
    const QRectF frame =
        QRectF(QPointF(arcSymbol().rectangles.first().x0, arcSymbol().rectangles.first().y0),
               QPointF(arcSymbol().rectangles.first().x1, arcSymbol().rectangles.first().y1))
            .normalized();
    const QPointF shift = frame.center() - theirs.rectangles.first().second.center();
    const bool found = std::any_of(theirs.arcs.begin(), theirs.arcs.end(), [&](Arc a) {
        a.start += shift;
        a.mid += shift;
        a.end += shift;
        const bool ends =
            (near(a.start, c.start, kDrawingTolerance) && near(a.end, c.end, kDrawingTolerance)) ||
            (near(a.start, c.end, kDrawingTolerance) && near(a.end, c.start, kDrawingTolerance));
        return ends && onArc(a, c.mid, 2 * kDrawingTolerance);
    });
    QString seen;
    for (const Arc &a : theirs.arcs)
        seen += QLatin1Char('\n') + pointText(a.start + shift) + u' ' + pointText(a.mid + shift) +
                u' ' + pointText(a.end + shift);
    QVERIFY2(found, qPrintable("arc " + pointText(c.start) + " " + pointText(c.mid) + " " +
                               pointText(c.end) + " has no counterpart; KiCad read:" + seen));
}

void TestAltiumSchLibKicadIntegration::offGridPinsComeBackExact_data()
{
    QTest::addColumn<int>("row");
    const QList<OffGridPin> pins = offGridPins();
    for (int i = 0; i < pins.size(); ++i)
        QTest::addRow("%s", pins.at(i).name) << i;
}

// Each pin, as KiCad reads it from the .SchLib, has the connection point and the length it
// was drawn with to 0.001 mm (KiCad's frame brought onto the drawing's by the frame
// rectangle), and so lies where our KiCad symbol puts it, which prints 0.01 mm.
void TestAltiumSchLibKicadIntegration::offGridPinsComeBackExact()
{
    CORVANE_REQUIRE_KICAD();
    QVERIFY2(m_importRan, "the KiCad import did not run");
    QFETCH(int, row);
    const SymbolIr symbol = offGridSymbol();
    const QString name = comparableName(symbol.name);
    QVERIFY2(m_imported.contains(name), "not imported");
    const Drawing ours = readDrawing(m_reference.value(name));
    const Drawing theirs = readDrawing(m_imported.value(name));
    QCOMPARE(ours.rectangles.size(), 1);
    QCOMPARE(theirs.rectangles.size(), 1);
    const IrSymbolRectangle &f = symbol.rectangles.first();
    const QPointF frame = QRectF(QPointF(f.x0, f.y0), QPointF(f.x1, f.y1)).normalized().center();
    const QString number = QString::number(row + 1);
    const auto byNumber = [&number](const Drawing &d) {
        const auto it = std::find_if(d.pins.begin(), d.pins.end(),
                                     [&number](const Pin &p) { return p.number == number; });
        return it == d.pins.end() ? Pin{} : *it;
    };
    const Pin pin = byNumber(ours);
    const Pin other = byNumber(theirs);
    QCOMPARE(pin.number, number);
    QVERIFY2(other.number == number, "not imported");

    const OffGridPin drawn = offGridPins().at(row);
    constexpr double kExact = 0.001;
    const QPointF at = other.at - theirs.rectangles.first().second.center() + frame;
    QVERIFY2(near(at, drawn.at, kExact),
             qPrintable(
                 QStringLiteral("KiCad reads %1 for %2").arg(pointText(at), pointText(drawn.at))));
    QVERIFY2(std::abs(other.length - drawn.length) <= kExact,
             qPrintable(QStringLiteral("length %1 vs %2").arg(other.length).arg(drawn.length)));
    QCOMPARE(other.angle, pin.angle);
    // Our KiCad symbol: the pin and the frame each printed to 0.01 mm.
    const QPointF ourAt = pin.at - ours.rectangles.first().second.center() + frame;
    QVERIFY2(near(ourAt, at, 0.0101),
             qPrintable(QStringLiteral("our KiCad symbol has %1").arg(pointText(ourAt))));
    QVERIFY2(std::abs(other.length - pin.length) <= 0.0051,
             qPrintable(QStringLiteral("length %1 vs %2").arg(other.length).arg(pin.length)));
}

void TestAltiumSchLibKicadIntegration::pinsLieOnTheGrid_data()
{
    symbolsMatchOurKicadOutput_data();
}

// Along each axis, the pins whose connection points lie on a 50-mil (1.27 mm) grid relative to
// each other in the IR (the largest such set; on a tie, one of them) lie on the 50-mil grid of
// the library, as KiCad reads it: a wire drawn at Altium's usual snap meets them.
void TestAltiumSchLibKicadIntegration::pinsLieOnTheGrid()
{
    CORVANE_REQUIRE_KICAD();
    QVERIFY2(m_importRan, "the KiCad import did not run");
    QFETCH(int, index);
    const SymbolIr &ir = m_symbols.at(index);
    if (ir.pins.isEmpty())
        return; // nothing to connect
    const QString name = comparableName(ir.name);
    QVERIFY2(m_imported.contains(name), "not imported");
    const Drawing theirs = readDrawing(m_imported.value(name));
    constexpr double kGrid = 1.27;
    constexpr double kExact = 0.001;
    const auto onGrid = [](double v) {
        return std::abs(v - std::round(v / kGrid) * kGrid) <= kExact;
    };
    QStringList faults;
    for (const bool alongX : {true, false}) {
        // Pin numbers by their place on the 50-mil grid (thousandths of a millimetre).
        QMap<qint64, QSet<QString>> classes;
        QMap<QString, QSet<qint64>> classesOf;
        for (const IrPin &pin : ir.pins) {
            const double v = alongX ? pin.x : pin.y;
            const qint64 key =
                std::llround(std::fmod(std::fmod(v, kGrid) + kGrid, kGrid) * 1000.0) % 1270;
            classes[key].insert(pin.designator);
            classesOf[pin.designator].insert(key);
        }
        qsizetype largest = 0;
        for (const QSet<QString> &numbers : std::as_const(classes))
            largest = std::max(largest, numbers.size());
        QStringList tried;
        bool met = false;
        for (auto it = classes.cbegin(); it != classes.cend() && !met; ++it) {
            if (it.value().size() != largest)
                continue;
            QStringList off;
            for (const Pin &pin : theirs.pins) {
                // A number also drawn off this class elsewhere says nothing.
                if (!it.value().contains(pin.number) || classesOf.value(pin.number).size() != 1)
                    continue;
                const double v = alongX ? pin.at.x() : pin.at.y();
                if (!onGrid(v))
                    off << QStringLiteral("'%1' at %2").arg(pin.number, pointText(pin.at));
            }
            met = off.isEmpty();
            tried << off.join(", ");
        }
        if (!met)
            faults << QStringLiteral("%1: %2").arg(alongX ? "x" : "y", tried.join(" / "));
    }
    QVERIFY2(faults.isEmpty(), qPrintable("pins off the 50-mil grid: " + faults.join("; ")));
}

CORVANE_TEST_GUILESS_MAIN(TestAltiumSchLibKicadIntegration)
#include "tst_AltiumSchLibKicadIntegration.moc"
