#include "cli/ComponentConverter.h"

#include "cli/CliContext.h"
#include "cli/CliText.h"
#include "cli/CommandLineParser.h"
#include "export/core/ExportMessageText.h"
#include "model/ComponentId.h"
#include "services/export/ParallelExportService.h"
#include "utils/InvisibleCharacters.h"

namespace Corvane {

bool ComponentConverter::run()
{
    printLine(cliText("开始转换单个元器件..."));
    const QString given = m_context.parser->componentId();
    if (given.isEmpty()) {
        m_error = cliText("未指定元器件编号");
        return false;
    }
    // Read as every list and BOM is: a part number pasted with blanks or invisible characters
    // around it is that part number.
    const QString componentId = componentIdOfText(given);
    if (componentId.isEmpty()) {
        m_error = cliText("元器件编号格式无效: %1").arg(writeOutInvisibleCharacters(given));
        return false;
    }
    printLine(cliText("元器件编号: %1").arg(componentId));

    ParallelExportService *service = m_context.exportService;
    prepareExportService();
    connect(service, &ParallelExportService::preloadCompleted, this,
            &ComponentConverter::onExportCompleted);
    connect(service, &ParallelExportService::completed, this,
            &ComponentConverter::onExportCompleted);
    connect(service, &ParallelExportService::failed, this, &ComponentConverter::onExportFailed);
    connect(service, &ParallelExportService::progressChanged, this,
            &ComponentConverter::printNotices);
    trackFailures();

    if (m_interruptSignal == 0)
        runPreloadAndWait(service, {componentId});
    if (m_error.isEmpty() && m_interruptSignal == 0) {
        printLine(cliText("预加载完成，开始导出..."));
        runExportAndWait(service);
    }
    if (finishInterrupted())
        return false;

    printModelWarnings();
    printLine(cliText("转换完成: 成功 %1, 失败 %2")
                  .arg(m_componentSuccessCount)
                  .arg(m_componentFailedCount));
    printNothingWritten();
    if (!m_componentSuccess && m_error.isEmpty())
        m_error = failedPartsText();
    return m_componentSuccess;
}

void ComponentConverter::onExportCompleted(int successCount, int failedCount)
{
    m_componentSuccessCount = successCount;
    m_componentFailedCount = failedCount;
    m_componentSuccess = failedCount == 0;
}

void ComponentConverter::onExportFailed(const QString &error)
{
    // The service makes its refusal in its log's words; the user reads it in the run's.
    m_error = withFailedParts(exportMessageText(error));
    m_componentSuccess = false;
    m_exportRefused = true;
    // The preload's counts stood until now; a refused export converted none of its parts.
    m_componentFailedCount += m_componentSuccessCount;
    m_componentSuccessCount = 0;
}

} // namespace Corvane
