#include "support/ChildProcess.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QMutex>
#include <QProcessEnvironment>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>

#include <climits>
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

namespace Corvane::Test {

namespace {

constexpr unsigned kNobody = 65534;

// Whether a user that is neither owner nor group member can reach `path`: every folder above it
// must let others search it (a clone under root's home, mode 700, does not).
bool reachableByOthers(const QString &path)
{
    QString folder = QFileInfo(path).absolutePath();
    while (true) {
        struct stat status
        {
        };
        if (::stat(QFile::encodeName(folder).constData(), &status) != 0 ||
            (status.st_mode & S_IXOTH) == 0)
            return false;
        const QString parent = QFileInfo(folder).absolutePath();
        if (parent == folder)
            return true;
        folder = parent;
    }
}

// The project's shared library that this process loaded (a build with the library shared):
// the program a child runs links it too. Empty when none is loaded.
QString loadedProjectLibrary()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return QString();
    for (const QByteArray &line : maps.readAll().split('\n')) {
        const qsizetype path = line.indexOf(" /");
        if (path >= 0 && line.endsWith("/libcorvane_lib.so"))
            return QFile::decodeName(line.mid(path + 1));
    }
    return QString();
}

// Copies of the programs an unprivileged child runs, and of the project's library they link,
// where the build lies in a folder the unprivileged user cannot reach: in a folder of this
// process's own (kept until the process ends) that it can.
class ReachableCopies
{
public:
    // A copy of `program` the unprivileged user can run; `program` itself when it is reachable
    // already. `libraries` gets the folder to put first on the child's library path (empty when
    // the library is reachable where it is). Empty when a copy fails.
    QString of(const QString &program, QString *libraries)
    {
        QMutexLocker locker(&m_mutex);
        const QString library = loadedProjectLibrary();
        const bool libraryReachable = library.isEmpty() || reachableByOthers(library);
        if (reachableByOthers(program) && libraryReachable)
            return program;
        if (!m_folder) {
            m_folder = std::make_unique<QTemporaryDir>(QDir::tempPath() +
                                                       QStringLiteral("/corvane-child-XXXXXX"));
            if (!m_folder->isValid() ||
                !QFile::setPermissions(m_folder->path(), QFileDevice::Permissions(0x7711)) ||
                !reachableByOthers(m_folder->filePath(QStringLiteral("x"))))
                return QString();
        }
        if (!libraryReachable) {
            *libraries = m_folder->path();
            if (copyOf(library, QFileInfo(library).fileName()).isEmpty())
                return QString();
        }
        return reachableByOthers(program)
                   ? program
                   : copyOf(program, QString::number(m_copies.size()) + QLatin1Char('-') +
                                         QFileInfo(program).fileName());
    }

private:
    QString copyOf(const QString &file, const QString &name)
    {
        if (m_copies.contains(file))
            return m_copies.value(file);
        const QString copy = m_folder->filePath(name);
        if (!QFile::copy(file, copy) ||
            !QFile::setPermissions(copy, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                             QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                             QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                             QFileDevice::ExeOther))
            return QString();
        m_copies.insert(file, copy);
        return copy;
    }

    QMutex m_mutex;
    std::unique_ptr<QTemporaryDir> m_folder;
    QMap<QString, QString> m_copies;
};

ReachableCopies &reachableCopies()
{
    static ReachableCopies copies;
    return copies;
}

} // namespace

