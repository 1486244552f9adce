#pragma once

#include "utils/RunStop.h"

#include <QByteArray>
#include <QString>

#include <functional>

namespace Corvane {

// The one lock of the commit and of the runs around it: a transaction's set and its journal
// beside the output, the staging folder of a run, the start that recovers, the backup root's
// counter, and the lock an export run holds on its output library (LibraryLock).
//
// A lock file records its holder, one field a line: process id, application, host, machine
// id, boot id, process namespace, and how the holder keeps its lock alive ("flock" or
// "refresh"). The first five lines are laid out as QLockFile lays out its own, so that either
// reads the other's; the process namespace is the inode of /proc/self/ns/pid.
//
// A holder keeps the lock file open with an advisory lock on it (flock), which the system lets
// go when the process ends however it ends. So while the advisory lock is there, the lock is
// alive; a lock file that nobody holds so, whose holder says it held it so, is a dead run's,
// whatever process it names (an ended run, or an id reused since, as in a container or sandbox
// that numbers each run from 1).
//
// Where the file system has no advisory locks (NFS without a lock manager, some FUSE mounts),
// the holder says "refresh" and sets the file's modification time to now every
// refreshIntervalMs() (CommitLockRefresher). The file's time is the record's age, not a time
// written into it: on a network file system the server sets it, so that holders and readers
// on other hosts compare it with one clock. Such a lock is judged by whom it names:
// - a holder of this kernel (the same boot id) and this process namespace is asked by its
//   process id: alive while that process runs and has not ended unreaped (a zombie), and its
//   file was refreshed within ten times refreshIntervalMs() (and staleRecordAgeMs()): a file
//   older than that is a dead holder's, whatever process has its id now;
// - any other (another namespace, where its process id means nothing here; another boot or
//   another host) is alive while its file was refreshed within staleRecordAgeMs().
//
// A lock that says its holder held the advisory lock is judged by this kernel's advisory lock
// when it names this kernel (whatever its host name or namespace) or this host, and is dead
// when it names an earlier boot of this host. One of another host stays held: whether it runs
// cannot be told from here. Where this process gets no answer from the advisory lock that its
// holder had, its process is asked when its id means something here; else it stays held.
//
// A lock file of an older version names no boot or namespace: it is judged as one of this
// namespace when it names this host, and one of another host stays held.
//
// A lock file that names no process (a holder that has just made it, or one that died before
// writing it) is taken for held until it is older than any holder needs to write it. A dead
// lock is removed and taken over. Whatever stands at the lock file's name and is no regular
// file (a link, a folder, a FIFO, a socket, a device) is refused at once (NotRegularFile),
// never waited on.
class CommitLock
{
public:
    enum class Error {
        None,
        Held,        // another live holder has it
        Unwritable,  // the lock file cannot be made (a folder that cannot be written)
        Undeletable, // the lock file of an ended holder cannot be removed (errorString() says why)
        Stopped,     // the run stopped while it waited for a live holder
        NotRegularFile, // a link, folder, FIFO, socket or device stands at its name
                        // (errorString() names it and says what to do)
    };
    // Who holds a lock file.
    enum class Holder {
        Nobody, // no file, or its holder has ended
        Alive,  // a live process holds it (or one of another host that cannot be asked)
    };

    // What a lock file says of its holder.
    struct Record
    {
        qint64 pid = 0; // in the holder's own process namespace
        QString application;
        QString host;
        QByteArray bootId;          // empty in the lock file of an older version
        QByteArray pidNamespace;    // empty in the lock file of an older version
        bool refreshed = false;     // kept alive by its file's time, not by flock
        bool thisKernel = false;    // the same boot of the same machine as the reader
        bool thisHost = false;      // the reader's host name
        bool thisNamespace = false; // its process id means the same to the reader
    };

