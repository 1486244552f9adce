/*
 * Prepares a start step by step: logging, the configuration path, the cache folder and limit, the
 * recovery of interrupted runs, and the program's icon. The functions keep no state of their own
 * between calls; they pass settings on to process-wide objects such as the logger, the
 * configuration and the cache. That makes their order matter: logging comes first so that later
 * steps can report, and the configuration must be loaded before applyCacheOptions reads its
 * defaults from it. The icon functions work as a pair, one listing candidate paths in order of
 * preference and the other taking the first that yields an icon.
 */
#include "main/StartupSetup.h"

#include "cli/CommandLineParser.h"
#include "core/ConsoleHost.h"
#include "core/config/ConfigService.h"
#include "core/logging/ConsoleAppender.h"
#include "core/logging/FileAppender.h"
#include "core/logging/LogFileFailure.h"
#include "core/logging/Logger.h"
#include "core/logging/PatternFormatter.h"
#include "main/HomeFolder.h"
#include "services/cache/ComponentCacheService.h"
#include "services/export/KiCadLibraryTableManager.h"
#include "services/export/PartScratchFolder.h"
#include "services/export/TempFileManager.h"
#include "services/export/commit/CommitCheckpoints.h"
#include "services/export/commit/CommitLock.h"
#include "services/export/commit/TransactionRecovery.h"
#include "utils/AtomicFileWriter.h"
#include "utils/UnshownText.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QSaveFile>
#include <QScreen>
#include <QStandardPaths>
#include <QThread>
#include <QWindow>

#include <atomic>
#include <memory>

namespace Corvane {

namespace {

// 10 * 1024 * 1024 bytes, that is 10 MiB.
constexpr qint64 kLogFileMaxBytes = 10485760;
constexpr int kLogFileBackups = 5;

// Largest first: setTaskbarIcon stops at the first candidate that yields an icon, so this order
// decides which size is preferred.
const QStringList &iconSizes()
{
    static const QStringList sizes{QStringLiteral("512x512"), QStringLiteral("256x256"),
                                   QStringLiteral("128x128"), QStringLiteral("64x64"),
                                   QStringLiteral("48x48"),   QStringLiteral("32x32"),
                                   QStringLiteral("24x24"),   QStringLiteral("16x16")};
    return sizes;
}

QString removeSuffix(const QString &path, const QString &suffix)
{
    return path.endsWith(suffix) ? path.left(path.size() - suffix.size()) : path;
}

} // namespace

// The position in the list is returned as the level's number, so the list must keep the order of
// LogLevel: "warn" gives 3. The match is exact and case-sensitive; an empty or unknown text,
// "WARN" included, gives Info.
int logLevelFromText(const QString &levelText)
{
    static const QStringList names{QStringLiteral("trace"), QStringLiteral("debug"),
                                   QStringLiteral("info"),  QStringLiteral("warn"),
                                   QStringLiteral("error"), QStringLiteral("fatal")};
    const qsizetype index = names.indexOf(levelText);
    return index < 0 ? static_cast<int>(LogLevel::Info) : static_cast<int>(index);
}

// The location is built from the application and organization names, so these must be set before
// the call. The stamp is local time to the second.
QString defaultLogFilePath()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) +
                           QStringLiteral("/debug");
    QDir().mkpath(folder);
    return folder +
           QStringLiteral("/corvane_debug_%1.log")
               .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss")));
}

