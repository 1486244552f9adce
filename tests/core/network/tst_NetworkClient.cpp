/*
 * Runs a real NetworkClient against an HTTPS server on loopback addresses and compares both ends:
 * the NetworkResult the caller gets, and the requests the server recorded. A test sets routes,
 * makes requests through the asynchronous or the blocking calls, waits, and then checks the
 * result, the server's counts and the client's statistics. The server lives for the whole run and
 * is reset before each test, while the client is new each time. Requests are carried out on the
 * client's own network thread, so the helpers run the event loop while waiting, and data shared
 * with that thread is guarded.
 */
#include "core/network/AsyncNetworkRequest.h"
#include "core/network/NetworkClient.h"
#include "core/network/NetworkErrorKind.h"
#include "core/network/NetworkRequestProfile.h"
#include "core/network/UrlPolicy.h"

#include "support/LoopbackHttpsServer.h"
#include "support/TestGzip.h"
#include "support/TestSupport.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSemaphore>
#include <QtConcurrent>
#include <QtTest>

#include <array>
#include <atomic>
#include <memory>
#include <optional>
#include <thread>

using namespace Corvane;
using namespace Corvane::Test;

namespace {

// How long a test waits for an event before it gives up: only a failing test waits this long,
// and a loaded two-core machine under a sanitizer needs many seconds for a few exchanges.
constexpr int kWaitMs = 60000;
constexpr qint64 kUpdateCheckCap = 5242880; // the UpdateCheck row's size cap

// Short retry delays; an attempt's time-out that a test of something else never reaches on a
// loaded machine.
RetryPolicy quickPolicy(int retries = 0, int timeoutMs = 30000)
{
    RetryPolicy policy;
    policy.maxRetries = retries;
    policy.timeoutMs = timeoutMs;
    // Half of a delay either way: the first wait of 20 ms becomes 10 to 30 ms. Three delays are
    // enough because no caller here asks for more than three retries.
    policy.jitter = 0.5;
    policy.delaysMs = {20, 40, 80};
    return policy;
}

// Holds the result of one asynchronous request, connected as soon as the request is made.
class Outcome : public QObject
{
public:
    // A null request is accepted: nothing is connected, and wait() then returns the default result
    // at once instead of blocking for kWaitMs.
    explicit Outcome(AsyncNetworkRequest *request)
        : m_request(request)
    {
        if (request) {
            // With this Outcome as the context object, a signal emitted on another thread is
            // queued to the thread the Outcome lives in. The lambda and wait() therefore run on
            // the same thread, and m_result and m_done need no lock. It also means that the result
            // arrives only while that thread runs its event loop.
            connect(request, &AsyncNetworkRequest::finished, this,
                    [this](const NetworkResult &delivered) {
                        m_result = delivered;
                        m_done = true;
                    });
        }
    }
    ~Outcome() override
    {
        // The Outcome disposes of the request, so a test must not delete it as well. deleteLater()
        // leaves the deletion to the thread the request lives in, which a direct delete from here
        // would not do.
        if (m_request)
            m_request->deleteLater();
    }

    bool isDone() const { return m_done; }
    // Runs the event loop until the result is in.
    NetworkResult wait()
    {
        // The condition is tested before any waiting, so calling wait() again after the result is
        // in returns the same result at once. On a time-out just the error text is filled in,
        // which the QVERIFY2 checks then print.
        if (m_request && !QTest::qWaitFor([this] { return m_done; }, kWaitMs))
            m_result.error = QStringLiteral("test: no result in time");
        return m_result;
    }

private:
    // Becomes null by itself if the request is destroyed first, so neither wait() nor the
    // destructor touches a deleted object.
    QPointer<AsyncNetworkRequest> m_request;
    NetworkResult m_result;
    bool m_done = false;
};

// Waits (running the event loop) for the request's one result, then disposes of the request.
NetworkResult waitFor(AsyncNetworkRequest *request)
{
    // The result is copied out before the local Outcome is destroyed and gives up the request. The
    // caller must therefore not use its request pointer after this returns.
    Outcome outcome(request);
    return outcome.wait();
}

// Returns once the network thread has handled every event posted to it before the call, such
// as the scheduling pass that a finished or cancelled request asks for.
void drainNetworkThread(NetworkClient &client)
{
    // A throwaway object living on the network thread serves as the address for the two calls
    // below. This must not be called from the network thread itself: a blocking queued call to
    // one's own thread deadlocks.
    QObject onNetwork;
    onNetwork.moveToThread(client.networkThread());
    // The empty function does no work; its place in the queue is what counts. Events of equal
    // priority are handled in the order posted, so when this returns, the earlier ones have been
    // handled.
    QMetaObject::invokeMethod(
        &onNetwork, [] {}, Qt::BlockingQueuedConnection);
    // An object can be pushed to another thread only from the thread it lives in, so the move back
    // has to run over there. After it, onNetwork can be destroyed on this thread when the function
    // ends.
    QMetaObject::invokeMethod(
        &onNetwork, [&] { onNetwork.moveToThread(QCoreApplication::instance()->thread()); },
        Qt::BlockingQueuedConnection);
}

// Runs a blocking call on a pool thread while this thread's event loop keeps scheduling.
NetworkResult runBlocking(const std::function<NetworkResult()> &call)
{
    // The blocking calls must leave this thread free, because asynchronous requests made here are
    // handed to scheduling by its event loop, which qWaitFor keeps running.
    QFuture<NetworkResult> future = QtConcurrent::run(call);
    if (!QTest::qWaitFor([&] { return future.isFinished(); }, kWaitMs)) {
        // Asking the future for its result would block for as long as the call is stuck, so a
        // made-up failure is returned instead and the test can report it.
        NetworkResult stuck;
        stuck.error = QStringLiteral("test: blocking call did not return");
        return stuck;
    }
    return future.result();
}

// Reads the JSON that an echoRequest() route answers with: the method, headers and body the server
// received. A body that is not a JSON object gives an empty object, so the comparisons that follow
// fail instead of crashing.
QJsonObject echoOf(const NetworkResult &result)
{
    return QJsonDocument::fromJson(result.data).object();
}

// Pseudo-random hex text: compresses about two to one, so a gzip of it stays under the cap that
// its decoded form passes.
QByteArray hexText(qint64 size)
{
    QByteArray text;
    // An appended number has at most six hex digits, since 24 bits remain after the shift. The
    // text overshoots by five characters at most, which the spare 16 cover without reallocating.
    text.reserve(size + 16);
    // A fixed start value gives the same text on every run, so the compressed sizes do not vary
    // between runs either.
    quint32 x = 12345;
    while (text.size() < size) {
        // Unsigned arithmetic wraps modulo 2^32, which the generator relies on. From 12345 the
        // first step gives 87628868; shifted right by 8 that is 342300, appended as "5391c".
        x = x * 1664525u + 1013904223u;
        // The low bits of such a generator repeat with short periods and would compress too well,
        // so the lowest eight are dropped.
        text += QByteArray::number(x >> 8, 16);
    }
    // Cuts the overshoot: the size cap rows differ by a single byte, so the length must be exact.
    text.truncate(size);
    return text;
}

// Collects the "Starting request to" debug lines of requests, from whatever thread logs them.
QMutex startLogMutex;
// Written by whichever thread logs and read by the test, so hold startLogMutex for either.
QStringList startLog;
// Set when the test installs captureStarts and used to pass messages on, so that Qt Test still
// sees them. It may be null, hence the check before the call.
QtMessageHandler previousHandler = nullptr;

// Qt calls this on the thread that logs, possibly several at once. The lock covers only the append
// and is released before the message is forwarded, so the next handler never runs under it.
void captureStarts(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (message.startsWith(QLatin1String("AsyncNetworkRequest: Starting request to"))) {
        QMutexLocker locker(&startLogMutex);
        startLog << message;
    }
    if (previousHandler)
        previousHandler(type, context, message);
}

} // namespace

