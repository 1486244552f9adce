#pragma once

#include "export/core/IFootprintExporter.h"

#include <QStringList>

namespace Corvane {

// The Xpedition footprint writer: one stored ZIP archive "<library>_Footprints.zip" holding
// a padstack file "<name>_Pads.hkp" and a cell file "<name>_Cell.hkp" per footprint (see
// XpeditionHkp). Clashing names are renamed with a note; a pad whose shape the padstack file
// cannot express refuses the whole export. 3D models are never linked.
class ExporterXpeditionFootprint : public IFootprintExporter
{
public:
    QString fileExtension() const override { return QStringLiteral("_Footprints.zip"); }
    bool isDirectoryOutput() const override { return false; }
    QStringList diagnostics() const override { return m_diagnostics; }

    bool exportFootprint(const FootprintIr &footprint, const QString &filePath,
                         const QString &model3DPath) override;
    // Only footprints and outputPath are read.
    bool exportFootprintLibraryFrom(qsizetype count,
                                    const std::function<FootprintIr(qsizetype)> &footprintAt,
                                    const QString &libraryName, const QString &outputPath,
                                    bool exportWrl, bool exportStep,
                                    const QString &libraryDescription, const QString &keywords,
                                    bool absoluteModelPaths, const QString &modelBaseDir) override;

private:
    QStringList m_diagnostics;
};

} // namespace Corvane
