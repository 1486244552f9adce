#include "services/export/commit/CommitTransaction.h"

#include "core/i18n/WriterMessages.h"
#include "services/export/commit/BackupPruning.h"
#include "services/export/commit/BackupSetOrder.h"
#include "services/export/commit/CommitCheckpoints.h"
#include "services/export/commit/CommitLock.h"
#include "services/export/commit/CommitOwnership.h"
#include "services/export/commit/CommitPaths.h"
#include "services/export/commit/ContentFingerprint.h"
#include "services/export/commit/ContentSketch.h"
#include "services/export/commit/FileMoves.h"
#include "services/export/commit/FileSystemClock.h"
#include "services/export/commit/TargetSwap.h"
#include "services/export/commit/TransactionRecovery.h"
#include "utils/CheckedFileWrite.h"
#include "utils/FileIdentity.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRandomGenerator>
#include <QSet>

#include <algorithm>
#include <numeric>

namespace Corvane {

namespace {

// Past this many staged files in one folder, one sync of their file system costs less than a
// sync of each.
constexpr int kFilesSyncedOneByOne = 8;

bool replacesAny(const QList<TransactionEntry> &entries)
{
    return std::any_of(entries.cbegin(), entries.cend(),
                       [](const TransactionEntry &entry) { return entry.existedBefore; });
}

} // namespace

CommitTransaction::CommitTransaction(const QString &outputRoot, QString *error, const RunStop &stop)
    : m_outputRoot(outputRoot)
    , m_stop(stop)
    , m_error(error)
{}

CommitTransaction::~CommitTransaction() = default;

bool CommitTransaction::run(const QList<CommitEntry> &entries, const QString &outputRoot,
                            QList<TransactionEntry> *replaced, QString *error, bool *takenOver,
                            const RunStop &stop)
{
    FileMoves::clearLastError();
    // A transaction of another run that would replace one of these paths is accounted for
    // first: a dead run's is finished, a live one's is waited for, and one still live after the
    // wait stops this commit before anything moves.
    QStringList finalPaths;
    for (const CommitEntry &entry : entries)
        finalPaths.append(CommitPaths::cleanAbsolute(entry.finalPath));
    const QStringList unfinished =
        TransactionRecovery::unfinishedJournals(outputRoot, finalPaths, stop);
    if (!unfinished.isEmpty()) {
        *error = CommitMessages::text(
                     QT_TRANSLATE_NOOP(
                         "CommitMessages",
                         "无法写入 %1：%2 中记录的转换尚未完成，且写入相同的库；未做任何更改"))
                     .arg(CommitPaths::native(outputRoot), CommitPaths::native(unfinished.first()));
        qWarning().noquote() << "CommitTransaction:" << *error;
        return false;
    }
    // A file merged from what such a commit has replaced since is merged again from what is
    // there now: put in place as it was staged, it would take that commit's part out again.
    for (qsizetype i = 0; i < entries.size(); ++i) {
        QString reason;
        if (entries.at(i).remerge && !entries.at(i).remerge(&reason)) {
            *error = CommitMessages::text(
                         QT_TRANSLATE_NOOP(
                             "CommitMessages",
                             "无法添加到 %1：另一个转换在本次转换期间更改了它（%2）；未做任何更改"))
                         .arg(CommitPaths::native(finalPaths.at(i)), reason);
            qWarning().noquote() << "CommitTransaction:" << *error;
            return false;
        }
    }
    // One fixed order, whichever stage offered its entries first: by rank (what names goes in
    // after what it names), then by path.
    QList<qsizetype> order(entries.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
        const CommitRank first = entries.at(a).rank;
        const CommitRank second = entries.at(b).rank;
        return first != second ? first < second : finalPaths.at(a) < finalPaths.at(b);
    });
    QList<CommitEntry> ordered;
    ordered.reserve(entries.size());
    for (const qsizetype i : std::as_const(order))
        ordered.append(entries.at(i));
    CommitTransaction transaction(outputRoot, error, stop);
    const bool committed = transaction.makeSet() && transaction.plan(ordered) &&
                           transaction.makeDurable() && transaction.writeJournal() &&
                           transaction.apply(replaced) &&
                           (transaction.m_takenOver || transaction.finish(replaced));
    if (takenOver != nullptr)
        *takenOver = transaction.m_takenOver;
    return committed;
}

