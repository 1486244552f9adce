#include "support/CacheLockHolder.h"
#include "support/CacheTestSupport.h"
#include "support/ChildProcess.h"
#include "support/ConsoleProgram.h"
#include "support/ExportTestSupport.h"
#include "support/InterruptedRunFixture.h"
#include "support/TestFiles.h"
#include "support/TestSupport.h"

#include "services/export/commit/CommitLock.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <memory>
#include <vector>

#include <sys/types.h>
#include <unistd.h>

using namespace Corvane;
using namespace Corvane::Test;

namespace {

// How long a run may take to end after the signal: far more than it needs (a second at most),
// far less than the waits it gives up (two minutes for a commit, half a minute for a table, a
// minute for a child's probe).
constexpr int kEndsWithinMs = 10000;

// Whether the process `pid` is gone: no such process, or one that has ended and waits to be
// reaped.
bool processGone(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray text = stat.readAll();
    const qsizetype close = text.lastIndexOf(')');
    return close < 0 || text.mid(close + 2, 1) == "Z";
}

// The process id a stand-in wrote into `path`, 0 while it has not.
qint64 writtenPid(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    return file.readAll().trimmed().toLongLong();
}

// No line of a run is a network failure for the words its paths hold: none reached a network.
void verifyNoNetworkFailureSaid(const QString &said)
{
    QVERIFY2(!said.contains(QLatin1String("Network error")) &&
                 !said.contains(QStringLiteral("网络错误")),
             qPrintable(said));
}

QString signalName(int signalNumber)
{
    return signalNumber == SIGINT ? QStringLiteral("SIGINT") : QStringLiteral("SIGTERM");
}

int runScenario(const QString &scenario)
{
    if (scenario == QLatin1String(CacheLockHolder::kScenario))
        return CacheLockHolder::holdScenario();
    return 3;
}

} // namespace

// A console conversion waiting for something another run holds, or for a slow child, ends
// within a moment of SIGINT or SIGTERM, through the real `corvane`: it says what it waits for
// once the wait lasts, what it left as it was at the signal, and ends by the signal. What the
// other run holds stays whole, and a later start finishes it; a child ends with its process
// group.
class TestStoppedWaits : public QObject, public InterruptedRunFixture
{
    Q_OBJECT

private slots:
    void initTestCase();
    void signalEndsTheWaitForAnotherRunsCommit_data();
    void signalEndsTheWaitForAnotherRunsCommit();
    void signalEndsTheWaitForAProjectsTable_data();
    void signalEndsTheWaitForAProjectsTable();
    void signalEndsHorizonsSlowPython_data();
    void signalEndsHorizonsSlowPython();
    void signalEndsTheWaitForTheBackupCounter_data();
    void signalEndsTheWaitForTheBackupCounter();
    void signalEndsTheStartsWaitForAnotherStartsRecovery_data();
    void signalEndsTheStartsWaitForAnotherStartsRecovery();
    void signalEndsTheStartsWaitForADeadRunsTable_data();
    void signalEndsTheStartsWaitForADeadRunsTable();
    void shellCompletionWaitsForNothing_data();
    void shellCompletionWaitsForNothing();

private:
    // The rows of each signal in each language.
    static void addSignalRows();
    // Signals `run`, which must end by that signal within kEndsWithinMs; its standard output
    // (with what came before, `out`) then.
    static void signalAndAwaitEnd(QProcess &run, int signalNumber, QByteArray *out);
    // Starts the conversion `arguments` in `environment`, reading nothing; false when it did not
    // start.
    static bool startConversion(QProcess &run, const QProcessEnvironment &environment,
                                const QStringList &arguments);
    // Waits until `run` has said `waiting`, then signals it as signalAndAwaitEnd() does; what it
    // said, without the log lines, into `said`.
    static void signalOnceSaid(QProcess &run, const QString &waiting, int signalNumber,
                               QString *said);
};

void TestStoppedWaits::initTestCase()
{
    prepareCache();
}

