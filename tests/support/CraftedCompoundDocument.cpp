/*
 * Builds the bytes of a compound document from sectors and directory entries that the caller lays
 * out by hand. addChain() and setMiniStream() append padded sectors and record their links, where
 * an index in m_links is a sector number; add() appends entries, whose indexes serve as the left,
 * right and child of others. link() and entry() can then bend these into shapes a reader would not
 * expect. bytes() changes no member: it sizes the tables, places them behind the data and writes
 * the header to match. nestedCompoundDocument() uses the same calls to build a deep tree.
 */
#include "support/CraftedCompoundDocument.h"

#include <QtEndian>

#include <algorithm>

namespace Corvane::Test {

namespace CraftedCompound {

constexpr int kSector = 512;
constexpr int kMiniSector = 64;
constexpr int kEntry = 128;
constexpr int kLinksPerSector = kSector / 4;
// This list fills the header from offset 0x4C to its end: 76 + 4 * 109 = 512.
constexpr int kHeaderFatSectors = 109;
// Marks, in the allocation table, the sectors that the table itself occupies.
constexpr quint32 kFatSector = 0xFFFFFFFD;
constexpr quint32 kFree = 0xFFFFFFFF;

void put16(QByteArray &bytes, qsizetype at, quint16 value)
{
    qToLittleEndian(value, bytes.data() + at);
}

void put32(QByteArray &bytes, qsizetype at, quint32 value)
{
    qToLittleEndian(value, bytes.data() + at);
}

void put64(QByteArray &bytes, qsizetype at, quint64 value)
{
    qToLittleEndian(value, bytes.data() + at);
}

// Rounds up: 513 bytes in sectors of 512 need (513 + 511) / 512 = 2, and a count of 0 needs none.
qsizetype sectorsOf(qsizetype count, qsizetype perSector)
{
    return (count + perSector - 1) / perSector;
}

QByteArray directoryEntry(const CraftedCompoundDocument::Entry &entry)
{
    QByteArray bytes(kEntry, '\0');
    // The name field has 64 bytes, room for 31 UTF-16 units and the closing zero.
    const QString name = entry.name.left(31);
    for (qsizetype i = 0; i < name.size(); ++i)
        put16(bytes, 2 * i, name.at(i).unicode());
    // The length is in bytes and counts the closing zero: "Root Entry" gives 2 * 11 = 22. An
    // unused entry has length 0.
    put16(bytes, 0x40, quint16(name.isEmpty() && entry.type == 0 ? 0 : 2 * (name.size() + 1)));
    bytes[0x42] = char(entry.type);
    bytes[0x43] = 1; // black
    put32(bytes, 0x44, entry.left);
    put32(bytes, 0x48, entry.right);
    put32(bytes, 0x4C, entry.child);
    put32(bytes, 0x74, entry.start);
    put64(bytes, 0x78, entry.size);
    return bytes;
}

} // namespace CraftedCompound

CraftedCompoundDocument::CraftedCompoundDocument()
{
    Entry root;
    root.name = QStringLiteral("Root Entry");
    root.type = kRoot;
    m_entries.push_back(root);
}

quint32 CraftedCompoundDocument::addChain(const QByteArray &bytes)
{
    using namespace CraftedCompound;
    const quint32 first = quint32(m_links.size());
    // Empty input still takes one sector, so the returned number always belongs to a sector that
    // exists.
    const qsizetype count = qMax(qsizetype(1), sectorsOf(bytes.size(), kSector));
    QByteArray padded = bytes;
    padded.resize(count * kSector, '\0');
    m_sectors.append(padded);
    // Three sectors starting at number 3 get the links 4, 5 and kEnd.
    for (qsizetype i = 0; i < count; ++i)
        m_links.push_back(i + 1 < count ? first + quint32(i) + 1 : kEnd);
    return first;
}

void CraftedCompoundDocument::link(quint32 sector, quint32 next)
{
    // at() throws for a sector that was not added, but `next` is stored unchecked, which is what
    // allows loops and links to nowhere.
    m_links.at(sector) = next;
}

void CraftedCompoundDocument::setMiniStream(const QByteArray &bytes,
                                            const std::vector<quint32> &links)
{
    // In whole mini sectors, as the root's size counts them.
    QByteArray padded = bytes;
    // 100 bytes become 128 here, and that is the size the root records, although addChain() pads
    // the data further to a full sector of 512.
    padded.resize(CraftedCompound::sectorsOf(bytes.size(), CraftedCompound::kMiniSector) *
                      CraftedCompound::kMiniSector,
                  '\0');
    Entry &root = m_entries.front();
    root.start = addChain(padded);
    root.size = quint64(padded.size());
    m_miniLinks = links;
}

quint32 CraftedCompoundDocument::add(const Entry &entry)
{
    // Growing the vector may move the entries, so a reference obtained from entry() must not be
    // used after this call.
    m_entries.push_back(entry);
    return quint32(m_entries.size() - 1);
}

QByteArray CraftedCompoundDocument::bytes() const
{
    using namespace CraftedCompound;
    const qsizetype data = qsizetype(m_links.size());
    const qsizetype directory = sectorsOf(qsizetype(m_entries.size()), kSector / kEntry);
    const qsizetype miniFat = sectorsOf(qsizetype(m_miniLinks.size()), kLinksPerSector);
    // The allocation table must also cover its own sectors, so its size is found by trying. With
    // 128 other sectors, one table sector falls short (128 < 129), and two suffice (256 >= 130).
    qsizetype fat = 1;
    while (fat * kLinksPerSector < data + directory + miniFat + fat)
        ++fat;
    if (fat > kHeaderFatSectors)
        return {};

    std::vector<quint32> links(size_t(fat * kLinksPerSector), kFree);
    std::copy(m_links.cbegin(), m_links.cend(), links.begin());
    // Links `count` consecutive sectors and ends the chain; a count of 0 writes nothing, as for a
    // document without mini links.
    const auto chain = [&links](qsizetype first, qsizetype count) {
        for (qsizetype i = 0; i < count; ++i)
            links[size_t(first + i)] = i + 1 < count ? quint32(first + i + 1) : kEnd;
    };
    chain(data, directory);
    chain(data + directory, miniFat);
    for (qsizetype i = 0; i < fat; ++i)
        links[size_t(data + directory + miniFat + i)] = kFatSector;

    QByteArray header(kSector, '\0');
    header.replace(0, 8, QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8));
    put16(header, 0x18, 0x3E);
    put16(header, 0x1A, 3);
    put16(header, 0x1C, 0xFFFE);
    // Sector sizes are stored as powers of two, 2^9 = 512 here and 2^6 = 64 below, and have to
    // agree with kSector and kMiniSector.
    put16(header, 0x1E, 9);
    put16(header, 0x20, 6);
    put32(header, 0x2C, quint32(fat));
    put32(header, 0x30, quint32(data));
    put32(header, 0x38, m_cutoff);
    put32(header, 0x3C, miniFat > 0 ? quint32(data + directory) : kEnd);
    put32(header, 0x40, quint32(miniFat));
    // No further list of allocation sectors follows the header, hence the limit checked above.
    put32(header, 0x44, kEnd);
    for (int i = 0; i < kHeaderFatSectors; ++i)
        put32(header, 0x4C + 4 * i, i < fat ? quint32(data + directory + miniFat + i) : kFree);

