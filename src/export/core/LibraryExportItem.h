#pragma once

#include "export/core/FootprintIr.h"
#include "export/core/Model3DIr.h"
#include "export/core/SymbolIr.h"

#include <QString>

namespace Corvane {

// One whole component for the writers of combined libraries (symbols, footprints and their
// links in one file or folder). Members are default-constructed when the component lacks the
// matching record.
struct LibraryExportItem
{
    QString lcscId;      // catalogue part number, upper case; empty when unknown
    QString name;        // the catalogue title of the part
    QString description; // the symbol's description; empty without a symbol
    QString prefix;      // designator prefix
    QString package;
    QString manufacturer;
    QString manufacturerPart;
    QString datasheet; // datasheet address
    SymbolIr symbol;
    FootprintIr footprint;
    Model3DIr model3D;
};

} // namespace Corvane
