#include "services/export/FootprintExportStage.h"

#include "core/AppConstants.h"
#include "core/i18n/WriterMessages.h"
#include "export/core/FootprintIrBuilder.h"
#include "export/core/ISymbolExporter.h"
#include "export/core/IrNumberCheck.h"
#include "export/core/SymbolIrBuilder.h"
#include "export/core/TargetFormat.h"
#include "export/horizon/HorizonPoolTooling.h"
#include "services/cache/ComponentCacheService.h"
#include "services/component/PartGeometry.h"
#include "services/export/ExportFolder.h"
#include "services/export/ExportPaths.h"
#include "services/export/ExportPlan.h"
#include "services/export/ExporterProvider.h"
#include "services/export/FootprintModel3DPreparation.h"
#include "services/export/KiCadLibraryTableManager.h"
#include "services/export/LibraryHoldings.h"
#include "services/export/LibraryInstallation.h"
#include "services/export/LibraryNameResolver.h"
#include "services/export/LibraryUnit.h"
#include "services/export/PartFeed.h"
#include "services/export/PartOutcomes.h"
#include "services/export/PartReadAhead.h"
#include "services/export/commit/CommitCheckpoints.h"
#include "services/export/commit/CommitLock.h"
#include "services/export/commit/ContentFingerprint.h"
#include "services/export/commit/FileMoves.h"
#include "services/export/commit/FileSystemClock.h"
#include "utils/AtomicFileWriter.h"
#include "utils/CheckedFileWrite.h"
#include "utils/FileUtils.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QMutexLocker>
#include <QSet>
#include <QThread>

