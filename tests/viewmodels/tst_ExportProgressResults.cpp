/*
 * Checks what the progress view model makes of given reports by calling its handlers by name and
 * reading its properties, entries and signals straight after. Such a call returns with the entries
 * already updated, but resultsListChanged after single item reports comes only with the event
 * loop, so a test either reads the entries directly or waits for the signal. startHanging opens
 * the run, item and progress feed it, and value reads one field of an entry back. The model,
 * service, server and output folder come from the fixture, with beginRun and endRun around every
 * test and data row.
 */
#include "export/core/ExportMessageText.h"
#include "viewmodels/ExportProgressViewModel.h"

#include "services/cache/ComponentCacheService.h"
#include "services/component/ComponentService.h"
#include "services/export/ParallelExportService.h"

#include "support/CachedParts.h"
#include "support/ExportProgressFixture.h"
#include "support/ServiceTestData.h"
#include "support/ServiceTestEnvironment.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QSignalSpy>
#include <QTranslator>
#include <QUrl>
#include <QtTest>

using namespace Corvane;
using namespace Corvane::Test;

// The view model's own rules over the reports of a run: stage figures, entry states, the
// combined formats, filters, removal, patches, reset and the guards of the start and the
// retries. Each test starts a real run and hands reports to the view model's handlers before
// the run's own preload gets its turn (or while the server holds it back).
class TestExportProgressResults : public QObject, private ExportProgressFixture
{
    Q_OBJECT

private slots:
    // Qt Test calls initTestCase once, but init and cleanup around every test function and again
    // around every row of a data table, so no row builds on the run of the one before.
    void initTestCase();
    void init();
    void cleanup();

    // Qt Test pairs a slot with its table by the _data suffix; renaming one without the other
    // leaves the test without its rows, and QFETCH then fails.
    void preloadReports_data();
    void preloadReports();
    void stageFigures_data();
    void stageFigures();
    void entryStatusFromTheTypes_data();
    void entryStatusFromTheTypes();
    void combinedFormatsMirrorTheFootprint_data();
    void combinedFormatsMirrorTheFootprint();
    void filtersAndCounts();
    void removeResultReindexesAndPublishesLater();
    void patchOfPreviewAndDatasheetColumns();
    void resetAnnouncesEverything();
    void startIsRefused();
    void retryRefusedForWholeLibraryFormats();
    void completionAndFailureTexts();
    void completionNamesASharedCause_data();
    void completionNamesASharedCause();
    void modelFailureKeepsItsOwnReason();
    void cancelAndCloseRequest();
    void folderAndCacheOperations();

private:
    // Starts a run over the parts (types as letters: S symbol, F footprint, M 3D model,
    // P previews, D datasheets). Its preload goes on only when the event loop runs; with
    // `hang` the server never answers it, for tests that run the event loop.
    void startHanging(const QStringList &ids, const QString &types, int targetFormat = 0,
                      bool hang = false);
    // Delivers one report for one type of one part. The codes, as the tests below show, are 0
    // pending, 1 in progress, 2 success, 3 failed and 4 skipped.
    void item(const QString &id, const QString &type, int status, const QString &error = {});
    // Delivers a whole-run report, from which the model derives its status text and the four
    // progress figures.
    void progress(const ExportOverallProgress &report);
    // Reads through getComponentExportStatus, so a missing part or key gives an empty string
    // rather than a failure.
    QString value(const QString &id, const QString &key) const
    {
        return m_model->getComponentExportStatus(id).value(key).toString();
    }
};

void TestExportProgressResults::initTestCase()
{
    startEnvironment();
}

void TestExportProgressResults::init()
{
    beginRun();
}

void TestExportProgressResults::cleanup()
{
    endRun();
}

void TestExportProgressResults::startHanging(const QStringList &ids, const QString &types,
                                             int targetFormat, bool hang)
{
    // The routes must be in place before startExport, since the run's preload asks for these paths
    // once the event loop turns.
    if (hang) {
        for (const QString &id : ids)
            m_env.server().setRoute(componentsPath(id), HttpResponse::hangForever());
    }
    // Each letter found in types switches on one export type; the library name "Lib" is the one
    // startIsRefused later looks for in the service's options.
    m_model->startExport(ids, m_output->path(), "Lib", types.contains('S'), types.contains('F'),
                         types.contains('M'), 3, 0, types.contains('P'), types.contains('D'), true,
                         false, false, QString(), QString(), QString(), targetFormat);
    QVERIFY(m_model->isExporting());
}

void TestExportProgressResults::item(const QString &id, const QString &type, int status,
                                     const QString &error)
{
    ExportItemStatus record;
    record.status = status;
    record.errorMessage = error;
    // Calling by name goes through the meta-object, and within one thread the handler runs before
    // invokeMethod returns. A wrong name or argument type shows only at run time, as a false
    // result, which QVERIFY catches.
    QVERIFY(QMetaObject::invokeMethod(m_model.get(), "handleItemStatusChanged", Q_ARG(QString, id),
                                      Q_ARG(QString, type),
                                      Q_ARG(Corvane::ExportItemStatus, record)));
}

void TestExportProgressResults::progress(const ExportOverallProgress &report)
{
    QVERIFY(QMetaObject::invokeMethod(m_model.get(), "handleProgressChanged",
                                      Q_ARG(Corvane::ExportOverallProgress, report)));
}

