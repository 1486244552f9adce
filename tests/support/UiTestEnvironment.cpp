/*
 * Creates the application's services and view models over a temporary configuration, hands them to
 * QML engines as context properties and deletes them again. The environment owns these objects
 * through plain pointers, and an engine only borrows them, so engines should be gone before the
 * teardown. Publishing needs a successful start first, except for the variant that publishes
 * nulls. Both variants take their names from one shared list, whose order also decides which
 * object gets which name.
 */
#include "UiTestEnvironment.h"

#include "core/config/ConfigService.h"
#include "core/i18n/LanguageManager.h"
#include "main/GraphicalStartup.h"
#include "services/cache/ComponentCacheService.h"
#include "services/component/ComponentService.h"
#include "services/export/ExportRecords.h"
#include "services/export/ParallelExportService.h"
#include "services/update/UpdateCheckerService.h"
#include "utils/FileUtils.h"
#include "viewmodels/ComponentListViewModel.h"
#include "viewmodels/ExportProgressViewModel.h"
#include "viewmodels/ExportSettingsViewModel.h"
#include "viewmodels/ExportTargetModel.h"
#include "viewmodels/ThemeSettingsViewModel.h"

#include <QDir>
#include <QQmlContext>
#include <QQmlEngine>

namespace Corvane::Test {

namespace {

void registerLanguageManagerOnce()
{
    // The initialiser of a static local runs on the first call only, so later engines of the same
    // process do not register the type again.
    static const bool registered = [] {
        qmlRegisterSingletonType<QObject>(
            "CorvaneUi", 1, 0, "LanguageManager", [](QQmlEngine *, QJSEngine *) -> QObject * {
                // Outlives every engine of the program: no engine may delete it.
                QQmlEngine::setObjectOwnership(LanguageManager::instance(),
                                               QQmlEngine::CppOwnership);
                return LanguageManager::instance();
            });
        return true;
    }();
    Q_UNUSED(registered);
}

} // namespace

UiTestEnvironment::UiTestEnvironment() = default;

UiTestEnvironment::~UiTestEnvironment()
{
    stop();
}

void UiTestEnvironment::stop()
{
    // Users go before what they were given: the export progress was built on both services and the
    // component list, so it is deleted ahead of them. Each pointer is cleared, which makes the
    // deletions harmless when the destructor calls this again after an explicit stop.
    delete m_updateChecker;
    m_updateChecker = nullptr;
    delete m_themeSettings;
    m_themeSettings = nullptr;
    delete m_exportProgress;
    m_exportProgress = nullptr;
    delete m_targetModel;
    m_targetModel = nullptr;
    delete m_exportSettings;
    m_exportSettings = nullptr;
    delete m_componentList;
    m_componentList = nullptr;
    delete m_exportService;
    m_exportService = nullptr;
    delete m_componentService;
    m_componentService = nullptr;
    m_services.endTest();
}

const QStringList &UiTestEnvironment::contextPropertyNames()
{
    // The order must match the array of objects in publishTo, which pairs the two by index.
    static const QStringList names = {QStringLiteral("componentListViewModel"),
                                      QStringLiteral("exportSettingsViewModel"),
                                      QStringLiteral("exportProgressViewModel"),
                                      QStringLiteral("themeSettingsViewModel"),
                                      QStringLiteral("updateCheckerService"),
                                      QStringLiteral("exportTargetModel"),
                                      QStringLiteral("configService"),
                                      QStringLiteral("componentCacheService"),
                                      QStringLiteral("fileUtils")};
    return names;
}

QString UiTestEnvironment::configPath() const
{
    // Empty until start() has made the folder.
    return m_configDir ? m_configDir->filePath(QStringLiteral("config.json")) : QString();
}

bool UiTestEnvironment::start(QString *error)
{
    // The test is begun only if the services started; a failure here leaves every view model
    // pointer null.
    if (!m_services.start(error) || !m_services.beginTest(error))
        return false;
    // The folder belongs to this object and outlives stop(), so the configuration path stays valid
    // until the environment is destroyed.
    m_configDir = std::make_unique<QTemporaryDir>();
    if (!m_configDir->isValid()) {
        if (error)
            *error = QStringLiteral("no temporary folder for the configuration");
        return false;
    }
    // Loaded before the services and view models are made, so they are constructed with the fresh
    // configuration in place.
    ConfigService::instance()->load(configPath());
    // As at the program's start, the configuration names the cache folder in use, so the
    // settings show that folder.
    ConfigService::instance()->setCacheDir(ComponentCacheService::instance()->cacheDirectory());
    registerExportRecordTypes();

    m_componentService = new ComponentService();
    m_exportService = new ParallelExportService();
    // The export service does not get the component service through its constructor, so it is
    // linked here, before the view models are built on both.
    m_exportService->setComponentService(m_componentService);
    m_componentList = new ComponentListViewModel(m_componentService);
    m_exportSettings = new ExportSettingsViewModel(m_exportService);
    m_exportProgress =
        new ExportProgressViewModel(m_exportService, m_componentService, m_componentList);
    m_themeSettings = new ThemeSettingsViewModel();
    m_updateChecker = new UpdateCheckerService();
    m_targetModel = new ExportTargetModel();
    m_targetModel->loadPlugins(exportPluginsResource);
    m_exportSettings->setExportTargetModel(m_targetModel);
    m_exportProgress->setExportSettings(m_exportSettings);
    return true;
}

UpdateCheckerService *UiTestEnvironment::renewUpdateChecker()
{
    // No context property is set again here: an engine sees the new checker only if publishTo runs
    // for it afterwards.
    delete m_updateChecker;
    m_updateChecker = new UpdateCheckerService();
    return m_updateChecker;
}

void UiTestEnvironment::publishTo(QQmlEngine *engine)
{
    engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
    registerLanguageManagerOnce();
    // Queued, so the retranslation runs from the event loop after the emitting code has returned.
    // With the engine as receiver, the connection ends when the engine is deleted.
    QObject::connect(LanguageManager::instance(), &LanguageManager::refreshRequired, engine,
                     &QQmlEngine::retranslate, Qt::QueuedConnection);
    // One entry per name, in the order of contextPropertyNames(). The FileUtils object is new for
    // each engine and is deleted with it as its child.
    QObject *const published[] = {m_componentList,           m_exportSettings,
                                  m_exportProgress,          m_themeSettings,
                                  m_updateChecker,           m_targetModel,
                                  ConfigService::instance(), ComponentCacheService::instance(),
                                  new FileUtils(engine)};
    QQmlContext *context = engine->rootContext();
    // The bound comes from the names, so a name added without its object would read past the end
    // of the array.
    for (int i = 0; i < contextPropertyNames().size(); ++i)
        context->setContextProperty(contextPropertyNames().at(i), published[i]);
}

void UiTestEnvironment::publishNullTo(QQmlEngine *engine)
{
    // The import path and singleton are still needed for documents that import the module; only
    // the live retranslation is left out.
    engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
    registerLanguageManagerOnce();
    // A typed null keeps the name defined: QML reads null from it, where an unset name would raise
    // a ReferenceError.
    for (const QString &name : contextPropertyNames())
        engine->rootContext()->setContextProperty(name, QVariant::fromValue<QObject *>(nullptr));
}

} // namespace Corvane::Test
