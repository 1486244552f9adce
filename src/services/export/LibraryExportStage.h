#pragma once

#include "export/core/PartCheck.h"
#include "services/export/ExportTypeStage.h"
#include "services/export/LibraryCommitGroup.h"
#include "services/export/LibraryNameResolver.h"
#include "services/export/TempFileManager.h"

#include <QMutex>
#include <QSet>
#include <QSharedPointer>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QThread;

namespace Corvane {

class LibraryHoldings;
class PartOutcomes;

// The common part of the two library stages (symbol and footprint): each writes its whole
// library in one pass on a thread of its own, stages it with its own TempFileManager below
// the run's resolved output folder, and reports through the engine's progress record and
// signals. No per-component workers.
class LibraryExportStage : public ExportTypeStage
{
    Q_OBJECT

public:
    ~LibraryExportStage() override;

    // Marks every part in progress and starts the library thread.
    void start(const QStringList &componentIds,
               const QMap<QString, QSharedPointer<ComponentData>> &data) override;
    // Asks the thread to stop and removes the staged output at once.
    void cancel() override;
    bool waitForCompletion(int timeoutMs) override;
    QObject *createWorker() override { return nullptr; }
    void submitWorker(QObject *, const QString &, const QSharedPointer<ComponentData> &) override {}

    // Joins the library stages of a run, before start: the library is committed with theirs,
    // as one transaction (see LibraryCommitGroup).
    void setCommitGroup(const std::shared_ptr<LibraryCommitGroup> &group);
    // Where the parts this stage failed are told, once it is about to commit, to a stage of the
    // same run whose library links into this one (and waits for that before it commits).
    void setCommitOutcomes(const QSharedPointer<PartOutcomes> &outcomes);
    // The parts of the run's joint commit, or of this stage's own commit: its successes count
    // before the library is committed.
    std::optional<QSet<QString>> writtenParts() const override;

    // The final paths the stage's commit put in place (with those of the other libraries of
    // the run when they were committed together); empty while nothing was committed. After
    // cancel() this is final: a commit in progress has ended, and none begins any more.
    QStringList committedPaths() const;

    // What the libraries the run writes into already hold, shared by the stages of a run
    // (before start); without it the stage learns that on its own in each run.
    void setLibraryHoldings(const std::shared_ptr<LibraryHoldings> &holdings)
    {
        m_givenHoldings = holdings;
    }

    // The run's settings, assigned by the run service before start.
    ExportOptions m_options;

protected:
    // logName prefixes the stage's log lines ("SymbolExportStage").
    LibraryExportStage(const QString &typeName, const QString &logName, QObject *parent);

    // What the libraries of the current run hold (set at start).
    LibraryHoldings &holdings() { return *m_holdings; }

    // The body of the library thread, run once per start.
    virtual void exportLibrary(const QStringList &componentIds,
                               const QMap<QString, QSharedPointer<ComponentData>> &data) = 0;
    // Waits for the library thread (30 s, then without limit, logged): the body uses the
    // stage. Every subclass destructor calls it first, before its own members go.
    void joinLibraryThread();
    // Clears the run flags and announces the end of the run.
    void finishRun(int successCount, int failedCount);
    // Adds texts the progress record's exporter diagnostics lack and reports the record.
    void addDiagnostics(const QStringList &texts);
    // After a commit: unless the run merged the existing library into the new one, a notice
    // for every target the commit replaced, with the place its previous content is kept; and,
    // merged or not, one for each of `userEntries` (LibraryNameResolver::replacedFiles) whose
    // file the commit replaced, with the file its previous content was kept as.
    void reportReplacedTargets(bool merged,
                               const QList<LibraryNameResolver::ReplacedFile> &userEntries = {});
    // Adds lines for the user to the progress record's notices (each once) and reports it.
    void addNotices(const QStringList &notices);

    // Commits the staged library, whose entries hold `parts`: alone, or with the other
    // libraries of the run; `prepare` adds files made from what the commit writes (the
    // library's table row) to the same transaction; the notices of what it left as it was
    // are added to the progress record once the commit is done. False with the reason (the
    // system's words, or why the group wrote nothing) in `reason`.
    // Tells `outcomes` every part this stage has failed so far, with its reason, and that no
    // more will come.
    void tellFailures(PartOutcomes &outcomes) const;
    bool commitLibrary(const QList<CommitEntry> &entries, const QStringList &parts, QString *reason,
                       const LibraryCommitGroup::Preparer &prepare = {});

    // A part the writer refuses on its own, with the writer's reason.
    struct Refusal
    {
        QString id;
        QString reason;
        // False for a part left out for the failure of another library's part, not refused by
        // this stage's writer.
        bool byWriter = true;
    };
    // Writes the library of the parts `ids` with a writer of its own into the empty folder
    // `folder`; the writer's diagnostics go to `notes`.
    using PartsWriter =
        std::function<bool(const QStringList &ids, const QString &folder, QStringList &notes)>;
    // What a writer that can check parts (canCheckSymbols, canCheckParts) makes of the part
    // ids[index] alone; nothing when it cannot check that part. Asked once for each index, in
    // order.
    using PartChecker = std::function<std::optional<PartCheck>(qsizetype index)>;
    // Called once the library of all parts `ids` was refused: checks each part with `check`,
    // or, without one or for a part it cannot check, writes the part alone into a scratch
    // folder outside the output (a writer gives the same answer for a part alone as in a
    // library), and returns the parts refused, in the order of `ids`. Stops early, returning
    // what it found, when the run is cancelled or no scratch folder can be made.
    QList<Refusal> findRefusedParts(const QStringList &ids, const PartsWriter &write,
                                    const PartChecker &check = {}) const;
    // Whether a write that left out the parts the writer's checks refused (`refused` of
    // `parts`) settled the library: it was written, every part was checked (`complete`), and
    // some part is left. Logs the parts left out. Otherwise the library is written as without
    // checks.
    bool checkedWriteSettled(bool written, bool complete, qsizetype refused, qsizetype parts) const;
    // The reason of a refusal: the writer's last diagnostic (a writer stops at the element it
    // refuses), else `fallback`.
    static QString refusalReason(const QStringList &notes, const QString &fallback);

    TempFileManager m_tempFileManager;
    QThread *m_thread = nullptr;

private:
    QString m_logName;
    std::shared_ptr<LibraryCommitGroup> m_commitGroup;
    // The manager's generation when the run began: a rollback since (a cancel) refuses the
    // stage's own commit.
    quint64 m_runGeneration = 0;
    // Held across the stage's own commit and the note of what it wrote.
    mutable QMutex m_writtenMutex;
    QSet<QString> m_writtenParts;
    QSharedPointer<PartOutcomes> m_commitOutcomes;
    // Held across a commit of the stage alone and its record, so that committedPaths() never
    // reads between the two.
    mutable QMutex m_commitMutex;
    QStringList m_committedAlone;
    std::shared_ptr<LibraryHoldings> m_givenHoldings;
    std::shared_ptr<LibraryHoldings> m_holdings;
};

} // namespace Corvane
