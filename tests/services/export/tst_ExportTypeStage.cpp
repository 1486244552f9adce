/*
 * Drives ExportTypeStage through small subclasses to check its scheduling, signals, cancellation
 * and progress throttling. start() leads to createWorker() and submitWorker(); a worker runs on
 * the stage's pool, blocks on a semaphore the test owns, and its result comes back to the stage's
 * thread, where completeItemProgress() updates the counters. Because the test hands out the
 * permits, it can hold the stage at a known point and inspect it. Permits for started workers must
 * be released before a stage is destroyed, since the subclasses' destructors wait for the pool.
 */
#include "services/export/ExportTypeStage.h"
#include "services/export/ExportWorkerBase.h"
#include "services/export/IExportWorker.h"
#include "support/TestSupport.h"
#include "support/TestWaits.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QPointer>
#include <QRunnable>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

using namespace Corvane;

namespace {

// Workers wait at this gate until the test lets them through, one permit each.
struct Gate
{
    // Starts at zero, so a worker blocks until the test releases a permit. Permits released early
    // are kept, which lets a test open the gate before start().
    QSemaphore permits;
    // Counts the workers that have entered run(). Pool threads raise it while the test thread
    // polls it, so it has to be atomic.
    QAtomicInt started;
};

// Succeeds or fails by its id: one that ends in F, such as C2F, reports the error "broken", others
// succeed. It is a QObject so that it can signal, and a QRunnable so that the pool can run it.
class FakeWorker : public QObject, public QRunnable, public IExportWorker
{
    Q_OBJECT

public:
    explicit FakeWorker(Gate *gate)
        : m_gate(gate)
    {
        // The pool must not delete the worker when run() returns: the queued completed signal is
        // still on its way, and the stage's handler uses the pointer before it frees the worker
        // with deleteLater().
        setAutoDelete(false);
    }
    void setData(const QString &componentId, const QSharedPointer<ComponentData> &,
                 const ExportOptions &) override
    {
        m_componentId = componentId;
    }
    // Does nothing, so a worker that has already started still ends with its normal result after
    // the stage is cancelled.
    void cancel() override {}
    QString componentId() const override { return m_componentId; }
    void run() override
    {
        // Counted before blocking, so once the test sees the number, that many workers are at the
        // gate or just about to reach it.
        m_gate->started.fetchAndAddOrdered(1);
        m_gate->permits.acquire();
        const bool success = !m_componentId.endsWith(QLatin1Char('F'));
        emit completed(m_componentId, success, success ? QString() : QStringLiteral("broken"));
    }

signals:
    void completed(const QString &componentId, bool success, const QString &error);

private:
    Gate *m_gate;
    QString m_componentId;
};

// A pool stage of fake workers; with `wrongWorkers` it creates workers of another class.
class FakeStage : public ExportTypeStage
{
    Q_OBJECT

public:
    FakeStage(Gate *gate, int threads, bool wrongWorkers = false)
        : ExportTypeStage(QStringLiteral("Datasheet"), threads)
        , m_gate(gate)
        , m_wrongWorkers(wrongWorkers)
    {}
    // Drains the pool while this object is still a FakeStage. A test that left a worker at the
    // gate would hang here.
    ~FakeStage() override { waitForCompletion(-1); }

