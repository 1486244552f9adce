/*
 * Runs one HTTP request, with its timeouts, retries, redirect checks and size limits, and reports
 * a single final result. Each attempt creates a reply and a timer; when the reply finishes,
 * handleReply either delivers a result or schedules the next attempt. When this object stops a
 * transfer itself, it first stores the reason and then aborts, because the abort runs the finish
 * handler at once and handleReply tells the cases apart by those stored reasons. The completed
 * flag lets just the first result through, and the cancelled flag makes later signals and pending
 * retries do nothing. Replies and timers belong to the object's own thread, so cancel moves there
 * before it touches them.
 */
#include "core/network/AsyncNetworkRequest.h"

#include "core/network/GzipDecoder.h"
#include "core/network/NetworkErrorKind.h"
#include "core/network/NetworkMessages.h"
#include "core/network/NetworkRequestProfile.h"
#include "core/network/UrlPolicy.h"
#include "utils/UnshownText.h"

#include <QCoreApplication>
#include <QDebug>
#include <QMutexLocker>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QRandomGenerator>
#include <QThread>
#include <QTimer>

namespace Corvane {

namespace {

constexpr int kHeaderLimit = 256;  // characters kept of a diagnostic header
constexpr int kSnippetLimit = 512; // bytes read and characters kept of an error body

// A response header as it goes into a result: Latin-1, trimmed, without line breaks, cut.
QString diagnosticHeader(QNetworkReply *reply, const char *name)
{
    if (!reply)
        return QString();
    QString value = QString::fromLatin1(reply->rawHeader(name)).trimmed();
    value.remove(QLatin1Char('\r'));
    value.remove(QLatin1Char('\n'));
    return value.left(kHeaderLimit);
}

// Failures of the transport are judged before the HTTP status, so the status decides only where
// Qt's error is none of those listed: 503 gives ServerError, 400 gives Other, and so does 0, when
// no HTTP answer came. The two flags are set to true where they apply and otherwise left as the
// caller had them.
int errorKindFor(QNetworkReply::NetworkError error, int httpStatus, bool *rateLimited,
                 bool *aborted)
{
    using K = NetworkErrorKind;
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
        return int(K::ConnectionRefused);
    case QNetworkReply::HostNotFoundError:
        return int(K::HostNotFound);
    case QNetworkReply::TimeoutError:
        return int(K::Timeout);
    case QNetworkReply::OperationCanceledError:
        *aborted = true;
        return int(K::Cancelled);
    case QNetworkReply::SslHandshakeFailedError:
        return int(K::SslHandshakeFailed);
    default:
        break;
    }
    if (httpStatus == 429) {
        *rateLimited = true;
        return int(K::RateLimited);
    }
    if (httpStatus >= 500)
        return int(K::ServerError);
    if (httpStatus == 404)
        return int(K::NotFound);
    if (httpStatus == 403)
        return int(K::Forbidden);
    return int(K::Other);
}

// Whether Qt's failure is one of reaching the service at all (a refused, dropped or timed-out
// connection, a name not resolved, TLS, the network or a proxy), not one of an answer: asking
// again later can help.
bool isUnreachable(QNetworkReply::NetworkError error)
{
    // This list is wider than the one in shouldRetry: a failed TLS handshake or a refused proxy
    // connection counts as unreachable for the message, but is not repeated automatically.
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TimeoutError:
    case QNetworkReply::SslHandshakeFailedError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
    case QNetworkReply::ProxyAuthenticationRequiredError:
    case QNetworkReply::UnknownProxyError:
        return true;
    default:
        return false;
    }
}

