#include "services/export/commit/TransactionRecovery.h"

#include "services/export/LibraryLock.h"
#include "services/export/commit/BackupPruning.h"
#include "services/export/commit/BackupSetOrder.h"
#include "services/export/commit/CommitCheckpoints.h"
#include "services/export/commit/CommitLock.h"
#include "services/export/commit/CommitPaths.h"
#include "services/export/commit/ContentFingerprint.h"
#include "services/export/commit/FileMoves.h"
#include "services/export/commit/FinishedSetSummary.h"
#include "services/export/commit/TransactionJournal.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <utility>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace Corvane {

namespace {

// Held by a start while it recovers and prunes, so that two starts never prune together.
const QString kRecoveryLockName = QStringLiteral(".recovery.lock");
constexpr int kRecoveryLockWaitMs = 10000;
// How long a commit waits for another run's commit of the same paths to end.
constexpr int kLiveCommitWaitMs = 120000;
std::atomic<int> liveCommitWaitMs{kLiveCommitWaitMs};
const QString kStagingPrefix = QStringLiteral("corvane-run-");
const QString kStagingLockSuffix = QStringLiteral(".lock");

// What a finished set keeps the previous content of, as its pruning counts it: each library it
// replaced something of (a library committed file by file counts once, as its folder). A path
// that was new has no previous content to keep.
QStringList keptTargets(const QList<TransactionEntry> &entries)
{
    QStringList targets;
    QSet<QString> seen;
    for (const TransactionEntry &entry : entries) {
        if (!entry.existedBefore)
            continue;
        const QString target = entry.libraryPath();
        if (!seen.contains(target)) {
            seen.insert(target);
            targets.append(target);
        }
    }
    return targets;
}

// Whether two sets of final paths touch one path: the same path, or one inside a folder of the
// other (a library committed whole and one file of it).
bool anyPathShared(const QSet<QString> &first, const QList<TransactionEntry> &second)
{
    const auto withinFirst = [&first](QString path) {
        for (;;) {
            if (first.contains(path))
                return true;
            const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
            if (slash <= 0)
                return false;
            path.truncate(slash);
        }
    };
    QSet<QString> secondPaths;
    for (const TransactionEntry &entry : second) {
        if (withinFirst(entry.finalPath))
            return true;
        secondPaths.insert(entry.finalPath);
    }
    for (QString path : first) {
        for (qsizetype slash = path.lastIndexOf(QLatin1Char('/')); slash > 0;
             slash = path.lastIndexOf(QLatin1Char('/'))) {
            path.truncate(slash);
            if (secondPaths.contains(path))
                return true;
        }
    }
    return false;
}

// Moves a path that recovery takes away from a final place into the set, so that nothing is
// deleted on a guess.
bool keepInSet(const QString &path, const QString &setDir, int index, bool isDirectory)
{
    QString target = setDir + QLatin1Char('/') + CommitPaths::kRolledBackPrefix +
                     CommitPaths::backupName(index, path);
    for (int n = 2; FileMoves::occupied(target); ++n)
        target = setDir + QLatin1Char('/') + CommitPaths::kRolledBackPrefix +
                 CommitPaths::backupName(index, path) + QLatin1Char('_') + QString::number(n);
    return FileMoves::moveDirectory(path, target, isDirectory);
}

// Where the content a final path had before the transaction is now, or empty when the final
// path still holds it: the backup once it is complete; else the target renamed aside; else,
// after the staged path and the target swapped places, the staged path, or the staged path set
// aside while it was being moved into the backup (an inode other than the staged one is the old
// content there).
QString previousContent(const TransactionEntry &entry)
{
    const QString finalAside = entry.finalPath + FileMoves::kAsideSuffix;
    if (FileMoves::occupied(entry.backupPath))
        return entry.backupPath;
    if (FileMoves::occupied(finalAside))
        return finalAside;
    if (entry.stagedInode == 0)
        return QString();
    for (const QString &candidate : {entry.tempPath, entry.tempPath + FileMoves::kAsideSuffix}) {
        if (FileMoves::occupied(candidate) && FileMoves::inodeOf(candidate) != entry.stagedInode)
            return candidate;
    }
    return QString();
}

// Puts one entry of an unfinished transaction back to its state before the transaction.
// Safe to repeat: every step looks at what is there first. The new content is kept in the
// set: nothing is deleted on a guess.
bool rollBackEntry(const TransactionEntry &entry, int index, const QString &setDir)
{
    bool ok = true;
    const QString finalAside = entry.finalPath + FileMoves::kAsideSuffix;
    const QString tempAside = entry.tempPath + FileMoves::kAsideSuffix;
    // The promotion of this entry had begun when its staged path is gone or set aside.
    const bool promotionBegun =
        !FileMoves::occupied(entry.tempPath) || FileMoves::occupied(tempAside);
    const auto takeAwayNew = [&] {
        return keepInSet(entry.finalPath, setDir, index, entry.isDirectory);
    };

    if (entry.existedBefore) {
        const QString old = previousContent(entry);
        if (!old.isEmpty()) {
            // Each step leaves a state this function can start from again.
            if (FileMoves::occupied(entry.finalPath) && !takeAwayNew())
                ok = false;
            if (ok && !FileMoves::moveDirectory(old, entry.finalPath, entry.isDirectory)) {
                qWarning() << "TransactionRecovery: Failed to restore backup during recovery:"
                           << old << "to" << entry.finalPath;
                ok = false;
            }
        }
    } else if (promotionBegun && FileMoves::occupied(entry.finalPath)) {
        if (!takeAwayNew())
            ok = false;
    }
    if (!ok)
        return false;

    for (const QString &leftover :
         {entry.tempPath, tempAside, finalAside, entry.finalPath + FileMoves::kPartialSuffix,
          entry.backupPath + FileMoves::kPartialSuffix}) {
        if (FileMoves::occupied(leftover) && !FileMoves::removeAny(leftover)) {
            qWarning()
                << "TransactionRecovery: Failed to remove orphaned temp path during recovery:"
                << leftover;
            ok = false;
        }
    }
    return ok;
}

// Whether this account may not look at `path` (a folder of another account's home), as
// opposed to nothing being there.
bool isHiddenFromThisAccount(const QString &path)
{
#ifdef Q_OS_UNIX
    return ::access(QFile::encodeName(path).constData(), R_OK | X_OK) != 0 && errno == EACCES;
#else
    Q_UNUSED(path)
    return false;
#endif
}

// What recovery did with the entries of one transaction, for the user's notice.
struct RecoveryReport
{
    QStringList undone;                     // final paths that are as before the transaction
    QList<QPair<QString, QString>> kept;    // final paths left as they are, with where the
                                            // previous content is (empty: it had none)
    QStringList failed;                     // final paths that could not be put back
    QStringList finished;                   // final paths given the transaction's content, which a
                                            // kept path may name
    QList<QPair<QString, QString>> removed; // final paths removed by someone since, left so
    bool changedAnything = false;           // whether recovery moved or removed anything
};

// What the final path of an entry holds now, fingerprinted the way its journal's fingerprints
// were made (a journal left by an earlier version has other fingerprints than a new one), so
// that it compares equal to them exactly when the content is the same.
QString finalFingerprintNow(const TransactionEntry &entry)
{
    return ContentFingerprint::ofLike(entry.finalPath, entry.newFingerprint.isEmpty()
                                                           ? entry.oldFingerprint
                                                           : entry.newFingerprint);
}

// Puts back one entry of a transaction whose journal records what it wrote (fingerprints).
// A final path is changed only while it holds exactly the staged content, or while it is empty
// in the middle of the one rename that replaces it; any other content (the user's footprint
// saved into the library, another run's commit) stays, and the previous content stays in the
// backup. Every step is one rename, exchange or removal of content the transaction made, so a
// recovery that is killed leaves a state the next one reads the same way. Nothing is copied.
bool recoverEntry(const TransactionEntry &entry, RecoveryReport *report)
{
    const QString &finalPath = entry.finalPath;
    const QString &backupPath = entry.backupPath;
    const QString finalAside = finalPath + FileMoves::kAsideSuffix;
    const QString undo = finalPath + CommitPaths::kUndoSuffix;
    // Paths the transaction's moves use for the new content (or a copy in progress): never the
    // user's, never the previous content.
    const QStringList transient{entry.tempPath, entry.tempPath + FileMoves::kAsideSuffix,
                                finalPath + FileMoves::kPartialSuffix, undo,
                                backupPath + FileMoves::kPartialSuffix};
    const auto removeTransient = [&] {
        bool ok = true;
        QStringList leftovers = transient;
        // The target renamed aside is the previous content, which a copying commit deletes
        // once the new content is in place: a commit killed while it deletes it leaves a part
        // of it, matching no fingerprint. Whatever is there goes once the previous content is
        // whole at the target or in the backup; else it stays, the last trace of that content.
        if (entry.existedBefore && FileMoves::occupied(finalAside) &&
            (ContentFingerprint::holds(finalPath, entry.oldFingerprint) ||
             ContentFingerprint::holds(backupPath, entry.oldFingerprint)))
            leftovers.append(finalAside);
        for (const QString &path : std::as_const(leftovers)) {
            if (!FileMoves::occupied(path))
                continue;
            report->changedAnything = true;
            if (!FileMoves::removeAny(path)) {
                qWarning() << "TransactionRecovery: Failed to remove a leftover during recovery:"
                           << path;
                ok = false;
            }
        }
        return ok;
    };
    const QString now = finalFingerprintNow(entry);
    const bool newContentLeft =
        std::any_of(transient.cbegin(), transient.cend(),
                    [&](const QString &path) {
                        return ContentFingerprint::holds(path, entry.newFingerprint);
                    }) ||
        ContentFingerprint::holds(backupPath, entry.newFingerprint);
    // Where the previous content is: the backup, or the target renamed aside.
    QString previous;
    if (entry.existedBefore) {
        for (const QString &candidate : {backupPath, finalAside}) {
            if (ContentFingerprint::holds(candidate, entry.oldFingerprint)) {
                previous = candidate;
                break;
            }
        }
    }
    // Copies of the previous content beside a target that holds it again are not needed.
    const auto dropCopiesOfPrevious = [&] {
        for (const QString &copy : {backupPath, finalAside}) {
            if (FileMoves::occupied(copy) &&
                ContentFingerprint::holds(copy, entry.oldFingerprint) &&
                ContentFingerprint::holds(finalPath, entry.oldFingerprint)) {
                report->changedAnything = true;
                FileMoves::removeAny(copy);
            }
        }
    };
    // Puts the previous content back at the empty target path.
    const auto renamePreviousBack = [&] {
        report->changedAnything = true;
        if (FileMoves::renamePlain(previous, finalPath))
            return true;
        report->failed.append(finalPath);
        return false;
    };
    // A commit that wrote what was there already: only a target that is gone comes back.
    if (entry.existedBefore && entry.newFingerprint == entry.oldFingerprint) {
        if (now.isEmpty() && !previous.isEmpty() && !renamePreviousBack())
            return false;
        dropCopiesOfPrevious();
        report->undone.append(finalPath);
        return removeTransient();
    }
    // The new content waiting at the backup path for its exchange never reached the target.
    if (ContentFingerprint::holds(backupPath, entry.newFingerprint)) {
        report->changedAnything = true;
        if (!FileMoves::removeAny(backupPath))
            return false;
    }

    if (!now.isEmpty() && now == entry.newFingerprint) {
        if (!entry.existedBefore) {
            report->changedAnything = true;
            if (!FileMoves::removeAny(finalPath)) {
                report->failed.append(finalPath);
                return false;
            }
        } else if (previous.isEmpty()) {
            // Kept in the backups of the account whose run it was, where this one may not look,
            // or really gone: the log says which.
            const QString backupFolder = QFileInfo(backupPath).path();
            if (!isHiddenFromThisAccount(backupFolder))
                qWarning() << "TransactionRecovery: The previous content is gone; kept:"
                           << finalPath;
            else
                qWarning() << "TransactionRecovery: The previous content is in the backups of "
                              "the account that ran the conversion, which this account cannot "
                              "read; kept:"
                           << finalPath << "previous content:" << backupPath;
            report->failed.append(finalPath);
            removeTransient();
            return false;
        } else {
            report->changedAnything = true;
            bool restored = false;
            if (FileMoves::exchangePaths(previous, finalPath)) {
                // `previous` holds what the transaction wrote now.
                restored = true;
                if (!FileMoves::removeAny(previous))
                    qWarning() << "TransactionRecovery: Failed to remove rolled back content:"
                               << previous;
            } else {
                restored = (!FileMoves::occupied(undo) || FileMoves::removeAny(undo)) &&
                           FileMoves::renamePlain(finalPath, undo) &&
                           FileMoves::renamePlain(previous, finalPath);
                if (!restored && !FileMoves::occupied(finalPath) && FileMoves::occupied(undo))
                    FileMoves::renamePlain(undo, finalPath);
            }
            if (!restored) {
                qWarning() << "TransactionRecovery: Failed to restore backup during recovery:"
                           << previous << "to" << finalPath << FileMoves::lastError();
                report->failed.append(finalPath);
                return false;
            }
            dropCopiesOfPrevious();
        }
        report->undone.append(finalPath);
    } else if (now.isEmpty()) {
        if (entry.existedBefore && !previous.isEmpty() && newContentLeft) {
            // Killed in the one rename that replaces the target.
            if (!renamePreviousBack())
                return false;
            dropCopiesOfPrevious();
            report->undone.append(finalPath);
        } else if (entry.existedBefore || !newContentLeft) {
            // Removed by someone after the commit put it there: left so.
            report->removed.append({finalPath, previous});
        } else {
            report->undone.append(finalPath);
        }
    } else if (entry.existedBefore && now == entry.oldFingerprint) {
        // Never replaced, or already put back.
        dropCopiesOfPrevious();
        report->undone.append(finalPath);
    } else {
        // Changed since the transaction put its content there: the user's or another run's.
        if (previous == finalAside && !FileMoves::occupied(backupPath) &&
            FileMoves::renamePlain(finalAside, backupPath))
            previous = backupPath;
        report->kept.append({finalPath, previous});
    }
    return removeTransient();
}

// Whether a final path holds content that is neither what the transaction wrote nor what it
// replaced: saved by the user's tool, or committed by another run, after the interruption.
bool changedSince(const TransactionEntry &entry)
{
    if (entry.newFingerprint.isEmpty() ||
        (entry.existedBefore && entry.newFingerprint == entry.oldFingerprint))
        return false;
    const QString now = finalFingerprintNow(entry);
    return !now.isEmpty() && now != entry.newFingerprint &&
           !(entry.existedBefore && now == entry.oldFingerprint);
}

// Gives a final path the content the transaction staged for it, as its commit would have: a
// path that stays as it is may name it (a symbol library saved since names the footprints of
// the same commit, a footprint its 3D model). The previous content stays in the backup. True
// when the final path holds the staged content afterwards.
bool finishEntry(const TransactionEntry &entry, RecoveryReport *report)
{
    const QString &finalPath = entry.finalPath;
    const QString &backupPath = entry.backupPath;
    const QString finalAside = finalPath + FileMoves::kAsideSuffix;
    const QString undo = finalPath + CommitPaths::kUndoSuffix;
    const QStringList copies{entry.tempPath, entry.tempPath + FileMoves::kAsideSuffix,
                             finalPath + FileMoves::kPartialSuffix, undo, backupPath};
    const auto dropLeftovers = [&] {
        for (const QString &path : {entry.tempPath, entry.tempPath + FileMoves::kAsideSuffix,
                                    finalPath + FileMoves::kPartialSuffix, undo,
                                    backupPath + FileMoves::kPartialSuffix}) {
            if (FileMoves::occupied(path)) {
                report->changedAnything = true;
                FileMoves::removeAny(path);
            }
        }
        if (ContentFingerprint::holds(backupPath, entry.newFingerprint)) {
            report->changedAnything = true;
            FileMoves::removeAny(backupPath);
        }
        // The previous content, renamed aside by a copying commit, goes into the backup.
        if (FileMoves::occupied(finalAside)) {
            report->changedAnything = true;
            if (!FileMoves::occupied(backupPath))
                FileMoves::renamePlain(finalAside, backupPath);
            else if (ContentFingerprint::holds(backupPath, entry.oldFingerprint))
                FileMoves::removeAny(finalAside);
        }
    };
    const QString now = finalFingerprintNow(entry);
    if (!now.isEmpty() && now == entry.newFingerprint) {
        dropLeftovers();
        report->finished.append(finalPath);
        return true;
    }
    QString staged;
    for (const QString &candidate : copies) {
        if (ContentFingerprint::holds(candidate, entry.newFingerprint)) {
            staged = candidate;
            break;
        }
    }
    if (staged.isEmpty()) {
        report->failed.append(finalPath);
        return false;
    }
    report->changedAnything = true;
    bool placed = false;
    if (now.isEmpty()) {
        placed = FileMoves::renamePlain(staged, finalPath);
    } else if (staged == backupPath) {
        // Waiting for its exchange with the target.
        placed = FileMoves::exchangePaths(backupPath, finalPath) ||
                 ((!FileMoves::occupied(undo) || FileMoves::removeAny(undo)) &&
                  FileMoves::renamePlain(backupPath, undo) &&
                  FileMoves::renamePlain(finalPath, backupPath) &&
                  FileMoves::renamePlain(undo, finalPath));
    } else if (!FileMoves::occupied(backupPath)) {
        placed = FileMoves::renamePlain(finalPath, backupPath) &&
                 FileMoves::renamePlain(staged, finalPath);
    } else if (ContentFingerprint::holds(backupPath, entry.oldFingerprint)) {
        placed = (!FileMoves::occupied(finalAside) || FileMoves::removeAny(finalAside)) &&
                 FileMoves::renamePlain(finalPath, finalAside) &&
                 FileMoves::renamePlain(staged, finalPath);
    }
    if (!placed || !ContentFingerprint::holds(finalPath, entry.newFingerprint)) {
        qWarning() << "TransactionRecovery: Failed to finish an entry that a kept path may name:"
                   << finalPath << FileMoves::lastError();
        report->failed.append(finalPath);
        return false;
    }
    dropLeftovers();
    report->finished.append(finalPath);
    return true;
}

// Recovers the transaction of a set: entries whose journal records fingerprints as above, older
// ones by putting their backup back. Fills `report`; false when something stays undone.
bool recoverSet(const QString &setDir, const TransactionJournal &manifest, RecoveryReport *report)
{
    const QString outputRoot = manifest.outputRoot;
    if (!CommitPaths::isSafeAbsolute(outputRoot) || outputRoot == QLatin1String("/")) {
        qWarning()
            << "TransactionRecovery: Refusing to recover transaction with unsafe output root:"
            << setDir << outputRoot;
        return false;
    }
    for (int i = 0; i < manifest.entries.size(); ++i) {
        QString reason;
        if (!CommitPaths::isSafeEntry(manifest.entries.at(i), i, setDir, outputRoot, &reason)) {
            qWarning() << "TransactionRecovery: Refusing to recover transaction with unsafe entry:"
                       << setDir << reason;
            return false;
        }
    }
    // Recorded before anything changes: a recovery killed once it had put everything back
    // leaves the next one nothing to do, and that one still tells the user.
    for (const QString &record : {setDir + QLatin1Char('/') + TransactionJournal::kManifestName,
                                  CommitPaths::besideFolder(outputRoot, setDir) + QLatin1Char('/') +
                                      TransactionJournal::kJournalName}) {
        if (QFileInfo::exists(record))
            TransactionJournal::markRecoveryBegun(record);
    }
    if (manifest.recoveryBegun)
        report->changedAnything = true;
    bool ok = true;
    // Recovery never leaves a link to something it removed: where a path changed since the
    // interruption (it stays as it is), the entries of the same commit, which it may name, are
    // finished instead of undone.
    const bool anyKept =
        std::any_of(manifest.entries.cbegin(), manifest.entries.cend(),
                    [](const TransactionEntry &entry) { return changedSince(entry); });
    for (int i = int(manifest.entries.size()) - 1; i >= 0; --i) {
        const TransactionEntry &entry = manifest.entries.at(i);
        if (anyKept && !entry.newFingerprint.isEmpty() && !changedSince(entry)) {
            ok = finishEntry(entry, report) && ok;
            CommitCheckpoints::reach(QStringLiteral("recovered-entry"));
            continue;
        }
        if (!entry.newFingerprint.isEmpty()) {
            const bool changedBefore = report->changedAnything;
            report->changedAnything = false;
            ok = recoverEntry(entry, report) && ok;
            if (report->changedAnything)
                CommitCheckpoints::reach(QStringLiteral("recovered-entry"));
            report->changedAnything = report->changedAnything || changedBefore;
            continue;
        }
        const bool done = rollBackEntry(entry, i, setDir);
        report->changedAnything = true;
        (done ? report->undone : report->failed).append(entry.finalPath);
        ok = done && ok;
    }
    if (!ok)
        return false;
    qInfo() << "TransactionRecovery: Recovered interrupted transaction:" << setDir;
    return true;
}

// Whether a folder beside the output holds nothing but its journal and lock: no backup.
bool keepsNothing(const QString &beside)
{
    const QStringList names = QDir(beside).entryList(QDir::AllEntries | QDir::Hidden |
                                                     QDir::System | QDir::NoDotAndDotDot);
    return std::all_of(names.cbegin(), names.cend(), [](const QString &n) {
        return n.startsWith(TransactionJournal::kLockName) ||
               n.startsWith(TransactionJournal::kJournalName);
    });
}

// After a recovery: the folder beside the output goes once nothing in it is needed, that is
// unless it keeps a previous content the notice names, or the notice itself for the account
// whose run it was (`notice`, when that account's own manifest could not take it). Else its
// journal says the transaction was rolled back. `besideLock` is released before it goes.
void settleBeside(const QString &setDir, const TransactionJournal &journal, const QString &notice,
                  CommitLock *besideLock)
{
    const QString beside = CommitPaths::besideFolder(journal.outputRoot, setDir);
    if (!QFileInfo(beside).isDir() || QFileInfo(beside).isSymLink())
        return;
    if (keepsNothing(beside) && notice.isEmpty()) {
        // The journal goes before its lock: a journal left unfinished without a holder reads
        // as a run that died, and a run waiting for this lock would recover it again.
        QFile::remove(beside + QLatin1Char('/') + TransactionJournal::kJournalName);
        besideLock->unlock();
        BackupPruning::removeBesideFolder(beside, journal.outputRoot);
        return;
    }
    QJsonObject object = TransactionJournal::toJson(journal.transactionId, journal.outputRoot,
                                                    journal.entries, false, true);
    object.insert(QStringLiteral("setDir"), setDir);
    if (!notice.isEmpty())
        object.insert(QStringLiteral("notice"), notice);
    TransactionJournal::save(beside + QLatin1Char('/') + TransactionJournal::kJournalName, object);
}

// Whether the user hears of a recovery: it changed something, or left something as it is.
bool worthANotice(const RecoveryReport &report)
{
    return report.changedAnything || !report.kept.isEmpty() || !report.removed.isEmpty() ||
           !report.finished.isEmpty();
}

// The user's notice of a recovered transaction: the libraries (the entries directly below the
// output root, or the files outside it) with the number of paths, and what was kept where.
QString recoveryNotice(const QString &outputRoot, const RecoveryReport &report)
{
    const auto libraryOf = [&outputRoot](const QString &path) {
        if (!CommitPaths::isInside(path, outputRoot))
            return CommitPaths::native(path);
        const QString below = path.mid(outputRoot.size() + 1);
        return CommitPaths::native(outputRoot + QLatin1Char('/') +
                                   below.section(QLatin1Char('/'), 0, 0));
    };
    const auto summary = [&](const QStringList &paths) {
        QStringList libraries;
        for (const QString &path : paths) {
            const QString library = libraryOf(path);
            if (!libraries.contains(library))
                libraries.append(library);
        }
        return QStringLiteral("%1 (%2 %3)")
            .arg(libraries.join(QStringLiteral(", ")))
            .arg(paths.size())
            .arg(paths.size() == 1 ? QStringLiteral("path") : QStringLiteral("paths"));
    };
    QString text;
    if (!report.finished.isEmpty()) {
        QStringList kept;
        for (const auto &[path, previous] : report.kept)
            kept.append(CommitPaths::native(path));
        text = QStringLiteral("A conversion into %1 was interrupted, and %2 changed after the "
                              "interruption and may name what it wrote: it was finished, and "
                              "%3 hold what it wrote. Kept as they are: %2")
                   .arg(CommitPaths::native(outputRoot), kept.join(QStringLiteral(", ")),
                        summary(report.finished));
        QStringList previous;
        for (const auto &[path, before] : report.kept + report.removed) {
            if (!before.isEmpty())
                previous.append(CommitPaths::native(before));
        }
        if (!previous.isEmpty())
            text += QStringLiteral(". The content from before the conversion is kept for three "
                                   "days in %1")
                        .arg(previous.join(QStringLiteral(", ")));
    } else if (report.kept.isEmpty() && report.removed.isEmpty()) {
        text = QStringLiteral("A conversion into %1 was interrupted; it was undone and its "
                              "libraries are as they were before it: %2")
                   .arg(CommitPaths::native(outputRoot), summary(report.undone));
    } else {
        text = QStringLiteral("A conversion into %1 was interrupted; it was undone where nothing "
                              "changed since")
                   .arg(CommitPaths::native(outputRoot));
        if (!report.undone.isEmpty())
            text += QStringLiteral(": %1 are as they were before it").arg(summary(report.undone));
        QStringList kept;
        for (const auto &[path, previous] : report.kept) {
            kept.append(previous.isEmpty()
                            ? CommitPaths::native(path)
                            : QStringLiteral("%1 (its content from before the conversion is "
                                             "kept for three days in %2)")
                                  .arg(CommitPaths::native(path), CommitPaths::native(previous)));
        }
        if (!kept.isEmpty())
            text += QStringLiteral(". Kept as they are, because they changed after the "
                                   "interruption: %1")
                        .arg(kept.join(QStringLiteral("; ")));
    }
    if (report.finished.isEmpty() && !report.removed.isEmpty()) {
        QStringList removed;
        for (const auto &[path, previous] : report.removed) {
            removed.append(
                previous.isEmpty()
                    ? CommitPaths::native(path)
                    : QStringLiteral("%1 (its content from before the conversion is "
                                     "kept for three days in %2)")
                          .arg(CommitPaths::native(path), CommitPaths::native(previous)));
        }
        text += QStringLiteral(". Removed after the interruption, and left so: %1")
                    .arg(removed.join(QStringLiteral("; ")));
    }
    if (!report.failed.isEmpty())
        text += QStringLiteral(". Could not be put back: %1").arg(summary(report.failed));
    return text;
}

} // namespace

