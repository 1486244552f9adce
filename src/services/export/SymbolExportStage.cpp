#include "services/export/SymbolExportStage.h"

#include "core/AppConstants.h"
#include "core/i18n/WriterMessages.h"
#include "export/core/NotRegularFileText.h"
#include "export/core/SymbolIrBuilder.h"
#include "export/core/TargetFormat.h"
#include "export/kicad/ExporterSymbol.h"
#include "export/kicad/KicadLibraryCopy.h"
#include "export/kicad/KicadSymbolLibraryReader.h"
#include "services/component/PartGeometry.h"
#include "services/export/DebugExportHelper.h"
#include "services/export/ExportFolder.h"
#include "services/export/ExportPaths.h"
#include "services/export/ExporterProvider.h"
#include "services/export/KiCadLibraryTableManager.h"
#include "services/export/LibraryHoldings.h"
#include "services/export/LibraryNameResolver.h"
#include "services/export/LibraryUnit.h"
#include "services/export/PartFeed.h"
#include "services/export/PartOutcomes.h"
#include "services/export/PartReadAhead.h"
#include "services/export/commit/ContentFingerprint.h"
#include "services/export/commit/FileMoves.h"
#include "utils/CheckedFileWrite.h"
#include "utils/RegularFileRead.h"
#include "utils/RunWait.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent>

#include <limits>

