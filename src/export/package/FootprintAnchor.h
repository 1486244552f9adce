#pragma once

#include "export/core/FootprintIr.h"

#include <QPointF>

namespace Corvane {

// The point (mm, in the record's y-down frame) that the package writers put at their
// footprint's origin: the centre of the bounds of its pads, tracks, holes, circles,
// rectangles, arcs, texts and regions, as our KiCad footprints have it, or (0.5, 0.5) when the
// footprint has nothing to bound. The records themselves stay absolute.
QPointF footprintAnchor(const FootprintIr &footprint);

} // namespace Corvane
