#include "services/export/commit/ZipStreamReader.h"

#include <QtEndian>

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

namespace Corvane {

namespace {

constexpr qint64 kZipBlockSize = 1 << 20;
// The end record, and the longest comment after it.
constexpr qint64 kEndRecordSize = 22;
constexpr qint64 kMostCommentSize = 0xFFFF;
constexpr qint64 kZip64LocatorSize = 20;
constexpr qint64 kZip64EndRecordSize = 56;
constexpr qint64 kCentralHeaderSize = 46;
constexpr qint64 kLocalHeaderSize = 30;
constexpr quint32 kLocalSignature = 0x04034B50;
constexpr quint32 kCentralSignature = 0x02014B50;
constexpr quint32 kEndSignature = 0x06054B50;
constexpr quint32 kZip64EndSignature = 0x06064B50;
constexpr quint32 kZip64LocatorSignature = 0x07064B50;
constexpr quint16 kZip64ExtraId = 0x0001;
constexpr quint16 kEncryptedFlag = 0x0001;
constexpr quint16 kStored = 0;
constexpr quint16 kDeflated = 8;

quint16 read16(const char *at)
{
    return qFromLittleEndian<quint16>(at);
}

quint32 read32(const char *at)
{
    return qFromLittleEndian<quint32>(at);
}

quint64 read64(const char *at)
{
    return qFromLittleEndian<quint64>(at);
}

// Reads a device from front to back through one block: a view of bytes at a position never
// before the last one asked for, with the bytes after it read ahead.
class ForwardReader
{
public:
    explicit ForwardReader(QIODevice *device)
        : m_device(device)
        , m_block(kZipBlockSize, Qt::Uninitialized)
    {}

