#pragma once

#include "export/core/ISymbolExporter.h"

#include <QPointF>
#include <QRectF>
#include <QStringList>

class QXmlStreamWriter;

namespace Corvane {

// The OrCAD Capture writer: every symbol of a run in one XML library ("<library>.xml", schema
// "olb.xsd"), one package per symbol with one normal view holding its rectangles, polylines
// (as separate lines), pins and display properties. Only pins, rectangles and polylines can be
// carried: a symbol with any other graphic, with a polygon or with a bad pin is refused before
// the file is opened. The footprint is named only ("pcbFootprint").
//
// Symbols are taken one at a time and set aside as they are written; the output is opened only
// once every symbol has passed, so a refused library leaves the old file as it was.
//
// Coordinates are mils (1/1000 inch) rounded to nearest, in the symbol record's y-up frame
// unchanged. A pin's hot point (where a wire connects) is the record's connection point; the
// pin line starts one pin length further towards the body.
//
// Messages begin "OrCAD Capture XML " and are kept until the next export call; nothing is
// logged. Append and update modes are refused: the library is always written whole.
class ExporterOrcadSymbol : public ISymbolExporter
{
public:
    ExporterOrcadSymbol() = default;
    ~ExporterOrcadSymbol() override = default;

    bool isDirectoryOutput() const override { return false; }
    QString fileExtension() const override { return QStringLiteral(".xml"); }
    QStringList diagnostics() const override { return m_messages; }

    // A library of the one symbol, named after it.
    bool exportSymbol(const SymbolIr &symbol, const QString &filePath) override;

    bool canCheckSymbols() const override { return true; }
    PartCheck checkSymbol(const SymbolIr &symbol) const override;

    // Forwards to exportSymbolLibraryFrom, so both forms share one writing path.
    bool exportSymbolLibrary(const QList<SymbolIr> &symbols, const QString &libraryName,
                             const QString &outputPath, bool appendMode, bool updateMode,
                             const QString &libraryDescription) override;
    bool exportSymbolLibraryFrom(qsizetype count,
                                 const std::function<SymbolIr(qsizetype)> &symbolAt,
                                 const QString &libraryName, const QString &outputPath,
                                 bool appendMode, bool updateMode,
                                 const QString &libraryDescription) override;

    // Millimetres to mils, rounded half away from zero: 2.54 gives 100, -0.0127 gives -1.
    static qint64 mils(double millimetres);
    // The vector (mils) of a pin from where its line starts at the body to its hot point: one
    // pin length in the pin's direction; (0, 0) for an unknown direction.
    static QPoint pinVector(const IrPin &pin);
    // The smallest box (mm) around rectangle corners, both ends of every pin and polyline and
    // polygon points; the 2.54 mm square about the origin when there is none.
    static QRectF symbolBounds(const SymbolIr &symbol);
    // The "type" number of a pin.
    static int pinType(IrPinElectricalType type);

private:
    void writePackage(QXmlStreamWriter &xml, const SymbolIr &symbol);

    QStringList m_messages;
};

} // namespace Corvane
