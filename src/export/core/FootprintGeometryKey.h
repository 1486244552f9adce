#pragma once

#include "export/core/FootprintIr.h"

#include <QByteArray>

namespace Corvane {

// A digest of everything a writer draws from a footprint except its name: pads, tracks,
// holes, shapes, texts (the footprint's own name text by its presence only), regions,
// outlines, description, height and the placement of its 3D models (name and transform, not
// the model data). Two footprints of one name share one library entry only when their keys
// are equal.
QByteArray footprintGeometryKey(const FootprintIr &footprint);

} // namespace Corvane