// Fetching makes up 30 percent of the overall figure and fractions are cut off: 1 of 3 gives 33
// for the fetch stage, and 33 * 0.3 = 9.9 gives 9 overall. A finished preload therefore stops at
// 30, leaving the rest to processing and writing.
void TestExportProgressResults::preloadReports_data()
{
    QTest::addColumn<int>("completed");
    QTest::addColumn<int>("total");
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("status");
    QTest::addColumn<int>("fetch");
    QTest::addColumn<int>("overall");
    QTest::addRow("2 of 5") << 2 << 5 << ""
                            << "Preloading... 2/5" << 40 << 12;
    // The part in brackets appears only when the report names one; the rows with an empty id end
    // after the counts.
    QTest::addRow("naming the part") << 1 << 3 << "C2040"
                                     << "Preloading... 1/3 (C2040)" << 33 << 9;
    QTest::addRow("all done") << 4 << 4 << ""
                              << "Preloading... 4/4" << 100 << 30;
    // A total of zero must give 0 and not divide by it.
    QTest::addRow("empty total") << 0 << 0 << ""
                                 << "Preloading... 0/0" << 0 << 0;
}

void TestExportProgressResults::preloadReports()
{
    QFETCH(int, completed);
    QFETCH(int, total);
    QFETCH(QString, current);
    QFETCH(QString, status);
    QFETCH(int, fetch);
    QFETCH(int, overall);
    startHanging({"C7300001"}, "SF");
    PreloadProgress report;
    report.completed = completed;
    report.total = total;
    report.currentComponentId = current;
    // The spy is made after the start, so the signals of the start itself do not count and exactly
    // one is left for this report.
    QSignalSpy stage(m_model.get(), &ExportProgressViewModel::stageProgressChanged);
    QVERIFY(QMetaObject::invokeMethod(m_model.get(), "handlePreloadProgressChanged",
                                      Q_ARG(Corvane::PreloadProgress, report)));
    QCOMPARE(m_model->status(), status);
    QCOMPARE(m_model->fetchProgress(), fetch);
    QCOMPARE(m_model->processProgress(), 0);
    QCOMPARE(m_model->writeProgress(), 0);
    QCOMPARE(m_model->progress(), overall);
    QCOMPARE(stage.size(), 1);
}

// Each row gives the chosen types, the run state and the type counts, and expects the four figures
// in the order fetch, process, write, overall. The states in use are 1 preloading, 2 exporting, 3
// completed, 4 cancelled and 5 failed.
void TestExportProgressResults::stageFigures_data()
{
    QTest::addColumn<QString>("types");
    QTest::addColumn<int>("state");
    // "Type:completed/total" of the report's type progress, comma-separated.
    QTest::addColumn<QString>("reported");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QList<int>>("figures"); // fetch, process, write, progress

    // Symbols and footprints need no fetching of their own, so that stage counts as 100.
    // Processing is the mean of 50 and 100, which is 75, and writing matches it. Overall, 100 *
    // 0.3 + 75 * 0.7 = 82.5 is cut to 82.
    QTest::addRow("libraries: no fetch type, symbol half, footprint done")
        << "SF" << 2 << "Symbol:1/2,Footprint:2/2"
        << "Exporting components..." << QList<int>{100, 75, 75, 82};
    // With types that do need fetching, missing counts read as 0, not as finished, so the bar
    // starts empty.
    QTest::addRow("five types, nothing reported yet")
        << "SFMPD" << 2 << ""
        << "Exporting components..." << QList<int>{0, 0, 0, 0};
    // The three fetched types stand at 50, 100 and 0 percent, a mean of 50. Processing may not run
    // ahead of that, although symbols and footprints are both complete, so it shows 50 as well.
    QTest::addRow("five types, processing bounded by fetching")
        << "SFMPD" << 2 << "Symbol:2/2,Footprint:2/2,Model3D:1/2,PreviewImages:2/2,Datasheet:0/2"
        << "Exporting components..." << QList<int>{50, 50, 50, 50};
    // Previews were chosen but have 0 of 0 items. That reads as nothing fetched, and the bound on
    // processing then holds the finished symbols at 0 too.
    QTest::addRow("a type with no items counts 0")
        << "SP" << 2 << "Symbol:3/3,PreviewImages:0/0"
        << "Exporting components..." << QList<int>{0, 0, 0, 0};
    // Here the figures come from the preload counts, 3 of 4, which is 75; overall 75 * 0.3 = 22.5
    // is cut to 22.
    QTest::addRow("preloading state reads the preload")
        << "SF" << 1 << ""
        << "Preloading components..." << QList<int>{75, 0, 0, 22};
    QTest::addRow("completed") << "SF" << 3 << ""
                               << "Export completed" << QList<int>{100, 100, 100, 100};
    QTest::addRow("cancelled") << "SF" << 4 << ""
                               << "Export cancelled" << QList<int>{0, 0, 0, 0};
    // The three stages fall to 0, but the overall figure stays where the last report left it, so
    // this row needs an earlier report to have something to keep.
    QTest::addRow("failed keeps the overall figure") << "SF" << 5 << ""
                                                     << "Export failed" << QList<int>{0, 0, 0, 82};
}

