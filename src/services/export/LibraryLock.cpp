/*
 * Keeps two conversions from writing the same library at once, by a lock file in the output folder
 * and a marker file elsewhere that holds the lock's path. acquire() makes the folder, checks what
 * stands in the lock's place, tries the lock and then writes the marker; release(), which the
 * destructor also calls, undoes this. A true result from acquire() does not prove that a lock is
 * held: if the folder or the lock file cannot be made, the run goes on without one, and isHeld()
 * tells the two apart. When the lock is refused, refusal() turns what can be learned about the
 * holder into a message.
 */
#include "services/export/LibraryLock.h"

#include "core/i18n/WriterMessages.h"
#include "export/core/NotRegularFileText.h"
#include "services/export/commit/CommitLock.h"
#include "services/export/commit/CommitPaths.h"
#include "utils/FolderMaker.h"
#include "utils/RegularFileRead.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>

#include <limits>

namespace Corvane {

namespace {

// What the system says when this account reads the lock file; empty when it can.
QString whyUnreadable(const QString &path)
{
    // Without a wait on a FIFO in its place.
    QFile file;
    const RegularFileRead opened = RegularFileRead::open(path, std::numeric_limits<qint64>::max(),
                                                         &file, RegularFileRead::Links::Follow);
    // A missing file counts as readable: the holder may have released the lock between the failed
    // try and this look, and then there is no access problem to report.
    switch (opened.outcome) {
    case RegularFileRead::Outcome::Read:
    case RegularFileRead::Outcome::Missing:
        return QString();
    case RegularFileRead::Outcome::NotRegularFile:
        return NotRegularFileText::kindText(opened.kind);
    default:
        return opened.reason;
    }
}

// Who may delete the lock file at `path`, for a message.
QString whoMayDelete(const QString &path)
{
    // Without an owner name the message can only point to an administrator.
    const QString owner = QFileInfo(path).owner();
    return owner.isEmpty() ? ExportServiceMessages::text(
                                 QT_TRANSLATE_NOOP("ExportServiceMessages", "管理员可以删除它"))
                           : ExportServiceMessages::text(
                                 QT_TRANSLATE_NOOP("ExportServiceMessages",
                                                   "它属于账户“%1”：该账户或管理员可以删除它"))
                                 .arg(owner);
}

} // namespace

LibraryLock::LibraryLock() = default;

LibraryLock::~LibraryLock()
{
    release();
}

QString LibraryLock::lockPath(const QString &outputDirectory, const QString &libraryName)
{
    // For the library "Parts" in "/out" this is "/out/.Parts.corvane-lock". removeStaleLocks()
    // finds lock files by this pattern, so the two must change together.
    return QDir(outputDirectory)
        .filePath(QLatin1Char('.') + libraryName + QStringLiteral(".corvane-lock"));
}

bool LibraryLock::acquire(const QString &outputDirectory, const QString &libraryName,
                          QString *error)
{
    // Made absolute and cleaned so that two spellings of one folder, such as "/out" and "/out/.",
    // compare equal below.
    const QString path =
        QDir::cleanPath(QFileInfo(lockPath(outputDirectory, libraryName)).absoluteFilePath());
    if (m_lock && path == m_path)
        return true;
    // One object holds at most one lock. The old one is given up before the new one is tried, so
    // after a refusal neither is held.
    release();
    if (QString reason; !FolderMaker::make(outputDirectory, &reason)) {
        // The run goes on: the stage that makes the folder says why it cannot.
        qWarning() << "LibraryLock: Cannot create the output folder for the lock:"
                   << outputDirectory << reason;
        return true;
    }
    // Refused before any try: a FIFO would otherwise look like a lock its holder keeps, a link
    // or a folder like one that cannot be read.
    if (const QString refused = placeRefusal(path, outputDirectory, libraryName);
        !refused.isEmpty()) {
        qWarning().noquote() << "LibraryLock:" << refused;
        if (error != nullptr)
            *error = refused;
        return false;
    }
    auto lock = std::make_unique<CommitLock>(path);
    lock->setUnwrittenLockAgeMs(int(m_unreadableLockAge.count()));
    // Looked up before the try, because a successful try leaves a lock file there in any case. It
    // only decides whether a takeover is logged.
    const bool found = QFileInfo::exists(path);
    if (lock->tryLock()) {
        if (found)
            qInfo() << "LibraryLock: Took over the lock file of a conversion that has ended:"
                    << path;
        qDebug() << "LibraryLock: Locked" << path;
        m_lock = std::move(lock);
        m_path = path;
        // A start of any kind finds this lock by the marker, should this run be killed.
        m_markerPath = CommitPaths::stagingMarkersFolder() + QLatin1Char('/') + kMarkerPrefix +
                       QString::number(QRandomGenerator::global()->generate64(), 16);
        // The random 64-bit name keeps runs from writing the same marker. QSaveFile puts the file
        // in place on commit, so a reader does not find half a path.
        QSaveFile marker(m_markerPath);
        if (FolderMaker::make(QFileInfo(m_markerPath).path()) &&
            marker.open(QIODevice::WriteOnly)) {
            marker.write(path.toUtf8());
            // A marker that cannot be written does not cost the run its lock. The path is cleared
            // so that release() has no marker to remove.
            if (!marker.commit())
                m_markerPath.clear();
        } else {
            m_markerPath.clear();
        }
        return true;
    }
    // Nobody else holds the lock here; the file just cannot be made. m_lock stays null, so
    // release() will have nothing to do.
    if (lock->error() == CommitLock::Error::Unwritable) {
        qWarning() << "LibraryLock: Cannot create the lock file, going on without it:" << path
                   << lock->errorString();
        return true;
    }
    const QString text = refusal(*lock, outputDirectory, libraryName);
    qWarning().noquote() << "LibraryLock:" << text;
    if (error != nullptr)
        *error = text;
    return false;
}

QString LibraryLock::placeRefusal(const QString &path, const QString &outputDirectory,
                                  const QString &libraryName)
{
    // Links are not followed, so a link in the lock's place is reported as such even when it leads
    // to a regular file.
    const RegularFileRead::Kind kind =
        RegularFileRead::kindAt(QFile::encodeName(path), RegularFileRead::Links::Refuse);
    if (kind == RegularFileRead::Kind::None)
        return QString();
    // All values go into one arg() call, which replaces the markers in a single pass: a "%2"
    // inside a path is not taken for a marker, as it could be in chained calls.
    return ExportServiceMessages::text(
               QT_TRANSLATE_NOOP("ExportServiceMessages",
                                 "%1 是%2，不是锁文件：无法锁定库“%3”（%4），未做任何更改。"
                                 "请将它移走后重试。"))
        .arg(QDir::toNativeSeparators(path), NotRegularFileText::kindText(kind), libraryName,
             QDir::toNativeSeparators(QDir(outputDirectory).absolutePath()));
}

QString LibraryLock::refusal(const CommitLock &lock, const QString &outputDirectory,
                             const QString &libraryName)
{
    const QString path = lock.fileName();
    // Put in the lock file's place since the look before the try.
    if (const QString refused = placeRefusal(path, outputDirectory, libraryName);
        !refused.isEmpty())
        return refused;
    CommitLock::Record record;
    const bool known = CommitLock::readRecord(path, &record);
    const bool undeletable = lock.error() == CommitLock::Error::Undeletable;
    const QString library = QDir::toNativeSeparators(QDir(outputDirectory).absolutePath());
    const QString file = QDir::toNativeSeparators(path);
    // Asked only when no record was found, to tell a file this account may not read from one that
    // can be read but names no holder. The order of the cases below depends on it: the access
    // problem comes first, because the later messages would mislead if the content was simply out
    // of reach.
    const QString unreadable = known ? QString() : whyUnreadable(path);
    if (!unreadable.isEmpty()) {
        return ExportServiceMessages::text(
                   QT_TRANSLATE_NOOP(
                       "ExportServiceMessages",
                       "库“%1”（%2）被 %3 "
                       "锁定，这是本账户无法读取的锁文件（%"
                       "4）；未做任何更改。如果没有转换在运行，请删除该文件（%5）后重试。"))
            .arg(libraryName, library, file, unreadable, whoMayDelete(path));
    }
    // The file can be read but names no holder, and it could not be deleted. Waiting would not
    // help, so the message asks for the file to be removed.
    if (!known && undeletable) {
        return ExportServiceMessages::text(
                   QT_TRANSLATE_NOOP("ExportServiceMessages",
                                     "库“%1”（%2）被 %3 "
                                     "锁定，这个锁文件没有指明任何转换，且无法删除（%"
                                     "4）；未做任何更改。请删除该文件后重试。"))
            .arg(libraryName, library, file, lock.errorString());
    }
    if (!known) {
        // Just made by a run that has not written its content yet.
        return ExportServiceMessages::text(
                   QT_TRANSLATE_NOOP("ExportServiceMessages",
                                     "库“%1”（%2）正在被另一个转换写入（锁文件 "
                                     "%3）；未做任何更改。请在它完成后重试。"))
            .arg(libraryName, library, file);
    }
    const QString holder = CommitLock::describeHolder(path);
    if (undeletable) {
        return ExportServiceMessages::text(
                   QT_TRANSLATE_NOOP(
                       "ExportServiceMessages",
                       "库“%1”（%2）被 %3 锁定，这是一个已结束的转换的锁文件（%4 "
                       "已不再持有它），且无法删除：%5。未做任何更改。请删除该文件（%6）后重试。"))
            .arg(libraryName, library, file, holder, lock.errorString(), whoMayDelete(path));
    }
    // All three must be false. A single true one, such as a record from this host or one that is
    // being refreshed, leads to the last message, which asks to wait rather than to delete the
    // file.
    if (!record.thisHost && !record.thisKernel && !record.refreshed) {
        // Held by an advisory lock on another host, or by an older version there.
        return ExportServiceMessages::text(
                   QT_TRANSLATE_NOOP("ExportServiceMessages",
                                     "库“%1”（%2）被 %3 锁定（锁文件 "
                                     "%4）；未做任何更改。本机无法判断该进程是否仍在运行：如果 %5 "
                                     "上没有转换在运行，请删除该锁文件后重试。"))
            .arg(libraryName, library, holder, file, record.host);
    }
    return ExportServiceMessages::text(
               QT_TRANSLATE_NOOP(
                   "ExportServiceMessages",
                   "库“%1”（%2）正在被另一个转换写入（%3）；未做任何更改。请在它完成后重试。"))
        .arg(libraryName, library, holder);
}

void LibraryLock::removeStaleLocks(const QString &outputDirectory)
{
    const QDir dir(outputDirectory);
    // The names begin with a dot, and on Unix such files are listed only with QDir::Hidden. The
    // pattern takes in the locks of every library in the folder, not just one.
    const QStringList names = dir.entryList({QStringLiteral(".*.corvane-lock")},
                                            QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names) {
        // Removed only when its holder has ended; a lock that may still be held stays.
        const QString path = dir.filePath(name);
        QString why;
        // A false result has two meanings: with an empty `why` the lock may still be held and is
        // left without a word; with a text its holder has ended but the file could not be removed.
        if (CommitLock::removeIfDead(path, &why))
            qInfo() << "LibraryLock: Removed the lock of a conversion that ended:" << path;
        else if (!why.isEmpty())
            qWarning() << "LibraryLock: Cannot remove the lock file of a conversion that has "
                          "ended:"
                       << path << why;
    }
}

void LibraryLock::release()
{
    // Makes a second call, or the destructor after a refused acquire(), do nothing.
    if (!m_lock)
        return;
    m_lock->unlock();
    qDebug() << "LibraryLock: Released" << m_path;
    // Removed after the unlock: if the run is killed in between, a marker without a lock is left.
    // The other order could leave a lock that no marker leads to.
    if (!m_markerPath.isEmpty())
        QFile::remove(m_markerPath);
    m_markerPath.clear();
    m_lock.reset();
    m_path.clear();
}

bool LibraryLock::isHeld() const
{
    return m_lock != nullptr;
}

} // namespace Corvane
