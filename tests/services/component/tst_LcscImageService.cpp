/*
 * Runs the preview image service against a loopback HTTPS server and checks what it requests,
 * saves and signals. A fetch sends a product search, reports lcscDataReady, downloads up to three
 * images and ends in allImagesReady or a final error; previews already in the cache make the
 * search unnecessary. Tests set server routes, start a fetch, wait until SignalLog has seen the
 * end of it, then compare signals, request counts and cached files. The environment with its
 * server and cache is shared by the class and bracketed by init() and cleanup(), while each test
 * makes its own service and log.
 */
#include "services/component/LcscImageService.h"

#include "core/network/NetworkClient.h"
#include "core/network/UrlPolicy.h"
#include "services/cache/ComponentCacheService.h"

#include "support/ServiceTestData.h"
#include "support/ServiceTestEnvironment.h"
#include "support/TestSupport.h"
#include "support/TestWaits.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <QtTest>

#include <memory>

using namespace Corvane;
using namespace Corvane::Test;

namespace {

const QString kSearchPath = QStringLiteral("/api/v2/eda/product/search");

// Every signal of the image service, in the order it arrived.
class SignalLog : public QObject
{
public:
    // Create the log before starting a fetch, or early signals are missed. Each connection has the
    // log as its context object, so it ends when the log is destroyed.
    explicit SignalLog(LcscImageService &service)
    {
        connect(&service, &LcscImageService::lcscDataReady, this,
                [this](const QString &id, const QString &mpn, const QString &datasheet,
                       const QStringList &urls) {
                    entries << "lcscDataReady " + id;
                    manufacturerPart = mpn;
                    datasheetUrl = datasheet;
                    imageUrls = urls;
                });
        connect(&service, &LcscImageService::imageReady, this,
                [this](const QString &id, const QByteArray &bytes, int index) {
                    entries << QStringLiteral("imageReady %1 %2").arg(id).arg(index);
                    // Keyed by index, so the images can be checked whatever order they arrive in;
                    // the arrival order itself stays in entries.
                    images.insert(index, bytes);
                });
        connect(&service, &LcscImageService::allImagesReady, this,
                [this](const QString &id, const QStringList &found) {
                    entries << "allImagesReady " + id;
                    paths = found;
                });
        connect(&service, &LcscImageService::error, this,
                [this](const QString &id, const QString &text) {
                    entries << "error " + id + " " + text;
                });
    }

    // The request is over: its completion or its final error has arrived.
    bool finished() const
    {
        // These are the texts that close a request. A per-image error such as "Image blocked
        // (403), please retry" is left out on purpose, because other images of the part may still
        // be on their way.
        for (const QString &entry : entries) {
            if (entry.startsWith("allImagesReady") || entry.contains("No images downloaded") ||
                entry.contains("No preview image available") ||
                entry.contains("No images available") ||
                entry.contains("No preview image URLs available")) {
                return true;
            }
        }
        return false;
    }

    QStringList entries;
    QString manufacturerPart;
    QString datasheetUrl;
    QStringList imageUrls;
    QMap<int, QByteArray> images;
    QStringList paths;
};

// A file that cannot be opened reads as empty bytes, which then fail the comparison with the
// expected JPEG.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestLcscImageService : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void searchesDownloadsAndSavesThePreviews();
    void cachedPreviewsNeedNoSearch();
    void searchFailures_data();
    void searchFailures();
    void blockedAndFailedImages_data();
    void blockedAndFailedImages();
    void lateAnswersAfterCancelAllAreDropped();
    void imageOfAnEarlierCacheStillCountsAsFinished();

private:
    QString origin() const { return m_env.origin(); }
    // Serves the search answer naming `product` and a distinct JPEG under each image path.
    QStringList serveProduct(const QJsonObject &product);

    ServiceTestEnvironment m_env;
    // Bound to an object inside m_env, so m_env has to be declared before it: members are
    // initialised in declaration order.
    LoopbackHttpsServer &m_server = m_env.server();
    // Null until initTestCase() has started the environment, which hands out the pointer; this
    // class does not delete it.
    ComponentCacheService *m_cache = nullptr;
};

void TestLcscImageService::initTestCase()
{
    QString error;
    // If this fails, Qt Test runs none of the test functions, so they do not meet a null m_cache.
    QVERIFY2(m_env.start(&error), qPrintable(error));
    m_cache = m_env.cache();
}

void TestLcscImageService::cleanupTestCase() {}

