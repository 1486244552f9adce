#include "services/export/commit/CommitTransaction.h"

#include "services/export/commit/BackupPruning.h"
#include "services/export/commit/BackupSetOrder.h"
#include "services/export/commit/CommitCheckpoints.h"
#include "services/export/commit/CommitLock.h"
#include "services/export/commit/CommitPaths.h"
#include "services/export/commit/ContentFingerprint.h"
#include "services/export/commit/FileMoves.h"
#include "services/export/commit/TargetSwap.h"
#include "services/export/commit/TransactionJournal.h"
#include "services/export/commit/TransactionRecovery.h"
#include "utils/CheckedFileWrite.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryFile>

#include <algorithm>
#include <memory>

namespace Corvane {

namespace {

// Past this many staged files in one folder, one sync of their file system costs less than a
// sync of each.
constexpr int kFilesSyncedOneByOne = 8;

} // namespace

bool CommitTransaction::run(const QList<CommitEntry> &entries, const QString &outputRoot,
                            QList<TransactionEntry> *replaced, QString *error)
{
    FileMoves::clearLastError();
    // A transaction of another run that has not finished and would replace one of these paths
    // is accounted for first: a dead run's is recovered, a live one's (or one that cannot be
    // undone) stops this commit before anything moves.
    QStringList finalPaths;
    for (const CommitEntry &entry : entries)
        finalPaths.append(CommitPaths::cleanAbsolute(entry.finalPath));
    const QStringList unfinished = TransactionRecovery::unfinishedJournals(outputRoot, finalPaths);
    if (!unfinished.isEmpty()) {
        *error = QStringLiteral("Cannot write into %1: the conversion recorded in %2 has not "
                                "finished and writes the same libraries; nothing was changed")
                     .arg(CommitPaths::native(outputRoot), CommitPaths::native(unfinished.first()));
        qWarning().noquote() << "CommitTransaction:" << *error;
        return false;
    }
    const QString root = CommitPaths::backupRoot();
    // The set is made and locked at once; a start that prunes sets at the same moment may
    // take a fresh folder away before its lock exists, so that is tried again under a new id.
    QString transactionId;
    QString setDir;
    std::unique_ptr<CommitLock> lock;
    for (int attempt = 0; attempt < 3 && !lock; ++attempt) {
        transactionId = newTransactionId();
        setDir = CommitPaths::cleanAbsolute(QDir(root).filePath(transactionId));
        if (!FileMoves::makePath(setDir))
            continue;
        // Held for the whole transaction: recovery in another process leaves a locked set
        // alone.
        auto candidate =
            std::make_unique<CommitLock>(setDir + QLatin1Char('/') + TransactionJournal::kLockName);
        if (candidate->tryLock()) {
            lock = std::move(candidate);
        } else {
            // A full disk still makes empty files: the probe writes bytes.
            const QString reason = CheckedFileWrite::whyFolderTakesNoBytes(setDir);
            if (!reason.isEmpty())
                FileMoves::setLastError(reason);
        }
    }
    if (!lock) {
        qWarning() << "CommitTransaction: Failed to create backup transaction directory:" << setDir
                   << FileMoves::lastError();
        *error = QStringLiteral("Cannot make a backup in the backup folder %1: %2")
                     .arg(CommitPaths::native(root), FileMoves::lastError());
        return false;
    }
    // The journal beside the output, with its own lock: any run into that output finds it.
    const QString beside = CommitPaths::besideFolder(outputRoot, setDir);
    const QString journalPath = beside + QLatin1Char('/') + TransactionJournal::kJournalName;
    std::unique_ptr<CommitLock> besideLock;
    // A journal still there when its lock goes is one whose run died: a run waiting for this
    // commit would recover it, or refuse to write. So the journal is marked finished (where
    // backups stay beside it: `markedFinished`) or removed before the lock is let go.
    const auto releaseBeside = [&besideLock, &journalPath](bool markedFinished) {
        if (!markedFinished)
            QFile::remove(journalPath);
        besideLock->unlock();
        CommitCheckpoints::reach(QStringLiteral("output-journal-released"));
    };
    // Until its manifest is written the set holds nothing worth keeping.
    const auto abandonSet = [&lock, &besideLock, &releaseBeside, &setDir, &beside, &outputRoot] {
        if (besideLock)
            releaseBeside(false);
        lock->unlock();
        QDir(setDir).removeRecursively();
        BackupPruning::removeBesideFolder(beside, outputRoot);
        return false;
    };

    const bool backupRootIsOutputs =
        QFileInfo(outputRoot).isDir() && FileMoves::sameFileSystem(outputRoot, setDir);
    QList<TransactionEntry> plan;
    bool anyBeside = false;
    for (int i = 0; i < entries.size(); ++i) {
        const CommitEntry &entry = entries.at(i);
        if (entry.tempPath.isEmpty() || entry.finalPath.isEmpty()) {
            qWarning() << "CommitTransaction: Cannot commit empty temp/final path";
            *error = QStringLiteral("Nothing to commit");
            return abandonSet();
        }
        TransactionEntry planned;
        planned.finalPath = CommitPaths::cleanAbsolute(entry.finalPath);
        planned.tempPath = CommitPaths::cleanAbsolute(entry.tempPath);
        planned.isDirectory = entry.isDirectory;
        if (!entry.library.isEmpty()) {
            const QString library = CommitPaths::cleanAbsolute(entry.library);
            if (planned.finalPath.startsWith(library + QLatin1Char('/')))
                planned.library = library;
        }
        planned.stagedInode = FileMoves::inodeOf(planned.tempPath);
        if (!FileMoves::ensureParentDir(planned.finalPath)) {
            FileMoves::makePath(QFileInfo(planned.finalPath).path());
            qWarning() << "CommitTransaction: Failed to create final parent directory:"
                       << planned.finalPath;
            *error = QStringLiteral("Cannot create the folder %1: %2")
                         .arg(CommitPaths::native(QFileInfo(planned.finalPath).path()),
                              FileMoves::lastError());
            return abandonSet();
        }
        planned.existedBefore = FileMoves::entryExists(planned.finalPath, planned.isDirectory);
        // What the transaction writes and what it replaces, so that recovery changes a final
        // path only while it holds exactly what this transaction put there.
        if (planned.existedBefore) {
            FileMoves::keepFileModes(planned.finalPath, planned.tempPath);
            planned.oldFingerprint = ContentFingerprint::of(planned.finalPath);
        }
        planned.newFingerprint = ContentFingerprint::of(planned.tempPath);
        // A backup on another file system than its target would be a copy, and a huge library
        // would be copied whole: it is kept beside the output instead, where it is a rename.
        const QString name = CommitPaths::backupName(i, planned.finalPath);
        const QString finalFolder = QFileInfo(planned.finalPath).path();
        const bool keepBeside = planned.existedBefore && !backupRootIsOutputs &&
                                !FileMoves::sameFileSystem(finalFolder, setDir) &&
                                FileMoves::sameFileSystem(finalFolder, outputRoot);
        planned.backupPath = (keepBeside ? beside : setDir) + QLatin1Char('/') + name;
        anyBeside = anyBeside || keepBeside;
        // Only what recovery could repair is committed.
        QString reason;
        if (!CommitPaths::isSafeEntry(planned, i, setDir, outputRoot, &reason)) {
            qWarning() << "CommitTransaction: Refusing to commit:" << reason;
            *error = QStringLiteral("Refusing to write: ") + reason;
            return abandonSet();
        }
        if (!planned.existedBefore && FileMoves::occupied(planned.finalPath)) {
            qWarning() << "CommitTransaction: Final path is taken by an entry of another kind:"
                       << planned.finalPath;
            *error = QStringLiteral("%1 is taken by an entry of another kind")
                         .arg(CommitPaths::native(planned.finalPath));
            return abandonSet();
        }
        plan.append(planned);
    }

    // A set that keeps something gets its place in the order of making: starts prune sets in
    // that order, which the clock may not tell.
    if (std::any_of(plan.cbegin(), plan.cend(),
                    [](const TransactionEntry &entry) { return entry.existedBefore; }))
        BackupSetOrder::numberNewSet(root, setDir);
    // Durable before it is visible: the staged content and its folders are on disk before
    // anything takes the place of a library. A staged file is synced itself; a staged folder
    // (a footprint library of thousands of files), or a staging folder of many files (a library
    // committed file by file), with its file system, once.
    QHash<QString, int> stagedFiles;
    QSet<QString> foldersOfFolders;
    for (const TransactionEntry &entry : std::as_const(plan)) {
        const QString folder = QFileInfo(entry.tempPath).path();
        if (entry.isDirectory)
            foldersOfFolders.insert(folder);
        else
            ++stagedFiles[folder];
    }
    const auto wholeFileSystem = [&](const QString &folder) {
        return foldersOfFolders.contains(folder) ||
               stagedFiles.value(folder) > kFilesSyncedOneByOne;
    };
    bool durable = true;
    for (const TransactionEntry &entry : std::as_const(plan)) {
        if (!entry.isDirectory && !wholeFileSystem(QFileInfo(entry.tempPath).path()))
            durable = FileMoves::syncFile(entry.tempPath) && durable;
    }
    QSet<QString> stagingFolders(foldersOfFolders);
    for (auto it = stagedFiles.cbegin(); it != stagedFiles.cend(); ++it)
        stagingFolders.insert(it.key());
    for (const QString &folder : std::as_const(stagingFolders)) {
        durable = (wholeFileSystem(folder) ? FileMoves::syncFileSystemOf(folder)
                                           : FileMoves::syncFolder(folder)) &&
                  durable;
    }
    if (!durable) {
        *error = QStringLiteral("Cannot make the new libraries durable in %1: %2")
                     .arg(CommitPaths::native(outputRoot), FileMoves::lastError());
        return abandonSet();
    }
    const QString manifestPath = setDir + QLatin1Char('/') + TransactionJournal::kManifestName;
    if (!TransactionJournal::save(
            manifestPath,
            TransactionJournal::toJson(transactionId, outputRoot, plan, false, false))) {
        *error = QStringLiteral("Cannot write into the backup folder %1: %2")
                     .arg(CommitPaths::native(setDir), FileMoves::lastError());
        return abandonSet();
    }
    // Made once the manifest names it: recovery removes it when the commit dies. It holds the
    // journal for runs of other accounts, whose starts never see this account's backup root.
    const auto journal = [&](bool committed, bool rolledBack) {
        QJsonObject object =
            TransactionJournal::toJson(transactionId, outputRoot, plan, committed, rolledBack);
        object.insert(QStringLiteral("setDir"), setDir);
        return TransactionJournal::save(journalPath, object);
    };
    if (!FileMoves::makePath(beside)) {
        *error = QStringLiteral("Cannot make a backup in %1: %2")
                     .arg(CommitPaths::native(beside), FileMoves::lastError());
        return abandonSet();
    }
    besideLock =
        std::make_unique<CommitLock>(beside + QLatin1Char('/') + TransactionJournal::kLockName);
    const bool besideLocked = besideLock->tryLock();
    if (!besideLocked) {
        const QString reason = CheckedFileWrite::whyFolderTakesNoBytes(beside);
        if (!reason.isEmpty())
            FileMoves::setLastError(reason);
    }
    if (!besideLocked || !journal(false, false)) {
        *error = QStringLiteral("Cannot write into the output folder %1: %2")
                     .arg(CommitPaths::native(outputRoot), FileMoves::lastError());
        return abandonSet();
    }
    CommitCheckpoints::reach(QStringLiteral("manifest-written"));

    for (int i = 0; i < plan.size(); ++i) {
        const TransactionEntry &entry = plan.at(i);
        bool done = false;
        if (entry.existedBefore) {
            done = TargetSwap::replace(entry, error);
        } else {
            FileMoves::setCopyCheckpoint(QStringLiteral("promotion-copy"));
            done = FileMoves::moveDirectory(entry.tempPath, entry.finalPath, entry.isDirectory);
            FileMoves::setCopyCheckpoint(QString());
            if (done) {
                CommitCheckpoints::reach(QStringLiteral("promoted"));
            } else {
                *error = QStringLiteral("Cannot put the new %1 in place: %2")
                             .arg(CommitPaths::native(entry.finalPath), FileMoves::lastError());
                qWarning() << "CommitTransaction: Failed to promote temp path:" << entry.tempPath
                           << "to" << entry.finalPath << FileMoves::lastError();
                FileMoves::removeAny(entry.finalPath + FileMoves::kPartialSuffix);
            }
        }
        if (done)
            continue;
        // Undone newest first; what cannot be undone now is left for the next start.
        if (!TargetSwap::undo(plan.mid(0, i))) {
            qWarning() << "CommitTransaction: Failed to undo a commit; the next start recovers it:"
                       << setDir;
            return false;
        }
        // Recorded as undone: the next start has nothing to recover, and prunes the set.
        TransactionJournal::save(
            manifestPath, TransactionJournal::toJson(transactionId, outputRoot, plan, false, true));
        releaseBeside(false);
        BackupPruning::removeBesideFolder(beside, outputRoot);
        return false;
    }
    // The renames and exchanges are on disk before the journal says the commit is done.
    QSet<QString> changedFolders;
    for (const TransactionEntry &entry : std::as_const(plan)) {
        changedFolders.insert(QFileInfo(entry.finalPath).path());
        if (entry.existedBefore)
            changedFolders.insert(QFileInfo(entry.backupPath).path());
    }
    for (const QString &folder : std::as_const(changedFolders))
        FileMoves::syncFolder(folder);

    CommitCheckpoints::reach(QStringLiteral("before-final-manifest"));
    const bool finalized = TransactionJournal::save(
        manifestPath, TransactionJournal::toJson(transactionId, outputRoot, plan, true, false));
    if (!finalized)
        qWarning() << "CommitTransaction: Commit succeeded but manifest could not be finalized:"
                   << manifestPath;
    // The backups kept beside the output stay with their journal, which any run into the output
    // prunes with the set; else the folder goes.
    if (anyBeside)
        journal(true, false);
    releaseBeside(anyBeside);
    if (!anyBeside)
        BackupPruning::removeBesideFolder(beside, outputRoot);
    // A commit that replaced nothing leaves no backup to keep: its set goes at once, so runs
    // that commit part by part (previews, datasheets) do not leave thousands of sets for the
    // next start to walk through.
    const bool replacedAny =
        std::any_of(plan.cbegin(), plan.cend(),
                    [](const TransactionEntry &entry) { return entry.existedBefore; });
    if (finalized && !replacedAny) {
        lock->unlock();
        if (!QDir(setDir).removeRecursively())
            qWarning() << "CommitTransaction: Failed to remove an empty backup set:" << setDir;
    }
    for (const TransactionEntry &entry : std::as_const(plan)) {
        if (entry.existedBefore)
            replaced->append(entry);
    }
    return true;
}

QString CommitTransaction::newTransactionId()
{
    return QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddTHHmmsszzzZ")) +
           QLatin1Char('_') + QString::number(QRandomGenerator::global()->generate64(), 16);
}

} // namespace Corvane
