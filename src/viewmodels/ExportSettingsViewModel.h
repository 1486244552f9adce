#pragma once

#include <QObject>
#include <QPointer>

namespace Corvane {

class ExportTargetModel;
class ParallelExportService;

// The export settings of the window. For now only what the start-up needs: it is built on the
// export service and linked to the list of export targets.
class ExportSettingsViewModel : public QObject
{
    Q_OBJECT

public:
    explicit ExportSettingsViewModel(ParallelExportService *exportService,
                                     QObject *parent = nullptr);

    // Follows the target model's current target from now on.
    void setExportTargetModel(ExportTargetModel *model);
    ExportTargetModel *exportTargetModel() const { return m_targetModel; }

private:
    ParallelExportService *m_exportService = nullptr;
    QPointer<ExportTargetModel> m_targetModel;
};

} // namespace Corvane
