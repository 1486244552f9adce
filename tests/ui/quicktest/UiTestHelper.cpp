/*
 * Stands between the QML tests, the release check and the desktop's URL opening. Release answers
 * and request counts share the route releaseApiPath(), while http and https addresses end up in
 * m_openedUrls for as long as the helper lives. freshUpdateChecker() also resets the server, so a
 * test scripts its release after that call.
 */
#include "UiTestHelper.h"

#include "services/update/UpdateCheckerService.h"

#include "support/ReleaseFixtures.h"
#include "support/UiTestEnvironment.h"

#include <QDesktopServices>
#include <QJsonDocument>
#include <QQmlEngine>

namespace Corvane::Test {

UiTestHelper::UiTestHelper(UiTestEnvironment *environment, QObject *parent)
    : QObject(parent)
    , m_environment(environment)
{
    // The handler is invoked by its name, so openUrl must stay a slot taking one QUrl.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "openUrl");
    QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "openUrl");
}

UiTestHelper::~UiTestHelper()
{
    // Handlers are registered for the whole process and would otherwise outlive this object.
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
}

QString UiTestHelper::releaseWebOrigin() const
{
    return webOrigin();
}

void UiTestHelper::serveRelease(const QString &tag)
{
    m_environment->server().setRoute(
        releaseApiPath(),
        HttpResponse::json(QJsonDocument(releaseWithTag(tag)).toJson(QJsonDocument::Compact)));
}

void UiTestHelper::serveReleaseAnswer(int status, const QString &body)
{
    m_environment->server().setRoute(releaseApiPath(), HttpResponse::json(body.toUtf8(), status));
}

int UiTestHelper::releaseRequests() const
{
    return m_environment->server().requestCount(releaseApiPath());
}

QObject *UiTestHelper::freshUpdateChecker()
{
    forgetUpdateState();
    m_environment->server().reset();
    return restartedUpdateChecker();
}

QObject *UiTestHelper::restartedUpdateChecker()
{
    UpdateCheckerService *checker = m_environment->renewUpdateChecker();
    checker->setRetryDelaysForTesting({20, 20, 20});
    // A parentless QObject returned to QML from an invokable method would belong to the JavaScript
    // engine, whose garbage collector could delete the environment's checker.
    QQmlEngine::setObjectOwnership(checker, QQmlEngine::CppOwnership);
    return checker;
}

void UiTestHelper::openUrl(const QUrl &url)
{
    m_openedUrls.append(url.toString());
}

} // namespace Corvane::Test
