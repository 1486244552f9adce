#pragma once

#include "utils/RunStop.h"
#include "utils/RunWait.h"

namespace Corvane {

// What a blocking exchange of a run waits for: the run's stop, which ends the wait (and the
// exchange) within a step, and the lines said through it (RunWait): once the exchange has
// lasted a second, what it waits for, and at the stop what it left. The exchange's retries are
// one wait.
struct NetworkWait
{
    RunStop stop;
    RunWait::Line waiting;
    RunWait::Line leftAsItWas;
};

} // namespace Corvane
