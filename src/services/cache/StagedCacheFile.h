#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

namespace Corvane {

// One cache file written in two steps, so that the slow part of a durable write happens
// outside the cache's disk lock. stage() writes the bytes to a hidden temporary file beside
// the target and syncs it to the disk; commit() renames it over the target in one atomic step,
// the only part that readers must not overlap; syncFolder() then makes the rename durable.
// A reader therefore sees the old file or the whole new one, and after a crash the target
// holds one of the two. A staged file that is never committed is removed when the object goes.
// The folder of the target must exist before stage().
class StagedCacheFile
{
public:
    explicit StagedCacheFile(const QString &path);
    ~StagedCacheFile();
    StagedCacheFile(const StagedCacheFile &) = delete;
    StagedCacheFile &operator=(const StagedCacheFile &) = delete;

    QString path() const { return m_path; }
    // Why the last step failed, in the system's words ("No space left on device"), for the log;
    // empty when the system said nothing.
    QString failure() const { return m_failure; }

    // Writes and syncs the temporary file; false (nothing left behind) when that fails.
    bool stage(const QByteArray &bytes);
    // stage() in two halves, so that a caller with several files writes them all before it
    // syncs any: one disk flush then carries them together. writeOnly() leaves the content
    // in the page cache; sync() must succeed before commit(). False, nothing left behind, on
    // failure.
    bool writeOnly(const QByteArray &bytes);
    bool sync();
    // For a caller that has made the written file durable by other means (one sync of the
    // whole file system for many files): commit() may then put it in place.
    void markSynced();
    // Puts the staged file in place of the target; false when nothing was staged or the rename
    // failed (the target then keeps its old content).
    bool commit();
    // Syncs the target's folder, so that the committed name survives a crash. A failure is only
    // logged: the new file is in place either way.
    void syncFolder() const;

    // Runs before every file sync of stage(), on the staging thread, with the target path; an
    // empty function removes it. For tests that hold a writer inside its sync.
    using SyncHook = std::function<void(const QString &path)>;
    static void setSyncHook(const SyncHook &hook);

private:
    void discard();

    QString m_path;
    QString m_tempPath;
    QString m_failure;
    bool m_synced = false;
};

} // namespace Corvane