namespace Corvane {

namespace {

// How long a run waits for another one adding to the same LibrePCB project's library.
constexpr int kProjectLibraryLockWaitMs = 30000;

bool isFormat(int format, TargetFormat target)
{
    return format == static_cast<int>(target);
}

// The text of a component whose STEP model did not reach the library, by target.
QString missingStepText(int format)
{
    switch (static_cast<TargetFormat>(format)) {
    case TargetFormat::Allegro:
        return QStringLiteral("Allegro Import Package 缺少 STEP 3D 模型");
    case TargetFormat::LibrePcb:
        return QStringLiteral("LibrePCB 库缺少 STEP 3D 模型");
    case TargetFormat::Horizon:
        return QStringLiteral("Horizon Pool 缺少 STEP 3D 模型");
    default:
        return QStringLiteral("STEP 3D model was not embedded in PcbLib");
    }
}

// The text of a component whose library failed after collection, by target.
QString failedLibraryText(int format)
{
    switch (static_cast<TargetFormat>(format)) {
    case TargetFormat::Allegro:
        return QStringLiteral("Allegro Import Package 导出失败，3D 模型未写入最终包");
    case TargetFormat::LibrePcb:
        return QStringLiteral("LibrePCB 导出失败，3D 模型未写入最终库");
    case TargetFormat::Horizon:
        return QStringLiteral("Horizon Pool 导出失败，3D 模型未写入最终库");
    default:
        return QStringLiteral("Altium PcbLib 导出失败，3D 模型未写入最终库");
    }
}

// The line the writer of `format` gives a footprint that has a number its answer gave as text
// that is no number; empty when the answer gave every number.
QString spoiltFootprintRefusal(int format, const FootprintData &footprint)
{
    if (footprint.unreadable_numbers.isEmpty())
        return QString();
    FootprintIr ir;
    ir.name = footprint.info.name;
    ir.unreadableNumber = footprint.unreadable_numbers.constFirst();
    for (const TargetLengthLimit &limit : targetLengthLimits()) {
        if (isFormat(format, limit.format))
            return nonFiniteFootprintRefusal(QLatin1String(limit.name), ir);
    }
    return QString();
}

// The catalogue fields of a part that a library item carries, without its records or the raw
// answers: the stage sets the records it names for the run.
ComponentData libraryPartOf(const ComponentData &component)
{
    ComponentData part;
    part.lcscId = component.lcscId;
    part.name = component.name;
    part.prefix = component.prefix;
    part.package = component.package;
    part.manufacturer = component.manufacturer;
    part.manufacturerPart = component.manufacturerPart;
    part.datasheet = component.datasheet;
    part.model3DData = component.model3DData;
    return part;
}

} // namespace

struct FootprintExportStage::Run
{
    QStringList ids;
    QStringList failedIds;
    QStringList collectedIds;
    int successCount = 0;
    QList<FootprintData> footprints;
    QStringList footprintIds; // the part of each footprint
    // The parts of a combined library, each with its records named for the run: made into
    // LibraryExportItems only as the writer asks for them.
    QList<ComponentData> items;
    QStringList itemIds; // the part of each item
    // The records of the collected parts, whose parked geometry is read back as the writer asks
    // for it; and, for a part that takes the footprint of the part holding its name, that part.
    QHash<QString, QSharedPointer<ComponentData>> sources;
    QHash<QString, QString> footprintSources;
    // Where each collected part is in the lists above, so that one part is found at once
    // when the parts are checked one by one.
    struct Rows
    {
        qsizetype footprint = -1;
        qsizetype item = -1;
    };
    QHash<QString, Rows> rows;
    QStringList messages;
    quint64 cacheGeneration = 0;
    // The user's entries of the libraries that parts of the run replace.
    QList<LibraryNameResolver::ReplacedFile> userEntries;
};

struct FootprintExportStage::Target
{
    QString outputDirectory;
    QString libraryName;
    std::unique_ptr<IFootprintExporter> exporter;
    QString extension;
    bool directoryOutput = false;
    QString finalPath;
    QString stagedPath;
    bool preserve = false; // the existing library's entries stay
    // Only the run's own files are staged, and committed one by one into the existing library
    // folder: a run costs what it writes, not what the library holds. Else the staging starts
    // as a copy of the whole library, which replaces it.
    bool fileByFile = false;
    QString projectDirectory; // LibrePCB only
    QString projectLibrary;
    QString workspaceLibrary;
};

FootprintExportStage::FootprintExportStage(QObject *parent)
    : LibraryExportStage(exportTypeNames[1], QStringLiteral("FootprintExportStage"), parent)
{}

FootprintExportStage::~FootprintExportStage()
{
    joinLibraryThread();
}

bool FootprintExportStage::needsStepModels(const ExportOptions &options)
{
    const int format = options.targetFormat;
    if (!options.exportModel3D || isFormat(format, TargetFormat::Xpedition) ||
        isFormat(format, TargetFormat::Pads) || isFormat(format, TargetFormat::Eagle) ||
        isFormat(format, TargetFormat::Pcad))
        return false;
    return (options.exportModel3DFormat & 2) != 0 || ExportPlan::isEmbeddedModel3DFormat(format);
}

bool FootprintExportStage::embedsModels() const
{
    return ExportPlan::isEmbeddedModel3DFormat(m_options.targetFormat) && m_options.exportModel3D;
}

void FootprintExportStage::exportLibrary(const QStringList &componentIds,
                                         const QMap<QString, QSharedPointer<ComponentData>> &data)
{
    qDebug() << "FootprintExportStage: Starting library export in worker thread for"
             << componentIds.size() << "components";
    Run run;
    run.ids = componentIds;
    run.cacheGeneration = ComponentCacheService::instance()->cacheGeneration();
    collect(run, data);
    if (m_cancelled || (run.footprints.isEmpty() && run.items.isEmpty())) {
        if (!m_cancelled)
            qWarning() << "FootprintExportStage: No valid library data to export";
        finishRun(0, int(componentIds.size()));
        return;
    }
    Target target;
    if (!prepareTarget(run, target))
        return;
    writeAndCommit(run, target);
}

void FootprintExportStage::collect(Run &run,
                                   const QMap<QString, QSharedPointer<ComponentData>> &data)
{
    const int format = m_options.targetFormat;
    const bool combined = ExportPlan::isCombinedLibraryFormat(format);
    const bool stepModels = needsStepModels(m_options);
    // One library entry per footprint name: a repeated footprint is written once, by the part
    // that holds it.
    // Decided once for the run's stages.
    const std::shared_ptr<const LibraryNameResolver> decided =
        holdings().names(m_options, run.ids, data);
    const LibraryNameResolver &names = *decided;
    addNameNotes(names.notices());
    run.userEntries = names.replacedFiles();
    for (const QString &text : names.notes())
        qInfo().noquote() << "FootprintExportStage:" << text;
    QHash<QString, qsizetype> itemIndex;
    for (const QString &id : std::as_const(run.ids)) {
        if (m_cancelled) {
            qDebug() << "FootprintExportStage: Export cancelled during data collection";
            return;
        }
        const QSharedPointer<ComponentData> component = data.value(id);
        QString failure;
        if (!component) {
            qWarning() << "FootprintExportStage: No data for component:" << id;
            failure = QStringLiteral("No component data");
        } else if (combined && m_options.exportSymbol && !component->symbolData) {
            qWarning() << "FootprintExportStage: No symbol data for component:" << id;
            failure = QStringLiteral("No symbol data");
        } else if ((m_options.exportFootprint || m_options.exportModel3D) &&
                   !component->footprintData) {
            qWarning() << "FootprintExportStage: No footprint data for component:" << id;
            failure = QStringLiteral("No footprint data");
        }
        if (!failure.isEmpty()) {
            run.failedIds.append(id);
            ExportItemStatus status;
            status.status = ExportItemState::Failed;
            status.errorMessage = failure;
            setItemStatus(id, status);
            reportEmbeddedModel3DFailure(id, failure);
            continue;
        }

        FootprintData footprint =
            component->footprintData ? *component->footprintData : FootprintData();
        names.apply(id, footprint);
        // The part's own footprint is judged before it takes the entry of another part of its
        // name, or the library's: a number its answer spoilt fails this part alone, with the
        // line of its writer, whatever the other parts are.
        if (m_options.exportFootprint && component->footprintData) {
            const QString refusal = spoiltFootprintRefusal(format, footprint);
            if (!refusal.isEmpty()) {
                qWarning().noquote() << "FootprintExportStage:" << id << refusal;
                run.failedIds.append(id);
                ExportItemStatus status;
                status.status = ExportItemState::Failed;
                status.errorMessage = refusal;
                status.endTime = QDateTime::currentDateTime();
                status.refused = true;
                setItemStatus(id, status);
                if (embedsModels()) {
                    // Its model had no footprint to go with: not a failure of the model.
                    ExportItemStatus model;
                    model.status = ExportItemState::Skipped;
                    model.errorMessage = refusal;
                    model.endTime = status.endTime;
                    emit embeddedModel3DStatusChanged(id, model);
                }
                continue;
            }
        }
        const QString holder = names.footprintHolder(id);
        if ((m_options.exportFootprint || m_options.exportModel3D) && stepModels)
            FootprintModel3DPreparation::prepare(footprint, component, id, run.cacheGeneration,
                                                 m_options.stop);
        const QString modelStem = m_model3DStems.value(id);
        if (!modelStem.isEmpty() && footprint.model_3d.hasModel())
            footprint.model_3d.name = modelStem;
        // A model whose data could not be had (not cached, no network) is left out: it never
        // costs the part its symbol or footprint. Its own failure is reported below.
        const bool hasModel = footprint.model_3d.hasModel();
        const bool modelMissing = embedsModels() && component->footprintData && hasModel &&
                                  footprint.model_3d.step.isEmpty();
        if (modelMissing && footprint.model_3d.raw_obj.isEmpty())
            footprint.model_3d = Model3DData();
        if (component->footprintData) {
            run.rows[id].footprint = run.footprints.size();
            run.footprints.append(footprint);
            run.footprintIds.append(id);
        }
        if (combined && component->symbolData) {
            ComponentData part = libraryPartOf(*component);
            SymbolData symbol = *component->symbolData;
            names.apply(id, symbol);
            part.symbolData = QSharedPointer<SymbolData>::create(std::move(symbol));
            // A part that shares its footprint's name takes the footprint of the part that
            // holds the name.
            if (component->footprintData)
                part.footprintData = itemIndex.contains(holder)
                                         ? run.items.at(itemIndex.value(holder)).footprintData
                                         : QSharedPointer<FootprintData>::create(footprint);
            if (component->footprintData && itemIndex.contains(holder))
                run.footprintSources.insert(id, holder);
            itemIndex.insert(id, run.items.size());
            run.rows[id].item = run.items.size();
            run.items.append(part);
            run.itemIds.append(id);
        }
        run.sources.insert(id, component);
        run.rows[id]; // collected, with or without a footprint or item
        run.collectedIds.append(id);
        ++run.successCount;

        ExportItemStatus status;
        status.status = ExportItemState::Success;
        if (component->symbolData)
            status.diagnostics = PartGeometry::symbolDiagnostics(*component);
        if (component->footprintData)
            status.diagnostics += footprint.validation_errors;
        if (!status.diagnostics.isEmpty())
            qWarning() << "FootprintExportStage: Input diagnostics for" << id << status.diagnostics;
        setItemStatus(id, status);

        if (embedsModels() && component->footprintData) {
            ExportItemStatus model;
            if (!hasModel) {
                model.status = ExportItemState::Skipped;
                model.errorMessage = QStringLiteral("No 3D model");
            } else if (!modelMissing) {
                model.status = ExportItemState::Success;
            } else {
                qWarning().noquote() << "FootprintExportStage:" << id << missingStepText(format)
                                     << "- the part is exported without it";
                model.status = ExportItemState::Failed;
                model.errorMessage = missingStepText(format);
            }
            emit embeddedModel3DStatusChanged(id, model);
        }
        qDebug() << "FootprintExportStage: Collected footprint for" << id;
    }
}

bool FootprintExportStage::prepareTarget(Run &run, Target &target)
{
    const int format = m_options.targetFormat;
    const bool overwrite = m_options.overwriteExistingFiles;
    const bool updateOrRetry = m_options.updateMode || m_options.retryMode;
    target.outputDirectory = resolveOutputDirectory(m_options);
    target.libraryName = resolveLibraryName(m_options);

    if (isFormat(format, TargetFormat::LibrePcb)) {
        target.projectDirectory = findLibrePcbProjectDirectory(target.outputDirectory);
        if (!target.projectDirectory.isEmpty()) {
            const QString workspace = findLibrePcbWorkspaceRoot(target.projectDirectory);
            if (!workspace.isEmpty())
                target.workspaceLibrary =
                    resolveLibrePcbLibraryPaths(workspace, target.libraryName);
            target.projectLibrary =
                QDir(target.projectDirectory).filePath(QStringLiteral("library"));
            m_tempFileManager.setOutputPath(target.projectDirectory);
            m_tempFileManager.setRunStop(m_options.stop);
        }
    }
    const QString folder =
        target.projectDirectory.isEmpty() ? target.outputDirectory : target.projectLibrary;
    if (QString failure; !ExportFolder::make(folder, &failure)) {
        failStage(run, failure);
        return false;
    }
    target.exporter = ExporterProvider::footprintExporter(format);
    if (!target.exporter) {
        failStage(run, QStringLiteral("Failed to create footprint exporter for target format"));
        return false;
    }
    target.extension = target.exporter->fileExtension();
    target.directoryOutput = target.exporter->isDirectoryOutput();
    const QString fileName = target.libraryName + target.extension;
    target.finalPath = target.directoryOutput && !target.projectDirectory.isEmpty()
                           ? target.projectLibrary
                           : target.outputDirectory + QDir::separator() + fileName;
    target.stagedPath =
        target.directoryOutput
            ? m_tempFileManager.createTempDirectoryPath(fileName)
            : m_tempFileManager.createSymbolTempPath(target.libraryName, target.extension);

    const bool exists = QFileInfo::exists(target.finalPath);
    const bool isDirectory = QFileInfo(target.finalPath).isDir();
    const auto refuse = [&](const QString &text) {
        failStage(run, text.contains(QLatin1String("%1")) ? text.arg(target.finalPath) : text,
                  true);
        return false;
    };
    switch (static_cast<TargetFormat>(format)) {
    case TargetFormat::Altium:
        if (exists && (!overwrite || m_options.updateMode))
            return refuse(
                QStringLiteral("Altium PcbLib 暂不支持在已有库上追加或更新，已拒绝覆盖: %1"));
        break;
    case TargetFormat::Xpedition:
        if (updateOrRetry)
            return refuse(
                QStringLiteral("Xpedition 封装 ZIP 暂不支持更新或重试模式，请选择覆盖导出"));
        if (exists && !overwrite)
            return refuse(QStringLiteral("Xpedition 封装 ZIP 已存在且当前禁止覆盖: %1"));
        break;
    case TargetFormat::Allegro:
        if (updateOrRetry)
            return refuse(
                QStringLiteral("Allegro Import Package 不支持更新或重试模式，请选择完整覆盖导出"));
        if (exists && !overwrite)
            return refuse(QStringLiteral("Allegro Import Package 已存在且当前禁止覆盖: %1"));
        break;
    case TargetFormat::Pads:
        if (updateOrRetry)
            return refuse(
                QStringLiteral("PADS ASCII 封装库不支持更新或重试模式，请选择完整覆盖导出"));
        if (isDirectory && !overwrite)
            return refuse(QStringLiteral("PADS ASCII 封装库已存在且当前禁止覆盖: %1"));
        break;
    case TargetFormat::Eagle:
        if (updateOrRetry)
            return refuse(
                QStringLiteral("Eagle XML 封装库不支持更新或重试模式，请选择完整覆盖导出"));
        if (exists && !overwrite)
            return refuse(QStringLiteral("Eagle XML 封装库已存在且当前禁止覆盖: %1"));
        break;
    case TargetFormat::Pcad:
        if (updateOrRetry)
            return refuse(
                QStringLiteral("P-CAD ASCII 封装库不支持更新或重试模式，请选择完整覆盖导出"));
        if (exists && !overwrite)
            return refuse(QStringLiteral("P-CAD ASCII 封装库已存在且当前禁止覆盖: %1"));
        break;
    case TargetFormat::Cadstar:
        if (updateOrRetry)
            return refuse(
                QStringLiteral("CADSTAR ASCII 库不支持更新或重试模式，请选择完整覆盖导出"));
        if (exists && !overwrite)
            return refuse(QStringLiteral("CADSTAR ASCII 库已存在且当前禁止覆盖: %1"));
        break;
    case TargetFormat::LibrePcb:
        if (updateOrRetry)
            return refuse(
                QStringLiteral("LibrePCB 原生库暂不支持更新或重试模式，请选择完整覆盖导出"));
        if (isDirectory && !overwrite)
            return refuse(QStringLiteral("LibrePCB 原生库已存在且当前禁止覆盖: %1"));
        if (!target.projectDirectory.isEmpty() && !target.workspaceLibrary.isEmpty() &&
            QFileInfo(target.workspaceLibrary).isDir() && !overwrite) {
            failStage(run, QStringLiteral("LibrePCB 工作区库已存在且当前禁止覆盖: %1")
                               .arg(target.workspaceLibrary));
            return false;
        }
        break;
    case TargetFormat::Horizon: {
        QStringList notes;
        if (!checkHorizonPoolToolingReady(notes, m_options.stop)) {
            failStage(run, notes.join(QStringLiteral("; ")));
            return false;
        }
        if (isDirectory && !overwrite)
            qInfo() << "FootprintExportStage: Horizon append/update will preserve existing Pool "
                       "entries:"
                    << target.finalPath;
        break;
    }
    default:
        break;
    }
    if (target.stagedPath.isEmpty()) {
        failStage(run, m_tempFileManager.lastError());
        return false;
    }
    // A KiCad library is always extended: the footprints of this run replace the files of the
    // same name, every other entry stays.
    target.preserve = target.directoryOutput && isDirectory &&
                      (isFormat(format, TargetFormat::KiCad) || !overwrite || updateOrRetry);
    // A library folder the user made read-only is replaced whole, with its modes.
    target.fileByFile = target.preserve && isFormat(format, TargetFormat::KiCad) &&
                        FileMoves::takesNewEntries(target.finalPath);
    return seedStaging(run, target);
}

bool FootprintExportStage::seedStaging(Run &run, const Target &target)
{
    const int format = m_options.targetFormat;
    // The staging folder is this run's own; a path of a fixed name in it may still hold what a
    // refused attempt of this run left.
    if (!FileMoves::removeAny(target.stagedPath)) {
        failStage(run, QStringLiteral("Failed to create temp path"));
        return false;
    }
    if (!target.preserve)
        return true;
    if (target.fileByFile) {
        QString failure;
        if (ExportFolder::make(target.stagedPath, &failure))
            return true;
        failStage(run, failure);
        return false;
    }
    // The existing library, every entry of it, is the base the exporter writes into; a tree
    // that cannot be copied whole (a symbolic link in it, say) stops the run before anything
    // changes.
    if (QString reason; !copyDirectoryTree(target.finalPath, target.stagedPath, &reason)) {
        const QString text =
            isFormat(format, TargetFormat::Horizon)
                ? QStringLiteral("Horizon Pool 现有内容无法安全复制到临时目录，已保留原库: %1")
                : QStringLiteral("Existing footprint library cannot be copied safely to the temp "
                                 "dir, the library is kept: %1");
        failStage(run, CheckedFileWrite::withReason(text.arg(target.finalPath), reason));
        return false;
    }
    if (QString failure; !ExportFolder::make(target.stagedPath, &failure)) {
        failStage(run, failure);
        return false;
    }
    if (!isFormat(format, TargetFormat::Horizon))
        qDebug()
            << "FootprintExportStage: Preserved"
            << QDir(target.finalPath).entryList({QStringLiteral("*.kicad_mod")}, QDir::Files).size()
            << "existing footprints";
    return true;
}

void FootprintExportStage::writeAndCommit(Run &run, Target &target)
{
    const int format = m_options.targetFormat;
    qDebug() << "FootprintExportStage: Exporting" << run.footprints.size()
             << "footprints to temp:" << target.stagedPath;
    qDebug() << "FootprintExportStage: fileExt:" << target.extension
             << "isDirOutput:" << target.directoryOutput;

    bool result = false;
    // The library written again from a clean staging, of the parts still in the run: nothing of
    // the earlier attempt reaches the output. False when the staging cannot be made again.
    const auto rewrite = [&] {
        if (!seedStaging(run, target))
            return false;
        run.messages.clear();
        target.exporter = ExporterProvider::footprintExporter(format);
        result = target.exporter &&
                 writeParts(run, *target.exporter, target, target.stagedPath, run.messages);
        return true;
    };
    // A writer that checks parts writes the library of the parts its checks accept in one
    // pass, each part read back once. When that does not settle the library (the writer
    // refused it for another reason, or it refused every part), it is written as without
    // checks: the whole library, then the parts found one by one.
    if (const std::unique_ptr<IFootprintExporter> checker = checkerOfRun()) {
        CheckedWrite checked;
        checked.checker = checker.get();
        result =
            writeParts(run, *target.exporter, target, target.stagedPath, run.messages, &checked);
        if (checkedWriteSettled(result, checked.complete, checked.refused.size(),
                                run.collectedIds.size())) {
            if (!checked.refused.isEmpty()) {
                QStringList notes = std::move(run.messages); // the library's, as written
                leaveOut(run, checked.refused);
                run.messages = std::move(notes);
            }
        } else if (!rewrite()) {
            return;
        }
    } else {
        result = writeParts(run, *target.exporter, target, target.stagedPath, run.messages);
    }
    // A part that fails the rewrite (its cached data changed after it was checked) is found as
    // the refused ones were, and fails alone.
    const auto refuseUntilWritten = [&] {
        while (!result && !m_cancelled && refuseParts(run, target) && !run.collectedIds.isEmpty()) {
            if (!rewrite())
                return false;
        }
        return true;
    };
    if (!refuseUntilWritten())
        return;
    // A part whose symbol the run's symbol library does not get is left out as well: the
    // libraries of a run hold the same parts, so that a part is written whole or not at all,
    // in a batch as alone.
    if (result && !m_cancelled && leaveOutPartsWithoutSymbols(run) && !run.collectedIds.isEmpty() &&
        (!rewrite() || !refuseUntilWritten()))
        return;
    if (result && !m_cancelled && dropUnwrittenModels(run) && !rewrite())
        return;
    if (!run.messages.isEmpty())
        addDiagnostics(run.messages);
    qDebug() << "FootprintExportStage: exportFootprintLibrary result:" << result;

    if (m_cancelled) {
        failStage(run, QStringLiteral("Export cancelled"));
        return;
    }
    if (run.collectedIds.isEmpty()) {
        // Every part was refused on its own: there is no library to write.
        m_tempFileManager.rollback();
        finishRun(0, int(run.failedIds.size()));
        return;
    }
    if (!result) {
        failStage(run, ExportServiceMessages::text(
                           QT_TRANSLATE_NOOP("ExportServiceMessages", "封装库导出失败：%1"))
                           .arg(refusalReason(run.messages, QStringLiteral("no reason given"))));
        return;
    }
    const bool horizon = isFormat(format, TargetFormat::Horizon);
    if (horizon) {
        QStringList notes;
        if (!assignHorizonPoolIdentity(target.stagedPath, target.finalPath, notes) ||
            !updateHorizonPoolThroughTooling(target.stagedPath, notes, m_options.stop)) {
            failStage(run, QStringLiteral("Horizon Pool 官方更新失败，原有库未修改：%1")
                               .arg(notes.join(QStringLiteral("; "))));
            return;
        }
    }

    // These writers write their files without a sync each: the staged library is synced once,
    // as a whole, before it is committed.
    if ((horizon || isFormat(format, TargetFormat::LibrePcb)) && target.directoryOutput &&
        !AtomicFileWriter::syncFileSystem(target.stagedPath)) {
        failStage(run, QStringLiteral("Failed to sync temp path: %1").arg(target.stagedPath));
        return;
    }
    if (!target.projectDirectory.isEmpty() && target.directoryOutput) {
        if (!commitLibrePcb(run, target))
            return;
    } else {
        // The library's table row (or the import guide) goes in with the library.
        LibraryCommitGroup::Preparer registration;
        if (isFormat(format, TargetFormat::KiCad) && target.directoryOutput &&
            !m_options.footprintLibraryDescription.isEmpty())
            registration = [this, folder = target.outputDirectory, name = target.libraryName,
                            path = target.finalPath](LibraryCommitGroup::Preparation &preparation) {
                KiCadLibraryTableManager::stageRegistration(
                    m_tempFileManager, false, folder, name, path,
                    m_options.footprintLibraryDescription, preparation, m_options.stop);
            };
        QString commitError;
        CommitEntry whole{target.stagedPath, target.finalPath, target.directoryOutput};
        whole.rank = CommitRank::Footprint;
        whole.unit = LibraryUnit::of(format, target.outputDirectory, target.libraryName);
        if (!commitLibrary(target.fileByFile ? filesIntoLibrary(target) : QList<CommitEntry>{whole},
                           run.collectedIds, &commitError, registration)) {
            failStage(run, commitError);
            return;
        }
    }
    // A LibrePCB project library is merged (its own step), never replaced.
    reportReplacedTargets(target.preserve || !target.projectDirectory.isEmpty(), run.userEntries);
    qDebug() << "FootprintExportStage: Successfully exported to:" << target.finalPath;
    if (!target.workspaceLibrary.isEmpty())
        qDebug() << "FootprintExportStage: Installed LibrePCB workspace library to:"
                 << target.workspaceLibrary;

    if (horizon) {
        QStringList notes;
        if (!registerHorizonPoolThroughTooling(target.finalPath, notes, m_options.stop)) {
            failStage(run, QStringLiteral("Horizon Pool 已生成，但官方注册失败：%1")
                               .arg(notes.join(QStringLiteral("; "))));
            return;
        }
        if (!notes.isEmpty()) {
            addDiagnostics(notes);
            for (const QString &note : std::as_const(notes))
                qWarning() << "FootprintExportStage:" << note;
        }
    }
    qDebug() << "FootprintExportStage: Completed. Success:" << run.successCount
             << "Failed:" << run.failedIds.size();
    finishRun(run.successCount, int(run.failedIds.size()));
}

QList<CommitEntry> FootprintExportStage::filesIntoLibrary(const Target &target)
{
    QList<CommitEntry> entries;
    QStringList newFiles;
    const QDir staged(target.stagedPath);
    const QFileInfoList written = staged.entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &file : written) {
        const QString finalPath = target.finalPath + QLatin1Char('/') + file.fileName();
        CommitEntry entry{file.filePath(), finalPath, file.isDir(), target.finalPath};
        entry.rank = CommitRank::Footprint;
        entries.append(entry);
        if (!file.isDir() && !FileMoves::occupied(finalPath))
            newFiles.append(file.filePath());
    }
    // A replaced file keeps its own mode in the commit; a new one takes the library's.
    FileMoves::takeSharedFileMode(target.finalPath, newFiles);
    return entries;
}