    QObject *createWorker() override
    {
        if (m_wrongWorkers)
            return new QObject;
        return new FakeWorker(m_gate);
    }
    void submitWorker(QObject *object, const QString &componentId,
                      const QSharedPointer<ComponentData> &data) override
    {
        // The cast gives null for the plain QObject that `wrongWorkers` produces; such an item
        // goes to rejectWorker() and does not reach the pool.
        auto *worker = qobject_cast<FakeWorker *>(object);
        if (worker == nullptr) {
            rejectWorker(object, componentId);
            return;
        }
        worker->setData(componentId, data, ExportOptions());
        QPointer<FakeStage> stage(this);
        // A queued connection with the stage as receiver runs the lambda in the stage's event
        // loop, not on the pool thread that emits. The result is recorded before deleteLater(),
        // because completeItemProgress() is given the worker's pointer.
        connect(
            worker, &FakeWorker::completed, this,
            [stage, worker](const QString &id, bool success, const QString &error) {
                if (stage)
                    stage->completeItemProgress(worker, id, success, error);
                worker->deleteLater();
            },
            Qt::QueuedConnection);
        // Started after the connection is made: with a permit already waiting, the worker could
        // otherwise emit before anything listens.
        m_threadPool.start(worker, 0);
    }
    // Reports a result for an id that no start() has named and with no worker behind it, which the
    // stage must ignore.
    void completeUnknown() { completeItemProgress(nullptr, QStringLiteral("C404"), true, {}); }
    void publish() { publishProgress(); }

private:
    Gate *m_gate;
    bool m_wrongWorkers;
};

// A worker of the pool stages' kind that, once it has said it is done, lingers in its run until
// the test lets it go: what a worker still inside its completed signal looks like to its stage.
class LingeringWorker : public ExportWorkerBase
{
    Q_OBJECT

public:
    LingeringWorker(Gate *saidDone, Gate *letGo)
        : m_saidDone(saidDone)
        , m_letGo(letGo)
    {}
    void setData(const QString &componentId, const QSharedPointer<ComponentData> &,
                 const ExportOptions &) override
    {
        m_componentId = componentId;
    }

protected:
    void work() override
    {
        // The signal goes out first and the permit after it, so a test that obtains the permit
        // knows the result has been announced while work() is still running.
        emit completed(m_componentId, true, QString());
        m_saidDone->permits.release();
        m_letGo->permits.acquire();
    }

private:
    Gate *m_saidDone;
    Gate *m_letGo;
};

// A stage that hands its workers' results over as the pool stages do, and deletes a worker
// when its result arrives.
class HandOverStage : public ExportTypeStage
{
    Q_OBJECT

public:
    HandOverStage(Gate *saidDone, Gate *letGo)
        : ExportTypeStage(QStringLiteral("Datasheet"), 1)
        , m_saidDone(saidDone)
        , m_letGo(letGo)
    {}
    ~HandOverStage() override { waitForCompletion(-1); }

    QObject *createWorker() override { return new LingeringWorker(m_saidDone, m_letGo); }
    void submitWorker(QObject *object, const QString &componentId,
                      const QSharedPointer<ComponentData> &data) override
    {
        // The unchecked cast relies on createWorker() above, which returns nothing but
        // LingeringWorker. A second worker type here would need the qobject_cast used in
        // FakeStage.
        auto *worker = static_cast<LingeringWorker *>(object);
        worker->setData(componentId, data, ExportOptions());
        // The completion method is handed to startPoolWorker() instead of being connected to
        // completed here, so the base class decides when the result is delivered. That timing is
        // what the last test examines.
        startPoolWorker(worker, componentId, this, &HandOverStage::onWorkerCompleted);
    }

private:
    void onWorkerCompleted(QObject *worker, const QString &componentId, bool success,
                           const QString &error)
    {
        completeItemProgress(worker, componentId, success, error);
        worker->deleteLater();
    }

    Gate *m_saidDone;
    Gate *m_letGo;
};

// The order in which the stage's signals arrived, as "item:<id>:<status>" and
// "completed:<s>,<f>,<k>".
struct SignalLog
{
    // The lambdas capture the log's address, so a log must stay where it was built and must not be
    // copied.
    explicit SignalLog(ExportTypeStage &stage)
    {
        QObject::connect(&stage, &ExportTypeStage::itemStatusChanged, &stage,
                         [this](const QString &id, const ExportItemStatus &status) {
                             events.append(QStringLiteral("item:%1:%2").arg(id).arg(status.status));
                         });
        QObject::connect(&stage, &ExportTypeStage::completed, &stage, [this](int s, int f, int k) {
            events.append(QStringLiteral("completed:%1,%2,%3").arg(s).arg(f).arg(k));
        });
    }
    QStringList events;
};

} // namespace

class TestExportTypeStage : public QObject
{
    Q_OBJECT

private slots:
    void emptyStartCompletesOnce();
    void threeItemsOnTwoThreads();
    void secondStartChangesNothing();
    void unknownCompletionEmitsNothing();
    void cancelLeavesQueuedItemsPending();
    void waitForCompletionTimesOut();
    void unusableWorkerFailsItsItem();
    void progressCopiesAreBoundedAndTheLastArrives();
    void aLateChangeIsPublishedWithoutAnotherOne();
    void anOverdueTimerWaitsForTheInterval();
    void aResultArrivesOnceItsWorkerHasReturned();
};

