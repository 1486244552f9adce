/*
 * Fetches the latest release, checks its metadata and turns it into the state the window shows. A
 * check sets the checking state and sends a request; the reply handler then either applies the
 * JSON it received or, on a failure, applies the stored release again and reports the error over
 * it. Applying a release validates it, updates the configuration, fills the release fields and
 * sets the status last. The stored ignored and reminded versions decide whether an update counts
 * as dismissed. Small setters emit their signals only on a real change, so repeated calls are
 * quiet.
 */
#include "services/update/UpdateCheckerService.h"

#include "core/AppInfo.h"
#include "core/config/ConfigService.h"
#include "core/network/AsyncNetworkRequest.h"
#include "core/network/NetworkClient.h"
#include "core/network/NetworkErrorKind.h"
#include "core/network/NetworkRequestProfile.h"
#include "core/network/RetryPolicy.h"
#include "core/network/UrlPolicy.h"
#include "services/update/SemanticVersion.h"
#include "utils/UnshownText.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QJsonDocument>
#include <QJsonValue>
#include <QSysInfo>
#include <QUrl>

#include <algorithm>

namespace Corvane {

namespace {

ConfigService *config()
{
    return ConfigService::instance();
}

qint64 nowSeconds()
{
    return QDateTime::currentSecsSinceEpoch();
}

// "<host>" or "<host>:<port>" of a table host, with the table's port when it has one.
QString authority(const QString &host)
{
    const int port = UrlPolicy::serviceHosts().port;
    return port > 0 ? host + QLatin1Char(':') + QString::number(port) : host;
}

} // namespace

// The stored release goes through the same validation as a downloaded one, so a stored object that
// fails it leaves the status at Failed. An empty object means nothing was stored, and the status
// stays NotChecked.
UpdateCheckerService::UpdateCheckerService(QObject *parent)
    : QObject(parent)
    , m_client(NetworkClient::instance())
{
    const QJsonObject cached = config()->getUpdateCachedRelease();
    if (!cached.isEmpty())
        applyRelease(cached, true);
}

UpdateCheckerService::~UpdateCheckerService()
{
    if (m_request) {
        // Disconnecting comes before cancelling, so that a finished signal caused by the cancel
        // cannot reach handleReply while this object is being destroyed.
        m_request->disconnect(this);
        m_request->cancel();
        m_request->deleteLater();
        m_request = nullptr;
    }
}

QString UpdateCheckerService::currentVersion() const
{
    // Falls back to the built-in version when the application object has none set. The result is
    // empty when the text is no version, and setReleaseInfo then finds no update, because
    // isNewerVersion needs two valid versions.
    QString version = QCoreApplication::applicationVersion();
    if (version.isEmpty())
        version = AppInfo::applicationVersion;
    return normalizeVersion(version);
}

QString UpdateCheckerService::latestReleasePageUrl() const
{
    return QStringLiteral("https://github.com/%1/%2/releases/latest")
        .arg(repositoryOwner, repositoryName);
}

QString UpdateCheckerService::latestReleaseApiUrl()
{
    return QStringLiteral("https://%1/repos/%2/%3/releases/latest")
        .arg(authority(UrlPolicy::serviceHosts().githubApiHost), repositoryOwner, repositoryName);
}

QString UpdateCheckerService::statusText() const
{
    // NotChecked leaves the switch for the shared return at the end. Without a default case, a
    // compiler can warn when a new Status value has no text here.
    switch (m_status) {
    case Status::NotChecked:
        break;
    case Status::Checking:
        return QStringLiteral("checking");
    case Status::UpdateAvailable:
        return QStringLiteral("update_available");
    case Status::UpToDate:
        return QStringLiteral("up_to_date");
    case Status::Failed:
        return QStringLiteral("failed");
    case Status::Ignored:
        return QStringLiteral("ignored");
    }
    return QStringLiteral("not_checked");
}

bool UpdateCheckerService::isAutoCheckEnabled() const
{
    return config()->getUpdateAutoCheck();
}

qint64 UpdateCheckerService::lastCheckTime() const
{
    return config()->getUpdateLastCheckTime();
}

qint64 UpdateCheckerService::lastSuccessfulCheckTime() const
{
    return config()->getUpdateLastSuccessfulCheckTime();
}

void UpdateCheckerService::checkForUpdates(bool force)
{
    // One check at a time: m_checking stays set until handleReply clears it, and even a forced
    // call is dropped meanwhile.
    if (m_checking)
        return;
    const qint64 now = nowSeconds();
    // Widened before multiplying, so the product is computed in 64 bits; 24 hours give 86400
    // seconds.
    const qint64 intervalSeconds = qint64(config()->getUpdateCheckIntervalHours()) * 3600;
    if (!force) {
        if (!config()->getUpdateAutoCheck())
            return;
        const qint64 lastAttempt = config()->getUpdateLastCheckTime();
        // A stored time below 1 means no attempt was recorded, so the check runs. With a 24-hour
        // interval, an attempt 86399 seconds ago still blocks it and one 86400 seconds ago does
        // not.
        if (lastAttempt >= 1 && now - lastAttempt < intervalSeconds)
            return;
    }

    // The attempt counts for the interval even when it fails.
    config()->setUpdateLastCheckTime(now);
    emit metadataChanged();

    // Clears the previous failure before the status changes, so listeners do not see Checking
    // together with an old error.
    setError(QString());
    setStatus(Status::Checking);
    setChecking(true);

    RetryPolicy policy =
        RetryPolicy::fromProfile(NetworkRequestProfile::forType(ResourceType::UpdateCheck),
                                 config()->getWeakNetworkSupport());
    if (!m_retryDelaysForTesting.isEmpty())
        policy.delaysMs = m_retryDelaysForTesting;

    AsyncNetworkRequest *request = m_client ? m_client->getAsync(QUrl(latestReleaseApiUrl()),
                                                                 ResourceType::UpdateCheck, policy)
                                            : nullptr;
    // Without a request no finished signal will come, so the failure is handed to handleReply
    // directly. Otherwise m_checking would stay set and block later checks.
    if (!request) {
        NetworkResult failure;
        failure.error = CORVANE_FOR_LOG(QStringLiteral("Update check failed"));
        handleReply(failure);
        return;
    }
    m_request = request;
    connect(request, &AsyncNetworkRequest::finished, this, &UpdateCheckerService::handleReply);
}

// The failure's words (error) are the log's and the window's sign that the check failed: the
// update dialog says the failure from its own catalogue.
void UpdateCheckerService::handleReply(const NetworkResult &result)
{
    // Deleted later rather than at once, since this can run inside the request's own finished
    // signal. The pointer is null when checkForUpdates reports a failure to start.
    if (m_request) {
        m_request->deleteLater();
        m_request = nullptr;
    }
    setChecking(false);

    // Tested before success and failure: a cancelled check ends as NotChecked, not as Failed, and
    // does not reload the stored release.
    if (result.cancelled) {
        m_rateLimited = false;
        setError(CORVANE_FOR_LOG(QStringLiteral("Update check was cancelled")));
        setStatus(Status::NotChecked);
        return;
    }

    if (result.success) {
        m_rateLimited = false;
        QJsonParseError parseError;
        const QJsonDocument document = QJsonDocument::fromJson(result.data, &parseError);
        // Valid JSON of another kind, such as an array, is refused too. The release fields and the
        // stored release keep their earlier values.
        if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
            setError(CORVANE_FOR_LOG(QStringLiteral("Invalid release response")));
            setStatus(Status::Failed);
            return;
        }
        // The return value is not needed, as applyRelease sets the error and Failed status itself
        // when validation fails.
        applyRelease(document.object(), false);
        return;
    }

