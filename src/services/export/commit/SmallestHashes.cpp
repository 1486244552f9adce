/*
 * Keeps a bounded, ordered set of the smallest hashes offered to it, and writes it out as text
 * that does not depend on the order of adding.
 */
#include "services/export/commit/SmallestHashes.h"

#include "services/export/commit/ContentSketch.h"

#include <QStringList>

#include <iterator>

namespace Corvane {

void SmallestHashes::add(quint64 hash)
{
    if (m_hashes.size() == size_t(ContentSketch::kSize) && hash >= *m_hashes.rbegin())
        return;
    m_hashes.insert(hash);
    // A duplicate leaves the size as it was, so nothing is evicted for it.
    if (m_hashes.size() > size_t(ContentSketch::kSize))
        m_hashes.erase(std::prev(m_hashes.end()));
}

void SmallestHashes::add(const SmallestHashes &other)
{
    for (const quint64 hash : other.m_hashes)
        add(hash);
}

QString SmallestHashes::text() const
{
    QStringList hashes;
    for (const quint64 hash : m_hashes)
        hashes.append(QStringLiteral("%1").arg(hash, 16, 16, QLatin1Char('0')));
    return hashes.join(QLatin1Char('.'));
}

} // namespace Corvane
