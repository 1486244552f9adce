/*
 * Runs a real ComponentService against a loopback HTTPS server and a cache folder on disk, and
 * checks which signals come out, in which order, and how often the server was asked. A test sets
 * the server's routes, builds a service with a ServiceLog on it, starts a fetch, then waits on the
 * log. Server and cache belong to one environment shared by the tests, which init() and cleanup()
 * open and close around each of them; the services are local, so what they hold in memory ends
 * with them while the cache folder stays for the next service of the same test. Checks that
 * nothing more arrives call settle() first, because network answers, pool tasks and cache saves
 * finish in the background.
 */
#include "services/component/ComponentService.h"

#include "core/config/ConfigService.h"
#include "core/i18n/RetranslatableText.h"
#include "core/network/NetworkClient.h"
#include "core/network/UrlPolicy.h"
#include "services/cache/ComponentCacheService.h"
#include "services/component/ComponentCadFetchCoordinator.h"
#include "services/component/LcscImageService.h"

#include "support/CacheTestSupport.h"
#include "support/InstalledCatalogue.h"
#include "support/PoolBlocker.h"
#include "support/ServiceTestData.h"
#include "support/ServiceTestEnvironment.h"
#include "support/TestSupport.h"
#include "support/TestWaits.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtTest>

#include <memory>

using namespace Corvane;
using namespace Corvane::Test;

namespace {

const QString kSearchPath = QStringLiteral("/api/v2/eda/product/search");
const QString kNotFoundText = QStringLiteral("元器件不存在（404）");

// The saved components answers, by part number.
const QStringList &savedParts()
{
    // Sorted as text, not by number: C12084 stands before C2040. With sixteen parts the list is
    // longer than both batch caps, 5 and 10, so a batch over it cannot go out in one go.
    static const QStringList parts{
        "C12084", "C131337",  "C136720",  "C14663",   "C14877",  "C15464", "C165948", "C2040",
        "C25744", "C2848306", "C2943786", "C2961147", "C309274", "C46749", "C6186",   "C8545"};
    return parts;
}

QJsonObject savedAnswerObject(const QString &part)
{
    // Text that does not parse gives an empty object here rather than an error, so a damaged saved
    // answer shows up later as a failed comparison.
    return QJsonDocument::fromJson(savedAnswer(part + ".json")).object();
}

// The "result" object of a part's saved answer, as the cache stores it.
QByteArray resultOf(const QString &part)
{
    // QJsonObject keeps its keys sorted, so the same content gives the same compact bytes. That
    // lets a test compare this directly with the bytes the cache returns.
    return QJsonDocument(savedAnswerObject(part).value("result").toObject())
        .toJson(QJsonDocument::Compact);
}

QByteArray readFile(const QString &path)
{
    // A file that cannot be opened gives the same empty result as an empty file; tests that need
    // to tell the two apart check for existence first.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every signal of one service, in order of arrival (all are emitted on this thread).
class ServiceLog : public QObject
{
public:
    // The log is the context object of the connections, so they end with it. Tests declare it
    // after the service, hence it is destroyed first and no lambda runs on a dead log. Most
    // entries have the form "signal id", which lets a test compare a whole sequence of signals as
    // a list of strings.
    explicit ServiceLog(ComponentService &service)
    {
        connect(&service, &ComponentService::cadDataReady, this,
                [this](const QString &id, const ComponentData &data) {
                    entries << "cadDataReady " + id;
                    // A later answer for the same part replaces the earlier one in the map; how
                    // many came is read from the entries.
                    cadData.insert(id, data);
                });
        connect(&service, &ComponentService::fetchError, this,
                [this](const QString &id, const QString &error) {
                    entries << "fetchError " + id;
                    errors.insert(id, error);
                });
        connect(&service, &ComponentService::allComponentsDataCollected, this,
                [this](const QList<ComponentData> &list) {
                    entries << "allComponentsDataCollected";
                    batchLists << list;
                });
        connect(&service, &ComponentService::allComponentsDataCollectedWithErrors, this,
                [this](const QList<ComponentData> &list, const QMap<QString, QString> &failed) {
                    entries << "allComponentsDataCollectedWithErrors";
                    batchListsWithErrors << list;
                    batchErrors << failed;
                });
        connect(
            &service, &ComponentService::lcscDataUpdated, this,
            [this](const QString &id, const QString &mpn, const QString &, const QStringList &) {
                entries << "lcscDataUpdated " + id;
                // The datasheet address and the image list of this signal are left unnamed and not
                // recorded. Tests that need the address read it from the service's held record.
                manufacturerPart = mpn;
            });
        connect(&service, &ComponentService::previewImageReady, this,
                [this](const QString &id, const QImage &image, int index) {
                    entries << QStringLiteral("previewImageReady %1 %2").arg(id).arg(index);
                    // Sizes are kept in order of arrival, without the image index, so position 0
                    // is the first image to arrive and not necessarily image 0.
                    imageSizes << image.size();
                });
        connect(&service, &ComponentService::previewImageDataReady, this,
                [this](const QString &id, const QByteArray &, int index) {
                    entries << QStringLiteral("previewImageDataReady %1 %2").arg(id).arg(index);
                });
        connect(&service, &ComponentService::previewImagesReady, this,
                [this](const QString &id, const QStringList &encoded) {
                    entries << "previewImagesReady " + id;
                    encodedImages = encoded;
                });
        connect(&service, &ComponentService::allImagesReady, this,
                [this](const QString &id, const QStringList &found) {
                    entries << "allImagesReady " + id;
                    imagePaths = found;
                });
        connect(&service, &ComponentService::previewImageFailed, this,
                [this](const QString &id, const QString &error) {
                    entries << "previewImageFailed " + id + " " + error;
                });
        connect(&service, &ComponentService::datasheetReady, this,
                [this](const QString &id, const QByteArray &bytes) {
                    entries << "datasheetReady " + id;
                    datasheet = bytes;
                });
    }

    // Matches by prefix, so that "cadDataReady" counts the signal for whatever part it came. The
    // price is that a name which begins another name counts both: one finished batch gives 2 for
    // "allComponentsDataCollected" and 1 for "allComponentsDataCollectedWithErrors".
    int count(const QString &prefix) const
    {
        int n = 0;
        for (const QString &entry : entries)
            n += entry.startsWith(prefix) ? 1 : 0;
        return n;
    }

    QStringList entries;
    QMap<QString, ComponentData> cadData;
    QMap<QString, QString> errors;
    // The three batch lists grow by one element for each finished batch: first() is the earliest
    // batch, last() the latest, and batchErrors has the same index as batchListsWithErrors.
    QList<QList<ComponentData>> batchLists;
    QList<QList<ComponentData>> batchListsWithErrors;
    QList<QMap<QString, QString>> batchErrors;
    QString manufacturerPart;
    QList<QSize> imageSizes;
    QStringList encodedImages;
    QStringList imagePaths;
    QByteArray datasheet;
};

} // namespace

class TestComponentService : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void fetchesOnePartThroughTheWholeRoad();
    void notFoundPartGivesTheExactText();
    void duplicateRequestIsSkipped();
    void batchKeepsTheCapAndEndsWithOnePair_data();
    void batchKeepsTheCapAndEndsWithOnePair();
    void hangingServerEndsTheBatchByItsTimeout();
    void secondBatchIsRefusedAndReported();
    void emptyBatchEndsAtOnce();
    void lateResultsAfterCancelAllEmitNothing();
    void cachedPartComesWithItsFiles_data();
    void cachedPartComesWithItsFiles();
    void brokenCacheEntryFallsBackToTheNetwork_data();
    void brokenCacheEntryFallsBackToTheNetwork();
    void otherPartsAnswerIsNeverTakenForThePart_data();
    void otherPartsAnswerIsNeverTakenForThePart();
    void otherPartsModelInTheRecordIsNeverTheParts_data();
    void otherPartsModelInTheRecordIsNeverTheParts();
    void cancelledAnswerNeverReachesTheNextRequest();
    void clearBetweenAnswerAndSaveLeavesNoNamelessPart();
    void catalogueDataAndPreviewsReachTheRecord();
    void descriptionEditSurvivesReuse();
    void clearCacheKeepsHeldEntries();
    void datasheetBytesSetTheFormat_data();
    void datasheetBytesSetTheFormat();
    void readsPartNumbersFromTextAndBomFiles();

private:
    QString origin() const { return m_env.origin(); }
    void serveSavedParts(int delayMs = 0);
    // Waits until the queued saves are done; true when the part's metadata, name included, is
    // on disk.
    bool waitForMetadata(const QString &part);
    // Fetches the part through a service of its own, which caches it; true once its metadata is
    // on disk.
    bool cacheThroughAService(const QString &part);
    // Waits until nothing is under way any more: no exchange at the server, no task in the
    // fetch pool or the global pool, no queued save, and every queued delivery handed out. A
    // check that nothing more arrives runs after it, rather than after a fixed pause.
    bool settle();

