#pragma once

#include <QObject>
#include <QStringList>
#include <QUrl>

namespace Corvane::Test {

class UiTestEnvironment;

// The context property `uiTest` of the QML tests: scripts the loopback server's answers to the
// release check, starts update checkers over a clean configuration and records the addresses
// the documents open in the browser (no browser starts).
class UiTestHelper : public QObject
{
    Q_OBJECT

public:
    explicit UiTestHelper(UiTestEnvironment *environment, QObject *parent = nullptr);
    ~UiTestHelper() override;

    // The saved latest-release answer, moved to the loopback release hosts, with this tag.
    Q_INVOKABLE void serveRelease(const QString &tag);
    // Any other answer to the release check.
    Q_INVOKABLE void serveReleaseAnswer(int status, const QString &body);
    // The release check's requests so far.
    Q_INVOKABLE int releaseRequests() const;
    // Forgets every update choice and stored release, then replaces the published checker by a
    // new one (short retry waits) and returns it; it stays owned by the environment.
    Q_INVOKABLE QObject *freshUpdateChecker();
    // A new checker over the configuration as it is (a restart of the program).
    Q_INVOKABLE QObject *restartedUpdateChecker();
    // "https://<release web host>:<port>".
    Q_INVOKABLE QString releaseWebOrigin() const;

    Q_INVOKABLE QStringList openedUrls() const { return m_openedUrls; }
    Q_INVOKABLE void clearOpenedUrls() { m_openedUrls.clear(); }

public slots:
    // Handler of QDesktopServices for http and https.
    void openUrl(const QUrl &url);

private:
    UiTestEnvironment *m_environment;
    QStringList m_openedUrls;
};

} // namespace Corvane::Test
