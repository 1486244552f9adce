/*
 * Reads folders entry by entry and handles entry names as raw bytes. visit() does the reading;
 * list() collects what it hands over, and listSorted() puts that in order. On Unix a failed call
 * is explained by errno, which visit() keeps intact across closedir(). isTextName() and
 * readableName() both step through a name with the same UTF-8 check, so a name is text exactly
 * when the readable form has no byte written out.
 */
#include "utils/FolderListing.h"

#include <QFile>

#include <algorithm>
#include <atomic>

#include <cerrno>

#ifdef Q_OS_UNIX
#include <dirent.h>
#include <sys/stat.h>
#else
#include <QDir>
#include <QFileInfo>
#endif

namespace Corvane {

namespace {

// Shared by all threads. Relaxed order is enough, as the number stands alone and no other data is
// published through it.
std::atomic<quint64> entriesReadSoFar{0};

#ifdef Q_OS_UNIX
// Expects a mode from lstat(); one from stat() describes a link's target and would never give
// Link.
FolderListing::Kind kindOfMode(mode_t mode)
{
    if (S_ISLNK(mode))
        return FolderListing::Kind::Link;
    if (S_ISDIR(mode))
        return FolderListing::Kind::Folder;
    if (S_ISREG(mode))
        return FolderListing::Kind::File;
    return FolderListing::Kind::Other;
}
#endif

// The length of the valid UTF-8 sequence at `at` (1 to 4), or 0 when its bytes are none: a
// stray or missing continuation byte, an overlong form, a surrogate, or beyond U+10FFFF.
qsizetype utf8SequenceLength(const QByteArray &bytes, qsizetype at)
{
    const uchar lead = uchar(bytes.at(at));
    if (lead < 0x80)
        return 1;
    // `lowest` is the smallest code point that needs this many bytes, which is how overlong forms
    // are found. C3 A9 gives 3 << 6 | 0x29 = 0xE9, at least 0x80, so its length is 2; C0 80 gives
    // 0 and is refused.
    qsizetype length = 0;
    uint lowest = 0;
    uint point = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        lowest = 0x80;
        point = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        lowest = 0x800;
        point = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        lowest = 0x10000;
        point = lead & 0x07;
    } else {
        return 0;
    }
    // Must come before the loop, which would otherwise read past the end of a name cut off within
    // a sequence.
    if (at + length > bytes.size())
        return 0;
    for (qsizetype i = 1; i < length; ++i) {
        const uchar next = uchar(bytes.at(at + i));
        if ((next & 0xC0) != 0x80)
            return 0;
        point = (point << 6) | (next & 0x3F);
    }
    if (point < lowest || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF))
        return 0;
    return length;
}

} // namespace

bool FolderListing::list(const QByteArray &folder, QList<Entry> *entries)
{
    // Appends, so what the list already held stays; always answering true makes visit() read to
    // the end.
    return visit(folder, [entries](const Entry &entry) {
        entries->append(entry);
        return true;
    });
}

