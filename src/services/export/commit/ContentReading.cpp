#include "services/export/commit/ContentReading.h"

#include "export/altium/OLECompoundReader.h"
#include "services/export/commit/SketchPieces.h"
#include "services/export/commit/ZipStreamReader.h"
#include "utils/ContentHash.h"

#include <QFile>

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
// NotOne). `*bytes` is what the members hold.
Container addContainer(QFile *file, const QByteArray &prefix, LineCutter::Form form,
                       qint64 maxBytes, SketchPieces *sink, qint64 *bytes)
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
    sink->hold();
    if (zip) {
        std::optional<LineCutter> lines;
        const ZipStreamReader::Result result = ZipStreamReader::readMembers(
            file, most,
            [&](const QByteArray &name) {
                if (lines)
                    lines->finish();
                lines.emplace(form, prefix + name + '\0', sink);
            },
            [&](QByteArrayView memberBytes) {
                total += memberBytes.size();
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
                LineCutter lines(form, prefix + path + '\0', sink);
                lines.add(streamBytes);
                lines.finish();
                total += streamBytes.size();
            });
        read = result == OLECompoundReader::Result::Read;
        tooLarge = result == OLECompoundReader::Result::TooLarge;
    }
    sink->settle(read);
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
        switch (addContainer(&file, prefix, form, mayRead, sink, &members)) {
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
    LineCutter lines(form, prefix, sink);
    QByteArray block(kBlockSize, Qt::Uninitialized);
    while (true) {
        const qint64 read = file.read(block.data(), kBlockSize);
        if (read < 0)
            return false;
        if (read == 0)
            break;
        lines.add(QByteArrayView(block.constData(), read));
    }
    lines.finish();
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
        } else {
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

} // namespace Corvane
