/*
 * Folds catalogue, image and datasheet results into the part's entry in the service's
 * m_fetchingComponents and passes them on as the service's signals. The usual path is to find the
 * entry under m_fetchingMutex, drop the result if the entry is gone or outdated, copy what is
 * needed, release the lock and only then emit or store. Age is judged by the cache generation and,
 * where work outlasts the lock, by the entry's token as well. The full image set takes a detour
 * through a file-reading task on the global pool, which applyPreviewImageData completes.
 */
#include "services/component/ComponentMediaCallbackCoordinator.h"

#include "services/cache/CacheFileReader.h"
#include "services/cache/ComponentCacheService.h"
#include "services/component/ComponentQueueManager.h"
#include "services/component/ComponentService.h"
#include "services/component/ParallelFetchContext.h"
#include "utils/UnshownText.h"

#include <QDebug>
#include <QFile>
#include <QImage>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QThreadPool>
#include <QtConcurrent>

namespace Corvane {

namespace {

// Asked anew at every check, because the number may move on between two steps of one handler. An
// entry stamped with another number belongs to an earlier state of the cache.
quint64 currentCacheGeneration()
{
    return ComponentCacheService::instance()->cacheGeneration();
}

// Texts of the image service that only mean "this part has no picture".
bool isNoImageText(const QString &error)
{
    // The whole text must match exactly, letter case included. The answer decides only how loudly
    // handlePreviewImageError logs; the failure signal goes out either way.
    return error == CORVANE_FOR_DATA(QLatin1String("Image not found")) ||
           error == CORVANE_FOR_DATA(QLatin1String("Preview image URL not found")) ||
           error == CORVANE_FOR_DATA(QLatin1String("No images downloaded")) ||
           error == CORVANE_FOR_DATA(QLatin1String("No preview image URLs available"));
}

} // namespace

PreviewImageDataResult loadCachedPreviewImageFiles(const QStringList &paths)
{
    // Tied to the end of the path only, so a leading directory or part number does not matter:
    // "x/C1_preview_2.jpg" gives 2, while "preview_2.jpg.tmp" gives no match.
    static const QRegularExpression indexPattern(QStringLiteral("preview_(\\d+)\\.jpg$"),
                                                 QRegularExpression::CaseInsensitiveOption);
    PreviewImageDataResult result;
    for (const QString &path : paths) {
        const QRegularExpressionMatch match = indexPattern.match(path);
        if (!match.hasMatch())
            continue;
        bool ok = false;
        const int index = match.captured(1).toInt(&ok);
        // The index addresses one of three slots, so "preview_3.jpg" is skipped here, and so is a
        // number too long for an int, for which toInt clears ok.
        if (!ok || index < 0 || index > 2)
            continue;
        // A cache file, read under the cache's rule: a FIFO or a device there is refused.
        QByteArray bytes;
        if (!CacheFileReader::readWhole(path, &bytes))
            continue;
        // Both lists are filled at the same index and stay in step. If two paths carry the same
        // index, the later readable one wins.
        result.imageData[index] = bytes;
        result.encodedImages[index] = QString::fromLatin1(bytes.toBase64());
    }
    return result;
}

void ComponentMediaCallbackCoordinator::handleLcscDataReady(ComponentService &service,
                                                            const QString &componentId,
                                                            const QString &manufacturerPart,
                                                            const QString &datasheetUrl,
                                                            const QStringList &imageUrls)
{
    qDebug() << "LCSC data ready for component:" << componentId << "Manufacturer Part:"
             << (manufacturerPart.isEmpty() ? QStringLiteral("none") : manufacturerPart)
             << "Datasheet:" << (datasheetUrl.isEmpty() ? QStringLiteral("none") : datasheetUrl)
             << "Images:" << imageUrls.size();
    const QString id = componentId.toUpper();
    ComponentData copy;
    quint64 generation = 0;
    {
        // The lock covers only the change to the entry and the copy. Signals and saving follow
        // after its release, so that a directly connected slot can call back into the service
        // without meeting a held mutex.
        QMutexLocker locker(&service.m_fetchingMutex);
        auto it = service.m_fetchingComponents.find(id);
        if (it == service.m_fetchingComponents.end()) {
            qWarning() << "Component" << componentId
                       << "not found in m_fetchingComponents, cannot update LCSC data";
            return;
        }
        if (it->generation != currentCacheGeneration()) {
            qDebug() << "ComponentService: Discarding stale LCSC data callback for" << componentId;
            return;
        }
        ComponentData &data = it->data;
        // An empty value means that nothing was delivered, so what the entry already holds is
        // kept. The same goes for the datasheet and the images below.
        if (!manufacturerPart.isEmpty()) {
            data.manufacturerPart = manufacturerPart;
            qDebug() << "Manufacturer part saved to ComponentData:" << manufacturerPart;
        }
        if (!datasheetUrl.isEmpty()) {
            data.datasheet = datasheetUrl;
            // A first guess from the URL alone: "a/B.HTML?x=1" counts as html, and anything
            // without ".html", even a link with no extension, as pdf. handleDatasheetReady
            // corrects a wrong pdf once the bytes are there.
            data.datasheetFormat = datasheetUrl.toLower().contains(QLatin1String(".html"))
                                       ? QStringLiteral("html")
                                       : QStringLiteral("pdf");
            qDebug() << "Datasheet saved to ComponentData:" << datasheetUrl
                     << "format:" << data.datasheetFormat;
        }
        if (!imageUrls.isEmpty()) {
            data.previewImages = imageUrls;
            // One empty slot for each URL, so that indexes of URLs and bytes agree; three URLs
            // give three slots. Bytes stored earlier are dropped with the old list.
            data.previewImageData = QList<QByteArray>(imageUrls.size(), QByteArray());
            qDebug() << "Preview images saved to ComponentData:" << imageUrls.size() << "images";
            qDebug() << "Pre-allocated" << imageUrls.size() << "empty image data slots";
        }
        copy = data;
        generation = it->generation;
    }
    // Checked again because the lock is released and the cache may have moved on since the copy
    // was taken; an outdated copy must reach neither the receivers nor the cache.
    if (currentCacheGeneration() != generation) {
        qDebug() << "ComponentService: Discarding stale LCSC data update for" << componentId;
        return;
    }
    emit service.lcscDataUpdated(id, manufacturerPart, datasheetUrl, imageUrls);
    ComponentCacheService::instance()->saveComponentMetadataAsync(id, copy, generation, false);
    service.updateCache(id, copy);
}

void ComponentMediaCallbackCoordinator::handleImageReady(ComponentService &service,
                                                         const QString &componentId,
                                                         const QByteArray &imageData,
                                                         int imageIndex)
{
    // Decoded before the lock is taken, as this can be slow. Bytes that are no readable image end
    // here, with the entry unchanged and no signal sent.
    const QImage image = QImage::fromData(imageData);
    if (image.isNull()) {
        qWarning() << "Failed to load image from data for component:" << componentId
                   << "index:" << imageIndex << "data size:" << imageData.size();
        return;
    }
    const QString id = componentId.toUpper();
    ComponentData copy;
    quint64 generation = 0;
    {
        QMutexLocker locker(&service.m_fetchingMutex);
        auto it = service.m_fetchingComponents.find(id);
        if (it == service.m_fetchingComponents.end() ||
            it->generation != currentCacheGeneration()) {
            qDebug() << "ComponentService: Discarding stale image callback for" << componentId;
            return;
        }
        // The entry keeps the bytes as downloaded; the decoded image serves only the signal below.
        it->data.addPreviewImageData(imageData, imageIndex);
        copy = it->data;
        generation = it->generation;
    }
    emit service.previewImageReady(id, image, imageIndex);
    emit service.previewImageDataReady(id, imageData, imageIndex);
    // Slots connected directly have run by now and may have changed the cache generation, so the
    // copy is stored only if it is still current.
    if (currentCacheGeneration() == generation)
        service.replaceFetchedData(id, copy);
}

void ComponentMediaCallbackCoordinator::handleAllImagesReady(ComponentService &service,
                                                             const QString &componentId,
                                                             const QStringList &imagePaths)
{
    qDebug() << "All images ready for component:" << componentId << "paths:" << imagePaths.size();
    // Both stamps are taken before the task starts and travel with it, so that the completion can
    // compare them with the state it finds then.
    const quint64 generation = service.entryGeneration(componentId.toUpper());
    const quint64 token = service.entryToken(componentId.toUpper());
    if (token == 0) {
        qDebug() << "ComponentService: Discarding all-images callback without active request for"
                 << componentId;
        return;
    }
    ComponentService *owner = &service;
    auto *watcher = new QFutureWatcher<PreviewImageDataResult>(owner);
    const QString id = componentId;
    const QStringList paths = imagePaths;
    QObject::connect(watcher, &QFutureWatcher<PreviewImageDataResult>::finished, owner,
                     [owner, watcher, id, paths, generation, token] {
                         applyPreviewImageData(*owner, watcher, id, paths, generation, token);
                     });
    // Reading the files and encoding them as Base64 happens on a pool thread; the task gets its
    // own copy of the paths and nothing of the service.
    watcher->setFuture(QtConcurrent::run(QThreadPool::globalInstance(),
                                         [paths] { return loadCachedPreviewImageFiles(paths); }));
}

void ComponentMediaCallbackCoordinator::applyPreviewImageData(
    ComponentService &service, QFutureWatcher<PreviewImageDataResult> *watcher,
    const QString &componentId, const QStringList &imagePaths, quint64 generation, quint64 token)
{
    const PreviewImageDataResult result = watcher->result();
    // Scheduled before the checks, so that the early returns release the watcher too. It is
    // deferred because the watcher is still delivering its finished signal.
    watcher->deleteLater();
    if (currentCacheGeneration() != generation) {
        qDebug() << "ComponentService: Discarding stale all-images result for" << componentId;
        return;
    }
    {
        QMutexLocker locker(&service.m_fetchingMutex);
        auto it = service.m_fetchingComponents.find(componentId.toUpper());
        // The generation alone is not enough: a new request for the same part can start while the
        // cache generation stays the same. Its entry has another token, and the old images must
        // not land in it.
        if (it == service.m_fetchingComponents.end() || it->token != token) {
            qDebug() << "ComponentService: Discarding all-images result for replaced request"
                     << componentId;
            return;
        }
        // Replaces the whole list, so an index whose file was missing or unreadable ends up empty,
        // whatever the slot held before.
        it->data.previewImageData = result.imageData;
        qDebug() << "All image data updated in ComponentData for component:" << componentId
                 << "count:" << 3;
    }
    emit service.previewImagesReady(componentId, result.encodedImages);
    emit service.allImagesReady(componentId, imagePaths);
}

void ComponentMediaCallbackCoordinator::handlePreviewImageError(ComponentService &service,
                                                                const QString &componentId,
                                                                const QString &error)
{
    const QString id = componentId.toUpper();
    {
        // Only a check that the part is still being fetched for the current cache; the entry
        // itself is not changed by a failed preview.
        QMutexLocker locker(&service.m_fetchingMutex);
        const auto it = service.m_fetchingComponents.constFind(id);
        if (it == service.m_fetchingComponents.constEnd() ||
            it->generation != currentCacheGeneration()) {
            qDebug() << "ComponentService: Discarding stale preview error for" << componentId;
            return;
        }
    }
    if (isNoImageText(error)) {
        qDebug() << "Preview image unavailable for component:" << componentId << "error:" << error;
    } else {
        qWarning() << "Preview image fetch error for component:" << componentId
                   << "error:" << error;
    }
    emit service.previewImageFailed(id, error);
}

// Stores the datasheet in the entry and counts down its pending downloads; the last one also
// completes the part for the batch and the queue manager. The entry is then looked up a second
// time to refresh the fetched-data store, and the signal comes last.
void ComponentMediaCallbackCoordinator::handleDatasheetReady(ComponentService &service,
                                                             const QString &componentId,
                                                             const QByteArray &datasheetData)
{
    qDebug() << "Datasheet downloaded for component:" << componentId
             << "size:" << datasheetData.size() << "bytes";
    const QString id = componentId.toUpper();
    bool complete = false;
    ComponentData copy;
    quint64 generation = 0;
    quint64 token = 0;
    {
        QMutexLocker locker(&service.m_fetchingMutex);
        auto it = service.m_fetchingComponents.find(id);
        if (it == service.m_fetchingComponents.end()) {
            qWarning() << "Component" << componentId
                       << "not found in m_fetchingComponents, datasheet data will be saved "
                          "directly to cache";
            locker.unlock();
            qDebug() << "ComponentService: Discarding datasheet callback without active "
                        "request for"
                     << componentId;
            return;
        }
        if (it->generation != currentCacheGeneration()) {
            qDebug() << "ComponentService: Discarding stale datasheet callback for" << componentId;
            return;
        }
        it->data.datasheetData = datasheetData;
        QString format = it->data.datasheetFormat;
        // Corrects the guess made from the URL in one direction only: a record marked pdf whose
        // bytes fail the check becomes html, whereas one marked html stays so without a look at
        // the bytes.
        if (format == QLatin1String("pdf") && !ComponentService::isPdfData(datasheetData)) {
            format = QStringLiteral("html");
            it->data.datasheetFormat = format;
        }
        qDebug() << "Datasheet data saved to ComponentData, size:" << datasheetData.size()
                 << "bytes"
                 << "format:" << format;
        // The guard keeps the count from going below zero. From 2 it drops to 1 and the part stays
        // open; from 1 it drops to 0 and the part is complete. A datasheet arriving at 0 is stored
        // but does not complete the part again.
        if (it->pendingAsyncDownloads > 0) {
            --it->pendingAsyncDownloads;
            qDebug() << "Datasheet download complete, pending async downloads:"
                     << it->pendingAsyncDownloads;
            if (it->pendingAsyncDownloads == 0) {
                complete = true;
                copy = it->data;
            }
        }
        generation = it->generation;
        // Kept so that the second lookup can tell this entry from one of a later request for the
        // same part.
        token = it->token;
    }

    if (complete) {
        // Leaves before the batch, the store and the datasheet signal are reached, so an outdated
        // completion has no effect outside the entry.
        if (currentCacheGeneration() != generation) {
            qDebug() << "ComponentService: Discarding stale datasheet completion for"
                     << componentId;
            return;
        }
        // The record is in the batch before the queue manager learns that the part is done. Either
        // may be absent, and then its step is skipped.
        if (ParallelFetchContext *context = service.currentBatch())
            context->addResult(id, copy);
        if (service.m_queueManager)
            service.m_queueManager->requestCompleted(id);
    }

    bool haveFresh = false;
    ComponentData fresh;
    {
        // The calls above ran without the lock and may have removed or replaced the entry, so it
        // is searched for again and used only under the same token. The copy is taken anew to
        // include changes made in the meantime.
        QMutexLocker locker(&service.m_fetchingMutex);
        const auto it = service.m_fetchingComponents.constFind(id);
        if (it != service.m_fetchingComponents.constEnd() && it->token == token) {
            fresh = it->data;
            haveFresh = true;
        }
    }
    if (haveFresh && service.replaceFetchedData(id, fresh))
        qDebug() << "ComponentService: Updated cache with datasheet data for" << id;
    // Sent even when the entry has vanished since the first lookup; only the early returns above
    // hold it back.
    emit service.datasheetReady(componentId, datasheetData);
}

} // namespace Corvane
