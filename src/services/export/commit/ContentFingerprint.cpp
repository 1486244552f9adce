#include "services/export/commit/ContentFingerprint.h"

#include "core/i18n/WriterMessages.h"
#include "services/export/commit/CommitPaths.h"
#include "services/export/commit/FileMoves.h"
#include "services/export/commit/FileSystemClock.h"
#include "utils/ContentHash.h"
#include "utils/FolderListing.h"
#include "utils/RunWait.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStringList>

#include <filesystem>
#include <system_error>

#include <algorithm>
#include <vector>

#ifdef Q_OS_UNIX
#include <climits>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace Corvane {

namespace {

const QLatin1String kFastFingerprintPrefix("xxh64:");
const QLatin1String kIdentityFingerprintPrefix("ident:");
const QLatin1String kSinceFingerprintPrefix("since:");

#ifdef Q_OS_UNIX
// A file system clock is waited for at most this long for its next tick (a
// file system that keeps times in seconds ticks within a second).
constexpr int kClockTickWaitMs = 2000;
#endif

// Files are read in blocks of this size, never held whole.
constexpr qint64 kFingerprintReadBlock = qint64(1) << 20;

// The size and fast content hash of an open file, read in large blocks without the file's own
// buffer. False when a read fails.
bool hashFileFast(QFile *file, QByteArray *block, qint64 *size, quint64 *hash)
{
    if (block->size() < kFingerprintReadBlock)
        block->resize(kFingerprintReadBlock);
    ContentHash content;
    qint64 total = 0;
    for (;;) {
        const qint64 read = file->read(block->data(), kFingerprintReadBlock);
        if (read < 0)
            return false;
        if (read == 0)
            break;
        content.addData(QByteArrayView(block->constData(), read));
        total += read;
    }
    *size = total;
    *hash = content.result();
    return true;
}

// Sixteen lowercase hexadecimal digits.
QString fingerprintHex64(quint64 value)
{
    return QStringLiteral("%1").arg(value, 16, 16, QLatin1Char('0'));
}

// The line that describes a file: its path below the root (empty for the root), size and
// content hash. A path is its names' bytes as the system gives them (the UTF-8 of the text of a
// name that is text).
QByteArray fileLine(const QByteArray &relative, qint64 size, quint64 hash)
{
    return "f " + relative + ' ' + QByteArray::number(size) + ' ' +
           fingerprintHex64(hash).toLatin1();
}

// The fingerprint of the description `lines`.
QString fingerprintOfLines(const QList<QByteArray> &lines)
{
    ContentHash hash;
    for (const QByteArray &line : lines) {
        hash.addData(line);
        hash.addData(QByteArrayView("\n"));
    }
    return kFastFingerprintPrefix + fingerprintHex64(hash.result());
}

#ifdef Q_OS_UNIX
// The line of a link: its path below the root and its target. False when it cannot be read.
bool describeLink(const QByteArray &path, const QByteArray &relative, QList<QByteArray> *lines)
{
    QByteArray target(PATH_MAX, Qt::Uninitialized);
    const ssize_t length = ::readlink(path.constData(), target.data(), size_t(target.size()));
    target.truncate(qsizetype(std::max<ssize_t>(length, 0)));
    lines->append("l " + relative + ' ' + target);
    return length >= 0;
}

// The size and fast content hash of the regular file at `path`, opened without following a
// link and without waiting for a writer. False when it is no regular file or a read fails.
bool hashRegularFile(const QByteArray &path, QByteArray *block, qint64 *size, quint64 *hash)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat info;
    QFile file;
    const bool hashed = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
                        file.open(fd, QIODevice::ReadOnly | QIODevice::Unbuffered) &&
                        hashFileFast(&file, block, size, hash);
    file.close();
    ::close(fd);
    return hashed;
}

