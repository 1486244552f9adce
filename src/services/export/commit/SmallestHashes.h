#pragma once

#include <QString>

#include <set>

namespace Corvane {

// The smallest distinct hashes added, up to ContentSketch::kSize.
class SmallestHashes
{
public:
    void add(quint64 hash);
    void add(const SmallestHashes &other);
    void clear() { m_hashes.clear(); }
    // The hashes in order, sixteen hexadecimal digits each, joined by ".".
    QString text() const;

private:
    std::set<quint64> m_hashes;
};

} // namespace Corvane
