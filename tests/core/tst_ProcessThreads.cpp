#include "core/ProcessThreads.h"

#include "support/ChildProcess.h"
#include "support/TestSupport.h"

#include <QSemaphore>
#include <QThread>
#include <QtTest>

#include <cstdio>

using namespace Corvane;
using namespace Corvane::Test;

namespace {

// Released by a thread's HeldDeparture as its destructor begins, and by the scenario to let it
// go on.
QSemaphore departureBegun;
QSemaphore departureAllowed;

// Thread-local data whose destructor keeps its thread in the process after QThread::wait() has
// returned, until the scenario allows it to go on: the moment in which a real thread runs the
// destructors of OpenSSL's or glib's thread-local data.
struct HeldDeparture
{
    ~HeldDeparture()
    {
        departureBegun.release();
        departureAllowed.acquire();
    }
};

class ThreadWithHeldDeparture : public QThread
{
protected:
    void run() override
    {
        thread_local HeldDeparture held;
        (void)held;
    }
};

class NamedThread : public QThread
{
public:
    QSemaphore started;
    QSemaphore allowedToEnd;

protected:
    void run() override
    {
        started.release();
        allowedToEnd.acquire();
    }
};

int fail(const char *reason, const QStringList &names = {})
{
    std::fprintf(stderr, "%s: [%s]\n", reason, qPrintable(names.join(QStringLiteral(", "))));
    return 1;
}

int heldDeparture()
{
    ProcessThreads::waitAtExitFor(QStringLiteral("HeldDeparture"));
    if (!ProcessThreads::departingThreads().isEmpty())
        return fail("threads before the start", ProcessThreads::departingThreads());
    ThreadWithHeldDeparture thread;
    thread.setObjectName(QStringLiteral("HeldDeparture"));
    thread.start();
    // Qt counts the thread as ended: its run is over.
    if (!thread.wait() || !thread.isFinished())
        return fail("the thread did not finish");
    departureBegun.acquire();

    // The system thread is still there, running its thread-local destructors.
    const QStringList expected{QStringLiteral("HeldDeparture")};
    if (ProcessThreads::departingThreads() != expected)
        return fail("the departing thread is not listed", ProcessThreads::departingThreads());
    QStringList left;
    if (ProcessThreads::waitForDepartures(0, &left) || left != expected)
        return fail("the wait did not see the departing thread", left);

    departureAllowed.release();
    left.clear();
    if (!ProcessThreads::waitForDepartures(-1, &left) || !left.isEmpty())
        return fail("the wait ended before the thread left", left);
    if (!ProcessThreads::departingThreads().isEmpty())
        return fail("a thread is still listed", ProcessThreads::departingThreads());
    return 0;
}

// "named <registered: 0 or 1> <thread name>"
int namedThread(const QString &scenario)
{
    const bool registered = scenario.section(QLatin1Char(' '), 1, 1) == QLatin1String("1");
    const QString name = scenario.section(QLatin1Char(' '), 2);
    ProcessThreads::waitAtExitFor(QStringLiteral("AnotherThread"));
    if (registered)
        ProcessThreads::waitAtExitFor(name);
    NamedThread thread;
    thread.setObjectName(name);
    thread.start();
    thread.started.acquire();
    const QStringList departing = ProcessThreads::departingThreads();
    thread.allowedToEnd.release();
    thread.wait();
    // The kernel keeps 15 bytes of a name.
    const QStringList expected = registered ? QStringList{name.left(15)} : QStringList();
    return departing == expected ? 0 : fail("listed", departing);
}

int runScenario(const QString &scenario)
{
    if (scenario == QLatin1String("heldDeparture"))
        return heldDeparture();
    if (scenario.startsWith(QLatin1String("named ")))
        return namedThread(scenario);
    return 2;
}

} // namespace

CORVANE_TEST_CHILD_SCENARIOS(runScenario)

// Each case runs in a child of its own, which has no thread but those it starts (Qt Test's
// watchdog runs beside the tests).
class TestProcessThreads : public QObject
{
    Q_OBJECT

private slots:
    void stoppedThreadIsWaitedForUntilItHasLeft();
    void onlyRegisteredThreadsAreWaitedFor_data();
    void onlyRegisteredThreadsAreWaitedFor();
};

void TestProcessThreads::stoppedThreadIsWaitedForUntilItHasLeft()
{
    const ChildRun run = runChildScenario(QStringLiteral("heldDeparture"));
    QVERIFY2(run.finished, run.standardError.constData());
    QVERIFY2(run.exitCode == 0, run.standardError.constData());
}

void TestProcessThreads::onlyRegisteredThreadsAreWaitedFor_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("registered");

    QTest::newRow("registered") << QStringLiteral("HeldDeparture") << true;
    QTest::newRow("registered, longer than the kernel keeps")
        << QStringLiteral("CorvaneNetworkThread") << true;
    QTest::newRow("not registered") << QStringLiteral("Thread (pooled)") << false;
    QTest::newRow("sharing the kernel's part of a registered name")
        << QStringLiteral("AnotherThreadOfItsOwn") << false;
}

void TestProcessThreads::onlyRegisteredThreadsAreWaitedFor()
{
    QFETCH(QString, name);
    QFETCH(bool, registered);
    const ChildRun run =
        runChildScenario(QStringLiteral("named %1 %2").arg(registered ? 1 : 0).arg(name));
    QVERIFY2(run.finished, run.standardError.constData());
    QVERIFY2(run.exitCode == 0, run.standardError.constData());
}

CORVANE_TEST_GUILESS_MAIN(TestProcessThreads)
#include "tst_ProcessThreads.moc"
