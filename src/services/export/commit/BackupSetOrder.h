#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace Corvane {

// The order in which the backup sets of a backup root were made, and which of them a start
// prunes (TransactionRecovery::recoverTransactions).
//
// A set's name carries the time its run's clock said, which may be wrong: a set made while the
// clock was a day behind would count as older than the sets before it, and one made after a
// spell of runs 30 days ahead as older than all of those, and either would be pruned at the
// next start although its notice promised it three days. So every set gets a number from a
// counter of the backup root when it is made (".number" in the set; the counter is the file
// ".sequence" in the root), and sets are ordered by it. Sets without a number (made by an
// earlier version, or when the counter could not be written) count as older than every
// numbered one and are ordered by their time among themselves.
//
// A set is kept while it is the newest of some target it keeps the previous content of (the
// newest backup of a library is never pruned), or while it is younger than three days and some
// target it keeps has fewer than three newer sets. A numbered set's age is counted from the
// latest time that it or any numbered set made after it carries: a later set cannot have been
// made before it, so a clock that was behind when it was made never makes it older than it
// is. A set that keeps no known target (one whose manifest is lost) goes by age alone.
class BackupSetOrder
{
public:
    static constexpr int kKeptNewerSets = 3;
    static constexpr int kKeptDays = 3;

    // One finished set, as a start finds it.
    struct Set
    {
        QString path;
        qint64 number = 0;   // its place in the order of making; 0 when it has none
        QDateTime madeAt;    // the time its name (else its manifest or folder) carries
        QStringList targets; // the final paths whose previous content it keeps
    };

    // The name of the file in a set that holds its number.
    static QString numberFileName();
    // Gives the new set `setDir` of `backupRoot` the next number of the root's counter and
    // writes it into the set; the number, or 0 when it could not be written (logged).
    static qint64 numberNewSet(const QString &backupRoot, const QString &setDir);
    // The number written in the set, 0 when it has none.
    static qint64 numberOf(const QString &setDir);

    // The paths of the sets to prune at `now` (UTC), newest first.
    static QStringList setsToPrune(QList<Set> sets, const QDateTime &now);
};

} // namespace Corvane
