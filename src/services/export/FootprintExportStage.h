#pragma once

#include "export/core/IFootprintExporter.h"
#include "services/export/LibraryExportStage.h"

#include <QHash>
#include <QList>
#include <QSharedPointer>

#include <memory>
#include <optional>

namespace Corvane {

class PartOutcomes;
struct FootprintData;
struct SymbolData;

// The "Footprint" stage: writes the footprint library of a run (for the combined-library
// targets the whole library of symbols and footprints, for the embedded-3D targets with the
// STEP models inside) in one pass on a thread of its own, after the admission rules of the
// target, staged and committed as one transaction; installs LibrePCB libraries into a project
// and its workspace, refreshes Horizon pools, and registers KiCad libraries in the project's
// fp-lib-table when a description is given.
class FootprintExportStage : public LibraryExportStage
{
    Q_OBJECT

public:
    explicit FootprintExportStage(QObject *parent = nullptr);
    // Waits for the library thread (30 s, then without limit, logged): it uses the stage.
    ~FootprintExportStage() override;

    // Whether a run of these options needs prepared STEP models.
    static bool needsStepModels(const ExportOptions &options);

    // The 3D model file stems of the run's "Model3D" stage by part number: each footprint then
    // names the model file written for its own part.
    void setModel3DStems(const QHash<QString, QString> &stems) { m_model3DStems = stems; }
    // The outcome of the run's "Model3D" stage, awaited before a KiCad library is committed:
    // a footprint whose model file was not written does not name it. Null (the default): every
    // model is named.
    void setModel3DOutcomes(const QSharedPointer<PartOutcomes> &outcomes)
    {
        m_model3DOutcomes = outcomes;
    }

    // The parts the run's symbol stage refused, awaited once the library is written: they are
    // left out, so that a part fails whole, in a batch as alone. Null (the default): not
    // awaited.
    void setSymbolOutcomes(const QSharedPointer<PartOutcomes> &outcomes)
    {
        m_symbolOutcomes = outcomes;
    }

signals:
    // The outcome of one component's embedded 3D model (embedded-3D targets only).
    void embeddedModel3DStatusChanged(const QString &componentId,
                                      const Corvane::ExportItemStatus &status);

private:
    struct Run;
    struct Target;
    // A write that leaves out the parts the writer's checks refuse (setPartsLeftOut): the
    // checker, and what the write found.
    struct CheckedWrite
    {
        const IFootprintExporter *checker = nullptr;
        QList<Refusal> refused; // the parts left out, in the run's order, with the reasons
        bool complete = false;  // written, every part checked, none left without its entry
    };

    void exportLibrary(const QStringList &componentIds,
                       const QMap<QString, QSharedPointer<ComponentData>> &data) override;
    void collect(Run &run, const QMap<QString, QSharedPointer<ComponentData>> &data);
    bool prepareTarget(Run &run, Target &target);
    // Empties the staged path and, when the library is preserved whole, copies the existing
    // one into it; a failure ends in failStage.
    bool seedStaging(Run &run, const Target &target);
    void writeAndCommit(Run &run, Target &target);
    // Writes the library of the parts of `run` with `exporter` to `path`, adding the writer's
    // diagnostics to `notes`. With `checked`, each part is checked as it is made and the parts
    // the checks refuse are left out.
    bool writeParts(const Run &run, IFootprintExporter &exporter, const Target &target,
                    const QString &path, QStringList &notes, CheckedWrite *checked = nullptr) const;
    // The writer's own checker when the run's library can be written checked: the writer
    // checks every part of it. Null otherwise.
    std::unique_ptr<IFootprintExporter> checkerOfRun() const;
    // Reads back what part `id` of `run` needs (its symbol, its footprint or both; null for
    // none); the error, empty when none. Runs on the pool and only reads the run.
    static QString restore(const Run &run, const QString &id, SymbolData *symbol,
                           FootprintData *footprint);
    // What the writer's checks make of part `id` alone, or nothing when the writer cannot
    // check it (it must then be written alone).
    std::optional<PartCheck> checkPart(const Run &run, const IFootprintExporter &checker,
                                       const Target &target, const QString &id) const;
    // The collected parts of `run` that are in `ids`.
    static Run partsOf(const Run &run, const QStringList &ids);
    // After the library was refused: fails the parts the writer refuses on their own, each with
    // its reason, and leaves them out of `run`. False when no part is refused on its own (the
    // library itself is refused).
    bool refuseParts(Run &run, const Target &target);
    // Fails the parts `refused`, each with its reason, and leaves them out of `run`.
    void leaveOut(Run &run, const QList<Refusal> &refused);
    // Leaves out the parts whose symbols the symbol stage refused; true when it left out any
    // (the library must then be written again).
    bool leaveOutPartsWithoutSymbols(Run &run);
    bool commitLibrePcb(Run &run, Target &target);
    // The commit entries of a library committed file by file: each staged entry into the
    // existing library folder. New files take the mode the library's files share.
    static QList<CommitEntry> filesIntoLibrary(const Target &target);
    // `refused`: the target refuses the run as it is (ExportItemStatus::refused).
    void failStage(Run &run, const QString &message, bool refused = false);
    void failCollected(Run &run, const QString &message, bool refused = false);
    void setItemStatus(const QString &componentId, const ExportItemStatus &status);
    void reportEmbeddedModel3DFailure(const QString &componentId, const QString &text);
    bool embedsModels() const;
    // Leaves out the models whose files the model stage did not write; true when it changed a
    // footprint (the library must then be written again).
    bool dropUnwrittenModels(Run &run);

    QHash<QString, QString> m_model3DStems;
    QSharedPointer<PartOutcomes> m_model3DOutcomes;
    QSharedPointer<PartOutcomes> m_symbolOutcomes;
};

} // namespace Corvane