// Qt Test runs the slots in the order declared, and a slot with a _data partner once per row.
// init() and cleanup() surround every such run, so rows share neither routes nor a client.
class TestNetworkClient : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void sendsFixedHeadersOnEveryAttempt_data();
    void sendsFixedHeadersOnEveryAttempt();
    void verbFollowsTheBody_data();
    void verbFollowsTheBody();
    void retryableStatusesBackOffUntilTheLimit_data();
    void retryableStatusesBackOffUntilTheLimit();
    void otherStatusesFailWithoutRetry_data();
    void otherStatusesFailWithoutRetry();
    void attemptTimeoutGivesTimeout_data();
    void attemptTimeoutGivesTimeout();
    void responseSizeCap_data();
    void responseSizeCap();
    void redirectHopsAreChecked_data();
    void redirectHopsAreChecked();
    void gzipBodies_data();
    void gzipBodies();
    void refusedUrlNeverReachesTheNetwork_data();
    void refusedUrlNeverReachesTheNetwork();
    void serverNeverSeesMoreThanTheCap();
    void backpressureCountsRequestsMadeAtTheCap();
    void startOrderFollowsPriorityThenCreation();
    void cancellingAQueuedRequestKeepsTheCap();
    void cancelAllWakesBlockedCallers();
    void blockingCallOnTheNetworkThreadFailsAtOnce();
    void clientMadeInAPoolTaskServesEveryThread();
    void mainThreadRequestWaitsForItsCallerToConnect();
    void runtimeStatsText();
    void invokableByName();
    void sharedInstanceCanBeReplaced();

private:
    // The default host is one that CadData requests may use. UpdateCheck tests pass githubHost()
    // instead, since the host lists differ by resource type.
    QUrl url(const QString &path, const QString &host = LoopbackHttpsServer::primaryHost()) const
    {
        return m_server.url(path, host);
    }

    // One server for the whole run, as starting it and trusting its certificate authority is done
    // once. The client is declared after it and so would be destroyed first.
    LoopbackHttpsServer m_server;
    std::unique_ptr<NetworkClient> m_client;
};

void TestNetworkClient::initTestCase()
{
    QString error;
    // Certificate trust comes before the first connection, otherwise the HTTPS handshakes with the
    // server would fail. QVERIFY2 returns on failure, and a failed initTestCase() keeps the other
    // tests from running.
    QVERIFY2(LoopbackHttpsServer::trustTestCa(&error), qPrintable(error));
    QVERIFY2(m_server.start(&error), qPrintable(error));
    // Puts the loopback addresses in the place of the real service hosts; without this the client
    // would refuse the test URLs before sending anything.
    UrlPolicy::setServiceHostsForTesting(LoopbackHttpsServer::loopbackHosts());
}

void TestNetworkClient::cleanupTestCase()
{
    // The host lists belong to UrlPolicy and not to a client, so they outlive m_client and have to
    // be put back explicitly.
    UrlPolicy::resetServiceHosts();
}

void TestNetworkClient::init()
{
    // Tests reuse paths such as /x and /ds and compare exact request counts, so routes and counts
    // must start afresh. The new client does the same for the statistics, which several tests
    // expect to begin at zero.
    m_server.reset();
    m_client = std::make_unique<NetworkClient>();
}

void TestNetworkClient::cleanup()
{
    m_client.reset();
}

void TestNetworkClient::sendsFixedHeadersOnEveryAttempt_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("blocking");
    // An empty body is what makes a post a GET, so all four rows can go through the post calls.
    QTest::addRow("async GET") << QByteArray() << false;
    QTest::addRow("blocking GET") << QByteArray() << true;
    QTest::addRow("async POST") << QByteArray("keyword=C2040&currPage=1") << false;
    QTest::addRow("blocking POST") << QByteArray("{\"a\":1}") << true;
}

void TestNetworkClient::sendsFixedHeadersOnEveryAttempt()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, blocking);
    // The list is served one answer per request: two 503 replies use up both retries that the
    // policy allows, and the third request is echoed.
    m_server.setRoute("/headers",
                      QList<HttpResponse>{HttpResponse::text(503), HttpResponse::text(503),
                                          HttpResponse::echoRequest()});
    const QUrl target = url("/headers");
    const RetryPolicy policy = quickPolicy(2);
    NetworkClient *client = m_client.get();

    const NetworkResult result =
        blocking ? runBlocking([&] {
            // Blocking calls take a RunStop as an extra argument; the asynchronous ones do not.
            // Nothing in this test triggers it.
            return client->post(target, body, ResourceType::CadData, policy, RunStop::make());
        })
                 : waitFor(client->postAsync(target, body, ResourceType::CadData, policy));

    QVERIFY2(result.success, qPrintable(result.error));
    QCOMPARE(result.retryCount, 2);
    // Attempts are numbered from zero, so three requests at the server mean attempt 2 and, for a
    // success, retryCount 2.
    QCOMPARE(result.attempt, 2);
    const QList<RecordedRequest> seen = m_server.requests("/headers");
    QCOMPARE(seen.size(), 3);
    // Checked on the two failed requests as well as the last, to show that a retry is sent with
    // the same headers and the same body as the first attempt.
    for (const RecordedRequest &request : seen) {
        QCOMPARE(request.header("User-Agent"), QByteArray("Corvane/1.0"));
        QCOMPARE(request.header("X-Requested-With"), QByteArray("XMLHttpRequest"));
        QCOMPARE(request.body, body);
    }
}

void TestNetworkClient::verbFollowsTheBody_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("blocking");
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("contentType");

    const QString form = QStringLiteral("application/x-www-form-urlencoded");
    const QString json = QStringLiteral("application/json");
    // The body alone decides the verb: empty gives GET with no content type, anything else POST.
    // It also picks the content type, where form encoding needs both '=' and '&'.
    QTest::addRow("empty body async") << QByteArray() << false << "GET"
                                      << "";
    QTest::addRow("empty body blocking") << QByteArray() << true << "GET"
                                         << "";
    QTest::addRow("form fields") << QByteArray("keyword=C2040&currPage=1&pageSize=50") << false
                                 << "POST" << form;
    QTest::addRow("form fields blocking") << QByteArray("a=1&b=2") << true << "POST" << form;
    // This row has '=' but no '&', and the next has '&' but no '='. Either alone is not enough for
    // a form, so both go out as JSON.
    QTest::addRow("one field") << QByteArray("keyword=C2040") << false << "POST" << json;
    QTest::addRow("ampersand only") << QByteArray("a&b") << false << "POST" << json;
    QTest::addRow("json object") << QByteArray("{\"keyword\":\"C2040\"}") << true << "POST" << json;
}

void TestNetworkClient::verbFollowsTheBody()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, blocking);
    m_server.setRoute("/echo", HttpResponse::echoRequest());
    const QUrl target = url("/echo");
    NetworkClient *client = m_client.get();

    const NetworkResult result =
        blocking
            ? runBlocking([&] {
                  return client->post(target, body, ResourceType::ProductSearch, quickPolicy(),
                                      RunStop::make());
              })
            : waitFor(client->postAsync(target, body, ResourceType::ProductSearch, quickPolicy()));

    QVERIFY2(result.success, qPrintable(result.error));
    const QJsonObject echo = echoOf(result);
    QTEST(echo.value("method").toString(), "method");
    // A header that was not sent reads as an empty string here, which is what the two GET rows
    // expect. The lookup uses the lower-case name.
    QTEST(echo.value("headers").toObject().value("content-type").toString(), "contentType");
    QCOMPARE(echo.value("body").toString().toUtf8(), body);
    QCOMPARE(result.resourceTypeName, QStringLiteral("ProductSearch"));
    QCOMPARE(result.url, target.toString());
    QCOMPARE(result.host, Test::LoopbackHttpsServer::primaryHost());
}

