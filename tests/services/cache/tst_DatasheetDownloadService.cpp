/*
 * Runs the datasheet download against a scripted fake network and a cache in a sandbox folder,
 * then checks the returned bytes, the format, the diagnostics, the log and the files left on disk.
 * A test scripts the fake's answer, calls the download() helper and compares; init() puts the
 * shared cache and fake back to a known state first. The helper asks for "c2040" while files are
 * expected under C2040, so the mapping from id to folder is covered along the way. The last test
 * leaves the fake aside and sends a real client to a loopback HTTPS server through the cache
 * service.
 */
#include "core/logging/LogTypes.h"
#include "core/network/NetworkClient.h"
#include "core/network/UrlPolicy.h"
#include "services/cache/ComponentCacheService.h"
#include "services/cache/DatasheetDownloadService.h"
#include "services/cache/DownloadDiagnostics.h"
#include "support/CacheTestSupport.h"
#include "support/FakeNetworkClient.h"
#include "support/LoopbackHttpsServer.h"
#include "support/TestSupport.h"

#include <QFileInfo>
#include <QTest>
#include <QtConcurrent>

using namespace Corvane;
using namespace Corvane::Test;

namespace {

// The .pdf suffix makes PDF the expected format, and the host is one the address check lets
// through over https.
const QString kUrl = QStringLiteral("https://atta.szlcsc.com/upload/public/pdf/C2040.pdf");

} // namespace

// Qt Test runs a slot once for each row of its _data() partner and calls init() before each of
// those runs, so rows do not see each other's requests.
class TestDatasheetDownloadService : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cacheHitMakesNoRequest_data();
    void cacheHitMakesNoRequest();
    void cancelledBeforeStart();
    void htmlAnswerForExpectedPdf_data();
    void htmlAnswerForExpectedPdf();
    void brokenCachedFileIsFetchedAgain();
    void failuresAreReportedAndNotStored_data();
    void failuresAreReportedAndNotStored();
    void staleGenerationReturnsButDoesNotStore();
    void addressIsNormalisedAndAllowListed_data();
    void addressIsNormalisedAndAllowListed();
    void requestPolicy_data();
    void requestPolicy();
    void downloadsFromServerThroughTheCache();

private:
    // Builds a new service for each call, so a second call can only find what m_cache or m_network
    // kept. The id is in lower case on purpose: log lines repeat it as given, while the folder on
    // disk is C2040. Generation 0 stores the result whatever the cache's current generation is.
    QByteArray download(const QString &url, QString *format, DownloadDiagnostics *diagnostics,
                        const QAtomicInt *cancel = nullptr, quint64 generation = 0)
    {
        return DatasheetDownloadService(*m_cache, &m_network)
            .download("c2040", url, format, diagnostics, cancel, false, generation,
                      RunStop::make());
    }

    QString m_root;
    std::unique_ptr<ComponentCacheService> m_cache;
    // Lives as long as the fixture object, so its script, hook and recorded calls would carry over
    // from test to test if init() did not clear them.
    FakeNetworkClient m_network;
};

void TestDatasheetDownloadService::init()
{
    m_root = makeSandbox("datasheet-download") + "/cache";
    m_cache = makeCacheService(m_root);
    m_network.script({});
    // failuresAreReportedAndNotStored() installs a hook holding a reference to a local flag. Left
    // in place, it would write to a dead variable on the next test's request.
    m_network.onRequest({});
    m_network.clearCalls();
}

void TestDatasheetDownloadService::cacheHitMakesNoRequest_data()
{
    QTest::addColumn<QString>("cached"); // file name
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("format");
    QTest::addRow("pdf for pdf address") << "datasheet.pdf" << pdfBytes() << kUrl << "pdf";
    QTest::addRow("html for html address")
        << "datasheet.html" << htmlBytes() << "https://x.example.com/C2040.HTML"
        << "html";
    // This row and the next hold only the format the address does not suggest. The file that
    // exists is used, and the reported format is that of the file, not of the address.
    QTest::addRow("only pdf for html address")
        << "datasheet.pdf" << pdfBytes() << "https://x.example.com/C2040.html"
        << "pdf";
    QTest::addRow("only html for pdf address") << "datasheet.html" << htmlBytes() << kUrl << "html";
}

