#pragma once

#include "services/export/LibraryExportStage.h"

#include <QFuture>
#include <QHash>
#include <QList>
#include <QSharedPointer>

namespace Corvane {

class PartOutcomes;
struct SymbolData;

// The "Symbol" stage: writes the symbols of a run into one symbol library of the target
// format (for targets whose symbols live in a library of their own), staged and committed in
// one transaction together with the exporter's companion files, and registers a KiCad library
// in the project's sym-lib-table when a description is given. The whole library is written on
// one thread of the stage's own; no per-component workers.
class SymbolExportStage : public LibraryExportStage
{
    Q_OBJECT

public:
    explicit SymbolExportStage(QObject *parent = nullptr);
    // Waits for the library thread (30 s, then without limit, logged) before the staging area
    // is removed: the thread uses the stage's members.
    ~SymbolExportStage() override;

    // The outcome of the run's footprint stage, awaited before the library is committed: the
    // parts whose footprints it failed are left out. Null (the default): not awaited.
    void setFootprintOutcomes(const QSharedPointer<PartOutcomes> &outcomes)
    {
        m_footprintOutcomes = outcomes;
    }

    // Where the parts this stage refuses are told once its library is written, before it
    // waits for the footprint stage: that stage leaves them out, so that a part the symbol
    // library does not get is written nowhere. Null (the default): not told.
    void setSymbolOutcomes(const QSharedPointer<PartOutcomes> &outcomes)
    {
        m_symbolOutcomes = outcomes;
    }

private:
    // The per-run working data of the library thread.
    struct Run
    {
        QStringList ids;
        QList<SymbolData> symbols; // of the collected parts; parked ones without elements
        QStringList collectedIds;
        QHash<QString, QSharedPointer<ComponentData>> sources; // the records, by part number
        QStringList failedIds;
        QHash<QString, QString> reasons; // of the parts the writer refused
        int collectedCount = 0;
        QList<CommitEntry> commitEntries;
        // The user's entries of the libraries that parts of the run replace.
        QList<LibraryNameResolver::ReplacedFile> userEntries;
    };

    void exportLibrary(const QStringList &componentIds,
                       const QMap<QString, QSharedPointer<ComponentData>> &data) override;
    void collect(Run &run, const QMap<QString, QSharedPointer<ComponentData>> &data);
    // Waits for the parts' debug dumps (part `first` of the run's collected ones, the failure
    // its dump gave), tells each part's status (`collected`, in the dumps' order), and leaves
    // out of the library each part whose dump failed.
    void settleDebugDumps(Run &run, const QList<std::pair<qsizetype, QFuture<QString>>> &dumps,
                          const QList<ExportItemStatus> &collected);
    // Writes the library once the symbols are collected; every failure ends in failStage.
    void writeLibrary(Run &run);
    bool seedCopy(Run &run, const QString &finalPath, const QString &stagedPath);
    bool stageCompanions(Run &run, const QMap<QString, QByteArray> &files,
                         const QString &outputDirectory, const QString &libraryFileName,
                         bool existed);
    // Fails the refused parts, each with its own reason, and leaves them out of the library.
    void refuseParts(Run &run, const QList<Refusal> &refused);
    void failStage(Run &run, const QString &message);
    void failCollected(Run &run, const QString &message);
    void finalizeItemStatuses(const Run &run, bool success, const QString &message);

    QSharedPointer<PartOutcomes> m_footprintOutcomes;
    QSharedPointer<PartOutcomes> m_symbolOutcomes;
};

} // namespace Corvane
