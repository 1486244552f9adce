// Throughput of the component service for a bill of materials: 200 parts fetched as one batch
// through the real network client from a loopback HTTPS server that answers each components
// request after 100 ms, first with an empty cache, then again from the warm cache.
//
// Usage: bench_ComponentService [parts]   (default 200)

#include "core/config/ConfigService.h"
#include "core/network/NetworkClient.h"
#include "core/network/NetworkRequestProfile.h"
#include "core/network/UrlPolicy.h"
#include "services/cache/ComponentCacheService.h"
#include "services/component/ComponentCadFetchCoordinator.h"
#include "services/component/ComponentService.h"
#include "support/LoopbackHttpsServer.h"
#include "support/ServiceTestData.h"
#include "support/ServiceTestEnvironment.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThreadPool>
#include <QTimer>

#include <cstdio>

using namespace Corvane;
using namespace Corvane::Test;

namespace {

// Measures how fast a batch of parts gets through the component service, and compares the cold
// rate with a computed upper bound. main gives each part its own delayed route on the loopback
// server, and runBatch then fetches the same list twice, each time with a new service. The cold
// run's server figures have to be taken before the server is reset for the warm run, whose routes
// answer with errors. Both runs go through report, and the exit code depends on completeness and
// on the warm run sending no requests, not on speed.
constexpr int kServerLatencyMs = 100;
constexpr int kHttp1ConnectionsPerHost = 6; // what Qt opens per host and port over HTTP/1.1

// One buffered stream is shared by all the output, so main flushes it before tearing the
// environment down.
QTextStream &out()
{
    static QTextStream stream(stdout);
    return stream;
}

// The defaults describe a batch that delivered nothing, which is what the caller gets if the
// signal never fires.
struct RunResult
{
    int ok = 0;
    int failed = 0;
    double seconds = 0;
};

// Fetches the parts as one batch with a new service and waits for the batch's pair.
RunResult runBatch(const QStringList &parts)
{
    // A service per run means the warm run inherits nothing held in the first service object.
    ComponentService service;
    RunResult run;
    QEventLoop loop;
    // The loop is the connection's context and is destroyed before the service, so the lambda
    // cannot run on dead locals while the service is torn down.
    QObject::connect(&service, &ComponentService::allComponentsDataCollectedWithErrors, &loop,
                     [&](const QList<ComponentData> &list, const QMap<QString, QString> &errors) {
                         run.ok = int(list.size());
                         run.failed = int(errors.size());
                         loop.quit();
                     });
    QElapsedTimer clock;
    clock.start();
    service.fetchMultipleComponentsData(parts, false);
    // A batch that finished inside the call above has already called quit(), which has no effect
    // on a loop not yet running; exec() would then wait forever.
    if (service.isBatchRunning())
        loop.exec();
    run.seconds = clock.nsecsElapsed() / 1e9;
    return run;
}

void report(const QString &title, int count, const RunResult &run, int serverPeak, int requests)
{
    out() << QStringLiteral("\n== %1 ==\n").arg(title);
    out() << QStringLiteral("parts: %1, fetched: %2, failed: %3, elapsed: %4 s, "
                            "components requests: %5\n")
                 .arg(count)
                 .arg(run.ok)
                 .arg(run.failed)
                 .arg(run.seconds, 0, 'f', 2)
                 .arg(requests);
    out() << QStringLiteral("throughput: %1 parts/s; the server saw at most %2 requests at once\n")
                 .arg(count / run.seconds, 0, 'f', 1)
                 .arg(serverPeak);
}

} // namespace

