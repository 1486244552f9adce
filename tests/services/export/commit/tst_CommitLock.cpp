#include "services/export/commit/CommitLock.h"

#include "services/export/commit/CommitLockRefresher.h"

#include "support/CacheTestSupport.h"
#include "support/ChildProcess.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QProcess>
#include <QSemaphore>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Corvane;
using namespace Corvane::Test;

namespace {

// A process namespace that is not this process's (nor the first one of any kernel).
const QByteArray kOtherNamespace = QByteArrayLiteral("4026532999");
// A boot of no machine.
const QByteArray kOtherBoot = QByteArrayLiteral("00000000-0000-4000-8000-000000000000");
const QByteArray kInitialNamespace = QByteArrayLiteral("4026531836");

// Gives the file at `path` the modification time `secondsFromNow` away from now.
bool setAge(const QString &path, qint64 secondsFromNow)
{
    QFile file(path);
    return file.open(QIODevice::ReadWrite) &&
           file.setFileTime(QDateTime::currentDateTime().addSecs(secondsFromNow),
                            QFileDevice::FileModificationTime);
}

qint64 modifiedMs(const QString &path)
{
    return QFileInfo(path).lastModified().toMSecsSinceEpoch();
}

// The child that holds a lock: takes CORVANE_TEST_LOCK, writes its process id (as its own
// namespace numbers it) into CORVANE_TEST_HELD, and holds the lock until its standard input
// closes; it is killed before that by most tests.
int holdLock()
{
    const int refreshMs = qEnvironmentVariableIntValue("CORVANE_TEST_REFRESH_MS");
    if (refreshMs > 0)
        CommitLock::setRefreshIntervalMs(refreshMs);
    CommitLock lock(qEnvironmentVariable("CORVANE_TEST_LOCK"));
    if (!lock.tryLock())
        return 1;
    // Written whole under another name, then renamed: the test reads the file as soon as it
    // is there.
    const QString held = qEnvironmentVariable("CORVANE_TEST_HELD");
    if (!writeBytes(held + QStringLiteral(".part"),
                    QByteArray::number(QCoreApplication::applicationPid())) ||
        !QFile::rename(held + QStringLiteral(".part"), held))
        return 2;
    char byte = 0;
    while (::read(STDIN_FILENO, &byte, 1) > 0) {
    }
    lock.unlock();
    return 0;
}

// The child that judges a lock (without advisory locks, where the test preloads it so): prints
// "alive" or "nobody", then how a message names the holder.
int judgeLock()
{
    CommitLock::setStaleRecordAgeMs(qEnvironmentVariableIntValue("CORVANE_TEST_STALE_MS"));
    const QString path = qEnvironmentVariable("CORVANE_TEST_LOCK");
    const bool alive = CommitLock::holderOf(path) == CommitLock::Holder::Alive;
    const QString said = (alive ? QStringLiteral("alive\n") : QStringLiteral("nobody\n")) +
                         CommitLock::describeHolder(path);
    std::fputs(said.toUtf8().constData(), stdout);
    return 0;
}

int runScenario(const QString &scenario)
{
    if (scenario == QLatin1String("hold"))
        return holdLock();
    if (scenario == QLatin1String("judge"))
        return judgeLock();
    return 99;
}

// LD_PRELOAD for a child of this program: the sanitizer's runtime of this pass, if any, and
// with `noFlock` the library that takes advisory locks away.
QString preloadFor(bool noFlock)
{
    QStringList preload;
    const QString own = qEnvironmentVariable("CORVANE_TEST_OWN_PRELOAD");
    if (!own.isEmpty())
        preload << own;
    if (noFlock)
        preload << Test::preloadable(QStringLiteral(CORVANE_NO_ADVISORY_LOCKS));
    return preload.join(QLatin1Char(':'));
}

// A listening socket of this process bound at `path`.
bool bindSocketAt(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    if (size_t(name.size()) >= sizeof(address.sun_path))
        return false;
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const bool bound =
        fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) == 0;
    if (fd >= 0)
        ::close(fd);
    return bound;
}

} // namespace

CORVANE_TEST_CHILD_SCENARIOS(runScenario)

