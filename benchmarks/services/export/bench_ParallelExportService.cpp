// Export of 10, 100 and 1,000 parts from a warm component cache to KiCad through the export
// run service (startPreload, then startExport), once with the libraries only and once with 3D
// models, preview images and datasheets. The cache is made beforehand from the saved answers
// (copies under new part numbers, their part-number fields changed); the network client is a
// real one whose every host points at a closed port, so any request would fail and is
// counted: there must be none.
//
// Usage: taskset -c 0,1 bench_ParallelExportService [largest size [libraries]]
// (default 1000; "libraries" runs the libraries-only half alone)

#include "core/network/NetworkClient.h"
#include "core/network/UrlPolicy.h"
#include "services/cache/ComponentCacheService.h"
#include "services/component/ComponentService.h"
#include "services/export/ParallelExportService.h"
#include "services/export/TempFileManager.h"
#include "services/export/commit/CommitPaths.h"
#include "services/export/commit/TransactionRecovery.h"
#include "support/CachedParts.h"
#include "support/LoopbackHttpsServer.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>
#include <QTimer>

#include <cstdio>

using namespace Corvane;
using namespace Corvane::Test;

namespace {

// Compared with preload plus export time of the libraries-only run of 1,000 parts. Exactly 2.0 s
// still counts as within, whereas the memory bound below must be strictly undercut.
constexpr double kLibrariesWallBoundS = 2.0;
constexpr double kRssBoundMb = 300.0;
constexpr double kLinearityBound = 1.5;

QTextStream &out()
{
    static QTextStream stream(stdout);
    return stream;
}

// A figure of /proc/self/status in kB ("VmHWM", "VmRSS") or as a count ("Threads").
long statusField(const char *name)
{
    QFile file(QStringLiteral("/proc/self/status"));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    // The colon makes the match cover the whole field name, so a longer name that merely begins
    // with the same letters isn't taken.
    const QByteArray key = QByteArray(name) + ':';
    for (const QByteArray &line : file.readAll().split('\n')) {
        // For "VmHWM:   20480 kB" the key is cut off, the padding trimmed and the text before the
        // first space converted, which gives 20480. A count such as "Threads: 7" has no unit and
        // passes through the same steps.
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').first().toLong();
    }
    return -1;
}

// Resets the peak resident size, so that each run reports its own.
void resetPeakRss()
{
    // The mark drops to the present resident size, not to zero, so memory still held from earlier
    // runs counts towards the next peak. If the file can't be opened, the old peak silently stays.
    QFile file(QStringLiteral("/proc/self/clear_refs"));
    if (file.open(QIODevice::WriteOnly))
        file.write("5");
}

int backupSetCount()
{
    return int(QDir(CommitPaths::backupRoot()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

quint64 requestsStarted()
{
    // The counter keeps running across runs, so runOnce() takes the difference of two readings.
    return NetworkClient::instance()->runtimeStats().started;
}

// Result of one run. When the service emits failed() instead of completed(), success and failed
// both stay 0, and main() still rejects the run because success must equal the number of parts.
struct Figures
{
    double preloadS = 0;
    double exportS = 0;
    int success = 0;
    int failed = 0;
    long peakRssKb = 0;
    long peakThreads = 0;
    int backupSets = 0;
    double recoveryMs = 0;
    quint64 requests = 0;
};

// Runs preload and export one after the other on this thread, waiting in a local event loop, and
// takes counter readings before and after so that the figures belong to this run alone.
Figures runOnce(const QStringList &parts, bool everything)
{
    // Each run gets a new empty directory, removed when the function returns, so no run meets the
    // libraries of an earlier one.
    QTemporaryDir output;
    ExportOptions options;
    options.outputPath = output.path();
    options.libName = QStringLiteral("Bench");
    options.overwriteExistingFiles = true;
    options.exportModel3D = everything;
    options.exportModel3DFormat = 3;
    options.exportPreviewImages = everything;
    options.exportDatasheet = everything;

    Figures figures;
    const int backupsBefore = backupSetCount();
    const quint64 requestsBefore = requestsStarted();
    resetPeakRss();
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, [&] {
        figures.peakThreads = qMax(figures.peakThreads, statusField("Threads"));
    });
    // The timer fires only while an event loop runs on this thread, that is inside loop.exec().
    // Work done directly in startPreload() or startExport() isn't sampled.
    sampler.start(5);
    {
        // Declared before the service that is given its address, so it is destroyed after it.
        ComponentService components;
        ParallelExportService service;
        service.setComponentService(&components);
        service.setOptions(options);
        // One loop serves both phases: preloadCompleted ends the first wait, completed the second,
        // and failed ends whichever is running.
        QEventLoop loop;
        QObject::connect(&service, &ParallelExportService::preloadCompleted, &loop,
                         &QEventLoop::quit);
        QObject::connect(&service, &ParallelExportService::completed, &loop, [&](int ok, int bad) {
            figures.success = ok;
            figures.failed = bad;
            loop.quit();
        });
        QObject::connect(&service, &ParallelExportService::failed, &loop, &QEventLoop::quit);
        QElapsedTimer clock;
        clock.start();
        service.startPreload(parts);
        // A phase that finished inside the start call has already emitted its signal, and quit()
        // has no effect on a loop that isn't running. Without this check exec() would then wait
        // forever.
        if (service.isBusy())
            loop.exec();
        figures.preloadS = clock.nsecsElapsed() / 1e9;
        clock.restart();
        service.startExport();
        if (service.isBusy())
            loop.exec();
        figures.exportS = clock.nsecsElapsed() / 1e9;
    }
    sampler.stop();
    // A last reading, so that a run too short for a timer tick still reports a thread count.
    figures.peakThreads = qMax(figures.peakThreads, statusField("Threads"));
    figures.peakRssKb = statusField("VmHWM");
    // Counted before recoverTransactions() below, so the figure shows what the export itself left
    // behind.
    figures.backupSets = backupSetCount() - backupsBefore;
    figures.requests = requestsStarted() - requestsBefore;
    QElapsedTimer recovery;
    recovery.start();
    TransactionRecovery::recoverTransactions();
    figures.recoveryMs = recovery.nsecsElapsed() / 1e6;
    return figures;
}

} // namespace

int main(int argc, char *argv[])
{
    isolateHome();
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(
        QStringLiteral("default.debug=false\ndefault.info=false\ndefault.warning=false"));
    // Text that isn't a number converts to 0 and is raised to 10, the smallest size measured.
    const int largest = argc > 1 ? qMax(10, QString::fromLocal8Bit(argv[1]).toInt()) : 1000;

    // Every host points at a closed port: a request would fail, and is counted.
    ServiceHosts hosts = LoopbackHttpsServer::loopbackHosts();
    hosts.port = 9;
    UrlPolicy::setServiceHostsForTesting(hosts);
    NetworkClient failingClient;
    NetworkClient::setInstanceForTesting(&failingClient);

    QTemporaryDir cacheDir;
    QString error;
    if (!ComponentCacheService::instance()->setCacheDirectory(cacheDir.path(), false, &error)) {
        std::fprintf(stderr, "bench_ParallelExportService: %s\n", qPrintable(error));
        return 1;
    }
    const QStringList all = cacheSavedPartCopies(largest);
    out() << QStringLiteral("bench_ParallelExportService: warm cache of %1 parts, %2 CPU cores, "
                            "network client failing every request\n")
                 .arg(all.size())
                 .arg(QThread::idealThreadCount());

    // Recognised only as the second argument, so a size has to precede it.
    const bool librariesOnly = argc > 2 && QByteArray(argv[2]) == "libraries";
    bool ok = true;
    for (const bool everything : {false, true}) {
        if (everything && librariesOnly)
            break;
        out() << QStringLiteral("\n== %1 ==\n")
                     .arg(everything ? "libraries, 3D models (VRML+STEP), previews, datasheets"
                                     : "libraries only");
        out() << "parts  preload_s  export_s  ms/part  peak_rss_MB  peak_threads  backup_sets  "
                 "recovery_ms  requests  ok/failed\n";
        // Made anew for each half, so the ratio below never mixes libraries-only times with those
        // of the full export.
        QMap<int, double> perPart;
        for (const int size : {10, 100, 1000}) {
            // The sizes ascend, so the first one too large ends the loop: with 250 cached parts,
            // 10 and 100 run and 1,000 doesn't.
            if (size > all.size())
                break;
            const Figures f = runOnce(all.mid(0, size), everything);
            // Seconds for both phases spread over the parts: 0.3 s plus 0.5 s for 100 parts gives
            // 8 ms.
            const double msPerPart = (f.preloadS + f.exportS) * 1000.0 / size;
            perPart.insert(size, msPerPart);
            out() << QStringLiteral("%1  %2  %3  %4  %5  %6  %7  %8  %9  %10/%11\n")
                         .arg(size, 5)
                         .arg(f.preloadS, 9, 'f', 3)
                         .arg(f.exportS, 8, 'f', 3)
                         .arg(msPerPart, 7, 'f', 2)
                         .arg(f.peakRssKb / 1024.0, 11, 'f', 1)
                         .arg(f.peakThreads, 12)
                         .arg(f.backupSets, 11)
                         .arg(f.recoveryMs, 11, 'f', 2)
                         .arg(f.requests, 8)
                         .arg(f.success)
                         .arg(f.failed);
            out().flush();
            // Once false, ok stays false, but the remaining runs still execute and print their
            // rows.
            ok = ok && f.requests == 0 && f.failed == 0 && f.success == size;
            if (!everything && size == 1000) {
                const double wall = f.preloadS + f.exportS;
                const double rssMb = f.peakRssKb / 1024.0;
                out() << QStringLiteral("libraries only, 1000 parts: %1 s wall (bound %2 s: %3), "
                                        "%4 MB peak RSS (bound %5 MB: %6)\n")
                             .arg(wall, 0, 'f', 3)
                             .arg(kLibrariesWallBoundS, 0, 'f', 1)
                             .arg(wall <= kLibrariesWallBoundS ? "within" : "OVER")
                             .arg(rssMb, 0, 'f', 1)
                             .arg(kRssBoundMb, 0, 'f', 0)
                             .arg(rssMb < kRssBoundMb ? "within" : "OVER");
                ok = ok && wall <= kLibrariesWallBoundS && rssMb < kRssBoundMb;
            }
        }
        // With fewer than 1,000 parts there is no ratio, and the result rests on the request and
        // part counts alone.
        if (perPart.contains(100) && perPart.contains(1000)) {
            const double ratio = perPart.value(1000) / perPart.value(100);
            out() << QStringLiteral("time per part, 1000 vs 100: %1 (bound %2: %3)\n")
                         .arg(ratio, 0, 'f', 2)
                         .arg(kLinearityBound, 0, 'f', 1)
                         .arg(ratio <= kLinearityBound ? "within" : "OVER");
            ok = ok && ratio <= kLinearityBound;
        }
    }
    // Takes the pointer to failingClient out of use before that local object is destroyed at the
    // end of main().
    NetworkClient::setInstanceForTesting(nullptr);
    UrlPolicy::resetServiceHosts();
    out() << (ok ? "\nall figures within their bounds\n" : "\nSOME FIGURES OUT OF BOUNDS\n");
    out().flush();
    return ok ? 0 : 1;
}
