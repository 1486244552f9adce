/*
 * Exports footprints to Xpedition padstack and cell text and checks that text against a KiCad
 * reference. The parsers at the top turn the written files back into millimetres: cellPins yields
 * the pins, and padstacks, padstackHoles and padstackOutlines give the pad, hole and outline under
 * the padstack name a pin carries. initTestCase has to fill m_parts first, because the row
 * functions and the loops over real parts read it. Pins are matched to pads by index, so the
 * checks rely on the exporter keeping the footprint's order, pads before holes. The later tests
 * build small footprints by hand to fix names, exact lines, refusals and write errors.
 */
#include "export/ascii/ExporterXpeditionFootprint.h"
#include "export/ascii/XpeditionHkp.h"
#include "export/core/ExporterFactory.h"
#include "support/AsciiExportFixtures.h"
#include "support/AsciiGolden.h"
#include "support/TestFiles.h"
#include "support/TestSupport.h"
#include "support/ZipTestSupport.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QtMath>

#include <cmath>

using namespace Corvane;

// Xpedition footprint archives: every saved answer is packed, the archive read back by
// Python's zipfile and unzip, every PADSTACK name resolved, and the pins compared with our
// KiCad footprint through their pad-to-pad vectors in the cell's y-up frame.

namespace {

// Thousandths of an inch in a millimetre, about 39.3701. Lengths read from the files are divided
// by it, so 59.0551 comes back as 1.5 mm.
constexpr double kThPerMm = 1.0 / 0.0254;

// One pin record of the cell file. Its padstack is the key into the hashes the three padstack
// parsers return, and its rotation, in degrees, turns the pad and its hole together.
struct CellPin
{
    QString name;
    QPointF at; // mm, y up
    QString padstack;
    double rotation = 0.0;
};

// Cuts from the first quote to the last, so an escaped quote inside a name stays there with its
// backslash. A line without quotes makes both indexes -1, which asks mid for length -1 from
// position 0 and returns the whole line.
QString quotedValue(const QString &line)
{
    const qsizetype first = line.indexOf('"');
    return line.mid(first + 1, line.lastIndexOf('"') - first - 1);
}

// Reads the first "(x, y)" pair of a line. Without a match both captures are empty and convert to
// 0, so a malformed line looks like a pin at the origin and shows up only when positions are
// compared.
QPointF xy(const QString &line)
{
    static const QRegularExpression pattern(QStringLiteral("\\(([-0-9.]+), ([-0-9.]+)\\)"));
    const QRegularExpressionMatch m = pattern.match(line);
    return QPointF(m.captured(1).toDouble() / kThPerMm, m.captured(2).toDouble() / kThPerMm);
}

// Relies on a fixed record layout: the ..PIN line, then the position, the padstack and the
// rotation on the next three lines. A line inserted between them in the exporter would shift what
// is read here, so both must change together.
QList<CellPin> cellPins(const QString &cell)
{
    QList<CellPin> pins;
    const QStringList lines = cell.split('\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (!lines.at(i).startsWith(" ..PIN "))
            continue;
        CellPin pin;
        pin.name = quotedValue(lines.at(i));
        pin.at = xy(lines.at(i + 1));
        pin.padstack = quotedValue(lines.at(i + 2));
        // The value is the last space-separated field, so the indentation and keyword in front of
        // it do not matter: "  ...ROTATION 0.0000" gives 0.
        pin.rotation = lines.at(i + 3).section(' ', -1).toDouble();
        pins.append(pin);
    }
    return pins;
}

// Size and shape keyword of a pad as its .PAD block states them. The sizes stay 0 for a block that
// has no DIAMETER, WIDTH or HEIGHT line.
struct PadDef
{
    QString shape;
    double width = 0.0; // mm
    double height = 0.0;
};

// Padstack name -> its top (or bottom) pad's definition.
QHash<QString, PadDef> padstacks(const QString &file)
{
    // At most one of pad and stack is set at a time, and it tells which block the current line
    // belongs to. Definitions gather in pads and are copied to stacks when a padstack refers to
    // them.
    QHash<QString, PadDef> pads;
    QHash<QString, PadDef> stacks;
    const QStringList lines = file.split('\n');
    QString pad;
    QString stack;
    for (const QString &line : lines) {
        if (line.startsWith(".PAD ")) {
            pad = quotedValue(line);
            stack.clear();
        } else if (line.startsWith(".PADSTACK ")) {
            stack = quotedValue(line);
            pad.clear();
        } else if (line.startsWith(".Hole ")) {
            // A hole block has WIDTH and HEIGHT lines of its own. With pad still set they would
            // overwrite that pad's size.
            pad.clear();
            stack.clear();
        } else if (!pad.isEmpty() && line.startsWith("..") && !line.startsWith("...") &&
                   !line.contains("OPTIONS") && !line.contains("OFFSET")) {
            // What is left of the two-dot lines after options and offset are ruled out is the
            // shape keyword: "..RECTANGLE" is stored as RECTANGLE.
            pads[pad].shape = line.mid(2);
        } else if (!pad.isEmpty() && line.startsWith("...DIAMETER ")) {
            // A round pad states one number, which fills both extents so that it can be compared
            // like the other shapes.
            pads[pad].width = pads[pad].height = line.mid(12).toDouble() / kThPerMm;
        } else if (!pad.isEmpty() && line.startsWith("...WIDTH ")) {
            pads[pad].width = line.mid(9).toDouble() / kThPerMm;
        } else if (!pad.isEmpty() && line.startsWith("...HEIGHT ")) {
            pads[pad].height = line.mid(10).toDouble() / kThPerMm;
        } else if (!stack.isEmpty() &&
                   (line.startsWith("...TOP_PAD ") || line.startsWith("...BOTTOM_PAD "))) {
            // The first pad line of a padstack decides. A bottom pad listed after a top pad does
            // not replace it, while a padstack with just a bottom pad still gets an entry.
            if (!stacks.contains(stack)) {
                if (!pads.contains(quotedValue(line)))
                    return {}; // a pad used before it is defined
                stacks.insert(stack, pads.value(quotedValue(line)));
            }
        }
    }
    return stacks;
}

// A hole as its .Hole block gives it. The defaults describe no slot and no size, which is also
// what a padstack gets when its hole has no block.
struct HoleDef
{
    bool slot = false;
    double width = 0.0; // mm, along the pad's own x
    double height = 0.0;
};

// Padstack name -> the hole its HOLE_NAME names, as that hole's own block defines it.
QHash<QString, HoleDef> padstackHoles(const QString &file)
{
    // Names and definitions are gathered separately and joined after the loop, because a hole's
    // block can follow the padstack that names it.
    QHash<QString, QString> holeOfStack;
    QHash<QString, HoleDef> holes;
    QString stack;
    QString hole;
    for (const QString &line : file.split('\n')) {
        if (line.startsWith(".PADSTACK ")) {
            stack = quotedValue(line);
            hole.clear();
        } else if (line.startsWith(".Hole ")) {
            hole = quotedValue(line);
            stack.clear();
        } else if (line.startsWith(".") && !line.startsWith("..")) {
            // Another one-dot block, such as .PAD, ends both contexts; otherwise its WIDTH and
            // HEIGHT would be taken for the previous hole's.
            stack.clear();
            hole.clear();
        } else if (!stack.isEmpty() && line.startsWith("...HOLE_NAME ")) {
            holeOfStack.insert(stack, quotedValue(line));
        } else if (!hole.isEmpty() && line == "..SLOT") {
            holes[hole].slot = true;
        } else if (!hole.isEmpty() && line.startsWith("...WIDTH ")) {
            holes[hole].width = line.mid(9).toDouble() / kThPerMm;
        } else if (!hole.isEmpty() && line.startsWith("...HEIGHT ")) {
            holes[hole].height = line.mid(10).toDouble() / kThPerMm;
        }
    }
    // value() yields a default HoleDef for a name that was never defined, so a dangling HOLE_NAME
    // reaches slotsRunAlongTheirPads as a hole without a slot and fails there.
    QHash<QString, HoleDef> result;
    for (auto it = holeOfStack.cbegin(); it != holeOfStack.cend(); ++it)
        result.insert(it.key(), holes.value(it.value()));
    return result;
}

// Padstack name -> the outline of its top pad (mm, y up, in the pin's frame), for a pad drawn
// as a polyline.
QHash<QString, QList<QPointF>> padstackOutlines(const QString &file)
{
    // Points are kept by pad name first, then handed to the padstacks that use the pad as their
    // top pad. A pad without ....XY lines gives an empty list, which callers read as "not drawn as
    // an outline".
    QHash<QString, QList<QPointF>> outlines;
    QHash<QString, QList<QPointF>> result;
    static const QRegularExpression pair(QStringLiteral("\\(([-0-9.]+), ([-0-9.]+)\\)"));
    QString pad;
    QString stack;
    for (const QString &line : file.split('\n')) {
        if (line.startsWith(".PAD ")) {
            pad = quotedValue(line);
            stack.clear();
        } else if (line.startsWith(".PADSTACK ")) {
            stack = quotedValue(line);
            pad.clear();
        } else if (line.startsWith(".") && !line.startsWith("..")) {
            pad.clear();
            stack.clear();
        } else if (!pad.isEmpty() && line.startsWith("....XY")) {
            // Points are appended, so an outline spread over several ....XY lines is joined in
            // file order.
            for (const QRegularExpressionMatch &m : pair.globalMatch(line))
                outlines[pad].append(QPointF(m.captured(1).toDouble() / kThPerMm,
                                             m.captured(2).toDouble() / kThPerMm));
        } else if (!stack.isEmpty() && line.startsWith("...TOP_PAD ")) {
            result.insert(stack, outlines.value(quotedValue(line)));
        }
    }
    return result;
}

} // namespace

