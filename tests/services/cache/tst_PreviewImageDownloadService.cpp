/*
 * Runs the preview image download against a scripted fake network and a sandboxed cache, and
 * checks which answers are returned, stored or refused. Images are kept by slot number as
 * preview_<slot>.jpg in the component's folder, and the tests use slots 0 to 2 as valid ones.
 * init() prepares the cache and clears the fake, a test then scripts an answer, and the download()
 * helper passes both to the service. The number of recorded calls tells a cache hit from a real
 * request.
 */
#include "core/logging/LogTypes.h"
#include "services/cache/ComponentCacheService.h"
#include "services/cache/DownloadDiagnostics.h"
#include "services/cache/PreviewImageDownloadService.h"
#include "support/CacheTestSupport.h"
#include "support/FakeNetworkClient.h"
#include "support/TestSupport.h"

#include <QFileInfo>
#include <QTest>

using namespace Corvane;
using namespace Corvane::Test;

namespace {

// Ends in .jpg although the tests answer with PNG bytes: the content decides whether an image is
// accepted, not the suffix.
const QString kUrl = QStringLiteral("https://alimg.szlcsc.com/upload/public/C2040_front.jpg");

} // namespace

class TestPreviewImageDownloadService : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cacheHitMakesNoRequest();
    void downloadIsCheckedAndStored();
    void errorPageIsRefused();
    void brokenCachedImageIsFetchedAgain();
    void refusesBadSlotsAndCancellation_data();
    void refusesBadSlotsAndCancellation();
    void requestPolicy_data();
    void requestPolicy();

private:
    // A new service for each call, so a repeated download can be answered only from m_cache. The
    // weak network flag is fixed at false and the generation at 0.
    QByteArray download(int index, DownloadDiagnostics *diagnostics = nullptr,
                        const QAtomicInt *cancel = nullptr, const QString &url = kUrl)
    {
        return PreviewImageDownloadService(*m_cache, &m_network)
            .download("C2040", url, index, diagnostics, cancel, false, 0, RunStop::make());
    }

    QString m_root;
    std::unique_ptr<ComponentCacheService> m_cache;
    // Shared by the tests of this object, so init() has to empty its script and its recorded
    // calls.
    FakeNetworkClient m_network;
};

void TestPreviewImageDownloadService::init()
{
    m_root = makeSandbox("preview-download") + "/cache";
    m_cache = makeCacheService(m_root);
    m_network.script({});
    m_network.clearCalls();
}

void TestPreviewImageDownloadService::cacheHitMakesNoRequest()
{
    m_cache->savePreviewImage("C2040", pngBytes(), 1, 0);
    DownloadDiagnostics diagnostics;
    QCOMPARE(download(1, &diagnostics), pngBytes());
    QVERIFY(m_network.calls().isEmpty());
    // A hit reports 200 without any server having answered.
    QCOMPARE(diagnostics.statusCode, 200);
    // A set cancellation flag does not stop a cache hit either.
    QAtomicInt cancel(1);
    QCOMPARE(download(1, nullptr, &cancel), pngBytes());
    QVERIFY(m_network.calls().isEmpty());
}

void TestPreviewImageDownloadService::downloadIsCheckedAndStored()
{
    m_network.script({FakeNetworkClient::answer(pngBytes())});
    QCOMPARE(download(2), pngBytes());
    QCOMPARE(m_network.calls().size(), 1);
    QCOMPARE(m_network.calls().first().type, ResourceType::PreviewImage);
    // PNG bytes are stored unchanged under the fixed .jpg name, so the suffix on disk says nothing
    // about the image type.
    QCOMPARE(readBytes(m_root + "/C2040/preview_2.jpg"), pngBytes());
    QCOMPARE(download(2), pngBytes());
    // The count stays at 1, so the second download came from the cache.
    QCOMPARE(m_network.calls().size(), 1);
}

