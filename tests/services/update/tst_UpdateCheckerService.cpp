/*
 * Drives the update checker through real requests to a test server, whose answer for the release
 * path each test sets first. A check fetches the release, validates its metadata and addresses,
 * stores it in the configuration and derives a status from the version and the user's stored
 * choices. A refused or failed answer must leave the earlier release both stored and shown. The
 * configuration is shared by all checkers and outlives each of them, so the update state is
 * forgotten before every test. A checker reads the stored release when it is constructed, so
 * anything placed there has to be stored beforehand.
 */
#include "services/update/UpdateCheckerService.h"

#include "core/config/ConfigService.h"
#include "core/network/NetworkClient.h"
#include "core/network/UrlPolicy.h"

#include "support/ReleaseFixtures.h"
#include "support/ServiceTestEnvironment.h"
#include "support/TestFiles.h"
#include "support/TestSupport.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QSysInfo>
#include <QtTest>

#include <memory>

using namespace Corvane;
using namespace Corvane::Test;

namespace {

using Status = UpdateCheckerService::Status;
using Platform = UpdateCheckerService::Platform;

// Evaluated during static initialization, before main runs and before the test environment is
// started.
const QString kReleasePath = releaseApiPath();

// One instance serves the whole process, so what one checker stores is what the next one finds.
ConfigService *config()
{
    return ConfigService::instance();
}

QByteArray body(const QJsonObject &release)
{
    return QJsonDocument(release).toJson(QJsonDocument::Compact);
}

// Carries just the two fields the choice of a download needs: the name decides whether an asset
// fits the machine, and the address is what gets handed out.
QJsonObject asset(const QString &name, const QString &address)
{
    return QJsonObject{{QStringLiteral("name"), name},
                       {QStringLiteral("browser_download_url"), address}};
}

// What this machine is offered from the saved release.
QString expectedAssetName()
{
    // Qt reports 64-bit ARM as "arm64", which this finds as well. Any other architecture is
    // expected to get the x86-64 build.
    const bool arm = QSysInfo::currentCpuArchitecture().contains(QLatin1String("arm"));
#if defined(Q_OS_WIN)
    return arm ? QStringLiteral("Corvane-3.2.0-windows-arm64.zip")
               : QStringLiteral("Corvane-3.2.0-windows-x64.msix");
#else
    return arm ? QStringLiteral("Corvane-3.2.0-aarch64.AppImage")
               : QStringLiteral("Corvane-3.2.0-x86_64.AppImage");
#endif
}

// Every text and flag the window reads.
QStringList shownAddresses(const UpdateCheckerService &checker)
{
    return {checker.releaseUrl(), checker.assetUrl()};
}

} // namespace

// One environment with one server serves all tests. It is started once, and each test is enclosed
// by a beginTest and endTest pair.
class TestUpdateCheckerService : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void latestReleaseFromTheServer();
    void assetChoice_data();
    void assetChoice();
    void remindIgnoreAndReset();
    void checkInterval();
    void refusedAnswers_data();
    void refusedAnswers();
    void oversizedAnswer();
    void throttledAnswers_data();
    void throttledAnswers();
    void cancelledRequest();
    void refusedPageAddresses_data();
    void refusedPageAddresses();
    void refusedAssetAddresses_data();
    void refusedAssetAddresses();
    void editedCachedRelease();
    void deletedWhileChecking();

private:
    // Runs one check and waits for its end.
    bool check(UpdateCheckerService &checker, bool force = true);
    void storeCachedRelease(const QJsonObject &release);

    ServiceTestEnvironment m_env;
};

// If the environment doesn't start, the failed check here keeps Qt Test from running any of the
// tests.
void TestUpdateCheckerService::initTestCase()
{
    QString error;
    QVERIFY2(m_env.start(&error), qPrintable(error));
}

// The update state has to be cleared before a test builds its checker. A release left by the test
// before would be read in the constructor, and the checker would not start as "not checked".
void TestUpdateCheckerService::init()
{
    QString error;
    QVERIFY2(m_env.beginTest(&error), qPrintable(error));
    forgetUpdateState();
}