// Whether Qt failed the transfer because it could not inflate a compressed body: its words
// ("Decompression failed: " and its decoder's reason, which is often none), in the words of its
// own catalogue.
bool isDecompressionFailure(const QString &errorText)
{
    const QString words =
        QCoreApplication::translate("QHttp", CORVANE_FOR_DATA("Decompression failed: %1"));
    // The words before %1 are the prefix to look for. A position of 0 must not count as a match:
    // the prefix would then be empty, and every error text starts with an empty string. -1 means
    // the translation has no %1.
    const qsizetype argument = words.indexOf(QLatin1String("%1"));
    return argument > 0 && errorText.startsWith(words.left(argument));
}

} // namespace

// Sends nothing; start does that. The address, host and type are put into the stored result here
// because later results, whether success, failure or cancellation, start as copies of it.
AsyncNetworkRequest::AsyncNetworkRequest(const QUrl &url, QNetworkAccessManager *manager,
                                         ResourceType type, const RetryPolicy &policy,
                                         const QByteArray &body, QObject *parent)
    : QObject(parent)
    , m_url(url)
    , m_manager(manager)
    , m_resourceType(type)
    , m_policy(policy)
    , m_body(body)
    , m_hasBody(!body.isEmpty())
    , m_completed(QSharedPointer<QAtomicInt>::create(0))
    , m_attemptTimeoutMs(policy.timeoutMs)
{
    m_result.url = url.toString();
    m_result.host = url.host(QUrl::FullyDecoded);
    m_result.resourceType = static_cast<int>(type);
    m_result.resourceTypeName = NetworkRequestProfile::forType(type).name;
}

AsyncNetworkRequest::~AsyncNetworkRequest()
{
    // Report "Cancelled" to whoever still waits, then let go of every reply. The handlers are
    // disconnected from the replies before they are aborted.
    if (!isCompleted())
        cancelOnOwnThread();

    // The list also holds replies of earlier attempts that were not released. It is emptied under
    // the lock, and the replies are aborted after the lock is gone, since an abort emits signals
    // synchronously.
    QList<QPointer<QNetworkReply>> replies;
    {
        QMutexLocker locker(&m_replyLock);
        replies = m_replies;
        m_replies.clear();
        if (m_currentReply && !replies.contains(m_currentReply))
            replies.append(m_currentReply);
        m_currentReply = nullptr;
        delete m_attemptTimer;
        m_attemptTimer = nullptr;
    }
    for (const QPointer<QNetworkReply> &reply : replies) {
        if (!reply)
            continue;
        reply->disconnect(this);
        if (reply->isRunning())
            reply->abort();
        reply->deleteLater();
    }
}

bool AsyncNetworkRequest::isCompleted() const
{
    return m_completed->loadAcquire() != 0;
}

// True once the request was cancelled or has its result. Handlers and delayed steps test this
// first, so that a late signal or timer cannot revive a finished request.
bool AsyncNetworkRequest::isStopped() const
{
    return m_cancelled.loadAcquire() != 0 || isCompleted();
}

NetworkResult AsyncNetworkRequest::storedResult() const
{
    QMutexLocker locker(&m_resultLock);
    return m_result;
}

// Zero or a negative value means no limit; the size checks below are then skipped.
qint64 AsyncNetworkRequest::responseCap() const
{
    return NetworkRequestProfile::forType(m_resourceType).maxResponseBytes;
}

void AsyncNetworkRequest::start()
{
    if (isStopped())
        return;
    // Started once for the whole request, so the reported latency includes failed attempts and the
    // waits between them.
    m_clock.start();
    qDebug() << "AsyncNetworkRequest: Starting request to" << m_url;
    startAttempt(0);
}

