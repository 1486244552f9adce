#include "core/network/UrlPolicy.h"

#include "support/LoopbackHttpsServer.h"
#include "support/TestSupport.h"

#include <QtTest>

using namespace Corvane;

class TestUrlPolicy : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void validateUrl_data();
    void validateUrl();
    void acceptanceLeavesTheReasonAlone();
    void allowListSizes_data();
    void allowListSizes();
    void realHostTableIsLowerCaseAndWithoutLoopback();
    void hostAllowed_data();
    void hostAllowed();
    void hostTableCanBeSwappedForTests();
    void hostTableNeverTakesAnOutsideHost_data();
    void hostTableNeverTakesAnOutsideHost();
    void normalizeAssetUrl_data();
    void normalizeAssetUrl();
    void normalizeAssetUrls_data();
    void normalizeAssetUrls();
};

void TestUrlPolicy::cleanup()
{
    UrlPolicy::resetServiceHosts();
}

void TestUrlPolicy::validateUrl_data()
{
    QTest::addColumn<QUrl>("url");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("reason"); // empty: accepted

    QTest::addRow("empty url") << QUrl() << 1 << "Invalid URL: ";
    QTest::addRow("upper-case scheme") << QUrl("HTTPS://easyeda.com/api/x") << 1 << "";
    QTest::addRow("upper-case host") << QUrl("https://WWW.LCSC.COM/a.jpg") << 3 << "";
    QTest::addRow("plain http") << QUrl("http://easyeda.com/api/x") << 1
                                << "URL scheme must be https, got: http";
    QTest::addRow("ftp") << QUrl("ftp://easyeda.com/x") << 1
                         << "URL scheme must be https, got: ftp";
    QTest::addRow("no scheme") << QUrl("easyeda.com/api") << 1 << "URL scheme must be https, got: ";
    QTest::addRow("user and password") << QUrl("https://user:secret@easyeda.com/x") << 1
                                       << "URL must not contain user information";
    QTest::addRow("user only") << QUrl("https://user@easyeda.com/x") << 9
                               << "URL must not contain user information";
    QTest::addRow("no host") << QUrl("https:/only/a/path") << 1
                             << "URL host '' is not allowed for resource type 1";
    QTest::addRow("subdomain of an entry") << QUrl("https://img.lcsc.com/a.jpg") << 3 << "";
    QTest::addRow("look-alike without a dot")
        << QUrl("https://evillcsc.com/a.jpg") << 3
        << "URL host 'evillcsc.com' is not allowed for resource type 3";
    QTest::addRow("trailing dot") << QUrl("https://easyeda.com./x") << 1
                                  << "URL host 'easyeda.com.' is not allowed for resource type 1";
    QTest::addRow("components request") << QUrl("https://easyeda.com/api/products/C2040/"
                                                "components?version=6.5.51")
                                        << 1 << "";
    QTest::addRow("product search")
        << QUrl("https://pro.lceda.cn/api/v2/eda/product/search") << 2 << "";
    QTest::addRow("search on the EasyEDA host")
        << QUrl("https://easyeda.com/search") << 2
        << "URL host 'easyeda.com' is not allowed for resource type 2";
    QTest::addRow("first manufacturer datasheet")
        << QUrl("https://www.ti.com/lit/ds/x.pdf") << 4 << "";
    QTest::addRow("second manufacturer datasheet")
        << QUrl("https://www.kingbright-europe.de/x.pdf") << 4 << "";
    QTest::addRow("manufacturer site is no image host")
        << QUrl("https://www.ti.com/x.png") << 3
        << "URL host 'www.ti.com' is not allowed for resource type 3";
    QTest::addRow("attachment host for a worker")
        << QUrl("https://atta.szlcsc.com/x.pdf") << 8
        << "URL host 'atta.szlcsc.com' is not allowed for resource type 8";
    QTest::addRow("3D model") << QUrl("https://modules.easyeda.com/3dmodel/abc") << 5 << "";
    QTest::addRow("update check") << QUrl("https://api.github.com/repos/o/r/releases/latest") << 7
                                  << "";
    QTest::addRow("update check elsewhere")
        << QUrl("https://easyeda.com/releases") << 7
        << "URL host 'easyeda.com' is not allowed for resource type 7";
    QTest::addRow("generic on a known host") << QUrl("https://api.github.com/x") << 9 << "";
    QTest::addRow("generic on the attachment host")
        << QUrl("https://atta.szlcsc.com/x.pdf") << 9 << "";
    QTest::addRow("generic on an unknown host")
        << QUrl("https://example.org/") << 9
        << "URL host 'example.org' is not in any known allowlist";
    // A value without a list of its own reaches nothing.
    QTest::addRow("type 10") << QUrl("https://easyeda.com/x") << 10
                             << "URL host 'easyeda.com' is not allowed for resource type 10";
    QTest::addRow("type -1") << QUrl("https://easyeda.com/x") << -1
                             << "URL host 'easyeda.com' is not allowed for resource type -1";
}

