#include "services/cache/CacheProcessLock.h"
#include "services/cache/CacheSafety.h"
#include "services/cache/ComponentCacheService.h"
#include "support/CacheLockHolder.h"
#include "support/CacheTestSupport.h"
#include "support/ChildProcess.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QStringList>
#include <QTest>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

using namespace Corvane;
using namespace Corvane::Test;

namespace {

int runScenario(const QString &scenario)
{
    if (scenario == QLatin1String(CacheLockHolder::kScenario))
        return CacheLockHolder::holdScenario();
    return 3;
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

CORVANE_TEST_CHILD_SCENARIOS(runScenario)
CORVANE_TEST_GUILESS_MAIN(TestCacheProcessLock)
#include "tst_CacheProcessLock.moc"
