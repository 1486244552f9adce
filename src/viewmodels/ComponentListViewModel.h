#pragma once

#include "model/ComponentData.h"
#include "services/component/ComponentService.h"
#include "viewmodels/ComponentFilterState.h"
#include "viewmodels/ValidationFetchQueue.h"

#include <QAbstractListModel>
#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

class QTimer;

namespace Corvane {

class ComponentListItemData;
class ComponentService;
class ValidationStateManager;

// The user's component list as the window sees it: one row object (ComponentListItemData) per
// LCSC part number, in the order they were added, published through the single role "itemData".
//
// Adding a part number appends a row in the phase "validating" and asks the component service
// for the part's data; the service's answers turn the row "completed" or "failed". Many part
// numbers at once (a paste, a BOM file, free text) go through a pending queue that a 50 ms pump
// inserts in blocks of at most 50 rows; once it is drained, a fetch window asks the service for
// at most 5 or 10 parts at a time (ConfigService::maxConcurrentRequests). When every part of a
// validation cycle has an outcome the list emits previewFetchRequested; the window answers with
// fetchPreviewImages, and the images that arrive are applied to the rows every 120 ms.
//
// Bursts are coalesced: the count signals come at most once per 150 ms (300 ms at the start of a
// batch of 20 or more), a row's name and package changes are announced at most once per 100 ms,
// and a row's content never goes through the model's dataChanged.
//
// Everything runs on the GUI thread; only a BOM file is parsed on Qt's global pool. Three
// mutexes guard the shared containers (the rows and their index, the pending previews, the
// pending row updates); none is held together with another or while a signal is emitted.
class ComponentListViewModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(int componentCount READ componentCount NOTIFY componentCountChanged)
    Q_PROPERTY(QString bomFilePath READ bomFilePath NOTIFY bomFilePathChanged)
    // The chosen BOM file's name as the window shows it: decoded from its address, with its
    // control characters escaped.
    Q_PROPERTY(QString bomFileName READ bomFileName NOTIFY bomFilePathChanged)
    Q_PROPERTY(QString bomResult READ bomResult NOTIFY bomResultChanged)
    // The same result as the window shows it: in the interface language.
    Q_PROPERTY(QString bomResultText READ bomResultText NOTIFY bomResultChanged)
    // Whether bomResult says that the last BOM file gave nothing (shown as an error).
    Q_PROPERTY(bool bomFailed READ bomFailed NOTIFY bomResultChanged)
    Q_PROPERTY(
        bool hasInvalidComponents READ hasInvalidComponents NOTIFY hasInvalidComponentsChanged)
    Q_PROPERTY(QString filterMode READ filterMode NOTIFY filterModeChanged)
    Q_PROPERTY(int filteredCount READ filteredCount NOTIFY filteredCountChanged)
    Q_PROPERTY(int validatingCount READ validatingCount NOTIFY filteredCountChanged)
    Q_PROPERTY(int validCount READ validCount NOTIFY filteredCountChanged)
    Q_PROPERTY(int invalidCount READ invalidCount NOTIFY filteredCountChanged)
    Q_PROPERTY(bool isScrolling READ isScrolling NOTIFY isScrollingChanged)
    Q_PROPERTY(bool validationReadyHint READ validationReadyHint NOTIFY attentionStateChanged)
    Q_PROPERTY(bool previewReadyHint READ previewReadyHint NOTIFY attentionStateChanged)

public:
    // The one role: the row's ComponentListItemData object.
    enum Roles { ItemDataRole = Qt::UserRole + 1 };

    // The service is not owned; start-up passes the process's service and no parent.
    explicit ComponentListViewModel(ComponentService *service, QObject *parent = nullptr);
    ~ComponentListViewModel() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The row object of an upper-case part number, or null.
    ComponentListItemData *findItem(const QString &componentId) const;

public slots:
    // A typed text: its part number (componentIdOfText), else every part number found in it as
    // free text. addComponentsBatch reads each of its texts so.
    void addComponent(const QString &componentId);
    void removeComponent(int index);
    void removeComponentById(const QString &componentId);
    void clearComponentList();
    void addComponentsBatch(const QStringList &componentIds);
    void processNextBatchAdd();
    void pasteFromClipboard();
    void copyAllComponentIds();
    // filePath: a local path or a "file:///" address.
    void selectBomFile(const QString &filePath);
    void fetchComponentData(const QString &componentId, bool fetch3DModel = true);
    void setOutputPath(const QString &path);
    QString outputPath() const;
    void refreshComponentInfo(int index);
    void retryAllInvalidComponents();
    QStringList getAllComponentIds() const;
    void copyToClipboard(const QString &text);
    void setFilterMode(const QString &mode);
    QString filterMode() const;
    int filteredCount() const;
    int validatingCount() const;
    int validCount() const;
    int invalidCount() const;
    bool isScrolling() const;
    bool validationReadyHint() const;
    bool previewReadyHint() const;
    void setScrolling(bool scrolling);
    void fetchPreviewImages(const QStringList &componentIds);
    // A value of 0 or more sets the flag to value > 0; a negative value leaves it.
    void updateExportStatus(const QString &componentId, int previewImageExported,
                            int datasheetExported);
    void dismissAttentionHints();
    void updateComponentDescription(const QString &componentId, const QString &description);
    int componentCount() const;
    QString bomFilePath() const;
    QString bomFileName() const;
    QString bomResult() const;
    QString bomResultText() const;
    bool bomFailed() const { return m_bomFailed; }
    bool hasInvalidComponents() const;

signals:
    void componentCountChanged();
    void bomFilePathChanged();
    void bomResultChanged();
    void hasInvalidComponentsChanged();
    void filterModeChanged();
    void filteredCountChanged();
    void isScrollingChanged();
    // A typed text was added or refused: the part number, or the refused text with its
    // invisible characters written out (writeOutInvisibleCharacters).
    void componentAdded(const QString &componentId, bool success, const QString &message);
    void componentRemoved(const QString &componentId);
    void listCleared();
    void pasteCompleted(int added, int skipped);
    void outputPathChanged();
    void attentionStateChanged();
    void previewFetchRequested();

private slots:
    void handleComponentInfoReady(const QString &componentId, const Corvane::ComponentData &data);
    void handleCadDataReady(const QString &componentId, const Corvane::ComponentData &data);
    void handleModel3DReady(const QString &uuid, const QString &filePath);
    void handleFetchError(const QString &componentId, const QString &error);
    void handleLcscDataUpdated(const QString &componentId, const QString &manufacturerPart,
                               const QString &datasheetUrl, const QStringList &imageUrls);
    void handleDatasheetReady(const QString &componentId, const QByteArray &datasheetData);
    // After a change of the interface language: rows whose error is a text of our catalogue
    // announce it again, in the new language.
    void retranslateErrorMessages();

private:
    bool containsComponent(const QString &componentId) const;
    QStringList extractComponentIds(const QString &text) const;
    int rowTotal() const;
    bool everyRowValid() const;

