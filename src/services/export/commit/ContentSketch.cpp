#include "services/export/commit/ContentSketch.h"

#include "export/altium/OLECompoundReader.h"
#include "utils/ContentHash.h"

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/unzip.h>

#include <QFile>
#include <QStringList>

#include <algorithm>
#include <functional>
#include <iterator>
#include <set>
#include <unordered_set>
#include <vector>

#ifdef Q_OS_UNIX
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace Corvane {

namespace {

// The sketches of content read in its normal form, and those of earlier versions' journals,
// of content read as it is.
const QLatin1String kSketchPrefix("normal-sketch:");
const QLatin1String kDifferencesPrefix("normal-differs:");
const QLatin1String kExactSketchPrefix("sketch:");
const QLatin1String kExactDifferencesPrefix("differs:");
constexpr qint64 kBlockSize = 1 << 20;

using PieceSink = std::function<void(quint64)>;

// What a read of a content has cost, in the bytes of its files and the number of its entries,
// and what it may: a read past either stops.
struct Reading
{
    qint64 bytes = 0;
    qint64 entries = 0;
    qint64 maxBytes = -1; // -1: no bound
    qint64 maxEntries = -1;
    bool stopped = false;

    bool take(qint64 moreBytes, qint64 moreEntries)
    {
        bytes += moreBytes;
        entries += moreEntries;
        stopped = stopped || (maxBytes >= 0 && bytes > maxBytes) ||
                  (maxEntries >= 0 && entries > maxEntries);
        return !stopped;
    }
};

// The smallest distinct hashes, up to ContentSketch::kSize.
class Smallest
{
public:
    void add(quint64 hash)
    {
        if (m_hashes.size() == size_t(ContentSketch::kSize) && hash >= *m_hashes.rbegin())
            return;
        m_hashes.insert(hash);
        if (m_hashes.size() > size_t(ContentSketch::kSize))
            m_hashes.erase(std::prev(m_hashes.end()));
    }
    const std::set<quint64> &hashes() const { return m_hashes; }
    QString text() const
    {
        QStringList hashes;
        for (const quint64 hash : m_hashes)
            hashes.append(QStringLiteral("%1").arg(hash, 16, 16, QLatin1Char('0')));
        return hashes.join(QLatin1Char('.'));
    }

private:
    std::set<quint64> m_hashes;
};

// How content is cut into lines. Exact: at each 0x0A byte, the bytes as they are (the sketches
// of earlier versions' journals). Normal: as a reader of a text library reads it, whatever tool
// saved it: a line ends at LF or CR (so CR LF, CR and LF are one line end), the blanks around
// it (spaces, tabs, form and line feeds) are no part of it and each run of them inside it is
// one space, and a line of blanks alone is no piece.
enum class Form { Exact, Normal };

// Cuts content, given a block at a time, into lines and gives each line's hash, after
// `prefix`. A line added after the last one leaves that one as it was.
class LineCutter
{
public:
    LineCutter(Form form, const QByteArray &prefix, const PieceSink &sink)
        : m_form(form)
        , m_prefix(prefix)
        , m_sink(sink)
    {
        m_line.addData(m_prefix);
    }

    void add(QByteArrayView bytes)
    {
        if (m_form == Form::Exact)
            addExact(bytes);
        else
            addNormal(bytes);
    }
    // The last line, without a line end.
    void finish()
    {
        if (m_open)
            endLine();
    }

private:
    static bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\f' || c == '\v'; }
    static bool isLineEnd(char c) { return c == '\n' || c == '\r'; }

    void endLine()
    {
        m_sink(m_line.result());
        m_line = ContentHash();
        m_line.addData(m_prefix);
        m_open = false;
        m_space = false;
    }
    void addExact(QByteArrayView bytes)
    {
        qsizetype start = 0;
        while (start < bytes.size()) {
            const qsizetype end = bytes.indexOf('\n', start);
            if (end < 0) {
                m_line.addData(bytes.sliced(start));
                m_open = true;
                return;
            }
            m_line.addData(bytes.sliced(start, end - start));
            endLine();
            start = end + 1;
        }
    }
    void addNormal(QByteArrayView bytes)
    {
        const qsizetype size = bytes.size();
        for (qsizetype at = 0; at < size;) {
            const char c = bytes[at];
            if (isLineEnd(c)) {
                if (m_open)
                    endLine();
                ++at;
                continue;
            }
            if (isBlank(c)) {
                m_space = m_open;
                ++at;
                continue;
            }
            qsizetype end = at + 1;
            while (end < size && !isBlank(bytes[end]) && !isLineEnd(bytes[end]))
                ++end;
            if (m_space)
                m_line.addData(QByteArrayView(" "));
            m_line.addData(bytes.sliced(at, end - at));
            m_open = true;
            m_space = false;
            at = end;
        }
    }

    const Form m_form;
    const QByteArray m_prefix;
    const PieceSink &m_sink;
    ContentHash m_line;
    bool m_open = false;  // bytes of a line given since its start
    bool m_space = false; // blanks after them
};

// An archive's or compound document's content is read at most this many times its size: a
// member that inflates further is no library's (a zip bomb), and the file is read as bytes.
constexpr qint64 kMostInflation = 64;

// How a container file was read.
enum class Container { Read, NotOne, TooLarge };

// Gives the pieces of the members of the zip archive, or the streams of the compound document,
// `file` holds (each member's or stream's lines, after `prefix` and its name), so that one
// packed or laid out anew by its tool is the same content. NotOne when it is neither, or cannot
// be read as one (it is then read as bytes); TooLarge when its members hold more than
// `maxBytes` together (or past kMostInflation times its size: NotOne). `*bytes` is what the
// members hold.
Container addContainer(QFile *file, const QByteArray &prefix, Form form, qint64 maxBytes,
                       const PieceSink &sink, qint64 *bytes)
{
    if (!file->seek(0))
        return Container::NotOne;
    const QByteArray head = file->peek(8);
    const bool zip = head.startsWith("PK\x03\x04") || head.startsWith("PK\x05\x06");
    if (!zip && !OLECompoundReader::looksLikeOne(head))
        return Container::NotOne;
    const qint64 inflation = kMostInflation * file->size() + kBlockSize;
    const qint64 most = maxBytes >= 0 ? qMin(maxBytes, inflation) : inflation;
    // Given to `sink` once the whole container is read: one that fails half way is read as
    // bytes, and gives none of its members' pieces.
    std::vector<quint64> pieces;
    const PieceSink keep = [&pieces](quint64 hash) { pieces.push_back(hash); };
    qint64 total = 0;
    bool read = false;
    bool tooLarge = false;
    if (zip) {
        QuaZip archive(file);
        // The file stays open: one that is no archive after all is read as bytes.
        archive.setAutoClose(false);
        read = archive.open(QuaZip::mdUnzip);
        QByteArray block(kBlockSize, Qt::Uninitialized);
        for (bool more = read && archive.goToFirstFile(); read && more;
             more = archive.goToNextFile()) {
            const QByteArray name = archive.getCurrentFileName().toUtf8();
            // A folder's own entry, which a tool may write or leave out, holds nothing.
            if (name.endsWith('/'))
                continue;
            QuaZipFile member(&archive);
            read = member.open(QIODevice::ReadOnly);
            LineCutter lines(form, prefix + name + '\0', keep);
            while (read) {
                const qint64 got = member.read(block.data(), kBlockSize);
                read = got >= 0;
                if (got <= 0)
                    break;
                total += got;
                if (total > most) {
                    tooLarge = true;
                    read = false;
                    break;
                }
                lines.add(QByteArrayView(block.constData(), got));
            }
            lines.finish();
            member.close();
            // A member whose bytes fail their check is damaged.
            read = read && member.getZipError() == UNZ_OK;
        }
        read = read && archive.getZipError() == UNZ_OK;
    } else {
        const OLECompoundReader::Result result = OLECompoundReader::readStreams(
            file, most, [&](const QByteArray &path, const QByteArray &streamBytes) {
                LineCutter lines(form, prefix + path + '\0', keep);
                lines.add(streamBytes);
                lines.finish();
                total += streamBytes.size();
            });
        read = result == OLECompoundReader::Result::Read;
        tooLarge = result == OLECompoundReader::Result::TooLarge;
    }
    if (tooLarge && maxBytes >= 0 && total > maxBytes)
        return Container::TooLarge;
    if (!read)
        return Container::NotOne;
    for (const quint64 hash : pieces)
        sink(hash);
    *bytes = total;
    return Container::Read;
}

// Gives a hash for each line of the file `path`, each after `prefix`, reading it a block at a
// time; in the normal form, of each member of an archive or compound document it holds. False
// when it cannot be read, or what it holds is past what `reading` may read.
bool addLines(const QByteArray &path, const QByteArray &prefix, Form form, const PieceSink &sink,
              Reading *reading)
{
    // Opened by its bytes: a name need not be UTF-8.
    QFile file;
#ifdef Q_OS_UNIX
    // Without a wait: a FIFO or a device has no content of its own to read.
    const int descriptor = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    struct stat status = {};
    if (descriptor < 0 || ::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode) ||
        !file.open(descriptor, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        if (descriptor >= 0)
            ::close(descriptor);
        return false;
    }
#else
    file.setFileName(QFile::decodeName(path));
    if (!file.open(QIODevice::ReadOnly))
        return false;
#endif
    if (!reading->take(file.size(), 1))
        return false;
    if (form == Form::Normal) {
        // What its members hold counts where it is more than the file.
        const qint64 mayRead =
            reading->maxBytes >= 0 ? reading->maxBytes - reading->bytes + file.size() : -1;
        qint64 members = 0;
        switch (addContainer(&file, prefix, form, mayRead, sink, &members)) {
        case Container::Read:
            return reading->take(qMax<qint64>(0, members - file.size()), 0);
        case Container::TooLarge:
            reading->stopped = true;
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
// the root. False when something cannot be read, or the tree is past what `reading` may read.
bool addFiles(const QByteArray &path, const QByteArray &relative, Form form, const PieceSink &sink,
              Reading *reading)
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
        if (reading->maxEntries >= 0 &&
            reading->entries + qint64(names.size()) >= reading->maxEntries) {
            ::closedir(dir);
            reading->stopped = true;
            return false;
        }
        names.push_back(name);
    }
    ::closedir(dir);
    bool ok = true;
    for (const QByteArray &name : names) {
        if (!reading->take(0, 1))
            return false;
        const QByteArray below = path + '/' + name;
        const QByteArray belowRelative = relative.isEmpty() ? name : relative + '/' + name;
        struct stat info;
        if (::lstat(below.constData(), &info) != 0) {
            ok = false;
        } else if (S_ISDIR(info.st_mode)) {
            ok = addFiles(below, belowRelative, form, sink, reading) && ok;
        } else if (S_ISREG(info.st_mode)) {
            // Its lines, each with the path of the file: the same line in another file is
            // another piece.
            ok = addLines(below, belowRelative + '\0', form, sink, reading) && ok;
        } else {
            sink(ContentHash::hash(belowRelative + QByteArray("\0special", 8)));
        }
        if (reading->stopped)
            return false;
    }
    return ok;
#else
    Q_UNUSED(path)
    Q_UNUSED(relative)
    Q_UNUSED(form)
    Q_UNUSED(sink)
    Q_UNUSED(reading)
    return false;
#endif
}

// Gives the pieces of what is at `path`, a file or a folder tree. False when nothing is there,
// it cannot be read or it is past what `reading` may read.
bool addPieces(const QString &path, Form form, const PieceSink &sink, Reading *reading)
{
#ifdef Q_OS_UNIX
    const QByteArray native = QFile::encodeName(path);
    struct stat info;
    if (path.isEmpty() || ::lstat(native.constData(), &info) != 0)
        return false;
    return S_ISDIR(info.st_mode)
               ? addFiles(native, QByteArray(), form, sink, reading)
               : S_ISREG(info.st_mode) && addLines(native, QByteArray(), form, sink, reading);
#else
    Q_UNUSED(path)
    Q_UNUSED(form)
    Q_UNUSED(sink)
    Q_UNUSED(reading)
    return false;
#endif
}

std::vector<quint64> hashesOf(const QString &list)
{
    std::vector<quint64> hashes;
    if (list.isEmpty())
        return hashes;
    const QStringList parts = list.split(QLatin1Char('.'));
    for (const QString &part : parts) {
        bool ok = false;
        const quint64 hash = part.toULongLong(&ok, 16);
        if (ok)
            hashes.push_back(hash);
    }
    std::sort(hashes.begin(), hashes.end());
    hashes.erase(std::unique(hashes.begin(), hashes.end()), hashes.end());
    return hashes;
}

// The form a sketch or differences were read in.
Form formOf(const QString &text)
{
    return text.startsWith(kExactSketchPrefix) || text.startsWith(kExactDifferencesPrefix)
               ? Form::Exact
               : Form::Normal;
}

std::vector<quint64> sketchHashes(const QString &sketch)
{
    for (const QLatin1String prefix : {kSketchPrefix, kExactSketchPrefix}) {
        if (sketch.startsWith(prefix))
            return hashesOf(sketch.mid(prefix.size()));
    }
    return {};
}

QString sketchOf(const QString &path, Form form)
{
    Smallest pieces;
    Reading whole;
    if (!addPieces(
            path, form, [&pieces](quint64 hash) { pieces.add(hash); }, &whole))
        return QString();
    return (form == Form::Exact ? kExactSketchPrefix : kSketchPrefix) + pieces.text();
}

// The share of `own` found in `found` (both sorted); -1 where `own` is empty.
double shareFound(const std::vector<quint64> &own, const std::set<quint64> &found)
{
    if (own.empty())
        return -1.0;
    return double(found.size()) / double(own.size());
}

} // namespace

QString ContentSketch::of(const QString &path)
{
    return sketchOf(path, Form::Normal);
}

QString ContentSketch::like(const QString &path, const QString &sketch)
{
    return sketchOf(path, formOf(sketch));
}

bool ContentSketch::isSketch(const QString &text)
{
    return text.startsWith(kSketchPrefix) || text.startsWith(kExactSketchPrefix);
}

double ContentSketch::resemblance(const QString &first, const QString &second)
{
    const std::vector<quint64> a = sketchHashes(first);
    const std::vector<quint64> b = sketchHashes(second);
    // Lines read in two forms are not compared.
    if (a.empty() || b.empty() || formOf(first) != formOf(second))
        return 0.0;
    // The smallest hashes of the union, as far as both sketches tell them: those of the two
    // together up to kSize. Each of them is in both contents or in one.
    std::vector<quint64> both;
    std::set_union(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(both));
    if (both.size() > size_t(kSize))
        both.resize(size_t(kSize));
    qsizetype shared = 0;
    for (const quint64 hash : both) {
        if (std::binary_search(a.begin(), a.end(), hash) &&
            std::binary_search(b.begin(), b.end(), hash))
            ++shared;
    }
    return double(shared) / double(both.size());
}

QString ContentSketch::differences(const QString &first, const QString &second)
{
    std::unordered_set<quint64> firstPieces;
    Smallest firstSmallest;
    Reading firstRead;
    const bool read = addPieces(
        first, Form::Normal,
        [&](quint64 hash) {
            firstPieces.insert(hash);
            firstSmallest.add(hash);
        },
        &firstRead);
    if (!read)
        return QString();
    const QString alone = kSketchPrefix + firstSmallest.text();
    // The second is read only as far as it could share most of its pieces with the first: a
    // content more than twice as large (a large library replaced by a small one) shares little
    // with it, the sketch of the first alone tells the two apart, and what it costs is what the
    // first costs, however large the second.
    Reading secondRead;
    secondRead.maxBytes = 2 * firstRead.bytes + kBlockSize;
    secondRead.maxEntries = 2 * firstRead.entries + 16;
    std::unordered_set<quint64> secondPieces;
    if (!addPieces(
            second, Form::Normal, [&secondPieces](quint64 hash) { secondPieces.insert(hash); },
            &secondRead))
        return alone;
    Smallest firstOnly;
    for (const quint64 hash : firstPieces) {
        if (secondPieces.find(hash) == secondPieces.end())
            firstOnly.add(hash);
    }
    Smallest secondOnly;
    for (const quint64 hash : secondPieces) {
        if (firstPieces.find(hash) == firstPieces.end())
            secondOnly.add(hash);
    }
    return kDifferencesPrefix + firstOnly.text() + QLatin1Char('/') + secondOnly.text();
}

ContentSketch::Nearer ContentSketch::nearer(const QString &path, const QString &differences)
{
    const Form form = formOf(differences);
    const QLatin1String prefix = form == Form::Exact ? kExactDifferencesPrefix : kDifferencesPrefix;
    if (!differences.startsWith(prefix))
        return Nearer::Neither;
    const QStringList lists = differences.mid(prefix.size()).split(QLatin1Char('/'));
    if (lists.size() != 2)
        return Nearer::Neither;
    const std::vector<quint64> firstOwn = hashesOf(lists.at(0));
    const std::vector<quint64> secondOwn = hashesOf(lists.at(1));
    if (firstOwn.empty() && secondOwn.empty())
        return Nearer::Neither;
    std::set<quint64> firstFound;
    std::set<quint64> secondFound;
    Reading whole;
    const bool read = addPieces(
        path, form,
        [&](quint64 hash) {
            if (std::binary_search(firstOwn.begin(), firstOwn.end(), hash))
                firstFound.insert(hash);
            if (std::binary_search(secondOwn.begin(), secondOwn.end(), hash))
                secondFound.insert(hash);
        },
        &whole);
    if (!read)
        return Nearer::Neither;
    double first = shareFound(firstOwn, firstFound);
    double second = shareFound(secondOwn, secondFound);
    // A version without pieces of its own (the other only added, or only removed, lines): what
    // the content lacks of the other's tells it.
    if (first < 0)
        first = 1.0 - second;
    if (second < 0)
        second = 1.0 - first;
    // Half of what the first gained is there: what the content names of the first is mostly
    // there, whatever it kept of the second.
    if (first > 0 && (first >= 0.5 || first > second))
        return Nearer::First;
    return second > first ? Nearer::Second : Nearer::Neither;
}

} // namespace Corvane