// Qt Test calls this before each data row as well as each plain test. The exact request counts
// depend on it: every row of blockedAndFailedImages expects one request per image, not a running
// total.
void TestLcscImageService::init()
{
    QString error;
    QVERIFY2(m_env.beginTest(&error), qPrintable(error));
}

void TestLcscImageService::cleanup()
{
    m_env.endTest();
}

QStringList TestLcscImageService::serveProduct(const QJsonObject &product)
{
    // Another product is placed ahead of the wanted one, so the service has to match the part
    // number and cannot just take the first result.
    m_server.setRoute(kSearchPath, HttpResponse::json(productSearchAnswer(
                                       QJsonArray{savedSearchProducts(origin()).at(0), product})));
    const QStringList paths = imagePathsOf(product);
    // Each address gets a route, even one past the third. A request count of zero there then comes
    // from the service's limit and not from a missing route.
    for (int i = 0; i < paths.size(); ++i) {
        m_server.setRoute(paths.at(i),
                          HttpResponse::json(testJpeg(i)).header("Content-Type", "image/jpeg"));
    }
    return paths;
}

void TestLcscImageService::searchesDownloadsAndSavesThePreviews()
{
    QJsonObject product = savedProductAs("C2040", origin());
    // A fourth address beyond the three sizes: never requested.
    const QString extra = origin() + "/images/extra/fourth.jpg";
    // Addresses in the image field are separated by "<$>", so this append turns three addresses
    // into four.
    product.insert("image", product.value("image").toString() + "<$>" + extra);
    const QStringList paths = serveProduct(product);
    QCOMPARE(paths.size(), 4);

    LcscImageService service;
    SignalLog log(service);
    // The three entries come down to one part: "c2040" is matched in upper case and then
    // duplicates the second entry, and the empty id is dropped. Without that there would be more
    // than the one search checked below.
    service.fetchPreviewImages({"c2040", "C2040", ""});
    QTRY_VERIFY_WITH_TIMEOUT(log.finished(), 15000);

    // One search, with the exact form body.
    const QList<RecordedRequest> searches = m_server.requests(kSearchPath);
    QCOMPARE(searches.size(), 1);
    QCOMPARE(searches.first().method, QByteArray("POST"));
    QCOMPARE(searches.first().body,
             QByteArray("keyword=C2040&currPage=1&pageSize=50&needAggs=true"));
    QVERIFY(
        searches.first().header("Content-Type").startsWith("application/x-www-form-urlencoded"));
    QCOMPARE(LcscImageService::productSearchBody("C2040"), searches.first().body);

    // At most three image requests, the first three addresses.
    for (int i = 0; i < 3; ++i)
        QCOMPARE(m_server.requestCount(paths.at(i)), 1);
    QCOMPARE(m_server.requestCount(paths.at(3)), 0);

    const QJsonObject attributes =
        product.value("device_info").toObject().value("attributes").toObject();
    QCOMPARE(log.manufacturerPart, attributes.value("Manufacturer Part").toString());
    QCOMPARE(log.datasheetUrl, attributes.value("Datasheet").toString());
    // The list is already cut to three when lcscDataReady reports it, so receivers do not see the
    // fourth address.
    QCOMPARE(log.imageUrls.size(), 3);

    // lcscDataReady first, then the three images, then the completion.
    QCOMPARE(log.entries.size(), 5);
    QCOMPARE(log.entries.first(), QStringLiteral("lcscDataReady C2040"));
    QCOMPARE(log.entries.last(), QStringLiteral("allImagesReady C2040"));
    // The map sorts its keys, so this proves that each index arrived but says nothing about their
    // order.
    QCOMPARE(log.images.keys(), (QList<int>{0, 1, 2}));

    // The files are in the cache, each holding the bytes of its own address.
    QCOMPARE(log.paths.size(), 3);
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(log.paths.at(i), m_cache->previewImagePath("C2040", i));
        const QByteArray saved = readFile(log.paths.at(i));
        // testJpeg(i) differs for each address, so two downloads saved under each other's index
        // would be caught here.
        QCOMPARE(saved, testJpeg(i));
        QVERIFY(!QImage::fromData(saved).isNull());
    }
}

