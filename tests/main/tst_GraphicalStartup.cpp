#include "cli/CommandLineParser.h"
#include "core/i18n/LanguageManager.h"
#include "core/network/UrlPolicy.h"
#include "main/BackgroundWorkEnd.h"
#include "main/GraphicalStartup.h"
#include "services/cache/ComponentCacheService.h"
#include "services/export/ParallelExportService.h"
#include "services/export/TempFileManager.h"
#include "services/export/commit/CommitPaths.h"
#include "services/export/commit/TransactionJournal.h"
#include "services/update/UpdateCheckerService.h"
#include "viewmodels/ExportProgressViewModel.h"
#include "viewmodels/WindowWork.h"

#include "support/CacheLockHolder.h"
#include "support/ChildProcess.h"
#include "support/CommitFixture.h"
#include "support/ExportTestSupport.h"
#include "support/LoopbackHttpsServer.h"
#include "support/ServiceTestData.h"
#include "support/TestFiles.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QDateTime>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <vector>

using namespace Corvane;
using namespace Corvane::Test;

// The graphical start-up runs in a child process of this test program, one per case: the child
// builds its command line, points the service hosts at the parent's loopback server, runs the
// start-up with the real window document (or one the case hands it) and ends it by closing the
// window. What the child did is read back from its log file, its configuration and the server.

namespace {

// Variables that carry a case to the child.
const char kArgumentsVariable[] = "CORVANE_TEST_STARTUP_ARGUMENTS"; // JSON array
const char kDocumentVariable[] = "CORVANE_TEST_STARTUP_DOCUMENT";   // window document address
const char kCaVariable[] = "CORVANE_TEST_STARTUP_CA";               // PEM file of the test CA
const char kPortVariable[] = "CORVANE_TEST_STARTUP_PORT";           // loopback server port
// An output folder in which the child leaves an interrupted commit before it starts.
const char kInterruptedVariable[] = "CORVANE_TEST_STARTUP_INTERRUPTED";

// Child scenarios, named by what the child does once the main window is shown:
// "close" closes it; "export" starts a preload that the server never answers, then closes it;
// "update" waits until the update check has been answered, then closes it; "linger" keeps it
// open until the automatic update check would have run, then closes it; "language" logs the
// header's subtitle, then closes it; "switch:<code>" picks that language in the header's
// selector as the user does, logs the subtitle once it reads in that language, then closes it;
// "choose:<code>" does the same where the window already speaks that language; "settled" waits
// until the window's start steps have ended, logs its status line, then closes it; "cache-wait"
// (another program holds the cache's lock) logs the status line once it says the start's trim
// waits, presses Stop, logs what it says then, clears the cache as the dialog does, logs the wait
// again, presses Stop, logs the status line, then closes it.

// ---- child side ----

class WindowDriver : public QObject
{
public:
    explicit WindowDriver(const QString &scenario)
        : QObject(qApp)
        , m_scenario(scenario)
    {
        auto *timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, &WindowDriver::poll);
        timer->start(20);
    }

private:
    // The window the engine made (the start-up's graphics probe has no engine).
    static QQuickWindow *mainWindow()
    {
        for (QWindow *window : QGuiApplication::topLevelWindows()) {
            auto *quick = qobject_cast<QQuickWindow *>(window);
            if (quick && qmlEngine(quick) && quick->isVisible())
                return quick;
        }
        return nullptr;
    }

    static QObject *published(QQuickWindow *window, const char *name)
    {
        return qmlEngine(window)
            ->rootContext()
            ->contextProperty(QLatin1String(name))
            .value<QObject *>();
    }

    void poll()
    {
        QQuickWindow *window = mainWindow();
        if (!window || m_done)
            return;
        if (!m_shownAt.isValid())
            m_shownAt.start();
        if (m_scenario == QLatin1String("export") && !stepExport(window))
            return;
        if (m_scenario == QLatin1String("update") && !updateAnswered(window))
            return;
        if (m_scenario == QLatin1String("cache-dialog") && !cacheDialogShown(window))
            return;
        if (m_scenario == QLatin1String("language") && !subtitleShown(window))
            return;
        if ((m_scenario.startsWith(QLatin1String("switch:")) ||
             m_scenario.startsWith(QLatin1String("choose:"))) &&
            !stepSwitch(window))
            return;
        if (m_scenario == QLatin1String("linger") && m_shownAt.elapsed() < 2600)
            return;
        if (m_scenario == QLatin1String("settled") && !settled(window))
            return;
        if (m_scenario == QLatin1String("cache-wait") && !stepCacheWait(window))
            return;
        m_done = true;
        // The window refuses a close it did not ask for and asks the user instead; the run ends
        // as it does when the user confirms the exit.
        QObject *controller = window->property("windowController").value<QObject *>();
        if (!controller || !QMetaObject::invokeMethod(controller, "confirmExit"))
            window->close();
    }

