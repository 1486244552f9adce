#include "services/export/commit/BackupSetOrder.h"

#include "core/i18n/WriterMessages.h"
#include "services/export/commit/CommitLock.h"
#include "services/export/commit/CommitPaths.h"
#include "utils/CheckedFileWrite.h"
#include "utils/RegularFileRead.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QSysInfo>

#include <algorithm>
#include <limits>

#ifdef Q_OS_LINUX
#include <time.h>
#endif

namespace Corvane {

namespace {

const QString kCounterName = QStringLiteral(".sequence");
// Hidden, so that a listing of a set's backups does not show it.
const QString kSetNumberName = QStringLiteral(".number");
// The boots seen by the root's starts and commits, one a line: "<boot id> <ms>", in the order
// first seen. Written under the counter's lock.
const QString kBootsName = QStringLiteral(".boots");
// Far more boots than any set lives through: the oldest go first (a set whose boot is no longer
// named counts only the time of this boot, and stays longer).
constexpr qsizetype kBootsKept = 256;
// Two runs that commit at the same moment take numbers one after the other.
constexpr int kCounterLockWaitMs = 10000;
constexpr qint64 kKeptMs = qint64(BackupSetOrder::kKeptDays) * 24 * 60 * 60 * 1000;

// A positive decimal number alone on the first line of a small file; 0 otherwise.
qint64 readSetNumber(const QString &path)
{
    QFile file;
    if (!RegularFileRead::open(path, std::numeric_limits<qint64>::max(), &file,
                               RegularFileRead::Links::Follow)
             .ok())
        return 0;
    bool ok = false;
    const qint64 number = file.read(32).trimmed().toLongLong(&ok);
    return ok && number > 0 ? number : 0;
}

// Written without waiting for the disk (a commit must not wait for it once more): a number
// lost in a crash only makes the counter start again from the sets, or leaves a set unnumbered.
bool writeSetNumber(const QString &path, qint64 number)
{
    return CheckedFileWrite::replaceWithoutSync(path, QByteArray::number(number) + '\n');
}

// The highest number any set of the root carries: the counter starts again from there when
// its file is lost.
qint64 highestSetNumber(const QString &backupRoot)
{
    qint64 highest = 0;
    const QStringList sets =
        QDir(backupRoot).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QString &set : sets)
        highest = std::max(highest, readSetNumber(backupRoot + QLatin1Char('/') + set +
                                                  QLatin1Char('/') + kSetNumberName));
    return highest;
}

// Takes the counter's lock of `backupRoot` (CommitLock pauses a short random time between its
// tries: runs that wait with doubling pauses together would wake together, again and again).
// `leftAsItWas` says what is left undone when the run stops first.
bool lockCounter(CommitLock *lock, const QString &backupRoot, const RunStop &stop,
                 const QString &leftAsItWas)
{
    const CommitLock::Wait wait = CommitLock::waitFor(
        stop,
        CommitMessages::text(QT_TRANSLATE_NOOP("CommitMessages",
                                               "正在等待持有 %1 中备份集计数器的转换（%2）放开它")),
        leftAsItWas, CommitPaths::native(backupRoot));
    return lock->tryLock(kCounterLockWaitMs, wait);
}

QString counterLockPath(const QString &backupRoot)
{
    return QDir(backupRoot).filePath(kCounterName + QStringLiteral(".lock"));
}

// The boots recorded in `backupRoot`; lines that are none are left out (a record that cannot be
// read only makes sets stay longer).
QList<BackupSetOrder::Uptime> readBoots(const QString &backupRoot)
{
    QList<BackupSetOrder::Uptime> boots;
    QFile file;
    if (!RegularFileRead::open(QDir(backupRoot).filePath(kBootsName), kBootsKept * 256, &file,
                               RegularFileRead::Links::Follow)
             .ok())
        return boots;
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (const QByteArray &line : lines) {
        const BackupSetOrder::Uptime boot =
            BackupSetOrder::uptimeFromText(QString::fromLatin1(line));
        if (boot.isKnown())
            boots.append(boot);
    }
    return boots;
}

// Records in `backupRoot` that the boot of `now` ran until then; `boots` is what the root
// recorded, and is what it records afterwards. Under the counter's lock.
void recordBoot(const QString &backupRoot, const BackupSetOrder::Uptime &now,
                QList<BackupSetOrder::Uptime> *boots)
{
    if (!now.isKnown())
        return;
    const auto known = std::find_if(boots->begin(), boots->end(),
                                    [&now](const auto &boot) { return boot.boot == now.boot; });
    if (known != boots->end()) {
        if (known->ms >= now.ms)
            return;
        known->ms = now.ms;
    } else {
        boots->append(now);
        if (boots->size() > kBootsKept)
            boots->remove(0, boots->size() - kBootsKept);
    }
    QByteArray text;
    for (const BackupSetOrder::Uptime &boot : std::as_const(*boots))
        text += BackupSetOrder::toText(boot).toLatin1() + '\n';
    // Not synced: a record lost in a crash only makes sets stay longer.
    const QString path = QDir(backupRoot).filePath(kBootsName);
    if (!CheckedFileWrite::replaceWithoutSync(path, text))
        qWarning() << "BackupSetOrder: Cannot record the running time of this boot:" << path;
}

// Whether set `a` was made after set `b`.
bool madeLater(const BackupSetOrder::Set &a, const BackupSetOrder::Set &b)
{
    if (a.number != b.number)
        return a.number > b.number;
    if (a.madeAt != b.madeAt)
        return a.madeAt > b.madeAt;
    return a.path > b.path;
}

} // namespace

