/*
 * Brings a part's preview images into the component cache and reports their paths, either from
 * files already there or through a catalogue search followed by downloads. fetchPreviewImages
 * gives each new request a token and picks the road; both roads set an expected count, raise a
 * finished count and meet in completeRequest, which looks into the cache and ends the request. The
 * maps of tokens and counts have no lock: they are touched only by the service's methods and
 * handlers, while pool tasks work on captured values and the cache. Each late callback checks its
 * token first, so results of a cancelled request are dropped.
 */
#include "services/component/LcscImageService.h"

#include "core/config/ConfigService.h"
#include "core/network/AsyncNetworkRequest.h"
#include "core/network/NetworkClient.h"
#include "core/network/NetworkRequestProfile.h"
#include "core/network/NetworkResult.h"
#include "core/network/RetryPolicy.h"
#include "core/network/UrlPolicy.h"
#include "services/cache/CacheFileReader.h"
#include "services/cache/ComponentCacheService.h"
#include "services/component/LcscProductParser.h"
#include "utils/UnshownText.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <QUrlQuery>
#include <QtConcurrent>

namespace Corvane {

namespace {

// Also the number of cache slots looked at per part: indexes 0, 1 and 2.
constexpr int kMaxPreviewImages = 3;
constexpr int kPoolThreads = 10;

// Starts from the product-search profile but sets both time-outs to 30000 and the retries to 3.
// The weak-network setting is read on each call, so a changed setting counts from the next search.
RetryPolicy searchPolicy()
{
    NetworkRequestProfile profile = NetworkRequestProfile::productSearch();
    profile.timeoutMs = 30000;
    profile.maxTimeoutMs = 30000;
    profile.maxRetries = 3;
    return RetryPolicy::fromProfile(profile, ConfigService::instance()->getWeakNetworkSupport());
}

RetryPolicy imagePolicy()
{
    return RetryPolicy::fromProfile(NetworkRequestProfile::forType(ResourceType::PreviewImage),
                                    ConfigService::instance()->getWeakNetworkSupport());
}

// A cached preview, read under the cache's rule: a FIFO or a device there is refused.
QByteArray readWholeFile(const QString &path)
{
    QByteArray bytes;
    CacheFileReader::readWhole(path, &bytes);
    return bytes;
}

// An image answer that is empty or an HTML page: the host refused to serve the image.
bool isBlockedImage(const QByteArray &body)
{
    // The whole body is searched, not just its start, and letter case is ignored, so a page with
    // "<!doctype html>" after some blank lines is caught too.
    return body.isEmpty() ||
           QString::fromUtf8(body).contains(QLatin1String("<!DOCTYPE"), Qt::CaseInsensitive);
}

} // namespace

LcscImageService::LcscImageService(QObject *parent)
    : QObject(parent)
    , m_threadPool(this)
{
    // File reads, saves and the final cache check share this pool, so with several parts under way
    // at most ten of these tasks run at once and the others queue.
    m_threadPool.setMaxThreadCount(kPoolThreads);
}

LcscImageService::~LcscImageService()
{
    // The pool's destructor waits for the reads still running; their watchers go with us.
    m_threadPool.waitForDone();
}

QUrl LcscImageService::productSearchUrl()
{
    const ServiceHosts hosts = UrlPolicy::serviceHosts();
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(hosts.edaProductHost);
    // Without a positive port the URL carries none and the https default applies.
    if (hosts.port > 0)
        url.setPort(hosts.port);
    url.setPath(QStringLiteral("/api/v2/eda/product/search"));
    return url;
}

QByteArray LcscImageService::productSearchBody(const QString &componentId)
{
    // Form-encoded body; for the part C123 it is
    // "keyword=C123&currPage=1&pageSize=50&needAggs=true". Encoding keeps a part number with
    // special characters from breaking the fields apart.
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("keyword"), componentId);
    query.addQueryItem(QStringLiteral("currPage"), QStringLiteral("1"));
    query.addQueryItem(QStringLiteral("pageSize"), QStringLiteral("50"));
    query.addQueryItem(QStringLiteral("needAggs"), QStringLiteral("true"));
    return query.toString(QUrl::FullyEncoded).toUtf8();
}