void TestUrlPolicy::validateUrl()
{
    QFETCH(QUrl, url);
    QFETCH(int, type);
    QFETCH(QString, reason);

    QString written = QStringLiteral("untouched");
    const bool accepted = UrlPolicy::validateUrl(url, static_cast<ResourceType>(type), &written);
    QCOMPARE(accepted, reason.isEmpty());
    if (!accepted)
        QCOMPARE(written, reason);
    // A null reason pointer is allowed.
    QCOMPARE(UrlPolicy::validateUrl(url, static_cast<ResourceType>(type), nullptr), accepted);
}

void TestUrlPolicy::acceptanceLeavesTheReasonAlone()
{
    QString reason = QStringLiteral("before");
    QVERIFY(UrlPolicy::validateUrl(QUrl("https://easyeda.com/x"), ResourceType::CadData, &reason));
    QCOMPARE(reason, QStringLiteral("before"));
}

void TestUrlPolicy::allowListSizes_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("entries");
    const QList<QPair<int, int>> rows{{0, 3}, {1, 3}, {2, 5},  {3, 5}, {4, 8},  {5, 4},
                                      {6, 4}, {7, 2}, {8, 13}, {9, 0}, {10, 0}, {-1, 0}};
    for (const auto &row : rows)
        QTest::addRow("type %d", row.first) << row.first << row.second;
}

void TestUrlPolicy::allowListSizes()
{
    QFETCH(int, type);
    QTEST(int(UrlPolicy::allowedHosts(static_cast<ResourceType>(type)).size()), "entries");
}

void TestUrlPolicy::realHostTableIsLowerCaseAndWithoutLoopback()
{
    QSet<QString> every;
    for (int type = 0; type <= 8; ++type)
        every.unite(UrlPolicy::allowedHosts(static_cast<ResourceType>(type)));
    QCOMPARE(every.size(), 16);
    for (const QString &host : std::as_const(every)) {
        QCOMPARE(host, host.toLower());
        QVERIFY2(!host.contains(QLatin1String("localhost")) && !host.startsWith("127.") &&
                     !host.contains(QLatin1Char(':')),
                 qPrintable(host));
        // Every one is reachable as a Generic request.
        QVERIFY2(UrlPolicy::validateUrl(QUrl("https://" + host + "/x"), ResourceType::Generic),
                 qPrintable(host));
    }
}

void TestUrlPolicy::hostAllowed_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<bool>("allowed");
    QTest::addRow("empty") << "" << false;
    QTest::addRow("exact") << "lcsc.com" << true;
    QTest::addRow("subdomain") << "a.b.lcsc.com" << true;
    QTest::addRow("look-alike") << "xlcsc.com" << false;
    QTest::addRow("suffix of an entry") << "csc.com" << false;
    QTest::addRow("compared case-sensitively") << "LCSC.COM" << false;
}

