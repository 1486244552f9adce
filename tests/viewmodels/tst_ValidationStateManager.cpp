/*
 * Drives ValidationStateManager through counted cycles and watches its two signals: one carries
 * the pending count, the other the list of validated numbers once a cycle completes. A cycle is
 * opened with start or addPending and worked off with markValidated, markFailed and cancel.
 */
#include "viewmodels/ValidationStateManager.h"

#include "support/TestSupport.h"

#include <QSignalSpy>
#include <QtTest>

using namespace Corvane;

class TestValidationStateManager : public QObject
{
    Q_OBJECT

private slots:
    void cycleCompletesAndGrows();
    void ignoredCountsAndCancelledCycles();
};

void TestValidationStateManager::cycleCompletesAndGrows()
{
    ValidationStateManager manager;
    QSignalSpy states(&manager, &ValidationStateManager::validationStateChanged);
    QSignalSpy completed(&manager, &ValidationStateManager::validationCompleted);
    manager.addPending(1);
    manager.markValidated("C2040");
    QCOMPARE(states.size(), 2);
    QCOMPARE(states.at(0).first().toInt(), 1);
    QCOMPARE(states.at(1).first().toInt(), 0);
    QCOMPARE(completed.size(), 1);
    QCOMPARE(completed.first().first().toStringList(), QStringList{"C2040"});

    // The completed cycle grows; the failed number is not in the list.
    manager.addPending(1);
    // No start was called in between, so C2040 from the completed cycle is still listed when it
    // completes again.
    manager.markFailed("C12345");
    QCOMPARE(completed.size(), 2);
    QCOMPARE(completed.last().first().toStringList(), QStringList{"C2040"});

    // A number marked twice is listed once.
    manager.start(2);
    manager.markValidated("C8545");
    manager.markValidated("C8545");
    // Both marks lowered the count, 2 to 1 to 0, but the list holds one number for a cycle of two.
    // Completion therefore needs more than a pending count of 0.
    QCOMPARE(manager.pendingCount(), 0);
    QCOMPARE(completed.size(), 2); // one outcome is still missing from the lists
    manager.markValidated("C25744");
    QCOMPARE(completed.size(), 3);
    QCOMPARE(completed.last().first().toStringList(), (QStringList{"C8545", "C25744"}));
}

void TestValidationStateManager::ignoredCountsAndCancelledCycles()
{
    ValidationStateManager manager;
    QSignalSpy states(&manager, &ValidationStateManager::validationStateChanged);
    QSignalSpy completed(&manager, &ValidationStateManager::validationCompleted);
    manager.addPending(0);
    manager.cancel(-2);
    QCOMPARE(states.size(), 0);

    manager.start(3);
    manager.cancel(5);
    // Cancelling 5 of 3 stops at 0 instead of going to -2, and a cycle cancelled whole does not
    // report completion.
    QCOMPARE(manager.pendingCount(), 0);
    QCOMPARE(manager.totalCount(), 0);
    QCOMPARE(completed.size(), 0);

    states.clear();
    manager.reset();
    // reset announces the state even though the count was already 0.
    QCOMPARE(states.size(), 1);
    QCOMPARE(states.first().first().toInt(), 0);

    // Cancelling the last pending row of a cycle completes it.
    manager.start(2);
    manager.markValidated("C2040");
    manager.cancel(1);
    QCOMPARE(completed.size(), 1);
    QCOMPARE(completed.first().first().toStringList(), QStringList{"C2040"});
}

CORVANE_TEST_GUILESS_MAIN(TestValidationStateManager)
#include "tst_ValidationStateManager.moc"
