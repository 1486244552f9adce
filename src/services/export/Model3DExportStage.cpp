#include "services/export/Model3DExportStage.h"

#include "core/AppConstants.h"
#include "core/i18n/WriterMessages.h"
#include "services/cache/ComponentCacheService.h"
#include "services/export/ExportFolder.h"
#include "services/export/ExportPaths.h"
#include "services/export/LibraryCommitGroup.h"
#include "services/export/LibraryHoldings.h"
#include "services/export/Model3DExportWorker.h"
#include "services/export/PartOutcomes.h"
#include "services/export/commit/CommitPaths.h"
#include "utils/CheckedFileWrite.h"
#include "utils/FileUtils.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutexLocker>
#include <QSaveFile>

#include <algorithm>

namespace Corvane {

namespace {

constexpr double kModelMmPerUnit = 0.254; // one EasyEDA unit (10 mil) in millimetres

// A model file of the commit: footprints name it, so it goes in before them.
CommitEntry modelFileEntry(const QString &tempPath, const QString &finalPath)
{
    CommitEntry entry{tempPath, finalPath, false};
    entry.rank = CommitRank::Model;
    return entry;
}

bool hasUuid(const ComponentData &data)
{
    return (data.model3DData && !data.model3DData->uuid.isEmpty()) ||
           (data.footprintData && !data.footprintData->model3D().uuid.isEmpty());
}

QJsonObject vector(const Vector3D &v, double factor = 1.0)
{
    return QJsonObject{{QStringLiteral("x"), v.x * factor},
                       {QStringLiteral("y"), v.y * factor},
                       {QStringLiteral("z"), v.z * factor}};
}

QString statusWord(int status)
{
    switch (status) {
    case ExportItemState::InProgress:
        return QStringLiteral("in-progress");
    case ExportItemState::Success:
        return QStringLiteral("success");
    case ExportItemState::Failed:
        return QStringLiteral("failed");
    case ExportItemState::Skipped:
        return QStringLiteral("skipped");
    default:
        return QStringLiteral("pending");
    }
}

// Attempts at a free model file name before the writer is left to report the clash.
constexpr int kMaxModelNameRounds = 1000;

// The line the user is shown for a model that keeps another part's file.
const char kModelKeptNotice[] = QT_TRANSLATE_NOOP(
    "ExportMessages", "%1：3D 模型 %2 属于另一个元器件，已保留；本元器件的模型写为 %3");

// Why a model the commit of the libraries left out was not written.
QString notWrittenText()
{
    return QStringLiteral("Not written: no library of this run holds the part");
}

} // namespace

Model3DExportStage::Model3DExportStage(QObject *parent)
    : ExportTypeStage(exportTypeNames[2], 2, parent)
{
    // Before anyone else hears of the completion, the manifest is on disk.
    connect(this, &ExportTypeStage::completed, this, &Model3DExportStage::writeManifest,
            Qt::DirectConnection);
    // Staging paths of items that never ran, and the then empty ".tmp", go with the run; so
    // does a model folder the run made and wrote nothing into.
    connect(
        this, &ExportTypeStage::completed, this,
        [this] {
            m_tempFileManager->rollback();
            removeUnusedModelFolder();
        },
        Qt::DirectConnection);
}

Model3DExportStage::~Model3DExportStage()
{
    cancel();
}

QString Model3DExportStage::modelFolder(const ExportOptions &options)
{
    return resolveOutputDirectory(options) + QDir::separator() + resolveLibraryName(options) +
           QStringLiteral(".3dmodels");
}

QHash<QString, QString>
Model3DExportStage::computeModelStems(const QStringList &componentIds,
                                      const QMap<QString, QSharedPointer<ComponentData>> &data,
                                      const Model3DFolder &folder, QStringList *notices)
{
    QHash<QString, QString> stems;
    QSet<QString> taken;
    const auto takenStem = [&taken](const QString &stem) {
        return taken.contains(stem.toCaseFolded());
    };
    for (const QString &id : componentIds) {
        const QSharedPointer<ComponentData> component = data.value(id);
        QString name;
        if (component && component->model3DData)
            name = component->model3DData->name;
        if (name.isEmpty() && component && component->footprintData)
            name = component->footprintData->info.name;
        if (name.isEmpty())
            name = id;
        const QString base = FileUtils::sanitizeFileName(name);
        QString stem = base;
        for (int counter = 2; takenStem(stem); ++counter)
            stem = QStringLiteral("%1_%2").arg(base).arg(counter);
        // A model of another part under this name stays; the part's own gets a name of its own
        // (its footprint links to that).
        if (folder.keepsStem(stem, id, component)) {
            const QString kept = stem;
            const QString own = FileUtils::sanitizeFileName(base + QLatin1Char('_') + id);
            stem = own;
            for (int counter = 2; counter < kMaxModelNameRounds &&
                                  (takenStem(stem) || folder.keepsStem(stem, id, component));
                 ++counter)
                stem = QStringLiteral("%1_%2").arg(own).arg(counter);
            qInfo().noquote() << QStringLiteral("Model3DExportStage: %1: the 3D model %2 of "
                                                "another part stays, this part's is written as %3")
                                     .arg(id, kept, stem);
            if (notices != nullptr)
                notices->append(QCoreApplication::translate("ExportMessages", kModelKeptNotice)
                                    .arg(id, kept, stem));
        }
        taken.insert(stem.toCaseFolded());
        stems.insert(id, stem);
    }
    return stems;
}

bool Model3DExportStage::hasModel3DUuid(const QString &componentId) const
{
    const QSharedPointer<ComponentData> data = m_componentData.value(componentId);
    if (data && hasUuid(*data))
        return true;
    const QSharedPointer<ComponentData> cached =
        ComponentCacheService::instance()->loadComponentData(componentId);
    return cached && hasUuid(*cached);
}

void Model3DExportStage::start(const QStringList &componentIds,
                               const QMap<QString, QSharedPointer<ComponentData>> &data)
{
    if (m_exportInProgress) {
        qWarning() << "Model3DExportStage: Export already in progress";
        return;
    }
    m_threadPool.setMaxThreadCount(m_options.weakNetworkSupport ? 1 : 2);
    m_offered = false;
    m_offeredIds.clear();
    if (componentIds.isEmpty()) {
        qWarning() << "Model3DExportStage: No components to export";
        if (m_commitGroup) {
            // Nothing to go with the libraries, which need not wait for this stage.
            m_offered = true;
            if (m_commitOutcomes)
                m_commitOutcomes->finish();
            m_commitGroup->offerCompanion(m_tempFileManager, {}, {}, {});
        }
        emit completed(0, 0, 0);
        return;
    }
    m_modelFolder = modelFolder(m_options);
    qInfo() << "Model3DExportStage::start() - exportModel3DFormat:" << m_options.exportModel3DFormat
            << "needWrl:" << needWrl() << "needStep:" << needStep();

    m_stagingPaths.clear();
    m_filesOfNoPart.clear();
    m_skippedIds.clear();
    m_presetErrors.clear();
    m_runNameNotes = m_givenNotices;
    // The folder as it is before the run writes anything (read once for the run's stages).
    const Model3DFolder folder =
        (m_holdings ? m_holdings : std::make_shared<LibraryHoldings>(m_options))->modelFolder();
    if (m_givenStems.isEmpty())
        m_modelStems = computeModelStems(componentIds, data, folder, &m_runNameNotes);
    else
        m_modelStems = m_givenStems;
    // hasModel3DUuid reads the run data.
    m_componentData = data;

    m_madeModelFolder = !QFileInfo::exists(m_modelFolder);
    // (A folder an earlier run of this stage made and left is no longer this run's to remove.)
    if (QString failure; !ExportFolder::make(m_modelFolder, &failure)) {
        qCritical().noquote() << "Model3DExportStage:" << failure;
        for (const QString &id : componentIds)
            m_presetErrors.insert(id, failure);
        m_exportInProgress = true;
        ExportTypeStage::start(componentIds, data);
        return;
    }
    // Committed with the libraries, the files are staged where theirs are.
    m_tempFileManager->setOutputPath(m_commitGroup ? resolveOutputDirectory(m_options)
                                                   : m_modelFolder);
    m_tempFileManager->setRunStop(m_options.stop);

    for (const QString &id : componentIds) {
        if (!needWrl() && !needStep()) {
            m_skippedIds.insert(id);
        } else if (hasModel3DUuid(id)) {
            Model3DStagingPaths paths;
            if (needWrl())
                paths.wrlTempPath = m_tempFileManager->createTempPath(id + QStringLiteral("_wrl"),
                                                                      QStringLiteral(".wrl"));
            if (needStep())
                paths.stepTempPath = m_tempFileManager->createTempPath(id + QStringLiteral("_step"),
                                                                       QStringLiteral(".step"));
            if ((needWrl() && paths.wrlTempPath.isEmpty()) ||
                (needStep() && paths.stepTempPath.isEmpty())) {
                qWarning() << "Model3DExportStage: Failed to create temp path for component:" << id
                           << needWrl() << needStep();
                // The staging folder's reason, in the system's words, where it has one.
                const QString reason = m_tempFileManager->lastError();
                m_presetErrors.insert(
                    id, reason.isEmpty()
                            ? QStringLiteral("Failed to create 3D model temporary path")
                            : reason);
            } else {
                m_stagingPaths.insert(id, paths);
                // A file of the name that no part owns is the user's: replaced, it is told.
                if (m_options.overwriteExistingFiles) {
                    const QStringList ofNoPart = folder.filesOfNoPart(
                        m_modelStems.value(id, FileUtils::sanitizeFileName(id)), data.value(id));
                    if (!ofNoPart.isEmpty())
                        m_filesOfNoPart.insert(id, ofNoPart);
                }
            }
        } else {
            qDebug() << "Model3DExportStage: No 3D model UUID, skipping temp paths for" << id;
            m_skippedIds.insert(id);
        }
    }

    // Without overwriting, an existing file is never replaced (submitWorker), but a model whose
    // files are not there yet is written even beside a manifest: a new file replaces nothing.
    // The manifest itself then stays as it is.
    m_exportInProgress = true;
    ExportTypeStage::start(componentIds, data);
}

QObject *Model3DExportStage::createWorker()
{
    return new Model3DExportWorker();
}

void Model3DExportStage::submitWorker(QObject *object, const QString &componentId,
                                      const QSharedPointer<ComponentData> &data)
{
    auto *worker = qobject_cast<Model3DExportWorker *>(object);
    if (worker == nullptr) {
        qWarning() << "Model3DExportStage: Failed to cast worker to Model3DExportWorker";
        rejectWorker(object, componentId);
        return;
    }
    if (m_skippedIds.contains(componentId)) {
        skipItemProgress(worker, componentId, QStringLiteral("No 3D model or format selected"));
        worker->deleteLater();
        return;
    }
    if (m_presetErrors.contains(componentId)) {
        completeItemProgress(worker, componentId, false, m_presetErrors.value(componentId));
        worker->deleteLater();
        return;
    }
    worker->m_options = m_options;
    worker->setData(componentId, data, m_options);
    const QString stem = m_modelStems.value(componentId, FileUtils::sanitizeFileName(componentId));

    auto it = m_stagingPaths.find(componentId);
    if (it != m_stagingPaths.end()) {
        const QString base = m_modelFolder + QDir::separator() + stem;
        it->wrlFinalPath = needWrl() ? base + QStringLiteral(".wrl") : QString();
        it->stepFinalPath = needStep() ? base + QStringLiteral(".step") : QString();
        const bool wrlExists = !it->wrlFinalPath.isEmpty() && QFileInfo::exists(it->wrlFinalPath);
        const bool stepExists =
            !it->stepFinalPath.isEmpty() && QFileInfo::exists(it->stepFinalPath);
        if (!m_options.overwriteExistingFiles && (wrlExists || stepExists)) {
            const bool all = (!needWrl() || wrlExists) && (!needStep() || stepExists);
            m_stagingPaths.erase(it);
            if (all)
                skipItemProgress(worker, componentId,
                                 QStringLiteral("3D model file already exists"));
            else
                completeItemProgress(
                    worker, componentId, false,
                    QStringLiteral("3D model output partially exists and overwrite is disabled"));
            worker->deleteLater();
            return;
        }
        worker->setOutputPaths(it->wrlTempPath, it->stepTempPath);
    }

    // The files of a component are committed on the pool, as one transaction, right after the
    // worker wrote them; a cancel in between refuses the commit. Joined to the commit of the
    // libraries, they wait for it.
    PoolFinisher commit;
    if (it != m_stagingPaths.end() && !m_commitGroup) {
        QList<CommitEntry> entries;
        if (needWrl())
            entries.append(modelFileEntry(it->wrlTempPath, it->wrlFinalPath));
        if (needStep())
            entries.append(modelFileEntry(it->stepTempPath, it->stepFinalPath));
        commit = commitOnPool(m_tempFileManager, entries,
                              QStringLiteral("Failed to commit 3D model files"));
    }
    qInfo() << "Model3DExportStage: Connecting worker completed signal for" << componentId;
    startPoolWorker(worker, componentId, this, &Model3DExportStage::onWorkerCompleted, commit);
}

void Model3DExportStage::onWorkerCompleted(QObject *worker, const QString &componentId,
                                           bool success, const QString &error)
{
    qInfo() << "Model3DExportStage: Worker completed signal received for" << componentId
            << "success:" << success;
    const auto paths = m_stagingPaths.constFind(componentId);
    if (paths != m_stagingPaths.cend() && m_cancelled) {
        // Written after the rollback: no longer tracked, so removed here (a commit that ended
        // before the rollback left nothing at these paths).
        for (const QString &path : {paths->wrlTempPath, paths->stepTempPath}) {
            if (!path.isEmpty())
                QFile::remove(path);
        }
        QDir().rmdir(m_tempFileManager->tempDirectoryPath());
    }
    // A worker that ends after the cancel may have made the staging folders again: they go,
    // then a model folder the run made, as they did at the cancel.
    if (m_cancelled) {
        m_tempFileManager->rollback();
        removeUnusedModelFolder();
    }
    completeItemProgress(worker, componentId, success, error);
    worker->deleteLater();
}

void Model3DExportStage::cancel()
{
    if (!m_running && !m_exportInProgress)
        return;
    qDebug() << "Model3DExportStage: cancelling...";
    stopQueue();
    m_tempFileManager->rollback();
    // The libraries commit nothing without this stage; once this returns, the commit no
    // longer calls back into the stage.
    if (m_commitGroup)
        m_commitGroup->leave(m_tempFileManager.data());
    if (m_commitOutcomes)
        m_commitOutcomes->finish();
    m_exportInProgress = false;
    removeUnusedModelFolder();
    qDebug() << "Model3DExportStage: cancelled";
}

std::optional<QSet<QString>> Model3DExportStage::writtenParts() const
{
    if (!m_commitGroup)
        return std::nullopt;
    return m_commitGroup->companionParts().intersect(m_offeredIds);
}

void Model3DExportStage::finishStage(int successCount, int failedCount, int skippedCount)
{
    if (!m_commitGroup || m_offered) {
        // Committed part by part, every commit has ended.
        if (!m_commitGroup)
            reportReplacedFilesOfNoPart();
        ExportTypeStage::finishStage(successCount, failedCount, skippedCount);
        return;
    }
    m_offered = true;
    // A model whose files are not all staged fails alone: a missing file would refuse the whole
    // commit.
    QList<QPair<QString, ExportItemStatus>> missing;
    {
        QMutexLocker locker(&m_progressMutex);
        for (auto it = m_stagingPaths.cbegin(); it != m_stagingPaths.cend(); ++it) {
            auto item = m_progress.itemStatuses.find(it.key());
            if (item == m_progress.itemStatuses.end() || item->status != ExportItemState::Success ||
                ((!needWrl() || QFileInfo::exists(it->wrlTempPath)) &&
                 (!needStep() || QFileInfo::exists(it->stepTempPath))))
                continue;
            m_progress.countStatus(item->status, -1);
            item->status = ExportItemState::Failed;
            item->errorMessage = QStringLiteral("Failed to commit 3D model files");
            m_progress.countStatus(item->status, 1);
            missing.append({it.key(), *item});
        }
    }
    for (const auto &[id, status] : std::as_const(missing))
        emit itemStatusChanged(id, status);
    const ExportTypeProgress snapshot = progress();
    if (m_commitOutcomes) {
        for (auto it = snapshot.itemStatuses.cbegin(); it != snapshot.itemStatuses.cend(); ++it) {
            if (it->status == ExportItemState::Failed)
                m_commitOutcomes->fail(it.key(), it->errorMessage);
        }
        m_commitOutcomes->finish();
    }
    if (m_cancelled) {
        m_commitGroup->leave(m_tempFileManager.data());
        ExportTypeStage::finishStage(snapshot.successCount, snapshot.failedCount,
                                     snapshot.skippedCount);
        return;
    }

    QMap<QString, QList<CommitEntry>> entries;
    for (auto it = m_stagingPaths.cbegin(); it != m_stagingPaths.cend(); ++it) {
        const auto item = snapshot.itemStatuses.constFind(it.key());
        if (item == snapshot.itemStatuses.cend() || item->status != ExportItemState::Success)
            continue;
        QList<CommitEntry> files;
        if (needWrl())
            files.append(modelFileEntry(it->wrlTempPath, it->wrlFinalPath));
        if (needStep())
            files.append(modelFileEntry(it->stepTempPath, it->stepFinalPath));
        entries.insert(it.key(), files);
        m_offeredIds.insert(it.key());
    }

    // The manifest is made once the commit knows which parts it writes, and goes in with them;
    // without a model to go in, the folder stays as it is.
    LibraryCommitGroup::Preparer manifest;
    const QString manifestPath =
        m_modelFolder + QDir::separator() + QStringLiteral("manifest.json");
    if (QFileInfo::exists(manifestPath) && !m_options.overwriteExistingFiles) {
        addDiagnostic(QStringLiteral("3D 关联清单已存在且禁止覆盖：%1").arg(manifestPath));
    } else if (entries.isEmpty()) {
        qDebug() << "Model3DExportStage: No model to commit, manifest left unchanged";
    } else {
        const QString staged = m_tempFileManager->createSymbolTempPath(QStringLiteral("manifest"),
                                                                       QStringLiteral(".json"));
        manifest = [this, staged, manifestPath, entries,
                    snapshot](LibraryCommitGroup::Preparation &preparation) {
            QSet<QString> committed;
            ExportTypeProgress outcome = snapshot;
            for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
                if (!preparation.inSomeLibrary.contains(it.key())) {
                    outcome.itemStatuses[it.key()].status = ExportItemState::Failed;
                    outcome.itemStatuses[it.key()].errorMessage = notWrittenText();
                    continue;
                }
                for (const CommitEntry &entry : it.value())
                    committed.insert(QDir::cleanPath(entry.finalPath));
            }
            const QByteArray bytes = manifestBytes(outcome, [&committed](const QString &path) {
                return committed.contains(QDir::cleanPath(path)) || QFileInfo::exists(path);
            });
            QSaveFile file(staged);
            if (staged.isEmpty() || !file.open(QIODevice::WriteOnly) ||
                !CheckedFileWrite::writeAll(file, bytes) || !CheckedFileWrite::commit(file)) {
                file.cancelWriting();
                qWarning() << "Model3DExportStage: Failed to stage the manifest:" << staged;
                return;
            }
            // The manifest names the model files: it goes in after them.
            CommitEntry listing{staged, manifestPath, false};
            listing.rank = CommitRank::Listing;
            preparation.added.append(listing);
        };
    }
    m_commitGroup->offerCompanion(
        m_tempFileManager, entries, manifest,
        [this](bool committed, const QSet<QString> &kept, const QString &reason) {
            QMetaObject::invokeMethod(
                this, [this, committed, kept, reason] { onCommitSettled(committed, kept, reason); },
                Qt::QueuedConnection);
        });
}