// The test functions share m_parts and m_dir but no exporter. A slot with a _data partner runs
// once per row; slotsRunAlongTheirPads and padsTurnedToTheirSlotsKeepTheirCopper loop over the
// parts themselves, since they also count how many pads they met.
class TestExporterXpeditionFootprint : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void everyFixture_data();
    void everyFixture();
    void cellOriginIsKicads_data();
    void cellOriginIsKicads();
    void slotsRunAlongTheirPads();
    void padsTurnedToTheirSlotsKeepTheirCopper();
    void archiveOfAllFixtures();
    void goldenTexts_data();
    void goldenTexts();
    void namesAndHoles();
    void customPadsAreNotMirrored();
    void refusalsAndFailures();

private:
    // Holds the written archives and also serves the helpers that make the changed copies. It is
    // removed with the test object, so nothing may refer to its paths after that.
    QTemporaryDir m_dir;
    // Real answers first, then the changed copies. The rows carry an index into this list, so it
    // must not change once initTestCase is done.
    QList<Test::FixturePart> m_parts;
};

// Qt Test runs this before the other functions and their _data partners, which is why the rows can
// be built from m_parts.
void TestExporterXpeditionFootprint::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_parts = Test::startFixtureTest();
    // The tests driven by rows or loops would have little or nothing to check with an almost empty
    // list, so too few parts is an error here.
    QVERIFY2(m_parts.size() >= 10, "the components answers of the fixtures are missing");
    // Changed copies of a real answer with slots along y, across a pad and oblique.
    const QList<Test::FixturePart> slotted = Test::slottedPadCopies(m_dir.path());
    // The exact number matters later: the copies bring the pads that
    // padsTurnedToTheirSlotsKeepTheirCopper counts, so changing the set of copies means checking
    // that total as well.
    QCOMPARE(slotted.size(), 4);
    m_parts.append(slotted);
    // Real slotted answers with their pads turned: with their slots, and without them, so
    // that every slot runs obliquely to its oval pad.
    const QList<Test::FixturePart> turned = Test::turnedSlotCopies(m_dir.path());
    QCOMPARE(turned.size(), 6);
    m_parts.append(turned);
}

