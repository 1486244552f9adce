// Runs every tests/ui/qml/tst_*.qml with QtQuickTest. Each file gets its own engine, prepared
// as the graphical start-up prepares the window's: the module's import path, the
// LanguageManager singleton and the nine context properties holding the real view models,
// which live over a temporary configuration, a temporary cache and the loopback HTTPS server.
// The engine also gets `uiTest` (UiTestHelper) to script the server and see opened addresses,
// and `listTest` (ComponentListTestHelper) to script parts and previews and reach the clipboard.

#include "ComponentListTestHelper.h"
#include "ExportTestHelper.h"
#include "UiTestHelper.h"

#include "support/TestSupport.h"
#include "support/UiTestEnvironment.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QtQuickTest>

#include <memory>

using namespace Corvane::Test;

class UiQuickTestSetup : public QObject
{
    Q_OBJECT

public:
    // Runs before the application object exists.
    UiQuickTestSetup()
    {
        isolateHome();
        runAtInfoLevel();
        // Desktop platforms turn hover effects on; the offscreen platform does not.
        qputenv("QT_QUICK_CONTROLS_HOVER_ENABLED", "1");
    }

public slots:
    void applicationAvailable()
    {
        m_environment = std::make_unique<UiTestEnvironment>();
        QString error;
        if (!m_environment->start(&error))
            qFatal("UI test environment: %s", qPrintable(error));
        m_helper = std::make_unique<UiTestHelper>(m_environment.get());
        m_exportHelper = std::make_unique<ExportTestHelper>(m_environment.get());
        m_listHelper = std::make_unique<ComponentListTestHelper>(m_environment.get());
    }

    void qmlEngineAvailable(QQmlEngine *engine)
    {
        m_environment->publishTo(engine);
        engine->rootContext()->setContextProperty(QStringLiteral("uiTest"), m_helper.get());
        engine->rootContext()->setContextProperty(QStringLiteral("exportTest"),
                                                  m_exportHelper.get());
        engine->rootContext()->setContextProperty(QStringLiteral("listTest"), m_listHelper.get());
    }

    void cleanupTestCase()
    {
        m_listHelper.reset();
        m_exportHelper.reset();
        m_helper.reset();
        m_environment.reset();
    }

private:
    std::unique_ptr<UiTestEnvironment> m_environment;
    std::unique_ptr<UiTestHelper> m_helper;
    std::unique_ptr<ExportTestHelper> m_exportHelper;
    std::unique_ptr<ComponentListTestHelper> m_listHelper;
};

QUICK_TEST_MAIN_WITH_SETUP(ui, UiQuickTestSetup)

#include "QuickTestMain.moc"
