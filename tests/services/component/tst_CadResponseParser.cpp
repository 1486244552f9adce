#include "services/component/CadResponseParser.h"

#include "core/network/NetworkClient.h"
#include "core/network/UrlPolicy.h"

#include "support/ServiceTestData.h"
#include "support/ServiceTestEnvironment.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtConcurrent>
#include <QtTest>

#include <memory>

using namespace Corvane;
using namespace Corvane::Test;

namespace {

// The longest a components request may take by its own policy: four attempts of 45 s each and
// the back-off between them (1, 2 and 4 s, each up to a fifth longer), with room to spare.
constexpr int kFetchBoundMs = 4 * 45000 + 9000 + 60000;

} // namespace

class TestCadResponseParser : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void envelopeChecks_data();
    void envelopeChecks();
    void requestGoesToTheComponentsPath();
    void processClientIsUsedWithoutInjection();

private:
    bool fetch(const QString &part, INetworkClient *client, CadFetchTaskResult *outcome);

    ServiceTestEnvironment m_env;
    LoopbackHttpsServer &m_server = m_env.server();
};

void TestCadResponseParser::initTestCase()
{
    QString error;
    QVERIFY2(m_env.start(&error), qPrintable(error));
}

void TestCadResponseParser::cleanupTestCase() {}

void TestCadResponseParser::init()
{
    QString error;
    QVERIFY2(m_env.beginTest(&error), qPrintable(error));
}

void TestCadResponseParser::cleanup()
{
    m_env.endTest();
}

// False when the request did not return within what its own time-outs allow.
bool TestCadResponseParser::fetch(const QString &part, INetworkClient *client,
                                  CadFetchTaskResult *outcome)
{
    // Blocking, so it runs on a worker thread while this thread's event loop serves the client.
    // The wait outlasts the request's own time-outs: a loaded machine (several sanitizer
    // programs at once and a build beside them) may take many seconds for one exchange, and a
    // shorter bound would give up on a request the parser still rightly waits for.
    QFuture<CadFetchTaskResult> future =
        QtConcurrent::run([part, client] { return CadResponseParser(part, client); });
    if (!QTest::qWaitFor([&] { return future.isFinished(); }, kFetchBoundMs)) {
        NetworkClient::instance()->cancelAll(); // wakes the worker, which would block the pool
        future.waitForFinished();
        return false;
    }
    *outcome = future.result();
    return true;
}

void TestCadResponseParser::envelopeChecks_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("error"); // empty: success; "*": any text of the client

    const QByteArray c25744 = savedAnswer("C25744.json");
    QJsonObject withoutSuccess = QJsonDocument::fromJson(c25744).object();
    withoutSuccess.remove("success");
    QTest::addRow("saved answer") << 200 << c25744 << "";
    QTest::addRow("not found answer, whatever its message")
        << 200 << savedAnswer("not-found-C911202.json") << QString("元器件不存在（404）");
    QTest::addRow("failure without message")
        << 200 << QByteArray(R"({"success":false,"code":500,"message":""})")
        << "API returned success=false";
    QTest::addRow("failure with message")
        << 200 << QByteArray(R"({"success":false,"code":429,"message":"Too many requests"})")
        << "Too many requests";
    QTest::addRow("success as a string counts as failure")
        << 200 << QByteArray(R"({"success":"true","code":0,"result":{"title":"x"}})")
        << "API returned success=false";
    QTest::addRow("no success key") << 200 << QJsonDocument(withoutSuccess).toJson() << "";
    QTest::addRow("null result") << 200 << QByteArray(R"({"success":true,"result":null})")
                                 << "API response missing result field";
    QTest::addRow("no result") << 200 << QByteArray(R"({"success":true,"code":0})")
                               << "API response missing result field";
    QTest::addRow("empty result") << 200 << QByteArray(R"({"success":true,"result":{}})")
                                  << "Empty CAD data";
    QTest::addRow("string result")
        << 200 << QByteArray(R"({"success":true,"result":"C1"})") << "Empty CAD data";
    QTest::addRow("array body") << 200 << QByteArray(R"([{"success":true}])")
                                << "Failed to parse CAD response JSON";
    QTest::addRow("HTML body") << 200 << QByteArray("<!DOCTYPE html><p>busy</p>")
                               << "Failed to parse CAD response JSON";
    QTest::addRow("HTTP failure") << 404 << QByteArray("gone") << "*";
}

void TestCadResponseParser::envelopeChecks()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, error);

    m_server.setRoute(componentsPath("C25744"), HttpResponse::json(body, status));
    CadFetchTaskResult outcome;
    QVERIFY2(fetch("C25744", NetworkClient::instance(), &outcome), "no answer in time");

    QCOMPARE(outcome.componentId, QStringLiteral("C25744"));
    if (error.isEmpty()) {
        QVERIFY2(outcome.success, qPrintable(outcome.errorMessage));
        QVERIFY(outcome.errorMessage.isEmpty());
        QVERIFY(outcome.data.symbolData);
        QVERIFY(outcome.data.footprintData);
        QCOMPARE(outcome.cadData.value("title").toString(), QStringLiteral("0402WGF1002TCE"));
    } else if (error == "*") {
        QVERIFY(!outcome.success);
        QVERIFY(!outcome.errorMessage.isEmpty());
        QVERIFY(outcome.errorMessage != QStringLiteral("CAD request failed"));
    } else {
        QVERIFY(!outcome.success);
        QCOMPARE(outcome.errorMessage, error);
        QVERIFY(!outcome.data.symbolData);
    }
    QCOMPARE(m_server.requestCount(componentsPath("C25744")), 1);
}

void TestCadResponseParser::requestGoesToTheComponentsPath()
{
    m_server.setRoute(componentsPath("C2040"), HttpResponse::json(savedAnswer("C2040.json")));
    CadFetchTaskResult outcome;
    QVERIFY2(fetch("C2040", NetworkClient::instance(), &outcome), "no answer in time");
    QVERIFY2(outcome.success, qPrintable(outcome.errorMessage));

    const QList<RecordedRequest> seen = m_server.requests(componentsPath("C2040"));
    QCOMPARE(seen.size(), 1);
    QCOMPARE(seen.first().method, QByteArray("GET"));
    QCOMPARE(seen.first().query, QStringLiteral("version=6.5.51"));
    QVERIFY(seen.first().body.isEmpty());
    QCOMPARE(outcome.data.model3DData->uuid, QStringLiteral("76b360a9d4c54384a4e47d7e5af156df"));
}

void TestCadResponseParser::processClientIsUsedWithoutInjection()
{
    m_server.setRoute(componentsPath("C8545"), HttpResponse::json(savedAnswer("C8545.json")));
    CadFetchTaskResult outcome;
    QVERIFY2(fetch("C8545", nullptr, &outcome), "no answer in time");
    QVERIFY2(outcome.success, qPrintable(outcome.errorMessage));
    QCOMPARE(outcome.data.lcscId, QStringLiteral("C8545"));
    QCOMPARE(m_server.requestCount(componentsPath("C8545")), 1);
}

CORVANE_TEST_GUILESS_MAIN(TestCadResponseParser)
#include "tst_CadResponseParser.moc"
