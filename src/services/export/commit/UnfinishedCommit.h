#pragma once

#include "services/export/commit/EntryFinisher.h"
#include "services/export/commit/TransactionJournal.h"

#include <QHash>
#include <QList>
#include <QString>

#include <limits>
#include <optional>

namespace Corvane {

class RecoveryReport;

// Finishes a commit whose run died after its journal was complete: each entry is given the
// content the run staged for it, as its commit would have, so that nothing the run put in place
// is ever taken away. What the user did after the interruption wins: a path whose content is
// neither what the run wrote nor what it replaced stays as it is, and one removed (or whose
// folder was removed) stays removed; the run's content of such a path is kept in the folder
// beside the output for the notice to name. Every step is one rename or exchange of the run's
// own content (a copy only where the file systems differ, as in the commit), so a start that is
// killed while it finishes leaves a state the next one reads the same way. An entry the run
// never moved (no step of the commit shows at it or after it), whose staged content is gone,
// is left as it is: the run changed nothing of it, and the report does not say otherwise.
//
// No library links to what another lacks: the entries go in by rank (CommitRank), and an entry
// is put in place only while every entry of a lower rank holds what the run wrote. One of a
// lower rank left as the user had it (or lost) leaves the entries above it as they were, for
// good, their content kept beside the output; one that cannot be moved yet (a folder that
// cannot be written) leaves them waiting with it. A waiting entry's content waits beside the
// output, the journal records each entry's outcome, and a later start finishes the rest.
//
// The files of one library go together (LibraryUnit, CommitEntry::unit): the entries of a unit
// all take the run's content or all keep what they held before the run. One of them changed or
// removed before the run put it in place, or that cannot take its content yet, keeps the others
// as they were (one the run had put in place goes back to its backup, the run's content kept
// or waiting beside the output); one the user changed after the run had put it in place keeps
// the change, and the others take the run's content, where what the user left is an edit of
// the run's content (EntryFinisher::editsRuns): anything else there (a copy of what it held
// before, an older one) keeps the others as they were before the run too. So does an entry
// whose content is gone while it holds what it held before (its staging removed): the run
// cannot finish the unit. This is told by what the files hold, not by their times. A journal
// without units (an older version's) is finished entry by entry, by rank alone.
class UnfinishedCommit
{
public:
    // Whether the commit took a step: some path shows it (a backup, a copy on its way, a staged
    // path gone from its staging folder, a final path that holds what the run wrote). A commit
    // whose staging went before the start, before it moved anything, shows none.
    static bool began(const TransactionJournal &journal);
    // Removes the staged content of a commit that never began.
    static void discard(const TransactionJournal &journal);
    // Finishes every entry that an earlier start did not settle, and records each one's outcome
    // in `journal`; the run's versions of paths left as the user had them, and of paths that
    // wait, go into `keepFolder`. The caller holds the transaction's locks with a
    // CommitOwnership: every move passes its check, and once the start no longer holds them
    // (another took it for dead) it stops at once, before the next entry and after the last
    // (report->lostLocks), having moved nothing since. False when some entry could not be
    // finished or waits (named in the report).
    // A wait of a step (for a library table another run holds) gives up at `stop`, leaving
    // that step as after its time-out.
    static bool finish(TransactionJournal &journal, const QString &keepFolder,
                       RecoveryReport *report, const RunStop &stop);

private:
    // Each library unit (LibraryUnit) is the run's whole or the user's whole: seen before
    // anything moves, an entry of it left as the user had it (changed or removed before the
    // run put it in place, or settled so by an earlier start that placed none of it) keeps
    // every other entry as it was before the run; one whose folder cannot be written keeps
    // them waiting with it. An entry the user changed after the run had put it in place keeps
    // the change, and the others take the run's content: the user worked on the run's library.
    static constexpr int kNone = std::numeric_limits<int>::max();
    struct Unit
    {
        bool users = false;
        bool waits = false;
        bool settledLeft = false;
        bool settledPlaced = false;
        int keptRank = kNone;    // the lowest rank of an entry kept as the user had it
        int refusedRank = kNone; // and of one that cannot take its content yet
    };

    UnfinishedCommit(TransactionJournal &journal, const QString &keepFolder, RecoveryReport *report,
                     const RunStop &stop);
    // The steps of finish(), in order. 1: where each entry of a unit stands, and so the unit.
    void readUnits();
    // 2: each entry that no earlier start settled, by rank; false once the start no longer
    // holds the transaction's locks.
    bool finishEntries();
    // The entry at `at` in that order.
    void finishEntry(qsizetype at);
    // 3: a unit that a failed move left mixed goes back whole.
    void takeBackBrokenUnits();
    // Another start took the recovery over: it finishes it.
    bool takenOver();

    TransactionJournal &m_journal;
    const QString m_keepFolder;
    RecoveryReport *const m_report;
    const RunStop m_stop;
    QList<qsizetype> m_order;
    QHash<qsizetype, EntryOutcome> m_before;
    QHash<QString, Unit> m_units;
    QHash<qsizetype, EntryFinisher::Standing> m_standings;
    // The lowest rank of an entry left for good, and of one that waits.
    int m_leftRank = kNone;
    int m_waitingRank = kNone;
    bool m_ok = true;
    // Where the last step of the commit shows, found once an entry's content is nowhere.
    std::optional<qsizetype> m_last;
};

} // namespace Corvane