// Returns false only when a file named by the caller cannot be opened and `logFileFailure` is
// there to take the reason; the logger has not been touched then. In the other cases logging is
// set up, and a file that failed to open only causes a warning.
bool setupLogging(bool debugMode, const QString &levelText, const QString &logFile,
                  bool synchronousLogging, bool consoleErrorsOnly, LogFileFailure *logFileFailure)
{
    // The log file asked for is opened first, so that a run told it cannot have it stops before
    // it logs anything.
    const bool toFile = debugMode || !logFile.isEmpty();
    // A named file wins; debug mode without a name gets the dated default file.
    const QString path = !toFile ? QString() : logFile.isEmpty() ? defaultLogFilePath() : logFile;
    QSharedPointer<FileAppender> file;
    if (toFile) {
        // The file appender always writes on its own thread.
        file = QSharedPointer<FileAppender>::create(path, kLogFileMaxBytes, kLogFileBackups, true);
        if (!file->isEnabled() && !logFile.isEmpty() && logFileFailure) {
            *logFileFailure = file->openFailure();
            return false;
        }
    }

    // Only where a console of our own can be opened (a windowed program on Windows); a process
    // that already has its terminal keeps it.
    if (debugMode && ConsoleHost::allocateConsole()) {
        // Opening a console does not redirect C streams that are already set up, so each one is
        // reopened on it.
        reopenStream(stdout, QStringLiteral("CONOUT$"), "w", QStringLiteral("stdout"));
        reopenStream(stderr, QStringLiteral("CONOUT$"), "w", QStringLiteral("stderr"));
        reopenStream(stdin, QStringLiteral("CONIN$"), "r", QStringLiteral("stdin"));
        ConsoleHost::setTitle(CORVANE_FOR_DATA(QStringLiteral("Corvane - Debug Console")));
        ConsoleHost::enableVirtualTerminal();
    }

    Logger *logger = Logger::instance();
    // Debug mode sets the level to Debug whatever `levelText` asks for.
    logger->setLevel(debugMode ? static_cast<int>(LogLevel::Debug) : logLevelFromText(levelText));

    auto console = QSharedPointer<ConsoleAppender>::create(true, !synchronousLogging);
    console->setFormatter(QSharedPointer<PatternFormatter>::create(logPattern));
    if (consoleErrorsOnly) {
        // A quiet console shows errors only; a log file still gets the level asked for.
        console->setMinimumLevel(static_cast<int>(LogLevel::Error));
        // With no file to feed, the logger itself can drop what the console would not show. qMax
        // keeps a stricter level: Info (2) rises to Error (4), while Fatal (5) stays.
        if (!toFile)
            logger->setLevel(qMax(logger->level(), static_cast<int>(LogLevel::Error)));
    }
    logger->addAppender(console);

    const QString shownLevel = levelText.isEmpty() ? QStringLiteral("default") : levelText;
    if (toFile) {
        // The console appender is attached by now, so this warning can reach it unless the console
        // shows errors only.
        if (!file->isEnabled())
            CORVANE_LOG_WARN(Core, "无法打开日志文件 {}: {}", path, file->openFailure().logText());
        file->setFormatter(QSharedPointer<PatternFormatter>::create(logPattern));
        logger->addAppender(file);
        CORVANE_LOG_INFO(Core, "日志系统已初始化 - 级别: {}, 日志文件: {}", shownLevel, path);
    } else {
        CORVANE_LOG_INFO(Core, "日志系统已初始化 - 级别: {} (仅控制台输出)", shownLevel);
    }

    // The home folder is settled before there is a logger, so its text is kept until this point.
    if (!HomeFolder::logText().isEmpty())
        CORVANE_LOG_INFO(Core, "Home folder: {}", HomeFolder::logText());

    // Comes last, so that Qt's messages meet a logger that already has its level and appenders.
    // endLogging() restores the earlier handler.
    Logger::installQtMessageHandler();
    return true;
}

bool isDebugMode(const CommandLineParser &parser)
{
    if (parser.isDebugMode())
        return true;
    if (!qEnvironmentVariableIsSet("CORVANE_DEBUG_MODE"))
        return false;
    // Lower-cased first, so "TRUE" and "Yes" count as well; other values, such as "on", "0" or an
    // empty one, leave debug mode off.
    const QString value =
        qEnvironmentVariable("CORVANE_DEBUG_MODE", QStringLiteral("false")).toLower();
    return value == QLatin1String("true") || value == QLatin1String("1") ||
           value == QLatin1String("yes");
}