void TestNetworkClient::retryableStatusesBackOffUntilTheLimit_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("rateLimited");

    QTest::addRow("503") << 503 << int(NetworkErrorKind::ServerError) << false;
    QTest::addRow("500") << 500 << int(NetworkErrorKind::ServerError) << false;
    QTest::addRow("429") << 429 << int(NetworkErrorKind::RateLimited) << true;
}

void TestNetworkClient::retryableStatusesBackOffUntilTheLimit()
{
    QFETCH(int, status);
    QFETCH(bool, rateLimited);

    // The untidy spacing is deliberate: the snippet must come back with runs of white space
    // reduced to single spaces and the ends trimmed, and the reset header below must lose its
    // trailing blanks.
    HttpResponse busy = HttpResponse::text(status, "  Service   busy,\r\n try later ");
    // Seven seconds is far longer than the retry delays set below, so a client that obeyed this
    // header would fail the range check on the delays.
    busy.header("Retry-After", "7").header("X-RateLimit-Remaining", "0");
    busy.header("X-RateLimit-Reset", "1700000000   ");
    m_server.setRoute("/busy", busy);

    RetryPolicy policy = quickPolicy(3);
    policy.delaysMs = {40, 80, 160};
    policy.jitter = 0.25;
    // Connecting after the request is made loses nothing: a request made on this thread does not
    // start until its event loop runs, which happens in waitFor().
    AsyncNetworkRequest *request = m_client->getAsync(url("/busy"), ResourceType::CadData, policy);
    QVERIFY(request);
    // Emitted on the network thread: collected by hand rather than with a spy.
    QMutex mutex;
    QList<QPair<int, int>> retries;
    // The direct connection runs the lambda on the network thread, hence the mutex. The captured
    // locals stay valid because waitFor() returns only when the request is over or has timed out.
    connect(
        request, &AsyncNetworkRequest::retrying, request,
        [&](int retry, int delay) {
            QMutexLocker locker(&mutex);
            retries.append({retry, delay});
        },
        Qt::DirectConnection);
    const NetworkResult result = waitFor(request);

    // The first attempt plus the three retries.
    QCOMPARE(m_server.requestCount("/busy"), 4);
    {
        QMutexLocker locker(&mutex);
        QCOMPARE(retries.size(), 3);
        for (int i = 0; i < 3; ++i) {
            const int base = policy.delaysMs.at(i);
            // The delay may differ from its base by the jitter share either way. With 0.25 the
            // bases 40, 80 and 160 allow 30 to 50, 60 to 100 and 120 to 200 ms.
            const int spread = int(base * policy.jitter);
            QCOMPARE(retries.at(i).first, i + 1);
            QVERIFY2(retries.at(i).second >= base - spread && retries.at(i).second <= base + spread,
                     qPrintable(QString::number(retries.at(i).second)));
        }
    }
    QVERIFY(!result.success);
    QVERIFY(!result.cancelled);
    QTEST(result.errorKind, "kind");
    QCOMPARE(result.statusCode, status);
    QCOMPARE(result.httpStatus, status);
    QCOMPARE(result.attempt, 3);
    // On failure retryCount stays 0 even though three retries were made; attempt is the field that
    // tells how far the request got. After a success the two agree, as
    // sendsFixedHeadersOnEveryAttempt() checks.
    QCOMPARE(result.retryCount, 0);
    QVERIFY2(result.error.startsWith(QStringLiteral("HTTP %1: ").arg(status)),
             qPrintable(result.error));
    QCOMPARE(result.errorMessage, result.error);
    QCOMPARE(result.rateLimited, rateLimited);
    // The diagnostics of the last reply; Retry-After never changed a delay above.
    QCOMPARE(result.retryAfter, QStringLiteral("7"));
    QCOMPARE(result.rateLimitRemaining, QStringLiteral("0"));
    QCOMPARE(result.rateLimitReset, QStringLiteral("1700000000"));
    QVERIFY(result.hasRateLimitHeaders);
    QCOMPARE(result.contentType, QStringLiteral("text/plain; charset=utf-8"));
    QCOMPARE(result.bodySnippet, QStringLiteral("Service busy, try later"));
}

void TestNetworkClient::otherStatusesFailWithoutRetry_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("fragment");

    QTest::addRow("404") << 404 << int(NetworkErrorKind::NotFound) << "HTTP 404: ";
    // The EasyEDA service throttles with a bare 403: fail at once and say what it may mean.
    QTest::addRow("403") << 403 << int(NetworkErrorKind::Forbidden)
                         << "HTTP 403: Access forbidden; the server refused the request and may "
                            "be limiting requests";
    QTest::addRow("400") << 400 << int(NetworkErrorKind::Other) << "HTTP 400: ";
}

void TestNetworkClient::otherStatusesFailWithoutRetry()
{
    QFETCH(int, status);
    QFETCH(QString, fragment);
    m_server.setRoute("/no", HttpResponse::json("{\"success\":false}", status));

    // The policy would allow three retries, so a single request at the server shows that the
    // status itself ended the attempts.
    const NetworkResult result =
        waitFor(m_client->getAsync(url("/no"), ResourceType::CadData, quickPolicy(3)));

    QCOMPARE(m_server.requestCount("/no"), 1);
    QVERIFY(!result.success);
    QTEST(result.errorKind, "kind");
    QVERIFY2(result.error.startsWith(fragment), qPrintable(result.error));
    QCOMPARE(result.attempt, 0);
    QCOMPARE(result.statusCode, status);
    QCOMPARE(result.bodySnippet, QStringLiteral("{\"success\":false}"));
    // The route sends no rate limit headers, so even the 403, whose message speaks of limiting,
    // must not be marked as rate limited.
    QVERIFY(!result.hasRateLimitHeaders);
    QVERIFY(!result.rateLimited);
}

void TestNetworkClient::attemptTimeoutGivesTimeout_data()
{
    QTest::addColumn<bool>("blocking");
    QTest::addRow("async") << false;
    QTest::addRow("blocking") << true;
}

void TestNetworkClient::attemptTimeoutGivesTimeout()
{
    QFETCH(bool, blocking);
    m_server.setRoute("/hang", HttpResponse::hangForever());
    const QUrl target = url("/hang");
    // Room for a handshake on a loaded machine: each attempt must reach the server.
    const RetryPolicy policy = quickPolicy(1, 3000);
    NetworkClient *client = m_client.get();

    const NetworkResult result =
        blocking ? runBlocking([&] {
            return client->get(target, ResourceType::CadData, policy, RunStop::make());
        })
                 : waitFor(client->getAsync(target, ResourceType::CadData, policy));

    QCOMPARE(m_server.requestCount("/hang"), 2); // the time-out is per attempt
    QVERIFY(!result.success);
    QVERIFY(!result.cancelled);
    QCOMPARE(result.error, QStringLiteral("Timeout"));
    QCOMPARE(result.errorKind, int(NetworkErrorKind::Timeout));
    QCOMPARE(result.attempt, 1);
    // No reply arrived, so there is neither a status nor a content type to report.
    QCOMPARE(result.statusCode, 0);
    QVERIFY(result.contentType.isEmpty());
    // Counted once per request: both attempts ran out of time, but the statistics show one
    // time-out.
    QCOMPARE(m_client->runtimeStats().timeout, quint64(1));
    // The server learns of the dropped connection a little later than the client gives up, so this
    // has to be polled.
    QTRY_COMPARE_WITH_TIMEOUT(m_server.inFlight("/hang"), 0, kWaitMs);
}

