// Speed of the KiCad export: for every saved components answer (imported once, beforehand),
// the symbol and footprint IR are built and turned into KiCad symbol and footprint text, in
// memory, many rounds. Reported in components per second; the 565-pad BGA is also timed on
// its own. Run by hand: ./bench_KicadExport [rounds] [folder]
// With a folder, the libraries of one round are also written there for inspection.
//
// Log messages are dropped instead of written, so the figures measure the export.

#include "export/core/FootprintIrBuilder.h"
#include "export/core/SymbolIrBuilder.h"
#include "export/kicad/ExporterFootprint.h"
#include "export/kicad/ExporterSymbol.h"
#include "import/EasyedaImporter.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QTextStream>

#include <algorithm>

using namespace Corvane;

namespace {

void dropMessage(QtMsgType, const QMessageLogContext &, const QString &) {}

struct Component
{
    QString name;
    QSharedPointer<SymbolData> symbol;
    QSharedPointer<FootprintData> footprint;
};

QList<Component> loadComponents()
{
    QList<Component> components;
    const QDir folder(QStringLiteral(CORVANE_TEST_FIXTURES_DIR "/easyeda"));
    for (const QFileInfo &info :
         folder.entryInfoList({QStringLiteral("C*.json")}, QDir::Files, QDir::Name)) {
        QFile file(info.absoluteFilePath());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QJsonObject result = QJsonDocument::fromJson(file.readAll())
                                       .object()
                                       .value(QStringLiteral("result"))
                                       .toObject();
        if (!result.isEmpty())
            components.append({info.baseName(), EasyedaImporter::importSymbolData(result),
                               EasyedaImporter::importFootprintData(result)});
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

double perSecond(qsizetype count, qint64 nanoseconds)
{
    return nanoseconds > 0 ? double(count) * 1e9 / double(nanoseconds) : 0.0;
}

void writeLibraries(const QList<Component> &components, const QString &folder)
{
    QDir().mkpath(folder);
    for (const Component &component : components) {
        ExporterSymbol symbols;
        symbols.exportSymbolLibrary({buildSymbolIr(*component.symbol)}, component.name,
                                    QDir(folder).filePath(component.name + ".kicad_sym"), false,
                                    false, QString());
        ExporterFootprint footprints;
        footprints.exportFootprintLibrary({buildFootprintIr(*component.footprint)}, component.name,
                                          QDir(folder).filePath(component.name + ".pretty"), true,
                                          true, QString(), QString(), false, QString());
    }
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    const int rounds = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 50;

    qInstallMessageHandler(dropMessage);
    const QList<Component> components = loadComponents();
    if (components.isEmpty()) {
        out << "No components answers found below " << CORVANE_TEST_FIXTURES_DIR << Qt::endl;
        return 1;
    }
    if (argc > 2)
        writeLibraries(components, QString::fromLocal8Bit(argv[2]));

    ExporterSymbol symbols;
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
    out << "  checksum " << checksum << Qt::endl;
    return 0;
}