// An explicit path wins over portable mode, and an empty result stands for the default file. The
// portable path needs the application object, which knows the program's folder.
QString configFilePath(const CommandLineParser &parser)
{
    const QString explicitPath = parser.configPath();
    if (!explicitPath.isEmpty())
        return explicitPath;
    if (parser.isPortable())
        return QCoreApplication::applicationDirPath() + QStringLiteral("/corvane_config.json");
    return QString();
}

// Gives false only when a folder named on the command line is refused, and writes `refusedPath`
// and `reason` only then; the size limit is applied either way. With `trimNow` false the caller
// has to trim later, as runGraphicalMode does once its window is shown.
bool applyCacheOptions(const CommandLineParser &parser, const RunStop &stop, QString *refusedPath,
                       QString *reason, bool trimNow)
{
    ConfigService *config = ConfigService::instance();
    const bool explicitDirectory = parser.hasCacheDir();
    // A relative folder on the command line counts from the working directory: "../c" given in
    // /home/u/work becomes /home/u/c. The configured folder is used as stored.
    const QString directory = explicitDirectory
                                  ? QDir::cleanPath(QDir::current().absoluteFilePath(
                                        QDir::fromNativeSeparators(parser.cacheDir())))
                                  : config->getCacheDir();
    const int limit =
        parser.hasCacheSizeMb() ? parser.cacheSizeMb() : config->getDiskCacheLimitMB();

    // Named before the cache's first use, so that the default folder is not made beside it.
    ComponentCacheService::setStartDirectory(directory);
    ComponentCacheService *cache = ComponentCacheService::instance();
    cache->setStop(stop);
    QString failure;
    const bool accepted = cache->setCacheDirectory(directory, false, &failure);
    cache->setDiskCacheLimit(limit, trimNow);
    // A configured folder the cache refuses leaves it on its default, as before; a folder the
    // user named on the command line is reported to the caller.
    if (accepted || !explicitDirectory)
        return true;
    if (refusedPath)
        *refusedPath = directory;
    if (reason)
        *reason = failure;
    return false;
}

// The window runs this beside the GUI thread, because the recovery may wait for another program.
// `stop` is passed to the transaction recovery only, not to the removal of scratch folders.
QStringList recoverInterruptedRuns(const RunStop &stop)
{
    QStringList notices;
    TransactionRecovery::recoverTransactions(&notices, stop);
    // Scratch folders of runs killed while they looked for refused parts.
    PartScratchFolder::removeDeadFolders();
    return notices;
}

void installTestPause()
{
    // Tests of runs in other process namespaces without advisory locks: the age from which a
    // lock record that is no longer refreshed counts as a dead run's.
    const int staleMs = qEnvironmentVariableIntValue("CORVANE_TEST_LOCK_STALE_MS");
    // An unset or non-numeric variable reads as 0, which leaves the age as it is.
    if (staleMs > 0)
        CommitLock::setStaleRecordAgeMs(staleMs);
    // Tests of a project's library table that another run holds: how long a registration
    // waits for it.
    bool waitSet = false;
    const int tableWaitMs =
        qEnvironmentVariableIntValue("CORVANE_TEST_TABLE_LOCK_WAIT_MS", &waitSet);
    // `waitSet` tells a real 0 from an unset or non-numeric variable, so a wait of 0 can be asked
    // for.
    if (waitSet)
        KiCadLibraryTableManager::setTableLockWaitMs(tableWaitMs);
    // Tests of a debug dump whose file another writer holds: how long a write waits for it.
    const int debugWaitMs =
        qEnvironmentVariableIntValue("CORVANE_TEST_DEBUG_LOCK_WAIT_MS", &waitSet);
    if (waitSet)
        AtomicFileWriter::setLockTimeout(debugWaitMs);
    const QString point = qEnvironmentVariable("CORVANE_TEST_PAUSE_AT");
    if (point.isEmpty())
        return;
    const QString marker = qEnvironmentVariable("CORVANE_TEST_PAUSE_MARKER");
    const QString resume = qEnvironmentVariable("CORVANE_TEST_PAUSE_RESUME");
    const QString name = point.section(QLatin1Char(':'), 0, 0);
    // The form is name:count. "x:3" pauses the third time x is reached; a plain "x" has no count,
    // which reads as 0 and is raised to 1.
    const int count = qMax(1, point.section(QLatin1Char(':'), 1, 1).toInt());
    // Shared, so that copies of the callback count together, and atomic, so that threads reaching
    // the checkpoint at once get different numbers.
    auto seen = std::make_shared<std::atomic<int>>(0);
    CommitCheckpoints::setForTesting([=](const QString &reached) {
        // The name is compared first, so other checkpoints are not counted. Only the exact count
        // pauses; later passes go straight on.
        if (reached != name || ++*seen != count)
            return;
        // QSaveFile puts the file under its name only at commit, so whoever waits for the marker
        // finds its content complete. It has to come before the wait below, which blocks this
        // thread.
        QSaveFile file(marker);
        if (file.open(QIODevice::WriteOnly)) {
            file.write(reached.toUtf8());
            file.commit();
        }
        // Opening a FIFO for reading waits for its writer; reading ends when the writer closes.
        QFile fifo(resume);
        if (!resume.isEmpty() && fifo.open(QIODevice::ReadOnly)) {
            fifo.readAll();
            return;
        }
        // Without a `resume` file that can be opened, the thread stays here until the process is
        // ended.
        for (;;)
            QThread::sleep(10);
    });
}