void TestLcscImageService::cachedPreviewsNeedNoSearch()
{
    // Index 1 is left empty on purpose. The service reports the two files it finds, in index
    // order, and does not search to fill the gap.
    m_cache->savePreviewImage("C2040", testJpeg(7), 0, 0);
    m_cache->savePreviewImage("C2040", testJpeg(8), 2, 0);
    // Makes sure the setup really reached the disk, so that a later failure points at the service
    // and not at the saving.
    QVERIFY(QFile::exists(m_cache->previewImagePath("C2040", 2)));

    LcscImageService service;
    SignalLog log(service);
    service.fetchPreviewImages({"C2040"});
    QTRY_VERIFY(log.finished());
    // The cached route gives the completion alone: neither lcscDataReady nor imageReady is sent.
    QCOMPARE(log.entries, QStringList{"allImagesReady C2040"});
    QCOMPARE(log.paths, (QStringList{m_cache->previewImagePath("C2040", 0),
                                     m_cache->previewImagePath("C2040", 2)}));
    QCOMPARE(m_server.requestCount(kSearchPath), 0);
}

void TestLcscImageService::searchFailures_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QStringList>("entries");

    // A refused search and an answer without the part end in the same error. Neither sends
    // lcscDataReady, since there is no product to report.
    QTest::addRow("search refused")
        << 404 << QByteArray("no")
        << QStringList{"error C2040 No preview image available from API"};
    QTest::addRow("no matching product")
        << 200 << productSearchAnswer(savedSearchProducts())
        << QStringList{"error C2040 No preview image available from API"};
    QJsonObject bare = savedProductAs("C2040");
    bare.insert("image", "");
    // Here the product is found, so its data is reported first and the lack of images then gives a
    // different error.
    QTest::addRow("no image") << 200 << productSearchAnswer(QJsonArray{bare})
                              << QStringList{"lcscDataReady C2040",
                                             "error C2040 No images available"};
}

void TestLcscImageService::searchFailures()
{
    QFETCH(int, status);
    QFETCH(QByteArray, answer);
    QFETCH(QStringList, entries);

    m_server.setRoute(kSearchPath, HttpResponse::json(answer, status));
    LcscImageService service;
    SignalLog log(service);
    service.fetchPreviewImages({"C2040"});
    QTRY_VERIFY(log.finished());
    // Comparing the whole list also rules out extra signals, such as a second error for the same
    // part.
    QCOMPARE(log.entries, entries);
    QVERIFY(!QFile::exists(m_cache->previewImagePath("C2040", 0)));

    // The part is idle again: a second call sends a second search.
    service.fetchPreviewImages({"C2040"});
    QTRY_COMPARE_WITH_TIMEOUT(m_server.requestCount(kSearchPath), 2, 30000);
}

void TestLcscImageService::blockedAndFailedImages_data()
{
    QTest::addColumn<bool>("blocked");      // image 1 is an HTML page, else it is missing (404)
    QTest::addColumn<bool>("earlierFiles"); // the part has preview files from before
    QTest::addColumn<bool>("allFail");

    QTest::addRow("one blocked") << true << false << false;
    QTest::addRow("one missing") << false << false << false;
    QTest::addRow("all missing") << false << false << true;
    // With files from before, the request completes with those files even though each download
    // failed.
    QTest::addRow("all missing, earlier files") << false << true << true;
}

void TestLcscImageService::blockedAndFailedImages()
{
    QFETCH(bool, blocked);
    QFETCH(bool, earlierFiles);
    QFETCH(bool, allFail);

    const QStringList paths = serveProduct(savedProductAs("C2040", origin()));
    if (blocked) {
        // The block page is sent with status 200, so the status cannot reveal the failure and the
        // service has to look at the content.
        m_server.setRoute(paths.at(1),
                          HttpResponse::text(200, "<!doctype html><title>403</title>"));
    } else {
        // With allFail the loop covers images 0, 1 and 2; otherwise it covers image 1 alone.
        for (int i = allFail ? 0 : 1; i < (allFail ? 3 : 2); ++i)
            m_server.setRoute(paths.at(i), HttpResponse::text(404, "gone"));
    }
    LcscImageService service;
    SignalLog log(service);
    // The service is local to the row, so this connection goes away with it and does not write
    // files in the next row.
    if (earlierFiles) {
        // Left by an earlier fetch; written once the search is answered, since cached previews
        // would make the service skip the search.
        connect(&service, &LcscImageService::lcscDataReady, this,
                [this] { m_cache->savePreviewImage("C2040", testJpeg(5), 1, 0); });
    }
    service.fetchPreviewImages({"C2040"});
    QTRY_VERIFY(log.finished());
    // finished() does not look for the block error, so it is waited for separately.
    if (blocked)
        QTRY_VERIFY(log.entries.contains("error C2040 Image blocked (403), please retry"));

    // When nothing was downloaded, the outcome turns on whether the cache holds any preview of the
    // part: none gives the final error, one or more gives the completion.
    if (allFail && !earlierFiles) {
        QCOMPARE(log.entries.last(), QStringLiteral("error C2040 No images downloaded"));
        QVERIFY(!log.entries.contains("allImagesReady C2040"));
    } else {
        QVERIFY(log.entries.contains("allImagesReady C2040"));
        // Earlier files leave just index 1, so one path is expected and index 0 must be absent.
        // Otherwise image 1 is the one that failed, so indices 0 and 2 remain and index 1 must be
        // absent.
        const int expected = earlierFiles ? 1 : 2;
        QCOMPARE(log.paths.size(), expected);
        QVERIFY(!log.paths.contains(m_cache->previewImagePath("C2040", earlierFiles ? 0 : 1)));
    }
    // Every image was asked for once, whatever became of it.
    for (int i = 0; i < 3; ++i)
        QCOMPARE(m_server.requestCount(paths.at(i)), 1);
}