namespace Corvane {

namespace {

// The system's words for a library file that could not be opened: for a folder in its place, as
// the system says it when asked to read one (which never waits).
QString systemReason(const QString &path, const RegularFileRead &opened)
{
    if (opened.kind != RegularFileRead::Kind::Folder)
        return opened.reason;
    QFile folder(path);
    folder.open(QIODevice::ReadOnly);
    return folder.errorString();
}

constexpr qint64 kCopyChunk = 65536;

} // namespace

SymbolExportStage::SymbolExportStage(QObject *parent)
    : LibraryExportStage(exportTypeNames[0], QStringLiteral("SymbolExportStage"), parent)
{}

SymbolExportStage::~SymbolExportStage()
{
    joinLibraryThread();
}

void SymbolExportStage::exportLibrary(const QStringList &componentIds,
                                      const QMap<QString, QSharedPointer<ComponentData>> &data)
{
    qDebug() << "SymbolExportStage: Starting library export in worker thread for"
             << componentIds.size() << "components";
    Run run;
    run.ids = componentIds;
    collect(run, data);
    if (m_cancelled || run.collectedCount == 0) {
        if (!m_cancelled)
            qWarning() << "SymbolExportStage: No valid symbols to export";
        finishRun(0, int(componentIds.size()));
        return;
    }
    writeLibrary(run);
}

void SymbolExportStage::collect(Run &run, const QMap<QString, QSharedPointer<ComponentData>> &data)
{
    const QString debugDirectory = resolveOutputDirectory(m_options);
    // Decided once for the run's stages.
    const std::shared_ptr<const LibraryNameResolver> decided =
        holdings().names(m_options, run.ids, data);
    const LibraryNameResolver &names = *decided;
    addNameNotes(names.notices());
    run.userEntries = names.replacedFiles();
    // In debug mode each part's data is written beside the library, on the pool; a part whose
    // data could not be written fails, and its status is told once its data is written.
    QList<std::pair<qsizetype, QFuture<QString>>> dumps;
    QList<ExportItemStatus> collected;
    for (const QString &id : std::as_const(run.ids)) {
        if (m_cancelled) {
            qDebug() << "SymbolExportStage: Export cancelled during data collection";
            break;
        }
        const QSharedPointer<ComponentData> component = data.value(id);
        ExportItemStatus status;
        if (!component || !component->symbolData) {
            if (!component)
                qWarning() << "SymbolExportStage: No data for component:" << id;
            else
                qWarning() << "SymbolExportStage: No symbol data for component:" << id;
            run.failedIds.append(id);
            status.status = ExportItemState::Failed;
            status.errorMessage =
                component ? QStringLiteral("No symbol data") : QStringLiteral("No component data");
            emit itemStatusChanged(id, status);
            continue;
        }
        run.symbols.append(*component->symbolData);
        names.apply(id, run.symbols.last());
        run.collectedIds.append(id);
        run.sources.insert(id, component);
        ++run.collectedCount;
        status.status = ExportItemState::Success;
        status.diagnostics = PartGeometry::symbolDiagnostics(*component);
        if (!status.diagnostics.isEmpty())
            qWarning() << "SymbolExportStage: Input diagnostics for" << id << status.diagnostics;
        if (m_options.debugMode) {
            collected.append(status);
            dumps.append({run.collectedIds.size() - 1,
                          QtConcurrent::run(QThreadPool::globalInstance(),
                                            [id, component, debugDirectory, stop = m_options.stop] {
                                                QString failure;
                                                DebugExportHelper::exportComponentDebugData(
                                                    id, component, debugDirectory, stop, &failure);
                                                return failure;
                                            })});
        } else {
            emit itemStatusChanged(id, status);
        }
        qDebug() << "SymbolExportStage: Collected symbol for" << id;
    }
    if (!dumps.isEmpty())
        settleDebugDumps(run, dumps, collected);
}

void SymbolExportStage::settleDebugDumps(Run &run,
                                         const QList<std::pair<qsizetype, QFuture<QString>>> &dumps,
                                         const QList<ExportItemStatus> &collected)
{
    // Each dump gives up its own waits at the run's stop; this join hears the stop too (what a
    // dump left unsettled is then taken as it is).
    RunWait(m_options.stop)
        .until(
            [&dumps] {
                return std::all_of(dumps.cbegin(), dumps.cend(),
                                   [](const auto &dump) { return dump.second.isFinished(); });
            },
            RunWait::kForever);
    QList<qsizetype> failed;
    for (qsizetype i = 0; i < dumps.size(); ++i) {
        const qsizetype row = dumps.at(i).first;
        const QString id = run.collectedIds.at(row);
        ExportItemStatus status = collected.at(i);
        // A dump still writing at the run's stop is not waited for: the stopped run commits
        // nothing more.
        const QFuture<QString> &dump = dumps.at(i).second;
        const QString failure = dump.isFinished() ? dump.result() : QString();
        if (!failure.isEmpty()) {
            qWarning().noquote() << "SymbolExportStage:" << failure;
            status = ExportItemStatus();
            status.status = ExportItemState::Failed;
            status.errorMessage = failure;
            failed.append(row);
        }
        emit itemStatusChanged(id, status);
    }
    // A failed part is left out of the library, as any other failed part.
    for (auto row = failed.crbegin(); row != failed.crend(); ++row) {
        const QString id = run.collectedIds.takeAt(*row);
        run.symbols.removeAt(*row);
        run.sources.remove(id);
        run.failedIds.append(id);
        --run.collectedCount;
    }
}

void SymbolExportStage::writeLibrary(Run &run)
{
    const QString libraryName = resolveLibraryName(m_options);
    std::unique_ptr<ISymbolExporter> exporter =
        ExporterProvider::symbolExporter(m_options.targetFormat);
    if (!exporter) {
        failStage(run, QStringLiteral("Failed to create symbol exporter for target format"));
        return;
    }
    const QString extension = exporter->fileExtension();
    const QString fileName = libraryName + extension;
    const QString outputDirectory = resolveOutputDirectory(m_options);
    const QString finalPath = outputDirectory + QDir::separator() + fileName;
    if (QString failure; !ExportFolder::make(outputDirectory, &failure)) {
        failStage(run, failure);
        return;
    }
    const bool isDirectory = exporter->isDirectoryOutput();
    const bool existed = QFileInfo::exists(finalPath);

    if (m_options.targetFormat == int(TargetFormat::Xpedition)) {
        if (m_options.updateMode || m_options.retryMode) {
            failStage(run,
                      QStringLiteral("Xpedition 符号 ZIP 暂不支持更新或重试模式，请选择覆盖导出"));
            return;
        }
        if (existed && !m_options.overwriteExistingFiles) {
            failStage(run,
                      QStringLiteral("Xpedition 符号 ZIP 已存在且当前禁止覆盖: %1").arg(finalPath));
            return;
        }
    }

    const QString stagedPath = isDirectory
                                   ? m_tempFileManager.createTempDirectoryPath(fileName)
                                   : m_tempFileManager.createSymbolTempPath(libraryName, extension);
    if (stagedPath.isEmpty()) {
        failStage(run, m_tempFileManager.lastError());
        return;
    }
    // The staging folder is this run's own; a path of a fixed name in it may still hold what an
    // earlier library step of the same stage object left, which the exporter would merge.
    if (!FileMoves::removeAny(stagedPath)) {
        failStage(run,
                  QStringLiteral("Failed to remove stale temp symbol library: %1").arg(stagedPath));
        return;
    }
    // A KiCad library is always extended: the symbols of this run replace those of the same
    // name, every other symbol stays. Other formats are extended only where asked for (their
    // writers refuse what they cannot merge) and otherwise replaced whole.
    const bool kicad = m_options.targetFormat == int(TargetFormat::KiCad);
    const bool merged =
        !isDirectory && existed &&
        (kicad || !m_options.overwriteExistingFiles || m_options.updateMode || m_options.retryMode);
    // A KiCad library is merged straight from where it stands, by the index the run read it
    // into once: the staged file is written once, and no copy of the library comes first.
    // Other writers merge into a copy of the library.
    const std::shared_ptr<const KicadSymbolLibraryReader> index =
        kicad && merged ? holdings().symbolLibrary() : nullptr;
    // The copy of its blocks made by the same read serves the first merge; a merge written
    // again (parts refused) copies from the library.
    std::shared_ptr<KicadLibraryCopy> copy =
        kicad && merged ? holdings().takeSymbolLibraryCopy() : nullptr;
    const auto mergeFromLibrary = [&](ISymbolExporter &writer) {
        if (auto *kicadWriter = dynamic_cast<ExporterSymbol *>(&writer); kicadWriter && merged)
            kicadWriter->setMergeSource(finalPath, index, std::exchange(copy, nullptr));
    };
    if (merged && !kicad) {
        if (!seedCopy(run, finalPath, stagedPath))
            return;
    }
    // A library that cannot be read fails the stage at once, not part by part; so does a FIFO
    // or a device in its place, without a wait.
    if (QFile library; merged && kicad) {
        const RegularFileRead opened =
            RegularFileRead::open(finalPath, std::numeric_limits<qint64>::max(), &library,
                                  RegularFileRead::Links::Follow);
        if (opened.outcome == RegularFileRead::Outcome::NotRegularFile &&
            opened.kind != RegularFileRead::Kind::Folder) {
            failStage(run, NotRegularFileText::text(finalPath, opened));
            return;
        }
        if (!opened.ok() && opened.outcome != RegularFileRead::Outcome::Missing) {
            failStage(run,
                      CheckedFileWrite::withReason(
                          QStringLiteral("Failed to open existing symbol library for reading: %1")
                              .arg(finalPath),
                          systemReason(finalPath, opened)));
            return;
        }
    }
    mergeFromLibrary(*exporter);

    qDebug() << "SymbolExportStage: Exporting" << run.symbols.size()
             << "symbols to temp:" << stagedPath;
    qDebug() << "SymbolExportStage: targetFormat:" << m_options.targetFormat;
    // The symbols are made as the writer asks for them: a library of thousands of parts never
    // holds all of them at once.
    const bool appendMode = existed && !m_options.overwriteExistingFiles;
    // A part whose geometry cannot be read back fails the write; its reason comes last, where a
    // writer puts the refusal that stopped it, so that the part fails alone.
    QString restoreError;
    // A write that leaves out the symbols the writer's checks refuse (setSymbolsLeftOut).
    struct CheckedWrite
    {
        const ISymbolExporter *checker = nullptr;
        QList<Refusal> refused; // in the run's order, with the checks' reasons
        bool complete = false;  // written, every symbol checked
    };
    const auto write = [this, &libraryName, &run,
                        &restoreError](ISymbolExporter &writer, const QList<SymbolData> &symbols,
                                       const QStringList &ids, const QString &path, bool append,
                                       CheckedWrite *checked = nullptr) {
        restoreError.clear();
        // Each part's symbol is read back and built on the pool a few parts ahead of the
        // writer; the reading only looks at the run. In a checked write it is checked there
        // too.
        using Made = PartFeed<SymbolIr>::Made;
        PartFeed<SymbolIr> feed(symbols.size(), [&](qsizetype i) {
            SymbolData symbol = symbols.at(i);
            const QSharedPointer<ComponentData> source = run.sources.value(ids.at(i));
            QString error;
            if (source)
                PartGeometry::restoreSymbol(*source, symbol, &error);
            Made made{buildSymbolIr(symbol), error, std::nullopt};
            if (checked != nullptr) {
                made.verdict = checked->checker->checkSymbol(made.part);
                if (!error.isEmpty()) {
                    made.verdict->accepted = false;
                    made.verdict->notes.append(error);
                }
            }
            return made;
        });
        if (checked != nullptr) {
            writer.setSymbolsLeftOut([&](qsizetype i) {
                return feed.leftOut(i, [&](const Made &made) {
                    if (made.verdict->accepted)
                        return false;
                    const QString reason = refusalReason(
                        made.verdict->notes, QStringLiteral("The writer refused the part"));
                    qWarning().noquote()
                        << "SymbolExportStage:" << ids.at(i) << "refused:" << reason;
                    checked->refused.append(Refusal{ids.at(i), reason});
                    return true;
                });
            });
        }
        const bool written = writer.exportSymbolLibraryFrom(
            symbols.size(),
            [&](qsizetype i) {
                Made made = feed.take(i);
                if (!made.error.isEmpty() && restoreError.isEmpty())
                    restoreError = made.error;
                return std::move(made.part);
            },
            libraryName, path, append, m_options.updateMode, m_options.symbolLibraryDescription);
        writer.setSymbolsLeftOut({});
        if (checked != nullptr)
            checked->complete = written && feed.taken() == symbols.size();
        return written && restoreError.isEmpty();
    };
    const auto notesOf = [&restoreError](const ISymbolExporter &writer) {
        QStringList notes = writer.diagnostics();
        if (!restoreError.isEmpty())
            notes.append(restoreError);
        return notes;
    };
    // A writer that checks symbols writes the library of the symbols its checks accept in one
    // pass, each read back once (the checks answer for a plain library: an update is found by
    // writing). When that does not settle the library, it is written as without checks: the
    // whole library, then the parts found one by one.
    bool exported = false;
    const std::unique_ptr<ISymbolExporter> checker =
        exporter->canCheckSymbols() && !m_options.updateMode
            ? ExporterProvider::symbolExporter(m_options.targetFormat)
            : nullptr;
    if (checker) {
        CheckedWrite checked;
        checked.checker = checker.get();
        exported =
            write(*exporter, run.symbols, run.collectedIds, stagedPath, appendMode, &checked);
        if (checkedWriteSettled(exported, checked.complete, checked.refused.size(),
                                run.collectedIds.size())) {
            if (!checked.refused.isEmpty())
                refuseParts(run, checked.refused);
        } else {
            if (!FileMoves::removeAny(stagedPath)) {
                failStage(run, QStringLiteral("Failed to remove stale temp symbol library: %1")
                                   .arg(stagedPath));
                return;
            }
            if (merged && !kicad && !seedCopy(run, finalPath, stagedPath))
                return;
            exporter = ExporterProvider::symbolExporter(m_options.targetFormat);
            if (exporter)
                mergeFromLibrary(*exporter);
            exported =
                exporter && write(*exporter, run.symbols, run.collectedIds, stagedPath, appendMode);
        }
    } else {
        exported = write(*exporter, run.symbols, run.collectedIds, stagedPath, appendMode);
    }
    QStringList diagnostics = exporter ? notesOf(*exporter) : QStringList();

    // Fails the parts refused and writes the library of the others from a clean staging.
    // False when the run ended here: no part is left, or the staging failed.
    const auto rewriteWithout = [&](const QList<Refusal> &refused) {
        refuseParts(run, refused);
        if (run.collectedIds.isEmpty()) {
            addDiagnostics(diagnostics);
            m_tempFileManager.rollback();
            finalizeItemStatuses(run, true, QString());
            finishRun(0, int(run.failedIds.size()));
            return false;
        }
        if (!FileMoves::removeAny(stagedPath)) {
            failStage(
                run,
                QStringLiteral("Failed to remove stale temp symbol library: %1").arg(stagedPath));
            return false;
        }
        if (merged && !kicad && !seedCopy(run, finalPath, stagedPath))
            return false;
        exporter = ExporterProvider::symbolExporter(m_options.targetFormat);
        if (exporter)
            mergeFromLibrary(*exporter);
        exported =
            exporter && write(*exporter, run.symbols, run.collectedIds, stagedPath, appendMode);
        if (exporter)
            diagnostics = notesOf(*exporter);
        return true;
    };
    // A part the writer cannot express fails alone: find the parts it refuses on their own,
    // then write the library of the others from a clean staging. A part that fails that write
    // (its cached data changed after it was checked: another run refreshed it) is found the
    // same way, so that it too fails alone. False when the run ended here.
    const auto refuseUntilWritten = [&]() {
        while (!exported && !m_cancelled) {
            QHash<QString, qsizetype> rowOf; // each part found at once, not by a pass over all
            for (qsizetype i = 0; i < run.collectedIds.size(); ++i)
                rowOf.insert(run.collectedIds.at(i), i);
            const auto probeWrite = [&](const QStringList &ids, const QString &folder,
                                        QStringList &notes) {
                const std::unique_ptr<ISymbolExporter> probe =
                    ExporterProvider::symbolExporter(m_options.targetFormat);
                if (!probe)
                    return false;
                QList<SymbolData> symbols;
                for (const QString &id : ids)
                    symbols.append(run.symbols.at(rowOf.value(id)));
                const bool written =
                    write(*probe, symbols, ids, QDir(folder).filePath(fileName), false);
                notes = notesOf(*probe);
                return written;
            };
            // A writer that can check a symbol without writing it is asked part by part, each
            // symbol read back and built on the pool a few parts ahead.
            const std::unique_ptr<ISymbolExporter> checker =
                ExporterProvider::symbolExporter(m_options.targetFormat);
            QList<Refusal> refused;
            // The checks answer for a plain library: an update is found by writing.
            if (checker && checker->canCheckSymbols() && !m_options.updateMode) {
                PartReadAhead<QPair<SymbolIr, QString>> ahead(
                    run.collectedIds.size(), [&](qsizetype i) {
                        SymbolData symbol = run.symbols.at(i);
                        const QSharedPointer<ComponentData> source =
                            run.sources.value(run.collectedIds.at(i));
                        QString error;
                        if (source)
                            PartGeometry::restoreSymbol(*source, symbol, &error);
                        return qMakePair(buildSymbolIr(symbol), error);
                    });
                refused = findRefusedParts(run.collectedIds, probeWrite, [&](qsizetype i) {
                    const QPair<SymbolIr, QString> made = ahead.take(i);
                    PartCheck verdict = checker->checkSymbol(made.first);
                    if (!made.second.isEmpty()) {
                        verdict.accepted = false;
                        verdict.notes.append(made.second);
                    }
                    return verdict;
                });
            } else {
                refused = findRefusedParts(run.collectedIds, probeWrite);
            }
            if (refused.isEmpty())
                return true;
            if (!rewriteWithout(refused))
                return false;
        }
        return true;
    };
    if (!refuseUntilWritten())
        return;
    // Told before this stage waits for the footprint stage, which waits for this. The parts
    // refused here reach the progress record only as the run ends.
    if (m_symbolOutcomes) {
        for (const QString &id : std::as_const(run.failedIds))
            m_symbolOutcomes->fail(id, run.reasons.value(id));
        tellFailures(*m_symbolOutcomes);
    }
    // A part whose footprint the run's footprint library does not get is left out as well:
    // its symbol would link to a footprint that is not there. The footprint stage has the
    // last word on that, so its outcome is awaited before anything is committed.
    if (exported && !m_cancelled && m_footprintOutcomes &&
        m_footprintOutcomes->waitUntilFinished([this] { return m_cancelled.load(); })) {
        const QHash<QString, QString> failed = m_footprintOutcomes->failures();
        QList<Refusal> refused;
        for (const QString &id : std::as_const(run.collectedIds)) {
            const auto it = failed.constFind(id);
            if (it != failed.cend())
                refused.append(
                    Refusal{id, QStringLiteral("Left out: its footprint was not written"), false});
        }
        if (!refused.isEmpty()) {
            qWarning() << "SymbolExportStage:" << refused.size()
                       << "parts left out, their footprints were not written";
            if (!rewriteWithout(refused) || !refuseUntilWritten())
                return;
        }
    }
    const QMap<QString, QByteArray> companions =
        exporter ? exporter->takeAuxiliaryFiles() : QMap<QString, QByteArray>();
    if (!diagnostics.isEmpty())
        addDiagnostics(diagnostics);

    if (m_cancelled) {
        m_tempFileManager.rollback();
        finishRun(0, run.collectedCount);
        return;
    }
    if (!exported) {
        failStage(run, ExportServiceMessages::text(
                           QT_TRANSLATE_NOOP("ExportServiceMessages", "符号库导出失败：%1"))
                           .arg(refusalReason(diagnostics, QStringLiteral("no reason given"))));
        return;
    }

    CommitEntry library{stagedPath, finalPath, isDirectory};
    library.rank = CommitRank::Symbol;
    library.unit = LibraryUnit::of(m_options.targetFormat, outputDirectory, libraryName);
    // The KiCad library's fingerprints come from its one read and from its write: the commit
    // takes each while its file is still as it was hashed.
    if (const auto *kicadWriter = dynamic_cast<const ExporterSymbol *>(exporter.get())) {
        const ExporterSymbol::WrittenFile written = kicadWriter->writtenFile();
        if (written.size >= 0) {
            library.newFingerprint = ContentFingerprint::ofFileContent(written.size, written.hash);
            library.newIdentity = written.identity;
        }
    }
    if (index && index->contentIdentity().isValid()) {
        library.oldFingerprint =
            ContentFingerprint::ofFileContent(index->contentSize(), index->contentHash());
        library.oldIdentity = index->contentIdentity();
    }
    run.commitEntries.append(library);
    if (!stageCompanions(run, companions, outputDirectory, fileName, existed))
        return;
    // The library's table row (or the import guide) goes in with the library.
    LibraryCommitGroup::Preparer registration;
    if (m_options.targetFormat == int(TargetFormat::KiCad) &&
        !m_options.symbolLibraryDescription.isEmpty())
        registration = [this, outputDirectory, libraryName,
                        finalPath](LibraryCommitGroup::Preparation &preparation) {
            KiCadLibraryTableManager::stageRegistration(
                m_tempFileManager, true, outputDirectory, libraryName, finalPath,
                m_options.symbolLibraryDescription, preparation, m_options.stop);
        };
    QString commitError;
    if (!commitLibrary(run.commitEntries, run.collectedIds, &commitError, registration)) {
        failStage(run,
                  QStringLiteral("Failed to commit symbol library files: %1").arg(commitError));
        return;
    }
    reportReplacedTargets(merged, run.userEntries);
    qDebug() << "SymbolExportStage: Successfully exported to:" << finalPath;

    qDebug() << "SymbolExportStage: Completed. Success:" << run.collectedCount
             << "Failed:" << run.failedIds.size();
    finalizeItemStatuses(run, true, QString());
    finishRun(run.collectedCount, int(run.failedIds.size()));
}

bool SymbolExportStage::seedCopy(Run &run, const QString &finalPath, const QString &stagedPath)
{
    const QString stagedFolder = QFileInfo(stagedPath).absolutePath();
    if (QString failure; !ExportFolder::make(stagedFolder, &failure)) {
        failStage(run, failure);
        return false;
    }
    if (QFileInfo::exists(stagedPath) && !QFile::remove(stagedPath)) {
        failStage(run,
                  QStringLiteral("Failed to remove stale temp symbol library: %1").arg(stagedPath));
        return false;
    }
    QFile source;
    if (const RegularFileRead opened = RegularFileRead::open(
            finalPath, std::numeric_limits<qint64>::max(), &source, RegularFileRead::Links::Follow);
        opened.outcome == RegularFileRead::Outcome::NotRegularFile &&
        opened.kind != RegularFileRead::Kind::Folder) {
        failStage(run, NotRegularFileText::text(finalPath, opened));
        return false;
    } else if (!opened.ok()) {
        if (opened.outcome == RegularFileRead::Outcome::Missing) {
            qWarning() << "SymbolExportStage: Existing symbol library disappeared before copy, "
                          "creating new library:"
                       << finalPath;
            return true;
        }
        failStage(run, CheckedFileWrite::withReason(
                           QStringLiteral("Failed to open existing symbol library for copy: %1")
                               .arg(finalPath),
                           systemReason(finalPath, opened)));
        return false;
    }
    QFile target(stagedPath);
    if (!target.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        failStage(
            run,
            CheckedFileWrite::withReason(
                QStringLiteral("Failed to create temp symbol library for copy: %1").arg(stagedPath),
                CheckedFileWrite::whyNotOpened(target)));
        return false;
    }
    while (!source.atEnd()) {
        const QByteArray chunk = source.read(kCopyChunk);
        if (chunk.isEmpty() && source.error() != QFileDevice::NoError) {
            failStage(
                run,
                CheckedFileWrite::withReason(
                    QStringLiteral("Failed to read existing symbol library: %1").arg(finalPath),
                    source.errorString()));
            return false;
        }
        if (!CheckedFileWrite::writeAll(target, chunk)) {
            failStage(
                run,
                CheckedFileWrite::withReason(
                    QStringLiteral("Failed to write temp symbol library copy: %1").arg(stagedPath),
                    CheckedFileWrite::reasonOf(target)));
            return false;
        }
    }
    if (!target.flush()) {
        failStage(
            run, CheckedFileWrite::withReason(
                     QStringLiteral("Failed to write temp symbol library copy: %1").arg(stagedPath),
                     CheckedFileWrite::reasonOf(target)));
        return false;
    }
    target.close();
    return true;
}

bool SymbolExportStage::stageCompanions(Run &run, const QMap<QString, QByteArray> &files,
                                        const QString &outputDirectory,
                                        const QString &libraryFileName, bool existed)
{
    const bool isDirectory = run.commitEntries.first().isDirectory;
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        const QString &name = it.key();
        if (isDirectory) {
            failStage(run, QStringLiteral("目录型符号库不支持伴随文件: %1").arg(name));
            return false;
        }
        if (name.isEmpty() || QFileInfo(name).fileName() != name || name == libraryFileName ||
            name == QLatin1String(".") || name == QLatin1String("..")) {
            failStage(run, QStringLiteral("Invalid symbol companion file name: %1").arg(name));
            return false;
        }
        const QString finalPath = outputDirectory + QDir::separator() + name;
        if (!existed && !m_options.overwriteExistingFiles && QFileInfo::exists(finalPath)) {
            failStage(run, QStringLiteral("Symbol companion file already exists and overwrite is "
                                          "disabled: %1")
                               .arg(finalPath));
            return false;
        }
        const QString stagedPath = m_tempFileManager.tempDirectoryPath() + QDir::separator() + name;
        QFile file(stagedPath);
        const bool opened = file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        if (!opened || !CheckedFileWrite::writeAll(file, it.value()) || !file.flush()) {
            failStage(run,
                      CheckedFileWrite::withReason(
                          QStringLiteral("Failed to write symbol companion file: %1").arg(name),
                          opened ? CheckedFileWrite::reasonOf(file)
                                 : CheckedFileWrite::whyNotOpened(file)));
            return false;
        }
        file.close();
        m_tempFileManager.trackTempPath(stagedPath);
        // A companion (PADS part types) names the library's symbols and the footprints.
        CommitEntry companion{stagedPath, finalPath, false};
        companion.rank = CommitRank::Part;
        companion.unit = run.commitEntries.first().unit;
        run.commitEntries.append(companion);
    }
    return true;
}

