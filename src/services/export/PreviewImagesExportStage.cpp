/*
 * Exports the preview pictures of many components into one folder beside the library, with a
 * staging folder for each part. The start method settles the target folder and the state of the
 * run. After that, submitWorker prepares the staging paths of a part and gives the pool a finisher
 * that commits its files, and onWorkerCompleted passes on the result. The finisher holds copies
 * and a shared pointer to the temp file manager rather than the stage, so it does not depend on
 * the stage's lifetime.
 */
#include "services/export/PreviewImagesExportStage.h"

#include "core/AppConstants.h"
#include "services/export/ExportFolder.h"
#include "services/export/ExportPaths.h"
#include "services/export/PreviewImagesExportWorker.h"
#include "utils/FolderMaker.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QMutexLocker>

namespace Corvane {

PreviewImagesExportStage::PreviewImagesExportStage(QObject *parent)
    : ExportTypeStage(exportTypeNames[3], 4, parent)
{
    // Staging paths of items that never ran, and the then empty ".tmp", go with the run.
    connect(
        this, &ExportTypeStage::completed, this,
        [this] {
            // Comes before the rmdir below, which succeeds only on an empty folder: leftovers
            // would keep the folder in place, as committed images rightly do.
            m_tempFileManager->rollback();
            // A preview folder this run made and wrote nothing into does not stay behind.
            if (!m_createdFolder.isEmpty())
                QDir().rmdir(m_createdFolder);
            m_createdFolder.clear();
        },
        Qt::DirectConnection);
}

PreviewImagesExportStage::~PreviewImagesExportStage()
{
    // Inside a destructor this resolves to this class's own cancel, which returns at once when no
    // run is in progress.
    cancel();
}

// An output directory "/out" and a library name "parts" give "/out/parts.preview". The worker
// builds the same path itself when it has no staging paths, so the two must change together.
QString PreviewImagesExportStage::previewFolder(const ExportOptions &options)
{
    return resolveOutputDirectory(options) + QDir::separator() + resolveLibraryName(options) +
           QStringLiteral(".preview");
}

void PreviewImagesExportStage::start(const QStringList &componentIds,
                                     const QMap<QString, QSharedPointer<ComponentData>> &data)
{
    if (m_exportInProgress) {
        qWarning() << "PreviewImagesExportStage: Export already in progress";
        return;
    }
    // A worker may have to download its images again, so a weak network halves how many run at
    // once, from 4 to 2.
    m_threadPool.setMaxThreadCount(m_options.weakNetworkSupport ? 2 : 4);
    const QString folder = previewFolder(m_options);
    // Must be asked before ExportFolder::make, after which the folder exists either way. An empty
    // value means that it was there before the run and is not to be removed.
    m_createdFolder = QDir(folder).exists() ? QString() : folder;
    m_tempFilesByComponent.clear();
    m_outputDirs.clear();
    // A folder that cannot be made fails every part, with the system's reason.
    if (QString failure; !ExportFolder::make(folder, &failure)) {
        m_createdFolder.clear();
        m_exportInProgress = true;
        failEveryPart(componentIds, data, failure);
        return;
    }
    m_tempFileManager->setOutputPath(folder);
    m_tempFileManager->setRunStop(m_options.stop);
    for (const QString &id : componentIds)
        m_outputDirs.insert(id, folder);
    // Set before the base class starts the workers, because cancel does nothing while this is
    // false.
    m_exportInProgress = true;
    ExportTypeStage::start(componentIds, data);
}

QObject *PreviewImagesExportStage::createWorker()
{
    return new PreviewImagesExportWorker();
}

QMap<QString, QString> PreviewImagesExportStage::prepareTempDir(const QString &componentId,
                                                                int count)
{
    if (count <= 0) {
        qWarning() << "PreviewImagesExportStage: No preview images to export for" << componentId;
        return {};
    }
    if (m_outputDirs.value(componentId).isEmpty()) {
        qWarning() << "PreviewImagesExportStage: No output directory for" << componentId;
        return {};
    }
    // Each component has a staging folder of its own, "C7.preview.tmp" for the id C7, so it can be
    // deleted whole without touching the images of another part.
    const QString staging =
        m_tempFileManager->createTempDirectoryPath(componentId + QStringLiteral(".preview.tmp"));
    if (staging.isEmpty()) {
        qWarning() << "PreviewImagesExportStage: Failed to create temp dir path for" << componentId;
        return {};
    }
    if (QString reason; !FolderMaker::make(staging, &reason)) {
        qWarning() << "PreviewImagesExportStage: Failed to create temp dir for" << componentId
                   << ":" << staging << reason;
        return {};
    }
    // The keys are the names under which the worker looks up its targets: C7 with a count of 2
    // gives C7_preview_1.png and C7_preview_2.png.
    QMap<QString, QString> paths;
    for (int n = 1; n <= count; ++n) {
        const QString name = PreviewImagesExportWorker::fileName(componentId, n);
        paths.insert(name, staging + QDir::separator() + name);
    }
    m_tempFilesByComponent.insert(componentId, paths);
    if (paths.size() != count)
        qWarning() << "PreviewImagesExportStage: Created" << paths.size() << "paths but expected"
                   << count;
    return paths;
}

void PreviewImagesExportStage::submitWorker(QObject *object, const QString &componentId,
                                            const QSharedPointer<ComponentData> &data)
{
    auto *worker = qobject_cast<PreviewImagesExportWorker *>(object);
    if (worker == nullptr) {
        qWarning() << "PreviewImagesExportStage: Failed to cast worker to "
                      "PreviewImagesExportWorker";
        rejectWorker(object, componentId);
        return;
    }
    worker->m_options = m_options;
    worker->setData(componentId, data, m_options);
    // Null data counts as no images. With 0 nothing is staged and no finisher is set, and what the
    // worker finds in the cache or downloads goes straight into the preview folder.
    const int count = data ? int(data->previewImageData.size()) : 0;
    const QMap<QString, QString> paths = prepareTempDir(componentId, count);
    if (!paths.isEmpty())
        worker->setTempFiles(paths);
    else if (count > 0)
        qWarning() << "PreviewImagesExportStage: Temp path creation failed for" << componentId
                   << "- will use direct write";

    // The images are committed on the pool right after they were written, and their staging
    // folder goes; a cancel in between refuses the commit.
    PoolFinisher commit;
    // The generation is read now, at submission, and not when the finisher runs, so that a commit
    // from before a rollback is not taken for one of a later run.
    if (!paths.isEmpty()) {
        commit = [manager = m_tempFileManager, generation = m_tempFileManager->generation(),
                  folder = m_outputDirs.value(componentId),
                  staged = paths](bool &success, QString &error) {
            if (success) {
                QList<CommitEntry> entries;
                for (auto it = staged.cbegin(); it != staged.cend(); ++it) {
                    // Images the worker did not write (a source that did not decode) are not
                    // promoted.
                    if (QFileInfo::exists(it.value()))
                        entries.append(
                            CommitEntry{it.value(), folder + QDir::separator() + it.key(), false});
                }
                if (!manager->commitAll(entries, generation)) {
                    success = false;
                    if (error.isEmpty())
                        error = withCommitReason(QStringLiteral("Failed to commit preview images"),
                                                 *manager, generation);
                }
            }
            // Runs after the commit, whose source files lie in this folder, and also when the
            // worker failed: if it wrote 2 of 3 images it reports failure, nothing is committed
            // and both go with the folder.
            QDir(QFileInfo(staged.first()).absolutePath()).removeRecursively();
        };
    }
    startPoolWorker(worker, componentId, this, &PreviewImagesExportStage::onWorkerCompleted,
                    commit);
}

void PreviewImagesExportStage::onWorkerCompleted(QObject *worker, const QString &componentId,
                                                 bool success, const QString &error)
{
    const QMap<QString, QString> staged = m_tempFilesByComponent.value(componentId);
    if (m_cancelled) {
        // Written after the rollback: no longer tracked, so removed here.
        if (!staged.isEmpty())
            QDir(QFileInfo(staged.first()).absolutePath()).removeRecursively();
        // Removes the folder only if it is empty, so the call changes nothing while other parts
        // still have files there.
        QDir().rmdir(m_tempFileManager->tempDirectoryPath());
    }
    completeItemProgress(worker, componentId, success, error);
    worker->deleteLater();
}

void PreviewImagesExportStage::cancel()
{
    if (!m_exportInProgress)
        return;
    qDebug() << "PreviewImagesExportStage: Cancelling...";
    // The queue goes too, so that the last running worker ends the run and a retired stage
    // can be deleted.
    stopQueue();
    m_tempFileManager->rollback();
    // Makes a second cancel, such as the one from the destructor, return at once.
    m_exportInProgress = false;
    qDebug() << "PreviewImagesExportStage: Cancelled";
}

} // namespace Corvane
