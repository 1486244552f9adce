/*
 * Turns footprint IR into KiCad footprint text and puts it on disk, either as one file or as a
 * library folder. Control runs from an export call through a check for non-finite numbers to the
 * document text, which is built wholly in memory and then handed to one of two write routes. The
 * content step returns the anchor it measured every coordinate from, and the model blocks need
 * that same anchor to line up with the pads. Failures gather in m_diagnostics, which the two
 * export entry points clear first and the helpers only append to.
 */
#include "export/kicad/ExporterFootprint.h"

#include "export/core/FootprintAnchor.h"
#include "export/core/IrNumberCheck.h"
#include "utils/UnshownText.h"

#include "export/kicad/KicadFootprintElements.h"
#include "export/kicad/KicadFormat.h"
#include "utils/CheckedFileWrite.h"
#include "utils/FileUtils.h"
#include "utils/FolderMaker.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

namespace Corvane {

namespace {

// Used both to build a target name from a stem and to get the stems back from a folder listing, so
// the two stay comparable.
const QString kFootprintSuffix = QStringLiteral(".kicad_mod");

QString nativePath(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// The model the footprint refers to: its first one, when that has a name.
bool hasNamedModel(const FootprintIr &footprint)
{
    // The emptiness test must come first, since first() on an empty list is not allowed. Only the
    // first model is looked at: a named second model does not count.
    return !footprint.models.isEmpty() && !footprint.models.first().name.isEmpty();
}

// KiCad turns models the other way round than EasyEDA.
QString modelRotation(double rotation)
{
    // 90 becomes 270 and 0 becomes 0, because 360 wraps round. fmod keeps the sign of its first
    // argument, so a rotation of 450 gives -90 here and needs the correction below to reach 270.
    double angle = std::fmod(360.0 - rotation, 360.0);
    if (angle < 0.0)
        angle += 360.0;
    return KicadFormat::fixed(angle, 0);
}

// About the length of the footprint's text, so that it seldom grows while being written.
qsizetype documentSizeEstimate(const FootprintIr &footprint)
{
    // Only a capacity for reserve(): a wrong figure costs a reallocation or some spare memory,
    // never a wrong document. Two pads without polygons and nothing else give 1024 + 2 * 170 =
    // 1364 characters.
    qsizetype size = 1024 + 170 * footprint.pads.size() + 110 * footprint.circles.size() +
                     280 * footprint.arcs.size() + 200 * footprint.texts.size() +
                     360 * footprint.rectangles.size() + 100 * footprint.holes.size();
    for (const IrPad &pad : footprint.pads)
        size += 28 * pad.polygon.size();
    for (const IrTrack &track : footprint.tracks)
        size += 90 * track.points.size();
    for (const IrSolidRegion &region : footprint.solidRegions) {
        // An outlined region is counted with a whole line per point, a filled one with a
        // coordinate pair per point. Four points thus count 100 + 360 = 460 against 100 + 120 =
        // 220.
        const bool outline = region.layer == IrLayer::KeepOut || region.keepOut;
        size += 100 + (outline ? 90 : 30) * region.points.size(); // a line or a point each
    }
    return size;
}

bool isStepPath(const QString &path)
{
    // Case is ignored, so "PART.STEP" and "part.stp" both count as STEP references and get the
    // extra STEP offsets in generateModelBlock.
    return path.endsWith(QLatin1String(".step"), Qt::CaseInsensitive) ||
           path.endsWith(QLatin1String(".stp"), Qt::CaseInsensitive);
}

} // namespace

// The library export builds the file name and its duplicate check from this stem. The text inside
// the file keeps the unsanitised name.
QString ExporterFootprint::fileStem(const FootprintIr &footprint)
{
    return FileUtils::sanitizeFileName(footprint.name);
}

QString ExporterFootprint::modelPath(const QString &libraryName, const QString &modelName,
                                     const QString &extension, bool absolute,
                                     const QString &baseDir)
{
    // With library "parts", model "m" and extension "step" the relative form is
    // "../parts.3dmodels/m.step". The absolute form below "/out" is "/out/parts.3dmodels/m.step".
    // baseDir has no effect on the relative form.
    const QString fileName = QStringLiteral("%1.%2").arg(modelName, extension);
    const QString folderName = QStringLiteral("%1.3dmodels").arg(libraryName);
    if (!absolute)
        return QStringLiteral("../%1/%2").arg(folderName, fileName);
    return QDir::cleanPath(
        QDir(baseDir).absoluteFilePath(folderName + QLatin1Char('/') + fileName));
}

QString ExporterFootprint::generateModelBlock(const Model3DIr &model, const QString &path,
                                              const QPointF &anchor)
{
    // An empty path means no model file was named by the caller, so the model's own name stands
    // in. The choice matters beyond the text: the ending of this reference decides below whether
    // the STEP offsets apply.
    const QString reference = path.isEmpty() ? model.name : path;
    // The VRML model is centred on its own origin with its lowest point at z = 0; KiCad
    // moves it from the footprint's anchor, with y pointing up.
    double offsetX = model.offsetX - anchor.x();
    // The IR has y down and the model offset has y up, so the difference is negated as a whole. A
    // model at (12, 7) with the anchor at (10, 4) gets the offset 2, -3.
    double offsetY = -(model.offsetY - anchor.y());
    double offsetZ = model.offsetZ;
    if (isStepPath(reference)) {
        // Added after the flip of y, so these offsets are taken as y up already. A WRL block and a
        // STEP block of the same model can therefore carry different offsets, which is why each
        // path gets a block of its own.
        offsetX += model.stepOffsetX;
        offsetY += model.stepOffsetY;
        offsetZ += model.stepOffsetZ;
    }
    QString out;
    out += QStringLiteral("  (model %1\n").arg(KicadFormat::quoted(reference));
    out += QStringLiteral("    (offset (xyz %1 %2 %3))\n")
               .arg(KicadFormat::fixed(offsetX, 3), KicadFormat::fixed(offsetY, 3),
                    KicadFormat::fixed(offsetZ, 3));
    out += QStringLiteral("    (scale (xyz 1 1 1))\n");
    out += QStringLiteral("    (rotate (xyz %1 %2 %3))\n")
               .arg(modelRotation(model.rotationX), modelRotation(model.rotationY),
                    modelRotation(model.rotationZ));
    out += QStringLiteral("  )\n");
    return out;
}

ExporterFootprint::Bounds ExporterFootprint::footprintBounds(const FootprintIr &footprint)
{
    // The qualification is needed: the member function hides the free function of the same name,
    // and an unqualified call would find the member itself.
    const FootprintBounds bounds = Corvane::footprintBounds(footprint);
    return Bounds{bounds.minX, bounds.minY, bounds.maxX, bounds.maxY};
}

// The list opened here is left open on purpose, so that model blocks can follow inside it. A
// caller must add the closing parenthesis, as generateFootprintDocument does, and pass the
// returned point on to generateModelBlock.
QPointF ExporterFootprint::generateFootprintContent(const FootprintIr &footprint, QString &out,
                                                    const QString &tags)
{
    out += QStringLiteral("(footprint %1\n")
               .arg(KicadFormat::quoted(QStringLiteral("corvane:") + footprint.name));
    out += QStringLiteral("  (version 20221018)\n");
    const QString description = footprint.description.trimmed();
    if (!description.isEmpty())
        out += QStringLiteral("  (descr %1)\n").arg(KicadFormat::quoted(description));
    if (!tags.isEmpty())
        out += QStringLiteral("  (tags %1)\n").arg(KicadFormat::quoted(tags));
    out += footprint.hasThroughHolePads() ? QStringLiteral("  (attr through_hole)\n")
                                          : CORVANE_FOR_DATA(QStringLiteral("  (attr smd)\n"));

    Bounds bounds = footprintBounds(footprint);
    const bool validBounds = bounds.maxX >= bounds.minX && bounds.maxY >= bounds.minY;
    if (!validBounds)
        bounds = Bounds{0.0, 0.0, 1.0, 1.0};
    // The footprint's anchor sits at the centre of its bounds.
    const QPointF anchor = footprintAnchor(footprint);
    const double originX = anchor.x();
    const double originY = anchor.y();

    // Stays 0 when there are no pads, which puts the two texts 1.016 mm above and below the
    // anchor.
    double top = 0.0;
    double bottom = 0.0;
    if (!footprint.pads.isEmpty()) {
        // Starting from the extremes lets the first pad set both values; starting from 0 would
        // keep the anchor line in the range even if all pads lay on one side of it.
        top = std::numeric_limits<double>::max();
        bottom = -std::numeric_limits<double>::max();
        for (const IrPad &pad : footprint.pads) {
            // Pad centres are compared, not pad edges, and y grows downwards, so the smallest
            // value is the topmost. Pads at y = 2 and y = 6 with the anchor at 4 give -2 and 2,
            // hence texts at -3.016 and 3.016.
            top = std::min(top, pad.y - originY);
            bottom = std::max(bottom, pad.y - originY);
        }
    }
    out +=
        CORVANE_FOR_DATA(QStringLiteral("  (fp_text reference REF** (at 0 %1) (layer F.SilkS)\n"))
            .arg(KicadFormat::general(top - 1.016));
    out += QStringLiteral("    (effects (font (size 1 1) (thickness 0.15)))\n");
    out += QStringLiteral("  )\n");
    out += QStringLiteral("  (fp_text value %1 (at 0 %2) (layer F.Fab)\n")
               .arg(KicadFormat::quoted(footprint.name), KicadFormat::general(bottom + 1.016));
    out += QStringLiteral("    (effects (font (size 1 1) (thickness 0.15)))\n");
    out += QStringLiteral("  )\n");

    // Every generator receives the same origin. Using another one for a single kind of element
    // would shift it against the rest and against the models.
    for (const IrTrack &track : footprint.tracks)
        out += KicadFootprintElements::generateTrackLines(track, originX, originY);
    for (const IrRectangle &rectangle : footprint.rectangles)
        out += KicadFootprintElements::generateRectangleLines(rectangle, originX, originY);
    for (const IrPad &pad : footprint.pads)
        out += KicadFootprintElements::generatePad(pad, originX, originY);
    for (const IrHole &hole : footprint.holes)
        out += KicadFootprintElements::generateMountingHole(hole, originX, originY);
    for (const IrCircle &circle : footprint.circles)
        out += KicadFootprintElements::generateCircle(circle, originX, originY);
    for (const IrArc &arc : footprint.arcs)
        out += KicadFootprintElements::generateArc(arc, originX, originY);
    for (const IrText &text : footprint.texts)
        out += KicadFootprintElements::generateText(text, originX, originY);
    for (const IrSolidRegion &region : footprint.solidRegions)
        out += KicadFootprintElements::generateSolidRegion(region, originX, originY);

    // Only a solid region on the courtyard layer counts as the footprint's own courtyard.
    const bool hasCourtyard =
        std::any_of(footprint.solidRegions.cbegin(), footprint.solidRegions.cend(),
                    [](const IrSolidRegion &region) { return region.layer == IrLayer::KeepOut; });
    // The generated courtyard is the plain bounding rectangle, without a margin. Empty bounds have
    // no rectangle to draw, so a footprint without measurable elements gets none.
    if (!hasCourtyard && footprint.hasBoundingBox && validBounds) {
        const QString x1 = KicadFormat::length(bounds.minX - originX);
        const QString y1 = KicadFormat::length(bounds.minY - originY);
        const QString x2 = KicadFormat::length(bounds.maxX - originX);
        const QString y2 = KicadFormat::length(bounds.maxY - originY);
        const QString line =
            QStringLiteral("  (fp_line (start %1 %2) (end %3 %4) (layer F.CrtYd) (width 0.05))\n");
        // The four lines run round the rectangle, each starting where the last one ended. The
        // corner texts are formatted once and reused, so the ends meet exactly after rounding.
        out += line.arg(x1, y1, x2, y1);
        out += line.arg(x2, y1, x2, y2);
        out += line.arg(x2, y2, x1, y2);
        out += line.arg(x1, y2, x1, y1);
        qWarning() << "Warning: No courtyard found, generated from BBox";
    }
    return QPointF(originX, originY);
}

QString ExporterFootprint::generateFootprintDocument(const FootprintIr &footprint,
                                                     const QStringList &modelPaths,
                                                     const QString &tags)
{
    QString out;
    out.reserve(documentSizeEstimate(footprint));
    const QPointF anchor = generateFootprintContent(footprint, out, tags);
    // Without paths at most one block is written, and only for a named model. With paths the
    // caller has already chosen the files, so the first model only supplies placement and
    // rotation, named or not.
    if (modelPaths.isEmpty()) {
        if (hasNamedModel(footprint))
            out += generateModelBlock(footprint.models.first(), QString(), anchor);
    } else if (!footprint.models.isEmpty()) {
        for (const QString &path : modelPaths)
            out += generateModelBlock(footprint.models.first(), path, anchor);
    } else {
        // No placement is known: the model sits on the anchor.
        Model3DIr model;
        // Equal to the anchor, so the subtraction in generateModelBlock leaves 0 for both x and y.
        model.offsetX = anchor.x();
        model.offsetY = anchor.y();
        for (const QString &path : modelPaths)
            out += generateModelBlock(model, path, anchor);
    }
    out += QStringLiteral(")\n");
    return out;
}

// QSaveFile collects the text in a temporary file and replaces the target only on commit, so a
// failed write leaves an earlier file as it was. Used for single footprints; a library goes
// through writeLibraryDocument.
bool ExporterFootprint::writeDocument(const QString &filePath, const QString &document)
{
    QSaveFile file(filePath);
    if (!file.open(QIODevice::WriteOnly)) {
        const QString reason = CheckedFileWrite::whyNotOpened(file);
        qWarning() << "Failed to open file for writing:" << nativePath(filePath) << reason;
        m_diagnostics.append(QStringLiteral("Failed to open file for writing: %1 (%2)")
                                 .arg(nativePath(filePath), reason));
        return false;
    }
    const QByteArray bytes = document.toUtf8();
    QString reason;
    bool written = CheckedFileWrite::writeAll(file, bytes);
    if (!written) {
        // The reason is read before cancelWriting(), which sets an error of its own. The commit()
        // that follows cannot succeed after the cancel and just discards the temporary file.
        reason = CheckedFileWrite::reasonOf(file);
        file.cancelWriting();
        file.commit();
    } else {
        written = CheckedFileWrite::commit(file, &reason);
    }
    if (!written) {
        qWarning() << "Failed to write file:" << nativePath(filePath) << reason;
        m_diagnostics.append(
            QStringLiteral("Failed to write file: %1 (%2)").arg(nativePath(filePath), reason));
        return false;
    }
    return true;
}

bool ExporterFootprint::writeLibraryDocument(const QString &filePath, const QString &document)
{
    const QFileInfo info(filePath);
    // In the same folder as the target, because rename() cannot cross file systems. The process id
    // keeps two running exports apart: for "R1.kicad_mod" and process 42 the name is
    // ".R1.kicad_mod.42.tmp". The ending also keeps a leftover out of the "*.kicad_mod" listing.
    const QString temporary = info.dir().filePath(
        QStringLiteral(".%1.%2.tmp").arg(info.fileName()).arg(QCoreApplication::applicationPid()));
    QFile file(temporary);
    const QByteArray bytes = document.toUtf8();
    // flush() is part of the test because close() ignores errors from its own flush; a full disk
    // might otherwise go unseen and a short file be renamed into place.
    const bool written = file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
                         CheckedFileWrite::writeAll(file, bytes) && file.flush();
    // Taken before close(), which can reset the file's error text.
    const QString reason = CheckedFileWrite::reasonOf(file);
    file.close();
    // The POSIX rename() replaces an existing target in one step, whereas QFile::rename() refuses
    // when the target exists. If the write failed, rename() is not reached and the old footprint
    // stays.
    if (!written || ::rename(QFile::encodeName(temporary).constData(),
                             QFile::encodeName(filePath).constData()) != 0) {
        // errno belongs to rename() only when the write succeeded, and it must be read before
        // QFile::remove(), which may change it.
        const QString why = written ? QString::fromLocal8Bit(strerror(errno)) : reason;
        QFile::remove(temporary);
        qWarning() << "Failed to write file:" << nativePath(filePath) << why;
        m_diagnostics.append(
            QStringLiteral("Failed to write file: %1 (%2)").arg(nativePath(filePath), why));
        return false;
    }
    return true;
}

bool ExporterFootprint::syncLibrary(const QString &folderPath)
{
    // O_DIRECTORY makes the open fail for anything but a folder. The descriptor serves only to
    // tell syncfs() which file system to flush, and that flush covers the whole file system, not
    // just this folder.
    const int folder = ::open(QFile::encodeName(folderPath).constData(), O_RDONLY | O_DIRECTORY);
    const bool synced = folder >= 0 && ::syncfs(folder) == 0;
    // Saved before close() can overwrite errno. The text means something only when the sync
    // failed, and it is used only then.
    const QString why = QString::fromLocal8Bit(strerror(errno));
    if (folder >= 0)
        ::close(folder);
    if (!synced) {
        qWarning() << "Failed to sync footprint library:" << nativePath(folderPath) << why;
        m_diagnostics.append(QStringLiteral("Failed to sync footprint library: %1 (%2)")
                                 .arg(nativePath(folderPath), why));
    }
    return synced;
}

bool ExporterFootprint::refuseNonFinite(const FootprintIr &footprint)
{
    // An empty text means there is nothing to refuse. Callers ask before any text is generated, so
    // the number formatting does not meet a "nan" or "inf".
    const QString refusal = nonFiniteFootprintRefusal(QStringLiteral("KiCad"), footprint);
    if (refusal.isEmpty())
        return false;
    qWarning().noquote() << refusal;
    m_diagnostics.append(refusal);
    return true;
}

bool ExporterFootprint::exportFootprint(const FootprintIr &footprint, const QString &filePath,
                                        const QString &model3DPath)
{
    m_diagnostics.clear();
    if (refuseNonFinite(footprint))
        return false;
    // An empty path becomes an empty list, not a list with one empty entry, so
    // generateFootprintDocument falls back to the footprint's own named model.
    const QStringList paths = model3DPath.isEmpty() ? QStringList() : QStringList{model3DPath};
    if (!writeDocument(filePath, generateFootprintDocument(footprint, paths)))
        return false;
    qDebug() << "Footprint exported to:" << nativePath(filePath);
    return true;
}

bool ExporterFootprint::exportFootprintLibraryFrom(
    qsizetype count, const std::function<FootprintIr(qsizetype)> &footprintAt,
    const QString &libraryName, const QString &outputPath, bool exportWrl, bool exportStep,
    const QString &libraryDescription, const QString &keywords, bool absoluteModelPaths,
    const QString &modelBaseDir)
{
    qDebug() << "=== Export Footprint Library ===";
    qDebug() << "Library name:" << libraryName;
    qDebug() << "Output path:" << nativePath(outputPath);
    qDebug() << "Footprint count:" << count;
    qDebug() << "Library description:" << libraryDescription;
    qDebug() << "Library keywords:" << keywords;
    m_diagnostics.clear();

    QDir folder(outputPath);
    if (!folder.exists()) {
        qDebug() << "Creating footprint library directory:" << nativePath(outputPath);
        if (QString reason; !FolderMaker::make(outputPath, &reason)) {
            qWarning() << "Failed to create footprint library directory:" << nativePath(outputPath)
                       << reason;
            m_diagnostics.append(CheckedFileWrite::withReason(
                QStringLiteral("Failed to create footprint library directory: %1")
                    .arg(nativePath(outputPath)),
                reason));
            return false;
        }
    }

    // A snapshot of the stems from before the first write, used only for the counts in the log. It
    // is not updated, so two footprints sharing a new stem count as two created ones.
    QSet<QString> existing;
    const QStringList files = folder.entryList({QStringLiteral("*.kicad_mod")}, QDir::Files);
    for (QString name : files) {
        name.remove(kFootprintSuffix);
        existing.insert(name);
    }
    qDebug() << "Existing footprints count:" << existing.size();

    // modelPath expects sanitised names and does not check them, so the library name is cleaned
    // here and each model name in the loop.
    const QString library = FileUtils::sanitizeFileName(libraryName);
    // The default is the parent of the library folder: "/out/parts.pretty" gives "/out", the place
    // the relative "../" form points to as well. cleanPath() drops a trailing slash, with which
    // absolutePath() would return the library folder itself.
    const QString baseDir = modelBaseDir.isEmpty()
                                ? QFileInfo(QDir::cleanPath(folder.absolutePath())).absolutePath()
                                : modelBaseDir;

    int created = 0;
    int overwritten = 0;
    bool allWritten = true;
    QSet<QString> writtenStems;
    // Each footprint is made, written and dropped before the next.
    for (qsizetype i = 0; i < count; ++i) {
        const FootprintIr footprint = footprintAt(i);
        // A refused footprint leaves the loop before its stem is noted or counted, so a file of
        // that name from an earlier run stays in place.
        if (refuseNonFinite(footprint)) {
            allWritten = false; // the other footprints are still written
            continue;
        }
        // Only a sanitised name becomes a file name: no separators, no "..", nothing that
        // leaves the library folder.
        const QString stem = fileStem(footprint);
        const QString target = folder.filePath(stem + kFootprintSuffix);
        // Stems are compared, not footprint names, since the stem decides which file is written. A
        // clash is only warned about and does not make the export fail.
        if (writtenStems.contains(stem))
            qWarning() << "Two footprints share the file name" << stem
                       << "- the later one replaces the earlier";
        writtenStems.insert(stem);
        // Counted before the write, so the totals cover footprints whose file then fails;
        // allWritten carries the result.
        if (existing.contains(stem))
            ++overwritten;
        else
            ++created;

        // With both formats on, the WRL path comes first and the STEP path second, and the model
        // blocks follow that order. The paths are only text here: no model file is written or
        // looked for.
        QStringList paths;
        if (hasNamedModel(footprint)) {
            const QString model = FileUtils::sanitizeFileName(footprint.models.first().name);
            if (exportWrl)
                paths << modelPath(library, model, QStringLiteral("wrl"), absoluteModelPaths,
                                   baseDir);
            if (exportStep)
                paths << modelPath(library, model, QStringLiteral("step"), absoluteModelPaths,
                                   baseDir);
        }
        if (!writeLibraryDocument(target, generateFootprintDocument(footprint, paths, keywords)))
            allWritten = false; // reported; the other footprints are still written
    }
    // Runs once after all renames, also when some footprints failed, so that those written are
    // still flushed. A failed sync makes the whole export fail even if every file was written.
    if (!syncLibrary(folder.absolutePath()))
        allWritten = false;

    qDebug() << "Export complete - New:" << created << "Overwritten:" << overwritten;
    if (!allWritten) {
        qWarning() << "Footprint library incomplete:" << nativePath(outputPath);
        return false;
    }
    qDebug() << "Footprint library exported to:" << nativePath(outputPath);
    return true;
}

} // namespace Corvane