void TestStoppedWaits::addSignalRows()
{
    QTest::addColumn<int>("signalNumber");
    QTest::addColumn<QString>("language");
    // The folder the run's paths lie in, below the test's: its name holds words of a network
    // failure, with a blank and a letter that is not ASCII; the lines name it as it is.
    QTest::addColumn<QString>("folder");
    QTest::addRow("SIGINT, English") << int(SIGINT) << "en" << QStringLiteral("work-timeout é");
    QTest::addRow("SIGTERM, English") << int(SIGTERM) << "en" << QStringLiteral("proxy ü");
    QTest::addRow("SIGINT, Chinese") << int(SIGINT) << "zh_CN" << QStringLiteral("SSL-TLS ö");
    QTest::addRow("SIGTERM, Chinese")
        << int(SIGTERM) << "zh_CN" << QStringLiteral("certificate-timed-out ñ");
}

void TestStoppedWaits::signalAndAwaitEnd(QProcess &run, int signalNumber, QByteArray *out)
{
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(::kill(pid_t(run.processId()), signalNumber), 0);
    const bool ended = run.waitForFinished(kEndsWithinMs);
    *out += run.readAllStandardOutput();
    if (!ended) {
        run.kill();
        run.waitForFinished(30000);
    }
    QVERIFY2(ended, qPrintable(QStringLiteral("still running %1 ms after %2:\n%3")
                                   .arg(clock.elapsed())
                                   .arg(signalName(signalNumber), QString::fromUtf8(*out))));
    // Ended by the signal itself, as a shell loop around the program expects.
    QCOMPARE(run.exitStatus(), QProcess::CrashExit);
    QCOMPARE(run.exitCode(), signalNumber);
}

bool TestStoppedWaits::startConversion(QProcess &run, const QProcessEnvironment &environment,
                                       const QStringList &arguments)
{
    run.setProcessEnvironment(environment);
    run.setStandardInputFile(QProcess::nullDevice());
    run.start(corvaneExecutable(), arguments);
    return run.waitForStarted(30000);
}

void TestStoppedWaits::signalOnceSaid(QProcess &run, const QString &waiting, int signalNumber,
                                      QString *said)
{
    QByteArray out;
    QVERIFY2(awaitOutput(run, waiting, &out), out.constData());
    signalAndAwaitEnd(run, signalNumber, &out);
    *said = converterLines(out);
}

void TestStoppedWaits::signalEndsTheWaitForAnotherRunsCommit_data()
{
    addSignalRows();
}

