#include "services/export/KiCadLibraryTableManager.h"

#include "core/i18n/RetranslatableText.h"
#include "core/i18n/WriterMessages.h"
#include "core/logging/LogTypes.h"
#include "export/core/ExportMessageText.h"
#include "export/core/NotRegularFileText.h"
#include "services/export/commit/CommitCheckpoints.h"
#include "services/export/commit/CommitLock.h"
#include "utils/CheckedFileWrite.h"
#include "utils/FolderListing.h"
#include "utils/FolderMaker.h"
#include "utils/RegularFileRead.h"
#include "utils/TextUtils.h"
#include "utils/UnshownText.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>

#include <algorithm>
#include <atomic>
#include <limits>
#include <memory>

namespace Corvane {

namespace {

// How long an update waits for another one of the same table.
constexpr int kDefaultTableLockWaitMs = 30000;
std::atomic<int> tableLockWaitMs{kDefaultTableLockWaitMs};

// The line the user is shown for a table (or the import guide) a run left as it was although
// its libraries were written: the path, why, and the library to add by hand.
const char kTableUnchangedSource[] =
    QT_TRANSLATE_NOOP("ExportMessages", "未修改库表 %1：%2。请手动将库“%3”添加到该表中。");
const char kGuideUnwrittenSource[] = QT_TRANSLATE_NOOP(
    "ExportMessages", "未写入导入说明 %1：%2。请手动将库“%3”添加到 KiCad 项目的库表中。");

// Why it was left so: in the log's words, and the catalogue's, under a key that a record of
// it keeps (RecoveryReport).
struct Cause
{
    const char *key;
    const char *logText;
    const char *source;
};
const Cause kLinkCause{"link", "it is a link", QT_TRANSLATE_NOOP("ExportMessages", "它是一个链接")};
const Cause kHeldCause{"held", "another conversion is adding to it",
                       QT_TRANSLATE_NOOP("ExportMessages", "另一个转换正在向其中添加")};
const Cause kLockCause{"lock", "its lock could not be taken",
                       QT_TRANSLATE_NOOP("ExportMessages", "无法获得它的锁")};
const Cause kReadCause{"read", "it cannot be read",
                       QT_TRANSLATE_NOOP("ExportMessages", "无法读取")};
const Cause kUnbalancedCause{"unbalanced", "it is not one balanced list",
                             QT_TRANSLATE_NOOP("ExportMessages", "它不是一个完整的列表")};
const Cause kWriteCause{"write", "it cannot be written",
                        QT_TRANSLATE_NOOP("ExportMessages", "无法写入")};
const Cause *const kCauses[] = {&kLinkCause, &kHeldCause,       &kLockCause,
                                &kReadCause, &kUnbalancedCause, &kWriteCause};

// The cause recorded under `key`; the write cause for a key no version records.
const Cause &causeOf(const QString &key)
{
    for (const Cause *cause : kCauses) {
        if (key == QLatin1String(cause->key))
            return *cause;
    }
    return kWriteCause;
}

// The user's line, in the current language, for the table or guide at `path` left as it was
// for `cause` (with the system's reason, where there is one); said again in the language of the
// moment where it is shown.
QString unchangedText(const QString &path, const Cause &cause, const QString &systemReason,
                      const QString &libraryName)
{
    const bool guide = !KiCadLibraryTableManager::isTableFileName(QFileInfo(path).fileName());
    const char *source = guide ? kGuideUnwrittenSource : kTableUnchangedSource;
    const char *causeSource = cause.source;
    return RetranslatableText::made([=] {
        const QString said = QCoreApplication::translate("ExportMessages", causeSource);
        return QCoreApplication::translate("ExportMessages", source)
            .arg(QDir::toNativeSeparators(path),
                 systemReason.isEmpty() ? said : textWithSystemReason(said, systemReason),
                 libraryName);
    });
}

// Logs in English that the table or guide at `path` was left as it was; the log file keeps the
// line, the console shows the user's own line instead.
void logUnchanged(const QString &path, const Cause &cause, const QString &systemReason,
                  const QString &libraryName)
{
    qCWarning(toldToUserLog).noquote()
        << QStringLiteral("KiCadLibraryTableManager: %1 left unchanged: %2%3; "
                          "the library %4 is to be added to it by hand")
               .arg(path, QLatin1String(cause.logText),
                    systemReason.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(systemReason),
                    libraryName);
}

// The user's line for the table or guide at `path` left as it was, logged in English.
QString unchangedNotice(const QString &path, const Cause &cause, const QString &systemReason,
                        const QString &libraryName)
{
    logUnchanged(path, cause, systemReason, libraryName);
    return unchangedText(path, cause, systemReason, libraryName);
}

// A table value as a quoted S-expression string. Line breaks and tabs become escapes: KiCad
// reads its tables line by line per row, and a raw line break inside a row makes it drop the
// library.
QString tableString(const QString &text)
{
    QString escaped = escapeSexprString(text);
    escaped.replace(QLatin1Char('\r'), QStringLiteral("\\r"));
    escaped.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    escaped.replace(QLatin1Char('\t'), QStringLiteral("\\t"));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

// The position of the closing parenthesis of the text's one top-level list, found by depth
// outside strings; -1 when the text is not exactly one balanced list.
qsizetype outerListEnd(const QString &text)
{
    int depth = 0;
    bool inString = false;
    qsizetype end = -1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (inString) {
            if (c == QLatin1Char('\\'))
                ++i;
            else if (c == QLatin1Char('"'))
                inString = false;
            continue;
        }
        if (end >= 0) {
            if (!c.isSpace())
                return -1; // something after the outer list
            continue;
        }
        if (c == QLatin1Char('"')) {
            if (depth == 0)
                return -1;
            inString = true;
        } else if (c == QLatin1Char('(')) {
            ++depth;
        } else if (c == QLatin1Char(')')) {
            if (--depth < 0)
                return -1;
            if (depth == 0)
                end = i;
        } else if (depth == 0 && !c.isSpace()) {
            return -1; // an atom outside the list
        }
    }
    return inString ? -1 : end;
}

// The table `text` (empty: a new one of `tableKind`) with the rows of the library name replaced
// by `row` (KiCadLibraryTableManager::buildLibraryRow), inside its outer list; false when the
// text is not one balanced list.
bool withLibraryRow(const QString &tableKind, const QString &libraryName, const QString &row,
                    QString *text)
{
    if (text->trimmed().isEmpty())
        *text = QStringLiteral("(%1\n  (version 7)\n)\n").arg(tableKind);

    const QRegularExpression earlierRow(QStringLiteral("^\\s*\\(lib\\s+\\(name\\s+\"?%1\"?\\)")
                                            .arg(QRegularExpression::escape(libraryName)));
    QStringList lines = text->split(QLatin1Char('\n'));
    lines.erase(
        std::remove_if(lines.begin(), lines.end(),
                       [&](const QString &line) { return earlierRow.match(line).hasMatch(); }),
        lines.end());
    *text = lines.join(QLatin1Char('\n'));

    const qsizetype end = outerListEnd(*text);
    if (end < 0)
        return false;
    const qsizetype lineStart = text->lastIndexOf(QLatin1Char('\n'), end) + 1;
    if (text->mid(lineStart, end - lineStart).trimmed().isEmpty())
        text->insert(lineStart, row + QLatin1Char('\n'));
    else
        text->insert(end, QLatin1Char('\n') + row + QLatin1Char('\n'));
    if (!text->endsWith(QLatin1Char('\n')))
        *text += QLatin1Char('\n');
    return true;
}

// The lock of a project's table `tableFileName`, which a run holds from its read of the table to
// the end of the commit that puts the table in place. Without advisory locks (some network file
// systems) a killed holder's lock is still taken over (CommitLock); the file is laid out as
// older versions lay out theirs.
std::unique_ptr<CommitLock> tableLock(const QString &projectDirectory, const QString &tableFileName)
{
    return std::make_unique<CommitLock>(
        QDir(projectDirectory)
            .filePath(QLatin1Char('.') + tableFileName + QStringLiteral(".corvane-lock")));
}

// The table locks that runs of this process hold from their read of a table to the end of the
// commit that puts it in place (stageRegistration); such a commit merges its row again from
// what the table holds when it commits (remerge).
QMutex stagedLocksMutex;
QSet<QString> stagedLocks;

// A table lock held for a staged table: known as such while it is held.
class StagedTableLock
{
public:
    explicit StagedTableLock(std::unique_ptr<CommitLock> lock)
        : m_lock(std::move(lock))
    {
        const QMutexLocker locker(&stagedLocksMutex);
        stagedLocks.insert(m_lock->fileName());
    }
    // Forgotten before the lock itself goes.
    ~StagedTableLock()
    {
        const QMutexLocker locker(&stagedLocksMutex);
        stagedLocks.remove(m_lock->fileName());
    }
    StagedTableLock(const StagedTableLock &) = delete;
    StagedTableLock &operator=(const StagedTableLock &) = delete;

private:
    std::unique_ptr<CommitLock> m_lock;
};

// Whether a run of this process holds the table lock at `lockPath` for a staged table.
bool heldForAStagedTable(const QString &lockPath)
{
    const QMutexLocker locker(&stagedLocksMutex);
    return stagedLocks.contains(lockPath);
}

// Reads the table at `path` into `bytes` (empty when there is none); false with the system's
// reason when it is there and cannot be read. A FIFO, a socket or a device in its place is
// refused without a wait, saying so.
bool readTable(const QString &path, QByteArray *bytes, QString *reason)
{
    bytes->clear();
    QFile file;
    const RegularFileRead opened =
        RegularFileRead::open(path, std::numeric_limits<qint64>::max(), &file,
                              RegularFileRead::Links::Follow, QIODevice::Text);
    switch (opened.outcome) {
    case RegularFileRead::Outcome::Read:
        *bytes = file.readAll();
        return true;
    case RegularFileRead::Outcome::Missing:
        return true;
    case RegularFileRead::Outcome::NotRegularFile:
        *reason = NotRegularFileText::text(path, opened);
        return false;
    default:
        *reason = opened.reason;
        return false;
    }
}

// Writes `bytes` as the staged file `staged`; false with the reason when it cannot.
bool writeStaged(const QString &staged, const QByteArray &bytes, QString *reason)
{
    return !staged.isEmpty() && CheckedFileWrite::replaceWith(staged, bytes, reason);
}

// The import guide of an output folder without a KiCad project.
QString importGuideText(const QString &outputDirectory)
{
    const QDir dir(outputDirectory);
    QString text = CORVANE_FOR_DATA(QStringLiteral(
        "# KiCad Library Import\n\n"
        "Corvane did not find a KiCad project (`*.kicad_pro`) in this output path or its parent "
        "directories, so it did not modify any project library table.\n\n"
        "To show library descriptions in KiCad, add the exported libraries to the target "
        "project's library tables or to KiCad's global library tables.\n\n"));
    const auto section = [&](const QString &title, const QString &table) {
        const QString tablePath = dir.filePath(table);
        if (!QFileInfo(tablePath).isFile())
            return;
        text +=
            CORVANE_FOR_DATA(QStringLiteral("## %1\n\nUse the entry from:\n\n```text\n%2\n```\n\n"))
                .arg(title, QDir::toNativeSeparators(QFileInfo(tablePath).absoluteFilePath()));
    };
    section(CORVANE_FOR_DATA(QStringLiteral("Symbol Library Entry")),
            QStringLiteral("sym-lib-table"));
    section(CORVANE_FOR_DATA(QStringLiteral("Footprint Library Entry")),
            QStringLiteral("fp-lib-table"));
    text += CORVANE_FOR_DATA(
        QStringLiteral("Project-specific KiCad library tables are named `sym-lib-table` and "
                       "`fp-lib-table` and live next to the project's `.kicad_pro` file.\n"));
    return text;
}

// How a wait for the table at `path` that another run holds is said and stopped.
CommitLock::Wait tableWait(const RunStop &stop, const QString &path)
{
    return CommitLock::waitFor(
        stop,
        CommitMessages::text(
            QT_TRANSLATE_NOOP("CommitMessages", "正在等待持有 KiCad 库表 %1 的转换（%2）放开它")),
        CommitMessages::text(QT_TRANSLATE_NOOP(
            "CommitMessages", "已停止等待 KiCad 库表 %1（由 %2 持有）：库表保持原样")),
        QDir::toNativeSeparators(path));
}

} // namespace

KiCadLibraryTableManager::TableRegistration KiCadLibraryTableManager::registerSymbolLibrary(
    const QString &outputDirectory, const QString &libraryName, const QString &libraryPath,
    const QString &description, const RunStop &stop)
{
    return registerLibrary(outputDirectory, QStringLiteral("sym-lib-table"),
                           QStringLiteral("sym_lib_table"), libraryName, libraryPath, description,
                           stop);
}

KiCadLibraryTableManager::TableRegistration KiCadLibraryTableManager::registerFootprintLibrary(
    const QString &outputDirectory, const QString &libraryName, const QString &libraryPath,
    const QString &description, const RunStop &stop)
{
    return registerLibrary(outputDirectory, QStringLiteral("fp-lib-table"),
                           QStringLiteral("fp_lib_table"), libraryName, libraryPath, description,
                           stop);
}

KiCadLibraryTableManager::TableRegistration
KiCadLibraryTableManager::registerLibrary(const QString &outputDirectory,
                                          const QString &tableFileName, const QString &tableKind,
                                          const QString &libraryName, const QString &libraryPath,
                                          const QString &description, const RunStop &stop)
{
    const QString project = findProjectDirectory(outputDirectory);
    if (project.isEmpty())
        return writeImportGuide(outputDirectory) ? ImportGuideWritten : Failed;
    const QString uri = makeProjectRelativeUri(project, libraryPath);
    return updateLibraryTable(project, tableFileName, tableKind, libraryName, uri, description,
                              stop)
               ? Registered
               : Failed;
}

QString KiCadLibraryTableManager::findProjectDirectory(const QString &outputDirectory)
{
    QDir dir(QFileInfo(outputDirectory).absoluteFilePath());
    if (!dir.exists())
        return QString();
    while (true) {
        // A project file is one whatever bytes its name holds (FolderListing).
        QList<FolderListing::Entry> entries;
        FolderListing::list(QFile::encodeName(dir.absolutePath()), &entries);
        if (std::any_of(entries.cbegin(), entries.cend(), [](const FolderListing::Entry &entry) {
                return entry.name.endsWith(".kicad_pro") && !entry.name.startsWith('.') &&
                       entry.kind != FolderListing::Kind::Folder;
            }))
            return dir.absolutePath();
        if (dir.isRoot() || !dir.cdUp())
            return QString();
    }
}

QString KiCadLibraryTableManager::makeProjectRelativeUri(const QString &projectDirectory,
                                                         const QString &libraryPath)
{
    const QString absolute = QFileInfo(libraryPath).absoluteFilePath();
    const QString relative =
        QDir::fromNativeSeparators(QDir(projectDirectory).relativeFilePath(absolute));
    if (relative == QLatin1String("."))
        return QStringLiteral("${KIPRJMOD}");
    return QStringLiteral("${KIPRJMOD}/%1").arg(relative);
}

QString KiCadLibraryTableManager::buildLibraryRow(const QString &libraryName, const QString &uri,
                                                  const QString &description)
{
    return QStringLiteral("  (lib (name %1)(type %2)(uri %3)(options %4)(descr %5))")
        .arg(tableString(libraryName), tableString(QStringLiteral("KiCad")), tableString(uri),
             tableString(QString()), tableString(description));
}

bool KiCadLibraryTableManager::updateLibraryTable(const QString &projectDirectory,
                                                  const QString &tableFileName,
                                                  const QString &tableKind,
                                                  const QString &libraryName, const QString &uri,
                                                  const QString &description, const RunStop &stop,
                                                  QString *notice)
{
    const QString path = QDir(projectDirectory).filePath(tableFileName);
    const auto unchanged = [&](const Cause &cause, const QString &reason = QString()) {
        const QString text = unchangedNotice(path, cause, reason, libraryName);
        if (notice != nullptr)
            *notice = text;
        return false;
    };
    // Runs of other libraries into the same project (other processes too) update the table at
    // the same time: one read-change-write at a time, or a row of one of them is lost.
    const std::unique_ptr<CommitLock> lock = tableLock(projectDirectory, tableFileName);
    if (!lock->tryLock(tableLockWaitMs, tableWait(stop, path)))
        return lock->error() == CommitLock::Error::Held
                   ? unchanged(kHeldCause)
                   : unchanged(kLockCause, lock->errorString());
    QByteArray bytes;
    if (QString reason; !readTable(path, &bytes, &reason))
        return unchanged(kReadCause, reason);
    QString text = QString::fromUtf8(bytes);
    if (!withLibraryRow(tableKind, libraryName, buildLibraryRow(libraryName, uri, description),
                        &text))
        return unchanged(kUnbalancedCause);

    QString reason;
    if (!CheckedFileWrite::replaceWith(path, text.toUtf8(), &reason))
        return unchanged(kWriteCause, reason);
    qDebug() << "KiCadLibraryTableManager: Updated project library table:" << path;
    return true;
}

bool KiCadLibraryTableManager::writeImportGuide(const QString &outputDirectory)
{
    if (QString reason; !FolderMaker::make(outputDirectory, &reason)) {
        qWarning()
            << "KiCadLibraryTableManager: Failed to create output directory for import guide:"
            << outputDirectory << reason;
        return false;
    }
    const QString path = QDir(outputDirectory).filePath(QStringLiteral("KiCad_IMPORT.md"));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        qWarning() << "KiCadLibraryTableManager: Failed to open import guide:" << path
                   << CheckedFileWrite::whyNotOpened(file);
        return false;
    }
    if (!CheckedFileWrite::writeAll(file, importGuideText(outputDirectory).toUtf8()) ||
        !CheckedFileWrite::commit(file)) {
        qWarning() << "KiCadLibraryTableManager: Failed to commit import guide:" << path
                   << CheckedFileWrite::reasonOf(file);
        file.cancelWriting();
        return false;
    }
    return true;
}

