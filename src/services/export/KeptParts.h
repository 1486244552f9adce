#pragma once

#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QString>

#include <optional>
#include <utility>

namespace Corvane {

// The parts read back and built for the writer's checks after it refused a library, kept for
// the libraries written of the others after them (again when parts are left out later, for
// another stage's refusals): each part is then read back once, not once for its check and again
// for every write. Parts are kept up to a budget, counted in the bytes of the cached files they
// were read from (what their records take is of that order); a part beyond it is read back
// again when a write asks for it, so that a library of thousands of parts is never held whole.
// Parts are kept and given from several threads at once; T is implicitly shared, so that a
// part given is a cheap copy.
template<typename T>
class KeptParts
{
public:
    // 64 MB of cached files: a few thousand ordinary parts.
    static constexpr qint64 kDefaultBudget = qint64(64) * 1024 * 1024;

    explicit KeptParts(qint64 budget = kDefaultBudget)
        : m_budget(budget)
    {}
    KeptParts(const KeptParts &) = delete;
    KeptParts &operator=(const KeptParts &) = delete;

    // Keeps `part` under `id`, read back from `bytes` bytes of cached files, when it fits in
    // what is left of the budget (a part of no cached bytes is not kept: it costs no reading).
    void keep(const QString &id, T part, qint64 bytes)
    {
        if (bytes <= 0)
            return;
        const QMutexLocker locker(&m_mutex);
        if (m_used + bytes > m_budget || m_parts.contains(id))
            return;
        m_used += bytes;
        m_parts.insert(id, Entry{std::move(part), bytes});
    }

    // The part kept under `id`; nothing when none is kept.
    std::optional<T> part(const QString &id) const
    {
        const QMutexLocker locker(&m_mutex);
        const auto found = m_parts.constFind(id);
        if (found == m_parts.cend())
            return std::nullopt;
        return found->part;
    }

    // Drops every part kept, once the library is written.
    void clear()
    {
        const QMutexLocker locker(&m_mutex);
        m_parts.clear();
        m_used = 0;
    }

private:
    struct Entry
    {
        T part;
        qint64 bytes = 0;
    };

    mutable QMutex m_mutex;
    QHash<QString, Entry> m_parts;
    qint64 m_used = 0;
    qint64 m_budget;
};

} // namespace Corvane
