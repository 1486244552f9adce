#pragma once

#include "export/core/LibraryExportItem.h"
#include "export/core/SymbolIr.h"

#include <QString>
#include <QStringList>

namespace Corvane {

// The chain of one Horizon component: units and symbols of its gates, the entity, the package
// with its padstacks and models, and the part whose pad map joins package pads to unit pins.

// The key of a component's identifiers and file names: its LCSC number, else its symbol name.
QString horizonComponentKey(const LibraryExportItem &item);

// The suffix of gate k of a multi-gate component: "A" to "Z", then "AA", "AB", ...
QString horizonGateSuffix(int part);

// Every file of one complete component; false at the first refusal or failed write (files
// written before stay; the export stage commits nothing then).
bool writeHorizonComponent(const LibraryExportItem &item, const QString &poolDir, bool embed3D,
                           QStringList &messages);

// Units, symbols and the entity of one symbol (a symbol-only export, keyed by its name).
bool writeHorizonSymbolEntities(const SymbolIr &symbol, const QString &poolDir,
                                QStringList &messages);

} // namespace Corvane
