#pragma once

#include "services/export/commit/CommitEntry.h"

#include <QString>

namespace Corvane {

// Where a commit keeps what, and which paths a transaction may touch. A transaction's backup
// set is a folder of the per-user backup root; backups that would be copies there (a root on
// another file system than the output) are kept beside the output instead, in
// "<output root>/.tmp/corvane-backup-<set name>", with the journal any run into that output
// finds.
class CommitPaths
{
public:
    static inline const QString kBesidePrefix = QStringLiteral("corvane-backup-");
    // How the start that finishes an interrupted commit names the run's own content of a path
    // it leaves as the user had it, in the folder beside the output: "run_<backup name>".
    static inline const QString kRunVersionPrefix = QStringLiteral("run_");
    // Where it puts the run's content of a path that waits for a later start (a folder that
    // cannot be written yet): "waiting_<backup name>" in the folder beside the output, where
    // the next start finds it.
    static inline const QString kWaitingPrefix = QStringLiteral("waiting_");

    // The per-user backup root: "backups" in the application's data folder.
    static QString backupRoot();
    // For tests: a backup root in place of the application data location (empty: the default).
    static void setBackupRootForTesting(const QString &path);
    // Beside the backup root: one file per staging folder in use ("corvane-run-<random>",
    // holding the path of its ".tmp"), so that a start of any kind finds the output folders of
    // dead runs.
    static QString stagingMarkersFolder();
    // The marker of the staging folder `stagingName`.
    static QString stagingMarkerPath(const QString &stagingName);

    // A run's staging folder in an output's ".tmp": "corvane-run-<random hex>", with its lock
    // "corvane-run-<random hex>.lock" beside it.
    static inline const QString kStagingPrefix = QStringLiteral("corvane-run-");
    static inline const QString kStagingLockSuffix = QStringLiteral(".lock");
    // A new staging folder name.
    static QString newStagingName();
    // Whether `name` is that of a staging folder (not of its lock).
    static bool isStagingName(const QString &name);

    static QString cleanAbsolute(const QString &path);
    static bool isInside(const QString &path, const QString &root);
    // No component below root, the path itself included, is a symbolic link.
    static bool noLinkBelow(const QString &path, const QString &root);
    static bool isSafeAbsolute(const QString &path);
    // Whether a final path may be replaced by a transaction of the given output root: inside the
    // root, the library table of the KiCad project the root belongs to, or the LibrePCB
    // workspace library that a project at the root installs into.
    static bool isAllowedFinalPath(const QString &finalPath, const QString &outputRoot,
                                   QString *reason);
    // Whether a final path is a library table of the KiCad project the root belongs to that is
    // a link now (the user's: a run never makes one). A start that finishes a commit never
    // writes through it nor over it; the library is to be added to it by hand.
    static bool isLinkedProjectTable(const QString &finalPath, const QString &outputRoot);
    // "<index, 4 digits>_<file name of finalPath>".
    static QString backupName(int index, const QString &finalPath);
    // "<output root>/.tmp/corvane-backup-<set name>".
    static QString besideFolder(const QString &outputRoot, const QString &setDir);
    // Checks one journal entry before a commit or a recovery touches anything. With
    // `linkedTableAllowed` (a recovery), a final path that isLinkedProjectTable passes: only
    // its by-hand line is given.
    static bool isSafeEntry(const TransactionEntry &entry, int index, const QString &setDir,
                            const QString &outputRoot, QString *reason,
                            bool linkedTableAllowed = false);
    static QString native(const QString &path);
};

} // namespace Corvane