// Run A of library "A" is stopped in its commit into a folder (as by Ctrl+Z, or a slow disk);
// run B of library "B" into the same folder waits for that commit before it reads the folder.
void TestStoppedWaits::signalEndsTheWaitForAnotherRunsCommit()
{
    QFETCH(int, signalNumber);
    QFETCH(QString, language);
    QFETCH(QString, folder);
    QTemporaryDir work;
    const QString output = work.filePath(folder + QStringLiteral("/lib"));
    const QString shownOutput = QDir::toNativeSeparators(QFileInfo(output).absoluteFilePath());
    const QProcessEnvironment environment = consoleEnvironment(home());
    QStringList convertA = conversion(work.path(), QStringLiteral("A"), kFirstParts, output);
    convertA[convertA.indexOf(QStringLiteral("--lib-name")) + 1] = QStringLiteral("A");
    QStringList convertB = conversion(work.path(), QStringLiteral("B"), kSecondParts, output);
    convertB[convertB.indexOf(QStringLiteral("--lib-name")) + 1] = QStringLiteral("B");
    convertB[convertB.indexOf(QStringLiteral("--language")) + 1] = language;

    QProcess runA;
    startPausedCorvane(runA, environment, convertA, QStringLiteral("manifest-written"),
                       work.filePath(QStringLiteral("paused")));
    if (QTest::currentTestFailed())
        return;
    const QString pidA = QString::number(runA.processId());
    QProcess runB;
    QVERIFY(startConversion(runB, environment, convertB));

    const bool english = language == QLatin1String("en");
    const QString waiting =
        english ? QStringLiteral("Waiting for the conversion into %1 (process %2) to finish its "
                                 "commit")
                : QStringLiteral("正在等待转换到 %1 的运行（进程 %2）完成其提交");
    const QString left =
        english ? QStringLiteral("Stopped waiting for the conversion into %1 (process %2): its "
                                 "commit was left as it was")
                : QStringLiteral("已停止等待转换到 %1 的运行（进程 %2）：它的提交保持原样");
    const QString nothingCommitted =
        english ? QStringLiteral("Conversion interrupted by %1 before its libraries were "
                                 "committed; the libraries in %2 are as they were")
                : QStringLiteral("转换已被 %1 中断：库尚未提交，%2 中的库保持原样");
    QString said;
    signalOnceSaid(runB, waiting.arg(shownOutput, pidA), signalNumber, &said);
    if (QTest::currentTestFailed())
        return;
    QVERIFY2(said.contains(left.arg(shownOutput, pidA)), qPrintable(said));
    QVERIFY2(said.contains(nothingCommitted.arg(signalName(signalNumber), shownOutput)),
             qPrintable(said));
    verifyNoNetworkFailureSaid(said);
    // B wrote nothing; A's commit is as A left it.
    QVERIFY(!QFileInfo::exists(output + QStringLiteral("/B.kicad_sym")));
    QCOMPARE(runA.state(), QProcess::Running);

    // A is killed where it stopped: the next start finishes its commit.
    runA.kill();
    QVERIFY(runA.waitForFinished(30000));
    const ChildRun next = runCorvane(kEnglishVersionStart, home());
    QCOMPARE(next.exitCode, 0);
    QVERIFY2(QFileInfo(output + QStringLiteral("/A.kicad_sym")).size() > 0,
             next.standardError.constData());
    QVERIFY(!QFileInfo::exists(output + QStringLiteral("/B.kicad_sym")));
    const QStringList open = QDir(output + QStringLiteral("/.tmp"))
                                 .entryList({QStringLiteral("corvane-backup-*")},
                                            QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    QVERIFY2(open.isEmpty(), qPrintable(open.join(QLatin1Char(' '))));
}

void TestStoppedWaits::signalEndsTheWaitForAProjectsTable_data()
{
    addSignalRows();
}

// Two libraries of one KiCad project, in two folders of it: run A holds the project's tables
// while it is stopped in its commit; run B waits for them on a stage's thread.
void TestStoppedWaits::signalEndsTheWaitForAProjectsTable()
{
    QFETCH(int, signalNumber);
    QFETCH(QString, language);
    QFETCH(QString, folder);
    QTemporaryDir work;
    const QString project = work.filePath(folder + QStringLiteral("/proj"));
    QVERIFY(writeBytes(project + QStringLiteral("/proj.kicad_pro"),
                       kicadProjectFile(QStringLiteral("proj"))));
    const QString outputA = project + QStringLiteral("/a");
    const QString outputB = project + QStringLiteral("/b");
    const QProcessEnvironment environment = consoleEnvironment(home());
    const QStringList convertA =
        projectConversion(work.path(), QStringLiteral("A"), kFirstParts, outputA, false);
    QStringList convertB =
        projectConversion(work.path(), QStringLiteral("B"), kSecondParts, outputB, false);
    convertB[convertB.indexOf(QStringLiteral("--language")) + 1] = language;

    QProcess runA;
    startPausedCorvane(runA, environment, convertA, QStringLiteral("manifest-written"),
                       work.filePath(QStringLiteral("paused")));
    if (QTest::currentTestFailed())
        return;
    const QString pidA = QString::number(runA.processId());
    QProcess runB;
    QVERIFY(startConversion(runB, environment, convertB));

    const bool english = language == QLatin1String("en");
    const QString waiting = english
                                ? QStringLiteral("Waiting for the conversion that holds the "
                                                 "KiCad library table %1 (process %2)")
                                : QStringLiteral("正在等待持有 KiCad 库表 %1 的转换（进程 %2）");
    const QString left =
        english ? QStringLiteral("Stopped waiting for the KiCad library table %1 "
                                 "(held by process %2): the table was left as it was")
                : QStringLiteral("已停止等待 KiCad 库表 %1（由 进程 %2 持有）：库表保持原样");
    const QString tables =
        QDir::toNativeSeparators(QFileInfo(project).absoluteFilePath()) + QLatin1Char('/');
    QString said;
    signalOnceSaid(runB, waiting.section(QStringLiteral("%1"), 0, 0) + tables, signalNumber, &said);
    if (QTest::currentTestFailed())
        return;
    // The table is named whole, with the run that holds it.
    bool named = false;
    for (const QString &table : {QStringLiteral("sym-lib-table"), QStringLiteral("fp-lib-table")})
        named = named || (said.contains(waiting.arg(tables + table, pidA)) &&
                          said.contains(left.arg(tables + table, pidA)));
    QVERIFY2(named, qPrintable(said));
    verifyNoNetworkFailureSaid(said);
    QVERIFY(!QFileInfo::exists(outputB + QStringLiteral("/B.kicad_sym")));
    QCOMPARE(runA.state(), QProcess::Running);

    // A is killed where it stopped: the next start finishes its commit, rows and all; B's rows
    // are nowhere.
    runA.kill();
    QVERIFY(runA.waitForFinished(30000));
    const ChildRun next = runCorvane(kEnglishVersionStart, home());
    QCOMPARE(next.exitCode, 0);
    QVERIFY(QFileInfo(outputA + QStringLiteral("/A.kicad_sym")).size() > 0);
    for (const QString &table : {QStringLiteral("sym-lib-table"), QStringLiteral("fp-lib-table")}) {
        QFile file(project + QLatin1Char('/') + table);
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(table));
        const QByteArray text = file.readAll();
        QVERIFY2(text.contains("(name \"A\")") && !text.contains("(name \"B\")"), text.constData());
    }
}