// Runs for the first try and again for each retry. `attempt` is used here just for the log line;
// the number that goes into results is m_attempt, which scheduleRetry advances.
void AsyncNetworkRequest::startAttempt(int attempt)
{
    if (isStopped())
        return;
    // These markers tell handleReply why this object aborted a reply. One left over from an
    // earlier attempt would be taken as the cause of this attempt's failure.
    m_timedOut.storeRelease(0);
    m_refusedRedirect.clear();
    m_oversizeBytes = 0;

    // Without a manager nothing can be sent and a retry would not help, so the request fails at
    // once; finished is then emitted before this call returns.
    if (!m_manager) {
        deliverFailure(
            storedResult(),
            NetworkMessages::text(QT_TRANSLATE_NOOP("NetworkMessages", "没有网络管理器")),
            int(NetworkErrorKind::Other));
        return;
    }

    QNetworkRequest request(m_url);
    request.setHeader(QNetworkRequest::UserAgentHeader, QByteArrayLiteral("Corvane/1.0"));
    request.setRawHeader(QByteArrayLiteral("X-Requested-With"),
                         QByteArrayLiteral("XMLHttpRequest"));
    // The reply has to come from the network: a copy in the manager's cache is not used, even a
    // fresh one.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    // Every hop is checked against the allow-list before it is followed (onRedirected); the
    // policy there also refuses a step down from https to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::UserVerifiedRedirectPolicy);

    QNetworkReply *reply = nullptr;
    // A body makes the request a POST, no body a GET. The content type is read off the body:
    // a=1&b=2 holds both characters and goes out as a form, {"id":1} as JSON.
    if (m_hasBody && !m_body.isEmpty()) {
        const bool form = m_body.contains('=') && m_body.contains('&');
        request.setHeader(QNetworkRequest::ContentTypeHeader,
                          form ? QByteArrayLiteral("application/x-www-form-urlencoded")
                               : QByteArrayLiteral("application/json"));
        reply = m_manager->post(request, m_body);
    } else {
        reply = m_manager->get(request);
    }

    auto *timer = new QTimer(this);
    timer->setSingleShot(true);
    {
        // The reply is made the current one before its signals are connected, because the handlers
        // ignore a reply that is not current.
        QMutexLocker locker(&m_replyLock);
        m_currentReply = reply;
        m_replies.append(reply);
        m_attemptTimer = timer;
    }
    // A timeout of zero or less leaves the timer unstarted, so the attempt may take as long as it
    // needs. The connections are direct: each handler runs inside the emission, where sender()
    // still names the reply.
    connect(timer, &QTimer::timeout, this, &AsyncNetworkRequest::onTimeout, Qt::DirectConnection);
    if (m_attemptTimeoutMs > 0)
        timer->start(m_attemptTimeoutMs);
    connect(reply, &QNetworkReply::finished, this, &AsyncNetworkRequest::onReplyFinished,
            Qt::DirectConnection);
    connect(reply, &QNetworkReply::downloadProgress, this, &AsyncNetworkRequest::onDownloadProgress,
            Qt::DirectConnection);
    connect(reply, &QNetworkReply::redirected, this, &AsyncNetworkRequest::onRedirected,
            Qt::DirectConnection);

    qDebug() << "AsyncNetworkRequest: Attempt" << attempt << "started for" << m_url;
}

// The abort runs onReplyFinished, and through it handleReply, before this method returns. Callers
// must therefore store their reason first, and afterwards expect that the result may already have
// been delivered or a retry scheduled.
void AsyncNetworkRequest::abortCurrentReply()
{
    QPointer<QNetworkReply> reply;
    {
        QMutexLocker locker(&m_replyLock);
        reply = m_currentReply;
    }
    // Not under the lock: the abort emits the reply's signals synchronously.
    if (reply && reply->isRunning())
        reply->abort();
}

// Gives null when the slot was not called by a reply's signal, or when that reply has been
// replaced since. This is how signals of an earlier attempt are kept away from the present one.
QNetworkReply *AsyncNetworkRequest::currentReplyFromSender() const
{
    auto *reply = qobject_cast<QNetworkReply *>(sender());
    QMutexLocker locker(&m_replyLock);
    return reply && reply == m_currentReply ? reply : nullptr;
}

