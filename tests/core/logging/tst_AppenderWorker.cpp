/*
 * Drives a writer thread through a recording destination and checks order, overflow, timeouts and
 * shutdown. The destination hands the worker three callbacks and keeps what they deliver, behind a
 * mutex, for the test thread to compare. Where timing matters, a test blocks the destination,
 * enqueues one entry, waits until the writer is held up inside that write, and only then fills the
 * queue. Semaphores carry these handshakes, so the queue's content is known before the writer is
 * released and the outcome does not hang on scheduling.
 */
#include "core/logging/AppenderWorker.h"
#include "core/logging/Logger.h"
#include "support/TestSupport.h"

#include <QMutex>
#include <QMutexLocker>
#include <QSemaphore>
#include <QTest>

#include <memory>

using namespace Corvane;

namespace {

// Bound of every wait of these tests on the writer thread; only reached on failure.
constexpr int waitBoundMs = 30000;

// Destination of a worker that records what reached it and can be held up: while
// blocked, the first write waits until release() is called.
class Destination : public std::enable_shared_from_this<Destination>
{
public:
    // The callbacks capture a bare pointer, so the destination must outlive the writer thread.
    // Tests using this declare the destination before the worker, which destroys the worker first.
    AppenderWorker::Output output()
    {
        AppenderWorker::Output output;
        output.write = [this](const QByteArray &entry) { write(entry); };
        output.reportOverflow = [this] { record(QByteArrayLiteral("<overflow>")); };
        output.flush = [this] { ++m_flushes; };
        return output;
    }

    // The same, keeping the destination alive as long as the writer thread needs it.
    AppenderWorker::Output sharedOutput()
    {
        AppenderWorker::Output output;
        // Works only on a destination already owned by a shared_ptr; on a stack object
        // shared_from_this() throws std::bad_weak_ptr.
        auto self = shared_from_this();
        output.write = [self](const QByteArray &entry) { self->write(entry); };
        output.reportOverflow = [self] { self->record(QByteArrayLiteral("<overflow>")); };
        output.flush = [self] { ++self->m_flushes; };
        return output;
    }

    // Arms one hold-up only: the write that meets it clears the flag, so a second one needs
    // another call.
    void block() { m_blocked = true; }
    // Waits until the writer sits in a held-up write.
    bool waitUntilHeldUp() { return m_heldUp.tryAcquire(1, waitBoundMs); }
    // The semaphore keeps the permit, so a release that comes before the writer starts to wait is
    // not lost.
    void release() { m_release.release(); }
    // Waits until `count` entries (overflow reports included) have arrived.
    bool waitForEntries(int count) { return m_arrived.tryAcquire(count, waitBoundMs); }

    QList<QByteArray> entries() const
    {
        QMutexLocker locker(&m_mutex);
        return m_entries;
    }
    int flushes() const { return m_flushes.loadRelaxed(); }

    // Called on the writing thread without a lock, so set it before the first entry is enqueued.
    std::function<void(const QByteArray &)> whileWriting;

private:
    void write(const QByteArray &entry)
    {
        if (m_blocked.exchange(false)) {
            // Signal first, then wait: the other way round the test would wait for a signal that
            // only its own later release() could bring.
            m_heldUp.release();
            m_release.acquire();
        }
        if (whileWriting)
            whileWriting(entry);
        record(entry);
    }

    void record(const QByteArray &entry)
    {
        {
            QMutexLocker locker(&m_mutex);
            m_entries.append(entry);
        }
        // Signalled after the append, so whoever acquires the permit finds the entry in the list.
        m_arrived.release();
    }

