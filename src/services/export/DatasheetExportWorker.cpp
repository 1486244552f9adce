/*
 * Puts one part's datasheet on disk and reports how that went. work() runs exportDocument(), which
 * takes the bytes from the record, else from the cache, else from a download, and writes them to
 * the staging path or, without one, straight into the datasheet folder. Each way out of
 * exportDocument() emits completed once, so a new early return must do the same. The stage builds
 * its final paths with the same extensionOf() and datasheetFolder(), so staged and direct writes
 * end in the same place.
 */
#include "services/export/DatasheetExportWorker.h"

#include "services/cache/ComponentCacheService.h"
#include "services/cache/DatasheetDownloadService.h"
#include "services/export/ExportFolder.h"
#include "services/export/ExportPaths.h"
#include "utils/CheckedFileWrite.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <exception>

namespace Corvane {

DatasheetExportWorker::DatasheetExportWorker(QObject *parent)
    : ExportWorkerBase(parent)
{}

DatasheetExportWorker::~DatasheetExportWorker() = default;

// A null record gives "pdf" too, and the comparison is case-sensitive, so a format of "HTML" also
// ends as "pdf".
QString DatasheetExportWorker::extensionOf(const QSharedPointer<ComponentData> &data)
{
    // The extension becomes part of a file name: only the two known document kinds.
    if (data && data->datasheetFormat == QLatin1String("html"))
        return QStringLiteral("html");
    return QStringLiteral("pdf");
}

QString DatasheetExportWorker::datasheetFolder(const ExportOptions &options)
{
    return resolveOutputDirectory(options) + QDir::separator() + resolveLibraryName(options) +
           QStringLiteral(".datasheet");
}

void DatasheetExportWorker::work()
{
    if (refuseToStart())
        return;
    // An exception becomes a failed result here; if it escaped, the part would get no completed
    // signal from this run.
    try {
        exportDocument();
    } catch (const std::exception &e) {
        qCritical() << "DatasheetExportWorker: Exception during export:" << e.what();
        emit completed(m_componentId, false, QString::fromUtf8(e.what()));
    } catch (...) {
        qCritical() << "DatasheetExportWorker: Unknown exception during export";
        emit completed(m_componentId, false, QStringLiteral("Unknown error"));
    }
}

void DatasheetExportWorker::exportDocument()
{
    const QString url = m_data->datasheet;
    QByteArray bytes = m_data->datasheetData;
    qDebug() << "DatasheetExportWorker: Exporting" << m_componentId;
    // The cache is asked only when the record holds no bytes but has a URL.
    if (bytes.isEmpty() && !url.isEmpty()) {
        bytes = ComponentCacheService::instance()->loadDatasheet(m_componentId);
        if (!bytes.isEmpty())
            qDebug() << "DatasheetExportWorker: Loaded datasheet from cache for" << m_componentId;
    }
    // Bytes without a URL are enough to go on, and a URL without bytes leads to the download
    // below.
    if (url.isEmpty() && bytes.isEmpty()) {
        emit completed(m_componentId, false, QStringLiteral("Datasheet not available"));
        return;
    }
    // Written without a staging path, the document goes where the staged ones go.
    const QString folder = datasheetFolder(m_options);
    if (QString failure; !ExportFolder::make(folder, &failure)) {
        emit completed(m_componentId, false, failure);
        return;
    }
    const QString direct =
        folder + QLatin1Char('/') + m_componentId + QLatin1Char('.') + extensionOf(m_data);
    const QString target = m_tempPath.isEmpty() ? direct : m_tempPath;
    // Applies to direct writes only. It stands before the download, so a document that is kept
    // costs no network access, and it counts as a success because the part has its file.
    if (target == direct && QFileInfo::exists(target) && !m_options.overwriteExistingFiles) {
        qDebug() << "DatasheetExportWorker: File already exists, skipping" << target;
        emit completed(m_componentId, true, QString());
        return;
    }
    if (m_cancelled) {
        emit completed(m_componentId, false, QStringLiteral("Cancelled"));
        return;
    }
    // Noted before the download fills bytes, as the log text at the end still needs to know.
    const bool downloaded = bytes.isEmpty();
    if (downloaded) {
        // A local copy, so that whatever the download stores through the pointer does not reach
        // the shared record.
        QString format = m_data->datasheetFormat;
        // Through the cache's download road, waiting as the run's stop says.
        bytes = DatasheetDownloadService(*ComponentCacheService::instance())
                    .download(m_componentId, url, &format, nullptr, nullptr,
                              m_options.weakNetworkSupport, m_cacheGeneration, m_options.stop);
        if (bytes.isEmpty()) {
            emit completed(m_componentId, false,
                           QStringLiteral("Failed to download datasheet from cached URL"));
            return;
        }
    }
    // The folder is made again right before the write: it may have gone meanwhile.
    if (QString failure; !ExportFolder::make(QFileInfo(target).absolutePath(), &failure)) {
        emit completed(m_componentId, false, failure);
        return;
    }
    QFile file(target);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        emit completed(m_componentId, false,
                       CheckedFileWrite::withReason(
                           QStringLiteral("Failed to open file for writing: %1").arg(target),
                           CheckedFileWrite::whyNotOpened(file)));
        return;
    }
    // flush() hands Qt's buffered bytes to the system, so that a late write error shows here and
    // not in close(), whose outcome is not looked at.
    if (!CheckedFileWrite::writeAll(file, bytes) || !file.flush()) {
        // Read before close() and remove(), which can reset or replace the file's error.
        const QString reason = CheckedFileWrite::reasonOf(file);
        file.close();
        file.remove();
        emit completed(m_componentId, false,
                       CheckedFileWrite::withReason(
                           QStringLiteral("Failed to write file: %1").arg(target), reason));
        return;
    }
    // Closed before success is reported, because the stage's commit then moves the staged file,
    // and Windows can refuse to move an open one.
    file.close();
    qDebug() << (downloaded ? "DatasheetExportWorker: Successfully downloaded and exported"
                            : "DatasheetExportWorker: Successfully exported")
             << target;
    emit completed(m_componentId, true, QString());
}

} // namespace Corvane