    // Must stay declared before m_server: members are initialised in order of declaration, and the
    // reference below is bound to the server inside this object.
    ServiceTestEnvironment m_env;
    LoopbackHttpsServer &m_server = m_env.server();
    // Borrowed from the environment and not deleted here; null until initTestCase() has started
    // the environment.
    ComponentCacheService *m_cache = nullptr;
};

void TestComponentService::initTestCase()
{
    QString error;
    QVERIFY2(m_env.start(&error), qPrintable(error));
    m_cache = m_env.cache();
}

void TestComponentService::cleanupTestCase() {}

void TestComponentService::init()
{
    // ConfigService is a single instance that outlives a test. The weak-network row of the batch
    // test switches this on, and without the reset the tests after it would run with a cap of 5
    // instead of 10.
    ConfigService::instance()->setWeakNetworkSupport(false);
    QString error;
    QVERIFY2(m_env.beginTest(&error), qPrintable(error));
}

void TestComponentService::cleanup()
{
    m_env.endTest();
}

// Gives each of the sixteen saved parts a route of its own. With delayMs above 0 the answers come
// late enough for requests to overlap, which the tests for duplicates, caps and a second batch
// depend on.
void TestComponentService::serveSavedParts(int delayMs)
{
    for (const QString &part : savedParts())
        m_server.setRoute(componentsPath(part),
                          HttpResponse::json(savedAnswer(part + ".json")).delayed(delayMs));
}

bool TestComponentService::waitForMetadata(const QString &part)
{
    // The folder is stamped at once; the part's own metadata comes with the queued save.
    m_cache->waitForPendingSaves();
    // A missing or unreadable record has no name either and so gives false, like a record that has
    // just been stamped.
    return !m_cache->loadMetadata(part).value("name").toString().isEmpty();
}

// The service is local, so the data it holds in memory is gone on return and a later service can
// find the part in the cache folder alone. The part's route has to be set before the call. The
// fetch leaves one request on the server's count, which is why callers then expect 1 for a part
// served from the cache and 2 for one fetched again.
bool TestComponentService::cacheThroughAService(const QString &part)
{
    ComponentService first;
    ServiceLog log(first);
    first.fetchComponentData(part, false);
    return QTest::qWaitFor([&log] { return log.count("cadDataReady") == 1; }, 30000) &&
           waitForMetadata(part);
}

bool TestComponentService::settle()
{
    // The waits follow the way of a result: the server's exchanges first, then the pools that work
    // on the answers, then the saves those may have queued, and the event loop last. In another
    // order, a stage already waited for could receive new work from one still running. A wait that
    // takes more than 30 seconds gives false, so callers wrap the call in QVERIFY.
    if (!QTest::qWaitFor([this] { return m_server.totalInFlight() == 0; }, 30000))
        return false;
    if (!ComponentCadFetchCoordinator::fetchPool()->waitForDone(30000) ||
        !QThreadPool::globalInstance()->waitForDone(30000))
        return false;
    m_cache->waitForPendingSaves();
    // Results reach this thread as queued calls, which may queue the next step in turn.
    for (int round = 0; round < 5; ++round)
        QCoreApplication::processEvents();
    return true;
}

