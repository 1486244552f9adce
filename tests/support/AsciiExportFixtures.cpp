/*
 * Turns saved EasyEDA answers into the symbol and footprint IR that writer tests run on, and reads
 * our KiCad output back as the yardstick for other writers. Loading goes from JSON text through
 * the importer to both IR builders, and a part with an empty id is the sign of failure that the
 * loaders and copy makers test for. Changed copies edit the answer's footprint shape strings, save
 * the result to a folder and load it again by the same path, so they meet the same importer as
 * real answers. The KiCad side generates the document text, parses it and collects pads or pins,
 * against which written pins are compared by offset. Refusal checks match a writer's diagnostics,
 * put through the export stage's rule, with a list of allowed reasons.
 */
#include "support/AsciiExportFixtures.h"

#include "export/core/FootprintIrBuilder.h"
#include "export/core/SymbolIrBuilder.h"
#include "export/kicad/ExporterFootprint.h"
#include "export/kicad/ExporterSymbol.h"
#include "import/EasyedaImporter.h"
#include "services/export/LibraryExportStage.h"
#include "support/SexprReader.h"
#include "support/TestFiles.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QTest>

#include <algorithm>
#include <cmath>

namespace Corvane::Test {

namespace {

// Both halves must import before any field is filled, so a part either has its id, footprint and
// symbol or is wholly default. Callers need to test only `id`.
FixturePart convertFile(const QString &path, const QString &id)
{
    FixturePart part;
    const QJsonObject result =
        QJsonDocument::fromJson(readFile(path)).object().value(QStringLiteral("result")).toObject();
    const auto symbol = EasyedaImporter::importSymbolData(result);
    const auto footprint = EasyedaImporter::importFootprintData(result);
    if (!symbol || !footprint)
        return part;
    part.id = id;
    part.footprint = buildFootprintIr(*footprint);
    part.symbol = buildSymbolIr(*symbol);
    return part;
}

FixturePart convert(const QString &fileName)
{
    // The id is the file name without its last suffix: "C2040.json" gives "C2040".
    return convertFile(fixturePath(QStringLiteral("easyeda/") + fileName),
                       QFileInfo(fileName).completeBaseName());
}

// Opens the stage's rule to the tests; never made.
class ExportStageRules : public LibraryExportStage
{
public:
    using LibraryExportStage::refusalReason;
};

} // namespace

QList<FixturePart> loadFixtureParts()
{
    QList<FixturePart> parts;
    // The order is by name and not by number, so "C165948" comes before "C2040".
    const QStringList answers =
        QDir(fixturePath(QStringLiteral("easyeda")))
            .entryList({QStringLiteral("C*.json")}, QDir::Files, QDir::Name);
    for (const QString &answer : answers) {
        FixturePart part = convert(answer);
        // An answer that does not import leaves no entry, so positions in the list are not
        // positions in the folder.
        if (!part.id.isEmpty())
            parts.append(part);
    }
    return parts;
}

QList<FixturePart> startFixtureTest()
{
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    QLocale::setDefault(QLocale(QLocale::German));
    return loadFixtureParts();
}

FixturePart loadFixturePart(const QString &id)
{
    return convert(id + QStringLiteral(".json"));
}

FixturePart loadAnswerFile(const QString &path, const QString &id)
{
    return convertFile(path, id);
}

// Only the footprint's shapes pass through `change`; the rest of the answer, the symbol included,
// is kept. The callback is called once per shape in array order, which a callback that counts pads
// relies on.
FixturePart changedFixturePart(const QString &id, const QString &newId, const QString &folder,
                               const std::function<QString(const QString &shape)> &change)
{
    QJsonObject answer =
        QJsonDocument::fromJson(
            readFile(fixturePath(QStringLiteral("easyeda/") + id + QStringLiteral(".json"))))
            .object();
    QJsonObject result = answer.value(QStringLiteral("result")).toObject();
    QJsonObject package = result.value(QStringLiteral("packageDetail")).toObject();
    QJsonObject data = package.value(QStringLiteral("dataStr")).toObject();
    // A missing key yields an empty object at each level, so this one test covers an unreadable
    // answer as well as one without footprint data.
    if (data.isEmpty())
        return {};
    QJsonArray shapes;
    for (const QJsonValue &shape : data.value(QStringLiteral("shape")).toArray())
        shapes.append(change(shape.toString()));
    // Qt's JSON objects are values: `data`, `package` and `result` are copies, and a change
    // reaches `answer` only when each is inserted back into its parent, innermost first.
    data.insert(QStringLiteral("shape"), shapes);
    package.insert(QStringLiteral("dataStr"), data);
    result.insert(QStringLiteral("packageDetail"), package);
    answer.insert(QStringLiteral("result"), result);
    const QString path = QDir(folder).filePath(newId + QStringLiteral(".json"));
    QFile file(path);
    // QFile buffers its writes, so an error may show only at the flush. The file must be complete
    // before it is read back below.
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(answer).toJson()) < 0 ||
        !file.flush())
        return {};
    file.close();
    return convertFile(path, newId);
}

