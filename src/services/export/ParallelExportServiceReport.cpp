// The two diagnostics of an export run: the network statistics line and, in debug mode, the
// detailed Markdown report in the output folder.
#include "services/export/ParallelExportService.h"

#include "core/network/NetworkClient.h"
#include "utils/CheckedFileWrite.h"
#include "utils/FolderMaker.h"
#include "utils/UnshownText.h"

#include <QDebug>
#include <QDir>
#include <QSaveFile>

namespace Corvane {

namespace {

QString yesNo(bool value)
{
    return value ? QStringLiteral("yes") : QStringLiteral("no");
}

QString isoTime(const QDateTime &time)
{
    // An invalid time leaves the value blank, so a run without an end time still gets its line,
    // with nothing after the colon.
    return time.isValid() ? time.toString(Qt::ISODate) : QString();
}

// Appends one export type's section to `out`. The counts go out directly, while the two item lists
// are gathered in separate strings during a single pass over itemStatuses and appended afterwards,
// so that a heading appears only when its list has entries.
void appendTypeBlock(QString &out, const QString &name, const ExportTypeProgress &type)
{
    out += QStringLiteral("### %1\n\n").arg(name);
    out += CORVANE_FOR_DATA(QStringLiteral("- Completed: %1/%2\n"))
               .arg(type.completedCount)
               .arg(type.totalCount);
    out += QStringLiteral("- Success: %1\n").arg(type.successCount);
    out += CORVANE_FOR_DATA(QStringLiteral("- Failed: %1\n")).arg(type.failedCount);
    out += CORVANE_FOR_DATA(QStringLiteral("- Skipped: %1\n")).arg(type.skippedCount);
    out += CORVANE_FOR_DATA(QStringLiteral("- In progress: %1\n")).arg(type.inProgressCount);
    if (!type.exporterDiagnostics.isEmpty()) {
        out += CORVANE_FOR_DATA(QStringLiteral("\n#### Exporter Diagnostics\n\n"));
        for (const QString &text : type.exporterDiagnostics)
            out += QStringLiteral("- %1\n").arg(text);
    }
    QString failedOrSkipped;
    QString inputs;
    // An item can land in both lists: a failed one that also carries diagnostics is named under
    // each heading.
    for (auto it = type.itemStatuses.cbegin(); it != type.itemStatuses.cend(); ++it) {
        const int status = it->status;
        if (status == ExportItemState::Failed || status == ExportItemState::Skipped) {
            // A failed or skipped item without a message gets a fixed text, so its line never ends
            // at the dash.
            const QString reason = it->errorMessage.isEmpty()
                                       ? CORVANE_FOR_DATA(QStringLiteral("未提供原因"))
                                       : it->errorMessage;
            // The three texts go into one arg() call, which replaces all markers at once. With
            // chained calls, a key containing "%2" would have that part replaced by the next
            // argument.
            failedOrSkipped +=
                QStringLiteral("- `%1`: %2 \u2014 %3\n")
                    .arg(it.key(),
                         status == ExportItemState::Failed ? QStringLiteral("failed")
                                                           : QStringLiteral("skipped"),
                         reason);
        }
        // Status plays no part here, so items that succeeded are listed too when they have
        // diagnostics. The two leading spaces below nest each line under its item.
        if (!it->diagnostics.isEmpty()) {
            inputs += QStringLiteral("- `%1`:\n").arg(it.key());
            for (const QString &line : it->diagnostics)
                inputs += QStringLiteral("  - %1\n").arg(line);
        }
    }
    if (!failedOrSkipped.isEmpty())
        out += CORVANE_FOR_DATA(QStringLiteral("\n#### Failed or Skipped Items\n\n")) +
               failedOrSkipped;
    if (!inputs.isEmpty())
        out += CORVANE_FOR_DATA(QStringLiteral("\n#### Input Diagnostics\n\n")) + inputs;
}

} // namespace

// noquote() keeps the line breaks of the statistics text as real ones; QDebug would otherwise put
// the string in quotes and escape them.
void ParallelExportService::logNetworkRuntimeStats(const QString &reason)
{
    qInfo().noquote() << QStringLiteral("ParallelExportService network runtime stats [%1]\n%2")
                             .arg(reason, NetworkClient::instance()->runtimeStatsText());
}

// Builds the whole Markdown text and writes nothing to disk. The content comes from the arguments,
// except for the network statistics, which are read from the shared NetworkClient during the call
// and so show its state at that moment rather than at the time `progress` was taken. An invalid
// `now` would leave the Generated line blank; writeDetailedReport replaces it beforehand.
QString ParallelExportService::detailedReportText(const QString &reason,
                                                  const ExportOptions &options,
                                                  const ExportOverallProgress &progress,
                                                  const QDateTime &now)
{
    QString out;
    out += CORVANE_FOR_DATA(QStringLiteral("# Corvane Export Detailed Report\n\n"));
    out += CORVANE_FOR_DATA(QStringLiteral("- Generated: %1\n")).arg(isoTime(now));
    out += QStringLiteral("- Reason: %1\n").arg(reason);
    out += CORVANE_FOR_DATA(QStringLiteral("- Weak network support: %1\n"))
               .arg(options.weakNetworkSupport ? QStringLiteral("enabled")
                                               : QStringLiteral("disabled"));
    out += CORVANE_FOR_DATA(QStringLiteral("- Output path: %1\n")).arg(options.outputPath);
    out += CORVANE_FOR_DATA(QStringLiteral("- Current stage: %1\n")).arg(progress.state);
    out += CORVANE_FOR_DATA(QStringLiteral("- Start time: %1\n")).arg(isoTime(progress.startTime));
    out += CORVANE_FOR_DATA(QStringLiteral("- End time: %1\n")).arg(isoTime(progress.endTime));
    out += CORVANE_FOR_DATA(QStringLiteral("- Total components: %1\n\n"))
               .arg(progress.totalComponents);

    out += CORVANE_FOR_DATA(QStringLiteral("## Export Options\n\n"));
    out += CORVANE_FOR_DATA(QStringLiteral("- Library name: %1\n")).arg(options.libName);
    out +=
        CORVANE_FOR_DATA(QStringLiteral("- Export symbol: %1\n")).arg(yesNo(options.exportSymbol));
    out += CORVANE_FOR_DATA(QStringLiteral("- Export footprint: %1\n"))
               .arg(yesNo(options.exportFootprint));
    out += CORVANE_FOR_DATA(QStringLiteral("- Export 3D model: %1\n"))
               .arg(yesNo(options.exportModel3D));
    out += CORVANE_FOR_DATA(QStringLiteral("- Export preview images: %1\n"))
               .arg(yesNo(options.exportPreviewImages));
    out += CORVANE_FOR_DATA(QStringLiteral("- Export datasheet: %1\n"))
               .arg(yesNo(options.exportDatasheet));
    out += CORVANE_FOR_DATA(QStringLiteral("- Overwrite existing files: %1\n"))
               .arg(yesNo(options.overwriteExistingFiles));
    out += CORVANE_FOR_DATA(QStringLiteral("- Update mode: %1\n")).arg(yesNo(options.updateMode));
    // The second newline gives the blank line that sets the list apart from the next heading.
    out += CORVANE_FOR_DATA(QStringLiteral("- Debug mode: %1\n\n")).arg(yesNo(options.debugMode));

    const PreloadProgress &preload = progress.preload;
    out += QStringLiteral("## Preload\n\n");
    out += CORVANE_FOR_DATA(QStringLiteral("- Completed: %1/%2\n"))
               .arg(preload.completed)
               .arg(preload.total);
    out += QStringLiteral("- Success: %1\n").arg(preload.successCount);
    out += CORVANE_FOR_DATA(QStringLiteral("- Failed: %1\n")).arg(preload.failedCount);
    out += CORVANE_FOR_DATA(QStringLiteral("- In progress: %1\n")).arg(preload.inProgressCount);
    if (!preload.failures.isEmpty()) {
        out += CORVANE_FOR_DATA(QStringLiteral("\n### Preload Failures\n\n"));
        for (auto it = preload.failures.cbegin(); it != preload.failures.cend(); ++it)
            out += QStringLiteral("- `%1`: %2\n").arg(it.key(), it.value());
    }
    out += CORVANE_FOR_DATA(QStringLiteral("\n## Export Type Progress\n\n"));
    // Each entry becomes its own subsection; with no entries the heading above stands alone.
    for (auto it = progress.typeProgress.cbegin(); it != progress.typeProgress.cend(); ++it)
        appendTypeBlock(out, it.key(), it.value());
    out += CORVANE_FOR_DATA(QStringLiteral("\n## Weak Network Diagnostics\n\n"));
    out += CORVANE_FOR_DATA(QStringLiteral("### Network Runtime Stats\n\n```\n"));
    // The added newline puts the closing fence on a line of its own even when the statistics text
    // does not end with one.
    out += NetworkClient::instance()->runtimeStatsText() + QLatin1Char('\n');
    out += QStringLiteral("```\n");
    return out;
}

// Failures end in a warning and an early return; nothing is reported back, so the caller cannot
// tell whether a report was written.
void ParallelExportService::writeDetailedReport(const QString &reason, const ExportOptions &options,
                                                const ExportOverallProgress &progress,
                                                const QDateTime &now)
{
    // A path of blanks counts as empty. Trimming serves this test only: the folder below is made
    // from the path as given.
    if (!options.debugMode || options.outputPath.trimmed().isEmpty())
        return;
    const QString folder = options.outputPath;
    // This `reason` hides the parameter inside the if statement and receives why the folder could
    // not be made. The parameter, the reason for the report, is untouched and goes into the text
    // below.
    if (QString reason; !FolderMaker::make(folder, &reason)) {
        qWarning() << "ParallelExportService: Failed to create diagnostics report directory:"
                   << folder << reason;
        return;
    }
    // The name is fixed, so a later report in the same folder replaces the earlier one.
    const QString path = QDir(folder).filePath(QStringLiteral("corvane_export_detailed_report.md"));
    // QSaveFile writes to a temporary file and puts it in place on commit, so a failed write
    // leaves an existing report as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        qWarning() << "ParallelExportService: Failed to open export detailed report for writing:"
                   << path << CheckedFileWrite::whyNotOpened(file);
        return;
    }
    // The text is built only once the file is open, so a folder that cannot be written costs no
    // formatting.
    const QByteArray bytes = detailedReportText(reason, options, progress,
                                                now.isValid() ? now : QDateTime::currentDateTime())
                                 .toUtf8();
    // The commit is tried only when writeAll succeeded, so a partly written report never replaces
    // a complete one.
    if (!CheckedFileWrite::writeAll(file, bytes) || !CheckedFileWrite::commit(file)) {
        qWarning() << "ParallelExportService: Failed to commit export detailed report:" << path
                   << CheckedFileWrite::reasonOf(file);
        // Comes after the warning because cancelWriting() sets an error of its own on a file that
        // is still open.
        file.cancelWriting();
        return;
    }
    qInfo() << "ParallelExportService: Export detailed report written to" << path;
}

} // namespace Corvane
