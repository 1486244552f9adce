/*
 * Runs the parts of one export type through a thread pool and keeps their progress record. start
 * fills the queue and launches the first workers; their results come back into finishItem, which
 * updates the record and then starts the next worker or ends the run. m_workerMutex guards the
 * queue and the active set, m_progressMutex the record, and both are released before a signal goes
 * out. beginRun has to come first, as it replaces the record and clears the cancel flag.
 */
#include "services/export/ExportTypeStage.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDebug>
#include <QMutexLocker>
#include <QThread>
#include <QTimer>

namespace Corvane {

ExportTypeStage::ExportTypeStage(const QString &typeName, int maxThreads, QObject *parent)
    : QObject(parent)
    , m_typeName(typeName)
{
    registerExportRecordTypes();
    m_threadPool.setMaxThreadCount(maxThreads);
    m_threadPool.setExpiryTimeout(60000);
    // Connected directly and before anyone outside can connect, so the flag is already off when
    // other directly connected receivers of completed run.
    connect(
        this, &ExportTypeStage::completed, this, [this] { m_exportInProgress = false; },
        Qt::DirectConnection);
}

ExportTypeStage::~ExportTypeStage()
{
    // The set does not own the workers, so none is deleted here. Members die in reverse order of
    // declaration: the mutexes and the record go before m_threadPool, whose destructor waits for
    // running workers. Code still on a pool thread by then must not touch the stage.
    QMutexLocker locker(&m_workerMutex);
    m_activeWorkers.clear();
}

bool ExportTypeStage::openPoolRun(const QStringList &componentIds,
                                  const QMap<QString, QSharedPointer<ComponentData>> &componentData)
{
    // Tested before beginRun, which would otherwise replace the record and the data while workers
    // of the current run still report to them.
    if (m_running) {
        qWarning() << "ExportTypeStage:" << m_typeName << "already running";
        return false;
    }
    beginRun(componentIds, componentData, false);
    QMutexLocker locker(&m_workerMutex);
    m_pendingComponentIds.clear();
    m_activeWorkers.clear();
    return true;
}

void ExportTypeStage::start(const QStringList &componentIds,
                            const QMap<QString, QSharedPointer<ComponentData>> &componentData)
{
    if (!openPoolRun(componentIds, componentData))
        return;
    qDebug() << "ExportTypeStage:" << m_typeName << "starting for" << componentIds.size()
             << "components";
    if (componentIds.isEmpty()) {
        qDebug() << "ExportTypeStage:" << m_typeName
                 << "no components to process, completing immediately";
        m_running = false;
        emit completed(0, 0, 0);
        return;
    }
    // The locker lives for one pass only, and initItemProgress has released its own mutex by then,
    // so the two are never held together.
    for (const QString &id : componentIds) {
        initItemProgress(id);
        QMutexLocker locker(&m_workerMutex);
        m_pendingComponentIds.append(id);
    }
    // With 10 parts and 4 pool threads this starts 4 workers and leaves 6 queued; after that, a
    // finished item starts the next one. The loop tests m_cancelled because a receiver of the
    // signals startNextWorker sends may cancel the stage.
    const qsizetype initial = qMin<qsizetype>(componentIds.size(), m_threadPool.maxThreadCount());
    for (qsizetype i = 0; i < initial && !m_cancelled; ++i)
        startNextWorker();
    QMutexLocker locker(&m_workerMutex);
    qDebug() << "ExportTypeStage:" << m_typeName
             << "initial batch started, pending:" << m_pendingComponentIds.size();
}

void ExportTypeStage::beginRun(const QStringList &componentIds,
                               const QMap<QString, QSharedPointer<ComponentData>> &componentData,
                               bool allInProgress)
{
    m_componentIds = componentIds;
    m_componentData = componentData;
    m_cancelled = false;
    m_running = true;
    QMutexLocker locker(&m_progressMutex);
    // Replaced whole, so no count or diagnostic of the last run carries over. m_publishTimerSet is
    // left alone: a timer of the last run may still be waiting, and it clears the flag itself.
    m_progress = ExportTypeProgress();
    m_exporterDiagnosticSet.clear();
    // An invalid clock lets the first publishProgress of the run through at once.
    m_publishClock.invalidate();
    m_publishPending = false;
    m_progress.typeName = m_typeName;
    m_progress.totalCount = int(componentIds.size());
    m_progress.nameNotes = m_runNameNotes;
    if (!allInProgress)
        return;
    m_progress.inProgressCount = int(componentIds.size());
    const QDateTime now = QDateTime::currentDateTime();
    for (const QString &id : componentIds) {
        ExportItemStatus status;
        status.status = ExportItemState::InProgress;
        status.startTime = now;
        m_progress.itemStatuses.insert(id, status);
    }
}

void ExportTypeStage::failEveryPart(
    const QStringList &componentIds,
    const QMap<QString, QSharedPointer<ComponentData>> &componentData, const QString &reason)
{
    if (!openPoolRun(componentIds, componentData))
        return;
    // Outcomes are gathered under the lock and emitted after it: a directly connected receiver
    // that calls progress() would otherwise deadlock on the mutex.
    QList<QPair<QString, ExportItemStatus>> failed;
    int failedCount = 0;
    {
        QMutexLocker locker(&m_progressMutex);
        const QDateTime now = QDateTime::currentDateTime();
        for (const QString &id : componentIds) {
            ExportItemStatus status;
            status.status = ExportItemState::Failed;
            status.startTime = now;
            status.endTime = now;
            status.errorMessage = reason;
            m_progress.itemStatuses.insert(id, status);
            failed.append({id, status});
        }
        m_progress.completedCount = m_progress.totalCount;
        m_progress.failedCount = m_progress.totalCount;
        failedCount = m_progress.failedCount;
    }
    qWarning().noquote() << "ExportTypeStage:" << m_typeName << "fails" << failedCount
                         << "parts:" << reason;
    for (const auto &[id, status] : std::as_const(failed))
        emit itemStatusChanged(id, status);
    // Forced out ahead of finishStage, so that the record with every failure is published before
    // completed.
    publishProgress(true);
    finishStage(0, failedCount, 0);
}

void ExportTypeStage::initItemProgress(const QString &componentId)
{
    QMutexLocker locker(&m_progressMutex);
    m_progress.itemStatuses.insert(componentId, ExportItemStatus());
    qInfo() << "ExportTypeStage::initItemProgress:" << m_typeName << "componentId:" << componentId
            << "total items now:" << m_progress.itemStatuses.size();
}

void ExportTypeStage::startNextWorker()
{
    if (m_cancelled)
        return;
    QString id;
    {
        QMutexLocker locker(&m_workerMutex);
        if (m_pendingComponentIds.isEmpty())
            return;
        id = m_pendingComponentIds.takeFirst();
    }
    const QSharedPointer<ComponentData> data = m_componentData.value(id);
    QObject *worker = createWorker();
    {
        QMutexLocker locker(&m_workerMutex);
        m_activeWorkers.insert(worker);
    }
    ExportItemStatus status;
    {
        QMutexLocker locker(&m_progressMutex);
        auto it = m_progress.itemStatuses.find(id);
        if (it != m_progress.itemStatuses.end()) {
            it->status = ExportItemState::InProgress;
            it->startTime = QDateTime::currentDateTime();
            status = *it;
        }
        ++m_progress.inProgressCount;
    }
    qInfo() << "ExportTypeStage::startNextWorker: Emitting itemStatusChanged for" << id
            << "status:" << status.status;
    // Sent before submitWorker, so that receivers learn of InProgress before the part's final
    // status.
    emit itemStatusChanged(id, status);
    publishProgress();
    if (worker == nullptr) {
        // A stage without a worker for this item cannot run it: end it rather than leave it in
        // progress for ever.
        completeItemProgress(nullptr, id, false, QStringLiteral("Failed to create export worker"));
        return;
    }
    submitWorker(worker, id, data);
}

void ExportTypeStage::finishItem(QObject *worker, const QString &componentId, int status,
                                 const QString &message, bool log)
{
    bool queueEmpty = true;
    bool anyActive = false;
    {
        QMutexLocker locker(&m_workerMutex);
        // The worker has to leave the set before anyActive is read; otherwise the last worker of a
        // cancelled run would count itself as active and the run would not end.
        if (worker != nullptr)
            m_activeWorkers.remove(worker);
        queueEmpty = m_pendingComponentIds.isEmpty();
        anyActive = !m_activeWorkers.isEmpty();
    }
    ExportItemStatus item;
    int completedCount = 0;
    int totalCount = 0;
    int successCount = 0;
    int failedCount = 0;
    int skippedCount = 0;
    {
        QMutexLocker locker(&m_progressMutex);
        auto it = m_progress.itemStatuses.find(componentId);
        if (it == m_progress.itemStatuses.end()) {
            if (log)
                qInfo() << "ExportTypeStage::completeItemProgress: componentId not found:"
                        << componentId;
            return;
        }
        it->status = status;
        it->endTime = QDateTime::currentDateTime();
        if (status != ExportItemState::Success)
            it->errorMessage = message;
        ++m_progress.completedCount;
        if (status == ExportItemState::Success)
            ++m_progress.successCount;
        else if (status == ExportItemState::Failed)
            ++m_progress.failedCount;
        else
            ++m_progress.skippedCount;
        // Undoes the increment made in startNextWorker, so an item has to be started before it
        // ends, and may end only once.
        --m_progress.inProgressCount;
        item = *it;
        completedCount = m_progress.completedCount;
        totalCount = m_progress.totalCount;
        successCount = m_progress.successCount;
        failedCount = m_progress.failedCount;
        skippedCount = m_progress.skippedCount;
    }
    // A full run ends when completedCount reaches the total. After a cancel it may never do so: 10
    // parts on 4 threads, cancelled with 2 done and 4 running, leave 4 that never start, so the
    // run ends at 6, once no worker is active.
    const bool finished = completedCount >= totalCount || (m_cancelled && !anyActive && queueEmpty);
    emit itemStatusChanged(componentId, item);
    publishProgress(finished);
    if (finished) {
        if (log)
            qInfo() << "ExportTypeStage::completeItemProgress: Emitting itemStatusChanged for"
                    << componentId << "status:" << item.status;
        qDebug() << "ExportTypeStage:" << m_typeName << "completed. Success:" << successCount
                 << "Failed:" << failedCount << "Skipped:" << skippedCount;
        finishStage(successCount, failedCount, skippedCount);
        return;
    }
    // queueEmpty was read before the signals went out; startNextWorker tests the flag and the
    // queue again, in case a receiver changed them.
    if (!queueEmpty && !m_cancelled)
        startNextWorker();
}

void ExportTypeStage::completeItemProgress(QObject *worker, const QString &componentId,
                                           bool success, const QString &error)
{
    finishItem(worker, componentId, success ? ExportItemState::Success : ExportItemState::Failed,
               error, true);
}

void ExportTypeStage::skipItemProgress(QObject *worker, const QString &componentId,
                                       const QString &reason)
{
    // A skip counts towards completedCount, so a run with skipped parts still reaches its total.
    // The reason is kept in errorMessage, as a failure's text is.
    finishItem(worker, componentId, ExportItemState::Skipped, reason, false);
}

void ExportTypeStage::cancel()
{
    if (!m_running)
        return;
    qDebug() << "ExportTypeStage:" << m_typeName << "cancelling...";
    stopQueue();
    qDebug() << "ExportTypeStage:" << m_typeName << "cancelled";
}

void ExportTypeStage::finishStage(int successCount, int failedCount, int skippedCount)
{
    // Cleared before the signal, so a receiver of completed can start the next run at once without
    // openPoolRun refusing it.
    m_running = false;
    emit completed(successCount, failedCount, skippedCount);
}

void ExportTypeStage::stopQueue()
{
    // Set before the queue is emptied, since startNextWorker tests it first. Active workers keep
    // m_running on, and the last of them ends the run in finishItem.
    m_cancelled = true;
    QMutexLocker locker(&m_workerMutex);
    m_pendingComponentIds.clear();
    if (m_activeWorkers.isEmpty())
        m_running = false;
}

bool ExportTypeStage::waitForCompletion(int timeoutMs)
{
    m_cancelled = true;
    // Drops what the pool has not begun, so only workers already running are waited for.
    m_threadPool.clear();
    // A negative time-out becomes -1, which QThreadPool takes as no limit. When time runs out the
    // stage stays marked running and keeps its active set, as workers are still busy.
    if (!m_threadPool.waitForDone(timeoutMs < 0 ? -1 : timeoutMs)) {
        qWarning() << "ExportTypeStage:" << m_typeName << "thread pool did not finish in"
                   << timeoutMs << "ms";
        return false;
    }
    {
        QMutexLocker locker(&m_workerMutex);
        m_pendingComponentIds.clear();
        m_activeWorkers.clear();
    }
    m_running = false;
    m_exportInProgress = false;
    return true;
}

void ExportTypeStage::rejectWorker(QObject *worker, const QString &componentId)
{
    qWarning() << "ExportTypeStage:" << m_typeName << "worker of an unexpected class for"
               << componentId;
    completeItemProgress(worker, componentId, false,
                         QStringLiteral("Internal error: unusable export worker"));
    if (worker != nullptr)
        worker->deleteLater();
}

ExportTypeStage::PoolFinisher
ExportTypeStage::commitOnPool(const QSharedPointer<TempFileManager> &manager,
                              const QList<CommitEntry> &entries, const QString &failureText,
                              const QSharedPointer<PoolCommitRecord> &record,
                              const QString &componentId)
{
    // The generation is read now, while the finisher is made, so the later commit names the one
    // its entries belong to even if the manager has moved on. The captures are copies, and the
    // shared pointer keeps the manager alive, because the stage may be gone when this runs.
    return [manager, generation = manager->generation(), entries, failureText, record,
            componentId](bool &success, QString &error) {
        if (!success)
            return;
        const bool committed = record ? record->commit(*manager, entries, generation, componentId)
                                      : manager->commitAll(entries, generation);
        if (!committed) {
            success = false;
            if (error.isEmpty())
                error = withCommitReason(failureText, *manager, generation);
        }
    };
}

QString ExportTypeStage::withCommitReason(const QString &failureText,
                                          const TempFileManager &manager, quint64 generation)
{
    // Once another generation is current, lastError may concern something other than this commit,
    // so it is left out.
    if (manager.generation() != generation)
        return failureText;
    const QString reason = manager.lastError();
    return reason.isEmpty() ? failureText : failureText + QStringLiteral(": ") + reason;
}

bool ExportTypeStage::hasActiveWorkers() const
{
    QMutexLocker locker(&m_workerMutex);
    return !m_activeWorkers.isEmpty();
}

void ExportTypeStage::publishProgress(bool final)
{
    ExportTypeProgress copy;
    {
        QMutexLocker locker(&m_progressMutex);
        // -1 means no copy yet in this run and passes the test below. A change 30 ms after the
        // last copy is only marked as pending, as the interval is 100 ms; a final one goes out
        // regardless.
        const qint64 elapsed = m_publishClock.isValid() ? m_publishClock.elapsed() : -1;
        if (!final && elapsed >= 0 && elapsed < kProgressIntervalMs) {
            m_publishPending = true;
            setPublishTimerLocked(elapsed);
            return;
        }
        m_publishPending = false;
        m_publishClock.start();
        copy = m_progress;
    }
    emit progressChanged(copy);
}

void ExportTypeStage::setPublishTimerLocked(qint64 elapsed)
{
    // One timer serves all changes that arrive while it waits, because the record is copied only
    // when it fires.
    if (m_publishTimerSet)
        return;
    m_publishTimerSet = true;
    // With 30 ms elapsed the delay is 70 ms; callers pass only values below the interval, so it
    // stays above zero. The call is queued because m_progressMutex is held here.
    const int delay = int(kProgressIntervalMs - elapsed);
    // The timer must live on the stage's thread; this may run on a library thread.
    QMetaObject::invokeMethod(
        this,
        [this, delay] { QTimer::singleShot(delay, this, [this] { publishScheduledProgress(); }); },
        Qt::QueuedConnection);
}

void ExportTypeStage::publishScheduledProgress()
{
    ExportTypeProgress copy;
    {
        QMutexLocker locker(&m_progressMutex);
        // Cleared before the tests, as setPublishTimerLocked below does nothing while it is set.
        m_publishTimerSet = false;
        // A copy published meanwhile, the final one included, already holds this state.
        if (!m_publishPending)
            return;
        // A copy published at once while this timer waited restarted the interval: a copy now
        // would come sooner than the interval allows.
        const qint64 elapsed = m_publishClock.isValid() ? m_publishClock.elapsed() : -1;
        if (elapsed >= 0 && elapsed < kProgressIntervalMs) {
            setPublishTimerLocked(elapsed);
            return;
        }
        m_publishPending = false;
        m_publishClock.start();
        copy = m_progress;
    }
    emit progressChanged(copy);
}

void ExportTypeStage::addNameNotes(const QStringList &texts)
{
    if (texts.isEmpty())
        return;
    {
        QMutexLocker locker(&m_progressMutex);
        for (const QString &text : texts) {
            if (!m_progress.nameNotes.contains(text))
                m_progress.nameNotes.append(text);
        }
    }
    publishProgress();
}

bool ExportTypeStage::addExporterDiagnosticLocked(const QString &text)
{
    // The set keeps this test quick however many lines there are; the list keeps them in the order
    // they came.
    if (m_exporterDiagnosticSet.contains(text))
        return false;
    m_exporterDiagnosticSet.insert(text);
    m_progress.exporterDiagnostics.append(text);
    return true;
}

ExportTypeProgress ExportTypeStage::progress() const
{
    QMutexLocker locker(&m_progressMutex);
    return m_progress;
}

bool ExportTypeStage::waitForWorkerThread(QThread *&thread, int timeoutMs)
{
    m_cancelled = true;
    if (thread != nullptr && thread->isRunning()) {
        qDebug() << "ExportTypeStage:" << m_typeName << "waiting for worker thread to finish...";
        // quit only ends the thread's event loop: a function already running there carries on
        // until it returns, and the wait lasts until then or the time-out.
        thread->quit();
        if (!thread->wait(QDeadlineTimer(timeoutMs))) {
            qWarning() << "ExportTypeStage:" << m_typeName << "thread did not finish in"
                       << timeoutMs << "ms, leaving it to finish asynchronously";
            return false;
        }
    }
    // Cleared only once the thread is not running; after a time-out the caller keeps its pointer
    // and can wait again. The thread object itself is not deleted here.
    thread = nullptr;
    return true;
}

} // namespace Corvane