    // How old a lock file that names no process must be before it counts as abandoned.
    static constexpr int kUnwrittenLockAgeMs = 5000;
    // How often a holder without advisory locks sets its lock file's time, and how long after
    // the last time a reader of another namespace, boot or host takes it for dead. The margin
    // covers a loaded machine, a slow network file system and clocks a little apart.
    static constexpr int kDefaultRefreshIntervalMs = 2000;
    static constexpr int kDefaultStaleRecordAgeMs = 15000;

    explicit CommitLock(const QString &path);
    ~CommitLock();
    CommitLock(const CommitLock &) = delete;
    CommitLock &operator=(const CommitLock &) = delete;

    // How a run waits for a live holder: it gives up when `stop` is stopped, and says through
    // it `waiting` once the wait has lasted a second and `leftAsItWas` when it gives up. Each
    // is given the holder as describeHolder() names it ("process 1234"); empty ones say
    // nothing.
    struct Wait
    {
        RunStop stop;
        std::function<QString(const QString &holder)> waiting;
        std::function<QString(const QString &holder)> leftAsItWas;
    };
    // How long a wait lasts before it is said.
    static constexpr int kWaitSaidAfterMs = 1000;
    // A wait said by the messages `waiting` and `leftAsItWas` (made by CommitMessages::text),
    // whose %1 is `subject` (what the holder works on: a folder, a table) and %2 the holder.
    static Wait waitFor(const RunStop &stop, const QString &waiting, const QString &leftAsItWas,
                        const QString &subject);

    // Takes the lock, taking over one whose holder has ended; a live holder's lock is not
    // waited for (error() is Held then).
    bool tryLock();
    // The same, waiting up to `timeoutMs` for a live holder to let go; gives up when the run
    // stops (error() is Stopped then) and says so.
    bool tryLock(int timeoutMs, const Wait &wait);
    // Stops refreshing the lock file, removes it and lets go of the lock; nothing when it is
    // not held.
    void unlock();
    bool isLocked() const { return m_fd >= 0; }
    // Whether the lock is still this holder's: its file is still the one it made at its path,
    // and still names this holder. A holder without advisory locks that was stopped for longer
    // than its record lasts (staleRecordAgeMs) may have been taken for dead, and its lock taken
    // over; a holder that still has it sets the file's time to now, as its refresher does.
    bool isStillOwn() const;
    Error error() const { return m_error; }
    // What the system said when the lock file could not be made or a dead one removed.
    QString errorString() const { return m_errorString; }
    QString fileName() const { return m_path; }
    // The age from which a lock file that names no process is taken over by this lock (tests
    // set it).
    void setUnwrittenLockAgeMs(int ageMs) { m_unwrittenLockAgeMs = ageMs; }

    // Who holds the lock file at `path`, by the rule above.
    static Holder holderOf(const QString &path);
    // Removes the lock file at `path` when its holder has ended; true when no lock file is
    // there any more. `why` gets the system's reason when a dead lock cannot be removed.
    static bool removeIfDead(const QString &path, QString *why = nullptr);
    // Reads what the lock file at `path` says of its holder; false when it names no process.
    static bool readRecord(const QString &path, Record *record);
    // The holder of the lock file at `path` for a message: "process 1234" when its process id
    // means the same in this process's namespace, with ` on host "name"` when that is another
    // host; else the namespace and host it runs in, without a process id that would name
    // another process here. Empty when the file names no process.
    static QString describeHolder(const QString &path);

    // How often a holder without advisory locks refreshes its lock file, and the age from which
    // such a file is stale, for the whole process (tests shorten them).
    static int refreshIntervalMs();
    static void setRefreshIntervalMs(int intervalMs);
    static int staleRecordAgeMs();
    static void setStaleRecordAgeMs(int ageMs);

private:
    enum class Attempt { Taken, Failed, Held };
    // One try at the lock: taken, failed for good (error() says why), or held by a live holder.
    Attempt attempt();

    QString m_path;
    int m_fd = -1;
    QByteArray m_record; // what this holder wrote into its lock file
    bool m_refreshed = false;
    int m_unwrittenLockAgeMs = kUnwrittenLockAgeMs;
    Error m_error = Error::None;
    QString m_errorString;
};

} // namespace Corvane