void TestExportProgressResults::stageFigures()
{
    QFETCH(QString, types);
    QFETCH(int, state);
    QFETCH(QString, reported);
    QFETCH(QString, status);
    QFETCH(QList<int>, figures);
    startHanging({"C7300002"}, types);
    // Only the failed row depends on what came before; the others start from a fresh run.
    if (state == ExportRunState::Failed) {
        // An earlier report left the overall figure at 82.
        ExportOverallProgress earlier;
        earlier.state = ExportRunState::Exporting;
        earlier.typeProgress["Symbol"].totalCount = 2;
        earlier.typeProgress["Symbol"].completedCount = 1;
        earlier.typeProgress["Footprint"].totalCount = 2;
        earlier.typeProgress["Footprint"].completedCount = 2;
        // Uses the counts of the first row of the table, Symbol 1/2 and Footprint 2/2, so the 82
        // is reached in the same way.
        progress(earlier);
        QCOMPARE(m_model->progress(), 82);
    }
    ExportOverallProgress report;
    report.state = state;
    // Set for all rows on purpose: only the preloading state may read these counts. The cancelled
    // row still expects 0 for fetching, and the completed row 100.
    report.preload.completed = 3;
    report.preload.total = 4;
    // Skipping empty parts matters for the rows that report nothing: an empty string would
    // otherwise give one empty part, and reading its counts at index 1 would be out of range.
    for (const QString &part : reported.split(',', Qt::SkipEmptyParts)) {
        const QStringList typeAndCounts = part.split(':');
        const QStringList counts = typeAndCounts.at(1).split('/');
        ExportTypeProgress &type = report.typeProgress[typeAndCounts.at(0)];
        type.completedCount = counts.at(0).toInt();
        type.totalCount = counts.at(1).toInt();
    }
    // Made after the earlier report of the failed row, so that its signal is not counted here.
    QSignalSpy stage(m_model.get(), &ExportProgressViewModel::stageProgressChanged);
    progress(report);
    QCOMPARE(stage.size(), 1);
    QCOMPARE(m_model->status(), status);
    const QList<int> actual{m_model->fetchProgress(), m_model->processProgress(),
                            m_model->writeProgress(), m_model->progress()};
    QCOMPARE(actual, figures);
}

// The symbol and footprint codes combine into one entry status. Skipped counts as finished without
// failure, so 2 and 4 give success. One open type keeps the whole entry open, whatever the other
// says, and a failure shows in the entry once both are finished.
void TestExportProgressResults::entryStatusFromTheTypes_data()
{
    QTest::addColumn<int>("symbol"); // -1: no report
    QTest::addColumn<int>("footprint");
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("footprintSuccess");
    // The entry succeeds, but footprintSuccess stays false: that flag stands for a footprint that
    // was really written, not one passed over.
    QTest::addRow("success and skipped") << 2 << 4 << "success" << false;
    QTest::addRow("both skipped") << 4 << 4 << "success" << false;
    QTest::addRow("success and failed") << 2 << 3 << "failed" << false;
    QTest::addRow("success and in progress") << 2 << 1 << "in_progress" << false;
    QTest::addRow("success and pending") << 2 << 0 << "pending" << false;
    // A type that was chosen but never reported holds the entry at pending, just like an explicit
    // code 0.
    QTest::addRow("success, footprint not reported") << 2 << -1 << "pending" << false;
    QTest::addRow("both success") << 2 << 2 << "success" << true;
    // A code outside 0 to 4 falls back to pending, so it can never finish an entry by accident.
    QTest::addRow("unknown code reads pending") << 2 << 9 << "pending" << false;
}

void TestExportProgressResults::entryStatusFromTheTypes()
{
    QFETCH(int, symbol);
    QFETCH(int, footprint);
    QFETCH(QString, status);
    QFETCH(bool, footprintSuccess);
    startHanging({"C7300003"}, "SF");
    if (symbol >= 0)
        item("C7300003", "Symbol", symbol);
    if (footprint >= 0)
        item("C7300003", "Footprint", footprint, "bad pads");
    QCOMPARE(value("C7300003", "status"), status);
    QCOMPARE(m_model->getComponentExportStatus("C7300003").value("footprintSuccess").toBool(),
             footprintSuccess);
    QCOMPARE(value("C7300003", "error"), footprint == 3 ? QStringLiteral("bad pads") : QString());
    // The run was started without 3D models, so that column reads disabled and does not hold the
    // entry open.
    QCOMPARE(value("C7300003", "model3DStatus"), QStringLiteral("disabled"));
    // Parts that are not in the results and unknown types change nothing.
    const QVariantList before = m_model->resultsList();
    item("C9999999", "Symbol", 3);
    QTest::ignoreMessage(QtWarningMsg, "ExportProgressViewModel: Unknown export type \"Pads\"");
    item("C7300003", "Pads", 3);
    QCOMPARE(m_model->resultsList(), before);
}

// Formats 9, 10 and 5 are reported through the footprint alone, so the symbol column has to take
// over its state or it would stay pending for good. This applies only when footprints were chosen
// as well; formats 0 and 1 keep the two columns apart.
void TestExportProgressResults::combinedFormatsMirrorTheFootprint_data()
{
    QTest::addColumn<int>("targetFormat");
    QTest::addColumn<QString>("types");
    QTest::addColumn<bool>("mirrored");
    QTest::addRow("LibrePCB with both") << 9 << "SF" << true;
    QTest::addRow("Horizon EDA with both") << 10 << "SF" << true;
    QTest::addRow("Eagle with both") << 5 << "SF" << true;
    QTest::addRow("LibrePCB without footprints") << 9 << "S" << false;
    QTest::addRow("KiCad") << 0 << "SF" << false;
    QTest::addRow("Altium") << 1 << "SF" << false;
}

