/*
 * Runs single requests against a loopback HTTPS server and checks what they deliver: one final
 * result, with the right error kind, attempt number and thread. The suite first makes the test
 * certificate authority trusted, starts the server and lets the loopback addresses count as
 * service hosts; the server is reset before each test. A typical test sets a route, makes a
 * request with short retry delays, attaches spies and only then starts it. Waiting on a spy runs
 * the event loop that timers, retries and replies need.
 */
#include "core/network/AsyncNetworkRequest.h"
#include "core/network/NetworkErrorKind.h"
#include "core/network/UrlPolicy.h"

#include "support/LoopbackHttpsServer.h"
#include "support/TestSupport.h"

#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTcpServer>
#include <QThread>
#include <QtTest>

#include <memory>

using namespace Corvane;
using namespace Corvane::Test;

namespace {

// How long a test waits for an event before it gives up: only a failing test waits this long,
// and a loaded two-core machine under a sanitizer needs seconds for a handshake or two.
constexpr int kWaitMs = 60000;

// Short retry delays; an attempt's time-out that a test of something else never reaches on a
// loaded machine.
RetryPolicy quickPolicy(int retries, int timeoutMs = 30000)
{
    // With jitter 0.5 a delay may move by half either way, so the first retry, nominally after 20
    // ms, comes after 10 to 30 ms.
    RetryPolicy policy;
    policy.maxRetries = retries;
    policy.timeoutMs = timeoutMs;
    policy.jitter = 0.5;
    policy.delaysMs = {20, 40, 80};
    return policy;
}

// Gives a default result when nothing was delivered, since first() must not be called on an empty
// spy.
NetworkResult firstResult(QSignalSpy &spy)
{
    return spy.isEmpty() ? NetworkResult() : spy.first().first().value<NetworkResult>();
}

} // namespace

// The request on its own, here living on the test's thread, so that its signals can be spied on.
class TestAsyncNetworkRequest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls these three by name: the first once before all tests, the second once after
    // them, and init() before each test function and each data row.
    void initTestCase();
    void cleanupTestCase();
    void init();

    void failedRequestIsCompleteAtOnceAndDeliversLater();
    void firstDelayedResultWins();
    void missingManagerFailsTheRequest();
    void cancelDeliversOnce_data();
    void cancelDeliversOnce();
    void cancelFromAnotherThreadRunsOnTheRequestThread();
    void destroyingARunningRequestReportsCancelled();
    void timedOutAttemptIsRetried();
    void zeroTimeoutStartsNoTimer();
    void progressDoesNotExtendTheAttempt();
    void refusedConnectionIsRetriedThenReported();
    void certificateMismatchIsNeverRetried();
    void policyWithoutDelaysStillBacksOff();

private:
    std::unique_ptr<AsyncNetworkRequest> makeRequest(const QUrl &url, const RetryPolicy &policy,
                                                     ResourceType type = ResourceType::CadData);

    LoopbackHttpsServer m_server;
    QNetworkAccessManager *m_manager = nullptr;
};

void TestAsyncNetworkRequest::initTestCase()
{
    // Both helpers fill this text on failure, and QVERIFY2 prints it, so a broken set-up says
    // which step failed and why.
    QString error;
    QVERIFY2(LoopbackHttpsServer::trustTestCa(&error), qPrintable(error));
    QVERIFY2(m_server.start(&error), qPrintable(error));
    // This setting is shared by the whole process, not tied to one request, so cleanupTestCase()
    // has to undo it.
    UrlPolicy::setServiceHostsForTesting(LoopbackHttpsServer::loopbackHosts());
    m_manager = new QNetworkAccessManager(this);
}

void TestAsyncNetworkRequest::cleanupTestCase()
{
    UrlPolicy::resetServiceHosts();
}

void TestAsyncNetworkRequest::init()
{
    m_server.reset();
}

// The caller owns the request. Letting the pointer go while the request still runs cancels it and
// emits a result, so a test that captures locals in a slot must keep them alive longer than the
// request.
std::unique_ptr<AsyncNetworkRequest>
TestAsyncNetworkRequest::makeRequest(const QUrl &url, const RetryPolicy &policy, ResourceType type)
{
    return std::make_unique<AsyncNetworkRequest>(url, m_manager, type, policy, QByteArray());
}

