// Speed and memory of the road from an EasyEDA answer to a KiCad library.
//
// For every saved components answer: the symbol and footprint IR and their KiCad text, in
// memory, many rounds (IR + text); then the same with the import from the parsed answer in
// front (import + IR + text), per part over all answers and for the 565-pad BGA alone. Then
// one library of 100 and one of 10,000 parts (the answers in turn), each in a process of its
// own: every part imported and its IR built and held, as the library stage holds them, then
// the symbol library and the footprint library written; the time per part of the library
// write and of the whole, and the peak memory of the process.
//
// Run by hand: ./bench_KicadExport [rounds] [folder]
// With a folder, the libraries of one round are also written there for inspection.
// ./bench_KicadExport --library N runs one library of N parts and prints its figures.
// ./bench_KicadExport --write FOLDER only writes the libraries of every answer there, one
// library of all of them and one merged into an existing library, and stops: a change that
// must not alter the output is checked by comparing two such folders byte for byte.
// ./bench_KicadExport --profile [NAME|all] [ROUNDS] runs one round (or ROUNDS) of import + IR
// + KiCad text over all answers (or the one named) after a warm-up round, without timing or
// libraries, for profilers: valgrind --tool=callgrind --toggle-collect='*profileRound*'.
//
// Log messages are dropped instead of written, so the figures measure the export.

#include "export/core/FootprintIrBuilder.h"
#include "export/core/SymbolIrBuilder.h"
#include "export/kicad/ExporterFootprint.h"
#include "export/kicad/ExporterSymbol.h"
#include "import/EasyedaImporter.h"
#include "support/BenchmarkSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>

using namespace Corvane;