    mutable QMutex m_mutex;
    QList<QByteArray> m_entries;
    std::atomic<bool> m_blocked{false};
    QSemaphore m_heldUp;
    QSemaphore m_release;
    // One permit per recorded entry; waitForEntries() uses them up, so a second wait counts only
    // further arrivals.
    QSemaphore m_arrived;
    QAtomicInt m_flushes;
};

// Both ends are included: ("e", 3, 7) gives e3 to e7, five entries.
QList<QByteArray> numbered(const char *prefix, int from, int to)
{
    QList<QByteArray> entries;
    for (int i = from; i <= to; ++i)
        entries.append(QByteArray(prefix) + QByteArray::number(i));
    return entries;
}

} // namespace

// After the output, the worker's constructor takes the queue's capacity, then the bounds of
// flush() and of stop() in milliseconds. Tests that expect a timeout pass 20.
class TestAppenderWorker : public QObject
{
    Q_OBJECT

private slots:
    void flushReturnsOnceEverythingIsWritten()
    {
        Destination destination;
        AppenderWorker worker(destination.output(), 1000, waitBoundMs, waitBoundMs,
                              QStringLiteral("test"));
        const QList<QByteArray> sent = numbered("line ", 1, 500);
        for (const QByteArray &entry : sent)
            worker.enqueue(entry);
        worker.enqueue(QByteArray()); // empty entries are not written

        QVERIFY(worker.flush());
        QCOMPARE(destination.entries(), sent);
        QVERIFY(destination.flushes() >= 1);
        QVERIFY(worker.stop());
        QVERIFY(!worker.isRunning());
    }

    void fullQueueDropsTheOldestAndReportsOnce()
    {
        Destination destination;
        AppenderWorker worker(destination.output(), 5, waitBoundMs, waitBoundMs,
                              QStringLiteral("test"));
        destination.block();
        worker.enqueue("held");
        // "held" has now left the queue, so all five places are free. Without this wait it could
        // still be queued and be dropped as the oldest.
        QVERIFY(destination.waitUntilHeldUp());

        for (const QByteArray &entry : numbered("e", 1, 7)) // two more than fit
            worker.enqueue(entry);
        destination.release();
        QVERIFY(worker.flush());

        // Of e1 to e7, five fit, so e1 and e2 are gone. The single report stands where they were
        // missing, ahead of e3.
        QList<QByteArray> expected{"held", "<overflow>"};
        expected += numbered("e", 3, 7);
        QCOMPARE(destination.entries(), expected);

        // A later overflow episode is reported again.
        destination.block();
        worker.enqueue("held again");
        QVERIFY(destination.waitUntilHeldUp());
        for (const QByteArray &entry : numbered("f", 1, 6))
            worker.enqueue(entry);
        destination.release();
        QVERIFY(worker.flush());
        expected += QList<QByteArray>{"held again", "<overflow>"};
        expected += numbered("f", 2, 6);
        QCOMPARE(destination.entries(), expected);
    }

    void flushGivesUpAfterItsBound()
    {
        Destination destination;
        AppenderWorker worker(destination.output(), 100, 20, waitBoundMs, QStringLiteral("test"));
        destination.block();
        worker.enqueue("stuck");
        worker.enqueue("queued");
        QVERIFY(destination.waitUntilHeldUp());

        QVERIFY(!worker.flush());

        destination.release();
        // The 20 ms bound has to go before the next flush, which should wait for both entries
        // instead of racing the writer.
        worker.setTimeouts(waitBoundMs, waitBoundMs);
        QVERIFY(worker.flush());
        QCOMPARE(destination.entries(), QList<QByteArray>({"stuck", "queued"}));
    }

    void stopWritesWhatIsQueued()
    {
        Destination destination;
        AppenderWorker worker(destination.output(), 1000, waitBoundMs, waitBoundMs,
                              QStringLiteral("test"));
        destination.block();
        worker.enqueue("first");
        QVERIFY(destination.waitUntilHeldUp());
        const QList<QByteArray> rest = numbered("line ", 1, 200);
        for (const QByteArray &entry : rest)
            worker.enqueue(entry);
        destination.release();

        QVERIFY(worker.stop());
        QCOMPARE(destination.entries(), QList<QByteArray>{"first"} + rest);

        // Stopped: entries are accepted but nothing writes them, and a second stop is
        // harmless.
        worker.enqueue("late");
        QVERIFY(worker.stop());
        QVERIFY(!worker.flush());
        // 201 entries: "first" and the 200 lines, without "late".
        QCOMPARE(destination.entries().size(), rest.size() + 1);
    }