void TestExporterXpeditionFootprint::everyFixture_data()
{
    Test::addFixtureRows(m_parts);
}

// Takes one part through the whole path: export to ZIP, reading by Python, parsing, then a pin by
// pin comparison with the KiCad pads of the same index.
void TestExporterXpeditionFootprint::everyFixture()
{
    QFETCH(int, index);
    const Test::FixturePart &part = m_parts.at(index);
    const QString path = m_dir.filePath(part.id + "_Footprints.zip");
    ExporterXpeditionFootprint exporter;
    QVERIFY2(exporter.exportFootprintLibrary({part.footprint}, part.id, path, false, false, {}, {},
                                             false, {}),
             qPrintable(exporter.diagnostics().join('\n')));
    QStringList names;
    QMap<QString, QByteArray> entries;
    QString error;
    QVERIFY2(Test::readZipWithPython(path, names, entries, &error), qPrintable(error));
    const QString name = XpeditionHkp::sanitizeName(part.footprint.name);
    // The order counts as well as the names: the pads file comes first, and the reads below take
    // entry 0 as padstacks and entry 1 as the cell.
    QCOMPARE(names, QStringList({name + "_Pads.hkp", name + "_Cell.hkp"}));
    for (const QByteArray &bytes : std::as_const(entries)) {
        // The cast is needed because char may be signed; a byte such as 0xE9 would then be
        // negative and pass a plain comparison with 0x80.
        for (const char c : bytes)
            QVERIFY2(static_cast<unsigned char>(c) < 0x80, "HKP files must be ASCII");
    }
    const QHash<QString, PadDef> stacks = padstacks(QString::fromUtf8(entries.value(names.at(0))));
    // padstacks returns an empty hash when a pad is used before its definition, so this line is
    // also the check on the order of blocks.
    QVERIFY(!stacks.isEmpty() || part.footprint.pads.isEmpty());
    const QList<CellPin> pins = cellPins(QString::fromUtf8(entries.value(names.at(1))));
    QCOMPARE(pins.size(), part.footprint.pads.size() + part.footprint.holes.size());

    const QList<Test::ReferencePad> reference = Test::kicadReferencePads(part.footprint);
    int vias = 0;
    for (qsizetype i = 0; i < part.footprint.pads.size(); ++i) {
        const CellPin &pin = pins.at(i);
        const Test::ReferencePad &k = reference.at(i);
        // A via (an unnumbered pad) is named VIA1, VIA2, ... and never a real pad's number.
        const QString number = part.footprint.pads.at(i).number;
        // The counter advances only in the branch for an empty number, so numbered pads between
        // two vias leave no gap. This expects no pad of the answer to be numbered like a via;
        // namesAndHoles covers that case.
        QCOMPARE(pin.name, number.isEmpty() ? QStringLiteral("VIA%1").arg(++vias) : number);
        QVERIFY2(stacks.contains(pin.padstack), qPrintable(pin.padstack));
        // The vector from the first pad, y up.
        const QPointF ours = pin.at - pins.first().at;
        const QPointF theirs(k.x - reference.first().x, -(k.y - reference.first().y));
        // A vector is the difference of two positions. With the 0.0101 mm that cellOriginIsKicads
        // grants a single position, two errors can add up to 0.0202, which still fits.
        QVERIFY2(std::abs(ours.x() - theirs.x()) <= 0.021 &&
                     std::abs(ours.y() - theirs.y()) <= 0.021,
                 qPrintable(QStringLiteral("pin %1: %2 %3, KiCad %4 %5")
                                .arg(pin.name)
                                .arg(ours.x())
                                .arg(ours.y())
                                .arg(theirs.x())
                                .arg(theirs.y())));
        const PadDef pad = stacks.value(pin.padstack);
        if (pad.shape == "CUSTOM") {
            // An outline stands as KiCad's: unturned, or turned to a slot oblique to its pad.
            double turn = std::fmod(std::abs(pin.rotation - k.angle), 360.0);
            QVERIFY2(std::min(turn, 360.0 - turn) < 0.01,
                     qPrintable(QStringLiteral("pin %1 at %2°, KiCad's pad at %3°")
                                    .arg(pin.name)
                                    .arg(pin.rotation)
                                    .arg(k.angle)));
            continue;
        }
        // Width and height are compared without swapping, so a 2 x 1 pad written as 1 x 2 with
        // another quarter turn would fail although its copper is the same.
        QVERIFY2(std::abs(pad.width - k.width) <= 0.0101 &&
                     std::abs(pad.height - k.height) <= 0.0101,
                 qPrintable(pin.name));
        // Adding 360 before the remainder brings negative angles into range: -90 and 270 both
        // become 270.
        QVERIFY(std::abs(std::fmod(pin.rotation + 360.0, 360.0) -
                         std::fmod(k.angle + 360.0, 360.0)) < 0.01);
    }
    // The pins of the holes follow those of the pads, numbered from 1, so hole j sits at index
    // pads.size() + j.
    for (qsizetype j = 0; j < part.footprint.holes.size(); ++j)
        QCOMPARE(pins.at(part.footprint.pads.size() + j).name, QStringLiteral("MH%1").arg(j + 1));
}

