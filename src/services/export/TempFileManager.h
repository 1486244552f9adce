#pragma once

#include <QList>
#include <QMutex>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QLockFile;

namespace Corvane {

// One path a commit moves into place.
struct CommitEntry
{
    QString tempPath;
    QString finalPath;
    bool isDirectory = false;
};

// One planned entry of a transaction, as its manifest records it. Paths are absolute and
// clean.
struct TransactionEntry
{
    QString finalPath;
    QString backupPath; // "<set>/<index, 4 digits>_<file name of finalPath>"
    QString tempPath;
    bool isDirectory = false;
    bool existedBefore = false;
    // The inode of the staged path when the commit began (0: unknown): after the staged path
    // and the target swapped places, the target carries it.
    quint64 stagedInode = 0;
    // What the staged content and the target's previous content are (names, sizes and hashes
    // of every file, see TempFileManager::fingerprint; empty: not recorded). Recovery changes
    // a final path only while it holds exactly the staged content, and finds the previous
    // content by it.
    QString newFingerprint = QString();
    QString oldFingerprint = QString();
};

// The staging area of one export stage: temporary paths in a folder of its own inside the
// folder ".tmp" of the stage's output root, committed to their final names as one transaction,
// or removed.
//
// The own folder ("corvane-run-<random>") is held through a lock file beside it for as long as
// the manager uses it, so that no other run, in this process or another, writes or removes
// anything in it. A folder of that form whose lock is stale (its process ended without cleaning
// up) is removed by the next manager that stages in the same ".tmp"; nothing else in ".tmp" is
// ever touched, so files a user keeps there stay.
//
// A commit first moves every target that exists into a backup set (a folder per transaction
// below backupRoot() holding "manifest.json"), then promotes the staged paths; a failure
// undoes what was done. Every move leaves a path either whole or absent: a move that cannot
// rename copies into a sibling of its target and renames that into place, and the source is
// renamed aside before it is deleted. While a transaction runs, its set holds a lock file, so
// that recoverTransactions (run at every start) leaves a live commit alone and rolls back,
// whole, one whose process died.
//
// Thread-safe: every public operation but tempDirectoryPath and the static ones holds the
// manager's mutex; a commit holds it for the whole transaction. Signals are emitted after the
// mutex is released.
class TempFileManager : public QObject
{
    Q_OBJECT

public:
    explicit TempFileManager(QObject *parent = nullptr);
    ~TempFileManager() override;

    // Sets the output root; the temp folder is its entry ".tmp" (none for an empty root).
    void setOutputPath(const QString &path);
    QString outputPath() const;
    // The manager's own staging folder below "<output root>/.tmp" (empty for an empty root).
    QString tempDirectoryPath() const;

    // A new unique temporary file path for one component; empty when the temp folder cannot be
    // made.
    QString createTempPath(const QString &componentId, const QString &suffix);
    // Temporary paths with a fixed name (the same on every call); empty as above.
    QString createSymbolTempPath(const QString &baseName, const QString &suffix);
    QString createTempDirectoryPath(const QString &name);
    // Adds a path the caller made itself inside the temp folder.
    void trackTempPath(const QString &path);

    bool commitFile(const QString &tempPath, const QString &finalPath);
    bool commitDirectory(const QString &tempPath, const QString &finalPath);
    // Commits the entries as one transaction; an empty list is true and does nothing.
    bool commitAll(const QList<CommitEntry> &entries);
    // The same, for a commit made on another thread than the one that may roll back: refused
    // (false, nothing moved) once a rollback has come since `generation` was read. A rollback
    // and a commit take the same mutex, so a commit racing a cancel either ends before the
    // rollback begins or never starts, and each final path is left either old or new.
    bool commitAll(const QList<CommitEntry> &entries, quint64 generation);
    // Commits the entries of several managers (entries[i] of managers[i]) as one transaction;
    // refused, nothing moved, when a manager was rolled back since generations[i] was read.
    // Managers of different output roots commit one after the other. False with the reason
    // in `error`.
    static bool commitTogether(const QList<TempFileManager *> &managers,
                               const QList<QList<CommitEntry>> &entries,
                               const QList<quint64> &generations, QString *error);
    // The targets that commits since the last call replaced, each with the path its previous
    // content was moved to (finalPath and backupPath); the list is cleared.
    QList<TransactionEntry> takeReplacedTargets();
    // The number of rollbacks so far.
    quint64 generation() const;
    // Why the last temp path or commit of this manager failed, in the system's words with the
    // path concerned ("Cannot write into the output folder /x: Read-only file system"); empty
    // after a success.
    QString lastError() const;
    // Removes everything tracked, after any commit in progress has ended.
    void rollback();

