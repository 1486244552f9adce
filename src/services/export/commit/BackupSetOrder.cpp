#include "services/export/commit/BackupSetOrder.h"

#include "services/export/commit/CommitLock.h"
#include "utils/CheckedFileWrite.h"

#include <QDeadlineTimer>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QRandomGenerator>
#include <QThread>

#include <algorithm>

namespace Corvane {

namespace {

const QString kCounterName = QStringLiteral(".sequence");
// Hidden, so that a listing of a set's backups does not show it.
const QString kSetNumberName = QStringLiteral(".number");
// Two runs that commit at the same moment take numbers one after the other.
constexpr int kCounterLockWaitMs = 10000;

// A positive decimal number alone on the first line of a small file; 0 otherwise.
qint64 readSetNumber(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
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

qint64 BackupSetOrder::numberNewSet(const QString &backupRoot, const QString &setDir)
{
    CommitLock lock(QDir(backupRoot).filePath(kCounterName + QStringLiteral(".lock")));
    // Tried again after short random pauses: runs that wait with doubling pauses together
    // would wake together, again and again.
    QDeadlineTimer deadline(kCounterLockWaitMs);
    bool locked = lock.tryLock();
    while (!locked && !deadline.hasExpired()) {
        QThread::msleep(QRandomGenerator::global()->bounded(5, 25));
        locked = lock.tryLock();
    }
    if (!locked) {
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
    return number;
}

qint64 BackupSetOrder::numberOf(const QString &setDir)
{
    return readSetNumber(setDir + QLatin1Char('/') + kSetNumberName);
}

QStringList BackupSetOrder::setsToPrune(QList<Set> sets, const QDateTime &now)
{
    std::sort(sets.begin(), sets.end(), madeLater);
    QStringList pruned;
    QHash<QString, int> newerSets;
    // The latest time this set or a newer numbered one carries, walking from the newest: the
    // number says that those were made later. Sets without a number are ordered by their own
    // time, and aged by it.
    QDateTime latest;
    for (const Set &set : std::as_const(sets)) {
        QDateTime age = set.madeAt;
        if (set.number > 0) {
            if (set.madeAt.isValid() && (!latest.isValid() || set.madeAt > latest))
                latest = set.madeAt;
            age = latest;
        }
        bool newestOfTarget = false;
        bool needed = set.targets.isEmpty();
        for (const QString &target : set.targets) {
            const int newer = newerSets.value(target);
            newestOfTarget = newestOfTarget || newer == 0;
            needed = needed || newer < kKeptNewerSets;
        }
        for (const QString &target : set.targets)
            ++newerSets[target];
        // A time ahead of now (a clock that ran ahead) is no age at all.
        const bool young = !age.isValid() || age.secsTo(now) < qint64(kKeptDays) * 24 * 60 * 60;
        if (newestOfTarget || (young && needed))
            continue;
        pruned.append(set.path);
    }
    return pruned;
}

} // namespace Corvane