void TestExporterXpeditionFootprint::cellOriginIsKicads_data()
{
    Test::addFixtureRows(m_parts);
}

// The cell's origin is our KiCad footprint's: every pin lies where KiCad has its pad, y turned
// up, with no shift between the two (a placement file made in either tool agrees).
void TestExporterXpeditionFootprint::cellOriginIsKicads()
{
    QFETCH(int, index);
    const Test::FixturePart &part = m_parts.at(index);
    // The cell text is built directly, without an archive, since just the coordinates are of
    // interest.
    const QList<CellPin> pins =
        cellPins(QString::fromUtf8(XpeditionHkp::buildCellLibraryFile(part.footprint, "CELL")));
    const QList<Test::ReferencePad> reference = Test::kicadReferencePads(part.footprint);
    QCOMPARE(pins.size(), reference.size());
    for (qsizetype i = 0; i < pins.size(); ++i) {
        const Test::ReferencePad &k = reference.at(i);
        // The sum in y is intended. KiCad counts y downwards, so a pad at y = 1.5 there belongs at
        // -1.5 here and the two cancel.
        QVERIFY2(std::abs(pins.at(i).at.x() - k.x) <= 0.0101 &&
                     std::abs(pins.at(i).at.y() + k.y) <= 0.0101,
                 qPrintable(QStringLiteral("pin %1 at (%2, %3), KiCad (%4, %5)")
                                .arg(pins.at(i).name)
                                .arg(pins.at(i).at.x())
                                .arg(pins.at(i).at.y())
                                .arg(k.x)
                                .arg(-k.y)));
    }
}

// Every slot of every answer lies where our KiCad footprint's drill oval has it, which
// follows the answer's hole points: the slot's extent along the pad's own x and y (WIDTH and
// HEIGHT, in the pad's frame like the pad's own WIDTH and HEIGHT, both turned by the pin's
// rotation) is KiCad's, and so is the pin's rotation. A slot may run across its pad.
void TestExporterXpeditionFootprint::slotsRunAlongTheirPads()
{
    // Counted so that a set of fixtures without slotted pads fails at the end and does not pass
    // with nothing checked.
    int slotted = 0;
    for (const Test::FixturePart &part : std::as_const(m_parts)) {
        const QString padFile =
            QString::fromUtf8(XpeditionHkp::buildPadstackLibraryFile(part.footprint));
        const QHash<QString, HoleDef> holes = padstackHoles(padFile);
        const QList<CellPin> pins =
            cellPins(QString::fromUtf8(XpeditionHkp::buildCellLibraryFile(part.footprint, "CELL")));
        const QList<Test::ReferencePad> reference = Test::kicadReferencePads(part.footprint);
        for (qsizetype i = 0; i < part.footprint.pads.size(); ++i) {
            // A hole is a slot when its length exceeds its diameter. Length 0 or a length equal to
            // the diameter is a round hole and is left out.
            if (!(part.footprint.pads.at(i).holeLength > part.footprint.pads.at(i).holeDiameter))
                continue;
            ++slotted;
            const QString where = part.id + " pad " + pins.at(i).name;
            const HoleDef hole = holes.value(pins.at(i).padstack);
            const Test::ReferencePad &k = reference.at(i);
            // Checked before the sizes, so that a missing hole definition is reported as such and
            // not as a slot of 0 x 0.
            QVERIFY2(hole.slot, qPrintable(where + " has no slot"));
            QVERIFY2(k.drillWidth > 0.0, qPrintable(where + " has no drill oval in KiCad"));
            QVERIFY2(std::abs(hole.width - k.drillWidth) <= 0.0101 &&
                         std::abs(hole.height - k.drillHeight) <= 0.0101,
                     qPrintable(QStringLiteral("%1: slot %2 x %3, KiCad's drill oval %4 x %5")
                                    .arg(where)
                                    .arg(hole.width)
                                    .arg(hole.height)
                                    .arg(k.drillWidth)
                                    .arg(k.drillHeight)));
            double turn = std::fmod(std::abs(pins.at(i).rotation - k.angle), 360.0);
            turn = std::min(turn, 360.0 - turn);
            QVERIFY2(turn < 0.01, qPrintable(QStringLiteral("%1: pin at %2°, KiCad's pad at %3°")
                                                 .arg(where)
                                                 .arg(pins.at(i).rotation)
                                                 .arg(k.angle)));
        }
    }
    QVERIFY2(slotted > 0, "no answer of the fixtures has a slotted pad");
}

