/*
 * Runs the export of one library on a thread of its own and carries its result to the commit and
 * to the user. start() resets the record of the last run and launches the thread, whose body,
 * exportLibrary(), is supplied by a subclass and uses the helpers here to find refused parts,
 * commit and report. The commit goes through the shared group when one is set, else through the
 * stage's own file manager. The progress record, the own commit's paths and its parts are each
 * guarded by a mutex, as the library thread writes them while others may read.
 */
#include "services/export/LibraryExportStage.h"

#include "core/i18n/WriterMessages.h"
#include "services/export/ExportFolder.h"
#include "services/export/ExportPaths.h"
#include "services/export/KiCadLibraryTableManager.h"
#include "services/export/LibraryCommitGroup.h"
#include "services/export/LibraryHoldings.h"
#include "services/export/PartOutcomes.h"
#include "services/export/PartScratchFolder.h"
#include "services/export/commit/CommitPaths.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QMutexLocker>
#include <QThread>

#include <algorithm>

namespace Corvane {

namespace {

// Decides only when the warning is logged; the wait itself then goes on without a limit.
constexpr int kWaitOnDestructionMs = 30000;

} // namespace

LibraryExportStage::LibraryExportStage(const QString &typeName, const QString &logName,
                                       QObject *parent)
    : ExportTypeStage(typeName, 1, parent)
    , m_logName(logName)
{}

// Finds nothing to wait for when the subclass destructor has joined the thread already, as it has
// to: the thread's body uses subclass members, which are gone by now.
LibraryExportStage::~LibraryExportStage()
{
    joinLibraryThread();
}

void LibraryExportStage::joinLibraryThread()
{
    // The handler connected in start() sets m_thread to null once the thread finishes; the copy
    // keeps the pointer for the unlimited wait.
    QThread *thread = m_thread;
    if (!waitForWorkerThread(m_thread, kWaitOnDestructionMs) && thread != nullptr) {
        qWarning("%s: waiting for the library thread before destruction", qPrintable(m_logName));
        thread->wait();
    }
}

void LibraryExportStage::start(const QStringList &componentIds,
                               const QMap<QString, QSharedPointer<ComponentData>> &data)
{
    // A start during a run is dropped without a completed signal, so the running export's own
    // signal stays the only one.
    if (m_exportInProgress) {
        qWarning("%s: Export already in progress", qPrintable(m_logName));
        return;
    }
    if (componentIds.isEmpty()) {
        qWarning("%s: No components to export", qPrintable(m_logName));
        // The group counts this stage as a member, so it has to answer even with nothing to
        // export, or the other libraries would wait for it. Its leaving also means that the group
        // commits nothing.
        if (m_commitGroup)
            m_commitGroup->leave(&m_tempFileManager);
        emit completed(0, 0, 0);
        return;
    }
    beginRun(componentIds, data, true);
    {
        // Otherwise committedPaths() would go on naming the files of the run before until this one
        // commits.
        QMutexLocker locker(&m_commitMutex);
        m_committedAlone.clear();
    }
    // Without given holdings a new object is made for each run, so nothing learned in an earlier
    // run is carried over.
    m_holdings = m_givenHoldings ? m_givenHoldings : std::make_shared<LibraryHoldings>(m_options);
    // Staged under the folder the library goes to, also when outputPath is empty.
    m_tempFileManager.setOutputPath(resolveOutputDirectory(m_options));
    m_tempFileManager.setRunStop(m_options.stop);
    // Read before the thread starts: a cancel that comes before the thread's first step then still
    // changes the generation against this value, and the stage's own commit is refused.
    m_runGeneration = m_tempFileManager.generation();
    {
        QMutexLocker locker(&m_writtenMutex);
        m_writtenParts.clear();
    }
    m_exportInProgress = true;
    // The lambda holds its own reference to the group, which keeps it alive for the leave() at the
    // end. After a commit() that leave() changes nothing, as the manager has already answered.
    m_thread = QThread::create([this, componentIds, data, group = m_commitGroup] {
        exportLibrary(componentIds, data);
        // A stage that ended without offering its library lets the others go on.
        if (group)
            group->leave(&m_tempFileManager);
    });
    // Connected ahead of deleteLater, so that m_thread is cleared before the thread object is told
    // to go.
    connect(m_thread, &QThread::finished, this, [this] { m_thread = nullptr; });
    connect(m_thread, &QThread::finished, m_thread, &QObject::deleteLater);
    m_thread->start(QThread::InheritPriority);
}

// To be set before start(), which copies the pointer for the thread; commitLibrary() reads the
// member on that thread without a lock.
void LibraryExportStage::setCommitGroup(const std::shared_ptr<LibraryCommitGroup> &group)
{
    m_commitGroup = group;
}

void LibraryExportStage::setCommitOutcomes(const QSharedPointer<PartOutcomes> &outcomes)
{
    m_commitOutcomes = outcomes;
}

// Works on a copy of the progress record, so parts that fail later are not told. finish() is
// called even without a failure, as a stage waiting for the outcomes needs to hear that none will
// follow.
void LibraryExportStage::tellFailures(PartOutcomes &outcomes) const
{
    const ExportTypeProgress now = progress();
    for (auto it = now.itemStatuses.cbegin(); it != now.itemStatuses.cend(); ++it) {
        if (it->status == ExportItemState::Failed)
            outcomes.fail(it.key(), it->errorMessage);
    }
    outcomes.finish();
}

bool LibraryExportStage::commitLibrary(const QList<CommitEntry> &entries, const QStringList &parts,
                                       QString *reason, const LibraryCommitGroup::Preparer &prepare)
{
    // A stage that waits for this one's outcome before it offers its own library to the group
    // hears it now: told only at the end of the run, it would wait for a commit that waits
    // for it.
    if (m_commitOutcomes)
        tellFailures(*m_commitOutcomes);
    // What the preparer left as it was, told once the libraries are in. The group calls it
    // only while this thread waits in commit.
    QStringList notices;
    LibraryCommitGroup::Preparer noted;
    // Left empty without a preparer, which makes the callers skip it; a wrapper around an empty
    // std::function would throw when called. The notices are copied inside the call because the
    // group empties that list before the next preparer.
    if (prepare)
        noted = [&prepare, &notices](LibraryCommitGroup::Preparation &preparation) {
            prepare(preparation);
            notices.append(preparation.notices);
        };
    bool committed = false;
    if (m_commitGroup) {
        committed = m_commitGroup->commit(&m_tempFileManager, entries, parts, reason, noted);
    } else {
        // Alone, this library is the only one, so the parts it wrote and the parts some library
        // holds are the same set. The object outlives commitAll() below, and with it the locks a
        // preparer put into `held`.
        LibraryCommitGroup::Preparation preparation;
        preparation.written = QSet<QString>(parts.cbegin(), parts.cend());
        preparation.inSomeLibrary = preparation.written;
        preparation.planned = entries;
        if (noted)
            noted(preparation);
        // Taken only after the preparer has run, so that readers are held up by the commit and its
        // record, not by the preparation. m_commitMutex comes before m_writtenMutex; code that
        // takes both has to keep this order.
        QMutexLocker locker(&m_commitMutex);
        QMutexLocker writtenLocker(&m_writtenMutex);
        // Two staged entries and one table file from the preparer make three entries in one
        // transaction.
        const QList<CommitEntry> all = entries + preparation.added;
        committed = m_tempFileManager.commitAll(all, m_runGeneration);
        if (committed) {
            m_writtenParts = preparation.written;
            for (const CommitEntry &entry : all) {
                // A library committed file by file is one library.
                const QString path = entry.libraryPath();
                if (!m_committedAlone.contains(path))
                    m_committedAlone.append(path);
            }
        } else if (reason != nullptr) {
            *reason = m_tempFileManager.generation() != m_runGeneration
                          ? QStringLiteral("Export cancelled")
                          : m_tempFileManager.lastError();
        }
    }
    // Notices of a failed commit are dropped, since the files they speak of were not written. Both
    // commit locks are released by now, so m_progressMutex is never taken under them here.
    if (committed)
        addNotices(notices);
    return committed;
}

void LibraryExportStage::addNotices(const QStringList &notices)
{
    if (notices.isEmpty())
        return;
    ExportTypeProgress copy;
    {
        QMutexLocker locker(&m_progressMutex);
        for (const QString &notice : notices) {
            if (!m_progress.notices.contains(notice))
                m_progress.notices.append(notice);
        }
        // The copy is taken under the lock and sent after it, so a directly connected slot does
        // not run with m_progressMutex held.
        copy = m_progress;
    }
    emit progressChanged(copy);
}

QStringList LibraryExportStage::committedPaths() const
{
    // Both ways wait for a commit in progress: the group and the stage alone each hold their mutex
    // from the commit until its paths are recorded.
    if (m_commitGroup)
        return m_commitGroup->committedPaths();
    QMutexLocker locker(&m_commitMutex);
    return m_committedAlone;
}

std::optional<QSet<QString>> LibraryExportStage::writtenParts() const
{
    if (m_commitGroup)
        return m_commitGroup->writtenParts();
    // Before a commit, or after a failed one, this is an empty set and not std::nullopt: nothing
    // was written, which differs from not knowing.
    QMutexLocker locker(&m_writtenMutex);
    return m_writtenParts;
}

// Returns without waiting for the library thread and emits no completed signal;
// waitForCompletion() is what waits. The flag is raised before the rollback, so the part checks
// stop at their next part, while the rollback changes the generation that a later commit is
// compared with.
void LibraryExportStage::cancel()
{
    if (!m_exportInProgress)
        return;
    qDebug("%s: Cancelling...", qPrintable(m_logName));
    m_cancelled = true;
    m_tempFileManager.rollback();
    m_exportInProgress = false;
    qDebug("%s: Cancelled", qPrintable(m_logName));
}

bool LibraryExportStage::waitForCompletion(int timeoutMs)
{
    // On a timeout the run flags stay as they are, since the thread still works, and the caller
    // can wait again.
    if (!waitForWorkerThread(m_thread, timeoutMs))
        return false;
    m_running = false;
    m_exportInProgress = false;
    return true;
}

void LibraryExportStage::finishRun(int successCount, int failedCount)
{
    // Lowered before completed is emitted, because start() turns a run away while this flag is
    // set.
    m_exportInProgress = false;
    m_running = false;
    publishProgress(true);
    emit completed(successCount, failedCount, 0);
}

void LibraryExportStage::addDiagnostics(const QStringList &texts)
{
    {
        // All texts go in under one lock, which ends before the record is published.
        QMutexLocker locker(&m_progressMutex);
        for (const QString &text : texts)
            addExporterDiagnosticLocked(text);
    }
    publishProgress();
}

void LibraryExportStage::reportReplacedTargets(
    bool merged, const QList<LibraryNameResolver::ReplacedFile> &userEntries)
{
    // One list serves three steps whose order counts: the user's own entries are looked up in the
    // full list first, then the registration files are removed, then most backups of a merged
    // library. Filtered earlier, a user's entry in a merged library would lose its notice.
    QList<TransactionEntry> replaced = m_tempFileManager.takeReplacedTargets();
    // A user's own entry that the commit replaced: said with the file the bytes it was in were
    // moved to, whatever the library's own notice says or leaves unsaid.
    QStringList userNotices;
    for (const LibraryNameResolver::ReplacedFile &file : userEntries) {
        const QString path = CommitPaths::cleanAbsolute(file.path);
        const auto entry =
            std::find_if(replaced.cbegin(), replaced.cend(), [&path](const TransactionEntry &e) {
                // Only a target that existed before has previous content to point to; the cleaned
                // absolute path is compared because the resolver may spell the same file
                // differently.
                return e.existedBefore && e.finalPath == path;
            });
        if (entry == replaced.cend())
            continue;
        const QString text =
            file.symbol
                ? ExportServiceMessages::text(
                      QT_TRANSLATE_NOOP("ExportServiceMessages",
                                        "%1：已替换库中不属于任何元器件的符号 %2；原来的库在 %3 "
                                        "中保留三天（或直到它有三个更新的备份）"))
                : ExportServiceMessages::text(
                      QT_TRANSLATE_NOOP("ExportServiceMessages",
                                        "%1：已替换库中没有符号使用的封装 %2；原来的封装在 %3 "
                                        "中保留三天（或直到该库有三个更新的备份）"));
        // The three values are filled in by one call, which does not look for markers in inserted
        // text: a symbol named R%3 stays R%3, where chained calls would put the backup path into
        // it.
        userNotices.append(
            text.arg(file.componentId, file.name, CommitPaths::native(entry->backupPath)));
        qInfo().noquote() << m_logName + QStringLiteral(":") << userNotices.constLast();
    }
    if (!userNotices.isEmpty())
        addNotices(userNotices);
    // A library table or import guide committed with the library is no library of its own.
    replaced.removeIf([](const TransactionEntry &entry) {
        return KiCadLibraryTableManager::isRegistrationFile(entry.finalPath);
    });
    // A merged library's previous content is said only where it is kept inside the output
    // folder (an output on another file system than the backups): that folder grows with it.
    if (merged) {
        // For a merged library a backup under /out/.tmp/corvane-backup-1/ keeps its notice, while
        // one under /home/u/backups/ is dropped.
        replaced.removeIf([](const TransactionEntry &entry) {
            return !entry.backupPath.contains(QStringLiteral("/.tmp/corvane-backup-"));
        });
    }
    if (replaced.isEmpty())
        return;
    ExportTypeProgress copy;
    {
        QMutexLocker locker(&m_progressMutex);
        // For a library of single files the text names the library and the backup's folder, not
        // the file. Two footprints of one library kept in the same folder therefore give equal
        // texts, and the second is skipped as known.
        for (const TransactionEntry &entry : replaced) {
            // Files of a library committed one by one: one notice for the library.
            const QString text =
                !entry.library.isEmpty()
                    ? ExportServiceMessages::text(
                          QT_TRANSLATE_NOOP("ExportServiceMessages",
                                            "本次转换替换的库 %1 中文件的原有版本在 %2 "
                                            "中保留三天（或直到它有三个更新的备份）"))
                          .arg(QDir::toNativeSeparators(entry.library),
                               QDir::toNativeSeparators(QFileInfo(entry.backupPath).path()))
                : merged ? ExportServiceMessages::text(
                               QT_TRANSLATE_NOOP(
                                   "ExportServiceMessages",
                                   "原来的库 %1 在 %2 中保留三天（或直到它有三个更新的备份）"))
                               .arg(QDir::toNativeSeparators(entry.finalPath),
                                    QDir::toNativeSeparators(entry.backupPath))
                         : ExportServiceMessages::text(
                               QT_TRANSLATE_NOOP("ExportServiceMessages",
                                                 "已替换现有的库 %1（此格式无法合并）；原来的库在 "
                                                 "%2 中保留三天（或直到它有三个更新的备份）"))
                               .arg(QDir::toNativeSeparators(entry.finalPath),
                                    QDir::toNativeSeparators(entry.backupPath));
            // The files of one library give one notice, logged once.
            if (m_progress.notices.contains(text))
                continue;
            qInfo().noquote() << m_logName + QStringLiteral(":") << text;
            m_progress.notices.append(text);
        }
        copy = m_progress;
    }
    emit progressChanged(copy);
}

// Goes through the parts one at a time, first by `check` and, where that gives no answer, by a
// write of the part alone. When the loop ends early, a part missing from the result may simply not
// have been checked, so the list proves acceptance only after a full pass.
QList<LibraryExportStage::Refusal>
LibraryExportStage::findRefusedParts(const QStringList &ids, const PartsWriter &write,
                                     const PartChecker &check) const
{
    QList<Refusal> refused;
    qInfo("%s: the writer refused the library; checking its %lld parts%s", qPrintable(m_logName),
          static_cast<long long>(ids.size()), check ? "" : " one by one");
    // Made at the first part that has to be written alone.
    std::optional<PartScratchFolder> scratch;
    for (qsizetype i = 0; i < ids.size() && !m_cancelled; ++i) {
        std::optional<PartCheck> verdict = check ? check(i) : std::nullopt;
        if (!verdict) {
            // Created on demand, so a run in which `check` answers for each part makes no folder
            // at all.
            if (!scratch)
                scratch.emplace();
            if (!scratch->isValid()) {
                qWarning("%s: no scratch folder to check the parts one by one",
                         qPrintable(m_logName));
                break;
            }
            // Named by position and not by part id, so an id with characters unfit for a path does
            // no harm and a repeated id gets a folder of its own.
            const QString folder = scratch->filePath(QString::number(i));
            verdict.emplace();
            // A folder that cannot be made fails the part with the reason, not as a refusal of
            // the writer.
            QString failure;
            // The writer is not called when the folder could not be made; `failure` then replaces
            // the notes and becomes the reason below.
            verdict->accepted =
                ExportFolder::make(folder, &failure) && write({ids.at(i)}, folder, verdict->notes);
            if (!failure.isEmpty())
                verdict->notes = QStringList{failure};
            // Removed after each part, so that the scratch folder does not grow with the number of
            // parts.
            QDir(folder).removeRecursively();
        }
        if (!verdict->accepted) {
            const QString reason =
                refusalReason(verdict->notes, QStringLiteral("The writer refused the part"));
            qWarning("%s: %s refused: %s", qPrintable(m_logName), qPrintable(ids.at(i)),
                     qPrintable(reason));
            refused.append(Refusal{ids.at(i), reason});
        }
    }
    return refused;
}

bool LibraryExportStage::checkedWriteSettled(bool written, bool complete, qsizetype refused,
                                             qsizetype parts) const
{
    // With 3 of 10 parts refused the library of the other 7 counts as settled; with 10 of 10, or
    // with no parts at all, there is nothing left to have written and the answer is false.
    if (!written || !complete || refused >= parts)
        return false;
    if (refused > 0)
        qWarning("%s: %lld of %lld parts refused by the writer's checks; the library of the "
                 "others is written",
                 qPrintable(m_logName), static_cast<long long>(refused),
                 static_cast<long long>(parts));
    return true;
}

QString LibraryExportStage::refusalReason(const QStringList &notes, const QString &fallback)
{
    // Read from the end, passing over blank notes: {"pad 3 has no size", "  "} gives "pad 3 has no
    // size", and a list of blanks or an empty one gives the fallback.
    for (auto it = notes.crbegin(); it != notes.crend(); ++it) {
        const QString text = it->trimmed();
        if (!text.isEmpty())
            return text;
    }
    return fallback;
}

} // namespace Corvane
