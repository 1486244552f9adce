#include "main/GraphicalStartup.h"

#include "cli/CommandLineParser.h"
#include "core/AppInfo.h"
#include "core/config/ConfigService.h"
#include "core/i18n/LanguageManager.h"
#include "core/network/NetworkClient.h"
#include "main/BackgroundWorkEnd.h"
#include "main/StartupSetup.h"
#include "services/cache/ComponentCacheService.h"
#include "services/component/ComponentService.h"
#include "services/export/ExportRecords.h"
#include "services/export/ParallelExportService.h"
#include "services/update/UpdateCheckerService.h"
#include "utils/FileUtils.h"
#include "utils/UnshownText.h"
#include "viewmodels/ComponentListViewModel.h"
#include "viewmodels/ExportProgressViewModel.h"
#include "viewmodels/ExportSettingsViewModel.h"
#include "viewmodels/ExportTargetModel.h"
#include "viewmodels/ThemeSettingsViewModel.h"
#include "viewmodels/WindowWork.h"

#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMetaType>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTimer>

#include <iterator>
#include <memory>

namespace Corvane {

namespace {

QString graphicsApiName(QSGRendererInterface::GraphicsApi api)
{
    static const char *const names[] = {"Unknown", "Software",        "OpenVG",
                                        "OpenGL",  "Direct3D 11",     "Vulkan",
                                        "Metal",   "Null (headless)", "Direct3D 12 (DX12)"};
    const int index = static_cast<int>(api);
    if (index >= 0 && index < int(std::size(names)))
        return QString::fromLatin1(names[index]);
    return QStringLiteral("Other/Unknown");
}

// Logs which graphics back end Qt Quick really uses, once the event loop runs.
void logGraphicsBackend()
{
    auto probe = std::make_unique<QQuickWindow>();
    const QSGRendererInterface::GraphicsApi api = QQuickWindow::graphicsApi();
    probe.reset();
    qInfo() << "当前实际运行的渲染 API:" << graphicsApiName(api);
}

void setApplicationIdentity()
{
    QCoreApplication::setApplicationName(AppInfo::applicationName);
    QCoreApplication::setApplicationVersion(AppInfo::applicationVersion);
    QCoreApplication::setOrganizationName(AppInfo::organizationName);
    QCoreApplication::setOrganizationDomain(AppInfo::organizationDomain);
}

QString applicationDirectoryForLog()
{
    const QString appImage = qEnvironmentVariable("APPIMAGE");
    if (!appImage.isEmpty())
        return QFileInfo(appImage).absolutePath();
    return QCoreApplication::applicationDirPath();
}

// The configuration file of this run, logged where it is not the default one.
QString loggedConfigFilePath(const CommandLineParser &parser)
{
    const QString path = configFilePath(parser);
    if (!parser.configPath().isEmpty())
        qDebug() << "使用命令行指定的配置文件:" << path;
    else if (parser.isPortable())
        qDebug() << "便携模式：配置文件保存在程序目录:" << path;
    return path;
}

// `--language` sets the interface language of this start; the saved language, the user's own
// choice in the window, stays stored for the next start without the option. Without the option
// the window opens in the saved language.
void applyLanguageOption(const CommandLineParser &parser)
{
    LanguageManager *languages = LanguageManager::instance();
    const QString language = parser.language();
    if (language.isEmpty()) {
        qDebug() << "Language of this start: the saved one," << languages->currentLanguage();
        return;
    }
    if (language == QLatin1String("zh_CN") || language == QLatin1String("en")) {
        languages->setStartLanguage(language);
        qDebug() << "通过命令行设置语言为:" << language;
    } else {
        qWarning().noquote() << "无效的语言设置:"
                             << language + QStringLiteral("，支持的选项: zh_CN, en");
    }
}

// `--theme` is stored like any other change of the setting.
void applyThemeOption(const CommandLineParser &parser)
{
    if (!parser.hasTheme())
        return;
    const QString theme = parser.theme();
    if (theme == QLatin1String("dark")) {
        ConfigService::instance()->setDarkMode(true);
        qDebug() << "通过命令行设置主题为: dark";
    } else if (theme == QLatin1String("light")) {
        ConfigService::instance()->setDarkMode(false);
        qDebug() << "通过命令行设置主题为: light";
    } else {
        qWarning().noquote() << "无效的主题设置:"
                             << theme + QStringLiteral("，支持的选项: dark, light");
    }
}

// The four progress records travel through queued connections between the stages and the
// services.
void registerProgressRecordTypes()
{
    registerExportRecordTypes();
    qDebug() << "GraphicalStartup: registered meta-types"
             << QMetaType::fromName("Corvane::ExportItemStatus").name()
             << QMetaType::fromName("Corvane::ExportTypeProgress").name()
             << QMetaType::fromName("Corvane::PreloadProgress").name()
             << QMetaType::fromName("Corvane::ExportOverallProgress").name();
}

// The nine objects the window binds to, in the order they are published.
const char *const contextPropertyNames[] = {
    "componentListViewModel", "exportSettingsViewModel", "exportProgressViewModel",
    "themeSettingsViewModel", "updateCheckerService",    "exportTargetModel",
    "configService",          "componentCacheService",   "fileUtils"};

// Cleared at teardown; the configuration and the file helper stay readable until the engine
// goes.
const char *const clearedContextPropertyNames[] = {
    "componentListViewModel", "exportSettingsViewModel", "exportProgressViewModel",
    "themeSettingsViewModel", "updateCheckerService",    "exportTargetModel",
    "componentCacheService"};

// The start's steps that may wait for another program, beside the GUI thread.
void beginStartWork(WindowWork *work)
{
    work->run(WindowWork::Kind::FinishInterruptedRuns, [](const RunStop &stop) {
        const QStringList notices = recoverInterruptedRuns(stop);
        for (const QString &notice : notices)
            qWarning().noquote() << "Startup:" << notice;
        return notices;
    });
    work->run(WindowWork::Kind::TrimCache, [](const RunStop &stop) {
        ComponentCacheService::instance()->trimDiskCache(true, stop);
        return QStringList();
    });
}

// Begins the start's steps once `window` is shown (at once without a window to show).
void beginStartWorkWhenShown(QQuickWindow *window, WindowWork *work)
{
    if (window == nullptr || window->isVisible()) {
        beginStartWork(work);
        return;
    }
    auto begun = std::make_shared<QMetaObject::Connection>();
    *begun = QObject::connect(window, &QWindow::visibleChanged, work, [work, begun](bool shown) {
        if (!shown)
            return;
        QObject::disconnect(*begun);
        beginStartWork(work);
    });
}

} // namespace

int runGraphicalMode(int &argc, char **argv, const CommandLineParser &parser, const QUrl &document)
{
    // Both must precede the application object.
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(
        Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);

    QApplication app(argc, argv);
    QTimer::singleShot(0, &logGraphicsBackend);
    setApplicationIdentity();

    setupLogging(isDebugMode(parser), parser.logLevel(), parser.logFilePath(),
                 parser.isSyncLogging());

    qDebug() << "应用目录:" << applicationDirectoryForLog();
    ConfigService *config = ConfigService::instance();
    config->load(loggedConfigFilePath(parser));
    QString refusedCache;
    QString cacheRefusal;
    // The trim to the disk limit may wait for another program's hold of the cache: it is made
    // once the window is shown, beside the GUI thread (see beginStartWork), with the window's
    // stop, which the cache takes once the export service gives it.
    const bool cacheAccepted =
        applyCacheOptions(parser, RunStop::make(), &refusedCache, &cacheRefusal, false);
    if (!cacheAccepted)
        qWarning().noquote() << "Cache directory refused:" << refusedCache << "-" << cacheRefusal;

    if (parser.isDebugMode()) {
        config->setDebugMode(true, false);
        qDebug() << "通过命令行参数启用调试模式（仅当前会话有效）";
    }
    applyLanguageOption(parser);
    applyThemeOption(parser);
    setTaskbarIcon(config->getDarkMode(), nullptr, CORVANE_FOR_LOG(QStringLiteral("启动")));

    ComponentCacheService *cache = ComponentCacheService::instance();
    NetworkClient::instance(); // starts the network thread
    qDebug() << "GraphicalStartup: component cache and network client ready";

    auto *componentService = new ComponentService();
    auto *exportService = new ParallelExportService();
    exportService->setComponentService(componentService);
    qDebug() << "GraphicalStartup: created ComponentService and ParallelExportService";

    registerProgressRecordTypes();

    auto *componentList = new ComponentListViewModel(componentService);
    auto *exportSettings = new ExportSettingsViewModel(exportService);
    auto *exportProgress =
        new ExportProgressViewModel(exportService, componentService, componentList);
    auto *themeSettings = new ThemeSettingsViewModel();
    auto *updateChecker = new UpdateCheckerService();
    auto *targetModel = new ExportTargetModel();
    qDebug() << "GraphicalStartup: created ComponentListViewModel, ExportSettingsViewModel,"
                " ExportProgressViewModel, ThemeSettingsViewModel, UpdateCheckerService,"
                " ExportTargetModel";
    targetModel->loadPlugins(exportPluginsResource);
    // A wait of the cache for another program's change (a console converting beside the
    // window) is said on the window's status line, as the runs' waits are, and ends when the
    // program quits.
    const RunStop windowStop = exportService->stopSource();
    cache->setStop(windowStop);
    exportSettings->setExportTargetModel(targetModel);
    exportProgress->setExportSettings(exportSettings);
    // What the window does beside its runs that may wait for another program (the start's
    // finish of interrupted conversions and its trim, Clear Cache, the disk limit): off the GUI
    // thread, said on the status line, ended by Stop and by quitting.
    auto *windowWork = new WindowWork(windowStop);
    exportProgress->setWindowWork(windowWork);
    exportSettings->setWindowWork(windowWork);

    auto *engine = new QQmlApplicationEngine();
    // The module's folders (the styles module among them) are imported from its resources.
    engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
    qmlRegisterSingletonType<QObject>(
        "CorvaneUi", 1, 0, "LanguageManager", [](QQmlEngine *, QJSEngine *) -> QObject * {
            // The manager outlives the engine: the engine must not delete it.
            QQmlEngine::setObjectOwnership(LanguageManager::instance(), QQmlEngine::CppOwnership);
            return LanguageManager::instance();
        });
    QObject::connect(LanguageManager::instance(), &LanguageManager::refreshRequired, engine,
                     &QQmlEngine::retranslate, Qt::QueuedConnection);

    auto *fileUtils = new FileUtils(engine);
    QObject *const published[] = {componentList, exportSettings, exportProgress,
                                  themeSettings, updateChecker,  targetModel,
                                  config,        cache,          fileUtils};
    QQmlContext *context = engine->rootContext();
    for (int i = 0; i < int(std::size(published)); ++i) {
        context->setContextProperty(QString::fromLatin1(contextPropertyNames[i]), published[i]);
        qDebug() << "GraphicalStartup: context property set:" << contextPropertyNames[i];
    }

    QObject::connect(
        engine, &QQmlApplicationEngine::objectCreationFailed, &app,
        [](const QUrl &url) {
            qCritical() << "创建QML对象失败：" << url;
            QCoreApplication::exit(-1);
        },
        Qt::QueuedConnection);

    engine->load(document);
    if (engine->rootObjects().isEmpty()) {
        qCritical() << "严重错误：QML引擎根对象加载后为空！";
        delete windowWork;
        delete engine;
        return -1;
    }

    auto *window = qobject_cast<QQuickWindow *>(engine->rootObjects().constFirst());
    // The commit of an earlier run that was killed in the middle of it is finished before a run
    // of the window starts (none starts while it goes), what it finished or left said on the
    // window's status line; then the cache is trimmed to its limit. Both once the window is shown.
    beginStartWorkWhenShown(window, windowWork);
    if (window) {
        setTaskbarIcon(config->getDarkMode(), window, CORVANE_FOR_LOG(QStringLiteral("窗口")));
        QObject::connect(
            themeSettings, &ThemeSettingsViewModel::darkModeChanged, window,
            [window] {
                setTaskbarIcon(ConfigService::instance()->getDarkMode(), window,
                               CORVANE_FOR_LOG(QStringLiteral("窗口")));
            },
            Qt::QueuedConnection);
        const QPointer<QWindow> guarded(window);
        QTimer::singleShot(500, [guarded] { windowStartupFallback(guarded); });
    }

    // A `--cache-dir` the cache refused is shown in the cache folder dialog, as a refused choice
    // in the settings is, once the window's handlers are connected.
    if (!cacheAccepted) {
        QTimer::singleShot(0, exportSettings, [exportSettings, refusedCache, cacheRefusal] {
            emit exportSettings->cacheDirChangeRejected(refusedCache,
                                                        cacheDirectoryErrorText(cacheRefusal));
        });
    }

    QGuiApplication::setQuitOnLastWindowClosed(true);
    QTimer::singleShot(2000, updateChecker,
                       [updateChecker] { updateChecker->checkForUpdates(false); });

    // Reached through these variables, which the teardown clears once the services are gone.
    ParallelExportService *runningExportService = exportService;
    ComponentService *runningComponentService = componentService;
    QObject::connect(
        &app, &QCoreApplication::aboutToQuit, &app,
        [&runningExportService, &runningComponentService, windowStop] {
            qDebug() << "Application is about to quit, performing cleanup...";
            windowStop.requestStop();
            if (runningExportService && runningExportService->isBusy()) {
                qDebug() << "Cancelling export service...";
                runningExportService->cancelExport();
            }
            if (runningComponentService) {
                qDebug() << "Cancelling all pending component requests...";
                runningComponentService->cancelAllRequests();
            }
            qDebug() << "Cleanup completed, application can now exit.";
        },
        Qt::DirectConnection);

    const int exitCode = QApplication::exec();

    // The window's own step under way ends at the window's stop (quitting) and is joined before
    // anything it uses goes.
    qDebug() << "Ending the window's own steps...";
    delete windowWork;

    qDebug() << "Clearing QML context properties...";
    for (const char *name : clearedContextPropertyNames)
        context->setContextProperty(QString::fromLatin1(name), nullptr);

    qDebug() << "Destroying QML engine...";
    delete engine;

    qDebug() << "Draining pending events before object teardown...";
    QCoreApplication::processEvents();

    qDebug() << "Destroying ViewModels...";
    delete updateChecker;
    delete themeSettings;
    delete exportProgress;
    delete targetModel;
    delete exportSettings;
    delete componentList;

    qDebug() << "Destroying services...";
    delete exportService;
    runningExportService = nullptr;
    delete componentService;
    runningComponentService = nullptr;

    qDebug() << "Destroying network client singleton...";
    // The network closes and the fetches and pool tasks still running end, while the
    // application object still exists; then the logger writes what it holds.
    endWorkerThreads();

    qDebug() << "Cleaning up logging...";
    endLogging();

    qDebug() << "Cleanup completed, exiting...";
    return exitCode;
}

} // namespace Corvane