// A pad whose slot runs obliquely to it turns its pin to the slot; its copper, an outline
// turned back by as much, is where the answer has the pad: the outline turned by the pin
// has the bounds of the answer's pad (an oval's round ends within 0.001 mm), and its slot
// lies along the hole points (slotsRunAlongTheirPads).
void TestExporterXpeditionFootprint::padsTurnedToTheirSlotsKeepTheirCopper()
{
    // Counts the oval and rectangular pads that came out as outlines. Without an exact total, an
    // exporter that stopped drawing them would skip the loop body and pass.
    int turned = 0;
    for (const Test::FixturePart &part : std::as_const(m_parts)) {
        const QHash<QString, QList<QPointF>> outlines = padstackOutlines(
            QString::fromUtf8(XpeditionHkp::buildPadstackLibraryFile(part.footprint)));
        const QList<CellPin> pins =
            cellPins(QString::fromUtf8(XpeditionHkp::buildCellLibraryFile(part.footprint, "CELL")));
        for (qsizetype i = 0; i < part.footprint.pads.size(); ++i) {
            const IrPad &pad = part.footprint.pads.at(i);
            if (pad.shape != IrPadShape::Oval && pad.shape != IrPadShape::Rect)
                continue;
            const QList<QPointF> outline = outlines.value(pins.at(i).padstack);
            // No outline means the pad was written with a plain shape and stated size, which
            // everyFixture compares.
            if (outline.isEmpty())
                continue;
            ++turned;
            // The answer's pad, y up: its long axis at its rotation (counter-clockwise).
            const double w = pad.size.width();
            const double h = pad.size.height();
            const double a = qDegreesToRadians(pad.rotation);
            double halfX = 0.0;
            double halfY = 0.0;
            if (pad.shape == IrPadShape::Rect) {
                // Half the bounding box of a turned rectangle: each half side adds its projection
                // on the axis. A 2 x 1 pad at 90° gives halfX = 0 + 0.5 and halfY = 1 + 0.
                halfX = std::abs(w / 2 * std::cos(a)) + std::abs(h / 2 * std::sin(a));
                halfY = std::abs(w / 2 * std::sin(a)) + std::abs(h / 2 * std::cos(a));
            } else {
                // An oval is a segment with round ends, so its box is the projected half segment
                // plus the end radius. A 1 x 2 pad at 0° has its axis at 90°: halfX is 0 + 0.5 and
                // halfY is 0.5 + 0.5. At 30° a 2 x 1 pad has halfX 0.5 * 0.866 + 0.5 = 0.933 and
                // halfY 0.75.
                const double axis = w >= h ? a : a + M_PI / 2;
                halfX = std::abs(w - h) / 2 * std::abs(std::cos(axis)) + std::min(w, h) / 2;
                halfY = std::abs(w - h) / 2 * std::abs(std::sin(axis)) + std::min(w, h) / 2;
            }
            const double r = qDegreesToRadians(pins.at(i).rotation);
            // Starting from the infinities lets the first point set all four bounds, wherever it
            // lies.
            double left = qInf(), right = -qInf(), bottom = qInf(), top = -qInf();
            for (const QPointF &p : outline) {
                // Counter-clockwise turn by the pin's rotation in the y-up frame, which puts the
                // outline where the placed pin has it.
                const QPointF q(p.x() * std::cos(r) - p.y() * std::sin(r),
                                p.x() * std::sin(r) + p.y() * std::cos(r));
                left = std::min(left, q.x());
                right = std::max(right, q.x());
                bottom = std::min(bottom, q.y());
                top = std::max(top, q.y());
            }
            const QString where = QStringLiteral("%1 pad %2: outline x %3..%4, y %5..%6, the "
                                                 "answer's pad ±%7, ±%8")
                                      .arg(part.id, pad.number)
                                      .arg(left)
                                      .arg(right)
                                      .arg(bottom)
                                      .arg(top)
                                      .arg(halfX)
                                      .arg(halfY);
            // The signed edges are compared, not the extents, so an outline of the right size that
            // is off the pin's centre fails too.
            QVERIFY2(std::abs(left + halfX) < 0.001 && std::abs(right - halfX) < 0.001 &&
                         std::abs(bottom + halfY) < 0.001 && std::abs(top - halfY) < 0.001,
                     qPrintable(where));
        }
    }
    // The 13 pads of the three "across" copies.
    QCOMPARE(turned, 13);
}

