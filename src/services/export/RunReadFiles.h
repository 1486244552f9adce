#pragma once

#include "services/export/ExportRecords.h"

#include <QString>
#include <QStringList>

namespace Corvane {

// The files of the output folder and of its KiCad project that a run reads before it writes:
// the KiCad symbol library it merges into, the 3D model folder's
// manifest, the project's library tables and the Horizon pool's record (and the settings
// Horizon's module reads, HorizonPoolTooling). A FIFO, a socket or a device in the place of one
// would hold the run (a FIFO waits for a writer, a device never ends), so before the run takes
// its lock or changes anything each is looked at (stat, which never waits), and the first that
// stands there as no regular file refuses the run, naming it (NotRegularFileText). A missing
// file, or a folder in a file's place, is left to the reader of the file. Every reader of these
// files opens them without waiting too (RegularFileRead), so what is put in their place later
// is refused all the same. The library's lock is not among them: the lock refuses whatever
// stands in its place for what it is, a link or a folder too (LibraryLock).
class RunReadFiles
{
public:
    // The files a run of `options` reads, as named in its output folder and project.
    static QStringList paths(const ExportOptions &options);
    // The refusal of the first of them that is a FIFO, a socket or a device, in the user's
    // words; empty when none is.
    static QString refusal(const ExportOptions &options);
};

} // namespace Corvane
