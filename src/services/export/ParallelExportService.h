#pragma once

#include "model/ComponentData.h"
#include "services/export/ExportRecords.h"
#include "services/export/LibraryLock.h"

#include <QList>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QSet>
#include <QSharedPointer>
#include <QStringList>

#include <atomic>
#include <memory>
#include <utility>

class QThread;

namespace Corvane {

class ComponentService;
class ExportTypeStage;
struct ExportPlan;

// The one way into exporting. One object runs one run at a time: it preloads the component
// data of a list of part numbers (from the component service, or from the component cache
// without one), decides from the run's options which stages run, starts them all at once,
// merges what they report into one ExportOverallProgress and ends the run as completed,
// cancelled or failed. Late reports of an abandoned or cancelled run are dropped by the run
// generation; stages released while their threads still work stay alive until they finish.
//
// Lives on the thread that created it; every operation is called there. m_mutex guards
// m_progress; signals are emitted without it.
class ParallelExportService : public QObject
{
    Q_OBJECT

public:
    explicit ParallelExportService(QObject *parent = nullptr);
    // Cancels every stage and waits (30 s each) for it before deleting it.
    ~ParallelExportService() override;

    void setComponentService(ComponentService *service);
    void setOptions(const ExportOptions &options);
    ExportOptions options() const;
    void setOutputPath(const QString &path);
    bool isBusy() const;
    // The stop of the program (the console's SIGINT and SIGTERM): each run's own stop, which
    // cancelExport sets and every wait of the run looks at (ExportOptions::stop), is also
    // stopped by it, and reports where it reports. A wait that the program's stop ends while
    // startExport waits for another run's commit ends the run as cancelled.
    void setStopSource(const RunStop &stop) { m_stopSource = stop; }
    RunStop stopSource() const { return m_stopSource; }

    void startPreload(const QStringList &componentIds);
    // Starts the export of the preloaded parts. When the output folder records a commit (a
    // live one of another run, or a dead run's to finish, whose library table rows may wait for
    // a table another conversion holds), this run's recovery of the folder waits and finishes
    // it on a thread of its own before it reads the libraries, and the run begins once that has
    // ended: startExport returns meanwhile (the service is busy, and a second start is refused),
    // and a cancel or the program's stop ends the wait and the run as cancelled, nothing of it
    // begun. Otherwise the export has begun (or ended) when it returns.
    void startExport();
    // Stops the run. Each library stage is stopped before this returns: a commit of the
    // libraries in progress has finished (or failed and was undone) by then, and one not yet
    // begun never begins.
    void cancelExport();
    // The final paths the library stages of the last export committed so far (libraries,
    // their tables and 3D models when committed with them); after cancelExport, everything
    // the run ever commits.
    QStringList committedLibraryPaths() const;

    // The detailed report of a run, "corvane_export_detailed_report.md" in the output folder;
    // written only in debug mode. `now` stamps it (the current time when invalid).
    static void writeDetailedReport(const QString &reason, const ExportOptions &options,
                                    const ExportOverallProgress &progress,
                                    const QDateTime &now = QDateTime());
    // The text of that report.
    static QString detailedReportText(const QString &reason, const ExportOptions &options,
                                      const ExportOverallProgress &progress, const QDateTime &now);
    // Logs the network client's statistics under the trace reason.
    static void logNetworkRuntimeStats(const QString &reason);

signals:
    void preloadProgressChanged(const Corvane::PreloadProgress &progress);
    void preloadCompleted(int successCount, int failedCount);
    void progressChanged(const Corvane::ExportOverallProgress &progress);
    void itemStatusChanged(const QString &componentId, const QString &typeName,
                           const Corvane::ExportItemStatus &status);
    void typeCompleted(const QString &typeName, int successCount, int failedCount,
                       int skippedCount);
    void completed(int successCount, int failedCount);
    void cancelled();
    void failed(const QString &error);

private slots:
    void onPreloadItemCompleted(const QString &componentId, bool success, const QString &error);
    void onExportTypeProgressChanged(const QString &typeName,
                                     const Corvane::ExportTypeProgress &progress);
    void onExportTypeCompleted(const QString &typeName, int successCount, int failedCount,
                               int skippedCount);
    void onExportItemStatusChanged(const QString &componentId, const QString &typeName,
                                   const Corvane::ExportItemStatus &status);
    void processNextPreloadBatch();
    void onAllComponentDataCollected(const QList<Corvane::ComponentData> &componentDataList);
    void
    onAllComponentDataCollectedWithErrors(const QList<Corvane::ComponentData> &componentDataList,
                                          const QMap<QString, QString> &failedComponents);

private:
    // Whether "<outputRoot>/.tmp" records a commit (a dead run's to finish, a live one's to wait
    // for): the folder's recovery may then wait, and is done beside the caller's thread.
    static bool holdsCommitRecords(const QString &outputRoot);
    // The rest of startExport, once the output folder's recovery said `recovered`.
    void beginExport(QStringList recovered);
    // Ends the wait for another run's commit (stopped, or over) and begins the export, or ends
    // the run as cancelled when it was stopped. Joins the waiting thread.
    void endCommitWait();
    // Joins the thread that waits for another run's commit, if there is one, and drops a late
    // end of its wait.
    void joinCommitWait();
    void startStage(ExportTypeStage *stage, const QString &typeName, const QStringList &ids,
                    qint64 generation);
    void createStages(const ExportPlan &plan, qint64 generation);
    void refreshPreloadedInfo();
    void storeTypeProgress(const QString &typeName, const ExportTypeProgress &progress);
    // A stage's texts with the paths of the run's staging and scratch folders replaced by the
    // user's own (ExportPathText).
    void showUserPaths(ExportItemStatus &status) const;
    void showUserPaths(ExportTypeProgress &progress) const;
    void onAllStagesCompleted();
    QPair<int, int> countItemStatuses() const;
    bool mirrorsFootprintToModel3D() const;

