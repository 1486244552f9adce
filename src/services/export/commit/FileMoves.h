#pragma once

#include "utils/RunStop.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <filesystem>

namespace Corvane {

// The file operations of a commit. Every move leaves a path either whole or absent: a move
// that cannot rename copies into a sibling of its target ("<target>.corvane-partial") and
// renames that into place, and the source is renamed aside ("<source>.corvane-aside") before it
// is deleted. None replaces an occupied target. What the system said of the last failure of
// the calling thread is kept for the messages (lastError).
//
// Every operation that changes the file system (a rename, an exchange, a copy, each file of a
// copy, a removal, a folder made, a file mode set) first passes CommitOwnership::check(), and
// fails without changing anything when the run of the calling thread was taken over.
class FileMoves
{
public:
    // Siblings a move leaves while it runs: the copy being built beside its target, and the
    // source renamed aside before it is deleted. Recovery removes them.
    static inline const QString kPartialSuffix = QStringLiteral(".corvane-partial");
    static inline const QString kAsideSuffix = QStringLiteral(".corvane-aside");

    // The path as the standard library's file functions take it (the system's encoding).
    static std::filesystem::path fsPath(const QString &path);
    // Whether anything, a dangling link included, is at the path.
    static bool occupied(const QString &path);
    // One rename(2), never a copy; refuses an occupied target and a missing source.
    static bool renamePlain(const QString &source, const QString &target);
    // renamePlain, unless every move is to copy (tests).
    static bool tryRename(const QString &source, const QString &target);
    // Swaps two paths in one step (renameat2 RENAME_EXCHANGE); false where the system or the
    // file system cannot, and when every move is to copy.
    static bool exchangePaths(const QString &first, const QString &second);
    // Whether two existing paths are on one file system (a rename between them does not copy).
    static bool sameFileSystem(const QString &first, const QString &second);
    // FolderMaker::make, with what the system said of a failure kept for lastError.
    static bool makePath(const QString &path);
    // One folder, at a path as the system names it (FolderListing), below an existing one; true
    // when a folder is there already.
    static bool makeFolder(const QByteArray &path);
    // Removes whatever is at the path: a folder with its contents, a file or a link as itself.
    // A folder in it that its owner made read-only is made writable first (by its owner only).
    static bool removeAny(const QString &path);
    // Copies a file, link or folder to a free target.
    static bool copyAny(const QString &source, const QString &target);
    // Copies a folder tree; symbolic links are copied as links, never followed.
    static bool copyRecursively(const QString &source, const QString &target);
    // Moves a file; never replaces an existing target. A rename refused for a moment (a scanner
    // or an indexer holding the entry) is tried again after a short pause, which `stop` (of the
    // run or start that moves) cuts short.
    static bool moveWithRetry(const QString &source, const QString &target, const RunStop &stop);
    // Moves a file or a folder; never replaces an existing target.
    static bool moveDirectory(const QString &source, const QString &target, bool isDirectory,
                              const RunStop &stop);
    static bool ensureParentDir(const QString &path);
    static bool entryExists(const QString &path, bool isDirectory);
    // Gives the staged content the file modes of the content it replaces: a file those of the
    // old file, a folder's files those of the file of the same name (a new file the one that the
    // old files share, judged by the first few), each folder those of its old counterpart.
    static void keepFileModes(const QString &previous, const QString &staged);
    // Gives the new files, staged for the existing folder `folder`, the file mode that the
    // folder's files share, judged by the first few it lists (nothing when they differ or it has
    // none).
    static void takeSharedFileMode(const QString &folder, const QStringList &newFiles);
    // Whether entries can be put into the existing folder one by one: it is a folder (not a
    // link), its mode lets someone write into it, and this process may. A folder the user made
    // read-only is no such folder, even for root.
    static bool takesNewEntries(const QString &folder);

    // Makes what was written to the file system of `path` durable (syncfs): staged content
    // before it takes the place of a library. False when the system refused.
    static bool syncFileSystemOf(const QString &path);
    // Makes a file's content durable (fdatasync).
    static bool syncFile(const QString &path);
    // Makes the entries of a folder (renames into and out of it) durable (fsync). False, with
    // what the system said kept for lastError, when the folder cannot be opened or synced.
    static bool syncFolder(const QString &path);

    // What the system said last on this thread, or "unknown error" when it said nothing.
    static QString lastError();
    static void clearLastError();
    static void setLastError(const QString &text);
    // The checkpoint reached after each file a copy of this thread writes (empty: none).
    static void setCopyCheckpoint(const QString &point);

    static bool isForcingCopy();
    // For tests: every move takes its copy path.
    static void setForceCopyForTesting(bool force);
    // For tests: the system has no atomic exchange of two paths (as on some FUSE mounts).
    static void setExchangeUnavailableForTesting(bool unavailable);
};

} // namespace Corvane
