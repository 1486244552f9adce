#include "export/horizon/HorizonPoolTooling.h"

#include "core/i18n/WriterMessages.h"
#include "export/core/NotRegularFileText.h"
#include "export/horizon/HorizonPoolConventions.h"
#include "utils/FolderListing.h"
#include "utils/RegularFileRead.h"
#include "utils/RunWait.h"
#include "utils/UnshownText.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QMutexLocker>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUuid>

#include <limits>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/types.h>
#include <unistd.h>
#endif
#ifdef Q_OS_LINUX
#include <sys/prctl.h>
#endif

namespace Corvane {

namespace {

const QString kUpdateStep = QStringLiteral("PoolUpdater");
const QString kRegistrationStep =
    HorizonMessages::text(QT_TRANSLATE_NOOP("HorizonMessages", "PoolManager 注册"));

bool hasValidPoolDb(const QString &path)
{
    const QFileInfo info(path);
    return info.isFile() && info.size() > 0;
}

// Why a process failed, when it said nothing itself: a message of the catalogue with the
// system's words in it, which are said in the reader's language where they are shown. Qt names the
// call that failed before the system's words ("execve: No such file or directory"); that name is
// left out. A process that ended with a code of its own names the code. A wait for it that ran
// out before it ended leaves Qt's "timed out" behind; once it has ended, that says nothing of it.
QString processFailureText(const QProcess &process)
{
    const bool endedAfterAWait =
        process.error() == QProcess::Timedout && process.state() == QProcess::NotRunning;
    switch (endedAfterAWait ? QProcess::UnknownError : process.error()) {
    case QProcess::FailedToStart: {
        if (process.program().isEmpty())
            return HorizonMessages::text(QT_TRANSLATE_NOOP("HorizonMessages", "没有指定程序"));
        static const QRegularExpression failedCall(QStringLiteral("^[A-Za-z_]+: "));
        QString reason = process.errorString();
        reason.remove(failedCall);
        return HorizonMessages::text(QT_TRANSLATE_NOOP("HorizonMessages", "程序无法启动：%1"))
            .arg(reason);
    }
    case QProcess::Crashed:
        return HorizonMessages::text(QT_TRANSLATE_NOOP("HorizonMessages", "程序异常终止"));
    case QProcess::Timedout:
        return HorizonMessages::text(QT_TRANSLATE_NOOP("HorizonMessages", "程序没有及时响应"));
    case QProcess::ReadError:
    case QProcess::WriteError:
        return HorizonMessages::text(QT_TRANSLATE_NOOP("HorizonMessages", "无法与程序交换数据"));
    case QProcess::UnknownError:
        break;
    }
    if (process.state() == QProcess::NotRunning && process.exitStatus() == QProcess::NormalExit &&
        process.exitCode() != 0) {
        return HorizonMessages::text(QT_TRANSLATE_NOOP("HorizonMessages", "程序以退出码 %1 结束"))
            .arg(process.exitCode());
    }
    return HorizonMessages::text(QT_TRANSLATE_NOOP("HorizonMessages", "程序失败，原因不明"));
}

// Starts the child in a process group of its own, so that a stop ends it with whatever it
// started. On Linux the system kills the child when the thread that started it ends, so that a
// run killed outright leaves no interpreter behind.
void startInOwnGroup(QProcess &process, const QString &program, const QStringList &arguments)
{
#ifdef Q_OS_UNIX
    const pid_t parent = ::getpid();
    process.setChildProcessModifier([parent] {
        ::setpgid(0, 0);
#ifdef Q_OS_LINUX
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The parent ended before the child asked to end with it.
        if (::getppid() != parent)
            ::_exit(127);
#else
        Q_UNUSED(parent)
#endif
    });
#endif
    process.start(program, arguments);
}

// Kills the child and its process group, and waits up to `waitMs` for the child to end.
void endChildGroup(QProcess &process, int waitMs)
{
    if (process.state() == QProcess::NotRunning)
        return;
#ifdef Q_OS_UNIX
    const qint64 pid = process.processId();
    if (pid > 0)
        ::kill(-pid_t(pid), SIGKILL);
#endif
    process.kill();
    process.waitForFinished(waitMs);
}

// The child ended, the wait ran out, or the run stopped.
enum class ChildWait { Ended, TimedOut, Stopped };

// Waits up to `timeoutMs` for a child to start (its program found and executed), giving up at
// `stop`; whether it runs.
bool awaitStart(QProcess &process, int timeoutMs, const RunStop &stop)
{
    RunWait(stop).until(
        [&process] {
            return process.waitForStarted(RunWait::kStepMs) ||
                   process.state() == QProcess::NotRunning;
        },
        timeoutMs, 1);
    return process.state() == QProcess::Running;
}

// Waits for a started child up to `timeoutMs`, giving up at `stop`; says `waiting` (made when
// it is said) once the wait has lasted a second.
ChildWait awaitChild(QProcess &process, int timeoutMs, const RunStop &stop,
                     const std::function<QString()> &waiting)
{
    const RunWait::Outcome outcome = RunWait(stop, waiting)
                                         .until(
                                             [&process] {
                                                 process.waitForFinished(RunWait::kStepMs);
                                                 return process.state() == QProcess::NotRunning;
                                             },
                                             timeoutMs, 1);
    return outcome == RunWait::Outcome::Ready     ? ChildWait::Ended
           : outcome == RunWait::Outcome::Stopped ? ChildWait::Stopped
                                                  : ChildWait::TimedOut;
}

// What a stop that ended the child says: the library was left as it was.
QString endedAtStopText(const QString &program, qint64 pid)
{
    return HorizonMessages::text(QT_TRANSLATE_NOOP("HorizonMessages",
                                                   "Horizon: 运行已停止，已结束 Python（%1，进程 "
                                                   "%2）及其启动的进程；库保持原样"))
        .arg(program, QString::number(pid));
}

QString processText(QProcess &process)
{
    const QByteArray output = process.readAllStandardError() + process.readAllStandardOutput();
    const QString text = QString::fromLocal8Bit(output).trimmed();
    return text.isEmpty() ? processFailureText(process) : text;
}

const QString kPythonSetting = QStringLiteral("CORVANE_HORIZON_PYTHON");
const QString kSystemPython = QStringLiteral("/usr/bin/python3");
constexpr int kProbeTimeoutMs = 60000;

// What decides whether an interpreter imports the module: the program file as it is now and
// the module search path it is given.
QString probeKey(const QString &program, const QProcessEnvironment &environment)
{
    const QFileInfo info(program);
    return info.canonicalFilePath() + QLatin1Char('\n') +
           QString::number(info.lastModified().toMSecsSinceEpoch()) + QLatin1Char('\n') +
           QString::number(info.size()) + QLatin1Char('\n') +
           environment.value(QStringLiteral("PYTHONPATH")) + QLatin1Char('\n') +
           environment.value(QStringLiteral("PYTHONHOME"));
}

// Probes that succeeded in this process: an interpreter starts with Horizon's module in
// about half a second, and every export asks up to three times.
QMutex probeMutex;
QSet<QString> &passedProbes()
{
    static QSet<QString> passed;
    return passed;
}

// The folder where Horizon's module keeps its own settings (the pools it knows, its installation
// id), as GLib names the user's configuration folder.
QByteArray horizonConfigFolder(const QProcessEnvironment &environment)
{
    QString base = environment.value(QStringLiteral("XDG_CONFIG_HOME"));
    if (base.isEmpty() || QDir::isRelativePath(base))
        base = environment.value(QStringLiteral("HOME")) + QStringLiteral("/.config");
    return QFile::encodeName(base + QStringLiteral("/horizon"));
}

// Whether `program` imports Horizon's module; the reason in *why when not.
bool importsHorizon(const QString &program, const QProcessEnvironment &environment, QString *why,
                    const RunStop &stop)
{
    const QString key = probeKey(program, environment);
    {
        const QMutexLocker locker(&probeMutex);
        if (passedProbes().contains(key))
            return true;
    }
    QTemporaryDir workingDir;
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setStandardInputFile(QProcess::nullDevice());
    if (workingDir.isValid())
        process.setWorkingDirectory(workingDir.path());
    startInOwnGroup(process, program,
                    {QStringLiteral("-c"), CORVANE_FOR_DATA(QStringLiteral("import horizon"))});
    ChildWait waited = ChildWait::TimedOut;
    if (workingDir.isValid() && awaitStart(process, kProbeTimeoutMs, stop)) {
        const qint64 pid = process.processId();
        waited = awaitChild(process, kProbeTimeoutMs, stop, [&program, pid] {
            return HorizonMessages::text(
                       QT_TRANSLATE_NOOP("HorizonMessages",
                                         "Horizon: 正在等待 Python（%1，进程 %2）确认能导入 "
                                         "horizon 模块"))
                .arg(program, QString::number(pid));
        });
        if (waited == ChildWait::Stopped) {
            endChildGroup(process, kProbeTimeoutMs);
            stop.report(endedAtStopText(program, pid));
            if (why != nullptr)
                *why = HorizonMessages::text(
                    QT_TRANSLATE_NOOP("HorizonMessages", "运行已停止，检查未完成"));
            return false;
        }
    }
    const bool finished = waited == ChildWait::Ended;
    if (finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0) {
        const QMutexLocker locker(&probeMutex);
        passedProbes().insert(key);
        return true;
    }
    if (why != nullptr) {
        const QStringList lines = processText(process).split(QLatin1Char('\n'));
        *why = lines.isEmpty() ? QString() : lines.last().trimmed();
    }
    endChildGroup(process, kProbeTimeoutMs);
    return false;
}

// The candidates when no interpreter is configured, each once, the system one first.
QStringList pythonCandidates(const QProcessEnvironment &system)
{
    QStringList candidates{kSystemPython};
    const QStringList path =
        system.value(QStringLiteral("PATH")).split(QDir::listSeparator(), Qt::SkipEmptyParts);
    const QString found = QStandardPaths::findExecutable(QStringLiteral("python3"), path);
    if (!found.isEmpty() &&
        QFileInfo(found).canonicalFilePath() != QFileInfo(kSystemPython).canonicalFilePath())
        candidates.append(found);
    return candidates;
}

} // namespace

QString findHorizonPython(const QProcessEnvironment &system, const RunStop &stop)
{
    if (system.contains(kPythonSetting))
        return system.value(kPythonSetting);
    const QProcessEnvironment environment = horizonPythonEnvironment(system);
    for (const QString &candidate : pythonCandidates(system)) {
        if (stop.isStopRequested())
            break;
        if (QFileInfo(candidate).isExecutable() &&
            importsHorizon(candidate, environment, nullptr, stop))
            return candidate;
    }
    return QString();
}

QString horizonSettingsRefusal(const QProcessEnvironment &environment)
{
    const QByteArray folder = horizonConfigFolder(environment);
    QList<FolderListing::Entry> entries;
    FolderListing::list(folder, &entries);
    for (const FolderListing::Entry &entry : std::as_const(entries)) {
        if (entry.kind == FolderListing::Kind::File || entry.kind == FolderListing::Kind::Folder)
            continue;
        // A link is read as what it names.
        const QByteArray path = FolderListing::join(folder, entry.name);
        const RegularFileRead::Kind kind = RegularFileRead::waitingKindAt(path);
        if (kind != RegularFileRead::Kind::None)
            return NotRegularFileText::text(QFile::decodeName(path), kind);
    }
    return QString();
}

bool checkHorizonPython(QStringList &messages, const RunStop &stop)
{
    const QProcessEnvironment system = QProcessEnvironment::systemEnvironment();
    const QProcessEnvironment environment = horizonPythonEnvironment(system);
    if (const QString refusal = horizonSettingsRefusal(environment); !refusal.isEmpty()) {
        messages.append(refusal);
        return false;
    }
    if (system.contains(kPythonSetting)) {
        const QString program = system.value(kPythonSetting);
        QString why;
        if (importsHorizon(program, environment, &why, stop))
            return true;
        messages.append(
            HorizonMessages::text(
                QT_TRANSLATE_NOOP("HorizonMessages",
                                  "Horizon: %1 指定的 Python（%2）无法导入 horizon 模块：%3"))
                .arg(kPythonSetting, program, why));
        return false;
    }
    QStringList tried;
    for (const QString &candidate : pythonCandidates(system)) {
        QString why;
        if (QFileInfo(candidate).isExecutable() &&
            importsHorizon(candidate, environment, &why, stop))
            return true;
        // The programs' names and Python's own words: the same in either language.
        tried.append(why.isEmpty() ? candidate : candidate + QStringLiteral(": ") + why);
    }
    messages.append(
        HorizonMessages::text(
            QT_TRANSLATE_NOOP("HorizonMessages",
                              "Horizon: 没有能导入 horizon 模块的 Python（已试 %1）；请安装 "
                              "Horizon EDA 的 Python 模块，或用环境变量 %2 指定带此模块的解释器"))
            .arg(tried.join(QStringLiteral("; ")), kPythonSetting));
    return false;
}

bool assignHorizonPoolIdentity(const QString &stagedPoolDir, const QString &finalPoolDir,
                               QStringList &messages)
{
    const QString stagedJson = QDir(stagedPoolDir).filePath(QStringLiteral("pool.json"));
    // Both read without a wait: a FIFO or a device in the place of either is refused.
    const QJsonDocument document = QJsonDocument::fromJson(
        RegularFileRead::whole(stagedJson, std::numeric_limits<qint64>::max(),
                               RegularFileRead::Links::Follow)
            .bytes);
    QJsonObject pool = document.object();
    if (!document.isObject()) {
        messages.append(HorizonMessages::text(
                            QT_TRANSLATE_NOOP("HorizonMessages", "Horizon: 无法读取 pool.json：%1"))
                            .arg(stagedJson));
        return false;
    }
    const QString finalFolder = QDir::cleanPath(QFileInfo(finalPoolDir).absoluteFilePath());
    const QString existingJson = QDir(finalFolder).filePath(QStringLiteral("pool.json"));
    const RegularFileRead existing = RegularFileRead::whole(
        existingJson, std::numeric_limits<qint64>::max(), RegularFileRead::Links::Follow);
    if (existing.outcome == RegularFileRead::Outcome::NotRegularFile) {
        messages.append(NotRegularFileText::text(existingJson, existing));
        return false;
    }
    QString uuid =
        QJsonDocument::fromJson(existing.bytes).object().value(QStringLiteral("uuid")).toString();
    if (QUuid::fromString(uuid).isNull())
        uuid = horizonUuid(QStringLiteral("pool"), pool.value(QStringLiteral("name")).toString() +
                                                       QLatin1Char('\n') + finalFolder);
    if (pool.value(QStringLiteral("uuid")).toString() == uuid)
        return true;
    pool.insert(QStringLiteral("uuid"), uuid);
    return writeJsonDocument(stagedJson, pool, messages);
}

QProcessEnvironment horizonPythonEnvironment(const QProcessEnvironment &system)
{
    QProcessEnvironment environment = system;
    const QString extra = environment.value(QStringLiteral("CORVANE_HORIZON_PYTHONPATH")).trimmed();
    if (!extra.isEmpty()) {
        const QString directory = QDir::cleanPath(QDir::current().absoluteFilePath(extra));
        const QString old = environment.value(QStringLiteral("PYTHONPATH"));
        environment.insert(QStringLiteral("PYTHONPATH"),
                           old.isEmpty() ? directory : directory + QDir::listSeparator() + old);
    }
    environment.insert(QStringLiteral("PYTHONSAFEPATH"), QStringLiteral("1"));
    return environment;
}

QString horizonUpdateScript()
{
    // Horizon reports each problem through the callback (status 2: a file it could not load,
    // 3: a pool error) and still returns; any of them fails the step.
    // The other statuses report each file the updater reads: a dot on standard output at most
    // once a second tells the caller the update is moving (see HorizonToolLimits).
    return CORVANE_FOR_DATA(QStringLiteral(
        "import os, sys, time\n"
        "import horizon\n"
        "pool = os.path.abspath(sys.argv[1])\n"
        "failures = []\n"
        "beat = [time.monotonic()]\n"
        "def report(status, filename, message):\n"
        "    if status in (2, 3):\n"
        "        failures.append(message)\n"
        "        print('Horizon PoolUpdater: ' + (filename + ': ' if filename else '') + message,"
        " file=sys.stderr)\n"
        "    elif time.monotonic() - beat[0] >= 1.0:\n"
        "        beat[0] = time.monotonic()\n"
        "        sys.stdout.write('.')\n"
        "        sys.stdout.flush()\n"
        "horizon.Pool.update(pool, report)\n"
        "if failures:\n"
        "    sys.exit(1)\n"
        "if not os.path.isfile(os.path.join(pool, 'pool.db')):\n"
        "    raise RuntimeError('Horizon PoolUpdater returned without creating pool.db')\n"));
}

QString horizonRegistrationScript()
{
    return CORVANE_FOR_DATA(QStringLiteral(
        "import json, os, sys\n"
        "import horizon\n"
        "pool = os.path.abspath(sys.argv[1])\n"
        "with open(os.path.join(pool, 'pool.json'), encoding='utf-8') as f:\n"
        "    pool_uuid = json.load(f)['uuid']\n"
        "registered = horizon.PoolManager.get_pools()\n"
        "if pool in registered and registered[pool] != pool_uuid:\n"
        "    raise RuntimeError('Horizon Pool at this path has a different UUID: ' + pool)\n"
        "for registered_path, registered_uuid in registered.items():\n"
        "    if os.path.abspath(registered_path) != pool and registered_uuid == pool_uuid:\n"
        "        raise RuntimeError('Horizon Pool UUID is already registered at another path: ' + "
        "registered_path)\n"
        "horizon.PoolManager.add_pool(pool)\n"
        "registered_after = horizon.PoolManager.get_pools()\n"
        "if pool not in {os.path.abspath(p) for p in registered_after}:\n"
        "    raise RuntimeError('Horizon Pool was not registered: ' + pool)\n"));
}

bool runHorizonPythonScript(const QString &poolDir, const QString &script, const QString &stepLabel,
                            QStringList &messages, const HorizonToolLimits &limits)
{
    const QString poolJson =
        QFileInfo(QDir(poolDir).filePath(QStringLiteral("pool.json"))).absoluteFilePath();
    if (!QFileInfo(poolJson).isFile()) {
        messages.append(HorizonMessages::text(QT_TRANSLATE_NOOP("HorizonMessages",
                                                                "Horizon: %1 前缺少 pool.json：%2"))
                            .arg(stepLabel, poolJson));
        return false;
    }
    const QString poolPath = QFileInfo(poolJson).absolutePath();

    QProcessEnvironment environment =
        horizonPythonEnvironment(QProcessEnvironment::systemEnvironment());
    if (const QString refusal = horizonSettingsRefusal(environment); !refusal.isEmpty()) {
        messages.append(refusal);
        return false;
    }
    const QProcessEnvironment system = QProcessEnvironment::systemEnvironment();
    QString program = findHorizonPython(system, limits.stop);
    if (limits.stop.isStopRequested()) {
        messages.append(HorizonMessages::text(
                            QT_TRANSLATE_NOOP("HorizonMessages", "Horizon: 官方 %1 已取消：%2"))
                            .arg(stepLabel, poolPath));
        return false;
    }
    if (program.isEmpty() && !system.contains(kPythonSetting))
        program = kSystemPython; // fails below with the interpreter's own reason

    // An empty folder of our own as the child's working folder and its temporary folder: what
    // Horizon leaves there (its horizon-tmp after a failed update) goes with it.
    QTemporaryDir workingDir;
    if (workingDir.isValid())
        environment.insert(QStringLiteral("TMPDIR"), workingDir.path());
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.setStandardInputFile(QProcess::nullDevice());
    if (workingDir.isValid())
        process.setWorkingDirectory(workingDir.path());
    startInOwnGroup(process, program, {QStringLiteral("-c"), script, poolPath});
    if (!workingDir.isValid() || !awaitStart(process, limits.startTimeoutMs, limits.stop)) {
        messages.append(HorizonMessages::text(
                            QT_TRANSLATE_NOOP("HorizonMessages",
                                              "Horizon: %1 无法启动官方 Python binding（%2）：%3"))
                            .arg(stepLabel, program,
                                 workingDir.isValid() ? processFailureText(process)
                                                      : workingDir.errorString()));
        endChildGroup(process, limits.killWaitMs);
        return false;
    }

    const qint64 pid = process.processId();
    QElapsedTimer clock;
    clock.start();
    bool cancelled = false;
    RunWait wait(limits.stop, [&] {
        return HorizonMessages::text(
                   QT_TRANSLATE_NOOP("HorizonMessages",
                                     "Horizon: 正在等待官方 %1（Python，进程 %2）完成：%3"))
            .arg(stepLabel, QString::number(pid), poolPath);
    });
    const RunWait::Outcome outcome = wait.until(
        [&] {
            if (process.state() == QProcess::NotRunning)
                return true;
            // Stopped: said as such, before the cancel that comes with it.
            if (limits.stop.isStopRequested())
                return false;
            if (limits.cancelled && limits.cancelled()) {
                cancelled = true;
                return true;
            }
            // Output is the child's sign of progress: the limit counts from the last of it.
            if (!process.readAllStandardOutput().isEmpty())
                clock.restart();
            const qint64 left = limits.runTimeoutMs - clock.elapsed();
            if (left <= 0)
                return true;
            process.waitForFinished(static_cast<int>(
                qMin<qint64>(qMin(limits.sliceMs, RunWait::kStepMs), qMax<qint64>(1, left))));
            return process.state() == QProcess::NotRunning;
        },
        RunWait::kForever, 1);
    const bool stopped = outcome == RunWait::Outcome::Stopped;
    cancelled = cancelled || stopped;
    if (process.state() != QProcess::NotRunning) {
        endChildGroup(process, limits.killWaitMs);
        if (stopped)
            limits.stop.report(
                stepLabel == kRegistrationStep
                    ? HorizonMessages::text(
                          QT_TRANSLATE_NOOP("HorizonMessages",
                                            "Horizon: 运行已停止，已结束 Python（%1，进程 %2）及其"
                                            "启动的进程；Pool %3 已写入，但尚未注册"))
                          .arg(program, QString::number(pid), poolPath)
                    : endedAtStopText(program, pid));
        messages.append(
            cancelled ? HorizonMessages::text(
                            QT_TRANSLATE_NOOP("HorizonMessages", "Horizon: 官方 %1 已取消：%2"))
                            .arg(stepLabel, poolPath)
                      : HorizonMessages::text(
                            QT_TRANSLATE_NOOP("HorizonMessages", "Horizon: 官方 %1 超时：%2"))
                            .arg(stepLabel, poolPath));
        return false;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        // Progress dots still unread say nothing of the failure.
        QByteArray output = process.readAllStandardError();
        const QByteArray rest = process.readAllStandardOutput();
        if (rest.count('.') != rest.size())
            output += rest;
        const QString text = QString::fromLocal8Bit(output).trimmed();
        messages.append(
            HorizonMessages::text(QT_TRANSLATE_NOOP("HorizonMessages", "Horizon: 官方 %1 失败：%2"))
                .arg(stepLabel, text.isEmpty() ? processFailureText(process) : text));
        return false;
    }
    return true;
}

bool updateHorizonPool(const QString &poolDir, QStringList &messages, const RunStop &stop)
{
    return updateHorizonPool(poolDir, messages, HorizonToolLimits(stop));
}

bool updateHorizonPool(const QString &poolDir, QStringList &messages,
                       const HorizonToolLimits &limits)
{
    if (!runHorizonPythonScript(poolDir, horizonUpdateScript(), kUpdateStep, messages, limits))
        return false;
    const QString poolDb =
        QFileInfo(QDir(poolDir).filePath(QStringLiteral("pool.db"))).absoluteFilePath();
    if (!hasValidPoolDb(poolDb)) {
        messages.append(HorizonMessages::text(
                            QT_TRANSLATE_NOOP("HorizonMessages",
                                              "Horizon: 官方 PoolUpdater 未生成有效 pool.db：%1"))
                            .arg(poolDb));
        return false;
    }
    return true;
}

bool registerHorizonPool(const QString &poolDir, QStringList &messages, const RunStop &stop)
{
    return registerHorizonPool(poolDir, messages, HorizonToolLimits(stop));
}

bool registerHorizonPool(const QString &poolDir, QStringList &messages,
                         const HorizonToolLimits &limits)
{
    const QString poolDb =
        QFileInfo(QDir(poolDir).filePath(QStringLiteral("pool.db"))).absoluteFilePath();
    if (!hasValidPoolDb(poolDb)) {
        messages.append(
            HorizonMessages::text(
                QT_TRANSLATE_NOOP("HorizonMessages", "Horizon: Pool 注册前缺少有效 pool.db：%1"))
                .arg(poolDb));
        return false;
    }
    if (!runHorizonPythonScript(poolDir, horizonRegistrationScript(), kRegistrationStep, messages,
                                limits))
        return false;
    messages.append(HorizonMessages::text(QT_TRANSLATE_NOOP(
        "HorizonMessages", "Horizon: Pool 已注册；已运行的 Horizon "
                           "不会通过外部接口自动刷新，请手动重新加载或重启 Horizon")));
    return true;
}

} // namespace Corvane
