/*
 * Sorts the second content's pieces into those the first also has, marked in a state per piece,
 * and those it lacks, of which a bounded set is kept. Pieces wait in a batch that is looked up as
 * a whole, and m_holding decides for all of it whether the marks are final or provisional. So the
 * batch is emptied wherever m_holding changes, and once more after the last piece.
 */
#include "services/export/commit/SecondPieces.h"

#include "services/export/commit/SortedHashes.h"

#include <algorithm>

namespace Corvane {

// `first` is kept by reference: it must outlive this object and stay unchanged, as each state
// belongs to the piece at the same index.
SecondPieces::SecondPieces(const std::deque<quint64> &first)
    : m_first(first)
    , m_states(first.size(), quint8(0))
{}

void SecondPieces::add(quint64 hash)
{
    if (!m_recent.add(hash))
        return;
    m_batch.push_back(hash);
    if (m_batch.size() >= std::max(SortedHashes::kFirstBatch, m_first.size() / 16))
        lookUpBatch();
}

void SecondPieces::hold()
{
    // Pieces from before the container are looked up while m_holding is still false, so that
    // dropping it leaves their marks.
    lookUpBatch();
    m_holding = true;
}

void SecondPieces::settle(bool keep)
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

void SecondPieces::lookUpBatch()
{
    if (m_batch.empty())
        return;
    SortedHashes::sort(&m_batch, &m_scratch);
    m_batch.erase(std::unique(m_batch.begin(), m_batch.end()), m_batch.end());
    // Each looked for from where the one before it was found, in steps that double (one or two
    // where the batch is as dense as the first's pieces), then by halves.
    auto at = m_first.cbegin();
    for (const quint64 hash : m_batch) {
        qsizetype step = 1;
        // With 10, 20, 30, 40, 50 in the first and 45 sought from 10, the steps go to 20 and 40;
        // the halving then ends at 50, so 45 is the second's own.
        while (m_first.cend() - at > step && *(at + step) < hash) {
            at += step;
            step *= 2;
        }
        at =
            std::lower_bound(at, m_first.cend() - at > step ? at + step + 1 : m_first.cend(), hash);
        if (at == m_first.cend() || *at != hash) {
            (m_holding ? m_heldOwn : m_own).add(hash);
            continue;
        }
        const size_t index = size_t(at - m_first.cbegin());
        quint8 &state = m_states[index];
        if (!m_holding) {
            state |= Second;
        } else if ((state & (Second | SecondHeld)) == 0) {
            // A piece already marked is passed over: Second must survive a dropped container, and
            // SecondHeld means that it is counted already.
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

} // namespace Corvane
