// Included by name from its own folder, like the other support files.
#include "WindowTestHarness.h"

#include "core/config/ConfigService.h"
#include "core/i18n/LanguageManager.h"
#include "services/component/ComponentService.h"
#include "services/export/ParallelExportService.h"
#include "services/update/UpdateCheckerService.h"
#include "utils/FileUtils.h"
#include "viewmodels/ComponentListViewModel.h"
#include "viewmodels/ExportProgressViewModel.h"
#include "viewmodels/ExportSettingsViewModel.h"
#include "viewmodels/ExportTargetModel.h"
#include "viewmodels/ThemeSettingsViewModel.h"

#include <QDir>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickStyle>
#include <QSurfaceFormat>
#include <QTest>

namespace Corvane::Test {

namespace {

const char kMainDocument[] = "qrc:/qt/qml/CorvaneUi/src/ui/qml/Main.qml";
const char kExportPlugins[] = ":/qt/qml/CorvaneUi/src/resources/export_plugins.json";

void registerLanguageManagerOnce()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    qmlRegisterSingletonType<QObject>(
        "CorvaneUi", 1, 0, "LanguageManager", [](QQmlEngine *, QJSEngine *) -> QObject * {
            QObject *manager = LanguageManager::instance();
            // Outlives every engine of the program.
            QQmlEngine::setObjectOwnership(manager, QQmlEngine::CppOwnership);
            return manager;
        });
}

QObject *findBelow(QObject *root, const QString &objectName)
{
    if (!root)
        return nullptr;
    if (root->objectName() == objectName)
        return root;
    if (auto *item = qobject_cast<QQuickItem *>(root)) {
        const QList<QQuickItem *> children = item->childItems();
        for (QQuickItem *child : children) {
            if (QObject *found = findBelow(child, objectName))
                return found;
        }
    }
    const QObjectList children = root->children();
    for (QObject *child : children) {
        if (QObject *found = findBelow(child, objectName))
            return found;
    }
    return nullptr;
}

bool isTextItem(const QQuickItem *item)
{
    return item->inherits("QQuickText") || item->inherits("QQuickTextInput") ||
           item->inherits("QQuickTextEdit");
}

void collectTexts(QQuickItem *item, qreal opacity, QList<QQuickItem *> *texts)
{
    if (!item->isVisible())
        return;
    opacity *= item->opacity();
    if (opacity < 0.01)
        return;
    if (isTextItem(item) && !shownText(item).isEmpty())
        texts->append(item);
    const QList<QQuickItem *> children = item->childItems();
    for (QQuickItem *child : children)
        collectTexts(child, opacity, texts);
}

} // namespace

WindowTestHarness::WindowTestHarness() = default;

WindowTestHarness::~WindowTestHarness()
{
    closeWindow();
    delete m_updateChecker;
    delete m_themeSettings;
    delete m_exportProgress;
    delete m_targetModel;
    delete m_exportSettings;
    delete m_componentList;
    delete m_exportService;
    delete m_componentService;
    delete m_fileUtils;
    m_environment.endTest();
}

bool WindowTestHarness::start(QString *error)
{
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    QSurfaceFormat format = QSurfaceFormat::defaultFormat();
    format.setAlphaBufferSize(8);
    QSurfaceFormat::setDefaultFormat(format);
    QQuickWindow::setDefaultAlphaBuffer(true);
    // The controller quits through Qt.quit(); the test program must outlive every window.
    QGuiApplication::setQuitOnLastWindowClosed(false);

    if (!m_configDir.isValid()) {
        *error = QStringLiteral("no temporary folder for the configuration");
        return false;
    }
    if (!m_environment.start(error) || !m_environment.beginTest(error))
        return false;
    ConfigService::instance()->load(configPath());

    m_componentService = new ComponentService();
    m_exportService = new ParallelExportService();
    m_exportService->setComponentService(m_componentService);
    m_componentList = new ComponentListViewModel(m_componentService);
    m_exportSettings = new ExportSettingsViewModel(m_exportService);
    m_exportProgress =
        new ExportProgressViewModel(m_exportService, m_componentService, m_componentList);
    m_themeSettings = new ThemeSettingsViewModel();
    m_updateChecker = new UpdateCheckerService();
    m_targetModel = new ExportTargetModel();
    m_targetModel->loadPlugins(QString::fromLatin1(kExportPlugins));
    m_exportSettings->setExportTargetModel(m_targetModel);
    m_fileUtils = new FileUtils(nullptr);
    registerLanguageManagerOnce();
    return true;
}

QQuickWindow *WindowTestHarness::openWindow(QString *error)
{
    closeWindow();
    m_engine = new QQmlEngine();
    m_engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
    QObject::connect(m_engine, &QQmlEngine::quit, m_engine, [this] { ++m_quitRequests; });
    QObject::connect(LanguageManager::instance(), &LanguageManager::refreshRequired, m_engine,
                     &QQmlEngine::retranslate, Qt::QueuedConnection);

    QQmlContext *context = m_engine->rootContext();
    context->setContextProperty(QStringLiteral("componentListViewModel"), m_componentList);
    context->setContextProperty(QStringLiteral("exportSettingsViewModel"), m_exportSettings);
    context->setContextProperty(QStringLiteral("exportProgressViewModel"), m_exportProgress);
    context->setContextProperty(QStringLiteral("themeSettingsViewModel"), m_themeSettings);
    context->setContextProperty(QStringLiteral("updateCheckerService"), m_updateChecker);
    context->setContextProperty(QStringLiteral("exportTargetModel"), m_targetModel);
    context->setContextProperty(QStringLiteral("configService"), ConfigService::instance());
    context->setContextProperty(QStringLiteral("componentCacheService"), m_environment.cache());
    context->setContextProperty(QStringLiteral("fileUtils"), m_fileUtils);

    QQmlComponent component(m_engine, QUrl(QString::fromLatin1(kMainDocument)));
    QObject *root = component.create();
    m_window = qobject_cast<QQuickWindow *>(root);
    if (!m_window) {
        *error = component.errorString();
        delete root;
        return nullptr;
    }
    QQmlEngine::setObjectOwnership(m_window, QQmlEngine::CppOwnership);
    if (!QTest::qWaitForWindowExposed(m_window, 10000)) {
        *error = QStringLiteral("the window was not shown");
        return nullptr;
    }
    return m_window;
}

void WindowTestHarness::closeWindow()
{
    if (!m_engine)
        return;
    delete m_window;
    delete m_engine;
    m_engine = nullptr;
    // Deferred deletions of the document's objects.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QQuickItem *WindowTestHarness::mainWindowItem() const
{
    QObject *loader = find(QStringLiteral("mainWindowLoader"));
    return loader ? loader->property("item").value<QQuickItem *>() : nullptr;
}

QObject *WindowTestHarness::find(const QString &objectName) const
{
    if (!m_window)
        return nullptr;
    if (QObject *found = findBelow(m_window->contentItem(), objectName))
        return found;
    return findBelow(m_window, objectName);
}

QQuickItem *WindowTestHarness::findItem(const QString &objectName) const
{
    return qobject_cast<QQuickItem *>(find(objectName));
}

QString WindowTestHarness::configPath() const
{
    return QDir(m_configDir.path()).filePath(QStringLiteral("config.json"));
}

QList<QQuickItem *> visibleTextItems(QQuickWindow *window)
{
    QList<QQuickItem *> texts;
    if (window)
        collectTexts(window->contentItem(), 1.0, &texts);
    return texts;
}

QString shownText(QQuickItem *item)
{
    return item->property("text").toString();
}

} // namespace Corvane::Test