void TestComponentService::fetchesOnePartThroughTheWholeRoad()
{
    serveSavedParts();
    const QString path = componentsPath("C2040");
    {
        // The inner scope ends the first service with all it holds in memory, so that the second
        // service below can have the part from the cache folder alone.
        ComponentService service;
        ServiceLog log(service);
        // Asked for in lower case on purpose: the signal, the held record and the cache folder
        // must use the upper-case form.
        service.fetchComponentData("c2040", false);
        QTRY_COMPARE(log.count("cadDataReady"), 1);
        QCOMPARE(log.entries.first(), QStringLiteral("cadDataReady C2040"));

        const QList<RecordedRequest> seen = m_server.requests(path);
        QCOMPARE(seen.size(), 1);
        QCOMPARE(seen.first().method, QByteArray("GET"));
        QCOMPARE(seen.first().query, QStringLiteral("version=6.5.51"));

        const ComponentData data = log.cadData.value("C2040");
        QCOMPARE(data.lcscId, QStringLiteral("C2040"));
        QVERIFY(data.isValid());
        QCOMPARE(data.model3DData->uuid, QStringLiteral("76b360a9d4c54384a4e47d7e5af156df"));
        QCOMPARE(service.getComponentData("c2040").lcscId, QStringLiteral("C2040"));

        // The cache holds the answer's result object alone, and the metadata.
        const QString cadFile = m_cache->componentCacheDir("C2040") + "/cad_data.json";
        // The save runs in the background and may finish after cadDataReady, so the file is polled
        // for rather than expected at once.
        QTRY_VERIFY(QFile::exists(cadFile));
        const QByteArray saved = readFile(cadFile);
        // No line break in the file means it was stored as compact JSON.
        QVERIFY(!saved.contains('\n'));
        QCOMPARE(
            QJsonDocument::fromJson(saved).object(),
            QJsonDocument::fromJson(savedAnswer("C2040.json")).object().value("result").toObject());
        QVERIFY(waitForMetadata("C2040"));

        // Held now: answered at once, from memory.
        service.fetchComponentData("C2040", true);
        // Compared without waiting: a held part is answered before fetchComponentData returns. The
        // server's count staying at 1 shows that no request went out.
        QCOMPARE(log.count("cadDataReady"), 2);
        QCOMPARE(m_server.requestCount(path), 1);
    }

    // A new service over the same cache folder serves the part from the cache.
    ComponentService second;
    ServiceLog log(second);
    second.fetchComponentData("C2040", false);
    QTRY_COMPARE(log.count("cadDataReady"), 1);
    // Still the one request of the first service, so this answer came from the folder.
    QCOMPARE(m_server.requestCount(path), 1);
    const ComponentData cached = log.cadData.value("C2040");
    QVERIFY(cached.symbolData);
    QVERIFY(cached.footprintData);
    QCOMPARE(cached.footprintData->pads.size(),
             second.getComponentData("C2040").footprintData->pads.size());
    QCOMPARE(cached.model3DData->uuid, QStringLiteral("76b360a9d4c54384a4e47d7e5af156df"));
    QVERIFY(log.errors.isEmpty());
}

void TestComponentService::notFoundPartGivesTheExactText()
{
    // The server does answer here, with a saved body that says the part is unknown. That is
    // another case than a path without a route, which the batch test covers with its unserved
    // parts.
    m_server.setRoute(componentsPath("C911202"),
                      HttpResponse::json(savedAnswer("not-found-C911202.json")));
    ComponentService service;
    ServiceLog log(service);
    service.fetchComponentData("c911202", false);
    QTRY_COMPARE(log.count("fetchError"), 1);
    // Comparing the whole map checks the number's upper-case form, the exact text and that no
    // other part was reported.
    QCOMPARE(log.errors, (QMap<QString, QString>{{"C911202", kNotFoundText}}));
    QVERIFY(!service.getComponentData("C911202").isValid());
    QVERIFY(!QDir(m_cache->componentCacheDir("C911202")).exists("cad_data.json"));

    // The failure left nothing behind: the next request asks again.
    service.fetchComponentData("C911202", false);
    QTRY_COMPARE(log.count("fetchError"), 2);
    QCOMPARE(m_server.requestCount(componentsPath("C911202")), 2);
}

void TestComponentService::duplicateRequestIsSkipped()
{
    // The 150 ms delay keeps the first request under way while the second call is made; the second
    // differs in case, so it is recognised after the number has been brought to upper case.
    serveSavedParts(150);
    ComponentService service;
    ServiceLog log(service);
    service.fetchComponentData("C8545", false);
    service.fetchComponentData("c8545", false);
    QTRY_COMPARE(log.count("cadDataReady"), 1);
    // A second answer could still be on its way when the first arrives, so the counts are taken
    // again once nothing is left running.
    QVERIFY(settle());
    QCOMPARE(log.count("cadDataReady"), 1);
    QCOMPARE(m_server.requestCount(componentsPath("C8545")), 1);
}

void TestComponentService::batchKeepsTheCapAndEndsWithOnePair_data()
{
    QTest::addColumn<bool>("weakNetwork");
    QTest::addColumn<int>("cap");
    QTest::addRow("normal network") << false << 10;
    QTest::addRow("weak network support") << true << 5;
}

void TestComponentService::batchKeepsTheCapAndEndsWithOnePair()
{
    QFETCH(bool, weakNetwork);
    QFETCH(int, cap);

    // Switched before the service is built, so that the cap read from it just below is the one for
    // this row.
    ConfigService::instance()->setWeakNetworkSupport(weakNetwork);
    // With 100 ms per answer the requests overlap at the server. Answers without delay could come
    // back one by one and keep the measured peak at 1.
    serveSavedParts(100);
    // Nine parts the server does not know: five answer "not found", four are not served at all.
    const QStringList notFound{"C911202", "C900001", "C900002", "C900003", "C900004"};
    const QStringList unserved{"C800001", "C800002", "C800003", "C800004"};
    for (const QString &part : notFound) {
        m_server.setRoute(componentsPath(part),
                          HttpResponse::json(savedAnswer("not-found-C911202.json")).delayed(100));
    }
    QStringList request;
    // Indexes divisible by 3 go in lower case: the loop starts with index 15 as c8545, then 14 as
    // C6186 and 13 as C46749 unchanged, then 12 as c309274. Six of the sixteen parts are lowered
    // in this way.
    for (int i = savedParts().size() - 1; i >= 0; --i) // reverse order, some in lower case
        request << (i % 3 ? savedParts().at(i) : savedParts().at(i).toLower());
    // Adds a repeat of C2040 in the other case and an empty number. 16 saved, 5 not found, 4
    // unserved and these 2 make 27 entries for 25 different parts; neither extra may lead to a
    // request or an error.
    request << notFound << unserved << "c2040"
            << "";
    QCOMPARE(request.size(), 27);

    ComponentService service;
    QCOMPARE(service.maxConcurrent(), cap);
    ServiceLog log(service);
    service.fetchMultipleComponentsData(request, false, RunStop::make());
    QVERIFY(service.isBatchRunning());
    // The fetch pool is as wide as the queue's cap, so the number of worker threads has the same
    // limit as the number of active parts.
    QCOMPARE(ComponentCadFetchCoordinator::fetchPool()->maxThreadCount(), cap);

    QTRY_VERIFY_WITH_TIMEOUT(log.count("allComponentsDataCollectedWithErrors") == 1, 30000);
    QVERIFY(settle());
    QCOMPARE(log.count("allComponentsDataCollected"), 2); // the pair: both names start alike
    QCOMPARE(log.count("allComponentsDataCollectedWithErrors"), 1);
    QVERIFY(!service.isBatchRunning());

    QStringList expected = savedParts();
    // The request went in in reverse order, so the results are compared with the list in text
    // order.
    std::sort(expected.begin(), expected.end());
    QCOMPARE(partNumbersOf(log.batchLists.first()), expected);
    QCOMPARE(partNumbersOf(log.batchListsWithErrors.first()), expected);
    const QMap<QString, QString> failed = log.batchErrors.first();
    // The five not-found and four unserved parts. The first have an exact text; for the others it
    // is enough that some reason is given.
    QCOMPARE(failed.size(), 9);
    for (const QString &part : notFound)
        QCOMPARE(failed.value(part), kNotFoundText);
    for (const QString &part : unserved)
        QVERIFY2(!failed.value(part).isEmpty(), qPrintable(part));

    // Each part was asked for once, and never more than the cap at once.
    for (const QString &part : savedParts() + notFound + unserved)
        QCOMPARE(m_server.requestCount(componentsPath(part)), 1);
    // The upper bound is the rule under test. The lower bound of 2 shows that requests did
    // overlap; without it, a batch that fetched one part after another would pass as well. The
    // peak need not reach the cap, since that depends on how fast the machine is.
    const int peak = m_server.totalMaxInFlight();
    qInfo("server saw at most %d components requests at once (cap %d)", peak, cap);
    QVERIFY2(peak <= cap, qPrintable(QString::number(peak)));
    QVERIFY(peak >= 2);

    for (const QString &part : savedParts())
        QTRY_VERIFY(QFile::exists(m_cache->componentCacheDir(part) + "/cad_data.json"));

    // Again, as the export preload does after validation: every part is held, completes inside
    // its own hand-out, and the batch ends at once with nothing asked of the server.
    service.fetchMultipleComponentsData(savedParts(), true, RunStop::make());
    // The log still holds the first batch, so the second one makes 2. There is no wait before the
    // check, because the batch ends inside the call.
    QCOMPARE(log.count("allComponentsDataCollectedWithErrors"), 2);
    QCOMPARE(partNumbersOf(log.batchLists.last()), expected);
    QVERIFY(log.batchErrors.last().isEmpty());
    for (const QString &part : savedParts())
        QCOMPARE(m_server.requestCount(componentsPath(part)), 1);
}

