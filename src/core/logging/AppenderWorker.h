#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

class QThread;

namespace Corvane {

// The writer thread of an appender in worker mode: a bounded queue of finished
// entries and one thread that writes them through the appender's output functions,
// so that a slow destination never holds up the logging threads.
//
// The queue and the output functions live in a state that the thread shares. When
// the thread writes nothing within its stop bound (a destination that blocks for good),
// stop() leaves it running on that state instead of killing it: it finishes on its
// own once the destination moves again, and the appender may be destroyed meanwhile.
class AppenderWorker
{
public:
    // What the thread calls; all three run on the writer thread only.
    struct Output
    {
        std::function<void(const QByteArray &entry)> write;
        std::function<void()> reportOverflow; // some entries were dropped
        std::function<void()> flush;
    };

    // Starts the thread at once. With a queue of `maxQueueLength` entries (0 or less:
    // unbounded) a further entry drops the oldest one.
    AppenderWorker(Output output, int maxQueueLength, int flushTimeoutMs, int stopTimeoutMs,
                   const QString &threadName);
    ~AppenderWorker();

    AppenderWorker(const AppenderWorker &) = delete;
    AppenderWorker &operator=(const AppenderWorker &) = delete;

    // Queues one entry and wakes the thread; entries given after stop() stay queued.
    void enqueue(const QByteArray &entry);

    // Asks the thread to flush and waits, at most the flush bound, until every
    // queued entry is written. False when the bound ran out.
    bool flush();

    // Asks the thread to write what is queued and end, and waits for it as long as it
    // goes on writing; a thread that writes nothing for a whole stop bound is left running.
    // True when the thread has ended (or was stopped before); false when it was left
    // running (see isAbandoned).
    bool stop();

    bool isRunning() const;

    // True once stop() gave up waiting: the thread may still be writing.
    bool isAbandoned() const { return m_abandoned; }

    void setTimeouts(int flushTimeoutMs, int stopTimeoutMs);

    struct State;

private:
    std::shared_ptr<State> m_state;
    QThread *m_thread = nullptr;
    int m_flushTimeoutMs;
    int m_stopTimeoutMs;
    bool m_abandoned = false;
};

} // namespace Corvane
