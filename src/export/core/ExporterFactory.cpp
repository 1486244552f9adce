#include "export/core/ExporterFactory.h"

#include "export/altium/ExporterAltiumFootprint.h"
#include "export/altium/ExporterAltiumSymbol.h"
#include "export/ascii/ExporterCadstarLibrary.h"
#include "export/ascii/ExporterPadsFootprint.h"
#include "export/ascii/ExporterPadsSymbol.h"
#include "export/ascii/ExporterPcadFootprint.h"
#include "export/ascii/ExporterPcadSymbol.h"
#include "export/ascii/ExporterXpeditionFootprint.h"
#include "export/ascii/ExporterXpeditionSymbol.h"
#include "export/horizon/ExporterHorizonLibrary.h"
#include "export/kicad/ExporterFootprint.h"
#include "export/kicad/ExporterSymbol.h"
#include "export/librepcb/ExporterLibrePcbLibrary.h"
#include "export/package/ExporterAllegroFootprint.h"
#include "export/package/ExporterEagleFootprint.h"
#include "export/package/ExporterOrcadSymbol.h"

namespace Corvane {

namespace {

using FootprintFactory = std::unique_ptr<IFootprintExporter> (*)();
using SymbolFactory = std::unique_ptr<ISymbolExporter> (*)();

template<typename Exporter>
std::unique_ptr<IFootprintExporter> makeFootprintExporter()
{
    return std::make_unique<Exporter>();
}

// For a combined writer this hands out the symbol side of a whole new object.
template<typename Exporter>
std::unique_ptr<ISymbolExporter> makeSymbolExporter()
{
    return std::make_unique<Exporter>();
}

struct ExporterFactoryEntry
{
    TargetFormat format;
    FootprintFactory footprint; // null: the target has no footprint exporter
    SymbolFactory symbol;       // null: the target has no symbol exporter
};

// The one table of exporters by target. A target without an exporter yet has null entries;
// a writer added later takes its place here and nowhere else. A combined writer puts the same
// class in both columns.
const ExporterFactoryEntry kExporters[] = {
    {TargetFormat::KiCad, &makeFootprintExporter<ExporterFootprint>,
     &makeSymbolExporter<ExporterSymbol>},
    {TargetFormat::Altium, &makeFootprintExporter<ExporterAltiumFootprint>,
     &makeSymbolExporter<ExporterAltiumSymbol>},
    {TargetFormat::Xpedition, &makeFootprintExporter<ExporterXpeditionFootprint>,
     &makeSymbolExporter<ExporterXpeditionSymbol>},
    {TargetFormat::Allegro, &makeFootprintExporter<ExporterAllegroFootprint>,
     &makeSymbolExporter<ExporterAllegroFootprint>},
    {TargetFormat::Pads, &makeFootprintExporter<ExporterPadsFootprint>,
     &makeSymbolExporter<ExporterPadsSymbol>},
    {TargetFormat::Eagle, &makeFootprintExporter<ExporterEagleFootprint>,
     &makeSymbolExporter<ExporterEagleFootprint>},
    {TargetFormat::Pcad, &makeFootprintExporter<ExporterPcadFootprint>,
     &makeSymbolExporter<ExporterPcadSymbol>},
    {TargetFormat::Cadstar, &makeFootprintExporter<ExporterCadstarLibrary>,
     &makeSymbolExporter<ExporterCadstarLibrary>},
    // Symbols only: never a footprint exporter.
    {TargetFormat::Orcad, nullptr, &makeSymbolExporter<ExporterOrcadSymbol>},
    {TargetFormat::LibrePcb, &makeFootprintExporter<ExporterLibrePcbLibrary>,
     &makeSymbolExporter<ExporterLibrePcbLibrary>},
    {TargetFormat::Horizon, &makeFootprintExporter<ExporterHorizonLibrary>,
     &makeSymbolExporter<ExporterHorizonLibrary>},
};

const ExporterFactoryEntry *findEntry(int targetFormat)
{
    for (const ExporterFactoryEntry &entry : kExporters) {
        if (static_cast<int>(entry.format) == targetFormat)
            return &entry;
    }
    return nullptr;
}

} // namespace

std::unique_ptr<IFootprintExporter> createFootprintExporter(int targetFormat)
{
    const ExporterFactoryEntry *entry = findEntry(targetFormat);
    if (entry == nullptr || entry->footprint == nullptr)
        return nullptr;
    return entry->footprint();
}

std::unique_ptr<ISymbolExporter> createSymbolExporter(int targetFormat)
{
    const ExporterFactoryEntry *entry = findEntry(targetFormat);
    if (entry == nullptr || entry->symbol == nullptr)
        return nullptr;
    return entry->symbol();
}

} // namespace Corvane
