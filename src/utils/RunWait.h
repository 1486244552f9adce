#pragma once

#include "utils/RunStop.h"

#include <QString>

#include <functional>

namespace Corvane {

// The one way anything of a run waits: for a lock another run or program holds, a child
// process, the network, the clock. It asks whether what it waits for has come in short steps,
// gives up within a step of the run's stop (Ctrl+C, SIGTERM, Stop, quitting), says once the
// wait has lasted a second what it waits for, and at the stop what it left.
//
// The lines are made when they are said (a holder's name may be known only then), in the
// words of their message; the stop's reporter shows them in the user's language. An empty
// line says nothing. A RunWait is used by one thread at a time.
class RunWait
{
public:
    using Line = std::function<QString()>;
    enum class Outcome { Ready, TimedOut, Stopped };

    // How long a wait lasts before it is said.
    static constexpr int kSaidAfterMs = 1000;
    // The longest pause between two asks, and so the longest a stop goes unheard (plus what
    // one ask itself takes).
    static constexpr int kStepMs = 50;
    // No bound but the stop.
    static constexpr int kForever = -1;

    explicit RunWait(RunStop stop, Line waiting = {}, Line leftAsItWas = {});

    // Asks `ready` until it answers true (Ready), `timeoutMs` has passed (TimedOut; kForever
    // never does) or the run stops (Stopped), pausing `pauseMs` (at most kStepMs) between asks.
    // `ready` may block for a step itself (a process's waitForFinished, a condition's wait),
    // never longer. Asks at least once, even with a stop already requested or no time left:
    // what has come is taken.
    Outcome until(const std::function<bool()> &ready, int timeoutMs, int pauseMs = 10);
    // Pauses `ms` as a part of this wait (said as above); false when the run stopped meanwhile.
    bool pause(int ms);

    // Whether the wait gave up at the stop (said once), for callers that tell on.
    bool gaveUp() const { return m_gaveUp; }
    const RunStop &stop() const { return m_stop; }

private:
    bool stoppedNow();
    void sayIfLong();

    RunStop m_stop;
    Line m_waiting;
    Line m_leftAsItWas;
    qint64 m_startedMs = -1;
    bool m_said = false;
    bool m_gaveUp = false;
};

} // namespace Corvane
