/*
 * Exports the saved parts to Eagle libraries, has outside programs read them, and compares KiCad's
 * import with our own KiCad export of the same parts. initTestCase() does the Eagle exports: each
 * part alone, to learn whether its footprint and symbol are accepted, then the accepted ones
 * together. The other slots only read the list of parts and the library files it leaves behind.
 * The helpers reduce S-expression nodes to places, angles, sides, drills and pins. Pads and pins
 * are then paired by place, and each partner is removed once used.
 */
#include "export/core/CadName.h"
#include "export/core/ExporterFactory.h"
#include "export/kicad/ExporterFootprint.h"
#include "export/kicad/KicadFootprintElements.h"
#include "export/package/EagleFormat.h"
#include "export/package/EagleSymbolWriter.h"
#include "export/package/ExporterEagleFootprint.h"
#include "support/ExportTestSupport.h"
#include "support/FixtureComponents.h"
#include "support/SexprReader.h"
#include "support/TestFiles.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QLoggingCategory>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QtMath>

#include <cmath>

using namespace Corvane;
using Corvane::Test::SexprNode;

// Every saved components answer below tests/fixtures/easyeda goes into Eagle libraries (full,
// packages only, symbols only); xmllint checks them, and KiCad 9 imports them. Each imported
// footprint must have the pads and arcs of our own KiCad footprint of the part at the same
// places, and each imported symbol the pins of our KiCad symbol: a mirrored, shifted or turned
// package or pin cannot pass. Answers added to the fixtures later are covered without a change.

namespace {

struct Part
{
    QString id; // "C2040"
    LibraryExportItem item;
    QString kicadFootprint; // our KiCad footprint text
    QPointF kicadOrigin;    // where our KiCad footprint puts its origin, record frame
    // Both flags come from exporting the part alone. Only a part with both set goes into the full
    // library.
    bool footprintAccepted = false;
    bool symbolAccepted = false;
    QStringList refusals; // what the Eagle writer said when the part alone was refused
};

QString tool(const QString &name)
{
    // Searches the PATH and gives an empty string when the program is not found, which is what
    // REQUIRE_TOOL tests.
    return QStandardPaths::findExecutable(name);
}

struct Run
{
    // Stays -1 unless the program ran to a normal end, so a check for 0 also catches a crash, a
    // timeout or a program that did not start.
    int exitCode = -1;
    QString output;
};

Run run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    // Error output is merged in, so the output shown by a failing check holds the program's own
    // complaint.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setProcessEnvironment(Test::kicadEnvironment());
    process.start(program, arguments);
    // Generous: the first start of KiCad sets up its configuration.
    if (!process.waitForFinished(300000))
        return {-1, QStringLiteral("timed out")};
    // The exit code has a meaning only after a normal exit; a crash is turned into -1.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromLocal8Bit(process.readAll())};
}

constexpr double kTolerance = 0.0201; // our KiCad numbers are rounded to the hundredth

bool near(double a, double b, double tolerance = kTolerance)
{
    return std::abs(a - b) <= tolerance;
}

bool near(const QPointF &a, const QPointF &b, double tolerance = kTolerance)
{
    // Each axis is compared on its own. A NaN coordinate fails both comparisons, so a node without
    // a place matches nothing.
    return near(a.x(), b.x(), tolerance) && near(a.y(), b.y(), tolerance);
}

QPointF at(const SexprNode &node, const QString &head = QStringLiteral("at"))
{
    // Child 0 of a list is its head word, so x and y are children 1 and 2.
    const SexprNode *child = node.child(head);
    return child ? QPointF(child->number(1), child->number(2)) : QPointF(qQNaN(), qQNaN());
}

double angleOf(const SexprNode &node)
{
    const SexprNode *child = node.child(QStringLiteral("at"));
    // KiCad leaves the angle out when it is zero, so a shorter list counts as 0.
    const double angle = child && child->children.size() > 3 ? child->number(3) : 0.0;
    // Brings any angle into the range from 0 to below 360: -90 becomes 270, and 450 becomes 90.
    return std::fmod(std::fmod(angle, 360.0) + 360.0, 360.0);
}

