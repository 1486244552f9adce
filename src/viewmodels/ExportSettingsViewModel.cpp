#include "viewmodels/ExportSettingsViewModel.h"

#include "viewmodels/ExportTargetModel.h"

namespace Corvane {

ExportSettingsViewModel::ExportSettingsViewModel(ParallelExportService *exportService,
                                                 QObject *parent)
    : QObject(parent)
    , m_exportService(exportService)
{}

void ExportSettingsViewModel::setExportTargetModel(ExportTargetModel *model)
{
    m_targetModel = model;
}

} // namespace Corvane
