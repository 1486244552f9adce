#pragma once

#include "services/export/ExportRecords.h"
#include "viewmodels/ExportResultListModel.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

class QTimer;

namespace Corvane {

class ComponentListViewModel;
class ComponentService;
class ExportSettingsViewModel;
class ParallelExportService;
class RunStopLines;
class WindowWork;

// One export run as the window sees it. The view model does no exporting itself: it turns a
// start request into ExportOptions, hands them and the part numbers to the export service,
// starts the preload and follows the service's eight signals. From them it keeps one result
// entry (a QVariantMap) per part number, a status text, the three stage figures (fetching,
// processing, writing) and the overall percentage, and the flags the buttons bind to. It also
// offers the operations on the finished results: filters, retries, removal, reset, per-type
// statistics and the cache and folder operations of the statistics card.
//
// Status and log texts are plain English and not translated; the window shows the status in its
// own language (statusText), with the notices of the run below it, each said again after a switch
// of the language. Everything runs on the GUI thread, the thread of the export
// service; nothing is locked.
class ExportProgressViewModel : public QObject
{
    Q_OBJECT

    Q_PROPERTY(int progress READ progress NOTIFY progressChanged)
    Q_PROPERTY(QString status READ status NOTIFY statusChanged)
    // The status as the window shows it: in the interface language.
    Q_PROPERTY(QString statusText READ statusText NOTIFY statusChanged)
    Q_PROPERTY(bool isExporting READ isExporting NOTIFY isExportingChanged)
    Q_PROPERTY(int successCount READ successCount NOTIFY successCountChanged)
    Q_PROPERTY(int failureCount READ failureCount NOTIFY failureCountChanged)
    Q_PROPERTY(int totalCount READ totalCount NOTIFY totalCountChanged)
    Q_PROPERTY(QString filterMode READ filterMode WRITE setFilterMode NOTIFY filterModeChanged)
    Q_PROPERTY(QVariantList resultsList READ resultsList NOTIFY resultsListChanged)
    // The same entries as a list model that follows every publish of resultsList.
    Q_PROPERTY(Corvane::ExportResultListModel *resultsModel READ resultsModel CONSTANT)
    Q_PROPERTY(
        QVariantList filteredResultsList READ filteredResultsList NOTIFY filteredResultsListChanged)
    Q_PROPERTY(int filteredSuccessCount READ filteredSuccessCount NOTIFY filteredResultsListChanged)
    Q_PROPERTY(int filteredFailedCount READ filteredFailedCount NOTIFY filteredResultsListChanged)
    Q_PROPERTY(int filteredPendingCount READ filteredPendingCount NOTIFY filteredResultsListChanged)
    Q_PROPERTY(int fetchProgress READ fetchProgress NOTIFY stageProgressChanged)
    Q_PROPERTY(int processProgress READ processProgress NOTIFY stageProgressChanged)
    Q_PROPERTY(int writeProgress READ writeProgress NOTIFY stageProgressChanged)
    Q_PROPERTY(bool isStopping READ isStopping NOTIFY isStoppingChanged)
    // A run has just ended: for a moment the start buttons take no click, so that a click aimed
    // at the ended run (a second click of a double click) starts no other one. (No control takes
    // the place of Stop: the run controls keep their places whether a run goes on or not.)
    Q_PROPERTY(bool startHeld READ startHeld NOTIFY startHeldChanged)
    // The window does a step of its own that may wait for another program (its start's finish
    // of interrupted conversions or cache trim, Clear Cache, a new disk limit's trim): the
    // status line says it, Stop ends it, and no run starts meanwhile (startHeld).
    Q_PROPERTY(bool isWindowWorking READ isWindowWorking NOTIFY isWindowWorkingChanged)
    // The status line has lines of those steps to show (what one does and waits for, what a
    // stopped one left, the start's notices), with or without a run.
    Q_PROPERTY(bool showsWindowWork READ showsWindowWork NOTIFY statusChanged)
    Q_PROPERTY(int statisticsTotal READ totalCount NOTIFY totalCountChanged)
    Q_PROPERTY(bool hasCompletedExport READ hasCompletedExport NOTIFY hasCompletedExportChanged)
    // The last run was stopped by the user; until the next run or a reset the progress and the
    // statistics stay on screen to say so.
    Q_PROPERTY(bool hasCancelledExport READ hasCancelledExport NOTIFY hasCancelledExportChanged)
    Q_PROPERTY(bool retrySupported READ retrySupported NOTIFY retrySupportedChanged)
    // Whether a start now retries the failed parts of the last run: it had failures a retry can
    // change (not only parts the writer or the target refused) whose parts are still in the
    // component list, its target keeps libraries part by part, no run is going on, and the
    // settings on screen write as that run did. Otherwise a start is a new export with the
    // settings on screen.
    Q_PROPERTY(bool retryAvailable READ retryAvailable NOTIFY retryAvailableChanged)
    // Why the last run stopped before writing anything (the library is locked by another
    // conversion, no part could be read...); empty after any other end and while a run goes.
    Q_PROPERTY(QString failureReason READ failureReason NOTIFY failureReasonChanged)
    // Computed at every read from the component cache's current folder.
    Q_PROPERTY(QString cacheDirUrl READ cacheDirUrl CONSTANT)
    Q_PROPERTY(int symbolSuccessCount READ symbolSuccessCount NOTIFY resultsListChanged)
    Q_PROPERTY(int footprintSuccessCount READ footprintSuccessCount NOTIFY resultsListChanged)
    Q_PROPERTY(int model3DSuccessCount READ model3DSuccessCount NOTIFY resultsListChanged)
    Q_PROPERTY(int previewSuccessCount READ previewSuccessCount NOTIFY resultsListChanged)
    Q_PROPERTY(int datasheetSuccessCount READ datasheetSuccessCount NOTIFY resultsListChanged)

public:
    // A burst of item updates is announced once, this long after its last update...
    static constexpr int kPublishQuietMs = 150;
    // ...or at the latest this long after its first one, so that a steady stream of updates
    // (one every 100 ms for minutes) still reaches the window.
    static constexpr int kPublishMaxDelayMs = 2000;
    // How long after the end of a run the start buttons take no click.
    static constexpr int kStartHoldMs = 1000;

