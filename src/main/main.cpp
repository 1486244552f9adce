#include "cli/CliConverter.h"
#include "cli/CommandLineParser.h"
#include "cli/ConsolePrinter.h"
#include "cli/ConsoleSignalWatcher.h"
#include "cli/ShellCompletion.h"
#include "core/AppInfo.h"
#include "core/ConsoleHost.h"
#include "core/config/ConfigService.h"
#include "core/i18n/LanguageManager.h"
#include "core/logging/LogFileFailure.h"
#include "export/core/ExportMessageText.h"
#include "main/BackgroundWorkEnd.h"
#include "main/GraphicalStartup.h"
#include "main/HomeFolder.h"
#include "main/StartupSetup.h"
#include "services/cache/ComponentCacheService.h"
#include "utils/FolderListing.h"
#include "utils/RegularFileCheck.h"
#include "utils/TextUtils.h"
#include "utils/UnshownText.h"
#include "viewmodels/ExportSettingsViewModel.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QQuickWindow>
#include <QStringList>
#include <QSurfaceFormat>
#include <QTextStream>

#include <cstdio>

#ifdef Q_OS_UNIX
#include <climits>
#include <unistd.h>
#endif

using namespace Corvane;

namespace {

const QStringList kHelpTokens{QStringLiteral("--help"), QStringLiteral("--help-all"),
                              QStringLiteral("-h"),     QStringLiteral("/h"),
                              QStringLiteral("/help"),  QStringLiteral("/?"),
                              QStringLiteral("?")};
const QStringList kVersionTokens{QStringLiteral("--version"), QStringLiteral("-v"),
                                 QStringLiteral("/v"), QStringLiteral("/version")};

// Writes UTF-8 text the program makes itself (help, version, completion scripts) to a standard
// stream as it is. Message lines, which carry the user's input, go through
// ConsolePrinter::printErrorLine.
void write(std::FILE *stream, const QString &text)
{
    QTextStream out(stream);
    out.setEncoding(QStringConverter::Utf8);
    out << text;
    out.flush();
}

QString tr(const char *text)
{
    return QCoreApplication::translate("main", text);
}

void setApplicationIdentity()
{
    QCoreApplication::setApplicationName(AppInfo::applicationName);
    QCoreApplication::setApplicationVersion(AppInfo::applicationVersion);
    QCoreApplication::setOrganizationName(AppInfo::organizationName);
    QCoreApplication::setOrganizationDomain(AppInfo::organizationDomain);
}

// The console speaks the `--language` language (Chinese by default, and for a value that names
// no language), never the saved one, and leaves the saved one as it is.
void applyConsoleLanguage(const CommandLineParser &parser)
{
    LanguageManager::instance()->setStartLanguage(parser.consoleLanguage());
}

// Why this start cannot use the folders it works from (empty: it can). The program holds paths
// as text; a path whose bytes are not UTF-8 text would become another one (each such byte
// U+FFFD), and what was to go below it would land in a new folder of that other name: the
// relative paths of the command line below the current folder, the configuration, cache, log
// and backups below the home folder. Such a folder is refused before anything is read or written,
// and so is a start without a home folder (HomeFolder), whose files would go to the root of the
// file system.
QString unusableFolderText()
{
#ifdef Q_OS_UNIX
    if (HomeFolder::source() == HomeFolder::Source::None)
        return tr(
            "找不到主文件夹: HOME 未设置、为空、是相对路径或文件系统根目录，系统帐户数据库中也"
            "没有本帐户现有的主文件夹（请将 HOME 设置为您的主文件夹的绝对路径，配置、缓存、"
            "日志和备份都放在那里）");
    QByteArray current(PATH_MAX, Qt::Uninitialized);
    if (::getcwd(current.data(), size_t(current.size())) != nullptr) {
        current.truncate(qsizetype(qstrlen(current.constData())));
        if (!FolderListing::isTextName(current))
            return tr("当前文件夹的路径中有不是 UTF-8 文本的字节，无法按原样使用: %1（请在路径为 "
                      "UTF-8 文本的文件夹中运行）")
                .arg(FolderListing::readableName(current));
    }
    for (const char *variable :
         {"HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"}) {
        const QByteArray folder = qgetenv(variable);
        if (!FolderListing::isTextName(folder))
            return tr("%1 的路径中有不是 UTF-8 文本的字节，无法按原样使用: %2（配置、缓存、日志和"
                      "备份无法放在那里）")
                .arg(QString::fromLatin1(variable), FolderListing::readableName(folder));
    }
#endif
    return QString();
}

// Qt Quick settings that must precede the first window. Direct3D 11 exists only on Windows;
// elsewhere Qt picks its back end. Returns the log line saying what was set.
QString setUpGraphicsDefaults()
{
    QSurfaceFormat format = QSurfaceFormat::defaultFormat();
    format.setAlphaBufferSize(8);
    QSurfaceFormat::setDefaultFormat(format);
    QQuickWindow::setDefaultAlphaBuffer(true);
#ifdef Q_OS_WIN
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Direct3D11);
    return CORVANE_FOR_LOG(
        QStringLiteral("已将 Windows 渲染后端设置为 Direct3D 11，并启用 alpha buffer"));
#else
    return CORVANE_FOR_LOG(QStringLiteral("已启用 alpha buffer，图形后端由 Qt 自动选择"));
#endif
}

