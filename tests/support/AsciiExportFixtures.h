#pragma once

#include "export/core/FootprintIr.h"
#include "export/core/SymbolIr.h"

#include <QList>
#include <QPointF>
#include <QString>

namespace Corvane::Test {

// One saved EasyEDA answer of tests/fixtures/easyeda, through the importer and both IR
// builders.
struct FixturePart
{
    QString id; // "C2040"
    FootprintIr footprint;
    SymbolIr symbol;
};

// Every "C*.json" answer of the fixtures, in name order, found at run time.
QList<FixturePart> loadFixtureParts();
// The one answer of this id; an empty id when it is missing.
FixturePart loadFixturePart(const QString &id);

// A pad as our KiCad footprint writer places it: millimetres about the KiCad origin, y down.
struct ReferencePad
{
    QString number;
    double x = 0.0;
    double y = 0.0;
    double angle = 0.0; // degrees, counter-clockwise as seen
    double width = 0.0;
    double height = 0.0;
    double drill = 0.0;
};
// The pads of the KiCad footprint document of the footprint, read back from its text.
QList<ReferencePad> kicadReferencePads(const FootprintIr &footprint);

// A pin as our KiCad symbol writer places it: millimetres, y up.
struct ReferencePin
{
    QString number;
    double x = 0.0;
    double y = 0.0;
    int unit = 0;  // KiCad unit, 0 for all units
    QPointF inner; // the pin's other end, towards the body
};
// The pins of the KiCad symbol library of the symbol, read back from its text.
QList<ReferencePin> kicadReferencePins(const SymbolIr &symbol);

} // namespace Corvane::Test
