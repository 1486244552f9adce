#include "services/cache/CacheProcessLock.h"
#include "services/cache/CacheSafety.h"
#include "services/cache/ComponentCacheService.h"
#include "support/CacheLockHolder.h"
#include "support/CacheTestSupport.h"
#include "support/ChildProcess.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QProcess>
#include <QStringList>
#include <QSysInfo>
#include <QTest>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Corvane;
using namespace Corvane::Test;

namespace {

constexpr char kStoreScenario[] = "store-cache-part";

// Another program's store of the part C2040 into the cache CORVANE_TEST_CACHE_ROOT: says each
// event of the lock ("waiting", "taken") and each line it is told, a line each, and last
// "stored" or "not stored".
int storeScenario()
{
    ComponentCacheService cache;
    if (!cache.setCacheDirectory(qEnvironmentVariable("CORVANE_TEST_CACHE_ROOT"), false, nullptr))
        return 2;
    const RunStop stop = RunStop::make();
    stop.setReporter([](const QString &line) {
        std::printf("said: %s\n", line.toUtf8().constData());
        std::fflush(stdout);
    });
    cache.setStop(stop);
    CacheProcessLock::setHook([](const char *event, const QString &) {
        std::printf("%s\n", event);
        std::fflush(stdout);
    });
    const bool stored = cache.saveMetadata(QStringLiteral("C2040"), ownedMetadata("C2040"));
    std::printf("%s\n", stored ? "stored" : "not stored");
    return 0;
}

int runScenario(const QString &scenario)
{
    if (scenario == QLatin1String(CacheLockHolder::kScenario))
        return CacheLockHolder::holdScenario();
    if (scenario == QLatin1String(kStoreScenario))
        return storeScenario();
    return 3;
}

// What a program needs to find the cache's file system without flock (`locks` "no flock"), or
// without any of the system's locks ("none"): the preload that takes them away below `root`,
// after the sanitizer's runtime of this pass, if any.
QProcessEnvironment withoutLocks(const QString &locks, const QString &root)
{
    QProcessEnvironment environment;
    QStringList preload;
    const QString own = qEnvironmentVariable("CORVANE_TEST_OWN_PRELOAD");
    if (!own.isEmpty())
        preload << own;
    preload << preloadable(QStringLiteral(CORVANE_NO_ADVISORY_LOCKS));
    environment.insert(QStringLiteral("LD_PRELOAD"), preload.join(QLatin1Char(':')));
    environment.insert(QStringLiteral("CORVANE_TEST_NO_FLOCK_BELOW"), root);
    if (locks == QLatin1String("none"))
        environment.insert(QStringLiteral("CORVANE_TEST_NO_RECORD_LOCKS_BELOW"), root);
    return environment;
}

// The store of another program (storeScenario) on `root`, started.
void startStore(QProcess &process, const QString &root, const QProcessEnvironment &added)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    keepSanitizerPreload(environment);
    environment.insert(added);
    environment.insert(QString::fromLatin1(childScenarioVariable),
                       QString::fromLatin1(kStoreScenario));
    environment.insert(QStringLiteral("CORVANE_TEST_CACHE_ROOT"), root);
    process.setProcessEnvironment(environment);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(ownExecutable(), {});
}

// Reads the lines of `process` until one is `line` or the process has ended; all it said.
QByteArray readUntil(QProcess &process, const QByteArray &line)
{
    QByteArray said;
    while (!said.split('\n').contains(line) && process.state() == QProcess::Running) {
        process.waitForReadyRead(1000);
        said += process.readAllStandardOutput();
    }
    return said + process.readAllStandardOutput();
}

// Records the lock's events of this process and lets a test wait for one.
// The events are met with the standard library's mutex and condition, whose hand-overs the
// thread sanitizer sees (a QWaitCondition lets go of its mutex inside Qt, out of its sight).
class LockEvents
{
public:
    LockEvents()
    {
        CacheProcessLock::setHook([this](const char *event, const QString &) {
            const std::lock_guard<std::mutex> locker(m_mutex);
            m_events << QString::fromLatin1(event);
            m_changed.notify_all();
        });
    }
    ~LockEvents() { CacheProcessLock::setHook({}); }

