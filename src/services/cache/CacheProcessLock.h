#pragma once

#include "utils/RegularFileRead.h"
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
// is one of the open file description (F_OFD_SETLK) on the root's marker file: it goes with
// the one descriptor that took it, not at any close of the marker by the program, as a POSIX
// record lock would (every read of the marker closes it). Where it has neither (a network
// mount without a lock manager, a kernel without such locks) the lock is the file
// ".corvane-cache.lock.held" of the commit's kind (CommitLock), which names its holder, is
// refreshed while held, is taken over once that holder has ended (or its record has not been
// refreshed for many times its period), and goes at each release. So is a root not yet marked,
// for the change that marks it: a holder of the marker's lock waits for a live holder of the
// lock file. Whatever stands at the lock file's name and is no regular file (a link, a folder,
// a FIFO, a socket, a device) is refused, said once, and never waited on: the change is not
// made. A root that cannot be opened is used without the lock.
//
// It is held for file operations only, never across a network wait. A wait for another program
// asks again in short steps, says after a second what it waits for, and ends when the given
// stop is stopped (Ctrl-C, SIGTERM, Stop): the change is then not made.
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
    // stopped first, or what stands at the lock file's name was refused (said through `stop`);
    // nothing is held then. True at once without a root.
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
    enum class Mode { Unknown, Flock, Description, LockFile, None };

    // What an attempt answers when the lock file's name holds no regular file.
    static constexpr int kRefused = -2;

    bool openFile();
    // One attempt in the current mode: 1 taken, 0 busy, -1 this mode is not supported here,
    // kRefused.
    int attempt();
    int attemptLockFile();
    // Whether a live holder has the lock file (a regular file at its name).
    bool lockFileHeld() const;
    // Says why the lock file was refused (once while it stays so); false.
    bool refuse(const RunStop &stop);
    void closeFile();

    QString m_root;
    int m_fd = -1;       // the root folder
    int m_markerFd = -1; // the root's marker, for a lock of its open file description
    Mode m_mode = Mode::Unknown;
    bool m_held = false;
    bool m_lockFileHeld = false; // this holder has the lock file
    bool m_refusalSaid = false;
    RegularFileRead::Kind m_refused = RegularFileRead::Kind::None;
    std::unique_ptr<CommitLock> m_lockFile;
};

} // namespace Corvane