void TestExportProgressResults::combinedFormatsMirrorTheFootprint()
{
    QFETCH(int, targetFormat);
    QFETCH(QString, types);
    QFETCH(bool, mirrored);
    startHanging({"C7300004"}, types, targetFormat);
    // Only the footprint is reported here; whatever the symbol column shows afterwards comes from
    // mirroring.
    item("C7300004", "Footprint", 3, "no pads");
    const QVariantMap entry = m_model->getComponentExportStatus("C7300004");
    QCOMPARE(entry.value("symbolStatus").toString(),
             mirrored ? QStringLiteral("failed") : QStringLiteral("pending"));
    QCOMPARE(entry.value("symbolSuccess").toBool(), false);
    // The second report replaces the failure, so mirroring has to follow every change and not just
    // the first.
    item("C7300004", "Footprint", 2);
    QCOMPARE(value("C7300004", "symbolStatus"),
             mirrored ? QStringLiteral("success") : QStringLiteral("pending"));
    QCOMPARE(m_model->getComponentExportStatus("C7300004").value("symbolSuccess").toBool(),
             mirrored);
}

void TestExportProgressResults::filtersAndCounts()
{
    // The server must hold the preload back here, because the wait below runs the event loop and
    // real answers would change the entries.
    startHanging({"C7300005", "C7300006", "C7300007", "C7300008"}, "SF", 0, true);
    item("C7300005", "Symbol", 1);         // in progress
    item("C7300006", "Symbol", 2);         //
    item("C7300006", "Footprint", 2);      // success
    // The failure comes first while the symbol is still open, so the entry waits as pending and
    // turns failed only with the next report.
    item("C7300007", "Footprint", 3, "x"); // pending: symbol open
    item("C7300007", "Symbol", 2);         // failed
    QSignalSpy published(m_model.get(), &ExportProgressViewModel::resultsListChanged);
    QVERIFY(published.wait(30000));
    // Five reports, one signal: changes made in one go are gathered and announced together once
    // the event loop turns.
    QCOMPARE(published.size(), 1);
    QCOMPARE(m_model->successCount(), 1);
    QCOMPARE(m_model->failureCount(), 1);
    // Counted per type, not per entry: C7300007 failed as a whole, yet its symbol was written, so
    // it counts along with that of C7300006.
    QCOMPARE(m_model->symbolSuccessCount(), 2);
    QCOMPARE(m_model->footprintSuccessCount(), 1);
    QCOMPARE(m_model->model3DSuccessCount(), 0);

    // Reads the list anew on every call, so each row sees the entries under the filter it has just
    // set.
    const auto ids = [this] {
        QStringList list;
        for (const QVariant &entry : m_model->filteredResultsList())
            list << entry.toMap().value("componentId").toString();
        return list;
    };
    struct Row
    {
        QString mode;
        QStringList ids;
        int success;
        int failed;
    };
    // "exporting" takes both the entry in progress and the untouched pending one. "done" is no
    // known mode and matches nothing, but it is kept as the mode all the same. "all" has to come
    // first, because the model starts with it and this row expects no signals.
    const QList<Row> rows{
        {"all", {"C7300005", "C7300006", "C7300007", "C7300008"}, 1, 1},
        {"exporting", {"C7300005", "C7300008"}, 0, 0},
        {"success", {"C7300006"}, 1, 0},
        {"failed", {"C7300007"}, 0, 1},
        {"done", {}, 0, 0},
    };
    for (const Row &row : rows) {
        QSignalSpy mode(m_model.get(), &ExportProgressViewModel::filterModeChanged);
        QSignalSpy filtered(m_model.get(), &ExportProgressViewModel::filteredResultsListChanged);
        m_model->setFilterMode(row.mode);
        QCOMPARE(mode.size(), row.mode == "all" ? 0 : 1);
        QCOMPARE(filtered.size(), row.mode == "all" ? 0 : 1);
        QCOMPARE(ids(), row.ids);
        QCOMPARE(m_model->filteredSuccessCount(), row.success);
        QCOMPARE(m_model->filteredFailedCount(), row.failed);
        // The pending count ignores the filter: C7300005 and C7300008 make 2 in every mode, even
        // where neither is listed. The success and failed counts above cover only what the filter
        // lets through.
        QCOMPARE(m_model->filteredPendingCount(), 2);
    }
    // The same mode again announces nothing.
    QSignalSpy mode(m_model.get(), &ExportProgressViewModel::filterModeChanged);
    m_model->setFilterMode("done");
    QCOMPARE(mode.size(), 0);
    QCOMPARE(m_model->property("filterMode").toString(), QStringLiteral("done"));
}