    // Show the last known release again, then say why this check failed.
    loadCachedRelease();
    // GitHub answers an exceeded rate limit with either 403 or 429, so a plain Forbidden counts as
    // rate limited as well.
    const bool rateLimited = result.statusCode == 403 || result.statusCode == 429 ||
                             result.errorKind == int(NetworkErrorKind::RateLimited) ||
                             result.errorKind == int(NetworkErrorKind::Forbidden) ||
                             result.rateLimited;
    const bool rateLimitChanged = rateLimited != m_rateLimited;
    m_rateLimited = rateLimited;
    const QString text = result.error.isEmpty()
                             ? CORVANE_FOR_LOG(QStringLiteral("Update check failed"))
                             : result.error;
    // Written out instead of calling setError, which emits nothing for an unchanged text: the same
    // words with a changed rate limit flag must still notify. One signal covers both changes.
    if (text != m_error) {
        m_error = text;
        emit updateStateChanged();
    } else if (rateLimitChanged) {
        emit updateStateChanged();
    }
    // Has to follow loadCachedRelease, which may have set a status such as UpToDate; the failed
    // check has the last word, while the stored release's fields stay visible.
    setStatus(Status::Failed);
}

bool UpdateCheckerService::applyRelease(const QJsonObject &release, bool fromCache)
{
    QString validationError;
    // Validation comes before any write, so a bad reply cannot replace the last valid release in
    // the configuration or count as a successful check.
    if (!validateRelease(release, &validationError)) {
        setError(validationError);
        setStatus(Status::Failed);
        return false;
    }

    // The tag is stored and compared in normalized form: "v3.2" becomes "3.2.0".
    const QString version = normalizeVersion(release.value(QLatin1String("tag_name")).toString());
    const QString ignored = config()->getUpdateIgnoredVersion();
    const QString reminded = config()->getUpdateRemindedVersion();
    const SemanticVersion applied = SemanticVersion::parse(version);
    // A stored choice about an older version is forgotten once a higher one is out.
    const auto superseded = [&applied](const QString &stored) {
        if (stored.isEmpty())
            return false;
        // With 1.5.0 applied, a stored 1.4.0 is superseded. A stored 1.5.0 is not, so it still
        // dismisses that release, and a stored text that does not parse is left alone.
        const SemanticVersion storedVersion = SemanticVersion::parse(stored);
        return storedVersion.valid && applied.valid && storedVersion.compare(applied) < 0;
    };

    // The writes up to endBatchUpdate belong to one batch; a return between the two calls would
    // leave it open.
    config()->beginBatchUpdate();
    // A stored release is not written back, and showing it does not move the time of the last
    // successful check.
    if (!fromCache) {
        config()->setUpdateCachedRelease(release);
        config()->setUpdateLastSuccessfulCheckTime(nowSeconds());
    }
    if (superseded(ignored))
        config()->setUpdateIgnoredVersion(QString());
    if (superseded(reminded))
        config()->setUpdateRemindedVersion(QString());
    config()->endBatchUpdate();

    // Must follow the clean-up above, because setReleaseInfo reads the ignored and reminded
    // versions from the configuration again. The processor is that of the running machine, not the
    // one the program was built for.
    setReleaseInfo(version, release.value(QLatin1String("name")).toString(),
                   release.value(QLatin1String("html_url")).toString(),
                   selectAssetUrl(release.value(QLatin1String("assets")).toArray(),
                                  currentPlatform(), QSysInfo::currentCpuArchitecture()));

    setError(QString());
    // m_dismissed is set only together with m_hasUpdate in setReleaseInfo, so a release that is
    // not newer ends as UpToDate even if its version was ignored.
    if (m_hasUpdate && m_dismissed)
        setStatus(Status::Ignored);
    else if (m_hasUpdate)
        setStatus(Status::UpdateAvailable);
    else
        setStatus(Status::UpToDate);
    emit metadataChanged();
    return true;
}

