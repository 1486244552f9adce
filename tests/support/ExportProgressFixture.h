#pragma once

#include "support/ServiceTestEnvironment.h"

#include <QTemporaryDir>

#include <memory>

namespace Corvane {
class ComponentService;
class ExportProgressViewModel;
class ParallelExportService;
} // namespace Corvane

namespace Corvane::Test {

// What the tests of the export progress view model share: a real ExportProgressViewModel over
// a ParallelExportService and a ComponentService, in a service test environment, and an output
// folder. A test class derives from it after QObject and calls startEnvironment() from
// initTestCase(), beginRun() from init() and endRun() from cleanup().
class ExportProgressFixture
{
protected:
    ExportProgressFixture();
    ~ExportProgressFixture();

    // Installs the message log, registers the export record types and starts the environment.
    void startEnvironment();
    // Turns weak network support off, begins a test of the environment and makes the output
    // folder, the services and the view model.
    void beginRun();
    // Cancels a run still busy, and lets go of the view model, the services, the environment's
    // test and the output folder, in that order.
    void endRun();

    ServiceTestEnvironment m_env;
    std::unique_ptr<ComponentService> m_components;
    std::unique_ptr<ParallelExportService> m_service;
    std::unique_ptr<ExportProgressViewModel> m_model;
    std::unique_ptr<QTemporaryDir> m_output;
};

} // namespace Corvane::Test
