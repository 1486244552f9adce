#pragma once

#include <QString>

namespace Corvane {

// The one lock of the commit and of the runs around it: a transaction's set and its journal
// beside the output, the staging folder of a run, the start that recovers, the backup root's
// counter; the library lock judges its own files by the same rule (holderOf).
//
// A lock file holds the process id, the application and the host of its holder, and the holder
// keeps it open with an advisory lock on it (flock), which the system lets go when the process
// ends however it ends. So a lock is alive only while its holder holds it: a lock file that
// nobody holds so is a dead run's, whatever process it names (an ended run, or an id reused
// since, as in a container or sandbox that numbers each run from 1). Where the file system
// has no advisory locks (NFS without a lock manager, some FUSE mounts), the process it names is
// asked instead: a lock of this host whose process is gone is dead. A dead lock is removed and
// taken over. A lock of another host whose advisory lock cannot be asked stays held.
//
// A lock file that names no process (a holder that has just made it, or one that died before
// writing it) is taken for held until it is older than any holder needs to write it.
class CommitLock
{
public:
    enum class Error {
        None,
        Held,       // another live holder has it
        Unwritable, // the lock file cannot be made (a folder that cannot be written)
    };
    // Who holds a lock file.
    enum class Holder {
        Nobody, // no file, or its holder has ended
        Alive,  // a live process holds it (or one of another host that cannot be asked)
    };

    // How old a lock file that names no process must be before it counts as abandoned.
    static constexpr int kUnwrittenLockAgeMs = 5000;

    explicit CommitLock(const QString &path);
    ~CommitLock();
    CommitLock(const CommitLock &) = delete;
    CommitLock &operator=(const CommitLock &) = delete;

    // Takes the lock, taking over one whose holder has ended; waits up to `timeoutMs` for a live
    // holder to let go.
    bool tryLock(int timeoutMs = 0);
    // Removes the lock file and lets go of the lock; nothing when it is not held.
    void unlock();
    bool isLocked() const { return m_fd >= 0; }
    Error error() const { return m_error; }
    // What the system said when the lock file could not be made.
    QString errorString() const { return m_errorString; }
    QString fileName() const { return m_path; }
    // Whether the holder keeps the lock through the system's advisory lock (else by its file).
    bool isAdvisory() const { return m_advisory; }

    // Who holds the lock file at `path`, by the rule above.
    static Holder holderOf(const QString &path);
    // Removes the lock file at `path` when its holder has ended; true when no lock file is
    // there any more. `why` gets the system's reason when a dead lock cannot be removed.
    static bool removeIfDead(const QString &path, QString *why = nullptr);

private:
    QString m_path;
    int m_fd = -1;
    bool m_advisory = false;
    Error m_error = Error::None;
    QString m_errorString;
};

} // namespace Corvane
