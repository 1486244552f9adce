#pragma once

#include "model/ComponentData.h"
#include "services/export/ExportRecords.h"
#include "services/export/PoolCommitRecord.h"
#include "services/export/TempFileManager.h"

#include <QElapsedTimer>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QSharedPointer>
#include <QStringList>
#include <QThreadPool>

#include <atomic>
#include <functional>
#include <optional>

class QThread;

namespace Corvane {

// The base of the export stages. A pool-based stage queues the component ids, hands one at a
// time to a worker of its subclass on its own thread pool (never more than the pool's threads
// at once) and keeps the type's progress record; the library stages run their whole library on
// one thread of their own and use only the record, the flags, the signals and
// waitForWorkerThread.
//
// A stage lives on the thread that created it; workers report back through queued
// connections. The progress record and the worker containers have a mutex each, never held
// together; signals are emitted without a lock.
class ExportTypeStage : public QObject
{
    Q_OBJECT

public:
    ExportTypeStage(const QString &typeName, int maxThreads, QObject *parent = nullptr);
    ~ExportTypeStage() override;

    virtual void start(const QStringList &componentIds,
                       const QMap<QString, QSharedPointer<ComponentData>> &componentData);
    // Stops starting workers; running ones finish and the last completion ends the run.
    virtual void cancel();
    // Stops and waits for the pool; a negative time-out waits without limit.
    virtual bool waitForCompletion(int timeoutMs);
    // A new worker of the subclass, without parent.
    virtual QObject *createWorker() = 0;
    // Configures the worker, connects its completion and starts it on the pool.
    virtual void submitWorker(QObject *worker, const QString &componentId,
                              const QSharedPointer<ComponentData> &data) = 0;

    ExportTypeProgress progress() const;
    // The parts whose output a commit of the current run wrote, for a stage that reports a part
    // a success before its output is committed; none (std::nullopt) for a stage that reports a
    // success only once the part's output is in place. Final once cancel() has returned: a
    // commit that races the cancel has ended by then or never starts (it may wait for one).
    virtual std::optional<QSet<QString>> writtenParts() const { return std::nullopt; }
    // The least time between two copies of the progress record that progressChanged carries.
    static constexpr int kProgressIntervalMs = 100;
    bool isRunning() const { return m_running; }
    bool hasActiveWorkers() const;
    QString typeName() const { return m_typeName; }

signals:
    void progressChanged(const Corvane::ExportTypeProgress &progress);
    void itemStatusChanged(const QString &componentId, const Corvane::ExportItemStatus &status);
    void completed(int successCount, int failedCount, int skippedCount);

protected:
    // Takes the ids and data of a new run, clears the cancel flag, marks the stage running and
    // replaces the progress record by a fresh one; with `allInProgress` every id is entered in
    // progress, started now.
    void beginRun(const QStringList &componentIds,
                  const QMap<QString, QSharedPointer<ComponentData>> &componentData,
                  bool allInProgress);
    // beginRun for a pool-based run with an empty queue; false (and nothing changed) while a
    // run is under way.
    bool openPoolRun(const QStringList &componentIds,
                     const QMap<QString, QSharedPointer<ComponentData>> &componentData);
    void initItemProgress(const QString &componentId);
    // Runs a run in which every part fails at once with the reason (the stage's folder cannot
    // be made): no worker starts, each item ends failed, and the stage finishes.
    void failEveryPart(const QStringList &componentIds,
                       const QMap<QString, QSharedPointer<ComponentData>> &componentData,
                       const QString &reason);
    void startNextWorker();
    void completeItemProgress(QObject *worker, const QString &componentId, bool success,
                              const QString &error);
    void skipItemProgress(QObject *worker, const QString &componentId, const QString &reason);
    bool waitForWorkerThread(QThread *&thread, int timeoutMs);
    // For a submitWorker whose worker is not of its class: logs, fails the item with a text and
    // deletes the worker, so that the item does not stay in progress and the run still ends.
    void rejectWorker(QObject *worker, const QString &componentId);
    // Hands a copy of the progress record to progressChanged, at a bounded rate: at once when
    // `final` or when the last copy is older than kProgressIntervalMs, otherwise once, later,
    // on the stage's thread, with the record as it is then. A copy waiting in a queued
    // connection keeps the item map shared, so the next change copies the whole map: one copy
    // per item made a run's cost grow with the square of its parts. Call it from any thread,
    // without m_progressMutex held, and with `final` before the stage's last signal.
    void publishProgress(bool final = false);
    // Adds the lines to the record's nameNotes, each unless it is there; without
    // m_progressMutex held.
    void addNameNotes(const QStringList &texts);
    // Adds a line to the record's exporterDiagnostics unless it is there; m_progressMutex held.
    // True when added.
    bool addExporterDiagnosticLocked(const QString &text);