bool FootprintExportStage::dropUnwrittenModels(Run &run)
{
    // Only a KiCad footprint names a model file that another stage writes.
    if (!m_model3DOutcomes || !isFormat(m_options.targetFormat, TargetFormat::KiCad) ||
        !m_model3DOutcomes->waitUntilFinished([this] { return m_cancelled.load(); }))
        return false;
    const QHash<QString, QString> failed = m_model3DOutcomes->failures();
    bool changed = false;
    for (qsizetype i = 0; i < run.footprints.size(); ++i) {
        FootprintData &footprint = run.footprints[i];
        if (!footprint.model_3d.hasModel() || !failed.contains(run.footprintIds.at(i)))
            continue;
        qInfo() << "FootprintExportStage: The 3D model of" << run.footprintIds.at(i)
                << "was not written; its footprint names none";
        footprint.model_3d = Model3DData();
        changed = true;
    }
    return changed;
}

std::unique_ptr<IFootprintExporter> FootprintExportStage::checkerOfRun() const
{
    const int format = m_options.targetFormat;
    std::unique_ptr<IFootprintExporter> checker = ExporterProvider::footprintExporter(format);
    if (!checker || !checker->canCheckParts())
        return nullptr;
    // A combined library of symbols alone is checked symbol by symbol, and only as a plain
    // library: an update is found by writing.
    if (ExportPlan::isCombinedLibraryFormat(format) && m_options.exportSymbol &&
        !m_options.exportFootprint &&
        (dynamic_cast<ISymbolExporter *>(checker.get()) == nullptr || m_options.updateMode))
        return nullptr;
    return checker;
}

