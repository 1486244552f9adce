#pragma once

#include <QString>

namespace Corvane {

// Makes folders, and says why one cannot be made in the system's words ("Not a directory" where
// a file stands in the way, "Permission denied", "Read-only file system", "No space left on
// device"), so that the text of such a failure can carry them. The one way the writers and the
// export make their folders. Any thread.
class FolderMaker
{
public:
    // Makes the folder and the missing folders above it; true when a folder is at the path, one
    // that was there already included. Tried again when another run removed an empty folder on
    // the way meanwhile (a ".tmp" that its last user takes away). On failure `reason` (when
    // given) gets what the system said.
    static bool make(const QString &path, QString *reason = nullptr);
};

} // namespace Corvane
