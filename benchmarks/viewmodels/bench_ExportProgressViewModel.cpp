// Item statuses of 1,000 parts × 5 export types through the export progress view model, as
// the export service delivers them (its itemStatusChanged signal, to which the view model is
// connected as in the program): every part goes "in progress" then "success" in each type,
// 10,000 updates. Two deliveries: all at once (one burst), and spread over about 5 s the way a
// long export reports. For each: the GUI thread's CPU time for the updates, the number of
// resultsListChanged emissions, and the CPU time of the readers a window would run on each
// emission (the filtered list and the five per-type counts).
//
// Usage: bench_ExportProgressViewModel [parts] (default 1000)

#include "services/export/ParallelExportService.h"
#include "support/TestSupport.h"
#include "viewmodels/ExportProgressViewModel.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLoggingCategory>
#include <QTextStream>
#include <QTimer>

#include <ctime>
#include <tuple>

using namespace Corvane;
using namespace Corvane::Test;

namespace {

const QStringList kTypes{"Symbol", "Footprint", "Model3D", "PreviewImages", "Datasheet"};

QTextStream &out()
{
    static QTextStream stream(stdout);
    return stream;
}

double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

struct Figures
{
    double updateCpuMs = 0;
    double readerCpuMs = 0;
    int emissions = 0;
    double wallS = 0;
    int success = 0;
};

// The updates of one export: per part and type, in progress then success.
QList<std::tuple<QString, QString, int>> updatesOf(const QStringList &ids)
{
    QList<std::tuple<QString, QString, int>> updates;
    for (const QString &type : kTypes) {
        for (const QString &id : ids) {
            updates.append({id, type, ExportItemState::InProgress});
            updates.append({id, type, ExportItemState::Success});
        }
    }
    return updates;
}

// `perTick` updates per event-loop turn, one turn every `tickMs` (all at once for 0).
Figures run(const QStringList &ids, int perTick, int tickMs)
{
    ParallelExportService service;
    ExportProgressViewModel model(&service, nullptr, nullptr);
    // A run over the parts with every type on; cancelling its preload leaves the entries and
    // the run's types in place.
    model.startExport(ids, QStringLiteral("/tmp/bench-export-progress"), QStringLiteral("Bench"),
                      true, true, true, 3, 0, true, true, true, false, false);
    model.cancelExport();

    Figures figures;
    QObject::connect(&model, &ExportProgressViewModel::resultsListChanged, &model, [&] {
        ++figures.emissions;
        const double start = threadCpuMs();
        const int shown = int(model.filteredResultsList().size()) + model.symbolSuccessCount() +
                          model.footprintSuccessCount() + model.model3DSuccessCount() +
                          model.previewSuccessCount() + model.datasheetSuccessCount();
        Q_UNUSED(shown)
        figures.readerCpuMs += threadCpuMs() - start;
    });

    const auto updates = updatesOf(ids);
    qsizetype next = 0;
    const auto deliver = [&](qsizetype count) {
        const double start = threadCpuMs();
        for (qsizetype end = qMin(next + count, updates.size()); next < end; ++next) {
            ExportItemStatus status;
            status.status = std::get<2>(updates.at(next));
            emit service.itemStatusChanged(std::get<0>(updates.at(next)),
                                           std::get<1>(updates.at(next)), status);
        }
        figures.updateCpuMs += threadCpuMs() - start;
    };

    QElapsedTimer wall;
    wall.start();
    QEventLoop loop;
    QTimer ticker;
    if (perTick <= 0) {
        deliver(updates.size());
    } else {
        ticker.setInterval(tickMs);
        QObject::connect(&ticker, &QTimer::timeout, &loop, [&] {
            deliver(perTick);
            if (next >= updates.size()) {
                ticker.stop();
                loop.quit();
            }
        });
        ticker.start();
        loop.exec();
    }
    // The last announcement follows the quiet interval.
    QTimer::singleShot(ExportProgressViewModel::kPublishQuietMs + 100, &loop, &QEventLoop::quit);
    loop.exec();
    figures.wallS = double(wall.elapsed()) / 1000.0;
    figures.success = model.successCount();
    return figures;
}

} // namespace

int main(int argc, char *argv[])
{
    isolateHome();
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(
        QStringLiteral("default.debug=false\ndefault.info=false\ndefault.warning=false"));
    const int parts = argc > 1 ? qMax(1, QString::fromLocal8Bit(argv[1]).toInt()) : 1000;
    QStringList ids;
    for (int i = 0; i < parts; ++i)
        ids << QStringLiteral("C%1").arg(7000000 + i);

    out() << QStringLiteral("bench_ExportProgressViewModel: %1 parts x %2 types, %3 item "
                            "statuses\n")
                 .arg(parts)
                 .arg(kTypes.size())
                 .arg(parts * kTypes.size() * 2);
    out() << "delivery               wall_s  update_cpu_ms  us/update  emissions  "
             "reader_cpu_ms  success\n";
    bool ok = true;
    const int updates = parts * int(kTypes.size()) * 2;
    struct Case
    {
        const char *name;
        int perTick;
        int tickMs;
    };
    // Spread: the updates over about 5 s, one batch every 10 ms.
    const Case cases[] = {{"one burst", 0, 0}, {"spread over ~5 s", qMax(1, updates / 500), 10}};
    for (const Case &c : cases) {
        const Figures f = run(ids, c.perTick, c.tickMs);
        out() << QStringLiteral("%1  %2  %3  %4  %5  %6  %7\n")
                     .arg(QString::fromLatin1(c.name), -20)
                     .arg(f.wallS, 7, 'f', 2)
                     .arg(f.updateCpuMs, 13, 'f', 1)
                     .arg(f.updateCpuMs * 1000.0 / updates, 9, 'f', 2)
                     .arg(f.emissions, 9)
                     .arg(f.readerCpuMs, 13, 'f', 1)
                     .arg(f.success, 7);
        out().flush();
        // Every part ends "success"; a burst is announced once; a spread stream at least
        // every 2 s, so never fewer emissions than whole 2 s periods it lasted.
        ok = ok && f.success == parts;
        if (c.perTick <= 0)
            ok = ok && f.emissions == 1;
        else
            ok = ok && f.emissions >= int(f.wallS / 2.0);
    }
    out() << (ok ? "OK\n" : "FAILED\n");
    return ok ? 0 : 1;
}
