#pragma once

#include "export/core/FootprintIr.h"

#include <QString>

namespace Corvane {

// The element writers of the KiCad footprint writer: one S-expression element (or a few
// lines) per IR element, with coordinates relative to the footprint origin (originX,
// originY in mm, y down like KiCad's board). Stateless; problems are log warnings only.
//
// Number forms (point as decimal separator whatever the locale):
//  - coordinate: floor((v - origin) * 100) / 100, two decimals (cut, not rounded);
//  - size: floor(v * 100) / 100, two decimals;
//  - plain: two decimals, rounded.
// Every text (pad numbers, texts) is written quoted and escaped.
class KicadFootprintElements
{
public:
    // One fp_line per consecutive pair of points; nothing below two points.
    static QString generateTrackLines(const IrTrack &track, double originX, double originY);
    // Four fp_lines: top, right, bottom, left edge.
    static QString generateRectangleLines(const IrRectangle &rectangle, double originX,
                                          double originY);
    static QString generatePad(const IrPad &pad, double originX, double originY);
    // A non-plated circle pad without number whose size and drill are the hole's diameter.
    static QString generateMountingHole(const IrHole &hole, double originX, double originY);
    static QString generateCircle(const IrCircle &circle, double originX, double originY);
    // Pieces of at most 180 degrees from the smaller to the larger angle; nothing for a
    // radius that is not positive.
    static QString generateArc(const IrArc &arc, double originX, double originY);
    static QString generateText(const IrText &text, double originX, double originY);
    // A filled polygon, or its outline on the courtyard layer and for keep-outs.
    static QString generateSolidRegion(const IrSolidRegion &region, double originX, double originY);

    // IR layer id to KiCad layer name; "F.Fab" (with a warning) for ids without one.
    static QString kicadLayerName(int layerId);
    // IR pad shape to KiCad pad shape: "rect", "circle", "oval", "roundrect", "custom",
    // "trapezoid".
    static QString kicadPadShapeName(int shape);

    // The pad number KiCad gets: the text inside the first parentheses when it has both
    // "(" and ")" ("1(GND)" gives "GND"), else the number unchanged.
    static QString padNumber(const QString &number);
};

} // namespace Corvane
