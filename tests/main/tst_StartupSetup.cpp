/*
 * Tests the helper functions that prepare the program at startup: paths, log level, debug mode,
 * configuration file, cache options, stream reopening, icons, the fallback that shows the window,
 * and logging. Table-driven tests feed command lines and environment values through a real parser
 * and compare the result. The others act on process-wide state such as the cache service, the
 * current folder, the window icon and the logger. They share one temporary folder, and init()
 * clears the two environment variables before each test, so that no value carries over. The
 * logging test comes last because it replaces Qt's message handler.
 */
#include "cli/CommandLineParser.h"
#include "core/config/ConfigService.h"
#include "core/logging/Logger.h"
#include "main/StartupSetup.h"
#include "services/cache/ComponentCacheService.h"
#include "support/CommandLineArguments.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

using namespace Corvane;

namespace {

// A command line parsed at once.
class ParsedLine
{
public:
    explicit ParsedLine(const QStringList &arguments)
        : m_arguments(arguments)
        , m_parsed(m_arguments.parser().parse())
    {}
    // The reference must not outlive this object, which owns the arguments behind it.
    const CommandLineParser &parser() { return m_arguments.parser(); }
    bool parsed() const { return m_parsed; }

private:
    // Has to stay declared before m_parsed: members are initialised in order of declaration, and
    // m_parsed is computed from this one.
    Test::CommandLineArguments m_arguments;
    bool m_parsed = false;
};

// A file that can't be opened reads as empty text, so the logging test can poll for a log file
// before it exists.
QString readText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

class TestStartupSetup : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void stripBinSuffix_data();
    void stripBinSuffix();
    void logLevelFromText_data();
    void logLevelFromText();
    void debugMode_data();
    void debugMode();
    void configPath_data();
    void configPath();
    void cacheOptions();
    void reopenStreamOnConsoleDeviceTouchesNothing();
    void reopenStreamFailureIsReported();
    void iconCandidatesOrder();
    void iconCandidatesWithAppImage();
    void taskbarIconFromAppImage();
    void taskbarIconMissing();
    void startupFallbackShowsHiddenWindow();
    // Installs the logger's message handler: keep it last.
    void setupLoggingLevelsAndFiles();

private:
    // One folder for the whole class, not one per test: what a test writes here is still there for
    // those after it.
    QTemporaryDir m_dir;
};

// Qt Test calls this before each test function and again before each data row. A variable set by
// one row, or inherited from the shell, is therefore gone when the next row starts.
void TestStartupSetup::init()
{
    QVERIFY(m_dir.isValid());
    qunsetenv("APPIMAGE");
    qunsetenv("CORVANE_DEBUG_MODE");
}

void TestStartupSetup::stripBinSuffix_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("stripped");
    // Both folders go in one step. Removing just `/bin` would leave `/usr`, and paths built on the
    // result would then name `usr` twice.
    QTest::addRow("usr bin alone") << "/usr/bin"
                                   << "";
    QTest::addRow("usr bin below a root") << "/opt/app/usr/bin"
                                          << "/opt/app";
    QTest::addRow("bin") << "/opt/app/bin"
                         << "/opt/app";
    QTest::addRow("build bin") << "/src/corvane/build/bin"
                               << "/src/corvane/build";
    // The match is case-sensitive.
    QTest::addRow("other case untouched") << "/opt/app/USR/BIN"
                                          << "/opt/app/USR/BIN";
    // `/bin` counts only at the end of the path, not as the start of a longer folder name.
    QTest::addRow("longer name untouched") << "/opt/app/binaries"
                                           << "/opt/app/binaries";
}

void TestStartupSetup::stripBinSuffix()
{
    QFETCH(QString, path);
    QFETCH(QString, stripped);
    // The qualifier is needed: inside the class, the plain name finds the test method of the same
    // name, which takes no arguments.
    QCOMPARE(Corvane::stripBinSuffix(path), stripped);
}

void TestStartupSetup::logLevelFromText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("level");
    QTest::addRow("trace") << "trace" << 0;
    QTest::addRow("debug") << "debug" << 1;
    QTest::addRow("info") << "info" << 2;
    QTest::addRow("warn") << "warn" << 3;
    QTest::addRow("error") << "error" << 4;
    QTest::addRow("fatal") << "fatal" << 5;
    // Empty and unknown texts both fall back to 2, the level of `info`, instead of being reported
    // as errors.
    QTest::addRow("empty") << "" << 2;
    QTest::addRow("unknown") << "loud" << 2;
}

