#include "services/export/ParallelExportService.h"

#include "core/AppConstants.h"
#include "core/i18n/RetranslatableText.h"
#include "core/i18n/WriterMessages.h"
#include "core/network/NetworkClient.h"
#include "services/cache/CacheFileReader.h"
#include "services/cache/ComponentCacheService.h"
#include "services/component/ComponentService.h"
#include "services/export/DatasheetExportStage.h"
#include "services/export/ExportPathText.h"
#include "services/export/ExportPaths.h"
#include "services/export/ExportPlan.h"
#include "services/export/FootprintExportStage.h"
#include "services/export/LibraryCommitGroup.h"
#include "services/export/LibraryExportStage.h"
#include "services/export/LibraryHoldings.h"
#include "services/export/Model3DExportStage.h"
#include "services/export/PartOutcomes.h"
#include "services/export/PreviewImagesExportStage.h"
#include "services/export/RunReadFiles.h"
#include "services/export/SymbolExportStage.h"
#include "services/export/commit/CommitPaths.h"
#include "services/export/commit/TransactionRecovery.h"

#include <QDebug>
#include <QDir>
#include <QMutexLocker>
#include <QThread>
#include <QTimer>

#include <algorithm>

namespace Corvane {

namespace {

constexpr int kStageWaitOnDestructionMs = 30000;

const QString &model3DType()
{
    return exportTypeNames[2];
}

// Hands the parts `stage` failed to `outcomes` as the stage completes, on the stage's own
// thread (its record is final then), and ends the outcomes when the stage goes without
// completing, so that no stage waits on it for ever.
void relayOutcomes(ExportTypeStage *stage, const QSharedPointer<PartOutcomes> &outcomes)
{
    QObject::connect(
        stage, &ExportTypeStage::completed, stage,
        [stage, outcomes] {
            const ExportTypeProgress progress = stage->progress();
            for (auto it = progress.itemStatuses.cbegin(); it != progress.itemStatuses.cend();
                 ++it) {
                if (it->status == ExportItemState::Failed)
                    outcomes->fail(it.key(), it->errorMessage);
            }
            outcomes->finish();
        },
        Qt::DirectConnection);
    QObject::connect(stage, &QObject::destroyed, [outcomes] { outcomes->finish(); });
}

} // namespace

ParallelExportService::ParallelExportService(QObject *parent)
    : QObject(parent)
{
    registerExportRecordTypes();
}

ParallelExportService::~ParallelExportService()
{
    m_runStop.requestStop();
    // A wait for another run's commit gives up at the stop: its thread ends before what it
    // works on goes.
    joinCommitWait();
    m_cancelled = true;
    ++m_runGeneration;
    NetworkClient::instance()->cancelAll();
    QList<ExportTypeStage *> stages;
    for (ExportTypeStage *stage : std::as_const(m_stages)) {
        if (stage != nullptr && !stages.contains(stage))
            stages.append(stage);
    }
    for (const QPointer<ExportTypeStage> &stage : std::as_const(m_retiredStages)) {
        if (stage && !stages.contains(stage.data()))
            stages.append(stage.data());
    }
    m_stages.clear();
    m_retiredStages.clear();
    for (ExportTypeStage *stage : std::as_const(stages))
        stage->cancel();
    for (ExportTypeStage *stage : std::as_const(stages)) {
        stage->waitForCompletion(kStageWaitOnDestructionMs);
        delete stage;
    }
    ComponentCacheService::instance()->releaseComponents(m_retainedIds);
}

void ParallelExportService::setComponentService(ComponentService *service)
{
    m_componentService = service;
}

void ParallelExportService::setOptions(const ExportOptions &options)
{
    m_options = options;
}

ExportOptions ParallelExportService::options() const
{
    return m_options;
}

void ParallelExportService::setOutputPath(const QString &path)
{
    m_options.outputPath = path;
}

bool ParallelExportService::isBusy() const
{
    if (m_commitWait != nullptr)
        return true;
    QMutexLocker locker(&m_mutex);
    return m_progress.state == ExportRunState::Preloading ||
           m_progress.state == ExportRunState::Exporting;
}

void ParallelExportService::refreshPreloadedInfo()
{
    // The held records may carry edited names or descriptions. Stages of an earlier export may
    // still read the preloaded records on their threads, so the map gets fresh copies rather
    // than changes through the shared pointers.
    if (m_componentService == nullptr)
        return;
    for (auto it = m_componentData.begin(); it != m_componentData.end(); ++it) {
        const ComponentData held = m_componentService->getComponentData(it.key());
        const QSharedPointer<ComponentData> &current = it.value();
        if (!current)
            continue;
        const bool symbol = held.symbolData && current->symbolData;
        const bool footprint = held.footprintData && current->footprintData;
        if (!symbol && !footprint)
            continue;
        auto fresh = QSharedPointer<ComponentData>::create(*current);
        if (symbol) {
            auto data = QSharedPointer<SymbolData>::create(*current->symbolData);
            data->info = held.symbolData->info;
            fresh->symbolData = data;
        }
        if (footprint) {
            auto data = QSharedPointer<FootprintData>::create(*current->footprintData);
            data->info = held.footprintData->info;
            fresh->footprintData = data;
        }
        it.value() = fresh;
    }
}

void ParallelExportService::startExport()
{
    {
        QMutexLocker locker(&m_mutex);
        if (m_progress.state == ExportRunState::Exporting || m_commitWait != nullptr) {
            locker.unlock();
            qWarning() << "ParallelExportService: Export already in progress";
            return;
        }
    }
    if (!m_preloadCompleted) {
        qWarning() << "ParallelExportService: startExport called before preload completed";
        emit failed(QStringLiteral("Preload has not completed"));
        return;
    }
    if (m_componentIds.isEmpty()) {
        qWarning() << "ParallelExportService: No components to export";
        emit failed(QStringLiteral("No components to export"));
        return;
    }
    retireAllStages();
    m_committedLibraryPaths.clear();
    // A FIFO, a socket or a device where the run reads a file of the library or its project
    // would hold the run for good: refused before the run takes its lock or changes anything.
    if (const QString refusal = RunReadFiles::refusal(m_options); !refusal.isEmpty()) {
        qWarning().noquote() << "ParallelExportService: Refused to start:" << refusal;
        {
            QMutexLocker locker(&m_mutex);
            m_progress.state = ExportRunState::Failed;
            m_progress.endTime = QDateTime::currentDateTime();
        }
        emit failed(refusal);
        return;
    }
    QString lockError;
    if (!m_libraryLock.acquire(resolveOutputDirectory(m_options), resolveLibraryName(m_options),
                               &lockError)) {
        {
            QMutexLocker locker(&m_mutex);
            m_progress.state = ExportRunState::Failed;
            m_progress.endTime = QDateTime::currentDateTime();
        }
        emit failed(lockError);
        return;
    }
    // A dead run's commit into this folder (its lock taken over just now, or its staging left
    // there, or a folder moved since) is finished before this run reads the libraries it merges
    // into; what it did, and what waits for a later start, is said with the run's notices.
    // Each run has a stop of its own: every wait of the run looks at it, from any thread.
    m_runStop = m_stopSource.child();
    m_options.stop = m_runStop;
    const QString outputRoot = resolveOutputDirectory(m_options);
    if (holdsCommitRecords(outputRoot)) {
        // Another run's commit into the folder may last minutes, and so may the finish of a dead
        // run's (its library table rows wait for a table another conversion holds): either is
        // done on a thread of its own, so that the caller's thread (the window's) goes on, shows
        // what it waits for and can stop the run.
        const quint64 number = ++m_commitWaitNumber;
        auto notices = std::make_shared<QStringList>();
        m_commitWaitNotices = notices;
        m_commitWait = QThread::create([outputRoot, notices, stop = m_runStop] {
            TransactionRecovery::recoverOutputFolderBeforeReading(outputRoot, notices.get(), stop);
        });
        m_commitWait->setObjectName(QStringLiteral("CommitWait"));
        connect(m_commitWait, &QThread::finished, this, [this, number] {
            if (number == m_commitWaitNumber)
                endCommitWait();
        });
        m_commitWait->start();
        return;
    }
    QStringList recovered;
    TransactionRecovery::recoverOutputFolderBeforeReading(outputRoot, &recovered, m_runStop);
    beginExport(recovered);
}

bool ParallelExportService::holdsCommitRecords(const QString &outputRoot)
{
    const QDir scratch(CommitPaths::cleanAbsolute(outputRoot) + QStringLiteral("/.tmp"));
    return !scratch
                .entryList({CommitPaths::kBesidePrefix + QLatin1Char('*')},
                           QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot)
                .isEmpty();
}

void ParallelExportService::endCommitWait()
{
    if (m_commitWait == nullptr)
        return;
    joinCommitWait();
    const std::shared_ptr<QStringList> notices = std::move(m_commitWaitNotices);
    beginExport(*notices);
}

void ParallelExportService::joinCommitWait()
{
    if (m_commitWait == nullptr)
        return;
    ++m_commitWaitNumber;
    m_commitWait->wait();
    delete m_commitWait;
    m_commitWait = nullptr;
}

void ParallelExportService::beginExport(QStringList recovered)
{
    // Stopped while it waited for another run's commit: nothing of this run began.
    if (m_runStop.isStopRequested()) {
        qInfo() << "ParallelExportService: Stopped before the export began";
        {
            QMutexLocker locker(&m_mutex);
            m_progress.state = ExportRunState::Cancelled;
            m_progress.endTime = QDateTime::currentDateTime();
            m_progress.typeProgress.clear();
        }
        releaseLibraryLockWhenIdle();
        emit cancelled();
        return;
    }
    // So is what stood in the place of a cache file the preload read (a FIFO, a folder...),
    // which the user would otherwise learn of only by the network failure that may follow.
    recovered += CacheFileReader::takeRefusalNotices();
    m_cancelled = false;
    ComponentCacheService::instance()->clearInvalidateAll();
    refreshPreloadedInfo();
    const qint64 generation = m_runGeneration;
    qDebug().noquote() << "ParallelExportService: Starting export for" << m_componentIds.size()
                       << "components" << (m_options.retryMode ? "(retry mode)" : "");

    {
        QMutexLocker locker(&m_mutex);
        m_progress.state = ExportRunState::Exporting;
        m_progress.startTime = QDateTime::currentDateTime();
        m_progress.endTime = QDateTime();
        m_progress.typeProgress.clear();
    }
    m_activeStageCount = 0;

    const ExportPlan plan = buildExportPlan(m_options, m_componentIds, m_componentData);
    if (!plan.missingComponentIds.isEmpty())
        qWarning() << "ParallelExportService: Missing preloaded component data for"
                   << plan.missingComponentIds.size() << "components:" << plan.missingComponentIds;
    m_missingIds =
        QSet<QString>(plan.missingComponentIds.cbegin(), plan.missingComponentIds.cend());
    m_fedTypes.clear();
    const QStringList typeNames = plan.typeNames();
    {
        QMutexLocker locker(&m_mutex);
        m_recoveryNotices = recovered;
        m_recoveryNoticeType = typeNames.value(0);
        for (const QString &type : typeNames) {
            ExportTypeProgress entry;
            entry.typeName = type;
            entry.totalCount = int(m_componentIds.size());
            if (type == m_recoveryNoticeType)
                entry.notices = m_recoveryNotices;
            m_progress.typeProgress.insert(type, entry);
        }
    }
    // A part the preload could not read fails with the preload's reason (a network error, a part
    // the server does not know...), not with a bare "missing".
    QMap<QString, QString> preloadFailures;
    {
        QMutexLocker locker(&m_mutex);
        preloadFailures = m_progress.preload.failures;
    }
    for (const QString &type : typeNames) {
        for (const QString &id : plan.missingComponentIds) {
            ExportItemStatus status;
            status.status = ExportItemState::Failed;
            status.errorMessage =
                preloadFailures.value(id, QStringLiteral("Component preload data missing"));
            status.endTime = QDateTime::currentDateTime();
            onExportItemStatusChanged(id, type, status);
        }
    }
    m_activeStageCount = plan.stageCount();
    logNetworkRuntimeStats(QStringLiteral("export-start"));

    if (plan.exportableComponentIds.isEmpty()) {
        qWarning() << "ParallelExportService: No exportable components after preload";
        {
            QMutexLocker locker(&m_mutex);
            m_progress.state = ExportRunState::Failed;
            m_progress.endTime = QDateTime::currentDateTime();
        }
        m_activeStageCount = 0;
        writeReport(QStringLiteral("export-failed-no-exportable-components"));
        releaseLibraryLockWhenIdle();
        emit failed(ExportServiceMessages::text(
            QT_TRANSLATE_NOOP("ExportServiceMessages", "预加载后没有可导出的元器件")));
        retireAllStages();
        return;
    }
    createStages(plan, generation);
    m_options.retryMode = false;
    if (plan.stageCount() == 0) {
        qWarning() << "ParallelExportService: No export types enabled";
        {
            QMutexLocker locker(&m_mutex);
            m_progress.state = ExportRunState::Completed;
            m_progress.endTime = QDateTime::currentDateTime();
        }
        logNetworkRuntimeStats(QStringLiteral("export-no-types-enabled"));
        writeReport(QStringLiteral("export-no-types-enabled"));
        releaseLibraryLockWhenIdle();
        emit completed(0, 0);
    }
}

void ParallelExportService::createStages(const ExportPlan &plan, qint64 generation)
{
    const QStringList &ids = plan.exportableComponentIds;
    // What the libraries hold and whose it is, learned once for every stage of the run.
    const auto holdings = std::make_shared<LibraryHoldings>(m_options);
    // The model file stems, decided once: the footprints name the files the model stage writes.
    QHash<QString, QString> stems;
    QStringList stemNotices;
    if (plan.model3DStage)
        stems = Model3DExportStage::computeModelStems(ids, m_componentData, holdings->modelFolder(),
                                                      &stemNotices);

    // Every stage works on its own copy of the run's options.
    const auto withOptions = [this](auto *stage) {
        stage->m_options = m_options;
        return stage;
    };
    // The libraries of the run, with their 3D models, tables and import notes, are committed
    // as one transaction, once all are written.
    const int committing =
        int(plan.symbolStage) + int(plan.footprintStage) + int(plan.model3DStage);
    std::shared_ptr<LibraryCommitGroup> libraries;
    if ((plan.symbolStage || plan.footprintStage) && committing >= 2)
        libraries = std::make_shared<LibraryCommitGroup>(committing);
    SymbolExportStage *symbols =
        plan.symbolStage ? withOptions(new SymbolExportStage(this)) : nullptr;
    FootprintExportStage *footprints =
        plan.footprintStage ? withOptions(new FootprintExportStage(this)) : nullptr;
    Model3DExportStage *models =
        plan.model3DStage ? withOptions(new Model3DExportStage(this)) : nullptr;
    // A symbol links to its footprint and a KiCad footprint to its model files: a stage whose
    // output names what another stage writes waits for that stage's outcome before it commits.
    if (symbols != nullptr && footprints != nullptr && m_options.exportFootprint) {
        const auto outcomes = QSharedPointer<PartOutcomes>::create();
        relayOutcomes(footprints, outcomes);
        // Told before the footprint stage waits at the joint commit for the symbol stage.
        footprints->setCommitOutcomes(outcomes);
        symbols->setFootprintOutcomes(outcomes);
        // And a part whose symbol fails is written nowhere: the footprint stage leaves it out
        // as the symbol stage tells it, before either waits for the other's commit.
        const auto symbolOutcomes = QSharedPointer<PartOutcomes>::create();
        relayOutcomes(symbols, symbolOutcomes);
        symbols->setSymbolOutcomes(symbolOutcomes);
        footprints->setSymbolOutcomes(symbolOutcomes);
    }
    if (footprints != nullptr && models != nullptr) {
        const auto outcomes = QSharedPointer<PartOutcomes>::create();
        relayOutcomes(models, outcomes);
        // Told before the model stage offers its files to the joint commit, which ends before
        // that stage completes.
        models->setCommitOutcomes(outcomes);
        footprints->setModel3DOutcomes(outcomes);
    }
    if (symbols != nullptr) {
        symbols->setCommitGroup(libraries);
        symbols->setLibraryHoldings(holdings);
        startStage(symbols, exportTypeNames[0], ids, generation);
    }
    if (footprints != nullptr) {
        footprints->setCommitGroup(libraries);
        footprints->setLibraryHoldings(holdings);
        footprints->setModel3DStems(stems);
        startStage(footprints,
                   plan.footprintStageAsSymbol ? exportTypeNames[0] : exportTypeNames[1], ids,
                   generation);
    }
    if (models != nullptr) {
        models->setCommitGroup(libraries);
        models->setModelStems(stems);
        models->setLibraryHoldings(holdings);
        models->setNotices(stemNotices);
        startStage(models, model3DType(), ids, generation);
    }
    if (plan.previewImagesStage)
        startStage(withOptions(new PreviewImagesExportStage(this)), exportTypeNames[3], ids,
                   generation);
    if (plan.datasheetStage)
        startStage(withOptions(new DatasheetExportStage(this)), exportTypeNames[4], ids,
                   generation);
}

void ParallelExportService::startStage(ExportTypeStage *stage, const QString &typeName,
                                       const QStringList &ids, qint64 generation)
{
    m_stages.insert(typeName, stage);
    m_fedTypes.insert(typeName);
    connect(stage, &ExportTypeStage::itemStatusChanged, this,
            [this, typeName, generation](const QString &id, const ExportItemStatus &status) {
                if (generation == m_runGeneration)
                    onExportItemStatusChanged(id, typeName, status);
            });
    connect(stage, &ExportTypeStage::progressChanged, this,
            [this, typeName, generation](const ExportTypeProgress &progress) {
                if (generation != m_runGeneration || m_cancelled)
                    return;
                {
                    QMutexLocker locker(&m_mutex);
                    if (m_progress.state == ExportRunState::Cancelled)
                        return;
                }
                storeTypeProgress(typeName, progress);
                emitProgress();
            });
    const QPointer<ExportTypeStage> guarded(stage);
    connect(stage, &ExportTypeStage::completed, this,
            [this, typeName, guarded, generation](int success, int failedCount, int skipped) {
                if (generation == m_runGeneration)
                    onExportTypeCompleted(typeName, success, failedCount, skipped);
                else if (guarded)
                    releaseStage(typeName, guarded.data());
            });
    if (typeName == exportTypeNames[1] && m_options.exportModel3D &&
        ExportPlan::isEmbeddedModel3DFormat(m_options.targetFormat)) {
        if (auto *footprint = qobject_cast<FootprintExportStage *>(stage)) {
            m_fedTypes.insert(model3DType());
            connect(footprint, &FootprintExportStage::embeddedModel3DStatusChanged, this,
                    [this, generation](const QString &id, const ExportItemStatus &status) {
                        if (generation == m_runGeneration)
                            onExportItemStatusChanged(id, model3DType(), status);
                    });
        }
    }
    stage->start(ids, m_componentData);
}

void ParallelExportService::storeTypeProgress(const QString &typeName,
                                              const ExportTypeProgress &progress)
{
    ExportTypeProgress entry = progress;
    entry.typeName = typeName;
    showUserPaths(entry);
    QMutexLocker locker(&m_mutex);
    if (typeName == m_recoveryNoticeType && !m_recoveryNotices.isEmpty())
        entry.notices = m_recoveryNotices + entry.notices;
    // A stage knows only the parts it was given: the parts failed for missing data stay in
    // the entry, so that the figures shown and counted hold every part of the run.
    if (!m_missingIds.isEmpty()) {
        const ExportTypeProgress previous = m_progress.typeProgress.value(typeName);
        for (const QString &id : std::as_const(m_missingIds)) {
            const auto item = previous.itemStatuses.constFind(id);
            if (item != previous.itemStatuses.cend() && !entry.itemStatuses.contains(id))
                entry.itemStatuses.insert(id, *item);
        }
        entry.totalCount = int(m_componentIds.size());
        entry.recount();
    }
    m_progress.typeProgress.insert(typeName, entry);
}

bool ParallelExportService::mirrorsFootprintToModel3D() const
{
    return m_options.exportModel3D && ExportPlan::isEmbeddedModel3DFormat(m_options.targetFormat);
}

void ParallelExportService::showUserPaths(ExportItemStatus &status) const
{
    const QString output = resolveOutputDirectory(m_options);
    status.errorMessage = ExportPathText::forUser(status.errorMessage, output);
    for (QString &line : status.diagnostics)
        line = ExportPathText::forUser(line, output);
}

void ParallelExportService::showUserPaths(ExportTypeProgress &progress) const
{
    const QString output = resolveOutputDirectory(m_options);
    for (QString &line : progress.exporterDiagnostics)
        line = ExportPathText::forUser(line, output);
    // A notice made to be said again in another language is said again with the same paths.
    for (QString &line : progress.notices)
        line = RetranslatableText::rewritten(
            line, [output](const QString &text) { return ExportPathText::forUser(text, output); });
    // Only the items whose texts change are touched: the map stays shared with the stage's
    // copy otherwise.
    QList<std::pair<QString, ExportItemStatus>> changed;
    for (auto it = progress.itemStatuses.cbegin(); it != progress.itemStatuses.cend(); ++it) {
        ExportItemStatus shown = *it;
        showUserPaths(shown);
        if (shown.errorMessage != it->errorMessage || shown.diagnostics != it->diagnostics)
            changed.append({it.key(), std::move(shown)});
    }
    for (auto &[id, shown] : changed)
        progress.itemStatuses.insert(id, std::move(shown));
}

void ParallelExportService::onExportItemStatusChanged(const QString &componentId,
                                                      const QString &typeName,
                                                      const ExportItemStatus &reported)
{
    ExportItemStatus status = reported;
    showUserPaths(status);
    bool mirror = false;
    {
        QMutexLocker locker(&m_mutex);
        if (m_cancelled || m_progress.state == ExportRunState::Cancelled)
            return;
        auto entry = m_progress.typeProgress.find(typeName);
        if (entry == m_progress.typeProgress.end()) {
            ExportTypeProgress fresh;
            fresh.typeName = typeName;
            fresh.totalCount = int(m_componentIds.size());
            entry = m_progress.typeProgress.insert(typeName, fresh);
        }
        entry->setItemStatus(componentId, status);
        if (typeName == exportTypeNames[1] && mirrorsFootprintToModel3D()) {
            const auto model = m_progress.typeProgress.constFind(model3DType());
            mirror = model == m_progress.typeProgress.cend() ||
                     !model->itemStatuses.contains(componentId);
        }
    }
    emit itemStatusChanged(componentId, typeName, status);
    if (mirror)
        onExportItemStatusChanged(componentId, model3DType(), status);
    emitProgress();
}

void ParallelExportService::onExportTypeProgressChanged(const QString &typeName,
                                                        const ExportTypeProgress &progress)
{
    if (m_cancelled)
        return;
    {
        QMutexLocker locker(&m_mutex);
        if (m_progress.state == ExportRunState::Cancelled)
            return;
    }
    storeTypeProgress(typeName, progress);
    emitProgress();
}

void ParallelExportService::onExportTypeCompleted(const QString &typeName, int successCount,
                                                  int failedCount, int skippedCount)
{
    {
        QMutexLocker locker(&m_mutex);
        ExportTypeProgress entry = m_progress.typeProgress.value(typeName);
        entry.reset(typeName, int(m_componentIds.size()));
        m_progress.typeProgress.insert(typeName, entry);
        if (m_activeStageCount > 0)
            --m_activeStageCount;
    }
    emit typeCompleted(typeName, successCount, failedCount, skippedCount);
    if (ExportTypeStage *stage = m_stages.value(typeName)) {
        noteCommittedLibraries(stage);
        releaseStage(typeName, stage);
    }
    onAllStagesCompleted();
}

void ParallelExportService::onAllStagesCompleted()
{
    if (m_activeStageCount > 0)
        return;
    bool wasCancelled = m_cancelled;
    {
        QMutexLocker locker(&m_mutex);
        wasCancelled = wasCancelled || m_progress.state == ExportRunState::Cancelled;
    }
    if (wasCancelled) {
        qDebug() << "ParallelExportService: Ignoring completion because export was cancelled";
    } else {
        qDebug() << "ParallelExportService: All export stages completed";
        // The cache files the stages found taken by something else are told with the others.
        const QStringList refused = CacheFileReader::takeRefusalNotices();
        {
            QMutexLocker locker(&m_mutex);
            m_progress.state = ExportRunState::Completed;
            m_progress.endTime = QDateTime::currentDateTime();
            const auto first = m_progress.typeProgress.find(m_recoveryNoticeType);
            if (!refused.isEmpty() && first != m_progress.typeProgress.end()) {
                m_recoveryNotices += refused;
                first->notices += refused;
            }
        }
        if (!refused.isEmpty())
            emitProgress();
        const QPair<int, int> counts = countItemStatuses();
        logNetworkRuntimeStats(QStringLiteral("export-completed"));
        writeReport(QStringLiteral("export-completed"));
        // Whoever hears of the end may start the next run on the same library at once.
        releaseLibraryLockWhenIdle();
        emit completed(counts.first, counts.second);
    }
    retireAllStages();
}

QPair<int, int> ParallelExportService::countItemStatuses() const
{
    QMutexLocker locker(&m_mutex);
    const QMap<QString, ExportTypeProgress> &types = m_progress.typeProgress;
    if (types.isEmpty())
        return {int(m_componentIds.size()), 0};
    int success = 0;
    int failedCount = 0;
    for (const QString &id : m_componentIds) {
        if (m_missingIds.contains(id)) {
            ++failedCount;
            continue;
        }
        bool done = true;
        bool anyFailed = false;
        bool modelFailed = false;
        bool libraryTypes = false;
        for (auto it = types.cbegin(); it != types.cend(); ++it) {
            const auto item = it->itemStatuses.constFind(id);
            const int status =
                item == it->itemStatuses.cend() ? ExportItemState::Pending : item->status;
            // A 3D model that could not be had never fails a part's symbol or footprint: it
            // counts in the 3D model type only, unless the run exports nothing else.
            if (it.key() == model3DType()) {
                modelFailed = status == ExportItemState::Failed;
            } else {
                libraryTypes = true;
                anyFailed = anyFailed || status == ExportItemState::Failed;
            }
            // A planned type that no stage feeds never finishes an item.
            if (m_fedTypes.contains(it.key()) && !ExportItemState::isFinal(status))
                done = false;
        }
        if (!libraryTypes)
            anyFailed = modelFailed;
        if (anyFailed)
            ++failedCount;
        else if (done)
            ++success;
    }
    return {success, failedCount};
}

bool ParallelExportService::isStageBusy(const ExportTypeStage *stage)
{
    return stage->isRunning() || stage->hasActiveWorkers();
}

void ParallelExportService::releaseStage(const QString &typeName, ExportTypeStage *stage)
{
    if (m_stages.value(typeName) == stage)
        m_stages.remove(typeName);
    if (isStageBusy(stage)) {
        retainStage(stage);
    } else {
        m_retiredStages.removeIf([stage](const QPointer<ExportTypeStage> &entry) {
            return !entry || entry.data() == stage;
        });
        stage->deleteLater();
    }
    purgeRetiredStages();
}

void ParallelExportService::retainStage(ExportTypeStage *stage)
{
    stage->setParent(this);
    for (const QPointer<ExportTypeStage> &entry : std::as_const(m_retiredStages)) {
        if (entry.data() == stage)
            return;
    }
    m_retiredStages.append(QPointer<ExportTypeStage>(stage));
    const QPointer<ExportTypeStage> guarded(stage);
    connect(stage, &ExportTypeStage::completed, this, [this, guarded] {
        if (guarded)
            releaseStage(guarded->typeName(), guarded.data());
        else
            purgeRetiredStages();
    });
}

void ParallelExportService::retireAllStages()
{
    for (ExportTypeStage *stage : std::as_const(m_stages)) {
        if (isStageBusy(stage))
            retainStage(stage);
        else
            stage->deleteLater();
    }
    m_stages.clear();
    purgeRetiredStages();
}

void ParallelExportService::purgeRetiredStages()
{
    for (qsizetype i = m_retiredStages.size() - 1; i >= 0; --i) {
        const QPointer<ExportTypeStage> stage = m_retiredStages.at(i);
        if (!stage) {
            m_retiredStages.removeAt(i);
        } else if (!isStageBusy(stage.data())) {
            m_retiredStages.removeAt(i);
            stage->deleteLater();
        }
    }
    releaseLibraryLockWhenIdle();
}

void ParallelExportService::releaseLibraryLockWhenIdle()
{
    if (m_activeStageCount > 0 || !m_stages.isEmpty() || !m_retiredStages.isEmpty() ||
        m_commitWait != nullptr)
        return;
    {
        QMutexLocker locker(&m_mutex);
        if (m_progress.state == ExportRunState::Exporting)
            return;
    }
    m_libraryLock.release();
}

void ParallelExportService::cancelExport()
{
    // What waits in the run (on the stages' threads too) gives up at once, and so does a wait
    // for another program's change of the component cache (a part's store, a model's copy).
    m_runStop.requestStop();
    ComponentCacheService::instance()->stopWaits();
    // Stopped while the start waited for another run's commit: the wait ends within a step of
    // its poll, and the run ends as cancelled before this returns, nothing of it begun.
    if (m_commitWait != nullptr) {
        endCommitWait();
        return;
    }
    ExportOverallProgress snapshot;
    {
        QMutexLocker locker(&m_mutex);
        snapshot = m_progress;
    }
    if (snapshot.state != ExportRunState::Preloading &&
        snapshot.state != ExportRunState::Exporting && snapshot.typeProgress.isEmpty())
        return;
    // A run that has ended stays as it ended: a Stop after its end changes nothing of it.
    if (snapshot.state == ExportRunState::Completed || snapshot.state == ExportRunState::Failed ||
        snapshot.state == ExportRunState::Cancelled)
        return;
    qDebug() << "ParallelExportService: Cancelling export";
    ++m_runGeneration;
    m_cancelled = true;
    if (snapshot.state == ExportRunState::Preloading) {
        cancelPreload();
        return;
    }
    if (m_componentService != nullptr)
        m_componentService->abortBatchFetch();

    const QMap<QString, ExportTypeStage *> running = m_stages;
    QList<QPointer<ExportTypeStage>> stages;
    for (ExportTypeStage *stage : std::as_const(m_stages)) {
        disconnect(stage, nullptr, this, nullptr);
        retainStage(stage);
        stages.append(QPointer<ExportTypeStage>(stage));
    }
    m_stages.clear();
    m_activeStageCount = 0;
    NetworkClient::instance()->cancelAll();
    for (const QPointer<ExportTypeStage> &stage : std::as_const(stages)) {
        if (stage)
            stage->cancel();
    }
    for (const QPointer<ExportTypeStage> &stage : std::as_const(stages)) {
        if (stage)
            noteCommittedLibraries(stage.data());
    }
    // Every commit of the run has ended or will never start now: the parts are told as written
    // only where a commit wrote them.
    const QList<std::pair<QString, QPair<QString, ExportItemStatus>>> corrections =
        settleCancelledParts(running);
    for (const auto &[type, item] : corrections)
        emit itemStatusChanged(item.first, type, item.second);
    // A Stop that came once every part had its outcome (the libraries committed, their
    // completion not yet heard) cut nothing short: the run ends as completed, as its results
    // say, never as cancelled.
    const bool cutShort =
        std::any_of(corrections.cbegin(), corrections.cend(), [](const auto &correction) {
            return correction.second.second.status == ExportItemState::Failed;
        });
    const QPair<int, int> counts = countItemStatuses();
    if (!cutShort && counts.first + counts.second == int(m_componentIds.size())) {
        qInfo() << "ParallelExportService: Stopped after every part had its outcome; the run"
                   " completed";
        {
            QMutexLocker locker(&m_mutex);
            m_progress.state = ExportRunState::Completed;
            m_progress.endTime = QDateTime::currentDateTime();
        }
        emitProgress();
        purgeRetiredStages();
        emit completed(counts.first, counts.second);
        QTimer::singleShot(0, this, [this] {
            logNetworkRuntimeStats(QStringLiteral("export-completed"));
            writeReport(QStringLiteral("export-completed"));
        });
        return;
    }
    {
        QMutexLocker locker(&m_mutex);
        m_progress.state = ExportRunState::Cancelled;
        m_progress.endTime = QDateTime::currentDateTime();
    }
    emit cancelled();

    purgeRetiredStages();
    QTimer::singleShot(0, this, [this] {
        logNetworkRuntimeStats(QStringLiteral("export-cancelled"));
        writeReport(QStringLiteral("export-cancelled"));
    });
}

QStringList ParallelExportService::committedLibraryPaths() const
{
    return m_committedLibraryPaths;
}

void ParallelExportService::noteCommittedLibraries(ExportTypeStage *stage)
{
    const auto *library = dynamic_cast<LibraryExportStage *>(stage);
    if (library == nullptr)
        return;
    for (const QString &path : library->committedPaths()) {
        if (!m_committedLibraryPaths.contains(path))
            m_committedLibraryPaths.append(path);
    }
}

QList<std::pair<QString, QPair<QString, ExportItemStatus>>>
ParallelExportService::settleCancelledParts(const QMap<QString, ExportTypeStage *> &running)
{
    // What each type's commits wrote, for the types whose stage reports successes before its
    // commit and was still at work: a stage that completed has reported its outcome whole.
    QMap<QString, QSet<QString>> written;
    for (auto it = running.cbegin(); it != running.cend(); ++it) {
        const std::optional<QSet<QString>> parts = it.value()->writtenParts();
        if (!parts)
            continue;
        written.insert(it.key(), *parts);
        // Models embedded in the footprint library are written with it.
        if (qobject_cast<FootprintExportStage *>(it.value()) != nullptr &&
            mirrorsFootprintToModel3D() && !running.contains(model3DType()))
            written.insert(model3DType(), *parts);
    }

    QList<std::pair<QString, QPair<QString, ExportItemStatus>>> corrections;
    const QDateTime now = QDateTime::currentDateTime();
    QMutexLocker locker(&m_mutex);
    for (auto type = m_progress.typeProgress.begin(); type != m_progress.typeProgress.end();
         ++type) {
        const auto parts = written.constFind(type.key());
        for (const QString &id : std::as_const(m_componentIds)) {
            if (m_missingIds.contains(id))
                continue;
            ExportItemStatus item = type->itemStatuses.value(id);
            const bool wasWritten = parts != written.cend() && parts->contains(id);
            if (wasWritten && item.status != ExportItemState::Success &&
                !ExportItemState::isFinal(item.status)) {
                // Written by a commit whose report had not come yet.
                item.status = ExportItemState::Success;
                item.errorMessage.clear();
            } else if (!wasWritten && (item.status == ExportItemState::Success
                                           ? parts != written.cend()
                                           : !ExportItemState::isFinal(item.status))) {
                // Finished, but no commit wrote it; or cut short.
                item.status = ExportItemState::Failed;
                item.errorMessage = QStringLiteral("Export cancelled");
            } else {
                continue;
            }
            item.endTime = now;
            type->setItemStatus(id, item);
            corrections.append({type.key(), qMakePair(id, item)});
        }
    }
    return corrections;
}

void ParallelExportService::emitProgress()
{
    ExportOverallProgress copy;
    {
        QMutexLocker locker(&m_mutex);
        copy = m_progress;
    }
    emit progressChanged(copy);
}

void ParallelExportService::writeReport(const QString &reason)
{
    ExportOverallProgress copy;
    {
        QMutexLocker locker(&m_mutex);
        copy = m_progress;
    }
    writeDetailedReport(reason, m_options, copy);
}

} // namespace Corvane