void AsyncNetworkRequest::onTimeout()
{
    if (isStopped())
        return;
    qDebug() << "AsyncNetworkRequest: Timeout for" << m_url;
    // Emitted for each attempt that times out, before the abort, so a listener hears of the
    // timeout ahead of the retry or the final result that follows from it.
    emit timeout();
    // Must be set before the abort. Otherwise handleReply would see just Qt's cancelled error and
    // report a cancellation with no retry.
    m_timedOut.storeRelease(1);
    abortCurrentReply();
}

void AsyncNetworkRequest::onDownloadProgress(qint64 bytesReceived, qint64 bytesTotal)
{
    if (isStopped() || !currentReplyFromSender())
        return;
    emit downloadProgress(bytesReceived, bytesTotal);

    const qint64 cap = responseCap();
    if (cap <= 0)
        return;
    // Qt gives -1 as the total while the length is unknown; the bytes received so far are compared
    // then. With a known total the transfer stops early: for a limit of 1000 and a total of 5000,
    // the first progress signal ends it.
    const qint64 size = bytesTotal >= 1 ? bytesTotal : bytesReceived;
    if (size > cap && m_oversizeBytes == 0) {
        qWarning() << "AsyncNetworkRequest: Response too large (" << size << "bytes, limit" << cap
                   << "), aborting:" << m_url;
        // Stored before the abort so that handleReply can report the size. Being non-zero, it also
        // keeps a progress signal that arrives during the abort from starting a second one.
        m_oversizeBytes = size;
        abortCurrentReply();
    }
}

void AsyncNetworkRequest::onRedirected(const QUrl &target)
{
    QNetworkReply *reply = isStopped() ? nullptr : currentReplyFromSender();
    if (!reply)
        return;
    const QUrl next = reply->url().resolved(target);
    QString reason;
    if (!UrlPolicy::validateUrl(next, m_resourceType, &reason)) {
        // handleReply recognises a refused redirect by this text being non-empty and puts it into
        // the error message, so it is stored before the abort.
        m_refusedRedirect = reason;
        abortCurrentReply();
        return;
    }
    // Under the user-verified policy Qt holds the redirect until this signal is emitted on the
    // reply; without it the hop would not be followed.
    emit reply->redirectAllowed();
}

void AsyncNetworkRequest::onReplyFinished()
{
    QNetworkReply *reply = isStopped() ? nullptr : currentReplyFromSender();
    if (!reply)
        return;
    QTimer *timer = nullptr;
    {
        QMutexLocker locker(&m_replyLock);
        timer = m_attemptTimer;
    }
    // The timer stays registered during the wait before a retry, so it is stopped here; otherwise
    // it could report a timeout for an attempt that has already ended.
    if (timer)
        timer->stop();
    handleReply(reply);
}

// Works on its own copy of the result and changes just the outcome fields, so a status, attempt
// number or diagnostics that the caller filled in reach the listener.
void AsyncNetworkRequest::deliverFailure(NetworkResult result, const QString &text, int errorKind)
{
    result.success = false;
    result.cancelled = false;
    result.error = text;
    result.errorMessage = text;
    result.errorKind = errorKind;
    deliverResult(std::move(result));
}

