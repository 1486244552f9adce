#include "services/export/LibraryLock.h"

#include "support/CacheTestSupport.h"
#include "support/ConsoleProgram.h"
#include "support/InterruptedRunFixture.h"
#include "support/TestFiles.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

using namespace Corvane;
using namespace Corvane::Test;

namespace {

// What a run left beside the libraries: staging folders, backups kept beside, its lock.
QStringList leftovers(const QString &output)
{
    QStringList found = QDir(output + QStringLiteral("/.tmp"))
                            .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    if (QFileInfo::exists(LibraryLock::lockPath(output, QStringLiteral("M"))))
        found << QStringLiteral("lock");
    return found;
}

// Hands a folder and everything below it to the unprivileged user.
bool giveTreeToUnprivilegedUser(const QString &root)
{
    bool given = giveToUnprivilegedUser(root);
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        given = giveToUnprivilegedUser(it.next()) && given;
    return given;
}

} // namespace

// Console conversions that were stopped, through the real `corvane` over a cache made from
// saved answers. One stopped by SIGINT (Ctrl+C) or SIGTERM finishes a commit in progress before
// the program ends, says so, and ends by that signal; a second signal
// still ends the program at once, and the next start undoes the commit it cut. The lock that
// a run which ended left behind never passes for a running conversion.
class TestStoppedRuns : public QObject, public InterruptedRunFixture
{
    Q_OBJECT

private slots:
    void initTestCase();
    void signalDuringTheCommitFinishesIt_data();
    void signalDuringTheCommitFinishesIt();
    void secondSignalEndsAtOnce();
    void endedRunsLockOfAnotherAccountIsNamed();
    void runRefusedForAReadOnlyFolderLeavesNothingStaged();

private:
    // Starts the second run, paused at `point` of its commit until the FIFO `resume` is
    // opened and closed (never, when empty); waits until it is there.
    void startPausedRun(QProcess &child, const QString &work, const QString &output,
                        const QString &point, const QString &resume, const QString &language);
};

void TestStoppedRuns::initTestCase()
{
    prepareCache();
}

void TestStoppedRuns::startPausedRun(QProcess &child, const QString &work, const QString &output,
                                     const QString &point, const QString &resume,
                                     const QString &language)
{
    QProcessEnvironment environment = consoleEnvironment(home());
    if (!resume.isEmpty())
        environment.insert(QStringLiteral("CORVANE_TEST_PAUSE_RESUME"), resume);
    startPausedCorvane(child, environment,
                       arguments(work + QStringLiteral("/second.txt"), output, language), point,
                       work + QStringLiteral("/paused"));
}

void TestStoppedRuns::signalDuringTheCommitFinishesIt_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::addColumn<QString>("point");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("stopping"); // said at once
    QTest::addColumn<QString>("finished"); // said once the commit has ended
    QTest::addColumn<QString>("error");    // the error line

    const QString stoppingEn = QStringLiteral(
        "Received %1, stopping the conversion: a commit in progress is finished or undone first");
    const QString finishedEn =
        QStringLiteral("Conversion interrupted by %1 after its libraries were committed; the "
                       "libraries in %2 are the new ones: M.kicad_sym, M.pretty\n");
    const QString errorEn = QStringLiteral("Error: The conversion was interrupted by %1; the "
                                           "libraries it committed before are written whole\n");
    QTest::addRow("Ctrl+C before anything moved")
        << int(SIGINT) << "manifest-written"
        << "en" << stoppingEn.arg("SIGINT") << finishedEn << errorEn.arg("SIGINT");
    QTest::addRow("Ctrl+C after the first library is in place")
        << int(SIGINT) << "promoted:1"
        << "en" << stoppingEn.arg("SIGINT") << finishedEn << errorEn.arg("SIGINT");
    QTest::addRow("SIGTERM before the commit is recorded")
        << int(SIGTERM) << "before-final-manifest"
        << "en" << stoppingEn.arg("SIGTERM") << finishedEn << errorEn.arg("SIGTERM");
    QTest::addRow("SIGTERM after the first library, in Chinese")
        << int(SIGTERM) << "promoted:1"
        << "zh_CN" << QStringLiteral("收到 SIGTERM，正在停止转换：进行中的提交会先完成或撤销")
        << QStringLiteral("转换已被 %1 中断：进行中的提交已完成，%2 中的库已是新的: "
                          "M.kicad_sym, M.pretty\n")
        << QStringLiteral("错误: 转换已被 SIGTERM 中断，中断前已提交的库已完整写入\n");
}

