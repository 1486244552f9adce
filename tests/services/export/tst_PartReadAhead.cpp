#include "services/export/PartReadAhead.h"

#include "export/core/FootprintGeometryKey.h"
#include "export/core/FootprintIrBuilder.h"
#include "services/cache/ComponentCacheService.h"
#include "services/component/ComponentCacheLoadCoordinator.h"
#include "services/component/PartGeometry.h"
#include "support/CacheTestSupport.h"
#include "support/CachedParts.h"
#include "support/ExportTestSupport.h"
#include "support/TestSupport.h"

#include <QAtomicInt>
#include <QThread>
#include <QtTest>

using namespace Corvane;

// A library writer asks for its parts one after another, sometimes twice over; the parts are
// made on the pool a few ahead of it.
class TestPartReadAhead : public QObject
{
    Q_OBJECT

private slots:
    void everyPartInOrderAndOutOfOrder();
    void neverMoreThanTheWindowAhead();
    void parkedFootprintsReadBackBesideTheWriter();
};

void TestPartReadAhead::everyPartInOrderAndOutOfOrder()
{
    QAtomicInt made;
    PartReadAhead<int> ahead(50, [&](qsizetype i) {
        made.fetchAndAddRelaxed(1);
        return int(i * i);
    });
    for (int i = 0; i < 50; ++i)
        QCOMPARE(ahead.take(i), i * i);
    // A second pass, a probe of one part, and asks past either end.
    for (const int i : {0, 1, 2, 30, 31, 7, 49, 48})
        QCOMPARE(ahead.take(i), i * i);
    QCOMPARE(ahead.take(-1), 1);
    QCOMPARE(ahead.take(50), 2500);
    QVERIFY(made.loadRelaxed() >= 58);
}

void TestPartReadAhead::neverMoreThanTheWindowAhead()
{
    QAtomicInt started;
    QAtomicInt highest(-1);
    {
        PartReadAhead<int> ahead(
            100,
            [&](qsizetype i) {
                started.fetchAndAddRelaxed(1);
                int seen = highest.loadRelaxed();
                while (int(i) > seen && !highest.testAndSetRelaxed(seen, int(i)))
                    seen = highest.loadRelaxed();
                return int(i);
            },
            3);
        for (int i = 0; i < 10; ++i) {
            QCOMPARE(ahead.take(i), i);
            // Part i is taken: at most parts i + 1 .. i + 3 are out.
            QVERIFY2(highest.loadRelaxed() <= i + 3, qPrintable(QString::number(highest)));
        }
    }
    // The window is drained on destruction: nothing runs after it, nothing past it was made.
    QVERIFY(started.loadRelaxed() <= 13);
    QVERIFY(highest.loadRelaxed() <= 12);
}

// The real use: parked footprints read back and built on the pool while the asking thread
// takes them, each the same as the footprint built whole.
void TestPartReadAhead::parkedFootprintsReadBackBesideTheWriter()
{
    QVERIFY(
        ComponentCacheService::instance()->setCacheDirectory(Test::makeSandbox("cache"), false));
    QList<ComponentData> parked;
    QList<QByteArray> expected;
    for (const QString &id : Test::savedComponentIds()) {
        if (!Test::cacheSavedPart(id, id, false))
            continue;
        ComponentCacheService::instance()->waitForPendingSaves();
        const ComponentCacheLoadResult loaded = ComponentCacheLoadCoordinator::loadTask(
            id, false, ComponentCacheService::instance(), true);
        if (!loaded.success || !loaded.parked)
            continue;
        ComponentData record = *loaded.data;
        record.symbolData = loaded.symbolData;
        record.footprintData = loaded.footprintData;
        expected.append(footprintGeometryKey(buildFootprintIr(*loaded.footprintData)));
        PartGeometry::park(record, loaded.parked);
        parked.append(record);
    }
    QVERIFY2(parked.size() >= 10, "the saved components answers are missing");

    const qsizetype rounds = 4; // the parts several times over, as a long library
    PartReadAhead<QByteArray> ahead(parked.size() * rounds, [&](qsizetype i) {
        const ComponentData &record = parked.at(i % parked.size());
        FootprintData footprint = *record.footprintData;
        if (!PartGeometry::restoreFootprint(record, footprint))
            return QByteArray();
        return footprintGeometryKey(buildFootprintIr(footprint));
    });
    for (qsizetype i = 0; i < parked.size() * rounds; ++i)
        QVERIFY2(ahead.take(i) == expected.at(i % parked.size()), qPrintable(QString::number(i)));
}

CORVANE_TEST_GUILESS_MAIN(TestPartReadAhead)
#include "tst_PartReadAhead.moc"