void TestNetworkClient::responseSizeCap_data()
{
    QTest::addColumn<HttpResponse>("response");
    QTest::addColumn<QString>("error"); // pattern; empty: success

    const QByteArray overCap = hexText(kUpdateCheckCap + 1);
    const QByteArray atCap = hexText(kUpdateCheckCap);
    // The group captures the reported size. How far past the cap the client gets before it stops
    // is not fixed, so the test only requires a number above the limit.
    const QString tooLarge =
        QStringLiteral("^Response too large: (\\d+) bytes \\(limit 5242880\\)$");

    QTest::addRow("declared length one byte over") << HttpResponse::json(overCap)
                                                   << "^Response too large: 5242881 bytes "
                                                      "\\(limit 5242880\\)$";
    // Without a declared length the client cannot refuse in advance and has to count what arrives.
    // The extra 300000 bytes put the body well past the cap.
    HttpResponse undeclared = HttpResponse::json(hexText(kUpdateCheckCap + 300000));
    undeclared.declareLength = false;
    QTest::addRow("no declared length") << undeclared << tooLarge;
    QTest::addRow("exactly the cap") << HttpResponse::json(atCap) << "";
    // Compressed, this body is about half its size and under the cap, so a check of the
    // transferred length alone would let it through. The limit has to apply to the inflated bytes.
    HttpResponse encoded = HttpResponse::json(gzipCompress(overCap));
    encoded.header("Content-Encoding", "gzip");
    QTest::addRow("gzip encoded, inflated by the transport") << encoded << tooLarge;
    // The same bytes without the header reach the client still compressed and within the cap. They
    // go over it only when the client decodes them itself, which has its own error text.
    QTest::addRow("gzip body, decoded here")
        << HttpResponse::json(gzipCompress(overCap))
        << "^Decompressed response too large: (\\d+) bytes \\(limit 5242880\\)$";
}

void TestNetworkClient::responseSizeCap()
{
    QFETCH(HttpResponse, response);
    QFETCH(QString, error);
    m_server.setRoute("/big", response);

    // UpdateCheck carries the 5242880 byte cap, and its host list contains githubHost() but is not
    // the one CadData uses.
    const QUrl target = url("/big", LoopbackHttpsServer::githubHost());
    const NetworkResult result =
        waitFor(m_client->getAsync(target, ResourceType::UpdateCheck, quickPolicy(2)));

    QCOMPARE(m_server.requestCount("/big"), 1); // never retried
    if (error.isEmpty()) {
        QVERIFY2(result.success, qPrintable(result.error));
        QCOMPARE(result.data.size(), kUpdateCheckCap);
        return;
    }
    QVERIFY(!result.success);
    QVERIFY(!result.cancelled);
    QVERIFY(!result.aborted);
    QCOMPARE(result.errorKind, int(NetworkErrorKind::Other));
    const QRegularExpressionMatch match = QRegularExpression(error).match(result.error);
    QVERIFY2(match.hasMatch(), qPrintable(result.error));
    // Only the patterns with a group have a size to compare; the row for a declared length spells
    // out 5242881 in full, and its last index is 0.
    if (match.lastCapturedIndex() >= 1)
        QVERIFY(match.captured(1).toLongLong() > kUpdateCheckCap);
    // What had been received before the limit was hit must not be handed to the caller.
    QVERIFY(result.data.isEmpty());
}

void TestNetworkClient::redirectHopsAreChecked_data()
{
    QTest::addColumn<QList<HttpResponse>>("hops"); // served at /r0, /r1, ...
    QTest::addColumn<QString>("error");            // empty: success

    const QString primary = LoopbackHttpsServer::primaryHost();
    const QString second = LoopbackHttpsServer::secondaryHost();
    auto to = [this](const QString &path, const QString &host) { return url(path, host); };
    const QString refused = QStringLiteral("Redirect to disallowed URL: ");

    QTest::addRow("same host") << QList<HttpResponse>{HttpResponse::redirect(to("/final", primary))}
                               << "";
    // A relative location has to be resolved against the URL that was asked for before its host
    // can be checked.
    QTest::addRow("relative location")
        << QList<HttpResponse>{HttpResponse::redirect(QUrl("/final"), 301)} << "";
    QTest::addRow("another allowed host")
        << QList<HttpResponse>{HttpResponse::redirect(to("/final", second), 307)} << "";
    // This host is on a list, just not on the one for resource type 1, while the next row's is on
    // none. Both give the same message, because only the list of the request's own type counts.
    QTest::addRow("host off the list")
        << QList<HttpResponse>{HttpResponse::redirect(
               to("/final", LoopbackHttpsServer::githubHost()))}
        << refused + "URL host '127.0.0.2' is not allowed for resource type 1";
    QTest::addRow("host in no list")
        << QList<HttpResponse>{HttpResponse::redirect(
               to("/final", LoopbackHttpsServer::unlistedHost()))}
        << refused + "URL host '127.0.0.3' is not allowed for resource type 1";
    // The host is allowed here, so the scheme alone is the reason for the refusal; the next row
    // does the same with user information.
    QUrl plain = to("/final", primary);
    plain.setScheme(QStringLiteral("http"));
    QTest::addRow("https to http") << QList<HttpResponse>{HttpResponse::redirect(plain)}
                                   << refused + "URL scheme must be https, got: http";
    QUrl withUser = to("/final", primary);
    withUser.setUserInfo(QStringLiteral("user:secret"));
    QTest::addRow("user information") << QList<HttpResponse>{HttpResponse::redirect(withUser)}
                                      << refused + "URL must not contain user information";
    // An allowed first hop does not let a later one through.
    QTest::addRow("second hop off the list")
        << QList<HttpResponse>{HttpResponse::redirect(to("/r1", second)),
                               HttpResponse::redirect(
                                   to("/final", LoopbackHttpsServer::githubHost()))}
        << refused + "URL host '127.0.0.2' is not allowed for resource type 1";
}

void TestNetworkClient::redirectHopsAreChecked()
{
    QFETCH(QList<HttpResponse>, hops);
    QFETCH(QString, error);
    // Hop i is served at /r followed by i, which is why the two-hop row points its first redirect
    // at /r1. Routes are set by path alone and do not depend on the host in the URL.
    for (int i = 0; i < hops.size(); ++i)
        m_server.setRoute(QStringLiteral("/r%1").arg(i), hops.at(i));
    m_server.setRoute("/final", HttpResponse::json("{\"arrived\":true}"));

    AsyncNetworkRequest *request =
        m_client->getAsync(url("/r0"), ResourceType::CadData, quickPolicy(2));
    // Atomic because the direct connection runs the lambda on the network thread, while the check
    // below reads the count here.
    QAtomicInt retries;
    connect(
        request, &AsyncNetworkRequest::retrying, request, [&retries] { retries.ref(); },
        Qt::DirectConnection);
    const NetworkResult result = waitFor(request);

    // Request counts are read as "at least": after following a redirect, Qt 6.4's HTTP client
    // now and then sends a request of the chain a second time on its own.
    if (error.isEmpty()) {
        QVERIFY2(result.success, qPrintable(result.error));
        QCOMPARE(result.data, QByteArray("{\"arrived\":true}"));
        QVERIFY(m_server.requestCount("/final") >= 1);
        return;
    }
    QVERIFY(!result.success);
    QCOMPARE(result.error, error);
    QCOMPARE(result.errorKind, int(NetworkErrorKind::Other));
    // A refused redirect counts as a final failure of the first attempt, although the policy would
    // allow two retries.
    QCOMPARE(result.attempt, 0);
    QCOMPARE(retries.loadRelaxed(), 0);           // never retried
    QCOMPARE(m_server.requestCount("/final"), 0); // the refused hop was never followed
    for (int i = 0; i < hops.size(); ++i)         // the allowed ones were
        QVERIFY(m_server.requestCount(QStringLiteral("/r%1").arg(i)) >= 1);
}

