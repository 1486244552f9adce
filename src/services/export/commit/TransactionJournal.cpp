/*
 * Turns the plan and state of a transaction into JSON on disk and back. Saving builds the whole
 * object in memory, asks CommitOwnership whether this run may still write, and hands the text over
 * in one replacing write; loading opens, parses and copies the values out key by key. The key
 * names tie the two directions together, so a key changed on one side must change on the other,
 * and records already on disk still carry the old one. Values that are unset are mostly left out,
 * and loading takes a missing key as the default.
 */
#include "services/export/commit/TransactionJournal.h"

#include "services/export/commit/CommitOwnership.h"
#include "services/export/commit/FileMoves.h"
#include "utils/CheckedFileWrite.h"
#include "utils/RegularFileRead.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

#include <iterator>

namespace Corvane {

namespace {

// A journal holds a plan of paths; anything much larger is not one.
constexpr qint64 kLargestJournal = qint64(256) << 20;

// How the journal writes an entry's outcome; an open entry has none.
const char *const kOutcomeNames[] = {"", "placed", "left", "waiting"};

// The enum's value is the index into kOutcomeNames, so it must lie between 0 and 3, and a new
// outcome needs its name at the matching place in the table; nothing here checks the index.
QString outcomeName(EntryOutcome outcome)
{
    return QString::fromLatin1(kOutcomeNames[int(outcome)]);
}

// The reverse of outcomeName: the place where the name is found becomes the enum value, so "left"
// at index 2 gives EntryOutcome(2). Renaming an entry of the table would make records written
// earlier load as open.
EntryOutcome outcomeNamed(const QString &name)
{
    for (int i = 0; i < int(std::size(kOutcomeNames)); ++i) {
        if (name == QLatin1String(kOutcomeNames[i]))
            return EntryOutcome(i);
    }
    // A name the table does not hold counts as no recorded outcome, rather than making the whole
    // journal unreadable.
    return EntryOutcome::Open;
}

// A rank the journal names; an entry of a journal of an older version, which ranked nothing,
// names and is named by nothing of its commit.
CommitRank rankNumbered(const QJsonValue &value)
{
    // A value that is missing or not a whole number becomes Listing here; the range check below
    // does the same for a number outside Model to Listing, so no invalid CommitRank is ever cast.
    const int rank = value.toInt(int(CommitRank::Listing));
    return rank >= int(CommitRank::Model) && rank <= int(CommitRank::Listing) ? CommitRank(rank)
                                                                              : CommitRank::Listing;
}

} // namespace

// QJsonObject keeps its keys sorted, so the order of the inserts does not show in the written
// text.
QJsonObject TransactionJournal::toJson() const
{
    QJsonArray array;
    for (const TransactionEntry &entry : entries) {
        QJsonObject item{{QStringLiteral("backupPath"), entry.backupPath},
                         {QStringLiteral("existedBefore"), entry.existedBefore},
                         {QStringLiteral("finalPath"), entry.finalPath},
                         {QStringLiteral("isDirectory"), entry.isDirectory},
                         {QStringLiteral("rank"), int(entry.rank)},
                         {QStringLiteral("tempPath"), entry.tempPath}};
        // From here on a key is written only when it has something to say; load reads a missing
        // one as empty, so both forms mean the same.
        if (!entry.newFingerprint.isEmpty())
            item.insert(QStringLiteral("newFingerprint"), entry.newFingerprint);
        if (!entry.oldFingerprint.isEmpty())
            item.insert(QStringLiteral("oldFingerprint"), entry.oldFingerprint);
        if (!entry.library.isEmpty())
            item.insert(QStringLiteral("library"), entry.library);
        if (!entry.unit.isEmpty())
            item.insert(QStringLiteral("unit"), entry.unit);
        if (!entry.newSketch.isEmpty())
            item.insert(QStringLiteral("newSketch"), entry.newSketch);
        if (entry.outcome != EntryOutcome::Open)
            item.insert(QStringLiteral("outcome"), outcomeName(entry.outcome));
        // The row decides for the pair: with an empty row its name is not written either, and both
        // load as empty.
        if (!entry.tableRow.isEmpty())
            item.insert(QStringLiteral("tableRow"),
                        QJsonObject{{QStringLiteral("name"), entry.tableRowName},
                                    {QStringLiteral("row"), entry.tableRow}});
        if (!entry.mergedElements.isEmpty())
            item.insert(QStringLiteral("mergedElements"),
                        QJsonArray::fromStringList(entry.mergedElements));
        array.append(item);
    }
    // The version and the time describe this writing, not the making of the transaction: load does
    // not read them, so a record loaded and saved again gets new ones.
    QJsonObject object{
        {QStringLiteral("appVersion"), QCoreApplication::applicationVersion()},
        {QStringLiteral("committed"), committed},
        {QStringLiteral("createdAt"), QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs)},
        {QStringLiteral("entries"), array},
        {QStringLiteral("outputRoot"), outputRoot},
        {QStringLiteral("transactionId"), transactionId}};
    if (rolledBack)
        object.insert(QStringLiteral("rolledBack"), true);
    if (recovered)
        object.insert(QStringLiteral("recovered"), true);
    if (!setDir.isEmpty())
        object.insert(QStringLiteral("setDir"), setDir);
    // Written as text because a JSON number read as a double is exact only up to 2^53:
    // 9007199254740993 would come back as 9007199254740992. Zero stands for no number and is left
    // out.
    if (number > 0)
        object.insert(QStringLiteral("number"), QString::number(number));
    if (madeIn.isKnown())
        object.insert(QStringLiteral("madeIn"), BackupSetOrder::toText(madeIn));
    // Both forms share one key and the object wins when both are set; load tells them apart by the
    // type of the value.
    if (!notice.isEmpty())
        object.insert(QStringLiteral("notice"), notice);
    else if (!noticeText.isEmpty())
        object.insert(QStringLiteral("notice"), noticeText);
    if (recoveryBegun)
        object.insert(QStringLiteral("recoveryBegun"), true);
    if (outputGone)
        object.insert(QStringLiteral("outputGone"), true);
    if (refusalSaid)
        object.insert(QStringLiteral("refusalSaid"), true);
    return object;
}

