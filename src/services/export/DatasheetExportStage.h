#pragma once

#include "services/export/ExportTypeStage.h"
#include "services/export/TempFileManager.h"

namespace Corvane {

// The "Datasheet" stage: one DatasheetExportWorker per component writes its document to a
// staging path, committed as "<lib>.datasheet/<part number>.<pdf|html>".
class DatasheetExportStage : public ExportTypeStage
{
    Q_OBJECT

public:
    explicit DatasheetExportStage(QObject *parent = nullptr);
    ~DatasheetExportStage() override;

    void start(const QStringList &componentIds,
               const QMap<QString, QSharedPointer<ComponentData>> &data) override;
    void cancel() override;
    QObject *createWorker() override;
    // Reports a success only after its commit, but a cancel can come between the two.
    std::optional<QSet<QString>> writtenParts() const override;
    void submitWorker(QObject *worker, const QString &componentId,
                      const QSharedPointer<ComponentData> &data) override;

    ExportOptions m_options;

private:
    void onWorkerCompleted(QObject *worker, const QString &componentId, bool success,
                           const QString &error);

    // Shared with the commits running on the pool, which may end after the stage is gone.
    const QSharedPointer<TempFileManager> m_tempFileManager =
        QSharedPointer<TempFileManager>::create();
    // The parts whose datasheet the run's commits put in place.
    const QSharedPointer<PoolCommitRecord> m_committed = QSharedPointer<PoolCommitRecord>::create();
    QMap<QString, QString> m_tempPaths;
    QMap<QString, QString> m_finalPaths;
};

} // namespace Corvane