void TestNetworkClient::gzipBodies_data()
{
    QTest::addColumn<HttpResponse>("response");
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<int>("kind");

    QByteArray json = "{\"success\":true,\"result\":{\"title\":\"";
    json += QByteArray(4000, 'x') + "\"}}";
    const QByteArray gz = gzipCompress(json);

    // With no header to announce it, the body reaches the client still compressed, and the client
    // has to recognise it by its content.
    QTest::addRow("gzip body without Content-Encoding")
        << HttpResponse::json(gz) << json << int(NetworkErrorKind::None);
    // Here the transport has already inflated the body, so it must not be decoded a second time.
    HttpResponse encoded = HttpResponse::json(gz);
    encoded.header("Content-Encoding", "gzip");
    QTest::addRow("gzip with Content-Encoding") << encoded << json << int(NetworkErrorKind::None);
    // Inflated by the transport to two bytes, with the header still in place.
    HttpResponse small = HttpResponse::json(gzipCompress("{}"));
    // Two bytes are fewer than the 18 that decompressGzip() accepts. A client that chose to decode
    // because of the header would turn this good reply into a failure.
    small.header("Content-Encoding", "gzip");
    QTest::addRow("small gzip with Content-Encoding")
        << small << QByteArray("{}") << int(NetworkErrorKind::None);
    QTest::addRow("two members") << HttpResponse::json(gzipCompress("[1,2,") + gzipCompress("3]"))
                                 << QByteArray("[1,2,3]") << int(NetworkErrorKind::None);
    // Dropping nine bytes removes the eight-byte trailer and the last byte of the compressed data,
    // so the stream has no proper end.
    QTest::addRow("cut short") << HttpResponse::json(gz.left(gz.size() - 9)) << QByteArray()
                               << int(NetworkErrorKind::DecompressionFailed);
    QTest::addRow("plain body") << HttpResponse::json(json) << json << int(NetworkErrorKind::None);
    // Said to be gzip and no gzip at all: the transport cannot inflate it, and says so without
    // a reason of its own.
    HttpResponse broken = HttpResponse::json("this is no gzip data at all, just text");
    broken.header("Content-Encoding", "gzip");
    QTest::addRow("encoded, not gzip")
        << broken << QByteArray() << int(NetworkErrorKind::DecompressionFailed);
}

void TestNetworkClient::gzipBodies()
{
    QFETCH(HttpResponse, response);
    QFETCH(int, kind);
    m_server.setRoute("/gz", response);
    // Tells which side has to report the failure. Among the failing rows, the cut one starts with
    // the gzip magic and fails in the decoder, and the other fails in the transport. In the
    // succeeding rows the value is not used.
    const bool byTransport = !response.body.startsWith("\x1f\x8b");
    // The test relies on NetworkErrorKind::None being 0: a kind of 0 means that success and no
    // warning are expected.
    if (kind != 0)
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(byTransport
                                                    ? "^AsyncNetworkRequest: The answer could not "
                                                      "be decompressed:"
                                                    : "^Failed to decompress gzip data, error:"));

    const NetworkResult result =
        waitFor(m_client->getAsync(url("/gz"), ResourceType::CadData, quickPolicy(1)));

    QCOMPARE(result.errorKind, kind);
    QCOMPARE(result.success, kind == 0);
    QTEST(result.data, "expected");
    if (kind != 0) {
        QCOMPARE(result.error,
                 byTransport ? QStringLiteral(
                                   "The server's gzip-compressed answer could not be decompressed")
                             : QStringLiteral("Gzip decompression failed"));
        // The policy allows a retry, so one request shows that a body which cannot be decompressed
        // is not asked for again.
        QCOMPARE(m_server.requestCount("/gz"), 1);
    }
}

void TestNetworkClient::refusedUrlNeverReachesTheNetwork_data()
{
    QTest::addColumn<QUrl>("target");
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("blocking");
    QTest::addColumn<QString>("reason");

    QUrl plain = m_server.url("/x");
    plain.setScheme(QStringLiteral("http"));
    const QUrl offList = m_server.url("/x", LoopbackHttpsServer::unlistedHost());
    QTest::addRow("http, async") << plain << 1 << false << "URL scheme must be https, got: http";
    QTest::addRow("http, blocking") << plain << 1 << true << "URL scheme must be https, got: http";
    QTest::addRow("off the list, async")
        << offList << 3 << false << "URL host '127.0.0.3' is not allowed for resource type 3";
    // Type 9 is Generic, which is checked against all the lists together and not one of its own,
    // hence the different wording.
    QTest::addRow("generic, blocking")
        << offList << 9 << true << "URL host '127.0.0.3' is not in any known allowlist";
}

void TestNetworkClient::refusedUrlNeverReachesTheNetwork()
{
    QFETCH(QUrl, target);
    QFETCH(int, type);
    QFETCH(bool, blocking);
    QFETCH(QString, reason);
    m_server.setRoute("/x", HttpResponse::json("{}"));
    const auto resourceType = static_cast<ResourceType>(type);

    NetworkResult result;
    if (blocking) {
        // This form of ignoreMessage compares the whole text. The added quotation marks are those
        // that Qt's debug stream puts around a QString.
        QTest::ignoreMessage(
            QtWarningMsg,
            qPrintable("NetworkClient: URL rejected by whitelist (sync): \"" + reason + "\""));
        // Refused before any thread question comes up, so even this thread gets the reason.
        result = m_client->get(target, resourceType, quickPolicy(), RunStop::make());
    } else {
        QTest::ignoreMessage(
            QtWarningMsg,
            qPrintable("NetworkClient: URL rejected by whitelist: \"" + reason + "\""));
        AsyncNetworkRequest *request = m_client->getAsync(target, resourceType, quickPolicy());
        // A refusal still returns a request object, not null, and it is already complete. Its
        // result nevertheless reaches the Outcome connected afterwards, so callers can treat it
        // like any other request.
        QVERIFY(request);
        QVERIFY(request->isCompleted());
        result = waitFor(request);
    }

    QVERIFY(!result.success);
    QCOMPARE(result.error, reason);
    QCOMPARE(result.errorMessage, reason);
    QCOMPARE(result.errorKind, int(NetworkErrorKind::Other));
    QCOMPARE(result.statusCode, 0);
    QCOMPARE(result.attempt, 0);
    QCOMPARE(result.retryCount, 0);
    QCOMPARE(result.url, target.toString());
    QCOMPARE(result.resourceType, type);
    // Compared with the profile's name and not a literal, because Generic carries the name
    // ComponentInfo.
    QCOMPARE(result.resourceTypeName, NetworkRequestProfile::forType(resourceType).name);
    QCOMPARE(m_server.requestCount("/x"), 0);
    // A refused request is never entered in the statistics, not even as a failure.
    QVERIFY(m_client->runtimeStats().perType.isEmpty());
}

