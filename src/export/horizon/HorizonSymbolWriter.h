#pragma once

#include "export/core/SymbolIr.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace Corvane {

// Horizon units ("units/<key>-<n>.json") and their symbols ("symbols/<key>-<n>.json").
//
// Symbol IR coordinates are millimetres relative to the symbol origin with y up, which is
// Horizon's frame too: they are written as they are, in nanometres. The key K is the
// component key (or the symbol name in a symbol-only export); every identifier of a unit and
// of its symbol is keyed by it, so two components whose symbols share a name stay apart.

// A pin's Horizon direction; unexpressed types become "passive" with a note.
QString horizonPinDirection(int electricalType, QStringList &messages, const QString &label);

// The unit document of part k: its pins (those of part k and those common to all parts).
QByteArray writeHorizonUnit(const SymbolIr &symbol, const QString &key, int part,
                            const QString &unitUuid, QStringList &messages);

// The symbol document of part k, bound to the unit.
QByteArray writeHorizonSymbol(const SymbolIr &symbol, const QString &key, int part,
                              const QString &unitUuid, QStringList &messages);

// The name of a unit and its symbol: the symbol name, with "_Part<k + 1>" for several parts.
QString horizonUnitName(const SymbolIr &symbol, int part);

// The unit-pin identifier of a pin number in part k of the component keyed K.
QString horizonUnitPinUuid(const QString &key, int part, const QString &pinNumber);

// The number of units (gates) a symbol is written as: partCount, at least 1.
int horizonPartCount(const SymbolIr &symbol);

} // namespace Corvane