void TestExportTypeStage::emptyStartCompletesOnce()
{
    Gate gate;
    FakeStage stage(&gate, 2);
    QSignalSpy completed(&stage, &ExportTypeStage::completed);
    stage.start({}, {});
    // Checked without waiting: with nothing to do, completed is emitted inside start(), so a
    // caller has to connect before calling it.
    QCOMPARE(completed.size(), 1);
    QCOMPARE(completed.first(), QVariantList({0, 0, 0}));
    QVERIFY(!stage.isRunning());
}

void TestExportTypeStage::threeItemsOnTwoThreads()
{
    Gate gate;
    FakeStage stage(&gate, 2);
    SignalLog log(stage);
    QSignalSpy completed(&stage, &ExportTypeStage::completed);
    stage.start({"C1", "C2F", "C3"}, {});
    QTRY_COMPARE_WITH_TIMEOUT(gate.started.loadAcquire(), 2, 30000);
    // Both threads are held at the gate and no permit is out, so C3 cannot have started.
    QCOMPARE(stage.progress().itemStatuses.value("C3").status, int(ExportItemState::Pending));
    QCOMPARE(stage.progress().inProgressCount, 2);

    // One permit ends one worker, whichever gets it, and that makes room for C3; the next two
    // permits let the remaining workers finish.
    gate.permits.release(1);
    QTRY_COMPARE_WITH_TIMEOUT(gate.started.loadAcquire(), 3, 30000);
    gate.permits.release(2);
    // wait() reports only a signal that arrives during the call, hence the second condition.
    QVERIFY(completed.wait(30000) || completed.size() == 1);
    QCOMPARE(completed.size(), 1);

    const ExportTypeProgress progress = stage.progress();
    QCOMPARE(progress.successCount, 2);
    QCOMPARE(progress.failedCount, 1);
    QCOMPARE(progress.itemStatuses.value("C2F").errorMessage, QString("broken"));
    QVERIFY(progress.itemStatuses.value("C1").errorMessage.isEmpty());
    QVERIFY(progress.itemStatuses.value("C1").startTime.isValid());
    QVERIFY(progress.itemStatuses.value("C1").endTime.isValid());
    const QStringList &events = log.events;
    // The last item's status must come before completed, so a listener that acts on completed
    // already knows the outcome of the items. Here 2,1,0 means C1 and C3 succeeded, C2F failed and
    // nothing was skipped.
    QCOMPARE(events.last(), QString("completed:2,1,0"));
    QVERIFY(events.at(events.size() - 2).startsWith("item:"));
    // The order in which parts finish varies with the threads, so only the order of events within
    // one part is compared.
    for (const QString id : {"C1", "C2F", "C3"})
        QVERIFY(events.indexOf(QStringLiteral("item:%1:1").arg(id)) <
                events.indexOf(QRegularExpression(QStringLiteral("item:%1:[23]").arg(id))));
    QVERIFY(!stage.isRunning());
}

void TestExportTypeStage::secondStartChangesNothing()
{
    Gate gate;
    FakeStage stage(&gate, 1);
    stage.start({"C1"}, {});
    // C1 still keeps the stage running, so this call must be ignored. If C7 and C8 were taken in,
    // the single permit below would not be enough and the final wait would time out.
    stage.start({"C7", "C8"}, {});
    QCOMPARE(stage.progress().totalCount, 1);
    gate.permits.release(1);
    QTRY_VERIFY_WITH_TIMEOUT(!stage.isRunning(), 30000);
}

void TestExportTypeStage::unknownCompletionEmitsNothing()
{
    Gate gate;
    FakeStage stage(&gate, 1);
    QSignalSpy items(&stage, &ExportTypeStage::itemStatusChanged);
    stage.completeUnknown();
    QCOMPARE(items.size(), 0);
}

void TestExportTypeStage::cancelLeavesQueuedItemsPending()
{
    Gate gate;
    FakeStage stage(&gate, 2);
    QSignalSpy completed(&stage, &ExportTypeStage::completed);
    stage.start({"C1", "C2", "C3"}, {});
    QTRY_COMPARE_WITH_TIMEOUT(gate.started.loadAcquire(), 2, 30000);
    // Cancelled with two workers at the gate and C3 not yet started. The two running items finish
    // as successes and C3 stays Pending rather than becoming failed or skipped, so completed
    // carries 2,0,0 and its sum is less than the three items.
    stage.cancel();
    gate.permits.release(2);
    QTRY_COMPARE_WITH_TIMEOUT(completed.size(), 1, 30000);
    QCOMPARE(completed.first(), QVariantList({2, 0, 0}));
    QCOMPARE(stage.progress().itemStatuses.value("C3").status, int(ExportItemState::Pending));
    // Still two, so C3's worker never entered run().
    QCOMPARE(gate.started.loadAcquire(), 2);
}

