#include "services/export/commit/ContentSketch.h"

#include "export/altium/OLECompoundReader.h"
#include "services/export/commit/ZipStreamReader.h"
#include "utils/ContentHash.h"

#include <QFile>
#include <QStringList>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <cstring>
#include <deque>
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

#if defined(__SSE2__)
#include <emmintrin.h>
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

// Sorts hashes a byte at a time from the lowest (a radix sort: eight passes through memory in
// order, each hash moved once a pass), through `scratch`; a few by comparing them.
void sortHashes(std::vector<quint64> *hashes, std::vector<quint64> *scratch)
{
    const size_t size = hashes->size();
    if (size < 2048) {
        std::sort(hashes->begin(), hashes->end());
        return;
    }
    std::array<std::array<size_t, 256>, 8> counts{};
    for (const quint64 hash : *hashes) {
        for (size_t digit = 0; digit < 8; ++digit)
            ++counts[digit][size_t(hash >> (8 * digit)) & 0xFF];
    }
    scratch->resize(size);
    for (size_t digit = 0; digit < 8; ++digit) {
        std::array<size_t, 256> &next = counts[digit];
        size_t start = 0;
        for (size_t &count : next) {
            const size_t many = count;
            count = start;
            start += many;
        }
        for (const quint64 hash : *hashes)
            (*scratch)[next[size_t(hash >> (8 * digit)) & 0xFF]++] = hash;
        std::swap(*hashes, *scratch);
    }
}

// The hashes added just before, so that one added again soon after (a line a member repeats)
// costs one look.
class RecentHashes
{
public:
    RecentHashes() { clear(); }
    // False where `hash` is one of those added just before.
    bool add(quint64 hash)
    {
        quint64 &at = m_hashes[size_t(hash) % kSize];
        if (at == hash)
            return false;
        at = hash;
        return true;
    }
    void clear()
    {
        // A value no hash of that place has.
        for (size_t place = 0; place < kSize; ++place)
            m_hashes[place] = ~quint64(place);
    }

private:
    static constexpr size_t kSize = 512;
    std::array<quint64, kSize> m_hashes;
};

// The most hashes gathered before they are sorted, for a set of few.
constexpr size_t kFirstBatch = 1 << 16;

// A set of hashes, kept sorted: those added are gathered in a batch, which is sorted into the
// set once it is an eighth of the set's size (or kFirstBatch), so that each hash is sorted once
// and moved a few times on average, every access runs through memory in order, and what is
// held is about a quarter more than the distinct hashes, however often each comes.
class SortedHashes
{
public:
    void add(quint64 hash)
    {
        if (!m_recent.add(hash))
            return;
        m_batch.push_back(hash);
        if (m_batch.size() >= std::max(kFirstBatch, m_sorted.size() / 8))
            sortBatch();
    }
    // Adds the hashes of `other`, which is left empty.
    void take(SortedHashes *other)
    {
        if (m_sorted.empty() && m_batch.empty()) {
            std::swap(m_sorted, other->m_sorted);
            std::swap(m_batch, other->m_batch);
        } else {
            m_batch.insert(m_batch.end(), other->m_sorted.begin(), other->m_sorted.end());
            m_batch.insert(m_batch.end(), other->m_batch.begin(), other->m_batch.end());
            if (m_batch.size() >= std::max(kFirstBatch, m_sorted.size() / 8))
                sortBatch();
        }
        other->clear();
    }
    void clear()
    {
        m_sorted = {};
        m_batch = {};
        m_scratch = {};
        m_recent.clear();
    }
    // The distinct hashes, in order; the set is left empty.
    std::deque<quint64> takeSorted()
    {
        sortBatch();
        std::deque<quint64> sorted;
        std::swap(sorted, m_sorted);
        clear();
        return sorted;
    }

private:
    void sortBatch()
    {
        if (m_batch.empty())
            return;
        sortHashes(&m_batch, &m_scratch);
        m_batch.erase(std::unique(m_batch.begin(), m_batch.end()), m_batch.end());
        // Merged from the ends, in place (the set grows by blocks, none moved, so that it is
        // never held twice): each side is distinct, so a hash of both is two neighbours.
        const size_t before = m_sorted.size();
        m_sorted.resize(before + m_batch.size());
        auto from = m_sorted.begin() + qsizetype(before);
        auto to = m_sorted.end();
        for (auto batch = m_batch.cend(); batch != m_batch.cbegin();) {
            if (from != m_sorted.begin() && *(from - 1) > *(batch - 1))
                *--to = *--from;
            else
                *--to = *--batch;
        }
        m_sorted.erase(std::unique(m_sorted.begin(), m_sorted.end()), m_sorted.end());
        m_batch.clear();
    }

    std::deque<quint64> m_sorted;   // distinct
    std::vector<quint64> m_batch;   // in the order added
    std::vector<quint64> m_scratch; // for sorting the batch
    RecentHashes m_recent;
};

