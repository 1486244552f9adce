#pragma once

#include "export/altium/AltiumSchComponent.h"
#include "export/altium/AltiumSchLibWriter.h"
#include "export/core/ISymbolExporter.h"

#include <QStringList>

namespace Corvane {

// The Altium symbol library writer: every symbol of a run becomes one schematic component
// of one ".SchLib" compound document. The IR and Altium both put y upward, so coordinates
// keep their sign. diagnostics() holds the conversion notes of every symbol, then the
// writer's refusals and notices, of the last call. Appending to or updating an existing
// library is not supported and is refused without touching the file.
class ExporterAltiumSymbol : public ISymbolExporter
{
public:
    ExporterAltiumSymbol() = default;
    ~ExporterAltiumSymbol() override = default;

    bool isDirectoryOutput() const override { return false; }
    QString fileExtension() const override { return QStringLiteral(".SchLib"); }
    QStringList diagnostics() const override { return m_diagnostics; }

    // A library of this one symbol, with an empty library name.
    bool exportSymbol(const SymbolIr &symbol, const QString &filePath) override;
    // All symbols, in order, into one file at outputPath. libraryDescription is not recorded.
    bool exportSymbolLibrary(const QList<SymbolIr> &symbols, const QString &libraryName,
                             const QString &outputPath, bool appendMode, bool updateMode,
                             const QString &libraryDescription) override;
    bool exportSymbolLibraryFrom(qsizetype count,
                                 const std::function<SymbolIr(qsizetype)> &symbolAt,
                                 const QString &libraryName, const QString &outputPath,
                                 bool appendMode, bool updateMode,
                                 const QString &libraryDescription) override;

    // One component of the symbol; primitives that cannot be drawn are left out, each with
    // a note in diagnostics().
    AltiumSchComponent convertSymbol(const SymbolIr &symbol);

private:
    AltiumSchLibWriter m_writer;
    QStringList m_diagnostics;
};

} // namespace Corvane
