#include "main/ProcessThreads.h"

#include "support/ChildProcess.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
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
    if (!ProcessThreads::endingThreads().isEmpty())
        return fail("threads before the start", ProcessThreads::endingThreads());
    ThreadWithHeldDeparture thread;
    thread.setObjectName(QStringLiteral("HeldDeparture"));
    thread.start();
    // Qt counts the thread as ended: its run is over.
    if (!thread.wait() || !thread.isFinished())
        return fail("the thread did not finish");
    departureBegun.acquire();

    // The system thread is still there, running its thread-local destructors.
    const QStringList expected{QStringLiteral("HeldDeparture")};
    if (ProcessThreads::endingThreads() != expected)
        return fail("the departing thread is not listed", ProcessThreads::endingThreads());
    QStringList left;
    if (ProcessThreads::waitForEndingThreads(0, &left) || left != expected)
        return fail("the wait did not see the departing thread", left);

    departureAllowed.release();
    left.clear();
    if (!ProcessThreads::waitForEndingThreads(-1, &left) || !left.isEmpty())
        return fail("the wait ended before the thread left", left);
    if (!ProcessThreads::endingThreads().isEmpty())
        return fail("a thread is still listed", ProcessThreads::endingThreads());
    return 0;
}

// "named <waited for: 0 or 1> <thread name>"
int namedThread(const QString &scenario)
{
    const bool waitedFor = scenario.section(QLatin1Char(' '), 1, 1) == QLatin1String("1");
    const QString name = scenario.section(QLatin1Char(' '), 2);
    NamedThread thread;
    thread.setObjectName(name);
    thread.start();
    thread.started.acquire();
    const QStringList ending = ProcessThreads::endingThreads();
    thread.allowedToEnd.release();
    thread.wait();
    // The kernel keeps 15 bytes of a name.
    const QStringList expected = waitedFor ? QStringList{name.left(15)} : QStringList();
    return ending == expected ? 0 : fail("listed", ending);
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
    void threadsKeptUntilTheProcessEndsAreLeftOut_data();
    void threadsKeptUntilTheProcessEndsAreLeftOut();
};

void TestProcessThreads::stoppedThreadIsWaitedForUntilItHasLeft()
{
    const ChildRun run = runChildScenario(QStringLiteral("heldDeparture"));
    QVERIFY2(run.finished, run.standardError.constData());
    QVERIFY2(run.exitCode == 0, run.standardError.constData());
}

void TestProcessThreads::threadsKeptUntilTheProcessEndsAreLeftOut_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("waitedFor");

    QTest::newRow("a thread of ours") << QStringLiteral("CorvaneNetworkThread") << true;
    QTest::newRow("a pool thread") << QStringLiteral("Thread (pooled)") << true;
    QTest::newRow("glib's main loop") << QStringLiteral("gmain") << false;
    QTest::newRow("glib's D-Bus") << QStringLiteral("gdbus") << false;
    QTest::newRow("a glib pool") << QStringLiteral("pool-3") << false;
    QTest::newRow("Qt's D-Bus") << QStringLiteral("QDBusConnection") << false;
    // OpenMP's workers and a sanitizer's background thread keep the name of the program.
    QTest::newRow("the program's own name")
        << QCoreApplication::applicationName().left(15) << false;
}

void TestProcessThreads::threadsKeptUntilTheProcessEndsAreLeftOut()
{
    QFETCH(QString, name);
    QFETCH(bool, waitedFor);
    const ChildRun run =
        runChildScenario(QStringLiteral("named %1 %2").arg(waitedFor ? 1 : 0).arg(name));
    QVERIFY2(run.finished, run.standardError.constData());
    QVERIFY2(run.exitCode == 0, run.standardError.constData());
}

CORVANE_TEST_GUILESS_MAIN(TestProcessThreads)
#include "tst_ProcessThreads.moc"
