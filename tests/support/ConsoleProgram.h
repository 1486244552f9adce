#pragma once

#include "support/ChildProcess.h"

#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace Corvane::Test {

// Runs the real programs of the build (the `corvane` executable, the sample cache tool, shells,
// Python) as child processes the way a user's script does: without a display (DISPLAY,
// WAYLAND_DISPLAY and QT_QPA_PLATFORM removed) and with a home folder of their own.

// Paths of the built programs.
QString corvaneExecutable();
QString sampleCacheTool();

// The current environment with the display variables removed and HOME and the XDG folders
// pointed below `home` (created when missing).
QProcessEnvironment consoleEnvironment(const QString &home);

// A start of `corvane` that only prints its version, speaking English: what it says of the
// commits of runs killed in the middle of them is checked in English.
inline const QStringList kEnglishVersionStart{QStringLiteral("--version"),
                                              QStringLiteral("--language"), QStringLiteral("en")};

// `corvane` with `arguments` in the console environment of `home`.
ChildRun runCorvane(const QStringList &arguments, const QString &home,
                    const QString &workingDirectory = QString());

// `corvane convert bom` of `workbook` into `output`, in the console environment of `home`:
// `language` "en" asks for English (--language en); any other runs in the program's own
// language.
ChildRun runBomConversion(const QString &workbook, const QString &output, const QString &home,
                          const QString &language);

// The largest peak of resident memory of the children this process has waited for, in KiB.
qint64 childrensPeakKiB();

// Starts `corvane` with `arguments` in `environment` (a console environment), paused at its
// commit point `point`, and returns once it is there: it makes the file `marker` then. A test
// failure when it ends before.
void startPausedCorvane(QProcess &child, QProcessEnvironment environment,
                        const QStringList &arguments, const QString &point, const QString &marker);

// Waits until `run` has printed `text` (some of it) on its standard output, collected into
// `out`; false when it ends first or has not said it within two minutes. A run says what it
// waits for a second after it began to wait; starting the program and reaching the wait takes a
// few seconds more on a busy machine.
bool awaitOutput(QProcess &run, const QString &text, QByteArray *out);

// Standard output without the log lines the console appender writes beside the converter's
// own lines (timestamped lines and the continuation lines of the network statistics).
QString converterLines(const QByteArray &standardOutput);

// The failed parts a console run names, each with the text of its line ("  C2040: reason").
QMap<QString, QString> failedLines(const QString &output);

// Fills `cacheDir` from the saved answers in `answersDir` with the sample cache tool; false
// when the tool fails.
bool makeCache(const QString &answersDir, const QString &cacheDir);
// Fills `cacheDir` with the saved answers of the fixtures' `parts` (easyeda/<part>.json), copied
// into `answersDir` first; false when a copy or the tool fails.
bool makeCacheOfFixtureParts(const QStringList &parts, const QString &answersDir,
                             const QString &cacheDir);

} // namespace Corvane::Test
