#pragma once

#include "main/BackgroundWorkEnd.h"
#include "support/TestSupport.h"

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
    // Run the child as the unprivileged user "nobody" (uid and gid 65534) when this process
    // runs as root, so that file permissions bind it as they bind a user (CI runs as root).
    bool unprivileged = false;
};

struct ChildRun
{
    bool finished = false; // false when the child had to be killed after the time-out
    int exitCode = -1;
    QProcess::ExitStatus exitStatus = QProcess::CrashExit;
    QByteArray standardOutput;
    QByteArray standardError;
};

// The id of a process that has ended (a lock that names it is stale), or 0 if none could start.
qint64 endedProcessId();

// A lock file's text as an older version of the program writes it: process, application, host.
QByteArray lockFileText(qint64 pid, const QString &host);

// A lock file's text as CommitLock writes it: process, application, host, machine, boot,
// process namespace and how its holder keeps it ("flock" or "refresh").
QByteArray lockRecordText(qint64 pid, const QString &host, const QByteArray &bootId,
                          const QByteArray &pidNamespace, const QByteArray &keptBy);
// This kernel's boot id and this process's namespace, as a lock file records them.
QByteArray thisBootId();
QByteArray thisPidNamespace();

// Writes at `lockFile` the record, kept by refresh, of a holder that has ended though its
// process id may be a live process: `holder` "first" names process 1 and "test" this test
// program, each not refreshed for an hour; "zombie" names a child forked here that has ended
// and is not reaped yet (its id in `*zombie`, which the caller reaps; 0 for the others). False
// when the child or the record could not be had.
bool writeEndedHolderRecord(const QString &lockFile, const QString &holder, qint64 *zombie);

// The lock file of a process of this host that has ended.
QByteArray deadProcessLock();

// One run of any program as a child process.
struct ProgramRun
{
    QString program;
    QStringList arguments;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    QString workingDirectory;   // the current folder when empty
    QString standardOutputFile; // the child's standard output goes here when set
    int timeoutMs = 120000;
    // Run as the unprivileged user "nobody" (uid and gid 65534) when this process runs as root.
    bool unprivileged = false;
};

// Runs the program to its end (killing it after the time-out), with its standard input closed
// and no core file, and collects both streams.
ChildRun runProgram(const ProgramRun &run);

// Puts the sanitizer's runtime back into the environment of a child that is this test program
// again: in the AddressSanitizer pass the program needs it, and took it out of its own
// environment at start (SanitizerPreloadAtStart.cpp). Changes nothing in other passes.
void keepSanitizerPreload(QProcessEnvironment &environment);

// This process's environment without a sanitizer runtime it may have been started with, for an
// outside program (a reader of our output) that does not load or pass through it.
QProcessEnvironment environmentWithoutPreload();

// The library `library` as LD_PRELOAD takes it. The dynamic linker cuts that list at spaces and
// colons, with no way to escape them, and the path of a library of the build holds those of the
// checkout's path: such a library is named by a link to it in a folder of this process's own,
// which every account can search.
QString preloadable(const QString &library);

// What the dynamic linker says when a program is started with LD_PRELOAD `preload`: empty when
// every library of it loads. A library it cannot load is skipped with only that message, and a
// test would run without what the library changes.
QString preloadRefusal(const QString &preload);

// `unshare` arguments that start `program` as the first process of a process namespace of its
// own (numbered from 1, as in a container or sandbox), with a /proc of that namespace. The
// propagation of `/` is left as it is: inside a chroot `/` is no mount point and cannot be made
// private, and `--mount-proc` keeps its own /proc mount private anyway. The program ends when
// `unshare` does. An account other than root needs a user namespace for that: there the
// account is mapped to itself (as a sandbox does), so that the program runs as the account,
// with no capability.
QStringList ownProcessNamespace(const QString &program);
// Why ownProcessNamespace() cannot start a program here (no namespace can be made: no root, and
// no user namespace for this account); empty when it can. Tried once, with `true`. See
// CORVANE_SKIP_WITHOUT_PROCESS_NAMESPACES.
QString ownProcessNamespaceRefusal();

// The process whose parent is `parent` (the program that `unshare --fork` started); 0 if none.
qint64 childProcessOf(qint64 parent);

// Runs this test program again with `scenario`; the child runs it and exits (see
// CORVANE_TEST_CHILD_SCENARIOS). The child writes no core file when it crashes.
ChildRun runChildScenario(const QString &scenario, const ChildOptions &options = {});

// The path of this test program, to start it again as a child. Read before main by a program
// that enters a mount namespace of its own (SmallFileSystem.h): inside a chroot whose root is
// no mount point, the kernel then names the program by its path outside the chroot, which
// QCoreApplication::applicationFilePath() cannot find.
QString ownExecutable();
// Reads that path now; before main, in one thread.
void noteOwnExecutable();

// Whether a child can run as another account than this process's ("nobody"): as root, where
// that account exists (not in a user namespace that maps only this account). A test that
// needs it skips elsewhere.
bool canRunAsAnotherAccount();

// The user id an unprivileged child runs as: "nobody" under root, else this process's own.
unsigned unprivilegedUserId();
// Hands a file or folder (not recursive) to that user, so that an unprivileged child may use it
// as its owner would; true when nothing had to be done.
bool giveToUnprivilegedUser(const QString &path);

} // namespace Corvane::Test

// Skips the test (or the row of a table) where no process namespace of its own can be made here,
// saying why; fails it under CI.
#define CORVANE_SKIP_WITHOUT_PROCESS_NAMESPACES()                                                  \
    do {                                                                                           \
        if (!Corvane::Test::ownProcessNamespaceRefusal().isEmpty())                                \
            CORVANE_SKIP_OUTSIDE_CI(Corvane::Test::ownProcessNamespaceRefusal());                  \
    } while (false)

// Registers `int function(const QString &scenario)`, run in place of the tests when
// the program was started by runChildScenario; its result is the exit code. The child ends
// as `corvane` does: the threads the scenario left (network, pools, log writers) end before
// the process does.
#define CORVANE_TEST_CHILD_SCENARIOS(function)                                                     \
    static void corvaneRunChildScenario()                                                          \
    {                                                                                              \
        const QString scenario = qEnvironmentVariable(Corvane::Test::childScenarioVariable);       \
        if (scenario.isEmpty())                                                                    \
            return;                                                                                \
        const int exitCode = function(scenario);                                                   \
        Corvane::endBackgroundWork();                                                              \
        std::exit(exitCode);                                                                       \
    }                                                                                              \
    Q_COREAPP_STARTUP_FUNCTION(corvaneRunChildScenario)
