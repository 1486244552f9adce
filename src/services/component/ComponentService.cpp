/*
 * Carries part requests from the first call to the emitted result, singly or as a batch. A request
 * has an entry in m_fetchingComponents; the outcome of a fetch comes back through
 * applyCadParseResult() or reportFetchError(), which check it against that entry, update the
 * fetched data and emit a signal. In a batch, m_queueManager decides when a part is requested and
 * a ParallelFetchContext collects the outcomes, the last of which leads to handleBatchCompleted()
 * and the closing pair of signals. Locks are released before signals go out, because receivers may
 * call back in.
 */
#include "services/component/ComponentService.h"

#include "bom/BomParser.h"
#include "bom/XlsxDocument.h"
#include "core/config/ConfigService.h"
#include "core/i18n/RetranslatableText.h"
#include "core/network/EasyedaApi.h"
#include "core/network/NetworkClient.h"
#include "export/core/ExportMessageText.h"
#include "services/cache/ComponentCacheService.h"
#include "services/component/CadResponseParser.h"
#include "services/component/ComponentCadFetchCoordinator.h"
#include "services/component/ComponentInfoParser.h"
#include "services/component/ComponentMediaCallbackCoordinator.h"
#include "services/component/ComponentQueueManager.h"
#include "services/component/ComponentRequestCoordinator.h"
#include "services/component/LcscImageService.h"
#include "services/component/ParallelFetchContext.h"
#include "utils/TextUtils.h"

#include <QAtomicInteger>
#include <QCoreApplication>
#include <QDebug>
#include <QJsonDocument>
#include <QMutexLocker>
#include <QSet>
#include <QTime>

#include <cstdlib>
#include <exception>
#include <new>