int main(int argc, char *argv[])
{
    isolateHome();
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false\ndefault.warning=false"));
    // Text that is not a number converts to 0 and is raised to 1, as are zero and negative counts.
    const int count = argc > 1 ? qMax(1, QString::fromLocal8Bit(argv[1]).toInt()) : 200;

    QString error;
    ServiceTestEnvironment environment;
    // beginTest runs only once start has succeeded, and both report through the same error string.
    if (!environment.start(&error) || !environment.beginTest(&error)) {
        std::fprintf(stderr, "bench_ComponentService: cannot set up the loopback services: %s\n",
                     qPrintable(error));
        return 1;
    }
    LoopbackHttpsServer &server = environment.server();

    // 200 distinct part numbers, each answered with one of the saved answers in turn.
    const QStringList saved{"C12084",  "C131337", "C136720", "C14663",   "C14877",   "C15464",
                            "C165948", "C2040",   "C25744",  "C2848306", "C2961147", "C309274",
                            "C46749",  "C6186",   "C8545",   "C2943786"};
    QStringList parts;
    // The 16 saved answers repeat: i = 0 and i = 16 give C1000000 and C1000016, both with the
    // answer of C12084.
    for (int i = 0; i < count; ++i) {
        const QString part = QStringLiteral("C%1").arg(1000000 + i);
        parts << part;
        server.setRoute(componentsPath(part),
                        HttpResponse::json(savedAnswer(saved.at(i % saved.size()) + ".json"))
                            .delayed(kServerLatencyMs));
    }

    const int fetchCap = ConfigService::instance()->maxConcurrentRequests();
    const int clientCap = NetworkRequestProfile::cadData().maxConcurrent;
    // The tightest of the three limits decides. With 6 in flight and 100 ms an answer, the rate
    // below is 6 * 1000 / 100 = 60 parts/s.
    const int bound = qMin(qMin(fetchCap, clientCap), kHttp1ConnectionsPerHost);
    const double boundRate = bound * 1000.0 / kServerLatencyMs;
    out() << QStringLiteral("bench_ComponentService: %1 parts, %2 ms server latency, "
                            "HTTP/1.1 over TLS on loopback, %3 CPU cores\n")
                 .arg(count)
                 .arg(kServerLatencyMs)
                 .arg(QThread::idealThreadCount());
    out() << QStringLiteral("bound: min(fetch cap %1, client CadData cap %2, %3 HTTP/1.1 "
                            "connections to the one components host) = %4 in flight x %5 ms "
                            "= %6 parts/s\n")
                 .arg(fetchCap)
                 .arg(clientCap)
                 .arg(kHttp1ConnectionsPerHost)
                 .arg(bound)
                 .arg(kServerLatencyMs)
                 .arg(boundRate, 0, 'f', 0);

    // Must stay the first batch, since it fills the cache that the second one reads.
    const RunResult cold = runBatch(parts);
    const int coldPeak = server.totalMaxInFlight();
    int coldRequests = 0;
    for (const QString &part : std::as_const(parts))
        coldRequests += server.requestCount(componentsPath(part));
    report(QStringLiteral("cold cache"), count, cold, coldPeak, coldRequests);
    // For example, 200 parts in 4 s are 50 parts/s, or 83 % of a bound of 60. The goal is only
    // printed and does not affect the exit code.
    const double coldRate = count / cold.seconds;
    out() << QStringLiteral("cold rate is %1 % of the bound of %2 parts/s (the goal is 90 %)\n")
                 .arg(100.0 * coldRate / boundRate, 0, 'f', 0)
                 .arg(boundRate, 0, 'f', 0);

    // The metadata is written in the background; the warm run needs it on disk.
    QThreadPool::globalInstance()->waitForDone();
    server.reset();
    // An error route makes a part that misses the cache show up as a request and not be served
    // quietly as in the cold run.
    for (const QString &part : std::as_const(parts))
        server.setRoute(componentsPath(part), HttpResponse::text(500, "the warm run must not ask"));
    const RunResult warm = runBatch(parts);
    int warmRequests = 0;
    for (const QString &part : std::as_const(parts))
        warmRequests += server.requestCount(componentsPath(part));
    report(QStringLiteral("warm cache"), count, warm, server.totalMaxInFlight(), warmRequests);
    out().flush();

    environment.endTest();
    return cold.ok == count && warm.ok == count && warmRequests == 0 ? 0 : 1;
}