void TestAsyncNetworkRequest::failedRequestIsCompleteAtOnceAndDeliversLater()
{
    NetworkResult refused;
    // Both text fields get the same message, as they do in the results that a request builds for
    // itself.
    refused.error = refused.errorMessage = QStringLiteral("URL host 'x' is not allowed");
    refused.errorKind = int(NetworkErrorKind::Other);
    refused.resourceType = int(ResourceType::Datasheet);
    refused.resourceTypeName = QStringLiteral("Datasheet");

    // makeFailedRequest() returns a plain pointer; the unique_ptr takes ownership at once, so a
    // failing check below does not leak the request.
    std::unique_ptr<AsyncNetworkRequest> request(AsyncNetworkRequest::makeFailedRequest(refused));
    QVERIFY(request->isCompleted());
    QSignalSpy finished(request.get(), &AsyncNetworkRequest::finished);
    QCOMPARE(finished.count(), 0); // a connection made right after the call misses nothing
    QVERIFY(finished.wait(kWaitMs));
    // The result is already out, so this must add nothing. Processing events afterwards gives a
    // wrongly queued second signal the chance to show up in the count.
    request->cancel();
    QCoreApplication::processEvents();
    QCOMPARE(finished.count(), 1);
    const NetworkResult result = firstResult(finished);
    QCOMPARE(result.error, refused.error);
    QCOMPARE(result.errorKind, int(NetworkErrorKind::Other));
    QCOMPARE(result.resourceType, int(ResourceType::Datasheet));
    QVERIFY(!result.cancelled);
}

void TestAsyncNetworkRequest::firstDelayedResultWins()
{
    // The request is never started, so the empty URL does not matter: results handed in with a
    // delay are delivered without any network traffic.
    auto request = makeRequest(QUrl(), quickPolicy(0));
    QSignalSpy finished(request.get(), &AsyncNetworkRequest::finished);
    NetworkResult early;
    early.success = true;
    early.data = "early";
    NetworkResult late;
    late.data = "late";
    // The later one is made first, far enough ahead that no pause between the two calls on a
    // loaded machine lets it fall due first.
    request->completeWithResultDelayed(late, 1000);
    request->completeWithResultDelayed(early, 0);
    // Falls due after the later result's timer, so once it has run that one has fired too.
    bool laterTimerDue = false;
    // A coarse timer may be off by about 5 percent, 60 ms here; a precise one keeps the 200 ms
    // margin over the later result.
    QTimer::singleShot(1200, Qt::PreciseTimer, this, [&laterTimerDue] { laterTimerDue = true; });
    QVERIFY(finished.wait(kWaitMs));
    QTRY_VERIFY_WITH_TIMEOUT(laterTimerDue, kWaitMs);
    QCOMPARE(finished.count(), 1);
    QCOMPARE(firstResult(finished).data, QByteArray("early"));
    QVERIFY(request->isCompleted());
}

void TestAsyncNetworkRequest::missingManagerFailsTheRequest()
{
    AsyncNetworkRequest request(m_server.url("/x"), nullptr, ResourceType::CadData, quickPolicy(3),
                                QByteArray());
    QSignalSpy finished(&request, &AsyncNetworkRequest::finished);
    request.start();
    // There is no wait in between: without a manager start() delivers its failure before it
    // returns. The three retries the policy allows are not used either, as the count of one shows.
    QCOMPARE(finished.count(), 1);
    const NetworkResult result = firstResult(finished);
    QVERIFY(!result.success);
    QCOMPARE(result.error, QStringLiteral("Network manager is null"));
    QCOMPARE(result.errorMessage, result.error);
    QCOMPARE(result.errorKind, int(NetworkErrorKind::Other));
    // The result still names the URL and the resource type, so a caller can tell which request
    // failed even though nothing was sent.
    QCOMPARE(result.url, m_server.url("/x").toString());
    QCOMPARE(result.resourceTypeName, QStringLiteral("CadData"));
}

void TestAsyncNetworkRequest::cancelDeliversOnce_data()
{
    QTest::addColumn<bool>("completeFirst");
    QTest::addRow("cancel twice") << false;
    QTest::addRow("cancel after success") << true;
}

