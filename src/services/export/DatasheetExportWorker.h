#pragma once

#include "services/export/IExportWorker.h"

#include <QObject>
#include <QRunnable>

#include <atomic>

namespace Corvane {

// Writes the datasheet of one component (PDF or HTML): the bytes the run holds, else the
// cached document, else a download through the component cache. Runs once on the "Datasheet"
// stage's pool and reports one completed signal.
class DatasheetExportWorker : public QObject, public QRunnable, public IExportWorker
{
    Q_OBJECT

public:
    explicit DatasheetExportWorker(QObject *parent = nullptr);
    ~DatasheetExportWorker() override;

    void setData(const QString &componentId, const QSharedPointer<ComponentData> &data,
                 const ExportOptions &options) override;
    void cancel() override;
    QString componentId() const override { return m_componentId; }
    void run() override;

    // The staging path; empty: the worker writes into the datasheet folder itself.
    void setTempPath(const QString &path) { m_tempPath = path; }

    // "pdf" or "html" from the record's format; anything else is "pdf".
    static QString extensionOf(const QSharedPointer<ComponentData> &data);
    static QString datasheetFolder(const ExportOptions &options);

    ExportOptions m_options;

signals:
    void completed(const QString &componentId, bool success, const QString &error);

private:
    void exportDocument();

    QString m_componentId;
    QString m_tempPath;
    QSharedPointer<ComponentData> m_data;
    quint64 m_cacheGeneration = 0;
    std::atomic<bool> m_cancelled{false};
};

} // namespace Corvane