// The result is all or nothing: one copy that fails empties the whole list, so a caller need only
// test for an empty one.
QList<FixturePart> slottedPadCopies(const QString &folder)
{
    struct Case
    {
        const char *name;
        const char *shape;
        double width; // EasyEDA units
        double height;
        double rotation;    // degrees, as the answer has it
        double holeDegrees; // the hole points' direction on the answer's y-down axes
    };
    // In "slot36" the hole points run at 36 degrees with y down, which is 180 - 36 = 144 as seen.
    // The pad is tall, so its long side stands at 90 before turning, and a rotation of 54 brings
    // it to 90 + 54 = 144, along the slot.
    static const Case cases[] = {
        {"round-y", "ELLIPSE", 15.748, 15.748, 0.0, 90.0},
        {"wide-y", "OVAL", 15.748, 7.0866, 0.0, 90.0},
        {"slot36", "OVAL", 7.0866, 15.748, 54.0, 36.0},
        {"slot72", "ELLIPSE", 15.748, 15.748, 0.0, 72.0},
    };
    QList<FixturePart> parts;
    for (const Case &c : cases) {
        FixturePart part = changedFixturePart(
            QStringLiteral("C2961147"), QStringLiteral("C2961147-") + QLatin1String(c.name), folder,
            [&c](const QString &shape) {
                QStringList f = shape.split(QLatin1Char('~'));
                // Splitting an empty string still gives one field, so first() has something to
                // read, and value() gives an empty string for a short shape. Whatever is not pad 2
                // goes back unchanged.
                if (f.first() != QLatin1String("PAD") || f.value(8) != QLatin1String("2"))
                    return shape;
                const double x = f.at(2).toDouble();
                const double y = f.at(3).toDouble();
                // Hole points are the centres of the slot's round ends, so the slot's length loses
                // one radius at each end. For a slot 3 mm long and 1 mm wide, half is (3 - 1) / 2
                // = 1 mm, or 3.937 units.
                const double half = (f.at(13).toDouble() - 2.0 * f.at(9).toDouble()) / 2.0;
                const double radians = c.holeDegrees * M_PI / 180.0;
                const double dx = half * std::cos(radians);
                const double dy = half * std::sin(radians);
                const auto n = [](double v) { return QString::number(v, 'f', 4); };
                f[1] = QLatin1String(c.shape);
                f[4] = n(c.width);
                f[5] = n(c.height);
                f[11] = n(c.rotation);
                // The two ends lie opposite each other about the pad's centre, as "x1 y1 x2 y2".
                // At 90 degrees dx is 0 and the points differ in y alone.
                f[14] = QStringList{n(x - dx), n(y - dy), n(x + dx), n(y + dy)}.join(' ');
                return f.join(QLatin1Char('~'));
            });
        if (part.id.isEmpty())
            return {};
        // A footprint name of its own, so that the copies can share a library.
        part.footprint.name += QLatin1Char('_') + QLatin1String(c.name);
        parts.append(part);
    }
    return parts;
}

