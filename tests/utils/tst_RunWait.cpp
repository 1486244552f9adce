#include "support/TestSupport.h"
#include "utils/RunWait.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QMutex>
#include <QSemaphore>
#include <QStringList>
#include <QTest>
#include <QThread>

#include <atomic>
#include <utility>

#include <sys/syscall.h>
#include <unistd.h>

using namespace Corvane;

namespace {

// What a stop's reporter heard, from whichever thread said it.
struct Heard
{
    QMutex mutex;
    QStringList lines;

    RunStop::Reporter reporter()
    {
        return [this](const QString &line) {
            QMutexLocker locker(&mutex);
            lines << line;
        };
    }
    QStringList taken()
    {
        QMutexLocker locker(&mutex);
        return lines;
    }
};

// Whether the thread `tid` of this process sleeps (waits in the kernel), as /proc tells.
bool threadSleeps(qint64 tid)
{
    QFile stat(QStringLiteral("/proc/self/task/%1/stat").arg(tid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = stat.readAll();
    const qsizetype close = text.lastIndexOf(')');
    return close >= 0 && text.mid(close + 2, 1) == "S";
}

} // namespace

class TestRunWait : public QObject
{
    Q_OBJECT

private slots:
    void whatHasComeIsTakenEvenAtTheStop_data()
    {
        QTest::addColumn<bool>("stopFirst");
        QTest::addRow("running") << false;
        QTest::addRow("stopped already") << true;
    }
    void whatHasComeIsTakenEvenAtTheStop()
    {
        QFETCH(bool, stopFirst);
        Heard heard;
        const RunStop stop = RunStop::make();
        stop.setReporter(heard.reporter());
        if (stopFirst)
            stop.requestStop();
        RunWait wait(
            stop, [] { return QStringLiteral("waiting"); }, [] { return QStringLiteral("left"); });
        int asked = 0;
        QCOMPARE(wait.until([&] { return ++asked == 1; }, 0), RunWait::Outcome::Ready);
        QCOMPARE(asked, 1);
        QVERIFY(!wait.gaveUp());
        QVERIFY(heard.taken().isEmpty());
    }

    void aStopEndsAWaitWithoutBoundAndSaysWhatWasLeft_data()
    {
        QTest::addColumn<bool>("throughParent");
        QTest::addRow("the run's own stop") << false;
        QTest::addRow("the program's stop") << true;
    }
    void aStopEndsAWaitWithoutBoundAndSaysWhatWasLeft()
    {
        QFETCH(bool, throughParent);
        Heard heard;
        const RunStop program = RunStop::make();
        const RunStop run = program.child();
        run.setReporter(heard.reporter());
        // The stop comes from another thread once the wait has said what it waits for.
        std::atomic<bool> sawWaiting{false};
        QThread *stopper = QThread::create([&] {
            while (!heard.taken().contains(QStringLiteral("waiting for the holder")))
                QThread::msleep(5);
            sawWaiting.store(true);
            (throughParent ? program : run).requestStop();
        });
        stopper->start();
        RunWait wait(
            run, [] { return QStringLiteral("waiting for the holder"); },
            [] { return QStringLiteral("left it as it was"); });
        QCOMPARE(wait.until([] { return false; }, RunWait::kForever), RunWait::Outcome::Stopped);
        stopper->wait();
        delete stopper;
        QVERIFY(sawWaiting.load());
        QVERIFY(wait.gaveUp());
        QCOMPARE(heard.taken(), QStringList({QStringLiteral("waiting for the holder"),
                                             QStringLiteral("left it as it was")}));
        // Said once, however often the stopped wait is asked again.
        QVERIFY(!wait.pause(1));
        QCOMPARE(heard.taken().size(), 2);
    }

    void aBoundEndsTheWaitWithoutSayingItWasLeft()
    {
        Heard heard;
        const RunStop stop = RunStop::make();
        stop.setReporter(heard.reporter());
        RunWait wait(stop, {}, [] { return QStringLiteral("left"); });
        int asked = 0;
        QCOMPARE(wait.until([&] { return ++asked < 0; }, 20), RunWait::Outcome::TimedOut);
        QVERIFY(asked >= 2);
        QVERIFY(!wait.gaveUp());
        QVERIFY(wait.pause(1));
        QVERIFY(heard.taken().isEmpty());
    }

    void aWaitNotStoppedEndsAtItsBound()
    {
        RunWait wait{RunStop::make()};
        QCOMPARE(wait.until([] { return false; }, 5), RunWait::Outcome::TimedOut);
    }

    void aStopEndsABoundedWaitWithinAStep_data()
    {
        QTest::addColumn<bool>("pause");
        QTest::addRow("until") << false;
        QTest::addRow("pause") << true;
    }
    // A wait bounded by ten minutes, stopped from another thread once it has begun and sleeps
    // between two asks, ends at the stop: a wait that slept its whole time in one step would
    // still sleep when the test gives up on it, two minutes later.
    void aStopEndsABoundedWaitWithinAStep()
    {
        QFETCH(bool, pause);
        constexpr int kTenMinutes = 10 * 60 * 1000;
        const RunStop stop = RunStop::make();
        QSemaphore begun;
        std::atomic<qint64> tid{0};
        std::atomic<int> outcome{-1};
        QThread *waiter = QThread::create([&] {
            tid.store(qint64(::syscall(SYS_gettid)));
            RunWait wait(stop);
            if (pause) {
                begun.release();
                outcome.store(int(wait.pause(kTenMinutes) ? RunWait::Outcome::TimedOut
                                                          : RunWait::Outcome::Stopped));
                return;
            }
            bool first = true;
            outcome.store(int(wait.until(
                [&] {
                    if (std::exchange(first, false))
                        begun.release();
                    return false;
                },
                kTenMinutes)));
        });
        waiter->start();
        begun.acquire();
        // Asked once; the stop comes while it sleeps before the next ask.
        QTRY_VERIFY_WITH_TIMEOUT(threadSleeps(tid.load()), 60000);
        stop.requestStop();
        if (!waiter->wait(QDeadlineTimer(120000)))
            QFAIL("a ten-minute wait still sleeps two minutes after its stop"); // left running
        delete waiter;
        QCOMPARE(outcome.load(), int(RunWait::Outcome::Stopped));
    }
};

CORVANE_TEST_GUILESS_MAIN(TestRunWait)
#include "tst_RunWait.moc"
