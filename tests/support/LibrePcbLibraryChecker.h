#pragma once

#include <QString>
#include <QStringList>

namespace Corvane::Test {

// Reads a LibrePCB library directory the way LibrePCB insists on when it opens one, and lists
// every fault found (empty when the library is sound):
// - every marker file holds exactly "2\n"; every .lp file is one line ending in a line feed,
//   parses strictly and has the root node of its kind, followed by its identifier;
// - every element directory is named by that identifier; every identifier anywhere is a
//   lower-case 8-4-4-4-12 version 4 UUID of variant 8, 9, a or b;
// - every reference resolves: categories, device to component and package, device pads to
//   package pads and component signals (or none), the gate to its symbol and each gate pin to
//   a symbol pin and a signal, footprint pads to package pads (or none), 3D models to files
//   beside package.lp;
// - element names are 1 to 70 printable characters without outer blanks; pin, signal and
//   package pad names are circuit identifiers ([-a-zA-Z0-9_+/!?@#$]{1,32});
// - pad shapes, sizes, radii, hole diameters and layers are ones LibrePCB accepts;
// - every hole, of a pad or of a footprint, is a drill path of vertices with a positive
//   diameter, a footprint's hole with its stop mask setting:
//   (hole <uuid> (diameter d) [(stop_mask auto)] (vertex (position x y) (angle a))+).
QStringList checkLibrePcbLibrary(const QString &libraryDir);

// Whether the text is a lower-case version 4 UUID of the RFC 4122 variant.
bool isLibrePcbUuid(const QString &text);

} // namespace Corvane::Test