// `turns` must hold at least one angle, because its size is the divisor that picks the turn.
FixturePart turnedSlotCopy(const QString &id, const QString &name, const QString &folder,
                           const QList<double> &turns, bool withHolePoints)
{
    // Captured by reference, so the count runs on from one shape to the next and a pad's turn
    // depends on its place among the slotted pads.
    int slotted = 0;
    FixturePart part =
        changedFixturePart(id, id + QLatin1Char('-') + name, folder, [&](const QString &shape) {
            QStringList f = shape.split(QLatin1Char('~'));
            // A length field that is missing or not a number reads as 0, so such a pad counts as
            // having no slot. The return comes before `slotted` is advanced, and round-hole pads
            // therefore use up no turn.
            if (f.first() != QLatin1String("PAD") || !(f.value(13).toDouble() > 0.0))
                return shape;
            const double turn = turns.at(slotted++ % turns.size());
            const auto n = [](double v) { return QString::number(v, 'f', 4); };
            // fmod keeps the sign of its first argument, so 360 is added first to bring small
            // negative sums into range: 0 - 30 becomes 330. A pad at 270 turned by 126 gives 756,
            // which wraps to 36.
            f[11] = n(std::fmod(f.at(11).toDouble() + turn + 360.0, 360.0));
            const QStringList ends = f.at(14).split(QLatin1Char(' '), Qt::SkipEmptyParts);
            if (withHolePoints && ends.size() == 4) {
                // y down: a turn counter-clockwise as seen.
                const double x = f.at(2).toDouble();
                const double y = f.at(3).toDouble();
                const double c = std::cos(turn * M_PI / 180.0);
                const double s = std::sin(turn * M_PI / 180.0);
                QStringList turned;
                // Each step takes one x and y pair and turns it about the pad's centre. With a
                // turn of 90, a point 1 to the right (dx 1, dy 0) lands at y - 1, which is above
                // the centre as seen.
                for (int k = 0; k < 4; k += 2) {
                    const double dx = ends.at(k).toDouble() - x;
                    const double dy = ends.at(k + 1).toDouble() - y;
                    turned << n(x + dx * c + dy * s) << n(y - dx * s + dy * c);
                }
                f[14] = turned.join(QLatin1Char(' '));
            }
            return f.join(QLatin1Char('~'));
        });
    if (part.id.isEmpty())
        return {};
    part.footprint.name += QLatin1Char('_') + name;
    return part;
}

QList<FixturePart> turnedSlotCopies(const QString &folder)
{
    struct Case
    {
        const char *id;
        const char *name;
        QList<double> turns;
        bool withHolePoints;
    };
    // The audio jack's pads stand at 270: these turns bring them to 36, 72, 108 and 144.
    const QList<Case> cases{
        {"C2961147", "turn90", {90.0}, true},
        {"C2961147", "turn30", {30.0, 200.0, 317.0}, true},
        {"C309274", "oblique", {126.0, 162.0, 198.0, 234.0}, true},
        {"C2961147", "across", {30.0}, false},
        {"C309274", "across", {30.0, -30.0, 60.0}, false},
        {"C165948", "across", {30.0, 45.0}, false},
    };
    QList<FixturePart> parts;
    for (const Case &c : cases) {
        const FixturePart part = turnedSlotCopy(QLatin1String(c.id), QLatin1String(c.name), folder,
                                                c.turns, c.withHolePoints);
        if (part.id.isEmpty())
            return {};
        parts.append(part);
    }
    return parts;
}

// The rule is called without a stage object, through the derived class whose using-declaration
// makes it accessible here.
QString stageRefusalReason(const QStringList &diagnostics)
{
    return ExportStageRules::refusalReason(diagnostics, QString());
}

QString checkRefusal(const FixturePart &part, const QStringList &diagnostics,
                     const QList<KnownRefusal> &known)
{
    const QString reason = stageRefusalReason(diagnostics);
    const QString all =
        QStringLiteral("\nthe writer's diagnostics:\n") + diagnostics.join(QLatin1Char('\n'));
    for (const KnownRefusal &refusal : known) {
        // The first entry whose text matches decides the outcome. If its property does not hold,
        // later entries are not tried, so a broad reason placed early hides a narrower one after
        // it.
        if (!isKnownRefusal(reason, {refusal.reason}))
            continue;
        if (refusal.holds(part))
            return QString();
        // The three-string form of arg() fills the places in one pass, so a "%1" inside a
        // diagnostic is left as it is.
        return QStringLiteral("%1 is refused for what it does not have: \"%2\"%3")
            .arg(part.id, reason, all);
    }
    return QStringLiteral("%1 is refused for no known reason: \"%2\"%3").arg(part.id, reason, all);
}

