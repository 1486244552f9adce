#pragma once

#include "bom/BomParser.h"
#include "model/ComponentData.h"
#include "services/component/FetchedComponentStore.h"
#include "services/component/FetchingComponent.h"
#include "utils/RunStop.h"

#include <QByteArray>
#include <QImage>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <optional>

namespace Corvane {

class ComponentQueueManager;
class EasyedaApi;
class LcscImageService;
class ParallelFetchContext;
struct CadFetchTaskResult;

// The one way to component data for the window, the command line and the export preload.
//
// Fetches one part (fetchComponentData) or a batch (fetchMultipleComponentsData) by LCSC part
// number: from what it already holds, from the component cache, or from the EasyEDA components
// service; asks the catalogue search for manufacturer part, datasheet address and preview
// images; and reports everything through signals whose first argument is the upper-case part
// number. Part numbers may be given in any letter case.
//
// Created and used on the GUI thread. The class is a thin facade: the request road
// (ComponentRequestCoordinator, ComponentCadFetchCoordinator, ComponentCacheLoadCoordinator),
// the media callbacks (ComponentMediaCallbackCoordinator) and the batch handlers work on its
// members. CAD requests block a thread of their own pool, sized to the fetch cap (10, or 5 with
// weak-network support), so cache loads and metadata saves on Qt's global pool never queue
// behind network waits.
//
// Locks: m_fetchingMutex guards m_fetchingComponents and is taken before the component cache's
// locks; it is never held while a signal is emitted, the fetched-data store or the cache's save
// operations are called, or another lock of this class is taken.
class ComponentService : public QObject
{
    Q_OBJECT

public:
    explicit ComponentService(QObject *parent = nullptr);
    ~ComponentService() override;

    void fetchComponentData(const QString &componentId, bool fetch3DModel);
    void fetchComponentDataInternal(const QString &componentId, bool fetch3DModel);
    // Fetches the parts as one batch, at most `maxConcurrent` at a time. The batch always ends
    // with exactly one allComponentsDataCollected / allComponentsDataCollectedWithErrors pair:
    // when every part has finished, or at the batch time-out with the parts still pending
    // reported as timed out. A call made while a batch runs is refused, and reported by a pair
    // of its own that names each of its parts as not run.
    //
    // The batch of a run is given the run's `stop`: each part's fetch waits as it says (names the
    // part past a second, ends at the stop saying what it left).
    void fetchMultipleComponentsData(const QStringList &componentIds, bool fetch3DModel,
                                     const RunStop &stop);
    // The stop of the running batch; when none runs, a stop of the service's own.
    RunStop batchStop();

    // A copy of the held record of the part (a default record when none is held).
    ComponentData getComponentData(const QString &componentId) const;
    // Sets the part's description in its held symbol and footprint. Readers that took a copy
    // earlier keep the objects they have; the edit gives the part fresh ones.
    void updateComponentData(const QString &componentId, const QString &description);
    void updateCache(const QString &componentId, const ComponentData &data);

    void cancelRequest(const QString &componentId);
    void cancelAllRequests();
    void abortBatchFetch();
    void clearCache();

    void fetchBatchPreviewImages(const QStringList &componentIds);

    // The part numbers in a free text (pasted or typed), upper-case, each once, in order.
    QStringList extractComponentIds(const QString &text) const;
    // Why a BOM file was refused or could not be read to its end: a text of the catalogue
    // (context "ComponentService") and its arguments, so that the window shows it in whichever
    // language it switches to.
    struct BomProblem
    {
        const char *source = nullptr;
        QStringList arguments;
        // A workbook that could not be read: its reason, the source's one argument, is worked
        // out again with the text so that the whole line is in one language.
        std::optional<BomParser::ReadProblem> workbook;

        bool isEmpty() const { return source == nullptr; }
        // In the current language; empty when there is no problem.
        QString text() const;
    };
    // The part numbers of a BOM file (CSV, text or Excel); empty when it cannot be read. Reads
    // the file on the calling thread. With `problem`, says there why a file that was refused or
    // could not be read to its end gave nothing (empty when nothing did).
    QStringList parseBomFile(const QString &filePath, BomProblem *problem) const;
    // The same, with the problem in the current language.
    QStringList parseBomFile(const QString &filePath, QString *problem = nullptr) const;

    void setOutputPath(const QString &path);
    QString outputPath() const { return m_outputPath; }

    // The concurrency cap of batches and of the CAD fetch pool.
    int maxConcurrent() const { return m_maxConcurrent; }
    // The total time a batch may take (300000 ms by default). Tools and tests shorten it.
    void setBatchTimeoutMs(int ms);
    int batchTimeoutMs() const;
    // Whether a batch runs.
    bool isBatchRunning() const { return m_parallelFetchContext != nullptr; }

