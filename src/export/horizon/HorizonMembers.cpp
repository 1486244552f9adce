#include "export/horizon/HorizonMembers.h"

#include <algorithm>
#include <numeric>

namespace Corvane {

void HorizonMembers::insert(const QString &key, const QJsonValue &value)
{
    m_members.append({key, value});
}

QJsonObject HorizonMembers::toObject() const
{
    QList<qsizetype> order(m_members.size());
    std::iota(order.begin(), order.end(), qsizetype(0));
    // Stable, so that of two values of one key the later one comes last and wins below.
    std::stable_sort(order.begin(), order.end(), [this](qsizetype a, qsizetype b) {
        return m_members.at(a).first < m_members.at(b).first;
    });
    // In key order each member goes to the end of the object, where nothing has to move.
    QJsonObject object;
    for (const qsizetype i : order)
        object.insert(m_members.at(i).first, m_members.at(i).second);
    return object;
}

} // namespace Corvane
