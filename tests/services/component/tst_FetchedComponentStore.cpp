/*
 * Checks a store that keeps ComponentData records by part number, with symbol, footprint and 3D
 * model held behind shared pointers. A record read from the store still shares those objects with
 * it, so the main rule tested is that a description edit puts fresh symbol and footprint objects
 * in the store and leaves the ones earlier readers hold untouched. heldRecord builds the starting
 * records, and the data-driven tests vary which parts they have. The remaining tests cover
 * replacing, clearing and dropping records that are not valid.
 */
#include "services/component/FetchedComponentStore.h"

#include "support/TestSupport.h"

#include <QAtomicInt>
#include <QThread>
#include <QtTest>

using namespace Corvane;

namespace {

// The fixed "old" descriptions let a test tell an edited object from an untouched one. The 3D
// model is set whatever the flags say, so its pointer can be compared even in the row with neither
// symbol nor footprint.
ComponentData heldRecord(const QString &id, bool withSymbol, bool withFootprint)
{
    ComponentData data;
    data.lcscId = id;
    data.name = "NE555P";
    data.manufacturer = "TI";
    data.previewImages = {"https://img.example/a.jpg"};
    if (withSymbol) {
        data.symbolData = QSharedPointer<SymbolData>::create();
        data.symbolData->info.description = "old";
        data.symbolData->info.name = "NE555";
    }
    if (withFootprint) {
        data.footprintData = QSharedPointer<FootprintData>::create();
        data.footprintData->info.description = "old";
        data.footprintData->info.name = "DIP-8";
    }
    data.model3DData = QSharedPointer<Model3DData>::create();
    data.model3DData->uuid = "abc";
    return data;
}

} // namespace

class TestFetchedComponentStore : public QObject
{
    Q_OBJECT

private slots:
    void storeReplaceAndRead();
    void descriptionEditCopiesTheRecords_data();
    void descriptionEditCopiesTheRecords();
    void readerOnAnotherThreadNeverSeesAnEdit();
    void failedFetchKeepsOnlyValidRecords_data();
    void failedFetchKeepsOnlyValidRecords();
};

void TestFetchedComponentStore::storeReplaceAndRead()
{
    FetchedComponentStore store;
    // Reading an absent key yields a default record instead of failing. Its datasheetFormat is
    // already "pdf", so a filled format does not show that a record was found.
    const ComponentData missing = store.value("C5550");
    QVERIFY(missing.lcscId.isEmpty());
    QCOMPARE(missing.datasheetFormat, QStringLiteral("pdf"));
    QVERIFY(!missing.isValid());

    // replace() returns false for a key that is not held and does not insert it; the entry has to
    // come from store() first.
    QVERIFY(!store.replace("C5550", heldRecord("C5550", true, true)));
    QVERIFY(!store.contains("C5550"));
    store.store("C5550", heldRecord("C5550", true, true));
    QVERIFY(store.contains("C5550"));
    QVERIFY(!store.contains("c555")); // keys are taken exactly as given

    ComponentData replacement;
    replacement.lcscId = "C5550";
    QVERIFY(store.replace("C5550", replacement));
    // Nothing is merged: the empty fields of the replacement win.
    QVERIFY(store.value("C5550").name.isEmpty());
    QVERIFY(!store.value("C5550").symbolData);

    store.clear();
    QVERIFY(!store.contains("C5550"));
    // The second clear() runs on an empty store and must be harmless.
    store.clear();
}

void TestFetchedComponentStore::descriptionEditCopiesTheRecords_data()
{
    QTest::addColumn<bool>("withSymbol");
    QTest::addColumn<bool>("withFootprint");
    QTest::addRow("both") << true << true;
    QTest::addRow("symbol only") << true << false;
    QTest::addRow("neither") << false << false;
}

