#pragma once

#include "export/core/FootprintIr.h"
#include "export/core/LibraryExportItem.h"
#include "export/core/SymbolIr.h"

#include <QList>

#include <QString>

namespace Corvane {

// Every number a writer may put into a file must be finite: a NaN or an infinity would come
// out as "nan", "inf" or a silent 0 in the target's text, which no tool reads as the part.
// These find the first number of a record that is not finite and name where it is, such as
// "pads[2].x" or "pins[0].nameFontSize"; empty when every number is finite. The 3D model
// records of a footprint are included (their offsets and rotations are written too).
QString firstNonFiniteValue(const FootprintIr &footprint);
QString firstNonFiniteValue(const SymbolIr &symbol);

// The one-line refusal a writer gives for a record with a number that is not finite, such as
// "Eagle: 封装 SOT-23 的数值 pads[2].x 不是有限数，已拒绝写入该封装"; empty when every number is
// finite. `target` names the writer ("Eagle").
QString nonFiniteFootprintRefusal(const QString &target, const FootprintIr &footprint);
QString nonFiniteSymbolRefusal(const QString &target, const SymbolIr &symbol);
// The refusal for the first record of a list that has such a number; empty when none has.
// Writers check a whole library before they touch the disk.
QString nonFiniteFootprintRefusal(const QString &target, const QList<FootprintIr> &footprints);
QString nonFiniteSymbolRefusal(const QString &target, const QList<SymbolIr> &symbols);
// The symbol and the footprint of each item.
QString nonFiniteItemRefusal(const QString &target, const QList<LibraryExportItem> &items);

} // namespace Corvane
