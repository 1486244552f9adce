#pragma once

#include "export/altium/AltiumPcbComponent.h"
#include "export/altium/AltiumRecordEncoding.h"

#include <QStringList>
#include <QtGlobal>

#include <functional>

namespace Corvane {

class AltiumPcbLibWriter;
class AltiumStreamWriter;

// The primitive records of a footprint's Data stream, byte for byte. Each begins with a type
// byte (1 arc, 2 pad, 4 track, 5 text, 6 fill, 11 region, 12 component body) followed by
// blocks; non-finite doubles are written as their fallback with a warning of the writer.

void writePcbArc(AltiumPcbLibWriter &writer, AltiumStreamWriter &stream, const AltiumPcbArc &arc);
void writePcbPad(AltiumPcbLibWriter &writer, AltiumStreamWriter &stream, const AltiumPcbPad &pad);
void writePcbPadShapeBlock(AltiumPcbLibWriter &writer, AltiumStreamWriter &stream,
                           const AltiumPcbPad &pad);
void writePcbTrack(AltiumStreamWriter &stream, const AltiumPcbTrack &track);
void writePcbText(AltiumPcbLibWriter &writer, AltiumStreamWriter &stream,
                  const AltiumPcbText &text);
void writePcbFill(AltiumPcbLibWriter &writer, AltiumStreamWriter &stream,
                  const AltiumPcbFill &fill);
void writePcbRegion(AltiumPcbLibWriter &writer, AltiumStreamWriter &stream,
                    const AltiumPcbRegion &region);
void writePcbComponentBody(AltiumPcbLibWriter &writer, AltiumStreamWriter &stream,
                           const AltiumPcbComponentBody &body);

// Layer byte, flags word and ten 0xFF bytes: the first 13 bytes of every record's block.
void writePcbPrimitiveHeader(AltiumStreamWriter &stream, quint8 layer, quint16 flags);
// 0x0008, plus 0x0004 unless locked, 0x0020, 0x0040 and 0x0200 for the other three.
quint16 pcbPrimitiveFlags(bool locked, bool flag32, bool flag64, bool flag512);
// The index of the text in the table, appended when absent.
int internWideString(QStringList &table, const QString &text);

// The property text of a region record.
AltiumProperties pcbRegionProperties(const AltiumPcbRegion &region);
// The property text of a component body record; doubles pass through `normalize` (value,
// fallback, label).
using PcbDoubleNormalizer = std::function<double(double, double, const char *)>;
AltiumProperties pcbComponentBodyProperties(const AltiumPcbComponentBody &body,
                                            const PcbDoubleNormalizer &normalize);
// The layer of a body from its layer name: 56 + k for "MECHANICALk" (k from 1 to 16), else 57.
quint8 pcbBodyLayer(const QString &layerName);
// Payload bytes of a region's or a body's block: its header holds 24 bits of length.
qint64 pcbRegionPayloadSize(const AltiumPcbRegion &region);
qint64 pcbComponentBodyPayloadSize(const AltiumPcbComponentBody &body);

} // namespace Corvane