// The lock of the commit and of the runs around it: alive while its holder holds its advisory
// lock, or, where there is none, while its process runs (one of this namespace) or its file is
// refreshed (any other); a message names a process only by an id that means it here.
class TestCommitLock : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void recordIsJudged_data();
    void recordIsJudged();
    void runningHolderIsJudged_data();
    void runningHolderIsJudged();
    void refresherKeepsEachHeldFileFresh();
    void lockTakenOverIsNoLongerOwn_data();
    void lockTakenOverIsNoLongerOwn();
    void waitForALiveHolderEndsAtTheStop();
    void zombieHolderHasEnded_data();
    void zombieHolderHasEnded();
    void whatIsNoLockFileIsRefused_data();
    void whatIsNoLockFileIsRefused();

private:
    // Judges the lock at `path` in a child without advisory locks below `folder`; `said` gets
    // how it names the holder.
    CommitLock::Holder judgeWithoutAdvisoryLocks(const QString &path, const QString &folder,
                                                 QString *said);

    qint64 m_deadPid = 0;
};

void TestCommitLock::initTestCase()
{
    m_deadPid = endedProcessId();
    QVERIFY(m_deadPid > 0);
    QVERIFY(!thisBootId().isEmpty());
    QVERIFY(!thisPidNamespace().isEmpty());
    QVERIFY(thisPidNamespace() != kOtherNamespace);
    // The library the holders without advisory locks are given.
    const QString refusal = Test::preloadRefusal(preloadFor(true));
    QVERIFY2(refusal.isEmpty(), qPrintable(refusal));
}

void TestCommitLock::cleanup()
{
    CommitLock::setRefreshIntervalMs(CommitLock::kDefaultRefreshIntervalMs);
    CommitLock::setStaleRecordAgeMs(CommitLock::kDefaultStaleRecordAgeMs);
}

