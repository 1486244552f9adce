#pragma once

#include "services/export/IExportWorker.h"

#include <QMutex>
#include <QObject>
#include <QRunnable>

#include <atomic>

namespace Corvane {

// Exports the 3D model of one component for the "Model3D" stage: takes the model from the
// run's data, the component cache or a download, converts OBJ to VRML 2.0, writes the wanted
// files to the paths the stage gives it and keeps the cache filled with what it obtained.
// Runs once on the stage's pool and reports one completed signal; the stage deletes it.
class Model3DExportWorker : public QObject, public QRunnable, public IExportWorker
{
    Q_OBJECT

public:
    explicit Model3DExportWorker(QObject *parent = nullptr);
    ~Model3DExportWorker() override;

    void setData(const QString &componentId, const QSharedPointer<ComponentData> &data,
                 const ExportOptions &options) override;
    void cancel() override;
    QString componentId() const override { return m_componentId; }
    void run() override;

    // Where the files go (staging paths); an empty path means the worker's own.
    void setOutputPaths(const QString &wrlPath, const QString &stepPath);

    // Serialises the cache look-ups and downloads of every 3D model worker of the process.
    static QMutex &model3DFetchMutex();

    ExportOptions m_options;

signals:
    void completed(const QString &componentId, bool success, const QString &error);

public slots:
    void onDownloadError(const QString &error);

private:
    bool exportWrl(const Model3DData &model, const QString &target, QString &error);
    bool exportStep(const Model3DData &model, const QString &target, QString &error);
    Model3DData chooseModel() const;

    QString m_componentId;
    QString m_wrlOutputPath;
    QString m_stepOutputPath;
    QSharedPointer<ComponentData> m_data;
    quint64 m_cacheGeneration = 0;
    std::atomic<bool> m_cancelled{false};
};

} // namespace Corvane
