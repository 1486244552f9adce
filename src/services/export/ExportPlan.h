#pragma once

#include "model/ComponentData.h"
#include "services/export/ExportRecords.h"

#include <QMap>
#include <QSharedPointer>
#include <QStringList>

namespace Corvane {

// Which stages one run starts, under which type names its progress is kept, and which parts
// the stages get. Some targets write symbols and footprints into one combined library (their
// footprint stage exports the symbols too), some embed the 3D models in the footprint library
// (no 3D model stage runs), and OrCAD Capture has no footprint library.
struct ExportPlan
{
    bool symbolStage = false;
    bool footprintStage = false;
    bool footprintStageAsSymbol = false; // the footprint stage runs under "Symbol"
    bool model3DRequested = false;
    bool model3DStage = false;
    bool previewImagesStage = false;
    bool datasheetStage = false;
    QStringList exportableComponentIds; // in the run's order
    QStringList missingComponentIds;    // without usable data, in the run's order

    // The progress type names of the plan, in stage order.
    QStringList typeNames() const;
    // The number of stages the plan starts.
    int stageCount() const;

    // Target groups by TargetFormat number.
    static bool isCombinedLibraryFormat(int targetFormat);
    static bool isEmbeddedModel3DFormat(int targetFormat);
};

ExportPlan buildExportPlan(const ExportOptions &options, const QStringList &componentIds,
                           const QMap<QString, QSharedPointer<ComponentData>> &preloaded);

} // namespace Corvane