// Starts a request for each non-empty part number, keyed by its upper-case form. A part already in
// flight is skipped, so "c123" and "C123" in one list make one request. The cancel flag of an
// earlier cancelAll is lifted here, and from then on only the tokens keep that earlier round's
// results out.
void LcscImageService::fetchPreviewImages(const QStringList &componentIds)
{
    m_cancelled = 0;
    for (const QString &entry : componentIds) {
        if (entry.isEmpty())
            continue;
        const QString id = entry.toUpper();
        if (m_inFlight.contains(id))
            continue;
        const quint64 token = ++m_tokenCounter;
        m_requestTokens.insert(id, token);
        const bool cached = hasCachedPreviewImages(id);
        m_inFlight.insert(id);
        if (cached) {
            // Runs from the event loop, after this method has returned, so a caller sees no cache
            // work inside its own call. The part may be cancelled in between, which is why the
            // token goes along and is checked again.
            QTimer::singleShot(0, this, [this, id, token] {
                loadCachedPreviewImagesAsync(id, ComponentCacheService::instance(), token);
            });
        } else {
            searchProduct(id, token);
        }
    }
}

// One existing file is enough to take the cache road: a part with only image 0 on disk is not
// searched again, and on that road no lcscDataReady is emitted.
bool LcscImageService::hasCachedPreviewImages(const QString &componentId) const
{
    ComponentCacheService *cache = ComponentCacheService::instance();
    int count = 0;
    for (int index = 0; index < kMaxPreviewImages; ++index) {
        const QString path = cache->previewImagePath(componentId, index);
        if (!path.isEmpty() && QFileInfo::exists(path))
            ++count;
    }
    if (count > 0) {
        qDebug() << "LcscImageService: Found" << count << "cached preview images for" << componentId
                 << ", scheduling async cache load...";
        return true;
    }
    qDebug() << "LcscImageService: No cached preview images for" << componentId;
    return false;
}

bool LcscImageService::isRequestCurrent(const QString &componentId, quint64 token) const
{
    // The token tells two requests for the same part apart. If request 7 is cancelled and the part
    // is asked for again as request 8, an answer to 7 finds the part in flight but the token
    // different, and is stale. The part number must already be upper-case.
    return m_inFlight.contains(componentId) && m_requestTokens.value(componentId, 0) == token;
}

void LcscImageService::forget(const QString &componentId)
{
    m_inFlight.remove(componentId);
    m_requestTokens.remove(componentId);
    m_completedCounts.remove(componentId);
    m_expectedCounts.remove(componentId);
}

void LcscImageService::loadCachedPreviewImagesAsync(const QString &componentId,
                                                    ComponentCacheService *cache, quint64 token)
{
    if (m_cancelled || !isRequestCurrent(componentId, token))
        return;

    QList<QPair<int, QString>> files;
    for (int index = 0; index < kMaxPreviewImages; ++index) {
        const QString path = cache->previewImagePath(componentId, index);
        if (!path.isEmpty() && QFileInfo::exists(path))
            files.append({index, path});
    }
    if (files.isEmpty()) {
        qDebug() << "LcscImageService: No cached images found for" << componentId;
        m_inFlight.remove(componentId);
        m_requestTokens.remove(componentId);
        return;
    }

    m_expectedCounts.insert(componentId, int(files.size()));
    m_completedCounts.insert(componentId, 0);
    // Shared by the watchers of this one request, so that a read left over from an earlier request
    // for the same part cannot raise the count of a newer one.
    auto loadedFiles = QSharedPointer<int>::create(0);
    for (const auto &file : std::as_const(files)) {
        auto *watcher = new QFutureWatcher<QByteArray>(this);
        m_cacheLoadWatchers.append(watcher);
        connect(watcher, &QFutureWatcher<QByteArray>::finished, this,
                [this, watcher, componentId, token, loadedFiles] {
                    handleCachedImageLoaded(watcher, componentId, token, loadedFiles);
                });
        const QString path = file.second;
        // Set after the connection, so that a read that ends at once still reaches the handler.
        watcher->setFuture(
            QtConcurrent::run(&m_threadPool, [path] { return readWholeFile(path); }));
    }
}

