// Speed, size and memory of the Altium footprint library writer.
//  1. 500 uniquely named footprints (the saved answers repeated, no models), built from the IR
//     and written as one .PcbLib: footprints per second, file size (past the DIFAT threshold)
//     and the peak memory of the process. Release builds must stay under 2 s.
//  2. 50 footprints each with a 1 MB synthetic STEP model: STEP megabytes embedded per second.
//  3. 500 uniquely named symbols (the saved answers repeated), converted from the IR and written
//     as one .SchLib: symbols per second and file size.
// Run by hand: ./bench_AltiumPcbLib [folder]; the libraries go to the folder (default: a
// temporary one, removed afterwards).
//
// Log messages are dropped instead of written, so the figures measure the export.

#include "export/altium/ExporterAltiumFootprint.h"
#include "export/altium/ExporterAltiumSymbol.h"
#include "export/core/FootprintIrBuilder.h"
#include "export/core/SymbolIrBuilder.h"
#include "import/EasyedaImporter.h"
#include "support/BenchmarkSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextStream>

using namespace Corvane;

namespace {

void dropMessage(QtMsgType, const QMessageLogContext &, const QString &) {}

// n symbols cycling through the fixtures, each with its own name.
QList<SymbolIr> repeatedSymbols(int n)
{
    QList<SymbolIr> fixtures;
    for (const Test::FixtureAnswer &answer : Test::loadFixtureAnswers()) {
        if (const auto data = EasyedaImporter::importSymbolData(answer.result))
            fixtures.append(buildSymbolIr(*data));
    }
    QList<SymbolIr> symbols;
    for (int i = 0; i < n && !fixtures.isEmpty(); ++i) {
        SymbolIr symbol = fixtures.at(i % fixtures.size());
        symbol.name = QStringLiteral("S%1_%2").arg(i, 4, 10, QLatin1Char('0')).arg(symbol.name);
        symbols.append(symbol);
    }
    return symbols;
}

// The fixtures' footprints, without 3D models.
QList<FootprintIr> loadFootprints()
{
    QList<FootprintIr> footprints;
    for (const Test::FixtureAnswer &answer : Test::loadFixtureAnswers()) {
        if (const auto data = EasyedaImporter::importFootprintData(answer.result)) {
            FootprintIr footprint = buildFootprintIr(*data);
            footprint.models.clear();
            footprints.append(footprint);
        }
    }
    return footprints;
}

// n footprints cycling through the fixtures, each with its own name.
QList<FootprintIr> repeated(const QList<FootprintIr> &fixtures, int n)
{
    QList<FootprintIr> footprints;
    for (int i = 0; i < n; ++i) {
        FootprintIr footprint = fixtures.at(i % fixtures.size());
        footprint.name =
            QStringLiteral("FP%1_%2").arg(i, 4, 10, QLatin1Char('0')).arg(footprint.name);
        footprints.append(footprint);
    }
    return footprints;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    qInstallMessageHandler(dropMessage);
    QTextStream out(stdout);
    QTemporaryDir temporary;
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : temporary.path();
    QDir().mkpath(folder);

    const QList<FootprintIr> fixtures = loadFootprints();
    if (fixtures.isEmpty()) {
        out << "no fixtures found\n";
        return 1;
    }

    const QList<FootprintIr> plain = repeated(fixtures, 500);
    const QString plainPath = QDir(folder).filePath(QStringLiteral("plain.PcbLib"));
    ExporterAltiumFootprint exporter;
    QElapsedTimer timer;
    timer.start();
    const bool plainOk =
        exporter.exportFootprintLibrary(plain, QStringLiteral("plain"), plainPath, false, false,
                                        QString(), QString(), false, QString());
    const qint64 plainNs = timer.nsecsElapsed();
    out << "500 footprints without models: " << (plainOk ? "written" : "FAILED") << " in "
        << plainNs / 1e6 << " ms, " << 500 * 1e9 / double(plainNs) << " footprints/s, "
        << QFileInfo(plainPath).size() / 1024.0 / 1024.0 << " MiB, peak memory "
        << Test::peakResidentKiB() / 1024.0 << " MiB"
        << (plainNs < 2000000000LL ? "" : "  (over 2 s!)") << "\n";

    QList<FootprintIr> modelled = repeated(fixtures, 50);
    QRandomGenerator generator(7);
    qint64 stepBytes = 0;
    for (FootprintIr &footprint : modelled) {
        Model3DIr model;
        model.name = footprint.name + QStringLiteral(".step");
        QByteArray step = "ISO-10303-21;\nDATA;\n";
        while (step.size() < 1024 * 1024) {
            step += "#" + QByteArray::number(generator.bounded(100000)) + "=CARTESIAN_POINT('',(" +
                    QByteArray::number(generator.generateDouble(), 'f', 6) + ",0.,0.));\n";
        }
        model.stepData = step;
        stepBytes += step.size();
        footprint.models = {model};
    }
    const QString modelPath = QDir(folder).filePath(QStringLiteral("models.PcbLib"));
    timer.restart();
    const bool modelOk =
        exporter.exportFootprintLibrary(modelled, QStringLiteral("models"), modelPath, false, true,
                                        QString(), QString(), false, QString());
    const qint64 modelNs = timer.nsecsElapsed();
    out << "50 footprints with 1 MB STEP each: " << (modelOk ? "written" : "FAILED") << " in "
        << modelNs / 1e6 << " ms, " << stepBytes / 1e6 / (modelNs / 1e9) << " STEP MB/s, "
        << QFileInfo(modelPath).size() / 1024.0 / 1024.0 << " MiB file, peak memory "
        << Test::peakResidentKiB() / 1024.0 << " MiB\n";

    const QList<SymbolIr> symbols = repeatedSymbols(500);
    const QString symbolPath = QDir(folder).filePath(QStringLiteral("symbols.SchLib"));
    ExporterAltiumSymbol symbolExporter;
    timer.restart();
    const bool symbolOk = symbolExporter.exportSymbolLibrary(symbols, QStringLiteral("symbols"),
                                                             symbolPath, false, false, QString());
    const qint64 symbolNs = timer.nsecsElapsed();
    out << symbols.size() << " symbols: " << (symbolOk ? "written" : "FAILED") << " in "
        << symbolNs / 1e6 << " ms, " << symbols.size() * 1e9 / double(symbolNs) << " symbols/s, "
        << QFileInfo(symbolPath).size() / 1024.0 / 1024.0 << " MiB\n";
    return plainOk && modelOk && symbolOk ? 0 : 1;
}
