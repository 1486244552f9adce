#pragma once

#include "services/export/LibraryLock.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariantMap>

#include <memory>
#include <vector>

namespace Corvane::Test {

class UiTestEnvironment;

// The context property `exportTest` of the QML tests of the export documents: serves saved
// component answers (or failures) on the loopback server, hands out temporary output folders,
// reads back the options the export service was given, and lists the system trash.
class ExportTestHelper : public QObject
{
    Q_OBJECT

public:
    explicit ExportTestHelper(UiTestEnvironment *environment, QObject *parent = nullptr);
    ~ExportTestHelper() override;

    // The saved EasyEDA answer of the part (tests/fixtures/easyeda/<part>.json).
    Q_INVOKABLE void serveComponent(const QString &part);
    // The answer EasyEDA gives for a part it does not know.
    Q_INVOKABLE void serveMissingComponent(const QString &part);
    // No answer at all: the request waits until it is cancelled.
    Q_INVOKABLE void serveHangingComponent(const QString &part);

    // How long the start buttons stay held after a run ends; a hold under way lasts that long
    // from now (0 ends it).
    Q_INVOKABLE void setStartHoldMs(int milliseconds);

    // A new empty folder, removed when the helper goes.
    Q_INVOKABLE QString temporaryFolder();

    // The options of the export service's current or last run, one key per field.
    Q_INVOKABLE QVariantMap exportOptions() const;

    // The names of the entries in the user's trash.
    Q_INVOKABLE QStringList trashedEntries() const;
    // The text on the system clipboard.
    Q_INVOKABLE QString clipboardText() const;

    // Removes the folder and puts a file of the same name in its place; true when done.
    Q_INVOKABLE bool replaceWithFile(const QString &path) const;

    // Holds the library as another conversion writing it would; true when held.
    Q_INVOKABLE bool lockLibrary(const QString &folder, const QString &libName);
    Q_INVOKABLE void unlockLibrary();

private:
    UiTestEnvironment *m_environment;
    LibraryLock m_libraryLock;
    std::vector<std::unique_ptr<QTemporaryDir>> m_folders;
};

} // namespace Corvane::Test
