#pragma once

#include "services/export/commit/CommitEntry.h"
#include "utils/RunStop.h"

#include <QList>
#include <QMutex>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace Corvane {

class CommitLock;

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
// What the manager removes of its staging (a rollback, the release of its folder) passes the
// check of its folder's lock (CommitOwnership): a run stopped for longer than that lock lasts
// may have been taken for a dead one, and its folder left to the run that took it over.
//
// A commit hands the staged paths to CommitTransaction (services/export/commit), which puts
// them in place as one transaction that the next start (TransactionRecovery) finishes should
// the process die in the middle of it.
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
    // The stop of the run the manager stages for: a commit that waits for another run's gives
    // up when it stops, and a commit that a rollback would refuse (commitAll with a generation,
    // commitTogether) is refused once it has stopped. Set before the run's thread starts.
    void setRunStop(const RunStop &stop) { m_runStop = stop; }
    RunStop runStop() const { return m_runStop; }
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
    // Removes everything tracked, after any commit in progress has ended; how many paths are
    // gone (one someone else removed counts).
    int rollback();

private:
    bool ensureTempDirectory();
    bool removeEmptyTempDir();
    // Removes the own staging folder and its lock, then ".tmp" when it is empty and no other
    // manager of this process counts on it.
    void releaseStagingFolder();
    QString makeTrackedPath(const QString &name);
    bool commitEntries(const QList<CommitEntry> &entries);
    // After a transaction committed `entries` of this manager: its bookkeeping. Under m_mutex.
    void noteCommitted(const QList<CommitEntry> &entries, const QList<TransactionEntry> &replaced);
    // After another run took over the commit of `entries` and it failed here: their staged
    // paths are that run's, and no rollback of this one removes them. Under m_mutex.
    void forgetTakenOver(const QList<CommitEntry> &entries);

    mutable QMutex m_mutex;
    QString m_outputPath;
    RunStop m_runStop = RunStop::make(); // the run's, once setRunStop() gave it
    QSet<QString> m_trackedPaths;
    const QString m_tempFolderName = QStringLiteral(".tmp");
    QString m_registeredTempDir;
    quint64 m_generation = 0;
    const QString m_stagingName; // "corvane-run-<random>"
    std::unique_ptr<CommitLock> m_stagingLock;
    QList<TransactionEntry> m_replacedTargets;
    QString m_lastError;
};

} // namespace Corvane