QString FootprintExportStage::restore(const Run &run, const QString &id, SymbolData *symbol,
                                      FootprintData *footprint)
{
    const QSharedPointer<ComponentData> own = run.sources.value(id);
    const QSharedPointer<ComponentData> shape =
        run.sources.value(run.footprintSources.value(id, id));
    QString error;
    bool restored = true;
    if (own && shape == own) {
        restored = PartGeometry::restorePart(*own, symbol, footprint, &error);
    } else {
        if (own && symbol != nullptr)
            restored = PartGeometry::restoreSymbol(*own, *symbol, &error);
        if (restored && shape && footprint != nullptr)
            restored = PartGeometry::restoreFootprint(*shape, *footprint, &error);
    }
    return restored ? QString() : error;
}

std::optional<PartCheck> FootprintExportStage::checkPart(const Run &run,
                                                         const IFootprintExporter &checker,
                                                         const Target &target,
                                                         const QString &id) const
{
    const int format = m_options.targetFormat;
    const bool combined = ExportPlan::isCombinedLibraryFormat(format);
    const auto found = run.rows.constFind(id);
    if (found == run.rows.cend())
        return std::nullopt;
    PartCheck verdict;
    QString error;
    if (combined && m_options.exportSymbol) {
        // A combined library of the part: its symbol, with its footprint when both are written.
        if (found->item < 0)
            return std::nullopt;
        ComponentData part = run.items.at(found->item);
        const bool full = m_options.exportFootprint;
        const auto *symbols = dynamic_cast<const ISymbolExporter *>(&checker);
        // The symbol check answers for a plain library: an update is found by writing.
        if (!full && (symbols == nullptr || !part.symbolData || m_options.updateMode))
            return std::nullopt;
        SymbolData symbol = part.symbolData ? *part.symbolData : SymbolData();
        FootprintData footprint =
            part.footprintData && full ? *part.footprintData : FootprintData();
        error = restore(run, run.itemIds.at(found->item), part.symbolData ? &symbol : nullptr,
                        part.footprintData && full ? &footprint : nullptr);
        if (full) {
            if (part.symbolData)
                part.symbolData = QSharedPointer<SymbolData>::create(std::move(symbol));
            if (part.footprintData)
                part.footprintData = QSharedPointer<FootprintData>::create(std::move(footprint));
            verdict = checker.checkFullItem(buildLibraryExportItem(part), m_options.exportModel3D,
                                            target.outputDirectory);
        } else {
            verdict = symbols->checkSymbol(buildSymbolIr(symbol));
        }
    } else {
        if (found->footprint < 0)
            return std::nullopt;
        FootprintData footprint = run.footprints.at(found->footprint);
        error = restore(run, run.footprintIds.at(found->footprint), nullptr, &footprint);
        const bool preferVrml =
            (m_options.exportModel3DFormat & 1) != 0 && !isFormat(format, TargetFormat::Altium);
        verdict = checker.checkFootprint(
            buildFootprintIr(footprint), preferVrml, needsStepModels(m_options),
            m_options.exportModel3DPathMode == 1, target.outputDirectory);
    }
    // A part whose geometry cannot be read back fails alone, its reason last.
    if (!error.isEmpty()) {
        verdict.accepted = false;
        verdict.notes.removeAll(error);
        verdict.notes.append(error);
    }
    return verdict;
}

