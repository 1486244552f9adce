#pragma once

#include <QString>

#include <atomic>
#include <functional>
#include <memory>

namespace Corvane {

// Whether a run was asked to stop (Ctrl+C or SIGTERM in the console, Stop or closing in the
// window), for everything of the run that waits: a lock another run holds, a child process,
// another run's commit. Each wait asks now and then (isStopRequested) and gives up when the run
// stops, and says through report() what it waits for once that takes a while, and what it left
// as it was when it gave up.
//
// Copies share one state: the service gives each stage a copy with the run's options. A stop
// made with child() is also stopped when its parent is: a run of the window or the console
// stops on its own Stop and on the program's. There is no default-made stop: whatever can reach
// a wait is handed the stop of the run, window or start it belongs to.
//
// requestStop() and isStopRequested() may be called from any thread; the flag behind them
// (stopFlag) may be set from a signal handler, being a lock-free atomic.
class RunStop
{
public:
    using Reporter = std::function<void(const QString &line)>;

    // A stop of its own, not stopped yet.
    static RunStop make();
    // A stop of its own that is also stopped when this one is, and reports where this one
    // reports unless it is given a reporter of its own.
    RunStop child() const;

    void requestStop() const;
    bool isStopRequested() const;
    // The flag of this stop itself (not of its parents), for a signal handler. Stays valid while
    // a copy of this stop lives.
    std::atomic<bool> *stopFlag() const;

    // Where report() says its lines: `reporter` is called on the thread that reports, and must
    // be safe to call from any thread. Replaces an earlier one; an empty one reports to the
    // log only.
    void setReporter(const Reporter &reporter) const;
    // Says `line` (in the words of its message; the reporter shows it in the user's language)
    // to the reporter of this stop or of its nearest parent that has one; always to the log.
    void report(const QString &line) const;
    // Whether report() tells someone beside the log: this stop or a parent has a reporter.
    bool hasReporter() const;

    // Whether the two share one state.
    bool isSameAs(const RunStop &other) const { return m_state == other.m_state; }

private:
    struct State;
    explicit RunStop(std::shared_ptr<State> state);
    std::shared_ptr<State> m_state;
};

} // namespace Corvane
