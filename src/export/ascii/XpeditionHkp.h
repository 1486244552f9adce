#pragma once

#include "export/core/FootprintIr.h"

#include <QByteArray>
#include <QPointF>
#include <QString>

namespace Corvane {

// The two HKP files of one Xpedition footprint: the padstack library "<name>_Pads.hkp" and
// the cell library "<name>_Cell.hkp". Lengths are TH (thousandths of an inch) with four
// decimals; coordinates are relative to the centre of the footprint's own bounds with y up
// (IR y negated), custom pad outlines included. Angles are degrees, counter-clockwise as in
// the KiCad writer. Pure functions; nothing fails in them.
class XpeditionHkp
{
public:
    struct LayerKeyword
    {
        QString keyword; // "GRAPHIC", "SILKSCREEN_OUTLINE" ...; empty: no keyword
        QString side;    // "MNT_SIDE" or "OPP_SIDE"
    };
    static LayerKeyword layerKeyword(IrLayer layer);

    // "RECTANGLE", "ROUND", "OBLONG", "CUSTOM" (an outline of at least three points); empty
    // when the shape cannot be expressed.
    static QString padShapeWord(const IrPad &pad);

    // Trimmed; each character other than an ASCII letter, digit, '_', '.' or '-' becomes '_';
    // "unnamed" when nothing is left.
    static QString sanitizeName(const QString &name);
    // Backslash doubled, double quote escaped, CR and LF each a blank; no quotes around.
    static QString escapeText(const QString &text);

    // The name of a pad definition, from its shape, size and hole; a pad turned to a slot
    // oblique to it (see pinRotation) is named by its turned outline.
    static QString padName(const IrPad &pad);
    // The pad's name and where its hole runs ("_Y" for a slot along the pin's y): pads whose
    // slots run differently never share a padstack.
    static QString padstackName(const IrPad &pad);
    // The same name when the pad's name is known already.
    static QString padstackNameOf(const IrPad &pad, const QString &padName);
    // "HOLE_<diameter>" or, for a slot, "HOLE_<diameter>x<length>" with "_Y" when it runs
    // along y; "_NONPLATED" at the end when not plated.
    static QString holeName(double diameter, double length, bool alongY, bool plated);
    // Whether the slot of a pad runs along its pin's y rather than its x: along its hole
    // points, else along the pad's longer side, as our KiCad footprint's drill oval has it.
    // The pin's rotation then turns pad and slot together.
    static bool slotAlongY(const IrPad &pad);
    // The rotation of the pin of a pad: 0 for a custom pad, whose outline carries its
    // orientation; else the pad's. A slot runs along the pin's x or y only, so a pad with a
    // slot oblique to it turns its pin to the slot: a round pad as it is, any other with its
    // copper written as an outline turned back by as much (a CUSTOM pad).
    static double pinRotation(const IrPad &pad);

    // A length in millimetres as TH, four decimals, never "-0.0000".
    static QString th(double mm);

    // The cell's origin (mm, y down): footprintAnchor, the origin every target shares.
    static QPointF origin(const FootprintIr &footprint);

    static QByteArray buildPadstackLibraryFile(const FootprintIr &footprint);
    static QByteArray buildCellLibraryFile(const FootprintIr &footprint, const QString &cellName);
};

} // namespace Corvane
