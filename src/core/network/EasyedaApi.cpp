/*
 * Keeps a list of requests in flight, each paired with a component id, so that they can be
 * cancelled together or by id. Entries are moved out of the list under the mutex and cancelled
 * after it is released. The list holds guarded pointers, so a request deleted elsewhere reads as
 * null and is skipped. Destruction cancels whatever is still tracked.
 */
#include "core/network/EasyedaApi.h"

#include "core/network/AsyncNetworkRequest.h"
#include "core/network/NetworkClient.h"

#include <QMutexLocker>

namespace Corvane {

EasyedaApi::EasyedaApi(QObject *parent)
    : QObject(parent)
    , m_client(NetworkClient::instance())
{}

EasyedaApi::~EasyedaApi()
{
    cancelAllRequests();
}

void EasyedaApi::setWeakNetworkSupport(bool enabled)
{
    m_weakNetwork = enabled;
}

void EasyedaApi::addPendingRequest(const QString &id, AsyncNetworkRequest *request)
{
    {
        QMutexLocker locker(&m_mutex);
        m_pending.append(PendingEntry{request, id});
    }
    // Only the latest id is kept: after adding C1 and then C2, cancelling C1 leaves the busy flag
    // set.
    m_currentId = id;
    m_busy = true;
}

int EasyedaApi::pendingRequestCount() const
{
    QMutexLocker locker(&m_mutex);
    return int(m_pending.size());
}

void EasyedaApi::cancelAllRequests()
{
    QList<QPointer<AsyncNetworkRequest>> requests;
    {
        QMutexLocker locker(&m_mutex);
        for (const PendingEntry &entry : std::as_const(m_pending))
            requests.append(entry.request);
        m_pending.clear();
    }
    // Outside the mutex: a request on another thread queues the cancellation to itself.
    for (const QPointer<AsyncNetworkRequest> &request : std::as_const(requests)) {
        if (request)
            request->cancel();
    }
    m_busy = false;
}

void EasyedaApi::cancelRequest(const QString &id)
{
    QList<QPointer<AsyncNetworkRequest>> requests;
    {
        QMutexLocker locker(&m_mutex);
        // Walking backwards keeps the indexes still to be visited valid when takeAt removes an
        // entry.
        for (qsizetype i = m_pending.size() - 1; i >= 0; --i) {
            if (m_pending.at(i).id.compare(id, Qt::CaseInsensitive) == 0)
                requests.append(m_pending.takeAt(i).request);
        }
    }
    for (const QPointer<AsyncNetworkRequest> &request : std::as_const(requests)) {
        if (request)
            request->cancel();
    }
    if (id.compare(m_currentId, Qt::CaseInsensitive) == 0)
        m_busy = false;
}

} // namespace Corvane