bool UpdateCheckerService::validateRelease(const QJsonObject &release, QString *error)
{
    // A missing flag, or one that is not a boolean, counts as false.
    if (release.value(QLatin1String("draft")).toBool(false) ||
        release.value(QLatin1String("prerelease")).toBool(false)) {
        *error = CORVANE_FOR_LOG(QStringLiteral("Release is not a stable published release"));
        return false;
    }
    // A missing or non-string value reads as empty text, which each of the three tests refuses.
    if (normalizeVersion(release.value(QLatin1String("tag_name")).toString()).isEmpty() ||
        release.value(QLatin1String("name")).toString().isEmpty() ||
        !isTrustedReleaseAddress(release.value(QLatin1String("html_url")).toString())) {
        *error = CORVANE_FOR_LOG(QStringLiteral("Incomplete release metadata"));
        return false;
    }
    // An empty array passes: the release is still shown, only without a download address.
    if (!release.value(QLatin1String("assets")).isArray()) {
        *error = CORVANE_FOR_LOG(QStringLiteral("Release assets are missing"));
        return false;
    }
    return true;
}

void UpdateCheckerService::setReleaseInfo(const QString &version, const QString &name,
                                          const QString &page, const QString &asset)
{
    const QString ignored = config()->getUpdateIgnoredVersion();
    const QString reminded = config()->getUpdateRemindedVersion();
    // The old values are kept to decide on one signal after all fields are assigned, so a listener
    // reads a consistent set instead of a half-updated one.
    const bool oldHasUpdate = m_hasUpdate;
    const QString oldVersion = m_latestVersion;
    const bool oldDismissed = m_dismissed;

    m_latestVersion = version;
    m_releaseName = name;
    m_releaseUrl = page;
    m_assetUrl = asset;
    m_hasUpdate = isNewerVersion(currentVersion(), version);
    // Compares the whole normalized text, build metadata included, so ignoring "1.5.0+1" does not
    // dismiss "1.5.0+2". The empty checks keep an unset choice from matching.
    m_dismissed = m_hasUpdate && ((!ignored.isEmpty() && version == ignored) ||
                                  (!reminded.isEmpty() && version == reminded));

    if (m_hasUpdate != oldHasUpdate || m_latestVersion != oldVersion || m_dismissed != oldDismissed)
        emit updateStateChanged();
}