void TestStoppedWaits::signalEndsHorizonsSlowPython_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::addColumn<QString>("language");
    QTest::addColumn<bool>("probePasses"); // the slow child is the pool's update, not the probe
    QTest::addColumn<QString>("waiting");
    QTest::addColumn<QString>("ended");

    const QString probeEn = QStringLiteral("Horizon: waiting for Python (%1, process %2) to show "
                                           "that it imports Horizon's module");
    const QString probeZh = QStringLiteral("Horizon: 正在等待 Python（%1，进程 %2）确认能导入 "
                                           "horizon 模块");
    const QString updateEn =
        QStringLiteral("Horizon: waiting for the official PoolUpdater (Python, process %2)");
    const QString updateZh = QStringLiteral("Horizon: 正在等待官方 PoolUpdater（Python，进程 %2）");
    const QString endedEn = QStringLiteral("Horizon: the run stopped; Python (%1, process %2) and "
                                           "what it started were ended; the library was left as "
                                           "it was");
    const QString endedZh =
        QStringLiteral("Horizon: 运行已停止，已结束 Python（%1，进程 %2）及其启动"
                       "的进程；库保持原样");
    QTest::addRow("probe, SIGINT, English") << int(SIGINT) << "en" << false << probeEn << endedEn;
    QTest::addRow("probe, SIGTERM, Chinese")
        << int(SIGTERM) << "zh_CN" << false << probeZh << endedZh;
    QTest::addRow("pool update, SIGTERM, English")
        << int(SIGTERM) << "en" << true << updateEn << endedEn;
    QTest::addRow("pool update, SIGINT, Chinese")
        << int(SIGINT) << "zh_CN" << true << updateZh << endedZh;
}

