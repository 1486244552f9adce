#pragma once

#include "cli/ConsolePrinter.h"
#include "services/export/ExportRecords.h"

#include <QHash>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

namespace Corvane {

struct CliContext;
class ParallelExportService;

// The common part of the console converters (`convert bom`, `convert batch`,
// `convert component`): export options from the command line, the preload and the export of
// the context's export service, each waited for in a local event loop, and the progress and
// result lines on standard output (none with --quiet).
//
// Beside the counts the service reports, a converter keeps the reason of every part that
// failed (its preload failure, or the failed export types with their texts), so that a failed
// run can name its parts.
//
// Lives on the main thread; its slots run there from within the local event loops.
class BaseConverter : public QObject
{
    Q_OBJECT

public:
    BaseConverter(CliContext &context, QObject *parent = nullptr);

    // Converts the parts the command line names; false with errorText() on failure, and also
    // when the export completed with failed parts.
    virtual bool run() = 0;

    QString errorText() const { return m_error; }
    bool isSuccess() const { return m_success; }
    // The signal that interrupted the run (SIGINT, SIGTERM), 0 when none did.
    int interruptSignal() const { return m_interruptSignal; }
    int successCount() const { return m_successCount; }
    int failedCount() const { return m_failedCount; }

    ConsolePrinter &printer() { return m_printer; }

    void printLine(const QString &text) const;
    void printProgressBar(int percent) const;
    // "\r[", 50 cells ('=' done, '>' the head, ' ' to come), "] " and the percentage with "%".
    static QString progressBarText(int percent);

    // The run's export options from the command line, with the rules of the target format.
    ExportOptions buildExportOptions() const;
    // The target format number of a (lower-case) target name; 0 (KiCad) for any other name.
    static int targetFormatFromName(const QString &name);
    // Applies the rules of `targetFormat` to `options` (3D formats the target cannot take,
    // symbols-only targets).
    static void applyTargetRules(ExportOptions &options);

    // Starts the preload or the export and returns once the service has reported its end
    // (preloadCompleted or failed; completed or failed), also when it does so before the start
    // call returns. A null service returns at once.
    static void runPreloadAndWait(ParallelExportService *service, const QStringList &componentIds);
    static void runExportAndWait(ParallelExportService *service);

    // "N 个元器件转换失败:" followed by one line per failed part with its reasons; empty when no
    // failure is known.
    QString failedPartsText() const;
    // Whether a part's failures (by export type) are only of its 3D model while the run also
    // exports symbols or footprints: the part is converted, its model left out.
    bool modelFailureOnly(const QMap<QString, QString> &failures) const;
    // One warning line for each converted part whose 3D model was left out.
    void printModelWarnings() const;

signals:
    void progressUpdated(int progress, const QString &message);
    void conversionFinished(bool success, const QString &message);

public slots:
    // Stops the run on a signal as the window's Stop does: says so at once, cancels the export
    // (a commit in progress finishes, or one not yet begun never begins, before that returns)
    // and ends the wait; the run then says whether its libraries were committed, and fails.
    // Only the first call counts.
    void interrupt(int signalNumber);
    void onPreloadCompleted(int successCount, int failedCount);
    void onProgressChanged(const Corvane::ExportOverallProgress &progress);
    // Prints each notice and name note of the export (a library replaced, a name decided) once;
    // in quiet mode only the notices that ask the user to act (a library to add to a table by
    // hand), on standard error.
    void printNotices(const Corvane::ExportOverallProgress &progress);
    void onExportCompleted(int successCount, int failedCount);
    void onExportFailed(const QString &error);
    // Keep the reasons of failed parts.
    void onPreloadProgressChanged(const Corvane::PreloadProgress &progress);
    void onItemStatusChanged(const QString &componentId, const QString &typeName,
                             const Corvane::ExportItemStatus &status);

protected:
    // The common run of the BOM and list conversions.
    bool convertList(const QStringList &componentIds);
    // Hands the options and the output folder to the export service.
    void prepareExportService() const;
    // Connects the failure bookkeeping of the export service.
    void trackFailures();
    // The service's failure text, followed by the failed parts when known.
    QString withFailedParts(const QString &error) const;
    // After the final counts: "没有写入任何文件" when the export service refused the run.
    void printNothingWritten() const;
    // For an interrupted run: prints whether its libraries were committed before it stopped
    // and sets the error; true when the run was interrupted.
    bool finishInterrupted();

    CliContext &m_context;
    ConsolePrinter m_printer;
    QString m_error;
    bool m_success = false;
    int m_successCount = 0;
    int m_failedCount = 0;
    // Diagnostics already printed, and how many lines of each type's list were read: a type's
    // list only grows during a run, so each update reads only its new lines.
    QSet<QString> m_printedDiagnostics;
    QHash<QString, int> m_readDiagnosticCounts;

    // The preload's own figures, for a run whose export never reported counts.
    int m_preloadSuccessCount = 0;
    int m_preloadFailedCount = 0;
    bool m_exportReported = false;
    // The export service refused the run before it staged anything (its failed signal: a
    // library locked by another run, no part left to export): nothing was written.
    bool m_exportRefused = false;
    int m_interruptSignal = 0;
    // Failure reasons by upper-case part number: from the preload, and per export type.
    QMap<QString, QString> m_preloadFailures;
    QMap<QString, QMap<QString, QString>> m_itemFailures;
};

} // namespace Corvane