// Packs the real and changed parts into one archive and checks what a single part cannot show:
// renaming of duplicates, the order of entries and repeatable output.
void TestExporterXpeditionFootprint::archiveOfAllFixtures()
{
    QList<FootprintIr> footprints;
    for (const Test::FixturePart &part : std::as_const(m_parts))
        footprints.append(part.footprint);
    footprints.append(footprints.first()); // renamed with a note
    const QString path = m_dir.filePath("all_Footprints.zip");
    ExporterXpeditionFootprint exporter;
    QVERIFY(
        exporter.exportFootprintLibrary(footprints, "L", path, false, false, {}, {}, false, {}));
    const QString base = XpeditionHkp::sanitizeName(footprints.first().name);
    // The note gives the footprint's own name on the left and the sanitized, suffixed name on the
    // right. Contains is used because the other parts may add notes of their own.
    QVERIFY(
        exporter.diagnostics().contains(QStringLiteral("Xpedition 封装名称重复，已重命名：%1 -> %2")
                                            .arg(footprints.first().name, base + "_2")));
    QString output;
    const int code = Test::unzipTest(path, &output);
    // A code of -1 means unzip could not be run. That is tolerated on a developer's machine, where
    // Python still reads the archive below, but not when CI is "true".
    if (code == -1 && qEnvironmentVariable("CI") == QLatin1String("true"))
        QFAIL("unzip is missing; scripts/setup-debian.sh installs it");
    if (code != -1)
        QVERIFY2(code == 0, qPrintable(output));
    QStringList names;
    QMap<QString, QByteArray> entries;
    QString error;
    QVERIFY2(Test::readZipWithPython(path, names, entries, &error), qPrintable(error));
    QCOMPARE(names.size(), 2 * footprints.size());
    // The duplicate was appended last, so its cell file must be the last entry: the archive
    // follows the order of the input, and a cell comes after its pads.
    QCOMPARE(names.last(), base + "_2_Cell.hkp");
    const QString again = m_dir.filePath("again_Footprints.zip");
    // The same exporter object is used again on purpose. Equal bytes show that names taken in the
    // first run are forgotten and that nothing in the archive varies from run to run.
    QVERIFY(
        exporter.exportFootprintLibrary(footprints, "L", again, false, false, {}, {}, false, {}));
    QCOMPARE(Test::readFile(again), Test::readFile(path));
}

void TestExporterXpeditionFootprint::goldenTexts_data()
{
    QTest::addColumn<QString>("id");
    QTest::newRow("SOT-23") << "C8545";
    QTest::newRow("DIP-8") << "C46749";
}

// Compares both texts of a part with stored files. compareWithGolden returns a description of the
// difference, empty when they agree. The cell takes the sanitized name, as in the exported
// archive.
void TestExporterXpeditionFootprint::goldenTexts()
{
    QFETCH(QString, id);
    const Test::FixturePart part = Test::loadFixturePart(id);
    QVERIFY(!part.id.isEmpty());
    const QString name = XpeditionHkp::sanitizeName(part.footprint.name);
    const QString pads = Test::compareWithGolden(
        "xpedition/" + id + "_Pads.hkp",
        QString::fromUtf8(XpeditionHkp::buildPadstackLibraryFile(part.footprint)));
    const QString cell = Test::compareWithGolden(
        "xpedition/" + id + "_Cell.hkp",
        QString::fromUtf8(XpeditionHkp::buildCellLibraryFile(part.footprint, name)));
    QVERIFY2(pads.isEmpty(), qPrintable(pads));
    QVERIFY2(cell.isEmpty(), qPrintable(cell));
}