// One line per entry of a tree for its fingerprint: kind, path below the root, and for a file
// its size and content hash, for a link its target. Names are taken in byte order, every name
// whatever its bytes. False when a file cannot be read. `block` is the read buffer, shared by
// the files of one tree.
bool describeTreeEntry(const QByteArray &path, const QByteArray &relative, FolderListing::Kind kind,
                       QByteArray *block, QList<QByteArray> *lines)
{
    if (kind == FolderListing::Kind::Link)
        return describeLink(path, relative, lines);
    if (kind == FolderListing::Kind::Folder) {
        lines->append("d " + relative);
        QList<FolderListing::Entry> entries;
        bool ok = FolderListing::listSorted(path, &entries);
        for (const FolderListing::Entry &entry : std::as_const(entries)) {
            const QByteArray below = relative.isEmpty() ? entry.name : relative + '/' + entry.name;
            ok = describeTreeEntry(FolderListing::join(path, entry.name), below, entry.kind, block,
                                   lines) &&
                 ok;
        }
        return ok;
    }
    // A pipe, socket or device has no content of its own to compare (and opening a pipe would
    // wait for a writer): it is unreadable.
    qint64 size = 0;
    quint64 hash = 0;
    if (kind != FolderListing::Kind::File || !hashRegularFile(path, block, &size, &hash))
        return false;
    lines->append(fileLine(relative, size, hash));
    return true;
}

QString fingerprintOf(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    FolderListing::Kind kind = FolderListing::Kind::Other;
    if (path.isEmpty() || !FolderListing::kindOf(native, &kind))
        return QString();
    QList<QByteArray> lines;
    QByteArray block;
    if (!describeTreeEntry(native, QByteArray(), kind, &block, &lines)) {
        // Unreadable content is never taken for any other.
        return QStringLiteral("unreadable:") +
               QString::number(QRandomGenerator::global()->generate64(), 16);
    }
    return fingerprintOfLines(lines);
}
#else
QString fingerprintOf(const QString &path)
{
    if (path.isEmpty() || !FileMoves::occupied(path))
        return QString();
    QFile file(path);
    QByteArray block;
    qint64 size = 0;
    quint64 hash = 0;
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly | QIODevice::Unbuffered) ||
        !hashFileFast(&file, &block, &size, &hash))
        return QStringLiteral("unreadable:") +
               QString::number(QRandomGenerator::global()->generate64(), 16);
    return fingerprintOfLines({fileLine(QByteArray(), size, hash)});
}
#endif

#ifdef Q_OS_UNIX
qint64 nanosecondsOf(const timespec &time)
{
    return qint64(time.tv_sec) * 1000000000 + time.tv_nsec;
}

// The names in a folder, in byte order. False when it cannot be listed.
bool namesIn(const QByteArray &path, std::vector<QByteArray> *names)
{
    QList<FolderListing::Entry> entries;
    if (!FolderListing::listSorted(path, &entries))
        return false;
    names->reserve(size_t(entries.size()));
    for (FolderListing::Entry &entry : entries)
        names->push_back(std::move(entry.name));
    return true;
}
#endif

