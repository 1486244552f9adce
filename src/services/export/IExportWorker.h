#pragma once

#include "model/ComponentData.h"
#include "services/export/ExportRecords.h"

#include <QSharedPointer>
#include <QString>

namespace Corvane {

// The per-component worker of a pool-based export stage. Worker classes derive from QObject,
// QRunnable and this interface, in that order, turn the runnable's auto-deletion off and emit
// one signal completed(QString componentId, bool success, QString error) exactly once per run.
class IExportWorker
{
public:
    virtual ~IExportWorker() = default;
    virtual void setData(const QString &componentId, const QSharedPointer<ComponentData> &data,
                         const ExportOptions &options) = 0;
    virtual void cancel() = 0;
    virtual QString componentId() const = 0;
    virtual void run() = 0;
};

} // namespace Corvane
