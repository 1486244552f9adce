#include "services/export/commit/ContentSketch.h"

#include "utils/ContentHash.h"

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

const QLatin1String kSketchPrefix("sketch:");
const QLatin1String kDifferencesPrefix("differs:");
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

// Gives a hash for each line of the file `path` (without its line end, so that a line added
// after the last one leaves that one as it was), each after `prefix`, reading it a block at a
// time. False when it cannot be read, or its size is past what `reading` may read.
bool addLines(const QByteArray &path, const QByteArray &prefix, const PieceSink &sink,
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
    ContentHash line;
    line.addData(prefix);
    bool lineOpen = false; // bytes of a line read since its start
    QByteArray block(kBlockSize, Qt::Uninitialized);
    while (true) {
        const qint64 read = file.read(block.data(), kBlockSize);
        if (read < 0)
            return false;
        if (read == 0)
            break;
        const QByteArrayView bytes(block.constData(), read);
        qsizetype start = 0;
        while (start < bytes.size()) {
            const qsizetype end = bytes.indexOf('\n', start);
            if (end < 0) {
                line.addData(bytes.sliced(start));
                lineOpen = true;
                break;
            }
            line.addData(bytes.sliced(start, end - start));
            sink(line.result());
            line = ContentHash();
            line.addData(prefix);
            lineOpen = false;
            start = end + 1;
        }
    }
    if (lineOpen)
        sink(line.result());
    return true;
}

// Gives a hash for each line of each file below the folder `path`, with the file's path below
// the root. False when something cannot be read, or the tree is past what `reading` may read.
bool addFiles(const QByteArray &path, const QByteArray &relative, const PieceSink &sink,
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
            ok = addFiles(below, belowRelative, sink, reading) && ok;
        } else if (S_ISREG(info.st_mode)) {
            // Its lines, each with the path of the file: the same line in another file is
            // another piece.
            ok = addLines(below, belowRelative + '\0', sink, reading) && ok;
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
    Q_UNUSED(sink)
    Q_UNUSED(reading)
    return false;
#endif
}

// Gives the pieces of what is at `path`, a file or a folder tree. False when nothing is there,
// it cannot be read or it is past what `reading` may read.
bool addPieces(const QString &path, const PieceSink &sink, Reading *reading)
{
#ifdef Q_OS_UNIX
    const QByteArray native = QFile::encodeName(path);
    struct stat info;
    if (path.isEmpty() || ::lstat(native.constData(), &info) != 0)
        return false;
    return S_ISDIR(info.st_mode)
               ? addFiles(native, QByteArray(), sink, reading)
               : S_ISREG(info.st_mode) && addLines(native, QByteArray(), sink, reading);
#else
    Q_UNUSED(path)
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

std::vector<quint64> sketchHashes(const QString &sketch)
{
    if (!sketch.startsWith(kSketchPrefix))
        return {};
    return hashesOf(sketch.mid(kSketchPrefix.size()));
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
    Smallest pieces;
    Reading whole;
    if (!addPieces(
            path, [&pieces](quint64 hash) { pieces.add(hash); }, &whole))
        return QString();
    return kSketchPrefix + pieces.text();
}

double ContentSketch::resemblance(const QString &first, const QString &second)
{
    const std::vector<quint64> a = sketchHashes(first);
    const std::vector<quint64> b = sketchHashes(second);
    if (a.empty() || b.empty())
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
        first,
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
            second, [&secondPieces](quint64 hash) { secondPieces.insert(hash); }, &secondRead))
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
    if (!differences.startsWith(kDifferencesPrefix))
        return Nearer::Neither;
    const QStringList lists = differences.mid(kDifferencesPrefix.size()).split(QLatin1Char('/'));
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
        path,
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
