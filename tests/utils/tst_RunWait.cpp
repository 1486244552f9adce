#include "support/TestSupport.h"
#include "utils/RunWait.h"

#include <QMutex>
#include <QStringList>
#include <QTest>
#include <QThread>

#include <atomic>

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

    void aNeverStoppedWaitEndsAtItsBound()
    {
        RunWait wait{RunStop()};
        QCOMPARE(wait.until([] { return false; }, 5), RunWait::Outcome::TimedOut);
    }
};

CORVANE_TEST_GUILESS_MAIN(TestRunWait)
#include "tst_RunWait.moc"