void TestUpdateCheckerService::cleanup()
{
    m_env.endTest();
}

// Returns false if no check was started or if it didn't end within 30 seconds. True means only
// that the check has ended; whether it succeeded has to be read from the status. The early test
// works because a started check reports itself as running before checkForUpdates returns.
bool TestUpdateCheckerService::check(UpdateCheckerService &checker, bool force)
{
    QSignalSpy checking(&checker, &UpdateCheckerService::checkingChanged);
    checker.checkForUpdates(force);
    if (!checker.isChecking())
        return false;
    return QTest::qWaitFor([&checker] { return !checker.isChecking(); }, 30000);
}

// Writes straight into the configuration, as an earlier run would have left it. Only a checker
// constructed afterwards picks it up.
void TestUpdateCheckerService::storeCachedRelease(const QJsonObject &release)
{
    config()->setUpdateCachedRelease(release);
}

void TestUpdateCheckerService::latestReleaseFromTheServer()
{
    const QJsonObject release = savedRelease();
    m_env.server().setRoute(kReleasePath, HttpResponse::json(body(release)));

    UpdateCheckerService checker;
    QCOMPARE(checker.status(), Status::NotChecked);
    QCOMPARE(checker.statusText(), QStringLiteral("not_checked"));
    // The releases served in these tests are chosen around this version: 3.2.0 and 3.3.0 lie above
    // it, and 3.1.13 equals it.
    QCOMPARE(checker.currentVersion(), QStringLiteral("3.1.13"));

    QSignalSpy status(&checker, &UpdateCheckerService::statusChanged);
    // Taken before the check and in whole seconds, like the stored times, so "not earlier than"
    // also holds when everything happens within one second.
    const qint64 before = QDateTime::currentSecsSinceEpoch();
    QVERIFY(check(checker));
    QVERIFY2(checker.error().isEmpty(), qPrintable(checker.error()));
    QCOMPARE(m_env.server().requestCount(kReleasePath), 1);
    const RecordedRequest request = m_env.server().requests(kReleasePath).constFirst();
    QCOMPARE(request.method, QByteArray("GET"));
    QCOMPARE(request.header("User-Agent"), QByteArray("Corvane/1.0"));

    QCOMPARE(checker.status(), Status::UpdateAvailable);
    QCOMPARE(checker.statusText(), QStringLiteral("update_available"));
    QCOMPARE(status.count(), 2); // Checking, then UpdateAvailable
    QVERIFY(checker.hasUpdate());
    QVERIFY(!checker.isDismissed());
    QCOMPARE(checker.latestVersion(), QStringLiteral("3.2.0"));
    QCOMPARE(checker.releaseName(), QStringLiteral("Corvane 3.2.0"));
    QCOMPARE(checker.releaseUrl(),
             webOrigin() + QStringLiteral("/corvane-app/corvane/releases/tag/v3.2.0"));
    QCOMPARE(checker.assetUrl(),
             webOrigin() + QStringLiteral("/corvane-app/corvane/releases/download/v3.2.0/") +
                 expectedAssetName());
    QVERIFY(checker.error().isEmpty());
    QVERIFY(!checker.isRateLimited());
    // Unlike the addresses taken from the release, this one is fixed and doesn't follow the origin
    // of the test server.
    QCOMPARE(checker.latestReleasePageUrl(),
             QStringLiteral("https://github.com/corvane-app/corvane/releases/latest"));

    // The release is kept for the next start, which shows it before any request.
    QCOMPARE(config()->getUpdateCachedRelease(), release);
    QVERIFY(checker.lastSuccessfulCheckTime() >= before);
    QVERIFY(checker.lastCheckTime() >= before);
    // No check is run on this object. Its status and version come from the stored release alone,
    // and the unchanged request count proves it.
    UpdateCheckerService nextStart;
    QCOMPARE(nextStart.status(), Status::UpdateAvailable);
    QCOMPARE(nextStart.latestVersion(), QStringLiteral("3.2.0"));
    QCOMPARE(m_env.server().requestCount(kReleasePath), 1);

    // The running version again: up to date.
    m_env.server().setRoute(kReleasePath, HttpResponse::json(body(releaseWithTag("v3.1.13"))));
    QVERIFY(check(checker));
    QCOMPARE(checker.status(), Status::UpToDate);
    QVERIFY(!checker.hasUpdate());
}

