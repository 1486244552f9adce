#pragma once

#include "export/core/IFootprintExporter.h"
#include "export/core/ISymbolExporter.h"

#include <QStringList>

namespace Corvane {

// The CADSTAR writer: one ASCII library "<library>.lib" (millimetres) of PAD, COMPONENT,
// PACKAGE and PART blocks; one object serves both exporter interfaces. COMPONENT blocks keep
// the symbol IR's upward y; PACKAGE blocks are written about the footprint's anchor (the
// KiCad writer's origin) with y negated, so that both read y up. Pads turned by a multiple of
// 90 degrees are written with width and height exchanged; a PAD name stands for exactly one
// geometry. What the grammar cannot carry (arcs, footprint texts, mounting holes, symbol
// curves, rounded or trapezoid pads, other pad angles, a symbol pin without a pad) fails the
// export with a message.
class ExporterCadstarLibrary : public IFootprintExporter, public ISymbolExporter
{
public:
    QString fileExtension() const override { return QStringLiteral(".lib"); }
    bool isDirectoryOutput() const override { return false; }
    QStringList diagnostics() const override { return m_diagnostics; }

    // The checks make the library of the part alone as a write does, short of the file.
    bool canCheckParts() const override { return true; }
    bool canCheckSymbols() const override { return true; }
    PartCheck checkFootprint(const FootprintIr &footprint, bool exportWrl, bool exportStep,
                             bool absoluteModelPaths, const QString &modelBaseDir) const override;
    PartCheck checkFullItem(const LibraryExportItem &item, bool embedModels,
                            const QString &modelPath) const override;
    PartCheck checkSymbol(const SymbolIr &symbol) const override;

    bool exportFootprint(const FootprintIr &footprint, const QString &filePath,
                         const QString &model3DPath) override;
    // Only footprints, outputPath and libraryDescription are read.
    bool exportFootprintLibraryFrom(qsizetype count,
                                    const std::function<FootprintIr(qsizetype)> &footprintAt,
                                    const QString &libraryName, const QString &outputPath,
                                    bool exportWrl, bool exportStep,
                                    const QString &libraryDescription, const QString &keywords,
                                    bool absoluteModelPaths, const QString &modelBaseDir) override;
    // Serves both interfaces: append and update mode are refused.
    bool exportSymbolLibrary(const QList<SymbolIr> &symbols, const QString &libraryName,
                             const QString &outputPath, bool appendMode, bool updateMode,
                             const QString &libraryDescription) override;
    bool exportSymbolLibraryFrom(qsizetype count,
                                 const std::function<SymbolIr(qsizetype)> &symbolAt,
                                 const QString &libraryName, const QString &outputPath,
                                 bool appendMode, bool updateMode,
                                 const QString &libraryDescription) override;
    bool exportSymbol(const SymbolIr &symbol, const QString &filePath) override;
    bool exportFullLibrary(const QList<LibraryExportItem> &items, const QString &libraryName,
                           const QString &outputPath, bool embedModels,
                           const QString &modelPath) override;
    bool exportFullLibraryFrom(qsizetype count,
                               const std::function<LibraryExportItem(qsizetype)> &itemAt,
                               const QString &libraryName, const QString &outputPath,
                               bool embedModels, const QString &modelPath) override;

    // The texts of the three library kinds; null (with the reason in `messages`) when
    // refused.
    static QString buildFullLibrary(const QList<LibraryExportItem> &items,
                                    const QString &libraryName, bool embedModels,
                                    QStringList &messages);
    static QString buildFootprintLibrary(const QList<FootprintIr> &footprints,
                                         const QString &description, QStringList &messages);
    static QString buildSymbolLibrary(const QList<SymbolIr> &symbols, const QString &libraryName,
                                      QStringList &messages);

    // Trimmed; each run of characters other than ASCII letters, digits and '_' becomes one
    // '_'; the fallback when nothing is left.
    static QString sanitizeName(const QString &name, const QString &fallback);
    // Shortest general form with at most 12 significant digits; never "-0".
    static QString number(double value);

private:
    QStringList m_diagnostics;
};

} // namespace Corvane
