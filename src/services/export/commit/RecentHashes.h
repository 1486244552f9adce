#pragma once

#include <QtGlobal>

#include <array>

namespace Corvane {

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

} // namespace Corvane
