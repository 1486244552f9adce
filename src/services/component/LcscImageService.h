#pragma once

#include <QByteArray>
#include <QFutureWatcher>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QSharedPointer>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <QUrl>
#include <QtGlobal>

namespace Corvane {

class AsyncNetworkRequest;
class ComponentCacheService;
struct NetworkResult;

// Finds the catalogue data and up to three preview images of parts.
//
// For a part whose preview files are in the component cache it only confirms them (reading the
// files on its own pool of at most 10 threads). Otherwise it asks the catalogue's product
// search, reports the manufacturer part, datasheet and image addresses (`lcscDataReady`),
// downloads the images, saves them into the cache as preview_0.jpg to preview_2.jpg and
// reports each one (`imageReady`) and then the whole set (`allImagesReady`), or `error`.
//
// Lives on the GUI thread; requests run on the network client's thread. Each part's request
// carries a token; results of a request that was cancelled or replaced are dropped. Every
// signal carries the upper-case part number.
class LcscImageService : public QObject
{
    Q_OBJECT

public:
    explicit LcscImageService(QObject *parent = nullptr);
    ~LcscImageService() override;

    // Starts one request per distinct part number; parts whose request is still running are
    // skipped.
    void fetchPreviewImages(const QStringList &componentIds);
    // Forgets the part's request; its answers still on the way are dropped.
    void cancel(const QString &componentId);
    // Cancels every request and refuses new work until the next fetchPreviewImages.
    void cancelAll();
    // Forgets every request without cancelling the network exchanges.
    void clearCache();

    // The product-search address on the catalogue's EDA product host of the host table in use.
    static QUrl productSearchUrl();
    // The form body of a product search for one part number.
    static QByteArray productSearchBody(const QString &componentId);

signals:
    void imageReady(const QString &componentId, const QByteArray &imageData, int imageIndex);
    void allImagesReady(const QString &componentId, const QStringList &imagePaths);
    void lcscDataReady(const QString &componentId, const QString &manufacturerPart,
                       const QString &datasheetUrl, const QStringList &imageUrls);
    void datasheetReady(const QString &componentId, const QByteArray &datasheetData);
    void error(const QString &componentId, const QString &errorMessage);

private:
    void searchProduct(const QString &componentId, quint64 token);
    void handleSearchResult(AsyncNetworkRequest *request, const QString &componentId, quint64 token,
                            const NetworkResult &result);
    void downloadImage(const QString &componentId, const QString &url, int index, quint64 token);
    void handleImageDownloaded(AsyncNetworkRequest *request, const QString &componentId, int index,
                               quint64 cacheGeneration, quint64 token, const NetworkResult &result);
    void loadCachedPreviewImagesAsync(const QString &componentId, ComponentCacheService *cache,
                                      quint64 token);
    void handleCachedImageLoaded(QFutureWatcher<QByteArray> *watcher, const QString &componentId,
                                 quint64 token, const QSharedPointer<int> &loadedFiles);
    bool hasCachedPreviewImages(const QString &componentId) const;
    bool isRequestCurrent(const QString &componentId, quint64 token) const;
    void checkCompletion(const QString &componentId, quint64 token);
    void completeRequest(const QString &componentId, quint64 token);
    void removeActiveRequest(AsyncNetworkRequest *request);
    void forget(const QString &componentId);

    QThreadPool m_threadPool;
    QSet<QString> m_inFlight;
    QMap<QString, quint64> m_requestTokens;
    quint64 m_tokenCounter = 0;
    QMap<QString, int> m_completedCounts;
    QMap<QString, int> m_expectedCounts;
    QList<QFutureWatcher<QByteArray> *> m_cacheLoadWatchers;
    QList<QPointer<AsyncNetworkRequest>> m_activeRequests;
    int m_cancelled = 0;
};

} // namespace Corvane