// Why a configuration file named with `--config` is not read; empty when it may be (a file
// that does not exist yet is made with the defaults).
QString configFileRefusal(const QString &path)
{
    if (path.isEmpty())
        return QString();
    const QString shownPath = escapeControlCharacters(path);
    switch (checkRegularFile(path, ConfigService::MaxFileBytes)) {
    case RegularFileStatus::Ok:
    case RegularFileStatus::Missing:
        break;
    case RegularFileStatus::NotRegularFile:
        return tr("配置文件不是普通文件: %1").arg(shownPath);
    case RegularFileStatus::TooLarge:
        return tr("配置文件过大: %1 (上限 %2 字节)")
            .arg(shownPath, QString::number(ConfigService::MaxFileBytes));
    }
    return QString();
}

// Why the log file asked for cannot be had, in the run's language: the log's own reasons from
// the catalogue, the system's words as every other refusal says them ("是一个目录").
QString logFileFailureText(const LogFileFailure &failure)
{
    switch (failure.kind()) {
    case LogFileFailure::Kind::NotBelowAllowedFolders:
        return failure.allowedFolders().isEmpty()
                   ? tr("不在日志文件可以写入的文件夹之下")
                   : tr("不在日志文件可以写入的文件夹之下（%1）")
                         .arg(escapeControlCharacters(
                             failure.allowedFolders().join(QStringLiteral(", "))));
    case LogFileFailure::Kind::CannotCreateFolder:
        return tr("无法创建文件夹 %1").arg(escapeControlCharacters(failure.path()));
    case LogFileFailure::Kind::UnreadPipe:
        // Opened for writing, it would hold the start until a program read it.
        return failure.isSocket() ? tr("一个套接字") : tr("一个没有程序读取的 FIFO（命名管道）");
    case LogFileFailure::Kind::SystemError:
    case LogFileFailure::Kind::None:
        break;
    }
    // The system's own words, as every other refusal says them ("是一个目录").
    return escapeControlCharacters(exportReasonText(failure.systemReason()));
}

// The signal that stopped the console's conversion, 0 when none did.
int stoppingSignal = 0;

