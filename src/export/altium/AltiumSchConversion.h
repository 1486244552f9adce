#pragma once

#include "export/altium/AltiumSchComponent.h"
#include "export/core/SymbolIr.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>

namespace Corvane {

// The rules and builders that turn symbol IR elements (millimetres, y up, relative to the
// symbol origin) into records of an AltiumSchComponent. Builders never fail: the caller has
// checked the element and decides afterwards whether the record is usable. Pure functions.

// Millimetres to tenths of a mil, cut toward zero and held to the 32-bit range (NaN gives 0).
double mmToSchVertexUnits(double millimetres);
// Altium's width index 0 to 3 (smallest, small, medium, large: about 1, 10, 20 and 30 mil)
// of a stroke width, the nearest of the four.
qint32 schLineWidthIndex(double millimetres);
qint32 schWidthIndexOfMils(double mil);
// blue * 65536 + green * 256 + red; 6830091 for an invalid, fully transparent or opaque
// black colour (Altium cannot store opaque black).
qint32 toAltiumColor(const QColor &color);
qint32 schLineStyle(IrStrokeStyle style);
// 0-based part index (-1 every part) to the 1-based owner part id.
qint32 schOwnerPartId(int partIndex);
// Degrees to a quarter-turn count 0 to 3, halves away from zero.
qint32 schOrientation(double degrees);

SchRectangle convertSchRectangle(const IrSymbolRectangle &rectangle);
SchRoundRectangle convertSchRoundRectangle(const IrSymbolRectangle &rectangle);
SchEllipse convertSchCircle(const IrSymbolCircle &circle);
SchEllipse convertSchEllipse(const IrSymbolEllipse &ellipse);
// The circle through start, mid and end (the midpoint of start and end when the points are
// collinear). Altium draws counter-clockwise from startAngle to endAngle, so the angles are
// swapped when the mid point does not lie on that sweep.
SchArc convertSchArc(QPointF start, QPointF mid, QPointF end);
SchArc convertSchArc(const IrSymbolArc &arc);
SchEllipticalArc convertSchEllipticalArc(const IrSymbolEllipticalArc &arc);
SchPie convertSchPie(const IrSymbolPie &pie);
SchPolygon convertSchPolygon(const IrSymbolPolyline &polygon);
SchPolyline convertSchPolyline(const IrSymbolPolyline &polyline);
SchBezier convertSchBezier(const IrSymbolBezier &bezier);
SchIeeeSymbol convertSchIeeeSymbol(const IrIeeeSymbol &symbol);
SchTextFrame convertSchTextFrame(const IrTextFrame &frame);
SchImage convertSchImage(const IrSymbolImage &image);

// Pins and texts. The pin's location is its end at the body: the IR connection point moved
// back by the pin length.
SchPin convertSchPin(const IrPin &pin);
void promotePowerPinType(const QString &name, SchPin &pin);
// The name label (when the name has its own position) and the number label, in that order.
QList<SchLabel> buildSchPinTexts(const IrPin &pin, const QString &symbolName,
                                 QStringList *diagnostics);
QString schTextAnchor(const QString &anchor, const QString &symbolName, const QString &label,
                      QStringList *diagnostics);
SchLabel convertSchLabel(const IrSymbolText &text);
SchParameter convertSchParameter(const IrSymbolParameter &parameter);

// Breaks every path of the symbol into path polylines, Bezier curves, arcs and elliptical
// arcs of the component, reporting what it skips.
void convertSchPath(const SymbolIr &symbol, AltiumSchComponent &component,
                    QStringList &diagnostics);

// Footprint links, the symbol's model links and the model keys of its properties.
QList<SchImplementation> buildSchImplementations(const SymbolIr &symbol);

// Centres the component by whole 10-mil steps (pins keep their places against the grid and
// the drawing), puts following pin numbers on their pins and stacks the free texts and
// visible parameters under the drawing.
void computeSchGeometry(AltiumSchComponent &component);

// The end of a pin away from the body, where the wire connects.
QPoint schPinOuterEnd(const SchPin &pin);

} // namespace Corvane