void SymbolExportStage::refuseParts(Run &run, const QList<Refusal> &refused)
{
    const QDateTime now = QDateTime::currentDateTime();
    QHash<QString, QString> reasons;
    QSet<QString> byWriter;
    for (const Refusal &refusal : refused) {
        reasons.insert(refusal.id, refusal.reason);
        if (refusal.byWriter)
            byWriter.insert(refusal.id);
    }
    // One pass over the run: removing parts one at a time from a library of thousands moves
    // the rest of the list for each of them.
    QStringList keptIds;
    QList<SymbolData> keptSymbols;
    keptIds.reserve(run.collectedIds.size());
    keptSymbols.reserve(run.symbols.size());
    for (qsizetype i = 0; i < run.collectedIds.size(); ++i) {
        const QString &id = run.collectedIds.at(i);
        const auto reason = reasons.constFind(id);
        if (reason == reasons.cend()) {
            keptIds.append(id);
            keptSymbols.append(run.symbols.at(i));
            continue;
        }
        --run.collectedCount;
        run.failedIds.append(id);
        run.reasons.insert(id, reason.value());
        ExportItemStatus status;
        status.status = ExportItemState::Failed;
        status.errorMessage = reason.value();
        status.endTime = now;
        status.refused = byWriter.contains(id);
        emit itemStatusChanged(id, status);
    }
    run.collectedIds = std::move(keptIds);
    run.symbols = std::move(keptSymbols);
}

