#pragma once

#include "export/core/ISymbolExporter.h"

#include <QDateTime>
#include <QStringList>

namespace Corvane {

// The PADS schematic writer: one schematic decal per symbol part in "<library>_PADS.c" and,
// handed to the stage as a companion file, one part type per symbol in "<library>_PADS.p"
// that ties the decals (its gates) to the PCB decal ExporterPadsFootprint writes and maps
// each pin to a terminal. Lengths are mils; the symbol IR already has y up, which is the
// decal's axis too, so coordinates are written unchanged. Graphics the grammar cannot carry
// without loss (arcs, ellipses, paths, images, rounded rectangles) fail the export. The
// library is always written whole; append and update are refused.
class ExporterPadsSymbol : public ISymbolExporter
{
public:
    QString fileExtension() const override { return QStringLiteral("_PADS.c"); }
    QStringList diagnostics() const override { return m_diagnostics; }
    QMap<QString, QByteArray> takeAuxiliaryFiles() override { return m_auxiliaryFiles; }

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

    struct Texts
    {
        QString decals;    // the "_PADS.c" file; null when refused
        QString partTypes; // the ".p" file; null when refused
    };
    // Both files, with the reasons of a refusal in `messages`.
    static Texts buildLibrary(const QList<SymbolIr> &symbols, const QDateTime &timestamp,
                              QStringList &messages);

    // "L", "S", "B", "P", "C", "O" or "U".
    static QString pinTypeLetter(IrPinElectricalType type);

private:
    QStringList m_diagnostics;
    QMap<QString, QByteArray> m_auxiliaryFiles;
};

} // namespace Corvane