// Fixes the naming rules and the exact lines on hand-made pads. Sizes are in millimetres and names
// in thousandths of an inch: 1.5 x 1.0 becomes 59.0551x39.3701.
void TestExporterXpeditionFootprint::namesAndHoles()
{
    IrPad smd;
    smd.number = "1";
    smd.size = QSizeF(1.5, 1.0);
    QCOMPARE(XpeditionHkp::padName(smd), QStringLiteral("PAD_RECTANGLE_59.0551x39.3701"));
    QCOMPARE(XpeditionHkp::padstackName(smd),
             QStringLiteral("PAD_RECTANGLE_59.0551x39.3701_TOP_SMD"));
    // The name puts the diameter before the length in both directions, 0.8 as 31.4961 and 1.6 as
    // 62.9921. The suffix _Y is what keeps a slot along y apart from one along x.
    QCOMPARE(XpeditionHkp::holeName(0.8, 1.6, false, true), QStringLiteral("HOLE_31.4961x62.9921"));
    QCOMPARE(XpeditionHkp::holeName(0.8, 1.6, true, true),
             QStringLiteral("HOLE_31.4961x62.9921_Y"));
    QCOMPARE(XpeditionHkp::holeName(1.0, 0.0, false, false),
             QStringLiteral("HOLE_39.3701_NONPLATED"));
    QCOMPARE(XpeditionHkp::th(-0.000001), QStringLiteral("0.0000")); // not "-0.0000"

    FootprintIr f;
    f.name = "R 0603";
    IrPad slot = smd;
    slot.number = "A\"1";
    slot.kind = IrPadKind::ThroughHole;
    slot.holeDiameter = 0.8;
    slot.holeLength = 1.6;
    IrPad via;
    via.kind = IrPadKind::ThroughHole;
    via.shape = IrPadShape::Ellipse;
    via.size = QSizeF(0.6, 0.6);
    via.holeDiameter = 0.3;
    // This number takes VIA1 although its pad comes after the via in the list, so the exporter has
    // to know the pad numbers before it names a via; the via then becomes VIA2.
    IrPad numberedLikeAVia = smd;
    numberedLikeAVia.number = "VIA1";
    IrPad upright = slot; // long along y: so is its slot
    upright.number = "U";
    upright.size = QSizeF(1.0, 1.5);
    f.pads = {smd, slot, via, numberedLikeAVia, upright};
    // The third value is half the diameter: 0.5 gives the 1.0 mm of HOLE_39.3701_NONPLATED. The
    // second hole has size 0 and must not produce a pin.
    f.holes = {IrHole{1.0, 1.0, 0.5, false}, IrHole{2.0, 2.0, 0.0, false}};
    const QString pads = QString::fromUtf8(XpeditionHkp::buildPadstackLibraryFile(f));
    // Without hole points the slot follows the longer side of its pad. This pad is 1.5 x 1.0, so
    // the length 1.6 mm goes to WIDTH; the upright pad below has the two values exchanged.
    QVERIFY(pads.contains("...HOLE_NAME \"HOLE_31.4961x62.9921\"\n.Hole \"HOLE_31.4961x62.9921\"\n"
                          "..POSITIVE_TOLERANCE 0\n..NEGATIVE_TOLERANCE 0\n"
                          "..HOLE_OPTIONS PLATED DRILLED USER_GENERATED_NAME\n..SLOT\n"
                          "...WIDTH 62.9921\n...HEIGHT 31.4961\n"));
    QVERIFY(
        pads.contains("...HOLE_NAME \"HOLE_31.4961x62.9921_Y\"\n.Hole \"HOLE_31.4961x62.9921_Y\"\n"
                      "..POSITIVE_TOLERANCE 0\n..NEGATIVE_TOLERANCE 0\n"
                      "..HOLE_OPTIONS PLATED DRILLED USER_GENERATED_NAME\n..SLOT\n"
                      "...WIDTH 31.4961\n...HEIGHT 62.9921\n"));
    // The mask pad is 8 thousandths larger in each direction: 59.0551 + 8 = 67.0551 and 39.3701 +
    // 8 = 47.3701.
    QVERIFY(pads.contains(".PAD \"PAD_RECTANGLE_59.0551x39.3701_MASK\"\n..PAD_OPTIONS "
                          "USER_GENERATED_NAME\n..OFFSET (0, 0)\n..RECTANGLE\n...WIDTH 67.0551\n"
                          "...HEIGHT 47.3701\n"));
    // Two pads of this footprint, numbered 1 and VIA1, have the same shape and size and must share
    // one padstack definition.
    QCOMPARE(pads.count(".PADSTACK \"PAD_RECTANGLE_59.0551x39.3701_TOP_SMD\""), 1);
    QVERIFY(pads.contains(".PADSTACK \"HOLE_39.3701_NONPLATED_TH\""));
    const QString cell = QString::fromUtf8(XpeditionHkp::buildCellLibraryFile(f, "R_0603"));
    QVERIFY(cell.contains(" ..PIN \"A\\\"1\"\n"));
    // A via gets a pin name that is no pad's number.
    QVERIFY(cell.contains(" ..PIN \"VIA2\"\n"));
    QVERIFY(cell.contains(" ..PIN \"MH1\"\n"));
    QVERIFY(!cell.contains("\"MH2\""));
    QVERIFY(cell.contains(" ..MOUNT_TYPE THROUGH\n"));

    // Two equal pads whose slots run along x and along y: a padstack each, each with its own
    // hole, never one shared by both.
    IrPad alongX = slot;
    // The points lie 0.8 mm apart, the length 1.6 less the diameter 0.8. Both pads keep the size
    // 1.5 x 1.0, so it is the points and not the pad's longer side that decide the direction here.
    alongX.holePoints = {{0.0, 0.0}, {0.8, 0.0}};
    IrPad alongY = slot;
    alongY.number = "B";
    alongY.x = 3.0;
    // Hole points are board coordinates, not offsets from the pad, hence the x of 3.0 that matches
    // the pad's own.
    alongY.holePoints = {{3.0, 0.0}, {3.0, 0.8}};
    QVERIFY(XpeditionHkp::padstackName(alongX) != XpeditionHkp::padstackName(alongY));
    FootprintIr twoWays;
    twoWays.name = "SLOTS";
    twoWays.pads = {alongX, alongY};
    const QString stacks = QString::fromUtf8(XpeditionHkp::buildPadstackLibraryFile(twoWays));
    QCOMPARE(stacks.count(".PADSTACK "), 2);
    QVERIFY(stacks.contains(".PADSTACK \"" + XpeditionHkp::padstackName(alongY) +
                            "\"\n..PADSTACK_TYPE PIN_THROUGH\n"));
    QVERIFY(stacks.contains("...HOLE_NAME \"HOLE_31.4961x62.9921\"\n"));
    QVERIFY(stacks.contains("...HOLE_NAME \"HOLE_31.4961x62.9921_Y\"\n"));
}