    // Starts a preload whose part the server never answers; true once it runs.
    bool stepExport(QQuickWindow *window)
    {
        auto *progress =
            qobject_cast<ExportProgressViewModel *>(published(window, "exportProgressViewModel"));
        if (!progress)
            return false;
        ParallelExportService *service = progress->exportService();
        if (!m_exportStarted) {
            ExportOptions options;
            options.outputPath = QDir::home().filePath(QStringLiteral("export"));
            service->setOptions(options);
            service->startPreload({QStringLiteral("C2040")});
            m_exportStarted = true;
        }
        return service->isBusy();
    }

    // The object named `name` below `root`, through visual children (where popups live) and
    // object children.
    static QObject *findNamed(QObject *root, const char *name)
    {
        if (!root)
            return nullptr;
        if (root->objectName() == QLatin1String(name))
            return root;
        if (auto *item = qobject_cast<QQuickItem *>(root)) {
            for (QQuickItem *child : item->childItems()) {
                if (QObject *found = findNamed(child, name))
                    return found;
            }
        }
        for (QObject *child : root->children()) {
            if (QObject *found = findNamed(child, name))
                return found;
        }
        return nullptr;
    }

    // True once the cache folder dialog is open; logs what it shows.
    static bool cacheDialogShown(QQuickWindow *window)
    {
        QObject *dialog = findNamed(window->contentItem(), "cacheDirectoryErrorDialog");
        if (!dialog)
            dialog = findNamed(window, "cacheDirectoryErrorDialog");
        if (!dialog || !dialog->property("visible").toBool())
            return false;
        qInfo().noquote() << "Cache dialog shows:" << dialog->property("selectedPath").toString()
                          << "|" << dialog->property("rejectionReason").toString();
        return true;
    }

    // True once the header's subtitle has its text; logs it.
    static bool subtitleShown(QQuickWindow *window)
    {
        QObject *subtitle = findNamed(window->contentItem(), "headerSubtitle");
        if (!subtitle || subtitle->property("text").toString().isEmpty())
            return false;
        qInfo().noquote() << "Window subtitle:" << subtitle->property("text").toString();
        return true;
    }

    // Picks the language of the scenario in the header's selector once the language manager
    // takes a choice (its start-up window has passed); true once the subtitle has changed (at
    // once for "choose:").
    bool stepSwitch(QQuickWindow *window)
    {
        QObject *subtitle = findNamed(window->contentItem(), "headerSubtitle");
        QObject *selector = findNamed(window->contentItem(), "languageComboBox");
        if (!subtitle || !selector || subtitle->property("text").toString().isEmpty() ||
            LanguageManager::instance()->isInitializing())
            return false;
        if (m_subtitleBefore.isNull()) {
            m_subtitleBefore = subtitle->property("text").toString();
            const int index = m_scenario.endsWith(QLatin1String(":en")) ? 1 : 0;
            selector->setProperty("currentIndex", index);
            QMetaObject::invokeMethod(selector, "activated", Q_ARG(int, index));
        }
        return (m_scenario.startsWith(QLatin1String("choose:")) ||
                subtitle->property("text").toString() != m_subtitleBefore) &&
               subtitleShown(window);
    }

    static ExportProgressViewModel *progressOf(QQuickWindow *window)
    {
        return qobject_cast<ExportProgressViewModel *>(
            published(window, "exportProgressViewModel"));
    }

    static void logStatus(const char *label, ExportProgressViewModel *progress)
    {
        qInfo().noquote() << label
                          << progress->statusText().replace(QLatin1Char('\n'),
                                                            QLatin1String(" | "));
    }

    // True once the start's steps have ended; logs the status line.
    static bool settled(QQuickWindow *window)
    {
        ExportProgressViewModel *progress = progressOf(window);
        if (!progress || progress->isWindowWorking() || !progress->windowWork())
            return false;
        logStatus("Status line when settled:", progress);
        return true;
    }

    // The steps of "cache-wait"; true once done. Each step waits for what the status line says:
    // the event loop turns all along (this is called by a timer of the GUI thread).
    bool stepCacheWait(QQuickWindow *window)
    {
        ExportProgressViewModel *progress = progressOf(window);
        if (!progress)
            return false;
        const QString root =
            QDir::toNativeSeparators(ComponentCacheService::instance()->cacheDirectory());
        const bool working = progress->isWindowWorking();
        const bool names = progress->statusText().contains(root);
        switch (m_cacheStep) {
        case 0:
        case 2:
            // The step waits, and says so, in a window that is drawn.
            if (!working || !names || !window->isExposed())
                return false;
            logStatus(m_cacheStep == 0 ? "Status line while the start waits:"
                                       : "Status line while the clear waits:",
                      progress);
            // Stop, as the Stop button does.
            progress->cancelExport();
            ++m_cacheStep;
            return false;
        case 1:
        case 3:
            if (working || !names)
                return false;
            logStatus(m_cacheStep == 1 ? "Status line after Stop:"
                                       : "Status line after the second Stop:",
                      progress);
            if (m_cacheStep == 3)
                return true;
            // "Move to Trash" of the clear dialog.
            progress->clearCache();
            ++m_cacheStep;
            return false;
        }
        return true;
    }

