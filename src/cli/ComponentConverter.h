#pragma once

#include "cli/BaseConverter.h"

namespace Corvane {

// `convert component`: converts one part number. It keeps an outcome of its own: the preload's
// counts stand until the export reports, so a part that did not load ends the run with 0 and 1;
// an export the service refuses (the library locked by another run) converted nothing, so its
// part counts as failed.
// It prints no progress bar, no diagnostics and no preload summary.
class ComponentConverter : public BaseConverter
{
    Q_OBJECT

public:
    using BaseConverter::BaseConverter;

    bool run() override;

    bool componentSuccess() const { return m_componentSuccess; }
    int componentSuccessCount() const { return m_componentSuccessCount; }
    int componentFailedCount() const { return m_componentFailedCount; }

public slots:
    void onExportCompleted(int successCount, int failedCount);
    void onExportFailed(const QString &error);

private:
    bool m_componentSuccess = false;
    int m_componentSuccessCount = 0;
    int m_componentFailedCount = 0;
};

} // namespace Corvane