void TestComponentService::hangingServerEndsTheBatchByItsTimeout()
{
    serveSavedParts();
    m_server.setRoute(componentsPath("C6186"), HttpResponse::hangForever());
    m_server.setRoute(componentsPath("C14663"), HttpResponse::hangForever());

    ComponentService service;
    ServiceLog log(service);
    // The two hanging parts stand first and third, so good parts have to come through while a
    // hanging one occupies its place in the queue.
    service.fetchMultipleComponentsData({"C6186", "C2040", "C14663", "C8545", "C25744"}, false,
                                        RunStop::make());
    // The time-out is injected once the three good parts are in and the two others hang at the
    // server, however long a busy machine took to get there; setting it restarts the clock.
    QTRY_COMPARE_WITH_TIMEOUT(log.count("cadDataReady"), 3, 30000);
    QTRY_COMPARE_WITH_TIMEOUT(m_server.inFlight(componentsPath("C6186")) +
                                  m_server.inFlight(componentsPath("C14663")),
                              2, 30000);
    // Three parts are in, but the batch stays open as long as two are unanswered.
    QCOMPARE(log.count("allComponentsDataCollected"), 0);
    service.setBatchTimeoutMs(400);
    QTRY_COMPARE_WITH_TIMEOUT(log.count("allComponentsDataCollectedWithErrors"), 1, 10000);
    QCOMPARE(log.count("allComponentsDataCollected"), 2);
    QVERIFY(!service.isBatchRunning());

    // A timed-out batch still delivers the parts that arrived; the two hanging ones are listed as
    // failed beside them.
    QCOMPARE(partNumbersOf(log.batchLists.first()), (QStringList{"C2040", "C25744", "C8545"}));
    const QMap<QString, QString> failed = log.batchErrors.first();
    QCOMPARE(failed.keys(), (QStringList{"C14663", "C6186"}));
    // The text names the limit in seconds: the 400 ms set above appear as 0.4.
    QVERIFY(failed.value("C6186").contains("0.4"));
    QCOMPARE(failed.value("C6186"), failed.value("C14663"));

    // The two requests still hang. Cancelled now, their late results emit nothing.
    const QStringList before = log.entries;
    service.cancelAllRequests();
    QVERIFY(settle());
    QCOMPARE(log.entries, before);
}

void TestComponentService::secondBatchIsRefusedAndReported()
{
    // 200 ms per answer keep the first batch running while the second call is made.
    serveSavedParts(200);
    ComponentService service;
    ServiceLog log(service);
    service.fetchMultipleComponentsData({"C2040", "C8545"}, false, RunStop::make());
    // The repeat and the lower-case number show that the refused parts are brought to upper case
    // and named once: three entries give two keys.
    service.fetchMultipleComponentsData({"C25744", "c6186", "C25744"}, false, RunStop::make());

    // The refused call is answered at once, naming its parts as not run.
    QCOMPARE(log.count("allComponentsDataCollectedWithErrors"), 1);
    QVERIFY(log.batchLists.first().isEmpty());
    QCOMPARE(log.batchErrors.first().keys(), (QStringList{"C25744", "C6186"}));
    QVERIFY(!log.batchErrors.first().value("C25744").isEmpty());
    QVERIFY(service.isBatchRunning());

    // The running batch goes on and ends with its own pair.
    QTRY_COMPARE_WITH_TIMEOUT(log.count("allComponentsDataCollectedWithErrors"), 2, 10000);
    QCOMPARE(partNumbersOf(log.batchLists.last()), (QStringList{"C2040", "C8545"}));
    QVERIFY(log.batchErrors.last().isEmpty());
    // A refused batch sends no request, neither at the time of the call nor after the running
    // batch has ended.
    QCOMPARE(m_server.requestCount(componentsPath("C25744")), 0);
}

void TestComponentService::emptyBatchEndsAtOnce()
{
    ComponentService service;
    ServiceLog log(service);
    service.fetchMultipleComponentsData({"", ""}, true, RunStop::make());
    // Both signals of the pair arrive before the call returns, the plain one first, so a receiver
    // that waits for the end of a batch is served even if there was nothing to do.
    QCOMPARE(log.entries,
             (QStringList{"allComponentsDataCollected", "allComponentsDataCollectedWithErrors"}));
    QVERIFY(log.batchLists.first().isEmpty());
    QVERIFY(log.batchErrors.first().isEmpty());
    QVERIFY(!service.isBatchRunning());

    // A receiver may start the next batch from inside the pair.
    serveSavedParts();
    // Starting a batch inside the signal works only if the service has ceased to count the old one
    // as running before it emits; otherwise the new one would be refused. The isEmpty() test ends
    // the chain, as the batch with C2040 comes back with one part.
    connect(&service, &ComponentService::allComponentsDataCollectedWithErrors, this,
            [&service](const QList<ComponentData> &list) {
                if (list.isEmpty())
                    service.fetchMultipleComponentsData({"C2040"}, false, RunStop::make());
            });
    service.fetchMultipleComponentsData({}, false, RunStop::make());
    // One pair from the first empty batch, one from the second, and one from the batch started
    // inside it.
    QTRY_COMPARE(log.count("allComponentsDataCollectedWithErrors"), 3);
    QCOMPARE(partNumbersOf(log.batchLists.last()), QStringList{"C2040"});
}