bool isKnownRefusal(const QString &message, const QStringList &reasons)
{
    return std::any_of(reasons.cbegin(), reasons.cend(), [&message](const QString &reason) {
        // Splitting at the placeholder comes before escaping, so that only the fixed text is
        // escaped and the joins stay a live ".+". "Pad %1 is odd" matches "Pad 7 is odd", but not
        // a message with nothing in that place or with text before or after it.
        QStringList pieces = reason.split(QStringLiteral("%1"));
        for (QString &piece : pieces)
            piece = QRegularExpression::escape(piece);
        const QRegularExpression pattern(
            QRegularExpression::anchoredPattern(pieces.join(QStringLiteral(".+"))));
        return pattern.match(message).hasMatch();
    });
}

void addFixtureRows(const QList<FixturePart> &parts)
{
    QTest::addColumn<int>("index");
    // The id goes in as an argument because addRow takes a printf format. The index is cast
    // because the value's type must match the int column, and it is valid only for the same list
    // in the same order.
    for (qsizetype i = 0; i < parts.size(); ++i)
        QTest::addRow("%s", qPrintable(parts.at(i).id)) << int(i);
}

QList<ReferencePad> kicadReferencePads(const FootprintIr &footprint)
{
    QList<ReferencePad> pads;
    const SexprNode document =
        parseSexprDocument(ExporterFootprint::generateFootprintDocument(footprint, {}));
    // The nodes point into `document`, which has to outlive the loop. Index 0 of a node is its
    // keyword, so values start at 1.
    for (const SexprNode *node : document.lists(QStringLiteral("pad"))) {
        ReferencePad pad;
        pad.number = node->text(1);
        if (const SexprNode *at = node->child(QStringLiteral("at"))) {
            pad.x = at->number(1);
            pad.y = at->number(2);
            // "(at 1 2)" has three children, keyword included, and means no rotation; "(at 1 2
            // 90)" has a fourth, the angle.
            pad.angle = at->children.size() > 3 ? at->number(3) : 0.0;
        }
        if (const SexprNode *size = node->child(QStringLiteral("size"))) {
            pad.width = size->number(1);
            pad.height = size->number(2);
        }
        if (const SexprNode *drill = node->child(QStringLiteral("drill"))) {
            // A slot is "(drill oval w h)": its drill is the narrower side.
            const bool oval = drill->text(1) == QLatin1String("oval");
            // "(drill oval 1 3)" gives a drill of 1 with sides 1 and 3, while "(drill 1)" gives a
            // drill of 1 and leaves both sides at 0. A pad without a drill keeps 0 throughout.
            pad.drill = oval ? std::min(drill->number(2), drill->number(3)) : drill->number(1);
            if (oval) {
                pad.drillWidth = drill->number(2);
                pad.drillHeight = drill->number(3);
            }
        }
        pads.append(pad);
    }
    return pads;
}