void TestExporterXpeditionFootprint::customPadsAreNotMirrored()
{
    // An L-shaped pad: its foot points down on the y-down board, so down (negative y) in the
    // file; the pin is not turned again.
    IrPad pad;
    pad.number = "1";
    pad.shape = IrPadShape::Polygon;
    pad.size = QSizeF(1.0, 1.0);
    // The polygon already stands as it does on the board. This rotation is set to show that the
    // pin ignores it, as a second turn would misplace the foot.
    pad.rotation = 90.0;
    pad.polygon = {QPointF(0, 0),     QPointF(1, 0),   QPointF(1, 0.2),
                   QPointF(0.2, 0.2), QPointF(0.2, 1), QPointF(0, 1)};
    FootprintIr f;
    f.name = "L";
    f.pads = {pad};
    const QString pads = QString::fromUtf8(XpeditionHkp::buildPadstackLibraryFile(f));
    // Only y changes sign: (1, 0.2) becomes (39.3701, -7.8740). The points at y = 0 must not come
    // out as "-0.0000" after the change.
    QVERIFY(pads.contains("....XY (0.0000, 0.0000) (39.3701, 0.0000) (39.3701, -7.8740) "
                          "(7.8740, -7.8740) (7.8740, -39.3701) (0.0000, -39.3701)\n"));
    const QString cell = QString::fromUtf8(XpeditionHkp::buildCellLibraryFile(f, "L"));
    QVERIFY(cell.contains("  ...ROTATION 0.0000\n"));
}

// Separates what is merely noted from what stops an export. One exporter serves the calls in turn,
// and the exact lists show that each call starts with empty diagnostics.
void TestExporterXpeditionFootprint::refusalsAndFailures()
{
    auto exporter = createFootprintExporter(TargetFormat::Xpedition);
    QVERIFY(dynamic_cast<ExporterXpeditionFootprint *>(exporter.get()));
    QCOMPARE(exporter->fileExtension(), QStringLiteral("_Footprints.zip"));
    FootprintIr good;
    good.name = "GOOD";
    good.models.append(Model3DIr{});
    FootprintIr round;
    round.name = "ROUND";
    IrPad pad;
    pad.number = "7";
    pad.shape = IrPadShape::RoundRect;
    round.pads = {pad};
    const QString path = m_dir.filePath("refused_Footprints.zip");
    // One pad that cannot be expressed refuses the whole library, so GOOD is not written either
    // and no file is left behind. The notes keep the order of the footprints.
    QVERIFY(!exporter->exportFootprintLibrary({good, round}, "L", path, false, false, {}, {}, false,
                                              {}));
    QCOMPARE(exporter->diagnostics(),
             QStringList({"Xpedition 封装 GOOD 未写入 3D 模型关联",
                          "Xpedition 封装 ROUND 的焊盘 7 形状无法表达，导出已拒绝"}));
    QVERIFY(!QFile::exists(path));
    FootprintIr blank;
    blank.name = "  ";
    // A footprint whose name is only spaces is skipped, and the export still succeeds with an
    // archive without entries.
    QVERIFY(exporter->exportFootprintLibrary({blank}, "L", path, false, false, {}, {}, false, {}));
    QCOMPARE(exporter->diagnostics(), QStringList{"跳过名称为空的 Xpedition 封装"});
    // 22 bytes is the end record of a ZIP archive, which is the entire file when there are no
    // entries.
    QCOMPARE(Test::readFile(path).size(), 22);
    // On Linux this device opens normally and fails on writing with "no space left", which reaches
    // the error path without filling a disk. Other systems skip the block.
    if (QFile::exists("/dev/full")) {
        QVERIFY(!exporter->exportFootprintLibrary({good}, "L", "/dev/full", false, false, {}, {},
                                                  false, {}));
        // The last entry is read because GOOD has a model and so adds its note before the write
        // fails. The message carries the file's name without its directory.
        QCOMPARE(exporter->diagnostics().last(),
                 QStringLiteral("无法写入 Xpedition 封装 ZIP：full (No space left on device)"));
    }
    FootprintIr noModel;
    noModel.name = "N";
    // The footprint has no models of its own; the path passed as an argument is enough to cause
    // the note.
    QVERIFY(exporter->exportFootprint(noModel, m_dir.filePath("n.zip"), " model.step "));
    QCOMPARE(exporter->diagnostics(), QStringList{"Xpedition 封装 N 未写入 3D 模型关联"});
}

CORVANE_TEST_GUILESS_MAIN(TestExporterXpeditionFootprint)
#include "tst_ExporterXpeditionFootprint.moc"