void TestFetchedComponentStore::descriptionEditCopiesTheRecords()
{
    QFETCH(bool, withSymbol);
    QFETCH(bool, withFootprint);

    FetchedComponentStore store;
    QVERIFY(!store.updateDescription("C5550", "new"));
    store.store("C5550", heldRecord("C5550", withSymbol, withFootprint));
    // This copy shares its pointers with the stored record, so an edit made in place would show up
    // in it.
    const ComponentData before = store.value("C5550");

    ComponentData updated;
    QVERIFY(store.updateDescription("C5550", "new", &updated));
    const ComponentData after = store.value("C5550");

    if (withSymbol) {
        QCOMPARE(after.symbolData->info.description, QStringLiteral("new"));
        QCOMPARE(after.symbolData->info.name, QStringLiteral("NE555"));
        QCOMPARE(before.symbolData->info.description, QStringLiteral("old"));
        // Differing pointers prove that the symbol was cloned. The next check shows that the out
        // parameter carries the very object now stored, not another clone.
        QVERIFY(after.symbolData != before.symbolData);
        QCOMPARE(updated.symbolData, after.symbolData);
    } else {
        QVERIFY(!after.symbolData);
    }
    if (withFootprint) {
        QCOMPARE(after.footprintData->info.description, QStringLiteral("new"));
        QCOMPARE(after.footprintData->info.name, QStringLiteral("DIP-8"));
        QCOMPARE(before.footprintData->info.description, QStringLiteral("old"));
    } else {
        QVERIFY(!after.footprintData);
    }
    // Nothing else of the record changes; the 3D model is still shared.
    QCOMPARE(after.name, before.name);
    QCOMPARE(after.manufacturer, before.manufacturer);
    QCOMPARE(after.previewImages, before.previewImages);
    QCOMPARE(after.model3DData, before.model3DData);
}

void TestFetchedComponentStore::readerOnAnotherThreadNeverSeesAnEdit()
{
    FetchedComponentStore store;
    store.store("C5550", heldRecord("C5550", true, true));
    const ComponentData exported = store.value("C5550"); // what an export worker holds

    QAtomicInt stop(0);
    QAtomicInt changedSeen(0);
    // The reader looks at plain strings without a lock. That works as long as edits leave the
    // objects behind its pointers alone.
    QScopedPointer<QThread> reader(QThread::create([&] {
        while (!stop.loadAcquire()) {
            if (exported.symbolData->info.description != QLatin1String("old") ||
                exported.footprintData->info.description != QLatin1String("old")) {
                changedSeen.storeRelease(1);
            }
        }
    }));
    reader->start();
    // The last pass has i = 1999, which gives the "edit 1999" expected at the end.
    for (int i = 0; i < 2000; ++i)
        QVERIFY(store.updateDescription("C5550", QStringLiteral("edit %1").arg(i)));
    // The thread is stopped and joined before changedSeen is read, so a change noticed in its last
    // pass still counts.
    stop.storeRelease(1);
    reader->wait();

    QCOMPARE(changedSeen.loadAcquire(), 0);
    QCOMPARE(store.value("C5550").symbolData->info.description, QStringLiteral("edit 1999"));
}

void TestFetchedComponentStore::failedFetchKeepsOnlyValidRecords_data()
{
    QTest::addColumn<QString>("lcscId");
    QTest::addColumn<bool>("withSymbol");
    QTest::addColumn<bool>("kept");
    QTest::addRow("valid") << "C5550" << true << true;
    // The record still has its 3D model here, which does not make it valid without a symbol or
    // footprint.
    QTest::addRow("no geometry") << "C5550" << false << false;
    // The bad number sits inside the record while the key stays "C5550", so the record's own
    // lcscId decides.
    QTest::addRow("bad part number") << "X555" << true << false;
}

void TestFetchedComponentStore::failedFetchKeepsOnlyValidRecords()
{
    QFETCH(QString, lcscId);
    QFETCH(bool, withSymbol);
    QFETCH(bool, kept);

    FetchedComponentStore store;
    store.store("C5550", heldRecord(lcscId, withSymbol, false));
    store.removeUnlessValid("C5550");
    QCOMPARE(store.contains("C5550"), kept);
    store.removeUnlessValid("C404"); // nothing held: nothing happens
}

CORVANE_TEST_GUILESS_MAIN(TestFetchedComponentStore)
#include "tst_FetchedComponentStore.moc"