    static bool updateAnswered(QQuickWindow *window)
    {
        auto *checker =
            qobject_cast<UpdateCheckerService *>(published(window, "updateCheckerService"));
        return checker && checker->lastCheckTime() > 0 && !checker->isChecking();
    }

    QString m_scenario;
    QString m_subtitleBefore;
    QElapsedTimer m_shownAt;
    bool m_exportStarted = false;
    bool m_done = false;
    int m_cacheStep = 0;
};

// Runs at the creation of the start-up's application object.
void startChildDriver()
{
    const QString caFile = qEnvironmentVariable(kCaVariable);
    if (!caFile.isEmpty()) {
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.addCaCertificates(QSslCertificate::fromPath(caFile));
        QSslConfiguration::setDefaultConfiguration(configuration);
    }
    new WindowDriver(qEnvironmentVariable(childScenarioVariable));
}

// The state a process leaves when it dies while committing a footprint library: the old
// library in the backup set, the new one in place, the manifest not marked committed. The
// backup set goes where the program keeps it, below its own data folder.
bool leaveInterruptedCommit(const QString &outputRoot)
{
    QCoreApplication::setOrganizationName(QStringLiteral("Corvane"));
    QCoreApplication::setApplicationName(QStringLiteral("Corvane"));
    const QString set = QDir(CommitPaths::backupRoot()).filePath("20260101T000000000Z_1");
    // The start-up must name the program itself before it looks for backups.
    QCoreApplication::setOrganizationName(QString());
    QCoreApplication::setApplicationName(QString());

    // The run had staged a new library and written its journal, and was killed before the
    // library went in.
    const QString root = QDir::cleanPath(outputRoot);
    const QString staged = root + "/.tmp/corvane-run-1/Lib.pretty";
    return writeTree(root, {{"Lib.pretty/old.kicad_mod", "old"},
                            {".tmp/corvane-run-1.lock", "999999\n"}}) &&
           writeTree(staged, {{"new.kicad_mod", "new"}}) &&
           CommitFixture::leaveInterruptedCommit(
               set, root, {{root + "/Lib.pretty", set + "/0000_Lib.pretty", staged, true, true}},
               true);
}

int runChild()
{
    // Another program holding the cache's lock (CacheLockHolder).
    if (qEnvironmentVariable(childScenarioVariable) == QLatin1String(CacheLockHolder::kScenario)) {
        int argc = 1;
        char name[] = "holder";
        char *argv[] = {name, nullptr};
        QCoreApplication holder(argc, argv);
        const int exitCode = CacheLockHolder::holdScenario();
        endBackgroundWork();
        return exitCode;
    }
    isolateHome();
    const QString interrupted = qEnvironmentVariable(kInterruptedVariable);
    if (!interrupted.isEmpty() && !leaveInterruptedCommit(interrupted))
        return 3;
    const int port = qEnvironmentVariableIntValue(kPortVariable);
    if (port > 0) {
        ServiceHosts hosts = LoopbackHttpsServer::loopbackHosts();
        hosts.port = port;
        UrlPolicy::setServiceHostsForTesting(hosts);
    }

    QList<QByteArray> bytes{QByteArrayLiteral("corvane")};
    const QJsonArray arguments = QJsonDocument::fromJson(qgetenv(kArgumentsVariable)).array();
    for (const QJsonValue &argument : arguments)
        bytes.append(argument.toString().toLocal8Bit());
    std::vector<char *> pointers;
    for (QByteArray &argument : bytes)
        pointers.push_back(argument.data());
    pointers.push_back(nullptr);
    int argc = int(bytes.size());

    CommandLineParser parser(argc, pointers.data());
    parser.parse();
    qAddPreRoutine(startChildDriver);
    const QString document = qEnvironmentVariable(kDocumentVariable);
    return runGraphicalMode(argc, pointers.data(), parser,
                            document.isEmpty() ? QUrl(mainDocumentAddress) : QUrl(document));
}

// ---- parent side ----

QString readText(const QString &path)
{
    return QString::fromUtf8(readFile(path));
}

QJsonObject readJson(const QString &path)
{
    return QJsonDocument::fromJson(readFile(path)).object();
}

// Index of the first line at or after `from` that contains `text`; -1 when none does.
int lineIndex(const QStringList &lines, const QString &text, int from = 0)
{
    for (int i = qMax(0, from); i < lines.size(); ++i) {
        if (lines.at(i).contains(text))
            return i;
    }
    return -1;
}

// Null when every text appears in a line of its own, in the given order; else the first text
// that is missing or out of order.
QString firstOutOfOrder(const QStringList &lines, const QStringList &texts)
{
    int at = -1;
    for (const QString &text : texts) {
        at = lineIndex(lines, text, at + 1);
        if (at < 0)
            return text;
    }
    return QString();
}

// A sanitizer build reports memory and undefined-behaviour faults on standard error, without
// always changing the exit code.
bool sanitizerQuiet(const ChildRun &run)
{
    return !run.standardError.contains("runtime error:") &&
           !run.standardError.contains("Sanitizer");
}

