#pragma once

#include "services/export/commit/CommitEntry.h"
#include "services/export/commit/TransactionJournal.h"
#include "utils/RunStop.h"

#include <QList>
#include <QString>

#include <memory>

namespace Corvane {

class CommitLock;
class CommitOwnership;

// One commit of staged paths below an output root, all old or all new after any kill, in
// phases:
// 0. account for the other commits into the output that write the same paths (a dead run's is
//    finished, a live one's waited for), then merge again what was merged from a final path
//    that one of them has replaced since (CommitEntry::remerge); should such a path change
//    all the same before it is replaced (a commit into another folder, finished by a start in
//    between), the run undoes its swaps and fails, taking nothing out;
// 1. plan: every entry's final path, backup path and fingerprints (what it writes and what it
//    replaces), in a new backup set locked to the end;
// 2. make durable: the staged content and its folders are on disk before anything is replaced;
// 3. journal: the plan as the set's manifest and as the journal beside the output, under its own
//    lock; from here on the commit is only ever finished, by the run or by the next start;
// 4. apply: each entry takes its place (TargetSwap) in the order of their ranks (CommitRank: what
//    names goes in after what it names), the previous content going into the backup; a failure
//    while the run lives undoes the run's own swaps;
// 5. finish: the renames are made durable and the manifest and journal say the commit is done.
//
// Every change of the commit (each move, copy and removal of a swap, an undo, the clean-up
// after a failed step, a record written) first checks that the run's locks are still its own
// (CommitOwnership): a run stopped for longer than its lock records last (without advisory
// locks) may have been taken for dead by another, which then finishes the commit. A run that
// lost its locks moves, copies, removes and undoes nothing more, even in the middle of a swap,
// and reports what that run made of the commit; lost before its journal beside the output was
// written, it says that nothing was changed.
class CommitTransaction
{
public:
    ~CommitTransaction();

    // Commits the entries as one transaction below the output root; `replaced` gets the entries
    // whose previous content the set keeps. False with the reason in `error`; what was done is
    // undone (or, when even that fails, finished by the next start). `takenOver`, when given,
    // says whether another run took the commit over: the staged paths are that run's then, to
    // move or remove, and the caller leaves them alone.
    static bool run(const QList<CommitEntry> &entries, const QString &outputRoot,
                    QList<TransactionEntry> *replaced, QString *error, bool *takenOver,
                    const RunStop &stop);
    // "yyyyMMddTHHmmsszzzZ_<random hex>", in UTC.
    static QString newTransactionId();

private:
    CommitTransaction(const QString &outputRoot, QString *error, const RunStop &stop);

    bool makeSet();
    bool plan(const QList<CommitEntry> &entries);
    // Records in `planned` what its staged content and the final path's present content are
    // (fingerprints, and the sketch of a unit's file), each the cheapest way that still tells
    // them from anything else where the commit's moves can take them.
    void describe(TransactionEntry *planned, const CommitEntry &entry, bool stagedAsHashed,
                  bool keepBeside) const;
    bool makeDurable();
    bool writeJournal();
    bool apply(QList<TransactionEntry> *replaced);
    bool finish(QList<TransactionEntry> *replaced);
    // Whether the final path of a planned entry no longer holds what the plan found there.
    static bool changedSincePlanned(const TransactionEntry &entry);
    // Whether the run still holds the set's lock and the journal's beside the output.
    bool ownsLocks() const;
    // The commit was taken over by another run: waits for that run to end with it, and says
    // what the libraries hold. True when every entry holds what this run staged.
    bool takenOver(QList<TransactionEntry> *replaced);
    // Gives up before anything moved: the set and the folder beside the output go.
    bool abandon();
    // Lets the journal beside the output go: removed, or kept marked finished (`keep`), before
    // its lock, so that no run waiting for it takes it for a dead one.
    void releaseBeside(bool keep);

    const QString m_outputRoot;
    const RunStop m_stop;
    QString *const m_error;
    QString m_setDir;
    QString m_beside;
    TransactionJournal m_journal;
    std::unique_ptr<CommitLock> m_setLock;
    std::unique_ptr<CommitLock> m_besideLock;
    // The check of the two locks above, on the thread of the commit.
    std::unique_ptr<CommitOwnership> m_ownership;
    bool m_anyBeside = false;
    // By entry of the journal: merged from what its final path held (CommitEntry::remerge).
    QList<bool> m_merged;
    // Another run took the commit over (takenOver): this one is done with it.
    bool m_takenOver = false;
};

} // namespace Corvane
