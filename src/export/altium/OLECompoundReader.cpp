#include "export/altium/OLECompoundReader.h"

#include <QList>
#include <QSet>
#include <QString>

#include <utility>
#include <vector>

namespace Corvane {

namespace {
namespace OleRead {

const QByteArray kSignature("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
constexpr int kHeaderSize = 512;
constexpr int kDirectoryEntrySize = 128;
constexpr int kHeaderFatSectors = 109;
constexpr quint32 kEndOfChain = 0xFFFFFFFE;
constexpr quint32 kNoStream = 0xFFFFFFFF;
constexpr quint8 kStorage = 1;
constexpr quint8 kStream = 2;
constexpr quint8 kRoot = 5;

quint16 u16(const QByteArray &bytes, qsizetype at)
{
    return quint16(quint8(bytes.at(at)) | (quint8(bytes.at(at + 1)) << 8));
}

quint32 u32(const QByteArray &bytes, qsizetype at)
{
    return quint32(u16(bytes, at)) | (quint32(u16(bytes, at + 2)) << 16);
}

quint64 u64(const QByteArray &bytes, qsizetype at)
{
    return quint64(u32(bytes, at)) | (quint64(u32(bytes, at + 4)) << 32);
}

struct Entry
{
    QByteArray name;
    quint8 type = 0;
    quint32 left = kNoStream;
    quint32 right = kNoStream;
    quint32 child = kNoStream;
    quint32 start = kEndOfChain;
    quint64 size = 0;
};

class Document
{
public:
    explicit Document(QIODevice *device)
        : m_device(device)
    {}

    OLECompoundReader::Result
    read(qint64 maxBytes,
         const std::function<void(const QByteArray &, const QByteArray &)> &stream);

private:
    bool readHeader();
    // The bytes of the sector `sector`, whole.
    bool sector(quint32 sector, QByteArray *bytes);
    // The sectors of the chain from `start` in `table`: no more than `most` (a chain that
    // holds a sector twice runs in a loop).
    bool chain(const std::vector<quint32> &table, quint32 start, quint64 most,
               std::vector<quint32> *sectors);
    // The first `size` bytes of the chain from `start` (in the sectors of the file).
    bool chainBytes(quint32 start, quint64 size, QByteArray *bytes);
    // A table of sector numbers, from the sectors `sectors`.
    bool table(const std::vector<quint32> &sectors, std::vector<quint32> *entries);
    bool readEntries();
    // The bytes of the stream `entry`, from the mini stream below the cutoff.
    bool streamBytes(const Entry &entry, QByteArray *bytes);

    QIODevice *const m_device;
    QByteArray m_header;
    int m_sectorShift = 9;
    qint64 m_sectorSize = 512;
    quint64 m_sectors = 0; // in the file
    quint32 m_miniCutoff = 4096;
    std::vector<quint32> m_fat;
    std::vector<quint32> m_miniFat;
    QByteArray m_miniStream;
    QList<Entry> m_entries;
};

bool Document::readHeader()
{
    if (!m_device->seek(0))
        return false;
    m_header = m_device->read(kHeaderSize);
    if (m_header.size() < kHeaderSize || !m_header.startsWith(kSignature))
        return false;
    const quint16 major = u16(m_header, 0x1A);
    m_sectorShift = u16(m_header, 0x1E);
    if (!((major == 3 && m_sectorShift == 9) || (major == 4 && m_sectorShift == 12)) ||
        u16(m_header, 0x20) != 6)
        return false;
    m_sectorSize = qint64(1) << m_sectorShift;
    const qint64 size = m_device->size();
    // Whole sectors after the header (a version 4 header fills a sector of its own).
    m_sectors = size <= m_sectorSize ? 0 : quint64((size - m_sectorSize) / m_sectorSize);
    m_miniCutoff = u32(m_header, 0x38);
    return true;
}

bool Document::sector(quint32 number, QByteArray *bytes)
{
    if (quint64(number) >= m_sectors || !m_device->seek((qint64(number) + 1) << m_sectorShift))
        return false;
    *bytes = m_device->read(m_sectorSize);
    return bytes->size() == m_sectorSize;
}

bool Document::chain(const std::vector<quint32> &table, quint32 start, quint64 most,
                     std::vector<quint32> *sectors)
{
    sectors->clear();
    for (quint32 at = start; at != kEndOfChain; at = table[at]) {
        if (at >= table.size() || quint64(sectors->size()) >= most)
            return false;
        sectors->push_back(at);
    }
    return true;
}

bool Document::chainBytes(quint32 start, quint64 size, QByteArray *bytes)
{
    std::vector<quint32> sectors;
    if (!chain(m_fat, start, m_sectors, &sectors) ||
        quint64(sectors.size()) * quint64(m_sectorSize) < size)
        return false;
    bytes->clear();
    bytes->reserve(qsizetype(size));
    QByteArray one;
    for (const quint32 number : sectors) {
        if (quint64(bytes->size()) >= size)
            break;
        if (!sector(number, &one))
            return false;
        bytes->append(one);
    }
    bytes->truncate(qsizetype(size));
    return true;
}

bool Document::table(const std::vector<quint32> &sectors, std::vector<quint32> *entries)
{
    entries->clear();
    QByteArray one;
    for (const quint32 number : sectors) {
        if (!sector(number, &one))
            return false;
        for (qsizetype at = 0; at < one.size(); at += 4)
            entries->push_back(u32(one, at));
    }
    return true;
}

bool Document::readEntries()
{
    // The sectors of the allocation table: the first ones listed in the header, the rest in the
    // chain of its extension sectors (each ends with the number of the next).
    const quint32 fatSectors = u32(m_header, 0x2C);
    if (quint64(fatSectors) > m_sectors)
        return false;
    std::vector<quint32> fatList;
    for (int i = 0; i < kHeaderFatSectors && fatList.size() < fatSectors; ++i)
        fatList.push_back(u32(m_header, 0x4C + 4 * i));
    QByteArray one;
    quint64 extensions = 0;
    for (quint32 next = u32(m_header, 0x44);
         fatList.size() < fatSectors && next != kEndOfChain && next != kNoStream;) {
        if (++extensions > m_sectors || !sector(next, &one))
            return false;
        for (qsizetype at = 0; at + 4 < one.size() && fatList.size() < fatSectors; at += 4)
            fatList.push_back(u32(one, at));
        next = u32(one, one.size() - 4);
    }
    if (fatList.size() < fatSectors || !table(fatList, &m_fat))
        return false;

    std::vector<quint32> directory;
    if (!chain(m_fat, u32(m_header, 0x30), m_sectors, &directory))
        return false;
    for (const quint32 number : directory) {
        if (!sector(number, &one))
            return false;
        for (qsizetype at = 0; at + kDirectoryEntrySize <= one.size(); at += kDirectoryEntrySize) {
            Entry entry;
            // The length counts the name's bytes with its terminating zero.
            const int characters = qBound(0, u16(one, at + 0x40) / 2 - 1, 31);
            QString name;
            for (int i = 0; i < characters; ++i)
                name.append(QChar(u16(one, at + 2 * i)));
            entry.name = name.toUtf8();
            entry.type = quint8(one.at(at + 0x42));
            entry.left = u32(one, at + 0x44);
            entry.right = u32(one, at + 0x48);
            entry.child = u32(one, at + 0x4C);
            entry.start = u32(one, at + 0x74);
            entry.size = u64(one, at + 0x78);
            // A version 3 document keeps the high half of a size undefined.
            if (m_sectorShift == 9)
                entry.size &= 0xFFFFFFFFu;
            m_entries.append(entry);
        }
    }
    if (m_entries.isEmpty() || m_entries.first().type != kRoot)
        return false;

    // The mini stream (held by the root) and its table.
    std::vector<quint32> miniFatSectors;
    if (!chain(m_fat, u32(m_header, 0x3C), m_sectors, &miniFatSectors) ||
        !table(miniFatSectors, &m_miniFat))
        return false;
    const Entry &root = m_entries.first();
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
    std::vector<quint32> sectors;
    constexpr qsizetype kMiniSector = 64;
    if (!chain(m_miniFat, entry.start, quint64(m_miniStream.size() / kMiniSector), &sectors) ||
        quint64(sectors.size()) * quint64(kMiniSector) < entry.size)
        return false;
    bytes->clear();
    for (const quint32 number : sectors) {
        if (quint64(bytes->size()) >= entry.size)
            break;
        const qsizetype at = qsizetype(number) * kMiniSector;
        if (at + kMiniSector > m_miniStream.size())
            return false;
        bytes->append(m_miniStream.constData() + at, kMiniSector);
    }
    bytes->truncate(qsizetype(entry.size));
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
    // The tree below the root: each storage's entries are a tree of siblings.
    QSet<quint32> seen;
    std::vector<std::pair<quint32, QByteArray>> pending{{m_entries.first().child, QByteArray()}};
    qint64 total = 0;
    QByteArray bytes;
    while (!pending.empty()) {
        const auto [index, parent] = pending.back();
        pending.pop_back();
        if (index == kNoStream)
            continue;
        if (index >= quint32(m_entries.size()) || seen.contains(index) || index == 0)
            return OLECompoundReader::Result::Damaged;
        seen.insert(index);
        const Entry &entry = m_entries.at(index);
        pending.push_back({entry.left, parent});
        pending.push_back({entry.right, parent});
        const QByteArray path = parent.isEmpty() ? entry.name : parent + '/' + entry.name;
        if (entry.type == kStorage) {
            pending.push_back({entry.child, path});
        } else if (entry.type == kStream) {
            if (entry.size > quint64(maxBytes - total))
                return OLECompoundReader::Result::TooLarge;
            if (!streamBytes(entry, &bytes))
                return OLECompoundReader::Result::Damaged;
            total += bytes.size();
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
    const std::function<void(const QByteArray &path, const QByteArray &bytes)> &stream)
{
    OleRead::Document document(device);
    return document.read(maxBytes, stream);
}

} // namespace Corvane