bool sameAngle(double a, double b)
{
    // Angles close to a full turn apart are equal too: 359.995 and 0 differ by 359.995, which is
    // above 359.99.
    const double d = std::fmod(std::abs(a - b), 360.0);
    return d < 0.01 || d > 359.99;
}

QString side(const SexprNode &pad)
{
    const SexprNode *layers = pad.child(QStringLiteral("layers"));
    QStringList names;
    // The test of the pointer keeps a pad without a layers list out of the loop; such a pad counts
    // as top.
    for (int i = 1; layers && i < layers->children.size(); ++i)
        names << layers->text(i);
    // A pad on both copper sides may be written with the wildcard or with both layer names; the
    // two forms have to compare as equal.
    if (names.contains("*.Cu") || (names.contains("F.Cu") && names.contains("B.Cu")))
        return QStringLiteral("all");
    if (names.contains("B.Cu"))
        return QStringLiteral("bottom");
    return QStringLiteral("top");
}

double drillOf(const SexprNode &pad)
{
    const SexprNode *drill = pad.child(QStringLiteral("drill"));
    // Zero for a pad without a drill lets SMD pads go through the same comparison as drilled ones.
    return drill ? drill->number(1) : 0.0;
}

// The shape KiCad gives the Eagle pad made of one of our KiCad pads. Eagle's rounded SMD
// pads (roundness 100) come back as round-ended rectangles; through-hole pads are round or
// square.
QString importedShape(const SexprNode &ours)
{
    // In a KiCad pad child 1 is the number, child 2 the type and child 3 the shape.
    const QString shape = ours.text(3);
    if (ours.text(2) == QLatin1String("smd"))
        return shape == QLatin1String("rect") ? shape : QStringLiteral("roundrect");
    // An unnamed pad whose hole is at least as wide as its copper has no ring left: size 3.2 with
    // drill 3.2 is a bare hole, which comes back round whatever shape ours has.
    if (ours.text(1).isEmpty() && ours.child(QStringLiteral("drill")) &&
        ours.child(QStringLiteral("size"))->number(1) <= drillOf(ours))
        return QStringLiteral("circle"); // a mounting hole
    return shape == QLatin1String("rect") ? shape : QStringLiteral("circle");
}

SexprNode parseFile(const QString &path, QString *error)
{
    // The tree is only worth reading when error stays empty, so callers check that first.
    return Test::parseSexprDocument(QString::fromUtf8(Test::readFile(path)), error);
}

// The unit of a KiCad sub-symbol named "<symbol>_<unit>_<style>".
int unitOf(const QString &subSymbolName)
{
    // Anchored at the end, so that numbers inside the symbol's own name are not taken for a unit:
    // "LM_358_2_1" gives 2. A name without the two numbers gives -1.
    static const QRegularExpression pattern(QStringLiteral("_(\\d+)_(\\d+)$"));
    const QRegularExpressionMatch match = pattern.match(subSymbolName);
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

// What has to survive the way through Eagle for one pin. The place is the point where a wire
// connects, as in KiCad's own pin node.
struct PinPlace
{
    QString number;
    QPointF at;
    double angle = 0.0;
    double length = 0.0;
};

PinPlace pinPlace(const SexprNode &pin)
{
    // The number and length nodes are read without a check, so the argument has to be a complete
    // pin node.
    return PinPlace{pin.child(QStringLiteral("number"))->text(1), at(pin), angleOf(pin),
                    pin.child(QStringLiteral("length"))->number(1)};
}

// The pins of a KiCad symbol by unit; unit 0 holds the pins common to all units and those
// of a symbol without units.
QMap<int, QList<PinPlace>> pinsByUnit(const SexprNode &symbol)
{
    QMap<int, QList<PinPlace>> units;
    for (const SexprNode *pin : symbol.lists(QStringLiteral("pin")))
        units[0] << pinPlace(*pin);
    for (const SexprNode *sub : symbol.lists(QStringLiteral("symbol"))) {
        // The style number is ignored, so sub-symbols that differ only in style add their pins to
        // the same unit.
        const int unit = unitOf(sub->text(1));
        for (const SexprNode *pin : sub->lists(QStringLiteral("pin")))
            units[unit] << pinPlace(*pin);
    }
    return units;
}

} // namespace

