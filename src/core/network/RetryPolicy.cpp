/*
 * Turns a profile into concrete retry settings, working out the delays in advance so that delaysMs
 * has one entry per allowed retry and is empty when there are none.
 */
#include "core/network/RetryPolicy.h"

#include "core/network/NetworkRequestProfile.h"

#include <QtGlobal>

#include <cmath>
#include <limits>

namespace Corvane {

RetryPolicy RetryPolicy::fromProfile(const NetworkRequestProfile &profile, bool weakNetwork)
{
    RetryPolicy policy;

    // CadData (15000 and 45000) gives 45000, or 90000 on a weak network.
    policy.timeoutMs = qMax(profile.timeoutMs, profile.maxTimeoutMs);
    if (weakNetwork)
        policy.timeoutMs *= profile.weakNetworkTimeoutFactor;

    policy.maxRetries = weakNetwork ? profile.weakNetworkRetries : profile.maxRetries;
    policy.jitter = profile.jitter;

    // Truncated after each multiplication: 3000 ms growing by 1.7 gives 3000, 5100, 8670, ...
    policy.delaysMs.clear();
    double delay = profile.baseDelayMs;
    constexpr double kLargest = std::numeric_limits<int>::max();
    for (int retry = 0; retry < policy.maxRetries; ++retry) {
        // Bounded before the cast, because converting a double outside int's range is undefined.
        policy.delaysMs.append(static_cast<int>(std::trunc(qBound(0.0, delay, kLargest))));
        delay *= profile.backoffMultiplier;
    }
    return policy;
}

} // namespace Corvane
