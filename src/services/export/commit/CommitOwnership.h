#pragma once

#include <QList>

#include <initializer_list>

namespace Corvane {

class CommitLock;

// Whether this run may still change what its locks cover: a library, its backups, a staging
// folder. A holder without advisory locks that was stopped for longer than its lock records
// last (CommitLock) may have been taken for dead, and what it held finished or removed by the
// run that took its locks over; from then on every change it would make (a move, a copy, a
// removal, an undo, a clean-up after a failed step, a record written) could undo that run's
// work or delete a backup that run's notice names.
//
// So every such change passes one check, check(): FileMoves makes it before each operation
// that changes the file system, and the commit, its recovery and the staging area before each
// record they write or remove. A run that holds locks says so for as long as it holds them, on
// the thread that makes the changes, with an object of this class; the check then holds while
// every lock of every such object of the thread that is still locked is still its holder's
// (CommitLock::isStillOwn). Once one of them is lost, that object says so for good: the run
// moves, copies and removes nothing more, and leaves what it held to the run that took it.
// On a thread without such an object (a run that holds nothing), the check holds.
class CommitOwnership
{
public:
    explicit CommitOwnership(std::initializer_list<const CommitLock *> locks);
    ~CommitOwnership();
    CommitOwnership(const CommitOwnership &) = delete;
    CommitOwnership &operator=(const CommitOwnership &) = delete;

    // Adds a lock taken since (the journal's beside the output).
    void add(const CommitLock *lock);
    // Whether this object's locks are all still their holder's (those let go aside).
    bool holds() const;

    // The check: true while this thread's runs still hold every lock they took.
    static bool check();
    // What FileMoves says of a change the check refused (a log text).
    static QString refusal();

private:
    QList<const CommitLock *> m_locks;
    CommitOwnership *const m_outer;
    mutable bool m_lost = false;
};

} // namespace Corvane
