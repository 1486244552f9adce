#pragma once

#include "services/export/ExportWorkerBase.h"

#include <QMutex>

namespace Corvane {

// Exports the 3D model of one component for the "Model3D" stage: takes the model from the
// run's data, the component cache or a download, converts OBJ to VRML 2.0, writes the wanted
// files to the paths the stage gives it and keeps the cache filled with what it obtained.
// Runs once on the stage's pool and reports one completed signal; the stage deletes it.
class Model3DExportWorker : public ExportWorkerBase
{
    Q_OBJECT

public:
    explicit Model3DExportWorker(QObject *parent = nullptr);
    ~Model3DExportWorker() override;

    // Where the files go (staging paths); an empty path means the worker's own.
    void setOutputPaths(const QString &wrlPath, const QString &stepPath);

    // Serialises the cache look-ups and downloads of every 3D model worker of the process.
    static QMutex &model3DFetchMutex();

public slots:
    void onDownloadError(const QString &error);

protected:
    void work() override;

private:
    bool exportWrl(const Model3DData &model, const QString &target, QString &error);
    bool exportStep(const Model3DData &model, const QString &target, QString &error);
    Model3DData chooseModel() const;

    QString m_wrlOutputPath;
    QString m_stepOutputPath;
};

} // namespace Corvane