bool FolderListing::visit(const QByteArray &folder, const std::function<bool(const Entry &)> &take)
{
#ifdef Q_OS_UNIX
    DIR *dir = ::opendir(folder.constData());
    if (dir == nullptr)
        return false;
    bool complete = true;
    for (;;) {
        // readdir() returns null both at the end and on failure, and only errno tells them apart.
        // It is cleared in every round because `take` or kindOf() may have left a value in it.
        errno = 0;
        const dirent *found = ::readdir(dir);
        if (found == nullptr) {
            complete = errno == 0;
            break;
        }
        entriesReadSoFar.fetch_add(1, std::memory_order_relaxed);
        const char *name = found->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
            continue;
        Entry entry{QByteArray(name), Kind::Other};
        switch (found->d_type) {
        case DT_REG:
            entry.kind = Kind::File;
            break;
        case DT_DIR:
            entry.kind = Kind::Folder;
            break;
        case DT_LNK:
            entry.kind = Kind::Link;
            break;
        case DT_UNKNOWN:
            // Some file systems (XFS of old, some FUSE ones) leave the kind to be asked.
            if (!kindOf(join(folder, entry.name), &entry.kind)) {
                // The `continue` belongs to the outer loop, so the vanished entry never reaches
                // `take`. After another failure the entry is still reported, as Other.
                if (errno == ENOENT)
                    continue; // removed since it was listed
                entry.kind = Kind::Other;
            }
            break;
        default:
            break;
        }
        // `complete` is still true here, so a stop asked for by `take` counts as success.
        if (!take(entry))
            break;
    }
    // closedir() may change errno, and the caller needs the value readdir() left.
    const int code = errno;
    ::closedir(dir);
    errno = code;
    return complete;
#else
    const QFileInfoList found =
        QDir(QFile::decodeName(folder))
            .entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &info : found) {
        entriesReadSoFar.fetch_add(1, std::memory_order_relaxed);
        // The link test goes first, since isDir() and isFile() answer for the link's target.
        const Kind kind = info.isSymLink() ? Kind::Link
                          : info.isDir()   ? Kind::Folder
                          : info.isFile()  ? Kind::File
                                           : Kind::Other;
        if (!take({QFile::encodeName(info.fileName()), kind}))
            return true;
    }
    // An empty list looks the same for an empty folder and for a missing one, so the folder itself
    // is asked.
    return QFileInfo(QFile::decodeName(folder)).isDir();
#endif
}

quint64 FolderListing::entriesRead()
{
    return entriesReadSoFar.load(std::memory_order_relaxed);
}

bool FolderListing::listSorted(const QByteArray &folder, QList<Entry> *entries)
{
    const bool listed = list(folder, entries);
    // Also sorts what was read before a failure. Order is by byte value, so "B" (0x42) comes
    // before "a" (0x61).
    std::sort(entries->begin(), entries->end(),
              [](const Entry &a, const Entry &b) { return a.name < b.name; });
    return listed;
}

bool FolderListing::kindOf(const QByteArray &path, Kind *kind)
{
#ifdef Q_OS_UNIX
    struct stat info;
    if (::lstat(path.constData(), &info) != 0)
        return false;
    *kind = kindOfMode(info.st_mode);
    return true;
#else
    const QFileInfo info(QFile::decodeName(path));
    // exists() follows links and is false for one whose target is gone; isSymLink() still finds
    // that entry.
    if (!info.exists() && !info.isSymLink())
        return false;
    *kind = info.isSymLink() ? Kind::Link
            : info.isDir()   ? Kind::Folder
            : info.isFile()  ? Kind::File
                             : Kind::Other;
    return true;
#endif
}

QByteArray FolderListing::join(const QByteArray &folder, const QByteArray &name)
{
    QByteArray path;
    path.reserve(folder.size() + 1 + name.size());
    path.append(folder);
    if (!folder.endsWith('/'))
        path.append('/');
    path.append(name);
    return path;
}

bool FolderListing::isTextName(const QByteArray &name)
{
    for (qsizetype at = 0; at < name.size();) {
        const qsizetype length = utf8SequenceLength(name, at);
        if (length == 0)
            return false;
        at += length;
    }
    return true;
}

QString FolderListing::readableName(const QByteArray &name)
{
    QString text;
    qsizetype start = 0;
    while (start < name.size()) {
        const qsizetype length = utf8SequenceLength(name, start);
        if (length > 0) {
            text += QString::fromUtf8(name.constData() + start, length);
            start += length;
        } else {
            text +=
                QStringLiteral("\\x%1").arg(uint(uchar(name.at(start))), 2, 16, QLatin1Char('0'));
            // Moves one byte only, so the bytes after a bad lead are tried on their own: in E2 82
            // 41 the first two are written out and the last is kept as "A".
            ++start;
        }
    }
    return text;
}

} // namespace Corvane