void TestNetworkClient::serverNeverSeesMoreThanTheCap()
{
    // The server holds the datasheets until the test lets them go, so the cap stays reached
    // however slow the machine (a fixed delay let the first ones finish, and the next ones
    // start, before a slow image came back).
    m_server.setRoute("/ds", HttpResponse::json("{}").heldUntilReleased());
    m_server.setRoute("/img", HttpResponse::json("{}"));

    std::vector<std::unique_ptr<Outcome>> sheets;
    // Eight requests against a cap of three: three go to the server and five stay queued. The
    // query part differs, but the server counts them all under /ds.
    for (int i = 0; i < 8; ++i) {
        sheets.push_back(std::make_unique<Outcome>(m_client->getAsync(
            url(QStringLiteral("/ds?n=%1").arg(i)), ResourceType::Datasheet, quickPolicy())));
    }
    const NetworkResult image =
        waitFor(m_client->getAsync(url("/img"), ResourceType::PreviewImage, quickPolicy()));
    // The image did not wait behind the datasheets held back by their cap.
    QVERIFY2(image.success, qPrintable(image.error));
    // The server sees the exchanges some time after the client starts them, so this is polled.
    // Once three are being held, no slot can come free, and the exact checks that follow are
    // stable.
    QTRY_COMPARE_WITH_TIMEOUT(m_server.inFlight("/ds"), 3, kWaitMs);
    QCOMPARE(m_server.requestCount("/ds"), 3);
    QCOMPARE(m_client->runtimeStats().queued, 5);

    m_server.releaseHeld("/ds");
    for (const auto &sheet : sheets)
        QVERIFY(sheet->wait().success);
    QCOMPARE(m_server.requestCount("/ds"), 8);
    // Over the whole run, including the moments when a finished request made room for the next, no
    // more than three were open at once.
    QCOMPARE(m_server.maxInFlight("/ds"), 3);

    const NetworkRuntimeStats stats = m_client->runtimeStats();
    QCOMPARE(stats.perType.size(), 2);
    // Types are listed in ascending order, which puts PreviewImage first and Datasheet second.
    const ResourceTypeStats &datasheets = stats.perType.at(1);
    QCOMPARE(datasheets.name, QStringLiteral("Datasheet"));
    QCOMPARE(datasheets.peakActive, 3);
    // Scheduling runs beside the caller, so some may have started before the last was made;
    // the five beyond the cap waited in any case.
    QVERIFY2(datasheets.peakQueued >= 5 && datasheets.peakQueued <= 8,
             qPrintable(QString::number(datasheets.peakQueued)));
    QCOMPARE(datasheets.maxConcurrent, 3);
    QCOMPARE(datasheets.started, quint64(8));
    QCOMPARE(datasheets.ok, quint64(8));
    QCOMPARE(datasheets.active, 0);
    QCOMPARE(datasheets.queued, 0);
}

void TestNetworkClient::backpressureCountsRequestsMadeAtTheCap()
{
    // The exchanges hang until cancelled, so the cap stays reached however slow the machine.
    m_server.setRoute("/ds", HttpResponse::hangForever());
    std::vector<std::unique_ptr<Outcome>> sheets;
    for (int i = 0; i < 3; ++i) {
        sheets.push_back(std::make_unique<Outcome>(
            m_client->getAsync(url("/ds"), ResourceType::Datasheet, quickPolicy())));
    }
    // All three slots must be taken before the next request is made, since backpressure is counted
    // at that moment. Reaching the cap does not count; going beyond it does.
    QTRY_COMPARE_WITH_TIMEOUT(m_server.inFlight("/ds"), 3, kWaitMs);
    QCOMPARE(m_client->runtimeStats().backpressure, quint64(0));

    sheets.push_back(std::make_unique<Outcome>(
        m_client->getAsync(url("/ds"), ResourceType::Datasheet, quickPolicy())));
    // No event loop runs between making the fourth request and these checks, so both figures must
    // be in place when getAsync() returns.
    QCOMPARE(m_client->runtimeStats().backpressure, quint64(1));
    QCOMPARE(m_client->runtimeStats().queued, 1);
    m_client->cancelAll();
    for (const auto &sheet : sheets)
        QVERIFY(sheet->wait().cancelled);
    // The fourth request was cancelled in the queue, so the server never heard of it.
    QCOMPARE(m_server.requestCount("/ds"), 3);
    QCOMPARE(m_server.maxInFlight("/ds"), 3);
}

void TestNetworkClient::startOrderFollowsPriorityThenCreation()
{
    m_server.setRoute("/p", HttpResponse::json("{}"));
    {
        QMutexLocker locker(&startLogMutex);
        startLog.clear();
    }
    previousHandler = qInstallMessageHandler(captureStarts);

    // Made in an order that differs from the expected one: the datasheet comes first but has to
    // start last, so plain creation order would fail the test.
    const QList<QPair<QString, ResourceType>> made{{"datasheet", ResourceType::Datasheet},
                                                   {"image1", ResourceType::PreviewImage},
                                                   {"image2", ResourceType::PreviewImage},
                                                   {"cad", ResourceType::CadData},
                                                   {"generic", ResourceType::Generic}};
    // Held in an optional so that it can be ended before the comparison at the bottom, and not
    // only when the function returns.
    std::optional<DebugMessages> debug(std::in_place);
    if (!QLoggingCategory::defaultCategory()->isDebugEnabled()) {
        // QSKIP leaves the function, so the handler has to be restored before it.
        qInstallMessageHandler(previousHandler);
        QSKIP("debug messages are switched off by the environment (QT_LOGGING_RULES)");
    }
    // The network thread is held busy while they are made, so that one scheduling pass finds
    // them all.
    QSemaphore held;
    QSemaphore release;
    // The lambda is queued because the object lives on another thread. Once it runs it reports
    // through held and then sits in release.acquire(), which keeps the network thread from
    // scheduling anything. Both semaphores are captured by reference and must outlive it.
    auto *blocker = new QObject;
    blocker->moveToThread(m_client->networkThread());
    QMetaObject::invokeMethod(blocker, [&held, &release] {
        held.release();
        release.acquire();
    });
    // Waits until the network thread is really blocked; otherwise it could start the first request
    // before the others exist.
    QVERIFY(held.tryAcquire(1, kWaitMs));
    std::vector<std::unique_ptr<Outcome>> requests;
    for (const auto &entry : made) {
        requests.push_back(std::make_unique<Outcome>(
            m_client->getAsync(url("/p?" + entry.first), entry.second, quickPolicy())));
    }
    // The event-loop turn that hands them over to scheduling, while the pass still waits.
    QCoreApplication::processEvents();
    release.release();
    // The object belongs to the network thread, so it is deleted there and only after its lambda
    // has returned.
    blocker->deleteLater();
    for (const auto &request : requests)
        request->wait();
    // Restored before the comparison, because a failing QCOMPARE returns from the function and
    // would leave captureStarts installed for the tests that follow.
    qInstallMessageHandler(previousHandler);
    debug.reset();

    QStringList order;
    {
        QMutexLocker locker(&startLogMutex);
        // Takes the text between the first '?' and the next quotation mark, so a logged URL ending
        // in /p?cad" gives cad.
        for (const QString &line : std::as_const(startLog))
            order << line.section(QLatin1Char('?'), 1).section(QLatin1Char('"'), 0, 0);
    }
    // Priority 10 (CadData, then Generic made later), 50 in creation order, then 60.
    QCOMPARE(order, (QStringList{"cad", "generic", "image1", "image2", "datasheet"}));
}

