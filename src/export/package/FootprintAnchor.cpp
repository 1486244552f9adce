/*
 * Reduces the bounds ExporterFootprint finds for a footprint to their centre.
 */
#include "export/package/FootprintAnchor.h"

#include "export/kicad/ExporterFootprint.h"

namespace Corvane {

QPointF footprintAnchor(const FootprintIr &footprint)
{
    ExporterFootprint::Bounds bounds = ExporterFootprint::footprintBounds(footprint);
    // Negated so that NaN bounds fail too; the unit box then gives (0.5, 0.5).
    if (!(bounds.maxX >= bounds.minX && bounds.maxY >= bounds.minY))
        bounds = ExporterFootprint::Bounds{0.0, 0.0, 1.0, 1.0};
    return QPointF((bounds.maxX + bounds.minX) * 0.5, (bounds.maxY + bounds.minY) * 0.5);
}

} // namespace Corvane
