/*
 * Computes a 64-bit XXH64 hash of a stream that arrives in pieces. addData() runs whole 32-byte
 * stripes through four accumulators and holds back the remainder, at most 31 bytes, which the next
 * call completes first. result() folds the accumulators, the total length and that remainder into
 * a local value, so the stream can go on afterwards. Arithmetic is unsigned and wraps modulo 2^64,
 * which the algorithm relies on.
 */
#include "utils/ContentHash.h"

#include <QtEndian>

#include <cstring>

namespace Corvane {

namespace {

constexpr quint64 kXxhPrime1 = 0x9E3779B185EBCA87ULL;
constexpr quint64 kXxhPrime2 = 0xC2B2AE3D27D4EB4FULL;
constexpr quint64 kXxhPrime3 = 0x165667B19E3779F9ULL;
constexpr quint64 kXxhPrime4 = 0x85EBCA77C2B2AE63ULL;
constexpr quint64 kXxhPrime5 = 0x27D4EB2F165667C5ULL;

inline quint64 xxhRotateLeft(quint64 value, int bits)
{
    // `bits` must lie between 1 and 63, since a shift by 64 is undefined; the callers pass
    // constants.
    return (value << bits) | (value >> (64 - bits));
}

// Reads little-endian words whatever the alignment.
inline quint64 xxhRead64(const unsigned char *bytes)
{
    return qFromLittleEndian<quint64>(bytes);
}

// Widened to 64 bits so that the multiplication by a prime in result() keeps its upper half.
inline quint64 xxhRead32(const unsigned char *bytes)
{
    return qFromLittleEndian<quint32>(bytes);
}

// One 8-byte word into one accumulator.
inline quint64 xxhRound(quint64 accumulator, quint64 word)
{
    accumulator += word * kXxhPrime2;
    accumulator = xxhRotateLeft(accumulator, 31);
    return accumulator * kXxhPrime1;
}

// One accumulator into the hash of a stream of at least one stripe.
inline quint64 xxhMergeLane(quint64 hash, quint64 lane)
{
    hash ^= xxhRound(0, lane);
    return hash * kXxhPrime1 + kXxhPrime4;
}

// Whole 32-byte stripes from `bytes` into the four lanes; returns the bytes consumed.
qsizetype xxhConsumeStripes(std::array<quint64, 4> &lanes, const unsigned char *bytes,
                            qsizetype size)
{
    quint64 lane0 = lanes[0];
    quint64 lane1 = lanes[1];
    quint64 lane2 = lanes[2];
    quint64 lane3 = lanes[3];
    const unsigned char *at = bytes;
    // Rounds down to whole stripes: a size of 70 gives 64, so two passes run and 64 is returned.
    const unsigned char *const end = bytes + size - size % 32;
    for (; at < end; at += 32) {
        lane0 = xxhRound(lane0, xxhRead64(at));
        lane1 = xxhRound(lane1, xxhRead64(at + 8));
        lane2 = xxhRound(lane2, xxhRead64(at + 16));
        lane3 = xxhRound(lane3, xxhRead64(at + 24));
    }
    lanes = {lane0, lane1, lane2, lane3};
    return at - bytes;
}

} // namespace

ContentHash::ContentHash(quint64 seed)
    : m_lanes{seed + kXxhPrime1 + kXxhPrime2, seed + kXxhPrime2, seed, seed - kXxhPrime1}
    , m_seed(seed)
{}

void ContentHash::addData(QByteArrayView data)
{
    const auto *bytes = reinterpret_cast<const unsigned char *>(data.data());
    qsizetype size = data.size();
    if (size <= 0)
        return;
    m_totalSize += quint64(size);
    // Strictly less, so that 20 pending bytes and 12 new ones are consumed as a stripe at once and
    // the buffer never stays full between calls.
    if (m_pendingSize + size < kStripeSize) {
        std::memcpy(m_pending.data() + m_pendingSize, bytes, size_t(size));
        m_pendingSize += size;
        return;
    }
    // The older bytes must go first to keep stream order. With 20 pending and a piece of 50, 12
    // bytes complete the stripe; the other 38 give one more stripe and leave 6 pending.
    if (m_pendingSize > 0) {
        const qsizetype fill = kStripeSize - m_pendingSize;
        std::memcpy(m_pending.data() + m_pendingSize, bytes, size_t(fill));
        xxhConsumeStripes(m_lanes, m_pending.data(), kStripeSize);
        bytes += fill;
        size -= fill;
        m_pendingSize = 0;
    }
    const qsizetype consumed = xxhConsumeStripes(m_lanes, bytes, size);
    m_pendingSize = size - consumed;
    std::memcpy(m_pending.data(), bytes + consumed, size_t(m_pendingSize));
}

quint64 ContentHash::result() const
{
    quint64 hash = 0;
    // Below 32 bytes in total no stripe has reached the lanes, so the hash starts from the seed
    // alone.
    if (m_totalSize >= quint64(kStripeSize)) {
        hash = xxhRotateLeft(m_lanes[0], 1) + xxhRotateLeft(m_lanes[1], 7) +
               xxhRotateLeft(m_lanes[2], 12) + xxhRotateLeft(m_lanes[3], 18);
        for (const quint64 lane : m_lanes)
            hash = xxhMergeLane(hash, lane);
    } else {
        hash = m_seed + kXxhPrime5;
    }
    hash += m_totalSize;

    // The bytes after the last whole stripe: words of 8, one of 4, then single bytes.
    const unsigned char *at = m_pending.data();
    qsizetype left = m_pendingSize;
    // A remainder of 15 bytes is taken as one word of 8, one of 4 and three single bytes.
    for (; left >= 8; at += 8, left -= 8) {
        hash ^= xxhRound(0, xxhRead64(at));
        hash = xxhRotateLeft(hash, 27) * kXxhPrime1 + kXxhPrime4;
    }
    if (left >= 4) {
        hash ^= xxhRead32(at) * kXxhPrime1;
        hash = xxhRotateLeft(hash, 23) * kXxhPrime2 + kXxhPrime3;
        at += 4;
        left -= 4;
    }
    for (; left > 0; ++at, --left) {
        hash ^= *at * kXxhPrime5;
        hash = xxhRotateLeft(hash, 11) * kXxhPrime1;
    }

    // Every input bit reaches every output bit.
    hash ^= hash >> 33;
    hash *= kXxhPrime2;
    hash ^= hash >> 29;
    hash *= kXxhPrime3;
    hash ^= hash >> 32;
    return hash;
}

quint64 ContentHash::hash(QByteArrayView data, quint64 seed)
{
    ContentHash hash(seed);
    hash.addData(data);
    return hash.result();
}

} // namespace Corvane
