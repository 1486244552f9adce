/*
 * Opens a file by path, makes sure that it is a regular one within a size bound, and returns its
 * content, its two ends or an open QFile. Each of the three readers starts with a
 * CheckedDescriptor, which either becomes usable with `size` filled in or has already written the
 * failing outcome into the result. The reader then sets Read or a failure of its own.
 * waitingKindAt() and kindAt() only look at a path's status and open nothing.
 */
#include "utils/RegularFileRead.h"
#include "utils/UnshownText.h"

#include <QFile>

#include <algorithm>
#include <utility>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Corvane {

namespace {

// What a file that is not a regular one is.
RegularFileRead::Kind fileKind(mode_t mode)
{
    if (S_ISDIR(mode))
        return RegularFileRead::Kind::Folder;
    if (S_ISFIFO(mode))
        return RegularFileRead::Kind::Fifo;
    if (S_ISCHR(mode))
        return RegularFileRead::Kind::CharacterDevice;
    if (S_ISBLK(mode))
        return RegularFileRead::Kind::BlockDevice;
    if (S_ISSOCK(mode))
        return RegularFileRead::Kind::Socket;
    if (S_ISLNK(mode))
        return RegularFileRead::Kind::SymbolicLink;
    return RegularFileRead::Kind::Other;
}

// What a file that is not a regular one is, for the reason text.
QString fileKindText(mode_t mode)
{
    if (S_ISDIR(mode))
        return CORVANE_FOR_LOG(QStringLiteral("a folder"));
    if (S_ISFIFO(mode))
        return QStringLiteral("a FIFO");
    if (S_ISCHR(mode))
        return CORVANE_FOR_LOG(QStringLiteral("a character device"));
    if (S_ISBLK(mode))
        return CORVANE_FOR_LOG(QStringLiteral("a block device"));
    if (S_ISSOCK(mode))
        return CORVANE_FOR_LOG(QStringLiteral("a socket"));
    if (S_ISLNK(mode))
        return CORVANE_FOR_LOG(QStringLiteral("a symbolic link"));
    return CORVANE_FOR_LOG(QStringLiteral("no regular file"));
}

// Uses a larger unit only when it divides evenly, so the text is exact: 2048 gives "2 KiB", 1536
// gives "1536 bytes".
QString boundText(qint64 bytes)
{
    if (bytes >= 1024 * 1024 && bytes % (1024 * 1024) == 0)
        return QStringLiteral("%1 MiB").arg(bytes / (1024 * 1024));
    if (bytes >= 1024 && bytes % 1024 == 0)
        return QStringLiteral("%1 KiB").arg(bytes / 1024);
    return QStringLiteral("%1 bytes").arg(bytes);
}

QString readFailureText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Reads `count` bytes at `offset` into `out`; false with errno on a failed read. Fewer bytes
// than asked only at the end of the file.
bool preadRange(int fd, qint64 offset, qint64 count, QByteArray *out)
{
    out->resize(count);
    qint64 done = 0;
    while (done < count) {
        // pread() may return less than asked, so the loop goes on behind what it has: 4 of 10
        // bytes read means 6 more at offset + 4. It leaves the descriptor's own position alone, so
        // an open() caller or a second range is not disturbed.
        const ssize_t got = ::pread(fd, out->data() + done, size_t(count - done), offset + done);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (got == 0)
            break;
        done += got;
    }
    // Cuts off the part of the buffer that the end of the file left unfilled.
    out->resize(done);
    return true;
}

// An opened, checked descriptor; closed when it goes.
class CheckedDescriptor
{
public:
    CheckedDescriptor(const QString &path, qint64 maxBytes, RegularFileRead::Links links,
                      RegularFileRead &result)
    {
        // O_NONBLOCK keeps the open of a FIFO without a writer from waiting, O_NOCTTY keeps a
        // terminal from becoming the controlling one, and O_CLOEXEC keeps the descriptor out of
        // programs started meanwhile.
        int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
        // O_NOFOLLOW concerns the last part of the path only; links among the folders above it are
        // still followed.
        if (links == RegularFileRead::Links::Refuse)
            flags |= O_NOFOLLOW;
        const QByteArray name = QFile::encodeName(path);
        do {
            m_fd = ::open(name.constData(), flags);
        } while (m_fd < 0 && errno == EINTR);
        if (m_fd < 0) {
            // Saved because the lstat() or stat() below may overwrite errno before the reason text
            // is made.
            const int error = errno;
            // ENOTDIR means that a file stands where the path needs a folder, as in "a.txt/b", so
            // nothing can be at the path.
            if (error == ENOENT || error == ENOTDIR) {
                result.outcome = RegularFileRead::Outcome::Missing;
            } else if (error == ELOOP && links == RegularFileRead::Links::Refuse) {
                result.outcome = RegularFileRead::Outcome::NotRegularFile;
                result.kind = RegularFileRead::Kind::SymbolicLink;
                result.reason =
                    CORVANE_FOR_LOG(QStringLiteral("a symbolic link, not a regular file"));
            } else if (struct stat status = {}; (links == RegularFileRead::Links::Refuse
                                                     ? ::lstat(name.constData(), &status)
                                                     : ::stat(name.constData(), &status)) == 0 &&
                                                !S_ISREG(status.st_mode)) {
                // A socket cannot be opened at all: still told for what it is.
                result.outcome = RegularFileRead::Outcome::NotRegularFile;
                result.kind = fileKind(status.st_mode);
                result.reason = fileKindText(status.st_mode) +
                                CORVANE_FOR_LOG(QStringLiteral(", not a regular file"));
            } else {
                result.outcome = RegularFileRead::Outcome::Unreadable;
                result.reason = readFailureText(error);
            }
            return;
        }
        struct stat status = {};
        // Asks the open descriptor and not the path, so the file judged is the one that will be
        // read, even if the path is given to another file meanwhile.
        if (::fstat(m_fd, &status) != 0) {
            result.outcome = RegularFileRead::Outcome::Unreadable;
            result.reason = readFailureText(errno);
            return;
        }
        // Reached by what opens without trouble, such as a folder or a FIFO.
        if (!S_ISREG(status.st_mode)) {
            result.outcome = RegularFileRead::Outcome::NotRegularFile;
            result.kind = fileKind(status.st_mode);
            result.reason = fileKindText(status.st_mode) +
                            CORVANE_FOR_LOG(QStringLiteral(", not a regular file"));
            return;
        }
        result.size = qint64(status.st_size);
        // A file of exactly `maxBytes` passes. `size` is already set, so a caller also learns it
        // for a file that is too large.
        if (result.size > maxBytes) {
            result.outcome = RegularFileRead::Outcome::TooLarge;
            result.reason = CORVANE_FOR_LOG(QStringLiteral("%1, more than the bound of %2"))
                                .arg(boundText(result.size), boundText(maxBytes));
            return;
        }
        m_usable = true;
    }
    ~CheckedDescriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    // A copy would close the same descriptor a second time.
    CheckedDescriptor(const CheckedDescriptor &) = delete;
    CheckedDescriptor &operator=(const CheckedDescriptor &) = delete;