bool CommitTransaction::makeSet()
{
    const QString root = CommitPaths::backupRoot();
    // The set is made and locked at once; a start that prunes sets at the same moment may
    // take a fresh folder away before its lock exists, so that is tried again under a new id.
    for (int attempt = 0; attempt < 3 && !m_setLock; ++attempt) {
        m_journal.transactionId = newTransactionId();
        m_setDir = CommitPaths::cleanAbsolute(QDir(root).filePath(m_journal.transactionId));
        if (!FileMoves::makePath(m_setDir))
            continue;
        // Held for the whole transaction: recovery in another process leaves a locked set
        // alone.
        auto candidate = std::make_unique<CommitLock>(m_setDir + QLatin1Char('/') +
                                                      TransactionJournal::kLockName);
        if (candidate->tryLock()) {
            m_setLock = std::move(candidate);
            // From here on every change of the commit passes the check of its locks.
            m_ownership = std::make_unique<CommitOwnership>(
                std::initializer_list<const CommitLock *>{m_setLock.get()});
        } else {
            // A full disk still makes empty files: the probe writes bytes.
            const QString reason = CheckedFileWrite::whyFolderTakesNoBytes(m_setDir);
            if (!reason.isEmpty())
                FileMoves::setLastError(reason);
        }
    }
    if (!m_setLock) {
        qWarning() << "CommitTransaction: Failed to create backup transaction directory:"
                   << m_setDir << FileMoves::lastError();
        *m_error = CommitMessages::text(
                       QT_TRANSLATE_NOOP("CommitMessages", "无法在备份文件夹 %1 中备份：%2"))
                       .arg(CommitPaths::native(root), FileMoves::lastError());
        return false;
    }
    m_journal.outputRoot = m_outputRoot;
    m_journal.setDir = m_setDir;
    m_beside = CommitPaths::besideFolder(m_outputRoot, m_setDir);
    return true;
}

void CommitTransaction::describe(TransactionEntry *planned, const CommitEntry &entry,
                                 bool stagedAsHashed, bool keepBeside) const
{
    const QString finalFolder = QFileInfo(planned->finalPath).path();
    // A folder that only moves by renames (staged, final and backup on one file system) is
    // described by its entries' identities, a walk without reading a file: a library of
    // thousands of files is not read twice more for its commit. Were a move to copy after
    // all (a rename refused), a start would take the copy for someone else's and leave it
    // as it is. A backup kept beside the output is on the target's file system. Only where
    // no one can set a change time (not on FAT, exFAT, FUSE or network file systems), else
    // by what the files hold.
    const bool byIdentity =
        planned->isDirectory && !FileMoves::isForcingCopy() &&
        FileSystemClock::keepsChangeTimesAt(finalFolder) &&
        (!planned->existedBefore || FileSystemClock::keepsChangeTimesAt(planned->finalPath)) &&
        FileMoves::sameFileSystem(QFileInfo(planned->tempPath).path(), finalFolder) &&
        (!planned->existedBefore || keepBeside || FileMoves::sameFileSystem(finalFolder, m_setDir));
    if (planned->existedBefore) {
        FileMoves::keepFileModes(planned->finalPath, planned->tempPath);
        const bool finalAsHashed = !entry.oldFingerprint.isEmpty() &&
                                   FileIdentity::of(planned->finalPath) == entry.oldIdentity;
        // The tree it replaces is described by when it was seen, not by a walk of it: a
        // replace costs what the new tree costs, however large the old library. The time is
        // taken from the staged folder, which is the run's own.
        if (byIdentity)
            planned->oldFingerprint =
                ContentFingerprint::asOfNow(planned->finalPath, planned->tempPath, m_stop);
        else
            planned->oldFingerprint =
                finalAsHashed ? entry.oldFingerprint : ContentFingerprint::of(planned->finalPath);
    }
    if (byIdentity)
        planned->newFingerprint = ContentFingerprint::identityOf(planned->tempPath);
    else
        planned->newFingerprint =
            stagedAsHashed ? entry.newFingerprint : ContentFingerprint::of(planned->tempPath);
    // What a file of a library unit gains and loses, as far as a start needs it to tell the
    // user's edit of the run's content from the user's own older content, once the run has put
    // it in place: a read of the new library, and of the one it replaces no further than twice
    // the new one's size (past that the two share little, and the new one alone tells them).
    if (!planned->unit.isEmpty() && planned->existedBefore)
        planned->newSketch = ContentSketch::differences(planned->tempPath, planned->finalPath);
}