void TestDatasheetDownloadService::cacheHitMakesNoRequest()
{
    QFETCH(QString, cached);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, url);
    QFETCH(QString, format);
    m_cache->saveCadData("C2040", cadResultBytes(), 0); // makes the folder the cache's own
    // Written straight to disk instead of through the cache, so that the row decides the file
    // name.
    QVERIFY(writeBytes(m_root + "/C2040/" + cached, bytes));
    QString foundFormat;
    DownloadDiagnostics diagnostics;
    // Filled in beforehand so that the empty error checked below proves that a hit clears it, not
    // merely that nobody touched it.
    diagnostics.error = "stale";
    LogCollector log;
    QCOMPARE(download(url, &foundFormat, &diagnostics), bytes);
    QCOMPARE(foundFormat, format);
    QVERIFY(m_network.calls().isEmpty());
    // A hit reports 200 although no server answered, so callers can treat it like a successful
    // download.
    QCOMPARE(diagnostics.statusCode, 200);
    QCOMPARE(diagnostics.url, url);
    QVERIFY(diagnostics.error.isEmpty());
    QCOMPARE(diagnostics.retryCount, 0);
    QVERIFY(log.contains("Datasheet loaded from disk cache: " + m_root + "/C2040/" + cached));
}

void TestDatasheetDownloadService::cancelledBeforeStart()
{
    QAtomicInt cancel(1);
    LogCollector log;
    DownloadDiagnostics diagnostics;
    QVERIFY(download(kUrl, nullptr, &diagnostics, &cancel).isEmpty());
    QVERIFY(m_network.calls().isEmpty());
    QVERIFY(log.contains("Datasheet download cancelled for c2040 before start"));
    QCOMPARE(diagnostics.statusCode, 0); // untouched
    // A cached file still has its chance.
    m_cache->saveDatasheet("C2040", pdfBytes(), "pdf", 0);
    // The flag is still set from above, yet the cached PDF comes back: the cache is looked at
    // before the flag.
    QCOMPARE(download(kUrl, nullptr, nullptr, &cancel), pdfBytes());
    // The PDF saved above is still cached for this component, so this shows that an empty address
    // gives nothing even then.
    QVERIFY(download(QString(), nullptr, nullptr).isEmpty());
}

void TestDatasheetDownloadService::htmlAnswerForExpectedPdf_data()
{
    QTest::addColumn<bool>("withFormat");
    QTest::addRow("format asked for") << true;
    QTest::addRow("no format pointer") << false;
}

// An HTML page in place of a PDF is accepted only if the caller passed a format pointer. Without
// one the caller could not learn that the bytes are not the PDF its address promised.
void TestDatasheetDownloadService::htmlAnswerForExpectedPdf()
{
    QFETCH(bool, withFormat);
    m_network.script({FakeNetworkClient::answer(htmlBytes())});
    QString format;
    DownloadDiagnostics diagnostics;
    LogCollector log;
    const QByteArray bytes = download(kUrl, withFormat ? &format : nullptr, &diagnostics);
    // One request in both rows: an answer of the other type does not make the service ask again.
    QCOMPARE(m_network.calls().size(), 1);
    QCOMPARE(m_network.calls().first().type, ResourceType::Datasheet);
    QCOMPARE(m_network.calls().first().url, QUrl(kUrl));
    if (withFormat) {
        QCOMPARE(bytes, htmlBytes());
        QCOMPARE(format, QStringLiteral("html"));
        QVERIFY(diagnostics.error.isEmpty());
        // The file is named after the format found, so a .pdf address ends up as datasheet.html.
        QCOMPARE(readBytes(m_root + "/C2040/datasheet.html"), htmlBytes());
        QVERIFY(!QFileInfo::exists(m_root + "/C2040/datasheet.pdf"));
    } else {
        QVERIFY(bytes.isEmpty());
        QCOMPARE(diagnostics.error, QStringLiteral("Invalid datasheet data"));
        QVERIFY(log.contains("Datasheet download failed for c2040: Invalid datasheet data"));
        QVERIFY(!QFileInfo::exists(m_root + "/C2040"));
    }
}

