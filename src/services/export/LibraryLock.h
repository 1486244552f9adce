#pragma once

#include <QString>

#include <chrono>
#include <memory>

namespace Corvane {

class CommitLock;

// The lock one export run holds on its output library, from before anything is staged until
// every stage has ended: the file ".<library>.corvane-lock" in the output folder, a CommitLock
// that any process of any user of the program sees, judged by the rule of every lock of the
// commit (CommitLock.h). A lock whose holder has ended is stale and taken over; a live one
// makes a second run stop at once, before it stages or touches anything, with a message that
// names the library and who writes it (its process only where that id means something here).
//
// A stale lock is removed whatever its mode, since the folder's rights decide; when that
// fails (a lock of another account in a shared folder with the sticky bit), the run stops with
// a message that names the lock file, the system's reason and what the user may do, never as
// a running conversion.
//
// Anything but a regular file in the lock file's place (a symbolic link, dangling or not, which
// is never followed there; a folder; a FIFO, a socket or a device) is the user's: the run stops
// at once with a message that names the path and what stands there, and leaves it as it is.
//
// A lock file that names no process (empty, or other text: a run that crashed before its
// content reached the disk) is taken over once it is older than any run needs to write it.
// A lock of another host that cannot be checked from here (one that held an advisory lock
// there, or one of an older version): the message names that host, its process and the lock
// file, which the user may delete once no conversion runs there.
class LibraryLock
{
public:
    // How old a lock file that names no process must be before it counts as abandoned: a live
    // run writes its content right after creating the file.
    static constexpr std::chrono::milliseconds kDefaultUnreadableLockAge{5000};

    // The name of the file beside the backup root that names the lock file of a running
    // conversion ("lock-<random>"), so that any start finds the lock once that run has ended.
    static inline const QString kMarkerPrefix = QStringLiteral("lock-");

    LibraryLock();
    ~LibraryLock();
    LibraryLock(const LibraryLock &) = delete;
    LibraryLock &operator=(const LibraryLock &) = delete;

    // "<outputDirectory>/.<libraryName>.corvane-lock".
    static QString lockPath(const QString &outputDirectory, const QString &libraryName);

    // Takes the lock of the library (already held by this object for the same library: true).
    // False with the reason in `error` only when another run holds it. When the lock file
    // cannot be made at all (a folder that cannot be created or written), true without the
    // lock: the stages then fail with their own reasons and write nothing.
    bool acquire(const QString &outputDirectory, const QString &libraryName, QString *error);
    // Releases the lock; nothing when none is held.
    void release();
    // Removes the locks in the folder whose process has ended on this host (a run that was
    // killed), so that none stays until the next conversion into the folder.
    static void removeStaleLocks(const QString &outputDirectory);
    bool isHeld() const;

    // The age from which a lock file that names no process is taken over (tests set it).
    void setUnreadableLockAge(std::chrono::milliseconds age) { m_unreadableLockAge = age; }

private:
    // The refusal when what stands at `path`, the lock file's place, is no regular file; empty
    // for a regular file or nothing.
    static QString placeRefusal(const QString &path, const QString &outputDirectory,
                                const QString &libraryName);
    // The refusal when the lock at `path` is held by another run or cannot be taken over.
    static QString refusal(const CommitLock &lock, const QString &outputDirectory,
                           const QString &libraryName);

    std::unique_ptr<CommitLock> m_lock;
    QString m_path;
    QString m_markerPath;
    std::chrono::milliseconds m_unreadableLockAge = kDefaultUnreadableLockAge;
};

} // namespace Corvane
