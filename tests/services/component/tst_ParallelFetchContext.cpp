/*
 * Drives ParallelFetchContext through whole batches: reset() says what is expected, addResult()
 * and addError() count parts off, and allCompleted is emitted when the last one is in. The
 * receivers only record what they get, so each test can compare how often and with what the signal
 * came. The signal arrives inside the call that completes the batch, which is why the checks can
 * follow directly without an event loop.
 */
#include "services/component/ParallelFetchContext.h"

#include "support/ServiceTestData.h"
#include "support/TestSupport.h"

#include <QtTest>

using namespace Corvane;
using namespace Corvane::Test;

namespace {

// The name is derived from the number, so a check of the name shows which record was kept.
ComponentData record(const QString &id)
{
    ComponentData data;
    data.lcscId = id;
    data.name = id + " title";
    return data;
}

} // namespace

class TestParallelFetchContext : public QObject
{
    Q_OBJECT

private slots:
    void completesOnceWithSortedResults();
    void onlyTheBatchPartsAreCollected_data();
    void onlyTheBatchPartsAreCollected();
    void nothingExpectedCompletesAtOnce();
    void receiverMayCallBack();
};

void TestParallelFetchContext::completesOnceWithSortedResults()
{
    ParallelFetchContext context;
    QList<QStringList> completions;
    connect(&context, &ParallelFetchContext::allCompleted, this,
            [&](const QList<ComponentData> &data) { completions << partNumbersOf(data); });

    context.reset(QStringList{"C30", "C1000", "C2040", "C5"});
    // Lower case on purpose: it has to count off the C2040 given to reset().
    context.addResult("c2040", record("C2040"));
    context.addResult("C30", record("C30"));
    context.addResult("C30", record("C30 again")); // counted once
    context.addError("c2040", "late failure");     // already counted
    context.addError("C5", "Component not found");
    // C2040, C30 and C5 are done: a failure counts like a result, a repeated report does not.
    QCOMPARE(context.completedCount(), 3);
    QCOMPARE(context.pendingIds(), QStringList{"C1000"});
    QVERIFY(completions.isEmpty());

    context.addResult("C1000", record("C1000"));
    QCOMPARE(completions.size(), 1);
    // Ordered by part number as text, not by arrival.
    QCOMPARE(completions.first(), (QStringList{"C1000", "C2040", "C30"}));
    QCOMPARE(context.results().first().name, QStringLiteral("C1000 title"));
    // The late failure of C2040 is not listed, since its result had already settled that part.
    QCOMPARE(context.errors(), (QMap<QString, QString>{{"C5", "Component not found"}}));
    QVERIFY(context.pendingIds().isEmpty());

    // A report after the end must not emit the signal again.
    context.addError("C99", "after the end");
    QCOMPARE(completions.size(), 1);
}

void TestParallelFetchContext::onlyTheBatchPartsAreCollected_data()
{
    QTest::addColumn<bool>("knownIds");
    QTest::addColumn<int>("completionsAfterStranger");
    // C777 is not in the batch, so C2 is still awaited and nothing has completed yet.
    QTest::addRow("batch part numbers known") << true << 0;
    // With only a count of 2 there is nothing to compare a number with, so C1 and C777 together
    // complete the batch.
    QTest::addRow("bare count") << false << 1;
}

void TestParallelFetchContext::onlyTheBatchPartsAreCollected()
{
    QFETCH(bool, knownIds);
    QFETCH(int, completionsAfterStranger);

    ParallelFetchContext context;
    int completions = 0;
    connect(&context, &ParallelFetchContext::allCompleted, this,
            [&](const QList<ComponentData> &) { ++completions; });
    if (knownIds)
        context.reset(QStringList{"C1", "C2"});
    else
        context.reset(2);

    context.addResult("C1", record("C1"));
    // A single request made beside the batch reports its part.
    context.addResult("C777", record("C777"));
    QCOMPARE(completions, completionsAfterStranger);
    if (knownIds) {
        // The failure of C2 ends the batch, and the results hold C1 without the stranger.
        context.addError("C2", "failed");
        QCOMPARE(completions, 1);
        QCOMPARE(partNumbersOf(context.results()), QStringList{"C1"});
    }
}

void TestParallelFetchContext::nothingExpectedCompletesAtOnce()
{
    ParallelFetchContext context;
    int completions = 0;
    connect(&context, &ParallelFetchContext::allCompleted, this,
            [&](const QList<ComponentData> &data) {
                QVERIFY(data.isEmpty());
                ++completions;
            });
    // No report will ever come for an empty batch, so reset() itself has to emit the signal, or a
    // waiting receiver would never hear of the end.
    context.reset(0);
    QCOMPARE(completions, 1);
    context.reset(QStringList());
    QCOMPARE(completions, 2);
    context.addResult("C1", record("C1"));
    QCOMPARE(completions, 2);
}

void TestParallelFetchContext::receiverMayCallBack()
{
    ParallelFetchContext context;
    QMap<QString, QString> errorsSeen;
    int countSeen = -1;
    // The receiver reads the context while the signal is being emitted. A context that held a
    // non-recursive lock during the emission would hang here.
    connect(&context, &ParallelFetchContext::allCompleted, this, [&](const QList<ComponentData> &) {
        errorsSeen = context.errors();
        countSeen = context.completedCount();
    });
    context.reset(1);
    context.addError("C1", "boom");
    // The last part is counted and its error stored before the signal goes out; -1 would mean the
    // receiver never ran.
    QCOMPARE(countSeen, 1);
    QCOMPARE(errorsSeen.value("C1"), QStringLiteral("boom"));
}

CORVANE_TEST_GUILESS_MAIN(TestParallelFetchContext)
#include "tst_ParallelFetchContext.moc"