// Horizon's Python is slow (a stand-in that starts a process of its own and sleeps): at the
// probe of the interpreter, or at the pool's update. The run ends at the signal, and the child
// and what it started are gone with it.
void TestStoppedWaits::signalEndsHorizonsSlowPython()
{
    QFETCH(int, signalNumber);
    QFETCH(QString, language);
    QFETCH(bool, probePasses);
    QFETCH(QString, waiting);
    QFETCH(QString, ended);
    QTemporaryDir work;
    const QString pids = work.filePath(QStringLiteral("pids"));
    QVERIFY(QDir().mkpath(pids));
    // The probe runs `python -c "import horizon"`; the update `python -c <script> <pool>`.
    const QString python = work.filePath(QStringLiteral("slow python"));
    QVERIFY(writeBytes(python, QByteArrayLiteral("#!/bin/sh\n"
                                                 "if [ \"$2\" = \"import horizon\" ] && "
                                                 "[ -n \"$STAND_IN_PROBE_PASSES\" ]; then\n"
                                                 "  exit 0\n"
                                                 "fi\n"
                                                 "sleep 1000 &\n"
                                                 "echo $! > \"$STAND_IN_PIDS/started.tmp\"\n"
                                                 "mv \"$STAND_IN_PIDS/started.tmp\" "
                                                 "\"$STAND_IN_PIDS/started\"\n"
                                                 "echo $$ > \"$STAND_IN_PIDS/child.tmp\"\n"
                                                 "mv \"$STAND_IN_PIDS/child.tmp\" "
                                                 "\"$STAND_IN_PIDS/child\"\n"
                                                 "wait\n")));
    QVERIFY(QFile::setPermissions(python, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                              QFileDevice::ExeOwner));
    QProcessEnvironment environment = consoleEnvironment(home());
    environment.insert(QStringLiteral("CORVANE_HORIZON_PYTHON"), python);
    environment.insert(QStringLiteral("STAND_IN_PIDS"), pids);
    if (probePasses)
        environment.insert(QStringLiteral("STAND_IN_PROBE_PASSES"), QStringLiteral("1"));
    const QString output = work.filePath(QStringLiteral("pool"));
    QStringList convert =
        conversion(work.path(), QStringLiteral("H"), kFirstParts, output,
                   {QStringLiteral("--target-format"), QStringLiteral("horizon")});
    convert[convert.indexOf(QStringLiteral("--language")) + 1] = language;

    QProcess run;
    QVERIFY(startConversion(run, environment, convert));
    QTRY_VERIFY_WITH_TIMEOUT(writtenPid(pids + QStringLiteral("/child")) != 0 ||
                                 run.state() == QProcess::NotRunning,
                             120000);
    const qint64 child = writtenPid(pids + QStringLiteral("/child"));
    const qint64 started = writtenPid(pids + QStringLiteral("/started"));
    QVERIFY2(child != 0 && started != 0, run.readAllStandardError().constData());
    QVERIFY(!processGone(child) && !processGone(started));
    // The messages name the interpreter (%1) and the child (%2); the update's, the pool too.
    const auto filled = [&python, child](QString text) {
        return text.replace(QStringLiteral("%1"), python)
            .replace(QStringLiteral("%2"), QString::number(child));
    };
    QString said;
    signalOnceSaid(run, filled(waiting), signalNumber, &said);
    if (QTest::currentTestFailed())
        return;
    QVERIFY2(said.contains(filled(ended)), qPrintable(said));
    // The child and the process it started are gone (the latter once its new parent reaps it).
    QVERIFY(processGone(child));
    QTRY_VERIFY_WITH_TIMEOUT(processGone(started), kEndsWithinMs);
    // Nothing of the pool was put in place.
    QVERIFY(!QFileInfo::exists(output + QStringLiteral("/pool.db")));
}

void TestStoppedWaits::signalEndsTheWaitForTheBackupCounter_data()
{
    addSignalRows();
}

