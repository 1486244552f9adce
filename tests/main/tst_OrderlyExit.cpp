#include "cli/CliConverter.h"
#include "cli/CommandLineParser.h"
#include "core/ProcessThreads.h"
#include "core/logging/Logger.h"
#include "core/network/NetworkClient.h"
#include "core/network/UrlPolicy.h"
#include "main/BackgroundWorkEnd.h"
#include "main/StartupSetup.h"
#include "services/cache/ComponentCacheService.h"
#include "services/component/CadResponseParser.h"
#include "services/component/ComponentCadFetchCoordinator.h"

#include "support/ChildProcess.h"
#include "support/ConsoleProgram.h"
#include "support/LoopbackHttpsServer.h"
#include "support/ServiceTestData.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFuture>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtConcurrent>
#include <QtTest>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

using namespace Corvane;
using namespace Corvane::Test;

namespace {

// The parts of the sample cache that the conversions take.
const QStringList kParts{QStringLiteral("C2040"), QStringLiteral("C25744")};
// A part that is not cached: its fetch waits on the loopback server, which never answers it.
const QString kHeldPart = QStringLiteral("C1002");
// The last of the lines the background tasks log.
const QString kLastLine = QStringLiteral("background line 3999");

bool copySampleCache(const QString &to)
{
    ProgramRun copy;
    copy.program = QStringLiteral("cp");
    copy.arguments = {QStringLiteral("-a"), QStringLiteral(CORVANE_SOURCE_DIR "/samples/cache"),
                      to};
    const ChildRun run = runProgram(copy);
    return run.finished && run.exitCode == 0;
}

bool writePartList(const QString &path)
{
    QFile file(path);
    const QByteArray text = kParts.join(QLatin1Char('\n')).toUtf8() + '\n';
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

int fail(const char *reason)
{
    std::fprintf(stderr, "scenario failed: %s\n", reason);
    return 1;
}

// Thread-local data whose destructor keeps its thread in the process a while after the thread
// has finished its run, as OpenSSL's and glib's do for a moment on a busy machine.
struct SlowDeparture
{
    ~SlowDeparture() { std::this_thread::sleep_for(std::chrono::milliseconds(300)); }
};

// Run first of the exit handlers (it is registered last): none may run beside another thread.
void checkNoThreadAtExit()
{
    const QStringList left = ProcessThreads::departingThreads();
    if (left.isEmpty())
        return;
    std::fprintf(stderr, "threads ran beside the exit handlers: %s\n",
                 qPrintable(left.join(QStringLiteral(", "))));
    std::_Exit(3);
}

// What `corvane convert` does, in this process: logging set up with a console and a file
// appender, both on writer threads; a conversion through the console converter from a warm
// cache; and when it has finished, work still running beside it: a CAD fetch blocked on a
// request the server holds, an asynchronous request in flight, metadata saves queued in the
// cache, and pool tasks that log thousands of lines; the network thread takes a while to leave
// the process once stopped. Then the program's own end (its parts here, endBackgroundWork as the
// child ends), after which no thread of ours may be left or come back, and none may run beside
// the exit handlers.
int conversionEndsWithWorkInFlight()
{
    QTemporaryDir root;
    LoopbackHttpsServer server;
    QString error;
    if (!root.isValid() || !LoopbackHttpsServer::trustTestCa(&error) || !server.start(&error))
        return fail("no loopback server");
    ServiceHosts hosts = LoopbackHttpsServer::loopbackHosts();
    hosts.port = server.port();
    UrlPolicy::setServiceHostsForTesting(hosts);
    server.setRoute(componentsPath(kHeldPart), HttpResponse::json("{}").heldUntilReleased());
    server.setRoute(QStringLiteral("/held"), HttpResponse::json("{}").heldUntilReleased());

    const QString cache = root.filePath(QStringLiteral("cache"));
    const QString parts = root.filePath(QStringLiteral("parts.txt"));
    const QString output = root.filePath(QStringLiteral("libs"));
    const QString logFile = root.filePath(QStringLiteral("run.log"));
    if (!copySampleCache(cache) || !writePartList(parts))
        return fail("no input");
    ComponentCacheService::setStartDirectory(cache);
    if (!ComponentCacheService::instance()->setCacheDirectory(cache, false, &error))
        return fail("cache refused");
    setupLogging(false, QStringLiteral("debug"), logFile, false);

    // The fetch and the asynchronous request go to the process's shared client, as the
    // program's do, and are in flight before the conversion starts.
    QFuture<CadFetchTaskResult> fetch =
        QtConcurrent::run(ComponentCadFetchCoordinator::fetchPool(),
                          [] { return CadResponseParser(kHeldPart, nullptr, RunStop::make()); });
    AsyncNetworkRequest *pending =
        NetworkClient::instance()->getAsync(server.url(QStringLiteral("/held")));
    if (!pending || !QTest::qWaitFor([&] { return server.totalInFlight() == 2; }, 600000))
        return fail("the held requests did not reach the server");

    {
        QStringList arguments{QStringLiteral("corvane"),
                              QStringLiteral("convert"),
                              QStringLiteral("batch"),
                              QStringLiteral("-i"),
                              parts,
                              QStringLiteral("-o"),
                              output,
                              QStringLiteral("--cache-dir"),
                              cache};
        std::vector<QByteArray> bytes;
        for (const QString &argument : arguments)
            bytes.push_back(argument.toLocal8Bit());
        std::vector<char *> argv;
        for (QByteArray &argument : bytes)
            argv.push_back(argument.data());
        CommandLineParser parser(int(argv.size()), argv.data());
        if (!parser.parse() || !parser.hasSubcommand())
            return fail("command line refused");
        CliConverter converter(parser);
        if (!converter.run())
            return fail("the conversion failed");
    }
    if (!QFile::exists(output + QStringLiteral("/Corvane.kicad_sym")))
        return fail("no library written");

    // Work that the end of the program finds still running.
    ComponentCacheService *cacheService = ComponentCacheService::instance();
    for (const QString &part : kParts) {
        const QSharedPointer<ComponentData> data = cacheService->loadComponentData(part);
        if (!data)
            return fail("a cached part did not load");
        cacheService->saveComponentMetadataAsync(part, *data, 0, true);
    }
    for (int task = 0; task < 4; ++task) {
        QThreadPool::globalInstance()->start([task] {
            for (int line = task; line < 4000; line += 4)
                CORVANE_LOG_DEBUG(Core, "background line {}", line);
        });
    }

    // The network thread, which has used OpenSSL, leaves the process slowly once it has stopped.
    {
        QObject onNetworkThread;
        onNetworkThread.moveToThread(NetworkClient::instance()->networkThread());
        QMetaObject::invokeMethod(
            &onNetworkThread,
            [&onNetworkThread] {
                thread_local SlowDeparture slow;
                (void)slow;
                onNetworkThread.moveToThread(QCoreApplication::instance()->thread());
            },
            Qt::BlockingQueuedConnection);
    }

    // The program's end, but for the wait for stopped threads to leave: the loopback server's
    // thread runs until this function returns, and the end of the child waits then.
    endWorkerThreads();
    endLogging();
    std::atexit(checkNoThreadAtExit);

    if (!fetch.isFinished() || fetch.result().success)
        return fail("the held fetch did not end with a failure");
    if (QThreadPool::globalInstance()->activeThreadCount() != 0 ||
        ComponentCadFetchCoordinator::fetchPool()->activeThreadCount() != 0)
        return fail("a pool still runs a task");
    NetworkClient *late = NetworkClient::instance();
    if (late->networkThread()->isRunning())
        return fail("a network thread runs after the end");
    if (late->get(server.url(QStringLiteral("/held")), RetryPolicy(), RunStop::make()).success)
        return fail("a late request was not refused");
    QFile log(logFile);
    if (!log.open(QIODevice::ReadOnly) || !log.readAll().contains(kLastLine.toUtf8()))
        return fail("the log file lacks lines logged before the end");
    UrlPolicy::resetServiceHosts();
    return 0;
}

int runScenario(const QString &scenario)
{
    if (scenario == QLatin1String("conversionEndsWithWorkInFlight"))
        return conversionEndsWithWorkInFlight();
    return 2;
}

// The process ended without a report of a sanitizer, of glibc's heap checks or of Qt.
void verifyCleanEnd(const ChildRun &run)
{
    QVERIFY2(run.finished, run.standardError.constData());
    QCOMPARE(run.exitStatus, QProcess::NormalExit);
    QVERIFY2(run.exitCode == 0, run.standardError.constData());
    for (const char *report :
         {"ERROR: AddressSanitizer", "runtime error:", "double free or corruption",
          "free(): ", "malloc(): ", "corrupted size", "QThread: Destroyed while thread",
          "QObject::killTimer", "QSocketNotifier", "Threads still running at exit"}) {
        QVERIFY2(!run.standardError.contains(report), run.standardError.constData());
    }
}

} // namespace

CORVANE_TEST_CHILD_SCENARIOS(runScenario)

// A program of ours that ends while work of its threads is still in flight (requests on the
// network thread, fetches and cache saves in the pools, lines on the log writers) ends that
// work first and exits 0, without a report of the sanitizers (the AddressSanitizer pass runs
// these processes with its runtime) or of the heap checks.
class TestOrderlyExit : public QObject
{
    Q_OBJECT

private slots:
    void conversionEndingWithWorkInFlight();
    void programEndingWithDebugWorkInFlight();
};

void TestOrderlyExit::conversionEndingWithWorkInFlight()
{
    ChildOptions options;
    options.timeoutMs = 600000;
    const ChildRun run =
        runChildScenario(QStringLiteral("conversionEndsWithWorkInFlight"), options);
    verifyCleanEnd(run);
}

// The real program in debug mode: it logs every line to the terminal and to a file through
// writer threads, and writes each part's debug dump from Qt's pool, still running when the
// conversion has finished.
void TestOrderlyExit::programEndingWithDebugWorkInFlight()
{
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString cache = root.filePath(QStringLiteral("cache"));
    QVERIFY(copySampleCache(cache));
    const QString parts = root.filePath(QStringLiteral("parts.txt"));
    QVERIFY(writePartList(parts));
    const QString output = root.filePath(QStringLiteral("libs"));
    const ChildRun run =
        runCorvane({QStringLiteral("convert"), QStringLiteral("batch"), QStringLiteral("-i"), parts,
                    QStringLiteral("-o"), output, QStringLiteral("--cache-dir"), cache,
                    QStringLiteral("--debug"), QStringLiteral("--log-file"),
                    root.filePath(QStringLiteral("run.log"))},
                   root.filePath(QStringLiteral("home")));
    verifyCleanEnd(run);
    QVERIFY(QFile::exists(output + QStringLiteral("/Corvane.kicad_sym")));
}

CORVANE_TEST_GUILESS_MAIN(TestOrderlyExit)
#include "tst_OrderlyExit.moc"