// Sorts out a finished reply. For an error the order matters: stops made by this object come
// first, since Qt reports them all as the same cancelled error, then timeout, failed
// decompression, an ordinary retry and last the final failure. A reply without error still has to
// pass the size, address and gzip checks before it counts as a success.
void AsyncNetworkRequest::handleReply(QNetworkReply *reply)
{
    NetworkResult result = storedResult();
    // Without an HTTP answer the attribute is empty and toInt gives 0, so 0 or less stands for no
    // status in the code below.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    result.statusCode = status;
    result.httpStatus = status;
    result.attempt = m_attempt;
    const qint64 cap = responseCap();

    if (reply->error() != QNetworkReply::NoError) {
        const QString errorText = reply->errorString();
        if (m_cancelled.loadAcquire()) {
            deliverResult(makeCancelledResult(QStringLiteral("Cancelled")));
            return;
        }
        // Stops this object made itself are failures of their own, never retried.
        if (!m_refusedRedirect.isEmpty()) {
            deliverFailure(result,
                           NetworkMessages::text(
                               QT_TRANSLATE_NOOP("NetworkMessages", "重定向到不允许的地址：%1"))
                               .arg(m_refusedRedirect),
                           int(NetworkErrorKind::Other));
            return;
        }
        if (m_oversizeBytes > 0) {
            deliverFailure(result,
                           NetworkMessages::text(
                               QT_TRANSLATE_NOOP("NetworkMessages", "回答过大：%1 字节（上限 %2）"))
                               .arg(m_oversizeBytes)
                               .arg(cap),
                           int(NetworkErrorKind::Other));
            return;
        }
        if (m_timedOut.loadAcquire()) {
            // Attempts count from 0, so maxRetries of 2 allows three in all: 0 and 1 are followed
            // by a retry, and 2 fails for good.
            if (m_attempt < m_policy.maxRetries) {
                scheduleRetry(m_attempt);
                return;
            }
            // Begins again from the stored result, so a status that arrived before the time ran
            // out is not reported along with the timeout.
            NetworkResult timedOut = storedResult();
            timedOut.attempt = m_attempt;
            deliverFailure(timedOut,
                           NetworkMessages::text(QT_TRANSLATE_NOOP("NetworkMessages", "超时")),
                           int(NetworkErrorKind::Timeout));
            return;
        }
        // A compressed body Qt could not inflate is a broken answer, as one this object cannot
        // decode: said so, not as the server's status with Qt's words (which often give no
        // reason at all).
        if (isDecompressionFailure(errorText)) {
            qWarning() << "AsyncNetworkRequest: The answer could not be decompressed:" << errorText;
            captureDiagnostics(reply, result);
            const QString encoding =
                QString::fromLatin1(reply->rawHeader("Content-Encoding")).trimmed().toLower();
            deliverFailure(
                result,
                NetworkMessages::text(
                    QT_TRANSLATE_NOOP("NetworkMessages", "无法解压服务器以 %1 压缩的回答"))
                    .arg(encoding),
                int(NetworkErrorKind::DecompressionFailed));
            return;
        }
        if (shouldRetry(status, reply->error(), m_attempt)) {
            scheduleRetry(m_attempt);
            return;
        }

        captureDiagnostics(reply, result);
        // The text is built from the inside out. For a 403, Qt's words are wrapped in the hint
        // about throttling and that in the line with the HTTP status; for a 404 the status line
        // holds Qt's words directly.
        QString message = errorText;
        if (status == 403) {
            // The EasyEDA service answers 403 without Retry-After when it throttles a client.
            message =
                NetworkMessages::text(
                    QT_TRANSLATE_NOOP(
                        "NetworkMessages",
                        "访问被禁止：服务器拒绝了请求，可能是在限制请求的次数，请稍后再试（%1）"))
                    .arg(errorText);
        }
        // A failure to reach the service is said so by its kind, with Qt's words after it;
        // where the text is shown, that is what tells it (never the words of an address).
        if (status <= 0 && isUnreachable(reply->error()))
            message = NetworkMessages::text(
                          QT_TRANSLATE_NOOP("NetworkMessages",
                                            "网络错误，无法连接到服务，请检查网络后重试：%1"))
                          .arg(errorText);
        if (status > 0)
            message = NetworkMessages::text(
                          QT_TRANSLATE_NOOP("NetworkMessages", "服务器回答 HTTP %1：%2"))
                          .arg(status)
                          .arg(message);
        // The call also fills the two flags in `result`, so it has to come before deliverFailure
        // takes its copy.
        result.errorKind =
            errorKindFor(reply->error(), status, &result.rateLimited, &result.aborted);
        deliverFailure(result, message, result.errorKind);
        return;
    }

    QByteArray body = reply->readAll();
    // The progress check is an early stop; this one measures the body actually read. A body of
    // exactly the limit is accepted.
    if (cap > 0 && body.size() > cap) {
        deliverFailure(result,
                       NetworkMessages::text(
                           QT_TRANSLATE_NOOP("NetworkMessages", "回答过大：%1 字节（上限 %2）"))
                           .arg(body.size())
                           .arg(cap),
                       int(NetworkErrorKind::Other));
        return;
    }

    // After redirects this is the address that really answered. It is checked when it differs from
    // the requested one, and before any of its data is handed out.
    const QUrl finalUrl = reply->url();
    if (finalUrl != m_url) {
        QString reason;
        if (!UrlPolicy::validateUrl(finalUrl, m_resourceType, &reason)) {
            deliverFailure(result,
                           NetworkMessages::text(
                               QT_TRANSLATE_NOOP("NetworkMessages", "重定向到不允许的地址：%1"))
                               .arg(reason),
                           int(NetworkErrorKind::Other));
            return;
        }
    }

    // Qt inflates a body it asked to be compressed and keeps the Content-Encoding header, so
    // the header alone says nothing: only a body that is gzip data is decoded here.
    m_gzipEncoded =
        QString::fromLatin1(reply->rawHeader("Content-Encoding")).toLower().contains("gzip");
    if (isGzipData(body)) {
        const GzipDecodeResult decoded = decompressGzip(body, cap);
        // A small compressed body can unpack to far more than the limit, so the limit is applied
        // to the unpacked size too. This case is tested before the general failure, so that the
        // listener gets the size as the reason and not a broken archive.
        if (decoded.limitExceeded && cap > 0 && decoded.outputBytes > cap) {
            deliverFailure(
                result,
                NetworkMessages::text(
                    QT_TRANSLATE_NOOP("NetworkMessages", "解压后的回答过大：%1 字节（上限 %2）"))
                    .arg(decoded.outputBytes)
                    .arg(cap),
                int(NetworkErrorKind::Other));
            return;
        }
        if (!decoded.ok) {
            deliverFailure(
                result,
                NetworkMessages::text(QT_TRANSLATE_NOOP("NetworkMessages", "gzip 解压失败")),
                int(NetworkErrorKind::DecompressionFailed));
            return;
        }
        body = decoded.data;
    }

    result.data = body;
    result.success = true;
    result.cancelled = false;
    // The number of retries equals the index of the attempt that succeeded: 0 when the first one
    // did.
    result.retryCount = m_attempt;
    result.errorKind = int(NetworkErrorKind::None);
    result.error.clear();
    result.errorMessage.clear();
    deliverResult(std::move(result));
}

