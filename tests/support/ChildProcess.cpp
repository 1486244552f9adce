#include "support/ChildProcess.h"

#include <QProcessEnvironment>

#include <sys/resource.h>

namespace Corvane::Test {

ChildRun runProgram(const ProgramRun &run)
{
    QProcess process;
    process.setProgram(run.program);
    process.setArguments(run.arguments);
    process.setProcessEnvironment(run.environment);
    if (!run.workingDirectory.isEmpty())
        process.setWorkingDirectory(run.workingDirectory);
    if (!run.standardOutputFile.isEmpty())
        process.setStandardOutputFile(run.standardOutputFile);
    process.setChildProcessModifier([] {
        const rlimit noCore{0, 0};
        ::setrlimit(RLIMIT_CORE, &noCore);
    });
    process.start();
    process.closeWriteChannel();

    ChildRun result;
    result.finished = process.waitForFinished(run.timeoutMs);
    if (!result.finished) {
        process.kill();
        process.waitForFinished(5000);
    }
    result.exitCode = process.exitCode();
    result.exitStatus = process.exitStatus();
    result.standardOutput = process.readAllStandardOutput();
    result.standardError = process.readAllStandardError();
    return result;
}

ChildRun runChildScenario(const QString &scenario, const ChildOptions &options)
{
    ProgramRun run;
    run.program = QCoreApplication::applicationFilePath();
    for (auto it = options.environment.cbegin(); it != options.environment.cend(); ++it)
        run.environment.insert(it.key(), it.value());
    for (const QString &name : options.unsetEnvironment)
        run.environment.remove(name);
    run.environment.insert(QString::fromLatin1(childScenarioVariable), scenario);
    run.standardOutputFile = options.standardOutputFile;
    run.timeoutMs = options.timeoutMs;
    return runProgram(run);
}

} // namespace Corvane::Test
