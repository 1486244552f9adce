#include "viewmodels/ExportProgressViewModel.h"

#include "export/core/ExportMessageText.h"
#include "utils/UnshownText.h"
#include "viewmodels/ComponentListViewModel.h"
#include "viewmodels/ExportSettingsViewModel.h"
#include "viewmodels/ExportTargetModel.h"
#include "viewmodels/RunStopLines.h"
#include "viewmodels/WindowWork.h"

#include "core/config/ConfigService.h"
#include "core/i18n/LanguageChangeWatcher.h"
#include "services/cache/ComponentCacheService.h"
#include "services/component/ComponentService.h"
#include "services/export/ParallelExportService.h"
#include "utils/FileUtils.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <memory>

namespace Corvane {

namespace {

const QString kPending = QStringLiteral("pending");
const QString kInProgress = QStringLiteral("in_progress");
const QString kSuccess = QStringLiteral("success");
const QString kFailedPhase = QStringLiteral("failed");
const QString kSkipped = QStringLiteral("skipped");
const QString kDisabled = QStringLiteral("disabled");
const QString kCancelledText = QStringLiteral("Export cancelled");

const QString kStatusKey = QStringLiteral("status");
const QString kErrorKey = QStringLiteral("error");
// A note on a part that was written all the same (its 3D model could not be had).
const QString kWarningKey = QStringLiteral("warning");
const QString kComponentIdKey = QStringLiteral("componentId");
// True on an entry one of whose types the writer or the target refused: a retry fails it again.
const QString kRefusedKey = QStringLiteral("refused");
// The error, else the warning, as the window shows it: in the interface language.
const QString kMessageKey = QStringLiteral("message");

// The export type names of the service, in the order the entry status looks at them, with
// the keys of their columns in a result entry: success, status, the type's own failure and
// that failure as the window shows it (the tool tip of the type's badge).
struct TypeColumns
{
    QString typeName;
    QString successKey;
    QString statusKey;
    QString errorKey;
    QString messageKey;
};

const TypeColumns kTypes[] = {
    {QStringLiteral("Symbol"), QStringLiteral("symbolSuccess"), QStringLiteral("symbolStatus"),
     QStringLiteral("symbolError"), QStringLiteral("symbolMessage")},
    {QStringLiteral("Footprint"), QStringLiteral("footprintSuccess"),
     QStringLiteral("footprintStatus"), QStringLiteral("footprintError"),
     QStringLiteral("footprintMessage")},
    {QStringLiteral("Model3D"), QStringLiteral("model3DSuccess"), QStringLiteral("model3DStatus"),
     QStringLiteral("model3DError"), QStringLiteral("model3DMessage")},
    {QStringLiteral("PreviewImages"), QStringLiteral("previewSuccess"),
     QStringLiteral("previewStatus"), QStringLiteral("previewError"),
     QStringLiteral("previewMessage")},
    {QStringLiteral("Datasheet"), QStringLiteral("datasheetSuccess"),
     QStringLiteral("datasheetStatus"), QStringLiteral("datasheetError"),
     QStringLiteral("datasheetMessage")},
};

// Puts the shown text of the entry's error or warning in its message column, and each type's
// own failure in its column.
void refreshShownMessage(QVariantMap &entry)
{
    const QString error = entry.value(kErrorKey).toString();
    const QString shown =
        exportMessageText(error.isEmpty() ? entry.value(kWarningKey).toString() : error);
    if (shown.isEmpty())
        entry.remove(kMessageKey);
    else
        entry.insert(kMessageKey, shown);
    for (const TypeColumns &type : kTypes) {
        const QString own = entry.value(type.errorKey).toString();
        if (own.isEmpty())
            entry.remove(type.messageKey);
        else
            entry.insert(type.messageKey, exportMessageText(own));
    }
}

const TypeColumns *columnsOf(const QString &typeName)
{
    for (const TypeColumns &type : kTypes) {
        if (type.typeName == typeName)
            return &type;
    }
    return nullptr;
}

QString itemStatusText(int status)
{
    switch (status) {
    case ExportItemState::InProgress:
        return kInProgress;
    case ExportItemState::Success:
        return kSuccess;
    case ExportItemState::Failed:
        return kFailedPhase;
    case ExportItemState::Skipped:
        return kSkipped;
    default:
        return kPending;
    }
}

bool isUnfinished(const QString &status)
{
    return status == kPending || status == kInProgress;
}

// Target formats 1 to 7 and 9 replace their libraries as a whole: no retries, no update mode,
// always overwrite. (An Altium SchLib or PcbLib takes no part into an existing library: a retry
// of some parts would replace the library by those parts.)
bool replacesWholeLibrary(int targetFormat)
{
    return (targetFormat >= 1 && targetFormat <= 7) || targetFormat == 9;
}

// Formats whose one library file holds symbol and footprint together.
bool isCombinedFormat(int targetFormat)
{
    return targetFormat == 3 || targetFormat == 5 || targetFormat == 7 || targetFormat == 9 ||
           targetFormat == 10;
}

// Start arguments as comparable texts: a number from the window may come as a double.
QStringList runArgumentTexts(const QVariantList &arguments)
{
    QStringList texts;
    texts.reserve(arguments.size());
    for (const QVariant &argument : arguments)
        texts << argument.toString();
    return texts;
}

// A part left out of one library because its other half failed: the reason of that failure,
// which the row shows when it has it, says more.
bool isConsequence(const QString &error)
{
    return error.startsWith(CORVANE_FOR_DATA(QLatin1String("Left out: its ")));
}

int percentOf(int done, int total)
{
    if (total < 1)
        return 0;
    return std::clamp(done * 100 / total, 0, 100);
}

} // namespace

ExportProgressViewModel::ExportProgressViewModel(ParallelExportService *exportService,
                                                 ComponentService *componentService,
                                                 ComponentListViewModel *componentList,
                                                 QObject *parent)
    : QObject(parent)
    , m_exportService(exportService)
    , m_componentService(componentService)
    , m_componentListViewModel(componentList)
    , m_resultsModel(new ExportResultListModel(this))
    , m_updateTimer(new QTimer(this))
    , m_publishDeadlineTimer(new QTimer(this))
    , m_startHoldTimer(new QTimer(this))
{
    // Connected first: the model holds a publish before any view hears of it.
    connect(this, &ExportProgressViewModel::resultsListChanged, m_resultsModel,
            [this] { m_resultsModel->publish(m_resultsList); });
    m_updateTimer->setInterval(kPublishQuietMs);
    m_updateTimer->setSingleShot(true);
    connect(m_updateTimer, &QTimer::timeout, this, &ExportProgressViewModel::flushPendingUpdates);
    m_publishDeadlineTimer->setInterval(kPublishMaxDelayMs);
    m_publishDeadlineTimer->setSingleShot(true);
    connect(m_publishDeadlineTimer, &QTimer::timeout, this,
            &ExportProgressViewModel::flushPendingUpdates);

    m_startHoldTimer->setSingleShot(true);
    connect(m_startHoldTimer, &QTimer::timeout, this, [this] { setStartHeld(false); });

    connect(new LanguageChangeWatcher(this), &LanguageChangeWatcher::languageChanged, this,
            &ExportProgressViewModel::retranslateMessages);
    for (auto signal : {&ExportProgressViewModel::failureCountChanged,
                        &ExportProgressViewModel::retrySupportedChanged,
                        &ExportProgressViewModel::isExportingChanged})
        connect(this, signal, this, &ExportProgressViewModel::updateRetryAvailable);

    // What Retry Failed offers follows the list: a part taken off it, or a list cleared or
    // filled again, is no failure left to retry.
    if (componentList != nullptr) {
        // (Not rowsRemoved: the list finds its parts by number again only after it.)
        connect(componentList, &ComponentListViewModel::componentRemoved, this,
                &ExportProgressViewModel::updateRetryAvailable);
        connect(componentList, &QAbstractItemModel::rowsInserted, this,
                &ExportProgressViewModel::updateRetryAvailable);
        connect(componentList, &QAbstractItemModel::modelReset, this,
                &ExportProgressViewModel::updateRetryAvailable);
    }

    if (exportService == nullptr)
        return;
    // Every run of the service says its waits here (on any thread; handed over to this one).
    m_runLines = new RunStopLines(exportService->stopSource().child(), this);
    exportService->setStopSource(m_runLines->stop());
    connect(m_runLines, &RunStopLines::linesChanged, this, &ExportProgressViewModel::statusChanged);
    connect(exportService, &ParallelExportService::preloadProgressChanged, this,
            &ExportProgressViewModel::handlePreloadProgressChanged);
    connect(exportService, &ParallelExportService::preloadCompleted, this,
            &ExportProgressViewModel::handlePreloadCompleted);
    connect(exportService, &ParallelExportService::progressChanged, this,
            &ExportProgressViewModel::handleProgressChanged);
    connect(exportService, &ParallelExportService::itemStatusChanged, this,
            &ExportProgressViewModel::handleItemStatusChanged);
    connect(exportService, &ParallelExportService::typeCompleted, this,
            &ExportProgressViewModel::handleTypeCompleted);
    connect(exportService, &ParallelExportService::completed, this,
            &ExportProgressViewModel::handleCompleted);
    connect(exportService, &ParallelExportService::cancelled, this,
            &ExportProgressViewModel::handleCancelled);
    connect(exportService, &ParallelExportService::failed, this,
            &ExportProgressViewModel::handleFailed);
}

ExportProgressViewModel::~ExportProgressViewModel() = default;

ComponentListViewModel *ExportProgressViewModel::componentListViewModel() const
{
    return m_componentListViewModel;
}

// --- Computed properties ---------------------------------------------------------------------

QVariantList ExportProgressViewModel::filteredResultsList() const
{
    if (m_filterMode == QLatin1String("all"))
        return m_resultsList;
    QVariantList filtered;
    const bool success = m_filterMode == QLatin1String("success");
    const bool failed = m_filterMode == QLatin1String("failed");
    const bool exporting = m_filterMode == QLatin1String("exporting");
    if (!success && !failed && !exporting)
        return filtered;
    for (const QVariant &item : m_resultsList) {
        const QString status = item.toMap().value(kStatusKey).toString();
        if ((success && status == kSuccess) || (failed && status == kFailedPhase) ||
            (exporting && isUnfinished(status)))
            filtered.append(item);
    }
    return filtered;
}

int ExportProgressViewModel::filteredSuccessCount() const
{
    return m_filterMode == QLatin1String("all") || m_filterMode == QLatin1String("success")
               ? m_successCount
               : 0;
}

int ExportProgressViewModel::filteredFailedCount() const
{
    return m_filterMode == QLatin1String("all") || m_filterMode == QLatin1String("failed")
               ? m_failureCount
               : 0;
}

int ExportProgressViewModel::filteredPendingCount() const
{
    return int(
        std::count_if(m_resultsList.cbegin(), m_resultsList.cend(), [](const QVariant &item) {
            return isUnfinished(item.toMap().value(kStatusKey).toString());
        }));
}

QString ExportProgressViewModel::cacheDirUrl() const
{
    const QString directory = ComponentCacheService::instance()->cacheDirectory();
    if (directory.isEmpty())
        return QString();
    return QUrl::fromLocalFile(directory).toString();
}

int ExportProgressViewModel::countTypeSuccesses(const QString &statusKey,
                                                const QString &state) const
{
    return int(std::count_if(m_resultsList.cbegin(), m_resultsList.cend(),
                             [&statusKey, &state](const QVariant &item) {
                                 return item.toMap().value(statusKey).toString() == state;
                             }));
}

int ExportProgressViewModel::symbolSuccessCount() const
{
    return countTypeSuccesses(kTypes[0].statusKey);
}

int ExportProgressViewModel::footprintSuccessCount() const
{
    return countTypeSuccesses(kTypes[1].statusKey);
}

int ExportProgressViewModel::model3DSuccessCount() const
{
    return countTypeSuccesses(kTypes[2].statusKey);
}

int ExportProgressViewModel::previewSuccessCount() const
{
    return countTypeSuccesses(kTypes[3].statusKey);
}

int ExportProgressViewModel::datasheetSuccessCount() const
{
    return countTypeSuccesses(kTypes[4].statusKey);
}

// --- Starting, following and stopping a run --------------------------------------------------

void ExportProgressViewModel::startExport(
    const QStringList &componentIds, const QString &outputPath, const QString &libName,
    bool exportSymbol, bool exportFootprint, bool exportModel3D, int exportModel3DFormat,
    int exportModel3DPathMode, bool exportPreviewImages, bool exportDatasheet,
    bool overwriteExistingFiles, bool updateMode, bool debugMode,
    const QString &symbolLibraryDescription, const QString &footprintLibraryDescription,
    const QString &footprintLibraryKeywords, int targetFormat)
{
    qDebug() << "ExportProgressViewModel: Starting export for" << componentIds.size()
             << "components"
             << "targetFormat:" << targetFormat;
    if (m_isExporting) {
        qWarning() << "Export already in progress";
        return;
    }
    if (isWindowWorking()) {
        qWarning() << "Export not started while the window's own step runs";
        return;
    }
    if (m_exportService == nullptr) {
        qWarning() << "ParallelExportService is not available";
        setStatus(QStringLiteral("Export service not available"));
        return;
    }
    if (componentIds.isEmpty()) {
        qWarning() << "No components to export";
        setStatus(QStringLiteral("No components to export"));
        return;
    }

    m_recordBeforeRun = currentRunRecord();
    setRetrySupported(!replacesWholeLibrary(targetFormat));
    m_symbolFollowsFootprint = isCombinedFormat(targetFormat) && exportSymbol && exportFootprint;
    m_exportSymbol = exportSymbol;
    m_exportFootprint = exportFootprint;
    m_exportModel3D = exportModel3D;
    m_exportPreviewImages = exportPreviewImages;
    m_exportDatasheet = exportDatasheet;

    m_lastComponentIds = componentIds;
    m_runArguments = runArgumentTexts(
        {outputPath, libName, exportSymbol, exportFootprint, exportModel3D, exportModel3DFormat,
         exportModel3DPathMode, exportPreviewImages, exportDatasheet, overwriteExistingFiles,
         updateMode, debugMode, symbolLibraryDescription, footprintLibraryDescription,
         footprintLibraryKeywords, targetFormat});
    m_successCount = 0;
    m_failureCount = 0;
    dropPendingUpdates();
    setHasCompletedExport(false);

    m_resultsList.clear();
    m_resultIndexById.clear();
    m_resultsList.reserve(componentIds.size());
    for (const QString &id : componentIds) {
        m_resultIndexById.insert(id, int(m_resultsList.size()));
        m_resultsList.append(freshEntry(id));
    }

    ExportOptions options;
    // The same folder the settings open and show: relative paths and an empty one go below the
    // documents folder, never below the process's working folder.
    options.outputPath = ExportSettingsViewModel::resolveOutputPath(outputPath, libName);
    options.libName = libName;
    options.targetFormat = targetFormat;
    options.exportSymbol = exportSymbol;
    options.exportFootprint = exportFootprint;
    options.exportModel3D = exportModel3D;
    options.exportModel3DFormat = exportModel3DFormat;
    options.exportModel3DPathMode = exportModel3DPathMode == 1 ? 1 : 0;
    options.exportPreviewImages = exportPreviewImages;
    options.exportDatasheet = exportDatasheet;
    options.overwriteExistingFiles = overwriteExistingFiles || replacesWholeLibrary(targetFormat);
    options.retryMode = false;
    options.weakNetworkSupport = ConfigService::instance()->getWeakNetworkSupport();
    options.updateMode = updateMode && !replacesWholeLibrary(targetFormat);
    options.debugMode = debugMode;
    options.exportSymbolDescription = true;
    options.exportFootprintDescription = true;
    options.symbolLibraryDescription = symbolLibraryDescription;
    options.footprintLibraryDescription = footprintLibraryDescription;
    options.footprintLibraryKeywords = footprintLibraryKeywords;
    m_exportService->setOptions(options);
    m_exportService->setOutputPath(options.outputPath);

    beginRun(componentIds, QStringLiteral("Preloading component data..."));
    emit successCountChanged();
    emit failureCountChanged();
    m_exportService->startPreload(componentIds);
}

void ExportProgressViewModel::beginRun(const QStringList &ids, const QString &statusText)
{
    m_lastComponentIds = ids;
    m_notices.clear();
    if (m_runLines != nullptr)
        m_runLines->clear();
    if (m_windowWork != nullptr)
        m_windowWork->clearShown();
    m_runReportedParts = false;
    ++m_runNumber;
    setFailureReason(QString());
    const int total = m_resultsList.isEmpty() ? int(ids.size()) : int(m_resultsList.size());
    if (m_totalCount != total) {
        m_totalCount = total;
        emit totalCountChanged();
    }
    m_isStopping = false;
    dropPendingUpdates();
    setHasCompletedExport(false);
    setHasCancelledExport(false);
    setIsExporting(true);
    setStatus(statusText);
    m_fetchProgress = 0;
    m_processProgress = 0;
    m_writeProgress = 0;
    setProgress(0);
    emit stageProgressChanged();
    emit isStoppingChanged();
    emit resultsListChanged();
    emit filteredResultsListChanged();
}

void ExportProgressViewModel::handlePreloadProgressChanged(const PreloadProgress &progress)
{
    QString text =
        QStringLiteral("Preloading... %1/%2").arg(progress.completed).arg(progress.total);
    if (!progress.currentComponentId.isEmpty())
        text += QStringLiteral(" (%1)").arg(progress.currentComponentId);
    setStatus(text);
    m_fetchProgress = percentOf(progress.completed, progress.total);
    m_processProgress = 0;
    m_writeProgress = 0;
    setProgress(std::clamp(m_fetchProgress * 30 / 100, 0, 100));
    emit stageProgressChanged();
}

void ExportProgressViewModel::handlePreloadCompleted(int successCount, int failedCount)
{
    qInfo() << "ExportProgressViewModel: Preload completed. Success:" << successCount
            << "Failed:" << failedCount;
    // The export settings start the export from their own handler of the same signal, which
    // runs first; a refusal there (the library is locked) has already ended our run, and its
    // reason stays on screen.
    if (!m_isExporting)
        return;
    setStatus(failedCount < 1 ? QStringLiteral("Starting export...")
                              : QStringLiteral("Preload completed with %1 %2")
                                    .arg(failedCount)
                                    .arg(failedCount == 1 ? QStringLiteral("error")
                                                          : QStringLiteral("errors")));
    if (m_exportService == nullptr)
        return;
    // In the window the export settings have already started the export from their own
    // handler of the same signal: a second start would only be refused (with a warning in the
    // log). The deferred start goes ahead only when nobody started the export, for this very
    // run, if nobody stopped it meanwhile: never for a run started after it.
    const quint64 run = m_runNumber;
    QTimer::singleShot(0, this, [this, run] {
        if (m_exportService != nullptr && m_isExporting && !m_isStopping && run == m_runNumber &&
            !m_exportService->isBusy())
            m_exportService->startExport();
    });
}

int ExportProgressViewModel::groupProgress(const ExportOverallProgress &progress,
                                           const QStringList &typeNames) const
{
    if (std::none_of(typeNames.cbegin(), typeNames.cend(),
                     [this](const QString &type) { return typeEnabled(type); }))
        return 100;
    int sum = 0;
    int reported = 0;
    for (const QString &type : typeNames) {
        const auto entry = progress.typeProgress.constFind(type);
        if (entry == progress.typeProgress.cend())
            continue;
        sum += percentOf(entry->completedCount, entry->totalCount);
        ++reported;
    }
    return reported == 0 ? 0 : sum / reported;
}

void ExportProgressViewModel::handleProgressChanged(const ExportOverallProgress &progress)
{
    // While a preload runs, the record still holds the types of the run before.
    if (progress.state == ExportRunState::Exporting ||
        progress.state == ExportRunState::Completed) {
        for (const ExportTypeProgress &type : progress.typeProgress) {
            for (const QString &notice : type.notices) {
                if (!m_notices.contains(notice))
                    m_notices.append(notice);
            }
        }
    }
    switch (progress.state) {
    case ExportRunState::Preloading:
        setStatus(QStringLiteral("Preloading components..."));
        m_fetchProgress = percentOf(progress.preload.completed, progress.preload.total);
        m_processProgress = 0;
        m_writeProgress = 0;
        setProgress(std::clamp(m_fetchProgress * 30 / 100, 0, 100));
        break;
    case ExportRunState::Exporting: {
        setStatus(QStringLiteral("Exporting components..."));
        static const QStringList fetchTypes{QStringLiteral("PreviewImages"),
                                            QStringLiteral("Datasheet"), QStringLiteral("Model3D")};
        static const QStringList processTypes{QStringLiteral("Symbol"), QStringLiteral("Footprint"),
                                              QStringLiteral("Model3D")};
        static const QStringList writeTypes{
            QStringLiteral("Symbol"), QStringLiteral("Footprint"), QStringLiteral("Model3D"),
            QStringLiteral("PreviewImages"), QStringLiteral("Datasheet")};
        m_fetchProgress = groupProgress(progress, fetchTypes);
        m_processProgress = std::min(groupProgress(progress, processTypes), m_fetchProgress);
        m_writeProgress = std::min(groupProgress(progress, writeTypes), m_processProgress);
        setProgress(std::clamp(
            (m_fetchProgress * 30 + m_processProgress * 50 + m_writeProgress * 20) / 100, 0, 100));
        break;
    }
    case ExportRunState::Completed:
        m_fetchProgress = m_processProgress = m_writeProgress = 100;
        setProgress(100);
        setStatus(QStringLiteral("Export completed"));
        break;
    case ExportRunState::Cancelled:
        m_fetchProgress = m_processProgress = m_writeProgress = 0;
        setProgress(0);
        setStatus(kCancelledText);
        break;
    case ExportRunState::Failed:
        m_fetchProgress = m_processProgress = m_writeProgress = 0;
        setStatus(QStringLiteral("Export failed"));
        break;
    default:
        break;
    }
    emit stageProgressChanged();
}

void ExportProgressViewModel::handleItemStatusChanged(const QString &componentId,
                                                      const QString &typeName,
                                                      const ExportItemStatus &status)
{
    const auto position = m_resultIndexById.constFind(componentId);
    if (position == m_resultIndexById.cend())
        return;
    const TypeColumns *columns = columnsOf(typeName);
    if (columns == nullptr) {
        qWarning() << "ExportProgressViewModel: Unknown export type" << typeName;
        return;
    }
    m_runReportedParts = true;
    QVariantMap entry = m_resultsList.at(*position).toMap();
    const bool success = status.status == ExportItemState::Success;
    entry.insert(columns->successKey, success);
    if (status.status == ExportItemState::Failed) {
        // The type's own reason, whichever the row leads with (a model that failed for want of
        // space says so, not the symbol's reason).
        if (!status.errorMessage.isEmpty()) {
            entry.insert(columns->errorKey, status.errorMessage);
            if (m_symbolFollowsFootprint && columns == &kTypes[1])
                entry.insert(kTypes[0].errorKey, status.errorMessage);
        }
        if (modelFailureIsWarning(typeName))
            entry.insert(kWarningKey, status.errorMessage);
        else if (!isConsequence(status.errorMessage) || entry.value(kErrorKey).toString().isEmpty())
            entry.insert(kErrorKey, status.errorMessage);
        if (status.refused && !modelFailureIsWarning(typeName))
            entry.insert(kRefusedKey, true);
    }
    refreshShownMessage(entry);
    const QString text = itemStatusText(status.status);
    entry.insert(statusKeyForType(typeName), text);
    if (m_symbolFollowsFootprint && columns == &kTypes[1]) {
        entry.insert(kTypes[0].successKey, success);
        entry.insert(kTypes[0].statusKey, text);
    }
    refreshEntryStatus(entry);
    m_resultsList[*position] = entry;
    schedulePendingFlush();
}

void ExportProgressViewModel::handleTypeCompleted(const QString &typeName, int successCount,
                                                  int failedCount, int skippedCount)
{
    Q_UNUSED(skippedCount)
    qInfo() << "Type completed:" << typeName << "success=" << successCount
            << "failed=" << failedCount;
}

void ExportProgressViewModel::handleCompleted(int successCount, int failedCount)
{
    qInfo() << "Export completed: success=" << successCount << "failed=" << failedCount;
    setIsStopping(false);
    setIsExporting(false);
    setHasCompletedExport(true);
    setProgress(100);
    recountResults();
    // Parts written without their 3D model count as written; the status says what is missing.
    QString modelNote;
    if (m_exportModel3D) {
        const int missing = countTypeSuccesses(kTypes[2].statusKey, kFailedPhase);
        const int written = countTypeSuccesses(kTypes[2].statusKey);
        if (missing > 0 && written == 0)
            modelNote = QStringLiteral("no 3D model was written (%1 missing)").arg(missing);
        else if (missing > 0)
            modelNote = QStringLiteral("%1 of %2 3D models were not written")
                            .arg(missing)
                            .arg(missing + written);
    }
    // The one reason of the system all missing models share (a file where the model folder goes,
    // no permission...) is said with them, unless the errors of the run already name it.
    const QString modelCause = sharedModelFailure();
    if (!modelNote.isEmpty() && !modelCause.isEmpty() &&
        (m_failureCount == 0 || exportSystemReason(modelCause) != sharedFailureCause()))
        modelNote += QStringLiteral(": ") + modelCause;
    QString status;
    if (m_failureCount > 0) {
        status = QStringLiteral("Completed with %1 %2")
                     .arg(m_failureCount)
                     .arg(m_failureCount == 1 ? QStringLiteral("error") : QStringLiteral("errors"));
        // Failures that all share one system reason a user can mend (a full disk...) are named
        // by it, with the folder where it happened.
        if (const QString cause = sharedFailureCause(); !cause.isEmpty())
            status += QStringLiteral(": %1 in %2")
                          .arg(exportCauseStatusWords(cause),
                               QDir::toNativeSeparators(getLastExportedPath()));
    } else if (modelNote.isEmpty())
        status = QStringLiteral("Export completed successfully");
    else
        status = QStringLiteral("Export completed");
    if (!modelNote.isEmpty())
        status += QStringLiteral("; ") + modelNote;
    setStatus(status, m_notices);
    if (m_hasPendingUpdates)
        flushPendingUpdates();
}

QString ExportProgressViewModel::sharedFailureCause() const
{
    QString shared;
    for (const QVariant &item : m_resultsList) {
        const QVariantMap entry = item.toMap();
        if (entry.value(kStatusKey).toString() != kFailedPhase)
            continue;
        const QString reason = exportSystemReason(entry.value(kErrorKey).toString());
        if (reason.isEmpty() || (!shared.isEmpty() && reason != shared))
            return QString();
        shared = reason;
    }
    return shared;
}

QString ExportProgressViewModel::sharedModelFailure() const
{
    QString shared;
    for (const QVariant &item : m_resultsList) {
        const QVariantMap entry = item.toMap();
        if (entry.value(kTypes[2].statusKey).toString() != kFailedPhase)
            continue;
        const QString message = entry.value(kTypes[2].errorKey).toString();
        if (exportSystemReason(message).isEmpty() || (!shared.isEmpty() && message != shared))
            return QString();
        shared = message;
    }
    return shared;
}

bool ExportProgressViewModel::failUnfinishedParts(const QString &reason)
{
    bool changed = false;
    for (QVariant &item : m_resultsList) {
        QVariantMap entry = item.toMap();
        if (!isUnfinished(entry.value(kStatusKey).toString()))
            continue;
        entry.insert(kErrorKey, reason);
        refreshShownMessage(entry);
        for (const TypeColumns &type : kTypes) {
            if (isUnfinished(entry.value(type.statusKey).toString()))
                entry.insert(type.statusKey, kFailedPhase);
        }
        entry.insert(kStatusKey, kFailedPhase);
        item = entry;
        changed = true;
    }
    return changed;
}

void ExportProgressViewModel::handleCancelled()
{
    qInfo() << "Export cancelled";
    // A part the cancel left unfinished failed, whichever of its types was cut short.
    if (failUnfinishedParts(kCancelledText))
        m_hasPendingUpdates = true;
    setIsStopping(false);
    setIsExporting(false);
    setHasCompletedExport(false);
    setHasCancelledExport(true);
    setProgress(0);
    if (m_runLines != nullptr)
        m_runLines->markStopped();
    // With the run's notices (a commit that finished before the stop), and what its waits left
    // (statusText).
    setStatus(kCancelledText, m_notices);
    m_fetchProgress = m_processProgress = m_writeProgress = 0;
    recountResults();
    emit stageProgressChanged();
    if (m_hasPendingUpdates)
        flushPendingUpdates();
}

void ExportProgressViewModel::handleFailed(const QString &error)
{
    qWarning() << "Export failed:" << error;
    // The service fails a run only before it writes anything. The reason goes where the user
    // looks, and the results of our run go back to what they were before it; only parts the
    // run already reported (each with its own reason) keep their result, and a part it left
    // unfinished fails with the run's reason rather than wait for ever.
    if (m_isExporting) {
        if (m_runReportedParts) {
            failUnfinishedParts(error);
            setHasCompletedExport(false);
        } else {
            restoreRunRecord(m_recordBeforeRun);
        }
        dropPendingUpdates();
        emit resultsListChanged();
        emit filteredResultsListChanged();
    } else {
        setHasCompletedExport(false);
    }
    setFailureReason(error);
    // The run's notices (what stood in the place of a cached file...) are said after a failure
    // too: they may be why the parts could not be read.
    setStatus(QStringLiteral("Export failed: %1").arg(error), m_notices);
    setIsStopping(false);
    setProgress(0);
    m_fetchProgress = m_processProgress = m_writeProgress = 0;
    recountResults();
    emit stageProgressChanged();
    const bool ours = m_isExporting;
    setIsExporting(false);
    updateRetryAvailable();
    if (ours)
        emit exportFailed(failureReason());
}

void ExportProgressViewModel::cancelExport()
{
    qDebug() << "ExportProgressViewModel: Cancelling export";
    // Stop ends the window's own step too (what it waits for, and the steps queued after it).
    const bool windowWorking = isWindowWorking();
    if (windowWorking)
        m_windowWork->stop();
    // A Stop for the window's step alone is no run's: nothing of the last run changes.
    if (windowWorking && !m_isExporting)
        return;
    if (m_exportService == nullptr)
        return;
    const bool busy = m_exportService->isBusy();
    setIsStopping(true);
    // What the run's waits say from now on is what they left.
    if (m_runLines != nullptr)
        m_runLines->markStopped();
    // A busy service answers with its cancelled signal before it returns.
    m_exportService->cancelExport();
    if (!busy)
        handleCancelled();
}

void ExportProgressViewModel::handleCloseRequest()
{
    if (m_isExporting)
        cancelExport();
}

// --- Publishing the results ------------------------------------------------------------------

void ExportProgressViewModel::schedulePendingFlush()
{
    m_hasPendingUpdates = true;
    m_updateTimer->start();
    if (!m_publishDeadlineTimer->isActive())
        m_publishDeadlineTimer->start();
}

void ExportProgressViewModel::dropPendingUpdates()
{
    m_hasPendingUpdates = false;
    m_updateTimer->stop();
    m_publishDeadlineTimer->stop();
}

void ExportProgressViewModel::flushPendingUpdates()
{
    if (!m_hasPendingUpdates)
        return;
    dropPendingUpdates();
    recountResults();
    emit resultsListChanged();
    emit filteredResultsListChanged();
}

void ExportProgressViewModel::recountResults()
{
    int success = 0;
    int failed = 0;
    for (const QVariant &item : std::as_const(m_resultsList)) {
        const QString status = item.toMap().value(kStatusKey).toString();
        if (status == kSuccess)
            ++success;
        else if (status == kFailedPhase)
            ++failed;
    }
    if (m_successCount != success) {
        m_successCount = success;
        emit successCountChanged();
    }
    if (m_failureCount != failed) {
        m_failureCount = failed;
        emit failureCountChanged();
    }
    updateRetryAvailable();
}

bool ExportProgressViewModel::typeEnabled(const QString &typeName) const
{
    if (typeName == kTypes[0].typeName)
        return m_exportSymbol;
    if (typeName == kTypes[1].typeName)
        return m_exportFootprint;
    if (typeName == kTypes[2].typeName)
        return m_exportModel3D;
    if (typeName == kTypes[3].typeName)
        return m_exportPreviewImages;
    if (typeName == kTypes[4].typeName)
        return m_exportDatasheet;
    return false;
}

bool ExportProgressViewModel::modelFailureIsWarning(const QString &typeName) const
{
    // A part that exports anything besides its 3D model keeps it when the model cannot be had
    // (not cached and no network): the model is left out with a warning on the part, and the
    // 3D column counts the failure.
    return typeName == kTypes[2].typeName &&
           (m_exportSymbol || m_exportFootprint || m_exportPreviewImages || m_exportDatasheet);
}

void ExportProgressViewModel::refreshEntryStatus(QVariantMap &entry) const
{
    bool anyEnabled = false;
    bool allFinal = true;
    bool anyFailed = false;
    bool modelFailed = false;
    bool libraryTypes = false;
    bool anyInProgress = false;
    for (const TypeColumns &type : kTypes) {
        if (!typeEnabled(type.typeName))
            continue;
        anyEnabled = true;
        // As the run counts it: a 3D model that could not be had fails its own column only,
        // not the part, unless the part exports nothing else.
        const bool model = type.typeName == kTypes[2].typeName;
        libraryTypes = libraryTypes || !model;
        const QString status = entry.value(type.statusKey, kPending).toString();
        if (status == kFailedPhase)
            (model ? modelFailed : anyFailed) = true;
        else if (status == kInProgress)
            anyInProgress = true;
        if (status != kSuccess && status != kFailedPhase && status != kSkipped)
            allFinal = false;
    }
    if (!libraryTypes)
        anyFailed = modelFailed;
    QString overall;
    if (!anyEnabled)
        overall = kSuccess;
    else if (allFinal)
        overall = anyFailed ? kFailedPhase : kSuccess;
    else
        overall = anyInProgress ? kInProgress : kPending;
    entry.insert(kStatusKey, overall);
}

QVariantMap ExportProgressViewModel::freshEntry(const QString &componentId) const
{
    QVariantMap entry;
    entry.insert(kComponentIdKey, componentId);
    entry.insert(kStatusKey, kPending);
    for (const TypeColumns &type : kTypes) {
        const bool enabled = typeEnabled(type.typeName);
        entry.insert(type.successKey, !enabled);
        entry.insert(type.statusKey, enabled ? kPending : kDisabled);
    }
    return entry;
}

void ExportProgressViewModel::resetEntryForRetry(QVariantMap &entry) const
{
    entry.insert(kStatusKey, kPending);
    for (const TypeColumns &type : kTypes) {
        const bool enabled = typeEnabled(type.typeName);
        entry.insert(type.successKey, !enabled);
        entry.insert(type.statusKey, enabled ? kPending : kDisabled);
        entry.remove(type.errorKey);
        entry.remove(type.messageKey);
    }
    entry.insert(kErrorKey, QString());
    entry.remove(kWarningKey);
    entry.remove(kMessageKey);
    entry.remove(kRefusedKey);
}

QString ExportProgressViewModel::statusKeyForType(const QString &typeName)
{
    const TypeColumns *columns = columnsOf(typeName);
    return columns != nullptr ? columns->statusKey : QString();
}

// --- Setters that announce only a change -----------------------------------------------------

void ExportProgressViewModel::setStatus(const QString &status, const QStringList &notices)
{
    QString full = status;
    for (const QString &notice : notices)
        full += QLatin1Char('\n') + notice;
    m_statusLine = status;
    m_statusNotices = notices;
    if (m_status == full)
        return;
    m_status = full;
    emit statusChanged();
}

QString ExportProgressViewModel::statusText() const
{
    // Each notice whole, said again in the current language however it was made.
    QString text = exportStatusText(m_statusLine);
    for (const QString &notice : m_statusNotices)
        text += QLatin1Char('\n') + exportNoticeText(notice);
    // What the run's waits said: while it goes, what they wait for and left; after a stop, what
    // they left.
    if (m_runLines != nullptr && (m_isExporting || m_hasCancelledExport)) {
        QStringList lines = m_runLines->leftLines();
        if (m_isExporting)
            lines = m_runLines->waitingLines() + lines;
        for (const QString &line : std::as_const(lines))
            text += QLatin1Char('\n') + exportMessageText(line);
    }
    // What the window's own steps do, wait for and left, with the run on the card or alone.
    if (showsWindowWork()) {
        const QString work = m_windowWork->shownLines().join(QLatin1Char('\n'));
        const bool runShown =
            m_isExporting || m_progress > 0 || m_hasCancelledExport || !m_failureReason.isEmpty();
        text = runShown ? text + QLatin1Char('\n') + work : work;
    }
    return text;
}

QString ExportProgressViewModel::failureReason() const
{
    return exportMessageText(m_failureReason);
}

void ExportProgressViewModel::retranslateMessages()
{
    for (QVariant &item : m_resultsList) {
        QVariantMap entry = item.toMap();
        const bool typeMessage =
            std::any_of(std::cbegin(kTypes), std::cend(kTypes), [&entry](const TypeColumns &type) {
                return entry.contains(type.messageKey);
            });
        if (!entry.contains(kMessageKey) && !typeMessage)
            continue;
        refreshShownMessage(entry);
        item = entry;
        m_hasPendingUpdates = true;
    }
    if (m_hasPendingUpdates)
        flushPendingUpdates();
    if (!m_failureReason.isEmpty())
        emit failureReasonChanged();
    emit statusChanged();
}

void ExportProgressViewModel::setFailureReason(const QString &reason)
{
    if (m_failureReason == reason)
        return;
    m_failureReason = reason;
    emit failureReasonChanged();
}

void ExportProgressViewModel::setRetrySupported(bool supported)
{
    if (m_retrySupported == supported)
        return;
    m_retrySupported = supported;
    emit retrySupportedChanged();
}

QStringList ExportProgressViewModel::retryableFailedIds() const
{
    QStringList ids;
    for (const QVariant &item : m_resultsList) {
        const QVariantMap entry = item.toMap();
        // A part the writer or the target refused fails the same way again.
        if (entry.value(kStatusKey).toString() != kFailedPhase || entry.value(kRefusedKey).toBool())
            continue;
        const QString id = entry.value(kComponentIdKey).toString();
        // A part the user took off the list (or a list cleared and filled again) is not the
        // failure of this list any more.
        if (m_componentListViewModel != nullptr &&
            m_componentListViewModel->findItem(id) == nullptr)
            continue;
        ids << id;
    }
    return ids;
}

void ExportProgressViewModel::updateRetryAvailable()
{
    const bool available = !m_isExporting && m_retrySupported && !runSettingsChanged() &&
                           !retryableFailedIds().isEmpty();
    if (m_retryAvailable == available)
        return;
    m_retryAvailable = available;
    emit retryAvailableChanged();
}

ExportProgressViewModel::RunRecord ExportProgressViewModel::currentRunRecord() const
{
    RunRecord record;
    record.results = m_resultsList;
    record.componentIds = m_lastComponentIds;
    record.runArguments = m_runArguments;
    record.totalCount = m_totalCount;
    record.hasCompletedExport = m_hasCompletedExport;
    record.retrySupported = m_retrySupported;
    record.symbolFollowsFootprint = m_symbolFollowsFootprint;
    record.exportSymbol = m_exportSymbol;
    record.exportFootprint = m_exportFootprint;
    record.exportModel3D = m_exportModel3D;
    record.exportPreviewImages = m_exportPreviewImages;
    record.exportDatasheet = m_exportDatasheet;
    return record;
}

void ExportProgressViewModel::restoreRunRecord(const RunRecord &record)
{
    m_resultsList = record.results;
    m_resultIndexById.clear();
    for (int i = 0; i < m_resultsList.size(); ++i)
        m_resultIndexById.insert(m_resultsList.at(i).toMap().value(kComponentIdKey).toString(), i);
    m_lastComponentIds = record.componentIds;
    m_runArguments = record.runArguments;
    m_symbolFollowsFootprint = record.symbolFollowsFootprint;
    m_exportSymbol = record.exportSymbol;
    m_exportFootprint = record.exportFootprint;
    m_exportModel3D = record.exportModel3D;
    m_exportPreviewImages = record.exportPreviewImages;
    m_exportDatasheet = record.exportDatasheet;
    if (m_totalCount != record.totalCount) {
        m_totalCount = record.totalCount;
        emit totalCountChanged();
    }
    setHasCompletedExport(record.hasCompletedExport);
    setRetrySupported(record.retrySupported);
}

void ExportProgressViewModel::setProgress(int progress)
{
    if (m_progress == progress)
        return;
    m_progress = progress;
    emit progressChanged();
}

void ExportProgressViewModel::setIsExporting(bool exporting)
{
    if (m_isExporting == exporting)
        return;
    m_isExporting = exporting;
    // Held before anyone hears of the end: a click meant for the ended run must not start
    // another.
    if (exporting) {
        m_startHoldTimer->stop();
        setStartHeld(false);
    } else if (m_startHoldMs > 0) {
        m_startHoldTimer->start(m_startHoldMs);
        setStartHeld(true);
    }
    emit isExportingChanged();
}

bool ExportProgressViewModel::startHeld() const
{
    return m_startHeld || isWindowWorking();
}

bool ExportProgressViewModel::isWindowWorking() const
{
    return m_windowWork != nullptr && m_windowWork->isBusy();
}

bool ExportProgressViewModel::showsWindowWork() const
{
    return m_windowWork != nullptr && m_windowWork->hasShownLines();
}

WindowWork *ExportProgressViewModel::windowWork() const
{
    return m_windowWork.data();
}

void ExportProgressViewModel::setWindowWork(WindowWork *work)
{
    if (m_windowWork != nullptr)
        disconnect(m_windowWork, nullptr, this, nullptr);
    m_windowWork = work;
    if (work == nullptr)
        return;
    connect(work, &WindowWork::busyChanged, this, [this] {
        emit isWindowWorkingChanged();
        emit startHeldChanged();
        emit statusChanged();
    });
    connect(work, &WindowWork::linesChanged, this, &ExportProgressViewModel::statusChanged);
}

void ExportProgressViewModel::setStartHeld(bool held)
{
    if (m_startHeld == held)
        return;
    m_startHeld = held;
    emit startHeldChanged();
}

void ExportProgressViewModel::setStartHoldMs(int milliseconds)
{
    m_startHoldMs = std::max(0, milliseconds);
    if (!m_startHeld)
        return;
    if (m_startHoldMs > 0) {
        m_startHoldTimer->start(m_startHoldMs);
    } else {
        m_startHoldTimer->stop();
        setStartHeld(false);
    }
}

void ExportProgressViewModel::setIsStopping(bool stopping)
{
    if (m_isStopping == stopping)
        return;
    m_isStopping = stopping;
    emit isStoppingChanged();
}

void ExportProgressViewModel::setHasCancelledExport(bool cancelled)
{
    if (m_hasCancelledExport == cancelled)
        return;
    m_hasCancelledExport = cancelled;
    emit hasCancelledExportChanged();
}

void ExportProgressViewModel::setHasCompletedExport(bool completed)
{
    if (m_hasCompletedExport == completed)
        return;
    m_hasCompletedExport = completed;
    emit hasCompletedExportChanged();
}

// --- Operations on the results ---------------------------------------------------------------

void ExportProgressViewModel::setFilterMode(const QString &mode)
{
    if (m_filterMode == mode)
        return;
    m_filterMode = mode;
    emit filterModeChanged();
    emit filteredResultsListChanged();
}

bool ExportProgressViewModel::refuseRetry() const
{
    if (!m_retrySupported) {
        qWarning() << "Retry is not supported for the selected target format";
        return true;
    }
    // A reset entry would stay "pending" for ever: the running export does not know it.
    if (m_isExporting) {
        qWarning() << "Retry ignored while an export is in progress";
        return true;
    }
    if (isWindowWorking()) {
        qWarning() << "Retry ignored while the window's own step runs";
        return true;
    }
    return false;
}

void ExportProgressViewModel::startRetryRun(const QStringList &ids)
{
    if (m_exportService == nullptr)
        return;
    // The options of the previous run, output folder included.
    ExportOptions options = m_exportService->options();
    options.retryMode = true;
    m_exportService->setOptions(options);
    beginRun(ids, QStringLiteral("Preloading component data..."));
    m_exportService->startPreload(ids);
}

void ExportProgressViewModel::setExportSettings(ExportSettingsViewModel *settings)
{
    if (m_exportSettings != nullptr)
        disconnect(m_exportSettings, nullptr, this, nullptr);
    m_exportSettings = settings;
    if (settings != nullptr) {
        // Every setting a run's start arguments read; a change of target announces itself as
        // a change of the full replacement rule.
        for (auto signal :
             {&ExportSettingsViewModel::outputPathChanged, &ExportSettingsViewModel::libNameChanged,
              &ExportSettingsViewModel::exportSymbolChanged,
              &ExportSettingsViewModel::exportFootprintChanged,
              &ExportSettingsViewModel::exportModel3DChanged,
              &ExportSettingsViewModel::exportModel3DFormatChanged,
              &ExportSettingsViewModel::exportModel3DPathModeChanged,
              &ExportSettingsViewModel::exportPreviewImagesChanged,
              &ExportSettingsViewModel::exportDatasheetChanged,
              &ExportSettingsViewModel::overwriteExistingFilesChanged,
              &ExportSettingsViewModel::exportModeChanged,
              &ExportSettingsViewModel::requiresFullReplacementChanged,
              &ExportSettingsViewModel::debugModeChanged,
              &ExportSettingsViewModel::symbolLibraryDescriptionChanged,
              &ExportSettingsViewModel::footprintLibraryDescriptionChanged,
              &ExportSettingsViewModel::footprintLibraryKeywordsChanged})
            connect(settings, signal, this, &ExportProgressViewModel::updateRetryAvailable);
    }
    updateRetryAvailable();
}

QVariantList ExportProgressViewModel::screenRunArguments() const
{
    const ExportSettingsViewModel *settings = m_exportSettings;
    if (settings == nullptr)
        return {};
    // The same reading of the settings as the start buttons make.
    const int mode = settings->exportMode();
    const int model3DFormat = settings->exportModel3DFormat();
    return {settings->outputPath(),
            settings->libName(),
            settings->exportSymbol(),
            settings->exportFootprint(),
            settings->exportModel3D(),
            model3DFormat != 0 ? model3DFormat : 3,
            settings->exportModel3DPathMode(),
            settings->exportPreviewImages(),
            settings->exportDatasheet(),
            settings->overwriteExistingFiles() || mode == 2,
            mode == 1,
            settings->debugMode(),
            settings->symbolLibraryDescription(),
            settings->footprintLibraryDescription(),
            settings->footprintLibraryKeywords(),
            settings->exportTargetModel() != nullptr
                ? settings->exportTargetModel()->currentTargetFormat()
                : 0};
}

bool ExportProgressViewModel::runSettingsChanged() const
{
    if (m_exportSettings == nullptr || m_runArguments.isEmpty())
        return false;
    return runArgumentTexts(screenRunArguments()) != m_runArguments;
}

bool ExportProgressViewModel::restartInsteadOfRetry()
{
    if (m_exportSettings == nullptr || m_isExporting)
        return false;
    if (!runSettingsChanged() && m_retrySupported)
        return false;
    // A retry must never write what the user has moved away from (another target, folder or
    // set of types), and a library replaced as a whole cannot take a part alone: the whole
    // list is exported again with the settings on screen.
    QStringList ids = m_componentListViewModel != nullptr
                          ? m_componentListViewModel->getAllComponentIds()
                          : QStringList();
    if (ids.isEmpty()) {
        for (const QVariant &item : std::as_const(m_resultsList))
            ids << item.toMap().value(kComponentIdKey).toString();
    }
    if (ids.isEmpty())
        return false;
    qInfo() << "ExportProgressViewModel: the settings changed since the last run; exporting"
            << ids.size() << "components again with the settings on screen";
    const QVariantList a = screenRunArguments();
    startExport(ids, a.at(0).toString(), a.at(1).toString(), a.at(2).toBool(), a.at(3).toBool(),
                a.at(4).toBool(), a.at(5).toInt(), a.at(6).toInt(), a.at(7).toBool(),
                a.at(8).toBool(), a.at(9).toBool(), a.at(10).toBool(), a.at(11).toBool(),
                a.at(12).toString(), a.at(13).toString(), a.at(14).toString(), a.at(15).toInt());
    return true;
}

void ExportProgressViewModel::retryComponent(const QString &componentId)
{
    qDebug() << "Retry requested for component:" << componentId;
    if (restartInsteadOfRetry())
        return;
    if (refuseRetry())
        return;
    const auto position = m_resultIndexById.constFind(componentId);
    if (position == m_resultIndexById.cend()) {
        qWarning() << "Component not found in results:" << componentId;
        return;
    }
    QVariantMap entry = m_resultsList.at(*position).toMap();
    if (entry.value(kRefusedKey).toBool()) {
        qWarning() << "Retry ignored for a component the target refused:" << componentId;
        return;
    }
    m_recordBeforeRun = currentRunRecord();
    resetEntryForRetry(entry);
    m_resultsList[*position] = entry;
    schedulePendingFlush();
    flushPendingUpdates();
    startRetryRun({componentId});
}

void ExportProgressViewModel::retryFailedComponents()
{
    qDebug() << "Retry requested for all failed components";
    if (restartInsteadOfRetry())
        return;
    if (refuseRetry())
        return;
    const RunRecord before = currentRunRecord();
    const QStringList ids = retryableFailedIds();
    for (const QString &id : ids) {
        const int position = m_resultIndexById.value(id, -1);
        if (position < 0)
            continue;
        QVariantMap recorded = m_resultsList.at(position).toMap();
        resetEntryForRetry(recorded);
        m_resultsList[position] = recorded;
    }
    if (ids.isEmpty()) {
        qDebug() << "No failed components to retry";
        return;
    }
    qDebug() << "Retrying" << ids.size() << "failed components";
    m_recordBeforeRun = before;
    schedulePendingFlush();
    flushPendingUpdates();
    startRetryRun(ids);
}

void ExportProgressViewModel::removeResult(const QString &componentId)
{
    const auto position = m_resultIndexById.constFind(componentId);
    if (position == m_resultIndexById.cend())
        return;
    const int removed = *position;
    m_resultsList.removeAt(removed);
    m_resultIndexById.erase(position);
    for (int i = removed; i < m_resultsList.size(); ++i)
        m_resultIndexById.insert(m_resultsList.at(i).toMap().value(kComponentIdKey).toString(), i);
    // The counts follow with the publication; the offer of a retry at once, so that no button
    // offers to retry a part that is gone.
    updateRetryAvailable();
    schedulePendingFlush();
}

void ExportProgressViewModel::resetExport()
{
    // A reset while the service still writes would show an idle window over a running export.
    if (m_isExporting)
        cancelExport();
    dropPendingUpdates();
    setIsExporting(false);
    setProgress(0);
    setStatus(QStringLiteral("Ready"));
    setFailureReason(QString());
    m_resultsList.clear();
    m_resultIndexById.clear();
    m_filterMode = QStringLiteral("all");
    m_totalCount = 0;
    m_successCount = 0;
    m_failureCount = 0;
    m_isStopping = false;
    setHasCompletedExport(false);
    setHasCancelledExport(false);
    m_fetchProgress = m_processProgress = m_writeProgress = 0;
    emit resultsListChanged();
    emit filterModeChanged();
    emit filteredResultsListChanged();
    emit isStoppingChanged();
    emit successCountChanged();
    emit failureCountChanged();
    emit totalCountChanged();
    emit stageProgressChanged();
}

QVariantMap ExportProgressViewModel::getComponentExportStatus(const QString &componentId) const
{
    const int position = m_resultIndexById.value(componentId, -1);
    return position < 0 ? QVariantMap() : m_resultsList.at(position).toMap();
}

void ExportProgressViewModel::updateComponentExportStatus(const QString &componentId,
                                                          int previewImageExported,
                                                          int datasheetExported)
{
    const int position = m_resultIndexById.value(componentId, -1);
    if (position < 0)
        return;
    QVariantMap entry = m_resultsList.at(position).toMap();
    if (previewImageExported >= 0) {
        entry.insert(kTypes[3].successKey, previewImageExported > 0);
        entry.insert(kTypes[3].statusKey, previewImageExported > 0 ? kSuccess : kFailedPhase);
    }
    if (datasheetExported >= 0) {
        entry.insert(kTypes[4].successKey, datasheetExported > 0);
        entry.insert(kTypes[4].statusKey, datasheetExported > 0 ? kSuccess : kFailedPhase);
    }
    refreshEntryStatus(entry);
    m_resultsList[position] = entry;
    schedulePendingFlush();
}

QString ExportProgressViewModel::getLastExportedPath() const
{
    return m_exportService != nullptr ? m_exportService->options().outputPath : QString();
}

bool ExportProgressViewModel::openLastExportedFolder()
{
    const QString path = getLastExportedPath();
    if (path.isEmpty())
        return false;
    if (!QFileInfo(path).isDir())
        QDir().mkpath(path);
    const auto files = std::make_unique<FileUtils>(nullptr);
    return files->openFolder(path);
}

void ExportProgressViewModel::clearCache()
{
    if (m_isExporting)
        cancelExport();
    if (m_componentService != nullptr)
        m_componentService->abortBatchFetch();
    if (m_windowWork == nullptr) {
        ComponentCacheService::instance()->clearAllCache();
        return;
    }
    // Another program's hold of the cache (a console's trim, a stopped console) is waited for
    // beside the GUI thread, said on the status line; Stop ends the wait, and nothing is cleared.
    m_windowWork->run(WindowWork::Kind::ClearCache, [](const RunStop &stop) {
        ComponentCacheService::instance()->clearAllCache(stop);
        return QStringList();
    });
}

int ExportProgressViewModel::cacheEntryCount() const
{
    return ComponentCacheService::instance()->diskCacheEntryCount();
}

} // namespace Corvane