    // The parts must be appended in the order their sector numbers were computed: data, directory,
    // mini table, allocation table. Sector n starts at byte (n + 1) * 512, after the header.
    QByteArray bytes = header + m_sectors;
    for (const Entry &entry : m_entries)
        bytes += directoryEntry(entry);
    Entry unused;
    unused.type = 0;
    // Fills the directory's last sector: five entries take 640 bytes, so three unused ones bring
    // it to 1024.
    while ((bytes.size() - kSector) % kSector != 0)
        bytes += directoryEntry(unused);
    // Bytes of 0xFF make each link that is not written below read as kFree.
    QByteArray table(miniFat * kSector, '\xFF');
    for (size_t i = 0; i < m_miniLinks.size(); ++i)
        put32(table, qsizetype(4 * i), m_miniLinks[i]);
    bytes += table;
    QByteArray allocation(fat * kSector, '\0');
    for (size_t i = 0; i < links.size(); ++i)
        put32(allocation, qsizetype(4 * i), links[i]);
    return bytes + allocation;
}

QByteArray nestedCompoundDocument(int depth, const QString &name, const QByteArray &content,
                                  int streams)
{
    CraftedCompoundDocument document;
    const QByteArray &bytes = content;
    const int streamBytes = int(content.size());
    quint32 start = CraftedCompoundDocument::kEnd;
    // The limit equals the default cutoff: shorter content goes into the mini stream, where
    // `start` counts mini sectors from 0. 100 bytes take two of them, linked 1 and kEnd. Empty
    // content keeps kEnd as its start.
    if (streamBytes >= 4096) {
        start = document.addChain(bytes);
    } else if (streamBytes > 0) {
        const int sectors = (streamBytes + 63) / 64;
        std::vector<quint32> links;
        for (int i = 0; i < sectors; ++i)
            links.push_back(i + 1 < sectors ? quint32(i + 1) : CraftedCompoundDocument::kEnd);
        document.setMiniStream(bytes, links);
        start = 0;
    }
    CraftedCompoundDocument::Entry stream;
    stream.name = QStringLiteral("S");
    stream.start = start;
    stream.size = quint64(streamBytes);
    quint32 parent = 0;
    for (int level = 0; level < depth; ++level) {
        const QString number = QString::number(level);
        CraftedCompoundDocument::Entry storage;
        // Cutting the name first keeps the number whole within 31 characters; level 12 leaves 29
        // for the name.
        storage.name = name.left(31 - number.size()) + number;
        storage.type = CraftedCompoundDocument::kStorage;
        // Added before `above` is taken, since add() could leave that reference dangling.
        const quint32 index = document.add(storage);
        // Below its storage: the stream beside it, or it alone.
        CraftedCompoundDocument::Entry &above = document.entry(parent);
        // With depth 3 and streams 2, storage 1 is the direct child of storage 0, whereas storage
        // 2 finds the stream of storage 1 already there and becomes its right sibling.
        if (above.child == CraftedCompoundDocument::kNone)
            above.child = index;
        else
            document.entry(above.child).right = index;
        if (level >= depth - streams) {
            const quint32 held = document.add(stream);
            document.entry(index).child = held;
        }
        parent = index;
    }
    return document.bytes();
}

} // namespace Corvane::Test
