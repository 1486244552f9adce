/*
 * Turns the export options and the loaded parts into a plan: the stages to start, the type names
 * for progress, and the parts split into exportable and missing. buildExportPlan() first groups
 * the target format, and both the stage flags and the data a part must have follow from that.
 */
#include "services/export/ExportPlan.h"

#include "core/AppConstants.h"
#include "export/core/TargetFormat.h"

namespace Corvane {

namespace {

constexpr int kOrcadFormat = static_cast<int>(TargetFormat::Orcad);

} // namespace

bool ExportPlan::isCombinedLibraryFormat(int targetFormat)
{
    switch (static_cast<TargetFormat>(targetFormat)) {
    case TargetFormat::Allegro:
    case TargetFormat::Eagle:
    case TargetFormat::Cadstar:
    case TargetFormat::LibrePcb:
    case TargetFormat::Horizon:
        return true;
    default:
        return false;
    }
}

bool ExportPlan::isEmbeddedModel3DFormat(int targetFormat)
{
    switch (static_cast<TargetFormat>(targetFormat)) {
    case TargetFormat::Altium:
    case TargetFormat::Allegro:
    case TargetFormat::LibrePcb:
    case TargetFormat::Horizon:
        return true;
    default:
        return false;
    }
}

// Can list more names than stageCount() counts: Altium with footprints and 3D models runs one
// stage but has two names, as the embedded models keep a progress type of their own.
QStringList ExportPlan::typeNames() const
{
    QStringList names;
    if (symbolStage)
        names << exportTypeNames[0];
    if (footprintStage)
        names << (footprintStageAsSymbol ? exportTypeNames[0] : exportTypeNames[1]);
    if (model3DRequested)
        names << exportTypeNames[2];
    if (previewImagesStage)
        names << exportTypeNames[3];
    if (datasheetStage)
        names << exportTypeNames[4];
    return names;
}

int ExportPlan::stageCount() const
{
    return int(symbolStage) + int(footprintStage) + int(model3DStage) + int(previewImagesStage) +
           int(datasheetStage);
}

ExportPlan buildExportPlan(const ExportOptions &options, const QStringList &componentIds,
                           const QMap<QString, QSharedPointer<ComponentData>> &preloaded)
{
    const int format = options.targetFormat;
    const bool combined = ExportPlan::isCombinedLibraryFormat(format);
    const bool embedded = ExportPlan::isEmbeddedModel3DFormat(format);

    ExportPlan plan;
    plan.symbolStage = options.exportSymbol && !combined;
    // The footprint stage also carries symbols for combined targets and models for embedding ones.
    // Allegro with only symbols chosen therefore gives symbolStage false, footprintStage true and
    // footprintStageAsSymbol true.
    plan.footprintStage = (options.exportFootprint && format != kOrcadFormat) ||
                          (combined && options.exportSymbol) || (embedded && options.exportModel3D);
    plan.footprintStageAsSymbol = combined && options.exportSymbol && !options.exportFootprint;
    plan.model3DRequested = options.exportModel3D;
    plan.model3DStage = options.exportModel3D && !embedded;
    plan.previewImagesStage = options.exportPreviewImages;
    plan.datasheetStage = options.exportDatasheet;

    // Asks for the data the export needs, not for the stages: a combined target with only symbols
    // runs the footprint stage, yet a part without a footprint still passes.
    const bool needsSymbol = options.exportSymbol;
    const bool needsFootprint =
        (options.exportFootprint && format != kOrcadFormat) || (embedded && options.exportModel3D);
    for (const QString &id : componentIds) {
        // An id that was not loaded gives a null pointer and ends up among the missing parts.
        const QSharedPointer<ComponentData> data = preloaded.value(id);
        const bool exportable = data && data->isValid() && (!needsSymbol || data->symbolData) &&
                                (!needsFootprint || data->footprintData);
        (exportable ? plan.exportableComponentIds : plan.missingComponentIds).append(id);
    }
    return plan;
}

} // namespace Corvane
