#pragma once

#include "export/core/ISymbolExporter.h"

#include <QStringList>

namespace Corvane {

// The P-CAD schematic writer: every symbol of a run becomes one symbol definition per part
// and one component definition in the ACCEL ASCII library "<library>_PCAD_SCH.lia"; the
// component attaches the pattern ExporterPcadFootprint writes for the symbol's footprint.
// Millimetres and degrees under "(fileUnits MM)"; the symbol IR already has y up, like the
// file, so coordinates are written unchanged. Only pins, rectangles, polylines and polygons
// can be carried: a symbol with anything else fails the export. The library is always
// written whole; append and update are refused.
class ExporterPcadSymbol : public ISymbolExporter
{
public:
    QString fileExtension() const override { return QStringLiteral("_PCAD_SCH.lia"); }
    QStringList diagnostics() const override { return m_diagnostics; }

    // The check makes the library of the symbol alone as a write does, short of the file.
    bool canCheckSymbols() const override { return true; }
    PartCheck checkSymbol(const SymbolIr &symbol) const override;

    bool exportSymbol(const SymbolIr &symbol, const QString &filePath) override;
    bool exportSymbolLibrary(const QList<SymbolIr> &symbols, const QString &libraryName,
                             const QString &outputPath, bool appendMode, bool updateMode,
                             const QString &libraryDescription) override;
    bool exportSymbolLibraryFrom(qsizetype count,
                                 const std::function<SymbolIr(qsizetype)> &symbolAt,
                                 const QString &libraryName, const QString &outputPath,
                                 bool appendMode, bool updateMode,
                                 const QString &libraryDescription) override;

    // The whole file text, or a null string (with the reasons in `messages`).
    static QString buildSymbolLibrary(const QList<SymbolIr> &symbols, const QString &libraryName,
                                      QStringList &messages);

    // "Input", "Output", "Bidirectional", "Power", "OpenH", "OpenL" or "Passive".
    static QString pinType(IrPinElectricalType type);

private:
    QStringList m_diagnostics;
};

} // namespace Corvane
