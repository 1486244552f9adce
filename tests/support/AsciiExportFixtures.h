#pragma once

#include "export/core/FootprintIr.h"
#include "export/core/SymbolIr.h"

#include <QList>
#include <QPointF>
#include <QString>
#include <QStringList>

#include <functional>

namespace Corvane::Test {

// One saved EasyEDA answer of tests/fixtures/easyeda, through the importer and both IR
// builders.
struct FixturePart
{
    QString id; // "C2040"
    FootprintIr footprint;
    SymbolIr symbol;
};

// Every "C*.json" answer of the fixtures, in name order, found at run time.
QList<FixturePart> loadFixtureParts();
// For a writer test over the fixtures: debug lines off, a comma-decimal locale (so a number
// written through the locale shows at once), and every fixture part loaded.
QList<FixturePart> startFixtureTest();
// The one answer of this id; an empty id when it is missing.
FixturePart loadFixturePart(const QString &id);
// The answer saved at `path` (a file of the fixtures' form anywhere, such as a changed copy of
// a real answer in a test's own folder), named `id`; an empty id when it cannot be read.
FixturePart loadAnswerFile(const QString &path, const QString &id);
// A copy of the real answer `id` whose footprint shapes (the strings of
// packageDetail.dataStr.shape) went through `change`, saved into `folder` as "<newId>.json"
// and read back as above; an empty id when the answer is missing.
FixturePart changedFixturePart(const QString &id, const QString &newId, const QString &folder,
                               const std::function<QString(const QString &shape)> &change);

// Changed copies of the real answer C2961147 (a DC jack with three slotted pads), saved into
// `folder`, each with its pad 2 (a 1.8 x 4 mm oval, a 1 mm wide and 3 mm long slot) changed
// to show where a slot lies: "round-y", a round 4 mm pad whose hole points run along y;
// "wide-y", a pad wider than tall with its hole points along y; "slot36", a tall pad turned so
// that it follows hole points at 36 degrees on the answer's y-down axes (144 degrees
// counter-clockwise as seen); "slot72", a round pad with hole points at 72 degrees (108 as
// seen). Each footprint's name ends in "_" and the case's name. Empty when the answer is
// missing.
QList<FixturePart> slottedPadCopies(const QString &folder);

// A changed copy of the real answer `id`, saved into `folder` as "<id>-<name>.json", whose
// k-th slotted pad is turned about its centre by turns[k % turns.size()] degrees (counter-
// clockwise as seen, the sense of a pad's rotation): with its hole points when
// `withHolePoints`, so that its slot stays along the pad, else without them, so that the
// slot keeps its place and runs obliquely to the pad. Hole points are written to four
// decimals, as answers hold them. The footprint name ends in "_" and `name`; an empty id when
// the answer is missing.
FixturePart turnedSlotCopy(const QString &id, const QString &name, const QString &folder,
                           const QList<double> &turns, bool withHolePoints);

// Turned copies of the real slotted answers (C2961147, a DC jack with pins at 0, 90 and 180;
// C309274, an audio jack with pins at 270; C165948, a USB-C receptacle with tall pads at 0):
// "turn90" and "turn30" (the jack's pads turned with their slots: pins at 90 to 270 and at
// oblique angles), "oblique" (the audio jack's pads at 36, 72, 108 and 144 degrees with their
// slots), and three "across" copies whose pads turned by 30 degrees without their hole
// points, so that every slot runs obliquely to its oval pad. Empty when an answer is missing.
QList<FixturePart> turnedSlotCopies(const QString &folder);

// The data rows "C2040", "C8545" ... of a test over every part, each with its index in
// `parts` as the one int column "index".
void addFixtureRows(const QList<FixturePart> &parts);

// Whether `message` is one of `reasons`: message texts in which "%1" stands for any name. A
// writer test over the fixtures states which reasons a writer may give for refusing a part,
// never which parts it refuses, so that an answer added later is judged by its content.
bool isKnownRefusal(const QString &message, const QStringList &reasons);

// A reason a writer gives for refusing a part ("%1" stands for any text), with the property of
// the part that the reason names. A writer test over the fixtures lists the refusals a writer
// may give, never which parts it refuses: a refused part must have what its reason names.
struct KnownRefusal
{
    QString reason;
    std::function<bool(const FixturePart &part)> holds;
};
// The reason the export stage shows the user for a part the writer refused, from the writer's
// diagnostics, by the stage's own rule.
QString stageRefusalReason(const QStringList &diagnostics);
// "" when the writer's refusal of `part`, as the stage shows it, is one of `known` and the part
// has what that reason names; else what is wrong, with every diagnostic.
QString checkRefusal(const FixturePart &part, const QStringList &diagnostics,
                     const QList<KnownRefusal> &known);

// A pad as our KiCad footprint writer places it: millimetres about the KiCad origin, y down.
struct ReferencePad
{
    QString number;
    double x = 0.0;
    double y = 0.0;
    double angle = 0.0; // degrees, counter-clockwise as seen
    double width = 0.0;
    double height = 0.0;
    double drill = 0.0;
    // The sides of an oval drill (a slot) along the pad's own x and y; both 0 for a round one.
    double drillWidth = 0.0;
    double drillHeight = 0.0;
};
// The pads of the KiCad footprint document of the footprint, read back from its text.
QList<ReferencePad> kicadReferencePads(const FootprintIr &footprint);

// A pin as our KiCad symbol writer places it: millimetres, y up.
struct ReferencePin
{
    QString number;
    double x = 0.0;
    double y = 0.0;
    int unit = 0;  // KiCad unit, 0 for all units
    QPointF inner; // the pin's other end, towards the body
};
// The pins of the KiCad symbol library of the symbol, read back from its text.
QList<ReferencePin> kicadReferencePins(const SymbolIr &symbol);

// A pin as a symbol writer wrote it, in millimetres with y up.
struct WrittenPin
{
    QString number;
    int part = 0; // 0-based part (unit) of the file section it was found in
    QPointF at;   // connection point
    bool hasOtherEnd = false;
    QPointF otherEnd; // the end towards the body, when the format carries it
};
// "" when every written pin lies where our KiCad symbol has it, compared by the vector from
// the first written pin (a writer may place the whole symbol elsewhere), and its other end,
// when given, where KiCad's pin line ends; else what differs. A pin common to all units is
// looked up in KiCad's common unit.
QString compareWithKicadPins(const SymbolIr &symbol, const QList<WrittenPin> &pins);

} // namespace Corvane::Test
