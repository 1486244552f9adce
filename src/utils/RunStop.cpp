/*
 * Keeps each stop as a shared node with a flag, a reporter and a pointer to its parent node. A
 * request marks only its own node. Questions and reports walk from a node up through its parents,
 * so a child sees its parent's stop without the parent knowing its children.
 */
#include "utils/RunStop.h"

#include <QDebug>
#include <QMutex>
#include <QMutexLocker>

namespace Corvane {

struct RunStop::State
{
    std::atomic<bool> stopped{false};
    std::shared_ptr<State> parent;
    QMutex mutex; // guards reporter
    Reporter reporter;
};

static_assert(std::atomic<bool>::is_always_lock_free,
              "a signal handler sets the flag: it must be lock-free");

RunStop::RunStop(std::shared_ptr<State> state)
    : m_state(std::move(state))
{}

RunStop RunStop::make()
{
    return RunStop(std::make_shared<State>());
}

RunStop RunStop::child() const
{
    auto state = std::make_shared<State>();
    // Owning the parent's state keeps the walk upwards valid even after the last RunStop copy of
    // the parent is gone.
    state->parent = m_state;
    return RunStop(std::move(state));
}

void RunStop::requestStop() const
{
    if (m_state)
        m_state->stopped.store(true);
}

bool RunStop::isStopRequested() const
{
    for (const State *state = m_state.get(); state != nullptr; state = state->parent.get()) {
        if (state->stopped.load())
            return true;
    }
    return false;
}

std::atomic<bool> *RunStop::stopFlag() const
{
    return m_state ? &m_state->stopped : nullptr;
}

void RunStop::setReporter(const Reporter &reporter) const
{
    if (!m_state)
        return;
    QMutexLocker locker(&m_state->mutex);
    m_state->reporter = reporter;
}

bool RunStop::hasReporter() const
{
    for (State *state = m_state.get(); state != nullptr; state = state->parent.get()) {
        QMutexLocker locker(&state->mutex);
        if (state->reporter)
            return true;
    }
    return false;
}

void RunStop::report(const QString &line) const
{
    qInfo().noquote() << "RunStop:" << line;
    for (State *state = m_state.get(); state != nullptr; state = state->parent.get()) {
        Reporter reporter;
        {
            // The reporter is copied out and called with the mutex released, so it can call
            // setReporter() itself without deadlocking.
            QMutexLocker locker(&state->mutex);
            reporter = state->reporter;
        }
        if (reporter) {
            reporter(line);
            return;
        }
    }
}

} // namespace Corvane