void TestExportTypeStage::waitForCompletionTimesOut()
{
    Gate gate;
    FakeStage stage(&gate, 1);
    stage.start({"C1"}, {});
    QTRY_COMPARE_WITH_TIMEOUT(gate.started.loadAcquire(), 1, 30000);
    // The expected warning must be announced before the call that causes it; the test also fails
    // if the warning does not come.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("thread pool did not finish in 50 ms"));
    // The worker has no permit, so the wait has to run out. A timeout leaves the stage running,
    // and a later wait can still succeed.
    QVERIFY(!stage.waitForCompletion(50));
    QVERIFY(stage.isRunning());
    gate.permits.release(1);
    QVERIFY(stage.waitForCompletion(30000));
}

void TestExportTypeStage::unusableWorkerFailsItsItem()
{
    Gate gate;
    FakeStage stage(&gate, 2, true);
    QSignalSpy completed(&stage, &ExportTypeStage::completed);
    // The gate plays no part here, as no worker reaches the pool. A rejected item must still count
    // as finished, or the stage would wait for three results that nobody sends.
    stage.start({"C1", "C2", "C3"}, {});
    QTRY_COMPARE_WITH_TIMEOUT(completed.size(), 1, 30000);
    QCOMPARE(completed.first(), QVariantList({0, 3, 0}));
    QVERIFY(!stage.progress().itemStatuses.value("C1").errorMessage.isEmpty());
    QVERIFY(!stage.isRunning());
}

// Every progress copy the stage published, in order, and when completed came.
struct ProgressLog
{
    explicit ProgressLog(ExportTypeStage &stage)
    {
        QObject::connect(&stage, &ExportTypeStage::progressChanged, &stage,
                         [this](const ExportTypeProgress &progress) {
                             copies.append(progress);
                             if (completedAfter >= 0)
                                 ++copiesAfterCompleted;
                         });
        QObject::connect(&stage, &ExportTypeStage::completed, &stage,
                         [this] { completedAfter = int(copies.size()); });
    }
    QList<ExportTypeProgress> copies;
    // The number of copies seen when completed came, or -1 until then. Copies that arrive later
    // are counted separately below.
    int completedAfter = -1;
    int copiesAfterCompleted = 0;
};

void TestExportTypeStage::progressCopiesAreBoundedAndTheLastArrives()
{
    const int count = 400;
    QStringList ids;
    // Every tenth id ends in F, beginning with C1000F and C1010F, so 40 of the 400 parts fail.
    for (int i = 0; i < count; ++i)
        ids << QStringLiteral("C%1%2").arg(1000 + i).arg(i % 10 == 0 ? "F" : "");
    Gate gate;
    FakeStage stage(&gate, 2);
    ProgressLog log(stage);
    QElapsedTimer clock;
    clock.start();
    // All permits are out before the start, so no worker has to wait and the changes come as fast
    // as the stage can take them.
    gate.permits.release(count);
    stage.start(ids, {});
    QTRY_VERIFY_WITH_TIMEOUT(log.completedAfter >= 0, 60000);
    const qint64 elapsed = clock.elapsed();
    // Outlasts the interval three times, so a timer still pending after completed would fire now
    // and be noticed.
    QTest::qWait(3 * ExportTypeStage::kProgressIntervalMs);

    // One copy per interval at most, plus the first and the final one; 800 changes happened.
    QVERIFY2(log.copies.size() <= 2 + 2 * elapsed / ExportTypeStage::kProgressIntervalMs,
             qPrintable(QStringLiteral("%1 copies in %2 ms").arg(log.copies.size()).arg(elapsed)));
    // The final state arrives before completed, and nothing after it.
    QCOMPARE(log.completedAfter, int(log.copies.size()));
    QCOMPARE(log.copiesAfterCompleted, 0);
    const ExportTypeProgress &last = log.copies.last();
    QCOMPARE(last.completedCount, count);
    QCOMPARE(last.failedCount, count / 10);
    QCOMPARE(last.successCount, count - count / 10);
    QCOMPARE(last.inProgressCount, 0);
    int finals = 0;
    // The items are counted as well, so a last copy whose counters are final but whose map is
    // behind would be caught.
    for (const ExportItemStatus &item : last.itemStatuses)
        finals += ExportItemState::isFinal(item.status) ? 1 : 0;
    QCOMPARE(finals, count);
}

