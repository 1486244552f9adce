#include "export/altium/ExporterAltiumFootprint.h"

#include "export/altium/AltiumPcbComponentBuilder.h"
#include "export/core/IrNumberCheck.h"

#include <QDebug>

namespace Corvane {

bool ExporterAltiumFootprint::exportFootprint(const FootprintIr &footprint, const QString &filePath,
                                              const QString &model3DPath)
{
    m_diagnostics.clear();
    if (const QString refusal = nonFiniteFootprintRefusal(QStringLiteral("Altium"), footprint);
        !refusal.isEmpty()) {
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

bool ExporterAltiumFootprint::exportFootprintLibrary(
    const QList<FootprintIr> &footprints, const QString &libraryName, const QString &outputPath,
    bool exportWrl, bool exportStep, const QString &libraryDescription, const QString &keywords,
    bool absoluteModelPaths, const QString &modelBaseDir)
{
    Q_UNUSED(exportWrl)
    Q_UNUSED(exportStep)
    Q_UNUSED(libraryDescription)
    Q_UNUSED(keywords)
    Q_UNUSED(absoluteModelPaths)
    Q_UNUSED(modelBaseDir)
    m_diagnostics.clear();
    if (const QString refusal = nonFiniteFootprintRefusal(QStringLiteral("Altium"), footprints);
        !refusal.isEmpty()) {
        m_diagnostics.append(refusal);
        return false;
    }
    QList<AltiumPcbComponent> components;
    components.reserve(footprints.size());
    for (const FootprintIr &footprint : footprints)
        components.append(buildAltiumPcbComponent(footprint, QString()));
    const bool written = m_writer.write(components, outputPath, libraryName);
    m_diagnostics = m_writer.warnings();
    if (!written)
        qWarning().noquote() << "ExporterAltiumFootprint: Failed to write footprint library to"
                             << outputPath;
    return written;
}

} // namespace Corvane