bool TransactionRecovery::recoverTransactions(QStringList *notices)
{
    bool result = true;
    const QString root = CommitPaths::backupRoot();
    if (!QFileInfo(root).isDir())
        return true;

    // Two starts at the same moment (the window and a console run, two scripts): the second
    // waits for the first, whose recovery and pruning it would otherwise cross.
    CommitLock startLock(QDir(root).filePath(kRecoveryLockName));
    if (!startLock.tryLock(kRecoveryLockWaitMs)) {
        qInfo() << "TransactionRecovery: Another start is recovering transactions; skipped:"
                << root;
        return true;
    }

    // Newest first by the time each set was made (its name, else its manifest): the folders'
    // own times change whenever something is done inside them (this scan's lock files too).
    QList<QPair<QDateTime, QFileInfo>> dated;
    for (const QFileInfo &set :
         QDir(root).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Unsorted))
        dated.append({BackupPruning::setCreationTime(set), set});
    std::sort(dated.begin(), dated.end(), [](const auto &a, const auto &b) {
        if (a.first != b.first)
            return a.first > b.first;
        return a.second.fileName() > b.second.fileName();
    });
    // Finished sets, newest first, each with the targets whose previous content it keeps. The
    // last start's summary names those it read then; only the others are read now.
    QList<BackupSetOrder::Set> finished;
    FinishedSetSummary summary = FinishedSetSummary::load(root);
    // A finished set read from its manifest: counted for pruning and summarised.
    const auto finishedAsRead = [&](const QFileInfo &set, const QDateTime &time,
                                    const QString &setDir, const TransactionJournal &manifest) {
        const FinishedSetSummary::Entry entry{BackupSetOrder::numberOf(setDir),
                                              keptTargets(manifest.entries)};
        summary.insert(set.fileName(), entry);
        finished.append({set.filePath(), entry.number, time, entry.targets});
    };
    QSet<QString> recoveredOutputs;
    for (const auto &[time, set] : std::as_const(dated)) {
        if (set.isSymLink())
            continue;
        const QString setDir = CommitPaths::cleanAbsolute(set.filePath());
        if (const FinishedSetSummary::Entry *known = summary.find(set.fileName())) {
            finished.append({set.filePath(), known->number, time, known->targets});
            continue;
        }
        const QString manifestPath = setDir + QLatin1Char('/') + TransactionJournal::kManifestName;
        // A finished set is only read: a start's work grows with the unfinished ones.
        if (QFileInfo::exists(manifestPath)) {
            bool readable = false;
            const TransactionJournal manifest = TransactionJournal::load(manifestPath, &readable);
            if (readable && (manifest.committed || manifest.rolledBack)) {
                // Another run recovered it and left the notice for this account.
                if (!manifest.notice.isEmpty()) {
                    if (notices != nullptr)
                        notices->append(manifest.notice);
                    TransactionJournal::dropNotice(manifestPath);
                }
                finishedAsRead(set, time, setDir, manifest);
                continue;
            }
        }
        CommitLock lock(setDir + QLatin1Char('/') + TransactionJournal::kLockName);
        if (!lock.tryLock()) {
            // Held by a running process, or gone with another start's prune.
            if (QFileInfo(setDir).isDir())
                qInfo() << "TransactionRecovery: Skipping transaction held by a running process:"
                        << setDir;
            continue;
        }
        if (!QFileInfo::exists(manifestPath)) {
            // A commit that failed before its manifest was written: nothing was moved into
            // the set. One that holds nothing else goes at once; one with content of unknown
            // origin is kept like a finished set, for as long.
            if (BackupPruning::onlyLockFiles(setDir)) {
                lock.unlock();
                if (!BackupPruning::pruneSet(setDir))
                    result = false;
            } else {
                finished.append({set.filePath(), BackupSetOrder::numberOf(setDir), time, {}});
            }
            continue;
        }
        bool readable = false;
        const TransactionJournal manifest = TransactionJournal::load(manifestPath, &readable);
        if (!readable) {
            result = false;
            continue;
        }
        if (manifest.committed || manifest.rolledBack) {
            finishedAsRead(set, time, setDir, manifest);
            continue;
        }
        // A run into the same output (of any account) may have recovered it already, or be
        // doing so now: the journal beside the output says which.
        const QString beside = CommitPaths::besideFolder(manifest.outputRoot, setDir);
        CommitLock besideLock(beside + QLatin1Char('/') + TransactionJournal::kLockName);
        const QString journalPath = beside + QLatin1Char('/') + TransactionJournal::kJournalName;
        if (QFileInfo::exists(journalPath)) {
            if (!besideLock.tryLock())
                continue;
            bool journalReadable = false;
            const TransactionJournal journal =
                TransactionJournal::load(journalPath, &journalReadable);
            if (journalReadable && (journal.committed || journal.rolledBack)) {
                TransactionJournal::save(manifestPath, TransactionJournal::toJson(
                                                           manifest.transactionId,
                                                           manifest.outputRoot, manifest.entries,
                                                           journal.committed, journal.rolledBack));
                // Recovered by a run of another account, which left the notice here.
                if (!journal.notice.isEmpty()) {
                    if (notices != nullptr)
                        notices->append(journal.notice);
                    settleBeside(setDir, journal, QString(), &besideLock);
                }
                const QStringList targets = keptTargets(manifest.entries);
                finished.append({set.filePath(), BackupSetOrder::numberOf(setDir), time,
                                 targets.isEmpty() ? QStringList{setDir} : targets});
                continue;
            }
        }
        RecoveryReport report;
        const bool recovered = recoverSet(setDir, manifest, &report);
        if (recovered)
            settleBeside(setDir, manifest, QString(), &besideLock);
        besideLock.unlock();
        if (!recovered) {
            result = false;
            if (notices != nullptr)
                notices->append(QStringLiteral("A conversion into %1 was interrupted and could "
                                               "not be undone; its backups are kept in %2")
                                    .arg(CommitPaths::native(manifest.outputRoot),
                                         CommitPaths::native(setDir)));
            continue;
        }
        TransactionJournal::save(
            manifestPath, TransactionJournal::toJson(manifest.transactionId, manifest.outputRoot,
                                                     manifest.entries, false, true));
        recoveredOutputs.insert(manifest.outputRoot);
        if (!worthANotice(report))
            qInfo() << "TransactionRecovery: Nothing was left to recover of:" << setDir;
        else if (notices != nullptr)
            notices->append(recoveryNotice(manifest.outputRoot, report));
    }

    // The output folders of dead runs, known by their staging markers or by a recovered set:
    // their staging folders, stale locks and journals are cleaned now, not at the next
    // conversion into them.
    const QString markers = CommitPaths::stagingMarkersFolder();
    for (const QFileInfo &marker :
         QDir(markers).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot)) {
        QFile file(marker.filePath());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QString tempDir = QString::fromUtf8(file.readAll()).trimmed();
        file.close();
        if (marker.fileName().startsWith(LibraryLock::kMarkerPrefix)) {
            // The library lock of a run: once its run has ended, its lock goes, with what the
            // run left in that output folder.
            const QString libraryLock = tempDir;
            if (CommitPaths::isSafeAbsolute(libraryLock) &&
                CommitLock::holderOf(libraryLock) == CommitLock::Holder::Alive)
                continue;
            if (CommitPaths::isSafeAbsolute(libraryLock)) {
                LibraryLock::removeStaleLocks(QFileInfo(libraryLock).path());
                recoveredOutputs.insert(QFileInfo(libraryLock).path());
            }
            QFile::remove(marker.filePath());
            continue;
        }
        const QString lockPath =
            tempDir + QLatin1Char('/') + marker.fileName() + QStringLiteral(".lock");
        if (CommitPaths::isSafeAbsolute(tempDir) &&
            QFileInfo(tempDir).fileName() == QLatin1String(".tmp"))
            recoveredOutputs.insert(QFileInfo(tempDir).path());
        // A live run keeps its staging and its marker.
        if (QFileInfo::exists(lockPath)) {
            CommitLock probe(lockPath);
            if (!probe.tryLock())
                continue;
            probe.unlock();
            // Its staging folder now has no lock: removed below as a dead run's.
            const QString staging = lockPath.chopped(5);
            if (QFileInfo(staging).isDir() && !QFileInfo(staging).isSymLink())
                QDir(staging).removeRecursively();
        }
        QFile::remove(marker.filePath());
    }
    for (const QString &output : std::as_const(recoveredOutputs)) {
        if (!CommitPaths::isSafeAbsolute(output) || output == QLatin1String("/") ||
            !QFileInfo(output).isDir())
            continue;
        if (!recoverOutputFolder(output, notices))
            result = false;
    }

    // A set goes when it is older than three days, or when every target it keeps an old
    // content of has three newer sets: a run that replaces many small files (3D models, one
    // commit each) does not push the backup of a library replaced just before it out. The
    // newest set of a target always stays, and sets are ordered as they were made.
    const QStringList pruned =
        BackupSetOrder::setsToPrune(finished, QDateTime::currentDateTimeUtc());
    for (const QString &setDir : pruned) {
        if (!BackupPruning::pruneSet(CommitPaths::cleanAbsolute(setDir)))
            result = false;
    }
    // The summary names the finished sets that are left (one whose pruning failed is read again).
    QStringList left;
    const QSet<QString> gone(pruned.cbegin(), pruned.cend());
    for (const BackupSetOrder::Set &set : std::as_const(finished)) {
        if (!gone.contains(set.path))
            left.append(QFileInfo(set.path).fileName());
    }
    // Sets that finished during this start (undone here, or by the recovery of their output
    // folder) are summarised as well, so that the next start has nothing to read. One whose
    // manifest holds a notice is left for the next start to say.
    for (const auto &[time, set] : std::as_const(dated)) {
        if (set.isSymLink() || summary.find(set.fileName()) || gone.contains(set.filePath()))
            continue;
        const QString setDir = CommitPaths::cleanAbsolute(set.filePath());
        const QString manifestPath = setDir + QLatin1Char('/') + TransactionJournal::kManifestName;
        if (!QFileInfo::exists(manifestPath))
            continue;
        bool readable = false;
        const TransactionJournal manifest = TransactionJournal::load(manifestPath, &readable);
        if (!readable || !(manifest.committed || manifest.rolledBack) || !manifest.notice.isEmpty())
            continue;
        summary.insert(set.fileName(),
                       {BackupSetOrder::numberOf(setDir), keptTargets(manifest.entries)});
        left.append(set.fileName());
    }
    summary.keepOnly(left);
    summary.saveIfChanged(root);
    return result;
}

