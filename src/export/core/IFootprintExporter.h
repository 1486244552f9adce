#pragma once

#include "export/core/FootprintIr.h"
#include "export/core/LibraryExportItem.h"
#include "export/core/PartCheck.h"
#include "export/core/SymbolIr.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace Corvane {

// A footprint library writer of one target format. The footprint export stage takes one from
// createFootprintExporter, asks fileExtension (and isDirectoryOutput) to plan its staged path,
// calls one export operation, reads diagnostics and destroys it. Writers of combined libraries
// also implement ISymbolExporter in the same object. Not thread-safe: one thread at a time.
class IFootprintExporter
{
public:
    virtual ~IFootprintExporter() = default;

    // Appended to the library name to form the output name (".pretty", ".PcbLib", ...).
    virtual QString fileExtension() const = 0;
    // Whether the output named by fileExtension is a folder.
    virtual bool isDirectoryOutput() const = 0;

    // Whether the checks below tell what a library of one part would give without writing it:
    // checkFootprint for a footprint library, checkFullItem for a combined one (and, for a
    // combined writer, ISymbolExporter::checkSymbol for its symbols alone). The stage then
    // finds the parts a refused library cannot hold by checking them, not by writing each
    // alone into a scratch folder. The checks only read the writer and its arguments: the
    // stage may run them on several threads at once.
    virtual bool canCheckParts() const { return false; }
    // The verdict and diagnostics exportFootprintLibrary would give for a library of
    // `footprint` alone, with the same arguments. Asked only when canCheckParts.
    virtual PartCheck checkFootprint(const FootprintIr &footprint, bool exportWrl, bool exportStep,
                                     bool absoluteModelPaths, const QString &modelBaseDir) const
    {
        Q_UNUSED(footprint)
        Q_UNUSED(exportWrl)
        Q_UNUSED(exportStep)
        Q_UNUSED(absoluteModelPaths)
        Q_UNUSED(modelBaseDir)
        return PartCheck{false, {}};
    }
    // The same for exportFullLibrary of `item` alone.
    virtual PartCheck checkFullItem(const LibraryExportItem &item, bool embedModels,
                                    const QString &modelPath) const
    {
        Q_UNUSED(item)
        Q_UNUSED(embedModels)
        Q_UNUSED(modelPath)
        return PartCheck{false, {}};
    }

    // The parts the next library written from footprintAt or itemAt passes by: the stage
    // checks each part as it is made and leaves out the ones the checks refuse, so that one
    // pass writes the library of the others. A writer that canCheckParts asks
    // partLeftOut(i) once for each index, in order, before it asks for that part, and writes
    // the library as if the parts it names were not in it (it never asks for them). None by
    // default; a null function leaves none out.
    void setPartsLeftOut(std::function<bool(qsizetype)> leftOut) { m_leftOut = std::move(leftOut); }

    // Writes one footprint to filePath, referring to the 3D model at model3DPath.
    virtual bool exportFootprint(const FootprintIr &footprint, const QString &filePath,
                                 const QString &model3DPath) = 0;

    // Writes the whole library. exportWrl / exportStep: VRML / STEP models are part of the
    // export; absoluteModelPaths: model references are absolute, below modelBaseDir (the
    // folder that holds the library's 3D model folder). A writer overrides this form or the
    // one below, or both: each calls the other by default.
    virtual bool exportFootprintLibrary(const QList<FootprintIr> &footprints,
                                        const QString &libraryName, const QString &outputPath,
                                        bool exportWrl, bool exportStep,
                                        const QString &libraryDescription, const QString &keywords,
                                        bool absoluteModelPaths, const QString &modelBaseDir)
    {
        return exportFootprintLibraryFrom(
            footprints.size(), [&footprints](qsizetype i) { return footprints.at(i); }, libraryName,
            outputPath, exportWrl, exportStep, libraryDescription, keywords, absoluteModelPaths,
            modelBaseDir);
    }

    // The same library from `count` footprints that footprintAt(i) makes on demand, so that a
    // library of thousands of parts need not hold all their footprints at once. A writer that
    // writes piece by piece overrides it; this form gathers them and calls the one above.
    virtual bool exportFootprintLibraryFrom(
        qsizetype count, const std::function<FootprintIr(qsizetype)> &footprintAt,
        const QString &libraryName, const QString &outputPath, bool exportWrl, bool exportStep,
        const QString &libraryDescription, const QString &keywords, bool absoluteModelPaths,
        const QString &modelBaseDir)
    {
        QList<FootprintIr> footprints;
        footprints.reserve(count);
        for (qsizetype i = 0; i < count; ++i) {
            if (!partLeftOut(i))
                footprints.append(footprintAt(i));
        }
        return exportFootprintLibrary(footprints, libraryName, outputPath, exportWrl, exportStep,
                                      libraryDescription, keywords, absoluteModelPaths,
                                      modelBaseDir);
    }

    // The symbol part of a combined library; false unless the class writes one.
    virtual bool exportSymbolLibrary(const QList<SymbolIr> &symbols, const QString &libraryName,
                                     const QString &outputPath, bool appendMode, bool updateMode,
                                     const QString &libraryDescription)
    {
        Q_UNUSED(symbols)
        Q_UNUSED(libraryName)
        Q_UNUSED(outputPath)
        Q_UNUSED(appendMode)
        Q_UNUSED(updateMode)
        Q_UNUSED(libraryDescription)
        return false;
    }

    // One combined library of complete components; false unless the class writes one.
    virtual bool exportFullLibrary(const QList<LibraryExportItem> &items,
                                   const QString &libraryName, const QString &outputPath,
                                   bool embedModels, const QString &modelPath)
    {
        Q_UNUSED(items)
        Q_UNUSED(libraryName)
        Q_UNUSED(outputPath)
        Q_UNUSED(embedModels)
        Q_UNUSED(modelPath)
        return false;
    }

    // The same library from `count` components that itemAt(i) makes on demand, so that a
    // library of thousands of parts need not hold all of them at once. A writer that writes
    // part by part overrides it; this form gathers them and calls the one above.
    virtual bool exportFullLibraryFrom(qsizetype count,
                                       const std::function<LibraryExportItem(qsizetype)> &itemAt,
                                       const QString &libraryName, const QString &outputPath,
                                       bool embedModels, const QString &modelPath)
    {
        QList<LibraryExportItem> items;
        items.reserve(count);
        for (qsizetype i = 0; i < count; ++i) {
            if (!partLeftOut(i))
                items.append(itemAt(i));
        }
        return exportFullLibrary(items, libraryName, outputPath, embedModels, modelPath);
    }

    // Warnings and refusals of the last export, in the order they arose.
    virtual QStringList diagnostics() const { return {}; }

protected:
    // Whether the part at `index` of the library being written is left out (setPartsLeftOut).
    bool partLeftOut(qsizetype index) const { return m_leftOut && m_leftOut(index); }

private:
    std::function<bool(qsizetype)> m_leftOut;
};

} // namespace Corvane