// On the first setupLogging call Qt's messages do not go to the logger yet, so a failure here is
// reported through the handler that was in place before.
bool reopenStream(std::FILE *stream, const QString &device, const char *mode, const QString &label)
{
    int error = 0;
    if (ConsoleHost::reopen(stream, device, mode, &error))
        return true;
    qCritical() << "Failed to reopen stream" << label << "to" << device << "error:" << error;
    return false;
}

QString stripBinSuffix(const QString &path)
{
    // Tested before "/bin", since such a path ends with both: /opt/app/usr/bin gives /opt/app, not
    // /opt/app/usr. A plain /usr/bin gives an empty text, and paths appended to it then start at
    // the root.
    if (path.endsWith(QLatin1String("/usr/bin")))
        return path.left(path.size() - 8);
    if (path.endsWith(QLatin1String("/bin")))
        return path.left(path.size() - 4);
    return path;
}

// Lists where the icon may be, best place first, without checking that anything exists;
// setTaskbarIcon does that. Changing the order changes which icon is shown.
QStringList iconCandidatePaths(bool dark)
{
    const QString iconFile =
        dark ? QStringLiteral("app_icon_dark.png") : QStringLiteral("app_icon.png");
    const QString applicationDir = QCoreApplication::applicationDirPath();
    const QString installRoot = stripBinSuffix(applicationDir);
    const QString appImage = qEnvironmentVariable("APPIMAGE");
    const QString appImageDir =
        appImage.isEmpty() ? applicationDir : QFileInfo(appImage).absolutePath();
    // In a build tree the sources lie above the program: /w/app/build/bin gives the install root
    // /w/app/build and, after the loop, the source root /w/app. The loop removes one suffix at
    // most.
    QString sourceRoot = stripBinSuffix(installRoot);
    for (const QString &suffix :
         {QStringLiteral("/build/bin"), QStringLiteral("/build"), QStringLiteral("/bin")}) {
        if (sourceRoot.endsWith(suffix)) {
            sourceRoot = removeSuffix(sourceRoot, suffix);
            break;
        }
    }

    const QString moduleIcons = QStringLiteral(":/qt/qml/CorvaneUi/resources/icons/");
    const QString plainIcons = QStringLiteral(":/resources/icons/");
    QStringList relativeNames;
    for (const QString &size : iconSizes()) {
        // In dark mode each size gives the dark name and then the plain one, 16 names in all, so a
        // large plain icon comes before a smaller dark one.
        QStringList themes;
        if (dark)
            themes << QStringLiteral("hicolor-dark");
        themes << QStringLiteral("hicolor");
        for (const QString &theme : themes)
            relativeNames << theme + QLatin1Char('/') + size + QStringLiteral("/apps/") +
                                 desktopApplicationId + QStringLiteral(".png");
    }

    QStringList resources{moduleIcons + iconFile, plainIcons + iconFile};
    QStringList installation;
    QStringList source;
    // The first entry is a theme icon name, not a path. setTaskbarIcon tells the two apart by the
    // slash, so the identifier must not contain one.
    QStringList theme{desktopApplicationId};
    for (const QString &name : relativeNames) {
        resources << moduleIcons + name << plainIcons + name;
        installation << installRoot + QStringLiteral("/usr/share/icons/") + name
                     << appImageDir + QStringLiteral("/usr/share/icons/") + name
                     << installRoot + QStringLiteral("/resources/icons/") + name;
        source << sourceRoot + QStringLiteral("/resources/icons/") + name;
        theme << QStringLiteral("/usr/share/icons/") + name;
    }
    const QString idFile = QLatin1Char('/') + desktopApplicationId + QStringLiteral(".png");
    // The last three entries name the light icon, so that dark mode still has something to show
    // when no dark icon is found.
    const QStringList fallback{installRoot + QLatin1Char('/') + iconFile,
                               appImageDir + QLatin1Char('/') + iconFile,
                               sourceRoot + QStringLiteral("/resources/icons/") + iconFile,
                               installRoot + idFile,
                               appImageDir + idFile,
                               sourceRoot + idFile,
                               moduleIcons + QStringLiteral("app_icon.png"),
                               plainIcons + QStringLiteral("app_icon.png"),
                               sourceRoot + QStringLiteral("/resources/icons/app_icon.png")};

    QStringList all;
    // Inside an AppImage the installed icons come before the embedded ones; elsewhere the embedded
    // ones lead.
    if (appImage.isEmpty())
        all << resources << source << installation << fallback << theme;
    else
        all << installation << resources << source << fallback << theme;
    // The lists overlap, as with the light icon outside dark mode. The first occurrence stays, so
    // the order of preference holds.
    all.removeDuplicates();
    return all;
}

