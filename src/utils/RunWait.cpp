/*
 * Polls in a fixed order: the condition, the stop, the time left, then the report of a long wait
 * and the sleep. The start time and the said-once marks outlive a call, so repeated until() and
 * pause() calls count as one wait, while each call's timeout starts afresh.
 */
#include "utils/RunWait.h"

#include <QElapsedTimer>
#include <QThread>

#include <algorithm>

namespace Corvane {

namespace {

qint64 nowMs()
{
    // Starts at the first call, so times are never negative and -1 can mean not started.
    static const QElapsedTimer clock = [] {
        QElapsedTimer timer;
        timer.start();
        return timer;
    }();
    return clock.elapsed();
}

} // namespace

RunWait::RunWait(RunStop stop, Line waiting, Line leftAsItWas)
    : m_stop(std::move(stop))
    , m_waiting(std::move(waiting))
    , m_leftAsItWas(std::move(leftAsItWas))
{}

RunWait::Outcome RunWait::until(const std::function<bool()> &ready, int timeoutMs, int pauseMs)
{
    const qint64 began = nowMs();
    if (m_startedMs < 0)
        m_startedMs = began;
    pauseMs = std::clamp(pauseMs, 1, kStepMs);
    for (;;) {
        if (ready())
            return Outcome::Ready;
        if (stoppedNow())
            return Outcome::Stopped;
        // A 25 ms timeout with 10 ms pauses sleeps about 10, 10 and 5 ms.
        const qint64 left = timeoutMs < 0 ? pauseMs : began + timeoutMs - nowMs();
        if (left <= 0)
            return Outcome::TimedOut;
        sayIfLong();
        QThread::msleep(ulong(std::min<qint64>(pauseMs, left)));
    }
}

bool RunWait::pause(int ms)
{
    // Running out of time is the success here; a negative `ms` would otherwise wait without a
    // bound.
    return until([] { return false; }, std::max(ms, 1)) == Outcome::TimedOut;
}

bool RunWait::stoppedNow()
{
    if (!m_stop.isStopRequested())
        return false;
    if (!m_gaveUp) {
        m_gaveUp = true;
        if (m_leftAsItWas) {
            const QString line = m_leftAsItWas();
            if (!line.isEmpty())
                m_stop.report(line);
        }
    }
    return true;
}

void RunWait::sayIfLong()
{
    if (m_said || nowMs() - m_startedMs < kSaidAfterMs)
        return;
    m_said = true;
    if (m_waiting) {
        const QString line = m_waiting();
        if (!line.isEmpty())
            m_stop.report(line);
    }
}

} // namespace Corvane
