/*
 * Builds release answers for update tests from one saved JSON file and resets the stored update
 * settings. Addresses are rewritten to the hosts and port that UrlPolicy gives at the time of the
 * call, so a host table for tests must be in place before.
 */
#include "ReleaseFixtures.h"

#include "TestFiles.h"
#include "TestSupport.h"

#include "core/config/ConfigService.h"
#include "core/network/UrlPolicy.h"
#include "services/update/UpdateCheckerService.h"

#include <QJsonDocument>

namespace Corvane::Test {

QString releaseApiPath()
{
    return QStringLiteral("/repos/%1/%2/releases/latest")
        .arg(UpdateCheckerService::repositoryOwner, UpdateCheckerService::repositoryName);
}

QString webOrigin()
{
    const ServiceHosts hosts = UrlPolicy::serviceHosts();
    return QStringLiteral("https://%1:%2").arg(hosts.githubWebHost).arg(hosts.port);
}

QJsonObject savedRelease()
{
    const ServiceHosts hosts = UrlPolicy::serviceHosts();
    QString text =
        QString::fromUtf8(readFile(fixturePath(QStringLiteral("github/latest_release.json"))));
    text.replace(QStringLiteral("https://github.com/"), webOrigin() + QLatin1Char('/'));
    text.replace(QStringLiteral("https://api.github.com/"),
                 QStringLiteral("https://%1:%2/").arg(hosts.githubApiHost).arg(hosts.port));
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

QJsonObject releaseWithTag(const QString &tag)
{
    // The inserts replace the saved values and leave other fields alone. The tag v9.0.0 gives the
    // name "Corvane v9.0.0" and a page address ending in "/tag/v9.0.0".
    QJsonObject release = savedRelease();
    release.insert(QStringLiteral("tag_name"), tag);
    release.insert(QStringLiteral("name"), QStringLiteral("Corvane ") + tag);
    release.insert(QStringLiteral("html_url"),
                   webOrigin() + QStringLiteral("/corvane-app/corvane/releases/tag/") + tag);
    return release;
}

void forgetUpdateState()
{
    ConfigService *config = ConfigService::instance();
    // Every begin needs its end, so no early return belongs between the two.
    config->beginBatchUpdate();
    config->setUpdateAutoCheck(false);
    config->setUpdateLastCheckTime(0);
    config->setUpdateLastSuccessfulCheckTime(0);
    config->setUpdateIgnoredVersion(QString());
    config->setUpdateRemindedVersion(QString());
    config->setUpdateCachedRelease(QJsonObject());
    config->endBatchUpdate();
}

} // namespace Corvane::Test