void TestExportProgressResults::removeResultReindexesAndPublishesLater()
{
    startHanging({"C7300009", "C7300010", "C7300011"}, "SF", 0, true);
    QSignalSpy published(m_model.get(), &ExportProgressViewModel::resultsListChanged);
    m_model->removeResult("C7300009");
    // A part that is not in the list is passed over without an error.
    m_model->removeResult("C9999999");
    // The list itself is already shorter at this point; only the signal is still to come. Code
    // that listens to the signal therefore learns of a removal later than code that reads the
    // list.
    QCOMPARE(published.size(), 0);
    QCOMPARE(m_model->resultsList().size(), 2);
    // The positions follow: updates reach the right entries.
    item("C7300011", "Symbol", 2);
    item("C7300011", "Footprint", 2);
    QCOMPARE(value("C7300011", "status"), QStringLiteral("success"));
    QCOMPARE(m_model->resultsList().at(1).toMap().value("status").toString(),
             QStringLiteral("success"));
    QCOMPARE(m_model->resultsList().at(0).toMap().value("componentId").toString(),
             QStringLiteral("C7300010"));
    QVERIFY(m_model->getComponentExportStatus("C7300009").isEmpty());
    QVERIFY(published.wait(30000));
    QCOMPARE(published.size(), 1);
    // The total keeps the number of parts the run was started with, so taking an entry out of the
    // view does not lower it to 2.
    QCOMPARE(m_model->totalCount(), 3);
    QCOMPARE(m_model->successCount(), 1);
}

void TestExportProgressResults::patchOfPreviewAndDatasheetColumns()
{
    startHanging({"C7300012"}, "PD");
    // The two numbers are for the preview and the datasheet: 1 sets success, 0 sets failed and -1
    // leaves the column alone. Here the preview stays pending, and so does the entry, although its
    // datasheet is done.
    QMetaObject::invokeMethod(m_model.get(), "updateComponentExportStatus",
                              Q_ARG(QString, "C7300012"), Q_ARG(int, -1), Q_ARG(int, 1));
    QVariantMap entry = m_model->getComponentExportStatus("C7300012");
    QCOMPARE(entry.value("previewStatus").toString(), QStringLiteral("pending"));
    QCOMPARE(entry.value("previewSuccess").toBool(), false);
    QCOMPARE(entry.value("datasheetStatus").toString(), QStringLiteral("success"));
    QCOMPARE(entry.value("datasheetSuccess").toBool(), true);
    QCOMPARE(entry.value("status").toString(), QStringLiteral("pending"));
    // Now the preview fails and the datasheet is left alone. Both columns are finished, so the
    // entry turns from pending to failed.
    QMetaObject::invokeMethod(m_model.get(), "updateComponentExportStatus",
                              Q_ARG(QString, "C7300012"), Q_ARG(int, 0), Q_ARG(int, -1));
    entry = m_model->getComponentExportStatus("C7300012");
    QCOMPARE(entry.value("previewStatus").toString(), QStringLiteral("failed"));
    QCOMPARE(entry.value("status").toString(), QStringLiteral("failed"));
    // An unknown part must not gain an entry through the patch.
    QMetaObject::invokeMethod(m_model.get(), "updateComponentExportStatus",
                              Q_ARG(QString, "C9999999"), Q_ARG(int, 1), Q_ARG(int, 1));
    QVERIFY(m_model->getComponentExportStatus("C9999999").isEmpty());
}

void TestExportProgressResults::resetAnnouncesEverything()
{
    startHanging({"C7300013"}, "SF");
    // Ends the run first; the listeners are connected only afterwards, so the signals of the
    // cancel are not recorded.
    m_model->cancelExport();
    QVERIFY(!m_model->isExporting());
    QStringList order;
    // Takes any of the model's signals whatever its type and writes down its name, so that order
    // shows both which signals came and in what sequence.
    const auto record = [&](auto signal, const char *name) {
        connect(m_model.get(), signal, this, [&order, name] { order << name; });
    };
    record(&ExportProgressViewModel::progressChanged, "progressChanged");
    record(&ExportProgressViewModel::statusChanged, "statusChanged");
    record(&ExportProgressViewModel::isExportingChanged, "isExportingChanged");
    record(&ExportProgressViewModel::isStoppingChanged, "isStoppingChanged");
    record(&ExportProgressViewModel::hasCompletedExportChanged, "hasCompletedExportChanged");
    record(&ExportProgressViewModel::retrySupportedChanged, "retrySupportedChanged");
    record(&ExportProgressViewModel::successCountChanged, "successCountChanged");
    record(&ExportProgressViewModel::failureCountChanged, "failureCountChanged");
    record(&ExportProgressViewModel::totalCountChanged, "totalCountChanged");
    record(&ExportProgressViewModel::resultsListChanged, "resultsListChanged");
    record(&ExportProgressViewModel::filterModeChanged, "filterModeChanged");
    record(&ExportProgressViewModel::filteredResultsListChanged, "filteredResultsListChanged");
    record(&ExportProgressViewModel::stageProgressChanged, "stageProgressChanged");

    m_model->resetExport();
    // The filter was already "all": its signal comes all the same.
    QCOMPARE(order,
             QStringList({"statusChanged", "resultsListChanged", "filterModeChanged",
                          "filteredResultsListChanged", "isStoppingChanged", "successCountChanged",
                          "failureCountChanged", "totalCountChanged", "stageProgressChanged"}));
    QCOMPARE(m_model->status(), QStringLiteral("Ready"));
    QVERIFY(m_model->resultsList().isEmpty());
    QCOMPARE(m_model->totalCount(), 0);
    QCOMPARE(m_model->property("statisticsTotal").toInt(), 0);
    QCOMPARE(m_model->failureCount(), 0);
}