QString BackupSetOrder::numberFileName()
{
    return kSetNumberName;
}

qint64 BackupSetOrder::numberNewSet(const QString &backupRoot, const QString &setDir, Uptime *made,
                                    const RunStop &stop)
{
    CommitLock lock(counterLockPath(backupRoot));
    if (!lockCounter(&lock, backupRoot, stop,
                     CommitMessages::text(QT_TRANSLATE_NOOP(
                         "CommitMessages", "已停止等待 %1 中备份集的计数器（由 %2 "
                                           "持有）：这次提交的备份集未编号，按其时间排序")))) {
        qWarning() << "BackupSetOrder: Cannot lock the counter of the backup sets; the set is left"
                      " unnumbered:"
                   << setDir;
        return 0;
    }
    const QString counter = QDir(backupRoot).filePath(kCounterName);
    qint64 last = readSetNumber(counter);
    if (last == 0)
        last = highestSetNumber(backupRoot);
    const qint64 number = last + 1;
    if (!writeSetNumber(setDir + QLatin1Char('/') + kSetNumberName, number)) {
        qWarning() << "BackupSetOrder: Cannot write the number of the backup set:" << setDir;
        return 0;
    }
    if (!writeSetNumber(counter, number))
        qWarning() << "BackupSetOrder: Cannot write the counter of the backup sets:" << counter;
    if (made != nullptr) {
        *made = uptimeNow();
        QList<Uptime> boots = readBoots(backupRoot);
        recordBoot(backupRoot, *made, &boots);
    }
    return number;
}

qint64 BackupSetOrder::numberOf(const QString &setDir)
{
    return readSetNumber(setDir + QLatin1Char('/') + kSetNumberName);
}

BackupSetOrder::Uptime BackupSetOrder::uptimeNow()
{
    Uptime uptime;
#ifdef Q_OS_LINUX
    timespec time;
    if (::clock_gettime(CLOCK_BOOTTIME, &time) != 0)
        return uptime;
    qint64 ms = qint64(time.tv_sec) * 1000 + time.tv_nsec / 1000000;
    // In a time namespace of its own, a process reads the clock moved by the namespace's
    // offset: the boot's own clock is the same for every process of the boot.
    QFile offsets(QStringLiteral("/proc/self/timens_offsets"));
    if (offsets.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : offsets.readAll().split('\n')) {
            const QList<QByteArray> fields = line.simplified().split(' ');
            if (fields.size() == 3 && fields.at(0) == "boottime")
                ms -= fields.at(1).toLongLong() * 1000 + fields.at(2).toLongLong() / 1000000;
        }
    }
    uptime.boot = QString::fromLatin1(QSysInfo::bootUniqueId());
    uptime.ms = ms;
#endif
    return uptime;
}

BackupSetOrder::Clock BackupSetOrder::clockOf(const QString &backupRoot)
{
    return {QDateTime::currentDateTimeUtc(), uptimeNow(), readBoots(backupRoot)};
}