bool TransactionRecovery::recoverOutputFolder(const QString &outputRoot, QStringList *notices)
{
    const QString root = CommitPaths::cleanAbsolute(outputRoot);
    if (!CommitPaths::isSafeAbsolute(root) || root == QLatin1String("/"))
        return true;
    const QString tempDir = root + QStringLiteral("/.tmp");
    bool result = true;
    QStringList unfinishedTemps;
    // Committed journals, newest first, with the targets whose previous content they keep.
    QList<std::pair<QDateTime, QPair<QString, QStringList>>> kept;
    const QFileInfoList folders =
        QDir(tempDir).entryInfoList({CommitPaths::kBesidePrefix + QStringLiteral("*")},
                                    QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QFileInfo &folder : folders) {
        if (folder.isSymLink())
            continue;
        const QString beside = folder.filePath();
        const QString journalPath = beside + QLatin1Char('/') + TransactionJournal::kJournalName;
        if (!QFileInfo::exists(journalPath))
            continue;
        CommitLock lock(beside + QLatin1Char('/') + TransactionJournal::kLockName);
        bool readable = false;
        if (!lock.tryLock()) {
            // A live transaction, or one another run recovers right now: its staging stays.
            for (const TransactionEntry &entry :
                 TransactionJournal::load(journalPath, &readable).entries)
                unfinishedTemps.append(entry.tempPath);
            continue;
        }
        const TransactionJournal journal = TransactionJournal::load(journalPath, &readable);
        if (!readable || journal.outputRoot != root) {
            result = result && readable;
            continue;
        }
        if (journal.committed || journal.rolledBack) {
            // A run killed just past its commit left the folder with nothing in it to keep.
            if (journal.notice.isEmpty() && keepsNothing(beside)) {
                lock.unlock();
                BackupPruning::removeBesideFolder(beside, root);
                continue;
            }
            const QStringList targets = keptTargets(journal.entries);
            kept.append(
                {BackupPruning::setCreationTime(QFileInfo(journal.setDir)), {beside, targets}});
            continue;
        }
        // A dead run's transaction: recovered here, before this run writes, whichever account
        // made it. Its account's own start, if it runs now, waits for nothing: the set's lock
        // is taken where it can be.
        CommitLock setLock(journal.setDir + QLatin1Char('/') + TransactionJournal::kLockName);
        if (!setLock.tryLock() && setLock.error() == CommitLock::Error::Held) {
            for (const TransactionEntry &entry : journal.entries)
                unfinishedTemps.append(entry.tempPath);
            continue;
        }
        RecoveryReport report;
        if (!CommitPaths::isSafeAbsolute(journal.setDir) ||
            QFileInfo(beside).fileName() !=
                CommitPaths::kBesidePrefix + QFileInfo(journal.setDir).fileName() ||
            !recoverSet(journal.setDir, journal, &report)) {
            result = false;
            for (const TransactionEntry &entry : journal.entries)
                unfinishedTemps.append(entry.tempPath);
            if (notices != nullptr)
                notices->append(QStringLiteral("A conversion into %1 was interrupted and could "
                                               "not be undone; its journal is kept in %2")
                                    .arg(CommitPaths::native(root), CommitPaths::native(beside)));
            continue;
        }
        // Its account's start has nothing left to do, and says what was done: the notice goes
        // into that account's manifest, or, where this account may not write there, stays in
        // the journal beside the output until that account's start has said it.
        const QString text = recoveryNotice(root, report);
        const QString manifestPath =
            journal.setDir + QLatin1Char('/') + TransactionJournal::kManifestName;
        bool told = !worthANotice(report);
        if (QFileInfo::exists(manifestPath) &&
            TransactionJournal::save(
                manifestPath, TransactionJournal::toJson(journal.transactionId, journal.outputRoot,
                                                         journal.entries, false, true)))
            told = told || TransactionJournal::keepNotice(manifestPath, text);
        settleBeside(journal.setDir, journal, told ? QString() : text, &lock);
        qWarning().noquote() << "TransactionRecovery:" << text;
        if (notices != nullptr && worthANotice(report))
            notices->append(text);
    }

    // The previous libraries kept beside the output go with their sets: after three days, or
    // once every target they keep has three newer backups here.
    std::sort(kept.begin(), kept.end(),
              [](const auto &a, const auto &b) { return a.first > b.first; });
    const QDateTime cutOff = QDateTime::currentDateTimeUtc().addDays(-3);
    QHash<QString, int> newer;
    for (const auto &[time, folderAndTargets] : std::as_const(kept)) {
        const QStringList &targets = folderAndTargets.second;
        const bool needed = std::any_of(targets.cbegin(), targets.cend(),
                                        [&](const QString &t) { return newer.value(t) < 3; });
        for (const QString &target : targets)
            ++newer[target];
        if ((time.isValid() && time < cutOff) || !needed) {
            qInfo() << "TransactionRecovery: Pruning backups kept beside the output:"
                    << folderAndTargets.first;
            if (!BackupPruning::removeBesideFolder(folderAndTargets.first, root))
                result = false;
        }
    }

    removeDeadStaging(tempDir, QString(), unfinishedTemps);
    LibraryLock::removeStaleLocks(root);
    return result;
}

