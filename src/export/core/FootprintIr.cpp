/*
 * Answers geometric questions about pads and their slots without changing them. The slot queries
 * build on one board axis, taken from two distinct hole points or else from the pad's longer side.
 * The pad-relative axis subtracts the rotation from it, and the placement angle chooses between
 * rotation and slot axis.
 */
#include "export/core/FootprintIr.h"

#include "export/core/RightAngle.h"

#include <QtMath>

#include <algorithm>
#include <cmath>

namespace Corvane {

namespace {

// `degrees` brought into [0, 180): an axis has no direction. An axis within rounding noise of
// x or y is taken as x or y.
double irSlotAxisAngle(double degrees)
{
    if (!std::isfinite(degrees))
        return 0.0;
    double a = std::fmod(snapToRightAngle(degrees), 180.0);
    if (a < 0.0)
        a += 180.0;
    // A tiny negative remainder plus 180 can land on 180 itself, which is the x axis again and
    // outside the range.
    if (180.0 - a < 1e-9)
        a = 0.0;
    return a;
}

} // namespace

double IrPad::slotAngle() const
{
    if (holePoints.size() == 2) {
        const QPointF along = holePoints.at(1) - holePoints.at(0);
        if (std::hypot(along.x(), along.y()) > 1e-9) // y down: counter-clockwise as seen
            return irSlotAxisAngle(qRadiansToDegrees(std::atan2(-along.y(), along.x())));
    }
    const bool tall = size.height() > size.width();
    return irSlotAxisAngle(rotation + (tall ? 90.0 : 0.0));
}

double IrPad::slotAngleInPad() const
{
    // A slot at 30 on a pad rotated by 90 gives -60, which wraps to 120.
    return irSlotAxisAngle(slotAngle() - rotation);
}

bool IrPad::slotAlongPadY() const
{
    const double a = slotAngleInPad();
    return a > 45.0 && a < 135.0;
}

double IrPad::slotPlacementAngle() const
{
    const bool round = (shape == IrPadShape::Ellipse || shape == IrPadShape::Oval) &&
                       std::abs(size.width() - size.height()) <= 1e-9;
    if (!round || kind != IrPadKind::ThroughHole || !(holeLength > 0.0))
        return snapToRightAngle(rotation);
    return isRightAngleMultiple(slotAngleInPad()) ? snapToRightAngle(rotation) : slotAngle();
}

bool FootprintIr::hasThroughHolePads() const
{
    return std::any_of(pads.cbegin(), pads.cend(), [](const IrPad &pad) {
        return pad.kind == IrPadKind::ThroughHole && !pad.number.isEmpty();
    });
}

} // namespace Corvane
