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

namespace {} // namespace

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
    CadFetchTaskResult fetch(const QString &part, INetworkClient *client);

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

CadFetchTaskResult TestCadResponseParser::fetch(const QString &part, INetworkClient *client)
{
    // Blocking, so it runs on a worker thread while this thread's event loop serves the client.
    QFuture<CadFetchTaskResult> future =
        QtConcurrent::run([part, client] { return CadResponseParser(part, client); });
    if (!QTest::qWaitFor([&] { return future.isFinished(); }, 20000))
        qFatal("the components request did not return");
    return future.result();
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
    const CadFetchTaskResult outcome = fetch("C25744", NetworkClient::instance());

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
    const CadFetchTaskResult outcome = fetch("C2040", NetworkClient::instance());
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
    const CadFetchTaskResult outcome = fetch("C8545", nullptr);
    QVERIFY2(outcome.success, qPrintable(outcome.errorMessage));
    QCOMPARE(outcome.data.lcscId, QStringLiteral("C8545"));
    QCOMPARE(m_server.requestCount(componentsPath("C8545")), 1);
}

CORVANE_TEST_GUILESS_MAIN(TestCadResponseParser)
#include "tst_CadResponseParser.moc"
