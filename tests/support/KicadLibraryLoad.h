#pragma once

#include <QString>

namespace Corvane::Test {

// Has kicad-cli load the KiCad library "<name>.pretty" and "<name>.kicad_sym" in `folder` by
// exporting every footprint and symbol as SVG. Returns the number of pictures written, or -1
// when kicad-cli fails on either library (its output in `log`).
int kicadLibrarySvgCount(const QString &folder, const QString &name, QString *log);

} // namespace Corvane::Test
