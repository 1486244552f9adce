#include "services/export/DatasheetExportStage.h"

#include "core/AppConstants.h"
#include "services/export/DatasheetExportWorker.h"
#include "services/export/ExportFolder.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QMutexLocker>

namespace Corvane {

DatasheetExportStage::DatasheetExportStage(QObject *parent)
    : ExportTypeStage(exportTypeNames[4], 2, parent)
{
    // Staging paths of items that never ran, and the then empty ".tmp", go with the run.
    connect(
        this, &ExportTypeStage::completed, this, [this] { m_tempFileManager->rollback(); },
        Qt::DirectConnection);
}

DatasheetExportStage::~DatasheetExportStage()
{
    cancel();
}

void DatasheetExportStage::start(const QStringList &componentIds,
                                 const QMap<QString, QSharedPointer<ComponentData>> &data)
{
    if (m_exportInProgress) {
        qWarning() << "DatasheetExportStage: Export already in progress";
        return;
    }
    m_threadPool.setMaxThreadCount(m_options.weakNetworkSupport ? 1 : 2);
    const QString folder = DatasheetExportWorker::datasheetFolder(m_options);
    m_tempPaths.clear();
    m_finalPaths.clear();
    m_committed->clear();
    // A folder that cannot be made fails every part, with the system's reason.
    if (QString failure; !ExportFolder::make(folder, &failure)) {
        m_exportInProgress = true;
        failEveryPart(componentIds, data, failure);
        return;
    }
    m_tempFileManager->setOutputPath(folder);
    m_tempFileManager->setRunStop(m_options.stop);
    for (const QString &id : componentIds) {
        const QString extension = DatasheetExportWorker::extensionOf(data.value(id));
        const QString finalPath = folder + QDir::separator() + id + QLatin1Char('.') + extension;
        const QString temp = m_tempFileManager->createTempPath(id, QLatin1Char('.') + extension);
        if (!temp.isEmpty()) {
            m_tempPaths.insert(id, temp);
            m_finalPaths.insert(id, finalPath);
        }
    }
    m_exportInProgress = true;
    ExportTypeStage::start(componentIds, data);
}

QObject *DatasheetExportStage::createWorker()
{
    return new DatasheetExportWorker();
}

void DatasheetExportStage::submitWorker(QObject *object, const QString &componentId,
                                        const QSharedPointer<ComponentData> &data)
{
    auto *worker = qobject_cast<DatasheetExportWorker *>(object);
    if (worker == nullptr) {
        qWarning() << "DatasheetExportStage: Failed to cast worker to DatasheetExportWorker";
        rejectWorker(object, componentId);
        return;
    }
    worker->m_options = m_options;
    worker->setData(componentId, data, m_options);
    worker->setTempPath(m_tempPaths.value(componentId));
    // Committed on the pool right after the write; a cancel in between refuses the commit.
    // Without a staging path the worker writes the document in place. Either way the record
    // knows the part once its document is there.
    PoolFinisher commit;
    if (m_finalPaths.contains(componentId)) {
        commit = commitOnPool(
            m_tempFileManager,
            {CommitEntry{m_tempPaths.value(componentId), m_finalPaths.value(componentId), false}},
            QStringLiteral("Failed to commit datasheet"), m_committed, componentId);
    } else {
        commit = [record = m_committed, componentId](bool &success, QString &) {
            if (success)
                record->note(componentId);
        };
    }
    startPoolWorker(worker, componentId, this, &DatasheetExportStage::onWorkerCompleted, commit);
}

void DatasheetExportStage::onWorkerCompleted(QObject *worker, const QString &componentId,
                                             bool success, const QString &error)
{
    if (m_cancelled) {
        // Written after the rollback: no longer tracked, so removed here.
        if (m_tempPaths.contains(componentId))
            QFile::remove(m_tempPaths.value(componentId));
        QDir().rmdir(m_tempFileManager->tempDirectoryPath());
    }
    completeItemProgress(worker, componentId, success, error);
    worker->deleteLater();
}

std::optional<QSet<QString>> DatasheetExportStage::writtenParts() const
{
    return m_committed->parts();
}

void DatasheetExportStage::cancel()
{
    if (!m_exportInProgress)
        return;
    qDebug() << "DatasheetExportStage: Cancelling...";
    // The queue goes too, so that the last running worker ends the run and a retired stage
    // can be deleted.
    stopQueue();
    m_tempFileManager->rollback();
    m_exportInProgress = false;
    qDebug() << "DatasheetExportStage: Cancelled";
}

} // namespace Corvane
