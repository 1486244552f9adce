#pragma once

#include "export/core/FootprintIr.h"

#include <QPointF>

namespace Corvane {

// The extent of a footprint in IR millimetres (y down): its pads (rotation ignored), tracks,
// holes, circles, rectangles, arcs (as full circles), text anchors and solid regions.
// Empty bounds have min > max.
struct FootprintBounds
{
    double minX = 0.0;
    double minY = 0.0;
    double maxX = 0.0;
    double maxY = 0.0;

    bool isValid() const { return maxX >= minX && maxY >= minY; }
};

FootprintBounds footprintBounds(const FootprintIr &footprint);

// The point of the IR frame (mm, y down) that every writer puts at its footprint's origin:
// the centre of the bounds, or (0.5, 0.5) for a footprint without elements. One function, so
// that every target places a part exactly where our KiCad footprint does.
QPointF footprintAnchor(const FootprintIr &footprint);

} // namespace Corvane
