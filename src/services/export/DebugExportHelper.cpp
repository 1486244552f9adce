/*
 * Dumps one part's data as up to five files in a folder of its own. After the part number and the
 * folder pass their checks, the raw CAD data and 3D model go out as they are, then the symbol and
 * footprint as JSON from a restored copy of the record, and last a short info file. The files go
 * through one local write function, which turns a failure into a text for the user and lets the
 * remaining files still be tried.
 */
#include "services/export/DebugExportHelper.h"

#include "services/component/PartGeometry.h"

#include "core/AppConstants.h"
#include "core/i18n/WriterMessages.h"
#include "utils/AtomicFileWriter.h"
#include "utils/RunWait.h"

#include <QDebug>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace Corvane {

// Null data and a refused part number return false with only a log line; `failure` stays as it
// was, so a caller cannot count on a text after each false.
bool DebugExportHelper::exportComponentDebugData(const QString &componentId,
                                                 const QSharedPointer<ComponentData> &data,
                                                 const QString &outputDirectory,
                                                 const RunStop &stop, QString *failure)
{
    if (!data) {
        qWarning() << "DebugExportHelper: data is null, skip export for" << componentId;
        return false;
    }
    // The part number names a folder: only the catalogue's own form is accepted.
    static const QRegularExpression partNumber(QStringLiteral("^[Cc][0-9]{1,20}$"));
    // For example, "C2040" gives the folder "<output>/debug/C2040", while "../C2040" and "C" alone
    // are refused.
    if (!partNumber.match(componentId).hasMatch()) {
        qWarning() << "DebugExportHelper: invalid part number, skip export for" << componentId;
        return false;
    }
    const QString folder = QStringLiteral("%1/debug/%2").arg(outputDirectory, componentId);
    // Only an empty `failure` is filled, which keeps the first message, so the caller must pass in
    // an empty string. Both values go into one arg() call: a "%1" inside the path is then not
    // taken for a placeholder.
    const auto failed = [failure, &componentId](const QString &message, const QString &path) {
        if (failure != nullptr && failure->isEmpty())
            *failure = message.arg(componentId, QDir::toNativeSeparators(path));
    };
    if (!AtomicFileWriter::ensureDirectory(folder)) {
        qWarning() << "DebugExportHelper: Failed to create debug directory:" << folder;
        failed(ExportServiceMessages::text(
                   QT_TRANSLATE_NOOP("ExportServiceMessages", "无法写入 %1 的调试数据 %2")),
               folder);
        return false;
    }
    qDebug() << "DebugExportHelper: Exporting debug data for" << componentId << "to" << folder;

    // Once false it stays false: a later file that succeeds does not hide an earlier failure.
    bool ok = true;
    const auto write = [&](const QString &name, const QByteArray &bytes) {
        const QString path = folder + QLatin1Char('/') + name;
        const QString shown = QDir::toNativeSeparators(path);
        // Each file gets its own wait. The two functions hold their own copy of the path and build
        // their text only when called.
        RunWait lockWait(
            stop,
            [shown] {
                return ExportServiceMessages::text(
                           QT_TRANSLATE_NOOP("ExportServiceMessages",
                                             "正在等待 %1 的另一个写入者放开它"))
                    .arg(shown);
            },
            [shown] {
                return ExportServiceMessages::text(
                           QT_TRANSLATE_NOOP("ExportServiceMessages",
                                             "已停止等待 %1 的另一个写入者：该文件未写入"))
                    .arg(shown);
            });
        AtomicFileWriter::Failure why = AtomicFileWriter::Failure::None;
        if (AtomicFileWriter::writeAtomically(folder, path, QStringLiteral(".tmp"), bytes, lockWait,
                                              &why))
            return;
        ok = false;
        // A lock that stayed held and a stopped run get their own texts; any other cause gets the
        // general one.
        if (why == AtomicFileWriter::Failure::Locked)
            failed(ExportServiceMessages::text(
                       QT_TRANSLATE_NOOP("ExportServiceMessages",
                                         "无法写入 %1 的调试数据 %2：另一个写入者一直持有它的锁")),
                   path);
        else if (why == AtomicFileWriter::Failure::Stopped)
            failed(ExportServiceMessages::text(QT_TRANSLATE_NOOP(
                       "ExportServiceMessages", "未写入 %1 的调试数据 %2：运行已停止")),
                   path);
        else
            failed(ExportServiceMessages::text(
                       QT_TRANSLATE_NOOP("ExportServiceMessages", "无法写入 %1 的调试数据 %2")),
                   path);
    };
    // An empty source writes no file and does not count as a failure. The index into
    // debugDumpFileNames ties content to name, so a change in that table's order must be followed
    // here.
    if (!data->cadDataJson.isEmpty())
        write(debugDumpFileNames[0], data->cadDataJson);
    if (!data->model3DObjData.isEmpty())
        write(debugDumpFileNames[1], data->model3DObjData);
    // The dump shows the whole part, geometry set aside for the batch included.
    ComponentData whole;
    // Restoring fills `whole` with fresh objects and leaves the shared record alone. If it fails,
    // the dump falls back to the record as it stands: a parked part then shows its info and
    // bounding box without the element lists. That is only logged and does not change the result.
    QString restoreError;
    if (!PartGeometry::restored(*data, whole, &restoreError)) {
        qWarning() << "DebugExportHelper:" << restoreError;
        whole = *data;
    }
    if (whole.symbolData) {
        const QJsonObject symbol = whole.symbolData->toJson();
        if (!symbol.isEmpty())
            write(debugDumpFileNames[2], QJsonDocument(symbol).toJson(QJsonDocument::Indented));
    }
    if (whole.footprintData) {
        const QJsonObject footprint = whole.footprintData->toJson();
        if (!footprint.isEmpty())
            write(debugDumpFileNames[3], QJsonDocument(footprint).toJson(QJsonDocument::Indented));
    }
    // These fields come straight from the record, since restoring concerns geometry only. The file
    // is written even when the fields are empty, whereas the previewImages key appears only when
    // there are images.
    QJsonObject info{{QStringLiteral("lcscId"), data->lcscId},
                     {QStringLiteral("name"), data->name},
                     {QStringLiteral("prefix"), data->prefix},
                     {QStringLiteral("package"), data->package},
                     {QStringLiteral("manufacturer"), data->manufacturer},
                     {QStringLiteral("manufacturerPart"), data->manufacturerPart}};
    if (!data->previewImages.isEmpty())
        info.insert(QStringLiteral("previewImages"),
                    QJsonArray::fromStringList(data->previewImages));
    write(debugDumpFileNames[4], QJsonDocument(info).toJson(QJsonDocument::Indented));
    return ok;
}

} // namespace Corvane
