#include "support/ChildProcess.h"

#include <QFile>
#include <QProcessEnvironment>

#include <grp.h>
#include <sys/resource.h>
#include <unistd.h>

namespace Corvane::Test {

namespace {

constexpr unsigned kNobody = 65534;

} // namespace

unsigned unprivilegedUserId()
{
    return ::geteuid() == 0 ? kNobody : unsigned(::geteuid());
}

bool giveToUnprivilegedUser(const QString &path)
{
    if (::geteuid() != 0)
        return true;
    return ::chown(QFile::encodeName(path).constData(), kNobody, kNobody) == 0;
}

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
    const bool dropRoot = run.unprivileged && ::geteuid() == 0;
    process.setChildProcessModifier([dropRoot] {
        const rlimit noCore{0, 0};
        ::setrlimit(RLIMIT_CORE, &noCore);
        // Between fork and exec: only async-signal-safe calls. A child that cannot drop its
        // rights must not run as root.
        if (dropRoot &&
            (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0))
            ::_exit(126);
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
    run.unprivileged = options.unprivileged;
    return runProgram(run);
}

} // namespace Corvane::Test