// The attempt limit comes first and overrides the rest. A status listed in the policy is then
// enough for a retry; otherwise Qt's error must be one of the connection failures below. If the
// policy lists 503 and maxRetries is 1, a 503 is repeated after attempt 0 but not after attempt 1.
bool AsyncNetworkRequest::shouldRetry(int httpStatus, QNetworkReply::NetworkError error,
                                      int attempt) const
{
    if (attempt >= m_policy.maxRetries)
        return false;
    if (m_policy.retryableHttpStatus.contains(httpStatus))
        return true;
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TimeoutError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::ProxyTimeoutError:
        return true;
    default:
        return false;
    }
}

void AsyncNetworkRequest::scheduleRetry(int attempt)
{
    if (isStopped())
        return;

    // A policy without delays still backs off, with the default delays.
    const QList<int> delays =
        m_policy.delaysMs.isEmpty() ? RetryPolicy().delaysMs : m_policy.delaysMs;
    int delay = 0;
    // `attempt` is the one that just failed and indexes the list: the first delay follows attempt
    // 0.
    if (attempt < delays.size()) {
        const int base = qMax(0, delays.at(attempt));
        // Bounding the jitter to 0..1 keeps the spread no larger than the base, so the delay
        // cannot become negative.
        const int spread = static_cast<int>(base * qBound(0.0, m_policy.jitter, 1.0));
        const quint64 choices = 2 * quint64(spread) + 1;
        // Scales a 32-bit random number to 0..choices-1. With a base of 1000 and a jitter of 0.25
        // the spread is 250, there are 501 choices, the draw is 0 to 500 and the delay 750 to 1250
        // ms.
        const quint64 draw = (quint64(QRandomGenerator::global()->generate()) * choices) >> 32;
        delay = base - spread + static_cast<int>(draw);
    } else {
        // Beyond the end of the list its last delay is repeated, without jitter: with 500 and
        // 1000, attempt 2 and later wait 1000 ms.
        delay = qMax(0, delays.last());
    }

    // Advanced before the signal, so listeners are told 1 for the first retry, and a cancellation
    // during the wait already carries the new number.
    m_attempt = attempt + 1;
    qDebug() << "AsyncNetworkRequest: Scheduling retry" << m_attempt << "for" << m_url << "after"
             << delay << "ms";
    emit retrying(m_attempt, delay);

    // Tied to this object, so the callback is dropped if the request is destroyed during the wait.
    // It may also have been cancelled meanwhile, hence the test inside.
    QTimer::singleShot(delay, this, [this] {
        if (isStopped())
            return;
        releasePreviousAttempt();
        const int next = m_attempt;
        // Queued, so the new attempt begins from the event loop after this callback has returned;
        // startAttempt tests once more whether the request was stopped in between.
        QMetaObject::invokeMethod(
            this, [this, next] { startAttempt(next); }, Qt::QueuedConnection);
    });
}