bool CommitTransaction::plan(const QList<CommitEntry> &entries)
{
    const bool backupRootIsOutputs =
        QFileInfo(m_outputRoot).isDir() && FileMoves::sameFileSystem(m_outputRoot, m_setDir);
    for (int i = 0; i < entries.size(); ++i) {
        const CommitEntry &entry = entries.at(i);
        if (entry.tempPath.isEmpty() || entry.finalPath.isEmpty()) {
            qWarning() << "CommitTransaction: Cannot commit empty temp/final path";
            *m_error =
                CommitMessages::text(QT_TRANSLATE_NOOP("CommitMessages", "没有要提交的内容"));
            return abandon();
        }
        TransactionEntry planned;
        planned.finalPath = CommitPaths::cleanAbsolute(entry.finalPath);
        planned.tempPath = CommitPaths::cleanAbsolute(entry.tempPath);
        planned.isDirectory = entry.isDirectory;
        planned.rank = entry.rank;
        planned.unit = entry.unit;
        planned.tableRowName = entry.tableRowName;
        planned.tableRow = entry.tableRow;
        planned.mergedElements = entry.mergedElements;
        if (!entry.library.isEmpty()) {
            const QString library = CommitPaths::cleanAbsolute(entry.library);
            if (planned.finalPath.startsWith(library + QLatin1Char('/')))
                planned.library = library;
        }
        const QString finalFolder = QFileInfo(planned.finalPath).path();
        if (!FileMoves::ensureParentDir(planned.finalPath)) {
            qWarning() << "CommitTransaction: Failed to create final parent directory:"
                       << planned.finalPath;
            *m_error =
                CommitMessages::text(QT_TRANSLATE_NOOP("CommitMessages", "无法创建文件夹 %1：%2"))
                    .arg(CommitPaths::native(finalFolder), FileMoves::lastError());
            return abandon();
        }
        planned.existedBefore = FileMoves::entryExists(planned.finalPath, planned.isDirectory);
        // What the transaction writes and what it replaces: the start that finishes it changes
        // a final path only while it holds one of the two. A fingerprint made as the file was
        // written or read is taken while the file is still as it was then (its mode is changed
        // below: the staged file's identity is compared first).
        const bool stagedAsHashed = !entry.newFingerprint.isEmpty() &&
                                    FileIdentity::of(planned.tempPath) == entry.newIdentity;
        // A backup on another file system than its target would be a copy, and a huge library
        // would be copied whole: it is kept beside the output instead, where it is a rename.
        const QString name = CommitPaths::backupName(i, planned.finalPath);
        const bool keepBeside = planned.existedBefore && !backupRootIsOutputs &&
                                !FileMoves::sameFileSystem(finalFolder, m_setDir) &&
                                FileMoves::sameFileSystem(finalFolder, m_outputRoot);
        planned.backupPath = (keepBeside ? m_beside : m_setDir) + QLatin1Char('/') + name;
        describe(&planned, entry, stagedAsHashed, keepBeside);
        m_anyBeside = m_anyBeside || keepBeside;
        // Only what a start could finish is committed.
        QString reason;
        if (!CommitPaths::isSafeEntry(planned, i, m_setDir, m_outputRoot, &reason)) {
            qWarning() << "CommitTransaction: Refusing to commit:" << reason;
            *m_error = CommitMessages::text(QT_TRANSLATE_NOOP("CommitMessages", "拒绝写入：%1"))
                           .arg(reason);
            return abandon();
        }
        if (!planned.existedBefore && FileMoves::occupied(planned.finalPath)) {
            qWarning() << "CommitTransaction: Final path is taken by an entry of another kind:"
                       << planned.finalPath;
            *m_error = CommitMessages::text(
                           QT_TRANSLATE_NOOP("CommitMessages", "%1 已被另一种类型的条目占用"))
                           .arg(CommitPaths::native(planned.finalPath));
            return abandon();
        }
        m_journal.entries.append(planned);
        m_merged.append(bool(entry.remerge));
    }
    // A set that keeps something gets its place in the order of making: starts prune sets in
    // that order, which the clock may not tell.
    if (replacesAny(m_journal.entries))
        m_journal.number = BackupSetOrder::numberNewSet(CommitPaths::backupRoot(), m_setDir,
                                                        &m_journal.madeIn, m_stop);
    return true;
}