void TestAsyncNetworkRequest::cancelDeliversOnce()
{
    QFETCH(bool, completeFirst);
    // Answered only when released, which it never is: the request is still running when it is
    // cancelled, however slow the machine.
    m_server.setRoute("/slow", HttpResponse::json("{}").heldUntilReleased());
    auto request = makeRequest(m_server.url("/slow"), quickPolicy(0));
    QSignalSpy finished(request.get(), &AsyncNetworkRequest::finished);
    // The two rows reach the second cancel() from different states. In one the request has
    // delivered a success without ever being started; in the other the server holds it and the
    // first cancel() has just ended it.
    if (completeFirst) {
        NetworkResult done;
        done.success = true;
        request->completeWithResultDelayed(done);
        QVERIFY(finished.wait(kWaitMs));
    } else {
        request->start();
        // Waits until the request has really reached the server, so that cancel() meets a running
        // transfer and not one still connecting.
        QTRY_COMPARE_WITH_TIMEOUT(m_server.inFlight("/slow"), 1, kWaitMs);
        request->cancel();
    }
    request->cancel();
    QCoreApplication::processEvents();
    QCOMPARE(finished.count(), 1);
    const NetworkResult result = firstResult(finished);
    // The first outcome stands: a late cancel() does not turn a success into a cancelled result.
    QCOMPARE(result.success, completeFirst);
    QCOMPARE(result.cancelled, !completeFirst);
    if (!completeFirst) {
        QVERIFY(result.aborted);
        QCOMPARE(result.error, QStringLiteral("Cancelled"));
        QCOMPARE(result.errorKind, int(NetworkErrorKind::Cancelled));
        // The server sees the connection go.
        QTRY_COMPARE_WITH_TIMEOUT(m_server.inFlight("/slow"), 0, kWaitMs);
    }
}

void TestAsyncNetworkRequest::cancelFromAnotherThreadRunsOnTheRequestThread()
{
    QThread thread;
    thread.start();
    // Made without a parent, because moveToThread() refuses an object that has one. It has no
    // manager and is never started, as only the thread of delivery matters here.
    auto *request = new AsyncNetworkRequest(m_server.url("/never"), nullptr, ResourceType::CadData,
                                            quickPolicy(0), QByteArray());
    request->moveToThread(&thread);

    // The slot writes these locals on the request's thread while the test reads them on its own,
    // so both sides take the lock.
    QMutex mutex;
    QThread *deliveredOn = nullptr;
    NetworkResult delivered;
    int deliveries = 0;
    // A direct connection runs the slot on whichever thread emits the signal, so currentThread()
    // inside it shows where the result was delivered. A queued one would run on the request's
    // thread in any case and prove nothing.
    connect(
        request, &AsyncNetworkRequest::finished, request,
        [&](const NetworkResult &result) {
            QMutexLocker locker(&mutex);
            deliveredOn = QThread::currentThread();
            delivered = result;
            ++deliveries;
        },
        Qt::DirectConnection);

    request->cancel(); // from the test's thread
    // cancel() hands the work to the request's thread, so the test has to wait for completion
    // instead of checking straight away.
    QTRY_VERIFY_WITH_TIMEOUT(request->isCompleted(), kWaitMs);
    {
        QMutexLocker locker(&mutex);
        QCOMPARE(deliveries, 1);
        QCOMPARE(deliveredOn, &thread);
        QVERIFY(delivered.cancelled);
        QCOMPARE(delivered.error, QStringLiteral("Cancelled"));
    }
    // The request belongs to the other thread, so the call is queued there instead of being run
    // here. wait() then holds the test until that thread has ended, since a QThread must not be
    // destroyed while it runs.
    QMetaObject::invokeMethod(request, &QObject::deleteLater);
    thread.quit();
    thread.wait();
}

