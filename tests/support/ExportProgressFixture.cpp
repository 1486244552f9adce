/*
 * Builds the export view model on real services for each test and takes it apart afterwards.
 * startEnvironment() has to succeed once before the pairs of beginRun() and endRun(), which share
 * the environment and the owned objects.
 */
#include "support/ExportProgressFixture.h"

#include "core/config/ConfigService.h"
#include "services/component/ComponentService.h"
#include "services/export/ParallelExportService.h"
#include "viewmodels/ExportProgressViewModel.h"

#include "services/export/ExportRecords.h"
#include "support/QtMessageLog.h"

#include <QtTest>

namespace Corvane::Test {

ExportProgressFixture::ExportProgressFixture() = default;

// Defined here, where the types held by the unique_ptr members are complete, as their deletion
// requires.
ExportProgressFixture::~ExportProgressFixture() = default;

void ExportProgressFixture::startEnvironment()
{
    QtMessageLog::install();
    registerExportRecordTypes();
    QString error;
    QVERIFY2(m_env.start(&error), qPrintable(error));
}

void ExportProgressFixture::beginRun()
{
    ConfigService::instance()->setWeakNetworkSupport(false);
    QString error;
    QVERIFY2(m_env.beginTest(&error), qPrintable(error));
    m_output = std::make_unique<QTemporaryDir>();
    m_components = std::make_unique<ComponentService>();
    m_service = std::make_unique<ParallelExportService>();
    m_service->setComponentService(m_components.get());
    m_model =
        std::make_unique<ExportProgressViewModel>(m_service.get(), m_components.get(), nullptr);
}

void ExportProgressFixture::endRun()
{
    // `m_service` is null when beginRun() failed before creating it.
    if (m_service && m_service->isBusy())
        m_service->cancelExport();
    // The view model was given raw pointers to both services, and the export service one to the
    // component service, so users go before what they use.
    m_model.reset();
    m_service.reset();
    m_components.reset();
    m_env.endTest();
    m_output.reset();
}

} // namespace Corvane::Test
