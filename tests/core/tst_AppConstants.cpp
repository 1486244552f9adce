/*
 * Checks the URL templates of AppConstants in two ways. One test compares each template's text
 * with a URL written out in full, on the default hosts. The other installs several host tables in
 * UrlPolicy, fills the template, parses the result, and compares its parts with the table before
 * passing it to UrlPolicy's own validation. The host table is shared by the whole process, so it
 * is reset after every test.
 */
#include "core/AppConstants.h"
#include "core/network/UrlPolicy.h"

#include "support/LoopbackHttpsServer.h"
#include "support/TestSupport.h"

#include <QRegularExpression>
#include <QTest>
#include <QUrl>
#include <QUrlQuery>

using namespace Corvane;

namespace {

using TemplateFunction = QString (*)();

} // namespace

// Lets QTest carry the function pointer in a data column. The macro specializes a Qt template, so
// it has to stand at global scope, after the unnamed namespace is closed.
Q_DECLARE_METATYPE(TemplateFunction)

class TestAppConstants : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this after each data row, also when a check has failed and returned early, so
    // no row starts with a host table left by another.
    void cleanup() { UrlPolicy::resetServiceHosts(); }

    void templatesOnTheRealHosts_data();
    void templatesOnTheRealHosts();
    void templatesFollowTheHostTable_data();
    void templatesFollowTheHostTable();
};

void TestAppConstants::templatesOnTheRealHosts_data()
{
    QTest::addColumn<TemplateFunction>("function");
    QTest::addColumn<QString>("expected");

    QTest::addRow("components") << TemplateFunction(&easyedaComponentsUrlTemplate)
                                << "https://easyeda.com/api/products/%1/components?version=6.5.51";
    QTest::addRow("OBJ model") << TemplateFunction(&model3DObjUrlTemplate)
                               << "https://modules.easyeda.com/3dmodel/%1";
    QTest::addRow("STEP model") << TemplateFunction(&model3DStepUrlTemplate)
                                << "https://modules.easyeda.com/Rm2TnWb8ZcEu5YpLg9HoVf3S/%1";
}

void TestAppConstants::templatesOnTheRealHosts()
{
    QFETCH(TemplateFunction, function);
    QFETCH(QString, expected);
    const QString text = function();
    QCOMPARE(text, expected);

    // Exactly one argument: filling it leaves no placeholder behind.
    QCOMPARE(text.count(QLatin1String("%1")), 1);
    QVERIFY(!text.arg(QStringLiteral("C2040")).contains(QLatin1Char('%')));
}

void TestAppConstants::templatesFollowTheHostTable_data()
{
    QTest::addColumn<TemplateFunction>("function");
    QTest::addColumn<ResourceType>("type");
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QString>("path");

    QTest::addRow("components") << TemplateFunction(&easyedaComponentsUrlTemplate)
                                << ResourceType::CadData << "C2040"
                                << "/api/products/C2040/components";
    QTest::addRow("OBJ model") << TemplateFunction(&model3DObjUrlTemplate)
                               << ResourceType::Model3DObj << "e80246a9471445bfb635be848806a22e"
                               << "/3dmodel/e80246a9471445bfb635be848806a22e";
    QTest::addRow("STEP model") << TemplateFunction(&model3DStepUrlTemplate)
                                << ResourceType::Model3DStep << "e80246a9471445bfb635be848806a22e"
                                << "/Rm2TnWb8ZcEu5YpLg9HoVf3S/e80246a9471445bfb635be848806a22e";
}

void TestAppConstants::templatesFollowTheHostTable()
{
    QFETCH(TemplateFunction, function);
    QFETCH(ResourceType, type);
    QFETCH(QString, argument);
    QFETCH(QString, path);

    // The segment is a fixed access key of 24 letters and digits.
    QVERIFY(QRegularExpression(QStringLiteral("^[A-Za-z0-9]{24}$"))
                .match(QStringLiteral("Rm2TnWb8ZcEu5YpLg9HoVf3S"))
                .hasMatch());

    ServiceHosts ipv6 = Test::LoopbackHttpsServer::loopbackHosts();
    ipv6.easyedaDomain = QStringLiteral("::1");
    ipv6.easyedaModuleHost = QStringLiteral("::1");
    ServiceHosts withPort = Test::LoopbackHttpsServer::loopbackHosts();
    withPort.port = 40123;
    // Copied before the port is set, so that the IPv6 hosts are tried both as they were and with
    // port 40124.
    ServiceHosts ipv6WithPort = ipv6;
    ipv6WithPort.port = 40124;
    for (const ServiceHosts &hosts : {ServiceHosts(), Test::LoopbackHttpsServer::loopbackHosts(),
                                      ipv6, withPort, ipv6WithPort}) {
        // Must come before function() is called, since the template is expected to take its host
        // and port from the table in force.
        UrlPolicy::setServiceHostsForTesting(hosts);
        // StrictMode makes malformed text an invalid URL, where the default tolerant mode might
        // repair it.
        const QUrl url(function().arg(argument), QUrl::StrictMode);
        QVERIFY2(url.isValid(), qPrintable(url.errorString()));
        QCOMPARE(url.scheme(), QStringLiteral("https"));
        QCOMPARE(url.path(), path);
        const QString expectedHost =
            type == ResourceType::CadData ? hosts.easyedaDomain : hosts.easyedaModuleHost;
        QCOMPARE(url.host(), expectedHost);
        // QUrl::port() is -1 when the URL names no port, so a table without one has to hold -1 to
        // match.
        QCOMPARE(url.port(), hosts.port);
        // url.path() leaves out the query, so the version needs a check of its own.
        if (type == ResourceType::CadData)
            QCOMPARE(QUrlQuery(url).queryItemValue(QStringLiteral("version")),
                     QStringLiteral("6.5.51"));
        else
            QVERIFY(!url.hasQuery());
        // The network client would let the request through for its kind.
        QString reason;
        QVERIFY2(UrlPolicy::validateUrl(url, type, &reason), qPrintable(reason));
    }
}

CORVANE_TEST_GUILESS_MAIN(TestAppConstants)
#include "tst_AppConstants.moc"