void TestStartupSetup::logLevelFromText()
{
    QFETCH(QString, text);
    QFETCH(int, level);
    // Qualified for the same reason as in stripBinSuffix(): the test method hides the function.
    QCOMPARE(Corvane::logLevelFromText(text), level);
}

void TestStartupSetup::debugMode_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("environment"); // "<unset>" leaves the variable out
    QTest::addColumn<bool>("debug");
    QTest::addRow("nothing") << QStringList() << "<unset>" << false;
    QTest::addRow("option") << QStringList{"-d"} << "<unset>" << true;
    // The variable can turn debug mode on but can't veto the option.
    QTest::addRow("option beats variable") << QStringList{"--debug"} << "no" << true;
    QTest::addRow("YES") << QStringList() << "YES" << true;
    QTest::addRow("True") << QStringList() << "True" << true;
    QTest::addRow("1") << QStringList() << "1" << true;
    QTest::addRow("no") << QStringList() << "no" << false;
    // Set but empty differs from unset in the environment, yet gives the same answer.
    QTest::addRow("empty") << QStringList() << "" << false;
    // Of the texts tried, `yes`, `true` and `1` turn debug mode on, with letter case ignored;
    // other words, even `on`, leave it off.
    QTest::addRow("on") << QStringList() << "on" << false;
}

void TestStartupSetup::debugMode()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, environment);
    QFETCH(bool, debug);
    // Set before the call under test. Rows marked `<unset>` rely on init() having removed the
    // variable.
    if (environment != QLatin1String("<unset>"))
        qputenv("CORVANE_DEBUG_MODE", environment.toUtf8());
    ParsedLine line(arguments);
    QVERIFY(line.parsed());
    QCOMPARE(isDebugMode(line.parser()), debug);
}

void TestStartupSetup::configPath_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("path");
    // Without an option the path is empty, which leaves the choice of location to the caller.
    QTest::addRow("default location") << QStringList() << QString();
    // With both options given, the explicit path wins over the portable one.
    QTest::addRow("explicit") << QStringList{"--config", "/tmp/my.json", "--portable"}
                              << "/tmp/my.json";
    // Portable mode puts the configuration next to the executable, so the expected path is
    // computed at run time.
    QTest::addRow("portable") << QStringList{"--portable"}
                              << QCoreApplication::applicationDirPath() + "/corvane_config.json";
}

void TestStartupSetup::configPath()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, path);
    ParsedLine line(arguments);
    QVERIFY(line.parsed());
    QCOMPARE(configFilePath(line.parser()), path);
}

void TestStartupSetup::cacheOptions()
{
    // The service is a singleton, so its settings outlast this test. The second half therefore
    // also puts the configured folder and limit back.
    ComponentCacheService *cache = ComponentCacheService::instance();
    // The cleaned form of the path passed below: the doubled and trailing slashes go, and `x/..`
    // cancels out as text, so no folder `x` has to exist.
    const QString wanted = m_dir.filePath(QStringLiteral("cache"));

    // Options win over the configuration and are applied in their cleaned form.
    ParsedLine withOptions({"--cache-dir", m_dir.path() + "//x/../cache/", "--cache-size-mb", "7"});
    QVERIFY(withOptions.parsed());
    applyCacheOptions(withOptions.parser(), RunStop::make());
    QCOMPARE(cache->cacheDirectory(), wanted);
    QCOMPARE(cache->diskCacheLimit(), 7);

    // Without them the cache follows the configuration again; nothing was written back.
    ParsedLine without({});
    QVERIFY(without.parsed());
    applyCacheOptions(without.parser(), RunStop::make());
    // The expected values are read from the configuration rather than written out. Had the options
    // been saved into it, the folder would still be the temporary one, so this comparison alone
    // wouldn't show it.
    QCOMPARE(cache->cacheDirectory(), QDir::cleanPath(ConfigService::instance()->getCacheDir()));
    QCOMPARE(cache->diskCacheLimit(), ConfigService::instance()->getDiskCacheLimitMB());
}

void TestStartupSetup::reopenStreamOnConsoleDeviceTouchesNothing()
{
    // The device names are relative paths here. Working inside the temporary folder means that a
    // file created by mistake would land where the last two checks look for it.
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_dir.path()));
    std::FILE *stream = std::tmpfile();
    QVERIFY(stream);
    QVERIFY(reopenStream(stream, QStringLiteral("CONOUT$"), "w", QStringLiteral("stdout")));
    QVERIFY(reopenStream(stream, QStringLiteral("CONIN$"), "r", QStringLiteral("stdin")));
    // Writing still works after both calls, so neither closed the stream nor turned it into a
    // read-only one.
    QVERIFY(std::fputs("still the same file", stream) >= 0);
    std::fclose(stream);
    // The current folder belongs to the whole process, so it is put back for the tests that
    // follow.
    QVERIFY(QDir::setCurrent(previous));
    QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral("CONOUT$"))));
    QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral("CONIN$"))));
}