bool canRunAsAnotherAccount()
{
    if (::geteuid() != 0)
        return false;
    // Each line of the map: first id inside, first id outside, count.
    QFile map(QStringLiteral("/proc/self/uid_map"));
    if (!map.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray &line : map.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() == 3 && fields.at(0).toULongLong() <= kNobody &&
            kNobody - fields.at(0).toULongLong() < fields.at(2).toULongLong())
            return true;
    }
    return false;
}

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
    const bool dropRoot = run.unprivileged && ::geteuid() == 0;
    QString program = run.program;
    QString workingDirectory = run.workingDirectory;
    QProcessEnvironment environment = run.environment;
    if (dropRoot) {
        // A launcher of the sanitizer pass (ConsoleProgram.h) puts the sanitizer's runtime back
        // and starts our program where the build lies: the child is given both itself, so that
        // it can run a copy of the program.
        const QString launchers = qEnvironmentVariable("CORVANE_TEST_OWN_PROGRAMS");
        if (!launchers.isEmpty() && QFileInfo(program).absolutePath() == launchers) {
            program = QFileInfo(QStringLiteral(CORVANE_EXECUTABLE)).absolutePath() +
                      QLatin1Char('/') + QFileInfo(program).fileName();
            environment.insert(QStringLiteral("LD_PRELOAD"),
                               qEnvironmentVariable("CORVANE_TEST_OWN_PRELOAD"));
        }
        // "nobody" cannot enter a clone that lives in root's home: it runs a copy of the
        // program (and of the project's library it links) from a folder it can reach, and
        // starts in that folder unless told otherwise when it could not enter ours.
        if (QFileInfo(program).isAbsolute()) {
            QString libraries;
            program = reachableCopies().of(program, &libraries);
            if (!libraries.isEmpty()) {
                const QString path = environment.value(QStringLiteral("LD_LIBRARY_PATH"));
                environment.insert(QStringLiteral("LD_LIBRARY_PATH"),
                                   path.isEmpty() ? libraries
                                                  : libraries + QLatin1Char(':') + path);
            }
            if (program.isEmpty()) {
                ChildRun refused;
                refused.standardError =
                    "the unprivileged user cannot reach " + QFile::encodeName(run.program) +
                    " and no copy could be made in " + QFile::encodeName(QDir::tempPath());
                return refused;
            }
        }
        if (workingDirectory.isEmpty() &&
            !reachableByOthers(QDir::currentPath() + QStringLiteral("/x")))
            workingDirectory = QFileInfo(program).absolutePath();
    }

    QProcess process;
    process.setProgram(program);
    process.setArguments(run.arguments);
    process.setProcessEnvironment(environment);
    if (!workingDirectory.isEmpty())
        process.setWorkingDirectory(workingDirectory);
    if (!run.standardOutputFile.isEmpty())
        process.setStandardOutputFile(run.standardOutputFile);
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

void keepSanitizerPreload(QProcessEnvironment &environment)
{
    const QString preload = qEnvironmentVariable("CORVANE_TEST_OWN_PRELOAD");
    if (!preload.isEmpty())
        environment.insert(QStringLiteral("LD_PRELOAD"), preload);
}

QProcessEnvironment environmentWithoutPreload()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("LD_PRELOAD"));
    return environment;
}

QString preloadable(const QString &library)
{
    if (!library.contains(QLatin1Char(' ')) && !library.contains(QLatin1Char(':')))
        return library;
    static QMutex mutex;
    const QMutexLocker locker(&mutex);
    // Lives until the process ends; the folder is removed then.
    static QTemporaryDir links(QDir::tempPath() + QStringLiteral("/corvane-preload-XXXXXX"));
    QFile::setPermissions(links.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                            QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                            QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                            QFileDevice::ExeOther);
    const QString link = links.filePath(QFileInfo(library).fileName());
    if (!QFileInfo(link).isSymLink())
        QFile::link(library, link);
    return link;
}

QString preloadRefusal(const QString &preload)
{
    ProgramRun run;
    run.program = QStringLiteral("/bin/true");
    run.environment.insert(QStringLiteral("LD_PRELOAD"), preload);
    const ChildRun ran = runProgram(run);
    if (!ran.finished || ran.exitStatus != QProcess::NormalExit || ran.exitCode != 0)
        return QStringLiteral("/bin/true did not run with LD_PRELOAD=") + preload +
               QStringLiteral(": ") + QString::fromLocal8Bit(ran.standardError);
    return QString::fromLocal8Bit(ran.standardError).trimmed();
}

namespace {

// Filled once, before main and before any thread, or never.
char ownExecutablePath[PATH_MAX + 1];

} // namespace

void noteOwnExecutable()
{
    const ssize_t length =
        ::readlink("/proc/self/exe", ownExecutablePath, sizeof ownExecutablePath - 1);
    ownExecutablePath[length > 0 ? length : 0] = '\0';
}

QString ownExecutable()
{
    if (ownExecutablePath[0] != '\0')
        return QFile::decodeName(ownExecutablePath);
    return QCoreApplication::applicationFilePath();
}

ChildRun runChildScenario(const QString &scenario, const ChildOptions &options)
{
    ProgramRun run;
    run.program = ownExecutable();
    for (auto it = options.environment.cbegin(); it != options.environment.cend(); ++it)
        run.environment.insert(it.key(), it.value());
    for (const QString &name : options.unsetEnvironment)
        run.environment.remove(name);
    run.environment.insert(QString::fromLatin1(childScenarioVariable), scenario);
    keepSanitizerPreload(run.environment);
    run.standardOutputFile = options.standardOutputFile;
    run.timeoutMs = options.timeoutMs;
    run.unprivileged = options.unprivileged;
    return runProgram(run);
}