    // Points `*at` at the `size` bytes (at most a block) from `position` on, valid until the
    // next call; false where the device ends before, cannot be read, or `position` lies before
    // what was asked for last.
    bool view(qint64 position, qint64 size, const char **at)
    {
        if (position < m_start || size > kZipBlockSize)
            return false;
        if (position + size <= m_start + m_filled) {
            *at = m_block.constData() + (position - m_start);
            return true;
        }
        // What of it is held already moves to the front; the rest is read after it.
        qint64 kept = 0;
        if (position < m_start + m_filled) {
            kept = m_start + m_filled - position;
            std::memmove(m_block.data(), m_block.constData() + (position - m_start), size_t(kept));
        }
        m_start = position;
        m_filled = kept;
        if (m_device->pos() != m_start + m_filled && !m_device->seek(m_start + m_filled))
            return false;
        while (m_filled < size) {
            const qint64 got = m_device->read(m_block.data() + m_filled, kZipBlockSize - m_filled);
            if (got <= 0)
                return false;
            m_filled += got;
        }
        *at = m_block.constData();
        return true;
    }

private:
    QIODevice *const m_device;
    QByteArray m_block;
    qint64 m_start = 0;  // the device position of the block's first byte
    qint64 m_filled = 0; // the bytes of the block read
};

struct ZipEntryRecord
{
    QByteArray name;
    qint64 offset = 0; // of its local header
    qint64 packedSize = 0;
    qint64 size = 0;
    quint32 crc = 0;
    quint16 method = 0;
    quint16 flags = 0;
};

// Where the central directory lies, by the end record (and its Zip64 record where there is one).
struct ZipDirectory
{
    qint64 offset = 0;
    qint64 size = 0;
    qint64 entries = 0;
    qint64 shift = 0; // bytes before the archive (a self-extracting stub), which offsets leave out
};

bool findDirectory(QIODevice *device, qint64 fileSize, ZipDirectory *directory)
{
    const qint64 tail = std::min(fileSize, kEndRecordSize + kMostCommentSize + kZip64LocatorSize);
    if (tail < kEndRecordSize || !device->seek(fileSize - tail))
        return false;
    const QByteArray bytes = device->read(tail);
    if (bytes.size() != tail)
        return false;
    // The last end record: a comment may hold the signature, the record is after it.
    qsizetype end = -1;
    for (qsizetype at = bytes.size() - kEndRecordSize; at >= 0; --at) {
        if (read32(bytes.constData() + at) == kEndSignature) {
            end = at;
            break;
        }
    }
    if (end < 0)
        return false;
    const char *record = bytes.constData() + end;
    const qint64 endPosition = fileSize - tail + end;
    if (read16(record + 4) != 0 || read16(record + 6) != 0)
        return false; // an archive of several disks
    directory->entries = read16(record + 10);
    directory->size = read32(record + 12);
    directory->offset = read32(record + 16);
    qint64 directoryEnd = endPosition;
    if (end >= kZip64LocatorSize &&
        read32(bytes.constData() + end - kZip64LocatorSize) == kZip64LocatorSignature) {
        const char *locator = bytes.constData() + end - kZip64LocatorSize;
        const quint64 recordAt = read64(locator + 8);
        if (read32(locator + 4) != 0 || read32(locator + 16) > 1 ||
            recordAt > quint64(endPosition - kZip64LocatorSize - kZip64EndRecordSize) ||
            !device->seek(qint64(recordAt)))
            return false;
        const QByteArray zip64 = device->read(kZip64EndRecordSize);
        if (zip64.size() != kZip64EndRecordSize || read32(zip64.constData()) != kZip64EndSignature)
            return false;
        const quint64 entries = read64(zip64.constData() + 32);
        const quint64 size = read64(zip64.constData() + 40);
        const quint64 offset = read64(zip64.constData() + 48);
        if (entries > quint64(fileSize) || size > quint64(fileSize) || offset > quint64(fileSize))
            return false;
        directory->entries = qint64(entries);
        directory->size = qint64(size);
        directory->offset = qint64(offset);
        directoryEnd = qint64(recordAt);
    }
    directory->shift = directoryEnd - directory->size - directory->offset;
    // Each entry takes its header's bytes at least.
    return directory->shift >= 0 && directory->entries * kCentralHeaderSize <= directory->size;
}

// The entries of the central directory; false where it is not one.
bool readDirectory(QIODevice *device, const ZipDirectory &directory,
                   std::vector<ZipEntryRecord> *entries)
{
    ForwardReader reader(device);
    qint64 at = directory.shift + directory.offset;
    const qint64 end = at + directory.size;
    entries->reserve(size_t(directory.entries));
    for (qint64 i = 0; i < directory.entries; ++i) {
        const char *header = nullptr;
        if (at + kCentralHeaderSize > end || !reader.view(at, kCentralHeaderSize, &header) ||
            read32(header) != kCentralSignature)
            return false;
        ZipEntryRecord entry;
        entry.flags = read16(header + 8);
        entry.method = read16(header + 10);
        entry.crc = read32(header + 16);
        quint64 packedSize = read32(header + 20);
        quint64 size = read32(header + 24);
        const qint64 nameSize = read16(header + 28);
        const qint64 extraSize = read16(header + 30);
        const qint64 commentSize = read16(header + 32);
        const quint16 disk = read16(header + 34);
        quint64 offset = read32(header + 42);
        const qint64 variable = nameSize + extraSize + commentSize;
        const char *names = nullptr;
        if (at + kCentralHeaderSize + variable > end ||
            !reader.view(at + kCentralHeaderSize, variable, &names))
            return false;
        entry.name = QByteArray(names, nameSize);
        // The sizes and offset too large for their fields are in the Zip64 field, in this
        // order, each where its field is full.
        const char *extra = names + nameSize;
        for (qint64 field = 0; field + 4 <= extraSize;) {
            const quint16 id = read16(extra + field);
            const qint64 fieldSize = read16(extra + field + 2);
            if (field + 4 + fieldSize > extraSize)
                return false;
            if (id == kZip64ExtraId) {
                const char *value = extra + field + 4;
                qint64 left = fieldSize;
                for (quint64 *wide : {&size, &packedSize, &offset}) {
                    if (*wide != 0xFFFFFFFFu)
                        continue;
                    if (left < 8)
                        return false;
                    *wide = read64(value);
                    value += 8;
                    left -= 8;
                }
            }
            field += 4 + fieldSize;
        }
        if (disk != 0 || packedSize > quint64(end) || offset > quint64(directory.offset) ||
            size > quint64(std::numeric_limits<qint64>::max() / 2))
            return false;
        entry.packedSize = qint64(packedSize);
        entry.size = qint64(size);
        entry.offset = directory.shift + qint64(offset);
        entries->push_back(std::move(entry));
        at += kCentralHeaderSize + variable;
    }
    return true;
}

// What reading the members takes besides the file's block: one inflate state and one block of
// inflated bytes for all of them.
class Inflater
{
public:
    Inflater()
        : m_out(size_t(kZipBlockSize))
    {
        m_ready = inflateInit2(&m_stream, -MAX_WBITS) == Z_OK;
    }
    ~Inflater()
    {
        if (m_ready)
            inflateEnd(&m_stream);
    }
    Inflater(const Inflater &) = delete;
    Inflater &operator=(const Inflater &) = delete;

