#pragma once

#include "export/core/IFootprintExporter.h"
#include "export/core/ISymbolExporter.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QStringList>

#include <functional>
#include <memory>

class QXmlStreamWriter;

namespace Corvane {

class EagleSectionWriter;

// The Eagle writer: one XML library (".lbr") holding packages, symbols and device sets, or
// only packages, or only symbols. One object serves both exporter interfaces; the footprint
// stage does the whole export for this format.
//
// Packages are written relative to the centre of the footprint's bounds with y negated
// (Eagle is y up), so that a package lands where our KiCad footprint of the same part has its
// pads. Equal packages of one name are written once and shared by their device sets; two
// different footprints of one cleaned name are refused.
//
// Every refusal and note is a text in diagnostics(), beginning "Eagle: "; nothing is logged.
// A refused or failed export returns false and may leave a partly written file, which the
// export stage does not commit. Not thread-safe: one thread at a time, except for the checks
// (checkFootprint, checkFullItem, checkSymbol), which only read their arguments and may run on
// several threads at once. A check makes the tests of the write of a library of that part
// alone, through the same functions and in the same order, without writing anything.
class ExporterEagleFootprint : public IFootprintExporter, public ISymbolExporter
{
public:
    ExporterEagleFootprint() = default;
    ~ExporterEagleFootprint() override = default;

    QString fileExtension() const override { return QStringLiteral(".lbr"); }
    bool isDirectoryOutput() const override { return false; }
    QStringList diagnostics() const override { return m_messages; }

    bool canCheckParts() const override { return true; }
    PartCheck checkFootprint(const FootprintIr &footprint, bool exportWrl, bool exportStep,
                             bool absoluteModelPaths, const QString &modelBaseDir) const override;
    PartCheck checkFullItem(const LibraryExportItem &item, bool embedModels,
                            const QString &modelPath) const override;
    bool canCheckSymbols() const override { return true; }
    PartCheck checkSymbol(const SymbolIr &symbol) const override;

    // A package library of the one footprint, its description as the library's.
    bool exportFootprint(const FootprintIr &footprint, const QString &filePath,
                         const QString &model3DPath) override;

    // A package library; reads the footprints, the output path and the description only.
    bool exportFootprintLibraryFrom(qsizetype count,
                                    const std::function<FootprintIr(qsizetype)> &footprintAt,
                                    const QString &libraryName, const QString &outputPath,
                                    bool exportWrl, bool exportStep,
                                    const QString &libraryDescription, const QString &keywords,
                                    bool absoluteModelPaths, const QString &modelBaseDir) override;

    // A symbol library (no packages, no device sets), the library name as its description.
    // Append and update modes are refused: the file is always written whole.
    bool exportSymbolLibrary(const QList<SymbolIr> &symbols, const QString &libraryName,
                             const QString &outputPath, bool appendMode, bool updateMode,
                             const QString &libraryDescription) override;

    // A symbol library of the one symbol, its name as the library description.
    bool exportSymbol(const SymbolIr &symbol, const QString &filePath) override;

    // Packages, symbols and one device set per component; embedModels only adds notes that
    // the 3D models are not linked.
    bool exportFullLibrary(const QList<LibraryExportItem> &items, const QString &libraryName,
                           const QString &outputPath, bool embedModels,
                           const QString &modelPath) override;
    bool exportFullLibraryFrom(qsizetype count,
                               const std::function<LibraryExportItem(qsizetype)> &itemAt,
                               const QString &libraryName, const QString &outputPath,
                               bool embedModels, const QString &modelPath) override;

private:
    // The packages of a library by cleaned name: the digest of each package's text, and a
    // section that keeps nothing, to write a second footprint of a name aside and compare.
    struct PackageNames
    {
        QHash<QString, QByteArray> digests;
        std::unique_ptr<EagleSectionWriter> aside;
    };
    // The diagnostics of the component tests after its package, in the order of the
    // library's sections.
    struct ComponentNotes
    {
        QStringList names;     // name tests
        QStringList symbols;   // symbols
        QStringList deviceSet; // device sets
        QStringList models;    // 3D models
        QStringList all() const;
    };

    // The tests a footprint passes before its package joins a library: a name that cleans to
    // something (else clashMessage, %1 clashArgument) and a package that can carry it.
    static bool admitPackage(const FootprintIr &footprint, const QString &clashMessage,
                             const QString &clashArgument, QStringList &messages);
    // The tests of a component after its package: its names against those of the components
    // before it (`partNames`, `deviceSetNames`, which get its own), its symbols, its device
    // set; then the note on its 3D model.
    static bool admitComponent(const LibraryExportItem &item, bool embedModels,
                               QSet<QString> &partNames, QSet<QString> &deviceSetNames,
                               ComponentNotes &notes);
    // The name tests of a symbol of a symbol library, against the names of the symbols
    // before it (which get its own).
    static bool admitSymbolName(const SymbolIr &symbol, QSet<QString> &baseNames,
                                QSet<QString> &partNames, QStringList &messages);
    // The tests of every part of a symbol.
    static bool admitSymbolParts(const SymbolIr &symbol, QStringList &messages);

    // Writes the package of an admitted footprint into `packages` unless one of its name was
    // written already; a package of that name and other content is refused with clashMessage
    // (%1 clashArgument).
    bool addPackage(const FootprintIr &footprint, const QString &clashMessage,
                    const QString &clashArgument, PackageNames &names,
                    EagleSectionWriter &packages);
    // Writes the library file at path: the document's start, the sections in order, its end;
    // `failed` is the message of any failure.
    bool joinSections(const QString &path, const QString &description, const QString &failed,
                      const QList<EagleSectionWriter *> &sections);
    // Opens the file, writes the document frame around writeContent's elements and checks that
    // everything reached the file; `failed` is the message when it cannot be opened or written.
    bool writeLibraryFile(const QString &path, const QString &description, const QString &failed,
                          const std::function<bool(QXmlStreamWriter &)> &writeContent);

    QStringList m_messages;
};

} // namespace Corvane