// Adds one line per entry of a tree to `hash`, by what the file system tells of it: kind, path
// below the root, and for a file its size, inode and times, for a link its target. The root's
// own entry says only that it is a folder: a rename of the tree changes its times. Names are
// taken in byte order, each entry is asked once (no listing that asks again). False when an
// entry cannot be read.
bool hashTreeIdentity(const QByteArray &path, const QByteArray &relative, bool isRoot,
                      ContentHash *hash)
{
#ifdef Q_OS_UNIX
    struct stat info;
    if (::lstat(path.constData(), &info) != 0)
        return false;
    const auto line = [hash](const QByteArray &text) {
        hash->addData(text);
        hash->addData(QByteArrayView("\n"));
    };
    if (S_ISLNK(info.st_mode)) {
        QByteArray target(PATH_MAX, Qt::Uninitialized);
        const ssize_t length = ::readlink(path.constData(), target.data(), size_t(target.size()));
        if (length < 0)
            return false;
        target.truncate(qsizetype(length));
        line("l " + relative + ' ' + target);
        return true;
    }
    if (S_ISREG(info.st_mode) && !isRoot) {
        const auto nanoseconds = [](const timespec &time) {
            return QByteArray::number(nanosecondsOf(time));
        };
        line("f " + relative + ' ' + QByteArray::number(qint64(info.st_size)) + ' ' +
             QByteArray::number(quint64(info.st_ino)) + ' ' + nanoseconds(info.st_mtim) + ' ' +
             nanoseconds(info.st_ctim));
        return true;
    }
    if (!S_ISDIR(info.st_mode))
        return false;
    line("d " + relative);
    std::vector<QByteArray> names;
    if (!namesIn(path, &names))
        return false;
    bool ok = true;
    for (const QByteArray &name : names) {
        const QByteArray below = relative.isEmpty() ? name : relative + '/' + name;
        ok = hashTreeIdentity(path + '/' + name, below, false, hash) && ok;
    }
    return ok;
#else
    Q_UNUSED(path)
    Q_UNUSED(relative)
    Q_UNUSED(isRoot)
    Q_UNUSED(hash)
    return false;
#endif
}

#ifdef Q_OS_UNIX
// The "since:" description of the folder at `path` with the time `since`: the root's inode,
// the time and a hash of the root's names. Empty when the root is no folder or is unreadable.
QByteArray sinceDescription(const QByteArray &path, qint64 since)
{
    struct stat info;
    std::vector<QByteArray> names;
    if (::lstat(path.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || !namesIn(path, &names))
        return QByteArray();
    ContentHash hash;
    for (const QByteArray &name : names) {
        hash.addData(name);
        hash.addData(QByteArrayView("\n"));
    }
    return QByteArray(kSinceFingerprintPrefix.data()) + QByteArray::number(quint64(info.st_ino)) +
           '.' + QByteArray::number(since) + '.' + fingerprintHex64(hash.result()).toLatin1();
}

// Whether no entry below the folder `path` (on the device `device`) changed at or after `since`
// (nanoseconds of the file system's clock). The root itself is not asked: a rename of the tree
// changes its change time. An entry of another file system (one mounted inside the tree) is not
// told by this one's times: it counts as changed.
bool unchangedBelow(const QByteArray &path, dev_t device, qint64 since)
{
    std::vector<QByteArray> names;
    if (!namesIn(path, &names))
        return false;
    for (const QByteArray &name : names) {
        const QByteArray below = path + '/' + name;
        struct stat info;
        if (::lstat(below.constData(), &info) != 0 || info.st_dev != device ||
            nanosecondsOf(info.st_ctim) >= since)
            return false;
        if (S_ISDIR(info.st_mode) && !unchangedBelow(below, device, since))
            return false;
    }
    return true;
}

// Whether the tree at `path` holds the "since:" description `fingerprint`. Never on a file
// system whose change times can be set (a journal of an earlier version may hold one made
// there), nor while the file system's clock reads earlier than the description's time: a
// change made after the clock was set back carries a time before it.
bool holdsSince(const QString &path, const QString &fingerprint)
{
    const QStringList parts = fingerprint.mid(kSinceFingerprintPrefix.size()).split('.');
    bool ok = parts.size() == 3;
    const qint64 since = ok ? parts.at(1).toLongLong(&ok) : 0;
    qint64 now = 0;
    if (!ok || !FileSystemClock::keepsChangeTimesAt(path) ||
        !FileSystemClock::now(QFileInfo(path).path(), &now) || now < since)
        return false;
    const QByteArray native = QFile::encodeName(path);
    struct stat root;
    return ::lstat(native.constData(), &root) == 0 &&
           sinceDescription(native, since) == fingerprint.toLatin1() &&
           unchangedBelow(native, root.st_dev, since);
}
#endif

} // namespace

