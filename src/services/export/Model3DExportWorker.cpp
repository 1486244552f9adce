/*
 * Takes one component from its model record to finished VRML and STEP files. work() settles on a
 * model and a target path per format, then runs exportWrl and, if that left no error, exportStep.
 * Both try the data already in memory first, then the component cache, then a download, and hand
 * validated data back to the cache so later workers need not fetch it again. The error string
 * carries the result between the steps: empty means success so far. Output paths have to be set
 * before work() runs, since it reads them once to fix the targets.
 */
#include "services/export/Model3DExportWorker.h"

#include "core/i18n/WriterMessages.h"
#include "export/core/Exporter3DModel.h"
#include "export/core/FootprintIrBuilder.h"
#include "services/cache/ComponentCacheService.h"
#include "services/export/ExportFolder.h"
#include "utils/FileUtils.h"
#include "utils/RegularFileRead.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>

#include <limits>

namespace Corvane {

namespace {

// Makes the folder of a model file; false with the text of the failure.
bool ensureFolderOf(const QString &path, QString *failure)
{
    // An empty path counts as success, as there is no folder to make.
    return path.isEmpty() || ExportFolder::make(QFileInfo(path).absolutePath(), failure);
}

// Why a model file could not be written, with the system's words.
QString writeFailure(const char *format, const QString &reason)
{
    // An empty reason is replaced, so the message never breaks off after its colon.
    return ExportServiceMessages::text(
               QT_TRANSLATE_NOOP("ExportServiceMessages", "无法写入 %1 3D 模型：%2"))
        .arg(QLatin1String(format), reason.isEmpty() ? QStringLiteral("unknown error") : reason);
}

// The limit is the largest qint64, so size does not stop the read in practice, and links are
// followed. Only the bytes are passed on; the outcome of the read is dropped.
QByteArray readFile(const QString &path)
{
    return RegularFileRead::whole(path, std::numeric_limits<qint64>::max(),
                                  RegularFileRead::Links::Follow)
        .bytes;
}

} // namespace

Model3DExportWorker::Model3DExportWorker(QObject *parent)
    : ExportWorkerBase(parent)
{}

Model3DExportWorker::~Model3DExportWorker() = default;

QMutex &Model3DExportWorker::model3DFetchMutex()
{
    // A function-local static gives the whole process one mutex, made on the first call; C++
    // guarantees that this is done once even when several workers arrive together.
    static QMutex mutex;
    return mutex;
}

void Model3DExportWorker::setOutputPaths(const QString &wrlPath, const QString &stepPath)
{
    // The two paths are independent: with only one set, work() uses it for that format and builds
    // its own path for the other.
    m_wrlOutputPath = wrlPath;
    m_stepOutputPath = stepPath;
}

void Model3DExportWorker::onDownloadError(const QString &error)
{
    qCritical().noquote() << QStringLiteral("Model3DExportWorker: Download error: %1").arg(error);
    emit completed(m_componentId, false, error);
}

// The first source with a non-empty uuid wins: the run's model, then the run's footprint, then the
// same two from the cached component. The last fallbacks may return a model without a uuid, which
// work() takes as "no model". The result is a copy, so it does not depend on the cached object
// staying alive.
Model3DData Model3DExportWorker::chooseModel() const
{
    if (m_data->model3DData && !m_data->model3DData->uuid.isEmpty())
        return *m_data->model3DData;
    if (m_data->footprintData && !m_data->footprintData->model3D().uuid.isEmpty())
        return m_data->footprintData->model3D();
    const QSharedPointer<ComponentData> cached =
        ComponentCacheService::instance()->loadComponentData(m_componentId);
    if (cached) {
        if (cached->model3DData && !cached->model3DData->uuid.isEmpty())
            return *cached->model3DData;
        if (cached->footprintData)
            return cached->footprintData->model3D();
    }
    return m_data->model3DData ? *m_data->model3DData : Model3DData();
}

// Past refuseToStart(), each way out emits completed exactly once; a new early return has to do
// the same, or the listener never hears of this component.
void Model3DExportWorker::work()
{
    if (refuseToStart())
        return;
    qDebug() << "Model3DExportWorker: Exporting" << m_componentId;
    const Model3DData model = chooseModel();
    // A part without a model is no failure: success stays true and the text tells why nothing was
    // written.
    if (model.uuid.isEmpty()) {
        qDebug() << "Model3DExportWorker: 3D model UUID not available, skipping" << m_componentId;
        emit completed(m_componentId, true,
                       ExportServiceMessages::text(QT_TRANSLATE_NOOP("ExportServiceMessages",
                                                                     "没有 3D 模型 UUID，已跳过")));
        return;
    }
    // The uuid names cache files and goes into a download address: only the store's own form.
    if (!Model3DData::isValidUuid(model.uuid)) {
        qWarning() << "Model3DExportWorker: Refusing malformed 3D model UUID for" << m_componentId;
        emit completed(m_componentId, false,
                       ExportServiceMessages::text(
                           QT_TRANSLATE_NOOP("ExportServiceMessages", "3D 模型 UUID 无效")));
        return;
    }
    // The format is a bit set: 1 asks for VRML, 2 for STEP, 3 for both (3 & 1 = 1, 3 & 2 = 2).
    // With neither bit set the component completes as a success without text.
    const bool needWrl = (m_options.exportModel3DFormat & 1) != 0;
    const bool needStep = (m_options.exportModel3DFormat & 2) != 0;
    qInfo() << "Model3DExportWorker::run() for" << m_componentId
            << "exportModel3DFormat:" << m_options.exportModel3DFormat << "needWrl:" << needWrl
            << "needStep:" << needStep;
    if (!needWrl && !needStep) {
        qDebug() << "Model3DExportWorker: No format selected, skipping" << m_componentId;
        emit completed(m_componentId, true, QString());
        return;
    }

    // The worker's own file name, used for a format that was given no path; a model without a name
    // falls back to the component id.
    const QString ownStem =
        model.name.isEmpty() ? m_componentId : FileUtils::sanitizeFileName(model.name);
    const QString ownFolder = m_options.outputPath.isEmpty()
                                  ? QDir::currentPath() + QStringLiteral("/export/3dmodels")
                                  : m_options.outputPath;
    if (QString failure; !ExportFolder::make(ownFolder, &failure)) {
        emit completed(m_componentId, false, failure);
        return;
    }
    const QString ownWrl = ownFolder + QLatin1Char('/') + ownStem + QStringLiteral(".wrl");
    const QString ownStep = ownFolder + QLatin1Char('/') + ownStem + QStringLiteral(".step");
    const QString wrlTarget = m_wrlOutputPath.isEmpty() ? ownWrl : m_wrlOutputPath;
    const QString stepTarget = m_stepOutputPath.isEmpty() ? ownStep : m_stepOutputPath;
    // Only the folders of wanted formats are made. The first failure ends the test, so its text is
    // the one reported.
    if (QString failure; (needWrl && !ensureFolderOf(wrlTarget, &failure)) ||
                         (needStep && !ensureFolderOf(stepTarget, &failure))) {
        emit completed(m_componentId, false, failure);
        return;
    }
    // Existing files are considered only when neither path was given, and every wanted one must be
    // there. With format 3 and only the .wrl present, the test fails and both files are exported,
    // the .wrl included.
    if (!m_options.overwriteExistingFiles && m_wrlOutputPath.isEmpty() &&
        m_stepOutputPath.isEmpty() && (!needWrl || QFileInfo::exists(ownWrl)) &&
        (!needStep || QFileInfo::exists(ownStep))) {
        qDebug() << "Model3DExportWorker: Files already exist, skipping" << ownWrl << ownStep;
        emit completed(m_componentId, true, QString());
        return;
    }

    QString error;
    // The return values are not looked at, so both methods must put a text in error whenever they
    // fail.
    if (needWrl)
        exportWrl(model, wrlTarget, error);
    if (needStep && error.isEmpty() && !m_cancelled)
        exportStep(model, stepTarget, error);
    // A cancellation is reported as a failure even when it came after the files were written, but
    // it does not hide an earlier error.
    if (m_cancelled && error.isEmpty())
        error = QStringLiteral("Cancelled");

    if (error.isEmpty()) {
        qDebug() << "Model3DExportWorker: Successfully exported"
                 << (needWrl ? QStringLiteral("WRL") : QString())
                 << (needStep ? QStringLiteral("STEP") : QString()) << "for" << m_componentId;
        // A dump that fails turns an otherwise successful export into a failed one, with the
        // dump's text.
        const QString dumpFailure = writeDebugDump();
        emit completed(m_componentId, dumpFailure.isEmpty(), dumpFailure);
        return;
    }
    qCritical() << "Model3DExportWorker: Export failed for" << m_componentId << "uuid" << model.uuid
                << "error:" << error;
    emit completed(m_componentId, false, error);
}

// Looks for OBJ data in the run's data, then in the cache; failing that, copies a cached VRML
// file, and only then downloads. OBJ comes before cached VRML because it is converted with this
// model's translation and rotation, while the cached file is copied as it is.
bool Model3DExportWorker::exportWrl(const Model3DData &model, const QString &target, QString &error)
{
    ComponentCacheService *cache = ComponentCacheService::instance();
    const QString &uuid = model.uuid;
    QByteArray obj = m_data->model3DObjData;
    if (!obj.isEmpty() && !Exporter3DModel::isValidObjData(obj)) {
        qWarning() << "Model3DExportWorker: Ignoring malformed OBJ data for" << m_componentId
                   << "uuid" << uuid;
        // Malformed data is treated as absent, so the look-up goes on with the cache.
        obj.clear();
    }
    if (!obj.isEmpty())
        cache->saveModel3D(uuid, obj, QStringLiteral("obj"), m_cacheGeneration);

    bool copiedCachedWrl = false;
    if (obj.isEmpty()) {
        // Held across look-up and download: a second worker wanting the same uuid waits, then can
        // find the first one's OBJ in the cache instead of downloading it again. It is released
        // before the conversion.
        QMutexLocker locker(&model3DFetchMutex());
        obj = cache->loadModel3D(uuid, QStringLiteral("obj"));
        if (!obj.isEmpty() && !Exporter3DModel::isValidObjData(obj)) {
            qWarning() << "Model3DExportWorker: Ignoring malformed cached OBJ for" << m_componentId
                       << uuid;
            obj.clear();
        }
        if (obj.isEmpty()) {
            const QByteArray wrl = cache->loadModel3D(uuid, QStringLiteral("wrl"));
            if (!wrl.isEmpty()) {
                // Validity and the copy must both succeed; otherwise copiedCachedWrl stays false
                // and the download below is tried.
                if (Exporter3DModel::isValidWrlData(wrl) &&
                    cache->copyModel3DToFile(uuid, QStringLiteral("wrl"), target)) {
                    qDebug() << "Model3DExportWorker: WRL cache fallback for" << uuid;
                    copiedCachedWrl = true;
                } else {
                    qWarning() << "Model3DExportWorker: Ignoring malformed cached WRL for"
                               << m_componentId << uuid;
                }
            }
        }
        if (obj.isEmpty() && !copiedCachedWrl && !m_cancelled) {
            Exporter3DModel downloader;
            downloader.setRunWait(m_options.stop, m_componentId);
            QByteArray downloaded;
            QString downloadError;
            if (!downloader.downloadObjModel(uuid, &downloaded, &downloadError)) {
                error = downloadError.isEmpty()
                            ? ExportServiceMessages::text(QT_TRANSLATE_NOOP(
                                  "ExportServiceMessages", "无法下载用于 WRL 导出的 OBJ 数据"))
                            : downloadError;
            } else if (!Exporter3DModel::isValidObjData(downloaded)) {
                qWarning() << "Model3DExportWorker: Rejecting invalid downloaded OBJ for"
                           << m_componentId << uuid;
                error = ExportServiceMessages::text(QT_TRANSLATE_NOOP(
                    "ExportServiceMessages", "下载的 OBJ 数据没有可用的几何图形"));
            } else {
                // Only data that passed the check reaches the cache; after a rejected download obj
                // stays empty and error is set.
                obj = downloaded;
                cache->saveModel3D(uuid, obj, QStringLiteral("obj"), m_cacheGeneration);
            }
        }
    }
    // The target already holds the cached file, so there is nothing to convert or to store.
    if (copiedCachedWrl)
        return true;
    if (obj.isEmpty()) {
        // A download's own error is kept; the general texts serve only when none was set.
        if (error.isEmpty())
            error = m_cancelled ? QStringLiteral("Cancelled")
                                : ExportServiceMessages::text(QT_TRANSLATE_NOOP(
                                      "ExportServiceMessages", "用于 WRL 导出的 OBJ 数据为空"));
        return false;
    }

    Model3DData source;
    source.name = model.name;
    source.uuid = uuid;
    source.translation = model.translation;
    source.rotation = model.rotation;
    source.raw_obj = QString::fromUtf8(obj);
    Exporter3DModel exporter;
    // The folder is made again right before the write: it may have gone meanwhile.
    QString failure;
    if (!ensureFolderOf(target, &failure)) {
        error = writeFailure("WRL", failure);
        return false;
    }
    if (!exporter.exportToWrl(buildModel3DIr(source), target)) {
        error = writeFailure("WRL", exporter.lastWriteError());
        return false;
    }
    // The finished file is read back so that the cache holds exactly what was written;
    // Model3DFolder::holdsModel may later compare those bytes with a file in the model folder.
    cache->saveModel3D(uuid, readFile(target), QStringLiteral("wrl"), m_cacheGeneration);
    qDebug() << "Model3DExportWorker: Saved WRL to cache for" << m_componentId << uuid;
    return true;
}

// Same order of sources as for VRML, but with a single format: STEP bytes in the model, the cache,
// then a download.
bool Model3DExportWorker::exportStep(const Model3DData &model, const QString &target,
                                     QString &error)
{
    ComponentCacheService *cache = ComponentCacheService::instance();
    const QString &uuid = model.uuid;
    QByteArray step = model.step;
    if (!step.isEmpty() && !Exporter3DModel::isValidStepData(step)) {
        qWarning() << "Model3DExportWorker: Ignoring malformed preloaded STEP for" << m_componentId
                   << uuid;
        step.clear();
    }
    if (!step.isEmpty())
        cache->saveModel3D(uuid, step, QStringLiteral("step"), m_cacheGeneration);

    if (step.isEmpty()) {
        // The same mutex as for OBJ, so STEP and OBJ downloads of different workers also wait for
        // each other.
        QMutexLocker locker(&model3DFetchMutex());
        const QByteArray cached = cache->loadModel3D(uuid, QStringLiteral("step"));
        if (!cached.isEmpty()) {
            // A valid cached file goes straight to the target. When the check or the copy fails,
            // control falls through to the download.
            if (Exporter3DModel::isValidStepData(cached) &&
                cache->copyModel3DToFile(uuid, QStringLiteral("step"), target)) {
                locker.unlock();
                qDebug() << "Model3DExportWorker: STEP cache hit for" << m_componentId << uuid;
                return true;
            }
            qWarning() << "Model3DExportWorker: Ignoring malformed cached STEP for" << m_componentId
                       << uuid;
        }
        if (!m_cancelled) {
            Exporter3DModel downloader;
            downloader.setRunWait(m_options.stop, m_componentId);
            QByteArray downloaded;
            QString downloadError;
            if (!downloader.downloadStepModel(uuid, &downloaded, &downloadError)) {
                error = downloadError.isEmpty() ? QStringLiteral("Failed to download STEP data")
                                                : downloadError;
            } else if (!Exporter3DModel::isValidStepData(downloaded)) {
                qWarning() << "Model3DExportWorker: Rejecting invalid downloaded STEP for"
                           << m_componentId << uuid;
                error = QStringLiteral("Downloaded STEP data has invalid structure");
            } else {
                step = downloaded;
                cache->saveModel3D(uuid, step, QStringLiteral("step"), m_cacheGeneration);
            }
        }
    }
    // No data and no error happens when the worker was cancelled before the download. This then
    // returns true, and work() sets "Cancelled" from m_cancelled.
    if (step.isEmpty())
        return error.isEmpty();

    Model3DData source;
    source.name = model.name;
    source.uuid = uuid;
    source.translation = model.translation;
    source.rotation = model.rotation;
    source.step = step;
    Exporter3DModel exporter;
    QString failure;
    if (!ensureFolderOf(target, &failure)) {
        error = writeFailure("STEP", failure);
        return false;
    }
    // Nothing is read back for the cache here: the STEP bytes were already saved, either when
    // taken from the model or after the download.
    if (!exporter.exportToStep(buildModel3DIr(source), target)) {
        error = writeFailure("STEP", exporter.lastWriteError());
        return false;
    }
    return true;
}

} // namespace Corvane
