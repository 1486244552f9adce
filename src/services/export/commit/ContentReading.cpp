#include "services/export/commit/ContentReading.h"

#include "export/altium/OLECompoundReader.h"
#include "services/export/commit/SketchPieces.h"
#include "services/export/commit/ZipStreamReader.h"
#include "utils/ContentHash.h"

#include <QFile>

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#ifdef Q_OS_UNIX
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace Corvane {

namespace {

// How a container file was read.
enum class Container { Read, NotOne, TooLarge };

// Gives the pieces of the members of the zip archive, or the streams of the compound document,
// `file` holds (each member's or stream's lines, after `prefix` and its name), so that one
// packed or laid out anew by its tool is the same content. NotOne when it is neither, or cannot
// be read as one (it is then read as bytes, and gives none of its members' pieces); TooLarge
// when its members hold more than `maxBytes` together (or past kMostInflation times its size:
// NotOne). `*bytes` is what the members hold; `*boundMet` whether they passed what it may read
// of them (`maxBytes`, or the inflation), whatever it was then read as. Without a sink, reads
// it as far, its lines neither cut nor hashed.
Container addContainer(QFile *file, const QByteArray &prefix, LineCutter::Form form,
                       qint64 maxBytes, SketchPieces *sink, qint64 *bytes, bool *boundMet)
{
    if (!file->seek(0))
        return Container::NotOne;
    const QByteArray head = file->peek(8);
    const bool zip = ZipStreamReader::looksLikeOne(head);
    if (!zip && !OLECompoundReader::looksLikeOne(head))
        return Container::NotOne;
    const qint64 inflation =
        ContentReading::kMostInflation * file->size() + ContentReading::kBlockSize;
    const qint64 most = maxBytes >= 0 ? qMin(maxBytes, inflation) : inflation;
    qint64 total = 0;
    bool read = false;
    bool tooLarge = false;
    if (sink != nullptr)
        sink->hold();
    if (zip) {
        std::optional<LineCutter> lines;
        const ZipStreamReader::Result result = ZipStreamReader::readMembers(
            file, most,
            [&](const QByteArray &name) {
                if (lines)
                    lines->finish();
                if (sink != nullptr)
                    lines.emplace(form, prefix + name + '\0', sink);
            },
            [&](QByteArrayView memberBytes) {
                total += memberBytes.size();
                if (lines)
                    lines->add(memberBytes);
            });
        if (lines)
            lines->finish();
        read = result == ZipStreamReader::Result::Read;
        tooLarge = result == ZipStreamReader::Result::TooLarge;
        if (tooLarge)
            total = qMax(total, most + 1);
    } else {
        const OLECompoundReader::Result result = OLECompoundReader::readStreams(
            file, most, [&](const QByteArray &path, const QByteArray &streamBytes) {
                if (sink != nullptr) {
                    LineCutter lines(form, prefix + path + '\0', sink);
                    lines.add(streamBytes);
                    lines.finish();
                }
                total += streamBytes.size();
            });
        read = result == OLECompoundReader::Result::Read;
        tooLarge = result == OLECompoundReader::Result::TooLarge;
    }
    if (sink != nullptr)
        sink->settle(read);
    *boundMet = tooLarge;
    if (tooLarge && maxBytes >= 0 && total > maxBytes)
        return Container::TooLarge;
    if (!read)
        return Container::NotOne;
    *bytes = total;
    return Container::Read;
}

} // namespace

bool ContentReading::take(qint64 moreBytes, qint64 moreEntries)
{
    m_bytes += moreBytes;
    m_entries += moreEntries;
    m_stopped = m_stopped || (m_maxBytes >= 0 && m_bytes > m_maxBytes) ||
                (m_maxEntries >= 0 && m_entries > m_maxEntries);
    return !m_stopped;
}

// Gives a hash for each line of the file `path`, each after `prefix`, reading it a block at a
// time; in the normal form, of each member of an archive or compound document it holds. False
// when it cannot be read, or what it holds is past what the read may cost.
bool ContentReading::addLines(const QByteArray &path, const QByteArray &prefix,
                              LineCutter::Form form, SketchPieces *sink)
{
    // Opened by its bytes: a name need not be UTF-8.
    QFile file;
#ifdef Q_OS_UNIX
    // Without a wait: a FIFO or a device has no content of its own to read.
    const int descriptor = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    struct stat status = {};
    if (descriptor < 0 || ::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode) ||
        !file.open(descriptor, QIODevice::ReadOnly | QIODevice::Unbuffered,
                   QFileDevice::AutoCloseHandle)) {
        if (descriptor >= 0)
            ::close(descriptor);
        return false;
    }
#else
    file.setFileName(QFile::decodeName(path));
    if (!file.open(QIODevice::ReadOnly))
        return false;
#endif
    if (!take(file.size(), 1))
        return false;
    if (form == LineCutter::Form::Normal) {
        // What its members hold counts where it is more than the file.
        const qint64 mayRead = m_maxBytes >= 0 ? m_maxBytes - m_bytes + file.size() : -1;
        qint64 members = 0;
        bool boundMet = false;
        const Container container =
            addContainer(&file, prefix, form, mayRead, sink, &members, &boundMet);
        m_boundMet = m_boundMet || boundMet;
        switch (container) {
        case Container::Read:
            return take(qMax<qint64>(0, members - file.size()), 0);
        case Container::TooLarge:
            m_stopped = true;
            return false;
        case Container::NotOne:
            if (!file.seek(0))
                return false;
            break;
        }
    }
    std::optional<LineCutter> lines;
    if (sink != nullptr)
        lines.emplace(form, prefix, sink);
    QByteArray block(kBlockSize, Qt::Uninitialized);
    while (true) {
        const qint64 read = file.read(block.data(), kBlockSize);
        if (read < 0)
            return false;
        if (read == 0)
            break;
        if (lines)
            lines->add(QByteArrayView(block.constData(), read));
    }
    if (lines)
        lines->finish();
    return true;
}

