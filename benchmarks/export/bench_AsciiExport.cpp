// Speed of the ASCII library exporters (Xpedition, PADS, CADSTAR, P-CAD): 1,000 footprints
// and 1,000 symbols (the saved components answers, repeated and renamed) go through each
// writer into a temporary folder. Reported in items per second per format; a writer that
// refuses a fixture is given only the fixtures it accepts, repeated to the same count.
// Run by hand: ./bench_AsciiExport [items]   (default 1000)

#include "export/ascii/ExporterCadstarLibrary.h"
#include "export/ascii/ExporterPadsFootprint.h"
#include "export/ascii/ExporterPadsSymbol.h"
#include "export/ascii/ExporterPcadFootprint.h"
#include "export/ascii/ExporterPcadSymbol.h"
#include "export/ascii/ExporterXpeditionFootprint.h"
#include "export/ascii/ExporterXpeditionSymbol.h"
#include "support/AsciiExportFixtures.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextStream>

#include <functional>

using namespace Corvane;

namespace {

// Installed in main as Qt's message handler, so that warnings logged during a timed run cost no
// terminal output.
void dropMessage(QtMsgType, const QMessageLogContext &, const QString &) {}

// The stream is built on the first call and then shared, so all result lines go through one buffer
// on stdout.
QTextStream &out()
{
    static QTextStream stream(stdout);
    return stream;
}

// `count` copies of the accepted records, each under its own name.
template<typename Record>
QList<Record> repeated(const QList<Record> &accepted, int count)
{
    QList<Record> records;
    // The emptiness test belongs in the loop condition: it stops the loop before i %
    // accepted.size() could divide by zero, and an empty input gives an empty list. With 3
    // accepted records and a count of 5, the indices taken are 0, 1, 2, 0, 1.
    for (int i = 0; !accepted.isEmpty() && i < count; ++i) {
        Record record = accepted.at(i % accepted.size());
        // The suffix is the position in the whole run, not the round, so copies of one record
        // differ: with 3 records, the first one returns as _0, _3, _6.
        record.name += QStringLiteral("_%1").arg(i);
        records.append(record);
    }
    return records;
}

// Calls run exactly once and times only that call, so lists have to be filtered and repeated
// beforehand. The items argument serves only as the printed count and the dividend of the rate,
// and must match what run writes. A false result still prints the line, with a mark at its end.
void report(const QString &format, int items, const std::function<bool()> &run)
{
    QElapsedTimer timer;
    timer.start();
    const bool ok = run();
    // The floor of one nanosecond keeps the division below finite. For example, 1000 items in 0.25
    // s are reported as 4000 items/s.
    const double seconds = std::max(timer.nsecsElapsed() / 1e9, 1e-9);
    // Each arg() fills the lowest marker left, so the calls must stay in the order of %1 to %5.
    // The width of -28 pads the label on the right, which just fits the longest one, "P-CAD
    // symbols and components". Qt::endl flushes, so a result shows before the next format starts.
    out() << QStringLiteral("%1: %2 items in %3 s, %4 items/s%5")
                 .arg(format, -28)
                 .arg(items)
                 .arg(seconds, 0, 'f', 3)
                 .arg(items / seconds, 0, 'f', 0)
                 .arg(ok ? QString() : QStringLiteral(" (FAILED)"))
          << Qt::endl;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    qInstallMessageHandler(dropMessage);
    // Text that is not a number converts to 0, and repeated() then returns empty lists.
    const int count = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 1000;
    // The folder is deleted with its contents when main returns, so it has to outlive every block
    // that writes into it.
    QTemporaryDir dir;
    const QList<Test::FixturePart> parts = Test::loadFixtureParts();

    QList<FootprintIr> footprints;
    QList<SymbolIr> symbols;
    for (const Test::FixturePart &part : parts) {
        footprints.append(part.footprint);
        symbols.append(part.symbol);
    }
    // Asks the predicate once per original fixture and repeats only the survivors, so probing
    // costs the same whatever the count is and stays outside the timed call.
    const auto acceptedFootprints = [&](const std::function<bool(const FootprintIr &)> &accepts) {
        QList<FootprintIr> accepted;
        // The const view keeps the loop from detaching the shared list, which would copy it.
        for (const FootprintIr &f : std::as_const(footprints))
            if (accepts(f))
                accepted.append(f);
        return repeated(accepted, count);
    };
    const auto acceptedSymbols = [&](const std::function<bool(const SymbolIr &)> &accepts) {
        QList<SymbolIr> accepted;
        for (const SymbolIr &s : std::as_const(symbols))
            if (accepts(s))
                accepted.append(s);
        return repeated(accepted, count);
    };

    {
        // No probe here: every fixture goes to this writer. The block scope frees the list and the
        // exporter before the next format is measured.
        const QList<FootprintIr> list = repeated(footprints, count);
        ExporterXpeditionFootprint exporter;
        report("Xpedition footprints", list.size(), [&] {
            return exporter.exportFootprintLibrary(list, "B", dir.filePath("x_Footprints.zip"),
                                                   false, false, {}, {}, false, {});
        });
    }
    {
        const QList<SymbolIr> list = repeated(symbols, count);
        ExporterXpeditionSymbol exporter;
        report("Xpedition symbols", list.size(), [&] {
            return exporter.exportSymbolLibrary(list, "B", dir.filePath("x_Symbols.zip"), false,
                                                false, {});
        });
    }
    {
        const QList<FootprintIr> list = acceptedFootprints([&](const FootprintIr &f) {
            // A new exporter for each probe keeps anything a refused fixture leaves in the object
            // away from the next probe and from the exporter that is timed.
            ExporterPadsFootprint probe;
            return probe.exportFootprint(f, dir.filePath("probe.d"), {});
        });
        ExporterPadsFootprint exporter;
        report("PADS decals", list.size(), [&] {
            return exporter.exportFootprintLibrary(list, "B", dir.filePath("p_PADS"), false, false,
                                                   {}, {}, false, {});
        });
    }
    {
        const QList<SymbolIr> list = acceptedSymbols([&](const SymbolIr &s) {
            QStringList messages;
            // A library of one symbol is built just to see whether it is refused. Null is the sign
            // of refusal, so a result that is empty but not null would count as accepted. The
            // messages are discarded.
            return !ExporterPadsSymbol::buildLibrary({s}, {}, messages).decals.isNull();
        });
        ExporterPadsSymbol exporter;
        report("PADS schematic decals", list.size(), [&] {
            return exporter.exportSymbolLibrary(list, "B", dir.filePath("p_PADS.c"), false, false,
                                                {});
        });
    }
    {
        const QList<FootprintIr> list = acceptedFootprints([&](const FootprintIr &f) {
            QStringList messages;
            return !ExporterCadstarLibrary::buildFootprintLibrary({f}, {}, messages).isNull();
        });
        // Symbols are filtered apart from footprints, so a part whose footprint is refused can
        // still supply its symbol, and the two lists may come from different fixtures.
        const QList<SymbolIr> symbolList = acceptedSymbols([&](const SymbolIr &s) {
            QStringList messages;
            return !ExporterCadstarLibrary::buildSymbolLibrary({s}, {}, messages).isNull();
        });
        // One exporter writes both libraries, each to its own file and under its own timer, so the
        // two rates stay separate.
        ExporterCadstarLibrary exporter;
        report("CADSTAR packages", list.size(), [&] {
            return exporter.exportFootprintLibrary(list, "B", dir.filePath("c.lib"), false, false,
                                                   {}, {}, false, {});
        });
        report("CADSTAR components", symbolList.size(), [&] {
            return exporter.exportSymbolLibrary(symbolList, "B", dir.filePath("s.lib"), false,
                                                false, {});
        });
    }
    {
        // The probe uses the static builder, while the timed run goes through
        // exportFootprintLibrary and so includes writing to the folder.
        const QList<FootprintIr> list = acceptedFootprints([&](const FootprintIr &f) {
            QStringList messages;
            return !ExporterPcadFootprint::buildPatternLibrary({f}, {}, messages).isNull();
        });
        ExporterPcadFootprint exporter;
        report("P-CAD patterns", list.size(), [&] {
            return exporter.exportFootprintLibrary(list, "B", dir.filePath("p.lia"), false, false,
                                                   {}, {}, false, {});
        });
    }
    {
        const QList<SymbolIr> list = acceptedSymbols([&](const SymbolIr &s) {
            QStringList messages;
            return !ExporterPcadSymbol::buildSymbolLibrary({s}, {}, messages).isNull();
        });
        ExporterPcadSymbol exporter;
        report("P-CAD symbols and components", list.size(), [&] {
            return exporter.exportSymbolLibrary(list, "B", dir.filePath("p_PCAD_SCH.lia"), false,
                                                false, {});
        });
    }
    return 0;
}