    // Count refresh: coalesces the count signals (150 ms, or 300 ms while a large batch is
    // still queued).
    void scheduleCountUpdate();
    void onCountUpdateTimeout();
    void onLargeBatchTimeout();
    void recountStatuses();
    void updateHasInvalidComponents();
    void rebuildIndex();

    // The validation fetch window.
    void startQueuedValidationFetches();
    void startNextValidationFetch();
    // Starts queued fetches in the places of the window free now, while the queue holds some.
    void fillValidationFetchWindow();
    // An outcome of a part: frees its place in the fetch window and queues the refill.
    void settleValidationFetch(const QString &componentId);
    void onValidationFetchSettled();
    void handleBomParsed(const QStringList &componentIds,
                         const ComponentService::BomProblem &problem, const QString &localPath);
    // Queues the part numbers that have no row and are not queued yet; returns how many.
    int queueBatch(const QStringList &componentIds);
    // Batch-adds the part numbers that have no row yet; returns how many those were.
    int addUnlisted(const QStringList &componentIds);

    // Answers of the component service about previews, and the coalesced flushes.
    void onValidationCompleted(const QStringList &validatedIds);
    void onPreviewImageReady(const QString &componentId, const QImage &image, int imageIndex);
    void onPreviewImageFailed(const QString &componentId, const QString &error);
    void onPreviewImagesReady(const QString &componentId, const QStringList &encodedImages);
    void markPreviewSettled(const QString &componentId);
    void flushPendingPreviews();
    void flushPendingRowUpdates();
    void enqueueRowUpdate(ComponentListItemData *row);
    // Counts rows asked for again into the running validation cycle, or starts one for them.
    void joinValidationCycle(const QStringList &componentIds);
    // Asks the service again for rows, through the import's fetch window while one runs.
    void requestRevalidation(const QStringList &componentIds);
    // The five setters of a row that is asked for again.
    static void markRevalidating(ComponentListItemData *row);

    ComponentService *m_componentService = nullptr;
    QList<ComponentListItemData *> m_componentList;
    QHash<QString, int> m_componentIdIndex;
    mutable QMutex m_mutex;
    QString m_outputPath;
    QString m_bomFilePath;
    QString m_bomResult;
    bool m_bomFailed = false;
    // What bomResultText shows: the kind of the last result, its counts and the refusal.
    enum class BomOutcome { None, Parsing, Imported, NoPartNumbers, Refused };
    BomOutcome m_bomOutcome = BomOutcome::None;
    int m_bomAdded = 0;
    int m_bomSkipped = 0;
    ComponentService::BomProblem m_bomProblem;
    bool m_hasInvalidComponents = false;
    ValidationStateManager *m_validationStateManager = nullptr;
    ComponentFilterState m_filterState;
    bool m_isScrolling = false;
    ValidationFetchQueue m_validationFetchQueue;
    QMutex m_previewMutex;
    QMap<QString, QStringList> m_pendingPreviewLists;
    QMap<QString, QMap<int, QString>> m_pendingPreviewImages;
    QTimer *m_previewFlushTimer = nullptr;
    QStringList m_pendingBatchIds;
    int m_pendingBatchTotal = 0;
    // Rows the pump inserted whose validations join the cycle only when the queue drains.
    QSet<QString> m_uncountedBatchIds;
    QTimer *m_batchTimer = nullptr;
    QMutex m_rowUpdateMutex;
    QList<QPointer<ComponentListItemData>> m_pendingRowUpdates;
    QTimer *m_rowUpdateTimer = nullptr;
    QTimer *m_countUpdateTimer = nullptr;
    bool m_largeBatchMode = false;
    QTimer *m_largeBatchTimer = nullptr;
    int m_deferredCountUpdates = 0;
    bool m_countUpdateScheduled = false;
    bool m_batchFetchWindow = false;
    QSet<QString> m_pendingPreviewIds;
    bool m_validationReadyHint = false;
    bool m_previewReadyHint = false;
};

} // namespace Corvane