QDateTime lineTime(const QString &line)
{
    return QDateTime::fromString(line.mid(1, 23), QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

} // namespace

class TestGraphicalStartup : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void startupAndTeardownInOrder();
    void quitDuringExportCancelsIt();
    void documentWithoutRootObject();
    void interruptedCommitFinished();
    void themeOptionIsStored();
    void debugModeIsNotStored();
    void debugModeFromEnvironment();
    void languageOptionWinsOverSavedLanguage_data();
    void languageOptionWinsOverSavedLanguage();
    void languageChosenInTheWindowOpensItAtEveryStart_data();
    void languageChosenInTheWindowOpensItAtEveryStart();
    void hiddenWindowShownByFallback();
    void automaticUpdateCheckOff();
    void automaticUpdateCheckOn();
    void refusedCacheDirShowsTheCacheDialog();
    void windowOpensBesideAnotherProgramsCacheLock_data();
    void windowOpensBesideAnotherProgramsCacheLock();

private:
    struct Result
    {
        ChildRun run;
        QStringList logLines;
    };

    // Runs the start-up in a child with `arguments` (plus --log-file), `config` as its
    // configuration file and `scenario` driving the window.
    Result start(const QString &scenario, QStringList arguments,
                 const QString &document = QString(),
                 const QMap<QString, QString> &environment = {});
    QString writeDocument(const QString &name, const QByteArray &text);
    // Serves the saved latest-release answer; returns the path of the query.
    QString serveSavedRelease();
    void writeConfig(const QJsonObject &values);

    LoopbackHttpsServer m_server;
    QString m_caFile;
    QTemporaryDir m_dir;
    QString m_configPath;
    QString m_logPath;
    int m_run = 0;
};

void TestGraphicalStartup::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QString error;
    QVERIFY2(LoopbackHttpsServer::trustTestCa(&error), qPrintable(error));
    QVERIFY2(m_server.start(&error), qPrintable(error));
    m_caFile = m_dir.filePath(QStringLiteral("ca.pem"));
    QVERIFY(writeFile(m_caFile, LoopbackHttpsServer::testCaCertificate().toPem()));
}

void TestGraphicalStartup::init()
{
    m_server.reset();
    ++m_run;
    m_configPath = m_dir.filePath(QStringLiteral("config-%1.json").arg(m_run));
    m_logPath = m_dir.filePath(QStringLiteral("run-%1.log").arg(m_run));
}

TestGraphicalStartup::Result TestGraphicalStartup::start(const QString &scenario,
                                                         QStringList arguments,
                                                         const QString &document,
                                                         const QMap<QString, QString> &environment)
{
    arguments << QStringLiteral("--log-file") << m_logPath << QStringLiteral("--config")
              << m_configPath;
    ChildOptions options;
    options.environment = environment;
    options.environment.insert(
        QString::fromLatin1(kArgumentsVariable),
        QString::fromUtf8(
            QJsonDocument(QJsonArray::fromStringList(arguments)).toJson(QJsonDocument::Compact)));
    options.environment.insert(QString::fromLatin1(kDocumentVariable), document);
    options.environment.insert(QString::fromLatin1(kCaVariable), m_caFile);
    options.environment.insert(QString::fromLatin1(kPortVariable),
                               QString::number(m_server.port()));
    options.environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    if (!environment.contains(QStringLiteral("CORVANE_DEBUG_MODE")))
        options.unsetEnvironment << QStringLiteral("CORVANE_DEBUG_MODE");
    options.unsetEnvironment << QStringLiteral("APPIMAGE");
    options.timeoutMs = 120000;
    QFile::remove(m_logPath);
    Result result;
    result.run = runChildScenario(scenario, options);
    result.logLines = readText(m_logPath).split(QLatin1Char('\n'));
    return result;
}

QString TestGraphicalStartup::writeDocument(const QString &name, const QByteArray &text)
{
    const QString path = m_dir.filePath(name);
    return writeFile(path, text) ? QUrl::fromLocalFile(path).toString() : QString();
}

QString TestGraphicalStartup::serveSavedRelease()
{
    const QString path =
        QStringLiteral("/repos/%1/%2/releases/latest")
            .arg(UpdateCheckerService::repositoryOwner, UpdateCheckerService::repositoryName);
    m_server.setRoute(path,
                      HttpResponse::json(readFile(fixturePath("github/latest_release.json"))));
    return path;
}

void TestGraphicalStartup::writeConfig(const QJsonObject &values)
{
    QVERIFY(writeFile(m_configPath, QJsonDocument(values).toJson()));
}