void Model3DExportStage::onCommitSettled(bool committed, const QSet<QString> &kept,
                                         const QString &reason)
{
    const QString text = committed ? notWrittenText() : reason;
    QList<QPair<QString, ExportItemStatus>> changed;
    int successCount = 0;
    int failedCount = 0;
    int skippedCount = 0;
    {
        QMutexLocker locker(&m_progressMutex);
        for (const QString &id : std::as_const(m_offeredIds)) {
            auto item = m_progress.itemStatuses.find(id);
            if (kept.contains(id) || item == m_progress.itemStatuses.end())
                continue;
            m_progress.countStatus(item->status, -1);
            item->status = ExportItemState::Failed;
            item->errorMessage = text;
            m_progress.countStatus(item->status, 1);
            changed.append({id, *item});
        }
        successCount = m_progress.successCount;
        failedCount = m_progress.failedCount;
        skippedCount = m_progress.skippedCount;
    }
    for (const auto &[id, status] : std::as_const(changed))
        emit itemStatusChanged(id, status);
    if (committed)
        reportReplacedFilesOfNoPart();
    publishProgress(true);
    ExportTypeStage::finishStage(successCount, failedCount, skippedCount);
}

void Model3DExportStage::reportReplacedFilesOfNoPart()
{
    const QList<TransactionEntry> replaced = m_tempFileManager->takeReplacedTargets();
    QStringList notices;
    for (auto it = m_filesOfNoPart.cbegin(); it != m_filesOfNoPart.cend(); ++it) {
        for (const QString &file : it.value()) {
            const QString path =
                CommitPaths::cleanAbsolute(m_modelFolder + QDir::separator() + file);
            const auto entry = std::find_if(replaced.cbegin(), replaced.cend(),
                                            [&path](const TransactionEntry &e) {
                                                return e.existedBefore && e.finalPath == path;
                                            });
            if (entry == replaced.cend())
                continue;
            notices << ExportServiceMessages::text(
                           QT_TRANSLATE_NOOP("ExportServiceMessages",
                                             "%1：已替换库中不属于任何元器件的 3D 模型 %2；原来的"
                                             "文件在 %3 中保留三天（或直到该库有三个更新的备份）"))
                           .arg(it.key(), file, CommitPaths::native(entry->backupPath));
            qInfo().noquote() << "Model3DExportStage:" << notices.constLast();
        }
    }
    if (notices.isEmpty())
        return;
    {
        QMutexLocker locker(&m_progressMutex);
        for (const QString &notice : std::as_const(notices)) {
            if (!m_progress.notices.contains(notice))
                m_progress.notices.append(notice);
        }
    }
    publishProgress(true);
}