// The backup sets' counter is held by another process (this test) when a conversion into a
// library it replaces numbers its backup set, inside its commit: the run gives up that wait at
// the signal, says so, and lets its commit finish, the set left unnumbered.
void TestStoppedWaits::signalEndsTheWaitForTheBackupCounter()
{
    QFETCH(int, signalNumber);
    QFETCH(QString, language);
    QFETCH(QString, folder);
    QTemporaryDir work;
    const QString output = work.filePath(folder + QStringLiteral("/lib"));
    const QString shownOutput = QDir::toNativeSeparators(QFileInfo(output).absoluteFilePath());
    // The backup sets are kept in the home, which lies in the row's folder too.
    const QString runHome = work.filePath(folder + QStringLiteral("/home"));
    QVERIFY(makeHome(runHome));
    const QProcessEnvironment environment = consoleEnvironment(runHome);
    const ChildRun first =
        runCorvane(conversion(work.path(), QStringLiteral("first"), kFirstParts, output), runHome);
    QCOMPARE(first.exitCode, 0);
    const QByteArray before = readBytes(output + QStringLiteral("/M.kicad_sym"));
    QVERIFY(!before.isEmpty());

    const QString backups = runHome + QStringLiteral("/.local/share/Corvane/Corvane/backups");
    QVERIFY(QDir().mkpath(backups));
    CommitLock counter(backups + QStringLiteral("/.sequence.lock"));
    QVERIFY(counter.tryLock());

    QStringList convert = conversion(work.path(), QStringLiteral("second"), kSecondParts, output);
    convert[convert.indexOf(QStringLiteral("--language")) + 1] = language;
    QProcess run;
    QVERIFY(startConversion(run, environment, convert));

    const bool english = language == QLatin1String("en");
    const QString shownBackups = QDir::toNativeSeparators(backups);
    const QString holder = (english ? QStringLiteral("process %1") : QStringLiteral("进程 %1"))
                               .arg(QCoreApplication::applicationPid());
    const QString waiting =
        english ? QStringLiteral("Waiting for the conversion that holds the counter of the backup "
                                 "sets in %1 (%2) to let it go")
                : QStringLiteral("正在等待持有 %1 中备份集计数器的转换（%2）放开它");
    const QString left =
        english ? QStringLiteral("Stopped waiting for the counter of the backup sets in %1 (held "
                                 "by %2): this commit's backup set was left unnumbered and is "
                                 "ordered by its time")
                : QStringLiteral("已停止等待 %1 中备份集的计数器（由 %2 持有）：这次提交的备份集"
                                 "未编号，按其时间排序");
    const QString committed =
        english ? QStringLiteral("Conversion interrupted by %1 after its libraries were "
                                 "committed; the libraries in %2 are the new ones")
                : QStringLiteral("转换已被 %1 中断：进行中的提交已完成，%2 中的库已是新的");
    QString said;
    signalOnceSaid(run, waiting.arg(shownBackups, holder), signalNumber, &said);
    if (QTest::currentTestFailed())
        return;
    QVERIFY2(said.contains(left.arg(shownBackups, holder)), qPrintable(said));
    QVERIFY2(said.contains(committed.arg(signalName(signalNumber), shownOutput)), qPrintable(said));
    verifyNoNetworkFailureSaid(said);
    // The commit finished: the library is the new one, and the set that keeps the old one has
    // no number.
    const QByteArray after = readBytes(output + QStringLiteral("/M.kicad_sym"));
    QVERIFY(!after.isEmpty() && after != before);
    const QFileInfoList sets =
        QDir(backups).entryInfoList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    QVERIFY(!sets.isEmpty());
    for (const QFileInfo &set : sets)
        QVERIFY2(!QFileInfo::exists(set.filePath() + QStringLiteral("/.number")),
                 qPrintable(set.filePath()));
}

void TestStoppedWaits::signalEndsTheStartsWaitForAnotherStartsRecovery_data()
{
    addSignalRows();
}

