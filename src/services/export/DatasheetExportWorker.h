#pragma once

#include "services/export/ExportWorkerBase.h"

namespace Corvane {

// Writes the datasheet of one component (PDF or HTML): the bytes the run holds, else the
// cached document, else a download through the component cache. Runs once on the "Datasheet"
// stage's pool and reports one completed signal.
class DatasheetExportWorker : public ExportWorkerBase
{
    Q_OBJECT

public:
    explicit DatasheetExportWorker(QObject *parent = nullptr);
    ~DatasheetExportWorker() override;

    // The staging path; empty: the worker writes into the datasheet folder itself.
    void setTempPath(const QString &path) { m_tempPath = path; }

    // "pdf" or "html" from the record's format; anything else is "pdf".
    static QString extensionOf(const QSharedPointer<ComponentData> &data);
    static QString datasheetFolder(const ExportOptions &options);

protected:
    void work() override;

private:
    void exportDocument();

    QString m_tempPath;
};

} // namespace Corvane
