#pragma once

#include <QJsonObject>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QString>

namespace Corvane {

class AsyncNetworkRequest;
class INetworkClient;

// The component service's EasyEDA API object: the requests it tracks per component id, the
// weak-network setting, and the signals of a fetch. Requests themselves go through the network
// client; this object can cancel the ones handed to it, all of them or those of one component.
// Used on the thread that created it.
class EasyedaApi : public QObject
{
    Q_OBJECT

public:
    explicit EasyedaApi(QObject *parent = nullptr);
    ~EasyedaApi() override;

    void setWeakNetworkSupport(bool enabled);
    bool weakNetworkSupport() const { return m_weakNetwork; }

    // Tracks a request sent for a component and marks that component's fetch as in progress.
    void addPendingRequest(const QString &id, AsyncNetworkRequest *request);

    // Cancels every tracked request that still exists, forgets them all and clears the busy
    // flag.
    void cancelAllRequests();
    // Cancels and forgets the requests of one component (ids compared ignoring letter case);
    // clears the busy flag when it is the component in progress.
    void cancelRequest(const QString &id);

    bool isBusy() const { return m_busy; }
    QString currentId() const { return m_currentId; }
    int pendingRequestCount() const;

signals:
    void componentInfoFetched(const QString &lcscId, const QJsonObject &data);
    void cadDataFetched(const QString &lcscId, const QJsonObject &data);
    void model3DFetched(const QString &uuid, const QByteArray &data);
    void fetchError(const QString &errorMessage);
    void fetchError(const QString &id, const QString &errorMessage);

private:
    struct PendingEntry
    {
        QPointer<AsyncNetworkRequest> request;
        QString id;
    };

    INetworkClient *m_client = nullptr; // the shared client; not owned
    QString m_currentId;
    bool m_busy = false;
    bool m_weakNetwork = false;
    QList<PendingEntry> m_pending;
    mutable QMutex m_mutex; // guards m_pending
};

} // namespace Corvane
