#pragma once

#include "utils/RunStop.h"

#include <QString>

namespace Corvane {

class CommandLineParser;
class ComponentService;
class ParallelExportService;

// What one console conversion runs on: the process's parser (not owned) and a component
// service and an export service of its own, made for this run. The converter that runs the
// conversion holds a reference to it.
//
// Destruction cancels whatever the export service still runs, then deletes the export service
// before the component service it uses.
struct CliContext
{
    explicit CliContext(const CommandLineParser *commandLine);
    ~CliContext();
    CliContext(const CliContext &) = delete;
    CliContext &operator=(const CliContext &) = delete;

    const CommandLineParser *parser = nullptr;
    ComponentService *componentService = nullptr;
    ParallelExportService *exportService = nullptr;
    // The program's stop (ConsoleSignalWatcher::stop), which the runs' waits look at; the
    // console hands it over before anything runs.
    RunStop stop = RunStop::make();
    QString error;
};

} // namespace Corvane
