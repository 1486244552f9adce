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

    static QString padName(const IrPad &pad);
    static QString padstackName(const IrPad &pad);
    // "HOLE_<diameter>" or, for a slot, "HOLE_<diameter>x<length>" with "_Y" when it runs
    // along y; "_NONPLATED" at the end when not plated.
    static QString holeName(double diameter, double length, bool alongY, bool plated);
    // Whether the slot of a pad runs along the pad's own y (as its pin turns it) rather than
    // its x: along its hole points (the nearer axis for a slot oblique to the pad), else along
    // the pad's longer side, as our KiCad footprint's drill oval has it. The pin's rotation
    // then turns pad and slot together.
    static bool slotAlongY(const IrPad &pad);
    // The rotation of the pin of a pad: 0 for a custom pad, whose outline carries its
    // orientation; else the pad's, except that a round pad turns to a slot oblique to it.
    static double pinRotation(const IrPad &pad);

    // A length in millimetres as TH, four decimals, never "-0.0000".
    static QString th(double mm);

    // The cell's origin (mm, y down): footprintAnchor, the origin every target shares.
    static QPointF origin(const FootprintIr &footprint);

    static QByteArray buildPadstackLibraryFile(const FootprintIr &footprint);
    static QByteArray buildCellLibraryFile(const FootprintIr &footprint, const QString &cellName);
};

} // namespace Corvane
