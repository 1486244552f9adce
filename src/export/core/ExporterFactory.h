#pragma once

#include "export/core/IFootprintExporter.h"
#include "export/core/ISymbolExporter.h"
#include "export/core/TargetFormat.h"

#include <memory>

namespace Corvane {

// The exporters of each target format. Every call creates a new exporter owned by the caller,
// or returns null when the target has no such exporter (yet): callers must handle null.
// For writers of combined libraries the symbol factory returns the ISymbolExporter side of
// one new object; destroying it destroys the whole object. Reentrant.
std::unique_ptr<IFootprintExporter> createFootprintExporter(int targetFormat);
std::unique_ptr<ISymbolExporter> createSymbolExporter(int targetFormat);

inline std::unique_ptr<IFootprintExporter> createFootprintExporter(TargetFormat format)
{
    return createFootprintExporter(static_cast<int>(format));
}

inline std::unique_ptr<ISymbolExporter> createSymbolExporter(TargetFormat format)
{
    return createSymbolExporter(static_cast<int>(format));
}

} // namespace Corvane