void KiCadLibraryTableManager::setTableLockWaitMs(int milliseconds)
{
    tableLockWaitMs = milliseconds >= 0 ? milliseconds : kDefaultTableLockWaitMs;
}

bool KiCadLibraryTableManager::isTableFileName(const QString &fileName)
{
    return fileName == QLatin1String("sym-lib-table") || fileName == QLatin1String("fp-lib-table");
}

bool KiCadLibraryTableManager::isRegistrationFile(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    return isTableFileName(name) || name == QLatin1String("KiCad_IMPORT.md");
}

void KiCadLibraryTableManager::stageRegistration(
    TempFileManager &manager, bool symbols, const QString &outputDirectory,
    const QString &libraryName, const QString &libraryPath, const QString &description,
    LibraryCommitGroup::Preparation &preparation, const RunStop &stop)
{
    const auto planned = [&preparation](const QString &finalPath) {
        const QString path = QDir::cleanPath(QFileInfo(finalPath).absoluteFilePath());
        for (const CommitEntry &entry : preparation.planned + preparation.added) {
            if (QDir::cleanPath(QFileInfo(entry.finalPath).absoluteFilePath()) == path)
                return true;
        }
        return false;
    };
    const auto stage = [&](const QString &finalPath, const QByteArray &bytes) {
        const QString staged = manager.createSymbolTempPath(QStringLiteral("corvane-registration-"),
                                                            QFileInfo(finalPath).fileName());
        if (QString reason; !writeStaged(staged, bytes, &reason)) {
            preparation.notices.append(
                unchangedNotice(finalPath, kWriteCause,
                                staged.isEmpty() ? manager.lastError() : reason, libraryName));
            return false;
        }
        // A table or guide names the libraries: it goes in after them.
        CommitEntry listing{staged, finalPath, false};
        listing.rank = CommitRank::Listing;
        preparation.added.append(listing);
        return true;
    };

    const QString project = findProjectDirectory(outputDirectory);
    if (project.isEmpty()) {
        const QString guide = QDir(outputDirectory).filePath(QStringLiteral("KiCad_IMPORT.md"));
        if (!planned(guide))
            stage(guide, importGuideText(outputDirectory).toUtf8());
        return;
    }
    const QString tableFileName =
        symbols ? QStringLiteral("sym-lib-table") : QStringLiteral("fp-lib-table");
    const QString path = QDir(project).filePath(tableFileName);
    // A table left as it is: the libraries are written all the same, and the user is told
    // which row to add by hand.
    const auto unchanged = [&](const Cause &cause, const QString &reason = QString()) {
        preparation.notices.append(unchangedNotice(path, cause, reason, libraryName));
    };
    if (QFileInfo(path).isSymLink())
        return unchanged(kLinkCause);
    CommitCheckpoints::reach(QStringLiteral("shared-file-read"));
    // Held until the commit has ended: a run of another library into the same project reads
    // the table only once this one's row is in place.
    std::unique_ptr<CommitLock> lock = tableLock(project, tableFileName);
    if (!lock->tryLock(tableLockWaitMs, tableWait(stop, path))) {
        if (lock->error() == CommitLock::Error::Stopped)
            return;
        return lock->error() == CommitLock::Error::Held
                   ? unchanged(kHeldCause)
                   : unchanged(kLockCause, lock->errorString());
    }
    const bool existed = QFileInfo::exists(path);
    QByteArray read;
    if (QString reason; !readTable(path, &read, &reason))
        return unchanged(kReadCause, reason);
    const QString tableKind =
        symbols ? QStringLiteral("sym_lib_table") : QStringLiteral("fp_lib_table");
    const QString row =
        buildLibraryRow(libraryName, makeProjectRelativeUri(project, libraryPath), description);
    QString text = QString::fromUtf8(read);
    if (!withLibraryRow(tableKind, libraryName, row, &text))
        return unchanged(kUnbalancedCause);
    if (!stage(path, text.toUtf8()))
        return;
    preparation.held.append(std::make_shared<StagedTableLock>(std::move(lock)));
    // Recorded by the commit: the start that finishes it after the table has changed adds the
    // row to the table as it is then (addRecordedRow).
    preparation.added.last().tableRowName = libraryName;
    preparation.added.last().tableRow = row;
    // The lock keeps other runs of this program out, not the start that finishes a killed
    // run's commit before this one's: should that put the killed run's table in place, the
    // row is added to that table again.
    const QString staged = preparation.added.constLast().tempPath;
    preparation.added.last().remerge = [=](QString *reason) {
        if (QFileInfo(path).isSymLink()) {
            *reason = QStringLiteral("the library table is now a link");
            return false;
        }
        QByteArray now;
        if (!readTable(path, &now, reason))
            return false;
        if (QFileInfo::exists(path) == existed && now == read)
            return true;
        QString merged = QString::fromUtf8(now);
        if (!withLibraryRow(tableKind, libraryName, row, &merged)) {
            *reason = QStringLiteral("the library table is not one balanced list");
            return false;
        }
        if (!writeStaged(staged, merged.toUtf8(), reason))
            return false;
        qInfo() << "KiCadLibraryTableManager: The library table changed since it was read, "
                   "the row is added to it again:"
                << path;
        return true;
    };
}

