#pragma once

#include "core/network/INetworkClient.h"
#include "core/network/TestableSingleton.h"

#include <QAtomicInteger>
#include <QHash>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QSharedPointer>
#include <QThread>

#include <functional>

class QNetworkAccessManager;

namespace Corvane {

// The process's one HTTP client.
//
// Every exchange runs on the thread "CorvaneNetworkThread", which the client owns together with
// its QNetworkAccessManager. Requests wait in one queue; a scheduling pass starts them by
// priority (then creation order) while each resource type stays below the concurrency cap of
// its profile. Scheduling passes and finish handling run on the network thread too, so the
// client works the same whichever thread created it (a pool task may be the first to ask for
// the shared instance) and whether or not that thread runs an event loop. An asynchronous
// request made on the application's main thread waits for that thread's next event-loop turn
// before it may start, so that its caller has connected to it when it finishes. Blocking calls
// may be made on any thread but the network thread, where they could never finish and fail at
// once.
//
// The client keeps per-type statistics (queue depth, outcomes, retries, queue delay, latency),
// available as a snapshot or as text for logs and reports.
class NetworkClient : public QObject, public INetworkClient, public TestableSingleton<NetworkClient>
{
    Q_OBJECT

public:
    // Ends the process's network for good: every request made from now on, on any client,
    // fails at once, and the shared client is shut down (see shutDown). The shared client
    // itself stays, closed, until the process ends: a task that still holds its address gets
    // failures, never a dangling pointer, and no later instance() brings a network thread back.
    // For the end of main, while the application object exists: a background task still running
    // cannot start a request that never ends.
    static void closeForProcess();
    static bool isClosedForProcess();

    NetworkClient();
    ~NetworkClient() override;

    NetworkResult get(const QUrl &url, ResourceType type, const RetryPolicy &policy,
                      const RunStop &stop) override;
    NetworkResult get(const QUrl &url, const RetryPolicy &policy, const RunStop &stop) override;
    NetworkResult getWaiting(const QUrl &url, ResourceType type, const RetryPolicy &policy,
                             const NetworkWait &wait) override;
    NetworkResult post(const QUrl &url, const QByteArray &body, ResourceType type,
                       const RetryPolicy &policy, const RunStop &stop) override;
    NetworkResult post(const QUrl &url, const QByteArray &body, const RetryPolicy &policy,
                       const RunStop &stop) override;

    Q_INVOKABLE Corvane::AsyncNetworkRequest *
    getAsync(const QUrl &url, Corvane::ResourceType type = Corvane::ResourceType::Generic,
             const Corvane::RetryPolicy &policy = Corvane::RetryPolicy()) override;
    Q_INVOKABLE Corvane::AsyncNetworkRequest *
    postAsync(const QUrl &url, const QByteArray &body,
              Corvane::ResourceType type = Corvane::ResourceType::Generic,
              const Corvane::RetryPolicy &policy = Corvane::RetryPolicy()) override;

    NetworkRuntimeStats runtimeStats() const override;
    QString runtimeStatsText() const override;

    // Empties the queue and cancels every live request of the process; each delivers a
    // cancelled result, which also wakes blocked callers. From any thread but the network
    // thread it returns once every cancellation has run.
    void cancelAll();

    // Closes this client for good: requests made from now on fail at once, every live request
    // is cancelled (which wakes blocked callers), the access manager is deleted on the network
    // thread, and that thread is stopped and joined. Call it from any thread but the network
    // thread; a second call does nothing more. The destructor calls it.
    void shutDown();

    // The thread every exchange runs on.
    QThread *networkThread() { return &m_networkThread; }

private:
    struct PendingRequest
    {
        QPointer<AsyncNetworkRequest> request;
        QSharedPointer<const QAtomicInt> completed;
        int resourceType = 9;
        int priority = 0;
        int maxConcurrent = 0;
        qint64 sequence = 0;
        qint64 enqueuedAtMs = 0;
        bool released = true; // false while it waits for its caller's event-loop turn
    };
    struct LiveRequest
    {
        QPointer<AsyncNetworkRequest> request;
        QSharedPointer<const QAtomicInt> completed;
    };
    struct TypeStats : ResourceTypeStats
    {
        qint64 queueDelayTotalMs = 0;
        qint64 latencyTotalMs = 0;
    };

    using AttachHandOff = std::function<void(AsyncNetworkRequest *)>;

    AsyncNetworkRequest *createRequest(const QUrl &url, const QByteArray &body, ResourceType type,
                                       const RetryPolicy &policy,
                                       const AttachHandOff &attachHandOff = AttachHandOff());
    NetworkResult executeBlocking(const QUrl &url, const QByteArray &body, ResourceType type,
                                  const RetryPolicy &policy, const NetworkWait &wait);
    void requestSchedule();
    // Lets a request that waited for its caller's event-loop turn be scheduled.
    void release(qint64 sequence);
    void scheduleNext();
    void onRequestFinished(qint64 sequence, int resourceType, const NetworkResult &result);
    void updateQueueCounts(int resourceType);
    void recordEnqueued(int resourceType);
    void recordFinished(int resourceType, const NetworkResult &result);
    TypeStats &statsFor(int resourceType);

    QThread m_networkThread;
    QNetworkAccessManager *m_manager = nullptr;
    QObject *m_networkContext = nullptr; // lives on the network thread; target of hops there
    QObject *m_mainContext = nullptr;    // lives on the application's main thread
    mutable QMutex m_lock;
    QList<PendingRequest> m_pending;
    QMap<qint64, LiveRequest> m_live; // by sequence, in creation order
    QHash<int, int> m_activeCounts;   // by type; an entry exists while its count is 1 or more
    QHash<qint64, int> m_holdingSlot; // sequence -> type of started requests not yet finished
    QMap<int, TypeStats> m_stats;     // by type
    QAtomicInteger<qint64> m_nextSequence{0};
    bool m_scheduling = false;
    bool m_closed = false; // under m_lock: shut down, or made after the process's network closed
};

} // namespace Corvane
