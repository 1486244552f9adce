#pragma once

#include "utils/RunStop.h"

#include <QString>

#include <functional>
#include <memory>

namespace Corvane {

class CommitLock;

// The lock that keeps the changes of separate programs sharing one cache apart (the window and
// a console, two consoles): whatever makes or unmakes a part's folder (its claim and stamp, the
// trim's and the clear's look at what a folder holds and their moves, a store batch's commit)
// is decided and done while it is held. Within a program the service's write mutex keeps the
// threads apart; every holder of this lock holds that mutex first, so one open file serves the
// whole program.
//
// The lock is an advisory lock (flock) on the cache root folder itself, so that nothing is
// added to the cache for it; the system lets go of it when its holder ends, however it ends, so
// a killed program never leaves the cache locked. Where the file system has no flock the lock
// is a POSIX record lock on the root's marker file, and where it has neither (a network mount
// without a lock manager) the lock file ".corvane-cache.lock" of the commit's kind
// (CommitLock), which names its holder, is taken over once that has ended, and goes at each
// release. A root that cannot be opened is used without the lock.
//
// It is held for file operations only, never across a network wait. A wait for another program
// polls in short steps, says after a second what it waits for, and ends when the given stop is
// stopped (Ctrl-C, SIGTERM, Stop): the change is then not made.
class CacheProcessLock
{
public:
    CacheProcessLock();
    ~CacheProcessLock();
    CacheProcessLock(const CacheProcessLock &) = delete;
    CacheProcessLock &operator=(const CacheProcessLock &) = delete;

    // The root whose lock the next lock() takes; the file of an earlier root is let go. The
    // caller holds the service's write mutex, and does not hold this lock.
    void setRoot(const QString &root);
    // Takes the root's lock, waiting for another program that holds it; false when `stop` was
    // stopped first (nothing is held then). True at once without a root.
    bool lock(const RunStop &stop);
    void unlock();
    bool isLocked() const { return m_held; }

    // The name of the lock file in the cache root, where the file system has no advisory locks.
    static QString fileName();

    // Runs when a caller first finds the lock held by another program ("waiting"), when it has
    // taken the lock ("taken") and before it lets go ("released"), on the caller's thread, with
    // the root; an empty function removes it. For tests that stop a
    // program while it holds the lock.
    using Hook = std::function<void(const char *event, const QString &root)>;
    static void setHook(const Hook &hook);

private:
    enum class Mode { Unknown, Flock, Record, LockFile, None };

    bool openFile();
    // One attempt in the current mode: 1 taken, 0 busy, -1 this mode is not supported here.
    int attempt();
    void closeFile();

    QString m_root;
    int m_fd = -1;       // the root folder
    int m_recordFd = -1; // the root's marker, for a record lock
    Mode m_mode = Mode::Unknown;
    bool m_held = false;
    std::unique_ptr<CommitLock> m_lockFile;
};

} // namespace Corvane
