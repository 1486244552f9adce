/*
 * Helpers here choose a program's path, give it an environment and hand both to runProgram(), or
 * to the caller's QProcess when the run must be watched while it lives. runBomConversion() goes
 * through runCorvane() and so gets the separate home of consoleEnvironment(), while the cache tool
 * runs in the unchanged system environment. The remaining functions pick lines out of what a run
 * printed or measure the children already waited for.
 */
#include "support/ConsoleProgram.h"

#include "support/TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <sys/resource.h>

namespace Corvane::Test {

namespace {

// In the AddressSanitizer pass our programs start through launchers that preload its runtime
// (tests/CMakeLists.txt).
QString ownProgram(const QString &name, const QString &built)
{
    // An unset or empty variable selects the built program. With "/b/run" in it, "corvane" becomes
    // "/b/run/corvane", so the launchers must bear the names passed here.
    const QString launchers = qEnvironmentVariable("CORVANE_TEST_OWN_PROGRAMS");
    return launchers.isEmpty() ? built : launchers + QLatin1Char('/') + name;
}

} // namespace

QString corvaneExecutable()
{
    return ownProgram(QStringLiteral("corvane"), QStringLiteral(CORVANE_EXECUTABLE));
}

QString sampleCacheTool()
{
    return ownProgram(QStringLiteral("corvane-sample-cache"),
                      QStringLiteral(CORVANE_SAMPLE_CACHE_TOOL));
}

QProcessEnvironment consoleEnvironment(const QString &home)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // A child would otherwise inherit these from the test process, and its behaviour would depend
    // on where the tests are run.
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "CORVANE_DEBUG_MODE",
                             "APPIMAGE", "CORVANE_TEST_CHILD_SCENARIO"})
        environment.remove(QString::fromLatin1(name));
    QDir().mkpath(home);
    const QString xdgConfig = home + QStringLiteral("/.config");
    const QString xdgData = home + QStringLiteral("/.local/share");
    const QString xdgCache = home + QStringLiteral("/.cache");
    for (const QString &folder : {xdgConfig, xdgData, xdgCache})
        QDir().mkpath(folder);
    environment.insert(QStringLiteral("HOME"), home);
    // Set explicitly, because XDG variables inherited from the system would take precedence over
    // the defaults below HOME.
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), xdgConfig);
    environment.insert(QStringLiteral("XDG_DATA_HOME"), xdgData);
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), xdgCache);
    return environment;
}

ChildRun runCorvane(const QStringList &arguments, const QString &home,
                    const QString &workingDirectory)
{
    ProgramRun run;
    run.program = corvaneExecutable();
    run.arguments = arguments;
    run.environment = consoleEnvironment(home);
    run.workingDirectory = workingDirectory;
    return runProgram(run);
}

ChildRun runBomConversion(const QString &workbook, const QString &output, const QString &home,
                          const QString &language)
{
    QStringList arguments{QStringLiteral("convert"), QStringLiteral("bom"),
                          QStringLiteral("-i"),      workbook,
                          QStringLiteral("-o"),      output};
    if (language == QLatin1String("en"))
        arguments << QStringLiteral("--language") << QStringLiteral("en");
    return runCorvane(arguments, home);
}

qint64 childrensPeakKiB()
{
    // The kernel reports the largest single child, not a sum, and the value never falls: after a
    // child of 300 MB, a later one of 50 MB leaves it unchanged.
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return qint64(usage.ru_maxrss);
}

QMap<QString, QString> failedLines(const QString &output)
{
    QMap<QString, QString> failed;
    // MultilineOption lets ^ and $ match at each line. "  C2040: no footprint" gives the key
    // "C2040" and the value "no footprint"; a part named twice keeps its last text.
    static const QRegularExpression line(QStringLiteral("^  (C\\d+): (.*)$"),
                                         QRegularExpression::MultilineOption);
    for (auto it = line.globalMatch(output); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        failed.insert(match.captured(1), match.captured(2));
    }
    return failed;
}

bool makeCache(const QString &answersDir, const QString &cacheDir)
{
    ProgramRun run;
    run.program = sampleCacheTool();
    run.arguments = {answersDir, cacheDir};
    run.environment = QProcessEnvironment::systemEnvironment();
    const ChildRun result = runProgram(run);
    if (!result.finished || result.exitStatus != QProcess::NormalExit || result.exitCode != 0) {
        qWarning().noquote() << "sample cache tool failed:" << result.standardError;
        return false;
    }
    return true;
}

bool makeCacheOfFixtureParts(const QStringList &parts, const QString &answersDir,
                             const QString &cacheDir)
{
    if (!QDir().mkpath(answersDir))
        return false;
    for (const QString &part : parts) {
        const QString name = part + QStringLiteral(".json");
        // QFile::copy() does not overwrite, so a part listed twice, or one already present in
        // `answersDir`, makes this return false.
        if (!QFile::copy(fixturePath(QStringLiteral("easyeda/") + name),
                         answersDir + QLatin1Char('/') + name))
            return false;
    }
    return makeCache(answersDir, cacheDir);
}

void startPausedCorvane(QProcess &child, QProcessEnvironment environment,
                        const QStringList &arguments, const QString &point, const QString &marker)
{
    // `environment` is a copy, so the pause variables do not reach the caller's own environment
    // and later runs made with it.
    environment.insert(QStringLiteral("CORVANE_TEST_PAUSE_AT"), point);
    environment.insert(QStringLiteral("CORVANE_TEST_PAUSE_MARKER"), marker);
    child.setProcessEnvironment(environment);
    child.setProgram(corvaneExecutable());
    child.setArguments(arguments);
    // A read from standard input meets the end of the file at once instead of waiting on an open
    // pipe.
    child.setStandardInputFile(QProcess::nullDevice());
    child.start();
    QVERIFY(child.waitForStarted(30000));
    // The end of the process also stops the wait, so an early exit is reported at once rather than
    // after three minutes. The check below then tells the two cases apart. These macros return
    // from this function only, so the caller carries on after a failure.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(marker) || child.state() == QProcess::NotRunning,
                             180000);
    QVERIFY2(QFileInfo::exists(marker), child.readAllStandardError().constData());
}

QString converterLines(const QByteArray &standardOutput)
{
    // Matches a line starting with a bracketed date, with "NetworkRuntimeStats", or with two
    // spaces and a bracket. The line break belongs to the match, so removal leaves no blank line
    // behind; a last line without one stays.
    static const QRegularExpression logLine(
        QStringLiteral("^(\\[\\d{4}-\\d\\d-\\d\\d [^\\n]*|NetworkRuntimeStats[^\\n]*|  \\[[^\\n]*)"
                       "\\n"),
        QRegularExpression::MultilineOption);
    return QString::fromUtf8(standardOutput).remove(logLine);
}

bool awaitOutput(QProcess &run, const QString &text, QByteArray *out)
{
    const QByteArray wanted = text.toUtf8();
    QElapsedTimer clock;
    clock.start();
    // Searching all of `out` finds a text split between two reads, and also one collected by an
    // earlier call. Output is read before the state is checked, so words printed just before the
    // exit still count.
    while (!(*out += run.readAllStandardOutput()).contains(wanted)) {
        if (run.state() == QProcess::NotRunning || clock.hasExpired(120000))
            return false;
        // Returns as soon as data arrives; the one-second limit bounds how late the two minutes
        // are noticed.
        run.waitForReadyRead(1000);
    }
    return true;
}

} // namespace Corvane::Test
