#include "services/export/commit/DeadTransaction.h"

#include "core/i18n/WriterMessages.h"
#include "services/export/KiCadLibraryTableManager.h"
#include "services/export/commit/BackupPruning.h"
#include "services/export/commit/CommitLock.h"
#include "services/export/commit/CommitPaths.h"
#include "services/export/commit/FileMoves.h"
#include "services/export/commit/RecoveryReport.h"
#include "services/export/commit/UnfinishedCommit.h"

#include <QDebug>
#include <QFileInfo>

#include <algorithm>

namespace Corvane {

namespace {

// Whether the set lies in this account's own backup root.
bool isOwnSet(const QString &setDir)
{
    return QFileInfo(setDir).path() == CommitPaths::cleanAbsolute(CommitPaths::backupRoot());
}

} // namespace

QString DeadTransaction::whyUntouchable(const QString &setDir, const TransactionJournal &journal)
{
    const QString &outputRoot = journal.outputRoot;
    if (!CommitPaths::isSafeAbsolute(outputRoot) || outputRoot == QLatin1String("/"))
        return CommitMessages::text(QT_TRANSLATE_NOOP("CommitMessages", "输出文件夹不安全：%1"))
            .arg(outputRoot);
    if (!CommitPaths::isSafeAbsolute(setDir))
        return CommitMessages::text(QT_TRANSLATE_NOOP("CommitMessages", "备份集不安全：%1"))
            .arg(setDir);
    for (int i = 0; i < journal.entries.size(); ++i) {
        QString reason;
        // A table the user made a link, whose row the run recorded, is left to the user: the
        // start gives its by-hand line and finishes the rest.
        const TransactionEntry &entry = journal.entries.at(i);
        const bool linkedTableAllowed =
            KiCadLibraryTableManager::isTableRow(entry.tableRowName, entry.tableRow);
        if (!CommitPaths::isSafeEntry(entry, i, setDir, outputRoot, &reason, linkedTableAllowed))
            return reason;
    }
    return QString();
}

void DeadTransaction::sayLeftNotice(TransactionJournal *record, QStringList *notices)
{
    if (!record->hasNotice())
        return;
    QStringList lines{record->noticeText};
    if (!record->notice.isEmpty()) {
        RecoveryReport report = RecoveryReport::fromJson(record->notice);
        report.byAnother = true;
        report.noteReplacedSince(record->entries);
        lines = QStringList{report.notice(record->outputRoot)} + report.byHandNotices();
    }
    for (const QString &text : std::as_const(lines)) {
        if (notices != nullptr)
            notices->append(text);
        else
            qWarning().noquote() << "TransactionRecovery:" << text;
    }
    record->notice = QJsonObject();
    record->noticeText.clear();
}

void DeadTransaction::record(const QString &setDir, TransactionJournal journal,
                             const RecoveryReport &report, CommitLock *besideLock)
{
    const QString root = journal.outputRoot;
    const QString beside = CommitPaths::besideFolder(root, setDir);
    const QString journalPath = beside + QLatin1Char('/') + TransactionJournal::kJournalName;
    const QString manifestPath = setDir + QLatin1Char('/') + TransactionJournal::kManifestName;
    const bool ended = !report.anyWaiting();
    journal.committed = ended;
    journal.recovered = ended;
    const bool tellOwner = report.worthANotice() && !isOwnSet(setDir);
    TransactionJournal manifest = journal;
    if (tellOwner)
        manifest.notice = report.toJson();
    const bool manifestThere = QFileInfo::exists(manifestPath);
    const bool ownerTold = !tellOwner || (manifestThere && manifest.save(manifestPath));
    if (!tellOwner && manifestThere)
        manifest.save(manifestPath);
    if (!QFileInfo(beside).isDir() || QFileInfo(beside).isSymLink())
        return;
    if (ended && ownerTold && BackupPruning::keepsNothing(beside)) {
        // The journal goes before its lock: an unfinished journal without a holder reads as a
        // run that died.
        FileMoves::removeAny(journalPath);
        besideLock->unlock();
        BackupPruning::removeBesideFolder(beside, root);
        return;
    }
    if (!ownerTold)
        journal.notice = report.toJson();
    journal.save(journalPath);
}

void DeadTransaction::keepRefused(const QString &setDir, TransactionJournal journal,
                                  const QString &reason, QStringList *notices,
                                  QStringList *waitingTemps)
{
    const QString root = journal.outputRoot;
    const QString journalPath = CommitPaths::besideFolder(root, setDir) + QLatin1Char('/') +
                                TransactionJournal::kJournalName;
    const QString manifestPath = setDir + QLatin1Char('/') + TransactionJournal::kManifestName;
    // Logged only: the notice says it in the start's language.
    qInfo() << "TransactionRecovery: Refusing to finish a transaction:" << setDir << reason;
    if (!journal.refusalSaid) {
        // The run moved nothing while every staged path is there.
        const bool began =
            std::any_of(journal.entries.cbegin(), journal.entries.cend(),
                        [](const TransactionEntry &e) { return !FileMoves::occupied(e.tempPath); });
        const QString record = QFileInfo::exists(journalPath) ? journalPath : manifestPath;
        if (notices != nullptr)
            notices->append(RecoveryReport::refusedNotice(
                CommitPaths::isSafeAbsolute(root) ? root : setDir, record, reason, began));
        journal.refusalSaid = true;
        for (const QString &path : {journalPath, manifestPath}) {
            if (QFileInfo::exists(path))
                journal.save(path);
        }
    }
    for (const TransactionEntry &entry : std::as_const(journal.entries)) {
        if (waitingTemps != nullptr && FileMoves::occupied(entry.tempPath))
            waitingTemps->append(entry.tempPath);
    }
}

bool DeadTransaction::finish(const QString &setDir, TransactionJournal journal,
                             CommitLock *besideLock, QStringList *notices,
                             QStringList *waitingTemps, const RunStop &stop)
{
    const QString root = journal.outputRoot;
    const QString beside = CommitPaths::besideFolder(root, setDir);
    const QString journalPath = beside + QLatin1Char('/') + TransactionJournal::kJournalName;
    const QString manifestPath = setDir + QLatin1Char('/') + TransactionJournal::kManifestName;
    journal.setDir = setDir;
    const QString untouchable = whyUntouchable(setDir, journal);
    if (!untouchable.isEmpty()) {
        keepRefused(setDir, journal, untouchable, notices, waitingTemps);
        return false;
    }
    // Recorded before anything changes: a start killed once it had finished everything leaves
    // the next one nothing to do, and that one still tells the user. A journal an earlier start
    // left waiting is told of again only where an outcome changes.
    RecoveryReport report;
    report.retried =
        std::any_of(journal.entries.cbegin(), journal.entries.cend(),
                    [](const TransactionEntry &e) { return e.outcome != EntryOutcome::Open; });
    report.changedAnything = journal.recoveryBegun && !report.retried;
    report.diedInCommit = QFileInfo::exists(journalPath) && !report.retried;
    if (!journal.recoveryBegun) {
        journal.recoveryBegun = true;
        for (const QString &record : {manifestPath, journalPath}) {
            if (QFileInfo::exists(record))
                journal.save(record);
        }
    }
    const bool finished = UnfinishedCommit::finish(journal, beside, &report, stop);
    // Taken over by a start that took this one for dead: that one finishes it and says so.
    if (report.lostLocks)
        return false;
    // Its staging went before it moved anything: it changed nothing, and nothing is said. Went
    // once it had moved some paths (its journal gone with it, or not): it died in the middle of
    // its commit, and the user hears what it put in place and what it could not.
    if (report.neverMoved.size() == journal.entries.size())
        report.diedInCommit = false;
    else if (!report.neverMoved.isEmpty() && !report.retried)
        report.diedInCommit = true;
    if (!report.worthANotice())
        qInfo() << "TransactionRecovery: Nothing new to say of:" << setDir;
    else if (notices != nullptr)
        *notices << report.notice(root) << report.byHandNotices(); // the caller says it, once
    else
        qWarning().noquote()
            << "TransactionRecovery:"
            << (QStringList{report.notice(root)} + report.byHandNotices()).join(QLatin1Char('\n'));
    record(setDir, journal, report, besideLock);
    for (const TransactionEntry &entry : std::as_const(journal.entries)) {
        if (waitingTemps != nullptr && entry.outcome == EntryOutcome::Waiting &&
            FileMoves::occupied(entry.tempPath))
            waitingTemps->append(entry.tempPath);
    }
    return finished;
}

} // namespace Corvane