void TestGraphicalStartup::startupAndTeardownInOrder()
{
    const Result result = start(QStringLiteral("close"), {QStringLiteral("--debug")});
    QVERIFY2(result.run.finished, result.run.standardError.right(2000).constData());
    QCOMPARE(result.run.exitStatus, QProcess::NormalExit);
    QCOMPARE(result.run.exitCode, 0);
    QVERIFY2(sanitizerQuiet(result.run), result.run.standardError.constData());

    const QStringList order{
        "日志系统已初始化",
        "应用目录:",
        "使用命令行指定的配置文件:",
        "Disk cache limit set to:",
        "通过命令行参数启用调试模式（仅当前会话有效）",
        "Language of this start",
        "\"启动\" 任务栏图标已设置:",
        "GraphicalStartup: component cache and network client ready",
        "GraphicalStartup: created ComponentService and ParallelExportService",
        "GraphicalStartup: registered meta-types Corvane::ExportItemStatus "
        "Corvane::ExportTypeProgress Corvane::PreloadProgress Corvane::ExportOverallProgress",
        "GraphicalStartup: created ComponentListViewModel, ExportSettingsViewModel, "
        "ExportProgressViewModel, ThemeSettingsViewModel, UpdateCheckerService, "
        "ExportTargetModel",
        "context property set: componentListViewModel",
        "context property set: exportSettingsViewModel",
        "context property set: exportProgressViewModel",
        "context property set: themeSettingsViewModel",
        "context property set: updateCheckerService",
        "context property set: exportTargetModel",
        "context property set: configService",
        "context property set: componentCacheService",
        "context property set: fileUtils",
        "\"窗口\" 任务栏图标已设置:",
        "Application is about to quit, performing cleanup...",
        "Cancelling all pending component requests...",
        "Cleanup completed, application can now exit.",
        "Clearing QML context properties...",
        "Destroying QML engine...",
        "Draining pending events before object teardown...",
        "Destroying ViewModels...",
        "Destroying services...",
        "Destroying network client singleton...",
        "Cleaning up logging...",
    };
    const QString missing = firstOutOfOrder(result.logLines, order);
    QVERIFY2(missing.isNull(), qPrintable(QStringLiteral("missing or out of order: ") + missing));
    QCOMPARE(lineIndex(result.logLines, "Cancelling export service..."), -1);
    QCOMPARE(lineIndex(result.logLines, "ParallelExportService: Cancelling export"), -1);
    // The embedded export targets and the built-in icon were found.
    QCOMPARE(lineIndex(result.logLines, "ExportTargetModel:"), -1);
    QVERIFY(result.logLines.at(lineIndex(result.logLines, "\"窗口\" 任务栏图标已设置:"))
                .contains(QLatin1String(":/qt/qml/CorvaneUi/resources/icons/app_icon.png")));
    // The graphics back end is named once the event loop runs.
    QVERIFY(lineIndex(result.logLines, "当前实际运行的渲染 API:") >
            lineIndex(result.logLines, "context property set: fileUtils"));
    // The last line goes to Qt's own output once the logger is shut down.
    QVERIFY(result.run.standardError.contains("Cleanup completed, exiting..."));
    QCOMPARE(lineIndex(result.logLines, "Cleanup completed, exiting..."), -1);
}

void TestGraphicalStartup::quitDuringExportCancelsIt()
{
    m_server.setRoute(componentsPath(QStringLiteral("C2040")), HttpResponse::hangForever());
    const Result result = start(QStringLiteral("export"), {QStringLiteral("--debug")});
    QVERIFY2(result.run.finished, result.run.standardError.right(2000).constData());
    QCOMPARE(result.run.exitStatus, QProcess::NormalExit);
    QCOMPARE(result.run.exitCode, 0);
    QVERIFY2(sanitizerQuiet(result.run), result.run.standardError.constData());

    const QString missing = firstOutOfOrder(
        result.logLines,
        {"Application is about to quit, performing cleanup...", "Cancelling export service...",
         "ParallelExportService: Cancelling export", "Cancelling all pending component requests...",
         "Cleanup completed, application can now exit.", "Destroying ViewModels...",
         "Destroying services...", "Destroying network client singleton..."});
    QVERIFY2(missing.isNull(), qPrintable(QStringLiteral("missing or out of order: ") + missing));
}

void TestGraphicalStartup::documentWithoutRootObject()
{
    const QString document =
        writeDocument(QStringLiteral("Broken.qml"), "import QtQuick\nWindow { width: 10 +* 3 }\n");
    const Result result = start(QStringLiteral("close"), {}, document);
    QVERIFY2(result.run.finished, result.run.standardError.right(2000).constData());
    QCOMPARE(result.run.exitStatus, QProcess::NormalExit);
    QCOMPARE(result.run.exitCode, 255);
    QVERIFY2(sanitizerQuiet(result.run), result.run.standardError.constData());
    const int critical = lineIndex(result.logLines, "严重错误：QML引擎根对象加载后为空！");
    QVERIFY2(critical >= 0, qPrintable(result.logLines.join(QLatin1Char('\n'))));
    QVERIFY(result.logLines.at(critical).contains(QLatin1String("[FATAL]")) ||
            result.logLines.at(critical).contains(QLatin1String("[ERROR]")));
    QCOMPARE(lineIndex(result.logLines, "Destroying services..."), -1);
}

