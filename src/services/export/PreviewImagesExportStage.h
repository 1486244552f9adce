#pragma once

#include "services/export/ExportTypeStage.h"
#include "services/export/TempFileManager.h"

namespace Corvane {

// The "PreviewImages" stage: one PreviewImagesExportWorker per component writes its pictures
// as PNG files into a staging folder, committed per component into "<lib>.preview".
class PreviewImagesExportStage : public ExportTypeStage
{
    Q_OBJECT

public:
    explicit PreviewImagesExportStage(QObject *parent = nullptr);
    ~PreviewImagesExportStage() override;

    void start(const QStringList &componentIds,
               const QMap<QString, QSharedPointer<ComponentData>> &data) override;
    void cancel() override;
    QObject *createWorker() override;
    void submitWorker(QObject *worker, const QString &componentId,
                      const QSharedPointer<ComponentData> &data) override;
    // Stages `count` file paths for one component; empty when none can be made.
    QMap<QString, QString> prepareTempDir(const QString &componentId, int count);

    static QString previewFolder(const ExportOptions &options);

    ExportOptions m_options;

private:
    void onWorkerCompleted(QObject *worker, const QString &componentId, bool success,
                           const QString &error);

    // Shared with the commits running on the pool, which may end after the stage is gone.
    const QSharedPointer<TempFileManager> m_tempFileManager =
        QSharedPointer<TempFileManager>::create();
    QMap<QString, QMap<QString, QString>> m_tempFilesByComponent;
    QMap<QString, QString> m_outputDirs;
    // The preview folder when this run created it (removed again when left empty).
    QString m_createdFolder;
};

} // namespace Corvane
