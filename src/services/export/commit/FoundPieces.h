#pragma once

#include "services/export/commit/SketchPieces.h"

#include <set>
#include <vector>

namespace Corvane {

// The pieces of ContentSketch::nearer(): which of each version's own it holds.
class FoundPieces final : public SketchPieces
{
public:
    // Each list sorted.
    FoundPieces(const std::vector<quint64> &firstOwn, const std::vector<quint64> &secondOwn);
    void add(quint64 hash) override;
    void hold() override { m_holding = true; }
    void settle(bool keep) override;
    size_t firstFound() const { return m_first.size(); }
    size_t secondFound() const { return m_second.size(); }

private:
    const std::vector<quint64> &m_firstOwn;
    const std::vector<quint64> &m_secondOwn;
    std::set<quint64> m_first;
    std::set<quint64> m_second;
    std::set<quint64> m_heldFirst;
    std::set<quint64> m_heldSecond;
    bool m_holding = false;
};

} // namespace Corvane