bool FootprintExportStage::writeParts(const Run &run, IFootprintExporter &exporter,
                                      const Target &target, const QString &path, QStringList &notes,
                                      CheckedWrite *checked) const
{
    const int format = m_options.targetFormat;
    const bool combined = ExportPlan::isCombinedLibraryFormat(format);
    const bool preferVrml =
        (m_options.exportModel3DFormat & 1) != 0 && !isFormat(format, TargetFormat::Altium);
    // Parked geometry is read back part by part as the writer asks for it. A part whose
    // geometry cannot be read back fails the write, its reason last, where a writer puts the
    // refusal that stopped it, so that the part fails alone. In a checked write it is left out
    // with that reason instead.
    QString restoreError;
    const auto keep = [&restoreError](const QString &error) {
        if (!error.isEmpty() && restoreError.isEmpty())
            restoreError = error;
    };
    // Each part is read back on the pool, a few parts ahead of the writer (PartReadAhead).
    const auto restore = [&run](const QString &id, SymbolData *symbol, FootprintData *footprint) {
        return FootprintExportStage::restore(run, id, symbol, footprint);
    };
    // The checks' verdict on a part made for the writer, its reading back's error last; none
    // outside a checked write.
    const auto verdictOn = [checked](const auto &check, const QString &error) {
        std::optional<PartCheck> verdict;
        if (checked == nullptr)
            return verdict;
        verdict = check();
        if (!error.isEmpty()) {
            verdict->accepted = false;
            verdict->notes.removeAll(error);
            verdict->notes.append(error);
        }
        return verdict;
    };
    // Whether the part `id`, as the checks judged it, is left out; a refused one is noted.
    const auto refused = [checked](const QString &id, const std::optional<PartCheck> &verdict) {
        if (!verdict || verdict->accepted)
            return false;
        const QString reason =
            refusalReason(verdict->notes, QStringLiteral("The writer refused the part"));
        qWarning().noquote() << "FootprintExportStage:" << id << "refused:" << reason;
        checked->refused.append(Refusal{id, reason});
        return true;
    };
    bool result = false;
    if (combined && m_options.exportSymbol && m_options.exportFootprint) {
        const QList<ComponentData> &items = run.items;
        using Made = PartFeed<LibraryExportItem>::Made;
        PartFeed<LibraryExportItem> feed(items.size(), [&](qsizetype i) {
            ComponentData part = items.at(i);
            SymbolData symbol = part.symbolData ? *part.symbolData : SymbolData();
            FootprintData footprint = part.footprintData ? *part.footprintData : FootprintData();
            const QString error = restore(run.itemIds.at(i), part.symbolData ? &symbol : nullptr,
                                          part.footprintData ? &footprint : nullptr);
            if (part.symbolData)
                part.symbolData = QSharedPointer<SymbolData>::create(std::move(symbol));
            if (part.footprintData)
                part.footprintData = QSharedPointer<FootprintData>::create(std::move(footprint));
            Made made{buildLibraryExportItem(part), error, std::nullopt};
            made.verdict = verdictOn(
                [&] {
                    return checked->checker->checkFullItem(made.part, m_options.exportModel3D,
                                                           target.outputDirectory);
                },
                error);
            return made;
        });
        if (checked != nullptr) {
            exporter.setPartsLeftOut([&](qsizetype i) {
                return feed.leftOut(
                    i, [&](const Made &made) { return refused(run.itemIds.at(i), made.verdict); });
            });
        }
        result = exporter.exportFullLibraryFrom(
            items.size(),
            [&](qsizetype i) {
                Made made = feed.take(i);
                keep(made.error);
                return std::move(made.part);
            },
            target.libraryName, path, m_options.exportModel3D, target.outputDirectory);
        exporter.setPartsLeftOut({});
        if (checked != nullptr)
            checked->complete = result && feed.taken() == items.size();
    } else if (combined && m_options.exportSymbol) {
        auto *symbols = dynamic_cast<ISymbolExporter *>(&exporter);
        const auto *checker =
            checked != nullptr ? dynamic_cast<const ISymbolExporter *>(checked->checker) : nullptr;
        if (symbols == nullptr || (checked != nullptr && checker == nullptr)) {
            notes.append(QStringLiteral("目标格式未提供组合库符号导出器"));
        } else {
            using Made = PartFeed<SymbolIr>::Made;
            PartFeed<SymbolIr> feed(run.items.size(), [&](qsizetype i) {
                SymbolData symbol = *run.items.at(i).symbolData;
                const QString error = restore(run.itemIds.at(i), &symbol, nullptr);
                Made made{buildSymbolIr(symbol), error, std::nullopt};
                made.verdict = verdictOn([&] { return checker->checkSymbol(made.part); }, error);
                return made;
            });
            if (checked != nullptr) {
                symbols->setSymbolsLeftOut([&](qsizetype i) {
                    return feed.leftOut(i, [&](const Made &made) {
                        return refused(run.itemIds.at(i), made.verdict);
                    });
                });
            }
            result = symbols->exportSymbolLibraryFrom(
                run.items.size(),
                [&](qsizetype i) {
                    Made made = feed.take(i);
                    keep(made.error);
                    return std::move(made.part);
                },
                target.libraryName, path, false, m_options.updateMode,
                m_options.footprintLibraryDescription);
            symbols->setSymbolsLeftOut({});
            if (checked != nullptr)
                checked->complete = result && feed.taken() == run.items.size();
        }
    } else {
        // The footprints are made as the writer asks for them: a library of thousands of
        // parts never holds all of them at once. Parts that share a footprint name share its
        // geometry (see LibraryNameResolver): it is written once.
        const QList<FootprintData> &footprints = run.footprints;
        // Append mode: a footprint the KiCad library already has stays as it is, also when
        // this run would give it other 3D model lines (what is not written into the staging
        // folder is not committed, or is committed unchanged from its copy there).
        const bool keepExisting = isFormat(format, TargetFormat::KiCad) &&
                                  !m_options.overwriteExistingFiles && !m_options.updateMode;
        const QDir staged(target.fileByFile ? target.finalPath : path);
        QList<qsizetype> entries;
        QHash<QString, qsizetype> entryOf; // the first footprint of each name
        for (qsizetype i = 0; i < footprints.size(); ++i) {
            const QString &name = footprints.at(i).info.name;
            if (entryOf.contains(name))
                continue;
            entryOf.insert(name, i);
            if (keepExisting &&
                QFileInfo::exists(staged.filePath(FileUtils::sanitizeFileName(name) +
                                                  QStringLiteral(".kicad_mod")))) {
                qDebug() << "FootprintExportStage: Keeping the existing footprint" << name;
                continue;
            }
            entries.append(i);
        }
        // In a checked write every part is checked, in order, also those whose footprint
        // another part of its name writes: the writer's entries are taken among them.
        using Made = PartFeed<FootprintIr>::Made;
        const bool all = checked != nullptr;
        PartFeed<FootprintIr> feed(all ? footprints.size() : entries.size(), [&](qsizetype i) {
            const qsizetype index = all ? i : entries.at(i);
            FootprintData footprint = footprints.at(index);
            const QString error = restore(run.footprintIds.at(index), nullptr, &footprint);
            Made made{buildFootprintIr(footprint), error, std::nullopt};
            made.verdict = verdictOn(
                [&] {
                    return checked->checker->checkFootprint(
                        made.part, preferVrml, needsStepModels(m_options),
                        m_options.exportModel3DPathMode == 1, target.outputDirectory);
                },
                error);
            return made;
        });
        QSet<qsizetype> refusedParts; // footprint indexes
        // Whether footprint `index`, as the checks judged it, is left out.
        const auto judge = [&](qsizetype index, const Made &made) {
            if (!refused(run.footprintIds.at(index), made.verdict))
                return false;
            refusedParts.insert(index);
            return true;
        };
        // Checks the parts before footprint `end` not checked yet: none of them is an entry.
        const auto checkUpTo = [&](qsizetype end) {
            while (feed.taken() < end) {
                const qsizetype index = feed.taken();
                feed.leftOut(index, [&](const Made &made) {
                    judge(index, made);
                    return true; // another part's entry: never written
                });
            }
        };
        if (all) {
            exporter.setPartsLeftOut([&](qsizetype i) {
                const qsizetype index = entries.at(i);
                checkUpTo(index);
                return feed.leftOut(index, [&](const Made &made) { return judge(index, made); });
            });
        }
        result = exporter.exportFootprintLibraryFrom(
            entries.size(),
            [&](qsizetype i) {
                Made made = feed.take(all ? entries.at(i) : i);
                keep(made.error);
                return std::move(made.part);
            },
            target.libraryName, path, preferVrml, needsStepModels(m_options),
            m_options.footprintLibraryDescription, m_options.footprintLibraryKeywords,
            m_options.exportModel3DPathMode == 1, target.outputDirectory);
        exporter.setPartsLeftOut({});
        if (all && result) {
            checkUpTo(footprints.size()); // the parts after the last entry
            // A part the checks accepted whose name's entry they refused has no footprint in
            // this library: the library is then written as without checks.
            bool whole = feed.taken() == footprints.size();
            for (qsizetype i = 0; i < footprints.size() && whole; ++i)
                whole = refusedParts.contains(i) ||
                        !refusedParts.contains(entryOf.value(footprints.at(i).info.name));
            checked->complete = whole;
        }
    }
    // A writer may give a note for every part of a large library: a set keeps this linear.
    QSet<QString> known(notes.cbegin(), notes.cend());
    for (const QString &text : exporter.diagnostics()) {
        if (!known.contains(text)) {
            known.insert(text);
            notes.append(text);
        }
    }
    if (!restoreError.isEmpty()) {
        notes.removeAll(restoreError);
        notes.append(restoreError);
        return false;
    }
    return result;
}

