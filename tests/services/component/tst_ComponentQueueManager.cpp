/*
 * Drives a ComponentQueueManager through its signals and checks what comes back: lambdas on
 * requestReady play the requester and call requestCompleted, either on a later event-loop turn or
 * inside the hand-out itself. The tests cover the cap on active parts, the end signal, repeated
 * numbers, the total time-out and refused calls. Queue and counters are locals of the test
 * function, so no state passes from one test to the next.
 */
#include "services/component/ComponentQueueManager.h"

#include "support/TestSupport.h"
#include "support/TestWaits.h"

#include <QtTest>

using namespace Corvane;

namespace {

// Counts up from C10000, so partNumbers(3) gives C10000, C10001, C10002; with no repeats, the
// handed-out list can be compared with the input as it stands.
QStringList partNumbers(int count)
{
    QStringList ids;
    for (int i = 0; i < count; ++i)
        ids << QStringLiteral("C%1").arg(10000 + i);
    return ids;
}

} // namespace

class TestComponentQueueManager : public QObject
{
    Q_OBJECT

private slots:
    void capHoldsWhileCompletionsComeLater_data();
    void capHoldsWhileCompletionsComeLater();
    void completionsInsideHandOutDoNotNest_data();
    void completionsInsideHandOutDoNotNest();
    void repeatedPartNumberIsHandedOutOnce();
    void totalTimeoutStopsTheRun();
    void refusesASecondStartAndBadCaps();
};

void TestComponentQueueManager::capHoldsWhileCompletionsComeLater_data()
{
    QTest::addColumn<int>("cap");
    QTest::addRow("weak network") << 5;
    QTest::addRow("normal") << 10;
    QTest::addRow("one at a time") << 1;
}

void TestComponentQueueManager::capHoldsWhileCompletionsComeLater()
{
    QFETCH(int, cap);
    ComponentQueueManager queue(cap);
    // 25 parts exceed the largest cap, 10, so the queue can fill up and the peak must equal the
    // cap, not just stay below it.
    const QStringList ids = partNumbers(25);
    QStringList handedOut;
    int peak = 0;
    int queueEmpty = 0;
    connect(&queue, &ComponentQueueManager::requestReady, this, [&](const QString &id) {
        handedOut << id;
        peak = qMax(peak, queue.activeCount());
        // The part finishes on a later event-loop turn, as a network answer would.
        QTimer::singleShot(0, &queue, [&queue, id] { queue.requestCompleted(id); });
    });
    connect(&queue, &ComponentQueueManager::queueEmpty, this, [&] { ++queueEmpty; });

    queue.start(ids);
    QTRY_COMPARE(queueEmpty, 1);
    QCOMPARE(handedOut, ids);
    QCOMPARE(peak, cap);
    QVERIFY(!queue.isRunning());
}

void TestComponentQueueManager::completionsInsideHandOutDoNotNest_data()
{
    QTest::addColumn<int>("count");
    QTest::addRow("small") << 3;
    QTest::addRow("large batch of held parts") << 5000;
}

void TestComponentQueueManager::completionsInsideHandOutDoNotNest()
{
    QFETCH(int, count);
    ComponentQueueManager queue(10);
    const QStringList ids = partNumbers(count);
    QStringList handedOut;
    // Counts the hand-outs that are open at the same moment. If requestCompleted started the next
    // hand-out from within itself, depth would climb with the number of parts, up to 5000 levels
    // in the large row; a maximum of 1 shows that the next part waits until the receiver has
    // returned.
    int depth = 0;
    int maxDepth = 0;
    int maxActive = 0;
    connect(&queue, &ComponentQueueManager::requestReady, this, [&](const QString &id) {
        ++depth;
        maxDepth = qMax(maxDepth, depth);
        maxActive = qMax(maxActive, queue.activeCount());
        handedOut << id;
        // A part whose data is held completes inside its own hand-out.
        queue.requestCompleted(id);
        --depth;
    });
    int queueEmpty = 0;
    connect(&queue, &ComponentQueueManager::queueEmpty, this, [&] { ++queueEmpty; });

    queue.start(ids);
    // Compared without waiting: with completions inside the hand-out, the whole run ends before
    // start() returns.
    QCOMPARE(queueEmpty, 1);
    QCOMPARE(handedOut.size(), ids.size());
    QCOMPARE(handedOut, ids);
    QCOMPARE(maxDepth, 1);
    QCOMPARE(maxActive, 1);
}

void TestComponentQueueManager::repeatedPartNumberIsHandedOutOnce()
{
    ComponentQueueManager queue(3);
    QStringList handedOut;
    connect(&queue, &ComponentQueueManager::requestReady, this,
            [&](const QString &id) { handedOut << id; });
    // The cap of 3 leaves room for three parts, so a second C1 would be handed out if repeats were
    // not dropped.
    queue.start({"C1", "C1", "C2"});
    QCOMPARE(handedOut, (QStringList{"C1", "C2"}));
    QCOMPARE(queue.activeCount(), 2);
    queue.stop();
    QCOMPARE(queue.activeCount(), 0);
    QVERIFY(!queue.isRunning());
}

void TestComponentQueueManager::totalTimeoutStopsTheRun()
{
    ComponentQueueManager queue(2);
    queue.setTotalTimeoutMs(50);
    int timeouts = 0;
    int handedOut = 0;
    connect(&queue, &ComponentQueueManager::timeout, this, [&] {
        ++timeouts;
        QVERIFY(!queue.isRunning()); // a receiver may start the next run at once
    });
    connect(&queue, &ComponentQueueManager::requestReady, this, [&] { ++handedOut; });
    queue.start(partNumbers(5)); // nobody ever completes a part
    QCOMPARE(handedOut, 2);
    QTRY_COMPARE(timeouts, 1);
    QVERIFY(!queue.isRunning());
    // Two of the five parts were active and three waiting; the time-out drops the waiting ones
    // too.
    QCOMPARE(queue.pendingCount(), 0);
    queue.requestCompleted("C10000"); // ignored once stopped
    QCOMPARE(handedOut, 2);
    // Waits past another 50 ms period, to show that the time-out fires once.
    QTest::qWait(80);
    QCOMPARE(timeouts, 1);
}

void TestComponentQueueManager::refusesASecondStartAndBadCaps()
{
    ComponentQueueManager queue(2);
    QStringList handedOut;
    connect(&queue, &ComponentQueueManager::requestReady, this,
            [&](const QString &id) { handedOut << id; });
    queue.start({"C1", "C2", "C3"});
    queue.start({"C9"});
    QCOMPARE(handedOut, (QStringList{"C1", "C2"}));

    queue.setMaxConcurrent(0);
    queue.setMaxConcurrent(-4);
    QCOMPARE(queue.maxConcurrent(), 2);
    // A larger cap is used from the next pass.
    queue.setMaxConcurrent(3);
    queue.requestCompleted("C404"); // not active: nothing freed, but a pass runs
    QCOMPARE(handedOut, (QStringList{"C1", "C2", "C3"}));
}

CORVANE_TEST_GUILESS_MAIN(TestComponentQueueManager)
#include "tst_ComponentQueueManager.moc"
