#include "services/export/commit/ContentSketch.h"

#include "export/altium/OLECompoundReader.h"
#include "services/export/commit/ZipStreamReader.h"
#include "utils/ContentHash.h"

#include <QFile>
#include <QStringList>

#include <algorithm>
#include <array>
#include <iterator>
#include <optional>
#include <set>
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

// An archive's or compound document's content is read at most this many times its size: a
// member that inflates further is no library's (a zip bomb), and the file is read as bytes.
constexpr qint64 kMostInflation = 64;

// Where the pieces of a content go. A container (an archive, a compound document) is read as
// one only where it is read whole: its pieces are held apart (hold()) until it is (settle()),
// and dropped where it is not. What is held is bounded whatever the container holds: what a
// kind of sketch needs of it, never each of its pieces.
class SketchPieces
{
public:
    virtual ~SketchPieces() = default;
    virtual void add(quint64 hash) = 0;
    // The pieces added from here on are held apart until settle().
    virtual void hold() = 0;
    // Keeps the pieces held, or drops them.
    virtual void settle(bool keep) = 0;
};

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
    void add(const Smallest &other)
    {
        for (const quint64 hash : other.m_hashes)
            add(hash);
    }
    void clear() { m_hashes.clear(); }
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

// The pieces of of(): the smallest.
class SmallestPieces final : public SketchPieces
{
public:
    void add(quint64 hash) override { (m_holding ? m_held : m_kept).add(hash); }
    void hold() override { m_holding = true; }
    void settle(bool keep) override
    {
        if (keep)
            m_kept.add(m_held);
        m_held.clear();
        m_holding = false;
    }
    QString text() const { return m_kept.text(); }

private:
    Smallest m_kept;
    Smallest m_held;
    bool m_holding = false;
};

// The distinct pieces of one content, and which of them a second content holds too: a table of
// their hashes (open addressing; a hash is its own place) in buckets of one cache line, seven
// hashes and their states, so that a piece costs one memory access and about twelve bytes.
class PieceTable
{
public:
    enum State : quint8 {
        Empty = 0,
        In = 1,          // a piece of the first content
        Held = 2,        // of a container of it not yet read whole
        Gone = 4,        // of a container that could not be read whole: no piece
        Second = 8,      // also of the second content
        SecondHeld = 16, // of a container of the second not yet read whole
    };

    PieceTable()
        : m_buckets(kFirstBuckets)
    {}

    // The place of `hash` (its bucket times eight and its slot there): where it is, else the
    // empty place it would take. Slots fill in order and are never emptied.
    size_t placeOf(quint64 hash) const
    {
        const size_t mask = m_buckets.size() - 1;
        for (size_t bucket = size_t(hash >> 32) & mask;; bucket = (bucket + 1) & mask) {
            const Bucket &in = m_buckets[bucket];
            for (size_t slot = 0; slot < kSlots; ++slot) {
                if (in.states[slot] == Empty || in.hashes[slot] == hash)
                    return bucket * 8 + slot;
            }
        }
    }
    // Adds `hash` with `state` where it is not there; false where it was.
    bool insert(quint64 hash, quint8 state)
    {
        if ((m_used + 1) * 4 > m_buckets.size() * kSlots * 3)
            grow();
        const size_t place = placeOf(hash);
        Bucket &bucket = m_buckets[place / 8];
        if (bucket.states[place % 8] != Empty)
            return false;
        bucket.hashes[place % 8] = hash;
        bucket.states[place % 8] = state;
        ++m_used;
        return true;
    }
    quint8 &state(size_t place) { return m_buckets[place / 8].states[place % 8]; }
    // Every place, empty or not: 0 to places(), those of a slot (place % 8 below 7).
    size_t places() const { return m_buckets.size() * 8; }
    quint64 hashAt(size_t place) const { return m_buckets[place / 8].hashes[place % 8]; }
    quint8 stateAt(size_t place) const
    {
        return place % 8 < kSlots ? m_buckets[place / 8].states[place % 8] : quint8(Empty);
    }

private:
    static constexpr size_t kSlots = 7;
    static constexpr size_t kFirstBuckets = 256;

    struct alignas(64) Bucket
    {
        quint64 hashes[kSlots];
        quint8 states[kSlots + 1]; // the last one unused
    };