void Model3DExportStage::addDiagnostic(const QString &text)
{
    {
        QMutexLocker locker(&m_progressMutex);
        addExporterDiagnosticLocked(text);
    }
    // Rare, and written after the stage completed (the manifest): at once, never later.
    publishProgress(true);
}

void Model3DExportStage::writeManifest()
{
    if (m_componentIds.isEmpty())
        return;
    // A cancelled run committed nothing: the manifest of the files on disk stays as it is.
    if (m_cancelled) {
        qDebug() << "Model3DExportStage: Run cancelled, manifest left unchanged";
        return;
    }
    // Committed with the libraries, it was staged for their commit.
    if (m_commitGroup)
        return;
    const QString path =
        modelFolder(m_options) + QDir::separator() + QStringLiteral("manifest.json");
    if (QFileInfo::exists(path) && !m_options.overwriteExistingFiles) {
        addDiagnostic(QStringLiteral("3D 关联清单已存在且禁止覆盖：%1").arg(path));
        return;
    }
    // A run that wrote no model leaves the folder, and the manifest of the files in it, alone.
    if (!wroteAnyModel()) {
        qDebug() << "Model3DExportStage: No model written, manifest left unchanged";
        return;
    }
    QSaveFile file(path);
    const QByteArray bytes = manifestBytes(
        progress(), [](const QString &candidate) { return QFileInfo::exists(candidate); });
    QString reason;
    bool written = file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    if (!written)
        reason = CheckedFileWrite::whyNotOpened(file);
    else if (!(written = CheckedFileWrite::writeAll(file, bytes)))
        reason = CheckedFileWrite::reasonOf(file);
    else
        written = CheckedFileWrite::commit(file, &reason);
    if (!written) {
        file.cancelWriting();
        qWarning() << "Model3DExportStage: Failed to write manifest:" << path << reason;
        addDiagnostic(CheckedFileWrite::withReason(
            QStringLiteral("无法写入 3D 关联清单：%1").arg(path), reason));
    }
}