void TestStartupSetup::reopenStreamFailureIsReported()
{
    // A folder where a file is expected: the reopen fails for root too.
    std::FILE *stream = std::tmpfile();
    QVERIFY(stream);
    // Has to be registered before the call. Qt Test also fails the test if the message doesn't
    // come, and the pattern demands a non-zero error number.
    QTest::ignoreMessage(QtCriticalMsg,
                         QRegularExpression(QStringLiteral(
                             "^Failed to reopen stream \"stderr\" to \".*\" error: [1-9]")));
    QVERIFY(!reopenStream(stream, m_dir.path(), "w", QStringLiteral("stderr")));
    // A failed freopen has closed the stream already.
}

void TestStartupSetup::iconCandidatesOrder()
{
    const QString id = desktopApplicationId;
    const QStringList light = iconCandidatePaths(false);
    QCOMPARE(light.first(), QStringLiteral(":/qt/qml/CorvaneUi/resources/icons/app_icon.png"));
    QCOMPARE(light.at(1), QStringLiteral(":/resources/icons/app_icon.png"));
    QCOMPARE(
        light.at(2),
        QStringLiteral(":/qt/qml/CorvaneUi/resources/icons/hicolor/512x512/apps/%1.png").arg(id));
    // The general icon is listed once, not repeated among the candidates after it.
    QCOMPARE(light.count(QStringLiteral(":/qt/qml/CorvaneUi/resources/icons/app_icon.png")), 1);
    QVERIFY(!light.join(QLatin1Char('|')).contains(QLatin1String("hicolor-dark")));
    QCOMPARE(light.at(light.size() - 9), id); // the theme group: the bare id, then 8 sizes

    const QStringList dark = iconCandidatePaths(true);
    QCOMPARE(dark.first(), QStringLiteral(":/qt/qml/CorvaneUi/resources/icons/app_icon_dark.png"));
    // Within one size the dark theme folder comes first, then hicolor, before the next size.
    const auto at = [&dark, &id](const QString &theme, const QString &size) {
        return dark.indexOf(
            QStringLiteral("/usr/share/icons/%1/%2/apps/%3.png").arg(theme, size, id));
    };
    // Checked first because indexOf() gives -1 for an absent path: with the dark entry gone and
    // the other at 0, the next comparison would hold by accident, as -1 + 1 is 0.
    QVERIFY(at("hicolor-dark", "512x512") >= 0);
    QCOMPARE(at("hicolor", "512x512"), at("hicolor-dark", "512x512") + 1);
    QCOMPARE(at("hicolor-dark", "256x256"), at("hicolor", "512x512") + 1);
    // A set drops repeats, so equal sizes mean that no path is tried twice.
    QCOMPARE(dark.size(), QSet<QString>(dark.begin(), dark.end()).size());
}

void TestStartupSetup::iconCandidatesWithAppImage()
{
    // The AppImage isn't created: the candidates follow from the variable's text alone.
    const QString appImage = m_dir.filePath(QStringLiteral("Corvane.AppImage"));
    qputenv("APPIMAGE", appImage.toUtf8());
    const QStringList candidates = iconCandidatePaths(false);
    const QString installRoot = Corvane::stripBinSuffix(QCoreApplication::applicationDirPath());
    // With APPIMAGE set, installed icons come before the embedded resources: first those below the
    // program's own root, then those beside the AppImage.
    QCOMPARE(candidates.first(),
             installRoot + QStringLiteral("/usr/share/icons/hicolor/512x512/apps/%1.png")
                               .arg(desktopApplicationId));
    QCOMPARE(candidates.at(1), m_dir.path() + QStringLiteral("/usr/share/icons/hicolor/512x512/"
                                                             "apps/%1.png")
                                                  .arg(desktopApplicationId));
}

