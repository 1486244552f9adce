#pragma once

#include <QString>

#include <functional>

namespace Corvane {

// The named points of a commit and of its recovery, where tests hold or kill a run:
// "manifest-written", "backup-copy" (per file copied), "exchanged", "backed-up", "replacing",
// "promotion-copy" (per file copied), "promoted", "before-final-manifest", "recovered-entry",
// "waiting-for-live-commit" (a commit about to wait for another's of the same paths),
// "output-journal-released" (a commit's journal beside the output finished or gone, and its
// lock let go), "shared-file-read" (a run about to read a file that runs of other libraries
// also merge their part into, to merge its own: a project's library table, a LibrePCB
// project's library).
class CommitCheckpoints
{
public:
    // Calls the test's function, if one is set, with the point reached.
    static void reach(const QString &point);
    // For tests: a function called at every point (empty: none).
    static void setForTesting(const std::function<void(const QString &)> &function);
};

} // namespace Corvane