// A missing reader skips the test on a developer's machine but fails it in CI.
#define REQUIRE_TOOL(name)                                                                         \
    do {                                                                                           \
        if (tool(QStringLiteral(name)).isEmpty()) {                                                \
            if (qEnvironmentVariable("CI") == QLatin1String("true"))                               \
                QFAIL(name " is missing; scripts/setup-debian.sh installs it");                    \
            QSKIP(name " is not installed (scripts/setup-debian.sh installs it)");                 \
        }                                                                                          \
    } while (false)

class TestEagleIntegration : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void refusedPartsNameTheirReason();
    void librariesAreWellFormed();
    void kicadImportsEveryPackage();
    void kicadImportsEveryDeviceSet();

private:
    // The pointers lead into m_parts and hold only while that list is unchanged; it is filled in
    // initTestCase() and not altered afterwards.
    QList<const Part *> accepted() const;

    // Holds every file the test writes and is removed with the test object, unless the directory
    // is told to stay.
    QTemporaryDir m_dir;
    QList<Part> m_parts;
    QString m_full;     // full library of every accepted part
    QString m_packages; // packages of every footprint the writer accepts
    QString m_symbols;  // symbols of every symbol the writer accepts
};

void TestEagleIntegration::initTestCase()
{
    // A comma-decimal locale: a number written through the locale would show up at once.
    QLocale::setDefault(QLocale(QLocale::German));
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
    QVERIFY(m_dir.isValid());
    // Any value of the variable keeps the files, so that they can be opened after the run.
    if (qEnvironmentVariableIsSet("CORVANE_KEEP_EAGLE"))
        m_dir.setAutoRemove(false);

    const QStringList answers = Test::componentAnswers();
    // With few or no answers the loops of the later slots would have little to compare and would
    // pass without proving much.
    QVERIFY2(answers.size() >= 10, "the components answers of the fixtures are missing");
    QList<FootprintIr> footprints;
    QList<SymbolIr> symbols;
    QList<LibraryExportItem> items;
    for (const QString &answer : answers) {
        Part part;
        part.item = Test::componentItem(answer);
        part.id = part.item.lcscId;
        QVERIFY2(!part.item.footprint.pads.isEmpty(), qPrintable(answer));
        QString content;
        // The call returns the origin and fills content with the outer node still open, which is
        // why a closing parenthesis is added below. The origin is needed later to move the arcs of
        // the record into KiCad's frame.
        part.kicadOrigin =
            ExporterFootprint::generateFootprintContent(part.item.footprint, content);
        part.kicadFootprint = content + QStringLiteral(")\n");
        // Kept beside the Eagle files, to be drawn next to KiCad's import of them.
        QVERIFY(QDir(m_dir.path()).mkpath("ours.pretty"));
        QVERIFY(Test::writeFile(m_dir.filePath("ours.pretty/" + part.id + ".kicad_mod"),
                                part.kicadFootprint.toUtf8()));

        // Each part alone first: what the writer refuses, and why.
        ExporterEagleFootprint alone;
        part.footprintAccepted = alone.exportFootprintLibrary(
            {part.item.footprint}, part.id, m_dir.filePath(part.id + "-fp.lbr"), false, false,
            QString(), QString(), false, QString());
        // The reasons are fetched right after the call they belong to, because the same exporter
        // goes on to the symbol.
        if (!part.footprintAccepted)
            part.refusals << alone.diagnostics();
        part.symbolAccepted = alone.exportSymbolLibrary({part.item.symbol}, part.id,
                                                        m_dir.filePath(part.id + "-sym.lbr"), false,
                                                        false, QString());
        if (!part.symbolAccepted)
            part.refusals << alone.diagnostics();
        // The three lists are independent: a part with a refused footprint and an accepted symbol
        // is still tested in the symbols library.
        if (part.footprintAccepted)
            footprints << part.item.footprint;
        if (part.symbolAccepted)
            symbols << part.item.symbol;
        if (part.footprintAccepted && part.symbolAccepted)
            items << part.item;
        m_parts << part;
    }
    QStringList refused;
    for (const Part &part : std::as_const(m_parts)) {
        if (!part.refusals.isEmpty())
            refused << part.id + ": " + part.refusals.join(QStringLiteral(" | "));
    }
    // A refusal alone does not fail the test here; the list is printed so that the log shows what
    // the libraries leave out.
    qInfo().noquote() << "Parts the Eagle writer refuses:\n" + refused.join('\n');

    m_full = m_dir.filePath("full.lbr");
    m_packages = m_dir.filePath("packages.lbr");
    m_symbols = m_dir.filePath("symbols.lbr");
    ExporterEagleFootprint exporter;
    // These lists hold only what was accepted alone, so a failure now comes from putting the parts
    // together, and the diagnostics go into the message.
    QVERIFY2(exporter.exportFullLibrary(items, "Fixtures", m_full, true, QString()),
             qPrintable(exporter.diagnostics().join('\n')));
    QVERIFY2(exporter.exportFootprintLibrary(footprints, "Fixtures", m_packages, false, false,
                                             "fixtures", QString(), false, QString()),
             qPrintable(exporter.diagnostics().join('\n')));
    QVERIFY2(exporter.exportSymbolLibrary(symbols, "Fixtures", m_symbols, false, false, QString()),
             qPrintable(exporter.diagnostics().join('\n')));
    // Guards against a writer that refuses nearly everything, which would leave the comparisons
    // almost empty.
    QVERIFY2(items.size() >= 8, "too few fixtures make a full Eagle library");
}