void LcscImageService::handleCachedImageLoaded(QFutureWatcher<QByteArray> *watcher,
                                               const QString &componentId, quint64 token,
                                               const QSharedPointer<int> &loadedFiles)
{
    // The bytes read are not passed on; only the end of each read counts. With two files, the
    // first call makes the count 1 and waits, the second makes it 2 and starts the completion. The
    // watcher below is released for stale requests as well.
    if (isRequestCurrent(componentId, token)) {
        ++*loadedFiles;
        const int expected = m_expectedCounts.value(componentId, 0);
        if (*loadedFiles >= expected) {
            m_completedCounts.insert(componentId, expected);
            checkCompletion(componentId, token);
        }
    }
    m_cacheLoadWatchers.removeOne(watcher);
    watcher->deleteLater();
}

void LcscImageService::searchProduct(const QString &componentId, quint64 token)
{
    if (m_cancelled)
        return;
    AsyncNetworkRequest *request =
        NetworkClient::instance()->postAsync(productSearchUrl(), productSearchBody(componentId),
                                             ResourceType::ProductSearch, searchPolicy());
    if (!request) {
        qWarning() << "LcscImageService: API search failed for component:" << componentId
                   << "error:"
                   << "network client unavailable";
        forget(componentId);
        emit error(componentId,
                   CORVANE_FOR_LOG(QStringLiteral("No preview image available from API")));
        return;
    }
    m_activeRequests.append(request);
    connect(request, &AsyncNetworkRequest::finished, this,
            [this, request, componentId, token](const NetworkResult &result) {
                handleSearchResult(request, componentId, token, result);
            });
}

void LcscImageService::handleSearchResult(AsyncNetworkRequest *request, const QString &componentId,
                                          quint64 token, const NetworkResult &result)
{
    removeActiveRequest(request);
    if (m_cancelled || !isRequestCurrent(componentId, token)) {
        // Deleted later, not at once, because this handler runs inside the request's own finished
        // signal. The other exits do the same.
        request->deleteLater();
        return;
    }
    if (!result.success) {
        qWarning() << "LcscImageService: API search failed for component:" << componentId
                   << "error:" << result.error;
        request->deleteLater();
        m_inFlight.remove(componentId);
        m_requestTokens.remove(componentId);
        emit error(componentId,
                   CORVANE_FOR_LOG(QStringLiteral("No preview image available from API")));
        return;
    }

    const std::optional<LcscProductInfo> info = LcscProductParser::parse(componentId, result.data);
    if (!info) {
        qWarning() << "LcscImageService: No matching product found for component:" << componentId;
        request->deleteLater();
        m_inFlight.remove(componentId);
        m_requestTokens.remove(componentId);
        emit error(componentId,
                   CORVANE_FOR_LOG(QStringLiteral("No preview image available from API")));
        return;
    }

    // Sent before any image is fetched, so manufacturer part and datasheet address reach receivers
    // even when the product has no images or the downloads fail.
    emit lcscDataReady(componentId, info->manufacturerPart, info->datasheetUrl, info->imageUrls);

    if (info->imageUrls.isEmpty()) {
        m_inFlight.remove(componentId);
        m_requestTokens.remove(componentId);
        emit error(componentId, CORVANE_FOR_LOG(QStringLiteral("No images available")));
    } else if (isRequestCurrent(componentId, token)) {
        // A receiver of lcscDataReady may have cancelled the request meanwhile.
        const QStringList urls = normalizeAssetUrls(info->imageUrls);
        if (urls.isEmpty()) {
            m_inFlight.remove(componentId);
            m_requestTokens.remove(componentId);
            emit error(componentId,
                       CORVANE_FOR_LOG(QStringLiteral("No preview image URLs available")));
        } else {
            // Both counts are set before the first download starts. A download that cannot start
            // counts as finished straight away, and with three addresses it must be measured
            // against 3, or the request would end while the others are still to come.
            m_expectedCounts.insert(componentId, int(urls.size()));
            m_completedCounts.insert(componentId, 0);
            for (int index = 0; index < urls.size(); ++index)
                downloadImage(componentId, urls.at(index), index, token);
        }
    }
    request->deleteLater();
}