    // After a cancel, once the stages `running` (by type) are cancelled: every part that no
    // commit wrote fails as cancelled, and a part a commit wrote whose report had not come yet
    // succeeds. Returns the changed items (type, part number, status) for the signals.
    QList<std::pair<QString, QPair<QString, ExportItemStatus>>>
    settleCancelledParts(const QMap<QString, ExportTypeStage *> &running);
    void releaseStage(const QString &typeName, ExportTypeStage *stage);
    void retainStage(ExportTypeStage *stage);
    void retireAllStages();
    void purgeRetiredStages();
    // Lets go of the output library once no stage of this service works on it any more.
    void releaseLibraryLockWhenIdle();
    static bool isStageBusy(const ExportTypeStage *stage);
    // Adds what a library stage committed to m_committedLibraryPaths.
    void noteCommittedLibraries(ExportTypeStage *stage);

    void emitProgress();
    void writeReport(const QString &reason);

    void cancelPreload();
    void handlePreloadResult(const QList<ComponentData> &componentDataList,
                             const QMap<QString, QString> &failedComponents);
    bool answersPreload(const QList<ComponentData> &componentDataList,
                        const QMap<QString, QString> &failedComponents) const;
    void finishPreloadWithoutFetch();
    // The part's record from the component cache, its geometry parked; its datasheet and OBJ
    // model only when `options` write them.
    static QSharedPointer<ComponentData> loadPreloadDataFromCache(const QString &componentId,
                                                                  const ExportOptions &options);
    static void ensureModel3DFromFootprint(ComponentData &data);
    static void mergeCachedComponentData(ComponentData &held,
                                         const QSharedPointer<ComponentData> &cached);
    static bool isUsable(const ComponentData &data);

    ExportOptions m_options;
    QStringList m_componentIds;
    // The parts of the current run, kept from the cache's disk-limit trim (see startPreload).
    QStringList m_retainedIds;
    QMap<QString, QSharedPointer<ComponentData>> m_componentData;
    QMap<QString, ExportTypeStage *> m_stages;
    QList<QPointer<ExportTypeStage>> m_retiredStages;
    ComponentService *m_componentService = nullptr;
    ExportOverallProgress m_progress;
    mutable QMutex m_mutex;
    bool m_preloadCompleted = false;
    int m_activeStageCount = 0;
    std::atomic<bool> m_cancelled{false};
    RunStop m_stopSource = RunStop::make();
    // The stop of the current run (a child of m_stopSource).
    RunStop m_runStop = m_stopSource.child();
    int m_preloadCursor = 0;
    qint64 m_runGeneration = 0;

    // Part numbers the component service was asked for (the valid ones of the run).
    QSet<QString> m_requestedIds;
    // Preload failures decided before any fetch (malformed part numbers).
    QMap<QString, QString> m_rejectedIds;
    // Of the current export: parts without usable data, and the types a stage feeds.
    QSet<QString> m_missingIds;
    QSet<QString> m_fedTypes;
    // What the recovery of a dead run's commit into the output folder said before the export
    // began, shown with the notices of its first type.
    QStringList m_recoveryNotices;
    QString m_recoveryNoticeType;
    // While startExport waits for another run's commit into the output folder: the thread that
    // waits, what the folder's recovery said, and the number of the wait (a late end of a wait
    // already ended is dropped by it).
    QThread *m_commitWait = nullptr;
    std::shared_ptr<QStringList> m_commitWaitNotices;
    quint64 m_commitWaitNumber = 0;
    // Held from the start of an export until its last stage has ended: no other run, in this
    // process or another, writes the same library meanwhile.
    LibraryLock m_libraryLock;
    // What the library stages of the current export committed (see committedLibraryPaths).
    QStringList m_committedLibraryPaths;
};

} // namespace Corvane
