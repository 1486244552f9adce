/*
 * Turns the raw picture bytes of one component into numbered PNG files. The bytes come from
 * gatherImages; work then decodes and writes them one by one, each to the staging path set for its
 * name or, without staging, into the preview folder. An image that fails does not stop the loop:
 * the latest known reason is kept, and after the loop the number of images written decides the
 * outcome, where anything short of all is a failure.
 */
#include "services/export/PreviewImagesExportWorker.h"

#include "core/i18n/WriterMessages.h"
#include "services/cache/ComponentCacheService.h"
#include "services/cache/PreviewImageDownloadService.h"
#include "services/export/ExportFolder.h"
#include "services/export/ExportPaths.h"
#include "services/export/commit/FileMoves.h"
#include "utils/CheckedFileWrite.h"

#include <QBuffer>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QSaveFile>

#include <exception>

namespace Corvane {

namespace {

// Bounds the lookup in the run's data and in the cache to slots 0 to 2. The download loop is not
// bound by it and goes through every listed address.
constexpr int kImageSlots = 3;

} // namespace

PreviewImagesExportWorker::PreviewImagesExportWorker(QObject *parent)
    : ExportWorkerBase(parent)
{}

PreviewImagesExportWorker::~PreviewImagesExportWorker() = default;

// The stage names its staging paths with this same function, so work finds them by name; a change
// of the pattern reaches both sides.
QString PreviewImagesExportWorker::fileName(const QString &componentId, int number)
{
    return QStringLiteral("%1_preview_%2.png").arg(componentId).arg(number);
}

// Empty slots are dropped and the rest close up, so a file number is a position in this list and
// not a slot: with only slots 0 and 2 filled, the files are numbered 1 and 2.
QList<QByteArray> PreviewImagesExportWorker::gatherImages() const
{
    ComponentCacheService *cache = ComponentCacheService::instance();
    QList<QByteArray> images;
    for (int slot = 0; slot < kImageSlots; ++slot) {
        QByteArray bytes = m_data->previewImageData.value(slot);
        if (bytes.isEmpty())
            bytes = cache->loadPreviewImage(m_componentId, slot);
        if (!bytes.isEmpty())
            images.append(bytes);
    }
    qDebug() << "PreviewImagesExportWorker: Loaded" << images.size()
             << "preview images from cache for" << m_componentId;
    // A single image found is enough to skip the downloads, even if more addresses are listed.
    // Without any address the list goes back empty, and work fails the part.
    if (!images.isEmpty() || m_data->previewImages.isEmpty())
        return images;
    for (int i = 0; i < m_data->previewImages.size(); ++i) {
        // A download that brings no bytes is left out and the loop goes on; the part fails for it
        // only when no image at all was gathered.
        const QByteArray bytes = PreviewImageDownloadService(*cache).download(
            m_componentId, m_data->previewImages.at(i), i, nullptr, nullptr,
            m_options.weakNetworkSupport, m_cacheGeneration, m_options.stop);
        if (!bytes.isEmpty())
            images.append(bytes);
    }
    qDebug() << "PreviewImagesExportWorker: Re-downloaded" << images.size()
             << "preview images from URLs for" << m_componentId;
    return images;
}

void PreviewImagesExportWorker::work()
{
    if (refuseToStart())
        return;
    qDebug() << "PreviewImagesExportWorker: Exporting" << m_componentId;
    const QList<QByteArray> images = gatherImages();
    // Preview pictures were asked for: a part without one fails its item, as a part without a
    // datasheet does, instead of counting as written.
    if (images.isEmpty()) {
        emit completed(m_componentId, false,
                       m_data->previewImages.isEmpty()
                           ? QStringLiteral("Preview images not available")
                           : QStringLiteral("Preview image download failed"));
        return;
    }
    // The staging paths of a part share one folder, so the first of them is enough to find it.
    const QString folder = m_tempFiles.isEmpty()
                               ? resolveOutputDirectory(m_options) + QDir::separator() +
                                     resolveLibraryName(m_options) + QStringLiteral(".preview")
                               : QFileInfo(m_tempFiles.first()).absolutePath();
    if (QString failure; !ExportFolder::make(folder, &failure)) {
        emit completed(m_componentId, false, failure);
        return;
    }

    const int total = int(images.size());
    int exported = 0;
    // The text of the last image that could not be written, and the system's words in it.
    QString reason;
    QString systemWords;
    for (int w = 0; w < total; ++w) {
        // Looked at once per image, so an image already being written is finished first. Staged
        // files written up to here are not committed, since the part reports failure.
        if (m_cancelled) {
            emit completed(m_componentId, false, QStringLiteral("Cancelled"));
            return;
        }
        const QString name = fileName(m_componentId, w + 1);
        const QString direct = folder + QLatin1Char('/') + name;
        const QString target = m_tempFiles.value(name, direct);
        const QString targetFolder = QFileInfo(target).absolutePath();
        if (QString failure; !ExportFolder::make(targetFolder, &failure)) {
            reason = failure;
            systemWords = FileMoves::lastError();
            continue;
        }
        // A file kept because overwriting is off counts as exported, so a part whose files are all
        // there already succeeds without writing any.
        if (target == direct && QFileInfo::exists(target) && !m_options.overwriteExistingFiles) {
            qDebug() << "PreviewImagesExportWorker: File already exists, skipping" << target;
            ++exported;
            continue;
        }
        try {
            // QBuffer works on this array through a pointer, so it must outlive both the buffer
            // and the reader.
            QByteArray bytes = images.at(w);
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::ReadOnly);
            // No format is given, so the reader detects it from the bytes; the source may be a
            // JPEG, for example, while the output is always PNG.
            QImageReader reader(&buffer);
            const QImage image = reader.read();
            // Sets no reason: if every image fails here, the part ends with the general text
            // further down.
            if (image.isNull()) {
                qWarning() << "PreviewImagesExportWorker: Failed to decode preview image" << w;
                continue;
            }
            // QSaveFile writes to a temporary file and replaces the target only on commit, so a
            // write that breaks off leaves an earlier file as it was.
            QSaveFile file(target);
            if (!file.open(QIODevice::WriteOnly)) {
                systemWords = CheckedFileWrite::whyNotOpened(file);
                reason = CheckedFileWrite::withReason(
                    QStringLiteral("Failed to open file for writing: %1").arg(target), systemWords);
                qWarning().noquote() << "PreviewImagesExportWorker:" << reason;
                continue;
            }
            if (!image.save(&file, "PNG")) {
                systemWords = CheckedFileWrite::reasonOf(file);
                reason = CheckedFileWrite::withReason(
                    QStringLiteral("Failed to write file: %1").arg(target), systemWords);
                qWarning().noquote() << "PreviewImagesExportWorker:" << reason;
                file.cancelWriting();
                continue;
            }
            if (!CheckedFileWrite::commit(file, &systemWords)) {
                reason = CheckedFileWrite::withReason(
                    QStringLiteral("Failed to write file: %1").arg(target), systemWords);
                qWarning().noquote() << "PreviewImagesExportWorker:" << reason;
                continue;
            }
            // Reached only after the commit, so an image that was opened or partly written is
            // never counted.
            ++exported;
        } catch (const std::exception &e) {
            // Caught inside the loop, so an exception costs this one image and the next is still
            // tried.
            qWarning() << "PreviewImagesExportWorker: Exception during export:" << e.what();
        }
    }

    if (exported == total) {
        qDebug() << "PreviewImagesExportWorker: Successfully exported all previews for"
                 << m_componentId;
        // The debug dump is tried only once all images are written, and its failure fails the part
        // even so.
        const QString dumpFailure = writeDebugDump();
        emit completed(m_componentId, dumpFailure.isEmpty(), dumpFailure);
    } else if (exported == 0) {
        // What the system said of the last image, where it said anything.
        emit completed(m_componentId, false,
                       reason.isEmpty() ? QStringLiteral("Failed to export any preview images")
                                        : reason);
    } else {
        qWarning() << "PreviewImagesExportWorker: Partially exported" << exported << "/" << total
                   << "- treating as failure";
        // The first arg fills %1 and the second %2, wherever they stand in the text: with 2 of 3
        // images written, %1 becomes 2 and %2 becomes 3, so a translation may reorder them.
        emit completed(
            m_componentId, false,
            CheckedFileWrite::withReason(
                ExportServiceMessages::text(
                    QT_TRANSLATE_NOOP("ExportServiceMessages", "仅导出了 %2 张预览图中的 %1 张"))
                    .arg(exported)
                    .arg(total),
                systemWords));
    }
}

} // namespace Corvane