void TestGraphicalStartup::interruptedCommitFinished()
{
    const QString output = m_dir.filePath(QStringLiteral("interrupted"));
    const Result result = start(QStringLiteral("settled"), {}, QString(),
                                {{QString::fromLatin1(kInterruptedVariable), output}});
    QVERIFY2(result.run.finished, result.run.standardError.right(2000).constData());
    QCOMPARE(result.run.exitCode, 0);
    // What the start said of it is on the window's status line, as in the log.
    const int said = lineIndex(result.logLines, "Startup: ");
    const int shown = lineIndex(result.logLines, "Status line when settled:");
    QVERIFY2(said >= 0 && shown > said, qPrintable(result.logLines.join(QLatin1Char('\n'))));
    const QString notice = result.logLines.at(said).section(QStringLiteral("Startup: "), 1);
    QVERIFY2(!notice.isEmpty() && result.logLines.at(shown).contains(notice),
             qPrintable(result.logLines.at(shown)));
    // The start finished the commit once the window came up, and kept the new library.
    QCOMPARE(readFile(output + QStringLiteral("/Lib.pretty/new.kicad_mod")), QByteArray("new"));
    QVERIFY(!QFile::exists(output + QStringLiteral("/Lib.pretty/old.kicad_mod")));
    QVERIFY(!QFileInfo::exists(output + QStringLiteral("/.tmp")));
}

void TestGraphicalStartup::themeOptionIsStored()
{
    writeConfig({{QStringLiteral("darkMode"), true}});
    Result result =
        start(QStringLiteral("close"),
              {QStringLiteral("--theme"), QStringLiteral("light"), QStringLiteral("--debug")});
    QCOMPARE(result.run.exitCode, 0);
    QVERIFY(lineIndex(result.logLines, "通过命令行设置主题为: light") >= 0);
    QCOMPARE(readJson(m_configPath).value(QStringLiteral("darkMode")), QJsonValue(false));

    // The next start without the option is light too.
    result = start(QStringLiteral("close"), {QStringLiteral("--debug")});
    QCOMPARE(result.run.exitCode, 0);
    QVERIFY(lineIndex(result.logLines, "\"启动\" 任务栏图标已设置:") >= 0);
    QVERIFY(result.logLines.at(lineIndex(result.logLines, "\"启动\" 任务栏图标已设置:"))
                .contains(QLatin1String("app_icon.png\" darkMode= false")));
    QCOMPARE(readJson(m_configPath).value(QStringLiteral("darkMode")), QJsonValue(false));

    // Given an unknown theme, the start-up itself only warns (the entry point refuses such a
    // command line before any window is opened).
    result = start(QStringLiteral("close"), {QStringLiteral("--theme"), QStringLiteral("blue")});
    QCOMPARE(result.run.exitCode, 0);
    QVERIFY(lineIndex(result.logLines, "无效的主题设置: blue，支持的选项: dark, light") >= 0);
}

void TestGraphicalStartup::debugModeIsNotStored()
{
    const Result result = start(QStringLiteral("close"), {QStringLiteral("--debug")});
    QCOMPARE(result.run.exitCode, 0);
    QVERIFY(lineIndex(result.logLines, "[DEBUG]") >= 0);
    const QJsonObject saved = readJson(m_configPath);
    QVERIFY(!saved.isEmpty());
    QVERIFY(!saved.contains(QStringLiteral("debugMode")));
}

void TestGraphicalStartup::debugModeFromEnvironment()
{
    const Result result = start(QStringLiteral("close"), {}, QString(),
                                {{QStringLiteral("CORVANE_DEBUG_MODE"), QStringLiteral("Yes")}});
    QCOMPARE(result.run.exitCode, 0);
    QVERIFY(lineIndex(result.logLines, "Destroying services...") >= 0); // debug lines are logged
    QCOMPARE(lineIndex(result.logLines, "通过命令行参数启用调试模式"), -1);
    QVERIFY(!readJson(m_configPath).contains(QStringLiteral("debugMode")));
}

void TestGraphicalStartup::languageOptionWinsOverSavedLanguage_data()
{
    QTest::addColumn<QString>("saved");
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("subtitle");
    QTest::addRow("English over Chinese")
        << "zh_CN"
        << "en" << QStringLiteral("Convert LCSC EDA Components to KiCad Format");
    QTest::addRow("Chinese over English")
        << "en"
        << "zh_CN" << QStringLiteral("将嘉立创EDA元器件转换为KiCad格式");
}

// `--language` sets the window's language for that start; the saved choice stays saved.
void TestGraphicalStartup::languageOptionWinsOverSavedLanguage()
{
    QFETCH(QString, saved);
    QFETCH(QString, option);
    QFETCH(QString, subtitle);
    writeConfig({{QStringLiteral("language"), saved}});
    const Result result = start(QStringLiteral("language"),
                                {QStringLiteral("--language"), option, QStringLiteral("--debug")});
    QCOMPARE(result.run.exitCode, 0);
    QVERIFY2(lineIndex(result.logLines, QStringLiteral("Window subtitle: ") + subtitle) >= 0,
             qPrintable(result.logLines.filter(QStringLiteral("Window subtitle")).join('\n')));
    QCOMPARE(lineIndex(result.logLines, "Refusing to override language"), -1);
    QCOMPARE(readJson(m_configPath).value(QStringLiteral("language")), QJsonValue(saved));
}

