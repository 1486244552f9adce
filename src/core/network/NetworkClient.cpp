#include "core/network/NetworkClient.h"

#include "core/ProcessThreads.h"
#include "core/network/AsyncNetworkRequest.h"
#include "core/network/NetworkErrorKind.h"
#include "core/network/NetworkMessages.h"
#include "core/network/NetworkRequestProfile.h"
#include "core/network/UrlPolicy.h"
#include "utils/RunWait.h"
#include "utils/UnshownText.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QMutexLocker>
#include <QNetworkAccessManager>
#include <QStringList>
#include <QWaitCondition>

namespace Corvane {

namespace {

// The hand-off between a blocking caller and the request it waits for.
struct BlockingRequestContext
{
    QMutex mutex;
    QWaitCondition condition;
    NetworkResult result;
    bool done = false;
};

// A result made by the client itself, without any exchange.
NetworkResult clientFailure(const QUrl &url, ResourceType type, const QString &text)
{
    NetworkResult result;
    result.url = url.toString();
    result.host = url.host(QUrl::FullyDecoded);
    result.resourceType = static_cast<int>(type);
    result.resourceTypeName = NetworkRequestProfile::forType(type).name;
    result.success = false;
    result.error = text;
    result.errorMessage = text;
    result.errorKind = int(NetworkErrorKind::Other);
    return result;
}

void registerMetaTypes()
{
    qRegisterMetaType<NetworkResult>("Corvane::NetworkResult");
    qRegisterMetaType<RetryPolicy>("Corvane::RetryPolicy");
    qRegisterMetaType<ResourceType>("Corvane::ResourceType");
    qRegisterMetaType<AsyncNetworkRequest *>("Corvane::AsyncNetworkRequest*");
}

} // namespace

namespace {

QAtomicInt closedForProcess;

QString closedReason()
{
    return NetworkMessages::text(
        QT_TRANSLATE_NOOP("NetworkMessages", "网络客户端已关闭：程序正在退出"));
}

} // namespace

void NetworkClient::closeForProcess()
{
    closedForProcess.storeRelease(1);
    // Not deleted: a pool task may hold the address it got from instance() a moment ago. The
    // instance mutex is not held while the client shuts down, so that code on the network
    // thread that asks for the instance cannot stall the shut-down.
    if (NetworkClient *shared = existingInstance())
        shared->shutDown();
}

bool NetworkClient::isClosedForProcess()
{
    return closedForProcess.loadAcquire() != 0;
}

NetworkClient::NetworkClient()
{
    registerMetaTypes();

    m_networkThread.setObjectName(QStringLiteral("CorvaneNetworkThread"));
    // Both threads hold OpenSSL's thread-local state: the program's end waits until they have
    // left the process.
    ProcessThreads::waitAtExitFor(m_networkThread.objectName());
    ProcessThreads::waitAtExitFor(CORVANE_FOR_LOG(QStringLiteral("QNetworkAccessManager thread")));
    // A client made once the process's network has closed (a late instance() at the end of
    // main) starts no thread that nobody would stop.
    m_closed = isClosedForProcess();
    if (!m_closed)
        m_networkThread.start(QThread::InheritPriority);

    m_manager = new QNetworkAccessManager();
    m_manager->moveToThread(&m_networkThread);
    m_networkContext = new QObject();
    m_networkContext->moveToThread(&m_networkThread);
    if (QCoreApplication *app = QCoreApplication::instance()) {
        m_mainContext = new QObject();
        m_mainContext->moveToThread(app->thread());
    }
}

NetworkClient::~NetworkClient()
{
    shutDown();
    // Its thread has ended (or never ran): nothing else can touch it now.
    delete m_networkContext;
    m_networkContext = nullptr;
    if (m_mainContext) {
        // Its pending hand-overs go with it; they would name a client that is gone.
        if (QThread::currentThread() == m_mainContext->thread())
            delete m_mainContext;
        else
            m_mainContext->deleteLater();
        m_mainContext = nullptr;
    }
}

void NetworkClient::shutDown()
{
    {
        QMutexLocker locker(&m_lock);
        m_closed = true;
    }
    // Requests registered before the flag was set are live, and are cancelled here; none can be
    // registered after it (createRequest checks it under the same lock).
    cancelAll();
    auto deleteManager = [this] {
        QNetworkAccessManager *manager = nullptr;
        {
            QMutexLocker locker(&m_lock);
            manager = m_manager;
            m_manager = nullptr;
        }
        delete manager;
    };
    if (QThread::currentThread() == &m_networkThread) {
        deleteManager();
        m_networkThread.quit();
        return;
    }
    if (m_networkThread.isRunning()) {
        // The manager and its connections go on the thread they live on, while it still runs.
        QMetaObject::invokeMethod(m_networkContext, deleteManager, Qt::BlockingQueuedConnection);
        m_networkThread.quit();
        m_networkThread.wait();
    } else {
        deleteManager(); // the thread never ran, or has ended
    }
}

NetworkResult NetworkClient::get(const QUrl &url, ResourceType type, const RetryPolicy &policy,
                                 const RunStop &stop)
{
    return executeBlocking(url, QByteArray(), type, policy, NetworkWait{stop, {}, {}});
}

NetworkResult NetworkClient::getWaiting(const QUrl &url, ResourceType type,
                                        const RetryPolicy &policy, const NetworkWait &wait)
{
    return executeBlocking(url, QByteArray(), type, policy, wait);
}

NetworkResult NetworkClient::get(const QUrl &url, const RetryPolicy &policy, const RunStop &stop)
{
    return executeBlocking(url, QByteArray(), ResourceType::Generic, policy,
                           NetworkWait{stop, {}, {}});
}

NetworkResult NetworkClient::post(const QUrl &url, const QByteArray &body, ResourceType type,
                                  const RetryPolicy &policy, const RunStop &stop)
{
    return executeBlocking(url, body, type, policy, NetworkWait{stop, {}, {}});
}

NetworkResult NetworkClient::post(const QUrl &url, const QByteArray &body,
                                  const RetryPolicy &policy, const RunStop &stop)
{
    return executeBlocking(url, body, ResourceType::Generic, policy, NetworkWait{stop, {}, {}});
}

AsyncNetworkRequest *NetworkClient::getAsync(const QUrl &url, ResourceType type,
                                             const RetryPolicy &policy)
{
    return createRequest(url, QByteArray(), type, policy);
}

AsyncNetworkRequest *NetworkClient::postAsync(const QUrl &url, const QByteArray &body,
                                              ResourceType type, const RetryPolicy &policy)
{
    return createRequest(url, body, type, policy);
}

AsyncNetworkRequest *NetworkClient::createRequest(const QUrl &url, const QByteArray &body,
                                                  ResourceType type, const RetryPolicy &policy,
                                                  const AttachHandOff &attachHandOff)
{
    QString reason;
    if (isClosedForProcess()) {
        return AsyncNetworkRequest::makeFailedRequest(clientFailure(url, type, closedReason()),
                                                      nullptr);
    }
    if (!UrlPolicy::validateUrl(url, type, &reason)) {
        qWarning() << "NetworkClient: URL rejected by whitelist:" << reason;
        return AsyncNetworkRequest::makeFailedRequest(clientFailure(url, type, reason), nullptr);
    }

    // From the check of m_closed to the registration in m_live under one lock: a shut-down
    // either refuses the request or finds it live and cancels it, never neither.
    QMutexLocker locker(&m_lock);
    if (m_closed || !m_manager) {
        locker.unlock();
        // A blocking caller reports the refusal itself; it must not wait for a request that
        // never runs.
        if (attachHandOff)
            return nullptr;
        return AsyncNetworkRequest::makeFailedRequest(clientFailure(url, type, closedReason()),
                                                      nullptr);
    }

    auto *request = new AsyncNetworkRequest(url, m_manager, type, policy, body, nullptr);
    request->moveToThread(&m_networkThread);

    const int typeValue = static_cast<int>(type);
    const qint64 sequence = m_nextSequence.fetchAndAddOrdered(1);
    // Handled on the network thread as the request delivers its result, before any receiver
    // of the result hears of it: whoever has the result finds it in the statistics, and the
    // client's bookkeeping never waits for the event loop of the thread that created it.
    connect(
        request, &AsyncNetworkRequest::finished, m_networkContext,
        [this, sequence, typeValue](const NetworkResult &result) {
            onRequestFinished(sequence, typeValue, result);
        },
        Qt::DirectConnection);
    if (attachHandOff)
        attachHandOff(request);

    // A caller on the main thread connects to the request after this returns; the request
    // waits for that thread's next event-loop turn so that it cannot finish before.
    const bool hold =
        !attachHandOff && m_mainContext && QThread::currentThread() == m_mainContext->thread();
    const NetworkRequestProfile profile = NetworkRequestProfile::forType(type);
    {
        PendingRequest entry;
        entry.request = request;
        entry.completed = request->completionFlag();
        entry.resourceType = typeValue;
        entry.priority = profile.priority;
        entry.maxConcurrent = profile.maxConcurrent;
        entry.sequence = sequence;
        entry.enqueuedAtMs = QDateTime::currentMSecsSinceEpoch();
        entry.released = !hold;
        m_pending.append(entry);
        m_live.insert(sequence, LiveRequest{entry.request, entry.completed});
        recordEnqueued(typeValue);
    }
    locker.unlock();
    if (hold)
        QMetaObject::invokeMethod(
            m_mainContext, [this, sequence] { release(sequence); }, Qt::QueuedConnection);
    else
        requestSchedule();
    return request;
}

void NetworkClient::release(qint64 sequence)
{
    {
        QMutexLocker locker(&m_lock);
        for (PendingRequest &entry : m_pending) {
            if (entry.sequence == sequence)
                entry.released = true;
        }
    }
    requestSchedule();
}

NetworkResult NetworkClient::executeBlocking(const QUrl &url, const QByteArray &body,
                                             ResourceType type, const RetryPolicy &policy,
                                             const NetworkWait &wait)
{
    QString reason;
    if (isClosedForProcess())
        return clientFailure(url, type, closedReason());
    if (!UrlPolicy::validateUrl(url, type, &reason)) {
        qWarning() << "NetworkClient: URL rejected by whitelist (sync):" << reason;
        return clientFailure(url, type, reason);
    }

    // Waiting here would stop the very event loop that has to start or finish the request.
    if (QThread::currentThread() == &m_networkThread) {
        qWarning() << "NetworkClient: blocking request refused on the network thread for" << url;
        return clientFailure(
            url, type,
            NetworkMessages::text(QT_TRANSLATE_NOOP(
                "NetworkMessages", "拒绝阻塞的请求：它在网络线程上发出，在那里永远无法完成")));
    }

    auto context = QSharedPointer<BlockingRequestContext>::create();
    AsyncNetworkRequest *request =
        createRequest(url, body, type, policy, [context](AsyncNetworkRequest *created) {
            // Runs on the network thread as the result is delivered.
            QObject::connect(
                created, &AsyncNetworkRequest::finished, created,
                [context](const NetworkResult &result) {
                    QMutexLocker locker(&context->mutex);
                    if (!context->done) {
                        context->result = result;
                        context->done = true;
                        context->condition.wakeAll();
                    }
                },
                Qt::DirectConnection);
        });
    if (!request) {
        return clientFailure(url, type,
                             isClosedForProcess() ? closedReason()
                                                  : NetworkMessages::text(QT_TRANSLATE_NOOP(
                                                        "NetworkMessages", "网络客户端已关闭")));
    }

    // All the attempts of the exchange are one wait, which the run's stop ends: the exchange is
    // cancelled then (its late result dropped with the context), as cancelAll would. A cancel
    // that came with the stop (the run's cancel cancels every request) ends the wait as stopped
    // too, so that it says what it left.
    RunWait runWait(wait.stop, wait.waiting, wait.leftAsItWas);
    const RunWait::Outcome outcome = runWait.until(
        [&context, &wait] {
            QMutexLocker locker(&context->mutex);
            if (!context->done)
                context->condition.wait(&context->mutex, RunWait::kStepMs);
            return context->done && !(context->result.cancelled && wait.stop.isStopRequested());
        },
        RunWait::kForever, 1);
    NetworkResult result;
    if (outcome == RunWait::Outcome::Ready) {
        QMutexLocker locker(&context->mutex);
        result = context->result;
    } else {
        request->cancel();
        result = clientFailure(url, type, QStringLiteral("Cancelled"));
        result.cancelled = true;
        result.aborted = true;
        result.errorKind = int(NetworkErrorKind::Cancelled);
    }
    QMetaObject::invokeMethod(request, &QObject::deleteLater, Qt::QueuedConnection);
    return result;
}

void NetworkClient::requestSchedule()
{
    {
        QMutexLocker locker(&m_lock);
        if (m_scheduling)
            return;
        m_scheduling = true;
    }
    // The pass runs on the network thread, whichever thread created the client or asks now.
    QMetaObject::invokeMethod(
        m_networkContext, [this] { scheduleNext(); }, Qt::QueuedConnection);
}

void NetworkClient::scheduleNext()
{
    for (;;) {
        QPointer<AsyncNetworkRequest> chosen;
        {
            QMutexLocker locker(&m_lock);

            // Drop requests that are gone or delivered already (cancelled while waiting).
            for (qsizetype i = m_pending.size() - 1; i >= 0; --i) {
                const PendingRequest &entry = m_pending.at(i);
                if (entry.request.isNull() || entry.completed->loadAcquire() != 0) {
                    const int type = entry.resourceType;
                    m_pending.removeAt(i);
                    updateQueueCounts(type);
                }
            }

            qsizetype best = -1;
            for (qsizetype i = 0; i < m_pending.size(); ++i) {
                const PendingRequest &entry = m_pending.at(i);
                if (!entry.released)
                    continue; // its caller has not had its event-loop turn yet
                if (m_activeCounts.value(entry.resourceType, 0) >= entry.maxConcurrent)
                    continue; // at its cap; other types may still start
                if (best < 0 || entry.priority < m_pending.at(best).priority ||
                    (entry.priority == m_pending.at(best).priority &&
                     entry.sequence < m_pending.at(best).sequence)) {
                    best = i;
                }
            }
            if (best < 0) {
                // Cleared in the same locked section that found nothing to start, so a request
                // queued after it always gets a pass of its own.
                m_scheduling = false;
                return;
            }

            const PendingRequest entry = m_pending.takeAt(best);
            const int type = entry.resourceType;
            ++m_activeCounts[type];
            m_holdingSlot.insert(entry.sequence, type);

            const qint64 now = QDateTime::currentMSecsSinceEpoch();
            const qint64 delay = qMax<qint64>(0, now - entry.enqueuedAtMs);
            const NetworkRequestProfile profile =
                NetworkRequestProfile::forType(static_cast<ResourceType>(type));
            TypeStats &stats = statsFor(type);
            stats.name = profile.name;
            stats.maxConcurrent = profile.maxConcurrent;
            stats.queueDelayLastMs = delay;
            stats.queueDelayTotalMs += delay;
            ++stats.started;
            stats.queueDelayAvgMs = stats.queueDelayTotalMs / qint64(stats.started);
            stats.queueDelayMaxMs = qMax(stats.queueDelayMaxMs, delay);
            updateQueueCounts(type);
            chosen = entry.request;
        }

        // The request is touched only on the network thread, where it also gets deleted. One
        // that is gone by then has delivered its cancelled result from its destructor, and the
        // finish handler gives its slot back.
        QMetaObject::invokeMethod(
            m_networkContext,
            [chosen] {
                if (chosen)
                    chosen->start();
            },
            Qt::QueuedConnection);
    }
}

void NetworkClient::onRequestFinished(qint64 sequence, int resourceType,
                                      const NetworkResult &result)
{
    recordFinished(resourceType, result);
    {
        QMutexLocker locker(&m_lock);
        m_live.remove(sequence);
        for (qsizetype i = m_pending.size() - 1; i >= 0; --i) {
            if (m_pending.at(i).sequence == sequence)
                m_pending.removeAt(i);
        }
        // Only a request that took a slot gives one back; one cancelled while it waited in the
        // queue never held one.
        if (m_holdingSlot.remove(sequence) > 0) {
            auto it = m_activeCounts.find(resourceType);
            if (it != m_activeCounts.end()) {
                if (it.value() <= 1)
                    m_activeCounts.erase(it);
                else
                    --it.value();
            }
        }
        updateQueueCounts(resourceType);
    }
    requestSchedule();
}

NetworkClient::TypeStats &NetworkClient::statsFor(int resourceType)
{
    auto it = m_stats.find(resourceType);
    if (it == m_stats.end())
        it = m_stats.insert(resourceType, TypeStats());
    return it.value();
}

void NetworkClient::updateQueueCounts(int resourceType)
{
    int queued = 0;
    for (const PendingRequest &entry : std::as_const(m_pending)) {
        if (entry.resourceType == resourceType && !entry.request.isNull() &&
            entry.completed->loadAcquire() == 0) {
            ++queued;
        }
    }
    TypeStats &stats = statsFor(resourceType);
    stats.queued = queued;
    stats.active = m_activeCounts.value(resourceType, 0);
    stats.peakQueued = qMax(stats.peakQueued, stats.queued);
    stats.peakActive = qMax(stats.peakActive, stats.active);
}

void NetworkClient::recordEnqueued(int resourceType)
{
    const NetworkRequestProfile profile =
        NetworkRequestProfile::forType(static_cast<ResourceType>(resourceType));
    TypeStats &stats = statsFor(resourceType);
    stats.resourceType = resourceType;
    stats.name = profile.name;
    stats.maxConcurrent = profile.maxConcurrent;
    if (m_activeCounts.value(resourceType, 0) >= profile.maxConcurrent)
        ++stats.backpressure;
    updateQueueCounts(resourceType);
}

void NetworkClient::recordFinished(int resourceType, const NetworkResult &result)
{
    const NetworkRequestProfile profile =
        NetworkRequestProfile::forType(static_cast<ResourceType>(resourceType));
    QMutexLocker locker(&m_lock);
    TypeStats &stats = statsFor(resourceType);
    stats.resourceType = resourceType;
    stats.name = profile.name;
    stats.maxConcurrent = profile.maxConcurrent;
    ++stats.completed;
    if (result.retryCount > 0)
        stats.retries += quint64(result.retryCount);
    stats.latencyLastMs = result.latencyMs;
    stats.latencyTotalMs += result.latencyMs;
    stats.latencyAvgMs = stats.latencyTotalMs / qint64(stats.completed);
    stats.latencyMaxMs = qMax(stats.latencyMaxMs, result.latencyMs);
    if (result.cancelled || result.aborted)
        ++stats.cancelled;
    else if (result.success)
        ++stats.ok;
    else
        ++stats.fail;
    if (result.errorKind == int(NetworkErrorKind::Timeout))
        ++stats.timeout;
    if (result.rateLimited || result.statusCode == 429)
        ++stats.rateLimited;
    updateQueueCounts(resourceType);
}

void NetworkClient::cancelAll()
{
    QList<QPointer<AsyncNetworkRequest>> targets;
    {
        QMutexLocker locker(&m_lock);
        for (const LiveRequest &live : std::as_const(m_live)) {
            if (!live.request.isNull() && live.completed->loadAcquire() == 0)
                targets.append(live.request);
        }
        QList<int> types;
        for (const PendingRequest &entry : std::as_const(m_pending))
            types.append(entry.resourceType);
        m_pending.clear();
        m_scheduling = false; // a pass already posted still runs and finds the queue empty
        for (int type : std::as_const(types))
            updateQueueCounts(type);
    }
    if (targets.isEmpty())
        return;

    auto cancelEach = [targets] {
        for (const QPointer<AsyncNetworkRequest> &request : targets) {
            if (request && !request->isCompleted())
                request->cancel();
        }
    };
    if (QThread::currentThread() == &m_networkThread)
        cancelEach();
    else if (m_networkThread.isRunning())
        QMetaObject::invokeMethod(m_networkContext, cancelEach, Qt::BlockingQueuedConnection);
    else
        QMetaObject::invokeMethod(m_networkContext, cancelEach, Qt::QueuedConnection);
}

NetworkRuntimeStats NetworkClient::runtimeStats() const
{
    NetworkRuntimeStats snapshot;
    QMutexLocker locker(&m_lock);
    for (const TypeStats &stats : m_stats) {
        snapshot.queued += stats.queued;
        snapshot.active += stats.active;
        snapshot.started += stats.started;
        snapshot.completed += stats.completed;
        snapshot.ok += stats.ok;
        snapshot.fail += stats.fail;
        snapshot.cancelled += stats.cancelled;
        snapshot.timeout += stats.timeout;
        snapshot.rateLimited += stats.rateLimited;
        snapshot.retries += stats.retries;
        snapshot.backpressure += stats.backpressure;
        snapshot.perType.append(static_cast<const ResourceTypeStats &>(stats));
    }
    return snapshot;
}

QString NetworkClient::runtimeStatsText() const
{
    const NetworkRuntimeStats s = runtimeStats();
    QStringList lines;
    lines << CORVANE_FOR_LOG(
                 QStringLiteral("NetworkRuntimeStats total{queued=%1 active=%2 started=%3 "
                                "completed=%4 ok=%5 fail=%6 cancelled=%7 timeout=%8 rateLimited=%9 "
                                "retries=%10 backpressure=%11}"))
                 .arg(s.queued)
                 .arg(s.active)
                 .arg(s.started)
                 .arg(s.completed)
                 .arg(s.ok)
                 .arg(s.fail)
                 .arg(s.cancelled)
                 .arg(s.timeout)
                 .arg(s.rateLimited)
                 .arg(s.retries)
                 .arg(s.backpressure);
    for (const ResourceTypeStats &t : s.perType) {
        lines << QStringLiteral("  [%1] queued=%2/%3 active=%4/%5 backpressure=%6 started=%7 "
                                "completed=%8 ok=%9 fail=%10 cancelled=%11 timeout=%12 "
                                "rateLimited=%13 retries=%14 "
                                "queueDelay(last/avg/max)=%15/%16/%17ms "
                                "latency(last/avg/max)=%18/%19/%20ms")
                     .arg(t.name)
                     .arg(t.queued)
                     .arg(t.peakQueued)
                     .arg(t.active)
                     .arg(t.peakActive)
                     .arg(t.backpressure)
                     .arg(t.started)
                     .arg(t.completed)
                     .arg(t.ok)
                     .arg(t.fail)
                     .arg(t.cancelled)
                     .arg(t.timeout)
                     .arg(t.rateLimited)
                     .arg(t.retries)
                     .arg(t.queueDelayLastMs)
                     .arg(t.queueDelayAvgMs)
                     .arg(t.queueDelayMaxMs)
                     .arg(t.latencyLastMs)
                     .arg(t.latencyAvgMs)
                     .arg(t.latencyMaxMs);
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace Corvane
