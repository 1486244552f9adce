#include "services/export/commit/UnfinishedCommit.h"

#include "services/export/commit/CommitCheckpoints.h"
#include "services/export/commit/CommitOwnership.h"
#include "services/export/commit/FileMoves.h"
#include "services/export/commit/RecoveryReport.h"

#include <QDebug>
#include <QSet>

#include <algorithm>
#include <numeric>
#include <optional>

namespace Corvane {

namespace {

// The position in `order` (the order the commit moved its entries in) of the last entry that
// shows a step of the commit, -1 when none does: every entry before it was moved by the run.
// What the final paths hold is read only for the entries after the last one that shows a
// step without it.
qsizetype lastStep(const TransactionJournal &journal, const QList<qsizetype> &order)
{
    qsizetype last = -1;
    for (qsizetype at = order.size() - 1; at >= 0 && last < 0; --at) {
        if (EntryFinisher::showsAStep(journal.entries.at(order.at(at)), false))
            last = at;
    }
    for (qsizetype at = order.size() - 1; at > last; --at) {
        if (EntryFinisher::showsAStep(journal.entries.at(order.at(at)), true))
            return at;
    }
    return last;
}

} // namespace

bool UnfinishedCommit::began(const TransactionJournal &journal)
{
    // Every staged path still there: nothing left its staging, and no final path is read.
    if (std::all_of(
            journal.entries.cbegin(), journal.entries.cend(),
            [](const TransactionEntry &entry) { return FileMoves::occupied(entry.tempPath); }))
        return false;
    QList<qsizetype> order(journal.entries.size());
    std::iota(order.begin(), order.end(), 0);
    return lastStep(journal, order) >= 0;
}

void UnfinishedCommit::discard(const TransactionJournal &journal)
{
    for (const TransactionEntry &entry : journal.entries) {
        for (const QString &path : {entry.tempPath, entry.backupPath + FileMoves::kPartialSuffix}) {
            if (FileMoves::occupied(path) && !FileMoves::removeAny(path))
                qWarning() << "UnfinishedCommit: Failed to remove staged content:" << path;
        }
    }
}

UnfinishedCommit::UnfinishedCommit(TransactionJournal &journal, const QString &keepFolder,
                                   RecoveryReport *report, const RunStop &stop)
    : m_journal(journal)
    , m_keepFolder(keepFolder)
    , m_report(report)
    , m_stop(stop)
    , m_order(journal.entries.size())
{
    // By rank, and in the journal's order within one.
    std::iota(m_order.begin(), m_order.end(), 0);
    std::stable_sort(m_order.begin(), m_order.end(), [&journal](qsizetype a, qsizetype b) {
        return journal.entries.at(a).rank < journal.entries.at(b).rank;
    });
    // What earlier starts had settled.
    for (qsizetype i = 0; i < journal.entries.size(); ++i)
        m_before.insert(i, journal.entries.at(i).outcome);
}

bool UnfinishedCommit::finish(TransactionJournal &journal, const QString &keepFolder,
                              RecoveryReport *report, const RunStop &stop)
{
    UnfinishedCommit commit(journal, keepFolder, report, stop);
    const bool outcomeChangedBefore = report->outcomeChanged;
    commit.readUnits();
    if (!commit.finishEntries())
        return commit.takenOver();
    // Taken over during the last entry: what this start made of it is not what happened.
    if (!CommitOwnership::check())
        return commit.takenOver();
    commit.takeBackBrokenUnits();
    report->outcomeChanged = outcomeChangedBefore;
    for (qsizetype i = 0; i < journal.entries.size(); ++i)
        report->outcomeChanged =
            report->outcomeChanged || journal.entries.at(i).outcome != commit.m_before.value(i);
    // Or while a unit was taken back.
    if (!CommitOwnership::check())
        return commit.takenOver();
    return commit.m_ok && report->failed.isEmpty();
}

bool UnfinishedCommit::takenOver()
{
    qInfo() << "UnfinishedCommit: Another start took this recovery over; it finishes it:"
            << m_journal.setDir;
    m_report->lostLocks = true;
    return false;
}

void UnfinishedCommit::readUnits()
{
    for (const qsizetype i : std::as_const(m_order)) {
        const TransactionEntry &entry = m_journal.entries.at(i);
        if (entry.unit.isEmpty())
            continue;
        Unit &unit = m_units[entry.unit];
        if (entry.outcome == EntryOutcome::Left) {
            unit.settledLeft = true;
            unit.keptRank = qMin(unit.keptRank, int(entry.rank));
            continue;
        }
        if (entry.outcome == EntryOutcome::Placed) {
            unit.settledPlaced = true;
            continue;
        }
        // Where an entry stands does not ask what the commit moved after it.
        const EntryFinisher::Standing standing =
            EntryFinisher(entry, int(i), m_keepFolder, m_report, m_stop, [] {
                return false;
            }).standing();
        m_standings.insert(i, standing);
        if (standing == EntryFinisher::Standing::Kept ||
            standing == EntryFinisher::Standing::Lost) {
            unit.users = true;
            unit.keptRank = qMin(unit.keptRank, int(entry.rank));
        } else if (standing == EntryFinisher::Standing::Refused) {
            unit.waits = true;
            unit.refusedRank = qMin(unit.refusedRank, int(entry.rank));
        }
    }
    for (Unit &unit : m_units) {
        unit.users = unit.users || (unit.settledLeft && !unit.settledPlaced);
        unit.waits = unit.waits && !unit.users;
    }
}

bool UnfinishedCommit::finishEntries()
{
    for (qsizetype at = 0; at < m_order.size(); ++at) {
        TransactionEntry &entry = m_journal.entries[m_order.at(at)];
        const EntryOutcome settled = entry.outcome;
        // Settled by an earlier start.
        if (settled == EntryOutcome::Placed || settled == EntryOutcome::Left) {
            if (settled == EntryOutcome::Left && !m_units.value(entry.unit).settledPlaced)
                m_leftRank = qMin(m_leftRank, int(entry.rank));
            continue;
        }
        if (!CommitOwnership::check())
            return false;
        const bool changedBefore = m_report->changedAnything;
        m_report->changedAnything = false;
        finishEntry(at);
        if (m_report->changedAnything)
            CommitCheckpoints::reach(QStringLiteral("recovered-entry"));
        m_report->changedAnything = m_report->changedAnything || changedBefore;
    }
    return true;
}

void UnfinishedCommit::finishEntry(qsizetype at)
{
    const qsizetype i = m_order.at(at);
    TransactionEntry &entry = m_journal.entries[i];
    const int rank = int(entry.rank);
    // Where the last step of the commit shows, found once an entry's content is nowhere: read
    // before this start moves anything after that entry.
    const auto movedLater = [this, at] {
        if (!m_last)
            m_last = lastStep(m_journal, m_order);
        return *m_last > at;
    };
    const EntryFinisher::Standing standing = m_standings.value(i, EntryFinisher::Standing::Open);
    const Unit unit = m_units.value(entry.unit);
    // The user's change of what the run had put in place: what names it finds it there.
    const bool changedRuns = standing == EntryFinisher::Standing::ChangedRuns && !unit.users;
    EntryFinisher finisher(entry, int(i), m_keepFolder, m_report, m_stop, movedLater);
    const bool asUserHadIt = standing == EntryFinisher::Standing::Kept ||
                             standing == EntryFinisher::Standing::Lost ||
                             standing == EntryFinisher::Standing::ChangedRuns;
    if (unit.users)
        entry.outcome =
            asUserHadIt ? finisher.run() : finisher.takeBack(true, unit.keptRank < rank);
    else if (unit.waits)
        entry.outcome = standing == EntryFinisher::Standing::Refused
                            ? finisher.run()
                            : finisher.takeBack(false, unit.refusedRank < rank);
    else if (m_leftRank < rank)
        entry.outcome = finisher.withhold(true);
    else if (m_waitingRank < rank)
        entry.outcome = finisher.withhold(false);
    else
        entry.outcome = finisher.run();
    if (entry.outcome == EntryOutcome::Left && !changedRuns)
        m_leftRank = qMin(m_leftRank, rank);
    else if (entry.outcome == EntryOutcome::Waiting)
        m_waitingRank = qMin(m_waitingRank, rank);
    m_ok = m_ok && entry.outcome != EntryOutcome::Waiting;
}

void UnfinishedCommit::takeBackBrokenUnits()
{
    // A move that failed on the way, which nothing above foresaw, leaves a unit mixed: what of
    // it was put in place goes back, and waits with the rest, or stays out for good when the
    // rest is lost. Not where the user changed what the run had put in place: that unit is
    // the run's.
    QSet<QString> runs;
    for (auto it = m_standings.cbegin(); it != m_standings.cend(); ++it) {
        if (it.value() == EntryFinisher::Standing::ChangedRuns)
            runs.insert(m_journal.entries.at(it.key()).unit);
    }
    QHash<QString, bool> broken; // by unit: for good
    for (const qsizetype i : std::as_const(m_order)) {
        const TransactionEntry &entry = m_journal.entries.at(i);
        const Unit unit = m_units.value(entry.unit);
        if (entry.unit.isEmpty() || unit.users || unit.waits || runs.contains(entry.unit))
            continue;
        const bool lost = entry.outcome == EntryOutcome::Left &&
                          std::any_of(m_report->failed.cbegin(), m_report->failed.cend(),
                                      [&entry](const RecoveryReport::Left &left) {
                                          return left.path == entry.finalPath;
                                      });
        if (entry.outcome == EntryOutcome::Waiting || lost)
            broken[entry.unit] = broken.value(entry.unit) || lost;
    }
    for (const qsizetype i : std::as_const(m_order)) {
        TransactionEntry &entry = m_journal.entries[i];
        if (!broken.contains(entry.unit) || entry.outcome != EntryOutcome::Placed ||
            m_before.value(i) == EntryOutcome::Placed)
            continue;
        const QString placedFrom = entry.backupPath;
        // It was put in place: the commit had moved it.
        EntryFinisher finisher(entry, int(i), m_keepFolder, m_report, m_stop, [] { return true; });
        entry.outcome = finisher.takeBack(broken.value(entry.unit), false);
        if (entry.outcome == EntryOutcome::Placed)
            continue;
        m_report->finished.removeAll(entry.finalPath);
        m_report->inPlace.removeAll(entry.finalPath);
        m_report->replaced.removeAll(placedFrom);
        m_report->replaced.removeAll(entry.finalPath + FileMoves::kAsideSuffix);
        m_ok = m_ok && entry.outcome != EntryOutcome::Waiting;
    }
}

} // namespace Corvane
