/*
 * Keeps one record per key in a map and takes the same mutex in every method, so each call is one
 * atomic step. Storing and reading copy the record, and a description edit swaps in cloned symbol
 * and footprint objects, so copies handed out before it keep the old text.
 */
#include "services/component/FetchedComponentStore.h"

#include <QMutexLocker>

namespace Corvane {

void FetchedComponentStore::store(const QString &componentId, const ComponentData &data)
{
    QMutexLocker locker(&m_mutex);
    m_data.insert(componentId, data);
}

bool FetchedComponentStore::replace(const QString &componentId, const ComponentData &data)
{
    QMutexLocker locker(&m_mutex);
    auto it = m_data.find(componentId);
    // Nothing is inserted here, so a late update cannot bring back a record that clear() or
    // removeUnlessValid() has taken out.
    if (it == m_data.end())
        return false;
    *it = data;
    return true;
}

bool FetchedComponentStore::updateDescription(const QString &componentId,
                                              const QString &description, ComponentData *updated)
{
    QMutexLocker locker(&m_mutex);
    auto it = m_data.find(componentId);
    if (it == m_data.end())
        return false;
    // Copy on write: the objects held now may be read on other threads through earlier copies.
    if (it->symbolData) {
        auto symbol = QSharedPointer<SymbolData>::create(*it->symbolData);
        symbol->info.description = description;
        it->symbolData = symbol;
    }
    if (it->footprintData) {
        auto footprint = QSharedPointer<FootprintData>::create(*it->footprintData);
        footprint->info.description = description;
        it->footprintData = footprint;
    }
    // Copied under the same lock, so the caller gets exactly the objects this edit made, before
    // another thread can change the record.
    if (updated)
        *updated = *it;
    return true;
}

void FetchedComponentStore::removeUnlessValid(const QString &componentId)
{
    QMutexLocker locker(&m_mutex);
    auto it = m_data.find(componentId);
    if (it != m_data.end() && !it->isValid())
        m_data.erase(it);
}

ComponentData FetchedComponentStore::value(const QString &componentId) const
{
    QMutexLocker locker(&m_mutex);
    return m_data.value(componentId);
}

bool FetchedComponentStore::contains(const QString &componentId) const
{
    QMutexLocker locker(&m_mutex);
    return m_data.contains(componentId);
}

void FetchedComponentStore::clear()
{
    QMutexLocker locker(&m_mutex);
    m_data.clear();
}

} // namespace Corvane
