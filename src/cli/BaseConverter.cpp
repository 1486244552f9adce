#include "cli/BaseConverter.h"

#include "cli/CliContext.h"
#include "cli/CliText.h"
#include "cli/CommandLineParser.h"
#include "cli/ConsoleSignalWatcher.h"
#include "core/AppConstants.h"
#include "export/core/ExportMessageText.h"
#include "services/cache/ComponentCacheService.h"
#include "services/export/KiCadLibraryTableManager.h"
#include "services/export/ParallelExportService.h"
#include "utils/FileUtils.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QPointer>
#include <QThread>

namespace Corvane {

namespace {

constexpr int kBarCells = 50;

// Target format numbers (ExportOptions::targetFormat) whose rules differ from the others.
constexpr int kAltium = 1;
constexpr int kAllegro = 3;
constexpr int kOrcad = 8;

// 3D format bits (ExportOptions::exportModel3DFormat).
constexpr int kVrml = 1;
constexpr int kStep = 2;
constexpr int kBoth = 3;

// The name of an export type in a failed part's line, in the chosen language (the English
// catalogue keeps the type names that scripts read).
QString typeNameText(const QString &typeName)
{
    static const char *const kNames[] = {
        QT_TRANSLATE_NOOP("CliConverter", "符号"), QT_TRANSLATE_NOOP("CliConverter", "封装"),
        QT_TRANSLATE_NOOP("CliConverter", "3D 模型"), QT_TRANSLATE_NOOP("CliConverter", "预览图"),
        QT_TRANSLATE_NOOP("CliConverter", "数据手册")};
    for (std::size_t i = 0; i < exportTypeNames.size(); ++i) {
        if (exportTypeNames[i] == typeName)
            return cliText(kNames[i]);
    }
    return typeName;
}

// Runs a local event loop until one of the service's end signals has been emitted, counting
// signals emitted while `start` itself runs.
template<typename Start, typename EndSignal>
void startAndWait(ParallelExportService *service, Start start, EndSignal endSignal)
{
    if (!service)
        return;
    QEventLoop loop;
    bool ended = false;
    const auto finish = [&ended, &loop] {
        ended = true;
        loop.quit();
    };
    const QMetaObject::Connection endConnection =
        QObject::connect(service, endSignal, &loop, finish);
    const QMetaObject::Connection failConnection =
        QObject::connect(service, &ParallelExportService::failed, &loop, finish);
    // A run stopped by a signal ends with the cancel.
    const QMetaObject::Connection cancelConnection =
        QObject::connect(service, &ParallelExportService::cancelled, &loop, finish);
    start();
    if (!ended)
        loop.exec();
    QObject::disconnect(endConnection);
    QObject::disconnect(failConnection);
    QObject::disconnect(cancelConnection);
}

} // namespace

BaseConverter::BaseConverter(CliContext &context, QObject *parent)
    : QObject(parent)
    , m_context(context)
    , m_printer(context.parser && context.parser->isQuiet())
{}

void BaseConverter::printLine(const QString &text) const
{
    m_printer.printLine(text);
}

void BaseConverter::printProgressBar(int percent) const
{
    m_printer.print(progressBarText(percent));
}

QString BaseConverter::progressBarText(int percent)
{
    const int filled = percent * kBarCells / 100;
    QString bar = QStringLiteral("\r[");
    bar.reserve(kBarCells + 12);
    for (int i = 0; i < kBarCells; ++i) {
        if (i < filled)
            bar += QLatin1Char('=');
        else if (i == filled)
            bar += QLatin1Char('>');
        else
            bar += QLatin1Char(' ');
    }
    bar += QStringLiteral("] ") + QString::number(percent) + QLatin1Char('%');
    return bar;
}

int BaseConverter::targetFormatFromName(const QString &name)
{
    const qsizetype index = CommandLineParser::targetFormatNames().indexOf(name);
    return index < 0 ? 0 : int(index);
}

void BaseConverter::applyTargetRules(ExportOptions &options)
{
    switch (options.targetFormat) {
    case kAltium:
        // Altium embeds STEP models only.
        if (options.exportModel3DFormat & kVrml)
            options.exportModel3DFormat = kStep;
        break;
    case kAllegro:
        if (options.exportModel3D)
            options.exportModel3DFormat = kStep;
        break;
    case kOrcad:
        // OrCAD Capture libraries hold symbols only.
        options.exportFootprint = false;
        break;
    default:
        break;
    }
}

ExportOptions BaseConverter::buildExportOptions() const
{
    ExportOptions options;
    const CommandLineParser *parser = m_context.parser;
    if (!parser)
        return options;
    options.outputPath = parser->outputDir();
    options.libName = FileUtils::sanitizeFileName(parser->libraryName());
    options.targetFormat = targetFormatFromName(parser->targetFormat());
    options.exportSymbol = parser->exportSymbol();
    options.exportFootprint = parser->exportFootprint();
    options.exportModel3D = parser->export3DModel();
    const QString modelFormat = parser->model3DFormat();
    if (modelFormat == QLatin1String("step"))
        options.exportModel3DFormat = kStep;
    else if (modelFormat == QLatin1String("both"))
        options.exportModel3DFormat = kBoth;
    else
        options.exportModel3DFormat = kVrml;
    options.exportModel3DPathMode = parser->model3DPathMode() == QLatin1String("absolute") ? 1 : 0;
    options.exportPreviewImages = parser->exportPreview();
    options.exportDatasheet = parser->exportDatasheet();
    options.overwriteExistingFiles = parser->overwriteExistingFiles();
    options.retryMode = false;
    options.weakNetworkSupport = parser->isWeakNetwork();
    options.updateMode = parser->isUpdateMode();
    options.debugMode = parser->isDebugMode();
    options.exportSymbolDescription = true;
    options.exportFootprintDescription = true;
    options.symbolLibraryDescription = parser->symbolDescription();
    options.footprintLibraryDescription = parser->footprintDescription();
    options.footprintLibraryKeywords.clear();
    applyTargetRules(options);
    return options;
}

void BaseConverter::runPreloadAndWait(ParallelExportService *service,
                                      const QStringList &componentIds)
{
    startAndWait(
        service, [service, &componentIds] { service->startPreload(componentIds); },
        &ParallelExportService::preloadCompleted);
}

void BaseConverter::runExportAndWait(ParallelExportService *service)
{
    startAndWait(
        service, [service] { service->startExport(); }, &ParallelExportService::completed);
}

void BaseConverter::prepareExportService() const
{
    ParallelExportService *service = m_context.exportService;
    service->setOptions(buildExportOptions());
    service->setOutputPath(m_context.parser ? m_context.parser->outputDir() : QString());
    service->setStopSource(m_context.stop);
    // A change of the cache that waits for another program's gives up at the run's stop too.
    ComponentCacheService::instance()->setStop(m_context.stop);
    // What a wait of the run waits for, and what it left at a stop: said at once on standard
    // output, from whatever thread waits (this one runs no event loop while it waits itself, and
    // none any more once the run has stopped); a device of this thread's gets it from there.
    // The reporter holds nothing of the converter but a guarded pointer: a stage that ends
    // after the converter (while the services end) still says what it left.
    const QPointer<BaseConverter> self(const_cast<BaseConverter *>(this));
    m_context.stop.setReporter([self, printer = m_printer](const QString &line) {
        const QString text = exportMessageText(line);
        if (printer.writesToStandardOutput() ||
            (self && QThread::currentThread() == self->thread())) {
            printer.printLine(text);
            return;
        }
        if (self)
            QMetaObject::invokeMethod(
                self.data(), [printer, text] { printer.printLine(text); }, Qt::QueuedConnection);
    });
}

void BaseConverter::trackFailures()
{
    ParallelExportService *service = m_context.exportService;
    connect(service, &ParallelExportService::preloadProgressChanged, this,
            &BaseConverter::onPreloadProgressChanged);
    connect(service, &ParallelExportService::itemStatusChanged, this,
            &BaseConverter::onItemStatusChanged);
}

bool BaseConverter::convertList(const QStringList &componentIds)
{
    printLine(cliText("找到 %1 个元器件").arg(componentIds.size()));

    ParallelExportService *service = m_context.exportService;
    prepareExportService();
    connect(service, &ParallelExportService::preloadCompleted, this,
            &BaseConverter::onPreloadCompleted);
    connect(service, &ParallelExportService::progressChanged, this,
            &BaseConverter::onProgressChanged);
    connect(service, &ParallelExportService::completed, this, &BaseConverter::onExportCompleted);
    connect(service, &ParallelExportService::failed, this, &BaseConverter::onExportFailed);
    trackFailures();

    if (m_interruptSignal == 0)
        runPreloadAndWait(service, componentIds);
    if (m_error.isEmpty() && m_interruptSignal == 0) {
        printLine(cliText("预加载完成，开始导出..."));
        runExportAndWait(service);
    }
    // A run that a signal stopped while it waited on this thread ended before the event loop
    // saw the signal: it is in the watcher's pipe, read now.
    if (m_interruptSignal == 0 && m_context.stop.isStopRequested())
        QCoreApplication::processEvents();
    if (finishInterrupted())
        return false;

    // An export that never reported its counts (the service refused it, or it never started)
    // wrote nothing: no part counts as converted, every part the preload knew as failed.
    printModelWarnings();
    const int shownSuccess = m_exportReported ? m_successCount : 0;
    const int shownFailed =
        m_exportReported ? m_failedCount : m_preloadSuccessCount + m_preloadFailedCount;
    printLine(cliText("\n转换完成: 成功 %1, 失败 %2").arg(shownSuccess).arg(shownFailed));
    printNothingWritten();

    if (!m_success && m_error.isEmpty())
        m_error = failedPartsText();
    return m_success;
}

bool BaseConverter::modelFailureOnly(const QMap<QString, QString> &failures) const
{
    const CommandLineParser *parser = m_context.parser;
    const bool libraries = parser && (parser->exportSymbol() || parser->exportFootprint());
    return libraries && failures.size() == 1 && failures.contains(exportTypeNames[2]);
}

void BaseConverter::printModelWarnings() const
{
    for (auto it = m_itemFailures.cbegin(); it != m_itemFailures.cend(); ++it) {
        if (modelFailureOnly(it.value()) && !m_preloadFailures.contains(it.key()))
            printLine(
                cliText("警告: %1 的 3D 模型未写入，元器件其余部分已转换: %2")
                    .arg(it.key(),
                         exportMessageText(it.value().value(exportTypeNames[2])).simplified()));
    }
}

QString BaseConverter::failedPartsText() const
{
    QStringList ids = m_preloadFailures.keys();
    for (auto it = m_itemFailures.cbegin(); it != m_itemFailures.cend(); ++it) {
        // A 3D model that could not be had is a warning of a converted part.
        if (!m_preloadFailures.contains(it.key()) && !modelFailureOnly(it.value()))
            ids << it.key();
    }
    if (ids.isEmpty())
        return QString();
    ids.sort();

    QString text = cliText("%1 个元器件转换失败:").arg(ids.size());
    for (const QString &id : std::as_const(ids)) {
        // A part the preload could not have is said as the window says it: a failure to reach
        // the service or a missing part from the catalogue, the fetch's own words kept.
        QString reason = m_preloadFailures.contains(id)
                             ? exportMessageText(m_preloadFailures.value(id)).simplified()
                             : QString();
        if (reason.isEmpty()) {
            // The failed export types in name order, each with its text.
            QStringList reasons;
            const QMap<QString, QString> types = m_itemFailures.value(id);
            for (auto type = types.cbegin(); type != types.cend(); ++type) {
                // The model of a part that failed otherwise is no reason of its own.
                if (type.key() == exportTypeNames[2] && types.size() > 1)
                    continue;
                // One line a part: a reason of several lines (a tool's output) is joined. The
                // export's own texts are said in the chosen language.
                const QString text = exportMessageText(type.value()).simplified();
                const QString name = typeNameText(type.key());
                reasons << (text.isEmpty() ? name : name + QStringLiteral(": ") + text);
            }
            reason = reasons.join(QStringLiteral("; "));
        }
        text += QStringLiteral("\n  ") + id;
        if (!reason.isEmpty())
            text += QStringLiteral(": ") + reason;
    }
    return text;
}

QString BaseConverter::withFailedParts(const QString &error) const
{
    const QString parts = failedPartsText();
    if (parts.isEmpty())
        return error;
    if (error.isEmpty())
        return parts;
    return error + QLatin1Char('\n') + parts;
}

void BaseConverter::onPreloadCompleted(int successCount, int failedCount)
{
    m_preloadSuccessCount = successCount;
    m_preloadFailedCount = failedCount;
    printLine(cliText("预加载完成: 成功 %1, 失败 %2").arg(successCount).arg(failedCount));
}

void BaseConverter::onProgressChanged(const ExportOverallProgress &progress)
{
    if (m_context.parser && m_context.parser->showProgress()) {
        int percent = 0;
        switch (progress.state) {
        case ExportRunState::Preloading:
            if (progress.preload.total >= 1)
                percent = progress.preload.completed * 100 / progress.preload.total;
            break;
        case ExportRunState::Exporting: {
            int completed = 0;
            int total = 0;
            for (const ExportTypeProgress &type : progress.typeProgress) {
                completed += type.completedCount;
                total += type.totalCount;
            }
            if (total >= 1)
                percent = completed * 100 / total;
            break;
        }
        case ExportRunState::Completed:
            percent = 100;
            break;
        default:
            break;
        }
        printProgressBar(percent);
    }

    for (auto type = progress.typeProgress.cbegin(); type != progress.typeProgress.cend(); ++type) {
        const QStringList &diagnostics = type->exporterDiagnostics;
        int &read = m_readDiagnosticCounts[type.key()];
        // A shorter list is a new one (a new run): read it from the start.
        if (read > diagnostics.size())
            read = 0;
        for (; read < diagnostics.size(); ++read) {
            const QString &diagnostic = diagnostics.at(read);
            if (m_printedDiagnostics.contains(diagnostic))
                continue;
            m_printedDiagnostics.insert(diagnostic);
            printLine(cliText("导出诊断: %1").arg(exportMessageText(diagnostic)));
        }
    }
    printNotices(progress);
}

void BaseConverter::printNotices(const ExportOverallProgress &progress)
{
    for (const ExportTypeProgress &type : progress.typeProgress) {
        for (const QStringList *lines : {&type.notices, &type.nameNotes}) {
            for (const QString &notice : *lines) {
                if (m_printedDiagnostics.contains(notice))
                    continue;
                m_printedDiagnostics << notice;
                // Shown as the window shows a notice line: one made from the catalogue in the
                // language, one made in it (a table's, a recovery's) as it is. One that asks the
                // user to act is said in quiet mode too, with the errors.
                const QString text = exportStatusText(notice);
                // Said by the start before the run already (a killed run of this library).
                if (!ConsolePrinter::firstSaying(text))
                    continue;
                if (m_printer.isQuiet() && KiCadLibraryTableManager::isByHandNotice(notice))
                    ConsolePrinter::printErrorLine(text);
                else
                    printLine(text);
            }
        }
    }
}

void BaseConverter::onExportCompleted(int successCount, int failedCount)
{
    m_exportReported = true;
    m_successCount = successCount;
    m_failedCount = failedCount;
    m_success = failedCount == 0;
}

void BaseConverter::onExportFailed(const QString &error)
{
    // The service makes its refusal in its log's words; the user reads it in the run's.
    m_error = withFailedParts(exportMessageText(error));
    m_success = false;
    m_exportRefused = true;
}

void BaseConverter::printNothingWritten() const
{
    if (m_exportRefused)
        printLine(cliText("没有写入任何文件"));
}

void BaseConverter::interrupt(int signalNumber)
{
    if (m_interruptSignal != 0)
        return;
    m_interruptSignal = signalNumber;
    // Said before the wait for a commit in progress, which may take a while on a large library.
    printLine(cliText("\n收到 %1，正在停止转换：进行中的提交会先完成或撤销（再次发送可立即结束）")
                  .arg(ConsoleSignalWatcher::signalName(signalNumber)));
    if (m_context.exportService)
        m_context.exportService->cancelExport();
}

bool BaseConverter::finishInterrupted()
{
    if (m_interruptSignal == 0)
        return false;
    const QString name = ConsoleSignalWatcher::signalName(m_interruptSignal);
    const QString output = QDir::toNativeSeparators(
        QDir(m_context.parser ? m_context.parser->outputDir() : QString()).absolutePath());
    const QStringList committed =
        m_context.exportService ? m_context.exportService->committedLibraryPaths() : QStringList();
    // The libraries themselves: what the commit put straight into the output folder (else,
    // for a library kept elsewhere, every path it committed).
    QStringList libraries;
    const QString folder = QDir::cleanPath(QDir(output).absolutePath());
    for (const QString &path : committed) {
        const QFileInfo info(path);
        if (QDir::cleanPath(info.absolutePath()) == folder && !libraries.contains(info.fileName()))
            libraries << info.fileName();
    }
    if (libraries.isEmpty()) {
        for (const QString &path : committed)
            libraries << QDir::toNativeSeparators(path);
    }
    if (committed.isEmpty()) {
        printLine(cliText("转换已被 %1 中断：库尚未提交，%2 中的库保持原样").arg(name, output));
        m_error = cliText("转换已被 %1 中断，没有提交任何库").arg(name);
    } else {
        libraries.sort();
        printLine(cliText("转换已被 %1 中断：进行中的提交已完成，%2 中的库已是新的: %3")
                      .arg(name, output, libraries.join(QStringLiteral(", "))));
        m_error = cliText("转换已被 %1 中断，中断前已提交的库已完整写入").arg(name);
    }
    m_success = false;
    return true;
}

void BaseConverter::onPreloadProgressChanged(const PreloadProgress &progress)
{
    for (auto it = progress.failures.cbegin(); it != progress.failures.cend(); ++it)
        m_preloadFailures.insert(it.key().toUpper(), it.value());
}

void BaseConverter::onItemStatusChanged(const QString &componentId, const QString &typeName,
                                        const ExportItemStatus &status)
{
    const QString id = componentId.toUpper();
    if (status.status == ExportItemState::Failed) {
        m_itemFailures[id].insert(typeName, status.errorMessage);
        return;
    }
    // A later status of the type replaces an earlier failure (a retried item).
    auto it = m_itemFailures.find(id);
    if (it == m_itemFailures.end())
        return;
    it->remove(typeName);
    if (it->isEmpty())
        m_itemFailures.erase(it);
}

} // namespace Corvane
