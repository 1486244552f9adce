#include "export/altium/OLECompoundReader.h"

#include <QString>

#include <algorithm>
#include <utility>
#include <vector>

namespace Corvane {

namespace {
namespace OleRead {

const QByteArray kSignature("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
constexpr int kHeaderSize = 512;
constexpr int kDirectoryEntrySize = 128;
constexpr int kHeaderFatSectors = 109;
constexpr qint64 kMiniSector = 64;
constexpr quint32 kEndOfChain = 0xFFFFFFFE;
constexpr quint32 kNoStream = 0xFFFFFFFF;
constexpr quint8 kStorage = 1;
constexpr quint8 kStream = 2;
constexpr quint8 kRoot = 5;

quint16 u16(const char *bytes)
{
    return quint16(quint8(bytes[0]) | (quint8(bytes[1]) << 8));
}

quint32 u32(const char *bytes)
{
    return quint32(u16(bytes)) | (quint32(u16(bytes + 2)) << 16);
}

quint64 u64(const char *bytes)
{
    return quint64(u32(bytes)) | (quint64(u32(bytes + 4)) << 32);
}

struct Entry
{
    qsizetype nameAt = 0; // in the names of the directory
    quint8 nameSize = 0;
    quint8 type = 0;
    quint32 left = kNoStream;
    quint32 right = kNoStream;
    quint32 child = kNoStream;
    quint32 start = kEndOfChain;
    quint64 size = 0;
};

// The length of the chain from each sector of a sector table, up to its end. Each link is
// followed once, whatever number of chains run through it (a crafted document may point every
// stream at one long chain): the length of a chain is known at once where it joins one
// followed before.
class ChainLengths
{
public:
    ChainLengths(const std::vector<quint32> &table, qint64 *links)
        : m_table(table)
        , m_links(links)
    {}

    // The number of sectors of the chain from `start`; false when it runs in a loop or to a
    // sector past the table. The table is whole when it is first asked.
    bool length(quint32 start, quint64 *sectors);

private:
    static constexpr quint32 kUnknown = 0;
    static constexpr quint32 kBroken = 0xFFFFFFFF;
    static constexpr quint32 kWalking = 0xFFFFFFFE;
    // Past any chain a document on a device of 2^32 sectors can hold.
    static constexpr quint32 kLongest = 0xFFFFFFFD;

    const std::vector<quint32> &m_table;
    qint64 *const m_links;
    std::vector<quint32> m_lengths; // by sector, kUnknown until its chain was followed
    std::vector<quint32> m_walk;
};

bool ChainLengths::length(quint32 start, quint64 *sectors)
{
    if (m_lengths.size() != m_table.size())
        m_lengths.assign(m_table.size(), kUnknown);
    m_walk.clear();
    quint32 rest = 0;
    for (quint32 at = start;; at = m_table[at]) {
        if (at == kEndOfChain)
            break;
        if (at >= m_table.size() || m_lengths[at] == kWalking) {
            rest = kBroken;
            break;
        }
        if (m_lengths[at] != kUnknown) {
            rest = m_lengths[at];
            break;
        }
        ++*m_links;
        m_lengths[at] = kWalking;
        m_walk.push_back(at);
    }
    for (auto it = m_walk.crbegin(); it != m_walk.crend(); ++it) {
        if (rest != kBroken)
            rest = rest < kLongest ? rest + 1 : kLongest;
        m_lengths[*it] = rest;
    }
    *sectors = rest;
    return rest != kBroken;
}

class Document
{
public:
    Document(QIODevice *device, OLECompoundReader::Work *work)
        : m_device(device)
        , m_work(work)
    {}

    OLECompoundReader::Result
    read(qint64 maxBytes,
         const std::function<void(const QByteArray &, const QByteArray &)> &stream);

private:
    bool readHeader();
    // `size` bytes of the device from `at` into `into`.
    bool readAt(qint64 at, char *into, qint64 size);
    // The bytes of the sector `sector`, whole.
    bool sector(quint32 sector, QByteArray *bytes);
    // The sectors of the whole chain from `start` in `table`: no more than `most`.
    bool chain(const std::vector<quint32> &table, ChainLengths &lengths, quint32 start,
               quint64 most, std::vector<quint32> *sectors);
    // The first `size` bytes of the chain from `start` (in the sectors of the file).
    bool chainBytes(quint32 start, quint64 size, QByteArray *bytes);
    // A table of sector numbers, from the sectors `sectors`.
    // The listed sectors one after the other; sectors that follow each other in the file are
    // read at once.
    bool sectorsBytes(const std::vector<quint32> &sectors, QByteArray *bytes);
    bool table(const std::vector<quint32> &sectors, std::vector<quint32> *entries);
    bool readEntries();
    // The bytes of the stream `entry`, from the mini stream below the cutoff.
    bool streamBytes(const Entry &entry, QByteArray *bytes);

    QIODevice *const m_device;
    OLECompoundReader::Work *const m_work;
    QByteArray m_header;
    int m_sectorShift = 9;
    qint64 m_sectorSize = 512;
    quint64 m_sectors = 0; // in the file
    quint32 m_miniCutoff = 4096;
    std::vector<quint32> m_fat;
    std::vector<quint32> m_miniFat;
    ChainLengths m_fatLengths{m_fat, &m_work->links};
    ChainLengths m_miniFatLengths{m_miniFat, &m_work->links};
    QByteArray m_miniStream;
    std::vector<Entry> m_entries;
    QByteArray m_names; // of the entries, one after the other
};

bool Document::readHeader()
{
    if (!m_device->seek(0))
        return false;
    m_header = m_device->read(kHeaderSize);
    m_work->bytesRead += m_header.size();
    if (m_header.size() < kHeaderSize || !m_header.startsWith(kSignature))
        return false;
    const quint16 major = u16(m_header.constData() + 0x1A);
    m_sectorShift = u16(m_header.constData() + 0x1E);
    if (!((major == 3 && m_sectorShift == 9) || (major == 4 && m_sectorShift == 12)) ||
        u16(m_header.constData() + 0x20) != 6)
        return false;
    m_sectorSize = qint64(1) << m_sectorShift;
    const qint64 size = m_device->size();
    // Whole sectors after the header (a version 4 header fills a sector of its own); no sector
    // past the numbers a chain can name.
    m_sectors = size <= m_sectorSize ? 0 : quint64((size - m_sectorSize) / m_sectorSize);
    m_sectors = qMin(m_sectors, quint64(kEndOfChain));
    m_miniCutoff = u32(m_header.constData() + 0x38);
    return true;
}

bool Document::readAt(qint64 at, char *into, qint64 size)
{
    if (!m_device->seek(at))
        return false;
    const qint64 got = m_device->read(into, size);
    m_work->bytesRead += qMax(got, qint64(0));
    return got == size;
}

bool Document::sector(quint32 number, QByteArray *bytes)
{
    if (quint64(number) >= m_sectors)
        return false;
    bytes->resize(m_sectorSize);
    return readAt((qint64(number) + 1) << m_sectorShift, bytes->data(), m_sectorSize);
}

bool Document::chain(const std::vector<quint32> &table, ChainLengths &lengths, quint32 start,
                     quint64 most, std::vector<quint32> *sectors)
{
    sectors->clear();
    quint64 length = 0;
    if (!lengths.length(start, &length) || length > most)
        return false;
    sectors->reserve(length);
    for (quint32 at = start; at != kEndOfChain; at = table[at]) {
        ++m_work->links;
        sectors->push_back(at);
    }
    return true;
}

bool Document::chainBytes(quint32 start, quint64 size, QByteArray *bytes)
{
    quint64 length = 0;
    if (!m_fatLengths.length(start, &length) || length > m_sectors ||
        length * quint64(m_sectorSize) < size)
        return false;
    // At most the sectors of the file.
    bytes->resize(qsizetype(size));
    quint64 done = 0;
    quint32 at = start;
    while (done < size) {
        // Sectors that follow each other in the file are read at once.
        const quint32 first = at;
        quint64 run = 1;
        ++m_work->links;
        at = m_fat[at];
        while (done + run * quint64(m_sectorSize) < size && quint64(at) == first + run) {
            ++m_work->links;
            at = m_fat[at];
            ++run;
        }
        if (quint64(first) + run > m_sectors)
            return false;
        const qint64 part = qint64(qMin(run * quint64(m_sectorSize), size - done));
        if (!readAt((qint64(first) + 1) << m_sectorShift, bytes->data() + done, part))
            return false;
        done += quint64(part);
    }
    return true;
}

bool Document::sectorsBytes(const std::vector<quint32> &sectors, QByteArray *bytes)
{
    for (const quint32 number : sectors) {
        if (quint64(number) >= m_sectors)
            return false;
    }
    bytes->resize(qsizetype(sectors.size()) * m_sectorSize);
    size_t at = 0;
    while (at < sectors.size()) {
        size_t run = 1;
        while (at + run < sectors.size() && quint64(sectors[at + run]) == sectors[at] + run)
            ++run;
        if (!readAt((qint64(sectors[at]) + 1) << m_sectorShift,
                    bytes->data() + qint64(at) * m_sectorSize, qint64(run) * m_sectorSize))
            return false;
        at += run;
    }
    return true;
}

bool Document::table(const std::vector<quint32> &sectors, std::vector<quint32> *entries)
{
    entries->clear();
    QByteArray bytes;
    if (!sectorsBytes(sectors, &bytes))
        return false;
    entries->reserve(size_t(bytes.size() / 4));
    for (qsizetype at = 0; at + 4 <= bytes.size(); at += 4)
        entries->push_back(u32(bytes.constData() + at));
    return true;
}

bool Document::readEntries()
{
    const char *header = m_header.constData();
    // The sectors of the allocation table: the first ones listed in the header, the rest in the
    // chain of its extension sectors (each ends with the number of the next).
    const quint32 fatSectors = u32(header + 0x2C);
    if (quint64(fatSectors) > m_sectors)
        return false;
    std::vector<quint32> fatList;
    for (int i = 0; i < kHeaderFatSectors && fatList.size() < fatSectors; ++i)
        fatList.push_back(u32(header + 0x4C + 4 * i));
    QByteArray one;
    quint64 extensions = 0;
    for (quint32 next = u32(header + 0x44);
         fatList.size() < fatSectors && next != kEndOfChain && next != kNoStream;) {
        if (++extensions > m_sectors || !sector(next, &one))
            return false;
        for (qsizetype at = 0; at + 4 < one.size() && fatList.size() < fatSectors; at += 4)
            fatList.push_back(u32(one.constData() + at));
        next = u32(one.constData() + one.size() - 4);
    }
    if (fatList.size() < fatSectors || !table(fatList, &m_fat))
        return false;

    // The directory: no more entries than its sectors hold, each name no more than 31
    // characters (93 bytes of UTF-8), kept one after the other.
    std::vector<quint32> directory;
    if (!chain(m_fat, m_fatLengths, u32(header + 0x30), m_sectors, &directory))
        return false;
    m_entries.reserve(directory.size() * size_t(m_sectorSize / kDirectoryEntrySize));
    QString name;
    if (!sectorsBytes(directory, &one))
        return false;
    for (qsizetype at = 0; at + kDirectoryEntrySize <= one.size(); at += kDirectoryEntrySize) {
        const char *bytes = one.constData() + at;
        Entry entry;
        // The length counts the name's bytes with its terminating zero.
        const int characters = qBound(0, u16(bytes + 0x40) / 2 - 1, 31);
        name.clear();
        for (int i = 0; i < characters; ++i)
            name.append(QChar(u16(bytes + 2 * i)));
        const QByteArray utf8 = name.toUtf8();
        entry.nameAt = m_names.size();
        entry.nameSize = quint8(utf8.size());
        m_names.append(utf8);
        entry.type = quint8(bytes[0x42]);
        entry.left = u32(bytes + 0x44);
        entry.right = u32(bytes + 0x48);
        entry.child = u32(bytes + 0x4C);
        entry.start = u32(bytes + 0x74);
        entry.size = u64(bytes + 0x78);
        // A version 3 document keeps the high half of a size undefined.
        if (m_sectorShift == 9)
            entry.size &= 0xFFFFFFFFu;
        m_entries.push_back(entry);
    }
    if (m_entries.empty() || m_entries.front().type != kRoot)
        return false;

    // The mini stream (held by the root) and its table.
    std::vector<quint32> miniFatSectors;
    if (!chain(m_fat, m_fatLengths, u32(header + 0x3C), m_sectors, &miniFatSectors) ||
        !table(miniFatSectors, &m_miniFat))
        return false;
    const Entry &root = m_entries.front();
    return root.size == 0 || chainBytes(root.start, root.size, &m_miniStream);
}

bool Document::streamBytes(const Entry &entry, QByteArray *bytes)
{
    if (entry.size == 0) {
        bytes->clear();
        return true;
    }
    if (entry.size >= m_miniCutoff)
        return chainBytes(entry.start, entry.size, bytes);
    quint64 length = 0;
    if (!m_miniFatLengths.length(entry.start, &length) ||
        length > quint64(m_miniStream.size() / kMiniSector) ||
        length * quint64(kMiniSector) < entry.size)
        return false;
    bytes->resize(qsizetype(entry.size));
    quint64 done = 0;
    for (quint32 at = entry.start; done < entry.size; at = m_miniFat[at]) {
        ++m_work->links;
        const qint64 from = qint64(at) * kMiniSector;
        if (from + kMiniSector > m_miniStream.size())
            return false;
        const qint64 part = qint64(qMin(quint64(kMiniSector), entry.size - done));
        std::copy_n(m_miniStream.constData() + from, part, bytes->data() + done);
        done += quint64(part);
    }
    return true;
}

OLECompoundReader::Result
Document::read(qint64 maxBytes,
               const std::function<void(const QByteArray &, const QByteArray &)> &stream)
{
    if (!readHeader())
        return m_header.startsWith(kSignature) ? OLECompoundReader::Result::Damaged
                                               : OLECompoundReader::Result::NotCompound;
    if (!readEntries())
        return OLECompoundReader::Result::Damaged;
    // The tree below the root, depth first: each storage's entries are a tree of siblings
    // (left, right), its child the top of the tree of the entries it holds. Each item of the
    // stack is an entry and the depth of its storage, and the depths never fall towards the
    // stack's top: when an item is taken, the first `prefixes[depth]` bytes of the one path are
    // those of its storage. Each entry is reached once (twice is a damaged document), so the
    // stack, the path and the work are at most a fixed amount per entry, however deep.
    const quint64 entries = m_entries.size();
    std::vector<bool> seen(entries);
    std::vector<std::pair<quint32, quint32>> pending;
    if (m_entries.front().child != kNoStream)
        pending.push_back({m_entries.front().child, 0});
    std::vector<qsizetype> prefixes{0};
    QByteArray path;
    QByteArray bytes;
    const quint64 most = quint64(qMax(maxBytes, qint64(0)));
    quint64 total = 0;
    while (!pending.empty()) {
        const auto [index, depth] = pending.back();
        pending.pop_back();
        if (index >= entries || seen[index] || index == 0)
            return OLECompoundReader::Result::Damaged;
        seen[index] = true;
        ++m_work->entries;
        const Entry &entry = m_entries[index];
        for (const quint32 sibling : {entry.left, entry.right}) {
            if (sibling != kNoStream)
                pending.push_back({sibling, depth});
        }
        // "Storage/Stream", or the name alone below a storage whose path is empty.
        path.truncate(prefixes[depth]);
        if (!path.isEmpty())
            path.append('/');
        path.append(m_names.constData() + entry.nameAt, entry.nameSize);
        if (entry.type == kStorage) {
            prefixes.resize(depth + 1);
            prefixes.push_back(path.size());
            if (entry.child != kNoStream)
                pending.push_back({entry.child, depth + 1});
        } else if (entry.type == kStream) {
            // What is handed out, the path with the bytes, counts against the bound before
            // it is read.
            const quint64 left = most - total;
            if (entry.size > left || entry.size + quint64(path.size()) > left)
                return OLECompoundReader::Result::TooLarge;
            if (!streamBytes(entry, &bytes))
                return OLECompoundReader::Result::Damaged;
            total += quint64(path.size()) + quint64(bytes.size());
            m_work->handedOut = qint64(total);
            stream(path, bytes);
        }
    }
    return OLECompoundReader::Result::Read;
}

} // namespace OleRead
} // namespace

bool OLECompoundReader::looksLikeOne(const QByteArray &head)
{
    return head.startsWith(OleRead::kSignature);
}

OLECompoundReader::Result OLECompoundReader::readStreams(
    QIODevice *device, qint64 maxBytes,
    const std::function<void(const QByteArray &path, const QByteArray &bytes)> &stream, Work *work)
{
    Work ignored;
    OleRead::Document document(device, work != nullptr ? work : &ignored);
    return document.read(maxBytes, stream);
}

} // namespace Corvane
