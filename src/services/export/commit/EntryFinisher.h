#pragma once

#include "services/export/commit/TransactionJournal.h"
#include "utils/RunStop.h"

#include <QHash>
#include <QString>

#include <functional>

namespace Corvane {

class RecoveryReport;

// One entry of an unfinished commit (UnfinishedCommit) and the paths its commit used on the
// way: each step a start can take with it, read from what those paths hold.
class EntryFinisher
{
public:
    // `movedLater` tells whether the commit moved an entry after this one, in its order.
    EntryFinisher(const TransactionEntry &entry, int index, const QString &keepFolder,
                  RecoveryReport *report, const RunStop &stop,
                  const std::function<bool()> &movedLater);

    // Whether the paths of an entry show a step its commit took: its backup (the previous
    // content moved out of the way, or the new content waiting for its exchange), a copy on its
    // way beside the target or the staged path, or the staged path gone from a staging folder
    // that is still there. With `byContent` also, read from the final path, that it holds what
    // the run wrote where it held something else before: the only step a path that was new
    // shows once its staging folder is gone.
    static bool showsAStep(const TransactionEntry &entry, bool byContent);

    // What the entry is to the library unit it belongs to, seen before anything moves.
    enum class Standing {
        Open,        // it holds, or can take, the run's content
        ChangedRuns, // changed after the run had put it in place: the change is to the run's
        Kept,        // changed or removed before the run put it in place, or after it had but
                     // not to an edit of the run's content: left as the user had it
        Lost,        // holds what it held before the run, whose content is gone: it cannot take it
        Refused,     // its folder cannot be written: it cannot take the run's content yet
    };
    Standing standing();
    // Gives the entry the run's content where nothing stands in the way.
    EntryOutcome run();
    // Leaves the entry as it was before the run, because another entry of its library unit is
    // left as the user had it (`forGood`, the run's content kept beside the output; `names`:
    // the entry names that one, else it goes with it) or waits: a final path that holds the
    // run's content takes its previous content back.
    EntryOutcome takeBack(bool forGood, bool names);
    // Keeps the run's content waiting beside the output with the unit's entry that waits
    // (`names`: this one names it).
    EntryOutcome waitWithLibrary(bool names);
    // Leaves the entry as it was, because a path it names is not in place: for good (`forGood`,
    // the run's content kept beside the output), or until a later start.
    EntryOutcome withhold(bool forGood);

private:
    // What a path holds by the kind of `fingerprint`, read once until something moves (the
    // old and the new content may be described in two kinds).
    bool holdsPrint(const QString &path, const QString &fingerprint);
    bool holdsNew(const QString &path) { return holdsPrint(path, m_entry.newFingerprint); }
    bool holdsOld(const QString &path)
    {
        return m_entry.existedBefore && holdsPrint(path, m_entry.oldFingerprint);
    }
    // After a move, what any path holds is read again.
    void moved() { m_prints.clear(); }
    // Where the run's content waits for its place: staged, or staged aside by a copying move,
    // or at the backup path for its exchange with the target, or where an earlier start left it
    // waiting. Empty when it is nowhere.
    QString stagedContent();
    // Where the previous content is, once it left the target: the backup, or the target renamed
    // aside by a copying commit (moved into the backup when that is free).
    QString previousContent();
    // Where the previous content is while nothing moves: the backup, or the target aside.
    QString previousInPlace();
    // Whether what the user left at the final path, where the run had put its content, is an
    // edit of that content: not a copy of what it held before the run, and nearer the run's
    // content than that (by what the run's content gained and lost, ContentSketch, read however
    // the user's tool saved it: a file only saved again is the run's content). So where nothing
    // tells otherwise (no previous content, a journal without sketches).
    bool editsRuns();
    // Gives the target the staged content (the target holds the previous content).
    bool replaceTarget();
    // Puts the staged content at the free final path.
    bool placeAtFreePath(const QString &staged);
    // Moves the run's content into the folder beside the output; where it is then (empty: it
    // was nowhere, or could not be kept).
    QString keepRunVersion();
    // Keeps the run's content for a later start: out of the dead run's staging folder, which
    // goes, into the folder beside the output. Where it waits (empty: it is nowhere).
    QString park();
    // Killed in the one rename that replaces the target (the new content beside it, the old
    // one in the backup or aside): the target takes its previous content back.
    void restorePrevious();
    // Removes what the moves of the commit leave on the way: staged copies of the new content
    // and partial copies. Only once the run's content is placed or kept.
    void removeLeftovers();
    // The final path holds the run's content now, put there by this start.
    EntryOutcome placed();
    // A move failed: the entry waits when the run's content is still there, else it is lost.
    EntryOutcome failed();
    // A library table changed since it was read: the run's row is added to it as it is now, as
    // a live run adds its own, or, where the table cannot be changed, the user is told to add
    // it by hand.
    EntryOutcome addRow();
    // A LibrePCB project's library changed since the run merged into it (another run merged
    // its own elements): the run's elements, from its content at `staged`, are added to it as
    // it is now, as a live run merges them; where they cannot be, the run's content waits for a
    // later start.
    EntryOutcome addElements(const QString &staged);
    // Whether the run's content is nowhere and the run never moved the entry: its staging
    // went before this start (the user's `rm`, or another run's clean-up of a dead run's
    // staging), and the path holds what it held before the run, or what someone else put there.
    // Called once the final path is known not to hold what the run wrote.
    bool goneBeforeItMoved()
    {
        return stagedContent().isEmpty() && !showsAStep(m_entry, false) && !m_movedLater();
    }
    // Such an entry is left as it is, and not said to be changed or left by anyone: the run
    // changed nothing of it.
    EntryOutcome neverMoved();
    // The final path holds what the run wrote: its previous content is kept as a backup, and
    // the entry is in place.
    EntryOutcome heldAsWritten();
    // Notes for the report where the content the final path held before the run is kept
    // (`previous`), or, where it is nowhere though the run replaced it, that it is gone.
    void notePrevious(const QString &previous);
    // Notes for the report that the run's content of the entry is gone from its staging.
    void noteStagingGone();

    const TransactionEntry &m_entry;
    const int m_index;
    const QString m_keepFolder;
    RecoveryReport *const m_report;
    const RunStop m_stop;
    const std::function<bool()> m_movedLater;
    const QString m_partial;
    const QString m_aside;
    const QString m_tempAside;
    const QString m_backupPartial;
    const QString m_waiting;
    QHash<QString, QHash<QString, QString>> m_prints;
};

} // namespace Corvane
