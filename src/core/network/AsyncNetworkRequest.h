#pragma once

#include "core/network/NetworkResult.h"
#include "core/network/ResourceType.h"
#include "core/network/RetryPolicy.h"

#include <QAtomicInt>
#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QMutex>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QSharedPointer>
#include <QUrl>

class QNetworkAccessManager;
class QTimer;

namespace Corvane {

// One HTTP exchange, carried out on the network thread: it sends the request, watches each
// attempt with a time-out and the response-size cap of its resource type, checks every redirect
// hop against the type's allow-list, retries with jittered back-off, decodes a gzip body,
// classifies failures and delivers exactly one NetworkResult through `finished`.
//
// NetworkClient creates, queues and starts these objects; callers of its asynchronous operations
// own them (connect to `finished` at once, deleteLater after it). The object must be deleted on
// its own thread, which deleteLater takes care of. Deleting it while it runs cancels it first,
// so `finished` is delivered in every case.
class AsyncNetworkRequest : public QObject
{
    Q_OBJECT

public:
    AsyncNetworkRequest(const QUrl &url, QNetworkAccessManager *manager, ResourceType type,
                        const RetryPolicy &policy, const QByteArray &body,
                        QObject *parent = nullptr);
    ~AsyncNetworkRequest() override;

    // Begins the first attempt. Called once, on the object's own thread.
    void start();

    // Stops the exchange and delivers a cancelled result, unless a result was delivered
    // already. Safe from any thread: elsewhere it is queued to the object's own thread.
    Q_INVOKABLE void cancel();

    // True once the result has been delivered. Safe from any thread.
    bool isCompleted() const;

    // Delivers `result` after `delayMs` milliseconds (0 or less: on the next event-loop turn)
    // unless a result was delivered before.
    Q_INVOKABLE void completeWithResultDelayed(const Corvane::NetworkResult &result,
                                               int delayMs = 0);

    // A request that is complete with `result` from the start and emits `finished` with it on
    // the next event-loop turn of the calling thread. Used for URLs the client refuses.
    static AsyncNetworkRequest *makeFailedRequest(const NetworkResult &result,
                                                  QObject *parent = nullptr);
    // The same for any prepared result, successful or not; for replacement clients in tests.
    static AsyncNetworkRequest *makeCompletedRequest(const NetworkResult &result,
                                                     QObject *parent = nullptr);

    // The completed flag, shared so that the client can look at it from its own thread without
    // touching the object, which lives and dies on the network thread.
    QSharedPointer<const QAtomicInt> completionFlag() const { return m_completed; }

signals:
    void finished(const Corvane::NetworkResult &result);
    void downloadProgress(qint64 bytesReceived, qint64 bytesTotal);
    void timeout();
    void retrying(int retryCount, int delayMs);

private:
    void startAttempt(int attempt);
    void onReplyFinished();
    void onDownloadProgress(qint64 bytesReceived, qint64 bytesTotal);
    void onRedirected(const QUrl &target);
    void onTimeout();
    void handleReply(QNetworkReply *reply);
    bool shouldRetry(int httpStatus, QNetworkReply::NetworkError error, int attempt) const;
    void scheduleRetry(int attempt);
    void captureDiagnostics(QNetworkReply *reply, NetworkResult &result) const;
    NetworkResult makeCancelledResult(const QString &text) const;
    bool deliverResult(NetworkResult result);
    void deliverFailure(NetworkResult result, const QString &text, int errorKind);
    void cancelOnOwnThread();
    void abortCurrentReply();
    // The reply that sent the signal being handled, when it is the running attempt's; else null.
    QNetworkReply *currentReplyFromSender() const;
    void releasePreviousAttempt();
    bool isStopped() const;
    NetworkResult storedResult() const;
    qint64 responseCap() const;

    QUrl m_url;
    QPointer<QNetworkAccessManager> m_manager;
    ResourceType m_resourceType;
    RetryPolicy m_policy;
    QByteArray m_body;
    bool m_hasBody;
    QAtomicInt m_cancelled;
    QSharedPointer<QAtomicInt> m_completed;
    mutable QMutex m_resultLock;
    NetworkResult m_result;
    QPointer<QNetworkReply> m_currentReply;
    QTimer *m_attemptTimer = nullptr;
    int m_attempt = 0;
    int m_attemptTimeoutMs;
    bool m_gzipEncoded = false;
    QAtomicInt m_timedOut;
    QList<QPointer<QNetworkReply>> m_replies;
    mutable QMutex m_replyLock;
    // Why the running attempt was stopped by this object rather than by the peer: a redirect
    // hop off the allow-list (the refusal reason) or a body over the size cap (its size).
    QString m_refusedRedirect;
    qint64 m_oversizeBytes = 0;
    QElapsedTimer m_clock; // runs from start() for the result's latency
};

} // namespace Corvane

Q_DECLARE_METATYPE(Corvane::AsyncNetworkRequest *)