void TestUrlPolicy::hostAllowed()
{
    QFETCH(QString, host);
    QTEST(UrlPolicy::hostAllowed(host, {QStringLiteral("lcsc.com"), QStringLiteral("github.com")}),
          "allowed");
    QVERIFY(!UrlPolicy::hostAllowed(host, {}));
}

void TestUrlPolicy::hostTableCanBeSwappedForTests()
{
    const QUrl loopback(
        QStringLiteral("https://%1:4443/api").arg(Test::LoopbackHttpsServer::primaryHost()));
    QVERIFY(!UrlPolicy::validateUrl(loopback, ResourceType::CadData));

    ServiceHosts hosts = Test::LoopbackHttpsServer::loopbackHosts();
    hosts.githubApiHost = QStringLiteral("API.Example.TEST");
    UrlPolicy::setServiceHostsForTesting(hosts);
    QVERIFY(UrlPolicy::validateUrl(loopback, ResourceType::CadData));
    QVERIFY(UrlPolicy::validateUrl(QUrl("https://127.0.0.1:1/x"), ResourceType::Model3DObj));
    QVERIFY(!UrlPolicy::validateUrl(QUrl("https://127.0.0.1:1/x"), ResourceType::PreviewImage));
    QVERIFY(UrlPolicy::validateUrl(QUrl("https://api.example.test/x"), ResourceType::UpdateCheck));
    QVERIFY(!UrlPolicy::validateUrl(QUrl("https://easyeda.com/x"), ResourceType::CadData));
    QVERIFY(UrlPolicy::validateUrl(loopback, ResourceType::Generic));
    QVERIFY(!UrlPolicy::validateUrl(QUrl("https://127.0.0.3/x"), ResourceType::Generic));

    UrlPolicy::resetServiceHosts();
    QVERIFY(!UrlPolicy::validateUrl(loopback, ResourceType::CadData));
    QVERIFY(!UrlPolicy::validateUrl(loopback, ResourceType::Generic));
    QCOMPARE(UrlPolicy::serviceHosts().easyedaDomain, QStringLiteral("easyeda.com"));
}

void TestUrlPolicy::hostTableNeverTakesAnOutsideHost_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<bool>("accepted");
    QTest::addRow("outside host") << "attacker.example.com" << false;
    QTest::addRow("outside address") << "192.0.2.7" << false;
    QTest::addRow("empty") << "" << false;
    QTest::addRow("suffix without a name") << ".test" << false;
    QTest::addRow("IPv4 loopback") << "127.0.0.9" << true;
    QTest::addRow("IPv6 loopback") << "::1" << true;
    QTest::addRow("localhost") << "LocalHost" << true;
    QTest::addRow("reserved test name") << "api.corvane.test" << true;
}

void TestUrlPolicy::hostTableNeverTakesAnOutsideHost()
{
    QFETCH(QString, host);
    QFETCH(bool, accepted);
    ServiceHosts hosts = Test::LoopbackHttpsServer::loopbackHosts();
    hosts.easyedaDomain = host;
    if (!accepted)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^UrlPolicy: refused a host table"));
    QCOMPARE(UrlPolicy::setServiceHostsForTesting(hosts), accepted);
    QCOMPARE(UrlPolicy::serviceHosts().easyedaDomain,
             accepted ? host.toLower() : QStringLiteral("easyeda.com"));
    if (!accepted && !host.isEmpty()) {
        QVERIFY(!UrlPolicy::validateUrl(QUrl("https://" + host + "/api"), ResourceType::CadData));
        QVERIFY(!UrlPolicy::validateUrl(QUrl("https://" + host + "/api"), ResourceType::Generic));
    }
    UrlPolicy::resetServiceHosts();
}