    void grow()
    {
        std::vector<Bucket> buckets(m_buckets.size() * 2);
        std::swap(buckets, m_buckets);
        for (const Bucket &bucket : buckets) {
            for (size_t slot = 0; slot < kSlots; ++slot) {
                if (bucket.states[slot] != Empty) {
                    const size_t to = placeOf(bucket.hashes[slot]);
                    m_buckets[to / 8].hashes[to % 8] = bucket.hashes[slot];
                    m_buckets[to / 8].states[to % 8] = bucket.states[slot];
                }
            }
        }
    }

    std::vector<Bucket> m_buckets; // a power of two of them
    size_t m_used = 0;             // places not empty (a gone piece's too)
};

// The pieces of the first content of differences(): all of them, each once.
class FirstPieces final : public SketchPieces
{
public:
    explicit FirstPieces(PieceTable *table)
        : m_table(table)
    {}
    void add(quint64 hash) override
    {
        const size_t place = m_table->placeOf(hash);
        const quint8 state = m_table->stateAt(place);
        if (state != PieceTable::Empty && state != PieceTable::Gone)
            return;
        const quint8 added = m_holding ? PieceTable::In | PieceTable::Held : PieceTable::In;
        if (state == PieceTable::Empty)
            m_table->insert(hash, added);
        else
            m_table->state(place) = added;
        if (m_holding && !m_heldEverywhere) {
            m_heldEverywhere = m_held.size() == kMostListed;
            if (!m_heldEverywhere)
                m_held.push_back(hash);
        }
    }
    void hold() override { m_holding = true; }
    void settle(bool keep) override
    {
        const quint8 settled = keep ? PieceTable::In : PieceTable::Gone;
        if (m_heldEverywhere) {
            for (size_t place = 0; place < m_table->places(); ++place) {
                if (m_table->stateAt(place) == (PieceTable::In | PieceTable::Held))
                    m_table->state(place) = settled;
            }
        } else {
            for (const quint64 hash : m_held)
                m_table->state(m_table->placeOf(hash)) = settled;
        }
        m_held.clear();
        m_heldEverywhere = false;
        m_holding = false;
    }

private:
    // The most pieces held listed: past them, those held are found by a pass over the table.
    static constexpr size_t kMostListed = 4096;

    PieceTable *const m_table;
    std::vector<quint64> m_held; // the distinct pieces of the container read, new to the table
    bool m_heldEverywhere = false;
    bool m_holding = false;
};

// The pieces of the second content of differences(): each marks its piece of the first, or is
// one only the second holds, of which the smallest are kept.
class SecondPieces final : public SketchPieces
{
public:
    explicit SecondPieces(PieceTable *table)
        : m_table(table)
    {}
    void add(quint64 hash) override
    {
        const size_t place = m_table->placeOf(hash);
        quint8 &state = m_table->state(place);
        if ((state & PieceTable::In) == 0) {
            (m_holding ? m_heldOwn : m_own).add(hash);
        } else if (!m_holding) {
            state |= PieceTable::Second;
        } else if ((state & (PieceTable::Second | PieceTable::SecondHeld)) == 0) {
            state |= PieceTable::SecondHeld;
            if (!m_heldEverywhere) {
                m_heldEverywhere = m_held.size() == kMostListed;
                if (!m_heldEverywhere)
                    m_held.push_back(place);
            }
        }
    }
    void hold() override { m_holding = true; }
    void settle(bool keep) override
    {
        const auto settle = [this, keep](size_t place) {
            quint8 &state = m_table->state(place);
            state &= quint8(~PieceTable::SecondHeld);
            if (keep)
                state |= PieceTable::Second;
        };
        if (m_heldEverywhere) {
            for (size_t place = 0; place < m_table->places(); ++place) {
                if ((m_table->stateAt(place) & PieceTable::SecondHeld) != 0)
                    settle(place);
            }
        } else {
            for (const size_t place : m_held)
                settle(place);
        }
        if (keep)
            m_own.add(m_heldOwn);
        m_heldOwn.clear();
        m_held.clear();
        m_heldEverywhere = false;
        m_holding = false;
    }
    const Smallest &own() const { return m_own; }

private:
    // As FirstPieces's.
    static constexpr size_t kMostListed = 4096;

    PieceTable *const m_table; // no piece is added to it: its places stay
    Smallest m_own;
    Smallest m_heldOwn;
    std::vector<size_t> m_held; // the places of the first's pieces the container marked
    bool m_heldEverywhere = false;
    bool m_holding = false;
};

