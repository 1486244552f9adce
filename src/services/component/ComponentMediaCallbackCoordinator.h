#pragma once

#include <QByteArray>
#include <QFutureWatcher>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace Corvane {

class ComponentService;

// The cached preview files of a part as bytes and Base64 texts, one slot per preview index.
struct PreviewImageDataResult
{
    QStringList encodedImages{QString(), QString(), QString()};
    QList<QByteArray> imageData{QByteArray(), QByteArray(), QByteArray()};
};

// Reads preview files ("…preview_<n>.jpg", n from 0 to 2, letter case ignored) into their slots;
// other names and unreadable files leave their slot empty. Safe on any thread.
PreviewImageDataResult loadCachedPreviewImageFiles(const QStringList &paths);

// What ComponentService makes of the catalogue and image service's signals: each result is
// folded into the part's fetch entry (when the entry still belongs to the cache's current
// generation), re-emitted as the service's own signal, written into the cache's metadata and
// kept in the fetched-data store. Runs on the service's thread.
class ComponentMediaCallbackCoordinator
{
public:
    static void handleLcscDataReady(ComponentService &service, const QString &componentId,
                                    const QString &manufacturerPart, const QString &datasheetUrl,
                                    const QStringList &imageUrls);
    static void handleImageReady(ComponentService &service, const QString &componentId,
                                 const QByteArray &imageData, int imageIndex);
    static void handleAllImagesReady(ComponentService &service, const QString &componentId,
                                     const QStringList &imagePaths);
    static void handlePreviewImageError(ComponentService &service, const QString &componentId,
                                        const QString &error);
    static void handleDatasheetReady(ComponentService &service, const QString &componentId,
                                     const QByteArray &datasheetData);

private:
    static void applyPreviewImageData(ComponentService &service,
                                      QFutureWatcher<PreviewImageDataResult> *watcher,
                                      const QString &componentId, const QStringList &imagePaths,
                                      quint64 generation, quint64 token);
};

} // namespace Corvane
