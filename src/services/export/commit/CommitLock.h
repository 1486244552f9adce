#pragma once

#include <QString>

#include <memory>

class QLockFile;

namespace Corvane {

// The one lock of the commit: a transaction's set and journal, the staging folder of a run,
// the start that recovers, the backup root's counter. A lock file that any process of any
// account sees; held while its holder lives.
class CommitLock
{
public:
    enum class Error {
        None,
        Held,       // another live holder has it
        Unwritable, // the lock file cannot be made (a folder that cannot be written)
    };

    explicit CommitLock(const QString &path);
    ~CommitLock();
    CommitLock(const CommitLock &) = delete;
    CommitLock &operator=(const CommitLock &) = delete;

    // Takes the lock, taking over one whose holder has ended; waits up to `timeoutMs` for a live
    // holder to let go.
    bool tryLock(int timeoutMs = 0);
    // Lets go of the lock and removes its file; nothing when it is not held.
    void unlock();
    bool isLocked() const;
    Error error() const { return m_error; }
    QString fileName() const { return m_path; }

private:
    QString m_path;
    std::unique_ptr<QLockFile> m_lock;
    Error m_error = Error::None;
};

} // namespace Corvane
