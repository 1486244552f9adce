/*
 * Sends each piece to one of two bounded sets, kept or held, by whether a container is open;
 * settling merges the held one or discards it.
 */
#pragma once

#include "services/export/commit/SketchPieces.h"
#include "services/export/commit/SmallestHashes.h"

namespace Corvane {

// The pieces of ContentSketch::of(): the smallest.
class SmallestPieces final : public SketchPieces
{
public:
    void add(quint64 hash) override { (m_holding ? m_held : m_kept).add(hash); }
    void hold() override { m_holding = true; }
    void settle(bool keep) override
    {
        if (keep)
            m_kept.add(m_held);
        // Emptied on both outcomes, so that the next container starts with nothing held.
        m_held.clear();
        m_holding = false;
    }
    QString text() const { return m_kept.text(); }

private:
    SmallestHashes m_kept;
    SmallestHashes m_held;
    bool m_holding = false;
};

} // namespace Corvane
