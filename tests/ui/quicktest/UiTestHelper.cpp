#include "UiTestHelper.h"

#include "core/config/ConfigService.h"
#include "core/network/UrlPolicy.h"
#include "services/update/UpdateCheckerService.h"

#include "support/TestFiles.h"
#include "support/TestSupport.h"
#include "support/UiTestEnvironment.h"

#include <QDesktopServices>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlEngine>

namespace Corvane::Test {

namespace {

QString releasePath()
{
    return QStringLiteral("/repos/%1/%2/releases/latest")
        .arg(UpdateCheckerService::repositoryOwner, UpdateCheckerService::repositoryName);
}

} // namespace

UiTestHelper::UiTestHelper(UiTestEnvironment *environment, QObject *parent)
    : QObject(parent)
    , m_environment(environment)
{
    QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "openUrl");
    QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "openUrl");
}

UiTestHelper::~UiTestHelper()
{
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
}

QString UiTestHelper::releaseWebOrigin() const
{
    const ServiceHosts hosts = UrlPolicy::serviceHosts();
    return QStringLiteral("https://%1:%2").arg(hosts.githubWebHost).arg(hosts.port);
}

void UiTestHelper::serveRelease(const QString &tag)
{
    const ServiceHosts hosts = UrlPolicy::serviceHosts();
    QString text =
        QString::fromUtf8(readFile(fixturePath(QStringLiteral("github/latest_release.json"))));
    text.replace(QStringLiteral("https://github.com/"), releaseWebOrigin() + QLatin1Char('/'));
    text.replace(QStringLiteral("https://api.github.com/"),
                 QStringLiteral("https://%1:%2/").arg(hosts.githubApiHost).arg(hosts.port));
    QJsonObject release = QJsonDocument::fromJson(text.toUtf8()).object();
    release.insert(QStringLiteral("tag_name"), tag);
    release.insert(QStringLiteral("name"), QStringLiteral("Corvane ") + tag);
    release.insert(QStringLiteral("html_url"),
                   releaseWebOrigin() + QStringLiteral("/corvane-app/corvane/releases/tag/") + tag);
    m_environment->server().setRoute(
        releasePath(), HttpResponse::json(QJsonDocument(release).toJson(QJsonDocument::Compact)));
}

void UiTestHelper::serveReleaseAnswer(int status, const QString &body)
{
    m_environment->server().setRoute(releasePath(), HttpResponse::json(body.toUtf8(), status));
}

int UiTestHelper::releaseRequests() const
{
    return m_environment->server().requestCount(releasePath());
}

QObject *UiTestHelper::freshUpdateChecker()
{
    ConfigService *config = ConfigService::instance();
    config->beginBatchUpdate();
    config->setUpdateAutoCheck(false);
    config->setUpdateLastCheckTime(0);
    config->setUpdateLastSuccessfulCheckTime(0);
    config->setUpdateIgnoredVersion(QString());
    config->setUpdateRemindedVersion(QString());
    config->setUpdateCachedRelease(QJsonObject());
    config->endBatchUpdate();
    m_environment->server().reset();
    return restartedUpdateChecker();
}

QObject *UiTestHelper::restartedUpdateChecker()
{
    UpdateCheckerService *checker = m_environment->renewUpdateChecker();
    checker->setRetryDelaysForTesting({20, 20, 20});
    QQmlEngine::setObjectOwnership(checker, QQmlEngine::CppOwnership);
    return checker;
}

void UiTestHelper::openUrl(const QUrl &url)
{
    m_openedUrls.append(url.toString());
}

} // namespace Corvane::Test
