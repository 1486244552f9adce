#pragma once

#include "export/core/FootprintIr.h"
#include "export/librepcb/LibrePcbLibraryFiles.h"

#include <QString>
#include <QStringList>

namespace Corvane {

// Writes one footprint as a LibrePCB package element: pkg/<uuid>/package.lp with its marker
// and, when 3D data is included, the model files beside it. The whole text is built before
// anything is written, so a refused footprint leaves the library untouched.
//
// The footprint IR grows y downward, a package upward: every coordinate goes through
// LibrePcbGeometry::packagePoint, relative to the centre of the footprint's bounds. Pads
// with an empty number (vias) become footprint pads joined to no package pad.
class LibrePcbPackageWriter
{
public:
    static bool write(const FootprintIr &footprint, const QString &libraryDir, bool include3D,
                      QStringList &messages);
    // The package as write makes it, with the same messages, and nothing written: false when
    // the footprint is refused. Without an element only the verdict and messages are made.
    // Only reads its arguments.
    static bool build(const FootprintIr &footprint, bool include3D, LibrePcbElement *element,
                      QStringList &messages);
};

} // namespace Corvane
