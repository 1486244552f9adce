#include "services/component/CadResponseParser.h"

#include "core/network/NetworkClient.h"
#include "core/network/ResourceType.h"
#include "core/network/UrlPolicy.h"

#include "export/core/ExportMessageText.h"

#include "support/LanguageWords.h"
#include "support/ServiceTestData.h"
#include "support/ServiceTestEnvironment.h"
#include "support/TestGzip.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTranslator>
#include <QtConcurrent>
#include <QtTest>

#include <memory>

using namespace Corvane;
using namespace Corvane::Test;

Q_DECLARE_METATYPE(Corvane::Test::HttpResponse)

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
    void networkRefusalsAreSaidInTheLanguage_data();
    void networkRefusalsAreSaidInTheLanguage();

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
    QFuture<CadFetchTaskResult> future = QtConcurrent::run(
        [part, client] { return CadResponseParser(part, client, RunStop::make()); });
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

void TestCadResponseParser::networkRefusalsAreSaidInTheLanguage_data()
{
    QTest::addColumn<HttpResponse>("response");
    // Patterns of the whole text in each language; a capture holds Qt's own words, which are
    // kept as the technical reason after the text of the language.
    QTest::addColumn<QString>("english");
    QTest::addColumn<QString>("chinese");

    constexpr qint64 cap = 20 * 1024 * 1024; // the components answer's limit
    QTest::addRow("answer over the limit")
        << HttpResponse::json(QByteArray(cap + 1, ' '))
        << QStringLiteral("Response too large: %1 bytes \\(limit %2\\)").arg(cap + 1).arg(cap)
        << QStringLiteral("回答过大：%1 字节（上限 %2）").arg(cap + 1).arg(cap);
    QByteArray broken = gzipCompress(savedAnswer("C25744.json"));
    broken.truncate(broken.size() / 2);
    QTest::addRow("gzip body that does not inflate")
        << HttpResponse::json(broken) << QStringLiteral("Gzip decompression failed")
        << QStringLiteral("gzip 解压失败");
    const int cadType = int(ResourceType::CadData);
    QTest::addRow("redirect to a disallowed host")
        << HttpResponse::redirect(QUrl("https://corvane-elsewhere.example/components"))
        << QStringLiteral("Redirect to disallowed URL: URL host 'corvane-elsewhere\\.example' is "
                          "not allowed for resource type %1")
               .arg(cadType)
        << QStringLiteral(
               "重定向到不允许的地址：地址的主机“corvane-elsewhere\\.example”不允许用于资源"
               "类型 %1")
               .arg(cadType);
    QTest::addRow("refused by the service")
        << HttpResponse::text(403, "busy")
        << QStringLiteral("HTTP 403: Access forbidden; the server refused the request and may be "
                          "limiting requests, try again later \\((.+)\\)")
        << QStringLiteral(
               "服务器回答 HTTP 403：访问被禁止：服务器拒绝了请求，可能是在限制请求的次数，"
               "请稍后再试（(.+)）");
    QTest::addRow("server error") << HttpResponse::text(410, "gone")
                                  << QStringLiteral("HTTP 410: (.+)")
                                  << QStringLiteral("服务器回答 HTTP 410：(.+)");
}

// A components answer the network layer refuses fails the part with the network's own text,
// which the log keeps in English; where a user reads it (the console's line of a part the
// preload could not fetch, the window's row) it is said in the run's language, Qt's own words
// for a failed transfer kept after it.
void TestCadResponseParser::networkRefusalsAreSaidInTheLanguage()
{
    QFETCH(HttpResponse, response);
    QFETCH(QString, english);
    QFETCH(QString, chinese);

    m_server.setRoute(componentsPath("C25744"), response);
    CadFetchTaskResult outcome;
    QVERIFY2(fetch("C25744", NetworkClient::instance(), &outcome), "no answer in time");
    QVERIFY(!outcome.success);
    const QRegularExpression logged(QRegularExpression::anchoredPattern(english));
    QVERIFY2(logged.match(outcome.errorMessage).hasMatch(), qPrintable(outcome.errorMessage));

    for (const auto &[language, pattern] :
         {std::pair{QStringLiteral("en"), english}, std::pair{QStringLiteral("zh_CN"), chinese}}) {
        QTranslator translator;
        QVERIFY(translator.load(QStringLiteral(":/i18n/translations_corvane_%1.qm").arg(language)));
        QVERIFY(QCoreApplication::installTranslator(&translator));
        const QString shown = exportMessageText(outcome.errorMessage);
        QCoreApplication::removeTranslator(&translator);
        const QRegularExpressionMatch match =
            QRegularExpression(QRegularExpression::anchoredPattern(pattern)).match(shown);
        QVERIFY2(match.hasMatch(), qPrintable(language + QStringLiteral(": ") + shown));
        QString words = shown;
        if (match.lastCapturedIndex() >= 1)
            words.remove(match.capturedStart(1), match.capturedLength(1));
        words.remove(QRegularExpression(QStringLiteral("\\bHTTP\\b|\\bgzip\\b|\\bhttps\\b|"
                                                       "corvane-elsewhere\\.example")));
        QVERIFY2(Test::otherLanguageWordsOf(words, language).isEmpty(),
                 qPrintable(language + QStringLiteral(": ") + shown));
    }
}

CORVANE_TEST_GUILESS_MAIN(TestCadResponseParser)
#include "tst_CadResponseParser.moc"
