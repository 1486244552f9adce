#pragma once

namespace Corvane {

// Angles that rounding has moved off a right angle. A source gives a slot's direction by the
// two ends of its centre line, stored to a few decimals, so an axis meant to run along x or y
// comes out some ten-thousandths of a degree off (89.99948 for 90), and so does its angle to a
// pad. Tools test for an exact multiple of 90 (a slot along a pad's side, a pad standing
// upright), so every writer passes the angles it writes through `snapToRightAngle`.
//
// The noise allowed, in degrees: 0.01 degrees moves the end of a 10 mm slot by 0.002 mm, far
// below what a drill holds, and far above what four decimals of a source unit leave.
constexpr double kRightAngleNoiseDegrees = 0.01;

// The multiple of 90 that `degrees` lies within kRightAngleNoiseDegrees of (never -0), else
// `degrees` unchanged; a value that is not finite is returned unchanged.
double snapToRightAngle(double degrees);

// Whether `degrees` lies within kRightAngleNoiseDegrees of a multiple of 90.
bool isRightAngleMultiple(double degrees);

} // namespace Corvane