// Each row gives the machine, the asset names in the order they are offered and the name that must
// win; an empty name means that nothing fits. The platform is passed as int, so the enum needs no
// registration with the meta-type system.
void TestUpdateCheckerService::assetChoice_data()
{
    QTest::addColumn<int>("platform");
    QTest::addColumn<QString>("architecture");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("chosen");

    const QStringList saved{"Corvane-3.2.0-windows-arm64.zip", "Corvane-3.2.0-windows-x64.msix",
                            "Corvane-3.2.0-aarch64.AppImage", "Corvane-3.2.0-x86_64.AppImage",
                            "Corvane-3.2.0-source.tar.gz"};
    const int windows = int(Platform::Windows);
    const int linux = int(Platform::Linux);
    QTest::addRow("windows x86_64")
        << windows << "x86_64" << saved << "Corvane-3.2.0-windows-x64.msix";
    // Windows accepts more than one kind of package: a zip here, an msix in the row above.
    QTest::addRow("windows arm64")
        << windows << "arm64" << saved << "Corvane-3.2.0-windows-arm64.zip";
    QTest::addRow("linux x86_64") << linux << "x86_64" << saved << "Corvane-3.2.0-x86_64.AppImage";
    QTest::addRow("linux arm64") << linux << "arm64" << saved << "Corvane-3.2.0-aarch64.AppImage";
    QTest::addRow("other systems get nothing") << int(Platform::Other) << "x86_64" << saved << "";
    // The ARM package comes first and has a fitting file type, so the x86-64 machine must pass
    // over it by its architecture word.
    QTest::addRow("names compared lower-cased")
        << windows << "x86_64" << QStringList{"App-ARM64.ZIP", "App-X64.ZIP"} << "App-X64.ZIP";
    // "amd64" counts as x86-64. The name is matched without regard to case, but the address comes
    // back unchanged.
    QTest::addRow("linux, upper-case name")
        << linux << "x86_64" << QStringList{"APP-AMD64.APPIMAGE"} << "APP-AMD64.APPIMAGE";
    // All three names carry a fitting architecture word, so only the file type can rule them out.
    QTest::addRow("never a windows package on linux")
        << linux << "x86_64" << QStringList{"App-x64.zip", "App-x64.msix", "App-amd64.exe"} << "";
    QTest::addRow("never an AppImage on windows")
        << windows << "x86_64" << QStringList{"App-x86_64.AppImage"} << "";
    QTest::addRow("windows win64 and amd64 words")
        << windows << "x86_64" << QStringList{"App-win64.msix"} << "App-win64.msix";
    // A package that doesn't name its architecture is not offered, even as the only one.
    QTest::addRow("no architecture word") << windows << "x86_64" << QStringList{"App.zip"} << "";
    QTest::addRow("arm machine passes over x64")
        << linux << "arm64" << QStringList{"App-x86_64.AppImage"} << "";
}

// The selection is a static function of the asset list, platform and architecture, so this needs
// neither a checker nor a request and can test every platform on any machine.
void TestUpdateCheckerService::assetChoice()
{
    QFETCH(int, platform);
    QFETCH(QString, architecture);
    QFETCH(QStringList, names);
    QFETCH(QString, chosen);

    // The addresses lie on the accepted web origin, so the names alone decide the outcome.
    const QString base = webOrigin() + QStringLiteral("/corvane-app/corvane/releases/download/v3/");
    QJsonArray assets;
    for (const QString &name : names)
        assets.append(asset(name, base + name));
    QCOMPARE(UpdateCheckerService::selectAssetUrl(assets, Platform(platform), architecture),
             chosen.isEmpty() ? QString() : base + chosen);
}

