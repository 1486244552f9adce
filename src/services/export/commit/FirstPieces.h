#pragma once

#include "services/export/commit/SketchPieces.h"
#include "services/export/commit/SortedHashes.h"

namespace Corvane {

// The pieces of the first content of ContentSketch::differences(): all of them, each once,
// those of a container only where it was read whole.
class FirstPieces final : public SketchPieces
{
public:
    void add(quint64 hash) override { (m_holding ? m_held : m_kept).add(hash); }
    void hold() override { m_holding = true; }
    void settle(bool keep) override
    {
        if (keep)
            m_kept.take(&m_held);
        else
            m_held.clear();
        m_holding = false;
    }
    // The distinct pieces, in order of their hashes.
    std::deque<quint64> takePieces() { return m_kept.takeSorted(); }

private:
    SortedHashes m_kept;
    SortedHashes m_held; // of the container being read
    bool m_holding = false;
};

} // namespace Corvane