    // True for at least 5 bytes beginning with "%PDF-".
    static bool isPdfData(const QByteArray &bytes);

    // The fetched-data store (the last complete record per upper-case part number).
    void storeFetchedData(const QString &componentId, const ComponentData &data);
    bool replaceFetchedData(const QString &componentId, const ComponentData &data);
    bool updateFetchedData(const QString &componentId, const QString &description);
    void removeFetchedDataUnlessValid(const QString &componentId);
    ComponentData fetchedDataFor(const QString &componentId) const;
    void clearFetchedData();

    // Completion of a network step and of a parse: applies the result when the part's entry
    // still carries the request's `token`.
    void applyCadParseResult(const CadFetchTaskResult &result, quint64 token);
    // Failure report; token 0 skips the request check.
    void reportFetchError(const QString &componentId, const QString &error, quint64 token);

signals:
    void componentInfoReady(const QString &componentId, const Corvane::ComponentData &data);
    void cadDataReady(const QString &componentId, const Corvane::ComponentData &data);
    void model3DReady(const QString &uuid, const QString &filePath);
    void previewImageReady(const QString &componentId, const QImage &image, int imageIndex);
    void previewImageDataReady(const QString &componentId, const QByteArray &imageData,
                               int imageIndex);
    void previewImageFailed(const QString &componentId, const QString &error);
    void allImagesReady(const QString &componentId, const QStringList &imagePaths);
    void previewImagesReady(const QString &componentId, const QStringList &encodedImages);
    void fetchError(const QString &componentId, const QString &error);
    void allComponentsDataCollected(const QList<Corvane::ComponentData> &componentDataList);
    void
    allComponentsDataCollectedWithErrors(const QList<Corvane::ComponentData> &componentDataList,
                                         const QMap<QString, QString> &failedComponents);
    void lcscDataUpdated(const QString &componentId, const QString &manufacturerPart,
                         const QString &datasheetUrl, const QStringList &imageUrls);
    void datasheetReady(const QString &componentId, const QByteArray &datasheetData);

private slots:
    void handleComponentInfoFetched(const QString &componentId, const QJsonObject &data);
    void handleCadDataFetched(const QString &componentId, const QJsonObject &data);
    void handleFetchError(const QString &errorMessage);
    void handleImageReady(const QString &componentId, const QByteArray &imageData, int imageIndex);
    void handleLcscDataReady(const QString &componentId, const QString &manufacturerPart,
                             const QString &datasheetUrl, const QStringList &imageUrls);
    void handleDatasheetReady(const QString &componentId, const QByteArray &datasheetData);
    void handleAllImagesReady(const QString &componentId, const QStringList &imagePaths);
    void handlePreviewImageError(const QString &componentId, const QString &error);
    void handleFetchErrorWithId(const QString &componentId, const QString &error);

private:
    friend class ComponentRequestCoordinator;
    friend class ComponentCadFetchCoordinator;
    friend class ComponentCacheLoadCoordinator;
    friend class ComponentMediaCallbackCoordinator;

    void onComponentDataCollected(const QString &componentId, const ComponentData &data);
    void onComponentFetchFailed(const QString &componentId, const QString &error);
    void handleQueueTimeout();
    void handleBatchCompleted(const QList<ComponentData> &data);
    void resetQueueState();
    // The running batch's context, read under m_queueMutex.
    ParallelFetchContext *currentBatch();
    // The cache generation of the part's entry, 0 when it has none.
    quint64 entryGeneration(const QString &componentId);
    // The request token of the part's entry, 0 when it has none.
    quint64 entryToken(const QString &componentId);
    // A request token never handed out before in this process.
    static quint64 nextRequestToken();

    EasyedaApi *m_easyedaApi = nullptr;
    LcscImageService *m_imageService = nullptr;
    QMutex m_fetchingMutex;
    QMutex m_currentIdMutex;
    FetchedComponentStore m_fetchedData;
    QMap<QString, FetchingComponent> m_fetchingComponents;
    QString m_currentComponentId;
    ParallelFetchContext *m_parallelFetchContext = nullptr;
    QMutex m_queueMutex;
    ComponentQueueManager *m_queueManager = nullptr;
    int m_maxConcurrent = 10;
    bool m_batchFetch3DModel = true;
    RunStop m_batchStop = RunStop::make(); // guarded by m_queueMutex
    QString m_outputPath;
};

} // namespace Corvane
