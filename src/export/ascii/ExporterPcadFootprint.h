#pragma once

#include "export/core/IFootprintExporter.h"

#include <QStringList>

namespace Corvane {

// The P-CAD footprint writer: every footprint of a run becomes a pattern of one ACCEL ASCII
// library file "<library>.lia", after the pad styles (CV_1, CV_2 ...) that all patterns
// share. Lengths are millimetres and angles degrees under "(fileUnits MM)"; the file's y axis
// points up, so IR y is negated about the footprint's anchor (the KiCad writer's origin).
// A footprint the grammar cannot carry without loss (a mounting hole, a slot, a custom or
// unknown pad shape, copper off the outer layers, text that is not ASCII) fails the whole
// export before the file is opened; non-copper graphics on layers P-CAD has no number for are
// left out with a note. Pads with an empty number (vias) are written as pattern vias.
class ExporterPcadFootprint : public IFootprintExporter
{
public:
    QString fileExtension() const override { return QStringLiteral(".lia"); }
    bool isDirectoryOutput() const override { return false; }
    QStringList diagnostics() const override { return m_diagnostics; }

    // The check makes the library of the footprint alone as a write does, short of the file.
    bool canCheckParts() const override { return true; }
    PartCheck checkFootprint(const FootprintIr &footprint, bool exportWrl, bool exportStep,
                             bool absoluteModelPaths, const QString &modelBaseDir) const override;

    // A library of this one footprint, named after it.
    bool exportFootprint(const FootprintIr &footprint, const QString &filePath,
                         const QString &model3DPath) override;
    // Only footprints, libraryName and outputPath are read.
    bool exportFootprintLibraryFrom(qsizetype count,
                                    const std::function<FootprintIr(qsizetype)> &footprintAt,
                                    const QString &libraryName, const QString &outputPath,
                                    bool exportWrl, bool exportStep,
                                    const QString &libraryDescription, const QString &keywords,
                                    bool absoluteModelPaths, const QString &modelBaseDir) override;

    // The whole file text, or a null string (with the reasons in `messages`) when a footprint
    // is refused.
    static QString buildPatternLibrary(const QList<FootprintIr> &footprints,
                                       const QString &libraryName, QStringList &messages);

    // "Rect", "Ellipse", "Oval", "RndRect"; "" (with a message) for a shape P-CAD cannot hold.
    static QString padShapeType(const IrPad &pad, QStringList &messages);
    // The first lines of both P-CAD files: the format line at top level, the header in
    // millimetres, and the opening of the library section.
    static QString fileHeader(const QString &libraryName);
    // The P-CAD layer number of an IR layer, 0 when it has none.
    static int layerNumber(IrLayer layer);

private:
    QStringList m_diagnostics;
};

} // namespace Corvane