    // The state for a member's stream, anew: with no input, for none of the member before it
    // is this one's (a stream may end before its member does, its packed size padded).
    z_stream *stream()
    {
        if (!m_ready || inflateReset(&m_stream) != Z_OK)
            return nullptr;
        m_stream.next_in = nullptr;
        m_stream.avail_in = 0;
        return &m_stream;
    }
    char *out() { return m_out.data(); }
    qint64 outSize() const { return qint64(m_out.size()); }

private:
    z_stream m_stream{};
    std::vector<char> m_out;
    bool m_ready = false;
};

// Inflates or copies one member's bytes, which begin at `position`, giving them a block at a
// time; Damaged where they are not what its entry says.
ZipStreamReader::Result readMember(ForwardReader &reader, Inflater &inflater, qint64 position,
                                   const ZipEntryRecord &entry, qint64 maxBytes, qint64 *total,
                                   const std::function<void(QByteArrayView)> &bytes)
{
    using Result = ZipStreamReader::Result;
    quint32 crc = quint32(crc32(0, nullptr, 0));
    qint64 given = 0;
    const auto give = [&](const char *data, qint64 size) {
        given += size;
        *total += size;
        if (*total > maxBytes)
            return false;
        crc = quint32(crc32_z(crc, reinterpret_cast<const Bytef *>(data), size_t(size)));
        bytes(QByteArrayView(data, size));
        return true;
    };
    if (entry.method == kStored) {
        if (entry.packedSize != entry.size)
            return Result::Damaged;
        for (qint64 left = entry.packedSize; left > 0;) {
            const qint64 piece = std::min(left, kZipBlockSize);
            const char *data = nullptr;
            if (!reader.view(position, piece, &data))
                return Result::Damaged;
            if (!give(data, piece))
                return Result::TooLarge;
            position += piece;
            left -= piece;
        }
    } else {
        z_stream *stream = inflater.stream();
        if (stream == nullptr)
            return Result::Damaged;
        qint64 left = entry.packedSize;
        while (true) {
            if (stream->avail_in == 0 && left > 0) {
                const qint64 piece = std::min(left, kZipBlockSize);
                const char *data = nullptr;
                if (!reader.view(position, piece, &data))
                    return Result::Damaged;
                stream->next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data));
                stream->avail_in = uInt(piece);
                position += piece;
                left -= piece;
            }
            const uInt inBefore = stream->avail_in;
            stream->next_out = reinterpret_cast<Bytef *>(inflater.out());
            stream->avail_out = uInt(inflater.outSize());
            const int status = inflate(stream, Z_NO_FLUSH);
            const qint64 produced = inflater.outSize() - qint64(stream->avail_out);
            if (produced > 0 && !give(inflater.out(), produced))
                return Result::TooLarge;
            if (status == Z_STREAM_END)
                break;
            // No deflate stream, or one that needs more than the member holds.
            if ((status != Z_OK && status != Z_BUF_ERROR) ||
                (produced == 0 && stream->avail_in == inBefore))
                return Result::Damaged;
        }
    }
    return given == entry.size && crc == entry.crc ? Result::Read : Result::Damaged;
}

} // namespace

bool ZipStreamReader::looksLikeOne(const QByteArray &head)
{
    return head.startsWith("PK\x03\x04") || head.startsWith("PK\x05\x06");
}

ZipStreamReader::Result
ZipStreamReader::readMembers(QIODevice *device, qint64 maxBytes,
                             const std::function<void(const QByteArray &name)> &member,
                             const std::function<void(QByteArrayView bytes)> &bytes)
{
    if (!device->seek(0) || !looksLikeOne(device->peek(4)))
        return Result::NotZip;
    const qint64 fileSize = device->size();
    ZipDirectory directory;
    std::vector<ZipEntryRecord> entries;
    if (!findDirectory(device, fileSize, &directory) || !readDirectory(device, directory, &entries))
        return Result::Damaged;
    // In the order they lie: the file is read once from its start to its end.
    std::sort(entries.begin(), entries.end(),
              [](const ZipEntryRecord &a, const ZipEntryRecord &b) { return a.offset < b.offset; });
    // What the members say they hold past the bound: read no further. Summed against what is
    // left of the bound, which no sum of sizes (each up to half the widest number) runs past.
    qint64 left = std::max<qint64>(maxBytes, 0);
    bool tooLarge = false;
    for (const ZipEntryRecord &entry : entries) {
        if ((entry.flags & kEncryptedFlag) != 0 ||
            (entry.method != kStored && entry.method != kDeflated))
            return Result::Damaged;
        const qint64 size = entry.name.endsWith('/') ? 0 : entry.size;
        tooLarge = tooLarge || size > left;
        if (!tooLarge)
            left -= size;
    }
    if (tooLarge)
        return Result::TooLarge;
    ForwardReader reader(device);
    Inflater inflater;
    qint64 next = 0; // where the bytes not yet part of a member begin
    qint64 total = 0;
    for (const ZipEntryRecord &entry : entries) {
        const char *header = nullptr;
        if (entry.offset < next || !reader.view(entry.offset, kLocalHeaderSize, &header) ||
            read32(header) != kLocalSignature || read16(header + 8) != entry.method ||
            read16(header + 26) != entry.name.size())
            return Result::Damaged;
        const qint64 data =
            entry.offset + kLocalHeaderSize + read16(header + 26) + read16(header + 28);
        next = data + entry.packedSize;
        if (next > fileSize)
            return Result::Damaged;
        // A folder's own entry, which a tool may write or leave out, holds nothing.
        if (entry.name.endsWith('/'))
            continue;
        member(entry.name);
        const Result read = readMember(reader, inflater, data, entry, maxBytes, &total, bytes);
        if (read != Result::Read)
            return read;
    }
    return Result::Read;
}

} // namespace Corvane