// `window` may be null, as before the window exists; then only the application's icon is set.
// Returns false, with a warning, when no candidate yields an icon.
bool setTaskbarIcon(bool dark, QWindow *window, const QString &label)
{
    const QStringList candidates = iconCandidatePaths(dark);
    for (const QString &candidate : candidates) {
        QIcon icon;
        if (candidate.contains(QLatin1Char('/'))) {
            // QIcon reads a file on demand, and one made from a missing path need not be null, so
            // the check of isNull() below would not be enough.
            if (!QFile::exists(candidate))
                continue;
            icon = QIcon(candidate);
        } else {
            icon = QIcon::fromTheme(candidate);
        }
        if (icon.isNull())
            continue;
        QGuiApplication::setWindowIcon(icon);
        if (window)
            window->setIcon(icon);
        qDebug() << label << "任务栏图标已设置:" << candidate << "darkMode=" << dark
                 << "availableSizes=" << icon.availableSizes();
        return true;
    }
    qWarning() << label << "任务栏图标设置失败，darkMode=" << dark
               << "尝试路径数:" << candidates.size();
    return false;
}

// Runs from a timer, so the window may be gone already; the guarded pointer is null then. A window
// that is already visible is not shown again but still gets its icon set.
void windowStartupFallback(const QPointer<QWindow> &window)
{
    if (!window)
        return;
    if (!window->isVisible()) {
        QScreen *screen = window->screen();
        qDebug() << "Startup fallback: window still hidden after 500ms,"
                 << "visibility=" << window->visibility() << "position=" << window->position()
                 << "size=" << window->size()
                 << "screen=" << (screen ? screen->name() : QStringLiteral("null"));
        window->show();
        QCoreApplication::processEvents();
    }
    // Asked again because the events processed above may have destroyed the window.
    if (window)
        setTaskbarIcon(ConfigService::instance()->getDarkMode(), window,
                       CORVANE_FOR_LOG(QStringLiteral("窗口显示后")));
}

} // namespace Corvane
