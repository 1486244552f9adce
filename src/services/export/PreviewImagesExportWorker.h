#pragma once

#include "services/export/IExportWorker.h"

#include <QMap>
#include <QObject>
#include <QRunnable>

#include <atomic>

namespace Corvane {

// Writes the catalogue preview pictures of one component as PNG files "<id>_preview_<n>.png":
// from the run's data, else the component cache, else downloaded again from their addresses.
// Runs once on the "PreviewImages" stage's pool and reports one completed signal.
class PreviewImagesExportWorker : public QObject, public QRunnable, public IExportWorker
{
    Q_OBJECT

public:
    explicit PreviewImagesExportWorker(QObject *parent = nullptr);
    ~PreviewImagesExportWorker() override;

    void setData(const QString &componentId, const QSharedPointer<ComponentData> &data,
                 const ExportOptions &options) override;
    void cancel() override;
    QString componentId() const override { return m_componentId; }
    void run() override;

    // File name to staging path; empty: the worker writes into the preview folder itself.
    void setTempFiles(const QMap<QString, QString> &files) { m_tempFiles = files; }

    // "<id>_preview_<number>.png", numbered from 1.
    static QString fileName(const QString &componentId, int number);

    ExportOptions m_options;

signals:
    void completed(const QString &componentId, bool success, const QString &error);

private:
    QList<QByteArray> gatherImages() const;

    QString m_componentId;
    QMap<QString, QString> m_tempFiles;
    QSharedPointer<ComponentData> m_data;
    quint64 m_cacheGeneration = 0;
    std::atomic<bool> m_cancelled{false};
};

} // namespace Corvane