void TestNetworkClient::cancellingAQueuedRequestKeepsTheCap()
{
    // Held until released: the three keep their slots however long the checks below take.
    m_server.setRoute("/ds", HttpResponse::json("{}").heldUntilReleased());
    std::vector<std::unique_ptr<Outcome>> running;
    for (int i = 0; i < 3; ++i) {
        running.push_back(std::make_unique<Outcome>(
            m_client->getAsync(url("/ds"), ResourceType::Datasheet, quickPolicy())));
    }
    QTRY_COMPARE_WITH_TIMEOUT(m_server.inFlight("/ds"), 3, kWaitMs);

    // Made once the three slots are taken, so it can only be queued; the one after it lines up
    // behind it.
    AsyncNetworkRequest *cancelled =
        m_client->getAsync(url("/ds"), ResourceType::Datasheet, quickPolicy());
    Outcome cancelledOutcome(cancelled);
    Outcome waiting(m_client->getAsync(url("/ds"), ResourceType::Datasheet, quickPolicy()));
    cancelled->cancel(); // queued to the network thread, where the request lives
    const NetworkResult cancelledResult = cancelledOutcome.wait();
    QVERIFY(cancelledResult.cancelled);
    QCOMPARE(cancelledResult.errorKind, int(NetworkErrorKind::Cancelled));

    // The cancelled request never held a slot, so the one behind it must still wait: checked
    // once the scheduling the cancellation asked for has run.
    drainNetworkThread(*m_client);
    // If the cancellation had wrongly given back a slot, the waiting request would have started by
    // now and the figures would be four active and none queued.
    QCOMPARE(m_client->runtimeStats().active, 3);
    QCOMPARE(m_client->runtimeStats().queued, 1);
    QCOMPARE(m_server.requestCount("/ds"), 3);

    m_server.releaseHeld("/ds");
    for (const auto &request : running)
        QVERIFY(request->wait().success);
    QVERIFY(waiting.wait().success);
    QCOMPARE(m_server.requestCount("/ds"), 4);
    QCOMPARE(m_server.maxInFlight("/ds"), 3);
    const NetworkRuntimeStats stats = m_client->runtimeStats();
    // Five requests in all: the three that ran, the one that waited and then succeeded, and the
    // one cancelled, which the server never saw.
    QCOMPARE(stats.cancelled, quint64(1));
    QCOMPARE(stats.ok, quint64(4));
    QCOMPARE(stats.perType.first().peakActive, 3);
}

void TestNetworkClient::cancelAllWakesBlockedCallers()
{
    m_server.setRoute("/hang", HttpResponse::hangForever());
    const QUrl target = url("/hang");
    NetworkClient *client = m_client.get();
    // Threads of their own: the global pool of a one- or two-core machine has too few threads
    // to block five callers at once.
    std::array<NetworkResult, 5> results;
    std::atomic<int> returned{0};
    std::vector<std::thread> callers;
    // Each thread writes only its own element of the array, and the elements are read after the
    // joins, so they need no lock.
    for (NetworkResult &slot : results) {
        callers.emplace_back([client, target, &slot, &returned] {
            slot = client->get(target, ResourceType::Datasheet, RetryPolicy(), RunStop::make());
            ++returned;
        });
    }
    // Three exchanges hang at the server, two callers wait in the queue.
    QTRY_COMPARE_WITH_TIMEOUT(m_server.inFlight("/hang"), 3, kWaitMs);
    // Waiting for this as well makes sure that the cancellation meets both kinds of blocked
    // caller, the three in an exchange and the two still queued.
    QTRY_COMPARE_WITH_TIMEOUT(m_client->runtimeStats().queued, 2, kWaitMs);

    m_client->cancelAll();

    const bool allReturned = QTest::qWaitFor([&] { return returned.load() == 5; }, kWaitMs);
    // The joins come before the check: QVERIFY returns on failure, and destroying a std::thread
    // that has not been joined ends the program.
    for (std::thread &caller : callers)
        caller.join(); // a caller the cancellation did not wake hangs here: a time-out
    QVERIFY(allReturned);
    for (const NetworkResult &result : results) {
        QVERIFY(result.cancelled);
        QVERIFY(!result.success);
        QCOMPARE(result.errorKind, int(NetworkErrorKind::Cancelled));
        QCOMPARE(result.error, QStringLiteral("Cancelled"));
    }
    // A caller can wake before the statistics have caught up, so the count is polled.
    QTRY_COMPARE_WITH_TIMEOUT(m_client->runtimeStats().cancelled, quint64(5), kWaitMs);
    QCOMPARE(m_server.requestCount("/hang"), 3);
    QTRY_COMPARE_WITH_TIMEOUT(m_server.inFlight("/hang"), 0, kWaitMs);

    // The client keeps working afterwards.
    m_server.setRoute("/after", HttpResponse::json("{}"));
    // Uses the same resource type as the cancelled requests, so it would stay queued if any of
    // their slots had not been given back.
    QVERIFY(runBlocking([&] {
                return client->get(url("/after"), ResourceType::Datasheet, quickPolicy(),
                                   RunStop::make());
            }).success);
    QCOMPARE(m_client->runtimeStats().active, 0);
}

void TestNetworkClient::blockingCallOnTheNetworkThreadFailsAtOnce()
{
    m_server.setRoute("/x", HttpResponse::json("{}"));
    const QUrl target = url("/x");

    // An object moved to the network thread is the way to run code there. The call blocks this
    // thread until the lambda is done, so its captures by reference stay valid and the result can
    // be read without a lock.
    QObject onNetwork;
    onNetwork.moveToThread(m_client->networkThread());
    NetworkResult onNetworkThread;
    NetworkClient *client = m_client.get();
    QTest::ignoreMessage(
        QtWarningMsg,
        QRegularExpression("^NetworkClient: blocking request refused on the network thread for"));
    QMetaObject::invokeMethod(
        &onNetwork,
        [&] {
            onNetworkThread = client->post(target, "a=1&b=2", ResourceType::CadData, quickPolicy(),
                                           RunStop::make());
        },
        Qt::BlockingQueuedConnection);
    // Moved back by the thread that owns it, so that it can be destroyed here at the end of the
    // test.
    QMetaObject::invokeMethod(
        &onNetwork, [&] { onNetwork.moveToThread(QCoreApplication::instance()->thread()); },
        Qt::BlockingQueuedConnection);
    QVERIFY(!onNetworkThread.success);
    QCOMPARE(onNetworkThread.errorKind, int(NetworkErrorKind::Other));
    QCOMPARE(onNetworkThread.error,
             QStringLiteral("Blocking request refused: made on the network thread, where it could "
                            "never finish"));
    QCOMPARE(onNetworkThread.url, target.toString());
    QCOMPARE(m_server.requestCount("/x"), 0);

    // The thread that created the client schedules nothing, so it may block like any other.
    const NetworkResult onClientThread =
        client->get(target, ResourceType::CadData, quickPolicy(), RunStop::make());
    // This thread ran no event loop during the call, so neither the scheduling nor the delivery of
    // a blocking result may depend on one.
    QVERIFY2(onClientThread.success, qPrintable(onClientThread.error));
    QCOMPARE(m_server.requestCount("/x"), 1);
}

void TestNetworkClient::clientMadeInAPoolTaskServesEveryThread()
{
    m_server.setRoute("/x", HttpResponse::json("{}"));
    // Made on a thread that runs no event loop, as a pool task would.
    std::unique_ptr<NetworkClient> client;
    // The creating thread has ended by the time the client is used. Events posted to the client
    // object itself would wait for an event loop that does not exist, so its work must not depend
    // on them.
    std::thread([&client] { client = std::make_unique<NetworkClient>(); }).join();
    QVERIFY(client->thread() != QThread::currentThread());

    const NetworkResult async =
        waitFor(client->getAsync(url("/x"), ResourceType::CadData, quickPolicy()));
    QVERIFY2(async.success, qPrintable(async.error));
    NetworkResult blocking;
    const QUrl target = url("/x");
    // The blocking call comes from yet another plain thread, which covers a caller that neither
    // made the client nor runs an event loop.
    std::thread([&] {
        blocking = client->get(target, ResourceType::CadData, quickPolicy(), RunStop::make());
    }).join();
    QVERIFY2(blocking.success, qPrintable(blocking.error));
    QCOMPARE(m_server.requestCount("/x"), 2);
    QCOMPARE(client->runtimeStats().started, quint64(2));
}