void TestCommitLock::recordIsJudged_data()
{
    // In `content`, "<dead>" is an ended process of this namespace, "<self>" this one, "<host>"
    // this host, "<boot>" this boot and "<ns>" this process namespace.
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<qint64>("age"); // seconds since the file was written or refreshed
    QTest::addColumn<bool>("alive");
    QTest::addColumn<QString>("named"); // how a message names the holder

    const QString gone = QStringLiteral("gone-host");
    // Lock files of an older version: a process and a host, no boot or namespace.
    QTest::newRow("older, another host, an hour old")
        << lockFileText(4242, gone) << qint64(3600) << true
        << QStringLiteral("process 4242 on host \"gone-host\"");
    QTest::newRow("older, this host, ended") << QByteArray("<dead>\ncorvane\n<host>\n") << qint64(0)
                                             << false << QStringLiteral("process <dead>");
    // Refreshed: alive while fresh, wherever its holder runs.
    QTest::newRow("another host, refreshed just now")
        << lockRecordText(4242, gone, kOtherBoot, kInitialNamespace, "refresh") << qint64(0) << true
        << QStringLiteral("process 4242 on host \"gone-host\"");
    QTest::newRow("another host, refreshed a minute ago")
        << lockRecordText(4242, gone, kOtherBoot, kInitialNamespace, "refresh") << qint64(60)
        << false << QStringLiteral("process 4242 on host \"gone-host\"");
    QTest::newRow("another host's sandbox, refreshed just now")
        << lockRecordText(1, gone, kOtherBoot, kOtherNamespace, "refresh") << qint64(0) << true
        << QStringLiteral("a conversion in a process namespace of its own on host \"gone-host\"");
    // Its process id is no process here: it must not be taken for ended.
    QTest::newRow("another namespace here, refreshed just now")
        << QByteArray("<dead>\ncorvane\n<host>\nm\n<boot>\n" + kOtherNamespace + "\nrefresh\n")
        << qint64(0) << true
        << QStringLiteral("a conversion in another process namespace of this computer");
    QTest::newRow("another namespace here, refreshed a minute ago")
        << QByteArray("1\ncorvane\n<host>\nm\n<boot>\n" + kOtherNamespace + "\nrefresh\n")
        << qint64(60) << false
        << QStringLiteral("a conversion in another process namespace of this computer");
    QTest::newRow("another namespace and host name here, refreshed just now")
        << QByteArray("1\ncorvane\nbox\nm\n<boot>\n" + kOtherNamespace + "\nrefresh\n") << qint64(0)
        << true
        << QStringLiteral(
               "a conversion in another process namespace of this computer (host \"box\")");
    // Refreshed, of this namespace: its process is asked while the file is fresh; a file not
    // refreshed for many times its period is a dead holder's, whatever process has its id now
    // (a reused one, the first process of the namespace).
    QTest::newRow("this namespace, refreshed just now, ended")
        << QByteArray("<dead>\ncorvane\n<host>\nm\n<boot>\n<ns>\nrefresh\n") << qint64(0) << false
        << QStringLiteral("process <dead>");
    QTest::newRow("this namespace, refreshed just now, running")
        << QByteArray("<self>\ncorvane\n<host>\nm\n<boot>\n<ns>\nrefresh\n") << qint64(0) << true
        << QStringLiteral("process <self>");
    // Late by a few periods (a loaded machine, a holder held in a debugger): still alive.
    QTest::newRow("this namespace, refreshed ten seconds ago, running")
        << QByteArray("<self>\ncorvane\n<host>\nm\n<boot>\n<ns>\nrefresh\n") << qint64(10) << true
        << QStringLiteral("process <self>");
    QTest::newRow("this namespace, refreshed an hour ago, naming a running process")
        << QByteArray("<self>\ncorvane\n<host>\nm\n<boot>\n<ns>\nrefresh\n") << qint64(3600)
        << false << QStringLiteral("process <self>");
    QTest::newRow("this namespace, refreshed an hour ago, naming the first process")
        << QByteArray("1\ncorvane\n<host>\nm\n<boot>\n<ns>\nrefresh\n") << qint64(3600) << false
        << QStringLiteral("process 1");
    // Held by flock: this kernel's advisory lock answers, whatever the namespace.
    QTest::newRow("another namespace here, flock held no more")
        << QByteArray("1\ncorvane\n<host>\nm\n<boot>\n" + kOtherNamespace + "\nflock\n")
        << qint64(0) << false
        << QStringLiteral("a conversion in another process namespace of this computer");
    QTest::newRow("earlier boot of this host, flock")
        << QByteArray("<self>\ncorvane\n<host>\nm\n" + kOtherBoot + '\n' + kInitialNamespace +
                      "\nflock\n")
        << qint64(0) << false << QStringLiteral("process <self> on host \"<host>\"");
    QTest::newRow("another host, flock, an hour old")
        << lockRecordText(4242, gone, kOtherBoot, kInitialNamespace, "flock") << qint64(3600)
        << true << QStringLiteral("process 4242 on host \"gone-host\"");
    // Naming no process: taken for held while its holder may still be writing it.
    QTest::newRow("empty, just made") << QByteArray() << qint64(0) << true << QString();
    QTest::newRow("empty, a minute old") << QByteArray() << qint64(60) << false << QString();
    QTest::newRow("empty, made in the future")
        << QByteArray() << qint64(-3600) << false << QString();
}

void TestCommitLock::recordIsJudged()
{
    QFETCH(QByteArray, content);
    QFETCH(qint64, age);
    QFETCH(bool, alive);
    QFETCH(QString, named);
    const QByteArray self = QByteArray::number(QCoreApplication::applicationPid());
    const QByteArray dead = QByteArray::number(m_deadPid);
    const QByteArray host = QSysInfo::machineHostName().toUtf8();
    content.replace("<self>", self)
        .replace("<dead>", dead)
        .replace("<host>", host)
        .replace("<boot>", thisBootId())
        .replace("<ns>", thisPidNamespace());
    named.replace(QStringLiteral("<self>"), QString::fromUtf8(self))
        .replace(QStringLiteral("<dead>"), QString::fromUtf8(dead))
        .replace(QStringLiteral("<host>"), QString::fromUtf8(host));
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("transaction.lock"));
    QVERIFY(writeBytes(path, content));
    QVERIFY(setAge(path, -age));

    QCOMPARE(CommitLock::holderOf(path),
             alive ? CommitLock::Holder::Alive : CommitLock::Holder::Nobody);
    QCOMPARE(CommitLock::describeHolder(path), named);
    // A live holder's file is left alone; a dead one's is taken over.
    CommitLock lock(path);
    QCOMPARE(lock.tryLock(), !alive);
    QCOMPARE(lock.error(), alive ? CommitLock::Error::Held : CommitLock::Error::None);
    if (alive) {
        QCOMPARE(readBytes(path), content);
        return;
    }
    CommitLock::Record record;
    QVERIFY(CommitLock::readRecord(path, &record));
    QCOMPARE(record.pid, QCoreApplication::applicationPid());
    QVERIFY(record.thisNamespace);
    QVERIFY(!record.refreshed);
    QCOMPARE(CommitLock::describeHolder(path), QStringLiteral("process ") + self);
    lock.unlock();
    QVERIFY(!QFileInfo::exists(path));
}