void TestExportProgressResults::startIsRefused()
{
    // Without parts: the reason, and nothing else changes.
    startHanging({"C7300014"}, "SF");
    const QString status = m_model->status();
    QSignalSpy results(m_model.get(), &ExportProgressViewModel::resultsListChanged);
    // The expected warning has to be announced before the call that prints it; if it never comes,
    // the test fails, so this also proves that the guard was reached.
    QTest::ignoreMessage(QtWarningMsg, "Export already in progress");
    m_model->startExport({"C7300015"}, m_output->path(), "Other", true, true, false, 3, 0, false,
                         false, true, false, false);
    QCOMPARE(m_model->resultsList().size(), 1);
    // The refused start asked for "Other", so finding "Lib" shows that the running export's
    // options were not overwritten.
    QCOMPARE(m_service->options().libName, QStringLiteral("Lib"));
    QCOMPARE(m_model->status(), status);
    m_model->cancelExport();
    QTest::ignoreMessage(QtWarningMsg, "No components to export");
    m_model->startExport({}, m_output->path(), "Other", true, true, false, 3, 0, false, false, true,
                         false, false);
    QCOMPARE(m_model->status(), QStringLiteral("No components to export"));
    // The entry of the cancelled run and its failure count survive: the check for an empty list
    // comes before the old results are cleared.
    QCOMPARE(m_model->resultsList().size(), 1);
    QCOMPARE(m_model->failureCount(), 1);
    QVERIFY(!m_model->isExporting());
    QCOMPARE(results.size(), 1); // the cancel's

    // Built without services, to show that each public call below checks for them before use: the
    // start is refused with a reason, the cancel does nothing harmful, the path is empty and
    // opening the folder reports false.
    ExportProgressViewModel alone(nullptr, nullptr, nullptr);
    QTest::ignoreMessage(QtWarningMsg, "ParallelExportService is not available");
    alone.startExport({"C2040"}, m_output->path(), "Lib", true, true, false, 3, 0, false, false,
                      true, false, false);
    QCOMPARE(alone.status(), QStringLiteral("Export service not available"));
    QVERIFY(!alone.isExporting());
    QVERIFY(alone.resultsList().isEmpty());
    alone.cancelExport();
    QCOMPARE(alone.getLastExportedPath(), QString());
    QVERIFY(!alone.openLastExportedFolder());
}

void TestExportProgressResults::retryRefusedForWholeLibraryFormats()
{
    // Format 4 cannot be retried part by part, and the model says so from the start of the run.
    startHanging({"C7300016"}, "SF", 4);
    QVERIFY(!m_model->retrySupported());
    m_model->cancelExport();
    // The cancel leaves a failed entry, one that a retry would otherwise pick up; without it, the
    // refusals below would prove nothing.
    QCOMPARE(value("C7300016", "status"), QStringLiteral("failed"));
    QSignalSpy published(m_model.get(), &ExportProgressViewModel::resultsListChanged);
    QTest::ignoreMessage(QtWarningMsg, "Retry is not supported for the selected target format");
    m_model->retryComponent("C7300016");
    // An announced message covers one occurrence, so the second call needs its own.
    QTest::ignoreMessage(QtWarningMsg, "Retry is not supported for the selected target format");
    m_model->retryFailedComponents();
    QCOMPARE(value("C7300016", "status"), QStringLiteral("failed"));
    QCOMPARE(published.size(), 0);
    QVERIFY(!m_model->isExporting());
}

void TestExportProgressResults::completionAndFailureTexts()
{
    startHanging({"C7300017", "C7300018", "C7300019"}, "S");
    item("C7300017", "Symbol", 3, "a");
    item("C7300018", "Symbol", 3, "b");
    item("C7300019", "Symbol", 2);
    QSignalSpy published(m_model.get(), &ExportProgressViewModel::resultsListChanged);
    QSignalSpy completed(m_model.get(), &ExportProgressViewModel::hasCompletedExportChanged);
    // The counts of the entries decide, not those the signal carries.
    QVERIFY(
        QMetaObject::invokeMethod(m_model.get(), "handleCompleted", Q_ARG(int, 3), Q_ARG(int, 0)));
    // Unlike single item reports, completion does not wait for the event loop: the final list is
    // out before the call returns.
    QCOMPARE(published.size(), 1); // at once
    QCOMPARE(completed.size(), 1);
    QCOMPARE(m_model->status(), QStringLiteral("Completed with 2 errors"));
    QCOMPARE(m_model->failureCount(), 2);
    QCOMPARE(m_model->progress(), 100);
    QVERIFY(!m_model->isExporting());

    // A failure after completion takes back the completed flag and sets the progress to 0. This
    // differs from a progress report in the failed state, which keeps the overall figure.
    QVERIFY(QMetaObject::invokeMethod(m_model.get(), "handleFailed",
                                      Q_ARG(QString, "No exportable components after preload")));
    QCOMPARE(m_model->status(),
             QStringLiteral("Export failed: No exportable components after preload"));
    QVERIFY(!m_model->hasCompletedExport());
    QCOMPARE(m_model->progress(), 0);
}

