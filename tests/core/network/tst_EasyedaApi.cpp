/*
 * Checks which requests the API object and the datasheet object cancel when asked to, and when
 * they are destroyed. The requests have no network manager and are never started, so a spy on
 * their finished signal shows a cancellation at once, without an event loop. The tests own the
 * requests; the two objects only refer to them, so a request may be gone before the object is. A
 * network client is installed for the whole suite and taken out before it is deleted.
 */
#include "core/network/AsyncNetworkRequest.h"
#include "core/network/EasyedaApi.h"
#include "core/network/JLCDatasheet.h"
#include "core/network/NetworkClient.h"

#include "support/TestSupport.h"

#include <QSignalSpy>
#include <QtTest>

#include <memory>

using namespace Corvane;

namespace {

// A request that is never started: cancelling it delivers its cancelled result at once.
std::unique_ptr<AsyncNetworkRequest> idleRequest()
{
    return std::make_unique<AsyncNetworkRequest>(QUrl("https://easyeda.com/api/x"), nullptr,
                                                 ResourceType::CadData, RetryPolicy(),
                                                 QByteArray());
}

// True only for exactly one result, so a request cancelled twice with two deliveries would fail as
// well.
bool wasCancelled(QSignalSpy &spy)
{
    return spy.count() == 1 && spy.first().first().value<NetworkResult>().cancelled;
}

} // namespace

// The EasyEDA API object and the datasheet download object of the component service.
class TestEasyedaApi : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void cancelRequestIgnoresLetterCase();
    void cancelAllOnAnEmptyListCancelsNothing();
    void destructionCancelsWhatIsLeft();
    void datasheetObjectCancelsOnlyAnUnfinishedRequest_data();
    void datasheetObjectCancelsOnlyAnUnfinishedRequest();

private:
    std::unique_ptr<NetworkClient> m_client;
};

void TestEasyedaApi::initTestCase()
{
    m_client = std::make_unique<NetworkClient>();
    // Only a plain pointer is handed over; m_client stays the owner.
    NetworkClient::setInstanceForTesting(m_client.get());
}

void TestEasyedaApi::cleanupTestCase()
{
    // The shared pointer is cleared first, so that it never points to a deleted client.
    NetworkClient::setInstanceForTesting(nullptr);
    m_client.reset();
}

void TestEasyedaApi::cancelRequestIgnoresLetterCase()
{
    EasyedaApi api;
    auto other = idleRequest();
    auto upper = idleRequest();
    auto lower = idleRequest();
    QSignalSpy otherSpy(other.get(), &AsyncNetworkRequest::finished);
    QSignalSpy upperSpy(upper.get(), &AsyncNetworkRequest::finished);
    QSignalSpy lowerSpy(lower.get(), &AsyncNetworkRequest::finished);
    api.addPendingRequest(QStringLiteral("C1234"), other.get());
    api.addPendingRequest(QStringLiteral("C2040"), upper.get());
    // The same part in another letter case is a separate entry, which is why the count is 3 and
    // not 2.
    api.addPendingRequest(QStringLiteral("c2040"), lower.get());
    QVERIFY(api.isBusy());
    QCOMPARE(api.pendingRequestCount(), 3);

    api.cancelRequest(QStringLiteral("C2040"));
    QVERIFY(wasCancelled(upperSpy));
    QVERIFY(wasCancelled(lowerSpy));
    QCOMPARE(otherSpy.count(), 0);
    QCOMPARE(api.pendingRequestCount(), 1);
    // Being busy depends on the current id, the one added last, and not on the list: C1234 is
    // still pending here.
    QVERIFY(!api.isBusy()); // the current id was "c2040"

    // An id that matches nothing leaves the list and the remaining request alone.
    api.cancelRequest(QStringLiteral("C9999"));
    QCOMPARE(otherSpy.count(), 0);
    QCOMPARE(api.pendingRequestCount(), 1);
}

void TestEasyedaApi::cancelAllOnAnEmptyListCancelsNothing()
{
    EasyedaApi api;
    api.cancelAllRequests();
    QVERIFY(!api.isBusy());
    QCOMPARE(api.pendingRequestCount(), 0);

    auto request = idleRequest();
    api.addPendingRequest(QStringLiteral("C2040"), request.get());
    request.reset(); // gone before the cancellation: skipped, not touched
    api.cancelAllRequests();
    QCOMPARE(api.pendingRequestCount(), 0);
    QVERIFY(!api.isBusy());
}

void TestEasyedaApi::destructionCancelsWhatIsLeft()
{
    auto request = idleRequest();
    QSignalSpy spy(request.get(), &AsyncNetworkRequest::finished);
    {
        // The inner block destroys the API object while the request lives on, so the spy can still
        // record what the destruction does.
        EasyedaApi api;
        api.addPendingRequest(QStringLiteral("C2040"), request.get());
    }
    QVERIFY(wasCancelled(spy));
}

void TestEasyedaApi::datasheetObjectCancelsOnlyAnUnfinishedRequest_data()
{
    QTest::addColumn<bool>("deliveredFirst");
    QTest::addRow("request still running") << false;
    QTest::addRow("request already delivered") << true;
}

void TestEasyedaApi::datasheetObjectCancelsOnlyAnUnfinishedRequest()
{
    QFETCH(bool, deliveredFirst);
    auto request = idleRequest();
    QSignalSpy spy(request.get(), &AsyncNetworkRequest::finished);
    if (deliveredFirst) {
        NetworkResult done;
        done.success = true;
        request->completeWithResultDelayed(done);
        QVERIFY(spy.wait(30000));
    }
    {
        JLCDatasheet datasheet;
        datasheet.setRequest(request.get());
        // Setting a request makes the object busy even if that request has already delivered its
        // result.
        QVERIFY(datasheet.isBusy());
    }
    // One result in both rows: the running request gets its cancelled result when the object goes,
    // and the finished one keeps its success with nothing added.
    QCOMPARE(spy.count(), 1);
    const NetworkResult result = spy.first().first().value<NetworkResult>();
    QCOMPARE(result.success, deliveredFirst);
    QCOMPARE(result.cancelled, !deliveredFirst);

    // A request deleted before the object is not touched.
    auto gone = idleRequest();
    JLCDatasheet datasheet;
    datasheet.setRequest(gone.get());
    // The object outlives the request and is destroyed at the end of the function; that
    // destruction is the step under test, so no check follows.
    gone.reset();
}

CORVANE_TEST_GUILESS_MAIN(TestEasyedaApi)
#include "tst_EasyedaApi.moc"