QString ContentFingerprint::asOfNow(const QString &path, const QString &clockPath,
                                    const RunStop &stop)
{
#ifdef Q_OS_UNIX
    if (path.isEmpty() || !FileMoves::occupied(path))
        return QString();
    // Where anyone can set a time, neither when the tree was seen nor what its entries are
    // tells a change: only what they hold.
    if (!FileSystemClock::keepsChangeTimesAt(path))
        return of(path);
    // The file system's clock, read as the change time a touch gives the clock entry. It ticks
    // coarsely (milliseconds, or seconds on some file systems): the time taken is the first
    // tick after the present one, so that every entry of the tree changed before it and every
    // later change is at it or after it.
    const QByteArray clock = QFile::encodeName(clockPath);
    const auto touched = [&clock](qint64 *time) {
        struct stat info;
        if (::utimensat(AT_FDCWD, clock.constData(), nullptr, AT_SYMLINK_NOFOLLOW) != 0 ||
            ::lstat(clock.constData(), &info) != 0)
            return false;
        *time = nanosecondsOf(info.st_ctim);
        return true;
    };
    qint64 present = 0;
    qint64 next = 0;
    bool ticked = touched(&present);
    if (ticked) {
        const QString shown = CommitPaths::native(path);
        RunWait wait(
            stop,
            [shown] {
                return CommitMessages::text(QT_TRANSLATE_NOOP("CommitMessages",
                                                              "正在等待 %1 所在文件系统的时钟走动"))
                    .arg(shown);
            },
            [shown] {
                return CommitMessages::text(
                           QT_TRANSLATE_NOOP("CommitMessages",
                                             "已停止等待 %1 所在文件系统的时钟：按其条目描述它"))
                    .arg(shown);
            });
        bool readable = true;
        const RunWait::Outcome outcome = wait.until(
            [&] {
                readable = touched(&next);
                return !readable || next > present;
            },
            kClockTickWaitMs, 1);
        ticked = outcome == RunWait::Outcome::Ready && readable;
    }
    if (ticked) {
        const QByteArray description = sinceDescription(QFile::encodeName(path), next);
        if (!description.isEmpty())
            return QString::fromLatin1(description);
    }
    // Without a clock that ticks (or of a root that is no folder) the tree is described by its
    // entries.
#endif
    return identityOf(path);
}

QString ContentFingerprint::identityOf(const QString &path)
{
    if (path.isEmpty() || !FileMoves::occupied(path))
        return QString();
    ContentHash hash;
    if (!hashTreeIdentity(QFile::encodeName(path), QByteArray(), true, &hash))
        return QStringLiteral("unreadable:") +
               QString::number(QRandomGenerator::global()->generate64(), 16);
    return kIdentityFingerprintPrefix + fingerprintHex64(hash.result());
}

QString ContentFingerprint::ofKind(const QString &path, const QString &fingerprint)
{
#ifdef Q_OS_UNIX
    // Told only by a walk that compares: what a tree that changed is, is no description.
    if (fingerprint.startsWith(kSinceFingerprintPrefix)) {
        return holdsSince(path, fingerprint) ? fingerprint
                                             : QStringLiteral("changed-since:") + fingerprint;
    }
#endif
    return fingerprint.startsWith(kIdentityFingerprintPrefix) ? identityOf(path) : of(path);
}

QString ContentFingerprint::of(const QString &path)
{
    return fingerprintOf(path);
}

QString ContentFingerprint::ofFileContent(qint64 size, quint64 contentHash)
{
    return fingerprintOfLines({fileLine(QByteArray(), size, contentHash)});
}

bool ContentFingerprint::holds(const QString &path, const QString &fingerprint)
{
    return !fingerprint.isEmpty() && ofKind(path, fingerprint) == fingerprint;
}

} // namespace Corvane