namespace {

void dropMessage(QtMsgType, const QMessageLogContext &, const QString &) {}

struct Component
{
    QString name;
    QJsonObject result; // the parsed answer
    QSharedPointer<SymbolData> symbol;
    QSharedPointer<FootprintData> footprint;
};

QList<Component> loadComponents()
{
    QList<Component> components;
    for (const Test::FixtureAnswer &answer : Test::loadFixtureAnswers()) {
        components.append({answer.id, answer.result,
                           EasyedaImporter::importSymbolData(answer.result),
                           EasyedaImporter::importFootprintData(answer.result)});
    }
    return components;
}

// IR and KiCad text of one component; returns the text length so that nothing is optimised
// away.
qsizetype exportOnce(ExporterSymbol &symbols, const Component &component)
{
    const SymbolIr symbol = buildSymbolIr(*component.symbol);
    const FootprintIr footprint = buildFootprintIr(*component.footprint);
    const QString symbolText = symbols.generateSymbolContent(symbol, component.name);
    const QString footprintText = ExporterFootprint::generateFootprintDocument(
        footprint, {QStringLiteral("../lib.3dmodels/model.wrl")});
    return symbolText.size() + footprintText.size();
}

// Import, IR and KiCad text of one component.
qsizetype importAndExportOnce(ExporterSymbol &symbols, const Component &component)
{
    Component imported = component;
    imported.symbol = EasyedaImporter::importSymbolData(component.result);
    imported.footprint = EasyedaImporter::importFootprintData(component.result);
    return exportOnce(symbols, imported);
}

// One library of `count` parts; prints "import+IR ms/part, write ms/part, peak MiB".
// Held: every part imported and its IR built and held first, then both libraries written
// from the lists. Streamed: the libraries written from parts imported and built one at a time
// as the writers ask for them, as the library stages do.
int runLibrary(const QList<Component> &components, int count, bool streamed, QTextStream &out)
{
    QTemporaryDir folder;
    const QString symbolPath = folder.filePath(QStringLiteral("lib.kicad_sym"));
    const QString footprintPath = folder.filePath(QStringLiteral("lib.pretty"));
    // Distinct parts have distinct names, as in a real bill of materials.
    const auto symbolAt = [&components](qsizetype i) {
        const Component &component = components.at(i % components.size());
        SymbolIr symbol = buildSymbolIr(*EasyedaImporter::importSymbolData(component.result));
        symbol.name += QStringLiteral("_%1").arg(i);
        symbol.footprintName += QStringLiteral("_%1").arg(i);
        return symbol;
    };
    const auto footprintAt = [&components](qsizetype i) {
        const Component &component = components.at(i % components.size());
        FootprintIr footprint =
            buildFootprintIr(*EasyedaImporter::importFootprintData(component.result));
        footprint.name += QStringLiteral("_%1").arg(i);
        return footprint;
    };
    ExporterSymbol symbolExporter;
    ExporterFootprint footprintExporter;
    QElapsedTimer timer;
    timer.start();
    qint64 built = 0;
    bool written = false;
    if (streamed) {
        written = symbolExporter.exportSymbolLibraryFrom(count, symbolAt, QStringLiteral("lib"),
                                                         symbolPath, false, false, QString()) &&
                  footprintExporter.exportFootprintLibraryFrom(
                      count, footprintAt, QStringLiteral("lib"), footprintPath, true, true,
                      QString(), QString(), false, QString());
    } else {
        QList<SymbolIr> symbols;
        QList<FootprintIr> footprints;
        symbols.reserve(count);
        footprints.reserve(count);
        for (int i = 0; i < count; ++i) {
            symbols.append(symbolAt(i));
            footprints.append(footprintAt(i));
        }
        built = timer.nsecsElapsed();
        timer.restart();
        written = symbolExporter.exportSymbolLibrary(symbols, QStringLiteral("lib"), symbolPath,
                                                     false, false, QString()) &&
                  footprintExporter.exportFootprintLibrary(footprints, QStringLiteral("lib"),
                                                           footprintPath, true, true, QString(),
                                                           QString(), false, QString());
    }
    const qint64 write = timer.nsecsElapsed();
    if (!written) {
        out << "library write failed" << Qt::endl;
        return 1;
    }
    out << double(built) / 1e6 / count << ' ' << double(write) / 1e6 / count << ' '
        << Test::peakResidentKiB() / 1024.0 << Qt::endl;
    return 0;
}

// Runs one library in a process of its own, so that its peak memory is its own.
bool libraryFigures(int count, bool streamed, double &buildMs, double &writeMs, double &peakMiB)
{
    QProcess process;
    process.start(QCoreApplication::applicationFilePath(),
                  {streamed ? QStringLiteral("--streamed") : QStringLiteral("--library"),
                   QString::number(count)});
    if (!process.waitForFinished(-1) || process.exitCode() != 0)
        return false;
    const QStringList figures =
        QString::fromLocal8Bit(process.readAllStandardOutput()).simplified().split(' ');
    if (figures.size() != 3)
        return false;
    buildMs = figures.at(0).toDouble();
    writeMs = figures.at(1).toDouble();
    peakMiB = figures.at(2).toDouble();
    return true;
}

double perSecond(qsizetype count, qint64 nanoseconds)
{
    return nanoseconds > 0 ? double(count) * 1e9 / double(nanoseconds) : 0.0;
}

void writeLibraries(const QList<Component> &components, const QString &folder)
{
    QDir().mkpath(folder);
    QList<SymbolIr> symbols;
    QList<FootprintIr> footprints;
    for (const Component &component : components) {
        symbols.append(buildSymbolIr(*component.symbol));
        footprints.append(buildFootprintIr(*component.footprint));
        ExporterSymbol symbols;
        symbols.exportSymbolLibrary({buildSymbolIr(*component.symbol)}, component.name,
                                    QDir(folder).filePath(component.name + ".kicad_sym"), false,
                                    false, QString());
        ExporterFootprint footprints;
        footprints.exportFootprintLibrary({buildFootprintIr(*component.footprint)}, component.name,
                                          QDir(folder).filePath(component.name + ".pretty"), true,
                                          true, QString(), QString(), false, QString());
    }
    // All answers in one library, and the second half merged into a library of the first.
    const QDir out(folder);
    ExporterSymbol symbolExporter;
    ExporterFootprint footprintExporter;
    symbolExporter.exportSymbolLibrary(symbols, QStringLiteral("all"),
                                       out.filePath(QStringLiteral("all.kicad_sym")), false, false,
                                       QString());
    footprintExporter.exportFootprintLibrary(
        footprints, QStringLiteral("all"), out.filePath(QStringLiteral("all.pretty")), true, false,
        QStringLiteral("All answers"), QStringLiteral("all answers"), true, folder);
    const qsizetype half = symbols.size() / 2;
    const QString merged = out.filePath(QStringLiteral("merged.kicad_sym"));
    symbolExporter.exportSymbolLibrary(symbols.mid(0, half), QStringLiteral("merged"), merged,
                                       false, false, QString());
    symbolExporter.exportSymbolLibrary(symbols.mid(half - 1), QStringLiteral("merged"), merged,
                                       true, true, QString());
}

// One round of import, IR and KiCad text over the components; kept apart so that an
// instruction-count profiler can collect this function alone.
Q_NEVER_INLINE qsizetype profileRound(ExporterSymbol &symbols, const QList<Component> &components)
{
    qsizetype checksum = 0;
    for (const Component &component : components)
        checksum += importAndExportOnce(symbols, component);
    return checksum;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    const int rounds = argc > 1 && !QByteArray(argv[1]).startsWith("--")
                           ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt())
                           : 50;