void TestGraphicalStartup::languageChosenInTheWindowOpensItAtEveryStart_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("chosen");
    QTest::addRow("Chinese to English") << "zh_CN"
                                        << "en";
    QTest::addRow("English to Chinese") << "en"
                                        << "zh_CN";
}

// The language the user picks in the window is the window's language at every later start; a
// `--language` wins for its own start only and changes nothing saved.
void TestGraphicalStartup::languageChosenInTheWindowOpensItAtEveryStart()
{
    QFETCH(QString, before);
    QFETCH(QString, chosen);
    const QMap<QString, QString> subtitles{
        {QStringLiteral("zh_CN"), QStringLiteral("将嘉立创EDA元器件转换为KiCad格式")},
        {QStringLiteral("en"), QStringLiteral("Convert LCSC EDA Components to KiCad Format")}};
    // The subtitle a start shows, once, or what it showed instead.
    const auto shownAt = [this](const QString &scenario, const QStringList &options) {
        const Result result = start(scenario, options);
        const QStringList shown = result.logLines.filter(QStringLiteral("Window subtitle: "));
        if (!result.run.finished || result.run.exitCode != 0 || shown.size() != 1)
            return QStringLiteral("exit %1: %2 | %3")
                .arg(QString::number(result.run.exitCode), shown.join(QLatin1Char('|')),
                     QString::fromLocal8Bit(result.run.standardError.right(2000)));
        return shown.constFirst().section(QStringLiteral("Window subtitle: "), 1);
    };
    const auto saved = [this] {
        return readJson(m_configPath).value(QStringLiteral("language")).toString();
    };
    const QString language = QStringLiteral("language");

    writeConfig({{QStringLiteral("language"), before}});
    QCOMPARE(shownAt(language, {}), subtitles.value(before));

    // The user picks the other language in the header, then quits.
    QCOMPARE(shownAt(QStringLiteral("switch:") + chosen, {}), subtitles.value(chosen));
    QCOMPARE(saved(), chosen);
    QCOMPARE(shownAt(language, {}), subtitles.value(chosen));
    QCOMPARE(saved(), chosen);

    // The option given wins for that start, and the saved choice comes back at the next.
    QCOMPARE(shownAt(language, {QStringLiteral("--language"), before}), subtitles.value(before));
    QCOMPARE(saved(), chosen);
    QCOMPARE(shownAt(language, {}), subtitles.value(chosen));
    QCOMPARE(saved(), chosen);

    // The language the option gave, picked in the window, is the user's choice.
    QCOMPARE(shownAt(QStringLiteral("choose:") + before, {QStringLiteral("--language"), before}),
             subtitles.value(before));
    QCOMPARE(saved(), before);
    QCOMPARE(shownAt(language, {}), subtitles.value(before));
}

void TestGraphicalStartup::hiddenWindowShownByFallback()
{
    const QString document =
        writeDocument(QStringLiteral("Hidden.qml"),
                      "import QtQuick\nWindow { width: 320; height: 200; visible: false }\n");
    const Result result = start(QStringLiteral("close"), {QStringLiteral("--debug")}, document);
    QVERIFY2(result.run.finished, result.run.standardError.right(2000).constData());
    QCOMPARE(result.run.exitCode, 0);
    const QString missing = firstOutOfOrder(
        result.logLines, {"Startup fallback: window still hidden after 500ms, visibility=",
                          "\"窗口显示后\" 任务栏图标已设置:", "Destroying QML engine..."});
    QVERIFY2(missing.isNull(), qPrintable(QStringLiteral("missing or out of order: ") + missing));
    const QString fallback =
        result.logLines.at(lineIndex(result.logLines, "Startup fallback: window still hidden"));
    QVERIFY(fallback.contains(QLatin1String("size=")));
    QVERIFY(fallback.contains(QLatin1String("screen=")));
}

void TestGraphicalStartup::automaticUpdateCheckOff()
{
    const QString path = serveSavedRelease();
    const Result result = start(QStringLiteral("linger"), {});
    QCOMPARE(result.run.exitCode, 0);
    QCOMPARE(m_server.requestCount(path), 0);
    QCOMPARE(readJson(m_configPath).value(QStringLiteral("updateLastCheckTime")).toDouble(), 0.0);
}

void TestGraphicalStartup::automaticUpdateCheckOn()
{
    const QString path = serveSavedRelease();
    writeConfig({{QStringLiteral("updateAutoCheck"), true}});
    const Result result = start(QStringLiteral("update"), {QStringLiteral("--debug")});
    QVERIFY2(result.run.finished, result.run.standardError.right(2000).constData());
    QCOMPARE(result.run.exitCode, 0);
    QCOMPARE(m_server.requestCount(path), 1);

    // About 2 s after the window was published, not before.
    const int published = lineIndex(result.logLines, "context property set: fileUtils");
    const int request = lineIndex(result.logLines, "Starting request to QUrl(\"https://");
    QVERIFY(published >= 0);
    QVERIFY(request > published);
    const qint64 delayMs =
        lineTime(result.logLines.at(published)).msecsTo(lineTime(result.logLines.at(request)));
    QVERIFY2(delayMs >= 1900, qPrintable(QString::number(delayMs)));
    QVERIFY(readJson(m_configPath).value(QStringLiteral("updateLastCheckTime")).toDouble() > 0);
}

