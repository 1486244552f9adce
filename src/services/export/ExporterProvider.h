#pragma once

#include "export/core/IFootprintExporter.h"
#include "export/core/ISymbolExporter.h"

#include <functional>
#include <memory>

namespace Corvane {

// Where the library stages take their exporters: the factories of the export core, unless a
// test has installed stand-ins (to try the rules of targets whose writers are elsewhere).
class ExporterProvider
{
public:
    using FootprintFactory = std::function<std::unique_ptr<IFootprintExporter>(int)>;
    using SymbolFactory = std::function<std::unique_ptr<ISymbolExporter>(int)>;

    static std::unique_ptr<IFootprintExporter> footprintExporter(int targetFormat);
    static std::unique_ptr<ISymbolExporter> symbolExporter(int targetFormat);

    // For tests: replaces the factories (an empty function restores the export core's one).
    // A stand-in may return null to fall back to the export core for a target. Thread-safe.
    static void setFactoriesForTesting(const FootprintFactory &footprint,
                                       const SymbolFactory &symbol);
};

} // namespace Corvane
