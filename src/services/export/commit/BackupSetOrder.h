#pragma once

#include "utils/RunStop.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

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
// target it keeps has fewer than three newer sets.
//
// How old a set is, is told by no wall clock: the clock of the start that prunes may be as
// wrong as the one that made the set (ten days ahead, and every set would look old). A set
// records when it was made on the machine's running clock (Uptime: the boot and the time since
// it began, which counts suspend and which no setting of the date moves), and the backup root
// keeps the boots its starts and commits saw, each with the longest it was seen running
// (".boots"). A set is as old as the running time certainly passed since: in the boot it was
// made in, the time since on that clock; across boots, what was seen of its boot after it, of
// every boot after, and of this one. Time the machine was off is not counted: a set may stay
// longer than three days, never less. A later set cannot have been made before it, so a set is
// at least as old as any set made after it.
//
// Sets made by an earlier version record no running time: their age is counted, as it was,
// from the latest time that they or any numbered set made after them carry. A set that keeps no
// known target (one whose manifest is lost) goes by age alone.
class BackupSetOrder
{
public:
    static constexpr int kKeptNewerSets = 3;
    static constexpr int kKeptDays = 3;

    // A moment on this machine's running clock.
    struct Uptime
    {
        QString boot;  // the kernel's boot id; empty when not known
        qint64 ms = 0; // how long that boot had been running (CLOCK_BOOTTIME)
        bool isKnown() const { return !boot.isEmpty(); }
        friend bool operator==(const Uptime &a, const Uptime &b)
        {
            return a.boot == b.boot && a.ms == b.ms;
        }
    };

    // What a start knows of the time when it prunes.
    struct Clock
    {
        QDateTime now;       // the wall clock (UTC): it ages only sets made by earlier versions
        Uptime uptime;       // this boot, now
        QList<Uptime> boots; // the boots seen before, in the order first seen, each with the
                             // longest it was seen running (this one may be among them)
    };

    // One finished set, as a start finds it.
    struct Set
    {
        QString path;
        qint64 number = 0;   // its place in the order of making; 0 when it has none
        QDateTime madeAt;    // the time its name (else its manifest or folder) carries
        QStringList targets; // the final paths whose previous content it keeps
        Uptime made;         // when it was made on the running clock; not known for old sets
    };

    // The name of the file in a set that holds its number.
    static QString numberFileName();
    // Gives the new set `setDir` of `backupRoot` the next number of the root's counter and
    // writes it into the set; the number, or 0 when it could not be written (logged). `made`
    // (when given) gets the moment, and the root records that this boot ran until then.
    // The wait for another run that holds the counter gives up when `stop` is stopped, and is
    // said through it; the set is left unnumbered then, as when the wait times out.
    static qint64 numberNewSet(const QString &backupRoot, const QString &setDir, Uptime *made,
                               const RunStop &stop);
    // The number written in the set, 0 when it has none.
    static qint64 numberOf(const QString &setDir);

    // This moment on the running clock; not known where the system does not tell it.
    static Uptime uptimeNow();
    // The clock of a start that prunes the sets of `backupRoot`; the root records that this
    // boot ran until now. Its wait for the counter gives up when `stop` is stopped (nothing is
    // recorded then), and is said through it.
    static Clock witness(const QString &backupRoot, const RunStop &stop);
    // The clock by what `backupRoot` recorded, recording nothing.
    static Clock clockOf(const QString &backupRoot);
    // How long this machine certainly ran since `made`, in milliseconds (see above): never more
    // than the time that passed, whatever a clock said. -1 when `made` is not known.
    static qint64 runningSince(const Uptime &made, const Clock &clock);

    // The paths of the sets to prune at `clock`, newest first.
    static QStringList setsToPrune(QList<Set> sets, const Clock &clock);
    // Text forms of a moment for the records that keep it ("<boot> <ms>"); an unknown moment
    // is empty, and text that is none reads as unknown.
    static QString toText(const Uptime &uptime);
    static Uptime uptimeFromText(QStringView text);
};

} // namespace Corvane