// Gives the conversion a console of its own where the platform has console windows, and sets
// up logging for the run. A log file asked for and not had would leave the run without the
// record it was asked to keep: false, with the reason in `error`, before the configuration is
// read or the cache is made, so that such a refusal writes nothing.
bool prepareConversionOutput(const CommandLineParser &parser, QString *error)
{
    if (!ConsoleHost::attachParentConsole()) {
        ConsoleHost::allocateConsole();
        ConsoleHost::setTitle(QStringLiteral("Corvane - CLI"));
    }
    reopenStream(stdout, QStringLiteral("CONOUT$"), "w", QStringLiteral("stdout"));
    reopenStream(stderr, QStringLiteral("CONOUT$"), "w", QStringLiteral("stderr"));
    QLoggingCategory::setFilterRules(QString());
    LogFileFailure logFileFailure;
    if (!setupLogging(isDebugMode(parser), parser.logLevel(), parser.logFilePath(),
                      parser.isSyncLogging(), parser.isQuiet(), &logFileFailure)) {
        *error = tr("无法打开日志文件 %1: %2")
                     .arg(escapeControlCharacters(parser.logFilePath()),
                          logFileFailureText(logFileFailure));
        return false;
    }
    return true;
}

// Converts the parts the command line names (the console and logging already set up), hearing
// SIGINT and SIGTERM through `watcher`. The exit code: 0 when every part was converted, 1 on
// failure, and for a run that SIGINT or SIGTERM stopped what a shell gives a program that
// signal ends (130, 143), after the commit in progress has ended.
int runConversion(const CommandLineParser &parser, ConsoleSignalWatcher &watcher, QString *error)
{
    int exitCode = 0;
    {
        // The converter cancels and deletes its services while the logger still takes their
        // lines, so that nothing of the teardown reaches the terminal.
        CliConverter converter(parser);
        QObject::connect(&watcher, &ConsoleSignalWatcher::received, &converter,
                         &CliConverter::interrupt);
        // A wait of the run (for another run's commit, a lock, a child process) gives up at
        // the signal itself, on whatever thread it waits.
        converter.context().stop = watcher.stop();
        if (!converter.run()) {
            *error = converter.errorMessage();
            const int signal = converter.interruptSignal();
            exitCode = signal != 0 ? ConsoleSignalWatcher::exitCodeFor(signal) : 1;
            stoppingSignal = signal;
        }
    }
    // Every thread of ours ends while the application object still exists, before the objects
    // it uses go with the process.
    endBackgroundWork();
    return exitCode;
}

// Until logging is set up, Qt's debug and info lines would reach the terminal unfiltered and
// mix with what the console mode prints; warnings still show, but for the English lines of
// what the user is told in their own language (toldToUserLog). The logger's own level decides
// once it takes over.
void silenceDebugOutput()
{
    QLoggingCategory::setFilterRules(
        QStringLiteral("default.debug=false\ndefault.info=false\ncorvane.told=false"));
}

// Whether a wait of the start gave up at SIGINT or SIGTERM (what it left said by its wait):
// the signal, which the start then ends by as an interrupted run does; 0 when none came.
int startStoppedBy(const RunStop &start, ConsoleSignalWatcher &watcher)
{
    if (!start.isStopRequested())
        return 0;
    stoppingSignal = watcher.takeSignal();
    return stoppingSignal;
}