void TestDatasheetDownloadService::brokenCachedFileIsFetchedAgain()
{
    // Saving CAD data first makes the folder the cache's own, as in cacheHitMakesNoRequest(),
    // before a file is planted in it.
    m_cache->saveCadData("C2040", cadResultBytes(), 0);
    // One byte off the "%PDF" signature: the name says PDF, the content does not.
    QVERIFY(writeBytes(m_root + "/C2040/datasheet.pdf", "%PDX broken"));
    m_network.script({FakeNetworkClient::answer(pdfBytes())});
    QString format;
    QCOMPARE(download(kUrl, &format, nullptr), pdfBytes());
    QCOMPARE(m_network.calls().size(), 1);
    // The broken file is moved to the trash, not lost, and the fresh download then takes its name.
    QVERIFY(isInTrash(m_root + "/C2040/datasheet.pdf", "%PDX broken"));
    QCOMPARE(readBytes(m_root + "/C2040/datasheet.pdf"), pdfBytes());
}

void TestDatasheetDownloadService::failuresAreReportedAndNotStored_data()
{
    QTest::addColumn<NetworkResult>("result");
    QTest::addColumn<bool>("cancelDuring");
    QTest::addColumn<QString>("error");
    QTest::addColumn<bool>("logged");
    // Carries a different, non-default value in the fields that diagnostics copy, so a field that
    // is forgotten or swapped with another fails its comparison.
    NetworkResult notFound = FakeNetworkClient::failure("HTTP 404", 404);
    notFound.contentType = "text/html";
    notFound.retryAfter = "30";
    notFound.rateLimitRemaining = "0";
    notFound.rateLimitReset = "99";
    notFound.bodySnippet = "<h1>Not found</h1>";
    notFound.retryCount = 2;
    notFound.hasRateLimitHeaders = true;
    QTest::addRow("http error") << notFound << false << "HTTP 404" << true;
    NetworkResult cancelled = FakeNetworkClient::failure("Operation canceled");
    // The flag decides the outcome: the client's text is "Operation canceled", but the diagnostics
    // must say "Cancelled".
    cancelled.cancelled = true;
    QTest::addRow("request cancelled") << cancelled << false << "Cancelled" << false;
    // The answer is a valid PDF, but the flag is raised while the request is under way, so the
    // bytes are dropped.
    QTest::addRow("cancelled while waiting")
        << FakeNetworkClient::answer(pdfBytes()) << true << "Cancelled" << false;
    // The test passes a format pointer, so a full HTML page would be accepted here. Four bytes
    // that merely begin like one are not.
    QTest::addRow("four bytes are not relabelled")
        << FakeNetworkClient::answer("<htm") << false << "Invalid datasheet data" << true;
    QTest::addRow("neither pdf nor html") << FakeNetworkClient::answer("plain text answer") << false
                                          << "Invalid datasheet data" << true;
}

