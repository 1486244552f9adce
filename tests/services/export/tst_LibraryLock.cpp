#include "services/export/LibraryLock.h"

#include "services/export/commit/CommitLock.h"

#include "support/CacheTestSupport.h"
#include "support/ChildProcess.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace Corvane;
using namespace Corvane::Test;

namespace {

const QString kLibrary = QStringLiteral("M");
// A process namespace of this computer that is not this process's (a container, a sandbox).
const QByteArray kOtherNamespace = QByteArrayLiteral("4026532999");

// Gives the file at `path` the modification time `secondsFromNow` away from now.
bool setAge(const QString &path, qint64 secondsFromNow)
{
    QFile file(path);
    return file.open(QIODevice::ReadWrite) &&
           file.setFileTime(QDateTime::currentDateTime().addSecs(secondsFromNow),
                            QFileDevice::FileModificationTime);
}

// The child: takes the lock of library M in CORVANE_TEST_OUTPUT; 0 when it got it, 1 with the
// refusal on standard output otherwise.
int runScenario(const QString &scenario)
{
    if (scenario != QLatin1String("acquire"))
        return 99;
    LibraryLock lock;
    QString error;
    if (lock.acquire(qEnvironmentVariable("CORVANE_TEST_OUTPUT"), kLibrary, &error))
        return lock.isHeld() ? 0 : 2;
    std::fputs(error.toUtf8().constData(), stdout);
    return 1;
}

bool setMode(const QString &path, mode_t mode)
{
    return ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

} // namespace

CORVANE_TEST_CHILD_SCENARIOS(runScenario)

// The lock of an output library: a lock that no run can hold any more is taken over, whatever
// is in its file; one that a run may still hold is honoured, and the refusal names what the
// user needs to act on it.
class TestLibraryLock : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void lockNoRunHoldsIsTakenOver_data();
    void lockNoRunHoldsIsTakenOver();
    void lockARunMayHoldIsHonoured_data();
    void lockARunMayHoldIsHonoured();
    void lockOfALiveProcessThatHoldsItNoMoreIsTakenOver();
    void readOnlyLockOfAnEndedRunIsTakenOver();
    void endedRunsLockThatCannotBeRemovedIsNamed();
    void endedRunsLockInAFolderThatCannotBeWrittenIsNamed();

private:
    void acquireAsAnotherAccount(const QString &output, QString *error);

    qint64 m_deadPid = 0;
};

void TestLibraryLock::initTestCase()
{
    m_deadPid = endedProcessId();
    QVERIFY(m_deadPid > 0);
}

void TestLibraryLock::lockNoRunHoldsIsTakenOver_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<qint64>("age");     // seconds since the file was written
    QTest::addColumn<int>("takeOverMs"); // the injected age from which it names no run, -1: default

    // A crash before the content reached the disk, and a file of other text.
    QTest::newRow("empty, a minute old") << QByteArray() << qint64(60) << -1;
    QTest::newRow("other text, a minute old")
        << QByteArrayLiteral("not a lock\n") << qint64(60) << -1;
    QTest::newRow("empty, written in the future") << QByteArray() << qint64(-3600) << -1;
    QTest::newRow("empty, just written, injected age 0") << QByteArray() << qint64(0) << 0;
    // A process of this host that has ended: its process is known to be gone.
    QTest::newRow("dead process of this host") << QByteArrayLiteral("dead") << qint64(0) << -1;
    // Runs without advisory locks in another process namespace or on another host, whose files
    // were refreshed no more: they have ended.
    QTest::newRow("another namespace, refreshed a minute ago")
        << QByteArrayLiteral("other namespace") << qint64(60) << -1;
    QTest::newRow("another host, refreshed a minute ago")
        << QByteArrayLiteral("other host") << qint64(60) << -1;
}