// The pieces of nearer(): which of each version's own it holds.
class FoundPieces final : public SketchPieces
{
public:
    FoundPieces(const std::vector<quint64> &firstOwn, const std::vector<quint64> &secondOwn)
        : m_firstOwn(firstOwn)
        , m_secondOwn(secondOwn)
    {}
    void add(quint64 hash) override
    {
        if (std::binary_search(m_firstOwn.begin(), m_firstOwn.end(), hash))
            (m_holding ? m_heldFirst : m_first).insert(hash);
        if (std::binary_search(m_secondOwn.begin(), m_secondOwn.end(), hash))
            (m_holding ? m_heldSecond : m_second).insert(hash);
    }
    void hold() override { m_holding = true; }
    void settle(bool keep) override
    {
        if (keep) {
            m_first.insert(m_heldFirst.begin(), m_heldFirst.end());
            m_second.insert(m_heldSecond.begin(), m_heldSecond.end());
        }
        m_heldFirst.clear();
        m_heldSecond.clear();
        m_holding = false;
    }
    size_t firstFound() const { return m_first.size(); }
    size_t secondFound() const { return m_second.size(); }

private:
    const std::vector<quint64> &m_firstOwn;
    const std::vector<quint64> &m_secondOwn;
    std::set<quint64> m_first;
    std::set<quint64> m_second;
    std::set<quint64> m_heldFirst;
    std::set<quint64> m_heldSecond;
    bool m_holding = false;
};

// How content is cut into lines. Exact: at each 0x0A byte, the bytes as they are (the sketches
// of earlier versions' journals). Normal: as a reader of a text library reads it, whatever tool
// saved it: a line ends at LF or CR (so CR LF, CR and LF are one line end), the blanks around
// it (spaces, tabs, form and line feeds) are no part of it and each run of them inside it is
// one space, and a line of blanks alone is no piece.
enum class Form { Exact, Normal };

// What a byte is to the normal form.
enum SketchByte : quint8 { TextByte = 0, BlankByte = 1, LineEndByte = 2 };
constexpr std::array<quint8, 256> kByteKinds = [] {
    std::array<quint8, 256> kinds{};
    for (const unsigned char blank : {' ', '\t', '\f', '\v'})
        kinds[blank] = BlankByte;
    kinds['\n'] = LineEndByte;
    kinds['\r'] = LineEndByte;
    return kinds;
}();

// Cuts content, given a block at a time, into lines and gives each line's hash, after
// `prefix` (hashed once, each line's hash going on from it). A line added after the last one
// leaves that one as it was. A line of the normal form is gathered in a small block of its
// own, given to the hash a block at a time: one hash call a line, whatever its words.
class LineCutter
{
public:
    LineCutter(Form form, QByteArrayView prefix, SketchPieces *sink)
        : m_form(form)
        , m_sink(sink)
    {
        m_start.addData(prefix);
        m_line = m_start;
    }

    void add(QByteArrayView bytes)
    {
        if (m_form == Form::Exact)
            addExact(bytes);
        else
            addNormal(reinterpret_cast<const unsigned char *>(bytes.data()),
                      reinterpret_cast<const unsigned char *>(bytes.data()) + bytes.size());
    }
    // The last line, without a line end.
    void finish()
    {
        if (m_open)
            endLine();
    }

private:
    static constexpr qsizetype kGathered = 4096;

    void flush()
    {
        m_line.addData(QByteArrayView(m_gathered.data(), m_used));
        m_used = 0;
    }
    void endLine()
    {
        if (m_used > 0)
            flush();
        m_sink->add(m_line.result());
        m_line = m_start;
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
            m_open = true;
            endLine();
            start = end + 1;
        }
    }
    void addNormal(const unsigned char *at, const unsigned char *const end)
    {
        while (at < end) {
            const quint8 kind = kByteKinds[*at];
            if (kind == TextByte) {
                if (m_used + 1 >= kGathered)
                    flush();
                if (m_space) {
                    m_gathered[size_t(m_used++)] = ' ';
                    m_space = false;
                }
                // The run of text, as far as the block holds it.
                const unsigned char *const stop =
                    at + std::min<qsizetype>(end - at, kGathered - m_used);
                char *out = m_gathered.data() + m_used;
                while (at < stop && kByteKinds[*at] == TextByte)
                    *out++ = char(*at++);
                m_used = out - m_gathered.data();
                m_open = true;
            } else if (kind == BlankByte) {
                m_space = m_open;
                ++at;
            } else {
                if (m_open)
                    endLine();
                ++at;
            }
        }
    }

    const Form m_form;
    SketchPieces *const m_sink;
    ContentHash m_start; // after the prefix
    ContentHash m_line;
    std::array<char, kGathered> m_gathered; // written before it is read
    qsizetype m_used = 0;                   // of m_gathered
    bool m_open = false;                    // bytes of a line given since its start
    bool m_space = false;                   // blanks after them
};