void TestDatasheetDownloadService::failuresAreReportedAndNotStored()
{
    QFETCH(NetworkResult, result);
    QFETCH(bool, cancelDuring);
    QFETCH(QString, error);
    QFETCH(bool, logged);
    // Starts at 0 so that the check before the start passes and the request really goes out; only
    // the hook raises it.
    QAtomicInt cancel(0);
    m_network.script({result});
    if (cancelDuring)
        m_network.onRequest([&cancel] { cancel.storeRelease(1); });
    DownloadDiagnostics diagnostics;
    LogCollector log;
    QString format;
    QVERIFY(download(kUrl, &format, &diagnostics, &cancel).isEmpty());
    QCOMPARE(diagnostics.error, error);
    QCOMPARE(diagnostics.url, kUrl);
    // Compared with the scripted result in all rows, so even a valid answer dropped after a
    // cancellation still reports its status.
    QCOMPARE(diagnostics.statusCode, result.statusCode);
    QCOMPARE(diagnostics.contentType, result.contentType);
    QCOMPARE(diagnostics.retryAfter, result.retryAfter);
    QCOMPARE(diagnostics.rateLimitRemaining, result.rateLimitRemaining);
    QCOMPARE(diagnostics.rateLimitReset, result.rateLimitReset);
    QCOMPARE(diagnostics.bodySnippet, result.bodySnippet);
    QCOMPARE(diagnostics.retryCount, result.retryCount);
    QCOMPARE(diagnostics.hasRateLimitHeaders, result.hasRateLimitHeaders);
    // Checked both ways: a real failure must be logged as a warning, and a cancellation must not
    // be.
    QCOMPARE(
        log.messages(int(LogLevel::Warn)).contains("Datasheet download failed for c2040: " + error),
        logged);
    QVERIFY(!QFileInfo::exists(m_root + "/C2040"));
}

void TestDatasheetDownloadService::staleGenerationReturnsButDoesNotStore()
{
    // Taken before the clear, which makes it out of date, as if the cache had been cleared while a
    // download was running.
    const quint64 captured = m_cache->cacheGeneration();
    m_cache->clearMemoryCache();
    m_network.script({FakeNetworkClient::answer(pdfBytes())});
    QCOMPARE(download(kUrl, nullptr, nullptr, nullptr, captured), pdfBytes());
    QVERIFY(!QFileInfo::exists(m_root + "/C2040"));
    // After the same clear, generation 0 is stored: it opts out of the comparison that kept the
    // first result off the disk.
    QCOMPARE(download(kUrl, nullptr, nullptr, nullptr, 0), pdfBytes());
    QCOMPARE(readBytes(m_root + "/C2040/datasheet.pdf"), pdfBytes());
}

void TestDatasheetDownloadService::addressIsNormalisedAndAllowListed_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("requested"); // empty: no request may go out
    QTest::addRow("scheme-relative") << "//atta.szlcsc.com/upload/a.pdf"
                                     << "https://atta.szlcsc.com/upload/a.pdf";
    QTest::addRow("padded") << "  https://atta.szlcsc.com/upload/a.pdf  "
                            << "https://atta.szlcsc.com/upload/a.pdf";
    // From here on, each row breaks one rule: a host off the list, then http instead of https,
    // then a user name before an otherwise accepted host. A plain http address is refused, not
    // upgraded.
    QTest::addRow("host off the list") << "https://evil.example/a.pdf"
                                       << "";
    QTest::addRow("plain http") << "http://atta.szlcsc.com/upload/a.pdf"
                                << "";
    QTest::addRow("user information") << "https://me@atta.szlcsc.com/upload/a.pdf"
                                      << "";
}

void TestDatasheetDownloadService::addressIsNormalisedAndAllowListed()
{
    QFETCH(QString, address);
    QFETCH(QString, requested);
    // A good PDF is ready in the refused rows too, so a request that slipped out would show up as
    // returned bytes.
    m_network.script({FakeNetworkClient::answer(pdfBytes())});
    DownloadDiagnostics diagnostics;
    const QByteArray bytes = download(address, nullptr, &diagnostics);
    if (requested.isEmpty()) {
        QVERIFY(m_network.calls().isEmpty());
        QVERIFY(bytes.isEmpty());
        QVERIFY(!diagnostics.error.isEmpty());
        QVERIFY(!QFileInfo::exists(m_root + "/C2040"));
    } else {
        QCOMPARE(m_network.calls().size(), 1);
        QCOMPARE(m_network.calls().first().url, QUrl(requested));
        QCOMPARE(bytes, pdfBytes());
    }
}

void TestDatasheetDownloadService::requestPolicy_data()
{
    QTest::addColumn<bool>("weak");
    // In milliseconds, as are the delays. A weak network doubles the timeout from 120000 to 240000
    // and adds a third retry after 8000.
    QTest::addColumn<int>("timeout");
    QTest::addColumn<QList<int>>("delays");
    QTest::addRow("normal") << false << 120000 << QList<int>{2000, 4000};
    QTest::addRow("weak network") << true << 240000 << QList<int>{2000, 4000, 8000};
}