CommitLock::Holder TestCommitLock::judgeWithoutAdvisoryLocks(const QString &path,
                                                             const QString &folder, QString *said)
{
    ProgramRun run;
    run.program = Test::ownExecutable();
    run.environment.insert(QString::fromLatin1(childScenarioVariable), QStringLiteral("judge"));
    run.environment.insert(QStringLiteral("CORVANE_TEST_LOCK"), path);
    run.environment.insert(QStringLiteral("CORVANE_TEST_STALE_MS"),
                           QString::number(CommitLock::staleRecordAgeMs()));
    run.environment.insert(QStringLiteral("CORVANE_TEST_NO_FLOCK_BELOW"), folder);
    run.environment.insert(QStringLiteral("LD_PRELOAD"), preloadFor(true));
    const ChildRun judged = runProgram(run);
    const QStringList lines = QString::fromUtf8(judged.standardOutput).split(QLatin1Char('\n'));
    *said = lines.value(1);
    return judged.exitCode == 0 && lines.value(0) == QLatin1String("alive")
               ? CommitLock::Holder::Alive
               : CommitLock::Holder::Nobody;
}

void TestCommitLock::runningHolderIsJudged_data()
{
    QTest::addColumn<bool>("advisory");     // the holder's file system has advisory locks
    QTest::addColumn<bool>("ownNamespace"); // the holder runs in a process namespace of its own
    QTest::addColumn<bool>("killed");       // killed, else it lets go of the lock

    QTest::newRow("flock, this namespace, killed") << true << false << true;
    QTest::newRow("flock, own namespace, killed") << true << true << true;
    QTest::newRow("no flock, this namespace, killed") << false << false << true;
    QTest::newRow("no flock, own namespace, killed") << false << true << true;
    QTest::newRow("no flock, own namespace, released") << false << true << false;
}

