#pragma once

#include "export/core/LibraryExportItem.h"
#include "export/core/SymbolIr.h"
#include "model/ComponentData.h"
#include "model/SymbolData.h"

#include <QList>

namespace Corvane {

// Turns a parsed EasyEDA symbol (10-mil units, y down, absolute) into the symbol IR: it
// chooses the origin, moves every element into millimetres relative to it with y pointing UP
// (x' = (x - ox) * 0.254, y' = (y - oy) * -0.254), splits multi-unit symbols into units with
// part indices and collects the component properties. Pure computation, any thread.

SymbolIr buildSymbolIr(const SymbolData &symbol);

// A whole component for the combined-library writers.
LibraryExportItem buildLibraryExportItem(const ComponentData &component);

// The element converters: each appends the converted source elements to the matching list
// of `ir`, relative to the origin (ox, oy) in source units, with the unit index as partIndex.
void buildIrPins(SymbolIr &ir, const QList<SymbolPin> &pins, double ox, double oy, int unitIndex,
                 bool commonToAllParts);
void buildIrRectangles(SymbolIr &ir, const QList<SymbolRectangle> &rectangles, double ox, double oy,
                       int unitIndex);
void buildIrCircles(SymbolIr &ir, const QList<SymbolCircle> &circles, double ox, double oy,
                    int unitIndex);
void buildIrArcs(SymbolIr &ir, const QList<SymbolArc> &arcs, double ox, double oy, int unitIndex);
void buildIrEllipses(SymbolIr &ir, const QList<SymbolEllipse> &ellipses, double ox, double oy,
                     int unitIndex);
void buildIrPolylines(SymbolIr &ir, const QList<SymbolPolyline> &polylines, double ox, double oy,
                      int unitIndex);
void buildIrPolygons(SymbolIr &ir, const QList<SymbolPolyline> &polygons, double ox, double oy,
                     int unitIndex);
void buildIrPaths(SymbolIr &ir, const QList<SymbolPolyline> &paths, double ox, double oy,
                  int unitIndex);
void buildIrImages(SymbolIr &ir, const QList<SymbolImage> &images, double ox, double oy,
                   int unitIndex);
void buildIrTexts(SymbolIr &ir, const QList<SymbolText> &texts, double ox, double oy,
                  int unitIndex);

} // namespace Corvane
