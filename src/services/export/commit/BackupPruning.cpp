/*
 * Deletes backup sets together with the folders they keep beside an output, and answers what
 * recovery asks about a set: when it was made, which targets it keeps content of, and whether a
 * folder holds anything besides bookkeeping. The methods share no state and work from their
 * arguments and the disk. pruneSet follows the manifest to the folders outside the set, has
 * removeBesideFolder check and delete each, and deletes the set last. Callers holding a set's lock
 * release it first, because pruneSet tries that lock itself and leaves the set alone when it can't
 * take it.
 */
#include "services/export/commit/BackupPruning.h"

#include "services/export/commit/BackupSetOrder.h"
#include "services/export/commit/CommitLock.h"
#include "services/export/commit/CommitPaths.h"
#include "services/export/commit/FileMoves.h"
#include "services/export/commit/TransactionJournal.h"
#include "utils/FolderListing.h"
#include "utils/RegularFileRead.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QSet>

#include <algorithm>
#include <iterator>
#include <limits>

namespace Corvane {

bool BackupPruning::onlyLockFiles(const QString &setDir)
{
    // Every name counts, whatever its bytes (FolderListing).
    QList<FolderListing::Entry> entries;
    // An empty list also answers true, since all_of holds for no elements, so an empty set folder
    // counts as disposable.
    FolderListing::list(QFile::encodeName(setDir), &entries);
    return std::all_of(entries.cbegin(), entries.cend(), [](const FolderListing::Entry &entry) {
        // Lock and manifest match by prefix, which also covers names that extend theirs; the
        // number file has to match exactly.
        return entry.name.startsWith(QFile::encodeName(TransactionJournal::kLockName)) ||
               entry.name.startsWith(QFile::encodeName(TransactionJournal::kManifestName)) ||
               entry.name == QFile::encodeName(BackupSetOrder::numberFileName());
    });
}

// Removes a backup set unless a running process holds it (starts never prune at the same
// time: recoverTransactions runs under the backup root's own lock).
bool BackupPruning::pruneSet(const QString &setDir)
{
    {
        CommitLock lock(setDir + QLatin1Char('/') + TransactionJournal::kLockName);
        // A held set counts as success, so the caller doesn't report a failed prune.
        if (!lock.tryLock())
            return true; // in use
    }
    // The backups kept beside the output go first: the set is what leads to them.
    bool readable = false;
    const QString manifestPath = setDir + QLatin1Char('/') + TransactionJournal::kManifestName;
    if (QFileInfo::exists(manifestPath)) {
        const TransactionJournal manifest = TransactionJournal::load(manifestPath, &readable);
        // Many entries can share one folder; the set has each removed once. Backups lying directly
        // in setDir are left out because they go with it below.
        QSet<QString> folders;
        for (const TransactionEntry &entry : manifest.entries) {
            const QString folder = QFileInfo(entry.backupPath).path();
            if (folder != setDir)
                folders.insert(folder);
        }
        for (const QString &folder : std::as_const(folders)) {
            // Stopping here keeps the manifest on disk, so a later prune can still find the
            // folders that remain.
            if (!removeBesideFolder(folder, manifest.outputRoot)) {
                qWarning() << "BackupPruning: Failed to prune backups kept beside the output:"
                           << folder;
                return false;
            }
        }
    }
    if (!FileMoves::removeAny(setDir)) {
        qWarning() << "BackupPruning: Failed to prune committed backup set:" << setDir;
        return false;
    }
    return true;
}

bool BackupPruning::removeBesideFolder(const QString &folder, const QString &outputRoot)
{
    // The paths come from a manifest, so they are checked before anything is deleted. With output
    // root "/out", only direct children of "/out/.tmp" bearing the prefix pass; "/out/.tmp/a/b"
    // fails because its parent differs. A refused path returns true and doesn't hold up the set's
    // own removal.
    if (!CommitPaths::isSafeAbsolute(outputRoot) || outputRoot == QLatin1String("/") ||
        !CommitPaths::isSafeAbsolute(folder) ||
        QFileInfo(folder).path() != outputRoot + QStringLiteral("/.tmp") ||
        !QFileInfo(folder).fileName().startsWith(CommitPaths::kBesidePrefix))
        return true;
    const QString beside = folder;
    const QFileInfo info(beside);
    // Tested before isDir(), which would follow the link and answer for its target.
    if (info.isSymLink())
        return FileMoves::removeAny(beside);
    // A folder that no longer exists ends here too, so repeating a half-finished prune succeeds.
    if (!info.isDir() || !CommitPaths::noLinkBelow(beside, outputRoot))
        return true;
    if (!FileMoves::removeAny(beside))
        return false;
    // ".tmp" goes with it when nothing else is in it.
    QDir().rmdir(QFileInfo(beside).path());
    return true;
}

QDateTime BackupPruning::timeOfSetName(QStringView name)
{
    // Read as UTC field by field: a start reads the name of every set, and a name read as
    // local time first would not exist in the hour a daylight-saving change skips.
    if (name.size() < 19 || name.at(8) != QLatin1Char('T') || name.at(18) != QLatin1Char('Z'))
        return QDateTime();
    // Returns -1 for a non-digit, which no real field can yield. At most four digits are read, so
    // the value can't overflow.
    const auto number = [&name](qsizetype from, qsizetype length) {
        int value = 0;
        for (qsizetype i = from; i < from + length; ++i) {
            const QChar digit = name.at(i);
            // Compared with '0' to '9' because digitValue() also accepts the digits of other
            // scripts.
            if (digit < QLatin1Char('0') || digit > QLatin1Char('9'))
                return -1;
            value = value * 10 + digit.digitValue();
        }
        return value;
    };
    // "20240309T141530123Z_x" gives 2024, 3, 9, 14, 15, 30 and 123.
    const int fields[] = {number(0, 4),  number(4, 2),  number(6, 2), number(9, 2),
                          number(11, 2), number(13, 2), number(15, 3)};
    if (std::any_of(std::begin(fields), std::end(fields), [](int field) { return field < 0; }))
        return QDateTime();
    // Digits alone don't make a date: month 13 or 30 February is rejected by isValid() below.
    const QDate date(fields[0], fields[1], fields[2]);
    const QTime time(fields[3], fields[4], fields[5], fields[6]);
    if (!date.isValid() || !time.isValid())
        return QDateTime();
    return QDateTime(date, time, Qt::UTC);
}

QDateTime BackupPruning::setCreationTime(const QFileInfo &set)
{
    QDateTime time = timeOfSetName(set.fileName());
    if (time.isValid())
        return time;
    QFile file;
    if (RegularFileRead::open(set.filePath() + QLatin1Char('/') + TransactionJournal::kManifestName,
                              std::numeric_limits<qint64>::max(), &file,
                              RegularFileRead::Links::Follow)
            .ok()) {
        // Broken JSON or a missing "createdAt" becomes an empty string, hence an invalid time, and
        // the folder's time is used instead.
        time = QDateTime::fromString(QJsonDocument::fromJson(file.readAll())
                                         .object()
                                         .value(QStringLiteral("createdAt"))
                                         .toString(),
                                     Qt::ISODateWithMs);
        if (time.isValid())
            return time.toUTC();
    }
    return set.lastModified().toUTC();
}

QStringList BackupPruning::keptTargets(const QList<TransactionEntry> &entries)
{
    // Keeps the order of first appearance, while the set answers the duplicate check. Two replaced
    // entries with the same library path and one new file give one target.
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

bool BackupPruning::keepsNothing(const QString &beside)
{
    // Every name counts, whatever its bytes (FolderListing).
    QList<FolderListing::Entry> entries;
    FolderListing::list(QFile::encodeName(beside), &entries);
    // A true answer lets countEndedBeside delete the journal and the folder, so any other name,
    // such as a backup, has to make it false.
    return std::all_of(entries.cbegin(), entries.cend(), [](const FolderListing::Entry &entry) {
        return entry.name.startsWith(QFile::encodeName(TransactionJournal::kLockName)) ||
               entry.name.startsWith(QFile::encodeName(TransactionJournal::kJournalName));
    });
}

} // namespace Corvane
