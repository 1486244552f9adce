#pragma once

#include <QString>

#include <chrono>
#include <memory>

class QLockFile;

namespace Corvane {

// The lock one export run holds on its output library, from before anything is staged until
// every stage has ended: the file ".<library>.corvane-lock" in the output folder, a QLockFile
// that any process of any user of the program sees. A lock whose process is gone is stale and
// taken over; a live one makes a second run stop at once, before it stages or touches
// anything, with a message that names the library and the process that writes it.
//
// A run holds its lock file open with an advisory lock on it (flock), which the system lets go
// when the process ends however it ends; a lock file of this host that nobody holds so is
// stale, whatever process it names (an ended run, or an id reused since). Where the file
// system gives no answer (no advisory locks), the process it names is asked for instead. A
// stale lock is removed and taken over; QLockFile removes one only when it can open it for
// writing, so a read-only lock is removed here. When even that fails (a lock of another
// account in a shared folder with the sticky bit), the run stops with a message that names
// the lock file, the system's reason and what the user may do, never as a running conversion.
//
// A lock file that names no process (empty, or other text: a run that crashed before its
// content reached the disk) is taken over once it is older than any run needs to write it.
// A lock of another host cannot be checked from here: the message names that host, its
// process and the lock file, which the user may delete once no conversion runs there.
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
    // Removes the lock file at `path` when it names no process and is old enough; true when
    // it is gone. `why` receives the reason a removal failed.
    bool removeAbandonedLock(const QString &path, QString *why) const;
    bool isAbandoned(const QString &path) const;
    // Removes the lock file at `path` when it names a process of this host and no live process
    // holds it; true when it is gone. `why` receives the system's reason a removal failed.
    static bool removeEndedRunsLock(const QString &path, QString *why);
    static bool isEndedRunsLock(const QString &path);

    std::unique_ptr<QLockFile> m_lock;
    QString m_path;
    QString m_markerPath;
    std::chrono::milliseconds m_unreadableLockAge = kDefaultUnreadableLockAge;
};

} // namespace Corvane
