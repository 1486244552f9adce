#pragma once

#include "model/ComponentData.h"

#include <QByteArray>
#include <QString>

namespace Corvane {

// Sets a part's symbol and footprint geometry aside and reads it back, so that a batch of
// thousands of parts holds at a time only the parts being written rather than all of them.
//
// A parked record keeps its symbol and footprint objects, with their info (names, description,
// edits made to them), bounding box, 3D model and import notes; the element lists (pins,
// pads, lines, texts, ...) are dropped. They are read back from the component cache's CAD file
// of the part, which must be byte for byte the file they were imported from: a file that
// changed or went away since gives an error rather than other geometry.
class PartGeometry
{
public:
    // Parks `record` (symbol and footprint imported from `cadBytes`, the part's cached CAD
    // file). Nothing happens when either is missing or `cadBytes` is empty.
    static void park(ComponentData &record, const QByteArray &cadBytes);
    // The two halves of park: what to keep (the costly half, fit for a worker thread; null
    // when the record cannot be parked), then the dropping of the lists.
    static QSharedPointer<const ParkedGeometry> parking(const ComponentData &record,
                                                        const QByteArray &cadBytes);
    static void park(ComponentData &record, const QSharedPointer<const ParkedGeometry> &parked);
    static bool isParked(const ComponentData &record);

    // Copies of the record's symbol and footprint with their element lists dropped.
    static QSharedPointer<SymbolData> hollowSymbol(const SymbolData &symbol);
    static QSharedPointer<FootprintData> hollowFootprint(const FootprintData &footprint);

    // Gives `symbol` (the parked symbol of `source`, or a copy of it with changed info) its
    // element lists back; `footprint` likewise. True at once when `source` is not parked.
    // False with `error` set when the cached file can no longer give them.
    // Both at once, from one reading of the file; either may be null.
    static bool restorePart(const ComponentData &source, SymbolData *symbol,
                            FootprintData *footprint, QString *error = nullptr);
    static bool restoreSymbol(const ComponentData &source, SymbolData &symbol,
                              QString *error = nullptr);
    static bool restoreFootprint(const ComponentData &source, FootprintData &footprint,
                                 QString *error = nullptr);

    // The record with both element lists back, in fresh objects: the record itself is never
    // changed, as other threads may read it. A record that is not parked comes back as it is.
    static bool restored(const ComponentData &source, ComponentData &full,
                         QString *error = nullptr);

    // What SymbolData::validate() says of the record's whole symbol, parked or not.
    static QStringList symbolDiagnostics(const ComponentData &record);

    static size_t keyedHash(const QByteArray &bytes);
};

} // namespace Corvane