void TestNetworkClient::mainThreadRequestWaitsForItsCallerToConnect()
{
    // The network thread schedules on its own; a request made here must still not finish
    // before this thread, busy for a while, has connected to it.
    m_server.setRoute("/x", HttpResponse::json("{}"));
    AsyncNetworkRequest *request =
        m_client->getAsync(url("/x"), ResourceType::CadData, quickPolicy());
    // Sleeping does not run the event loop. The network thread has 300 ms in which it could start
    // the request, so a count of 0 shows that it waits for a turn of this thread's loop.
    QThread::msleep(300);
    QCOMPARE(m_server.requestCount("/x"), 0);
    const NetworkResult result = waitFor(request);
    QVERIFY2(result.success, qPrintable(result.error));
    QCOMPARE(m_server.requestCount("/x"), 1);
}

void TestNetworkClient::runtimeStatsText()
{
    // With no requests made there is only the total line, without any line for a type.
    QCOMPARE(m_client->runtimeStatsText(),
             QStringLiteral("NetworkRuntimeStats total{queued=0 active=0 started=0 completed=0 "
                            "ok=0 fail=0 cancelled=0 timeout=0 rateLimited=0 retries=0 "
                            "backpressure=0}"));

    // The first reply costs the one retry counted below. The second is held back for 60 ms, which
    // gives the latency a known lower limit.
    m_server.setRoute("/flaky", QList<HttpResponse>{HttpResponse::text(503),
                                                    HttpResponse::json("{}").delayed(60)});
    m_server.setRoute("/missing", HttpResponse::text(404));
    m_server.setRoute("/limited", HttpResponse::text(429));
    m_server.setRoute("/ok", HttpResponse::json("{}"));

    const NetworkResult flaky =
        waitFor(m_client->getAsync(url("/flaky"), ResourceType::CadData, quickPolicy(1)));
    QVERIFY(flaky.success);
    QVERIFY(flaky.latencyMs >= 60);
    // One retry is allowed, but a 404 does not use it; the 429 that follows has none. The total
    // therefore stays at the single retry of /flaky.
    QVERIFY(!waitFor(m_client->getAsync(url("/missing"), ResourceType::CadData, quickPolicy(1)))
                 .success);
    QVERIFY(!waitFor(m_client->getAsync(url("/limited", LoopbackHttpsServer::githubHost()),
                                        ResourceType::UpdateCheck, quickPolicy(0)))
                 .success);
    const NetworkResult ok =
        waitFor(m_client->getAsync(url("/ok"), ResourceType::Generic, quickPolicy()));
    QVERIFY2(ok.success, qPrintable(ok.error));

    const QStringList lines = m_client->runtimeStatsText().split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 4);
    // Started counts requests and not attempts: four here, although /flaky alone reached the
    // server twice.
    QCOMPARE(lines.at(0),
             QStringLiteral("NetworkRuntimeStats total{queued=0 active=0 started=4 completed=4 "
                            "ok=2 fail=2 cancelled=0 timeout=0 rateLimited=1 retries=1 "
                            "backpressure=0}"));

    // Type lines in ascending type order; Generic (9) carries the ComponentInfo name.
    const QStringList expected{
        "  [CadData] queued=0/1 active=0/1 backpressure=0 started=2 completed=2 ok=1 fail=1 "
        "cancelled=0 timeout=0 rateLimited=0 retries=1",
        "  [UpdateCheck] queued=0/1 active=0/1 backpressure=0 started=1 completed=1 ok=0 fail=1 "
        "cancelled=0 timeout=0 rateLimited=1 retries=0",
        "  [ComponentInfo] queued=0/1 active=0/1 backpressure=0 started=1 completed=1 ok=1 fail=0 "
        "cancelled=0 timeout=0 rateLimited=0 retries=0"};
    // The times differ from run to run, so the end of a type line is matched by pattern while its
    // beginning is compared exactly.
    const QRegularExpression timing("^ queueDelay\\(last/avg/max\\)=(\\d+)/(\\d+)/(\\d+)ms "
                                    "latency\\(last/avg/max\\)=(\\d+)/(\\d+)/(\\d+)ms$");
    // Taken after the text, with nothing running in between, so both show the same figures.
    const NetworkRuntimeStats stats = m_client->runtimeStats();
    QCOMPARE(stats.perType.size(), 3);
    for (int i = 0; i < 3; ++i) {
        const QString line = lines.at(i + 1);
        QVERIFY2(line.startsWith(expected.at(i)), qPrintable(line));
        const QRegularExpressionMatch match = timing.match(line.mid(expected.at(i).size()));
        QVERIFY2(match.hasMatch(), qPrintable(line));
        // The figures read back are the snapshot's.
        const ResourceTypeStats &t = stats.perType.at(i);
        const QList<qint64> figures{t.queueDelayLastMs, t.queueDelayAvgMs, t.queueDelayMaxMs,
                                    t.latencyLastMs,    t.latencyAvgMs,    t.latencyMaxMs};
        // The list follows the order of the groups in the pattern. Group 0 is the whole match, so
        // figure f is found in group f + 1.
        for (int f = 0; f < figures.size(); ++f)
            QCOMPARE(match.captured(f + 1).toLongLong(), figures.at(f));
    }
    QCOMPARE(stats.perType.at(2).resourceType, 9);
    // CadData also includes the 404, which was answered without a delay, so the maximum has to
    // come from /flaky.
    QCOMPARE(stats.perType.at(0).latencyMaxMs, flaky.latencyMs);
}

void TestNetworkClient::invokableByName()
{
    m_server.setRoute("/echo", HttpResponse::echoRequest());
    AsyncNetworkRequest *request = nullptr;
    // The call is resolved at run time by comparing type names as text, so the return and enum
    // types are written with their namespace. The retry policy is left out, which requires a form
    // of postAsync that can be invoked with three arguments.
    QVERIFY(QMetaObject::invokeMethod(m_client.get(), "postAsync",
                                      Q_RETURN_ARG(Corvane::AsyncNetworkRequest *, request),
                                      Q_ARG(QUrl, url("/echo")), Q_ARG(QByteArray, "k=v&x=y"),
                                      Q_ARG(Corvane::ResourceType, ResourceType::ProductSearch)));
    const NetworkResult result = waitFor(request);
    QVERIFY2(result.success, qPrintable(result.error));
    QCOMPARE(echoOf(result).value("method").toString(), QStringLiteral("POST"));
}

void TestNetworkClient::sharedInstanceCanBeReplaced()
{
    NetworkClient *shared = NetworkClient::instance();
    QVERIFY(shared);
    QCOMPARE(NetworkClient::instance(), shared);
    QCOMPARE(shared->networkThread()->objectName(), QStringLiteral("CorvaneNetworkThread"));
    QVERIFY(shared->networkThread()->isRunning());

    // Replaces what instance() returns but does not give up the shared client, as the same pointer
    // comes back below. The test's client still belongs to m_client.
    NetworkClient::setInstanceForTesting(m_client.get());
    QCOMPARE(NetworkClient::instance(), m_client.get());
    // Has to happen before cleanup() destroys m_client, or instance() would go on returning a
    // deleted object.
    NetworkClient::setInstanceForTesting(nullptr);
    QCOMPARE(NetworkClient::instance(), shared);

    // Ends the client that instance() created, so that it does not outlive the test; the shared
    // pointer must not be used after this.
    NetworkClient::destroyInstance();
}

CORVANE_TEST_GUILESS_MAIN(TestNetworkClient)
#include "tst_NetworkClient.moc"