    // Sets the cancel flag and empties the queue; the stage stops running at once when no
    // worker is active, else when the last one completes.
    void stopQueue();

    // Called on the stage's thread once the last item of a pool-based run has its outcome:
    // stops running and emits completed. A subclass that commits its items after that may
    // stay running and call this once it has.
    virtual void finishStage(int successCount, int failedCount, int skippedCount);

    // Work that ends a worker's item on the pool thread, before its result reaches the stage
    // (committing what the worker staged, so that the stage's thread never waits for the
    // disk): given the worker's result, it may turn it into a failure with a text. It must not
    // touch the stage, which may be gone by then.
    using PoolFinisher = std::function<void(bool &success, QString &error)>;

    // A finisher that commits `entries` of the manager's current generation after a successful
    // worker; a failed commit fails the item with `failureText` unless the worker gave a text.
    // Given a record, the commit is made through it, which notes `componentId` once it is in
    // place.
    // The text of a failed commit with the manager's reason in the system's words after it
    // ("Failed to commit 3D model files: Cannot write into the output folder /x: No space left
    // on device"); the text alone for a commit refused because a rollback came first.
    static QString withCommitReason(const QString &failureText, const TempFileManager &manager,
                                    quint64 generation);

    static PoolFinisher commitOnPool(const QSharedPointer<TempFileManager> &manager,
                                     const QList<CommitEntry> &entries, const QString &failureText,
                                     const QSharedPointer<PoolCommitRecord> &record = {},
                                     const QString &componentId = QString());

    // Starts a pool worker; its completed(componentId, success, error) signal runs `finisher`
    // (if any) on the worker's thread, then, once the worker's run has returned, reaches the
    // stage's handler queued, on the stage's thread: the handler deletes the worker, which must
    // then be out of its signal. A worker that outlives its stage deletes itself later.
    template<typename Worker, typename Stage>
    void startPoolWorker(Worker *worker, const QString &componentId, Stage *stage,
                         void (Stage::*handler)(QObject *, const QString &, bool, const QString &),
                         const PoolFinisher &finisher = PoolFinisher())
    {
        const QPointer<Stage> stagePtr(stage);
        connect(
            worker, &Worker::completed, worker,
            [stagePtr, worker, componentId, handler, finisher](const QString &, bool success,
                                                               const QString &error) {
                QString text = error;
                if (finisher)
                    finisher(success, text);
                worker->handOverAfterRun([stagePtr, worker, componentId, handler, success, text] {
                    // The worker lives on the stage's thread until the stage deletes it.
                    QMetaObject::invokeMethod(
                        worker,
                        [stagePtr, worker, componentId, handler, success, text] {
                            if (!stagePtr) {
                                worker->deleteLater();
                                return;
                            }
                            (stagePtr.data()->*handler)(worker, componentId, success, text);
                        },
                        Qt::QueuedConnection);
                });
            },
            Qt::DirectConnection);
        m_threadPool.start(worker, 0);
    }

    QString m_typeName;
    QThreadPool m_threadPool;
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_cancelled{false};
    std::atomic<bool> m_exportInProgress{false};
    QStringList m_componentIds;
    QMap<QString, QSharedPointer<ComponentData>> m_componentData;
    mutable QMutex m_progressMutex;
    ExportTypeProgress m_progress;
    // The name notes each new run's progress record starts with; set before the run starts.
    QStringList m_runNameNotes;
    // Under m_progressMutex: the record's diagnostic lines as a set, when the last copy was
    // published, whether a change waits for a later copy, and whether a timer for it is set.
    // A timer outlives the run that set it, so only the timer clears m_publishTimerSet.
    QSet<QString> m_exporterDiagnosticSet;
    QElapsedTimer m_publishClock;
    bool m_publishPending = false;
    bool m_publishTimerSet = false;
    mutable QMutex m_workerMutex;
    QSet<QObject *> m_activeWorkers;
    QStringList m_pendingComponentIds;

private:
    // The timer of publishProgress, on the stage's thread: publishes what waits once the
    // interval has passed since the last copy, and sets itself again when it has not.
    void publishScheduledProgress();
    // Starts the timer for a waiting change, on the stage's thread, unless one is set already;
    // m_progressMutex held.
    void setPublishTimerLocked(qint64 elapsed);
    void finishItem(QObject *worker, const QString &componentId, int status, const QString &message,
                    bool log);
};

} // namespace Corvane