void TestComponentService::lateResultsAfterCancelAllEmitNothing()
{
    // The server holds the answers until the test releases them, which it does only after the
    // cancel: on a loaded machine the requests reach the server far apart, and an answer that
    // came back before the cancel would rightly be a result.
    for (const QString &part : savedParts())
        m_server.setRoute(componentsPath(part),
                          HttpResponse::json(savedAnswer(part + ".json")).heldUntilReleased());
    m_server.setRoute(
        kSearchPath,
        HttpResponse::json(productSearchAnswer(QJsonArray{savedProductAs("C2040", origin())}))
            .heldUntilReleased());
    ComponentService service;
    ServiceLog log(service);
    service.fetchComponentData("C2040", false);
    service.fetchMultipleComponentsData({"C8545", "C25744"}, false, RunStop::make());
    service.fetchBatchPreviewImages({"C2040"});
    // Waits until a batch request and the catalogue search have reached the server, so that the
    // cancel meets requests under way and not just queued ones.
    QTRY_VERIFY_WITH_TIMEOUT(m_server.requestCount(componentsPath("C8545")) == 1 &&
                                 m_server.requestCount(kSearchPath) == 1,
                             30000);

    service.cancelAllRequests();
    // Releases the routes of all saved parts, including those not asked for here, so that no held
    // answer keeps settle() waiting for an exchange to end.
    for (const QString &part : savedParts())
        m_server.releaseHeld(componentsPath(part));
    m_server.releaseHeld(kSearchPath);
    QVERIFY(settle());
    // Neither the answers nor the cancellations show up as results or failures.
    QVERIFY2(log.entries.isEmpty(), qPrintable(log.entries.join('|')));

    // A new request goes out again and is answered (at once, now).
    service.abortBatchFetch();
    // Replaces the held route; the released first answer and this new one together make the two
    // requests counted below.
    m_server.setRoute(componentsPath("C2040"), HttpResponse::json(savedAnswer("C2040.json")));
    service.fetchComponentData("C2040", false);
    QTRY_COMPARE(log.count("cadDataReady"), 1);
    QCOMPARE(m_server.requestCount(componentsPath("C2040")), 2);
}

void TestComponentService::cachedPartComesWithItsFiles_data()
{
    QTest::addColumn<bool>("fetch3D");
    QTest::addRow("with 3D") << true;
    QTest::addRow("without 3D") << false;
}

void TestComponentService::cachedPartComesWithItsFiles()
{
    QFETCH(bool, fetch3D);
    const QString uuid = QStringLiteral("e80246a9471445bfb635be848806a22e");
    serveSavedParts();
    QVERIFY(cacheThroughAService("C6186"));
    const QByteArray pdf("%PDF-1.4\n% test datasheet\n");
    // Puts the files straight into the cache, as if an earlier run had fetched them. The image
    // goes under index 1, so index 0 and 2 stay empty and the order of the list can be checked.
    m_cache->saveDatasheet("C6186", pdf, "pdf", 0);
    m_cache->savePreviewImage("C6186", testJpeg(3), 1, 0);
    m_cache->saveModel3D(uuid, savedAnswer("C6186.obj"), "obj", 0);

    ComponentService service;
    ServiceLog log(service);
    service.fetchComponentData("C6186", fetch3D);
    QTRY_COMPARE(log.count("previewImagesReady"), 1);
    // The CAD data comes first and its files follow. A comparison of the whole list also shows
    // that no failure or further signal was mixed in.
    QCOMPARE(log.entries, (QStringList{"cadDataReady C6186", "datasheetReady C6186",
                                       "previewImagesReady C6186"}));
    QCOMPARE(m_server.requestCount(componentsPath("C6186")), 1);
    QCOMPARE(log.datasheet, pdf);
    // The list keeps a place for each of three images and leaves an empty string where none is
    // cached, so a position in it equals the image index.
    QCOMPARE(log.encodedImages.size(), 3);
    QVERIFY(log.encodedImages.at(0).isEmpty());
    QCOMPARE(QByteArray::fromBase64(log.encodedImages.at(1).toLatin1()), testJpeg(3));
    QVERIFY(log.encodedImages.at(2).isEmpty());

    const ComponentData data = log.cadData.value("C6186");
    QCOMPARE(data.model3DData->uuid, uuid);
    // Without 3D the part still names its model by uuid, but the model's bytes are not loaded
    // although they are in the cache.
    QCOMPARE(data.model3DObjData.isEmpty(), !fetch3D);
    if (fetch3D)
        QCOMPARE(data.model3DObjData, savedAnswer("C6186.obj"));
}

void TestComponentService::brokenCacheEntryFallsBackToTheNetwork_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("content"); // empty: the file is removed
    QTest::addRow("metadata removed") << "component.json" << QByteArray();
    // Whole at both ends, so that only the load finds the fault: it trashes the file.
    QTest::addRow("CAD answer broken inside") << "cad_data.json" << QByteArray("{\"x\": [}");
    QTest::addRow("CAD answer cut off") << "cad_data.json" << QByteArray("{\"x\": [");
    // A whole, valid answer of another part (a 100 nF capacitor): set aside, and the part's own
    // answer fetched and stored in its place.
    QTest::addRow("another part's CAD answer") << "cad_data.json" << resultOf("C14663");
}

void TestComponentService::brokenCacheEntryFallsBackToTheNetwork()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, content);
    serveSavedParts();
    QVERIFY(cacheThroughAService("C25744"));
    const QString path = QDir(m_cache->componentCacheDir("C25744")).filePath(file);
    // An empty content column means that the file is deleted; other rows overwrite it with their
    // bytes.
    if (content.isEmpty()) {
        QVERIFY(QFile::remove(path));
    } else {
        QFile broken(path);
        QVERIFY(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(broken.write(content), qint64(content.size()));
    }

    ComponentService service;
    ServiceLog log(service);
    service.fetchComponentData("C25744", false);
    QTRY_COMPARE(log.count("cadDataReady"), 1);
    // One request from filling the cache and one from falling back; a damaged entry that was
    // served as it is would leave the count at 1.
    QCOMPARE(m_server.requestCount(componentsPath("C25744")), 2);
    QVERIFY(log.cadData.value("C25744").isValid());
    QVERIFY(log.errors.isEmpty());
    // The part's own data, and its own answer in the cache again.
    QCOMPARE(log.cadData.value("C25744").name,
             savedAnswerObject("C25744").value("result").toObject().value("title").toString());
    QVERIFY(settle());
    // The CAD file must hold the fetched result again, byte for byte. The save is queued, hence
    // settle() before it.
    if (file == QLatin1String("cad_data.json"))
        QCOMPARE(m_cache->loadCadData("C25744"), resultOf("C25744"));
    // The row with the other part's answer also expects the displaced file, with its bytes
    // unchanged, in the trash.
    if (content == resultOf("C14663"))
        QVERIFY(isInTrash(path, content));
}

