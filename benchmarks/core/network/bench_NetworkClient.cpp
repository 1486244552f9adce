// Throughput of the network client for CAD-data requests against a loopback HTTPS server that
// answers each request after 100 ms, the way the component service fetches a bill of materials.
//
// Usage: bench_NetworkClient [requests]   (default 500)
//
// The loopback server lives with the test suite; it is compiled into this program directly.
#include "../../../tests/support/LoopbackHttpsServer.cpp"

#include "core/network/AsyncNetworkRequest.h"
#include "core/network/NetworkClient.h"
#include "core/network/NetworkRequestProfile.h"
#include "core/network/UrlPolicy.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLoggingCategory>
#include <QTextStream>
#include <QThreadPool>
#include <QtConcurrent>

#include <cstdio>

using namespace Corvane;
using namespace Corvane::Test;

namespace {

// Sets the throughput ceiling: n requests in flight finish at most n * 1000 / 100 = 10n a second,
// so 6 in flight give 60 requests/s.
constexpr int kServerLatencyMs = 100;
constexpr int kHttp1ConnectionsPerHost = 6; // what Qt opens per host and port over HTTP/1.1

// One buffered stream for the whole program, made on first use. Text can stay in its buffer until
// runScenario() flushes it at its end.
QTextStream &out()
{
    static QTextStream stream(stdout);
    return stream;
}

// A CAD-data answer of a typical size (about 20 KB of JSON).
QByteArray cadAnswer()
{
    QByteArray shapes;
    for (int i = 0; i < 300; ++i) {
        shapes += "\"P~show~0~" + QByteArray::number(i) + "~" + QByteArray::number(i * 10) +
                  "~0~gge" + QByteArray::number(i) + "~0^^pin^^path\",";
    }
    // Each shape is appended with a trailing comma; the last one has to go, or the array would not
    // be valid JSON.
    shapes.chop(1);
    return "{\"success\":true,\"code\":0,\"message\":\"\",\"result\":{\"dataStr\":{\"shape\":[" +
           shapes + "]}}}";
}

struct Scenario
{
    QString title;
    bool blocking = false;     // from worker threads, else asynchronous from the main thread
    bool twoHostNames = false; // alternate between two allowed host names of the same server
};

// The index makes each URL of a scenario distinct. With two host names, even indexes go to the
// primary and odd ones to the secondary: 0 asks the primary for C100000, 1 the secondary for
// C100001.
QUrl requestUrl(const LoopbackHttpsServer &server, int index, bool twoHostNames)
{
    const QString host = twoHostNames && index % 2 ? LoopbackHttpsServer::secondaryHost()
                                                   : LoopbackHttpsServer::primaryHost();
    return server.url(
        QStringLiteral("/api/products/components?lcsc=C%1&version=6.5.51").arg(100000 + index),
        host);
}

// Runs one scenario to its end, prints its figures and returns true only when all `count` requests
// succeeded. The server is shared between scenarios, so it is reset and given its route again
// first; the client is made anew for each. `count` must be at least 1, since the asynchronous
// branch leaves its loop only from a finished request.
bool runScenario(LoopbackHttpsServer &server, const Scenario &scenario, int count)
{
    server.reset();
    server.setRoute(QStringLiteral("/api/products/components"),
                    HttpResponse::json(cadAnswer()).delayed(kServerLatencyMs));

    NetworkClient client;
    const RetryPolicy policy = RetryPolicy::fromProfile(NetworkRequestProfile::cadData(), false);
    const int cap = NetworkRequestProfile::cadData().maxConcurrent;
    int ok = 0;
    int done = 0;
    QElapsedTimer clock;
    clock.start();

    if (scenario.blocking) {
        QThreadPool workers;
        // Twice as many threads as the client's cap, so that callers outnumber the requests it may
        // run at once. The title in main() says 20 threads, which holds for a cap of 10; change
        // the two together.
        workers.setMaxThreadCount(2 * cap);
        QList<QFuture<bool>> calls;
        for (int i = 0; i < count; ++i) {
            const QUrl url = requestUrl(server, i, scenario.twoHostNames);
            // The URL and policy are copied because the task can run after this iteration has
            // ended. The client is captured by reference and has to outlive the pool's tasks.
            calls << QtConcurrent::run(&workers, [&client, url, policy] {
                return client.get(url, ResourceType::CadData, policy).success;
            });
        }
        QEventLoop loop;
        // Keeps the main thread's events running while the workers block. `done` is counted afresh
        // on each pass; adding to the old value would count finished calls twice and end the loop
        // early.
        while (done < count) {
            loop.processEvents(QEventLoop::WaitForMoreEvents, 20);
            done = 0;
            for (const QFuture<bool> &call : std::as_const(calls))
                done += call.isFinished() ? 1 : 0;
        }
        for (const QFuture<bool> &call : std::as_const(calls))
            ok += call.result() ? 1 : 0;
        workers.waitForDone(-1);
    } else {
        QEventLoop loop;
        for (int i = 0; i < count; ++i) {
            AsyncNetworkRequest *request = client.getAsync(
                requestUrl(server, i, scenario.twoHostNames), ResourceType::CadData, policy);
            // The loop is the connection's context, so no handler runs once it is gone. The last
            // `finished` has to arrive after exec() has begun, because a quit() before that has no
            // effect.
            QObject::connect(request, &AsyncNetworkRequest::finished, &loop,
                             [&, request](const NetworkResult &result) {
                                 ok += result.success ? 1 : 0;
                                 // Deleted later, not at once, as the request is still emitting
                                 // its signal here.
                                 request->deleteLater();
                                 // Failed requests count as done too, so a failure lowers `ok` but
                                 // cannot keep the loop waiting.
                                 if (++done == count)
                                     loop.quit();
                             });
        }
        loop.exec();
    }

    const double seconds = clock.nsecsElapsed() / 1e9;
    const NetworkRuntimeStats stats = client.runtimeStats();
    // Entry 0 is reported below as CadData, so it must stay that type's entry.
    const ResourceTypeStats &cad = stats.perType.value(0);
    const int serverPeak = server.totalMaxInFlight();
    const int hosts = scenario.twoHostNames ? 2 : 1;
    // The smaller of the client's cap and the connections Qt opens. With a cap of 10, one host
    // gives min(10, 6) = 6 and a ceiling of 60/s; two hosts give min(10, 12) = 10 and 100/s.
    const int transportLimit = qMin(cap, hosts * kHttp1ConnectionsPerHost);
    const double ceiling = transportLimit * 1000.0 / kServerLatencyMs;

    out() << "\n== " << scenario.title << " ==\n";
    out() << QStringLiteral("requests: %1, ok: %2, elapsed: %3 s\n")
                 .arg(count)
                 .arg(ok)
                 .arg(seconds, 0, 'f', 2);
    out() << QStringLiteral("throughput: %1 requests/s (ceiling at %2 in flight x %3 ms: %4/s, "
                            "reached %5 %)\n")
                 .arg(count / seconds, 0, 'f', 1)
                 .arg(transportLimit)
                 .arg(kServerLatencyMs)
                 .arg(ceiling, 0, 'f', 0)
                 .arg(100.0 * (count / seconds) / ceiling, 0, 'f', 0);
    out() << QStringLiteral("in flight: server saw at most %1, client ran at most %2 at once, "
                            "CadData cap %3 (%4 % of the cap reached the server)\n")
                 .arg(serverPeak)
                 .arg(cad.peakActive)
                 .arg(cap)
                 .arg(100 * serverPeak / cap);
    out() << QStringLiteral("client queue delay: last %1 ms, average %2 ms, max %3 ms; "
                            "latency: average %4 ms, max %5 ms\n")
                 .arg(cad.queueDelayLastMs)
                 .arg(cad.queueDelayAvgMs)
                 .arg(cad.queueDelayMaxMs)
                 .arg(cad.latencyAvgMs)
                 .arg(cad.latencyMaxMs);
    if (serverPeak < cap) {
        out() << QStringLiteral("limit: the client starts %1 requests at once, but Qt opens at "
                                "most %2 HTTP/1.1 connections per host and keeps the rest waiting "
                                "inside the access manager (counted in their latency, not in the "
                                "queue delay). Over HTTP/2, which Qt negotiates on TLS when the "
                                "server offers it, all %1 would share one connection; this "
                                "loopback server speaks HTTP/1.1 only.\n")
                     .arg(cap)
                     .arg(kHttp1ConnectionsPerHost);
    } else {
        out() << QStringLiteral("limit: the client's own cap of %1 per type; with %2 host names "
                                "Qt has %3 connections to spread them over.\n")
                     .arg(cap)
                     .arg(hosts)
                     .arg(hosts * kHttp1ConnectionsPerHost);
    }
    out() << client.runtimeStatsText() << "\n";
    out().flush();
    return ok == count;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
    // Text that is not a number converts to 0 and is raised to 1, which keeps the count valid for
    // runScenario().
    const int count = argc > 1 ? qMax(1, QString::fromLocal8Bit(argv[1]).toInt()) : 500;

    QString error;
    LoopbackHttpsServer server;
    // The test CA is trusted before the server starts; if that fails, start() is not called and
    // `error` is the CA step's.
    if (!LoopbackHttpsServer::trustTestCa(&error) || !server.start(&error)) {
        std::fprintf(stderr, "bench_NetworkClient: cannot start the loopback server: %s\n",
                     qPrintable(error));
        return 1;
    }
    // Has to precede the first scenario, whose URLs name the loopback hosts.
    UrlPolicy::setServiceHostsForTesting(LoopbackHttpsServer::loopbackHosts());

    out() << QStringLiteral("bench_NetworkClient: %1 CadData requests, %2 ms server latency, "
                            "HTTP/1.1 over TLS on loopback\n")
                 .arg(count)
                 .arg(kServerLatencyMs);
    // `&=` does not short-circuit, so later scenarios still run and report after one has failed.
    bool allOk = true;
    allOk &= runScenario(server, {QStringLiteral("asynchronous, all queued at once"), false, false},
                         count);
    allOk &= runScenario(server, {QStringLiteral("blocking, from 20 worker threads"), true, false},
                         count);
    allOk &= runScenario(
        server, {QStringLiteral("asynchronous, spread over two allowed host names"), false, true},
        count);
    return allOk ? 0 : 1;
}
