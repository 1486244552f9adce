#pragma once

#include "services/export/commit/TransactionJournal.h"

#include <QString>

#include <functional>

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
    // wait, go into `keepFolder`. Before each entry `stillOwn` tells whether the start still
    // holds the transaction's locks: when not, it stops at once (report->lostLocks). False when
    // some entry could not be finished or waits (named in the report).
    static bool finish(TransactionJournal &journal, const QString &keepFolder,
                       RecoveryReport *report, const std::function<bool()> &stillOwn = {});
};

} // namespace Corvane