bool KiCadLibraryTableManager::isTableRow(const QString &libraryName, const QString &row)
{
    static const QRegularExpression shape(QStringLiteral("^  \\(lib \\(name \"[^\\n]*\\)\\)$"));
    return !libraryName.isEmpty() && shape.match(row).hasMatch() && outerListEnd(row) >= 0 &&
           row.startsWith(QStringLiteral("  (lib (name %1)").arg(tableString(libraryName)));
}

bool KiCadLibraryTableManager::addRecordedRow(const QString &tablePath, const QString &libraryName,
                                              const QString &row, bool *changed, QString *cause,
                                              QString *reason, const RunStop &stop)
{
    *changed = false;
    const QFileInfo info(tablePath);
    const auto unchanged = [&](const Cause &why, const QString &systemReason = QString()) {
        logUnchanged(tablePath, why, systemReason, libraryName);
        *cause = QLatin1String(why.key);
        *reason = systemReason;
        return false;
    };
    if (!isTableFileName(info.fileName()) || !isTableRow(libraryName, row))
        return unchanged(kUnbalancedCause);
    const QString tableKind = info.fileName() == QLatin1String("sym-lib-table")
                                  ? QStringLiteral("sym_lib_table")
                                  : QStringLiteral("fp_lib_table");
    if (info.isSymLink()) {
        // The user's link is never written through; a table it leads to that lists the
        // library as the run would have needs nothing (one the run put in place before the
        // link was made).
        QByteArray bytes;
        QString text;
        QString unread;
        if (info.isFile() && readTable(tablePath, &bytes, &unread)) {
            text = QString::fromUtf8(bytes);
            if (withLibraryRow(tableKind, libraryName, row, &text) && text.toUtf8() == bytes)
                return true;
        }
        return unchanged(kLinkCause);
    }
    // Another run of this program reads and writes the table under its lock: the row goes in
    // once it has let go. A run of this process that holds it for its staged table (this start
    // finishes the killed run's commit on that run's way to its own) merges its own row again
    // from what is there when it commits.
    const std::unique_ptr<CommitLock> lock = tableLock(info.path(), info.fileName());
    if (!heldForAStagedTable(lock->fileName()) &&
        !lock->tryLock(tableLockWaitMs, tableWait(stop, tablePath)))
        // Given up at the stop: left as after the wait.
        return lock->error() == CommitLock::Error::Held ||
                       lock->error() == CommitLock::Error::Stopped
                   ? unchanged(kHeldCause)
                   : unchanged(kLockCause, lock->errorString());
    QByteArray bytes;
    if (QString why; !readTable(tablePath, &bytes, &why))
        return unchanged(kReadCause, why);
    QString text = QString::fromUtf8(bytes);
    if (!withLibraryRow(tableKind, libraryName, row, &text))
        return unchanged(kUnbalancedCause);
    if (text.toUtf8() == bytes)
        return true;
    QString notSaved;
    if (!CheckedFileWrite::replaceWith(tablePath, text.toUtf8(), &notSaved))
        return unchanged(kWriteCause, notSaved);
    qInfo() << "KiCadLibraryTableManager: Added the row of an interrupted conversion to the "
               "library table as it is now:"
            << tablePath << libraryName;
    *changed = true;
    return true;
}

