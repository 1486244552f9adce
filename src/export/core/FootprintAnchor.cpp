/*
 * Reduces a footprint to one axis-aligned box and takes the centre of that box as its anchor.
 * Elements go in as single points or as two opposite corners, so their order does not matter.
 * Stroke widths are left out: a track counts by its points alone.
 */
#include "export/core/FootprintAnchor.h"

#include <algorithm>
#include <limits>

namespace Corvane {

FootprintBounds footprintBounds(const FootprintIr &footprint)
{
    // Starts inside out, so the first point replaces all four limits, and with no point at all
    // isValid() is false. The maxima need -max(), because min() of a double is the smallest
    // positive normal value.
    FootprintBounds bounds{std::numeric_limits<double>::max(), std::numeric_limits<double>::max(),
                           -std::numeric_limits<double>::max(),
                           -std::numeric_limits<double>::max()};
    const auto add = [&bounds](double x, double y) {
        bounds.minX = std::min(bounds.minX, x);
        bounds.minY = std::min(bounds.minY, y);
        bounds.maxX = std::max(bounds.maxX, x);
        bounds.maxY = std::max(bounds.maxY, y);
    };
    // Two opposite corners are enough: x = 10 with half width 2 gives 8 to 12.
    const auto addBox = [&add](double x, double y, double halfWidth, double halfHeight) {
        add(x - halfWidth, y - halfHeight);
        add(x + halfWidth, y + halfHeight);
    };
    for (const IrPad &pad : footprint.pads) // rotation ignored
        addBox(pad.x, pad.y, pad.size.width() / 2.0, pad.size.height() / 2.0);
    for (const IrTrack &track : footprint.tracks) {
        for (const QPointF &point : track.points)
            add(point.x(), point.y());
    }
    for (const IrHole &hole : footprint.holes)
        addBox(hole.x, hole.y, hole.radius, hole.radius);
    for (const IrCircle &circle : footprint.circles)
        addBox(circle.centerX, circle.centerY, circle.radius, circle.radius);
    for (const IrRectangle &rectangle : footprint.rectangles) {
        add(rectangle.rect.x(), rectangle.rect.y());
        add(rectangle.rect.x() + rectangle.rect.width(),
            rectangle.rect.y() + rectangle.rect.height());
    }
    for (const IrArc &arc : footprint.arcs) // the full circle, whatever the sweep
        addBox(arc.centerX, arc.centerY, arc.radius, arc.radius);
    for (const IrText &text : footprint.texts)
        add(text.x, text.y);
    for (const IrSolidRegion &region : footprint.solidRegions) {
        for (const QPointF &point : region.points)
            add(point.x(), point.y());
    }
    return bounds;
}

QPointF footprintAnchor(const FootprintIr &footprint)
{
    FootprintBounds bounds = footprintBounds(footprint);
    // Without this the huge limits would cancel out and put the anchor at (0, 0).
    if (!bounds.isValid())
        bounds = FootprintBounds{0.0, 0.0, 1.0, 1.0};
    return QPointF((bounds.maxX + bounds.minX) * 0.5, (bounds.maxY + bounds.minY) * 0.5);
}

} // namespace Corvane
