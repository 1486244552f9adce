#pragma once

#include "export/core/IFootprintExporter.h"

#include <QDateTime>
#include <QStringList>

namespace Corvane {

// The PADS footprint writer: every footprint of a run becomes one PCB decal file
// "<decal>.d" in the library folder "<library>_PADS", a decal library of that one decal
// (its header line first, "*END*" last). Lengths are mils with six decimals,
// angles degrees counter-clockwise; the decal's y axis points up, so IR y is negated about
// the footprint's anchor (the KiCad writer's origin). A decal lists its drawings, its texts
// (three lines each: placement, font, text), all its terminals ("T" lines, each with its pad
// number), then its pad stacks: "PAD 0" for every terminal without a stack of its own, and
// "PAD <n>" for the n-th terminal (1-based), the drill on the stack's lines. A footprint the
// decal grammar cannot carry without loss (a mounting hole, an arc, a rounded, custom or
// trapezoid pad, a pad number that is empty, not ASCII or holds a blank or quote, visible
// text that is not ASCII) fails the export before its file is opened.
class ExporterPadsFootprint : public IFootprintExporter
{
public:
    QString fileExtension() const override { return QStringLiteral("_PADS"); }
    bool isDirectoryOutput() const override { return true; }
    QStringList diagnostics() const override { return m_diagnostics; }

    // The check goes through the same steps as a library write, short of the folder and the
    // file.
    bool canCheckParts() const override { return true; }
    PartCheck checkFootprint(const FootprintIr &footprint, bool exportWrl, bool exportStep,
                             bool absoluteModelPaths, const QString &modelBaseDir) const override;

    // One decal written to filePath.
    bool exportFootprint(const FootprintIr &footprint, const QString &filePath,
                         const QString &model3DPath) override;
    // outputPath is the folder to fill; only footprints and outputPath are read.
    bool exportFootprintLibraryFrom(qsizetype count,
                                    const std::function<FootprintIr(qsizetype)> &footprintAt,
                                    const QString &libraryName, const QString &outputPath,
                                    bool exportWrl, bool exportStep,
                                    const QString &libraryDescription, const QString &keywords,
                                    bool absoluteModelPaths, const QString &modelBaseDir) override;

    // The decal text, or a null string (with the reason in `messages`). `timestamp` is the
    // UTC time written on the TIMESTAMP line.
    static QString buildDecal(const FootprintIr &footprint, const QString &decalName,
                              const QDateTime &timestamp, QStringList &messages);

    // Each UTF-16 unit other than an ASCII letter, digit, '_' or '-' becomes '_'; the first
    // 40 units are kept. The part types of ExporterPadsSymbol link decals by this name.
    static QString sanitizeName(const QString &name);
    // Millimetres as mils with six decimals.
    static QString mils(double mm);

private:
    // Writes the decal text to path; false for a null text (a refused decal) or a file error.
    bool writeDecal(const QString &text, const QString &path);

    QStringList m_diagnostics;
};

} // namespace Corvane