    bool usable() const { return m_usable; }
    int fd() const { return m_fd; }
    // The descriptor, no longer closed here.
    int release() { return std::exchange(m_fd, -1); }

private:
    // -1 stands for nothing to close: the open failed or release() gave the descriptor away.
    int m_fd = -1;
    bool m_usable = false;
};

// Takes its reason from errno, so it must directly follow the failed call. Clearing both buffers
// keeps a half-filled one from reaching the caller.
void markReadFailure(RegularFileRead &result)
{
    result.outcome = RegularFileRead::Outcome::Unreadable;
    result.reason = readFailureText(errno);
    result.bytes.clear();
    result.tail.clear();
}

} // namespace

RegularFileRead RegularFileRead::whole(const QString &path, qint64 maxBytes, Links links)
{
    RegularFileRead result;
    const CheckedDescriptor file(path, maxBytes, links, result);
    if (!file.usable())
        return result;
    // One byte past the bound: a file that grew past it since fstat is told by its size.
    if (!preadRange(file.fd(), 0, std::min(result.size, maxBytes) + 1, &result.bytes)) {
        markReadFailure(result);
        return result;
    }
    // With a bound of 100 and a file of 100 bytes at fstat(), 101 are asked for; getting all 101
    // shows that the file has grown.
    if (result.bytes.size() > maxBytes) {
        result.outcome = Outcome::TooLarge;
        result.reason = CORVANE_FOR_LOG(QStringLiteral("grew past the bound of %1 while read"))
                            .arg(boundText(maxBytes));
        result.bytes.clear();
        return result;
    }
    result.outcome = Outcome::Read;
    return result;
}