int runConsoleCommand(const CommandLineParser &parser, ConsoleSignalWatcher &watcher, bool help,
                      bool version)
{
    setApplicationIdentity();
    // What a shell reads (a completion script, the words to complete) comes alone: no line of
    // the log reaches the terminal beside it, whose standard error the shell shows. It comes at
    // once: such a start waits for nothing (no recovery, no trim of the cache, no lock).
    const bool completion = parser.isCompletionRequested() || parser.isCompleteRequested();
    if (completion)
        QLoggingCategory::setFilterRules(
            QStringLiteral("*.debug=false\n*.info=false\n*.warning=false"));

    // The commit of an earlier run that was killed in the middle of it is finished first,
    // whatever this start is asked to do, and the user is told in the language asked for.
    installTestPause();
    applyConsoleLanguage(parser);
    // Help and version write nothing: they are said without finishing any commit.
    const QString unusable = unusableFolderText();
    if (!unusable.isEmpty() && !help && !version) {
        ConsolePrinter::printErrorLine(tr("错误: ") + unusable);
        return 1;
    }
    if (!unusable.isEmpty()) {
        write(stdout, help ? parser.helpText()
                           : AppInfo::applicationName + QLatin1Char(' ') +
                                 QCoreApplication::applicationVersion() + QLatin1Char('\n'));
        return 0;
    }
    // What the start waits for (another start, a table or the backups' counter another run
    // holds, another program's hold of the cache) is said as its notices are, and SIGINT or
    // SIGTERM ends the wait: the start says what it left and ends by that signal.
    const RunStop start = watcher.stop().child();
    start.setReporter(
        [](const QString &line) { ConsolePrinter::printErrorLine(exportMessageText(line)); });
    if (!completion) {
        for (const QString &notice : recoverInterruptedRuns(start)) {
            if (ConsolePrinter::firstSaying(notice))
                ConsolePrinter::printErrorLine(notice);
        }
    }
    if (const int signal = startStoppedBy(start, watcher))
        return ConsoleSignalWatcher::exitCodeFor(signal);

    if (help) {
        write(stdout, parser.helpText());
        return 0;
    }
    if (version) {
        write(stdout, AppInfo::applicationName + QLatin1Char(' ') +
                          QCoreApplication::applicationVersion() + QLatin1Char('\n'));
        return 0;
    }

    // A command line the parser refused (a mistyped option, a missing value) is reported
    // here: it must neither open a window nor do anything else.
    if (!parser.parseErrorText().isEmpty()) {
        const QString usage = parser.mentionsConvert() ? parser.cliHelpText() : parser.helpText();
        ConsolePrinter::printErrorLine(tr("错误: ") + parser.parseErrorText());
        write(stderr, QLatin1Char('\n') + usage);
        return 1;
    }

    if (!parser.isValid()) {
        ConsolePrinter::printErrorLine(tr("错误: 参数值无效") + QLatin1Char('\n') +
                                       parser.validationError());
        write(stderr, QLatin1Char('\n') + parser.helpText());
        return 1;
    }

    // `convert` with a word that names no subcommand: nothing is read or written for it.
    if (parser.isCliMode() && !parser.hasSubcommand()) {
        write(stderr, tr("错误: 无效的 convert 子命令") + QLatin1Char('\n') +
                          tr("有效的子命令: bom, component, batch") + QStringLiteral("\n\n") +
                          parser.cliHelpText());
        return 1;
    }

    // A configuration file named on the command line is read only when it is a regular file
    // of a configuration's size: a device would be read without end, a FIFO would block.
    // So is the account's own configuration file (where ConfigService keeps it): a FIFO, a
    // socket or a device there is refused before anything is written, as one named on the
    // command line is.
    QString configText = configFileRefusal(parser.configPath());
    QString own = configFilePath(parser);
    if (own.isEmpty())
        own = ConfigService::defaultConfigFilePath();
    if (configText.isEmpty() && parser.configPath().isEmpty() &&
        checkRegularFile(own, ConfigService::MaxFileBytes) == RegularFileStatus::NotRegularFile)
        configText = tr("配置文件不是普通文件: %1").arg(escapeControlCharacters(own));
    if (!configText.isEmpty()) {
        ConsolePrinter::printErrorLine(tr("错误: ") + configText);
        return 1;
    }
    QString error;
    if (parser.hasSubcommand() && !prepareConversionOutput(parser, &error)) {
        ConsolePrinter::printErrorLine(tr("错误: ") + error);
        return 1;
    }
    ConfigService::instance()->load(configFilePath(parser));
    // A conversion retains its parts before the disk limit trims anything (ParallelExportService).
    QString refusedCache;
    QString cacheRefusal;
    const bool cacheAccepted = applyCacheOptions(parser, start, &refusedCache, &cacheRefusal,
                                                 !parser.hasSubcommand() && !completion);
    if (const int signal = startStoppedBy(start, watcher))
        return ConsoleSignalWatcher::exitCodeFor(signal);

    if (parser.isCompletionRequested()) {
        write(stdout, completionScript(completionShellType(parser.completionShell())));
        return 0;
    }
    // Parts listed from, or converted through, a cache other than the one asked for would be
    // the wrong ones: a refused `--cache-dir` stops here with its reason.
    if (!cacheAccepted && (parser.isCompleteRequested() || parser.hasSubcommand())) {
        ConsolePrinter::printErrorLine(
            tr("错误: ") +
            tr("无法使用缓存目录 %1: %2").arg(refusedCache, cacheDirectoryErrorText(cacheRefusal)));
        return 1;
    }
    if (parser.isCompleteRequested()) {
        if (parser.completeType() == QLatin1String("lcsc-id")) {
            QString list;
            for (const QString &id : ComponentCacheService::instance()->cachedComponentIds())
                list += id + QLatin1Char('\n');
            write(stdout, list);
        }
        return 0;
    }
    const int exitCode = runConversion(parser, watcher, &error);
    if (exitCode != 0)
        ConsolePrinter::printErrorLine(tr("错误: ") + error);
    return exitCode;
}