// The pieces of the first content of differences(): all of them, each once, those of a
// container only where it was read whole.
class FirstPieces final : public SketchPieces
{
public:
    void add(quint64 hash) override { (m_holding ? m_held : m_kept).add(hash); }
    void hold() override { m_holding = true; }
    void settle(bool keep) override
    {
        if (keep)
            m_kept.take(&m_held);
        else
            m_held.clear();
        m_holding = false;
    }
    // The distinct pieces, in order of their hashes.
    std::deque<quint64> takePieces() { return m_kept.takeSorted(); }

private:
    SortedHashes m_kept;
    SortedHashes m_held; // of the container being read
    bool m_holding = false;
};

// The pieces of the second content of differences(): each marks the piece of the first it is,
// or is one only the second holds, of which the smallest are kept. They are gathered in a
// batch (a sixteenth of the first's, or kFirstBatch), sorted, and looked up in the first's in
// order.
class SecondPieces final : public SketchPieces
{
public:
    // `first`: the first content's distinct pieces, in order.
    explicit SecondPieces(const std::deque<quint64> &first)
        : m_first(first)
        , m_states(first.size(), quint8(0))
    {}
    void add(quint64 hash) override
    {
        if (!m_recent.add(hash))
            return;
        m_batch.push_back(hash);
        if (m_batch.size() >= std::max(kFirstBatch, m_first.size() / 16))
            lookUpBatch();
    }
    void hold() override
    {
        lookUpBatch();
        m_holding = true;
    }
    void settle(bool keep) override
    {
        lookUpBatch();
        const auto settle = [this, keep](size_t index) {
            quint8 &state = m_states[index];
            state &= quint8(~SecondHeld);
            if (keep)
                state |= Second;
        };
        if (m_heldEverywhere) {
            for (size_t index = 0; index < m_states.size(); ++index) {
                if ((m_states[index] & SecondHeld) != 0)
                    settle(index);
            }
        } else {
            for (const size_t index : m_held)
                settle(index);
        }
        if (keep)
            m_own.add(m_heldOwn);
        m_heldOwn.clear();
        m_held.clear();
        m_heldEverywhere = false;
        m_holding = false;
        // A piece of a container dropped is no piece seen.
        m_recent.clear();
    }
    // After the last piece: whether the second holds the first's piece at `index`.
    void finish() { lookUpBatch(); }
    bool holds(size_t index) const { return (m_states[index] & Second) != 0; }
    const Smallest &own() const { return m_own; }

private:
    enum State : quint8 {
        Second = 1,     // the second holds it
        SecondHeld = 2, // a container of the second not yet read whole holds it
    };
    // The most places of the first's pieces a container marked listed: past them, those marked
    // are found by a pass over all.
    static constexpr size_t kMostListed = 4096;

    void lookUpBatch()
    {
        if (m_batch.empty())
            return;
        sortHashes(&m_batch, &m_scratch);
        m_batch.erase(std::unique(m_batch.begin(), m_batch.end()), m_batch.end());
        // Each looked for from where the one before it was found, in steps that double (one
        // or two where the batch is as dense as the first's pieces), then by halves.
        auto at = m_first.cbegin();
        for (const quint64 hash : m_batch) {
            qsizetype step = 1;
            while (m_first.cend() - at > step && *(at + step) < hash) {
                at += step;
                step *= 2;
            }
            at = std::lower_bound(at, m_first.cend() - at > step ? at + step + 1 : m_first.cend(),
                                  hash);
            if (at == m_first.cend() || *at != hash) {
                (m_holding ? m_heldOwn : m_own).add(hash);
                continue;
            }
            const size_t index = size_t(at - m_first.cbegin());
            quint8 &state = m_states[index];
            if (!m_holding) {
                state |= Second;
            } else if ((state & (Second | SecondHeld)) == 0) {
                state |= SecondHeld;
                if (!m_heldEverywhere) {
                    m_heldEverywhere = m_held.size() == kMostListed;
                    if (!m_heldEverywhere)
                        m_held.push_back(index);
                }
            }
        }
        m_batch.clear();
    }

