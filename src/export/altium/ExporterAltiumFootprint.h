#pragma once

#include "export/altium/AltiumPcbLibWriter.h"
#include "export/core/IFootprintExporter.h"

#include <QStringList>

namespace Corvane {

// The Altium footprint library writer: every footprint of a run goes into one ".PcbLib"
// compound document, with its STEP models embedded. Footprints are converted from the IR's
// y-down frame into Altium's y-up frame, their origin on footprintAnchor. diagnostics() holds
// the refusals and value notes of the last call.
class ExporterAltiumFootprint : public IFootprintExporter
{
public:
    ExporterAltiumFootprint() = default;
    ~ExporterAltiumFootprint() override = default;

    QString fileExtension() const override { return QStringLiteral(".PcbLib"); }
    bool isDirectoryOutput() const override { return false; }
    QStringList diagnostics() const override { return m_diagnostics; }

    // A library of this one footprint; model3DPath names a STEP file to embed instead of
    // the footprint's own models ("" for those).
    bool exportFootprint(const FootprintIr &footprint, const QString &filePath,
                         const QString &model3DPath) override;
    // All footprints, in order, into one file at outputPath. Only the first three arguments
    // are read: the file records no description, keywords or model paths.
    bool exportFootprintLibraryFrom(qsizetype count,
                                    const std::function<FootprintIr(qsizetype)> &footprintAt,
                                    const QString &libraryName, const QString &outputPath,
                                    bool exportWrl, bool exportStep,
                                    const QString &libraryDescription, const QString &keywords,
                                    bool absoluteModelPaths, const QString &modelBaseDir) override;

private:
    AltiumPcbLibWriter m_writer;
    QStringList m_diagnostics;
};

} // namespace Corvane
