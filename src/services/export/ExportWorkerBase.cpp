#include "services/export/ExportWorkerBase.h"

#include "services/cache/ComponentCacheService.h"
#include "services/export/DebugExportHelper.h"
#include "services/export/ExportPaths.h"

#include <utility>

namespace Corvane {

ExportWorkerBase::ExportWorkerBase(QObject *parent)
    : QObject(parent)
{
    setAutoDelete(false);
}

ExportWorkerBase::~ExportWorkerBase() = default;

void ExportWorkerBase::run()
{
    work();
    // Taken out of the worker first: once the hand-over has passed the worker on, its stage may
    // delete it before this function returns.
    const std::function<void()> handOver = std::exchange(m_afterRun, {});
    if (handOver)
        handOver();
}

void ExportWorkerBase::handOverAfterRun(std::function<void()> handOver)
{
    m_afterRun = std::move(handOver);
}

void ExportWorkerBase::setData(const QString &componentId,
                               const QSharedPointer<ComponentData> &data,
                               const ExportOptions &options)
{
    m_componentId = componentId;
    m_data = data;
    m_options = options;
    m_cacheGeneration = ComponentCacheService::instance()->cacheGeneration();
}

void ExportWorkerBase::cancel()
{
    m_cancelled = true;
}

bool ExportWorkerBase::refuseToStart()
{
    if (m_cancelled) {
        emit completed(m_componentId, false, QStringLiteral("Cancelled"));
        return true;
    }
    if (!m_data) {
        emit completed(m_componentId, false, QStringLiteral("No data available"));
        return true;
    }
    return false;
}

QString ExportWorkerBase::writeDebugDump() const
{
    // The symbol stage writes the same dump, and says when it could not.
    if (!m_options.debugMode || m_options.exportSymbol)
        return QString();
    QString failure;
    DebugExportHelper::exportComponentDebugData(
        m_componentId, m_data, resolveOutputDirectory(m_options), m_options.stop, &failure);
    return failure;
}

} // namespace Corvane
