#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace Corvane {

// What a component record keeps of its symbol and footprint while their element lists are set
// aside (see PartGeometry): where they are read back from, and what could only be said of the
// whole symbol.
//
// The record's symbol and footprint stay, with their info, bounding box and 3D model; their
// pins, pads, lines and texts are read again from the component cache's CAD file of the part,
// which must still be the file they came from.
struct ParkedGeometry
{
    QString componentId;   // the part whose cached CAD file holds the geometry
    qsizetype cadSize = 0; // size of that file when the geometry was set aside
    size_t cadHash = 0;    // keyed hash of its bytes then
    // SymbolData::validate() of the whole symbol.
    QStringList symbolDiagnostics;
};

} // namespace Corvane
