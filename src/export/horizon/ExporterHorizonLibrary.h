#pragma once

#include "export/core/IFootprintExporter.h"
#include "export/core/ISymbolExporter.h"

#include <QStringList>

namespace Corvane {

// The Horizon EDA writer: a pool folder ("<library>.pool") of JSON files (units, symbols,
// entities, parts, packages, padstacks, pool.json) and STEP models. One object serves both
// exporter interfaces; the footprint stage drives it for every Horizon export and afterwards
// runs updateHorizonPool / registerHorizonPool (HorizonPoolTooling.h).
//
// All checks run over the whole input before the first file is written, so a refused input
// leaves the output folder as it was. Existing pool files are never deleted: what the export
// writes replaces the file of the same name (identifiers come from names, so a re-export
// writes the same identifiers). Messages ("Horizon: ...") of the last call are in
// diagnostics(). Not thread-safe: one thread at a time.
class ExporterHorizonLibrary : public IFootprintExporter, public ISymbolExporter
{
public:
    ExporterHorizonLibrary() = default;
    ~ExporterHorizonLibrary() override = default;

    QString fileExtension() const override { return QStringLiteral(".pool"); }
    bool isDirectoryOutput() const override { return true; }
    QStringList diagnostics() const override { return m_messages; }

    // One footprint as a pool of its own, named after the footprint; its models always go in.
    bool exportFootprint(const FootprintIr &footprint, const QString &filePath,
                         const QString &model3DPath) override;

    // Packages only. Of the options only the STEP flag (models go into the pool) is read.
    bool exportFootprintLibrary(const QList<FootprintIr> &footprints, const QString &libraryName,
                                const QString &outputPath, bool exportWrl, bool exportStep,
                                const QString &libraryDescription, const QString &keywords,
                                bool absoluteModelPaths, const QString &modelBaseDir) override;

    // Complete components: units, symbols, entity, package and part with its pad map.
    bool exportFullLibrary(const QList<LibraryExportItem> &items, const QString &libraryName,
                           const QString &outputPath, bool embedModels,
                           const QString &modelPath) override;

    // The same from components made on demand: the checks run over all of them first, then
    // each is made again and written, so no more than one is held at a time.
    bool exportFullLibraryFrom(qsizetype count,
                               const std::function<LibraryExportItem(qsizetype)> &itemAt,
                               const QString &libraryName, const QString &outputPath,
                               bool embedModels, const QString &modelPath) override;

    // Units, symbols and entities only (both interfaces declare it; one body serves both).
    // appendMode and updateMode change nothing: a pool export always adds to the pool.
    bool exportSymbolLibrary(const QList<SymbolIr> &symbols, const QString &libraryName,
                             const QString &outputPath, bool appendMode, bool updateMode,
                             const QString &libraryDescription) override;

    bool exportSymbol(const SymbolIr &symbol, const QString &filePath) override;

private:
    bool checkFootprints(const QList<FootprintIr> &footprints, const QStringList &owners);
    bool writePoolJson(const QString &poolDir, const QString &poolName);

    QStringList m_messages;
};

} // namespace Corvane