void AsyncNetworkRequest::releasePreviousAttempt()
{
    QPointer<QNetworkReply> previous;
    QTimer *timer = nullptr;
    {
        // The old reply and timer are detached under the lock and dealt with after it. Once
        // m_currentReply is null, currentReplyFromSender rejects what the old reply still sends.
        QMutexLocker locker(&m_replyLock);
        previous = m_currentReply;
        m_currentReply = nullptr;
        if (previous)
            m_replies.removeAll(previous);
        timer = m_attemptTimer;
        m_attemptTimer = nullptr;
    }
    m_timedOut.storeRelease(0);
    if (timer) {
        timer->stop();
        timer->deleteLater();
    }
    if (previous) {
        // No longer the current reply, so whatever it still emits is ignored.
        if (previous->isRunning())
            previous->abort();
        previous->deleteLater();
    }
}

void AsyncNetworkRequest::captureDiagnostics(QNetworkReply *reply, NetworkResult &result) const
{
    result.contentType = diagnosticHeader(reply, "Content-Type");
    result.retryAfter = diagnosticHeader(reply, "Retry-After");
    result.rateLimitRemaining = diagnosticHeader(reply, "X-RateLimit-Remaining");
    result.rateLimitReset = diagnosticHeader(reply, "X-RateLimit-Reset");
    // Retry-After alone is enough to count as a rate-limit header; a missing header is an empty
    // string here.
    result.hasRateLimitHeaders = !result.retryAfter.isEmpty() ||
                                 !result.rateLimitRemaining.isEmpty() ||
                                 !result.rateLimitReset.isEmpty();
    const QString type = result.contentType.toLower();
    // Only a body declared as text, JSON or XML is quoted; for other types the snippet stays as it
    // was.
    if (reply && (type.startsWith(QLatin1String("text/")) || type.contains(QLatin1String("json")) ||
                  type.contains(QLatin1String("xml")))) {
        // This takes the bytes out of the reply, so a later readAll would miss the beginning. It
        // is used on failure paths, where the body is not needed any more.
        const QByteArray start = reply->read(kSnippetLimit);
        result.bodySnippet = QString::fromUtf8(start).simplified().left(kSnippetLimit);
    }
}

