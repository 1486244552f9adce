#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace Corvane {
class TempFileManager;
struct TransactionEntry;
} // namespace Corvane

namespace Corvane::Test {

// The roots every test of library commits works in: a temporary output root and a backup root
// beside it, set through CommitPaths. A test class derives from it after QObject, calls
// setUpRoots() from init() and resetCommitHooks() from cleanup().
class CommitFixture
{
public:
    // The backup sets below `root`, newest first.
    static QStringList backupSets(const QString &root);
    // Sets the access and modification times of `path` to `time` (whole seconds).
    static bool setModificationTime(const QString &path, const QDateTime &time);
    // The name of a backup set made at `time` (sets are aged by it).
    static QString setMadeAt(const QDateTime &time, const QString &suffix);
    // Renames the set `name` below `root` as if it had been made at `time`, and records that
    // the machine has run since then (an earlier boot that the root saw run that long); its
    // new name.
    static QString ageSet(const QString &root, const QString &name, const QDateTime &time);
    // A staged file with content, made through the manager; empty if that failed.
    static QString stagedFile(TempFileManager &manager, const QString &name,
                              const QByteArray &content);
    // Leaves the records of a commit whose run died in the set `setDir`: its manifest and, with
    // `journalBeside`, its journal beside the output root (complete: the commit had begun to
    // change its targets). Entries without fingerprints get those of `newContent` (the staged
    // content, or what `newContent` names) and of the final path as it is now.
    static bool leaveInterruptedCommit(const QString &setDir, const QString &outputRoot,
                                       QList<TransactionEntry> entries, bool journalBeside);

protected:
    // Makes a fresh temporary folder holding the output root "out" and makes "backups" beside
    // it the backup root; false if the folders could not be made.
    bool setUpRoots();
    // Clears the backup root and the test hooks of FileMoves and CommitCheckpoints.
    static void resetCommitHooks();

    // `relative` below the output root.
    QString path(const QString &relative) const;

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_root;    // the output root
    QString m_backups; // the backup root
};

} // namespace Corvane::Test
