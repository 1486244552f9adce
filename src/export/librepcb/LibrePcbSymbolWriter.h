#pragma once

#include "export/core/SymbolIr.h"
#include "export/librepcb/LibrePcbLibraryFiles.h"

#include <QString>
#include <QStringList>

namespace Corvane {

// Writes one symbol as a LibrePCB symbol element: sym/<uuid>/symbol.lp with its marker. The
// symbol IR and LibrePCB both grow y upward, so coordinates are taken as they are; pins are
// moved onto the 2.54 mm grid (outward, the length growing by the move) and texts far from
// the drawing go below it. Multi-unit symbols and elements LibrePCB cannot draw are refused
// before anything is written.
class LibrePcbSymbolWriter
{
public:
    static bool write(const SymbolIr &symbol, const QString &libraryDir, QStringList &messages);
    // The symbol as write makes it, with the same messages, and nothing written: false when
    // the symbol is refused. Without an element only the verdict and messages are made. Only
    // reads its arguments.
    static bool build(const SymbolIr &symbol, LibrePcbElement *element, QStringList &messages);
};

} // namespace Corvane