namespace Corvane {

namespace {

// The failures of a batch, said again in the language of the moment where they are shown.
QString batchTimeoutText(int timeoutMs)
{
    // The 'g' format drops trailing zeros: 300000 ms is shown as 300 and 1500 ms as 1.5.
    return RetranslatableText::made([timeoutMs] {
        return QCoreApplication::translate("ComponentService", "获取超时（批量任务 %1 秒内未完成）")
            .arg(QString::number(timeoutMs / 1000.0, 'g', 6));
    });
}

QString batchRefusedText()
{
    return RetranslatableText::made([] {
        return QCoreApplication::translate("ComponentService",
                                           "已有批量获取正在进行，本次批量请求未执行");
    });
}

} // namespace

ComponentService::ComponentService(QObject *parent)
    : QObject(parent)
    , m_maxConcurrent(ConfigService::instance()->maxConcurrentRequests())
    , m_batchFetch3DModel(true)
{
    // A failure in here ends the process instead of leaving a half-built service. Later code
    // relies on that where it uses m_queueManager without a null check.
    try {
        m_easyedaApi = new EasyedaApi();
        m_easyedaApi->setParent(this);
        m_easyedaApi->setWeakNetworkSupport(ConfigService::instance()->getWeakNetworkSupport());
        m_imageService = new LcscImageService(this);
        m_queueManager = new ComponentQueueManager(m_maxConcurrent, this);
        // m_batchFetch3DModel is read at each hand-out, so it has to be set before the queue
        // starts. A part served from held data reports its completion while this emission is still
        // running.
        connect(m_queueManager, &ComponentQueueManager::requestReady, this,
                [this](const QString &componentId) {
                    fetchComponentDataInternal(componentId, m_batchFetch3DModel);
                });
        connect(m_queueManager, &ComponentQueueManager::queueEmpty, this,
                [] { qDebug() << "ComponentService: Queue empty signal received"; });
        connect(m_queueManager, &ComponentQueueManager::timeout, this,
                &ComponentService::handleQueueTimeout);
    } catch (const std::bad_alloc &error) {
        qCritical() << "ComponentService: Memory allocation failed:" << error.what();
        std::abort();
    } catch (...) {
        qCritical() << "ComponentService: Failed to initialize sub-services!";
        std::abort();
    }
    ComponentCadFetchCoordinator::setPoolSize(m_maxConcurrent);

    connect(m_imageService, &LcscImageService::imageReady, this,
            &ComponentService::handleImageReady);
    connect(m_imageService, &LcscImageService::lcscDataReady, this,
            &ComponentService::handleLcscDataReady);
    connect(m_imageService, &LcscImageService::datasheetReady, this,
            &ComponentService::handleDatasheetReady);
    connect(m_imageService, &LcscImageService::allImagesReady, this,
            &ComponentService::handleAllImagesReady);
    connect(m_imageService, &LcscImageService::error, this,
            &ComponentService::handlePreviewImageError);
    if (m_easyedaApi) {
        connect(m_easyedaApi, &EasyedaApi::componentInfoFetched, this,
                &ComponentService::handleComponentInfoFetched);
        connect(m_easyedaApi, &EasyedaApi::cadDataFetched, this,
                &ComponentService::handleCadDataFetched);
        connect(m_easyedaApi, qOverload<const QString &>(&EasyedaApi::fetchError), this,
                &ComponentService::handleFetchError);
        connect(m_easyedaApi, qOverload<const QString &, const QString &>(&EasyedaApi::fetchError),
                this, &ComponentService::handleFetchErrorWithId);
    }
    qDebug() << "ComponentService: Initialized successfully.";
}

ComponentService::~ComponentService() = default;

void ComponentService::fetchComponentData(const QString &componentId, bool fetch3DModel)
{
    fetchComponentDataInternal(componentId, fetch3DModel);
}

void ComponentService::fetchComponentDataInternal(const QString &componentId, bool fetch3DModel)
{
    qDebug() << "Fetching component data (internal) for:" << componentId
             << "Fetch 3D:" << fetch3DModel
             << "at:" << QTime::currentTime().toString(QStringLiteral("hh:mm:ss.zzz"));
    {
        // Remembered for handleFetchError(), whose signal carries no part number.
        QMutexLocker locker(&m_currentIdMutex);
        m_currentComponentId = componentId.toUpper();
    }
    ComponentRequestCoordinator::start(*this, componentId, fetch3DModel);
}

ComponentData ComponentService::getComponentData(const QString &componentId) const
{
    return fetchedDataFor(componentId.toUpper());
}

void ComponentService::updateComponentData(const QString &componentId, const QString &description)
{
    updateFetchedData(componentId.toUpper(), description);
}

void ComponentService::updateCache(const QString &componentId, const ComponentData &data)
{
    const QString id = componentId.toUpper();
    storeFetchedData(id, data);
    qDebug() << "ComponentService: Updated cache for" << id;
}

void ComponentService::storeFetchedData(const QString &componentId, const ComponentData &data)
{
    m_fetchedData.store(componentId, data);
}

bool ComponentService::replaceFetchedData(const QString &componentId, const ComponentData &data)
{
    return m_fetchedData.replace(componentId, data);
}

bool ComponentService::updateFetchedData(const QString &componentId, const QString &description)
{
    // Taken before the update, because the old pointers are what tells below whether the fetch
    // entry still shares its objects with the stored data. An entry that a newer fetch has filled
    // with objects of its own is left alone, as is a half that was null before.
    const ComponentData before = m_fetchedData.value(componentId);
    ComponentData after;
    if (!m_fetchedData.updateDescription(componentId, description, &after))
        return false;
    // The fetch entry shared the old objects; it gets the edited ones, so that a later request
    // served from the entry hands out the new description rather than bringing back the old.
    QMutexLocker locker(&m_fetchingMutex);
    auto it = m_fetchingComponents.find(componentId);
    if (it != m_fetchingComponents.end()) {
        if (before.symbolData && it->data.symbolData == before.symbolData)
            it->data.symbolData = after.symbolData;
        if (before.footprintData && it->data.footprintData == before.footprintData)
            it->data.footprintData = after.footprintData;
    }
    return true;
}

void ComponentService::removeFetchedDataUnlessValid(const QString &componentId)
{
    m_fetchedData.removeUnlessValid(componentId);
}

ComponentData ComponentService::fetchedDataFor(const QString &componentId) const
{
    return m_fetchedData.value(componentId);
}

void ComponentService::clearFetchedData()
{
    m_fetchedData.clear();
}

void ComponentService::cancelRequest(const QString &componentId)
{
    const QString id = componentId.toUpper();
    qDebug() << "ComponentService: Cancelling request for component" << id;
    {
        QMutexLocker locker(&m_fetchingMutex);
        // Removing the entry is what makes the cancellation hold: a CAD result that still arrives
        // finds no matching token and is discarded, whatever the network layer manages to stop.
        m_fetchingComponents.remove(id);
    }
    if (m_easyedaApi)
        m_easyedaApi->cancelRequest(id);
    if (m_imageService)
        m_imageService->cancel(id);
    qDebug() << "ComponentService: Request cancelled for component" << id;
}

QStringList ComponentService::extractComponentIds(const QString &text) const
{
    return BomParser::extractComponentIds(text);
}

QString ComponentService::BomProblem::text() const
{
    // A null source stands for "no problem". The pointer is not owned, so it must point to a
    // string that outlives the object, as the literals in parseBomFile() do.
    if (source == nullptr)
        return QString();
    // The catalogue's context is the bare class name.
    const QString text = QCoreApplication::translate("ComponentService", source);
    if (workbook)
        return text.arg(BomParser::workbookProblemText(*workbook));
    switch (arguments.size()) {
    case 0:
        return text;
    case 1:
        return text.arg(arguments.at(0));
    default:
        // Passing both arguments in one call matters: chained arg() calls would also replace a
        // "%2" that came in with the first argument, such as a sheet with that name.
        return text.arg(arguments.at(0), arguments.at(1));
    }
}

QStringList ComponentService::parseBomFile(const QString &filePath, QString *problem) const
{
    // The caller may pass null here, but the overload is always given an object, so the parse
    // takes the same path either way.
    BomProblem found;
    const QStringList ids = parseBomFile(filePath, &found);
    if (problem)
        *problem = found.text();
    return ids;
}

QStringList ComponentService::parseBomFile(const QString &filePath, BomProblem *problem) const
{
    BomParser parser;
    const QStringList ids = parser.parse(filePath);
    if (!problem)
        return ids;
    *problem = BomProblem();
    // Keeps the untranslated source and its arguments apart; BomProblem::text() translates and
    // joins them when asked, so the wording follows the language of that moment.
    const auto refuse = [problem](const char *source, const QStringList &arguments = {}) {
        *problem = BomProblem{source, arguments, std::nullopt};
    };
    const BomParser::ReadProblem &read = parser.problem();
    switch (parser.refusal().status) {
    // A missing file is not reported through the problem; the caller sees only the returned list.
    case LineFileReader::Status::Ok:
    case LineFileReader::Status::Missing:
        break;
    case LineFileReader::Status::NotRegularFile:
        refuse(QT_TRANSLATE_NOOP("ComponentService", "BOM 文件未导入: 它不是普通文件"));
        break;
    case LineFileReader::Status::TooLarge:
        refuse(QT_TRANSLATE_NOOP("ComponentService", "BOM 文件未导入: 文件大于 %1 MiB"),
               {QString::number(LineFileReader::MaxFileBytes / (1024 * 1024))});
        break;
    case LineFileReader::Status::CannotOpen:
        // Text from the system, like the sheet name further down, has its control characters
        // escaped before it enters a message.
        refuse(QT_TRANSLATE_NOOP("ComponentService", "BOM 文件未导入: 无法读取 (%1)"),
               {escapeControlCharacters(parser.refusal().errorText)});
        break;
    case LineFileReader::Status::LineTooLong:
        refuse(QT_TRANSLATE_NOOP("ComponentService", "BOM 文件未导入: 第 %1 行长于 %2 个字符"),
               {QString::number(parser.refusal().lineNumber),
                QString::number(LineFileReader::MaxLineLength)});
        break;
    case LineFileReader::Status::Utf16Truncated:
        refuse(QT_TRANSLATE_NOOP(
            "ComponentService",
            "BOM 文件未导入: 它以 UTF-16 字节顺序标记开头，但字节数为奇数（文件不完整）"));
        break;
    case LineFileReader::Status::Utf16BadSurrogate:
        refuse(
            QT_TRANSLATE_NOOP("ComponentService",
                              "BOM 文件未导入: 第 %1 行不是有效的 UTF-16 文本（有不成对的代理项）"),
            {QString::number(parser.refusal().lineNumber)});
        break;
    }
    // These kinds are looked at after the reader's status, and a match replaces what the switch
    // has set.
    if (read.kind == BomParser::ReadProblem::Kind::UnclosedQuote)
        refuse(QT_TRANSLATE_NOOP("ComponentService",
                                 "BOM 文件未导入: 第 %1 行的引号没有闭合，其后各行无法分开"),
               {QString::number(read.line)});
    else if (read.kind == BomParser::ReadProblem::Kind::TabSeparated)
        refuse(QT_TRANSLATE_NOOP("ComponentService",
                                 "BOM 文件未导入: 第 %1 行的字段以制表符分隔，而 CSV 或文本 BOM "
                                 "只以逗号分隔字段；请另存为以逗号分隔的 CSV"),
               {QString::number(read.line)});
    else if (read.kind == BomParser::ReadProblem::Kind::SheetTooLarge)
        refuse(
            QT_TRANSLATE_NOOP("ComponentService", "BOM 文件未导入: 工作表 \"%1\" 超过 %2 个单元格"),
            {escapeControlCharacters(read.sheet), QString::number(XlsxDocument::MaxCellsPerSheet)});
    else if (read.kind == BomParser::ReadProblem::Kind::WorkbookUnreadable)
        *problem =
            BomProblem{QT_TRANSLATE_NOOP("ComponentService", "BOM 文件未导入: %1"), {}, read};
    else if (read.kind == BomParser::ReadProblem::Kind::NotWorkbook)
        *problem = BomProblem{
            QT_TRANSLATE_NOOP("ComponentService", "BOM 文件未导入: 它不是可读取的工作簿 (%1)"),
            {},
            read};
    return ids;
}

void ComponentService::cancelAllRequests()
{
    qDebug() << "ComponentService: Cancelling all pending component data requests";
    if (m_easyedaApi)
        m_easyedaApi->cancelAllRequests();
    NetworkClient::instance()->cancelAll();
    {
        QMutexLocker locker(&m_fetchingMutex);
        // Drops the entries in one go, so results still under way no longer match a token. The
        // queue and the batch context are not touched here; abortBatchFetch() does that.
        m_fetchingComponents.clear();
    }
    if (m_imageService)
        m_imageService->cancelAll();
    qDebug() << "ComponentService: All pending requests cancelled";
}

void ComponentService::abortBatchFetch()
{
    // Requests are cancelled before the batch state is reset. resetQueueState() disconnects the
    // context and emits nothing, so a caller should not rely on the closing pair of signals after
    // an abort.
    cancelAllRequests();
    resetQueueState();
    qDebug() << "ComponentService: Batch fetch aborted, all state cleared";
}

void ComponentService::clearCache()
{
    // The entries in m_fetchingComponents stay, so a later request for a part can still be served
    // from its entry and then stores the data again.
    clearFetchedData();
    if (m_imageService)
        m_imageService->clearCache();
    ComponentCacheService::instance()->clearMemoryCache();
    qDebug() << "Component cache cleared (including LCSC image service and memory cache)";
}

void ComponentService::fetchBatchPreviewImages(const QStringList &componentIds)
{
    qDebug() << "ComponentService: Fetching batch preview images for" << componentIds.size()
             << "components";
    m_imageService->fetchPreviewImages(componentIds);
}

void ComponentService::setOutputPath(const QString &path)
{
    m_outputPath = path;
}

void ComponentService::setBatchTimeoutMs(int ms)
{
    // Zero and negative values are ignored by the queue manager, which keeps its current limit.
    m_queueManager->setTotalTimeoutMs(ms);
}

int ComponentService::batchTimeoutMs() const
{
    return m_queueManager->totalTimeoutMs();
}

bool ComponentService::isPdfData(const QByteArray &bytes)
{
    // Looks only at the five signature bytes, so an empty reply or an HTML page is turned down
    // while the rest of a document goes unchecked.
    return bytes.size() >= 5 && bytes.startsWith("%PDF-");
}

// Returns 0 when the part has no entry.
quint64 ComponentService::entryGeneration(const QString &componentId)
{
    QMutexLocker locker(&m_fetchingMutex);
    const auto it = m_fetchingComponents.constFind(componentId);
    return it == m_fetchingComponents.constEnd() ? 0 : it->generation;
}

quint64 ComponentService::entryToken(const QString &componentId)
{
    QMutexLocker locker(&m_fetchingMutex);
    const auto it = m_fetchingComponents.constFind(componentId);
    return it == m_fetchingComponents.constEnd() ? 0 : it->token;
}

// fetchAndAddOrdered() returns the value before the addition, so the first token is 1 and the
// second 2, also when threads ask at the same time. Zero stays free for two other meanings:
// entryToken() returns it for a part without an entry, and reportFetchError() takes it as
// "whatever entry there is".
quint64 ComponentService::nextRequestToken()
{
    static QAtomicInteger<quint64> last{0};
    return last.fetchAndAddOrdered(1) + 1;
}

void ComponentService::applyCadParseResult(const CadFetchTaskResult &result, quint64 token)
{
    const QString id = result.componentId;
    // A token names one request, not one part. If a part is requested again while its first fetch
    // is under way, the entry may carry token 8 when the result of token 7 arrives; that result
    // ends here instead of overwriting newer state.
    if (entryToken(id) != token) {
        qDebug() << "ComponentService: Discarding stale CAD result for" << id;
        return;
    }
    if (!result.success) {
        QString otherPart;
        {
            QMutexLocker locker(&m_fetchingMutex);
            const auto it = m_fetchingComponents.constFind(id);
            if (it != m_fetchingComponents.cend() && it->token == token)
                otherPart = it->cachedOtherPart;
        }
        QString error = result.errorMessage;
        // The fetch's own words (the cache's and the network's, made in English, or the
        // service's not found) are said as every shown message of the export says them, in the
        // language of the moment, so that the whole text is in one language and follows a switch.
        if (!otherPart.isEmpty())
            error = RetranslatableText::made([id, otherPart, fetched = error] {
                return QCoreApplication::translate("ComponentService",
                                                   "缓存中 %1 的 CAD 数据属于另一个元器件 %2，"
                                                   "未使用；重新获取失败: %3")
                    .arg(id, otherPart, exportMessageText(fetched));
            });
        reportFetchError(id, error, token);
        return;
    }
    quint64 generation = 0;
    {
        // Checked again under the lock that covers the write, since the entry may have been
        // cancelled or replaced after the first check. The generation is copied out because the
        // cache write comes after the lock is released; it is the one noted when the request
        // began, not the present one.
        QMutexLocker locker(&m_fetchingMutex);
        auto it = m_fetchingComponents.find(id);
        if (it == m_fetchingComponents.end() || it->token != token) {
            qDebug() << "ComponentService: Discarding stale CAD result for" << id;
            return;
        }
        generation = it->generation;
        it->data = result.data;
        it->cadDataReady = true;
        it->isFetching = false;
    }
    updateCache(id, result.data);
    emit cadDataReady(id, result.data);

    ComponentCacheService *cache = ComponentCacheService::instance();
    // One queued step writes the metadata and the CAD file together.
    cache->saveComponentMetadataAsync(id, result.data, generation, true,
                                      QJsonDocument(result.cadData).toJson(QJsonDocument::Compact));
    // Comes last because it may complete the batch and let a receiver start the next one. By then
    // the result is stored, announced and handed to the cache.
    if (isBatchRunning())
        onComponentDataCollected(id, result.data);
}

void ComponentService::reportFetchError(const QString &componentId, const QString &error,
                                        quint64 token)
{
    qWarning() << "Fetch error for component" << componentId << ":" << error;
    const QString id = componentId.toUpper();
    {
        QMutexLocker locker(&m_fetchingMutex);
        auto it = m_fetchingComponents.find(id);
        // With a token, only the request that made the entry can fail it. Token 0 comes from the
        // signal handlers, which know no token, and matches any entry of the part. Without an
        // entry nothing is reported, so a second error for the same request is dropped here.
        if (it == m_fetchingComponents.end() || (token != 0 && it->token != token)) {
            if (token != 0)
                qDebug() << "ComponentService: Discarding stale error for" << componentId;
            return;
        }
        // Erased before anything is announced, so that a receiver asking for the part again gets a
        // fresh request instead of being skipped as a duplicate.
        m_fetchingComponents.erase(it);
    }
    removeFetchedDataUnlessValid(id);
    // The batch is settled first, so its closing pair can go out before the fetchError of its last
    // part. Outside a batch this ends in requestCompleted(), which does nothing while the queue is
    // stopped.
    onComponentFetchFailed(id, error);
    emit fetchError(componentId, error);
}

void ComponentService::handleComponentInfoFetched(const QString &componentId,
                                                  const QJsonObject &data)
{
    const QString id = componentId.toUpper();
    const quint64 current = ComponentCacheService::instance()->cacheGeneration();
    // An answer counts only if its entry was made under the cache's present generation. A part
    // without an entry reads as generation 0 in this comparison.
    if (entryGeneration(id) != current) {
        qDebug() << "ComponentService: Discarding stale component info callback for" << componentId;
        return;
    }
    emit componentInfoReady(id, ComponentInfoParser(id, data));
}

void ComponentService::handleCadDataFetched(const QString &componentId, const QJsonObject &data)
{
    ComponentCadFetchCoordinator::handleDataFetched(*this, componentId, data);
}

void ComponentService::handleFetchError(const QString &errorMessage)
{
    // The signal names no part, so the error goes to the part whose fetch was begun last, whatever
    // token its entry has.
    reportFetchError(m_currentComponentId, errorMessage, 0);
}

void ComponentService::handleFetchErrorWithId(const QString &componentId, const QString &error)
{
    QString id = componentId;
    // During a batch the failing id may be the UUID of a 3D model. It is traced to the part whose
    // entry holds that model; without a match it is used as it came. The locker ends with this
    // block, before reportFetchError() takes the same mutex.
    if (isBatchRunning()) {
        QMutexLocker locker(&m_fetchingMutex);
        for (auto it = m_fetchingComponents.cbegin(); it != m_fetchingComponents.cend(); ++it) {
            if (it->data.model3DData && it->data.model3DData->uuid == componentId) {
                qDebug() << "Resolved UUID" << componentId << "to component ID" << it.key();
                id = it.key();
                break;
            }
        }
    }
    reportFetchError(id, error, 0);
}

void ComponentService::handleImageReady(const QString &componentId, const QByteArray &imageData,
                                        int imageIndex)
{
    ComponentMediaCallbackCoordinator::handleImageReady(*this, componentId, imageData, imageIndex);
}

void ComponentService::handleLcscDataReady(const QString &componentId,
                                           const QString &manufacturerPart,
                                           const QString &datasheetUrl,
                                           const QStringList &imageUrls)
{
    ComponentMediaCallbackCoordinator::handleLcscDataReady(*this, componentId, manufacturerPart,
                                                           datasheetUrl, imageUrls);
}

void ComponentService::handleDatasheetReady(const QString &componentId,
                                            const QByteArray &datasheetData)
{
    ComponentMediaCallbackCoordinator::handleDatasheetReady(*this, componentId, datasheetData);
}

void ComponentService::handleAllImagesReady(const QString &componentId,
                                            const QStringList &imagePaths)
{
    ComponentMediaCallbackCoordinator::handleAllImagesReady(*this, componentId, imagePaths);
}

void ComponentService::handlePreviewImageError(const QString &componentId, const QString &error)
{
    ComponentMediaCallbackCoordinator::handlePreviewImageError(*this, componentId, error);
}

// ---- Batch fetching ----

void ComponentService::fetchMultipleComponentsData(const QStringList &componentIds,
                                                   bool fetch3DModel, const RunStop &stop)
{
    // The configured cap is read afresh for each call and goes to both the queue and the fetch
    // pool. This happens before the check for a running batch, so even a refused call passes a
    // changed cap on.
    m_maxConcurrent = ConfigService::instance()->maxConcurrentRequests();
    m_queueManager->setMaxConcurrent(m_maxConcurrent);
    ComponentCadFetchCoordinator::setPoolSize(m_maxConcurrent);

    QStringList batch;
    QSet<QString> seen;
    // Keeps the first of each part in the given order: "c100", "", "C200", "C100" becomes "C100",
    // "C200". The queue skips a repeated id only while that id is active, so duplicates have to be
    // gone before it starts.
    for (const QString &entry : componentIds) {
        const QString id = entry.toUpper();
        if (id.isEmpty() || seen.contains(id))
            continue;
        seen.insert(id);
        batch.append(id);
    }
    qDebug() << "Fetching data for" << batch.size()
             << "components with async queue (max concurrent:" << m_maxConcurrent << ")";

    if (m_parallelFetchContext) {
        qWarning() << "Batch processing already in progress, ignoring new request";
        // The refused batch still ends with its pair, naming each of its parts as not run, so
        // that its caller does not wait forever.
        QMap<QString, QString> refused;
        const QString text = batchRefusedText();
        for (const QString &id : std::as_const(batch))
            refused.insert(id, text);
        emit allComponentsDataCollected(QList<ComponentData>());
        emit allComponentsDataCollectedWithErrors(QList<ComponentData>(), refused);
        return;
    }

    auto *context = new ParallelFetchContext(this);
    {
        // Context and stop object change under one lock, so batchStop() and currentBatch() do not
        // see one of them half replaced.
        QMutexLocker locker(&m_queueMutex);
        m_parallelFetchContext = context;
        m_batchStop = stop;
    }
    // Connected before reset(), because an empty batch completes inside that call and its signal
    // would otherwise reach nobody.
    connect(context, &ParallelFetchContext::allCompleted, this,
            &ComponentService::handleBatchCompleted);
    m_batchFetch3DModel = fetch3DModel;
    // The context has to know its parts before the queue starts: start() hands out parts at once,
    // and one served from held data reports its result before start() returns.
    context->reset(batch); // an empty batch completes here
    if (batch.isEmpty() && m_queueManager->isRunning())
        return; // a receiver of the empty batch's pair started the next batch
    m_queueManager->start(batch);
}

RunStop ComponentService::batchStop()
{
    QMutexLocker locker(&m_queueMutex);
    return m_batchStop;
}

// Callers keep this pointer and compare it with a second call after reporting an outcome; a
// different value means that the batch has ended in between.
ParallelFetchContext *ComponentService::currentBatch()
{
    QMutexLocker locker(&m_queueMutex);
    return m_parallelFetchContext;
}

void ComponentService::onComponentDataCollected(const QString &componentId,
                                                const ComponentData &data)
{
    Q_UNUSED(data);
    qDebug() << "Parallel data collected for:" << componentId;
    // The batch result is a copy of the fetch entry, not the data passed in; if the entry is gone,
    // a default ComponentData goes into the batch. The lookup does not change case, so callers
    // pass the id in upper case. The mutex is released before addResult(), which may end the batch
    // and run receivers that request parts again.
    ComponentData held;
    {
        QMutexLocker locker(&m_fetchingMutex);
        const auto it = m_fetchingComponents.constFind(componentId);
        if (it != m_fetchingComponents.constEnd())
            held = it->data;
    }
    ParallelFetchContext *context = currentBatch();
    if (context)
        context->addResult(componentId, held);
    // When that outcome ended the batch, the queue belongs to whatever started next.
    if (!context || currentBatch() == context)
        m_queueManager->requestCompleted(componentId);
}

void ComponentService::onComponentFetchFailed(const QString &componentId, const QString &error)
{
    qDebug() << "Parallel fetch error for:" << componentId << error;
    // Same order as for a result: the context first, then the queue slot, and the slot only if
    // this error has not ended the batch.
    ParallelFetchContext *context = currentBatch();
    if (context)
        context->addError(componentId, error);
    if (!context || currentBatch() == context)
        m_queueManager->requestCompleted(componentId);
}

void ComponentService::handleQueueTimeout()
{
    qWarning() << "Queue timeout reached";
    // The queue has stopped itself before emitting timeout, so no further part is handed out while
    // the errors are filed. Running requests are not cancelled here: a CAD result that arrives
    // later is still stored and announced if its entry stands.
    ParallelFetchContext *context = m_parallelFetchContext;
    if (!context)
        return;
    qWarning() << "Queue timeout - Completed:" << context->completedCount()
               << "Total:" << context->expectedCount();
    // Every part still pending is reported as timed out; the last one completes the batch,
    // which emits the pair and resets the batch state.
    const QString text = batchTimeoutText(m_queueManager->totalTimeoutMs());
    const QStringList pending = context->pendingIds();
    // With 3 parts of which 1 is done, the loop files 2 errors and the second ends the batch.
    // Receivers run inside addError() and may start another batch, so the current one is compared
    // before each step.
    for (const QString &id : pending) {
        if (currentBatch() != context)
            break;
        context->addError(id, text);
    }
    if (currentBatch() == context) // only a batch of bare counts can get here
        handleBatchCompleted(context->results());
}

void ComponentService::handleBatchCompleted(const QList<ComponentData> &data)
{
    // When the context emits allCompleted, it is the sender. Called directly from
    // handleQueueTimeout(), the sender is the queue manager, the cast gives null and the current
    // context is taken instead.
    auto *context = qobject_cast<ParallelFetchContext *>(sender());
    if (!context)
        context = m_parallelFetchContext;
    if (!context || context != m_parallelFetchContext)
        return; // a context of an earlier batch
    // Copied now, because the reset below gives up the context.
    const QMap<QString, QString> errors = context->errors();
    // The batch state is reset before the pair goes out, so that a receiver may start the
    // next batch at once.
    resetQueueState();
    emit allComponentsDataCollected(data);
    emit allComponentsDataCollectedWithErrors(data, errors);
}

void ComponentService::resetQueueState()
{
    // Stopped first, so that no part is handed out for a batch whose context is being taken away.
    m_queueManager->stop();
    {
        QMutexLocker locker(&m_queueMutex);
        if (m_parallelFetchContext) {
            // The context's own addResult() or addError() may still be on the stack, so it is cut
            // off from the service now and deleted later from the event loop. Until then its
            // address cannot be given to a new context, which keeps the pointer comparisons
            // against currentBatch() meaningful.
            m_parallelFetchContext->disconnect(this);
            m_parallelFetchContext->deleteLater();
        }
        m_parallelFetchContext = nullptr;
        // A new object takes the place of the ended batch's stop, so batchStop() no longer hands
        // out the old one.
        m_batchStop = RunStop::make();
    }
    qDebug() << "Queue state reset completed";
}

} // namespace Corvane