// The steps build on each other: each one starts from the choice the previous one stored, so their
// order matters.
void TestUpdateCheckerService::remindIgnoreAndReset()
{
    m_env.server().setRoute(kReleasePath, HttpResponse::json(body(releaseWithTag("v3.2.0"))));
    UpdateCheckerService checker;
    QVERIFY(check(checker));
    QCOMPARE(checker.status(), Status::UpdateAvailable);

    // Remind later: dismissed for this version, stored as reminded.
    checker.dismissUpdate();
    QVERIFY(checker.isDismissed());
    QCOMPARE(checker.status(), Status::Ignored);
    QCOMPARE(config()->getUpdateRemindedVersion(), QStringLiteral("3.2.0"));

    // Reset lifts the dismissal of what is shown, the stored choice stays...
    checker.resetDismissed();
    QVERIFY(!checker.isDismissed());
    QCOMPARE(checker.status(), Status::UpdateAvailable);
    QCOMPARE(config()->getUpdateRemindedVersion(), QStringLiteral("3.2.0"));
    // ...so the same release arriving again is dismissed again.
    QVERIFY(check(checker));
    QCOMPARE(checker.status(), Status::Ignored);

    // Ignore: stored, the reminder dropped; the same version stays ignored.
    checker.ignoreUpdate();
    QCOMPARE(config()->getUpdateIgnoredVersion(), QStringLiteral("3.2.0"));
    QVERIFY(config()->getUpdateRemindedVersion().isEmpty());
    QVERIFY(check(checker));
    QCOMPARE(checker.status(), Status::Ignored);
    QVERIFY(checker.isDismissed());

    // A higher release clears the ignored version and is offered.
    m_env.server().setRoute(kReleasePath, HttpResponse::json(body(releaseWithTag("v3.3.0"))));
    // 3.3.0 is above the ignored 3.2.0. A stored choice holds for its own version and doesn't
    // silence later ones.
    QVERIFY(check(checker));
    QCOMPARE(checker.latestVersion(), QStringLiteral("3.3.0"));
    QCOMPARE(checker.status(), Status::UpdateAvailable);
    QVERIFY(!checker.isDismissed());
    QVERIFY(config()->getUpdateIgnoredVersion().isEmpty());

    // Nothing to dismiss when up to date; ignoring it stores it without dismissing.
    m_env.server().setRoute(kReleasePath, HttpResponse::json(body(releaseWithTag("v3.1.13"))));
    QVERIFY(check(checker));
    checker.dismissUpdate();
    QCOMPARE(checker.status(), Status::UpToDate);
    checker.ignoreUpdate();
    QCOMPARE(checker.status(), Status::UpToDate);
    QVERIFY(!checker.isDismissed());
}

void TestUpdateCheckerService::checkInterval()
{
    m_env.server().setRoute(kReleasePath, HttpResponse::json(body(savedRelease())));
    UpdateCheckerService checker;

    // Automatic checks off (the default): the start-up call sends nothing.
    checker.checkForUpdates(false);
    QVERIFY(!checker.isChecking());
    QCOMPARE(checker.lastCheckTime(), qint64(0));

    QSignalSpy autoCheck(&checker, &UpdateCheckerService::autoCheckEnabledChanged);
    checker.setAutoCheckEnabled(true);
    // Setting the value it already has must not emit the signal again, so the count stays at 1.
    checker.setAutoCheckEnabled(true);
    QCOMPARE(autoCheck.count(), 1);
    QVERIFY(checker.isAutoCheckEnabled());

    // 23 hours after the last attempt (interval 24): not sent.
    const qint64 lastAttempt = QDateTime::currentSecsSinceEpoch() - 23 * 3600;
    // Written behind the back of the existing checker, which shows that the last attempt is read
    // from the configuration on each call and not kept from construction. 23 hours are 82800
    // seconds, below the interval of 86400.
    config()->setUpdateLastCheckTime(lastAttempt);
    checker.checkForUpdates(false);
    QVERIFY(!checker.isChecking());
    QCOMPARE(checker.lastCheckTime(), lastAttempt);

    // 25 hours: sent.
    config()->setUpdateLastCheckTime(QDateTime::currentSecsSinceEpoch() - 25 * 3600);
    QVERIFY(check(checker, false));
    QCOMPARE(m_env.server().requestCount(kReleasePath), 1);

    // Right after it, an automatic check is not sent, a forced one is, even after a failure.
    m_env.server().setRoute(kReleasePath, HttpResponse::text(404));
    checker.checkForUpdates(false);
    QVERIFY(!checker.isChecking());
    QVERIFY(check(checker));
    QCOMPARE(m_env.server().requestCount(kReleasePath), 2);
    QCOMPARE(checker.status(), Status::Failed);
    checker.checkForUpdates(false); // the failed attempt counts for the interval
    QVERIFY(!checker.isChecking());

    // No second request while one is pending.
    m_env.server().setRoute(kReleasePath, HttpResponse::json(body(savedRelease())).delayed(300));
    checker.checkForUpdates();
    QVERIFY(checker.isChecking());
    checker.checkForUpdates();
    QVERIFY(QTest::qWaitFor([&checker] { return !checker.isChecking(); }, 30000));
    // Three in all: the automatic check, the forced one answered with 404, and the delayed one.
    // Had the second call sent its own request, there would be four.
    QCOMPARE(m_env.server().requestCount(kReleasePath), 3);
}