// Unlike deliverFailure this marks the result as both cancelled and aborted, which lets a listener
// tell a cancellation from an error.
NetworkResult AsyncNetworkRequest::makeCancelledResult(const QString &text) const
{
    NetworkResult result = storedResult();
    result.success = false;
    result.cancelled = true;
    result.aborted = true;
    result.errorKind = int(NetworkErrorKind::Cancelled);
    result.error = text;
    result.errorMessage = text;
    result.attempt = m_attempt;
    return result;
}

bool AsyncNetworkRequest::deliverResult(NetworkResult result)
{
    // The atomic step from 0 to 1 has one winner. A second result, such as a delayed one after a
    // cancellation, changes nothing and emits nothing.
    if (!m_completed->testAndSetOrdered(0, 1))
        return false;
    // A latency the caller already supplied is kept, and a request that was never started has no
    // valid clock to read.
    if (m_clock.isValid() && result.latencyMs <= 0)
        result.latencyMs = m_clock.elapsed();
    {
        // The lock ends before the signal is emitted, so a listener can call storedResult from its
        // slot.
        QMutexLocker locker(&m_resultLock);
        m_result = result;
    }
    emit finished(result);
    return true;
}

void AsyncNetworkRequest::cancel()
{
    // May be called from any thread. From a foreign one the call is queued, so the cancellation
    // takes effect when the object's own event loop reaches it, not when this method returns.
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(this, &AsyncNetworkRequest::cancel, Qt::QueuedConnection);
        return;
    }
    cancelOnOwnThread();
}

void AsyncNetworkRequest::cancelOnOwnThread()
{
    // The flag goes up before the abort and stays up, so a second call does nothing. Cancelling a
    // request that already has its result sets the flag but delivers no second result.
    if (!m_cancelled.testAndSetOrdered(0, 1))
        return;
    qDebug() << "AsyncNetworkRequest: Cancelling request to" << m_url;
    QTimer *timer = nullptr;
    {
        QMutexLocker locker(&m_replyLock);
        timer = m_attemptTimer;
    }
    if (timer)
        timer->stop();
    abortCurrentReply(); // its finish is ignored: the cancelled flag is set
    deliverResult(makeCancelledResult(QStringLiteral("Cancelled")));
}

// A negative delay counts as 0. If the request is cancelled or completed before the time is up,
// that earlier result stands and this one is dropped.
void AsyncNetworkRequest::completeWithResultDelayed(const NetworkResult &result, int delayMs)
{
    QTimer::singleShot(qMax(0, delayMs), this, [this, result] { deliverResult(result); });
}

// The failure must already be described in `result`; nothing is changed in it here.
AsyncNetworkRequest *AsyncNetworkRequest::makeFailedRequest(const NetworkResult &result,
                                                            QObject *parent)
{
    return makeCompletedRequest(result, parent);
}

// Gives callers a request object for an outcome known in advance, so that they can treat it like
// one that ran. It has no manager and is never sent.
AsyncNetworkRequest *AsyncNetworkRequest::makeCompletedRequest(const NetworkResult &result,
                                                               QObject *parent)
{
    auto *request =
        new AsyncNetworkRequest(QUrl(), nullptr, static_cast<ResourceType>(result.resourceType),
                                RetryPolicy(), QByteArray(), parent);
    if (result.cancelled)
        request->m_cancelled.storeRelease(1);
    {
        // Replaces the whole stored result, because the constructor filled it from an empty
        // address.
        QMutexLocker locker(&request->m_resultLock);
        request->m_result = result;
    }
    // Marked complete by hand, which makes start return at once and keeps deliverResult from
    // sending another result.
    request->m_completed->storeRelease(1);
    // Emitted from the event loop and not here, so the caller has time to connect to the signal.
    // It is emitted directly because deliverResult would refuse a request already marked complete.
    QTimer::singleShot(0, request, [request, result] { emit request->finished(result); });
    return request;
}

} // namespace Corvane
