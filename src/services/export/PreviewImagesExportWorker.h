#pragma once

#include "services/export/ExportWorkerBase.h"

#include <QMap>

namespace Corvane {

// Writes the catalogue preview pictures of one component as PNG files "<id>_preview_<n>.png":
// from the run's data, else the component cache, else downloaded again from their addresses.
// Runs once on the "PreviewImages" stage's pool and reports one completed signal.
class PreviewImagesExportWorker : public ExportWorkerBase
{
    Q_OBJECT

public:
    explicit PreviewImagesExportWorker(QObject *parent = nullptr);
    ~PreviewImagesExportWorker() override;

    // File name to staging path; empty: the worker writes into the preview folder itself.
    void setTempFiles(const QMap<QString, QString> &files) { m_tempFiles = files; }

    // "<id>_preview_<number>.png", numbered from 1.
    static QString fileName(const QString &componentId, int number);

protected:
    void work() override;

private:
    QList<QByteArray> gatherImages() const;

    QMap<QString, QString> m_tempFiles;
};

} // namespace Corvane