// Gives a hash for each line of each file below the folder `path`, with the file's path below
// the root. False when something cannot be read, or the tree is past what the read may cost.
bool ContentReading::addFiles(const QByteArray &path, const QByteArray &relative,
                              LineCutter::Form form, SketchPieces *sink)
{
#ifdef Q_OS_UNIX
    DIR *dir = ::opendir(path.constData());
    if (dir == nullptr)
        return false;
    std::vector<QByteArray> names;
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        // Listed no further than the entries it may read.
        if (m_maxEntries >= 0 && m_entries + qint64(names.size()) >= m_maxEntries) {
            ::closedir(dir);
            m_stopped = true;
            return false;
        }
        names.push_back(name);
    }
    ::closedir(dir);
    bool ok = true;
    for (const QByteArray &name : names) {
        if (!take(0, 1))
            return false;
        const QByteArray below = path + '/' + name;
        const QByteArray belowRelative = relative.isEmpty() ? name : relative + '/' + name;
        struct stat info;
        if (::lstat(below.constData(), &info) != 0) {
            ok = false;
        } else if (S_ISDIR(info.st_mode)) {
            ok = addFiles(below, belowRelative, form, sink) && ok;
        } else if (S_ISREG(info.st_mode)) {
            // Its lines, each with the path of the file: the same line in another file is
            // another piece.
            ok = addLines(below, belowRelative + '\0', form, sink) && ok;
        } else if (sink != nullptr) {
            sink->add(ContentHash::hash(belowRelative + QByteArray("\0special", 8)));
        }
        if (m_stopped)
            return false;
    }
    return ok;
#else
    Q_UNUSED(path)
    Q_UNUSED(relative)
    Q_UNUSED(form)
    Q_UNUSED(sink)
    return false;
#endif
}

// Gives the pieces of what is at `path`, a file or a folder tree. False when nothing is there,
// it cannot be read or it is past what the read may cost.
bool ContentReading::addPieces(const QString &path, LineCutter::Form form, SketchPieces *sink)
{
#ifdef Q_OS_UNIX
    const QByteArray native = QFile::encodeName(path);
    struct stat info;
    if (path.isEmpty() || ::lstat(native.constData(), &info) != 0)
        return false;
    return S_ISDIR(info.st_mode)
               ? addFiles(native, QByteArray(), form, sink)
               : S_ISREG(info.st_mode) && addLines(native, QByteArray(), form, sink);
#else
    Q_UNUSED(path)
    Q_UNUSED(form)
    Q_UNUSED(sink)
    return false;
#endif
}

bool ContentReading::sameBytes(const QString &first, const QString &second)
{
#ifdef Q_OS_UNIX
    const QByteArray firstName = QFile::encodeName(first);
    const QByteArray secondName = QFile::encodeName(second);
    struct stat firstInfo;
    struct stat secondInfo;
    if (first.isEmpty() || second.isEmpty() || ::lstat(firstName.constData(), &firstInfo) != 0 ||
        ::lstat(secondName.constData(), &secondInfo) != 0 || !S_ISREG(firstInfo.st_mode) ||
        !S_ISREG(secondInfo.st_mode) || firstInfo.st_size != secondInfo.st_size)
        return false;
    if (firstInfo.st_dev == secondInfo.st_dev && firstInfo.st_ino == secondInfo.st_ino)
        return true;
    // Without a wait, as each is read: either may have been replaced by a FIFO
    // since.
    const auto openRegular = [](const QByteArray &name) {
        const int descriptor = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        struct stat status = {};
        if (descriptor >= 0 && (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode))) {
            ::close(descriptor);
            return -1;
        }
        return descriptor;
    };
    const int one = openRegular(firstName);
    const int two = openRegular(secondName);
    bool same = one >= 0 && two >= 0;
    // Blocks no larger than the files, from a small one on, doubling: two files that differ
    // mostly do so near their start.
    const size_t most = size_t(std::clamp<qint64>(firstInfo.st_size, 1, kBlockSize));
    QByteArray firstBlock(same ? qsizetype(most) : 0, Qt::Uninitialized);
    QByteArray secondBlock(same ? qsizetype(most) : 0, Qt::Uninitialized);
    size_t step = std::min<size_t>(64 << 10, most);
    while (same) {
        const ssize_t read = ::read(one, firstBlock.data(), step);
        step = std::min(2 * step, most);
        if (read <= 0) {
            // At the end of the first, the second at its end too.
            same = read == 0 && ::read(two, secondBlock.data(), 1) == 0;
            break;
        }
        // The same count of the second, which a short read may give in several.
        ssize_t got = 0;
        while (got < read) {
            const ssize_t more = ::read(two, secondBlock.data() + got, size_t(read - got));
            if (more <= 0)
                break;
            got += more;
        }
        same = got == read && std::memcmp(firstBlock.data(), secondBlock.data(), size_t(read)) == 0;
    }
    if (one >= 0)
        ::close(one);
    if (two >= 0)
        ::close(two);
    return same;
#else
    Q_UNUSED(first)
    Q_UNUSED(second)
    return false;
#endif
}

} // namespace Corvane
