/*
 * Checks how part failures pass from the thread that records them to one that waits for the end. A
 * wait returns true once finish() has been called, and false when its stop callback says so first.
 * The last reason recorded for a part before finish() stands, and later ones are dropped.
 */
#include "services/export/PartOutcomes.h"
#include "support/TestSupport.h"

#include <QTest>
#include <QThread>

#include <atomic>
#include <memory>

using namespace Corvane;

class TestPartOutcomes : public QObject
{
    Q_OBJECT

private slots:
    void aWaiterWakesWhenAnotherThreadFinishes();
    void aStoppedWaiterGivesUp();
    void outcomesAfterTheEndAreIgnored();
};

void TestPartOutcomes::aWaiterWakesWhenAnotherThreadFinishes()
{
    PartOutcomes outcomes;
    std::atomic<bool> waiting{false};
    bool finished = false;
    std::unique_ptr<QThread> waiter(QThread::create([&] {
        waiting = true;
        finished = outcomes.waitUntilFinished([] { return false; });
    }));
    waiter->start();
    QVERIFY(QTest::qWaitFor([&] { return waiting.load(); }, 30000));
    QVERIFY(!outcomes.isFinished());
    outcomes.fail(QStringLiteral("C1"), QStringLiteral("refused"));
    outcomes.finish();
    // The waiter must be joined before finished is read, because that is a plain bool written on
    // the other thread.
    QVERIFY(waiter->wait());
    QVERIFY(finished);
    QCOMPARE(outcomes.failures(), (QHash<QString, QString>{{"C1", "refused"}}));
}

void TestPartOutcomes::aStoppedWaiterGivesUp()
{
    PartOutcomes outcomes;
    int asked = 0;
    // Asked until it says stop; never finished.
    QVERIFY(!outcomes.waitUntilFinished([&asked] { return ++asked == 3; }));
    QCOMPARE(asked, 3);
    outcomes.finish();
    // The callback asks to stop at once, yet the result is true: an end already reached wins over
    // a stop.
    QVERIFY(outcomes.waitUntilFinished([] { return true; }));
}

void TestPartOutcomes::outcomesAfterTheEndAreIgnored()
{
    PartOutcomes outcomes;
    outcomes.fail(QStringLiteral("C1"), QStringLiteral("first"));
    outcomes.fail(QStringLiteral("C1"), QStringLiteral("second"));
    outcomes.finish();
    outcomes.fail(QStringLiteral("C2"), QStringLiteral("late"));
    outcomes.finish();
    QCOMPARE(outcomes.failures(), (QHash<QString, QString>{{"C1", "second"}}));
}

CORVANE_TEST_GUILESS_MAIN(TestPartOutcomes)
#include "tst_PartOutcomes.moc"
