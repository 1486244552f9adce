#pragma once

#include <QString>

#include <memory>

class QLockFile;

namespace Corvane {

// The lock one export run holds on its output library, from before anything is staged until
// every stage has ended: the file ".<library>.corvane-lock" in the output folder, a QLockFile
// that any process of any user of the program sees. A lock whose process is gone is stale and
// taken over; a live one makes a second run stop at once, before it stages or touches
// anything, with a message that names the library and the process that writes it.
class LibraryLock
{
public:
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
    bool isHeld() const;

private:
    std::unique_ptr<QLockFile> m_lock;
    QString m_path;
};

} // namespace Corvane