FootprintExportStage::Run FootprintExportStage::partsOf(const Run &run, const QStringList &partIds)
{
    Run subset;
    subset.cacheGeneration = run.cacheGeneration;
    subset.sources = run.sources;
    subset.footprintSources = run.footprintSources;
    const auto addFootprint = [&](qsizetype i) {
        subset.rows[run.footprintIds.at(i)].footprint = subset.footprints.size();
        subset.footprints.append(run.footprints.at(i));
        subset.footprintIds.append(run.footprintIds.at(i));
    };
    const auto addItem = [&](qsizetype i) {
        subset.rows[run.itemIds.at(i)].item = subset.items.size();
        subset.items.append(run.items.at(i));
        subset.itemIds.append(run.itemIds.at(i));
    };
    if (partIds.size() == 1) {
        // One part, as the parts are checked one by one: found at once, not by a pass over a
        // library of thousands for each of them.
        const QString &id = partIds.first();
        const auto found = run.rows.constFind(id);
        if (found != run.rows.cend()) {
            if (found->footprint >= 0)
                addFootprint(found->footprint);
            if (found->item >= 0)
                addItem(found->item);
            subset.rows[id];
            subset.collectedIds.append(id);
        }
        subset.successCount = int(subset.collectedIds.size());
        return subset;
    }
    const QSet<QString> ids(partIds.cbegin(), partIds.cend());
    for (qsizetype i = 0; i < run.footprints.size(); ++i) {
        if (ids.contains(run.footprintIds.at(i)))
            addFootprint(i);
    }
    for (qsizetype i = 0; i < run.items.size(); ++i) {
        if (ids.contains(run.itemIds.at(i)))
            addItem(i);
    }
    for (const QString &id : run.collectedIds) {
        if (ids.contains(id)) {
            subset.rows[id];
            subset.collectedIds.append(id);
        }
    }
    subset.successCount = int(subset.collectedIds.size());
    return subset;
}

