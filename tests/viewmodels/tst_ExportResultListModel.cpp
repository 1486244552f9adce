/*
 * Checks what a view hears and sees when a second list is published to an ExportResultListModel.
 * Both tests start from six published entries, attach signal spies, publish once more and then
 * compare the recorded signals and the resulting rows. One covers lists with the same parts in the
 * same order, the other lists whose length or order differs. The data slots supply the second
 * list, or the row numbers it is built from, while the helpers build entries and turn recorded
 * signals into short text.
 */
#include "viewmodels/ExportResultListModel.h"

#include "support/TestSupport.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QtTest>

using namespace Corvane;

// The results list model: a publish of the same parts changes only the rows whose entry
// differs, in one range per run of changed rows; any other list replaces the rows.
class TestExportResultListModel : public QObject
{
    Q_OBJECT

private slots:
    void samePartsChangeOnlyTheirRows_data();
    void samePartsChangeOnlyTheirRows();
    void otherPartsReplaceTheRows_data();
    void otherPartsReplaceTheRows();
};

namespace {

QVariantMap entry(const QString &part, const QString &status)
{
    return {{QStringLiteral("componentId"), part}, {QStringLiteral("status"), status}};
}

// Parts C1 ... Cn, each "pending" unless named in `changed` ("success").
QVariantList entries(int count, const QList<int> &changed = {})
{
    QVariantList list;
    // `changed` holds zero-based rows while part names start at 1, so {3} marks part C4.
    for (int i = 0; i < count; ++i)
        list.append(entry(QStringLiteral("C%1").arg(i + 1), changed.contains(i)
                                                                ? QStringLiteral("success")
                                                                : QStringLiteral("pending")));
    return list;
}

// Writes the first and last row of each recorded dataChanged in order of emission: a signal for
// rows 0 to 1 and one for row 4 give "0-1 4-4", and no signal gives an empty string.
QString rangesOf(const QSignalSpy &spy)
{
    QStringList ranges;
    for (const QList<QVariant> &arguments : spy) {
        const auto first = arguments.at(0).value<QModelIndex>();
        const auto last = arguments.at(1).value<QModelIndex>();
        ranges << QStringLiteral("%1-%2").arg(first.row()).arg(last.row());
    }
    return ranges.join(QLatin1Char(' '));
}

} // namespace

void TestExportResultListModel::samePartsChangeOnlyTheirRows_data()
{
    QTest::addColumn<QList<int>>("changed");
    QTest::addColumn<QString>("ranges");
    QTest::addRow("nothing") << QList<int>() << QString();
    QTest::addRow("one row") << QList<int>{3} << QStringLiteral("3-3");
    QTest::addRow("every row") << QList<int>{0, 1, 2, 3, 4, 5} << QStringLiteral("0-5");
    QTest::addRow("two runs") << QList<int>{0, 1, 4} << QStringLiteral("0-1 4-4");
    QTest::addRow("last row") << QList<int>{5} << QStringLiteral("5-5");
}

void TestExportResultListModel::samePartsChangeOnlyTheirRows()
{
    QFETCH(QList<int>, changed);
    QFETCH(QString, ranges);
    ExportResultListModel model;
    QAbstractItemModelTester tester(&model);
    // Published before the spies exist, so the signals of filling the model are not counted below.
    model.publish(entries(6));
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy counts(&model, &ExportResultListModel::countChanged);

    model.publish(entries(6, changed));
    QCOMPARE(resets.count(), 0);
    QCOMPARE(counts.count(), 0);
    QCOMPARE(rangesOf(changes), ranges);
    // Every row is compared, not just the changed ones, so an entry that was signalled but not
    // stored, or stored in the wrong row, fails here.
    for (int row = 0; row < 6; ++row) {
        const QVariantMap shown = model.index(row).data(ExportResultListModel::EntryRole).toMap();
        QCOMPARE(shown, entries(6, changed).at(row).toMap());
    }
}

void TestExportResultListModel::otherPartsReplaceTheRows_data()
{
    QTest::addColumn<QVariantList>("next");
    QTest::addColumn<bool>("countChanges");
    QTest::addRow("a row removed") << entries(5) << true;
    QTest::addRow("a row added") << entries(7) << true;
    QTest::addRow("emptied") << QVariantList() << true;
    QVariantList swapped = entries(6);
    // The same six parts with C2 before C1: the count stays at six, yet the rows must be replaced.
    swapped.swapItemsAt(0, 1);
    QTest::addRow("rows reordered") << swapped << false;
}

void TestExportResultListModel::otherPartsReplaceTheRows()
{
    QFETCH(QVariantList, next);
    QFETCH(bool, countChanges);
    ExportResultListModel model;
    QAbstractItemModelTester tester(&model);
    model.publish(entries(6));
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy counts(&model, &ExportResultListModel::countChanged);

    model.publish(next);
    QCOMPARE(resets.count(), 1);
    QCOMPARE(counts.count(), countChanges ? 1 : 0);
    QCOMPARE(model.rowCount(), int(next.size()));
    QCOMPARE(model.roleNames().value(ExportResultListModel::EntryRole), QByteArray("modelData"));
    // For the emptied list this loop compares nothing, so the row count above is what checks that
    // case.
    for (int row = 0; row < next.size(); ++row)
        QCOMPARE(model.index(row).data(ExportResultListModel::EntryRole), next.at(row));
}

CORVANE_TEST_GUILESS_MAIN(TestExportResultListModel)
#include "tst_ExportResultListModel.moc"
