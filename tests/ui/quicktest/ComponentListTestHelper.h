#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace Corvane::Test {

class UiTestEnvironment;

// The context property `listTest` of the component list's QML tests: scripts what the loopback
// server answers for parts and their preview images, and reads and writes the clipboard.
class ComponentListTestHelper : public QObject
{
    Q_OBJECT

public:
    explicit ComponentListTestHelper(UiTestEnvironment *environment, QObject *parent = nullptr);

    // Each part's saved components answer (tests/fixtures/easyeda/<part>.json).
    Q_INVOKABLE void serveParts(const QStringList &parts);
    // The saved answer of a part the catalogue does not know.
    Q_INVOKABLE void serveNotFound(const QString &part);
    // A bare HTTP error for the part's components request.
    Q_INVOKABLE void serveHttpError(const QString &part, int status);
    // The part's components request is never answered.
    Q_INVOKABLE void holdPart(const QString &part);
    // A catalogue search listing the saved product with pictures under each of these part
    // numbers, and its three preview images, answered at once or, when `held`, only once
    // releasePreviews() is called: a test sees the fetch under way however slow the machine.
    Q_INVOKABLE void servePreviews(const QStringList &parts, bool held);
    Q_INVOKABLE void releasePreviews();
    // Forgets every scripted answer and counter of the server.
    Q_INVOKABLE void resetServer();
    Q_INVOKABLE int componentRequests(const QString &part) const;

    Q_INVOKABLE QString clipboardText() const;
    Q_INVOKABLE void setClipboardText(const QString &text);

    // A new empty folder, removed when the tests end.
    Q_INVOKABLE QString temporaryFolder();
    // Writes a file of that name and text (UTF-8) into a new folder; returns its path.
    Q_INVOKABLE QString writeTemporaryFile(const QString &name, const QString &content);

private:
    UiTestEnvironment *m_environment;
    QTemporaryDir m_temporaryRoot;
    int m_folderCount = 0;
    QStringList m_heldImagePaths;
};

} // namespace Corvane::Test