void TestAsyncNetworkRequest::destroyingARunningRequestReportsCancelled()
{
    m_server.setRoute("/hang", HttpResponse::hangForever());
    auto request = makeRequest(m_server.url("/hang"), quickPolicy(0));
    NetworkResult last;
    int deliveries = 0;
    // Sender and receiver share the test's thread, so this slot runs directly inside the emit,
    // even when that happens during destruction.
    connect(request.get(), &AsyncNetworkRequest::finished, this, [&](const NetworkResult &result) {
        last = result;
        ++deliveries;
    });
    request->start();
    QTRY_COMPARE_WITH_TIMEOUT(m_server.inFlight("/hang"), 1, kWaitMs);
    // No event loop runs between this line and the count below, so the one delivery must come from
    // the destruction itself.
    request.reset();
    QCOMPARE(deliveries, 1);
    QVERIFY(last.cancelled);
    QCOMPARE(last.errorKind, int(NetworkErrorKind::Cancelled));
    QTRY_COMPARE_WITH_TIMEOUT(m_server.inFlight("/hang"), 0, kWaitMs);
}

void TestAsyncNetworkRequest::timedOutAttemptIsRetried()
{
    // The list is used up in order: the first request gets no answer, the second gets the JSON.
    m_server.setRoute("/late",
                      QList<HttpResponse>{HttpResponse::hangForever(), HttpResponse::json("{}")});
    // Long enough for each attempt's handshake on a loaded machine: both must reach the server.
    auto request = makeRequest(m_server.url("/late"), quickPolicy(1, 3000));
    QStringList events;
    connect(request.get(), &AsyncNetworkRequest::timeout, this, [&] { events << "timeout"; });
    // Both signals write to one list, which lets the test check their order as well as their
    // number.
    connect(request.get(), &AsyncNetworkRequest::retrying, this, [&](int retry, int delay) {
        events << QStringLiteral("retry %1 %2").arg(retry).arg(delay);
    });
    QSignalSpy finished(request.get(), &AsyncNetworkRequest::finished);
    request->start();
    QVERIFY(finished.wait(kWaitMs));

    QCOMPARE(events.size(), 2);
    QCOMPARE(events.at(0), QStringLiteral("timeout"));
    // An entry such as "retry 1 24" splits into three parts: the word, the number of the retry and
    // the delay in milliseconds.
    const QStringList retry = events.at(1).split(' ');
    QCOMPARE(retry.value(1), QStringLiteral("1"));
    // The first delay is 20 ms and the jitter 0.5, so 20 - 10 to 20 + 10 ms is allowed.
    QVERIFY2(retry.value(2).toInt() >= 10 && retry.value(2).toInt() <= 30,
             qPrintable(events.at(1)));
    const NetworkResult result = firstResult(finished);
    QVERIFY2(result.success, qPrintable(result.error));
    QCOMPARE(result.retryCount, 1);
    // attempt counts from zero: 1 is the second try, the one that was answered.
    QCOMPARE(result.attempt, 1);
    QCOMPARE(m_server.requestCount("/late"), 2);
}

void TestAsyncNetworkRequest::zeroTimeoutStartsNoTimer()
{
    // The answer comes 300 ms late, so a time-out of 0 taken literally would end the request
    // before it. Zero means no time limit.
    m_server.setRoute("/slow", HttpResponse::json("{\"late\":true}").delayed(300));
    auto request = makeRequest(m_server.url("/slow"), quickPolicy(0, 0));
    QSignalSpy timeouts(request.get(), &AsyncNetworkRequest::timeout);
    QSignalSpy finished(request.get(), &AsyncNetworkRequest::finished);
    request->start();
    QVERIFY(finished.wait(kWaitMs));
    QCOMPARE(timeouts.count(), 0);
    QVERIFY(firstResult(finished).success);
}

void TestAsyncNetworkRequest::progressDoesNotExtendTheAttempt()
{
    HttpResponse drip = HttpResponse::json(QByteArray(4000, 'x'));
    drip.dripChunkBytes = 200;
    drip.dripIntervalMs = 400; // 20 pieces over 8 s
    m_server.setRoute("/drip", drip);
    // Long enough for the handshake and the first pieces on a loaded machine, far shorter than
    // the whole answer.
    auto request = makeRequest(m_server.url("/drip"), quickPolicy(0, 2500));
    QSignalSpy progress(request.get(), &AsyncNetworkRequest::downloadProgress);
    QSignalSpy finished(request.get(), &AsyncNetworkRequest::finished);
    request->start();
    QVERIFY(finished.wait(kWaitMs));
    // Without any progress this would be an ordinary time-out and would say nothing about whether
    // progress extends the limit.
    QVERIFY(progress.count() > 0);
    const NetworkResult result = firstResult(finished);
    QCOMPARE(result.error, QStringLiteral("Timeout"));
    QCOMPARE(result.errorKind, int(NetworkErrorKind::Timeout));
}