void TestGraphicalStartup::refusedCacheDirShowsTheCacheDialog()
{
    // A `--cache-dir` that is a folder of the user's own files: the window opens on its default
    // cache and shows the cache folder dialog with the folder and the reason, in the window's
    // language.
    const QString refused = m_dir.filePath(QStringLiteral("not-a-cache"));
    QVERIFY(QDir().mkpath(refused));
    QVERIFY(writeFile(refused + QStringLiteral("/notes.txt"), "keep me\n"));
    const Result result =
        start(QStringLiteral("cache-dialog"), {QStringLiteral("--cache-dir"), refused,
                                               QStringLiteral("--language"), QStringLiteral("en")});
    QVERIFY2(result.run.finished, result.run.standardError.right(2000).constData());
    QCOMPARE(result.run.exitCode, 0);
    const int shown = lineIndex(result.logLines, "Cache dialog shows:");
    QVERIFY2(shown >= 0, qPrintable(result.logLines.join(QLatin1Char('\n')).right(3000)));
    const QString line = result.logLines.at(shown);
    QVERIFY2(line.contains(QStringLiteral("Cache dialog shows: %1 | ").arg(refused)),
             qPrintable(line));
    QVERIFY2(line.endsWith(QLatin1String(" | Cache directory must be empty or contain a valid "
                                         "Corvane ownership marker")),
             qPrintable(line));
    QCOMPARE(QDir(refused).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{QStringLiteral("notes.txt")});
}

// Started while another program holds the component cache's lock, the window is drawn; its
// status line says that the start's trim waits, in the language of the start; Stop ends the
// wait; Clear Cache waits beside the window the same way, and Stop ends it. Nothing of the cache
// changes while the other program holds it.
void TestGraphicalStartup::windowOpensBesideAnotherProgramsCacheLock_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("waiting");
    QTest::addColumn<QString>("stopped");
    QTest::addRow("en") << "en"
                        << "Waiting for another program to finish its change of the component "
                           "cache %1"
                        << "Stopped waiting for another program's change of the component cache "
                           "%1: this change was not made";
    QTest::addRow("zh_CN") << "zh_CN"
                           << "正在等待另一个程序完成对元件缓存 %1 的更改"
                           << "已停止等待另一个程序对元件缓存 %1 的更改：本次更改没有进行";
}

void TestGraphicalStartup::windowOpensBesideAnotherProgramsCacheLock()
{
    QFETCH(QString, language);
    QFETCH(QString, waiting);
    QFETCH(QString, stopped);
    const QString root = m_dir.filePath(QStringLiteral("held-cache-%1").arg(m_run));
    QVERIFY(QDir().mkpath(root));
    CacheLockHolder holder(root);
    QVERIFY(holder.waitUntilHeld());

    const Result result =
        start(QStringLiteral("cache-wait"),
              {QStringLiteral("--cache-dir"), root, QStringLiteral("--language"), language});
    QVERIFY2(result.run.finished, result.run.standardError.right(2000).constData());
    QCOMPARE(result.run.exitCode, 0);
    const QString all = result.logLines.join(QLatin1Char('\n'));
    const QString shownRoot = QDir::toNativeSeparators(root);
    const auto lineOf = [&result](const char *label) {
        const int at = lineIndex(result.logLines, QString::fromLatin1(label));
        return at < 0 ? QString() : result.logLines.at(at);
    };
    const QString trimWaits = lineOf("Status line while the start waits:");
    QVERIFY2(trimWaits.contains(waiting.arg(shownRoot)), qPrintable(all.right(4000)));
    const QString trimStopped = lineOf("Status line after Stop:");
    QVERIFY2(trimStopped.contains(stopped.arg(shownRoot)), qPrintable(trimStopped));
    QVERIFY2(!trimStopped.contains(waiting.arg(shownRoot)), qPrintable(trimStopped));
    const QString clearWaits = lineOf("Status line while the clear waits:");
    QVERIFY2(clearWaits.contains(waiting.arg(shownRoot)), qPrintable(clearWaits));
    const QString clearStopped = lineOf("Status line after the second Stop:");
    QVERIFY2(clearStopped.contains(stopped.arg(shownRoot)), qPrintable(clearStopped));
    QCOMPARE(holder.letGo(), QByteArray("clean\n"));
}

int main(int argc, char *argv[])
{
    if (!qEnvironmentVariableIsEmpty(childScenarioVariable))
        return runChild();
    isolateHome();
    QApplication app(argc, argv);
    TestGraphicalStartup test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_GraphicalStartup.moc"