QList<ReferencePin> kicadReferencePins(const SymbolIr &symbol)
{
    QList<ReferencePin> pins;
    ExporterSymbol exporter;
    const SexprNode document =
        parseSexprDocument(exporter.generateSymbolContent(symbol, QStringLiteral("lib")));
    // Takes the unit from the end of a block's name: "X_2_1" is unit 2, and "X_0_1" is unit 0,
    // common to all.
    static const QRegularExpression unitName(QStringLiteral("_(\\d+)_\\d+$"));
    // A single-unit symbol holds its pins itself, a multi-unit one in its unit blocks.
    QList<const SexprNode *> units = document.lists(QStringLiteral("symbol"));
    units.prepend(&document);
    for (const SexprNode *unit : std::as_const(units)) {
        const QRegularExpressionMatch match = unitName.match(unit->text(1));
        // The root is left out of the name match because a symbol's own name may happen to end
        // like a unit's; its pins are always unit 0.
        const int unitNumber =
            unit != &document && match.hasMatch() ? match.captured(1).toInt() : 0;
        for (const SexprNode *node : unit->lists(QStringLiteral("pin"))) {
            ReferencePin pin;
            if (const SexprNode *number = node->child(QStringLiteral("number")))
                pin.number = number->text(1);
            double length = 0.0;
            if (const SexprNode *l = node->child(QStringLiteral("length")))
                length = l->number(1);
            if (const SexprNode *at = node->child(QStringLiteral("at"))) {
                pin.x = at->number(1);
                pin.y = at->number(2);
                // KiCad's pin angle points from the connection point towards the body.
                const double radians = at->number(3) * M_PI / 180.0;
                // With y up the sine is added: a pin of length 2.54 at angle 90 ends 2.54 above
                // its connection point.
                pin.inner =
                    QPointF(pin.x + length * std::cos(radians), pin.y + length * std::sin(radians));
            }
            pin.unit = unitNumber;
            pins.append(pin);
        }
    }
    return pins;
}

// Every offset is taken from the first pin of the list, across all parts, so a writer must shift
// all units by the same amount to pass. An empty list compares nothing and gives "".
QString compareWithKicadPins(const SymbolIr &symbol, const QList<WrittenPin> &pins)
{
    QHash<QString, ReferencePin> kicad;
    const auto key = [](const QString &number, int unit) {
        return number + QLatin1Char('/') + QString::number(unit);
    };
    // Pins are keyed by number and unit, as in "3/1", since a number may recur in another unit.
    // Within one unit a repeated number keeps the last pin read.
    for (const ReferencePin &pin : kicadReferencePins(symbol))
        kicad.insert(key(pin.number, pin.unit), pin);
    const bool multiUnit = symbol.partCount > 1;
    QPointF base;
    QPointF kicadBase;
    for (qsizetype i = 0; i < pins.size(); ++i) {
        const WrittenPin &pin = pins.at(i);
        // Units count from 1 in a multi-unit symbol; a single-unit symbol holds its pins
        // itself (0), and common pins sit in unit 0.
        QString k = key(pin.number, multiUnit ? pin.part + 1 : 0);
        if (!kicad.contains(k))
            k = key(pin.number, 0);
        if (!kicad.contains(k))
            return QStringLiteral("pin %1 of part %2 is not in the KiCad symbol")
                .arg(pin.number)
                .arg(pin.part + 1);
        const ReferencePin &reference = kicad.value(k);
        const QPointF at(reference.x, reference.y);
        // The first pin compares as zero against zero, so an error in its own place shows up as a
        // mismatch of the pins after it.
        if (i == 0) {
            base = pin.at;
            kicadBase = at;
        }
        const QPointF ours = pin.at - base;
        const QPointF theirs = at - kicadBase;
        // Each axis may differ by up to 0.011 mm. If the first pin is at (10, 10) and the second
        // at (12.54, 10), they agree with KiCad pins at (-5, 0) and (-2.46, 0), both being 2.54
        // apart in x.
        if (std::abs(ours.x() - theirs.x()) > 0.011 || std::abs(ours.y() - theirs.y()) > 0.011)
            return QStringLiteral("pin %1: %2 %3 from the first pin, KiCad %4 %5")
                .arg(pin.number)
                .arg(ours.x())
                .arg(ours.y())
                .arg(theirs.x())
                .arg(theirs.y());
        // A vector between a pin's own two ends does not depend on where the symbol was placed, so
        // no base is subtracted. This catches a pin that starts in the right place but has the
        // wrong length or direction.
        const QPointF line = pin.otherEnd - pin.at;
        const QPointF kicadLine = reference.inner - at;
        if (pin.hasOtherEnd && (std::abs(line.x() - kicadLine.x()) > 0.011 ||
                                std::abs(line.y() - kicadLine.y()) > 0.011))
            return QStringLiteral("pin %1 runs %2 %3, KiCad's %4 %5")
                .arg(pin.number)
                .arg(line.x())
                .arg(line.y())
                .arg(kicadLine.x())
                .arg(kicadLine.y());
    }
    return QString();
}

} // namespace Corvane::Test