bool FootprintExportStage::refuseParts(Run &run, const Target &target)
{
    const int format = m_options.targetFormat;
    const QString fileName = target.libraryName + target.extension;
    const PartsWriter probeWrite = [&](const QStringList &ids, const QString &folder,
                                       QStringList &notes) {
        const std::unique_ptr<IFootprintExporter> probe =
            ExporterProvider::footprintExporter(format);
        return probe && writeParts(partsOf(run, ids), *probe, target,
                                   QDir(folder).filePath(fileName), notes);
    };
    // A writer that can check a part without writing it is asked part by part, each part
    // read back and built on the pool a few parts ahead.
    const std::unique_ptr<IFootprintExporter> checker = ExporterProvider::footprintExporter(format);
    QList<Refusal> refused;
    if (checker && checker->canCheckParts()) {
        PartReadAhead<std::optional<PartCheck>> ahead(run.collectedIds.size(), [&](qsizetype i) {
            return checkPart(run, *checker, target, run.collectedIds.at(i));
        });
        refused = findRefusedParts(run.collectedIds, probeWrite,
                                   [&](qsizetype i) { return ahead.take(i); });
    } else {
        refused = findRefusedParts(run.collectedIds, probeWrite);
    }
    if (refused.isEmpty() || m_cancelled)
        return false;
    qWarning() << "FootprintExportStage:" << refused.size() << "of" << run.collectedIds.size()
               << "parts refused by the writer; writing the library of the others";
    leaveOut(run, refused);
    return true;
}

bool FootprintExportStage::leaveOutPartsWithoutSymbols(Run &run)
{
    if (!m_symbolOutcomes ||
        !m_symbolOutcomes->waitUntilFinished([this] { return m_cancelled.load(); }))
        return false;
    const QHash<QString, QString> failed = m_symbolOutcomes->failures();
    QList<Refusal> refused;
    for (const QString &id : std::as_const(run.collectedIds)) {
        if (failed.contains(id))
            refused.append(Refusal{id, QStringLiteral("Left out: its symbol was not written")});
    }
    if (refused.isEmpty())
        return false;
    qWarning() << "FootprintExportStage:" << refused.size()
               << "parts left out, their symbols were not written";
    leaveOut(run, refused);
    return true;
}

void FootprintExportStage::leaveOut(Run &run, const QList<Refusal> &refused)
{
    const QDateTime now = QDateTime::currentDateTime();
    QSet<QString> refusedIds;
    for (const Refusal &refusal : refused) {
        refusedIds.insert(refusal.id);
        run.failedIds.append(refusal.id);
        ExportItemStatus status;
        status.status = ExportItemState::Failed;
        status.errorMessage = refusal.reason;
        status.endTime = now;
        status.refused = true;
        setItemStatus(refusal.id, status);
        if (embedsModels()) {
            // Its model had no footprint to go with: not a failure of the model.
            ExportItemStatus model;
            model.status = ExportItemState::Skipped;
            model.errorMessage = refusal.reason;
            model.endTime = now;
            emit embeddedModel3DStatusChanged(refusal.id, model);
        }
    }
    QStringList accepted;
    for (const QString &id : std::as_const(run.collectedIds)) {
        if (!refusedIds.contains(id))
            accepted.append(id);
    }
    Run kept = partsOf(run, accepted);
    kept.ids = run.ids;
    kept.failedIds = run.failedIds;
    run = std::move(kept);
}