// Each row gives the errors of two failed parts and the status expected from them, once in English
// and once in the window's language. The causes cover a full disk, missing permission, a read-only
// disk and a used-up quota, followed by two cases in which no cause may be named.
void TestExportProgressResults::completionNamesASharedCause_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<QString>("status"); // %1 the output folder; after the English status
    QTest::addColumn<QString>("shown");  // the same, in the window's language

    const QString full = QStringLiteral(
        "Failed to export symbol library: Failed to write file: /o/Lib.kicad_sym (No space left "
        "on device)");
    // Same reason as above in another shape, after the last colon instead of in brackets. The pair
    // shows that the reason is compared and not the whole message.
    const QString fullFolder =
        QStringLiteral("Cannot write into the output folder /o: No space left on device");
    const QString denied =
        QStringLiteral("Failed to open file for writing: /o/Lib.kicad_sym (Permission denied)");
    // The reason sits behind two nested prefixes, so only the end of the text can identify it.
    const QString readOnly = QStringLiteral(
        "Failed to commit symbol library files: Cannot write into the output folder /o: "
        "Read-only file system");
    // Part of this message is Chinese, yet the system's reason in it is English and must be found
    // all the same.
    const QString quota = QStringLiteral("Failed to export footprint library: PADS: "
                                         "写入文件时发生 I/O 错误 /o/R.d (Disk quota exceeded)");
    for (const QString &language : {QStringLiteral("en"), QStringLiteral("zh_CN")}) {
        const bool en = language == QLatin1String("en");
        // The window's text is worded differently from the status even in English, "error(s)"
        // against "errors", which is why the table needs two columns.
        const QString errors =
            en ? QStringLiteral("Completed with 2 error(s)") : QStringLiteral("导出完成，2 个错误");
        QTest::addRow("no space, %s", qPrintable(language))
            << language << full << fullFolder
            << "Completed with 2 errors: the disk is full (No space left on device) in %1"
            << (en ? errors + ": the disk is full (No space left on device) in %1"
                   : errors + "：磁盘已满（设备上没有空间），位于 %1");
        QTest::addRow("permission, %s", qPrintable(language))
            << language << denied << denied
            << "Completed with 2 errors: there is no permission to write (Permission denied) in "
               "%1"
            << (en ? errors + ": there is no permission to write (Permission denied) in %1"
                   : errors + "：没有写入权限（权限不够），位于 %1");
        QTest::addRow("read-only, %s", qPrintable(language))
            << language << readOnly << readOnly
            << "Completed with 2 errors: the disk is read-only (Read-only file system) in %1"
            << (en ? errors + ": the disk is read-only (Read-only file system) in %1"
                   : errors + "：磁盘为只读（只读文件系统），位于 %1");
        QTest::addRow("quota, %s", qPrintable(language))
            << language << quota << quota
            << "Completed with 2 errors: the disk quota is used up (Disk quota exceeded) in %1"
            << (en ? errors + ": the disk quota is used up (Disk quota exceeded) in %1"
                   : errors + "：磁盘配额已用完（超出磁盘限额），位于 %1");
        // Reasons that differ, or a failure without one: no single cause.
        QTest::addRow("mixed reasons, %s", qPrintable(language))
            << language << full << denied << "Completed with 2 errors" << errors;
        // One recognised cause is not enough when the second failure has none.
        QTest::addRow("one without a system reason, %s", qPrintable(language))
            << language << fullFolder << "Component preload data missing"
            << "Completed with 2 errors" << errors;
    }
}

// When every failure of a run carries the same system reason, the status names it with the
// output folder, in the window's language.
void TestExportProgressResults::completionNamesASharedCause()
{
    QFETCH(QString, language);
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(QString, status);
    QFETCH(QString, shown);
    QTranslator translator;
    QVERIFY(translator.load(QStringLiteral(":/i18n/translations_corvane_%1.qm").arg(language)));
    QVERIFY(QCoreApplication::installTranslator(&translator));
    // A failing comparison leaves the function at once. The guard takes the catalogue out in that
    // case too, so later tests do not meet a Chinese interface.
    const auto restore =
        qScopeGuard([&translator] { QCoreApplication::removeTranslator(&translator); });

    startHanging({"C7300030", "C7300031", "C7300032"}, "S");
    item("C7300030", "Symbol", 3, first);
    item("C7300031", "Symbol", 3, second);
    // One part succeeds, to show that the shared cause is sought among the failures only.
    item("C7300032", "Symbol", 2);
    QVERIFY(
        QMetaObject::invokeMethod(m_model.get(), "handleCompleted", Q_ARG(int, 1), Q_ARG(int, 2)));
    const QString folder = QDir::toNativeSeparators(m_output->path());
    // The plain status stays English even with the Chinese catalogue installed; only statusText
    // follows the language. Rows without a place for the folder come through arg unchanged.
    QCOMPARE(m_model->status(), status.arg(folder));
    QCOMPARE(m_model->statusText(), shown.arg(folder));
}