    qInstallMessageHandler(dropMessage);
    const QList<Component> components = loadComponents();
    if (components.isEmpty()) {
        out << "No components answers found below " << CORVANE_TEST_FIXTURES_DIR << Qt::endl;
        return 1;
    }
    if (argc > 2 && (QByteArray(argv[1]) == "--library" || QByteArray(argv[1]) == "--streamed"))
        return runLibrary(components, std::max(1, QString::fromLocal8Bit(argv[2]).toInt()),
                          QByteArray(argv[1]) == "--streamed", out);
    if (argc > 2 && QByteArray(argv[1]) == "--write") {
        writeLibraries(components, QString::fromLocal8Bit(argv[2]));
        return 0;
    }
    ExporterSymbol symbols;
    if (argc > 1 && QByteArray(argv[1]) == "--profile") {
        QList<Component> chosen = components;
        if (argc > 2 && QByteArray(argv[2]) != "all") {
            const QString name = QString::fromLocal8Bit(argv[2]);
            chosen.removeIf([&name](const Component &component) { return component.name != name; });
        }
        qsizetype checksum = 0;
        for (const Component &component : chosen) // warm-up
            checksum += importAndExportOnce(symbols, component);
        const int profiled = argc > 3 ? std::max(1, QString::fromLocal8Bit(argv[3]).toInt()) : 1;
        for (int round = 0; round < profiled; ++round)
            checksum += profileRound(symbols, chosen);
        out << chosen.size() << " components, checksum " << checksum << Qt::endl;
        return 0;
    }
    if (argc > 2)
        writeLibraries(components, QString::fromLocal8Bit(argv[2]));

    qsizetype checksum = 0;
    for (const Component &component : components) // warm-up
        checksum += exportOnce(symbols, component);

    QElapsedTimer timer;
    timer.start();
    for (int round = 0; round < rounds; ++round) {
        for (const Component &component : components)
            checksum += exportOnce(symbols, component);
    }
    const qint64 all = timer.nsecsElapsed();
    const qsizetype exported = qsizetype(rounds) * components.size();

    const auto largest = std::max_element(
        components.cbegin(), components.cend(), [](const Component &a, const Component &b) {
            return a.footprint->pads.size() < b.footprint->pads.size();
        });
    timer.restart();
    for (int round = 0; round < rounds; ++round)
        checksum += exportOnce(symbols, *largest);
    const qint64 single = timer.nsecsElapsed();

    out << "KiCad export (IR + symbol text + footprint text), " << components.size()
        << " components x " << rounds << " rounds" << Qt::endl;
    out << "  all fixtures: " << QString::number(perSecond(exported, all), 'f', 1)
        << " components/s (" << QString::number(double(all) / 1e6 / exported, 'f', 3) << " ms each)"
        << Qt::endl;
    out << "  " << largest->name << " (" << largest->footprint->pads.size()
        << " pads): " << QString::number(perSecond(rounds, single), 'f', 1) << " components/s"
        << Qt::endl;

    timer.restart();
    for (int round = 0; round < rounds; ++round) {
        for (const Component &component : components)
            checksum += importAndExportOnce(symbols, component);
    }
    const qint64 imported = timer.nsecsElapsed();
    timer.restart();
    for (int round = 0; round < rounds; ++round)
        checksum += importAndExportOnce(symbols, *largest);
    const qint64 importedSingle = timer.nsecsElapsed();
    out << "Import + IR + KiCad text" << Qt::endl;
    out << "  all fixtures: " << QString::number(double(imported) / 1e6 / exported, 'f', 3)
        << " ms per part" << Qt::endl;
    out << "  " << largest->name << ": "
        << QString::number(double(importedSingle) / 1e6 / rounds, 'f', 3) << " ms" << Qt::endl;

    const auto libraries = [&out](bool streamed) {
        out << (streamed ? "One library, streamed (each part imported, built and written in turn, "
                           "as the library stages do)"
                         : "One library, held (every part imported and its IR built and held, "
                           "then both libraries written)")
            << Qt::endl;
        double perPartAt[2] = {0.0, 0.0};
        const int sizes[2] = {100, 10000};
        for (int k = 0; k < 2; ++k) {
            double buildMs = 0.0;
            double writeMs = 0.0;
            double peakMiB = 0.0;
            if (!libraryFigures(sizes[k], streamed, buildMs, writeMs, peakMiB)) {
                out << "  " << sizes[k] << " parts: failed" << Qt::endl;
                return false;
            }
            perPartAt[k] = buildMs + writeMs;
            out << "  " << sizes[k] << " parts: ";
            if (!streamed)
                out << "import + IR " << QString::number(buildMs, 'f', 3) << " ms/part, ";
            out << (streamed ? "import + IR + library write " : "library write ")
                << QString::number(writeMs, 'f', 3) << " ms/part, peak memory "
                << QString::number(peakMiB, 'f', 0) << " MiB" << Qt::endl;
        }
        out << "  cost per part at 10,000 / at 100: "
            << QString::number(perPartAt[1] / perPartAt[0], 'f', 2) << Qt::endl;
        return true;
    };
    if (!libraries(true) || !libraries(false))
        return 1;
    out << "  checksum " << checksum << Qt::endl;
    return 0;
}
