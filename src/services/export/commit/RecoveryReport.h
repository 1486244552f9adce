#pragma once

#include <QCoreApplication>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

namespace Corvane {

struct TransactionEntry;

// What the start that finished an interrupted commit did with its paths, and the user's notice
// of it, in the language of the start (translation context "RecoveryReport").
class RecoveryReport
{
    Q_DECLARE_TR_FUNCTIONS(RecoveryReport)

public:
    // A path the start left as it found it, with where the run's own content of it is kept and
    // where the content from before the run is (each empty: nowhere).
    struct Left
    {
        QString path;
        QString runVersion;
        QString previous;
    };

    // A library table the run's row could not be added to: the table, the library, why
    // (KiCadLibraryTableManager::addRecordedRow) and the system's reason.
    struct ByHand
    {
        QString table;
        QString library;
        QString cause;
        QString reason;
    };

    // Given the run's content by this start.
    QStringList finished;
    // Library tables changed after the interruption, to which this start added the run's rows.
    QStringList merged;
    // LibrePCB project libraries changed after the interruption, to which this start added the
    // run's elements.
    QStringList mergedLibraries;
    // Library tables to which the run's row is to be added by hand.
    QList<ByHand> byHand;
    // Where the content that those paths held before is kept.
    QStringList replaced;
    // Put in place by the run itself before it died.
    QStringList inPlace;
    // Of those given or holding the run's content, the ones whose content from before the run
    // is gone: its only copy (`previous`, a backup kept beside the output, where the backups
    // folder is on another file system) was removed with the output's ".tmp". Nothing can put
    // them back as they were.
    QList<Left> previousGone;
    // Changed after the interruption (by the user's tool, or another run): left so.
    QList<Left> changed;
    // Removed after the interruption, or its folder: left removed.
    QList<Left> removed;
    // Could not be given the run's content (it was lost, or a move failed).
    QList<Left> failed;
    // Left as they were for good, because they name a path of the commit that was left as the
    // user had it, removed or lost: no library names what is missing.
    QList<Left> withheld;
    // Left as they were for good, or taken back to what they held before the run, because
    // another file of their library unit (LibraryUnit), which they do not name, was left as
    // the user had it: a library is the run's whole or the user's whole.
    QList<Left> withLibrary;
    // Never moved by the run, and its content was gone before the start (its staging removed
    // by the user, or by another run's clean-up): left as it was. Named only beside what the
    // start did, as what could not be finished.
    QStringList neverMoved;
    // Not put in place yet, because a move failed (a folder that cannot be written): the run's
    // content waits at runVersion for a later start.
    QList<Left> waiting;
    // Where the run had staged the content of the paths that could not be finished (`failed`,
    // `neverMoved`): gone from there, it could not be put in place.
    QStringList stagingGone;
    // Left as they were until then, because they name what waits; their content waits as well.
    QList<Left> waitingWith;
    // Left as they were until then, or taken back to what they held before the run, because
    // another file of their library unit, which they do not name, waits; their content waits.
    QList<Left> waitingWithLibrary;
    // Why the first of the waiting paths could not be moved, in the system's words.
    QString waitingReason;
    // Given the run's content by the run that finished the commit, and replaced since (by that
    // run's own conversion, or anyone): said so, not as holding what the run wrote
    // (noteReplacedSince).
    QStringList replacedSince;
    // Said by the start of the account whose run it was from what another run (of another
    // account, or into the folder moved since) made of the commit: that run finished it.
    bool byAnother = false;
    // Whether this start moved anything of the transaction, or an earlier start had begun to.
    bool changedAnything = false;
    // Whether the run died in the middle of its commit (its journal beside the output still
    // said so, and it had moved something), as opposed to after its last step: the user hears
    // of it even when the run had put everything in place.
    bool diedInCommit = false;
    // An earlier start finished part of the commit and left the rest waiting: only a path whose
    // outcome this start changes is worth a notice (`outcomeChanged`).
    bool retried = false;
    bool outcomeChanged = false;
    // Another start took the recovery's locks over while this one was stopped, and finishes the
    // commit: this one stopped at once.
    bool lostLocks = false;

    // Whether the user hears of it: the run died in its commit, or the start changed or left
    // something of it; after an earlier start, only when an outcome changed. A path the run
    // never moved is no reason to.
    bool worthANotice() const;
    // Whether something of the run is in place: given its content by this start or by the run
    // that finished the commit (replaced since or not), put in place by the run itself, or added
    // to a library table or project library.
    bool anythingWentIn() const;
    // Whether some path could not be given the run's content for good (lost, or never moved
    // and gone), as told beside what went in.
    bool anyUnfinished() const { return !failed.isEmpty() || !neverMoved.isEmpty(); }
    // Whether some path waits for a later start.
    bool anyWaiting() const
    {
        return !waiting.isEmpty() || !waitingWith.isEmpty() || !waitingWithLibrary.isEmpty();
    }
    // The notice for the user, naming the libraries (the entries directly below the output
    // root, or the files outside it) and every path left as the user had it; made so that where
    // it is shown it can be said again in the language of that moment (RetranslatableText).
    QString notice(const QString &outputRoot) const;
    // The lines, one per table, that ask the user to add a library to a table by hand
    // (`byHand`); said after the notice, each on its own line.
    QStringList byHandNotices() const;
    // The report as a record keeps it for the account whose run it was, whose own start says it
    // in its own language; and back.
    QJsonObject toJson() const;
    static RecoveryReport fromJson(const QJsonObject &object);
    // For the start of the account whose run it was, saying what another run made of the
    // commit (`byAnother` set): moves each path said to hold what the run wrote that holds
    // something else now (its content per `entries`) to replacedSince. A library another run
    // only added to since (a LibrePCB project library that still holds every element the run
    // merged, a library table that still lists the run's row) still holds what the run wrote.
    void noteReplacedSince(const QList<TransactionEntry> &entries);
    // What a start says of a transaction it may not finish (`reason`; a path of it is not one
    // its output folder may have): its record at `journalPath` and what it staged stay for a
    // later start; `began`: the run had moved some of its paths, which stay as they are.
    static QString refusedNotice(const QString &outputRoot, const QString &journalPath,
                                 const QString &reason, bool began);
    // What a start says of a transaction whose record it could not read (made as notice() is).
    static QString untouchedNotice(const QString &outputRoot, const QString &journalPath,
                                   const QString &reason);

private:
    // The notices in the current language.
    QString noticeNow(const QString &outputRoot) const;
    // The parts of noticeNow(), each in the current language.
    QString whatWasFinished(const QString &outputRoot) const;
    QString whatWasLeft() const;
    QString whatWaits() const;
    static QString summaryOf(const QStringList &paths, const QString &outputRoot);
    static QString described(const QList<Left> &paths);
    static QString goneBefore(const QList<Left> &paths);
    static QString named(const QList<Left> &paths);
    static QString listed(const QStringList &paths);
    static QString untouchedNoticeNow(const QString &outputRoot, const QString &journalPath,
                                      const QString &reason);
    static QString refusedNoticeNow(const QString &outputRoot, const QString &journalPath,
                                    const QString &reason, bool began);
};

} // namespace Corvane