// Another start (this test) recovers the backups: a console start waits for it before it does
// anything else, says so in its language, and ends at the signal, saying it left the backups
// to the other start; it does nothing more (no version is printed).
void TestStoppedWaits::signalEndsTheStartsWaitForAnotherStartsRecovery()
{
    QFETCH(int, signalNumber);
    QFETCH(QString, language);
    const QString backups = home() + QStringLiteral("/.local/share/Corvane/Corvane/backups");
    QVERIFY(QDir().mkpath(backups));
    CommitLock recovery(backups + QStringLiteral("/.recovery.lock"));
    QVERIFY(recovery.tryLock());

    QProcess run;
    run.setProcessChannelMode(QProcess::MergedChannels);
    QVERIFY(startConversion(run, consoleEnvironment(home()),
                            {QStringLiteral("--version"), QStringLiteral("--language"), language}));
    const bool english = language == QLatin1String("en");
    const QString shownBackups = QDir::toNativeSeparators(backups);
    const QString holder = (english ? QStringLiteral("process %1") : QStringLiteral("进程 %1"))
                               .arg(QCoreApplication::applicationPid());
    const QString waiting =
        english ? QStringLiteral("Waiting for another start (%2) to finish recovering the backups "
                                 "in %1")
                : QStringLiteral("正在等待另一个启动（%2）完成对 %1 中备份的恢复");
    const QString left =
        english
            ? QStringLiteral("Stopped waiting for another start (%2) recovering the backups in "
                             "%1: this start did not recover them")
            : QStringLiteral("已停止等待另一个启动（%2）恢复 %1 中的备份：这次启动没有恢复它们");
    QString said;
    signalOnceSaid(run, waiting.arg(shownBackups, holder), signalNumber, &said);
    if (QTest::currentTestFailed())
        return;
    QVERIFY2(said.contains(left.arg(shownBackups, holder)), qPrintable(said));
    QVERIFY2(!said.contains(QStringLiteral("Corvane ")), qPrintable(said));
    recovery.unlock();
}

void TestStoppedWaits::signalEndsTheStartsWaitForADeadRunsTable_data()
{
    addSignalRows();
}

// Run A of a KiCad project's library is killed in its commit, and another conversion changes
// the project's tables since; another program (this test) holds them. The next start, which
// finishes A's commit, waits for a table to add A's row to it, says so in its language, and
// ends at the signal, saying it left the table as it was.
void TestStoppedWaits::signalEndsTheStartsWaitForADeadRunsTable()
{
    QFETCH(int, signalNumber);
    QFETCH(QString, language);
    QTemporaryDir work;
    const QString project = work.filePath(QStringLiteral("proj"));
    QVERIFY(writeBytes(project + QStringLiteral("/proj.kicad_pro"),
                       kicadProjectFile(QStringLiteral("proj"))));
    const QProcessEnvironment environment = consoleEnvironment(home());
    QProcess runA;
    startPausedCorvane(runA, environment,
                       projectConversion(work.path(), QStringLiteral("A"), kFirstParts,
                                         project + QStringLiteral("/a"), false),
                       QStringLiteral("manifest-written"), work.filePath(QStringLiteral("paused")));
    if (QTest::currentTestFailed())
        return;
    runA.kill();
    QVERIFY(runA.waitForFinished(30000));
    // Another conversion wrote the tables since: A's rows are added to them as they are now.
    for (const char *table : {"sym_lib_table", "fp_lib_table"}) {
        const QString file = QString::fromLatin1(table).replace(u'_', u'-');
        QVERIFY(writeBytes(project + QLatin1Char('/') + file,
                           QByteArray("(") + table +
                               "\n  (version 7)\n  (lib (name \"Other\")(type \"KiCad\")(uri "
                               "\"${KIPRJMOD}/other\")(options \"\")(descr \"\"))\n)\n"));
    }
    std::vector<std::unique_ptr<CommitLock>> tables;
    for (const QString &table : {QStringLiteral("sym-lib-table"), QStringLiteral("fp-lib-table")}) {
        tables.push_back(std::make_unique<CommitLock>(project + QStringLiteral("/.") + table +
                                                      QStringLiteral(".corvane-lock")));
        QVERIFY(tables.back()->tryLock());
    }

    QProcess start;
    start.setProcessChannelMode(QProcess::MergedChannels);
    QVERIFY(startConversion(start, environment,
                            {QStringLiteral("--version"), QStringLiteral("--language"), language}));
    const bool english = language == QLatin1String("en");
    const QString holder = (english ? QStringLiteral("process %1") : QStringLiteral("进程 %1"))
                               .arg(QCoreApplication::applicationPid());
    const QString waiting = english ? QStringLiteral("Waiting for the conversion that holds the "
                                                     "KiCad library table %1 (%2)")
                                    : QStringLiteral("正在等待持有 KiCad 库表 %1 的转换（%2）");
    const QString left =
        english ? QStringLiteral("Stopped waiting for the KiCad library table %1 "
                                 "(held by %2): the table was left as it was")
                : QStringLiteral("已停止等待 KiCad 库表 %1（由 %2 持有）：库表保持原样");
    const QString shownProject =
        QDir::toNativeSeparators(QFileInfo(project).absoluteFilePath()) + QLatin1Char('/');
    QString said;
    signalOnceSaid(start, waiting.section(QStringLiteral("%1"), 0, 0) + shownProject, signalNumber,
                   &said);
    if (QTest::currentTestFailed())
        return;
    bool named = false;
    for (const QString &table : {QStringLiteral("sym-lib-table"), QStringLiteral("fp-lib-table")})
        named = named || (said.contains(waiting.arg(shownProject + table, holder)) &&
                          said.contains(left.arg(shownProject + table, holder)));
    QVERIFY2(named, qPrintable(said));
    QVERIFY2(!said.contains(QStringLiteral("Corvane ")), qPrintable(said));
}