void TestComponentService::otherPartsAnswerIsNeverTakenForThePart_data()
{
    QTest::addColumn<QString>("language"); // of the run
    QTest::addColumn<bool>("cached");      // the cache entry holds C14663's answer
    // The part whose answer the server gives; empty: none, "404": the service's not found,
    // "malformed": a body that is no JSON.
    QTest::addColumn<QString>("answeredBy");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("switched"); // the error after a switch to the other language

    // Each expected text is a lead-in about the cached data plus the reason the new fetch failed.
    // The "cached, not found again" row, for example, expects zhRefetch + zhNotFound and, after
    // the switch, enRefetch + enNotFound: both halves must change language together.
    const QString zhRefetch =
        QStringLiteral("缓存中 C25744 的 CAD 数据属于另一个元器件 C14663，未使用；重新获取失败: ");
    const QString enRefetch =
        QStringLiteral("The cached CAD data of C25744 belongs to another part, C14663, and was not "
                       "used; fetching it again failed: ");
    const QString zhNotFound = QStringLiteral("元器件不存在（404）");
    const QString enNotFound = QStringLiteral("Component not found (404)");
    const QString zhMalformed = QStringLiteral("无法解析 CAD 数据应答的 JSON");
    const QString enMalformed = QStringLiteral("Failed to parse CAD response JSON");
    const QString wrongAnswer = QStringLiteral("请求的是 C25744，EasyEDA 返回的却是 C14663 的数据");
    // Offline, or the service does not know the part any more.
    QTest::addRow("cached, not found again")
        << "zh_CN" << true << "404" << zhRefetch + zhNotFound << enRefetch + enNotFound;
    QTest::addRow("cached, not found again, in English")
        << "en" << true << "404" << enRefetch + enNotFound << zhRefetch + zhNotFound;
    // The fetch's words are English where they are made; the whole text is in one language.
    QTest::addRow("cached, a malformed answer again")
        << "zh_CN" << true << "malformed" << zhRefetch + zhMalformed << enRefetch + enMalformed;
    QTest::addRow("cached, a malformed answer again, in English")
        << "en" << true << "malformed" << enRefetch + enMalformed << zhRefetch + zhMalformed;
    // The empty last column makes the test stop before the language switch, so the wrong-answer
    // text is checked in one language only.
    QTest::addRow("cached, the service answers with the same other part")
        << "zh_CN" << true << "C14663" << zhRefetch + wrongAnswer << QString();
    QTest::addRow("not cached, the service answers with another part")
        << "zh_CN" << false << "C14663" << wrongAnswer << QString();
}

void TestComponentService::otherPartsAnswerIsNeverTakenForThePart()
{
    QFETCH(QString, language);
    QFETCH(bool, cached);
    QFETCH(QString, answeredBy);
    QFETCH(QString, error);
    QFETCH(QString, switched);
    // Held by pointer so that it can be taken away in the middle of the test, before the catalogue
    // of the other language is installed.
    auto catalogue = std::make_unique<InstalledCatalogue>(language);
    QVERIFY(catalogue->installed());
    if (cached) {
        serveSavedParts();
        QVERIFY(cacheThroughAService("C25744"));
        // Overwrites the CAD file after the part was cached properly: folder and metadata belong
        // to C25744, the answer inside to C14663.
        QVERIFY(writeBytes(m_cache->componentCacheDir("C25744") + "/cad_data.json",
                           resultOf("C14663")));
    }
    // Set after the cache was filled, since it replaces the good route that serveSavedParts() gave
    // this part. The malformed body is cut off inside its array, so it cannot be parsed.
    m_server.setRoute(componentsPath("C25744"),
                      answeredBy == QLatin1String("404")
                          ? HttpResponse::json(savedAnswer("not-found-C911202.json"))
                      : answeredBy == QLatin1String("malformed")
                          ? HttpResponse::json(QByteArray("{\"success\": true, \"result\": ["))
                          : HttpResponse::json(savedAnswer(answeredBy + ".json")));

    ComponentService service;
    ServiceLog log(service);
    service.fetchComponentData("C25744", false);
    QTRY_COMPARE(log.count("fetchError"), 1);
    QCOMPARE(log.errors, (QMap<QString, QString>{{"C25744", error}}));
    QCOMPARE(log.count("cadDataReady"), 0);
    // A failed fetch must not leave the foreign data held in memory either.
    QVERIFY(!service.getComponentData("C25744").isValid());
    QVERIFY(settle());
    // Nothing of the other part was stored under this number.
    QVERIFY(m_cache->loadCadData("C25744").isEmpty());
    QVERIFY(!QFile::exists(m_cache->componentCacheDir("C25744") + "/cad_data.json"));

    // Where the text is shown after a switch of the language, it is said whole in the new one.
    if (switched.isEmpty())
        return;
    // The first catalogue goes before the second is installed, so the two languages are not active
    // together.
    catalogue.reset();
    const InstalledCatalogue other(language == QLatin1String("en") ? QStringLiteral("zh_CN")
                                                                   : QStringLiteral("en"));
    QVERIFY(other.installed());
    // Takes the text as it was shown and looks for its form in the language now installed. The
    // comparison is with a filled optional, so a text that is not recognised fails as well.
    QCOMPARE(RetranslatableText::retranslated(error), std::optional<QString>(switched));
}

void TestComponentService::otherPartsModelInTheRecordIsNeverTheParts_data()
{
    QTest::addColumn<bool>("batch");
    QTest::addColumn<bool>("ownCached"); // the part's own model is in the cache
    QTest::addRow("one part, own model cached") << false << true;
    QTest::addRow("one part, own model not cached") << false << false;
    QTest::addRow("batch, own model cached") << true << true;
    QTest::addRow("batch, own model not cached") << true << false;
}

