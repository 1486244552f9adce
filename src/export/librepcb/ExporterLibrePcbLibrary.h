#pragma once

#include "export/core/IFootprintExporter.h"
#include "export/core/ISymbolExporter.h"

#include <QSet>
#include <QStringList>

namespace Corvane {

// The LibrePCB writer: a native library directory (<name>.lplib) of one-line S-expression
// files, serving both the footprint and the symbol side. Every element lives in
// <kind>/<uuid>/ with identifiers derived from the IR names, so a second export of the same
// parts reproduces every file and cross-reference (only the creation times differ).
//
// Each export operation clears the messages, sets the library up and writes the elements in
// order, stopping at the first refusal; what was written before stays, every file whole.
// Notes about data the library cannot hold are collected in diagnostics() as well.
class ExporterLibrePcbLibrary : public IFootprintExporter, public ISymbolExporter
{
public:
    ExporterLibrePcbLibrary() = default;
    ~ExporterLibrePcbLibrary() override = default;

    QString fileExtension() const override { return QStringLiteral(".lplib"); }
    bool isDirectoryOutput() const override { return true; }
    QStringList diagnostics() const override { return m_messages; }

    // Every refusal of a part comes from the same checks the writing goes through (see the
    // element writers' build): only a file that cannot be written refuses a library beyond them.
    bool canCheckParts() const override { return true; }
    PartCheck checkFootprint(const FootprintIr &footprint, bool exportWrl, bool exportStep,
                             bool absoluteModelPaths, const QString &modelBaseDir) const override;
    PartCheck checkFullItem(const LibraryExportItem &item, bool embedModels,
                            const QString &modelPath) const override;
    bool canCheckSymbols() const override { return true; }
    PartCheck checkSymbol(const SymbolIr &symbol) const override;

    // filePath is the library directory, named after the footprint; models are always written.
    bool exportFootprint(const FootprintIr &footprint, const QString &filePath,
                         const QString &model3DPath) override;
    // Models are written into the packages when either 3D format is part of the export.
    bool exportFootprintLibrary(const QList<FootprintIr> &footprints, const QString &libraryName,
                                const QString &outputPath, bool exportWrl, bool exportStep,
                                const QString &libraryDescription, const QString &keywords,
                                bool absoluteModelPaths, const QString &modelBaseDir) override;
    // Both interfaces share this one: append and update are refused before anything is done.
    bool exportSymbolLibrary(const QList<SymbolIr> &symbols, const QString &libraryName,
                             const QString &outputPath, bool appendMode, bool updateMode,
                             const QString &libraryDescription) override;
    bool exportSymbol(const SymbolIr &symbol, const QString &filePath) override;
    // Symbol, package, component and device of each item; refuses items whose cleaned symbol,
    // package or component name clashes with an earlier item's.
    bool exportFullLibrary(const QList<LibraryExportItem> &items, const QString &libraryName,
                           const QString &outputPath, bool embedModels,
                           const QString &modelPath) override;
    // The same from items made on demand, written one at a time: no more than one is held.
    // An item with a number that is not finite refuses the library with that reason alone.
    bool exportFullLibraryFrom(qsizetype count,
                               const std::function<LibraryExportItem(qsizetype)> &itemAt,
                               const QString &libraryName, const QString &outputPath,
                               bool embedModels, const QString &modelPath) override;

private:
    // Logs the reason (the last message) as a warning; always false.
    bool refused() const;

    QStringList m_messages;
};

} // namespace Corvane