bool TransactionJournal::save(const QString &path) const
{
    // A run taken over writes no record: the run that took it over keeps them.
    if (!CommitOwnership::check()) {
        // Returning before the write keeps the record of the run that took over from being
        // replaced by this run's older view of the transaction.
        qInfo() << "TransactionJournal: Not written, this run was taken over:" << path;
        FileMoves::setLastError(CommitOwnership::refusal());
        return false;
    }
    QString reason;
    if (!CheckedFileWrite::replaceWith(
            path, QJsonDocument(toJson()).toJson(QJsonDocument::Indented), &reason)) {
        qWarning() << "TransactionJournal: Failed to write manifest:" << path << reason;
        FileMoves::setLastError(reason);
        return false;
    }
    // The file's content is on disk (the save file syncs it); its name is once its folder is.
    if (!FileMoves::syncFolder(QFileInfo(path).path()))
        qWarning() << "TransactionJournal: Cannot make the manifest's name durable:" << path
                   << FileMoves::lastError();
    return true;
}

// `readable` must not be null. On failure the journal comes back with its defaults, which look
// like an open transaction without entries, so callers have to look at `readable` first;
// TransactionRecovery counts such a journal as not ended, and while its lock is held, as touching
// every path.
TransactionJournal TransactionJournal::load(const QString &path, bool *readable)
{
    TransactionJournal journal;
    // A FIFO or a device in its place is refused without a wait.
    QFile file;
    const RegularFileRead opened =
        RegularFileRead::open(path, kLargestJournal, &file, RegularFileRead::Links::Follow);
    *readable = opened.ok();
    if (!*readable) {
        qWarning() << "TransactionJournal: Failed to read manifest:" << path << opened.reason;
        return journal;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    // Valid JSON is not enough: a top-level array parses without error and is still refused.
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        qWarning() << "TransactionJournal: Not a manifest:" << path << error.errorString();
        *readable = false;
        return journal;
    }
    const QJsonObject object = document.object();
    journal.transactionId = object.value(QStringLiteral("transactionId")).toString();
    journal.outputRoot = object.value(QStringLiteral("outputRoot")).toString();
    journal.committed = object.value(QStringLiteral("committed")).toBool();
    journal.rolledBack = object.value(QStringLiteral("rolledBack")).toBool();
    journal.recovered = object.value(QStringLiteral("recovered")).toBool();
    journal.setDir = object.value(QStringLiteral("setDir")).toString();
    // Anything but the text of a whole number gives 0, which means no number; a bare JSON number
    // does too, since toString gives empty text for it.
    journal.number = object.value(QStringLiteral("number")).toString().toLongLong();
    journal.madeIn =
        BackupSetOrder::uptimeFromText(object.value(QStringLiteral("madeIn")).toString());
    const QJsonValue notice = object.value(QStringLiteral("notice"));
    if (notice.isObject())
        journal.notice = notice.toObject();
    else
        journal.noticeText = notice.toString();
    journal.recoveryBegun = object.value(QStringLiteral("recoveryBegun")).toBool();
    journal.outputGone = object.value(QStringLiteral("outputGone")).toBool();
    journal.refusalSaid = object.value(QStringLiteral("refusalSaid")).toBool();
    const QJsonArray entries = object.value(QStringLiteral("entries")).toArray();
    for (const QJsonValue &value : entries) {
        const QJsonObject item = value.toObject();
        TransactionEntry entry;
        entry.finalPath = item.value(QStringLiteral("finalPath")).toString();
        entry.backupPath = item.value(QStringLiteral("backupPath")).toString();
        entry.tempPath = item.value(QStringLiteral("tempPath")).toString();
        entry.isDirectory = item.value(QStringLiteral("isDirectory")).toBool();
        entry.existedBefore = item.value(QStringLiteral("existedBefore")).toBool();
        entry.newFingerprint = item.value(QStringLiteral("newFingerprint")).toString();
        entry.oldFingerprint = item.value(QStringLiteral("oldFingerprint")).toString();
        entry.rank = rankNumbered(item.value(QStringLiteral("rank")));
        entry.outcome = outcomeNamed(item.value(QStringLiteral("outcome")).toString());
        entry.unit = item.value(QStringLiteral("unit")).toString();
        entry.newSketch = item.value(QStringLiteral("newSketch")).toString();
        // Only a folder the entry lies in counts as its library.
        const QString library = item.value(QStringLiteral("library")).toString();
        // The added slash makes the match end at a folder name: library "/out/Lib" fits
        // "/out/Lib/a" but not "/out/Lib2/a". An entry that fails the test is kept, only without
        // its library.
        if (!library.isEmpty() && entry.finalPath.startsWith(library + QLatin1Char('/')))
            entry.library = library;
        const QJsonObject row = item.value(QStringLiteral("tableRow")).toObject();
        entry.tableRowName = row.value(QStringLiteral("name")).toString();
        entry.tableRow = row.value(QStringLiteral("row")).toString();
        for (const QJsonValue &element : item.value(QStringLiteral("mergedElements")).toArray())
            entry.mergedElements.append(element.toString());
        journal.entries.append(entry);
    }
    return journal;
}

} // namespace Corvane