    // Until `event` was met `times` times in all.
    void waitFor(const QString &event, int times = 1)
    {
        std::unique_lock<std::mutex> locker(m_mutex);
        m_changed.wait(locker, [&] { return m_events.count(event) >= times; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    QStringList m_events;
};

} // namespace

// The lock that keeps the changes of separate programs sharing one cache apart.
class TestCacheProcessLock : public QObject
{
    Q_OBJECT

private slots:
    void anotherProgramsChangeKeepsWritesOut();
    void stoppedWaitMakesNoChange();
    void stopWaitsEndsOnlyTheWaitsUnderWay();
    void stopWaitsEndsTheChangesQueuedBehindIt();
    void killedHolderLeavesNoLock();
    void holderReadingTheMarkerKeepsOthersWaiting_data();
    void holderReadingTheMarkerKeepsOthersWaiting();
    void lockFileOfNoLiveHolderIsTakenOver_data();
    void lockFileOfNoLiveHolderIsTakenOver();
    void whatStandsAtTheLockFileIsRefused_data();
    void whatStandsAtTheLockFileIsRefused();
};

// A write of this program waits while another program's trim holds the cache, and is made
// once it lets go: nothing of it is on disk meanwhile.
void TestCacheProcessLock::anotherProgramsChangeKeepsWritesOut()
{
    const QString root = makeSandbox("process-lock-wait") + "/cache";
    std::unique_ptr<ComponentCacheService> cache = makeCacheService(root);
    CacheLockHolder holder(root);
    QVERIFY(holder.waitUntilHeld());

    LockEvents events;
    std::thread writer([&cache] { cache->saveCadData("C2040", cadResultBytesOf("C2040"), 0); });
    // The writer found the lock held: the holder now looks at the disk and lets go.
    events.waitFor("waiting");
    const QByteArray said = holder.letGo();
    writer.join();
    QCOMPARE(said, QByteArray("clean\n"));
    events.waitFor("taken");
    QCOMPARE(cache->loadCadData("C2040"), cadResultBytesOf("C2040"));
    QVERIFY(CacheSafety::isOwnedComponentDir(cache->cacheDirectory(),
                                             cache->componentCacheDir("C2040")));
}

// A wait for another program's hold ends at the run's stop: the change is not made, and the
// run is told so in the words of its message.
void TestCacheProcessLock::stoppedWaitMakesNoChange()
{
    const QString root = makeSandbox("process-lock-stop") + "/cache";
    std::unique_ptr<ComponentCacheService> cache = makeCacheService(root);
    CacheLockHolder holder(root);
    QVERIFY(holder.waitUntilHeld());

    RunStop stop = RunStop::make();
    QStringList lines;
    QMutex linesMutex;
    stop.setReporter([&](const QString &line) {
        QMutexLocker locker(&linesMutex);
        lines << line;
    });
    stop.requestStop();
    cache->setStop(stop);
    cache->saveCadData("C2040", cadResultBytesOf("C2040"), 0);
    QVERIFY(!cache->saveMetadata("C2040", ownedMetadata("C2040")));
    QVERIFY(!QFileInfo::exists(cache->componentCacheDir("C2040")));
    {
        QMutexLocker locker(&linesMutex);
        QVERIFY(!lines.isEmpty());
        QCOMPARE(lines.first(), QStringLiteral("Stopped waiting for another program's change of "
                                               "the component cache %1: this change was not made")
                                    .arg(QDir::toNativeSeparators(cache->cacheDirectory())));
    }

    QCOMPARE(holder.letGo(), QByteArray("clean\n"));
    // A run that is not stopped writes again.
    cache->setStop(RunStop::make());
    cache->saveCadData("C2040", cadResultBytesOf("C2040"), 0);
    QCOMPARE(cache->loadCadData("C2040"), cadResultBytesOf("C2040"));
}

// The window's Stop ends the waits under way for another program's hold (the program itself
// goes on): the waiting change is not made and says so; a change that begins afterwards waits
// again, and is made once the other program lets go.
void TestCacheProcessLock::stopWaitsEndsOnlyTheWaitsUnderWay()
{
    const QString root = makeSandbox("process-lock-stop-waits") + "/cache";
    std::unique_ptr<ComponentCacheService> cache = makeCacheService(root);
    CacheLockHolder holder(root);
    QVERIFY(holder.waitUntilHeld());

    const RunStop program = RunStop::make();
    QStringList lines;
    std::mutex linesMutex;
    program.setReporter([&](const QString &line) {
        const std::lock_guard<std::mutex> locker(linesMutex);
        lines << line;
    });
    cache->setStop(program);
    LockEvents events;
    bool firstSaved = true;
    std::thread first([&] { firstSaved = cache->saveMetadata("C2040", ownedMetadata("C2040")); });
    events.waitFor("waiting");
    cache->stopWaits();
    first.join();
    QVERIFY(!firstSaved);
    QVERIFY(!program.isStopRequested());
    {
        const std::lock_guard<std::mutex> locker(linesMutex);
        QVERIFY2(lines.contains(QStringLiteral("Stopped waiting for another program's change of "
                                               "the component cache %1: this change was not made")
                                    .arg(QDir::toNativeSeparators(cache->cacheDirectory()))),
                 qPrintable(lines.join('\n')));
    }

    bool secondSaved = false;
    std::thread second([&] { secondSaved = cache->saveMetadata("C2040", ownedMetadata("C2040")); });
    events.waitFor("waiting", 2);
    const QByteArray said = holder.letGo();
    second.join();
    QCOMPARE(said, QByteArray("clean\n"));
    QVERIFY(secondSaved);
    QVERIFY(CacheSafety::isOwnedComponentDir(cache->cacheDirectory(),
                                             cache->componentCacheDir("C2040")));
}

// Three changes of this program while another program holds the cache: the first (a store)
// waits for that program, the other two (a store, a change of the cache's folder) are queued
// behind it and say so. The window's Stop ends all three (none is made, each says so), and the
// program's stop is not stopped.
void TestCacheProcessLock::stopWaitsEndsTheChangesQueuedBehindIt()
{
    const QString root = makeSandbox("process-lock-stop-queued") + "/cache";
    std::unique_ptr<ComponentCacheService> cache = makeCacheService(root);
    CacheLockHolder holder(root);
    QVERIFY(holder.waitUntilHeld());

    const QString shownRoot = QDir::toNativeSeparators(cache->cacheDirectory());
    const QString queued =
        QStringLiteral("Waiting for another change of the component cache %1 in this program to "
                       "finish")
            .arg(shownRoot);
    const QString queuedLeft = QStringLiteral("Stopped waiting for another change of the "
                                              "component cache %1 in this program: this change "
                                              "was not made")
                                   .arg(shownRoot);
    const QString waitingLeft = QStringLiteral("Stopped waiting for another program's change of "
                                               "the component cache %1: this change was not made")
                                    .arg(shownRoot);
    const RunStop program = RunStop::make();
    QStringList lines;
    std::mutex linesMutex;
    std::condition_variable said;
    program.setReporter([&](const QString &line) {
        const std::lock_guard<std::mutex> locker(linesMutex);
        lines << line;
        said.notify_all();
    });
    cache->setStop(program);
    LockEvents events;
    const QStringList parts{QStringLiteral("C2040"), QStringLiteral("C8734")};
    const QString otherRoot = makeSandbox("process-lock-stop-queued-other") + "/cache";
    std::atomic<int> made{0};
    std::vector<std::thread> changes;
    changes.emplace_back(
        [&] { made += cache->saveMetadata(parts.at(0), ownedMetadata(parts.at(0))); });
    events.waitFor("waiting");
    changes.emplace_back(
        [&] { made += cache->saveMetadata(parts.at(1), ownedMetadata(parts.at(1))); });
    changes.emplace_back([&] { made += cache->setCacheDirectory(otherRoot); });
    {
        std::unique_lock<std::mutex> locker(linesMutex);
        said.wait(locker, [&] { return lines.count(queued) == 2; });
    }
    cache->stopWaits();
    for (std::thread &change : changes)
        change.join();
    QCOMPARE(made.load(), 0);
    QCOMPARE(QDir::toNativeSeparators(cache->cacheDirectory()), shownRoot);
    QVERIFY(!program.isStopRequested());
    {
        const std::lock_guard<std::mutex> locker(linesMutex);
        QVERIFY2(lines.count(waitingLeft) == 1 && lines.count(queuedLeft) == 2,
                 qPrintable(lines.join('\n')));
    }
    QCOMPARE(holder.letGo(), QByteArray("clean\n"));
    for (const QString &part : parts)
        QVERIFY(!QFileInfo::exists(cache->componentCacheDir(part)));
}

// A program killed while it holds the cache leaves no lock behind.
void TestCacheProcessLock::killedHolderLeavesNoLock()
{
    const QString root = makeSandbox("process-lock-kill") + "/cache";
    std::unique_ptr<ComponentCacheService> cache = makeCacheService(root);
    CacheLockHolder holder(root);
    QVERIFY(holder.waitUntilHeld());
    QVERIFY(holder.kill());
    cache->saveCadData("C2040", cadResultBytesOf("C2040"), 0);
    QCOMPARE(cache->loadCadData("C2040"), cadResultBytesOf("C2040"));
}

void TestCacheProcessLock::holderReadingTheMarkerKeepsOthersWaiting_data()
{
    QTest::addColumn<QString>("locks");
    // flock fails, as on a network or FUSE mount: the open file description's lock holds it.
    QTest::newRow("without flock") << QStringLiteral("no flock");
    // No lock of the system's works there: the lock file holds it.
    QTest::newRow("without any lock") << QStringLiteral("none");
}

// Where flock fails, a program that holds the cache and has read the root's marker since it
// took the lock (every change reads it) still keeps another program's store waiting; the store
// is made once it lets go, and nothing of it is on disk before.
void TestCacheProcessLock::holderReadingTheMarkerKeepsOthersWaiting()
{
    QFETCH(QString, locks);
    const QString root = makeSandbox("process-lock-marker") + "/cache";
    // Marked by this program, which takes no lock hereafter.
    std::unique_ptr<ComponentCacheService> cache = makeCacheService(root);
    const QProcessEnvironment environment = withoutLocks(locks, root);
    CacheLockHolder holder(root, environment);
    QVERIFY(holder.waitUntilHeld());

    // The lock stands after the holder's read of the marker.
    const QString marker = QDir(root).filePath(CacheSafety::rootMarkerFileName());
    const QString lockFile = QDir(root).filePath(CacheProcessLock::fileName());
    if (locks == QLatin1String("no flock")) {
        QCOMPARE(fileDescriptionLocksOn(marker).size(), 1);
        QVERIFY(!QFileInfo::exists(lockFile));
    } else {
        QVERIFY(fileDescriptionLocksOn(marker).isEmpty());
        QVERIFY(readBytes(lockFile).startsWith(QByteArray::number(holder.processId()) + '\n'));
    }

    QProcess store;
    startStore(store, root, environment);
    QVERIFY(store.waitForStarted(30000));
    const QByteArray waited = readUntil(store, "waiting");
    QVERIFY2(waited.split('\n').contains("waiting"), waited.constData());
    QVERIFY(!waited.contains("stored"));
    QCOMPARE(holder.letGo(), QByteArray("clean\n"));
    QVERIFY(store.waitForFinished(60000));
    const QByteArray said = waited + store.readAllStandardOutput();
    QVERIFY2(said.contains("waiting\ntaken\n") && said.endsWith("released\nstored\n"),
             said.constData());
    QVERIFY(CacheSafety::isOwnedComponentDir(cache->cacheDirectory(),
                                             cache->componentCacheDir("C2040")));
    QVERIFY(!QFileInfo::exists(lockFile));
}

void TestCacheProcessLock::lockFileOfNoLiveHolderIsTakenOver_data()
{
    QTest::addColumn<QString>("holder");
    // Not refreshed for an hour: a dead holder's, though its process id is a live process now.
    QTest::newRow("an hour old, naming the first process") << QStringLiteral("first");
    QTest::newRow("an hour old, naming this test") << QStringLiteral("test");
    // Killed and not yet reaped by its parent.
    QTest::newRow("a zombie holder") << QStringLiteral("zombie");
}

// Where no lock of the system's works, the lock file of a holder that has ended, or whose
// record has not been refreshed for many times its period, is taken over at once: the store
// is made without a wait.
void TestCacheProcessLock::lockFileOfNoLiveHolderIsTakenOver()
{
    QFETCH(QString, holder);
    const QString root = makeSandbox("process-lock-stale") + "/cache";
    std::unique_ptr<ComponentCacheService> cache = makeCacheService(root);
    const QString lockFile = QDir(root).filePath(CacheProcessLock::fileName());
    qint64 zombie = 0;
    QVERIFY(writeEndedHolderRecord(lockFile, holder, &zombie));

    QProcess store;
    startStore(store, root, withoutLocks(QStringLiteral("none"), root));
    QVERIFY(store.waitForStarted(30000));
    QVERIFY(store.waitForFinished(60000));
    if (zombie > 0)
        QCOMPARE(::waitpid(pid_t(zombie), nullptr, 0), pid_t(zombie));
    const QByteArray said = store.readAllStandardOutput();
    QVERIFY2(!said.contains("waiting") && said.endsWith("released\nstored\n"), said.constData());
    QVERIFY(CacheSafety::isOwnedComponentDir(cache->cacheDirectory(),
                                             cache->componentCacheDir("C2040")));
    QVERIFY(!QFileInfo::exists(lockFile));
}

void TestCacheProcessLock::whatStandsAtTheLockFileIsRefused_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("named");
    QTest::newRow("folder") << QStringLiteral("folder") << QStringLiteral("a folder");
    QTest::newRow("link to a file") << QStringLiteral("link") << QStringLiteral("a symbolic link");
    QTest::newRow("dangling link")
        << QStringLiteral("dangling") << QStringLiteral("a symbolic link");
    QTest::newRow("FIFO") << QStringLiteral("fifo") << QStringLiteral("a FIFO (named pipe)");
}

// Where no lock of the system's works, whatever stands at the lock file's name and is no
// regular file is refused with words that name it and say what to do: the store is not made,
// nothing waits on it (a FIFO is never opened), and it is left where it is.
void TestCacheProcessLock::whatStandsAtTheLockFileIsRefused()
{
    QFETCH(QString, kind);
    QFETCH(QString, named);
    const QString root = makeSandbox("process-lock-refused") + "/cache";
    std::unique_ptr<ComponentCacheService> cache = makeCacheService(root);
    const QString lockFile = QDir(root).filePath(CacheProcessLock::fileName());
    if (kind == QLatin1String("folder")) {
        QVERIFY(QDir().mkdir(lockFile));
    } else if (kind == QLatin1String("link")) {
        QVERIFY(writeBytes(root + "/../record", "1\ncorvane\n"));
        QVERIFY(QFile::link(root + "/../record", lockFile));
    } else if (kind == QLatin1String("dangling")) {
        QVERIFY(QFile::link(root + "/../nothing", lockFile));
    } else {
        QCOMPARE(::mkfifo(QFile::encodeName(lockFile).constData(), 0600), 0);
    }

    QProcess store;
    startStore(store, root, withoutLocks(QStringLiteral("none"), root));
    QVERIFY(store.waitForStarted(30000));
    QVERIFY(store.waitForFinished(60000));
    const QByteArray said = store.readAllStandardOutput();
    const QString refusal =
        QStringLiteral("%1 is %2, not a lock file: the component cache %3 cannot be locked, and "
                       "this change was not made. Move it away and try again.")
            .arg(QDir::toNativeSeparators(lockFile), named,
                 QDir::toNativeSeparators(cache->cacheDirectory()));
    QCOMPARE(QString::fromUtf8(said),
             QStringLiteral("said: ") + refusal + QStringLiteral("\nnot stored\n"));
    QVERIFY(!QFileInfo::exists(cache->componentCacheDir("C2040")));
    QVERIFY(QFileInfo(lockFile).isSymLink() || QFileInfo::exists(lockFile));
}

CORVANE_TEST_CHILD_SCENARIOS(runScenario)
CORVANE_TEST_GUILESS_MAIN(TestCacheProcessLock)
#include "tst_CacheProcessLock.moc"