    // Rolls back every transaction that did not finish (unless its process still holds it)
    // and prunes committed backup sets: a set goes once it is three days old (by the time it
    // was made), or once every target it keeps has three newer sets. True when nothing
    // failed. `notices` gets a line for each transaction rolled back, for the user.
    static bool recoverTransactions(QStringList *notices = nullptr);
    // Recovers the unfinished transactions of dead runs (of any account) whose journal lies in
    // "<outputRoot>/.tmp", prunes the backups kept there with their sets, and removes the
    // staging folders of dead runs and their stale library locks. Run before a run writes
    // into the folder. True when nothing failed.
    static bool recoverOutputFolder(const QString &outputRoot, QStringList *notices = nullptr);
    // A digest of a file or folder tree (relative names, kinds, sizes, content hashes and link
    // targets; not modes or times); empty when nothing is at the path.
    static QString fingerprint(const QString &path);

    static QString backupRoot();
    static QString newTransactionId();
    static bool ensureParentDir(const QString &path);
    // Moves a file; never replaces an existing target.
    static bool moveWithRetry(const QString &source, const QString &target);
    // Moves a file or a folder; never replaces an existing target.
    static bool moveDirectory(const QString &source, const QString &target, bool isDirectory);
    // Copies a folder tree; symbolic links are copied as links, never followed.
    static bool copyRecursively(const QString &source, const QString &target);
    static bool entryExists(const QString &path, bool isDirectory);
    static bool removePath(const QString &path, bool isDirectory);
    static bool writeManifest(const QString &path, const QString &transactionId,
                              const QString &outputRoot, const QList<TransactionEntry> &entries,
                              bool committed);
    static QList<TransactionEntry> readManifest(const QString &path, bool *committed);

    // For tests: a backup root in place of the application data location (empty: the
    // default); a switch that makes every move take its copy path; and a function called at
    // the named points of a transaction ("manifest-written", "backup-copy" per file copied,
    // "backed-up", "promotion-copy" per file copied, "promoted", "before-final-manifest").
    static void setBackupRootForTesting(const QString &path);
    static void setForceCopyForTesting(bool force);
    // For tests: the system has no atomic exchange of two paths (as on some FUSE mounts).
    static void setExchangeUnavailableForTesting(bool unavailable);
    static void setCheckpointForTesting(const std::function<void(const QString &)> &checkpoint);

signals:
    void cleanupCompleted(int deletedCount);
    void commitCompleted(const QString &finalPath, bool success);

private:
    bool ensureTempDirectory();
    bool removeEmptyTempDir();
    // Removes the own staging folder and its lock, then ".tmp" when it is empty and no other
    // manager of this process counts on it.
    void releaseStagingFolder();
    // Removes the staging folders of runs that ended without cleaning up (but `ownName`, and
    // any that holds a path of `keep`, the staged paths of unfinished journals).
    static void sweepDeadStaging(const QString &tempDir, const QString &ownName,
                                 const QStringList &keep);
    // The file beside the backup root that names the ".tmp" of a staging folder in use.
    static QString stagingMarkerPath(const QString &stagingName);
    QString makeTrackedPath(const QString &name);
    bool commitEntries(const QList<CommitEntry> &entries);
    // After a transaction committed `entries` of this manager: its bookkeeping. Under m_mutex.
    void noteCommitted(const QList<CommitEntry> &entries, const QList<TransactionEntry> &replaced);

    mutable QMutex m_mutex;
    QString m_outputPath;
    QSet<QString> m_trackedPaths;
    const QString m_tempFolderName = QStringLiteral(".tmp");
    QString m_registeredTempDir;
    quint64 m_generation = 0;
    const QString m_stagingName; // "corvane-run-<random>"
    std::unique_ptr<QLockFile> m_stagingLock;
    QList<TransactionEntry> m_replacedTargets;
    QString m_lastError;
};

} // namespace Corvane
