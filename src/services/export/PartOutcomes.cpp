/*
 * Guards a map of failed parts and a done flag with one mutex. Once finish() sets the flag the map
 * is frozen, so failures() read after a successful wait is final.
 */
#include "services/export/PartOutcomes.h"

#include <QDeadlineTimer>
#include <QMutexLocker>

namespace Corvane {

namespace {

// How often a waiter asks whether it was cancelled.
constexpr int kStopCheckMs = 100;

} // namespace

void PartOutcomes::fail(const QString &componentId, const QString &reason)
{
    QMutexLocker locker(&m_mutex);
    if (!m_done)
        m_failures.insert(componentId, reason);
}

void PartOutcomes::finish()
{
    QMutexLocker locker(&m_mutex);
    m_done = true;
    m_finished.wakeAll();
}

bool PartOutcomes::waitUntilFinished(const std::function<bool()> &stopped) const
{
    QMutexLocker locker(&m_mutex);
    while (!m_done) {
        // Runs with the mutex held, so `stopped` must not call into this object.
        if (stopped && stopped())
            return false;
        // Releases the mutex while sleeping, which lets fail() and finish() in.
        m_finished.wait(&m_mutex, QDeadlineTimer(kStopCheckMs));
    }
    return true;
}

bool PartOutcomes::isFinished() const
{
    QMutexLocker locker(&m_mutex);
    return m_done;
}

QHash<QString, QString> PartOutcomes::failures() const
{
    QMutexLocker locker(&m_mutex);
    return m_failures;
}

} // namespace Corvane