void TestLcscImageService::lateAnswersAfterCancelAllAreDropped()
{
    const QStringList paths = serveProduct(savedProductAs("C2040", origin()));
    // Replaces the search route set by serveProduct() with one that answers after 200 ms, which
    // leaves time to cancel while the answer is pending.
    m_server.setRoute(
        kSearchPath,
        HttpResponse::json(productSearchAnswer(QJsonArray{savedProductAs("C2040", origin())}))
            .delayed(200));
    LcscImageService service;
    SignalLog log(service);
    service.fetchPreviewImages({"C2040"});
    // Wait until the server has the request. Cancelling sooner could stop it before it was sent,
    // and no late answer would exist to drop.
    QTRY_COMPARE(m_server.requestCount(kSearchPath), 1);
    service.cancelAll();
    // 400 ms outlasts the 200 ms delay, so a late answer would have had time to cause a signal or
    // an image request.
    QTest::qWait(400);
    // Cancelling is silent: not even an error is reported for the part.
    QVERIFY2(log.entries.isEmpty(), qPrintable(log.entries.join('|')));
    for (const QString &path : paths)
        QCOMPARE(m_server.requestCount(path), 0);

    // The next call brings the service back.
    m_server.setRoute(kSearchPath, HttpResponse::json(productSearchAnswer(
                                       QJsonArray{savedProductAs("C2040", origin())})));
    service.fetchPreviewImages({"C2040"});
    QTRY_VERIFY_WITH_TIMEOUT(log.finished(), 15000);
    QCOMPARE(log.entries.last(), QStringLiteral("allImagesReady C2040"));
}

void TestLcscImageService::imageOfAnEarlierCacheStillCountsAsFinished()
{
    const QStringList paths = serveProduct(savedProductAs("C2040", origin()));
    for (int i = 0; i < 3; ++i) {
        // Holding the answers fixes the order of events: the image bytes cannot arrive before the
        // cache has been cleared, however fast the machine is.
        m_server.setRoute(paths.at(i), HttpResponse::json(testJpeg(i))
                                           .header("Content-Type", "image/jpeg")
                                           .heldUntilReleased());
    }
    LcscImageService service;
    SignalLog log(service);
    service.fetchPreviewImages({"C2040"});
    QTRY_VERIFY_WITH_TIMEOUT(log.entries.contains("lcscDataReady C2040"), 30000);
    // The images are on their way when the cache is cleared: the server holds them until then.
    m_cache->clearMemoryCache();
    for (const QString &path : paths)
        m_server.releaseHeld(path);
    // The downloads succeed but belong to the cache as it was before clearing, so their bytes are
    // discarded. They must still count as finished; otherwise the request would wait for them
    // forever and this line would time out.
    QTRY_VERIFY_WITH_TIMEOUT(log.finished(), 30000);
    QVERIFY(log.images.isEmpty());
    QCOMPARE(log.entries.last(), QStringLiteral("error C2040 No images downloaded"));
    // Nothing may be written back after the clearing, or an image from before it would reappear in
    // the cache.
    QVERIFY(!QFile::exists(m_cache->previewImagePath("C2040", 0)));
    // The part is no longer in flight: a new call starts a new search.
    service.fetchPreviewImages({"C2040"});
    // The count of 2 is the search from the first call plus the new one. A part still marked as in
    // flight would leave it at 1.
    QTRY_COMPARE_WITH_TIMEOUT(m_server.requestCount(kSearchPath), 2, 30000);
}

CORVANE_TEST_MAIN(TestLcscImageService)
#include "tst_LcscImageService.moc"