// The rows are built on version 3.3.0, above both the running version and the stored 3.2.0, so a
// bad answer that slipped through would show up as a changed latest version.
void TestUpdateCheckerService::refusedAnswers_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("error");

    QJsonObject draft = releaseWithTag("v3.3.0");
    draft.insert(QStringLiteral("draft"), true);
    QJsonObject prerelease = releaseWithTag("v3.3.0");
    prerelease.insert(QStringLiteral("prerelease"), true);
    QJsonObject noAssets = releaseWithTag("v3.3.0");
    noAssets.remove(QStringLiteral("assets"));
    QJsonObject assetsObject = releaseWithTag("v3.3.0");
    assetsObject.insert(QStringLiteral("assets"), QJsonObject());
    QJsonObject noName = releaseWithTag("v3.3.0");
    // The field is present but empty, which counts the same as missing.
    noName.insert(QStringLiteral("name"), QString());

    QTest::addRow("draft") << body(draft) << "Release is not a stable published release";
    QTest::addRow("pre-release") << body(prerelease) << "Release is not a stable published release";
    QTest::addRow("capital V tag")
        << body(releaseWithTag("V3.3.0")) << "Incomplete release metadata";
    QTest::addRow("no name") << body(noName) << "Incomplete release metadata";
    QTest::addRow("no assets") << body(noAssets) << "Release assets are missing";
    QTest::addRow("assets not an array") << body(assetsObject) << "Release assets are missing";
    QTest::addRow("not JSON") << QByteArray("<html>rate limit page</html>")
                              << "Invalid release response";
    // This is valid JSON, but the root has to be an object.
    QTest::addRow("JSON array") << QByteArray("[{\"tag_name\":\"v3.3.0\"}]")
                                << "Invalid release response";
    // Cutting the text after 200 bytes leaves the object unclosed, so parsing fails as after a
    // broken transfer.
    QTest::addRow("cut off") << body(releaseWithTag("v3.3.0")).left(200)
                             << "Invalid release response";
}

void TestUpdateCheckerService::refusedAnswers()
{
    QFETCH(QByteArray, answer);
    QFETCH(QString, error);

    // A good release first: it stays stored and shown.
    const QJsonObject good = releaseWithTag("v3.2.0");
    m_env.server().setRoute(kReleasePath, HttpResponse::json(body(good)));
    UpdateCheckerService checker;
    QVERIFY(check(checker));
    // Remembered to show that a refused answer doesn't count as a successful check.
    const qint64 lastSuccess = config()->getUpdateLastSuccessfulCheckTime();

    m_env.server().setRoute(kReleasePath, HttpResponse::json(answer));
    // The same checker is used again, so the test covers both what it goes on showing and what
    // stays stored.
    QVERIFY(check(checker));
    QCOMPARE(checker.error(), error);
    QCOMPARE(checker.status(), Status::Failed);
    QCOMPARE(checker.statusText(), QStringLiteral("failed"));
    QVERIFY(!checker.isRateLimited());
    QCOMPARE(checker.latestVersion(), QStringLiteral("3.2.0"));
    QCOMPARE(config()->getUpdateCachedRelease(), good);
    QCOMPARE(config()->getUpdateLastSuccessfulCheckTime(), lastSuccess);
}

