#pragma once

#include <QAbstractListModel>
#include <QStringList>
#include <QVariantList>

namespace Corvane {

// The published results of an export run as a list model, one row per part: a view keeps its
// rows while a publish only changes their entries, instead of building them all again for
// every new list. Each row holds the entry map of the results list (part number, overall and
// per-type status, error).
//
// GUI thread only.
class ExportResultListModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)

public:
    // The one role: the row's entry map, under the name a delegate of a plain list reads.
    enum Roles { EntryRole = Qt::UserRole + 1 };

    explicit ExportResultListModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = EntryRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Takes a newly published list. The same parts in the same order change only the rows whose
    // entry differs, announced as one range per run of changed rows; any other list replaces
    // the rows.
    void publish(const QVariantList &entries);

signals:
    void countChanged();

private:
    static QStringList partNumbersOf(const QVariantList &entries);

    QVariantList m_entries;
    QStringList m_partNumbers;
};

} // namespace Corvane