    ExportProgressViewModel(ParallelExportService *exportService,
                            ComponentService *componentService,
                            ComponentListViewModel *componentList, QObject *parent = nullptr);
    ~ExportProgressViewModel() override;

    // The service that runs the exports this view model shows.
    ParallelExportService *exportService() const { return m_exportService; }
    // The settings on screen. With them set, a retry after the user changed what a run writes
    // (target, folder, library name, export types, formats, modes) starts a new export of the
    // whole list with the settings on screen instead of repeating the previous run's choices;
    // so does a retry for a target that replaces its library as a whole.
    void setExportSettings(ExportSettingsViewModel *settings);
    // The window's own steps beside the runs (see isWindowWorking); Clear Cache goes through
    // them. Without them, Clear Cache clears on the caller's thread.
    void setWindowWork(WindowWork *work);
    WindowWork *windowWork() const;
    // Whether the settings on screen would write other than the last run did.
    Q_INVOKABLE bool runSettingsChanged() const;
    ComponentListViewModel *componentListViewModel() const;
    // How long startHeld lasts after a run ends (kStartHoldMs unless changed; 0: no hold). A
    // hold under way lasts the new length from now (0 ends it).
    void setStartHoldMs(int milliseconds);
    int startHoldMs() const { return m_startHoldMs; }

    int progress() const { return m_progress; }
    QString status() const { return m_status; }
    QString statusText() const;
    bool isExporting() const { return m_isExporting; }
    int successCount() const { return m_successCount; }
    int failureCount() const { return m_failureCount; }
    int totalCount() const { return m_totalCount; }
    QString filterMode() const { return m_filterMode; }
    QVariantList resultsList() const { return m_resultsList; }
    ExportResultListModel *resultsModel() const { return m_resultsModel; }
    QVariantList filteredResultsList() const;
    int filteredSuccessCount() const;
    int filteredFailedCount() const;
    int filteredPendingCount() const;
    int fetchProgress() const { return m_fetchProgress; }
    int processProgress() const { return m_processProgress; }
    int writeProgress() const { return m_writeProgress; }
    bool isStopping() const { return m_isStopping; }
    bool startHeld() const;
    bool isWindowWorking() const;
    bool showsWindowWork() const;
    bool hasCompletedExport() const { return m_hasCompletedExport; }
    bool hasCancelledExport() const { return m_hasCancelledExport; }
    bool retrySupported() const { return m_retrySupported; }
    bool retryAvailable() const { return m_retryAvailable; }
    // In the interface language.
    QString failureReason() const;
    QString cacheDirUrl() const;
    int symbolSuccessCount() const;
    int footprintSuccessCount() const;
    int model3DSuccessCount() const;
    int previewSuccessCount() const;
    int datasheetSuccessCount() const;