// A real holder, numbered from 1 in a namespace of its own as in a container or sandbox: while
// it runs nobody takes its lock, and a message does not name it by an id that means another
// process here; once it is killed, its lock is found dead (where it refreshed its file, once
// that has gone stale) and taken over.
void TestCommitLock::runningHolderIsJudged()
{
    QFETCH(bool, advisory);
    QFETCH(bool, ownNamespace);
    QFETCH(bool, killed);
    if (ownNamespace)
        CORVANE_SKIP_WITHOUT_PROCESS_NAMESPACES();
    QTemporaryDir work;
    const QString shared = work.filePath(QStringLiteral("shared"));
    QVERIFY(QDir().mkpath(shared));
    const QString path = shared + QStringLiteral("/transaction.lock");
    const QString held = work.filePath(QStringLiteral("held"));
    // Only a refreshed file of another namespace goes stale: elsewhere an hour shows that
    // nothing but the advisory lock or the process decides.
    const bool refreshed = !advisory && ownNamespace;
    CommitLock::setStaleRecordAgeMs(refreshed ? 2000 : 3600 * 1000);

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(childScenarioVariable), QStringLiteral("hold"));
    environment.insert(QStringLiteral("CORVANE_TEST_LOCK"), path);
    environment.insert(QStringLiteral("CORVANE_TEST_HELD"), held);
    environment.insert(QStringLiteral("CORVANE_TEST_REFRESH_MS"), QStringLiteral("20"));
    if (!advisory)
        environment.insert(QStringLiteral("CORVANE_TEST_NO_FLOCK_BELOW"), shared);
    const QString preload = preloadFor(!advisory);
    QProcess holder;
    if (ownNamespace) {
        // Only the holder itself is given the preloaded libraries, not `unshare`.
        holder.setProgram(QStringLiteral("unshare"));
        holder.setArguments(
            ownProcessNamespace(QStringLiteral("env")) +
            QStringList{QStringLiteral("LD_PRELOAD=") + preload, Test::ownExecutable()});
    } else {
        environment.insert(QStringLiteral("LD_PRELOAD"), preload);
        holder.setProgram(Test::ownExecutable());
    }
    holder.setProcessEnvironment(environment);
    holder.start();
    QVERIFY(holder.waitForStarted(30000));
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(held) || holder.state() == QProcess::NotRunning,
                             60000);
    QVERIFY2(QFileInfo::exists(held), holder.readAllStandardError().constData());
    const qint64 pid = ownNamespace ? childProcessOf(holder.processId()) : holder.processId();
    QVERIFY(pid > 0);

    CommitLock::Record record;
    QVERIFY(CommitLock::readRecord(path, &record));
    QCOMPARE(record.pid, readBytes(held).toLongLong());
    QCOMPARE(record.pid == 1, ownNamespace);
    QCOMPARE(record.thisNamespace, !ownNamespace);
    QVERIFY(record.thisKernel);
    QCOMPARE(record.refreshed, !advisory);
    if (refreshed) {
        // The holder has outlived the file's staleness: it refreshes it.
        const qint64 taken = modifiedMs(path);
        QTRY_VERIFY_WITH_TIMEOUT(modifiedMs(path) - taken > CommitLock::staleRecordAgeMs(), 60000);
    }
    const QString named =
        ownNamespace ? QStringLiteral("a conversion in another process namespace of this computer")
                     : QStringLiteral("process %1").arg(pid);
    QCOMPARE(CommitLock::holderOf(path), CommitLock::Holder::Alive);
    QCOMPARE(CommitLock::describeHolder(path), named);
    {
        CommitLock second(path);
        QVERIFY(!second.tryLock());
        QCOMPARE(second.error(), CommitLock::Error::Held);
    }
    if (!advisory) {
        // A reader that has no advisory locks either judges it so.
        QString said;
        QCOMPARE(judgeWithoutAdvisoryLocks(path, shared, &said), CommitLock::Holder::Alive);
        QCOMPARE(said, named);
    }

    if (!killed) {
        // It stops refreshing and removes its file.
        holder.closeWriteChannel();
        QVERIFY(holder.waitForFinished(60000));
        QCOMPARE(holder.exitCode(), 0);
        QVERIFY(!QFileInfo::exists(path));
        return;
    }
    QCOMPARE(::kill(pid_t(pid), SIGKILL), 0);
    QVERIFY(holder.waitForFinished(60000));
    QVERIFY(QFileInfo::exists(path));
    QTRY_COMPARE_WITH_TIMEOUT(CommitLock::holderOf(path), CommitLock::Holder::Nobody, 60000);
    if (!advisory) {
        QString said;
        QCOMPARE(judgeWithoutAdvisoryLocks(path, shared, &said), CommitLock::Holder::Nobody);
    }
    CommitLock taker(path);
    QVERIFY(taker.tryLock());
    QVERIFY(CommitLock::readRecord(path, &record));
    QCOMPARE(record.pid, QCoreApplication::applicationPid());
}

// The refresher sets the time of every file it holds, and goes on with the others when one
// is let go.
void TestCommitLock::refresherKeepsEachHeldFileFresh()
{
    CommitLock::setRefreshIntervalMs(10);
    QTemporaryDir folder;
    const QString first = folder.filePath(QStringLiteral("first.lock"));
    const QString second = folder.filePath(QStringLiteral("second.lock"));
    const qint64 hourAgo = QDateTime::currentMSecsSinceEpoch() - 3600 * 1000;
    int fds[2] = {-1, -1};
    int index = 0;
    for (const QString &path : {first, second}) {
        QVERIFY(writeBytes(path, "1\n"));
        QVERIFY(setAge(path, -3600));
        fds[index] = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
        QVERIFY(fds[index] >= 0);
        ++index;
    }
    CommitLockRefresher &refresher = CommitLockRefresher::instance();
    refresher.add(fds[0]);
    refresher.add(fds[1]);
    QTRY_VERIFY_WITH_TIMEOUT(modifiedMs(first) > hourAgo + 1800 * 1000 &&
                                 modifiedMs(second) > hourAgo + 1800 * 1000,
                             30000);
    refresher.remove(fds[0]);
    QVERIFY(setAge(second, -3600));
    QTRY_VERIFY_WITH_TIMEOUT(modifiedMs(second) > hourAgo + 1800 * 1000, 30000);
    refresher.remove(fds[1]);
    ::close(fds[0]);
    ::close(fds[1]);
}