void TestUpdateCheckerService::oversizedAnswer()
{
    const QJsonObject good = releaseWithTag("v3.2.0");
    m_env.server().setRoute(kReleasePath, HttpResponse::json(body(good)));
    UpdateCheckerService checker;
    QVERIFY(check(checker));
    const qint64 lastSuccess = config()->getUpdateLastSuccessfulCheckTime();

    // Above the 5 MiB cap of the update check: a failure, not a rate limit.
    QJsonObject huge = releaseWithTag("v3.3.0");
    // The filler alone is 5 * 1024 * 1024 = 5242880 bytes, the whole cap, and the other fields
    // push the answer over it. The release is otherwise acceptable, so only its size can stop it.
    huge.insert(QStringLiteral("body"), QString(5 * 1024 * 1024, QLatin1Char('x')));
    m_env.server().setRoute(kReleasePath, HttpResponse::json(body(huge)));
    QVERIFY(check(checker));
    QCOMPARE(checker.status(), Status::Failed);
    QVERIFY(!checker.error().isEmpty());
    QVERIFY(!checker.isRateLimited());
    QCOMPARE(checker.latestVersion(), QStringLiteral("3.2.0"));
    QCOMPARE(config()->getUpdateCachedRelease(), good);
    QCOMPARE(config()->getUpdateLastSuccessfulCheckTime(), lastSuccess);
}

// A 403 with no quota left is final after one request, since asking again would not help. A 429 is
// asked again, giving three requests: the first and two repeats.
void TestUpdateCheckerService::throttledAnswers_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("remaining");
    QTest::addColumn<int>("requests");
    QTest::addRow("403 out of quota") << 403 << QByteArray("0") << 1;
    QTest::addRow("429 retried") << 429 << QByteArray() << 3;
}

void TestUpdateCheckerService::throttledAnswers()
{
    QFETCH(int, status);
    QFETCH(QByteArray, remaining);
    QFETCH(int, requests);

    const QJsonObject good = releaseWithTag("v3.2.0");
    m_env.server().setRoute(kReleasePath, HttpResponse::json(body(good)));
    UpdateCheckerService checker;
    // Short delays of 20 ms keep the repeated requests of the 429 row from slowing the test.
    checker.setRetryDelaysForTesting({20, 20, 20});
    QVERIFY(check(checker));
    const qint64 lastSuccess = config()->getUpdateLastSuccessfulCheckTime();

    // Also clears the count of the good request above, so the number checked below covers the
    // throttled check alone. The route has to be set again afterwards.
    m_env.server().reset();
    HttpResponse throttled =
        HttpResponse::json(QByteArrayLiteral("{\"message\":\"API rate limit exceeded\"}"), status);
    // The 429 row leaves both quota headers out, so there the status code alone must mark the
    // answer as a rate limit.
    if (!remaining.isEmpty())
        throttled.header("x-ratelimit-remaining", remaining)
            .header("x-ratelimit-reset", "1893456000");
    m_env.server().setRoute(kReleasePath, throttled);
    QVERIFY(check(checker));

    QCOMPARE(m_env.server().requestCount(kReleasePath), requests);
    QVERIFY(checker.isRateLimited());
    QCOMPARE(checker.status(), Status::Failed);
    QVERIFY(!checker.error().isEmpty());
    // The cached release is still shown; nothing stored changed.
    QCOMPARE(checker.latestVersion(), QStringLiteral("3.2.0"));
    QVERIFY(checker.hasUpdate());
    QCOMPARE(config()->getUpdateCachedRelease(), good);
    QCOMPARE(config()->getUpdateLastSuccessfulCheckTime(), lastSuccess);

    // The next good answer clears the flag.
    m_env.server().setRoute(kReleasePath, HttpResponse::json(body(good)));
    QVERIFY(check(checker));
    QVERIFY(!checker.isRateLimited());
    QCOMPARE(checker.status(), Status::UpdateAvailable);
}

