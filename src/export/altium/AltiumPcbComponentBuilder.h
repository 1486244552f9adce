#pragma once

#include "export/altium/AltiumPcbComponent.h"
#include "export/core/FootprintIr.h"

#include <QString>
#include <utility>

namespace Corvane {

// Turns a footprint of the IR (mm, y down) into a .PcbLib footprint model (internal units,
// y up), its origin on footprintAnchor (as in every target), with one 3D body per embedded STEP
// model. Never fails: what the format cannot carry (an element on a layer without an Altium
// counterpart gets layer 0) is refused later by the library writer's validation.

// stepPath: a STEP file to embed instead of the footprint's own STEP models ("" for those).
AltiumPcbComponent buildAltiumPcbComponent(const FootprintIr &footprint,
                                           const QString &stepPath = QString());
AltiumPcbPad buildPcbPad(const IrPad &pad);
// Why the footprint cannot be written, or "" when it can: a through-hole polygon pad whose
// outline is not centred on its hole (an Altium pad's rectangle is centred on its hole, and
// moving the pad onto its outline would move the hole).
QString throughHoleOutlineRefusal(const FootprintIr &footprint);
AltiumPcbRegion buildPcbRegion(const IrSolidRegion &region);
void buildPcbComponentBodies(AltiumPcbComponent &component);
// The stable id of model `index` of a footprint, "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".
QString pcbBodyModelId(const QString &footprintName, int index);
// IR layer id to Altium layer number; 0 for IR layers without one.
int altiumLayerFromIr(int irLayer);

// The frame change, in one place: IR x stays, IR y (down) is negated (Altium's y is up).
qint32 toAltiumX(double xMm);
qint32 toAltiumY(double yMm);
// IR arcs sweep clockwise on the y-down board from the smaller to the larger angle; Altium
// arcs sweep counter-clockwise on the y-up board. Returns Altium's start and end in [0, 360);
// a sweep of 360 degrees or more becomes the full circle 0 to 360.
std::pair<double, double> toAltiumArcAngles(double irStartAngle, double irEndAngle);

} // namespace Corvane