QList<const Part *> TestEagleIntegration::accepted() const
{
    QList<const Part *> parts;
    for (const Part &part : m_parts) {
        // The same condition as for the items of the full library, so the result lists exactly the
        // parts that went into it, in the same order.
        if (part.footprintAccepted && part.symbolAccepted)
            parts << &part;
    }
    return parts;
}

void TestEagleIntegration::refusedPartsNameTheirReason()
{
    // Polygon pads and slotted holes have no lossless Eagle form.
    const QMap<QString, QString> expected{
        {"C15464", "Eagle: 焊盘 %1 的异形或槽孔语义当前无法无损表达"},
        {"C165948", "Eagle: 焊盘 %1 的异形或槽孔语义当前无法无损表达"},
        {"C2961147", "Eagle: 焊盘 %1 的异形或槽孔语义当前无法无损表达"},
    };
    for (const Part &part : std::as_const(m_parts)) {
        for (const QString &message : part.refusals)
            QVERIFY2(message.startsWith(QLatin1String("Eagle: ")), qPrintable(message));
        // Parts outside the table may be refused for other reasons; for them only the start of the
        // message is checked.
        if (!expected.contains(part.id))
            continue;
        QVERIFY2(!part.footprintAccepted, qPrintable(part.id));
        // The message is split at %1, where the pad's name stands. Everything before it and
        // everything after it has to match, while the name itself is left open.
        const QString prefix = expected.value(part.id).section(QStringLiteral("%1"), 0, 0);
        const QString suffix = expected.value(part.id).section(QStringLiteral("%1"), 1);
        const bool named =
            std::any_of(part.refusals.cbegin(), part.refusals.cend(), [&](const QString &message) {
                return message.startsWith(prefix) && message.endsWith(suffix);
            });
        QVERIFY2(named, qPrintable(part.id + ": " + part.refusals.join(" | ")));
    }
}