void TestStoppedRuns::signalDuringTheCommitFinishesIt()
{
    QFETCH(int, signalNumber);
    QFETCH(QString, point);
    QFETCH(QString, language);
    QFETCH(QString, stopping);
    QFETCH(QString, finished);
    QFETCH(QString, error);
    QTemporaryDir work;
    const QString output = work.filePath(QStringLiteral("lib"));
    QMap<QString, QByteArray> expected;
    makeLibraries(work.path(), output, &expected);
    if (QTest::currentTestFailed())
        return;
    const QString resume = work.filePath(QStringLiteral("resume"));
    QCOMPARE(::mkfifo(QFile::encodeName(resume).constData(), 0600), 0);

    QProcess child;
    startPausedRun(child, work.path(), output, point, resume, language);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(::kill(pid_t(child.processId()), signalNumber), 0);
    // The run says at once that it stops; the commit is still held where it paused.
    QByteArray out;
    QTRY_VERIFY_WITH_TIMEOUT((out += child.readAllStandardOutput()).contains(stopping.toUtf8()),
                             60000);
    QCOMPARE(child.state(), QProcess::Running);
    // Let the commit go on: the program ends once it has finished.
    {
        QFile fifo(resume);
        QVERIFY(fifo.open(QIODevice::WriteOnly));
    }
    QVERIFY(child.waitForFinished(180000));
    out += child.readAllStandardOutput();
    const QByteArray err = child.readAllStandardError();
    // Ended by the signal itself, as a shell loop around the program expects.
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);
    QCOMPARE(child.exitCode(), signalNumber);
    const QString name =
        signalNumber == SIGINT ? QStringLiteral("SIGINT") : QStringLiteral("SIGTERM");
    const QString said =
        finished.arg(name, QDir::toNativeSeparators(QFileInfo(output).absoluteFilePath()));
    QVERIFY2(converterLines(out).contains(said), out.constData());
    QVERIFY2(QString::fromUtf8(err).endsWith(error), err.constData());

    // The libraries are wholly the new ones, and nothing of the run is left.
    QCOMPARE(libraries(output), expected);
    QCOMPARE(leftovers(output), QStringList());
    const ChildRun next = runCorvane(kEnglishVersionStart, home());
    QCOMPARE(next.exitCode, 0);
    QVERIFY2(!next.standardError.contains("interrupted"), next.standardError.constData());
    QCOMPARE(libraries(output), expected);
}

void TestStoppedRuns::secondSignalEndsAtOnce()
{
    QTemporaryDir work;
    const QString output = work.filePath(QStringLiteral("lib"));
    QMap<QString, QByteArray> expected;
    makeLibraries(work.path(), output, &expected);
    if (QTest::currentTestFailed())
        return;
    const QMap<QString, QByteArray> before = libraries(output);

    // No resume: the commit stays paused after the first library went in.
    QProcess child;
    startPausedRun(child, work.path(), output, QStringLiteral("promoted:1"), QString(),
                   QStringLiteral("en"));
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(::kill(pid_t(child.processId()), SIGINT), 0);
    QByteArray out;
    QTRY_VERIFY_WITH_TIMEOUT((out += child.readAllStandardOutput()).contains("Received SIGINT"),
                             60000);
    // The user presses Ctrl+C again: the program ends there.
    QCOMPARE(::kill(pid_t(child.processId()), SIGINT), 0);
    QVERIFY(child.waitForFinished(60000));
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);
    QCOMPARE(child.exitCode(), int(SIGINT));

    // The next start finishes the commit it cut short, and says so.
    QVERIFY(libraries(output) != before);
    const ChildRun next = runCorvane(kEnglishVersionStart, home());
    QCOMPARE(next.exitCode, 0);
    QVERIFY2(next.standardError.contains("was interrupted; it was finished"),
             next.standardError.constData());
    QCOMPARE(libraries(output), expected);
    QCOMPARE(leftovers(output), QStringList());
}