void TestLibraryLock::lockNoRunHoldsIsTakenOver()
{
    QFETCH(QByteArray, content);
    QFETCH(qint64, age);
    QFETCH(int, takeOverMs);
    if (content == "dead")
        content = lockFileText(m_deadPid, QSysInfo::machineHostName());
    else if (content == "other namespace")
        content = lockRecordText(1, QSysInfo::machineHostName(), thisBootId(), kOtherNamespace,
                                 "refresh");
    else if (content == "other host")
        content =
            lockRecordText(1, QStringLiteral("gone-host"), "boot", kOtherNamespace, "refresh");
    QTemporaryDir output;
    const QString path = LibraryLock::lockPath(output.path(), kLibrary);
    QVERIFY(Test::writeBytes(path, content));
    QVERIFY(setAge(path, -age));

    LibraryLock lock;
    if (takeOverMs >= 0)
        lock.setUnreadableLockAge(std::chrono::milliseconds(takeOverMs));
    QString error;
    QVERIFY2(lock.acquire(output.path(), kLibrary, &error), qPrintable(error));
    QVERIFY(lock.isHeld());
    CommitLock::Record record;
    QVERIFY(CommitLock::readRecord(path, &record));
    QCOMPARE(record.pid, QCoreApplication::applicationPid());
    lock.release();
    QVERIFY(!QFile::exists(path));
    // Nothing else is left beside the library.
    QCOMPARE(QDir(output.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList());
}

void TestLibraryLock::lockARunMayHoldIsHonoured_data()
{
    QTest::addColumn<QString>("owner"); // "new", "other host", "live", "other namespace"
    QTest::addColumn<QStringList>("said");
    QTest::addColumn<QStringList>("unsaid");

    // A run makes its file, then writes its content: a file just made may be a live run's.
    QTest::newRow("empty, just written")
        << "new" << QStringList{"is being written by another conversion (lock file %1)"}
        << QStringList();
    // Whether a process of another host runs cannot be told from here.
    QTest::newRow("another host")
        << "other host"
        << QStringList{"is locked by process %2 on host \"gone-host\" (lock file %1)",
                       "if no conversion is running on gone-host, delete the lock file"}
        << QStringList();
    QTest::newRow("live run of this host")
        << "live" << QStringList{"is being written by another conversion (process %3)"}
        << QStringList();
    // A run in a container or sandbox, without advisory locks, that refreshes its lock: its
    // process id is no process here, or another one.
    QTest::newRow("live run of another namespace")
        << "other namespace"
        << QStringList{"is being written by another conversion (a conversion in another "
                       "process namespace of this computer)"}
        << QStringList{"(process", "process %2"};
}

void TestLibraryLock::lockARunMayHoldIsHonoured()
{
    QFETCH(QString, owner);
    QFETCH(QStringList, said);
    QFETCH(QStringList, unsaid);
    QTemporaryDir output;
    const QString path = LibraryLock::lockPath(output.path(), kLibrary);
    LibraryLock live;
    QString error;
    if (owner == QLatin1String("live"))
        QVERIFY(live.acquire(output.path(), kLibrary, &error));
    else if (owner == QLatin1String("other namespace"))
        QVERIFY(Test::writeBytes(path, lockRecordText(m_deadPid, QSysInfo::machineHostName(),
                                                      thisBootId(), kOtherNamespace, "refresh")));
    else
        QVERIFY(Test::writeBytes(path, owner == QLatin1String("new")
                                           ? QByteArray()
                                           : lockFileText(m_deadPid, QStringLiteral("gone-host"))));
    const QByteArray before = Test::readBytes(path);

    LibraryLock second;
    // However long the test takes to get here, the empty file counts as just made.
    second.setUnreadableLockAge(std::chrono::hours(1));
    QVERIFY(!second.acquire(output.path(), kLibrary, &error));
    QVERIFY(!second.isHeld());
    QVERIFY2(
        error.startsWith(
            QStringLiteral("Library \"M\" in %1 ").arg(QDir::toNativeSeparators(output.path()))),
        qPrintable(error));
    QVERIFY2(error.contains(QStringLiteral("nothing was changed")), qPrintable(error));
    for (const QString &text : std::as_const(said)) {
        const QString expected =
            QString(text)
                .replace(QStringLiteral("%1"), QDir::toNativeSeparators(path))
                .replace(QStringLiteral("%2"), QString::number(m_deadPid))
                .replace(QStringLiteral("%3"), QString::number(QCoreApplication::applicationPid()));
        QVERIFY2(error.contains(expected),
                 qPrintable(error + QStringLiteral("\nlacks: ") + expected));
    }
    for (const QString &text : std::as_const(unsaid)) {
        const QString unexpected =
            QString(text).replace(QStringLiteral("%2"), QString::number(m_deadPid));
        QVERIFY2(!error.contains(unexpected),
                 qPrintable(error + QStringLiteral("\nsays: ") + unexpected));
    }
    QCOMPARE(Test::readBytes(path), before);
}

// A lock file naming a process of this host that runs, under the program's own name, but holds
// no lock on the file (its id was reused since the run ended): nobody holds it, so it is taken
// over.
void TestLibraryLock::lockOfALiveProcessThatHoldsItNoMoreIsTakenOver()
{
    QTemporaryDir output;
    const QString path = LibraryLock::lockPath(output.path(), kLibrary);
    QVERIFY(Test::writeBytes(path, QByteArray::number(QCoreApplication::applicationPid()) + '\n' +
                                       QCoreApplication::applicationName().toUtf8() + '\n' +
                                       QSysInfo::machineHostName().toUtf8() + '\n'));
    LibraryLock lock;
    QString error;
    QVERIFY2(lock.acquire(output.path(), kLibrary, &error), qPrintable(error));
    QVERIFY(lock.isHeld());
}

// The run of an account whose lock is left read-only: it cannot be opened for writing, but the
// folder is the account's, so the file goes and the lock is taken.
void TestLibraryLock::readOnlyLockOfAnEndedRunIsTakenOver()
{
    QTemporaryDir work;
    const QString output = work.filePath(QStringLiteral("out"));
    QVERIFY(QDir().mkpath(output));
    const QString path = LibraryLock::lockPath(output, kLibrary);
    QVERIFY(Test::writeBytes(path, lockFileText(m_deadPid, QSysInfo::machineHostName())));
    QVERIFY(setMode(work.path(), 0755));
    QVERIFY(giveToUnprivilegedUser(output));
    QVERIFY(giveToUnprivilegedUser(path));
    QVERIFY(setMode(path, 0444));

    ChildOptions options;
    options.unprivileged = true;
    options.environment.insert(QStringLiteral("CORVANE_TEST_OUTPUT"), output);
    const ChildRun run = runChildScenario(QStringLiteral("acquire"), options);
    QVERIFY(run.finished);
    QVERIFY2(run.exitCode == 0, run.standardOutput + run.standardError);
    // Released by the child as it ended.
    QVERIFY(!QFileInfo::exists(path));
}

// Takes the lock of `output` in a child process of an unprivileged account, which is refused;
// `error` is what it said.
void TestLibraryLock::acquireAsAnotherAccount(const QString &output, QString *error)
{
    ChildOptions options;
    options.unprivileged = true;
    options.environment.insert(QStringLiteral("CORVANE_TEST_OUTPUT"), output);
    const ChildRun run = runChildScenario(QStringLiteral("acquire"), options);
    QVERIFY(run.finished);
    QCOMPARE(run.exitCode, 1);
    *error = QString::fromUtf8(run.standardOutput);
}

// A dead run's lock that belongs to another account, in a folder all accounts share (sticky
// bit): this account cannot remove it. The run stops, and says which file, why, and what to
// do, never that a conversion is writing the library.
void TestLibraryLock::endedRunsLockThatCannotBeRemovedIsNamed()
{
    if (!canRunAsAnotherAccount())
        QSKIP(
            "needs root: the lock file must belong to another account than the run that finds it");
    QTemporaryDir work;
    const QString output = work.filePath(QStringLiteral("shared"));
    QVERIFY(QDir().mkpath(output));
    QVERIFY(setMode(work.path(), 0755));
    QVERIFY(setMode(output, 01777));
    const QString path = LibraryLock::lockPath(output, kLibrary);
    const QByteArray content = lockFileText(m_deadPid, QSysInfo::machineHostName());
    QVERIFY(Test::writeBytes(path, content));
    QVERIFY(setMode(path, 0644));
    const QString owner = QFileInfo(path).owner();

    QString error;
    acquireAsAnotherAccount(output, &error);
    if (QTest::currentTestFailed())
        return;
    for (const QString &said :
         {QStringLiteral("is locked by %1, the lock file of a conversion that has ended (process "
                         "%2 holds it no longer), and it cannot be removed: ")
              .arg(QDir::toNativeSeparators(path))
              .arg(m_deadPid),
          QStringLiteral("Operation not permitted"), QStringLiteral("Nothing was changed"),
          QStringLiteral("Delete that file (it belongs to the account \"%1\"").arg(owner)})
        QVERIFY2(error.contains(said), qPrintable(error + QStringLiteral("\nlacks: ") + said));
    QVERIFY2(!error.contains(QStringLiteral("being written by another conversion")),
             qPrintable(error));
    QCOMPARE(Test::readBytes(path), content);
}

// The same in a folder this account cannot write at all: the system's reason is named.
void TestLibraryLock::endedRunsLockInAFolderThatCannotBeWrittenIsNamed()
{
    QTemporaryDir work;
    const QString output = work.filePath(QStringLiteral("theirs"));
    QVERIFY(QDir().mkpath(output));
    QVERIFY(setMode(work.path(), 0755));
    QVERIFY(setMode(output, 0755));
    const QString path = LibraryLock::lockPath(output, kLibrary);
    const QByteArray content = lockFileText(m_deadPid, QSysInfo::machineHostName());
    QVERIFY(Test::writeBytes(path, content));
    QVERIFY(setMode(path, 0644));
    if (::geteuid() != 0)
        QVERIFY(setMode(output, 0555));

    QString error;
    acquireAsAnotherAccount(output, &error);
    // Writable again, so that the test's folder can go.
    setMode(output, 0755);
    if (QTest::currentTestFailed())
        return;
    for (const QString &said :
         {QStringLiteral("is locked by %1, the lock file of a conversion that has ended")
              .arg(QDir::toNativeSeparators(path)),
          QStringLiteral("and it cannot be removed: Permission denied")})
        QVERIFY2(error.contains(said), qPrintable(error + QStringLiteral("\nlacks: ") + said));
    QCOMPARE(Test::readBytes(path), content);
}

CORVANE_TEST_GUILESS_MAIN(TestLibraryLock)

#include "tst_LibraryLock.moc"
