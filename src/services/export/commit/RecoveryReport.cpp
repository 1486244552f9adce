/*
 * Puts what became of an interrupted commit's paths into words for the user, and into JSON and
 * back. noticeNow() chooses the opening by how much went in, then appends what was finished, what
 * was left and, where something waits, what waits. noteReplacedSince() sorts the lists before
 * that: it has to run before the text is made or the report is stored, or content replaced in the
 * meantime is still told as the run's. The public notices hand a closure to RetranslatableText,
 * with what it needs copied in, and the matching "Now" method makes the text.
 */
#include "services/export/commit/RecoveryReport.h"

#include "core/i18n/RetranslatableText.h"
#include "export/core/ExportMessageText.h"
#include "services/export/KiCadLibraryTableManager.h"
#include "services/export/LibraryInstallation.h"
#include "services/export/commit/CommitEntry.h"
#include "services/export/commit/CommitPaths.h"
#include "services/export/commit/ContentFingerprint.h"

#include <QFileInfo>
#include <QJsonArray>

namespace Corvane {

bool RecoveryReport::worthANotice() const
{
    // A retry that ends as the one before stays silent, however full its lists are.
    if (retried)
        return outcomeChanged;
    // The lists inPlace, replaced, replacedSince, neverMoved and stagingGone do not count by
    // themselves: they add detail to a notice that has another cause.
    return diedInCommit || changedAnything || !finished.isEmpty() || !merged.isEmpty() ||
           !mergedLibraries.isEmpty() || !byHand.isEmpty() || !changed.isEmpty() ||
           !removed.isEmpty() || !failed.isEmpty() || !withheld.isEmpty() ||
           !withLibrary.isEmpty() || !previousGone.isEmpty() || anyWaiting();
}

bool RecoveryReport::anythingWentIn() const
{
    // replacedSince counts too: the run's content did get there, even if something else stands
    // there now. noticeNow() tells "finished" from "could not be finished" by this.
    return !finished.isEmpty() || !inPlace.isEmpty() || !replacedSince.isEmpty() ||
           !merged.isEmpty() || !mergedLibraries.isEmpty();
}

QString RecoveryReport::notice(const QString &outputRoot) const
{
    // Made again in the language of the moment where it is shown (the window, after a switch).
    return RetranslatableText::made(
        [report = *this, outputRoot] { return report.noticeNow(outputRoot); });
}

// The libraries the paths lie in (each path's first folder below the output), with the number
// of paths.
QString RecoveryReport::summaryOf(const QStringList &paths, const QString &outputRoot)
{
    // The libraries keep the order in which their first paths come.
    QStringList libraries;
    for (const QString &path : paths) {
        // A path outside the output folder stands for itself.
        QString library = CommitPaths::native(path);
        if (CommitPaths::isInside(path, outputRoot)) {
            // The 1 skips the slash after the root, so the root must come without one at its end:
            // with "/out", the path "/out/Lib/a.txt" leaves "Lib/a.txt", whose first section gives
            // the library "/out/Lib".
            const QString below = path.mid(outputRoot.size() + 1);
            library = CommitPaths::native(outputRoot + QLatin1Char('/') +
                                          below.section(QLatin1Char('/'), 0, 0));
        }
        if (!libraries.contains(library))
            libraries.append(library);
    }
    // The number is of paths, not of libraries: two files of one library read as one name and 2
    // paths.
    const QString joined = libraries.join(tr("、"));
    return paths.size() == 1 ? tr("%1（1 个路径）").arg(joined)
                             : tr("%1（%2 个路径）").arg(joined).arg(paths.size());
}

// Each path left as it was found, with where the run's content and the earlier content are.
QString RecoveryReport::described(const QList<Left> &paths)
{
    // Parts the paths from each other and also the two places named for one path, which stand
    // inside its brackets.
    const QString itemSeparator = tr("；");
    QStringList lines;
    for (const Left &left : paths) {
        QStringList kept;
        // An empty place means there is none to point to and is left out. With both empty the path
        // stands alone, without brackets.
        if (!left.runVersion.isEmpty())
            kept.append(
                tr("转换写入的版本保留三天，位于 %1").arg(CommitPaths::native(left.runVersion)));
        if (!left.previous.isEmpty())
            kept.append(
                tr("转换之前的内容保留三天，位于 %1").arg(CommitPaths::native(left.previous)));
        lines.append(
            kept.isEmpty()
                ? CommitPaths::native(left.path)
                : tr("%1（%2）").arg(CommitPaths::native(left.path), kept.join(itemSeparator)));
    }
    return lines.join(itemSeparator);
}

// Each path that holds the run's content, with where the only copy of what it held before was.
QString RecoveryReport::goneBefore(const QList<Left> &paths)
{
    // Here `previous` is where the copy used to be, while described() gives it as a place where
    // the content can still be found.
    QStringList lines;
    for (const Left &left : paths)
        lines.append(tr("%1（它唯一的副本曾位于 %2）")
                         .arg(CommitPaths::native(left.path), CommitPaths::native(left.previous)));
    return lines.join(tr("；"));
}

// The paths alone.
QString RecoveryReport::named(const QList<Left> &paths)
{
    // Used for the paths that wait: whatWaits() names their folders once at its end instead of a
    // place after each path.
    QStringList names;
    for (const Left &left : paths)
        names.append(CommitPaths::native(left.path));
    return names.join(tr("、"));
}

// The paths given as a list.
QString RecoveryReport::listed(const QStringList &paths)
{
    QStringList names;
    for (const QString &path : paths)
        names.append(CommitPaths::native(path));
    return names.join(tr("、"));
}

// What the start, or another run, made of the commit's paths: given the run's content, in place,
// replaced since, with the tables and project libraries it added to.
QString RecoveryReport::whatWasFinished(const QString &outputRoot) const
{
    // Each clause brings its own leading punctuation, because the opening sentence of noticeNow()
    // ends without any. A clause whose list is empty leaves no trace.
    QString text;
    // Paths already in place are told only when none was finished now: with 2 finished and 3 in
    // place, the text speaks of the 2 alone.
    if (!finished.isEmpty())
        text += tr("：%1 现已是它写入的内容").arg(summaryOf(finished, outputRoot));
    else if (!inPlace.isEmpty())
        text += tr("：%1 是它写入的内容").arg(summaryOf(inPlace, outputRoot));
    // Starts with a colon where it is the first clause after the opening, and with a full stop
    // where one of the two above came before it.
    if (!replacedSince.isEmpty())
        text +=
            (finished.isEmpty() && inPlace.isEmpty() ? tr("：%1 曾是它写入的内容，此后已被替换")
                                                     : tr("。%1 曾是它写入的内容，此后已被替换"))
                .arg(summaryOf(replacedSince, outputRoot));
    // This list holds the places where the earlier content is kept, not the paths that were
    // replaced.
    if (!replaced.isEmpty())
        text += tr("。它们之前的内容保留三天，位于 %1").arg(listed(replaced));
    if (!previousGone.isEmpty())
        text +=
            tr("。以下路径在转换之前的内容已不存在，无法恢复：%1").arg(goneBefore(previousGone));
    if (!merged.isEmpty())
        text += tr("。以下库表在中断之后被更改，已将它的库添加到其中：%1").arg(listed(merged));
    if (!mergedLibraries.isEmpty())
        text += tr("。以下 LibrePCB 项目库在中断之后被更改，已将它的元件添加到其中：%1")
                    .arg(listed(mergedLibraries));
    return text;
}

// The paths left as they were found (changed, removed, lost, or kept with what they name or
// with their library), each with where the run's and the earlier content are kept.
QString RecoveryReport::whatWasLeft() const
{
    QString text;
    if (!changed.isEmpty())
        text += tr("。以下路径在中断之后被更改，已保持您的版本：%1").arg(described(changed));
    if (!removed.isEmpty())
        text += tr("。以下路径在中断之后被删除，保持删除：%1").arg(described(removed));
    // A path the run never moved could not be finished either: its content was gone.
    QList<Left> unfinished = failed;
    // Added to a copy, so the report keeps the two kinds apart when it is stored. With both places
    // empty, described() gives the path alone.
    for (const QString &path : neverMoved)
        unfinished.append({path, QString(), QString()});
    if (!unfinished.isEmpty())
        text += tr("。无法完成：%1").arg(described(unfinished));
    // Said only beside a path that could not be finished, since it explains why: a staged version
    // that is gone adds nothing by itself.
    if (!unfinished.isEmpty() && !stagingGone.isEmpty())
        text += tr("。转换写入的版本已不在它暂存的位置 %1").arg(listed(stagingGone));
    if (!withheld.isEmpty())
        text += tr("。以下路径保持原样，因为它们引用的内容没有放入：%1").arg(described(withheld));
    if (!withLibrary.isEmpty())
        text += tr("。以下路径保持转换之前的内容，与同一个库中保持原样的文件一致：%1")
                    .arg(described(withLibrary));
    return text;
}

// The paths that wait for a later start, with those kept as they were until then and the
// folders where the run's versions wait.
QString RecoveryReport::whatWaits() const
{
    // For a report in which something waits: the last sentence is added whatever the lists hold,
    // so noticeNow() asks anyWaiting() before it calls this.
    QString text;
    if (!waiting.isEmpty())
        text += tr("。暂时无法放入（%1）：%2").arg(exportReasonText(waitingReason), named(waiting));
    if (!waitingWith.isEmpty())
        text += tr("。引用它们的以下路径在此之前也保持原样：%1").arg(named(waitingWith));
    if (!waitingWithLibrary.isEmpty())
        text += tr("。与它们同属一个库的以下路径在此之前也保持转换之前的内容：%1")
                    .arg(named(waitingWithLibrary));
    // Each folder is named once: three waiting files staged in the same folder give one name. An
    // entry without a run version names none.
    QStringList folders;
    for (const QList<Left> *paths : {&waiting, &waitingWith, &waitingWithLibrary}) {
        for (const Left &left : *paths) {
            const QString folder = CommitPaths::native(QFileInfo(left.runVersion).path());
            if (!left.runVersion.isEmpty() && !folders.contains(folder))
                folders.append(folder);
        }
    }
    text += tr("。转换写入的版本在 %1 中等待，之后的启动在能够写入时会将它们放入")
                .arg(folders.join(tr("、")));
    return text;
}

QString RecoveryReport::noticeNow(const QString &outputRoot) const
{
    QString text;
    // Nothing of the run went in (its staging removed, its library taken back whole, the user's
    // versions kept): it was not finished, however little is left to do. Some of it went in and
    // some could not: only part of it was finished.
    const bool partly = anyWaiting() || (anyUnfinished() && anythingWentIn());
    // A waiting path is enough for "partly", even when nothing went in yet. Otherwise one path
    // finished and one failed is "partly", one finished with nothing unfinished is "finished", and
    // one failed alone is "could not be finished". byAnother changes only who is named: another
    // run into the folder instead of this start.
    if (byAnother)
        text = partly ? tr("转换到 %1 的过程曾被中断，另一个转换到该文件夹的运行只完成了其中一部分")
               : anythingWentIn()
                   ? tr("转换到 %1 的过程曾被中断，已由另一个转换到该文件夹的运行完成")
                   : tr("转换到 %1 的过程曾被中断，另一个转换到该文件夹的运行无法完成它");
    else
        text = partly ? tr("转换到 %1 的过程曾被中断，本次启动只完成了其中一部分")
               : anythingWentIn() ? tr("转换到 %1 的过程曾被中断，已在本次启动时完成")
                                  : tr("转换到 %1 的过程曾被中断，本次启动无法完成它");
    // Filled in before the other parts are appended: a path in them may hold a "%1" of its own,
    // which arg() would take for a place to fill.
    text = text.arg(CommitPaths::native(outputRoot));
    // whatWasFinished() has to come first, as its first clause may go on from the opening with a
    // colon.
    text += whatWasFinished(outputRoot) + whatWasLeft();
    if (anyWaiting())
        text += whatWaits();
    return text;
}

QStringList RecoveryReport::byHandNotices() const
{
    // notice() does not mention these tables, so whoever shows a report has to show both. A first
    // report with nothing but such a table is still worth a notice.
    QStringList lines;
    // The arguments go in another order than the fields are stored in by toJson(), where the
    // library comes second.
    for (const ByHand &table : byHand)
        lines.append(KiCadLibraryTableManager::unchangedTableNotice(table.table, table.cause,
                                                                    table.reason, table.library));
    return lines;
}

namespace {

// The stored names, shared by toJson() and fromJson(). A list saved under a name that is changed
// here reads back as empty.
const QString kFinished = QStringLiteral("finished");
const QString kMerged = QStringLiteral("merged");
const QString kByHand = QStringLiteral("byHand");
const QString kMergedLibraries = QStringLiteral("mergedLibraries");
const QString kReplaced = QStringLiteral("replaced");
const QString kInPlace = QStringLiteral("inPlace");
const QString kChanged = QStringLiteral("changed");
const QString kRemoved = QStringLiteral("removed");
const QString kFailed = QStringLiteral("failed");
const QString kNeverMoved = QStringLiteral("neverMoved");
const QString kWithheld = QStringLiteral("withheld");
const QString kWithLibrary = QStringLiteral("withLibrary");
const QString kWaiting = QStringLiteral("waiting");
const QString kWaitingWith = QStringLiteral("waitingWith");
const QString kWaitingWithLibrary = QStringLiteral("waitingWithLibrary");
const QString kWaitingReason = QStringLiteral("waitingReason");
const QString kReplacedSince = QStringLiteral("replacedSince");
const QString kPreviousGone = QStringLiteral("previousGone");
const QString kStagingGone = QStringLiteral("stagingGone");

// Each entry becomes an array of three strings told apart by position alone: path, run version,
// previous content. leftList() reads the same positions, so the two change together.
QJsonArray leftArray(const QList<RecoveryReport::Left> &paths)
{
    QJsonArray array;
    for (const RecoveryReport::Left &left : paths)
        array.append(QJsonArray{left.path, left.runVersion, left.previous});
    return array;
}

// A value that is missing or no array gives an empty list. An entry with too few fields gets empty
// strings for the rest: one that holds a path alone reads as a path with no place kept.
QList<RecoveryReport::Left> leftList(const QJsonValue &value)
{
    QList<RecoveryReport::Left> paths;
    for (const QJsonValue &item : value.toArray()) {
        const QJsonArray fields = item.toArray();
        paths.append({fields.at(0).toString(), fields.at(1).toString(), fields.at(2).toString()});
    }
    return paths;
}

QStringList stringList(const QJsonValue &value)
{
    // An item that is no string becomes an empty string and keeps its place.
    QStringList strings;
    for (const QJsonValue &item : value.toArray())
        strings.append(item.toString());
    return strings;
}

} // namespace

QJsonObject RecoveryReport::toJson() const
{
    // These lists are written even when empty; the ones below only when they hold something.
    // fromJson() reads a missing list and an empty one alike. The flags that worthANotice() and
    // noticeNow() ask, such as retried, diedInCommit and byAnother, are not stored.
    QJsonObject object{{kFinished, QJsonArray::fromStringList(finished)},
                       {kReplaced, QJsonArray::fromStringList(replaced)},
                       {kInPlace, QJsonArray::fromStringList(inPlace)},
                       {kChanged, leftArray(changed)},
                       {kRemoved, leftArray(removed)},
                       {kFailed, leftArray(failed)},
                       {kNeverMoved, QJsonArray::fromStringList(neverMoved)},
                       {kWithheld, leftArray(withheld)},
                       {kWithLibrary, leftArray(withLibrary)},
                       {kWaiting, leftArray(waiting)},
                       {kWaitingWith, leftArray(waitingWith)},
                       {kWaitingWithLibrary, leftArray(waitingWithLibrary)}};
    if (!waitingReason.isEmpty())
        object.insert(kWaitingReason, waitingReason);
    if (!replacedSince.isEmpty())
        object.insert(kReplacedSince, QJsonArray::fromStringList(replacedSince));
    if (!previousGone.isEmpty())
        object.insert(kPreviousGone, leftArray(previousGone));
    if (!stagingGone.isEmpty())
        object.insert(kStagingGone, QJsonArray::fromStringList(stagingGone));
    if (!merged.isEmpty())
        object.insert(kMerged, QJsonArray::fromStringList(merged));
    if (!mergedLibraries.isEmpty())
        object.insert(kMergedLibraries, QJsonArray::fromStringList(mergedLibraries));
    // Four strings by position: table, library, cause, reason.
    QJsonArray tables;
    for (const ByHand &table : byHand)
        tables.append(QJsonArray{table.table, table.library, table.cause, table.reason});
    if (!tables.isEmpty())
        object.insert(kByHand, tables);
    return object;
}

RecoveryReport RecoveryReport::fromJson(const QJsonObject &object)
{
    // Nothing is refused here: an empty object gives a report with empty lists. The flags keep
    // their initial values, so whoever needs them sets them after reading.
    RecoveryReport report;
    report.finished = stringList(object.value(kFinished));
    report.replaced = stringList(object.value(kReplaced));
    report.inPlace = stringList(object.value(kInPlace));
    report.changed = leftList(object.value(kChanged));
    report.removed = leftList(object.value(kRemoved));
    report.failed = leftList(object.value(kFailed));
    report.neverMoved = stringList(object.value(kNeverMoved));
    report.withheld = leftList(object.value(kWithheld));
    report.withLibrary = leftList(object.value(kWithLibrary));
    report.waiting = leftList(object.value(kWaiting));
    report.waitingWith = leftList(object.value(kWaitingWith));
    report.waitingWithLibrary = leftList(object.value(kWaitingWithLibrary));
    report.waitingReason = object.value(kWaitingReason).toString();
    report.replacedSince = stringList(object.value(kReplacedSince));
    report.previousGone = leftList(object.value(kPreviousGone));
    report.stagingGone = stringList(object.value(kStagingGone));
    report.merged = stringList(object.value(kMerged));
    report.mergedLibraries = stringList(object.value(kMergedLibraries));
    // The braces fill the members of ByHand in their order of declaration, so that order and the
    // one toJson() writes must agree.
    for (const QJsonValue &item : object.value(kByHand).toArray()) {
        const QJsonArray fields = item.toArray();
        report.byHand.append({fields.at(0).toString(), fields.at(1).toString(),
                              fields.at(2).toString(), fields.at(3).toString()});
    }
    return report;
}

void RecoveryReport::noteReplacedSince(const QList<TransactionEntry> &entries)
{
    // True where the path no longer holds what the run put there. The first entry with that final
    // path decides.
    const auto heldNoMore = [&entries](const QString &path) {
        for (const TransactionEntry &entry : entries) {
            if (entry.finalPath != path)
                continue;
            // Added to since by another run, whose elements or rows are there beside the run's.
            if (entry.isDirectory && !entry.mergedElements.isEmpty() &&
                holdsLibrePcbElements(path, entry.mergedElements))
                return false;
            // Another row added to a library table changes the file's content, so the fingerprint
            // no longer fits although the run's row is still there. The row is therefore asked
            // first, and the fingerprint decides only when it is not found.
            if (!entry.isDirectory &&
                KiCadLibraryTableManager::isTableRow(entry.tableRowName, entry.tableRow) &&
                KiCadLibraryTableManager::holdsRecordedRow(path, entry.tableRow))
                return false;
            // Without a recorded fingerprint there is nothing to compare with, and the path stays
            // in its list.
            return !entry.newFingerprint.isEmpty() &&
                   !ContentFingerprint::holds(path, entry.newFingerprint);
        }
        // No entry is about this path, so it is not said to be replaced.
        return false;
    };
    for (QStringList *paths : {&finished, &inPlace}) {
        // Goes from the end, so that takeAt() moves no index still to be visited, and prepend()
        // then restores the order: of a, b, c with a and c replaced, c is put in first and a
        // before it, leaving b. Those of inPlace end up ahead of those of finished.
        for (qsizetype i = paths->size() - 1; i >= 0; --i) {
            if (heldNoMore(paths->at(i)))
                replacedSince.prepend(paths->takeAt(i));
        }
    }
}

QString RecoveryReport::refusedNotice(const QString &outputRoot, const QString &journalPath,
                                      const QString &reason, bool began)
{
    // The reason is captured as it was given and put into words by exportReasonText() each time
    // the text is made.
    return RetranslatableText::made([outputRoot, journalPath, reason, began] {
        return refusedNoticeNow(outputRoot, journalPath, reason, began);
    });
}

QString RecoveryReport::refusedNoticeNow(const QString &outputRoot, const QString &journalPath,
                                         const QString &reason, bool began)
{
    // `began` says whether the commit had already put something in: then that stays and only the
    // rest is unchanged. Otherwise nothing was changed at all. Both texts promise that the record
    // and the staged content stay until a later start can finish or the user deletes them.
    const QString text =
        began ? tr("转换到 %1 "
                   "的过程曾被中断，且无法完成（%2）；它已放入的内容保持原样，其余部分没有被更改。"
                   "它的记录保留在 %3，它暂存的内容也保留，直到之后的启动能够完成它，或由您删除")
              : tr("转换到 %1 的过程曾被中断，且无法完成（%2）；其中任何内容都没有被更改。"
                   "它的记录保留在 %3，它暂存的内容也保留，直到之后的启动能够完成它，或由您删除");
    // One arg() call fills all three places, so a "%2" inside a path is not taken for a place to
    // fill.
    return text.arg(CommitPaths::native(outputRoot), exportReasonText(reason),
                    CommitPaths::native(journalPath));
}

QString RecoveryReport::untouchedNotice(const QString &outputRoot, const QString &journalPath,
                                        const QString &reason)
{
    // Unlike refusedNotice(), this speaks of no later start and no staged content. `journalPath`
    // is where the record lies now: OutputFolderRecovery renames an unreadable journal first and
    // passes the new name.
    return RetranslatableText::made([outputRoot, journalPath, reason] {
        return untouchedNoticeNow(outputRoot, journalPath, reason);
    });
}

QString RecoveryReport::untouchedNoticeNow(const QString &outputRoot, const QString &journalPath,
                                           const QString &reason)
{
    return tr("转换到 %1 的过程曾被中断，且无法完成（%2）；其中任何内容都没有被更改，记录保留在 %3")
        .arg(CommitPaths::native(outputRoot), exportReasonText(reason),
             CommitPaths::native(journalPath));
}

} // namespace Corvane
