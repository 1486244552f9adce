/*
 * Feeds a list of part numbers to a receiver in bounded portions. start() fills the queue and runs
 * processQueue(), which moves ids from m_pendingQueue to m_activeRequests and emits requestReady;
 * the receiver answers with requestCompleted(), which frees the slot and runs the next pass. The
 * check timer triggers further passes while the cap holds ids back, and the total timer ends a run
 * that takes too long. Both endings go through stop() before queueEmpty or timeout is emitted.
 */
#include "services/component/ComponentQueueManager.h"

#include <QDebug>

namespace Corvane {

ComponentQueueManager::ComponentQueueManager(int maxConcurrent, QObject *parent)
    : QObject(parent)
    , m_maxConcurrent(maxConcurrent)
    , m_checkTimer(this)
    , m_totalTimer(this)
{
    m_checkTimer.setInterval(kDefaultCheckIntervalMs);
    m_totalTimer.setSingleShot(true);
    m_totalTimer.setInterval(kDefaultTotalTimeoutMs);
    connect(&m_checkTimer, &QTimer::timeout, this, &ComponentQueueManager::onCheckTimeout);
    connect(&m_totalTimer, &QTimer::timeout, this, &ComponentQueueManager::onTotalTimeout);
}

ComponentQueueManager::~ComponentQueueManager()
{
    stop();
}

void ComponentQueueManager::start(const QStringList &componentIds)
{
    if (m_isRunning) {
        qWarning() << "ComponentQueueManager: Already running, ignoring new request";
        return;
    }
    qDebug() << "ComponentQueueManager: Starting with" << componentIds.size()
             << "components, max concurrent:" << m_maxConcurrent;
    m_pendingQueue = componentIds;
    m_activeRequests.clear();
    m_isRunning = true;
    m_totalTimer.start();
    m_checkTimer.start();
    // With an empty list this pass ends the run at once, so queueEmpty goes out before start()
    // returns, unless another pass is already on the stack.
    processQueue();
}

void ComponentQueueManager::stop()
{
    if (!m_isRunning)
        return;
    qDebug() << "ComponentQueueManager: Stopping";
    m_checkTimer.stop();
    m_totalTimer.stop();
    m_pendingQueue.clear();
    m_activeRequests.clear();
    m_isRunning = false;
}

void ComponentQueueManager::requestCompleted(const QString &componentId)
{
    if (!m_isRunning)
        return;
    m_activeRequests.remove(componentId);
    qDebug() << "ComponentQueueManager: Request completed for:" << componentId
             << "(Remaining active:" << m_activeRequests.size() << ")";
    processQueue();
}

void ComponentQueueManager::setMaxConcurrent(int maxConcurrent)
{
    if (maxConcurrent < 1 || maxConcurrent == m_maxConcurrent)
        return;
    // Read by the next pass; active parts keep their slots. Lowered from 5 to 2 with 4 active,
    // nothing is handed out until the active count falls to 1.
    m_maxConcurrent = maxConcurrent;
    qDebug() << "ComponentQueueManager: Max concurrent requests set to" << m_maxConcurrent;
}

void ComponentQueueManager::setTotalTimeoutMs(int ms)
{
    if (ms > 0)
        m_totalTimer.setInterval(ms);
}

void ComponentQueueManager::onCheckTimeout()
{
    processQueue();
}

void ComponentQueueManager::onTotalTimeout()
{
    if (!m_isRunning)
        return;
    qWarning() << "ComponentQueueManager: Queue timeout reached after" << m_totalTimer.interval()
               << "ms";
    qWarning() << "ComponentQueueManager: Pending:" << m_activeRequests.size()
               << "Remaining in queue:" << m_pendingQueue.size();
    // Stopped before the signal, so that a receiver may start the next run.
    stop();
    emit timeout();
}

void ComponentQueueManager::processQueue()
{
    if (m_processing) {
        // Called from inside a requestReady emission: the pass further up sees the change.
        m_passRequested = true;
        return;
    }
    m_processing = true;
    do {
        m_passRequested = false;
        if (!m_isRunning) {
            m_checkTimer.stop();
            break;
        }

        // With a free slot the loop below hands out directly, and with an empty queue only
        // completions matter, so polling stops in both cases.
        if (int(m_activeRequests.size()) < m_maxConcurrent || m_pendingQueue.isEmpty())
            m_checkTimer.stop();
        else if (!m_checkTimer.isActive())
            m_checkTimer.start();

        // With a cap of 5 and 12 ids, this emits 5 and leaves 7, or goes further if receivers
        // complete parts inside the emission. m_isRunning is read again because a receiver may
        // call stop().
        while (m_isRunning && int(m_activeRequests.size()) < m_maxConcurrent &&
               !m_pendingQueue.isEmpty()) {
            const QString id = m_pendingQueue.takeFirst();
            // Catches a duplicate only while the first one is in flight; after its completion the
            // id is handed out again.
            if (m_activeRequests.contains(id)) {
                qDebug() << "Component" << id << "already pending, skipping";
                continue;
            }
            m_activeRequests.insert(id);
            qDebug() << "ComponentQueueManager: Request ready for:" << id
                     << "(Active:" << m_activeRequests.size() << "/" << m_maxConcurrent
                     << ") Remaining:" << m_pendingQueue.size();
            emit requestReady(id);
        }

        if (m_isRunning && m_pendingQueue.isEmpty() && m_activeRequests.isEmpty()) {
            qDebug() << "ComponentQueueManager: All components processed. Queue empty.";
            // Stopped before the signal, so that a receiver may start the next run.
            stop();
            // Cleared first, since a start() by the receiver would otherwise only set
            // m_passRequested, which this return does not look at.
            m_processing = false;
            emit queueEmpty();
            return;
        }
        if (m_isRunning && !m_pendingQueue.isEmpty() &&
            int(m_activeRequests.size()) >= m_maxConcurrent && !m_checkTimer.isActive()) {
            m_checkTimer.start();
        }
    } while (m_passRequested);
    m_processing = false;
}

} // namespace Corvane