// A run of one account ended in a folder all accounts share (sticky bit) without removing its
// lock; another account's run cannot remove it. It writes nothing, and says which file, why,
// and what to do, never that another conversion writes the library.
void TestStoppedRuns::endedRunsLockOfAnotherAccountIsNamed()
{
    if (!canRunAsAnotherAccount())
        QSKIP(
            "needs root: the lock file must belong to another account than the run that finds it");
    QTemporaryDir work;
    QCOMPARE(::chmod(QFile::encodeName(work.path()).constData(), 0755), 0);
    const QString shared = work.filePath(QStringLiteral("shared"));
    QVERIFY(QDir().mkpath(shared));
    QCOMPARE(::chmod(QFile::encodeName(shared).constData(), 01777), 0);
    const QString lock = LibraryLock::lockPath(shared, QStringLiteral("M"));
    QVERIFY(writeBytes(lock, deadProcessLock()));
    const QString owner = QFileInfo(lock).owner();
    // The other account (the unprivileged user under root): a home and a cache of its own.
    const QString home = work.filePath(QStringLiteral("home"));
    ProgramRun run;
    run.environment = consoleEnvironment(home);
    const QString cache = work.filePath(QStringLiteral("cache"));
    const QMap<QString, QByteArray> cached = snapshotTree(m_cache);
    for (auto it = cached.cbegin(); it != cached.cend(); ++it) {
        if (!it.key().endsWith(QLatin1Char('/')))
            QVERIFY(writeBytes(cache + QLatin1Char('/') + it.key(), it.value()));
    }
    const QString list = work.filePath(QStringLiteral("parts.txt"));
    QVERIFY(writeList(list, kFirstParts));
    QVERIFY(giveTreeToUnprivilegedUser(home));
    QVERIFY(giveTreeToUnprivilegedUser(cache));
    if (::geteuid() == 0)
        QVERIFY(owner != QStringLiteral("nobody"));
    const auto before = snapshotTree(shared);

    run.program = corvaneExecutable();
    run.arguments = {QStringLiteral("convert"),     QStringLiteral("batch"),
                     QStringLiteral("-i"),          list,
                     QStringLiteral("--lib-name"),  QStringLiteral("M"),
                     QStringLiteral("-o"),          shared,
                     QStringLiteral("--cache-dir"), cache,
                     QStringLiteral("--language"),  QStringLiteral("en")};
    run.unprivileged = true;
    const ChildRun refused = runProgram(run);
    QVERIFY(refused.finished);
    QCOMPARE(refused.exitCode, 1);
    const QString err = QString::fromUtf8(refused.standardError);
    for (const QString &said :
         {QStringLiteral("the lock file of a conversion that has ended"),
          QDir::toNativeSeparators(lock), QStringLiteral("Operation not permitted"),
          QStringLiteral("Delete that file (it belongs to the account \"%1\"").arg(owner)})
        QVERIFY2(err.contains(said), qPrintable(err + QStringLiteral("\nlacks: ") + said));
    QVERIFY2(!err.contains(QStringLiteral("being written by another conversion")), qPrintable(err));
    QVERIFY2(
        converterLines(refused.standardOutput).endsWith(QStringLiteral("Nothing was written\n")),
        refused.standardOutput.constData());
    QCOMPARE(snapshotTree(shared), before);
}

// The user made the footprint folder read-only (an ordinary account; root ignores the mode): a
// run then replaces it whole, from a copy that keeps its mode, and is refused where the folder
// cannot be moved. It changes nothing, and leaves nothing in ".tmp", the read-only copy
// included.
void TestStoppedRuns::runRefusedForAReadOnlyFolderLeavesNothingStaged()
{
    QTemporaryDir work;
    QCOMPARE(::chmod(QFile::encodeName(work.path()).constData(), 0755), 0);
    const QString home = work.filePath(QStringLiteral("home"));
    const QString output = work.filePath(QStringLiteral("lib"));
    const QString cache = work.filePath(QStringLiteral("cache"));
    const QMap<QString, QByteArray> cached = snapshotTree(m_cache);
    for (auto it = cached.cbegin(); it != cached.cend(); ++it) {
        if (!it.key().endsWith(QLatin1Char('/')))
            QVERIFY(writeBytes(cache + QLatin1Char('/') + it.key(), it.value()));
    }
    QVERIFY(QDir().mkpath(output));
    ProgramRun run;
    run.environment = consoleEnvironment(home);
    run.program = corvaneExecutable();
    run.unprivileged = true;
    for (const QString &folder : {home, cache, output})
        QVERIFY(giveTreeToUnprivilegedUser(folder));
    const auto convert = [&](const QStringList &parts) {
        const QString list = work.filePath(QStringLiteral("parts.txt"));
        writeList(list, parts);
        // From the account's own cache.
        run.arguments = arguments(list, output);
        run.arguments[run.arguments.indexOf(QStringLiteral("--cache-dir")) + 1] = cache;
        return runProgram(run);
    };
    const ChildRun first = convert(kFirstParts);
    QVERIFY2(first.exitCode == 0, first.standardError.constData());
    const QString pretty = output + QStringLiteral("/M.pretty");
    QCOMPARE(::chmod(QFile::encodeName(pretty).constData(), 0555), 0);
    const auto before = snapshotTree(output);

    const ChildRun refused = convert(kSecondParts);
    QCOMPARE(refused.exitCode, 1);
    QCOMPARE(snapshotTree(output), before);
    QCOMPARE(leftovers(output), QStringList());
    QCOMPARE(::chmod(QFile::encodeName(pretty).constData(), 0755), 0);
}

CORVANE_TEST_GUILESS_MAIN(TestStoppedRuns)

#include "tst_StoppedRuns.moc"
