#pragma once

#include <QImage>
#include <QString>

namespace Corvane::Test {

// Draws the footprint of a LibrePCB package.lp as seen from above (y up in the file, so the
// picture is flipped to screen axes): copper pads in orange, the pad of the first package pad
// in red, holes black, legend polygons white, documentation grey, courtyard and outlines
// thin. A checking aid: no texts are drawn. An empty image when the text cannot be read.
QImage renderLibrePcbPackage(const QString &packageText, int pixelsPerMm = 40);

} // namespace Corvane::Test