void SymbolExportStage::failStage(Run &run, const QString &message)
{
    qCritical() << "SymbolExportStage:" << message;
    failCollected(run, message);
    finalizeItemStatuses(run, false, message);
    addDiagnostics({message});
    m_tempFileManager.rollback();
    finishRun(0, int(run.failedIds.size()));
}

void SymbolExportStage::failCollected(Run &run, const QString &message)
{
    for (const QString &id : std::as_const(run.collectedIds)) {
        run.failedIds.append(id);
        ExportItemStatus status;
        status.status = ExportItemState::Failed;
        status.errorMessage = message;
        status.endTime = QDateTime::currentDateTime();
        emit itemStatusChanged(id, status);
    }
    run.collectedCount = 0;
}

void SymbolExportStage::finalizeItemStatuses(const Run &run, bool success, const QString &message)
{
    {
        QMutexLocker locker(&m_progressMutex);
        const QDateTime now = QDateTime::currentDateTime();
        for (const QString &id : std::as_const(m_componentIds)) {
            auto it = m_progress.itemStatuses.find(id);
            if (it == m_progress.itemStatuses.end() || ExportItemState::isFinal(it->status))
                continue;
            const bool failed =
                run.failedIds.contains(id) || (!success && run.collectedIds.contains(id));
            it->status = failed ? ExportItemState::Failed : ExportItemState::Success;
            const QString reason = run.reasons.value(id, message);
            if (failed && !reason.isEmpty())
                it->errorMessage = reason;
            it->endTime = now;
            ++m_progress.completedCount;
            if (failed)
                ++m_progress.failedCount;
            else
                ++m_progress.successCount;
            m_progress.inProgressCount = qMax(0, m_progress.inProgressCount - 1);
        }
    }
    publishProgress(true);
}

} // namespace Corvane