void LcscImageService::downloadImage(const QString &componentId, const QString &url, int index,
                                     quint64 token)
{
    if (m_cancelled)
        return;
    // Taken when the download starts and compared when the image arrives, so bytes fetched for one
    // state of the cache are not written into a later one.
    const quint64 generation = ComponentCacheService::instance()->cacheGeneration();
    AsyncNetworkRequest *request =
        NetworkClient::instance()->getAsync(QUrl(url), ResourceType::PreviewImage, imagePolicy());
    if (!request) {
        // Counts as a failed download, so that the request still completes.
        m_completedCounts[componentId] += 1;
        checkCompletion(componentId, token);
        return;
    }
    m_activeRequests.append(request);
    connect(request, &AsyncNetworkRequest::finished, this,
            [this, request, componentId, index, generation, token](const NetworkResult &result) {
                handleImageDownloaded(request, componentId, index, generation, token, result);
            });
}

// Ends one image. Each outcome of a current request raises the finished count by one: a changed
// cache, a failed download and a blocked answer at once, a good image after its save. An outcome
// that left the count alone would keep the part in flight, and later calls to fetchPreviewImages
// would skip it.
void LcscImageService::handleImageDownloaded(AsyncNetworkRequest *request,
                                             const QString &componentId, int index,
                                             quint64 cacheGeneration, quint64 token,
                                             const NetworkResult &result)
{
    removeActiveRequest(request);
    if (m_cancelled || !isRequestCurrent(componentId, token)) {
        request->deleteLater();
        return;
    }
    ComponentCacheService *cache = ComponentCacheService::instance();
    if (cache->cacheGeneration() != cacheGeneration) {
        // The cache moved or was cleared while the image was on its way: the bytes belong to
        // the old cache and are dropped, but the image has finished, so the request can end.
        qDebug() << "LcscImageService: Dropping image of an earlier cache for" << componentId
                 << "index" << index;
        m_completedCounts[componentId] += 1;
        checkCompletion(componentId, token);
        request->deleteLater();
        return;
    }

    if (!result.success) {
        m_completedCounts[componentId] += 1;
        checkCompletion(componentId, token);
    } else if (isBlockedImage(result.data)) {
        qWarning() << "LcscImageService: Downloaded invalid data for" << componentId << "index"
                   << index << "- may be blocked (403), falling back to API";
        m_completedCounts[componentId] += 1;
        checkCompletion(componentId, token);
        // Reports this one image and does not end the request: the part's other images go on, and
        // the request still closes through completeRequest. A receiver can therefore get this
        // error and later allImagesReady for the same part.
        emit error(componentId,
                   CORVANE_FOR_LOG(QStringLiteral("Image blocked (403), please retry")));
    } else {
        // Saved on the pool: the write syncs the file to disk and waits for the cache's disk
        // lock, neither of which may hold up the GUI thread. The image counts once it is saved,
        // so that the completion finds it in the cache.
        const QByteArray bytes = result.data;
        auto *watcher = new QFutureWatcher<void>(this);
        connect(watcher, &QFutureWatcher<void>::finished, this,
                [this, watcher, componentId, bytes, index, token] {
                    watcher->deleteLater();
                    // Checked again because the part may have been cancelled while the save was
                    // running; the file may then be in the cache, but nothing is reported.
                    if (m_cancelled || !isRequestCurrent(componentId, token))
                        return;
                    m_completedCounts[componentId] += 1;
                    emit imageReady(componentId, bytes, index);
                    checkCompletion(componentId, token);
                });
        // The generation goes with the save too, since the cache can still change between the
        // check above and the moment the pool gets to the task.
        watcher->setFuture(
            QtConcurrent::run(&m_threadPool, [cache, componentId, bytes, index, cacheGeneration] {
                cache->savePreviewImage(componentId, bytes, index, cacheGeneration);
            }));
    }
    request->deleteLater();
}

