#pragma once

#include <QHash>
#include <QMutex>
#include <QString>
#include <QWaitCondition>

#include <functional>

namespace Corvane {

// The parts one stage of a run failed, for another stage of the same run whose output must
// agree with it: the symbol stage leaves out the parts whose footprint the library does not
// get, and the KiCad footprint stage names only the 3D model files that were written. The
// stage that decides reports its failed parts and then that it is done; a stage that depends
// on it waits for that before it commits. Safe to use from any thread.
class PartOutcomes
{
public:
    // Records that the part failed, with the reason its failure line gives.
    void fail(const QString &componentId, const QString &reason);
    // No more outcomes will come; wakes every waiter. Later calls change nothing.
    void finish();

    // Waits until finish() was called, asking `stopped` now and then (a cancelled waiter
    // stops waiting). False when it stopped before.
    bool waitUntilFinished(const std::function<bool()> &stopped) const;
    bool isFinished() const;
    // The failed parts with their reasons.
    QHash<QString, QString> failures() const;

private:
    mutable QMutex m_mutex;
    mutable QWaitCondition m_finished;
    bool m_done = false;
    QHash<QString, QString> m_failures;
};

} // namespace Corvane
