#include "viewmodels/ExportProgressViewModel.h"

namespace Corvane {

ExportProgressViewModel::ExportProgressViewModel(ParallelExportService *exportService,
                                                 ComponentService *componentService,
                                                 ComponentListViewModel *componentList,
                                                 QObject *parent)
    : QObject(parent)
    , m_exportService(exportService)
    , m_componentService(componentService)
    , m_componentList(componentList)
{}

} // namespace Corvane