BackupSetOrder::Clock BackupSetOrder::witness(const QString &backupRoot, const RunStop &stop)
{
    Clock clock = clockOf(backupRoot);
    CommitLock lock(counterLockPath(backupRoot));
    if (!lockCounter(&lock, backupRoot, stop,
                     CommitMessages::text(QT_TRANSLATE_NOOP("CommitMessages",
                                                            "已停止等待 %1 中备份集的计数器（由 %2 "
                                                            "持有）：这次启动的运行时间未记录"))))
        return clock;
    clock.boots = readBoots(backupRoot);
    recordBoot(backupRoot, clock.uptime, &clock.boots);
    return clock;
}

qint64 BackupSetOrder::runningSince(const Uptime &made, const Clock &clock)
{
    if (!made.isKnown())
        return -1;
    const Uptime &now = clock.uptime;
    if (made.boot == now.boot)
        return std::max<qint64>(0, now.ms - made.ms);
    // An earlier boot: all of this one came after it.
    qint64 running = now.isKnown() ? now.ms : 0;
    qsizetype at = 0;
    while (at < clock.boots.size() && clock.boots.at(at).boot != made.boot)
        ++at;
    if (at == clock.boots.size())
        return running;
    running += std::max<qint64>(0, clock.boots.at(at).ms - made.ms);
    for (++at; at < clock.boots.size(); ++at) {
        if (clock.boots.at(at).boot != now.boot)
            running += clock.boots.at(at).ms;
    }
    return running;
}

QStringList BackupSetOrder::setsToPrune(QList<Set> sets, const Clock &clock)
{
    std::sort(sets.begin(), sets.end(), madeLater);
    QStringList pruned;
    QHash<QString, int> newerSets;
    // The latest time this set or a newer numbered one carries, walking from the newest: the
    // number says that those were made later. Sets without a number are ordered by their own
    // time, and aged by it.
    QDateTime latest;
    // The longest running time since this set or a newer one was made: the same, told by no
    // wall clock.
    qint64 running = -1;
    for (const Set &set : std::as_const(sets)) {
        QDateTime age = set.madeAt;
        if (set.number > 0) {
            if (set.madeAt.isValid() && (!latest.isValid() || set.madeAt > latest))
                latest = set.madeAt;
            age = latest;
        }
        running = std::max(running, runningSince(set.made, clock));
        bool newestOfTarget = false;
        bool needed = set.targets.isEmpty();
        for (const QString &target : set.targets) {
            const int newer = newerSets.value(target);
            newestOfTarget = newestOfTarget || newer == 0;
            needed = needed || newer < kKeptNewerSets;
        }
        for (const QString &target : set.targets)
            ++newerSets[target];
        // A set of an earlier version is aged by the clocks, as it was; a time ahead of now (a
        // clock that ran ahead) is no age at all.
        const bool youngByClocks =
            !age.isValid() || age.secsTo(clock.now) < qint64(kKeptDays) * 24 * 60 * 60;
        const bool young = running < kKeptMs && (set.made.isKnown() || youngByClocks);
        if (newestOfTarget || (young && needed))
            continue;
        pruned.append(set.path);
    }
    return pruned;
}

QString BackupSetOrder::toText(const Uptime &uptime)
{
    if (!uptime.isKnown())
        return QString();
    return uptime.boot + QLatin1Char(' ') + QString::number(uptime.ms);
}

BackupSetOrder::Uptime BackupSetOrder::uptimeFromText(QStringView text)
{
    const qsizetype space = text.indexOf(QLatin1Char(' '));
    Uptime uptime;
    if (space <= 0)
        return uptime;
    bool ok = false;
    const qint64 ms = text.sliced(space + 1).toLongLong(&ok);
    const QStringView boot = text.first(space);
    // A boot id is a UUID's text: letters, digits and dashes.
    const bool plain = std::all_of(boot.cbegin(), boot.cend(), [](QChar c) {
        return c == QLatin1Char('-') || (c.unicode() < 128 && c.isLetterOrNumber());
    });
    if (!ok || ms < 0 || !plain)
        return uptime;
    uptime.boot = boot.toString();
    uptime.ms = ms;
    return uptime;
}

} // namespace Corvane
