#pragma once

#include "utils/RunWait.h"

#include <QByteArray>
#include <QString>

#include <functional>

namespace Corvane {

// Writes files so that a reader never sees one half-written and a failed write never costs
// the old file: the content goes into a temporary file beside the target, and only a complete
// temporary file is renamed over the target (one atomic step on the same file system). A lock
// file beside the target keeps two writers of the same target, in this process or another,
// apart. Every operation may run on any thread.
//
// The temporary file is synced to the disk before the rename, and the folder after it, so that
// a crash leaves the old content or the new one, never an empty file.
//
// Temporary file: "<target folder>/.<target name>_<thread id>_<ms since epoch, hex><suffix>",
//                 the target name shortened so that the whole name fits in 255 bytes.
// Lock file:      "<target folder>/.<qHash of the cleaned absolute target path, hex>.lock".
// Neither remains after writeAtomically() returns.
class AtomicFileWriter
{
public:
    // Creates the file at the path it is given; returns whether that succeeded.
    using WriteFunction = std::function<bool(const QString &tempPath)>;

    // Writes the bytes to finalPath. tempDir must not be empty; the temporary file is always
    // made in the target's own folder (created when missing) so that the final rename never
    // crosses file systems. False, with a warning, on any failure; the old file stays whole.
    // The wait for another writer's lock of the target gives up at `stop` (of the run, window
    // or start that writes).
    static bool writeAtomically(const QString &tempDir, const QString &finalPath,
                                const QString &suffix, const QByteArray &data, const RunStop &stop);

    // The general form: writeFunc creates the temporary file.
    static bool writeAtomically(const QString &tempDir, const QString &finalPath,
                                const QString &suffix, const WriteFunction &writeFunc,
                                const RunStop &stop);

    // Why a write left its target as it was.
    enum class Failure {
        None,
        Locked,  // another writer held the target's lock for all of lockTimeout()
        Stopped, // the run stopped while it waited for that lock
        Failed,  // the folder, the temporary file or the rename failed (the log says why)
    };
    // The form of a run: the wait for another writer's lock goes through `lockWait` (the run's
    // stop, and what it says while it waits); `failure` (when given) gets why nothing was
    // written.
    static bool writeAtomically(const QString &tempDir, const QString &finalPath,
                                const QString &suffix, const QByteArray &data, RunWait &lockWait,
                                Failure *failure);

    // True when something of that name exists, else whether the folder and its missing
    // parents could be created.
    static bool ensureDirectory(const QString &dirPath);

    // "<dir>/<baseName>_<thread id>_<ms since epoch, lower-case hex><suffix>", baseName cut
    // so that the file name is at most 255 bytes long.
    static QString makeTempPath(const QString &dir, const QString &baseName, const QString &suffix);

    // Flushes a file's data (or, for a folder, its entries) to the disk. A folder sync that the
    // file system does not support counts as done.
    static bool syncToDisk(const QString &path, bool folder);

    // Flushes everything written to the file system that holds `path` (a file or a folder) in
    // one step, for a folder of many files written without a sync each: one call in place of
    // one per file. False when the path cannot be opened or the flush reports an error.
    static bool syncFileSystem(const QString &path);

    // Replaces `to` by `from` in one step (rename(2): an existing file is swapped out
    // atomically, a directory is never replaced). False, with the reason in `error`, on failure.
    static bool replaceFile(const QString &from, const QString &to, QString *error);

    // The lock file that writers of finalPath share: the same for every spelling of one path.
    static QString lockPath(const QString &finalPath);

    // How long a writer waits for the lock of its target before it gives up, in
    // milliseconds; a negative value waits without limit. 30000 unless changed.
    static void setLockTimeout(int milliseconds);
    static int lockTimeout();

private:
    static bool writeWith(const QString &tempDir, const QString &finalPath, const QString &suffix,
                          const WriteFunction &writeFunc, RunWait &lockWait, Failure *failure);
};

} // namespace Corvane