RegularFileRead RegularFileRead::ends(const QString &path, qint64 maxBytes, qint64 count,
                                      Links links)
{
    RegularFileRead result;
    const CheckedDescriptor file(path, maxBytes, links, result);
    if (!file.usable())
        return result;
    // The two ranges may overlap: for 6 bytes and a count of 4, `bytes` holds 0 to 3 and `tail`
    // holds 2 to 5.
    if (!preadRange(file.fd(), 0, std::min(count, result.size), &result.bytes)) {
        markReadFailure(result);
        return result;
    }
    // A file no longer than `count` is its own tail. Going on to the second read would give a
    // negative offset for a shorter one: 3 - 4 = -1.
    if (result.size <= count) {
        result.tail = result.bytes;
    } else if (!preadRange(file.fd(), result.size - count, count, &result.tail)) {
        markReadFailure(result);
        return result;
    }
    result.outcome = Outcome::Read;
    return result;
}

RegularFileRead RegularFileRead::open(const QString &path, qint64 maxBytes, QFile *file,
                                      Links links, QIODevice::OpenMode mode)
{
    RegularFileRead result;
    // QFile refuses to open while it is already open. Closing it first also means that it does not
    // keep an earlier file when a check below fails.
    file->close();
    CheckedDescriptor checked(path, maxBytes, links, result);
    if (!checked.usable())
        return result;
    // Opened without waiting; a regular file's reads never wait for a writer, so the blocking
    // mode QFile expects is given back.
    const int flags = ::fcntl(checked.fd(), F_GETFL);
    // Clears this one flag and keeps the others as they were read.
    if (flags < 0 || ::fcntl(checked.fd(), F_SETFL, flags & ~O_NONBLOCK) != 0) {
        markReadFailure(result);
        return result;
    }
    if (!file->open(checked.fd(), mode | QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        result.outcome = Outcome::Unreadable;
        result.reason = file->errorString();
        return result;
    }
    // From here the QFile closes the descriptor, through AutoCloseHandle. Released only after a
    // successful open, so that on the failing paths above `checked` still closes it.
    checked.release();
    result.outcome = Outcome::Read;
    return result;
}

// Follows links, so a link to a FIFO gives Fifo. None covers a regular file, a folder and a path
// whose status cannot be had, so it does not prove that something is there.
RegularFileRead::Kind RegularFileRead::waitingKindAt(const QByteArray &path)
{
    struct stat status = {};
    if (::stat(path.constData(), &status) != 0 || S_ISREG(status.st_mode) ||
        S_ISDIR(status.st_mode))
        return Kind::None;
    return fileKind(status.st_mode);
}

// Unlike waitingKindAt(), reports a folder as Folder. With Links::Refuse a link itself is judged
// and gives SymbolicLink; otherwise its target is, and a link to nothing gives None.
RegularFileRead::Kind RegularFileRead::kindAt(const QByteArray &path, Links links)
{
    struct stat status = {};
    if ((links == Links::Refuse ? ::lstat(path.constData(), &status)
                                : ::stat(path.constData(), &status)) != 0 ||
        S_ISREG(status.st_mode))
        return Kind::None;
    return fileKind(status.st_mode);
}

} // namespace Corvane
