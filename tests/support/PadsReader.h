#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace Corvane::Test {

// A strict reader of the PADS ASCII texts our writers produce: a PCB decal file, the
// schematic decal library and the part-type library. Counts in headers must equal what
// follows; every line must have its fields. Values are converted from mils to millimetres.

struct PadsTerminal
{
    double x = 0.0; // mm, as written (y up)
    double y = 0.0;
    QString number;
};

struct PadsStack
{
    QString number;
    double drill = 0.0; // mm
    bool plated = true;
    QStringList levels; // "-2", "-0"
    double width = 0.0; // mm; across the finger for RF and OF
    QString shape;      // "R", "S", "RF", "OF"
    double orientation = 0.0;
    double length = 0.0;          // mm; along the finger, 0 for R and S
    double slotLength = 0.0;      // mm; 0 for a round drill
    double slotOrientation = 0.0; // degrees counter-clockwise, y up; 0 up to 180
};

struct PadsDecal
{
    QString name;
    int drawings = 0;
    int texts = 0;
    QList<PadsTerminal> terminals;
    QList<PadsStack> stacks;
};

// One PCB decal file, a decal library of one decal ("*PADS-LIBRARY-PCB-DECALS-V9*" ...
// "*END*"). Pad-stack lines: "level size shape" for R and S, "level width OF orientation
// length offset" and "level width RF corner orientation length offset"; a slotted drill adds
// "orientation length offset" to the PAD line. False with the reason in *error.
bool readPadsDecal(const QString &text, PadsDecal &decal, QString *error);

struct PadsSchematicDecal
{
    QString name;
    QList<PadsTerminal> terminals; // the pin connection points in order
};
// The schematic decal library ("*PADS-LIBRARY-SCH-DECALS-V9*" ... "*END*").
bool readPadsSchematicDecals(const QString &text, QList<PadsSchematicDecal> &decals,
                             QString *error);

struct PadsGate
{
    QString decal;
    QStringList pins; // pin numbers in order
};
struct PadsPartType
{
    QString name;
    QString pcbDecal;
    QList<PadsGate> gates;
};
// The part-type library ("*PADS-LIBRARY-PART-TYPES-V9*" ... "*END*").
bool readPadsPartTypes(const QString &text, QList<PadsPartType> &partTypes, QString *error);

} // namespace Corvane::Test
