#pragma once

#include "utils/FileIdentity.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace Corvane {

// Where an entry stands among the entries of its commit, by what it names: a footprint names
// its 3D model files, a symbol library the footprints of its parts, a PADS part type its CAE
// and PCB decals, a library table, import note or model manifest the libraries and files it
// lists. No entry names one of its own rank or of a higher one. A commit puts its entries in
// place in this order, and the start that finishes an interrupted commit puts an entry in place
// only once every entry of a lower rank holds what the run wrote: what names waits for what it
// names, so that no library ever names what is missing.
enum class CommitRank {
    Model = 0,     // 3D model files
    Footprint = 1, // footprint libraries, decals, packages, and libraries that hold both kinds
    Symbol = 2,    // symbol libraries
    Part = 3,      // files that name symbols and footprints (PADS part types)
    Listing = 4,   // library tables, import notes, model manifests; anything not ranked
};

// What the start that finishes an interrupted commit made of an entry, kept in the journal while
// some entry of it waits for a later start.
enum class EntryOutcome {
    Open,    // nothing yet
    Placed,  // the final path holds what the run wrote
    Left,    // left as the start found it, for good (the user's change, or what it names is not
             // in place); the run's content is kept beside the output
    Waiting, // could not be put in place yet (a folder that cannot be written, or what it names
             // waits): a later start tries again
};

// One path a commit moves into place.
struct CommitEntry
{
    QString tempPath;
    QString finalPath;
    bool isDirectory = false;
    // The library folder the entry is one file of, when a library is committed file by file:
    // its backups are kept and pruned as that library's. Empty: the entry is a library itself.
    QString library = QString();
    // What the staged content and the final path's present content are (ContentFingerprint),
    // when they were hashed as they were written or read, with the identity each file had then:
    // the commit takes a fingerprint only while its file still has that identity, and makes it
    // by reading the file otherwise (and when it is empty).
    QString newFingerprint = QString();
    FileIdentity newIdentity = FileIdentity();
    QString oldFingerprint = QString();
    FileIdentity oldIdentity = FileIdentity();
    // What the entry names, and what names it (CommitRank).
    CommitRank rank = CommitRank::Listing;
    // The library of several files or folders that name each other and are replaced whole
    // (LibraryUnit), this entry is one of: after an interruption every entry of one unit holds
    // the run's content, or every one holds what the user had. Empty: no such library.
    QString unit = QString();
    // For content merged from the final path's present content, which runs of other libraries
    // merge their own parts into too (a project's library table, a LibrePCB project's
    // library): stages the merge again from what the final path holds now, when that is no
    // longer what it was merged from (another run's commit was finished since). The commit
    // calls it once every other commit into its output that writes the same paths has ended,
    // before anything moves; false with the reason when the merge cannot be made again, and
    // nothing of the commit moves then. Empty: the staged content replaces whatever is there.
    std::function<bool(QString *reason)> remerge = {};
    // For a project's library table: the library whose row the staged table adds, and that row
    // (KiCadLibraryTableManager::buildLibraryRow). The journal records them, and the start that
    // finishes the commit after the table has changed adds the row to the table as it is then.
    QString tableRowName = QString();
    QString tableRow = QString();
    // For a LibrePCB project's library: the element folders ("cmp/<uuid>", "dev/<uuid>", ...)
    // the staged library adds to it. The journal records them, and the start that finishes the
    // commit after the library has changed (another run merged its elements into it) adds the
    // run's elements to the library as it is then.
    QStringList mergedElements = QStringList();

    // The library this entry commits: its folder's, or the entry itself.
    QString libraryPath() const { return library.isEmpty() ? finalPath : library; }
};

// One planned entry of a transaction, as its journal records it. Paths are absolute and clean.
struct TransactionEntry
{
    QString finalPath;
    QString backupPath; // "<set>/<index, 4 digits>_<file name of finalPath>"
    QString tempPath;
    bool isDirectory = false;
    bool existedBefore = false;
    QString library = QString(); // as CommitEntry::library

    // What the staged content and the target's previous content are (ContentFingerprint). The
    // start that finishes an interrupted commit changes a final path only while it holds one of
    // the two, and finds the staged content by its fingerprint.
    QString newFingerprint = QString();
    QString oldFingerprint = QString();
    CommitRank rank = CommitRank::Listing;
    QString unit = QString(); // as CommitEntry::unit; none in the journals of older versions
    // Of an entry of a unit: what tells the staged content from the content it replaces
    // (ContentSketch::differences, of content read however its tool saved it; in the journals of
    // earlier versions, of lines as their bytes are, or the sketch of the staged content alone),
    // which tells an edit of the run's content from other content once the run's content itself
    // is gone.
    QString newSketch = QString();
    EntryOutcome outcome = EntryOutcome::Open;
    // As CommitEntry::tableRowName and tableRow.
    QString tableRowName = QString();
    QString tableRow = QString();
    QStringList mergedElements = QStringList(); // as CommitEntry::mergedElements

    // As CommitEntry::libraryPath.
    QString libraryPath() const { return library.isEmpty() ? finalPath : library; }
};

} // namespace Corvane