bool UpdateCheckerService::isTrustedReleaseAddress(const QString &address)
{
    // Surrounding spaces are refused rather than trimmed, since callers go on to use the address
    // exactly as given.
    if (address.isEmpty() || address != address.trimmed())
        return false;
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.isRelative() || url.scheme() != QLatin1String("https"))
        return false;
    if (!url.userInfo().isEmpty() || address.contains(QLatin1Char('@')))
        return false;
    const ServiceHosts hosts = UrlPolicy::serviceHosts();
    // The whole host must match, so neither a subdomain nor a longer name that merely starts with
    // the web host passes. Only the address is lower-cased, so the table's host has to be
    // lower-case already.
    if (url.host(QUrl::FullyDecoded).toLower() != hosts.githubWebHost)
        return false;
    // -1 stands for an address without a port.
    const int port = url.port(-1);
    return port == -1 || port == 443 || (hosts.port > 0 && port == hosts.port);
}

UpdateCheckerService::Platform UpdateCheckerService::currentPlatform()
{
#if defined(Q_OS_WIN)
    return Platform::Windows;
#elif defined(Q_OS_LINUX)
    return Platform::Linux;
#else
    return Platform::Other;
#endif
}

QStringList UpdateCheckerService::architectureTokens(Platform platform,
                                                     const QString &cpuArchitecture)
{
    const QString architecture = cpuArchitecture.toLower();
    // Covers both spellings: "arm64" contains "arm", and "aarch64" contains "aarch". On Linux
    // either one gives both words, since downloads may be named either way.
    const bool arm = architecture.contains(QLatin1String("arm")) ||
                     architecture.contains(QLatin1String("aarch"));
    if (platform == Platform::Linux) {
        return arm ? QStringList{QStringLiteral("aarch64"), QStringLiteral("arm64")}
                   : QStringList{QStringLiteral("x86_64"), QStringLiteral("amd64")};
    }
    return arm ? QStringList{QStringLiteral("arm64")}
               : QStringList{QStringLiteral("x64"), QStringLiteral("win64"),
                             QStringLiteral("amd64")};
}

