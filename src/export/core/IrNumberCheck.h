#pragma once

#include "export/core/FootprintIr.h"
#include "export/core/LibraryExportItem.h"
#include "export/core/SymbolIr.h"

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

// The first number of a record that no writer can put into a file, with its place such as
// "pads[2].x", "pins[0].nameFontSize" or "tracks[0].points[1]"; an empty place when every
// number can be written. The 3D model records of a footprint are included (their offsets and
// rotations are written too).
struct UnwritableValue
{
    QString place;
    double value = 0.0; // the value found there (NaN, an infinity or a length beyond the limit)
};
UnwritableValue firstUnwritableValue(const FootprintIr &footprint);
UnwritableValue firstUnwritableValue(const SymbolIr &symbol);
// The place alone; empty when every number can be written.
QString firstNonFiniteValue(const FootprintIr &footprint);
QString firstNonFiniteValue(const SymbolIr &symbol);
// "pads[2].x 不是有限数" or "pads[2].x = 1e+300 超出 ±10 m"; empty for an empty place.
QString unwritableValueReason(const UnwritableValue &value);

// The one-line refusal a writer gives for a record with a number it cannot write, such as
// "Eagle: 封装 SOT-23 的数值 pads[2].x 不是有限数，已拒绝写入该封装" or
// "Eagle: 封装 SOT-23 的数值 pads[2].x = 1e+300 超出 ±10 m，已拒绝写入该封装"; empty when every
// number can be written. `target` names the writer ("Eagle").
QString nonFiniteFootprintRefusal(const QString &target, const FootprintIr &footprint);
QString nonFiniteSymbolRefusal(const QString &target, const SymbolIr &symbol);
// The refusal for the first record of a list that has such a number; empty when none has.
// Writers check a whole library before they touch the disk.
QString nonFiniteFootprintRefusal(const QString &target, const QList<FootprintIr> &footprints);
QString nonFiniteSymbolRefusal(const QString &target, const QList<SymbolIr> &symbols);
// The symbol and the footprint of each item.
QString nonFiniteItemRefusal(const QString &target, const QList<LibraryExportItem> &items);

} // namespace Corvane