QStringList ownProcessNamespace(const QString &program)
{
    QStringList arguments;
    if (::geteuid() != 0)
        arguments << QStringLiteral("--user") << QStringLiteral("--map-current-user");
    return arguments + QStringList{QStringLiteral("--pid"),
                                   QStringLiteral("--fork"),
                                   QStringLiteral("--mount-proc"),
                                   QStringLiteral("--propagation"),
                                   QStringLiteral("unchanged"),
                                   QStringLiteral("--kill-child"),
                                   program};
}

QString ownProcessNamespaceRefusal()
{
    static const QString refusal = [] {
        ProgramRun run;
        run.program = QStringLiteral("unshare");
        run.arguments = ownProcessNamespace(QStringLiteral("true"));
        run.timeoutMs = 30000;
        const ChildRun tried = runProgram(run);
        if (tried.finished && tried.exitStatus == QProcess::NormalExit && tried.exitCode == 0)
            return QString();
        QString reason = QStringLiteral("no process namespace of its own can be made here (%1)")
                             .arg(QString::fromLocal8Bit(tried.standardError).trimmed());
        if (::geteuid() != 0)
            reason += QStringLiteral(": an account other than root needs a user namespace for "
                                     "it, which the kernel refuses; run the tests as root");
        return reason;
    }();
    return refusal;
}

qint64 childProcessOf(qint64 parent)
{
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString &entry : entries) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number)
            continue;
        QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray stat = file.readAll();
        // "pid (name) state ppid ...": the name may hold spaces, the last ')' ends it.
        const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1 && fields.at(1).toLongLong() == parent)
            return pid;
    }
    return 0;
}

qint64 endedProcessId()
{
    QProcess ended;
    ended.start(QStringLiteral("true"), {});
    if (!ended.waitForStarted())
        return 0;
    const qint64 pid = ended.processId();
    ended.waitForFinished();
    return pid;
}

QByteArray lockFileText(qint64 pid, const QString &host)
{
    return QByteArray::number(pid) + "\ncorvane\n" + host.toUtf8() + '\n';
}

QByteArray lockRecordText(qint64 pid, const QString &host, const QByteArray &bootId,
                          const QByteArray &pidNamespace, const QByteArray &keptBy)
{
    return lockFileText(pid, host) + QSysInfo::machineUniqueId() + '\n' + bootId + '\n' +
           pidNamespace + '\n' + keptBy + '\n';
}

QByteArray thisBootId()
{
    QFile boot(QStringLiteral("/proc/sys/kernel/random/boot_id"));
    return boot.open(QIODevice::ReadOnly) ? boot.readAll().trimmed() : QByteArray();
}

QByteArray thisPidNamespace()
{
    struct stat info
    {
    };
    if (::stat("/proc/self/ns/pid", &info) != 0)
        return QByteArray();
    return QByteArray::number(quint64(info.st_ino));
}

bool writeEndedHolderRecord(const QString &lockFile, const QString &holder, qint64 *zombie)
{
    *zombie = 0;
    qint64 pid = 1;
    if (holder == QLatin1String("test")) {
        pid = QCoreApplication::applicationPid();
    } else if (holder == QLatin1String("zombie")) {
        const pid_t child = ::fork();
        if (child < 0)
            return false;
        if (child == 0)
            ::_exit(0);
        *zombie = child;
        const QString stat = QStringLiteral("/proc/%1/stat").arg(child);
        const auto ended = [&] {
            QFile file(stat);
            return file.open(QIODevice::ReadOnly) && file.readAll().contains(") Z ");
        };
        if (!QTest::qWaitFor(ended, 5000))
            return false;
        pid = child;
    }
    QFile file(lockFile);
    const QByteArray record = lockRecordText(pid, QSysInfo::machineHostName(), thisBootId(),
                                             thisPidNamespace(), "refresh");
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(record) != record.size() || !file.flush())
        return false;
    // Dated once its bytes are written: a write after the date would make it new again.
    return *zombie != 0 || file.setFileTime(QDateTime::currentDateTime().addSecs(-3600),
                                            QFileDevice::FileModificationTime);
}

QByteArray deadProcessLock()
{
    return lockFileText(endedProcessId(), QSysInfo::machineHostName());
}

} // namespace Corvane::Test