void TestPreviewImageDownloadService::errorPageIsRefused()
{
    // A web page sent with a successful answer. Datasheets may accept HTML, but an image slot has
    // no second format to fall back on.
    m_network.script({FakeNetworkClient::answer(htmlBytes())});
    DownloadDiagnostics diagnostics;
    LogCollector log;
    QVERIFY(download(0, &diagnostics).isEmpty());
    QCOMPARE(diagnostics.error, QStringLiteral("Invalid preview image data"));
    QVERIFY(log.contains("Preview image download failed for C2040: Invalid preview image data"));
    // The check comes before storing, so a refused answer does not even create the component's
    // folder.
    QVERIFY(!QFileInfo::exists(m_root + "/C2040"));
}

void TestPreviewImageDownloadService::brokenCachedImageIsFetchedAgain()
{
    // Makes the folder the cache's own before a broken file is planted in it.
    m_cache->saveCadData("C2040", cadResultBytes(), 0);
    QVERIFY(writeBytes(m_root + "/C2040/preview_0.jpg", "not an image"));
    m_network.script({FakeNetworkClient::answer(pngBytes())});
    QCOMPARE(download(0), pngBytes());
    // The bad file is kept in the trash, and the new image takes over its name in the same slot.
    QVERIFY(isInTrash(m_root + "/C2040/preview_0.jpg", "not an image"));
    QCOMPARE(readBytes(m_root + "/C2040/preview_0.jpg"), pngBytes());
}

void TestPreviewImageDownloadService::refusesBadSlotsAndCancellation_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("cancelled");
    // Slots 3 and -1 lie just outside the valid range on either side; both are refused before a
    // request is made.
    QTest::addRow("slot 3") << 3 << kUrl << false;
    QTest::addRow("slot -1") << -1 << kUrl << false;
    QTest::addRow("no address") << 0 << QString() << false;
    QTest::addRow("cancelled before start") << 0 << kUrl << true;
}

void TestPreviewImageDownloadService::refusesBadSlotsAndCancellation()
{
    QFETCH(int, index);
    QFETCH(QString, url);
    QFETCH(bool, cancelled);
    // A valid image is ready in each row, so an empty result can only come from the refusal
    // itself.
    m_network.script({FakeNetworkClient::answer(pngBytes())});
    QAtomicInt cancel(cancelled ? 1 : 0);
    LogCollector log;
    QVERIFY(download(index, nullptr, &cancel, url).isEmpty());
    QVERIFY(m_network.calls().isEmpty());
    // The cancellation message must appear in the cancelled row and be absent in the others, where
    // the slot or the address is the reason.
    QCOMPARE(log.contains("Preview image download cancelled for C2040 before start"), cancelled);
    QVERIFY(!QFileInfo::exists(m_root + "/C2040"));
}

void TestPreviewImageDownloadService::requestPolicy_data()
{
    QTest::addColumn<bool>("weak");
    QTest::addColumn<int>("timeout");
    QTest::addColumn<int>("retries");
    // Timeout in milliseconds and number of retries. A weak network doubles 40000 to 80000 and
    // allows one retry more.
    QTest::addRow("normal") << false << 40000 << 2;
    QTest::addRow("weak network") << true << 80000 << 3;
}

void TestPreviewImageDownloadService::requestPolicy()
{
    QFETCH(bool, weak);
    QFETCH(int, timeout);
    QFETCH(int, retries);
    // The outcome does not matter here: the policy is recorded with the request, so a failed
    // answer serves as well as a good one.
    m_network.script({FakeNetworkClient::failure("HTTP 500", 500)});
    PreviewImageDownloadService(*m_cache, &m_network)
        .download("C2040", kUrl, 0, nullptr, nullptr, weak, 0, RunStop::make());
    const RetryPolicy policy = m_network.calls().first().policy;
    QCOMPARE(policy.timeoutMs, timeout);
    QCOMPARE(policy.maxRetries, retries);
    QCOMPARE(policy.delaysMs.first(), 2000);
    QCOMPARE(policy.jitter, 0.3);
}

CORVANE_TEST_GUILESS_MAIN(TestPreviewImageDownloadService)
#include "tst_PreviewImageDownloadService.moc"
