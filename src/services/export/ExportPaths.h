#pragma once

#include "services/export/ExportRecords.h"

#include <QString>

namespace Corvane {

// The output places of a run, resolved the same way by every stage.

// outputPath, or "<current folder>/export" when it is empty.
QString resolveOutputDirectory(const ExportOptions &options);
// libName made safe as a file-name stem, or "Corvane" when it is empty.
QString resolveLibraryName(const ExportOptions &options);

} // namespace Corvane