    void stuckWriterIsLeftToFinishOnItsOwn()
    {
        // Shared ownership, because the writer outlives the worker here and may still be using the
        // destination when the second entry has been counted.
        auto destination = std::make_shared<Destination>();
        auto worker = std::make_unique<AppenderWorker>(destination->sharedOutput(), 1000, 20, 20,
                                                       QStringLiteral("test"));
        destination->block();
        worker->enqueue("stuck");
        QVERIFY(destination->waitUntilHeldUp());
        worker->enqueue("queued");

        QVERIFY(!worker->stop());
        QVERIFY(worker->isAbandoned());
        QVERIFY(!worker->isRunning());
        QVERIFY(!worker->stop());
        worker.reset(); // the owner may go away while the writer is stuck

        destination->release();
        // With the worker gone there is nothing to flush, so the arrivals themselves are awaited.
        QVERIFY(destination->waitForEntries(2));
        QCOMPARE(destination->entries(), QList<QByteArray>({"stuck", "queued"}));
    }

    // A writer that logs while the logger waits for it (closeAll holds the appender
    // mutex during stop) must not wait for that mutex itself.
    void writerThatLogsCanBeStoppedUnderTheLoggerLock()
    {
        Destination destination;
        destination.whileWriting = [](const QByteArray &entry) {
            qWarning("writer saw %s", entry.constData());
            Logger::instance()->log(LogLevel::Error, LogModule::Core,
                                    QStringLiteral("writer logged ") + QString::fromUtf8(entry),
                                    nullptr, nullptr, 0);
        };
        // If the writer did wait for the logger's mutex, stop() would give up after these 2
        // seconds and return false, so the test fails instead of hanging.
        AppenderWorker worker(destination.output(), 1000, waitBoundMs, 2000,
                              QStringLiteral("test"));

        class StoppingAppender : public IAppender
        {
        public:
            explicit StoppingAppender(AppenderWorker &worker)
                : m_worker(worker)
            {}
            void append(const LogRecord &, const QString &text) override
            {
                m_worker.enqueue(text.toUtf8());
            }
            void flush() override {}
            void close() override { stopped = m_worker.stop(); }
            bool stopped = false;

        private:
            AppenderWorker &m_worker;
        };
        auto appender = QSharedPointer<StoppingAppender>::create(worker);
        Logger *logger = Logger::instance();
        logger->addAppender(appender);
        Logger::installQtMessageHandler();
        // Qt Test also records a failure when an ignored message does not appear, so these two
        // lines check that both of the writer's messages come out.
        QTest::ignoreMessage(QtWarningMsg, "writer saw entry");
        QTest::ignoreMessage(QtCriticalMsg, "writer logged entry");

        logger->log(LogLevel::Info, LogModule::Core, QStringLiteral("entry"), nullptr, nullptr, 0);
        logger->closeAll();
        // Undone ahead of the checks: a failing QVERIFY returns at once and would leave the shared
        // logger holding an appender whose worker is destroyed.
        Logger::restoreQtMessageHandler();
        logger->removeAppender(appender);

        QVERIFY(appender->stopped);
        QVERIFY(!worker.isAbandoned());
        // The writer's own messages must not come back into its queue; each would be written, and
        // so logged about, in turn.
        QCOMPARE(destination.entries(), QList<QByteArray>({"entry"}));
    }
};

CORVANE_TEST_GUILESS_MAIN(TestAppenderWorker)
#include "tst_AppenderWorker.moc"