void TestUpdateCheckerService::cancelledRequest()
{
    m_env.server().setRoute(kReleasePath, HttpResponse::hangForever());
    UpdateCheckerService checker;
    checker.checkForUpdates();
    QVERIFY(checker.isChecking());
    QCOMPARE(checker.status(), Status::Checking);
    // Waits until the server really holds the request, so that the cancel hits one in flight and
    // not one still waiting to be sent.
    QTRY_COMPARE_WITH_TIMEOUT(m_env.server().inFlight(kReleasePath), 1, 30000);

    // A static_cast checks nothing at run time, so the shared instance has to be a NetworkClient
    // here.
    static_cast<NetworkClient *>(NetworkClient::instance())->cancelAll();
    QVERIFY(QTest::qWaitFor([&checker] { return !checker.isChecking(); }, 30000));
    // A cancelled check is not a failed one: with no release stored, the status goes back to where
    // it started, and only the error text tells what happened.
    QCOMPARE(checker.status(), Status::NotChecked);
    QCOMPARE(checker.error(), QStringLiteral("Update check was cancelled"));
    QVERIFY(!checker.isRateLimited());
}

// Each row departs from an acceptable page address in one respect. Host and port come from the
// policy itself, so the rows follow whatever the test environment has set there.
void TestUpdateCheckerService::refusedPageAddresses_data()
{
    QTest::addColumn<QString>("address");
    const QString host = UrlPolicy::serviceHosts().githubWebHost;
    const QString port = QString::number(UrlPolicy::serviceHosts().port);
    const QString path = QStringLiteral("/corvane-app/corvane/releases/tag/v3.3.0");
    QTest::addRow("http") << QStringLiteral("http://%1:%2%3").arg(host, port, path);
    // Scheme, port and path are as accepted, so the host alone must cause the refusal.
    QTest::addRow("another host")
        << QStringLiteral("https://%1:%2%3").arg(LoopbackHttpsServer::unlistedHost(), port, path);
    QTest::addRow("javascript") << QStringLiteral("javascript:alert(document.cookie)");
    // The accepted host is only the beginning of a longer name here, so comparing by prefix would
    // let it through.
    QTest::addRow("host as prefix") << QStringLiteral("https://%1.evil.test%2").arg(host, path);
    // What stands before the @ is a user name; the real host is the one after it.
    QTest::addRow("host as user info") << QStringLiteral("https://%1@evil.test%2").arg(host, path);
    // Here the real host is the accepted one, but an address with user info is refused all the
    // same.
    QTest::addRow("user info before the host")
        << QStringLiteral("https://evil.test@%1:%2%3").arg(host, port, path);
    QTest::addRow("another port") << QStringLiteral("https://%1:8443%2").arg(host, path);
    QTest::addRow("relative") << path;
    // The leading blank must not be trimmed away; the address has to be acceptable exactly as
    // received.
    QTest::addRow("blank around") << QStringLiteral(" https://%1:%2%3").arg(host, port, path);
    QTest::addRow("empty") << QString();
}

void TestUpdateCheckerService::refusedPageAddresses()
{
    QFETCH(QString, address);
    const QJsonObject good = releaseWithTag("v3.2.0");
    m_env.server().setRoute(kReleasePath, HttpResponse::json(body(good)));
    UpdateCheckerService checker;
    QVERIFY(check(checker));

    QJsonObject bad = releaseWithTag("v3.3.0");
    bad.insert(QStringLiteral("html_url"), address);
    m_env.server().setRoute(kReleasePath, HttpResponse::json(body(bad)));
    QVERIFY(check(checker));

    // The rule is checked directly as well as through a whole check, so a failure shows whether
    // the rule or its use is at fault.
    QVERIFY(!UpdateCheckerService::isTrustedReleaseAddress(address));
    QCOMPARE(checker.error(), QStringLiteral("Incomplete release metadata"));
    QCOMPARE(checker.status(), Status::Failed);
    QCOMPARE(checker.latestVersion(), QStringLiteral("3.2.0"));
    QVERIFY(!shownAddresses(checker).contains(address));
    QCOMPARE(config()->getUpdateCachedRelease(), good);
}