void TestExportTypeStage::aLateChangeIsPublishedWithoutAnotherOne()
{
    Gate gate;
    FakeStage stage(&gate, 1);
    ProgressLog log(stage);
    stage.start({"C1", "C2", "C3"}, {});
    QTRY_COMPARE_WITH_TIMEOUT(gate.started.loadAcquire(), 1, 30000);
    // C1 ends and C2 starts right after the first copy: those changes wait for the interval,
    // and arrive though nothing changes after them.
    gate.permits.release(1);
    QTRY_COMPARE_WITH_TIMEOUT(gate.started.loadAcquire(), 2, 30000);
    QTRY_VERIFY_WITH_TIMEOUT(!log.copies.isEmpty() && log.copies.last().completedCount == 1 &&
                                 log.copies.last().itemStatuses.value("C2").status ==
                                     ExportItemState::InProgress,
                             30000);
    // C1 alone is done, so the copy just seen came from the interval running out, not from the end
    // of the run.
    QCOMPARE(log.completedAfter, -1);
    gate.permits.release(2);
    QTRY_VERIFY_WITH_TIMEOUT(log.completedAfter >= 0, 30000);
    QCOMPARE(log.copies.last().completedCount, 3);
}

void TestExportTypeStage::anOverdueTimerWaitsForTheInterval()
{
    Gate gate;
    FakeStage stage(&gate, 1);
    QList<qint64> arrivals;
    QElapsedTimer clock;
    clock.start();
    connect(&stage, &ExportTypeStage::progressChanged, &stage,
            [&] { arrivals.append(clock.elapsed()); });
    stage.publish();
    stage.publish();
    // The second change set its timer. The thread is then busy past the timer's time, and a
    // change made before the timer could run is published at once, which starts the interval
    // again. The timer that was due must not add a copy right after that one.
    QCoreApplication::processEvents();
    QThread::msleep(2 * ExportTypeStage::kProgressIntervalMs);
    stage.publish();
    // The number of copies so far, so index atOnce is the next copy to arrive and atOnce - 1 is
    // the one just published.
    const qsizetype atOnce = arrivals.size();
    stage.publish();
    QTRY_COMPARE_WITH_TIMEOUT(arrivals.size(), atOnce + 1, 30000);
    const qint64 gap = arrivals.at(atOnce) - arrivals.at(atOnce - 1);
    // Half the interval leaves room for an imprecise timer, while a copy sent by the overdue timer
    // would follow almost at once and fail.
    QVERIFY2(gap >= ExportTypeStage::kProgressIntervalMs / 2,
             qPrintable(QStringLiteral("%1 ms between two copies").arg(gap)));
}

// The stage deletes a worker when its result arrives; the result must therefore arrive only
// once the worker has left its run, never while the worker is still inside its completed
// signal on the pool thread.
void TestExportTypeStage::aResultArrivesOnceItsWorkerHasReturned()
{
    // Both gates are declared before the stage and so are destroyed after it; the stage's
    // destructor waits for a worker that still uses them.
    Gate saidDone;
    Gate letGo;
    HandOverStage stage(&saidDone, &letGo);
    // A failed check still lets the worker go, before the stage waits for its pool.
    const auto release = qScopeGuard([&letGo] { letGo.permits.release(); });
    SignalLog log(stage);
    stage.start({"C1"}, {});
    // tryAcquire() blocks without running the event loop, so no posted result can be delivered
    // before the explicit call below.
    QVERIFY(saidDone.permits.tryAcquire(1, 30000));
    // Whatever the worker has posted so far is delivered now.
    QCoreApplication::sendPostedEvents();
    QVERIFY2(!log.events.contains(QStringLiteral("completed:1,0,0")),
             qPrintable(log.events.join(QLatin1Char(' '))));
    QCOMPARE(stage.progress().inProgressCount, 1);

    // The scope guard releases a second permit at the end of the function; on this path it is
    // simply left over.
    letGo.permits.release();
    QTRY_VERIFY(log.events.contains(QStringLiteral("completed:1,0,0")));
    QCOMPARE(stage.progress().successCount, 1);
}

CORVANE_TEST_GUILESS_MAIN(TestExportTypeStage)

#include "tst_ExportTypeStage.moc"
