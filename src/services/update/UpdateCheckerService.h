#pragma once

#include "core/network/NetworkResult.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

namespace Corvane {

class AsyncNetworkRequest;
class INetworkClient;

// Asks the project's release service for its latest published release, tells whether it is
// newer than the running version (Semantic Versioning precedence), picks a download for this
// platform and processor, remembers the last valid release in the configuration and lets the
// user postpone ("remind later") or ignore a version. The update banner and dialog of the
// window read its properties; a manual check there is a forced check.
//
// Addresses of a release reach the window, which opens them, so only https addresses on the
// project's web host itself are taken, from the service and from the configuration alike.
//
// Lives on the GUI thread; only the HTTP exchange runs on the network client's thread.
class UpdateCheckerService : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool checking READ isChecking NOTIFY checkingChanged)
    Q_PROPERTY(bool hasUpdate READ hasUpdate NOTIFY updateStateChanged)
    Q_PROPERTY(bool dismissed READ isDismissed NOTIFY updateStateChanged)
    Q_PROPERTY(QString currentVersion READ currentVersion CONSTANT)
    Q_PROPERTY(QString latestVersion READ latestVersion NOTIFY updateStateChanged)
    Q_PROPERTY(QString releaseName READ releaseName NOTIFY updateStateChanged)
    Q_PROPERTY(QString releaseUrl READ releaseUrl NOTIFY updateStateChanged)
    Q_PROPERTY(QString latestReleasePageUrl READ latestReleasePageUrl CONSTANT)
    Q_PROPERTY(QString assetUrl READ assetUrl NOTIFY updateStateChanged)
    Q_PROPERTY(QString error READ error NOTIFY updateStateChanged)
    Q_PROPERTY(bool rateLimited READ isRateLimited NOTIFY updateStateChanged)
    Q_PROPERTY(Corvane::UpdateCheckerService::Status status READ status NOTIFY statusChanged)
    Q_PROPERTY(QString statusText READ statusText NOTIFY statusChanged)
    Q_PROPERTY(bool autoCheckEnabled READ isAutoCheckEnabled WRITE setAutoCheckEnabled NOTIFY
                   autoCheckEnabledChanged)
    Q_PROPERTY(qint64 lastCheckTime READ lastCheckTime NOTIFY metadataChanged)
    Q_PROPERTY(qint64 lastSuccessfulCheckTime READ lastSuccessfulCheckTime NOTIFY metadataChanged)

public:
    enum class Status {
        NotChecked = 0,
        Checking = 1,
        UpdateAvailable = 2,
        UpToDate = 3,
        Failed = 4,
        Ignored = 5,
    };
    Q_ENUM(Status)

    // The systems a release download is chosen for.
    enum class Platform { Windows, Linux, Other };

    // Where the project lives on the release service.
    static inline const QString repositoryOwner = QStringLiteral("corvane-app");
    static inline const QString repositoryName = QStringLiteral("corvane");

    // Uses the process-wide network client (created when missing) and shows the release kept
    // in the configuration by an earlier check, if any.
    explicit UpdateCheckerService(QObject *parent = nullptr);
    // Cancels a pending request.
    ~UpdateCheckerService() override;

    bool isChecking() const { return m_checking; }
    bool hasUpdate() const { return m_hasUpdate; }
    bool isDismissed() const { return m_dismissed; }
    QString currentVersion() const;
    QString latestVersion() const { return m_latestVersion; }
    QString releaseName() const { return m_releaseName; }
    QString releaseUrl() const { return m_releaseUrl; }
    QString latestReleasePageUrl() const;
    QString assetUrl() const { return m_assetUrl; }
    QString error() const { return m_error; }
    bool isRateLimited() const { return m_rateLimited; }
    Status status() const { return m_status; }
    QString statusText() const;
    bool isAutoCheckEnabled() const;
    qint64 lastCheckTime() const;
    qint64 lastSuccessfulCheckTime() const;

    // Starts a check. Without force it runs only when automatic checks are on and the check
    // interval has passed since the last attempt.
    Q_INVOKABLE void checkForUpdates(bool force = true);
    // "Remind me later" for the available update.
    Q_INVOKABLE void dismissUpdate();
    // Never offer the latest version again (until a higher one appears).
    Q_INVOKABLE void ignoreUpdate();
    // Undoes a postponement or ignore for what is shown now; the stored choices stay.
    Q_INVOKABLE void resetDismissed();
    Q_INVOKABLE void setAutoCheckEnabled(bool enabled);
    // Shows the release kept in the configuration.
    Q_INVOKABLE void loadCachedRelease();

    // The address of the latest-release query on the release service's API host.
    static QString latestReleaseApiUrl();

    // True when `address` may be shown and opened as a release page or download: it parses
    // strictly, is https, has no user information and its host is exactly the release
    // service's web host (on the table's port when the table names one).
    static bool isTrustedReleaseAddress(const QString &address);
    // The same check for the window, which opens only what it accepts.
    Q_INVOKABLE bool isTrustedAddress(const QString &address) const
    {
        return isTrustedReleaseAddress(address);
    }

    // The system and processor this program runs on.
    static Platform currentPlatform();
    // Lower-case words that a download's name must carry for the processor (as Qt names it).
    static QStringList architectureTokens(Platform platform, const QString &cpuArchitecture);
    // Download address of the first asset that fits: a trusted address, a package kind of the
    // platform (".zip" or ".msix" on Windows, ".AppImage" on Linux, nothing elsewhere) and an
    // architecture word, names compared lower-cased. Empty when none fits.
    static QString selectAssetUrl(const QJsonArray &assets, Platform platform,
                                  const QString &cpuArchitecture);

    // Replaces the waits between retries of the next checks; tests shorten them.
    void setRetryDelaysForTesting(const QList<int> &delaysMs);

signals:
    void checkingChanged();
    void updateStateChanged();
    void statusChanged();
    void autoCheckEnabledChanged();
    void metadataChanged();

private:
    void handleReply(const Corvane::NetworkResult &result);
    bool applyRelease(const QJsonObject &release, bool fromCache);
    static bool validateRelease(const QJsonObject &release, QString *error);
    void setReleaseInfo(const QString &version, const QString &name, const QString &page,
                        const QString &asset);
    void setError(const QString &text);
    void setStatus(Status status);
    void setChecking(bool checking);

    INetworkClient *m_client = nullptr;
    QPointer<AsyncNetworkRequest> m_request;
    bool m_checking = false;
    bool m_hasUpdate = false;
    bool m_dismissed = false;
    QString m_latestVersion;
    QString m_releaseName;
    QString m_releaseUrl;
    QString m_assetUrl;
    QString m_error;
    bool m_rateLimited = false;
    Status m_status = Status::NotChecked;
    QList<int> m_retryDelaysForTesting;
};

} // namespace Corvane
