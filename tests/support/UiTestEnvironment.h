#pragma once

#include "ServiceTestEnvironment.h"

#include <QObject>
#include <QString>
#include <QTemporaryDir>

#include <memory>

class QQmlEngine;

namespace Corvane {
class ComponentListViewModel;
class ComponentService;
class ExportProgressViewModel;
class ExportSettingsViewModel;
class ExportTargetModel;
class FileUtils;
class ParallelExportService;
class ThemeSettingsViewModel;
class UpdateCheckerService;
} // namespace Corvane

namespace Corvane::Test {

// What the window's documents run against in the tests: the services and view models that the
// graphical start-up creates, in its order and with its wiring, over a temporary configuration,
// a temporary component cache and the loopback HTTPS server (every EasyEDA, catalogue and
// release host points at it).
class UiTestEnvironment
{
public:
    UiTestEnvironment();
    ~UiTestEnvironment();
    UiTestEnvironment(const UiTestEnvironment &) = delete;
    UiTestEnvironment &operator=(const UiTestEnvironment &) = delete;

    // Once, after the application object exists: starts the server, loads a fresh
    // configuration and creates the services and view models.
    bool start(QString *error);
    // Deletes the view models and services in the start-up's teardown order and lets the
    // request road finish; call it while the application object still exists.
    void stop();

    // What the start-up does to its engine before loading the window: the import path of the
    // module's resources, the LanguageManager singleton with live retranslation, and the nine
    // context properties (`fileUtils` owned by the engine).
    void publishTo(QQmlEngine *engine);
    // The same nine names, each set to null.
    static void publishNullTo(QQmlEngine *engine);
    static const QStringList &contextPropertyNames();

    ServiceTestEnvironment &services() { return m_services; }
    LoopbackHttpsServer &server() { return m_services.server(); }
    QString configPath() const;

    ComponentService *componentService() const { return m_componentService; }
    ParallelExportService *exportService() const { return m_exportService; }
    ComponentListViewModel *componentList() const { return m_componentList; }
    ExportSettingsViewModel *exportSettings() const { return m_exportSettings; }
    ExportProgressViewModel *exportProgress() const { return m_exportProgress; }
    ThemeSettingsViewModel *themeSettings() const { return m_themeSettings; }
    UpdateCheckerService *updateChecker() const { return m_updateChecker; }
    ExportTargetModel *targetModel() const { return m_targetModel; }

    // Replaces the published update checker by a new one made over the configuration as it is
    // now (a fresh start of the checker); engines published to later get the new one.
    UpdateCheckerService *renewUpdateChecker();

private:
    ServiceTestEnvironment m_services;
    std::unique_ptr<QTemporaryDir> m_configDir;
    ComponentService *m_componentService = nullptr;
    ParallelExportService *m_exportService = nullptr;
    ComponentListViewModel *m_componentList = nullptr;
    ExportSettingsViewModel *m_exportSettings = nullptr;
    ExportProgressViewModel *m_exportProgress = nullptr;
    ThemeSettingsViewModel *m_themeSettings = nullptr;
    UpdateCheckerService *m_updateChecker = nullptr;
    ExportTargetModel *m_targetModel = nullptr;
};

} // namespace Corvane::Test