bool FootprintExportStage::commitLibrePcb(Run &run, Target &target)
{
    QList<CommitEntry> entries;
    if (target.workspaceLibrary.isEmpty()) {
        qWarning() << "FootprintExportStage: LibrePCB workspace root not found for project:"
                   << target.projectDirectory;
    } else {
        const QString workspaceCopy = m_tempFileManager.createTempDirectoryPath(
            target.libraryName + QStringLiteral("-workspace-library"));
        QString reason = workspaceCopy.isEmpty() ? m_tempFileManager.lastError() : QString();
        if (workspaceCopy.isEmpty() ||
            !copyDirectoryTree(target.stagedPath, workspaceCopy, &reason) ||
            !QFileInfo(workspaceCopy).isDir()) {
            failStage(run, CheckedFileWrite::withReason(
                               QStringLiteral("LibrePCB 工作区库准备失败，未修改项目或工作区库: %1")
                                   .arg(target.workspaceLibrary),
                               reason));
            return false;
        }
        CommitEntry workspace{workspaceCopy, target.workspaceLibrary, true};
        workspace.rank = CommitRank::Footprint;
        entries.append(workspace);
    }
    // The project's library holds the parts of every library converted into the project: runs
    // of other libraries merge into it too. One run at a time merges and commits it, or the
    // parts of one of them are lost; the lock is held until the commit has ended.
    CommitCheckpoints::reach(QStringLiteral("shared-file-read"));
    CommitLock mergeLock(
        QDir(target.projectDirectory).filePath(QStringLiteral(".library.corvane-merge-lock")));
    const CommitLock::Wait wait = CommitLock::waitFor(
        m_options.stop,
        CommitMessages::text(QT_TRANSLATE_NOOP(
            "CommitMessages", "正在等待向 LibrePCB 项目库 %1 添加元件的转换（%2）完成")),
        CommitMessages::text(QT_TRANSLATE_NOOP(
            "CommitMessages",
            "已停止等待 LibrePCB 项目库 %1（%2 正在向其添加元件）：项目库保持原样")),
        QDir::toNativeSeparators(target.projectLibrary));
    if (!mergeLock.tryLock(kProjectLibraryLockWaitMs, wait)) {
        failStage(run, CheckedFileWrite::withReason(
                           QStringLiteral("LibrePCB 项目库合并失败，已保留原项目库: %1")
                               .arg(target.projectLibrary),
                           mergeLock.error() == CommitLock::Error::Held
                               ? QStringLiteral("another conversion is adding to it")
                               : mergeLock.errorString()));
        return false;
    }
    // What the project's library is as it is merged from: a walk of its entries where no one
    // can set a change time, else its content.
    const QString projectLibrary = target.projectLibrary;
    const auto describe = [projectLibrary] {
        return FileSystemClock::keepsChangeTimesAt(QFileInfo(projectLibrary).path())
                   ? ContentFingerprint::identityOf(projectLibrary)
                   : ContentFingerprint::of(projectLibrary);
    };
    const QString mergedFrom = describe();
    const QString merged = m_tempFileManager.createTempDirectoryPath(
        target.libraryName + QStringLiteral("-project-library"));
    QString reason = merged.isEmpty() ? m_tempFileManager.lastError() : QString();
    if (merged.isEmpty() ||
        !mergeLibrePcbProjectLibrary(target.stagedPath, projectLibrary, merged, &reason)) {
        failStage(run, CheckedFileWrite::withReason(
                           QStringLiteral("LibrePCB 项目库合并失败，已保留原项目库: %1")
                               .arg(target.projectLibrary),
                           reason));
        return false;
    }
    CommitEntry project{merged, projectLibrary, true};
    project.rank = CommitRank::Footprint;
    // The lock keeps other runs of this program out, not the start that finishes a killed
    // run's commit before this one's: should that put the killed run's project library in
    // place, this run's parts are merged into that one again.
    project.remerge = [describe, mergedFrom, staged = target.stagedPath, projectLibrary,
                       merged](QString *why) {
        if (describe() == mergedFrom)
            return true;
        if (!FileMoves::removeAny(merged)) {
            *why = FileMoves::lastError();
            return false;
        }
        if (!mergeLibrePcbProjectLibrary(staged, projectLibrary, merged, why))
            return false;
        qInfo() << "FootprintExportStage: The LibrePCB project library changed since it was "
                   "merged, the parts are merged into it again:"
                << projectLibrary;
        return true;
    };
    // Should a start finish this commit after the project's library changed, it adds these
    // elements to the library as it is then.
    project.mergedElements = librePcbElementsOf(target.stagedPath);
    entries.prepend(project);
    QString commitError;
    if (!commitLibrary(entries, run.collectedIds, &commitError)) {
        failStage(run, commitError);
        return false;
    }
    return true;
}

void FootprintExportStage::failStage(Run &run, const QString &message, bool refused)
{
    qCritical() << "FootprintExportStage:" << message;
    failCollected(run, message, refused);
    addDiagnostics({message});
    m_tempFileManager.rollback();
    finishRun(0, int(run.failedIds.size()));
}

void FootprintExportStage::failCollected(Run &run, const QString &message, bool refused)
{
    const QDateTime now = QDateTime::currentDateTime();
    for (const QString &id : std::as_const(run.collectedIds)) {
        run.failedIds.append(id);
        ExportItemStatus status;
        status.status = ExportItemState::Failed;
        status.errorMessage = message;
        status.endTime = now;
        status.refused = refused;
        setItemStatus(id, status);
        if (embedsModels()) {
            ExportItemStatus model;
            model.status = ExportItemState::Failed;
            model.errorMessage = failedLibraryText(m_options.targetFormat);
            model.endTime = now;
            emit embeddedModel3DStatusChanged(id, model);
        }
    }
    run.successCount = 0;
}

void FootprintExportStage::setItemStatus(const QString &componentId, const ExportItemStatus &status)
{
    {
        QMutexLocker locker(&m_progressMutex);
        auto it = m_progress.itemStatuses.find(componentId);
        if (it == m_progress.itemStatuses.end())
            return;
        m_progress.countStatus(it->status, -1);
        m_progress.countStatus(status.status, 1);
        *it = status;
    }
    emit itemStatusChanged(componentId, status);
    publishProgress();
}

void FootprintExportStage::reportEmbeddedModel3DFailure(const QString &componentId,
                                                        const QString &text)
{
    if (!embedsModels())
        return;
    ExportItemStatus model;
    model.status = ExportItemState::Failed;
    model.errorMessage = text;
    model.endTime = QDateTime::currentDateTime();
    emit embeddedModel3DStatusChanged(componentId, model);
}

} // namespace Corvane
