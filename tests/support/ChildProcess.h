#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <cstdlib>

namespace Corvane::Test {

// A test program can start itself again as a child that runs one scenario instead of
// its tests, so that a test can see what the code writes to the real standard output
// and error, or how the process ends. The scenario's name travels in this variable.
inline constexpr char childScenarioVariable[] = "CORVANE_TEST_CHILD_SCENARIO";

struct ChildOptions
{
    QMap<QString, QString> environment; // set in the child's environment
    QStringList unsetEnvironment;       // removed from the child's environment
    QString standardOutputFile;         // the child's standard output goes here
    int timeoutMs = 60000;
};

struct ChildRun
{
    bool finished = false; // false when the child had to be killed after the time-out
    int exitCode = -1;
    QProcess::ExitStatus exitStatus = QProcess::CrashExit;
    QByteArray standardOutput;
    QByteArray standardError;
};

// One run of any program as a child process.
struct ProgramRun
{
    QString program;
    QStringList arguments;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    QString workingDirectory;   // the current folder when empty
    QString standardOutputFile; // the child's standard output goes here when set
    int timeoutMs = 120000;
};

// Runs the program to its end (killing it after the time-out), with its standard input closed
// and no core file, and collects both streams.
ChildRun runProgram(const ProgramRun &run);

// Runs this test program again with `scenario`; the child runs it and exits (see
// CORVANE_TEST_CHILD_SCENARIOS). The child writes no core file when it crashes.
ChildRun runChildScenario(const QString &scenario, const ChildOptions &options = {});

} // namespace Corvane::Test

// Registers `int function(const QString &scenario)`, run in place of the tests when
// the program was started by runChildScenario; its result is the exit code.
#define CORVANE_TEST_CHILD_SCENARIOS(function)                                                     \
    static void corvaneRunChildScenario()                                                          \
    {                                                                                              \
        const QString scenario = qEnvironmentVariable(Corvane::Test::childScenarioVariable);       \
        if (!scenario.isEmpty())                                                                   \
            std::exit(function(scenario));                                                         \
    }                                                                                              \
    Q_COREAPP_STARTUP_FUNCTION(corvaneRunChildScenario)