void TestUrlPolicy::normalizeAssetUrl_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");

    QTest::addRow("empty") << ""
                           << "";
    QTest::addRow("blank") << " \t\n"
                           << "";
    QTest::addRow("scheme-relative") << "//alimg.szlcsc.com/upload/a.jpg"
                                     << "https://alimg.szlcsc.com/upload/a.jpg";
    QTest::addRow("slash and image host") << "/image.lceda.cn/pics/a.png"
                                          << "https://image.lceda.cn/pics/a.png";
    QTest::addRow("slash and file host") << "/file.elecfans.com/web1/M00/a.pdf"
                                         << "https://file.elecfans.com/web1/M00/a.pdf";
    QTest::addRow("slash and LCSC web host") << "/www.lcsc.com/datasheet/a.pdf"
                                             << "https://www.lcsc.com/datasheet/a.pdf";
    QTest::addRow("web1 path") << "/web1/M00/8A/x.png"
                               << "https://file.elecfans.com/web1/M00/8A/x.png";
    QTest::addRow("M00 path") << "/M00/8A/x.png"
                              << "https://file.elecfans.com/M00/8A/x.png";
    QTest::addRow("other path") << "/szlcsc/1234/a.jpg"
                                << "https://image.lceda.cn/szlcsc/1234/a.jpg";
    QTest::addRow("LCSC image host without scheme") << "alimg.szlcsc.com/upload/a.jpg"
                                                    << "https://alimg.szlcsc.com/upload/a.jpg";
    QTest::addRow("LCSC image host over http") << "http://alimg.szlcsc.com/upload/a.jpg"
                                               << "http://alimg.szlcsc.com/upload/a.jpg";
    QTest::addRow("bare file name") << "photo.jpg"
                                    << "https://image.lceda.cn/photo.jpg";
    QTest::addRow("image host without scheme") << "image.lceda.cn/pics/a.png"
                                               << "https://image.lceda.cn/pics/a.png";
    QTest::addRow("already absolute") << "https://image.lceda.cn/pics/a.png"
                                      << "https://image.lceda.cn/pics/a.png";
    QTest::addRow("doubled host") << "https://image.lceda.cn//image.lceda.cn/a.png"
                                  << "https://image.lceda.cn/a.png";
    QTest::addRow("doubled host over http") << "http://image.lceda.cn//image.lceda.cn/a.png"
                                            << "https://image.lceda.cn/a.png";
    QTest::addRow("other scheme kept") << "http://example.com/a.pdf"
                                       << "http://example.com/a.pdf";
    QTest::addRow("trimmed") << "  https://www.lcsc.com/a.pdf \n"
                             << "https://www.lcsc.com/a.pdf";
}

void TestUrlPolicy::normalizeAssetUrl()
{
    QFETCH(QString, input);
    QTEST(Corvane::normalizeAssetUrl(input), "expected");
}

void TestUrlPolicy::normalizeAssetUrls_data()
{
    QTest::addColumn<QStringList>("input");
    QTest::addColumn<QStringList>("expected");
    QTest::addRow("blank and duplicate after normalizing")
        << QStringList{"//alimg.szlcsc.com/a.jpg", "  ", "https://alimg.szlcsc.com/a.jpg"}
        << QStringList{"https://alimg.szlcsc.com/a.jpg"};
    QTest::addRow("letter case differs")
        << QStringList{"photo.jpg", "PHOTO.jpg"}
        << QStringList{"https://image.lceda.cn/photo.jpg", "https://image.lceda.cn/PHOTO.jpg"};
    QTest::addRow("order kept") << QStringList{"b.jpg", "a.jpg", "b.jpg"}
                                << QStringList{"https://image.lceda.cn/b.jpg",
                                               "https://image.lceda.cn/a.jpg"};
    QTest::addRow("empty") << QStringList{} << QStringList{};
}

void TestUrlPolicy::normalizeAssetUrls()
{
    QFETCH(QStringList, input);
    QTEST(Corvane::normalizeAssetUrls(input), "expected");
}

CORVANE_TEST_GUILESS_MAIN(TestUrlPolicy)
#include "tst_UrlPolicy.moc"