int runConsole(int argc, char **argv, const CommandLineParser &parser, bool help, bool version)
{
    silenceDebugOutput();
    QCoreApplication app(argc, argv);
    int exitCode = 0;
    {
        // SIGINT and SIGTERM are heard from the start on: by its waits, then by the run.
        ConsoleSignalWatcher watcher;
        exitCode = runConsoleCommand(parser, watcher, help, version);
        // A signal that came while nothing waited ends the program all the same (a run says
        // what the signal did to it itself).
        if (stoppingSignal == 0 && !parser.hasSubcommand())
            stoppingSignal = watcher.takeSignal();
    }
    // Whatever the command started, its threads end before the application object goes.
    endBackgroundWork();
    return exitCode;
}

} // namespace

int main(int argc, char *argv[])
{
    // Before anything asks where the configuration and data belong, and before any thread.
    HomeFolder::settle();
    const QString graphicsLine = setUpGraphicsDefaults();

    std::setvbuf(stdout, nullptr, _IONBF, 0);
    std::setvbuf(stderr, nullptr, _IONBF, 0);

    bool help = false;
    bool version = false;
    for (int i = 1; i < argc; ++i) {
        const QString argument = QString::fromLocal8Bit(argv[i]);
        if (kHelpTokens.contains(argument))
            help = true;
        else if (kVersionTokens.contains(argument))
            version = true;
    }

    CommandLineParser parser(argc, argv);
    const bool parsed = parser.parse();
    // The window opens only for a command line it takes whole: no arguments, or options it
    // uses with acceptable values. Every other line is the console's, which runs it or says
    // what in it is refused (an unknown option, a word no option takes) and exits with 1.
    // A start that cannot use its folders is refused by the console, in the language asked for,
    // before a window writes anything.
    const bool window = !help && !version && parsed && !parser.isCompletionRequested() &&
                        !parser.isCompleteRequested() && !parser.isCliMode() && parser.isValid() &&
                        unusableFolderText().isEmpty();
    if (!window) {
        const int exitCode = runConsole(argc, argv, parser, help, version);
        // A run that SIGINT or SIGTERM stopped ends by that signal, once its commit has
        // finished or been undone and everything it used is gone, so that a shell loop around
        // the program stops as it does for other programs.
        ConsoleSignalWatcher::endBySignal(stoppingSignal);
        return exitCode;
    }

    qInfo().noquote() << graphicsLine;
    const int exitCode = runGraphicalMode(argc, argv, parser);
    // The window's threads are stopped, and those of its application object went with it.
    waitForStoppedThreads();
    return exitCode;
}
