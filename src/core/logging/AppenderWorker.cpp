#include "core/logging/AppenderWorker.h"

#include "core/logging/Logger.h"

#include <QDeadlineTimer>
#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QThread>
#include <QWaitCondition>

#include <atomic>

namespace Corvane {

struct AppenderWorker::State
{
    Output output;
    int maxQueueLength = 0;

    QMutex mutex;           // guards queue, overflow and busy
    QWaitCondition wake;    // the writer waits here for entries
    QWaitCondition drained; // flush() waits here for an empty queue
    QList<QByteArray> queue;
    bool overflow = false;
    bool busy = false; // the writer holds an entry it has not finished writing

    std::atomic<bool> running{true};
    std::atomic<bool> flushRequested{false};
    // Counts the entries written and the flushes done: stop() tells a slow writer, which
    // moves on, from one stuck in its destination, which does not.
    std::atomic<quint64> progress{0};

    // Takes the oldest entry, or returns false when there is none.
    bool takeEntry(QByteArray &entry)
    {
        if (queue.isEmpty())
            return false;
        entry = queue.takeFirst();
        busy = true;
        return true;
    }

    void finishEntry()
    {
        QMutexLocker locker(&mutex);
        busy = false;
        if (queue.isEmpty())
            drained.wakeAll();
    }

    void run()
    {
        // Whatever this thread logs must not wait for the logger, which may be
        // waiting for this thread.
        Logger::bypassCurrentThread();

        while (running.load()) {
            QByteArray entry;
            bool haveEntry = false;
            bool reportOverflow = false;
            {
                QMutexLocker locker(&mutex);
                while (queue.isEmpty() && running.load() && !flushRequested.load())
                    wake.wait(&mutex, 100);
                haveEntry = takeEntry(entry);
                reportOverflow = overflow;
                overflow = false;
            }
            if (reportOverflow)
                output.reportOverflow();
            if (haveEntry && !entry.isEmpty()) {
                output.write(entry);
                ++progress;
            }
            if (flushRequested.load()) {
                output.flush();
                ++progress;
                flushRequested.store(false);
            }
            finishEntry();
        }

        // Stopped: write what is still queued.
        for (;;) {
            QByteArray entry;
            {
                QMutexLocker locker(&mutex);
                if (!takeEntry(entry))
                    break;
            }
            if (!entry.isEmpty()) {
                output.write(entry);
                ++progress;
            }
            finishEntry();
        }
        output.flush();
        ++progress;
        finishEntry();
    }
};

namespace {

class WriterThread : public QThread
{
public:
    explicit WriterThread(std::shared_ptr<AppenderWorker::State> state)
        : m_state(std::move(state))
    {}

protected:
    void run() override
    {
        m_state->run();
        // A thread that was given up on must not keep the destination alive.
        m_state.reset();
    }

private:
    std::shared_ptr<AppenderWorker::State> m_state;
};

} // namespace

AppenderWorker::AppenderWorker(Output output, int maxQueueLength, int flushTimeoutMs,
                               int stopTimeoutMs, const QString &threadName)
    : m_state(std::make_shared<State>())
    , m_flushTimeoutMs(flushTimeoutMs)
    , m_stopTimeoutMs(stopTimeoutMs)
{
    m_state->output = std::move(output);
    m_state->maxQueueLength = maxQueueLength;
    m_thread = new WriterThread(m_state);
    m_thread->setObjectName(threadName);
    m_thread->start(QThread::InheritPriority);
}

AppenderWorker::~AppenderWorker()
{
    stop();
}

void AppenderWorker::enqueue(const QByteArray &entry)
{
    QMutexLocker locker(&m_state->mutex);
    if (m_state->maxQueueLength >= 1 && m_state->queue.size() >= m_state->maxQueueLength) {
        m_state->overflow = true;
        m_state->queue.removeFirst();
    }
    m_state->queue.append(entry);
    m_state->wake.wakeOne();
}

bool AppenderWorker::flush()
{
    if (!isRunning())
        return false;
    m_state->flushRequested.store(true);
    QDeadlineTimer deadline(m_flushTimeoutMs);
    QMutexLocker locker(&m_state->mutex);
    m_state->wake.wakeAll();
    while (!m_state->queue.isEmpty() || m_state->busy || m_state->flushRequested.load()) {
        if (!m_state->drained.wait(&m_state->mutex, deadline))
            return false;
    }
    return true;
}

bool AppenderWorker::stop()
{
    if (!m_thread)
        return !m_abandoned;
    m_state->running.store(false);
    {
        QMutexLocker locker(&m_state->mutex);
        m_state->wake.wakeAll();
    }
    // A writer that is only slow (a busy machine, a long queue) is waited for as long as it
    // writes: left running, it would still be writing while the process ends around it. Only
    // one that wrote nothing for a whole stop bound is given up on.
    for (;;) {
        const quint64 before = m_state->progress.load();
        if (m_thread->wait(QDeadlineTimer(m_stopTimeoutMs))) {
            delete m_thread;
            m_thread = nullptr;
            return true;
        }
        if (m_state->progress.load() == before)
            break;
    }
    // The thread is stuck in a write. Killing it could leave a lock or the
    // destination broken, and deleting a running QThread aborts the process, so it is
    // left to finish on its own: it holds the only other reference to the state and
    // drops it when it ends. The QThread object itself is deliberately leaked.
    m_thread = nullptr;
    m_abandoned = true;
    return false;
}

bool AppenderWorker::isRunning() const
{
    return m_thread != nullptr;
}

void AppenderWorker::setTimeouts(int flushTimeoutMs, int stopTimeoutMs)
{
    m_flushTimeoutMs = flushTimeoutMs;
    m_stopTimeoutMs = stopTimeoutMs;
}

} // namespace Corvane
