// Cost of the Altium (PcbLib + SchLib) and Allegro (full import package) library writers, per
// part and for a large library. Every saved answer a writer accepts is written alone into
// <folder>/parts/<id>/, then `count` copies (the accepted answers repeated under their own
// names) into <folder>/many/. The files are kept, so two builds can be compared with diff -r.
// Reports the time and the peak memory of the process; run one target per process to see its
// own peak (instruction counts under callgrind are the steadier figure on a busy machine).
// Run by hand: ./bench_AltiumAllegroLibraries <folder> [count] [altium|allegro|all]
//
// Log messages are dropped instead of written, so the figures measure the export.

#include "export/altium/ExporterAltiumFootprint.h"
#include "export/altium/ExporterAltiumSymbol.h"
#include "export/package/ExporterAllegroFootprint.h"
#include "support/BenchmarkSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTextStream>

#include <algorithm>

using namespace Corvane;

namespace {

void dropMessage(QtMsgType, const QMessageLogContext &, const QString &) {}

// The fixture items, without their 3D models.
QList<LibraryExportItem> loadItems()
{
    QList<LibraryExportItem> items = Test::loadFixtureItems();
    for (LibraryExportItem &item : items)
        item.footprint.models.clear();
    return items;
}

bool writeAltium(const QList<LibraryExportItem> &items, const QString &folder)
{
    QList<FootprintIr> footprints;
    QList<SymbolIr> symbols;
    for (const LibraryExportItem &item : items) {
        footprints.append(item.footprint);
        symbols.append(item.symbol);
    }
    QDir().mkpath(folder);
    ExporterAltiumFootprint footprintExporter;
    const bool footprintsOk = footprintExporter.exportFootprintLibrary(
        footprints, QStringLiteral("bench"), QDir(folder).filePath(QStringLiteral("bench.PcbLib")),
        false, false, QString(), QString(), false, QString());
    ExporterAltiumSymbol symbolExporter;
    const bool symbolsOk = symbolExporter.exportSymbolLibrary(
        symbols, QStringLiteral("bench"), QDir(folder).filePath(QStringLiteral("bench.SchLib")),
        false, false, QString());
    return footprintsOk && symbolsOk;
}

bool writeAllegro(const QList<LibraryExportItem> &items, const QString &folder)
{
    QDir().mkpath(folder);
    ExporterAllegroFootprint exporter;
    return exporter.exportFullLibrary(items, QStringLiteral("bench"),
                                      QDir(folder).filePath(QStringLiteral("bench_Allegro")), false,
                                      QString());
}

using Writer = bool (*)(const QList<LibraryExportItem> &, const QString &);

void measure(QTextStream &out, const QString &label, Writer write,
             const QList<LibraryExportItem> &all, const QString &folder, int count)
{
    QList<LibraryExportItem> accepted;
    QElapsedTimer timer;
    timer.start();
    for (const LibraryExportItem &item : all) {
        if (write({item},
                  QDir(folder).filePath(QStringLiteral("parts/%1/%2").arg(item.lcscId, label))))
            accepted.append(item);
    }
    const qint64 partsNs = timer.nsecsElapsed();
    out << label << ": " << accepted.size() << " of " << all.size() << " parts alone in "
        << partsNs / 1e6 << " ms, peak memory " << Test::peakResidentKiB() / 1024.0 << " MiB"
        << Qt::endl;

    const QList<LibraryExportItem> items = Test::repeatedItems(accepted, count);
    timer.restart();
    const bool ok = write(items, QDir(folder).filePath(QStringLiteral("many/%1").arg(label)));
    const qint64 manyNs = timer.nsecsElapsed();
    out << label << ": " << items.size() << " parts in one library " << (ok ? "written" : "FAILED")
        << " in " << manyNs / 1e6 << " ms (" << manyNs / 1e3 / std::max<qsizetype>(1, items.size())
        << " us a part), peak memory " << Test::peakResidentKiB() / 1024.0 << " MiB" << Qt::endl;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    if (argc < 2) {
        out << "usage: bench_AltiumAllegroLibraries <folder> [count] [altium|allegro|all]"
            << Qt::endl;
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const int count = argc > 2 ? std::max(1, QString::fromLocal8Bit(argv[2]).toInt()) : 1000;
    const QString which = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QStringLiteral("all");

    qInstallMessageHandler(dropMessage);
    const QList<LibraryExportItem> all = loadItems();
    if (all.isEmpty()) {
        out << "No components answers found below " << CORVANE_TEST_FIXTURES_DIR << Qt::endl;
        return 1;
    }
    out << "after loading " << all.size() << " answers: peak memory "
        << Test::peakResidentKiB() / 1024.0 << " MiB" << Qt::endl;
    if (which == QLatin1String("altium") || which == QLatin1String("all"))
        measure(out, QStringLiteral("altium"), writeAltium, all, folder, count);
    if (which == QLatin1String("allegro") || which == QLatin1String("all"))
        measure(out, QStringLiteral("allegro"), writeAllegro, all, folder, count);
    return 0;
}