    Q_INVOKABLE QString getLastExportedPath() const;
    Q_INVOKABLE bool openLastExportedFolder();
    Q_INVOKABLE void clearCache();
    Q_INVOKABLE int cacheEntryCount() const;
    Q_INVOKABLE void resetExport();
    Q_INVOKABLE void setFilterMode(const QString &mode);
    Q_INVOKABLE void retryComponent(const QString &componentId);
    Q_INVOKABLE void retryFailedComponents();
    Q_INVOKABLE void removeResult(const QString &componentId);
    Q_INVOKABLE QVariantMap getComponentExportStatus(const QString &componentId) const;

signals:
    void progressChanged();
    void statusChanged();
    void isExportingChanged();
    void isStoppingChanged();
    void startHeldChanged();
    void isWindowWorkingChanged();
    void hasCompletedExportChanged();
    void hasCancelledExportChanged();
    void retrySupportedChanged();
    void retryAvailableChanged();
    void failureReasonChanged();
    // A run ended before writing anything; the window shows the reason.
    void exportFailed(const QString &reason);
    void successCountChanged();
    void failureCountChanged();
    void totalCountChanged();
    void resultsListChanged();
    void filterModeChanged();
    void filteredResultsListChanged();
    void stageProgressChanged();

public slots:
    void startExport(const QStringList &componentIds, const QString &outputPath,
                     const QString &libName, bool exportSymbol, bool exportFootprint,
                     bool exportModel3D, int exportModel3DFormat, int exportModel3DPathMode,
                     bool exportPreviewImages, bool exportDatasheet, bool overwriteExistingFiles,
                     bool updateMode, bool debugMode,
                     const QString &symbolLibraryDescription = QString(),
                     const QString &footprintLibraryDescription = QString(),
                     const QString &footprintLibraryKeywords = QString(), int targetFormat = 0);
    void cancelExport();
    // The window controller's call when the user confirms quitting.
    void handleCloseRequest();
    // Patches the preview and datasheet columns of one entry: above 0 exported, 0 failed,
    // below 0 unchanged.
    void updateComponentExportStatus(const QString &componentId, int previewImageExported,
                                     int datasheetExported);

private slots:
    void handlePreloadProgressChanged(const Corvane::PreloadProgress &progress);
    void handlePreloadCompleted(int successCount, int failedCount);
    void handleProgressChanged(const Corvane::ExportOverallProgress &progress);
    void handleItemStatusChanged(const QString &componentId, const QString &typeName,
                                 const Corvane::ExportItemStatus &status);
    void handleTypeCompleted(const QString &typeName, int successCount, int failedCount,
                             int skippedCount);
    void handleCompleted(int successCount, int failedCount);
    void handleCancelled();
    void handleFailed(const QString &error);
    void flushPendingUpdates();
    // The shown texts of the entries' errors and of the failure reason, after a language switch.
    void retranslateMessages();

private:
    // What a start changes of the results before the service answers, kept to be put back
    // when the run ends before writing.
    struct RunRecord
    {
        QVariantList results;
        QStringList componentIds;
        QStringList runArguments;
        int totalCount = 0;
        bool hasCompletedExport = false;
        bool retrySupported = true;
        bool symbolFollowsFootprint = false;
        bool exportSymbol = true;
        bool exportFootprint = true;
        bool exportModel3D = false;
        bool exportPreviewImages = false;
        bool exportDatasheet = false;
    };