void TestComponentService::otherPartsModelInTheRecordIsNeverTheParts()
{
    QFETCH(bool, batch);
    QFETCH(bool, ownCached);
    const QString own = QStringLiteral("76b360a9d4c54384a4e47d7e5af156df");
    const QString foreign = QStringLiteral("e80246a9471445bfb635be848806a22e"); // C6186's
    serveSavedParts();
    // Fills the cache with a regular record first; the model entry is then changed by hand.
    QVERIFY(cacheThroughAService("C2040"));
    // The record of C2040 names the model of C6186, which is in the cache; the answer names
    // C2040's own.
    m_cache->saveModel3D(foreign, savedAnswer("C6186.obj"), "obj", 0);
    if (ownCached)
        m_cache->saveModel3D(own, savedAnswer("C1027.obj"), "obj", 0);
    QJsonObject metadata = m_cache->loadMetadata("C2040");
    // Makes sure the record names the part's own model to begin with, so that the insert below
    // really changes it.
    QCOMPARE(metadata.value("model3duuid").toString(), own);
    metadata.insert("model3duuid", foreign);
    QVERIFY(m_cache->saveMetadata("C2040", metadata));

    ComponentService service;
    ServiceLog log(service);
    ComponentData data;
    // Both ways of asking are covered: a batch hands its data over in a list, a single fetch
    // through cadDataReady. Both ask for the 3D data.
    if (batch) {
        service.fetchMultipleComponentsData({"C2040"}, true, RunStop::make());
        QTRY_COMPARE(log.batchListsWithErrors.size(), 1);
        QCOMPARE(log.batchListsWithErrors.first().size(), 1);
        data = log.batchListsWithErrors.first().first();
    } else {
        service.fetchComponentData("C2040", true);
        QTRY_COMPARE(log.count("cadDataReady"), 1);
        data = log.cadData.value("C2040");
    }
    // Served from the cache (the answer is the part's own), with the model its answer names.
    QCOMPARE(m_server.requestCount(componentsPath("C2040")), 1);
    QVERIFY(data.model3DData);
    QCOMPARE(data.model3DData->uuid, own);
    // With the own model cached, its bytes are returned. Without it the data stays empty: no bytes
    // at all rather than those of the other part's model, which is in the cache in both cases.
    QCOMPARE(data.model3DObjData, ownCached ? savedAnswer("C1027.obj") : QByteArray());
    QVERIFY(log.errors.isEmpty());
    QVERIFY(settle());
    // The wrong entry is also dropped from the stored record, so it cannot mislead a later load.
    // The save is queued, hence settle() before the check.
    QVERIFY(!m_cache->loadMetadata("C2040").contains("model3duuid"));
}

void TestComponentService::cancelledAnswerNeverReachesTheNextRequest()
{
    // The first request's answer (not found) comes after it was cancelled and the part was
    // asked for again; only the second request's answer may reach the caller.
    m_server.setRoute(
        componentsPath("C2040"),
        QList<HttpResponse>{HttpResponse::json(savedAnswer("not-found-C911202.json")).delayed(400),
                            HttpResponse::json(savedAnswer("C2040.json")).delayed(900)});
    ComponentService service;
    ServiceLog log(service);
    service.fetchComponentData("C2040", false);
    // The first request must have reached the server before the cancel; otherwise the second one
    // would be given the "not found" answer.
    QTRY_COMPARE(m_server.inFlight(componentsPath("C2040")), 1);
    service.cancelRequest("C2040");
    service.fetchComponentData("C2040", false);
    // Waits for whichever result comes first, so that a wrong fetchError is reported by the next
    // comparison at once and not by a time-out.
    QTRY_COMPARE_WITH_TIMEOUT(log.count("cadDataReady") + log.count("fetchError"), 1, 20000);
    QCOMPARE(log.entries, QStringList{"cadDataReady C2040"});
    QCOMPARE(m_server.requestCount(componentsPath("C2040")), 2);
    QVERIFY(log.cadData.value("C2040").isValid());
}

void TestComponentService::clearBetweenAnswerAndSaveLeavesNoNamelessPart()
{
    serveSavedParts();
    ComponentService service;
    ServiceLog log(service);
    {
        // Its scope has to end before waitForPendingSaves(), because the saves queued behind it
        // can run only after it is gone. The clear falls inside the scope, between the answer and
        // its saves.
        PoolBlocker blocker; // the saves of the answer wait behind it
        service.fetchComponentData("C2040", false);
        QTRY_COMPARE(log.count("cadDataReady"), 1);
        service.clearCache();
    }
    m_cache->waitForPendingSaves();
    // Both writes were dropped: a CAD file would be served later with an empty name.
    QVERIFY(!QFile::exists(m_cache->componentCacheDir("C2040") + "/cad_data.json"));
    QVERIFY(!m_cache->hasSymbolFootprintCache("C2040"));
}

void TestComponentService::catalogueDataAndPreviewsReachTheRecord()
{
    serveSavedParts();
    const QJsonObject product = savedProductAs("C2040", origin());
    m_server.setRoute(kSearchPath, HttpResponse::json(productSearchAnswer(QJsonArray{product})));
    const QStringList paths = imagePathsOf(product);
    // Serves a different picture for each index, so a mix-up of positions shows in the bytes.
    for (int i = 0; i < paths.size(); ++i)
        m_server.setRoute(paths.at(i), HttpResponse::json(testJpeg(i)));

    ComponentService service;
    ServiceLog log(service);
    service.fetchComponentData("C2040", false);
    QTRY_COMPARE(log.count("cadDataReady"), 1);
    service.fetchBatchPreviewImages({"c2040"});
    QTRY_VERIFY_WITH_TIMEOUT(log.count("allImagesReady") == 1, 15000);

    // Leaves out the cadDataReady of the first fetch, so that what follows belongs to the preview
    // request.
    const QStringList entries = log.entries.mid(1);
    QCOMPARE(entries.first(), QStringLiteral("lcscDataUpdated C2040"));
    QCOMPARE(log.count("previewImageReady"), 3);
    QCOMPARE(log.count("previewImageDataReady"), 3);
    // The two summary signals close the sequence, after the catalogue data and the single images.
    QCOMPARE(entries.mid(entries.size() - 2),
             (QStringList{"previewImagesReady C2040", "allImagesReady C2040"}));
    QCOMPARE(log.imageSizes.first(), QSize(16, 12));
    QCOMPARE(log.encodedImages.size(), 3);
    // Both lists are read by image index, whatever the order of arrival: entry i must be picture
    // i, encoded in one list and as a file on disk in the other.
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(QByteArray::fromBase64(log.encodedImages.at(i).toLatin1()), testJpeg(i));
        QCOMPARE(readFile(log.imagePaths.at(i)), testJpeg(i));
    }

    const QString mpn = product.value("device_info")
                            .toObject()
                            .value("attributes")
                            .toObject()
                            .value("Manufacturer Part")
                            .toString();
    QCOMPARE(log.manufacturerPart, mpn);
    const ComponentData held = service.getComponentData("C2040");
    QCOMPARE(held.manufacturerPart, mpn);
    QCOMPARE(held.previewImages.size(), 3);
    QCOMPARE(held.previewImageData.size(), 3);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(held.previewImageData.at(i), testJpeg(i));
    // Catalogue data and images are added to the held record; the CAD data fetched before stays in
    // it.
    QVERIFY(held.symbolData);

    // The catalogue data reaches component.json too.
    QTRY_COMPARE(m_cache->loadComponentData("C2040")
                     ? m_cache->loadComponentData("C2040")->manufacturerPart
                     : QString(),
                 mpn);
}

