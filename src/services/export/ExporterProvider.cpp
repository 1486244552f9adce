#include "services/export/ExporterProvider.h"

#include "export/core/ExporterFactory.h"

#include <QMutex>
#include <QMutexLocker>

namespace Corvane {

namespace {

QMutex factoryMutex;
ExporterProvider::FootprintFactory footprintStandIn;
ExporterProvider::SymbolFactory symbolStandIn;

} // namespace

std::unique_ptr<IFootprintExporter> ExporterProvider::footprintExporter(int targetFormat)
{
    ExporterProvider::FootprintFactory standIn;
    {
        QMutexLocker locker(&factoryMutex);
        standIn = footprintStandIn;
    }
    if (standIn) {
        if (auto exporter = standIn(targetFormat))
            return exporter;
    }
    return createFootprintExporter(targetFormat);
}

std::unique_ptr<ISymbolExporter> ExporterProvider::symbolExporter(int targetFormat)
{
    ExporterProvider::SymbolFactory standIn;
    {
        QMutexLocker locker(&factoryMutex);
        standIn = symbolStandIn;
    }
    if (standIn) {
        if (auto exporter = standIn(targetFormat))
            return exporter;
    }
    return createSymbolExporter(targetFormat);
}

void ExporterProvider::setFactoriesForTesting(const FootprintFactory &footprint,
                                              const SymbolFactory &symbol)
{
    QMutexLocker locker(&factoryMutex);
    footprintStandIn = footprint;
    symbolStandIn = symbol;
}

} // namespace Corvane
