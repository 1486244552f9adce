#pragma once

#include "utils/RunStop.h"

#include <QPointer>
#include <QString>
#include <QStringList>

#include <cstdio>

class QWindow;

namespace Corvane {

class CommandLineParser;
class LogFileFailure;

// Start-up steps shared by the console and the graphical mode. They keep no state of their own:
// what they set lives in the logger, the configuration, the component cache and the application.

// Name of the desktop entry and of the themed application icon.
inline const QString desktopApplicationId = QStringLiteral("app.corvane.Corvane");

// Pattern of every log line, on the console and in files.
inline const QString logPattern =
    QStringLiteral("[%{timestamp}] [%{level}] [%{module}] %{message}");

// Configures the process-wide logger: the level (DEBUG in debug mode, else from `levelText`),
// a coloured console appender (asynchronous unless `synchronousLogging`) and, in debug mode or
// with `logFile`, an asynchronous rolling file appender (10 MiB, 5 backups); then routes Qt's
// own messages into the logger. In debug mode without a console, one is opened first where the
// platform has console windows. With `consoleErrorsOnly` (the console's --quiet) the console
// shows error lines only.
//
// A `logFile` that cannot be opened (a folder, no permission, no folder for it) is logged as a
// warning and the program goes on without it; when `logFileFailure` is given, false is returned
// instead, with the failure in it (to be said in the run's language), before anything is set up.
bool setupLogging(bool debugMode, const QString &levelText, const QString &logFile,
                  bool synchronousLogging, bool consoleErrorsOnly = false,
                  LogFileFailure *logFileFailure = nullptr);

// The log level selected by a `--log-level` text ("trace" ... "fatal"); anything else is INFO.
int logLevelFromText(const QString &levelText);

// The default log file: "debug/corvane_debug_<yyyyMMdd_HHmmss>.log" below the per-user local
// data folder, which is created.
QString defaultLogFilePath();

// `--debug`, else the CORVANE_DEBUG_MODE variable ("true", "1" or "yes" in any case).
bool isDebugMode(const CommandLineParser &parser);

// The configuration file to load: `--config`, else "corvane_config.json" beside the program
// with `--portable`, else empty (the default location).
QString configFilePath(const CommandLineParser &parser);

// Points the component cache at the configured folder and limit, or at `--cache-dir` and
// `--cache-size-mb` when given (not written back to the configuration). A relative
// `--cache-dir` is taken from the working folder, as `-o` is. False when the cache refused the
// `--cache-dir` folder: `refusedPath` and `reason` then say which and why, and the cache stays
// on its previous folder. A console conversion passes `trimNow` false: the disk limit is
// applied by the trims that follow, which keep the parts the run retains; so does shell
// completion, which never waits. The cache's changes from now on wait with `stop` (the start's,
// until a run hands its own): the trim's wait for another program that holds the cache gives up
// when it is stopped, and is said through it.
bool applyCacheOptions(const CommandLineParser &parser, const RunStop &stop,
                       QString *refusedPath = nullptr, QString *reason = nullptr,
                       bool trimNow = true);

// The commits of runs killed in the middle of them are finished first, before anything of a
// start writes (TransactionRecovery: never undone, what the user changed since kept); returns
// a line for the user, in the current language, for each commit it finished or left waiting.
// Its waits (for another start, for a library table or the backups' counter another run holds)
// are said through `stop`, and give up when it is stopped.
QStringList recoverInterruptedRuns(const RunStop &stop);

// For tests of a kill in the middle of a commit: with CORVANE_TEST_PAUSE_AT set to a point of
// the commit ("<point>" or "<point>:<n>" for its n-th time, see CommitCheckpoints), the process
// writes the file CORVANE_TEST_PAUSE_MARKER and waits there for ever; or, with
// CORVANE_TEST_PAUSE_RESUME naming a FIFO, until a writer has opened and closed that FIFO, and
// then goes on with the commit. With CORVANE_TEST_LOCK_STALE_MS, the age from which a lock
// record that is no longer refreshed is a dead run's; with CORVANE_TEST_TABLE_LOCK_WAIT_MS, how
// long a KiCad library table's registration waits for another run's lock. Nothing without them.
void installTestPause();

// Reopens a standard stream on a device ("CONOUT$" ...) through the console host; a failure is
// logged as critical with `label` and gives false.
bool reopenStream(std::FILE *stream, const QString &device, const char *mode, const QString &label);

// `path` without a trailing "/usr/bin", else without a trailing "/bin".
QString stripBinSuffix(const QString &path);

// Where the application icon may be found, best first, without duplicates: the built-in
// resources, the source tree, the installation (an AppImage's first), loose files, the icon
// theme.
QStringList iconCandidatePaths(bool dark);

// Sets the first usable icon of iconCandidatePaths as the application's (and `window`'s) icon.
bool setTaskbarIcon(bool dark, QWindow *window, const QString &label);

// Shows the main window when it is still hidden shortly after start-up, and sets its icon.
void windowStartupFallback(const QPointer<QWindow> &window);

} // namespace Corvane
