#pragma once

#include <QByteArrayView>
#include <QtGlobal>

#include <array>

namespace Corvane {

// A fast 64-bit hash of a stream of bytes, for telling contents apart (never for secrets nor
// against someone who crafts collisions): the XXH64 algorithm as its author published it, with
// a seed. The stream may be fed in pieces of any size; the result depends only on the bytes,
// never on how they were cut. Several gigabytes a second on one core.
class ContentHash
{
public:
    explicit ContentHash(quint64 seed = 0);

    void addData(QByteArrayView data);
    // The hash of everything added so far; more may be added afterwards.
    quint64 result() const;

    // The hash of one piece of content.
    static quint64 hash(QByteArrayView data, quint64 seed = 0);

private:
    static constexpr qsizetype kStripeSize = 32;

    // The four accumulators of whole 32-byte stripes.
    std::array<quint64, 4> m_lanes;
    // The bytes after the last whole stripe.
    std::array<unsigned char, kStripeSize> m_pending{};
    qsizetype m_pendingSize = 0;
    quint64 m_totalSize = 0;
    quint64 m_seed = 0;
};

} // namespace Corvane
