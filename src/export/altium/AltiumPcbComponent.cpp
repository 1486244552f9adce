/*
 * Measures a footprint and shifts it to a new origin. boundingBox feeds the points of each shape
 * that counts to widen, which grows a single 64-bit box; region vertices are doubles and first
 * pass through one of two conversions, picked by the caller.
 */
#include "export/altium/AltiumPcbComponent.h"

#include <cmath>
#include <limits>

namespace Corvane {

namespace {

qint64 saturatedInt64(double value)
{
    if (std::isnan(value))
        return 0;
    // As a double this literal is 2^63, one more than the largest qint64, so >= has to catch it
    // before the cast, which would be undefined.
    if (value >= 9223372036854775807.0)
        return std::numeric_limits<qint64>::max();
    if (value <= -9223372036854775808.0)
        return std::numeric_limits<qint64>::min();
    return static_cast<qint64>(std::trunc(value));
}

// Unlike in saturatedInt64, infinities become 0. Finite values are clamped, 3e9 to 2147483647, and
// fractions are cut towards zero, -2.7 to -2.
qint64 cutToInt32(double value)
{
    if (!std::isfinite(value))
        return 0;
    if (value >= 2147483647.0)
        return std::numeric_limits<qint32>::max();
    if (value <= -2147483648.0)
        return std::numeric_limits<qint32>::min();
    return static_cast<qint32>(std::trunc(value));
}

void widen(PcbBoundingBox &box, qint64 x, qint64 y)
{
    // The first point replaces the initial zeros, which would otherwise pull the origin into the
    // box.
    if (!box.valid) {
        box = {x, y, x, y, true};
        return;
    }
    box.minX = std::min(box.minX, x);
    box.minY = std::min(box.minY, y);
    box.maxX = std::max(box.maxX, x);
    box.maxY = std::max(box.maxY, y);
}

} // namespace

PcbBoundingBox AltiumPcbComponent::boundingBox(bool saturate) const
{
    PcbBoundingBox box;
    for (const AltiumPcbPad &pad : pads)
        widen(box, pad.x, pad.y);
    for (const AltiumPcbTrack &track : tracks) {
        widen(box, track.x1, track.y1);
        widen(box, track.x2, track.y2);
    }
    for (const AltiumPcbArc &arc : arcs) {
        // Computed in 64 bits because centre plus or minus radius can leave the 32-bit range. The
        // whole circle counts, even for a short arc.
        widen(box, qint64(arc.x) - arc.radius, qint64(arc.y) - arc.radius);
        widen(box, qint64(arc.x) + arc.radius, qint64(arc.y) + arc.radius);
    }
    for (const AltiumPcbFill &fill : fills) {
        widen(box, fill.x1, fill.y1);
        widen(box, fill.x2, fill.y2);
    }
    for (const AltiumPcbRegion &region : regions) {
        for (const QPointF &vertex : region.vertices) {
            if (saturate)
                widen(box, saturatedInt64(vertex.x()), saturatedInt64(vertex.y()));
            else
                widen(box, cutToInt32(vertex.x()), cutToInt32(vertex.y()));
        }
    }
    return box;
}

// The offset is subtracted, so passing an anchor's coordinates puts that anchor at (0, 0). Call it
// before buildPcbComponentBodies, which copies the model offsets and the box into bodies that are
// not moved here.
void AltiumPcbComponent::translate(qint32 dx, qint32 dy)
{
    for (AltiumPcbPad &pad : pads) {
        pad.x -= dx;
        pad.y -= dy;
    }
    for (AltiumPcbTrack &track : tracks) {
        track.x1 -= dx;
        track.y1 -= dy;
        track.x2 -= dx;
        track.y2 -= dy;
    }
    for (AltiumPcbArc &arc : arcs) {
        arc.x -= dx;
        arc.y -= dy;
    }
    for (AltiumPcbFill &fill : fills) {
        fill.x1 -= dx;
        fill.y1 -= dy;
        fill.x2 -= dx;
        fill.y2 -= dy;
    }
    for (AltiumPcbRegion &region : regions) {
        for (QPointF &vertex : region.vertices)
            vertex -= QPointF(dx, dy);
    }
    for (AltiumPcbText &text : texts) {
        text.x -= dx;
        text.y -= dy;
    }
    for (AltiumPcbEmbeddedModel &model : embeddedModels) {
        model.offsetX -= dx;
        model.offsetY -= dy;
    }
}

} // namespace Corvane