void TestCommitLock::lockTakenOverIsNoLongerOwn_data()
{
    QTest::addColumn<QString>("taken"); // what another run did to the lock file
    QTest::addColumn<bool>("own");
    QTest::newRow("nothing") << "nothing" << true;
    QTest::newRow("removed") << "removed" << false;
    QTest::newRow("removed and made again") << "made again" << false;
    QTest::newRow("written over with its own record") << "written over" << false;
}

// A holder stopped for longer than its record lasts may find its lock taken over by a run that
// took it for dead: its file removed, or made again by the other run. It is its own only while
// the file at its path is the one it made and says what it wrote.
void TestCommitLock::lockTakenOverIsNoLongerOwn()
{
    QFETCH(QString, taken);
    QFETCH(bool, own);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("transaction.lock"));
    CommitLock lock(path);
    QVERIFY(lock.tryLock());
    QVERIFY(lock.isStillOwn());
    const QByteArray other = QByteArray::number(m_deadPid) + "\nother\nhost\n";
    if (taken == QLatin1String("removed") || taken == QLatin1String("made again"))
        QVERIFY(QFile::remove(path));
    if (taken == QLatin1String("made again"))
        QVERIFY(writeBytes(path, other));
    if (taken == QLatin1String("written over")) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(file.write(other), qint64(other.size()));
    }
    QCOMPARE(lock.isStillOwn(), own);
    // Let go, it removes nothing of another's.
    lock.unlock();
    QCOMPARE(QFileInfo::exists(path), taken == QLatin1String("made again"));
}

// A wait for a live holder (here a lock of this process, as a stage waits for another stage's
// run) is said once it has lasted a second, and gives up at the stop, saying so, long before
// its time is up; the holder keeps its lock.
void TestCommitLock::waitForALiveHolderEndsAtTheStop()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("table.lock"));
    CommitLock holder(path);
    QVERIFY(holder.tryLock());

    const RunStop program = RunStop::make();
    const RunStop run = program.child();
    QMutex mutex;
    QStringList said;
    QSemaphore waiting;
    program.setReporter([&](const QString &line) {
        QMutexLocker locker(&mutex);
        said << line;
        if (line.startsWith(QLatin1String("waiting")))
            waiting.release();
    });
    CommitLock::Wait wait{run, {}, {}};
    wait.waiting = [](const QString &by) { return QStringLiteral("waiting for ") + by; };
    wait.leftAsItWas = [](const QString &by) { return QStringLiteral("left to ") + by; };

    CommitLock waiter(path);
    QElapsedTimer clock;
    std::atomic<bool> locked{true};
    std::thread thread([&] {
        clock.start();
        locked = waiter.tryLock(120000, wait);
    });
    // The wait is said after a second; the program's stop (as a signal's handler sets it) ends it.
    const bool saidWaiting = waiting.tryAcquire(1, 60000);
    program.requestStop();
    thread.join();
    QVERIFY(saidWaiting);
    QVERIFY(!locked);
    QCOMPARE(waiter.error(), CommitLock::Error::Stopped);
    QVERIFY2(clock.elapsed() < 60000, qPrintable(QString::number(clock.elapsed())));
    const QString by = QStringLiteral("process %1").arg(QCoreApplication::applicationPid());
    QCOMPARE(said,
             (QStringList{QStringLiteral("waiting for ") + by, QStringLiteral("left to ") + by}));
    QVERIFY(holder.isStillOwn());

    // With a stop no one stops the wait ends as before: held.
    CommitLock other(path);
    QVERIFY(!other.tryLock(50, CommitLock::Wait{RunStop::make(), {}, {}}));
    QCOMPARE(other.error(), CommitLock::Error::Held);
}

