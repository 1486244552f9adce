#pragma once

#include "services/export/commit/TransactionJournal.h"

#include <QString>

namespace Corvane {

class RecoveryReport;

// Finishes a commit whose run died after its journal was complete: each entry is given the
// content the run staged for it, as its commit would have, so that nothing the run put in place
// is ever taken away and no library links to what another lacks. What the user did after the
// interruption wins: a path whose content is neither what the run wrote nor what it replaced
// stays as it is, and one removed (or whose folder was removed) stays removed; the run's
// content of such a path is kept in the folder beside the output for the notice to name. Every
// step is one rename or exchange of the run's own content (a copy only where the file systems
// differ, as in the commit), so a start that is killed while it finishes leaves a state the
// next one reads the same way.
class UnfinishedCommit
{
public:
    // Whether the commit may have changed a target: some staged path is no longer there (moved
    // into place, or on its way).
    static bool began(const TransactionJournal &journal);
    // Removes the staged content of a commit that never began.
    static void discard(const TransactionJournal &journal);
    // Finishes every entry; the run's versions of paths left as the user had them go into
    // `keepFolder`. False when some entry could not be finished (named in the report).
    static bool finish(const TransactionJournal &journal, const QString &keepFolder,
                       RecoveryReport *report);
};

} // namespace Corvane
