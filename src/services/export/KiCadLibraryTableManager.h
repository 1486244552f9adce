#pragma once

#include "services/export/LibraryCommitGroup.h"
#include "utils/RunStop.h"

#include <QString>

namespace Corvane {

// Registers committed KiCad libraries in the library tables ("sym-lib-table", "fp-lib-table")
// of the KiCad project the output folder belongs to (the nearest folder, from the output
// folder up, that holds a "*.kicad_pro"), or, without a project, writes "KiCad_IMPORT.md" into
// the output folder. Static operations only; every file is replaced through QSaveFile, or
// staged for the commit of the libraries it registers (stageRegistration).
class KiCadLibraryTableManager
{
public:
    enum TableRegistration : int {
        Registered = 0,
        ImportGuideWritten = 1,
        Failed = 2,
    };

    static TableRegistration registerSymbolLibrary(const QString &outputDirectory,
                                                   const QString &libraryName,
                                                   const QString &libraryPath,
                                                   const QString &description, const RunStop &stop);
    static TableRegistration registerFootprintLibrary(const QString &outputDirectory,
                                                      const QString &libraryName,
                                                      const QString &libraryPath,
                                                      const QString &description,
                                                      const RunStop &stop);

    static QString findProjectDirectory(const QString &outputDirectory);
    // "${KIPRJMOD}" or "${KIPRJMOD}/<path relative to the project, with '/'>".
    static QString makeProjectRelativeUri(const QString &projectDirectory,
                                          const QString &libraryPath);
    // One table row, without line feed.
    static QString buildLibraryRow(const QString &libraryName, const QString &uri,
                                   const QString &description);
    // Replaces the rows of the library name with one new row, inside the table's outer list.
    // A table that cannot be changed (one that is not one balanced list, or cannot be read,
    // locked or written) is left as it is: false, with the line for the user in `notice`. The
    // wait for another run's lock of the table gives up at `stop`, and is said through it.
    static bool updateLibraryTable(const QString &projectDirectory, const QString &tableFileName,
                                   const QString &tableKind, const QString &libraryName,
                                   const QString &uri, const QString &description,
                                   const RunStop &stop, QString *notice = nullptr);
    static bool writeImportGuide(const QString &outputDirectory);

    // For a library that a commit is about to write to `libraryPath`: stages with `manager` what
    // registerSymbolLibrary (`symbols`) or registerFootprintLibrary would write, the project's
    // table with the library's row or, without a project, the import guide (unless the commit
    // holds it already), and adds its entry to `preparation`, where the table's lock is held
    // until the commit has ended. A table (or guide) that cannot be changed (a link, locked by
    // another run beyond the wait, unreadable, not one balanced list, not stageable) is left as
    // it is: the libraries go in all the same, and `preparation.notices` gets the line for the
    // user, in the current language, naming the table, why, and the library to add by hand.
    // Should the table change before the commit (the commit of another run, killed while it
    // held the lock, finished first), the row is added to the table as it is then
    // (CommitEntry::remerge). The wait for another run's lock of the table gives up when `stop`
    // is stopped, and nothing is staged then (a stopped run commits nothing more); it is said
    // through `stop` once it has lasted a second, and when it gives up.
    static void stageRegistration(TempFileManager &manager, bool symbols,
                                  const QString &outputDirectory, const QString &libraryName,
                                  const QString &libraryPath, const QString &description,
                                  LibraryCommitGroup::Preparation &preparation,
                                  const RunStop &stop);
    // How long a registration waits for another run's lock of the same table (30 s); a
    // negative value restores that. For tests.
    static void setTableLockWaitMs(int milliseconds);
    // The file names a project's tables have.
    static bool isTableFileName(const QString &fileName);
    // Whether a path is one that a registration writes (a table or the import guide).
    static bool isRegistrationFile(const QString &path);

    // Whether `row` is a table row as buildLibraryRow makes it for the library `libraryName`.
    static bool isTableRow(const QString &libraryName, const QString &row);
    // For the start that finishes the commit of a run that died: adds the row the run recorded
    // for its library (CommitEntry::tableRow) to the table at `tablePath` as it is now (whoever
    // changed it since), in place of the rows of that name, as a live run adds it; `changed`
    // false when the table holds it already. A table that cannot be changed (a link, locked by
    // another run beyond the wait, unreadable, not one balanced list, not writable) is left as
    // it is: false, with the cause's key and the system's reason for unchangedTableNotice; but
    // a link to a table that holds the row already needs nothing (true). The wait for another
    // run's lock gives up when `stop` is stopped (the table left as after the wait), and is
    // said through it.
    static bool addRecordedRow(const QString &tablePath, const QString &libraryName,
                               const QString &row, bool *changed, QString *cause, QString *reason,
                               const RunStop &stop);
    // Whether the table at `tablePath` (a regular file, a link followed) lists the row `row` as
    // it was recorded, whatever other rows were added or removed around it since.
    static bool holdsRecordedRow(const QString &tablePath, const QString &row);
    // The line for the user, in the current language, for the table at `tablePath` left as it
    // was for the cause `cause` (as addRecordedRow gives it), and the library to add by hand.
    static QString unchangedTableNotice(const QString &tablePath, const QString &cause,
                                        const QString &systemReason, const QString &libraryName);
    // Whether a notice is one of the lines, in the current language, that ask the user to add
    // a library to a table by hand: a quiet console prints them too.
    static bool isByHandNotice(const QString &line);

private:
    static TableRegistration registerLibrary(const QString &outputDirectory,
                                             const QString &tableFileName, const QString &tableKind,
                                             const QString &libraryName, const QString &libraryPath,
                                             const QString &description, const RunStop &stop);
};

} // namespace Corvane
