#pragma once

#include "export/core/IFootprintExporter.h"

#include <QPointF>
#include <QStringList>

namespace Corvane {

// The KiCad footprint library writer: one ".kicad_mod" file (file version 20221018) per
// footprint inside a ".pretty" library folder. Each footprint gets a reference and a value
// text, a courtyard from its bounds when it brings none, an attribute from its pads and
// references to its 3D models in the sibling folder "<library>.3dmodels".
//
// IR footprint coordinates are millimetres with y down, as KiCad's board expects, so no axis
// is flipped; every coordinate is written relative to the centre of the footprint's bounds.
// File names come from the footprint names through FileUtils::sanitizeFileName only, so
// nothing is ever written outside the library folder. Warnings go to the log;
// diagnostics() holds the reasons of a failed export and is empty after a successful one.
class ExporterFootprint : public IFootprintExporter
{
public:
    ExporterFootprint() = default;
    ~ExporterFootprint() override = default;

    QString fileExtension() const override { return QStringLiteral(".pretty"); }
    bool isDirectoryOutput() const override { return true; }
    QStringList diagnostics() const override { return m_diagnostics; }

    bool exportFootprint(const FootprintIr &footprint, const QString &filePath,
                         const QString &model3DPath) override;

    // outputPath is the ".pretty" folder itself. Footprint files of the folder that the list
    // does not name stay untouched. False, with the reasons in diagnostics(), when the folder
    // cannot be made or any footprint file cannot be written (the others are still written).
    // One footprint at a time: each is made, written and dropped before the next.
    bool exportFootprintLibraryFrom(qsizetype count,
                                    const std::function<FootprintIr(qsizetype)> &footprintAt,
                                    const QString &libraryName, const QString &outputPath,
                                    bool exportWrl, bool exportStep,
                                    const QString &libraryDescription, const QString &keywords,
                                    bool absoluteModelPaths, const QString &modelBaseDir) override;

    // Path of a model file: "../<library>.3dmodels/<model>.<extension>" relative to the
    // ".pretty" folder, or that folder below baseDir, absolute and cleaned. Library and model
    // names must already be sanitised.
    static QString modelPath(const QString &libraryName, const QString &modelName,
                             const QString &extension, bool absolute, const QString &baseDir);

    // The whole text of one ".kicad_mod" file; one model block per path (none, one or two).
    static QString generateFootprintDocument(const FootprintIr &footprint,
                                             const QStringList &modelPaths,
                                             const QString &tags = QString());

    // Everything of the document but the model blocks and the closing line, appended to
    // `out`; returns the origin (mm) the coordinates are written against.
    static QPointF generateFootprintContent(const FootprintIr &footprint, QString &out,
                                            const QString &tags = QString());

    // The model block of one model file: the model's centre placed where the IR says
    // relative to the footprint's anchor (mm, as generateFootprintContent returns it).
    static QString generateModelBlock(const Model3DIr &model, const QString &path,
                                      const QPointF &anchor);

    // minX, minY, maxX, maxY of the footprint's pads, tracks, holes, circles, rectangles,
    // arcs (full circles), text anchors and solid regions. Empty bounds have min > max.
    struct Bounds
    {
        double minX = 0.0;
        double minY = 0.0;
        double maxX = 0.0;
        double maxY = 0.0;
    };
    static Bounds footprintBounds(const FootprintIr &footprint);

    // The stem of the footprint's file in the library folder (its name, sanitised).
    static QString fileStem(const FootprintIr &footprint);

private:
    // True, with the one-line reason logged and in diagnostics(), when a number of the
    // footprint is not finite: such a footprint is never written.
    bool refuseNonFinite(const FootprintIr &footprint);
    bool writeDocument(const QString &filePath, const QString &document);
    // One footprint of a library: written beside its file under a hidden temporary name and
    // renamed over it when complete, without a sync of its own; the library syncs its file
    // system once at the end (syncLibrary), which costs far less than a sync per file.
    bool writeLibraryDocument(const QString &filePath, const QString &document);
    bool syncLibrary(const QString &folderPath);

    QStringList m_diagnostics;
};

} // namespace Corvane
