/*
 * Counts which distinct hashes of a stream occur in each of two sorted lists, setting those of a
 * held stretch aside until settle() keeps or drops them.
 */
#include "services/export/commit/FoundPieces.h"

#include <algorithm>

namespace Corvane {

// The lists are kept by reference, so both must outlive this object.
FoundPieces::FoundPieces(const std::vector<quint64> &firstOwn,
                         const std::vector<quint64> &secondOwn)
    : m_firstOwn(firstOwn)
    , m_secondOwn(secondOwn)
{}

void FoundPieces::add(quint64 hash)
{
    if (std::binary_search(m_firstOwn.begin(), m_firstOwn.end(), hash))
        (m_holding ? m_heldFirst : m_first).insert(hash);
    if (std::binary_search(m_secondOwn.begin(), m_secondOwn.end(), hash))
        (m_holding ? m_heldSecond : m_second).insert(hash);
}

void FoundPieces::settle(bool keep)
{
    if (keep) {
        m_first.insert(m_heldFirst.begin(), m_heldFirst.end());
        m_second.insert(m_heldSecond.begin(), m_heldSecond.end());
    }
    m_heldFirst.clear();
    m_heldSecond.clear();
    m_holding = false;
}

} // namespace Corvane
