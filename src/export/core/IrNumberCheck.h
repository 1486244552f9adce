#pragma once

#include "export/core/FootprintIr.h"
#include "export/core/LibraryExportItem.h"
#include "export/core/SymbolIr.h"
#include "export/core/TargetFormat.h"

#include <QList>
#include <QString>

namespace Corvane {

// Every number a writer may put into a file must be finite: a NaN or an infinity would come
// out as "nan", "inf" or a silent 0 in the target's text, which no tool reads as the part.
// A length (coordinate, size, width, offset; millimetres in the IR) must moreover lie within
// kIrLengthLimit of zero: no board or sheet holds more, and a value such as 1e300 would be
// written as a 300-digit number or in an exponent form a target cannot read. Angles are only
// required to be finite (every writer reduces them to one turn or writes them as given).
constexpr double kIrLengthLimit = 10000.0; // mm, that is 10 m

// What the tool of a target holds of a length, in millimetres, where it holds less than
// kIrLengthLimit: a tool keeps its coordinates as integers of its own unit, and a larger
// value comes back clamped or wrapped. The footprint limit bounds every length of a footprint
// as the writers write it: positions from the footprint's origin (footprintAnchor, which
// every writer puts there), sizes and widths as they are; the 3D model placement is left to
// kIrLengthLimit (written as a decimal by every target). The symbol limit bounds every length
// of a symbol (already relative to its origin).
struct TargetLengthLimit
{
    TargetFormat format;
    const char *name;   // the name the target's writers sign their refusals with ("KiCad")
    double footprintMm; // kIrLengthLimit where the tool holds more
    double symbolMm;
    // The writer converts positions into the tool's integers before it subtracts the origin,
    // so positions must fit as given too (Altium).
    bool positionsAsGivenToo;
};
// The limits of the eleven targets, in the order of TargetFormat.
const QList<TargetLengthLimit> &targetLengthLimits();
// The limits of the writer signing as `target` ("KiCad"); kIrLengthLimit for another name.
TargetLengthLimit targetLengthLimit(const QString &target);

// The first number of a record that no writer can put into a file, with its place such as
// "pads[2].x", "pins[0].nameFontSize" or "tracks[0].points[1]"; an empty place when every
// number can be written. The 3D model records of a footprint are included (their offsets and
// rotations are written too). A length that the source gave as text that is not a number
// (the record's unreadableNumber) comes first, by its place in the source record
// ("pads[1].center_x"), as a value that is not finite.
struct UnwritableValue
{
    QString place;
    double value = 0.0; // the value found there (NaN, an infinity or a length beyond the limit)
    double limit = kIrLengthLimit; // mm: the limit a finite value lies beyond
};
UnwritableValue firstUnwritableValue(const FootprintIr &footprint);
UnwritableValue firstUnwritableValue(const SymbolIr &symbol);
// The same, then the first length the target's tool cannot hold (`limit`); the value of a
// footprint position is then the one written, from the footprint's origin.
UnwritableValue firstUnwritableValue(const FootprintIr &footprint, const TargetLengthLimit &limit);
UnwritableValue firstUnwritableValue(const SymbolIr &symbol, const TargetLengthLimit &limit);
// The place alone; empty when every number can be written.
QString firstNonFiniteValue(const FootprintIr &footprint);
QString firstNonFiniteValue(const SymbolIr &symbol);
// "pads[2].x 不是有限数", "pads[2].x = 1e+300 超出 ±10 m" or
// "pads[1].x = 5000 超出 ±2147.483647 mm"; empty for an empty place.
QString unwritableValueReason(const UnwritableValue &value);

// The one-line refusal a writer gives for a record with a number it cannot write, such as
// "Eagle: 封装 SOT-23 的数值 pads[2].x 不是有限数，已拒绝写入该封装" or
// "Eagle: 封装 SOT-23 的数值 pads[2].x = 1e+300 超出 ±10 m，已拒绝写入该封装"; empty when every
// number can be written. `target` names the writer ("Eagle"), whose tool's limits apply
// (targetLengthLimit).
QString nonFiniteFootprintRefusal(const QString &target, const FootprintIr &footprint);
QString nonFiniteSymbolRefusal(const QString &target, const SymbolIr &symbol);
// The refusal for the first record of a list that has such a number; empty when none has.
// Writers check a whole library before they touch the disk.
QString nonFiniteFootprintRefusal(const QString &target, const QList<FootprintIr> &footprints);
QString nonFiniteSymbolRefusal(const QString &target, const QList<SymbolIr> &symbols);
// The symbol and the footprint of each item.
QString nonFiniteItemRefusal(const QString &target, const QList<LibraryExportItem> &items);

} // namespace Corvane
