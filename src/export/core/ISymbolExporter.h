#pragma once

#include "export/core/PartCheck.h"
#include "export/core/SymbolIr.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>

namespace Corvane {

// A symbol library writer of one target format, driven by the symbol export stage like
// IFootprintExporter. For a combined writer this is its second interface; destroying a
// pointer to it destroys the whole object. Not thread-safe: one thread at a time.
class ISymbolExporter
{
public:
    virtual ~ISymbolExporter() = default;

    virtual bool isDirectoryOutput() const { return false; }
    // Appended to the library name to form the output name (".kicad_sym", ".SchLib", ...).
    virtual QString fileExtension() const = 0;
    // Warnings and refusals of the last export, in the order they arose.
    virtual QStringList diagnostics() const = 0;
    // Extra files (name to content) the stage must write beside the library.
    virtual QMap<QString, QByteArray> takeAuxiliaryFiles() { return {}; }

    // Whether checkSymbol tells what a library of one symbol would give without writing it.
    // The stage then finds the parts a refused library cannot hold by checking them, not by
    // writing each alone into a scratch folder. The check only reads the writer and its
    // argument: it may run on several threads at once.
    virtual bool canCheckSymbols() const { return false; }
    // The verdict and diagnostics exportSymbolLibrary would give for a library of `symbol`
    // alone, neither appending nor updating. Asked only when canCheckSymbols.
    virtual PartCheck checkSymbol(const SymbolIr &symbol) const
    {
        Q_UNUSED(symbol)
        return PartCheck{false, {}};
    }

    // The symbols the next library written from symbolAt passes by, as
    // IFootprintExporter::setPartsLeftOut: a writer that canCheckSymbols asks symbolLeftOut(i)
    // once for each index, in order, before it asks for that symbol, and writes the library as
    // if the symbols it names were not in it. None by default.
    void setSymbolsLeftOut(std::function<bool(qsizetype)> leftOut)
    {
        m_leftOut = std::move(leftOut);
    }

    // Writes one symbol to filePath.
    virtual bool exportSymbol(const SymbolIr &symbol, const QString &filePath) = 0;

    // Writes the library. appendMode: keep symbols that already exist in the target library;
    // updateMode: replace existing symbols of the same name.
    virtual bool exportSymbolLibrary(const QList<SymbolIr> &symbols, const QString &libraryName,
                                     const QString &outputPath, bool appendMode, bool updateMode,
                                     const QString &libraryDescription) = 0;

    // The same library from `count` symbols that symbolAt(i) makes on demand, so that a
    // library of thousands of parts need not hold all their symbols at once. A writer that
    // writes piece by piece overrides it; this form gathers them and calls the one above.
    virtual bool exportSymbolLibraryFrom(qsizetype count,
                                         const std::function<SymbolIr(qsizetype)> &symbolAt,
                                         const QString &libraryName, const QString &outputPath,
                                         bool appendMode, bool updateMode,
                                         const QString &libraryDescription)
    {
        QList<SymbolIr> symbols;
        symbols.reserve(count);
        for (qsizetype i = 0; i < count; ++i) {
            if (!symbolLeftOut(i))
                symbols.append(symbolAt(i));
        }
        return exportSymbolLibrary(symbols, libraryName, outputPath, appendMode, updateMode,
                                   libraryDescription);
    }

protected:
    // Whether the symbol at `index` of the library being written is left out
    // (setSymbolsLeftOut).
    bool symbolLeftOut(qsizetype index) const { return m_leftOut && m_leftOut(index); }

private:
    std::function<bool(qsizetype)> m_leftOut;
};

} // namespace Corvane
