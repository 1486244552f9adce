/*
 * Creates the two services of one conversion, links them, and takes them down in reverse order.
 */
#include "cli/CliContext.h"

#include "services/component/ComponentService.h"
#include "services/export/ParallelExportService.h"

namespace Corvane {

CliContext::CliContext(const CommandLineParser *commandLine)
    : parser(commandLine)
    , componentService(new ComponentService())
    , exportService(new ParallelExportService())
{
    // The export service only borrows the component service; this context deletes it.
    exportService->setComponentService(componentService);
}

CliContext::~CliContext()
{
    if (exportService) {
        exportService->cancelExport();
        delete exportService;
        exportService = nullptr;
    }
    delete componentService;
    componentService = nullptr;
}

} // namespace Corvane