// Calling the other data slot directly adds its column and rows to this test, so page and download
// addresses are measured against the same list.
void TestUpdateCheckerService::refusedAssetAddresses_data()
{
    refusedPageAddresses_data();
}

// A bad download address costs less than a bad page address: the asset is passed over, while the
// release itself is still offered.
void TestUpdateCheckerService::refusedAssetAddresses()
{
    QFETCH(QString, address);
    const QString name = expectedAssetName();
    const QString good =
        webOrigin() + QStringLiteral("/corvane-app/corvane/releases/download/v3.3.0/") + name;
    QJsonObject release = releaseWithTag("v3.3.0");
    // Both assets have the same fitting name and the bad address comes first, so the choice has to
    // go on to the second one.
    release.insert(QStringLiteral("assets"), QJsonArray{asset(name, address), asset(name, good)});
    m_env.server().setRoute(kReleasePath, HttpResponse::json(body(release)));

    UpdateCheckerService checker;
    QVERIFY(check(checker));
    QCOMPARE(checker.status(), Status::UpdateAvailable);
    QCOMPARE(checker.assetUrl(), good);

    // A release whose only download is refused offers none.
    release.insert(QStringLiteral("assets"), QJsonArray{asset(name, address)});
    m_env.server().setRoute(kReleasePath, HttpResponse::json(body(release)));
    QVERIFY(check(checker));
    QCOMPARE(checker.status(), Status::UpdateAvailable);
    QVERIFY(checker.assetUrl().isEmpty());
    // In the row with the empty address, the list does contain it, because no download is offered
    // and assetUrl is empty. That row is therefore exempt.
    QVERIFY(!shownAddresses(checker).contains(address) || address.isEmpty());
}

void TestUpdateCheckerService::editedCachedRelease()
{
    // The configuration file can be edited: its release passes the same checks.
    QJsonObject release = releaseWithTag("v3.2.0");
    release.insert(QStringLiteral("html_url"), QStringLiteral("https://evil.test/download"));
    storeCachedRelease(release);
    {
        UpdateCheckerService checker;
        // The constructor already judges the stored release, so the failure shows without any
        // check being run.
        QCOMPARE(checker.status(), Status::Failed);
        QCOMPARE(checker.error(), QStringLiteral("Incomplete release metadata"));
        QVERIFY(checker.releaseUrl().isEmpty());
        QVERIFY(checker.latestVersion().isEmpty());
    }

    release = releaseWithTag("v3.2.0");
    const QString evil = QStringLiteral("https://%1.evil.test/Corvane-x86_64-x64-arm64.AppImage")
                             .arg(UrlPolicy::serviceHosts().githubWebHost);
    // The name carries the architecture words of both kinds of machine, so on Linux it fits by
    // name whichever one runs the test, and only the address can rule it out.
    release.insert(
        QStringLiteral("assets"),
        QJsonArray{asset(QStringLiteral("Corvane-x86_64-x64-arm64-aarch64.AppImage"), evil)});
    storeCachedRelease(release);
    UpdateCheckerService checker;
    QCOMPARE(checker.status(), Status::UpdateAvailable);
    QVERIFY(checker.assetUrl().isEmpty());
    // Everything above came from the stored release alone.
    QCOMPARE(m_env.server().requestCount(kReleasePath), 0);
}

// The server never answers, so its count of open requests can fall to 0 only when the client side
// lets go. This shows that destroying the checker ends its pending request.
void TestUpdateCheckerService::deletedWhileChecking()
{
    m_env.server().setRoute(kReleasePath, HttpResponse::hangForever());
    auto checker = std::make_unique<UpdateCheckerService>();
    checker->checkForUpdates();
    QTRY_COMPARE_WITH_TIMEOUT(m_env.server().inFlight(kReleasePath), 1, 30000);
    checker.reset();
    QTRY_COMPARE_WITH_TIMEOUT(m_env.server().inFlight(kReleasePath), 0, 30000);
}

CORVANE_TEST_GUILESS_MAIN(TestUpdateCheckerService)

#include "tst_UpdateCheckerService.moc"