// Compares finished images with expected ones, whether they succeeded or not. With three expected
// and one failed, the count still reaches 3 and the request completes with what was saved. A
// request without an expected count, such as one still searching, is left alone.
void LcscImageService::checkCompletion(const QString &componentId, quint64 token)
{
    if (!isRequestCurrent(componentId, token) || !m_expectedCounts.contains(componentId))
        return;
    if (m_completedCounts.value(componentId, 0) >= m_expectedCounts.value(componentId))
        completeRequest(componentId, token);
}

// Ends a request by what the cache really holds, not by the counts, so one signal closes both
// roads: allImagesReady with the paths found, or an error when there are none. The part stays in
// flight until the pool has answered, so a second fetch in that time is still skipped.
void LcscImageService::completeRequest(const QString &componentId, quint64 token)
{
    if (!isRequestCurrent(componentId, token))
        return;
    // The saved files are checked on the pool: reading them waits for the cache's disk lock,
    // which a save elsewhere may hold while it syncs to disk.
    ComponentCacheService *cache = ComponentCacheService::instance();
    auto *watcher = new QFutureWatcher<QStringList>(this);
    connect(
        watcher, &QFutureWatcher<QStringList>::finished, this, [this, watcher, componentId, token] {
            const QStringList paths = watcher->result();
            watcher->deleteLater();
            if (m_cancelled || !isRequestCurrent(componentId, token))
                return;
            // Forgotten before the signal, so that a receiver may start the part again at
            // once.
            forget(componentId);
            if (!paths.isEmpty())
                emit allImagesReady(componentId, paths);
            else
                emit error(componentId, CORVANE_FOR_LOG(QStringLiteral("No images downloaded")));
        });
    watcher->setFuture(QtConcurrent::run(&m_threadPool, [cache, componentId] {
        // Slots that load empty are left out: with images 0 and 2 in the cache the list has two
        // paths, in index order, and a path's position is not its image index.
        QStringList paths;
        for (int index = 0; index < kMaxPreviewImages; ++index) {
            if (!cache->loadPreviewImage(componentId, index).isEmpty())
                paths.append(cache->previewImagePath(componentId, index));
        }
        return paths;
    }));
}

// Forgets the part, in any letter case, and emits nothing. Network requests and pool tasks already
// started run on; their handlers find no matching token and only clean up. The part can be fetched
// again at once under a new token.
void LcscImageService::cancel(const QString &componentId)
{
    qDebug() << "LcscImageService: Cancelling request for component" << componentId;
    forget(componentId.toUpper());
    qDebug() << "LcscImageService: Request cancelled for component" << componentId;
}

void LcscImageService::cancelAll()
{
    qDebug() << "LcscImageService: Cancelling all pending preview image fetches";
    // Set before the requests are cancelled, so that handlers called as a result of the cancelling
    // stop at their first check and report no errors.
    m_cancelled = 1;
    m_inFlight.clear();
    m_requestTokens.clear();
    m_completedCounts.clear();
    m_expectedCounts.clear();
    // The loop walks a copy and the member is emptied first: a request that finishes during
    // cancel() calls removeActiveRequest, which would otherwise erase from the list being walked.
    // The guarded pointers turn null for requests already deleted.
    const QList<QPointer<AsyncNetworkRequest>> requests = m_activeRequests;
    m_activeRequests.clear();
    for (const QPointer<AsyncNetworkRequest> &request : requests) {
        if (request && !request->isCompleted())
            request->cancel();
    }
    qDebug() << "LcscImageService: All pending preview image fetches cancelled";
}

// Drops the state of the requests, not the image files. Unlike cancelAll it leaves running network
// requests alone and does not set the cancel flag; their answers are dropped because their tokens
// are gone.
void LcscImageService::clearCache()
{
    qDebug() << "LcscImageService: Clearing all cache data";
    m_inFlight.clear();
    m_requestTokens.clear();
    m_completedCounts.clear();
    m_expectedCounts.clear();
    qDebug() << "LcscImageService: Cache cleared, ready for new requests";
}

void LcscImageService::removeActiveRequest(AsyncNetworkRequest *request)
{
    for (auto it = m_activeRequests.begin(); it != m_activeRequests.end(); ++it) {
        if (it->data() == request) {
            // Erasing invalidates the iterator, so the loop must end here.
            m_activeRequests.erase(it);
            return;
        }
    }
}

} // namespace Corvane
