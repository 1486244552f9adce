#pragma once

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>

namespace Corvane {

// Hands out the part numbers of a batch one by one (`requestReady`) while at most
// `maxConcurrent` of them are in flight, polls every 200 ms while the cap is reached, and gives
// up after a total time (300000 ms by default) with `timeout`.
//
// Lives on the thread of its owner; `requestReady` is meant for direct connections. A part that
// completes inside its own `requestReady` emission does not start a nested pass: the running
// pass picks up the freed slot, so the depth of the call stack does not grow with the batch and
// the cap is checked again before every hand-out.
class ComponentQueueManager : public QObject
{
    Q_OBJECT

public:
    static constexpr int kDefaultTotalTimeoutMs = 300000;
    static constexpr int kDefaultCheckIntervalMs = 200;

    explicit ComponentQueueManager(int maxConcurrent = 5, QObject *parent = nullptr);
    ~ComponentQueueManager() override;

    // Starts handing out the part numbers; refused while running.
    void start(const QStringList &componentIds);
    // Empties the queue and stops both timers; nothing while stopped.
    void stop();
    // Frees the part's slot and hands out the next part numbers; nothing while stopped.
    void requestCompleted(const QString &componentId);
    // A value below 1 or equal to the current cap is ignored.
    void setMaxConcurrent(int maxConcurrent);
    int maxConcurrent() const { return m_maxConcurrent; }

    // The total time a run may take before `timeout`. Set during a run, the run's clock starts
    // again with the new value. Tools and tests shorten it; the program keeps the default.
    void setTotalTimeoutMs(int ms);
    int totalTimeoutMs() const { return m_totalTimer.interval(); }

    bool isRunning() const { return m_isRunning; }
    int activeCount() const { return int(m_activeRequests.size()); }
    int pendingCount() const { return int(m_pendingQueue.size()); }

signals:
    void requestReady(const QString &componentId);
    void queueEmpty();
    void timeout();
    void progress(int completed, int total);

private slots:
    void onCheckTimeout();
    void onTotalTimeout();

private:
    void processQueue();

    QList<QString> m_pendingQueue;
    QSet<QString> m_activeRequests;
    int m_maxConcurrent;
    QTimer m_checkTimer;
    QTimer m_totalTimer;
    bool m_isRunning = false;
    bool m_processing = false;    // a pass is running further up the stack
    bool m_passRequested = false; // something changed while it ran
};

} // namespace Corvane