bool Model3DExportStage::wroteAnyModel() const
{
    if (m_commitGroup)
        return !m_offeredIds.isEmpty();
    const ExportTypeProgress snapshot = progress();
    for (auto it = m_stagingPaths.cbegin(); it != m_stagingPaths.cend(); ++it) {
        const auto item = snapshot.itemStatuses.constFind(it.key());
        if (item != snapshot.itemStatuses.cend() && item->status == ExportItemState::Success)
            return true;
    }
    return false;
}

void Model3DExportStage::removeUnusedModelFolder()
{
    if (!m_madeModelFolder || m_modelFolder.isEmpty())
        return;
    // rmdir removes only an empty folder: whatever went in meanwhile stays, with the folder.
    // The staging folder ".tmp" inside it goes first once its manager has left it empty.
    QDir().rmdir(m_modelFolder + QStringLiteral("/.tmp"));
    // Asked again at each end of the run (a worker that ends after a cancel may have made the
    // folder again on its way to the staging folder).
    if (QDir().rmdir(m_modelFolder))
        qDebug() << "Model3DExportStage: Removed the unused model folder" << m_modelFolder;
}

QByteArray
Model3DExportStage::manifestBytes(const ExportTypeProgress &snapshot,
                                  const std::function<bool(const QString &path)> &present) const
{
    const QString folder = modelFolder(m_options);
    QJsonObject root{{QStringLiteral("format"), QStringLiteral("Corvane.3d-model-manifest")},
                     {QStringLiteral("version"), 1},
                     {QStringLiteral("library"), resolveLibraryName(m_options)},
                     {QStringLiteral("targetFormat"), m_options.targetFormat}};
    QJsonArray components;
    for (const QString &id : std::as_const(m_componentIds)) {
        const QString stem = m_modelStems.value(id);
        QJsonObject entry{{QStringLiteral("componentId"), id}, {QStringLiteral("modelStem"), stem}};
        if (const QSharedPointer<ComponentData> data = m_componentData.value(id)) {
            if (data->symbolData)
                entry.insert(QStringLiteral("symbol"), data->symbolData->info.name);
            if (data->footprintData)
                entry.insert(QStringLiteral("footprint"), data->footprintData->info.name);
            Model3DData model = data->model3DData ? *data->model3DData : Model3DData();
            if (model.uuid.isEmpty() && data->footprintData)
                model = data->footprintData->model3D();
            if (!model.uuid.isEmpty() || !model.name.isEmpty())
                entry.insert(
                    QStringLiteral("model"),
                    QJsonObject{{QStringLiteral("name"), model.name},
                                {QStringLiteral("uuid"), model.uuid},
                                {QStringLiteral("rotationDeg"), vector(model.rotation)},
                                {QStringLiteral("stepOffsetMm"), vector(model.step_offset_mm)},
                                {QStringLiteral("translationMm"),
                                 vector(model.translation, kModelMmPerUnit)}});
        }
        const auto item = snapshot.itemStatuses.constFind(id);
        entry.insert(QStringLiteral("status"),
                     statusWord(item == snapshot.itemStatuses.cend() ? ExportItemState::Pending
                                                                     : item->status));
        if (item != snapshot.itemStatuses.cend() && !item->errorMessage.isEmpty())
            entry.insert(QStringLiteral("diagnostic"), item->errorMessage);
        QJsonObject files;
        if (!stem.isEmpty()) {
            const QString base = folder + QDir::separator() + stem;
            if (needStep() && present(base + QStringLiteral(".step")))
                files.insert(QStringLiteral("step"), stem + QStringLiteral(".step"));
            if (needWrl() && present(base + QStringLiteral(".wrl")))
                files.insert(QStringLiteral("wrl"), stem + QStringLiteral(".wrl"));
        }
        entry.insert(QStringLiteral("files"), files);
        components.append(entry);
    }
    root.insert(QStringLiteral("components"), components);
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

} // namespace Corvane