// A part whose libraries and 3D model failed for different reasons shows the library's in its
// row and keeps the model's for the model's badge.
void TestExportProgressResults::modelFailureKeepsItsOwnReason()
{
    const QString model = QStringLiteral("Failed to write the WRL model: No space left on device");
    const QString symbol = QStringLiteral("Component preload data missing");
    startHanging({"C7300033"}, "SFM");
    // The model's failure comes first on purpose: if the row simply kept the earliest reason, the
    // comparison of the message below would fail.
    item("C7300033", "Model3D", 3, model);
    item("C7300033", "Symbol", 3, symbol);
    item("C7300033", "Footprint", 3, "Left out: its symbol was not written");
    // Ends the run, since a retry is started further down and a start is refused while one is in
    // progress.
    QVERIFY(
        QMetaObject::invokeMethod(m_model.get(), "handleCompleted", Q_ARG(int, 0), Q_ARG(int, 1)));
    const QVariantMap entry = m_model->getComponentExportStatus("C7300033");
    // The expected texts go through exportMessageText as well, so the test checks which reason is
    // shown and not how it is worded.
    QCOMPARE(entry.value("message").toString(), exportMessageText(symbol));
    QCOMPARE(entry.value("model3DMessage").toString(), exportMessageText(model));
    QVERIFY(entry.value("model3DMessage").toString() != entry.value("message").toString());
    QCOMPARE(entry.value("symbolMessage").toString(), exportMessageText(symbol));
    QCOMPARE(entry.value("footprintMessage").toString(),
             exportMessageText("Left out: its symbol was not written"));
    // A retry forgets them.
    m_model->retryComponent("C7300033");
    const QVariantMap retried = m_model->getComponentExportStatus("C7300033");
    // The keys have to be gone, not just empty, because the check asks whether they exist; old
    // reasons would otherwise stand beside the new attempt.
    for (const char *key : {"model3DMessage", "model3DError", "symbolMessage", "symbolError"})
        QVERIFY2(!retried.contains(key), key);
}

void TestExportProgressResults::cancelAndCloseRequest()
{
    // Closing the window while idle changes nothing.
    QSignalSpy status(m_model.get(), &ExportProgressViewModel::statusChanged);
    m_model->handleCloseRequest();
    QCOMPARE(status.size(), 0);
    // A cancel while the service is idle still ends the running state.
    m_model->cancelExport();
    QCOMPARE(m_model->status(), QStringLiteral("Export cancelled"));
    QVERIFY(!m_model->isStopping());

    startHanging({"C7300021", "C7300022"}, "SF");
    // Both types of the first part are finished before the close, so the cancel meets one
    // completed entry and one untouched one.
    item("C7300021", "Symbol", 2);
    item("C7300021", "Footprint", 2);
    QSignalSpy stopping(m_model.get(), &ExportProgressViewModel::isStoppingChanged);
    QSignalSpy cancelled(m_service.get(), &ParallelExportService::cancelled);
    m_model->handleCloseRequest();
    // No event loop runs here, so the service has answered within the call and the run is over
    // when handleCloseRequest returns.
    QCOMPARE(cancelled.size(), 1);
    QVERIFY(!m_model->isExporting());
    QCOMPARE(stopping.size(), 2); // on, then off by the service's answer
    // Finished entries keep their state; the others fail as cancelled.
    QCOMPARE(value("C7300021", "status"), QStringLiteral("success"));
    // The text of the cancel must not be written onto an entry that had already succeeded.
    QVERIFY(!m_model->getComponentExportStatus("C7300021").contains("error"));
    QCOMPARE(value("C7300022", "status"), QStringLiteral("failed"));
    // The cancel reaches down to the single types as well: the symbol was never reported, yet it
    // no longer reads pending.
    QCOMPARE(value("C7300022", "symbolStatus"), QStringLiteral("failed"));
    QCOMPARE(value("C7300022", "error"), QStringLiteral("Export cancelled"));
    QCOMPARE(m_model->successCount(), 1);
    QCOMPARE(m_model->failureCount(), 1);
}

void TestExportProgressResults::folderAndCacheOperations()
{
    // Before any start the service holds no output folder.
    QVERIFY(!m_model->openLastExportedFolder());
    QVERIFY(cacheSavedPart("C2040", "C2040", false));
    // Saving goes on in the background; without this wait the count below could still be 0.
    m_env.cache()->waitForPendingSaves();
    QCOMPARE(m_model->cacheDirUrl(),
             QUrl::fromLocalFile(m_env.cache()->cacheDirectory()).toString());
    QVERIFY(m_model->property("cacheDirUrl").toString().startsWith("file:///"));
    QCOMPARE(m_model->cacheEntryCount(), 1);
    m_model->clearCache();
    QCOMPARE(m_model->cacheEntryCount(), 0);

    // The output folder of the run is made when it is missing.
    const QString folder = m_output->filePath("made/here");
    startHanging({"C7300020"}, "SF");
    m_model->cancelExport();
    // The folder is changed in the service's options alone, after the run has ended. The model
    // returning it shows that it asks the service and keeps no copy from the start.
    ExportOptions options = m_service->options();
    options.outputPath = folder;
    m_service->setOptions(options);
    QCOMPARE(m_model->getLastExportedPath(), folder);
    // The result is not checked, since opening a file manager depends on the desktop; what counts
    // is that the nested folder now exists.
    m_model->openLastExportedFolder();
    QVERIFY(QFileInfo(folder).isDir());
}

// Supplies the program's entry point. The moc output is included below because the class with
// Q_OBJECT is defined in this source file and not in a header.
CORVANE_TEST_MAIN(TestExportProgressResults)
#include "tst_ExportProgressResults.moc"
