#include "export/core/RightAngle.h"

#include <cmath>

namespace Corvane {

double snapToRightAngle(double degrees)
{
    if (!isRightAngleMultiple(degrees))
        return degrees;
    // Adding 0.0 turns a -0 (a multiple of 90 below zero rounded to 0) into 0.
    return std::round(degrees / 90.0) * 90.0 + 0.0;
}

bool isRightAngleMultiple(double degrees)
{
    if (!std::isfinite(degrees))
        return false;
    return std::abs(std::remainder(degrees, 90.0)) <= kRightAngleNoiseDegrees;
}

} // namespace Corvane
