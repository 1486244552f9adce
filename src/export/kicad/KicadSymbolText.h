#pragma once

#include "export/core/SymbolIr.h"

#include <QString>

namespace Corvane {

// The text of one top-level symbol block of a KiCad ".kicad_sym" library (file version
// 20211014 grammar): opening line, flags, properties, then either all graphics and pins of a
// single-unit symbol directly, or one sub-symbol block per unit ("NAME_<unit>_1", with the
// elements shared by all units in "NAME_0_1").
//
// IR coordinates are millimetres with y up, as KiCad's symbol editor expects, so no axis is
// flipped; every x and y written is the IR value minus the centring offset. Coordinates,
// lengths and font sizes have two decimals, stroke widths three, angles none.
// Every text is written quoted and escaped. Keeps the offset of the symbol being written, so
// one object serves one call at a time.
class KicadSymbolText
{
public:
    // The whole block of one symbol, each line ending in a line feed. libraryName becomes the
    // library part of the Footprint property.
    QString generateSymbolContent(const SymbolIr &symbol, const QString &libraryName);

    // The centring offset used for the last symbol (mm; 0 for multi-unit symbols and for
    // symbols that keep their logical origin).
    double offsetX() const { return m_offsetX; }
    double offsetY() const { return m_offsetY; }

    // A property value on one line: line breaks and tabs become blanks, surrounding white
    // space goes, then it is quoted and escaped.
    static QString escapeString(const QString &text);

    // " (justify left)" for "start"/"left", " (justify right)" for "end"/"right",
    // " (justify top)", " (justify bottom)"; "" for anything else, such as "middle".
    static QString justifyOption(const QString &anchor);

    // The name of a symbol as the library stores it (see KicadFormat::symbolName).
    static QString libraryName(const SymbolIr &symbol);

private:
    void computeOffset(const SymbolIr &symbol);
    QString generateProperties(const SymbolIr &symbol, const QString &libraryName) const;
    QString generateSingleUnit(const SymbolIr &symbol);
    QString generateUnits(const SymbolIr &symbol);
    QString generateGraphics(const SymbolIr &symbol) const;
    QString generateUnitGraphics(const SymbolIr &symbol, int unit) const;
    QString generatePins(const QList<IrPin> &pins) const;

    void appendPin(QString &out, const IrPin &pin) const;
    QString generateRectangle(const IrSymbolRectangle &rectangle) const;
    QString generateCircle(const IrSymbolCircle &circle) const;
    QString generateArc(const IrSymbolArc &arc) const;
    QString generateEllipse(const IrSymbolEllipse &ellipse) const;
    QString generatePolygon(const IrSymbolPolyline &polygon) const;
    QString generatePolyline(const IrSymbolPolyline &polyline) const;
    QString generatePath(const IrSymbolPath &path) const;
    QString generateText(const IrSymbolText &text) const;
    QString generatePointList(const QList<QPointF> &points, double strokeWidth, bool filled,
                              bool close) const;

    QString x(double value) const;
    QString y(double value) const;
    // "x y" of a point, both less the centring offset.
    void appendPoint(QString &out, double x, double y) const;
    // "      (<key> x y)" and a line feed.
    void appendPointLine(QString &out, QLatin1String key, double x, double y) const;

    double m_offsetX = 0.0;
    double m_offsetY = 0.0;
};

} // namespace Corvane