bool KiCadLibraryTableManager::holdsRecordedRow(const QString &tablePath, const QString &row)
{
    QByteArray bytes;
    QString unread;
    if (row.trimmed().isEmpty() || !QFileInfo(tablePath).isFile() ||
        !readTable(tablePath, &bytes, &unread))
        return false;
    const QString wanted = row.trimmed();
    const QStringList lines = QString::fromUtf8(bytes).split(QLatin1Char('\n'));
    return std::any_of(lines.cbegin(), lines.cend(),
                       [&wanted](const QString &line) { return line.trimmed() == wanted; });
}

QString KiCadLibraryTableManager::unchangedTableNotice(const QString &tablePath,
                                                       const QString &cause,
                                                       const QString &systemReason,
                                                       const QString &libraryName)
{
    return unchangedText(tablePath, causeOf(cause), systemReason, libraryName);
}

bool KiCadLibraryTableManager::isByHandNotice(const QString &line)
{
    // The two lines in the current language, their placeholders standing for any text.
    static const QRegularExpression placeholder(QStringLiteral("%[1-9]"));
    for (const char *source : {kTableUnchangedSource, kGuideUnwrittenSource}) {
        QStringList parts =
            QCoreApplication::translate("ExportMessages", source).split(placeholder);
        for (QString &part : parts)
            part = QRegularExpression::escape(part);
        const QString pattern = parts.join(QStringLiteral(".*"));
        if (QRegularExpression(QRegularExpression::anchoredPattern(pattern),
                               QRegularExpression::DotMatchesEverythingOption)
                .match(line)
                .hasMatch())
            return true;
    }
    return false;
}

} // namespace Corvane
