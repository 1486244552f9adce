/*
 * Chooses between a full model reset and in-place row updates by comparing the ordered part
 * numbers of each published list with the kept copy. m_entries and m_partNumbers are replaced
 * together, and partNumbersOf yields one string per entry, an empty one where the id is missing.
 * Equal part numbers therefore also mean equal row counts, which the in-place path needs when it
 * indexes the old entries.
 */
#include "viewmodels/ExportResultListModel.h"

namespace Corvane {

ExportResultListModel::ExportResultListModel(QObject *parent)
    : QAbstractListModel(parent)
{}

int ExportResultListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_entries.size());
}

QVariant ExportResultListModel::data(const QModelIndex &index, int role) const
{
    Q_ASSERT(checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid));
    if (role != EntryRole)
        return QVariant();
    return m_entries.at(index.row());
}

QHash<int, QByteArray> ExportResultListModel::roleNames() const
{
    return {{EntryRole, QByteArrayLiteral("modelData")}};
}

QStringList ExportResultListModel::partNumbersOf(const QVariantList &entries)
{
    QStringList partNumbers;
    partNumbers.reserve(entries.size());
    for (const QVariant &entry : entries)
        partNumbers.append(entry.toMap().value(QStringLiteral("componentId")).toString());
    return partNumbers;
}

void ExportResultListModel::publish(const QVariantList &entries)
{
    const QStringList partNumbers = partNumbersOf(entries);
    if (partNumbers != m_partNumbers) {
        const bool countChanges = entries.size() != m_entries.size();
        beginResetModel();
        m_entries = entries;
        m_partNumbers = partNumbers;
        endResetModel();
        if (countChanges)
            emit countChanged();
        return;
    }
    const QList<int> roles = {EntryRole};
    int first = -1;
    // Runs one step past the last row to close a run of changes that reaches the end: with rows 1
    // and 2 of 3 changed, step 3 announces 1 to 2.
    for (int row = 0; row <= int(entries.size()); ++row) {
        const bool changed = row < entries.size() && entries.at(row) != m_entries.at(row);
        if (changed) {
            m_entries[row] = entries.at(row);
            if (first < 0)
                first = row;
            continue;
        }
        if (first >= 0) {
            emit dataChanged(index(first), index(row - 1), roles);
            first = -1;
        }
    }
}

} // namespace Corvane