void TestStartupSetup::taskbarIconFromAppImage()
{
    // Matches the layout searched beside an AppImage, in one of the smaller sizes, so the search
    // has to go past the larger ones that aren't there.
    const QString iconPath = m_dir.filePath(
        QStringLiteral("usr/share/icons/hicolor/64x64/apps/%1.png").arg(desktopApplicationId));
    QVERIFY(QDir().mkpath(QFileInfo(iconPath).absolutePath()));
    QImage image(64, 64, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QVERIFY(image.save(iconPath));
    qputenv("APPIMAGE", m_dir.filePath(QStringLiteral("Corvane.AppImage")).toUtf8());

    QWindow window;
    QVERIFY(setTaskbarIcon(false, &window, QStringLiteral("启动")));
    QVERIFY(!QGuiApplication::windowIcon().isNull());
    QVERIFY(!window.icon().isNull());
    // A red pixel shows that the icon came from the image saved above; the null checks alone would
    // accept an icon from some other candidate.
    QCOMPARE(window.icon().pixmap(64, 64).toImage().pixelColor(10, 10), QColor(Qt::red));
}

void TestStartupSetup::taskbarIconMissing()
{
    // Works although the previous test left an icon in the shared folder: init() has unset
    // APPIMAGE, so that folder is no longer searched. The pattern also requires at least one path
    // to have been tried.
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral(
                             "任务栏图标设置失败，darkMode= true 尝试路径数: [1-9][0-9]*$")));
    QVERIFY(!setTaskbarIcon(true, nullptr, QStringLiteral("启动")));
}

void TestStartupSetup::startupFallbackShowsHiddenWindow()
{
    auto *window = new QWindow;
    // A QPointer becomes null when its window is deleted, which is how the second call below can
    // tell that the window is gone.
    QPointer<QWindow> guarded(window);
    QVERIFY(!window->isVisible());
    windowStartupFallback(guarded);
    QVERIFY(window->isVisible());
    delete window;
    windowStartupFallback(guarded); // gone: nothing happens
}

void TestStartupSetup::setupLoggingLevelsAndFiles()
{
    Logger *logger = Logger::instance();

    // A log file at the requested level, without debug mode.
    const QString logFile = m_dir.filePath(QStringLiteral("run.log"));
    // The level comes from the text here, because debug mode is off.
    setupLogging(false, QStringLiteral("warn"), logFile, true);
    QCOMPARE(logger->level(), static_cast<int>(LogLevel::Warn));
    CORVANE_LOG_WARN(Core, "startup test warning {}", 1);
    CORVANE_LOG_INFO(Core, "startup test info {}", 2);
    qWarning() << "startup test through Qt";
    logger->flushAll();
    // The message sent through Qt is logged last, so waiting for it gives the earlier lines time
    // to arrive before the checks that the info lines are absent.
    QTRY_VERIFY_WITH_TIMEOUT(readText(logFile).contains(QLatin1String("through Qt")), 20000);
    const QString text = readText(logFile);
    // The multiline option lets ^ and $ match at line ends; without it the pattern would have to
    // fit the whole log.
    QVERIFY(text.contains(QRegularExpression(
        QStringLiteral("^\\[[^]]+\\] \\[WARN\\] \\[Core\\] startup test warning 1$"),
        QRegularExpression::MultilineOption)));
    QVERIFY(!text.contains(QLatin1String("startup test info")));
    QVERIFY(!text.contains(QLatin1String("日志系统已初始化"))); // INFO, below the level

    // Debug mode: DEBUG whatever the text says, and the default file below the local data folder.
    setupLogging(true, QStringLiteral("error"), QString(), true);
    QCOMPARE(logger->level(), static_cast<int>(LogLevel::Debug));
    logger->flushAll();
    const QDir debugDir(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) +
                        QStringLiteral("/debug"));
    // Expects exactly one match, so the data folder must hold no debug log from an earlier run.
    const QStringList files = debugDir.entryList({QStringLiteral("corvane_debug_*.log")});
    QCOMPARE(files.size(), 1);
    QVERIFY(files.first().contains(
        QRegularExpression(QStringLiteral("^corvane_debug_\\d{8}_\\d{6}\\.log$"))));
    // The name contains the time of the call, so the test takes it from the folder listing instead
    // of predicting it.
    const QString debugFile = debugDir.filePath(files.first());
    // The line quotes the level text as it was passed, `error`, although the level in force is
    // Debug. It is an info message and gets through for that reason.
    QTRY_VERIFY_WITH_TIMEOUT(
        readText(debugFile).contains(
            QStringLiteral("日志系统已初始化 - 级别: error, 日志文件: %1").arg(debugFile)),
        20000);

    // Qt's own handler comes back first, so that Qt messages sent from here on no longer go to a
    // logger whose outputs are being closed.
    Logger::restoreQtMessageHandler();
    logger->flushAll();
    logger->closeAll();
}

// The icon and window tests use QWindow and pixmaps, which need a GUI application, unlike the
// tests of the converted slots.
CORVANE_TEST_MAIN(TestStartupSetup)
#include "tst_StartupSetup.moc"