void TestStoppedWaits::shellCompletionWaitsForNothing_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("answer"); // some of it
    QTest::addRow("the parts of the cache")
        << QStringList{QStringLiteral("--cache-size-mb"), QStringLiteral("1"),
                       QStringLiteral("--complete"), QStringLiteral("lcsc-id")}
        << QByteArray("C25744\n");
    QTest::addRow("the script") << QStringList{QStringLiteral("--completion"),
                                               QStringLiteral("bash")}
                                << QByteArray("corvane");
}

// What a shell asks while another program holds the cache (a trim of a large cache, a console
// suspended with Ctrl+Z) and another start recovers the backups: the answer comes at once,
// without a trim of the cache or a recovery. The test waits for the program's end with both
// held (the test's own time-out fails it should it wait).
void TestStoppedWaits::shellCompletionWaitsForNothing()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, answer);
    QTemporaryDir work;
    const QString cache = work.filePath(QStringLiteral("cache"));
    QVERIFY(makeCacheOfFixtureParts({QStringLiteral("C25744")},
                                    work.filePath(QStringLiteral("answers")), cache));
    const QString backups = home() + QStringLiteral("/.local/share/Corvane/Corvane/backups");
    QVERIFY(QDir().mkpath(backups));
    CommitLock recovery(backups + QStringLiteral("/.recovery.lock"));
    QVERIFY(recovery.tryLock());
    CacheLockHolder holder(cache);
    QVERIFY(holder.waitUntilHeld());

    QProcess run;
    QVERIFY(startConversion(run, consoleEnvironment(home()),
                            QStringList{QStringLiteral("--cache-dir"), cache} + arguments));
    QVERIFY(run.waitForFinished(-1));
    const QByteArray out = run.readAllStandardOutput();
    QCOMPARE(run.exitStatus(), QProcess::NormalExit);
    QCOMPARE(run.exitCode(), 0);
    QVERIFY2(out.contains(answer), out.constData());
    QVERIFY2(run.readAllStandardError().isEmpty(), out.constData());
    // The holder held the cache throughout, and nothing made its part's folder meanwhile.
    QCOMPARE(holder.letGo(), QByteArray("clean\n"));
    recovery.unlock();
}

CORVANE_TEST_CHILD_SCENARIOS(runScenario)
CORVANE_TEST_GUILESS_MAIN(TestStoppedWaits)

#include "tst_StoppedWaits.moc"
