#pragma once

#include "export/core/IFootprintExporter.h"
#include "export/core/ISymbolExporter.h"

#include <QStringList>

namespace Corvane {

// The Allegro writer: an import package directory "<library>_Allegro" of normalized JSON data
// (packages, padstacks, shapes, symbols and the links between symbol pins and footprint pads),
// the STEP models, a SKILL entry script and a README, from which an Allegro installation
// builds its own databases. One object serves both exporter interfaces; the footprint stage
// does the whole export for this format.
//
// Footprint data keeps the records' millimetres with y down, relative to each footprint's
// anchor (the origin of our KiCad footprint of the part); symbols keep theirs (y up). Equal
// packages of one name are written once and shared; different ones of one name are refused.
//
// Refusals and notes go to diagnostics(), beginning "Allegro: "; nothing is logged. A failed
// export leaves a partial package that the stage does not commit. One thread at a time.
class ExporterAllegroFootprint : public IFootprintExporter, public ISymbolExporter
{
public:
    ExporterAllegroFootprint() = default;
    ~ExporterAllegroFootprint() override = default;

    QString fileExtension() const override { return QStringLiteral("_Allegro"); }
    bool isDirectoryOutput() const override { return true; }
    QStringList diagnostics() const override { return m_messages; }

    // A package of the one footprint in the directory `filePath`, named after its file name.
    bool exportFootprint(const FootprintIr &footprint, const QString &filePath,
                         const QString &model3DPath) override;

    // The footprint package; exportStep is the run's 3D-export switch (STEP files are copied
    // into "models"). exportWrl, absoluteModelPaths and modelBaseDir are not used.
    bool exportFootprintLibrary(const QList<FootprintIr> &footprints, const QString &libraryName,
                                const QString &outputPath, bool exportWrl, bool exportStep,
                                const QString &libraryDescription, const QString &keywords,
                                bool absoluteModelPaths, const QString &modelBaseDir) override;

    // The symbol package; append and update modes are refused.
    bool exportSymbolLibrary(const QList<SymbolIr> &symbols, const QString &libraryName,
                             const QString &outputPath, bool appendMode, bool updateMode,
                             const QString &libraryDescription) override;

    bool exportSymbol(const SymbolIr &symbol, const QString &filePath) override;

    // Footprints, symbols and one pin-to-pad link per component.
    bool exportFullLibrary(const QList<LibraryExportItem> &items, const QString &libraryName,
                           const QString &outputPath, bool embedModels,
                           const QString &modelPath) override;

    // The same, one component at a time: each is written and let go before the next is made.
    bool exportFullLibraryFrom(qsizetype count,
                               const std::function<LibraryExportItem(qsizetype)> &itemAt,
                               const QString &libraryName, const QString &outputPath,
                               bool embedModels, const QString &modelPath) override;

private:
    QStringList m_messages;
};

} // namespace Corvane
