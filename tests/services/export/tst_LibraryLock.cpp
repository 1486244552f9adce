#include "services/export/LibraryLock.h"

#include "support/CacheTestSupport.h"
#include "support/ChildProcess.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QtTest>

using namespace Corvane;
using namespace Corvane::Test;

namespace {

const QString kLibrary = QStringLiteral("M");

// Gives the file at `path` the modification time `secondsFromNow` away from now.
bool setAge(const QString &path, qint64 secondsFromNow)
{
    QFile file(path);
    return file.open(QIODevice::ReadWrite) &&
           file.setFileTime(QDateTime::currentDateTime().addSecs(secondsFromNow),
                            QFileDevice::FileModificationTime);
}

} // namespace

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

private:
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
}

void TestLibraryLock::lockNoRunHoldsIsTakenOver()
{
    QFETCH(QByteArray, content);
    QFETCH(qint64, age);
    QFETCH(int, takeOverMs);
    if (content == "dead")
        content = lockFileText(m_deadPid, QSysInfo::machineHostName());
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
    qint64 pid = 0;
    QString host;
    QString application;
    QVERIFY(QLockFile(path).getLockInfo(&pid, &host, &application));
    QCOMPARE(pid, QCoreApplication::applicationPid());
    lock.release();
    QVERIFY(!QFile::exists(path));
    // Nothing else is left beside the library.
    QCOMPARE(QDir(output.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList());
}

void TestLibraryLock::lockARunMayHoldIsHonoured_data()
{
    QTest::addColumn<QString>("owner"); // "new", "other host", "live"
    QTest::addColumn<QStringList>("said");

    // A run makes its file, then writes its content: a file just made may be a live run's.
    QTest::newRow("empty, just written")
        << "new" << QStringList{"is being written by another conversion (lock file %1)"};
    // Whether a process of another host runs cannot be told from here.
    QTest::newRow("another host")
        << "other host"
        << QStringList{"is locked by process %2 on host \"gone-host\" (lock file %1)",
                       "if no conversion is running on gone-host, delete the lock file"};
    QTest::newRow("live run of this host")
        << "live" << QStringList{"is being written by another conversion (process %3)"};
}

void TestLibraryLock::lockARunMayHoldIsHonoured()
{
    QFETCH(QString, owner);
    QFETCH(QStringList, said);
    QTemporaryDir output;
    const QString path = LibraryLock::lockPath(output.path(), kLibrary);
    LibraryLock live;
    QString error;
    if (owner == QLatin1String("live"))
        QVERIFY(live.acquire(output.path(), kLibrary, &error));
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
    QCOMPARE(Test::readBytes(path), before);
}

CORVANE_TEST_GUILESS_MAIN(TestLibraryLock)

#include "tst_LibraryLock.moc"