// How a container file was read.
enum class Container { Read, NotOne, TooLarge };

// Gives the pieces of the members of the zip archive, or the streams of the compound document,
// `file` holds (each member's or stream's lines, after `prefix` and its name), so that one
// packed or laid out anew by its tool is the same content. NotOne when it is neither, or cannot
// be read as one (it is then read as bytes, and gives none of its members' pieces); TooLarge
// when its members hold more than `maxBytes` together (or past kMostInflation times its size:
// NotOne). `*bytes` is what the members hold.
Container addContainer(QFile *file, const QByteArray &prefix, Form form, qint64 maxBytes,
                       SketchPieces *sink, qint64 *bytes)
{
    if (!file->seek(0))
        return Container::NotOne;
    const QByteArray head = file->peek(8);
    const bool zip = ZipStreamReader::looksLikeOne(head);
    if (!zip && !OLECompoundReader::looksLikeOne(head))
        return Container::NotOne;
    const qint64 inflation = kMostInflation * file->size() + kBlockSize;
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

// Gives a hash for each line of the file `path`, each after `prefix`, reading it a block at a
// time; in the normal form, of each member of an archive or compound document it holds. False
// when it cannot be read, or what it holds is past what `reading` may read.
bool addLines(const QByteArray &path, const QByteArray &prefix, Form form, SketchPieces *sink,
              Reading *reading)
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
bool addFiles(const QByteArray &path, const QByteArray &relative, Form form, SketchPieces *sink,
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
            sink->add(ContentHash::hash(belowRelative + QByteArray("\0special", 8)));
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
bool addPieces(const QString &path, Form form, SketchPieces *sink, Reading *reading)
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
    SmallestPieces pieces;
    Reading whole;
    if (!addPieces(path, form, &pieces, &whole))
        return QString();
    return (form == Form::Exact ? kExactSketchPrefix : kSketchPrefix) + pieces.text();
}

// The share of `own` found (`found` of them); -1 where `own` is empty.
double shareFound(const std::vector<quint64> &own, size_t found)
{
    if (own.empty())
        return -1.0;
    return double(found) / double(own.size());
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
    PieceTable table;
    FirstPieces firstPieces(&table);
    Reading firstRead;
    if (!addPieces(first, Form::Normal, &firstPieces, &firstRead))
        return QString();
    Smallest firstSmallest;
    for (size_t place = 0; place < table.places(); ++place) {
        if ((table.stateAt(place) & PieceTable::In) != 0)
            firstSmallest.add(table.hashAt(place));
    }
    const QString alone = kSketchPrefix + firstSmallest.text();
    // The second is read only as far as it could share most of its pieces with the first: a
    // content more than twice as large (a large library replaced by a small one) shares little
    // with it, the sketch of the first alone tells the two apart, and what it costs is what the
    // first costs, however large the second. Its pieces are not kept: each marks the first's
    // it is, or is one of its own, of which the smallest are kept.
    Reading secondRead;
    secondRead.maxBytes = 2 * firstRead.bytes + kBlockSize;
    secondRead.maxEntries = 2 * firstRead.entries + 16;
    SecondPieces secondPieces(&table);
    if (!addPieces(second, Form::Normal, &secondPieces, &secondRead))
        return alone;
    Smallest firstOnly;
    for (size_t place = 0; place < table.places(); ++place) {
        if ((table.stateAt(place) & (PieceTable::In | PieceTable::Second)) == PieceTable::In)
            firstOnly.add(table.hashAt(place));
    }
    return kDifferencesPrefix + firstOnly.text() + QLatin1Char('/') + secondPieces.own().text();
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
    FoundPieces found(firstOwn, secondOwn);
    Reading whole;
    if (!addPieces(path, form, &found, &whole))
        return Nearer::Neither;
    double first = shareFound(firstOwn, found.firstFound());
    double second = shareFound(secondOwn, found.secondFound());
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