    // The status, with the run's notices on the lines below it.
    void setStatus(const QString &status, const QStringList &notices = QStringList());
    void setFailureReason(const QString &reason);
    void updateRetryAvailable();
    // The failed parts a retry can change (not refused by the writer or the target) that are
    // still in the component list, in the order of the results.
    QStringList retryableFailedIds() const;
    RunRecord currentRunRecord() const;
    void restoreRunRecord(const RunRecord &record);
    // Fails every part of the results still unfinished, each of its unfinished types too,
    // with `reason`; true when there was one.
    bool failUnfinishedParts(const QString &reason);
    // The system reason (in the system's words) that every failed part's error carries, when
    // they all carry the same one; empty otherwise.
    QString sharedFailureCause() const;
    // The error every part whose 3D model was not written has, when it is one and the same and
    // carries a system reason (the model folder could not be made); empty otherwise.
    QString sharedModelFailure() const;
    void setRetrySupported(bool supported);
    void setProgress(int progress);
    void setIsExporting(bool exporting);
    void setIsStopping(bool stopping);
    void setStartHeld(bool held);
    void setHasCompletedExport(bool completed);
    void setHasCancelledExport(bool cancelled);
    void beginRun(const QStringList &ids, const QString &statusText);
    void schedulePendingFlush();
    void dropPendingUpdates();
    void recountResults();
    void refreshEntryStatus(QVariantMap &entry) const;
    // Whether a failure of that export type leaves its part written.
    bool modelFailureIsWarning(const QString &typeName) const;
    void resetEntryForRetry(QVariantMap &entry) const;
    QVariantMap freshEntry(const QString &componentId) const;
    // The run flag of one of the five export type names.
    bool typeEnabled(const QString &typeName) const;
    int groupProgress(const ExportOverallProgress &progress, const QStringList &typeNames) const;
    // The entries whose column of that status key reads `state` (success by default).
    int countTypeSuccesses(const QString &statusKey,
                           const QString &state = QStringLiteral("success")) const;
    bool refuseRetry() const;
    void startRetryRun(const QStringList &ids);
    // The start arguments after the part numbers that the settings on screen give, in the
    // order startExport takes them (as the window's start buttons pass them).
    QVariantList screenRunArguments() const;
    // A retry that the settings on screen turn into a new export of the whole list; false
    // when the retry goes ahead as a retry.
    bool restartInsteadOfRetry();
    static QString statusKeyForType(const QString &typeName);

    QPointer<ParallelExportService> m_exportService;
    // What the runs' waits say (what they wait for, and what they left at a stop), shown under
    // the status while the run goes and, of what was left, after a stop.
    RunStopLines *m_runLines = nullptr;
    QPointer<WindowWork> m_windowWork;
    ComponentService *m_componentService = nullptr;
    QPointer<ComponentListViewModel> m_componentListViewModel;
    QPointer<ExportSettingsViewModel> m_exportSettings;
    // The start arguments after the part numbers of the last run, as texts.
    QStringList m_runArguments;
    QString m_status = QStringLiteral("Ready");
    // The status's first line and the notices below it, as they were made: the window says each
    // in its language of the moment.
    QString m_statusLine = m_status;
    QStringList m_statusNotices;
    int m_progress = 0;
    bool m_isExporting = false;
    QStringList m_lastComponentIds;
    // Notices of the run (a library replaced, and where its previous content is kept, a killed
    // run's commit finished, a library table left as it was), shown under the final status.
    QStringList m_notices;
    int m_totalCount = 0;
    int m_successCount = 0;
    int m_failureCount = 0;
    QString m_filterMode = QStringLiteral("all");
    QVariantList m_resultsList;
    ExportResultListModel *m_resultsModel = nullptr;
    QHash<QString, int> m_resultIndexById;
    QTimer *m_updateTimer = nullptr;
    // Started by the first unpublished change and not restarted: caps the delay of a stream.
    QTimer *m_publishDeadlineTimer = nullptr;
    bool m_hasPendingUpdates = false;
    int m_fetchProgress = 0;
    int m_processProgress = 0;
    int m_writeProgress = 0;
    bool m_isStopping = false;
    bool m_startHeld = false;
    int m_startHoldMs = kStartHoldMs;
    QTimer *m_startHoldTimer = nullptr;
    bool m_hasCompletedExport = false;
    bool m_hasCancelledExport = false;
    bool m_retrySupported = true;
    bool m_retryAvailable = false;
    QString m_failureReason;
    // The results as they were when the current run started, and whether the run has reported
    // any part since.
    RunRecord m_recordBeforeRun;
    bool m_runReportedParts = false;
    // Counts the runs begun, so that a deferred start finds whether its run still goes.
    quint64 m_runNumber = 0;
    bool m_exportSymbol = true;
    bool m_symbolFollowsFootprint = false;
    bool m_exportFootprint = true;
    bool m_exportModel3D = false;
    bool m_exportPreviewImages = false;
    bool m_exportDatasheet = false;
};

} // namespace Corvane