void TestEagleIntegration::librariesAreWellFormed()
{
    REQUIRE_TOOL("xmllint");
    for (const QString &library : {m_full, m_packages, m_symbols}) {
        const Run check = run(tool("xmllint"), {"--noout", library});
        // With --noout xmllint prints nothing but complaints, so empty output is asked for as well
        // and a mere warning fails too.
        QVERIFY2(check.exitCode == 0 && check.output.isEmpty(),
                 qPrintable(library + ": " + check.output));
    }
}

void TestEagleIntegration::kicadImportsEveryPackage()
{
    REQUIRE_TOOL("kicad-cli");
    for (const QString &library : {m_full, m_packages}) {
        // Gives names such as full.lbr.pretty. The comparison further down reads the import of the
        // full library from this directory.
        const QString pretty = library + ".pretty";
        const Run upgrade = run(tool("kicad-cli"), {"fp", "upgrade", library, "-o", pretty});
        QVERIFY2(upgrade.exitCode == 0, qPrintable(upgrade.output));
        // The text is searched as well, so that an error printed along with exit code 0 does not
        // pass.
        QCOMPARE(upgrade.output.contains(QStringLiteral("error"), Qt::CaseInsensitive), false);
        const QStringList files = QDir(pretty).entryList({"*.kicad_mod"}, QDir::Files);
        // A set, because parts may share a package name and then yield one file: three parts with
        // two names are expected as two files.
        QSet<QString> packages;
        for (const Part &part : std::as_const(m_parts)) {
            // The packages library holds every accepted footprint, the full one only those whose
            // symbol was accepted too.
            if (part.footprintAccepted && (library == m_packages || part.symbolAccepted))
                packages.insert(sanitizeCadName(part.item.footprint.name));
        }
        QCOMPARE(files.size(), packages.size());
    }

    int compared = 0;
    QStringList withArcs;
    for (const Part *part : accepted()) {
        const FootprintIr &footprint = part->item.footprint;
        QString error;
        const SexprNode ours = Test::parseSexprDocument(part->kicadFootprint, &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // The file is named after the cleaned package name, not the part id, so parts with equal
        // names read the same file.
        const SexprNode imported =
            parseFile(m_full + ".pretty/" + sanitizeCadName(footprint.name) + ".kicad_mod", &error);
        QVERIFY2(error.isEmpty(), qPrintable(part->id + ": " + error));

        // Pad by pad: every pad of ours has one imported pad at the same place, of the same
        // size, angle, drill and side, named by its number (vias by a name no pin uses).
        QList<const SexprNode *> theirs = imported.lists(QStringLiteral("pad"));
        const QList<const SexprNode *> mine = ours.lists(QStringLiteral("pad"));
        // Equal counts, together with the removal of each matched pad below, make the pairing one
        // to one: no pad can be missing, extra or used twice.
        QCOMPARE(theirs.size(), mine.size());
        for (const SexprNode *pad : mine) {
            const auto match = std::find_if(theirs.begin(), theirs.end(), [&](const SexprNode *p) {
                return near(at(*p), at(*pad));
            });
            const QString where = QStringLiteral("%1 pad \"%2\" at (%3, %4)")
                                      .arg(part->id, pad->text(1))
                                      .arg(at(*pad).x())
                                      .arg(at(*pad).y());
            // Has to come before the iterator is used; on failure the macro leaves the slot.
            QVERIFY2(match != theirs.end(), qPrintable(where + " is missing"));
            const SexprNode &other = **match;
            // The imported name goes through padNumber() first, to be compared in the form our own
            // footprint uses. A pad without a number in ours has nothing to compare.
            if (!pad->text(1).isEmpty())
                QCOMPARE(KicadFootprintElements::padNumber(other.text(1)), pad->text(1));
            // Only SMD or not is compared, not the exact type word, because KiCad has more than
            // one word for a pad with a hole.
            QCOMPARE(other.text(2) == QLatin1String("smd"), pad->text(2) == QLatin1String("smd"));
            QVERIFY2(other.text(3) == importedShape(*pad), qPrintable(where + " " + other.text(3)));
            QVERIFY2(sameAngle(angleOf(other), angleOf(*pad)), qPrintable(where));
            const SexprNode *size = pad->child(QStringLiteral("size"));
            const SexprNode *otherSize = other.child(QStringLiteral("size"));
            QVERIFY2(near(size->number(1), otherSize->number(1)) &&
                         near(size->number(2), otherSize->number(2)),
                     qPrintable(where));
            QVERIFY2(near(drillOf(*pad), drillOf(other)), qPrintable(where));
            QCOMPARE(side(other), side(*pad));
            theirs.erase(match);
        }

        // Arcs: each arc on an Eagle layer starts, passes and ends where the record's does.
        const QList<const SexprNode *> arcs = imported.lists(QStringLiteral("fp_arc"));
        // Arcs are checked against the record, not against our KiCad text, so its coordinates have
        // to be moved by the origin our footprint uses.
        const auto inKicad = [&](double x, double y) { return QPointF(x, y) - part->kicadOrigin; };
        int arcCount = 0;
        for (const IrArc &arc : footprint.arcs) {
            // An arc on a layer without an Eagle counterpart is not expected in the import and
            // must not be counted.
            if (!eagleLayerFromIr(arc.layer))
                continue;
            ++arcCount;
            // Turns an angle into a point on the circle: radius 1 about (0, 0) at 90 degrees gives
            // (0, 1), which lies below the centre in KiCad, where y points down.
            const auto point = [&](double degrees) {
                const double r = qDegreesToRadians(degrees);
                return inKicad(arc.centerX + arc.radius * std::cos(r),
                               arc.centerY + arc.radius * std::sin(r));
            };
            const QPointF start = point(arc.startAngle);
            // The middle point tells apart the two arcs that share both ends: from 0 to 90 it lies
            // at 45, on the other way round at 225. The end angle has to run on past 360 instead
            // of wrapping, so 270 to 450 gives 360.
            const QPointF mid = point((arc.startAngle + arc.endAngle) / 2);
            const QPointF end = point(arc.endAngle);
            const bool found = std::any_of(arcs.cbegin(), arcs.cend(), [&](const SexprNode *a) {
                // Start and end may be swapped, since that draws the same curve; an arc that turns
                // the wrong way is caught by its middle point.
                const bool ends =
                    (near(at(*a, "start"), start, 0.03) && near(at(*a, "end"), end, 0.03)) ||
                    (near(at(*a, "start"), end, 0.03) && near(at(*a, "end"), start, 0.03));
                return ends && near(at(*a, "mid"), mid, 0.03);
            });
            QVERIFY2(found, qPrintable(QStringLiteral("%1: arc from (%2, %3) through (%4, %5)")
                                           .arg(part->id)
                                           .arg(start.x())
                                           .arg(start.y())
                                           .arg(mid.x())
                                           .arg(mid.y())));
        }
        // Each expected arc was found above, so equal counts rule out extra ones.
        QCOMPARE(int(arcs.size()), arcCount);
        if (arcCount > 0)
            withArcs << part->id;
        ++compared;
    }
    // Shows that the loop really ran for enough parts.
    QVERIFY(compared >= 8);
    // C14663 draws its outline with arcs: the turning sense is seen through KiCad.
    QVERIFY2(withArcs.contains(QStringLiteral("C14663")), qPrintable(withArcs.join(", ")));
}

void TestEagleIntegration::kicadImportsEveryDeviceSet()
{
    REQUIRE_TOOL("kicad-cli");
    const QString converted = m_dir.filePath("full.kicad_sym");
    // The whole Eagle library becomes one KiCad symbol file, unlike the footprints, which get a
    // file each.
    const Run upgrade = run(tool("kicad-cli"), {"sym", "upgrade", m_full, "-o", converted});
    QVERIFY2(upgrade.exitCode == 0, qPrintable(upgrade.output));
    QString error;
    const SexprNode library = parseFile(converted, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    const QList<const SexprNode *> symbols = library.lists(QStringLiteral("symbol"));
    QCOMPARE(symbols.size(), accepted().size());

    QStringList multiUnit;
    for (const Part *part : accepted()) {
        if (part->item.symbol.partCount > 1)
            multiUnit << part->id;
        const QString kicadLibrary = m_dir.filePath(part->id + ".kicad_sym");
        // Our own KiCad export of the symbol is made here, one library for each part, and serves
        // as the reference.
        auto kicad = createSymbolExporter(TargetFormat::KiCad);
        QVERIFY(kicad->exportSymbolLibrary({part->item.symbol}, part->id, kicadLibrary, false,
                                           false, QString()));
        const SexprNode ours = parseFile(kicadLibrary, &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // The name is the id alone or the id with something added after an underscore. Asking for
        // the underscore keeps C2040 from matching a symbol called C20401.
        const auto named = std::find_if(symbols.cbegin(), symbols.cend(), [&](const SexprNode *s) {
            return s->text(1) == part->id || s->text(1).startsWith(part->id + "_");
        });
        QVERIFY2(named != symbols.cend(), qPrintable(part->id + " was not imported"));

        // Pin by pin, unit by unit: KiCad repeats the pins common to all units in each.
        const QMap<int, QList<PinPlace>> mine = pinsByUnit(*ours.lists("symbol").first());
        const QMap<int, QList<PinPlace>> theirs = pinsByUnit(**named);
        const int units = part->item.symbol.partCount;
        // Since the import repeats common pins in every unit, nothing may be left in unit 0.
        QVERIFY2(theirs.value(0).isEmpty(), qPrintable(part->id));
        // The map is sorted, so its last key is the highest unit with a pin; it has to equal the
        // number of parts. lastKey() needs at least one imported pin.
        QCOMPARE(theirs.lastKey(), units);
        for (int unit = 1; unit <= units; ++unit) {
            // Our side keeps common pins apart, so they are added to each unit: with three pins of
            // its own and one common pin, a unit is expected to have four.
            const QList<PinPlace> expected = mine.value(unit) + mine.value(0);
            QList<PinPlace> got = theirs.value(unit);
            QCOMPARE(got.size(), expected.size());
            for (const PinPlace &pin : std::as_const(expected)) {
                // Number and place have to agree together, so a pin that kept its place but took
                // another pin's number is reported as missing.
                const auto match = std::find_if(got.begin(), got.end(), [&](const PinPlace &p) {
                    return p.number == pin.number && near(p.at, pin.at);
                });
                const QString where = QStringLiteral("%1 unit %2 pin %3 at (%4, %5)")
                                          .arg(part->id)
                                          .arg(unit)
                                          .arg(pin.number)
                                          .arg(pin.at.x())
                                          .arg(pin.at.y());
                QVERIFY2(match != got.end(), qPrintable(where + " is missing"));
                QVERIFY2(sameAngle(match->angle, pin.angle), qPrintable(where));
                // Eagle knows four pin lengths: the nearest one, the connection point kept.
                QVERIFY2(near(match->length, eaglePinLength(pin.length).length), qPrintable(where));
                // Removing the pin keeps a second expected pin with the same number and place from
                // matching it again.
                got.erase(match);
            }
        }
    }
    // C2943786 has eight units: each gate is compared with its KiCad unit above.
    QVERIFY2(multiUnit.contains(QStringLiteral("C2943786")), qPrintable(multiUnit.join(", ")));
}

CORVANE_TEST_GUILESS_MAIN(TestEagleIntegration)
#include "tst_EagleIntegration.moc"