QStringList TransactionRecovery::unfinishedJournals(const QString &outputRoot,
                                                    const QStringList &finalPaths)
{
    const QString root = CommitPaths::cleanAbsolute(outputRoot);
    const auto scan = [&root](bool *anyDead) {
        QList<QPair<QString, TransactionJournal>> unfinished;
        const QFileInfoList folders =
            QDir(root + QStringLiteral("/.tmp"))
                .entryInfoList({CommitPaths::kBesidePrefix + "*"},
                               QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
        for (const QFileInfo &folder : folders) {
            const QString journalPath =
                folder.filePath() + QLatin1Char('/') + TransactionJournal::kJournalName;
            if (folder.isSymLink() || !QFileInfo::exists(journalPath))
                continue;
            bool readable = false;
            const TransactionJournal journal = TransactionJournal::load(journalPath, &readable);
            if (readable && (journal.committed || journal.rolledBack))
                continue;
            if (anyDead != nullptr &&
                CommitLock::holderOf(folder.filePath() + QLatin1Char('/') +
                                     TransactionJournal::kLockName) == CommitLock::Holder::Nobody)
                *anyDead = true;
            unfinished.append({journalPath, journal});
        }
        return unfinished;
    };
    const QSet<QString> ownPaths(finalPaths.cbegin(), finalPaths.cend());
    const auto overlapping = [&ownPaths](const QList<QPair<QString, TransactionJournal>> &all) {
        QStringList found;
        for (const auto &[journalPath, journal] : all) {
            if (journal.entries.isEmpty() || anyPathShared(ownPaths, journal.entries))
                found.append(journalPath);
        }
        return found;
    };
    bool anyDead = false;
    if (scan(&anyDead).isEmpty())
        return {};
    if (anyDead)
        recoverOutputFolder(root);
    // A live commit of the same paths (two runs that share a library table) ends first.
    const QStringList live = overlapping(scan(nullptr));
    if (live.isEmpty())
        return {};
    for (const QString &journalPath : live) {
        CommitLock wait(QFileInfo(journalPath).path() + QLatin1Char('/') +
                        TransactionJournal::kLockName);
        CommitCheckpoints::reach(QStringLiteral("waiting-for-live-commit"));
        if (wait.tryLock(liveCommitWaitMs.load()))
            wait.unlock();
    }
    anyDead = false;
    scan(&anyDead);
    if (anyDead)
        recoverOutputFolder(root);
    return overlapping(scan(nullptr));
}

void TransactionRecovery::setLiveCommitWaitForTesting(int ms)
{
    liveCommitWaitMs = ms < 0 ? kLiveCommitWaitMs : ms;
}

void TransactionRecovery::removeDeadStaging(const QString &tempDir, const QString &ownName,
                                            const QStringList &keep)
{
    static const QRegularExpression folderName(QStringLiteral("^corvane-run-[0-9a-f]{1,16}$"));
    const QDir dir(tempDir);
    const QStringList folders = dir.entryList({kStagingPrefix + QStringLiteral("*")},
                                              QDir::AllEntries | QDir::Hidden | QDir::System);
    for (const QString &name : folders) {
        if (!folderName.match(name).hasMatch() || name == ownName)
            continue;
        const QString folder = dir.filePath(name);
        // A staged path an unfinished journal names stays for its recovery.
        if (std::any_of(keep.cbegin(), keep.cend(), [&folder](const QString &path) {
                return path == folder || path.startsWith(folder + QLatin1Char('/'));
            }))
            continue;
        // A live run holds its lock; one whose process is gone left a stale lock, which
        // the lock takes over. Only then is the folder a dead run's.
        const QString lockPath = folder + kStagingLockSuffix;
        if (!QFileInfo::exists(lockPath))
            continue;
        CommitLock lock(lockPath);
        if (!lock.tryLock())
            continue;
        const QFileInfo info(folder);
        if (info.isSymLink() || !info.isDir() || QDir(folder).removeRecursively())
            qInfo() << "TransactionRecovery: Removed staging folder of a run that ended:" << folder;
        else
            qWarning()
                << "TransactionRecovery: Failed to remove staging folder of a run that ended:"
                << folder;
        if (info.isSymLink())
            QFile::remove(folder);
        lock.unlock();
    }
    // Locks left without their folder.
    const QStringList locks =
        dir.entryList({kStagingPrefix + QStringLiteral("*") + kStagingLockSuffix},
                      QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : locks) {
        const QString folder = dir.filePath(name.chopped(kStagingLockSuffix.size()));
        if (!folderName.match(QFileInfo(folder).fileName()).hasMatch() ||
            QFileInfo(folder).fileName() == ownName || QFileInfo::exists(folder))
            continue;
        CommitLock lock(dir.filePath(name));
        if (lock.tryLock())
            lock.unlock();
    }
}

} // namespace Corvane
