#pragma once

#include "services/export/commit/RecentHashes.h"

#include <QtGlobal>

#include <algorithm>
#include <deque>
#include <vector>

namespace Corvane {

// A set of hashes, kept sorted: those added are gathered in a batch, which is sorted into the
// set once it is an eighth of the set's size (or kFirstBatch), so that each hash is sorted once
// and moved a few times on average, every access runs through memory in order, and what is
// held is about a quarter more than the distinct hashes, however often each comes.
class SortedHashes
{
public:
    // The most hashes gathered before they are sorted, for a set of few.
    static constexpr size_t kFirstBatch = 1 << 16;

    void add(quint64 hash)
    {
        if (!m_recent.add(hash))
            return;
        m_batch.push_back(hash);
        if (m_batch.size() >= std::max(kFirstBatch, m_sorted.size() / 8))
            sortBatch();
    }
    // Adds the hashes of `other`, which is left empty.
    void take(SortedHashes *other);
    void clear();
    // The distinct hashes, in order; the set is left empty.
    std::deque<quint64> takeSorted();

    // Sorts hashes a byte at a time from the lowest (a radix sort: eight passes through memory
    // in order, each hash moved once a pass), through `scratch`; a few by comparing them.
    static void sort(std::vector<quint64> *hashes, std::vector<quint64> *scratch);

private:
    void sortBatch();

    std::deque<quint64> m_sorted;   // distinct
    std::vector<quint64> m_batch;   // in the order added
    std::vector<quint64> m_scratch; // for sorting the batch
    RecentHashes m_recent;
};

} // namespace Corvane
