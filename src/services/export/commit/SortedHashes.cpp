/*
 * Builds a large set of distinct hashes from an unsorted batch and a sorted deque. Repeats may sit
 * in the batch, or in both, until sortBatch() sorts the batch, drops its repeats and merges it in.
 * takeSorted() forces that merge before it hands the set out.
 */
#include "services/export/commit/SortedHashes.h"

#include <algorithm>
#include <array>

namespace Corvane {

void SortedHashes::take(SortedHashes *other)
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

void SortedHashes::clear()
{
    m_sorted = {};
    m_batch = {};
    m_scratch = {};
    // A hash still remembered here would be turned away by add() though the set no longer holds
    // it.
    m_recent.clear();
}

std::deque<quint64> SortedHashes::takeSorted()
{
    sortBatch();
    std::deque<quint64> sorted;
    std::swap(sorted, m_sorted);
    clear();
    return sorted;
}

void SortedHashes::sort(std::vector<quint64> *hashes, std::vector<quint64> *scratch)
{
    const size_t size = hashes->size();
    if (size < 2048) {
        std::sort(hashes->begin(), hashes->end());
        return;
    }
    std::array<std::array<size_t, 256>, 8> counts{};
    // One count serves all eight passes, since reordering the hashes does not change how often a
    // byte value occurs.
    for (const quint64 hash : *hashes) {
        for (size_t digit = 0; digit < 8; ++digit)
            ++counts[digit][size_t(hash >> (8 * digit)) & 0xFF];
    }
    scratch->resize(size);
    for (size_t digit = 0; digit < 8; ++digit) {
        std::array<size_t, 256> &next = counts[digit];
        size_t start = 0;
        // Turns counts into first positions: counts of 2, 0, 3 become 0, 2, 2.
        for (size_t &count : next) {
            const size_t many = count;
            count = start;
            start += many;
        }
        // Hashes are placed in the order read, so those with equal bytes keep the order the lower
        // bytes gave them.
        for (const quint64 hash : *hashes)
            (*scratch)[next[size_t(hash >> (8 * digit)) & 0xFF]++] = hash;
        std::swap(*hashes, *scratch);
    }
}

void SortedHashes::sortBatch()
{
    if (m_batch.empty())
        return;
    sort(&m_batch, &m_scratch);
    m_batch.erase(std::unique(m_batch.begin(), m_batch.end()), m_batch.end());
    // Merged from the ends, in place (the set grows by blocks, none moved, so that it is never
    // held twice): each side is distinct, so a hash of both is two neighbours.
    const size_t before = m_sorted.size();
    m_sorted.resize(before + m_batch.size());
    auto from = m_sorted.begin() + qsizetype(before);
    auto to = m_sorted.end();
    // With 2, 5 in the set and 3, 5 in the batch, 5, 5, 3 are written from the end; 2 is in its
    // place already when the batch runs out, and the second 5 is dropped below.
    for (auto batch = m_batch.cend(); batch != m_batch.cbegin();) {
        if (from != m_sorted.begin() && *(from - 1) > *(batch - 1))
            *--to = *--from;
        else
            *--to = *--batch;
    }
    m_sorted.erase(std::unique(m_sorted.begin(), m_sorted.end()), m_sorted.end());
    m_batch.clear();
}

} // namespace Corvane
