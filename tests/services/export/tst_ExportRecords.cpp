/*
 * Pins the bookkeeping rules of ExportTypeProgress and the defaults of ExportOptions, without
 * threads or files. The counters are treated as derived data: recount() and setItemStatus() must
 * leave them in agreement with itemStatuses, while totalCount is set from outside. A small helper
 * builds an item record from a status and its diagnostics, so a test can state its starting map in
 * a few lines. The slots share no records, so their order does not matter.
 */
#include "services/export/ExportRecords.h"
#include "support/TestSupport.h"

#include <QMetaType>
#include <QTest>

using namespace Corvane;

class TestExportRecords : public QObject
{
    Q_OBJECT

private slots:
    void recountOnEmptyMapKeepsTotal();
    void recountCountsOnlyFinalAndRunningItems();
    void setItemStatusMergesDiagnostics();
    void setItemStatusMovesACount();
    void resetKeepsItems();
    void defaultOptions();
    void recordsAreRegisteredMetaTypes();
};

namespace {

ExportItemStatus item(int status, const QStringList &diagnostics = {})
{
    ExportItemStatus result;
    result.status = status;
    result.diagnostics = diagnostics;
    return result;
}

} // namespace

void TestExportRecords::recountOnEmptyMapKeepsTotal()
{
    ExportTypeProgress progress;
    // Stale counters on purpose: with no items in the map, recount() has to overwrite the 3 and
    // the 2 with zero, and leave the 7 alone because it does not come from the map.
    progress.totalCount = 7;
    progress.completedCount = 3;
    progress.inProgressCount = 2;
    progress.recount();
    QCOMPARE(progress.totalCount, 7);
    QCOMPARE(progress.completedCount, 0);
    QCOMPARE(progress.successCount, 0);
    QCOMPARE(progress.failedCount, 0);
    QCOMPARE(progress.skippedCount, 0);
    QCOMPARE(progress.inProgressCount, 0);
}

void TestExportRecords::recountCountsOnlyFinalAndRunningItems()
{
    ExportTypeProgress progress;
    progress.totalCount = 3;
    progress.itemStatuses.insert("C1", item(ExportItemState::Pending));
    progress.itemStatuses.insert("C2", item(ExportItemState::InProgress));
    progress.itemStatuses.insert("C3", item(ExportItemState::Success));
    progress.recount();
    QCOMPARE(progress.completedCount, 1);
    QCOMPARE(progress.successCount, 1);
    QCOMPARE(progress.inProgressCount, 1);
    // A completed item sits in exactly one of the three outcome counters, here 1 = 1 + 0 + 0. The
    // pending C1 is in none of them.
    QCOMPARE(progress.completedCount,
             progress.successCount + progress.failedCount + progress.skippedCount);
}

void TestExportRecords::setItemStatusMergesDiagnostics()
{
    ExportTypeProgress progress;
    progress.setItemStatus("C1", item(ExportItemState::InProgress, {"one", "two"}));
    QCOMPARE(progress.itemStatuses.value("C1").diagnostics, QStringList({"one", "two"}));
    progress.setItemStatus("C1", item(ExportItemState::Success, {"two", "three"}));
    // The newer record's diagnostics come first, then the older ones it lacks; "two" is in both
    // lists and is kept once. A plain replacement would lose "one".
    QCOMPARE(progress.itemStatuses.value("C1").diagnostics, QStringList({"two", "three", "one"}));
}

void TestExportRecords::setItemStatusMovesACount()
{
    ExportTypeProgress progress;
    progress.setItemStatus("C1", item(ExportItemState::Success));
    QCOMPARE(progress.successCount, 1);
    // A second status for the same id must leave the old counter as it enters the new one;
    // completedCount stays 1 because it is still one item.
    progress.setItemStatus("C1", item(ExportItemState::Failed));
    QCOMPARE(progress.successCount, 0);
    QCOMPARE(progress.failedCount, 1);
    QCOMPARE(progress.completedCount, 1);
}

void TestExportRecords::resetKeepsItems()
{
    ExportTypeProgress progress;
    progress.setItemStatus("C1", item(ExportItemState::Success));
    progress.setItemStatus("C2", item(ExportItemState::Failed));
    progress.setItemStatus("C3", item(ExportItemState::Skipped));
    progress.exporterDiagnostics << "kept";
    progress.reset("Symbol", 5);
    QCOMPARE(progress.typeName, QString("Symbol"));
    QCOMPARE(progress.totalCount, 5);
    // The kept items are counted against the new total: Success, Failed and Skipped are all final,
    // so 3 of 5 are complete.
    QCOMPARE(progress.completedCount, 3);
    QCOMPARE(progress.itemStatuses.size(), 3);
    QCOMPARE(progress.exporterDiagnostics, QStringList({"kept"}));
}

void TestExportRecords::defaultOptions()
{
    const ExportOptions options;
    QCOMPARE(options.targetFormat, 0);
    QVERIFY(options.exportSymbol && options.exportFootprint);
    QVERIFY(!options.exportModel3D && !options.exportPreviewImages && !options.exportDatasheet);
    QCOMPARE(options.exportModel3DFormat, 3);
    QVERIFY(options.exportSymbolDescription && options.exportFootprintDescription);
    QVERIFY(!options.overwriteExistingFiles && !options.updateMode && !options.retryMode);
}

void TestExportRecords::recordsAreRegisteredMetaTypes()
{
    registerExportRecordTypes();
    // fromName() finds a type by its registered name, so the namespace is part of each string.
    // Passing the name as the message tells which type is missing.
    for (const char *name : {"Corvane::ExportItemStatus", "Corvane::ExportTypeProgress",
                             "Corvane::PreloadProgress", "Corvane::ExportOverallProgress"})
        QVERIFY2(QMetaType::fromName(name).isValid(), name);
}

CORVANE_TEST_GUILESS_MAIN(TestExportRecords)

#include "tst_ExportRecords.moc"