    const std::deque<quint64> &m_first;
    std::vector<quint8> m_states; // of each of the first's pieces
    std::vector<quint64> m_batch;
    std::vector<quint64> m_scratch;
    RecentHashes m_recent;
    Smallest m_own;
    Smallest m_heldOwn;
    std::vector<size_t> m_held; // the first's pieces the container marked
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
    // The blanks and line ends among eight bytes (read little-endian), each flagged by the top
    // bit of its byte: 0x09 to 0x0D (tab, line feed, vertical tab, form feed, carriage return)
    // and space. Each byte is looked at alone: no carry crosses into the next.
    static quint64 specialBytes(quint64 word)
    {
        constexpr quint64 kLow = 0x7F7F7F7F7F7F7F7FULL;
        constexpr quint64 kTop = 0x8080808080808080ULL;
        const quint64 low = word & kLow;
        const quint64 from09 = low + 0x7777777777777777ULL; // top bit: 0x09 or more
        const quint64 from0E = low + 0x7272727272727272ULL; // top bit: 0x0E or more
        const quint64 controls = from09 & ~from0E & ~word & kTop;
        const quint64 spaced = word ^ 0x2020202020202020ULL; // a space is 0
        const quint64 spaces = ~(((spaced & kLow) + kLow) | spaced) & kTop;
        return controls | spaces;
    }
    void addNormal(const unsigned char *at, const unsigned char *const end)
    {
        while (at < end) {
            const quint8 kind = kByteKinds[*at];
            if (kind == BlankByte) {
                m_space = m_open;
                ++at;
                continue;
            }
            if (kind == LineEndByte) {
                if (m_open)
                    endLine();
                ++at;
                continue;
            }
            if (m_space) {
                if (m_used >= kGathered)
                    flush();
                m_gathered[size_t(m_used++)] = ' ';
                m_space = false;
            }
            m_open = true;
            addTextRun(at, end);
        }
    }
    // Gathers the run of text from `at` (a text byte) up to its first blank or line end, or to
    // `end`, and moves `at` past it: sixteen or eight bytes at a time, each block written whole
    // (the gathering block has room past its end) and counted as far as the run goes.
    void addTextRun(const unsigned char *&at, const unsigned char *const end)
    {
#if defined(__SSE2__)
        const __m128i tab = _mm_set1_epi8(0x09);
        const __m128i lastControl = _mm_set1_epi8(0x0D - 0x09);
        const __m128i space = _mm_set1_epi8(' ');
        while (end - at >= 16) {
            if (m_used >= kGathered)
                flush();
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(at));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(m_gathered.data() + m_used), bytes);
            const __m128i fromTab = _mm_sub_epi8(bytes, tab);
            const __m128i controls = _mm_cmpeq_epi8(_mm_min_epu8(fromTab, lastControl), fromTab);
            const __m128i spaces = _mm_cmpeq_epi8(bytes, space);
            const uint special = uint(_mm_movemask_epi8(_mm_or_si128(controls, spaces)));
            if (special != 0) {
                const uint text = qCountTrailingZeroBits(special);
                m_used += text;
                at += text;
                return;
            }
            m_used += 16;
            at += 16;
        }
#endif
        while (end - at >= 8) {
            if (m_used >= kGathered)
                flush();
            const quint64 word = qFromUnaligned<quint64>(at);
            qToUnaligned(word, m_gathered.data() + m_used);
            const quint64 special = specialBytes(qFromLittleEndian(word));
            if (special != 0) {
                const uint text = qCountTrailingZeroBits(special) / 8;
                m_used += text;
                at += text;
                return;
            }
            m_used += 8;
            at += 8;
        }
        for (; at < end && kByteKinds[*at] == TextByte; ++at) {
            if (m_used >= kGathered)
                flush();
            m_gathered[size_t(m_used++)] = char(*at);
        }
    }

    const Form m_form;
    SketchPieces *const m_sink;
    ContentHash m_start; // after the prefix
    ContentHash m_line;
    std::array<char, kGathered + 16> m_gathered; // written before it is read
    qsizetype m_used = 0;                        // of m_gathered
    bool m_open = false;                         // bytes of a line given since its start
    bool m_space = false;                        // blanks after them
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
    std::deque<quint64> pieces;
    Reading firstRead;
    {
        FirstPieces firstPieces;
        if (!addPieces(first, Form::Normal, &firstPieces, &firstRead))
            return QString();
        pieces = firstPieces.takePieces();
    }
    Smallest firstSmallest;
    for (size_t index = 0; index < std::min(pieces.size(), size_t(kSize)); ++index)
        firstSmallest.add(pieces[index]);
    const QString alone = kSketchPrefix + firstSmallest.text();
    // The second is read only as far as it could share most of its pieces with the first: a
    // content more than twice as large (a large library replaced by a small one) shares little
    // with it, the sketch of the first alone tells the two apart, and what it costs is what the
    // first costs, however large the second. Its pieces are not kept: each marks the first's
    // it is, or is one of its own, of which the smallest are kept.
    Reading secondRead;
    secondRead.maxBytes = 2 * firstRead.bytes + kBlockSize;
    secondRead.maxEntries = 2 * firstRead.entries + 16;
    SecondPieces secondPieces(pieces);
    if (!addPieces(second, Form::Normal, &secondPieces, &secondRead))
        return alone;
    secondPieces.finish();
    Smallest firstOnly;
    qsizetype listed = 0;
    for (size_t index = 0; index < pieces.size() && listed < kSize; ++index) {
        if (!secondPieces.holds(index)) {
            firstOnly.add(pieces[index]);
            ++listed;
        }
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