void TestAsyncNetworkRequest::refusedConnectionIsRetriedThenReported()
{
    quint16 closedPort = 0;
    {
        // Listening on no particular port makes the system pick a free one. The probe closes at
        // the end of this block, which leaves a port number that nothing listens on.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        closedPort = probe.serverPort();
    }
    const QUrl url(QStringLiteral("https://127.0.0.1:%1/x").arg(closedPort));
    auto request = makeRequest(url, quickPolicy(2));
    QSignalSpy retrying(request.get(), &AsyncNetworkRequest::retrying);
    QSignalSpy finished(request.get(), &AsyncNetworkRequest::finished);
    request->start();
    QVERIFY(finished.wait(kWaitMs));
    QCOMPARE(retrying.count(), 2);
    const NetworkResult result = firstResult(finished);
    QVERIFY(!result.success);
    QCOMPARE(result.errorKind, int(NetworkErrorKind::ConnectionRefused));
    // Counted from zero, so 2 is the third and last attempt: the first one plus the two retries.
    QCOMPARE(result.attempt, 2);
    // A failed result keeps retryCount at 0 even after two retries; here only attempt tells how
    // far the request got. No HTTP answer came, so the status code is 0 as well.
    QCOMPARE(result.retryCount, 0);
    QCOMPARE(result.statusCode, 0);
}

void TestAsyncNetworkRequest::certificateMismatchIsNeverRetried()
{
    // The server certificate does not name 127.0.0.5: peer verification must refuse it.
    ServiceHosts hosts = LoopbackHttpsServer::loopbackHosts();
    hosts.easyedaDomain = QStringLiteral("127.0.0.5");
    UrlPolicy::setServiceHostsForTesting(hosts);
    m_server.setRoute("/x", HttpResponse::json("{}"));
    auto request = makeRequest(m_server.url("/x", QStringLiteral("127.0.0.5")), quickPolicy(2));
    QSignalSpy retrying(request.get(), &AsyncNetworkRequest::retrying);
    QSignalSpy finished(request.get(), &AsyncNetworkRequest::finished);
    request->start();
    // The outcome is kept rather than checked here: a failing QVERIFY returns from the function at
    // once and would leave the changed hosts in place for the tests that follow.
    const bool delivered = finished.wait(kWaitMs);
    UrlPolicy::setServiceHostsForTesting(LoopbackHttpsServer::loopbackHosts());
    QVERIFY(delivered);
    const NetworkResult result = firstResult(finished);
    QVERIFY(!result.success);
    QCOMPARE(result.errorKind, int(NetworkErrorKind::SslHandshakeFailed));
    // The policy allows two retries, so none at all shows that the error kind ruled them out.
    QCOMPARE(retrying.count(), 0);
    // The handshake fails before any HTTP request is sent, so the route is never asked for.
    QCOMPARE(m_server.requestCount("/x"), 0);
}

void TestAsyncNetworkRequest::policyWithoutDelaysStillBacksOff()
{
    m_server.setRoute("/busy", HttpResponse::text(503));
    RetryPolicy policy = quickPolicy(1);
    // With an empty list the request has to find a delay of its own. The accepted 800 to 1200 ms
    // is a base of 1000 ms with the jitter of 0.2 either way.
    policy.delaysMs.clear();
    policy.jitter = 0.2;
    auto request = makeRequest(m_server.url("/busy"), policy);
    QSignalSpy retrying(request.get(), &AsyncNetworkRequest::retrying);
    request->start();
    QVERIFY(retrying.wait(kWaitMs));
    // The signal carries the number of the retry first and the delay second.
    const int delay = retrying.first().at(1).toInt();
    QVERIFY2(delay >= 800 && delay <= 1200, qPrintable(QString::number(delay)));
    request->cancel(); // no need to sit out the back-off
}

CORVANE_TEST_GUILESS_MAIN(TestAsyncNetworkRequest)
#include "tst_AsyncNetworkRequest.moc"
