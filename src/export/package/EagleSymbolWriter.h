#pragma once

#include "export/core/LibraryExportItem.h"
#include "export/core/SymbolIr.h"

#include <QHash>
#include <QPointF>
#include <QSet>
#include <QStringList>

#include <optional>

class QXmlStreamWriter;

namespace Corvane {

// The symbol half of an Eagle library: one "symbol" per part of a symbol record and, in a full
// library, one "deviceset" per component joining its parts (gates) to its package.
//
// Symbol records are y up like Eagle, relative to the symbol origin: coordinates are written
// unchanged. Everything is drawn on layer 94 ("Symbols").

// Eagle's pin lengths are four keywords. `keyword` is the one nearest to the record's length
// (a length of 0 or less counts as 2.54 mm); `exact` tells whether it is that length.
struct EaglePinLength
{
    QString keyword;    // "point", "short", "middle" or "long"
    double length = 0;  // the keyword's length, mm
    bool exact = false; // the record's length is the keyword's
};
EaglePinLength eaglePinLength(double length);

// The "rot" of a pin pointing in `direction`: Eagle draws an R0 pin from its connection point
// towards +x, so a pin pointing right (body on its left) is R180.
QString eaglePinRotation(IrPinDirection direction);

// Whether the pin is drawn in part `part`.
bool eaglePinInPart(const IrPin &pin, int part);

// The Eagle names of the pins of one part, by index into symbol.pins (empty for the pins of
// other parts). Eagle needs the pin names of a symbol to differ: a name used by several pins of
// the part gets Eagle's suffix "@1", "@2", ... in pin order, in the symbol and in the connects.
QStringList eaglePinNames(const SymbolIr &symbol, int part);

// The name of part k: the cleaned base name, then "<base>_P<k+1>" for k from 1.
QString eaglePartSymbolName(const QString &baseName, int part);

// One straight wire on layer 94.
void writeEagleSymbolWire(QXmlStreamWriter &xml, const QPointF &from, const QPointF &to,
                          double width);

// The "curve" of a three-point arc drawn as a curved wire; none, with the reason in
// `messages`, when the points make no circle or the arc is filled or not solid.
std::optional<double> eagleSymbolArcCurve(const IrSymbolArc &arc, QStringList &messages);

// The tests of part `part` of the symbol, named `partName`, made without writing it: false,
// with the reason last in `messages`, for anything the "symbol" element cannot carry. Notes
// (pin lengths Eagle has no keyword for) are appended too, in the order a written symbol meets
// them. Only reads its arguments: safe on several threads at once.
bool checkEagleSymbol(const SymbolIr &symbol, int part, const QString &partName,
                      QStringList &messages);

// The "symbol" element of part `part`, named `partName`, once checkEagleSymbol passed.
void writeEagleSymbol(QXmlStreamWriter &xml, const SymbolIr &symbol, int part,
                      const QString &partName);

// The tests of the names of a component of a full library, made before its symbols: names
// present and free (packages may be shared), part counts valid. Checked against the part and
// device-set names of the components before it, which `partNames` and `deviceSets` hold (the
// component's own are added when it passes).
bool checkEagleDeviceSet(const LibraryExportItem &item, QSet<QString> &partNames,
                         QSet<QString> &deviceSets, QStringList &messages);

// The tests of the "deviceset" element of a component, made without writing it: false, with
// the reason in `messages`, when a pin has no pad.
bool checkEagleDeviceSetPins(const LibraryExportItem &item, QStringList &messages);

// The "deviceset" element of a component once checkEagleDeviceSetPins passed.
void writeEagleDeviceSet(QXmlStreamWriter &xml, const LibraryExportItem &item);

} // namespace Corvane