void TestCommitLock::zombieHolderHasEnded_data()
{
    QTest::addColumn<QByteArray>("keptBy");
    QTest::newRow("refreshed") << QByteArray("refresh");
    // Its advisory lock went with it; a reader that gets no answer from flock asks its process.
    QTest::newRow("flock, judged without advisory locks") << QByteArray("flock");
}

// A holder killed and not yet reaped by its parent (a zombie) holds nothing any more: its lock
// file is taken over, though its process id still answers kill(pid, 0).
void TestCommitLock::zombieHolderHasEnded()
{
    QFETCH(QByteArray, keptBy);
    const pid_t zombie = ::fork();
    QVERIFY(zombie >= 0);
    if (zombie == 0)
        ::_exit(0);
    // Until its parent reaps it: the state its /proc entry shows once it has ended.
    const QString stat = QStringLiteral("/proc/%1/stat").arg(zombie);
    QTRY_VERIFY(readBytes(stat).contains(") Z "));
    QCOMPARE(::kill(zombie, 0), 0);

    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("transaction.lock"));
    const QByteArray record = QByteArray::number(zombie) + "\ncorvane\n" +
                              QSysInfo::machineHostName().toUtf8() + "\nm\n" + thisBootId() + '\n' +
                              thisPidNamespace() + '\n' + keptBy + '\n';
    QVERIFY(writeBytes(path, record));
    if (keptBy == "refresh") {
        QCOMPARE(CommitLock::holderOf(path), CommitLock::Holder::Nobody);
        CommitLock lock(path);
        QVERIFY(lock.tryLock());
        lock.unlock();
    } else {
        QString said;
        QCOMPARE(judgeWithoutAdvisoryLocks(path, folder.path(), &said), CommitLock::Holder::Nobody);
    }
    QCOMPARE(::waitpid(zombie, nullptr, 0), zombie);
}

void TestCommitLock::whatIsNoLockFileIsRefused_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("named"); // how the refusal names it
    QTest::newRow("folder") << QStringLiteral("folder") << QStringLiteral("a folder");
    QTest::newRow("link to a dead holder's record")
        << QStringLiteral("link") << QStringLiteral("a symbolic link");
    QTest::newRow("dangling link")
        << QStringLiteral("dangling") << QStringLiteral("a symbolic link");
    QTest::newRow("FIFO") << QStringLiteral("fifo") << QStringLiteral("a FIFO (named pipe)");
    QTest::newRow("socket") << QStringLiteral("socket") << QStringLiteral("a socket");
}

// Whatever stands at a lock file's name and is no regular file is refused at once with words
// that name it and say what to do: never waited on as if a holder had it, never opened (a FIFO
// would keep its reader waiting), and left where it is.
void TestCommitLock::whatIsNoLockFileIsRefused()
{
    QFETCH(QString, kind);
    QFETCH(QString, named);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("transaction.lock"));
    const QByteArray name = QFile::encodeName(path);
    if (kind == QLatin1String("folder")) {
        QVERIFY(QDir().mkdir(path));
    } else if (kind == QLatin1String("link")) {
        const QString record = folder.filePath(QStringLiteral("record"));
        QVERIFY(writeBytes(record, QByteArray::number(m_deadPid) + "\ncorvane\n"));
        QVERIFY(QFile::link(record, path));
    } else if (kind == QLatin1String("dangling")) {
        QVERIFY(QFile::link(folder.filePath(QStringLiteral("nothing")), path));
    } else if (kind == QLatin1String("fifo")) {
        QCOMPARE(::mkfifo(name.constData(), 0600), 0);
    } else {
        QVERIFY(bindSocketAt(path));
    }

    CommitLock lock(path);
    // However long it could wait, the refusal comes at the first look.
    QVERIFY(!lock.tryLock(600000, CommitLock::Wait{RunStop::make(), {}, {}}));
    QCOMPARE(lock.error(), CommitLock::Error::NotRegularFile);
    QCOMPARE(lock.errorString(),
             QStringLiteral("%1 is %2, not a lock file: move it away and try again")
                 .arg(QDir::toNativeSeparators(path), named));
    QVERIFY(QFileInfo(path).isSymLink() || QFileInfo::exists(path));
}

CORVANE_TEST_GUILESS_MAIN(TestCommitLock)

#include "tst_CommitLock.moc"