QString UpdateCheckerService::selectAssetUrl(const QJsonArray &assets, Platform platform,
                                             const QString &cpuArchitecture)
{
    // Suffixes are lower-case because asset names are lowered before the comparison; a mixed-case
    // entry here would match nothing.
    QStringList suffixes;
    if (platform == Platform::Windows)
        suffixes = {QStringLiteral(".zip"), QStringLiteral(".msix")};
    else if (platform == Platform::Linux)
        suffixes = {QStringLiteral(".appimage")};
    if (suffixes.isEmpty())
        return QString();

    const QStringList tokens = architectureTokens(platform, cpuArchitecture);
    // List order decides, not suffix order: a fitting ".msix" listed before a fitting ".zip" is
    // returned. For Windows on x86_64, "app-arm64.zip" fails on the architecture and
    // "app-win64.zip" matches. An entry that is not an object has an empty address and is skipped.
    for (const QJsonValue &value : assets) {
        const QJsonObject asset = value.toObject();
        const QString name = asset.value(QLatin1String("name")).toString().toLower();
        const QString address = asset.value(QLatin1String("browser_download_url")).toString();
        if (address.isEmpty() || !isTrustedReleaseAddress(address))
            continue;
        const bool packageKind =
            std::any_of(suffixes.cbegin(), suffixes.cend(),
                        [&name](const QString &s) { return name.endsWith(s); });
        const bool architecture = std::any_of(
            tokens.cbegin(), tokens.cend(), [&name](const QString &t) { return name.contains(t); });
        if (packageKind && architecture)
            return address;
    }
    return QString();
}

void UpdateCheckerService::dismissUpdate()
{
    if (!m_hasUpdate)
        return;
    // Stores the normalized version, the same text setReleaseInfo compares, so the postponement
    // also holds after a restart until a higher version is applied.
    config()->setUpdateRemindedVersion(m_latestVersion);
    m_dismissed = true;
    setStatus(Status::Ignored);
    emit updateStateChanged();
}

void UpdateCheckerService::ignoreUpdate()
{
    if (m_latestVersion.isEmpty())
        return;
    // Stored even when the latest version is not newer than the running one; the visible state
    // changes only when there is an update to hide.
    config()->setUpdateIgnoredVersion(m_latestVersion);
    if (m_hasUpdate) {
        m_dismissed = true;
        setStatus(Status::Ignored);
        emit updateStateChanged();
    }
    // The ignore replaces an earlier postponement, so only one stored choice is left.
    config()->setUpdateRemindedVersion(QString());
}

void UpdateCheckerService::resetDismissed()
{
    if (!m_dismissed)
        return;
    m_dismissed = false;
    // Lasts until a release is applied again: the stored choices are read then and can dismiss the
    // same version once more.
    setStatus(m_hasUpdate ? Status::UpdateAvailable : Status::UpToDate);
    emit updateStateChanged();
}

void UpdateCheckerService::setAutoCheckEnabled(bool enabled)
{
    // An unchanged value neither writes the configuration nor emits, so a bound switch that sets
    // the value back causes no loop.
    if (enabled == config()->getUpdateAutoCheck())
        return;
    config()->setUpdateAutoCheck(enabled);
    emit autoCheckEnabledChanged();
}

void UpdateCheckerService::loadCachedRelease()
{
    const QJsonObject cached = config()->getUpdateCachedRelease();
    if (!cached.isEmpty())
        applyRelease(cached, true);
}

void UpdateCheckerService::setRetryDelaysForTesting(const QList<int> &delaysMs)
{
    // An empty list brings back the delays of the request profile.
    m_retryDelaysForTesting = delaysMs;
}

void UpdateCheckerService::setError(const QString &text)
{
    if (text == m_error)
        return;
    m_error = text;
    // The error shares this signal with the release fields, so listeners may also be told when
    // only the error has changed.
    emit updateStateChanged();
}

void UpdateCheckerService::setStatus(Status status)
{
    if (status == m_status)
        return;
    m_status = status;
    emit statusChanged();
}

void UpdateCheckerService::setChecking(bool checking)
{
    if (checking == m_checking)
        return;
    m_checking = checking;
    emit checkingChanged();
}

} // namespace Corvane
