#include "cli/ConsoleSignalWatcher.h"

#include "support/ChildProcess.h"
#include "support/TestSupport.h"

#include <QEventLoop>
#include <QSignalSpy>
#include <QtTest>

#include <csignal>
#include <cstdio>

using namespace Corvane;
using namespace Corvane::Test;

namespace {

void say(const char *text)
{
    std::fputs(text, stdout);
    std::fflush(stdout);
}

// Raises `first`, says which signal the watcher delivered, then raises `second`: the system's
// action must end the process there.
int signalTwiceWithLoop(int first, int second)
{
    ConsoleSignalWatcher watcher;
    if (!watcher.isActive())
        return 2;
    QEventLoop loop;
    int delivered = 0;
    QObject::connect(&watcher, &ConsoleSignalWatcher::received, &loop, [&](int signalNumber) {
        delivered = signalNumber;
        loop.quit();
    });
    std::raise(first);
    if (delivered == 0)
        loop.exec();
    std::printf("received %d\n", delivered);
    std::fflush(stdout);
    std::raise(second);
    say("still running\n");
    return 3;
}

int runScenario(const QString &scenario)
{
    if (scenario == QLatin1String("interrupt-then-interrupt"))
        return signalTwiceWithLoop(SIGINT, SIGINT);
    if (scenario == QLatin1String("terminate-then-interrupt"))
        return signalTwiceWithLoop(SIGTERM, SIGINT);
    if (scenario == QLatin1String("two-before-the-loop")) {
        // No event loop runs between the two: the second still ends the process.
        ConsoleSignalWatcher watcher;
        std::raise(SIGTERM);
        say("first one waits\n");
        std::raise(SIGTERM);
        say("still running\n");
        return 3;
    }
    if (scenario == QLatin1String("restored")) {
        // What was installed before comes back when the watcher goes.
        std::signal(SIGINT, SIG_IGN);
        {
            ConsoleSignalWatcher watcher;
        }
        std::raise(SIGINT);
        say("ignored as before\n");
        return 0;
    }
    return 99;
}

} // namespace

CORVANE_TEST_CHILD_SCENARIOS(runScenario)

// The console's watch over SIGINT and SIGTERM: the first signal reaches the event loop as a
// Qt signal, once; a second one takes the system's action and ends the process at once.
class TestConsoleSignalWatcher : public QObject
{
    Q_OBJECT

private slots:
    void firstSignalReachesTheEventLoop_data();
    void firstSignalReachesTheEventLoop();
    void secondSignalEndsTheProcess_data();
    void secondSignalEndsTheProcess();
    void previousHandlingComesBack();
    void exitCodes_data();
    void exitCodes();
};

void TestConsoleSignalWatcher::firstSignalReachesTheEventLoop_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::addRow("SIGINT") << int(SIGINT);
    QTest::addRow("SIGTERM") << int(SIGTERM);
}

void TestConsoleSignalWatcher::firstSignalReachesTheEventLoop()
{
    QFETCH(int, signalNumber);
    ConsoleSignalWatcher watcher;
    QVERIFY(watcher.isActive());
    QSignalSpy received(&watcher, &ConsoleSignalWatcher::received);
    QCOMPARE(watcher.receivedSignal(), 0);
    std::raise(signalNumber);
    // Nothing is delivered from within the handler: only the event loop brings it.
    QCOMPARE(received.count(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(received.count(), 1, 30000);
    QCOMPARE(received.first().first().toInt(), signalNumber);
    QCOMPARE(watcher.receivedSignal(), signalNumber);
}

void TestConsoleSignalWatcher::secondSignalEndsTheProcess_data()
{
    QTest::addColumn<QString>("scenario");
    QTest::addColumn<int>("endedBy");
    QTest::addColumn<QByteArray>("said");

    QTest::addRow("Ctrl+C twice") << "interrupt-then-interrupt" << int(SIGINT)
                                  << QByteArray("received 2\n");
    QTest::addRow("SIGTERM, then Ctrl+C")
        << "terminate-then-interrupt" << int(SIGINT) << QByteArray("received 15\n");
    QTest::addRow("two before the event loop ran")
        << "two-before-the-loop" << int(SIGTERM) << QByteArray("first one waits\n");
}

void TestConsoleSignalWatcher::secondSignalEndsTheProcess()
{
    QFETCH(QString, scenario);
    QFETCH(int, endedBy);
    QFETCH(QByteArray, said);
    const ChildRun run = runChildScenario(scenario);
    QVERIFY(run.finished);
    QCOMPARE(run.standardOutput, said);
    QCOMPARE(run.exitStatus, QProcess::CrashExit);
    QCOMPARE(run.exitCode, endedBy);
}

void TestConsoleSignalWatcher::previousHandlingComesBack()
{
    const ChildRun run = runChildScenario(QStringLiteral("restored"));
    QVERIFY(run.finished);
    QCOMPARE(run.standardOutput, QByteArray("ignored as before\n"));
    QCOMPARE(run.exitStatus, QProcess::NormalExit);
    QCOMPARE(run.exitCode, 0);
}

void TestConsoleSignalWatcher::exitCodes_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("name");
    // What a shell reports for a program these signals end.
    QTest::addRow("SIGINT") << int(SIGINT) << 130 << "SIGINT";
    QTest::addRow("SIGTERM") << int(SIGTERM) << 143 << "SIGTERM";
}

void TestConsoleSignalWatcher::exitCodes()
{
    QFETCH(int, signalNumber);
    QFETCH(int, exitCode);
    QFETCH(QString, name);
    QCOMPARE(ConsoleSignalWatcher::exitCodeFor(signalNumber), exitCode);
    QCOMPARE(ConsoleSignalWatcher::signalName(signalNumber), name);
}

CORVANE_TEST_GUILESS_MAIN(TestConsoleSignalWatcher)

#include "tst_ConsoleSignalWatcher.moc"
