#pragma once

#include "services/export/commit/RecentHashes.h"
#include "services/export/commit/SketchPieces.h"
#include "services/export/commit/SmallestHashes.h"

#include <deque>
#include <vector>

namespace Corvane {

// The pieces of the second content of ContentSketch::differences(): each marks the piece of
// the first it is, or is one only the second holds, of which the smallest are kept. They are
// gathered in a batch (a sixteenth of the first's, or SortedHashes::kFirstBatch), sorted, and
// looked up in the first's in order.
class SecondPieces final : public SketchPieces
{
public:
    // `first`: the first content's distinct pieces, in order.
    explicit SecondPieces(const std::deque<quint64> &first);
    void add(quint64 hash) override;
    void hold() override;
    void settle(bool keep) override;
    // After the last piece: whether the second holds the first's piece at `index`.
    void finish() { lookUpBatch(); }
    bool holds(size_t index) const { return (m_states[index] & Second) != 0; }
    const SmallestHashes &own() const { return m_own; }

private:
    enum State : quint8 {
        Second = 1,     // the second holds it
        SecondHeld = 2, // a container of the second not yet read whole holds it
    };
    // The most places of the first's pieces a container marked listed: past them, those marked
    // are found by a pass over all.
    static constexpr size_t kMostListed = 4096;

    void lookUpBatch();

    const std::deque<quint64> &m_first;
    std::vector<quint8> m_states; // of each of the first's pieces
    std::vector<quint64> m_batch;
    std::vector<quint64> m_scratch;
    RecentHashes m_recent;
    SmallestHashes m_own;
    SmallestHashes m_heldOwn;
    std::vector<size_t> m_held; // the first's pieces the container marked
    bool m_heldEverywhere = false;
    bool m_holding = false;
};

} // namespace Corvane