void TestDatasheetDownloadService::requestPolicy()
{
    QFETCH(bool, weak);
    QFETCH(int, timeout);
    QFETCH(QList<int>, delays);
    m_network.script({FakeNetworkClient::answer(pdfBytes())});
    // Calls the service directly because the download() helper fixes the weak network argument at
    // false.
    DatasheetDownloadService(*m_cache, &m_network)
        .download("C2040", kUrl, nullptr, nullptr, nullptr, weak, 0, RunStop::make());
    QCOMPARE(m_network.calls().size(), 1);
    const RetryPolicy policy = m_network.calls().first().policy;
    QCOMPARE(policy.timeoutMs, timeout);
    // One delay for each retry: two in the normal row, three in the weak one.
    QCOMPARE(policy.maxRetries, delays.size());
    QCOMPARE(policy.delaysMs, delays);
    QCOMPARE(policy.jitter, 0.3);
    QCOMPARE(DatasheetDownloadService::requestProfile().name, QStringLiteral("Datasheet"));
}

void TestDatasheetDownloadService::downloadsFromServerThroughTheCache()
{
    QString error;
    QVERIFY2(LoopbackHttpsServer::trustTestCa(&error), qPrintable(error));
    LoopbackHttpsServer server;
    QVERIFY2(server.start(&error), qPrintable(error));
    // Replaces the service hosts with the loopback ones, so that the address check lets the test
    // server through.
    UrlPolicy::setServiceHostsForTesting(LoopbackHttpsServer::loopbackHosts());
    NetworkClient client; // lives on this thread, whose event loop runs below
    // downloadDatasheet() takes no client argument, so the test's client has to be installed as
    // the shared instance.
    NetworkClient::setInstanceForTesting(&client);
    // A failed QVERIFY returns from the function, so the reset sits in a guard. Declared after the
    // client, it runs before the client is destroyed and leaves no dangling instance behind.
    auto restore = qScopeGuard([] {
        NetworkClient::setInstanceForTesting(nullptr);
        UrlPolicy::resetServiceHosts();
    });
    // The address has no .pdf or .html suffix, so the format has to come from the answer.
    server.setRoute(
        "/ds/C2040",
        HttpResponse::text(200, htmlBytes()).header("Content-Type", "text/html; charset=utf-8"));
    const QString url = server.url("/ds/C2040").toString();

    ComponentCacheService *cache = m_cache.get();
    // Captures a plain pointer and a copy of the address, since the lambda runs on a worker
    // thread. The cache stays alive because the test waits for the result.
    auto fetch = [cache, url] {
        QString format;
        const QByteArray bytes = cache->downloadDatasheet("C2040", url, &format, nullptr, nullptr,
                                                          false, 0, RunStop::make());
        return qMakePair(bytes, format);
    };
    QFuture<QPair<QByteArray, QString>> first = QtConcurrent::run(fetch);
    // Waits while running this thread's event loop. A blocking wait would stall the client that
    // lives here, and with it the worker waiting for its answer.
    QTRY_VERIFY_WITH_TIMEOUT(first.isFinished(), 60000);
    QCOMPARE(first.result().first, htmlBytes());
    QCOMPARE(first.result().second, QStringLiteral("html"));
    QCOMPARE(readBytes(m_root + "/C2040/datasheet.html"), htmlBytes());

    QFuture<QPair<QByteArray, QString>> second = QtConcurrent::run(fetch);
    QTRY_VERIFY_WITH_TIMEOUT(second.isFinished(), 60000);
    QCOMPARE(second.result().first, htmlBytes());
    // Still one request after two downloads: the second was answered from the cache.
    QCOMPARE(server.requestCount("/ds/C2040"), 1);
}

CORVANE_TEST_GUILESS_MAIN(TestDatasheetDownloadService)
#include "tst_DatasheetDownloadService.moc"
