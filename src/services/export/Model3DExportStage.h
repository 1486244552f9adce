#pragma once

#include "services/export/ExportTypeStage.h"
#include "services/export/Model3DFolder.h"
#include "services/export/TempFileManager.h"

#include <QHash>
#include <QSet>

#include <functional>
#include <memory>

namespace Corvane {

class LibraryCommitGroup;
class LibraryHoldings;
class PartOutcomes;

// The staging and final files of one component's 3D model; the paths of a format that is not
// wanted stay empty.
struct Model3DStagingPaths
{
    QString wrlTempPath;
    QString wrlFinalPath;
    QString stepTempPath;
    QString stepFinalPath;
};

// The "Model3D" stage: one Model3DExportWorker per component writes the VRML and STEP files of
// its model into "<lib>.3dmodels", staged and committed per component as one transaction; on
// completion the folder's manifest.json describes the run. Joined to the commit of the run's
// libraries, it stages the files below the output folder instead and offers them to that
// commit once every item has its outcome: each model goes in only with its part, the manifest
// with them, and the stage completes once the commit has ended.
class Model3DExportStage : public ExportTypeStage
{
    Q_OBJECT

public:
    explicit Model3DExportStage(QObject *parent = nullptr);
    ~Model3DExportStage() override;

    void start(const QStringList &componentIds,
               const QMap<QString, QSharedPointer<ComponentData>> &data) override;
    void cancel() override;
    // Joined to the libraries' commit: the offered parts whose files that commit wrote.
    std::optional<QSet<QString>> writtenParts() const override;
    QObject *createWorker() override;
    void submitWorker(QObject *worker, const QString &componentId,
                      const QSharedPointer<ComponentData> &data) override;

    // The model file stem of every component (the model's name, else the footprint's, else the
    // part number; sanitised, and unique within the run regardless of letter case). A name
    // whose files in `folder` hold another part's model (Model3DFolder::keepsStem) is left to
    // that part: the component's stem is then the name with "_<part number>" appended (and
    // "_2", "_3" ... when that is taken too), and `notices` gets a line saying so.
    static QHash<QString, QString> computeModelStems(
        const QStringList &componentIds, const QMap<QString, QSharedPointer<ComponentData>> &data,
        const Model3DFolder &folder = Model3DFolder(), QStringList *notices = nullptr);
    // The name notes of the stems, which the stage's progress carries from its start.
    void setNotices(const QStringList &notices) { m_givenNotices = notices; }
    // Stems decided by the run service, shared with the footprint stage; without them the stage
    // computes its own at start.
    void setModelStems(const QHash<QString, QString> &stems) { m_givenStems = stems; }
    // What the libraries of the run already hold, shared by its stages; without it the stage
    // reads the model folder on its own where it computes its stems.
    void setLibraryHoldings(const std::shared_ptr<LibraryHoldings> &holdings)
    {
        m_holdings = holdings;
    }

    // The 3D model folder of a run's options.
    static QString modelFolder(const ExportOptions &options);

    bool hasModel3DUuid(const QString &componentId) const;

    // Joins the commit of the run's libraries (as its companion), before start.
    void setCommitGroup(const std::shared_ptr<LibraryCommitGroup> &group) { m_commitGroup = group; }
    // Where the parts whose model failed are told, before the files are offered to the commit
    // (a KiCad footprint stage waits for that).
    void setCommitOutcomes(const QSharedPointer<PartOutcomes> &outcomes)
    {
        m_commitOutcomes = outcomes;
    }

    ExportOptions m_options;

protected:
    void finishStage(int successCount, int failedCount, int skippedCount) override;

private:
    // Once the commit of the libraries has ended: fails the models it left out (all when it
    // committed nothing), then completes.
    void onCommitSettled(bool committed, const QSet<QString> &kept, const QString &reason);
    // The manifest of the run: `snapshot` gives the items' outcomes, `present` whether a file
    // of the folder is there once the run has ended.
    QByteArray manifestBytes(const ExportTypeProgress &snapshot,
                             const std::function<bool(const QString &path)> &present) const;
    void onWorkerCompleted(QObject *worker, const QString &componentId, bool success,
                           const QString &error);
    void writeManifest();
    // Whether a model file of this run is committed (or, joined to the libraries' commit,
    // offered to it).
    bool wroteAnyModel() const;
    // Removes the model folder again when the stage made it and nothing went into it: a run
    // that writes no model leaves the output folder as it found it.
    void removeUnusedModelFolder();
    void addDiagnostic(const QString &text);
    // Once the run's model files are committed: a notice for each file of no part
    // (m_filesOfNoPart) that the commit replaced, naming the file its bytes were kept as.
    void reportReplacedFilesOfNoPart();
    bool needWrl() const { return (m_options.exportModel3DFormat & 1) != 0; }
    bool needStep() const { return (m_options.exportModel3DFormat & 2) != 0; }

    // Shared with the commits running on the pool, which may end after the stage is gone.
    const QSharedPointer<TempFileManager> m_tempFileManager =
        QSharedPointer<TempFileManager>::create();
    QString m_modelFolder;
    // The stage made m_modelFolder at its start (it was not there).
    bool m_madeModelFolder = false;
    QMap<QString, Model3DStagingPaths> m_stagingPaths;
    QHash<QString, QString> m_modelStems;
    QHash<QString, QString> m_givenStems;
    // By part: the files of its stem that belong to no part and that the run, overwriting,
    // replaces (Model3DFolder::filesOfNoPart), as the folder was before the run.
    QHash<QString, QStringList> m_filesOfNoPart;
    QStringList m_givenNotices;
    std::shared_ptr<LibraryHoldings> m_holdings;
    QSet<QString> m_skippedIds;
    QHash<QString, QString> m_presetErrors;
    std::shared_ptr<LibraryCommitGroup> m_commitGroup;
    QSharedPointer<PartOutcomes> m_commitOutcomes;
    // The parts whose files were offered to the commit of the libraries.
    QSet<QString> m_offeredIds;
    bool m_offered = false;
};

} // namespace Corvane
