#include "services/cache/CacheProcessLock.h"
#include "services/cache/CacheSafety.h"
#include "services/cache/ComponentCacheService.h"
#include "support/CacheTestSupport.h"
#include "support/ChildProcess.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QProcess>
#include <QStringList>
#include <QTest>

#include <condition_variable>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>

using namespace Corvane;
using namespace Corvane::Test;

namespace {

constexpr char kRootVariable[] = "CORVANE_TEST_CACHE_ROOT";

// Child: trims the cache, and while the trim holds the cache's lock says "held" and waits for a
// line on standard input; then says whether the part C2040 got a folder meanwhile ("clean" or
// "written") and lets go. Killed instead, it lets go by dying.
int holdScenario(const QString &)
{
    ComponentCacheService cache;
    if (!cache.setCacheDirectory(qEnvironmentVariable(kRootVariable), false, nullptr))
        return 2;
    const QString folder = cache.componentCacheDir(QStringLiteral("C2040"));
    CacheProcessLock::setHook([folder](const char *event, const QString &) {
        if (std::string(event) != "taken")
            return;
        std::printf("held\n");
        std::fflush(stdout);
        std::string line;
        std::getline(std::cin, line);
        std::printf("%s\n", QFileInfo::exists(folder) ? "written" : "clean");
        std::fflush(stdout);
    });
    cache.trimDiskCache(true);
    return 0;
}

int runScenario(const QString &scenario)
{
    if (scenario == QLatin1String("hold"))
        return holdScenario(scenario);
    return 3;
}

// Starts the holding child on `root` and returns once it holds the cache's lock.
bool startHolder(QProcess &child, const QString &root)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(childScenarioVariable), QStringLiteral("hold"));
    environment.insert(QString::fromLatin1(kRootVariable), root);
    keepSanitizerPreload(environment);
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::SeparateChannels);
    child.start(Test::ownExecutable(), {});
    if (!child.waitForStarted(30000))
        return false;
    QByteArray output;
    while (!output.contains("held\n") && child.state() == QProcess::Running) {
        child.waitForReadyRead(1000);
        output += child.readAllStandardOutput();
    }
    return output.contains("held\n");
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

    void waitFor(const QString &event)
    {
        std::unique_lock<std::mutex> locker(m_mutex);
        m_changed.wait(locker, [this, &event] { return m_events.contains(event); });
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
    void killedHolderLeavesNoLock();
};

// A write of this program waits while another program's trim holds the cache, and is made
// once it lets go: nothing of it is on disk meanwhile.
void TestCacheProcessLock::anotherProgramsChangeKeepsWritesOut()
{
    const QString root = makeSandbox("process-lock-wait") + "/cache";
    std::unique_ptr<ComponentCacheService> cache = makeCacheService(root);
    QProcess holder;
    QVERIFY(startHolder(holder, root));

    LockEvents events;
    std::thread writer([&cache] { cache->saveCadData("C2040", cadResultBytesOf("C2040"), 0); });
    // The writer found the lock held: the holder now looks at the disk and lets go.
    events.waitFor("waiting");
    holder.write("go\n");
    QVERIFY(holder.waitForBytesWritten(30000));
    holder.closeWriteChannel();
    writer.join();
    QVERIFY(holder.waitForFinished(60000));
    QCOMPARE(holder.exitCode(), 0);
    const QByteArray said = holder.readAllStandardOutput();
    QVERIFY2(said.contains("clean\n"), said.constData());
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
    QProcess holder;
    QVERIFY(startHolder(holder, root));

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

    holder.write("go\n");
    QVERIFY(holder.waitForBytesWritten(30000));
    holder.closeWriteChannel();
    QVERIFY(holder.waitForFinished(60000));
    // A run that is not stopped writes again.
    cache->setStop(RunStop());
    cache->saveCadData("C2040", cadResultBytesOf("C2040"), 0);
    QCOMPARE(cache->loadCadData("C2040"), cadResultBytesOf("C2040"));
}

// A program killed while it holds the cache leaves no lock behind.
void TestCacheProcessLock::killedHolderLeavesNoLock()
{
    const QString root = makeSandbox("process-lock-kill") + "/cache";
    std::unique_ptr<ComponentCacheService> cache = makeCacheService(root);
    QProcess holder;
    QVERIFY(startHolder(holder, root));
    holder.kill();
    QVERIFY(holder.waitForFinished(60000));
    cache->saveCadData("C2040", cadResultBytesOf("C2040"), 0);
    QCOMPARE(cache->loadCadData("C2040"), cadResultBytesOf("C2040"));
}

CORVANE_TEST_CHILD_SCENARIOS(runScenario)
CORVANE_TEST_GUILESS_MAIN(TestCacheProcessLock)
#include "tst_CacheProcessLock.moc"
