/*
 * Exports footprints to Altium by checking each one, building a component from it and passing that
 * to the shared writer. A single footprint is checked before the writer is called, while a library
 * is pulled through a callback, one index at a time, so checks run during writing. Both paths
 * replace the diagnostics of the previous call.
 */
#include "export/altium/ExporterAltiumFootprint.h"

#include "export/altium/AltiumPcbComponentBuilder.h"
#include "export/core/IrNumberCheck.h"

#include <QDebug>

namespace Corvane {

bool ExporterAltiumFootprint::exportFootprint(const FootprintIr &footprint, const QString &filePath,
                                              const QString &model3DPath)
{
    m_diagnostics.clear();
    QString refusal = nonFiniteFootprintRefusal(QStringLiteral("Altium"), footprint);
    if (refusal.isEmpty())
        refusal = throughHoleOutlineRefusal(footprint);
    // Returning here leaves the writer uncalled, so the refusal is the only diagnostic.
    if (!refusal.isEmpty()) {
        m_diagnostics.append(refusal);
        return false;
    }
    const QList<AltiumPcbComponent> components{buildAltiumPcbComponent(footprint, model3DPath)};
    const bool written = m_writer.write(components, filePath, QString());
    m_diagnostics = m_writer.warnings();
    if (!written)
        qWarning().noquote() << "ExporterAltiumFootprint: Failed to write footprint to" << filePath;
    return written;
}

bool ExporterAltiumFootprint::exportFootprintLibraryFrom(
    qsizetype count, const std::function<FootprintIr(qsizetype)> &footprintAt,
    const QString &libraryName, const QString &outputPath, bool exportWrl, bool exportStep,
    const QString &libraryDescription, const QString &keywords, bool absoluteModelPaths,
    const QString &modelBaseDir)
{
    Q_UNUSED(exportWrl)
    Q_UNUSED(exportStep)
    Q_UNUSED(libraryDescription)
    Q_UNUSED(keywords)
    Q_UNUSED(absoluteModelPaths)
    Q_UNUSED(modelBaseDir)
    m_diagnostics.clear();
    // The writer checks each component before it writes it and saves nothing on a refusal: a
    // footprint holding a number that is not finite is not built, and its unnamed stand-in
    // stops the writing there.
    QString refusal;
    // The lambda captures by reference, which is sound because the writer uses it only during the
    // call below.
    const auto componentAt = [&footprintAt, &refusal](qsizetype i) {
        const FootprintIr footprint = footprintAt(i);
        // Only the first refusal is kept. Once it is set, later calls skip both checks and return
        // an empty component too.
        if (refusal.isEmpty())
            refusal = nonFiniteFootprintRefusal(QStringLiteral("Altium"), footprint);
        if (refusal.isEmpty())
            refusal = throughHoleOutlineRefusal(footprint);
        if (!refusal.isEmpty())
            return AltiumPcbComponent();
        return buildAltiumPcbComponent(footprint, QString());
    };
    const bool written = m_writer.write(count, componentAt, outputPath, libraryName);
    // A refusal replaces the writer's warnings, so the caller sees the actual cause and not a
    // complaint about the empty component.
    m_diagnostics = refusal.isEmpty() ? m_writer.warnings() : QStringList{refusal};
    if (!written)
        qWarning().noquote() << "ExporterAltiumFootprint: Failed to write footprint library to"
                             << outputPath;
    // A refused footprint makes the export fail whatever the writer returned.
    return written && refusal.isEmpty();
}

} // namespace Corvane
