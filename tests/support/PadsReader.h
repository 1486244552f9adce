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

// The pad stack a terminal is given: its own ("PAD <index>") or the decal's default
// ("PAD 0").
struct PadsStack
{
    QString number;     // the pad number of the terminal it was given to
    int label = 0;      // the stack's label: 0 for the default stack, else the terminal's index
    double drill = 0.0; // mm; 0 for a surface pad
    bool plated = true;
    QStringList levels; // "-2", "-1", "0"
    double width = 0.0; // mm; across the finger for RF and OF
    QString shape;      // "R", "S", "RF", "OF"
    double orientation = 0.0;
    double length = 0.0;          // mm; along the finger, 0 for R and S
    double offset = 0.0;          // mm; of the finger along its orientation
    double corner = 0.0;          // mils as written; 0 for square corners (S and RF)
    double slotLength = 0.0;      // mm; 0 for a round drill
    double slotOrientation = 0.0; // degrees counter-clockwise, y up; 0 up to 180
};

struct PadsText
{
    double x = 0.0; // mm, as written (y up)
    double y = 0.0;
    double rotation = 0.0;
    double height = 0.0; // mm
    double stroke = 0.0; // mm
    QString horizontal;  // LEFT, CENTER, RIGHT
    QString vertical;    // UP, CENTER, DOWN
    QString font;        // the font line
    QString text;
};

struct PadsDecal
{
    QString name;
    int drawings = 0;
    QList<PadsText> texts;
    QList<PadsTerminal> terminals;
    QList<PadsStack> stacks; // the stack of each terminal, in terminal order
    int stackCount = 0;      // the PAD sections written
};

// One PCB decal file, a decal library of one decal ("*PADS-LIBRARY-PCB-DECALS-V9*" ...
// "*END*"), read as PADS readers read a decal: the header's counts of drawings, texts,
// terminals and stacks; each drawing; each text as three lines (placement, font, text); every
// terminal ("T" line with its pad number); then the stacks, "PAD <label> <lines>", where label 0
// is the stack of every terminal without one of its own and label n that of the n-th terminal.
// A stack line is "level size shape [shape fields] [drill plating [slot]]" with the shape
// fields "orientation length offset" for OF and "orientation length offset [corner]" for RF, an
// optional corner for S, and the slot "orientation length offset"; a through-hole stack gives
// the same drill on every line. False with the reason in *error.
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
