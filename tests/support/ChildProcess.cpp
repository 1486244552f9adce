#include "support/ChildProcess.h"

#include <QProcessEnvironment>

#include <QFile>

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

ChildRun runChildScenario(const QString &scenario, const ChildOptions &options)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (auto it = options.environment.cbegin(); it != options.environment.cend(); ++it)
        environment.insert(it.key(), it.value());
    for (const QString &name : options.unsetEnvironment)
        environment.remove(name);
    environment.insert(QString::fromLatin1(childScenarioVariable), scenario);

    QProcess process;
    process.setProgram(QCoreApplication::applicationFilePath());
    process.setProcessEnvironment(environment);
    if (!options.standardOutputFile.isEmpty())
        process.setStandardOutputFile(options.standardOutputFile);
    const bool dropRoot = options.unprivileged && ::geteuid() == 0;
    process.setChildProcessModifier([dropRoot] {
        const rlimit noCore{0, 0};
        ::setrlimit(RLIMIT_CORE, &noCore);
        // Between fork and exec: only async-signal-safe calls. A child that cannot drop its
        // rights must not run its scenario as root.
        if (dropRoot &&
            (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0))
            ::_exit(126);
    });
    process.start();

    ChildRun run;
    run.finished = process.waitForFinished(options.timeoutMs);
    if (!run.finished) {
        process.kill();
        process.waitForFinished(5000);
    }
    run.exitCode = process.exitCode();
    run.exitStatus = process.exitStatus();
    run.standardOutput = process.readAllStandardOutput();
    run.standardError = process.readAllStandardError();
    return run;
}

} // namespace Corvane::Test
