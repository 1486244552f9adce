#pragma once

#include "services/export/IExportWorker.h"

#include <QObject>
#include <QRunnable>

#include <atomic>
#include <functional>

namespace Corvane {

// What the per-component workers of the pool stages share: the run's data and options, the
// cache generation read when the data arrives, the cancel flag and the one completed signal.
// The pool does not delete a worker; its stage does, once the result has arrived. The result
// reaches the stage only after run() has returned (see handOverAfterRun), so that a stage that
// deletes the worker on its arrival never deletes one still inside its completed signal.
class ExportWorkerBase : public QObject, public QRunnable, public IExportWorker
{
    Q_OBJECT

public:
    explicit ExportWorkerBase(QObject *parent = nullptr);
    ~ExportWorkerBase() override;

    void setData(const QString &componentId, const QSharedPointer<ComponentData> &data,
                 const ExportOptions &options) override;
    void cancel() override;
    QString componentId() const override { return m_componentId; }

    // Runs the worker's work on the pool thread, then the hand-over set while it ran.
    void run() final;
    // Called from the completed signal's direct connection on the pool thread: `handOver` runs
    // once run() is done with the worker. It may hand the worker to another thread, which may
    // delete it at once: nothing of the worker is touched after it.
    void handOverAfterRun(std::function<void()> handOver);

    ExportOptions m_options;

signals:
    // Emitted exactly once per run, from the pool thread.
    void completed(const QString &componentId, bool success, const QString &error);

protected:
    // The worker's own work; it emits completed exactly once.
    virtual void work() = 0;
    // Reports a run that cannot begin ("Cancelled", "No data available"); true when it did.
    bool refuseToStart();
    // In debug mode, writes the component's debug dump unless the run's symbol stage does;
    // what was not written (for the user, as DebugExportHelper says it), empty when all was or
    // nothing was to be written.
    QString writeDebugDump() const;

    QString m_componentId;
    QSharedPointer<ComponentData> m_data;
    quint64 m_cacheGeneration = 0;
    std::atomic<bool> m_cancelled{false};

private:
    std::function<void()> m_afterRun;
};

} // namespace Corvane
