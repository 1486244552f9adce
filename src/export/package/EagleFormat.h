#pragma once

#include "export/core/FootprintIr.h"

#include <QString>

#include <optional>

class QIODevice;
class QXmlStreamWriter;

namespace Corvane {

// What every Eagle XML library (".lbr") of the system shares: the number form, the layer table
// and the document frame around the library content.
//
// Eagle's axes are x to the right and y UP, in millimetres. Symbol records already use that
// frame; footprint records are y down and go through EagleFootprintFrame
// (EaglePackageWriter.h) before anything is written.

// A length, coordinate or angle: fixed point with six decimals in the C locale, rounded to
// nearest, never "-0.000000".
QString eagleNumber(double value);

// "R" (or "MR" when mirrored) followed by the angle as eagleNumber writes it, not normalised.
QString eagleRotationText(double angle, bool mirrored);

// The Eagle layer number of an IR layer; none for a layer the layer table has no row for.
std::optional<int> eagleLayerFromIr(IrLayer layer);

// Whether the XML writer writes `text` (as characters or an attribute value) as it is: no
// character XML cannot carry, no broken UTF-16. A text it cannot carry puts the writer in
// error.
bool eagleXmlCarries(const QString &text);

// The 15 "layer" elements every Eagle file declares.
void writeEagleLayers(QXmlStreamWriter &xml);

// XML declaration, "eagle", "drawing", settings, layers, "library" and its "description".
// The writer formats automatically with four spaces per level.
void writeEagleDocumentStart(QXmlStreamWriter &xml, const QString &description);

// Closes "library", "drawing" and "eagle" and the document.
void writeEagleDocumentEnd(QXmlStreamWriter &xml);

// Whether everything written through `xml` reached the file: no writer error, and the
// device's buffered bytes flushed without error. Call once after the document end.
bool eagleFileComplete(QXmlStreamWriter &xml, QIODevice &device);

} // namespace Corvane
