#pragma once

#include "export/altium/AltiumPcbComponent.h"

#include <QList>
#include <QSet>
#include <QString>

namespace Corvane {

class AltiumPcbLibWriter;

// What a .PcbLib cannot carry, checked before anything is built: empty or duplicate names,
// strings that break a text record or do not fit Latin-1 or a length byte, layers outside 1
// to 74, non-positive sizes, codes out of range, blocks too long for their 24-bit length,
// and bodies or extended records that point nowhere. The first fault refuses the whole
// library through writer.fail(); nothing is repaired.
// The tests of a library as a whole: `count` components (at least one) and the output path.
bool validatePcbLibraryPath(AltiumPcbLibWriter &writer, qsizetype count, const QString &filePath);
// The tests of one component of a library; `nameKeys` holds the name keys of the components
// before it (its own is added when it passes).
bool validatePcbComponent(AltiumPcbLibWriter &writer, const AltiumPcbComponent &component,
                          QSet<QString> &nameKeys);
bool validatePcbLibrary(AltiumPcbLibWriter &writer, const QList<AltiumPcbComponent> &components,
                        const QString &filePath);

// Refuses a text with '|' or NUL, with a line break, or with characters beyond Latin-1;
// an empty text passes.
bool checkPcbTextField(AltiumPcbLibWriter &writer, const QString &footprintName,
                       const QString &text, const QString &label);
// Converting to Latin-1 and back gives the same text.
bool isLatin1Encodable(const QString &text);
// '|', NUL, CR and LF become blanks; then trimmed and case-folded.
QString normalizePcbModelKey(const QString &text);
// Pads, tracks, arcs, texts, fills, regions and bodies.
int countPcbPrimitives(const AltiumPcbComponent &component);

} // namespace Corvane
