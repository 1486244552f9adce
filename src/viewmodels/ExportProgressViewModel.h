#pragma once

#include <QObject>

namespace Corvane {

class ComponentListViewModel;
class ComponentService;
class ParallelExportService;

// Export progress and results of the window. For now only what the start-up needs: it is
// built on the export service, the component service and the component list.
class ExportProgressViewModel : public QObject
{
    Q_OBJECT

public:
    ExportProgressViewModel(ParallelExportService *exportService,
                            ComponentService *componentService,
                            ComponentListViewModel *componentList, QObject *parent = nullptr);

    // The service that runs the exports this view model shows.
    ParallelExportService *exportService() const { return m_exportService; }

private:
    ParallelExportService *m_exportService = nullptr;
    ComponentService *m_componentService = nullptr;
    ComponentListViewModel *m_componentList = nullptr;
};

} // namespace Corvane