bool CommitTransaction::makeDurable()
{
    // A staged file is synced itself; a staged folder (a footprint library of thousands of
    // files), or a staging folder of many files (a library committed file by file), with its
    // file system, once.
    QHash<QString, int> stagedFiles;
    QSet<QString> foldersOfFolders;
    for (const TransactionEntry &entry : std::as_const(m_journal.entries)) {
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
    for (const TransactionEntry &entry : std::as_const(m_journal.entries)) {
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
    if (durable)
        return true;
    *m_error =
        CommitMessages::text(QT_TRANSLATE_NOOP("CommitMessages", "无法将新库可靠地写入 %1：%2"))
            .arg(CommitPaths::native(m_outputRoot), FileMoves::lastError());
    return abandon();
}

bool CommitTransaction::writeJournal()
{
    const QString manifestPath = m_setDir + QLatin1Char('/') + TransactionJournal::kManifestName;
    if (!m_journal.save(manifestPath)) {
        *m_error =
            CommitMessages::text(QT_TRANSLATE_NOOP("CommitMessages", "无法写入备份文件夹 %1：%2"))
                .arg(CommitPaths::native(m_setDir), FileMoves::lastError());
        return abandon();
    }
    // The journal beside the output, with its own lock: any run into that output finds it, of
    // any account, whose starts never see this account's backup root. Once it is written the
    // commit is only ever finished.
    if (!FileMoves::makePath(m_beside)) {
        *m_error = CommitMessages::text(QT_TRANSLATE_NOOP("CommitMessages", "无法在 %1 中备份：%2"))
                       .arg(CommitPaths::native(m_beside), FileMoves::lastError());
        return abandon();
    }
    m_besideLock =
        std::make_unique<CommitLock>(m_beside + QLatin1Char('/') + TransactionJournal::kLockName);
    const bool locked = m_besideLock->tryLock();
    m_ownership->add(m_besideLock.get());
    if (!locked) {
        const QString reason = CheckedFileWrite::whyFolderTakesNoBytes(m_beside);
        if (!reason.isEmpty())
            FileMoves::setLastError(reason);
    } else {
        CommitCheckpoints::reach(QStringLiteral("output-journal-locked"));
    }
    if (!locked ||
        !m_journal.save(m_beside + QLatin1Char('/') + TransactionJournal::kJournalName)) {
        *m_error =
            CommitMessages::text(QT_TRANSLATE_NOOP("CommitMessages", "无法写入输出文件夹 %1：%2"))
                .arg(CommitPaths::native(m_outputRoot), FileMoves::lastError());
        return abandon();
    }
    CommitCheckpoints::reach(QStringLiteral("manifest-written"));
    return true;
}

bool CommitTransaction::apply(QList<TransactionEntry> *replaced)
{
    const QList<TransactionEntry> &entries = m_journal.entries;
    for (int i = 0; i < entries.size(); ++i) {
        const TransactionEntry &entry = entries.at(i);
        if (!ownsLocks())
            return takenOver(replaced);
        bool done = false;
        if (m_merged.at(i) && changedSincePlanned(entry)) {
            // Merged from what its final path held, which another run's commit has replaced
            // since (a run into another folder of the same project, finished by a start in
            // between): put in place, it would take that run's part out again.
            *m_error = CommitMessages::text(
                           QT_TRANSLATE_NOOP(
                               "CommitMessages",
                               "无法添加到 %1：另一个转换在本次转换期间更改了它；未做任何更改"))
                           .arg(CommitPaths::native(entry.finalPath));
            qWarning().noquote() << "CommitTransaction:" << *m_error;
        } else if (entry.existedBefore) {
            done = TargetSwap::replace(entry, m_error);
        } else {
            FileMoves::setCopyCheckpoint(QStringLiteral("promotion-copy"));
            done = FileMoves::moveDirectory(entry.tempPath, entry.finalPath, entry.isDirectory,
                                            m_stop);
            FileMoves::setCopyCheckpoint(QString());
            if (done) {
                CommitCheckpoints::reach(QStringLiteral("promoted"));
            } else {
                *m_error = CommitMessages::text(
                               QT_TRANSLATE_NOOP("CommitMessages", "无法将新的 %1 放到位：%2"))
                               .arg(CommitPaths::native(entry.finalPath), FileMoves::lastError());
                qWarning() << "CommitTransaction: Failed to promote temp path:" << entry.tempPath
                           << "to" << entry.finalPath << FileMoves::lastError();
                FileMoves::removeAny(entry.finalPath + FileMoves::kPartialSuffix);
            }
        }
        if (done)
            continue;
        // A run that another took for dead undoes nothing: that run finishes the commit.
        if (!ownsLocks())
            return takenOver(replaced);
        // The run undoes its own swaps, newest first, while it lives; what cannot be undone is
        // left to the next start, which finishes the commit.
        if (!TargetSwap::undo(entries.mid(0, i), m_stop)) {
            qWarning() << "CommitTransaction: Failed to undo a commit; the next start finishes it:"
                       << m_setDir;
            return false;
        }
        // Recorded as undone: the next start has nothing to finish, and prunes the set.
        m_journal.rolledBack = true;
        m_journal.save(m_setDir + QLatin1Char('/') + TransactionJournal::kManifestName);
        releaseBeside(false);
        BackupPruning::removeBesideFolder(m_beside, m_outputRoot);
        return false;
    }
    return true;
}

bool CommitTransaction::finish(QList<TransactionEntry> *replaced)
{
    // The renames and exchanges are on disk before the journal says the commit is done.
    QSet<QString> changedFolders;
    for (const TransactionEntry &entry : std::as_const(m_journal.entries)) {
        changedFolders.insert(QFileInfo(entry.finalPath).path());
        if (entry.existedBefore)
            changedFolders.insert(QFileInfo(entry.backupPath).path());
    }
    for (const QString &folder : std::as_const(changedFolders)) {
        if (!FileMoves::syncFolder(folder))
            qWarning().noquote() << "CommitTransaction: Cannot make the renames in"
                                 << QDir::toNativeSeparators(folder)
                                 << "durable:" << FileMoves::lastError();
    }

    CommitCheckpoints::reach(QStringLiteral("before-final-manifest"));
    // Every entry is in place. A run that was taken for dead since leaves the journal to the
    // run that took it over, which finds every entry in place.
    if (!ownsLocks())
        return takenOver(replaced);
    m_journal.committed = true;
    const bool finalized =
        m_journal.save(m_setDir + QLatin1Char('/') + TransactionJournal::kManifestName);
    if (!finalized)
        qWarning() << "CommitTransaction: Commit succeeded but manifest could not be finalized:"
                   << m_setDir;
    // A finished set is not held: its lock goes before anything else, so that a kill from here
    // on leaves no lock in it.
    if (finalized)
        m_setLock->unlock();
    // The backups kept beside the output stay with their journal, which any run into the output
    // prunes with the set; else the folder goes.
    releaseBeside(m_anyBeside);
    if (!m_anyBeside)
        BackupPruning::removeBesideFolder(m_beside, m_outputRoot);
    // A commit that replaced nothing leaves no backup to keep: its set goes at once, so runs
    // that commit part by part (previews, datasheets) do not leave thousands of sets for the
    // next start to walk through.
    if (finalized && !replacesAny(m_journal.entries) && !FileMoves::removeAny(m_setDir))
        qWarning() << "CommitTransaction: Failed to remove an empty backup set:" << m_setDir;
    for (const TransactionEntry &entry : std::as_const(m_journal.entries)) {
        if (entry.existedBefore)
            replaced->append(entry);
    }
    return true;
}

bool CommitTransaction::changedSincePlanned(const TransactionEntry &entry)
{
    return entry.existedBefore ? !ContentFingerprint::holds(entry.finalPath, entry.oldFingerprint)
                               : FileMoves::occupied(entry.finalPath);
}

bool CommitTransaction::ownsLocks() const
{
    // The check every change of the run passes (FileMoves makes it before each operation).
    return CommitOwnership::check();
}

bool CommitTransaction::takenOver(QList<TransactionEntry> *replaced)
{
    qWarning() << "CommitTransaction: Another run took this commit over while this one was "
                  "stopped; it finishes the commit, and this run moves nothing more:"
               << m_setDir;
    m_takenOver = true;
    CommitCheckpoints::reach(QStringLiteral("commit-taken-over"));
    const QString manifestPath = m_setDir + QLatin1Char('/') + TransactionJournal::kManifestName;
    const QString journalPath = m_beside + QLatin1Char('/') + TransactionJournal::kJournalName;
    TransactionJournal outcome;
    if (!TransactionRecovery::awaitTakenOverCommit(manifestPath, journalPath, &outcome, m_stop)) {
        *m_error = CommitMessages::text(
                       QT_TRANSLATE_NOOP("CommitMessages",
                                         "本次转换暂停的时间超过了它的锁的期限，另一个转换接手了它"
                                         "的提交；那个转换尚未完成提交，下次启动时会完成它：%1"))
                       .arg(CommitPaths::native(journalPath));
        return false;
    }
    const qsizetype placed =
        std::count_if(outcome.entries.cbegin(), outcome.entries.cend(),
                      [](const TransactionEntry &e) { return e.outcome == EntryOutcome::Placed; });
    if (outcome.entries.size() != m_journal.entries.size() || placed != m_journal.entries.size()) {
        *m_error =
            CommitMessages::text(
                QT_TRANSLATE_NOOP(
                    "CommitMessages",
                    "本次转换暂停的时间超过了它的锁的期限，另一个转换完成了它的提交：%3 中的 %2 "
                    "个路径里有 %1 个保存着本次转换写入的内容，其余的由那个转换列出"))
                .arg(placed)
                .arg(m_journal.entries.size())
                .arg(CommitPaths::native(m_outputRoot));
        return false;
    }
    qInfo() << "CommitTransaction: The run that took this commit over put every entry in place:"
            << m_setDir;
    for (const TransactionEntry &entry : std::as_const(m_journal.entries)) {
        if (entry.existedBefore)
            replaced->append(entry);
    }
    return true;
}

bool CommitTransaction::abandon()
{
    // Taken for dead before its journal beside the output was written: the run that took its
    // locks found a commit that never began, and took what it staged and its set away. This one
    // lets its locks go and removes nothing.
    if (!ownsLocks()) {
        qWarning() << "CommitTransaction: Another run took this commit for a dead one before it "
                      "began; it changes nothing:"
                   << m_setDir;
        *m_error =
            CommitMessages::text(QT_TRANSLATE_NOOP("CommitMessages",
                                                   "本次转换暂停的时间超过了其锁的有效期，另一个转"
                                                   "换将其视为已结束的转换；%1 中未做任何更改"))
                .arg(CommitPaths::native(m_outputRoot));
        m_takenOver = true;
        if (m_besideLock)
            m_besideLock->unlock();
        m_setLock->unlock();
        return false;
    }
    if (m_besideLock)
        releaseBeside(false);
    m_setLock->unlock();
    FileMoves::removeAny(m_setDir);
    BackupPruning::removeBesideFolder(m_beside, m_outputRoot);
    return false;
}

void CommitTransaction::releaseBeside(bool keep)
{
    const QString journalPath = m_beside + QLatin1Char('/') + TransactionJournal::kJournalName;
    // A journal that cannot be marked finished stays as it was: the next start finishes it,
    // finding every entry in place.
    if (keep)
        m_journal.save(journalPath);
    else
        FileMoves::removeAny(journalPath);
    m_besideLock->unlock();
    CommitCheckpoints::reach(QStringLiteral("output-journal-released"));
}

QString CommitTransaction::newTransactionId()
{
    return QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddTHHmmsszzzZ")) +
           QLatin1Char('_') + QString::number(QRandomGenerator::global()->generate64(), 16);
}

} // namespace Corvane
