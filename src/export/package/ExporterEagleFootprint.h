#pragma once

#include "export/core/IFootprintExporter.h"
#include "export/core/ISymbolExporter.h"

#include <QByteArray>
#include <QHash>
#include <QStringList>

#include <functional>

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
// export stage does not commit. Not thread-safe: one thread at a time.
class ExporterEagleFootprint : public IFootprintExporter, public ISymbolExporter
{
public:
    ExporterEagleFootprint() = default;
    ~ExporterEagleFootprint() override = default;

    QString fileExtension() const override { return QStringLiteral(".lbr"); }
    bool isDirectoryOutput() const override { return false; }
    QStringList diagnostics() const override { return m_messages; }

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
    // Writes the footprint's package into `packages` unless one of its name was written
    // already (`digests`: sanitized name to digest of the package); a package of that name
    // and other content, or an empty name, is refused with clashMessage (%1 clashArgument).
    bool addPackage(const FootprintIr &footprint, const QString &clashMessage,
                    const QString &clashArgument, QHash<QString, QByteArray> &digests,
                    EagleSectionWriter &packages);
    // Writes the library file at path: the document's start, the sections in order, its end;
    // `failed` is the message of any failure.
    bool joinSections(const QString &path, const QString &description, const QString &failed,
                      const QList<EagleSectionWriter *> &sections);
    // The packages of the footprints, each distinct cleaned name once; false with the reason
    // when a footprint is refused or two different footprints clean to one name.
    // `clashMessage` names the clash (or an empty name); %1 is filled with clashArguments[i].
    // Without one, only the package writer's own empty-name refusal applies.
    bool collectPackages(const QList<FootprintIr> &footprints, const QString &clashMessage,
                         const QStringList &clashArguments, QList<QByteArray> &packages);
    // Opens the file, writes the document frame around writeContent's elements and checks that
    // everything reached the file; `failed` is the message when it cannot be opened or written.
    bool writeLibraryFile(const QString &path, const QString &description, const QString &failed,
                          const std::function<bool(QXmlStreamWriter &)> &writeContent);
    bool writePackageLibrary(const QList<QByteArray> &packages, const QString &path,
                             const QString &description);

    QStringList m_messages;
};

} // namespace Corvane