void TestComponentService::descriptionEditSurvivesReuse()
{
    serveSavedParts();
    ComponentService service;
    ServiceLog log(service);
    service.fetchComponentData("C46749", false);
    QTRY_COMPARE(log.count("cadDataReady"), 1);
    // Taken before the edit, to check afterwards that a record already handed out does not change
    // along with the held one.
    const ComponentData before = service.getComponentData("C46749");
    const QString oldText = before.symbolData->info.description;

    // One call changes the description of the symbol and of the footprint; both are checked
    // because they are separate records.
    service.updateComponentData("c46749", "Timer for the blinker");
    const ComponentData after = service.getComponentData("C46749");
    QCOMPARE(after.symbolData->info.description, QStringLiteral("Timer for the blinker"));
    QCOMPARE(after.footprintData->info.description, QStringLiteral("Timer for the blinker"));
    // What was handed out before keeps its records.
    QCOMPARE(before.symbolData->info.description, oldText);
    QCOMPARE(after.name, before.name);

    // Served again from memory (as the export preload does), the edit is still there.
    service.fetchMultipleComponentsData({"C46749"}, true, RunStop::make());
    QTRY_COMPARE(log.count("allComponentsDataCollectedWithErrors"), 1);
    QCOMPARE(log.batchLists.first().first().symbolData->info.description,
             QStringLiteral("Timer for the blinker"));
    QCOMPARE(service.getComponentData("C46749").footprintData->info.description,
             QStringLiteral("Timer for the blinker"));
    // The edited part is served without a new request. A fetched answer would bring back the old
    // description.
    QCOMPARE(m_server.requestCount(componentsPath("C46749")), 1);
}

void TestComponentService::clearCacheKeepsHeldEntries()
{
    serveSavedParts();
    ComponentService service;
    ServiceLog log(service);
    service.fetchComponentData("C8545", false);
    QTRY_COMPARE(log.count("cadDataReady"), 1);
    const quint64 generation = m_cache->cacheGeneration();
    service.clearCache();
    // Clearing raises the generation by exactly one.
    QCOMPARE(m_cache->cacheGeneration(), generation + 1);
    // After the clear the part can no longer be read through getComponentData, yet the service
    // still has it: the next fetch answers within the call and the server's count stays at 1. Only
    // then is the record readable again.
    QVERIFY(!service.getComponentData("C8545").isValid());

    service.fetchComponentData("C8545", false);
    QCOMPARE(log.count("cadDataReady"), 2);
    QVERIFY(service.getComponentData("C8545").isValid());
    QCOMPARE(m_server.requestCount(componentsPath("C8545")), 1);
}

void TestComponentService::datasheetBytesSetTheFormat_data()
{
    QTest::addColumn<QString>("datasheetUrl");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("format");
    QTest::addRow("PDF") << "https://localhost/a.pdf" << QByteArray("%PDF-1.7 body") << "pdf";
    QTest::addRow("page behind a PDF address")
        << "https://localhost/a.pdf" << QByteArray("<html>login</html>") << "html";
    // Four bytes, "%PDF" without what follows, are not enough to count as a PDF.
    QTest::addRow("too short") << "https://localhost/a.pdf" << QByteArray("%PDF") << "html";
    // The address decides first and its case does not matter: with .HTML at the end, even bytes
    // that begin like a PDF are stored as html.
    QTest::addRow("HTML address stays HTML")
        << "https://localhost/A.HTML" << QByteArray("%PDF-1.7 body") << "html";
}

void TestComponentService::datasheetBytesSetTheFormat()
{
    QFETCH(QString, datasheetUrl);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, format);

    serveSavedParts();
    ComponentService service;
    ServiceLog log(service);
    // The image service is a child object of the component service. The test emits its signals
    // directly, which leaves out the network and gives full control over the bytes and the
    // address.
    auto *images = service.findChild<LcscImageService *>();
    QVERIFY(images);

    // Without a request for the part, catalogue data and datasheets are dropped.
    emit images->lcscDataReady("C8545", "2N7002", datasheetUrl, {});
    emit images->datasheetReady("C8545", bytes);
    QVERIFY(log.entries.isEmpty());

    service.fetchComponentData("C8545", false);
    QTRY_COMPARE(log.count("cadDataReady"), 1);
    // The address has to come before the bytes, since the format depends on both.
    emit images->lcscDataReady("c8545", "2N7002", datasheetUrl, {});
    emit images->datasheetReady("c8545", bytes);
    // The two signals treat the number differently: lcscDataUpdated reports it in upper case,
    // datasheetReady passes it on as it came. Both still reach the held record of C8545.
    QCOMPARE(log.entries.mid(1), (QStringList{"lcscDataUpdated C8545", "datasheetReady c8545"}));
    QCOMPARE(log.datasheet, bytes);
    const ComponentData held = service.getComponentData("C8545");
    QCOMPARE(held.manufacturerPart, QStringLiteral("2N7002"));
    QCOMPARE(held.datasheet, datasheetUrl);
    QCOMPARE(held.datasheetData, bytes);
    QCOMPARE(held.datasheetFormat, format);
}

void TestComponentService::readsPartNumbersFromTextAndBomFiles()
{
    ComponentService service;
    // C12345 is found inside the longer word ABC12345, c2040 and C2040 count as one part, and
    // C0603 is not taken for a part number.
    QCOMPARE(service.extractComponentIds(QStringLiteral("ABC12345, c2040 C2040 C0603")),
             (QStringList{"C12345", "C2040"}));

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("bom.csv"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Holds one number in two cases and one in quotes, beside references such as R1; the result
    // names each part once, in upper case and in order of first appearance.
    file.write("Ref,LCSC\nR1,c25744\nR2,\"C2040\"\nR3,C25744\n");
    // Closed before parsing, so that the buffered text is on disk when the parser opens the file
    // by its path.
    file.close();
    QCOMPARE(service.parseBomFile(path), (QStringList{"C25744", "C2040"}));

    // Has to be registered before the call that logs the warning. It also makes the test fail if
    // the warning does not come.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^BomParser: File does not exist: "));
    QVERIFY(service.parseBomFile(dir.filePath(QStringLiteral("absent.csv"))).isEmpty());
}

CORVANE_TEST_MAIN(TestComponentService)
#include "tst_ComponentService.moc"
